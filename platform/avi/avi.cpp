/*
 * Writes an AVI film front to back through one stdio stream and goes back only at the end to fill
 * in the counts. open() writes the headers with zero counts, appendChunk() adds each frame and
 * notes it in index_, and finish() writes that index, patches the counts and commits the temporary
 * file. position_ serves both as the source of the index offsets and as the base of the size
 * limit, so it has to match the bytes written. A failed write sets failed_, after which appends
 * are refused and finish() cannot succeed.
 */
#include "avi/avi.h"

#include "avi/jpegframe.h"

#include "paths/paths.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvavi {

namespace {

// Offsets of the fixed part of the file; the format chunk and what follows depend on its length.
constexpr long kRiffSize = 4;
// 12 bytes of RIFF header, 12 of the 'hdrl' list and 8 of the 'avih' chunk header put the main
// header at 32; the frame count is its fifth 32-bit field, 32 + 16 = 48. A field added before it
// in headerBytes() would move it.
constexpr long kTotalFrames = 48;   // avih dwTotalFrames
// The main header ends at 88; the 'strl' list header (12) and the 'strh' chunk header (8) put the
// stream header at 108, and its length field lies 32 bytes in.
constexpr long kStreamLength = 140; // strh dwLength
constexpr uint32_t kMainHeaderBytes = 56;
constexpr uint32_t kStreamHeaderBytes = 56;
constexpr uint32_t kHasIndex = 0x10; // AVIF_HASINDEX
constexpr uint32_t kKeyFrame = 0x10; // AVIIF_KEYFRAME
constexpr uint32_t kChunkHeader = 8;
constexpr uint32_t kIndexEntryBytes = 16;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

bool motionJpeg(const StreamFormat& f) {
    return f.compression == Compression::MotionJpeg;
}

// The frames' chunk id: device-independent bitmaps as they are, or compressed ones.
const char* chunkId(const StreamFormat& f) {
    return motionJpeg(f) ? "00dc" : "00db";
}

// The stream's format chunk: the frames' own bitmap format, or for Motion JPEG an information
// header naming the compression, with the size of the decoded 24-bit picture.
std::vector<uint8_t> streamFormatBytes(const StreamFormat& f) {
    if (!motionJpeg(f))
        return f.bitmapInfo;
    std::vector<uint8_t> b;
    put32(b, 40);
    put32(b, uint32_t(f.width));
    put32(b, uint32_t(f.height));
    put16(b, 1);  // planes
    put16(b, 24); // bits per pixel of the decoded picture
    putTag(b, "MJPG");
    put32(b, uint32_t(f.width) * uint32_t(f.height) * 3);
    for (int i = 0; i < 4; ++i)
        put32(b, 0); // resolutions, colours used and important
    return b;
}

// Everything before the first frame, with every count still 0.
std::vector<uint8_t> headerBytes(const StreamFormat& f) {
    const std::vector<uint8_t> streamFormat = streamFormatBytes(f);
    const uint32_t formatBytes = uint32_t(streamFormat.size());
    // RIFF chunks start at even offsets. The enclosing list sizes count the pad byte, but the
    // chunk's own size field gives the unpadded length.
    const uint32_t formatPadded = formatBytes + (formatBytes & 1);
    // The product is tested in 64 bits and capped, so the 32-bit multiplication runs only when it
    // fits.
    const uint32_t maxBytesPerSecond =
        uint64_t(f.frameBytes) * f.rate > UINT32_MAX ? UINT32_MAX : f.frameBytes * f.rate;
    std::vector<uint8_t> h;
    putTag(h, "RIFF");
    put32(h, 0);
    putTag(h, "AVI ");
    putTag(h, "LIST");
    // With a 40-byte format this is 4 + 64 + 12 + 64 + 8 + 40 = 192, making the whole header 224
    // bytes.
    put32(h, 4 + (kChunkHeader + kMainHeaderBytes) + 12 + (kChunkHeader + kStreamHeaderBytes) +
                 kChunkHeader + formatPadded);
    putTag(h, "hdrl");

    putTag(h, "avih");
    put32(h, kMainHeaderBytes);
    // Rounded to the nearest microsecond: a rate of 24 gives 1000012 / 24 = 41667. The rate must
    // not be 0, which open() makes sure of.
    put32(h, uint32_t((1000000u + f.rate / 2) / f.rate)); // microseconds per frame
    put32(h, maxBytesPerSecond);
    put32(h, 0); // padding granularity
    put32(h, kHasIndex);
    put32(h, 0); // total frames
    put32(h, 0); // initial frames
    put32(h, 1); // streams
    put32(h, f.frameBytes + kChunkHeader);
    put32(h, uint32_t(f.width));
    put32(h, uint32_t(f.height));
    for (int i = 0; i < 4; ++i)
        put32(h, 0);

    putTag(h, "LIST");
    put32(h, 4 + (kChunkHeader + kStreamHeaderBytes) + kChunkHeader + formatPadded);
    putTag(h, "strl");
    putTag(h, "strh");
    put32(h, kStreamHeaderBytes);
    putTag(h, "vids");
    if (motionJpeg(f))
        putTag(h, "MJPG");
    else
        put32(h, 0); // no handler: uncompressed frames
    put32(h, 0);     // flags
    put16(h, 0);     // priority
    put16(h, 0);     // language
    put32(h, 0);     // initial frames
    put32(h, 1);     // scale
    put32(h, f.rate);
    put32(h, 0); // start
    put32(h, 0); // length in frames
    put32(h, f.frameBytes);
    put32(h, 0); // quality
    put32(h, 0); // sample size: frames vary in size (empty frames)
    put16(h, 0);
    put16(h, 0);
    put16(h, uint32_t(f.width));
    put16(h, uint32_t(f.height));
    putTag(h, "strf");
    put32(h, formatBytes);
    h.insert(h.end(), streamFormat.begin(), streamFormat.end());
    if (formatBytes & 1)
        h.push_back(0);

    putTag(h, "LIST");
    put32(h, 4);
    putTag(h, "movi");
    return h;
}

} // namespace

Writer::~Writer() {
    discard();
}

bool Writer::open(std::string_view path, const StreamFormat& format, uint64_t maxFileBytes) {
    if (file_)
        return false;
    // The stream header's frame rectangle has 16-bit fields, hence the limit of 0xFFFF on width
    // and height.
    if (format.width < 1 || format.height < 1 || format.width > 0xFFFF || format.height > 0xFFFF ||
        format.rate == 0 || format.bitmapInfo.size() < 40 || format.bitmapInfo.size() > 0x10000 ||
        format.frameBytes == 0 || maxFileBytes > kMaxFileBytes ||
        (format.compression == Compression::MotionJpeg &&
         (format.quality < 1 || format.quality > 100)))
        return false;
    const std::string target = qvpath::toFileSystem(path);
    if (target.empty())
        return false;
    replacement_ = std::make_unique<qvpath::ReplacingFile>(target);
    // The stream gets a duplicate descriptor, so that closing it leaves the one owned by
    // replacement_ open.
    const int fd = replacement_->isOpen() ? ::dup(replacement_->descriptor()) : -1;
    file_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file_) {
        // When fdopen fails no stream has taken over the duplicate, so it is closed here.
        if (fd >= 0)
            ::close(fd);
        replacement_.reset();
        return false;
    }
    format_ = format;
    maxFileBytes_ = maxFileBytes;
    failed_ = false;
    index_.clear();
    largest_ = 0;

    const std::vector<uint8_t> header = headerBytes(format_);
    // The header ends with the four bytes 'movi'; index offsets and the list's size are counted
    // from there.
    moviType_ = header.size() - 4;
    position_ = header.size();
    if (projectedSize(0, 0) > maxFileBytes_ ||
        std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        discard();
        return false;
    }
    return true;
}

// Size of the finished film if these chunks were added, including the index that is still to be
// written. After a 224-byte header, one 1000-byte frame gives 224 + 1008 + 8 + 16 = 1256. Because
// the index is counted in advance, a frame that was accepted cannot leave too little room for it.
uint64_t Writer::projectedSize(uint64_t extraChunkBytes, uint64_t extraEntries) const {
    return position_ + extraChunkBytes + kChunkHeader +
           kIndexEntryBytes * (uint64_t(index_.size()) + extraEntries);
}

// The most one frame can take: its bytes as they are, or as a JPEG picture, which stays below the
// 24-bit picture's size plus the JPEG headers and tables.
uint64_t Writer::frameBound() const {
    if (!motionJpeg(format_))
        return format_.frameBytes;
    return uint64_t(format_.width) * uint64_t(format_.height) * 3 + 4096;
}

bool Writer::roomFor(uint64_t emptyFrames) const {
    if (!file_ || failed_)
        return false;
    // Takes the upper bound, as a JPEG's length is unknown before encoding; this can say no where
    // appendChunk(), which knows the real length, would still accept the frame.
    const uint64_t bound = frameBound();
    const uint64_t frame = kChunkHeader + bound + (bound & 1);
    return projectedSize(emptyFrames * kChunkHeader + frame, emptyFrames + 1) <= maxFileBytes_;
}

bool Writer::appendChunk(const void* bits, uint32_t length, uint32_t flags) {
    if (!file_ || failed_)
        return false;
    // An odd length takes one pad byte: 5 bytes of data make a chunk of 8 + 5 + 1 = 14.
    const uint64_t chunk = kChunkHeader + uint64_t(length) + (length & 1);
    // Reaching the limit does not set failed_: nothing was written, and the film can still be
    // finished with the frames it has.
    if (projectedSize(chunk, 1) > maxFileBytes_)
        return false;
    uint8_t head[8];
    std::memcpy(head, chunkId(format_), 4);
    for (int i = 0; i < 4; ++i)
        head[4 + i] = uint8_t(length >> (8 * i));
    const uint8_t pad = 0;
    if (std::fwrite(head, 1, 8, file_) != 8 ||
        (length > 0 && std::fwrite(bits, 1, length, file_) != length) ||
        ((length & 1) && std::fwrite(&pad, 1, 1, file_) != 1)) {
        // Part of the chunk may be in the file, so position_ no longer describes it and the film
        // is given up.
        failed_ = true;
        return false;
    }
    // The offset points at the chunk's header, not its data: the first frame after a 224-byte
    // header gets 224 - 220 = 4. The length leaves out header and pad byte.
    index_.push_back({flags, uint32_t(position_ - moviType_), length});
    position_ += chunk;
    if (length > largest_)
        largest_ = length;
    return true;
}

bool Writer::writeFrame(const void* bits, std::size_t length) {
    if (!bits || length != format_.frameBytes || !file_ || failed_)
        return false;
    if (!motionJpeg(format_))
        return appendChunk(bits, uint32_t(length), kKeyFrame);
    std::vector<uint8_t> jpeg;
    // A frame that cannot be encoded is refused before anything is written, so the film stays
    // usable.
    if (!encodeJpegFrame(format_.bitmapInfo, static_cast<const uint8_t*>(bits), format_.quality,
                         jpeg))
        return false;
    return appendChunk(jpeg.data(), uint32_t(jpeg.size()), kKeyFrame);
}

bool Writer::writeEmptyFrame() {
    // Carries no key frame flag, since it shows nothing without the picture before it, yet it
    // counts as a frame in the index and the totals.
    return appendChunk(nullptr, 0, 0);
}

// Moves the stream's position and does not restore it, so it may be used only after the last
// append.
bool Writer::patch(long offset, uint32_t value) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(value >> (8 * i));
    return std::fseek(file_, offset, SEEK_SET) == 0 && std::fwrite(b, 1, 4, file_) == 4;
}

bool Writer::finish() {
    if (!file_)
        return false;
    bool ok = !failed_;
    if (ok) {
        std::vector<uint8_t> idx;
        idx.reserve(kChunkHeader + kIndexEntryBytes * index_.size());
        putTag(idx, "idx1");
        put32(idx, uint32_t(kIndexEntryBytes * index_.size()));
        for (const IndexEntry& e : index_) {
            putTag(idx, chunkId(format_));
            put32(idx, e.flags);
            put32(idx, e.offset);
            put32(idx, e.length);
        }
        const uint64_t moviEnd = position_;
        const uint64_t total = position_ + idx.size();
        const uint32_t frames = uint32_t(index_.size());
        ok = total <= maxFileBytes_ && std::fwrite(idx.data(), 1, idx.size(), file_) == idx.size();
        // The RIFF size leaves out its own 8-byte header. The 'movi' size field lies just before
        // the type field and covers the bytes from there up to the index.
        ok = ok && patch(kRiffSize, uint32_t(total - 8)) &&
             patch(long(moviType_) - 4, uint32_t(moviEnd - moviType_)) &&
             patch(kTotalFrames, frames) && patch(kStreamLength, frames);
        ok = ok && std::fflush(file_) == 0;
    }
    // Closed after a failure too; its result counts because buffered data may fail to be written
    // only now.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    // The target is replaced only if every step before succeeded, the close included.
    ok = ok && closed && replacement_->commit();
    replacement_.reset();
    if (ok)
        index_.clear();
    return ok;
}

// Can be called in any state, also twice or without a film; clearing failed_ and file_ lets open()
// start another.
void Writer::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    replacement_.reset();
    index_.clear();
    failed_ = false;
}

} // namespace qvavi
