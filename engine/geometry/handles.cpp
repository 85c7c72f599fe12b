// The editing handles: set-up from a box and a placement, marker sizes and picking. The points
// are computed once at set-up, so that drawing and picking in every frame only read them.
#include "geometry/handles.h"

#include "base/drawstate.h"
#include "base/mathutil.h"
#include "base/placement.h"

#include <cmath>

namespace {

HandleGeometry& handles() {
    static HandleGeometry geometry;
    return geometry;
}

// The point with the value on the axis and 0 on the other two.
Vector3 onAxis(float value, int axis) {
    return Vector3{axis == 0 ? value : 0.0f, axis == 1 ? value : 0.0f, axis == 2 ? value : 0.0f};
}

// A point of the object's own frame placed in the scene: scaled, turned, moved.
Vector3 place(const HandleGeometry& h, Vector3 p) {
    Vector3 out;
    transformVector(Vector3{p.x * h.size.x, p.y * h.size.y, p.z * h.size.z}, h.turn, out);
    return addVectors(out, h.location);
}

bool hits(Vector3 origin, Vector3 direction, Vector3 point) {
    return handleDistance(origin, direction, point) < 2.5f;
}

} // namespace

const HandleGeometry& handleGeometry() {
    return handles();
}

void setupHandles(Vector3 boxLow, Vector3 boxHigh, Qvc_Offset placement) {
    setupHandles(boxLow, boxHigh, placement.location, placement.rotation, placement.size);
}

void setupHandles(Vector3 boxLow, Vector3 boxHigh, Vector3 location, Vector3 rotation,
                  Vector3 size) {
    HandleGeometry& h = handles();
    h.location = location;
    h.rotation = rotation;
    h.size = size;
    h.boxLow = boxLow;
    h.boxHigh = boxHigh;
    rotationMatrix(rotation.x, rotation.y, rotation.z, h.turn);
    for (int a = 0; a < 3; ++a) {
        h.axes[a] = Vector3{h.turn.m[a][0], h.turn.m[a][1], h.turn.m[a][2]};
    }

    Vector3* c = h.corners;
    for (int k = 0; k < 8; ++k) {
        c[k] = place(h, Vector3{(k & 1) ? boxHigh.x : boxLow.x, (k & 2) ? boxHigh.y : boxLow.y,
                                (k & 4) ? boxHigh.z : boxLow.z});
    }

    // Each step (a, b) of the corner cycle 0, 4, 6, 2, 0 gives the edge along x at a, the edge
    // from a to b and the one beside it from a+1 to b+1.
    constexpr int kCycle[5] = {0, 4, 6, 2, 0};
    Vector3* e = h.boxEdges;
    for (int step = 0; step < 4; ++step) {
        const int a = kCycle[step], b = kCycle[step + 1];
        *e++ = c[a], *e++ = c[a + 1];
        *e++ = c[a], *e++ = c[b];
        *e++ = c[a + 1], *e++ = c[b + 1];
    }

    // Edges along axis a join corners whose numbers differ in bit a.
    constexpr int kEdgeStarts[3][4] = {{0, 2, 4, 6}, {0, 1, 4, 5}, {0, 1, 2, 3}};
    for (int a = 0; a < 3; ++a) {
        for (int i = 0; i < 4; ++i) {
            const int k = kEdgeStarts[a][i];
            midPoint(c[k], c[k | (1 << a)], h.edgeMidpoints[a][i]);
        }
    }

    // Axis lines pass through the origin and reach 10 % beyond the box on both sides.
    for (int a = 0; a < 3; ++a) {
        float start = std::fmin(component(boxLow, a), 0.0f);
        float end = std::fmax(component(boxHigh, a), 0.0f);
        const float extra = (end - start) * 0.1f;
        start -= extra;
        end += extra;
        h.axisLines[2 * a] = place(h, onAxis(start, a));
        h.axisLines[2 * a + 1] = place(h, onAxis(end, a));
        h.facePoints[a][0] = place(h, onAxis(component(boxLow, a), a));
        h.facePoints[a][1] = place(h, onAxis(component(boxHigh, a), a));
    }
}

void setupBoxHandles(Vector3 centre, Vector3 size) {
    setupHandles(Vector3{-0.5f, -0.5f, -0.5f}, Vector3{0.5f, 0.5f, 0.5f}, centre,
                 Vector3{0.0f, 0.0f, 0.0f}, size);
}

namespace {

HandleCameraLookup gHandleCamera = nullptr;

} // namespace

void setHandleCameraLookup(HandleCameraLookup lookup) {
    gHandleCamera = lookup;
}

float handleMarkerSize(Vector3 point) {
    const Qvc_DrawState& info = drawState();
    Vector3 eye{};
    float fieldOfView = 0.0f;
    if (info.currentView == 3 && gHandleCamera != nullptr && gHandleCamera(eye, fieldOfView)) {
        const float distance = vectorLength(subtractVectors(point, eye));
        return static_cast<float>(std::tan(fieldOfView * 0.5) * distance * 0.015);
    }
    // The orthographic views, and any view before the first one has been drawn.
    const int view = (info.currentView >= 0 && info.currentView <= 3) ? info.currentView : 0;
    return static_cast<float>(std::fmax(info.viewWidth[view], info.viewHeight[view]) *
                              info.unitFactor * 0.008333333333333333);
}

float handleDistance(Vector3 origin, Vector3 direction, Vector3 point) {
    const float size = handleMarkerSize(point);
    const float reach = vectorLength(subtractVectors(point, origin));
    const Vector3 foot = addVectors(origin, scaleVector(direction, reach));
    return vectorLength(subtractVectors(point, foot)) / size;
}

int32_t pickHandle(Vector3 origin, Vector3 direction, int32_t kinds, int32_t& kind,
                   int32_t& number) {
    const HandleGeometry& h = handles();
    const uint32_t control = drawState().handleControl;
    Vector3 d;
    normalizeVector(direction, d);
    auto report = [&](int32_t k, int32_t n) {
        kind = k;
        number = n;
        return 0;
    };

    if ((kinds == 0 || (kinds & kPickMove)) && (control & 0x7) != 0 &&
        hits(origin, d, h.location)) {
        return report(kHandleMove, 0);
    }
    // A size handle is skipped when the ray runs almost along its axis, a rotate handle when
    // the ray is almost perpendicular to its axis: their markers would hide the others.
    if (kinds == 0 || (kinds & kPickSize)) {
        for (int a = 0; a < 3; ++a) {
            if (!(control & (0x100u << a)) || !(std::fabs(dotProduct(h.axes[a], d)) < 0.98f)) {
                continue;
            }
            if (hits(origin, d, h.facePoints[a][0])) {
                return report(kHandleSize, -(a + 1));
            }
            if (hits(origin, d, h.facePoints[a][1])) {
                return report(kHandleSize, a + 1);
            }
        }
    }
    if (kinds == 0 || (kinds & kPickRotate)) {
        for (int a = 0; a < 3; ++a) {
            if (!(control & (0x10u << a)) || !(std::fabs(dotProduct(h.axes[a], d)) > 0.17f)) {
                continue;
            }
            for (const Vector3& point : h.edgeMidpoints[a]) {
                if (hits(origin, d, point)) {
                    return report(kHandleRotate, a + 1);
                }
            }
        }
    }

    // The box itself, in the object's own frame.
    Matrix3 back;
    transposeMatrix(h.turn, back);
    Vector3 localOrigin, localDirection;
    transformVector(subtractVectors(origin, h.location), back, localOrigin);
    transformVector(direction, back, localDirection);
    localOrigin =
        Vector3{localOrigin.x / h.size.x, localOrigin.y / h.size.y, localOrigin.z / h.size.z};
    localDirection = Vector3{localDirection.x / h.size.x, localDirection.y / h.size.y,
                             localDirection.z / h.size.z};
    float distance;
    if (intersectRayBox(localOrigin, localDirection, h.boxLow, h.boxHigh, distance)) {
        return report(kHandleBox, 0);
    }
    return -1;
}
