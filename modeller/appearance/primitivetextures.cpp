/*
 * Removes the textures of single meshes, either for the selected shape or, by recursion, for the
 * shapes of a part and its descendants.
 */
#include "primitivetextures.h"

#include "shapes/selection.h"

#include "vendra.h"

namespace {

void removeFromShape(int32_t model, int32_t shape) {
    const int32_t meshes = Qvi_GetPrimitiveListNum(model, shape);
    for (int32_t mesh = 0; mesh < meshes; ++mesh)
        Qvi_RemovePrimitiveTexture(model, shape, mesh);
}

} // namespace

void RemovePrimitiveTexture() {
    const SelectionStateRecord& s = SelectionState;
    // A negative model or shape means nothing is selected, and nothing is removed.
    if (s.model >= 0 && s.shape >= 0)
        removeFromShape(s.model, s.shape);
}

void RemovePrimitiveTextureFromParts(int32_t parts) {
    const int32_t model = Qvi_GetPartsModelIndex(parts);
    if (model >= 0) {
        const int32_t shapes = Qvi_GetShapeNum(model);
        for (int32_t shape = 0; shape < shapes; ++shape)
            removeFromShape(model, shape);
    }
    // Children are visited even when this part has no model, so shapes below an empty part are
    // reached.
    const int32_t children = Qvi_GetChildPartsNum(parts);
    for (int32_t k = 0; k < children; ++k) {
        const int32_t child = Qvi_GetChildPartsIndex(parts, k);
        if (child > 0)
            RemovePrimitiveTextureFromParts(child);
    }
}
