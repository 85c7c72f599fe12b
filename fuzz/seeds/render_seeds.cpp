// Writes the seed corpora of the renderers' fuzz targets with the render-file writer of the tests:
//   fuzz_render_seeds <fuzz/corpus>
// Each scene goes in text form to calderin_text/ and lustrel_text/, in binary form to
// calderin_binary/ and lustrel_binary/. Small scenes on purpose: the fuzzer mutates them.
#include "scenewriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace lustrelscene;
namespace fs = std::filesystem;

void put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

void both(const fs::path& root, const std::string& name, const Scene& s,
          const std::vector<Scene::Archive>& archives = {}) {
    const std::string text = s.text();
    const std::vector<uint8_t> bin = s.binary(archives);
    const std::string binary(bin.begin(), bin.end());
    for (const char* renderer : {"calderin", "lustrel"}) {
        put(root / (std::string(renderer) + "_text") / ("seed-" + name + ".qza"), text);
        put(root / (std::string(renderer) + "_binary") / ("seed-" + name + ".qzb"), binary);
    }
}

Scene plainQuad() {
    Scene s;
    s.views[0].width = 16;
    s.views[0].height = 12;
    s.quad({-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, 1);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_render_seeds <corpus folder>\n");
        return 1;
    }
    const fs::path root = argv[1];

    both(root, "quad", plainQuad());

    // Every material and light kind, fog, a background colour and the tracer's own sections.
    Scene lit = plainQuad();
    lit.views.push_back(
        View{"second", {3, -8, 2}, {-0.3f, 1, -0.2f}, {0, 0, 1}, 0.5f, 50, 45, 8, 6});
    lit.background = {0.2f, 0.3f, 0.4f};
    lit.fogKind = 1;
    lit.fogDensity = 0.05f;
    Material mirror, glass, fourth;
    mirror.kind = "MIRROR";
    mirror.reflectance = 0.6f;
    glass.kind = "TRANS";
    glass.opacity = 0.4f;
    glass.refraction = 1.3f;
    fourth.kind = "LX";
    fourth.extra = 2;
    lit.materials = {Material{}, mirror, glass, fourth};
    Light local, sun, spot, line, set;
    local.a = {0, -5, 3};
    sun.kind = "SUN";
    sun.a = {0.2f, -1, 0.5f};
    spot.kind = "SPOT";
    spot.a = {0, -4, 4};
    spot.b = {0, 1, -1};
    spot.exponent = 2;
    spot.angle = 30;
    line.kind = "LINE";
    line.a = {-2, -3, 3};
    line.b = {2, -3, 3};
    set.kind = "O";
    set.points = {{1, -3, 2}, {-1, -3, 2}};
    lit.lights = {local, sun, spot, line, set};
    lit.box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 2);
    lit.sphere({1.5f, 0, 0}, 0.5f, 3, 6, 3);
    lit.extraSections = "#ANTI-LEVEL 3 4\r\n#RAY-CAST 5 0.05\r\n#VOXEL 4\r\n#GAIN 1 0.01 0\r\n";
    both(root, "lit", lit);

    // A texture with a see-through colour and a background picture, archived in the binary form.
    Scene textured = plainQuad();
    textured.objects[0].texture = 1;
    Texture t;
    t.path = "tex.bmp";
    t.alphaS = true;
    textured.textures = {t};
    textured.shaded = {1};
    textured.backImage = "back.bmp";
    const std::vector<uint8_t> picture = bmp24(2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9});
    both(
        root, "textured", textured,
        {{"tex.bmp", storedLzh("tex.bmp", picture)}, {"back.bmp", storedLzh("back.bmp", picture)}});
    return 0;
}
