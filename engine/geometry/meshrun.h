// Drawing a shape's meshes in as few OpenGL calls as the picture allows. Mesa's cost grows with
// the draw calls (each one flushes its vertex pipeline), and a box is six meshes of two
// triangles: consecutive meshes that draw under the same state go out as one GL_TRIANGLES call
// from a combined copy of their arrays, kept in the run's first mesh and made again when any of
// its meshes changes (Qvc_Mesh::drawStamp). The same triangles in the same order from the same
// vertex values make the same pixels as one call per mesh.
#pragma once

#include "vendra.h"

#include <cstdint>
#include <vector>

class Qvc_Mesh;

// The combined arrays of a run of meshes: their vertices one after the other, and their
// triangle lists with the indexes moved by the vertices before them.
struct Qvc_MeshRun {
    std::vector<const Qvc_Mesh*> meshes; // the run, in order, as it was copied
    std::vector<uint64_t> stamps;        // their draw stamps then
    bool withTexCoords = false;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector3> texCoords;
    std::vector<uint16_t> triangles;
};

// Draws the meshes in order as each would draw itself between its applyTexture(0, ...) and
// applyTexture(1, ...), with the shape's texture bound before each mesh first when
// bindShapeTexture is set. Null entries are passed over.
void drawMeshRuns(uint16_t count, Qvc_Mesh* const* meshes, int32_t shapeTexture,
                  bool bindShapeTexture);
// Off, drawMeshRuns draws every mesh by itself: the picture both ways must be the same, and
// tests compare them. On from the start.
void setMeshRunsEnabled(bool on);
