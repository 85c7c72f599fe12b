#include "image.h"

#include "base/filestream.h"
#include "drawinfo.h"
#include "searchpath.h"

#include "base/bmpimage.h"
#include "base/glbackend.h"

#include "gl/surface.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

constexpr int32_t kPerspectiveView = 3;

int32_t gImagesWritten = 0;

// A read that failed: -12, reported once (the plain stream has reported it already; the block
// stream reports nothing).
int32_t readFailed() {
    return engineLastError() == kErrRead ? kErrRead : setEngineError(kErrRead);
}

// The file as a picture: true colour when the drawing settings force it, else with 1-, 4- and
// 8-bit pixels kept as palette indexes. Null when the file cannot be read as a BMP image.
Qvc_BmpImage* readPicture(const char* path) {
    if (!path || !*path)
        return nullptr;
    Qvc_BmpImage* picture = nullptr;
    if (drawInfo().forcedTrueColor == 1) {
        picture = new (std::nothrow) Qvc_BmpImage(path);
    } else {
        picture = new (std::nothrow) Qvc_BmpImage();
        if (picture)
            picture->create(path, 1);
    }
    if (picture && (!picture->loadedFlag || !picture->getPixels())) {
        delete picture;
        picture = nullptr;
    }
    return picture;
}

} // namespace

// ---- The record -------------------------------------------------------------------------------

Qvc_Image::~Qvc_Image() {
    freePicture();
    delete[] fileName;
}

void Qvc_Image::freePicture() {
    if (!picture)
        return;
    if (picture->textureName != 0 && textureSurface != 0)
        retireTextureName(textureSurface, picture->textureName);
    delete picture;
    picture = nullptr;
    textureSurface = 0;
}

int32_t Qvc_Image::load(const char* name) {
    Qvc_BmpImage* read = readPicture(name);
    if (!read)
        return kErrNotLoaded;
    if (fileName != name) {
        char* copy = duplicateText(name);
        if (!copy) {
            delete read;
            return setEngineError(kErrMemory);
        }
        delete[] fileName;
        fileName = copy;
    }
    freePicture();
    picture = read;
    clearEngineError();
    return 0;
}

int32_t Qvc_Image::setFileName(const char* name) {
    char* copy = nullptr;
    if (name) {
        copy = duplicateText(name);
        if (!copy)
            return setEngineError(kErrMemory);
    }
    delete[] fileName;
    fileName = copy;
    return 0;
}

int32_t Qvc_Image::release() {
    if (!fileName)
        return 0;
    if (referenceCount > 0)
        --referenceCount;
    if (referenceCount > 0)
        return 0;
    index = -1;
    delete[] fileName;
    fileName = nullptr;
    freePicture();
    return 1;
}

Qvc_BmpImage* Qvc_Image::bindablePicture() {
    if (picture && picture->textureName != 0 && textureSurface != viewWindow(kPerspectiveView)) {
        // The name belongs to a context that is no longer the perspective view's: the object
        // went with that context (or stays in it), and view 3 needs one of its own.
        picture->textureName = 0;
        textureSurface = 0;
    }
    return picture;
}

void Qvc_Image::noteBinding() {
    if (picture && picture->textureName != 0)
        textureSurface = viewWindow(kPerspectiveView);
}

const char* Qvc_Image::relativeFileName() const {
    if (!fileName)
        return "";
    int32_t length = 0;
    if (findSearchPathPrefix(fileName, nullptr, nullptr, &length) == 1)
        return fileName + std::min<std::size_t>(std::size_t(length), std::strlen(fileName));
    return fileName;
}

// ---- Scene file -------------------------------------------------------------------------------

int32_t Qvc_Image::writeRecord(Qvc_FileStream& stream) const {
    int32_t fileIndex = getImageIndexMap(index);
    if (fileIndex < 0 && imageTable().inRange(index)) {
        // Unnumbered by the save driver: the next number in the order of writing.
        fileIndex = std::max(gImagesWritten + 1, 0);
        if (!setImageIndexMap(index, fileIndex))
            fileIndex = -1;
    }
    int32_t result = stream.writeInt32(fileIndex);
    if (result < 0)
        return result;
    if (fileIndex < 0 || fileIndex <= gImagesWritten)
        return 0;
    const char* name = relativeFileName();
    const int32_t length = int32_t(std::min<std::size_t>(std::strlen(name), kMaxImageNameLength));
    if ((result = stream.writeInt32(length)) < 0)
        return result;
    if (length > 0 && (result = stream.write(name, 1, length)) < 0)
        return result;
    for (int k = 0; k < 3; ++k)
        if ((result = stream.writeInt32(-1)) < 0)
            return result;
    ++gImagesWritten;
    return 0;
}

int32_t Qvc_Image::saveFile(Qvc_FileStream& stream) const {
    int32_t result = stream.beginBlock(9);
    if (result < 0)
        return result;
    stream.traceName("Qvc_Image::saveFile1");
    if ((result = writeRecord(stream)) < 0)
        return result;
    stream.traceName("Qvc_Image::saveFile2");
    return stream.endBlock(9);
}

int32_t Qvc_Image::saveFilePlain(Qvc_FileStream& stream) const {
    return writeRecord(stream);
}

namespace {

// The record's name, bounded by its field and by what is left of the file.
int32_t readImageName(Qvc_FileStream& stream, std::string& name) {
    int32_t length = 0;
    if (stream.readInt32(length) < 0)
        return readFailed();
    if (length < 0 || length > kMaxImageNameLength || length > stream.remainingBytes())
        return setEngineError(kErrRead);
    name.assign(std::size_t(length), '\0');
    if (length > 0 && stream.read(name.data(), 1, length, 0) < 0)
        return readFailed();
    name.resize(std::strlen(name.c_str())); // the name ends at a zero byte
    return 0;
}

// A picture that is missing, or found and unreadable, is kept by name as an unloaded image, so
// that loading goes on and the user is asked for it afterwards.
int32_t findImageForRecord(std::string name) {
    int32_t list = -1;
    uint16_t position = kSearchPathNone;
    if (resolveOnSearchPath(name, &list, &position) == 1) {
        const int32_t found = findImage(name.c_str(), 0);
        if (found != kErrNotLoaded)
            return found;
    }
    return findImage(name.c_str(), 1);
}

} // namespace

int32_t Qvc_Image::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_Image::loadFile1");
    int32_t fileIndex = 0;
    if (stream.readInt32(fileIndex) < 0)
        return readFailed();
    if (fileIndex < -1 || fileIndex >= int32_t(Table<Qvc_Image>::kMaxCapacity))
        return setEngineError(kErrRead);

    int32_t result = -1;
    const int32_t known = getImageIndexMap(fileIndex);
    if (fileIndex == -1) {
        // A record without image: nothing follows.
    } else if (known != -1) {
        // Written before in this file: the image read then, one more reference for this use.
        Qvc_Image* image = imageTable().at(known);
        if (!image)
            return setEngineError(kErrRead);
        if (image->referenceCount == std::numeric_limits<uint16_t>::max())
            return setEngineError(kErrMemory);
        ++image->referenceCount;
        result = known;
    } else {
        std::string name;
        if (const int32_t read = readImageName(stream, name); read < 0)
            return read;
        result = name.empty() ? -1 : findImageForRecord(name);
        if (result < 0 && result != -1)
            return result;
        for (int k = 0; k < 3; ++k) {
            int32_t reserved = 0;
            if (stream.readInt32(reserved) < 0) {
                deleteImage(result);
                return readFailed();
            }
        }
        // An entry one growth step does not reach comes only from a damaged file; a table that
        // cannot grow has reported -16.
        const bool reachable = fileIndex < int32_t(imageTable().capacity()) + kImageTableStep;
        if (!setImageIndexMap(fileIndex, result)) {
            deleteImage(result);
            return reachable ? kErrMemory : setEngineError(kErrRead);
        }
        ++gImagesWritten;
    }
    stream.traceName("Qvc_Image::loadFile2");
    stream.resync(1);
    return result;
}

// ---- The table --------------------------------------------------------------------------------

ImageTable& imageTable() {
    static ImageTable table(kImageTableStep);
    return table;
}

bool initImageTable(uint16_t n) {
    return imageTable().allocate(n);
}

void freeImageTable() {
    imageTable().free();
}

int32_t findImage(const char* name, int32_t nameOnly) {
    if (!name)
        name = "";
    ImageTable& table = imageTable();
    for (uint16_t n = 0; n < table.capacity(); ++n) {
        Qvc_Image* image = table.at(n);
        if (!image || !image->fileName || std::strcmp(image->fileName, name) != 0)
            continue;
        if (image->referenceCount == std::numeric_limits<uint16_t>::max())
            return setEngineError(kErrMemory);
        if (nameOnly != 1) {
            // The file may have changed since it was read; a failed reading keeps what the
            // image had, and an image that never had a picture stays without this texture.
            const int32_t loaded = image->load(name);
            if (loaded == kErrMemory)
                return loaded;
            if (!image->picture)
                return kErrNotLoaded;
        }
        ++image->referenceCount;
        return n;
    }

    Qvc_BmpImage* picture = nullptr;
    if (nameOnly != 1) {
        picture = readPicture(name);
        if (!picture)
            return kErrNotLoaded;
    }
    char* copy = duplicateText(name);
    if (!copy) {
        delete picture;
        return setEngineError(kErrMemory);
    }
    const int32_t n = table.create(kImageTableStep);
    if (n < 0) {
        delete[] copy;
        delete picture;
        // Memory running out has been reported; a table at its limit is reported here.
        return engineLastError() == kErrMemory ? kErrMemory : setEngineError(kErrTableFull);
    }
    Qvc_Image* image = table.at(n);
    image->index = n;
    image->fileName = copy;
    image->picture = picture;
    image->referenceCount = 1;
    return n;
}

void deleteImage(int32_t index) {
    Qvc_Image* image = imageTable().at(index);
    if (image && image->release() == 1)
        imageTable().erase(index);
}

bool setImageIndexMap(int32_t n, int32_t value) {
    return imageTable().setIndexMap(n, value);
}

int32_t getImageIndexMap(int32_t n) {
    return imageTable().indexMap(n);
}

int32_t imagesWrittenCounter() {
    return gImagesWritten;
}

void setImagesWrittenCounter(int32_t count) {
    gImagesWritten = count;
}
