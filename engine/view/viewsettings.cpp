// The work behind the view settings (viewsettings.h): the conversions between window positions
// and scene points in all four views, lengths in the current unit, the extents and depths the
// window sizes give, the grid that follows the zoom, the rounded base size, and the switch of
// the current parts with the view state each parts keeps. The settings themselves live in the
// drawing settings (model/drawinfo.h).
#include "view/viewsettings.h"

#include "base/mathutil.h"
#include "base/units.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/light.h"
#include "model/partstable.h"
#include "view/viewtable.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kMetreUnit = 2;

bool positiveFinite(float x) {
    return x > 0.0f && std::isfinite(x);
}

// Centimetres per unit of the current length unit; an unknown unit counts as metres.
float centimetresOfCurrentUnit() {
    const int32_t unit = currentLengthUnit();
    return kCentimetresPerUnit[unit >= 0 && unit < kUnitCount ? unit : kMetreUnit];
}

// A coordinate truncated toward zero, held within the 32-bit range (NaN gives 0).
int32_t truncated(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The current camera; a default viewpoint stands in before the view table exists.
const Qvc_View& currentCamera() {
    static const Qvc_View fallback;
    const Qvc_View* camera = viewIndex().currentCamera();
    return camera ? *camera : fallback;
}

// The window position as a fraction of the window, from its centre: -0.5 … 0.5 across; 0 for a
// window without extent.
float fromCentre(float position, int32_t pixels) {
    return pixels > 0 ? position / static_cast<float>(pixels) - 0.5f : 0.0f;
}

// Window pixels of an offset from the centre along an extent; the middle for an extent of 0.
double toWindow(double offset, double extent, int32_t pixels) {
    const double fraction = extent != 0.0 ? offset / extent : 0.0;
    return pixels * (fraction + 0.5);
}

// The far clipping plane of the current camera: its centre, its size and its axes.
struct FarPlane {
    Vector3 eye, direction, up, right;
    float farDistance, width, height;
};

FarPlane farPlane() {
    const Qvc_DrawInfo& info = drawInfo();
    const Qvc_View& camera = currentCamera();
    FarPlane plane;
    plane.eye = camera.eye;
    camera.getViewVector(plane.direction);
    plane.farDistance = info.calcFarClip(1, nullptr);
    plane.width = 2.0f * plane.farDistance * std::tan(camera.fieldOfView / 2.0f);
    plane.height = info.windowWidth[3] > 0
                       ? plane.width * static_cast<float>(info.windowHeight[3]) /
                             static_cast<float>(info.windowWidth[3])
                       : plane.width;
    calcUpVector(plane.direction, camera.bank, verticalViewHeading(), plane.up);
    Vector3 right;
    crossProduct(plane.direction, plane.up, right);
    normalizeVector(right, plane.right);
    return plane;
}

// The orthographic extents from the window sizes: the front view's shorter side spans the unit
// length, the side view shares its height and the top view its width. A view with a side of 0
// pixels keeps the extents it had.
void deriveExtents(Qvc_DrawInfo& info) {
    const float b = info.unitLength;
    auto ratio = [&info](int32_t view, bool heightOverWidth) {
        const float w = static_cast<float>(info.windowWidth[view]);
        const float h = static_cast<float>(info.windowHeight[view]);
        return heightOverWidth ? h / w : w / h;
    };
    auto hasArea = [&info](int32_t view) {
        return info.windowWidth[view] > 0 && info.windowHeight[view] > 0;
    };
    if (hasArea(0)) {
        if (info.windowHeight[0] > info.windowWidth[0]) {
            info.viewWidth[0] = b;
            info.viewHeight[0] = b * ratio(0, true);
        } else {
            info.viewHeight[0] = b;
            info.viewWidth[0] = b * ratio(0, false);
        }
    }
    if (hasArea(1)) {
        info.viewHeight[1] = info.viewHeight[0];
        info.viewWidth[1] = info.viewHeight[0] * ratio(1, false);
    }
    if (hasArea(2)) {
        info.viewWidth[2] = info.viewWidth[0];
        info.viewHeight[2] = info.viewWidth[0] * ratio(2, true);
    }
}

// How deep the orthographic views must reach to hold the camera, its target, the current parts
// and every light that is on.
float depthRadius(const Qvc_DrawInfo& info) {
    const Vector3 c = info.centre;
    const Qvc_View& camera = currentCamera();
    Vector3 target;
    camera.getTarget(target);
    float r = std::max(1.1f * vectorLength(subtractVectors(c, camera.eye)),
                       1.1f * vectorLength(subtractVectors(c, target)));
    const Vector3 lo = currentPartsBoundary(0, 1);
    const Vector3 hi = currentPartsBoundary(1, 1);
    r = std::max(r, vectorLength(subtractVectors(hi, lo)));
    const Qvc_LightIndex& lights = lightIndex();
    for (uint16_t n = 0; n < lights.capacity(); ++n) {
        const Qvc_Light* light = lights.light(n);
        if (!light || !light->on)
            continue;
        const Vector3 l = {light->location[0], light->location[1], light->location[2]};
        r = std::max(r, 1.1f * vectorLength(subtractVectors(c, l)));
    }
    return r;
}

void setDepth(Qvc_DrawInfo& info, int32_t view, float depth) {
    if (!positiveFinite(depth))
        return;
    info.viewNear[view] = depth;
    info.viewFar[view] = depth;
}

} // namespace

// ---- Lengths of the current unit --------------------------------------------------------------

float userToMetres(float u) {
    return u * centimetresOfCurrentUnit() / kCentimetresPerUnit[kMetreUnit];
}

float metresToUser(float m) {
    return m * kCentimetresPerUnit[kMetreUnit] / centimetresOfCurrentUnit();
}

// ---- Orthographic views ---------------------------------------------------------------------

Vector3 orthographicPoint(int32_t view, float x, float y) {
    const Qvc_DrawInfo& info = drawInfo();
    const float hw = info.viewWidth[view] * info.unitFactor;
    const float hh = info.viewHeight[view] * info.unitFactor;
    const float sx = fromCentre(x, info.windowWidth[view]) * hw;
    const float sy = -fromCentre(y, info.windowHeight[view]) * hh;
    const float n = info.viewNear[view];
    const Vector3 c = info.centre;
    switch (view) {
    case 0:
        return {c.x + sx, c.y - n, c.z + sy};
    case 1:
        return {c.x + n, c.y + sx, c.z + sy};
    default:
        return {c.x + sx, c.y + sy, c.z + n};
    }
}

void orthographicPosition(int32_t view, Vector3 p, int32_t& x, int32_t& y) {
    const Qvc_DrawInfo& info = drawInfo();
    const double hw = double(info.viewWidth[view]) * info.unitFactor;
    const double hh = double(info.viewHeight[view]) * info.unitFactor;
    const Vector3 c = info.centre;
    double across, down;
    switch (view) {
    case 0:
        across = p.x - c.x;
        down = c.z - p.z;
        break;
    case 1:
        across = p.y - c.y;
        down = c.z - p.z;
        break;
    default:
        across = p.x - c.x;
        down = c.y - p.y;
        break;
    }
    x = truncated(toWindow(across, hw, info.windowWidth[view]));
    y = truncated(toWindow(down, hh, info.windowHeight[view]));
}

// ---- Perspective view -----------------------------------------------------------------------

Vector3 perspectivePoint(float x, float y) {
    const Qvc_DrawInfo& info = drawInfo();
    const FarPlane f = farPlane();
    const float across = fromCentre(x, info.windowWidth[3]) * f.width;
    const float up = -fromCentre(y, info.windowHeight[3]) * f.height;
    Vector3 p = addVectors(f.eye, scaleVector(f.direction, f.farDistance));
    p = addVectors(p, scaleVector(f.right, across));
    return addVectors(p, scaleVector(f.up, up));
}

bool perspectivePosition(Vector3 p, int32_t& x, int32_t& y) {
    const Qvc_DrawInfo& info = drawInfo();
    const FarPlane f = farPlane();
    Vector3 v;
    if (normalizeVector(subtractVectors(p, f.eye), v) == 0.0f)
        return false;
    const float m = dotProduct(v, f.direction);
    if (!(m > 0.0f))
        return false;
    const Vector3 q =
        scaleVector(subtractVectors(scaleVector(v, 1.0f / m), f.direction), f.farDistance);
    x = truncated(toWindow(dotProduct(q, f.right), f.width, info.windowWidth[3]));
    y = truncated(toWindow(-dotProduct(q, f.up), f.height, info.windowHeight[3]));
    return true;
}

void perspectiveAxes(Vector3& right, Vector3& up) {
    const Qvc_View& camera = currentCamera();
    Vector3 direction;
    calcUpVector(camera.direction, camera.bank, verticalViewHeading(), up);
    normalizeVector(camera.direction, direction);
    crossProduct(direction, up, right);
}

// ---- Settings that others follow --------------------------------------------------------------

void applyUnitFactor(float factor) {
    Qvc_DrawInfo& info = drawInfo();
    info.unitFactor = factor;
    if (info.gridMode & GRID_AUTO_INTERVAL) {
        const float interval =
            calcGridInterval(factor * std::min(info.viewWidth[0], info.viewHeight[0]));
        // A zoom that shows nothing leaves the interval as it was.
        if (interval > 0.0f)
            info.gridInterval = interval;
    }
}

void applyWindowSizes(const int32_t widths[4], const int32_t heights[4]) {
    Qvc_DrawInfo& info = drawInfo();
    for (int v = 0; v < 4; ++v) {
        info.windowWidth[v] = widths[v];
        info.windowHeight[v] = heights[v];
    }
    deriveExtents(info);
    info.currentView = 2;

    const float u = info.unitFactor;
    float hw[3], hh[3];
    for (int v = 0; v < 3; ++v) {
        hw[v] = info.viewWidth[v] * u / 2.0f;
        hh[v] = info.viewHeight[v] * u / 2.0f;
    }
    const float r = depthRadius(info);
    setDepth(info, 0, std::max({hw[1], hh[2], r}));
    setDepth(info, 1, std::max({hw[0], hw[2], r}));
    setDepth(info, 2, std::max({hh[0], hh[1], r}));
}

float roundedBaseSize(float size) {
    const Qvc_DrawInfo& info = drawInfo();
    // Rounding needs an interval to round to.
    if (info.baseSizeMode == 1 && positiveFinite(info.gridInterval)) {
        const float step = 5.0f * info.gridInterval;
        const float n = std::trunc((size + 2.5f * info.gridInterval) / step);
        return n * step;
    }
    return size;
}

int32_t switchCurrentParts(int32_t parts) {
    const int32_t old = currentPartsIndex();
    if (parts == old)
        return 1;

    Qvc_DrawInfo& info = drawInfo();
    Qvc_View* camera = viewIndex().currentCamera();
    if (Qvc_Parts* former = getParts(old); former && camera)
        former->saveViewState(*camera, info.centre, info.unitFactor);
    setCurrentPartsIndex(parts);

    Qvc_Parts* current = getParts(parts);
    if (!camera || !current->restoreViewState(*camera, info.centre, info.unitFactor))
        return 0;
    // The state lives until its parts is current again.
    current->clearViewState();
    return 1;
}
