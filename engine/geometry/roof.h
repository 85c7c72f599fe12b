// The roof (shape type 10). In its unit space (x and y from -0.5 to 0.5, z from -0.5 at the
// eaves to 0.5 at the top) it is either a hip roof, four sloped faces rising from the edges of
// the unit square to a top rectangle of W by H (a ridge line when one side is 0), or a gable
// roof, two sloped slabs of a given thickness rising from two opposite eaves towards the ridge,
// leaving a gap of H (or W, with the direction switch) between them at the top. Every face
// group is a mesh of its own name, so that a texture or colour can be given face by face.
#pragma once

#include "geometry/shapedef.h"

#include <cstdint>

class Qvc_Roof : public Qvc_ShapeDef {
public:
    enum RoofType : int32_t { kHip = 0, kGable = 1 };

    Qvc_Roof() = default;
    ~Qvc_Roof() override = default;

    int32_t getType() const override { return kShapeRoof; }
    // A new roof with this one's placement and parameters; null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    // A new empty polygon; null with -16 recorded.
    Qvc_Polygon* newPolygon() const override;
    // Hip: "手前屋根", "右屋根", "奥屋根", "左屋根", "屋根底面" (5 meshes). Gable: "手前屋根上面",
    // "奥屋根上面", "手前屋根下面", "奥屋根下面", "手前屋根側面", "奥屋根側面" (6 meshes). Every
    // face a quadrilateral; the one-sided flag 0. On out of memory -16 is recorded and nothing
    // is handed back (count 0).
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override;
    // A strip outline (the rims) and a segment outline (hip lines or the slab edges along the
    // ridge). Nothing (count 0, -16) on out of memory.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override;
    // The shared record, then type, W, H, thickness, direction and two spare -1 (28 bytes).
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    int32_t saveFile(Qvc_FileStream& stream) const override;
    // Reads the record of either form; a failed read leaves the parameters as they were.
    int32_t loadFile(Qvc_FileStream& stream) override;
    // An IndexedFaceSet that is not a closed solid.
    int32_t getVRMLKind() const override { return 1; }
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override;
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override;

    // The base copy (placement, one-sided flag, unit factor) and the five roof fields.
    void copyRoof(const Qvc_Roof& other);
    void copyParameters(const Qvc_Roof& other) { copyRoof(other); }

    // The gable's slab thickness in use, the underside's height at the ridge and the
    // underside's distance from the centre at the eaves, for a ridge gap g (H, or W with the
    // direction switch): t = (1 - g) / 2 when the slabs would meet, else the thickness;
    // zr = 0.5 - t / (1 - g) (0.5 for g of 1 or more); yb = (1 - t) / 2.
    struct GableFrame {
        float g, h, t, zr, yb;
    };
    GableFrame gableFrame() const;

    // ---- Parameters (Qvi_GetRoofParameter order; stored without limits) ----------------------

    int32_t roofType = kHip; // 0 hip, any other value gable
    float width = 0.0f;      // W
    float height = 0.0f;     // H
    float thickness = 0.05f;
    int32_t direction = 0; // gable: 0 ridge along x, any other value ridge along y

private:
    int32_t writeParameters(Qvc_FileStream& stream) const;
};
