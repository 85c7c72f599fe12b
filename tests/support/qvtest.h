// Shared helpers of the test programs: private folders, environment switches, file fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

// The folder made for this test process; registry, runtime, config, data and temporary folders
// all lie below it, so that parallel test processes never see each other's files.
const std::string& processRoot();

// A fresh empty folder below processRoot(), removed with its contents when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets (or unsets, with a null value) an environment variable for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// For a check that needs permissions to bind, which they do not for root: where this process
// runs as root, runs the current test again in a child process as the unprivileged user nobody
// (through setpriv, with a temporary folder of its own under /tmp, and the program and the staged
// tree copied where nobody can reach them, since the build may lie below a folder only root can
// enter) and gives the child's exit status (0: the test passed there); -1 when this process is
// no root and runs the test itself.
int rerunAsNobody();

// The start time of a process (clock ticks since boot, as /proc gives it), and the name of the
// folder of its own that a running program keeps in $XDG_RUNTIME_DIR: "vendra-<pid>-<start>".
std::string startTimeOf(int pid);
std::string programFolderName(int pid);
// This process's own temporary folder "~qztmp" there, where the engine puts its temporaries.
std::string programTempFolder();

std::vector<uint8_t> readFile(const std::string& path);
std::string readText(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);

// Little-endian fields appended to a byte buffer, for tests that build binary files by hand.
inline void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The staged tree of this build (bin/, lib/, share/quorvel, etc/vendra) and the source tree.
std::string stageDir();
std::string sourceDir();

// The registry folder of this process (QV_REGISTRY_DIR); it starts with a copy of the staged
// machine root, so that the program folder is found as in the staged tree.
std::string registryDir();

// What an independent VRML 2.0 reader (tovrmlx3d of Debian's view3dscene, which
// tools/install-deps.sh installs) says of a world and of the files it inlines: its own warning
// and error lines (a node that a USE or a ROUTE names and the world does not define among them)
// and a failing exit. Empty when it read the world without a complaint; a line saying so when
// the reader is not installed.
std::string vrmlReaderComplaints(const std::string& world);

} // namespace qvtest
