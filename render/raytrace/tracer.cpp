/*
 * Computes the colour seen along a ray by following it through the voxel grid and shading what it
 * meets. traceStart() builds the primary ray and hands it to trace(), which finds the nearest hit,
 * shades it and blends in child rays from straight(), reflect() and refract(); these call trace()
 * again until depth or weight runs out. shade() adds up the lights through lightContribution(),
 * which asks shadow() how much light arrives. The methods share the scene and settings in s_, and
 * background() also reads the current screen position, which must be set before a primary ray is
 * traced.
 */
#include "tracer.h"

#include <algorithm>
#include <cmath>

namespace lustrel {

// Lives only as long as the trace() call that fills it, since ray points at that call's argument.
// N is unit length and turned against the ray before shading starts; reflect() and refract() count
// on that.
struct Tracer::HitPoint {
    const Ray* ray;
    int32_t triangle;
    float w[3];
    V3 P, N;
    const RayMaterial* M;
    CellIndex cell; // the cell the hit was found in; child rays start there
};

namespace {

// Shading types: the material kind asks for a normal, mirror or transparent shade.
enum { ShadeNormal = 0, ShadeMirror = 1, ShadeTransparent = 2 };

// A shadow test that keeps passing see-through texels ends after this many steps.
constexpr int kMaxShadowSteps = 1 << 16;

} // namespace

const RayMaterial& Tracer::materialOf(int32_t triangle) const {
    // Being static, the fallback outlives the call, so a reference to it can be returned for a
    // material number outside the list.
    static const RayMaterial fallback = defaultMaterial();
    const int32_t m = s_.scene.triangles[triangle].material;
    if (m < 0 || m >= int32_t(s_.scene.materials.size()))
        return fallback;
    return s_.scene.materials[m];
}

// Returns 1 with texture set when there is a picture, 0 for an untextured triangle, and -1 for a
// negative number, which counts as textured without a picture. Numbers start at 1, so 1 picks
// textures[0]. A number past the list, or a texture without its picture, is treated as 0.
int Tracer::textureOf(int32_t triangle, const RayTexture*& texture) const {
    const int32_t t = s_.scene.triangles[triangle].texture;
    texture = nullptr;
    if (t == 0)
        return 0;
    if (t < 0)
        return -1;
    if (t > int32_t(s_.scene.textures.size()) || !s_.scene.textures[t - 1].hasPicture())
        return 0;
    texture = &s_.scene.textures[t - 1];
    return 1;
}

// Returns the alpha. Without a picture it gives 1 and code 0 and leaves colour alone, which is why
// callers put the diffuse colour there first.
float Tracer::sample(int32_t triangle, const float w[3], V3& colour, int32_t& code) const {
    const RayTexture* texture;
    if (textureOf(triangle, texture) != 1) {
        code = 0;
        return 1.0f;
    }
    const RayTriangle& T = s_.scene.triangles[triangle];
    float u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = s_.scene.vertices[T.v[k]].u;
        v[k] = s_.scene.vertices[T.v[k]].v;
    }
    return sampleTexel(*texture, w, u, v, colour, code);
}

V3 Tracer::background(bool secondary) const {
    // Secondary rays get the flat colour; only rays that still count as primary see the background
    // picture, at their own pixel.
    if (secondary)
        return s_.background;
    return backgroundPixel(s_.picture, screenX_, screenY_, s_.background);
}

// ---- Primary ray and the recursive trace ----------------------------------------------------

void Tracer::traceStart(const float point[3], float colour[3]) const {
    const V3 P0{point[0], point[1], point[2]};
    const V3 v = P0 - s_.eye;
    const float D0 = length(v);
    V3 c = background(false);
    // A point at the eye, or infinitely far from it, gives no direction, so the background stays.
    if (D0 > 0 && std::isfinite(D0)) {
        Ray r;
        r.origin = P0;
        r.d = v / D0;
        r.frame = makeRayFrame(r.d);
        // The ray starts at the given point, but fog is measured from the eye, so the stretch in
        // between is counted in advance.
        r.distance = D0;
        if (s_.grid.findEntryCell(P0, r.d, r.cell) && trace(r, c) == 0)
            c = background(false);
    }
    colour[0] = c.x;
    colour[1] = c.y;
    colour[2] = c.z;
}

int Tracer::trace(const Ray& r, V3& colour) const {
    // Two limits end the recursion: the depth, and the share this ray still has in the pixel. Two
    // mirrors of reflectance 0.5 in a row leave a weight of 0.25.
    if (r.depth > s_.rayCast || r.weight < s_.minGain) {
        colour = background(r.secondary);
        return 0;
    }
    if (stats_)
        ++stats_->traced;
    HitPoint h;
    h.ray = &r;
    h.cell = r.cell;
    Hit hit;
    if (!s_.grid.walk(h.cell, r.origin, r.d, r.frame, r.excluded1, r.excluded2, hit)) {
        colour = background(r.secondary);
        return 0;
    }
    const RayTriangle& T = s_.scene.triangles[hit.triangle];
    h.triangle = hit.triangle;
    std::copy(hit.w, hit.w + 3, h.w);
    h.P = r.origin + r.d * hit.t;
    h.M = &materialOf(hit.triangle);
    const RayVertex* V[3] = {&s_.scene.vertices[T.v[0]], &s_.scene.vertices[T.v[1]],
                             &s_.scene.vertices[T.v[2]]};
    h.N = normalise(V[0]->normal * hit.w[0] + V[1]->normal * hit.w[1] + V[2]->normal * hit.w[2]);
    if (h.N.x == 0 && h.N.y == 0 && h.N.z == 0) // a file without normals: the face's own
        h.N = normalise(cross(V[1]->position - V[0]->position, V[2]->position - V[0]->position));
    // Turning the normal towards the viewer lets both sides of a triangle be shaded, whichever way
    // it is wound.
    if (dot(h.N, r.d) > 0)
        h.N = -h.N;

    const float D = r.distance + hit.t;
    float f = 0;
    switch (s_.fogKind) {
    case 1:
        // Linear fog: with near = 10, far = 110 and D = 60, f is 1 - 50 / 100 = 0.5. Equal planes
        // would divide by zero, so f then stays 0.
        if (const ViewPos* view = chosenView(s_); view && view->far != view->near)
            f = 1.0f - (view->far - D) / (view->far - view->near);
        break;
    case 2:
        // With a density of 0.01 and D = 100 this is 1 - 1/e, about 0.63.
        f = 1.0f - std::pow(2.718281828f, -s_.fogDensity * D);
        break;
    case 3: {
        const float x = s_.fogDensity * D;
        f = 1.0f - std::pow(2.718281828f, -(x * x));
        break;
    }
    default:
        break;
    }
    if (f > 1)
        f = 1;

    const RayMaterial& M = *h.M;
    const float g = r.weight;
    const int32_t k = r.depth;
    switch (M.kind) {
    case MaterialMirror: {
        // Alpha and texture code decide how the mirror's own shade, its reflection and the view
        // behind it mix. The order of the blends matters, since each one scales down what is
        // already in c.
        Shade sh = shade(h, ShadeMirror);
        V3& c = sh.colour;
        const float a = sh.alpha, rf = M.reflectance;
        auto reflection = [&](float weight, float share) {
            const V3 R = reflect(h, weight);
            c = c * (1 - share) + R * share;
        };
        auto seeThrough = [&] {
            if (a < 1) {
                // Marked secondary, so a see-through mirror shows the flat background colour
                // behind it and not the picture.
                const V3 K = straight(h, k + 1, (1 - a) * g, true, 0);
                c = c * a + K * (1 - a);
            }
        };
        if (!sh.textured) {
            if (rf > 0)
                reflection(g * rf, rf);
        } else if (sh.code == 3) {
            // With alpha 0 the mirror isn't there: the ray goes on without using up depth or
            // weight.
            if (a == 0)
                return traceOn(h, colour, D);
            if (a > 0 && rf > 0)
                reflection(g * rf, rf);
            seeThrough();
        } else if (sh.code == 2) {
            // Code 2 lets the reflection fade as alpha grows: alpha 0.25 and reflectance 0.8 give
            // a share of 0.75 * 0.8 = 0.6.
            const float r2 = (1 - a) * rf;
            if (r2 > 0)
                reflection(g * r2, r2);
            seeThrough();
        } else if (sh.code == 1) {
            // With code 1 the texel is paint on the mirror: alpha 1 hides the reflection, which is
            // then not traced, and alpha 0 leaves the plain mirror.
            if (a < 1 && rf > 0) {
                const V3 R = reflect(h, g * rf);
                const V3 m = c * (1 - rf) + R * rf;
                c = c * a + m * (1 - a);
            }
        }
        colour = c;
        break;
    }
    case MaterialTransparent: {
        Shade sh = shade(h, ShadeTransparent);
        V3& c = sh.colour;
        const float a = sh.alpha, o = M.opacity;
        // Untextured, alpha is the opacity, so a fully clear material passes the ray on unbent.
        // Code 1 is left out because alpha 0 there means bare material, not a hole.
        if (a == 0 && (!sh.textured || sh.code != 1))
            return traceOn(h, colour, D);
        if (!sh.textured) {
            if (o < 1) {
                const V3 Q = refract(h, (1 - o) * g);
                c = c * o + Q * (1 - o);
            }
        } else if (sh.code == 2 || sh.code == 3) {
            // Two blends follow each other: first the refracted ray by opacity, then the straight
            // one by alpha. With both at 0.5 the shade keeps 0.25, the refraction 0.25 and the
            // straight view 0.5.
            if (o < 1) {
                const V3 Q = refract(h, (1 - o) * g);
                c = c * o + Q * (1 - o);
            }
            if (a < 1) {
                const V3 K = straight(h, k + 1, (1 - a) * g, true, 0);
                c = c * a + K * (1 - a);
            }
        } else if (sh.code == 1) {
            if (a < 1 && o < 1) {
                const V3 Q = refract(h, (1 - o) * g);
                const V3 m = Q * (1 - o) + c * o;
                c = c * a + m * (1 - a);
            }
        }
        colour = c;
        break;
    }
    default: { // normal and the fourth kind
        Shade sh = shade(h, ShadeNormal);
        V3& c = sh.colour;
        const float a = sh.alpha;
        if (sh.textured && a < 1) {
            if (a == 0)
                return traceOn(h, colour, D);
            // Passing on the ray's own secondary flag lets a primary ray still find the background
            // picture behind a partly clear texel.
            const V3 child = straight(h, k + 1, (1 - a) * g, r.secondary, 0);
            c = c * a + child * (1 - a);
        }
        colour = c;
        break;
    }
    }
    // Fog goes towards the flat background colour, also for primary rays that would see a picture.
    colour = colour * (1 - f) + s_.background * f;
    return 1;
}

// The ray goes on straight through the hit at its own depth and weight; the continued ray fogs
// its own hit.
int Tracer::traceOn(const HitPoint& h, V3& colour, float distance) const {
    int met = 0;
    colour = straight(h, h.ray->depth, h.ray->weight, h.ray->secondary, distance, &met);
    return met;
}

V3 Tracer::straight(const HitPoint& h, int32_t depth, float weight, bool secondary, float distance,
                    int* met) const {
    Ray child;
    child.origin = h.P;
    child.d = h.ray->d;
    // The direction hasn't changed, so the frame can be reused; the other child rays have to build
    // a new one.
    child.frame = h.ray->frame;
    child.cell = h.cell;
    // Leaving out the triangle just hit, and the one the ray itself came from, keeps the child
    // from meeting its own starting surface again.
    child.excluded1 = h.triangle;
    child.excluded2 = h.ray->excluded1;
    child.medium = h.ray->medium;
    child.depth = depth;
    child.weight = weight;
    child.secondary = secondary;
    child.distance = distance;
    V3 c;
    const int m = trace(child, c);
    if (met)
        *met = m;
    return c;
}

V3 Tracer::reflect(const HitPoint& h, float weight) const {
    const V3 d = h.ray->d;
    Ray child;
    child.origin = h.P;
    // For d = (0.6, 0, -0.8) and N = (0, 0, 1) the dot product is -0.8, so the result is (0.6, 0,
    // 0.8).
    child.d = normalise(d - h.N * (2 * dot(d, h.N)));
    child.frame = makeRayFrame(child.d);
    child.cell = h.cell;
    child.excluded1 = h.triangle;
    child.excluded2 = h.ray->excluded1;
    child.medium = h.ray->medium;
    child.depth = h.ray->depth + 1;
    child.weight = weight;
    child.secondary = true;
    child.distance = 0;
    V3 c;
    trace(child, c);
    return c;
}

V3 Tracer::refract(const HitPoint& h, float weight) const {
    const V3 d = h.ray->d;
    const float n = h.ray->medium;
    const float cosi = -dot(d, h.N);
    const float nt = h.M->refraction == n ? 1.0f : h.M->refraction; // equal: leaving the body
    const float eta = nt / n;
    const float s2 = 1 - cosi * cosi;
    float r = 1, tr = 0, gg = 0;
    // Without this test the root below could be negative. Leaving a medium of 1.5 for 1 at 45
    // degrees, eta squared is 0.44 and s2 is 0.5: r stays 1 and everything is reflected.
    if (!(eta * eta < s2)) {
        gg = std::sqrt(eta * eta - s2);
        // The share reflected depends on the angle. Head-on into a medium of 1.5, cosi is 1 and gg
        // 1.5, so q = -0.2, r = 0.04 and tr = 0.96.
        const float q = (cosi - gg) / (cosi + gg);
        r = q * q;
        tr = 1 - r;
    }
    auto child = [&](V3 dir, float medium) {
        Ray c;
        c.origin = h.P;
        c.d = dir;
        c.frame = makeRayFrame(dir);
        c.cell = h.cell;
        c.excluded1 = h.triangle;
        c.excluded2 = h.ray->excluded1;
        c.medium = medium;
        c.depth = h.ray->depth + 1;
        c.weight = weight;
        c.secondary = true;
        c.distance = 0;
        V3 colour;
        trace(c, colour);
        return colour;
    };
    V3 Qt, Qr;
    // The bent ray continues in the new medium nt, the mirrored one below in the old medium n.
    // Before scaling, the bent direction has length eta.
    if (tr > 0)
        Qt = child(normalise(d - h.N * (gg - cosi)), nt);
    if (r > 0)
        Qr = child(normalise(d + h.N * (2 * cosi)), n);
    return Qr * r + Qt * tr;
}

// ---- Local shading --------------------------------------------------------------------------

Shade Tracer::shade(const HitPoint& h, int type) const {
    const RayMaterial& M = *h.M;
    Shade out;
    V3 c = M.diffuse;
    const RayTexture* texture;
    const int tex = textureOf(h.triangle, texture);
    if (tex != 0) {
        out.textured = true;
        if (tex == 1) {
            V3 texel = c;
            out.alpha = sample(h.triangle, h.w, texel, out.code);
            c = texel;
            if (out.code == 1) {
                // Code 1 lays the texel over the diffuse colour: alpha 0.25 gives three quarters
                // diffuse and one quarter texel.
                c = M.diffuse * (1 - out.alpha) + c * out.alpha;
                if (type == ShadeNormal) {
                    out.colour = M.emission * (1 - out.alpha);
                    // A normal material has nothing else to mix in under code 1, so alpha becomes
                    // 1 and trace() sends no ray behind it.
                    out.alpha = 1;
                }
            } else if (out.alpha == 0) {
                // An invisible texel needs no lighting. Alpha 0 goes back to trace(), which looks
                // past the surface instead.
                out.colour = V3{};
                return out;
            }
        } else {
            out.code = 0;
            out.alpha = 1;
        }
    } else {
        out.colour = M.emission;
        out.alpha = M.kind == MaterialTransparent ? M.opacity : 1.0f;
    }
    const V3 A = mul(M.ambient, c);
    const V3 S = mul(M.specular, c);
    for (const RayLight& L : s_.scene.lights)
        out.colour += lightContribution(L, h, c, A, S, M.highlight);
    return out;
}

V3 Tracer::lightContribution(const RayLight& L, const HitPoint& h, V3 c, V3 A, V3 S,
                             int32_t highlight) const {
    if (L.kind < LightPoint || L.kind > LightPointSet || L.kind == LightRefused)
        return {};
    const V3 N = h.N, P = h.P, d = h.ray->d;
    auto att = [&](float x) {
        return s_.attenuation[0] + s_.attenuation[1] * x + s_.attenuation[2] * x * x;
    };
    auto highlightOf = [&](V3 l) {
        // d points at the surface, so l - d lies halfway between the directions to the light and
        // to the viewer; dividing by its length makes it a unit vector.
        const V3 H = l - d;
        return ipow(dot(N, H) / length(H), highlight);
    };
    // The ambient part counts even in shadow and is not attenuated.
    V3 sum = mul(A, L.ambient);
    // The direct light from one point at distance x along l, unattenuated; zero when shadowed.
    auto direct = [&](V3 l, float limit, const RayFrame& frame, V3& out) {
        const float nl = dot(N, l);
        V3 Lt;
        // The facing test comes first and saves the shadow walk for lights behind the surface.
        // Written this way round, it also turns away an nl that is not a number.
        if (!(nl > 0) || shadow(h, l, frame, limit, L.colour, Lt))
            return false;
        out = mul(c, Lt) * nl + mul(S, Lt) * highlightOf(l);
        return true;
    };
    auto sampleSum = [&](const std::vector<V3>& points, V3 centre) {
        V3 total;
        for (const V3& q : points) {
            const V3 v = q - P;
            const float x = length(v);
            const V3 l = v / x;
            V3 one;
            if (direct(l, x, makeRayFrame(l), one))
                total += one;
        }
        // Shadowed points add nothing but still count in the divisor, so a half-hidden light fades
        // gradually. Attenuation is taken once, at the centre. The callers make sure that points
        // isn't empty.
        return total / (att(length(centre - P)) * float(points.size()));
    };
    switch (L.kind) {
    case LightPoint: {
        const V3 v = L.position - P;
        const float x = length(v);
        const V3 l = v / x;
        V3 one;
        if (direct(l, x, makeRayFrame(l), one))
            sum += one / att(x);
        break;
    }
    case LightParallel: {
        V3 one;
        // A limit of 0 means the light has no distance, so blockers count however far away they
        // are.
        if (direct(L.direction, 0, L.frame, one))
            sum += one;
        break;
    }
    case LightSpot: {
        const V3 v = L.position - P;
        const float x = length(v);
        const V3 l = v / x;
        // l points to the light, so the sign is turned to compare the axis with the direction from
        // the light to the surface.
        const float cs = -dot(l, L.axis);
        if (dot(N, l) > 0 && cs > L.cosine) {
            V3 one;
            if (direct(l, x, makeRayFrame(l), one))
                sum += one / (att(x) * std::pow(cs, -float(L.exponent)));
        }
        break;
    }
    case LightLine: {
        if (L.points.empty())
            break;
        const V3 toMid = L.centre - P;
        const float cs = dot(L.direction, toMid) / length(toMid);
        // The sine of the angle to the line: full light beside it, none straight beyond its ends.
        // max() keeps rounding from putting a negative number under the root.
        const float side = std::sqrt(std::max(0.0f, 1 - cs * cs));
        sum += sampleSum(L.points, L.centre) * side;
        break;
    }
    case LightPointSet:
        if (!L.points.empty())
            sum += sampleSum(L.points, L.centre);
        break;
    default:
        break;
    }
    return sum;
}

bool Tracer::shadow(const HitPoint& h, V3 l, const RayFrame& frame, float limit, V3 I,
                    V3& transmitted) const {
    if (stats_)
        ++stats_->shadow;
    const VoxelGrid& grid = s_.grid;
    // Fixed before the loop, because limit shrinks below and a remainder of 0 must not be taken
    // for a light without distance.
    const bool limited = limit != 0;
    V3 origin = h.P;
    GridWalk way(grid, origin, l, h.cell);
    // Only the triangle the test starts on is passed over: passing over the one the ray came
    // through as well would let that triangle's shadow (a perforated panel's, a mirror's) miss
    // every point seen through it or in it.
    int32_t ex1 = h.triangle, ex2 = -1;
    for (int steps = 0; steps < kMaxShadowSteps; ++steps) {
        Hit b;
        if (!grid.intersectCell(way.cell(), way.exit().t, origin, frame, ex1, ex2, b) ||
            b.t <= grid.epsilon()) {
            if (!way.next())
                break;
            continue;
        }
        if (limited && b.t > limit)
            break;
        const RayMaterial& MB = materialOf(b.triangle);
        const RayTexture* texture;
        if (textureOf(b.triangle, texture) != 0) {
            V3 cb = MB.diffuse;
            int32_t code = 0;
            const float a = sample(b.triangle, b.w, cb, code);
            // Each channel holds the mean of the other two, so subtracting v tints the light. A
            // red texel (1, 0, 0) gives (0, 0.5, 0.5); at alpha 0.5 on a normal material, white
            // light becomes (0.5, 0.25, 0.25).
            const V3 v{(cb.y + cb.z) / 2, (cb.x + cb.z) / 2, (cb.x + cb.y) / 2};
            V3 next;
            if (MB.kind == MaterialTransparent && code != 0) {
                const float op = MB.opacity;
                if (code == 2 || code == 3) {
                    next = I - v * (op * a);
                } else {
                    // Alpha covers part of what the opacity leaves open: 0.5 and 0.5 give 0.75.
                    const float o = op + (1 - op) * a;
                    next = I * (1 - o) - v * o;
                }
            } else {
                if (a >= 1 || code == 1) {
                    transmitted = V3{};
                    return true;
                }
                next = I * (1 - a) - v * a;
            }
            I = V3{std::max(next.x, 0.0f), std::max(next.y, 0.0f), std::max(next.z, 0.0f)};
            // Distances are measured from the origin, so moving it to the blocker means rebuilding
            // the walk and shortening the limit by the same stretch. The blocker is excluded next,
            // or it would be met again at once.
            origin = origin + l * b.t;
            way = GridWalk(grid, origin, l, way.cell());
            ex1 = b.triangle;
            ex2 = h.triangle;
            if (limited)
                limit -= b.t;
            continue; // on from the blocker, in the same cell
        }
        if (MB.kind == MaterialTransparent && MB.opacity < 1) {
            // An untextured transparent blocker settles the test: opacity 0.25 lets three quarters
            // of the remaining light through.
            transmitted = I * (1 - MB.opacity);
            return false;
        }
        transmitted = V3{};
        return true;
    }
    // Reached when the light comes before the next blocker, the walk leaves the grid or the steps
    // run out.
    transmitted = I;
    return false;
}

} // namespace lustrel
