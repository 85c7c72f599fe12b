// A render file (text, or binary with QV_FUZZ_BINARY) through liblustrel's exported routines in
// the render front-end's order: InitOne, the getters and setters, SetTextureFiles, InitTwo,
// then every sample of a small picture, whatever the error word says (the tracer must cope with
// whatever InitTwo left).
#include "fuzzfile.h"
#include "renderloop.h"

#ifndef QV_FUZZ_BINARY
#define QV_FUZZ_BINARY 0
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string scene = qvfuzz::inputFile(QV_FUZZ_BINARY ? "in.qzb" : "in.qza", data, size);
    lustrelrender::Options o;
    o.width = 12;
    o.height = 9;
    const lustrelrender::Loaded loaded = lustrelrender::loadScene(scene, o);
    if (loaded.read)
        lustrelrender::renderPixels(loaded);
    FreeObjects();
    return 0;
}
