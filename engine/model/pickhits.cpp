/*
 * Passes each pick hit to one installed sink; installing another replaces it, and null drops the
 * hits.
 */
#include "model/pickhits.h"

namespace {

PickHitSink gSink = nullptr;

} // namespace

void setPickHitSink(PickHitSink sink) {
    gSink = sink;
}

void reportPickHit(int32_t parts, int32_t model, int32_t shape, int32_t mesh, int32_t face,
                   int32_t corner, float distance) {
    if (gSink)
        gSink(parts, model, shape, mesh, face, corner, distance);
}
