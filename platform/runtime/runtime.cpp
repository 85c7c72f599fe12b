#include "runtime.h"

#include "paths/paths.h"
#include "text/cp932.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvruntime {

namespace {

// A folder is private when it is a real folder (not a symbolic link), ours, and closed to group
// and others. A folder of ours that is too open is closed when allowed (the /tmp fallback, which
// we made), refused otherwise ($XDG_RUNTIME_DIR belongs to the session manager).
bool isPrivateFolder(const std::string& path, bool mayTighten) {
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

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// One plain name: no separators, not "." or "..", so that nothing lands outside its folder.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           qvtext::findAny(name, "/\\") == std::string::npos;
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

} // namespace

std::string privateFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        const std::string path = withoutTrailingSlashes(runtime);
        if (isPrivateFolder(path, false))
            return qvpath::fromFileSystem(path);
    }
    const std::string path = "/tmp/vendra-" + std::to_string(::geteuid());
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return isPrivateFolder(path, true) ? path : std::string();
}

std::string privateSubFolder(const std::string& name) {
    const std::string folder = privateFolder();
    if (folder.empty() || !isPlainName(name))
        return std::string();
    const std::string path = qvpath::join(folder, name);
    const std::string native = qvpath::toFileSystem(path);
    if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return isPrivateFolder(native, true) ? path : std::string();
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
    return qvpath::makeDirectories(path) ? path : std::string();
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
