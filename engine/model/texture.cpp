#include "texture.h"

#include "image.h"

#include "model/drawinfo.h"
#include "view/glbackend.h"

#include <limits>

TextureTable& textureTable() {
    static TextureTable table(kTextureTableStep);
    return table;
}

bool initTextureTable(uint16_t n) {
    return textureTable().allocate(n);
}

void freeTextureTable() {
    textureTable().free();
}

namespace {

// One reference of an image given back; the record goes with its last reference.
void releaseImageReference(int32_t image) {
    Qvc_Image* record = imageTable().at(image);
    if (!record || !record->fileName)
        return;
    if (record->referenceCount > 0)
        --record->referenceCount;
    if (record->referenceCount == 0)
        imageTable().erase(image);
}

} // namespace

bool Qvc_Texture::copyFrom(const Qvc_Texture& other) {
    Qvc_Image* record = imageTable().at(other.image);
    if (record) {
        if (record->referenceCount == std::numeric_limits<uint16_t>::max())
            return false;
        ++record->referenceCount;
    }
    if (image != other.image)
        releaseImageReference(image);
    image = record ? other.image : -1;
    method = other.method;
    axis = other.axis;
    sizeU = other.sizeU;
    sizeV = other.sizeV;
    mixSwitch = other.mixSwitch;
    transparentSwitch = other.transparentSwitch;
    decalSwitch = other.decalSwitch;
    reverse = other.reverse;
    rotation = other.rotation;
    return true;
}

void Qvc_Texture::release() {
    if (image >= 0)
        releaseImageReference(image);
    image = -1;
    index = -1;
}

const Qvc_Texture* findTexture(int32_t index) {
    return textureTable().at(index);
}

int32_t newTextureIndex() {
    const int32_t n = textureTable().create(kTextureCopyStep);
    if (n >= 0)
        textureTable().at(n)->index = n;
    return n;
}

int32_t copyTexture(int32_t index) {
    const Qvc_Texture* source = findTexture(index);
    if (!source)
        return -1;
    const int32_t n = newTextureIndex();
    if (n < 0)
        return -1;
    if (!textureTable().at(n)->copyFrom(*source)) {
        textureTable().erase(n);
        setEngineError(kErrMemory);
        return -1;
    }
    return n;
}

void freeTexture(int32_t index) {
    Qvc_Texture* record = textureTable().at(index);
    if (!record)
        return;
    record->release();
    textureTable().erase(index);
}

void applyTexture(int32_t index) {
    const Qvc_Texture* record = findTexture(index);
    if (!record || drawInfo().textureMode != 1) {
        bindTextureImage(0, nullptr, 0, 0, 0);
        return;
    }
    // The image record keeps no picture until texture images are loaded; without one the
    // binding falls back to drawing untextured.
    bindTextureImage(1, nullptr, record->mixSwitch, record->transparentSwitch, record->decalSwitch);
}
