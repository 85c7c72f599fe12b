// Command dispatch: every menu item's Click runs here, and the standard toolbar's buttons, the
// ribbons, the popup menu of the drawing areas and the keys find the menu item that stands for
// their command and run it. The frame of a command handler is one procedure for every handler.
#include "mainwindow.h"

#include "appearance/palettestrip.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "ribbon.h"

#include "shapes/selection.h"
#include "walk/viwnameforms.h"

#include "files/exportcommands.h"
#include "files/filmrecording.h"
#include "files/printing.h"

#include "common/commandhelp.h"
#include "common/redraw.h"
#include "common/tooltipform.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"

#include "surfacewindow.h"
#include "vendra.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// A toolbar key and the item it runs.
struct KeyCommand {
    const char* key;
    const char* item;
    // Handed to the handler as it stands. -1 goes to items without an index, whose handlers ignore
    // the argument.
    int index;
};

// toolbarButtonClick searches from the top and takes the first match, so a key must appear only
// once. Several keys may share one item and differ by index, as OverWrite, Write and PartsWrite do
// with WriteMenu 0, 1 and 2. The shape keys, CameraRead and PartsDispMode are handled in
// toolbarButtonClick itself.
const KeyCommand kToolbarCommands[] = {
    {"Init", "InitMenu", -1},
    {"Open", "OpenMenu", -1},
    {"OpenQzs", "OpenScriptMenu", -1},
    {"ReadQz", "ReadQzMenu", -1},
    {"ReadDxf", "ReadDxfMenu", -1},
    {"OverWrite", "WriteMenu", 0},
    {"Write", "WriteMenu", 1},
    {"PartsWrite", "WriteMenu", 2},
    {"VrmlWrite", "WriteVRMLMenu", -1},
    {"ImageWrite", "ImageWriteMenu", -1},
    {"Print", "PersPrintMenu", -1},
    {"AtrTotal", "AttrSumMenu", -1},
    {"End", "QuitMenu", -1},
    {"Undo", "UndoMenu", -1},
    {"EditMode", "EditModeMenu", -1},
    {"Deselect", "DeselectMenu", -1},
    {"Allocate", "AllocateMenu", -1},
    {"Origin", "PartsOriginMenu", -1},
    {"Cut", "CutMenu", -1},
    {"Copy", "CopyMenu", 0},
    {"LinkCopy", "CopyMenu", 1},
    {"Paste", "PasteMenu", -1},
    {"Delete", "DeleteMenu", -1},
    {"SetColor", "SetColorMenu", -1},
    {"SetTexture", "SetTextureMenu", -1},
    {"Anchor", "VrmlAnchorMenu", -1},
    {"Inline", "VrmlInlineMenu", -1},
    {"SetAttribute", "SetAttributeMenu", -1},
    {"SetObject", "SetObjectMenu", -1},
    {"ModelAction", "ModelActionMenu", -1},
    {"RouteSet", "RouteMenu", -1},
    {"SensorSet", "SensorMenu", -1},
    {"AlignToGrid", "AlignToGridMenu", -1},
    {"AxisXY", "PersAxisSetMenu", 0},
    {"AxisXZ", "PersAxisSetMenu", 1},
    {"AxisYZ", "PersAxisSetMenu", 2},
    {"CreateChildParts", "CreateChildPartsMenu", -1},
    {"MoveTop", "MoveUpMenu", 0},
    {"MoveUp", "MoveUpMenu", 1},
    {"MoveDown", "MoveDownMenu", -1},
    {"FrontView", "SplitMenu", 0},
    {"SideView", "SplitMenu", 1},
    {"TopView", "SplitMenu", 2},
    {"PersView", "SplitMenu", 3},
    {"AllView", "SplitMenu", 4},
    {"AllView1", "AllViewMenu", 1},
    {"AllView2", "AllViewMenu", 2},
    {"ShadingMode", "ShadingModeMenu", -1},
    {"TextureMode", "TextureModeMenu", -1},
    {"GridMode", "GridModeMenu", -1},
    {"ZoomIn", "BothViewChange", 1},
    {"ZoomOut", "BothViewChange", 2},
    {"Scroll", "OrthogonalViewChange", 1},
    {"CameraDrag", "OrthogonalViewChange", 2},
    {"HorzViewChange", "PerspectiveViewChange", 1},
    {"VertViewChange", "PerspectiveViewChange", 2},
    {"Rotate", "PerspectiveViewChange", 3},
    {"Move", "PerspectiveViewChange", 4},
    {"Look", "PerspectiveViewChange", 5},
    {"Zoom", "PerspectiveViewChange", 6},
    {"Bank", "PerspectiveViewChange", 7},
    {"ViewRotate", "PerspectiveViewChange", 8},
    {"CameraSet", "RegisterView", -1},
    {"CameraDel", "DeleteViewMenu", -1},
    {"Walk", "WalkThrough", -1},
    {"Path", "LeadPointEdit", -1},
    {"ColorEdit", "ColorEditMenu", -1},
    {"PartsLevelView", "PartsLevelViewMenu", -1},
    {"ViewEasySet", "ViewEasySetMenu", -1},
    {"ViewNumericSet", "ViewNumericSetMenu", -1},
    {"Light", "LightMenu", -1},
    {"GeneralProperty", "EnvMenu", -1},
    {"Gravity", "GravityMenu", -1},
    // Not in menu order: right is +X (index 2), left -X (index 3).
    {"AlignFront", "AlignModelToMenu", 0},
    {"AlignBack", "AlignModelToMenu", 1},
    {"AlignRight", "AlignModelToMenu", 2},
    {"AlignLeft", "AlignModelToMenu", 3},
    {"AlignUp", "AlignModelToMenu", 4},
    {"AlignDown", "AlignModelToMenu", 5},
    {"OpenWindowMode", "OpenWindowMode", -1},
    {"MeasureMode", "MeasureMenu", -1},
    {"TwoSideView", "SplitAMenu", 0},
};

// The ribbons' own texts; the others take their menu item's caption.
struct RibbonTip {
    const char* ribbon;
    int index;
    // Japanese text, so it is read with fromUtf8; the ribbon names are plain ASCII and go through
    // fromLatin1.
    const char* text;
};

// A ribbon is found by name and index together, so the index must be the one the ribbon was made
// with. AllViewMenuTB counts from 0, for instance, while BothViewChangeTB counts from 1.
const RibbonTip kRibbonTips[] = {
    {"EditModeMenuTB", -1, "選択モード"},
    {"DeselectMenuTB", -1, "選択解除"},
    {"UndoMenuTB", -1, "元に戻す"},
    {"ViewEasySetMenuTB", -1, "視点設定"},
    {"RegisterViewTB", -1, "視点登録"},
    {"GridModeMenuTB", -1, "グリッド表示"},
    {"MeasureMenuTB", -1, "メジャー機能"},
    {"TextureModeMenuTB", -1, "テクスチャ表示"},
    {"ShadingModeMenuTB", -1, "シェイディング表示"},
    {"AlignToGridMenuTB", -1, "グリッドに吸着"},
    {"OpenWindowModeTB", -1, "壁穴あけモード"},
    {"WizardTB", -1, "ウィザード起動"},
    {"PrintMenuTB", -1, "パース図印刷"},
    {"SplitBMenuTB", 0, "パース図表示"},
    {"SplitAMenuTB", 0, "２面表示"},
    {"SplitAMenuTB", 1, "三面図"},
    {"WalkThroughTB", -1, "ウォークスルーモード"},
    {"CreateChildPartsMenuTB", -1, "下層パーツの作成"},
    {"MoveDownMenuTB", -1, "このパーツ階層へ移る"},
    {"PartsDispModeSelectTB", -1, "非表示階層の表示方法"},
    {"BothViewChangeTB", 1, "拡大"},
    {"BothViewChangeTB", 2, "縮小"},
    {"OrthogonalViewChangeTB", 1, "スクロール"},
    {"OrthogonalViewChangeTB", 2, "視点ドラッグ"},
    {"AllViewMenuTB", 0, "三面図全体表示"},
    {"AllViewMenuTB", 1, "パース図全体表示"},
    {"MoveUpMenuTB", 0, "最上層のパーツ階層へ移る"},
    {"MoveUpMenuTB", 1, "上のパーツ階層へ移る"},
    {"PerspectiveViewChangeTB", 1, "水平移動"},
    {"PerspectiveViewChangeTB", 2, "垂直移動"},
    {"PerspectiveViewChangeTB", 4, "視線方向へ移動"},
    {"PerspectiveViewChangeTB", 5, "視線方向の変更"},
    {"PerspectiveViewChangeTB", 8, "選択オブジェクト周りに回転"},
    {"ModelCreateTB", 0, "床／天井"},
    {"ModelCreateTB", 1, "壁"},
    {"ModelCreateTB", 2, "屋根"},
    {"ModelCreateTB", 3, "球"},
    {"ModelCreateTB", 4, "直方体"},
    {"ModelCreateTB", 5, "円柱／円錐"},
    {"ModelCreateTB", 6, "角柱／角錐"},
    {"ModelCreateTB", 7, "輪"},
    {"ModelCreateTB", 8, "回転体"},
    {"ModelCreateTB", 9, "押し出し"},
    {"ModelCreateTB", 10, "掃引体"},
};

// The ribbons that show their menu item's caption, and that item.
struct CaptionTip {
    const char* ribbon;
    int index;
    const char* item;
    int itemIndex;
};

// WriteMenuTB shows the caption of WriteMenu 0, the same entry that ribbonClick runs for it.
const CaptionTip kCaptionTips[] = {
    {"InitMenuTB", -1, "InitMenu", -1},
    {"OpenMenuTB", -1, "OpenMenu", -1},
    {"WriteMenuTB", -1, "WriteMenu", 0},
};

// A caption without its accelerator ("(&X)" or "&") and without the dots of a dialog.
QString plainCaption(QString caption) {
    // This has to run before the loose "&" is removed, or the pattern would no longer match and
    // "(O)" would stay in the text. "開く(&O)..." becomes "開く...", then loses its dots one by one
    // and ends as "開く". Being static, the expression is built once.
    static const QRegularExpression accelerator(QStringLiteral("\\s*\\(&.\\)"));
    caption.remove(accelerator);
    // Handles the other form, where the mark stands inside the word: "&Open" becomes "Open".
    caption.remove(u'&');
    while (caption.endsWith(u'.'))
        caption.chop(1);
    return caption.trimmed();
}

// Help keys by axis index 0 to 2, in the order of the PersAxisSetMenu items.
const char* const kAxisKeys[3] = {"AxisXY", "AxisXZ", "AxisYZ"};
// The drag modes count from 1, so entry 0 only fills the place. The PerspectiveViewChange handler
// turns away anything outside 1 to 8 before it reads this array.
const char* const kPerspectiveKeys[9] = {
    "", "HorzViewChange", "VertViewChange", "Rotate", "Move", "Look", "Zoom", "Bank", "ViewRotate"};

// A new zoom or drag mode ends what the user was doing and leaves the views to look at, but a
// walk path edited in the schedule editor stays edited: its menus stay locked and its drags
// still move the path's views.
int16_t viewingUnlessEditingAWalk() {
    // This changes InteractionMode at once, before the command frame runs. The callers pass the
    // result on as the frame's mode, so during a walk edit the frame applies WalkPathEditing again
    // rather than Viewing.
    if (InteractionMode != UiMode::WalkPathEditing)
        InteractionMode = UiMode::Viewing;
    return InteractionMode;
}

} // namespace

// ---- The frame of a command --------------------------------------------------------------------

void MainWindow::Mai_RunCommand(const CommandFrame& frame) {
    // The steps run in a fixed order: disarm, help, deselect, work, flags, mode, redraw. Each
    // field switches one step on, so a frame that sets none of them still applies the current mode
    // again.
    if (frame.disarm)
        ArmedShapeEntry = -1;
    if (frame.helpKey)
        Qvb_ShowCommandHelp(QString::fromLatin1(frame.helpKey));
    // Comes before the work, so a command that sets both this and work finds the selection already
    // cleared.
    if (frame.endsSelection)
        Mdl_DeselectAll();
    if (frame.work)
        frame.work();
    if (frame.modifiesScene)
        SceneModified = 1;
    // None keeps the kind recorded by an earlier command, so a command that only changes the view
    // doesn't overwrite what Undo refers to.
    if (frame.undoKind != UndoEdit::None)
        UndoKind = frame.undoKind;
    // InteractionMode is read after the work, so a mode that the work has set is the one applied
    // when the frame names none.
    Qvb_ApplyUiState(frame.mode >= 0 ? frame.mode : InteractionMode);
    // Last, so the views are drawn with the work done and the mode applied.
    if (frame.redraw)
        Qvb_RedrawViews();
}

void MainWindow::menuClick(const QString& name, int index) {
    // Emitted before the lookup, so listeners hear of the command before it takes effect, and also
    // of names that have no handler.
    emit commandRun(name, index);
    // A name without a handler is no error; the command then does nothing.
    const auto handler = handlers_.constFind(name);
    if (handler != handlers_.constEnd())
        (*handler)(index);
}

// Fills the table that menuClick searches. If a name is entered twice the later handler is the one
// found, so the order of the install calls matters wherever names overlap.
void MainWindow::installCommandHandlers() {
    auto on = [this](const char* name, std::function<void(int)> handler) {
        handlers_.insert(QString::fromLatin1(name), std::move(handler));
    };
    on("QuitMenu", [this](int) { QuitMenu_Click(); });
    on("InitMenu", [this](int) { InitMenu_Click(); });
    on("OpenMenu", [this](int) { OpenMenu_Click(); });
    installFileCommands();
    on("WalkThrough", [this](int) { WalkThrough_Click(); });
    installWalkHandlers();
    on("SplitMenu", [this](int index) { SplitMenu_Click(index); });
    on("SplitAMenu", [this](int index) { SplitAMenu_Click(index); });
    on("ResetSplitMenu", [this](int) { ResetSplitMenu_Click(); });
    // Returns to the selecting mode but keeps the selection; DeselectMenu below goes to the same
    // mode and clears it.
    on("EditModeMenu", [this](int) {
        Mai_RunCommand(
            {.disarm = true, .helpKey = "EditMode", .mode = UiMode::Selecting, .redraw = false});
    });
    on("DeselectMenu", [this](int) {
        Mai_RunCommand({.disarm = true,
                        .helpKey = "Deselect",
                        .endsSelection = true,
                        .mode = UiMode::Selecting});
    });
    on("UndoMenu", [this](int) {
        // The undo runs the opposite edit; the sentence follows it and names the kind undone.
        Qvb_ApplyUiState(InteractionMode);
        Qvb_ShowCommandHelp(QStringLiteral("Undo"));
    });
    on("OpenWindowMode", [this](int) {
        // The check mark is the state itself; the ribbon is only made to follow it.
        setItemChecked("OpenWindowMode", -1, !itemChecked("OpenWindowMode"));
        // Pressing the ribbon from code can raise its click event, which would run the command
        // again and flip the mark back. Events are off meanwhile, and the earlier value is
        // restored rather than true, so a caller that had already switched them off keeps them
        // off.
        const bool was = ControlEventsOn;
        ControlEventsOn = false;
        ribbon(QStringLiteral("OpenWindowModeTB"))->setChecked(itemChecked("OpenWindowMode"));
        ControlEventsOn = was;
        Mai_RunCommand({.redraw = false});
    });
    on("ModelCreate", [this](int index) { ModelCreate_Click(index); });
    // The apply clears the check marks of the drag modes it finds; the mark of the mode being
    // left goes here, before the word changes.
    on("BothViewChange", [this](int index) {
        clearDragChecks();
        // 1 zooms in and 2 zooms out. The orthogonal and perspective drag modes keep their values
        // beneath it.
        ViewDragMode.zoom = int16_t(index);
        const int16_t mode = viewingUnlessEditingAWalk();
        Mai_RunCommand({.disarm = true,
                        .helpKey = index == 1 ? "ZoomIn" : "ZoomOut",
                        .mode = mode,
                        .redraw = false});
    });
    on("OrthogonalViewChange", [this](int index) {
        clearDragChecks();
        // A zoom above 0 counts as the active drag mode, so choosing a scroll or camera drag has
        // to end it. The perspective mode keeps its value, because the two kinds of view each have
        // their own.
        ViewDragMode.zoom = 0;
        ViewDragMode.orthogonal = int16_t(index);
        const int16_t mode = viewingUnlessEditingAWalk();
        Mai_RunCommand({.disarm = true,
                        .helpKey = index == 1 ? "Scroll" : "CameraDrag",
                        .mode = mode,
                        .redraw = false});
    });
    on("PerspectiveViewChange", [this](int index) {
        // Protects the read of kPerspectiveKeys, which has nine entries, and keeps an impossible
        // drag mode out of ViewDragMode.
        if (index < 1 || index > 8)
            return;
        clearDragChecks();
        ViewDragMode.zoom = 0;
        ViewDragMode.perspective = int16_t(index);
        const int16_t mode = viewingUnlessEditingAWalk();
        Mai_RunCommand(
            {.disarm = true, .helpKey = kPerspectiveKeys[index], .mode = mode, .redraw = false});
    });
    on("PersAxisSetMenu", [this](int index) {
        if (index < 0 || index > 2)
            return;
        PerspectiveAxis = index;
        // Sets all three marks from the index, so exactly one is on whatever they showed before.
        for (int i = 0; i < 3; ++i)
            setItemChecked("PersAxisSetMenu", i, i == index);
        Mai_RunCommand({.helpKey = kAxisKeys[index], .redraw = false});
    });
    on("PartsDispModeSelect", [this](int index) {
        if (index < 0 || index > 2)
            return;
        PartsDispMode = index;
        for (int i = 0; i < 3; ++i)
            setItemChecked("PartsDispModeSelect", i, i == index);
        // The engine must know the new display mode before the frame below redraws the views.
        Qvi_SetPartsDispMode(index);
        Mai_RunCommand({});
    });
    on("ToolbarModeSubMenu", [this](int index) { ToolbarModeSubMenu_Click(index); });
    // The exclusive-or flips the snap bit alone and leaves the other bits of the grid mode as they
    // were, so one command switches snapping on and off.
    on("AlignToGridMenu", [this](int) {
        Mai_RunCommand({.helpKey = "AlignToGrid",
                        .work = [] { Qvi_SetGridMode(Qvi_GetGridMode() ^ GRID_SNAP); },
                        .redraw = false});
    });
    on("GridModeMenu", [this](int) {
        // The mark is the only thing changed here; the frame then applies the mode again and
        // redraws.
        setItemChecked("GridModeMenu", -1, !itemChecked("GridModeMenu"));
        Mai_RunCommand({});
    });
    on("ShadingModeMenu", [this](int) {
        Qvb_ShowCommandHelp(QStringLiteral("ShadingMode"));
        setItemChecked("ShadingModeMenu", -1, !itemChecked("ShadingModeMenu"));
        Mai_RunCommand({});
    });
    on("TextureModeMenu", [this](int) {
        Qvb_ShowCommandHelp(QStringLiteral("TextureMode"));
        setItemChecked("TextureModeMenu", -1, !itemChecked("TextureModeMenu"));
        Mai_RunCommand({});
    });
    on("GravityMenu", [this](int) {
        GravityOn = !GravityOn;
        Mai_RunCommand({.redraw = false});
    });
    on("AllViewMenu", [this](int index) {
        // Index 1 fits the orthogonal views, 2 the perspective view, and 0 both. Only 1 and 2 have
        // a help sentence.
        Mai_RunCommand({.helpKey = index == 1   ? "AllView1"
                                   : index == 2 ? "AllView2"
                                                : nullptr,
                        .work = [index] {
                            // Each test excludes the other view's index, so 0 passes both: index 1
                            // runs only this call, index 2 only the next one.
                            if (index != 2)
                                Qvi_ViewWholeOrthogonal(1);
                            if (index != 1)
                                Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
                        }});
    });
    installDialogCommands();
    installFileCommandHandlers();
    installExportCommands(*this);
    installFilmCommand(*this, *this);
    installPrintCommands(*this);
}

void MainWindow::clearDragChecks() {
    // Zoom 0 means that no zoom is active, so there is no item to unmark. The marks are found
    // through the current ViewDragMode, so a handler must call this before it stores a new value:
    // going from perspective 3 to 5 the other way round would leave item 3 marked.
    if (ViewDragMode.zoom > 0)
        setItemChecked("BothViewChange", ViewDragMode.zoom, false);
    setItemChecked("OrthogonalViewChange", ViewDragMode.orthogonal, false);
    setItemChecked("PerspectiveViewChange", ViewDragMode.perspective, false);
}

// ---- Standard toolbar and ribbons ---------------------------------------------------------------

void MainWindow::toolbarButtonClick(const QString& key) {
    // The position of a key in kShapeCommandKeys is the create index, 0 to 10. These go through
    // the toggle, so pressing the button of the armed shape a second time cancels the creation
    // instead of starting it again.
    for (int i = 0; i < 11; ++i)
        if (key == QLatin1StringView(kShapeCommandKeys[i])) {
            Mai_ToggleModelCreate(i);
            return;
        }
    for (const KeyCommand& command : kToolbarCommands)
        if (key == QLatin1StringView(command.key)) {
            // Runs the same handler as the menu item, so marks, help and the commandRun signal are
            // the same from either place.
            menuClick(QString::fromLatin1(command.item), command.index);
            return;
        }
    // Two keys stand for no fixed item and index: one opens a form directly, the other works out
    // its index from the current state. Any other key is ignored.
    if (key == u"CameraRead") {
        Viw_OtherForm(QStringLiteral("視点呼出"));
    } else if (key == u"PartsDispMode") {
        // Steps through 0, 1, 2 and back to 0: from 2 the sum is 3, which is above 2, so the next
        // mode is 0. PartsDispMode itself is changed by the handler, not here.
        const int next = PartsDispMode + 1 > 2 ? 0 : PartsDispMode + 1;
        menuClick(QStringLiteral("PartsDispModeSelect"), next);
    }
}

// Only the split, wizard and shape ribbons look at down; the others run their item whichever way
// the button went. Indexes pass through unchanged except for AllViewMenuTB, where ribbon 0 runs
// menu index 1 (orthogonal) and ribbon 1 runs 2 (perspective). The undo ribbon runs WalkUndoMenu
// while walking. An unknown name does nothing.
void MainWindow::ribbonClick(const QString& name, int index, bool down) {
    auto run = [this](const char* item, int itemIndex = -1) {
        menuClick(QString::fromLatin1(item), itemIndex);
    };
    if (name == u"SplitBMenuTB")
        SplitBMenuTB_Click(index, down);
    else if (name == u"SplitAMenuTB")
        SplitAMenuTB_Click(index, down);
    else if (name == u"InitMenuTB")
        run("InitMenu");
    else if (name == u"OpenMenuTB")
        run("OpenMenu");
    else if (name == u"WriteMenuTB")
        run("WriteMenu", 0);
    else if (name == u"PrintMenuTB")
        run("PersPrintMenu");
    else if (name == u"AllViewMenuTB")
        run("AllViewMenu", index + 1);
    else if (name == u"BothViewChangeTB")
        run("BothViewChange", index);
    else if (name == u"AlignToGridMenuTB")
        run("AlignToGridMenu");
    else if (name == u"GridModeMenuTB")
        run("GridModeMenu");
    else if (name == u"ShadingModeMenuTB")
        run("ShadingModeMenu");
    else if (name == u"TextureModeMenuTB")
        run("TextureModeMenu");
    else if (name == u"CreateChildPartsMenuTB")
        run("CreateChildPartsMenu");
    else if (name == u"MoveUpMenuTB")
        run("MoveUpMenu", index);
    else if (name == u"MoveDownMenuTB")
        run("MoveDownMenu");
    else if (name == u"WizardTB")
        WizardTB_Click(down);
    else if (name == u"WalkThroughTB")
        run("WalkThrough");
    else if (name == u"EditModeMenuTB")
        run("EditModeMenu");
    else if (name == u"DeselectMenuTB")
        run("DeselectMenu");
    else if (name == u"UndoMenuTB")
        run(InteractionMode == UiMode::Walking ? "WalkUndoMenu" : "UndoMenu");
    else if (name == u"OrthogonalViewChangeTB")
        run("OrthogonalViewChange", index);
    else if (name == u"PerspectiveViewChangeTB")
        run("PerspectiveViewChange", index);
    else if (name == u"MeasureMenuTB")
        run("MeasureMenu");
    else if (name == u"ViewEasySetMenuTB")
        run("ViewEasySetMenu");
    else if (name == u"RegisterViewTB")
        run("RegisterView");
    else if (name == u"PartsDispModeSelectTB")
        toolbarButtonClick(QStringLiteral("PartsDispMode"));
    else if (name == u"ModelCreateTB")
        ModelCreateTB_Click(index, down);
    else if (name == u"OpenWindowModeTB")
        run("OpenWindowMode");
}

void MainWindow::setRibbonTips() {
    // A row whose ribbon doesn't exist is skipped, so the table may name more than the window
    // holds.
    for (const RibbonTip& tip : kRibbonTips)
        if (Ribbon* r = ribbon(QString::fromLatin1(tip.ribbon), tip.index))
            r->setTip(QString::fromUtf8(tip.text));
    // These texts come from the menu actions, so the menu must exist by now; where the action
    // isn't found, the ribbon's tip is left as it is.
    for (const CaptionTip& tip : kCaptionTips)
        if (Ribbon* r = ribbon(QString::fromLatin1(tip.ribbon), tip.index))
            if (QAction* action = item(QString::fromLatin1(tip.item), tip.itemIndex))
                r->setTip(plainCaption(action->text()));
    // Blanks the widget's own tooltip on the ribbons, including those that neither table names,
    // which leaves the text given to setTip.
    for (Ribbon* r : ribbons2_)
        r->setToolTip(QString());
}

// ---- Commands of other areas in their least form ---------------------------------------------

void MainWindow::Mai_CancelModelCreate(bool apply) {
    // Unlike Mai_CancelArmedCreation this keeps the selection, the cursor and the status text, and
    // it doesn't redraw.
    ArmedShapeEntry = -1;
    Qvb_CheckCreateMenu(-1);
    // The mode changes only if the caller asks for it and drag creation is still running; another
    // mode entered in the meantime is left alone.
    if (apply && InteractionMode == UiMode::DragCreation)
        Qvb_ApplyUiState(UiMode::Selecting);
}

void MainWindow::Mai_TabEdit(int entry) {
    // Recorded even when there is no palette strip to pass it to.
    lastTabEdit = entry;
    if (paletteStrip_)
        paletteStrip_->Mai_TabEdit(entry);
}

void MainWindow::Viw_OtherForm(const QString& caption) {
    // Every requested caption is noted, but only the two tested below open the form.
    otherFormCaptions << caption;
    if (caption == u"その他の視点" || caption == u"視点呼出")
        showViewOtherForm(this, caption);
}

void MainWindow::ToolbarModeSubMenu_Click(int index) {
    if (index < 0 || index > 1)
        return;
    // The two items act as a pair, so exactly one of them is marked afterwards.
    for (int i = 0; i < 2; ++i)
        setItemChecked("ToolbarModeSubMenu", i, i == index);
    // Choosing type 0 also brings back a hidden toolbar; type 1 doesn't touch its visibility here.
    if (index == 0)
        mainToolbar_->setVisible(true);
    // The closing slash is needed, since file names are appended directly: Mai_SetCreateDragMode
    // adds "DrgWall.ico" to this to find the wall cursor. The folder and ToolbarMode are both set
    // before Mai_ChangeToolbarType is called.
    ImageFolder = productSettings().ProgramDir() +
                  (index == 1 ? QStringLiteral("bitmap/ex/") : QStringLiteral("bitmap/"));
    ToolbarMode = int16_t(index);
    {
        // The block ends the key handle's life before the toolbar is changed.
        RegKeyHandle environment("Environment");
        EngineString valueName{std::string_view("ToolbarMode")};
        Qvi_RegSetValueLong(environment.handle(), valueName.ref(), index);
    }
    Mai_ChangeToolbarType();
    // Applies the current mode again once the toolbar has changed; the mode itself stays the same.
    Qvb_ApplyUiState(InteractionMode);
}
