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

namespace {

constexpr double kTriPi = 3.141592653;
constexpr double kTriTwoPi = 6.283185306;
constexpr double kOutsideSum = 0.31415926530000005;
constexpr double kDegrees = 57.29577952383886;
constexpr float kLineTolerance = 0.001f;
constexpr float kShortEdge = 0.0001f;

// The triangulator's own fault injection: callers' out-of-memory tests count the allocations of
// their own classes and do not see these.
int32_t failCountdown = -1;

// Failed allocations so far, so that a pass can tell whether it lost triangles to one.
uint32_t memoryFailures = 0;

void reportMemory() {
    ++memoryFailures;
    setEngineError(kErrMemory);
}

bool allocationFails() {
    return failCountdown >= 0 && failCountdown-- == 0;
}

void* tryRealloc(void* block, size_t bytes) {
    if (allocationFails()) {
        return nullptr;
    }
    return std::realloc(block, std::max<size_t>(bytes, 1));
}

void* tryMalloc(size_t bytes) {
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

Vector3 positionOf(const TriVertex& v) {
    return Vector3{v.x, v.y, v.z};
}

bool samePosition(const TriVertex& a, const TriVertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

double directionDegrees(float du, float dv) {
    return std::atan2(double(dv), double(du)) * kDegrees;
}

bool tinyEdge(const Vector3& e) {
    return std::fabs(e.x) < kShortEdge && std::fabs(e.y) < kShortEdge &&
           std::fabs(e.z) < kShortEdge;
}

float slopeOf(TriPoint a, TriPoint b) {
    return std::tan(std::atan2(b.v - a.v, b.u - a.u));
}

int32_t signOf(float value) {
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// ---- Corner wedges ------------------------------------------------------------------------------

// 1 for a counter-clockwise outline, -1 for a clockwise one, 0 when the area gives no sign.
int32_t turningOf(const TriPoint* p, int32_t n) {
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

double cross2(double ax, double ay, double bx, double by) {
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

CornerWedge wedgeAt(const TriPoint* p, int32_t n, int32_t turning, int32_t a) {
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
bool leavesOutside(const CornerWedge& w, double dx, double dy, double ld) {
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
bool clearlyLeavesOutside(const CornerWedge& w, double dx, double dy, double d2) {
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
bool cornerOnlyNarrowed(const CornerWedge& before, const CornerWedge& now) {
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

// ---- Diagonal search --------------------------------------------------------------------------
//
// The diagonal chosen is the shortest of the candidates that pass the tests, the last in
// enumeration order (concave entries in outline order, then the far ends from i + 2 onwards)
// among equal lengths. Instead of testing every candidate, candidates are gathered in bands of
// growing length through a uniform grid, ordered by (length, enumeration order reversed) and
// tested in that order: the first that passes is the one the full enumeration would keep. A
// candidate that starts clearly outside the corner at either end cannot pass (its midpoint is
// outside unless it crosses a side) and is left out of the bands.

struct Candidate {
    double length2;
    uint32_t order;
    uint16_t i, j;
};

bool candidateBefore(const Candidate& a, const Candidate& b) {
    if (a.length2 != b.length2) {
        return a.length2 < b.length2;
    }
    return a.order > b.order;
}

double length2(TriPoint a, TriPoint b) {
    const double du = double(b.u) - double(a.u);
    const double dv = double(b.v) - double(a.v);
    return du * du + dv * dv;
}

// Position k of j among the far ends of i (0 for i + 2), or -1 when j is i or a neighbour.
int32_t farEndRank(int32_t i, int32_t j, int32_t n) {
    int32_t k = j - i - 2; // from -n - 1 to n - 3
    if (k < 0) {
        k += n;
    }
    if (k < 0) {
        k += n;
    }
    return k <= n - 4 ? k : -1;
}

// The corners of a piece, each worked out when a candidate first needs it.
class LazyWedges {
public:
    LazyWedges(const TriPoint* points, int32_t count, CornerWedge* wedges)
        : points_(points), n_(count), turning_(turningOf(points, count)), wedges_(wedges) {
        for (int32_t p = 0; p < n_; ++p) {
            wedges_[p].kind = kUnknown;
        }
    }
    const CornerWedge& operator[](int32_t p) {
        if (wedges_[p].kind == kUnknown) {
            wedges_[p] = wedgeAt(points_, n_, turning_, p);
        }
        return wedges_[p];
    }

private:
    static constexpr int32_t kUnknown = 2; // no kind of corner
    const TriPoint* points_;
    int32_t n_, turning_;
    CornerWedge* wedges_;
};

class DiagonalSearch {
public:
    // wedges: the corner at every point (wedgeAt), for leaving out candidates that start
    // outside one of their corners before they are ordered.
    DiagonalSearch(const TriPoint* points, int32_t count, const uint16_t* marked,
                   int32_t markedCount, LazyWedges& wedges)
        : points_(points), n_(count), marked_(marked), markedCount_(markedCount), wedges_(wedges) {}

    // Calls passes(i, j) on candidates in order until one passes: 1 with its ends, 0 when none
    // does, -1 when memory runs out (-16 recorded).
    template <class Passes> int32_t run(Passes passes, int32_t& bestI, int32_t& bestJ) {
        double uMin = points_[0].u, uMax = uMin, vMin = points_[0].v, vMax = vMin;
        bool finite = true;
        for (int32_t p = 0; p < n_; ++p) {
            const TriPoint q = points_[p];
            finite = finite && std::isfinite(q.u) && std::isfinite(q.v);
            uMin = std::min<double>(uMin, q.u);
            uMax = std::max<double>(uMax, q.u);
            vMin = std::min<double>(vMin, q.v);
            vMax = std::max<double>(vMax, q.v);
        }
        const double width = uMax - uMin, height = vMax - vMin;
        const double extent = std::max(width, height);
        const double all2 = width * width + height * height;
        if (!finite || !(extent > 0.0) || !std::isfinite(all2) || n_ <= 16) {
            return testBand(-1.0, std::numeric_limits<double>::infinity(), nullptr, passes, bestI,
                            bestJ);
        }
        // About four points a cell on average; the grid coarsens once a band reaches past the
        // cells.
        const double baseCell = extent / std::ceil(2.0 * std::sqrt(double(n_)));
        // The first band reaches half a cell: most cuts are shorter, and every band is
        // sorted whole.
        double radius = baseCell / 2.002;
        double done2 = -1.0;
        Grid grid;
        while (true) {
            const double radius2 = radius * radius;
            if (radius2 >= all2) {
                return testBand(done2, std::numeric_limits<double>::infinity(), nullptr, passes,
                                bestI, bestJ);
            }
            const double cell = std::max(baseCell, radius * 1.001);
            if (grid.start == nullptr || grid.cell < cell) {
                if (!grid.build(points_, n_, uMin, vMin, width, height, cell)) {
                    return -1;
                }
            }
            const int32_t result = testBand(done2, radius2, &grid, passes, bestI, bestJ);
            if (result != 0) {
                return result;
            }
            done2 = radius2;
            radius *= 2.0;
        }
    }

private:
    // The points of each cell lie together with their coordinates, so that gathering a band
    // reads memory in order.
    struct Entry {
        float u, v;
        int32_t point;
    };
    struct Grid {
        int32_t columns = 0, rows = 0;
        double uMin = 0, vMin = 0, cell = 1;
        int32_t* start = nullptr; // first entry of each cell, and the end after the last cell
        Entry* entries = nullptr; // the points, cell by cell
        ~Grid() {
            std::free(start);
            std::free(entries);
        }
        bool build(const TriPoint* points, int32_t n, double u0, double v0, double width,
                   double height, double size) {
            std::free(start);
            std::free(entries);
            start = nullptr;
            entries = nullptr;
            uMin = u0;
            vMin = v0;
            cell = size;
            columns = int32_t(width / size) + 1;
            rows = int32_t(height / size) + 1;
            const size_t cells = size_t(columns) * rows;
            start = static_cast<int32_t*>(tryMalloc(sizeof(int32_t) * (cells + 1)));
            entries = static_cast<Entry*>(tryMalloc(sizeof(Entry) * size_t(n)));
            if (start == nullptr || entries == nullptr) {
                reportMemory();
                return false;
            }
            std::fill(start, start + cells + 1, 0);
            for (int32_t p = 0; p < n; ++p) {
                ++start[cellOf(points[p]) + 1];
            }
            for (size_t c = 0; c < cells; ++c) {
                start[c + 1] += start[c];
            }
            for (int32_t p = 0; p < n; ++p) {
                entries[start[cellOf(points[p])]++] = Entry{points[p].u, points[p].v, p};
            }
            for (size_t c = cells; c > 0; --c) {
                start[c] = start[c - 1];
            }
            start[0] = 0;
            return true;
        }
        // Whether every point of the cell lies farther than sqrt(reach2) from (u, v), with a
        // margin for rounding.
        bool beyond(int32_t r, int32_t c, double u, double v, double reach2) const {
            const double u0 = uMin + c * cell, v0 = vMin + r * cell;
            const double du = std::max({0.0, u0 - u, u - (u0 + cell)});
            const double dv = std::max({0.0, v0 - v, v - (v0 + cell)});
            return (du * du + dv * dv) * (1.0 - 1e-6) > reach2 + 1e-30;
        }
        int32_t columnOf(double u) const {
            return std::clamp(int32_t((u - uMin) / cell), 0, columns - 1);
        }
        int32_t rowOf(double v) const {
            return std::clamp(int32_t((v - vMin) / cell), 0, rows - 1);
        }
        size_t cellOf(TriPoint p) const { return size_t(rowOf(p.v)) * columns + columnOf(p.u); }
    };

    // Gathers the candidates of length² in (from2, to2], through the grid when given (its cell
    // is larger than the band's far end), sorts and tests them: 1 found, 0 none passed, -1 out
    // of memory.
    template <class Passes>
    int32_t testBand(double from2, double to2, const Grid* grid, Passes passes, int32_t& bestI,
                     int32_t& bestJ) {
        Candidate* list = nullptr;
        size_t count = 0, capacity = 0;
        auto push = [&](int32_t i, int32_t j) {
            // A length that is not a number sorts last, so that the order stays strict.
            double d2 = length2(points_[i], points_[j]);
            if (std::isnan(d2)) {
                d2 = std::numeric_limits<double>::infinity();
            }
            if (!(d2 > from2 && d2 <= to2)) {
                return true;
            }
            const int32_t k = farEndRank(i, j, n_);
            if (k < 0) {
                return true;
            }
            if (startsOutside(i, j, d2)) {
                return true;
            }
            if (count == capacity) {
                const size_t grown = std::max<size_t>(64, capacity * 2);
                auto* larger = static_cast<Candidate*>(tryRealloc(list, grown * sizeof(Candidate)));
                if (larger == nullptr) {
                    reportMemory();
                    return false;
                }
                list = larger;
                capacity = grown;
            }
            list[count++] =
                Candidate{d2, uint32_t(i) * uint32_t(n_) + uint32_t(k), uint16_t(i), uint16_t(j)};
            return true;
        };
        bool ok = true;
        for (int32_t m = 0; m < markedCount_ && ok; ++m) {
            const int32_t i = marked_[m];
            if (grid == nullptr) {
                for (int32_t j = 0; j < n_ && ok; ++j) {
                    ok = push(i, j);
                }
                continue;
            }
            const TriPoint at = points_[i];
            const int32_t ci = grid->columnOf(at.u), ri = grid->rowOf(at.v);
            for (int32_t r = std::max(ri - 1, 0); r <= std::min(ri + 1, grid->rows - 1) && ok;
                 ++r) {
                for (int32_t c = std::max(ci - 1, 0);
                     c <= std::min(ci + 1, grid->columns - 1) && ok; ++c) {
                    if (grid->beyond(r, c, at.u, at.v, to2)) {
                        continue;
                    }
                    const size_t cell = size_t(r) * grid->columns + c;
                    for (int32_t e = grid->start[cell]; e < grid->start[cell + 1] && ok; ++e) {
                        // Only a point inside the band is worth the rest of the tests.
                        const Entry& q = grid->entries[e];
                        const double du = double(q.u) - double(at.u);
                        const double dv = double(q.v) - double(at.v);
                        const double d2 = du * du + dv * dv;
                        if (d2 > from2 && d2 <= to2) {
                            ok = push(i, q.point);
                        }
                    }
                }
            }
        }
        int32_t result = ok ? 0 : -1;
        if (ok) {
            // Taken in order from a heap: usually one of the first passes.
            auto after = [](const Candidate& a, const Candidate& b) {
                return candidateBefore(b, a);
            };
            std::make_heap(list, list + count, after);
            for (size_t left = count; left > 0; --left) {
                std::pop_heap(list, list + left, after);
                const Candidate& c = list[left - 1];
                if (passes(c.i, c.j)) {
                    bestI = c.i;
                    bestJ = c.j;
                    result = 1;
                    break;
                }
            }
        }
        std::free(list);
        return result;
    }

    bool startsOutside(int32_t i, int32_t j, double d2) {
        const double du = double(points_[j].u) - points_[i].u;
        const double dv = double(points_[j].v) - points_[i].v;
        const double length = std::sqrt(d2);
        return leavesOutside(wedges_[i], du, dv, length) ||
               leavesOutside(wedges_[j], -du, -dv, length);
    }

    const TriPoint* points_;
    int32_t n_;
    const uint16_t* marked_;
    int32_t markedCount_;
    LazyWedges& wedges_;
};

// ---- Side grid ----------------------------------------------------------------------------------

// Calls each(row, column) for every cell of a grid (rows from v0, square cells of the size
// given) that the segment from a to b passes through, widened by widen: in each row it crosses,
// from where it enters to where it leaves.
template <class RowOf, class ColumnOf, class Each>
void cellsAlong(TriPoint a, TriPoint b, double widen, double v0, double cell, RowOf rowOf,
                ColumnOf columnOf, Each each) {
    const double au = a.u, av = a.v, bu = b.u, bv = b.v;
    const int32_t r0 = rowOf(std::min(av, bv) - widen), r1 = rowOf(std::max(av, bv) + widen);
    for (int32_t r = r0; r <= r1; ++r) {
        double u0 = std::min(au, bu), u1 = std::max(au, bu);
        if (bv != av && r0 != r1) {
            const double lo = v0 + r * cell - widen, hi = lo + cell + 2.0 * widen;
            const double t0 = std::clamp((lo - av) / (bv - av), 0.0, 1.0);
            const double t1 = std::clamp((hi - av) / (bv - av), 0.0, 1.0);
            const double ua = au + (bu - au) * t0, ub = au + (bu - au) * t1;
            u0 = std::min(ua, ub);
            u1 = std::max(ua, ub);
        }
        const int32_t c0 = columnOf(u0 - widen), c1 = columnOf(u1 + widen);
        for (int32_t c = c0; c <= c1; ++c) {
            each(r, c);
        }
    }
}

// A point is "on" a side for the winding sum when the side subtends nearly a half turn from it,
// which needs it within 0.00055 of the side's length of the side: the widening is ample.
constexpr double kNearSide = 0.002;

// pointInPolygon by the winding number: the angle sum is worked out only for the sides that
// could subtend nearly a half turn (those whose widened box holds the point), where it decides
// "on the outline"; elsewhere the sum is a whole number of turns, the winding number.
int32_t windingPointInPolygon(TriPoint p, const TriPoint* points, int32_t n) {
    if (n <= 0) {
        return 2;
    }
    int32_t winding = 0;
    for (int32_t m = 0; m < n; ++m) {
        const TriPoint a = points[m], b = points[m + 1 < n ? m + 1 : 0];
        const double widen =
            kNearSide * (std::fabs(double(b.u) - a.u) + std::fabs(double(b.v) - a.v));
        if (p.u >= std::min(a.u, b.u) - widen && p.u <= std::max(a.u, b.u) + widen &&
            p.v >= std::min(a.v, b.v) - widen && p.v <= std::max(a.v, b.v) + widen) {
            const float au = a.u - p.u, av = a.v - p.v, bu = b.u - p.u, bv = b.v - p.v;
            if ((au == 0.0f && av == 0.0f) || (bu == 0.0f && bv == 0.0f)) {
                return 0;
            }
            const double d =
                std::atan2(double(bv), double(bu)) - std::atan2(double(av), double(au));
            if (std::fabs(d - kTriPi) < 0.001 || std::fabs(d + kTriPi) < 0.001) {
                return 0;
            }
        }
        const double left =
            (double(b.u) - a.u) * (double(p.v) - a.v) - (double(p.u) - a.u) * (double(b.v) - a.v);
        if (a.v <= p.v) {
            if (b.v > p.v && left > 0.0) {
                ++winding;
            }
        } else if (b.v <= p.v && left < 0.0) {
            --winding;
        }
    }
    return winding == 0 ? 2 : 1;
}

// The sides of a piece, or of a chain's ring over the whole chain (a cut takes the sides of its
// first part away and brings its diagonal in), entered in the cells of a uniform grid along
// their paths, widened by a small part of their length and by the tests' tolerance. It answers
// the two outline-wide tests of a candidate diagonal from the sides near it, with the results of
// the tests over every side: a side whose box misses the candidate's box never crosses it, and
// the winding sum of the midpoint test differs from a multiple of a full turn only near a side,
// where that side is tested as the full sum tests it.
class SideGrid {
public:
    struct Side {
        int32_t from, to;
    };

    // The sides from[k] -> to[k] over the points at; false when they cannot be indexed (not
    // finite, no extent). Throws std::bad_alloc.
    bool build(const TriPoint* at, const std::vector<Side>& sides) {
        at_ = at;
        sides_ = sides;
        alive_.assign(sides.size(), 1);
        stamp_.assign(sides.size(), 0u);
        query_ = 0;
        if (sides.empty()) {
            return false;
        }
        double uMin = at[sides[0].from].u, uMax = uMin, vMin = at[sides[0].from].v, vMax = vMin;
        for (const Side& side : sides) {
            const TriPoint q = at[side.from];
            uMin = std::min<double>(uMin, q.u);
            uMax = std::max<double>(uMax, q.u);
            vMin = std::min<double>(vMin, q.v);
            vMax = std::max<double>(vMax, q.v);
        }
        const double extent = std::max(uMax - uMin, vMax - vMin);
        if (!(extent > 0.0) || !std::isfinite(extent)) {
            return false;
        }
        cell_ = extent / std::ceil(std::sqrt(double(sides.size())));
        uMin_ = uMin - extent * kNearSide;
        vMin_ = vMin - extent * kNearSide;
        columns_ = int32_t((uMax + extent * kNearSide - uMin_) / cell_) + 1;
        rows_ = int32_t((vMax + extent * kNearSide - vMin_) / cell_) + 1;
        const size_t cells = size_t(columns_) * size_t(rows_);
        start_.assign(cells + 1, 0);
        for (int32_t pass = 0; pass < 2; ++pass) {
            for (size_t k = 0; k < sides_.size(); ++k) {
                eachCell(sides_[k], [&](size_t at) {
                    if (pass == 0) {
                        ++start_[at + 1];
                    } else {
                        entries_[fill_[at]++] = int32_t(k);
                    }
                });
            }
            if (pass == 0) {
                for (size_t k = 0; k < cells; ++k) {
                    start_[k + 1] += start_[k];
                }
                entries_.resize(size_t(start_[cells]));
                fill_.assign(start_.begin(), start_.end() - 1);
            }
        }
        added_.assign(cells, {});
        return true;
    }

    // The new side's number.
    int32_t add(int32_t from, int32_t to) {
        const int32_t k = int32_t(sides_.size());
        sides_.push_back(Side{from, to});
        alive_.push_back(1);
        stamp_.push_back(0u);
        eachCell(sides_.back(), [&](size_t at) { added_[at].push_back(k); });
        return k;
    }
    void remove(int32_t k) { alive_[size_t(k)] = 0; }
    // The side the last test that returned true stopped at.
    int32_t hit() const { return hit_; }

    // Calls test(from, to) once for every live side entered in the cells of the box of a and b,
    // until one returns true; whether one did.
    template <class Test> bool anyNear(TriPoint a, TriPoint b, Test test) {
        const int32_t c0 = columnOf(std::min(a.u, b.u)), c1 = columnOf(std::max(a.u, b.u));
        const int32_t r0 = rowOf(std::min(a.v, b.v)), r1 = rowOf(std::max(a.v, b.v));
        return anyIn(c0, c1, r0, r1, test);
    }

    // pointInPolygon over the live sides.
    int32_t pointInPolygon(TriPoint p) {
        const TriPoint* at = at_;
        const int32_t c = columnOf(p.u), r = rowOf(p.v);
        const bool onOutline = anyIn(c, c, r, r, [&](int32_t from, int32_t to) {
            const TriPoint a = at[from], b = at[to];
            // Only a side whose widened box holds p can subtend nearly a half turn from it.
            const double widen =
                kNearSide * (std::fabs(double(b.u) - a.u) + std::fabs(double(b.v) - a.v));
            if (p.u < std::min(a.u, b.u) - widen || p.u > std::max(a.u, b.u) + widen ||
                p.v < std::min(a.v, b.v) - widen || p.v > std::max(a.v, b.v) + widen) {
                return false;
            }
            const float au = a.u - p.u, av = a.v - p.v, bu = b.u - p.u, bv = b.v - p.v;
            if ((au == 0.0f && av == 0.0f) || (bu == 0.0f && bv == 0.0f)) {
                return true;
            }
            const double d =
                std::atan2(double(bv), double(bu)) - std::atan2(double(av), double(au));
            return std::fabs(d - kTriPi) < 0.001 || std::fabs(d + kTriPi) < 0.001;
        });
        if (onOutline) {
            return 0;
        }
        // The winding number by the sides crossing a ray from p, cast towards the nearest edge
        // of the grid. Off the outline p lies on no side's line but within rounding far below
        // the outline test's tolerance, so every side that crosses the ray's line crosses it on
        // one side of p, and any ray gives the winding number (up to its sign).
        const int32_t toRight = columns_ - 1 - c, toLeft = c, toTop = rows_ - 1 - r, toBottom = r;
        const int32_t fewest = std::min({toRight, toLeft, toTop, toBottom});
        int32_t winding = 0;
        auto cross = [&](TriPoint a, TriPoint b) {
            return (double(b.u) - a.u) * (double(p.v) - a.v) -
                   (double(p.u) - a.u) * (double(b.v) - a.v);
        };
        if (fewest == toRight || fewest == toLeft) {
            const bool right = fewest == toRight;
            anyIn(right ? c : 0, right ? columns_ - 1 : c, r, r, [&](int32_t from, int32_t to) {
                const TriPoint a = at[from], b = at[to];
                const double left = cross(a, b);
                if (a.v <= p.v) {
                    if (b.v > p.v && (right ? left > 0.0 : left < 0.0)) {
                        ++winding;
                    }
                } else if (b.v <= p.v && (right ? left < 0.0 : left > 0.0)) {
                    --winding;
                }
                return false;
            });
        } else {
            const bool up = fewest == toTop;
            anyIn(c, c, up ? r : 0, up ? rows_ - 1 : r, [&](int32_t from, int32_t to) {
                const TriPoint a = at[from], b = at[to];
                const double left = cross(a, b);
                if (a.u <= p.u) {
                    if (b.u > p.u && (up ? left < 0.0 : left > 0.0)) {
                        ++winding;
                    }
                } else if (b.u <= p.u && (up ? left > 0.0 : left < 0.0)) {
                    --winding;
                }
                return false;
            });
        }
        return winding == 0 ? 2 : 1;
    }

private:
    int32_t columnOf(double u) const {
        const double c = std::floor((u - uMin_) / cell_);
        return int32_t(std::clamp(c, 0.0, double(columns_ - 1)));
    }
    int32_t rowOf(double v) const {
        const double r = std::floor((v - vMin_) / cell_);
        return int32_t(std::clamp(r, 0.0, double(rows_ - 1)));
    }
    // Every cell the side passes through, widened so that a point "on" the side for the winding
    // sum and a crossing within the tests' absolute tolerance fall in its cells: a long
    // slanting side is not entered over its whole box.
    template <class Each> void eachCell(const Side& side, Each each) const {
        const TriPoint a = at_[side.from], b = at_[side.to];
        const double widen =
            kNearSide * (std::fabs(double(b.u) - a.u) + std::fabs(double(b.v) - a.v)) +
            4.0 * kLineTolerance;
        cellsAlong(
            a, b, widen, vMin_, cell_, [&](double v) { return rowOf(v); },
            [&](double u) { return columnOf(u); },
            [&](int32_t r, int32_t c) { each(size_t(r) * columns_ + c); });
    }
    template <class Test> bool visit(int32_t k, Test& test) {
        if (!alive_[size_t(k)] || stamp_[size_t(k)] == query_) {
            return false;
        }
        stamp_[size_t(k)] = query_;
        hit_ = k;
        return test(sides_[size_t(k)].from, sides_[size_t(k)].to);
    }
    template <class Test> bool anyIn(int32_t c0, int32_t c1, int32_t r0, int32_t r1, Test test) {
        if (++query_ == 0) {
            std::fill(stamp_.begin(), stamp_.end(), 0u);
            query_ = 1;
        }
        for (int32_t r = r0; r <= r1; ++r) {
            for (int32_t c = c0; c <= c1; ++c) {
                const size_t at = size_t(r) * columns_ + c;
                for (int32_t e = start_[at]; e < start_[at + 1]; ++e) {
                    if (visit(entries_[size_t(e)], test)) {
                        return true;
                    }
                }
                for (const int32_t k : added_[at]) {
                    if (visit(k, test)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    const TriPoint* at_ = nullptr;
    int32_t hit_ = -1;
    std::vector<Side> sides_;
    std::vector<uint8_t> alive_;
    std::vector<uint32_t> stamp_;
    uint32_t query_ = 0;
    double uMin_ = 0, vMin_ = 0, cell_ = 1;
    int32_t columns_ = 0, rows_ = 0;
    std::vector<int32_t> start_, entries_, fill_; // the sides at build, cell by cell
    std::vector<std::vector<int32_t>> added_;     // the diagonals since, by cell
};

// ---- The search along a chain of pieces
// ----------------------------------------------------------
//
// Cutting a piece along its diagonal leaves the second part with every side of the piece but
// those of the first part, and the first part is finished before the second comes. A candidate
// of the second part whose box stays clear of the first part's box (widened as the side index
// widens sides) meets the same sides, has its midpoint inside or outside alike and the same
// corners at its ends: it fails again where it failed, and the search of the second part goes
// on from where that of the piece stopped. Only candidates near the first part are gathered
// again. Each marked corner gathers its own candidates, nearest first, only as far as the
// shortest candidate taken so far reaches: a long first cut needs every corner to look that far,
// but no corner looks farther than the cut. The candidates come out by length from the corners
// and from one heap of those waiting again; equal lengths are ordered by the enumeration order of
// the piece at hand when they come out, so that the diagonal chosen is always the one the search
// of the piece alone would choose.

} // namespace

struct TriChain {
    TriVertex** vertices = nullptr; // the triangulator's, for their concave marks
    bool markedAt(int32_t v) const { return vertices[v]->concave != 0; }
    struct Waiting {
        double length2;
        uint16_t i, j; // vertex indexes, i marked when gathered
    };
    struct After {
        bool operator()(const Waiting& a, const Waiting& b) const { return a.length2 > b.length2; }
    };

    bool pending = false; // a second part is expected
    int32_t n = 0;        // entries of the piece at hand
    int32_t turning = 0;
    std::vector<TriPoint> at; // every vertex projected
    std::vector<uint8_t> alive, wedgeKnown;
    std::vector<int32_t> previous, next, position;
    std::vector<CornerWedge> wedges;
    std::vector<Waiting> heap;
    double baseCell = 0.0;
    double uMin = 0.0, vMin = 0.0, width = 0.0, height = 0.0;
    // The piece's vertices in the cells of a uniform grid over its box.
    double gridCell = 0.0, gridMargin = 0.0, cornerSlack = 0.0;
    int32_t columns = 0, rows = 0;
    // Each cell's live vertices from cellStart to cellEnd: a vertex cut away leaves its cell the
    // next time the cell is read.
    std::vector<int32_t> cellStart, cellEnd;
    std::vector<uint16_t> cellVertex;
    // Each entry's coordinates beside it, so that a ring's walk reads its cells in order.
    std::vector<double> cellU, cellV;
    // The columns of the cells that hold vertices in each row from rowStart, the rows of those
    // in each column from columnStart.
    std::vector<int32_t> rowStart, rowCells, columnStart, columnCells;
    // Each marked corner gathers its candidates nearest cells first, as the search needs them:
    // rings[v] squares of cells around v's cell have been gathered (0: none), which holds every
    // candidate from v no longer than reach2[v], the distance to the cells beyond. What a
    // corner gathered waits in its own heap; the corners wait in one heap by the sooner of their
    // shortest candidate that is sure to be their shortest and their reach (the next ring is
    // due), so that every candidate as short as the one taken waits and a corner cut away takes
    // its candidates with it.
    struct Near {
        double length2;
        int32_t j;
    };
    // A corner's candidates lie by length from nearHead[v] on (those before it have been taken
    // or dropped): a ring's come mostly beyond those gathered before, so that they are sorted
    // and merged in from the end, and taking the shortest is a step.
    struct ShorterNear {
        bool operator()(const Near& a, const Near& b) const { return a.length2 < b.length2; }
    };
    struct Corner {
        double key;
        int32_t v;
        bool due; // the next ring is due at key, else its shortest candidate has that length
    };
    struct LaterCorner {
        bool operator()(const Corner& a, const Corner& b) const { return a.key > b.key; }
    };
    // Room for a corner's first rings at once.
    static constexpr size_t kNearRoom = 32;
    std::vector<int32_t> rings;
    std::vector<double> reach2;
    std::vector<std::vector<Near>> nearOf;
    std::vector<int32_t> nearHead;
    std::vector<Near> ringNear; // the ring being gathered
    int32_t widestRing = 0;
    std::vector<Corner> corners;
    bool gathered = false; // the corners of the piece wait
    // The box of the first part of the last cut, widened.
    double boxU0 = 0, boxU1 = 0, boxV0 = 0, boxV1 = 0;
    bool regather = false;

    // Held as a ring: the second part of the last cut is the ring itself, its entries from
    // start along next, so that no piece is copied, projected or examined whole. The ends of
    // the last cut are the only corners that changed.
    bool ring = false;
    int32_t ringCount = 0, start = -1;
    bool counterClockwise = false;
    // The ring's own corner flags (the pieces cut off in between work out theirs) and the
    // number of corners that are not convex.
    std::vector<uint8_t> flag;
    int32_t concave = 0;
    // The position of a vertex in the piece is the number of live entries from start to it
    // along the list the ring began with: counted by a Fenwick tree over that list.
    std::vector<int32_t> order, tree;
    std::vector<uint16_t> byHeight; // the ring's vertices by v, for the lowest corner
    size_t lowestAt = 0;
    SideGrid sides;
    std::vector<int32_t> sideOf; // the live side from each vertex
    // The doubled area of the ring, kept up to date, and the sum of the sizes of every term
    // ever added to it and updates made, which bound its rounding.
    double area2 = 0.0, areaTerms = 0.0;
    int32_t areaUpdates = 0;

    void treeAdd(int32_t x, int32_t d) {
        for (size_t k = size_t(x) + 1; k < tree.size(); k += k & (~k + 1)) {
            tree[k] += d;
        }
    }
    // Live entries whose place in the starting list is before x.
    int32_t treeBefore(int32_t x) const {
        int32_t sum = 0;
        for (size_t k = size_t(x); k > 0; k -= k & (~k + 1)) {
            sum += tree[k];
        }
        return sum;
    }
    int32_t positionOf(int32_t v) const {
        const int32_t d = treeBefore(order[v]) - treeBefore(order[start]);
        return d < 0 ? d + ringCount : d;
    }
    double term(int32_t a, int32_t b) const {
        return double(at[a].u) * at[b].v - double(at[b].u) * at[a].v;
    }

    // The candidates that were taken out and failed, entered in the cells of a fine grid along
    // their path: after a cut only those that pass near it are worth trying again (a
    // candidate that stays clear of the cut's box by more than the tolerances of the tests
    // meets the same sides, has its midpoint inside or outside alike and the same corners at its
    // ends), the others wait in the heap already.
    struct Failed {
        Waiting w;
        bool live;
    };
    std::vector<Failed> failed;
    std::vector<std::vector<int32_t>> failedCells;
    int32_t failedColumns = 0, failedRows = 0;
    double failedCell = 1.0, nearCut = 0.0;
    void forgetCandidates() {
        forgetWaiting();
        failed.clear();
        for (std::vector<int32_t>& list : blockedBy) {
            list.clear();
        }
        ringFailures = false;
        for (std::vector<int32_t>& cell : failedCells) {
            cell.clear();
        }
        corners.clear();
        gathered = false;
    }
    void startFailed() {
        failed.clear();
        blockedBy.clear();
        ringFailures = false;
        failedCell = baseCell;
        failedColumns = int32_t(width / failedCell) + 1;
        failedRows = int32_t(height / failedCell) + 1;
        failedCells.assign(size_t(failedColumns) * failedRows, {});
        // Beyond the tests' absolute tolerance and the rounding of their arithmetic.
        nearCut = 8.0 * kLineTolerance +
                  1e-4 * std::max({std::fabs(uMin), std::fabs(vMin), std::fabs(uMin + width),
                                   std::fabs(vMin + height)});
    }
    int32_t failedColumnOf(double u) const {
        return std::clamp(int32_t(std::floor((u - uMin) / failedCell)), 0, failedColumns - 1);
    }
    int32_t failedRowOf(double v) const {
        return std::clamp(int32_t(std::floor((v - vMin) / failedCell)), 0, failedRows - 1);
    }
    void fail(const Waiting& w) {
        const int32_t k = int32_t(failed.size());
        failed.push_back(Failed{w, true});
        cellsAlong(
            at[w.i], at[w.j], nearCut, vMin, failedCell, [&](double v) { return failedRowOf(v); },
            [&](double u) { return failedColumnOf(u); },
            [&](int32_t r, int32_t c) { failedCells[size_t(r) * failedColumns + c].push_back(k); });
    }
    // In the ring a failure can say what must change first: the side it crosses must go, or
    // a corner at one of its ends must change (it left that corner outside).
    std::vector<std::vector<int32_t>> blockedBy; // by side of the ring
    bool ringFailures = false;
    void failOnSide(const Waiting& w, int32_t side) {
        const int32_t k = int32_t(failed.size());
        failed.push_back(Failed{w, true});
        if (blockedBy.size() <= size_t(side)) {
            blockedBy.resize(size_t(side) + 1);
        }
        blockedBy[size_t(side)].push_back(k);
        ringFailures = true;
    }
    void retry(std::vector<int32_t>& list) {
        for (const int32_t k : list) {
            Failed& f = failed[size_t(k)];
            if (f.live && alive[f.w.i] && alive[f.w.j]) {
                push(f.w.length2, f.w.i, f.w.j);
            }
            f.live = false;
        }
        list.clear();
    }
    // Before the ring's sides are numbered afresh: what waits on them waits for a cut near it
    // (the corners keep their vertices).
    void demoteRingFailures() {
        if (!ringFailures) {
            return;
        }
        for (std::vector<int32_t>& list : blockedBy) {
            for (const int32_t k : list) {
                if (failed[size_t(k)].live) {
                    failed[size_t(k)].live = false;
                    fail(failed[size_t(k)].w);
                }
            }
            list.clear();
        }
        ringFailures = false;
    }
    // Whether the candidate's path comes within nearCut of the cut's box (clipped against it).
    bool passesNearCut(const Waiting& w) const {
        const double au = at[w.i].u, av = at[w.i].v;
        const double du = double(at[w.j].u) - au, dv = double(at[w.j].v) - av;
        const double m = nearCut;
        double t0 = 0.0, t1 = 1.0;
        auto clip = [&](double p, double q) {
            if (p == 0.0) {
                return q >= 0.0;
            }
            const double t = q / p;
            if (p < 0.0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
            return t0 <= t1;
        };
        return clip(-du, au - (boxU0 - m)) && clip(du, (boxU1 + m) - au) &&
               clip(-dv, av - (boxV0 - m)) && clip(dv, (boxV1 + m) - av);
    }
    // The failed candidates that pass near the cut, back into the heap.
    void retryNearCut() {
        const int32_t c0 = failedColumnOf(boxU0 - nearCut), c1 = failedColumnOf(boxU1 + nearCut);
        const int32_t r0 = failedRowOf(boxV0 - nearCut), r1 = failedRowOf(boxV1 + nearCut);
        for (int32_t r = r0; r <= r1; ++r) {
            for (int32_t col = c0; col <= c1; ++col) {
                std::vector<int32_t>& cell = failedCells[size_t(r) * failedColumns + col];
                size_t kept = 0;
                for (const int32_t k : cell) {
                    Failed& f = failed[size_t(k)];
                    if (!f.live || !alive[f.w.i] || !alive[f.w.j]) {
                        f.live = false; // never again
                        continue;
                    }
                    if (!passesNearCut(f.w)) {
                        cell[kept++] = k;
                        continue;
                    }
                    f.live = false;
                    push(f.w.length2, f.w.i, f.w.j);
                }
                cell.resize(kept);
            }
        }
    }

    int32_t columnOf(double u) const {
        return std::clamp(int32_t((u - uMin) / gridCell), 0, columns - 1);
    }
    int32_t rowOf(double v) const {
        return std::clamp(int32_t((v - vMin) / gridCell), 0, rows - 1);
    }
    // The vertices of the piece that starts the chain: no other vertex joins it later.
    void buildGrid(const uint16_t* list, int32_t n, double cell) {
        gridCell = cell;
        columns = int32_t(width / cell) + 1;
        rows = int32_t(height / cell) + 1;
        // Far above the rounding of a vertex's cell and of the cells' edges.
        gridMargin = 1e-9 * (std::fabs(uMin) + std::fabs(vMin) + width + height + cell);
        cornerSlack = 1e-12 * (std::fabs(uMin) + std::fabs(vMin) + width + height);
        const size_t cells = size_t(columns) * rows;
        cellStart.assign(cells + 1, 0);
        cellVertex.resize(size_t(n));
        cellU.resize(size_t(n));
        cellV.resize(size_t(n));
        auto cellAt = [&](int32_t v) {
            return size_t(rowOf(at[v].v)) * columns + columnOf(at[v].u);
        };
        for (int32_t p = 0; p < n; ++p) {
            ++cellStart[cellAt(list[p]) + 1];
        }
        for (size_t c = 0; c < cells; ++c) {
            cellStart[c + 1] += cellStart[c];
        }
        cellEnd.assign(cellStart.begin(), cellStart.end() - 1);
        for (int32_t p = 0; p < n; ++p) {
            const int32_t e = cellEnd[cellAt(list[p])]++;
            cellVertex[size_t(e)] = list[p];
            cellU[size_t(e)] = at[list[p]].u;
            cellV[size_t(e)] = at[list[p]].v;
        }
        // An outline leaves most cells empty: the cells that hold vertices, row by row and
        // column by column.
        rowStart.assign(size_t(rows) + 1, 0);
        columnStart.assign(size_t(columns) + 1, 0);
        for (int32_t row = 0; row < rows; ++row) {
            for (int32_t col = 0; col < columns; ++col) {
                if (cellEnd[size_t(row) * columns + col] > cellStart[size_t(row) * columns + col]) {
                    ++rowStart[size_t(row) + 1];
                    ++columnStart[size_t(col) + 1];
                }
            }
        }
        for (int32_t row = 0; row < rows; ++row) {
            rowStart[size_t(row) + 1] += rowStart[size_t(row)];
        }
        for (int32_t col = 0; col < columns; ++col) {
            columnStart[size_t(col) + 1] += columnStart[size_t(col)];
        }
        rowCells.resize(size_t(rowStart[size_t(rows)]));
        columnCells.resize(rowCells.size());
        std::vector<int32_t> rowFill(rowStart.begin(), rowStart.end() - 1);
        std::vector<int32_t> columnFill(columnStart.begin(), columnStart.end() - 1);
        for (int32_t row = 0; row < rows; ++row) {
            for (int32_t col = 0; col < columns; ++col) {
                if (cellEnd[size_t(row) * columns + col] > cellStart[size_t(row) * columns + col]) {
                    rowCells[size_t(rowFill[size_t(row)]++)] = col;
                    columnCells[size_t(columnFill[size_t(col)]++)] = row;
                }
            }
        }
    }
    // Calls each(x, d, e) for every live vertex x (entry e) of the cells d rings of cells around
    // (c, r), d from d0 to d1, but those of the cells that skip(row, column) passes by.
    template <class Skip, class Each>
    void eachInRings(int32_t c, int32_t r, int32_t d0, int32_t d1, Skip skip, Each each) {
        auto visit = [&](int32_t row, int32_t col, int32_t d) {
            const size_t cell = size_t(row) * columns + col;
            int32_t end = cellEnd[cell];
            if (end == cellStart[cell] || skip(row, col)) {
                return;
            }
            // each() leaves the cells and the live marks as they are.
            uint16_t* const vertex = cellVertex.data();
            double* const u = cellU.data();
            double* const v = cellV.data();
            const uint8_t* const live = alive.data();
            for (int32_t e = cellStart[cell]; e < end;) {
                const int32_t x = vertex[e];
                if (!live[x]) {
                    --end;
                    vertex[e] = vertex[end];
                    u[e] = u[end];
                    v[e] = v[end];
                    continue;
                }
                each(x, d, e);
                ++e;
            }
            cellEnd[cell] = end;
        };
        // The held cells of a run of a row (or a column) from lo to hi.
        auto run = [&](const std::vector<int32_t>& start, const std::vector<int32_t>& held,
                       int32_t line, int32_t lo, int32_t hi, auto cellAt) {
            const auto first = held.begin() + start[size_t(line)];
            const auto last = held.begin() + start[size_t(line) + 1];
            for (auto at = std::lower_bound(first, last, lo); at != last && *at <= hi; ++at) {
                cellAt(*at);
            }
        };
        for (int32_t d = d0; d <= d1; ++d) {
            const int32_t c0 = std::max(c - d, 0), c1 = std::min(c + d, columns - 1);
            const int32_t r0 = std::max(r - d + 1, 0), r1 = std::min(r + d - 1, rows - 1);
            // The rows above and below, whole, then the columns left and right between them;
            // ring 0 is the cell itself.
            for (int32_t side = 0; side < (d > 0 ? 2 : 1); ++side) {
                const int32_t row = side == 0 ? r - d : r + d;
                if (row >= 0 && row < rows) {
                    run(rowStart, rowCells, row, c0, c1, [&](int32_t col) { visit(row, col, d); });
                }
                const int32_t col = side == 0 ? c - d : c + d;
                if (d > 0 && col >= 0 && col < columns) {
                    run(columnStart, columnCells, col, r0, r1,
                        [&](int32_t row) { visit(row, col, d); });
                }
            }
        }
    }
    // How the directions from a into the cell (widened by the grid's margin) meet the corner w,
    // as leavesOutside tells for each vertex in it: the cross products are linear in the
    // direction, so that their extremes lie at the cell's corners, and the tolerance is taken at
    // the cell's farthest corner, with margins far above their rounding.
    enum class CellSide { kMixed, kOutside, kInside };
    CellSide cellSide(const CornerWedge& w, TriPoint a, int32_t row, int32_t col) const {
        if (w.kind == 0) {
            return CellSide::kInside;
        }
        const double u0 = uMin + col * gridCell - gridMargin - a.u;
        const double v0 = vMin + row * gridCell - gridMargin - a.v;
        const double u1 = uMin + (col + 1) * gridCell + gridMargin - a.u;
        const double v1 = vMin + (row + 1) * gridCell + gridMargin - a.v;
        double eHigh = -std::numeric_limits<double>::infinity(), fHigh = eHigh;
        double eLow = std::numeric_limits<double>::infinity(), fLow = eLow, far2 = 0.0;
        for (const double du : {u0, u1}) {
            for (const double dv : {v0, v1}) {
                const double fromE = cross2(w.ex, w.ey, du, dv);
                const double toF = cross2(du, dv, w.fx, w.fy);
                eHigh = std::max(eHigh, fromE);
                eLow = std::min(eLow, fromE);
                fHigh = std::max(fHigh, toF);
                fLow = std::min(fLow, toF);
                far2 = std::max(far2, du * du + dv * dv);
            }
        }
        const double slack = 1e-9 * std::sqrt(far2) + cornerSlack;
        const double limit = -kWedgeTolerance * std::sqrt(far2) - slack;
        const bool eOut = eHigh < limit, fOut = fHigh < limit;
        const bool eIn = eLow > slack, fIn = fLow > slack;
        if (w.kind > 0) { // convex: inside only between e and f
            return eOut || fOut ? CellSide::kOutside
                                : (eIn && fIn ? CellSide::kInside : CellSide::kMixed);
        }
        return eOut && fOut ? CellSide::kOutside
                            : (eIn || fIn ? CellSide::kInside : CellSide::kMixed);
    }
    void addCorner(int32_t v) {
        rings[v] = 0;
        reach2[v] = -1.0;
        nearOf[v].clear();
        nearOf[v].reserve(kNearRoom);
        nearHead[v] = 0;
        Corner next;
        if (nextOf(v, next)) {
            corners.push_back(next);
            std::push_heap(corners.begin(), corners.end(), LaterCorner());
        }
    }
    // What the corner waits for now (its candidates to a vertex cut away are dropped); false
    // for a corner that gathered everything and has nothing left.
    bool nextOf(int32_t v, Corner& next) {
        const std::vector<Near>& near = nearOf[v];
        size_t head = size_t(nearHead[v]);
        while (head < near.size() && !alive[near[head].j]) {
            ++head;
        }
        nearHead[v] = int32_t(head);
        if (head < near.size() && near[head].length2 <= reach2[v]) {
            next = Corner{near[head].length2, v, false};
        } else if (reach2[v] < std::numeric_limits<double>::infinity()) {
            next = Corner{reach2[v], v, true};
        } else {
            return false;
        }
        return true;
    }
    // The corner at the top of the heap of corners goes on to what it waits for next: it sinks
    // to its place, or leaves the heap.
    void requeueTop(int32_t v) {
        Corner next;
        if (!nextOf(v, next)) {
            dropTop();
            return;
        }
        const size_t count = corners.size();
        size_t at = 0;
        for (;;) {
            size_t child = 2 * at + 1;
            if (child >= count) {
                break;
            }
            if (child + 1 < count && corners[child + 1].key < corners[child].key) {
                ++child;
            }
            if (!(corners[child].key < next.key)) {
                break;
            }
            corners[at] = corners[child];
            at = child;
        }
        corners[at] = next;
    }
    void dropTop() {
        std::pop_heap(corners.begin(), corners.end(), LaterCorner());
        corners.pop_back();
    }
    // The corner at the top of the heap of corners takes its next step: its next ring of cells,
    // or its shortest candidate into the group.
    void stepTop(std::vector<Waiting>& group) {
        const Corner top = corners.front();
        if (!alive[top.v]) {
            nearOf[top.v].clear();
            nearHead[top.v] = 0;
            dropTop();
            return;
        }
        if (top.due) {
            gatherRing(top.v);
        } else {
            const Near taken = nearOf[top.v][size_t(nearHead[top.v]++)];
            group.push_back(Waiting{taken.length2, uint16_t(top.v), uint16_t(taken.j)});
        }
        requeueTop(top.v);
    }
    // The next ring of cells around the marked vertex v, and its reach.
    void gatherRing(int32_t v) {
        const TriPoint a = at[v];
        const int32_t c = columnOf(a.u), r = rowOf(a.v), k = rings[v];
        const CornerWedge& w = wedgeOf(v);
        ringNear.clear();
        CellSide side = CellSide::kMixed;
        auto outside = [&](int32_t row, int32_t col) {
            side = cellSide(w, a, row, col);
            return side == CellSide::kOutside;
        };
        const double* const cu = cellU.data();
        const double* const cv = cellV.data();
        // The walk's own values held in the closure, not read again after every store.
        eachInRings(c, r, k, k, outside,
                    [&, cu, cv, au = double(a.u), av = double(a.v), own = k == 0 ? v : -1](
                        int32_t j, int32_t, int32_t e) {
            if (j == own) {
                return;
            }
            const double du = cu[e] - au, dv = cv[e] - av;
            const double d2 = du * du + dv * dv;
            // The search tries a candidate only once it keeps both corners inside, as
            // leavesOutside tells; most of the others leave v's corner outside.
            if (side == CellSide::kInside || !clearlyLeavesOutside(w, du, dv, d2)) {
                ringNear.push_back(Near{d2, j});
            }
        });
        mergeNear(v);
        rings[v] = k + 1;
        widestRing = std::max(widestRing, k + 1);
        // A vertex of a cell not gathered lies beyond an edge of the square inside the grid.
        double reach = std::numeric_limits<double>::infinity();
        if (c - k > 0) {
            reach = std::min(reach, a.u - (uMin + (c - k) * gridCell));
        }
        if (c + k < columns - 1) {
            reach = std::min(reach, uMin + (c + k + 1) * gridCell - a.u);
        }
        if (r - k > 0) {
            reach = std::min(reach, a.v - (vMin + (r - k) * gridCell));
        }
        if (r + k < rows - 1) {
            reach = std::min(reach, vMin + (r + k + 1) * gridCell - a.v);
        }
        if (reach < std::numeric_limits<double>::infinity()) {
            reach -= gridMargin;
            reach = reach > 0.0 ? reach * reach : -1.0;
        }
        reach2[v] = reach;
    }
    // The ring just gathered into v's candidates, by length.
    void mergeNear(int32_t v) {
        if (ringNear.empty()) {
            return;
        }
        std::vector<Near>& near = nearOf[v];
        size_t head = size_t(nearHead[v]);
        if (head > 0 && 2 * head >= near.size()) {
            near.erase(near.begin(), near.begin() + std::ptrdiff_t(head));
            head = 0;
            nearHead[v] = 0;
        }
        std::sort(ringNear.begin(), ringNear.end(), ShorterNear());
        const size_t old = near.size();
        near.resize(old + ringNear.size());
        // From the end: the longest of both goes last.
        size_t a = old, b = ringNear.size(), out = near.size();
        while (b > 0) {
            if (a > head && ringNear[b - 1].length2 < near[a - 1].length2) {
                near[--out] = near[--a];
            } else {
                near[--out] = ringNear[--b];
            }
        }
    }
    const CornerWedge& wedgeOf(int32_t v) {
        if (!wedgeKnown[v]) {
            const TriPoint three[3] = {at[previous[v]], at[v], at[next[v]]};
            wedges[v] = wedgeAt(three, 3, turning, 1);
            wedgeKnown[v] = 1;
        }
        return wedges[v];
    }
    // A candidate that leaves the corner at its marked end outside waits in no heap (one that
    // leaves only its far corner outside is dropped when taken): only a change of that corner
    // can let it pass, and a cut gathers the candidates of the corners it changes.
    // The ends of the last cut as they were before it: their corners and concave marks. A
    // candidate waits in the heap (or has been tried) when it kept its corners inside as they
    // were; a cut changes the corners at its ends only.
    struct CutEnd {
        int32_t v = -1;
        bool marked = false;
        CornerWedge before{};
    };
    CutEnd ends[2];
    void noteEnds(int32_t a, int32_t b) {
        ends[0] = CutEnd{a, markedAt(a), wedgeOf(a)};
        ends[1] = CutEnd{b, markedAt(b), wedgeOf(b)};
    }
    // The candidates gathered with the end at one end that now keep their corners inside and
    // did not before; an end marked by the cut gathers its own as every corner does.
    void gatherAround(const CutEnd& end, int32_t other) {
        const int32_t v = end.v;
        if (v < 0 || !alive[v]) {
            return;
        }
        const TriPoint b = at[v];
        const CornerWedge& now = wedgeOf(v);
        // Entering means no corner outside now, and the corner at v outside before (unless v
        // was not marked): the far corner has not changed, so it cannot have been the one.
        auto entering = [&](int32_t i, int32_t j, double d2, bool fresh) {
            const bool atI = i == v;
            const double du = double(at[j].u) - at[i].u;
            const double dv = double(at[j].v) - at[i].v;
            const double ld = std::sqrt(d2);
            // (su, sv): the direction leaving v.
            const double su = atI ? du : -du, sv = atI ? dv : -dv;
            if (!fresh && !leavesOutside(end.before, su, sv, ld)) {
                return;
            }
            if (leavesOutside(now, su, sv, ld) ||
                leavesOutside(wedgeOf(atI ? j : i), -su, -sv, ld)) {
                return;
            }
            push(d2, i, j);
        };
        const bool markedNow = markedAt(v);
        const bool fresh = markedNow && !end.marked;
        if (fresh) {
            addCorner(v);
        }
        // A corner the cut only narrowed lets nothing in.
        if (cornerOnlyNarrowed(end.before, now)) {
            return;
        }
        // (v, x) has been gathered when x's cell lies within v's rings, (x, v) when v's lies
        // within x's.
        const int32_t own = markedNow && !fresh ? rings[v] : 0;
        const int32_t reach = std::max(own, widestRing) - 1;
        if (reach < 0) {
            return;
        }
        auto none = [](int32_t, int32_t) { return false; };
        eachInRings(columnOf(b.u), rowOf(b.v), 0, reach, none, [&](int32_t x, int32_t d, int32_t) {
            if (x == v || x == other) {
                return;
            }
            if (d < own) {
                entering(v, x, length2(b, at[x]), false);
            }
            if (markedAt(x) && d < rings[x]) {
                entering(x, v, length2(at[x], b), false);
            }
        });
    }
    // The ends of a cut become neighbours; the first part's box (from u0 to u1, v0 to v1) is
    // widened as the side grid widens sides.
    void join(int32_t lo, int32_t hi, double u0, double u1, double v0, double v1) {
        const double widen =
            kNearSide * ((u1 - u0) + (v1 - v0)) +
            1e-6 * std::max({std::fabs(u0), std::fabs(u1), std::fabs(v0), std::fabs(v1)});
        boxU0 = u0 - widen;
        boxU1 = u1 + widen;
        boxV0 = v0 - widen;
        boxV1 = v1 + widen;
        next[lo] = hi;
        previous[hi] = lo;
        wedgeKnown[lo] = 0;
        wedgeKnown[hi] = 0;
        pending = true;
        regather = true;
    }
    void push(double d2, int32_t i, int32_t j) {
        heap.push_back(Waiting{d2, uint16_t(i), uint16_t(j)});
        std::push_heap(heap.begin(), heap.end(), After());
    }
    bool nothingWaits() const { return heap.empty(); }
    // The shortest length waiting; nothingWaits() must be false.
    double shortestWaiting() const { return heap.front().length2; }
    Waiting takeShortest() {
        std::pop_heap(heap.begin(), heap.end(), After());
        const Waiting w = heap.back();
        heap.pop_back();
        return w;
    }
    void forgetWaiting() { heap.clear(); }
};

namespace {

// Pieces smaller than this are tested side by side, and so are the first candidates of a piece.
constexpr int32_t kIndexedPiece = 48;
// What a candidate's test found (a number from 0 on: the side of the ring that it crosses, which
// must go before the candidate can pass).
constexpr int32_t kPassed = -1;
constexpr int32_t kFailedNearCut = -2; // tried again when a cut comes near it
constexpr int32_t kFailedForGood = -3; // its midpoint lies outside, as it will in every part
// First parts from this size on are searched as chains of their own.
constexpr int32_t kChainedPiece = 32;
constexpr int32_t kFullTestsBeforeIndex = 4;
// The cells the corners gather from, in cells of a chain's failed-candidate grid (about four
// vertices a cell on average).
constexpr double kCornerCells = 1.5;

} // namespace

void Qvc_Triangulator::failAllocationAfter(int32_t n) {
    failCountdown = n;
}

// ---- Feeding ------------------------------------------------------------------------------------

void Qvc_Triangulator::init() {
    release();
    gridRows_ = 0;
    gridColumns_ = 0;
    rowsClosed = 0;
    columnsClosed = 0;
    mode_ = 0;
    axis_ = kAxisNone;
}

bool Qvc_Triangulator::addIndex(uint16_t vertex) {
    if (!roomForOne(outline_, outlineCapacity_, outlineRoom_, outlineCount_, kIndexStep)) {
        return false;
    }
    outline_[outlineCount_++] = vertex;
    return true;
}

int32_t Qvc_Triangulator::addVertex(float x, float y, float z) {
    if (!roomForOne(vertices_, vertexCapacity_, vertexRoom_, vertexCount_, kVertexStep)) {
        return -1;
    }
    auto* vertex = allocationFails() ? nullptr : new (std::nothrow) TriVertex{x, y, z, 0};
    if (vertex == nullptr) {
        reportMemory();
        return -1;
    }
    if (!addIndex(vertexCount_)) {
        delete vertex;
        return -1;
    }
    vertices_[vertexCount_] = vertex;
    return vertexCount_++;
}

int32_t Qvc_Triangulator::addFaceCorner(int32_t corner, int32_t value) {
    if (corner < 0 || corner > 3) {
        return 0;
    }
    if (corner == 0) {
        if (!roomForOne(faces_, faceCapacity_, faceRoom_, faceCount_, kFaceStep)) {
            return 0;
        }
        faces_[faceCount_++] = TriFace{{value, 0, 0, 0}};
        return 1;
    }
    if (faceCount_ == 0) {
        return 0;
    }
    faces_[faceCount_ - 1].corners[corner] = value;
    return 1;
}

// ---- Reading ------------------------------------------------------------------------------------

int32_t Qvc_Triangulator::getTriangle(int32_t index, Vector3& a, Vector3& b, Vector3& c) const {
    if (index < 0 || index >= triangleCount_) {
        return 0;
    }
    const TriTriangle& t = triangles_[index];
    a = positionOf(*vertices_[t.corners[0]]);
    b = positionOf(*vertices_[t.corners[1]]);
    c = positionOf(*vertices_[t.corners[2]]);
    return 1;
}

uint16_t Qvc_Triangulator::getEdgeMask(int32_t index) const {
    if (index < 0 || index >= triangleCount_) {
        return 0;
    }
    return triangles_[index].mask;
}

int32_t Qvc_Triangulator::getVertex(int32_t index, Vector3& out) const {
    if (index < 0 || index >= vertexCount_) {
        return 0;
    }
    out = positionOf(*vertices_[index]);
    return 1;
}

// ---- Release ------------------------------------------------------------------------------------

void Qvc_Triangulator::release() {
    releaseVertices();
    releaseIndices();
    releaseTriangles();
    releaseFaces();
}

void Qvc_Triangulator::releaseVertices() {
    for (uint16_t i = 0; i < vertexCount_; ++i) {
        delete vertices_[i];
    }
    std::free(vertices_);
    vertices_ = nullptr;
    vertexRoom_ = 0;
    vertexCount_ = 0;
    vertexCapacity_ = 0;
}

void Qvc_Triangulator::releaseIndices() {
    std::free(outline_);
    outline_ = nullptr;
    outlineRoom_ = 0;
    outlineCount_ = 0;
    outlineCapacity_ = 0;
}

void Qvc_Triangulator::releaseTriangles() {
    std::free(triangles_);
    triangles_ = nullptr;
    triangleRoom_ = 0;
    triangleCount_ = 0;
    triangleCapacity_ = 0;
}

void Qvc_Triangulator::releaseFaces() {
    std::free(faces_);
    faces_ = nullptr;
    faceRoom_ = 0;
    faceCount_ = 0;
    faceCapacity_ = 0;
}

// ---- Work ---------------------------------------------------------------------------------------

int32_t Qvc_Triangulator::triangulate() {
    const uint32_t failuresBefore = memoryFailures;
    if (mode_ == kModePolygon || mode_ == kModePolygonAlt) {
        removeRepeatedPoints();
        removeCollinearPoints();
        axis_ = kAxisNone;
        // The side direction cache lives for one pass (the projection axis is chosen in it).
        // Without room for it every direction is worked out afresh.
        sideTo_ = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (vertexCount_ + 1u)));
        sideDirection_ = static_cast<double*>(std::malloc(sizeof(double) * (vertexCount_ + 1u)));
        // The corners as last worked out, for the ring; without room the pieces stay lists.
        cornerFlag_ = static_cast<uint8_t*>(std::malloc(vertexCount_ + 1u));
        if (sideTo_ == nullptr || sideDirection_ == nullptr) {
            std::free(sideTo_);
            std::free(sideDirection_);
            sideTo_ = nullptr;
            sideDirection_ = nullptr;
        } else {
            std::fill(sideTo_, sideTo_ + vertexCount_, -1);
        }
        splitPolygon(outline_, outlineCount_);
        std::free(cornerFlag_);
        cornerFlag_ = nullptr;
        std::free(sideTo_);
        std::free(sideDirection_);
        sideTo_ = nullptr;
        sideDirection_ = nullptr;
        markOutlineEdges();
    } else if (mode_ == kModeGrid) {
        triangulateGrid();
    }
    return memoryFailures == failuresBefore ? 0 : kErrMemory;
}

// Keeps the first of every run of entries at exactly the same position; the last and the first
// entry are not compared.
void Qvc_Triangulator::removeRepeatedPoints() {
    if (outlineCount_ < 2) {
        return;
    }
    uint16_t kept = 1;
    for (uint16_t p = 1; p < outlineCount_; ++p) {
        if (!samePosition(*vertices_[outline_[kept - 1]], *vertices_[outline_[p]])) {
            outline_[kept++] = outline_[p];
        }
    }
    outlineCount_ = kept;
}

// Removes the first entry (from the start) whose neighbours, taken cyclically, make a zero cross
// product with it, and searches again, until none is left or one entry remains. The search is
// resumed at the removed entry's predecessor: the entries before it kept their neighbours.
void Qvc_Triangulator::removeCollinearPoints() {
    const int32_t n = outlineCount_;
    if (n <= 1) {
        return;
    }
    Scratch<int32_t> before(n), after(n);
    if (!before || !after) {
        return;
    }
    for (int32_t p = 0; p < n; ++p) {
        before[p] = p - 1;
        after[p] = p + 1 < n ? p + 1 : -1;
    }
    int32_t first = 0, last = n - 1, alive = n, at = 0;
    while (alive > 1 && at >= 0) {
        const int32_t previous = at == first ? last : before[at];
        const int32_t following = at == last ? first : after[at];
        const Vector3 here = positionOf(*vertices_[outline_[at]]);
        Vector3 cross;
        crossProduct(subtractVectors(positionOf(*vertices_[outline_[following]]), here),
                     subtractVectors(positionOf(*vertices_[outline_[previous]]), here), cross);
        if (vectorLength(cross) != 0.0f) {
            at = at == last ? -1 : after[at];
            continue;
        }
        const bool wasFirst = at == first, wasLast = at == last;
        if (before[at] >= 0) {
            after[before[at]] = after[at];
        }
        if (after[at] >= 0) {
            before[after[at]] = before[at];
        }
        if (wasFirst) {
            first = after[at];
        }
        if (wasLast) {
            last = before[at];
        }
        --alive;
        at = (wasFirst || wasLast) ? first : before[at];
    }
    uint16_t kept = 0;
    for (int32_t p = first; p >= 0; p = after[p]) {
        outline_[kept++] = outline_[p];
    }
    outlineCount_ = kept;
}

int16_t Qvc_Triangulator::chooseProjectionAxis(const uint16_t* list, int32_t count) const {
    if (count < 2) {
        return kAxisX;
    }
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (int32_t p = 0; p < count; ++p) {
        const TriVertex& a = *vertices_[list[p]];
        const TriVertex& b = *vertices_[list[(p + 1) % count]];
        nx += (double(a.z) + b.z) * (double(a.y) - b.y);
        ny += (double(a.x) + b.x) * (double(a.z) - b.z);
        nz += (double(a.y) + b.y) * (double(a.x) - b.x);
    }
    nx = std::fabs(nx);
    ny = std::fabs(ny);
    nz = std::fabs(nz);
    if (nx > ny && nz < nx) {
        return kAxisX;
    }
    if (nz < ny) {
        return kAxisY;
    }
    return kAxisZ;
}

TriPoint Qvc_Triangulator::project(const TriVertex& v) const {
    switch (axis_) {
    case kAxisX:
        return TriPoint{v.y, v.z};
    case kAxisY:
        return TriPoint{v.z, v.x};
    default:
        return TriPoint{v.x, v.y};
    }
}

// Pieces wait on an explicit stack, the first part above the second, so that the order of the
// triangles is that of the recursion and a long outline cannot exhaust the call stack. The whole
// outline and every large first part begin a chain of their own: its second parts come as its
// ring. A chain is taken back once no piece on the stack goes on with it.
void Qvc_Triangulator::splitPolygon(uint16_t* list, uint16_t count) {
    struct Piece {
        uint16_t* entries;
        uint16_t count;
        bool owned;
        bool ring;       // the chain's ring, no entries of its own
        TriChain* chain; // the chain the piece goes on with, if any
    };
    std::vector<std::unique_ptr<TriChain>> chains;
    std::vector<TriChain*> idle;
    auto acquire = [&]() -> TriChain* {
        if (!idle.empty()) {
            TriChain* chain = idle.back();
            idle.pop_back();
            return chain;
        }
        try {
            chains.push_back(std::make_unique<TriChain>());
        } catch (const std::bad_alloc&) {
            return nullptr; // the piece is searched on its own
        }
        return chains.back().get();
    };
    auto release = [&](TriChain* chain) {
        chain->pending = false;
        chain->ring = false;
        try {
            idle.push_back(chain);
        } catch (const std::bad_alloc&) {
            // kept by chains all the same
        }
    };
    Piece* stack = nullptr;
    size_t depth = 0, room = 0;
    auto push = [&](Piece piece) {
        if (depth == room) {
            const size_t grown = std::max<size_t>(16, room * 2);
            auto* larger = static_cast<Piece*>(tryRealloc(stack, grown * sizeof(Piece)));
            if (larger == nullptr) {
                reportMemory();
                return false;
            }
            stack = larger;
            room = grown;
        }
        stack[depth++] = piece;
        return true;
    };
    push(Piece{list, count, false, false, nullptr});
    bool whole = true;
    while (depth > 0) {
        Piece piece = stack[--depth];
        chain_ = piece.chain;
        bool goesOn = false; // a piece pushed now goes on with chain_
        if (piece.ring) {
            uint16_t* first = nullptr;
            uint16_t firstCount = 0;
            const RingStep step = ringStep(first, firstCount);
            if (step == RingStep::kCut) {
                if (!push(Piece{nullptr, uint16_t(chain_->ringCount), false, true, chain_})) {
                    std::free(first);
                } else {
                    goesOn = true;
                    if (!push(Piece{first, firstCount, true, false, nullptr})) {
                        std::free(first);
                    }
                }
            } else if (step == RingStep::kList) {
                // Examined as a list from here on.
                chain_->ring = false;
                piece = Piece{ringList(), uint16_t(chain_->ringCount), true, false, chain_};
            }
            if (step != RingStep::kList || piece.entries == nullptr) {
                if (!goesOn) {
                    release(chain_);
                }
                continue;
            }
        }
        if (chain_ == nullptr && (whole || piece.count >= kChainedPiece)) {
            chain_ = acquire();
        }
        whole = false;
        if (piece.count == 3) {
            addTriangle(piece.entries[0], piece.entries[1], piece.entries[2]);
        } else if (piece.count > 3) {
            if (axis_ == kAxisNone) {
                axis_ = chooseProjectionAxis(piece.entries, piece.count);
            }
            // A piece whose examination ran out of memory gets no triangles: taken as convex,
            // or cut by its first triangle, it could be covered outside the outline.
            const int32_t concave = markConcaveVertices(piece.entries, piece.count);
            if (concave == 0) {
                if (!triangulateConvex(piece.entries, piece.count)) {
                    addFirstTriangle(piece.entries);
                }
            } else if (concave > 0) {
                uint16_t *first = nullptr, *second = nullptr;
                uint16_t firstCount = 0, secondCount = 0;
                const int32_t found = findDiagonal(piece.entries, piece.count, first, firstCount,
                                                   second, secondCount);
                if (found > 0) {
                    // No second list: the second part is the chain's ring.
                    TriChain* next = chainedCut_ ? chain_ : nullptr;
                    const Piece after = second != nullptr
                                            ? Piece{second, secondCount, true, false, next}
                                            : Piece{nullptr, secondCount, false, true, chain_};
                    if (!push(after)) {
                        std::free(second);
                        std::free(first);
                    } else {
                        goesOn = after.chain != nullptr;
                        if (!push(Piece{first, firstCount, true, false, nullptr})) {
                            std::free(first);
                        }
                    }
                } else if (found == 0) {
                    addFirstTriangle(piece.entries);
                }
            }
        }
        if (chain_ != nullptr && !goesOn) {
            release(chain_);
        }
        if (piece.owned) {
            std::free(piece.entries);
        }
    }
    chain_ = nullptr;
    std::free(stack);
}

namespace {

// The convex flags of the points, the direction in degrees of side i (from point i to point
// i + 1) given by direction(i).
template <class Direction>
bool convexFlagsFrom(const TriPoint* p, int32_t n, uint8_t* flags, Direction direction) {
    if (n <= 0) {
        return false;
    }
    int32_t lowest = 0;
    float lowestV = 1.0e30f;
    for (int32_t i = 0; i < n; ++i) {
        if (p[i].v < lowestV) {
            lowestV = p[i].v;
            lowest = i;
        }
    }
    const TriPoint b = p[lowest];
    const TriPoint next = p[(lowest + 1) % n];
    const TriPoint previous = p[(lowest + n - 1) % n];
    const bool counterClockwise = directionDegrees(previous.u - b.u, previous.v - b.v) >
                                  directionDegrees(next.u - b.u, next.v - b.v);
    // The turn at a point is the change from the side before it to the side after it.
    double before = direction(n - 1);
    for (int32_t i = 0; i < n; ++i) {
        const double after = direction(i);
        double turn = after - before;
        if (turn < -180.0) {
            turn += 360.0;
        }
        if (turn > 180.0) {
            turn -= 360.0;
        }
        // A straight corner (turn 0) is not convex whichever way the outline runs: a piece of a
        // clockwise outline with straight corners would otherwise be cut as a zigzag whose
        // flat triangles are dropped, leaving T-junctions and hiding sides of the outline.
        flags[i] = counterClockwise ? (turn > 0.0) : (turn < 0.0);
        before = after;
    }
    return counterClockwise;
}

} // namespace

int32_t Qvc_Triangulator::markConcaveVertices(const uint16_t* list, uint16_t count) {
    if (count < 4) {
        return 0;
    }
    Scratch<TriPoint> points(count);
    Scratch<uint8_t> flags(count);
    if (!points || !flags) {
        return -1;
    }
    for (uint16_t p = 0; p < count; ++p) {
        points[p] = project(*vertices_[list[p]]);
    }
    if (sideTo_ != nullptr) {
        lastCounterClockwise_ = cachedConvexFlags(list, points.get(), count, flags.get());
    } else {
        lastCounterClockwise_ = convexFlagsFrom(points.get(), count, flags.get(), [&](int32_t i) {
            const int32_t j = i + 1 < count ? i + 1 : 0;
            return directionDegrees(points[j].u - points[i].u, points[j].v - points[i].v);
        });
    }
    int32_t concave = 0;
    newMarksInside_ = false;
    for (uint16_t p = 0; p < count; ++p) {
        if (cornerFlag_ != nullptr) {
            cornerFlag_[list[p]] = flags[p];
        }
        if (flags[p] == 0) {
            if (vertices_[list[p]]->concave == 0 && p != 0 && p != count - 1) {
                newMarksInside_ = true;
            }
            vertices_[list[p]]->concave = 1;
            ++concave;
        }
    }
    return concave;
}

void Qvc_Triangulator::convexFlags(const TriPoint* p, int32_t n, uint8_t* flags) {
    convexFlagsFrom(p, n, flags, [&](int32_t i) {
        const int32_t j = i + 1 < n ? i + 1 : 0;
        return directionDegrees(p[j].u - p[i].u, p[j].v - p[i].v);
    });
}

// convexFlags with the direction of every side kept by its first vertex: a piece keeps the sides
// of the piece it was cut from but the diagonal, so most directions come from the cache.
bool Qvc_Triangulator::cachedConvexFlags(const uint16_t* list, const TriPoint* p, int32_t n,
                                         uint8_t* flags) {
    return convexFlagsFrom(p, n, flags, [&](int32_t i) {
        const int32_t j = i + 1 < n ? i + 1 : 0;
        const uint16_t from = list[i], to = list[j];
        if (sideTo_[from] != int32_t(to)) {
            sideTo_[from] = to;
            sideDirection_[from] = directionDegrees(p[j].u - p[i].u, p[j].v - p[i].v);
        }
        return sideDirection_[from];
    });
}

int32_t Qvc_Triangulator::pointInPolygon(TriPoint point, const TriPoint* polygon, int32_t n) {
    if (n <= 0) {
        return 2;
    }
    auto angleOf = [&](int32_t i, bool& atPoint) {
        const float du = polygon[i].u - point.u, dv = polygon[i].v - point.v;
        atPoint = du == 0.0f && dv == 0.0f;
        return std::atan2(double(dv), double(du));
    };
    bool atPoint = false;
    double from = angleOf(0, atPoint);
    if (atPoint) {
        return 0;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double to = angleOf((i + 1) % n, atPoint);
        if (atPoint) {
            return 0;
        }
        double d = to - from;
        if (std::fabs(d - kTriPi) < 0.001 || std::fabs(d + kTriPi) < 0.001) {
            return 0;
        }
        if (d > kTriPi) {
            d -= kTriTwoPi;
        } else if (d < -kTriPi) {
            d += kTriTwoPi;
        }
        sum += d;
        from = to;
    }
    return std::fabs(sum) < kOutsideSum ? 2 : 1;
}

bool Qvc_Triangulator::boxesOverlap(TriPoint a, TriPoint b, TriPoint c, TriPoint d) {
    const float abU0 = std::min(a.u, b.u), abU1 = std::max(a.u, b.u);
    const float abV0 = std::min(a.v, b.v), abV1 = std::max(a.v, b.v);
    const float cdU0 = std::min(c.u, d.u), cdU1 = std::max(c.u, d.u);
    const float cdV0 = std::min(c.v, d.v), cdV1 = std::max(c.v, d.v);
    return !(abU1 < cdU0 || cdU1 < abU0 || abV1 < cdV0 || cdV1 < abV0);
}

int32_t Qvc_Triangulator::intersectLines(TriPoint a, TriPoint b, TriPoint c, TriPoint d,
                                         TriPoint& x) {
    const float e = kLineTolerance;
    if ((a.u == b.u && a.v == b.v) || (c.u == d.u && c.v == d.v)) {
        return -1;
    }
    const bool abVertical = std::fabs(b.u - a.u) < e;
    const bool abHorizontal = std::fabs(b.v - a.v) < e;
    const bool cdVertical = std::fabs(d.u - c.u) < e;
    const bool cdHorizontal = std::fabs(d.v - c.v) < e;
    if (abVertical) {
        if (cdVertical) {
            return std::fabs(a.u - c.u) < e ? 2 : 0;
        }
        if (cdHorizontal) {
            x = TriPoint{a.u, c.v};
        } else {
            x = TriPoint{a.u, c.v + slopeOf(c, d) * (a.u - c.u)};
        }
        return 1;
    }
    if (abHorizontal) {
        if (cdVertical) {
            x = TriPoint{c.u, a.v};
        } else if (cdHorizontal) {
            return std::fabs(a.v - c.v) < e ? 2 : 0;
        } else {
            const float slopeCD = slopeOf(c, d);
            x = TriPoint{(c.u * slopeCD - c.v + a.v) / slopeCD, a.v};
        }
        return 1;
    }
    const float slopeAB = slopeOf(a, b);
    if (cdVertical) {
        x = TriPoint{c.u, a.v + slopeAB * (c.u - a.u)};
        return 1;
    }
    if (cdHorizontal) {
        x = TriPoint{(a.u * slopeAB - a.v + c.v) / slopeAB, c.v};
        return 1;
    }
    const float slopeCD = slopeOf(c, d);
    if (std::fabs(slopeAB - slopeCD) < e) {
        const float interceptAB = a.v - a.u * (b.v - a.v) / (b.u - a.u);
        const float interceptCD = c.v - c.u * (d.v - c.v) / (d.u - c.u);
        return std::fabs(interceptAB - interceptCD) < e ? 2 : 0;
    }
    x.u = ((c.v - a.v) - c.u * slopeCD + a.u * slopeAB) / (slopeAB - slopeCD);
    x.v = (x.u - a.u) * slopeAB + a.v;
    return 1;
}

int32_t Qvc_Triangulator::pointOnSegment(TriPoint x, TriPoint s, TriPoint e) {
    const float tolerance = kLineTolerance;
    auto clean = [&](float value) { return std::fabs(value) < tolerance ? 0.0f : value; };
    const float su = clean(s.u - x.u), sv = clean(s.v - x.v);
    const float eu = clean(e.u - x.u), ev = clean(e.v - x.v);
    const float pu = su * eu, pv = sv * ev;
    if (std::fabs(s.u - e.u) < tolerance) {
        return signOf(pv);
    }
    if (std::fabs(s.v - e.v) < tolerance) {
        return signOf(pu);
    }
    if (pu < 0.0f && pv < 0.0f) {
        return -1;
    }
    if (pu != 0.0f && pv != 0.0f) {
        return 1;
    }
    return 0;
}

int32_t Qvc_Triangulator::segmentsCross(TriPoint a, TriPoint b, TriPoint c, TriPoint d) {
    if (!boxesOverlap(a, b, c, d)) {
        return 0;
    }
    TriPoint x{};
    const int32_t lines = intersectLines(a, b, c, d, x);
    if (lines == -1 || lines == 0) {
        return 0;
    }
    if (lines == 2) {
        return 2;
    }
    const int32_t onEdge = pointOnSegment(x, c, d);
    return pointOnSegment(x, a, b) == -1 && (onEdge == -1 || onEdge == 0) ? 1 : 0;
}

// A candidate passes when its midpoint lies inside and it meets no side that does not end at
// one of its own ends: the two sides just before each far end are tested too, and a side on
// the candidate's line rejects it wherever it comes, so that no diagonal runs along or across
// the outline.
int32_t Qvc_Triangulator::findDiagonal(const uint16_t* list, uint16_t count, uint16_t*& first,
                                       uint16_t& firstCount, uint16_t*& second,
                                       uint16_t& secondCount) {
    chainedCut_ = false;
    const int32_t n = count;
    Scratch<TriPoint> points(n);
    Scratch<uint16_t> marked(n);
    if (!points || !marked) {
        return -1;
    }
    int32_t markedCount = 0;
    for (int32_t p = 0; p < n; ++p) {
        points[p] = project(*vertices_[list[p]]);
        if (vertices_[list[p]]->concave != 0) {
            marked[markedCount++] = uint16_t(p);
        }
    }
    if (markedCount == 0) {
        return 0;
    }
    const TriPoint* pts = points.get();
    Scratch<CornerWedge> wedgeRoom(n);
    if (!wedgeRoom) {
        return -1;
    }
    // The index pays for itself only when a piece tests many candidates: it is built once the
    // piece has tested a few side by side.
    SideGrid index;
    int32_t fullTests = 0;
    bool indexed = false;
    auto buildIndex = [&] {
        try {
            std::vector<SideGrid::Side> sides;
            sides.reserve(size_t(n));
            for (int32_t m = 0; m < n; ++m) {
                sides.push_back(SideGrid::Side{m, m + 1 < n ? m + 1 : 0});
            }
            return index.build(pts, sides);
        } catch (const std::bad_alloc&) {
            return false; // outside the fault injection: the index only saves time
        }
    };
    auto passesIndexed = [&](int32_t i, int32_t j) {
        const int32_t lo = std::min(i, j), hi = std::max(i, j);
        // The sides at the candidate's ends are the ones left out of the full test.
        const bool crossed = index.anyNear(pts[lo], pts[hi], [&](int32_t m, int32_t) {
            if (m == lo || m == hi || m == hi - 1 || m == (lo + n - 1) % n) {
                return false;
            }
            return segmentsCross(pts[lo], pts[hi], pts[m], pts[(m + 1) % n]) != 0;
        });
        if (crossed) {
            return false;
        }
        const TriPoint middle{(pts[i].u + pts[j].u) * 0.5f, (pts[i].v + pts[j].v) * 0.5f};
        return index.pointInPolygon(middle) == 1;
    };
    auto passes = [&](int32_t i, int32_t j) {
        if (!indexed && n >= kIndexedPiece && ++fullTests > kFullTestsBeforeIndex) {
            indexed = buildIndex();
            fullTests = indexed ? fullTests : std::numeric_limits<int32_t>::min();
        }
        if (indexed) {
            return passesIndexed(i, j);
        }
        const int32_t lo = std::min(i, j), hi = std::max(i, j);
        for (int32_t m = lo + 1; m <= hi - 2; ++m) {
            if (segmentsCross(pts[lo], pts[hi], pts[m], pts[m + 1]) != 0) {
                return false;
            }
        }
        for (int32_t m = hi + 1; m <= lo + n - 2; ++m) {
            if (segmentsCross(pts[lo], pts[hi], pts[m % n], pts[(m + 1) % n]) != 0) {
                return false;
            }
        }
        const TriPoint middle{(pts[i].u + pts[j].u) * 0.5f, (pts[i].v + pts[j].v) * 0.5f};
        return windingPointInPolygon(middle, pts, n) == 1;
    };
    int32_t bestI = -1, bestJ = -1;
    const int32_t found =
        chainSearch(list, n, pts, marked.get(), markedCount, passes, bestI, bestJ);
    const bool chained = found != -2;
    if (found == -2) { // the piece is searched on its own
        LazyWedges wedges(pts, n, wedgeRoom.get());
        DiagonalSearch search(pts, n, marked.get(), markedCount, wedges);
        const int32_t alone = search.run(passes, bestI, bestJ);
        if (alone <= 0) {
            return alone;
        }
    } else if (found <= 0) {
        return found;
    }
    const int32_t lo = std::min(bestI, bestJ), hi = std::max(bestI, bestJ);
    const bool cut = noteCut(list, n, lo, hi);
    chainedCut_ = cut && chained;
    const bool ring = chainedCut_ && enterRing(list, n, lo, hi);
    const int32_t sizeFirst = hi - lo + 1, sizeSecond = n - hi + lo + 1;
    auto* a = static_cast<uint16_t*>(tryMalloc(sizeof(uint16_t) * sizeFirst));
    auto* b = ring ? nullptr : static_cast<uint16_t*>(tryMalloc(sizeof(uint16_t) * sizeSecond));
    if (a == nullptr || (b == nullptr && !ring)) {
        if (ring) {
            chain_->ring = false;
        }
        std::free(a);
        std::free(b);
        reportMemory();
        return -1;
    }
    for (int32_t p = 0; p < sizeFirst; ++p) {
        a[p] = list[lo + p];
    }
    for (int32_t p = 0; b != nullptr && p < sizeSecond; ++p) {
        b[p] = list[(hi + p) % n];
    }
    first = a;
    firstCount = uint16_t(sizeFirst);
    second = b;
    secondCount = uint16_t(sizeSecond);
    return 1;
}

bool Qvc_Triangulator::startChain(const uint16_t* list, int32_t n, const TriPoint* pts) {
    TriChain& c = *chain_;
    try {
        c.at.resize(vertexCount_);
        for (int32_t v = 0; v < vertexCount_; ++v) {
            c.at[v] = project(*vertices_[v]);
        }
        c.alive.assign(vertexCount_, 0);
        c.wedgeKnown.assign(vertexCount_, 0);
        c.previous.assign(vertexCount_, -1);
        c.next.assign(vertexCount_, -1);
        c.position.assign(vertexCount_, -1);
        c.wedges.resize(vertexCount_);
        c.rings.assign(vertexCount_, 0);
        c.reach2.resize(vertexCount_);
        c.nearOf.resize(vertexCount_);
        c.nearHead.assign(vertexCount_, 0);
        c.forgetWaiting();

    } catch (const std::bad_alloc&) {
        return false;
    }
    double uMin = pts[0].u, uMax = uMin, vMin = pts[0].v, vMax = vMin;
    for (int32_t p = 0; p < n; ++p) {
        if (!std::isfinite(pts[p].u) || !std::isfinite(pts[p].v)) {
            return false;
        }
        uMin = std::min<double>(uMin, pts[p].u);
        uMax = std::max<double>(uMax, pts[p].u);
        vMin = std::min<double>(vMin, pts[p].v);
        vMax = std::max<double>(vMax, pts[p].v);
    }
    c.vertices = vertices_;
    c.uMin = uMin;
    c.vMin = vMin;
    c.width = uMax - uMin;
    c.height = vMax - vMin;
    const double extent = std::max(c.width, c.height);
    if (!(extent > 0.0) || !std::isfinite(c.width * c.width + c.height * c.height)) {
        return false;
    }
    for (int32_t p = 0; p < n; ++p) {
        c.alive[list[p]] = 1;
        c.next[list[p]] = list[(p + 1) % n];
        c.previous[list[p]] = list[(p + n - 1) % n];
    }
    c.baseCell = extent / std::ceil(2.0 * std::sqrt(double(n)));
    c.corners.clear();
    c.widestRing = 0;
    c.gathered = false;
    try {
        c.buildGrid(list, n, c.baseCell * kCornerCells);
        c.startFailed();
    } catch (const std::bad_alloc&) {
        return false;
    }
    c.regather = false;
    return true;
}

template <class Passes>
int32_t Qvc_Triangulator::chainSearch(const uint16_t* list, int32_t n, const TriPoint* pts,
                                      const uint16_t* marked, int32_t markedCount, Passes passes,
                                      int32_t& bestI, int32_t& bestJ) {
    if (chain_ == nullptr) {
        return -2;
    }
    TriChain& c = *chain_;
    // The piece continues the chain when it is the ring the last cut left.
    bool continued = c.pending && !newMarksInside_;
    for (int32_t p = 0; p < n && continued; ++p) {
        continued = c.alive[list[p]] != 0 && c.next[list[p]] == list[(p + 1) % n];
    }
    if (c.pending && !continued) {
        // Another piece while the chain waits for its second part: searched on its own, the
        // chain left as it is, unless the part has been spoilt (new concave corners inside).
        bool inChain = true;
        for (int32_t p = 0; p < n && inChain; ++p) {
            inChain = c.alive[list[p]] != 0;
        }
        if (!inChain || !newMarksInside_) {
            return -2;
        }
        c.pending = false;
    }
    if (!continued && !startChain(list, n, pts)) {
        return -2;
    }
    c.n = n;
    for (int32_t p = 0; p < n; ++p) {
        c.position[list[p]] = p;
    }
    const int32_t turning = turningOf(pts, n);
    if (continued && turning != c.turning) {
        std::fill(c.wedgeKnown.begin(), c.wedgeKnown.end(), uint8_t(0));
        c.forgetCandidates();
    }
    c.turning = turning;
    int32_t vi = -1, vj = -1;
    const int32_t found = chainRun(
        n, continued, [&](int32_t v) { return c.position[v]; },
        [&](auto each) {
            for (int32_t m = 0; m < markedCount; ++m) {
                each(int32_t(list[marked[m]]));
            }
        },
        [&](int32_t, int32_t, int32_t pi, int32_t pj) {
            return passes(pi, pj) ? kPassed : kFailedNearCut;
        },
        vi, vj);
    if (found == 1) {
        bestI = c.position[vi];
        bestJ = c.position[vj];
    }
    return found;
}

// The search of a chain piece from where the last one stopped: 1 with the vertices of the
// diagonal (i the marked end), 0 when no candidate passes, -2 when memory ran out (the piece is
// then searched on its own). position(v) is v's entry in the piece, eachMarked calls its
// function on the piece's marked vertices, passes(i, j, pi, pj) tests a candidate by its
// vertices and their positions.
template <class Position, class EachMarked, class Passes>
int32_t Qvc_Triangulator::chainRun(int32_t n, bool continued, Position position,
                                   EachMarked eachMarked, Passes passes, int32_t& bestI,
                                   int32_t& bestJ) {
    TriChain& c = *chain_;
    try {
        if (!c.gathered) {
            // Every marked corner of the piece gathers from its own cell on.
            c.corners.clear();
            c.widestRing = 0;
            eachMarked([&](int32_t i) { c.addCorner(i); });
            c.gathered = true;
        } else if (continued && c.regather) {
            // Candidates near the part cut off, whatever their length so far. A cut changes
            // the corners at its ends only (the only corners that can become concave), and the
            // sides near it.
            c.retryNearCut();
            c.gatherAround(c.ends[0], c.ends[1].v);
            c.gatherAround(c.ends[1], c.ends[0].v);
        }
        c.regather = false;
        std::vector<TriChain::Waiting> group;
        std::vector<std::pair<uint32_t, size_t>> ordered;
        for (;;) {
            // The shortest candidate waiting, once the corners whose gathering falls short of it
            // have gathered their next rings of cells.
            double length = std::numeric_limits<double>::infinity();
            for (;;) {
                const double first = c.nothingWaits() ? length : c.shortestWaiting();
                if (c.corners.empty()) {
                    length = first;
                    break;
                }
                const TriChain::Corner& top = c.corners.front();
                if (c.alive[top.v] && (!top.due || top.key > first)) {
                    length = std::min(first, top.key);
                    break;
                }
                c.stepTop(group); // a ring, or a corner cut away leaves
            }
            if (!(length < std::numeric_limits<double>::infinity())) {
                return 0;
            }
            // The candidates of that length, in the enumeration order of this piece.
            group.clear();
            while (!c.nothingWaits() && c.shortestWaiting() == length) {
                group.push_back(c.takeShortest());
            }
            while (!c.corners.empty() && c.corners.front().key <= length) {
                c.stepTop(group);
            }
            ordered.clear();
            for (size_t g = 0; g < group.size(); ++g) {
                const int32_t i = group[g].i, j = group[g].j;
                if (!c.alive[i] || !c.alive[j] || vertices_[i]->concave == 0) {
                    continue;
                }
                const int32_t pi = position(i);
                const int32_t k = farEndRank(pi, position(j), n);
                if (k < 0) {
                    continue;
                }
                const double du = double(c.at[j].u) - c.at[i].u;
                const double dv = double(c.at[j].v) - c.at[i].v;
                const double ld = std::sqrt(length);
                if (leavesOutside(c.wedgeOf(i), du, dv, ld) ||
                    leavesOutside(c.wedgeOf(j), -du, -dv, ld)) {
                    continue;
                }
                ordered.push_back({uint32_t(pi) * uint32_t(n) + uint32_t(k), g});
            }
            std::sort(ordered.begin(), ordered.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            for (size_t o = 0; o < ordered.size(); ++o) {
                const TriChain::Waiting& w = group[ordered[o].second];
                const int32_t outcome =
                    passes(int32_t(w.i), int32_t(w.j), position(w.i), position(w.j));
                if (outcome == kPassed) {
                    bestI = w.i;
                    bestJ = w.j;
                    // Those not tried yet wait for the next piece.
                    for (size_t rest = o + 1; rest < ordered.size(); ++rest) {
                        const TriChain::Waiting& r = group[ordered[rest].second];
                        c.push(r.length2, r.i, r.j);
                    }
                    return 1;
                }
                if (outcome >= 0) {
                    c.failOnSide(w, outcome);
                } else if (outcome == kFailedNearCut) {
                    c.fail(w);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        c.pending = false;
        return -2;
    }
}

// The chain goes on with the second part of the cut: the first part's entries between the
// diagonal's ends leave it, the ends become neighbours, their corners change.
bool Qvc_Triangulator::noteCut(const uint16_t* list, int32_t n, int32_t lo, int32_t hi) {
    if (chain_ == nullptr || chain_->n != n || chain_->position[list[0]] != 0) {
        return false;
    }
    TriChain& c = *chain_;
    if (c.position[list[n - 1]] != n - 1) {
        return false;
    }
    c.noteEnds(list[lo], list[hi]);
    double u0 = c.at[list[lo]].u, u1 = u0, v0 = c.at[list[lo]].v, v1 = v0;
    for (int32_t p = lo; p <= hi; ++p) {
        const TriPoint q = c.at[list[p]];
        u0 = std::min<double>(u0, q.u);
        u1 = std::max<double>(u1, q.u);
        v0 = std::min<double>(v0, q.v);
        v1 = std::max<double>(v1, q.v);
        if (p != lo && p != hi) {
            c.alive[list[p]] = 0;
        }
    }
    c.join(list[lo], list[hi], u0, u1, v0, v1);
    return true;
}

// ---- The ring -----------------------------------------------------------------------------------
//
// The second part of a chain cut is all but the first part's inside of the piece it was cut from,
// and only the corners at the ends of the cut change: its concave corners are those of the piece
// with these two worked out again, its sides those of the piece with the first part's taken away
// and the diagonal brought in, its area that of the piece less the first part's. The ring keeps
// these up to date instead of examining each piece whole, and gives each test exactly what the
// piece's own list would: positions from the starting list, the lowest corner for the way the
// outline runs, the corners by the same arithmetic. Whatever it cannot tell for certain (the way
// round or the sign of the area change) makes the piece a list again, examined as before.

bool Qvc_Triangulator::enterRing(const uint16_t* list, int32_t n, int32_t lo, int32_t hi) {
    if (cornerFlag_ == nullptr || chain_ == nullptr) {
        return false;
    }
    TriChain& c = *chain_;
    c.ring = false;
    const int32_t count = n - hi + lo + 1;
    if (count < 3) {
        return false;
    }
    try {
        c.ringCount = count;
        c.start = list[hi];
        c.counterClockwise = lastCounterClockwise_;
        c.demoteRingFailures();
        c.order.assign(vertexCount_, -1);
        c.tree.assign(size_t(n) + 1, 0);
        c.byHeight.clear();
        c.sideOf.assign(vertexCount_, -1);
        c.flag.assign(vertexCount_, 1);
        std::vector<SideGrid::Side> sides;
        sides.reserve(size_t(count));
        for (int32_t p = 0; p < n; ++p) {
            c.order[list[p]] = p;
        }
        c.concave = 0;
        c.area2 = 0.0;
        c.areaTerms = 0.0;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t v = list[(hi + k) % n];
            c.tree[size_t(c.order[v]) + 1] = 1;
            c.byHeight.push_back(uint16_t(v));
            c.flag[v] = cornerFlag_[v];
            c.concave += c.flag[v] == 0 ? 1 : 0;
            c.sideOf[v] = int32_t(sides.size());
            sides.push_back(SideGrid::Side{v, c.next[v]});
            const double t = c.term(v, c.next[v]);
            c.area2 += t;
            c.areaTerms += std::fabs(t);
        }
        c.areaUpdates = count;
        for (size_t k = 1; k < c.tree.size(); ++k) { // the Fenwick sums, built in place
            const size_t up = k + (k & (~k + 1));
            if (up < c.tree.size()) {
                c.tree[up] += c.tree[k];
            }
        }
        std::sort(c.byHeight.begin(), c.byHeight.end(),
                  [&](uint16_t a, uint16_t b) { return c.at[a].v < c.at[b].v; });
        c.lowestAt = 0;
        if (!c.sides.build(c.at.data(), sides)) {
            return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    c.ring = true;
    return true;
}

uint16_t* Qvc_Triangulator::ringList() {
    const TriChain& c = *chain_;
    auto* list = static_cast<uint16_t*>(tryMalloc(sizeof(uint16_t) * size_t(c.ringCount)));
    if (list == nullptr) {
        reportMemory();
        return nullptr;
    }
    int32_t v = c.start;
    for (int32_t p = 0; p < c.ringCount; ++p) {
        list[p] = uint16_t(v);
        v = c.next[v];
    }
    return list;
}

// The corner at v in the ring as convexFlags finds it: the turn from the side before it to the
// side after it, in degrees.
uint8_t Qvc_Triangulator::ringCornerFlag(int32_t v, bool counterClockwise) const {
    const TriChain& c = *chain_;
    auto side = [&](int32_t a, int32_t b) {
        return directionDegrees(c.at[b].u - c.at[a].u, c.at[b].v - c.at[a].v);
    };
    double turn = side(v, c.next[v]) - side(c.previous[v], v);
    if (turn < -180.0) {
        turn += 360.0;
    }
    if (turn > 180.0) {
        turn -= 360.0;
    }
    return counterClockwise ? (turn > 0.0) : (turn < 0.0);
}

// markConcaveVertices of the ring: the number of concave corners, or -1 when the way round is not
// the one the ring's corners were worked out for.
int32_t Qvc_Triangulator::ringConcave() {
    TriChain& c = *chain_;
    // The lowest corner, the first of the piece among equals.
    while (c.lowestAt < c.byHeight.size() && !c.alive[c.byHeight[c.lowestAt]]) {
        ++c.lowestAt;
    }
    if (c.lowestAt == c.byHeight.size()) {
        return -1;
    }
    int32_t lowest = c.byHeight[c.lowestAt];
    const float lowestV = c.at[lowest].v;
    if (!(lowestV < 1.0e30f)) {
        return -1;
    }
    int32_t lowestPosition = -1;
    for (size_t k = c.lowestAt + 1; k < c.byHeight.size() && c.at[c.byHeight[k]].v == lowestV;
         ++k) {
        const int32_t w = c.byHeight[k];
        if (!c.alive[w]) {
            continue;
        }
        if (lowestPosition < 0) {
            lowestPosition = c.positionOf(lowest);
        }
        const int32_t p = c.positionOf(w);
        if (p < lowestPosition) {
            lowest = w;
            lowestPosition = p;
        }
    }
    const TriPoint b = c.at[lowest], next = c.at[c.next[lowest]],
                   previous = c.at[c.previous[lowest]];
    const bool counterClockwise = directionDegrees(previous.u - b.u, previous.v - b.v) >
                                  directionDegrees(next.u - b.u, next.v - b.v);
    if (counterClockwise != c.counterClockwise) {
        return -1;
    }
    for (const int32_t v : {c.ends[0].v, c.ends[1].v}) {
        if (c.flag[v] == 0) {
            --c.concave;
        }
        c.flag[v] = ringCornerFlag(v, counterClockwise);
        if (c.flag[v] == 0) {
            ++c.concave;
            vertices_[v]->concave = 1;
        }
    }
    // New marks can only be at the ends of the piece: the ends of the cut.
    newMarksInside_ = false;
    return c.concave;
}

// turningOf the ring's points in the order of the piece: from the area kept up to date when its
// sign is certain beyond its rounding and that of the sum over the piece, else summed afresh.
int32_t Qvc_Triangulator::ringTurning() const {
    const TriChain& c = *chain_;
    const double bound = 4.0 * double(c.areaUpdates + c.ringCount + 4) *
                         std::numeric_limits<double>::epsilon() * c.areaTerms;
    if (std::isfinite(c.area2) && std::isfinite(bound) && std::fabs(c.area2) > 4.0 * bound) {
        return c.area2 > 0.0 ? 1 : -1;
    }
    double area2 = 0.0;
    int32_t v = c.start;
    for (int32_t p = 0; p < c.ringCount; ++p) {
        area2 += c.term(v, c.next[v]);
        v = c.next[v];
    }
    if (!std::isfinite(area2) || area2 == 0.0) {
        return 0;
    }
    return area2 > 0.0 ? 1 : -1;
}

Qvc_Triangulator::RingStep Qvc_Triangulator::ringStep(uint16_t*& first, uint16_t& firstCount) {
    TriChain& c = *chain_;
    const int32_t n = c.ringCount;
    auto firstThree = [&] {
        const int32_t a = c.start, b = c.next[a];
        addTriangle(a, b, c.next[b]);
        c.ring = false;
        return RingStep::kDone;
    };
    if (n == 3) {
        return firstThree();
    }
    const int32_t concave = ringConcave();
    if (concave < 0) {
        return RingStep::kList;
    }
    if (concave == 0) {
        uint16_t* list = ringList();
        c.ring = false;
        if (list != nullptr) {
            if (!triangulateConvex(list, uint16_t(n))) {
                addFirstTriangle(list);
            }
            std::free(list);
        }
        return RingStep::kDone;
    }
    if (ringTurning() != c.turning) {
        return RingStep::kList;
    }
    c.n = n;
    auto passes = [&](int32_t vi, int32_t vj, int32_t pi, int32_t pj) {
        const int32_t lo = pi < pj ? vi : vj, hi = pi < pj ? vj : vi;
        const int32_t beforeLo = c.previous[lo], beforeHi = c.previous[hi];
        const TriPoint a = c.at[lo], b = c.at[hi];
        const bool crossed = c.sides.anyNear(a, b, [&](int32_t from, int32_t to) {
            if (from == lo || from == hi || from == beforeHi || from == beforeLo) {
                return false;
            }
            return segmentsCross(a, b, c.at[from], c.at[to]) != 0;
        });
        if (crossed) {
            return c.sides.hit();
        }
        const TriPoint middle{(c.at[vi].u + c.at[vj].u) * 0.5f, (c.at[vi].v + c.at[vj].v) * 0.5f};
        // Off the outline and outside: a part of the piece is never larger than the piece.
        const int32_t inside = c.sides.pointInPolygon(middle);
        return inside == 1 ? kPassed : inside == 2 ? kFailedForGood : kFailedNearCut;
    };
    auto eachEntry = [&](auto each) {
        int32_t v = c.start;
        for (int32_t p = 0; p < n; ++p) {
            each(v);
            v = c.next[v];
        }
    };
    auto eachMarked = [&](auto each) {
        eachEntry([&](int32_t v) {
            if (vertices_[v]->concave != 0) {
                each(v);
            }
        });
    };
    int32_t vi = -1, vj = -1;
    const int32_t found = chainRun(
        n, true, [&](int32_t v) { return c.positionOf(v); }, eachMarked, passes, vi, vj);
    if (found == -2) {
        return RingStep::kList;
    }
    if (found == 0) {
        return firstThree();
    }
    if (found < 0) {
        c.ring = false;
        return RingStep::kDone;
    }
    return ringCut(vi, vj, first, firstCount) ? RingStep::kCut : RingStep::kDone;
}

// noteCut on the ring: the first part's list, its inside taken out of the ring, its sides and
// area with it, the diagonal in.
bool Qvc_Triangulator::ringCut(int32_t vi, int32_t vj, uint16_t*& first, uint16_t& firstCount) {
    TriChain& c = *chain_;
    const int32_t pi = c.positionOf(vi), pj = c.positionOf(vj);
    const int32_t lo = pi < pj ? vi : vj, hi = pi < pj ? vj : vi;
    const int32_t size = std::abs(pj - pi) + 1;
    auto* list = static_cast<uint16_t*>(tryMalloc(sizeof(uint16_t) * size_t(size)));
    if (list == nullptr) {
        reportMemory();
        c.ring = false;
        return false;
    }
    c.noteEnds(lo, hi);
    double u0 = c.at[lo].u, u1 = u0, v0 = c.at[lo].v, v1 = v0;
    int32_t v = lo;
    try {
        for (int32_t p = 0; p < size; ++p) {
            list[p] = uint16_t(v);
            const TriPoint q = c.at[v];
            u0 = std::min<double>(u0, q.u);
            u1 = std::max<double>(u1, q.u);
            v0 = std::min<double>(v0, q.v);
            v1 = std::max<double>(v1, q.v);
            const int32_t after = c.next[v];
            if (p + 1 < size) {
                c.sides.remove(c.sideOf[v]);
                if (size_t(c.sideOf[v]) < c.blockedBy.size()) {
                    c.retry(c.blockedBy[size_t(c.sideOf[v])]);
                }
                const double t = c.term(v, after);
                c.area2 -= t;
                ++c.areaUpdates;
            }
            if (p != 0 && p + 1 != size) {
                c.alive[v] = 0;
                c.treeAdd(c.order[v], -1);
                c.concave -= c.flag[v] == 0 ? 1 : 0;
            }
            v = after;
        }
        c.sideOf[lo] = c.sides.add(lo, hi);
    } catch (const std::bad_alloc&) {
        // The ring is spoilt half cut: both parts are lost, and that is recorded.
        reportMemory();
        c.ring = false;
        c.pending = false;
        std::free(list);
        return false;
    }
    c.join(lo, hi, u0, u1, v0, v1);
    const double t = c.term(lo, hi);
    c.area2 += t;
    c.areaTerms += std::fabs(t);
    ++c.areaUpdates;
    c.ringCount -= size - 2;
    c.start = hi;
    first = list;
    firstCount = uint16_t(size);
    return true;
}

// A zigzag strip from the entry whose two sides are shortest together: (s, s+1, s-1), then
// alternately a step of the back and of the front, every triangle keeping the orientation.
bool Qvc_Triangulator::triangulateConvex(const uint16_t* list, uint16_t count) {
    const int32_t n = count;
    if (n < 4) {
        return false;
    }
    auto at = [&](int32_t p) { return positionOf(*vertices_[list[((p % n) + n) % n]]); };
    auto sideLength = [&](int32_t p) { return vectorLength(subtractVectors(at(p + 1), at(p))); };
    int32_t start = 0;
    float shortest = std::numeric_limits<float>::infinity();
    float sideBefore = sideLength(n - 1);
    for (int32_t p = 0; p < n; ++p) {
        const float sideAfter = sideLength(p);
        const float sum = sideBefore + sideAfter;
        if (sum < shortest) {
            shortest = sum;
            start = p;
        }
        sideBefore = sideAfter;
    }
    auto entry = [&](int32_t p) { return list[((p % n) + n) % n]; };
    int32_t front = start + 1, back = start - 1;
    if (addTriangle(entry(start), entry(front), entry(back)) == AddResult::kFailed) {
        return false;
    }
    for (int32_t made = 1, step = 1; made < n - 2; ++made, ++step) {
        AddResult result;
        if (step % 2 == 1) {
            result = addTriangle(entry(back), entry(front), entry(back - 1));
            --back;
        } else {
            result = addTriangle(entry(front), entry(front + 1), entry(back));
            ++front;
        }
        if (result == AddResult::kFailed) {
            return false;
        }
    }
    return true;
}

void Qvc_Triangulator::addFirstTriangle(const uint16_t* list) {
    addTriangle(list[0], list[1], list[2]);
}

Qvc_Triangulator::AddResult Qvc_Triangulator::addTriangle(int64_t a, int64_t b, int64_t c) {
    if (a == b || b == c || a == c) {
        return AddResult::kDropped;
    }
    if (a < 0 || b < 0 || c < 0 || a >= vertexCount_ || b >= vertexCount_ || c >= vertexCount_) {
        return AddResult::kDropped;
    }
    const Vector3 p0 = positionOf(*vertices_[a]);
    const Vector3 p1 = positionOf(*vertices_[b]);
    const Vector3 p2 = positionOf(*vertices_[c]);
    const Vector3 e10 = subtractVectors(p1, p0);
    const Vector3 e02 = subtractVectors(p0, p2);
    const Vector3 e21 = subtractVectors(p2, p1);
    if (tinyEdge(e10) || tinyEdge(e02) || tinyEdge(e21)) {
        return AddResult::kDropped;
    }
    Vector3 n10, n02, n21;
    normalizeVector(e10, n10);
    normalizeVector(e02, n02);
    normalizeVector(e21, n21);
    if (vectorsEqual(n02, n10) || vectorsEqual(n21, n02) || vectorsEqual(n21, n10)) {
        return AddResult::kDropped;
    }
    if (!roomForOne(triangles_, triangleCapacity_, triangleRoom_, triangleCount_, kTriangleStep)) {
        return AddResult::kFailed;
    }
    triangles_[triangleCount_++] = TriTriangle{{uint16_t(a), uint16_t(b), uint16_t(c)}, 0};
    return AddResult::kAdded;
}

Qvc_Triangulator::AddResult Qvc_Triangulator::addTriangleMasked(int64_t a, int64_t b, int64_t c,
                                                                uint16_t mask) {
    const AddResult result = addTriangle(a, b, c);
    if (result == AddResult::kAdded) {
        triangles_[triangleCount_ - 1].mask = mask;
    }
    return result;
}

// A triangle edge that is no side of the cleaned outline is hidden, and so is a side whose
// first entry's vertex the faces mark invisible (its first corner found is negative).
void Qvc_Triangulator::markOutlineEdges() {
    const int32_t n = outlineCount_;
    if (triangleCount_ == 0 || n == 0) {
        return;
    }
    Scratch<int32_t> entryOf(vertexCount_), cornerOf(vertexCount_);
    if (!entryOf || !cornerOf) {
        return;
    }
    for (int32_t v = 0; v < vertexCount_; ++v) {
        entryOf[v] = -1;
        cornerOf[v] = 0;
    }
    for (int32_t p = n - 1; p >= 0; --p) {
        entryOf[outline_[p]] = p;
    }
    for (uint16_t f = 0; f < faceCount_; ++f) {
        for (const int32_t corner : faces_[f].corners) {
            const int64_t vertex = std::llabs(int64_t(corner)) - 1;
            if (vertex >= 0 && vertex < vertexCount_ && cornerOf[vertex] == 0) {
                cornerOf[vertex] = corner;
            }
        }
    }
    for (uint16_t t = 0; t < triangleCount_; ++t) {
        TriTriangle& triangle = triangles_[t];
        for (int32_t k = 0; k < 3; ++k) {
            const uint16_t from = triangle.corners[k], to = triangle.corners[(k + 1) % 3];
            const int32_t pf = entryOf[from], pt = entryOf[to];
            int32_t side = -1;
            if (pf >= 0 && pt == (pf + 1) % n) {
                side = pf;
            }
            if (pt >= 0 && pf == (pt + 1) % n && (side < 0 || pt < side)) {
                side = pt;
            }
            if (side < 0 || cornerOf[outline_[side]] < 0) {
                triangle.mask |= uint16_t(1u << k);
            }
        }
    }
}

void Qvc_Triangulator::triangulateGrid() {
    const int32_t rows = gridRows_, columns = gridColumns_;
    if (rows < 2 || columns < 2 || int64_t(rows) * columns > outlineCount_) {
        return;
    }
    auto v = [&](int32_t r, int32_t c) { return outline_[r * columns + c]; };
    const int32_t lastRow = rows - 1, last = columns - 1;
    for (int32_t r = 0; r < lastRow; ++r) {
        for (int32_t c = 0; c < last; ++c) {
            const uint16_t mask = r == 0 ? (c == 0 ? 2 : 3) : (c == 0 ? 6 : 7);
            if (addTriangleMasked(v(r, c), v(r + 1, c), v(r, c + 1), mask) == AddResult::kFailed ||
                addTriangleMasked(v(r, c + 1), v(r + 1, c), v(r + 1, c + 1), 1) ==
                    AddResult::kFailed) {
                return;
            }
        }
    }
    if (columnsClosed == 1) {
        for (int32_t r = 0; r < lastRow; ++r) {
            if (addTriangleMasked(v(r, last), v(r + 1, last), v(r, 0), r == 0 ? 3 : 7) ==
                    AddResult::kFailed ||
                addTriangleMasked(v(r, 0), v(r + 1, last), v(r + 1, 0), 5) == AddResult::kFailed) {
                return;
            }
        }
    }
    if (rowsClosed == 1) {
        for (int32_t c = 0; c < last; ++c) {
            if (addTriangleMasked(v(lastRow, c), v(0, c), v(lastRow, c + 1), c == 0 ? 6 : 7) ==
                    AddResult::kFailed ||
                addTriangleMasked(v(lastRow, c + 1), v(0, c), v(0, c + 1), 3) ==
                    AddResult::kFailed) {
                return;
            }
        }
    }
    // The corner cell of a grid closed both ways: all its sides are drawn by the closing cells
    // beside it and its diagonal is a cell diagonal, so every edge is hidden.
    if (columnsClosed == 1 && rowsClosed == 1) {
        if (addTriangleMasked(v(lastRow, last), v(0, last), v(lastRow, 0), 7) ==
            AddResult::kFailed) {
            return;
        }
        addTriangleMasked(v(lastRow, 0), v(0, last), v(0, 0), 7);
    }
}

int32_t Qvc_Triangulator::addFaceTriangles() {
    const uint32_t failuresBefore = memoryFailures;
    for (uint16_t f = 0; f < faceCount_; ++f) {
        const int32_t* corner = faces_[f].corners;
        auto vertex = [&](int32_t k) { return std::llabs(int64_t(corner[k])) - 1; };
        const int32_t a = corner[0], b = corner[1], c = corner[2], d = corner[3];
        if (d != 0) {
            const uint16_t first = uint16_t(2 | (a < 0 ? 1 : 0) | (d < 0 ? 4 : 0));
            if (addTriangleMasked(vertex(0), vertex(1), vertex(3), first) == AddResult::kFailed) {
                break;
            }
            const uint16_t second = uint16_t(4 | (b < 0 ? 1 : 0) | (c < 0 ? 2 : 0));
            if (addTriangleMasked(vertex(1), vertex(2), vertex(3), second) == AddResult::kFailed) {
                break;
            }
        } else {
            const uint16_t mask = uint16_t((a < 0 ? 1 : 0) | (b < 0 ? 2 : 0) | (c < 0 ? 4 : 0));
            if (addTriangleMasked(vertex(0), vertex(1), vertex(2), mask) == AddResult::kFailed) {
                break;
            }
        }
    }
    return memoryFailures == failuresBefore ? 0 : kErrMemory;
}
