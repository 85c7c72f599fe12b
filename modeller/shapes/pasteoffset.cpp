#include "pasteoffset.h"

#include "selection.h"

#include "vendra.h"

namespace {

struct PasteOffsetState {
    bool recorded = false;
    Vector3 location{};
    int steps = 1; // displacement in grid intervals along x and y
};
PasteOffsetState pasteState;

bool placementOf(int32_t part, int32_t model, int32_t shape, Vector3& location) {
    Vector3 rotation{}, size{};
    if (model >= 0 && shape >= 0)
        return Qvi_GetShapeOffset(model, shape, &location, &rotation, &size) == 0;
    if (part >= 0)
        return Qvi_GetPartsOffset(part, &location, &rotation, &size) == 0;
    return false;
}

} // namespace

void Mdl_InitPasteOffset(int32_t part, int32_t model, int32_t shape) {
    pasteState.recorded = placementOf(part, model, shape, pasteState.location);
    pasteState.steps = 1;
}

void Mdl_SetCutPasteOffset() {
    pasteState.steps = 0;
}

void Mdl_ApplyPasteOffset() {
    if (!pasteState.recorded)
        return;
    float interval = 0;
    Qvi_GetGridInterval(&interval);
    if (interval <= 0)
        interval = 1;
    const SelectionStateRecord& s = SelectionState;
    Vector3 location{}, rotation{}, size{};
    const float shift = interval * float(pasteState.steps);
    auto moved = [&] {
        location = {pasteState.location.x + shift, pasteState.location.y + shift,
                    pasteState.location.z};
    };
    if (s.model >= 0 && s.shape >= 0 &&
        Qvi_GetShapeOffset(s.model, s.shape, &location, &rotation, &size) == 0) {
        moved();
        Qvi_SetShapeOffset(s.model, s.shape, &location, &rotation, &size);
    } else if (s.parts >= 0 && Qvi_GetPartsOffset(s.parts, &location, &rotation, &size) == 0) {
        moved();
        Qvi_SetPartsOffset(s.parts, &location, &rotation, &size);
    } else {
        return;
    }
    ++pasteState.steps;
}

void Mdl_ResetPasteOffset() {
    pasteState = {};
}
