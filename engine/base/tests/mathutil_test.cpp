// Vectors, scalars, the clock, matrices and the ray and line tests, against values worked out by
// hand (each case says how).
#include "base/mathutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

namespace {

constexpr float kTolerance = 1e-5f;

void expectVector(Vector3 expected, Vector3 actual, float tolerance = kTolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void expectRows(const float (&expected)[3][3], const Matrix3& actual) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(expected[i][j], actual.m[i][j], kTolerance) << "row " << i << " col " << j;
        }
    }
}

Matrix3 matrix3Of(const float (&rows)[3][3]) {
    Matrix3 m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m.m[i][j] = rows[i][j];
        }
    }
    return m;
}

Matrix4 matrix4Of(const float (&rows)[4][4]) {
    Matrix4 m;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m.m[i][j] = rows[i][j];
        }
    }
    return m;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kSqrt2 = 1.41421356f;
constexpr float kHalfSqrt2 = 0.70710678f;
constexpr float kHalfSqrt3 = 0.86602540f;

} // namespace

// ---- Angles -----------------------------------------------------------------------------

TEST(Angles, PiIsTakenAs3141592653) {
    // 3.141592653 / 180 and 180 / 3.141592653, not the true pi.
    EXPECT_DOUBLE_EQ(0.017453292516666667, kRadiansPerDegree);
    EXPECT_DOUBLE_EQ(57.29577952383886, kDegreesPerRadian);
    EXPECT_NE(M_PI / 180.0, kRadiansPerDegree);
    EXPECT_NEAR(3.141592653, 180.0 * kRadiansPerDegree, 1e-15);
    EXPECT_NEAR(180.0, 3.141592653 * kDegreesPerRadian, 1e-12);
    EXPECT_FLOAT_EQ(3.141592653f, degreesToRadians(180.0f));
    EXPECT_FLOAT_EQ(-1.5707963265f, degreesToRadians(-90.0f));
    EXPECT_FLOAT_EQ(90.0f, radiansToDegrees(1.5707963265f));
    EXPECT_FLOAT_EQ(0.0f, degreesToRadians(0.0f));
}

TEST(Angles, QuarterTurnCosineShowsThePiUsed) {
    // 90 degrees become 1.57079632650000 radians, 2.948966e-10 short of the true pi/2, so the
    // cosine of a quarter turn is sin(2.948966e-10) = 2.948966e-10 instead of ~6e-17.
    Matrix3 m;
    rotationMatrixX(90.0f, m);
    EXPECT_NEAR(2.948966e-10, m.m[1][1], 1e-15);
}

// ---- Vectors and scalars ----------------------------------------------------------------

TEST(Vectors, NormalizeVector) {
    struct Case {
        Vector3 in;
        Vector3 unit;
        float length;
    };
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}, 5.0f},                               // 3-4-5 triangle
        {{0, -2, 0}, {0, -1, 0}, 2.0f},                                   // sign kept
        {{1, 1, 1}, {0.57735027f, 0.57735027f, 0.57735027f}, 1.7320508f}, // 1/sqrt(3), sqrt(3)
        {{2e-7f, 0, 0}, {1, 0, 0}, 2e-7f},                                // just above the bound
        {{1e-7f, 0, 0}, {0, 0, 0}, 0.0f},         // the bound has no direction
        {{1e-8f, 0, 0}, {0, 0, 0}, 0.0f},         // below it
        {{5e-8f, 5e-8f, 5e-8f}, {0, 0, 0}, 0.0f}, // length 8.7e-8
        {{0, 0, 0}, {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        Vector3 out{9, 9, 9};
        const float length = normalizeVector(c.in, out);
        EXPECT_NEAR(c.length, length, c.length * 1e-6f) << c.in.x << " " << c.in.y;
        expectVector(c.unit, out);
    }
    // In place.
    Vector3 v{0, 0, -7};
    EXPECT_FLOAT_EQ(7.0f, normalizeVector(v, v));
    expectVector({0, 0, -1}, v);
}

TEST(Vectors, CrossProduct) {
    struct Case {
        Vector3 a, b, product;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   // x × y = z
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   // y × z = x
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  // y × x = -z
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}}, // (2·6-3·5, 3·4-1·6, 1·5-2·4)
        {{2, 0, 0}, {4, 0, 0}, {0, 0, 0}},   // parallel
    };
    for (const Case& c : cases) {
        Vector3 out;
        crossProduct(c.a, c.b, out);
        expectVector(c.product, out);
        crossProductRef(c.a, c.b, out);
        expectVector(c.product, out);
    }
    Vector3 a{1, 2, 3};
    const Vector3 b{4, 5, 6};
    crossProductRef(a, b, a); // the result may overwrite an operand
    expectVector({-3, 6, -3}, a);
}

TEST(Vectors, MidAndLerpPoints) {
    Vector3 out;
    midPoint({1, 2, 3}, {3, -2, 5}, out); // ((1+3)/2, (2-2)/2, (3+5)/2)
    expectVector({2, 0, 4}, out);

    struct Case {
        float t;
        Vector3 point;
    };
    // t·(10, 20, -30) + (1 - t)·(0, 0, 0).
    const Case cases[] = {{0.0f, {0, 0, 0}},
                          {0.25f, {2.5f, 5.0f, -7.5f}},
                          {1.0f, {10, 20, -30}},
                          {1.5f, {15, 30, -45}}};
    for (const Case& c : cases) {
        lerpPoint({0, 0, 0}, {10, 20, -30}, out, c.t);
        expectVector(c.point, out);
    }
    lerpPoint({2, 2, 2}, {4, 0, 6}, out, 0.5f); // halfway between them
    expectVector({3, 1, 4}, out);
}

TEST(Scalars, AngleFromCos) {
    struct Case {
        float x, degrees;
    };
    const Case cases[] = {
        {1.5f, 0.0f},        {0.999999f, 0.0f}, {1.0f, 0.0f},    {0.0f, 90.0f}, // acos 0
        {0.5f, 60.0f},       {-0.5f, 120.0f},   {-2.0f, 180.0f}, {-0.999999f, 180.0f},
        {kHalfSqrt2, 45.0f}, // acos(sqrt(2)/2)
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.degrees, angleFromCos(c.x), 1e-4f) << c.x;
    }
    // Just inside the bound the arccos is taken: acos(0.99999) = 0.2562 degrees.
    EXPECT_NEAR(0.25625, angleFromCos(0.99999f), 1e-3f);
}

TEST(Scalars, AngleFromSin) {
    struct Case {
        float s, degrees;
    };
    const Case cases[] = {{0.999999f, 90.0f}, {1.2f, 90.0f},      {-0.999999f, -90.0f},
                          {-1.0f, -90.0f},    {0.5f, 30.0f},      {-0.5f, -30.0f},
                          {0.0f, 0.0f},       {kHalfSqrt3, 60.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(c.degrees, angleFromSin(c.s), 1e-4f) << c.s;
    }
}

TEST(Scalars, CleanFloat) {
    struct Case {
        float in, out;
    };
    const Case cases[] = {
        {1e-7f, 0.0f}, {-1e-7f, 0.0f}, {2e6f, 0.0f},   {-1.5e6f, 0.0f},        {-5.0f, -5.0f},
        {1e6f, 1e6f},  {-1e6f, -1e6f}, {1e-6f, 1e-6f}, {-1e-6f, -1e-6f},       {0.0f, 0.0f},
        {kInf, 0.0f},  {-kInf, 0.0f},  {3.25f, 3.25f}, {999999.9f, 999999.9f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.out, cleanFloat(c.in)) << c.in;
    }
    EXPECT_EQ(0.0f, cleanFloat(kNaN));
}

TEST(Clock, SystemTimeInWholeMilliseconds) {
    // Whole seconds of the same clock: std::time reads a coarser one, which may still show the
    // previous second just after the precise clock has passed into the next.
    auto seconds = [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<double>(now.tv_sec);
    };
    const double before = seconds();
    const double clock = getClockSeconds();
    const double after = seconds();
    EXPECT_GE(clock, before);
    EXPECT_LT(clock, after + 1.0);
    // The fraction is a whole number of milliseconds.
    const double millis = (clock - std::floor(clock)) * 1000.0;
    EXPECT_NEAR(std::round(millis), millis, 1e-3);
    EXPECT_GE(getClockSeconds(), clock);
}

// ---- Matrices ---------------------------------------------------------------------------

TEST(Matrices, ElementaryRotations) {
    struct Case {
        void (*build)(float, Matrix3&);
        float angle;
        float rows[3][3];
    };
    // Rows from the definitions with c = cos a, s = sin a.
    const Case cases[] = {
        {rotationMatrixX, 90, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
        {rotationMatrixY, 90, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        {rotationMatrixZ, 90, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        {rotationMatrixX, 30, {{1, 0, 0}, {0, kHalfSqrt3, 0.5f}, {0, -0.5f, kHalfSqrt3}}},
        {rotationMatrixY, -30, {{kHalfSqrt3, 0, 0.5f}, {0, 1, 0}, {-0.5f, 0, kHalfSqrt3}}},
        {rotationMatrixZ, 180, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
        {rotationMatrixZ, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        Matrix3 m;
        c.build(c.angle, m);
        expectRows(c.rows, m);
    }
}

TEST(Matrices, RotationMatrixTurnsAboutXThenYThenZ) {
    struct Case {
        Vector3 angles, in, out;
    };
    const Case cases[] = {
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // y about x to z
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},  // x about z to y
        {{90, 0, 90}, {0, 1, 0}, {0, 0, 1}}, // x turns y to z, which z leaves
        // The cases below come out differently in any other order.
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},  // x: y→z; y: z→x (reversed: z)
        {{0, 90, 90}, {1, 0, 0}, {0, 0, -1}}, // y: x→-z; z leaves it (reversed: y)
        {{90, 0, 90}, {0, 0, 1}, {1, 0, 0}},  // x: z→-y; z: -y→x (reversed: -y)
        {{0, 0, 45}, {1, 0, 0}, {kHalfSqrt2, kHalfSqrt2, 0}},
    };
    for (const Case& c : cases) {
        Matrix3 m;
        rotationMatrix(c.angles.x, c.angles.y, c.angles.z, m);
        Vector3 out;
        transformVector(c.in, m, out);
        expectVector(c.out, out);
    }
}

TEST(Matrices, RotationMatrixIsTheProductXYZ) {
    // X(90)·Y(90)·Z(90): the rows of X(90) times Y(90) are (0,0,-1), (1,0,0), (0,-1,0); times
    // Z(90) they become (0,0,-1), (0,1,0), (1,0,0).
    Matrix3 m;
    rotationMatrix(90, 90, 90, m);
    expectRows({{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, m);
    // Y(30)·Z(60): row 0 = 0.866·(0.5, 0.866, 0) - 0.5·(0, 0, 1); row 2 = 0.5·(0.5, 0.866, 0)
    // + 0.866·(0, 0, 1).
    rotationMatrix(0, 30, 60, m);
    expectRows(
        {{0.4330127f, 0.75f, -0.5f}, {-kHalfSqrt3, 0.5f, 0}, {0.25f, 0.4330127f, kHalfSqrt3}}, m);
}

TEST(Matrices, MultiplyMatrix3PutsTheSecondOperandOnTheLeft) {
    const Matrix3 a = matrix3Of({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const Matrix3 b = matrix3Of({{1, 0, 2}, {0, 1, 0}, {3, 0, 1}});
    // B·A: row 0 = A0 + 2·A2, row 1 = A1, row 2 = 3·A0 + A2.
    const float expected[3][3] = {{15, 18, 21}, {4, 5, 6}, {10, 14, 18}};
    Matrix3 out;
    multiplyMatrix3(a, b, out);
    expectRows(expected, out);
    Matrix3 inA = a;
    multiplyMatrix3(inA, b, inA);
    expectRows(expected, inA);
    Matrix3 inB = b;
    multiplyMatrix3(a, inB, inB);
    expectRows(expected, inB);

    // With A = X(90) and B = Z(90) the product turns by Z first: rows of Z(90) times X(90).
    Matrix3 x, z;
    rotationMatrixX(90, x);
    rotationMatrixZ(90, z);
    multiplyMatrix3(x, z, out);
    expectRows({{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}, out);
    Vector3 v;
    transformVector({1, 0, 0}, out, v); // z: x→y, then x: y→z
    expectVector({0, 0, 1}, v);
}

TEST(Matrices, MultiplyMatrix4PutsTheSecondOperandOnTheLeft) {
    const Matrix4 a = matrix4Of({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    const Matrix4 b = matrix4Of({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}});
    // B·A: rows A1, A0, 2·A2, A3.
    const float expected[4][4] = {{5, 6, 7, 8}, {1, 2, 3, 4}, {18, 20, 22, 24}, {13, 14, 15, 16}};
    Matrix4 out;
    multiplyMatrix4(a, b, out);
    Matrix4 inA = a;
    multiplyMatrix4(inA, b, inA);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_FLOAT_EQ(expected[i][j], out.m[i][j]);
            EXPECT_FLOAT_EQ(expected[i][j], inA.m[i][j]);
        }
    }

    // A point times multiplyMatrix4(A, B) goes through B first: scale by 2, then move by
    // (1, 2, 3): (1, 1, 1) → (3, 4, 5); the other way round it is (2, 3, 4)·2 = (4, 6, 8).
    Matrix4 move, scale;
    offsetMatrix({1, 2, 3}, {0, 0, 0}, {1, 1, 1}, move);
    offsetMatrix({0, 0, 0}, {0, 0, 0}, {2, 2, 2}, scale);
    Vector3 p;
    multiplyMatrix4(move, scale, out);
    transformPoint4({1, 1, 1}, out, p);
    expectVector({3, 4, 5}, p);
    multiplyMatrix4(scale, move, out);
    transformPoint4({1, 1, 1}, out, p);
    expectVector({4, 6, 8}, p);
}

TEST(Matrices, TransposeIsTheInverseOfARotation) {
    Matrix3 m = matrix3Of({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    Matrix3 t;
    transposeMatrix(m, t);
    expectRows({{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, t);
    transposeMatrix(m, m); // in place
    expectRows({{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, m);

    const Vector3 angleSets[] = {{30, 45, 60}, {-120, 10, 270}, {0, 90, 0}};
    for (const Vector3& angles : angleSets) {
        Matrix3 r, rt, product;
        rotationMatrix(angles.x, angles.y, angles.z, r);
        transposeMatrix(r, rt);
        multiplyMatrix3(r, rt, product);
        expectRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, product);
        Vector3 turned, back;
        transformVector({1, 2, 3}, r, turned);
        transformVector(turned, rt, back);
        expectVector({1, 2, 3}, back);
    }
}

TEST(Matrices, TransformVectorAndPoint) {
    const Matrix3 m = matrix3Of({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    Vector3 v{1, 2, 3};
    transformVector(v, m, v); // 1·(1,2,3) + 2·(4,5,6) + 3·(7,8,9), in place
    expectVector({30, 36, 42}, v);

    const Matrix4 m4 = matrix4Of({{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 0}, {10, 20, 30, 1}});
    Vector3 p;
    transformPoint4({1, 2, 3}, m4, p); // (1·1 + 10, 2·2 + 20, 3·3 + 30)
    expectVector({11, 24, 39}, p);
}

TEST(Matrices, OffsetMatrixScalesTurnsAndMoves) {
    Matrix4 m;
    offsetMatrix({1, 2, 3}, {0, 0, 90}, {2, 1, 1}, m);
    // Rows of Z(90) times the size components, then the location.
    const float expected[4][4] = {{0, 2, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(expected[i][j], m.m[i][j], kTolerance);
        }
    }

    struct Case {
        Vector3 location, rotation, size, in, out;
    };
    const Case cases[] = {
        // Scaled to (2, 0, 0), turned to (0, 2, 0), moved.
        {{1, 2, 3}, {0, 0, 90}, {2, 1, 1}, {1, 0, 0}, {1, 4, 3}},
        // (0, 1, 0) turned to (-1, 0, 0), moved.
        {{1, 2, 3}, {0, 0, 90}, {2, 1, 1}, {0, 1, 0}, {0, 2, 3}},
        // Scale before the turn: (0, 3, 0) turned to (-3, 0, 0) (turn first: (-1, 0, 0)).
        {{0, 0, 0}, {0, 0, 90}, {1, 3, 1}, {0, 1, 0}, {-3, 0, 0}},
        // x before y: y→z→x.
        {{0, 0, 0}, {90, 90, 0}, {1, 1, 1}, {0, 1, 0}, {1, 0, 0}},
        // At rest the point only moves.
        {{5, -5, 0.5f}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {6, -3, 3.5f}},
    };
    for (const Case& c : cases) {
        offsetMatrix(c.location, c.rotation, c.size, m);
        Vector3 out;
        transformPoint4(c.in, m, out);
        expectVector(c.out, out);
        EXPECT_EQ(0.0f, m.m[0][3]);
        EXPECT_EQ(0.0f, m.m[1][3]);
        EXPECT_EQ(0.0f, m.m[2][3]);
        EXPECT_EQ(1.0f, m.m[3][3]);
    }
}

TEST(Matrices, UndoingAPlacementGivesThePointBack) {
    // The inverse of a placement: minus the location, times the transposed rotation, divided
    // by the size (how the handles carry a ray into an object's frame).
    const Vector3 location{4, -2, 7}, rotation{20, -35, 110}, size{2, 0.5f, 3};
    Matrix4 m;
    offsetMatrix(location, rotation, size, m);
    Vector3 placed;
    transformPoint4({1, 2, 3}, m, placed);
    Matrix3 r, rt;
    rotationMatrix(rotation.x, rotation.y, rotation.z, r);
    transposeMatrix(r, rt);
    Vector3 back;
    transformVector(subtractVectors(placed, location), rt, back);
    expectVector({1, 2, 3}, Vector3{back.x / size.x, back.y / size.y, back.z / size.z}, 1e-4f);
}

TEST(Matrices, TransformBox) {
    struct Case {
        Vector3 lo, hi, location, rotation, size, min, max;
    };
    const Case cases[] = {
        // At rest: the box moved.
        {{-1, -1, -1}, {1, 1, 1}, {10, 0, 0}, {0, 0, 0}, {1, 1, 1}, {9, -1, -1}, {11, 1, 1}},
        // A cube turned 45 degrees about z reaches sqrt(2) on x and y.
        {{-1, -1, -1},
         {1, 1, 1},
         {10, 0, 0},
         {0, 0, 45},
         {1, 1, 1},
         {10 - kSqrt2, -kSqrt2, -1},
         {10 + kSqrt2, kSqrt2, 1}},
        // Scaled to 0..2, 0..2, 0..3; Z(90) takes (x, y) to (-y, x); moved by (1, 1, 1).
        {{0, 0, 0}, {1, 2, 3}, {1, 1, 1}, {0, 0, 90}, {2, 1, 1}, {-1, 1, 1}, {1, 3, 4}},
        // A negative size turns the box inside out; min and max still come out ordered.
        {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {-2, 1, 1}, {-2, 0, 0}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        Vector3 min, max;
        transformBox(c.lo, c.hi, c.location, c.rotation, c.size, min, max);
        expectVector(c.min, min);
        expectVector(c.max, max);
    }
}

TEST(Matrices, BasisFromDirection) {
    struct Case {
        Vector3 direction, u, v, n;
    };
    const Case cases[] = {
        // n.z > 0.7: helper (0, 1, 0); u = (0,1,0) × (0,0,1), v = n × u.
        {{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        // Level: helper (0, 0, 1); u = (0,0,1) × (1,0,0) = (0,1,0), v = (1,0,0) × (0,1,0).
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        // n.z < -0.7: helper (0, -1, 0); u = (0,-1,0) × (0,0,-1) = (1,0,0), v = (0,-1,0).
        {{0, 0, -2}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        // Level along y: u = (0,0,1) × (0,1,0) = (-1,0,0), v = (0,1,0) × (-1,0,0) = (0,0,1).
        {{0, 3, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Vector3 u, v, n;
        basisFromDirection(c.direction, u, v, n);
        expectVector(c.u, u);
        expectVector(c.v, v);
        expectVector(c.n, n);
    }
    // Any direction: orthonormal and right-handed.
    const Vector3 directions[] = {{1, 2, 3}, {-0.2f, 0.1f, -5}, {3, -4, 0.69f}};
    for (const Vector3& d : directions) {
        Vector3 u, v, n, uxv;
        basisFromDirection(d, u, v, n);
        EXPECT_NEAR(0.0f, dotProduct(u, v), kTolerance);
        EXPECT_NEAR(0.0f, dotProduct(u, n), kTolerance);
        EXPECT_NEAR(1.0f, vectorLength(u), kTolerance);
        EXPECT_NEAR(1.0f, vectorLength(v), kTolerance);
        crossProduct(u, v, uxv);
        expectVector(n, uxv);
    }
    // A zero direction has no frame.
    Vector3 u, v, n;
    basisFromDirection({0, 0, 0}, u, v, n);
    EXPECT_FALSE(std::isfinite(u.x) && std::isfinite(u.y) && std::isfinite(u.z));
}

// ---- Tests and intersections ------------------------------------------------------------

TEST(Intersections, RayBox) {
    struct Case {
        const char* what;
        Vector3 origin, direction, lo, hi;
        int32_t hit;
        float distance;
    };
    const Vector3 lo{-1, -1, -1}, hi{1, 1, 1};
    const Case cases[] = {
        {"from outside to the near face", {0, 0, -5}, {0, 0, 1}, lo, hi, 1, 4.0f},
        {"the direction is made unit", {0, 0, -5}, {0, 0, 3}, lo, hi, 1, 4.0f},
        {"from the centre: the far face", {0, 0, 0}, {0, 0, 1}, lo, hi, 1, 1.0f},
        {"inside, off centre, forward", {0.5f, 0, 0}, {1, 0, 0}, lo, hi, 1, 0.5f},
        {"inside, off centre, backward", {0.5f, 0, 0}, {-1, 0, 0}, lo, hi, 1, 1.5f},
        {"box behind the origin", {0, 0, 5}, {0, 0, 1}, lo, hi, 0, 0.0f},
        {"pointing away", {0, 0, -5}, {0, 0, -1}, lo, hi, 0, 0.0f},
        // (-5,-5,0) + t·(1,1,0)/sqrt(2) meets the edge x = y = -1 at |(4, 4, 0)| = 4·sqrt(2).
        {"onto an edge", {-5, -5, 0}, {1, 1, 0}, lo, hi, 1, 4 * kSqrt2},
        // Along the diagonal to the corner (-1,-1,-1): |(4, 4, 4)| = 4·sqrt(3).
        {"onto a corner", {-5, -5, -5}, {1, 1, 1}, lo, hi, 1, 6.9282032f},
        // In the plane y = 1 of a face: the edges of the faces x = ±1 count, x = -1 at 4.
        {"grazing a face", {-5, 1, 0}, {1, 0, 0}, lo, hi, 1, 4.0f},
        {"parallel to a face, inside the slab", {-5, 0.5f, 0.5f}, {1, 0, 0}, lo, hi, 1, 4.0f},
        {"parallel to a face, outside", {-5, 2, 0}, {1, 0, 0}, lo, hi, 0, 0.0f},
        {"oblique miss", {-5, 0, 0}, {1, 1, 0}, lo, hi, 0, 0.0f},
        // Box x 1..2, y 2..4, z 3..6 seen from (0, 3, 4.5) along x: the face x = 1.
        {"box off the origin", {0, 3, 4.5f}, {1, 0, 0}, {1, 2, 3}, {2, 4, 6}, 1, 1.0f},
        {"from above", {0.3f, -0.2f, 10}, {0, 0, -1}, lo, hi, 1, 9.0f},
    };
    for (const Case& c : cases) {
        float distance = -123.0f;
        EXPECT_EQ(c.hit, intersectRayBox(c.origin, c.direction, c.lo, c.hi, distance)) << c.what;
        EXPECT_NEAR(c.hit ? c.distance : -123.0f, distance, 1e-4f) << c.what;
    }
}

TEST(Intersections, RayTriangle) {
    struct Case {
        const char* what;
        Vector3 a, b, c;
        int32_t hit;
        Vector3 weights;
    };
    const Case cases[] = {
        // e_a = b.x·c.y - c.x·b.y = 1, e_b = c.x·a.y - c.y·a.x = 1, e_c = a.x·b.y - b.x·a.y = 1.
        {"centred", {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}, 1, {1 / 3.f, 1 / 3.f, 1 / 3.f}},
        {"clockwise", {1, 0, 0}, {-1, -1, 0}, {0, 1, 0}, 1, {1 / 3.f, 1 / 3.f, 1 / 3.f}},
        // e = 3, 3, 9 of 15: 0.2·(3,0) + 0.2·(0,3) + 0.6·(-1,-1) = (0,0).
        {"unequal", {3, 0, 0}, {0, 3, 0}, {-1, -1, 0}, 1, {0.2f, 0.2f, 0.6f}},
        // e_c = 0: on the edge a-b.
        {"on an edge", {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, {0.5f, 0.5f, 0.0f}},
        {"on a corner", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, {1, 0, 0}},
        // e_a = 3, e_b = -1: both signs.
        {"outside", {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, 0, {}},
        {"degenerate", {-1, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0, {}},
        {"z is not read", {1, 0, 7}, {0, 1, -3}, {-1, -1, 100}, 1, {1 / 3.f, 1 / 3.f, 1 / 3.f}},
    };
    for (const Case& c : cases) {
        Vector3 w{-9, -9, -9};
        EXPECT_EQ(c.hit, rayTriangleTest(c.a, c.b, c.c, w)) << c.what;
        expectVector(c.hit ? c.weights : Vector3{-9, -9, -9}, w);
    }
}

TEST(Intersections, LineLine) {
    struct Case {
        const char* what;
        Vector3 p, d1, q, d2;
        int32_t hit;
        float distance;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 0}, {1, 0, 0}, {5, 0, 1}, {0, 1, 0}, 1, 5.0f},
        {"behind", {0, 0, 0}, {1, 0, 0}, {-5, 0, 1}, {0, 1, 0}, 1, -5.0f},
        // s = 2.5 steps of D1 = (2, 0, 0): distance 5 in length.
        {"long direction", {0, 0, 0}, {2, 0, 0}, {5, 0, 1}, {0, 1, 0}, 1, 5.0f},
        // (1+s, 2, 3) and (4, t, t): the common perpendicular needs s = 3, t = 2.5.
        {"skew", {1, 2, 3}, {1, 0, 0}, {4, 0, 0}, {0, 1, 1}, 1, 3.0f},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0, 0.0f},
        {"antiparallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 3}, {-2, 0, 0}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        float distance = -123.0f;
        EXPECT_EQ(c.hit, intersectLineLine(c.p, c.d1, c.q, c.d2, distance)) << c.what;
        EXPECT_NEAR(c.hit ? c.distance : -123.0f, distance, 1e-4f) << c.what;
    }
}

TEST(Intersections, LinePlane) {
    struct Case {
        const char* what;
        Vector3 p, d, q, u, v;
        int32_t hit;
        float s;
    };
    const Case cases[] = {
        // From (0,0,10) down to the plane z = 1: 9 in length, whatever the length of D.
        {"down", {0, 0, 10}, {0, 0, -2}, {3, 3, 1}, {1, 0, 0}, {0, 1, 0}, 1, 9.0f},
        // Along (1,1,1) to x = 2: the point (2,2,2) at 2·sqrt(3).
        {"oblique", {0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 3.4641016f},
        {"behind", {0, 0, 0}, {0, 0, 1}, {5, 5, -3}, {1, 0, 0}, {0, 1, 0}, 1, -3.0f},
        // Plane x + y = 2 spanned by (1,-1,0) and (0,0,1), the line along x: x = 2.
        {"slanted plane", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, -1, 0}, {0, 0, 1}, 1, 2.0f},
        {"parallel", {0, 0, 5}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 0.0f},
        {"in the plane", {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        float s = -123.0f;
        EXPECT_EQ(c.hit, intersectLinePlaneEx(c.p, c.d, c.q, c.u, c.v, s)) << c.what;
        EXPECT_NEAR(c.hit ? c.s : -123.0f, s, 1e-4f) << c.what;
    }
}

// ---- Walk curve -------------------------------------------------------------------------

TEST(WalkCurve, EndsAtTheStretchPoints) {
    const Vector3 p0{-1, 2, 0}, p1{0, 0, 0}, p2{4, 1, 2}, p3{6, 5, -1};
    Vector3 out;
    interpolatePath(p0, p1, p2, p3, 0.0f, out);
    expectVector(p1, out);
    interpolatePath(p0, p1, p2, p3, 1.0f, out);
    expectVector(p2, out);
}

TEST(WalkCurve, PointsAtTimes) {
    struct Case {
        const char* what;
        Vector3 p0, p1, p2, p3;
        float t;
        Vector3 point;
    };
    const Vector3 o{0, 0, 0}, x3{3, 0, 0};
    const Case cases[] = {
        // Ends passed twice: controls P1, P1, P2, P2, so x = 3·(3t² - 2t³) on the segment.
        {"single stretch, midway", o, o, x3, x3, 0.5f, {1.5f, 0, 0}},
        {"single stretch, quarter", o, o, x3, x3, 0.25f, {0.46875f, 0, 0}},
        // Evenly spaced neighbours: L = 1, controls at x = 1 and 2, so x = 3t.
        {"straight line, quarter", {-3, 0, 0}, o, x3, {6, 0, 0}, 0.25f, {0.75f, 0, 0}},
        {"straight line, midway", {-3, 0, 0}, o, x3, {6, 0, 0}, 0.5f, {1.5f, 0, 0}},
        // A stretch between two right-angle turns: C0 = (0.7071, 0.7071, 0) and
        // C1 = (3 - 0.7071, -0.7071, 0); midway (P1 + 3C0 + 3C1 + P2) / 8; at 0.25 the
        // Bernstein weights 27/64, 27/64, 9/64, 1/64.
        {"turns, midway", {0, -3, 0}, o, x3, {3, 3, 0}, 0.5f, {1.5f, 0, 0}},
        {"turns, quarter", {0, -3, 0}, o, x3, {3, 3, 0}, 0.25f, {0.6676238f, 0.1988738f, 0}},
        // Coming straight back: the tangents cancel and C0 stays on P1.
        {"turning back", {6, 0, 0}, o, x3, x3, 0.25f, {0.46875f, 0, 0}},
        // No stretch at all.
        {"same point", {1, 1, 1}, {2, 2, 2}, {2, 2, 2}, {5, 5, 5}, 0.7f, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector3 out;
        interpolatePath(c.p0, c.p1, c.p2, c.p3, c.t, out);
        expectVector(c.point, out);
    }
}

TEST(WalkCurve, SegmentWithRepeatedEndsStaysOnIt) {
    const Vector3 a{1, 2, 3}, b{4, -2, 9};
    for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
        Vector3 out, cross;
        interpolatePath(a, a, b, b, t, out);
        crossProduct(subtractVectors(out, a), subtractVectors(b, a), cross);
        EXPECT_NEAR(0.0f, vectorLength(cross), 1e-4f) << t;
        const float along = dotProduct(subtractVectors(out, a), subtractVectors(b, a)) /
                            dotProduct(subtractVectors(b, a), subtractVectors(b, a));
        EXPECT_GE(along, -1e-6f);
        EXPECT_LE(along, 1.0f + 1e-6f);
    }
}
