// A short-lived work record that turns one planar outline in 3D (a profile, an end section, a
// DXF entity; no holes) into triangles. It also serves two other kinds of face input: a rows x
// columns vertex grid and a list of three- or four-corner faces. A user creates one, calls init,
// feeds it vertices (and faces or the grid size), calls triangulate or addFaceTriangles, reads
// the triangles back with getTriangle and getEdgeMask, calls release and frees it.
//
// Polygon mode cleans the outline of repeated and collinear points, then splits it recursively:
// a piece without a concave corner becomes a zigzag strip of triangles; otherwise the shortest
// diagonal that starts at a concave corner, has its midpoint inside and crosses no side cuts it
// in two. All geometric tests run in 2D on the coordinate plane most nearly parallel to the
// outline (the projection axis).
//
// Every triangle carries an outline edge mask: bit 0 the edge from corner 0 to corner 1, bit 1
// corner 1 to corner 2, bit 2 corner 2 to corner 0; a set bit hides the edge (a diagonal made
// here, a grid-cell diagonal, or a side the input marked invisible), as the edge flags of
// Qvc_Polygon do.
//
// Counts and indexes are 16-bit: at most 65,535 vertices, outline entries, triangles and faces.
// Arrays grow in steps; growth past 65,535 entries and failed allocations record -16 and leave
// the record as it was.
#pragma once

#include "vendra.h"

#include <cstdint>

namespace triwork {
struct TriChain;
}

struct TriVertex {
    float x, y, z;
    // 0 when added; 1 once markConcaveVertices found the vertex concave in any piece examined.
    int32_t concave;
};

struct TriTriangle {
    uint16_t corners[3]; // vertex indexes
    uint16_t mask;       // outline edge mask
};
static_assert(sizeof(TriTriangle) == 8);

// A corner holds its vertex index plus 1; a negative corner hides the edge from it to the next
// corner (the last corner's edge goes back to the first); corner 3 = 0 makes a triangle.
struct TriFace {
    int32_t corners[4];
};

// A vertex seen on the projection plane.
struct TriPoint {
    float u, v;
};

class Qvc_Triangulator {
public:
    static constexpr uint16_t kVertexStep = 12;
    static constexpr uint16_t kIndexStep = 10;
    static constexpr uint16_t kTriangleStep = 10;
    static constexpr uint16_t kFaceStep = 10;
    static constexpr uint32_t kMaxEntries = 65535;

    // Modes of setMode.
    static constexpr int16_t kModePolygon = 0;
    static constexpr int16_t kModePolygonAlt = 1;
    static constexpr int16_t kModeGrid = 2;

    // Values of the projection axis.
    static constexpr int16_t kAxisNone = 0;
    static constexpr int16_t kAxisX = 1; // tests in (y, z)
    static constexpr int16_t kAxisY = 2; // tests in (z, x)
    static constexpr int16_t kAxisZ = 3; // tests in (x, y)

    Qvc_Triangulator() = default;
    ~Qvc_Triangulator() { release(); }
    Qvc_Triangulator(const Qvc_Triangulator&) = delete;
    Qvc_Triangulator& operator=(const Qvc_Triangulator&) = delete;

    // ---- Feeding ----------------------------------------------------------------------------

    // Every array empty; every count, capacity, mode, grid setting and the axis 0. Whatever the
    // record held is released first.
    void init();
    // Appends a vertex (mark 0) and its index to the outline; the new index, or -1 (-16
    // recorded, nothing added) when memory runs out or 65,535 vertices are held.
    int32_t addVertex(float x, float y, float z);
    // Corner 0 starts a new face (all corners 0) and sets its corner 0; corners 1 to 3 set that
    // corner of the last face. 1, or 0: -16 recorded when memory runs out or 65,535 faces are
    // held; nothing recorded for a corner number outside 0 to 3 or a corner without a face.
    int32_t addFaceCorner(int32_t corner, int32_t value);
    // 0 or 1 polygon, 2 grid; any other mode makes triangulate do nothing.
    void setMode(int16_t value) { mode_ = value; }
    void setGridRows(int16_t count) { gridRows_ = count; }
    void setGridColumns(int16_t count) { gridColumns_ = count; }
    // Grid mode: 1 joins the last row (column) back to the first; set directly by the caller.
    int16_t rowsClosed = 0;
    int16_t columnsClosed = 0;

    // ---- Work -------------------------------------------------------------------------------

    // Polygon mode: cleaning, projection axis, recursive splitting, outline edge marks. Grid
    // mode: two triangles a cell over the outline's vertices taken in row order (nothing when
    // the grid needs more vertices than there are). 0, or -16 (also recorded) when memory ran
    // out on the way and triangles are missing; what was made is still sound.
    int32_t triangulate();
    // Every stored face becomes one or two triangles with their masks; 0 or -16 as above.
    int32_t addFaceTriangles();

    // ---- Reading ----------------------------------------------------------------------------

    uint16_t triangleCount() const { return triangleCount_; }
    // The positions of corners 0, 1 and 2; 1, or 0 (outputs untouched) for an index outside.
    int32_t getTriangle(int32_t index, Vector3& a, Vector3& b, Vector3& c) const;
    // The triangle's outline edge mask; 0 for an index outside.
    uint16_t getEdgeMask(int32_t index) const;
    // 1 with x, y, z; 0 (output untouched) for an index outside.
    int32_t getVertex(int32_t index, Vector3& out) const;

    uint16_t vertexCount() const { return vertexCount_; }
    uint16_t outlineCount() const { return outlineCount_; }
    // Vertex index of an outline entry (the cleaned outline after triangulate).
    uint16_t outlineEntry(int32_t position) const { return outline_[position]; }
    uint16_t faceCount() const { return faceCount_; }
    const TriFace& faceAt(int32_t index) const { return faces_[index]; }
    const TriTriangle& triangleAt(int32_t index) const { return triangles_[index]; }
    const TriVertex& vertexAt(int32_t index) const { return *vertices_[index]; }
    int16_t mode() const { return mode_; }
    int16_t gridRows() const { return gridRows_; }
    int16_t gridColumns() const { return gridColumns_; }
    int16_t projectionAxis() const { return axis_; }
    uint16_t vertexCapacity() const { return vertexCapacity_; }
    uint16_t outlineCapacity() const { return outlineCapacity_; }
    uint16_t triangleCapacity() const { return triangleCapacity_; }
    uint16_t faceCapacity() const { return faceCapacity_; }

    // Tests: the allocation that comes n allocations of any triangulator from now fails (0: the
    // next one); a negative n never fails. Separate from the tables' fault injection, so that
    // the out-of-memory tests of the triangulator's callers count only their own allocations.
    static void failAllocationAfter(int32_t n);

    // ---- Release ----------------------------------------------------------------------------

    // Each frees its array (the vertex records first) and sets its count and capacity to 0.
    void release();
    void releaseVertices();
    void releaseIndices();
    void releaseTriangles();
    void releaseFaces();

    // ---- The 2D tests, open to the tests ------------------------------------------------------

    // Newell's normal of the outline entries: 1 when |Nx| beats both others, else 2 when |Ny|
    // beats |Nz|, else 3; 1 for fewer than 2 entries.
    int16_t chooseProjectionAxis(const uint16_t* list, int32_t count) const;
    // The vertex on the plane of the current axis.
    TriPoint project(const TriVertex& vertex) const;
    // flags[i] = 1 where the outline turns the way it runs round (a convex corner), else 0.
    static void convexFlags(const TriPoint* points, int32_t count, uint8_t* flags);
    // 1 inside, 2 outside, 0 on a side or on a corner (winding angle sum).
    static int32_t pointInPolygon(TriPoint p, const TriPoint* polygon, int32_t count);
    // 1 when segment A-B crosses edge C-D (inside A-B, inside or at an end of C-D), 2 when they
    // lie on one line, 0 otherwise.
    static int32_t segmentsCross(TriPoint a, TriPoint b, TriPoint c, TriPoint d);
    // Boxes that touch overlap.
    static bool boxesOverlap(TriPoint a, TriPoint b, TriPoint c, TriPoint d);
    // -1 a degenerate line, 0 parallel, 2 the same line, 1 with the crossing point.
    static int32_t intersectLines(TriPoint a, TriPoint b, TriPoint c, TriPoint d, TriPoint& x);
    // -1 inside the segment S-E, 0 at an end, 1 outside (0.001 tolerance).
    static int32_t pointOnSegment(TriPoint x, TriPoint s, TriPoint e);

private:
    enum class AddResult { kAdded, kDropped, kFailed };

    bool addIndex(uint16_t vertex);
    void removeRepeatedPoints();
    void removeCollinearPoints();
    void splitPolygon(uint16_t* list, uint16_t count);
    // The number of concave entries (each vertex marked), or -1 when memory runs out.
    int32_t markConcaveVertices(const uint16_t* list, uint16_t count);
    // convexFlags of the piece's points (list gives their vertices) through the side cache.
    // Whether the piece runs counter-clockwise, as convexFlags took it.
    bool cachedConvexFlags(const uint16_t* list, const TriPoint* points, int32_t count,
                           uint8_t* flags);
    // 1 with the two parts of the piece cut along the chosen diagonal, 0 when no candidate
    // passes, -1 when memory runs out.
    // findDiagonal's search through the chain of second parts: 1 with the ends, 0 when no
    // candidate passes, -2 when the piece is to be searched on its own.
    template <class Passes>
    int32_t chainSearch(const uint16_t* list, int32_t n, const TriPoint* points,
                        const uint16_t* marked, int32_t markedCount, Passes passes, int32_t& bestI,
                        int32_t& bestJ);
    template <class Position, class EachMarked, class Passes>
    int32_t chainRun(int32_t n, bool continued, Position position, EachMarked eachMarked,
                     Passes passes, int32_t& bestI, int32_t& bestJ);
    bool startChain(const uint16_t* list, int32_t n, const TriPoint* points);
    // Whether the cut continues the chain.
    bool noteCut(const uint16_t* list, int32_t n, int32_t lo, int32_t hi);
    // The chain's second parts held as a ring (triangulatorchain.cpp says how).
    enum class RingStep { kCut, kDone, kList };
    bool enterRing(const uint16_t* list, int32_t n, int32_t lo, int32_t hi);
    RingStep ringStep(uint16_t*& first, uint16_t& firstCount);
    int32_t ringConcave();
    uint8_t ringCornerFlag(int32_t v, bool counterClockwise) const;
    int32_t ringTurning() const;
    bool ringCut(int32_t vi, int32_t vj, uint16_t*& first, uint16_t& firstCount);
    uint16_t* ringList();
    int32_t findDiagonal(const uint16_t* list, uint16_t count, uint16_t*& first,
                         uint16_t& firstCount, uint16_t*& second, uint16_t& secondCount);
    bool triangulateConvex(const uint16_t* list, uint16_t count);
    void addFirstTriangle(const uint16_t* list);
    AddResult addTriangle(int64_t a, int64_t b, int64_t c);
    // addTriangle, then the mask on the triangle when it was accepted.
    AddResult addTriangleMasked(int64_t a, int64_t b, int64_t c, uint16_t mask);
    void markOutlineEdges();
    void triangulateGrid();

    TriVertex** vertices_ = nullptr;
    uint16_t vertexCount_ = 0;
    uint16_t* outline_ = nullptr;
    uint16_t outlineCount_ = 0;
    TriTriangle* triangles_ = nullptr;
    uint16_t triangleCount_ = 0;
    uint16_t faceCount_ = 0;
    TriFace* faces_ = nullptr;
    int16_t gridRows_ = 0;
    int16_t gridColumns_ = 0;
    int16_t mode_ = 0;
    int16_t axis_ = kAxisNone;
    uint16_t vertexCapacity_ = 0;
    uint16_t outlineCapacity_ = 0;
    uint16_t triangleCapacity_ = 0;
    uint16_t faceCapacity_ = 0;
    // Entries the arrays have room for: at least their capacities.
    uint16_t vertexRoom_ = 0;
    uint16_t outlineRoom_ = 0;
    uint16_t triangleRoom_ = 0;
    uint16_t faceRoom_ = 0;
    // While triangulate runs: the vertex each vertex's side last led to in a piece (-1 none)
    // and that side's direction in degrees.
    int32_t* sideTo_ = nullptr;
    double* sideDirection_ = nullptr;
    // The search state carried from a piece to the second part of its cut, and whether the
    // last piece examined gained concave corners between its ends.
    triwork::TriChain* chain_ = nullptr; // the chain of the piece at hand
    bool newMarksInside_ = false;
    bool chainedCut_ = false; // the last cut went on with the chain
    // The corners markConcaveVertices last found (1 convex) and the way round it took.
    uint8_t* cornerFlag_ = nullptr;
    bool lastCounterClockwise_ = false;
};
