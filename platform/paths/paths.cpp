#include "paths.h"

#include "text/cp932.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qvpath {

namespace {

constexpr std::string_view separators = "/\\";

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool statOf(std::string_view cp932, struct stat* st) {
    return ::stat(toFileSystem(cp932).c_str(), st) == 0;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string withSlashes(std::string_view cp932) {
    std::string out(cp932);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (qvtext::isLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size())
            ++i;
        else if (out[i] == '\\')
            out[i] = '/';
    }
    return out;
}

std::string fromStored(std::string_view cp932) {
    if (cp932.size() >= 2 && isDriveLetter(cp932[0]) && cp932[1] == ':')
        cp932.remove_prefix(2);
    return withSlashes(cp932);
}

std::string toFileSystem(std::string_view cp932) {
    return qvtext::toUtf8(cp932);
}
std::string fromFileSystem(std::string_view utf8) {
    return qvtext::fromUtf8(utf8);
}

FILE* openFile(std::string_view cp932, const char* mode) {
    return std::fopen(toFileSystem(cp932).c_str(), mode);
}

bool exists(std::string_view cp932) {
    struct stat st;
    return statOf(cp932, &st);
}

bool isDirectory(std::string_view cp932) {
    struct stat st;
    return statOf(cp932, &st) && S_ISDIR(st.st_mode);
}

int64_t fileSize(std::string_view cp932) {
    struct stat st;
    if (!statOf(cp932, &st) || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool removeFile(std::string_view cp932) {
    return ::unlink(toFileSystem(cp932).c_str()) == 0;
}

bool makeDirectories(std::string_view cp932) {
    const std::string path = toFileSystem(cp932);
    if (path.empty())
        return false;
    // Each prefix ending before a '/' in turn; the UTF-8 form has no trail bytes to mistake.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const std::string prefix = path.substr(0, i);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::size_t lastSeparator(std::string_view path) {
    return qvtext::findLastAny(path, separators);
}

std::string baseName(std::string_view path) {
    const std::size_t sep = lastSeparator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

// "/name" keeps its root: the folder of a file at the top is "/", not the empty (relative) path.
std::string folderOf(std::string_view path) {
    const std::size_t sep = lastSeparator(path);
    if (sep == std::string_view::npos)
        return std::string();
    if (sep == 0)
        return std::string(path.substr(0, 1));
    return std::string(path.substr(0, sep));
}

std::string join(std::string_view folder, std::string_view name) {
    while (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        name.remove_prefix(1);
    if (folder.empty())
        return std::string(name);
    while (folder.size() > 1 && lastSeparator(folder) == folder.size() - 1)
        folder.remove_suffix(1);
    std::string path(folder);
    if (lastSeparator(path) != path.size() - 1)
        path += '/';
    path += name;
    return path;
}

bool isAbsolute(std::string_view path) {
    return !path.empty() && path[0] == '/';
}

// The umask is read from /proc, since umask() would change it for every thread; without /proc
// the file stays private.
unsigned newFileMode() {
    FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return 0600;
    mode_t mode = 0600;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        unsigned int mask = 0;
        if (std::sscanf(line, "Umask: %o", &mask) == 1) {
            mode = 0666 & ~mask;
            break;
        }
    }
    std::fclose(status);
    return mode;
}

namespace {

// Seconds since the epoch at which the process started; negative when it cannot be read.
double processStartTime(long pid) {
    static const double boot = [] {
        FILE* stat = std::fopen("/proc/stat", "re");
        double seconds = -1;
        char line[256];
        while (stat && std::fgets(line, sizeof line, stat)) {
            unsigned long long value = 0;
            if (std::sscanf(line, "btime %llu", &value) == 1) {
                seconds = double(value);
                break;
            }
        }
        if (stat)
            std::fclose(stat);
        return seconds;
    }();
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = std::fopen(path.c_str(), "re");
    if (!file || boot < 0) {
        if (file)
            std::fclose(file);
        return -1;
    }
    char buffer[1024];
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[got] = '\0';
    // The command name in parentheses may hold blanks; the fields count from its end.
    const char* p = std::strrchr(buffer, ')');
    if (!p)
        return -1;
    ++p;
    for (int field = 3; field < 22 && *p; ++field) {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    unsigned long long ticks = 0;
    if (std::sscanf(p, " %llu", &ticks) != 1)
        return -1;
    return boot + double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

constexpr std::string_view kOurs = ".~qvsave.";

// The process id in a temporary's name, 0 for the names of earlier versions, -1 for no
// temporary's name.
long temporaryOwner(std::string_view name) {
    if (name.size() < 2 || name[0] != '.')
        return -1;
    const std::string_view old = ".~tlrsave";
    if (name.size() > old.size() + 1 && name.substr(name.size() - old.size()) == old)
        return 0;
    if (name.size() > old.size() + 9 &&
        name.substr(name.size() - 8 - old.size(), old.size() + 2) == ".~tlrsave.~")
        return 0;
    const std::size_t mark = name.rfind(kOurs);
    if (mark == std::string_view::npos)
        return -1;
    std::string_view rest = name.substr(mark + kOurs.size());
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != 6 || dot > 10)
        return -1;
    long pid = 0;
    for (char c : rest.substr(0, dot)) {
        if (c < '0' || c > '9')
            return -1;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 ? pid : -1;
}

std::string folderPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void syncFolder(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The kernel's rule for links in sticky world-writable folders (fs.protected_symlinks), applied
// whatever the machine's setting: the link is followed only by its owner, or when the folder's
// owner made it. A save resolves the links itself and opens what they lead to, so the kernel would
// never see the link to apply it.
bool mayFollow(const std::string& link, const struct stat& linkStat) {
    struct stat folder;
    if (::stat(folderPart(link).c_str(), &folder) != 0)
        return false;
    const bool sharedSticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !sharedSticky || linkStat.st_uid == ::geteuid() || linkStat.st_uid == folder.st_uid;
}

} // namespace

LinkEnd followLinks(const std::string& start) {
    LinkEnd end;
    std::string path = start;
    // As many links as the kernel follows in one path (MAXSYMLINKS); one more is a loop to it.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            end.path = path;
            end.targetExists = ::lstat(path.c_str(), &st) == 0;
            return end;
        }
        if (hops == 40) {
            end.error = ELOOP;
            break;
        }
        if (!mayFollow(path, st)) {
            end.error = EACCES;
            break;
        }
        end.throughLink = true;
        if (st.st_uid != ::geteuid())
            end.othersLink = true;
        std::vector<char> link(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || std::size_t(length) >= link.size()) {
            end.error = length < 0 ? errno : EIO;
            break;
        }
        std::string next(link.data(), std::size_t(length));
        if (next[0] != '/') {
            const std::size_t slash = path.rfind('/');
            next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
        }
        path = next;
    }
    end.path.clear();
    return end;
}

std::string resolveLinks(const std::string& start) {
    const LinkEnd end = followLinks(start);
    if (end.path.empty())
        errno = end.error;
    return end.path;
}

bool isReplacementTemporary(std::string_view name) {
    return temporaryOwner(name) >= 0;
}

namespace {

// A save writes its temporary without pause from its start to its rename, so a temporary left
// this long unwritten is no save's any more. On a folder that other hosts (or other containers)
// share, the process named in it is one this program cannot see, so its age alone tells; a day
// leaves room for any clock between them.
constexpr double kAbandonedAfterSeconds = 24 * 3600;

// Whether the program that named the temporary (process id, 0 for none) can no longer be
// writing it, as far as this host can tell.
bool writerEnded(long owner, double written) {
    static const double ourStart = processStartTime(long(::getpid()));
    if (owner == 0) {
        // The start is counted from the boot's whole second: a second of slack, so that a
        // file written since this program started is never taken for an older one.
        return ourStart >= 0 && written + 1.0 < ourStart;
    }
    // Another user's process holds the id now (EPERM): the user's own program that wrote it has
    // ended, whether or not /proc shows that process.
    if (::kill(pid_t(owner), 0) != 0)
        return errno == ESRCH || errno == EPERM;
    // The id may have passed to a program started since; a second of slack for the clock ticks
    // the start is counted in.
    const double started = processStartTime(owner);
    return started >= 0 && started > written + 1.0;
}

} // namespace

int removeStaleTemporaries(const std::string& folder) {
    // Closed however the loop ends (memory that runs out in it included).
    const std::unique_ptr<DIR, int (*)(DIR*)> open(::opendir(folder.empty() ? "." : folder.c_str()),
                                                   &::closedir);
    DIR* dir = open.get();
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const long owner = temporaryOwner(entry->d_name);
        if (owner < 0)
            continue;
        struct stat st;
        // Only the user's own: another user's temporary in a shared folder is theirs to clear.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const double written = double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9;
        const bool stale = double(std::time(nullptr)) - written > kAbandonedAfterSeconds &&
                           writerEnded(owner, written);
        if (stale && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    return removed;
}

ReplacingFile::ReplacingFile(const std::string& target) : target_(resolveLinks(target)) {
    if (target_.empty())
        return;
    const std::string folder = folderPart(target_);
    removeStaleTemporaries(folder);
    // The target's name is left out: a name near the file system's limit would leave no room for
    // the temporary's own part.
    const std::size_t slash = target_.rfind('/');
    std::string pattern =
        (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) +
        std::string(kOurs) + std::to_string(long(::getpid())) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    const bool replacing = ::stat(target_.c_str(), &st) == 0;
    fd_ = fd;
    mode_ = replacing ? unsigned(st.st_mode & 07777) : newFileMode();
    group_ = replacing ? int64_t(st.st_gid) : -1;
    temporary_ = std::move(pattern);
    if ((replacing && !readAttributes()) || !takeTargetsOwnership(fd))
        abandon();
}

namespace {

// The access list: a replacement that cannot carry it over would open the file to the group
// (the mode's group bits are the list's mask) and shut out the users it names.
constexpr std::string_view kAccessList = "system.posix_acl_access";

// The names of a file's extended attributes; false when they cannot be read (a file system
// without them has none).
bool attributeNames(const std::string& path, std::vector<std::string>* names) {
    for (;;) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        std::vector<char> list(std::size_t(size) + 1);
        const ssize_t got = ::listxattr(path.c_str(), list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue; // grown between the two calls
        if (got < 0)
            return false;
        for (std::size_t i = 0; i < std::size_t(got); i += std::strlen(list.data() + i) + 1)
            if (list[i] != '\0')
                names->emplace_back(list.data() + i);
        return true;
    }
}

} // namespace

// The target's extended attributes, the access list among them, to be given to the new file.
bool ReplacingFile::readAttributes() {
    std::vector<std::string> names;
    if (!attributeNames(target_, &names))
        return false;
    for (const std::string& name : names) {
        for (;;) {
            const ssize_t size = ::getxattr(target_.c_str(), name.c_str(), nullptr, 0);
            if (size < 0 && errno == ENODATA)
                break; // removed since the list was read
            if (size < 0)
                return name != kAccessList;
            std::string value(std::size_t(size), '\0');
            const ssize_t got =
                ::getxattr(target_.c_str(), name.c_str(), value.data(), value.size());
            if (got < 0 && errno == ERANGE)
                continue;
            if (got < 0)
                return name != kAccessList;
            value.resize(std::size_t(got));
            attributes_.emplace_back(name, std::move(value));
            break;
        }
    }
    return true;
}

// The group first: a change of group may clear the set-group-id bit that the mode then sets.
// A group the user may not give a file (one they are no member of) leaves the new file in the
// group it was made with; the save goes on.
// The access list comes after the mode, whose group bits it then sets to its mask. Of the other
// attributes each is kept where the user may set it (those of the system's own name spaces, such
// as trusted.*, may be refused); the access list must be kept or the save is refused.
bool ReplacingFile::takeTargetsOwnership(int fd) const {
    if (group_ >= 0 && ::fchown(fd, uid_t(-1), gid_t(group_)) != 0)
        errno = 0;
    if (::fchmod(fd, mode_t(mode_)) != 0)
        return false;
    for (const auto& [name, value] : attributes_)
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 &&
            name == kAccessList)
            return false;
    return true;
}

ReplacingFile::~ReplacingFile() {
    abandon();
}

bool ReplacingFile::write(const void* data, std::size_t size) {
    if (fd_ < 0 || (size > 0 && !data) || !writeAll(fd_, data, size))
        failed_ = true;
    return !failed_;
}

bool ReplacingFile::close() {
    if (fd_ < 0)
        return !failed_;
    if (::fsync(fd_) != 0)
        failed_ = true;
    if (::close(fd_) != 0)
        failed_ = true;
    fd_ = -1;
    return !failed_;
}

bool ReplacingFile::adopt(const std::string& file) {
    if (temporary_.empty() || !close())
        return false;
    return ::rename(file.c_str(), temporary_.c_str()) == 0;
}

bool ReplacingFile::commit() {
    if (temporary_.empty())
        return false;
    bool ok = close();
    // A writer by name may have put a file of its own in the temporary's place: it gets the
    // target's group and mode too.
    const int in = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    ok = ok && in >= 0 && takeTargetsOwnership(in) && ::fsync(in) == 0;
    if (in >= 0)
        ::close(in);
    ok = ok && ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        abandon();
        return false;
    }
    temporary_.clear();
    syncFolder(folderPart(target_));
    return true;
}

void ReplacingFile::abandon() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool writeFileAtomically(std::string_view cp932, const void* data, std::size_t size) {
    const std::string target = toFileSystem(cp932);
    if (target.empty() || (size > 0 && !data))
        return false;
    ReplacingFile file(target);
    return file.isOpen() && file.write(data, size) && file.commit();
}

bool copyFileAtomically(const std::string& source, const std::string& target) {
    struct stat a, b;
    if (::stat(source.c_str(), &a) == 0 && ::stat(target.c_str(), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return true;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    ReplacingFile out(target);
    bool ok = out.isOpen();
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = out.write(buffer, std::size_t(got));
    }
    ::close(in);
    return ok && out.commit();
}

} // namespace qvpath
