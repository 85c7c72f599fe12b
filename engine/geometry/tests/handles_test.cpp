// The editing handles: the points set up from a box and a placement, marker sizes in the views
// and picking by a ray, against positions worked out by hand (each case says how).
#include "geometry/handles.h"

#include "base/placement.h"
#include "model/drawinfo.h"
#include "model/view.h"
#include "view/viewtable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace {

constexpr float kTolerance = 1e-4f;
constexpr float kHalfSqrt2 = 0.70710678f;

void expectVector(Vector3 expected, Vector3 actual) {
    EXPECT_NEAR(expected.x, actual.x, kTolerance);
    EXPECT_NEAR(expected.y, actual.y, kTolerance);
    EXPECT_NEAR(expected.z, actual.z, kTolerance);
}

// Each test sets the drawing state it needs and puts back what it found.
class Handles : public ::testing::Test {
protected:
    void SetUp() override {
        saved_.currentView = drawInfo().currentView;
        saved_.handleControl = drawInfo().handleControl;
        saved_.unitFactor = drawInfo().unitFactor;
        for (int v = 0; v < 4; ++v) {
            saved_.width[v] = drawInfo().viewWidth[v];
            saved_.height[v] = drawInfo().viewHeight[v];
        }
        // Orthographic front view 120 wide: a marker is 1 unit everywhere.
        useOrthographic(0, 120.0f, 60.0f, 1.0f);
        drawInfo().handleControl = 0x777;
    }
    void TearDown() override {
        drawInfo().currentView = saved_.currentView;
        drawInfo().handleControl = saved_.handleControl;
        drawInfo().unitFactor = saved_.unitFactor;
        for (int v = 0; v < 4; ++v) {
            drawInfo().viewWidth[v] = saved_.width[v];
            drawInfo().viewHeight[v] = saved_.height[v];
        }
    }

    static void useOrthographic(int view, float width, float height, float unitFactor) {
        drawInfo().currentView = view;
        drawInfo().viewWidth[view] = width;
        drawInfo().viewHeight[view] = height;
        drawInfo().unitFactor = unitFactor;
    }

    // The cube -1 … 1 scaled to -10 … 10 at the origin, not turned. Its handles: face points
    // (±10, 0, 0), (0, ±10, 0), (0, 0, ±10); rotate handles about z at (±10, ±10, 0).
    static void setupBigCube() {
        setupHandles({-1, -1, -1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {10, 10, 10});
    }

    struct Saved {
        int32_t currentView;
        uint32_t handleControl;
        float unitFactor;
        float width[4], height[4];
    } saved_{};
};

// Corner numbers of the 24 box-edge points: for each step (a, b) of the cycle 0, 4, 6, 2, 0 the
// edges (a, a+1), (a, b), (a+1, b+1).
constexpr int kEdgeCorners[24] = {0, 1, 0, 4, 1, 5, 4, 5, 4, 6, 5, 7,
                                  6, 7, 6, 2, 7, 3, 2, 3, 2, 0, 3, 1};

} // namespace

// ---- Set-up -----------------------------------------------------------------------------

TEST_F(Handles, SetupPlacesEveryPoint) {
    // Box 0 … (2, 4, 6), size (1, 0.5, 2), turned 90 degrees about z, at (10, 20, 30). A local
    // point (x, y, z) is scaled to (x, y/2, 2z), turned to (-y/2, x, 2z) and moved.
    Qvc_Offset placement({10, 20, 30}, {0, 0, 90}, {1, 0.5f, 2});
    setupHandles({0, 0, 0}, {2, 4, 6}, placement);
    const HandleGeometry& h = handleGeometry();

    expectVector({10, 20, 30}, h.location);
    expectVector({0, 0, 90}, h.rotation);
    expectVector({1, 0.5f, 2}, h.size);
    expectVector({0, 0, 0}, h.boxLow);
    expectVector({2, 4, 6}, h.boxHigh);
    // The rows of Z(90).
    expectVector({0, 1, 0}, h.axes[0]);
    expectVector({-1, 0, 0}, h.axes[1]);
    expectVector({0, 0, 1}, h.axes[2]);

    const Vector3 corners[8] = {
        {10, 20, 30}, {10, 22, 30}, {8, 20, 30}, {8, 22, 30}, // z = 0
        {10, 20, 42}, {10, 22, 42}, {8, 20, 42}, {8, 22, 42}, // z = 6 → 12
    };
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        expectVector(corners[k], h.corners[k]);
    }
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        expectVector(corners[kEdgeCorners[i]], h.boxEdges[i]);
    }

    // Midpoints of the corner pairs that differ in bit a.
    expectVector({10, 21, 30}, h.edgeMidpoints[0][0]); // C0, C1
    expectVector({8, 21, 42}, h.edgeMidpoints[0][3]);  // C6, C7
    expectVector({9, 20, 30}, h.edgeMidpoints[1][0]);  // C0, C2
    expectVector({9, 22, 42}, h.edgeMidpoints[1][3]);  // C5, C7
    expectVector({10, 20, 36}, h.edgeMidpoints[2][0]); // C0, C4
    expectVector({8, 22, 36}, h.edgeMidpoints[2][3]);  // C3, C7

    // Axis lines from min(lo, 0) to max(hi, 0), 10 % longer at each end: x -0.2 … 2.2,
    // y -0.4 … 4.4 (scaled -0.2 … 2.2), z -0.6 … 6.6 (scaled -1.2 … 13.2), then placed.
    const Vector3 axisLines[6] = {{10, 19.8f, 30}, {10, 22.2f, 30}, {10.2f, 20, 30},
                                  {7.8f, 20, 30},  {10, 20, 28.8f}, {10, 20, 43.2f}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectVector(axisLines[i], h.axisLines[i]);
    }
    // Face points: box low and high on each axis through the origin.
    expectVector({10, 20, 30}, h.facePoints[0][0]);
    expectVector({10, 22, 30}, h.facePoints[0][1]);
    expectVector({10, 20, 30}, h.facePoints[1][0]);
    expectVector({8, 20, 30}, h.facePoints[1][1]);
    expectVector({10, 20, 30}, h.facePoints[2][0]);
    expectVector({10, 20, 42}, h.facePoints[2][1]);
}

TEST_F(Handles, BoxEdgesAreTheTwelveEdges) {
    setupHandles({-1, -1, -1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    std::set<std::pair<int, int>> edges;
    for (int i = 0; i < 24; i += 2) {
        const int a = kEdgeCorners[i], b = kEdgeCorners[i + 1];
        // An edge joins corners that differ in exactly one bit.
        const int diff = a ^ b;
        EXPECT_TRUE(diff == 1 || diff == 2 || diff == 4) << a << "-" << b;
        edges.insert({std::min(a, b), std::max(a, b)});
    }
    EXPECT_EQ(12u, edges.size());
}

TEST_F(Handles, AxisLinesReachBeyondABoxAwayFromTheOrigin) {
    // Box 2 … 4 on every axis: the line runs from 0 - 0.4 to 4 + 0.4 through the origin.
    setupHandles({2, 2, 2}, {4, 4, 4}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    const HandleGeometry& h = handleGeometry();
    expectVector({-0.4f, 0, 0}, h.axisLines[0]);
    expectVector({4.4f, 0, 0}, h.axisLines[1]);
    expectVector({0, 0, -0.4f}, h.axisLines[4]);
    expectVector({0, 0, 4.4f}, h.axisLines[5]);
}

TEST_F(Handles, SetupBoxHandlesPlacesTheUnitBox) {
    // Unit box scaled by (4, 6, 8) and moved to (1, 2, 3): -0.5·(4, 6, 8) + (1, 2, 3).
    setupBoxHandles({1, 2, 3}, {4, 6, 8});
    const HandleGeometry& h = handleGeometry();
    expectVector({-0.5f, -0.5f, -0.5f}, h.boxLow);
    expectVector({0.5f, 0.5f, 0.5f}, h.boxHigh);
    expectVector({1, 2, 3}, h.location);
    expectVector({0, 0, 0}, h.rotation);
    expectVector({4, 6, 8}, h.size);
    expectVector({-1, -1, -1}, h.corners[0]);
    expectVector({3, 5, 7}, h.corners[7]);
    expectVector({-1, 2, 3}, h.facePoints[0][0]);
    expectVector({3, 2, 3}, h.facePoints[0][1]);
    expectVector({1, 2, 7}, h.facePoints[2][1]);
    expectVector({1, 0, 0}, h.axes[0]);
}

TEST_F(Handles, OffsetMatrixOfAPlacement) {
    Qvc_Offset placement({1, 2, 3}, {0, 0, 90}, {2, 1, 1});
    Matrix4 m;
    offsetMatrix(placement, m);
    Vector3 p;
    transformPoint4({1, 0, 0}, m, p); // scaled to (2, 0, 0), turned to (0, 2, 0), moved
    expectVector({1, 4, 3}, p);
}

// ---- Marker size and distance -----------------------------------------------------------

TEST_F(Handles, MarkerSizeInTheOrthographicViews) {
    struct Case {
        int view;
        float width, height, unitFactor, size;
    };
    // max(width, height) × unit factor / 120.
    const Case cases[] = {{0, 120, 60, 1, 1.0f},
                          {1, 60, 240, 0.5f, 1.0f},
                          {2, 240, 120, 2, 4.0f},
                          {0, 30, 30, 1, 0.25f}};
    for (const Case& c : cases) {
        useOrthographic(c.view, c.width, c.height, c.unitFactor);
        EXPECT_NEAR(c.size, handleMarkerSize({5, 5, 5}), 1e-6f) << c.view;
        EXPECT_NEAR(c.size, handleMarkerSize({-500, 0, 9}), 1e-6f) << c.view;
    }
}

TEST_F(Handles, MarkerSizeInThePerspectiveViewGrowsWithDistance) {
    ASSERT_EQ(0, viewIndex().initialize(4, 4));
    Qvc_View* camera = viewIndex().currentCamera();
    ASSERT_NE(nullptr, camera);
    camera->eye = {0, 0, 0};
    camera->fieldOfView = 1.5707963f; // tan(fov/2) = 1
    drawInfo().currentView = 3;
    // tan(fov/2) × distance × 0.015.
    EXPECT_NEAR(1.5f, handleMarkerSize({100, 0, 0}), 1e-5f);
    EXPECT_NEAR(3.0f, handleMarkerSize({0, 0, -200}), 1e-5f);
    camera->eye = {3, 4, 0};
    EXPECT_NEAR(0.075f, handleMarkerSize({0, 0, 0}), 1e-6f); // 5 × 0.015
    camera->fieldOfView = 0.5235988f;                        // 30 degrees: tan 15 = 0.267949
    EXPECT_NEAR(0.267949f * 5 * 0.015f, handleMarkerSize({0, 0, 0}), 1e-6f);
    viewIndex().freeAll();
}

TEST_F(Handles, HandleDistance) {
    struct Case {
        Vector3 origin, direction, point;
        float distance;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, 0.0f}, // on the ray
        // The foot is the ray point as far from the origin as Q: F = (sqrt 29, 0, 0), so
        // |Q - F| = sqrt((5.385165 - 5)² + 2²) = 2.03675 (not the perpendicular 2).
        {{0, 0, 0}, {1, 0, 0}, {5, 2, 0}, 2.0367503f},
        // Behind the origin the foot lies ahead: F = (5, 0, 0), |Q - F| = 10.
        {{0, 0, 0}, {1, 0, 0}, {-5, 0, 0}, 10.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.distance, handleDistance(c.origin, c.direction, c.point), 1e-5f);
    }
    // In marker sizes: a view twice as wide halves the distance.
    useOrthographic(0, 240, 60, 1);
    EXPECT_NEAR(1.0183752f, handleDistance({0, 0, 0}, {1, 0, 0}, {5, 2, 0}), 1e-5f);
}

// ---- Picking ----------------------------------------------------------------------------

TEST_F(Handles, PickFromAbove) {
    // Rays straight down from z = 100 onto the big cube, marker size 1, every handle enabled.
    // Looking along z, the size handles of z and the rotate handles about x and y are skipped.
    struct Case {
        const char* what;
        float x, y;
        int32_t kinds, result, kind, number;
    };
    const Case cases[] = {
        {"move handle at the origin", 0, 0, 0, 0, kHandleMove, 0},
        {"just inside the move handle", 2.4f, 0, 0, 0, kHandleMove, 0},
        {"just outside it: the box", 2.6f, 0, 0, 0, kHandleBox, 0},
        {"size handle x high", 10, 0, 0, 0, kHandleSize, 1},
        {"size handle x low, one off", -10, 1, 0, 0, kHandleSize, -1},
        {"size handle y low", 0, -10, 0, 0, kHandleSize, -2},
        {"size handle y high", 0, 11, 0, 0, kHandleSize, 2},
        {"rotate handle about z", 10, 10, 0, 0, kHandleRotate, 3},
        {"rotate handle outside the box", 11, 11, 0, 0, kHandleRotate, 3},
        {"between the handles: the box", 5, 5, 0, 0, kHandleBox, 0},
        {"nothing", 50, 50, 0, -1, -7, -7},
        // Kinds 4: only the size handles, then the box.
        {"kinds 4 skips move", 0, 0, kPickSize, 0, kHandleBox, 0},
        {"kinds 4 finds size", 9, 0, kPickSize, 0, kHandleSize, 1},
        {"kinds 4 skips rotate", 11, 11, kPickSize, -1, -7, -7},
        // Kinds 1: only the move handle, then the box.
        {"kinds 1 finds move", 0, 1, kPickMove, 0, kHandleMove, 0},
        {"kinds 1 skips size", 9, 0, kPickMove, 0, kHandleBox, 0},
        // Kinds 2: only the rotate handles, then the box.
        {"kinds 2 finds rotate", 11, 11, kPickRotate, 0, kHandleRotate, 3},
        {"kinds 2 skips size", 0, -11, kPickRotate, -1, -7, -7},
        {"kinds 6 finds size", 0, -11, kPickRotate | kPickSize, 0, kHandleSize, -2},
    };
    setupBigCube();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t kind = -7, number = -7;
        EXPECT_EQ(c.result, pickHandle({c.x, c.y, 100}, {0, 0, -1}, c.kinds, kind, number));
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.number, number);
    }
}

TEST_F(Handles, PickObeysTheHandleControlWord) {
    struct Case {
        const char* what;
        uint32_t control;
        float x, y;
        int32_t result, kind, number;
    };
    const Case cases[] = {
        {"word 0: no move handle", 0x000, 0, 0, 0, kHandleBox, 0},
        {"word 0: no rotate handle", 0x000, 11, 11, -1, -7, -7},
        {"word 0: no size handle", 0x000, 0, -11, -1, -7, -7},
        {"move along y only", 0x002, 0, 0, 0, kHandleMove, 0},
        {"sensor word: no rotation", 0x707, 11, 11, -1, -7, -7},
        {"sensor word: size", 0x707, 11, 0, 0, kHandleSize, 1},
        {"rotate about z only", 0x040, 11, 11, 0, kHandleRotate, 3},
        {"size x only: no size y", 0x100, 0, -11, -1, -7, -7},
        {"size y only", 0x200, 0, -11, 0, kHandleSize, -2},
    };
    setupBigCube();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawInfo().handleControl = c.control;
        int32_t kind = -7, number = -7;
        EXPECT_EQ(c.result, pickHandle({c.x, c.y, 100}, {0, 0, -1}, 0, kind, number));
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.number, number);
    }
}

TEST_F(Handles, SizeHandleAlmostAlongTheRayCannotBePicked) {
    // Rays from x = 100 aimed straight at the size handle (10, 0, 0), tilted from the x axis;
    // size handles only, so a skipped handle leaves the box (which the ray enters).
    drawInfo().handleControl = 0x700;
    setupBigCube();
    struct Case {
        float tiltDegrees;
        int32_t kind;
    };
    // |cos 10°| = 0.985 ≥ 0.98: skipped; |cos 15°| = 0.966: picked.
    const Case cases[] = {{10.0f, kHandleBox}, {15.0f, kHandleSize}};
    for (const Case& c : cases) {
        const float t = degreesToRadians(c.tiltDegrees);
        const Vector3 origin{10 + 90 * std::cos(t), 0, 90 * std::sin(t)};
        const Vector3 direction = subtractVectors({10, 0, 0}, origin);
        int32_t kind = -7, number = -7;
        EXPECT_EQ(0, pickHandle(origin, direction, 0, kind, number)) << c.tiltDegrees;
        EXPECT_EQ(c.kind, kind) << c.tiltDegrees;
    }
}

TEST_F(Handles, RotateHandleAlmostAcrossTheRayCannotBePicked) {
    // Rays through (9, 9, 0) along the diagonal (1, 1, 0), tilted up by β; the rotate handle
    // (10, 10, 0) about z lies √2·sin β off the ray. |axis · d| = sin β: sin 5° = 0.087 ≤ 0.17
    // skips it (the ray still meets the box), sin 15° = 0.259 picks it.
    drawInfo().handleControl = 0x040;
    setupBigCube();
    struct Case {
        float beta;
        int32_t kind;
    };
    const Case cases[] = {{5.0f, kHandleBox}, {15.0f, kHandleRotate}};
    for (const Case& c : cases) {
        const float b = degreesToRadians(c.beta);
        const Vector3 out{std::cos(b) * kHalfSqrt2, std::cos(b) * kHalfSqrt2, std::sin(b)};
        const Vector3 origin = addVectors({9, 9, 0}, scaleVector(out, 100));
        int32_t kind = -7, number = -7;
        EXPECT_EQ(0, pickHandle(origin, scaleVector(out, -1), 0, kind, number)) << c.beta;
        EXPECT_EQ(c.kind, kind) << c.beta;
    }
}

TEST_F(Handles, PickTheBoxInItsOwnFrame) {
    // The cube -1 … 1 stretched to ±10 along its x axis, turned 45 degrees about z, at
    // (100, 0, 0): its long axis runs along (1, 1, 0)/√2.
    drawInfo().handleControl = 0;
    setupHandles({-1, -1, -1}, {1, 1, 1}, {100, 0, 0}, {0, 0, 45}, {10, 1, 1});
    struct Case {
        const char* what;
        Vector3 origin;
        int32_t result;
    };
    const float s = 7 * kHalfSqrt2;
    const Case cases[] = {
        {"7 along the long axis", {100 + s, s, 50}, 0},
        {"7 across it", {100 + s, -s, 50}, -1},
        {"at the centre", {100, 0, 50}, 0},
        {"beyond the end", {100 + 11 * kHalfSqrt2, 11 * kHalfSqrt2, 50}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t kind = -7, number = -7;
        // A long direction: the pick makes it unit for the handles itself.
        EXPECT_EQ(c.result, pickHandle(c.origin, {0, 0, -3}, 0, kind, number));
        EXPECT_EQ(c.result == 0 ? kHandleBox : -7, kind);
    }
}

TEST_F(Handles, PickUsesTheHandlesSetUpLast) {
    setupBigCube();
    setupBoxHandles({1000, 0, 0}, {2, 2, 2});
    int32_t kind = -7, number = -7;
    EXPECT_EQ(-1, pickHandle({0, 0, 100}, {0, 0, -1}, 0, kind, number));
    EXPECT_EQ(0, pickHandle({1000, 0, 100}, {0, 0, -1}, 0, kind, number));
    EXPECT_EQ(kHandleMove, kind);
}
