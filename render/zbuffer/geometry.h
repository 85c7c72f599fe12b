// Vectors, matrices and lines of the z-buffer renderer, and the camera: view matrix, view window,
// projection onto the near plane and pixel positions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace zbuf {

struct ZVector {
    float x = 0, y = 0, z = 0;

    ZVector() = default;
    ZVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    ZVector operator+(const ZVector& o) const { return {x + o.x, y + o.y, z + o.z}; }
    ZVector operator-(const ZVector& o) const { return {x - o.x, y - o.y, z - o.z}; }
    ZVector operator-() const { return {-x, -y, -z}; }
    ZVector operator*(float f) const { return {x * f, y * f, z * f}; }
    ZVector operator/(float f) const { return {x / f, y / f, z / f}; }
    bool operator==(const ZVector& o) const { return x == o.x && y == o.y && z == o.z; }
    float dot(const ZVector& o) const { return x * o.x + y * o.y + z * o.z; }
    ZVector cross(const ZVector& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Divides by the length when it is not 0; a zero vector stays zero.
    void normalise() {
        const float l = length();
        if (l != 0.0f) {
            x /= l;
            y /= l;
            z /= l;
        }
    }
    ZVector normalised() const {
        ZVector v = *this;
        v.normalise();
        return v;
    }
};

// A 4x4 matrix stored row by row; points are row vectors (x, y, z, 1) times the matrix, with no
// division by w.
struct ZMatrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    ZVector transformPoint(const ZVector& p) const {
        return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
    }
    // The rotation part alone (for directions).
    ZVector transformDirection(const ZVector& p) const {
        return {p.x * m[0] + p.y * m[4] + p.z * m[8], p.x * m[1] + p.y * m[5] + p.z * m[9],
                p.x * m[2] + p.y * m[6] + p.z * m[10]};
    }
    // M becomes M x B.
    void multiply(const ZMatrix& b);
};

struct ZLine {
    ZVector p0, p1, d, base;

    ZLine(const ZVector& from, const ZVector& to) : p0(from), p1(to), d(to - from), base(from) {}
    ZVector pointAtZ(float z) const {
        const float c = (z - p0.z) / (p1.z - p0.z);
        return {p0.x + c * (p1.x - p0.x), p0.y + c * (p1.y - p0.y), z};
    }
    float xAtY(float y) const { return d.y == 0.0f ? 0.0f : base.x + (y - base.y) / d.y * d.x; }
};

struct RenderView {
    int32_t shadingType = 0;
    ZVector eye, direction, up;
    float nearDistance = 0, farDistance = 0;
    float fov = 0; // degrees, across the picture's width
    int32_t width = 0, height = 0;
    float windowWidth = 0, windowHeight = 0, pixelWidth = 0, pixelHeight = 0;
    std::string name;
    ZMatrix viewMatrix;
    int32_t fileWidth = 0, fileHeight = 0;
};

// World to view coordinates: origin at the eye, z along the view direction, y down the picture.
void buildViewMatrix(RenderView& view);
void computeWindow(RenderView& view);

// Whole-numbered column and row, kept as floats so that positions far outside the picture need
// no integer range; the rasteriser's clip rectangle drops them.
struct PixelPosition {
    float column = 0, row = 0;
};

ZVector projectToNear(const ZVector& viewPos, float nearDistance);
// 0 when the three projected points lie wholly outside the view window, else 1.
inline int insideWindow(const RenderView& view, const ZVector p[3]) {
    const float minX = std::min({p[0].x, p[1].x, p[2].x});
    const float maxX = std::max({p[0].x, p[1].x, p[2].x});
    const float minY = std::min({p[0].y, p[1].y, p[2].y});
    const float maxY = std::max({p[0].y, p[1].y, p[2].y});
    const float halfW = view.windowWidth / 2.0f, halfH = view.windowHeight / 2.0f;
    if (minX > halfW || maxY < -halfH || maxX < -halfW || minY > halfH)
        return 0;
    return 1;
}
// Column and row of a projected point; false when it is not a finite number (a damaged file),
// so that the caller passes the triangle over.
bool pixelOf(const RenderView& view, const ZVector& projected, PixelPosition& out);

} // namespace zbuf
