// Re-editing a wizard part from the toolbar, as a user reaches it: a press on the wizard ribbon,
// the question answered, a real wizard program (qv_test_exchange) run in the private temporary
// folder, with the hierarchy window open, a wall the door stands in and the wall-opening mode on.
#include "modellertest.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/runprogram.h"
#include "common/statuspanels.h"
#include "common/wizardlists.h"
#include "mainwindow/handover.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/ribbon.h"
#include "mainwindow/viewcommands.h"
#include "parts/keyedtree.h"
#include "parts/layerlist.h"
#include "parts/levwindowform.h"
#include "parts/parttree.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"
#include "shapes/selection.h"
#include "shapes/wallfit.h"

#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace modellertest;

namespace {

struct Opening {
    int32_t type = 0;
    float width = 0, height = 0, left = 0, sill = 0;
};

class WizardReeditTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        startAfresh(); // the tests register their own wizard, never the staged ones
        CurrentLayerPart = 0;
        ToolbarMode = 0;
        SelectionState = {};
        SizeDragEnabled = 0;
        PartDialogKind = 0;
        LevItemVisible.fill(0);
        server_ = std::make_unique<HandOverServer>();
        ASSERT_TRUE(server_->listen(QString::fromStdString(dir_.file("handover.sock"))));
        window_ = std::make_unique<MainWindow>(server_.get());
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        // The start panel read the lists at start-up; the tests register their own after it.
        WizardListLoaded = PluginListLoaded = false;
        ASSERT_EQ(Qvi_SetUnit(0), 0);
        registerWizard();
    }
    void TearDown() override {
        if (Lev_WindowForm* tree = Lev_WindowForm::current())
            tree->PartsEnd_Click();
        window_->setItemChecked("OpenWindowMode", -1, false);
        window_.reset();
        server_.reset();
        SelectionState = {};
        CurrentLayerPart = 0;
        InteractionMode = UiMode::Viewing;
        ToolbarMode = 0;
    }

    void registerWizard() {
        writeUserLong(QStringLiteral("WIZARD"), "WizardNum", 1);
        const QString sub = QStringLiteral("WIZARD\\w1");
        writeUserLong(sub, "WizardID", 10000);
        writeUserText(sub, "ExePath", QStringLiteral(QV_TEST_EXCHANGE_PROGRAM));
        writeUserText(sub, "WizardName", QStringLiteral("建具"));
    }

    // The root's model, made when there is none, for the walls.
    int32_t rootModel() {
        int32_t model = Qvi_GetPartsModelIndex(0);
        if (model < 0) {
            model = Qvi_CreateModel();
            Qvi_AddModel(0, model);
        }
        return model;
    }

    // A wall 3.6 m long along X, 2.4 m high, centred at the origin, without an opening.
    int32_t wall(int32_t model) {
        const int32_t shape = Qvi_CreateShape(model, 9);
        Opening o;
        Qvi_SetWallParameter(model, shape, 0, &o.width, &o.height, &o.left, &o.sill, 0, 0);
        Vector3 at{0, 0, 1200}, turn{}, size{3600, 100, 2400};
        Qvi_SetShapeOffset(model, shape, &at, &turn, &size);
        Qvi_FixShape(model, shape);
        return shape;
    }

    Opening openingOf(int32_t model, int32_t wall) {
        Opening o;
        int32_t section = 0, inner = 0;
        Qvi_GetWallParameter(model, wall, &o.type, &o.width, &o.height, &o.left, &o.sill, &section,
                             &inner);
        return o;
    }

    // A door the wizard made earlier, named and placed by the user, listed in the layer box,
    // selected by a click in the plan view.
    int32_t wizardDoor(const Vector3& at, const Vector3& turn, const Vector3& scale) {
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        Qvi_AddModel(part, model);
        const int32_t leaf = Qvi_CreateShape(model, 2);
        Vector3 leafAt{0, 0, 0}, leafTurn{}, leafSize{600, 40, 1800};
        Qvi_SetShapeOffset(model, leaf, &leafAt, &leafTurn, &leafSize);
        Qvi_FixShape(model, leaf);
        Vector3 location = at, rotation = turn, size = scale;
        Qvi_SetPartsOffset(part, &location, &rotation, &size);
        EngineString name(QStringLiteral("玄関ドア"));
        Qvi_SetPartsName(part, name.ref());
        Qvi_SetPartsLayerDispSW(part, 1);
        const QString parameters = QString::fromStdString(dir_.file("stored.qzp"));
        {
            QFile file(parameters);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("original\n");
        }
        EngineString wizardName(QStringLiteral("建具")), program(QStringLiteral("/nowhere"));
        EngineString file(parameters);
        Qvi_SetWizard(part, 10000, wizardName.ref(), program.ref(), file.ref());
        Mdl_DeselectAll();
        SelectionState.parts = part;
        Qvi_SelectParts(part);
        Mdl_ReadSelection();
        Qvb_ApplyUiState(UiMode::PartSelected);
        Qvb_FillLayerCombo();
        return part;
    }

    Lev_WindowForm* openTree() {
        window_->menuClick(QStringLiteral("PartsLevelViewMenu"));
        Lev_WindowForm* form = Lev_WindowForm::current();
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_TRUE(waitUntil([&] { return form->isVisible(); }));
        }
        return form;
    }

    // The user's press on the wizard ribbon of the extended toolbar.
    void pressWizardRibbon() {
        if (ToolbarMode != 1)
            window_->menuClick(QStringLiteral("ToolbarModeSubMenu"), 1);
        Ribbon* wizard = window_->ribbon(QStringLiteral("WizardTB"));
        ASSERT_NE(wizard, nullptr);
        ASSERT_TRUE(waitUntil([&] { return wizard->isVisible(); }));
        ASSERT_TRUE(wizard->isEnabled());
        QTest::mouseClick(wizard, Qt::LeftButton);
    }

    static bool childOfRoot(int32_t part) {
        for (int32_t k = 0; k < Qvi_GetChildPartsNum(0); ++k)
            if (Qvi_GetChildPartsIndex(0, k) == part)
                return true;
        return false;
    }

    QStringList layerEntries() {
        QStringList entries;
        QComboBox* combo = window_->partsLayerCombo();
        for (int i = 0; combo && i < combo->count(); ++i)
            entries << combo->itemText(i);
        return entries;
    }

    QString treeText(int32_t part) {
        Lev_WindowForm* form = Lev_WindowForm::current();
        if (!form)
            return {};
        const int node = Qvb_TreeFindNode(0, part);
        return node > 0 ? form->tree().text(node) : QString();
    }

    qvtest::TempDir dir_;
    std::unique_ptr<HandOverServer> server_;
    std::unique_ptr<MainWindow> window_;
};

bool onTop(const QWidget* form) {
    return form->windowFlags() & Qt::WindowStaysOnTopHint;
}

} // namespace

// The new door takes the old one's name and placement, cuts its own opening into the wall, is
// named in the hierarchy window, which is below the wizard while it runs and on top again after;
// the layer box lists it in the old one's place and the grid display shows the wizard's grid.
TEST_F(WizardReeditTest, TheToolbarReeditPutsTheNewPartWhereTheOldOneStood) {
    const int32_t model = rootModel();
    const int32_t w = wall(model);
    window_->setItemChecked("OpenWindowMode", -1, true);
    const int32_t old = wizardDoor({600, 0, 1000}, {0, 0, 0}, {1, 1, 1});
    Lev_WindowForm* tree = openTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(onTop(tree));
    ASSERT_FALSE(treeText(old).isEmpty());
    EXPECT_TRUE(layerEntries().contains(QStringLiteral("玄関ドア")));
    if (StatusPanel* grid = window_->statusPanels()->panel(QStringLiteral("GridInterval")))
        grid->setText(QStringLiteral("-"));

    qvtest::ScopedEnv mode("QV_TEST_EXCHANGE_MODE", "door");
    qvtest::ScopedEnv house("QV_TEST_EXCHANGE_HOUSE", "1");
    qvtest::ScopedEnv linger("QV_TEST_EXCHANGE_SLEEP_MS", "300");
    bool probed = false, belowWhileRunning = true;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!programRunning())
            return;
        probed = true;
        belowWhileRunning =
            belowWhileRunning && Lev_WindowForm::current() && !onTop(Lev_WindowForm::current());
    });
    probe.start(5);
    BoxRecorder boxes({QV_IDYES});
    pressWizardRibbon();
    probe.stop();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(probed);
    EXPECT_TRUE(belowWhileRunning);
    ASSERT_NE(Lev_WindowForm::current(), nullptr);
    EXPECT_TRUE(onTop(Lev_WindowForm::current()));

    const int32_t made = SelectionState.parts;
    ASSERT_GE(made, 0);
    ASSERT_NE(made, old);
    EXPECT_EQ(InteractionMode, UiMode::PartSelected);
    EXPECT_EQ(SceneModified, 1);
    // The placement and name the user gave the old door.
    Vector3 location{}, rotation{}, scale{};
    Qvi_GetPartsOffset(made, &location, &rotation, &scale);
    EXPECT_FLOAT_EQ(location.x, 600.0f);
    EXPECT_FLOAT_EQ(location.z, 1000.0f);
    EXPECT_FLOAT_EQ(scale.x, 1.0f);
    EngineString name;
    Qvi_GetPartsName(made, name.ref());
    EXPECT_EQ(name.text(), QStringLiteral("玄関ドア"));
    EXPECT_EQ(treeText(made), QStringLiteral("玄関ドア"));
    // The wall got the opening of the new leaf, 900 by 2000 centred at x 600, z 1000: width
    // 900 / 3600, height 2000 / 2400, left (1 - 0.25) / 2 + 600 / 3600, sill 0.
    const Opening cut = openingOf(model, w);
    EXPECT_EQ(cut.type, 2);
    EXPECT_NEAR(cut.width, 0.25f, 1e-3);
    EXPECT_NEAR(cut.height, 0.8333f, 1e-3);
    EXPECT_NEAR(cut.left, 0.5417f, 1e-3);
    EXPECT_NEAR(cut.sill, 0.0f, 1e-3);
    EXPECT_TRUE(WallBackup.walls.empty());
    // The wizard's grid of 0.5 m is shown; the hidden old door is no longer listed.
    const StatusPanel* grid = window_->statusPanels()->panel(QStringLiteral("GridInterval"));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->text().startsWith(QStringLiteral("500"))) << grid->text().toStdString();
    EXPECT_EQ(window_->partsLayerCombo()->currentData().toInt(), CurrentLayerPart);
    int32_t listed = 0;
    Qvi_GetPartsLayerDispSW(made, &listed);
    EXPECT_EQ(layerEntries().contains(QStringLiteral("玄関ドア")), listed == 1);

    // Undo brings the old door back beside the new one.
    EXPECT_FALSE(childOfRoot(old));
    window_->menuClick(QStringLiteral("UndoMenu"));
    EXPECT_TRUE(childOfRoot(old));
    EXPECT_TRUE(childOfRoot(made));
}

// A wizard that writes nothing or a broken script leaves the door where and as it was; so does
// a No to the question. The hierarchy window is on top afterwards in each case.
TEST_F(WizardReeditTest, ACancelledOrFailedToolbarReeditLeavesTheDoorAsItWas) {
    const struct {
        const char* mode;
        int32_t answer;
    } cases[] = {{"none", QV_IDYES}, {"broken", QV_IDYES}, {"door", QV_IDNO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const int32_t model = rootModel();
        const int32_t w = wall(model);
        window_->setItemChecked("OpenWindowMode", -1, true);
        const int32_t old = wizardDoor({-900, 0, 1000}, {0, 0, 0}, {1, 1, 1});
        Lev_WindowForm* tree = openTree();
        ASSERT_NE(tree, nullptr);
        qvtest::ScopedEnv mode("QV_TEST_EXCHANGE_MODE", c.mode);
        SceneModified = 0;
        BoxRecorder boxes({c.answer});
        pressWizardRibbon();
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(SelectionState.parts, old);
        EXPECT_EQ(SceneModified, 0);
        Vector3 location{}, rotation{}, scale{};
        Qvi_GetPartsOffset(old, &location, &rotation, &scale);
        EXPECT_FLOAT_EQ(location.x, -900.0f);
        EXPECT_EQ(openingOf(model, w).type, 0);
        EXPECT_EQ(treeText(old), QStringLiteral("玄関ドア"));
        EXPECT_TRUE(onTop(Lev_WindowForm::current()));
        EXPECT_TRUE(layerEntries().contains(QStringLiteral("玄関ドア")));
        tree->PartsEnd_Click();
        Qvi_DeleteParts(old);
        Qvi_DeleteShape(model, w);
    }
}
