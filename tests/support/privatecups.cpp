/*
 * Runs a throwaway cupsd as a child process and drives it with CUPS's own command-line programs.
 * The constructor has start() write the configuration, fork the daemon and wait until lpstat
 * succeeds; only then does it point CUPS_SERVER at the new socket and make the first queue. A
 * failed step leaves its reason in error_, which is all that ok() looks at. Queue creation and job
 * counts go through run(), which hands the socket to its child itself and so works before
 * CUPS_SERVER is changed here.
 */
#include "privatecups.h"

#include "qvtest.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qvtest {

namespace {

const char* const kCupsd = "/usr/sbin/cupsd";
const char* const kLpadmin = "/usr/sbin/lpadmin";
const char* const kLpstat = "/usr/bin/lpstat";

// A signal can interrupt waitpid; without the retry the child would stay unreaped and its status
// unset.
void waitChild(pid_t child, int* status) {
    while (::waitpid(child, status, 0) < 0 && errno == EINTR) {
    }
}

std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace

void forgetCupsServer() {
    // Only where libcups is already in the process: one loaded later reads the variable anyway.
    void* cups = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!cups)
        return;
    using SetServer = void (*)(const char*);
    if (auto set = reinterpret_cast<SetServer>(::dlsym(cups, "cupsSetServer")))
        set(nullptr);
    ::dlclose(cups);
}

PrivateCups::PrivateCups(const std::string& queue) : queue_(queue) {
    // An unset and an empty variable both leave previousServer_ empty, and the destructor then
    // unsets CUPS_SERVER.
    if (const char* old = std::getenv("CUPS_SERVER"))
        previousServer_ = old;
    if (!start())
        return;
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    forgetCupsServer();
    if (!addQueue(queue_, true))
        return;
}

PrivateCups::~PrivateCups() {
    if (previousServer_.empty())
        ::unsetenv("CUPS_SERVER");
    else
        ::setenv("CUPS_SERVER", previousServer_.c_str(), 1);
    forgetCupsServer();
    // The daemon is reaped before its folder is removed, so that it cannot write there meanwhile.
    // daemon_ is -1 when no daemon was forked or start() has already reaped it; kill() with -1
    // would signal every process this one may signal.
    if (daemon_ > 0) {
        ::kill(daemon_, SIGTERM);
        int status = 0;
        waitChild(daemon_, &status);
    }
    std::error_code ec;
    if (!folder_.empty())
        fs::remove_all(folder_, ec);
}

// A failure sets error_ and returns false, leaving whatever was made by then, folder or daemon, to
// the destructor.
bool PrivateCups::start() {
    if (::access(kCupsd, X_OK) != 0 || ::access(kLpadmin, X_OK) != 0) {
        error_ = "cupsd or lpadmin is missing (Debian packages cups-daemon and cups-client)";
        return false;
    }
    // Below /tmp, not the test's own folder: run as root, the scheduler's filters run as lp and
    // must reach the spooled files, and the test's folder may lie where only root can enter.
    char pattern[] = "/tmp/qvcups-XXXXXX";
    if (!::mkdtemp(pattern)) {
        error_ = "cannot make the scheduler's folder";
        return false;
    }
    folder_ = pattern;
    ::chmod(folder_.c_str(), 0755);
    for (const char* sub : {"spool", "cache", "state", "log", "run", "out"})
        fs::create_directories(folder_ + "/" + sub);
    socket_ = folder_ + "/run/cups.sock";

    const bool root = ::geteuid() == 0;
    // The scheduler refuses to run its filters as root; as anyone else it stays that user.
    const passwd* self = ::getpwuid(::geteuid());
    const group* selfGroup = ::getgrgid(::getegid());
    const std::string user = root ? "lp" : self ? self->pw_name : "";
    const std::string groupName = root ? "lp" : selfGroup ? selfGroup->gr_name : "";
    // A user or group id without an entry in the account database, as happens in containers, ends
    // here.
    if (user.empty() || groupName.empty()) {
        error_ = "this process's user or group has no name for cupsd";
        return false;
    }
    {
        // The block closes the stream, so the whole text is in the file before cupsd is started to
        // read it.
        std::ofstream conf(folder_ + "/cupsd.conf");
        // Listen names just the socket path, so the scheduler opens no network port and parallel
        // tests do not compete for one.
        conf << "Listen " << socket_ << "\n"
             << "LogLevel warn\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
             << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
             << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    }
    {
        std::ofstream files(folder_ + "/cups-files.conf");
        files << "ServerRoot " << folder_ << "\nRequestRoot " << folder_ << "/spool\n"
              << "CacheDir " << folder_ << "/cache\nStateDir " << folder_ << "/state\n"
              << "TempDir " << folder_ << "/spool\nErrorLog " << folder_ << "/log/error_log\n"
              << "AccessLog " << folder_ << "/log/access_log\nPageLog " << folder_
              << "/log/page_log\nFileDevice Yes\n"
              << "User " << user << "\nGroup " << groupName << "\nSystemGroup "
              << (root ? "root" : groupName) << "\n";
    }
    const std::string conf = folder_ + "/cupsd.conf";
    const std::string files = folder_ + "/cups-files.conf";
    // With -f cupsd stays in the foreground, so the forked pid remains the scheduler's own, which
    // the waitpid below and the destructor's SIGTERM rely on.
    const std::vector<std::string> args{"-f", "-c", conf, "-s", files};
    std::vector<char*> argv = argvOf(kCupsd, args);
    daemon_ = ::fork();
    if (daemon_ == 0) {
        ::execv(kCupsd, argv.data());
        ::_exit(127);
    }
    if (daemon_ < 0) {
        error_ = "cannot start cupsd";
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        // Notices a daemon that has quit, including an execv that failed with 127, without sitting
        // out the 20 seconds. The pid is reaped by this call and may be reused, hence the reset to
        // -1.
        if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
            daemon_ = -1;
            error_ = "cupsd ended at start: " + readText(folder_ + "/log/error_log");
            return false;
        }
        // The socket is looked for first, so that no lpstat is started while it is still absent.
        if (fs::exists(socket_) && run(kLpstat, {"-r"}).status == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The daemon may still be running here, so daemon_ keeps its pid for the destructor to end it.
    error_ = "cupsd did not answer: " + readText(folder_ + "/log/error_log");
    return false;
}

bool PrivateCups::addQueue(const std::string& name, bool makeDefault) {
    if (daemon_ <= 0)
        return false;
    // The queue's name is also its output file's name: queue qvtest prints into out/qvtest, where
    // printed() looks.
    const std::string device = "file://" + folder_ + "/out/" + name;
    // After -p, the -E option enables the queue and lets it accept jobs; placed before -p it would
    // ask for encryption instead.
    Output made =
        run(kLpadmin, {"-p", name, "-E", "-v", device, "-m", "drv:///sample.drv/generic.ppd"});
    if (made.status != 0) {
        // Nothing clears error_ later, so one failed queue makes ok() false for the rest of the
        // object's life.
        error_ = "lpadmin could not make the queue " + name + ": " + made.text;
        return false;
    }
    if (makeDefault) {
        Output chosen = run(kLpadmin, {"-d", name});
        if (chosen.status != 0) {
            error_ = "lpadmin could not make " + name + " the default: " + chosen.text;
            return false;
        }
    }
    return true;
}

PrivateCups::Output PrivateCups::run(const std::string& program,
                                     const std::vector<std::string>& args) const {
    // Status stays -1 when the pipe or the fork fails, so callers that test for 0 treat that as a
    // failure too.
    Output out;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return out;
    std::vector<char*> argv = argvOf(program, args);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::setenv("CUPS_SERVER", socket_.c_str(), 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return out;
    }
    char buf[4096];
    // The pipe is drained before the child is waited for, since a child with much output would
    // block on a full pipe and never exit. End of file comes only because the parent has closed
    // its own write end above.
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n > 0)
            out.text.append(buf, std::size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    waitChild(child, &status);
    // A program ended by signal 9 gives 128 + 9 = 137, as a shell reports it; 127 means execv
    // failed.
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

std::string PrivateCups::printed() const {
    return readText(folder_ + "/out/" + queue_);
}

int PrivateCups::completedJobs() const {
    if (daemon_ <= 0)
        return 0;
    // The -W filter has to precede -o, because lpstat acts on its options in order. No queue is
    // named, so jobs of queues added later count as well.
    const Output listed = run(kLpstat, {"-W", "completed", "-o"});
    std::istringstream lines(listed.text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            ++count;
    return count;
}

// The count runs from the scheduler's start, so a test waiting for its second job passes 2. Jobs
// are counted before the clock is read, so even a timeout of 0 checks once.
bool PrivateCups::waitForCompletedJobs(int count, int timeoutSeconds) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (completedJobs() < count) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace qvtest
