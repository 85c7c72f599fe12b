/*
 * Holds one deletion pointer for the whole program; a later install replaces the earlier.
 */
#include "model/modeldeletion.h"

namespace {

ModelDeletion gDeletion = nullptr;

} // namespace

void setModelDeletion(ModelDeletion deletion) {
    gDeletion = deletion;
}

int32_t deleteModel(int32_t model) {
    return gDeletion ? gDeletion(model) : 0;
}
