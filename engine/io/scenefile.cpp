// Scene files (".qzm", ".hsd"): the whole scene or one part subtree behind the modeller's BMP
// thumbnail. The header, comment, format number, flags and embedded-file lists are written
// plain; format 10 frames the body in one level-9 block, format 8 writes it unframed.
//
// A save goes to a temporary file beside the target (a copy of what the target holds, the
// thumbnail) that replaces it when complete, so that a failed save leaves the file as it was. A
// failed load leaves the scene as it was: a part load removes what it added, a whole-scene load
// puts back the scene it started from, kept in a private snapshot file.
#include "io/scenefile.h"
#include "io/embeddedfiles.h"
#include "io/fileheader.h"
#include "io/usedfiles.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/units.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/light.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "paths/paths.h"
#include "runtime/runtime.h"
#include "view/viewtable.h"

#include "vendra.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

FreshSceneStart gFreshSceneStart = nullptr;

} // namespace

void setFreshSceneStart(FreshSceneStart start) {
    gFreshSceneStart = start;
}

namespace {

constexpr int32_t kErrNotScene = -2300;
constexpr int32_t kWriteOldFormat = 0x10;
constexpr int32_t kHighestKnownLevel = 10;
constexpr int32_t kBodyLevel = 9;
// Comments are a few lines of text; a longer length in a file is damage.
constexpr int32_t kMaxCommentLength = 1 << 20;

std::unique_ptr<Qvc_FileStream> openStream(const std::string& name, const char* mode, bool framed) {
    if (framed)
        return std::make_unique<Qvc_BlockStream>(name.c_str(), mode, kHighestKnownLevel);
    return std::make_unique<Qvc_FileStream>(name.c_str(), mode);
}

// ---- Saving --------------------------------------------------------------------------------

// The names of the image list: the used images in image-table order, then (format 10) the
// background image when it is switched on.
std::vector<std::string> imageListNames(bool framed) {
    std::vector<std::string> names;
    for (int32_t image : usedImages()) {
        const char* name = imageTable().at(image)->fileName;
        names.push_back(name ? name : "");
    }
    const Qvc_DrawInfo& info = drawInfo();
    if (framed && info.backImageSwitch && info.backImage.fileName())
        names.push_back(info.backImage.fileName());
    return names;
}

int32_t writeMinusOnes(Qvc_FileStream& stream, int count) {
    for (int k = 0; k < count; ++k)
        if (stream.writeInt32(-1) < 0)
            return kErrWrite;
    return 0;
}

int32_t writeBody(Qvc_FileStream& stream, int32_t parts, bool framed) {
    const bool whole = parts == 0;
    int32_t result = 0;
    if (framed && (result = stream.beginBlock(kBodyLevel)) < 0)
        return result;
    if ((result = stream.writeInt32(drawInfo().lengthUnit)) < 0)
        return result;
    setPartsWrittenCounter(0);
    Qvc_Parts* top = getParts(parts);
    if ((result = framed ? top->saveFile(stream) : top->saveFilePlain(stream)) < 0)
        return result;
    if ((result = writeMinusOnes(stream, 3)) < 0)
        return result;
    const Qvc_LightIndex& lights = lightIndex();
    if (whole)
        result = framed ? lights.saveFile(stream) : lights.saveFilePlain(stream);
    else
        result = framed ? lights.defaultSaveFile(stream) : lights.defaultSaveFilePlain(stream);
    if (result < 0)
        return result;
    const Qvc_ViewIndex& views = viewIndex();
    if (whole)
        result = framed ? views.saveFile(stream) : views.saveFilePlain(stream);
    else
        result = framed ? views.currentSaveFile(stream) : views.currentSaveFilePlain(stream);
    if (result < 0 || (result = writeMinusOnes(stream, 2)) < 0)
        return result;
    const Qvc_DrawInfo& info = drawInfo();
    if ((result = framed ? info.saveFile(stream) : info.saveFilePlain(stream)) < 0)
        return result;
    if (framed && (result = stream.endBlock(kBodyLevel)) < 0)
        return result;
    return 0;
}

int32_t writeScene(Qvc_FileStream& stream, int32_t parts, const char* comment, int32_t offset,
                   int32_t flags, bool framed) {
    if (stream.seek(offset, 0) < 0)
        return kErrSeek;
    const auto header = currentFileHeader();
    int32_t result = stream.write(header.data(), 1, kFileHeaderSize);
    const int32_t length = int32_t(std::strlen(comment));
    if (result >= 0)
        result = stream.writeInt32(length);
    if (result >= 0 && length > 0)
        result = stream.write(comment, 1, length);
    const int32_t format = framed ? 10 : 8;
    if (result >= 0)
        result = stream.writeInt32(format);
    stream.setVersion(format);
    const int32_t storedFlags = framed ? flags : flags & (kSceneImages | kSceneSounds);
    if (result >= 0)
        result = stream.writeInt32(storedFlags);
    if (result < 0)
        return result;
    const bool pack = framed && scenePacksEntries(flags);
    if ((flags & kSceneImages) &&
        (result = writeEmbeddedList(stream, imageListNames(framed), framed, pack)) < 0)
        return result;
    if ((flags & kSceneSounds) &&
        (result = writeEmbeddedList(stream, usedSoundFiles(false), framed, pack)) < 0)
        return result;
    return writeBody(stream, parts, framed);
}

// The first `offset` bytes of the target (the caller's thumbnail; zeros where the target is
// shorter) as the start of its replacement.
bool copyHead(qvpath::ReplacingFile& replacement, int32_t offset) {
    const int in = ::open(replacement.target().c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0 && errno != ENOENT)
        return false;
    bool ok = true;
    char buffer[65536];
    for (int64_t left = offset; ok && left > 0;) {
        const std::size_t want = std::size_t(std::min<int64_t>(left, int64_t(sizeof buffer)));
        ssize_t got = in >= 0 ? ::read(in, buffer, want) : 0;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) {
            std::memset(buffer, 0, want);
            got = ssize_t(want);
        }
        ok = replacement.write(buffer, std::size_t(got));
        left -= got;
    }
    if (in >= 0)
        ::close(in);
    return ok;
}

// ---- Loading -------------------------------------------------------------------------------

struct LoadHeader {
    int32_t format = 0;
    int32_t flags = 0;
    bool hasFlags = false;
    std::string comment;
};

int32_t readHeader(Qvc_FileStream& stream, int32_t offset, LoadHeader& header) {
    if (stream.seek(offset, 0) < 0 || stream.seek(kFileHeaderSize, 1) < 0)
        return kErrSeek;
    int32_t length = 0;
    if (stream.readInt32(length) < 0)
        return kErrRead;
    if (length < 0 || length > kMaxCommentLength || length > stream.remainingBytes())
        return setEngineError(kErrRead);
    header.comment.assign(std::size_t(length), '\0');
    if (length > 0 && stream.read(header.comment.data(), 1, length, 0) < 0)
        return kErrRead;
    if (stream.readInt32(header.format) < 0)
        return kErrRead;
    if (header.format < 0 || header.format > 10)
        return kErrNotScene;
    stream.setVersion(header.format);
    if (header.format >= 3) {
        if (stream.readInt32(header.flags) < 0)
            return kErrRead;
        header.hasFlags = true;
    }
    return 0;
}

// After the tree: three -1 words, then for a whole scene the unit, lights, views, two -1 words
// and the drawing settings.
int32_t readRest(Qvc_FileStream& stream, int32_t parts, int32_t unit) {
    int32_t result = 0;
    for (int k = 0; k < 3; ++k) {
        int32_t ignored = 0;
        if (stream.readInt32(ignored) < 0)
            return kErrRead;
    }
    if (parts == -1) {
        // The file's scene brings its own unit, lights, views and drawing settings.
        if (unit <= 3)
            drawInfo().lengthUnit = unit;
        if ((result = lightIndex().loadFile(stream)) < 0 ||
            (result = viewIndex().loadFile(stream)) < 0)
            return result;
        for (int k = 0; k < 2; ++k) {
            int32_t ignored = 0;
            if (stream.readInt32(ignored) < 0)
                return kErrRead;
        }
        if ((result = drawInfo().loadFile(stream)) < 0)
            return result;
    }
    stream.resync(1);
    return 0;
}

int32_t readScene(Qvc_FileStream& stream, int32_t parts, int32_t offset, LoadHeader& header) {
    int32_t result = readHeader(stream, offset, header);
    if (result < 0)
        return result;
    if (header.hasFlags && (header.flags & kSceneImages) && (result = readEmbeddedList(stream)) < 0)
        return result;
    if (header.hasFlags && (header.flags & kSceneSounds) && (result = readEmbeddedList(stream)) < 0)
        return result;
    stream.resync(1);
    int32_t unit = 0;
    if (stream.readInt32(unit) < 0)
        return kErrRead;
    if (unit < 0 || unit >= kUnitCount)
        return setEngineError(kErrRead);
    stream.setFileUnit(unit);

    setPartsWrittenCounter(0);
    const int32_t top = Qvc_Parts::loadFile(stream, parts);
    if (top < 0)
        return top < -1 ? top : kErrRead;
    // Routes and sensor targets of the parts read are file indexes until the whole tree is in.
    if (header.format > 3)
        mapLoadedPartsTargets();
    if ((result = readRest(stream, parts, unit)) < 0) {
        // The tree is in but the file ends badly: what the load added goes again.
        if (parts != -1)
            deletePartsTree(top);
        return result;
    }
    return top;
}

// The scene as it stood before a whole-scene load, to put back when the load fails.
class SceneSnapshot {
public:
    SceneSnapshot() {
        const std::string folder = qvruntime::programSubFolder("~qztmp");
        if (folder.empty())
            return;
        path_ = qvpath::join(folder, "~snapshot" + std::to_string(::getpid()) + ".qzm");
        fileSystemPath_ = qvpath::toFileSystem(path_);
        Qvc_BlockStream stream(path_.c_str(), "wb", kHighestKnownLevel);
        markUsedItems(0, true);
        saved_ = stream.isOpen() && writeScene(stream, 0, "", 0, 0, true) >= 0;
        clearEngineError();
    }
    // Allocates nothing: it also runs while a failed allocation unwinds the load.
    ~SceneSnapshot() {
        if (!fileSystemPath_.empty())
            ::unlink(fileSystemPath_.c_str());
    }
    SceneSnapshot(const SceneSnapshot&) = delete;
    SceneSnapshot& operator=(const SceneSnapshot&) = delete;

    bool saved() const { return saved_; }

    // A fresh scene with the snapshot read back into it.
    void restore() {
        if (!saved_)
            return;
        if (gFreshSceneStart)
            gFreshSceneStart();
        resetIndexMapsForLoad();
        Qvc_BlockStream stream(path_.c_str(), "rb", kHighestKnownLevel);
        LoadHeader header;
        readScene(stream, -1, 0, header);
    }

private:
    std::string path_;
    std::string fileSystemPath_;
    bool saved_ = false;
};

int32_t loadInto(const std::string& name, int32_t parts, int32_t offset, LoadHeader& header) {
    resetIndexMapsForLoad();
    Qvc_BlockStream stream(name.c_str(), "rb", kHighestKnownLevel);
    if (!stream.isOpen())
        return setEngineError(kErrOpen);
    if (parts != -1)
        stream.setConvertLengths(1);
    return readScene(stream, parts, offset, header);
}

} // namespace

int32_t saveSceneFile(int32_t parts, const char* fileName, const char* comment, int32_t offset,
                      int32_t flags) {
    if (!isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    const bool framed = (flags & kWriteOldFormat) == 0;
    markUsedItems(parts, framed);

    if (!fileName || !*fileName)
        return setEngineError(kErrOpen);
    if (offset < 0)
        return setEngineError(kErrSeek);
    qvpath::ReplacingFile replacement(qvpath::toFileSystem(fileName));
    if (!replacement.isOpen() || !copyHead(replacement, offset) || !replacement.close())
        return setEngineError(kErrOpen);
    const std::string temporaryName = qvpath::fromFileSystem(replacement.temporary());
    int32_t result = 0;
    {
        std::unique_ptr<Qvc_FileStream> stream = openStream(temporaryName, "ab+", framed);
        if (!stream->isOpen())
            result = setEngineError(kErrOpen);
        else
            result = writeScene(*stream, parts, comment ? comment : "", offset, flags, framed);
        if (result >= 0 && std::fflush(stream->file()) != 0)
            result = setEngineError(kErrWrite);
    }
    if (result >= 0 && !replacement.commit())
        result = setEngineError(kErrWrite);
    return result < 0 ? result : 0;
}

int32_t loadSceneFile(int32_t parts, const char* fileName, std::string* comment, int32_t offset,
                      int32_t* flags) {
    if (parts != -1 && !isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    const std::string name = fileName ? fileName : "";
    if (!fileExists(name.c_str()))
        return setEngineError(kErrOpen);

    std::unique_ptr<SceneSnapshot> snapshot;
    if (parts == -1)
        snapshot = std::make_unique<SceneSnapshot>();
    LoadHeader header;
    const int32_t result = loadInto(name, parts, offset, header);
    if (result < 0) {
        if (snapshot)
            snapshot->restore();
        return result;
    }
    if (comment)
        *comment = header.comment;
    if (flags && header.hasFlags)
        *flags = header.flags;
    return parts == -1 ? 0 : result;
}

int32_t readFileComment(const char* fileName, int32_t offset, FileComment& found) {
    found = FileComment{};
    Qvc_FileStream stream(fileName, "rb");
    if (!stream.isOpen())
        return setEngineError(kErrOpen);
    found.opened = true;
    char text[kFileHeaderSize + 1] = {};
    if (stream.seek(offset, 0) < 0)
        return kErrSeek;
    if (stream.read(text, 1, kFileHeaderSize, 0) < 0)
        return kErrRead;
    found.header = text;
    int32_t length = 0, format = 0;
    if (stream.readInt32(length) < 0 || length < 0 || length > kMaxCommentLength ||
        length > stream.remainingBytes())
        return kErrRead;
    if (length > 0) {
        std::string read(std::size_t(length), '\0');
        if (stream.read(read.data(), 1, length, 0) < 0)
            return kErrRead;
        found.comment = read.c_str();
    }
    if (stream.readInt32(format) < 0)
        return kErrRead;
    return uint32_t(format) <= 10 ? format : kErrNotScene;
}

int32_t saveThumbnail(const char* source, const char* target) {
    FILE* in = qvpath::openFile(source, "rb");
    if (!in)
        return setEngineError(kErrOpen);
    uint8_t field[4] = {};
    const bool sized = std::fseek(in, 2, SEEK_SET) == 0 && std::fread(field, 1, 4, in) == 4;
    std::fseek(in, 0, SEEK_SET);
    // A thumbnail shorter than its size field says gives what there is.
    std::vector<char> bytes;
    if (sized) {
        uint32_t length = loadLittleEndian32(field);
        char buffer[1024];
        while (length > 0) {
            const std::size_t piece = length < sizeof buffer ? length : sizeof buffer;
            const std::size_t got = std::fread(buffer, 1, piece, in);
            bytes.insert(bytes.end(), buffer, buffer + got);
            if (got < piece)
                break;
            length -= uint32_t(piece);
        }
    }
    std::fclose(in);
    if (!qvpath::writeFileAtomically(target, bytes.data(), bytes.size()))
        return setEngineError(kErrOpen);
    clearEngineError();
    return 0;
}
