#include "rasteriser.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zbuf {

namespace {

// Heron's formula; a product that rounding made negative (points on or beyond an edge) gives 0.
float heronArea(float a, float b, float c) {
    const float s = (a + b + c) * 0.5f;
    const float p = s * (s - a) * (s - b) * (s - c);
    return p > 0.0f ? std::sqrt(p) : 0.0f;
}

// The values carried along an edge to the current row.
struct EdgePoint {
    float x = 0, z = 0;
    ZVector colour;
    float u = 0, v = 0;
};

} // namespace

ZRasteriser::ZRasteriser(float windowWidth, float windowHeight, float pixelWidth, float pixelHeight,
                         float nearDistance)
    : W_(windowWidth), H_(windowHeight), sx_(pixelWidth), sy_(pixelHeight), near_(nearDistance) {}

void ZRasteriser::addVertex(float x, float y, float z, const ZVector& colour) {
    if (count_ == 3)
        count_ = 0;
    ZRasterVertex& v = input_[count_];
    v.x = x;
    v.y = y;
    v.z = z;
    v.u = v.v = v.w = 0.0f;
    v.colour = colour;
    v.index = count_;
    ++count_;
    if (count_ == 3)
        sortVertices();
}

// Ascending y; vertices of equal y keep their input order. An insertion sort of the three
// numbers: the order a stable sort gives, whatever the values are.
void ZRasteriser::sortVertices() {
    int* const order = order_;
    order[0] = 0;
    order[1] = 1;
    order[2] = 2;
    for (int i = 1; i < 3; ++i) {
        const int moving = order[i];
        const float y = input_[moving].y;
        int j = i;
        if (y < input_[order[0]].y) {
            for (; j > 0; --j)
                order[j] = order[j - 1];
        } else {
            for (; y < input_[order[j - 1]].y; --j)
                order[j] = order[j - 1];
        }
        order[j] = moving;
    }
}

void ZRasteriser::setTextureCoordinates(const ZVector& t0, const ZVector& t1, const ZVector& t2) {
    if (count_ != 3)
        return;
    const ZVector* t[3] = {&t0, &t1, &t2};
    for (int k = 0; k < 3; ++k) {
        input_[k].u = t[k]->x;
        input_[k].v = t[k]->y;
        input_[k].w = t[k]->z;
    }
    sortVertices();
}

void ZRasteriser::fillTriangle(RenderTriangle& triangle, ImageBuffer& image,
                               const ZTextureTable& textures) {
    if (count_ != 3) {
        textureIndex = -1;
        return;
    }
    // The sorted vertices with their positions rounded to whole pixels (X, Y).
    const ZRasterVertex* const s[3] = {&input_[order_[0]], &input_[order_[1]], &input_[order_[2]]};
    const float X[3] = {std::trunc(s[0]->x + 0.5f), std::trunc(s[1]->x + 0.5f),
                        std::trunc(s[2]->x + 0.5f)};
    const float Y[3] = {std::trunc(s[0]->y + 0.5f), std::trunc(s[1]->y + 0.5f),
                        std::trunc(s[2]->y + 0.5f)};
    auto sameVertex = [&](int a, int b) {
        return X[a] == X[b] && Y[a] == Y[b] && s[a]->z == s[b]->z;
    };
    if (sameVertex(0, 1) || sameVertex(1, 2) || sameVertex(0, 2)) {
        textureIndex = -1;
        return;
    }

    // A triangle whose rows all lie outside the clip rectangle, or that spans no row, draws
    // nothing: the bounds are those of the row loops below.
    const float upperStart = std::max(Y[0], ymin_), upperEnd = std::min(Y[1], ymax_);
    const float lowerStart = std::max(Y[1], ymin_), lowerEnd = std::min(Y[2], ymax_);
    if (!(upperStart < upperEnd) && !(lowerStart < lowerEnd)) {
        textureIndex = -1;
        return;
    }

    // Texture space: the triangle in view coordinates with its coordinates in input order.
    const ZTexture* texture = nullptr;
    if (textureIndex >= 0) {
        texture = textures.texture(uint32_t(textureIndex));
        if (!texture)
            textureIndex = -1;
    }
    const bool shaded = texture && texture->shaded;
    const bool baseColour = texture && texture->baseColour;
    const ZVector P0 = triangle.viewPos[0], P1 = triangle.viewPos[1], P2 = triangle.viewPos[2];
    float b = 0.0f, c = 0.0f, area = 0.0f;
    if (texture) {
        const float a = (P1 - P0).length();
        b = (P2 - P1).length();
        c = (P0 - P2).length();
        area = heronArea(a, b, c);
    }
    const float Tu[3] = {input_[0].u, input_[1].u, input_[2].u};
    const float Tv[3] = {input_[0].v, input_[1].v, input_[2].v};

    const ZVector flat = (s[0]->colour + s[1]->colour + s[2]->colour) * 0.33333334f;
    const bool interpolateColour = shadingType != 0;

    trianglePlane(triangle);
    const ZVector n(triangle.plane[0], triangle.plane[1], triangle.plane[2]);
    const float d = triangle.plane[3];

    const float minX = std::min({X[0], X[1], X[2]});
    const float maxX = std::max({X[0], X[1], X[2]});
    const bool small = (Y[2] - Y[0]) < 8.0f && (maxX - minX) < 8.0f;
    // A triangle without area in view space has no weights to give: it is textured linearly.
    const bool linearTexture = texture && (small || !(area > 0.0f));
    const bool rayTexture = texture && !linearTexture;
    ZVector q; // the eye ray's point on the plane, kept from the previous pixel

    // The span of row y between the edge points A and B; kTextured and kColour (the shading
    // interpolates colours) are fixed for the triangle, so that each case has a loop of its own.
    // Pixel writes are float and byte stores the compiler cannot tell from the edge points or
    // from this rasteriser's members, so what every pixel reads is copied to locals first.
    const float halfW = W_ / 2.0f, halfH = H_ / 2.0f, pixelW = sx_, pixelH = sy_, nearZ = near_;
    auto drawSpan = [&](auto textured, auto gouraud, float y, const EdgePoint& edgeA,
                        const EdgePoint& edgeB) {
        constexpr bool kTextured = decltype(textured)::value, kColour = decltype(gouraud)::value;
        const EdgePoint A = edgeA, B = edgeB;
        float xs = std::trunc(std::min(A.x, B.x) + 1.0f);
        float xe = std::trunc(std::max(A.x, B.x));
        xs = std::max(xs, xmin_);
        xe = std::min(xe, xmax_);
        if (!(xe >= xs))
            return;
        const int first = int(xs), last = int(xe);
        const uint32_t row = uint32_t(int(y));
        const float dx = B.x - A.x;
        const float rayY = pixelH * float(row) - halfH;
        const ImageRow pixels = image.row(row);
        for (int x = first; x <= last; ++x) {
            const float t = (first == last || dx == 0.0f) ? 0.0f : (float(x) - A.x) / dx;
            const float z = A.z + (B.z - A.z) * t;
            if (kTextured && rayTexture) {
                const ZVector D(pixelW * float(uint32_t(x)) - halfW, rayY, nearZ);
                const float nd = n.dot(D);
                if (nd != 0.0f)
                    q = D * (d / nd);
            }
            if (!pixels.test(uint32_t(x), z))
                continue;
            ZVector shade = flat;
            if constexpr (kColour)
                shade = A.colour + (B.colour - A.colour) * t;
            if constexpr (kTextured) {
                float u, v;
                if (linearTexture) {
                    u = A.u + (B.u - A.u) * t;
                    v = A.v + (B.v - A.v) * t;
                } else {
                    const float r0 = (q - P0).length(), r1 = (q - P1).length(),
                                r2 = (q - P2).length();
                    const float w0 = heronArea(b, r1, r2) / area;
                    const float w1 = heronArea(c, r2, r0) / area;
                    const float w2 = 1.0f - w0 - w1;
                    u = w0 * Tu[0] + w1 * Tu[1] + w2 * Tu[2];
                    v = w0 * Tv[0] + w1 * Tv[1] + w2 * Tv[2];
                }
                uint8_t bgr[3];
                bool texel = texture->sampleTexel(u, v, bgr);
                if (texel && baseColour && bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 0)
                    texel = false;
                if (texel) {
                    ZVector colour(float(bgr[2]) * 0.003921569f, float(bgr[1]) * 0.003921569f,
                                   float(bgr[0]) * 0.003921569f);
                    if (shaded && shadingType != 2)
                        colour =
                            ZVector(colour.x * shade.x, colour.y * shade.y, colour.z * shade.z);
                    pixels.writeTested(uint32_t(x), colour, z, opacity);
                    continue;
                }
                if (!baseColour)
                    continue; // a hole: the depth buffer keeps its value
            }
            pixels.writeTested(uint32_t(x), shade, z, opacity);
        }
    };

    auto edgeAt = [&](auto textured, auto gouraud, const ZRasterVertex& from,
                      const ZRasterVertex& to, float t, float x) {
        EdgePoint e;
        e.x = x;
        e.z = from.z + (to.z - from.z) * t;
        if constexpr (decltype(gouraud)::value)
            e.colour = from.colour + (to.colour - from.colour) * t;
        if (decltype(textured)::value && linearTexture) {
            e.u = from.u + (to.u - from.u) * t;
            e.v = from.v + (to.v - from.v) * t;
        }
        return e;
    };

    auto fillRows = [&](auto textured, auto gouraud) {
        // Upper half: rows y0 .. y1 - 1, edges S0-S1 and S0-S2.
        for (float y = upperStart; y < upperEnd; y += 1.0f) {
            const float tA = (y - Y[0]) / (Y[1] - Y[0]);
            const float tB = (y - Y[0]) / (Y[2] - Y[0]);
            const float xA = Y[1] == Y[0] ? X[1] : X[0] + tA * (X[1] - X[0]);
            const float xB = Y[2] == Y[0] ? X[2] : X[0] + tB * (X[2] - X[0]);
            drawSpan(textured, gouraud, y, edgeAt(textured, gouraud, *s[0], *s[1], tA, xA),
                     edgeAt(textured, gouraud, *s[0], *s[2], tB, xB));
        }
        // Lower half: rows y1 .. y2 - 1, edges S2-S1 and S2-S0; row y2 is left to the neighbour.
        for (float y = lowerStart; y < lowerEnd; y += 1.0f) {
            const float tA = (y - Y[2]) / (Y[1] - Y[2]);
            const float tB = (y - Y[2]) / (Y[0] - Y[2]);
            drawSpan(textured, gouraud, y,
                     edgeAt(textured, gouraud, *s[2], *s[1], tA, X[2] + (X[1] - X[2]) * tA),
                     edgeAt(textured, gouraud, *s[2], *s[0], tB, X[2] + (X[0] - X[2]) * tB));
        }
    };
    using Yes = std::true_type;
    using No = std::false_type;
    if (texture)
        interpolateColour ? fillRows(Yes(), Yes()) : fillRows(Yes(), No());
    else
        interpolateColour ? fillRows(No(), Yes()) : fillRows(No(), No());
    textureIndex = -1;
}

} // namespace zbuf
