// Keys typed into another process's windows on the X display, as a user types them: through
// xdotool, into the newest visible window of the process, which is focused before each key.
#pragma once

#include <string>
#include <vector>

namespace qvtest {

// Runs a program (its name and arguments) and waits for it, at most the seconds given; its
// standard output, its errors dropped.
std::string commandOutput(const std::vector<std::string>& command, int seconds = 10);

// The newest visible window of the process on the display, "" when none showed within the time.
std::string visibleWindowOf(int pid, int timeoutMs = 20000);

// Each blank-separated key (xdotool's names: "Return", "Escape", "alt+n") to the newest visible
// window of the process, with a pause after each for the program to act on it; false when the
// process showed no window.
bool sendKeys(int pid, const std::string& keys);

// The ids of this process's running children whose program name is name ("harthwick").
std::vector<int> childProcesses(const std::string& name);

} // namespace qvtest
