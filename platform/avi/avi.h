// A RIFF AVI 1.0 writer of one video stream, in place of the Windows AVI file services. Frames
// are device-independent bitmap rows, stored as they are ('00db' chunks) or each compressed to a
// JPEG picture (Motion JPEG, '00dc' chunks); every frame is a key frame;
// the file carries the 'hdrl' list (main header 'avih', one 'strl' with 'strh' and the bitmap
// format 'strf'), the 'movi' list and the 'idx1' index, so that common players read it.
//
// The film is written to a temporary file in the target's folder and renamed over the target
// only when finish() has written the index and the final counts, so that a failed or abandoned
// recording leaves no partial film and never harms an existing file of that name. Paths are
// CP932, as everywhere in the engine.
#pragma once

#include "paths/paths.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvavi {

// RIFF sizes are 32-bit; AVI 1.0 readers take offsets as signed, so a film stays below 2 GiB.
constexpr uint64_t kMaxFileBytes = 0x7FFFFFFFu;

// How the frames are stored: as they come, or each as a JPEG picture (players and ffprobe read
// both; Motion JPEG takes a small part of the space).
enum class Compression { None, MotionJpeg };

struct StreamFormat {
    int32_t width = 0;  // frame rectangle (0, 0, width, height)
    int32_t height = 0; // the rows are stored bottom row first
    uint32_t rate = 0;  // frames per second; the scale is 1
    // The stream's format ('strf'): a 40-byte bitmap information header and its colour table.
    std::vector<uint8_t> bitmapInfo;
    uint32_t frameBytes = 0; // bytes of one frame as given to writeFrame
    Compression compression = Compression::None;
    int32_t quality = 75; // JPEG quality 1 to 100, for Motion JPEG
};

class Writer {
public:
    Writer() = default;
    ~Writer(); // discards a film that was not finished
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Creates the temporary file beside `path` and writes the headers. False when the format
    // is unusable (sizes not positive, a rate of 0, a format shorter than its header) or the
    // file cannot be created. `maxFileBytes` bounds the finished film (tests lower it).
    bool open(std::string_view path, const StreamFormat& format,
              uint64_t maxFileBytes = kMaxFileBytes);
    // Appends one key frame of exactly frameBytes bytes. False when the file has failed, the
    // length differs, or the frame would take the film past its bound.
    bool writeFrame(const void* bits, std::size_t length);
    // Appends an empty frame: players keep showing the picture before it.
    bool writeEmptyFrame();
    // True when `count` more empty frames and then one full frame still fit the bound.
    bool roomFor(uint64_t emptyFrames) const;
    // Writes the index and the final counts, flushes the file to disk and renames it over the
    // target. False (and the temporary file removed) when anything fails.
    bool finish();
    // Removes the temporary file; nothing is left of the film.
    void discard();

    bool isOpen() const { return file_ != nullptr; }
    uint32_t frameCount() const { return uint32_t(index_.size()); }
    const std::string& temporaryPath() const {
        static const std::string none;
        return replacement_ ? replacement_->temporary() : none;
    }

private:
    struct IndexEntry {
        uint32_t flags;
        uint32_t offset; // from the 'movi' list's type field
        uint32_t length;
    };
    bool appendChunk(const void* bits, uint32_t length, uint32_t flags);
    uint64_t frameBound() const;
    uint64_t projectedSize(uint64_t extraChunkBytes, uint64_t extraEntries) const;
    bool patch(long offset, uint32_t value);

    FILE* file_ = nullptr;
    std::unique_ptr<qvpath::ReplacingFile> replacement_;
    StreamFormat format_;
    uint64_t maxFileBytes_ = kMaxFileBytes;
    uint64_t position_ = 0; // bytes written so far
    uint64_t moviType_ = 0; // where the 'movi' list's type field lies
    uint32_t largest_ = 0;  // the largest chunk written
    bool failed_ = false;
    std::vector<IndexEntry> index_;
};

} // namespace qvavi
