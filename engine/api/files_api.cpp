// Family 2300, files and search paths: scene files, their comments and thumbnails, colour files,
// DXF and BMP reads, the lists of the files a scene uses, scripts, and the callers' hold on the
// two search path lists (model/searchpath.h).
#include "api/adapter.h"
#include "api/scriptreader.h"
#include "base/apiguard.h"
#include "base/bmpfile.h"
#include "io/colorfile.h"
#include "io/dxfreader.h"
#include "io/scenefile.h"
#include "io/usedfiles.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/searchpath.h"
#include "paths/paths.h"

#include "vendra.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Turns the caller's strings and positions into arguments for the file routines and settles what
// becomes of the last engine error afterwards. Search path calls finish through done(). Scene
// saves and loads return the routine's own code and clear the recorded error unless the part index
// was bad, while the BMP reads record a negative code as the engine error. Thumbnail, DXF, file
// list and script calls return the code they get and leave the error alone.
uint16_t position16(int16_t position) {
    // A negative position wraps to a high one instead of staying below zero: -1 becomes 65535.
    return uint16_t(position);
}

} // namespace

extern "C" {

// ---- Search paths ---------------------------------------------------------------------------

QV_API int32_t Qvi_SetSearchPath(int32_t list, int16_t position, QvBasicString* folder) try {
    return done(insertSearchPath(list, position16(position), basicText(folder)));
} QV_GUARD

QV_API int32_t Qvi_ChangeSearchPath(int32_t list, int16_t position, QvBasicString* folder) try {
    return done(changeSearchPath(list, position16(position), basicText(folder)));
} QV_GUARD

QV_API int32_t Qvi_SwapSearchPath(int32_t list, int16_t first, int16_t second) try {
    // No result is taken from the swap, so the caller gets the same answer whether or not anything
    // was exchanged.
    swapSearchPaths(list, position16(first), position16(second));
    return done();
} QV_GUARD

QV_API int32_t Qvi_DeleteSearchPath(int32_t list, int16_t position) try {
    return done(removeSearchPath(list, position16(position)));
} QV_GUARD

QV_API int32_t Qvi_GetSearchPathNum(int32_t list) try { return done(searchPathCount(list)); } QV_GUARD

QV_API int32_t Qvi_GetSearchPath(int32_t list, int16_t position, QvBasicString* text) try {
    // A missing entry comes out as an empty string and still ends in done(), so the return value
    // does not show that the position was unused.
    const char* entry = getSearchPath(list, position16(position));
    setBasicString(text, entry ? entry : "");
    return done();
} QV_GUARD

QV_API int32_t Qvi_ClearSearchPath(int32_t list) try {
    clearSearchPaths(list);
    return done();
} QV_GUARD

// Linux file systems have no 8.3 names: the short form of a path is the path itself, made
// absolute when it exists, cut to 255 bytes without splitting a character.
QV_API int32_t Qvi_GetShortPathName(QvBasicString* path, QvBasicString* text) try {
    std::string result = basicText(path);
    char resolved[PATH_MAX];
    // realpath needs a buffer of PATH_MAX bytes and also follows symbolic links and removes "."
    // and ".." parts. When it fails, the contents of resolved cannot be relied on, so result keeps
    // the caller's text.
    if (!result.empty() && ::realpath(qvpath::toFileSystem(result).c_str(), resolved))
        result = qvpath::fromFileSystem(resolved);
    char cut[256];
    // The size passed counts the terminator, which leaves 255 of the 256 bytes for text.
    copyText(cut, result.c_str(), sizeof cut);
    setBasicString(text, cut);
    return done();
} QV_GUARD

// ---- Scene files ----------------------------------------------------------------------------

QV_API int32_t Qvi_SaveFile(int32_t parts, QvBasicString* fileName, QvBasicString* comment,
                            int32_t offset, int32_t flags) try {
    const int32_t result =
        saveSceneFile(parts, basicText(fileName), basicText(comment), offset, flags);
    // Failures other than a bad part index clear the last error too, so callers must go by the
    // returned code and not by the engine error.
    if (result != kErrBadIndex)
        clearEngineError();
    return result;
} QV_GUARD

QV_API int32_t Qvi_LoadFile(int32_t parts, QvBasicString* fileName, QvBasicString* comment,
                            int32_t offset, int32_t* flags) try {
    std::string text;
    const int32_t result = loadSceneFile(parts, basicText(fileName), &text, offset, flags);
    // The comment is written only after a successful load; a failed one leaves the caller's string
    // as it was.
    if (result >= 0 && comment)
        setBasicString(comment, text.c_str());
    if (result != kErrBadIndex)
        clearEngineError();
    return result;
} QV_GUARD

QV_API int32_t Qvi_GetFileComment(QvBasicString* fileName, int32_t offset, QvBasicString* header,
                                  QvBasicString* comment) try {
    FileComment found;
    const int32_t result = readFileComment(basicText(fileName), offset, found);
    // A file that could not be opened returns before the clearing below, so the last error stays
    // as it is and neither string is changed.
    if (!found.opened)
        return result;
    // Header and comment are tested separately, so a header that was found is delivered even when
    // no comment was.
    if (header && found.header)
        setBasicString(header, found.header->c_str());
    if (comment && found.comment)
        setBasicString(comment, found.comment->c_str());
    // What the stream reported on the way is not the routine's error: the code says it.
    clearEngineError();
    return result;
} QV_GUARD

QV_API int32_t Qvi_SaveThumbnail(QvBasicString* source, QvBasicString* target) try {
    return saveThumbnail(basicText(source), basicText(target));
} QV_GUARD

// ---- Colour files ---------------------------------------------------------------------------

QV_API int32_t Qvi_SaveColorFile(QvBasicString* fileName, int32_t offset, const ColorRecord* record,
                                 QvBasicString* name) try {
    return saveColourFile(basicText(fileName), offset, record, basicText(name));
} QV_GUARD

QV_API int32_t Qvi_LoadColorFile(QvBasicString* fileName, int32_t offset, ColorRecord* record,
                                 QvBasicString* name) try {
    std::string text;
    const int32_t result = loadColourFile(basicText(fileName), offset, record, text);
    // The name is set only on success. If that fails, the call reports kErrMemory although the
    // load itself succeeded, and the record has already been passed to loadColourFile by then.
    if (result >= 0 && name && !setBasicString(name, text.c_str()))
        return kErrMemory;
    return result;
} QV_GUARD

// ---- DXF and BMP reads ----------------------------------------------------------------------

QV_API int32_t Qvi_DXFRead(QvBasicString* fileName, int32_t faces, int32_t polygons, int32_t meshes,
                           int32_t fileUnit, int32_t parent) try {
    // Any nonzero argument counts as yes: faces 1, polygons 0 and meshes 5 give kOptionFace |
    // kOptionMesh.
    const int32_t options =
        (faces ? kOptionFace : 0) | (polygons ? kOptionPolygon : 0) | (meshes ? kOptionMesh : 0);
    return readDxfFile(basicText(fileName), options, fileUnit, parent);
} QV_GUARD

QV_API int32_t Qvi_GetBmpHeader(FILE* file, int16_t* width, int16_t* height, int16_t* bitCount,
                                int32_t* paletteSize, int32_t* compression) try {
    // The stream belongs to the caller, who opened it; it is not closed here.
    const int32_t result =
        readBmpHeaderFields(file, width, height, bitCount, paletteSize, compression);
    // Only negative results are errors; anything from 0 up is returned as plain 0.
    if (result < 0)
        return setEngineError(result);
    clearEngineError();
    return 0;
} QV_GUARD

QV_API int32_t Qvi_GetBmpData(FILE* file, int16_t* width, int16_t* height, uint8_t* pixels) try {
    // No buffer size is passed along, so pixels must already have room for the picture's data.
    const int32_t result = readBmpPixels(file, width, height, pixels);
    if (result < 0)
        return setEngineError(result);
    clearEngineError();
    return 0;
} QV_GUARD

// ---- The files a scene uses -----------------------------------------------------------------

QV_API int32_t Qvi_GetUsingFileList(int32_t parts, QvBasicString* textureList,
                                    QvBasicString* soundList) try {
    // Both strings are only read here: their text is handed on, and nothing is written back into
    // them.
    return writeUsedFileLists(parts, basicText(textureList), basicText(soundList));
} QV_GUARD

QV_API int32_t Qvi_GetUsingFileListForVRML(int32_t parts, QvBasicString* textureList,
                                           QvBasicString* soundList, int32_t convertNames) try {
    return writeUsedFileListsForVrml(parts, basicText(textureList), basicText(soundList),
                                     convertNames);
} QV_GUARD

QV_API int32_t Qvi_ChangeTexturePath(int32_t parts, QvBasicString* folder) try {
    return changeTexturePath(parts, basicText(folder));
} QV_GUARD

QV_API int32_t Qvi_ChangeSoundPath(int32_t parts, QvBasicString* folder) try {
    return changeSoundPath(parts, basicText(folder));
} QV_GUARD

// ---- Scripts --------------------------------------------------------------------------------

QV_API int32_t Qvi_LoadScript(int32_t parts, QvBasicString* fileName, int32_t offset) try {
    // The three script calls share loadScript and differ in the ScriptEntry they pass, besides
    // what they prepare or add.
    return loadScript(parts, basicText(fileName), offset, ScriptEntry::Script);
} QV_GUARD

QV_API int32_t Qvi_LoadWizardScript(int32_t parts, QvBasicString* fileName, int32_t offset) try {
    Qvc_DrawInfo& info = drawInfo();
    // The reset has to come before loadScript. Without it, measures from an earlier run would
    // still be in the settings; after it, the reset would wipe out whatever the script had stored
    // there. If the load fails, the four values are not restored here.
    info.wallThickness = info.wallHeight = info.floorThickness = -1.0f;
    info.gridInterval = -1.0f;
    return loadScript(parts, basicText(fileName), offset, ScriptEntry::Wizard);
} QV_GUARD

QV_API int32_t Qvi_LoadPluginScript(int32_t parts, int32_t model, int32_t shape,
                                    QvBasicString* fileName, int32_t offset) try {
    // Only this entry passes a model and a shape; the other two leave those arguments to
    // loadScript's defaults.
    return loadScript(parts, basicText(fileName), offset, ScriptEntry::Plugin, model, shape);
} QV_GUARD

} // extern "C"
