/*
 * Sets which menu items, tool buttons and selectors of the main window are enabled or checked in
 * each mode. applyUiState closes off the mode being left, sets a common baseline, lets the new
 * mode's branch change it and then updates the panels and toolbar. A later call overrides an
 * earlier one, so the order of the steps decides the result. The rules read shared state such as
 * SplitMode, ScenePath, PartTreeShown and CurrentLayerPart, and a change there shows only when
 * they run again.
 */
#include "common/menustate.h"

#include "common/mainstate.h"
#include "mainwindow.h"
#include "ribbon.h"
#include "shapes/selection.h"

#include "common/autosave.h"
#include "common/baricons.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "common/toolbarlayouts.h"
#include "parts/levwindowform.h"
#include "settings/enginetext.h"
#include "walk/viewdialogs.h"
#include "walk/walkform.h"

#include "vendra.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <charconv>

namespace {

// The exceptions given to setTopMenusEnabled are compared with these spellings; a name that is not
// in the table has no effect there.
const char* const kTopMenus[9] = {"FileMenu", "EditMenu", "LevelMenu",
                                  "DispMenu", "ViewMenu", "WalkThroughMenu",
                                  "PlayMenu", "ToolMenu", "EnvironmentMenu"};

// The shortest decimal text that reads back as the same single-precision number.
QString shortestNumber(float value) {
    // to_chars without a precision gives the shortest form, such as 45 for 45.0f and 0.1 for 0.1f,
    // whatever the locale. 32 characters are enough for any float. It writes no terminating zero,
    // so the length comes from result.ptr.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, result.ptr - text);
}

} // namespace

// ---- Access by name -------------------------------------------------------------------------

void MainWindow::setItemEnabled(const char* name, int index, bool on) {
    if (QAction* action = item(QString::fromLatin1(name), index))
        action->setEnabled(on);
}

void MainWindow::setItemChecked(const char* name, int index, bool on) {
    if (QAction* action = item(QString::fromLatin1(name), index))
        action->setChecked(on);
}

// A missing item counts as disabled.
bool MainWindow::itemEnabled(const char* name, int index) const {
    QAction* action = item(QString::fromLatin1(name), index);
    return action && action->isEnabled();
}

bool MainWindow::itemChecked(const char* name, int index) const {
    QAction* action = item(QString::fromLatin1(name), index);
    return action && action->isChecked();
}

// An excepted menu is left as it is, not set to the opposite. Switching all off except DispMenu
// therefore keeps the state the baseline gave DispMenu.
void MainWindow::setTopMenusEnabled(bool on, std::initializer_list<const char*> except) {
    for (const char* name : kTopMenus) {
        bool excepted = false;
        for (const char* other : except)
            excepted = excepted || qstrcmp(name, other) == 0;
        if (!excepted)
            setItemEnabled(name, -1, on);
    }
}

void MainWindow::setViewSelectorEnabled(bool on) {
    viewNameCombo_->setEnabled(on);
    if (walkBarViewNameCombo_)
        walkBarViewNameCombo_->setEnabled(on);
    for (QLabel* spin : viewSpinBtn_)
        spin->setEnabled(on);
}

void MainWindow::setLayerSelectorEnabled(bool on) {
    partsLayerCombo_->setEnabled(on);
    for (QLabel* spin : layerSpinBtn_)
        spin->setEnabled(on);
    setItemEnabled("PartsLayerListMenu", -1, on);
}

// ---- The application of a mode ---------------------------------------------------------------

void MainWindow::pasteRule() {
    if ((ClipboardKind == 2 && Qvi_CheckPartsBuffer() == 1) ||
        (ClipboardKind == 1 && Qvi_CheckShapeBuffer() == 1))
        setItemEnabled("PasteMenu", -1, true);
}

// Layer part 0 is the root, which has nothing above it to move to, so the items then stay off as
// the baseline left them.
void MainWindow::moveUpRule(bool treeMoveUp) {
    // The hierarchy window's own items follow with that window.
    if (CurrentLayerPart != 0) {
        setItemEnabled("MoveUpMenu", 0, true);
        setItemEnabled("MoveUpMenu", 1, true);
        Lev_SetTopWindowEnabled(true);
        if (treeMoveUp)
            Lev_SetMoveUpEnabled(true);
    }
}

// Walking passes true and false, Recording false and true: while a walk is being recorded, Exit is
// off and Rec shows as pressed.
void MainWindow::setWalkPanelButtons(bool exitOn, bool recording) {
    // The panel exists from the start of a walk-through on.
    Viw_WalkForm* panel = walkForm();
    if (!panel)
        return;
    if (auto* exit = panel->findChild<QPushButton*>(QStringLiteral("ExitCmd")))
        exit->setEnabled(exitOn);
    if (QToolButton* record = panel->button("RecCmd")) {
        record->setEnabled(true);
        record->setChecked(recording);
    }
}

// A zoom drag takes the place of the other two. With zoom 2 only BothViewChange 2 is ticked; with
// zoom 0, orthogonal 1 and perspective 3 each tick their own item. Older ticks are not removed
// here, which is why clearDragChecks runs in the baseline first.
void MainWindow::checkCurrentDragItems() {
    if (ViewDragMode.zoom > 0) {
        setItemChecked("BothViewChange", ViewDragMode.zoom, true);
    } else {
        setItemChecked("OrthogonalViewChange", ViewDragMode.orthogonal, true);
        setItemChecked("PerspectiveViewChange", ViewDragMode.perspective, true);
    }
}

void MainWindow::applyUiState(int16_t m) {
    // Prologue.
    if (InteractionMode == UiMode::Measuring && measureClickCount > 0 && measureClickPane >= 0 &&
        measureClickPane <= 3)
        Qvb_RedrawView(measureClickPane);
    // Open window mode survives only a change to the modes from Selecting to ShapeDialog or to the
    // file browser.
    if (m < UiMode::Selecting || (m > UiMode::ShapeDialog && m != UiMode::FileBrowser)) {
        setItemChecked("OpenWindowMode", -1, false);
        const bool was = ControlEventsOn;
        ControlEventsOn = false;
        if (Ribbon* hole = ribbon(QStringLiteral("OpenWindowModeTB")))
            hole->setChecked(false);
        // Goes back to the former value, not simply to true, so a caller that had already switched
        // the events off keeps them off.
        ControlEventsOn = was;
    }
    // An open viewpoint dialog no longer lets the camera be dragged.
    if (m == UiMode::Viewing)
        Viw_UncheckCameraModeChecks();
    Qvb_AutoSaveScene();
    // The arrow is for modes that have no cursor of their own and only while no shape entry is
    // armed. The check of OpenWindowMode has to come after the block above, which may just have
    // cleared it.
    if (m != UiMode::Viewing && m != UiMode::DragCreation && ArmedShapeEntry == -1 &&
        !itemChecked("OpenWindowMode") && m != UiMode::Measuring)
        setCursor(Qt::ArrowCursor);
    updateTitle();
    // The code above relies on the old mode and the calls below on the new one, so this line must
    // stay between them.
    InteractionMode = m;

    // Baseline.
    setTopMenusEnabled(true);
    Qvb_CheckCreateMenu(-1);
    // While the part tree is shown, the commands in this list are off, as are the entries for
    // writing.
    const bool treeClosed = !PartTreeShown;
    for (const char* name : {"InitMenu", "OpenMenu", "ImageWriteMenu", "PartsLevelViewMenu",
                             "WalkThroughMenu", "PlayMenu"})
        setItemEnabled(name, -1, treeClosed);
    setItemEnabled("WriteMenu", 1, treeClosed);
    setItemEnabled("WriteMenu", 2, treeClosed);
    // This entry also needs a path to write to, so it stays off for a scene that has none.
    setItemEnabled("WriteMenu", 0, !ScenePath.isEmpty() && treeClosed);
    applyUndoCaption();
    setItemChecked("EditModeMenu", -1, false);
    setItemEnabled("DeselectMenu", -1, false);
    Qvb_UpdateViewOutputMenus();
    // SplitMode 0 to 4 is the index of the ticked SplitMenu entry; 5 ticks SplitAMenu instead, so
    // no two are ticked together.
    for (int i = 0; i < 5; ++i)
        setItemChecked("SplitMenu", i, SplitMode == i);
    setItemChecked("SplitAMenu", 0, SplitMode == 5);
    for (const char* name :
         {"ModelCreateMenu", "AllocateMenu", "LockMenu", "CutMenu", "PasteMenu", "DeleteMenu",
          "SetColorMenu", "SetTextureMenu", "VrmlAnchorMenu", "VrmlInlineMenu", "SetAttributeMenu",
          "SetObjectMenu", "ModelActionMenu", "RouteMenu", "SensorMenu"})
        setItemEnabled(name, -1, false);
    setItemEnabled("CopyMenu", 0, false);
    setItemEnabled("CopyMenu", 1, false);
    // The grid mode is a set of bits; only the snap bit counts for this tick.
    setItemChecked("AlignToGridMenu", -1, (Qvi_GetGridMode() & GRID_SNAP) != 0);
    setItemChecked("GravityMenu", -1, GravityOn);
    for (const char* name : {"AlignModelMenu", "MoveDownMenu", "SetTransparentToPartsMenu"})
        setItemEnabled(name, -1, false);
    setItemEnabled("MoveUpMenu", 0, false);
    setItemEnabled("MoveUpMenu", 1, false);
    Lev_SetTopWindowEnabled(false);
    // Must run before the branch, where checkCurrentDragItems ticks the drags now in use.
    clearDragChecks();
    for (int i = 1; i <= 2; ++i) {
        setItemEnabled("BothViewChange", i, true);
        setItemEnabled("OrthogonalViewChange", i, true);
    }
    for (int i = 1; i <= 8; ++i)
        setItemEnabled("PerspectiveViewChange", i, true);
    for (const char* name : {"ViewDatabase", "ExitWalkThrough", "RegisterWalkThrough",
                             "StopRegister", "WalkThroughPanel", "ExitPlay", "PlayWalkPanel"})
        setItemEnabled(name, -1, false);
    recCmd_->setEnabled(false);
    setViewSelectorEnabled(false);
    setItemEnabled("WalkThrough", -1, true);
    // SpeedMenu and FovyMenu have to exist, since they are used here without the null check that
    // setItemEnabled makes.
    QAction* speed = item(QStringLiteral("SpeedMenu"));
    speed->setEnabled(false);
    speed->setText(QStringLiteral("速度(5) (&V)"));
    QAction* fovy = item(QStringLiteral("FovyMenu"));
    fovy->setEnabled(false);
    // The caption carries the current angle: 45 gives 画角(45°) (&F).
    fovy->setText(QStringLiteral("画角(") + shortestNumber(currentViewCopy_.fieldOfView) +
                  QStringLiteral("°) (&F)"));
    setItemEnabled("WalkUndoMenu", -1, false);
    // Playing, editing or removing a path needs at least one path, and none of these is offered
    // while a path is being edited.
    const bool walks = Qvi_GetPathNum() >= 1 && m != UiMode::WalkPathEditing;
    for (const char* name : {"PlayWalkThrough", "LeadPointEdit", "AVIOutputMenu", "RemoveLead"})
        setItemEnabled(name, -1, walks);
    for (QToolButton* button : {playCmd_, rewCmd_, cueCmd_})
        button->setEnabled(walks);
    setItemEnabled("CreateLead", -1, true);
    // This replaces the off state given to ViewDatabase above. Registering and deleting views are
    // likewise for the root layer only, and deleting also needs a view name to exist.
    const bool rootLayer = CurrentLayerPart == 0;
    setItemEnabled("ViewDatabase", -1, rootLayer);
    setItemEnabled("RegisterView", -1, rootLayer);
    {
        EngineString name;
        setItemEnabled("DeleteViewMenu", -1, rootLayer && Qvi_GetViewNameTop(1, name.ref()) != -1);
    }
    setItemEnabled("MeasureMenu", -1, true);
    setItemChecked("MeasureMenu", -1, false);
    setItemEnabled("PartsOriginMenu", -1, false);
    setItemEnabled("OpenWindowMode", -1, false);
    setLayerSelectorEnabled(false);
    setItemEnabled("PartsDispModeSelectMenu", -1, false);
    setItemEnabled("AddPartsToListMenu", -1, false);
    setItemEnabled("ToolbarSetMenu", -1, ToolbarMode == 0);
    setItemEnabled("AttrSumMenu", -1, true);
    setItemEnabled("AllViewMenu", 1, true);
    setItemEnabled("AllViewMenu", 2, true);

    // Branch of the mode.
    const SelectionStateRecord& selection = SelectionState;
    // These two serve items without a number; numbered ones such as CopyMenu need their own calls.
    auto enable = [this](std::initializer_list<const char*> names) {
        for (const char* name : names)
            setItemEnabled(name, -1, true);
    };
    auto disable = [this](std::initializer_list<const char*> names) {
        for (const char* name : names)
            setItemEnabled(name, -1, false);
    };
    // Brings back the selectors that the baseline switched off, for the modes in which the scene
    // itself is edited.
    auto editingSelectors = [this] {
        setItemEnabled("OpenWindowMode", -1, true);
        setViewSelectorEnabled(true);
        setItemEnabled("PartsDispModeSelectMenu", -1, true);
        setLayerSelectorEnabled(true);
    };
    switch (m) {
    case UiMode::Viewing:
        Qvb_EnableFileCommands(true);
        // -1 means nothing is selected, so either a part or a model is enough.
        setItemEnabled("DeselectMenu", -1, selection.parts != -1 || selection.model != -1);
        enable({"ModelCreateMenu"});
        pasteRule();
        moveUpRule();
        checkCurrentDragItems();
        // Comes after the file commands have been enabled, because an open camera dialog of these
        // kinds closes the whole menus again.
        if (CameraDialogKind == 1 || CameraDialogKind == 2)
            disable({"FileMenu", "EditMenu", "LevelMenu", "WalkThroughMenu"});
        editingSelectors();
        Qvb_SetDragCursors();
        break;
    case UiMode::Selecting:
        setItemChecked("EditModeMenu", -1, true);
        enable({"ModelCreateMenu", "SensorMenu"});
        pasteRule();
        moveUpRule();
        editingSelectors();
        break;
    case UiMode::PartSelected:
        setItemChecked("EditModeMenu", -1, true);
        // Unlike a selected shape, a part gets both copy entries and can be moved down a layer,
        // but colour and texture stay off.
        enable({"DeselectMenu", "ModelCreateMenu", "AllocateMenu", "CutMenu", "LockMenu",
                "DeleteMenu", "SetAttributeMenu", "SetObjectMenu", "AlignModelMenu",
                "ModelActionMenu", "RouteMenu", "MoveDownMenu", "SetTransparentToPartsMenu",
                "AddPartsToListMenu", "VrmlAnchorMenu", "VrmlInlineMenu", "SensorMenu",
                "PartsOriginMenu"});
        setItemEnabled("CopyMenu", 0, true);
        setItemEnabled("CopyMenu", 1, true);
        editingSelectors();
        pasteRule();
        moveUpRule();
        break;
    case UiMode::PartDialog:
    case UiMode::ShapeDialog:
        setItemChecked("EditModeMenu", -1, true);
        setTopMenusEnabled(false, {"DispMenu"});
        // MeasureMenu is not among the nine top menus, so it has to be switched off separately.
        disable({"MeasureMenu"});
        break;
    case UiMode::ShapeSelected:
        setItemChecked("EditModeMenu", -1, true);
        // A shape gets colour and texture, which a part does not. RouteMenu, SetObjectMenu,
        // MoveDownMenu and the second copy entry stay off.
        enable({"DeselectMenu", "ModelCreateMenu", "AllocateMenu", "CutMenu", "LockMenu",
                "DeleteMenu", "SetColorMenu", "SetTextureMenu", "VrmlAnchorMenu", "VrmlInlineMenu",
                "AlignModelMenu", "SensorMenu"});
        setItemEnabled("CopyMenu", 0, true);
        editingSelectors();
        pasteRule();
        moveUpRule();
        break;
    case UiMode::LightEditing:
    case UiMode::SensorDialog:
        setTopMenusEnabled(false, {"DispMenu"});
        disable({"MeasureMenu"});
        break;
    case UiMode::ViewpointDialog:
        setTopMenusEnabled(false, {"DispMenu", "ViewMenu"});
        // ViewMenu stays available here, so its state alone does not stop these commands, which
        // the baseline enables in the root layer.
        disable({"DeleteViewMenu", "RegisterView", "MeasureMenu"});
        break;
    case UiMode::ColourDialog:
        disable({"FileMenu", "EditMenu", "ViewMenu", "WalkThroughMenu", "PlayMenu",
                 "EnvironmentMenu", "MeasureMenu"});
        break;
    case UiMode::ColourPanel:
        setItemChecked("EditModeMenu", -1, true);
        setItemEnabled("DeselectMenu", -1, false);
        setTopMenusEnabled(false, {"DispMenu"});
        disable({"MeasureMenu"});
        break;
    case UiMode::VideoOutput:
        disable({"FileMenu", "EditMenu", "ViewMenu", "DispMenu", "ToolMenu", "LevelMenu",
                 "EnvironmentMenu", "ExitWalkThrough", "RegisterWalkThrough", "LeadPointEdit",
                 "RemoveLead"});
        recCmd_->setEnabled(false);
        // The baseline may have left both off, the first because the part tree is shown and the
        // second because there is no path.
        enable({"WalkThroughMenu", "AVIOutputMenu"});
        break;
    case UiMode::FileBrowser:
    case UiMode::RenderOutput:
        setTopMenusEnabled(false);
        break;
    case UiMode::DragCreation:
        disable({"FileMenu"});
        enable({"ModelCreateMenu", "OpenWindowMode"});
        // Replaces the -1 of the baseline with the type of the shape being dragged out.
        Qvb_CheckCreateMenu(CreateDragState.shapeType);
        // A model counts only together with one of its shapes: part -1, model 4 and shape -1
        // leaves the editing commands off.
        if (selection.parts != -1 || (selection.model != -1 && selection.shape != -1)) {
            enable({"DeselectMenu", "AllocateMenu", "CutMenu", "LockMenu", "DeleteMenu",
                    "SetColorMenu", "SetTextureMenu", "AlignModelMenu"});
            setItemEnabled("CopyMenu", 0, true);
        }
        pasteRule();
        // The only mode that also enables moving up in the hierarchy window.
        moveUpRule(true);
        setViewSelectorEnabled(true);
        setLayerSelectorEnabled(true);
        enable({"PartsDispModeSelectMenu"});
        disable({"MeasureMenu"});
        break;
    case UiMode::WalkPathEditing:
        checkCurrentDragItems();
        disable({"FileMenu", "EditMenu", "LevelMenu", "EnvironmentMenu", "WalkThroughMenu",
                 "PlayMenu", "MeasureMenu"});
        // The prologue has set the arrow for this mode, so the drag cursors have to be set after
        // it.
        Qvb_SetDragCursors();
        break;
    case UiMode::Walking:
        Qvb_EnableFileCommands(false);
        enable({"WalkThroughPanel", "SpeedMenu", "FovyMenu", "WalkHomeMenu", "ExitWalkThrough",
                "RegisterWalkThrough"});
        walkExitCmd_->setEnabled(true);
        recCmd_->setEnabled(true);
        recCmd_->setChecked(false);
        setWalkPanelButtons(true, false);
        // Only the two lists of view names come on. setViewSelectorEnabled would enable the spin
        // labels as well.
        viewNameCombo_->setEnabled(true);
        walkBarViewNameCombo_->setEnabled(true);
        disable({"LeadPointEdit", "CreateLead", "RemoveLead", "AVIOutputMenu", "EditMenu",
                 "LevelMenu", "DispMenu", "ViewDatabase", "DeleteViewMenu", "ToolMenu",
                 "EnvironmentMenu", "WalkUndoMenu", "WalkThrough"});
        // The baseline enables these drags for every mode, so a walk has to take them back.
        for (int i = 1; i <= 2; ++i) {
            setItemEnabled("BothViewChange", i, false);
            setItemEnabled("OrthogonalViewChange", i, false);
        }
        for (int i = 1; i <= 8; ++i)
            setItemEnabled("PerspectiveViewChange", i, false);
        break;
    case UiMode::Playback:
        Qvb_EnableFileCommands(false);
        setItemChecked("WalkThroughPanel", -1, false);
        enable({"SpeedMenu", "FovyMenu", "WalkHomeMenu", "ExitPlay", "PlayWalkPanel"});
        disable({"LeadPointEdit", "CreateLead", "RemoveLead", "AVIOutputMenu", "PlayWalkThrough"});
        // FileMenu stays open, but the call above has asked for the file commands to be off.
        setTopMenusEnabled(false, {"FileMenu", "WalkThroughMenu", "PlayMenu"});
        break;
    case UiMode::Recording:
        enable({"WalkThroughPanel", "SpeedMenu", "FovyMenu", "WalkHomeMenu", "StopRegister",
                "WalkUndoMenu"});
        recCmd_->setEnabled(true);
        recCmd_->setChecked(true);
        setViewSelectorEnabled(true);
        disable({"ExitWalkThrough", "RegisterWalkThrough", "PlayWalkThrough", "RemoveLead",
                 "LeadPointEdit", "CreateLead", "AVIOutputMenu", "WalkThrough"});
        walkExitCmd_->setEnabled(false);
        setWalkPanelButtons(false, true);
        // With at least one path the baseline has enabled these three buttons, which must not work
        // during a recording.
        for (QToolButton* button : {playCmd_, rewCmd_, cueCmd_})
            button->setEnabled(false);
        setTopMenusEnabled(false, {"WalkThroughMenu", "PlayMenu"});
        break;
    case UiMode::Measuring:
        disable({"ViewMenu", "ViewDatabase", "RegisterView", "AttrSumMenu"});
        setItemEnabled("AllViewMenu", 1, false);
        setItemEnabled("AllViewMenu", 2, false);
        setItemChecked("MeasureMenu", -1, true);
        break;
    // A mode without a branch simply keeps the baseline.
    default:
        break;
    }

    // Epilogue.
    if (StartMode == 1)
        Qvb_ShowEditingUi(false);
    Qvb_ShowStatusPanels(InteractionMode);
    if (ToolbarSyncOn)
        Qvb_SyncToolbarState(InteractionMode);
    // Any change of mode, even to the same one, disarms the pick cycle.
    SelectionState.pickCycleArmed = false;
    // Ray tracing and VRML output need something to write: a child part under the root, or a shape
    // in the root part's own model. A model index of -1 means the root has no model. This runs
    // after the branch, so an empty scene switches both off even if the branch has enabled them.
    if (InteractionMode >= UiMode::Viewing && InteractionMode <= UiMode::ShapeDialog) {
        bool content = Qvi_GetChildPartsNum(0) != 0;
        if (!content) {
            const int32_t model = Qvi_GetPartsModelIndex(0);
            content = model != -1 && Qvi_GetShapeNum(model) > 0;
        }
        setItemEnabled("RaytraceFileMenu", -1, content);
        setItemEnabled("WriteVRMLMenu", -1, content);
    }
}

// Undoing in the tree and in the scene shares one caption for the same kind of edit: Paste and
// TreePaste both give 元に戻す(&U)貼り付け. With nothing to undo the suffix is empty and the item is
// disabled.
void MainWindow::applyUndoCaption() {
    const char* suffix = nullptr;
    switch (UndoKind) {
    case UndoEdit::None:
        suffix = "";
        break;
    case UndoEdit::Paste:
    case UndoEdit::TreePaste:
        suffix = "貼り付け";
        break;
    case UndoEdit::Cut:
    case UndoEdit::TreeCut:
        suffix = "切り取り";
        break;
    case UndoEdit::Placement:
        suffix = "配置";
        break;
    case UndoEdit::PerspectiveView:
    case UndoEdit::PlanViews:
    case UndoEdit::AllViews:
        suffix = "視点変更";
        break;
    case UndoEdit::PartTexture:
    case UndoEdit::ShapeTexture:
    case UndoEdit::Texture:
        suffix = "ﾃｸｽﾁｬ";
        break;
    case UndoEdit::Delete:
    case UndoEdit::TreeDelete:
        suffix = "削除";
        break;
    case UndoEdit::PartColour:
    case UndoEdit::ShapeColour:
        suffix = "色";
        break;
    case UndoEdit::LayerChange:
    case 18:
        suffix = "階層";
        break;
    default:
        return; // the caption and state stay as the last apply left them
    }
    QAction* undo = item(QStringLiteral("UndoMenu"));
    // The suffixes are plain char strings holding UTF-8, so they need fromUtf8; fromLatin1 would
    // garble them.
    undo->setText(QStringLiteral("元に戻す(&U)") + QString::fromUtf8(suffix));
    undo->setEnabled(UndoKind != UndoEdit::None);
}

// With on false everything named here goes off. With on true the entries for a new scene, opening
// and writing still need the part tree to be closed.
void MainWindow::enableFileCommands(bool on) {
    const bool treeClosed = !PartTreeShown;
    for (const char* name : {"InitMenu", "OpenMenu", "ImageWriteMenu"})
        setItemEnabled(name, -1, on && treeClosed);
    setItemEnabled("WriteMenu", 1, on && treeClosed);
    setItemEnabled("WriteMenu", 2, on && treeClosed);
    for (const char* name :
         {"OpenScriptMenu", "ReadMenu", "ReadQzMenu", "ReadDxfMenu", "WriteVRMLMenu",
          "CopyClipboardMenu", "PrinterSetMenu", "PrintMenu", "RaytraceFileMenu", "AttrSumMenu"})
        setItemEnabled(name, -1, on);
    setItemEnabled("WriteMenu", 0, on);
    for (int i = 0; i < kAutoSaveEntries; ++i)
        setItemEnabled("AutoSaveFile", i, on);
    for (int i = 0; i <= 7; ++i)
        setItemEnabled("OpenFileName", i, on);
    // Has to follow the line that sets the entry to on. In the end it is enabled only if on is
    // true, the scene has a path and the part tree is closed.
    if (ScenePath.isEmpty() || PartTreeShown)
        setItemEnabled("WriteMenu", 0, false);
}

// Entry i of CopyClipboard stands for pane i. SplitMode 4 offers all four panes, 5 only panes 2
// and 3, and 0 to 3 just the pane of that number, so SplitMode 2 leaves only entry 2. A pane
// without width or height is never offered.
void MainWindow::updateViewOutputMenus() {
    auto hasArea = [this](int view) {
        const QSize size = areaSize(view);
        return size.width() > 0 && size.height() > 0;
    };
    if (SplitMode == 5) {
        setItemEnabled("CopyClipboard", 0, false);
        setItemEnabled("CopyClipboard", 1, false);
        setItemEnabled("CopyClipboard", 2, hasArea(2));
        setItemEnabled("CopyClipboard", 3, hasArea(3));
    } else {
        for (int i = 0; i < 4; ++i)
            setItemEnabled("CopyClipboard", i, (SplitMode == 4 || SplitMode == i) && hasArea(i));
    }
    // The button follows the current state of PrintMenu, so that must be set before this runs;
    // pane 3 must be shown as well.
    if (QToolButton* print = toolbarButton(QStringLiteral("Print")))
        print->setEnabled(itemEnabled("PrintMenu") && Qvb_IsViewShown(3));
}
