// What every source of Qvc_Triangulator shares: its tolerances, its own fault injection and the
// allocations that count for it, scratch arrays, the small helpers on vertices and points, and
// the corner wedges that tell a direction leaving an outline's corner outside.
#pragma once

#include "geometry/triangulator.h"

#include "base/error.h"
#include "base/mathutil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace triwork {

// The triangulator's angles are the stored scenes' pi: the pieces it cuts were made with it.
constexpr double kTriPi = qvangle::kScenePi;
constexpr double kTriTwoPi = 2 * qvangle::kScenePi;
constexpr double kOutsideSum = 0.31415926530000005;
constexpr double kDegrees = qvangle::kSceneDegreesPerRadian;
constexpr float kLineTolerance = 0.001f;
constexpr float kShortEdge = 0.0001f;

// The triangulator's own fault injection: callers' out-of-memory tests count the allocations of
// their own classes and do not see these.
inline int32_t failCountdown = -1;

// Failed allocations so far, so that a pass can tell whether it lost triangles to one.
inline uint32_t memoryFailures = 0;

inline void reportMemory() {
    ++memoryFailures;
    setEngineError(kErrMemory);
}

inline bool allocationFails() {
    return failCountdown >= 0 && failCountdown-- == 0;
}

inline void* tryRealloc(void* block, size_t bytes) {
    if (allocationFails()) {
        return nullptr;
    }
    return std::realloc(block, std::max<size_t>(bytes, 1));
}

inline void* tryMalloc(size_t bytes) {
    return tryRealloc(nullptr, bytes);
}

// Makes room for one more entry: the capacity grows by the step, never past 65,535 entries.
// The array itself is reallocated half again larger than that (room), so that a long outline
// is not copied once a step; a step taken within the room counts for the fault injection as
// the reallocation it stands for.
template <class T>
bool roomForOne(T*& array, uint16_t& capacity, uint16_t& room, uint16_t count, uint16_t step) {
    if (count < capacity) {
        return true;
    }
    if (capacity >= Qvc_Triangulator::kMaxEntries) {
        reportMemory();
        return false;
    }
    const uint32_t grown =
        std::min<uint32_t>(uint32_t(capacity) + step, Qvc_Triangulator::kMaxEntries);
    if (grown <= room) {
        if (allocationFails()) {
            reportMemory();
            return false;
        }
    } else {
        const uint32_t larger = std::min<uint32_t>(std::max<uint32_t>(grown, room + room / 2u),
                                                   Qvc_Triangulator::kMaxEntries);
        T* moved = static_cast<T*>(tryRealloc(array, larger * sizeof(T)));
        if (moved == nullptr) {
            reportMemory();
            return false;
        }
        array = moved;
        room = static_cast<uint16_t>(larger);
    }
    capacity = static_cast<uint16_t>(grown);
    return true;
}

// A scratch array of plain values, freed at the end of its scope; empty (and -16 recorded)
// when memory runs out.
template <class T> class Scratch {
public:
    explicit Scratch(size_t count) : data_(static_cast<T*>(tryMalloc(count * sizeof(T)))) {
        if (data_ == nullptr) {
            reportMemory();
        }
    }
    ~Scratch() { std::free(data_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    explicit operator bool() const { return data_ != nullptr; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* get() { return data_; }

private:
    T* data_;
};

inline Vector3 positionOf(const TriVertex& v) {
    return Vector3{v.x, v.y, v.z};
}

inline bool samePosition(const TriVertex& a, const TriVertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline double directionDegrees(float du, float dv) {
    return std::atan2(double(dv), double(du)) * kDegrees;
}

inline bool tinyEdge(const Vector3& e) {
    return std::fabs(e.x) < kShortEdge && std::fabs(e.y) < kShortEdge &&
           std::fabs(e.z) < kShortEdge;
}

inline float slopeOf(TriPoint a, TriPoint b) {
    return std::tan(std::atan2(b.v - a.v, b.u - a.u));
}

inline int32_t signOf(float value) {
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// ---- Corner wedges ------------------------------------------------------------------------------

// 1 for a counter-clockwise outline, -1 for a clockwise one, 0 when the area gives no sign.
inline int32_t turningOf(const TriPoint* p, int32_t n) {
    double area2 = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const TriPoint a = p[i], b = p[(i + 1) % n];
        area2 += double(a.u) * b.v - double(b.u) * a.v;
    }
    if (!std::isfinite(area2) || area2 == 0.0) {
        return 0;
    }
    return area2 > 0.0 ? 1 : -1;
}

inline double cross2(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// The corner of the outline at a point, for telling directions that leave it outside: the unit
// sides ahead (e) and behind (f) with the inside running counter-clockwise from e to f, and the
// kind of corner (1 convex, -1 concave, 0 straight or undecided: no direction is rejected).
struct CornerWedge {
    double ex, ey, fx, fy;
    int32_t kind;
};

constexpr double kWedgeTolerance = 1e-6;

inline CornerWedge wedgeAt(const TriPoint* p, int32_t n, int32_t turning, int32_t a) {
    CornerWedge w{0, 0, 0, 0, 0};
    const TriPoint at = p[a], next = p[(a + 1) % n], previous = p[(a + n - 1) % n];
    double ex = double(next.u) - at.u, ey = double(next.v) - at.v;
    double fx = double(previous.u) - at.u, fy = double(previous.v) - at.v;
    if (turning < 0) {
        std::swap(ex, fx);
        std::swap(ey, fy);
    }
    const double le = std::sqrt(ex * ex + ey * ey), lf = std::sqrt(fx * fx + fy * fy);
    if (turning == 0 || !(le > 0.0 && lf > 0.0) || !std::isfinite(le) || !std::isfinite(lf)) {
        return w;
    }
    w = CornerWedge{ex / le, ey / le, fx / lf, fy / lf, 0};
    const double corner = cross2(w.ex, w.ey, w.fx, w.fy);
    w.kind = corner > kWedgeTolerance ? 1 : (corner < -kWedgeTolerance ? -1 : 0);
    return w;
}

// Whether the direction (dx, dy) of length ld starts clearly outside the corner (by more than a
// relative 1e-6 of the cross products); false whenever in doubt.
inline bool leavesOutside(const CornerWedge& w, double dx, double dy, double ld) {
    if (w.kind == 0 || !(ld > 0.0)) {
        return false;
    }
    const double limit = -kWedgeTolerance * ld;
    const double fromE = cross2(w.ex, w.ey, dx, dy), toF = cross2(dx, dy, w.fx, w.fy);
    if (w.kind > 0) { // convex: inside only between e and f
        return fromE < limit || toF < limit;
    }
    return fromE < limit && toF < limit; // concave: outside only between f and e
}

// leavesOutside for a direction of squared length d2 without its square root: true only where
// leavesOutside is true (the tolerance is taken a relative 1e-9 larger, far above the rounding of
// either), so that it may pass a few that leavesOutside then catches.
inline bool clearlyLeavesOutside(const CornerWedge& w, double dx, double dy, double d2) {
    if (w.kind == 0) {
        return false;
    }
    const double bound2 = kWedgeTolerance * kWedgeTolerance * (1.0 + 1e-9) * d2;
    const double fromE = cross2(w.ex, w.ey, dx, dy), toF = cross2(dx, dy, w.fx, w.fy);
    const bool eOut = fromE < 0.0 && fromE * fromE > bound2;
    const bool fOut = toF < 0.0 && toF * toF > bound2;
    return w.kind > 0 ? eOut || fOut : eOut && fOut;
}

// Whether every direction the corner keeps inside now it kept inside before, with a margin far
// above the tolerance of leavesOutside: a cut that only narrows a corner lets no candidate in
// through it. One side of the corner stays as it was, bit for bit; the other must have moved
// into the old corner.
inline bool cornerOnlyNarrowed(const CornerWedge& before, const CornerWedge& now) {
    if (before.kind == 0) {
        return true; // it left nothing outside
    }
    if (now.kind == 0 || (before.kind > 0 && now.kind < 0)) {
        return false;
    }
    constexpr double kMargin = 1e-9;
    auto inside = [&](double x, double y) {
        const double fromE = cross2(before.ex, before.ey, x, y);
        const double toF = cross2(x, y, before.fx, before.fy);
        return before.kind > 0 ? fromE > kMargin && toF > kMargin
                               : fromE > kMargin || toF > kMargin;
    };
    if (now.fx == before.fx && now.fy == before.fy) {
        return inside(now.ex, now.ey);
    }
    if (now.ex == before.ex && now.ey == before.ey) {
        return inside(now.fx, now.fy);
    }
    return false;
}

} // namespace triwork
