// What a VRML stream of the base asks of the scene: the model's search path, table sizes and VRML
// options, installed when the engine is loaded.
#include "base/vrmlstream.h"
#include "model/anchor.h"
#include "model/colour.h"
#include "model/image.h"
#include "model/searchpath.h"

namespace {

int32_t colourCount() {
    return colorTable().capacity();
}

int32_t imageCount() {
    return imageTable().capacity();
}

const bool kVrmlSceneInstalled =
    (setVrmlSceneAccess({&getSearchPath, &findSearchPathPrefix, &colourCount, &imageCount,
                         &vrmlOptionWord, &vrmlOutputFolder}),
     true);

} // namespace
