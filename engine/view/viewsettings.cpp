// The view settings of the exported interface: the centre, zoom, extents and depths of the
// orthographic views, clip distances, eye and step height, grid, angle step, the walking,
// camera, drag and shading modes, the length unit and panning, the conversions between window
// positions and scene points in all four views, and the switch of the current parts with the
// view state each parts keeps. The settings themselves live in the drawing settings
// (model/drawinfo.h).
#include "base/mathutil.h"
#include "base/apiguard.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/light.h"
#include "model/partstable.h"
#include "base/units.h"
#include "view/viewtable.h"

#include "vendra.h"

#include <algorithm>
#include <cmath>

namespace {

enum ViewSettingsError : int32_t {
    kErrViewNumber = -1801,
    kErrClippingMode = -1802,
    kErrHeight = -1803,
    kErrWindowWidth = -1804,
    kErrWindowHeight = -1805,
    kErrBaseSize = -1806,
    kErrCameraMode = -1807,
    kErrDragMode = -1808,
    kErrGridInterval = -1809,
    kErrGridMode = -1810,
    kErrAngleStep = -1811,
    kErrLengthUnit = -1814,
};

constexpr int32_t kMetreUnit = 2;

int32_t done(int32_t result = 0) {
    clearEngineError();
    return result;
}

int32_t missingArgument() {
    return setEngineError(kErrBadSubIndex);
}

bool validView(int32_t view) {
    return view >= 0 && view < 4;
}

// Negative for the refusals of this family: the sign bit set and not -0.0; a NaN is no height
// or interval either.
bool isNegative(float x) {
    return std::isnan(x) || (std::signbit(x) && x != 0.0f);
}

// 0, -0.0, negative or NaN.
bool notAboveZero(float x) {
    return !(x > 0.0f);
}

bool positiveFinite(float x) {
    return x > 0.0f && std::isfinite(x);
}

// Centimetres per unit of the current length unit; an unknown unit counts as metres.
float centimetresOfCurrentUnit() {
    const int32_t unit = currentLengthUnit();
    return kCentimetresPerUnit[unit >= 0 && unit < kUnitCount ? unit : kMetreUnit];
}

float userToMetres(float u) {
    return u * centimetresOfCurrentUnit() / kCentimetresPerUnit[kMetreUnit];
}

float metresToUser(float m) {
    return m * kCentimetresPerUnit[kMetreUnit] / centimetresOfCurrentUnit();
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

// ---- Orthographic views ---------------------------------------------------------------------

// The window position as a fraction of the window, from its centre: -0.5 … 0.5 across; 0 for a
// window without extent.
float fromCentre(float position, int32_t pixels) {
    return pixels > 0 ? position / static_cast<float>(pixels) - 0.5f : 0.0f;
}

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

// Window pixels of an offset from the centre along an extent; the middle for an extent of 0.
double toWindow(double offset, double extent, int32_t pixels) {
    const double fraction = extent != 0.0 ? offset / extent : 0.0;
    return pixels * (fraction + 0.5);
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

Vector3 perspectivePoint(float x, float y) {
    const Qvc_DrawInfo& info = drawInfo();
    const FarPlane f = farPlane();
    const float across = fromCentre(x, info.windowWidth[3]) * f.width;
    const float up = -fromCentre(y, info.windowHeight[3]) * f.height;
    Vector3 p = addVectors(f.eye, scaleVector(f.direction, f.farDistance));
    p = addVectors(p, scaleVector(f.right, across));
    return addVectors(p, scaleVector(f.up, up));
}

// false for a point at or behind the eye, which has no position in the window.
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

// ---- Clipping volume ------------------------------------------------------------------------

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

extern "C" {

// ---- Window positions and scene points ------------------------------------------------------

QV_API int32_t Qvi_GetVirtualCoordinates(int32_t view, const float* x, const float* y,
                                         Vector3* point) try {
    if (!validView(view))
        return setEngineError(kErrViewNumber);
    if (!x || !y || !point)
        return missingArgument();
    drawInfo().currentView = view;
    *point = view == 3 ? perspectivePoint(*x, *y) : orthographicPoint(view, *x, *y);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetPosInWindow(int32_t view, const Vector3* point, int32_t* x, int32_t* y) try {
    if (!validView(view))
        return setEngineError(kErrViewNumber);
    if (!point || !x || !y)
        return missingArgument();
    drawInfo().currentView = view;
    if (view != 3) {
        orthographicPosition(view, *point, *x, *y);
        return done();
    }
    int32_t px = 0, py = 0;
    if (!perspectivePosition(*point, px, py))
        return done(-1);
    *x = px;
    *y = py;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetAxisOnPersView(float* rightX, float* upX, float* rightY, float* upY,
                                     float* rightZ, float* upZ) try {
    if (!rightX || !upX || !rightY || !upY || !rightZ || !upZ)
        return missingArgument();
    const Qvc_View& camera = currentCamera();
    Vector3 up, direction, right;
    calcUpVector(camera.direction, camera.bank, verticalViewHeading(), up);
    normalizeVector(camera.direction, direction);
    crossProduct(direction, up, right);
    *rightX = right.x;
    *upX = up.x;
    *rightY = right.y;
    *upY = up.y;
    *rightZ = right.z;
    *upZ = up.z;
    return done();
} QV_GUARD

// ---- Centre, zoom and extents ---------------------------------------------------------------

QV_API int32_t Qvi_GetTheCenter(Vector3* point) try {
    if (!point)
        return missingArgument();
    *point = drawInfo().centre;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetTheCenter(const Vector3* point) try {
    if (!point)
        return missingArgument();
    drawInfo().centre = *point;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetUnitLength(const float* length) try {
    if (!length)
        return missingArgument();
    drawInfo().unitLength = 2.0f * *length;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetUnitLength(float* length) try {
    if (!length)
        return missingArgument();
    *length = drawInfo().unitLength / 2.0f;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetUnitFactor(const float* factor) try {
    if (!factor)
        return missingArgument();
    Qvc_DrawInfo& info = drawInfo();
    info.unitFactor = *factor;
    if (info.gridMode & GRID_AUTO_INTERVAL) {
        const float interval =
            calcGridInterval(*factor * std::min(info.viewWidth[0], info.viewHeight[0]));
        // A zoom that shows nothing leaves the interval as it was.
        if (interval > 0.0f)
            info.gridInterval = interval;
    }
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetUnitFactor(float* factor) try {
    if (!factor)
        return missingArgument();
    *factor = drawInfo().unitFactor;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetVirtualWindowSize(int32_t view, float* width, float* height) try {
    if (!validView(view))
        return setEngineError(kErrViewNumber);
    if (!width || !height)
        return missingArgument();
    const Qvc_DrawInfo& info = drawInfo();
    *width = info.viewWidth[view] * info.unitFactor;
    *height = info.viewHeight[view] * info.unitFactor;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetClippingVolume(int32_t width0, int32_t height0, int32_t width1,
                                     int32_t height1, int32_t width2, int32_t height2,
                                     int32_t width3, int32_t height3) try {
    Qvc_DrawInfo& info = drawInfo();
    if (info.drawEnabled == 0)
        return done();
    const int32_t widths[4] = {width0, width1, width2, width3};
    const int32_t heights[4] = {height0, height1, height2, height3};
    if (std::any_of(widths, widths + 4, [](int32_t w) { return w < 0; }))
        return setEngineError(kErrWindowWidth);
    if (std::any_of(heights, heights + 4, [](int32_t h) { return h < 0; }))
        return setEngineError(kErrWindowHeight);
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
    return done();
} QV_GUARD

// ---- Clip distances ---------------------------------------------------------------------------

QV_API int32_t Qvi_GetFarClip(int32_t which, float* distance) try {
    if (!distance)
        return missingArgument();
    Qvc_DrawInfo& info = drawInfo();
    info.currentView = 3;
    *distance = which == 0 ? info.calcFarClip(0, nullptr) : info.viewFar[3];
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetNearClip(int32_t which, float* distance) try {
    if (!distance)
        return missingArgument();
    Qvc_DrawInfo& info = drawInfo();
    info.currentView = 3;
    *distance = which == 0 ? info.calcNearClip(0, nullptr) : info.viewNear[3];
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetFixedFarClip(const float* distance) try {
    if (!distance)
        return missingArgument();
    Qvc_DrawInfo& info = drawInfo();
    info.currentView = 3;
    if (positiveFinite(*distance))
        info.viewFar[3] = *distance;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetFixedNearClip(const float* distance) try {
    if (!distance)
        return missingArgument();
    Qvc_DrawInfo& info = drawInfo();
    info.currentView = 3;
    if (positiveFinite(*distance))
        info.viewNear[3] = *distance;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetClippingMode(int32_t mode) try {
    if (mode != 0 && mode != 1)
        return setEngineError(kErrClippingMode);
    drawInfo().clippingMode = mode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetClippingMode(void) try {
    return done(drawInfo().clippingMode);
} QV_GUARD

// ---- Eye and step height --------------------------------------------------------------------

QV_API int32_t Qvi_SetTall(const float* height) try {
    if (!height)
        return missingArgument();
    if (isNegative(*height))
        return setEngineError(kErrHeight);
    drawInfo().eyeHeight = userToMetres(*height);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetTall(float* height) try {
    if (!height)
        return missingArgument();
    *height = metresToUser(drawInfo().eyeHeight);
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetThreshold(float height) try {
    if (isNegative(height))
        return setEngineError(kErrHeight);
    drawInfo().stepHeight = userToMetres(height);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetThreshold(float* height) try {
    if (!height)
        return missingArgument();
    *height = metresToUser(drawInfo().stepHeight);
    return done();
} QV_GUARD

// ---- Current parts ----------------------------------------------------------------------------

QV_API int32_t Qvi_SetCurrentParts(int32_t parts) try {
    if (!isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    const int32_t old = currentPartsIndex();
    if (parts == old)
        return done(1);

    Qvc_DrawInfo& info = drawInfo();
    Qvc_View* camera = viewIndex().currentCamera();
    if (Qvc_Parts* former = getParts(old); former && camera)
        former->saveViewState(*camera, info.centre, info.unitFactor);
    setCurrentPartsIndex(parts);

    Qvc_Parts* current = getParts(parts);
    if (!camera || !current->restoreViewState(*camera, info.centre, info.unitFactor))
        return done(0);
    // The state lives until its parts is current again.
    current->clearViewState();
    return done(1);
} QV_GUARD

// ---- Base size, grid, angle step --------------------------------------------------------------

QV_API int32_t Qvi_SetBaseSize(const float* size) try {
    if (!size)
        return missingArgument();
    if (notAboveZero(*size))
        return setEngineError(kErrBaseSize);
    Qvc_DrawInfo& info = drawInfo();
    float value = *size;
    // Rounding needs an interval to round to.
    if (info.baseSizeMode == 1 && positiveFinite(info.gridInterval)) {
        const float step = 5.0f * info.gridInterval;
        const float n = std::trunc((value + 2.5f * info.gridInterval) / step);
        value = n * step;
    }
    info.baseSize = value;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetBaseSize(float* size) try {
    if (!size)
        return missingArgument();
    const Qvc_DrawInfo& info = drawInfo();
    *size = info.baseSize > 0.0f ? info.baseSize : info.gridInterval;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetBaseSizeMode(int32_t mode) try {
    drawInfo().baseSizeMode = mode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetBaseSizeMode(int32_t* mode) try {
    if (!mode)
        return missingArgument();
    *mode = drawInfo().baseSizeMode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetGridInterval(const float* interval) try {
    if (!interval)
        return missingArgument();
    if (isNegative(*interval))
        return setEngineError(kErrGridInterval);
    drawInfo().gridInterval = *interval;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetGridInterval(float* interval) try {
    if (!interval)
        return missingArgument();
    *interval = drawInfo().gridInterval;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetGridMode(int32_t mode) try {
    if (mode < 0 || mode > 15)
        return setEngineError(kErrGridMode);
    drawInfo().gridMode = mode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetGridMode(void) try {
    const int32_t mode = drawInfo().gridMode;
    if (mode < 0)
        return setEngineError(kErrGridMode);
    return done(mode);
} QV_GUARD

QV_API int32_t Qvi_SetUnitDegree(const float* step) try {
    if (!step)
        return missingArgument();
    if (notAboveZero(*step))
        return setEngineError(kErrAngleStep);
    drawInfo().angleStep = *step;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetUnitDegree(float* step) try {
    if (!step)
        return missingArgument();
    *step = drawInfo().angleStep;
    return done();
} QV_GUARD

// ---- Modes ------------------------------------------------------------------------------------

QV_API int32_t Qvi_SetCameraMode(int32_t mode) try {
    if (mode != 0 && mode != 1)
        return setEngineError(kErrCameraMode);
    drawInfo().cameraMode = mode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetDragMode(int32_t mode) try {
    if (mode != 0 && mode != 1)
        return setEngineError(kErrDragMode);
    drawInfo().dragMode = mode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetDragMode(void) try {
    return done(drawInfo().dragMode);
} QV_GUARD

QV_API int32_t Qvi_SetWalkThroughMode(int32_t collision, int32_t walkMode) try {
    Qvc_DrawInfo& info = drawInfo();
    info.collision = collision;
    info.walkMode = walkMode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetWalkThroughMode(int32_t* collision, int32_t* walkMode) try {
    if (!collision || !walkMode)
        return missingArgument();
    *collision = drawInfo().collision;
    *walkMode = drawInfo().walkMode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetUnit(int32_t unit) try {
    // The fifth unit of the table only reads files written in it.
    if (unit < 0 || unit > 3)
        return setEngineError(kErrLengthUnit);
    drawInfo().lengthUnit = unit;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetUnit(int32_t* unit) try {
    if (!unit)
        return missingArgument();
    *unit = drawInfo().lengthUnit;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetShadingMode(int32_t mode) try {
    drawInfo().shadingMode = mode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetShadingMode(int32_t* mode) try {
    if (!mode)
        return missingArgument();
    *mode = drawInfo().shadingMode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetPanning(float pitch, float heading) try {
    Qvc_DrawInfo& info = drawInfo();
    info.panPitch = pitch;
    info.panHeading = -heading;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetHouseInfo(float* wallThickness, float* wallHeight,
                                float* floorThickness) try {
    if (!wallThickness || !wallHeight || !floorThickness)
        return missingArgument();
    const Qvc_DrawInfo& info = drawInfo();
    *wallThickness = info.wallThickness;
    *wallHeight = info.wallHeight;
    *floorThickness = info.floorThickness;
    return done();
} QV_GUARD

} // extern "C"
