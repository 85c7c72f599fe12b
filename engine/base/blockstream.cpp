/*
 * Writes and reads nested blocks on top of a plain file stream. On writing, beginBlock and
 * endBlock frame the data and write pads it, with alignment counted from basePosition_, the place
 * of the first begin marker. On reading, data passes through unframed until the version is set and
 * a first resync has fixed the same base. After that, the first read of a record steps over
 * markers and unknown blocks, and an end marker met there makes further reads fail until the next
 * resync.
 */
#include "base/blockstream.h"

#include "base/error.h"

#include <cstdio>
#include <cstring>

namespace {

// A marker is a multiple of 4 bytes long, so it needs no padding and leaves the alignment as it
// was.
constexpr int32_t kMarkerSize = 8;
constexpr int32_t kLabelCount = 26 * 26;

// Counts in base 26: "AA" is 0, "AB" is 1 and "ZZ" is 675.
int32_t labelNumber(const char* label) {
    return (label[0] - 'A') * 26 + (label[1] - 'A');
}

void setLabel(char* label, int32_t number) {
    // The remainder of a negative number is negative in C++, hence the added count. From "ZZ", one
    // step up gives 676, which wraps to "AA"; one step down from "AA" gives -1, which wraps to
    // "ZZ".
    number = ((number % kLabelCount) + kLabelCount) % kLabelCount;
    label[0] = static_cast<char>('A' + number / 26);
    label[1] = static_cast<char>('A' + number % 26);
}

bool isDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}
bool isUpper(uint8_t c) {
    return c >= 'A' && c <= 'Z';
}

} // namespace

Qvc_BlockStream::Qvc_BlockStream(const char* fileName, const char* mode, int32_t highestKnownLevel)
    : Qvc_FileStream(fileName, mode), highestKnownLevel_(highestKnownLevel) {}

// The file stream closes the file.
Qvc_BlockStream::~Qvc_BlockStream() = default;

void Qvc_BlockStream::setVersion(int32_t version) {
    Qvc_FileStream::setVersion(version);
    // Until this is set, reads stay unframed, so the start of a file can be read before its
    // version is known.
    versionSet_ = 1;
}

void Qvc_BlockStream::traceName(const char*) {}

// ---- Markers ------------------------------------------------------------------------------

Qvc_BlockStream::Marker Qvc_BlockStream::recognise(const uint8_t bytes[8]) {
    Marker marker;
    const bool begin = std::memcmp(bytes, "%KEY", 4) == 0;
    const bool end = std::memcmp(bytes, "%YEK", 4) == 0;
    // The digits and letters are tested as well, so data that merely starts with "%KEY" is not
    // taken for a marker. "%KEY05AC" is a begin marker of level 5.
    if ((!begin && !end) || !isDigit(bytes[4]) || !isDigit(bytes[5]) || !isUpper(bytes[6]) ||
        !isUpper(bytes[7]))
        return marker;
    marker.kind = begin ? MarkerKind::Begin : MarkerKind::End;
    marker.level = (bytes[4] - '0') * 10 + (bytes[5] - '0');
    return marker;
}

int32_t Qvc_BlockStream::readEight(uint8_t bytes[8]) {
    return static_cast<int32_t>(rawRead(bytes, kMarkerSize));
}

void Qvc_BlockStream::stepBack(int32_t bytes) {
    if (bytes > 0 && tell() >= bytes)
        rawSeek(tell() - bytes);
}

// ---- Writing ------------------------------------------------------------------------------

int32_t Qvc_BlockStream::pad() {
    static const char padding[3] = {'_', '_', '_'};
    const int32_t position = tell();
    if (position < 0)
        return setEngineError(kErrWrite);
    // With the base at 6 and the position at 13 the offset is 3, so one byte is added. The second
    // remainder keeps the offset from being negative.
    const int32_t offset = ((position - basePosition_) % 4 + 4) % 4;
    if (offset == 0)
        return 0;
    // Uses plainWrite because write itself calls pad.
    const int32_t result = plainWrite(padding, 1, 4 - offset);
    return result < 0 ? result : 0;
}

int32_t Qvc_BlockStream::writeMarker(const char* kind, int32_t level) {
    char marker[kMarkerSize + 1];
    std::snprintf(marker, sizeof marker, "%s%02d%c%c", kind, static_cast<int>(level), label_[0],
                  label_[1]);
    const int32_t result = plainWrite(marker, 1, kMarkerSize);
    return result < 0 ? result : 0;
}

int32_t Qvc_BlockStream::write(const void* buffer, int32_t size, int32_t count) {
    const int32_t result = plainWrite(buffer, size, count);
    // What precedes the first block is written without padding. Later the caller still gets the
    // count of its own data, not including the padding.
    if (result < 0 || beforeFirstBlock_)
        return result;
    const int32_t padded = pad();
    return padded < 0 ? padded : result;
}

int32_t Qvc_BlockStream::beginBlock(int32_t level) {
    if (level < 0 || level > 99)
        return setEngineError(kErrWrite);
    if (beforeFirstBlock_) {
        const int32_t position = tell();
        if (position < 0)
            return setEngineError(kErrWrite);
        basePosition_ = position;
        beforeFirstBlock_ = 0;
    } else if (const int32_t padded = pad(); padded < 0) {
        return padded;
    }
    // The label moves on before the begin marker and back after the end marker, so both markers of
    // a block carry the same one. The initial "ZZ" makes the first block "AA".
    setLabel(label_, labelNumber(label_) + 1);
    return writeMarker("%KEY", level);
}

int32_t Qvc_BlockStream::endBlock(int32_t level) {
    if (level < 0 || level > 99)
        return setEngineError(kErrWrite);
    if (const int32_t padded = pad(); padded < 0)
        return padded;
    // The level is not remembered from beginBlock, so the caller has to pass the same one again.
    const int32_t result = writeMarker("%YEK", level);
    setLabel(label_, labelNumber(label_) - 1);
    return result;
}

// ---- Reading ------------------------------------------------------------------------------

void Qvc_BlockStream::resync(int32_t flag) {
    if (version_ <= 8 || !file_)
        return;
    if (beforeFirstRecord_) {
        beforeFirstRecord_ = 0;
        basePosition_ = tell() < 0 ? 0 : tell();
    }
    streamGood_ = 1;
    const int32_t position = tell();
    if (position >= 0) {
        const int32_t offset = ((position - basePosition_) % 4 + 4) % 4;
        // From base 10, position 17 has offset 3 and moves to 18. The 64-bit sum cannot overflow
        // near the 32-bit limit.
        if (offset != 0)
            rawSeek(int64_t(position) + 4 - offset);
    }
    if (flag == 0)
        return;
    markerChecked_ = 0;
    // Nested blocks can close one after another. The first bytes that are not an end marker are
    // put back for the next read.
    for (;;) {
        uint8_t bytes[kMarkerSize];
        const int32_t got = readEight(bytes);
        if (got == kMarkerSize && recognise(bytes).kind == MarkerKind::End)
            continue;
        stepBack(got);
        return;
    }
}

// Searches forward in steps of 4 bytes for an end marker of the level, whatever its label; the
// marker is consumed. Without one the search ends at the end of the file.
void Qvc_BlockStream::skipBlock(int32_t level) {
    for (;;) {
        uint8_t bytes[kMarkerSize];
        if (readEight(bytes) < kMarkerSize)
            return;
        const Marker marker = recognise(bytes);
        if (marker.kind == MarkerKind::End && marker.level == level)
            return;
        // Stepping back 4 of the 8 bytes read tests every aligned position. Begin markers are not
        // counted, so the first end marker of the level ends the search.
        stepBack(4);
    }
}

// Passes over end markers, begin markers of known levels and whole blocks of unknown levels.
void Qvc_BlockStream::skipMarkers() {
    for (;;) {
        uint8_t bytes[kMarkerSize];
        const int32_t got = readEight(bytes);
        if (got < kMarkerSize) {
            stepBack(got);
            return;
        }
        const Marker marker = recognise(bytes);
        if (marker.kind == MarkerKind::End)
            continue;
        if (marker.kind == MarkerKind::Begin) {
            // With a highest known level of 10, a block of level 11 is skipped whole, while for
            // level 7 only the marker is passed and its data is read.
            if (marker.level > highestKnownLevel_)
                skipBlock(marker.level);
            continue;
        }
        stepBack(kMarkerSize);
        return;
    }
}

int32_t Qvc_BlockStream::read(void* buffer, int32_t size, int32_t count, int32_t flag) {
    if (!streamGood_) {
        clearEngineError();
        return kErrBlockEnd;
    }
    if (!versionSet_ || beforeFirstRecord_ || version_ <= 8)
        return plainRead(buffer, size, count, flag);

    if (!markerChecked_) {
        // Only the first read after resync(1) looks for markers, so later data that resembles one
        // is read as data.
        markerChecked_ = 1;
        uint8_t bytes[kMarkerSize];
        const int32_t got = readEight(bytes);
        if (got == 0)
            return 0;
        const Marker marker = got == kMarkerSize ? recognise(bytes) : Marker{};
        if (marker.kind == MarkerKind::Begin) {
            if (marker.level > highestKnownLevel_)
                skipBlock(marker.level);
            skipMarkers();
        } else if (marker.kind == MarkerKind::End) {
            // The record holds no more data. Later reads return kErrBlockEnd and leave the buffer
            // alone until resync makes the stream good again.
            streamGood_ = 0;
            clearEngineError();
            return kErrRead;
        } else {
            stepBack(got);
        }
    }

    const int32_t result = plainRead(buffer, size, count, flag);
    // Passes over the padding that write added: after 6 bytes from an aligned start, the position
    // moves on by 2.
    if (result % 4 != 0)
        resync(0);
    return result;
}
