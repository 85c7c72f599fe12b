// Family 1800, the view settings: the centre, zoom, extents and depths of the orthographic
// views, clip distances, eye and step height, grid, angle step, the walking, camera, drag and
// shading modes, the length unit and panning, the conversions between window positions and
// scene points in all four views, and the switch of the current parts with the view state each
// parts keeps. The settings live in the drawing settings (model/drawinfo.h); what follows from
// them is worked out in view/viewsettings.h.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "model/drawinfo.h"
#include "model/partstable.h"
#include "view/viewsettings.h"

#include "vendra.h"

#include <algorithm>
#include <cmath>

namespace {

// Checks the arguments of a call first and touches the shared drawing settings only afterwards, so
// a call refused for its arguments leaves them unchanged. Plain settings are stored and read
// directly, while conversions, window sizes, the unit factor and the switch of parts go through
// helpers. Views 0 to 2 are orthographic and view 3 is the perspective one. The conversions and
// the clip distance routines also make their view the current one, and it stays current after the
// call. The codes below are the refusals particular to this family.
enum ViewSettingsError : int32_t {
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

// The number is used directly as an index into per-view arrays such as viewWidth, so it has to
// pass here first.
bool validView(int32_t view) {
    return view >= 0 && view < 4;
}

// Negative for the refusals of this family: the sign bit set and not -0.0; a NaN is no height
// or interval either.
bool isNegative(float x) {
    // NaN needs its own test because its sign bit may be clear. Plus infinity passes.
    return std::isnan(x) || (std::signbit(x) && x != 0.0f);
}

// 0, -0.0, negative or NaN.
bool notAboveZero(float x) {
    // Written as a negated comparison because a comparison with NaN is false; x <= 0.0f would let
    // NaN through.
    return !(x > 0.0f);
}

// NaN fails the comparison and plus infinity fails isfinite, so neither can become a clip
// distance.
bool positiveFinite(float x) {
    return x > 0.0f && std::isfinite(x);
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
    // A conversion is not a pure query: the view asked about becomes the current one, and only
    // once the arguments have passed.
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
    // The orthographic position is written straight into the caller's variables, with no failure
    // case here; only the perspective branch can report that a point has no position.
    if (view != 3) {
        orthographicPosition(view, *point, *x, *y);
        return done();
    }
    // Locals take the result so that the caller's x and y keep their values when the conversion
    // fails. That failure comes back as -1 through done, not as one of the refusal codes.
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
    // The two vectors are handed out by component, one pair for each scene axis. With right (1, 0,
    // 0) and up (0, 1, 0), the X pair is (1, 0), the Y pair (0, 1) and the Z pair (0, 0).
    Vector3 right, up;
    perspectiveAxes(right, up);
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
    // The setting holds twice the caller's length, so 5 is stored as 10 and Qvi_GetUnitLength
    // halves it again. Code that reads unitLength directly gets the doubled value.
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
    // The factor goes through a helper instead of a plain assignment, so a new way of setting it
    // should call the helper too.
    applyUnitFactor(*factor);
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
    // The stored extents are scaled by the unit factor on the way out: a width of 640 with a
    // factor of 0.5 gives 320.
    const Qvc_DrawInfo& info = drawInfo();
    *width = info.viewWidth[view] * info.unitFactor;
    *height = info.viewHeight[view] * info.unitFactor;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetClippingVolume(int32_t width0, int32_t height0, int32_t width1,
                                     int32_t height1, int32_t width2, int32_t height2,
                                     int32_t width3, int32_t height3) try {
    // While drawing is disabled the sizes are neither checked nor applied, and the call still
    // succeeds, even with negative sizes.
    if (drawInfo().drawEnabled == 0)
        return done();
    const int32_t widths[4] = {width0, width1, width2, width3};
    const int32_t heights[4] = {height0, height1, height2, height3};
    // Zero is accepted as a size. Widths are tested before heights, so a call with both wrong
    // reports the width.
    if (std::any_of(widths, widths + 4, [](int32_t w) { return w < 0; }))
        return setEngineError(kErrWindowWidth);
    if (std::any_of(heights, heights + 4, [](int32_t h) { return h < 0; }))
        return setEngineError(kErrWindowHeight);
    // Both arrays are complete and checked at this point, so a single bad size keeps all four
    // views from changing.
    applyWindowSizes(widths, heights);
    return done();
} QV_GUARD

// ---- Clip distances ---------------------------------------------------------------------------

QV_API int32_t Qvi_GetFarClip(int32_t which, float* distance) try {
    if (!distance)
        return missingArgument();
    Qvc_DrawInfo& info = drawInfo();
    // The perspective view is made current before the distance is taken. A which of 0 asks for a
    // freshly calculated distance; any other value returns the one stored for view 3.
    info.currentView = 3;
    *distance = which == 0 ? info.calcFarClip(0, nullptr) : info.viewFar[3];
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetNearClip(int32_t which, float* distance) try {
    if (!distance)
        return missingArgument();
    Qvc_DrawInfo& info = drawInfo();
    // Follows the same order and the same meaning of which as Qvi_GetFarClip.
    info.currentView = 3;
    *distance = which == 0 ? info.calcNearClip(0, nullptr) : info.viewNear[3];
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetFixedFarClip(const float* distance) try {
    if (!distance)
        return missingArgument();
    Qvc_DrawInfo& info = drawInfo();
    info.currentView = 3;
    // An unusable distance such as 0, -5 or NaN is passed over without an error: the old value
    // stays and the call succeeds. A caller can read the stored value back through Qvi_GetFarClip
    // with a which other than 0.
    if (positiveFinite(*distance))
        info.viewFar[3] = *distance;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetFixedNearClip(const float* distance) try {
    if (!distance)
        return missingArgument();
    Qvc_DrawInfo& info = drawInfo();
    info.currentView = 3;
    // An unusable distance leaves the stored one in place here too, though view 3 has already
    // become the current view.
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

QV_API int32_t Qvi_GetClippingMode(void) try { return done(drawInfo().clippingMode); } QV_GUARD

// ---- Eye and step height --------------------------------------------------------------------

QV_API int32_t Qvi_SetTall(const float* height) try {
    if (!height)
        return missingArgument();
    if (isNegative(*height))
        return setEngineError(kErrHeight);
    // The height is kept in metres and converted on the way in and out, so code that reads
    // eyeHeight need not know the caller's unit. Zero is a valid height.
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
    // Kept in metres like the eye height. The argument comes by value, unlike in Qvi_SetTall, so
    // there is no pointer to test.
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
    // The helper's own result is passed on to the caller, so success here need not mean a plain
    // done().
    return done(switchCurrentParts(parts));
} QV_GUARD

// ---- Base size, grid, angle step --------------------------------------------------------------

QV_API int32_t Qvi_SetBaseSize(const float* size) try {
    if (!size)
        return missingArgument();
    if (notAboveZero(*size))
        return setEngineError(kErrBaseSize);
    // The size is rounded before it is stored, so Qvi_GetBaseSize may return a slightly different
    // value from the one set.
    drawInfo().baseSize = roundedBaseSize(*size);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetBaseSize(float* size) try {
    if (!size)
        return missingArgument();
    // While no base size above zero is stored, the grid interval stands in for it: a base size of
    // 0 with an interval of 0.5 gives 0.5.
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
    // Zero is accepted here, in contrast to the base size and the angle step.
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
    // Keeping the mode from 0 to 15 also lets Qvi_GetGridMode return it directly, since a negative
    // result means a refusal.
    if (mode < 0 || mode > 15)
        return setEngineError(kErrGridMode);
    drawInfo().gridMode = mode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetGridMode(void) try {
    const int32_t mode = drawInfo().gridMode;
    // A negative mode returned as it is would look like some error code, so it is reported as a
    // wrong grid mode.
    if (mode < 0)
        return setEngineError(kErrGridMode);
    return done(mode);
} QV_GUARD

QV_API int32_t Qvi_SetUnitDegree(const float* step) try {
    if (!step)
        return missingArgument();
    // The step has to be above zero; zero, negative values and NaN are refused.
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

QV_API int32_t Qvi_GetDragMode(void) try { return done(drawInfo().dragMode); } QV_GUARD

QV_API int32_t Qvi_SetWalkThroughMode(int32_t collision, int32_t walkMode) try {
    Qvc_DrawInfo& info = drawInfo();
    // Both values are replaced together and unchecked. To change just one, a caller first reads
    // the other with Qvi_GetWalkThroughMode and passes it back.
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
    // Only the choice of unit changes. Eye and step height stay in metres, and the stored base
    // size and grid interval are not converted.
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
    // The mode is handed back through a pointer because the setter takes any number; a negative
    // mode returned as the result could be mistaken for an error.
    if (!mode)
        return missingArgument();
    *mode = drawInfo().shadingMode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetPanning(float pitch, float heading) try {
    Qvc_DrawInfo& info = drawInfo();
    info.panPitch = pitch;
    // The heading is stored with its sign reversed, 30 as -30, while the pitch is kept as given.
    // Code that reads panHeading has to expect this.
    info.panHeading = -heading;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetHouseInfo(float* wallThickness, float* wallHeight,
                                float* floorThickness) try {
    if (!wallThickness || !wallHeight || !floorThickness)
        return missingArgument();
    // The three measures are returned as stored, without the conversion to the user's unit that
    // Qvi_GetTall makes.
    const Qvc_DrawInfo& info = drawInfo();
    *wallThickness = info.wallThickness;
    *wallHeight = info.wallHeight;
    *floorThickness = info.floorThickness;
    return done();
} QV_GUARD

} // extern "C"
