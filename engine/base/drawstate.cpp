/*
 * Hands out the draw state last set, or one shared fallback when none is.
 */
#include "base/drawstate.h"

namespace {

Qvc_DrawState* gState = nullptr;

} // namespace

Qvc_DrawState& drawState() {
    static Qvc_DrawState fallback;
    return gState ? *gState : fallback;
}

void setDrawState(Qvc_DrawState* state) {
    gState = state;
}
