#include "paths.h"

#include "text/cp932.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

std::string fromStored(std::string_view cp932) {
    if (cp932.size() >= 2 && isDriveLetter(cp932[0]) && cp932[1] == ':')
        cp932.remove_prefix(2);
    std::string path(cp932);
    for (std::size_t i = qvtext::find(path, '\\'); i != std::string::npos;
         i = qvtext::find(path, '\\', i + 1))
        path[i] = '/';
    return path;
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

bool writeFileAtomically(std::string_view cp932, const void* data, std::size_t size) {
    const std::string target = toFileSystem(cp932);
    if (target.empty() || (size > 0 && !data))
        return false;
    std::string pattern = target + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat st;
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data, size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.data(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.data());
        return false;
    }
    // The rename itself is made durable with the folder.
    const std::string folder = target.find('/') == std::string::npos
                                   ? std::string(".")
                                   : target.substr(0, std::max<std::size_t>(target.rfind('/'), 1));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace qvpath
