// The used-item walks and the exported file lists and path changes built on them.
#include "io/usedfiles.h"

#include "geometry/mesh.h"
#include "model/action.h"
#include "model/attribute.h"
#include "model/colour.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "model/shape.h"
#include "model/texture.h"
#include "paths/paths.h"

#include "vendra.h"

#include <cstdio>
#include <string>
#include <strings.h>

namespace {

// The next number to hand out in each index map. One walk passes it down by reference, so the
// numbers start at 0 and leave no gaps.
struct Counters {
    int32_t parts = 0, models = 0, attributes = 0, colours = 0, textures = 0, images = 0;
};

void resetIndexMaps(int32_t counter) {
    partsTable().clearIndexMap();
    modelTable().clearIndexMap();
    attributeTable().clearIndexMap();
    colorTable().clearIndexMap();
    textureTable().clearIndexMap();
    imageTable().clearIndexMap();
    setPartsWrittenCounter(0);
    setModelsWrittenCounter(counter);
    setAttributesWrittenCounter(counter);
    setColorsWrittenCounter(counter);
    setTexturesWrittenCounter(counter);
    setImagesWrittenCounter(counter);
}

// Numbers the texture and its image on first sight. The two checks are independent: if textures 5
// and 9 both show image 3, the textures become 0 and 1, while image 3 gets 0 once and keeps it.
void markTexture(int32_t texture, Counters& next) {
    const Qvc_Texture* record = textureTable().at(texture);
    if (!record)
        return;
    if (getTextureIndexMap(texture) < 0)
        setTextureIndexMap(texture, next.textures++);
    if (imageTable().holds(record->image) && getImageIndexMap(record->image) < 0)
        setImageIndexMap(record->image, next.images++);
}

// A model shared by several parts is walked once: the number it gets on the first visit makes
// later visits return before its attribute and shapes are looked at again.
void markModel(int32_t m, bool withMeshTextures, Counters& next) {
    Qvc_Model* model = getModel(m);
    if (!model || getModelIndexMap(m) >= 0)
        return;
    setModelIndexMap(m, next.models++);
    if (attributeTable().holds(model->attributeIndex) &&
        getAttributeIndexMap(model->attributeIndex) < 0)
        setAttributeIndexMap(model->attributeIndex, next.attributes++);
    for (int32_t s = 0; s < model->shapeCount; ++s) {
        const Qvc_Shape& shape = *model->shape(s);
        if (colorTable().holds(shape.colour) && getColorIndexMap(shape.colour) < 0)
            setColorIndexMap(shape.colour, next.colours++);
        markTexture(shape.texture, next);
        // A built mesh is asked for its own texture, besides the one in the shape record. Mesh
        // slots can be null and are skipped.
        if (withMeshTextures)
            for (uint16_t k = 0; k < shape.meshCount; ++k)
                if (shape.meshes[k])
                    markTexture(shape.meshes[k]->texture(), next);
    }
}

// The children must form a tree. Unlike the other maps, no earlier number is checked here, so a
// parts reached twice would be renumbered and a cycle would never end.
void markParts(int32_t p, bool withMeshTextures, Counters& next) {
    Qvc_Parts* parts = getParts(p);
    if (!parts)
        return;
    setPartsIndexMap(p, next.parts++);
    markModel(parts->modelIndex, withMeshTextures, next);
    for (uint16_t k = 0; k < parts->childCount; ++k)
        markParts(parts->children[k], withMeshTextures, next);
}

// The text after the last separator ('\' or '/').
std::string lastComponent(const std::string& name) {
    return qvpath::baseName(name);
}

// Bytes 0x20 to 0x7F pass, control characters do not. An empty text counts as plain.
bool plainAscii(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p >= 0x80 || *p < 0x20)
            return false;
    return true;
}

// The lines as a file, every line ended by CR LF; -11 when it cannot be written whole.
int32_t writeList(const char* path, const std::vector<std::string>& lines) {
    // The whole text is put together first, so the file is written by a single call.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    if (!path || !qvpath::writeFileAtomically(path, text.data(), text.size()))
        return setEngineError(kErrOpen);
    return 0;
}

// The number is right-aligned in six columns: 7 and "a.wav" give "     7  a.wav". A longer number
// widens the column and is not cut.
std::string numbered(int32_t n, const std::string& text) {
    char head[16];
    std::snprintf(head, sizeof head, "%6d  ", n);
    return head + text;
}

// Reads the marks of the last walk, so markUsedItems must have run before. The numbers here are
// positions in the list, from 0, not table indexes.
int32_t writeSoundList(const char* path) {
    const std::vector<std::string> sounds = usedSoundFiles(true);
    std::vector<std::string> lines{std::to_string(sounds.size())};
    for (std::size_t k = 0; k < sounds.size(); ++k)
        lines.push_back(numbered(int32_t(k), sounds[k]));
    return writeList(path, lines);
}

} // namespace

void resetIndexMapsForSave() {
    resetIndexMaps(-1);
}

void resetIndexMapsForLoad() {
    resetIndexMaps(0);
}

// Throws away the numbering of any earlier walk. The isUsed queries and the used lists therefore
// answer for the subtree marked last.
void markUsedItems(int32_t parts, bool withMeshTextures) {
    resetIndexMapsForSave();
    Counters next;
    markParts(parts, withMeshTextures, next);
}

// The index is checked before the map is read, here and in the two queries below, so a negative or
// stale index just gives false.
bool isUsedModel(int32_t model) {
    return isModelIndex(model) && getModelIndexMap(model) >= 0;
}

bool isUsedTexture(int32_t texture) {
    return textureTable().holds(texture) && getTextureIndexMap(texture) >= 0;
}

bool isUsedImage(int32_t image) {
    return imageTable().holds(image) && getImageIndexMap(image) >= 0;
}

std::vector<int32_t> usedImages() {
    std::vector<int32_t> images;
    for (int32_t k = 0; k < imageTable().capacity(); ++k)
        if (isUsedImage(k))
            images.push_back(k);
    return images;
}

// Depends on the model marks of a preceding markUsedItems call.
std::vector<std::string> usedSoundFiles(bool ignoreCase) {
    std::vector<std::string> found;
    for (int32_t m = 0; m < modelTable().capacity(); ++m) {
        const Qvc_Model* model = getModel(m);
        if (!model || !isUsedModel(m) || !model->action)
            continue;
        for (int32_t slot = 0; slot < kActionSoundSlots; ++slot) {
            const char* file = model->action->soundFile(slot);
            if (!model->action->slotSwitch(slot) || !file || !*file)
                continue;
            // The search replaces this copy with the found path, and duplicates are compared on
            // that. Two models that spell one file differently can thus still give a single entry.
            std::string path = file;
            if (!resolveOnSearchPath(path, nullptr, nullptr))
                continue;
            bool known = false;
            for (const std::string& f : found)
                known =
                    known || (ignoreCase ? strcasecmp(f.c_str(), path.c_str()) == 0 : f == path);
            if (!known)
                found.push_back(path);
        }
    }
    return found;
}

// The sound list is tried only after the texture list was written, so a failure there leaves the
// texture list on disk.
int32_t writeUsedFileLists(int32_t parts, const char* textureList, const char* soundList) {
    if (!isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    markUsedItems(parts, true);
    const std::vector<int32_t> images = usedImages();
    std::vector<std::string> lines{std::to_string(images.size())};
    // The number in front is the image's table index, not its position: used images 2 and 5 give
    // the count 2, then lines numbered 2 and 5. An image without a name keeps its line so that the
    // count stays right.
    for (int32_t image : images) {
        const char* name = imageTable().at(image)->fileName;
        lines.push_back(numbered(image, name ? name : ""));
    }
    int32_t result = writeList(textureList, lines);
    if (result == 0)
        result = writeSoundList(soundList);
    if (result < 0)
        return result;
    clearEngineError();
    return 0;
}

// Goes through the textures, not the images, because the transparency switch belongs to the
// texture. When several used textures share an image, the first in table order supplies the
// switch.
int32_t writeUsedFileListsForVrml(int32_t parts, const char* textureList, const char* soundList,
                                  int32_t convertNames) {
    if (!isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    markUsedItems(parts, true);
    // Images are numbered only by markTexture, right after their texture, so the loop below
    // reaches every used image and writes as many lines as this count says.
    std::vector<std::string> lines{std::to_string(usedImages().size())};
    std::vector<bool> listed(imageTable().capacity(), false);
    for (int32_t t = 0; t < textureTable().capacity(); ++t) {
        if (!isUsedTexture(t))
            continue;
        const Qvc_Texture& texture = *textureTable().at(t);
        if (!isUsedImage(texture.image) || listed[std::size_t(texture.image)])
            continue;
        listed[std::size_t(texture.image)] = true;
        const char* name = imageTable().at(texture.image)->fileName;
        const std::string file = name ? name : "";
        std::string copy = file;
        // The generated name is built from the image index and so is unique: image 12 becomes
        // "qztex_12.bmp". With any other convertNames value the copy keeps the original name.
        if (convertNames == 1 && !plainAscii(file.c_str())) {
            char generated[32];
            std::snprintf(generated, sizeof generated, "qztex_%d.bmp", texture.image);
            copy = generated;
        }
        lines.push_back("\"" + file + "\" \"" + std::to_string(texture.transparentSwitch ? 1 : 0) +
                        "\" \"" + copy + "\"");
    }
    int32_t result = writeList(textureList, lines);
    if (result == 0)
        result = writeSoundList(soundList);
    if (result < 0)
        return result;
    clearEngineError();
    return 0;
}

// Changes the stored names only; no file is moved or copied. The folder is put directly before the
// last component, so it must end in a separator: "tex/" turns "old/a.bmp" into "tex/a.bmp", while
// "tex" would give "texa.bmp". It must not be null.
int32_t changeTexturePath(int32_t parts, const char* folder) {
    if (!isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    markUsedItems(parts, true);
    const std::string prefix = folder;
    for (int32_t image : usedImages()) {
        Qvc_Image& record = *imageTable().at(image);
        if (record.fileName && *record.fileName)
            record.setFileName((prefix + lastComponent(record.fileName)).c_str());
    }
    clearEngineError();
    return 0;
}

// The folder follows the same rule as in changeTexturePath. Slots that are switched off are
// changed too, unlike in usedSoundFiles, which lists only those switched on.
int32_t changeSoundPath(int32_t parts, const char* folder) {
    if (!isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    markUsedItems(parts, true);
    const std::string prefix = folder;
    for (int32_t m = 0; m < modelTable().capacity(); ++m) {
        Qvc_Model* model = getModel(m);
        if (!model || !isUsedModel(m) || !model->action)
            continue;
        for (int32_t slot = 0; slot < kActionSoundSlots; ++slot) {
            const char* file = model->action->soundFile(slot);
            if (!file || !*file)
                continue;
            std::string path = file;
            // A sound that cannot be found keeps its old name. The new name takes its last
            // component from the found path.
            if (resolveOnSearchPath(path, nullptr, nullptr))
                model->action->setSound(slot, (prefix + lastComponent(path)).c_str());
        }
    }
    clearEngineError();
    return 0;
}
