/*
 * Reads the lights from the text or binary render file, brings them into view space and computes
 * the colours of triangle corners. The order matters: after a list is read, transformLights must
 * run before any corner is lit, because vertexColour works from the view positions, directions and
 * cone cosines it stores. computeVertexColours ties the parts together, choosing a material
 * through litMaterial and lighting the three corners one by one.
 */
#include "lights.h"

#include "angles/angles.h"
#include "materials.h"
#include "textures.h"
#include "triangles.h"

#include <algorithm>
#include <cmath>

namespace zbuf {

namespace {

// A float of the file as an integer, truncated toward zero; values beyond int32 are held at its
// ends, so that no conversion overflows.
int32_t truncatedInt(float f) {
    // Only NaN differs from itself; it becomes 0.
    if (!(f == f))
        return 0;
    // 2147483520 is the largest float below 2^31, so whatever passes both limits fits an int32.
    if (f >= 2147483520.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(f);
}

// s^h for an integer exponent; s^0 = 1. A negative exponent, which no engine file holds, counts
// as 0, so that no infinite term reaches the colour.
float powerOf(float s, int32_t h) {
    if (h <= 0)
        return 1.0f;
    float result = 1.0f, base = s;
    // Repeated squaring, one step for each bit of h: for h = 5 (binary 101) the result takes s and
    // s^4, giving s^5 in three rounds.
    for (uint32_t e = uint32_t(h); e != 0; e >>= 1) {
        if (e & 1)
            result *= base;
        base *= base;
    }
    return result;
}

// The spot's exponent and angle: integers in the text form, floats in the binary one.
bool readSpotTerms(TextStream& in, ZLight& l) {
    return in.readInt(l.spotExponent) && in.readInt(l.spotAngle);
}
bool readSpotTerms(BinaryReader& in, ZLight& l) {
    float exponent = 0, angle = 0;
    const bool ok = in.readFloat(exponent) && in.readFloat(angle);
    // The conversion also runs after a failed read; readLight then drops the light, so the values
    // go nowhere.
    l.spotExponent = truncatedInt(exponent);
    l.spotAngle = truncatedInt(angle);
    return ok;
}

// One entry of the light list, appended to it.
template <class Stream> bool readLight(Stream& in, ZLightList& list) {
    std::string word;
    if (!readKindWord(in, word))
        return false;
    // The light is built aside and appended only once all its terms are read, so a broken entry
    // adds nothing to the list. The terms that follow the two colours depend on the kind, and
    // reading the wrong set would put the stream out of step for the next entry.
    ZLight l;
    l.kind = lightKind(word);
    bool ok = readVector(in, l.colour) && readVector(in, l.ambient);
    if (ok && l.kind == 0)
        ok = readVector(in, l.position);
    else if (ok && l.kind == 1)
        ok = readVector(in, l.direction);
    else if (ok && l.kind == 2)
        ok = readVector(in, l.position) && readVector(in, l.direction) && readSpotTerms(in, l);
    if (!ok)
        return false;
    list.append(l);
    return true;
}

// The fixed grey that shaded textures are lit with.
const ZMaterial& shadedTextureMaterial() {
    // Built on first use and kept until the program ends, so litMaterial can return its address.
    static const ZMaterial grey = [] {
        ZMaterial m;
        m.ambient = m.diffuse = ZVector(0.7f, 0.7f, 0.7f);
        return m;
    }();
    return grey;
}

} // namespace

int32_t lightKind(std::string_view word) {
    if (word.find("LOCAL") != std::string_view::npos)
        return 0;
    if (word.find("SUN") != std::string_view::npos)
        return 1;
    if (word.find("SPOT") != std::string_view::npos)
        return 2;
    // An unknown word counts as a sun, so readLight expects a direction after its colours.
    return 1;
}

int ZLightList::readLightsText(TextStream& in) {
    clear();
    return readCountedList(in, textTag(RenderTag::Light),
                           [this](TextStream& s) { return readLight(s, *this); });
}

int ZLightList::readLightsBinary(BinaryReader& in) {
    clear();
    return readCountedList(in, [this](BinaryReader& s) { return readLight(s, *this); });
}

// Works from the position and direction as read and writes only the derived fields, so it can run
// again with another matrix without the changes adding up.
void ZLightList::transformLights(const ZMatrix& m) {
    for (ZLight& l : lights_) {
        l.viewPosition = m.transformPoint(l.position);
        // A direction is transformed as the difference of two transformed points, which cancels
        // the matrix's translation.
        if (l.kind == 1)
            l.viewDirection =
                (m.transformPoint(l.direction) - m.transformPoint(ZVector(0, 0, 0))).normalised();
        else if (l.kind == 2)
            l.viewDirection =
                (m.transformPoint(l.position + l.direction) - m.transformPoint(l.position))
                    .normalised();
        l.unitViewDirection = l.viewDirection.normalised();
        // A half angle of 60 degrees gives 0.5; a corner is inside the cone when its cosine is at
        // least that.
        l.spotCosine = std::cos(float(l.spotAngle) * qvangle::kRadiansPerDegreeF);
    }
}

const ZMaterial* ZLightList::litMaterial(int32_t material, int32_t texture,
                                         const ZMaterialList& materials,
                                         const ZTextureTable& textures) {
    const ZMaterial& own = materials.material(material);
    // Texture numbers start at 1 and table entries at 0. A number without a texture falls through
    // to the triangle's own material.
    if (texture >= 1) {
        if (const ZTexture* t = textures.texture(uint32_t(texture - 1))) {
            if (t->shaded)
                return &shadedTextureMaterial();
            if (!t->baseColour)
                return nullptr; // the texel colour is drawn as it is
        }
    }
    return &own;
}

ZVector ZLightList::vertexColour(const ZVector& p, const ZVector& normal,
                                 const ZMaterial& mat) const {
    const ZVector v = -p;
    // The eye is at the origin of view space, so v points to it. A normal facing away is turned
    // round, which lights both sides of a surface alike.
    const ZVector n = normal.dot(v) >= 0.0f ? normal : -normal;
    const ZVector e = v.normalised();
    ZVector c;
    for (const ZLight& light : lights_) {
        ZVector l;
        float a = 1.0f;
        if (light.kind == 0) {
            l = (light.viewPosition - p).normalised();
        } else if (light.kind == 1) {
            // Used without a change of sign: a sun's direction points toward the light, whereas a
            // spot's runs from the light along its beam.
            l = light.unitViewDirection;
        } else {
            const ZVector r = (p - light.viewPosition).normalised();
            const float cosine = r.dot(light.viewDirection);
            // Inside the cone the light weakens away from the axis: a cosine of 0.8 with exponent
            // 2 gives 0.64. Outside it a is 0, which removes the diffuse and specular terms but
            // not the ambient one.
            a = cosine >= light.spotCosine ? powerOf(cosine, light.spotExponent) : 0.0f;
            l = -r;
        }
        c.x += mat.ambient.x * light.ambient.x;
        c.y += mat.ambient.y * light.ambient.y;
        c.z += mat.ambient.z * light.ambient.z;
        const float d = std::max(n.dot(l), 0.0f);
        c.x += a * d * mat.diffuse.x * light.colour.x;
        c.y += a * d * mat.diffuse.y * light.colour.y;
        c.z += a * d * mat.diffuse.z * light.colour.z;
        // A corner turned away from the light gets no highlight, even where the half vector h
        // would still give one.
        if (d != 0.0f) {
            const ZVector h = (l + e).normalised();
            const float s = std::max(n.dot(h), 0.0f);
            const float sh = a * powerOf(s, mat.highlight);
            c.x += sh * mat.specular.x * light.colour.x;
            c.y += sh * mat.specular.y * light.colour.y;
            c.z += sh * mat.specular.z * light.colour.z;
        }
    }
    c = c + mat.emission;
    // Sums over several lights can exceed 1 and are cut off for each component separately.
    return {std::min(c.x, 1.0f), std::min(c.y, 1.0f), std::min(c.z, 1.0f)};
}

void ZLightList::computeVertexColours(RenderTriangle& t, const ZMaterialList& materials,
                                      const ZTextureTable& textures) const {
    const ZMaterial* mat = litMaterial(t.material, t.texture, materials, textures);
    // For an unlit texture the triangle's vertex colours and opacity stay as they were.
    if (!mat)
        return;
    for (int k = 0; k < 3; ++k)
        t.vertexColour[k] = vertexColour(t.viewPos[k], t.viewNormal[k], *mat);
    // Opacity comes from the triangle's own material, even when the fixed grey lit its corners.
    t.opacity = materials.material(t.material).opacity;
}

} // namespace zbuf
