// Walking in a small room built from real boxes (floor, four walls, a ceiling, a low step in a
// moved child part, a high step in another): every walk mode from -3 to 7, the collision margin
// before a wall, climbing a low step and refusing a high one, floor following over nothing and
// over a surface between knee and eye, the restricted walk, the orthographic walk, and the
// camera moves and fits with the values they must give.
#include "view/walk.h"

#include "model/tests/enginetest_support.h"

#include "base/mathutil.h"
#include "geometry/shapedef.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/shape.h"
#include "view/viewtable.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

namespace {

constexpr float kH = 1.5f;       // eye height, metres
constexpr float kS = 0.45f;      // step height
constexpr float kStop = 0.1275f; // 1.5 × the near clip distance 0.085

void expectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A box lo … hi as a cube shape of the model.
void addBox(int32_t model, Vector3 lo, Vector3 hi) {
    Qvc_Model* m = getModel(model);
    const int32_t n = m->createShape(kShapeCube);
    ASSERT_GE(n, 0);
    Qvc_Shape* shape = m->shape(n);
    Vector3 centre;
    midPoint(lo, hi, centre);
    shape->primitive->placement =
        Qvc_Offset(centre, {0, 0, 0}, {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    m->setModified();
}

class Walking : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        resetWalkState();
        ASSERT_EQ(Qvi_SetUnit(2), 0); // metres, so that eye and step heights are 1.5 and 0.45
        Qvc_DrawInfo& info = drawInfo();
        info.drawEnabled = 1;
        info.dragMode = 1;
        // A perspective window of 3200 pixels makes the mouse scale of walking 1.
        info.windowWidth[3] = 3200;
        info.windowHeight[3] = 3200;
    }
    void TearDown() override { Qvi_Terminate(); }

    // The room: the root's own model holds the floor (top at z = 0), walls at x = ±5 and
    // y = ±5 and a ceiling at z = 3; child 1, moved to (3, 2, 0), holds a step 0.3 high over
    // x 2 … 4, y 1.5 … 2.5; child 2 a step 0.6 high over x 2 … 4, y -2.5 … -1.5.
    void buildRoom() {
        const int32_t own = makeModel(0);
        addBox(own, {-5, -5, -0.1f}, {5, 5, 0});
        addBox(own, {5, -5, 0}, {5.2f, 5, 3});
        addBox(own, {-5.2f, -5, 0}, {-5, 5, 3});
        addBox(own, {-5, 5, 0}, {5, 5.2f, 3});
        addBox(own, {-5, -5.2f, 0}, {5, -5, 3});
        addBox(own, {-5, -5, 3}, {5, 5, 3.1f});
        lowStep = makeChild(0, {3, 2, 0});
        addBox(makeModel(lowStep), {-1, -0.5f, 0}, {1, 0.5f, 0.3f});
        highStep = makeChild(0, {0, 0, 0});
        addBox(makeModel(highStep), {2, -2.5f, 0}, {4, -1.5f, 0.6f});
    }

    int32_t makeModel(int32_t parts) {
        const int32_t m = createModel();
        EXPECT_GE(m, 0);
        getParts(parts)->modelIndex = m;
        addModelUser(m, parts);
        return m;
    }

    int32_t makeChild(int32_t parent, Vector3 location) {
        const int32_t c = createParts();
        EXPECT_GT(c, 0);
        setPartsParent(c, parent);
        getParts(parent)->addChild(c);
        getParts(c)->placement.setLocation(location);
        getParts(c)->setModified();
        return c;
    }

    Qvc_View& cam() { return *viewIndex().currentCamera(); }

    void place(Vector3 eye, Vector3 direction) {
        cam().eye = eye;
        cam().setDirection(direction);
    }

    // One step of the mode from the camera as it stands, one second after the last.
    int32_t step(int32_t mode, float x, float y, int32_t within = -1) {
        WalkStepInput in;
        in.mode = mode;
        in.eye = cam().eye;
        in.direction = cam().direction;
        in.fieldOfView = radiansToDegrees(cam().fieldOfView);
        in.bank = radiansToDegrees(cam().bank);
        in.distance = cam().distance;
        in.x = x;
        in.y = y;
        clock += 1.0;
        if (within >= 0)
            walkState().secondWalkClock = clock - 1.0;
        else
            walkState().walkClock = clock - 1.0;
        return walkStep(in, clock, within);
    }

    // The y input of modes -1 and 0 that asks for a step of the length (one second's slice);
    // negative, which walks forward.
    static float forward(float length) { return -std::sqrt(length / kH) / 0.05f / 0.005f; }

    double clock = 1000.0;
    int32_t lowStep = -1;
    int32_t highStep = -1;
    enginetest::BoxRecorder boxes;
};

} // namespace

// ---- The clock and the mode range ---------------------------------------------------------------

TEST_F(Walking, AModeOutsideTheRangeMovesNothing) {
    place({0, 0, kH}, {1, 0, 0});
    for (int32_t mode : {-4, 8}) {
        EXPECT_EQ(step(mode, 0, forward(1)), -1702);
        expectNear(cam().eye, {0, 0, kH});
    }
    const Vector3 eye{0, 0, kH}, direction{1, 0, 0};
    EXPECT_EQ(Qvi_WalkAlong(8, &eye, &direction, 30, 0, 6, 0, 100), -1702);
    EXPECT_EQ(engineLastError(), -1702);
}

TEST_F(Walking, WithTheDragModeOffAStepOnlyRestartsTheClock) {
    buildRoom();
    place({0, 0, kH}, {1, 0, 0});
    drawInfo().dragMode = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(step(0, 0, forward(1)), 0);
        expectNear(cam().eye, {0, 0, kH});
        EXPECT_EQ(walkState().walkSlice, 0.0);
        EXPECT_EQ(walkState().walkClock, clock);
    }
}

TEST_F(Walking, TheSliceIsTheTimeBetweenSteps) {
    buildRoom();
    place({0, 0, kH}, {1, 0, 0});
    WalkStepInput in;
    in.mode = 0;
    in.eye = cam().eye;
    in.direction = cam().direction;
    walkState().walkClock = 10.0;
    EXPECT_EQ(walkStep(in, 10.25, -1), 0);
    EXPECT_DOUBLE_EQ(walkState().walkSlice, 0.25);
    EXPECT_DOUBLE_EQ(walkState().walkClock, 10.25);
    double slice = 0.0;
    EXPECT_EQ(Qvi_GetWalkSlice(&slice), 0);
    EXPECT_DOUBLE_EQ(slice, 0.25);
}

// ---- Walk and side step: collision and floor ------------------------------------------------

TEST_F(Walking, TheEyeStopsShortOfAWallAndBouncesWhenTooClose) {
    buildRoom();
    struct Case {
        const char* what;
        int32_t mode;
        Vector3 eye;
        Vector3 direction;
        float length;
        int32_t result;
        Vector3 expected;
    };
    const Case cases[] = {
        {"walk, 1.0 from the wall, a step of 2.0",
         0,
         {4, 0, kH},
         {1, 0, 0},
         2.0f,
         0,
         {5 - kStop, 0, kH}},
        {"walk, 0.1 from the wall: back by the step",
         0,
         {4.9f, 0, kH},
         {1, 0, 0},
         0.5f,
         1,
         {4.4f, 0, kH}},
        {"walk, far from the wall: the full step", 0, {0, 0, kH}, {1, 0, 0}, 1.0f, 0, {1, 0, kH}},
        {"side step to the right, 1.0 from the wall",
         -1,
         {4, 0, kH},
         {0, 1, 0},
         2.0f,
         0,
         {5 - kStop, 0, kH}},
        {"side step, 0.1 from the wall", -1, {4.9f, 0, kH}, {0, 1, 0}, 0.5f, 1, {4.4f, 0, kH}},
        {"the step lane: climbs 0.3", 0, {1, 2, kH}, {1, 0, 0}, 2.0f, 0, {3, 2, kH + 0.3f}},
        {"the high step lane: stops before 0.6",
         0,
         {1, -2, kH},
         {1, 0, 0},
         2.0f,
         0,
         {2 - kStop, -2, kH}},
        {"down from the low step to the floor",
         0,
         {3.5f, 2, kH + 0.3f},
         {-1, 0, 0},
         2.0f,
         0,
         {1.5f, 2, kH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(c.eye, c.direction);
        EXPECT_EQ(step(c.mode, 0, forward(c.length)), c.result);
        expectNear(cam().eye, c.expected, 2e-3f);
        expectNear(cam().direction, c.direction, 1e-5f); // no x input: no turn
    }
}

// In a scene large enough that the perspective view clips nearer than the fixed distance would,
// the walker stops 1.5 times that drawing distance short of the wall, so the wall stays drawn.
TEST_F(Walking, TheEyeStopsWhereTheViewStillDrawsTheWall) {
    const int32_t own = makeModel(0);
    addBox(own, {-200, -200, -0.1f}, {200, 200, 0});
    addBox(own, {5, -200, 0}, {5.2f, 200, 3});
    place({0, 0, kH}, {1, 0, 0});
    const float drawn = drawInfo().calcNearClip(1, nullptr);
    ASSERT_GT(drawn, drawInfo().viewNear[3]);
    EXPECT_EQ(step(0, 0, forward(10.0f)), 0);
    const float gap = 5 - cam().eye.x;
    EXPECT_NEAR(gap, 1.5f * drawInfo().calcNearClip(1, nullptr), 0.05f * drawn);
    EXPECT_GT(gap, drawInfo().calcNearClip(1, nullptr));
    // Further steps toward it never bring the eye nearer than the drawing's near distance.
    for (int i = 0; i < 10; ++i) {
        step(0, 0, forward(0.5f));
        EXPECT_GT(5 - cam().eye.x, drawInfo().calcNearClip(1, nullptr)) << i;
    }
    // With the fixed clip distances the fixed margin holds.
    drawInfo().clippingMode = 1;
    place({4, 0, kH}, {1, 0, 0});
    EXPECT_EQ(step(0, 0, forward(2.0f)), 0);
    EXPECT_NEAR(cam().eye.x, 5 - kStop, 2e-3f);
}

// At every field of view the camera can take, in automatic and in fixed clipping, a walker 40 m
// from a box walks toward it and never back, and stops at it, or where the view still draws it
// when the view draws from nearer than that: a narrow view, which draws only from far off, does
// not push the walker away, and a step goes back only at the fixed margin.
TEST_F(Walking, AWalkerApproachesTheBoxAtEveryFieldOfView) {
    const int32_t own = makeModel(0);
    addBox(own, {-200, -200, -0.1f}, {200, 200, 0});
    addBox(own, {40, -1, 0}, {42, 1, 3});
    for (int32_t clipping : {0, 1}) {
        for (float degrees : {1.0f, 5.0f, 10.0f, 13.0f, 20.0f, 45.0f, 90.0f, 170.0f}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, clipping mode " +
                         std::to_string(clipping));
            drawInfo().clippingMode = clipping;
            place({0, 0, kH}, {1, 0, 0});
            cam().fieldOfView = degreesToRadians(degrees);
            for (int i = 0; i < 200; ++i) {
                const float before = cam().eye.x;
                ASSERT_GE(step(0, 0, forward(0.5f)), 0);
                if (cam().eye.x < before - 1e-4f)
                    EXPECT_LT(40 - before, 1.5f * drawInfo().viewNear[3] + 1e-3f) << i;
                EXPECT_LT(cam().eye.x, 40 - drawInfo().viewNear[3]) << i;
            }
            const float gap = 40 - cam().eye.x;
            const float drawn = drawInfo().calcNearClip(1, nullptr);
            if (gap > 0.5f + kStop + 2e-3f) {
                EXPECT_GT(gap, drawn); // held where the box is still drawn
                EXPECT_LT(gap, 1.5f * drawn + 0.5f);
            }
        }
    }
}

TEST_F(Walking, WithoutCollisionTheEyeGoesThroughTheWall) {
    buildRoom();
    drawInfo().collision = 0;
    place({4, 0, kH}, {1, 0, 0});
    EXPECT_EQ(step(0, 0, forward(2.0f)), 0);
    EXPECT_NEAR(cam().eye.x, 6.0f, 1e-3f);
    // Outside the room there is no floor: the eye stands H above z = 0.
    EXPECT_NEAR(cam().eye.z, kH, 1e-4f);
}

TEST_F(Walking, AStepLookingDownGoesAsFarAlongTheGroundAndStaysLevel) {
    buildRoom();
    const float down60 = float(std::tan(60.0 * kRadiansPerDegree));
    for (int32_t walkMode : {1, -1}) {
        SCOPED_TRACE(walkMode);
        drawInfo().walkMode = walkMode;
        place({-3, 0, kH}, {1, 0, 0});
        step(0, 0, forward(1.0f));
        const Vector3 level = cam().eye;
        place({-3, 0, kH}, {1, 0, -down60});
        step(0, 0, forward(1.0f));
        expectNear(cam().eye, level, 1e-4f);
        EXPECT_NEAR(cam().eye.x, -2.0f, 1e-4f);
        EXPECT_NEAR(cam().eye.z, kH, 1e-4f);
    }
}

TEST_F(Walking, FlyThroughFollowsTheSight) {
    buildRoom();
    drawInfo().walkMode = 0;
    place({0, 0, kH}, {1, 0, -1});
    EXPECT_EQ(step(0, 0, forward(1.0f)), 0);
    const float s = std::sqrt(0.5f);
    expectNear(cam().eye, {s, 0, kH - s}, 1e-4f);
}

TEST_F(Walking, TheWalkTurnsByTheXInput) {
    buildRoom();
    place({0, 0, kH}, {1, 0, 0});
    // a = X / 18 with X = 3.6 gives 0.2; 0.04 × slice 1 × 0.2 radians.
    EXPECT_EQ(step(0, 720.0f, 0.0f), 0);
    const float angle = 0.04f * 0.2f;
    expectNear(cam().direction, {std::cos(angle), std::sin(angle), 0}, 1e-5f);
    // Y = 0: no movement, only the turn.
    expectNear(cam().eye, {0, 0, kH});
}

TEST_F(Walking, ModeMinusThreeStepsByTheLastSliceAndLeavesTheClock) {
    buildRoom();
    place({0, 0, kH}, {1, 0, 0});
    walkState().walkSlice = 0.5;
    walkState().walkClock = 77.0;
    WalkStepInput in;
    in.mode = -3;
    in.eye = cam().eye;
    in.direction = cam().direction;
    in.y = forward(2.0f);    // 2.0 × slice 0.5
    drawInfo().dragMode = 0; // not consulted by mode -3
    EXPECT_EQ(walkStep(in, 200.0, -1), 0);
    expectNear(cam().eye, {1, 0, kH}, 1e-4f);
    EXPECT_EQ(walkState().walkSlice, 0.5);
    EXPECT_EQ(walkState().walkClock, 77.0);
}

TEST_F(Walking, TheFloorIsFollowedOverNothingAndOverASurfaceBelowTheEye) {
    // No room: only a slab 0.9 … 1.0 high over x 2 … 4, with nothing under it.
    addBox(makeModel(0), {2, -1, 0.9f}, {4, 1, 1.0f});
    drawInfo().collision = 0;
    place({0, 0, 0.7f}, {1, 0, 0});
    step(0, 0, forward(1.0f));
    expectNear(cam().eye, {1, 0, kH}, 1e-4f); // over nothing: H above z = 0
    step(0, 0, forward(2.0f));
    expectNear(cam().eye, {3, 0, 1.0f + kH}, 1e-3f); // H above the slab's top
}

TEST_F(Walking, TheRestrictedWalkSeesOnlyTheOwnModelAndTheGivenChild) {
    buildRoom();
    place({1, -2, kH}, {1, 0, 0});
    // With the low step's child alone the high step is not there: the full step.
    const float input = forward(2.0f) / 16.0f; // its inputs are scaled by 16, not the window
    EXPECT_EQ(step(0, 0, input, lowStep), 0);
    expectNear(cam().eye, {3, -2, kH}, 2e-3f);
    EXPECT_EQ(walkState().walkSlice, 0.0); // its slice is its own
    // With the high step's child it stops before it, and the walls of the own model still count.
    place({1, -2, kH}, {1, 0, 0});
    EXPECT_EQ(step(0, 0, input, highStep), 0);
    expectNear(cam().eye, {2 - kStop, -2, kH}, 2e-3f);
    place({4, 0, kH}, {1, 0, 0});
    EXPECT_EQ(step(0, 0, input, lowStep), 0);
    expectNear(cam().eye, {5 - kStop, 0, kH}, 2e-3f);
}

// ---- Rise and sink ------------------------------------------------------------------------------

TEST_F(Walking, RisingStopsUnderTheCeilingAndSinkingStopsOnTheFloor) {
    buildRoom();
    drawInfo().walkMode = 0;
    const float R = sceneRadius();
    // L = (0.0625·Y)² × 1.5 × R × 0.03125: ask for 2.0 upward.
    const float Y = std::sqrt(2.0f / (1.5f * R * 0.03125f)) / 0.0625f;
    place({0, 0, kH}, {1, 0, 0});
    EXPECT_EQ(step(-2, 0, Y / 0.005f), 0);
    expectNear(cam().eye, {0, 0, 3 - kStop}, 2e-3f);
    // Sinking looks from the feet: standing on the floor there is no room to sink.
    place({0, 0, kH}, {1, 0, 0});
    EXPECT_EQ(step(-2, 0, -Y / 0.005f), 0);
    expectNear(cam().eye, {0, 0, kH});
    // A small rise goes by its length.
    const float small = std::sqrt(0.5f / (1.5f * R * 0.03125f)) / 0.0625f;
    EXPECT_EQ(step(-2, 0, small / 0.005f), 0);
    expectNear(cam().eye, {0, 0, kH + 0.5f}, 1e-3f);
}

// ---- The moves without collision ----------------------------------------------------------------

TEST_F(Walking, SlidesDolliesAndTurnsGiveTheirValues) {
    buildRoom();
    const float R = sceneRadius();
    EXPECT_GT(R, 5.0f);
    struct Case {
        const char* what;
        int32_t mode;
        Vector3 direction;
        float x, y;
        Vector3 expected;
    };
    const float X = 0.1f, Y = 0.2f; // inputs 20 and 40
    const Case cases[] = {
        {"slide on the ground, looking along x", 1, {1, 0, -0.5f}, 20, 40, {Y * R, X * R, kH}},
        {"slide on the ground, looking straight down", 1, {0, 0, -1}, 20, 40, {-X * R, Y * R, kH}},
        {"slide in the view plane", 2, {0, 1, 0}, 20, 40, {-X * R, 0, kH + Y * R}},
        {"slide in the view plane looking straight down: no side",
         2,
         {0, 0, -1},
         20,
         40,
         {0, 0, kH + Y * R}},
        {"dolly", 4, {0, 1, 0}, 0, 40, {0, -Y * R, kH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place({0, 0, kH}, c.direction);
        EXPECT_EQ(step(c.mode, c.x, c.y), 0);
        expectNear(cam().eye, c.expected, 1e-3f);
    }
}

TEST_F(Walking, LookAroundFieldOfViewAndBank) {
    buildRoom();
    place({0, 0, kH}, {1, 0, 0});
    EXPECT_EQ(step(5, 20, 40), 0); // X 0.1, Y 0.2
    const float a = 0.1f * 0.25f;
    Vector3 expected{std::cos(a), std::sin(a), 0.2f * 0.25f};
    normalizeVector(expected, expected);
    expectNear(cam().direction, expected, 1e-5f);
    expectNear(cam().eye, {0, 0, kH});

    cam().fieldOfView = degreesToRadians(30.0f);
    EXPECT_EQ(step(6, 0, 20), 0); // Y 0.1
    EXPECT_NEAR(cam().fieldOfView, 0.5235988f + 0.1f, 1e-5f);
    cam().fieldOfView = degreesToRadians(179.0f);
    EXPECT_EQ(step(6, 0, 20), 0); // 3.224 is not below pi: it stays
    EXPECT_NEAR(cam().fieldOfView, degreesToRadians(179.0f), 1e-6f);

    cam().bank = degreesToRadians(10.0f);
    EXPECT_EQ(step(7, 20, 0), 0);
    EXPECT_NEAR(cam().bank, degreesToRadians(10.0f) + 0.1f, 1e-5f);
}

TEST_F(Walking, TheOrbitKeepsTheTargetAndNeverPassesTheZenith) {
    buildRoom();
    // 89.99 degrees above the horizon leaves cos 89.99° of the sight horizontal.
    const float horizontal89_99 = float(std::cos(89.99 * kRadiansPerDegree));
    place({-6, 0, 0}, {1, 0, 0});
    cam().distance = 6.0f;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(step(3, 0, 400), 0); // Y = 2 radians upward: held at 89.99
        Vector3 target;
        cam().getTarget(target);
        expectNear(target, {0, 0, 0}, 1e-3f);
        const Vector3 d = cam().direction;
        EXPECT_LT(d.z, 0.0f); // above the target, looking down
        EXPECT_NEAR(std::hypot(d.x, d.y), horizontal89_99, 2e-5f);
    }
    // The azimuth of the orbit becomes the vertical-view heading.
    place({-6, 0, 0}, {1, 0, 0});
    float elevation = 0.0f, azimuth = 0.0f;
    Vector3 target;
    anglesFromView(cam().eye, cam().direction, 6.0f, elevation, azimuth, target);
    EXPECT_EQ(step(3, 20, 0), 0); // X 0.1 radians
    EXPECT_NEAR(verticalViewHeading(), azimuth - 0.1f * 57.29578f, 1e-3f);
    cam().getTarget(target);
    expectNear(target, {0, 0, 0}, 1e-3f);
    const float turned = float(0.1);
    expectNear(cam().eye, {-6 * std::cos(turned), 6 * std::sin(turned), 0}, 1e-3f);
}

// ---- The orthographic walk ------------------------------------------------------------------

TEST_F(Walking, TheOrthographicWalkStopsAtWallsAndClimbsSteps) {
    buildRoom();
    struct Case {
        const char* what;
        Vector3 from, to, expected;
    };
    const Case cases[] = {
        {"free", {0, 0, kH}, {1, 1, kH}, {1, 1, kH}},
        {"to a wall", {4, 0, kH}, {6, 0, kH}, {5 - kStop, 0, kH}},
        {"onto the low step", {1, 2, kH}, {3, 2, kH}, {3, 2, kH + 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place({9, 9, 9}, {1, 0, 0});
        EXPECT_EQ(Qvi_WalkOrthogonal(0, &c.from, &c.to), 0);
        expectNear(cam().eye, c.expected, 2e-3f);
    }
    // Within 1.5 margins of the wall nothing moves.
    place({9, 9, 9}, {1, 0, 0});
    const Vector3 from{4.9f, 0, kH}, to{6, 0, kH};
    EXPECT_EQ(Qvi_WalkOrthogonal(0, &from, &to), 0);
    expectNear(cam().eye, {9, 9, 9});
}

// ---- Boxes and fits -----------------------------------------------------------------------------

TEST_F(Walking, TheCurrentBoundaryIsTheSelectionsOrTheScenes) {
    buildRoom();
    Vector3 lo{}, hi{};
    EXPECT_EQ(Qvi_GetCurrentBoundary(&lo, &hi), 0);
    expectNear(lo, {-5.2f, -5.2f, -0.1f}, 1e-4f);
    expectNear(hi, {5.2f, 5.2f, 3.1f}, 1e-4f);
    drawInfo().selectedParts = lowStep;
    EXPECT_EQ(Qvi_GetCurrentBoundary(&lo, &hi), 0);
    expectNear(lo, {2, 1.5f, 0}, 1e-4f);
    expectNear(hi, {4, 2.5f, 0.3f}, 1e-4f);
    drawInfo().selectedParts = -1;
    drawInfo().selectedShape = 1; // the wall at x = 5
    EXPECT_EQ(Qvi_GetCurrentBoundary(&lo, &hi), 0);
    expectNear(lo, {5, -5, 0}, 1e-4f);
    expectNear(hi, {5.2f, 5, 3}, 1e-4f);
}

TEST_F(Walking, TheFitsFrameTheBox) {
    // An empty scene stands for ±2 grid intervals (±100 with the grid of 50).
    drawInfo().windowWidth[3] = 400;
    drawInfo().windowHeight[3] = 200;
    place({0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(Qvi_ViewWholePerspective(1, 0, 1), 0);
    const float distance = float(200.0 / std::tan(15.0 * kRadiansPerDegree) * 1.6);
    EXPECT_NEAR(cam().distance, distance, distance * 1e-5f);
    expectNear(cam().eye, {0, -distance, 0}, distance * 1e-5f);
    EXPECT_NEAR(cam().fieldOfView, degreesToRadians(30.0f), 1e-6f);

    Qvc_DrawInfo& info = drawInfo();
    for (int v = 0; v < 3; ++v) {
        info.viewWidth[v] = 4.0f;
        info.viewHeight[v] = 2.0f;
    }
    info.gridMode = GRID_SHOW | GRID_AUTO_INTERVAL;
    EXPECT_EQ(Qvi_ViewWholeOrthogonal(1), 0);
    EXPECT_NEAR(info.unitFactor, 1.8f * 100.0f, 1e-3f); // 200 over a height of 2
    EXPECT_EQ(info.currentView, 2);
    expectNear(info.centre, {0, 0, 0});
    EXPECT_EQ(info.gridInterval, calcGridInterval(180.0f * 2.0f));

    // With the camera shown its eye joins the box.
    info.cameraMode = 1;
    info.gridInterval = 50.0f;
    place({0, -300, 0}, {0, 1, 0});
    EXPECT_EQ(Qvi_ViewWholeOrthogonal(1), 0);
    expectNear(info.centre, {0, -100, 0}, 1e-3f);
    EXPECT_EQ(info.gridInterval, 50.0f);
}

TEST_F(Walking, AFitOfAViewWithoutSizesKeepsTheZoom) {
    Qvc_DrawInfo& info = drawInfo();
    for (int v = 0; v < 3; ++v)
        info.viewWidth[v] = info.viewHeight[v] = 0.0f;
    info.unitFactor = 3.0f;
    EXPECT_EQ(Qvi_ViewWholeOrthogonal(1), 0);
    EXPECT_EQ(info.unitFactor, 3.0f);
}

TEST_F(Walking, WithoutAPerspectiveWindowTheMouseStepsNowhere) {
    buildRoom();
    drawInfo().windowWidth[3] = 0;
    place({0, 0, kH}, {1, 0, 0});
    EXPECT_EQ(step(0, 100, forward(1.0f)), 0);
    expectNear(cam().eye, {0, 0, kH});
    EXPECT_TRUE(std::isfinite(cam().direction.x));
}

TEST_F(Walking, WalkingLeavesNoFloatingPointFlags) {
    buildRoom();
    place({0, 0, kH}, {0, 0, -1});
    const Vector3 eye = cam().eye, direction = cam().direction;
    std::feraiseexcept(FE_INEXACT | FE_DIVBYZERO);
    EXPECT_EQ(Qvi_WalkAlong(0, &eye, &direction, 30, 0, 6, 0, forward(1.0f)), 0);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST_F(Walking, HiddenPartsStopNothingWhenOnlyShownPartsArePicked) {
    buildRoom();
    getParts(highStep)->displaySwitch = 0;
    struct Case {
        int32_t displayMode;
        float expectedX;
    };
    for (const Case& c : {Case{0, 2 - kStop}, Case{1, 2 - kStop}, Case{2, 3}}) {
        SCOPED_TRACE(c.displayMode);
        drawInfo().partsDisplayMode = c.displayMode;
        place({1, -2, kH}, {1, 0, 0});
        EXPECT_EQ(step(0, 0, forward(2.0f)), 0);
        EXPECT_NEAR(cam().eye.x, c.expectedX, 2e-3f);
    }
}

TEST_F(Walking, APartWhoseActionRunsStopsTheWalkWhereItIsDrawn) {
    buildRoom();
    // The high step drawn 2 further toward -y (y -4.5 … -3.5) by its action's displacement.
    Qvc_Parts* step2 = getParts(highStep);
    step2->actionDisplacement = new Qvc_Offset({0, -2, 0}, {0, 0, 0}, {1, 1, 1});
    ASSERT_NE(step2->getActionStatus(), 0);
    place({1, -2, kH}, {1, 0, 0});
    EXPECT_EQ(step(0, 0, forward(2.0f)), 0);
    EXPECT_NEAR(cam().eye.x, 3.0f, 2e-3f);
    place({1, -4, kH}, {1, 0, 0});
    EXPECT_EQ(step(0, 0, forward(2.0f)), 0);
    EXPECT_NEAR(cam().eye.x, 2 - kStop, 2e-3f);
}

TEST_F(Walking, DistancesComeBackThroughSizedAndTurnedParts) {
    buildRoom();
    // A wall of the unit box in a child sized 0.2 × 10 × 3 and turned by 90 degrees about z,
    // standing across the room at y = 4 (x -5 … 5): walking toward +y stops 0.1275 before it.
    const int32_t wall = makeChild(0, {0, 4.1f, 1.5f});
    getParts(wall)->placement.setRotation(0, 0, 90);
    getParts(wall)->placement.setSize(0.2f, 10, 3);
    getParts(wall)->setModified();
    addBox(makeModel(wall), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    place({0, 2, kH}, {0, 1, 0});
    EXPECT_EQ(step(0, 0, forward(3.0f)), 0);
    expectNear(cam().eye, {0, 4 - kStop, kH}, 2e-3f);
}

TEST_F(Walking, TheRestrictedRiseGoesByTheEyeHeightAlone) {
    buildRoom();
    drawInfo().walkMode = 0;
    // L = (0.0625·Y)² × H × 0.5 with Y = y × 0.005 × 16: ask for 0.5.
    const float Y = std::sqrt(0.5f / (kH * 0.5f)) / 0.0625f;
    place({0, 0, kH}, {1, 0, 0});
    EXPECT_EQ(step(-2, 0, Y / 0.08f, lowStep), 0);
    expectNear(cam().eye, {0, 0, kH + 0.5f}, 1e-3f);
    // Whatever the window: its inputs do not follow the window size.
    drawInfo().windowWidth[3] = drawInfo().windowHeight[3] = 100;
    EXPECT_EQ(step(-2, 0, Y / 0.08f, lowStep), 0);
    expectNear(cam().eye, {0, 0, kH + 1.0f}, 1e-3f);
}
