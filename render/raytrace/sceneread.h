// The render-file readers of InitOne and SetTextureFiles. The text and the binary form share the
// bodies of materials, lights and polygon objects: a source gives reals and integers, from
// words or from little-endian values, and says how many bytes are left, so that every count is
// bounded by what the file can still hold before anything is allocated.
#pragma once

#include "angles/angles.h"
#include "raystate.h"
#include "readers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace lustrel {

using qvrender::RenderTag;

// ---- The two forms --------------------------------------------------------------------------

// The number of words of a text file that begin with "#VIEW".
int32_t countTextViews(std::string_view data);
// Reads the whole text form into the state (views into the state's view array).
void readTextScene(RayState& s, std::string_view data);

// The binary header: "#RAY", format, view count, archive count. False when it is not one.
bool readBinaryViewCount(std::string_view data, int32_t& views);
// Reads the whole binary form, unpacking its archived pictures.
void readBinaryScene(RayState& s, std::string_view data);

// SetTextureFiles: loads the texture images from the TextureFile paths; returns the error word.
int32_t loadTextureFiles(RayState& s, const char* path);

// A picture path from a render file as a path of this system: '\' becomes '/', a drive prefix
// is dropped, and a name that is not found as it stands is looked for beside the render file
// (in the folder named after it, then in its own folder).
std::string resolvePicturePath(std::string_view stored, std::string_view renderPath);

// Whether the path has an extension equal to ext (ASCII case ignored), from its last '.'.
bool hasExtension(std::string_view path, std::string_view ext);

// ---- Shared bodies --------------------------------------------------------------------------

inline constexpr float kMaxCoordinate = 1e18f;

struct TextSource {
    WordReader& r;
    static constexpr size_t kBytesPerNumber = 2; // a digit and a blank at the least
    bool real(float& v) { return r.real(v); }
    bool integer(int32_t& v) { return r.integer(v); }
    size_t remaining() const { return r.remaining() + 1; }
};

struct BinarySource {
    qvrender::BinaryReader& r;
    static constexpr size_t kBytesPerNumber = 4;
    bool real(float& v) { return r.readFloat(v) && std::isfinite(v); }
    bool integer(int32_t& v) { return r.readInt(v); }
    size_t remaining() const { return size_t(r.remaining()); }
};

template <typename Src> bool readVec(Src& src, V3& v) {
    return src.real(v.x) && src.real(v.y) && src.real(v.z);
}

// A count of items of `numbers` numbers each that the rest of the file can hold.
template <typename Src> bool countFits(const Src& src, int64_t count, int64_t numbers) {
    return count >= 0 && numbers > 0 &&
           uint64_t(count) * uint64_t(numbers) * Src::kBytesPerNumber <= src.remaining();
}

int32_t materialKindOf(std::string_view word);
// -1 for a kind word this reader does not know (such a light adds nothing).
int32_t lightKindOf(std::string_view word);

template <typename Src> bool readMaterialBody(Src& src, RayMaterial& m) {
    if (!readVec(src, m.diffuse) || !readVec(src, m.ambient) || !readVec(src, m.specular) ||
        !src.integer(m.highlight) || !readVec(src, m.emission))
        return false;
    switch (m.kind) {
    case MaterialMirror:
        return src.real(m.reflectance);
    case MaterialTransparent:
        return src.real(m.opacity) && src.real(m.refraction);
    case MaterialFourth:
        return src.integer(m.extra);
    default:
        return true;
    }
}

// The values of one light after its kind word; false when they cannot be read. A refused kind
// reads nothing more (the caller ends the section).
template <typename Src> bool readLightBody(Src& src, RayLight& L, int32_t lineSamples) {
    if (!readVec(src, L.colour) || !readVec(src, L.ambient))
        return false;
    switch (L.kind) {
    case LightPoint:
        return readVec(src, L.position);
    case LightParallel:
        if (!readVec(src, L.direction))
            return false;
        L.direction = normalise(L.direction);
        L.frame = makeRayFrame(L.direction);
        return true;
    case LightSpot: {
        float e, a;
        if (!readVec(src, L.position) || !readVec(src, L.axis) || !src.real(e) || !src.real(a))
            return false;
        L.exponent = truncToInt(e);
        L.cosine = float(std::cos(double(a) * qvangle::kRayTraceRadiansPerDegree));
        return true;
    }
    case LightLine: {
        V3 A, B;
        if (!readVec(src, A) || !readVec(src, B))
            return false;
        L.direction = normalise(B - A);
        const int32_t n = lineSamples;
        if (n >= 2)
            for (int32_t k = 0; k < n; ++k)
                L.points.push_back(A + (B - A) * (float(k) / float(n - 1)));
        else if (n == 1)
            L.points.push_back((A + B) * 0.5f);
        L.centre = (A + B) * 0.5f;
        return true;
    }
    case LightPointSet: {
        int32_t n;
        if (!src.integer(n) || n < 1 || !countFits(src, n, 3))
            return false;
        V3 sum;
        L.points.resize(size_t(n));
        for (V3& p : L.points) {
            if (!readVec(src, p))
                return false;
            sum += p;
        }
        L.centre = sum / float(n);
        return true;
    }
    default:
        return true;
    }
}

template <typename Src> bool readVertex(Src& src, int32_t pairs, RayVertex& v) {
    if (!readVec(src, v.position) || !readVec(src, v.normal))
        return false;
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(v.position[a]) <= kMaxCoordinate))
            return false;
    for (int32_t q = 0; q < pairs; ++q) {
        float u, w;
        if (!src.real(u) || !src.real(w))
            return false;
        if (q == 0) {
            v.u = u;
            v.v = w;
        }
    }
    return true;
}

// One polygon object after its letter ('M' mesh, 'S' single triangle). The object is taken
// whole or not at all: a count the file cannot hold or a vertex number outside the mesh fails.
template <typename Src> bool readPolygonObject(Src& src, bool mesh, RayScene& scene) {
    int32_t m, t, p;
    if (!src.integer(m) || !src.integer(t) || !src.integer(p))
        return false;
    if (t > 0)
        p = 1;
    if (p < 0 || p > 64)
        return false;
    const size_t vertexBase = scene.vertices.size();
    const size_t triangleBase = scene.triangles.size();
    auto fail = [&] {
        scene.vertices.resize(vertexBase);
        scene.triangles.resize(triangleBase);
        return false;
    };
    const int64_t numbersPerVertex = 6 + 2 * int64_t(p);
    int32_t vertexCount = 3;
    if (mesh && (!src.integer(vertexCount) || !countFits(src, vertexCount, numbersPerVertex)))
        return fail();
    if (vertexBase + size_t(vertexCount) > size_t(INT32_MAX))
        return fail();
    scene.vertices.resize(vertexBase + size_t(vertexCount));
    for (int32_t i = 0; i < vertexCount; ++i)
        if (!readVertex(src, p, scene.vertices[vertexBase + size_t(i)]))
            return fail();
    auto add = [&](int32_t a, int32_t b, int32_t c) {
        RayTriangle tri;
        tri.material = m - 1;
        tri.texture = t;
        tri.v[0] = int32_t(vertexBase) + a - 1;
        tri.v[1] = int32_t(vertexBase) + b - 1;
        tri.v[2] = int32_t(vertexBase) + c - 1;
        scene.triangles.push_back(tri);
    };
    if (!mesh) {
        add(1, 2, 3);
        return true;
    }
    int32_t triangleCount;
    if (!src.integer(triangleCount) || !countFits(src, triangleCount, 3))
        return fail();
    // Room for this object's triangles, growing by at least half so that a scene of many
    // objects is not copied once per object.
    const size_t needed = triangleBase + size_t(triangleCount);
    if (needed > scene.triangles.capacity())
        scene.triangles.reserve(std::max(needed, scene.triangles.capacity() * 3 / 2));
    for (int32_t i = 0; i < triangleCount; ++i) {
        int32_t a, b, c;
        if (!src.integer(a) || !src.integer(b) || !src.integer(c))
            return fail();
        if (a < 1 || a > vertexCount || b < 1 || b > vertexCount || c < 1 || c > vertexCount)
            return fail();
        if (a == b || b == c || a == c)
            continue; // a triangle with two equal vertex numbers is dropped
        add(a, b, c);
    }
    return true;
}

// ---- Texture entries ------------------------------------------------------------------------

struct TextureEntry {
    std::string path;
    char type = 0, wrap = 0, code = 0, alpha = 0;
    float bump = 0;
    int32_t numbers[4] = {0, 0, 0, 0}; // lowGrey, lowAlpha, highGrey, highAlpha
};

bool readTextureEntryText(WordReader& r, TextureEntry& e);
bool readTextureEntryBinary(qvrender::BinaryReader& r, TextureEntry& e);

// A TextureFile record for a path: refused (empty, exists 0) when it does not fit the record.
TextureFile makeTextureFile(const std::string& path);

} // namespace lustrel
