/*
 * Forwards each texture request through one shared table of function pointers, testing each
 * pointer separately, so a partly filled table works and installing another replaces all four
 * entries.
 */
#include "geometry/meshtexture.h"

namespace {

MeshTextureAccess gAccess;

} // namespace

void setMeshTextureAccess(const MeshTextureAccess& access) {
    gAccess = access;
}

const Qvc_TextureMapping* findTextureMapping(int32_t index) {
    return gAccess.find ? gAccess.find(index) : nullptr;
}

int32_t copyMeshTexture(int32_t index) {
    return gAccess.copy ? gAccess.copy(index) : -1;
}

void freeMeshTexture(int32_t index) {
    if (gAccess.free)
        gAccess.free(index);
}

void applyMeshTexture(int32_t index) {
    if (gAccess.apply)
        gAccess.apply(index);
}
