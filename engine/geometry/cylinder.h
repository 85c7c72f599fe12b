// The cylinder and cone (shape type 3): a solid of height 1 round the Z axis, from z = -0.5 to
// z = 0.5, of bottom radius 0.5 and top radius 0.5 times the top radius ratio (1 a cylinder, 0
// a cone, between a truncated cone). It can be cut to a sector between a start and an end angle
// (degrees in the XY plane from +X towards +Y); with sectType 1 the top, the bottom and the
// cut surfaces are closed.
#pragma once

#include "geometry/shapedef.h"

#include <cstdint>

class Qvc_Cylinder : public Qvc_ShapeDef {
public:
    static constexpr int32_t kMinSegments = 2;
    static constexpr int32_t kMaxSegments = 80;

    Qvc_Cylinder() = default;
    ~Qvc_Cylinder() override = default;

    int32_t getType() const override { return kShapeCylinder; }
    // A new cylinder with this one's placement and parameters; null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    Qvc_ShapeDef* closedForPicking() const override;
    // A new empty polygon; null with -16 recorded.
    Qvc_Polygon* newPolygon() const override;
    // The side "側面"; with sectType 1 the caps "上面" (not for a cone) and "底面" and, for a
    // cut sector, the sections "始点側断面" and "終点側断面". One-sided when anything closes the
    // side (count above 1), unless the transparent-texture flag is set. On out of memory -16 is
    // recorded and nothing is handed back (count 0).
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override;
    // One strip outline: the rims, the generators and, for a closed cut, its edges; the
    // one-sided flag is not touched. Nothing (count 0, -16) on out of memory.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override;
    // The shared record, then segments, start, end, ratio, sectType and two spare -1 (28 bytes).
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    int32_t saveFile(Qvc_FileStream& stream) const override;
    // Reads the record of either form. The values go through the setters, so that a damaged or
    // hand-made file cannot give a segment count that divides by zero or a mesh larger than
    // 16-bit counts hold. A failed read leaves the parameters as they were.
    int32_t loadFile(Qvc_FileStream& stream) override;
    // For the closed full circle of 16 segments: 3 (a VRML Cone) for ratio 0, 2 (a VRML
    // Cylinder) for ratio 1, else 0. Otherwise 0 (a closed IndexedFaceSet) while sectType is 1
    // and 1 ("solid FALSE") else.
    int32_t getVRMLKind() const override;
    void vrmlTransformFileOut(Qvc_VrmlStream& stream) const override;
    // The Cylinder and Cone nodes are the shape's to write.
    void vrmlPrimitiveFileOut(Qvc_VrmlStream& stream) const override;
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override;
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override;

    // The base copy (placement, one-sided flag, unit factor) and the five parameters.
    void copyParameters(const Qvc_Cylinder& other);

    // Above 0 (else 0, NaN too), then at most 1.
    void setTopRatio(float ratio);
    // 2 to 80.
    void setSegments(int32_t count);
    // Stores the pair normalised as the sphere's longitudes are
    // (Qvc_Sphere::normalizeAngleRange).
    void setAngleRange(float start, float end);

    // ---- Parameters (Qvi_GetCylinderParameter order) ----------------------------------------

    float topRatio = 1.0f;
    int32_t segments = 16;
    float startAngle = 0.0f;
    float endAngle = 360.0f;
    // 1 closes top, bottom and cuts with faces; stored as the caller gives it (no setter).
    int32_t sectType = 0;

private:
    int32_t writeParameters(Qvc_FileStream& stream) const;
};
