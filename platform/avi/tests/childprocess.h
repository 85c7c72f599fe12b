// Runs an independent reader (ffprobe, ffmpeg, giftext, bmptopnm) as a child process and gives
// back what it wrote on standard output. The arguments go straight to the program, no shell.
#pragma once

#include <cstdint>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qvchild {

struct Output {
    int status = -1; // the exit status, or -1 when the program could not be run
    std::string out;
};

inline Output run(const std::vector<std::string>& args) {
    Output result;
    int pipeFds[2];
    if (args.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            result.out.append(buffer, std::size_t(n));
    }
    ::close(pipeFds[0]);
    if (spawned != 0)
        return result;
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

// The value of "key=value" on a line of its own ("" when there is none).
inline std::string field(const std::string& text, const std::string& key) {
    const std::string needle = key + "=";
    std::size_t at = 0;
    while ((at = text.find(needle, at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n') {
            const std::size_t start = at + needle.size();
            return text.substr(start, text.find('\n', start) - start);
        }
        at += needle.size();
    }
    return "";
}

} // namespace qvchild
