// The staged wizards as a user runs them: the New command (Ctrl+N) of the real main window shows
// the start panel, the wizard's icon is chosen there, the wizard program runs as a child process
// whose windows are taken to 完了 by keys on the X display, and the part its script describes
// arrives in the engine and shows in the perspective view.
#include "modellertest.h"
#include "viewpixels.h"

#include "common/mainstate.h"
#include "common/redraw.h"
#include "common/wizardlists.h"
#include "files/wizardpanel.h"
#include "mainwindow/mainwindow.h"
#include "shapes/createsettings.h"

#include "xkeys.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace modellertest;

namespace {

constexpr int32_t kHouseWizardId = 10000;
constexpr int32_t kTerrainWizardId = 10001;

class WizardFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no xdotool to type into the wizard's windows";
        startAfresh();
        // The staged machine root whole: the installed product with the wizards it registers.
        qvtest::writeText(machineRootFile(),
                          qvtest::readText(qvtest::stageDir() + "/etc/vendra/machine.reg"));
        productSettings() = QvRegistClass();
        productSettings().setProductCode(currentEdition().productCode);
    }
    void TearDown() override {
        StartDialogsAnswered = true;
        window_.reset();
        WizardMenuShow = 0;
        InteractionMode = UiMode::Viewing;
    }

    void openWindow() {
        StartDialogsAnswered = true;
        window_ = std::make_unique<MainWindow>();
        StartDialogsAnswered = false;
        window_->resize(900, 700);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        ASSERT_TRUE(waitUntil([&] { return window_->surface(3)->isExposed(); }));
        QApplication::processEvents();
        Qvb_RedrawViews();
        emptyScene_ = viewpixels::screenOf(*window_, 3);
        ASSERT_FALSE(emptyScene_.isNull());
    }

    // Ctrl+N, the wizard's icon and ＯＫ on the start panel; then the wizard program's windows
    // get the keys, one by one, as soon as it shows them. The New command returns when the
    // wizard has ended.
    void runFromStartPanel(int32_t wizardId, const char* program, const std::string& keys) {
        WizardMenuShow = 1;
        std::thread typist;
        bool typed = false;
        DialogAnswer answer([&](QWidget* form) {
            int icon = -1;
            for (std::size_t i = 0; i < WizardList.size(); ++i)
                if (WizardList[i].id == wizardId)
                    icon = int(i) + 1;
            ASSERT_GT(icon, 0) << "the staged wizard is not listed";
            auto* image = form->findChild<QLabel*>(QStringLiteral("NewImg%1").arg(icon));
            ASSERT_NE(image, nullptr);
            QTest::mouseClick(image, Qt::LeftButton);
            EXPECT_EQ(qobject_cast<Wiz_OpenForm*>(form)->selectedIcon(), icon);
            typist = std::thread([&typed, program, keys] {
                for (int i = 0; i < 200; ++i) {
                    const std::vector<int> children = qvtest::childProcesses(program);
                    if (!children.empty()) {
                        typed = qvtest::sendKeys(children.front(), keys);
                        return;
                    }
                    usleep(100000);
                }
            });
            form->findChild<QPushButton*>(QStringLiteral("NewOKCmd"))->click();
        });
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
        if (typist.joinable())
            typist.join();
        EXPECT_EQ(answer.seen, QStringLiteral("Wiz_OpenForm"));
        EXPECT_TRUE(typed) << program << " showed no window";
    }

    // The new part under the root, with the wizard that made it.
    int32_t arrivedPart(int32_t wizardId) {
        EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
        if (Qvi_GetChildPartsNum(0) != 1)
            return -1;
        const int32_t part = Qvi_GetChildPartsIndex(0, 0);
        int32_t id = 0;
        EngineString name, program, parameters(QString::fromStdString(dir_.file("back.qzp")));
        EXPECT_GE(Qvi_GetWizard(part, &id, name.ref(), program.ref(), parameters.ref()), 0);
        EXPECT_EQ(id, wizardId);
        return part;
    }

    // The perspective view as the command left it, against the empty scene's: the part covers
    // a good share of it.
    void expectSeenInThePerspectiveView(const char* what) {
        QApplication::processEvents();
        const QImage shown = viewpixels::screenOf(*window_, 3);
        ASSERT_EQ(shown.size(), emptyScene_.size());
        const int area = shown.width() * shown.height();
        EXPECT_GT(differingPixels(shown, emptyScene_, 24), area / 10)
            << what << " hardly shows in the perspective view";
    }

    qvtest::TempDir dir_;
    std::unique_ptr<MainWindow> window_;
    QImage emptyScene_;
};

std::string partName(int32_t part) {
    EngineString name;
    Qvi_GetPartsName(part, name.ref());
    return name.text().toStdString();
}

// Started from the first edition, the house wizard offers that edition's sizes, or the
// modeller's defaults where none are stored, and they come back as the defaults for new walls
// and floors: never a size of 0.
TEST_F(WizardFlowTest, TheHouseWizardBuildsItsHouseWithTheCallingEditionsSizes) {
    const struct {
        const char* what;
        bool stored;
        float wall, height, floor; // mm, the modeller's unit
        const char* wallText;      // WallDefaultThickness afterwards, metres
    } cases[] = {{"sizes stored", true, 150, 2600, 200, "0.15"},
                 {"a first start", false, 100, 2700, 100, "0.1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window_.reset();
        std::remove(userRootFile().c_str());
        if (c.stored) {
            writeUserString("Environment", "WallDefaultThickness", QStringLiteral("0.15"));
            writeUserString("Environment", "FloorDefaultHeight", QStringLiteral("0.2"));
            writeUserString("Environment", "WallDefaultHeight", QStringLiteral("2.6"));
            writeUserString("Environment", "GridInterval", QStringLiteral("910"));
        }
        openWindow();
        runFromStartPanel(kHouseWizardId, "harthwick", "Return Return Return Return");
        const int32_t part = arrivedPart(kHouseWizardId);
        ASSERT_GE(part, 0);
        // The three-storey house's chain, its foundation and site at the bottom.
        int32_t last = part, depth = 1;
        while (Qvi_GetChildPartsNum(last) == 1 && depth < 20) {
            last = Qvi_GetChildPartsIndex(last, 0);
            ++depth;
        }
        EXPECT_EQ(partName(part), "エクステリア");
        EXPECT_EQ(depth, 12);
        EXPECT_EQ(partName(last), "基礎・敷地");
        EXPECT_EQ(Qvi_GetShapeNum(Qvi_GetPartsModelIndex(last)), 2);
        EXPECT_FLOAT_EQ(CreateSettings.wallDefaultThickness, c.wall);
        EXPECT_FLOAT_EQ(CreateSettings.wallDefaultHeight, c.height);
        EXPECT_FLOAT_EQ(CreateSettings.floorDefaultHeight, c.floor);
        EXPECT_EQ(readString(1, "Environment", "WallDefaultThickness").toStdString(), c.wallText);
        // Every part of the chain is a layer the layer box offers, below the top.
        ASSERT_NE(window_->partsLayerCombo(), nullptr);
        EXPECT_EQ(window_->partsLayerCombo()->count(), 1 + depth);
        expectSeenInThePerspectiveView("the house");
    }
}

TEST_F(WizardFlowTest, TheTerrainWizardBuildsItsTerrain) {
    openWindow();
    runFromStartPanel(kTerrainWizardId, "glenmarrow", "Return Return"); // Next, then 完了
    const int32_t part = arrivedPart(kTerrainWizardId);
    ASSERT_GE(part, 0);
    EXPECT_GT(Qvi_GetShapeNum(Qvi_GetPartsModelIndex(part)), 0);
    expectSeenInThePerspectiveView("the terrain");
}

} // namespace
