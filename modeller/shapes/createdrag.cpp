/*
 * Turns mouse drags into new shapes: each move updates corners, measures and an outline, and a
 * closing call makes the shape from them. CreateDragState carries these values between calls, so
 * the move functions have to run before the creating ones. A plan view drags only the base and
 * takes the height from CreateSettings, while the perspective view goes by its step counter from
 * base to height to top ratio. Both meet in makeShape and end in finishCreation or refuse.
 * Outlines are drawn by XOR, so the record must match the screen until the same figure is drawn
 * again to erase it.
 */
#include "createdrag.h"

#include "createsettings.h"
#include "measure.h"
#include "selection.h"

#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "settings/enginetext.h"

#include <QSize>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Taken off both mouse coordinates before a pick line is asked for, in the plan views and in the
// perspective view alike.
constexpr float kHotSpot = 10;

bool snapping() {
    return (Qvi_GetGridMode() & GRID_SNAP) != 0;
}

int32_t currentUnit() {
    int32_t unit = 0;
    Qvi_GetUnit(&unit);
    return unit;
}

// Only the two in-plane coordinates matter to the creation; makeShape takes the depth from the
// reference plane.
Vector3 planPoint(int view, float x, float y) {
    Vector3 point{}, direction{}, origin{};
    Qvb_GetPickLine(view, x - kHotSpot, y - kHotSpot, point, direction, origin);
    return point;
}

WindowPoint windowOf(int view, const Vector3& p) {
    WindowPoint w;
    Qvi_GetPosInWindow(view, &p, &w.x, &w.y);
    return w;
}

// Rebuilds the figure last drawn, so that a second XOR erases it. Radius and aspect share
// measure[0] and measure[1], which the plan views fill for a figure of kind 2.
DragOutline drawnOutline() {
    const CreateDragRecord& c = CreateDragState;
    DragOutline o;
    o.kind = c.drawnKind;
    o.points = c.outline;
    o.radius = c.measure[0];
    o.aspect = c.measure[1];
    return o;
}

// Empties the record without drawing; a figure still on the screen is not erased by this. A
// drawnKind of -1 stands for no figure.
void forgetOutline() {
    CreateDragState.outline.clear();
    CreateDragState.baseOutline.clear();
    CreateDragState.drawnKind = -1;
}

// The common end of a creation that failed. Step 0 and an empty outline let the next drag start
// afresh with nothing to erase.
void refuse() {
    Qvb_ApplyUiState(UiMode::ShapeSelected);
    Qvb_SetStatusMessage(QStringLiteral("形状作成を中止しました"));
    Qvb_RedrawViews();
    CreateDragState.step = 0;
    forgetOutline();
}

} // namespace

// Gives the model of the current layer's part, or makes one and attaches it. ShapeModelExisted
// tells makeShape which of the two happened, so that it can take back a model made for a shape
// that then failed. Returns -1 when no model could be made or attached.
int32_t Mdl_ModelForNewShape() {
    const int32_t existing = Qvi_GetPartsModelIndex(CurrentLayerPart);
    if (existing >= 0) {
        ShapeModelExisted = 1;
        return existing;
    }
    const int32_t model = Qvi_CreateModel();
    if (model < 0)
        return -1;
    if (Qvi_AddModel(CurrentLayerPart, model) != 0) {
        // A model that could not be attached belongs to no part, so it is deleted at once.
        Qvi_DeleteModel(model);
        return -1;
    }
    ShapeModelExisted = 0;
    return model;
}

namespace {

// Makes, scales, turns and lays the shape for plan view m; negative puts it on the negative
// side of the reference plane. A cylinder or prism takes the top ratio when one is given (the
// perspective view's ratio step); a plan view gives none, and the shape stays as the engine
// made it. False when the engine refused the model or the shape: a model made for it goes again.
bool makeShape(int m, bool negative, std::optional<float> topRatio) {
    CreateDragRecord& c = CreateDragState;
    SelectionStateRecord& s = SelectionState;
    const int32_t model = Mdl_ModelForNewShape();
    // For the engine a floor or ceiling is a cube; the special type lives on in CreateDragState
    // and SelectionState.
    const int16_t type = c.shapeType == kFloorCeilingShape ? int16_t{SHAPE_CUBE} : c.shapeType;
    const int32_t shape = model >= 0 ? Qvi_CreateShape(model, type) : -1;
    if (shape < 0) {
        // Only a model made for this shape is deleted, since one that was there before may hold
        // other shapes.
        if (model >= 0 && ShapeModelExisted == 0)
            Qvi_DeleteModel(model);
        ShapeModelExisted = 1;
        return false;
    }
    if (c.shapeType == kFloorCeilingShape) {
        EngineString name(QStringLiteral("床／天井"));
        Qvi_SetShapeName(model, shape, name.ref());
    }
    s.parts = -1;
    s.model = model;
    s.shape = shape;
    s.shapeType = c.shapeType;

    Vector3 l0{}, r0{}, s0{}, low{}, high{};
    Qvi_GetShapeOffset(model, shape, &l0, &r0, &s0);
    Qvi_GetShapeBoundary(model, shape, 0, &low);
    Qvi_GetShapeBoundary(model, shape, 1, &high);
    // Angle 0 will do here, as only the axes are used; the real angle comes out of the scale
    // computation below.
    const CreateLayout base = createLayoutOf(m, 0, negative);
    const Vector3 p0 = c.points[0], p1 = c.points[1];
    // These are copies because Mdl_ComputeCreateScale may swap them.
    float u0 = component(p0, base.u), w0 = component(p0, base.w);
    float u1 = component(p1, base.u), w1 = component(p1, base.w);
    float su = 0, sw = 0, sh = 0, angle = 0;
    // The extents are those of the fresh shape: one that is 100 wide and a drag of 250 give a
    // factor of 2.5.
    Mdl_ComputeCreateScale(u0, w0, u1, w1, high.x - low.x, high.y - low.y, high.z - low.z, su, sw,
                           sh, angle);
    const CreateLayout layout = createLayoutOf(m, angle, negative);
    Vector3 size{s0.x * su, s0.y * sw, s0.z * sh};
    Vector3 rotation = layout.rotation;
    // Scale and rotation are set first at the old location, so that the boundary read next is that
    // of the turned and scaled shape. The final location is worked out from it.
    Qvi_SetShapeOffset(model, shape, &l0, &rotation, &size);
    Qvi_GetShapeBoundary(model, shape, 0, &low);
    Qvi_GetShapeBoundary(model, shape, 1, &high);
    Vector3 location = l0;
    for (int axis = 0; axis < 3; ++axis) {
        const float l = component(l0, axis);
        if (axis == layout.depthAxis) {
            // Puts the near face on the reference plane. With the plane at 0, the location at 0
            // and the low bound at -50, the shape moves to 50; on the negative side the high bound
            // is laid on the plane instead.
            const float plane = component(CreateSettings.basePlane, axis);
            component(location, axis) = l + plane - component(negative ? high : low, axis);
        } else {
            // Centres the shape between the dragged corners. Corners 100 and 300 have the middle
            // 200; bounds of -20 and 40 have the middle 10, so the location moves by 190.
            const float middle = (component(p0, axis) + component(p1, axis)) / 2;
            component(location, axis) =
                l + middle - (component(low, axis) + component(high, axis)) / 2;
        }
    }
    Qvi_SetShapeOffset(model, shape, &location, &rotation, &size);
    if (topRatio && (type == SHAPE_CYLINDER || type == SHAPE_POLE)) {
        // The setters take the full parameter set, so the present values are read first and only
        // the top ratio is replaced.
        float ratio = *topRatio;
        if (type == SHAPE_CYLINDER) {
            float top = 1, start = 0, end = 0;
            int32_t segments = 0, section = 0;
            Qvi_GetCylinderParameter(model, shape, &top, &segments, &start, &end, &section);
            Qvi_SetCylinderParameter(model, shape, &ratio, segments, &start, &end, section);
        } else {
            float top = 1;
            int32_t sides = 0, section = 0;
            Qvi_GetPoleParameter(model, shape, &top, &sides, &section);
            Qvi_SetPoleParameter(model, shape, &ratio, sides, section);
        }
    }
    return true;
}

// The common end of a creation that succeeded: selects the shape that makeShape left in
// SelectionState, takes over its handle switches and resets the drag for the next one.
void finishCreation() {
    SelectionStateRecord& s = SelectionState;
    Qvi_SelectShape(s.model, s.shape);
    int32_t move = 7, rotate = 7, size = 7;
    Qvi_GetShapeHandleControlSW(s.model, s.shape, &move, &rotate, &size);
    Qvi_SetHandleControlSW(move, rotate, size);
    s.newShape = 1;
    s.dragHandleKind = -1;
    SceneModified = 1;
    CreateDragState.step = 0;
    forgetOutline();
    Qvb_ApplyUiState(UiMode::ShapeSelected);
    Qvb_SetStatusMessage(QStringLiteral("形状作成終了"));
    Qvb_RedrawViews();
}

// The two extents of the base along axes a and b.
void extentsOf(int a, int b, float& ea, float& eb) {
    const CreateDragRecord& c = CreateDragState;
    ea = std::fabs(component(c.points[1], a) - component(c.points[0], a));
    eb = std::fabs(component(c.points[1], b) - component(c.points[0], b));
}

// Outline kind 0 is a line with thickness, so one extent may be 0, as for a wall along an axis.
// Other kinds need both.
bool degenerate(float ea, float eb) {
    return CreateDragState.outlineKind != 0 ? (ea == 0 || eb == 0) : (ea == 0 && eb == 0);
}

// ---- Perspective helpers ---------------------------------------------------------------------

int normalAxis() {
    // PerspectiveAxis 0, 1 and 2 give the axes 2, 1 and 0.
    return 2 - PerspectiveAxis;
}

// The plane's two in-plane axes in the order of the plan view it behaves like.
void perspectiveAxes(int& a, int& b) {
    // PerspectiveAxis 0, 1 and 2 map to the plan views 2, 0 and 1, whose depth axis in
    // createLayoutOf equals normalAxis(). The same formula stands in the measuring and creating
    // functions below and has to change together with this one.
    planeAxesOf((PerspectiveAxis + 2) % 3, a, b);
}

void sightLine(float x, float y, Vector3& origin, Vector3& direction) {
    Vector3 point{};
    Qvb_GetPickLine(3, x - kHotSpot, y - kHotSpot, point, direction, origin);
}

// The engine's result 0 means that the sight line met the plane.
bool onPlane(float x, float y, const Vector3& through, Vector3& out) {
    Vector3 origin{}, direction{};
    sightLine(x, y, origin, direction);
    return Qvi_LinePlaneIntersect(&origin, &direction, &through, normalAxis(), &out) == 0;
}

WindowPoint persWindowOf(const Vector3& p) {
    WindowPoint w;
    Qvb_GetPosInPersView(p.x, p.y, p.z, w.x, w.y);
    return w;
}

// The perspective outline spanned by corners a and b of one step, on the plane's axes.
std::vector<WindowPoint> persOutline(const Vector3& a, const Vector3& b, bool atPress) {
    const CreateDragRecord& c = CreateDragState;
    int u = 0, w = 0;
    perspectiveAxes(u, w);
    std::vector<WindowPoint> points;
    // Each corner starts as a copy of a, so the figure lies at a's level along the normal; b gives
    // only in-plane values.
    auto corner = [&](float cu, float cw) {
        Vector3 p = a;
        component(p, u) = cu;
        component(p, w) = cw;
        points.push_back(persWindowOf(p));
    };
    const float au = component(a, u), aw = component(a, w);
    const float bu = component(b, u), bw = component(b, w);
    switch (c.outlineKind) {
    case 1:
        corner(au, aw);
        corner(bu, aw);
        corner(bu, bw);
        corner(au, bw);
        break;
    case 0: {
        // A line has no direction until the mouse has moved, so nothing is drawn at the press.
        if (atPress)
            break;
        const float du = bu - au, dw = bw - aw;
        const float length = std::sqrt(du * du + dw * dw);
        if (length == 0)
            break;
        const float h = CreateSettings.wallDefaultThickness / 2;
        // The line's unit normal times half the thickness. For du 300, dw 400 and h 10 the length
        // is 500 and the offset (-8, 6), added on one side and taken off on the other.
        const float pu = -dw / length * h, pw = du / length * h;
        corner(au + pu, aw + pw);
        corner(bu + pu, bw + pw);
        corner(bu - pu, bw - pw);
        corner(au - pu, aw - pw);
        break;
    }
    default: {
        const float cu = (au + bu) / 2, cw = (aw + bw) / 2;
        const float ru = std::fabs(bu - au) / 2, rw = std::fabs(bw - aw) / 2;
        // At least three points, laid on the ellipse that fits between the two corners.
        const int count = std::max<int>(c.roundPoints, 3);
        for (int i = 0; i < count; ++i) {
            double angle = qvangle::kTwoPi * i / count;
            // Turns the first point from the u direction to the w direction. This shows in figures
            // with few points, such as a triangle.
            if (PerspectiveAxis == 2)
                angle += qvangle::kTwoPi / 4;
            corner(float(cu + std::cos(angle) * ru), float(cw + std::sin(angle) * rw));
        }
        break;
    }
    }
    return points;
}

void xorPerspectiveFigure() {
    const CreateDragRecord& c = CreateDragState;
    if (c.outline.empty())
        return;
    DragOutline o;
    o.kind = 3;
    o.points = c.outline;
    // The step decides whether the base is part of the figure, so an erasing call must come before
    // step and outlines change.
    const bool withBase = c.step >= 3 && !c.baseOutline.empty();
    xorDragOutline(3, o, withBase ? &c.baseOutline : nullptr);
    if (withBase) {
        DragOutline base;
        base.kind = 3;
        base.points = c.baseOutline;
        xorDragOutline(3, base);
    }
}

} // namespace

// ---- Arithmetic -------------------------------------------------------------------------------

void Mdl_SquareDragEnd(int view, const Vector3& start, Vector3& end) {
    // Stretches the shorter side to the longer one and keeps its direction. From (0, 0) to (30,
    // -80) the end becomes (80, -80). A side of length 0 goes to the negative direction.
    int a = 0, b = 0;
    planeAxesOf(view, a, b);
    const float ea = std::fabs(component(end, a) - component(start, a));
    const float eb = std::fabs(component(end, b) - component(start, b));
    const int axis = ea <= eb ? a : b;
    const float larger = std::max(ea, eb);
    const float s = component(start, axis);
    component(end, axis) = component(end, axis) > s ? s + larger : s - larger;
}

// Gives the factors that bring a shape of extents eu, ew and eh to the dragged size. A wall keeps
// its corner order, because the order gives its angle; for other shapes the corners come back in
// ascending order.
void Mdl_ComputeCreateScale(float& u0, float& w0, float& u1, float& w1, float eu, float ew,
                            float eh, float& su, float& sw, float& sh, float& angle) {
    const CreateSettingsRecord& settings = CreateSettings;
    const CreateDragRecord& c = CreateDragState;
    const bool perspective = c.view == 3;
    // A shape flat along an axis has extent 0 and gets the factor 0 instead of a division by zero.
    auto ratio = [](float length, float extent) { return extent != 0 ? length / extent : 0.0f; };
    float height = 0;
    if (c.shapeType == SHAPE_WALL) {
        // For du 300 and dw 400 the wall is 500 long and turned by about 53.13 degrees.
        const float du = u1 - u0, dw = w1 - w0;
        su = ratio(std::sqrt(du * du + dw * dw), eu);
        sw = ratio(settings.wallDefaultThickness, ew);
        angle = float(Qvb_ArcTan2Deg(dw, du));
        // The perspective view uses the dragged height unless the setting asks for the default;
        // the plan views have no dragged height.
        height = perspective && settings.useDefaultOnPerse[0] != 1 ? c.measure[0]
                                                                   : settings.wallDefaultHeight;
    } else {
        angle = 0;
        if (u0 > u1)
            std::swap(u0, u1);
        if (w0 > w1)
            std::swap(w0, w1);
        const float a = u1 - u0, b = w1 - w0;
        su = ratio(a, eu);
        sw = ratio(b, ew);
        if (c.shapeType == kFloorCeilingShape) {
            height = perspective && settings.useDefaultOnPerse[1] != 1
                         ? c.measure[0]
                         : settings.floorDefaultHeight;
        } else if (perspective) {
            height = c.measure[0];
        } else {
            // For a base of 200 by 80, mode 2 gives 200, mode 3 gives 80 and mode 4 gives 140. An
            // unknown mode gives a height of 0.
            switch (settings.defaultHeightMode) {
            case 0:
                height = settings.modelDefaultHeight;
                break;
            case 1:
                height = settings.wallDefaultHeight;
                break;
            case 2:
                height = std::max(a, b);
                break;
            case 3:
                height = std::min(a, b);
                break;
            case 4:
                height = (a + b) / 2;
                break;
            default:
                height = 0;
                break;
            }
        }
    }
    sh = ratio(height, eh);
}

// Tells which axes a plan view spans, which one is its depth, and how a shape is turned to stand
// on that plane. The three axes differ in each case, and the negative side differs by a half turn.
// Callers that need only the axes pass angle 0; a view other than 0 or 1 is treated as view 2.
CreateLayout createLayoutOf(int view, float angle, bool negative) {
    CreateLayout l;
    l.negative = negative;
    switch (view) {
    case 0:
        l.u = 0;
        l.w = 2;
        l.depthAxis = 1;
        l.rotation = {negative ? 90.0f : -90.0f, -angle, 0};
        break;
    case 1:
        l.u = 2;
        l.w = 1;
        l.depthAxis = 0;
        l.rotation = {negative ? -90.0f : 90.0f, angle - 90, 90};
        break;
    default:
        l.u = 0;
        l.w = 1;
        l.depthAxis = 2;
        l.rotation = {negative ? 180.0f : 0.0f, 0, angle};
        break;
    }
    return l;
}

// ---- Plan views --------------------------------------------------------------------------------

void Mdl_ShowDragMeasurement(int view, float downX, float downY, float x, float y, int shift) {
    if (view < 0 || view > 2)
        return;
    CreateDragRecord& c = CreateDragState;
    const QString& format = LengthFormat;
    if (c.step == 0) {
        // Step 0 begins a new drag, so old outline data is dropped, not erased by XOR.
        forgetOutline();
        c.points[0] = planPoint(view, downX, downY);
        if (snapping())
            Qvb_SnapToGrid(0, 7, c.points[0]);
        c.points[1] = c.points[0];
        // Only the status text shows the reference plane's depth; the stored point keeps the
        // picked one.
        Vector3 shown = c.points[0];
        const int depth = createLayoutOf(view, 0, false).depthAxis;
        component(shown, depth) = component(CreateSettings.basePlane, depth);
        Qvb_SetStatusMessage(Mdl_StartText(shown, format));
        // The first move only takes the start: both extents are 0, nothing is drawn, and the
        // moves that follow track the end.
        c.step = 1;
        return;
    }
    {
        c.points[1] = planPoint(view, x, y);
        if (snapping())
            Qvb_SnapToGrid(0, 7, c.points[1]);
        // Runs after the snap, so the square takes its side from the snapped end.
        if (shift & 1)
            Mdl_SquareDragEnd(view, c.points[0], c.points[1]);
    }
    int a = 0, b = 0;
    planeAxesOf(view, a, b);
    float ea = 0, eb = 0;
    extentsOf(a, b, ea, eb);
    // The outline drawn by the last move goes first: XOR erases it.
    xorDragOutline(view, drawnOutline());
    c.outline.clear();
    c.drawnKind = -1;
    if (ea == 0 && eb == 0)
        return;
    if (c.step != 0)
        Qvb_SetStatusMessage(Mdl_BaseText(view, c.points[1], ea, eb, currentUnit(), format));
    float halfWidth = 0;
    if (c.outlineKind == 0) {
        float sceneWidth = 0, sceneHeight = 0;
        Qvi_GetVirtualWindowSize(view, &sceneWidth, &sceneHeight);
        const QSize area = viewAreaHost() ? viewAreaHost()->areaSize(view) : QSize();
        // Turns the thickness from scene units into pixels and halves it: 100 in a scene 4000 wide
        // on 800 pixels gives 20, so 10 to each side.
        if (sceneWidth > 0)
            halfWidth = CreateSettings.wallDefaultThickness * float(area.width()) / sceneWidth / 2;
    }
    const DragOutline o =
        orthoOutline(c.outlineKind, c.roundPoints, view, windowOf(view, c.points[0]),
                     windowOf(view, c.points[1]), halfWidth);
    c.drawnKind = o.kind;
    c.outline = o.points;
    if (o.kind == 2) {
        // Kept so that drawnOutline can rebuild this same figure for the next erase.
        c.measure[0] = o.radius;
        c.measure[1] = o.aspect;
    }
    xorDragOutline(view, o);
    c.step = 1;
}

// Deselects first, because makeShape then writes the new shape into SelectionState. A view outside
// 0 to 2 leaves both extents at 0 and so ends in refuse.
bool Mdl_CreateShapeByDrag(int view) {
    Mdl_DeselectAll();
    float ea = 0, eb = 0;
    if (view >= 0 && view <= 2) {
        int a = 0, b = 0;
        planeAxesOf(view, a, b);
        extentsOf(a, b, ea, eb);
    }
    const int depth = view >= 0 && view <= 2 ? createLayoutOf(view, 0, false).depthAxis : 2;
    const bool negative = CreateSettings.baseDir[depth] == -1;
    if (degenerate(ea, eb) || !makeShape(view, negative, std::nullopt)) {
        refuse();
        return false;
    }
    finishCreation();
    return true;
}

// ---- Perspective view -------------------------------------------------------------------------

QString Mdl_PerspectiveRefusalText() {
    return QStringLiteral("視線方向が水平に近いため、パース図では新規形状作成できません。");
}

// Allows a perspective drag only when the sight line meets the reference plane in front of the
// eye.
bool Mdl_BeginPerspectiveCreate(float x, float y) {
    CreateDragRecord& c = CreateDragState;
    Vector3 origin{}, direction{}, hit{};
    sightLine(x, y, origin, direction);
    const Vector3 plane = CreateSettings.basePlane;
    bool inFront = Qvi_LinePlaneIntersect(&origin, &direction, &plane, normalAxis(), &hit) == 0;
    for (int axis = 0; axis < 3 && inFront; ++axis) {
        const float d = component(direction, axis);
        const float e = component(hit, axis) - component(origin, axis);
        // A hit behind the eye lies against the direction: direction -1 and a hit 5 beyond the
        // origin give -5. A product of 0 says nothing and passes.
        if (d * e < 0)
            inFront = false;
    }
    forgetOutline();
    if (!inFront) {
        Qvb_SetStatusMessage(Mdl_PerspectiveRefusalText());
        c.view = -1;
        return false;
    }
    // Mdl_ComputeCreateScale takes the dragged height only while the view is 3.
    c.view = 3;
    return true;
}

void Mdl_ShowPerspectiveMeasurement(int view, float downX, float downY, float x, float y,
                                    int shift) {
    (void)view;
    CreateDragRecord& c = CreateDragState;
    const int normal = normalAxis();
    int u = 0, w = 0;
    perspectiveAxes(u, w);
    // The new values are gathered in locals, because the old figure must first be erased with the
    // record as it was drawn. Steps 0 and 1 drag the base, 2 and 3 the height, later ones the top
    // ratio.
    Vector3 points[4] = {c.points[0], c.points[1], c.points[2], c.points[3]};
    float measure[2] = {c.measure[0], c.measure[1]};
    float heightSign = c.heightSign;
    Vector3 cornerA{}, cornerB{};
    bool draw = true;
    QString text;
    const int32_t unit = currentUnit();
    if (c.step <= 1) {
        const Vector3 plane = CreateSettings.basePlane;
        onPlane(downX, downY, plane, points[0]);
        onPlane(x, y, plane, points[1]);
        if (snapping()) {
            Qvb_SnapToGrid(2, int16_t(normal), points[0]);
            Qvb_SnapToGrid(2, int16_t(normal), points[1]);
        }
        if (shift & 1)
            Mdl_SquareDragEnd((PerspectiveAxis + 2) % 3, points[0], points[1]);
        measure[1] = 1;
        const float eu = std::fabs(component(points[1], u) - component(points[0], u));
        const float ew = std::fabs(component(points[1], w) - component(points[0], w));
        // The same rule as in degenerate, applied to the points not yet stored.
        draw = !((eu == 0 && ew == 0) || ((eu == 0 || ew == 0) && c.outlineKind != 0));
        cornerA = points[0];
        cornerB = points[1];
        text = Mdl_BaseText((PerspectiveAxis + 2) % 3, points[1], eu, ew, unit, LengthFormat);
    } else if (c.step <= 3) {
        Vector3 origin{}, direction{}, nearest{};
        sightLine(x, y, origin, direction);
        Vector3 along{};
        // The height is read where the sight line comes nearest to the line that rises from the
        // end corner along the normal.
        component(along, normal) = 1;
        if (Qvi_LineLineIntersect(&origin, &direction, &points[1], &along, &nearest) != 0)
            return; // the sight runs parallel to the height axis: the outline stays
        if (snapping())
            Qvb_SnapToGrid(1, int16_t(normal), nearest);
        const float level = component(nearest, normal);
        // The top corners are the base corners moved to the new level, so the base itself stays as
        // dragged.
        points[2] = points[0];
        points[3] = points[1];
        component(points[2], normal) = level;
        component(points[3], normal) = level;
        // An equal level counts as negative, but the height is then 0 and nothing is drawn.
        heightSign = level > component(points[0], normal) ? 1.0f : -1.0f;
        measure[0] = Qvb_Distance3D(points[0], points[2]);
        measure[1] = 1;
        draw = measure[0] != 0;
        cornerA = points[2];
        cornerB = points[3];
        text = Mdl_HeightText(measure[0], unit, LengthFormat);
    } else {
        const Vector3 centre{(points[2].x + points[3].x) / 2, (points[2].y + points[3].y) / 2,
                             (points[2].z + points[3].z) / 2};
        Vector3 q{};
        onPlane(x, y, centre, q);
        const float reach = Qvb_Distance3D(points[3], centre);
        // The mouse's distance from the top's centre over the corner's distance: 30 of 120 gives
        // 0.25. A top without size counts as 1.
        float ratio = reach > 0 ? Qvb_Distance3D(q, centre) / reach : 1.0f;
        // Snaps down to steps of 0.05: 0.37 becomes 0.35.
        if (snapping())
            ratio = std::floor(ratio * 20) / 20;
        ratio = std::min(ratio, 1.0f);
        measure[1] = ratio;
        const Vector3 half{(points[3].x - centre.x) * ratio, (points[3].y - centre.y) * ratio,
                           (points[3].z - centre.z) * ratio};
        cornerA = {centre.x - half.x, centre.y - half.y, centre.z - half.z};
        cornerB = {centre.x + half.x, centre.y + half.y, centre.z + half.z};
        text = Mdl_RatioText(ratio);
    }
    // The figure of the last move goes first: XOR erases it.
    if (c.step > 0)
        xorPerspectiveFigure();
    // Stored only now, after the old figure has been erased.
    for (int k = 0; k < 4; ++k)
        c.points[k] = points[k];
    c.measure[0] = measure[0];
    c.measure[1] = measure[1];
    c.heightSign = heightSign;
    Qvb_SetStatusMessage(text);
    if (!draw) {
        // With the record empty, the next move finds nothing to erase.
        c.outline.clear();
        c.drawnKind = -1;
        return;
    }
    const bool atPress = std::fabs(x - downX) < 1 && std::fabs(y - downY) < 1 && c.step <= 1;
    c.outline = persOutline(cornerA, cornerB, atPress);
    c.drawnKind = c.outline.empty() ? -1 : 3;
    // Goes to the odd step of the present stage: 0 and 1 give 1, 2 and 3 give 3, 4 gives 5. It is
    // set before the drawing below, so the next erase includes the base exactly when this drawing
    // did.
    c.step = int16_t(2 * (c.step / 2) + 1);
    xorPerspectiveFigure();
}

// Makes the shape as the plan view with the same normal would, with the dragged values added. A
// drag that ends before the top stage passes the ratio 1, which both earlier stages store.
bool Mdl_CreateShapeInPerspective(int view) {
    (void)view;
    const int m = (PerspectiveAxis + 2) % 3;
    Mdl_DeselectAll();
    int u = 0, w = 0;
    perspectiveAxes(u, w);
    float eu = 0, ew = 0;
    extentsOf(u, w, eu, ew);
    CreateDragRecord& c = CreateDragState;
    // Before step 2 no height has been dragged, so a heightSign left in the record is not used.
    const bool negative = c.step >= 2 && c.heightSign < 0;
    if (degenerate(eu, ew) || !makeShape(m, negative, c.measure[1])) {
        refuse();
        return false;
    }
    finishCreation();
    return true;
}
