// Main of every test program: before any test runs, the process gets its own registry, runtime,
// configuration, data and temporary folders, so that tests never touch the user's settings and
// parallel test processes never share a file.
#include "qvtest.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const std::string root = qvtest::processRoot();
    for (const char* sub : {"registry", "runtime", "config", "data", "tmp"})
        fs::create_directories(root + "/" + sub);
    chmod((root + "/runtime").c_str(), 0700);
    setenv("QV_REGISTRY_DIR", (root + "/registry").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("QV_STAGE_DIR", qvtest::stageDir().c_str(), 0);
    setenv("QV_SOURCE_DIR", qvtest::sourceDir().c_str(), 0);
    // Widgets without a screen unless a test asks for X (window tests with OpenGL set xcb).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No printer of the machine is seen or printed on: a socket nobody listens on is the CUPS
    // server, unless a test starts one of its own (privatecups.h).
    setenv("CUPS_SERVER", (root + "/no-cups.sock").c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    // Nor is its sound card played on (a test that listens chooses its own driver); the sound
    // library's ALSA driver, unloaded at the end, also left leaks no sanitizer can name.
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    const std::string machineRoot = qvtest::stageDir() + "/etc/vendra/machine.reg";
    std::error_code ec;
    if (fs::exists(machineRoot, ec))
        fs::copy_file(machineRoot, root + "/registry/machine.reg",
                      fs::copy_options::overwrite_existing, ec);

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    fs::remove_all(root, ec);
    return result;
}
