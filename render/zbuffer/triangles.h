// The triangles of the scene as read from the render file, their carriage into view coordinates
// and their clipping against the near plane.
#pragma once

#include "geometry.h"

#include <cstddef>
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

// The triangles in reading order; the products of near clipping are appended behind them while a
// view is drawn and removed again afterwards.
class TriangleList {
public:
    void clear() { triangles_.clear(); }
    void appendTriangle(const RenderTriangle& t) { triangles_.push_back(t); }
    std::size_t size() const { return triangles_.size(); }
    RenderTriangle& operator[](std::size_t i) { return triangles_[i]; }
    const RenderTriangle& operator[](std::size_t i) const { return triangles_[i]; }
    std::vector<RenderTriangle>& items() { return triangles_; }
    const std::vector<RenderTriangle>& items() const { return triangles_; }
    void reserveMore(std::size_t n) { triangles_.reserve(triangles_.size() + n); }
    // Drops every triangle from the first clipping product to the end.
    void removeClipProducts();

private:
    std::vector<RenderTriangle> triangles_;
};

void transformTriangles(TriangleList& list, const ZMatrix& viewMatrix);

// Sets every triangle's draw flag by the near plane and appends the clipping products.
void clipNear(TriangleList& list, float nearDistance);

// The plane n.p = constant through the triangle's view positions, n not normalised.
void trianglePlane(RenderTriangle& t);

} // namespace zbuf
