// Family 2300, render files, X files and BMP exports.
#include "base/apiguard.h"
#include "io/bmpexport.h"
#include "io/renderfile.h"
#include "io/xfilewriter.h"
#include "model/engine.h"

#include "vendra.h"

extern "C" {

// Hands render file, X file and bitmap calls to the io functions, turning string arguments into C
// text with basicText on the way. Their result codes go back unchanged, and the last engine error
// is not touched here.
QV_API int32_t Qvi_RaytraceFileOut(int32_t parts, QvBasicString* fileName, int32_t width,
                                   int32_t height) try {
    return writeRenderFile(parts, basicText(fileName), width, height);
} QV_GUARD

QV_API int32_t Qvi_IsRenderRunning(void) try { return renderProgramRunning(); } QV_GUARD

QV_API int32_t Qvi_XFileOut(int32_t parts, QvBasicString* fileName) try {
    return exportXFile(parts, basicText(fileName));
} QV_GUARD

QV_API int32_t Qvi_GetBmpSize(QvBasicString* path, int32_t* width, int32_t* height,
                              int32_t* bitCount, int32_t* fileSize) try {
    // The four output pointers go on as received, so what happens to a null one is decided in
    // readBmpSize.
    return readBmpSize(basicText(path), width, height, bitCount, fileSize);
} QV_GUARD

QV_API int32_t Qvi_ThinningBMP(QvBasicString* source, QvBasicString* destination, uint16_t n) try {
    return writeThinnedBmp(basicText(source), basicText(destination), n);
} QV_GUARD

} // extern "C"
