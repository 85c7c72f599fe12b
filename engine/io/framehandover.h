// The in-process frame hand-over of film recording. A host puts each frame it has drawn as a
// packed device-independent bitmap (qvPutFrame, vendra.h); the AVI recorder takes the frame from
// here when recording starts and for every frame it writes. The hand-over replaces the clipboard
// through which both sides once passed the bitmap, so recording never touches the user's
// clipboard and works without a desktop. A frame stays until it is replaced or cleared; taking it
// does not remove it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A checked frame: an uncompressed bitmap with rows bottom first, each padded to 4 bytes.
struct HandoverFrame {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t colourCount = 0; // entries of the colour table
    // The 40-byte information header (image size and colours used filled in) followed by the
    // colour table: what a video stream's format holds.
    std::vector<uint8_t> format;
    std::vector<uint8_t> bits; // exactly the image size: padded rows times height

    // Same frame size and pixel format (the colour table may differ).
    bool sameLayout(const HandoverFrame& other) const {
        return width == other.width && height == other.height && bitCount == other.bitCount &&
               colourCount == other.colourCount;
    }
};

// Results of the hand-over's routines (the QV_FRAME_ values of vendra.h).
enum FrameResult : int32_t {
    kFrameOk = 0,
    kFrameBadArgument = -1, // null data or a length too short for a header
    kFrameBadFormat = -2,   // not an uncompressed bottom-up bitmap the recorder can write
    kFrameNoMemory = -3,
};

// The largest side of a frame.
constexpr int32_t kFrameMaxSide = 32767;

// Checks a packed bitmap (information header of 40 bytes or more, colour table, pixel rows)
// against its length and copies it into the frame.
int32_t parsePackedBitmap(const uint8_t* bytes, std::size_t length, HandoverFrame& frame);

// The frame put last, or null when none is there.
std::shared_ptr<const HandoverFrame> currentFrame();

// Keeps a packed bitmap as the frame (the frame before stays on failure); a FrameResult.
int32_t putFrame(const void* packedBitmap, uint32_t length);
// Keeps RGBA rows, bottom row first, as a 24-bit frame; a FrameResult.
int32_t putFrameRgba(int32_t width, int32_t height, const uint8_t* rgba);
// No frame is kept.
void clearFrame();
