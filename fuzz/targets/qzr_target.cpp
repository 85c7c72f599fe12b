// An intermediate result file (.qzr) through the render front-end's reader: the stored
// settings, the checks against what the tracer holds for the named render file (here taken
// as the file claims it), then the pictures.
#include "info.h"

#include <climits>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    glimmoth::CInfo info;
    size_t end = 0;
    if (glimmoth::readQzrSettings(file, info, end) != glimmoth::QzrStatus::Ok)
        return 0;
    const glimmoth::TracerFacts facts{int32_t(info.textures.size()),
                                      std::min(info.viewNumber, INT32_MAX - 1) + 1};
    if (glimmoth::qzrAgrees(file, end, info, facts)) {
        info.bitmapInfo = glimmoth::makeBitmapInfo(info.width, info.height);
        glimmoth::readQzrPictures(file, end, info);
    }
    return 0;
}
