#include "io/embeddedfiles.h"

#include "base/filestream.h"
#include "lha/lha.h"
#include "model/engine.h"
#include "model/searchpath.h"
#include "paths/paths.h"
#include "runtime/runtime.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kPiece = 1024;
// A base name is short; a longer length in a file is damage.
constexpr int32_t kMaxEntryName = 4096;

// The archive name of a packed entry: the base name with the text after its last "." replaced
// by "lzh"; empty for a name without ".".
std::string archiveNameOf(const std::string& base) {
    const std::size_t dot = base.rfind('.');
    return dot == std::string::npos ? std::string() : base.substr(0, dot + 1) + "lzh";
}

// The length a format-8 entry stores, from the file's own header: the BMP file size at offset
// 2 for a name ending in "p" or "P", else the WAVE chunk size at offset 4 plus 8. Never more than
// the file holds, so that the entry's length and its bytes always agree.
int64_t plainEntryLength(FILE* file, const std::string& base, int64_t size) {
    const bool bitmap = !base.empty() && (base.back() == 'p' || base.back() == 'P');
    uint8_t field[4] = {};
    if (std::fseek(file, bitmap ? 2 : 4, SEEK_SET) != 0 || std::fread(field, 1, 4, file) != 4) {
        std::fseek(file, 0, SEEK_SET);
        return 0;
    }
    std::fseek(file, 0, SEEK_SET);
    int64_t length = int64_t(loadLittleEndian32(field)) + (bitmap ? 0 : 8);
    return length < size ? length : size;
}

// Copies length bytes of the file into the stream in pieces of 1024; a short read records -12
// and pads with zeros so that the entry keeps the length it announced.
int32_t copyInto(Qvc_FileStream& stream, FILE* file, int64_t length) {
    char buffer[kPiece];
    int32_t status = 0;
    while (length > 0) {
        const int32_t piece = int32_t(length < kPiece ? length : kPiece);
        const std::size_t got = std::fread(buffer, 1, std::size_t(piece), file);
        if (got < std::size_t(piece)) {
            std::memset(buffer + got, 0, std::size_t(piece) - got);
            if (status == 0)
                status = setEngineError(kErrRead);
        }
        const int32_t written = stream.write(buffer, 1, piece);
        if (written < 0)
            return written;
        length -= piece;
    }
    return status;
}

int32_t writeEntry(Qvc_FileStream& stream, const std::string& name, bool framed, bool pack) {
    const std::string base = qvpath::baseName(name);
    int32_t result = stream.writeInt32(int32_t(base.size()));
    if (result >= 0 && !base.empty())
        result = stream.write(base.data(), 1, int32_t(base.size()));
    if (result < 0)
        return result;

    std::string found = name;
    if (!resolveOnSearchPath(found, nullptr, nullptr))
        return stream.writeInt32(0) < 0 ? kErrWrite : 0;

    std::string source = found;
    std::string archive;
    if (framed && pack) {
        const std::string archiveName = archiveNameOf(base);
        if (archiveName.empty())
            return setEngineError(kErrRead);
        const std::string folder = qvruntime::programSubFolder("~qztmp");
        if (folder.empty())
            return setEngineError(kErrWrite);
        archive = qvpath::join(folder, archiveName);
        if (qvlha::packFile(archive, found) != qvlha::PackResult::Ok)
            return setEngineError(kErrWrite);
        source = archive;
    }
    FILE* file = qvpath::openFile(source, "rb");
    if (!file) {
        if (!archive.empty())
            qvpath::removeFile(archive);
        return setEngineError(archive.empty() ? kErrOpen : kErrWrite);
    }
    int64_t size = qvpath::fileSize(source);
    if (size < 0)
        size = 0;
    const int64_t length = framed ? size : plainEntryLength(file, base, size);
    if (length > INT32_MAX) {
        std::fclose(file);
        return setEngineError(kErrWrite);
    }
    result = stream.writeInt32(int32_t(length));
    if (result >= 0)
        result = copyInto(stream, file, length);
    std::fclose(file);
    if (!archive.empty())
        qvpath::removeFile(archive);
    return result < 0 ? result : 0;
}

// The entry's data into a temporary file beside the target, renamed when complete; false when
// the file cannot be made (the data is still consumed from the stream).
int32_t readEntryData(Qvc_FileStream& stream, int32_t length, const std::string& target,
                      bool& written) {
    written = false;
    const std::string partial = target + ".~part";
    FILE* out = target.empty() ? nullptr : qvpath::openFile(partial, "wb");
    char buffer[kPiece];
    bool ok = out != nullptr;
    while (length > 0) {
        const int32_t piece = length < kPiece ? length : kPiece;
        if (stream.read(buffer, 1, piece, 0) < 0) {
            if (out) {
                std::fclose(out);
                qvpath::removeFile(partial);
            }
            return kErrRead; // reported by the stream
        }
        if (ok && std::fwrite(buffer, 1, std::size_t(piece), out) != std::size_t(piece))
            ok = false;
        length -= piece;
    }
    if (out) {
        ok = std::fclose(out) == 0 && ok;
        ok = ok && std::rename(qvpath::toFileSystem(partial).c_str(),
                               qvpath::toFileSystem(target).c_str()) == 0;
        if (!ok)
            qvpath::removeFile(partial);
    }
    written = ok;
    return 0;
}

} // namespace

bool scenePacksEntries(int32_t flags) {
    return ((flags & kSceneImages) && (flags & kScenePackImages)) ||
           ((flags & kSceneSounds) && (flags & kScenePackSounds));
}

int32_t writeEmbeddedList(Qvc_FileStream& stream, const std::vector<std::string>& names,
                          bool framed, bool pack) {
    int32_t result = stream.writeInt32(int32_t(names.size()));
    for (std::size_t k = 0; result >= 0 && k < names.size(); ++k)
        result = writeEntry(stream, names[k], framed, pack);
    return result < 0 ? result : 0;
}

int32_t readEmbeddedList(Qvc_FileStream& stream) {
    int32_t count = 0;
    if (stream.readInt32(count) < 0)
        return kErrRead;
    // Every entry takes at least its two lengths.
    if (count < 0 || int64_t(count) * 8 > stream.remainingBytes())
        return setEngineError(kErrRead);
    const char* first = getSearchPath(0, 0);
    const std::string folder = first ? qvpath::fromStored(first) : std::string();
    for (int32_t k = 0; k < count; ++k) {
        int32_t nameLength = 0;
        if (stream.readInt32(nameLength) < 0)
            return kErrRead;
        if (nameLength < 0 || nameLength > kMaxEntryName || nameLength > stream.remainingBytes())
            return setEngineError(kErrRead);
        std::string name(std::size_t(nameLength), '\0');
        if (nameLength > 0 && stream.read(name.data(), 1, nameLength, 0) < 0)
            return kErrRead;
        int32_t dataLength = 0;
        if (stream.readInt32(dataLength) < 0)
            return kErrRead;
        if (dataLength < 0 || dataLength > stream.remainingBytes())
            return setEngineError(kErrRead);
        if (dataLength == 0)
            continue;
        // A stored name is a base name; anything that could leave the folder is damage.
        if (!qvlha::isPlainBaseName(name))
            return setEngineError(kErrRead);
        const std::string target = folder.empty() ? std::string() : qvpath::join(folder, name);
        bool written = false;
        if (readEntryData(stream, dataLength, target, written) < 0)
            return kErrRead;
        // The scene would miss the file; the caller gets -11 and keeps the scene it had.
        if (!written)
            return setEngineError(kErrOpen);
        if (!qvlha::isArchive(target))
            continue;
        const std::string archive = archiveNameOf(name);
        if (archive.empty())
            return setEngineError(kErrRead);
        const std::string archivePath = qvpath::join(folder, archive);
        if (std::rename(qvpath::toFileSystem(target).c_str(),
                        qvpath::toFileSystem(archivePath).c_str()) != 0)
            return setEngineError(kErrRead);
        const qvlha::ExtractResult extracted = qvlha::extractMember(archivePath, name, folder);
        qvpath::removeFile(archivePath);
        if (extracted != qvlha::ExtractResult::Ok)
            return setEngineError(kErrRead);
    }
    return 0;
}
