// Archives of our own -lh5- writer, read back by liblhasa (our reader) and by jlha-utils, an
// independent implementation.
#include "lha/lha.h"
#include "qvtest.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qvlha::ExtractResult;
using qvlha::PackResult;

// jlha extracts into the folder it runs in; false when it cannot run or reports a failure.
bool extractWithJlha(const std::string& folder, const std::string& archive) {
    // The folder change happens in a child process, so the test's own working folder stays as it
    // is. A relative archive path would be looked up from `folder`, so callers pass a full one.
    // The child leaves through _exit so that it does not flush output buffers copied from the
    // parent or run its exit handlers.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        const int devnull = ::open("/dev/null", 1);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execlp("jlha", "jlha", "xf", archive.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // A failed fork is tested first because waitpid with -1 would wait for any child.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    // A child ended by a signal has no exit code, so WIFEXITED must hold before the code is read.
    // A failed exec arrives here as 127.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The probe runs once per process and its answer is kept. The source is removed before extraction,
// so finding a.txt again proves that jlha wrote it.
bool jlhaRuns() {
    static const bool runs = [] {
        qvtest::TempDir probe;
        qvtest::writeText(probe.file("a.txt"), "probe probe probe");
        if (qvlha::packFile(probe.file("a.lzh"), probe.file("a.txt")) != PackResult::Ok)
            return false;
        fs::remove(probe.file("a.txt"));
        return extractWithJlha(probe.path(), probe.file("a.lzh")) &&
               fs::exists(probe.file("a.txt"));
    }();
    return runs;
}

// The output of mt19937 is fixed by the C++ standard, so a seed gives the same bytes everywhere
// and a failing case can be repeated.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(gen() & 0xFF);
    return s;
}

// Words drawn from a small vocabulary: many matches of every length and distance.
std::string textLike(std::size_t n) {
    // The 10 in the loop below must match the number of words here; a larger divisor would index
    // past the array.
    static const char* words[] = {"wall ",  "roof ",    "window ", "door ", "floor\n",
                                  "stair ", "kitchen ", "a ",      "the ",  "living room "};
    std::mt19937 gen(7);
    std::string s;
    while (s.size() < n)
        s += words[gen() % 10];
    // The last word may run past n, so the text is cut to the exact length.
    s.resize(n);
    return s;
}

// A picture-like file: rows that repeat with small changes, farther apart than the window.
std::string pictureLike(std::size_t n) {
    // The row number is added to every byte, so offset 9000 holds 1 where offset 0 holds 0. Inside
    // a row the steps of 3 repeat every 256 bytes, well within the 8192-byte window.
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i)
        s += char(((i % 9000) * 3 + (i / 9000)) & 0xFF);
    return s;
}

TEST(LhaPack, RoundTripsThroughBothReaders) {
    struct Case {
        const char* what;
        std::string data;
    };
    // The rows reach different forms in the packer. Empty data is stored, "x" leaves one literal
    // symbol, and "abc" has no match, so its position table is in the single-value form. The run
    // of 'q' becomes one literal and then matches at distance 1, up to 256 bytes long. Random data
    // is nearly all literals, and 20000 of them exceed the 16384 codes of one block.
    const Case cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"three bytes", "abc"},
        {"one byte repeated", std::string(100000, 'q')},
        {"random", randomBytes(20000, 1)},
        {"text over several blocks", textLike(300000)},
        {"picture rows", pictureLike(70000)},
        {"two symbols", std::string(5000, 'a') + randomBytes(0, 0) + std::string(3, 'b')},
        {"long random", randomBytes(200000, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two readers get separate folders, so neither can pass on a file the other one wrote.
        qvtest::TempDir work, target, other;
        qvtest::writeText(work.file("texture.bmp"), c.data);
        const std::string archive = work.file("texture.lzh");
        ASSERT_EQ(qvlha::packFile(archive, work.file("texture.bmp")), PackResult::Ok);
        EXPECT_TRUE(qvlha::isArchive(archive));
        ASSERT_EQ(qvlha::extractMember(archive, "texture.bmp", target.path()), ExtractResult::Ok);
        EXPECT_EQ(qvtest::readText(target.file("texture.bmp")), c.data);
        if (jlhaRuns()) {
            ASSERT_TRUE(extractWithJlha(other.path(), archive));
            EXPECT_EQ(qvtest::readText(other.file("texture.bmp")), c.data);
        }
    }
}

TEST(LhaPack, CompressesRepetitiveData) {
    qvtest::TempDir work;
    const std::string data = textLike(100000);
    qvtest::writeText(work.file("scene.wav"), data);
    ASSERT_EQ(qvlha::packFile(work.file("scene.lzh"), work.file("scene.wav")), PackResult::Ok);
    // The words average six bytes and come from a list of ten, so staying under 25000 bytes for
    // 100000 takes working matches as well as Huffman coding.
    EXPECT_LT(fs::file_size(work.file("scene.lzh")), data.size() / 4);
}

// The two sources have different names, so an archive that had been added to would still give up
// old.bmp.
TEST(LhaPack, ReplacesAnArchiveInsteadOfAddingToIt) {
    qvtest::TempDir work, target;
    qvtest::writeText(work.file("old.bmp"), "old picture");
    qvtest::writeText(work.file("new.bmp"), "new picture");
    const std::string archive = work.file("a.lzh");
    ASSERT_EQ(qvlha::packFile(archive, work.file("old.bmp")), PackResult::Ok);
    ASSERT_EQ(qvlha::packFile(archive, work.file("new.bmp")), PackResult::Ok);
    EXPECT_EQ(qvlha::extractMember(archive, "old.bmp", target.path()),
              ExtractResult::MemberMissing);
    EXPECT_EQ(qvlha::extractMember(archive, "new.bmp", target.path()), ExtractResult::Ok);
}

TEST(LhaPack, FailuresLeaveNoArchive) {
    qvtest::TempDir work;
    qvtest::writeText(work.file("tex.bmp"), "data");
    // With its extension the name has 205 bytes: over the packer's limit of 200, yet short enough
    // for the file system to hold.
    const std::string longName = std::string(201, 'n') + ".bmp";
    qvtest::writeText(work.file(longName), "data");
    fs::create_directory(work.file("folder"));
    struct Case {
        std::string archive, file;
        PackResult expected;
    };
    // A folder may open for reading on Linux and fail only at the first read; packFile reports
    // both as CannotOpen. In the last row the packing itself succeeds in memory and only the final
    // write fails. Each row has its own archive path, so one row cannot affect another's check.
    const Case cases[] = {
        {work.file("a.lzh"), work.file("missing.bmp"), PackResult::CannotOpen},
        {work.file("b.lzh"), work.file(longName), PackResult::BadName},
        {work.file("c.lzh"), work.file("folder"), PackResult::CannotOpen},
        {work.file("no/such/folder/d.lzh"), work.file("tex.bmp"), PackResult::WriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(qvlha::packFile(c.archive, c.file), c.expected);
        EXPECT_FALSE(fs::exists(c.archive));
    }
}

} // namespace
