// Shape creation, the wizard and plug-in commands, running programs, linked files and the menu
// commands that open dialogs, on the real main window over the real engine, with a private
// registry and temporary folder and a real wizard and plug-in program (qv_test_exchange).
#include "modellertest.h"

#include "common/commandhelp.h"
#include "common/cursors.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/runprogram.h"
#include "common/statuspanels.h"
#include "common/wizardlists.h"
#include "mainwindow/handover.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/ribbon.h"
#include "parts/prtallocateform.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"
#include "shapes/createsettings.h"
#include "shapes/pluginform.h"
#include "shapes/selection.h"
#include "shapes/shapedialogframe.h"
#include "shapes/shapeforms.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>
#include <vector>

using namespace modellertest;

namespace {

// Path of the one helper program that plays both the wizard and the plug-in. It comes from a macro
// set by the build, and the tests choose its behaviour through QV_TEST_EXCHANGE_* environment
// variables, which the started process inherits.
const QString kExchangeProgram = QStringLiteral(QV_TEST_EXCHANGE_PROGRAM);

// A file that cannot be opened gives the same empty string as an empty file. Tests that poll with
// this function rely on that: they can start reading before another process has created the file.
QString fileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Returns void because gtest's ASSERT macros need it, and a failed open ends this helper but not
// its caller. The file is closed when the function returns, so a program started afterwards sees
// the full text.
void writeFileText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Answers the next modal dialog: inspect sees it (and the mode at that moment), then it is
// accepted or rejected.
void answerNextModal(bool accept, std::function<void(QWidget*)> inspect = {}) {
    // The timer lives on the heap because it has to outlast this call. The caller arms it first
    // and then triggers the command, whose modal dialog runs a nested event loop in which the
    // timer fires. It goes on polling until a dialog turns up, so arm it just before a command
    // that is expected to open one.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, accept, inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog)
            return;
        // Stopped before inspect runs, so that an event loop spun inside inspect or by the closing
        // dialog cannot enter this handler again. The timer is emitting the signal at this moment,
        // hence deleteLater rather than a plain delete.
        poll->stop();
        poll->deleteLater();
        if (inspect)
            inspect(dialog);
        // Accepting or rejecting ends the dialog's nested loop, and with it the command that
        // opened it. Checks on the mode during the dialog therefore belong in inspect; checks on
        // the result belong after the command.
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    poll->start();
}

// The open shape dialog of that form name.
QDialog* shapeForm(const char* name) {
    // The form name is compared as well, so a different shape dialog being open counts as the
    // expected one not being open.
    QDialog* open = Mdl_OpenShapeWindow();
    return open && open->objectName() == QString::fromLatin1(name) ? open : nullptr;
}

// Closes it keeping the shape, by its OK.
void dismissShapeForm(const char* name) {
    // Clicking the real OK button takes the same path as a user would, which a plain close would
    // not do. If another form or no form is open, nothing happens.
    ShapeDialogFrame* open = Mdl_OpenShapeForm();
    if (open && open->objectName() == QString::fromLatin1(name))
        open->OKCmd->click();
}

// Each test gets its own temporary folder, hand-over server and main window. The editor's state
// lives in globals that outlast a window, so SetUp and TearDown both put them back; a test that
// changes further globals restores them itself.
class CreateCommandsTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        // Cursors, activation and modal windows are checked on a real X11 window, so a run on
        // another Qt platform plug-in stops here and does not report misleading results.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        startAfresh(); // the tests register their own wizards, never the staged ones
        RunOption = 0;
        CurrentLayerPart = 0;
        ToolbarMode = 0;
        SelectionState = {};
        ArmedShapeEntry = -1;
        // Cleared before the window is built, so that its start-up reads the freshly emptied
        // registry and not lists kept from an earlier test.
        WizardListLoaded = PluginListLoaded = false;
        server_ = std::make_unique<HandOverServer>();
        socketPath_ = QString::fromStdString(dir_.file("handover.sock"));
        ASSERT_TRUE(server_->listen(socketPath_));
        // The window keeps working with the server through a raw pointer, so the server has to
        // exist first, already listening, and has to be destroyed last.
        window_ = std::make_unique<MainWindow>(server_.get());
        window_->show();
        window_->activateWindow();
        // Activation is asynchronous under X11: the window manager grants it some time after the
        // request, so the test waits for it and does not assume it.
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        // The start panel read the lists at start-up; the tests register their own after it.
        WizardListLoaded = PluginListLoaded = false;
        ASSERT_FALSE(TempFolder.isEmpty());
        log_ = QString::fromStdString(dir_.file("exchange.log"));
    }
    void TearDown() override {
        // gtest runs TearDown even when SetUp or the test stopped early, so each step has to cope
        // with nothing being there: deleting a null form and resetting an empty pointer do
        // nothing. The forms go before the main window, and the window before the server it points
        // to.
        delete Mdl_OpenShapeForm();
        delete Prt_AllocateForm::current();
        PartDialogKind = 0;
        window_.reset();
        server_.reset();
        SelectionState = {};
        CurrentLayerPart = 0;
        ToolbarMode = 0;
        InteractionMode = UiMode::Viewing;
        ArmedShapeEntry = -1;
    }

    QString message() { return window_->statusPanels()->panel(QStringLiteral("Message"))->text(); }

    // A wizard registered under WIZARD with the test program, and a part it made, selected.
    int32_t wizardPart(int32_t registeredId, int32_t partId) {
        // The two ids are independent so that a test can separate the registry from the part. With
        // 10000 and 10000 the part's wizard is found; with 20000 registered and 10000 in the part,
        // the lookup fails.
        writeUserLong(QStringLiteral("WIZARD"), "WizardNum", 1);
        const QString sub = QStringLiteral("WIZARD\\w1");
        writeUserLong(sub, "WizardID", registeredId);
        writeUserText(sub, "ExePath", kExchangeProgram);
        writeUserText(sub, "WizardName", QStringLiteral("間取り"));
        const QString parameters = QString::fromStdString(dir_.file("stored.qzp"));
        writeFileText(parameters, "original\n");
        const int32_t part = Qvi_CreateChildParts(0);
        // The part's own record deliberately differs from the registry in name and program. After
        // a re-edit the new part must show the registered name and path, which proves that they
        // were not copied from the old record.
        EngineString name(QStringLiteral("古い名前"));
        EngineString program(QStringLiteral("/nowhere/old"));
        EngineString file(parameters);
        Qvi_SetWizard(part, partId, name.ref(), program.ref(), file.ref());
        Qvi_SelectParts(part);
        // The selection is held twice, in the engine and in SelectionState. Both are set before
        // the mode is applied, so that commands acting on the selected part find the same one.
        SelectionState.parts = part;
        Qvb_ApplyUiState(UiMode::PartSelected);
        return part;
    }

    // Writes exactly one entry and sets PluginNum to 1. A test that needs more entries must raise
    // the number after this call, or it is overwritten.
    void registerPlugin(int32_t id) {
        writeUserLong(QStringLiteral("PLUGIN"), "PluginNum", 1);
        const QString sub = QStringLiteral("PLUGIN\\p1");
        writeUserLong(sub, "PluginID", id);
        writeUserText(sub, "ExePath", kExchangeProgram);
        writeUserText(sub, "PluginName", QStringLiteral("歯車"));
    }

    // Looks at the direct children of root part 0 and no deeper. That is enough here, because the
    // parts being looked for are created directly under the root.
    bool partInTree(int32_t part) {
        for (int32_t k = 0; k < Qvi_GetChildPartsNum(0); ++k)
            if (Qvi_GetChildPartsIndex(0, k) == part)
                return true;
        return false;
    }

    // Declared first and so destroyed last, after the server and window whose socket and files lie
    // in this folder.
    qvtest::TempDir dir_;
    std::unique_ptr<HandOverServer> server_;
    std::unique_ptr<MainWindow> window_;
    QString socketPath_;
    QString log_;
};

} // namespace

// ---- Shape creation ---------------------------------------------------------------------------

TEST_F(CreateCommandsTest, EveryShapeItemArmsDragCreationWithItsOutlineHelpAndCursor) {
    // One row for each shape item of the create menu. The drag type is separate from the item
    // index: the floor at index 0 uses 99, for example, and the cube at index 4 uses 2.
    const struct {
        int index;
        int16_t dragType;
        int16_t outline;
        int16_t corners; // 0: left as before
        bool tapered;
        const char* helpKey;
        const char* cursor;
    } rows[] = {
        {0, 99, 1, 0, false, "FloorDrag", "DrgFloor.ico"},
        {1, 9, 0, 0, false, "WallDrag", "DrgWall.ico"},
        {2, 10, 1, 0, false, "RoofDrag", "DrgRoof.ico"},
        {3, 1, 2, 24, false, "SphereDrag", "DrgSpher.ico"},
        {4, 2, 1, 0, false, "CubeDrag", "DrgCube.ico"},
        {5, 3, 2, 24, true, "CylinderDrag", "DrgCylin.ico"},
        {6, 4, 3, 8, true, "PoleDrag", "DrgPole.ico"},
        {7, 5, 2, 24, false, "RingDrag", "DrgRing.ico"},
        {8, 6, 2, 24, false, "RevolveDrag", "DrgRevol.ico"},
        {9, 7, 1, 0, false, "PullDrag", "DrgPull.ico"},
        {10, 8, 1, 0, false, "SweepDrag", "DrgSweep.ico"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        // Both fields get values that arming would not produce, so a write can be told from no
        // write. The cube has corners 0 and must leave the 5 alone, the sphere must set 24 and the
        // pole 8, while step must go from 3 to 0 for every row.
        CreateDragState.roundPoints = 5;
        CreateDragState.step = 3;
        window_->menuClick(QStringLiteral("ModelCreate"), row.index);
        EXPECT_EQ(InteractionMode, UiMode::DragCreation);
        EXPECT_EQ(ArmedShapeEntry, row.index);
        EXPECT_EQ(CreateDragState.shapeType, row.dragType);
        EXPECT_EQ(CreateDragState.outlineKind, row.outline);
        EXPECT_EQ(CreateDragState.roundPoints, row.corners ? row.corners : 5);
        EXPECT_EQ(CreateDragState.hasTopRatio, row.tapered);
        EXPECT_EQ(CreateDragState.step, 0);
        EXPECT_TRUE(window_->itemChecked("ModelCreate", row.index));
        EXPECT_EQ(message(), commandHelpText(QString::fromLatin1(row.helpKey)));
        EXPECT_EQ(window_->armedCursorPath, ImageFolder + QString::fromLatin1(row.cursor));
        EXPECT_TRUE(window_->armedCursorPath.contains(QStringLiteral("/bitmap/")));
        // Arming makes nothing yet.
        EXPECT_LT(Qvi_GetPartsModelIndex(0), 0);
        EXPECT_EQ(SelectionState.shape, -1);
    }
    // The extended toolbar mode takes the cursors from its own folder.
    window_->menuClick(QStringLiteral("ToolbarModeSubMenu"), 1);
    // Only the folder differs in this mode: the same cube cursor name is looked up under
    // bitmap/ex. The mode is set back to 0 afterwards through the same menu.
    window_->menuClick(QStringLiteral("ModelCreate"), 4);
    EXPECT_TRUE(window_->armedCursorPath.endsWith(QStringLiteral("/bitmap/ex/DrgCube.ico")));
    window_->menuClick(QStringLiteral("ToolbarModeSubMenu"), 0);
}

TEST_F(CreateCommandsTest, AMissingCursorFileLeavesTheArrowAndAPresentOneIsUsed) {
    // The trailing slash is needed because cursor paths are formed by appending the file name
    // directly to ImageFolder.
    const QString folder = QString::fromStdString(dir_.path()) + QStringLiteral("/");
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // Only the sphere's picture is put into the folder, so item 3 finds its file while item 4,
    // which wants DrgCube.ico, does not. The data is PNG under an .ico name, so the loader has to
    // go by content and not by extension.
    ASSERT_TRUE(picture.save(folder + QStringLiteral("DrgSpher.png"), "PNG"));
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("DrgSpher.png"),
                              folder + QStringLiteral("DrgSpher.ico")));
    // ImageFolder is a global shared by all tests. The checks up to its restoration are EXPECTs,
    // which do not leave the function, so a failing check cannot leave the temporary folder in
    // place.
    const QString kept = ImageFolder;
    ImageFolder = folder;
    window_->menuClick(QStringLiteral("ModelCreate"), 3);
    EXPECT_NE(window_->cursor().shape(), Qt::ArrowCursor);
    window_->menuClick(QStringLiteral("ModelCreate"), 4);
    EXPECT_EQ(window_->cursor().shape(), Qt::ArrowCursor);
    // Without its picture the cursor falls back to the arrow, but the shape is armed all the same.
    EXPECT_EQ(InteractionMode, UiMode::DragCreation);
    ImageFolder = kept;
}

TEST_F(CreateCommandsTest, TheSecondPressOfTheArmedShapeCancels) {
    struct Press {
        const char* what;
        std::function<void(MainWindow&)> press;
        std::function<void(MainWindow&)> release; // the second press, or the ribbon coming up
    };
    // The two ways of cancelling differ in form. The toolbar button sends the same click twice,
    // and the window must recognise the armed shape; the ribbon button reports its new state, so
    // cancelling arrives as a click with false.
    const Press presses[] = {
        {"cube button", [](MainWindow& w) { w.toolbarButtonClick(QStringLiteral("Cube")); },
         [](MainWindow& w) { w.toolbarButtonClick(QStringLiteral("Cube")); }},
        {"cube ribbon", [](MainWindow& w) { w.ModelCreateTB_Click(4, true); },
         [](MainWindow& w) { w.ModelCreateTB_Click(4, false); }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        p.press(*window_);
        EXPECT_EQ(InteractionMode, UiMode::DragCreation);
        EXPECT_EQ(ArmedShapeEntry, 4);
        p.release(*window_);
        EXPECT_EQ(InteractionMode, UiMode::Selecting);
        EXPECT_EQ(ArmedShapeEntry, -1);
        EXPECT_EQ(message(), QStringLiteral("形状作成を中止しました"));
        EXPECT_EQ(window_->cursor().shape(), Qt::ArrowCursor);
    }
    // A ribbon of another shape coming up does nothing; with the control events held nothing runs.
    window_->ModelCreateTB_Click(3, true);
    // When one ribbon button replaces another, the old one also reports coming up. Only the button
    // of the armed shape may cancel: with 3 armed, the release of 5 must leave 3 armed.
    window_->ModelCreateTB_Click(5, false);
    EXPECT_EQ(ArmedShapeEntry, 3);
    EXPECT_EQ(InteractionMode, UiMode::DragCreation);
    // ControlEventsOn is lowered while code sets buttons itself. Releasing button 3 would cancel
    // its shape otherwise, so the unchanged 3 below shows that the switch is respected.
    ControlEventsOn = false;
    window_->ModelCreateTB_Click(3, false);
    ControlEventsOn = true;
    EXPECT_EQ(ArmedShapeEntry, 3);
    // Another shape's button re-arms instead of cancelling.
    window_->toolbarButtonClick(QStringLiteral("Cylinder"));
    EXPECT_EQ(ArmedShapeEntry, 5);
    EXPECT_EQ(InteractionMode, UiMode::DragCreation);
    window_->toolbarButtonClick(QStringLiteral("Sphere"));
    EXPECT_EQ(ArmedShapeEntry, 3);
    EXPECT_EQ(InteractionMode, UiMode::DragCreation);
}

// The creation at once, which the stored method never selects today, still makes each shape at
// the centre of the plan views in a model of the current layer part.
TEST_F(CreateCommandsTest, CreatingAtOncePlacesTheShapeAtThePlanCentre) {
    // Value 0 selects creation at once; the other tests depend on 1, which is put back at the end.
    // The three sizes are distinct so that a mix-up of floor height, wall thickness and wall
    // height would show in the checks below.
    CreateSettings.createMethod = 0;
    CreateSettings.floorDefaultHeight = 120;
    CreateSettings.wallDefaultThickness = 150;
    CreateSettings.wallDefaultHeight = 2400;
    // The stored type can differ from the drag type: a floor is armed as 99 but made as type 2,
    // the same as a cube. It is told apart by its name and its height of 120.
    const struct {
        int index;
        int16_t type;
        int16_t mode;
        const char* form; // the dialog left open, if any
    } rows[] = {{4, 2, UiMode::ShapeSelected, nullptr},
                {0, 2, UiMode::ShapeSelected, nullptr},
                {1, 9, UiMode::ShapeDialog, "Mdl_WallForm"},
                {3, 1, UiMode::ShapeSelected, nullptr},
                {9, 7, UiMode::ShapeDialog, "Mdl_PullForm"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        // A fresh layer part for each row has no model yet. The command therefore has to make one,
        // which is why ShapeModelExisted must be 0 and the new shape must have index 0.
        const int32_t layer = Qvi_CreateChildParts(0);
        CurrentLayerPart = layer;
        SceneModified = 0;
        window_->menuClick(QStringLiteral("ModelCreate"), row.index);
        // A negative index means that the part has no model, so from 0 upwards a model was made.
        // This is an ASSERT because the calls below use the index.
        const int32_t model = Qvi_GetPartsModelIndex(layer);
        ASSERT_GE(model, 0);
        EXPECT_EQ(ShapeModelExisted, 0);
        EXPECT_EQ(SelectionState.model, model);
        ASSERT_EQ(SelectionState.shape, 0);
        EXPECT_EQ(Qvi_GetShapeType(model, 0), row.type);
        EXPECT_EQ(SelectionState.newShape, 1);
        EXPECT_EQ(InteractionMode, row.mode);
        EXPECT_EQ(ArmedShapeEntry, row.index);
        EXPECT_EQ(SceneModified, 1);
        Vector3 centre{}, location{}, rotation{}, size{};
        Qvi_GetTheCenter(&centre);
        Qvi_GetShapeOffset(model, 0, &location, &rotation, &size);
        EXPECT_FLOAT_EQ(location.x, centre.x);
        EXPECT_FLOAT_EQ(location.y, centre.y);
        EXPECT_FLOAT_EQ(location.z, centre.z);
        if (row.index == 0) {
            EngineString name;
            Qvi_GetShapeName(model, 0, name.ref());
            EXPECT_EQ(name.text(), QStringLiteral("床／天井"));
            EXPECT_FLOAT_EQ(size.z, 120);
        }
        if (row.index == 1) {
            EXPECT_FLOAT_EQ(size.y, 150);
            EXPECT_FLOAT_EQ(size.z, 2400);
        }
        if (row.form) {
            ASSERT_NE(shapeForm(row.form), nullptr);
            // Closed with OK so that the shape stays. The press that follows is then tested in the
            // same state for all rows, with the new shape selected and no dialog open.
            dismissShapeForm(row.form);
        }
        // A second press of the same button right after deselects instead of making another.
        window_->toolbarButtonClick(QString::fromLatin1(kShapeCommandKeys[row.index]));
        // The button finds its own new shape still selected and drops the selection. The shape
        // count staying at 1 shows that no second shape was made.
        EXPECT_EQ(SelectionState.shape, -1);
        EXPECT_EQ(Qvi_GetShapeNum(model), 1);
        EXPECT_EQ(InteractionMode, UiMode::Selecting);
        // Put back to the root before the part is deleted, so that the global does not name a part
        // that is gone.
        CurrentLayerPart = 0;
        Qvi_DeleteParts(layer);
    }
    CreateSettings.createMethod = 1;
}

TEST_F(CreateCommandsTest, ThePlugInItemRunsAtOnceInsteadOfArming) {
    registerPlugin(77);
    bool chooserShown = false;
    // Armed before the menu click, since that click does not return until the chooser has been
    // answered. Rejecting it means that no program is to be started.
    answerNextModal(false, [&](QWidget* dialog) {
        chooserShown = dialog->objectName() == QStringLiteral("Mdl_PluginForm");
    });
    window_->menuClick(QStringLiteral("ModelCreate"), 11);
    EXPECT_TRUE(chooserShown);
    // The item still becomes the armed entry, but the mode goes to ShapeSelected and not to
    // DragCreation: nothing is left to draw by dragging.
    EXPECT_EQ(ArmedShapeEntry, 11);
    EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
    EXPECT_FALSE(QFile::exists(log_));
}

TEST_F(CreateCommandsTest, TheDialogOpenerPicksThePartOrTheShapeDialog) {
    // A part number of 0 or above selects the part dialog, and the shape arguments 3 and 2 are
    // then ignored; the check that no cube form is open confirms it. The shape rows below pass -1
    // as the part instead.
    window_->Mai_AllocateObject(5, -1, 3, 2);
    EXPECT_EQ(InteractionMode, UiMode::PartDialog);
    ASSERT_NE(Prt_AllocateForm::current(), nullptr);
    EXPECT_TRUE(Prt_AllocateForm::current()->isVisible());
    EXPECT_EQ(PartDialogKind, 1);
    EXPECT_EQ(shapeForm("Mdl_CubeForm"), nullptr);
    delete Prt_AllocateForm::current();

    const struct {
        int16_t type;
        const char* form;
    } shapes[] = {{2, "Mdl_CubeForm"},   {99, "Mdl_CubeForm"}, {9, "Mdl_WallForm"},
                  {1, "Mdl_SphereForm"}, {10, "Mdl_RoofForm"}, {8, "Mdl_SweepForm"}};
    const int32_t model = Qvi_CreateModel();
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.type);
        // A floor has no stored type of its own, so the 99 row creates a type 2 shape and passes
        // 99 to the opener alone. It must get the cube form, while OpenShapeDialog still remembers
        // 99.
        const int32_t shape = Qvi_CreateShape(model, s.type == 99 ? 2 : s.type);
        ASSERT_GE(shape, 0);
        SelectionState.model = model;
        SelectionState.shape = shape;
        // Both flags are set to the opposite of what is expected. Opening an existing shape has to
        // clear newShape and set ShapeModelExisted, so stale values from a creation cannot
        // survive.
        SelectionState.newShape = 1;
        ShapeModelExisted = 0;
        window_->Mai_AllocateObject(-1, model, shape, s.type);
        EXPECT_EQ(InteractionMode, UiMode::ShapeDialog);
        EXPECT_EQ(SelectionState.newShape, 0);
        EXPECT_EQ(ShapeModelExisted, 1);
        EXPECT_EQ(OpenShapeDialog, s.type);
        ASSERT_NE(shapeForm(s.form), nullptr);
        // Closed before the next row, so that the name check there cannot be met by the form of
        // this row.
        shapeForm(s.form)->close();
    }
    // The model was never added to a part, so deleting a part would not remove it and it is
    // deleted directly.
    Qvi_DeleteModel(model);
}

// ---- Wizard re-edit -----------------------------------------------------------------------------

TEST_F(CreateCommandsTest, ReEditingAWizardPart) {
    struct Case {
        const char* what;
        int32_t answer;
        int32_t registeredId;
        const char* mode;
        bool replaced;
        const char* message; // the box after the question, if any
    };
    // Each row but the last must leave the old part untouched, for a different reason: the user
    // declines, the wizard writes nothing, writes an unreadable script, crashes, or is not
    // registered. The registry holds 20000 in the unregistered row while the part carries 10000.
    const Case cases[] = {
        {"No", QV_IDNO, 10000, "script", false, nullptr},
        {"no script", QV_IDYES, 10000, "none", false, nullptr},
        {"broken script", QV_IDYES, 10000, "broken", false, nullptr},
        {"crashed wizard", QV_IDYES, 10000, "crash", false, nullptr},
        {"unregistered id", QV_IDYES, 20000, "script", false,
         "このパーツを作成したウィザードがインストールされていないため、編集は行えません。"},
        {"success", QV_IDYES, 10000, "script", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(log_);
        // The wizard list is read once and then kept, so it has to be marked unread for this row's
        // registration to be seen.
        WizardListLoaded = false;
        qvtest::ScopedEnv mode("QV_TEST_EXCHANGE_MODE", c.mode);
        qvtest::ScopedEnv log("QV_TEST_EXCHANGE_LOG", log_.toUtf8().constData());
        const int32_t old = wizardPart(c.registeredId, 10000);
        const int32_t childrenBefore = Qvi_GetChildPartsNum(0);
        // These are set to 0 after the part is built, so that what the checks see afterwards comes
        // from the re-edit and not from the preparation.
        UndoKind = 0;
        ClipboardKind = 0;
        SceneModified = 0;
        // The recorder takes the place of the real message boxes: it notes each text, style and
        // title, and returns the given answer to the question.
        BoxRecorder boxes({c.answer});
        window_->WizardTB_Click(true);
        ASSERT_GE(boxes.boxes.size(), 1u);
        EXPECT_EQ(
            boxes.boxes[0].text,
            QStringLiteral("このパーツを再編集しますか？\n(テクスチャや色情報等は削除されます。)"));
        // The low four bits of the style hold the set of buttons; the mask leaves out the icon and
        // default-button bits.
        EXPECT_EQ(boxes.boxes[0].style & 0xF, QV_MB_YESNO);
        EXPECT_EQ(boxes.boxes[0].title, QString::fromUtf8(currentEdition().productName));
        if (c.message) {
            ASSERT_EQ(boxes.boxes.size(), 2u);
            EXPECT_EQ(boxes.boxes[1].text, QString::fromUtf8(c.message));
        } else {
            EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.boxes.back().text.toStdString();
        }
        // The log exists whenever the wizard was started, so the rows with no script, a broken
        // script and a crash must have one too. Their part is kept because of what the run left
        // behind, not because the run was skipped. With "No" or an unregistered id nothing may
        // start.
        EXPECT_EQ(QFile::exists(log_), c.answer == QV_IDYES && !c.message);
        if (!c.replaced) {
            EXPECT_EQ(SelectionState.parts, old);
            EXPECT_TRUE(partInTree(old));
            EXPECT_EQ(Qvi_GetChildPartsNum(0), childrenBefore);
            EXPECT_EQ(UndoKind, 0);
            EXPECT_EQ(SceneModified, 0);
            EXPECT_EQ(Qvi_GetWizardID(old), 10000);
            // The kept part is removed so that the next row begins without it. The child count is
            // compared with one taken in the same row, so other parts in the tree do not matter.
            Qvi_DeleteParts(old);
            continue;
        }
        // The new part carries the record with the parameters the wizard rewrote; the old one
        // is hidden, and the undo of a delete brings it back.
        const int32_t made = SelectionState.parts;
        EXPECT_NE(made, old);
        EXPECT_TRUE(partInTree(made));
        // The old part has left the tree but still exists in the engine, which is what allows the
        // call further down to bring it back.
        EXPECT_FALSE(partInTree(old));
        EXPECT_EQ(InteractionMode, UiMode::PartSelected);
        // The mode application moved the delete into the kind Undo acts on.
        EXPECT_EQ(LastUndoKind, 11);
        EXPECT_EQ(ClipboardKind, 2);
        EXPECT_EQ(SceneModified, 1);
        int32_t id = 0;
        EngineString name, program;
        const QString written = QString::fromStdString(dir_.file("written.qzp"));
        EngineString file(written);
        // Besides the id, name and program, this call writes the stored parameters to the path
        // held in file. The expected text has both lines: "original" came from the old part's
        // record, and "edited" was added by the wizard. So the stored parameters reached the
        // program and its result was stored again.
        Qvi_GetWizard(made, &id, name.ref(), program.ref(), file.ref());
        EXPECT_EQ(id, 10000);
        EXPECT_EQ(name.text(), QStringLiteral("間取り"));
        EXPECT_EQ(program.text(), kExchangeProgram);
        EXPECT_EQ(fileText(written), QStringLiteral("original\nedited\n"));
        // The wizard got the two exchange files as two arguments, in the program folder.
        const QString logged = fileText(log_);
        EXPECT_TRUE(
            logged.contains(QStringLiteral("arg ") + TempFolder + QStringLiteral("/~QZWIZ.QZS\n")));
        EXPECT_TRUE(
            logged.contains(QStringLiteral("arg ") + TempFolder + QStringLiteral("/~QZWIZ.QZP\n")));
        // Compared in canonical form, so that symbolic links in the path to the program folder
        // make no difference.
        EXPECT_TRUE(logged.contains(QStringLiteral("cwd ") +
                                    QDir(productSettings().ProgramDir()).canonicalPath()));
        // Returns the part it brought back. Checking it against old shows that the hidden part is
        // the one that returns, and not the new one.
        EXPECT_EQ(Qvi_ShowParts(0), old);
        EXPECT_TRUE(partInTree(old));
    }
}

TEST_F(CreateCommandsTest, AWizardHouseBecomesTheCreationDefaults) {
    struct Case {
        const char* what;
        const char* house; // the house records of the script: "1" sizes, "zero" sizes of 0
        int32_t unit;
        const char* thickness; // WallDefaultThickness afterwards
        float grid;            // the engine's grid interval afterwards
    };
    // Sizes of 0 are no sizes to build with: the defaults stay, and are stored as they are.
    const Case cases[] = {
        {"house in cm", "1", 1, "0.12", 50.0f},
        {"no house records", "0", 1, "0.1", 250.0f},
        {"house of zeros", "zero", 1, "0.1", 250.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::ScopedEnv mode("QV_TEST_EXCHANGE_MODE", "script");
        qvtest::ScopedEnv house("QV_TEST_EXCHANGE_HOUSE", c.house);
        ASSERT_EQ(Qvi_SetUnit(c.unit), 0);
        // Set again for every row, because the first row's house overwrites these defaults and the
        // later rows expect 10, 270 and 10 to survive.
        CreateSettings.wallDefaultThickness = 10; // 0.1 m in cm
        CreateSettings.wallDefaultHeight = 270;
        CreateSettings.floorDefaultHeight = 10;
        writeUserText(QStringLiteral("Environment"), "GridInterval", QStringLiteral("250"));
        WizardListLoaded = false;
        wizardPart(10000, 10000);
        BoxRecorder boxes({QV_IDYES});
        window_->WizardTB_Click(true);
        // Stops here if the re-edit did not succeed: without a replaced part the stored values
        // below would say nothing about the house.
        ASSERT_EQ(InteractionMode, UiMode::PartSelected);
        EXPECT_EQ(readString(1, "Environment", "WallDefaultThickness"),
                  QString::fromLatin1(c.thickness));
        // Wrapped in a string_view so that the text is compared; == on two char pointers would
        // compare addresses.
        if (std::string_view(c.house) == "1") {
            EXPECT_FLOAT_EQ(CreateSettings.wallDefaultThickness, 12.0f);
            EXPECT_EQ(readString(1, "Environment", "WallDefaultHeight"), QStringLiteral("2.4"));
            EXPECT_EQ(readString(1, "Environment", "FloorDefaultHeight"), QStringLiteral("0.2"));
            EXPECT_EQ(readString(1, "Environment", "GridInterval"), QStringLiteral("50"));
        } else {
            EXPECT_FLOAT_EQ(CreateSettings.wallDefaultThickness, 10.0f);
            EXPECT_EQ(readString(1, "Environment", "WallDefaultHeight"), QStringLiteral("2.7"));
            EXPECT_EQ(readString(1, "Environment", "FloorDefaultHeight"), QStringLiteral("0.1"));
        }
        float grid = 0;
        Qvi_GetGridInterval(&grid);
        EXPECT_FLOAT_EQ(grid, c.grid);
    }
}

TEST_F(CreateCommandsTest, AHandOverDuringAWizardRunIsTakenAfterIt) {
    qvtest::ScopedEnv mode("QV_TEST_EXCHANGE_MODE", "script");
    // Tells the helper program where to send its hand-over request. The pause of 300 ms keeps it
    // running long enough for the 5 ms probe to look many times.
    qvtest::ScopedEnv socket("QV_TEST_HANDOVER_SOCKET", socketPath_.toUtf8().constData());
    qvtest::ScopedEnv linger("QV_TEST_EXCHANGE_SLEEP_MS", "300");
    wizardPart(10000, 10000);
    // While the wizard runs the timers are held and the request waits.
    bool timersHeld = true;
    // The flags gather over all probes: timersHeld starts true and one active timer makes it
    // false, while requestDuringRun starts false and one waiting request makes it true.
    // probedDuringRun is needed because timersHeld would stay true if no probe had hit the run.
    bool requestDuringRun = false;
    bool probedDuringRun = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!programRunning())
            return;
        probedDuringRun = true;
        timersHeld =
            timersHeld && !window_->mainTimer().isActive() && !window_->redrawTimer().isActive();
        requestDuringRun = requestDuringRun || window_->pendingHandOvers() > 0;
    });
    // The probe can fire during the wizard run because waiting for the program keeps the event
    // loop turning. That is also why the window's own timers have to be held.
    probe.start(5);
    // An interval of 100 seconds keeps this timer from firing during the test. It only has to be
    // active before the run, so that the check afterwards can show it was started again.
    window_->redrawTimer().start(100000);
    BoxRecorder boxes({QV_IDYES});
    window_->WizardTB_Click(true);
    probe.stop();
    EXPECT_TRUE(probedDuringRun);
    EXPECT_TRUE(timersHeld);
    EXPECT_TRUE(requestDuringRun);
    EXPECT_TRUE(window_->redrawTimer().isActive());
    EXPECT_EQ(InteractionMode, UiMode::PartSelected);
    // The request came during the run and is taken only now, after the re-edit ended.
    EXPECT_EQ(window_->pendingHandOvers(), 1);
    EXPECT_TRUE(waitUntil([&] { return window_->pendingHandOvers() == 0; }));
}

// ---- Plug-ins
// ------------------------------------------------------------------------------------

TEST_F(CreateCommandsTest, CreatingAPlugInShape) {
    // How the plug-ins are registered: one; two with the second chosen; "PluginNum" 3 over two
    // sub-keys; "PluginNum" missing; one whose program lies under a path with blanks; one
    // whose program is not executable; one named without a folder (found on no search path).
    enum Registration { One, TwoSecond, NumAboveKeys, NumMissing, Blanks, NotExecutable, Bare };
    struct Case {
        const char* what;
        bool confirm;
        const char* mode;
        bool staleScript;
        bool shapeMade;
        Registration registration = One;
    };
    // Where staleScript is true, a valid script from an "earlier run" is left in the exchange
    // folder. If it were not cleared, the row with a plug-in that writes nothing and the crashed
    // row would make a shape out of it.
    const Case cases[] = {
        {"chooser cancelled", false, "script", false, false},
        {"stale script, plug-in writes nothing", true, "none", true, false},
        {"broken script", true, "broken", false, false},
        {"crashed plug-in with a stale script", true, "crash", true, false},
        {"good run", true, "script", false, true},
        {"PluginNum 2, the second chosen", true, "script", false, true, TwoSecond},
        {"PluginNum above the sub-keys", true, "script", false, true, NumAboveKeys},
        {"PluginNum missing", true, "script", true, false, NumMissing},
        {"a program path with blanks", true, "script", false, true, Blanks},
        {"a program that is not executable", true, "script", true, false, NotExecutable},
        {"a program named without its folder", true, "script", true, false, Bare},
    };
    // The name contains a blank, a semicolon and $(x). A command line passed through a shell would
    // split or expand it, so the program starts only if its path is handed over as it stands.
    const QString blankFolder = QString::fromStdString(dir_.file("plug ins; $(x)"));
    ASSERT_TRUE(QDir().mkpath(blankFolder));
    const QString blankProgram = blankFolder + QStringLiteral("/my plug-in");
    // QFile::copy carries the permissions over, so the copy can be executed. The plain file made
    // next does not get an execute bit, which is what its row needs.
    ASSERT_TRUE(QFile::copy(kExchangeProgram, blankProgram));
    const QString notExecutable = QString::fromStdString(dir_.file("plain-file"));
    writeFileText(notExecutable, "#!/bin/sh\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row registers afresh: the list is read once per run.
        std::remove(userRootFile().c_str());
        PluginListLoaded = false;
        PluginList.clear();
        QString program = kExchangeProgram;
        int listed = 1;
        switch (c.registration) {
        // Nothing is registered at all, so the chooser opens with an empty list and even OK must
        // run nothing.
        case NumMissing:
            listed = 0;
            break;
        case TwoSecond:
        case NumAboveKeys:
            registerPlugin(4242);
            // Raises the number that registerPlugin set to 1. With 3 over two sub-keys the list
            // must still end at two entries, so a number that is too high adds no empty row.
            writeUserLong(QStringLiteral("PLUGIN"), "PluginNum",
                          c.registration == TwoSecond ? 2 : 3);
            writeUserLong(QStringLiteral("PLUGIN\\p2"), "PluginID", 4343);
            writeUserText(QStringLiteral("PLUGIN\\p2"), "ExePath", kExchangeProgram);
            writeUserText(QStringLiteral("PLUGIN\\p2"), "PluginName", QStringLiteral("滑車"));
            listed = 2;
            break;
        case Blanks:
            program = blankProgram;
            break;
        case NotExecutable:
            program = notExecutable;
            break;
        case Bare:
            program = QFileInfo(kExchangeProgram).fileName();
            break;
        case One:
            break;
        }
        // The rows with one plug-in share the registration and then replace its program path with
        // their own; for the plain rows this writes the same path again.
        if (c.registration != NumMissing && c.registration != TwoSecond &&
            c.registration != NumAboveKeys) {
            registerPlugin(4242);
            writeUserText(QStringLiteral("PLUGIN\\p1"), "ExePath", program);
        }
        QFile::remove(log_);
        qvtest::ScopedEnv mode("QV_TEST_EXCHANGE_MODE", c.mode);
        qvtest::ScopedEnv log("QV_TEST_EXCHANGE_LOG", log_.toUtf8().constData());
        // The bare name would be found there if a search path were used.
        const QString oldPath = qEnvironmentVariable("PATH");
        qvtest::ScopedEnv path(
            "PATH", (QFileInfo(kExchangeProgram).absolutePath() + QLatin1Char(':') + oldPath)
                        .toUtf8()
                        .constData());
        // A layer part without a model: a model is made for the shape, and goes again with it.
        const int32_t layer = Qvi_CreateChildParts(0);
        CurrentLayerPart = layer;
        // The script describes one triangle named "old". That name is the mark the later check
        // looks for to see whether this text outlived the run.
        if (c.staleScript)
            writeFileText(pluginScriptPath(),
                          "1\n\nSHAP\nPART 3 plg 0 0 0 0 0 0 1 1 1 1\n"
                          "POLY 3 old 0 0 0 0 0 0 1 1 1 -1 -1 3 0 0 0 1 0 0 0 1 0 0 1 3 0 1 2 "
                          "0\nEXIT\n");
        SelectionState = {};
        QStringList names;
        // Starts at -2, which is neither a row nor the -1 of a list without a current row, so a
        // chooser that was never seen fails the check below.
        int selectedRow = -2;
        answerNextModal(c.confirm, [&](QWidget* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("PluginNameList"));
            // This leaves only the callback when it fails. The dialog is still answered
            // afterwards, so the test cannot hang in it.
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i)
                names << list->item(i)->text();
            // Read before the second row may be chosen, because the check is about the row the
            // dialog preselects: 0 when there are entries, -1 when there are none.
            selectedRow = list->currentRow();
            if (c.registration == TwoSecond)
                list->setCurrentRow(1);
        });
        // Returns after both the chooser and the plug-in's run have ended, so everything below
        // sees the final state.
        window_->menuClick(QStringLiteral("ModelCreate"), 11);
        EXPECT_EQ(names.size(), listed);
        EXPECT_EQ(selectedRow, listed > 0 ? 0 : -1);
        if (listed == 2) {
            EXPECT_EQ(names, (QStringList{QStringLiteral("歯車"), QStringLiteral("滑車")}));
        }
        if (c.registration == NumMissing) {
            int32_t stored = -1;
            // The value was absent before the chooser opened; reading the list has created it as
            // 0.
            EXPECT_TRUE(readLong(1, "PLUGIN", "PluginNum", &stored));
            EXPECT_EQ(stored, 0);
        }
        EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
        // The crashed plug-in and the one with a broken script did run and left a log. A file
        // without the execute bit and a name without a folder must not start, the latter even
        // though PATH leads to the program.
        const bool ran =
            c.confirm && listed > 0 && c.registration != NotExecutable && c.registration != Bare;
        EXPECT_EQ(QFile::exists(log_), ran);
        // Whatever happened, the exchange files of an earlier run were gone before it.
        if (c.staleScript && c.confirm && listed > 0) {
            // A missing file reads as empty text, so this holds whether the script was just
            // removed or replaced by the plug-in's own. The row with nothing registered is left
            // out, since no run took place to clear the file.
            EXPECT_FALSE(fileText(pluginScriptPath()).contains(QStringLiteral(" old ")));
        }
        const int32_t model = Qvi_GetPartsModelIndex(layer);
        if (!c.shapeMade) {
            // The layer had no model at first, so a failed creation must not leave an empty one
            // behind.
            EXPECT_LT(model, 0);
            EXPECT_EQ(SelectionState.shape, -1);
            EXPECT_EQ(SelectionState.newShape, 0);
        } else {
            ASSERT_GE(model, 0);
            ASSERT_EQ(Qvi_GetShapeNum(model), 1);
            EXPECT_EQ(Qvi_GetShapeType(model, 0), 11);
            int32_t id = 0;
            EngineString name, storedProgram;
            const QString written = QString::fromStdString(dir_.file("plugin-written.qzp"));
            EngineString file(written);
            Qvi_GetPlugin(model, 0, &id, name.ref(), storedProgram.ref(), file.ref());
            // Only the row that chose the second entry gets 4343 and its name. The row with
            // PluginNum 3 also lists both but keeps the preselected first one.
            EXPECT_EQ(id, c.registration == TwoSecond ? 4343 : 4242);
            EXPECT_EQ(name.text(), c.registration == TwoSecond ? QStringLiteral("滑車")
                                                               : QStringLiteral("歯車"));
            EXPECT_EQ(storedProgram.text(), program);
            // The stored bytes are the parameter file the run left.
            EXPECT_EQ(fileText(written), fileText(pluginParameterPath()));
            EXPECT_EQ(fileText(written), QStringLiteral("plugin-parameters\n"));
            EXPECT_EQ(SelectionState.model, model);
            EXPECT_EQ(SelectionState.shape, 0);
            EXPECT_EQ(SelectionState.newShape, 1);
            EXPECT_EQ(ShapeModelExisted, 0);
            // The three paths as separate arguments in their order, in the program folder.
            EXPECT_EQ(fileText(log_).toStdString(),
                      (QStringLiteral("cwd ") +
                       QFileInfo(productSettings().ProgramDir()).canonicalFilePath() +
                       QStringLiteral("\narg ") + pluginScriptPath() + QStringLiteral("\narg ") +
                       pluginParameterPath() + QStringLiteral("\narg ") + pluginThirdPath() +
                       QStringLiteral("\n"))
                          .toStdString());
        }
        // The engine's shape selection is dropped before the part and its model are deleted.
        if (model >= 0)
            Qvi_SelectShape(model, -1);
        SelectionState = {};
        CurrentLayerPart = 0;
        Qvi_DeleteParts(layer);
    }
}

// A plug-in shape edited again: its plug-in runs with the stored parameters; what it leaves
// replaces geometry and record, or is refused with everything kept.
TEST_F(CreateCommandsTest, RerunningAPlugInShape) {
    struct Case {
        const char* what;
        const char* mode;
        bool registered;
        bool applied; // the shape and record take the new run's output
        bool message; // a message is shown
    };
    // The output decides the result. A run that writes nothing changes nothing and is silent; a
    // broken script or oversized parameters also change nothing but show a message; a usable
    // script is applied. With an unregistered id the program is not started at all.
    const Case cases[] = {
        {"a rerun that writes nothing keeps the shape", "none", true, false, false},
        {"a new script is applied", "moved", true, true, false},
        {"a broken script keeps shape and record", "broken", true, false, true},
        {"a parameter file of 70,000 bytes keeps shape and record", "large", true, false, true},
        {"an unregistered id", "moved", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(userRootFile().c_str());
        PluginListLoaded = false;
        PluginList.clear();
        // A good creation first.
        const int32_t layer = Qvi_CreateChildParts(0);
        CurrentLayerPart = layer;
        SelectionState = {};
        {
            // The mode is set inside its own block, so the good creation's "script" ends there and
            // cannot reach the rerun, which uses the row's mode.
            qvtest::ScopedEnv mode("QV_TEST_EXCHANGE_MODE", "script");
            registerPlugin(4242);
            answerNextModal(true);
            window_->menuClick(QStringLiteral("ModelCreate"), 11);
        }
        const int32_t model = Qvi_GetPartsModelIndex(layer);
        ASSERT_GE(model, 0);
        ASSERT_EQ(Qvi_GetShapeNum(model), 1);
        Vector3 before{}, rotation{}, size{};
        Qvi_GetShapeOffset(model, 0, &before, &rotation, &size);
        // The shape keeps id 4242 from its creation while the registry now offers only 9999, as if
        // its plug-in had been removed since.
        if (!c.registered) {
            std::remove(userRootFile().c_str());
            registerPlugin(9999);
        }
        // Creating the shape has read the list. Without this the opener would still find 4242 in
        // it in the unregistered row.
        PluginListLoaded = false;
        // Edit it: the opener reruns the plug-in, no dialog opens.
        QFile::remove(log_);
        SceneModified = 0;
        qvtest::ScopedEnv mode("QV_TEST_EXCHANGE_MODE", c.mode);
        qvtest::ScopedEnv log("QV_TEST_EXCHANGE_LOG", log_.toUtf8().constData());
        BoxRecorder boxes;
        // Type 11 takes a different way from the other shape types: the opener runs the plug-in
        // and leaves no shape dialog, so OpenShapeDialog must be -1 when it returns.
        window_->Mai_AllocateObject(-1, model, 0, 11);
        EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
        EXPECT_EQ(OpenShapeDialog, -1);
        EXPECT_EQ(Mdl_OpenShapeWindow(), nullptr);
        EXPECT_EQ(QFile::exists(log_), c.registered);
        EXPECT_EQ(boxes.boxes.size(), c.message ? 1u : 0u);
        if (!c.registered && !boxes.boxes.empty()) {
            EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("インストールされていない")));
        }
        // The plug-in got the stored parameters.
        if (c.registered) {
            EXPECT_TRUE(fileText(log_).contains(QStringLiteral("arg ") + pluginParameterPath()));
        }
        Vector3 after{};
        Qvi_GetShapeOffset(model, 0, &after, &rotation, &size);
        EXPECT_EQ(Qvi_GetShapeNum(model), 1);
        EXPECT_EQ(Qvi_GetShapeType(model, 0), 11);
        if (c.applied) {
            // The "moved" mode places the geometry elsewhere, which shows in x. In the refused
            // rows the position must be exactly the old one, hence the plain equality in place of
            // a tolerance.
            EXPECT_NE(after.x, before.x);
            EXPECT_EQ(SceneModified, 1);
        } else {
            EXPECT_EQ(after.x, before.x);
            EXPECT_EQ(after.y, before.y);
            EXPECT_EQ(after.z, before.z);
        }
        int32_t id = 0;
        EngineString name, program;
        const QString written = QString::fromStdString(dir_.file("rerun-written.qzp"));
        EngineString file(written);
        Qvi_GetPlugin(model, 0, &id, name.ref(), program.ref(), file.ref());
        // The id stays 4242 in every row, including the refused ones, so a shape whose plug-in is
        // not registered does not lose its link to it.
        EXPECT_EQ(id, 4242);
        // The creation stored "plugin-parameters"; a taken rerun appended its own line.
        EXPECT_EQ(fileText(written), c.applied ? QStringLiteral("plugin-parameters\n"
                                                                "plugin-parameters\n")
                                               : QStringLiteral("plugin-parameters\n"));
        Qvi_SelectShape(model, -1);
        SelectionState = {};
        CurrentLayerPart = 0;
        Qvi_DeleteParts(layer);
    }
}

// ---- Running programs and linked files
// --------------------------------------------------------------

TEST_F(CreateCommandsTest, RunningAProgramPassesAListAndReportsAMissingOne) {
    qvtest::ScopedEnv log("QV_TEST_EXCHANGE_LOG", log_.toUtf8().constData());
    qvtest::ScopedEnv mode("QV_TEST_EXCHANGE_MODE", "none");
    EXPECT_FALSE(Qvb_RunProgramAndWait(QString::fromStdString(dir_.file("missing-program")), {}));
    // The running mark must also be down after a failed start, not only after a program has ended.
    EXPECT_FALSE(programRunning());
    const QString parameters = QString::fromStdString(dir_.file("with blank; $(x).qzp"));
    // Each argument has to arrive as one "arg" line. "a b" logged as a single line shows that
    // blanks do not split it, and the second argument shows that ; and $(x) are not interpreted.
    EXPECT_TRUE(Qvb_RunProgramAndWait(kExchangeProgram, {QStringLiteral("a b"), parameters}));
    const QString logged = fileText(log_);
    EXPECT_TRUE(logged.contains(QStringLiteral("arg a b\n")));
    EXPECT_TRUE(logged.contains(QStringLiteral("arg ") + parameters + QStringLiteral("\n")));
    // The file did not exist before the run, so the helper program made it. It then serves as the
    // openable file for the check that follows.
    EXPECT_TRUE(QFile::exists(parameters));
    EXPECT_TRUE(Qvb_CanOpenFile(parameters));
    EXPECT_FALSE(Qvb_CanOpenFile(QString::fromStdString(dir_.file("absent"))));
}

TEST_F(CreateCommandsTest, LinkedFilesOpenWithTheRegisteredOrTheDesktopApplication) {
    const QString bin = QString::fromStdString(dir_.file("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString record = QString::fromStdString(dir_.file("opened.txt"));
    // A recorder standing in for the desktop's opener and for a registered application.
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do echo \"$(basename \"$0\") $a\" >> '" +
                              record.toUtf8() + "'; done\n";
    for (const char* name : {"xdg-open", "viewer"}) {
        const QString path = bin + QLatin1Char('/') + QLatin1String(name);
        writeFileText(path, script);
        // writeFileText makes a plain file, so the owner's execute bit has to be added before it
        // can be started.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }
    const QString oldPath = qEnvironmentVariable("PATH");
    // The folder goes in front so that this xdg-open is found before the system's. The old path
    // stays behind it because the script itself needs basename.
    qvtest::ScopedEnv path("PATH", (bin + QLatin1Char(':') + oldPath).toUtf8().constData());
    // The entry has leading and trailing blanks, a quoted program and two options. It has to be
    // taken apart into the program, "--page" and "2", and the linked file is then added as the
    // last argument, giving the three viewer lines expected below.
    writeUserText(QStringLiteral("RunObject"), ".txt",
                  QStringLiteral("  \"") + bin + QStringLiteral("/viewer\" --page 2 "));

    const QString readme = QString::fromStdString(dir_.file("readme"));
    const QString notes = QString::fromStdString(dir_.file("notes.txt"));
    const QString mixed = QString::fromStdString(dir_.file("setup.Exe"));
    // A name ending in ".exe" that is not an executable file opens like any other file.
    const QString plain = QString::fromStdString(dir_.file("manual.exe"));
    for (const QString& f : {readme, notes, mixed, plain})
        writeFileText(f, "text\n");
    struct Case {
        QString file;
        QStringList lines;
    };
    const Case cases[] = {
        {readme, {QStringLiteral("xdg-open file://") + readme}},
        {notes,
         {QStringLiteral("viewer --page"), QStringLiteral("viewer 2"),
          QStringLiteral("viewer ") + notes}},
        {mixed, {QStringLiteral("xdg-open file://") + mixed}},
        {plain, {QStringLiteral("xdg-open file://") + plain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The script appends to the record, so the lines of the row before have to go first.
        QFile::remove(record);
        BoxRecorder boxes;
        Qvb_OpenLinkedFile(c.file);
        // The application runs on its own after the call has returned. Waiting for the expected
        // number of finished lines avoids reading a half-written record; the exact comparison then
        // rules out other content.
        ASSERT_TRUE(waitUntil([&] {
            return fileText(record).count(QLatin1Char('\n')) >= c.lines.size();
        })) << fileText(record).toStdString();
        EXPECT_EQ(fileText(record), c.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        EXPECT_TRUE(boxes.boxes.empty());
    }
    // An application that does not start gives the message about the associations.
    writeUserText(QStringLiteral("RunObject"), ".txt", bin + QStringLiteral("/absent"));
    BoxRecorder boxes;
    Qvb_OpenLinkedFile(notes);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("関連付けられたアプリケーションが起動できません。\n"
                             "環境設定のアプリケーションとの関連付けを確認してください。"));
    EXPECT_EQ(boxes.boxes[0].title, QString::fromUtf8(currentEdition().productName));
}

TEST_F(CreateCommandsTest, AnExecutableLinkedFileRunsOnlyAfterYes) {
    const QString marker = QString::fromStdString(dir_.file("ran"));
    const QString program = QString::fromStdString(dir_.file("tool.exe"));
    // The script writes its argument count, so the expected "0" shows both that it ran and that it
    // was given no arguments.
    writeFileText(program, "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    // "No" comes first, while the marker file cannot exist yet; after a "Yes" its absence could no
    // longer be checked.
    for (int32_t answer : {QV_IDNO, QV_IDYES}) {
        SCOPED_TRACE(answer);
        BoxRecorder boxes({answer});
        Qvb_OpenLinkedFile(program);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.contains(program));
        EXPECT_EQ(boxes.boxes[0].style & 0xF, QV_MB_YESNO);
        // The second button, "No", must be the default, so that pressing Enter without reading
        // does not start the program.
        EXPECT_EQ(boxes.boxes[0].style & QV_MB_DEFBUTTON2, QV_MB_DEFBUTTON2);
        EXPECT_EQ(boxes.boxes[0].style & 0x70, QV_MB_ICONQUESTION);
        if (answer == QV_IDNO) {
            // A program started by mistake would run beside the test, so it gets 300 ms to leave
            // its marker before the absence is checked.
            QTest::qWait(300);
            EXPECT_FALSE(QFile::exists(marker));
        } else {
            // The shell makes the file before it writes the line.
            ASSERT_TRUE(waitUntil([&] { return !fileText(marker).isEmpty(); }));
            EXPECT_EQ(fileText(marker), QStringLiteral("0\n"));
        }
    }
}

// ---- Menu commands that open dialogs
// -------------------------------------------------------------

TEST_F(CreateCommandsTest, EachDialogCommandOpensItsDialogInItsMode) {
    // Many of the commands act on a selected shape, so one part with one type 2 shape is built.
    // That type is also why AllocateMenu is expected to open the cube form.
    const int32_t part = Qvi_CreateChildParts(0);
    const int32_t model = Qvi_CreateModel();
    Qvi_AddModel(part, model);
    ASSERT_GE(Qvi_CreateShape(model, 2), 0);
    struct Case {
        const char* item;
        const char* form;
        bool modal;
        int16_t mode; // during the dialog
        bool disarms;
    };
    const Case cases[] = {
        {"LightMenu", "Lit_MainForm", false, UiMode::LightEditing, false},
        {"SetColorMenu", "Col_MainForm", true, UiMode::ColourDialog, true},
        {"SetTextureMenu", "Tex_MainForm", true, UiMode::ColourDialog, true},
        {"VrmlAnchorMenu", "Vrm_AnchorForm", true, UiMode::ShapeSelected, false},
        {"VrmlInlineMenu", "Vrm_InlineForm", true, UiMode::ShapeSelected, false},
        {"SetAttributeMenu", "Atr_SetForm", true, UiMode::ShapeSelected, false},
        {"SetObjectMenu", "Run_ObjectRelSetForm", true, UiMode::ShapeSelected, false},
        {"RouteMenu", "RouteForm", true, UiMode::ShapeSelected, false},
        {"SensorMenu", "SensorDefineForm", false, UiMode::SensorDialog, false},
        {"AllocateMenu", "Mdl_CubeForm", false, UiMode::ShapeDialog, true},
        {"PartsOriginMenu", "Prt_OriginForm", true, UiMode::ShapeSelected, false},
        {"EnvMenu", "Env_MainForm", true, UiMode::ShapeSelected, false},
        {"ObjectRelEnvMenu", "Run_EnvSetForm", true, UiMode::ShapeSelected, false},
        {"ModelCreateDefaultMenu", "ModelCreateDefaultForm", true, UiMode::ShapeSelected, false},
        {"AllocateBaseSet", "AllocateBaseForm", true, UiMode::ShapeSelected, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Selection, mode and armed entry are set again for every row, because the dialog before
        // may have changed them. The armed entry is set after the mode, so that an expected -1 can
        // only come from the command itself.
        SelectionState.model = model;
        SelectionState.shape = 0;
        SelectionState.shapeType = 2;
        Qvb_ApplyUiState(UiMode::ShapeSelected);
        ArmedShapeEntry = 4;
        QString seen;
        int16_t modeSeen = -1;
        // A modal dialog keeps menuClick from returning, so its name and mode are taken from
        // inside while it is open. A modeless one is still open after the click and is looked at
        // there.
        if (c.modal)
            answerNextModal(false, [&](QWidget* dialog) {
                seen = dialog->objectName();
                modeSeen = InteractionMode;
            });
        window_->menuClick(QString::fromLatin1(c.item));
        if (!c.modal) {
            // Shape dialogs are tracked by the modeller and are found this way. Other modeless
            // forms, such as the light editor, give null here and are searched for among the
            // visible top-level windows.
            QWidget* form = shapeForm(c.form);
            // The forms built out are tool windows of their own.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!form && top->isVisible() && top->objectName() == QLatin1String(c.form))
                    form = top;
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->isVisible());
            EXPECT_FALSE(form->isModal());
            seen = form->objectName();
            modeSeen = InteractionMode;
            // Closed at once, so that it is not still open when the next row looks for its own
            // form.
            form->close();
        }
        EXPECT_EQ(seen, QString::fromLatin1(c.form));
        EXPECT_EQ(modeSeen, c.mode);
        // Entry 4 was armed before the command. The colour, texture and placement commands must
        // drop it to -1, while the others leave it at 4.
        EXPECT_EQ(ArmedShapeEntry, c.disarms ? -1 : 4);
    }
    // The colour editor with nothing selected shows only its help sentence.
    SelectionState = {};
    Qvb_ApplyUiState(UiMode::Selecting);
    bool opened = false;
    // A safety net: if the command did open a dialog, menuClick would wait for an answer for ever.
    // After half a second the guard rejects the dialog and notes that it was there.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    guard.start(500);
    window_->menuClick(QStringLiteral("SetColorMenu"));
    EXPECT_FALSE(opened);
    EXPECT_EQ(InteractionMode, UiMode::Selecting);
    EXPECT_EQ(message(), commandHelpText(QStringLiteral("SetColor")));
    // Placement with a part selected opens the placement dialog.
    SelectionState.parts = part;
    window_->menuClick(QStringLiteral("AllocateMenu"));
    EXPECT_EQ(InteractionMode, UiMode::PartDialog);
    EXPECT_NE(Prt_AllocateForm::current(), nullptr);
}

TEST_F(CreateCommandsTest, MeasureModeOffRestoresTheModeBefore) {
    // ShapeDialog is among the modes so that measuring in the middle of editing a shape returns to
    // the dialog mode and not to a fixed default.
    for (int16_t before : {UiMode::Viewing, UiMode::ShapeDialog, UiMode::ShapeSelected}) {
        SCOPED_TRACE(before);
        Qvb_ApplyUiState(before);
        window_->menuClick(QStringLiteral("MeasureMenu"));
        EXPECT_EQ(InteractionMode, UiMode::Measuring);
        EXPECT_TRUE(window_->itemChecked("MeasureMenu"));
        // Stands for a measurement with its first point already clicked. Leaving the mode has to
        // clear it, or the next measurement would begin at its second point.
        measureClickCount = 1;
        window_->menuClick(QStringLiteral("MeasureMenu"));
        EXPECT_EQ(InteractionMode, before);
        EXPECT_FALSE(window_->itemChecked("MeasureMenu"));
        EXPECT_EQ(measureClickCount, 0);
        EXPECT_EQ(LoadedCursorCode, QStringLiteral("-1"));
    }
}

TEST_F(CreateCommandsTest, TheStartSettingsMenusStoreTheirChoice) {
    // Choosing 1 twice in a row shows that the item behaves as a choice and not as a toggle: it
    // must stay stored and checked.
    for (int index : {2, 1, 1, 0}) {
        window_->menuClick(QStringLiteral("RunModeTypeMenu"), index);
        int32_t stored = -1;
        ASSERT_TRUE(readLong(1, "Environment", "RunOption", &stored));
        EXPECT_EQ(stored, index);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(window_->itemChecked("RunModeTypeMenu", i), i == index);
    }
    RunOption = 0;
    // The wizard menu can be switched on only when wizards are registered. With WizardNum 2 a
    // choice of 1 is stored as 1; with -1 the same choice is stored as 0, although the menu item
    // still shows as checked.
    const struct {
        int32_t wizards;
        int index;
        int32_t stored;
    } rows[] = {{2, 1, 1}, {2, 0, 0}, {-1, 1, 0}};
    for (const auto& r : rows) {
        writeUserLong(QStringLiteral("WIZARD"), "WizardNum", r.wizards);
        window_->menuClick(QStringLiteral("InitModeSelectMenu"), r.index);
        int32_t stored = -1;
        ASSERT_TRUE(readLong(1, "Environment", "WizardMenuShow", &stored));
        EXPECT_EQ(stored, r.stored);
        EXPECT_EQ(window_->itemChecked("InitModeSelectMenu", r.index), true);
        EXPECT_EQ(window_->itemChecked("InitModeSelectMenu", 1 - r.index), false);
    }
}

// ---- Message boxes
// -------------------------------------------------------------------------------

TEST_F(CreateCommandsTest, EveryMessageBoxStyleShowsItsButtonsAndAnswers) {
    // Brings back the real boxes for this test, since what matters here is the window a user sees
    // and not the recorded call.
    RealMessageBoxes onTheScreen;
    using SB = QMessageBox::StandardButton;
    // Each row joins button set, icon and default-button bits into one style. QV_MB_DEFBUTTON2
    // moves the default to the second button of the set: "No" for Yes/No, "Cancel" for
    // Retry/Cancel. Without it the first button is the default. The pressed button sometimes
    // differs from the default, so the answer cannot simply be the default's.
    const struct {
        int32_t style;
        std::vector<SB> buttons;
        SB defaultButton;
        QMessageBox::Icon icon;
        SB pressed;
        int32_t answer;
    } cases[] = {
        {QV_MB_OK, {SB::Ok}, SB::Ok, QMessageBox::NoIcon, SB::Ok, QV_IDOK},
        {QV_MB_OKCANCEL | QV_MB_ICONWARNING,
         {SB::Ok, SB::Cancel},
         SB::Ok,
         QMessageBox::Warning,
         SB::Cancel,
         QV_IDCANCEL},
        {QV_MB_YESNOCANCEL | QV_MB_ICONQUESTION,
         {SB::Yes, SB::No, SB::Cancel},
         SB::Yes,
         QMessageBox::Question,
         SB::No,
         QV_IDNO},
        {QV_MB_YESNO | QV_MB_ICONQUESTION | QV_MB_DEFBUTTON2,
         {SB::Yes, SB::No},
         SB::No,
         QMessageBox::Question,
         SB::Yes,
         QV_IDYES},
        {QV_MB_RETRYCANCEL | QV_MB_ICONERROR,
         {SB::Retry, SB::Cancel},
         SB::Retry,
         QMessageBox::Critical,
         SB::Retry,
         QV_IDRETRY},
        {QV_MB_RETRYCANCEL | QV_MB_DEFBUTTON2,
         {SB::Retry, SB::Cancel},
         SB::Cancel,
         QMessageBox::NoIcon,
         SB::Cancel,
         QV_IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        bool inspected = false;
        // A separate poll is used in place of answerNextModal, because a particular button has to
        // be clicked and accept or reject could not tell "No" from "Cancel".
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll->stop();
            poll->deleteLater();
            inspected = true;
            std::vector<SB> shown;
            for (QAbstractButton* b : box->buttons())
                shown.push_back(box->standardButton(b));
            // The order of the buttons follows the desktop's style, so both lists are sorted and
            // only the set is compared.
            std::sort(shown.begin(), shown.end());
            std::vector<SB> expected = c.buttons;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(shown, expected);
            EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("題"));
            // Clicked last, because it ends the box and lets showMessageBox return; the checks
            // above need the box while it is still open.
            box->button(c.pressed)->click();
        });
        poll->start();
        EXPECT_EQ(showMessageBox(QStringLiteral("本文"), QStringLiteral("題"), c.style), c.answer);
        // Guards against showMessageBox returning the right number without having shown a box, in
        // which case the checks inside the timer would never have run.
        EXPECT_TRUE(inspected);
    }
}

// The start-up's settings read derives the plug-in switch, which offers the plug-in item, and
// marks both lists as not read.
TEST_F(CreateCommandsTest, TheSettingsReadDerivesThePlugInSwitch) {
    for (int32_t plugins : {2, 0}) {
        SCOPED_TRACE(plugins);
        // Only the number is written, without any sub-keys, so the switch is seen to follow
        // PluginNum alone: 2 gives 1 and 0 gives 0.
        writeUserLong(QStringLiteral("PLUGIN"), "PluginNum", plugins);
        // The start wrote the switch off (no plug-in then); a missing switch is created on.
        {
            // The block closes the registry key again before the settings are read. The value has
            // to be deleted because an existing one would be kept and would hide the derived one.
            RegKeyHandle environment("Environment");
            EngineString name{std::string_view("PluginMenuShow")};
            Qvi_RegDeleteValue(environment.handle(), name.ref());
        }
        // Set to true so that the reset to false is the work of the settings read and not a
        // leftover from SetUp.
        WizardListLoaded = PluginListLoaded = true;
        window_->Mai_LoadWindowSettings();
        EXPECT_EQ(PluginMenuShow, plugins > 0 ? 1 : 0);
        EXPECT_FALSE(WizardListLoaded);
        EXPECT_FALSE(PluginListLoaded);
        // The menu takes up the switch when a mode is applied, so this call has to come between
        // the settings read and the check of the item.
        Qvb_ApplyUiState(UiMode::Selecting);
        EXPECT_EQ(window_->itemEnabled("ModelCreate", 11), plugins > 0);
    }
}
