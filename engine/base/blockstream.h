// The stream of the scene file from format 9 on. It frames the record of every class in blocks,
// each opened by a begin marker and closed by an end marker that carry the block's level, and
// keeps every piece of data aligned to 4 bytes from the first begin marker. A reader knows the
// highest level it understands and skips a block of a higher level whole, so that fields an
// older reader does not know go into a block of a new level and the older reader passes over it.
//
// Marker, 8 ASCII bytes: "%KEY" (begin) or "%YEK" (end), the level as two decimal digits, and a
// label of two upper-case letters that follows the nesting depth ("AA" outermost, "AB" inside).
// Padding bytes are '_'.
#pragma once

#include "base/filestream.h"

#include <cstdint>

class Qvc_BlockStream : public Qvc_FileStream {
public:
    // The scene file uses highest known level 10.
    Qvc_BlockStream(const char* fileName, const char* mode, int32_t highestKnownLevel);
    ~Qvc_BlockStream() override;

    // Reads are framed once the version is set to 9 or more and the first resync is made, with
    // the file positioned on the first begin marker. -2301 (not reported) while the stream is
    // not good; -12 (not reported) when a record's first read meets an end marker.
    int32_t read(void* buffer, int32_t size, int32_t count, int32_t flag) override;
    // The file stream's write, padded to 4 bytes once the first block has begun.
    int32_t write(const void* buffer, int32_t size, int32_t count) override;
    void setVersion(int32_t version) override;
    // Aligns the position; with flag 1 also consumes the end markers that follow and makes the
    // next read look for markers again. Nothing for a version of 8 or less.
    void resync(int32_t flag) override;
    // Levels 0 to 99; any other is refused with -13.
    int32_t beginBlock(int32_t level) override;
    int32_t endBlock(int32_t level) override;
    void traceName(const char* text) override;

    int32_t highestKnownLevel() const { return highestKnownLevel_; }
    bool streamGood() const { return streamGood_ != 0; }
    const char* label() const { return label_; }

private:
    enum class MarkerKind { None, Begin, End };
    struct Marker {
        MarkerKind kind = MarkerKind::None;
        int32_t level = 0;
    };
    static Marker recognise(const uint8_t bytes[8]);

    // Raw 8 bytes at the current position; the number read.
    int32_t readEight(uint8_t bytes[8]);
    void stepBack(int32_t bytes);
    int32_t pad();
    int32_t writeMarker(const char* kind, int32_t level);
    void skipBlock(int32_t level);
    void skipMarkers();

    int32_t streamGood_ = 1;
    int32_t highestKnownLevel_ = 10;
    char label_[3] = {'Z', 'Z', '\0'};
    int32_t versionSet_ = 0;
    int32_t beforeFirstBlock_ = 1;
    int32_t basePosition_ = 0;
    int32_t beforeFirstRecord_ = 1;
    int32_t markerChecked_ = 0;
};
