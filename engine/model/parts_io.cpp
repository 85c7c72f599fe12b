// The parts record in scene and part files: the framed layout of format 9 and 10, the plain
// layout of format 8, and one reader for both. Each record holds its subtree; route and sensor
// targets travel as file indexes of the parts index map and are turned back into table indexes
// once the whole tree has been read.
#include "base/filestream.h"
#include "base/table.h"
#include "engine.h"
#include "model.h"
#include "model/modeldeletion.h"
#include "parts.h"
#include "partstable.h"
#include "sensor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The parts read since the last top-level read began, for mapping their targets afterwards.
std::vector<int32_t> gPartsRead;
int32_t gReadDepth = 0;
int32_t gSaveDepth = 0;

struct DepthCount {
    explicit DepthCount(int32_t& depth) : depth_(depth) { ++depth_; }
    ~DepthCount() { --depth_; }
    int32_t& depth_;
};

void keepFirst(int32_t& first, int32_t result) {
    if (first == 0 && result < 0)
        first = result;
}

int32_t writeCountedText(Qvc_FileStream& stream, const char* text) {
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    int32_t first = 0;
    keepFirst(first, stream.writeInt32(length));
    if (length > 0)
        keepFirst(first, stream.write(text, 1, length));
    return first;
}

int32_t writeCountedBytes(Qvc_FileStream& stream, const uint8_t* bytes, int32_t length) {
    int32_t first = 0;
    keepFirst(first, stream.writeInt32(bytes ? length : 0));
    if (bytes && length > 0)
        keepFirst(first, stream.write(bytes, 1, length));
    return first;
}

// A damaged record: -12, reported once (the stream has already reported a short read).
int32_t damaged() {
    if (engineLastError() == kErrRead)
        return kErrRead;
    return setEngineError(kErrRead);
}

// An int32 length, then that many bytes, bounded by the file. The bytes, terminated, in `out`.
bool readCountedBytes(Qvc_FileStream& stream, std::string& out) {
    int32_t length = 0;
    if (stream.readInt32(length) < 0 || length < 0 || length > stream.remainingBytes())
        return false;
    out.assign(std::size_t(length), '\0');
    return length == 0 || stream.read(out.data(), 1, length, 0) >= 0;
}

// A heap copy of the bytes with a terminator; null for none. False when memory runs out.
bool keepBytes(const std::string& bytes, char*& out) {
    out = nullptr;
    if (bytes.empty())
        return true;
    out = qvtable::newArray<char>(bytes.size() + 1).release();
    if (!out)
        return false;
    std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = '\0';
    return true;
}

// The file index a parts is written under. A parts the save driver left unnumbered takes the
// next index above every one given so far, so that its record can always be read back.
int32_t fileIndexFor(int32_t parts) {
    const PartsTable& table = partsTable();
    if (!table.inRange(parts))
        return -1;
    if (table.indexMap(parts) >= 0)
        return table.indexMap(parts);
    int32_t next = 0;
    for (uint16_t n = 0; n < table.capacity(); ++n)
        next = std::max(next, table.indexMap(n) + 1);
    setPartsIndexMap(parts, next);
    return next;
}

int32_t routeFileIndex(int32_t target) {
    return partsTable().inRange(target) ? getPartsIndexMap(target) : -1;
}

int32_t saveParts(Qvc_Parts& parts, Qvc_FileStream& stream, bool framed) {
    DepthCount saving(gSaveDepth);
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return setEngineError(kErrWrite);
    // A top parts the driver did not number gives its subtree the file indexes of its walk, so
    // that routes within the subtree are kept.
    if (gSaveDepth == 1 && partsTable().inRange(parts.ownIndex) &&
        getPartsIndexMap(parts.ownIndex) < 0)
        numberPartsForSave(parts.ownIndex);

    int32_t first = 0;
    if (framed) {
        keepFirst(first, stream.beginBlock(9));
        stream.traceName("Qvc_Parts::saveFile1");
    }
    keepFirst(first, stream.writeInt32(fileIndexFor(parts.ownIndex)));
    keepFirst(first, writeCountedText(stream, parts.name));
    keepFirst(first, writeCountedText(stream, parts.comment));
    keepFirst(first, stream.writeInt32(parts.displaySwitch));
    keepFirst(first,
              framed ? parts.placement.saveFile(stream) : parts.placement.saveFilePlain(stream));

    // Only routes to parts that are written with this file can be read back.
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < parts.routeCount; ++i)
        if (const int32_t f = routeFileIndex(parts.routes[i]); f != -1)
            kept.push_back(f);
    keepFirst(first, stream.writeInt32(int32_t(kept.size())));
    for (const int32_t f : kept)
        keepFirst(first, stream.writeInt32(f));

    if (Qvc_Model* model = getModel(parts.modelIndex)) {
        keepFirst(first, framed ? model->saveFile(stream) : model->saveFilePlain(stream));
    } else if (framed) {
        keepFirst(first, stream.beginBlock(9));
        stream.traceName("Qvc_Parts::saveFile1_special");
        keepFirst(first, stream.writeInt32(-1));
        stream.traceName("Qvc_Parts::saveFile2_special");
        keepFirst(first, stream.endBlock(9));
    } else {
        keepFirst(first, stream.writeInt32(-1));
    }

    std::vector<Qvc_Parts*> children;
    for (uint16_t i = 0; i < parts.childCount; ++i)
        if (Qvc_Parts* child = getParts(parts.children[i]); child && child != &parts)
            children.push_back(child);
    keepFirst(first, stream.writeInt16(int16_t(uint16_t(children.size()))));
    for (Qvc_Parts* child : children)
        keepFirst(first, saveParts(*child, stream, framed));

    keepFirst(first, stream.writeInt32(parts.sensorCount));
    for (int32_t i = 0; i < parts.sensorCount; ++i)
        keepFirst(first, framed ? parts.sensors[i]->saveFile(stream)
                                : parts.sensors[i]->saveFilePlain(stream));

    if (framed) {
        keepFirst(first, stream.writeInt32(parts.wizardId));
        if (parts.wizardId > 0) {
            keepFirst(first, writeCountedText(stream, parts.wizardName));
            keepFirst(first, writeCountedText(stream, parts.wizardText));
            keepFirst(first, writeCountedBytes(stream, parts.wizardData, parts.wizardDataLength));
        }
        keepFirst(first, stream.writeInt32(int32_t(parts.handleControl)));
        keepFirst(first, stream.writeInt32(parts.layerSwitch));
        keepFirst(first, stream.writeInt32(-1));
        stream.traceName("Qvc_Parts::saveFile2");
        keepFirst(first, stream.endBlock(9));
    } else {
        for (int i = 0; i < 4; ++i)
            keepFirst(first, stream.writeInt32(-1));
    }
    setPartsWrittenCounter(partsWrittenCounter() + 1);
    return first;
}

// What a failed read leaves: a new parts goes with its subtree; the root keeps its place and
// loses only what this read attached to it.
int32_t failRead(int32_t index, int32_t parent, uint16_t childrenBefore, bool modelRead,
                 int32_t code) {
    if (parent != -1) {
        if (isPartsIndex(index))
            deletePartsTree(index);
        return code;
    }
    Qvc_Parts* root = getParts(0);
    while (root && root->childCount > childrenBefore)
        deletePartsTree(root->children[root->childCount - 1]);
    if (root && modelRead) {
        const int32_t m = divorcePartsModel(0);
        if (isModelIndex(m) && getModelUserCount(m) == 0)
            deleteModel(m);
    }
    return code;
}

int32_t readParts(Qvc_FileStream& stream, int32_t parent) {
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return damaged();
    stream.resync(1);
    stream.traceName("Qvc_Parts::loadFile1");

    int32_t index = 0;
    if (parent != -1) {
        if (!isPartsIndex(parent))
            return setEngineError(kErrBadIndex);
        index = createParts();
        if (index < 0)
            return setEngineError(kErrTableFull);
    }
    Qvc_Parts* parts = getParts(index);
    const uint16_t childrenBefore = parts->childCount;
    bool modelRead = false;
    auto fail = [&](int32_t code) {
        return failRead(index, parent, childrenBefore, modelRead, code);
    };
    gPartsRead.push_back(index);

    int32_t fileIndex = -1;
    if (stream.readInt32(fileIndex) < 0 || fileIndex < -1)
        return fail(damaged());
    if (fileIndex >= 0 && !setPartsIndexMap(fileIndex, index))
        return fail(damaged());

    // A name longer than the field keeps its first 30 bytes.
    std::string text;
    if (!readCountedBytes(stream, text))
        return fail(damaged());
    copyText(parts->name, text.c_str(), 31);
    if (!readCountedBytes(stream, text))
        return fail(damaged());
    char* comment = nullptr;
    if (!keepBytes(text, comment))
        return fail(setEngineError(kErrMemory));
    delete[] parts->comment;
    parts->comment = comment;

    int32_t display = 1;
    if (stream.readInt32(display) < 0)
        return fail(damaged());
    parts->displaySwitch = display;
    parts->effectiveDisplay = display;

    if (parts->placement.loadFile(stream) < 0)
        return fail(damaged());
    stream.convertLength(parts->placement.location);

    if (stream.version() <= 3) {
        int32_t ignored = 0;
        for (int i = 0; i < 3; ++i)
            if (stream.readInt32(ignored) < 0)
                return fail(damaged());
    } else {
        int32_t count = 0;
        if (stream.readInt32(count) < 0 || count < 0 ||
            int64_t(count) * 4 > stream.remainingBytes())
            return fail(damaged());
        parts->clearRoutes();
        if (count > 0) {
            int32_t* list = qvtable::newArray<int32_t>(std::size_t(count)).release();
            if (!list)
                return fail(setEngineError(kErrMemory));
            for (int32_t i = 0; i < count; ++i)
                if (stream.readInt32(list[i]) < 0) {
                    delete[] list;
                    return fail(damaged());
                }
            // File indexes until the whole tree is read.
            parts->routes = list;
            parts->routeCount = count;
        }
    }

    // The model record attaches the model to this parts itself.
    if (index == 0 && parts->modelIndex >= 0)
        divorcePartsModel(0);
    const int32_t model = Qvc_Model::loadFile(stream, index);
    if (model < -1)
        return fail(model);
    modelRead = model >= 0;

    int16_t stored = 0;
    if (stream.readInt16(stored) < 0)
        return fail(damaged());
    const uint16_t childCount = uint16_t(stored);
    // Every parts record takes more than 4 bytes.
    if (int64_t(childCount) * 4 > stream.remainingBytes())
        return fail(damaged());
    for (uint16_t i = 0; i < childCount; ++i) {
        const int32_t child = readParts(stream, index);
        if (child < 0)
            return fail(child);
    }

    int32_t sensorCount = 0;
    if (stream.readInt32(sensorCount) < 0 || sensorCount < 0 ||
        int64_t(sensorCount) * 4 > stream.remainingBytes())
        return fail(damaged());
    // The root read again takes the file's sensors in place of its own.
    while (index == 0 && parts->sensorCount > 0)
        parts->deleteSensor(parts->sensorCount - 1);
    for (int32_t i = 0; i < sensorCount; ++i) {
        const int32_t at =
            parts->addSensor(parts->sensorCount, nullptr, {0, 0, 0}, {1, 1, 1}, 0, -1);
        if (at < 0)
            return fail(kErrMemory);
        if (parts->sensors[parts->sensorCount - 1]->loadFile(stream) < 0)
            return fail(damaged());
    }

    int32_t wizardId = -1;
    if (stream.readInt32(wizardId) < 0)
        return fail(damaged());
    if (wizardId > 0) {
        std::string wizard, second, data;
        if (!readCountedBytes(stream, wizard) || !readCountedBytes(stream, second) ||
            !readCountedBytes(stream, data))
            return fail(damaged());
        char* wizardName = nullptr;
        char* wizardText = nullptr;
        char* wizardData = nullptr;
        if (!keepBytes(wizard, wizardName) || !keepBytes(second, wizardText) ||
            !keepBytes(data, wizardData)) {
            delete[] wizardName;
            delete[] wizardText;
            delete[] wizardData;
            return fail(setEngineError(kErrMemory));
        }
        delete[] parts->wizardName;
        delete[] parts->wizardText;
        delete[] parts->wizardData;
        parts->wizardId = wizardId;
        parts->wizardName = wizardName;
        parts->wizardText = wizardText;
        parts->wizardData = reinterpret_cast<uint8_t*>(wizardData);
        parts->wizardDataLength = int32_t(data.size());
    }

    int32_t handle = -1, layer = 0, end = -1;
    if (stream.readInt32(handle) < 0 || stream.readInt32(layer) < 0 || stream.readInt32(end) < 0)
        return fail(damaged());
    if (handle >= 0)
        parts->handleControl = uint32_t(handle);
    parts->layerSwitch = layer == 1 ? 1 : 0;

    stream.traceName("Qvc_Parts::loadFile2");
    stream.resync(1);
    setPartsWrittenCounter(partsWrittenCounter() + 1);

    if (parent != -1) {
        if (getParts(parent)->addChild(index) < 0)
            return fail(kErrMemory);
        setPartsParent(index, parent);
        parts->setModified();
    }
    return index;
}

} // namespace

int32_t Qvc_Parts::saveFile(Qvc_FileStream& stream) {
    return saveParts(*this, stream, true);
}

int32_t Qvc_Parts::saveFilePlain(Qvc_FileStream& stream) {
    return saveParts(*this, stream, false);
}

int32_t Qvc_Parts::loadFile(Qvc_FileStream& stream, int32_t parent) {
    if (gReadDepth == 0)
        gPartsRead.clear();
    ++gReadDepth;
    const int32_t result = readParts(stream, parent);
    --gReadDepth;
    return result;
}

void numberPartsForSave(int32_t top) {
    std::vector<int32_t> pending{top};
    std::vector<bool> seen(partsTable().capacity(), false);
    int32_t next = 0;
    for (uint16_t n = 0; n < partsTable().capacity(); ++n)
        if (!isContainedIn(n, top))
            next = std::max(next, getPartsIndexMap(n) + 1);
    while (!pending.empty()) {
        const int32_t p = pending.back();
        pending.pop_back();
        const Qvc_Parts* parts = getParts(p);
        if (!parts || seen[std::size_t(p)])
            continue;
        seen[std::size_t(p)] = true;
        setPartsIndexMap(p, next++);
        for (int32_t i = parts->childCount - 1; i >= 0; --i)
            pending.push_back(parts->children[i]);
    }
}

void clearPartsIndexMap() {
    for (uint16_t n = 0; n < partsTable().capacity(); ++n)
        partsTable().setIndexMap(n, -1);
}

int32_t mapLoadedPartsTargets() {
    auto toTable = [](int32_t fileIndex) {
        const int32_t n = partsTable().inRange(fileIndex) ? getPartsIndexMap(fileIndex) : -1;
        return isPartsIndex(n) ? n : -1;
    };
    std::vector<bool> done(partsTable().capacity(), false);
    int32_t mapped = 0;
    for (const int32_t p : gPartsRead) {
        Qvc_Parts* parts = getParts(p);
        if (!parts || done[std::size_t(p)])
            continue;
        done[std::size_t(p)] = true;
        ++mapped;
        // A route or a sensor aimed at a parts the file does not hold is dropped or switched off.
        int32_t kept = 0;
        for (int32_t i = 0; i < parts->routeCount; ++i)
            if (const int32_t n = toTable(parts->routes[i]);
                n >= 0 && std::find(parts->routes, parts->routes + kept, n) == parts->routes + kept)
                parts->routes[kept++] = n;
        parts->routeCount = kept;
        if (kept == 0)
            parts->clearRoutes();
        for (int32_t i = 0; i < parts->sensorCount; ++i) {
            Qvc_Sensor* sensor = parts->sensors[i];
            if (sensor->target == -1)
                continue;
            const int32_t n = toTable(sensor->target);
            sensor->setTarget(n);
            if (n < 0)
                sensor->setType(kSensorOff);
        }
    }
    gPartsRead.clear();
    return mapped;
}
