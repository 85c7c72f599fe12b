// The sphere (shape type 1): a sphere of diameter 1 centred on the origin of its unit space,
// which the placement sizes into an ellipsoid. It can be cut to a band of latitudes (top and
// bottom, degrees, 90 the north pole on +Z) and to a sector of longitudes (start and end,
// degrees in the XY plane from +X towards +Y); with sectType 1 the cut surfaces are closed.
//
// Angles are stored in degrees and turned into radians with pi taken as 3.141592653, as the
// stored scenes were made.
#pragma once

#include "geometry/shapedef.h"

#include <cstdint>

class Qvc_Sphere : public Qvc_ShapeDef {
public:
    static constexpr int32_t kMinDivisions = 2;
    static constexpr int32_t kMaxLatitudeDivisions = 50;
    static constexpr int32_t kMaxLongitudeDivisions = 80;

    Qvc_Sphere() = default;
    ~Qvc_Sphere() override = default;

    int32_t getType() const override { return kShapeSphere; }
    // A new sphere with this one's placement and parameters; null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    // A new empty polygon; null with -16 recorded.
    Qvc_Polygon* newPolygon() const override;
    // The surface "側面"; with sectType 1 the caps "上面" and "底面" of a cut latitude and the
    // sections "始点側断面" and "終点側断面" of a cut longitude. A full sphere clears sectType and
    // is one-sided, and so is a sphere whose cuts are closed (count above 1), unless the
    // transparent-texture flag is set. On out of memory -16 is recorded and nothing is handed
    // back (count 0).
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override;
    // One strip outline: the parallels, the meridians and, for a cut longitude with sectType 1,
    // the cut edges. A full sphere clears sectType here too. Nothing (count 0, -16) on out of
    // memory.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override;
    // The shared record, then the seven parameters (28 bytes): two divisions, four angles,
    // sectType.
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    int32_t saveFile(Qvc_FileStream& stream) const override;
    // Reads the record of either form. The divisions and the longitudes go through their
    // setters and the latitudes are held to their limits, so that a damaged or hand-made file
    // cannot give a division count that divides by zero or a mesh larger than 16-bit counts
    // hold. A failed read leaves the parameters as they were.
    int32_t loadFile(Qvc_FileStream& stream) override;
    // 2 (a Transform around a VRML Sphere node) for the full sphere of 8 by 16 divisions;
    // otherwise 0 (a closed IndexedFaceSet) while sectType is 1 and 1 ("solid FALSE") else.
    int32_t getVRMLKind() const override;
    void vrmlTransformFileOut(Qvc_VrmlStream& stream) const override;
    // The Sphere node is the shape's to write.
    void vrmlPrimitiveFileOut(Qvc_VrmlStream& stream) const override;
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override;
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override;

    // The base copy (placement, one-sided flag, unit factor) and the seven parameters.
    void copyParameters(const Qvc_Sphere& other);

    // Index 0 the latitude divisions (2 to 50), 1 the longitude divisions (2 to 80); any other
    // index is ignored.
    void setDivision(int32_t index, int32_t count);
    // The larger value becomes the top and the smaller the bottom; then the top is held to at
    // most 90 and the bottom to at least -90, and nothing else: (30, 120) gives 90 and 30,
    // (100, 120) gives 90 and 100. A value that is not a number, and a range that stays
    // infinite, give the full range.
    void setLatitudeRange(float a, float b);
    // The limits of setLatitudeRange without the ordering: the loader's, since the setter may
    // leave the top below the bottom.
    void limitLatitudes(float top, float bottom);
    // Stores the pair normalised (normalizeAngleRange).
    void setLongitudeRange(float start, float end);

    // The normalisation of an angle range that the sphere's longitudes and the cylinder's
    // angles share: -360 < start <= 360 and start <= end <= start + 360, as repeated steps of
    // 360 give them (a zero sweep stays). The steps are taken at once, so that a huge angle
    // cannot spin forever; a value that is not finite gives the full range 0 to 360.
    static void normalizeAngleRange(float& start, float& end);

    // Top exactly 90, bottom exactly -90 and a longitude sweep of exactly 360.
    bool isFull() const;

    // ---- Parameters (Qvi_GetSphereParameter order) ------------------------------------------

    int32_t latitudeDivisions = 8;
    int32_t longitudeDivisions = 16;
    float topLatitude = 90.0f;
    float bottomLatitude = -90.0f;
    float startLongitude = 0.0f;
    float endLongitude = 360.0f;
    // 1 closes the cuts with faces; stored as the caller gives it (no setter).
    int32_t sectType = 0;

private:
    int32_t writeParameters(Qvc_FileStream& stream) const;
};
