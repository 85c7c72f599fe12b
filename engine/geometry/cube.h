// The box (shape type 2): the unit cube from -0.5 to 0.5 on every axis, sized, turned and placed
// by the shape definition's placement. It has no parameters of its own, and the most writers of
// its own: its six faces go into the render files as single triangles ("S" records), into the
// X file as one Mesh with a material per distinct texture, and into VRML as a Box node when it
// carries no texture.
#pragma once

#include "geometry/shapedef.h"

#include <cstdint>

class Qvc_Cube : public Qvc_ShapeDef {
public:
    static constexpr uint16_t kFaceCount = 6;

    Qvc_Cube() = default;
    ~Qvc_Cube() override = default;

    int32_t getType() const override { return kShapeCube; }
    // A new box with the base copy of this one; null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    // A new empty polygon; null with -16 recorded.
    Qvc_Polygon* newPolygon() const override;
    // Six strip meshes of one four-corner run each, named by their face ("上面", "底面", "左面",
    // "右面", "前面", "後面"). The one-sided flag becomes 1, or 0 with the transparent-texture
    // flag set. On out of memory -16 is recorded and nothing is handed back (count 0).
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override;
    // A strip outline round the top and the bottom face and a segment outline of the four
    // vertical edges; nothing (count 0, -16) on out of memory.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override;
    // The shared record, then two spare int32 -1 (60 bytes plainly).
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    int32_t saveFile(Qvc_FileStream& stream) const override;
    int32_t loadFile(Qvc_FileStream& stream) override;
    // 2: a Transform around a VRML Box node, when neither the shape nor its meshes carry a
    // texture (the shape decides).
    int32_t getVRMLKind() const override { return 2; }
    void vrmlTransformFileOut(Qvc_VrmlStream& stream) const override;
    void vrmlPrimitiveFileOut(Qvc_VrmlStream& stream) const override;
    // Twelve "S" records (two a face, a fan around the face's first corner), each with its three
    // vertices, built under the placement scaled by the unit factor and turned into the scene
    // by the lent world matrix.
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override;
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override;
    // Registers each face's texture (its lent mesh's, else the default) in the texture-mapping
    // table.
    void collectTextures(int32_t defaultTexture) override;
    // One Mesh of 36 unshared vertices and 12 triangles under the placement as it is (no unit
    // factor), with a material per distinct texture in the order of first appearance.
    void xFileOutShape(Qvc_XFileStream& stream, int32_t colour, int32_t texture) override;

    // The box's own last non-zero normal, shared by its three writers and kept for the life of
    // the engine; it starts as (0, 0, -1). Only tests set it back.
    static void resetLastNormal();

private:
    // The frame both render files share: the faces built under the placement scaled by the unit
    // factor; each face's two triangles begun by triangle(material, mapping), then each of their
    // corners in the scene handed to corner(position, normal, textured, u, v).
    template <class Triangle, class Corner>
    void forEachRenderCorner(int32_t colour, int32_t texture, int32_t translucent,
                             Triangle triangle, Corner corner);
};
