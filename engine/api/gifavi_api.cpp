// Family 2300, GIF and AVI: the version and conversion of GIF files, and film recording from the
// frames the host puts into the frame hand-over.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "io/filmrecording.h"
#include "io/gif.h"
#include "model/engine.h"

#include "vendra.h"

extern "C" {

QV_API int32_t Qvi_CheckGIFFormat(QvBasicString* fileName) try {
    return checkGifFormat(basicText(fileName));
} QV_GUARD

QV_API int32_t Qvi_ConvertGIFFormat(QvBasicString* source, QvBasicString* destination, int32_t mode,
                                    int32_t blackKey) try {
    return convertGifFormat(basicText(source), basicText(destination), mode, blackKey);
} QV_GUARD

QV_API int32_t Qvi_InitAVIRecording(QvBasicString* fileName, int32_t window, int32_t rate) try {
    (void)window; // the hand-over needs no window; the clipboard once did
    return reported(startAviRecording(basicText(fileName), rate));
} QV_GUARD

QV_API int32_t Qvi_WriteAVIFrame(int32_t window, int32_t frameNumber) try {
    (void)window;
    return reported(writeAviFrame(frameNumber));
} QV_GUARD

QV_API int32_t Qvi_TerminateAVIRecording(void) try { return reported(finishAviRecording()); } QV_GUARD

} // extern "C"
