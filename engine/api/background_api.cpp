// The background image of the exported interface: the picture behind the perspective view, its
// switch and mode. The record and the switch live in the drawing settings (drawinfo.h); a
// picture that cannot be read is not an error here (the reader has shown why), the background
// stays switched on without pixels.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "model/drawinfo.h"
#include "model/engine.h"

#include "vendra.h"

#include <cstring>

extern "C" {

QV_API int32_t Qvi_SetBackImage(QvBasicString* fileName) try {
    Qvc_DrawInfo& info = drawInfo();
    const char* name = basicText(fileName);
    // The same name again switches the picture on without reading it.
    if (std::strcmp(name, info.backImage.fileName()) != 0)
        info.backImage.loadImage(name);
    info.backImageSwitch = 1;
    return done();
} QV_GUARD

QV_API int32_t Qvi_DrawBackImage(void) try {
    drawInfo().backImage.draw();
    return done();
} QV_GUARD

QV_API int32_t Qvi_ClearBackImage(void) try {
    Qvc_DrawInfo& info = drawInfo();
    info.backImageSwitch = 0;
    info.backImage.reset();
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetBackInfo(const int32_t* on, const int32_t* mode,
                               QvBasicString* fileName) try {
    if (!on || !mode)
        return setEngineError(kErrBadSubIndex);
    Qvc_DrawInfo& info = drawInfo();
    const char* name = basicText(fileName);
    // Pixels of another picture must not be shown under the new name: a later Qvi_SetBackImage
    // with this name reads nothing.
    if (std::strcmp(name, info.backImage.fileName()) != 0)
        info.backImage.freeImages();
    info.backImageSwitch = *on;
    info.backImage.setMode(*mode);
    info.backImage.setFileName(name);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetBackInfo(int32_t* on, int32_t* mode, QvBasicString* fileName) try {
    if (!on || !mode || !fileName)
        return setEngineError(kErrBadSubIndex);
    const Qvc_DrawInfo& info = drawInfo();
    *on = info.backImageSwitch;
    const bool shown = info.backImageSwitch != 0;
    *mode = shown ? info.backImage.mode() : 0;
    if (!setBasicString(fileName, shown ? info.backImage.fileName() : "NONAME.BMP"))
        return kErrMemory; // reported by setBasicString
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetBackImageSize(int16_t* width, int16_t* height) try {
    if (!width || !height)
        return setEngineError(kErrBadSubIndex);
    const Qvc_DrawInfo& info = drawInfo();
    const bool shown = info.backImageSwitch != 0;
    const int32_t index = info.backImage.zoomIndex();
    *width = shown ? static_cast<int16_t>(info.backImage.width(index)) : 0;
    *height = shown ? static_cast<int16_t>(info.backImage.height(index)) : 0;
    return done();
} QV_GUARD

} // extern "C"
