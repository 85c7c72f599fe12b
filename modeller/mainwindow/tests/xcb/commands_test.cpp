// The main window on a real X server over the real engine: each interaction mode applied to
// the menus, the toolbars following the menus, the status panels, the popup menu, and the
// commands that menus, buttons, ribbons, popup entries and keys reach.
#include "modellertest.h"

#include "common/baricons.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/statuspanels.h"
#include "common/tooltipform.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/ribbon.h"
#include "parts/levwindowform.h"
#include "shapes/selection.h"

#include "surfacewindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace modellertest;

namespace {

// Drives a real main window through its modes and compares menus, toolbars, status panels, popup
// entries and tips with tables of expected states. State goes in through globals such as
// SelectionState and ToolbarMode, and Qvb_ApplyUiState then makes the controls follow, so a test
// sets the globals before it applies a mode. Commands come back through the window's commandRun
// signal, which the fixture records as name and index; tests clear that record just before the
// action they measure. The globals outlive the window, so the fixture resets many of them around
// each test and the tests restore others themselves.
struct CommandRun {
    QString name;
    int index;
};

// The members are public because the lambdas in the tables reach them through a CommandsTest
// reference. A test body belongs to a derived class, and C++ refuses it protected members through
// a reference to the base.
class CommandsTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        // The tests rely on window activation and pointer moves that pass through an X server. A
        // failed ASSERT in SetUp makes the test body be skipped, while TearDown still runs and
        // finds a null window_.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Removes the stored user settings, so that each test begins like a first start. The popup
        // test counts on this for the walk entries that are checked by default.
        std::remove(userRootFile().c_str());
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
        RunOption = 0;
        PartTreeShown = false;
        ClipboardKind = 0;
        ToolbarMode = 0;
        SelectionState = {};
        // The globals above are set first, so the window is built on known values and not on those
        // of the test before.
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        // Key clicks and window shortcuts need an active window, and the X server grants
        // activation some time after the request.
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        // Connected only after the window is up, so commands run during its construction are not
        // recorded. The window is also the context object, which ends the connection together with
        // it.
        QObject::connect(window_.get(), &MainWindow::commandRun, window_.get(),
                         [this](const QString& name, int index) {
                             runs_.push_back({name, index});
                         });
    }
    // The window is destroyed here and not by the fixture's own destructor: runs_ is declared
    // after window_ and would go first, while the connected lambda still refers to it.
    void TearDown() override {
        PartTreeShown = false;
        CurrentLayerPart = 0;
        SelectionState = {};
        ClipboardKind = 0;
        window_.reset();
        ToolbarMode = 0;
        InteractionMode = UiMode::Viewing;
    }

    // The small scene: a part under the root with a box, and one recorded walk.
    void smallScene() {
        // The ids are kept in part_ and model_ for the callers, and the box is shape 0 of the
        // model. A failed ASSERT returns from this helper only; the calling test carries on.
        part_ = Qvi_CreateChildParts(0);
        model_ = Qvi_CreateModel();
        ASSERT_GE(Qvi_CreateShape(model_, 2), 0);
        Qvi_AddModel(part_, model_);
        EngineString name(QStringLiteral("箱"));
        Qvi_SetShapeName(model_, 0, name.ref());
        EngineString partName(QStringLiteral("台"));
        Qvi_SetPartsName(part_, partName.ref());
        ASSERT_GE(Qvi_CreateLead(), 2);
    }

    // Index -1 stands for an item that is not one of a numbered group. The same convention holds
    // for ribbons and for the index recorded with a command.
    bool enabled(const char* name, int index = -1) { return window_->itemEnabled(name, index); }
    bool checked(const char* name, int index = -1) { return window_->itemChecked(name, index); }
    QToolButton* button(const char* key) {
        return window_->toolbarButton(QString::fromLatin1(key));
    }
    Ribbon* ribbon(const char* name, int index = -1) {
        return window_->ribbon(QString::fromLatin1(name), index);
    }
    StatusPanel* panel(const char* key) {
        return window_->statusPanels()->panel(QString::fromLatin1(key));
    }
    // The object that the window system gives keys to: the focus, or the window itself.
    QWidget* keyTarget() {
        // The target is looked up for each key, because a command can move the focus. With no
        // focused widget the window itself takes the key.
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : window_.get();
    }

    std::unique_ptr<MainWindow> window_;
    std::vector<CommandRun> runs_;
    int32_t part_ = -1, model_ = -1;
};

// The enabled state is compared in each row, the checked state only when it is 0 or 1. For a
// dotted name the index is not used, and the checked state is compared only if the control is a
// button.
struct ItemState {
    const char* name; // "Window.Control" for a control of a tool window
    int index;
    bool enabled;
    int checked = -1; // -1: not looked at
};

// A control or menu item of a shown tool window, named "Window.Control"; null when none.
QObject* toolWindowControl(const char* dotted) {
    // Splits "Viw_WalkForm.RecCmd" into the window name and the control name. Actions are tried
    // before widgets, and both come back as QObject for the caller to cast. A window with the
    // right name but without the control does not end the search.
    const QStringList names = QString::fromLatin1(dotted).split(QLatin1Char('.'));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == names.value(0)) {
            if (auto* action = w->findChild<QAction*>(names.value(1)))
                return action;
            if (auto* widget = w->findChild<QWidget*>(names.value(1)))
                return widget;
        }
    return nullptr;
}

} // namespace

// Each row: a state set up, a mode applied, the menu states that must follow.
TEST_F(CommandsTest, ApplyingAModeSetsTheMenus) {
    // A row checks only the items it lists; it says nothing about the others.
    struct Case {
        const char* what;
        std::function<void(CommandsTest&)> setUp;
        int16_t mode;
        std::vector<ItemState> items;
    };
    // The rows run in order on one window, and tool windows opened by one row can still be there
    // in the next. The walk panel and hierarchy window rows near the end allow for this, so moving
    // them needs care.
    const std::vector<Case> cases = {
        {"empty scene, viewing",
         [](CommandsTest&) {},
         UiMode::Viewing,
         {{"FileMenu", -1, true},
          {"DeselectMenu", -1, false},
          {"ModelCreateMenu", -1, true},
          {"PasteMenu", -1, false},
          {"WriteMenu", 0, false},
          {"WriteMenu", 1, true},
          {"RaytraceFileMenu", -1, false},
          {"WriteVRMLMenu", -1, false},
          {"PlayWalkThrough", -1, false},
          {"CreateLead", -1, true},
          {"OrthogonalViewChange", 1, true, 1},
          {"PerspectiveViewChange", 8, true, 1},
          {"EditModeMenu", -1, true, 0},
          {"DeleteViewMenu", -1, false}}},
        {"small scene, viewing",
         [](CommandsTest& t) { t.smallScene(); },
         UiMode::Viewing,
         {{"RaytraceFileMenu", -1, true},
          {"WriteVRMLMenu", -1, true},
          {"PlayWalkThrough", -1, true},
          {"LeadPointEdit", -1, true},
          {"AVIOutputMenu", -1, true}}},
        {"walk-path editing with walks",
         [](CommandsTest& t) { t.smallScene(); },
         UiMode::WalkPathEditing,
         {{"PlayWalkThrough", -1, false},
          {"LeadPointEdit", -1, false},
          {"AVIOutputMenu", -1, false},
          {"RemoveLead", -1, false},
          {"FileMenu", -1, false},
          {"EditMenu", -1, false},
          {"ViewMenu", -1, true},
          {"DispMenu", -1, true},
          {"OrthogonalViewChange", 1, true, 1}}},
        {"palette popup mode gives the baseline",
         [](CommandsTest&) {},
         UiMode::PalettePopup,
         {{"FileMenu", -1, true},
          {"EditMenu", -1, true},
          {"LevelMenu", -1, true},
          {"DispMenu", -1, true},
          {"ViewMenu", -1, true},
          {"WalkThroughMenu", -1, true},
          {"PlayMenu", -1, true},
          {"ToolMenu", -1, true},
          {"EnvironmentMenu", -1, true},
          {"ModelCreateMenu", -1, false}}},
        {"hierarchy window open",
         [](CommandsTest&) { PartTreeShown = true; },
         UiMode::Viewing,
         {{"InitMenu", -1, false},
          {"OpenMenu", -1, false},
          {"WriteMenu", 1, false},
          {"WriteMenu", 2, false},
          {"ImageWriteMenu", -1, false},
          {"PartsLevelViewMenu", -1, false},
          {"WalkThroughMenu", -1, false},
          {"PlayMenu", -1, false},
          {"ReadQzMenu", -1, true}}},
        {"hierarchy window open, video output",
         [](CommandsTest&) { PartTreeShown = true; },
         UiMode::VideoOutput,
         {{"WalkThroughMenu", -1, true},
          {"AVIOutputMenu", -1, true},
          {"FileMenu", -1, false},
          {"PlayMenu", -1, false}}},
        {"current part below the root",
         [](CommandsTest& t) {
             // The scene comes first, because part_ has no valid id before it is built.
             t.smallScene();
             CurrentLayerPart = t.part_;
         },
         UiMode::Selecting,
         {{"ViewDatabase", -1, false},
          {"RegisterView", -1, false},
          {"DeleteViewMenu", -1, false},
          {"MoveUpMenu", 0, true},
          {"MoveUpMenu", 1, true},
          {"EditModeMenu", -1, true, 1},
          {"SensorMenu", -1, true}}},
        {"shape in the engine's buffer",
         [](CommandsTest& t) {
             t.smallScene();
             // Paste needs the kind and the buffer to agree. A copied shape goes with kind 1 and a
             // copied subtree with kind 2; the next three rows cover the other pairings, and both
             // mismatches leave PasteMenu disabled. An ASSERT that fails in here leaves only the
             // lambda, and the row is still checked.
             ASSERT_EQ(Qvi_CopyShapeToBuffer(t.model_, 0), 0);
             ClipboardKind = 1;
         },
         UiMode::Selecting,
         {{"PasteMenu", -1, true}}},
        {"parts kind with no subtree in the buffer",
         [](CommandsTest& t) {
             t.smallScene();
             ASSERT_EQ(Qvi_CopyShapeToBuffer(t.model_, 0), 0);
             ClipboardKind = 2;
         },
         UiMode::Selecting,
         {{"PasteMenu", -1, false}}},
        {"subtree in the engine's buffer",
         [](CommandsTest& t) {
             t.smallScene();
             ASSERT_GE(Qvi_CopyPartsToBuffer(t.part_, 0), 0);
             ClipboardKind = 2;
         },
         UiMode::Viewing,
         {{"PasteMenu", -1, true}}},
        {"subtree in the buffer, shape kind",
         [](CommandsTest& t) {
             t.smallScene();
             ASSERT_GE(Qvi_CopyPartsToBuffer(t.part_, 0), 0);
             ClipboardKind = 1;
         },
         UiMode::Viewing,
         {{"PasteMenu", -1, false}}},
        {"part selected",
         [](CommandsTest& t) {
             t.smallScene();
             // The scene is rebuilt in each row that needs it, so the selection must use the part
             // id of this row's scene.
             SelectionState.parts = t.part_;
         },
         UiMode::PartSelected,
         {{"CopyMenu", 1, true},
          {"SetColorMenu", -1, false},
          {"AlignModelMenu", -1, true},
          {"PartsOriginMenu", -1, true},
          {"DeselectMenu", -1, true}}},
        {"shape selected",
         [](CommandsTest& t) {
             t.smallScene();
             // A shape is addressed by its model and its index there, so both fields are set. The
             // result mirrors the part row: CopyMenu 1 and PartsOriginMenu go off, and
             // SetColorMenu comes on.
             SelectionState.model = t.model_;
             SelectionState.shape = 0;
         },
         UiMode::ShapeSelected,
         {{"CopyMenu", 1, false}, {"SetColorMenu", -1, true}, {"PartsOriginMenu", -1, false}}},
        {"shape dialog open",
         [](CommandsTest&) {},
         UiMode::ShapeDialog,
         {{"FileMenu", -1, false},
          {"EnvironmentMenu", -1, false},
          {"DispMenu", -1, true},
          {"MeasureMenu", -1, false},
          {"EditModeMenu", -1, true, 1}}},
        {"walk-through",
         [](CommandsTest&) {},
         UiMode::Walking,
         {{"EditMenu", -1, false},
          {"ExitWalkThrough", -1, true},
          {"WalkThrough", -1, false},
          {"BothViewChange", 1, false},
          {"PerspectiveViewChange", 3, false},
          {"InitMenu", -1, false},
          {"ViewMenu", -1, true}}},
        {"recording",
         [](CommandsTest&) {},
         UiMode::Recording,
         {{"ExitWalkThrough", -1, false},
          {"StopRegister", -1, true},
          {"FileMenu", -1, false},
          {"PlayMenu", -1, true}}},
        {"measuring",
         [](CommandsTest&) {},
         UiMode::Measuring,
         {{"MeasureMenu", -1, true, 1},
          {"ViewMenu", -1, false},
          {"AllViewMenu", 1, false},
          {"AttrSumMenu", -1, false}}},
        {"recording, walk panel loaded",
         [](CommandsTest& t) { t.window_->menuClick(QStringLiteral("WalkThrough")); },
         UiMode::Recording,
         {{"Viw_WalkForm.ExitCmd", -1, false},
          {"Viw_WalkForm.RecCmd", -1, true, 1},
          {"ExitWalkThrough", -1, false}}},
        {"walk-through, walk panel loaded",
         [](CommandsTest& t) {
             // The row before has already opened the walk panel. The command is clicked only if
             // the window is not walking at this point, so the row works whichever mode the
             // initialisation leaves.
             if (InteractionMode != UiMode::Walking)
                 t.window_->menuClick(QStringLiteral("WalkThrough"));
         },
         UiMode::Walking,
         {{"Viw_WalkForm.ExitCmd", -1, true}, {"Viw_WalkForm.RecCmd", -1, true, 0}}},
        {"drag creation armed, below the root, hierarchy window open",
         [](CommandsTest& t) {
             // Leaves the walk of the rows above through its own command before the hierarchy
             // window is opened.
             if (InteractionMode == UiMode::Walking)
                 t.window_->menuClick(QStringLiteral("ExitWalkThrough"));
             t.smallScene();
             CurrentLayerPart = t.part_;
             CreateDragState.shapeType = 2;
             // Opens the real hierarchy window, because this row checks that window's own
             // MoveUpMenu and TopWindow and not only the main menu. They can be found only while
             // the window exists.
             Lev_WindowForm::showWindow();
         },
         UiMode::DragCreation,
         {{"MoveUpMenu", 0, true},
          {"MoveUpMenu", 1, true},
          {"Lev_WindowForm.MoveUpMenu", -1, true},
          {"Lev_WindowForm.TopWindow", -1, true}}},
        {"drag creation armed",
         [](CommandsTest&) {
             // Closes the hierarchy window that the row before left open, through its own end
             // command. current() is null when none is open, for example if that row failed early.
             if (Lev_WindowForm* tree = Lev_WindowForm::current())
                 tree->PartsEnd_Click();
             // Shape type 2 corresponds to ModelCreate entry 4, not entry 2: the row expects entry
             // 4 checked and its neighbour 3 unchecked.
             CreateDragState.shapeType = 2;
         },
         UiMode::DragCreation,
         {{"FileMenu", -1, false},
          {"ModelCreate", 4, true, 1},
          {"ModelCreate", 3, true, 0},
          {"DeselectMenu", -1, false},
          {"MeasureMenu", -1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters. The window is initialised, then the globals are cleared, then the row
        // sets its own values, and only then is the mode applied, since the apply derives the
        // menus from those values.
        window_->Mai_InitializeMainWindow(1);
        PartTreeShown = false;
        CurrentLayerPart = 0;
        SelectionState = {};
        ClipboardKind = 0;
        c.setUp(*this);
        Qvb_ApplyUiState(c.mode);
        EXPECT_EQ(InteractionMode, c.mode);
        for (const ItemState& s : c.items) {
            if (std::strchr(s.name, '.')) {
                QObject* control = toolWindowControl(s.name);
                // Ends the whole test when the control is missing, since the pointers cast from it
                // are used without a further check.
                ASSERT_NE(control, nullptr) << s.name;
                auto* action = qobject_cast<QAction*>(control);
                auto* button = qobject_cast<QAbstractButton*>(control);
                auto* widget = qobject_cast<QWidget*>(control);
                // The control is either an action or a widget, so one of the two pointers is null
                // and the condition picks the other.
                EXPECT_EQ(action ? action->isEnabled() : widget->isEnabled(), s.enabled) << s.name;
                if (s.checked >= 0 && button) {
                    EXPECT_EQ(button->isChecked(), s.checked == 1) << s.name;
                }
                continue;
            }
            EXPECT_EQ(enabled(s.name, s.index), s.enabled) << s.name << " " << s.index;
            if (s.checked >= 0) {
                EXPECT_EQ(checked(s.name, s.index), s.checked == 1) << s.name << " " << s.index;
            }
        }
    }
    // The recording mode presses the walk bar's record button; walk-through releases it.
    Qvb_ApplyUiState(UiMode::Recording);
    // This button belongs to the main window's walk bar. The table above looked at RecCmd, which
    // is the record button of the separate walk panel.
    EXPECT_TRUE(window_->recordButton()->isChecked());
    Qvb_ApplyUiState(UiMode::Walking);
    EXPECT_FALSE(window_->recordButton()->isChecked());
    EXPECT_TRUE(window_->recordButton()->isEnabled());
}

TEST_F(CommandsTest, UndoCaptionShowsForOneApplyAndThenGoes) {
    // Each caption is the plain undo text followed by the name of what would be undone. The kinds
    // are not in numerical order and are matched by value.
    const struct {
        int16_t kind;
        const char* caption;
    } kinds[] = {{1, "元に戻す(&U)貼り付け"}, {5, "元に戻す(&U)切り取り"},
                 {3, "元に戻す(&U)配置"},     {14, "元に戻す(&U)視点変更"},
                 {9, "元に戻す(&U)ﾃｸｽﾁｬ"},    {15, "元に戻す(&U)削除"},
                 {12, "元に戻す(&U)色"},      {18, "元に戻す(&U)階層"}};
    QAction* undo = window_->item(QStringLiteral("UndoMenu"));
    for (const auto& k : kinds) {
        // An apply uses the kind up. With kind 1 the caption gains its suffix, LastUndoKind
        // becomes 1 and UndoKind 0. The second apply then finds 0, so the caption is plain again,
        // the item is disabled and LastUndoKind is 0 too.
        UndoKind = k.kind;
        Qvb_ApplyUiState(UiMode::Viewing);
        EXPECT_EQ(undo->text(), QString::fromUtf8(k.caption)) << k.kind;
        EXPECT_TRUE(undo->isEnabled()) << k.kind;
        EXPECT_EQ(LastUndoKind, k.kind);
        EXPECT_EQ(UndoKind, 0);
        Qvb_ApplyUiState(UiMode::Viewing);
        EXPECT_EQ(undo->text(), QStringLiteral("元に戻す(&U)")) << k.kind;
        EXPECT_FALSE(undo->isEnabled()) << k.kind;
        EXPECT_EQ(LastUndoKind, 0);
    }
    // Kind 16 leaves the caption and state of the apply before.
    UndoKind = 2;
    // Kind 2 first puts up a caption that can be recognised. If kind 16 were treated like 0, the
    // suffix would be gone after the next apply.
    Qvb_ApplyUiState(UiMode::Viewing);
    UndoKind = 16;
    Qvb_ApplyUiState(UiMode::Viewing);
    EXPECT_EQ(undo->text(), QStringLiteral("元に戻す(&U)切り取り"));
    EXPECT_TRUE(undo->isEnabled());
    // The toolbar's tooltip groups the kinds in its own way; 5 has none and keeps the last.
    UndoKind = 2;
    Qvb_ApplyUiState(UiMode::Viewing);
    EXPECT_EQ(button("Undo")->toolTip(), QStringLiteral("カットの取り消し"));
    UndoKind = 5;
    Qvb_ApplyUiState(UiMode::Viewing);
    // The menu caption does know kind 5, as the table above shows, so the menu text and the
    // tooltip cannot share one lookup.
    EXPECT_EQ(button("Undo")->toolTip(), QStringLiteral("カットの取り消し"));
    // Another toolbar mode moves no undo kind.
    ToolbarMode = 3;
    // In this toolbar mode the apply leaves UndoKind at 2, whereas the applies in mode 0 above set
    // it back to 0.
    UndoKind = 2;
    Qvb_ApplyUiState(UiMode::Viewing);
    EXPECT_EQ(UndoKind, 2);
    ToolbarMode = 0;
}

TEST_F(CommandsTest, StandardToolbarHasItsButtonsPicturesAndGroups) {
    QToolBar* bar = window_->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    // The full list has 109 places, 14 of them separators; the toolbar starts with the stored
    // editing layout and its 5 separators.
    int separators = 0;
    for (QAction* action : bar->actions())
        separators += action->isSeparator() ? 1 : 0;
    EXPECT_EQ(separators, 5);
    // The 109 places less the 14 separators leave 95 buttons. The list covers the full set and not
    // just the buttons that the stored layout puts on the bar.
    EXPECT_EQ(window_->toolbarButtons().size(), 95u);
    // Positions count from 1 and include the separators, so the last of the 95 buttons has
    // position 109.
    EXPECT_EQ(window_->toolbarButtons().back()->property("Position").toInt(), 109);
    EXPECT_EQ(button("Undo")->property("Position").toInt(), 15);
    // Runs over the full set, so a missing picture or text is found even for a button that the
    // starting layout does not show.
    for (QToolButton* b : window_->toolbarButtons()) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_GE(b->property("ImageIndex").toInt(), 0) << b->objectName().toStdString();
        EXPECT_FALSE(b->property("Description").toString().isEmpty());
        EXPECT_FALSE(b->toolTip().isEmpty());
    }
    EXPECT_EQ(button("Path")->property("Tag").toString(), QStringLiteral("View"));
    EXPECT_EQ(button("Open")->toolTip(), QStringLiteral("開く..."));
    EXPECT_EQ(button("AlignFront")->toolTip(), QStringLiteral("後方のﾓﾃﾞﾙに沿わせる"));
    // The index is compared with the icon list's own lookup instead of a fixed number, so that
    // adding icons to the list does not break the test.
    EXPECT_EQ(button("OpenWindowMode")->property("ImageIndex").toInt(),
              BarIcon(0).indexOf(QStringLiteral("OpenWindowMode")));
    // Style 1 marks the buttons that stay pressed. GridMode is not among them, although its name
    // suggests a switch, and must not be checkable.
    for (const char* key : {"AlignToGrid", "ShadingMode", "TextureMode", "Gravity",
                            "OpenWindowMode", "MeasureMode", "TwoSideView"})
        EXPECT_EQ(button(key)->property("Style").toInt(), 1) << key;
    EXPECT_FALSE(button("GridMode")->isCheckable());
    // A group button raises the others of its group.
    Qvb_ApplyUiState(UiMode::Viewing);
    // The click has to do two things: move the pressed state from ViewRotate to Move, and set the
    // perspective drag to 4. Viewing is applied first to start from a known button state.
    QTest::mouseClick(button("Move"), Qt::LeftButton);
    EXPECT_TRUE(button("Move")->isChecked());
    EXPECT_FALSE(button("ViewRotate")->isChecked());
    EXPECT_EQ(ViewDragMode.perspective, 4);
}

// The toolbar of the mode copies the menus.
TEST_F(CommandsTest, ToolbarsFollowTheMenus) {
    smallScene();
    Qvb_ApplyUiState(UiMode::Viewing);
    EXPECT_TRUE(button("Path")->isEnabled());
    EXPECT_TRUE(button("Scroll")->isChecked());
    EXPECT_TRUE(button("ViewRotate")->isChecked());
    // Measuring disables the View menu: its VIEW buttons go, "Path" (tag "View") stays.
    Qvb_ApplyUiState(UiMode::Measuring);
    EXPECT_FALSE(enabled("ViewMenu"));
    EXPECT_FALSE(button("Scroll")->isEnabled());
    EXPECT_TRUE(button("Path")->isEnabled());
    EXPECT_TRUE(button("MeasureMode")->isChecked());
    // Print needs the perspective view shown.
    Qvb_ApplyUiState(UiMode::Viewing);
    // Makes sure that the menu allows printing, so a disabled Print button below can only come
    // from the change of view.
    ASSERT_TRUE(enabled("PrintMenu"));
    EXPECT_TRUE(button("Print")->isEnabled());
    // Split 0 takes the perspective view away and split 4 brings it back. No mode is applied in
    // between, so the click itself has to refresh the button.
    window_->SplitMenu_Click(0);
    EXPECT_FALSE(button("Print")->isEnabled());
    window_->SplitMenu_Click(4);
    EXPECT_TRUE(button("Print")->isEnabled());
    EXPECT_TRUE(button("AllView")->isChecked());
    // Light editing leaves only the Disp menu: the whole-view items stay in the standard mode
    // and follow the View menu in the extended mode.
    Qvb_ApplyUiState(UiMode::LightEditing);
    // These checks run with ToolbarMode 0. The same mode is applied again below with ToolbarMode 1
    // and gives the opposite result for both items.
    EXPECT_TRUE(enabled("AllViewMenu", 1));
    EXPECT_TRUE(enabled("AllViewMenu", 2));
    // The switch goes through the menu item and not by setting the global, because the extended
    // toolbar also has to be shown.
    window_->item(QStringLiteral("ToolbarModeSubMenu"), 1)->trigger();
    ASSERT_EQ(ToolbarMode, 1);
    EXPECT_TRUE(window_->findChild<QToolBar*>(QStringLiteral("ExtendToolbar"))->isVisible());
    Qvb_ApplyUiState(UiMode::LightEditing);
    EXPECT_FALSE(enabled("AllViewMenu", 1));
    EXPECT_FALSE(enabled("AllViewMenu", 2));
    EXPECT_FALSE(ribbon("AllViewMenuTB", 0)->isEnabled());
    // A final "d" in the key marks the greyed picture: "cubed" here, "cube" once viewing is
    // applied below. The picture is chosen apart from the ribbon's enabled state, so both are
    // checked.
    EXPECT_EQ(ribbon("ModelCreateTB", 4)->pictureKey(), QStringLiteral("cubed"));
    // The picture follows the item, the state the menu: the Edit menu is off, its item is not.
    EXPECT_EQ(ribbon("EditModeMenuTB")->pictureKey(), QStringLiteral("select"));
    EXPECT_FALSE(ribbon("EditModeMenuTB")->isEnabled());
    // Viewing: pictures of enabled commands, pressed ribbons of the checked items.
    Qvb_ApplyUiState(UiMode::Viewing);
    // The cube and cylinder return to their normal pictures. Deselect and undo keep the greyed
    // ones, since nothing is selected and nothing can be undone.
    EXPECT_EQ(ribbon("ModelCreateTB", 4)->pictureKey(), QStringLiteral("cube"));
    EXPECT_EQ(ribbon("ModelCreateTB", 5)->pictureKey(), QStringLiteral("cylindr"));
    EXPECT_EQ(ribbon("DeselectMenuTB")->pictureKey(), QStringLiteral("deseld"));
    EXPECT_EQ(ribbon("PartsDispModeSelectTB")->pictureKey(), QStringLiteral("selpart"));
    EXPECT_EQ(ribbon("UndoMenuTB")->pictureKey(), QStringLiteral("undod"));
    EXPECT_FALSE(ribbon("ModelCreateTB", 4)->icon().isNull());
    EXPECT_TRUE(ribbon("OrthogonalViewChangeTB", 1)->isChecked());
    EXPECT_TRUE(ribbon("PerspectiveViewChangeTB", 8)->isChecked());
    EXPECT_FALSE(ribbon("WizardTB")->isEnabled());
    EXPECT_EQ(window_->layerSpinButton(0)->property("PictureKey").toString(),
              QStringLiteral("spnupds"));
    EXPECT_EQ(window_->layerSpinButton(1)->property("PictureKey").toString(),
              QStringLiteral("spndwnds"));
    // The flag has to be on again once the ribbons have been set. While it is off, a click on a
    // gated ribbon runs no command, as the entries test shows.
    EXPECT_TRUE(ControlEventsOn);
    // Goes back through the menu, so that the toolbars change together with the global.
    window_->item(QStringLiteral("ToolbarModeSubMenu"), 0)->trigger();
    EXPECT_EQ(ToolbarMode, 0);
}

TEST_F(CommandsTest, StatusPanelsTellTheLayerTheSelectionAndTheDrag) {
    smallScene();
    struct Case {
        const char* what;
        int16_t mode;
        // A first number other than 0 means zooming. In viewing, {2, 1, 8} shows "zoomout" on both
        // drag panels; in a walk, {1, 1, 3} changes only the third panel to "zoomin", and the
        // second keeps "camerdrg".
        ViewDragModes drag;
        std::function<void()> setUp;
        const char* status1;
        const char* status2;
        const char* status3;
        const char* text2;
    };
    const std::vector<Case> cases = {
        {"viewing, camera drag and look",
         UiMode::Viewing,
         {0, 2, 5},
         {},
         "camera1",
         "cameradrg",
         "look",
         ""},
        {"viewing, zoom out", UiMode::Viewing, {2, 1, 8}, {}, "camera1", "zoomout", "zoomout", ""},
        {"walk-through", UiMode::Walking, {0, 1, 3}, {}, "walk", "camerdrg", "walk", ""},
        {"walk-through while zooming",
         UiMode::Walking,
         {1, 1, 3},
         {},
         "walk",
         "camerdrg",
         "zoomin",
         ""},
        {"select, nothing", UiMode::Selecting, {0, 1, 8}, {}, "select", "null", "null", ""},
        {"part selected",
         UiMode::PartSelected,
         {0, 1, 8},
         [this] { SelectionState.parts = part_; },
         "select",
         "parts_m",
         "null",
         "(1)台"},
        {"shape selected",
         UiMode::ShapeSelected,
         {0, 1, 8},
         [this] {
             // The scene holds a box, yet type 3 brings the cylinder icon: the icon follows
             // SelectionState.shapeType, while the text is the name that the engine keeps for the
             // shape.
             SelectionState.model = model_;
             SelectionState.shape = 0;
             SelectionState.shapeType = 3;
         },
         "select",
         "cylinder",
         "null",
         "箱"},
        // A plug-in polygon keeps the icon of before and shows its name.
        {"plug-in shape selected",
         UiMode::ShapeSelected,
         {0, 1, 8},
         [this] {
             // This row relies on the one before. The expected "cylinder" is the icon left from
             // there, so it has to stay directly after it.
             SelectionState.model = model_;
             SelectionState.shape = 0;
             SelectionState.shapeType = 11;
         },
         "select",
         "cylinder",
         "null",
         "箱"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectionState = {};
        ViewDragMode = c.drag;
        // Rows without a setup hold an empty function, and calling one would throw.
        if (c.setUp)
            c.setUp();
        // Calls the panel routine directly with the mode and does not go through Qvb_ApplyUiState,
        // so the menus and InteractionMode have no part in the result.
        Qvb_ShowStatusPanels(c.mode);
        EXPECT_EQ(panel("Status1")->pictureKey(), QString::fromLatin1(c.status1));
        EXPECT_EQ(panel("Status2")->pictureKey(), QString::fromLatin1(c.status2));
        EXPECT_EQ(panel("Status3")->pictureKey(), QString::fromLatin1(c.status3));
        EXPECT_EQ(panel("Status2")->text(), QString::fromUtf8(c.text2));
    }
    // A part is written as its number in brackets and then its name. The selected part gave "(1)台"
    // above; the root, which is the current layer here, has number 0.
    EXPECT_TRUE(panel("CurrentParts")->text().startsWith(QStringLiteral("(0)")));
    // In the other modes the Status2 text goes and the icons stay.
    for (int16_t mode :
         {UiMode::LightEditing, UiMode::ViewpointDialog, UiMode::ColourDialog, UiMode::ColourPanel,
          UiMode::VideoOutput, UiMode::FileBrowser, UiMode::SensorDialog, UiMode::WalkPathEditing,
          UiMode::Playback, UiMode::Recording, UiMode::PalettePopup, UiMode::Measuring,
          UiMode::RenderOutput}) {
        SelectionState.parts = part_;
        // Puts up an icon and a text first, so that the next call has a text to remove and an icon
        // to keep. The part stays selected, which shows that the mode and not the selection
        // empties the text.
        Qvb_ShowStatusPanels(UiMode::PartSelected);
        Qvb_ShowStatusPanels(mode);
        EXPECT_EQ(panel("Status2")->text(), QString()) << mode;
        EXPECT_EQ(panel("Status2")->pictureKey(), QStringLiteral("parts_m")) << mode;
    }
    // The extended mode's list names the cylinder differently.
    ToolbarMode = 1;
    // The part chosen in the loop above is still selected. With the ShapeSelected mode the shape
    // decides the icon all the same.
    SelectionState.model = model_;
    SelectionState.shape = 0;
    SelectionState.shapeType = 3;
    Qvb_ShowStatusPanels(UiMode::ShapeSelected);
    EXPECT_EQ(panel("Status2")->pictureKey(), QStringLiteral("cylindr"));
    ToolbarMode = 0;
    EXPECT_FALSE(panel("BaseSize")->isVisible());
    EXPECT_TRUE(panel("Message")->isVisible());
}

TEST_F(CommandsTest, PopupMenuFollowsTheModeAndTheView) {
    smallScene();
    // The entry count says how many of the 30 entries are visible, numbered from 1. Captions are
    // checked only where listed, but an entry missing from checkedEntries has to be unchecked.
    struct Case {
        const char* what;
        int16_t mode;
        int view;
        std::function<void()> setUp;
        int entries; // 0: no popup
        std::vector<std::pair<int, const char*>> captions;
        std::vector<int> checkedEntries;
    };
    const std::vector<Case> cases = {
        {"perspective",
         UiMode::Viewing,
         3,
         {},
         18,
         {{16, "全体表示"}, {15, "ウォークスルー－開始"}, {2, "-"}},
         {13}},
        {"plan view", UiMode::Viewing, 1, {}, 10, {{9, "全体表示"}, {6, "スクロール"}}, {6}},
        {"plan view zooming", UiMode::Viewing, 0, [] { ViewDragMode.zoom = 2; }, 10, {}, {4}},
        {"armed without a shape",
         UiMode::DragCreation,
         3,
         {},
         20,
         {{6, "         壁"}, {16, "         プラグイン..."}},
         {}},
        {"armed with a shape",
         UiMode::DragCreation,
         3,
         [this] {
             // With a shape selected the armed menu grows from 20 to 23 entries and offers the
             // alignments and the deselection.
             SelectionState.model = model_;
             SelectionState.shape = 0;
         },
         23,
         {{14, "他のｵﾌﾞｼﾞｪｸﾄに沿わせる－Ｙ軸＋方向"}, {23, "選択解除"}},
         {}},
        {"part",
         UiMode::PartSelected,
         3,
         [this] { SelectionState.parts = part_; },
         30,
         {{4, "ロック"}, {30, "選択解除"}},
         {5}},
        // A first start walks with collision and the walk method: their entries are checked.
        {"walk-through", UiMode::Walking, 3, {}, 9, {{7, "記録開始"}}, {2, 3}},
        {"recording", UiMode::Recording, 3, {}, 9, {{7, "記録終了"}}, {2, 3}},
        {"palette tabs", UiMode::PalettePopup, 11, {}, 3, {{2, "名前の変更..."}}, {}},
        {"light editing", UiMode::LightEditing, 3, {}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectionState = {};
        // Gives each row the same drag state before its setup runs, because checked entries depend
        // on it: zoom 2 in the plan view moves the check from entry 6 to entry 4.
        ViewDragMode = ViewDragModes{0, 1, 8};
        if (c.setUp)
            c.setUp();
        // buildPopupMenu is given only the view and takes the mode from this global. Setting it
        // directly leaves the menus as they are.
        InteractionMode = c.mode;
        // The return value tells whether the mode has a popup at all; for light editing it is
        // false and there is nothing more to look at.
        ASSERT_EQ(window_->buildPopupMenu(c.view), c.entries != 0);
        if (c.entries == 0)
            continue;
        int visible = 0;
        // Counts over all 30 entries, so leftovers of a longer menu are noticed. After the part
        // row with 30 entries, the walk-through row must come down to 9.
        for (int i = 1; i <= 30; ++i)
            visible += window_->popupEntry(i)->isVisible() ? 1 : 0;
        EXPECT_EQ(visible, c.entries);
        for (const auto& [entry, caption] : c.captions)
            EXPECT_EQ(window_->popupEntry(entry)->property("Caption").toString(),
                      QString::fromUtf8(caption))
                << entry;
        // Compares each shown entry both ways, so a check mark left from an earlier row fails just
        // like a missing one.
        for (int i = 1; i <= c.entries; ++i) {
            const bool want = std::find(c.checkedEntries.begin(), c.checkedEntries.end(), i) !=
                              c.checkedEntries.end();
            EXPECT_EQ(window_->popupEntry(i)->isChecked(), want) << i;
        }
    }
    // The walk entry is greyed while the hierarchy window is open.
    InteractionMode = UiMode::Viewing;
    PartTreeShown = true;
    // The entries are worked out while the menu is built, so it is built again after the flag has
    // changed.
    window_->buildPopupMenu(3);
    EXPECT_FALSE(window_->popupEntry(15)->isEnabled());
    PartTreeShown = false;

    // Shown for real at the pointer: the chosen entry runs after the popup closes.
    Qvb_ApplyUiState(UiMode::Viewing);
    runs_.clear();
    // Scheduled beforehand, because Mai_PopupMenu comes back only when the popup has closed. The
    // 300 ms give the popup time to appear before the entry is chosen with Return.
    QTimer::singleShot(300, window_.get(), [this] {
        QMenu* popup = window_->popupMenu();
        ASSERT_TRUE(popup && popup->isVisible());
        popup->setActiveAction(window_->popupEntry(16));
        QTest::keyClick(popup, Qt::Key_Return);
    });
    window_->Mai_PopupMenu(3);
    // Exactly one run is expected: opening and closing the popup must not count as commands, nor
    // may the entry fire twice.
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0].name, QStringLiteral("AllViewMenu"));
    EXPECT_EQ(runs_[0].index, 2);
}

// Every way of reaching a command runs the item and index of its row, and only while the key's
// item is enabled where the key says so.
TEST_F(CommandsTest, EntriesButtonsAndKeysRunTheirItems) {
    smallScene();
    // The alignments find nothing beside the box and say so.
    BoxRecorder boxes;
    // A row applies its mode, performs one act and names the first command that has to follow. A
    // null name means that the act must run nothing.
    struct Case {
        const char* what;
        int16_t mode;
        std::function<void(CommandsTest&)> act;
        const char* name; // nullptr: nothing runs
        int index;
    };
    // Builds the act for a key. The key and modifiers are captured by value, because the act runs
    // long after this call, while the target is looked up only when the key is pressed.
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](CommandsTest& t) { QTest::keyClick(t.keyTarget(), k, m); };
    };
    auto click = [](const char* buttonKey) {
        return [buttonKey](CommandsTest& t) {
            QTest::mouseClick(t.button(buttonKey), Qt::LeftButton);
        };
    };
    // Several rows pin index numbers that the names do not reveal: AlignRight runs index 2,
    // AlignLeft 3 and AlignFront 0. The rows with a null name cover disabled items, a key that is
    // off while walking, and plain letters.
    const std::vector<Case> cases = {
        {"AlignRight button", UiMode::ShapeSelected, click("AlignRight"), "AlignModelToMenu", 2},
        {"AlignLeft button", UiMode::ShapeSelected, click("AlignLeft"), "AlignModelToMenu", 3},
        {"AlignFront button", UiMode::ShapeSelected, click("AlignFront"), "AlignModelToMenu", 0},
        {"Cube button", UiMode::Selecting, click("Cube"), "ModelCreate", 4},
        {"TwoSideView button", UiMode::Viewing, click("TwoSideView"), "SplitAMenu", 0},
        {"disabled Cut button", UiMode::Viewing, click("Cut"), nullptr, 0},
        {"Ctrl+B accelerator", UiMode::Viewing, key(Qt::Key_B, Qt::ControlModifier), "EditModeMenu",
         -1},
        {"Ctrl+F3 accelerator", UiMode::Viewing, key(Qt::Key_F3, Qt::ControlModifier),
         "PerspectiveViewChange", 1},
        {"Ctrl+Z with nothing to undo", UiMode::Viewing, key(Qt::Key_Z, Qt::ControlModifier),
         nullptr, 0},
        {"keypad + with Ctrl", UiMode::Viewing,
         key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier), "BothViewChange", 1},
        {"keypad + while walking", UiMode::Walking,
         key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier), nullptr, 0},
        {"minus key with Ctrl", UiMode::Viewing, key(Qt::Key_Minus, Qt::ControlModifier),
         "BothViewChange", 2},
        {"Shift+Ctrl+M", UiMode::Viewing, key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier),
         "MeasureMenu", -1},
        {"Shift+Ctrl+J", UiMode::Selecting, key(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier),
         nullptr, 0},
        {"Alt+0", UiMode::Viewing, key(Qt::Key_0, Qt::AltModifier), "ResetSplitMenu", -1},
        {"Home", UiMode::Viewing, key(Qt::Key_Home), "AllViewMenu", 0},
        {"Shift with a letter", UiMode::Viewing, key(Qt::Key_Q, Qt::ShiftModifier), nullptr, 0},
        {"popup entry 18 of the perspective", UiMode::Viewing,
         [](CommandsTest& t) {
             // The popup is built but not shown; triggering its action is enough to reach the
             // command.
             t.window_->buildPopupMenu(3);
             t.window_->popupEntry(18)->trigger();
         },
         "EditModeMenu", -1},
        {"popup alignment entry", UiMode::PartSelected,
         [](CommandsTest& t) {
             // The loop selects a shape for the ShapeSelected rows only, so this row selects its
             // part itself, before the popup is built from the selection.
             SelectionState.parts = t.part_;
             t.window_->buildPopupMenu(0);
             t.window_->popupEntry(23)->trigger();
         },
         "AlignModelToMenu", 2},
        {"zoom-out ribbon", UiMode::Viewing,
         [](CommandsTest& t) {
             QTest::mouseClick(t.ribbon("BothViewChangeTB", 2), Qt::LeftButton);
         },
         "BothViewChange", 2},
        {"gated ribbon while the program sets the ribbons", UiMode::Viewing,
         [](CommandsTest& t) {
             // Stands in for the time in which the program sets the ribbons. The flag is turned on
             // again inside the act, because the push ribbon row after it needs its click to be
             // heard.
             ControlEventsOn = false;
             t.ribbon("AllViewMenuTB", 1)->click();
             ControlEventsOn = true;
         },
         nullptr, 0},
        {"push ribbon", UiMode::Viewing,
         [](CommandsTest& t) { QTest::mouseClick(t.ribbon("AllViewMenuTB", 1), Qt::LeftButton); },
         "AllViewMenu", 2},
        {"menu item", UiMode::Viewing,
         [](CommandsTest& t) { t.window_->item(QStringLiteral("ShadingModeMenu"))->trigger(); },
         "ShadingModeMenu", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The selection comes before the apply, since the apply enables the alignment and edit
        // commands according to it.
        SelectionState = {};
        if (c.mode == UiMode::ShapeSelected) {
            SelectionState.model = model_;
            SelectionState.shape = 0;
        }
        Qvb_ApplyUiState(c.mode);
        // An earlier act may have left another window active, and the accelerators would then not
        // reach this one.
        window_->activateWindow();
        // Cleared after the mode is applied, so the list holds only what the act itself causes.
        runs_.clear();
        c.act(*this);
        QApplication::processEvents();
        if (!c.name) {
            // The message reads runs_[0] only when the check fails, and the list is then not
            // empty.
            EXPECT_TRUE(runs_.empty()) << runs_[0].name.toStdString();
            continue;
        }
        ASSERT_FALSE(runs_.empty());
        // Only the first command is compared; further ones that it may set off are not looked at.
        EXPECT_EQ(runs_[0].name, QString::fromLatin1(c.name));
        EXPECT_EQ(runs_[0].index, c.index);
    }
}

// A switch flips once per click, and its sentence names the state it is about to take.
TEST_F(CommandsTest, MenuSwitchesFlipOncePerClick) {
    QAction* shading = window_->item(QStringLiteral("ShadingModeMenu"));
    // The starting state is read and not assumed, so the test holds whichever display mode the
    // window starts in.
    const bool before = shading->isChecked();
    shading->trigger();
    EXPECT_EQ(shading->isChecked(), !before);
    EXPECT_EQ(panel("Message")->text(), before
                                            ? QStringLiteral("ワイヤフレーム表示に切り替えました")
                                            : QStringLiteral("シェーディング表示に切り替えました"));
    // The second trigger has to restore the first state. A switch that flipped twice per click
    // would already have failed at the first one.
    shading->trigger();
    EXPECT_EQ(shading->isChecked(), before);
    // The wall-opening mode through its accelerator, with its ribbon following.
    Qvb_ApplyUiState(UiMode::Selecting);
    // The key goes through the accelerator, and the menu item, the ribbon and the button must then
    // agree, although the standard toolbar is the one in use.
    QTest::keyClick(keyTarget(), Qt::Key_F2);
    EXPECT_TRUE(checked("OpenWindowMode"));
    EXPECT_TRUE(ribbon("OpenWindowModeTB")->isChecked());
    EXPECT_TRUE(button("OpenWindowMode")->isChecked());
    // Leaving the editing modes switches it off.
    Qvb_ApplyUiState(UiMode::Viewing);
    EXPECT_FALSE(checked("OpenWindowMode"));
    EXPECT_FALSE(ribbon("OpenWindowModeTB")->isChecked());
}

TEST_F(CommandsTest, AltDigitsChooseThePaletteTabsCrossed) {
    // Alt with digit n picks tab 3 - n, so 1 gives tab 2 and 3 gives tab 0.
    const struct {
        Qt::Key key;
        int tab;
    } cases[] = {{Qt::Key_1, 2}, {Qt::Key_2, 1}, {Qt::Key_3, 0}};
    for (const auto& c : cases) {
        QTest::keyClick(keyTarget(), c.key, Qt::AltModifier);
        EXPECT_EQ(window_->kindTabs()->currentIndex(), c.tab);
    }
}

TEST_F(CommandsTest, WalkKeysSetTheWalkCodeUntilAnyRelease) {
    // Different keys share a code: Up and the digit 8 both give 2, Left and Ctrl+4 both give 8.
    // Digits count with and without the keypad flag.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int16_t code;
    } cases[] = {{Qt::Key_Up, Qt::NoModifier, 2},     {Qt::Key_Left, Qt::NoModifier, 8},
                 {Qt::Key_8, Qt::NoModifier, 2},      {Qt::Key_7, Qt::KeypadModifier, 5},
                 {Qt::Key_9, Qt::NoModifier, 4},      {Qt::Key_4, Qt::ControlModifier, 8},
                 {Qt::Key_6, Qt::ControlModifier, 9}, {Qt::Key_1, Qt::KeypadModifier, 14}};
    for (int16_t mode : {UiMode::Walking, UiMode::Recording}) {
        Qvb_ApplyUiState(mode);
        for (const auto& c : cases) {
            // Press and release are sent apart, because the code is valid only while the key is
            // held. The engine's drag mode goes to 1 with the press and back to 0 with the
            // release.
            QTest::keyPress(keyTarget(), c.key, c.modifiers);
            EXPECT_EQ(window_->keyWalkCode, c.code) << mode << " " << c.key;
            EXPECT_TRUE(window_->keyWalkFlag);
            EXPECT_EQ(Qvi_GetDragMode(), 1);
            QTest::keyRelease(keyTarget(), c.key, c.modifiers);
            // -1 means that no walk key is held, and the release has to clear the flag along with
            // it.
            EXPECT_EQ(window_->keyWalkCode, -1);
            EXPECT_FALSE(window_->keyWalkFlag);
            EXPECT_EQ(Qvi_GetDragMode(), 0);
        }
    }
    // Outside the walk the keys set no code.
    Qvb_ApplyUiState(UiMode::Viewing);
    QTest::keyPress(keyTarget(), Qt::Key_Up);
    EXPECT_EQ(window_->keyWalkCode, -1);
    // Releases the key although it set nothing, so that it does not stay pressed.
    QTest::keyRelease(keyTarget(), Qt::Key_Up);
}

// Escape leaves one thing at a time: measuring, the wall opening, the selection, the armed
// creation; in video output it does nothing.
TEST_F(CommandsTest, EscapeLeavesOneThingAtATime) {
    smallScene();
    // The shape is selected before measuring starts, so there is something that the first Escape
    // could wrongly drop along with the measuring.
    SelectionState.model = model_;
    SelectionState.shape = 0;
    window_->menuClick(QStringLiteral("MeasureMenu"));
    ASSERT_EQ(InteractionMode, UiMode::Measuring);
    ASSERT_TRUE(checked("MeasureMenu"));
    auto escape = [this] { QTest::keyClick(keyTarget(), Qt::Key_Escape); };
    escape();
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
    EXPECT_FALSE(checked("MeasureMenu"));
    // Applies the selection mode again, since the first Escape led to plain viewing. Now the wall
    // opening and the selection are both there to be left.
    Qvb_ApplyUiState(UiMode::ShapeSelected);
    window_->menuClick(QStringLiteral("OpenWindowMode"));
    ASSERT_TRUE(checked("OpenWindowMode"));
    runs_.clear();
    escape();
    EXPECT_FALSE(checked("OpenWindowMode"));
    // Escape turns the wall opening off by running its menu command once, so the switch and its
    // controls stay in step.
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0].name, QStringLiteral("OpenWindowMode"));
    // The same key now finds no wall opening and drops the selection: the shape index becomes -1
    // and the mode falls back to selecting.
    escape();
    EXPECT_EQ(InteractionMode, UiMode::Selecting);
    EXPECT_EQ(SelectionState.shape, -1);
    // The armed entry and the shape type describe the same creation and are set as a pair: entry 4
    // goes with type 2.
    ArmedShapeEntry = 4;
    CreateDragState.shapeType = 2;
    Qvb_ApplyUiState(UiMode::DragCreation);
    escape();
    EXPECT_EQ(ArmedShapeEntry, -1);
    EXPECT_EQ(InteractionMode, UiMode::Selecting);
    Qvb_ApplyUiState(UiMode::VideoOutput);
    runs_.clear();
    escape();
    EXPECT_TRUE(runs_.empty());
}

// The keys of a drawing area reach the window although its surface lives outside the widget
// tree, accelerators included.
TEST_F(CommandsTest, KeysOfADrawingAreaReachTheWindow) {
    Qvb_ApplyUiState(UiMode::Viewing);
    qvglqt::SurfaceWindow* surface = window_->surface(3);
    surface->requestActivate();
    // Activation is asynchronous on X, so the keys have to wait until the surface really holds the
    // focus.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == surface; }));
    runs_.clear();
    // The key is sent to the surface window and not to a widget, so it reaches the command only if
    // the main window passes it on.
    QTest::keyClick(surface, Qt::Key_B, Qt::ControlModifier);
    // One run exactly: a key that was passed on and also handled as a shortcut would run the
    // command twice, and the mode would be switched back.
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0].name, QStringLiteral("EditModeMenu"));
    EXPECT_EQ(InteractionMode, UiMode::Selecting);
    runs_.clear();
    QTest::keyClick(surface, Qt::Key_Home);
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0].name, QStringLiteral("AllViewMenu"));
}

// Each ribbon of the extended toolbar names its own command in the tip the pointer brings:
// printing the perspective view and showing it alone are two commands with two tips.
TEST_F(CommandsTest, EachRibbonTipNamesItsOwnCommand) {
    // The ribbons belong to the extended toolbar, which has to be shown before the pointer can
    // reach them.
    window_->item(QStringLiteral("ToolbarModeSubMenu"), 1)->trigger();
    ToolTipForm& tip = ToolTipForm::instance();
    const struct {
        const char* ribbon;
        int index;
        const char* tip;
    } cases[] = {
        {"PrintMenuTB", -1, "パース図印刷"},
        {"SplitBMenuTB", 0, "パース図表示"},
        {"SplitAMenuTB", 0, "２面表示"},
        {"SplitAMenuTB", 1, "三面図"},
        {"WalkThroughTB", -1, "ウォークスルーモード"},
        {"InitMenuTB", -1, "新規作成"},
        {"OpenMenuTB", -1, "開く"},
        {"WriteMenuTB", -1, "上書き保存"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ribbon);
        Ribbon* r = ribbon(c.ribbon, c.index);
        ASSERT_NE(r, nullptr);
        // The text is compared before the enabled state is looked at, so a disabled ribbon still
        // has its tip checked.
        EXPECT_EQ(r->tip(), QString::fromUtf8(c.tip));
        // A disabled ribbon (saving an empty scene) takes no pointer moves.
        if (!r->isEnabled())
            continue;
        // Resets the tip before each move, so that the flag seen afterwards comes from this ribbon
        // and not from the one before.
        tip.setShowFlag(0);
        QTest::mouseMove(r, QPoint(5, 5));
        ASSERT_TRUE(waitUntil([&] { return tip.ShowFlag() != 0; }, 2000));
        EXPECT_EQ(tip.pendingText(), QString::fromUtf8(c.tip));
        // Stops the timer while the tip is only pending, so that its window does not open over the
        // next ribbon.
        tip.displayTimer().stop();
    }
    tip.setShowFlag(0);
    // No two ribbons share a tip, so none leaves its command to be guessed.
    QHash<QString, QString> owners;
    for (Ribbon* r : window_->findChildren<Ribbon*>()) {
        if (r->tip().isEmpty())
            continue;
        // Ribbons of a numbered group share a name, so the index is added to tell them apart, as
        // in "SplitAMenuTB(1)".
        const QString owner = r->objectName() + u'(' + QString::number(r->index()) + u')';
        EXPECT_FALSE(owners.contains(r->tip()))
            << r->tip().toStdString() << ": " << owners.value(r->tip()).toStdString() << ", "
            << owner.toStdString();
        owners.insert(r->tip(), owner);
    }
    window_->item(QStringLiteral("ToolbarModeSubMenu"), 0)->trigger();
}

// The tooltip window tick by tick: armed for 150 ms, shown for 5 s, never taking the focus.
TEST_F(CommandsTest, RibbonTipShowsAfterItsDelayWithoutTakingTheFocus) {
    window_->item(QStringLiteral("ToolbarModeSubMenu"), 1)->trigger();
    ToolTipForm& tip = ToolTipForm::instance();
    tip.setShowFlag(0);
    // Remembered for the later comparison: showing the tip must leave the keyboard focus where it
    // was.
    QWidget* focusBefore = QApplication::focusWidget();
    Ribbon* zoomOut = ribbon("BothViewChangeTB", 2);
    Ribbon* box = ribbon("ModelCreateTB", 4);
    EXPECT_EQ(zoomOut->tip(), QStringLiteral("縮小"));
    EXPECT_EQ(box->tip(), QStringLiteral("直方体"));
    EXPECT_EQ(ribbon("PerspectiveViewChangeTB", 2)->tip(), QStringLiteral("垂直移動"));
    EXPECT_EQ(ribbon("InitMenuTB")->tip(), QStringLiteral("新規作成"));
    EXPECT_EQ(ribbon("SplitAMenuTB", 1)->tip(), QStringLiteral("三面図"));
    // Qt's own tooltip stays empty; otherwise a second tip would appear beside this one.
    EXPECT_TRUE(zoomOut->toolTip().isEmpty());
    // Two quick moves: only the second text shows.
    // The pointer moves through the X server, so each move arrives when the server sends it.
    QTest::mouseMove(zoomOut, QPoint(5, 5));
    // The flag is 0 when idle, 1 while the tip is armed and 2 while it is shown. The timer serves
    // both phases, and its interval tells which one is running.
    ASSERT_TRUE(waitUntil([&] { return tip.ShowFlag() == 1; }, 2000));
    EXPECT_EQ(tip.pendingText(), QStringLiteral("縮小"));
    tip.displayTimer().stop(); // the second move comes before the delay runs out
    QTest::mouseMove(box, QPoint(5, 5));
    // The text is awaited and not the flag, which is already 1 from the first move and would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return tip.pendingText() == QStringLiteral("直方体"); }, 2000));
    EXPECT_EQ(tip.displayTimer().interval(), 150);
    // Here the timer is left to run out by itself, so the change from armed to shown is tested for
    // real.
    ASSERT_TRUE(waitUntil([&] { return tip.ShowFlag() == 2; }, 2000));
    EXPECT_EQ(tip.text(), QStringLiteral("直方体"));
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.displayTimer().interval(), 5000);
    EXPECT_EQ(QApplication::focusWidget(), focusBefore);
    EXPECT_TRUE(window_->isActiveWindow());
    // A repeat over the same ribbon does not restart it.
    QTest::mouseMove(box, QPoint(6, 6));
    // A restart would put the flag back to 1 and the interval to 150.
    EXPECT_EQ(tip.ShowFlag(), 2);
    EXPECT_EQ(tip.displayTimer().interval(), 5000);
    // The hiding tick, then the same text stays hidden until the tip is reset.
    tip.displayTimer().stop();
    // Fires the timer's signal by name instead of waiting 5 seconds. The timer is stopped first,
    // so that the real tick cannot follow.
    QMetaObject::invokeMethod(&tip.displayTimer(), "timeout");
    EXPECT_EQ(tip.ShowFlag(), 0);
    EXPECT_FALSE(tip.isVisible());
    // The pointer still rests on the ribbon when a tip runs out, so a repeat of the same text must
    // not bring it back. Only setShowFlag(0) makes that text show again.
    tip.ShowToolTip(QStringLiteral("直方体"));
    EXPECT_EQ(tip.ShowFlag(), 0);
    tip.setShowFlag(0);
    tip.ShowToolTip(QStringLiteral("直方体"));
    EXPECT_EQ(tip.ShowFlag(), 1);
    // Disarms the tip started by the last check, so that it does not open during a later test.
    tip.setShowFlag(0);
    window_->item(QStringLiteral("ToolbarModeSubMenu"), 0)->trigger();
}

TEST_F(CommandsTest, TopmostPlacementTogglesTheHintAndKeepsTheWindowShown) {
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.setGeometry(100, 100, 200, 120);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.isVisible(); }));
    // Qt hides a shown window when its flags change, so the function has to show it again. The
    // size is compared as well, to prove that the change keeps the geometry.
    Qvb_SetTopMost(&dialog, true);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.size(), QSize(200, 120));
    // Taking the hint away changes the flags again, so the dialog could vanish here just as well
    // and its visibility is checked a second time.
    Qvb_SetTopMost(&dialog, false);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog.isVisible());
}
