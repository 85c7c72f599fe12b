// The lights of the render file and the per-vertex lighting of the z-buffer renderer: every light
// adds its own ambient term, a diffuse and a specular term; no shadows, no attenuation by distance.
#pragma once

#include "geometry.h"
#include "streams.h"

#include <vector>

namespace zbuf {

class ZMaterialList;
struct ZMaterial;
class ZTextureTable;
struct RenderTriangle;

struct ZLight {
    int32_t kind = 1; // 0 point ("LOCAL"), 1 directional ("SUN"), 2 spot ("SPOT")
    ZVector colour, ambient, position, direction;
    ZVector viewPosition, viewDirection;
    // What every corner's lighting takes from the light, worked out once by transformLights:
    // the view direction made unit (sun), the cosine of the cone's half angle (spot).
    ZVector unitViewDirection;
    float spotCosine = 1.0f;
    int32_t spotExponent = 0;
    int32_t spotAngle = 0; // half angle of the cone, degrees
};

// The kind word matched by substring in the order "LOCAL", "SUN", "SPOT"; 1 for none of them.
int32_t lightKind(std::string_view word);

class ZLightList {
public:
    void clear() { lights_.clear(); }
    std::size_t size() const { return lights_.size(); }
    const ZLight& operator[](std::size_t i) const { return lights_[i]; }
    void append(const ZLight& l) { lights_.push_back(l); }

    int readLightsText(TextStream& in);
    int readLightsBinary(BinaryReader& in);

    void transformLights(const ZMatrix& viewMatrix);
    // The material a triangle of this material and texture is lit with; null for a texture drawn
    // in its own colours, unlit.
    static const ZMaterial* litMaterial(int32_t material, int32_t texture,
                                        const ZMaterialList& materials,
                                        const ZTextureTable& textures);
    // The colour of a corner at view position p with the view normal given.
    ZVector vertexColour(const ZVector& p, const ZVector& normal, const ZMaterial& mat) const;
    // The triangle's three vertex colours and its opacity.
    void computeVertexColours(RenderTriangle& t, const ZMaterialList& materials,
                              const ZTextureTable& textures) const;

private:
    std::vector<ZLight> lights_;
};

} // namespace zbuf
