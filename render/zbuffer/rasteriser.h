// The scan-line rasteriser: one triangle at a time, row by row, with depth interpolated linearly
// in screen space and texture coordinates perspective-correct for triangles of 8 pixels or more.
#pragma once

#include "geometry.h"
#include "imagebuffer.h"
#include "textures.h"
#include "triangles.h"

namespace zbuf {

struct ZRasterVertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0, w = 0;
    ZVector colour;
    int index = 0;
};

class ZRasteriser {
public:
    ZRasteriser(float windowWidth, float windowHeight, float pixelWidth, float pixelHeight,
                float nearDistance);

    void setClipRect(float width, float height) {
        xmin_ = 0.0f;
        ymin_ = 0.0f;
        xmax_ = width;
        ymax_ = height;
    }
    // Each group of three calls forms one triangle.
    void addVertex(float x, float y, float z, const ZVector& colour);
    void setTextureCoordinates(const ZVector& t0, const ZVector& t1, const ZVector& t2);
    void fillTriangle(RenderTriangle& triangle, ImageBuffer& image, const ZTextureTable& textures);

    int shadingType = 0;   // 0 flat, 1 Gouraud, 2 vertex normals (drawn as Gouraud)
    int textureIndex = -1; // 0-based; -1 none; reset after every triangle
    float opacity = 1.0f;

    int vertexCount() const { return count_; }
    const ZRasterVertex& sorted(int i) const { return input_[order_[i]]; }

private:
    void sortVertices();

    float W_, H_, sx_, sy_, near_;
    float xmin_ = 0, ymin_ = 0, xmax_ = 0, ymax_ = 0;
    ZRasterVertex input_[3];
    int count_ = 0;
    int order_[3] = {0, 1, 2}; // the input vertices by ascending y
};

} // namespace zbuf
