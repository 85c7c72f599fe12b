/*
 * Wraps a stdio file with error reporting, little-endian fields and, for read-only modes, a read
 * block of its own. Field methods go through the virtual read and write, so a derived stream can
 * frame each field; here these lead to plainRead and plainWrite. While the stream is buffered, its
 * position is bufferStart_ plus bufferAt_ and the stdio position runs ahead of it. handOverFile
 * realigns the two and ends buffering for good, which must happen before stdio's own position is
 * used.
 */
#include "base/filestream.h"

#include "base/error.h"
#include "base/units.h"
#include "paths/paths.h"
#include "text/cp932.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <sys/stat.h>

namespace {

// As the initial VRML option word has its indentation bit set.
int32_t gVrmlIndentSwitch = 1;

// First occurrence of the needle that starts on a character boundary of the haystack.
bool containsAtBoundary(std::string_view haystack, std::string_view needle) {
    if (needle.empty())
        return true;
    // Adding to i, rather than subtracting the sizes, avoids unsigned wrap-around when the needle
    // is longer than the haystack.
    for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (haystack.compare(i, needle.size(), needle) == 0)
            return true;
        // Steps over the trail byte, which can have the value of an ASCII character such as the
        // backslash (0x5C) and must not start a match.
        if (qvtext::isLeadByte(static_cast<unsigned char>(haystack[i])))
            ++i;
    }
    return false;
}

} // namespace

// Lowest byte first: 0x12345678 is stored as 78 56 34 12.
void storeLittleEndian32(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t loadLittleEndian32(const uint8_t* bytes) {
    // Widened before shifting: a byte of 0x80 or more, promoted to int, would run into the sign
    // bit at 24 places.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// ---- Construction -------------------------------------------------------------------------

Qvc_FileStream::Qvc_FileStream(const char* fileName, const char* mode) {
    if (!fileName || !mode)
        return;
    file_ = qvpath::openFile(fileName, mode);
    if (file_)
        fileName_ = fileName;
    // "rb" is buffered here; "r+b", "ab+" and "wb" are not, so that reads and writes share the one
    // stdio position.
    readOnly_ = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
}

Qvc_FileStream::~Qvc_FileStream() {
    if (file_)
        std::fclose(file_);
}

// ---- Raw access ---------------------------------------------------------------------------

std::size_t Qvc_FileStream::rawRead(void* buffer, std::size_t bytes) {
    if (!file_ || bytes == 0)
        return 0;
    if (!buffered())
        return std::fread(buffer, 1, bytes, file_);
    auto* out = static_cast<uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < bytes) {
        if (bufferAt_ == bufferFill_) {
            // A long read goes straight to the caller; a short one refills the block.
            bufferStart_ += int64_t(bufferFill_);
            // The start has just moved past the used block, so emptying the block leaves
            // position() unchanged.
            bufferFill_ = bufferAt_ = 0;
            if (bytes - done >= kReadBlock) {
                // With 100 bytes left in the block, a read of 70000 copies those 100 and fetches
                // the other 69900 here. The start advances by what was got, to stay level with the
                // file.
                const std::size_t got = std::fread(out + done, 1, bytes - done, file_);
                bufferStart_ += int64_t(got);
                return done + got;
            }
            if (!block_)
                block_.reset(new (std::nothrow) uint8_t[kReadBlock]);
            if (!block_) { // no room for the block: the file is read as it stands
                // Switching off buffering is correct only because the block is empty at this
                // point, so the file stands exactly at the stream's position.
                readOnly_ = false;
                return done + std::fread(out + done, 1, bytes - done, file_);
            }
            bufferFill_ = std::fread(block_.get(), 1, kReadBlock, file_);
            // End of file or a read error: the caller gets the count so far.
            if (bufferFill_ == 0)
                return done;
        }
        const std::size_t piece = std::min(bytes - done, bufferFill_ - bufferAt_);
        std::memcpy(out + done, block_.get() + bufferAt_, piece);
        bufferAt_ += piece;
        done += piece;
    }
    return done;
}

bool Qvc_FileStream::rawSeek(int64_t target) {
    if (!file_ || target < 0)
        return false;
    if (!buffered())
        return fseeko(file_, off_t(target), SEEK_SET) == 0;
    // The end of the block counts as inside: the next read finds the block used up and refills it
    // from where the file already stands.
    if (target >= bufferStart_ && target <= bufferStart_ + int64_t(bufferFill_)) {
        bufferAt_ = std::size_t(target - bufferStart_);
        return true;
    }
    // On failure the block and its position are left as they were.
    if (fseeko(file_, off_t(target), SEEK_SET) != 0)
        return false;
    bufferStart_ = target;
    bufferFill_ = bufferAt_ = 0;
    return true;
}

void Qvc_FileStream::handOverFile() const {
    if (!buffered())
        return;
    // Taken before the fields are cleared. After 10 bytes of a full first block the file stands at
    // 65536, but the stream is at 10.
    const int64_t at = position();
    readOnly_ = false;
    block_.reset();
    bufferFill_ = bufferAt_ = 0;
    fseeko(file_, off_t(at), SEEK_SET);
}

int32_t Qvc_FileStream::plainRead(void* buffer, int32_t size, int32_t count, int32_t flag) {
    // The division keeps size * count within int32_t: for size 12 a count above 178956970 is
    // refused. The test for size 0 avoids dividing by zero.
    if (!file_ || size < 0 || count < 0 || (size > 0 && count > INT32_MAX / size))
        return setEngineError(kErrRead);
    const int32_t total = size * count;
    if (total == 0)
        return 0;
    // The read comes first, so it takes place whatever the flag is. With the flag set a short read
    // also returns the full total, so the caller cannot tell how much arrived.
    if (rawRead(buffer, std::size_t(total)) == std::size_t(total) || flag != 0)
        return total;
    return setEngineError(kErrRead);
}

int32_t Qvc_FileStream::plainWrite(const void* buffer, int32_t size, int32_t count) {
    // Same overflow guard as in plainRead, reported as a write error.
    if (!file_ || size < 0 || count < 0 || (size > 0 && count > INT32_MAX / size))
        return setEngineError(kErrWrite);
    const int32_t total = size * count;
    if (total == 0)
        return 0;
    const std::size_t items =
        std::fwrite(buffer, static_cast<std::size_t>(size), static_cast<std::size_t>(count), file_);
    if (items == static_cast<std::size_t>(count))
        return total;
    return setEngineError(kErrWrite);
}

int32_t Qvc_FileStream::read(void* buffer, int32_t size, int32_t count, int32_t flag) {
    return plainRead(buffer, size, count, flag);
}

int32_t Qvc_FileStream::write(const void* buffer, int32_t size, int32_t count) {
    return plainWrite(buffer, size, count);
}

void Qvc_FileStream::setVersion(int32_t version) {
    version_ = version;
}

void Qvc_FileStream::resync(int32_t) {}

int32_t Qvc_FileStream::beginBlock(int32_t) {
    return 0;
}

int32_t Qvc_FileStream::endBlock(int32_t) {
    return 0;
}

void Qvc_FileStream::traceName(const char*) {}

int32_t Qvc_FileStream::seek(int32_t offset, int32_t origin) {
    static const int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!file_ || origin < 0 || origin > 2)
        return setEngineError(kErrSeek);
    // Positions are computed here unless the seek is from the end and the size is unknown. With
    // size 100, offset -8 from origin 2 goes to 92.
    if (buffered() && (origin != 2 || fileSize() >= 0)) {
        const int64_t base = origin == 0 ? 0 : origin == 1 ? position() : fileSize();
        if (!rawSeek(base + offset))
            return setEngineError(kErrSeek);
        return offset;
    }
    // Does nothing on an unbuffered stream; otherwise stdio takes over from here on.
    handOverFile();
    if (std::fseek(file_, offset, origins[origin]) != 0)
        return setEngineError(kErrSeek);
    return offset;
}

int32_t Qvc_FileStream::tell() const {
    if (!file_)
        return -1;
    const int64_t position = buffered() ? this->position() : int64_t(std::ftell(file_));
    // A position beyond INT32_MAX gives -1 rather than a wrapped number.
    return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

int64_t Qvc_FileStream::fileSize() const {
    // Callers must have checked file_. The size is kept once known, so later growth goes
    // unnoticed; for something other than a regular file it stays -1 and is asked for again.
    if (fileSize_ < 0) {
        struct stat st;
        if (::fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode))
            fileSize_ = int64_t(st.st_size);
    }
    return fileSize_;
}

int64_t Qvc_FileStream::remainingBytes() const {
    if (!file_)
        return 0;
    if (buffered()) {
        const int64_t size = fileSize();
        // A position beyond the end, which a seek can reach, gives 0 and not a negative count.
        if (size >= 0)
            return size > position() ? size - position() : 0;
        handOverFile();
    }
    // Without a known size the end is found by seeking there and back; a file that cannot seek
    // gives 0.
    const long position = std::ftell(file_);
    if (position < 0 || std::fseek(file_, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(file_);
    std::fseek(file_, position, SEEK_SET);
    return end > position ? end - position : 0;
}

int32_t Qvc_FileStream::writeText(const char* text) {
    clearEngineError();
    if (!file_ || !text)
        return 0;
    const std::size_t length = std::strlen(text);
    // Goes straight to stdio, not through the virtual write, so no framing is applied. A short
    // write shows only in the returned count.
    return static_cast<int32_t>(std::fwrite(text, 1, length, file_));
}

int32_t Qvc_FileStream::folderContains(const char* text, int32_t caseMode) const {
    if (!file_ || !text)
        return 0;
    const std::size_t separator = qvtext::findLastAny(fileName_, "/\\");
    if (separator == std::string::npos)
        return 0;
    // The separator is kept, so a search text ending in one can match the last folder name too.
    std::string folder = fileName_.substr(0, separator + 1);
    // Only the folder is folded: in mode 1 the caller must pass upper-case text, or nothing with
    // letters matches.
    if (caseMode == 1)
        folder = qvtext::toUpperAscii(folder);
    else if (caseMode == 2)
        folder = qvtext::toLowerAscii(folder);
    return containsAtBoundary(qvpath::withSlashes(folder), qvpath::withSlashes(text)) ? 1 : 0;
}

// ---- Length conversion --------------------------------------------------------------------

float Qvc_FileStream::lengthFactor() const {
    return convertLengths_ ? lengthFactorToCurrent(fileUnit_) : 1.0f;
}

void Qvc_FileStream::convertLength(Vector3& v) const {
    // Fetched once, so the three components are scaled alike.
    const float factor = lengthFactor();
    v.x *= factor;
    v.y *= factor;
    v.z *= factor;
}

// ---- Little-endian fields -----------------------------------------------------------------

int32_t Qvc_FileStream::writeInt32(int32_t value) {
    uint8_t bytes[4];
    storeLittleEndian32(bytes, static_cast<uint32_t>(value));
    return write(bytes, 4, 1);
}

int32_t Qvc_FileStream::writeInt16(int16_t value) {
    const uint16_t u = static_cast<uint16_t>(value);
    const uint8_t bytes[2] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)};
    return write(bytes, 2, 1);
}

int32_t Qvc_FileStream::writeFloat(float value) {
    uint32_t bits;
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined.
    std::memcpy(&bits, &value, 4);
    uint8_t bytes[4];
    storeLittleEndian32(bytes, bits);
    return write(bytes, 4, 1);
}

int32_t Qvc_FileStream::writeVector(const Vector3& v) {
    const float values[3] = {v.x, v.y, v.z};
    uint8_t bytes[12];
    for (int i = 0; i < 3; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        storeLittleEndian32(bytes + 4 * i, bits);
    }
    // One 12-byte call, not three of 4: a stream that pads each call would otherwise lay the
    // record out differently, and readVector expects a single field.
    return write(bytes, 12, 1);
}

int32_t Qvc_FileStream::readInt32(int32_t& value, int32_t flag) {
    uint8_t bytes[4];
    // Preloaded with the old value so that bytes the read does not deliver keep it. If 0x11223344
    // is overwritten by only AA BB, the result is 0x1122BBAA; at end of file it is unchanged.
    storeLittleEndian32(bytes, static_cast<uint32_t>(value));
    const int32_t result = read(bytes, 4, 1, flag);
    value = static_cast<int32_t>(loadLittleEndian32(bytes));
    return result;
}

int32_t Qvc_FileStream::readInt16(int16_t& value, int32_t flag) {
    const uint16_t old = static_cast<uint16_t>(value);
    uint8_t bytes[2] = {static_cast<uint8_t>(old), static_cast<uint8_t>(old >> 8)};
    const int32_t result = read(bytes, 2, 1, flag);
    // Passes through uint16_t to restore the sign: FF FF becomes 65535, then -1.
    value = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
    return result;
}

int32_t Qvc_FileStream::readFloat(float& value, int32_t flag) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    uint8_t bytes[4];
    // As in readInt32, the old bits fill in for bytes that are not read.
    storeLittleEndian32(bytes, bits);
    const int32_t result = read(bytes, 4, 1, flag);
    bits = loadLittleEndian32(bytes);
    std::memcpy(&value, &bits, 4);
    return result;
}

int32_t Qvc_FileStream::readVector(Vector3& v, int32_t flag) {
    float values[3] = {v.x, v.y, v.z};
    uint8_t bytes[12];
    for (int i = 0; i < 3; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        storeLittleEndian32(bytes + 4 * i, bits);
    }
    // If only 8 bytes arrive, x and y are new and z keeps its old value.
    const int32_t result = read(bytes, 12, 1, flag);
    for (int i = 0; i < 3; ++i) {
        const uint32_t bits = loadLittleEndian32(bytes + 4 * i);
        std::memcpy(&values[i], &bits, 4);
    }
    v = {values[0], values[1], values[2]};
    return result;
}

// ---- File test and the indentation switch -------------------------------------------------

int32_t fileExists(const char* fileName) {
    // Folders are ruled out first because on Linux opening one for reading can succeed.
    if (!fileName || !*fileName || qvpath::isDirectory(fileName))
        return 0;
    // The file is really opened, so one that exists but may not be read counts as missing.
    FILE* file = qvpath::openFile(fileName, "rb");
    if (!file)
        return 0;
    std::fclose(file);
    return 1;
}

void setVrmlIndentSwitch(int32_t on) {
    // Stored as given, not reduced to 0 or 1.
    gVrmlIndentSwitch = on;
}

int32_t vrmlIndentSwitch() {
    return gVrmlIndentSwitch;
}
