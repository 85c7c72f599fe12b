// How large a picture the renderers make: the buffers of one picture (its pixels, its depths, the
// file written from them) may take at most a quarter of the machine's physical memory, so that no
// render file, damaged or not, can make a renderer take the machine.
#pragma once

#include <cstdint>

namespace qvrender {

// A quarter of the physical memory in bytes (sysconf); 1 GiB when the system does not say.
uint64_t pictureByteLimit();

// True when width x height pixels at bytesPerPixel fit the limit; sizes below 1 do not fit.
bool pictureFits(int64_t width, int64_t height, int64_t bytesPerPixel);

} // namespace qvrender
