// The scene records that the readers fill and the tracer reads: materials, lights, vertices,
// triangles and textures.
#pragma once

#include "raymath.h"

#include <cstdint>
#include <vector>

namespace lustrel {

// Two unit vectors a and b perpendicular to a ray direction d and to each other, and d itself.
struct RayFrame {
    V3 a, b, d;
};

RayFrame makeRayFrame(V3 d);

enum MaterialKind : int32_t {
    MaterialNormal = 0,
    MaterialMirror = 1,
    MaterialTransparent = 2,
    MaterialFourth = 3, // shaded like a normal material
};

struct RayMaterial {
    int32_t kind = MaterialNormal;
    V3 diffuse, ambient, specular;
    int32_t highlight = 0;
    V3 emission;
    float reflectance = 0; // mirror only
    float opacity = 1;     // transparent only; 1 is opaque
    float refraction = 1;  // transparent only
    int32_t extra = 0;     // fourth kind only; read and not used
};

// The material of triangles whose material number is 0 (a shape without colour) or outside the
// file's material list: a plain grey.
RayMaterial defaultMaterial();

enum LightKind : int32_t {
    LightPoint = 0,
    LightParallel = 1,
    LightSpot = 2,
    LightLine = 3,
    LightRefused = 4,
    LightPointSet = 5,
};

struct RayLight {
    int32_t kind = LightPoint;
    V3 colour, ambient;
    V3 position;      // point, spot
    V3 direction;     // parallel: unit, toward the light; line: unit, first end to second
    RayFrame frame;   // parallel: frame of direction, made once when read
    V3 axis;          // spot: cone axis as read
    float cosine = 0; // spot: cosine of the cone's half angle
    int32_t exponent = 0;
    std::vector<V3> points; // line: sample points; point set: the points
    V3 centre;              // line: midpoint; point set: centroid
};

struct RayVertex {
    V3 position, normal;
    float u = 0, v = 0; // the first texture coordinate pair (0, 0 when the object has none)
};

struct RayTriangle {
    int32_t material = 0;     // the file's material number minus 1
    int32_t v[3] = {0, 0, 0}; // vertex indices into the scene's vertex array
    int32_t texture = 0;      // 1-based in the image list, 0 for none
};

enum TextureWrap : int32_t { WrapSurface = 0, WrapTransparent = 1, WrapRepeat = 2 };

struct RayTexture {
    int32_t width = 0, height = 0;
    int32_t kind = 0; // 0 colour ('T'), 1 bump ('B')
    int32_t wrap = WrapSurface;
    int32_t code = 0;
    int32_t alphaState = 0;
    float bump = 0;
    std::vector<uint8_t> rgb;   // width x height texels, red green blue, row 0 at the bottom
    std::vector<uint8_t> alpha; // width x height, empty for code 0

    bool hasPicture() const { return width > 0 && height > 0 && !rgb.empty(); }
};

struct RayScene {
    std::vector<RayMaterial> materials;
    std::vector<RayLight> lights;
    std::vector<RayVertex> vertices;
    std::vector<RayTriangle> triangles; // in reading order (the triangle list)
    std::vector<RayTexture> textures;   // texture number k is entry k - 1

    void clear() { *this = RayScene{}; }
};

} // namespace lustrel
