// Quaternions, the up vector of a camera, the single rotation of a placement and the VRML
// orientation of a camera, against values worked out by hand (each case says how), and against
// the matrices of the rotation routines.
#include "base/mathutil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kTolerance = 1e-5f;
constexpr float kHalfSqrt2 = 0.70710678f;
constexpr float kHalfSqrt3 = 0.86602540f;
constexpr float kInvSqrt3 = 0.57735027f;
constexpr float kQuarterTurn = 1.5707963f;

void expectVector(Vector3 expected, Vector3 actual, float tolerance = kTolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void expectQuaternion(Quaternion expected, Quaternion actual) {
    EXPECT_NEAR(expected.x, actual.x, kTolerance);
    EXPECT_NEAR(expected.y, actual.y, kTolerance);
    EXPECT_NEAR(expected.z, actual.z, kTolerance);
    EXPECT_NEAR(expected.w, actual.w, kTolerance);
}

// v turned by angle (radians) about the unit axis (Rodrigues' formula), counter-clockwise.
Vector3 turnAbout(Vector3 v, Vector3 axis, float angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    Vector3 cross;
    crossProduct(axis, v, cross);
    const double along = dotProduct(axis, v) * (1.0 - c);
    return Vector3{static_cast<float>(v.x * c + cross.x * s + axis.x * along),
                   static_cast<float>(v.y * c + cross.y * s + axis.y * along),
                   static_cast<float>(v.z * c + cross.z * s + axis.z * along)};
}

// v turned by q as q⊗(v, 0)⊗conj(q).
Vector3 turnBy(const Quaternion& q, Vector3 v) {
    Quaternion t;
    quatMultiply(t, q, Quaternion{v.x, v.y, v.z, 0.0f});
    quatMultiply(t, t, Quaternion{-q.x, -q.y, -q.z, q.w});
    return Vector3{t.x, t.y, t.z};
}

} // namespace

// ---- Quaternions ------------------------------------------------------------------------

TEST(Quaternions, FromAxisAngleAndCosine) {
    struct Case {
        Vector3 axis;
        float angle;
        Quaternion q;
    };
    // (axis·sin(θ/2), cos(θ/2)).
    const Case cases[] = {
        {{0, 0, 1}, kQuarterTurn, {0, 0, kHalfSqrt2, kHalfSqrt2}},
        {{1, 0, 0}, 3.14159265f, {1, 0, 0, 0}},
        {{0, 1, 0}, 0.0f, {0, 0, 0, 1}},
        {{0, 1, 0}, 1.0471976f, {0, 0.5f, 0, kHalfSqrt3}}, // 60 degrees
        {{0, 0, 1}, -kQuarterTurn, {0, 0, -kHalfSqrt2, kHalfSqrt2}},
    };
    for (const Case& c : cases) {
        Quaternion q;
        quatFromAxisAngle(c.axis, c.angle, q);
        expectQuaternion(c.q, q);
        // The same turn from its cosine (only for the angles 0 … pi that arccos gives).
        if (c.angle >= 0.0f) {
            quatFromAxisCos(c.axis, std::cos(c.angle), q);
            expectQuaternion(c.q, q);
        }
    }
    // The cosine is clamped: 1.5 is no turn, -2 half a turn.
    Quaternion q;
    quatFromAxisCos({0, 0, 1}, 1.5f, q);
    expectQuaternion({0, 0, 0, 1}, q);
    quatFromAxisCos({0, 0, 1}, -2.0f, q);
    expectQuaternion({0, 0, 1, 0}, q);
}

TEST(Quaternions, Products) {
    struct Case {
        Quaternion a, b, product;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},  // i⊗j = k
        {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}}, // j⊗i = -k
        {{0, 0, 0, 1}, {1, 2, 3, 4}, {1, 2, 3, 4}},  // the unit quaternion
        // w = 4·8 - (1·5 + 2·6 + 3·7) = -6; v = 4·(5,6,7) + 8·(1,2,3) + (1,2,3)×(5,6,7).
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
    };
    for (const Case& c : cases) {
        Quaternion out;
        quatMultiply(out, c.a, c.b);
        expectQuaternion(c.product, out);
        quatMultiplyReversed(c.b, c.a, out); // B⊗A of (b, a) is a⊗b
        expectQuaternion(c.product, out);
    }
    Quaternion a{1, 2, 3, 4};
    quatMultiply(a, a, Quaternion{5, 6, 7, 8}); // the result may overwrite an operand
    expectQuaternion({24, 48, 48, -6}, a);
}

TEST(Quaternions, AProductTurnsByTheRightOperandFirst) {
    Quaternion qx, qz, q;
    quatFromAxisAngle({1, 0, 0}, kQuarterTurn, qx);
    quatFromAxisAngle({0, 0, 1}, kQuarterTurn, qz);
    quatMultiply(q, qz, qx);
    // x first: (0, 1, 0) → (0, 0, 1), which z leaves; z first would give (-1, 0, 0) → same x.
    expectVector({0, 0, 1}, turnBy(q, {0, 1, 0}));
    // x first: (1, 0, 0) stays, then z takes it to (0, 1, 0).
    expectVector({0, 1, 0}, turnBy(q, {1, 0, 0}));
}

TEST(Quaternions, ToAxisAngle) {
    struct Case {
        Quaternion q;
        Vector3 axis;
        float angle;
    };
    const Case cases[] = {
        {{0, 0, kHalfSqrt2, kHalfSqrt2}, {0, 0, 1}, kQuarterTurn},
        {{0, -kHalfSqrt2, 0, kHalfSqrt2}, {0, -1, 0}, kQuarterTurn},
        // angle 2·acos(0.5) = 120 degrees, axis (0.5, 0.5, -0.5) / sin 60.
        {{0.5f, 0.5f, -0.5f, 0.5f}, {kInvSqrt3, kInvSqrt3, -kInvSqrt3}, 2.0943951f},
        {{0, 1, 0, 0}, {0, 1, 0}, 3.14159265f},
    };
    for (const Case& c : cases) {
        Vector3 axis;
        float angle;
        quatToAxisAngle(c.q, axis, angle);
        expectVector(c.axis, axis);
        EXPECT_NEAR(c.angle, angle, kTolerance);
        quatToAxisAngleUnguarded(c.q, axis, angle);
        expectVector(c.axis, axis);
        EXPECT_NEAR(c.angle, angle, kTolerance);
    }
}

TEST(Quaternions, NoTurnHasTheGuardAxis) {
    Vector3 axis;
    float angle = -1.0f;
    quatToAxisAngle({0, 0, 0, 1}, axis, angle);
    expectVector({1, 0, 0}, axis);
    EXPECT_EQ(0.0f, angle);
    // A w a rounding step above 1 is still no turn.
    quatToAxisAngle({0, 0, 0, 1.0000001f}, axis, angle);
    expectVector({1, 0, 0}, axis);
    EXPECT_EQ(0.0f, angle);
    // Without the guard the zero sine divides by zero.
    quatToAxisAngleUnguarded({0, 0, 0, 1}, axis, angle);
    EXPECT_EQ(0.0f, angle);
    EXPECT_TRUE(std::isnan(axis.x));
    EXPECT_EQ(0.0f, cleanFloat(axis.x)); // what a text writer prints of it
}

// ---- Placement angles as one rotation ---------------------------------------------------

TEST(EulerToAxisAngle, HandComputed) {
    struct Case {
        Vector3 angles, axis;
        float angle;
    };
    const Case cases[] = {
        {{90, 0, 0}, {1, 0, 0}, kQuarterTurn},
        {{0, 0, 90}, {0, 0, 1}, kQuarterTurn},
        {{0, -90, 0}, {0, -1, 0}, kQuarterTurn}, // (0, -sin 45, 0) / sin 45
        // qy⊗qx = (0.5, 0.5, -0.5, 0.5): 120 degrees about (1, 1, -1)/sqrt(3). (The other
        // order, y before x, would give the axis (1, 1, 1)/sqrt(3).)
        {{90, 90, 0}, {kInvSqrt3, kInvSqrt3, -kInvSqrt3}, 2.0943951f},
        // Half a degree: 0.5 × 0.017453292516666667 radians about z, the axis exactly unit.
        {{0, 0, 0.5f}, {0, 0, 1}, 0.0087266463f},
        {{0, 0, 0}, {0, 0, 0}, 0.0f},
        {{-0.0f, 0.0f, -0.0f}, {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        Vector3 axis{9, 9, 9};
        float angle = 9;
        eulerToAxisAngle(c.angles.x, c.angles.y, c.angles.z, axis, angle);
        expectVector(c.axis, axis);
        EXPECT_NEAR(c.angle, angle, kTolerance);
    }
}

TEST(EulerToAxisAngle, EqualsThePlacementRotation) {
    const Vector3 angleSets[] = {{30, 0, 0},    {0, 45, 0},     {0, 0, -60},  {30, 45, 60},
                                 {-120, 10, 5}, {170, -80, 35}, {0.5f, 0, 0}, {90, 90, 90}};
    const Vector3 probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, -2, 3}};
    for (const Vector3& a : angleSets) {
        Vector3 axis;
        float angle;
        eulerToAxisAngle(a.x, a.y, a.z, axis, angle);
        EXPECT_NEAR(1.0f, vectorLength(axis), kTolerance);
        Matrix3 m;
        rotationMatrix(a.x, a.y, a.z, m);
        for (const Vector3& p : probes) {
            Vector3 expected;
            transformVector(p, m, expected);
            expectVector(expected, turnAbout(p, axis, angle), 1e-4f);
        }
    }
}

// ---- Up vector of a camera --------------------------------------------------------------

TEST(CalcUpVector, Cases) {
    struct Case {
        const char* what;
        Vector3 direction;
        float bank, heading;
        Vector3 up;
    };
    const Case cases[] = {
        // Straight down: (-cos h, -sin h, 0).
        {"down, heading 0", {0, 0, -1}, 0, 0, {-1, 0, 0}},
        {"down, heading 90", {0, 0, -1}, 0, 90, {0, -1, 0}},
        {"down ignores the bank", {0, 0, -1}, 1.0f, 0, {-1, 0, 0}},
        // Straight up: (cos h, sin h, 0).
        {"up, heading 0", {0, 0, 1}, 0, 0, {1, 0, 0}},
        {"up, heading 90", {0, 0, 1}, 0, 90, {0, 1, 0}},
        {"nearly down counts as down", {0.009f, -0.009f, -1}, 0, 0, {-1, 0, 0}},
        // Level along x: right = unit(d × z) = (0, -1, 0), up0 = (d × z) × d = (0, 0, 1).
        {"level along x", {1, 0, 0}, 0, 0, {0, 0, 1}},
        {"level along x, heading unused", {1, 0, 0}, 0, 45, {0, 0, 1}},
        // Bank 90 degrees: up = right.
        {"banked a quarter", {1, 0, 0}, kQuarterTurn, 0, {0, -1, 0}},
        // Bank 30 degrees: 0.5·(0, -1, 0) + 0.866·(0, 0, 1).
        {"banked 30", {1, 0, 0}, 0.52359878f, 0, {0, -0.5f, kHalfSqrt3}},
        // Level along y: d × z = (1, 0, 0), (1, 0, 0) × (0, 1, 0) = (0, 0, 1).
        {"level along y", {0, 1, 0}, 0, 0, {0, 0, 1}},
        // Looking down at 45: d × z = (0, -1, 0), (0, -1, 0) × (1, 0, -1) = (1, 0, 1).
        {"down at 45", {1, 0, -1}, 0, 0, {kHalfSqrt2, 0, kHalfSqrt2}},
        {"just off vertical", {0.011f, 0, -1}, 0, 0, {1, 0, 0.011f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector3 up;
        calcUpVector(c.direction, c.bank, c.heading, up);
        expectVector(c.up, up, 1e-4f);
    }
}

// ---- VRML orientation of a camera -------------------------------------------------------

TEST(CalcViewOrientation, HandComputed) {
    struct Case {
        const char* what;
        Vector3 eye, target, up, axis;
        float angle;
    };
    const Case cases[] = {
        // The default camera: no turn, the guard axis.
        {"default", {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 0.0f},
        // (0,0,-1) onto (1,0,0): axis (f.y, -f.x, 0) = (0, -1, 0), cosine 0.
        {"along +x", {2, 3, 4}, {12, 3, 4}, {0, 1, 0}, {0, -1, 0}, kQuarterTurn},
        {"along -x", {0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 1, 0}, kQuarterTurn},
        // Straight along +z: half a turn about y; up (0, 1, 0) is left as it is.
        {"along +z", {0, 0, 0}, {0, 0, 3}, {0, 1, 0}, {0, 1, 0}, 3.14159265f},
        // Rolled: up1 = (0,1,0), u' = (1,0,0), a = (0,0,-1), cosine 0.
        {"rolled", {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, -1}, kQuarterTurn},
        // Along -y with up (0,0,-1): q1 about (-1,0,0) by 90 takes up to (0,0,-1) already.
        {"along -y", {0, 0, 0}, {0, -5, 0}, {0, 0, -1}, {-1, 0, 0}, kQuarterTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector3 up = c.up, axis;
        float angle = -1;
        calcViewOrientation(c.eye, c.target, up, axis, angle);
        expectVector(c.axis, axis);
        EXPECT_NEAR(c.angle, angle, kTolerance);
    }
}

TEST(CalcViewOrientation, NormalisesTheUpVectorInPlace) {
    Vector3 up{0, 5, 0}, axis;
    float angle;
    calcViewOrientation({0, 0, 0}, {0, 0, -1}, up, axis, angle);
    expectVector({0, 1, 0}, up);
}

TEST(CalcViewOrientation, TurnsTheDefaultCameraOntoTheCamera) {
    struct Case {
        Vector3 eye, target, up;
    };
    const Case cases[] = {
        {{1, 2, 3}, {4, -2, 5}, {0, 1, 0}},
        {{0, 0, 0}, {-3, 1, -2}, {0, 1, 0}},
        {{0, 0, 0}, {1, 1, 1}, {0.2f, 1, -0.1f}},
        {{10, 0, -4}, {10.5f, -3, -4}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Vector3 up = c.up, axis;
        float angle;
        calcViewOrientation(c.eye, c.target, up, axis, angle);
        Vector3 f;
        normalizeVector(subtractVectors(c.target, c.eye), f);
        Vector3 screenUp;
        normalizeVector(subtractVectors(up, scaleVector(f, dotProduct(up, f))), screenUp);
        expectVector(f, turnAbout({0, 0, -1}, axis, angle), 1e-4f);
        expectVector(screenUp, turnAbout({0, 1, 0}, axis, angle), 1e-4f);
    }
}
