// Every staged program of the suite as a desktop shows it: each window the program opens, read
// back from the X server as a task bar reads it, carries the program's own icon.
#include "stagedprogram.h"
#include "windowicons.h"

#include <QImage>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The windows of a running program once it shows one, asked again while a window is still
// being mapped.
std::vector<uint32_t> windowsOf(int pid, std::size_t atLeast) {
    std::vector<uint32_t> windows;
    for (int i = 0; i < 50 && windows.size() < atLeast; ++i) {
        windows = qvdesktop::shownTopLevelWindowsOf(pid);
        if (windows.size() < atLeast)
            usleep(200000);
    }
    return windows;
}

TEST(WindowIcons, EveryWindowOfEachProgramCarriesTheProgramsOwnIcon) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("update.txt"), "Update 2.1\nThe update is ready.\n");
    const std::string script = dir.file("wizard script.qzs");
    const std::string parameters = dir.file("wizard param.dat");
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        const char* picture; // under the sources
        std::size_t windows; // shown at start
        const char* keys;    // then, to open another window
        const char* opened;  // the title of that window
    } cases[] = {
        // The main window and the start panel; then the part hierarchy window, a tool window.
        {"quorvel", {}, "data/pictures/quorvel.png", 2, "Escape alt+t p", "パーツ階層図"},
        {"marlowx", {}, "data/pictures/marlowx.png", 2, "Escape alt+t p", "パーツ階層図"},
        {"glimmoth", {}, "data/pictures/glimmoth.png", 1, nullptr, nullptr},
        {"pinnowal", {"-ad"}, "data/pictures/pinnowal.png", 1, nullptr, nullptr},
        {"fennickutil", {}, "data/pictures/fennickutil.png", 1, nullptr, nullptr},
        {"update", {dir.file("update.txt")}, "data/pictures/update.png", 1, nullptr, nullptr},
        {"glenmarrow",
         {script, parameters},
         "data/WIZARD/GLENMARROW/glenmarrow.png",
         1,
         nullptr,
         nullptr},
        {"harthwick",
         {script, parameters},
         "data/WIZARD/HARTHWICK/harthwick.png",
         1,
         nullptr,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const QImage picture(QString::fromStdString(qvtest::sourceDir() + "/" + c.picture));
        ASSERT_FALSE(picture.isNull());
        qvtest::StagedProgram program(c.program, c.arguments);
        ASSERT_TRUE(program.shown());
        std::vector<uint32_t> windows = windowsOf(program.pid(), c.windows);
        EXPECT_EQ(windows.size(), c.windows);
        if (c.keys) {
            const QString opened = QString::fromUtf8(c.opened);
            auto titled = [&] {
                windows = qvdesktop::shownTopLevelWindowsOf(program.pid());
                for (uint32_t w : windows)
                    if (qvdesktop::windowTitle(w) == opened)
                        return true;
                return false;
            };
            // A key that came before the window took the focus is typed again.
            bool found = false;
            for (int attempt = 0; attempt < 3 && !found; ++attempt) {
                program.keys(c.keys);
                for (int i = 0; i < 25 && !(found = titled()); ++i)
                    usleep(200000);
            }
            std::string titles;
            for (uint32_t w : windows)
                titles += qvdesktop::windowTitle(w).toStdString() + "; ";
            EXPECT_TRUE(found) << c.opened << " among " << titles;
        }
        for (uint32_t w : windows)
            EXPECT_EQ(qvdesktop::iconMismatch(w, picture).toStdString(), "")
                << qvdesktop::windowTitle(w).toStdString();
    }
}

} // namespace
