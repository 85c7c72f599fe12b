// The textures a mesh maps and draws with. The texture records belong to the model; a mesh sees
// their mapping values (Qvc_TextureMapping, on which the model's Qvc_Texture is built) and
// copies, frees and applies them through the access the model installs.
#pragma once

#include <cstdint>

struct Qvc_TextureMapping {
    int32_t method = 0; // 0 to 7 (geometry/mesh.h TextureMethod)
    int32_t axis = 0;   // 0 to 3
    float sizeU = 1.0f;
    float sizeV = 1.0f;
    int32_t reverse = 0;
    float rotation = 0.0f; // degrees, 0 to 270
};

struct MeshTextureAccess {
    const Qvc_TextureMapping* (*find)(int32_t index) = nullptr;
    int32_t (*copy)(int32_t index) = nullptr;
    void (*free)(int32_t index) = nullptr;
    void (*apply)(int32_t index) = nullptr;
};
void setMeshTextureAccess(const MeshTextureAccess& access);

// Without an installed access: no record, no copy (-1), nothing freed or applied.
const Qvc_TextureMapping* findTextureMapping(int32_t index);
int32_t copyMeshTexture(int32_t index);
void freeMeshTexture(int32_t index);
void applyMeshTexture(int32_t index);
