#include "runtime.h"

#include "paths/paths.h"
#include "text/cp932.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qvruntime {

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A folder is private when it is a real folder (not a symbolic link), ours, and closed to group
// and others. A folder of ours that is too open is closed when allowed (the /tmp fallback, which
// we made), refused otherwise ($XDG_RUNTIME_DIR belongs to the session manager). The name is taken
// without trailing slashes: "link/" would name what the link leads to, and O_NOFOLLOW stops only a
// link at the name's last component.
bool isPrivateFolder(const std::string& named, bool mayTighten) {
    const std::string path = withoutTrailingSlashes(named);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = mayTighten && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

// A private folder that the user can also make files in: their own $XDG_RUNTIME_DIR may be
// read-only (a mode of 0500, a read-only mount).
bool isUsablePrivateFolder(const std::string& path) {
    return isPrivateFolder(path, false) &&
           ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// One plain name: no separators, not "." or "..", so that nothing lands outside its folder.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           qvtext::findAny(name, "/\\") == std::string::npos;
}

// A named folder below a private folder (CP932 paths), made when missing.
std::string subFolderOf(const std::string& folder, const std::string& name) {
    if (folder.empty() || !isPlainName(name))
        return std::string();
    const std::string path = qvpath::join(folder, name);
    return makePrivateFolder(qvpath::toFileSystem(path)) ? path : std::string();
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_dir;
    return std::string();
}

std::string lockFile(const std::string& name) {
    if (name.empty())
        return std::string();
    const std::string folder = privateFolder();
    if (folder.empty())
        return std::string();
    std::string file = name;
    for (std::size_t i = qvtext::findAny(file, "/\\"); i != std::string::npos;
         i = qvtext::findAny(file, "/\\", i + 1))
        file[i] = '_';
    return qvpath::toFileSystem(qvpath::join(folder, file + ".lock"));
}

// $XDG_RUNTIME_DIR when it is private (file-system form), else empty.
std::string sessionFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        const std::string path = withoutTrailingSlashes(runtime);
        if (isUsablePrivateFolder(path))
            return path;
    }
    return std::string();
}

// ---- The running program's own folder ------------------------------------------------------
// Its name holds the process id and the start time, so that no later program with the same id
// takes a crashed one's folder for its own; the flock on the folder tells a start which programs
// still run. The engine, the renderers and the modeller each compile this layer in, so the
// folder is found by its name, never kept in memory alone.

// The start time of the process in clock ticks since boot (field 22 of /proc/<pid>/stat); empty
// when it cannot be read.
std::string startTimeOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::string();
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return std::string();
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            return field;
    return std::string();
}

std::string programIdentity() {
    const pid_t pid = ::getpid();
    const std::string start = startTimeOf(pid);
    return std::to_string(pid) + "-" + (start.empty() ? "0" : start);
}

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id and start time of a program folder's name "<prefix><pid>-<start><suffix>",
// where the suffix is a mkdtemp one (".XXXXXX") or none; false for any other name.
bool identityOfName(std::string_view name, std::string_view prefix, bool mkdtempSuffix, pid_t* pid,
                    std::string* start) {
    if (name.substr(0, prefix.size()) != prefix)
        return false;
    name.remove_prefix(prefix.size());
    if (mkdtempSuffix) {
        if (name.size() < 7 || name[name.size() - 7] != '.')
            return false;
        name.remove_suffix(7);
    }
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || !isDigits(name.substr(0, dash)) ||
        !isDigits(name.substr(dash + 1)) || dash > 10)
        return false;
    const long long id = std::stoll(std::string(name.substr(0, dash)));
    if (id <= 0 || id > 0x7FFFFFFF)
        return false;
    *pid = pid_t(id);
    *start = std::string(name.substr(dash + 1));
    return true;
}

// The folder for mkdtemp when there is no private session folder (file-system form).
std::string temporaryBase() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/') {
        const std::string path = withoutTrailingSlashes(tmp);
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return path;
    }
    return "/tmp";
}

std::string temporaryPrefix() {
    return "vendra-" + std::to_string(::geteuid()) + "-";
}

// The private folder of the base whose name starts with the prefix and ends in a mkdtemp suffix.
std::string findMadeTemporary(const std::string& base, const std::string& prefix) {
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return std::string();
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + 7 || name.substr(0, prefix.size()) != prefix ||
            name[prefix.size()] != '.')
            continue;
        const std::string path = base + "/" + std::string(name);
        if (isPrivateFolder(path, true)) {
            found = path;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Why the program's folder could last not be made: the folder and the system's error.
std::string failedFolder;
int failedError = 0;

void noteFailure(const std::string& path, int error) {
    failedFolder = path;
    failedError = error;
}

// Where the program's folder is or goes (file-system form); made when missing only with make.
// Where the session folder cannot take it (something else stands at its name, the folder
// refuses it), it is made with mkdtemp as without a session folder.
std::string programFolderPath(bool make) {
    const std::string identity = programIdentity();
    if (const std::string session = sessionFolder(); !session.empty()) {
        const std::string path = session + "/vendra-" + identity;
        if (make && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            noteFailure(path, errno);
        else if (isPrivateFolder(path, true))
            return path;
        else if (make)
            noteFailure(path, EEXIST);
    }
    const std::string base = temporaryBase();
    const std::string prefix = temporaryPrefix() + identity;
    std::string path = findMadeTemporary(base, prefix);
    if (!path.empty() || !make)
        return path;
    path = base + "/" + prefix + ".XXXXXX";
    if (::mkdtemp(path.data()))
        return path;
    noteFailure(base, errno);
    return std::string();
}

// The lock of a folder when nobody holds it (its descriptor), else -1.
int lockFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool isFolderOf(int fd, const std::string& path) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// What this copy of the layer knows of the program's folder; the lock stays with the copy that
// made the folder (another copy in the process finds it held and goes without).
struct ProgramFolder {
    pid_t pid = 0;
    std::string path; // file-system form
    int lock = -1;

    // A forked child is a program of its own: the lock it inherited is its parent's.
    void belongToThisProcess() {
        if (pid == ::getpid())
            return;
        forget();
        pid = ::getpid();
    }
    void forget() {
        if (lock >= 0)
            ::close(lock);
        lock = -1;
        path.clear();
    }
    bool stillThere() const {
        return !path.empty() && isPrivateFolder(path, false) &&
               (lock < 0 || isFolderOf(lock, path));
    }
};

std::mutex programFolderMutex;
ProgramFolder ownFolder;

// True while the program of that id and start time runs, or when that cannot be told. The
// folders are the user's own, so a process of another user (EPERM) holds an id that the
// program's has passed to: it ended, even where /proc hides that process (hidepid).
bool programRuns(pid_t pid, const std::string& start) {
    if (::kill(pid, 0) != 0)
        return errno != ESRCH && errno != EPERM;
    const std::string now = startTimeOf(pid);
    return now.empty() || now == start;
}

void removeTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

// Removes the program folders of the base that no running program holds.
int removeEndedIn(const std::string& base, const std::string& prefix, bool mkdtempSuffix) {
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        pid_t pid = 0;
        std::string start;
        if (!identityOfName(entry->d_name, prefix, mkdtempSuffix, &pid, &start) ||
            pid == ::getpid())
            continue;
        const std::string path = base + "/" + entry->d_name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // Held: its program runs. Free while the program runs: it is being made.
        const int lock = lockFolder(path);
        if (lock < 0)
            continue;
        if (!programRuns(pid, start)) {
            removeTree(path);
            ++removed;
        }
        ::close(lock);
    }
    ::closedir(dir);
    return removed;
}

} // namespace

std::string programFolder() {
    const std::lock_guard<std::mutex> guard(programFolderMutex);
    ownFolder.belongToThisProcess();
    if (!ownFolder.stillThere()) {
        ownFolder.forget();
        failedFolder.clear();
        failedError = 0;
        ownFolder.path = programFolderPath(true);
    }
    if (ownFolder.path.empty())
        return std::string();
    if (ownFolder.lock < 0)
        ownFolder.lock = lockFolder(ownFolder.path);
    return qvpath::fromFileSystem(ownFolder.path);
}

std::string programSubFolder(const std::string& name) {
    return subFolderOf(programFolder(), name);
}

std::string programFolderProblem() {
    const std::lock_guard<std::mutex> guard(programFolderMutex);
    if (failedFolder.empty() || !ownFolder.path.empty())
        return std::string();
    return qvpath::fromFileSystem(failedFolder) + "\n" +
           qvpath::fromFileSystem(std::error_code(failedError, std::system_category()).message());
}

void removeProgramFolder() {
    const std::lock_guard<std::mutex> guard(programFolderMutex);
    ownFolder.belongToThisProcess();
    const std::string path = ownFolder.stillThere() ? ownFolder.path : programFolderPath(false);
    if (!path.empty())
        removeTree(path);
    ownFolder.forget();
}

int removeFoldersOfEndedPrograms() {
    int removed = 0;
    if (const std::string session = sessionFolder(); !session.empty())
        removed += removeEndedIn(session, "vendra-", false);
    removed += removeEndedIn(temporaryBase(), temporaryPrefix(), true);
    return removed;
}

// The private folder below the user's cache folder, for when the name in /tmp is taken: no other
// user can make names there. Named by the host, since a home may be shared by several.
std::string cacheFolder() {
    std::string base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        base = withoutTrailingSlashes(cache);
    else if (const std::string home = homeFolder(); !home.empty())
        base = withoutTrailingSlashes(home) + "/.cache";
    else
        return std::string();
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        std::strcpy(host, "localhost");
    const std::string path = base + "/vendra-" + host;
    return qvpath::makeDirectories(qvpath::fromFileSystem(base)) && makePrivateFolder(path) &&
                   isUsablePrivateFolder(path)
               ? path
               : std::string();
}

std::string privateFolder() {
    if (const std::string session = sessionFolder(); !session.empty())
        return qvpath::fromFileSystem(session);
    // Every program of the user must find the same folder (the start lock, the hand-over socket),
    // so its name is fixed, and another user may have made it first.
    const std::string path = "/tmp/vendra-" + std::to_string(::geteuid());
    if ((::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) && isPrivateFolder(path, true) &&
        isUsablePrivateFolder(path))
        return path;
    return qvpath::fromFileSystem(cacheFolder());
}

std::string privateSubFolder(const std::string& name) {
    return subFolderOf(privateFolder(), name);
}

std::string userDataFolder(const std::string& product) {
    if (!isPlainName(product))
        return std::string();
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = qvpath::fromFileSystem(withoutTrailingSlashes(data));
    else if (const std::string home = homeFolder(); !home.empty())
        base = qvpath::join(qvpath::fromFileSystem(home), ".local/share");
    else
        return std::string();
    const std::string path = qvpath::join(base, product);
    // A data folder shared with others (a common XDG_DATA_HOME) may hold another user's link in
    // the product's place, leading to a folder of this user's that the start would then take
    // over (its mode, the run records): such a link is no folder of the user's.
    struct stat st;
    if (::lstat(qvpath::toFileSystem(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        st.st_uid != ::geteuid())
        return std::string();
    return qvpath::makeDirectories(path) ? path : std::string();
}

bool makePrivateFolder(const std::string& nativePath) {
    const std::string path = withoutTrailingSlashes(nativePath);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(path, true);
}

NamedMark::NamedMark(const std::string& name) {
    const std::string path = lockFile(name);
    if (path.empty())
        return;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// The lock file stays: removing it would let a process that opened it just before hold a lock
// on a name that no longer exists, while a newcomer locks a fresh file of the same name.
NamedMark::~NamedMark() {
    if (fd_ >= 0)
        ::close(fd_);
}

// flock belongs to the open file description, so a fresh descriptor of our own sees the lock
// of another process and of another NamedMark in this one alike.
bool isMarked(const std::string& name) {
    const std::string path = lockFile(name);
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool marked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return marked;
}

} // namespace qvruntime
