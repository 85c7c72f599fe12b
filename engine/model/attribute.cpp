/*
 * Keeps the text attributes of models, each with a list of object names, in one table and moves
 * them to and from scene files. The index map serves both directions: while saving it leads from
 * table index to file index, while loading from file index to table index, so entries of one use
 * must not be left for the other. A counter of records written and read supplies the next file
 * index. Loading fills a record aside and takes a table slot only once every field has been read.
 * The last functions walk a parts subtree and print the texts of the included attributes.
 */
#include "model/attribute.h"

#include "base/filestream.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/searchpath.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Counts the records written and also those loaded. fileIndexOf gives out the counter plus 1, so
// resetting it in the middle of a save would hand out the same file index twice.
int32_t gWritten = 0;

// Positive results count as success; the first negative one stays whatever follows.
void keepFirstError(int32_t& first, int32_t result) {
    if (first >= 0 && result < 0)
        first = result;
}

// When the last engine error is already kErrRead, it is passed on without being set a second time.
int32_t reportReadFailure() {
    return engineLastError() == kErrRead ? kErrRead : setEngineError(kErrRead);
}

// Frees the first count names and then the array itself. A null array is fine with count 0, as is
// a null name.
void freeNames(char** names, uint16_t count) {
    for (uint16_t k = 0; k < count; ++k)
        delete[] names[k];
    delete[] names;
}

// Name copies and arrays come from the table allocator, so that tests can make them fail.
char* copyName(const char* name) {
    // A null name is copied as the empty text, so null from this function means only that memory
    // ran out.
    const std::size_t n = name ? std::strlen(name) : 0;
    char* copy = qvtable::newArray<char>(n + 1).release();
    if (copy) {
        if (n > 0)
            std::memcpy(copy, name, n);
        copy[n] = '\0';
    }
    return copy;
}

char** newNameArray(std::size_t count) {
    char** names = qvtable::newArray<char*>(count).release();
    if (names)
        for (std::size_t k = 0; k < count; ++k)
            names[k] = nullptr;
    return names;
}

// The name as written into a file: without the search path entry that begins it.
const char* storedObjectName(const char* name) {
    int32_t length = 0;
    if (findSearchPathPrefix(name, nullptr, nullptr, &length) == 1)
        return name + length;
    return name;
}

// The attribute's file index: its index-map entry, given now (the next one after the counter)
// when the save driver has not numbered it; -1 for an attribute outside the table.
int32_t fileIndexOf(const Qvc_Attribute& attribute) {
    const int32_t n = attribute.ownIndex;
    // The address is compared too, because a record outside the table may carry an index that
    // belongs to another attribute.
    if (!isAttributeIndex(n) || getAttribute(n) != &attribute)
        return -1;
    int32_t fileIndex = getAttributeIndexMap(n);
    // An entry of 0 or more counts as already given. With the counter at 4, an attribute without
    // an entry gets file index 5, and writeFields then raises the counter to 5.
    if (fileIndex < 0) {
        fileIndex = gWritten + 1;
        setAttributeIndexMap(n, fileIndex);
    }
    return fileIndex;
}

int32_t writeFields(const Qvc_Attribute& attribute, Qvc_FileStream& stream) {
    int32_t first = 0;
    const int32_t fileIndex = fileIndexOf(attribute);
    keepFirstError(first, stream.writeInt32(fileIndex));
    if (fileIndex < 0)
        return first; // read back as a model without attribute
    // The field is written whole; past the terminator it holds zeros only.
    char field[kAttributeTextBytes] = {};
    // At most kAttributeTextBytes - 1 characters are copied, so the last byte of the field stays
    // zero even for a text without a terminator.
    std::memcpy(field, attribute.text, strnlen(attribute.text, kAttributeTextBytes - 1));
    keepFirstError(first, stream.writeInt32(kAttributeTextBytes));
    keepFirstError(first, stream.write(field, 1, kAttributeTextBytes));
    keepFirstError(first, stream.writeInt32(attribute.include));
    // The count goes out as a signed 16-bit word and readFields casts it back: 40000 is stored as
    // -25536 and read as 40000 again.
    keepFirstError(first, stream.writeInt16(static_cast<int16_t>(attribute.objectCount)));
    for (uint16_t k = 0; k < attribute.objectCount; ++k) {
        const char* name = storedObjectName(attribute.objects[k]);
        const int32_t length = static_cast<int32_t>(std::strlen(name));
        keepFirstError(first, stream.writeInt32(length));
        if (length > 0)
            keepFirstError(first, stream.write(name, 1, length));
    }
    for (int k = 0; k < 3; ++k)
        keepFirstError(first, stream.writeInt32(-1));
    // Reached after failed writes too, but not for an attribute without a file index, which uses
    // up no number.
    ++gWritten;
    return first;
}

// The fields of a record after its file index, read into the attribute.
int32_t readFields(Qvc_FileStream& stream, Qvc_Attribute& attribute) {
    int32_t length = 0;
    if (stream.readInt32(length) < 0)
        return reportReadFailure();
    // A length equal to the whole field is valid, since writeFields always stores it whole. The
    // buffer is therefore one byte longer, which keeps the text terminated.
    if (length < 0 || length > kAttributeTextBytes || length > stream.remainingBytes())
        return setEngineError(kErrRead);
    char field[kAttributeTextBytes + 1] = {};
    if (length > 0 && stream.read(field, 1, length, 0) < 0)
        return reportReadFailure();
    attribute.setText(field);
    int32_t include = 0;
    if (stream.readInt32(include) < 0)
        return reportReadFailure();
    attribute.setInclude(include);
    int16_t stored = 0;
    if (stream.readInt16(stored) < 0)
        return reportReadFailure();
    const uint16_t count = static_cast<uint16_t>(stored);
    // Each name takes at least its 4-byte length.
    if (int64_t(count) * 4 > stream.remainingBytes())
        return setEngineError(kErrRead);
    for (uint16_t k = 0; k < count; ++k) {
        int32_t nameLength = 0;
        if (stream.readInt32(nameLength) < 0)
            return reportReadFailure();
        if (nameLength < 0 || nameLength > stream.remainingBytes())
            return setEngineError(kErrRead);
        std::string name(static_cast<std::size_t>(nameLength), '\0');
        if (nameLength > 0 && stream.read(name.data(), 1, nameLength, 0) < 0)
            return reportReadFailure();
        // Cuts the name at the first zero byte within the stored length, so that the search path
        // lookup gets the same text that addObject will copy.
        name.resize(strnlen(name.c_str(), name.size()));
        resolveOnSearchPath(name, nullptr, nullptr);
        if (const int32_t result = attribute.addObject(name.c_str()); result < 0)
            return result;
    }
    for (int k = 0; k < 3; ++k) {
        int32_t spare = 0;
        if (stream.readInt32(spare) < 0)
            return reportReadFailure();
    }
    return 0;
}

} // namespace

// ---- The attribute record -----------------------------------------------------------------------

Qvc_Attribute::~Qvc_Attribute() {
    clearText();
    clearObjects();
}

// Leaves the object list alone, so the record must not hold names from an earlier use that still
// count.
void Qvc_Attribute::init(int32_t index) {
    ownIndex = index;
    std::memset(text, 0, sizeof text);
    include = 0;
}

// The field is cleared first, so no rest of a longer old text stays behind the terminator. For the
// same reason value must not point into text itself.
void Qvc_Attribute::setText(const char* value) {
    std::memset(text, 0, sizeof text);
    copyText(text, value, sizeof text);
}

// The index is given up only when the record holds nothing more. clearText and clearObjects each
// check the other half, so whichever runs last sets ownIndex to -1.
void Qvc_Attribute::clearText() {
    std::memset(text, 0, sizeof text);
    include = 0;
    if (objectCount == 0)
        ownIndex = -1;
}

void Qvc_Attribute::clearObjects() {
    freeNames(objects, objectCount);
    objects = nullptr;
    objectCount = 0;
    if (text[0] == '\0')
        ownIndex = -1;
}

// The list grows by one through a new array that takes over the old name pointers. Both
// allocations are made before anything is changed, so on failure the old list remains whole.
int32_t Qvc_Attribute::addObject(const char* name) {
    // objectCount has 16 bits; a further name after 65535 would wrap it to 0 and lose the list.
    if (objectCount == UINT16_MAX)
        return setEngineError(kErrMemory);
    char* copy = copyName(name);
    char** names = copy ? newNameArray(objectCount + 1u) : nullptr;
    if (!copy || !names) {
        delete[] copy;
        delete[] names;
        return setEngineError(kErrMemory);
    }
    for (uint16_t k = 0; k < objectCount; ++k)
        names[k] = objects[k];
    names[objectCount] = copy;
    delete[] objects;
    objects = names;
    ++objectCount;
    return 0;
}

// Text, include and names are copied, but ownIndex stays, since it tells this record's own place
// in the table. When memory runs out, the text and include are already the new ones and the list
// is empty.
int32_t Qvc_Attribute::copyFrom(const Qvc_Attribute& source) {
    // Without this test a copy onto itself would free the very names it is about to read.
    if (&source == this)
        return 0;
    std::memcpy(text, source.text, sizeof text);
    include = source.include;
    freeNames(objects, objectCount);
    objects = nullptr;
    objectCount = 0;
    if (source.objectCount == 0)
        return 0;
    char** names = newNameArray(source.objectCount);
    if (!names)
        return setEngineError(kErrMemory);
    for (uint16_t k = 0; k < source.objectCount; ++k) {
        names[k] = copyName(source.objects[k]);
        if (!names[k]) {
            // Only the k names before the failed one exist.
            freeNames(names, k);
            return setEngineError(kErrMemory);
        }
    }
    objects = names;
    objectCount = source.objectCount;
    return 0;
}

int32_t Qvc_Attribute::saveFile(Qvc_FileStream& stream) {
    int32_t first = 0;
    keepFirstError(first, stream.beginBlock(9));
    stream.traceName("Qvc_Attribute::saveFile1");
    keepFirstError(first, writeFields(*this, stream));
    stream.traceName("Qvc_Attribute::saveFile2");
    keepFirstError(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_Attribute::saveFilePlain(Qvc_FileStream& stream) {
    return writeFields(*this, stream);
}

// Returns the table index of the new attribute, -1 when the model has none, or the code of an
// error. Only -1 is valid as a negative file index; any other is treated as damage.
int32_t Qvc_Attribute::loadFile(Qvc_FileStream& stream, int32_t model) {
    stream.resync(1);
    stream.traceName("Qvc_Attribute::loadFile1");
    int32_t fileIndex = 0;
    if (stream.readInt32(fileIndex) < 0)
        return reportReadFailure();
    if (fileIndex == -1) {
        stream.traceName("Qvc_Attribute::loadFile2");
        stream.resync(1);
        return -1;
    }
    if (fileIndex < 0)
        return setEngineError(kErrRead);

    // The fields are read aside, so that a damaged record leaves no attribute behind.
    Qvc_Attribute read;
    if (const int32_t result = readFields(stream, read); result < 0)
        return result;
    stream.traceName("Qvc_Attribute::loadFile2");
    stream.resync(1);

    const int32_t n = createAttribute();
    if (n < 0)
        return engineLastError() == kErrMemory ? kErrMemory : setEngineError(kErrTableFull);
    // Records the way from file index to table index: a record with file index 5 that lands in
    // slot 2 gives entry 5 the value 2. If that fails, the slot just taken is given back.
    if (!setAttributeIndexMap(fileIndex, n)) {
        attributeTable().erase(n);
        return engineLastError() == kErrMemory ? kErrMemory : setEngineError(kErrRead);
    }
    Qvc_Attribute* attribute = getAttribute(n);
    std::memcpy(attribute->text, read.text, sizeof attribute->text);
    attribute->include = read.include;
    // The names change owner here without being copied. The list of read is emptied below,
    // otherwise its destructor would free names that the table now holds.
    attribute->objects = read.objects;
    attribute->objectCount = read.objectCount;
    read.objects = nullptr;
    read.objectCount = 0;
    setAttributeOwner(n, model);
    ++gWritten;
    return n;
}

// ---- The attribute table ------------------------------------------------------------------------

AttributeTable& attributeTable() {
    static AttributeTable table(kAttributeTableStep);
    return table;
}

bool isAttributeIndex(int32_t n) {
    return attributeTable().holds(n);
}

Qvc_Attribute* getAttribute(int32_t n) {
    return attributeTable().at(n);
}

// Column 0 of the table holds the owning model. The test is for the range only, not for whether
// the slot is in use.
int32_t getAttributeOwner(int32_t n) {
    return attributeTable().inRange(n) ? attributeTable().column<0>(n) : -1;
}

void setAttributeOwner(int32_t n, int32_t model) {
    if (attributeTable().inRange(n))
        attributeTable().column<0>(n) = model;
}

bool initAttributeTable(uint16_t n) {
    // Reset before the allocation, so the counter is 0 even when that fails.
    gWritten = 0;
    return attributeTable().allocate(n);
}

void freeAttributeTable() {
    attributeTable().free();
    gWritten = 0;
}

int32_t createAttribute() {
    const int32_t n = attributeTable().create(kAttributeTableStep);
    if (n >= 0)
        attributeTable().at(n)->init(n);
    return n;
}

int32_t growAttributeTable() {
    return attributeTable().grow(kAttributeTableStep);
}

bool setAttributeIndexMap(int32_t n, int32_t value) {
    return attributeTable().setIndexMap(n, value);
}

int32_t getAttributeIndexMap(int32_t n) {
    return attributeTable().indexMap(n);
}

int32_t attributesWrittenCounter() {
    return gWritten;
}

void setAttributesWrittenCounter(int32_t count) {
    gWritten = count;
}

// Both directions must agree. If attribute 3 names model 7 as owner but model 7 refers to
// attribute 5, the result is -1.
int32_t attachedModel(int32_t attribute) {
    const int32_t owner = getAttributeOwner(attribute);
    const Qvc_Model* model = getModel(owner);
    return model && model->attributeIndex == attribute ? owner : -1;
}

// ---- The parts subtree and the attribute totals ---------------------------------------------

void visitPartsSubtree(int32_t parts, const std::function<void(int32_t, Qvc_Parts&)>& visit) {
    if (!isPartsIndex(parts))
        return;
    // A parts met twice (a damaged tree) is not visited again, so that the walk ends.
    std::vector<bool> seen(partsTable().capacity(), false);
    std::vector<int32_t> pending{parts};
    while (!pending.empty()) {
        const int32_t p = pending.back();
        pending.pop_back();
        Qvc_Parts* record = getParts(p);
        // The record is tested first, so an index without a parts is not used to reach into the
        // marks.
        if (!record || seen[std::size_t(p)])
            continue;
        seen[std::size_t(p)] = true;
        visit(p, *record);
        // Pushed from last to first, so that they are popped in order: children 4, 7, 9 go on as
        // 9, 7, 4, and 4 is visited next with its whole subtree before 7.
        for (uint16_t k = record->childCount; k > 0; --k)
            pending.push_back(record->children[k - 1]);
    }
}

// Writes one line for each parts, so a model shown by three parts appears three times. A failed
// write does not stop the walk; it only makes the result false.
bool writeAttributeTotals(int32_t parts, FILE* file) {
    bool ok = true;
    visitPartsSubtree(parts, [&](int32_t, Qvc_Parts& record) {
        const Qvc_Model* model = getModel(record.modelIndex);
        const Qvc_Attribute* attribute = model ? getAttribute(model->attributeIndex) : nullptr;
        if (!attribute || attribute->include != 1)
            return;
        // Left-justified, so that the modeller's fixed columns start right behind the quote.
        if (std::fprintf(file, "\"%-256.256s\"\r\n", attribute->text) < 0)
            ok = false;
    });
    return ok;
}
