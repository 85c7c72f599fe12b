// Family 2300, VRML worlds: the world of a scene or a parts, and the indentation of the writer.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "base/filestream.h"
#include "io/vrmlwriter.h"
#include "model/engine.h"

#include "vendra.h"

extern "C" {

QV_API int32_t Qvi_SaveVRMLFile(int32_t parts, QvBasicString* fileName, int32_t flags,
                                QvBasicString* textureFolder, QvBasicString* soundFolder,
                                QvBasicString* scriptFolder, int32_t imageFormat) try {
    return saveVrmlWorld(parts, basicText(fileName), flags, basicText(textureFolder),
                         basicText(soundFolder), basicText(scriptFolder), imageFormat);
} QV_GUARD

QV_API int32_t Qvi_SetIndentMode(int32_t mode) try {
    setVrmlIndentSwitch(mode == 1 ? 1 : 0);
    return done();
} QV_GUARD

} // extern "C"
