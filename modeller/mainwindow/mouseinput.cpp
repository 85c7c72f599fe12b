/*
 * Turns the mouse and key events of the window's four drawing surfaces into selecting, dragging,
 * zooming, creating, measuring and walking, as the current InteractionMode asks. An event filter
 * passes the events to the press, move, release, double-click and key handlers. Views 0, 1 and 2
 * are the plan views XZ, YZ and XY, and view 3 is the perspective. The handlers share dragState: a
 * press sets it to -1, the first real movement turns it to -2, and 0 means that no drag is under
 * way. A press saves the display modes and the start position, moves work from these, and the
 * release restores the modes and sets the kind of undo.
 */
#include "mouseinput.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "parts/parttree.h"

#include "appearance/colormodule.h"
#include "appearance/colorselform.h"
#include "appearance/lightform.h"
#include "behaviours/scheduleform.h"
#include "behaviours/sensorform.h"
#include "common/cursors.h"
#include "common/geometry.h"
#include "common/numberformat.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "common/tooltipform.h"
#include "settings/enginetext.h"
#include "shapes/createdrag.h"
#include "shapes/createsettings.h"
#include "shapes/dragselection.h"
#include "shapes/pasteoffset.h"
#include "shapes/selection.h"
#include "shapes/sweepform.h"
#include "shapes/wallfit.h"
#include "walk/viewdialogs.h"
#include "walk/viewdrag.h"
#include "walk/walkstate.h"

#include "surfacewindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

// The main window's key translation (virtual-key codes and shift bits).
int virtualKeyOf(const QKeyEvent& event);
int shiftStateOf(Qt::KeyboardModifiers modifiers);

namespace {

// One click of the zoom tool changes the scale by this factor, so two clicks in the same direction
// double or halve it.
constexpr float kSqrt2 = 1.41421356f;
// Bounds for the plan views' unit factor. They are tested before a step is applied, so the last
// step may end just beyond a bound and the next one is then refused.
constexpr float kZoomMin = 1e-5f, kZoomMax = 8e10f;

// The move switch (low three bits of the handle word) of the selection.
int32_t selectionMoveSwitch() {
    // The preset 7 is also the answer when nothing is selected, so that case does not look like a
    // selection that cannot be moved. MouseDown treats 0 as a selection to leave in place.
    int32_t move = 7, rotate = 7, size = 7;
    const SelectionStateRecord& s = SelectionState;
    // The shape is asked first because the record can hold a shape and a part together, as
    // Mai_PickSelection may leave it.
    if (s.model >= 0 && s.shape >= 0)
        Qvi_GetShapeHandleControlSW(s.model, s.shape, &move, &rotate, &size);
    else if (s.parts >= 0)
        Qvi_GetPartsHandleControlSW(s.parts, &move, &rotate, &size);
    return move & 7;
}

// The child of the current layer part on the path from the root to part (part itself when it
// is one); -1 when part does not lie under the current layer.
int32_t childOfCurrentLayer(int32_t part) {
    // Climbs parent by parent. With layer 3 and the chain 9, 7, 3, part 9 has parent 7, part 7 has
    // parent 3, and 7 is returned. The guard ends the climb if the parent links ever form a ring.
    for (int guard = 0; part >= 0 && guard < 100000; ++guard) {
        const int32_t parent = Qvi_GetParentPartsIndex(part);
        if (parent == CurrentLayerPart)
            return part;
        // The top of the tree, or a part that is its own parent, was reached without meeting the
        // layer.
        if (parent < 0 || parent == part)
            return -1;
        part = parent;
    }
    return -1;
}

} // namespace

// The window is the QObject parent and so owns this object. The surfaces must exist by now, since
// a view without a surface gets no filter and is not tried again later.
DrawAreaInput::DrawAreaInput(MainWindow* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("DrawAreaInput"));
    // Kept as a replaceable callable; MouseUp tests that it is set before it calls it.
    popup = [window](int view) { window->Mai_PopupMenu(view); };
    for (int view = 0; view < 4; ++view)
        if (qvglqt::SurfaceWindow* surface = window->surface(view))
            surface->installEventFilter(this);
}

// Finds the handler by the object name given in the constructor, or creates it on the first call.
// Going through here keeps one handler for each window; a second one would filter the same
// surfaces and handle each event again.
DrawAreaInput& DrawAreaInput::of(MainWindow* window) {
    if (auto* input = window->findChild<DrawAreaInput*>(QStringLiteral("DrawAreaInput"),
                                                        Qt::FindDirectChildrenOnly))
        return *input;
    return *new DrawAreaInput(window);
}

// Gives -1 for an object that is not one of the four surfaces, which eventFilter takes as a sign
// to leave the event alone.
int DrawAreaInput::viewOf(QObject* watched) const {
    for (int view = 0; view < 4; ++view)
        if (watched == window_->surface(view))
            return view;
    return -1;
}

bool DrawAreaInput::eventFilter(QObject* watched, QEvent* event) {
    const int view = viewOf(watched);
    if (view < 0)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton changed = mouse->button();
        const Qt::MouseButtons held = mouse->buttons();
        // The handlers know button 1 and button 2 (right). A move has no changed button, so the
        // held ones decide: left and right together count as 1. The middle button also counts as
        // 1. A move with nothing held is passed on as 0 below.
        const int button = event->type() == QEvent::MouseMove
                               ? (held & Qt::RightButton && !(held & Qt::LeftButton) ? 2 : 1)
                               : (changed == Qt::RightButton ? 2 : 1);
        const int shift = shiftStateOf(mouse->modifiers());
        const float x = float(mouse->position().x()), y = float(mouse->position().y());
        if (event->type() == QEvent::MouseButtonPress)
            MouseDown(view, button, shift, x, y);
        else if (event->type() == QEvent::MouseButtonRelease)
            MouseUp(view, button, shift, x, y);
        else if (event->type() == QEvent::MouseMove)
            MouseMove(view, held == Qt::NoButton ? 0 : button, shift, x, y);
        else
            DblClick(view);
        // The mouse event ends here; the surface's own handlers do not get it.
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = virtualKeyOf(*key);
        const int shift = shiftStateOf(key->modifiers());
        // Repeated presses go through, so a held arrow keeps nudging. Repeated releases are
        // dropped, as they would reset the walk code while the key is still down.
        if (event->type() == QEvent::KeyPress)
            KeyDown(view, code, shift);
        else if (!key->isAutoRepeat())
            KeyUp(view, code, shift);
        // Unlike the mouse events, keys travel on to the surface after they have been handled.
        return false;
    }
    default:
        return false;
    }
}

// ---- Deferred redraw and undo record -------------------------------------------------------

void DrawAreaInput::stopDeferredRedraw(int view) {
    // Cancels a waiting redraw and records the view with state 0, the counterpart of the 1 set by
    // armDeferredRedraw.
    window_->redrawTimer().stop();
    DeferredRedrawView = int16_t(view);
    DeferredRedrawState = 0;
}

// Each call starts the interval anew, so during a steady drag the redraw waits until the pointer
// has paused for intervalMs. The view and the state are written before the timer starts.
void DrawAreaInput::armDeferredRedraw(int view, int intervalMs) {
    DeferredRedrawView = int16_t(view);
    DeferredRedrawState = 1;
    window_->redrawTimer().start(intervalMs);
}

// Must run before a drag changes the camera, since the record holds the view to go back to.
void DrawAreaInput::takeUndoCamera() {
    UndoViewRecord = Mai_ReadView(0, 0);
}

// Keeps the placement that a drag starts from. The shape goes before the part, as in
// selectionMoveSwitch; with nothing selected the earlier record stays as it was.
void DrawAreaInput::saveSelectionPlacement() {
    const SelectionStateRecord& s = SelectionState;
    PlacementRecord& p = DragStartPlacement;
    if (s.model >= 0 && s.shape >= 0)
        Qvi_GetShapeOffset(s.model, s.shape, &p.location, &p.rotation, &p.size);
    else if (s.parts >= 0)
        Qvi_GetPartsOffset(s.parts, &p.location, &p.rotation, &p.size);
}

// ---- Overlays --------------------------------------------------------------------------------

void DrawAreaInput::drawZoomRectangle(int view) {
    // Drawing is by XOR, so a second call with the same corners erases the rectangle. pressX,
    // pressY, lastX and lastY must therefore not change between the drawing and the erasing call.
    // Normalizing allows a drag to the left or upwards.
    const QRectF box = QRectF(QPointF(pressX, pressY), QPointF(lastX, lastY)).normalized();
    Qvb_XorOnCanvas(view, [&](QPainter& painter) {
        painter.setPen(Qt::white);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
    });
    // Follows the XOR: an odd number of calls leaves the rectangle visible, an even number leaves
    // the view as it was.
    zoomRectShown_ = !zoomRectShown_;
    zoomRectView_ = int16_t(view);
}

// Draws the line, or erases it when called again with the same ends. A caller that moves the end
// must call this once with the old end, store the new one and call it again.
void DrawAreaInput::xorMeasureLine(int view) {
    Qvb_XorOnCanvas(view, [](QPainter& painter) {
        painter.setPen(Qt::white);
        painter.drawLine(QPointF(measureEndX - 10, measureEndY - 10),
                         QPointF(measureFirstX - 10, measureFirstY - 10));
    });
}

// ---- Measuring -------------------------------------------------------------------------------

QString DrawAreaInput::measurementText(int view, float x1, float y1, float x2, float y2) const {
    // Maps a mouse position to a scene point. A plan view converts it directly; the perspective
    // view takes the point where the pick line meets a shape, or else the floor.
    auto scenePoint = [view](float x, float y) {
        // The same shift as in xorMeasureLine, so the text measures the ends of the line that is
        // drawn.
        x -= 10;
        y -= 10;
        Vector3 p{};
        if (view != 3) {
            Qvi_GetVirtualCoordinates(view, &x, &y, &p);
            return p;
        }
        Vector3 point{}, direction{}, origin{};
        Qvb_GetPickLine(3, x, y, point, direction, origin);
        int32_t part = 0, model = 0, shape = 0, mesh = 0, face = 0, corner = 0;
        float distance = 0;
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                       direction.z * direction.z);
        // A direction of length zero skips the pick, which also keeps the division below from
        // dividing by zero.
        if (length > 0 && Qvi_Select(CurrentLayerPart, &origin, &direction, 0, &part, &model,
                                     &shape, &mesh, &face, &corner, &distance) == 0) {
            // The engine measures the distance along the direction as given.
            const float t = distance / length;
            // With a direction of length 2 and a distance of 6, t is 3, and three times the
            // direction covers the 6 units.
            return Vector3{origin.x + direction.x * t, origin.y + direction.y * t,
                           origin.z + direction.z * t};
        }
        // Otherwise on the horizontal plane through the placement base (the floor).
        if (std::fabs(direction.z) < 1e-9f)
            return origin;
        // Solves origin.z + t * direction.z = 0. From a height of 10 with direction.z -2, t is 5.
        // A line almost parallel to the floor has already returned, as t would grow without bound.
        const float t = -origin.z / direction.z;
        return Vector3{origin.x + direction.x * t, origin.y + direction.y * t, 0};
    };
    const Vector3 a = scenePoint(x1, y1), b = scenePoint(x2, y2);
    // Absolute differences make the result independent of which end was clicked first. From (1, 2,
    // 0) to (4, 6, 0) dx is 3, dy is 4 and the XY diagonal is 5.
    const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y), dz = std::fabs(a.z - b.z);
    auto n = [](double v) { return formatNumber(v, LengthFormat); };
    // A plan view's text leaves out the axis it looks along, because a mouse position there says
    // nothing about that depth.
    switch (view) {
    case 0:
        return QStringLiteral("対角(XZ)=") + n(std::sqrt(dx * dx + dz * dz)) +
               QStringLiteral("：Ｘ軸方向=") + n(dx) + QStringLiteral("：Ｚ軸方向=") + n(dz);
    case 1:
        return QStringLiteral("対角(YZ)=") + n(std::sqrt(dy * dy + dz * dz)) +
               QStringLiteral("：Ｙ軸方向=") + n(dy) + QStringLiteral("：Ｚ軸方向=") + n(dz);
    case 2:
        return QStringLiteral("対角(XY)=") + n(std::sqrt(dx * dx + dy * dy)) +
               QStringLiteral("：Ｘ軸方向=") + n(dx) + QStringLiteral("：Ｙ軸方向=") + n(dy);
    default:
        return QStringLiteral("対角(3D)=") + n(std::sqrt(dx * dx + dy * dy + dz * dz)) +
               QStringLiteral("：対角(XY)=") + n(std::sqrt(dx * dx + dy * dy)) +
               QStringLiteral("：Ｘ軸方向=") + n(dx) + QStringLiteral("：Ｙ軸方向=") + n(dy) +
               QStringLiteral("：Ｚ軸方向=") + n(dz);
    }
}

// Measures from the first click to the given position. Both are raw mouse coordinates;
// measurementText applies the shift itself.
void DrawAreaInput::showMeasurement(int view, float x, float y) {
    Qvb_SetStatusMessage(measurementText(view, measureFirstX, measureFirstY, x, y));
}

// ---- Picking and click selection ----------------------------------------------------------

int32_t DrawAreaInput::Mai_SelectAtPoint(int view, float x, float y, int32_t& part, int32_t& model,
                                         int32_t& shape, int handleMode, int handleFlags,
                                         int32_t profileMask) {
    // Returns 1 for a handle of the selection, 0 for a picked shape with part, model and shape
    // filled in, and otherwise a miss. handleMode 0 ignores handles, 2 tries them before the
    // shapes, and 1 tries nothing but handles as long as something is selected.
    Vector3 point{}, direction{}, origin{};
    Qvb_GetPickLine(view, x, y, point, direction, origin);
    const SelectionStateRecord& s = SelectionState;
    // Handles belong to a selection, so without one even handleMode 1 goes on to the ordinary
    // pick.
    if (handleMode > 0 && (s.parts >= 0 || s.shape >= 0)) {
        int32_t kind = -1, number = -1;
        if (Qvi_SelectHandle(&origin, &direction, handleFlags, &kind, &number) == 0) {
            dragHandleKind = kind;
            dragHandleAxis = number;
            return 1;
        }
        // The dialogs press with mode 1. Returning before Qvi_Select keeps a press beside the
        // handles from replacing the object that the dialog edits.
        if (handleMode == 1) {
            dragHandleKind = -1;
            return -1;
        }
    }
    int32_t mesh = 0, face = 0, corner = 0;
    float distance = 0;
    const int32_t result = Qvi_Select(CurrentLayerPart, &origin, &direction, profileMask, &part,
                                      &model, &shape, &mesh, &face, &corner, &distance);
    // The mesh is meaningful after a hit alone. A handle kind of 0 says that the object itself was
    // pressed and none of its handles.
    pickMesh = result == 0 ? mesh : -1;
    dragHandleKind = 0;
    return result;
}

// Turns a hit into a selection. A shape lying directly in the current layer is selected itself; a
// shape deeper down selects the layer's child part that contains it. A hit outside the layer, or
// on what is already selected, changes nothing and redraws nothing.
void DrawAreaInput::selectHit(int32_t part, int32_t model, int32_t shape, bool applyMode) {
    SelectionStateRecord& s = SelectionState;
    if (part == CurrentLayerPart) {
        if (s.model == model && s.shape == shape)
            return;
        Mdl_DeselectAll();
        dragHandleKind = 0;
        Mai_SelectShapeInEngine(model, shape);
        // Mai_SelectByClick passes false in the colour panel, so picking an object there does not
        // leave the colour mode.
        if (applyMode)
            Qvb_ApplyUiState(UiMode::ShapeSelected);
        if (PartTreeShown) {
            Qvb_TreeAddShapes();
            Qvb_TreeSetShapeIcon();
        }
    } else {
        const int32_t child = childOfCurrentLayer(part);
        // The negative case is a part that does not lie under the current layer; the existing
        // selection survives it.
        if (child < 0 || child == s.parts)
            return;
        Mdl_DeselectAll();
        dragHandleKind = 0;
        s.parts = child;
        Qvi_SelectParts(child);
        Qvb_ApplyPartHandles(child);
        if (applyMode)
            Qvb_ApplyUiState(UiMode::PartSelected);
        Qvb_TreeMarkParts(CurrentLayerPart, child);
    }
    Qvb_RedrawViews();
}

// Deselects before picking, so a click into empty space does not leave the previous object as the
// one to be coloured. With AskBeforeApply set, the pick is an ordinary visible selection.
void DrawAreaInput::Mai_SelectForColor(int view, float x, float y, int handleMode, int shift) {
    Mdl_DeselectAll();
    if (AskBeforeApply) {
        Mai_SelectByClick(view, x, y, handleMode, shift);
        return;
    }
    // Without the question the pick is only recorded; the views show no selection.
    int32_t part = -1, model = -1, shape = -1;
    // Handle mode 0: a click on the colour target must not be caught by a handle.
    if (Mai_SelectAtPoint(view, x, y, part, model, shape, 0, shift) != 0)
        return;
    SelectionStateRecord& s = SelectionState;
    if (part == CurrentLayerPart) {
        s.model = model;
        s.shape = shape;
        s.shapeType = int16_t(Qvi_GetShapeType(model, shape));
        dragHandleKind = 0;
    } else {
        // A hit inside a nested part is recorded as the layer's child, the same unit that a
        // visible click would select.
        const int32_t child = childOfCurrentLayer(part);
        if (child >= 0)
            s.parts = child;
    }
}

// Picks and updates the selection, then hands back the pick result, which MouseDown uses to decide
// whether a drag may follow.
int32_t DrawAreaInput::Mai_SelectByClick(int view, float x, float y, int handleMode, int shift) {
    int32_t part = -1, model = -1, shape = -1;
    const int32_t result = Mai_SelectAtPoint(view, x, y, part, model, shape, handleMode, shift);
    // With the schedule editor open, a click picks but leaves the selection alone. A handle kind
    // of -1 is raised to 0 here.
    if (ScheduleEditorOpen) {
        if (dragHandleKind < 0)
            dragHandleKind = 0;
        return result;
    }
    if (result == 0) {
        // A press that changes the selection moves what it picked, also where a handle of the
        // new selection lies under the pointer; it clears the flag itself. A selection made
        // by the Space key is no press: the next press may grab a handle.
        const SelectionStateRecord& s = SelectionState;
        // Copied by value because s refers to the live record, which selectHit rewrites.
        const int32_t was[3] = {s.parts, s.model, s.shape};
        selectHit(part, model, shape, InteractionMode != UiMode::ColourPanel);
        selectionChanged = was[0] != s.parts || was[1] != s.model || was[2] != s.shape;
        // Lets the Space key step on to further hits of this pick. A drag disarms it in MouseMove.
        SelectionState.pickCycleArmed = true;
    } else if (result == -1 && handleMode == 2) {
        // A click into empty space clears the selection, but in handle mode 2 alone. In mode 1 a
        // miss leaves the dialog's object selected.
        Mdl_DeselectAll();
        Qvb_ApplyUiState(UiMode::Selecting);
        Qvb_RedrawViews();
    }
    return result;
}

// Picks and records without highlighting or redrawing. found becomes 0 just when a shape was hit
// at or below the current layer, and is -1 otherwise, also when the press met a handle.
void DrawAreaInput::Mai_PickSelection(int view, float x, float y, int level, int32_t& found) {
    int32_t part = -1, model = -1, shape = -1;
    found = -1;
    if (Mai_SelectAtPoint(view, x, y, part, model, shape, 2, 0) != 0)
        return;
    // Set before the layer test below, so a hit outside the layer still leaves its part here
    // although found stays -1.
    dropHitPart = part;
    dropBelowPart = -1;
    SelectionStateRecord& s = SelectionState;
    auto takeShape = [&] {
        s.model = model;
        s.shape = shape;
        s.shapeType = int16_t(Qvi_GetShapeType(model, shape));
        dragHandleKind = 0;
    };
    if (part == CurrentLayerPart) {
        takeShape();
        s.parts = -1;
    } else {
        const int32_t child = childOfCurrentLayer(part);
        if (child < 0)
            return;
        // A shape lying directly in the child part counts as a hit on that part at level 0 only.
        // At other levels the shape alone is taken and s.parts keeps its value.
        if (part != child || level == 0) {
            s.parts = child;
            takeShape();
            // Finds the part just below the child on the way to the hit. With the chain 9, 7, 4
            // and child 4, part 9 has parent 7 and is passed, part 7 has parent 4 and is kept.
            // When the child itself was hit, the loop does not run and -1 stays.
            for (int32_t p = part; p >= 0 && p != child; p = Qvi_GetParentPartsIndex(p))
                if (Qvi_GetParentPartsIndex(p) == child)
                    dropBelowPart = p;
        } else {
            takeShape();
        }
    }
    found = 0;
}

// ---- Zoom --------------------------------------------------------------------------------------

void DrawAreaInput::Mai_ZoomPerspectiveAtPoint() {
    // Works on lastX and lastY, so MouseUp stores the release position there before calling. The
    // ray from the eye through that point gives a target, and the eye is then set back from the
    // target along the unchanged viewing direction, which brings the target to the middle of the
    // view.
    SavedView v = Mai_ReadView(0, 0);
    float x = lastX, y = lastY;
    Vector3 p{};
    Qvi_GetVirtualCoordinates(3, &x, &y, &p);
    Vector3 u{p.x - v.eye.x, p.y - v.eye.y, p.z - v.eye.z};
    const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // Without a distance from the eye there is no direction to follow, and the view stays as it
    // is.
    if (length <= 0)
        return;
    u = {u.x / length, u.y / length, u.z / length};
    int32_t part = 0, model = 0, shape = 0, mesh = 0, face = 0, corner = 0;
    float d = 0;
    if (Qvi_Select(CurrentLayerPart, &v.eye, &u, 0, &part, &model, &shape, &mesh, &face, &corner,
                   &d) != 0) {
        // The ray met nothing, so the distance to the centre of the scene's bounds stands in for
        // the distance to a hit.
        Vector3 low{}, high{};
        Qvi_GetCurrentBoundary(&low, &high);
        const Vector3 centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
        d = Qvb_Distance3D(v.eye, centre);
    }
    const Vector3 t{v.eye.x + u.x * d, v.eye.y + u.y * d, v.eye.z + u.z * d};
    // At a distance of 10, zoom 1 puts the eye about 7.07 before the target and the other setting
    // about 14.14.
    const float back = ViewDragMode.zoom == 1 ? d / kSqrt2 : d * kSqrt2;
    v.eye = {t.x - v.direction.x * back, t.y - v.direction.y * back, t.z - v.direction.z * back};
    v.distance = d;
    Mai_SetCurrentView(v);
}

// Moves the centre to the clicked point and changes the scale by one step. The point is moved even
// when the scale is already at its bound.
void DrawAreaInput::zoomPlanAtPoint(int view, float x, float y) {
    Vector3 point{}, centre{};
    Qvi_GetVirtualCoordinates(view, &x, &y, &point);
    Qvi_GetTheCenter(&centre);
    // Two of the three tests hold in each plan view. View 0 takes x and z and keeps y, so the
    // centre's depth along the viewing axis is not lost.
    if (view != 1)
        centre.x = point.x;
    if (view != 0)
        centre.y = point.y;
    if (view != 2)
        centre.z = point.z;
    Qvi_SetTheCenter(&centre);
    float factor = 1;
    Qvi_GetUnitFactor(&factor);
    // A smaller factor shows the scene larger. From 100, zoom 1 goes to about 70.7 and zoom 2 to
    // about 141.4.
    if (ViewDragMode.zoom == 1 && factor > kZoomMin)
        factor /= kSqrt2;
    else if (ViewDragMode.zoom == 2 && factor < kZoomMax)
        factor *= kSqrt2;
    Qvi_SetUnitFactor(&factor);
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
}

// Centres the view on the middle of the dragged rectangle and scales by the share of the drawing
// area that the rectangle takes up. The press position is one corner, x and y the opposite one.
void DrawAreaInput::zoomPlanToRectangle(int view, float x, float y) {
    const float w = std::fabs(x - pressX), h = std::fabs(y - pressY);
    float mx = (x + pressX) / 2, my = (y + pressY) / 2;
    Vector3 middle{}, centre{};
    Qvi_GetVirtualCoordinates(view, &mx, &my, &middle);
    Qvi_GetTheCenter(&centre);
    // As in zoomPlanAtPoint, the coordinate along the viewing axis is kept.
    if (view != 1)
        centre.x = middle.x;
    if (view != 0)
        centre.y = middle.y;
    if (view != 2)
        centre.z = middle.z;
    Qvi_SetTheCenter(&centre);
    const QSize area = window_->areaSize(view);
    const float W = float(area.width()), H = float(area.height());
    float factor = 1;
    Qvi_GetUnitFactor(&factor);
    // An area without width or height would divide by zero, so the scale then stays and the centre
    // alone has moved.
    if (factor > kZoomMin && factor < kZoomMax && W > 0 && H > 0) {
        factor *= H - h > W - w ? w / W : h / H;
        Qvi_SetUnitFactor(&factor);
    }
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
}

// ---- Press ------------------------------------------------------------------------------------

void DrawAreaInput::MouseDown(int view, int button, int shift, float x, float y) {
    // Prepares a drag for the current mode. A press that can lead to one leaves dragState at -1; a
    // press that is used up or refused sets it to 0 and returns, so later moves do nothing with
    // it.
    if (MarkedRedrawOnly && !ViewRedrawMark[view]) {
        // Only the first press after a marked redraw is swallowed.
        MarkedRedrawOnly = 0;
        return;
    }
    // A redraw still waiting from an earlier action would otherwise run during this press.
    stopDeferredRedraw(view);
    // The right button acts on release, where the popup menu opens; a left-button drag in progress
    // keeps its state.
    if (button == 2)
        return;
    // MouseMove may switch shading and texture off while dragging. MouseUp restores these values
    // after a plain click too, so they have to be read at every left press.
    Qvi_GetShadingMode(&savedShading_);
    Qvi_GetTextureMode(&savedTexture_);
    savedAxis_ = PerspectiveAxis;
    // Remembered beyond the drag: nudge takes the plane for the arrow keys from the view pressed
    // last.
    pressedView = int16_t(view);
    pressX = lastX = x;
    pressY = lastY = y;
    dragState = -1;
    // While a sweep's path is edited the press goes to the path alone.
    if (RouteOverlay == 1) {
        Mdl_RoutePress(view, x, y);
        return;
    }
    const bool wallOpening = window_->itemChecked("OpenWindowMode");
    WallOpeningOn = wallOpening;
    switch (InteractionMode) {
    case UiMode::Viewing:
    case UiMode::WalkPathEditing:
        if (view == 3) {
            takeUndoCamera();
            // The perspective drags start every step from the view at the press.
            WalkUndoView = UndoViewRecord;
        } else if (ViewDragMode.zoom > 0 || ViewDragMode.orthogonal == 1) {
            Viw_SaveCenterAndZoom();
            if (ViewDragMode.zoom == 1) {
                // drawZoomRectangle flips the flag, so it must start as false to read true after
                // this first drawing. The rectangle begins as a single point at the press.
                zoomRectShown_ = false;
                drawZoomRectangle(view);
            }
        } else if (ViewDragMode.orthogonal == 2) {
            // In this setting a plan view drags the camera, so the undo record takes the camera,
            // where the branch above saves centre and zoom.
            takeUndoCamera();
            Viw_BeginCameraDrag(view, x, y);
            Qvb_RedrawCameraMarks();
            cameraDrag = true;
        }
        break;
    case UiMode::Selecting:
    case UiMode::PartSelected:
    case UiMode::PartDialog:
    case UiMode::ShapeSelected:
    case UiMode::ShapeDialog: {
        const int handleMode =
            InteractionMode == UiMode::PartDialog || InteractionMode == UiMode::ShapeDialog ? 1 : 2;
        const float px = wallOpening ? x - 12 : x, py = wallOpening ? y - 12 : y;
        int32_t result = Mai_SelectByClick(view, px, py, handleMode, shift);
        // Read after the click, so it is the switch of the object just picked. An object that may
        // not move is selected all the same, but the press is treated as a miss and starts no
        // drag.
        if (selectionMoveSwitch() == 0)
            result = -1;
        if (result == -1) {
            dragState = 0;
            return;
        }
        // Has to follow the selection and come before any movement, because the undo and the drag
        // start from this placement.
        saveSelectionPlacement();
        if (selectionChanged) {
            dragHandleKind = 0;
            selectionChanged = false;
        }
        SelectionState.dragHandleKind = int16_t(dragHandleKind);
        SelectionState.dragHandleAxis = int16_t(dragHandleAxis);
        Mdl_ReadHandleFrame();
        if (wallOpening && PartDialogKind != 1)
            Mdl_ClearWallBackup();
        break;
    }
    case UiMode::ColourPanel:
        // The pick comes first, since the colour goes to whatever it leaves selected.
        Mai_SelectForColor(view, x, y, 2, shift);
        Col_ApplySelectedColor();
        break;
    case UiMode::DragCreation:
        // The first press fixes the view in which the shape is drawn; later steps have to stay in
        // it.
        if (CreateDragState.step == 0) {
            if (view == 3 && !Mdl_BeginPerspectiveCreate(x, y)) {
                // The reference plane lies behind the eye: creation ends with the refusal.
                window_->Mai_CancelModelCreate(true);
                Qvb_SetStatusMessage(Mdl_PerspectiveRefusalText());
                dragState = 0;
                return;
            }
            CreateDragState.view = int16_t(view);
        } else if (view != CreateDragState.view) {
            // A press in another area ends the perspective steps at once.
            Mdl_CreateShapeInPerspective(CreateDragState.view);
            dragState = 0;
            return;
        }
        break;
    case UiMode::Walking:
    case UiMode::Recording: {
        const SavedView v = Mai_ReadView(0, 0);
        Qvi_WalkAlong(WALK_SLIDE_GROUND, &v.eye, &v.direction, v.fieldOfView, v.bank, v.distance, 0,
                      0);
        // A plan view drags the camera mark. In the perspective view a press without movement
        // counts as a walk click when it is released.
        if (view != 3) {
            Viw_BeginCameraDrag(view, x, y);
            Qvb_RedrawCameraMarks();
            cameraDrag = true;
        }
        break;
    }
    case UiMode::SensorDialog:
        if (SensorEditor* sensors = SensorEditor::current()) {
            // A press beside the sensors ends here, before the calls that need a selected one.
            if (sensors->Sen_SelectSensor(view, x, y, shift) == -1) {
                dragState = 0;
                return;
            }
            sensors->Sen_GetSensorOffset();
            sensors->Sen_ReadHandleFrame();
        }
        break;
    case UiMode::Measuring:
        // The second click in the same view erases the line by XOR; the release then shows the
        // result. dragState is no longer 0 during the press, so moves do not draw the line again.
        if (measureClickCount == 1 && view == measureClickPane)
            xorMeasureLine(view);
        break;
    default:
        break;
    }
    // Reached only by presses that did not return above. MouseUp clears the flag before anything
    // else.
    PaintSuppressed = true;
}

// ---- Move -------------------------------------------------------------------------------------

void DrawAreaInput::chooseCursor(int view) {
    // The code tells just perspective from plan view. While LoadedCursorCode holds the same code
    // no cursor is loaded, so whoever changes the mode or the cursor names must reset it for a new
    // cursor to appear.
    const QString code = view == 3 ? QStringLiteral("3") : QStringLiteral("4");
    QString file;
    const int16_t mode = InteractionMode;
    // Tested first, so the wall-opening cursor wins over the cursor of any mode.
    if (window_->itemChecked("OpenWindowMode"))
        file = QStringLiteral("dragwlhl.ico");
    else if (mode == UiMode::Viewing || mode == UiMode::WalkPathEditing)
        file = view == 3 ? PersDragCursor : OrthoDragCursor;
    else if (isWalkingMode(mode) && view != 3)
        file = QStringLiteral("camerdrg.ico");
    else if (mode == UiMode::Measuring)
        file = QStringLiteral("dragmesr.ico");
    if (LoadedCursorCode == code)
        return;
    qvglqt::SurfaceWindow* surface = window_->surface(view);
    if (!surface)
        return;
    if (file.isEmpty()) {
        surface->unsetCursor();
    } else {
        // A name with a slash is used as a path as it stands; a bare file name is looked up in
        // ImageFolder.
        const QString path = file.contains(u'/') ? file : ImageFolder + file;
        surface->setCursor(loadCursorFile(path));
    }
    LoadedCursorCode = code;
}

// Decides when a press becomes a drag and then carries out one step of it. The step functions get
// the previous position and the press position, so lastX and lastY are updated after them.
void DrawAreaInput::MouseMove(int view, int button, int shift, float x, float y) {
    ToolTipForm::instance().setShowFlag(0);
    if (button == 2)
        return;
    if (button == 0 && view == 3 && isWalkingMode(InteractionMode))
        window_->Mai_ShowWalkPointer(x, y);
    else
        chooseCursor(view);
    if (RouteOverlay == 1) {
        // The path being edited uses the same threshold but skips the display changes below.
        if (button != 0 && dragState == -1 &&
            (std::fabs(x - pressX) > 1 || std::fabs(y - pressY) > 1))
            dragState = -2;
        if (button != 0 && dragState == -2)
            Mdl_RouteMove(view, x, y);
        return;
    }
    const int16_t mode = InteractionMode;
    // A pointer that wavers by one pixel still makes a click: from 100 to 101 nothing starts, from
    // 100 to 102 the drag does.
    if (dragState == -1 && (std::fabs(x - pressX) > 1 || std::fabs(y - pressY) > 1)) {
        dragState = -2;
        // Lists the modes in which shading and texture may be dropped during the drag. The range
        // test relies on Selecting to ShapeDialog being consecutive values of UiMode.
        const bool dragDisplay = ((mode == UiMode::Viewing || mode == UiMode::WalkPathEditing) &&
                                  ViewDragMode.zoom == 0) ||
                                 (mode >= UiMode::Selecting && mode <= UiMode::ShapeDialog) ||
                                 mode == UiMode::ViewpointDialog ||
                                 (isSteeredWalk(mode) && (Shading & 8));
        if (dragDisplay) {
            // Bit 1 of Shading drops the shading, bit 2 the texture. The saved modes come back in
            // MouseUp.
            if (Shading & 1)
                Qvi_SetShadingMode(0);
            if (Shading & 2)
                Qvi_SetTextureMode(0);
        }
    }
    if (dragState == -2) {
        // Stays on until MouseUp sets it back to 0.
        Qvi_SetDragMode(1);
        switch (mode) {
        case UiMode::Viewing:
        case UiMode::WalkPathEditing:
            // The first call erases the rectangle at the old corner, the second draws it at the
            // new one. Storing x and y before the first call would leave the old outline on the
            // view.
            if (ViewDragMode.zoom == 1 && view != 3) {
                // The rubber rectangle follows the pointer.
                drawZoomRectangle(view);
                lastX = x;
                lastY = y;
                drawZoomRectangle(view);
                break;
            }
            // The other zoom drags show nothing on the way; the release does the zoom.
            if (ViewDragMode.zoom != 0)
                break;
            if (view != 3)
                armDeferredRedraw(view, 500);
            Viw_DragDrawArea(view, x, y, lastX, lastY, pressX, pressY);
            Qvb_RedrawView(view);
            Qvb_RedrawCameraMarks();
            break;
        case UiMode::PartSelected:
        case UiMode::PartDialog:
        case UiMode::ShapeSelected:
        case UiMode::ShapeDialog:
            // Each step redraws just the view under the pointer. The redraw with number 5, the
            // group MouseUp uses after such a drag, waits until the pointer pauses.
            armDeferredRedraw(5, 500);
            Mdl_DragSelection(view, shift, x, y, lastX, lastY, pressX, pressY);
            Qvb_RedrawView(view);
            break;
        case UiMode::DragCreation:
            // Plan views follow the drag at any step. The perspective view follows it here up to
            // step 1; its later steps run without a button in the branch further down.
            if (view == CreateDragState.view && view < 3)
                Mdl_ShowDragMeasurement(view, pressX, pressY, x, y, shift);
            else if (view == 3 && CreateDragState.view == 3 && CreateDragState.step <= 1)
                Mdl_ShowPerspectiveMeasurement(view, pressX, pressY, x, y, shift);
            break;
        case UiMode::LightEditing:
            armDeferredRedraw(view, 500);
            Lit_MoveLightByMouse(view, shift, x, y, lastX, lastY);
            break;
        case UiMode::SensorDialog:
            if (SensorEditor* sensors = SensorEditor::current()) {
                armDeferredRedraw(view, 500);
                sensors->Sen_MoveSensor(view, shift, x, y, lastX, lastY, pressX, pressY);
            }
            break;
        case UiMode::ViewpointDialog:
            Viw_DragCamera(view, shift, x, y, lastX, lastY, pressX, pressY);
            break;
        case UiMode::Walking:
        case UiMode::Recording:
            // Set by a press in a plan view, so dragging in the perspective view moves no camera
            // here.
            if (cameraDrag) {
                Viw_MoveCameraTo(view, x, y);
                Qvb_RedrawView(view);
            }
            break;
        case UiMode::Playback:
            if (view == 3) {
                const float height = float(window_->areaSize(3).height());
                if (height > 0) {
                    // A movement of half the view height gives an arc sine of 0.5, which is 30
                    // degrees. The horizontal angle is divided by the height too, so equal
                    // movements turn by equal angles in both directions.
                    const double elevation = Qvb_ArcSin((y - pressY) / height) * 180 / kPi;
                    const double direction = Qvb_ArcSin((x - pressX) / height) * 180 / kPi;
                    Qvi_SetPanning(float(elevation), float(-direction));
                    Qvb_RedrawView(3);
                }
            }
            break;
        default:
            break;
        }
        lastX = x;
        lastY = y;
        // Every drag step outside Walking mode marks the scene as modified, changes of the view
        // included.
        if (mode != UiMode::Walking)
            SceneModified = 1;
        // The hits that Space steps through belong to a click, and a drag ends that.
        SelectionState.pickCycleArmed = false;
    } else if (dragState != -2 && mode == UiMode::DragCreation && view == 3 &&
               CreateDragState.view == 3 && CreateDragState.step >= 2) {
        // The height and top-ratio steps follow the mouse without a button.
        Mdl_ShowPerspectiveMeasurement(view, pressX, pressY, x, y, shift);
    } else if (dragState == 0 && mode == UiMode::Measuring && measureClickCount == 1 &&
               view == measureClickPane) {
        // Between the two clicks dragState is 0 and the line follows the pointer. It is erased at
        // the old end before the new end is stored and drawn.
        showMeasurement(view, x, y);
        xorMeasureLine(view);
        measureEndX = x;
        measureEndY = y;
        xorMeasureLine(view);
    }
}

// ---- Release ----------------------------------------------------------------------------------

void DrawAreaInput::MouseUp(int view, int button, int shift, float x, float y) {
    (void)shift;
    // Cleared ahead of every early return, so no path out of a release leaves painting suppressed.
    PaintSuppressed = false;
    stopDeferredRedraw(view);
    if (MarkedRedrawOnly && !ViewRedrawMark[view])
        return;
    const int16_t mode = InteractionMode;
    if (button == 2) {
        // A zoom rectangle still on the view is erased by drawing it once more, before the menu
        // may open.
        if (mode == UiMode::Viewing && zoomRectShown_ && zoomRectView_ >= 0 && zoomRectView_ != 3)
            drawZoomRectangle(zoomRectView_);
        // The menu opens only while no left-button drag is under way, and not in the part and
        // shape dialogs, whose object it could change.
        if (dragState == 0 && mode != UiMode::PartDialog && mode != UiMode::ShapeDialog && popup)
            popup(view);
        return;
    }
    if (RouteOverlay == 1) {
        // A press that was already used up has no release of its own for the path.
        if (dragState != 0)
            Mdl_RouteRelease(view, x, y);
        dragState = 0;
        return;
    }
    // Restored before the redraws below, so these show the full display again. After a plain click
    // this sets the values already in force.
    Qvi_SetShadingMode(savedShading_);
    Qvi_SetTextureMode(savedTexture_);
    PerspectiveAxis = savedAxis_;
    Qvi_SetDragMode(0);
    const bool dragged = dragState == -2;
    switch (mode) {
    case UiMode::Viewing:
    case UiMode::WalkPathEditing: {
        cameraDrag = false;
        const int16_t zoom = ViewDragMode.zoom;
        // Separates the rubber rectangle from the other zooms. A click with either tool, a drag
        // with zoom 2 and any drag in the perspective view all zoom at the release point.
        const bool zoomInDragPlan = zoom == 1 && dragged && view != 3;
        if ((zoom > 0 && !dragged) || (zoom == 2 && dragged) ||
            (zoom == 1 && dragged && view == 3)) {
            int group = 4;
            if (view == 3) {
                // Mai_ZoomPerspectiveAtPoint has no parameters and reads its point from here.
                lastX = x;
                lastY = y;
                Mai_ZoomPerspectiveAtPoint();
                group = 3;
                UndoKind = UndoEdit::PerspectiveView;
            } else {
                zoomPlanAtPoint(view, x, y);
                UndoKind = UndoEdit::PlanViews;
            }
            // Erased while its corners are still the drawn ones and before the redraw; drawing it
            // afterwards would put it onto the new picture.
            if (zoomRectShown_ && zoomRectView_ == view)
                drawZoomRectangle(view);
            Qvb_RedrawViewGroup(group);
            Qvb_RedrawCameraMarks();
            Qvb_ApplyUiState(InteractionMode);
        }
        if (zoomInDragPlan) {
            if (zoomRectShown_)
                drawZoomRectangle(view);
            // A rectangle of at most 5 pixels in both directions changes no zoom, as its tiny
            // share of the area would enlarge the view enormously.
            if (std::fabs(x - pressX) > 5 || std::fabs(y - pressY) > 5) {
                zoomPlanToRectangle(view, x, y);
                Qvb_RedrawViewGroup(4);
                UndoKind = UndoEdit::PlanViews;
            }
        } else if (!dragged && view != 3 && ViewDragMode.orthogonal == 2 && zoom == 0) {
            // A click that moved nothing redraws the perspective after 200 ms. A double click
            // within that time stops the timer in DblClick and moves the camera.
            armDeferredRedraw(3, 200);
        } else if (dragged && zoom == 0) {
            Qvb_RedrawViewGroup(view);
            if (view == 3) {
                UndoKind = UndoEdit::PerspectiveView;
                Qvb_RedrawCameraMarks();
            } else {
                // The camera was dragged in a plan view, so the perspective picture changes with
                // it.
                if (ViewDragMode.orthogonal == 2)
                    Qvb_RedrawViewGroup(3);
                UndoKind = UndoEdit::PlanViews;
            }
        }
        // A camera moved while the schedule editor edits a walk goes into its point.
        if (mode == UiMode::WalkPathEditing && dragged && zoom == 0 &&
            (view == 3 || ViewDragMode.orthogonal == 2))
            SetViewParamater();
        break;
    }
    case UiMode::PartSelected:
    case UiMode::PartDialog:
    case UiMode::ShapeSelected:
    case UiMode::ShapeDialog:
        // A click without movement leaves UndoKind alone, so the previous step can still be
        // undone.
        if (dragged) {
            Qvb_RedrawViewGroup(5);
            UndoKind = UndoEdit::Placement;
        }
        break;
    case UiMode::LightEditing:
        Lit_ReloadCurrentLight();
        break;
    case UiMode::ViewpointDialog:
    case UiMode::SensorDialog:
        if (dragged)
            Qvb_RedrawViewGroup(5);
        if (dragged && mode == UiMode::ViewpointDialog)
            Viw_RefreshViewDialogs();
        break;
    case UiMode::DragCreation:
        releaseCreation(view, dragged);
        break;
    case UiMode::Walking:
    case UiMode::Recording:
        // dragState is still -1 when the pointer did not move. DblClick sets it to 0, which keeps
        // its own release from counting as a click.
        if (dragState == -1 && view == 3)
            window_->Mai_WalkClick();
        if (dragged || view != 3)
            Qvb_RedrawViewGroup(3);
        cameraDrag = false;
        window_->setItemEnabled("WalkUndoMenu", -1, true);
        break;
    case UiMode::Playback:
        // Looking aside lasts only as long as the button is held; the release turns the view
        // straight again.
        Qvi_SetPanning(0, 0);
        Qvb_RedrawView(3);
        if (dragState == -1 && view == 3)
            window_->Mai_WalkClick();
        break;
    case UiMode::Measuring:
        // The first release stores the start and draws a line of no length, so later moves have
        // something to erase. The second one shows the result if it is in the same view; a click
        // in another view is ignored.
        if (measureClickCount == 0) {
            measureClickCount = 1;
            measureClickPane = int16_t(view);
            measureFirstX = measureEndX = x;
            measureFirstY = measureEndY = y;
            xorMeasureLine(view);
        } else if (view == measureClickPane) {
            measureClickCount = 0;
            showMeasurement(view, x, y);
        }
        break;
    default:
        break;
    }
    // Tests the mode at the start of the release but applies the current one, because finishing a
    // creation may have changed it.
    if (dragged && !isSteeredWalk(mode))
        Qvb_ApplyUiState(InteractionMode);
    dragState = 0;
    dragHandleKind = -1;
    zoomRectShown_ = false;
}

// The release of a drag creation: a plan-view drag makes its shape; the perspective view goes
// on to its height and top-ratio steps before it makes one; each made shape arms the same kind
// again. A click that dragged nothing with nothing selected ends drag creation.
void DrawAreaInput::releaseCreation(int view, bool dragged) {
    CreateDragRecord& c = CreateDragState;
    // Copied now because rearm runs after the shape has been made, and that may change the armed
    // entry.
    const int16_t entry = ArmedShapeEntry;
    auto rearm = [&] {
        if (entry >= 0)
            window_->ModelCreate_Click(entry);
    };
    if (view == 3 && c.view == 3 && c.step >= 1) {
        // Walls and floors or ceilings with a default height skip the height step and are made on
        // the first release.
        const bool defaultHeight =
            (c.shapeType == SHAPE_WALL && CreateSettings.useDefaultOnPerse[0] == 1) ||
            (c.shapeType == kFloorCeilingShape && CreateSettings.useDefaultOnPerse[1] == 1);
        // The steps run from 1 to 2 for the height, then to 4 for kinds with a top ratio, and the
        // next release makes the shape. Without a top ratio the release in step 2 makes it. The
        // outline is kept as the base before the height changes it.
        if (c.step == 1 && !defaultHeight) {
            c.step = 2;
            c.baseOutline = c.outline;
        } else if ((c.step == 2 || c.step == 3) && c.hasTopRatio) {
            c.step = 4;
        } else {
            Mdl_CreateShapeInPerspective(view);
            rearm();
        }
        return;
    }
    if (view < 3 && view == c.view && (c.drawnKind >= 0 || dragged) && c.step >= 1) {
        Mdl_CreateShapeByDrag(view);
        rearm();
        return;
    }
    // The drag never got beyond step 0, so there is no outline to make a shape from.
    if (c.step == 0 && dragged) {
        window_->Mai_CancelModelCreate(true);
        return;
    }
    if (!dragged && SelectionState.shape < 0 && SelectionState.parts < 0)
        window_->Mai_CancelModelCreate(true);
}

// ---- Double click -------------------------------------------------------------------------

void DrawAreaInput::DblClick(int view) {
    // Three uses: a plan view moves the camera to the pressed point, a walk view passes the double
    // click on, and a selection or drag creation opens the placement menu entry.
    const int16_t mode = InteractionMode;
    if ((mode == UiMode::Viewing && view != 3 && ViewDragMode.orthogonal == 2) ||
        (isWalkingMode(mode) && view != 3)) {
        // Stops the delayed redraw that the first click's release armed. The position comes from
        // that first press, as Qt reports the second one as a double click and MouseDown does not
        // see it.
        stopDeferredRedraw(view);
        Viw_MoveCameraTo(view, pressX, pressY);
        Qvb_RedrawViewGroup(3);
        Qvb_RedrawCameraMarks();
    } else if (isWalkingMode(mode)) {
        // The release that follows belongs to the double click, not to a click of its own.
        dragState = 0;
        window_->Mai_WalkDoubleClick();
    } else if (mode == UiMode::PartSelected || mode == UiMode::ShapeSelected ||
               mode == UiMode::DragCreation) {
        window_->Mai_CancelModelCreate(false);
        // With no armed entry, the release that follows cannot arm a new shape through
        // releaseCreation.
        ArmedShapeEntry = -1;
        if (window_->item(QStringLiteral("AllocateMenu")))
            window_->menuClick(QStringLiteral("AllocateMenu"));
    }
}

// ---- Keys -------------------------------------------------------------------------------------

void DrawAreaInput::nudge(int key, int shift) {
    // Keys 37 to 40 are left, up, right and down. Bit 2 of shift turns about the z axis, bit 4
    // scales, and otherwise the selection moves; bit 2 wins if both are set.
    const float dx = key == 37 ? -1.0f : key == 39 ? 1.0f : 0.0f;
    const float dy = key == 38 ? 1.0f : key == 40 ? -1.0f : 0.0f;
    Vector3 offset{};
    float turn = 0, scale = 1;
    if (shift & 2) {
        float degree = 0;
        Qvi_GetUnitDegree(&degree);
        // With a unit of 10 degrees this gives 5, or 1 with Shift. Up and down have dx 0 and turn
        // nothing.
        turn = degree * (shift & 1 ? 0.1f : 0.5f) * dx;
    } else if (shift & 4) {
        // Up doubles the size; each of the other three arrows halves it.
        scale = key == 38 ? 2.0f : 0.5f;
    } else {
        float interval = 0;
        Qvi_GetGridInterval(&interval);
        const float step = interval * (shift & 1 ? 0.1f : 0.5f);
        // Maps the perspective axis to a plan-view plane: 0 gives 2 (XY), 1 gives 0 (XZ) and 2
        // gives 1 (YZ). The view is the one pressed last, not the one that received the key.
        const int plane = pressedView == 3 ? (PerspectiveAxis + 2) % 3 : pressedView;
        if (plane == 0)
            offset = {step * dx, 0, step * dy};
        else if (plane == 1)
            offset = {0, step * dx, step * dy};
        else
            offset = {step * dx, step * dy, 0};
    }
    const int16_t mode = InteractionMode;
    const SelectionStateRecord& s = SelectionState;
    PlacementRecord p;
    // A key that moves, turns or sizes the selection changes the scene as a drag does.
    const bool moves = offset.x != 0 || offset.y != 0 || offset.z != 0 || turn != 0 || scale != 1;
    // Stores the old placement for undo before altering it. It works on p, so the caller must have
    // filled p from the engine first.
    auto change = [&] {
        DragStartPlacement = p;
        p.location = {p.location.x + offset.x, p.location.y + offset.y, p.location.z + offset.z};
        p.rotation.z += turn;
        p.size = {p.size.x * scale, p.size.y * scale, p.size.z * scale};
        if (moves)
            SceneModified = 1;
    };
    // The read is part of the condition: if it fails, p holds nothing usable and nothing is
    // written back.
    if ((mode == UiMode::ShapeSelected || mode == UiMode::ShapeDialog) && s.model >= 0 &&
        s.shape >= 0 &&
        Qvi_GetShapeOffset(s.model, s.shape, &p.location, &p.rotation, &p.size) == 0) {
        change();
        Qvi_SetShapeOffset(s.model, s.shape, &p.location, &p.rotation, &p.size);
    } else if ((mode == UiMode::PartSelected || mode == UiMode::PartDialog) && s.parts >= 0 &&
               Qvi_GetPartsOffset(s.parts, &p.location, &p.rotation, &p.size) == 0) {
        change();
        Qvi_SetPartsOffset(s.parts, &p.location, &p.rotation, &p.size);
    }
    Mdl_RefreshPanel();
    Mdl_UpdatePasteOffset();
    Qvb_RedrawViewGroup(5);
    UndoKind = UndoEdit::Placement;
    Qvb_ApplyUiState(InteractionMode);
}

// The arrows move the selected sensor box by half a grid interval (a tenth with Shift) in the
// plane of the view; with Alt, up doubles and down halves its three edges.
void DrawAreaInput::stepSensor(int view, int key, int shift) {
    SensorEditor* sensors = SensorEditor::current();
    if (!sensors)
        return;
    // Left and right do nothing together with Alt, unlike in nudge.
    if (shift & 4) {
        if (key == 38)
            sensors->Sen_AdjustSensor(view, 0, 0, 0, 2, 2, 2);
        else if (key == 40)
            sensors->Sen_AdjustSensor(view, 0, 0, 0, 0.5f, 0.5f, 0.5f);
        return;
    }
    float interval = 0;
    Qvi_GetGridInterval(&interval);
    const float step = interval * (shift & 1 ? 0.1f : 0.5f);
    const float h = key == 37 ? -step : key == 39 ? step : 0.0f;
    const float v = key == 38 ? step : key == 40 ? -step : 0.0f;
    // The same mapping of axis to plane as in nudge, but taken from the view that received the
    // key.
    const int plane = view == 3 ? (PerspectiveAxis + 2) % 3 : view;
    if (plane == 0)
        sensors->Sen_AdjustSensor(view, h, 0, v, 1, 1, 1);
    else if (plane == 1)
        sensors->Sen_AdjustSensor(view, 0, h, v, 1, 1, 1);
    else
        sensors->Sen_AdjustSensor(view, h, v, 0, 1, 1, 1);
}

// Goes through the hits of the last pick until one gives a different selection. With two hits in
// the selected part 4 and a third in part 6, the second is passed over and part 6 is selected. The
// count n limits it to one round.
void DrawAreaInput::stepSelection() {
    const int32_t n = Qvi_SelectNum();
    const SelectionStateRecord& s = SelectionState;
    for (int32_t k = 0; k < n; ++k) {
        int32_t part = -1, model = -1, shape = -1, mesh = 0, face = 0, corner = 0;
        float distance = 0;
        if (Qvi_NextSelection(&part, &model, &shape, &mesh, &face, &corner, &distance) != 0)
            return;
        // Compares what a click would select, so several hits inside one child part count as the
        // same object.
        const bool same = part == CurrentLayerPart ? (model == s.model && shape == s.shape)
                                                   : childOfCurrentLayer(part) == s.parts;
        if (same || (part != CurrentLayerPart && childOfCurrentLayer(part) < 0))
            continue;
        selectHit(part, model, shape, true);
        // Keeps the cycle alive, so the next Space continues from here.
        SelectionState.pickCycleArmed = true;
        return;
    }
}

void DrawAreaInput::KeyDown(int view, int key, int shift) {
    const int16_t mode = InteractionMode;
    if (key >= 37 && key <= 40) {
        if (isSteeredWalk(mode)) {
            // The index is key - 37: left gives 5 plain and 8 with Shift. The code stays set until
            // KeyUp, so the walk goes on while the key is held.
            static const int16_t plain[4] = {5, 2, 4, 3}; // left, up, right, down
            static const int16_t shifted[4] = {8, 6, 9, 7};
            window_->keyWalkCode = (shift & 1 ? shifted : plain)[key - 37];
            return;
        }
        if (mode == UiMode::SensorDialog) {
            stepSensor(view, key, shift);
            return;
        }
        nudge(key, shift);
        return;
    }
    // Sensors have their own list of hits, so Space does not reach the object selection in this
    // mode.
    if (key == 32 && mode == UiMode::SensorDialog) {
        if (SensorEditor* sensors = SensorEditor::current())
            sensors->Sen_StepToNextHit();
        return;
    }
    // Works only after a click that hit something and was not followed by a drag. The dialogs are
    // left out, so their object cannot change under them.
    if (key == 32 && SelectionState.pickCycleArmed &&
        (mode == UiMode::Selecting || mode == UiMode::PartSelected ||
         mode == UiMode::ShapeSelected))
        stepSelection();
}

// The release of any key ends the step, not just that of an arrow; -1 stands for no walking key.
void DrawAreaInput::KeyUp(int, int, int) {
    if (isSteeredWalk(InteractionMode))
        window_->keyWalkCode = -1;
}
