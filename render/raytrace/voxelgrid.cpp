#include "voxelgrid.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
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

        // One voxelisation, kept as every triangle's run of cells, counts the entries of every
        // cell; the lists are then filled from the runs. A cell holds a triangle at most once;
        // triangles come in order, so the cell's last entry tells whether it holds this one
        // already.
        std::vector<uint32_t> last(cells, UINT32_MAX);
        std::vector<uint32_t> count(cells + 1, 0);
        std::vector<uint32_t> runCells;
        std::vector<size_t> runEnd(geometry_.size());
        runCells.reserve(geometry_.size() * 4);
        markFirst_.assign(n_[1], 0);
        markLast_.assign(n_[1], -1);
        for (uint32_t tri = 0; tri < geometry_.size(); ++tri) {
            voxelise(geometry_[tri], tri, [&](size_t cell, uint32_t t) {
                if (last[cell] != t) {
                    last[cell] = t;
                    ++count[cell];
                    runCells.push_back(uint32_t(cell));
                }
            });
            if (runCells.size() > UINT32_MAX)
                throw std::bad_alloc();
            runEnd[tri] = runCells.size();
        }
        last = {};
        cellStart_.assign(cells + 1, 0);
        uint64_t total = 0;
        for (size_t c = 0; c < cells; ++c) {
            cellStart_[c] = static_cast<uint32_t>(total);
            total += count[c];
        }
        cellStart_[cells] = static_cast<uint32_t>(total);
        count = {};
        cellTriangles_.resize(total);
        coordStride_ = size_t(total) + kMaxLanes;
        cellCoords_.assign(coordStride_ * 9, 0.0f);
        std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
        size_t run = 0;
        for (uint32_t tri = 0; tri < geometry_.size(); ++tri) {
            const Geometry& gt = geometry_[tri];
            const float v[9] = {gt.v0.x, gt.v0.y, gt.v0.z, gt.v1.x, gt.v1.y,
                                gt.v1.z, gt.v2.x, gt.v2.y, gt.v2.z};
            for (; run < runEnd[tri]; ++run) {
                const uint32_t at = fill[runCells[run]]++;
                for (int c = 0; c < 9; ++c)
                    cellCoords_[c * coordStride_ + at] = v[c];
                cellTriangles_[at] = tri;
            }
        }
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    try {
        buildTrees();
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
// those are tested in full, in list order, and each hit goes to onHit(entry, triangle, t, w).
template <typename F, typename I, typename OnHit>
inline __attribute__((always_inline)) void
scanList(const CellList& l, uint32_t first, uint32_t end, V3 origin, const RayFrame& frame,
         int32_t excluded1, int32_t excluded2, OnHit&& onHit) {
    constexpr uint32_t lanes = lanesOf<F>;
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
            if (intersect(frame, origin, vertex(e + k, 0), vertex(e + k, 1), vertex(e + k, 2), t,
                          w))
                onHit(e + k, tri, t, w);
        }
    }
}

// The rule of the search: a hit replaces the best so far when it is nearer by at least
// epsilon. Whether a hit wins depends on the hits before it in the list.
struct BestHit {
    float best;
    float epsilon;
    bool found = false;
    inline __attribute__((always_inline)) void offer(int32_t tri, float t, const float w[3],
                                                     Hit& hit) {
        if (std::abs(t - best) >= epsilon && t < best) {
            best = t;
            found = true;
            hit.triangle = tri;
            hit.t = t;
            hit.w[0] = w[0];
            hit.w[1] = w[1];
            hit.w[2] = w[2];
        }
    }
};

template <typename F, typename I>
inline __attribute__((always_inline)) bool
searchList(const CellList& l, uint32_t first, uint32_t end, float tExit, V3 origin,
           const RayFrame& frame, int32_t excluded1, int32_t excluded2, Hit& hit) {
    BestHit b{tExit, l.epsilon};
    scanList<F, I>(
        l, first, end, origin, frame, excluded1, excluded2,
        [&](uint32_t, int32_t tri, float t, const float w[3]) { b.offer(tri, t, w, hit); });
    return b.found;
}

// ---- The tree of a crowded cell -------------------------------------------------------------
//
// The tree finds every hit of the cell nearer than the nearest hit plus a window, and the hits
// chosen from those are then offered in list order, as the list search offers them. That gives
// the list search's very hit when the nearest hits form a cluster (hits less than kGap apart)
// followed by a gap of at least kGap inside the window: a hit beyond the gap can only win
// while every hit of the cluster is still to come, and whichever of them comes first then
// replaces it, so the hits beyond the gap change nothing. Without such a gap, or with more
// hits than kMaxHits, the whole list is searched.
//
// The boxes are widened by a margin that grows with the distance from the ray's origin, far
// beyond the rounding of the test's arithmetic, so that no triangle the test would hit is
// passed over; a box is left out only when the ray's line misses the widened box or when all of
// it lies farther along the ray than the hits that matter.
constexpr float kWindow = 16; // the window, in epsilons
constexpr float kGap = 3;     // the gap, in epsilons
constexpr int kMaxHits = 32;
constexpr int kMaxDepth = 64;

struct TreeHit {
    float t;
    uint32_t entry; // position in the cell's list
    int32_t triangle;
    float w[3];
};

struct TreeView {
    const VoxelGrid::TreeNode* nodes;
    const uint32_t* entries;
    CellList leaves;
};

// 0: no hit before tExit; 1: hit; -1: the list must decide.
template <typename F, typename I>
inline __attribute__((always_inline)) int
searchTree(const TreeView& tv, uint32_t root, float tExit, V3 origin, V3 d, float margin,
           const RayFrame& frame, int32_t excluded1, int32_t excluded2, Hit& hit) {
    const float eps = tv.leaves.epsilon;
    const float window = kWindow * eps, gap = kGap * eps;
    TreeHit hits[kMaxHits];
    int count = 0;
    bool overflow = false;
    float nearest = std::numeric_limits<float>::infinity();
    auto limit = [&] { return std::min(tExit, nearest + window); };
    const float o[3] = {origin.x, origin.y, origin.z}, dd[3] = {d.x, d.y, d.z};
    float inv[3];
    for (int a = 0; a < 3; ++a)
        inv[a] = 1.0f / dd[a];
    uint32_t stack[kMaxDepth];
    int top = 0;
    stack[top++] = root;
    while (top > 0 && !overflow) {
        const VoxelGrid::TreeNode& nd = tv.nodes[stack[--top]];
        // All of the box behind the hits that matter (measured along d, margin included)?
        float along = 0;
        for (int a = 0; a < 3; ++a)
            along += dd[a] * ((dd[a] > 0 ? nd.lo[a] : nd.hi[a]) - o[a]);
        if (along - margin >= limit())
            continue;
        // The line through the widened box?
        float enter = -std::numeric_limits<float>::infinity();
        float leave = std::numeric_limits<float>::infinity();
        bool missed = false;
        for (int a = 0; a < 3; ++a) {
            const float lo = nd.lo[a] - margin, hi = nd.hi[a] + margin;
            if (dd[a] == 0) {
                missed = missed || o[a] < lo || o[a] > hi;
                continue;
            }
            float t0 = (lo - o[a]) * inv[a], t1 = (hi - o[a]) * inv[a];
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        // Hits lie ahead of the origin: a box wholly behind it holds none.
        if (missed || !(enter <= leave) || leave < 0)
            continue;
        if (nd.count == 0) {
            // The nearer child on top.
            const uint32_t first = uint32_t(&nd - tv.nodes) + 1, second = nd.second;
            const VoxelGrid::TreeNode& a = tv.nodes[first];
            const VoxelGrid::TreeNode& b = tv.nodes[second];
            float da = 0, db = 0;
            for (int k = 0; k < 3; ++k) {
                da += dd[k] * (a.lo[k] + a.hi[k]);
                db += dd[k] * (b.lo[k] + b.hi[k]);
            }
            if (top + 2 > kMaxDepth) {
                overflow = true;
                break;
            }
            stack[top++] = da < db ? second : first;
            stack[top++] = da < db ? first : second;
            continue;
        }
        scanList<F, I>(tv.leaves, nd.first, nd.first + nd.count, origin, frame, excluded1,
                       excluded2, [&](uint32_t e, int32_t tri, float t, const float w[3]) {
                           if (!(t < limit()))
                               return;
                           if (count == kMaxHits) {
                               overflow = true;
                               return;
                           }
                           hits[count++] = {t, tv.entries[e], tri, {w[0], w[1], w[2]}};
                           nearest = std::min(nearest, t);
                       });
    }
    if (overflow)
        return -1;
    if (count == 0)
        return 0;
    // The cluster of the nearest hits: by distance, each less than the gap from the one before.
    std::sort(hits, hits + count, [](const TreeHit& x, const TreeHit& y) { return x.t < y.t; });
    int kept = count;
    float last = hits[0].t;
    for (int k = 1; k < count; ++k) {
        if (!(hits[k].t < nearest + window)) {
            kept = k; // found late, outside the final window
            break;
        }
        if (!(hits[k].t - last < gap)) {
            kept = k;
            break;
        }
        last = hits[k].t;
    }
    // The hits past the cluster are all found (and left out) when the gap lies inside the
    // window; when the window reaches tExit, every hit that can win is found.
    const bool complete = !(nearest + window < tExit);
    const bool gapFound = last + gap <= nearest + window;
    if (!complete && !gapFound)
        return -1;
    std::sort(hits, hits + kept,
              [](const TreeHit& x, const TreeHit& y) { return x.entry < y.entry; });
    BestHit b{tExit, eps};
    for (int k = 0; k < kept; ++k)
        b.offer(hits[k].triangle, hits[k].t, hits[k].w, hit);
    return b.found ? 1 : 0;
}

bool searchNarrow(const CellList& l, uint32_t first, uint32_t end, float tExit, V3 origin,
                  const RayFrame& frame, int32_t excluded1, int32_t excluded2, Hit& hit) {
    return searchList<F4, I4>(l, first, end, tExit, origin, frame, excluded1, excluded2, hit);
}

int treeNarrow(const TreeView& tv, uint32_t root, float tExit, V3 origin, V3 d, float margin,
               const RayFrame& frame, int32_t excluded1, int32_t excluded2, Hit& hit) {
    return searchTree<F4, I4>(tv, root, tExit, origin, d, margin, frame, excluded1, excluded2, hit);
}

#if LUSTREL_WIDE_SEARCH
LUSTREL_WIDE bool searchWide(const CellList& l, uint32_t first, uint32_t end, float tExit,
                             V3 origin, const RayFrame& frame, int32_t excluded1, int32_t excluded2,
                             Hit& hit) {
    return searchList<F8, I8>(l, first, end, tExit, origin, frame, excluded1, excluded2, hit);
}
LUSTREL_WIDE int treeWide(const TreeView& tv, uint32_t root, float tExit, V3 origin, V3 d,
                          float margin, const RayFrame& frame, int32_t excluded1, int32_t excluded2,
                          Hit& hit) {
    return searchTree<F8, I8>(tv, root, tExit, origin, d, margin, frame, excluded1, excluded2, hit);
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

bool VoxelGrid::intersectTree(size_t f, float tExit, V3 origin, const RayFrame& frame,
                              int32_t excluded1, int32_t excluded2, Hit& hit) const {
    const TreeView tv{treeNodes_.data(),
                      treeEntries_.data(),
                      {treeTriangles_.data(), treeCoords_.data(), treeStride_, epsilon_}};
    // The margin: far above the rounding of coordinates at the distance of the cell.
    const CellIndex c{int32_t(f / (size_t(n_[1]) * n_[2])), int32_t(f / n_[2] % n_[1]),
                      int32_t(f % n_[2])};
    const V3 centre = (cellLower(c) + cellUpper(c)) * 0.5f;
    const float margin = 1e-4f * (length(size_) + length(origin - centre));
    Hit h;
    int r;
#if LUSTREL_WIDE_SEARCH
    if (kHasWide)
        r = treeWide(tv, cellTree_[f], tExit, origin, frame.d, margin, frame, excluded1, excluded2,
                     h);
    else
#endif
        r = treeNarrow(tv, cellTree_[f], tExit, origin, frame.d, margin, frame, excluded1,
                       excluded2, h);
    if (r < 0)
        return intersectList(cellStart_[f], cellStart_[f + 1], tExit, origin, frame, excluded1,
                             excluded2, hit);
    if (r > 0)
        hit = h;
    return r > 0;
}

// ---- Building the trees ---------------------------------------------------------------------

void VoxelGrid::buildTrees() {
    const size_t cells = cellStart_.size() - 1;
    cellTree_.assign(cells, kNoTree);
    size_t listed = 0;
    for (size_t f = 0; f < cells; ++f)
        if (cellStart_[f + 1] - cellStart_[f] > kTreeThreshold)
            listed += cellStart_[f + 1] - cellStart_[f];
    if (listed == 0) {
        cellTree_.clear();
        return;
    }
    treeEntries_.reserve(listed);
    std::vector<TreeItem> items;
    for (size_t f = 0; f < cells; ++f) {
        const uint32_t first = cellStart_[f], end = cellStart_[f + 1];
        if (end - first <= kTreeThreshold)
            continue;
        items.resize(end - first);
        for (uint32_t e = first; e < end; ++e) {
            TreeItem& it = items[e - first];
            it.entry = e;
            for (int a = 0; a < 3; ++a) {
                float lo = cellCoords_[a * coordStride_ + e], hi = lo;
                for (int k = 1; k < 3; ++k) {
                    lo = std::min(lo, cellCoords_[(3 * k + a) * coordStride_ + e]);
                    hi = std::max(hi, cellCoords_[(3 * k + a) * coordStride_ + e]);
                }
                it.lo[a] = lo;
                it.hi[a] = hi;
                it.centre[a] = (lo + hi) * 0.5f;
            }
        }
        cellTree_[f] = buildNode(items.data(), items.data() + items.size());
    }
    treeStride_ = treeEntries_.size() + kMaxLanes;
    treeCoords_.assign(treeStride_ * 9, 0.0f);
    treeTriangles_.resize(treeEntries_.size());
    for (size_t k = 0; k < treeEntries_.size(); ++k) {
        const uint32_t e = treeEntries_[k];
        treeTriangles_[k] = cellTriangles_[e];
        for (int c = 0; c < 9; ++c)
            treeCoords_[c * treeStride_ + k] = cellCoords_[c * coordStride_ + e];
    }
}

// The node over the items of one cell: split at the median of the widest spread of box
// centres, leaves of up to thirty-two (four runs of the wide test: fewer boxes to test per ray
// costs less than the triangles a larger leaf adds).
uint32_t VoxelGrid::buildNode(TreeItem* first, TreeItem* end) {
    const uint32_t index = uint32_t(treeNodes_.size());
    treeNodes_.push_back({});
    TreeNode nd{};
    float clo[3], chi[3];
    for (int a = 0; a < 3; ++a) {
        nd.lo[a] = clo[a] = std::numeric_limits<float>::infinity();
        nd.hi[a] = chi[a] = -std::numeric_limits<float>::infinity();
    }
    // The item's box holds the first of its equal smallest (largest) coordinates, as the
    // vertices come: the same value, signed zeros included, as taking them one by one.
    // Four lanes at a time, each as std::min and std::max take it (the fourth lane, the next
    // member of the item, is not used).
    F4 lo, hi, cl, ch;
    splat(lo, std::numeric_limits<float>::infinity());
    splat(hi, -std::numeric_limits<float>::infinity());
    cl = lo;
    ch = hi;
    for (const TreeItem* it = first; it != end; ++it) {
        const char* bytes = reinterpret_cast<const char*>(it);
        F4 l, h, c;
        std::memcpy(&l, bytes + offsetof(TreeItem, lo), sizeof l);
        std::memcpy(&h, bytes + offsetof(TreeItem, hi), sizeof h);
        std::memcpy(&c, bytes + offsetof(TreeItem, centre), sizeof c);
        lo = l < lo ? l : lo;
        hi = hi < h ? h : hi;
        cl = c < cl ? c : cl;
        ch = ch < c ? c : ch;
    }
    for (int a = 0; a < 3; ++a) {
        nd.lo[a] = lo[a];
        nd.hi[a] = hi[a];
        clo[a] = cl[a];
        chi[a] = ch[a];
    }
    constexpr ptrdiff_t kLeaf = 32;
    if (end - first <= kLeaf) {
        nd.first = uint32_t(treeEntries_.size());
        nd.count = uint32_t(end - first);
        // In list order within the leaf, so that the scan reads memory forward.
        std::sort(first, end,
                  [](const TreeItem& x, const TreeItem& y) { return x.entry < y.entry; });
        for (const TreeItem* it = first; it != end; ++it)
            treeEntries_.push_back(it->entry);
        treeNodes_[index] = nd;
        return index;
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (chi[a] - clo[a] > chi[axis] - clo[axis])
            axis = a;
    TreeItem* mid = first + (end - first) / 2;
    std::nth_element(first, mid, end, [axis](const TreeItem& x, const TreeItem& y) {
        return x.centre[axis] < y.centre[axis] ||
               (x.centre[axis] == y.centre[axis] && x.entry < y.entry);
    });
    buildNode(first, mid);
    nd.second = buildNode(mid, end);
    nd.count = 0;
    treeNodes_[index] = nd;
    return index;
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
    : grid_(&grid), origin_(origin),
      d_(d), cell_{cell.i, cell.j, cell.k}, step_{d.x > 0 ? 1 : -1, d.y > 0 ? 1 : -1,
                                                  d.z > 0 ? 1 : -1} {
    for (int a = 0; a < 3; ++a)
        valid_[a] = grid_->axisExit(a, origin_, d_, cell_[a], t_[a]);
    chooseExit();
}

} // namespace lustrel
