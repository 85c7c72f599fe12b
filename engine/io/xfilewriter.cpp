// DirectX X files in text form: the colours and the texture pictures as materials, the part
// hierarchy as nested frames with their placements, and every shape as meshes. The pictures are
// copied into a folder named after the file; the file is put in place only when complete.
#include "io/xfilewriter.h"

#include "base/xfilestream.h"
#include "io/renderfile.h"
#include "io/texmaptable.h"
#include "model/colour.h"
#include "model/engine.h"
#include "model/parts.h"
#include "model/partstable.h"

#include "vendra.h"

#include <string>

namespace {

int32_t writeXFile(const std::string& temporary, const std::string& imageFolder, Qvc_Parts& top) {
    CheckedStream<Qvc_XFileStream> stream(temporary);
    if (!stream.isOpen())
        return setEngineError(kErrOpen);
    stream.setRealDecimals(6);
    Qvc_TexMapTable& table = Qvc_TexMapTable::instance();
    table.clear();
    top.prepareFileOut();

    int32_t first = 0;
    auto keep = [&first](int32_t result) {
        if (result < 0 && first == 0)
            first = result;
    };
    for (const char* line : {"xof 0302txt 0064", "Header {", "1;", "0;", "1;", "}"}) {
        keep(stream.putText(line));
        keep(stream.endLine());
    }
    if (first == 0)
        keep(xColorFileOut(stream, 1));
    if (first == 0)
        keep(table.xFileOut(stream, imageFolder.c_str()));
    if (first == 0) {
        // The frames carry their own placements and the meshes stay in their part's frame; the
        // world matrices are made only so that every part holds one while its shapes write.
        top.calcWorldMatrices(nullptr);
        clearEngineError();
        top.xFileOut(stream, 0);
        keep(engineLastError() == kErrWrite ? kErrWrite : 0);
    }
    table.clear();
    if (first == 0 && !stream.flushed())
        keep(setEngineError(kErrWrite));
    return first;
}

} // namespace

int32_t exportXFile(int32_t parts, const char* fileName) {
    Qvc_Parts* top = isPartsIndex(parts) ? getParts(parts) : nullptr;
    if (!top)
        return setEngineError(kErrBadIndex);
    const std::string name = fileName ? fileName : "";
    const std::string imageFolder = name.empty() ? std::string() : exportImageFolder(name);
    if (imageFolder.empty())
        return setEngineError(kErrOpen);
    OutputFile output(name);
    if (output.name.empty())
        return setEngineError(kErrOpen);
    const int32_t result = writeXFile(output.name, imageFolder, *top);
    if (result < 0)
        return engineLastError() == result ? result : setEngineError(result);
    if (!output.file.commit())
        return setEngineError(kErrWrite);
    clearEngineError();
    return 0;
}
