// Outlines: the line drawings of a primitive (silhouette edges, rims, profile lines), drawn in
// the wire-frame views and collected as world-space segments for the line output of the
// interface. A primitive builds them in buildOutlines under the same placement as its meshes.
//
// Qvc_PointList is the growable list of points; Qvc_StripOutline groups its points into line
// strips (polylines), Qvc_SegmentOutline reads them as independent segments, two points each.
// A builder calls beginStrip before the points of each strip of a strip outline, addPoint for
// each point, and compact at the end; for a segment outline it adds both ends of every segment.
//
// Counts are 16-bit: at most 65,535 points and strips. Points grow in steps of 50, strip lengths
// in steps of 5; growth past 65,535 and failed allocations record -16 and keep what the list had.
#pragma once

#include "geometry/base.h"
#include "vendra.h"

#include <cstdint>

// The caller's list of world-space line points that collectSegments fills, two points a
// segment: one owned point record a used slot, none in an empty slot. Points are appended into
// the first empty slot; with none left the slot array grows by exactly the slots needed.
struct Qvc_SegmentList {
    Vector3** slots = nullptr;
    uint16_t capacity = 0; // slots
    uint16_t count = 0;    // points appended
    // Every slot below this one holds a point (kept by the routines below, so that the search
    // for an empty slot need not start at 0 each time); lower it after emptying a slot by hand.
    uint16_t filled = 0;
};

// Appends one point; 1, or 0 with -16 recorded (nothing added) when memory runs out or 65,535
// slots are held.
int32_t appendSegmentPoint(Qvc_SegmentList& list, const Vector3& point);
// Appends a segment's two points, both or neither; 1, or 0 with -16 recorded.
int32_t appendSegment(Qvc_SegmentList& list, const Vector3& from, const Vector3& to);
// Frees every point and the slot array; the list is empty afterwards.
void releaseSegmentList(Qvc_SegmentList& list);

// The pieces in which outlines are drawn, one back-end call each: a strip of `count` points from
// `first` as line strips of at most 256 points, consecutive pieces sharing their joining point
// (nothing for fewer than 2 points); `count` segment points as batches of at most 256 points,
// an even number each (an odd last point is left out). visit(start, points) for each piece.
template <class Visit> void forEachStripPiece(uint32_t first, uint32_t count, Visit visit) {
    while (count > 1) {
        const uint32_t m = count < 256 ? count : 256;
        visit(first, m);
        first += m - 1;
        count -= m - 1;
    }
}
template <class Visit> void forEachSegmentBatch(uint32_t count, Visit visit) {
    uint32_t first = 0;
    while (count > 1) {
        const uint32_t c = (count < 256 ? count : 256) & ~1u;
        visit(first, c);
        first += c;
        count -= c;
    }
}

class Qvc_PointList : public Qvc_Base {
public:
    static constexpr uint16_t kPointStep = 50;
    static constexpr uint32_t kMaxPoints = 65535;
    static constexpr uint16_t kDrawBatch = 256; // points a back-end call

    // Room for the capacity; -16 recorded (and capacity 0) when memory runs out.
    explicit Qvc_PointList(uint16_t capacity);
    Qvc_PointList(const Qvc_PointList&) = delete;
    Qvc_PointList& operator=(const Qvc_PointList&) = delete;

    // ---- Virtual operations, in slot order (11) -------------------------------------------

    ~Qvc_PointList() override;
    // Takes the source's capacity when it is larger (the old points are dropped), then its point
    // count and points. 0, or -16 recorded and returned with the list as it was.
    virtual int32_t copyFrom(const Qvc_PointList& other);
    // A new outline of the same class and contents, owned by the caller; null with -16 recorded.
    virtual Qvc_PointList* clone() const = 0;
    // Starts a new strip (strip outline); a segment outline does nothing. 1, or 0 with -16.
    virtual int32_t beginStrip() = 0;
    // Appends a point, growing by 50 when full. 1, or 0 with -16 recorded and nothing added.
    virtual int32_t addPoint(float x, float y, float z);
    // Shrinks the array to the point count (frees it when empty). A failed reallocation records
    // -16 and keeps the old array.
    virtual void compact();
    // Draws the lines through the OpenGL back end into the current context.
    virtual void draw() const = 0;
    // Appends the lines as point pairs, each point p turned into M·(p, 1) by the 4x4 matrix of
    // 16 floats in column order (translation in elements 12 to 14; null for the identity).
    virtual void collectSegments(Qvc_SegmentList& list, const float* matrix) const = 0;
    // The point at the index; (0, 0, 0) outside the list.
    virtual Vector3 pointAt(int32_t index) const;
    virtual int32_t stripCount() const;
    virtual int32_t stripLength(int32_t strip) const;

    // ---- Non-virtual operations -----------------------------------------------------------

    // Every point p becomes (p - centre) × factor + centre × factor.
    void scalePoints(const Vector3& centre, float factor);

    uint16_t capacity() const { return capacity_; }
    uint16_t pointCount() const { return pointCount_; }
    // x, y, z of every point in turn (pointCount × 3 floats), or null.
    const float* points() const { return points_; }

protected:
    // M·(p, 1) for a column-order matrix; p itself for null.
    static Vector3 transformed(const float* matrix, const float* p);

    uint16_t capacity_ = 0;
    uint16_t pointCount_ = 0;
    float* points_ = nullptr;
};

class Qvc_StripOutline : public Qvc_PointList {
public:
    static constexpr uint16_t kStripStep = 5;

    Qvc_StripOutline(uint16_t pointCapacity, uint16_t stripCapacity);
    ~Qvc_StripOutline() override;

    Qvc_PointList* clone() const override;
    // Appends a strip length 0; the length array grows by 5 when one free entry is left.
    int32_t beginStrip() override;
    // The point joins the current strip (a strip is begun first when none has been).
    int32_t addPoint(float x, float y, float z) override;
    // The count points from first on, stride points apart, join the current strip as addPoint
    // would add each in turn; false when one could not be added (those before it stay).
    bool addPoints(const Vector3* first, uint16_t count, size_t stride);
    // Shrinks the strip lengths to the strip count, then the points.
    void compact() override;
    // Each strip as line strips of at most 256 points; consecutive pieces share their joining
    // point, and a strip of one point draws nothing.
    void draw() const override;
    // A strip of n ≥ 2 points gives its n - 1 segments: its first point once, each inner point
    // twice, its last point once.
    void collectSegments(Qvc_SegmentList& list, const float* matrix) const override;
    int32_t stripCount() const override { return stripCount_; }
    int32_t stripLength(int32_t strip) const override;

    uint16_t stripCapacity() const { return stripCapacity_; }

private:
    uint16_t stripCount_ = 0;
    uint16_t* stripLengths_ = nullptr;
    uint16_t stripCapacity_ = 0;
};

class Qvc_SegmentOutline : public Qvc_PointList {
public:
    explicit Qvc_SegmentOutline(uint16_t capacity);

    Qvc_PointList* clone() const override;
    int32_t beginStrip() override { return 1; }
    // Points 0 and 1, 2 and 3, … as GL_LINES, at most 256 points a call; an odd last point is
    // not drawn.
    void draw() const override;
    // Every pair of points in order; an odd last point has no partner and is left out, so that
    // the pairs of the outlines collected after it stay paired.
    void collectSegments(Qvc_SegmentList& list, const float* matrix) const override;
};
