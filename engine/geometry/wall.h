// The wall (shape type 9): a slab filling the unit cube of its placement, x along the wall, y
// across its thickness, z up. The side at y = -0.5 is the inner face, the side at y = +0.5 the
// outer face. One rectangular opening can be cut through it, a door (from the floor up) or a
// window, given as ratios of the wall's length and height. An option shortens the inner face at
// both ends by the wall thickness, so that walls meeting at a corner join with mitred ends;
// another adds the slab's bottom, end and top faces (the section).
#pragma once

#include "geometry/shapedef.h"

#include <cstdint>

class Qvc_Wall : public Qvc_ShapeDef {
public:
    enum OpeningType : int32_t { kNoOpening = 0, kDoor = 1, kWindow = 2 };

    Qvc_Wall() = default;
    ~Qvc_Wall() override = default;

    int32_t getType() const override { return kShapeWall; }
    // A new wall with this one's placement and parameters; null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    // A new empty polygon; null with -16 recorded.
    Qvc_Polygon* newPolygon() const override;
    // "内側" (inner face and the opening's reveals), "外側" (outer face) and, with the section
    // flag, "断面" (bottom, ends and top). Clamps the opening first. One-sided with the section
    // (unless the transparent-texture flag is set), two-sided without. On out of memory -16 is
    // recorded and nothing is handed back (count 0).
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override;
    // One segment outline: the edges of both faces, the opening and the depth edges. Clamps the
    // opening first. Nothing (count 0, -16) on out of memory.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override;
    // The shared record, then opening type, W, H, L, D, section flag and offset flag (28 bytes).
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    int32_t saveFile(Qvc_FileStream& stream) const override;
    // Reads the record of either form; a file before version 6 holds the opening as lengths,
    // which become ratios of the placement's size. A failed read leaves the parameters as they
    // were and returns the stream's code.
    int32_t loadFile(Qvc_FileStream& stream) override;
    // An IndexedFaceSet either way: 0 (closed) with the section, 1 without.
    int32_t getVRMLKind() const override { return sectionFlag == 0 ? 1 : 0; }
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override;
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override;

    // The base copy (placement, one-sided flag, unit factor) and the seven wall fields.
    void assign(const Qvc_Wall& other);
    // The copy the shared clone helper asks for.
    void copyParameters(const Qvc_Wall& other) { assign(other); }

    // Lowers the ratios in place so that the opening lies inside the wall: W and H at most 1,
    // L at most 1 - W, D at most 1 - H (in the order that keeps the last one set within
    // bounds). There is no lower limit.
    void clampOpening();

    // ---- Parameters (Qvi_GetWallParameter order) --------------------------------------------

    // 0 none, 1 door, 2 window; any other value builds as no opening.
    int32_t openingType = kNoOpening;
    float openingWidth = 0.0f;  // W, of the length
    float openingHeight = 0.0f; // H, of the height
    float openingLeft = 0.0f;   // L, from x = -0.5, of the length
    float openingSill = 0.0f;   // D, window only, of the height
    int32_t sectionFlag = 1;
    int32_t innerOffsetFlag = 0;

private:
    int32_t writeParameters(Qvc_FileStream& stream) const;
};
