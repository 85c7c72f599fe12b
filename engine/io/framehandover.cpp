/*
 * Turns a host's bitmap or RGBA rows into an immutable frame and publishes it through one shared
 * pointer guarded by a mutex. Both put routines build and fill the frame completely before keep()
 * swaps it in, so a reader sees the old frame or the new one, not a mixture. Readers take a shared
 * reference, which lets a frame outlive its replacement while it is being written to the film.
 * Packed input is checked field by field against its length before any pixel is copied.
 */
#include "io/framehandover.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr std::size_t kInfoHeaderBytes = 40;

struct Handover {
    std::mutex lock;
    std::shared_ptr<const HandoverFrame> frame;
};

Handover& handover() {
    static Handover h;
    return h;
}

// Assembles the bytes by hand, low byte first, so neither alignment of the input nor the host's
// byte order matters.
uint32_t load32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void store16(uint8_t* b, uint32_t v) {
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}

void store32(uint8_t* b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (8 * i));
}

bool writableDepth(uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The information header a video stream's format starts with.
void storeInfoHeader(uint8_t* b, const HandoverFrame& f, uint32_t imageBytes) {
    std::memset(b, 0, kInfoHeaderBytes);
    store32(b, kInfoHeaderBytes);
    store32(b + 4, uint32_t(f.width));
    store32(b + 8, uint32_t(f.height));
    store16(b + 12, 1);
    store16(b + 14, f.bitCount);
    store32(b + 20, imageBytes);
    store32(b + 32, f.colourCount);
}

// The lock covers just the pointer exchange; copying pixels happens before, outside it.
void keep(std::shared_ptr<const HandoverFrame> frame) {
    Handover& h = handover();
    std::lock_guard<std::mutex> guard(h.lock);
    h.frame = std::move(frame);
}

} // namespace

// The output frame is assigned in the last step, so a refused bitmap leaves it unchanged.
int32_t parsePackedBitmap(const uint8_t* bytes, std::size_t length, HandoverFrame& frame) {
    if (!bytes || length < kInfoHeaderBytes)
        return kFrameBadArgument;
    const uint32_t headerSize = load32(bytes);
    const int32_t width = int32_t(load32(bytes + 4));
    const int32_t height = int32_t(load32(bytes + 8));
    const uint32_t bits = uint32_t(bytes[14] | bytes[15] << 8);
    const uint32_t compression = load32(bytes + 16);
    const uint32_t imageSize = load32(bytes + 20);
    const uint32_t used = load32(bytes + 32);
    // Video frames are stored bottom row first; a top-down bitmap (negative height) or a
    // compressed one is not a frame the uncompressed stream can hold.
    if (headerSize < kInfoHeaderBytes || headerSize > length || width < 1 ||
        width > kFrameMaxSide || height < 1 || height > kFrameMaxSide || !writableDepth(bits) ||
        compression != 0)
        return kFrameBadFormat;

    // A colours-used count of 0 means the full table for palette depths; deeper bitmaps may
    // carry an optional table, which the frame skips.
    uint64_t tableEntries = used;
    // At 4 bits a count of 0 becomes 16 entries, and 17 is refused because no pixel could address
    // the last one.
    if (bits <= 8) {
        if (used == 0)
            tableEntries = 1u << bits;
        if (tableEntries > (1u << bits))
            return kFrameBadFormat;
    }
    // Rounds the row up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so 4 words or 16
    // bytes.
    const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
    const uint64_t pixelBytes = rowBytes * uint64_t(height);
    // Computed in 64 bits, since a damaged colour count times 4 could wrap in 32. The check below
    // compares this offset with the length first, which keeps the subtraction from underflowing.
    const uint64_t bitsOffset = uint64_t(headerSize) + 4 * tableEntries;
    // An image size, when given, must cover the rows; the frame keeps exactly the rows.
    if ((imageSize != 0 && imageSize < pixelBytes) || bitsOffset > length ||
        pixelBytes > length - bitsOffset || pixelBytes > UINT32_MAX)
        return kFrameBadFormat;

    HandoverFrame f;
    f.width = width;
    f.height = height;
    f.bitCount = uint16_t(bits);
    f.colourCount = bits <= 8 ? uint32_t(tableEntries) : 0;
    try {
        f.format.resize(kInfoHeaderBytes + 4 * std::size_t(f.colourCount));
        f.bits.assign(bytes + bitsOffset, bytes + bitsOffset + pixelBytes);
    } catch (const std::bad_alloc&) {
        return kFrameNoMemory;
    }
    storeInfoHeader(f.format.data(), f, uint32_t(pixelBytes));
    // The table is read after the source's own header, which may exceed 40 bytes, but stored right
    // behind the 40-byte one.
    if (f.colourCount > 0)
        std::memcpy(f.format.data() + kInfoHeaderBytes, bytes + headerSize, 4 * f.colourCount);
    frame = std::move(f);
    return kFrameOk;
}

std::shared_ptr<const HandoverFrame> currentFrame() {
    Handover& h = handover();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.frame;
}

int32_t putFrame(const void* packedBitmap, uint32_t length) {
    try {
        auto frame = std::make_shared<HandoverFrame>();
        const int32_t result =
            parsePackedBitmap(static_cast<const uint8_t*>(packedBitmap), length, *frame);
        if (result == kFrameOk)
            keep(std::move(frame));
        return result;
    } catch (const std::bad_alloc&) {
        return kFrameNoMemory;
    }
}

int32_t putFrameRgba(int32_t width, int32_t height, const uint8_t* rgba) {
    if (!rgba || width < 1 || width > kFrameMaxSide || height < 1 || height > kFrameMaxSide)
        return kFrameBadArgument;
    std::shared_ptr<HandoverFrame> frame;
    const std::size_t rowBytes = ((std::size_t(width) * 24 + 31) / 32) * 4;
    try {
        frame = std::make_shared<HandoverFrame>();
        frame->format.resize(kInfoHeaderBytes);
        // Zero filling also sets the padding bytes, which the pixel loop skips. At the largest
        // side this is 98304 * 32767 bytes, which still fits the header's 32-bit image size.
        frame->bits.assign(rowBytes * std::size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return kFrameNoMemory;
    }
    frame->width = width;
    frame->height = height;
    frame->bitCount = 24;
    storeInfoHeader(frame->format.data(), *frame, uint32_t(frame->bits.size()));
    // Both keep the bottom row first; only the byte order of a pixel and the padding differ.
    for (std::size_t y = 0; y < std::size_t(height); ++y) {
        const uint8_t* in = rgba + y * std::size_t(width) * 4;
        uint8_t* out = frame->bits.data() + y * rowBytes;
        for (int32_t x = 0; x < width; ++x, in += 4, out += 3) {
            // Bitmap pixels are stored blue, green, red; the alpha byte is dropped.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    keep(std::move(frame));
    return kFrameOk;
}

void clearFrame() {
    keep(nullptr);
}
