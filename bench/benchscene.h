// The benchmark scene of the draw and load benchmarks: four parts of boxes and spheres (one box
// in four), one shape in six textured with a 64 x 64 checker, plain decal and mixed in turn.
// 128 shapes a part make about 100,000 triangles.
#pragma once

#include "vendra.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchscene {

constexpr int kPartsCount = 4;
constexpr int kShapesPerParts = 128;
constexpr int kTexturedEvery = 6;

// A 64 x 64 checker of red and white squares as a 24-bit BMP.
inline std::string writeChecker(const std::string& folder) {
    const int w = 64, h = 64, rowBytes = w * 3;
    std::vector<uint8_t> b(54 + rowBytes * h, 0);
    auto put32 = [&](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = uint8_t(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    put32(34, uint32_t(rowBytes * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool red = ((x / 8) + (y / 8)) % 2 == 0;
            uint8_t* p = &b[54 + y * rowBytes + x * 3];
            p[0] = red ? 0 : 255;
            p[1] = red ? 0 : 255;
            p[2] = 255;
        }
    const std::string path = folder + "/checker.bmp";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    return path;
}

inline int32_t makeColour(float r, float g, float b) {
    const int32_t c = Qvi_CreateColor();
    ColorRecord record{};
    Qvi_GetColor(c, &record, nullptr);
    record.object[0] = r;
    record.object[1] = g;
    record.object[2] = b;
    for (int k = 0; k < 3; ++k)
        record.ambient[k] = record.object[k] * 0.5f;
    Qvi_SetColor(c, &record, nullptr);
    return c;
}

inline int32_t makeTexture(const std::string& path, int32_t switches) {
    QvBasicString name = qvAllocBasicString(path.c_str(), uint32_t(path.size()));
    const int32_t texture = Qvi_CreateTexture(&name);
    qvFreeBasicString(name);
    if (texture >= 0)
        Qvi_SetTextureInfo(texture, 0, 0, 1.0f, 1.0f, switches, 0, 0.0f);
    return texture;
}

// Builds the scene into the initialized engine, the checker written into the folder; false
// when a call fails.
inline bool build(const std::string& folder, int shapesPerParts = kShapesPerParts) {
    const std::string checker = writeChecker(folder);
    // Plain decal pictures and pictures mixed with the lit colour (the texture material).
    const int32_t textures[2] = {makeTexture(checker, 0), makeTexture(checker, TEXTURE_MIX)};
    if (textures[0] < 0 || textures[1] < 0)
        return false;
    const int32_t colours[4] = {makeColour(0.9f, 0.5f, 0.1f), makeColour(0.2f, 0.4f, 1.0f),
                                makeColour(0.3f, 0.8f, 0.3f), makeColour(0.8f, 0.8f, 0.8f)};
    int shapeNumber = 0;
    for (int p = 0; p < kPartsCount; ++p) {
        const int32_t parts = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        if (parts < 0 || model < 0 || Qvi_AddModel(parts, model) != 0)
            return false;
        Vector3 location{float(p % 2) * 4.0f - 2.0f, float(p / 2) * 4.0f - 2.0f, 0.0f};
        Vector3 rotation{0.0f, 0.0f, float(p) * 10.0f}, size{1.0f, 1.0f, 1.0f};
        Qvi_SetPartsOffset(parts, &location, &rotation, &size);
        for (int k = 0; k < shapesPerParts; ++k, ++shapeNumber) {
            const int type = k % 4 == 0 ? 2 : 1; // one box in four, the rest spheres
            const int32_t shape = Qvi_CreateShape(model, type);
            if (shape < 0)
                return false;
            Vector3 at{float(k % 12) * 0.35f - 1.9f, float(k / 12) * 0.35f - 1.9f,
                       float(k % 3) * 0.2f};
            Vector3 turn{0.0f, 0.0f, float(k) * 7.0f}, extent{0.3f, 0.3f, 0.3f};
            Qvi_SetShapeOffset(model, shape, &at, &turn, &extent);
            Qvi_SetShapeColor(model, shape, colours[shapeNumber % 4]);
            if (shapeNumber % kTexturedEvery == 0 &&
                (Qvi_SetShapeTexture(model, shape, textures[(shapeNumber / kTexturedEvery) % 2]) !=
                     0 ||
                 Qvi_CalcShapeTexture(model, shape) != 0))
                return false;
        }
    }
    return true;
}

} // namespace benchscene
