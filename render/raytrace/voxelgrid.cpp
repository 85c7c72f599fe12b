#include "voxelgrid.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>
#include <new>

namespace lustrel {

RayFrame makeRayFrame(V3 d) {
    V3 up{0, 0, 1};
    if (d.z > 0.7f)
        up = {0, 1, 0};
    else if (d.z < -0.7f)
        up = {0, -1, 0};
    const V3 a = normalise(cross(up, d));
    return {a, cross(d, a), d};
}

namespace {

// Lanes of floats and of comparison results (GCC and Clang vector extensions): every lane
// takes the same IEEE operations as the scalar code, at either width.
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
using F8 = float __attribute__((vector_size(32)));
using I8 = int32_t __attribute__((vector_size(32)));
// The widest search reads this many coordinates at once, also past a list's end.
constexpr uint32_t kMaxLanes = 8;

#if defined(__x86_64__)
#define LUSTREL_WIDE_SEARCH 1
#define LUSTREL_WIDE __attribute__((target("avx"))) // no FMA: products stay rounded apart
#else
#define LUSTREL_WIDE_SEARCH 0
#define LUSTREL_WIDE
#endif

template <typename F> constexpr uint32_t lanesOf = uint32_t(sizeof(F) / sizeof(float));

// The helpers take and give vectors by reference, so that the wide ones keep no calling
// convention of their own; all are inlined into the two searches.
template <typename F> inline __attribute__((always_inline)) void splat(F& r, float v) {
    for (uint32_t k = 0; k < lanesOf<F>; ++k)
        r[k] = v;
}
template <typename F> inline __attribute__((always_inline)) void load(F& v, const float* p) {
    std::memcpy(&v, p, sizeof v);
}
template <typename F, typename I> inline __attribute__((always_inline)) void absolute(F& v) {
    v = (F)((I)v & 0x7FFFFFFF);
}
// One bit per lane whose comparison result is true.
inline __attribute__((always_inline)) uint32_t laneBits(const I4& m) {
#if defined(__SSE__)
    return uint32_t(__builtin_ia32_movmskps((F4)m));
#else
    return (m[0] ? 1u : 0u) | (m[1] ? 2u : 0u) | (m[2] ? 4u : 0u) | (m[3] ? 8u : 0u);
#endif
}
inline __attribute__((always_inline)) uint32_t laneBits(const I8& m) {
    I4 half[2];
    std::memcpy(half, &m, sizeof half);
    return laneBits(half[0]) | laneBits(half[1]) << 4;
}

// The test itself, inlined into the cell search, where nearly all of the tracer's time goes.
inline __attribute__((always_inline)) bool intersect(const RayFrame& f, V3 origin, V3 v0, V3 v1,
                                                     V3 v2, float& t, float w[3]) {
    const V3 e0 = v0 - origin, e1 = v1 - origin, e2 = v2 - origin;
    const float x0 = dot(f.a, e0), y0 = dot(f.b, e0);
    const float x1 = dot(f.a, e1), y1 = dot(f.b, e1);
    const float x2 = dot(f.a, e2), y2 = dot(f.b, e2);
    int positive = 0, negative = 0;
    auto count = [&](float& v) {
        if (v > 0) {
            ++positive;
        } else if (v < 0) {
            ++negative;
            v = -v;
        }
    };
    float w0 = x1 * y2 - x2 * y1;
    count(w0);
    float w1 = x2 * y0 - x0 * y2;
    count(w1);
    if (positive && negative)
        return false;
    float w2 = x0 * y1 - x1 * y0;
    count(w2);
    if (positive && negative)
        return false;
    const float s = w0 + w1 + w2;
    if (s > -1e-8f && s < 1e-8f)
        return false;
    const float tt = (w0 * dot(f.d, e0) + w1 * dot(f.d, e1) + w2 * dot(f.d, e2)) / s;
    if (!(tt >= 1e-6f)) // also refuses NaN
        return false;
    t = tt;
    w[0] = w0 / s;
    w[1] = w1 / s;
    w[2] = w2 / s;
    return true;
}

} // namespace

bool intersectTriangle(const RayFrame& f, V3 origin, V3 v0, V3 v1, V3 v2, float& t, float w[3]) {
    return intersect(f, origin, v0, v1, v2, t, w);
}

// ---- Construction ---------------------------------------------------------------------------

void VoxelGrid::clear() {
    *this = VoxelGrid{};
}

int32_t VoxelGrid::cellOf(int axis, float value) const {
    const int32_t c = truncToInt((value - lo_[axis]) / sz_[axis]);
    return std::clamp(c, 0, n_[axis] - 1);
}

V3 VoxelGrid::cellLower(CellIndex c) const {
    return {lower_.x + c.i * size_.x, lower_.y + c.j * size_.y, lower_.z + c.k * size_.z};
}

V3 VoxelGrid::cellUpper(CellIndex c) const {
    return {lower_.x + (c.i + 1) * size_.x, lower_.y + (c.j + 1) * size_.y,
            lower_.z + (c.k + 1) * size_.z};
}

std::span<const uint32_t> VoxelGrid::cellTriangles(CellIndex c) const {
    if (!built())
        return {};
    const size_t f = flatIndex(c);
    return {cellTriangles_.data() + cellStart_[f], cellStart_[f + 1] - cellStart_[f]};
}

bool VoxelGrid::build(const RayScene& scene, int32_t nx, int32_t ny, int32_t nz) {
    clear();
    n_[0] = std::clamp(nx, 1, 1024);
    n_[1] = std::clamp(ny, 1, 1024);
    n_[2] = std::clamp(nz, 1, 1024);
    const size_t cells = static_cast<size_t>(n_[0]) * n_[1] * n_[2];
    try {
        geometry_.reserve(scene.triangles.size());
        for (const RayTriangle& t : scene.triangles)
            geometry_.push_back({scene.vertices[t.v[0]].position, scene.vertices[t.v[1]].position,
                                 scene.vertices[t.v[2]].position});

        // The box: smallest and largest coordinates over every triangle's vertices.
        V3 lo{-1, -1, -1}, hi{1, 1, 1}; // an empty scene: every ray misses anyway
        if (!geometry_.empty()) {
            lo = hi = geometry_[0].v0;
            for (const Geometry& g : geometry_)
                for (const V3& p : {g.v0, g.v1, g.v2})
                    for (int a = 0; a < 3; ++a) {
                        lo[a] = std::min(lo[a], p[a]);
                        hi[a] = std::max(hi[a], p[a]);
                    }
        }
        // A flat axis gets a thin slab around its one coordinate, so that cells keep a size.
        float widest = 0;
        for (int a = 0; a < 3; ++a)
            widest = std::max(widest, hi[a] - lo[a]);
        for (int a = 0; a < 3; ++a) {
            if (hi[a] - lo[a] > 0)
                continue;
            const float e = widest > 0 ? widest * 0.001f : 1.0f;
            lo[a] -= e * 0.5f;
            hi[a] = lo[a] + e;
        }
        for (int a = 0; a < 3; ++a) {
            const float e = hi[a] - lo[a];
            lower_[a] = lo[a] - 0.0139f * e;
            size_[a] = 1.0379f * e / n_[a];
            upper_[a] = lower_[a] + n_[a] * size_[a];
        }
        for (int a = 0; a < 3; ++a) {
            lo_[a] = lower_[a];
            hi_[a] = upper_[a];
            sz_[a] = size_[a];
        }
        const V3 edge = upper_ - lower_;
        float smallest = edge.y;
        if (edge.x <= smallest)
            smallest = edge.x;
        if (edge.z <= smallest)
            smallest = edge.z;
        epsilon_ = 0.00001f * smallest;

        // Two passes over the same voxelisation: count the entries of every cell, then fill.
        // A cell holds a triangle at most once; triangles come in order, so the cell's last
        // entry tells whether it holds this one already.
        std::vector<uint32_t> last(cells, UINT32_MAX);
        std::vector<uint32_t> count(cells + 1, 0);
        markFirst_.assign(n_[1], 0);
        markLast_.assign(n_[1], -1);
        for (uint32_t tri = 0; tri < geometry_.size(); ++tri)
            voxelise(geometry_[tri], tri, [&](size_t cell, uint32_t t) {
                if (last[cell] != t) {
                    last[cell] = t;
                    ++count[cell];
                }
            });
        cellStart_.assign(cells + 1, 0);
        uint64_t total = 0;
        for (size_t c = 0; c < cells; ++c) {
            cellStart_[c] = static_cast<uint32_t>(total);
            total += count[c];
            if (total > UINT32_MAX)
                throw std::bad_alloc();
        }
        cellStart_[cells] = static_cast<uint32_t>(total);
        cellTriangles_.resize(total);
        coordStride_ = size_t(total) + kMaxLanes;
        cellCoords_.assign(coordStride_ * 9, 0.0f);
        std::fill(last.begin(), last.end(), UINT32_MAX);
        std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
        for (uint32_t tri = 0; tri < geometry_.size(); ++tri)
            voxelise(geometry_[tri], tri, [&](size_t cell, uint32_t t) {
                if (last[cell] != t) {
                    last[cell] = t;
                    const Geometry& gt = geometry_[t];
                    const V3 v[3] = {gt.v0, gt.v1, gt.v2};
                    for (int c = 0; c < 9; ++c)
                        cellCoords_[c * coordStride_ + fill[cell]] = v[c / 3][c % 3];
                    cellTriangles_[fill[cell]++] = t;
                }
            });
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    markFirst_.clear();
    markFirst_.shrink_to_fit();
    markLast_.clear();
    markLast_.shrink_to_fit();
    return true;
}

// Voxelising one triangle: it is cut into pieces by the planes between the x slabs; each
// piece's outline is drawn into the slab's marks (y-z plane) and the slab filled between the
// first and last mark of every row.
template <typename AddFn> void VoxelGrid::voxelise(const Geometry& g, uint32_t tri, AddFn&& add) {
    const V3 v[3] = {g.v0, g.v1, g.v2};
    int ai = 0, ci = 0;
    for (int q = 1; q < 3; ++q) {
        if (v[q].x < v[ai].x)
            ai = q;
        if (v[q].x > v[ci].x)
            ci = q;
    }
    V3 A, B, C;
    if (ai == ci) {
        A = v[0];
        B = v[1];
        C = v[2];
    } else {
        A = v[ai];
        C = v[ci];
        B = v[3 - ai - ci];
    }

    auto clearMarks = [&] {
        for (int32_t r = markRowLo_; r <= markRowHi_; ++r) {
            markFirst_[r] = 0;
            markLast_[r] = -1;
        }
        markRowLo_ = n_[1];
        markRowHi_ = -1;
    };
    auto markColumns = [&](int32_t row, int32_t from, int32_t to) {
        if (from > to)
            std::swap(from, to);
        if (markLast_[row] < markFirst_[row]) {
            markFirst_[row] = from;
            markLast_[row] = to;
        } else {
            markFirst_[row] = std::min(markFirst_[row], from);
            markLast_[row] = std::max(markLast_[row], to);
        }
        markRowLo_ = std::min(markRowLo_, row);
        markRowHi_ = std::max(markRowHi_, row);
    };
    auto drawSegment = [&](V3 p, V3 q) {
        const V3 lo = p.y < q.y ? p : q;
        const V3 hi = p.y < q.y ? q : p;
        const int32_t row0 = cellOf(1, lo.y), row1 = cellOf(1, hi.y);
        int32_t iz = cellOf(2, lo.z);
        const float extent = hi.y - lo.y;
        for (int32_t row = row0; row <= row1; ++row) {
            const float boundary = lower_.y + (row + 1) * size_.y;
            float zEnd = hi.z;
            if (boundary < hi.y && extent != 0)
                zEnd = lo.z + (hi.z - lo.z) * ((boundary - lo.y) / extent);
            const int32_t izEnd = cellOf(2, zEnd);
            markColumns(row, iz, izEnd);
            iz = izEnd;
        }
    };
    auto fillSlab = [&](int32_t slab) {
        for (int32_t row = markRowLo_; row <= markRowHi_; ++row)
            for (int32_t col = markFirst_[row]; col <= markLast_[row]; ++col)
                add(flatIndex({slab, row, col}), tri);
    };
    auto piece = [&](int32_t slab, V3 p0, V3 p1, V3 p2, V3 p3) {
        clearMarks();
        drawSegment(p0, p1);
        drawSegment(p0, p2);
        drawSegment(p3, p1);
        drawSegment(p3, p2);
        fillSlab(slab);
    };
    // The point of edge P-Q at x = X (P.x < Q.x).
    auto atX = [](V3 p, V3 q, float x) { return p + (q - p) * ((x - p.x) / (q.x - p.x)); };

    const int32_t ia = cellOf(0, A.x), ic = cellOf(0, C.x);
    if (ia == ic) {
        piece(ia, A, A, B, C); // the outline A-A, A-B, C-A, C-B
        return;
    }
    bool sideB = B.x == A.x;
    V3 p0 = A, p1 = sideB ? B : A;
    bool finished = false;
    for (int32_t slab = ia; slab <= ic && !finished;) {
        // The last slab takes the rest of the triangle whatever rounding says of its plane.
        const bool lastSlab = slab == ic;
        const float plane = lower_.x + (slab + 1) * size_.x;
        auto below = [&](float x) { return lastSlab || x < plane; };
        V3 p2, p3;
        bool again = false;
        if (!sideB) {
            if (below(B.x)) {
                p3 = B;
                if (C.x == B.x) {
                    p2 = C;
                    finished = true;
                } else {
                    p2 = atX(A, C, B.x);
                }
                sideB = true;
                again = !finished;
            } else {
                p2 = atX(A, C, plane);
                p3 = atX(A, B, plane);
            }
        } else if (below(C.x)) {
            p2 = p3 = C;
            finished = true;
        } else {
            p2 = atX(A, C, plane);
            p3 = atX(B, C, plane);
        }
        piece(slab, p0, p1, p2, p3);
        p0 = p2;
        p1 = p3;
        if (!again)
            ++slab;
    }
}

// ---- Walking --------------------------------------------------------------------------------

bool VoxelGrid::findEntryCell(V3 pv, V3 dv, CellIndex& cell) const {
    if (!built())
        return false;
    const float p[3] = {pv.x, pv.y, pv.z}, d[3] = {dv.x, dv.y, dv.z};
    int32_t c[3];
    bool inside = true;
    for (int a = 0; a < 3; ++a)
        inside = inside && lo_[a] <= p[a] && p[a] <= hi_[a];
    if (inside) {
        for (int a = 0; a < 3; ++a)
            c[a] = cellOf(a, p[a]); // the upper face counts as the last cell
        cell = {c[0], c[1], c[2]};
        return true;
    }
    bool found = false;
    float best = 0;
    for (int a = 0; a < 3; ++a) {
        if (d[a] == 0)
            continue;
        for (int upperFace = 0; upperFace < 2; ++upperFace) {
            const float face = upperFace ? hi_[a] : lo_[a];
            const float t = (face - p[a]) / d[a];
            if (!(t >= 0))
                continue;
            float q[3];
            for (int o = 0; o < 3; ++o)
                q[o] = p[o] + d[o] * t;
            bool ok = true;
            for (int o = 0; o < 3; ++o)
                if (o != a)
                    ok = ok && lo_[o] <= q[o] && q[o] < hi_[o];
            if (!ok || (found && t > best))
                continue;
            found = true;
            best = t;
            for (int o = 0; o < 3; ++o)
                c[o] = o == a ? (upperFace ? n_[a] - 1 : 0) : cellOf(o, q[o]);
        }
    }
    if (found)
        cell = {c[0], c[1], c[2]};
    return found;
}

bool VoxelGrid::axisExit(int a, V3 pv, V3 dv, int32_t c, float& t) const {
    const float p[3] = {pv.x, pv.y, pv.z}, d[3] = {dv.x, dv.y, dv.z};
    if (d[a] == 0)
        return false;
    const float face = lo_[a] + (c + (d[a] > 0 ? 1 : 0)) * sz_[a];
    t = (face - p[a]) / d[a];
    if (!(t >= 0))
        return false;
    const int o1 = a == 0 ? 1 : 0, o2 = a == 2 ? 1 : 2;
    const float q1 = p[o1] + t * d[o1], q2 = p[o2] + t * d[o2];
    return lo_[o1] <= q1 && q1 < hi_[o1] && lo_[o2] <= q2 && q2 < hi_[o2];
}

// The nearest face the ray meets inside the box; of equal ones the last axis.
CellExit VoxelGrid::cellExit(V3 p, V3 d, CellIndex cell) const {
    CellExit best{std::numeric_limits<float>::infinity(), -1, 0};
    for (int a = 0; a < 3; ++a) {
        float t;
        if (axisExit(a, p, d, cell[a], t) && !(best.axis >= 0 && t > best.t))
            best = {t, a, d[a] > 0 ? 1 : -1};
    }
    return best;
}

bool VoxelGrid::nextCell(const CellExit& exit, CellIndex& cell) const {
    int32_t* index;
    switch (exit.axis) {
    case 0:
        index = &cell.i;
        break;
    case 1:
        index = &cell.j;
        break;
    case 2:
        index = &cell.k;
        break;
    default:
        return false;
    }
    const int32_t next = *index + exit.step;
    if (next < 0 || next >= n_[exit.axis])
        return false;
    *index = next;
    return true;
}

namespace {

// The listed triangles of one cell search, as the search reads them.
struct CellList {
    const uint32_t* triangles;
    const float* coords; // nine arrays of coordinates, stride apart
    size_t stride;
    float epsilon;
};

// Several triangles at a time go through the test's sign and area steps, lane by lane with the
// very operations of intersectTriangle, so that it passes the same triangles it would; only
// those are tested in full, in list order, so the width changes no result.
template <typename F, typename I>
inline __attribute__((always_inline)) bool
searchList(const CellList& l, uint32_t first, uint32_t end, float tExit, V3 origin,
           const RayFrame& frame, int32_t excluded1, int32_t excluded2, Hit& hit) {
    constexpr uint32_t lanes = lanesOf<F>;
    float best = tExit;
    bool found = false;
    const float* c = l.coords;
    const size_t n = l.stride;
    auto vertex = [&](uint32_t e, int k) {
        return V3{c[(3 * k) * n + e], c[(3 * k + 1) * n + e], c[(3 * k + 2) * n + e]};
    };
    F ox, oy, oz, ax, ay, az, bx, by, bz, zero, low, high;
    splat(ox, origin.x), splat(oy, origin.y), splat(oz, origin.z);
    splat(ax, frame.a.x), splat(ay, frame.a.y), splat(az, frame.a.z);
    splat(bx, frame.b.x), splat(by, frame.b.y), splat(bz, frame.b.z);
    splat(zero, 0.0f), splat(low, -1e-8f), splat(high, 1e-8f);
    for (uint32_t e = first; e < end; e += lanes) {
        F x[3], y[3];
        for (int k = 0; k < 3; ++k) {
            F ex, ey, ez;
            load(ex, c + (3 * k) * n + e);
            load(ey, c + (3 * k + 1) * n + e);
            load(ez, c + (3 * k + 2) * n + e);
            ex -= ox;
            ey -= oy;
            ez -= oz;
            x[k] = ax * ex + ay * ey + az * ez;
            y[k] = bx * ex + by * ey + bz * ez;
        }
        F w0 = x[1] * y[2] - x[2] * y[1];
        F w1 = x[2] * y[0] - x[0] * y[2];
        F w2 = x[0] * y[1] - x[1] * y[0];
        const I positive = (w0 > zero) | (w1 > zero) | (w2 > zero);
        const I negative = (w0 < zero) | (w1 < zero) | (w2 < zero);
        absolute<F, I>(w0);
        absolute<F, I>(w1);
        absolute<F, I>(w2);
        const F s = w0 + w1 + w2;
        const I tiny = (s > low) & (s < high);
        uint32_t pass = laneBits(~(positive & negative) & ~tiny);
        if (end - e < lanes)
            pass &= (1u << (end - e)) - 1;
        for (; pass != 0; pass &= pass - 1) {
            const uint32_t k = uint32_t(__builtin_ctz(pass));
            const int32_t tri = static_cast<int32_t>(l.triangles[e + k]);
            if (tri == excluded1 || tri == excluded2)
                continue;
            float t, w[3];
            if (!intersect(frame, origin, vertex(e + k, 0), vertex(e + k, 1), vertex(e + k, 2), t,
                           w))
                continue;
            if (std::abs(t - best) >= l.epsilon && t < best) {
                best = t;
                found = true;
                hit.triangle = tri;
                hit.t = t;
                hit.w[0] = w[0];
                hit.w[1] = w[1];
                hit.w[2] = w[2];
            }
        }
    }
    return found;
}

bool searchNarrow(const CellList& l, uint32_t first, uint32_t end, float tExit, V3 origin,
                  const RayFrame& frame, int32_t excluded1, int32_t excluded2, Hit& hit) {
    return searchList<F4, I4>(l, first, end, tExit, origin, frame, excluded1, excluded2, hit);
}

#if LUSTREL_WIDE_SEARCH
LUSTREL_WIDE bool searchWide(const CellList& l, uint32_t first, uint32_t end, float tExit,
                             V3 origin, const RayFrame& frame, int32_t excluded1, int32_t excluded2,
                             Hit& hit) {
    return searchList<F8, I8>(l, first, end, tExit, origin, frame, excluded1, excluded2, hit);
}
const bool kHasWide = __builtin_cpu_supports("avx");
#endif

} // namespace

bool VoxelGrid::intersectList(uint32_t first, uint32_t end, float tExit, V3 origin,
                              const RayFrame& frame, int32_t excluded1, int32_t excluded2,
                              Hit& hit) const {
    const CellList l{cellTriangles_.data(), cellCoords_.data(), coordStride_, epsilon_};
#if LUSTREL_WIDE_SEARCH
    if (kHasWide)
        return searchWide(l, first, end, tExit, origin, frame, excluded1, excluded2, hit);
#endif
    return searchNarrow(l, first, end, tExit, origin, frame, excluded1, excluded2, hit);
}

bool VoxelGrid::walk(CellIndex& cell, V3 origin, V3 d, const RayFrame& frame, int32_t excluded1,
                     int32_t excluded2, Hit& hit) const {
    if (!built())
        return false;
    GridWalk way(*this, origin, d, cell);
    for (;;) {
        cell = way.cell();
        if (intersectCell(cell, way.exit().t, origin, frame, excluded1, excluded2, hit))
            return true;
        if (!way.next())
            return false;
    }
}

GridWalk::GridWalk(const VoxelGrid& grid, V3 origin, V3 d, CellIndex cell)
    : grid_(&grid), origin_(origin), d_(d), cell_(cell) {
    for (int a = 0; a < 3; ++a)
        updateAxis(a);
    chooseExit();
}

void GridWalk::updateAxis(int a) {
    valid_[a] = grid_->axisExit(a, origin_, d_, cell_[a], t_[a]);
}

// As cellExit chooses.
void GridWalk::chooseExit() {
    exit_ = {std::numeric_limits<float>::infinity(), -1, 0};
    for (int a = 0; a < 3; ++a)
        if (valid_[a] && !(exit_.axis >= 0 && t_[a] > exit_.t))
            exit_ = {t_[a], a, d_[a] > 0 ? 1 : -1};
}

bool GridWalk::next() {
    if (!grid_->nextCell(exit_, cell_))
        return false;
    updateAxis(exit_.axis);
    chooseExit();
    return true;
}

} // namespace lustrel
