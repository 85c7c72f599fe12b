// The triangles of the scene as read from the render file, their carriage into view coordinates
// and their clipping against the near plane.
#pragma once

#include "geometry.h"
#include "growingarray.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zbuf {

struct RenderTriangle {
    int32_t material = 0; // 1-based as in the file
    int32_t texture = 0;  // 0 none; t >= 1 is texture t of the #IMAGE list
    ZVector worldPos[3];
    ZVector worldNormal[3];
    ZVector texCoord[3]; // u, v, w = 0
    ZVector viewPos[3];
    ZVector viewNormal[3];
    ZVector vertexColour[3];
    int32_t draw = 1;
    int32_t clipped = 0;
    float opacity = 1.0f;
    float plane[4] = {0, 0, 0, 0}; // normal x, y, z and constant, in view coordinates
};

// Two vertices at the same place make a triangle that covers nothing.
bool isDegenerate(const RenderTriangle& t);

// One corner as the file gave it and as the current view sees it. A mesh's triangles share their
// corners, so that each corner is carried into the view and lit once.
struct TriangleVertex {
    ZVector worldPos, worldNormal, texCoord;
    ZVector viewPos, viewNormal;
};

// A triangle of the file: its three corners by number, its material and texture.
struct IndexedTriangle {
    uint32_t vertex[3] = {0, 0, 0};
    int32_t material = 0;
    int32_t texture = 0;
    int32_t draw = 1;
};

// The triangles in reading order; the products of near clipping follow them while a view is drawn
// and are removed again afterwards. Triangle i is put together from its corners when asked for.
class TriangleList {
public:
    void clear() {
        vertices_.clear();
        triangles_.clear();
        products_.clear();
    }
    // A triangle with corners of its own (a clipping product when it says so).
    void appendTriangle(const RenderTriangle& t);
    // A corner for appendIndexed; its number.
    uint32_t appendVertex(const ZVector& position, const ZVector& normal, const ZVector& texCoord);
    void appendIndexed(int32_t material, int32_t texture, uint32_t a, uint32_t b, uint32_t c);
    void reserveVertices(std::size_t n) { vertices_.reserve(n); }

    std::size_t size() const { return triangles_.size() + products_.size(); }
    RenderTriangle operator[](std::size_t i) const;

    std::size_t fileTriangleCount() const { return triangles_.size(); }
    GrowingArray<TriangleVertex>& vertices() { return vertices_; }
    const GrowingArray<TriangleVertex>& vertices() const { return vertices_; }
    GrowingArray<IndexedTriangle>& fileTriangles() { return triangles_; }
    const GrowingArray<IndexedTriangle>& fileTriangles() const { return triangles_; }
    const std::vector<RenderTriangle>& products() const { return products_; }
    // Triangle i of the file with its corners' world and view values.
    void assemble(std::size_t i, RenderTriangle& out) const;
    void appendProduct(const RenderTriangle& t) { products_.push_back(t); }
    // Drops every clipping product.
    void removeClipProducts() { products_.clear(); }

private:
    GrowingArray<TriangleVertex> vertices_;
    GrowingArray<IndexedTriangle> triangles_;
    std::vector<RenderTriangle> products_;
};

void transformTriangles(TriangleList& list, const ZMatrix& viewMatrix);

// Sets every triangle's draw flag by the near plane and appends the clipping products.
void clipNear(TriangleList& list, float nearDistance);

// The plane n.p = constant through the triangle's view positions, n not normalised.
void trianglePlane(RenderTriangle& t);

} // namespace zbuf
