// Writes the seed corpus of the qzr fuzz target with the front-end's own writer:
//   fuzz_qzr_seeds <fuzz/corpus>
// Paused runs of small pictures in both orders, with and without a texture and a picture.
#include "info.h"

#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2)
        return 1;
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "qzr";
    // The output streams below do not create folders, so this has to come first.
    std::filesystem::create_directories(folder);
    struct Seed {
        const char* name;
        int32_t order, width, height, textures;
        const char* picture;
    } seeds[] = {{"progressive", 0, 8, 8, 1, "/tmp/~qzbtmp-1/sky.bmp"},
                 {"sequential", 1, 9, 8, 0, ""},
                 {"pattern", 0, 12, 10, 2, "sky.bmp"}};
    // Each seed starts from a freshly reset CInfo, so nothing carries over from the row before.
    for (const Seed& s : seeds) {
        glimmoth::CInfo info;
        info.Reset();
        info.renderFilePath = "/tmp/scene.qza";
        info.fileTitle = "scene.qza";
        info.width = s.width;
        info.height = s.height;
        info.order = s.order;
        info.total = s.width * s.height;
        // About a third of the pixels count as done, which makes the run a paused one: 21 of 64,
        // 24 of 72 and 40 of 120.
        info.done = info.total / 3;
        info.resolution = 72;
        // The row with two textures doubles as the one with different antialiasing values, 3 and 4
        // instead of 1 and 1.
        info.antiType = s.textures == 2 ? 3 : 1;
        info.antiLevel = s.textures == 2 ? 4 : 1;
        info.sampleCount = info.antiLevel;
        info.rayDepth = 3;
        info.minGain = 0.1f;
        info.voxels[0] = info.voxels[1] = info.voxels[2] = 10;
        info.backgroundImage = s.picture;
        // An empty picture name selects kind 's', any other 'i'.
        info.backgroundKind = *s.picture ? 'i' : 's';
        info.resume.step = s.order == 0 ? 4 : 1;
        // Position 4, 4 lies inside even the smallest picture, 8 by 8.
        info.resume.x = 4;
        info.resume.y = 4;
        for (int32_t i = 0; i < s.textures; ++i)
            info.textures.push_back({"/tmp/tex" + std::to_string(i) + ".bmp", i % 2});
        info.bitmapInfo = glimmoth::makeBitmapInfo(s.width, s.height);
        // The buffer holds rowSize bytes for each row, so its size must follow the same width and
        // height as the bitmap info above.
        info.image.assign(glimmoth::rowSize(s.width) * size_t(s.height), 200);
        if (s.order == 0)
            info.displayCopy = info.image;
        const std::vector<uint8_t> bytes = glimmoth::writeQzr(info);
        std::ofstream(folder / (std::string("seed-") + s.name + ".qzr"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return 0;
}
