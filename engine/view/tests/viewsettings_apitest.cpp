// The view settings as the modeller calls them through libvendra.so: window positions and scene
// points in all four views, extents and depths of the plan views, units, and the refusal of
// every setter.
#include "vendra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// One message the engine put up. The text is copied into a std::string, so it stays valid after
// the hook returns. Together with the style bits it lets a test count refusals and check how each
// was shown.
struct Box {
    std::string text;
    int32_t style;
};

// Stands in for the message box. The user pointer is the fixture's vector, handed over when the
// hook is set. The second text argument is dropped, and QV_IDOK is the answer the caller gets, so
// no test waits for a click.
int32_t recordBox(const char* text, const char*, int32_t style, void* user) {
    static_cast<std::vector<Box>*>(user)->push_back({text, style});
    return QV_IDOK;
}

// Gives each test a freshly initialised engine with known window sizes, and a record of the
// message boxes raised while it runs.
class ViewSettingsApi : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook goes in before Qvi_Initialize, so a box raised while the engine starts is
        // recorded too. If one of the two assertions below fails, gtest skips the test body but
        // still runs TearDown.
        qvSetMessageBoxHook(recordBox, &boxes);
        ASSERT_EQ(Qvi_Initialize(), 0);
        // Front 400 x 300, side 200 x 300, top 400 x 100, perspective 400 x 300.
        ASSERT_EQ(Qvi_SetClippingVolume(400, 300, 200, 300, 400, 100, 400, 300), 0);
    }
    void TearDown() override {
        // Terminating comes first, while the hook is still set. The hook must then be taken out,
        // because it holds a pointer to boxes, which dies with the fixture.
        Qvi_Terminate();
        qvSetMessageBoxHook(nullptr, nullptr);
    }

    std::vector<Box> boxes;
};

// Turns a window position into a scene point. The call gets the addresses of the by-value copies,
// so nothing it might write to them reaches the caller. The point starts at -999, so an output
// left unwritten fails the comparison that follows. EXPECT is used because ASSERT needs a function
// returning void.
Vector3 sceneAt(int32_t view, float x, float y) {
    Vector3 p{-999, -999, -999};
    EXPECT_EQ(Qvi_GetVirtualCoordinates(view, &x, &y, &p), 0);
    return p;
}

// Compares each coordinate on its own, so a failure shows which axis is off. A tolerance of 0 asks
// for equality, as the test of the stored centre does.
void expectNear(Vector3 a, Vector3 b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

float length(Vector3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vector3 minus(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Projects an offset onto a camera axis. With a unit axis the result is the signed distance along
// it, which is how the perspective tests measure across, upward and in depth.
float dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// ---- Extents ----------------------------------------------------------------------------------

TEST_F(ViewSettingsApi, TheFrontViewsShorterSideSpansTheUnitLength) {
    struct Case {
        int32_t view;
        float width, height;
    };
    // The front view's 300 pixels span 2 units, from -1 to 1 at the unit length of 1, so one pixel
    // is 2/300 unit. The same scale serves the other plan views: 200 pixels give 4/3 and 100
    // pixels give 2/3.
    const Case cases[] = {{0, 8.0f / 3, 2.0f}, {1, 4.0f / 3, 2.0f}, {2, 8.0f / 3, 2.0f / 3}};
    for (const Case& c : cases) {
        float w = 0, h = 0;
        EXPECT_EQ(Qvi_GetVirtualWindowSize(c.view, &w, &h), 0);
        EXPECT_NEAR(w, c.width, 1e-5) << c.view;
        EXPECT_NEAR(h, c.height, 1e-5) << c.view;
    }
    // The zoom scales what is seen; a portrait front view gives its width the unit length.
    const float zoom = 3.0f;
    // With 300 x 600 pixels the width is the shorter side: 2 units times the zoom of 3 gives 6,
    // and the height follows as 6 * 600 / 300 = 12.
    ASSERT_EQ(Qvi_SetUnitFactor(&zoom), 0);
    ASSERT_EQ(Qvi_SetClippingVolume(300, 600, 200, 300, 400, 100, 400, 300), 0);
    float w = 0, h = 0;
    EXPECT_EQ(Qvi_GetVirtualWindowSize(0, &w, &h), 0);
    EXPECT_FLOAT_EQ(w, 6.0f);
    EXPECT_FLOAT_EQ(h, 12.0f);
}

TEST_F(ViewSettingsApi, NegativeWindowSizesAreRefusedAndZeroSizesKeepTheExtents) {
    // Both a height and a width are negative here, and the height comes first in the argument
    // list. The result is still the width's code, so widths take precedence over heights. The next
    // call has only the bad height and gets the other code.
    EXPECT_EQ(Qvi_SetClippingVolume(400, 300, 200, -1, 400, 100, -1, 300), -1804);
    EXPECT_EQ(Qvi_SetClippingVolume(400, 300, 200, -1, 400, 100, 400, 300), -1805);
    EXPECT_EQ(boxes.size(), 2u);
    float w = 0, h = 0;
    EXPECT_EQ(Qvi_GetVirtualWindowSize(1, &w, &h), 0);
    EXPECT_NEAR(w, 4.0f / 3, 1e-5); // nothing changed
    // Sizes of zero are accepted, but a scale worked out from them would divide by zero. The side
    // view must therefore still report the 4/3 it had before.
    EXPECT_EQ(Qvi_SetClippingVolume(0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Qvi_GetVirtualWindowSize(1, &w, &h), 0);
    EXPECT_TRUE(std::isfinite(w));
    EXPECT_NEAR(w, 4.0f / 3, 1e-5);
    // A window of no pixels maps every position to its middle.
    const Vector3 p = sceneAt(0, 50, 50);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
}

// ---- Window positions and scene points --------------------------------------------------------

TEST_F(ViewSettingsApi, OrthographicWindowPositionsAndScenePoints) {
    // Three different coordinates, so that a mixed-up axis shows in the results.
    const Vector3 centre{10, 20, 30};
    ASSERT_EQ(Qvi_SetTheCenter(&centre), 0);
    ASSERT_EQ(Qvi_SetClippingVolume(400, 300, 200, 300, 400, 100, 400, 300), 0);
    // Every plan view reaches 1.1 times as far as the camera's target lies from the centre.
    const float n = 1.1f * length(centre);
    const float w0 = 8.0f / 3, w1 = 4.0f / 3, h2 = 2.0f / 3;
    struct Case {
        int32_t view;
        float x, y;
        Vector3 point;
    };
    // The front view maps window x to scene x and window y to falling z, at depth 20 - n. The side
    // view maps window x to scene y, at 10 + n, and the top view maps window y to falling scene y,
    // at 30 + n. For example, front position (100, 225) is a quarter width left of the middle and
    // a quarter height below it: 10 - 2/3 and 30 - 0.5.
    const Case cases[] = {
        {0, 200, 150, {10, 20 - n, 30}},
        {0, 0, 0, {10 - w0 / 2, 20 - n, 31}},
        {0, 400, 300, {10 + w0 / 2, 20 - n, 29}},
        {0, 100, 225, {10 - w0 / 4, 20 - n, 29.5f}},
        {1, 100, 150, {10 + n, 20, 30}},
        {1, 0, 0, {10 + n, 20 - w1 / 2, 31}},
        {1, 150, 300, {10 + n, 20 + w1 / 4, 29}},
        {2, 200, 50, {10, 20, 30 + n}},
        {2, 0, 0, {10 - w0 / 2, 20 + h2 / 2, 30 + n}},
        {2, 300, 100, {10 + w0 / 4, 20 - h2 / 2, 30 + n}},
    };
    for (const Case& c : cases) {
        const std::string what = "view " + std::to_string(c.view) + " at " +
                                 std::to_string(int(c.x)) + "," + std::to_string(int(c.y));
        const Vector3 p = sceneAt(c.view, c.x, c.y);
        expectNear(p, c.point, 2e-4f, what);
        // The point just found is sent back to the window. The outputs are whole pixels, so one
        // pixel of difference is allowed for rounding.
        int32_t x = -1, y = -1;
        EXPECT_EQ(Qvi_GetPosInWindow(c.view, &p, &x, &y), 0) << what;
        EXPECT_NEAR(x, c.x, 1) << what;
        EXPECT_NEAR(y, c.y, 1) << what;
    }
}

TEST_F(ViewSettingsApi, TheZoomWidensWhatAWindowPositionReaches) {
    const float zoom = 2.0f;
    ASSERT_EQ(Qvi_SetUnitFactor(&zoom), 0);
    ASSERT_EQ(Qvi_SetClippingVolume(400, 300, 200, 300, 400, 100, 400, 300), 0);
    // A zoom of 2 doubles the extents to 16/3 by 4, so the top right corner lies 8/3 and 2 from
    // the centre. The point q below is the opposite corner and must come back as (0, 300), the
    // window's full height and not its last pixel row.
    const Vector3 p = sceneAt(0, 400, 0);
    EXPECT_NEAR(p.x, 8.0f / 3, 1e-5);
    EXPECT_NEAR(p.z, 2.0f, 1e-5);
    const Vector3 q{-8.0f / 3, 0, -2.0f};
    int32_t x = 0, y = 0;
    EXPECT_EQ(Qvi_GetPosInWindow(0, &q, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 300);
}

TEST_F(ViewSettingsApi, PerspectivePositionsLieOnTheFarPlane) {
    // Mode 1 makes the perspective view use the fixed distances, so the far plane lies at the 10
    // units set next and not at a computed distance.
    ASSERT_EQ(Qvi_SetClippingMode(1), 0);
    const float far = 10.0f;
    ASSERT_EQ(Qvi_SetFixedFarClip(&far), 0);
    // The starting camera stands at (3, -3, 4.24) and looks at the origin.
    const Vector3 eye{3.0f, -3.0f, 4.2426405f};
    const Vector3 d{-0.5f, 0.5f, -0.70710677f};
    float rx, ux, ry, uy, rz, uz;
    // The six outputs alternate between the two axes: right and up for x, then for y, then for z.
    // They are regrouped into two vectors below.
    ASSERT_EQ(Qvi_GetAxisOnPersView(&rx, &ux, &ry, &uy, &rz, &uz), 0);
    const Vector3 right{rx, ry, rz}, up{ux, uy, uz};
    expectNear(right, {0.70710677f, 0.70710677f, 0}, 1e-5f, "right");
    expectNear(up, {-0.5f, 0.5f, 0.70710677f}, 1e-5f, "up");

    const Vector3 middle = sceneAt(3, 200, 150);
    expectNear(middle, {eye.x + far * d.x, eye.y + far * d.y, eye.z + far * d.z}, 1e-4f, "middle");
    // The angle of pi/6 spans the window's width, so half the width at distance 10 is 10 * tan(15
    // degrees), about 2.679. The height follows from the window's proportions, about 2.010. The
    // product runs from the left in float, so 300 / 400 is never an integer division.
    const float halfWidth = far * std::tan(0.5235988f / 2);
    const float halfHeight = halfWidth * 300 / 400;
    struct Case {
        float x, y, across, upward;
    };
    // Across and upward are fractions of the half extents. Position (300, 75) lies halfway from
    // the middle to the right edge and halfway to the top edge, hence 0.5 and 0.5.
    const Case cases[] = {{0, 0, -1, 1}, {400, 300, 1, -1}, {300, 75, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(int(c.x)) + "," + std::to_string(int(c.y));
        const Vector3 p = sceneAt(3, c.x, c.y);
        const Vector3 offset = minus(p, middle);
        EXPECT_NEAR(dot(offset, right), c.across * halfWidth, 1e-4) << what;
        EXPECT_NEAR(dot(offset, up), c.upward * halfHeight, 1e-4) << what;
        // No offset along the sight line means the points share one plane at right angles to it.
        // Corner points are therefore farther from the eye than the middle is.
        EXPECT_NEAR(dot(offset, d), 0.0f, 1e-4) << what;
        int32_t x = -1, y = -1;
        EXPECT_EQ(Qvi_GetPosInWindow(3, &p, &x, &y), 0) << what;
        EXPECT_NEAR(x, c.x, 1) << what;
        EXPECT_NEAR(y, c.y, 1) << what;
    }
    // A point nearer than the far plane lands where its ray crosses it.
    const Vector3 halfway{(eye.x + middle.x) / 2, (eye.y + middle.y) / 2, (eye.z + middle.z) / 2};
    int32_t x = -1, y = -1;
    EXPECT_EQ(Qvi_GetPosInWindow(3, &halfway, &x, &y), 0);
    EXPECT_NEAR(x, 200, 1);
    EXPECT_NEAR(y, 150, 1);
    // Behind the eye there is no position: -1, no error, the outputs left alone.
    const Vector3 behind{eye.x - d.x, eye.y - d.y, eye.z - d.z};
    x = y = 77;
    // Cleared so that the check below speaks for this one call. A refusal would have raised a box,
    // while this -1 must come back silently.
    boxes.clear();
    EXPECT_EQ(Qvi_GetPosInWindow(3, &behind, &x, &y), -1);
    EXPECT_EQ(x, 77);
    EXPECT_EQ(y, 77);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewSettingsApi, APositiveHeadingOffsetTurnsTheSightLeft) {
    ASSERT_EQ(Qvi_SetClippingMode(1), 0);
    float rx, ux, ry, uy, rz, uz;
    ASSERT_EQ(Qvi_GetAxisOnPersView(&rx, &ux, &ry, &uy, &rz, &uz), 0);
    const Vector3 right{rx, ry, rz};
    const Vector3 before = sceneAt(3, 200, 150);
    // The pitch offset is the first argument and the heading offset the second. The bound of 1
    // unit at the far plane tests the direction of the turn, not its exact size.
    ASSERT_EQ(Qvi_SetPanning(0.0f, 10.0f), 0);
    const Vector3 left = sceneAt(3, 200, 150);
    EXPECT_LT(dot(minus(left, before), right), -1.0f);
    // Offsets replace the earlier ones and do not add up. Were they added, -10 after +10 would
    // bring the sight back to the start, and the shift to the right would not exceed 1.
    ASSERT_EQ(Qvi_SetPanning(0.0f, -10.0f), 0);
    EXPECT_GT(dot(minus(sceneAt(3, 200, 150), before), right), 1.0f);
    ASSERT_EQ(Qvi_SetPanning(10.0f, 0.0f), 0); // a positive pitch offset looks further down
    EXPECT_LT(sceneAt(3, 200, 150).z, before.z - 1.0f);
    ASSERT_EQ(Qvi_SetPanning(0.0f, 0.0f), 0);
    expectNear(sceneAt(3, 200, 150), before, 1e-4f, "back");
}

// ---- Clip distances ---------------------------------------------------------------------------

TEST_F(ViewSettingsApi, FixedClipDistancesTakeOnlyPositiveFiniteValues) {
    float d = 0;
    // An argument of 1 asks for the fixed distance, 0 for the automatic one. The far distance is
    // read with 7 further down and still gives the fixed one.
    EXPECT_EQ(Qvi_GetNearClip(1, &d), 0);
    EXPECT_FLOAT_EQ(d, 0.085f);
    EXPECT_EQ(Qvi_GetFarClip(1, &d), 0);
    EXPECT_FLOAT_EQ(d, 42.5f);
    // Unlike the setters in the refusal test, these two answer 0 and show no box for a bad value.
    // They just keep the distance they had.
    for (float bad : {0.0f, -1.0f, INFINITY, NAN}) {
        EXPECT_EQ(Qvi_SetFixedNearClip(&bad), 0);
        EXPECT_EQ(Qvi_SetFixedFarClip(&bad), 0);
    }
    EXPECT_EQ(Qvi_GetNearClip(1, &d), 0);
    EXPECT_FLOAT_EQ(d, 0.085f);
    EXPECT_TRUE(boxes.empty());
    const float nearer = 0.25f, farther = 80.0f;
    EXPECT_EQ(Qvi_SetFixedNearClip(&nearer), 0);
    EXPECT_EQ(Qvi_SetFixedFarClip(&farther), 0);
    EXPECT_EQ(Qvi_GetNearClip(1, &d), 0);
    EXPECT_FLOAT_EQ(d, 0.25f);
    EXPECT_EQ(Qvi_GetFarClip(7, &d), 0);
    EXPECT_FLOAT_EQ(d, 80.0f);
    // The automatic distances are computed in either clipping mode.
    EXPECT_EQ(Qvi_SetClippingMode(1), 0);
    EXPECT_EQ(Qvi_GetClippingMode(), 1);
    EXPECT_EQ(Qvi_GetFarClip(0, &d), 0);
    EXPECT_NE(d, 80.0f);
    // The starting camera is 6 units from its target, so an automatic far distance must reach
    // beyond that for the target to be seen.
    EXPECT_GT(d, 6.0f);
}

// ---- Units ------------------------------------------------------------------------------------

TEST_F(ViewSettingsApi, EyeAndStepHeightsFollowTheLengthUnit) {
    int32_t unit = -1;
    EXPECT_EQ(Qvi_GetUnit(&unit), 0);
    EXPECT_EQ(unit, 0);
    ASSERT_EQ(Qvi_SetUnit(1), 0);
    // The heights are given while centimetres are the unit and read back in each unit in turn: 150
    // cm is 1500 mm, 1.5 m and 150 / 2.54 = 59.055 inches. The tolerance scales with the value,
    // since the numbers range from 0.45 to 1500.
    const float cm = 150.0f;
    ASSERT_EQ(Qvi_SetTall(&cm), 0);
    ASSERT_EQ(Qvi_SetThreshold(45.0f), 0);
    struct Case {
        int32_t unit;
        float tall, step;
    };
    const Case cases[] = {
        {0, 1500, 450}, {1, 150, 45}, {2, 1.5f, 0.45f}, {3, 59.055119f, 17.716535f}};
    for (const Case& c : cases) {
        ASSERT_EQ(Qvi_SetUnit(c.unit), 0);
        float tall = 0, step = 0;
        EXPECT_EQ(Qvi_GetTall(&tall), 0);
        EXPECT_EQ(Qvi_GetThreshold(&step), 0);
        EXPECT_NEAR(tall, c.tall, c.tall * 1e-5) << c.unit;
        EXPECT_NEAR(step, c.step, c.step * 1e-5) << c.unit;
    }
    // -0.0 is no negative height.
    const float negativeZero = -0.0f;
    EXPECT_EQ(Qvi_SetTall(&negativeZero), 0);
    EXPECT_EQ(Qvi_SetThreshold(-0.0f), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewSettingsApi, TheBaseSizeRoundsToFiveGridIntervalsInModeOne) {
    const float interval = 1.0f;
    ASSERT_EQ(Qvi_SetGridInterval(&interval), 0);
    struct Case {
        int32_t mode;
        float size, stored, got;
    };
    // With an interval of 1 the step is 5. A size of 3 is 0.6 steps and rounds up to 5, 12.6 is
    // 2.52 steps and gives 15, and 2 is 0.4 steps and falls to 0, which reads back as the interval
    // 1. Mode 0 leaves 3 as it is.
    const Case cases[] = {{1, 3.0f, 5.0f, 5.0f},
                          {1, 2.0f, 0.0f, 1.0f},
                          {1, 12.6f, 15.0f, 15.0f},
                          {0, 3.0f, 3.0f, 3.0f}};
    for (const Case& c : cases) {
        ASSERT_EQ(Qvi_SetBaseSizeMode(c.mode), 0);
        EXPECT_EQ(Qvi_SetBaseSize(&c.size), 0);
        float got = -1;
        EXPECT_EQ(Qvi_GetBaseSize(&got), 0);
        EXPECT_FLOAT_EQ(got, c.got) << c.size; // a size of 0 gives the grid interval
    }
    int32_t mode = -1;
    EXPECT_EQ(Qvi_GetBaseSizeMode(&mode), 0);
    EXPECT_EQ(mode, 0);
    // With no interval to round to, the size is kept as given.
    const float none = 0.0f, size = 7.0f;
    // An interval of 0 makes the rounding step 0, and the size cannot be divided by that.
    ASSERT_EQ(Qvi_SetGridInterval(&none), 0);
    ASSERT_EQ(Qvi_SetBaseSizeMode(1), 0);
    EXPECT_EQ(Qvi_SetBaseSize(&size), 0);
    float got = 0;
    EXPECT_EQ(Qvi_GetBaseSize(&got), 0);
    EXPECT_FLOAT_EQ(got, 7.0f);
}

TEST_F(ViewSettingsApi, TheAutomaticGridIntervalFollowsTheZoom) {
    float interval = 0;
    // Without the automatic flag, a change of zoom must leave the interval at its starting value
    // of 50.
    ASSERT_EQ(Qvi_SetGridMode(GRID_SHOW), 0);
    const float zoom = 75.0f; // the front view shows 150 units across its shorter side
    ASSERT_EQ(Qvi_SetUnitFactor(&zoom), 0);
    EXPECT_EQ(Qvi_GetGridInterval(&interval), 0);
    EXPECT_FLOAT_EQ(interval, 50.0f);
    ASSERT_EQ(Qvi_SetGridMode(GRID_SHOW | GRID_AUTO_INTERVAL), 0);
    // The zoom is set again after the flag is switched on, so the check does not depend on the
    // mode change alone working out a new interval.
    ASSERT_EQ(Qvi_SetUnitFactor(&zoom), 0);
    EXPECT_EQ(Qvi_GetGridInterval(&interval), 0);
    EXPECT_FLOAT_EQ(interval, 5.0f);
    const float nothing = 0.0f;
    ASSERT_EQ(Qvi_SetUnitFactor(&nothing), 0);
    EXPECT_EQ(Qvi_GetGridInterval(&interval), 0);
    EXPECT_FLOAT_EQ(interval, 5.0f); // a zoom that shows nothing leaves the interval
    float factor = -1;
    EXPECT_EQ(Qvi_GetUnitFactor(&factor), 0);
    EXPECT_EQ(factor, 0.0f);
}

// ---- Stored settings --------------------------------------------------------------------------

TEST_F(ViewSettingsApi, SettingsReadBackAsStored) {
    const Vector3 centre{1, -2, 3};
    ASSERT_EQ(Qvi_SetTheCenter(&centre), 0);
    Vector3 c{};
    EXPECT_EQ(Qvi_GetTheCenter(&c), 0);
    expectNear(c, centre, 0, "centre");

    const float unitLength = 2.5f;
    ASSERT_EQ(Qvi_SetUnitLength(&unitLength), 0);
    float f = 0;
    EXPECT_EQ(Qvi_GetUnitLength(&f), 0);
    EXPECT_EQ(f, 2.5f);

    // The value -1 must come back as -1 and not as 1, so the flags are stored as given. The
    // outputs start at 9, which neither flag was set to.
    ASSERT_EQ(Qvi_SetWalkThroughMode(0, -1), 0);
    int32_t collision = 9, walk = 9;
    EXPECT_EQ(Qvi_GetWalkThroughMode(&collision, &walk), 0);
    EXPECT_EQ(collision, 0);
    EXPECT_EQ(walk, -1);

    ASSERT_EQ(Qvi_SetShadingMode(0), 0);
    int32_t shading = 9;
    EXPECT_EQ(Qvi_GetShadingMode(&shading), 0);
    EXPECT_EQ(shading, 0);

    ASSERT_EQ(Qvi_SetDragMode(1), 0);
    EXPECT_EQ(Qvi_GetDragMode(), 1);
    ASSERT_EQ(Qvi_SetCameraMode(1), 0);
    // 15 is the highest grid mode accepted; the refusal test shows that 16 is not.
    ASSERT_EQ(Qvi_SetGridMode(15), 0);
    EXPECT_EQ(Qvi_GetGridMode(), 15);
    const float step = 15.0f;
    ASSERT_EQ(Qvi_SetUnitDegree(&step), 0);
    EXPECT_EQ(Qvi_GetUnitDegree(&f), 0);
    EXPECT_EQ(f, 15.0f);

    float wall = 0, height = 0, floor = 0;
    EXPECT_EQ(Qvi_GetHouseInfo(&wall, &height, &floor), 0);
    EXPECT_EQ(wall, -1.0f); // no wizard script has given any
    EXPECT_EQ(height, -1.0f);
    EXPECT_EQ(floor, -1.0f);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewSettingsApi, TheDefaultsOfANewScene) {
    float f = 0;
    EXPECT_EQ(Qvi_GetGridInterval(&f), 0);
    EXPECT_EQ(f, 50.0f);
    EXPECT_EQ(Qvi_GetGridMode(), GRID_SNAP | GRID_SHOW | GRID_AUTO_INTERVAL);
    EXPECT_EQ(Qvi_GetUnitDegree(&f), 0);
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(Qvi_GetBaseSize(&f), 0);
    EXPECT_EQ(f, 1000.0f);
    EXPECT_EQ(Qvi_GetTall(&f), 0);
    EXPECT_FLOAT_EQ(f, 1500.0f); // 1.5 m in millimetres
    EXPECT_EQ(Qvi_GetClippingMode(), 0);
    EXPECT_EQ(Qvi_GetDragMode(), 0);
    EXPECT_EQ(Qvi_GetUnitLength(&f), 0);
    EXPECT_EQ(f, 1.0f);
}

TEST_F(ViewSettingsApi, TheCurrentPartsIsAPartsOfTheTree) {
    EXPECT_EQ(Qvi_SetCurrentParts(0), 1); // the root is current after the start
    // After both refusals, setting the root still answers 1 as it did at the start, so a bad index
    // does not disturb the current parts.
    EXPECT_EQ(Qvi_SetCurrentParts(1), -2);
    EXPECT_EQ(Qvi_SetCurrentParts(-1), -2);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Qvi_SetCurrentParts(0), 1);
}

// ---- Refusals ---------------------------------------------------------------------------------

TEST_F(ViewSettingsApi, EverySetterRefusesWhatIsOutOfItsRangeAndKeepsTheSetting) {
    // NaN fails ordinary comparisons, so a bare test for values below 0 would let it through. The
    // rows with NaN show that it is refused all the same.
    const float minusOne = -1.0f, zero = 0.0f, negativeZero = -0.0f, nan = NAN;
    float x = 1, y = 1;
    Vector3 p{};
    int32_t ix = 0, iy = 0;
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t code;
    };
    // The calls capture the locals above by reference, so the list must not outlive this test. The
    // view, index and null pointer rows share their codes across several routines, while the other
    // codes belong to a single kind of setting.
    const std::vector<Case> cases = {
        {"view 4 to a point", [&] { return Qvi_GetVirtualCoordinates(4, &x, &y, &p); }, -1801},
        {"view -1 to a position", [&] { return Qvi_GetPosInWindow(-1, &p, &ix, &iy); }, -1801},
        {"size of view 5", [&] { return Qvi_GetVirtualWindowSize(5, &x, &y); }, -1801},
        {"clipping mode 2", [&] { return Qvi_SetClippingMode(2); }, -1802},
        {"clipping mode -1", [&] { return Qvi_SetClippingMode(-1); }, -1802},
        {"eye height -1", [&] { return Qvi_SetTall(&minusOne); }, -1803},
        {"eye height NaN", [&] { return Qvi_SetTall(&nan); }, -1803},
        {"step height -1", [&] { return Qvi_SetThreshold(-1.0f); }, -1803},
        {"width -1", [&] { return Qvi_SetClippingVolume(-1, 1, 1, 1, 1, 1, 1, 1); }, -1804},
        {"height -1", [&] { return Qvi_SetClippingVolume(1, 1, 1, 1, 1, 1, 1, -1); }, -1805},
        {"base size 0", [&] { return Qvi_SetBaseSize(&zero); }, -1806},
        {"base size -0", [&] { return Qvi_SetBaseSize(&negativeZero); }, -1806},
        {"base size -1", [&] { return Qvi_SetBaseSize(&minusOne); }, -1806},
        {"camera mode 2", [&] { return Qvi_SetCameraMode(2); }, -1807},
        {"drag mode -1", [&] { return Qvi_SetDragMode(-1); }, -1808},
        {"grid interval -1", [&] { return Qvi_SetGridInterval(&minusOne); }, -1809},
        {"grid mode 16", [&] { return Qvi_SetGridMode(16); }, -1810},
        {"grid mode -1", [&] { return Qvi_SetGridMode(-1); }, -1810},
        {"angle step 0", [&] { return Qvi_SetUnitDegree(&zero); }, -1811},
        {"angle step -0", [&] { return Qvi_SetUnitDegree(&negativeZero); }, -1811},
        {"angle step NaN", [&] { return Qvi_SetUnitDegree(&nan); }, -1811},
        {"unit 4 (shaku)", [&] { return Qvi_SetUnit(4); }, -1814},
        {"unit -1", [&] { return Qvi_SetUnit(-1); }, -1814},
        {"parts 99", [&] { return Qvi_SetCurrentParts(99); }, -2},
        {"no eye height", [&] { return Qvi_SetTall(nullptr); }, -3},
        {"no centre", [&] { return Qvi_GetTheCenter(nullptr); }, -3},
        {"no point", [&] { return Qvi_GetVirtualCoordinates(0, &x, &y, nullptr); }, -3},
        {"no house values", [&] { return Qvi_GetHouseInfo(nullptr, &x, &y); }, -3},
    };
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_EQ(c.call(), c.code) << c.what;
        // This one is fatal because the next lines read boxes[0], which does not exist if no box
        // was shown.
        ASSERT_EQ(boxes.size(), 1u) << c.what; // every refusal is shown, with its message
        EXPECT_NE(boxes[0].style & QV_MB_TASKMODAL, 0) << c.what;
        EXPECT_FALSE(boxes[0].text.empty()) << c.what;
    }

    // Nothing refused was stored.
    float f = 0;
    int32_t unit = -1;
    EXPECT_EQ(Qvi_GetClippingMode(), 0);
    EXPECT_EQ(Qvi_GetTall(&f), 0);
    EXPECT_FLOAT_EQ(f, 1500.0f);
    EXPECT_EQ(Qvi_GetThreshold(&f), 0);
    EXPECT_FLOAT_EQ(f, 450.0f);
    EXPECT_EQ(Qvi_GetBaseSize(&f), 0);
    EXPECT_EQ(f, 1000.0f);
    EXPECT_EQ(Qvi_GetDragMode(), 0);
    EXPECT_EQ(Qvi_GetGridInterval(&f), 0);
    EXPECT_EQ(f, 50.0f);
    // 7 is the three flags a new scene starts with: snap, show and automatic interval.
    EXPECT_EQ(Qvi_GetGridMode(), 7);
    EXPECT_EQ(Qvi_GetUnitDegree(&f), 0);
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(Qvi_GetUnit(&unit), 0);
    EXPECT_EQ(unit, 0);
    float w = 0, h = 0;
    EXPECT_EQ(Qvi_GetVirtualWindowSize(0, &w, &h), 0);
    EXPECT_NEAR(w, 8.0f / 3, 1e-5);

    // -0.0 passes the tests for negative values.
    boxes.clear();
    // -0.0 < 0 is false, so the grid interval takes it. The base size and the angle step refuse
    // zero of either sign, as the rows above show.
    EXPECT_EQ(Qvi_SetGridInterval(&negativeZero), 0);
    EXPECT_TRUE(boxes.empty());
}
