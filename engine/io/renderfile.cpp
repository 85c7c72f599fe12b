// Render files for the offline renderers: the text form (any name but one ending in ".qzb", the
// pictures copied into a folder beside the file) and the binary form (".qzb", the pictures packed
// into the file). The scene classes write their own records; this file orders the sections,
// keeps the texture-mapping table filled while they write, and puts the file in place only when
// every section was written.
#include "io/renderfile.h"

#include "base/renderstream.h"
#include "io/texmaptable.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/light.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "paths/paths.h"
#include "runtime/runtime.h"
#include "view/viewtable.h"

#include "vendra.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- Shared helpers --------------------------------------------------------------------------

namespace {

std::string currentFolder() {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return {};
    std::string folder = qvpath::fromFileSystem(cwd);
    std::free(cwd);
    return folder;
}

} // namespace

std::string exportImageFolder(const std::string& fileName) {
    const std::size_t separator = qvpath::lastSeparator(fileName);
    const std::string name =
        separator == std::string::npos ? fileName : fileName.substr(separator + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string folder = separator == std::string::npos ? "" : fileName.substr(0, separator);
    if (separator == 0)
        folder = "/";
    if (!qvpath::isAbsolute(folder)) {
        const std::string cwd = currentFolder();
        if (cwd.empty())
            return {};
        folder = folder.empty() ? cwd : qvpath::join(cwd, folder);
    }
    return qvpath::join(folder, name.substr(0, dot));
}

bool prepareImageFolder(const std::string& folder) {
    if (folder.empty())
        return false;
    return qvpath::isDirectory(folder) || qvpath::makeDirectories(folder);
}

bool copyImageInto(const std::string& imagePath, const std::string& folder) {
    const std::string base = qvpath::baseName(imagePath);
    if (base.empty())
        return false;
    const std::string target = qvpath::join(folder, base);
    return qvpath::copyFileAtomically(qvpath::toFileSystem(imagePath),
                                      qvpath::toFileSystem(target));
}

OutputFile::OutputFile(const std::string& target) : file(qvpath::toFileSystem(target)) {
    if (file.isOpen() && file.close())
        name = qvpath::fromFileSystem(file.temporary());
}

// ---- The render file -------------------------------------------------------------------------

namespace {

// Keeps the first negative result of the section writers.
struct FirstError {
    int32_t code = 0;
    void operator()(int32_t result) {
        if (result < 0 && code == 0)
            code = result;
    }
};

bool isBinaryName(const std::string& fileName) {
    const std::string name = qvpath::baseName(fileName);
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && strcasecmp(name.c_str() + dot, ".qzb") == 0;
}

std::string backImagePath() {
    char name[1024];
    drawInfo().getBackImageName(name, sizeof name);
    return name;
}

// The meshes of the subtree between "#POLYGON" and "#POLYGON-END". The stream reports a failed
// write through the last error, which is what tells the driver that the file is incomplete.
int32_t writeMeshesText(Qvc_RenderTextStream& stream, Qvc_Parts& top, int32_t parts) {
    FirstError keep;
    keep(stream.putText("#POLYGON"));
    keep(stream.endLine());
    clearEngineError();
    top.raytraceFileOut(stream, parts, 0, 1);
    keep(engineLastError() == kErrWrite ? kErrWrite : 0);
    keep(stream.putText("#POLYGON-END"));
    keep(stream.endLine());
    return keep.code;
}

int32_t writeMeshesBinary(Qvc_RenderBinaryStream& stream, Qvc_Parts& top, int32_t parts) {
    FirstError keep;
    keep(stream.putByte('#'));
    keep(stream.putCountedText("POLYGON"));
    clearEngineError();
    top.binaryFileOut(stream, parts, 0, 1);
    keep(engineLastError() == kErrWrite ? kErrWrite : 0);
    keep(stream.putByte('#'));
    keep(stream.putCountedText("POLYGON-END"));
    return keep.code;
}

int32_t writeText(const std::string& temporary, const std::string& imageFolder, int32_t parts,
                  Qvc_Parts& top, int32_t width, int32_t height) {
    CheckedStream<Qvc_RenderTextStream> stream(temporary);
    if (!stream.isOpen())
        return setEngineError(kErrOpen);
    Qvc_TexMapTable& table = Qvc_TexMapTable::instance();
    FirstError keep;
    keep(parts == 0 ? viewIndex().raytraceFileOutAll(stream, width, height)
                    : viewIndex().raytraceFileOutCurrent(stream, width, height));
    table.clear();
    top.prepareFileOut();
    if (keep.code == 0)
        keep(drawInfo().raytraceFileOut(stream, imageFolder.c_str()));
    if (keep.code == 0)
        keep(table.raytraceFileOut(stream, imageFolder.c_str()));
    if (keep.code == 0)
        keep(raytraceColorFileOut(stream));
    if (keep.code == 0)
        keep(parts == 0 ? lightIndex().raytraceFileOut(stream)
                        : lightIndex().defaultRaytraceFileOut(stream));
    if (keep.code == 0)
        keep(writeMeshesText(stream, top, parts));
    table.clear();
    if (keep.code == 0 && !stream.flushed())
        keep(setEngineError(kErrWrite));
    return keep.code;
}

int32_t writeBinary(const std::string& temporary, int32_t parts, Qvc_Parts& top, int32_t width,
                    int32_t height) {
    CheckedStream<Qvc_RenderBinaryStream> stream(temporary);
    if (!stream.isOpen())
        return setEngineError(kErrOpen);
    Qvc_TexMapTable& table = Qvc_TexMapTable::instance();
    FirstError keep;
    keep(stream.putText("#RAY"));
    keep(stream.writeInt32(1));
    keep(stream.writeInt32(parts == 0 ? viewIndex().countViews() : 1));
    table.clear();
    top.prepareFileOut();
    if (keep.code == 0)
        keep(table.archiveFileOut(stream, backImagePath()));
    if (keep.code == 0)
        keep(parts == 0 ? viewIndex().binaryFileOutAll(stream, width, height)
                        : viewIndex().binaryFileOutCurrent(stream, width, height));
    if (keep.code == 0)
        keep(drawInfo().binaryFileOut(stream));
    if (keep.code == 0)
        keep(table.binaryFileOut(stream));
    if (keep.code == 0)
        keep(binaryColorFileOut(stream));
    if (keep.code == 0)
        keep(parts == 0 ? lightIndex().binaryFileOut(stream)
                        : lightIndex().defaultBinaryFileOut(stream));
    if (keep.code == 0)
        keep(writeMeshesBinary(stream, top, parts));
    table.clear();
    if (keep.code == 0 && !stream.flushed())
        keep(setEngineError(kErrWrite));
    return keep.code;
}

} // namespace

int32_t writeRenderFile(int32_t parts, const char* fileName, int32_t width, int32_t height) {
    Qvc_Parts* top = isPartsIndex(parts) ? getParts(parts) : nullptr;
    if (!top)
        return setEngineError(kErrBadIndex);
    const std::string name = fileName ? fileName : "";
    if (name.empty())
        return setEngineError(kErrOpen);
    const bool binary = isBinaryName(name);
    // The text form names its picture folder after the file, so a name without extension is
    // refused before anything is written.
    const std::string imageFolder = binary ? std::string() : exportImageFolder(name);
    if (!binary && imageFolder.empty())
        return setEngineError(kErrOpen);

    OutputFile output(name);
    if (output.name.empty())
        return setEngineError(kErrOpen);
    const std::string& temporary = output.name;
    const int32_t result = binary ? writeBinary(temporary, parts, *top, width, height)
                                  : writeText(temporary, imageFolder, parts, *top, width, height);
    if (result < 0) {
        // The writers report their own failures; one that was not reported is reported here.
        return engineLastError() == result ? result : setEngineError(result);
    }
    if (!output.file.commit())
        return setEngineError(kErrWrite);
    clearEngineError();
    return 0;
}

int32_t renderProgramRunning() {
    return qvruntime::isMarked("TolvaneRender") ? 1 : 0;
}
