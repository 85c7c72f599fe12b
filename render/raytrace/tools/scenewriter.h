// Writes render files (text .qza and binary .qzb, laid out as the engine writes them) from
// scenes built in code: boxes, quads, spheres, cones, tori, lights, materials and textures.
// Used by the tests and the benchmark, which need scenes with known geometry.
#pragma once

#include "angles/angles.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lustrelscene {

// Plain value type whose operators work part by part and return new values, so the shape builders
// below can write positions as sums such as centre + n * r.
struct F3 {
    float x = 0, y = 0, z = 0;
};
inline F3 operator+(F3 a, F3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline F3 operator-(F3 a, F3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline F3 operator*(F3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
// Right-handed: (1, 0, 0) and (0, 1, 0) yield (0, 0, 1). The winding rules of quad() and box()
// rest on that sign.
inline F3 cross3(F3 a, F3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged instead of being divided by zero, so a quad with no area at
// its corner p0 is written with a zero normal.
inline F3 unit(F3 a) {
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? a * (1 / l) : a;
}

struct View {
    std::string name = "view";
    F3 eye{0, -10, 0}, dir{0, 1, 0}, up{0, 0, 1};
    float near = 1, far = 100, fovy = 60;
    int32_t width = 64, height = 48;
};

// Both writers look only at the first letter of kind to choose the fields that end the record: M
// adds reflectance, T adds opacity and refraction, L adds extra, and another letter adds nothing.
// Fields that don't belong to the kind are simply not written.
struct Material {
    std::string kind = "NORMAL"; // NORMAL, MIRROR, TRANS (and L... for the fourth kind)
    F3 diffuse{0.8f, 0.8f, 0.8f}, ambient{0.2f, 0.2f, 0.2f}, specular{0, 0, 0};
    int32_t highlight = 0;
    F3 emission{0, 0, 0};
    float reflectance = 0;
    float opacity = 1, refraction = 1;
    int32_t extra = 0;
};

// The first two letters of kind decide which fields reach the file. SU writes a; another S writes
// a, b, exponent and angle; LO writes a; another L writes a and b; O writes the number of points
// and then the points.
struct Light {
    std::string kind = "LOCAL"; // SUN, LOCAL, SPOT, LINE, O... (point set)
    F3 colour{1, 1, 1}, ambient{0, 0, 0};
    F3 a, b;                       // SUN direction toward the light; LOCAL position; SPOT position
                                   // and axis; LINE the two ends
    float exponent = 0, angle = 0; // SPOT
    std::vector<F3> points;        // point set
};

struct Texture {
    std::string path;
    char wrap = 'M';
    char code = 'D';     // M, B, D, A
    bool alphaS = false; // "S lowGrey lowAlpha highGrey highAlpha" instead of "F"
    int32_t numbers[4] = {0, 0, 1, 255};
};

struct Vertex {
    F3 p, n;
    float u = 0, v = 0;
};

// With mesh false the vertices are written without a count and the triangles are left out, so a
// reader has to know from the form itself how many vertices to take. A texture number below 1
// means untextured and keeps u and v out of the file.
struct Object {
    bool mesh = true;
    int32_t material = 1, texture = 0;
    std::vector<Vertex> vertices;
    std::vector<std::array<int32_t, 3>> triangles; // 1-based vertex numbers
};

// The geometry calls append to objects, and their order is the order in the file. text() and
// binary() leave the scene unchanged, so one scene can be written in both forms.
struct Scene {
    std::vector<View> views{View{}};
    F3 background{0, 0, 0};
    std::string backImage; // empty: no #BACKIMAGE
    int32_t fogKind = 0;
    float fogDensity = 0, fog1 = 0, fog2 = 0;
    std::vector<Texture> textures;
    std::vector<int32_t> shaded;
    std::vector<Material> materials{Material{}};
    std::vector<Light> lights;
    std::vector<Object> objects;
    // Copied as it stands to the head of the text form, so it must bring its own line ends. Only
    // text() emits it.
    std::string extraSections; // "#ANTI-LEVEL", "#RAY-CAST", "#VOXEL", "#GAIN" lines

    // ---- Geometry --------------------------------------------------------------------------

    // A quad p0 p1 p2 p3 (counter-clockwise seen from its normal side), fanned as the engine
    // fans a face: from its last vertex.
    Object& quad(F3 p0, F3 p1, F3 p2, F3 p3, int32_t material, int32_t texture = 0,
                 float uRepeat = 1, float vRepeat = 1) {
        Object o;
        o.material = material;
        o.texture = texture;
        // The corner at p0 alone sets the normal shared by the four vertices, so the points should
        // lie in one plane. With p0 at the origin, p1 = (1, 0, 0) and p3 = (0, 1, 0), it is (0, 0,
        // 1).
        const F3 n = unit(cross3(p1 - p0, p3 - p0));
        const float uv[4][2] = {{0, 0}, {uRepeat, 0}, {uRepeat, vRepeat}, {0, vRepeat}};
        const F3 p[4] = {p0, p1, p2, p3};
        for (int i = 0; i < 4; ++i)
            o.vertices.push_back({p[i], n, uv[i][0], uv[i][1]});
        // These are p3 p0 p1 and p3 p1 p2: they share the diagonal p1 p3 and both keep the winding
        // of the quad.
        o.triangles = {{4, 1, 2}, {4, 2, 3}};
        objects.push_back(o);
        // The reference points into the objects vector. Adding another object may move the
        // storage, so finish changing this quad first.
        return objects.back();
    }

    // An axis-aligned box with outward faces.
    void box(F3 lo, F3 hi, int32_t material, int32_t texture = 0) {
        // Corners 0 to 3 run counter-clockwise round the bottom, seen from above, and corner k + 4
        // lies right above corner k. lo must be below hi on each axis: swapping one pair would
        // turn the faces inward.
        const F3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                         {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                         {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        // The bottom is seen from below, hence the reversed corner order: its first edge runs
        // along +y and its last along +x, and their cross product points to -z.
        quad(c[0], c[3], c[2], c[1], material, texture); // bottom
        quad(c[4], c[5], c[6], c[7], material, texture); // top
        quad(c[0], c[1], c[5], c[4], material, texture); // front (-y)
        quad(c[2], c[3], c[7], c[6], material, texture); // back (+y)
        quad(c[1], c[2], c[6], c[5], material, texture); // right (+x)
        quad(c[3], c[0], c[4], c[7], material, texture); // left (-x)
    }

    // A smooth sphere of slices x stacks quads.
    void sphere(F3 centre, float r, int32_t material, int slices = 24, int stacks = 12,
                int32_t texture = 0) {
        Object o;
        o.material = material;
        o.texture = texture;
        // Both loops include their end value, giving (slices + 1) x (stacks + 1) vertices, 25 x 13
        // = 325 by default. The last column repeats the place of the first but carries u = 1
        // instead of 0; sharing one column would squeeze the whole picture backwards into the last
        // slice.
        for (int j = 0; j <= stacks; ++j) {
            const float th = qvangle::kPiF * j / stacks;
            for (int i = 0; i <= slices; ++i) {
                const float ph = 2 * qvangle::kPiF * i / slices;
                // One unit vector serves as the normal and, times r, as the offset from the
                // centre. th runs from 0 at the +z pole to pi at the -z pole; a pole's whole row
                // falls on one point, so one triangle of each quad there has practically no area.
                const F3 n{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
                o.vertices.push_back({centre + n * r, n, float(i) / slices, float(j) / stacks});
            }
        }
        grid(o, slices, stacks);
        objects.push_back(o);
    }

    // A torus around the z axis through centre.
    void torus(F3 centre, float R, float r, int32_t material, int segs = 32, int sides = 12) {
        Object o;
        o.material = material;
        // Here j turns round the tube and i round the axis. Both repeat their starting position at
        // the end, which makes 33 x 13 = 429 vertices by default.
        for (int j = 0; j <= sides; ++j) {
            const float th = 2 * qvangle::kPiF * j / sides;
            for (int i = 0; i <= segs; ++i) {
                const float ph = 2 * qvangle::kPiF * i / segs;
                const F3 ring{std::cos(ph), std::sin(ph), 0};
                // ring points straight out from the axis and n tilts it by th towards +z. R
                // reaches the middle of the tube and r its surface, so vertices lie between R - r
                // and R + r from the axis; with r above R the tube would run through itself.
                const F3 n{std::cos(th) * ring.x, std::cos(th) * ring.y, std::sin(th)};
                o.vertices.push_back({centre + ring * R + n * r, n, 0, 0});
            }
        }
        grid(o, segs, sides);
        objects.push_back(o);
    }

    // A cone standing on the base disc at centre, with its base.
    void cone(F3 centre, float r, float h, int32_t material, int slices = 32) {
        Object side;
        side.material = material;
        // Using r / h as the z part makes the normal perpendicular to the slant. For r = 1 and h =
        // 2 the slant is (-1, 0, 2) and the normal (1, 0, 0.5) before scaling, and their dot
        // product is -1 + 1 = 0. h must be above zero.
        const float slope = r / h;
        for (int i = 0; i <= slices; ++i) {
            const float ph = 2 * qvangle::kPiF * i / slices;
            const F3 d{std::cos(ph), std::sin(ph), 0};
            const F3 n = unit(F3{d.x, d.y, slope});
            side.vertices.push_back({centre + d * r, n, 0, 0});
            // The tip is stored again for each position round the cone, because the normal differs
            // there and a vertex holds only one.
            side.vertices.push_back({centre + F3{0, 0, h}, n, 0, 0});
        }
        for (int i = 0; i < slices; ++i) {
            // Base points get odd numbers and tips even ones, so slice 0 is 1, 3 and tip 2. The
            // last b is 2 * slices + 1, the base point repeated after a full turn.
            const int a = 2 * i + 1, tip = 2 * i + 2, b = 2 * i + 3;
            side.triangles.push_back({a, b, tip});
        }
        objects.push_back(side);
        // A separate object lets the rim points face straight down here while the same positions
        // on the side keep their slanted normals, which leaves a sharp edge.
        Object base;
        base.material = material;
        base.vertices.push_back({centre, {0, 0, -1}, 0, 0});
        for (int i = 0; i <= slices; ++i) {
            const float ph = 2 * qvangle::kPiF * i / slices;
            base.vertices.push_back({centre + F3{std::cos(ph), std::sin(ph), 0} * r, {0, 0, -1}});
        }
        // Vertex 1 is the centre and rim point i has number i + 2. Taking i + 3 before i + 2, as
        // in 1, 3, 2 for slice 0, winds the triangle counter-clockwise seen from below.
        for (int i = 0; i < slices; ++i)
            base.triangles.push_back({1, i + 3, i + 2});
        objects.push_back(base);
    }

    // ---- Text form -------------------------------------------------------------------------

    std::string text() const {
        std::string s;
        auto line = [&](const std::string& l) { s += l + "\r\n"; };
        // "%.9g" of the C locale whatever the process's locale is: readers take '.' only.
        auto f = [](float v) {
            // Nine significant digits bring a finite float back exactly. The longest results, such
            // as -1.23456789e-38, have 15 characters, so 32 bytes suffice and the error code needs
            // no check.
            char b[32];
            const auto r = std::to_chars(b, b + sizeof b, double(v), std::chars_format::general, 9);
            return std::string(b, r.ptr);
        };
        auto v3 = [&](F3 v) { return f(v.x) + " " + f(v.y) + " " + f(v.z); };
        if (!extraSections.empty())
            s += extraSections;
        for (const View& v : views) {
            line("#VIEW \"" + v.name + "\"");
            line(v3(v.eye));
            line(v3(v.dir));
            line(v3(v.up));
            line(f(v.near) + " " + f(v.far) + " " + f(v.fovy) + " " + std::to_string(v.width) +
                 " " + std::to_string(v.height));
        }
        line("#BACKCOLOR");
        line(v3(background));
        if (!backImage.empty()) {
            line("#BACKIMAGE");
            line("\"" + backImage + "\" ");
        }
        // Kind 0 stands for no fog: the whole section is left out, whatever the other fog values
        // hold.
        if (fogKind != 0) {
            line("#FOG");
            line(std::to_string(fogKind) + " " + f(fogDensity) + " " + f(fog1) + " " + f(fog2));
        }
        if (!textures.empty()) {
            // A default texture with the path a.bmp becomes the line "a.bmp" BMP T M D F.
            line("#IMAGE " + std::to_string(textures.size()));
            for (const Texture& t : textures)
                line("\"" + t.path + "\" BMP T " + std::string(1, t.wrap) + " " +
                     std::string(1, t.code) + " " + alphaWords(t));
            // An empty list still gets its count line, #TEXSHADE 0, whereas binary() then drops
            // the record.
            line("#TEXSHADE " + std::to_string(shaded.size()));
            for (int32_t k : shaded)
                line(std::to_string(k));
        }
        line("#MATERIAL " + std::to_string(materials.size()));
        for (const Material& m : materials) {
            line(m.kind);
            line(v3(m.diffuse));
            line(v3(m.ambient));
            line(v3(m.specular));
            line(std::to_string(m.highlight));
            line(v3(m.emission));
            // The kind line tells a reader whether another line follows the emission: NORMAL takes
            // six lines in all, MIRROR and TRANS seven.
            if (m.kind[0] == 'M')
                line(f(m.reflectance));
            else if (m.kind[0] == 'T')
                line(f(m.opacity) + " " + f(m.refraction));
            else if (m.kind[0] == 'L')
                line(std::to_string(m.extra));
        }
        line("#LIGHT " + std::to_string(lights.size()));
        for (const Light& L : lights) {
            line(L.kind);
            line(v3(L.colour));
            line(v3(L.ambient));
            switch (L.kind[0]) {
            case 'S':
                line(v3(L.a));
                // SUN and SPOT share their first letter, so the second separates them. A
                // one-letter kind is fine to index here, since the string's closing null counts as
                // not U.
                if (L.kind[1] != 'U') {
                    line(v3(L.b));
                    line(f(L.exponent) + " " + f(L.angle));
                }
                break;
            case 'L':
                line(v3(L.a));
                // LOCAL stops after its position; LINE goes on to its second end.
                if (L.kind[1] != 'O')
                    line(v3(L.b));
                break;
            case 'O':
                line(std::to_string(L.points.size()));
                for (F3 p : L.points)
                    line(v3(p));
                break;
            default:
                break;
            }
        }
        line("#POLYGON");
        for (const Object& o : objects) {
            line(std::string(o.mesh ? "M " : "S ") + std::to_string(o.material) + " " +
                 std::to_string(o.texture) + " 0");
            if (o.mesh)
                line(std::to_string(o.vertices.size()));
            for (const Vertex& v : o.vertices) {
                line(v3(v.p) + "  " + v3(v.n));
                // A reader learns from the texture number in the object's header line whether a
                // vertex takes one line or two. Writing coordinates under another condition would
                // shift all that follows.
                if (o.texture >= 1)
                    line(f(v.u) + " " + f(v.v));
            }
            if (o.mesh) {
                line(std::to_string(o.triangles.size()));
                for (const auto& t : o.triangles)
                    line(std::to_string(t[0]) + " " + std::to_string(t[1]) + " " +
                         std::to_string(t[2]));
            }
        }
        line("#POLYGON-END");
        return s;
    }

    // ---- Binary form -----------------------------------------------------------------------

    // archives: per archived picture its base name and the bytes of an LHA archive holding it
    // (textures in order, then the background picture).
    struct Archive {
        std::string name;
        std::vector<uint8_t> bytes;
    };

    // The sections follow the order of text(), after a head with the number of views and archives
    // and then the archives themselves. Numbers are four bytes each and nothing is padded. The
    // archives are embedded as given, without being matched against the textures.
    std::vector<uint8_t> binary(const std::vector<Archive>& archives) const {
        std::vector<uint8_t> b;
        // Shifting an unsigned copy emits the low byte first on any machine: 258 becomes 02 01 00
        // 00, and -1 becomes four FF bytes.
        auto i32 = [&](int32_t v) {
            for (int k = 0; k < 4; ++k)
                b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
        };
        auto f32 = [&](float v) {
            int32_t i;
            // The bits are copied, not the value converted: 1.0f is 0x3F800000 and comes out as 00
            // 00 80 3F.
            std::memcpy(&i, &v, 4);
            i32(i);
        };
        auto v3 = [&](F3 v) {
            f32(v.x);
            f32(v.y);
            f32(v.z);
        };
        // The length in bytes goes first and no null closes the string: BMP becomes 03 00 00 00
        // and its three letters.
        auto counted = [&](const std::string& s) {
            i32(int32_t(s.size()));
            b.insert(b.end(), s.begin(), s.end());
        };
        auto record = [&](const std::string& tag) {
            b.push_back('#');
            counted(tag);
        };
        // The head is four bare characters, without the length that record() puts between # and
        // its tag.
        for (char c : std::string("#RAY"))
            b.push_back(uint8_t(c));
        i32(1);
        i32(int32_t(views.size()));
        i32(int32_t(archives.size()));
        for (const Archive& a : archives) {
            counted(a.name);
            i32(int32_t(a.bytes.size()));
            b.insert(b.end(), a.bytes.begin(), a.bytes.end());
        }
        for (const View& v : views) {
            record("VIEW");
            counted(v.name);
            v3(v.eye);
            v3(v.dir);
            v3(v.up);
            f32(v.near);
            f32(v.far);
            f32(v.fovy);
            i32(v.width);
            i32(v.height);
        }
        record("BACKCOLOR");
        v3(background);
        if (!backImage.empty()) {
            record("BACKIMAGE");
            counted(backImage);
        }
        if (fogKind != 0) {
            record("FOG");
            i32(fogKind);
            f32(fogDensity);
            f32(fog1);
            f32(fog2);
        }
        if (!textures.empty()) {
            record("IMAGE");
            i32(int32_t(textures.size()));
            for (const Texture& t : textures) {
                counted(t.path);
                counted("BMP");
                b.push_back('T');
                b.push_back(uint8_t(t.wrap));
                b.push_back(uint8_t(t.code));
                // This one byte tells a reader whether 16 more bytes, the four numbers, follow.
                b.push_back(t.alphaS ? 'S' : 'F');
                if (t.alphaS)
                    for (int32_t n : t.numbers)
                        i32(n);
            }
            if (!shaded.empty()) {
                record("TEXSHADE");
                i32(int32_t(shaded.size()));
                for (int32_t k : shaded)
                    i32(k);
            }
        }
        record("MATERIAL");
        i32(int32_t(materials.size()));
        for (const Material& m : materials) {
            counted(m.kind);
            v3(m.diffuse);
            v3(m.ambient);
            v3(m.specular);
            i32(m.highlight);
            v3(m.emission);
            // The choice of trailing fields has to stay the same as in text(), or the two forms
            // would describe different scenes.
            if (m.kind[0] == 'M')
                f32(m.reflectance);
            else if (m.kind[0] == 'T') {
                f32(m.opacity);
                f32(m.refraction);
            } else if (m.kind[0] == 'L')
                i32(m.extra);
        }
        record("LIGHT");
        i32(int32_t(lights.size()));
        for (const Light& L : lights) {
            counted(L.kind);
            v3(L.colour);
            v3(L.ambient);
            switch (L.kind[0]) {
            case 'S':
                v3(L.a);
                if (L.kind[1] != 'U') {
                    v3(L.b);
                    f32(L.exponent);
                    f32(L.angle);
                }
                break;
            case 'L':
                v3(L.a);
                if (L.kind[1] != 'O')
                    v3(L.b);
                break;
            case 'O':
                i32(int32_t(L.points.size()));
                for (F3 p : L.points)
                    v3(p);
                break;
            default:
                break;
            }
        }
        record("POLYGON");
        for (const Object& o : objects) {
            b.push_back(o.mesh ? 'M' : 'S');
            i32(o.material);
            i32(o.texture);
            i32(0);
            if (o.mesh)
                i32(int32_t(o.vertices.size()));
            for (const Vertex& v : o.vertices) {
                v3(v.p);
                v3(v.n);
                // A vertex takes 24 bytes, or 32 with u and v; the texture number written above
                // decides which.
                if (o.texture >= 1) {
                    f32(v.u);
                    f32(v.v);
                }
            }
            if (o.mesh) {
                i32(int32_t(o.triangles.size()));
                for (const auto& t : o.triangles)
                    for (int32_t k : t)
                        i32(k);
            }
        }
        record("POLYGON-END");
        return b;
    }

private:
    static std::string alphaWords(const Texture& t) {
        if (!t.alphaS)
            return "F";
        return "S " + std::to_string(t.numbers[0]) + " " + std::to_string(t.numbers[1]) + " " +
               std::to_string(t.numbers[2]) + " " + std::to_string(t.numbers[3]);
    }

    // Quads of a (cols + 1) x (rows + 1) vertex grid, each as two triangles.
    static void grid(Object& o, int cols, int rows) {
        // The object must hold nothing but the grid, stored row after row with cols + 1 vertices
        // in each row.
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i) {
                // Vertex numbers count from 1. With 24 columns the first cell has a = 1, b = 2, c
                // = 26 and d = 27, giving triangles 1 26 27 and 1 27 2.
                const int a = j * (cols + 1) + i + 1, b = a + 1, c = a + cols + 1, d = c + 1;
                o.triangles.push_back({a, c, d});
                o.triangles.push_back({a, d, b});
            }
    }
};

// ---- Pictures and archives ------------------------------------------------------------------

// A 24-bit BMP from red, green, blue rows (bottom row first).
inline std::vector<uint8_t> bmp24(int32_t w, int32_t h, const std::vector<uint8_t>& rgb) {
    // BMP rows are padded to a multiple of four bytes: a width of 3 gives 9 bytes and a stride of
    // 12, a width of 5 gives 15 and 16. The input rgb is not padded and must hold w * h * 3 bytes.
    const int32_t stride = (w * 3 + 3) & ~3;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Zero filling takes
    // care of the header fields not set below and of the row padding.
    std::vector<uint8_t> f(54 + size_t(stride) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            f[at + k] = uint8_t(v >> (8 * k));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1;
    f[28] = 24;
    put32(34, uint32_t(stride) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t s = (size_t(y) * w + x) * 3;
            uint8_t* d = &f[54 + size_t(y) * stride + x * 3];
            // BMP stores blue first, so the three channels swap ends.
            d[0] = rgb[s + 2];
            d[1] = rgb[s + 1];
            d[2] = rgb[s];
        }
    return f;
}

// An LHA archive (level-0 header, method -lh0-, stored) holding one file.
inline std::vector<uint8_t> storedLzh(const std::string& name, const std::vector<uint8_t>& data) {
    // CRC-16 in its reflected form, starting at 0 and taking the low bit first, over the
    // uncompressed contents. Empty data leaves it at 0.
    uint16_t crc = 0;
    for (uint8_t byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    std::vector<uint8_t> h;
    auto put32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            h.push_back(uint8_t(v >> (8 * k)));
    };
    h.push_back(0); // header size, set below
    h.push_back(0); // header checksum, set below
    for (char c : std::string("-lh0-"))
        h.push_back(uint8_t(c));
    // Packed size, then original size; they are equal because the data is stored uncompressed.
    put32(uint32_t(data.size()));
    put32(uint32_t(data.size()));
    put32(0x5A340000); // a DOS time stamp
    h.push_back(0x20);
    h.push_back(0); // header level 0
    h.push_back(uint8_t(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    h.push_back(uint8_t(crc));
    h.push_back(uint8_t(crc >> 8));
    // The size leaves out the first two bytes and comes to 22 plus the length of the name. It has
    // to fit one byte, so a name can have at most 233 characters; a.bmp gives 27.
    h[0] = uint8_t(h.size() - 2);
    uint8_t sum = 0;
    // The checksum covers the header after its first two bytes, modulo 256, so it must be taken
    // once the header is complete and before the data is appended.
    for (size_t i = 2; i < h.size(); ++i)
        sum = uint8_t(sum + h[i]);
    h[1] = sum;
    h.insert(h.end(), data.begin(), data.end());
    h.push_back(0); // end of archive
    return h;
}

} // namespace lustrelscene
