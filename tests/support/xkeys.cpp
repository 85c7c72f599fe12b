/*
 * Drives another program's windows by running command-line tools as child processes and reading
 * what they print. sendKeys asks visibleWindowOf for its target before each key, and both go
 * through xdotool, which hands its command to commandOutput; childProcesses reads /proc instead. A
 * command that cannot start, a window that does not show or an unreadable /proc gives an empty
 * result or false.
 */
#include "xkeys.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qvtest {

std::string commandOutput(const std::vector<std::string>& command, int seconds) {
    std::vector<std::string> argv{"timeout", std::to_string(seconds)};
    argv.insert(argv.end(), command.begin(), command.end());
    std::vector<char*> args;
    // The pointers lead into the strings of argv, so argv must not change from here until the
    // spawn.
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started =
        posix_spawnp(&pid, "timeout", &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or read would never see the end of the output.
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    close(out[0]);
    // Waiting comes after reading: a child with more output than the pipe holds would block, and
    // never exit, if nobody read it.
    if (started)
        waitpid(pid, nullptr, 0);
    return text;
}

namespace {

// Runs xdotool with the arguments and waits for it; its standard output.
std::string xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return commandOutput(argv);
}

} // namespace

std::string visibleWindowOf(int pid, int timeoutMs) {
    // The search comes before the sleep, so timeoutMs 0 still looks once, and 250 looks up to
    // three times, at 0, 100 and 200.
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        // Window ids grow with each window a program makes: the highest is the newest.
        std::istringstream ids(xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}));
        unsigned long newest = 0;
        for (std::string line; std::getline(ids, line);)
            if (const unsigned long id = std::strtoul(line.c_str(), nullptr, 10); id > newest)
                newest = id;
        if (newest != 0)
            return std::to_string(newest);
        usleep(100000);
    }
    return {};
}

bool sendKeys(int pid, const std::string& keys) {
    std::istringstream list(keys);
    // The window is looked up anew for each key, since the key before may have opened or closed
    // one.
    for (std::string key; list >> key;) {
        const std::string window = visibleWindowOf(pid);
        if (window.empty())
            return false;
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "--clearmodifiers", key});
        usleep(500000);
    }
    return true;
}

std::vector<int> childProcesses(const std::string& name) {
    std::vector<int> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The first "(" and the last ")" bound the name: "42 (a) b) S 7" gives the name "a) b",
        // state S and parent 7.
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        if (parent == getpid() && state != "Z" && line.substr(open + 1, close - open - 1) == name)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

} // namespace qvtest
