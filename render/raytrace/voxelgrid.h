// The uniform grid of cells laid over the scene's triangles. Every ray (primary, reflected,
// refracted, shadow) walks it cell by cell and tests only the triangles listed in the cell it
// is in; a hit must lie before the cell's exit, which keeps the nearest hit exact although a
// triangle is listed in every cell its surface passes through.
#pragma once

#include "rayscene.h"

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace lustrel {

struct CellIndex {
    int32_t i = 0, j = 0, k = 0;
    int32_t& operator[](int axis) { return axis == 0 ? i : (axis == 1 ? j : k); }
    int32_t operator[](int axis) const { return axis == 0 ? i : (axis == 1 ? j : k); }
    bool operator==(const CellIndex&) const = default;
};

// Where a ray leaves a cell: distance from the ray's origin, the axis (-1 for none) and the
// step along it.
struct CellExit {
    float t = 0;
    int32_t axis = -1;
    int32_t step = 0;
};

struct Hit {
    int32_t triangle = -1;
    float t = 0;
    float w[3] = {0, 0, 0}; // barycentric weights of the triangle's three vertices
};

// The ray-triangle test in the ray's frame; both sides are hit, points on an edge count.
bool intersectTriangle(const RayFrame& frame, V3 origin, V3 v0, V3 v1, V3 v2, float& t, float w[3]);

class VoxelGrid {
public:
    // Lays the grid over the scene's triangles with the given cells per axis (each limited to
    // 1..1024) and lists every triangle in the cells its surface crosses. False when memory
    // runs out (the grid is then empty and every ray misses).
    bool build(const RayScene& scene, int32_t nx, int32_t ny, int32_t nz);
    void clear();
    bool built() const { return !cellStart_.empty(); }

    bool findEntryCell(V3 p, V3 d, CellIndex& cell) const;
    CellExit cellExit(V3 p, V3 d, CellIndex cell) const;
    // One axis of cellExit: the distance to the face the ray leaves the cell's layer `c` of the
    // axis by; false when the ray runs along the layer, the face is behind, or the ray meets it
    // outside the grid's box.
    bool axisExit(int axis, V3 p, V3 d, int32_t c, float& t) const {
        switch (axis) {
        case 0:
            return axisExitOf<0>(p, d, c, t);
        case 1:
            return axisExitOf<1>(p, d, c, t);
        default:
            return axisExitOf<2>(p, d, c, t);
        }
    }
    bool nextCell(const CellExit& exit, CellIndex& cell) const;
    // axisExit for one axis known when compiling: the walk's inner step.
    template <int A> bool axisExitOf(V3 p, V3 d, int32_t c, float& t) const {
        constexpr int o1 = A == 0 ? 1 : 0, o2 = A == 2 ? 1 : 2;
        if (d[A] == 0)
            return false;
        const float face = lo_[A] + (c + (d[A] > 0 ? 1 : 0)) * sz_[A];
        t = (face - p[A]) / d[A];
        if (!(t >= 0))
            return false;
        const float q1 = p[o1] + t * d[o1], q2 = p[o2] + t * d[o2];
        return lo_[o1] <= q1 && q1 < hi_[o1] && lo_[o2] <= q2 && q2 < hi_[o2];
    }
    // The nearest triangle of the cell before tExit, except the two excluded ones: of the
    // cell's list in order, each triangle hit nearer than the best so far by at least epsilon
    // becomes the best. A crowded cell finds that same triangle through its tree.
    bool intersectCell(CellIndex cell, float tExit, V3 origin, const RayFrame& frame,
                       int32_t excluded1, int32_t excluded2, Hit& hit) const {
        const size_t f = flatIndex(cell);
        if (cellStart_[f] == cellStart_[f + 1]) // most cells of a fine grid are empty
            return false;
        if (!cellTree_.empty() && cellTree_[f] != kNoTree)
            return intersectTree(f, tExit, origin, frame, excluded1, excluded2, hit);
        return intersectList(cellStart_[f], cellStart_[f + 1], tExit, origin, frame, excluded1,
                             excluded2, hit);
    }
    // The same search through the whole list, tree or none (for the tests).
    bool intersectCellList(CellIndex cell, float tExit, V3 origin, const RayFrame& frame,
                           int32_t excluded1, int32_t excluded2, Hit& hit) const {
        const size_t f = flatIndex(cell);
        return intersectList(cellStart_[f], cellStart_[f + 1], tExit, origin, frame, excluded1,
                             excluded2, hit);
    }
    bool hasTree(CellIndex cell) const {
        return !cellTree_.empty() && cellTree_[flatIndex(cell)] != kNoTree;
    }
    // Walks from the cell until a hit or until the ray leaves the grid.
    bool walk(CellIndex& cell, V3 origin, V3 d, const RayFrame& frame, int32_t excluded1,
              int32_t excluded2, Hit& hit) const;

    int32_t division(int axis) const { return n_[axis]; }
    V3 lower() const { return lower_; }
    V3 upper() const { return upper_; }
    V3 cellSize() const { return size_; }
    float epsilon() const { return epsilon_; }
    V3 cellLower(CellIndex c) const;
    V3 cellUpper(CellIndex c) const;
    std::span<const uint32_t> cellTriangles(CellIndex c) const;

    // Cells listing more triangles than this get a tree.
    static constexpr uint32_t kTreeThreshold = 32;

    // A node of a cell's tree: the box of its triangles; a leaf lists count of them from
    // first (tree order), an inner node has its first child next and its second at second.
    struct TreeNode {
        float lo[3], hi[3];
        uint32_t first, count, second;
    };

private:
    struct Geometry {
        V3 v0, v1, v2;
    };
    static constexpr uint32_t kNoTree = UINT32_MAX;
    void buildTrees();
    struct TreeItem {
        float lo[3], hi[3]; // the triangle's box
        float centre[3];    // of the box
        uint32_t entry;     // position in cellTriangles_
    };
    uint32_t buildNode(TreeItem* first, TreeItem* end);
    bool intersectTree(size_t cell, float tExit, V3 origin, const RayFrame& frame,
                       int32_t excluded1, int32_t excluded2, Hit& hit) const;
    template <typename AddFn> void voxelise(const Geometry& g, uint32_t tri, AddFn&& add);
    int32_t cellOf(int axis, float value) const;
    bool intersectList(uint32_t first, uint32_t end, float tExit, V3 origin, const RayFrame& frame,
                       int32_t excluded1, int32_t excluded2, Hit& hit) const;
    size_t flatIndex(CellIndex c) const {
        return (static_cast<size_t>(c.i) * n_[1] + c.j) * n_[2] + c.k;
    }

    int32_t n_[3] = {0, 0, 0};
    V3 lower_, upper_, size_;
    float lo_[3] = {}, hi_[3] = {}, sz_[3] = {}; // the same, indexable by axis in the walk
    float epsilon_ = 0;
    std::vector<Geometry> geometry_;  // triangle positions, in triangle order
    std::vector<uint32_t> cellStart_; // per cell (x, y, z nesting) its first list entry
    std::vector<uint32_t> cellTriangles_;
    // The listed triangles' vertex coordinates in list order, one array per coordinate (v0.x,
    // v0.y, ..., v2.z, each of the list's length plus a few entries of padding), so that a cell
    // search reads its memory in one run and tests four triangles at once.
    std::vector<float> cellCoords_;
    size_t coordStride_ = 0;
    // The trees of the crowded cells: per cell its root node or kNoTree; the nodes; in tree
    // order the list entries (positions in cellTriangles_), their triangles and coordinates
    // (laid out as cellCoords_).
    std::vector<uint32_t> cellTree_;
    std::vector<TreeNode> treeNodes_;
    std::vector<uint32_t> treeEntries_, treeTriangles_;
    std::vector<float> treeCoords_;
    size_t treeStride_ = 0;
    // Scratch of one x slab while voxelising: per row the first and last marked column.
    std::vector<int32_t> markFirst_, markLast_;
    int32_t markRowLo_ = 0, markRowHi_ = -1;
};

// A ray's way through the grid, cell by cell, with the exits cellExit gives. Stepping changes
// one axis of the cell, so only that axis's face distance is worked out anew.
class GridWalk {
public:
    GridWalk(const VoxelGrid& grid, V3 origin, V3 d, CellIndex cell);
    CellIndex cell() const { return {cell_[0], cell_[1], cell_[2]}; }
    const CellExit& exit() const { return exit_; }
    // On to the cell behind the exit; false when the ray leaves the grid.
    bool next() {
        const int a = exit_.axis;
        if (a < 0)
            return false;
        const int32_t c = cell_[a] + exit_.step;
        if (c < 0 || c >= grid_->division(a))
            return false;
        cell_[a] = c;
        switch (a) {
        case 0:
            valid_[0] = grid_->axisExitOf<0>(origin_, d_, c, t_[0]);
            break;
        case 1:
            valid_[1] = grid_->axisExitOf<1>(origin_, d_, c, t_[1]);
            break;
        default:
            valid_[2] = grid_->axisExitOf<2>(origin_, d_, c, t_[2]);
            break;
        }
        chooseExit();
        return true;
    }

private:
    // As cellExit chooses: the nearest valid face; of equal ones the last axis.
    void chooseExit() {
        int axis = -1;
        float t = std::numeric_limits<float>::infinity();
        if (valid_[0]) {
            axis = 0;
            t = t_[0];
        }
        if (valid_[1] && !(axis >= 0 && t_[1] > t)) {
            axis = 1;
            t = t_[1];
        }
        if (valid_[2] && !(axis >= 0 && t_[2] > t)) {
            axis = 2;
            t = t_[2];
        }
        exit_ = {t, axis, axis >= 0 ? step_[axis] : 0};
    }

    const VoxelGrid* grid_;
    V3 origin_, d_;
    int32_t cell_[3];
    int32_t step_[3]; // per axis the step along the ray's direction
    float t_[3];
    bool valid_[3];
    CellExit exit_;
};

} // namespace lustrel
