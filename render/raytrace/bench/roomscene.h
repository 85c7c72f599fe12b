// The furnished room of the ray tracer's benchmarks at 1024 x 768: floor, walls with a glazed
// window, a ceiling, a table, spheres (diffuse, mirror, glass), a cone, a torus, a lamp and the
// sun through the window, and textured faces (a checker floor, a picture, a perforated screen).
// Shared by raytrace_bench and povray_compare, so that both measure the very same scene; also
// the ray count of one render, made by an instrumented run through the library's own tracer.
#pragma once

#include "lustrel.h"
#include "renderloop.h"
#include "sceneread.h"
#include "scenewriter.h"
#include "tracer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace roomscene {

using namespace lustrelscene;

inline std::vector<uint8_t> checkerPicture(int cells, int cell, F3 a, F3 b) {
    const int size = cells * cell;
    std::vector<uint8_t> rgb(size_t(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const F3 c = ((x / cell + y / cell) % 2) ? a : b;
            uint8_t* p = &rgb[(size_t(y) * size + x) * 3];
            p[0] = uint8_t(c.x * 255);
            p[1] = uint8_t(c.y * 255);
            p[2] = uint8_t(c.z * 255);
        }
    return bmp24(size, size, rgb);
}

inline std::vector<uint8_t> paintingPicture(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(128 + 127 * std::sin(x * 0.1));
            p[1] = uint8_t(128 + 127 * std::sin(y * 0.13 + 1));
            p[2] = uint8_t((x ^ y) & 0xFF);
        }
    return bmp24(w, h, rgb);
}

inline Material plain(F3 diffuse, F3 specular = {0, 0, 0}, int32_t highlight = 0) {
    Material m;
    m.diffuse = diffuse;
    m.ambient = {0.4f, 0.4f, 0.4f};
    m.specular = specular;
    m.highlight = highlight;
    return m;
}

inline Scene roomScene(const std::string& folder) {
    Scene s;
    View v;
    v.name = "room";
    v.eye = {0.3f, -3.6f, 1.6f};
    v.dir = unit(F3{-0.3f, 5.6f, -0.7f});
    const F3 right = unit(cross3(v.dir, F3{0, 0, 1}));
    v.up = unit(cross3(right, v.dir));
    v.near = 0.1f;
    v.far = 40;
    v.fovy = 62;
    v.width = 1024;
    v.height = 768;
    s.views = {v};
    s.background = {0.55f, 0.7f, 0.9f};

    enum { Floor = 1, Wall, Ceiling, Wood, Mirror, Glass, Red, Green, Blue, Pane, Picture, Screen };
    Material mirror = plain({0.05f, 0.05f, 0.05f}, {1, 1, 1}, 80);
    mirror.kind = "MIRROR";
    mirror.reflectance = 0.9f;
    Material glass = plain({0.9f, 0.95f, 1}, {1, 1, 1}, 100);
    glass.kind = "TRANS";
    glass.opacity = 0.1f;
    glass.refraction = 1.5f;
    Material pane = plain({0.9f, 0.95f, 1});
    pane.kind = "TRANS";
    pane.opacity = 0.15f;
    pane.refraction = 1.0f;
    s.materials = {plain({1, 1, 1}),
                   plain({0.85f, 0.82f, 0.75f}),
                   plain({0.95f, 0.95f, 0.95f}),
                   plain({0.55f, 0.35f, 0.2f}, {0.3f, 0.3f, 0.3f}, 20),
                   mirror,
                   glass,
                   plain({0.8f, 0.15f, 0.1f}, {0.6f, 0.6f, 0.6f}, 40),
                   plain({0.2f, 0.7f, 0.3f}),
                   plain({0.2f, 0.3f, 0.85f}, {0.8f, 0.8f, 0.8f}, 60),
                   pane,
                   plain({1, 1, 1}),
                   plain({0.9f, 0.8f, 0.3f})};

    const std::string floorTex = folder + "/floor.bmp", paintTex = folder + "/painting.bmp";
    Texture floorT{floorTex, 'M', 'D'};
    Texture paintT{paintTex, 'S', 'D'};
    Texture screenT{floorTex, 'M', 'B', true, {0, 0, 1, 255}};
    s.textures = {floorT, paintT, screenT};

    Light lamp;
    lamp.kind = "LOCAL";
    lamp.colour = {0.75f, 0.72f, 0.65f};
    lamp.ambient = {0.15f, 0.15f, 0.15f};
    lamp.a = {-1.5f, -1, 2.7f};
    Light sun;
    sun.kind = "SUN";
    sun.colour = {0.8f, 0.78f, 0.7f};
    sun.ambient = {0.1f, 0.1f, 0.1f};
    sun.a = unit(F3{0.3f, 1, 0.9f});
    s.lights = {lamp, sun};

    const float W = 5, D = 4, H = 3;
    s.quad({-W, -D, 0}, {W, -D, 0}, {W, D, 0}, {-W, D, 0}, Floor, 1, 6, 5);
    s.quad({-W, -D, H}, {-W, D, H}, {W, D, H}, {W, -D, H}, Ceiling);
    s.quad({-W, -D, 0}, {-W, D, 0}, {-W, D, H}, {-W, -D, H}, Wall); // left
    s.quad({W, -D, 0}, {W, -D, H}, {W, D, H}, {W, D, 0}, Wall);     // right
    s.quad({-W, -D, 0}, {-W, -D, H}, {W, -D, H}, {W, -D, 0}, Wall); // behind the eye
    // The back wall with a window from x -1.5 to 1.5, z 1 to 2.2.
    s.quad({-W, D, 0}, {W, D, 0}, {W, D, 1}, {-W, D, 1}, Wall);
    s.quad({-W, D, 2.2f}, {W, D, 2.2f}, {W, D, H}, {-W, D, H}, Wall);
    s.quad({-W, D, 1}, {-1.5f, D, 1}, {-1.5f, D, 2.2f}, {-W, D, 2.2f}, Wall);
    s.quad({1.5f, D, 1}, {W, D, 1}, {W, D, 2.2f}, {1.5f, D, 2.2f}, Wall);
    s.quad({-1.5f, D - 0.02f, 1}, {1.5f, D - 0.02f, 1}, {1.5f, D - 0.02f, 2.2f},
           {-1.5f, D - 0.02f, 2.2f}, Pane);
    // A picture on the left wall and a perforated screen by the right wall.
    s.quad({-W + 0.01f, 1.5f, 1.2f}, {-W + 0.01f, -0.5f, 1.2f}, {-W + 0.01f, -0.5f, 2.4f},
           {-W + 0.01f, 1.5f, 2.4f}, Picture, 2);
    s.quad({3.2f, 0.5f, 0}, {3.2f, 2.5f, 0}, {3.2f, 2.5f, 2}, {3.2f, 0.5f, 2}, Screen, 3, 3, 3);
    // The table.
    s.box({-1, -0.4f, 0.72f}, {1, 0.8f, 0.78f}, Wood);
    for (float x : {-0.95f, 0.89f})
        for (float y : {-0.35f, 0.69f})
            s.box({x, y, 0}, {x + 0.06f, y + 0.06f, 0.72f}, Wood);
    s.sphere({-0.5f, 0.2f, 1.03f}, 0.25f, Mirror, 40, 20);
    s.sphere({0.35f, 0.1f, 0.98f}, 0.2f, Glass, 40, 20);
    s.torus({0.55f, 0.6f, 0.84f}, 0.16f, 0.06f, Blue, 36, 14);
    s.sphere({-2.6f, 1.8f, 0.45f}, 0.45f, Red, 40, 20);
    s.cone({2.2f, -1.0f, 0}, 0.4f, 1.1f, Green, 36);
    s.box({-3.8f, 2.6f, 0}, {-2.8f, 3.6f, 0.5f}, Wood);
    return s;
}

// The heavy room: the room and 200 spheres of 48 segments (about 460,000 triangles more),
// placed by a fixed rule so that they crowd a few cells of the default 10 x 10 x 10 grid: 160 in
// a heap on the floor by the right wall, 40 spread over the room. Positions come from Halton
// sequences (bases 2, 3, 5), so the scene is the same on every run and every machine.
inline float halton(uint32_t index, uint32_t base) {
    float f = 1, r = 0;
    for (uint32_t i = index; i > 0; i /= base) {
        f /= float(base);
        r += f * float(i % base);
    }
    return r;
}

inline Scene heavyRoomScene(const std::string& folder) {
    Scene s = roomScene(folder);
    enum { Wood = 4, Mirror = 5, Glass = 6, Red = 7, Green = 8, Blue = 9 };
    const int32_t diffuse[4] = {Red, Green, Blue, Wood};
    for (uint32_t k = 0; k < 200; ++k) {
        const float u = halton(k + 1, 2), v = halton(k + 1, 3), w = halton(k + 1, 5);
        F3 centre;
        float r;
        if (k < 160) { // the heap: 1.1 x 0.9 x 0.7 by the right wall, in front of the screen
            centre = {1.6f + 1.1f * u, 1.3f + 0.9f * v, 0.08f + 0.7f * w};
            r = 0.05f + 0.07f * halton(k + 1, 7);
        } else {
            centre = {-4.4f + 8.8f * u, -2.0f + 5.6f * v, 0.3f + 2.3f * w};
            r = 0.1f + 0.15f * halton(k + 1, 7);
        }
        const int32_t material = k % 8 == 0 ? Mirror : (k % 8 == 4 ? Glass : diffuse[k % 4]);
        s.sphere(centre, r, material, 48, 24);
    }
    s.views[0].name = "heavy";
    return s;
}

// The scene in the binary form, its pictures (which must be written already) archived under
// their base names, as the engine packs them.
inline std::vector<uint8_t> binaryWithPictures(Scene s) {
    std::vector<Scene::Archive> archives;
    for (Texture& t : s.textures) {
        const std::string base = std::filesystem::path(t.path).filename().string();
        std::ifstream in(t.path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        archives.push_back({base, storedLzh(base, bytes)});
        t.path = base;
    }
    return s.binary(archives);
}

enum class RoomKind { Plain, Heavy };

// The room's render file room.qza (heavy.qza for the heavy room) and its two pictures in a folder:
// a fresh temporary one that goes with the object, or the given one, which is kept. With no folder
// given, LUSTREL_BENCH_SCENE=<folder> names a folder to keep the scene in (to be rendered with
// lustrel-render).
struct Room {
    std::string folder, path;
    bool keep = false;
    RoomKind kind = RoomKind::Plain;
    explicit Room(RoomKind k = RoomKind::Plain) : kind(k) {
        if (const char* scene = std::getenv("LUSTREL_BENCH_SCENE"); scene && *scene)
            keepIn(scene);
        write();
    }
    Room(const std::string& keptFolder, RoomKind k) : kind(k) {
        keepIn(keptFolder);
        write();
    }
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;
    ~Room() {
        std::error_code ec;
        if (!keep && !folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    static void writeFile(const std::string& p, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }

private:
    void keepIn(const std::string& kept) {
        folder = kept;
        keep = true;
        std::filesystem::create_directories(folder);
    }
    void write() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lustrel-bench-XXXXXX";
        if (!keep && ::mkdtemp(pattern.data()))
            folder = pattern;
        writeFile(folder + "/floor.bmp",
                  checkerPicture(8, 16, {0.35f, 0.22f, 0.12f}, {0.75f, 0.6f, 0.4f}));
        writeFile(folder + "/painting.bmp", paintingPicture(128, 96));
        const bool heavy = kind == RoomKind::Heavy;
        path = folder + (heavy ? "/heavy.qza" : "/room.qza");
        const std::string text = (heavy ? heavyRoomScene(folder) : roomScene(folder)).text();
        writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
};

// The same render through the library's internal tracer, counting its rays.
struct CountingSampler {
    lustrel::RayState& s;
    lustrel::RayStats stats;
    void screenX(float x) { s.screenX = x; }
    void screenY(float y) { s.screenY = y; }
    void trace(float* p, float* c) { lustrel::Tracer(s, &stats).traceStart(p, c); }
    bool singleSample() { return true; }
    int32_t samples() { return 1; }
    AntiStr offsets() { return {}; }
    AntiStr weights() { return {}; }
};

// The rays of one single-sample render of the render file at path, loaded as l was.
inline lustrel::RayStats countRays(const std::string& path, const lustrelrender::Loaded& l,
                                   Vec division) {
    lustrel::RayState s;
    lustrel::formatAll(s);
    lustrel::initOne(s, path.c_str());
    s.viewNo = 0;
    s.eye = {l.view.eye.x, l.view.eye.y, l.view.eye.z};
    s.imageWidth = l.width;
    s.imageHeight = l.height;
    s.divX = division.x;
    s.divY = division.y;
    s.divZ = division.z;
    lustrel::loadTextureFiles(s, path.c_str());
    lustrel::initTwo(s);
    CountingSampler sampler{s, {}};
    lustrelrender::renderPixels(l, sampler);
    return sampler.stats;
}

} // namespace roomscene
