/*
 * Makes a folder under /tmp with a chosen mode and owner, and runs a check in a forked child that
 * has switched to another user, with the verdict carried back in the child's exit status.
 */
#include "otheruser.h"

#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {

SharedDir::SharedDir(unsigned mode, unsigned owner) {
    char pattern[] = "/tmp/qvshare-XXXXXX";
    if (!::mkdtemp(pattern))
        return;
    path_ = pattern;
    const bool made =
        ::chmod(path_.c_str(), mode_t(mode)) == 0 &&
        (owner == ::geteuid() || ::chown(path_.c_str(), uid_t(owner), gid_t(-1)) == 0);
    if (!made) {
        ::rmdir(path_.c_str());
        path_.clear();
    }
}

SharedDir::~SharedDir() {
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

int asUser(unsigned uid, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups go first and the user id last, because a process that is no longer root may not
        // change its groups.
        const bool became =
            ::setgroups(0, nullptr) == 0 && ::setgid(gid_t(uid)) == 0 && ::setuid(uid_t(uid)) == 0;
        ::_exit(!became ? 2 : body() ? 0 : 1);
    }
    int status = 0;
    if (child > 0)
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    // Status 2 is the child's report that it could not switch.
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace qvtest
