// The toolbar of the current toolbar mode following the menus after each application of a
// mode: a button or ribbon is enabled when the menu item of its command is and shows pressed
// while that item is checked; the ribbons show their greyed pictures while disabled.
#include "mainwindow.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/selectionstate.h"
#include "ribbon.h"

#include "common/baricons.h"

#include "vendra.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

namespace {

// An item by name and index (-1 none); a row with a second item needs both enabled.
struct ItemRef {
    // A null name means no item at all. mirrorStandardToolbar tests it before reading a second
    // item, and mirrorRibbons passes over a row whose first item has none.
    const char* name = nullptr;
    int index = -1;
};

// Ties the button with this key to the menu items it follows. Several rows may name the same item:
// Floor to Sweep all follow ModelCreateMenu, so those buttons are enabled and disabled together.
struct ButtonMirror {
    const char* key;
    ItemRef item;
    ItemRef second;
    // False leaves the button's pressed state untouched instead of clearing it, so code after the
    // row loop can set it from another item.
    bool pressed; // shows pressed while the (first) item is checked
};

// A button without a row here, such as CreateChildParts, is enabled on each pass unless the
// top-level menu of its tag is disabled. Walk is the one row with a second item.
const ButtonMirror kButtonMirrors[] = {
    {"Init", {"InitMenu"}, {}, false},
    {"Open", {"OpenMenu"}, {}, false},
    {"OpenQzs", {"OpenScriptMenu"}, {}, false},
    {"ReadQz", {"ReadQzMenu"}, {}, false},
    {"ReadDxf", {"ReadDxfMenu"}, {}, false},
    {"OverWrite", {"WriteMenu", 0}, {}, false},
    {"Write", {"WriteMenu", 1}, {}, false},
    {"PartsWrite", {"WriteMenu", 2}, {}, false},
    {"VrmlWrite", {"WriteVRMLMenu"}, {}, false},
    {"ImageWrite", {"ImageWriteMenu"}, {}, false},
    {"Print", {"PrintMenu"}, {}, false},
    {"AtrTotal", {"AttrSumMenu"}, {}, false},
    {"End", {"QuitMenu"}, {}, false},
    {"Undo", {"UndoMenu"}, {}, false},
    {"EditMode", {"EditModeMenu"}, {}, true},
    {"Deselect", {"DeselectMenu"}, {}, false},
    {"Floor", {"ModelCreateMenu"}, {}, false},
    {"Wall", {"ModelCreateMenu"}, {}, false},
    {"Roof", {"ModelCreateMenu"}, {}, false},
    {"Sphere", {"ModelCreateMenu"}, {}, false},
    {"Cube", {"ModelCreateMenu"}, {}, false},
    {"Cylinder", {"ModelCreateMenu"}, {}, false},
    {"Pole", {"ModelCreateMenu"}, {}, false},
    {"Ring", {"ModelCreateMenu"}, {}, false},
    {"Revolve", {"ModelCreateMenu"}, {}, false},
    {"Pull", {"ModelCreateMenu"}, {}, false},
    {"Sweep", {"ModelCreateMenu"}, {}, false},
    {"Allocate", {"AllocateMenu"}, {}, false},
    {"Origin", {"PartsOriginMenu"}, {}, false},
    {"Cut", {"CutMenu"}, {}, false},
    {"Copy", {"CopyMenu", 0}, {}, false},
    {"LinkCopy", {"CopyMenu", 1}, {}, false},
    {"Paste", {"PasteMenu"}, {}, false},
    {"Delete", {"DeleteMenu"}, {}, false},
    {"SetColor", {"SetColorMenu"}, {}, false},
    {"SetTexture", {"SetTextureMenu"}, {}, false},
    {"Anchor", {"VrmlAnchorMenu"}, {}, false},
    {"Inline", {"VrmlInlineMenu"}, {}, false},
    {"SetAttribute", {"SetAttributeMenu"}, {}, false},
    {"SetObject", {"SetObjectMenu"}, {}, false},
    {"ModelAction", {"ModelActionMenu"}, {}, false},
    {"RouteSet", {"RouteMenu"}, {}, false},
    {"SensorSet", {"SensorMenu"}, {}, false},
    {"AlignToGrid", {"AlignToGridMenu"}, {}, true},
    {"AxisXY", {"PersAxisSetMenu", 0}, {}, true},
    {"AxisXZ", {"PersAxisSetMenu", 1}, {}, true},
    {"AxisYZ", {"PersAxisSetMenu", 2}, {}, true},
    {"AlignFront", {"AlignModelMenu"}, {}, false},
    {"AlignBack", {"AlignModelMenu"}, {}, false},
    {"AlignLeft", {"AlignModelMenu"}, {}, false},
    {"AlignRight", {"AlignModelMenu"}, {}, false},
    {"AlignUp", {"AlignModelMenu"}, {}, false},
    {"AlignDown", {"AlignModelMenu"}, {}, false},
    {"OpenWindowMode", {"OpenWindowMode"}, {}, true},
    {"MeasureMode", {"MeasureMenu"}, {}, true},
    {"PartsDispMode", {"PartsDispModeSelectMenu"}, {}, false},
    {"TwoSideView", {"SplitAMenu", 0}, {}, true},
    {"MoveTop", {"MoveUpMenu", 0}, {}, false},
    {"MoveUp", {"MoveUpMenu", 1}, {}, false},
    {"MoveDown", {"MoveDownMenu"}, {}, false},
    {"FrontView", {"SplitMenu", 0}, {}, true},
    {"SideView", {"SplitMenu", 1}, {}, true},
    {"TopView", {"SplitMenu", 2}, {}, true},
    {"PersView", {"SplitMenu", 3}, {}, true},
    {"AllView", {"SplitMenu", 4}, {}, true},
    {"AllView1", {"AllViewMenu", 1}, {}, true},
    {"AllView2", {"AllViewMenu", 2}, {}, true},
    {"ShadingMode", {"ShadingModeMenu"}, {}, true},
    {"TextureMode", {"TextureModeMenu"}, {}, true},
    {"GridMode", {"GridModeMenu"}, {}, true},
    {"ZoomIn", {"BothViewChange", 1}, {}, true},
    {"ZoomOut", {"BothViewChange", 2}, {}, true},
    {"Scroll", {"OrthogonalViewChange", 1}, {}, true},
    {"CameraDrag", {"OrthogonalViewChange", 2}, {}, true},
    {"HorzViewChange", {"PerspectiveViewChange", 1}, {}, true},
    {"VertViewChange", {"PerspectiveViewChange", 2}, {}, true},
    {"Rotate", {"PerspectiveViewChange", 3}, {}, true},
    {"Move", {"PerspectiveViewChange", 4}, {}, true},
    {"Look", {"PerspectiveViewChange", 5}, {}, true},
    {"Zoom", {"PerspectiveViewChange", 6}, {}, true},
    {"Bank", {"PerspectiveViewChange", 7}, {}, true},
    {"ViewRotate", {"PerspectiveViewChange", 8}, {}, true},
    {"CameraSet", {"RegisterView"}, {}, false},
    {"CameraDel", {"DeleteViewMenu"}, {}, false},
    {"Walk", {"WalkThroughMenu"}, {"WalkThrough"}, false},
    {"Path", {"LeadPointEdit"}, {}, false},
    {"ColorEdit", {"ColorEditMenu"}, {}, false},
    {"PartsLevelView", {"PartsLevelViewMenu"}, {}, false},
    {"ViewEasySet", {"ViewEasySetMenu"}, {}, false},
    {"ViewNumericSet", {"ViewNumericSetMenu"}, {}, false},
    {"Light", {"LightMenu"}, {}, false},
    {"GeneralProperty", {"EnvMenu"}, {}, false},
    {"Gravity", {"GravityMenu"}, {}, false},
};

// Pairs the Tag property of a button with a top-level menu. A disabled menu switches off the
// buttons carrying its tag, whatever their own items say.
struct GroupMenu {
    const char* tag;
    const char* menu;
};
const GroupMenu kGroupMenus[] = {{"FILE", "FileMenu"},   {"EDIT", "EditMenu"},
                                 {"LEVEL", "LevelMenu"}, {"DISP", "DispMenu"},
                                 {"VIEW", "ViewMenu"},   {"WALK", "WalkThroughMenu"},
                                 {"TOOL", "ToolMenu"},   {"ENV", "EnvironmentMenu"}};

// Either item enough ("or") or both needed ("and").
enum class Join { Single, And, Or };

// One ribbon, found by name and index, with the items it follows. mirrorRibbons uses the items,
// the join and the pressed flag; mapToolbarImages uses the picture name with the first item alone.
struct RibbonMirror {
    const char* ribbon;
    int index;
    // Without a name the row is skipped by mirrorRibbons, and the ribbon's state has to be set by
    // its own code, as for WizardTB.
    ItemRef item;
    ItemRef second;
    // The second item is read for And and Or but ignored for Single, so a row that gives a second
    // item must also choose one of those two.
    Join join;
    const char* picture; // empty: the ribbon's picture is chosen by code
    bool pressed;        // pressed while the (first) item is checked
};

// The ribbon's index and the menu item's index are separate numberings and need not agree:
// AllViewMenuTB 0 follows AllViewMenu 1, SplitBMenuTB 0 follows SplitMenu 3, and SplitAMenuTB 1
// follows SplitMenu 4. Keep both when adding a row.
const RibbonMirror kRibbonMirrors[] = {
    {"InitMenuTB", -1, {"InitMenu"}, {}, Join::Single, "new", false},
    {"OpenMenuTB", -1, {"OpenMenu"}, {}, Join::Single, "open", false},
    {"WriteMenuTB", -1, {"WriteMenu", 0}, {}, Join::Single, "save", false},
    {"PrintMenuTB", -1, {"PersPrintMenu"}, {"PrintMenu"}, Join::And, "print", false},
    {"BothViewChangeTB", 1, {"BothViewChange", 1}, {}, Join::Single, "zoomin", true},
    {"BothViewChangeTB", 2, {"BothViewChange", 2}, {}, Join::Single, "zoomout", true},
    {"AllViewMenuTB", 0, {"AllViewMenu", 1}, {}, Join::Single, "allviw1", false},
    {"AllViewMenuTB", 1, {"AllViewMenu", 2}, {}, Join::Single, "allviw2", false},
    {"AlignToGridMenuTB", -1, {"AlignToGridMenu"}, {}, Join::Single, "adjgrid", true},
    {"GridModeMenuTB", -1, {"GridModeMenu"}, {}, Join::Single, "grid", true},
    {"ShadingModeMenuTB", -1, {"ShadingModeMenu"}, {}, Join::Single, "shade", true},
    {"TextureModeMenuTB", -1, {"TextureModeMenu"}, {}, Join::Single, "texture", true},
    {"SplitBMenuTB", 0, {"SplitMenu", 3}, {}, Join::Single, "persv", true},
    {"SplitAMenuTB", 0, {"SplitAMenu", 0}, {}, Join::Single, "twoviw", true},
    {"SplitAMenuTB", 1, {"SplitMenu", 4}, {}, Join::Single, "allviw", true},
    {"CreateChildPartsMenuTB", -1, {"CreateChildPartsMenu"}, {}, Join::Single, "cparts", false},
    {"MoveUpMenuTB", 0, {"MoveUpMenu", 0}, {}, Join::Single, "topprt", false},
    {"MoveUpMenuTB", 1, {"MoveUpMenu", 1}, {}, Join::Single, "upprt", false},
    {"MoveDownMenuTB", -1, {"MoveDownMenu"}, {}, Join::Single, "jmpprt", false},
    {"PartsDispModeSelectTB", -1, {"PartsDispModeSelectMenu"}, {}, Join::Single, "", false},
    {"WalkThroughTB", -1, {"WalkThrough"}, {}, Join::Single, "", false},
    {"WizardTB", -1, {}, {}, Join::Single, "", false},
    {"EditModeMenuTB", -1, {"EditModeMenu"}, {}, Join::Single, "select", true},
    {"DeselectMenuTB", -1, {"DeselectMenu"}, {}, Join::Single, "desel", true},
    {"UndoMenuTB", -1, {"UndoMenu"}, {"WalkUndoMenu"}, Join::Or, "", true},
    {"OrthogonalViewChangeTB", 1, {"OrthogonalViewChange", 1}, {}, Join::Single, "scrol", true},
    {"OrthogonalViewChangeTB", 2, {"OrthogonalViewChange", 2}, {}, Join::Single, "drag", true},
    {"PerspectiveViewChangeTB", 1, {"PerspectiveViewChange", 1}, {}, Join::Single, "horzv", true},
    {"PerspectiveViewChangeTB", 2, {"PerspectiveViewChange", 2}, {}, Join::Single, "vertv", true},
    {"PerspectiveViewChangeTB", 4, {"PerspectiveViewChange", 4}, {}, Join::Single, "move", true},
    {"PerspectiveViewChangeTB", 5, {"PerspectiveViewChange", 5}, {}, Join::Single, "look", true},
    {"PerspectiveViewChangeTB", 8, {"PerspectiveViewChange", 8}, {}, Join::Single, "rotate", true},
    {"MeasureMenuTB", -1, {"MeasureMenu"}, {}, Join::Single, "measure", true},
    {"ViewEasySetMenuTB", -1, {"ViewEasySetMenu"}, {}, Join::Single, "cmrload", false},
    {"RegisterViewTB", -1, {"RegisterView"}, {}, Join::Single, "cmrsave", false},
    {"OpenWindowModeTB", -1, {"OpenWindowMode"}, {}, Join::Single, "wallhol", true},
};

// Position i belongs to ribbon ModelCreateTB i and menu item ModelCreate i, so the order here is
// fixed by those two: 0 is floor and 10 is sweep.
const char* const kShapeRibbonPictures[11] = {"floor",   "wall",    "roof", "sphere",
                                              "cube",    "cylindr", "pole", "ring",
                                              "revolve", "pull",    "sweep"};

} // namespace

// Works in passes whose order matters: enable everything, let each row set its button from the
// menu items, then let disabled top-level menus switch buttons off. If the tag pass came before
// the rows, their setEnabled calls would turn such buttons back on.
void MainWindow::mirrorStandardToolbar() {
    // Clears what an earlier tag pass left behind. A button with no row would otherwise stay
    // disabled after its top-level menu became enabled again.
    for (QToolButton* button : toolbarButtons_)
        button->setEnabled(true);
    for (const ButtonMirror& row : kButtonMirrors) {
        // A key that has no button is passed over, so the table may list commands the toolbar does
        // not carry.
        QToolButton* button = toolbarButton(QString::fromLatin1(row.key));
        if (!button)
            continue;
        bool enabled = itemEnabled(row.item.name, row.item.index);
        if (row.second.name)
            enabled = enabled && itemEnabled(row.second.name, row.second.index);
        // Printing also depends on view 3 being shown, which no menu item in the row expresses.
        // The keys are char pointers, so qstrcmp is needed to compare the text and not the
        // addresses.
        if (qstrcmp(row.key, "Print") == 0)
            enabled = enabled && Qvb_IsViewShown(3);
        button->setEnabled(enabled);
        // setChecked emits toggled() but not clicked(), and it has no effect on a button that is
        // not checkable.
        if (row.pressed)
            button->setChecked(itemChecked(row.item.name, row.item.index));
    }

    // An empty text means that the tooltip is to be left as it is.
    QString undoTip;
    switch (UndoKind) {
    case UndoEdit::None:
        undoTip = QStringLiteral("取り消し");
        break;
    case UndoEdit::Paste:
        undoTip = QStringLiteral("貼り付けの取り消し");
        break;
    case UndoEdit::Cut:
        undoTip = QStringLiteral("カットの取り消し");
        break;
    case UndoEdit::Placement:
        undoTip = QStringLiteral("移動の取り消し");
        break;
    case UndoEdit::PerspectiveView:
        undoTip = QStringLiteral("視点変更の取り消し");
        break;
    case UndoEdit::PlanViews:
        undoTip = QStringLiteral("三面図変更の取り消し");
        break;
    // The three texture kinds share one text, so the user is not told whether a part or a shape is
    // affected; the two colour kinds below are joined in the same way.
    case UndoEdit::PartTexture:
    case UndoEdit::ShapeTexture:
    case UndoEdit::Texture:
        undoTip = QStringLiteral("ﾃｸｽﾁｬ設定の取り消し");
        break;
    case UndoEdit::Delete:
        undoTip = QStringLiteral("削除の取り消し");
        break;
    case UndoEdit::PartColour:
    case UndoEdit::ShapeColour:
        undoTip = QStringLiteral("色設定の取り消し");
        break;
    case UndoEdit::AllViews:
        undoTip = QStringLiteral("パース図・三面図変更の取り消し");
        break;
    // Any other kind keeps undoTip empty, and the Undo button goes on showing the tooltip it had
    // before.
    default:
        break;
    }
    if (!undoTip.isEmpty())
        if (QToolButton* undo = toolbarButton(QStringLiteral("Undo")))
            undo->setToolTip(undoTip);

    // The shape buttons take their enabled state from ModelCreateMenu in the table but their
    // pressed state from the separate items ModelCreate 0 to 10. The order of kShapeCommandKeys
    // must therefore match those item indexes.
    for (int i = 0; i < 11; ++i)
        if (QToolButton* shape = toolbarButton(QString::fromLatin1(kShapeCommandKeys[i])))
            shape->setChecked(itemChecked("ModelCreate", i));
    if (QToolButton* child = toolbarButton(QStringLiteral("CreateChildParts")))
        child->setChecked(itemChecked("CreateChildPartsMenu"));
    // Pressed follows WalkThrough, the second item of the Walk row. The pressed flag in the table
    // could only have read the first, WalkThroughMenu.
    if (QToolButton* walk = toolbarButton(QStringLiteral("Walk")))
        walk->setChecked(itemChecked("WalkThrough"));

    // A button follows the top-level menu its tag names exactly.
    for (QToolButton* button : toolbarButtons_) {
        // A button without the property yields an empty string, which equals none of the tags, so
        // it keeps the state its row gave it.
        const QString tag = button->property("Tag").toString();
        // This pass can only disable. A button tagged EDIT that was enabled through CutMenu goes
        // off when EditMenu is disabled, while an enabled EditMenu changes nothing.
        for (const GroupMenu& group : kGroupMenus)
            if (tag == QLatin1StringView(group.tag) && !itemEnabled(group.menu))
                button->setEnabled(false);
    }
    if (QToolButton* gravity = toolbarButton(QStringLiteral("Gravity")))
        gravity->setChecked(itemChecked("GravityMenu"));
}

// Sets each ribbon from its items first and then narrows the result for every disabled top-level
// menu. Run it before mapToolbarImages, which reads the enabled state of the wizard ribbon and of
// the layer combo as well as the menu items changed here.
void MainWindow::mirrorRibbons() {
    // Held false while the rows and the shape ribbons are set, then put to true whatever it was
    // before. A return added in between would leave it false, and a caller that had cleared it
    // finds it set afterwards.
    ControlEventsOn = false;
    for (const RibbonMirror& row : kRibbonMirrors) {
        Ribbon* r = ribbon(QString::fromLatin1(row.ribbon), row.index);
        if (!r || !row.item.name)
            continue;
        // For And both items must be enabled, as with PrintMenuTB. For Or one is enough:
        // UndoMenuTB stays enabled with UndoMenu off as long as WalkUndoMenu is on.
        bool enabled = itemEnabled(row.item.name, row.item.index);
        if (row.join == Join::And)
            enabled = enabled && itemEnabled(row.second.name, row.second.index);
        else if (row.join == Join::Or)
            enabled = enabled || itemEnabled(row.second.name, row.second.index);
        r->setEnabled(enabled);
        // Ribbons whose row has the flag false keep the pressed state they already have.
        if (row.pressed)
            r->setChecked(itemChecked(row.item.name, row.item.index));
    }
    // The wizard ribbon re-edits a part that a wizard made.
    Ribbon* wizard = ribbon(QStringLiteral("WizardTB"));
    // A parts value of -1 means that no part is selected. It is tested first so that
    // Qvi_GetWizardID is not called with it; an ID of 0 or less counts as not made by a wizard.
    wizard->setEnabled(SelectionState.parts != -1 && Qvi_GetWizardID(SelectionState.parts) > 0);
    // One item enables all eleven shape ribbons together, while each takes its pressed state from
    // its own ModelCreate item.
    const bool create = itemEnabled("ModelCreateMenu");
    for (int i = 0; i < 11; ++i) {
        Ribbon* shape = ribbon(QStringLiteral("ModelCreateTB"), i);
        shape->setEnabled(create);
        shape->setChecked(itemChecked("ModelCreate", i));
    }
    ControlEventsOn = true;
    recCmd_->setEnabled(itemEnabled("RegisterWalkThrough"));

    // Switches off the listed ribbons, each given as name and index with -1 for one without an
    // index. A name that finds no ribbon is skipped. The calls have to follow the row loop, which
    // would otherwise enable the ribbons again.
    auto disableRibbons = [this](std::initializer_list<std::pair<const char*, int>> names) {
        for (const auto& [name, index] : names)
            if (Ribbon* r = ribbon(QString::fromLatin1(name), index))
                r->setEnabled(false);
    };
    if (!itemEnabled("FileMenu"))
        disableRibbons(
            {{"InitMenuTB", -1}, {"OpenMenuTB", -1}, {"WriteMenuTB", -1}, {"PrintMenuTB", -1}});
    if (!itemEnabled("EditMenu")) {
        disableRibbons({{"EditModeMenuTB", -1},
                        {"DeselectMenuTB", -1},
                        {"AlignToGridMenuTB", -1},
                        {"OpenWindowModeTB", -1}});
        // The shape ribbons are released as well as disabled, unlike the ribbons in the list
        // above, which keep their pressed state.
        for (int i = 0; i < 11; ++i) {
            Ribbon* shape = ribbon(QStringLiteral("ModelCreateTB"), i);
            shape->setEnabled(false);
            shape->setChecked(false);
        }
        // With the Edit menu off, UndoMenu no longer counts and undo remains available just for a
        // walk. Because the row already accepted WalkUndoMenu, this can narrow the earlier result
        // but not widen it.
        ribbon(QStringLiteral("UndoMenuTB"))
            ->setEnabled(InteractionMode == UiMode::Walking && itemEnabled("WalkUndoMenu"));
    }
    if (!itemEnabled("LevelMenu")) {
        disableRibbons({{"CreateChildPartsMenuTB", -1},
                        {"MoveUpMenuTB", 0},
                        {"MoveUpMenuTB", 1},
                        {"MoveDownMenuTB", -1}});
        // updateLayerSpinImages reads the enabled state of this combo, so disabling it here also
        // decides which arrow pictures are shown. This function does not enable the combo or its
        // arrows again.
        partsLayerCombo_->setEnabled(false);
        for (QLabel* spin : layerSpinBtn_)
            spin->setEnabled(false);
    }
    if (!itemEnabled("DispMenu"))
        disableRibbons({{"SplitBMenuTB", 0},
                        {"SplitAMenuTB", 0},
                        {"SplitAMenuTB", 1},
                        {"PartsDispModeSelectTB", -1}});
    if (!itemEnabled("ViewMenu")) {
        // In the extended mode the whole-view items of the Disp menu follow the View menu too.
        disableRibbons({{"BothViewChangeTB", 1},
                        {"BothViewChangeTB", 2},
                        {"AllViewMenuTB", 0},
                        {"AllViewMenuTB", 1},
                        {"OrthogonalViewChangeTB", 1},
                        {"OrthogonalViewChangeTB", 2}});
        // These are the indexes that have a row in kRibbonMirrors; 3, 6 and 7 have none. The
        // result of ribbon() is used without a test, so an index may be added only together with
        // its ribbon.
        for (int i : {1, 2, 4, 5, 8})
            ribbon(QStringLiteral("PerspectiveViewChangeTB"), i)->setEnabled(false);
        // The menu items are disabled too, not just the ribbons, because mapToolbarImages picks
        // pictures from the items and would otherwise show the enabled ones. The change outlasts
        // this call: an enabled View menu does not turn the items back on here.
        for (int i = 1; i <= 2; ++i) {
            setItemEnabled("BothViewChange", i, false);
            setItemEnabled("AllViewMenu", i, false);
            setItemEnabled("OrthogonalViewChange", i, false);
        }
        for (int i : {1, 2, 4, 5, 8})
            setItemEnabled("PerspectiveViewChange", i, false);
    }
    if (!itemEnabled("EnvironmentMenu"))
        disableRibbons({{"ViewEasySetMenuTB", -1}});
    if (!itemEnabled("WalkThroughMenu"))
        disableRibbons({{"WalkThroughTB", -1}});
}

// Gives each ribbon the picture for its current state. The state is read mostly from the menu
// items and not from the ribbons, so the call has to be repeated after items change.
void MainWindow::mapToolbarImages() {
    for (const RibbonMirror& row : kRibbonMirrors) {
        // Tests the first character, so a row must hold an empty string and not a null pointer
        // when its picture is chosen further down.
        if (!*row.picture)
            continue;
        Ribbon* r = ribbon(QString::fromLatin1(row.ribbon), row.index);
        // Only the first item counts here, without the join. The name is tested first so that
        // itemEnabled is not handed a null name.
        bool enabled = row.item.name && itemEnabled(row.item.name, row.item.index);
        r->setPictureKey(Qvb_ImageKeyFor(enabled, QString::fromLatin1(row.picture)));
    }
    // Indexed by PartsDispMode. A value outside 0 to 2 falls back to the first entry: 2 gives
    // selpart, while -1 or 3 gives selall.
    static const char* const dispPictures[3] = {"selall", "smtrnsp", "selpart"};
    ribbon(QStringLiteral("PartsDispModeSelectTB"))
        ->setPictureKey(Qvb_ImageKeyFor(
            itemEnabled("PartsDispModeSelectMenu"),
            QString::fromLatin1(
                dispPictures[PartsDispMode >= 0 && PartsDispMode <= 2 ? PartsDispMode : 0])));
    // Repeats the two conditions that mirrorRibbons applies to this ribbon, its own item and the
    // top-level menu, so that picture and enabled state agree.
    ribbon(QStringLiteral("WalkThroughTB"))
        ->setPictureKey(Qvb_ImageKeyFor(
            itemEnabled("WalkThrough") && itemEnabled("WalkThroughMenu"), QStringLiteral("walk")));
    Ribbon* wizard = ribbon(QStringLiteral("WizardTB"));
    // No menu item stands for the wizard, so the ribbon itself is asked. Its state is current only
    // after mirrorRibbons has tested the selected part.
    wizard->setPictureKey(Qvb_ImageKeyFor(wizard->isEnabled(), QStringLiteral("wizard")));
    ribbon(QStringLiteral("UndoMenuTB"))
        ->setPictureKey(Qvb_ImageKeyFor(itemEnabled("UndoMenu"), QStringLiteral("undo")));
    // A shape gets its enabled picture when both ModelCreateMenu and its own ModelCreate item are
    // enabled.
    const bool create = itemEnabled("ModelCreateMenu");
    for (int i = 0; i < 11; ++i)
        ribbon(QStringLiteral("ModelCreateTB"), i)
            ->setPictureKey(Qvb_ImageKeyFor(itemEnabled("ModelCreate", i) && create,
                                            QString::fromLatin1(kShapeRibbonPictures[i])));

    const BarIconList& list = BarIcon(1);
    const bool views = viewNameCombo_->isEnabled();
    const int current = viewNameCombo_->currentIndex();
    // The arrows show whether a step through the view names is possible. With four names, index 0
    // gives spnupds and spndwndf, and index 3 gives spnupdf and spndwnds. An empty combo has index
    // -1 and count 0, so both tests hold and neither arrow offers a step.
    const QString up =
        !views || current <= 0 ? QStringLiteral("spnupds") : QStringLiteral("spnupdf");
    const QString down = !views || current >= viewNameCombo_->count() - 1
                             ? QStringLiteral("spndwnds")
                             : QStringLiteral("spndwndf");
    viewSpinBtn_[0]->setPixmap(list.picture(up));
    // Records the key of the picture being shown, which a pixmap does not carry itself. Set both
    // together, or the property names the wrong picture.
    viewSpinBtn_[0]->setProperty("PictureKey", up);
    viewSpinBtn_[1]->setPixmap(list.picture(down));
    viewSpinBtn_[1]->setProperty("PictureKey", down);
    updateLayerSpinImages();
}

// Chooses the arrow pictures for the layer combo from its position and enabled state alone. It
// reads no menu items, so it can be called by itself when the layer changes.
void MainWindow::updateLayerSpinImages() {
    // These keys stay in force when the combo is disabled or has fewer than two entries, since
    // there is no other layer to step to.
    QString up = QStringLiteral("spnupds"), down = QStringLiteral("spndwnds");
    if (partsLayerCombo_->count() > 1 && partsLayerCombo_->isEnabled()) {
        const int current = partsLayerCombo_->currentIndex();
        // With three layers, index 0 gives spnupds and spndwndf, index 1 gives spnupdf and
        // spndwndf, and index 2 gives spnupdf and spndwnds.
        up = current == 0 ? QStringLiteral("spnupds") : QStringLiteral("spnupdf");
        down = current == partsLayerCombo_->count() - 1 ? QStringLiteral("spndwnds")
                                                        : QStringLiteral("spndwndf");
    }
    const BarIconList& list = BarIcon(1);
    layerSpinBtn_[0]->setPixmap(list.picture(up));
    layerSpinBtn_[0]->setProperty("PictureKey", up);
    layerSpinBtn_[1]->setPixmap(list.picture(down));
    layerSpinBtn_[1]->setProperty("PictureKey", down);
}
