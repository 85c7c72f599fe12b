// Where the staged modeller's windows open on a desktop of each common screen size, as a new user
// meets them: the program started afresh under a window manager (openbox), its windows measured
// as the window manager framed them, the commands reached by their keys and clicks.
#include "desktop.h"
#include "qvtest.h"
#include "stagedprogram.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

struct ScreenSize {
    int width, height;
    std::string name() const { return std::to_string(width) + " x " + std::to_string(height); }
};
constexpr ScreenSize kScreens[] = {{1280, 1024}, {1024, 768}};

// The first edition's main window title up to the scene's name (the splash is titled with the
// product alone).
const std::string kMainTitle = "Tolvane PRO  －";

// A registry as a first start finds it: the staged machine root alone, no user root; or with
// the user's Environment values given (.reg lines). The user's data folder is new too, so that
// the runs an earlier case ended by killing its program offer no recovery.
class FreshRegistry {
public:
    explicit FreshRegistry(const std::string& environment = {})
        : env_("QV_REGISTRY_DIR", folder_.path().c_str()),
          dataEnv_("XDG_DATA_HOME", data_.path().c_str()) {
        fs::copy_file(qvtest::stageDir() + "/etc/vendra/machine.reg", folder_.file("machine.reg"));
        if (!environment.empty())
            qvtest::writeText(folder_.file("user.reg"),
                              "REGEDIT4\n\n[HKEY_CURRENT_USER\\SoftWare\\Pellinor\\Tolvane "
                              "PRO\\Environment]\n" +
                                  environment);
    }

private:
    qvtest::TempDir folder_;
    qvtest::ScopedEnv env_;
    qvtest::TempDir data_;
    qvtest::ScopedEnv dataEnv_;
};

std::string describe(const qvtest::ScreenRect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
           "+" + std::to_string(r.y);
}

// The modeller started afresh on the desktop, its start panel closed; the main window's frame
// and its drawing areas (the four views of the first layout).
struct FirstStart {
    explicit FirstStart(bool closePanel = true) : program("quorvel", {}) {
        main = qvtest::windowTitled(kMainTitle);
        panel = qvtest::windowTitled("ウィザード選択");
        // Where the window manager leaves the windows once it has framed them.
        usleep(1500000);
        if (closePanel && !panel.empty())
            qvtest::keyTo(panel, "Escape");
    }
    qvtest::StagedProgram program;
    std::string main, panel;
};

// The perspective view of the four-view layout: the top right drawing area.
qvtest::ScreenRect perspectiveOf(const std::vector<qvtest::ScreenRect>& views) {
    qvtest::ScreenRect best = views.front();
    for (const qvtest::ScreenRect& v : views)
        if (v.y < best.y || (v.y == best.y && v.x > best.x))
            best = v;
    return best;
}

} // namespace

TEST(FirstStartPlaces, TheMainWindowIsCentredAndWhatOpensOverItIsCentredOnIt) {
    for (const ScreenSize& screen : kScreens) {
        SCOPED_TRACE(screen.name());
        qvtest::Desktop desktop(screen.width, screen.height);
        if (!desktop.running())
            GTEST_SKIP() << "no Xvfb or no window manager (openbox) on this machine";
        FreshRegistry registry;
        FirstStart start(false);
        ASSERT_FALSE(start.main.empty());
        ASSERT_FALSE(start.panel.empty());
        const auto inside = qvtest::insideOf(start.main);
        const auto main = qvtest::frameOf(start.main);
        const auto panel = qvtest::frameOf(start.panel);
        ASSERT_TRUE(inside && main && panel);
        SCOPED_TRACE("main window " + describe(*main) + ", start panel " + describe(*panel));
        // The first size, its frame centred on the screen.
        EXPECT_EQ(inside->width, 800);
        EXPECT_EQ(inside->height, 600);
        EXPECT_NEAR(main->centreX(), screen.width / 2, 1);
        EXPECT_NEAR(main->centreY(), screen.height / 2, 1);
        EXPECT_NEAR(panel->centreX(), main->centreX(), 1);
        EXPECT_NEAR(panel->centreY(), main->centreY(), 1);

        // 家を作る, the third icon of the panel, and OK: the house wizard opens over the window.
        qvtest::clickIn(start.panel, 180, 74);
        qvtest::keyTo(start.panel, "Return");
        const std::string wizard = qvtest::windowTitled("家を作る準備");
        ASSERT_FALSE(wizard.empty());
        const auto house = qvtest::frameOf(wizard);
        ASSERT_TRUE(house);
        SCOPED_TRACE("house wizard " + describe(*house));
        // Centred within what the two frames' title bars differ by.
        EXPECT_NEAR(house->centreX(), main->centreX(), 2);
        EXPECT_NEAR(house->centreY(), main->centreY(), 24);
        EXPECT_GE(house->x, 0);
        EXPECT_GE(house->y, 0);
    }
}

TEST(FirstStartPlaces, AWindowStoredOffEveryScreenComesBackWithTheStartPanelCentredOnIt) {
    for (const ScreenSize& screen : kScreens) {
        SCOPED_TRACE(screen.name());
        qvtest::Desktop desktop(screen.width, screen.height);
        if (!desktop.running())
            GTEST_SKIP() << "no Xvfb or no window manager (openbox) on this machine";
        // The place of a second screen since removed.
        FreshRegistry registry("\"MainWindowTop\"=dword:00000bb8\n"
                               "\"MainWindowLeft\"=dword:00000fa0\n"
                               "\"MainWindowWidth\"=dword:00000320\n"
                               "\"MainWindowHeight\"=dword:00000258\n"
                               "\"SystemAbend\"=dword:00000000\n");
        FirstStart start(false);
        ASSERT_FALSE(start.main.empty());
        ASSERT_FALSE(start.panel.empty());
        const auto main = qvtest::frameOf(start.main);
        const auto panel = qvtest::frameOf(start.panel);
        ASSERT_TRUE(main && panel);
        SCOPED_TRACE("main window " + describe(*main) + ", start panel " + describe(*panel));
        EXPECT_GE(main->x, 0);
        EXPECT_GE(main->y, 0);
        EXPECT_LE(main->right(), screen.width);
        EXPECT_LE(main->bottom(), screen.height);
        EXPECT_NEAR(panel->centreX(), main->centreX(), 1);
        EXPECT_NEAR(panel->centreY(), main->centreY(), 1);
    }
}

TEST(FirstStartPlaces, AStoredPlaceComesBackAsItWasStored) {
    for (const ScreenSize& screen : kScreens) {
        SCOPED_TRACE(screen.name());
        qvtest::Desktop desktop(screen.width, screen.height);
        if (!desktop.running())
            GTEST_SKIP() << "no Xvfb or no window manager (openbox) on this machine";
        // What the shut-down stores: the window's inside at (150, 100), 700 x 500.
        FreshRegistry registry("\"MainWindowTop\"=dword:00000064\n"
                               "\"MainWindowLeft\"=dword:00000096\n"
                               "\"MainWindowWidth\"=dword:000002bc\n"
                               "\"MainWindowHeight\"=dword:000001f4\n"
                               "\"SystemAbend\"=dword:00000000\n");
        FirstStart start;
        ASSERT_FALSE(start.main.empty());
        const auto inside = qvtest::insideOf(start.main);
        ASSERT_TRUE(inside);
        SCOPED_TRACE("main window inside " + describe(*inside));
        EXPECT_EQ(inside->x, 150);
        EXPECT_EQ(inside->y, 100);
        EXPECT_EQ(inside->width, 700);
        EXPECT_EQ(inside->height, 500);
    }
}

TEST(FirstStartPlaces, AToolWindowLeavesTheBarsAndThePerspectiveViewInSight) {
    struct Tool {
        const char* keys; // from the main window: the Tools menu and the command's letter
        const char* title;
    };
    const Tool tools[] = {{"alt+t p", "パーツ階層図"},
                          {"alt+t l", "光源設定"},
                          // The walk started, then its panel in place of its bar.
                          {"alt+w s alt+w d", "ｳｫｰｸｽﾙｰ"}};
    for (const ScreenSize& screen : kScreens) {
        for (const Tool& tool : tools) {
            SCOPED_TRACE(screen.name() + ", " + tool.title);
            qvtest::Desktop desktop(screen.width, screen.height);
            if (!desktop.running())
                GTEST_SKIP() << "no Xvfb or no window manager (openbox) on this machine";
            FreshRegistry registry;
            FirstStart start;
            ASSERT_FALSE(start.main.empty());
            qvtest::keyTo(start.main, tool.keys);
            const std::string window = qvtest::windowTitled(tool.title);
            ASSERT_FALSE(window.empty());
            usleep(1500000);
            const auto main = qvtest::frameOf(start.main);
            const auto frame = qvtest::frameOf(window);
            const std::vector<qvtest::ScreenRect> views = qvtest::childWindowsOf(start.main);
            ASSERT_TRUE(main && frame);
            ASSERT_EQ(views.size(), 4u);
            int viewsTop = views.front().y;
            for (const qvtest::ScreenRect& v : views)
                viewsTop = std::min(viewsTop, v.y);
            const qvtest::ScreenRect perspective = perspectiveOf(views);
            SCOPED_TRACE("main window " + describe(*main) + ", tool window " + describe(*frame) +
                         ", perspective view " + describe(perspective));
            // Wholly on the screen.
            EXPECT_GE(frame->x, 0);
            EXPECT_GE(frame->y, 0);
            EXPECT_LE(frame->right(), screen.width);
            EXPECT_LE(frame->bottom(), screen.height);
            // Beside the main window, or over it only below its menu and tool bars and off the
            // perspective view.
            EXPECT_FALSE(frame->intersects(perspective));
            if (frame->intersects(*main)) {
                EXPECT_GE(frame->y, viewsTop);
            }
        }
    }
}
