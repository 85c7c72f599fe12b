// The solid of revolution (shape type 6): a profile of points (x the distance from the axis, y
// the height), each with a smooth flag, turned about the Z axis through an angle range. Every
// build scales the profile so that its widest point lies at radius 0.5 and its height range is
// 1; the placement then sizes, turns and places the solid. With sectType 1 a partial turn closes
// its two cut planes with triangulated copies of the profile.
//
// A profile is closed when its last point equals its first exactly. Smooth flags average the
// normals of the two profile segments that meet at a point; the smoothing switch lets a vertex
// normal follow the vertex's own angle about the axis (1) or the middle angle of its face (0).
#pragma once

#include "geometry/shapedef.h"

#include <cstdint>

class Qvc_Revolve : public Qvc_ShapeDef {
public:
    static constexpr int32_t kMinSegments = 2;
    static constexpr int32_t kMaxSegments = 80;
    // Segments times profile points stay within this, so that the side mesh fits 16-bit counts.
    static constexpr int32_t kSegmentBudget = 4096;

    // An open tube: the profile (0.5, 0.5), (0.5, -0.5) with both flags 0, 16 segments, 0 to
    // 360, smoothing 1, sectType 0. (-16 recorded and no profile when memory runs out.)
    Qvc_Revolve();
    ~Qvc_Revolve() override;
    Qvc_Revolve(const Qvc_Revolve&) = delete;
    Qvc_Revolve& operator=(const Qvc_Revolve&) = delete;

    int32_t getType() const override { return kShapeRevolve; }
    // A new solid with this one's placement, parameters and profile; null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    // A new empty polygon; null with -16 recorded.
    Qvc_Polygon* newPolygon() const override;
    // Removes consecutive repeated points from the stored profile first (their smooth flags go
    // with them). Then the side "側面" and, with sectType 1, more than 2 points and a partial
    // turn, the triangulated sections "始点側断面" and "終点側断面"; the one-sided flag is 1 only
    // for such a closed profile with sections and no transparent texture. A profile of fewer
    // than 2 points gives nothing (count 0). On out of memory, or a profile too large for a
    // mesh's 16-bit counts, -16 is recorded and nothing is handed back.
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override;
    // One strip outline: a parallel at every profile point and a meridian at every column
    // (column 0 left out for a full turn); nothing (count 0, -16) on out of memory.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override;
    // The shared record, then segments, start, end, the point count, the points, the flags,
    // smoothing, sectType twice and two spare -1: 36 + 12 × points bytes.
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    int32_t saveFile(Qvc_FileStream& stream) const override;
    // Reads the record of either form. A point count below 0 or beyond what the file holds is
    // refused (-12); the angle range and the segments go through their setters, so that no
    // file gives a segment count that divides by zero or overflows the meshes. A failed read
    // leaves the parameters and the profile as they were.
    int32_t loadFile(Qvc_FileStream& stream) override;
    // Always 1: an IndexedFaceSet with "solid FALSE".
    int32_t getVRMLKind() const override { return 1; }
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override;
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override;

    // The base copy, the five scalars and copies of the profile; 0, or -16 recorded and
    // returned with this solid as it was.
    int32_t copyParameters(const Qvc_Revolve& other);

    // At least 2 and at most 80, then at most 4096 / point count when there are points, and
    // never below 1 (a profile of more than 4,096 points keeps one segment).
    void setSegments(int32_t count);
    // -360 < start <= 360 and start <= end <= start + 360; a value that is not finite gives the
    // full turn 0 to 360.
    void setAngleRange(float start, float end);
    // Replaces the profile by copies of count points and flags (flags 0 when none are given; a
    // negative count or missing points give an empty profile). 0, or -16 recorded and returned
    // with the old profile kept.
    int32_t setProfile(int32_t count, const ProfilePoint* points, const int32_t* flags);
    // count = the point count; copies at most capacity points and flags into the caller's
    // arrays (either may be null).
    void getProfile(int32_t& count, ProfilePoint* points, int32_t* flags, int32_t capacity) const;

    int32_t pointCount() const { return pointCount_; }
    const ProfilePoint* points() const { return points_; }
    const int32_t* flags() const { return flags_; }
    // The last point equals the first (x and y).
    bool isClosed() const;

    // ---- Parameters ---------------------------------------------------------------------------

    int32_t segments = 16;
    float startAngle = 0.0f;
    float endAngle = 360.0f;
    int32_t smoothing = 1;
    int32_t sectType = 0;

private:
    int32_t writeParameters(Qvc_FileStream& stream) const;
    void freeProfile();

    int32_t pointCount_ = 0;
    ProfilePoint* points_ = nullptr;
    int32_t* flags_ = nullptr;
};
