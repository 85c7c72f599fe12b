#include "qvtest.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qvtest {

const std::string& processRoot() {
    static const std::string root = [] {
        std::string pattern = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            throw std::runtime_error("cannot make the test folder");
        return std::string(buf.data());
    }();
    return root;
}

std::string startTimeOf(int pid) {
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::string();
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        fields >> field;
    return field;
}

std::string programFolderName(int pid) {
    return "vendra-" + std::to_string(pid) + "-" + startTimeOf(pid);
}

std::string programTempFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::string(runtime ? runtime : "") + "/" + programFolderName(getpid()) + "/~qztmp";
}

TempDir::TempDir() {
    static int counter = 0;
    path_ = processRoot() + "/tmp" + std::to_string(++counter);
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        had_ = true;
        old_ = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

namespace {

// A copy of whatever the child needs in a folder the user nobody can enter: the build may lie
// below a home only root can enter. Hard links where the file system allows, else copies.
void copyForNobody(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
    if (ec) {
        fs::remove_all(to, ec);
        fs::copy(from, to, fs::copy_options::recursive, ec);
    }
}

// Every occurrence of one text in a file replaced, the file written anew (never through a hard
// link into the build).
void replaceInFile(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = readText(file.string());
    for (std::size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos;
         at += to.size())
        text.replace(at, from.size(), to);
    std::error_code ec;
    fs::remove(file, ec);
    writeText(file.string(), text);
}

// The sanitizers' suppression files named in an options variable, copied beside the child so
// that it can read them.
void moveSuppressions(const char* variable, const fs::path& folder) {
    const char* value = std::getenv(variable);
    if (!value)
        return;
    std::string options = value;
    const std::string key = "suppressions=";
    const std::size_t at = options.find(key);
    if (at == std::string::npos)
        return;
    const std::size_t begin = at + key.size();
    const std::size_t end = options.find(':', begin);
    const fs::path file = options.substr(begin, end == std::string::npos ? end : end - begin);
    const fs::path copy = folder / (std::string(variable) + "-" + file.filename().string());
    std::error_code ec;
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
    options.replace(begin, file.string().size(), copy.string());
    ::setenv(variable, options.c_str(), 1);
}

} // namespace

int rerunAsNobody() {
    if (::geteuid() != 0)
        return -1;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return -1;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return -1;
    char pattern[] = "/tmp/qvnobody-XXXXXX";
    if (!::mkdtemp(pattern))
        return -1;
    const fs::path base = pattern;
    ::chmod(base.c_str(), 0755);
    const fs::path program = base / self.filename();
    fs::create_hard_link(self, program, ec);
    if (ec)
        fs::copy_file(self, program, ec);
    const fs::path stage = base / "stage";
    copyForNobody(stageDir(), stage);
    const fs::path machineRoot = stage / "etc/vendra/machine.reg";
    if (fs::exists(machineRoot, ec))
        replaceInFile(machineRoot, stageDir(), stage.string());

    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const pid_t child = ::fork();
    if (child == 0) {
        // The child's main makes its own folders below /tmp.
        ::setenv("TMPDIR", "/tmp", 1);
        ::setenv("HOME", "/tmp", 1);
        ::setenv("QV_STAGE_DIR", stage.c_str(), 1);
        // Searched before the program's own run path, which names the build's stage.
        ::setenv("LD_LIBRARY_PATH", (stage / "lib").c_str(), 1);
        moveSuppressions("ASAN_OPTIONS", base);
        moveSuppressions("LSAN_OPTIONS", base);
        // The one test, whichever shard of the program the parent ran.
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::unsetenv("GTEST_SHARD_INDEX");
        ::unsetenv("GTEST_OUTPUT");
        if (::chdir(base.c_str()) != 0)
            ::_exit(127);
        ::execlp("setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                 program.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child > 0)
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    fs::remove_all(base, ec);
    if (child < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string stageDir() {
    const char* dir = std::getenv("QV_STAGE_DIR");
    return dir ? dir : QV_DEFAULT_STAGE_DIR;
}

std::string sourceDir() {
    const char* dir = std::getenv("QV_SOURCE_DIR");
    return dir ? dir : QV_DEFAULT_SOURCE_DIR;
}

std::string registryDir() {
    return processRoot() + "/registry";
}

namespace {

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string vrmlReaderComplaints(const std::string& world) {
    if (std::system("command -v tovrmlx3d >/dev/null 2>&1") != 0)
        return "tovrmlx3d (package view3dscene) is not installed\n";
    // The log lies apart from the world, so that a reader looking at the world's folder never
    // meets it.
    const TempDir logs;
    const std::string log = logs.file("reader.log");
    const int status = std::system(
        ("tovrmlx3d " + shellQuoted(world) + " >/dev/null 2>" + shellQuoted(log)).c_str());
    // Only the reader's own lines: the sound library it loads may complain of a missing sound
    // card, which says nothing of the world.
    std::string complaints;
    std::istringstream lines(readText(log));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line.compare(start, 10, "tovrmlx3d:") == 0)
            complaints += line.substr(start) + "\n";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        complaints = "exit status " + std::to_string(status) + ": " + complaints;
    return complaints;
}

} // namespace qvtest
