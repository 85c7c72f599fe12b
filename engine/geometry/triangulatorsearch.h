// The triangulator's search for the diagonal of one piece (candidates gathered in bands of
// growing length through a grid) and the side grid that answers the outline-wide tests of a
// candidate from the sides near it.
#pragma once

#include "geometry/triangulatorwork.h"

namespace triwork {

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

inline bool candidateBefore(const Candidate& a, const Candidate& b) {
    if (a.length2 != b.length2) {
        return a.length2 < b.length2;
    }
    return a.order > b.order;
}

inline double length2(TriPoint a, TriPoint b) {
    const double du = double(b.u) - double(a.u);
    const double dv = double(b.v) - double(a.v);
    return du * du + dv * dv;
}

// Position k of j among the far ends of i (0 for i + 2), or -1 when j is i or a neighbour.
inline int32_t farEndRank(int32_t i, int32_t j, int32_t n) {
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
inline int32_t windingPointInPolygon(TriPoint p, const TriPoint* points, int32_t n) {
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

} // namespace triwork
