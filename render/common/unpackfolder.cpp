#include "unpackfolder.h"

#include "lha/lha.h"
#include "paths/paths.h"
#include "runtime/runtime.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qvrender {

namespace {

constexpr std::string_view kPrefix = "~qzbtmp-";

// The process in which this library has made the folder, so that only a user of it removes it at
// the end (a forked child has a folder of its own), with the file-system path of the folder above
// it. Both are plain data: they are read while the process ends, when other libraries' objects
// (the CP932 converter among them) may be gone.
std::atomic<pid_t> folderUsedBy{0};

bool folderUsed() {
    return folderUsedBy.load() == ::getpid();
}
char parentAtEnd[4096];

// Deletes the files of an open folder (never following links, never descending); the folder
// itself stays.
void deleteFilesIn(int dirFd) {
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Deletes the files of the named folder below `parentFd` and the folder; a folder that still
// holds subfolders stays.
void removeFolderAt(int parentFd, const char* name) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid())
        deleteFilesIn(fd);
    ::close(fd);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// The pid of a folder named "~qzbtmp-<pid>", or 0 for any other name.
pid_t pidOfFolderName(std::string_view name) {
    if (name.substr(0, kPrefix.size()) != kPrefix || name.size() == kPrefix.size() ||
        name.size() > kPrefix.size() + 10)
        return 0;
    long long pid = 0;
    for (char c : name.substr(kPrefix.size())) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 && pid <= 0x7FFFFFFF ? pid_t(pid) : 0;
}

} // namespace

void removeStaleUnpackFolders() {
    const std::string parent = qvruntime::privateFolder();
    if (parent.empty())
        return;
    const int parentFd = ::open(qvpath::toFileSystem(parent).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parentFd < 0)
        return;
    const int listFd = ::dup(parentFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(parentFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = pidOfFolderName(entry->d_name);
        if (pid == 0 || pid == ::getpid())
            continue;
        // A process of another user (EPERM) holds an id that the user's own program has passed
        // to: that program ended.
        if (::kill(pid, 0) == 0 || (errno != ESRCH && errno != EPERM))
            continue;
        removeFolderAt(parentFd, entry->d_name);
    }
    ::closedir(dir);
    ::close(parentFd);
}

namespace {

void removeFolderBelow(const char* parent) {
    const int parentFd = ::open(parent, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parentFd < 0)
        return;
    char name[64];
    std::snprintf(name, sizeof name, "%s%ld", kPrefix.data(), long(::getpid()));
    removeFolderAt(parentFd, name);
    ::close(parentFd);
}

// Removes the folder when the process ends or the library is unloaded, with system calls only.
struct FolderRemover {
    ~FolderRemover() {
        if (folderUsed() && parentAtEnd[0] != '\0')
            removeFolderBelow(parentAtEnd);
    }
} folderRemover;

} // namespace

std::string unpackFolderName() {
    return std::string(kPrefix) + std::to_string(::getpid());
}

std::string unpackFolder() {
    static std::once_flag swept;
    std::call_once(swept, removeStaleUnpackFolders);
    std::string folder = qvruntime::privateSubFolder(unpackFolderName());
    // Where the private folder cannot take it (something stands at its name), the program's own
    // folder does, which is made elsewhere when it must be.
    if (folder.empty())
        folder = qvruntime::programSubFolder(unpackFolderName());
    if (!folder.empty() && !folderUsed()) {
        const std::string parent = qvpath::toFileSystem(qvpath::folderOf(folder));
        if (parent.size() < sizeof parentAtEnd) {
            std::memcpy(parentAtEnd, parent.c_str(), parent.size() + 1);
            folderUsedBy.store(::getpid());
        }
    }
    return folder;
}

std::string clearUnpackFolder() {
    std::string folder = unpackFolder();
    if (folder.empty())
        return folder;
    const int fd = ::open(qvpath::toFileSystem(folder).c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    deleteFilesIn(fd);
    ::close(fd);
    return folder;
}

void removeUnpackFolder() {
    const std::string parent = qvpath::toFileSystem(qvruntime::privateFolder());
    if (!parent.empty())
        removeFolderBelow(parent.c_str());
    // The folder made in the program's own folder instead.
    if (folderUsed() && parentAtEnd[0] != '\0' && parent != parentAtEnd)
        removeFolderBelow(parentAtEnd);
}

std::string unpackedPath(std::string_view name) {
    if (!qvlha::isPlainBaseName(name))
        return std::string();
    const std::string folder = unpackFolder();
    if (folder.empty())
        return folder;
    return qvpath::join(folder, name);
}

std::string unpackArchivedFile(std::string_view name, const void* archive, std::size_t size) {
    if (!qvlha::isPlainBaseName(name) || (size > 0 && !archive))
        return std::string();
    const std::string folder = unpackFolder();
    if (folder.empty())
        return folder;

    // The archive goes to a name of our own, so that the name from the file builds no path.
    std::string temporary = qvpath::toFileSystem(folder) + "/.~arc-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    const auto* bytes = static_cast<const char*>(archive);
    std::size_t left = size;
    bool written = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written = false;
            break;
        }
        bytes += n;
        left -= std::size_t(n);
    }
    written = (::close(fd) == 0) && written;
    qvlha::ExtractResult result = qvlha::ExtractResult::WriteFailed;
    if (written)
        result = qvlha::extractMember(qvpath::fromFileSystem(temporary), name, folder);
    ::unlink(temporary.c_str());
    if (result != qvlha::ExtractResult::Ok)
        return std::string();
    return qvpath::join(folder, name);
}

} // namespace qvrender
