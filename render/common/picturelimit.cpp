/*
 * Bounds a picture's memory by comparing its pixel count with a share of the physical memory.
 */
#include "picturelimit.h"

#include <unistd.h>

namespace qvrender {

uint64_t pictureByteLimit() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0)
        return uint64_t(1) << 30;
    return uint64_t(pages) * uint64_t(size) / 4;
}

bool pictureFits(int64_t width, int64_t height, int64_t bytesPerPixel) {
    if (width < 1 || height < 1 || bytesPerPixel < 1)
        return false;
    // Neither factor above 2^31, so the product cannot overflow 64 bits.
    if (width > (int64_t(1) << 31) || height > (int64_t(1) << 31) || bytesPerPixel > 64)
        return false;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // Dividing the limit avoids a product that could overflow: with a 1 GiB limit and 4 bytes per
    // pixel, 16384 x 16384 just fits.
    return pixels <= pictureByteLimit() / uint64_t(bytesPerPixel);
}

} // namespace qvrender
