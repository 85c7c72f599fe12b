// Checksums (FNV-1a of the BMP files) of the benchmark pictures as the renderer has made them
// before any change of speed: a faster renderer must write the very same bytes.
#pragma once

#include <cstdint>

namespace benchsums {

inline constexpr uint64_t kRoomPicture = 0x1d7d9c4fcdf3a1a6;
inline constexpr uint64_t kHeavyPicture = 0xfb9aca1bc51addd3;

} // namespace benchsums
