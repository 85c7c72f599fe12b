#include "regstore.h"

#include "paths/paths.h"
#include "registry.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvreg {

bool RootFile::Stamp::operator==(const Stamp& o) const {
    return present == o.present && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
}

RootFile::Stamp RootFile::stampOf(const struct stat& st) {
    Stamp s;
    s.present = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    return s;
}

RootFile::Stamp RootFile::stampOf(const std::string& nativePath) {
    struct stat st;
    return ::stat(nativePath.c_str(), &st) == 0 ? stampOf(st) : Stamp();
}

// The stamp and the text come from one descriptor, so that a file renamed into place meanwhile
// is either read whole with its own stamp or noticed at the next look.
void RootFile::load(const std::string& nativePath) {
    tree_ = RegNode();
    tree_.name = rootName_;
    stamp_ = Stamp();
    cached_ = true;
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    stamp_ = stampOf(st);
    tree_ = parseRegFile(text, rootName_);
}

// File times come from a coarse clock: two writes within one tick can leave the same time,
// size and even (a freed inode being reused) the same inode. A file changed in the last two
// seconds is therefore read again whatever its stamp says.
bool RootFile::Stamp::recent() const {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return present && now.tv_sec - modified.tv_sec < 2;
}

const RegNode& RootFile::current(const std::string& path) {
    const std::string native = qvpath::toFileSystem(path);
    const Stamp now = stampOf(native);
    if (!cached_ || path != path_ || !(now == stamp_) || now.recent()) {
        path_ = path;
        load(native);
    }
    return tree_;
}

namespace {

// The exclusive lock of a root's file, held for the object's lifetime.
class FileLock {
public:
    explicit FileLock(const std::string& nativePath) {
        fd_ = ::open((nativePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace

int32_t RootFile::update(const std::string& path,
                         const std::function<int32_t(RegNode& tree, bool* changed)>& change) {
    const std::string folder = qvpath::folderOf(path);
    if (!folder.empty() && !qvpath::isDirectory(folder) && !qvpath::makeDirectories(folder))
        return CANTWRITE;
    const std::string native = qvpath::toFileSystem(path);
    const FileLock lock(native);
    if (!lock.held())
        return CANTWRITE;

    // Another program may have written since we last looked: work on what is there now.
    path_ = path;
    load(native);
    bool changed = false;
    const int32_t result = change(tree_, &changed);
    if (result != SUCCESS) {
        cached_ = false;
        return result;
    }
    if (!changed)
        return SUCCESS;
    const std::string text = formatRegFile(tree_, rootName_);
    if (!qvpath::writeFileAtomically(path, text.data(), text.size())) {
        cached_ = false;
        return CANTWRITE;
    }
    stamp_ = stampOf(native);
    return SUCCESS;
}

} // namespace qvreg
