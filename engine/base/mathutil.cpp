// Vectors, scalars, the clock, matrices and the ray and line tests.
#include "base/mathutil.h"

#include "base/placement.h"

#include <cmath>
#include <ctime>

namespace {

// L·R in the ordinary sense (the left operand's rows times the right operand's columns).
Matrix3 product3(const Matrix3& l, const Matrix3& r) {
    // The result is built in a local and returned by value, so multiplyMatrix3 can be given an out
    // that is also one of its operands.
    Matrix3 p;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            p.m[i][j] = l.m[i][0] * r.m[0][j] + l.m[i][1] * r.m[1][j] + l.m[i][2] * r.m[2][j];
        }
    }
    return p;
}

Matrix4 product4(const Matrix4& l, const Matrix4& r) {
    Matrix4 p;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            p.m[i][j] = l.m[i][0] * r.m[0][j] + l.m[i][1] * r.m[1][j] + l.m[i][2] * r.m[2][j] +
                        l.m[i][3] * r.m[3][j];
        }
    }
    return p;
}

// The rows come in by value, so out is written only from copies. With row vectors, row 0 is where
// the x axis lands, row 1 the y axis and row 2 the z axis.
void setRows(Matrix3& out, Vector3 r0, Vector3 r1, Vector3 r2) {
    const Vector3 rows[3] = {r0, r1, r2};
    for (int i = 0; i < 3; ++i) {
        out.m[i][0] = rows[i].x;
        out.m[i][1] = rows[i].y;
        out.m[i][2] = rows[i].z;
    }
}

// Cosine and sine of an angle in degrees, taken in double precision and stored as floats.
void cosSinDegrees(float angle, float& c, float& s) {
    const double radians = angle * kRadiansPerDegree;
    c = static_cast<float>(std::cos(radians));
    s = static_cast<float>(std::sin(radians));
}

// Corner k of the box lo … hi: x from hi when bit 0 of k is set, y by bit 1, z by bit 2.
Vector3 boxCorner(Vector3 lo, Vector3 hi, int k) {
    // The numbering is what kBoxTriangles relies on: k = 5 has bits 0 and 2 set and gives (hi.x,
    // lo.y, hi.z).
    return Vector3{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
}

// The twelve triangles of a box by corner number, two per face.
constexpr int kBoxTriangles[12][3] = {{0, 2, 1}, {1, 2, 3}, {0, 1, 4}, {1, 5, 4},
                                      {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5},
                                      {2, 6, 3}, {3, 6, 7}, {4, 5, 6}, {5, 7, 6}};

// v divided by its length without a guard (the caller knows the length is not zero, or lets
// the values that are not finite through).
Vector3 unguardedUnit(Vector3 v) {
    // A zero vector gives 0 / 0, not a number, in each component. intersectLineLine and
    // intersectLinePlaneEx look for that with isnan.
    const float length = vectorLength(v);
    return Vector3{v.x / length, v.y / length, v.z / length};
}

} // namespace

// ---- Vectors and scalars ----------------------------------------------------------------

float vectorLength(Vector3 v) {
    // In single precision the square of a component above about 1.8e19 would overflow to infinity;
    // in double the square of every finite float fits.
    const double sum = static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                       static_cast<double>(v.z) * v.z;
    return static_cast<float>(std::sqrt(sum));
}

void crossProduct(Vector3 a, Vector3 b, Vector3& out) {
    out = Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The inputs may share storage with out, because crossProduct copies both before it writes.
void crossProductRef(const Vector3& a, const Vector3& b, Vector3& out) {
    crossProduct(a, b, out);
}

float normalizeVector(Vector3 v, Vector3& out) {
    // Compared in single precision: the float nearest 1e-7 lies a little above it and still has
    // no direction.
    const float length = vectorLength(v);
    // A length that is not a number fails this comparison too and ends as the zero vector.
    // Example: (3, 0, 4) returns 5 and stores (0.6, 0, 0.8).
    if (length > 1e-7f) {
        out = Vector3{v.x / length, v.y / length, v.z / length};
        return length;
    }
    out = Vector3{0.0f, 0.0f, 0.0f};
    return 0.0f;
}

void midPoint(Vector3 a, Vector3 b, Vector3& out) {
    out = Vector3{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

// Weighting both ends gives a at t = 0 and b at t = 1 for finite points. t is not clamped, so
// values outside 0 to 1 run on past the ends. From 2 to 10 at t = 0.25: 2.5 + 1.5 = 4.
void lerpPoint(Vector3 a, Vector3 b, Vector3& out, float t) {
    const float r = 1.0f - t;
    out = Vector3{t * b.x + r * a.x, t * b.y + r * a.y, t * b.z + r * a.z};
}

float angleFromCos(float x) {
    // Rounding can push a computed cosine slightly past 1, where acos has no value; the two bounds
    // catch that. They also snap angles within about 0.08 degrees of 0 or 180.
    if (x >= 0.999999f) {
        return 0.0f;
    }
    if (x <= -0.999999f) {
        return 180.0f;
    }
    return static_cast<float>(std::acos(static_cast<double>(x)) * kDegreesPerRadian);
}

float angleFromSin(float s) {
    if (s >= 0.999999f) {
        return 90.0f;
    }
    if (s <= -0.999999f) {
        return -90.0f;
    }
    return static_cast<float>(std::asin(static_cast<double>(s)) * kDegreesPerRadian);
}

float cleanFloat(float x) {
    // Compared in single precision, so that the float nearest 1e-6 passes as the bound itself.
    if (!std::isfinite(x)) {
        return 0.0f;
    }
    const float magnitude = std::fabs(x);
    // Zero falls under the lower bound as well, so a negative zero comes out as plain 0. Values
    // inside the range are not rounded.
    if (magnitude > 1e6f || magnitude < 1e-6f) {
        return 0.0f;
    }
    return x;
}

double getClockSeconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The integer division drops the part below a millisecond: 123456789 ns becomes 123, then
    // 0.123. This is the settable system clock, so the difference of two readings can be negative.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec / 1000000) * 0.001;
}

// ---- Matrices ---------------------------------------------------------------------------

void identityMatrix3(Matrix3& out) {
    setRows(out, Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1});
}

void identityMatrix4(Matrix4& out) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out.m[i][j] = (i == j) ? 1.0f : 0.0f;
        }
    }
}

// At 90 degrees y turns onto z and z onto -y. The Y matrix likewise takes z onto x, and the Z
// matrix x onto y.
void rotationMatrixX(float angle, Matrix3& out) {
    float c, s;
    cosSinDegrees(angle, c, s);
    setRows(out, Vector3{1, 0, 0}, Vector3{0, c, s}, Vector3{0, -s, c});
}

void rotationMatrixY(float angle, Matrix3& out) {
    float c, s;
    cosSinDegrees(angle, c, s);
    setRows(out, Vector3{c, 0, -s}, Vector3{0, 1, 0}, Vector3{s, 0, c});
}

void rotationMatrixZ(float angle, Matrix3& out) {
    float c, s;
    cosSinDegrees(angle, c, s);
    setRows(out, Vector3{c, s, 0}, Vector3{-s, c, 0}, Vector3{0, 0, 1});
}

void rotationMatrix(float x, float y, float z, Matrix3& out) {
    Matrix3 rx, ry, rz;
    rotationMatrixX(x, rx);
    rotationMatrixY(y, ry);
    rotationMatrixZ(z, rz);
    // Order matters: with x = 90 and z = 90 the y axis goes to z and stays there, while turning
    // about z first would leave it on -x.
    out = product3(product3(rx, ry), rz);
}

// A row vector meets the left factor first, v·(b·a) = (v·b)·a, so b acts before a. With a = 90
// degrees about x and b = 90 about z, the x axis goes to y and then to z.
void multiplyMatrix3(const Matrix3& a, const Matrix3& b, Matrix3& out) {
    out = product3(b, a);
}

void multiplyMatrix4(const Matrix4& a, const Matrix4& b, Matrix4& out) {
    out = product4(b, a);
}

void transposeMatrix(const Matrix3& m, Matrix3& out) {
    // Written straight into out, an in-place call would overwrite elements before their mirror
    // elements had been read.
    Matrix3 t;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            t.m[i][j] = m.m[j][i];
        }
    }
    out = t;
}

void transformVector(Vector3 v, const Matrix3& m, Vector3& out) {
    out = Vector3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                  v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                  v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// The point's fourth coordinate is taken as 1. The matrix's last column is not read and nothing is
// divided by it, so this suits placements but not perspective matrices.
void transformPoint4(Vector3 p, const Matrix4& m, Vector3& out) {
    out = Vector3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                  p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                  p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

void offsetMatrix(Vector3 location, Vector3 rotation, Vector3 size, Matrix4& out) {
    Matrix3 r;
    rotationMatrix(rotation.x, rotation.y, rotation.z, r);
    const float scale[3] = {size.x, size.y, size.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Scaling whole rows applies the size along the object's own axes, before the turn.
            // With size (2, 1, 1), 90 degrees about z and location (5, 0, 0), the point (1, 0, 0)
            // becomes (0, 2, 0) and then (5, 2, 0).
            out.m[i][j] = r.m[i][j] * scale[i];
        }
        out.m[i][3] = 0.0f;
    }
    out.m[3][0] = location.x;
    out.m[3][1] = location.y;
    out.m[3][2] = location.z;
    out.m[3][3] = 1.0f;
}

void offsetMatrix(const Qvc_Offset& placement, Matrix4& out) {
    offsetMatrix(placement.location, placement.rotation, placement.size, out);
}

// Any corner can become the extreme one after a turn or a negative size, so all eight are tried.
// The box (0, 0, 0) to (2, 1, 1) turned 90 degrees about z spans x -1 to 0, y 0 to 2 and z 0 to 1.
void transformBox(Vector3 lo, Vector3 hi, Vector3 location, Vector3 rotation, Vector3 size,
                  Vector3& outMin, Vector3& outMax) {
    Matrix3 r;
    rotationMatrix(rotation.x, rotation.y, rotation.z, r);
    Vector3 low{}, high{};
    for (int k = 0; k < 8; ++k) {
        const Vector3 c = boxCorner(lo, hi, k);
        Vector3 p;
        transformVector(Vector3{c.x * size.x, c.y * size.y, c.z * size.z}, r, p);
        if (k == 0) {
            // Starting from the first corner instead of zero keeps the origin out of a box that
            // does not contain it.
            low = high = p;
            continue;
        }
        low = Vector3{std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = Vector3{std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    outMin = addVectors(low, location);
    outMax = addVectors(high, location);
}

void basisFromDirection(Vector3 direction, Vector3& u, Vector3& v, Vector3& n) {
    Vector3 normal;
    normalizeVector(direction, normal);
    // The helper must not be nearly parallel to the normal, or the cross product would lose its
    // direction. Switching axis at 0.7 keeps the two at least about 44 degrees apart. Direction
    // (1, 0, 0) gives u = y and v = z; (0, 0, 1) gives u = x and v = y.
    Vector3 helper{0.0f, 0.0f, 1.0f};
    if (normal.z > 0.7f) {
        helper = Vector3{0.0f, 1.0f, 0.0f};
    } else if (normal.z < -0.7f) {
        helper = Vector3{0.0f, -1.0f, 0.0f};
    }
    Vector3 side, up;
    crossProduct(helper, normal, side);
    side = unguardedUnit(side);
    crossProduct(normal, side, up);
    up = unguardedUnit(up);
    u = side;
    v = up;
    n = normal;
}

// ---- Tests and intersections ------------------------------------------------------------

int32_t intersectRayBox(Vector3 origin, Vector3 direction, Vector3 lo, Vector3 hi,
                        float& distance) {
    // The corners are seen in a frame whose n runs along the ray, so that the ray becomes the
    // point (0, 0) and every box triangle a 2-D containment test with a depth.
    Vector3 u, v, n;
    basisFromDirection(direction, u, v, n);
    Vector3 local[8];
    for (int k = 0; k < 8; ++k) {
        const Vector3 c = subtractVectors(boxCorner(lo, hi, k), origin);
        local[k] = Vector3{dotProduct(c, u), dotProduct(c, v), dotProduct(c, n)};
    }
    bool found = false;
    float nearest = 0.0f;
    for (const auto& triangle : kBoxTriangles) {
        const Vector3& a = local[triangle[0]];
        const Vector3& b = local[triangle[1]];
        const Vector3& c = local[triangle[2]];
        Vector3 w;
        if (!rayTriangleTest(a, b, c, w)) {
            continue;
        }
        const float depth = (w.x * a.z + w.y * b.z + w.z * c.z) / (w.x + w.y + w.z);
        // Hits behind the origin or exactly at it are dropped. From (0, 0, -5) along +z, a box
        // from -1 to 1 on each axis gives depths 4 and 6, and 4 is kept. With a zero direction the
        // depth is not a number, fails this test and leads to the result 0.
        if (depth > 0.0f && (!found || depth < nearest)) {
            nearest = depth;
            found = true;
        }
    }
    if (!found) {
        return 0;
    }
    distance = nearest;
    return 1;
}

int32_t rayTriangleTest(Vector3 a, Vector3 b, Vector3 c, Vector3& weights) {
    // Each value is twice the signed area of the triangle that (0, 0) forms with the edge opposite
    // a, b or c. Equal signs mean the point is inside, whichever way the corners wind; a zero puts
    // it on an edge's line. Corners (-1, -1), (1, -1), (0, 1) give 1, 1, 2 and weights 0.25, 0.25,
    // 0.5.
    float e[3] = {b.x * c.y - c.x * b.y, c.x * a.y - c.y * a.x, a.x * b.y - b.x * a.y};
    bool positive = false;
    bool negative = false;
    for (int i = 0; i < 3; ++i) {
        if (e[i] > 0.0f) {
            positive = true;
        } else if (e[i] < 0.0f) {
            negative = true;
        }
        e[i] = std::fabs(e[i]);
        if (positive && negative) {
            return 0;
        }
    }
    const float sum = e[0] + e[1] + e[2];
    // The sum is twice the projected area. A triangle seen edge-on has almost none and would make
    // the division below meaningless.
    if (sum > -1e-8f && sum < 1e-8f) {
        return 0;
    }
    weights = Vector3{e[0] / sum, e[1] / sum, e[2] / sum};
    return 1;
}

int32_t intersectLineLine(Vector3 p, Vector3 d1, Vector3 q, Vector3 d2, float& distance) {
    Vector3 cross;
    // Seen along the common perpendicular, the two lines cross in the u, v plane even when they
    // pass at different depths. That crossing is the nearest point sought.
    crossProduct(d2, d1, cross);
    Vector3 u, v, n;
    basisFromDirection(cross, u, v, n);
    const Vector3 w = subtractVectors(q, p);
    const float d1u = dotProduct(d1, u), d1v = dotProduct(d1, v);
    const float d2u = dotProduct(d2, u), d2v = dotProduct(d2, v);
    // Parallel lines have no cross product, hence no frame: det is then not a number.
    const float det = d1v * d2u - d2v * d1u;
    if (det == 0.0f || std::isnan(det)) {
        return 0;
    }
    const float s = (d2u * dotProduct(w, v) - d2v * dotProduct(w, u)) / det;
    // s counts lengths of d1, so it is scaled to a distance. With P at the origin, D1 = (2, 0, 0),
    // Q = (6, 5, 3) and D2 = (0, 1, 0), s is 3 and the distance 6.
    distance = s * vectorLength(d1);
    return 1;
}

int32_t intersectLinePlaneEx(Vector3 p, Vector3 d, Vector3 q, Vector3 u, Vector3 v, float& s) {
    Vector3 fu, fv, fn;
    // Seen along d the line is a single point, so two equations give the alpha and beta for which
    // w + alpha·u + beta·v falls on it. The depth of that plane point along the unit fn is s,
    // whatever the length of d.
    basisFromDirection(d, fu, fv, fn);
    const Vector3 w = subtractVectors(q, p);
    const float uu = dotProduct(u, fu), uv = dotProduct(u, fv);
    const float vu = dotProduct(v, fu), vv = dotProduct(v, fv);
    const float wu = dotProduct(w, fu), wv = dotProduct(w, fv);
    const float z = vv * uu - vu * uv;
    if (z == 0.0f || std::isnan(z)) {
        return 0;
    }
    const float beta = (uv * wu - uu * wv) / z;
    float alpha;
    // Dividing by the larger coefficient avoids a zero or tiny divisor. Both cannot be zero here,
    // since z would then have been zero.
    if (std::fabs(uu) > std::fabs(uv)) {
        alpha = (-wu - beta * vu) / uu;
    } else {
        alpha = (-wv - beta * vv) / uv;
    }
    s = dotProduct(w, fn) + alpha * dotProduct(u, fn) + beta * dotProduct(v, fn);
    return 1;
}

// ---- Walk curve -------------------------------------------------------------------------

namespace {

// The unit vector of the sum of the unit vectors from a to b and from b to c: the tangent at b.
Vector3 tangentThrough(Vector3 a, Vector3 b, Vector3 c) {
    // Unit vectors give both neighbours equal weight however far away they are. If the path turns
    // straight back, they cancel and the tangent is (0, 0, 0).
    Vector3 in, out, sum;
    normalizeVector(subtractVectors(b, a), in);
    normalizeVector(subtractVectors(c, b), out);
    normalizeVector(addVectors(in, out), sum);
    return sum;
}

} // namespace

void interpolatePath(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t, Vector3& out) {
    if (vectorsEqual(p1, p2)) {
        out = p1;
        return;
    }
    // Control points a third of the chord from each end give even speed on a straight path: from 0
    // to 3 they lie at 1 and 2, and the point at t is 3t.
    const float reach =
        static_cast<float>(vectorLength(subtractVectors(p2, p1)) * 0.3333333333333333);
    // The stretch before this one uses the same tangent at p1 for its own end, so the direction
    // carries on across the joint. A repeated end point has no neighbour to follow, and the
    // control point then stays on it.
    const Vector3 c0 =
        vectorsEqual(p0, p1) ? p1 : addVectors(p1, scaleVector(tangentThrough(p0, p1, p2), reach));
    const Vector3 c1 = vectorsEqual(p2, p3)
                           ? p2
                           : subtractVectors(p2, scaleVector(tangentThrough(p1, p2, p3), reach));
    // Repeated interpolation evaluates the cubic: four points become three, then two, then one.
    // For 0, 1, 2, 3 at t = 0.5 this gives 0.5, 1.5, 2.5, then 1 and 2, then 1.5.
    Vector3 a, b, c, d, e;
    lerpPoint(p1, c0, a, t);
    lerpPoint(c0, c1, b, t);
    lerpPoint(c1, p2, c, t);
    lerpPoint(a, b, d, t);
    lerpPoint(b, c, e, t);
    lerpPoint(d, e, out, t);
}
