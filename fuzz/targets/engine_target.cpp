// One reader of the engine per build of this source, chosen by QV_FUZZ_ENGINE_READER, each
// through the exported routine the modeller calls on a file the user names:
//   1 scene files as the whole scene (plain, images inside, LHA-packed), 2 part files into a
//   part, 3 scripts (text and binary), 4 plug-in scripts into a shape, 5 colour files, 6 DXF,
//   7 BMP files (size fields, header and pixels, as a texture), 8 GIF headers and images,
//   9 LHA archives.
#include "fuzzfile.h"

#include "lha/lha.h"
#include "vendra.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef QV_FUZZ_ENGINE_READER
#define QV_FUZZ_ENGINE_READER 1
#endif

namespace {

struct Basic {
    explicit Basic(const std::string& text)
        : s(qvAllocBasicString(text.data(), uint32_t(text.size()))) {}
    ~Basic() { qvFreeBasicString(s); }
    Basic(const Basic&) = delete;
    Basic& operator=(const Basic&) = delete;
    QvBasicString s;
};

// A fresh engine with one part holding a model of one shape of each kind the reader may fill,
// and the folder that extracted files go to first in search list 0.
struct Scene {
    int32_t part = -1, model = -1, shape = -1;
};

Scene freshScene(const std::string& extracted) {
    Qvi_Initialize();
    Scene s;
    s.part = Qvi_CreateChildParts(0);
    s.model = Qvi_CreateModel();
    Qvi_AddModel(s.part, s.model);
    s.shape = Qvi_CreateShape(s.model, 11);
    Basic folder(extracted);
    Qvi_SetSearchPath(0, 0, &folder.s);
    return s;
}

// The readers report damaged input in message boxes; the fuzzer needs their codes, not the text.
int32_t quietBox(const char*, const char*, int32_t, void*) {
    return QV_IDOK;
}

const char* const kNames[] = {"",       "in.qzm", "in.qzm", "in.qzs", "in.qzs",
                              "in.qzc", "in.dxf", "in.bmp", "in.gif", "in.lzh"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int reader = QV_FUZZ_ENGINE_READER;
    const std::string input = qvfuzz::inputFile(kNames[reader], data, size);
    const std::string extracted = qvfuzz::path("extracted");
    std::error_code ec;
    std::filesystem::remove_all(extracted, ec);
    std::filesystem::create_directories(extracted, ec);
    qvSetMessageBoxHook(quietBox, nullptr);
    const Scene scene = freshScene(extracted);
    Basic name(input);
    QvBasicString text = nullptr;
    int32_t flags = 0;
    switch (reader) {
    case 1:
    case 2:
        Qvi_LoadFile(reader == 1 ? -1 : scene.part, &name.s, &text, 0, &flags);
        break;
    case 3:
        Qvi_LoadScript(scene.part, &name.s, 0);
        Qvi_LoadWizardScript(scene.part, &name.s, 0);
        break;
    case 4:
        Qvi_LoadPluginScript(scene.part, scene.model, scene.shape, &name.s, 0);
        break;
    case 5: {
        ColorRecord record{};
        Qvi_LoadColorFile(&name.s, 0, &record, &text);
        break;
    }
    case 6:
        Qvi_DXFRead(&name.s, 1, 1, 1, 1, 0);
        break;
    case 7: {
        int32_t w = 0, h = 0, bits = 0, fileSize = 0;
        Qvi_GetBmpSize(&name.s, &w, &h, &bits, &fileSize);
        if (FILE* f = std::fopen(input.c_str(), "rb")) {
            int16_t width = 0, height = 0, bitCount = 0;
            int32_t palette = 0, compression = 0;
            if (Qvi_GetBmpHeader(f, &width, &height, &bitCount, &palette, &compression) == 0 &&
                width > 0 && height != 0 && int64_t(width) * std::abs(height) <= 1 << 22) {
                // Four bytes a pixel, as the background image takes them.
                std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(std::abs(height)) * 4);
                std::rewind(f);
                Qvi_GetBmpData(f, &width, &height, pixels.data());
            }
            std::fclose(f);
        }
        Qvi_CreateTexture(&name.s);
        break;
    }
    case 8: {
        Qvi_CheckGIFFormat(&name.s);
        Basic out(qvfuzz::path("out.gif"));
        Qvi_ConvertGIFFormat(&name.s, &out.s, 1, 1);
        break;
    }
    case 9:
        if (qvlha::isArchive(input))
            qvlha::extractMember(input, "wood.bmp", extracted);
        break;
    }
    qvFreeBasicString(text);
    // The search lists are the caller's and outlive the engine: leave them as they were found.
    Qvi_ClearSearchPath(0);
    Qvi_Terminate();
    return 0;
}
