// The sweep (shape type 8, "掃引体"): a 2D profile of points with smooth flags carried along a
// 3D polyline path with smooth flags of its own. At every path point the profile stands in a
// frame across the path (turned to the bisector of the two path directions there), and
// consecutive sections are joined by four-sided faces; with sectType 1 the first and the last
// section are closed with triangulated faces. The profile is used at its stored size, and the
// path is kept in the shape's unit space, so that moving, turning or resizing the shape carries
// the path along.
#pragma once

#include "geometry/pull.h"
#include "geometry/shapedef.h"

#include <cstdint>

class Qvc_Sweep : public Qvc_ShapeDef {
public:
    static constexpr int32_t kMaxPathPoints = 65535;

    // A triangular prism along y filling the unit cube: the path (0, -0.5, 0), (0, 0.5, 0), the
    // open profile (0.5, -0.5), (0, 0.5), (-0.5, -0.5), all corners, sectType 0.
    Qvc_Sweep();
    ~Qvc_Sweep() override;
    Qvc_Sweep(const Qvc_Sweep&) = delete;
    Qvc_Sweep& operator=(const Qvc_Sweep&) = delete;

    int32_t getType() const override { return kShapeSweep; }
    // A new sweep given everything of this one (assign); null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    Qvc_Polygon* newPolygon() const override;
    // Drops repeated points from the stored profile (each with its flag) and builds along the
    // path without its repeated points (the stored path keeps them), then the side "側面"
    // and, with sectType 1 and more than 2 profile points, the sections "始点側断面" and
    // "終点側断面" (array order side, start, end). The one-sided flag is 1 only for a closed
    // profile with sections and no transparent texture. Fewer than 2 path or profile points
    // build nothing. On out of memory, or a sweep too large for a mesh's 16-bit counts, -16 is
    // recorded and nothing is handed back.
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override;
    // One strip outline (along the path without its repeated points): a strip along the path
    // through each profile point, one through each section, and with sectType 1 and an open profile
    // the closing edges of both ends.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override;
    // The shared record, the path count, the reserved word, the path and its flags, sectType,
    // the profile count, the profile and its flags, three -1.
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    int32_t saveFile(Qvc_FileStream& stream) const override;
    // Either form; a file of version 1 or less reads nothing and keeps the sweep as it is. A
    // path or profile count below 0, beyond 65,535 or beyond what the file holds is refused
    // with -12; any failed read leaves the sweep as it was.
    int32_t loadFile(Qvc_FileStream& stream) override;
    int32_t getVRMLKind() const override { return sectType == 0 ? 1 : 0; }
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override;
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override;

    // The base copy, the path, sectType and the profile (not the reserved word); 0, or -16
    // recorded and returned with this sweep as it was.
    int32_t assign(const Qvc_Sweep& other);

    // The path given in the shape's model coordinates, kept in unit space: each point moved by
    // minus the placement's location, turned back and divided by its size (an axis of size 0 is
    // not divided). Flags 0 when none are given; a negative count or no points give an empty
    // path. 0, or -16 recorded and returned with the old path kept (also beyond 65,535 points).
    int32_t setPath(int32_t count, const Vector3* points, const int32_t* flags);
    // count = the path count; at most capacity points, placed by the placement as it is now,
    // and flags are copied out (either array may be null).
    void getPath(int32_t& count, Vector3* points, int32_t* flags, int32_t capacity) const;
    // The path as stored, in unit space; 0, or -16 as setPath.
    int32_t setUnitPath(int32_t count, const Vector3* points, const int32_t* flags);
    int32_t setProfile(int32_t count, const ProfilePoint* points, const int32_t* flags) {
        return profile.assign(count, points, flags);
    }
    void getProfile(int32_t& count, ProfilePoint* points, int32_t* flags, int32_t capacity) const {
        profile.copyOut(count, points, flags, capacity);
    }

    int32_t pathCount() const { return pathCount_; }
    const Vector3* pathPoints() const { return pathPoints_; }
    const int32_t* pathFlags() const { return pathFlags_; }
    int32_t profileCount() const { return profile.count(); }

    // Saved and loaded, not copied, used nowhere else.
    int32_t reserved = 1;
    int32_t sectType = 0;
    ProfileList profile;

private:
    void freePath();
    int32_t writeParameters(Qvc_FileStream& stream) const;

    int32_t pathCount_ = 0;
    Vector3* pathPoints_ = nullptr;
    int32_t* pathFlags_ = nullptr;
};
