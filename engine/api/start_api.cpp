// Start and end, the graphics library and paper sizes, and the host hooks the engine itself
// implements (the frame hand-over of film recording and the compression choice). Starting and
// ending the engine lives here, at the top, because it makes and frees the tables of every layer.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "io/filmrecording.h"
#include "io/framehandover.h"
#include "io/scenefile.h"
#include "model/attribute.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/light.h"
#include "model/model.h"
#include "model/paper.h"
#include "model/partstable.h"
#include "model/texture.h"
#include "view/viewtable.h"
#include "view/walk.h"

#include "sound/sound.h"

#include "vendra.h"

// ---- Start and end ---------------------------------------------------------------------------

extern "C" {

QV_API int32_t Qvi_Terminate(void) try {
    freePartsTable();
    freeModelTable();
    freeAttributeTable();
    clearColorTable();
    viewIndex().freeAll();
    lightIndex().freeAll();
    freeTextureTable();
    freeImageTable();
    qvsound::stopAll();
    setEngineInitialized(false);
    clearEngineError();
    return 0;
} QV_GUARD

QV_API int32_t Qvi_Initialize(void) try {
    drawInfo().setDefaults();
    // Every table is made even when an earlier one failed; any failure frees them all again.
    bool ok = initPartsTable(20);
    ok = initModelTable(20) && ok;
    ok = initAttributeTable(20) && ok;
    ok = initColorTable(10) && ok;
    ok = viewIndex().initialize(5, 1) == 0 && ok;
    ok = lightIndex().init(3) == 0 && ok;
    ok = initImageTable(5) && ok;
    ok = initTextureTable(5) && ok;
    if (!ok) {
        Qvi_Terminate();
        return setEngineError(kErrMemory);
    }
    drawInfo().clearGuides();
    // A new scene starts with no walk clock running and no camera drag held.
    resetWalkState();
    setEngineInitialized(true);
    clearEngineError();
    return 0;
} QV_GUARD

QV_API int32_t Qvi_GetGraphicLibrary(void) try {
    clearEngineError();
    return kGraphicLibrary;
} QV_GUARD

// ---- Paper sizes: no error is reported, the last error is left 0 -------------------------------

QV_API int32_t Qvi_GetPaperSizeNum(QvBasicString* device, QvBasicString* /*port*/) try {
    const int32_t count = paperSizeCount(basicText(device));
    clearEngineError();
    return count;
} QV_GUARD

QV_API int32_t Qvi_GetPaperSizeIndex(QvBasicString* device, QvBasicString* /*port*/,
                                     int32_t position) try {
    const int32_t code = paperSizeCode(basicText(device), position);
    clearEngineError();
    return code;
} QV_GUARD

// ---- Host hooks ---------------------------------------------------------------------------------

QV_API int32_t qvPutFrame(const void* packedBitmap, uint32_t length) try {
    return putFrame(packedBitmap, length);
} QV_GUARD

QV_API int32_t qvPutFrameRgba(int32_t width, int32_t height, const uint8_t* rgba) try {
    return putFrameRgba(width, height, rgba);
} QV_GUARD

QV_API void qvClearFrame(void) try { clearFrame(); } QV_GUARD_VOID

QV_API void qvSetCompressionHook(QvCompressionHook hook, void* user) try {
    setCompressionHook(hook, user);
} QV_GUARD_VOID

} // extern "C"

// ---- What the lower layers ask of the start ---------------------------------------------------

namespace {

const bool kFreshSceneInstalled = (setFreshSceneStart(&Qvi_Initialize), true);

} // namespace
