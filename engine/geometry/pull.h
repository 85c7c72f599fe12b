// The extrusion (shape type 7, "押し出し"): a 2D profile of points, each with a smooth flag,
// pulled through the unit cube along z from -0.5 to +0.5. The profile is kept in any units:
// every build divides its x values by its width and its y values by its depth, so that the
// placement's size alone gives the real dimensions. With sectType 1 the two ends are closed with
// triangulated caps.
//
// A profile is closed when its last point equals its first exactly. Smooth flags share one
// averaged normal between the two sides that meet at a point.
//
// The profile store and the record helpers here serve the sweep (sweep.h) as well.
#pragma once

#include "geometry/shapedef.h"

#include <cstdint>
#include <utility>
#include <vector>

class Qvc_FileStream;
class Qvc_Triangulator;

// ---- A profile with its smooth flags -----------------------------------------------------------

// Points and one int32 smooth flag a point, owned. Counts stay within 16 bits, as the files
// hold them.
class ProfileList {
public:
    static constexpr int32_t kMaxPoints = 65535;

    ProfileList() = default;
    ~ProfileList() { clear(); }
    ProfileList(const ProfileList&) = delete;
    ProfileList& operator=(const ProfileList&) = delete;

    // Copies of count points and flags (flags 0 when none are given; a negative count or no
    // points give an empty profile). 0, or -16 recorded and returned with the old profile kept
    // (also for a count beyond 65,535).
    int32_t assign(int32_t count, const ProfilePoint* points, const int32_t* flags);
    int32_t assign(const ProfileList& other) {
        return assign(other.count_, other.points_, other.flags_);
    }
    // count = the point count; at most capacity points and flags are copied into the caller's
    // arrays (either may be null).
    void copyOut(int32_t& count, ProfilePoint* points, int32_t* flags, int32_t capacity) const;
    // Drops every point equal to the one before it, each with its own flag.
    void removeRepeated();
    void clear();
    void swap(ProfileList& other) {
        std::swap(count_, other.count_);
        std::swap(points_, other.points_);
        std::swap(flags_, other.flags_);
    }

    int32_t count() const { return count_; }
    const ProfilePoint* points() const { return points_; }
    const int32_t* flags() const { return flags_; }
    bool smooth(int32_t i) const { return flags_ && flags_[i] == 1; }
    // The last point equals the first (x and y).
    bool isClosed() const;

    // The count, the points (x, y floats) and the flags; the first error, or 0.
    int32_t write(Qvc_FileStream& stream) const;

private:
    int32_t count_ = 0;
    ProfilePoint* points_ = nullptr;
    int32_t* flags_ = nullptr;
};

// ---- Record helpers of the profile shapes ----------------------------------------------------

namespace profilerecord {

// Reads a count of records of bytesEach bytes: -12 (recorded) for a count below 0, beyond
// 65,535 or beyond the bytes left in the file.
int32_t readCount(Qvc_FileStream& stream, int32_t& count, int64_t bytesEach);
// count profile points and count flags, as a profile list writes them.
int32_t readProfile(Qvc_FileStream& stream, int32_t count, std::vector<ProfilePoint>& points,
                    std::vector<int32_t>& flags);
// count Vector3 points (x, y, z floats), then count flags.
int32_t readPath(Qvc_FileStream& stream, int32_t count, std::vector<Vector3>& points,
                 std::vector<int32_t>& flags);
int32_t writePath(Qvc_FileStream& stream, int32_t count, const Vector3* points,
                  const int32_t* flags);
// Reads and drops n int32 words.
int32_t skipWords(Qvc_FileStream& stream, int32_t n);

// Triangulates; false when memory ran out on the way (-16 recorded by the triangulator).
bool triangulateFully(Qvc_Triangulator& triangulator);

} // namespace profilerecord

class Qvc_Pull : public Qvc_ShapeDef {
public:
    // The diamond (0, -0.5), (0.5, 0), (0, 0.5), (-0.5, 0), all corners, sectType 0: an open
    // profile of three sides.
    Qvc_Pull();
    ~Qvc_Pull() override = default;
    Qvc_Pull(const Qvc_Pull&) = delete;
    Qvc_Pull& operator=(const Qvc_Pull&) = delete;

    int32_t getType() const override { return kShapePull; }
    // A new extrusion given everything of this one (assign); null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    Qvc_Polygon* newPolygon() const override;
    // Drops repeated points from the stored profile (each with its flag), then the side "側面"
    // and, with sectType 1 and more than 2 points, the bottom "底面" and top "上面" (array order
    // side, bottom, top). The one-sided flag is 1 only for a closed profile with caps and no
    // transparent texture. Fewer than 2 points (after the repeated ones are dropped) build
    // nothing. On out of memory, or a profile too large for a mesh's 16-bit counts, -16 is
    // recorded and nothing is handed back.
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override;
    // One strip outline: an edge up every point, the profile at the top and at the bottom, and
    // with sectType 1 the closing edge of each end. Nothing (count 0, -16) on out of memory.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override;
    // The shared record, then the point count, the points, the flags, sectType and two -1.
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    int32_t saveFile(Qvc_FileStream& stream) const override;
    // Either form. A point count below 0, beyond 65,535 or beyond what the file holds is
    // refused with -12; any failed read leaves the extrusion as it was.
    int32_t loadFile(Qvc_FileStream& stream) override;
    // 1 (not a closed solid) with open ends, else 0.
    int32_t getVRMLKind() const override { return sectType == 0 ? 1 : 0; }
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override;
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override;

    // The base copy, sectType and copies of the profile; 0, or -16 recorded and returned with
    // this extrusion as it was.
    int32_t assign(const Qvc_Pull& other);

    int32_t setProfile(int32_t count, const ProfilePoint* points, const int32_t* flags) {
        return profile.assign(count, points, flags);
    }
    void getProfile(int32_t& count, ProfilePoint* points, int32_t* flags, int32_t capacity) const {
        profile.copyOut(count, points, flags, capacity);
    }
    int32_t pointCount() const { return profile.count(); }

    int32_t sectType = 0;
    ProfileList profile;

private:
    int32_t writeParameters(Qvc_FileStream& stream) const;
};
