/*
 * Keeps an id, two optional texts and a block of bytes beside a polygon, and carries them through
 * cloning, the exchange with a parameter file and the scene record. Both save forms end in
 * writePlugin, and loadFile reads back exactly that sequence, so the two must change together.
 * Copying and loading build the new values in locals and move them in once nothing more can fail;
 * setPlugin instead overwrites the fields as it goes.
 */
#include "geometry/polygonex.h"

#include "base/error.h"
#include "base/filestream.h"
#include "base/table.h"
#include "geometry/primitivebuild.h"
#include "paths/paths.h"
#include "text/cp932.h"

#include <cstring>
#include <new>
#include <utility>

using primbuild::keepFirstError;

namespace {

// At most 65,535 bytes of the text, or none.
std::optional<std::string> boundedText(const char* text) {
    if (!text)
        return std::nullopt;
    // strnlen stops looking at the limit, so a text of 70,000 bytes gives its first 65,535.
    return std::string(text, strnlen(text, size_t(Qvc_PolygonEx::kMaxBytes)));
}

// The bytes are attempted even when the length failed, and the first error is the one returned. A
// size of 0 writes the length alone, which is why a null pointer may come with it.
int32_t writeBytes(Qvc_FileStream& stream, const void* bytes, size_t size) {
    int32_t first = stream.writeInt32(int32_t(size));
    if (size > 0)
        keepFirstError(first, stream.write(bytes, 1, int32_t(size)));
    return first < 0 ? first : 0;
}

// A length and its bytes; -12 recorded for a length the file cannot hold.
int32_t readBytes(Qvc_FileStream& stream, std::vector<uint8_t>& bytes) {
    int32_t size = 0;
    int32_t result = stream.readInt32(size);
    if (result < 0)
        return result;
    // Checked before the buffer is made, so a damaged length cannot cause a huge allocation: a
    // length of 500 with 200 bytes left is refused here.
    if (size < 0 || size > Qvc_PolygonEx::kMaxBytes || int64_t(size) > stream.remainingBytes())
        return setEngineError(kErrRead);
    try {
        bytes.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    if (size > 0 && (result = stream.read(bytes.data(), 1, size, 0)) < 0)
        return result;
    return 0;
}

} // namespace

Qvc_ShapeDef* Qvc_PolygonEx::clone() const {
    Qvc_PolygonEx* copy = qvtable::newRecord<Qvc_PolygonEx>();
    // Deleting null does nothing, so one branch serves a failed allocation and a failed copy.
    if (!copy || copy->copyPlugin(*this) < 0) {
        delete copy;
        setEngineError(kErrMemory);
        return nullptr;
    }
    return copy;
}

int32_t Qvc_PolygonEx::copyPlugin(const Qvc_PolygonEx& other) {
    if (&other == this)
        return 0;
    // These copies can run out of memory, so they come before copyPolygon; a failure in either
    // place leaves the whole object as it was.
    std::optional<std::string> newName, newText;
    std::vector<uint8_t> newData;
    try {
        newName = other.name;
        newText = other.secondText;
        newData = other.data;
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    const int32_t result = copyPolygon(other);
    if (result < 0)
        return result;
    // From here on there are only an assignment and moves, which cannot fail.
    pluginId = other.pluginId;
    name = std::move(newName);
    secondText = std::move(newText);
    data = std::move(newData);
    return 0;
}

// ---- The plug-in's fields ----------------------------------------------------------------------

int32_t Qvc_PolygonEx::setPlugin(int32_t id, const char* newName, const char* newText,
                                 const char* dataFile) {
    pluginId = id;
    try {
        name = newName ? boundedText(newName) : std::optional<std::string>(qvtext::sj("名称なし"));
        secondText = boundedText(newText);
    } catch (const std::bad_alloc&) {
        // The name may already be the new one when the second text fails, so both are dropped
        // rather than left mixed; the new id stays.
        name.reset();
        secondText.reset();
        data.clear();
        return setEngineError(kErrMemory);
    }
    // The old data goes before the file is looked at, so each early return below leaves none.
    data.clear();
    data.shrink_to_fit();
    if (!dataFile)
        return 0;
    // A file that cannot be read leaves no data and no error.
    const int64_t size = qvpath::fileSize(dataFile);
    if (size <= 0)
        return 0;
    if (size > kMaxBytes)
        return setEngineError(kErrRead);
    Qvc_FileStream in(dataFile, "rb");
    if (!in.isOpen())
        return 0;
    // Read into a local first, so that a failed read leaves the data empty rather than partly
    // filled.
    std::vector<uint8_t> bytes;
    try {
        bytes.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    if (in.read(bytes.data(), 1, int32_t(size), 0) < 0)
        return 0;
    data = std::move(bytes);
    return 0;
}

int32_t Qvc_PolygonEx::getPlugin(int32_t& id, const char*& outName, const char*& outText,
                                 const char* dataFile) const {
    id = pluginId;
    // The pointers lead into this object's own strings and hold only until the texts are next
    // changed or the object is destroyed.
    outName = name ? name->c_str() : nullptr;
    outText = secondText ? secondText->c_str() : nullptr;
    if (!dataFile)
        return 0;
    if (!qvpath::writeFileAtomically(dataFile, data.data(), data.size()))
        return setEngineError(kErrWrite);
    return 0;
}

// ---- Scene file --------------------------------------------------------------------------------

int32_t Qvc_PolygonEx::writePlugin(Qvc_FileStream& stream) const {
    int32_t first = stream.writeInt32(pluginId);
    // loadFile makes the same test on the id to know whether the three fields follow. Id 7, name
    // "AB", no second text and 3 data bytes give 7, 2, "AB", 0, 3, the bytes, then the spares.
    if (pluginId > 0) {
        keepFirstError(first, name ? writeBytes(stream, name->data(), name->size())
                                   : writeBytes(stream, nullptr, 0));
        keepFirstError(first, secondText
                                  ? writeBytes(stream, secondText->data(), secondText->size())
                                  : writeBytes(stream, nullptr, 0));
        keepFirstError(first, writeBytes(stream, data.data(), data.size()));
    }
    for (int i = 0; i < 3; ++i)
        keepFirstError(first, stream.writeInt32(-1));
    return first < 0 ? first : 0;
}

int32_t Qvc_PolygonEx::saveFilePlain(Qvc_FileStream& stream) const {
    // The plug-in fields follow the polygon's record in this form too: the reader expects them
    // in either form, and without them every record behind this one would be misread.
    int32_t first = Qvc_Polygon::saveFilePlain(stream);
    keepFirstError(first, writePlugin(stream));
    return first < 0 ? first : 0;
}

int32_t Qvc_PolygonEx::saveFile(Qvc_FileStream& stream) const {
    int32_t first = stream.beginBlock(9);
    stream.traceName("Qvc_PolygonEx::saveFile1");
    keepFirstError(first, Qvc_Polygon::saveFile(stream));
    keepFirstError(first, writePlugin(stream));
    stream.traceName("Qvc_PolygonEx::saveFile2");
    // Reached after a failed write too, so the block opened above is always closed.
    keepFirstError(first, stream.endBlock(9));
    return first < 0 ? first : 0;
}

int32_t Qvc_PolygonEx::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_PolygonEx::loadFile1");
    // On success this has already replaced the geometry; a failure further down keeps only the
    // plug-in fields as they were.
    int32_t result = Qvc_Polygon::loadFile(stream);
    if (result < 0)
        return result;
    int32_t id = 0;
    if ((result = stream.readInt32(id)) < 0)
        return result;
    // Everything is read and checked before the fields change.
    std::vector<uint8_t> nameBytes, textBytes, dataBytes;
    if (id > 0 && ((result = readBytes(stream, nameBytes)) < 0 ||
                   (result = readBytes(stream, textBytes)) < 0 ||
                   (result = readBytes(stream, dataBytes)) < 0))
        return result;
    // The values are ignored but must be consumed, or the next record would be read from the wrong
    // place.
    for (int i = 0; i < 3; ++i) {
        int32_t spare = 0;
        if ((result = stream.readInt32(spare)) < 0)
            return result;
    }
    stream.traceName("Qvc_PolygonEx::loadFile2");
    stream.resync(1);

    std::optional<std::string> newName, newText;
    try {
        // An empty text and an absent one are both stored as length 0, so an empty name comes back
        // as none.
        if (!nameBytes.empty())
            newName.emplace(nameBytes.begin(), nameBytes.end());
        if (!textBytes.empty())
            newText.emplace(textBytes.begin(), textBytes.end());
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    pluginId = id > 0 ? id : -1;
    name = std::move(newName);
    secondText = std::move(newText);
    data = std::move(dataBytes);
    return 0;
}
