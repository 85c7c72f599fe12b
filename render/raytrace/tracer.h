// Ray casting and shading: one point of the image plane becomes one colour, through a recursive
// trace bounded by the ray cast depth and the minimum gain, with mirror reflection, refraction
// with a Fresnel split, see-through textures, coloured shadows and fog.
#pragma once

#include "raystate.h"

#include <cstdint>

namespace lustrel {

// Counts kept for the benchmark: rays walked through the grid by the trace, and shadow rays.
struct RayStats {
    uint64_t traced = 0;
    uint64_t shadow = 0;
};

struct Ray {
    V3 origin, d;
    RayFrame frame;
    CellIndex cell;
    int32_t excluded1 = -1, excluded2 = -1; // the triangle it starts on and the one before
    float medium = 1;
    int32_t depth = 0;
    float weight = 1;
    bool secondary = false;
    float distance = 0; // travelled from the eye
};

// The local shading of a hit: colour, alpha, whether a texture took part and its code.
struct Shade {
    V3 colour;
    float alpha = 1;
    bool textured = false;
    int32_t code = 0;
};

class Tracer {
public:
    // Reads the state's scene, grid and settings; writes nothing into it. The screen position
    // (for the background picture) is the state's, or the one given: tracers on threads of their
    // own each carry their sample's.
    explicit Tracer(const RayState& state, RayStats* stats = nullptr)
        : Tracer(state, state.screenX, state.screenY, stats) {}
    Tracer(const RayState& state, float screenX, float screenY, RayStats* stats = nullptr)
        : s_(state), stats_(stats), screenX_(screenX), screenY_(screenY) {}

    // The primary ray from the eye through point (on the image plane).
    void traceStart(const float point[3], float colour[3]) const;
    // 1 when the ray met a triangle, 0 when it got the background; colour is written in both.
    int trace(const Ray& ray, V3& colour) const;

private:
    struct HitPoint;
    Shade shade(const HitPoint& h, int type) const;
    V3 lightContribution(const RayLight& light, const HitPoint& h, V3 c, V3 ambient, V3 specular,
                         int32_t highlight) const;
    // True when blocked; transmitted is the light colour left after the blockers on the way.
    bool shadow(const HitPoint& h, V3 l, const RayFrame& frame, float limit, V3 light,
                V3& transmitted) const;
    V3 reflect(const HitPoint& h, float weight) const;
    V3 refract(const HitPoint& h, float weight) const;
    int traceOn(const HitPoint& h, V3& colour, float distance) const;
    V3 straight(const HitPoint& h, int32_t depth, float weight, bool secondary, float distance,
                int* met = nullptr) const;
    V3 background(bool secondary) const;
    const RayMaterial& materialOf(int32_t triangle) const;
    // The texture of a triangle: 0 none (also for a texture without picture), 1 sampled, -1 a
    // texture that gives code 0 and alpha 1 without a lookup (a negative number).
    int textureOf(int32_t triangle, const RayTexture*& texture) const;
    float sample(int32_t triangle, const float w[3], V3& colour, int32_t& code) const;

    const RayState& s_;
    RayStats* stats_;
    float screenX_, screenY_;
};

} // namespace lustrel
