/*
 * Turns the main window's view, display, layer and alignment menu items into engine calls, keeping
 * checks, lists and spin images in step. installViewCommands hooks the handlers up once; after
 * that a click runs one of the small command functions, which changes the engine or the camera,
 * redraws, and in many cases ends in Qvb_ApplyUiState. A command that can be undone sets UndoKind
 * before that call, because the call hands the kind on. The menu of registered views and its
 * command share viewDataIndex, so the menu has to be filled before an item can lead to a view.
 * After a scene is loaded, Mai_RefreshSceneLists reads the lists and checks back from the engine.
 */
#include "viewcommands.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "mainwindow.h"
#include "mouseinput.h"
#include "parts/layerlist.h"

#include "common/baricons.h"
#include "common/commandhelp.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "parts/levotherform.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"
#include "shapes/pasteoffset.h"
#include "shapes/selection.h"
#include "shapes/wallfit.h"
#include "walk/joystick.h"
#include "walk/viewdrag.h"
#include "walk/viewnames.h"

#include "vendra.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <array>

namespace {

// Doubles as the index of the last item, which opens a dialog instead of choosing a list entry.
constexpr int kMenuLayers = 15; // PartsLayerItemMenu 0 to 14 mirror the list; 15 "その他..."
// Engine index of the registered view behind each ViewData item. Slots 1 to 10 are used and slot 0
// stays idle, so the item number indexes it directly.
std::array<int32_t, 11> viewDataIndex{};

MainWindow* window() {
    return MainWindow::current();
}

// Writers of the grid word change only their own bit and keep the automatic interval (4).
void storeGridMode(int32_t mode) {
    // Cut to four bits before both writes, so the engine and the registry receive the same word. A
    // mode of 23 would be stored as 7.
    mode &= 15;
    Qvi_SetGridMode(mode);
    RegKeyHandle environment("Environment");
    EngineString valueName{std::string_view("GridMode")};
    Qvi_RegSetValueLong(environment.handle(), valueName.ref(), mode);
}

// Both whole-view branches end here, since the figures shown in these panels are printed anew
// after the views change.
void refreshPanels() {
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
}

// ---- Display switches -------------------------------------------------------------------------

void gridCommand(MainWindow& w) {
    // The menu check, not the grid word, decides the direction of the switch. The two must agree
    // beforehand, which syncDisplayMenus sees to after a load.
    const bool was = w.itemChecked("GridModeMenu");
    w.setItemChecked("GridModeMenu", -1, !was);
    const int32_t g = Qvi_GetGridMode();
    // The word is read fresh and just one bit is set or cleared, so the snap, guide and interval
    // bits survive the switch.
    storeGridMode(was ? g & ~GRID_SHOW : g | GRID_SHOW);
    Qvb_ApplyUiState(InteractionMode);
    Qvb_RedrawViewGroup(5);
}

void guideGridCommand(MainWindow& w) {
    const bool was = w.itemChecked("GuideGridModeMenu");
    w.setItemChecked("GuideGridModeMenu", -1, !was);
    const int32_t g = Qvi_GetGridMode();
    // Same pattern as gridCommand with the guide bit: a checked item clears it, an unchecked one
    // sets it.
    storeGridMode(was ? g & ~GRID_GUIDE : g | GRID_GUIDE);
    Qvb_RedrawViewGroup(5);
}

void snapCommand() {
    Qvb_ShowCommandHelp(QStringLiteral("AlignToGrid"));
    // The bit is flipped in the engine's word itself, so this switch does not depend on what the
    // menu shows.
    storeGridMode(Qvi_GetGridMode() ^ GRID_SNAP);
    Qvb_ApplyUiState(InteractionMode);
}

void shadingCommand(MainWindow& w) {
    Qvb_ShowCommandHelp(QStringLiteral("ShadingMode"));
    // The wanted state is the opposite of the check; the check, the engine and the texture item
    // below are all set from this one value.
    const bool on = !w.itemChecked("ShadingModeMenu");
    w.setItemChecked("ShadingModeMenu", -1, on);
    Qvi_SetShadingMode(on ? 1 : 0);
    // Texture can be switched only while shading is on, so its item is enabled and disabled
    // together with shading.
    w.setItemEnabled("TextureModeMenu", -1, on);
    Qvb_ApplyUiState(InteractionMode);
    // Set a second time after Qvb_ApplyUiState, which updates menus too, so that the shading state
    // has the last word on this item.
    w.setItemEnabled("TextureModeMenu", -1, on);
    Qvb_RedrawView(3);
}

void textureCommand(MainWindow& w) {
    Qvb_ShowCommandHelp(QStringLiteral("TextureMode"));
    const bool on = !w.itemChecked("TextureModeMenu");
    w.setItemChecked("TextureModeMenu", -1, on);
    // Only the texture switch changes here. Shading is left alone, as the item can be chosen only
    // when shading is on.
    Qvi_SetTextureMode(on ? 1 : 0);
    Qvb_ApplyUiState(InteractionMode);
    Qvb_RedrawView(3);
}

void partsDisplayModeCommand(MainWindow& w, int index) {
    // Choosing the mode already in force ends here, which saves a redraw and keeps its item
    // checked.
    if (index < 0 || index > 2 || index == PartsDispMode)
        return;
    // The three items act as a radio group. PartsDispMode still holds the old choice at this point
    // and must not be overwritten before its check is removed.
    w.setItemChecked("PartsDispModeSelect", PartsDispMode, false);
    w.setItemChecked("PartsDispModeSelect", index, true);
    PartsDispMode = index;
    Qvi_SetPartsDispMode(index);
    Qvb_ApplyUiState(InteractionMode);
    Qvb_RedrawView(3);
}

void partDisplaySwitchCommand(MainWindow& w) {
    const int32_t part = SelectionState.parts;
    if (part < 0)
        return;
    // A checked item means the part is displayed, despite the item's name: checked before the
    // click sends 0 and hides the part, unchecked sends 1. The LevelMenu handler sets the check by
    // the same rule.
    const bool was = w.itemChecked("SetTransparentToPartsMenu");
    w.setItemChecked("SetTransparentToPartsMenu", -1, !was);
    Qvi_SetPartsDisp(part, was ? 0 : 1);
    Qvb_RedrawViews();
}

// ---- Views ---------------------------------------------------------------------------------

void wholeViewCommand(int index) {
    // Index 0 stands for both whole views and has no help text of its own, hence the null entry
    // that the range test below keeps from being read.
    static const char* const keys[3] = {nullptr, "AllView1", "AllView2"};
    if (index >= 1 && index <= 2)
        Qvb_ShowCommandHelp(QString::fromLatin1(keys[index]));
    if (index == 1 || index == 0) {
        // Centre and zoom have to be saved before the next call replaces them, or the undo of the
        // plan views would have nothing to return to.
        Viw_SaveCenterAndZoom();
        Qvi_ViewWholeOrthogonal(0);
        Qvb_RedrawOrthoViews();
        UndoKind = UndoEdit::PlanViews;
    }
    if (index == 2 || index == 0) {
        // The camera is read before it is moved; afterwards the old view could no longer be
        // recorded.
        UndoViewRecord = Mai_ReadView(0, 0);
        Qvi_ViewWholePerspective(0, 0.0f, 0.6f);
        Qvb_RedrawView(3);
        Qvb_RedrawCameraMarks();
        UndoKind = UndoEdit::PerspectiveView;
    }
    // With index 0 both blocks above have run and the second left PerspectiveView as the kind. It
    // is replaced so that one undo covers both.
    if (index == 0)
        UndoKind = UndoEdit::AllViews;
    refreshPanels();
    // Comes after UndoKind is set, since this call passes the kind on to LastUndoKind and clears
    // it while the toolbar sync is on.
    Qvb_ApplyUiState(InteractionMode);
}

void registeredViewCommand(int item) {
    if (item < 1 || item > 10)
        return;
    // The item number is a place in the menu, not an engine index. If the third registered view
    // has engine index 7, item 3 reads viewDataIndex[3] and fetches view 7.
    Mai_SetCurrentView(Mai_ReadView(1, viewDataIndex[item]));
    Qvb_RedrawViewGroup(3);
    Qvb_RedrawCameraMarks();
}

// ---- Alignment -------------------------------------------------------------------------------

void alignCommand(MainWindow& w, int index) {
    if (index < 0 || index > 5)
        return;
    const SelectionStateRecord& s = SelectionState;
    // A selected shape takes precedence over its part. Both the model and the shape index must be
    // valid, otherwise the part as a whole is moved.
    const bool shape = s.model >= 0 && s.shape >= 0;
    if (!shape && s.parts < 0)
        return;
    Vector3 location{}, rotation{}, size{}, low{}, high{};
    if (shape) {
        Qvi_GetShapeOffset(s.model, s.shape, &location, &rotation, &size);
        // Selector 0 fetches the low corner of the bounding box and 1 the high corner; the part
        // branch uses the same pair.
        Qvi_GetShapeBoundary(s.model, s.shape, 0, &low);
        Qvi_GetShapeBoundary(s.model, s.shape, 1, &high);
    } else {
        Qvi_GetPartsOffset(s.parts, &location, &rotation, &size);
        Qvi_GetPartsBoundary(s.parts, 0, &low);
        Qvi_GetPartsBoundary(s.parts, 1, &high);
    }
    static const Vector3 directions[6] = {{0, 1, 0},  {0, -1, 0}, {1, 0, 0},
                                          {-1, 0, 0}, {0, 0, 1},  {0, 0, -1}};
    // Indices come in pairs per axis, y first, then x, then z, and the even one of a pair points
    // in the positive direction.
    const Vector3 d = directions[index];
    // The ray starts in the middle of the box and is then pushed out to one face. For a box from
    // (0,0,0) to (100,40,60) and index 3 the centre is (50,20,30), x becomes the low side, and the
    // ray leaves (0,20,30) along -x.
    Vector3 start{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    const bool positive = index % 2 == 0;
    if (index < 2)
        start.y = positive ? high.y : low.y;
    else if (index < 4)
        start.x = positive ? high.x : low.x;
    else
        start.z = positive ? high.z : low.z;
    // The ray starts on the selection's own face: the pick leaves the selection out, or it
    // would find the selection itself at a distance near 0.
    int32_t part = 0, model = 0, hitShape = 0, mesh = 0, face = 0, corner = 0;
    float t = 0;
    const int32_t result =
        shape ? Qvi_SelectWithoutShape(s.model, s.shape, &start, &d, 0, &part, &model, &hitShape,
                                       &mesh, &face, &corner, &t)
              : Qvi_SelectWithout(s.parts, &start, &d, 0, &part, &model, &hitShape, &mesh, &face,
                                  &corner, &t);
    // Nothing lies in that direction. The selection has not been touched yet, so leaving here
    // needs no rollback and no undo.
    if (result != 0) {
        showMessageBox(QStringLiteral("指定した方向にオブジェクトがありません"),
                       QStringLiteral("確認"), 64);
        return;
    }
    // Must precede the next line, which overwrites location: this is the last moment the old
    // placement is complete.
    DragStartPlacement = {location, rotation, size};
    location = {location.x + d.x * t, location.y + d.y * t, location.z + d.z * t};
    if (shape)
        Qvi_SetShapeOffset(s.model, s.shape, &location, &rotation, &size);
    else
        Qvi_SetPartsOffset(s.parts, &location, &rotation, &size);
    // A door or window part aligned into a wall cuts its opening; the undo puts the wall back.
    if (!shape && w.itemChecked("OpenWindowMode")) {
        // Emptied first, so that the backup does not carry walls from an earlier fit into this
        // undo step.
        Mdl_ClearWallBackup();
        Vector3 turned = rotation;
        Mdl_FitPartIntoWalls(location, turned, size);
    }
    Mdl_UpdatePasteOffset();
    Qvb_RedrawViews();
    // Set only after a real move; the early returns above leave the scene unmodified.
    SceneModified = 1;
    UndoKind = UndoEdit::Placement;
    Qvb_ApplyUiState(InteractionMode);
}

// ---- Layer list and its spin images ------------------------------------------------------------

QComboBox* layerCombo() {
    // Null when there is no window, so callers that test the combo have tested the window as well.
    return window() ? window()->partsLayerCombo() : nullptr;
}

// ---- View-name list and its spin images -----------------------------------------------------

void setViewSpinPictures(MainWindow& w) {
    QComboBox* combo = w.viewNameCombo();
    const int current = combo->currentIndex();
    // At the first entry, or with none chosen, there is nowhere to go up. In an empty list the
    // index is -1 and count() - 1 is -1 too, so both images take their end-of-list picture.
    const QString up = current <= 0 ? QStringLiteral("spnupds") : QStringLiteral("spnupdf");
    const QString down =
        current >= combo->count() - 1 ? QStringLiteral("spndwnds") : QStringLiteral("spndwndf");
    const BarIconList& list = BarIcon(1);
    w.viewSpinButton(0)->setPixmap(list.picture(up));
    // The picture's name is kept as a property beside the pixmap, because a pixmap cannot tell
    // which picture it came from.
    w.viewSpinButton(0)->setProperty("PictureKey", up);
    w.viewSpinButton(1)->setPixmap(list.picture(down));
    w.viewSpinButton(1)->setProperty("PictureKey", down);
}

void viewNameClick(MainWindow& w, int entry) {
    // The combo's signal also fires when code fills or changes the list. With events off such
    // changes must not move the camera.
    if (!ControlEventsOn)
        return;
    Mai_ChooseViewName(w.viewNameCombo(), entry);
    setViewSpinPictures(w);
}

// The MouseDown and MouseUp of a pair of spin images, by the image's index.
class SpinFilter : public QObject {
public:
    // One filter serves both images of a pair. The parent owns it, so it lives as long as the
    // window whose pointer the callbacks hold.
    SpinFilter(QObject* parent, std::function<void(int)> down, std::function<void(int)> up)
        : QObject(parent), down_(std::move(down)), up_(std::move(up)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The image's own "Index" property tells which of the pair was hit: 0 steps up, 1 steps
        // down.
        const int index = watched->property("Index").toInt();
        // The second press of a fast double click arrives as a double-click event and passes
        // through, but its release still comes here. As the step is made on release, no click of a
        // fast series is lost.
        if (event->type() == QEvent::MouseButtonPress)
            down_(index);
        else if (event->type() == QEvent::MouseButtonRelease)
            up_(index);
        else
            return false;
        // The event is consumed, so the label does not handle the press itself.
        return true;
    }

private:
    std::function<void(int)> down_, up_;
};

// A press changes only the picture; the list moves on release, in viewSpinUp.
void viewSpinDown(MainWindow& w, int index) {
    QComboBox* combo = w.viewNameCombo();
    if (combo->count() == 0)
        return;
    const int current = combo->currentIndex();
    // No pressed picture when the step would land on an end entry or go past it. With five
    // entries, stepping down from index 3 reaches the last one, 4, and 3 >= 5 - 2 returns here.
    if (index == 0 ? current < 2 : current >= combo->count() - 2)
        return;
    const QString key = index == 0 ? QStringLiteral("spnupsl") : QStringLiteral("spndwnsl");
    w.viewSpinButton(index)->setPixmap(BarIcon(1).picture(key));
    w.viewSpinButton(index)->setProperty("PictureKey", key);
}

void viewSpinUp(MainWindow& w, int index) {
    QComboBox* combo = w.viewNameCombo();
    if (combo->count() == 0)
        return;
    const int current = combo->currentIndex();
    // The new index stays within the list at both ends. With nothing chosen (-1) either image
    // leads to entry 0.
    const int next =
        index == 0 ? (current <= 1 ? 0 : current - 1) : std::min(current + 1, combo->count() - 1);
    // At an end the index does not change, so the combo sends no signal and the pictures must be
    // reset here. Otherwise the signal reaches viewNameClick, which moves the camera and sets
    // them.
    if (next == current)
        setViewSpinPictures(w);
    combo->setCurrentIndex(next);
}

} // namespace

void MainWindow::chooseViewName(const QComboBox* combo, int entry) {
    // Entry 0 is refused along with -1, so choosing the first line of the list leaves the camera
    // as it is.
    if (!ControlEventsOn || !combo || entry <= 0 || entry >= combo->count())
        return;
    const int data = combo->itemData(entry).toInt();
    // The entry's data carries two kinds of view: a negative number is a fixed view, zero or more
    // a registered one. Data -3 gives fixed view 3, data 3 the registered view with engine index
    // 3.
    if (data < 0)
        Mai_FixedViewChange(-data);
    else
        Mai_SetCurrentView(Mai_ReadView(1, data));
    Qvb_RedrawViews();
}

void MainWindow::fixedViewChange(int index) {
    if (index < 1 || index > 7)
        return;
    // Read before either branch changes the camera, including the early return for index 1.
    UndoViewRecord = Mai_ReadView(0, 0);
    // The view the scene was loaded with is restored as it stands, so it skips the fitting at the
    // end that the computed directions need.
    if (index == 1) {
        Mai_SetCurrentView(viewAtLoad());
        return;
    }
    // Rows 0 and 1 are placeholders that let index be used directly. The 0.01 in row 2 keeps the
    // downward direction off the exact z axis, where it would have no heading in the x-y plane.
    static const Vector3 directions[8] = {{},
                                          {},
                                          {0, 0.01f, -0.9f},
                                          {0, 4.5557f, -1.6581f},
                                          {4.5557f, 0, -1.6581f},
                                          {-4.5557f, 0, -1.6581f},
                                          {2.424f, 2.4241f, -3.4281f},
                                          {-2.4241f, 2.424f, -3.4281f}};
    // The remaining values of the camera are kept; only the direction is replaced. It is made
    // current before the call that fits the whole scene into the view.
    SavedView v = Mai_ReadView(0, 0);
    v.direction = directions[index];
    Mai_SetCurrentView(v);
    Qvi_ViewWholePerspective(1, 0.0f, 0.5f);
}

void MainWindow::viewPointToMenu() {
    MainWindow* w = this;
    if (!w)
        return;
    // First everything belonging to the list is hidden, then only what is needed is shown again.
    // Items of a previous, longer list thus disappear.
    if (QAction* separator = w->item(QStringLiteral("separator54")))
        separator->setVisible(false);
    for (int i = 1; i <= 10; ++i)
        if (QAction* item = w->item(QStringLiteral("ViewData"), i))
            item->setVisible(false);
    if (QAction* other = w->item(QStringLiteral("OtherViewData")))
        other->setVisible(false);
    w->setItemEnabled("DeleteViewMenu", -1, false);
    EngineString name;
    int count = 0;
    // The engine hands out the views one after another and a negative index ends the walk. name is
    // refilled at each step, so its text has to be used before the next call.
    for (int32_t index = Qvi_GetViewNameTop(1, name.ref()); index >= 0;
         index = Qvi_GetViewNameNext(1, name.ref())) {
        ++count;
        if (count <= 10) {
            if (QAction* item = w->item(QStringLiteral("ViewData"), count)) {
                item->setText(name.text());
                item->setVisible(true);
            }
            // Stored even if the menu item was not found, so slot and count always match. This is
            // what registeredViewCommand reads.
            viewDataIndex[count] = index;
        } else if (QAction* other = w->item(QStringLiteral("OtherViewData"))) {
            // Reached at the eleventh view: ten have items of their own, and one extra item stands
            // for the rest, so there is no need to count further.
            other->setVisible(true);
            break;
        }
    }
    if (count > 0) {
        if (QAction* separator = w->item(QStringLiteral("separator54")))
            separator->setVisible(true);
        // Deleting needs at least one registered view, and is barred while walking or while the
        // viewpoint dialog is open.
        w->setItemEnabled("DeleteViewMenu", -1,
                          InteractionMode != UiMode::Walking &&
                              InteractionMode != UiMode::ViewpointDialog);
    }
}

void MainWindow::syncDisplayMenus() {
    MainWindow* w = this;
    if (!w)
        return;
    // Here the engine's word sets the checks, the reverse of gridCommand. It keeps the menus true
    // after a scene brought its own word.
    const int32_t g = Qvi_GetGridMode();
    w->setItemChecked("AlignToGridMenu", -1, g & GRID_SNAP);
    w->setItemChecked("GridModeMenu", -1, g & GRID_SHOW);
    w->setItemChecked("GuideGridModeMenu", -1, g & GRID_GUIDE);
    // Bits above the low four are dropped in the engine, but a negative word is left untouched.
    // Unlike storeGridMode this does not write to the registry.
    if (g >= 0)
        Qvi_SetGridMode(g & 15);
    int32_t shading = 0, texture = 0;
    Qvi_GetShadingMode(&shading);
    Qvi_GetTextureMode(&texture);
    w->setItemChecked("ShadingModeMenu", -1, shading == 1);
    w->setItemEnabled("TextureModeMenu", -1, shading == 1);
    w->setItemChecked("TextureModeMenu", -1, texture == 1);
}

// The combo is filled before its menu, because the menu mirrors the list.
void Mai_RefreshSceneLists() {
    Qvb_FillLayerCombo();
    Mai_PartsLayerListToMenu();
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
    Mai_ViewPointToMenu();
    Viw_SetViewNameCombo();
    if (MainWindow* w = window())
        w->Mai_WalkModeToMenu();
    Mai_SyncDisplayMenus();
}

void LayerSpinBtn_MouseDown(int index) {
    QComboBox* combo = layerCombo();
    if (!combo || combo->count() == 0)
        return;
    const int current = combo->currentIndex();
    // The same end rule as in viewSpinDown: no pressed state if the step would reach or pass an
    // end entry.
    const bool reachesEnd = index == 0 ? current < 2 : current >= combo->count() - 2;
    if (reachesEnd)
        return;
    QLabel* spin = window()->layerSpinButton(index);
    const QString key = index == 0 ? QStringLiteral("spnupsl") : QStringLiteral("spndwnsl");
    spin->setProperty("PictureKey", key);
}

void LayerSpinBtn_MouseUp(int index) {
    QComboBox* combo = layerCombo();
    if (!combo || combo->count() == 0)
        return;
    const int current = combo->currentIndex();
    // Clamped to the list: in a list of four, stepping down from index 3 stays at 3.
    const int next =
        index == 0 ? std::max(current - 1, 0) : std::min(current + 1, combo->count() - 1);
    combo->setCurrentIndex(next);
    // Called by hand, because the list is connected through activated, which a change made by code
    // does not send.
    layerListClick();
}

void installViewCommands(MainWindow& w) {
    auto on = [&w](const char* name, std::function<void(int)> handler) {
        w.setCommandHandler(QString::fromLatin1(name), std::move(handler));
    };
    // The handlers hold the window's address and run long after this function has returned, so the
    // window has to outlive them.
    MainWindow* p = &w;
    on("GridModeMenu", [p](int) { gridCommand(*p); });
    on("GuideGridModeMenu", [p](int) { guideGridCommand(*p); });
    on("AlignToGridMenu", [](int) { snapCommand(); });
    on("ShadingModeMenu", [p](int) { shadingCommand(*p); });
    on("TextureModeMenu", [p](int) { textureCommand(*p); });
    on("PartsDispModeSelect", [p](int index) { partsDisplayModeCommand(*p, index); });
    on("SetTransparentToPartsMenu", [p](int) { partDisplaySwitchCommand(*p); });
    on("AllViewMenu", [](int index) { wholeViewCommand(index); });
    on("FixedViewMenu", [](int index) {
        Mai_FixedViewChange(index);
        Qvb_RedrawViews();
    });
    on("ViewData", [](int index) { registeredViewCommand(index); });
    on("AlignModelToMenu", [p](int index) { alignCommand(*p, index); });
    on("PartsLayerItemMenu", [p](int index) {
        QComboBox* combo = p->partsLayerCombo();
        if (index == kMenuLayers) {
            Lev_OtherForm::showModal();
        } else if (combo && index >= 0 && index < combo->count()) {
            combo->setCurrentIndex(index);
            layerListClick();
        }
    });
    on("AddPartsToListMenu", [p](int) {
        const int32_t part = SelectionState.parts;
        // Part 0 is refused as well, unlike in the display switch, which accepts it.
        if (part <= 0)
            return;
        const bool was = p->itemChecked("AddPartsToListMenu");
        p->setItemChecked("AddPartsToListMenu", -1, !was);
        Qvi_SetPartsLayerDispSW(part, was ? 0 : 1);
        // Removing a part fills the list anew from the engine, while adding one just appends it.
        // The engine's switch must be set first for the refill to leave the part out.
        if (was) {
            Qvb_FillLayerCombo();
        } else {
            Qvb_AddLayerCombo(part);
        }
        Mai_PartsLayerListToMenu();
        // Refilling may lose the selection in the combo, so the current layer is chosen again at
        // the end.
        Qvb_SelectLayerCombo(CurrentLayerPart);
    });
    // Opening the Level menu shows the selected part's display and list switches.
    if (QMenu* level = w.menu(QStringLiteral("LevelMenu")))
        QObject::connect(level, &QMenu::aboutToShow, &w, [p] {
            if (SelectionState.parts < 0)
                return;
            p->setItemChecked("SetTransparentToPartsMenu", -1, Prt_GetDisp() == 1);
            p->setItemChecked("AddPartsToListMenu", -1, Prt_GetLayerDispSW() == 1);
        });
    // activated fires for the user's choice only, so code can select a layer without triggering a
    // click.
    if (QComboBox* combo = w.partsLayerCombo())
        QObject::connect(combo, &QComboBox::activated, &w, [](int) { layerListClick(); });
    // currentIndexChanged also fires for changes made by code. The spin images rely on that, and
    // ControlEventsOn silences it where it is unwanted.
    if (QComboBox* views = w.viewNameCombo())
        QObject::connect(views, &QComboBox::currentIndexChanged, &w,
                         [p](int entry) { viewNameClick(*p, entry); });
    auto* viewSpins = new SpinFilter(
        &w, [p](int index) { viewSpinDown(*p, index); }, [p](int index) { viewSpinUp(*p, index); });
    for (int i = 0; i < 2; ++i)
        if (QLabel* spin = w.viewSpinButton(i))
            spin->installEventFilter(viewSpins);
    auto* spinFilter = new SpinFilter(
        &w, [](int index) { LayerSpinBtn_MouseDown(index); },
        [](int index) { LayerSpinBtn_MouseUp(index); });
    for (int i = 0; i < 2; ++i)
        if (QLabel* spin = w.layerSpinButton(i))
            spin->installEventFilter(spinFilter);
    overlayHooks().drawTargetCross = [](QPainter& painter) { drawTargetCross(painter); };
    // Asked at draw time, so the cross comes and goes with the joystick mode without further
    // notice.
    overlayHooks().showsTargetCross = [] { return joystickMode == 3; };
}
