/*
 * Runs a private X server with a window manager and drives the windows on it through command-line
 * tools. Desktop starts the server, learns its display number, puts it in DISPLAY and only then
 * starts the manager, since child programs inherit the environment. The free functions carry no
 * state of their own: they work on whatever display DISPLAY names, and pass windows around as the
 * id text that windowTitled() returns. They read positions by parsing the tools' printed output.
 */
#include "desktop.h"

#include "xkeys.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qvtest {

namespace {

// Starts a program in the background; its id, -1 when it did not start.
pid_t startProgram(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions) {
    // posix_spawnp() wants a null-ended array of non-const pointers; they point into argv's
    // strings, which outlive the call.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

// Allows about five seconds (50 waits of 100 ms) after SIGTERM before SIGKILL. If the loop has
// already reaped the child, the next waitpid() returns -1 rather than 0, so no signal goes to an
// id that may be in use again. Resetting pid makes a second call do nothing.
void stop(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        usleep(100000);
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// The number after "label" in the text (xwininfo's "Width: 800"), or nothing.
std::optional<int> numberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos)
        return std::nullopt;
    // atoi() skips the blanks after the label and takes a minus sign, so positions left of or
    // above the screen are read too.
    return std::atoi(text.c_str() + at + label.size());
}

} // namespace

Desktop::Desktop(int width, int height) : width_(width), height_(height) {
    if (const char* display = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        previousDisplay_ = display;
    }
    // The server names its display on the pipe it is given (-displayfd): no guessed number. It
    // does not reset when its last client leaves (-noreset), which would drop a client that
    // connects meanwhile, as the window manager may while the display is polled for it.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = startProgram(
        {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the read below would wait forever instead of
    // seeing the end of the pipe when the server exits without naming a display.
    close(pipeEnds[1]);
    std::string number;
    char c = 0;
    while (server_ > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeEnds[0]);
    // Without a number DISPLAY stays as it was and running() stays false.
    if (number.empty())
        return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    manager_ = startProgram({"openbox", "--sm-disable"}, &quiet);
    posix_spawn_file_actions_destroy(&quiet);
    // The window manager is there once it has named itself on the root window.
    for (int i = 0; i < 100 && manager_ > 0 && !running_; ++i) {
        running_ =
            commandOutput({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
            std::string::npos;
        if (!running_)
            usleep(100000);
    }
}

Desktop::~Desktop() {
    // The manager is a client of the server, so it is stopped while its display still exists.
    stop(manager_);
    stop(server_);
    if (hadDisplay_)
        setenv("DISPLAY", previousDisplay_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

std::string windowTitled(const std::string& title, int timeoutMs) {
    // Only the pauses count towards the timeout, not the time the tools take, so the real wait can
    // be longer. A timeout of 0 still looks once.
    for (int waited = 0; waited <= timeoutMs; waited += 200) {
        std::istringstream ids(
            commandOutput({"xdotool", "search", "--onlyvisible", "--name", "."}));
        for (std::string id; std::getline(ids, id);)
            if (commandOutput({"xdotool", "getwindowname", id}).rfind(title, 0) == 0)
                return id;
        usleep(200000);
    }
    return {};
}

std::optional<ScreenRect> insideOf(const std::string& window) {
    const std::string info = commandOutput({"xwininfo", "-id", window});
    const auto x = numberAfter(info, "Absolute upper-left X:");
    const auto y = numberAfter(info, "Absolute upper-left Y:");
    const auto w = numberAfter(info, "Width:");
    const auto h = numberAfter(info, "Height:");
    if (!x || !y || !w || !h)
        return std::nullopt;
    return ScreenRect{*x, *y, *w, *h};
}

std::optional<ScreenRect> frameOf(const std::string& window) {
    std::optional<ScreenRect> frame = insideOf(window);
    if (!frame)
        return frame;
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const std::string extents = commandOutput({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
    // The margins stay 0 when the property is missing, which makes the frame equal the inside.
    // With margins 1, 1, 20, 5, an inside of 800 x 600 at (403, 47) has a frame of 802 x 625 at
    // (402, 27).
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::size_t at = extents.find('=');
    if (at != std::string::npos)
        std::sscanf(extents.c_str() + at + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
    return ScreenRect{frame->x - left, frame->y - top, frame->width + left + right,
                      frame->height + top + bottom};
}

std::vector<ScreenRect> childWindowsOf(const std::string& window) {
    // "     0x400026 "name": ("class" "class")  397x208+403+47  +515+131"
    std::vector<ScreenRect> children;
    std::istringstream lines(commandOutput({"xwininfo", "-children", "-id", window}));
    // Captures the size and the last pair of numbers, the place on the screen; the pair before it
    // is relative to the parent. The line above gives {515, 131, 397, 208}. Lines of any other
    // form, such as headings, do not match and are skipped.
    const std::regex child(
        R"(^\s+0x[0-9a-f]+ .*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+?(-?\d+)\+?(-?\d+)\s*$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, child))
            children.push_back(
                {std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[1]), std::stoi(m[2])});
    }
    return children;
}

void clickIn(const std::string& window, int x, int y) {
    commandOutput({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y),
                   "click", "1"});
    usleep(500000);
}

void keyTo(const std::string& window, const std::string& keys) {
    std::istringstream list(keys);
    for (std::string key; list >> key;) {
        // Focusing again for each key keeps one that moves the focus elsewhere from taking the
        // following keys with it.
        commandOutput({"xdotool", "windowfocus", "--sync", window});
        commandOutput({"xdotool", "key", "--clearmodifiers", key});
        usleep(700000);
    }
}

} // namespace qvtest
