/*
 * Joins counted images with mapping values in a slot table of textures, and covers their creation,
 * copying, freeing, drawing and scene-file records. A texture holds one reference to its image:
 * creating, copying and loading take it, and setImage gives it back. Saving turns a slot into a
 * file index through the table's index map; loading stores the new slot under the file index it
 * reads. The record counter and the walk cursor are shared, so a save, a load or a walk over
 * unloaded images should end before another of its kind begins.
 */
#include "texture.h"

#include "base/filestream.h"
#include "drawinfo.h"
#include "image.h"

#include "base/glbackend.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rises with records written and with records read, and supplies the number for a texture that the
// index map leaves unnumbered. Nothing here sets it back, so the driver of a save or load has to
// set its start value.
int32_t gTexturesWritten = 0;
// The next slot nextUnloadedImage looks at. It goes back to 0 when the table is made anew or
// freed, so that no walk resumes among other textures.
int32_t gUnloadedCursor = 0;

// A read that failed: -12, reported once (the plain stream has reported it already; the block
// stream reports nothing).
int32_t readFailed() {
    return engineLastError() == kErrRead ? kErrRead : setEngineError(kErrRead);
}

// A record that could not be made: -16 when memory ran out (reported then), else the table is at
// its limit (-17, reported here).
int32_t creationFailed() {
    return engineLastError() == kErrMemory ? kErrMemory : setEngineError(kErrTableFull);
}

// For these methods the sizes are lengths, which writeRecord converts by the unit factor; for the
// others they are written as they stand.
bool isLengthMethod(int32_t method) {
    return method == 4 || method == 7;
}

} // namespace

// Built on the first call, so it can also be used while static objects are still being
// initialised.
TextureTable& textureTable() {
    static TextureTable table(kTextureTableStep);
    return table;
}

bool initTextureTable(uint16_t n) {
    gUnloadedCursor = 0;
    return textureTable().allocate(n);
}

void freeTextureTable() {
    textureTable().free();
    gUnloadedCursor = 0;
}

// ---- The record -------------------------------------------------------------------------------

void Qvc_Texture::setImage(int32_t newImage) {
    // The new index is stored before the old reference is given back. If both are the same image,
    // the reference the caller counted beforehand keeps it alive: its count goes from 1 to 2 and
    // back to 1.
    const int32_t old = image;
    image = newImage;
    if (old >= 0)
        deleteImage(old);
}

bool Qvc_Texture::copyFrom(const Qvc_Texture& other) {
    // The limit is tested before anything changes, and the new reference is counted before
    // setImage drops the old one. In the other order, a texture copied onto itself while holding
    // the last reference would delete the image it is meant to keep. The slot's own index is not
    // copied.
    Qvc_Image* record = imageTable().at(other.image);
    if (record) {
        if (record->referenceCount == std::numeric_limits<uint16_t>::max())
            return false;
        ++record->referenceCount;
    }
    setImage(record ? other.image : -1);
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
    setImage(-1);
    index = -1;
}

// A switch holding anything but 1 counts as off. Mix 1, transparent 0 and decal 1 give 1 + 0 + 4 =
// 5.
int32_t Qvc_Texture::switches() const {
    return (mixSwitch == 1 ? 1 : 0) + (transparentSwitch == 1 ? 2 : 0) + (decalSwitch == 1 ? 4 : 0);
}

// The reverse of switches: 5 stores 1, 0 and 1. Bits above the third are ignored.
void Qvc_Texture::setSwitches(int32_t word) {
    mixSwitch = word & 1;
    transparentSwitch = (word >> 1) & 1;
    decalSwitch = (word >> 2) & 1;
}

// ---- Scene file -------------------------------------------------------------------------------

int32_t Qvc_Texture::writeRecord(Qvc_FileStream& stream, float unitFactor, bool plain) const {
    // The map entry of a texture's slot is its file index while saving; a negative entry means
    // that no number was given. With four records counted so far, such a texture becomes number 5.
    int32_t fileIndex = getTextureIndexMap(index);
    if (fileIndex < 0 && textureTable().inRange(index)) {
        // Unnumbered by the save driver: its place in the order of writing, so that the record
        // is never read back as "no texture".
        fileIndex = std::max(gTexturesWritten + 1, 0);
        if (!setTextureIndexMap(index, fileIndex))
            fileIndex = std::max(gTexturesWritten + 1, 0);
    }
    int32_t result = stream.writeInt32(fileIndex);
    if (result < 0)
        return result;

    const Qvc_Image* picture = imageTable().at(image);
    // Some image record has to follow in either form, because loadFile reads one before it goes on
    // to the mapping values.
    if (picture) {
        result = plain ? picture->saveFilePlain(stream) : picture->saveFile(stream);
    } else if (plain) {
        result = stream.writeInt32(-1);
    } else if ((result = stream.beginBlock(9)) >= 0) {
        // A record without image: the image record holds the file index -1 alone.
        stream.traceName("Qvc_Image::saveFile1");
        if ((result = stream.writeInt32(-1)) >= 0) {
            stream.traceName("Qvc_Image::saveFile2");
            result = stream.endBlock(9);
        }
    }
    if (result < 0)
        return result;

    // The division works on copies, so saving leaves the texture as it was. With factor 10, a size
    // of 50 is written as 5. A factor that is zero, infinite or NaN leaves the sizes undivided.
    float u = sizeU, v = sizeV;
    if (isLengthMethod(method) && unitFactor != 0.0f && std::isfinite(unitFactor)) {
        u /= unitFactor;
        v /= unitFactor;
    }
    const int32_t values[] = {method, axis};
    for (int32_t value : values)
        if ((result = stream.writeInt32(value)) < 0)
            return result;
    // The order has to match the reads in loadFile, with the decal switch last, after the
    // rotation. The plain form's -1 there loads back as 0.
    if ((result = stream.writeFloat(u)) < 0 || (result = stream.writeFloat(v)) < 0 ||
        (result = stream.writeInt32(mixSwitch)) < 0 ||
        (result = stream.writeInt32(transparentSwitch)) < 0 ||
        (result = stream.writeInt32(reverse)) < 0 || (result = stream.writeFloat(rotation)) < 0 ||
        (result = stream.writeInt32(plain ? -1 : decalSwitch)) < 0)
        return result;
    // Reached only when every field has been written, so a failed record does not use up a number.
    ++gTexturesWritten;
    return 0;
}

int32_t Qvc_Texture::saveFile(Qvc_FileStream& stream, float unitFactor) const {
    int32_t result = stream.beginBlock(9);
    if (result < 0)
        return result;
    stream.traceName("Qvc_Texture::saveFile1");
    if ((result = writeRecord(stream, unitFactor, false)) < 0)
        return result;
    stream.traceName("Qvc_Texture::saveFile2");
    return stream.endBlock(9);
}

int32_t Qvc_Texture::saveFilePlain(Qvc_FileStream& stream, float unitFactor) const {
    return writeRecord(stream, unitFactor, true);
}

// On success the map entry of the file index names the new slot. Failures after the slot is made
// go through the fail helper, which frees the texture together with any image reference it already
// holds.
int32_t Qvc_Texture::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_Texture::loadFile1");
    int32_t fileIndex = 0;
    if (stream.readInt32(fileIndex) < 0)
        return readFailed();
    if (fileIndex == -1) {
        stream.traceName("Qvc_Texture::loadFile2");
        stream.resync(1);
        return -1;
    }
    // A file index outside the largest possible table can only come from a damaged record, so it
    // is refused before a slot is made.
    if (fileIndex < 0 || fileIndex >= int32_t(TextureTable::kMaxCapacity))
        return setEngineError(kErrRead);

    const int32_t t = newTextureIndex();
    if (t < 0)
        return creationFailed();
    // Whatever stops the record leaves nothing of the texture behind.
    auto fail = [&](int32_t code) {
        // Freeing clears the map entry of slot t, but the entry made for this record sits at the
        // file index, which may be another slot. It is cleared only if it still names t.
        freeTexture(t);
        if (getTextureIndexMap(fileIndex) == t)
            setTextureIndexMap(fileIndex, -1);
        return code;
    };
    // Tells the two reasons for a failed map entry apart. An index within one growth step should
    // have fitted, so memory ran out; a higher one means a damaged record. With capacity 10 and
    // step 2, index 11 is reachable and 12 is not.
    const bool reachable = fileIndex < int32_t(textureTable().capacity()) + kTextureTableStep;
    if (!setTextureIndexMap(fileIndex, t))
        return fail(reachable ? kErrMemory : setEngineError(kErrRead));

    // Here -1 means a texture without image, which is accepted; only lower values are errors.
    const int32_t picture = Qvc_Image::loadFile(stream);
    if (picture < -1)
        return fail(picture);
    Qvc_Texture* record = textureTable().at(t);
    record->image = picture; // counted by the image loader

    // The switches are read into locals so that values other than 1, such as the plain form's -1,
    // end up as 0.
    int32_t bit0 = 0, bit1 = 0, bit2 = 0;
    if (stream.readInt32(record->method) < 0 || stream.readInt32(record->axis) < 0 ||
        stream.readFloat(record->sizeU) < 0 || stream.readFloat(record->sizeV) < 0 ||
        stream.readInt32(bit0) < 0 || stream.readInt32(bit1) < 0 ||
        stream.readInt32(record->reverse) < 0 || stream.readFloat(record->rotation) < 0 ||
        stream.readInt32(bit2) < 0)
        return fail(readFailed());
    if (record->reverse == -1)
        record->reverse = 0;
    // Written as a negated range test so that NaN fails it too. NaN, -90 and 300 become 0, while
    // 270 is kept.
    if (!(record->rotation >= 0.0f && record->rotation <= 270.0f))
        record->rotation = 0.0f;
    record->mixSwitch = bit0 == 1 ? 1 : 0;
    record->transparentSwitch = bit1 == 1 ? 1 : 0;
    record->decalSwitch = bit2 == 1 ? 1 : 0;

    stream.traceName("Qvc_Texture::loadFile2");
    stream.resync(1);
    ++gTexturesWritten;
    return t;
}

// ---- The table --------------------------------------------------------------------------------

const Qvc_Texture* findTexture(int32_t index) {
    return textureTable().at(index);
}

Qvc_Texture* getTexture(int32_t index) {
    return textureTable().at(index);
}

int32_t newTextureIndex() {
    const int32_t n = textureTable().create(kTextureCopyStep);
    if (n >= 0)
        textureTable().at(n)->index = n;
    return n;
}

int32_t createTexture(const char* fileName) {
    // The image comes first, so a picture that cannot be read costs no slot. If no slot can be
    // had, the reference just taken is given back.
    const int32_t image = findImage(fileName, 0);
    if (image < 0)
        return image;
    const int32_t n = textureTable().create(kTextureTableStep);
    if (n < 0) {
        deleteImage(image);
        return creationFailed();
    }
    Qvc_Texture* record = textureTable().at(n);
    record->index = n;
    // Stored directly rather than through setImage: a new record has image -1, so there is no old
    // reference to give back.
    record->image = image;
    return n;
}

int32_t copyTexture(int32_t index) {
    const Qvc_Texture* source = findTexture(index);
    if (!source)
        return -1;
    const int32_t n = newTextureIndex();
    if (n < 0)
        return -1;
    // A failed copyFrom has taken no image, so erasing the slot is enough and no release is
    // needed.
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
    // The class has no destructor that gives back the image, so this has to come before the slot
    // is erased.
    record->release();
    textureTable().erase(index);
}

void applyTexture(int32_t index) {
    const Qvc_Texture* record = findTexture(index);
    // Unbinding is an explicit call, so that the texture of an earlier draw does not stay in force
    // for an untextured shape.
    if (!record || drawInfo().textureMode != 1) {
        bindTextureImage(0, nullptr, 0, 0, 0);
        return;
    }
    Qvc_Image* image = imageTable().at(record->image);
    bindTextureImage(1, image ? image->bindablePicture() : nullptr, record->mixSwitch,
                     record->transparentSwitch, record->decalSwitch);
    if (image)
        image->noteBinding();
}

bool setTextureIndexMap(int32_t n, int32_t value) {
    return textureTable().setIndexMap(n, value);
}

int32_t getTextureIndexMap(int32_t n) {
    return textureTable().indexMap(n);
}

int32_t texturesWrittenCounter() {
    return gTexturesWritten;
}

void setTexturesWrittenCounter(int32_t count) {
    gTexturesWritten = count;
}

// ---- Unloaded images --------------------------------------------------------------------------

int32_t firstUnloadedImage(const char** name) {
    gUnloadedCursor = 0;
    return nextUnloadedImage(name);
}

int32_t nextUnloadedImage(const char** name) {
    const TextureTable& table = textureTable();
    while (gUnloadedCursor >= 0 && gUnloadedCursor < table.capacity()) {
        // The cursor moves on before the slot is tested, so the next call starts after a hit. With
        // hits in slots 1 and 3 of 4, successive calls give 1, 3 and -1.
        const int32_t t = gUnloadedCursor++;
        const Qvc_Texture* record = table.at(t);
        const Qvc_Image* image = record ? imageTable().at(record->image) : nullptr;
        if (image && image->isUnloaded()) {
            if (name)
                *name = image->fileName;
            return t;
        }
    }
    if (name)
        *name = "";
    return -1;
}

// ---- What meshes see of the textures -----------------------------------------------------------

namespace {

// Needed because a function returning Qvc_Texture pointers cannot be stored as one returning
// Qvc_TextureMapping pointers, although the pointers themselves convert.
const Qvc_TextureMapping* findMapping(int32_t index) {
    return findTexture(index);
}

// The initialiser is run for its side effect: it hands the four functions to the mesh code at
// start-up, and the comma expression supplies the value true.
const bool kMeshTexturesInstalled =
    (setMeshTextureAccess({&findMapping, &copyTexture, &freeTexture, &applyTexture}), true);

} // namespace
