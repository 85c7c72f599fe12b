// The prism and pyramid (shape type 4): a regular polygonal solid of height 1 round the Z axis,
// from z = -0.5 to z = 0.5. The bottom polygon has its corners on a circle of radius 0.5, the
// top polygon the same corners on a circle of radius 0.5 times the top ratio (1 a prism, 0 a
// pyramid, between a truncated pyramid); the first corner lies on +X and the corners follow
// counter-clockwise seen from above. Each side face has its own normal; with sectType 1 the
// top and the bottom are closed.
#pragma once

#include "geometry/shapedef.h"

#include <cstdint>

class Qvc_Pole : public Qvc_ShapeDef {
public:
    static constexpr int32_t kMinSides = 3;
    static constexpr int32_t kMaxSides = 100;

    Qvc_Pole() = default;
    ~Qvc_Pole() override = default;

    int32_t getType() const override { return kShapePole; }
    // A new pole with this one's placement and parameters; null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    Qvc_ShapeDef* closedForPicking() const override;
    // A new empty polygon; null with -16 recorded.
    Qvc_Polygon* newPolygon() const override;
    // The side "側面" (quadrilaterals, or triangles for a pyramid); with sectType 1 the top
    // "上面" (not for a pyramid) and the bottom "底面", one polygon each. One-sided when closed
    // (count above 1), unless the transparent-texture flag is set. On out of memory -16 is
    // recorded and nothing is handed back (count 0).
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override;
    // One strip outline: the top polygon (not for a pyramid), the bottom polygon and the side
    // edges; the one-sided flag is not touched. Nothing (count 0, -16) on out of memory.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override;
    // The shared record, then sides, ratio, sectType and two spare -1 (20 bytes).
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    int32_t saveFile(Qvc_FileStream& stream) const override;
    // Reads the record of either form. The values go through the setters, so that a damaged or
    // hand-made file cannot give a side count that divides by zero or a mesh larger than 16-bit
    // counts hold. A failed read leaves the parameters as they were.
    int32_t loadFile(Qvc_FileStream& stream) override;
    // Always an IndexedFaceSet: 0 (closed) while sectType is 1, 1 ("solid FALSE") else.
    int32_t getVRMLKind() const override { return sectType == 1 ? 0 : 1; }
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override;
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override;

    // The base copy (placement, one-sided flag, unit factor) and the three parameters.
    void copyParameters(const Qvc_Pole& other);

    // Above 0 (else 0, NaN too), then at most 1.
    void setTopRatio(float ratio);
    // 3 to 100.
    void setSides(int32_t count);

    // ---- Parameters (Qvi_GetPoleParameter order) --------------------------------------------

    float topRatio = 1.0f;
    int32_t sides = 8;
    // 1 closes top and bottom with faces; stored as the caller gives it (no setter).
    int32_t sectType = 0;

private:
    int32_t writeParameters(Qvc_FileStream& stream) const;
};
