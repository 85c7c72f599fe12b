/*
 * Turns mouse positions into a new placement of the selected part or shape, and draws the
 * reference-plane marks. A press fills handleFrame; each drag step then builds two pick rays, for
 * the press and the current point, and derives location, size or rotation from DragStartPlacement.
 * The result goes to the model before the panel is refreshed, as the panel reads the placement
 * back from there. Gravity probes the scene with rays through hitDistance.
 */
#include "dragselection.h"

#include "createsettings.h"
#include "measure.h"
#include "pasteoffset.h"
#include "selection.h"
#include "wallfit.h"

#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/redraw.h"
#include "common/selectionstate.h"

#include <QPainter>
#include <cmath>

namespace {

// Holds the box and axes read at the press, so size and rotation steps do not feed on the
// placement they have just changed.
struct HandleFrame {
    Vector3 low{}, high{};
    Vector3 axes[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
HandleFrame handleFrame;

bool shapeSelected() {
    return InteractionMode == UiMode::ShapeSelected || InteractionMode == UiMode::ShapeDialog;
}

void boundaryOf(int corner, Vector3& out) {
    const SelectionStateRecord& s = SelectionState;
    if (shapeSelected())
        Qvi_GetShapeBoundary(s.model, s.shape, corner, &out);
    else
        Qvi_GetPartsBoundary(s.parts, corner, &out);
}

// A ray from the point along the direction through the current layer part; the distance to
// the first hit, or -1.
float hitDistance(const Vector3& from, const Vector3& direction, bool withoutSelection) {
    int32_t part = 0, model = 0, shape = 0, mesh = 0, face = 0, corner = 0;
    float distance = -1;
    const SelectionStateRecord& s = SelectionState;
    int32_t result = -1;
    // A part is left out by its number; with no part selected, the single shape is left out
    // instead. Otherwise the selection's own surfaces could be the first hit.
    if (!withoutSelection)
        result = Qvi_Select(CurrentLayerPart, &from, &direction, 0, &part, &model, &shape, &mesh,
                            &face, &corner, &distance);
    else if (s.parts >= 0)
        result = Qvi_SelectWithout(s.parts, &from, &direction, 0, &part, &model, &shape, &mesh,
                                   &face, &corner, &distance);
    else
        result = Qvi_SelectWithoutShape(s.model, s.shape, &from, &direction, 0, &part, &model,
                                        &shape, &mesh, &face, &corner, &distance);
    return result == 0 ? distance : -1;
}

} // namespace

PanelRefreshHooks& panelRefreshHooks() {
    static PanelRefreshHooks hooks;
    return hooks;
}

Vector3 movedLocation(const Vector3& start, const Vector3& pressPoint, const Vector3& point) {
    return {start.x + point.x - pressPoint.x, start.y + point.y - pressPoint.y,
            start.z + point.z - pressPoint.z};
}

void Mdl_ReadHandleFrame() {
    HandleFrame& f = handleFrame;
    f = {};
    Qvi_GetHandleInfo(&f.low, &f.high, &f.axes[0], &f.axes[1], &f.axes[2]);
}

void Mdl_DragSelection(int view, int, float x, float y, float, float, float& pressX,
                       float& pressY) {
    const SelectionStateRecord& s = SelectionState;
    if (s.parts < 0 && (s.model < 0 || s.shape < 0))
        return;
    const bool snap = (Qvi_GetGridMode() & GRID_SNAP) != 0;
    Vector3 downPoint{}, downDirection{}, downOrigin{};
    Vector3 point{}, direction{}, origin{};
    Qvb_GetPickLine(view, pressX, pressY, downPoint, downDirection, downOrigin);
    Qvb_GetPickLine(view, x, y, point, direction, origin);
    // next begins as the start placement, so a move keeps size and rotation, and a turn keeps
    // location and size.
    const PlacementRecord start = DragStartPlacement;
    PlacementRecord next = start;
    const HandleFrame& frame = handleFrame;
    switch (s.dragHandleKind) {
    case 0:
    case 3: {
        const int normal = moveNormalAxis(view);
        Vector3 through = start.location;
        // In the perspective view the plane through the location can lie behind the eye: with the
        // eye at 5, the location at 2 and a direction of 0.3, the press ray would meet it at -10.
        // A boundary corner then supplies the plane, and both rays use the same one.
        if (view == 3) {
            const float d = component(downDirection, normal);
            const float eye = component(downOrigin, normal), l = component(start.location, normal);
            if (d > 0 && eye > l)
                boundaryOf(1, through);
            else if (d < 0 && l > eye)
                boundaryOf(0, through);
        }
        Vector3 a{}, b{};
        if (Qvi_LinePlaneIntersect(&downOrigin, &downDirection, &through, normal, &a) != 0 ||
            Qvi_LinePlaneIntersect(&origin, &direction, &through, normal, &b) != 0)
            return;
        next.location = movedLocation(start.location, a, b);
        if (snap)
            Qvb_SnapToGrid(2, int16_t(normal), next.location);
        // Gravity runs after the snap, so the height it finds is not rounded to the grid.
        if (GravityOn)
            Mdl_DropOnObjects(next.location);
        break;
    }
    case 1: {
        float step = 0;
        if (snap)
            Qvi_GetGridInterval(&step);
        // The handle number is signed: -2 gives index 1, and 0 gives -1 and is refused. The sign
        // still matters, since Qvi_RelocateBySize receives the signed number.
        const int axis = std::abs(s.dragHandleAxis) - 1;
        if (axis < 0 || axis > 2)
            return;
        Vector3 target{};
        if (Qvi_LineLineIntersect(&origin, &direction, &start.location, &frame.axes[axis],
                                  &target) != 0)
            return;
        Qvi_RelocateBySize(&start.location, &start.size, &frame.axes[axis], &frame.low, &frame.high,
                           s.dragHandleAxis, &target, step, &next.location, &next.size);
        break;
    }
    case 2: {
        float step = 0;
        if (snap)
            Qvi_GetUnitDegree(&step);
        const int k = s.dragHandleAxis;
        if (k < 1 || k > 3)
            return;
        // The two axes other than the turning axis k - 1 span the plane: for k = 1 these are axes
        // 1 and 2, for k = 3 axes 0 and 1.
        const Vector3& u = frame.axes[k % 3];
        const Vector3& v = frame.axes[(k + 1) % 3];
        Vector3 a{}, b{};
        if (Qvi_LinePlaneIntersectEx(&downOrigin, &downDirection, &start.location, &u, &v, &a) !=
                0 ||
            Qvi_LinePlaneIntersectEx(&origin, &direction, &start.location, &u, &v, &b) != 0)
            return;
        float angle = 0;
        Qvi_GetAngle(&start.location, &frame.axes[k - 1], &a, &b, &angle);
        Qvi_CalcRotAngle(&start.rotation, &frame.axes[0], &frame.axes[1], &frame.axes[2], k - 1,
                         angle, step, &next.rotation);
        break;
    }
    default:
        return;
    }
    if (shapeSelected()) {
        Qvi_SetShapeOffset(s.model, s.shape, &next.location, &next.rotation, &next.size);
    } else {
        Qvi_SetPartsOffset(s.parts, &next.location, &next.rotation, &next.size);
        if (WallOpeningOn) {
            Vector3 turned = next.rotation;
            if (Mdl_FitPartIntoWalls(next.location, turned, next.size)) {
                // The plane of movement changed: the drag goes on from here.
                pressX = x;
                pressY = y;
                // Filled only while no backup is flagged, so a later switch does not overwrite the
                // earlier placement. The copy must be made before DragStartPlacement is replaced
                // below.
                if (WallBackup.placementSaved == 0) {
                    WallBackup.location = DragStartPlacement.location;
                    WallBackup.rotation = DragStartPlacement.rotation;
                    WallBackup.size = DragStartPlacement.size;
                    WallBackup.placementSaved = -1;
                }
                // Goes together with the new press position. If the start moved from 0 to 5 while
                // the press stayed at 0, a mouse at 6 would give 11 instead of 6.
                DragStartPlacement = next;
            }
        }
    }
    Mdl_RefreshPanel();
    Mdl_UpdatePasteOffset();
}

void Mdl_DropOnObjects(Vector3& p) {
    const SelectionStateRecord& s = SelectionState;
    const bool part = s.parts >= 0;
    if (!part && (s.model < 0 || s.shape < 0))
        return;
    Vector3 own{};
    if (part) {
        Qvi_GetPartsBoundary(s.parts, 2, &own);
        if (own.z > 1)
            return;
    }
    const float f = float(currentUnitFactor());
    const Vector3 down{0, 0, -1}, up{0, 0, 1};
    Vector3 q{p.x, p.y, part ? own.z : 0.0f};
    if (hitDistance(p, down, false) >= 0)
        q.z = p.z;
    // The probe starts just under the first surface above, or 2 / f higher when there is none or
    // it is too close. With f = 1 and q.z = 0, a surface 3 above puts it at 2.9; a surface 2.4
    // below that gives p.z = 0.5.
    const float above = hitDistance(q, up, false);
    if (above > 0.1f / f)
        q.z += above - 0.1f / f;
    else
        q.z += 2 / f;
    // The selection is left out here so that it cannot land on itself; with nothing below, p keeps
    // its height.
    const float below = hitDistance(q, down, true);
    if (below >= 0)
        p.z = q.z - below;
}

// An open shape dialog takes precedence over the part dialogs. The placement is read into
// SelectionState before a refill hook runs, and an unset hook is skipped, as calling an empty
// std::function throws.
void Mdl_RefreshPanel() {
    SelectionStateRecord& s = SelectionState;
    const PanelRefreshHooks& hooks = panelRefreshHooks();
    if (OpenShapeDialog == -1) {
        if ((PartDialogKind == 1 || PartDialogKind == 2) && s.parts >= 0) {
            Qvi_GetPartsOffset(s.parts, &s.location, &s.rotation, &s.size);
            const auto& refill = PartDialogKind == 1 ? hooks.partAllocate : hooks.schedule;
            if (refill)
                refill();
        }
        return;
    }
    if (s.model >= 0 && s.shape >= 0)
        Qvi_GetShapeOffset(s.model, s.shape, &s.location, &s.rotation, &s.size);
    if (hooks.shapeDialog)
        hooks.shapeDialog(OpenShapeDialog);
}

void Mdl_DrawBasePlaneMarks(int view, QPainter& painter) {
    if (InteractionMode == UiMode::Walking || Qvi_GetDragMode() != 0 || view < 0 || view > 2)
        return;
    const QSize area = viewAreaHost() ? viewAreaHost()->areaSize(view) : QSize();
    int32_t x = 0, y = 0;
    const Vector3 plane = CreateSettings.basePlane;
    if (Qvi_GetPosInWindow(view, &plane, &x, &y) != 0)
        return;
    int horizontal = 0, vertical = 0;
    planeAxesOf(view, horizontal, vertical);
    const int d = 5 * CreateSettings.baseDir[horizontal];
    // Screen y grows downwards, hence the minus: a baseDir of 1 points the left mark up and the
    // bottom mark right.
    const int e = -5 * CreateSettings.baseDir[vertical];
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(255, 0, 0));
    const int h = area.height();
    if (x >= -1999 && x <= 1999) {
        painter.drawLine(x, h - 3, x, h - 8);
        painter.drawLine(x, h - 8, x + d, h - 3);
        painter.drawLine(x + d, h - 3, x, h - 3);
    }
    if (y >= -1999 && y <= 1999) {
        painter.drawLine(0, y, 5, y);
        painter.drawLine(5, y, 0, y + e);
        painter.drawLine(0, y + e, 0, y);
    }
    painter.restore();
}
