// The staged updater run as a user runs it: a child process in a folder of its own on a real X
// display, its window and boxes answered by keys, and the way it ends.
#include "desktop.h"
#include "stagedprogram.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// The updater runs in the folder it was started from.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

TEST(UpdaterProgram, EndsAfterEveryWayOfRunningOrNotRunningTheExtractor) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    struct Case {
        const char* name;
        const char* extractor; // the script "decomp" holds; null: no decomp at all
        fs::perms mode;
        const char* keys; // to the window, then to the box it may bring
        int exitCode;
        bool ran;
    };
    const Case cases[] = {
        {"no extractor", nullptr, fs::perms::none, "Return Return", 1, false},
        {"an extractor that cannot start", "#!/bin/sh\necho ran > ran\n", fs::perms::owner_read,
         "Return Return", 1, false},
        {"an extractor that fails", "#!/bin/sh\necho ran > ran\nexit 3\n", fs::perms::owner_all,
         "Return", 3, true},
        {"an extractor that succeeds", "#!/bin/sh\necho ran > ran\n", fs::perms::owner_all,
         "Return", 0, true},
        {"stopped", "#!/bin/sh\necho ran > ran\n", fs::perms::owner_all, "Escape", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir folder;
        qvtest::writeText(folder.file("update.txt"), "Update 2.1\nThe update is ready.\n");
        if (c.extractor) {
            qvtest::writeText(folder.file("decomp"), c.extractor);
            fs::permissions(folder.file("decomp"), c.mode);
        }
        const InFolder here(folder.path());
        qvtest::StagedProgram updater("update", {});
        ASSERT_TRUE(updater.shown());
        updater.keys(c.keys);
        EXPECT_EQ(updater.waitForEnd(), c.exitCode);
        EXPECT_EQ(fs::exists(folder.file("ran")), c.ran);
    }
}

TEST(UpdaterProgram, ItsFirstBoxAndItsWindowOpenCentredOnTheScreen) {
    struct ScreenSize {
        int width, height;
    };
    for (const ScreenSize screen : {ScreenSize{1280, 1024}, ScreenSize{1024, 768}}) {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        qvtest::Desktop desktop(screen.width, screen.height);
        if (!desktop.running())
            GTEST_SKIP() << "no Xvfb or no window manager (openbox) on this machine";
        // No message file: the box that says so comes before the window.
        qvtest::TempDir folder;
        const InFolder here(folder.path());
        qvtest::StagedProgram updater("update", {});
        ASSERT_TRUE(updater.shown());
        const std::string box = qvtest::windowTitled("MarlowenPRO アップデート");
        ASSERT_FALSE(box.empty());
        usleep(1000000);
        for (const char* what : {"the box", "the window"}) {
            SCOPED_TRACE(what);
            const std::string window = qvtest::windowTitled("MarlowenPRO アップデート");
            const auto frame = qvtest::frameOf(window);
            ASSERT_TRUE(frame);
            // Centred within what the frame's title bar and its bottom edge differ by.
            EXPECT_NEAR(frame->centreX(), screen.width / 2, 2);
            EXPECT_NEAR(frame->centreY(), screen.height / 2, 12);
            qvtest::keyTo(window, "Return");
        }
    }
}

} // namespace
