// The camera moves through the library on an empty scene: the errors, the turns, the camera
// drag in the orthographic views, the orbit about a centre, the fits and the walk steps whose
// values follow from the fallback scene size.
#include "../../model/tests/apitest_support.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

namespace {

constexpr double kRadiansPerDegree = 0.017453292516666667;

struct Camera {
    Vector3 eye{}, direction{};
    float fieldOfView = 0, bank = 0, distance = 0;
};

class WalkApi : public apitest::EngineApiTest {
protected:
    Camera get() {
        Camera c;
        EXPECT_EQ(
            Qvi_GetView(0, 0, &c.eye, &c.direction, &c.fieldOfView, &c.bank, &c.distance, nullptr),
            0);
        return c;
    }
    void set(Vector3 eye, Vector3 direction, float distance = 6.0f, float fieldOfView = 30.0f) {
        const float bank = 0.0f;
        ASSERT_EQ(Qvi_SetView(0, 0, &eye, &direction, &fieldOfView, &bank, &distance, nullptr), 0);
    }
    int32_t walk(int32_t mode, float x, float y) {
        const Camera c = get();
        return Qvi_WalkAlong(mode, &c.eye, &c.direction, c.fieldOfView, c.bank, c.distance, x, y);
    }
};

void expectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST_F(WalkApi, BadModesAndViewsAreRefused) {
    const Camera before = get();
    EXPECT_EQ(walk(8, 0, 100), -1702);
    EXPECT_EQ(walk(-4, 0, 100), -1702);
    const Vector3 p{0, 0, 0};
    EXPECT_EQ(Qvi_WalkAlongWithin(0, 8, &p, &p, 30, 0, 6, 0, 0), -1702);
    EXPECT_EQ(Qvi_RotateCamera(4, 1), -1801);
    EXPECT_EQ(Qvi_RotateCamera(-1, 1), -1801);
    EXPECT_EQ(Qvi_MoveCamera(3, &p, &p), -1801);
    expectNear(get().eye, before.eye);
    EXPECT_EQ(boxes, 6); // every one an error shown to the user
}

TEST_F(WalkApi, StepsWithTheDragModeOffOnlyRestartTheClock) {
    set({0, 0, 1}, {1, 0, 0});
    ASSERT_EQ(Qvi_SetDragMode(0), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(walk(4, 0, 100), 0);
        expectNear(get().eye, {0, 0, 1});
        double slice = -1;
        EXPECT_EQ(Qvi_GetWalkSlice(&slice), 0);
        EXPECT_EQ(slice, 0.0);
    }
}

TEST_F(WalkApi, TheEmptySceneStandsForHalfTheFallbackDistance) {
    ASSERT_EQ(Qvi_SetDragMode(1), 0);
    set({0, 0, 1}, {0, 1, 0});
    EXPECT_EQ(walk(4, 0, 40), 0); // dolly: E - d·Y·R with Y 0.2 and R 500
    expectNear(get().eye, {0, -100, 1}, 1e-2f);
    set({0, 0, 1}, {0, 1, 0});
    EXPECT_EQ(walk(1, 20, 0), 0); // slide on the ground: the side is Rz(90)·(0, 1) = (-1, 0)
    expectNear(get().eye, {-50, 0, 1}, 1e-2f);
}

TEST_F(WalkApi, TurnsAboutTheVerticalAndTheViewAxes) {
    set({1, 2, 3}, {1, 0, 0});
    EXPECT_EQ(Qvi_TurnAround(90), 0);
    expectNear(get().direction, {0, 1, 0}, 1e-5f);
    EXPECT_EQ(Qvi_TurnAround(180), 0);
    expectNear(get().direction, {0, -1, 0}, 1e-5f);
    expectNear(get().eye, {1, 2, 3});

    set({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(Qvi_RotateCamera(3, 100), 0); // view 3 turns nothing
    expectNear(get().direction, {1, 0, 0});
    EXPECT_EQ(Qvi_RotateCamera(2, 100), 0); // 1 radian about z
    expectNear(get().direction, {std::cos(1.0f), std::sin(1.0f), 0}, 1e-4f);
    set({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(Qvi_RotateCamera(0, 50), 0); // 0.5 radian about y: x tips down toward -z
    const Vector3 d = get().direction;
    EXPECT_NEAR(d.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::hypot(d.x, d.z), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(d.z), std::sin(0.5f), 1e-4f);

    EXPECT_EQ(Qvi_ViewInitialize(), 0);
    expectNear(get().direction, {-0.5f, 0.5f, -0.70710677f}, 1e-6f);
    expectNear(get().eye, {0, 0, 0});
}

TEST_F(WalkApi, TheCameraDragMovesWhatTheFirstPointGrabbed) {
    // Unit factor 1: a grab radius of 0.09. The eye at (0, -6, 0), the target at the origin.
    set({0, -6, 0}, {0, 1, 0});
    struct Step {
        int32_t view;
        Vector3 from, to;
        Vector3 eye;
        float distance;
    };
    // The top view: grab the target and move it 2 along x; the next move continues the drag.
    const Step target1{2, {0.05f, 0.05f, 5}, {2.05f, 0.05f, 5}, {0, -6, 0}, std::hypot(2.0f, 6.0f)};
    const Step target2{2, {2.05f, 0.05f, 5}, {2.05f, 1.05f, 5}, {0, -6, 0}, std::hypot(2.0f, 7.0f)};
    // A new drag at the eye in the front view: only the eye moves, along z.
    const Step eye1{0, {0, 9, 0}, {0, 9, 3}, {0, -6, 3}, 0};
    // A new drag away from both: both move.
    const Step both{2, {10, 10, 0}, {11, 10, 0}, {1, -6, 3}, 0};
    for (const Step* s : {&target1, &target2}) {
        EXPECT_EQ(Qvi_MoveCamera(s->view, &s->to, &s->from), 0);
        const Camera c = get();
        expectNear(c.eye, s->eye);
        EXPECT_NEAR(c.distance, s->distance, 1e-4f);
    }
    Camera c = get();
    Vector3 target{c.eye.x + c.direction.x * c.distance, c.eye.y + c.direction.y * c.distance,
                   c.eye.z + c.direction.z * c.distance};
    expectNear(target, {2, 1, 0}, 1e-4f);

    EXPECT_EQ(Qvi_MoveCamera(eye1.view, &eye1.to, &eye1.from), 0);
    expectNear(get().eye, eye1.eye);
    EXPECT_EQ(Qvi_MoveCamera(both.view, &both.to, &both.from), 0);
    c = get();
    expectNear(c.eye, both.eye);
    target = {c.eye.x + c.direction.x * c.distance, c.eye.y + c.direction.y * c.distance,
              c.eye.z + c.direction.z * c.distance};
    expectNear(target, {3, 1, 0}, 1e-3f);
}

TEST_F(WalkApi, ATargetDraggedOntoTheEyeKeepsTheDirection) {
    set({5, 4, 0}, {0, 1, 0}, 1.0f);
    const Vector3 from{5, 5, 0}, to{5, 4, 0}; // from the target onto the eye
    EXPECT_EQ(Qvi_MoveCamera(2, &to, &from), 0);
    const Camera c = get();
    expectNear(c.eye, {5, 4, 0});
    EXPECT_EQ(c.distance, 0.0f);
    expectNear(c.direction, {0, 1, 0});
}

TEST_F(WalkApi, TheOrbitAboutACentreKeepsTheDistanceToIt) {
    const Vector3 eye{-10, 0, 0}, direction{1, 0, 0}, centre{0, 0, 0};
    set(eye, direction, 10.0f);
    // x 100 is 0.5 radians of azimuth.
    EXPECT_EQ(Qvi_RotateViewAgainstSelection(&eye, &direction, 10.0f, &centre, 100, 0), 0);
    const Camera c = get();
    EXPECT_NEAR(std::hypot(c.eye.x, c.eye.y), 10.0f, 1e-3f);
    EXPECT_NEAR(c.eye.z, 0.0f, 1e-4f);
    expectNear(c.eye, {-10 * std::cos(0.5f), 10 * std::sin(0.5f), 0}, 1e-3f);
    // The target lay on the centre, so it stays; the camera looks at it.
    expectNear(c.direction, {std::cos(0.5f), -std::sin(0.5f), 0}, 1e-4f);
}

TEST_F(WalkApi, AFitOfTheEmptySceneUsesTwoGridIntervals) {
    set({0, 0, 0}, {0, 1, 0});
    Vector3 lo{1, 1, 1}, hi{1, 1, 1};
    EXPECT_EQ(Qvi_GetCurrentBoundary(&lo, &hi), 0);
    expectNear(lo, {0, 0, 0});
    expectNear(hi, {0, 0, 0});
    std::feraiseexcept(FE_DIVBYZERO);
    EXPECT_EQ(Qvi_ViewWholePerspective(1, 0, 1), 0);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    const Camera c = get();
    const float distance = float(100.0 / std::tan(15.0 * kRadiansPerDegree) * 1.6);
    EXPECT_NEAR(c.distance, distance, distance * 1e-5f);
    expectNear(c.eye, {0, -distance, 0}, distance * 1e-5f);
    EXPECT_NEAR(c.fieldOfView, 30.0f, 1e-4f);

    // With a field of view of 60 and the factor 0.6 of the selection's fit.
    EXPECT_EQ(Qvi_ViewWholePerspective(0, 60, 0.6f), 0);
    const float nearer = float(100.0 / std::tan(30.0 * kRadiansPerDegree) * 1.6 * 0.6);
    EXPECT_NEAR(get().distance, nearer, nearer * 1e-5f);
    EXPECT_NEAR(get().fieldOfView, 60.0f, 1e-4f);
    EXPECT_EQ(Qvi_ViewWholeOrthogonal(1), 0);
    float factor = 0;
    EXPECT_EQ(Qvi_GetUnitFactor(&factor), 0);
    EXPECT_GT(factor, 0.0f);
    EXPECT_EQ(boxes, 0);
}
