// A render file (text, or binary with QV_FUZZ_BINARY) through libcalderin's zMain: reading, the
// unpacking of archived pictures, textures, and the drawing of view 0 into a small picture.
#include "calderin.h"
#include "fuzzfile.h"

#ifndef QV_FUZZ_BINARY
#define QV_FUZZ_BINARY 0
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string scene = qvfuzz::inputFile(QV_FUZZ_BINARY ? "in.qzb" : "in.qza", data, size);
    const std::string bmp = qvfuzz::path("out.bmp");
    // The shading follows the input, so that flat and Gouraud shading both see every file.
    zMain(scene.c_str(), bmp.c_str(), 24, 16, 0, 40, 80, 120, "", int32_t(size % 2));
    return 0;
}
