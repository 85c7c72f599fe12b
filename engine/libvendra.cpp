// libvendra.so is the engine's layers and the platform layers taken in whole; only the routines
// marked QV_API in engine/include/vendra.h (and the platform routines of the same mark) are
// visible. Starting and ending the engine lives here, at the top, because it makes and frees the
// tables of every layer.
#include "io/scenefile.h"
#include "model/attribute.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/light.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/texture.h"
#include "view/viewtable.h"
#include "view/walk.h"

#include "sound/sound.h"

#include "vendra.h"

// ---- Start and end ---------------------------------------------------------------------------

extern "C" {

int32_t Qvi_Terminate(void) {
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
}

int32_t Qvi_Initialize(void) {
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
}

int32_t Qvi_GetGraphicLibrary(void) {
    clearEngineError();
    return kGraphicLibrary;
}

} // extern "C"

// ---- What the lower layers ask of the start ---------------------------------------------------

namespace {

const bool kFreshSceneInstalled = (setFreshSceneStart(&Qvi_Initialize), true);

} // namespace
