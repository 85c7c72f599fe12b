// A staged program of the suite run as a child process on a real X display (the test run's, or
// an Xvfb of its own), driven by keys through xdotool as a user at the keyboard drives it.
#pragma once

#include "qvtest.h"
#include "xkeys.h"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qvtest {

// Runs a program with its arguments and waits; its exit code, -1 when it did not end normally.
inline int runAndWait(const std::vector<std::string>& argv, pid_t* started = nullptr,
                      bool wait = true) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    if (started)
        *started = pid;
    if (!wait)
        return 0;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Where a staged program keeps the user's data (the modeller its run records and autosaves): in
// a folder of its own, so that a program killed however early leaves nothing to the programs and
// tests after it; or in the test's, for the tests about runs that share one.
enum class DataFolder { Own, Inherited };

// A staged program in its window: keys go to its newest shown window, and it is waited for.
class StagedProgram {
public:
    StagedProgram(const std::string& name, const std::vector<std::string>& arguments,
                  DataFolder data = DataFolder::Own) {
        std::vector<std::string> argv{stageDir() + "/bin/" + name};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        {
            std::unique_ptr<ScopedEnv> ownData;
            if (data == DataFolder::Own) {
                data_ = std::make_unique<TempDir>();
                ownData = std::make_unique<ScopedEnv>("XDG_DATA_HOME", data_->path().c_str());
            }
            // In a sanitizer build a program that ends normally unloads the OpenGL driver, whose
            // leaks are then reported from a module no suppression can name: the program's own
            // leaks are checked by the tests that run its code in their process.
            const char* sanitizer = std::getenv("ASAN_OPTIONS");
            std::string options = sanitizer ? sanitizer : "";
            if (const std::size_t at = options.find("detect_leaks=1"); at != std::string::npos)
                options.replace(at, 14, "detect_leaks=0");
            ScopedEnv childOptions("ASAN_OPTIONS", sanitizer ? options.c_str() : nullptr);
            runAndWait(argv, &pid_, false);
        }
        findWindow();
        // A window just mapped may not take keys yet on a busy machine.
        if (shown())
            usleep(500000);
    }
    ~StagedProgram() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool shown() const { return !window_.empty(); }
    pid_t pid() const { return pid_; }
    // Keys, separated by blanks, each into the program's newest shown window (a box that
    // opened after a key takes the next one).
    void keys(const std::string& keys) {
        for (std::size_t start = 0; start < keys.size();) {
            const std::size_t blank = keys.find(' ', start);
            const std::string key = keys.substr(start, blank - start);
            start = blank == std::string::npos ? keys.size() : blank + 1;
            findWindow();
            if (window_.empty() || !sendKeys(pid_, key))
                return;
        }
    }
    // Ends it at once, as a crash or a power cut does: nothing of its own end runs.
    void kill() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            ended_ = true;
        }
    }
    // The exit code once it ended by itself within the time; -1 otherwise.
    int waitForEnd(int seconds = 20) {
        for (int i = 0; i < seconds * 10 && !ended(); ++i)
            usleep(100000);
        return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    // Asked again until a window is there: a search fails outright when another window goes
    // away while it looks.
    void findWindow() {
        window_.clear();
        for (int i = 0; i < 100 && window_.empty() && !ended(); ++i) {
            window_ = visibleWindowOf(pid_, 0);
            if (window_.empty())
                usleep(200000);
        }
    }

    // True once the program has ended (its status is kept).
    bool ended() {
        if (!ended_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_)
            ended_ = true;
        return ended_;
    }

    std::unique_ptr<TempDir> data_; // after the program has ended, removed
    pid_t pid_ = -1;
    std::string window_;
    bool ended_ = false;
    int status_ = 0;
};

} // namespace qvtest
