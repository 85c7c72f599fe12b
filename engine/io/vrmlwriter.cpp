// The VRML world driver: writes the scene or one part subtree as a VRML 2.0 world. The part
// tree writes its own nodes in three passes (geometry, scripts, routes); the driver opens the
// world, writes the header, the environment and the viewpoints, and keeps the save settings
// (folders, image format) that the node writers read while the save runs.
#include "io/vrmlwriter.h"

#include "base/vrmlstream.h"

#include "base/filestream.h"
#include "io/renderfile.h"
#include "io/usedfiles.h"
#include "model/anchor.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "view/viewtable.h"

#include "paths/paths.h"
#include "text/cp932.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr int32_t kFlagTextureFolder = 0x800;
constexpr int32_t kFlagSoundFolder = 0x1000;
constexpr int32_t kFlagScriptFolder = 0x2000;

int32_t succeed(int32_t result) {
    clearEngineError();
    return result;
}

std::string folderArgument(int32_t flags, int32_t bit, const char* folder) {
    return (flags & bit) != 0 ? std::string(folder) : std::string();
}

} // namespace

// ---- The driver -------------------------------------------------------------------------------

int32_t saveVrmlWorld(int32_t parts, const char* fileName, int32_t flags, const char* textureFolder,
                      const char* soundFolder, const char* scriptFolder, int32_t imageFormat) {
    Qvc_Parts* top = isPartsIndex(parts) ? getParts(parts) : nullptr;
    if (!top)
        return setEngineError(kErrBadIndex);
    resetIndexMapsForSave();
    resetVrmlExport();

    // The world is written beside its final name and renamed over it when complete, so that a
    // failed save leaves the former world as it was.
    const std::string target = fileName;
    if (target.empty())
        return setEngineError(kErrOpen);
    OutputFile output(target);
    if (output.name.empty())
        return setEngineError(kErrOpen);
    auto stream = std::unique_ptr<Qvc_VrmlStream>(new (std::nothrow)
                                                      Qvc_VrmlStream(output.name.c_str(), "wb", 0));
    if (!stream)
        return setEngineError(kErrMemory);
    if (!stream->isOpen())
        return setEngineError(kErrOpen);
    // Inline files go beside the world, not beside its temporary name (the same folder).
    stream->setOutputFolder(qvpath::folderOf(target));
    stream->setIndentText(" ");
    stream->writeHeader();

    // The folders of this save replace those of the last one; the flag bits stay in the word.
    setVrmlSaveFolders(folderArgument(flags, kFlagTextureFolder, textureFolder).c_str(),
                       folderArgument(flags, kFlagSoundFolder, soundFolder).c_str());
    setVrmlOutputFolder(folderArgument(flags, kFlagScriptFolder, scriptFolder).c_str());
    // Setting the word sets the indentation switch too; a save must leave it as it was.
    const int32_t indent = vrmlIndentSwitch();
    setVrmlOptionWord(vrmlOptionWord() |
                      (flags & (kFlagTextureFolder | kFlagSoundFolder | kFlagScriptFolder)));
    setVrmlIndentSwitch(indent);
    setVrmlImageFormat(imageFormat);

    drawInfo().vrmlFileOut(*stream);
    stream->setColorCount(colorTable().capacity());
    stream->setTextureCount(imageTable().capacity());

    if (parts == 0)
        viewIndex().vrmlFileOut(*stream, vrmlOptionWord());
    else
        viewIndex().vrmlFileOutCurrent(*stream, vrmlOptionWord());

    top->vrmlFileOut(*stream);
    top->vrmlActionFileOut(*stream);
    top->vrmlRouteFileOut(*stream);

    FILE* file = stream->file();
    const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    stream.reset();
    if (!written || !output.file.commit())
        return setEngineError(kErrWrite);
    return succeed(0);
}
