// One film frame (a device-independent bitmap: rows bottom first, each padded to 4 bytes, in 1,
// 4, 8, 16, 24 or 32 bits, palette frames through their colour table) compressed to a JPEG
// picture, the frame format of a Motion JPEG stream.
#pragma once

#include <cstdint>
#include <vector>

namespace qvavi {

// `bitmapInfo` is the frame's information header with its colour table. False when the format
// is not one of those depths or the encoder fails; `jpeg` then holds nothing.
bool encodeJpegFrame(const std::vector<uint8_t>& bitmapInfo, const uint8_t* bits, int32_t quality,
                     std::vector<uint8_t>& jpeg);

} // namespace qvavi
