/*
 * Builds the picture a render draws into as a complete BMP file held in memory, together with a
 * depth buffer of the same size. Creation lays down the header, the background colour and the
 * centred backdrop picture, so drawing only changes pixel bytes and writing hands the bytes over
 * as they are. Any failure on the way ends with no pixels held.
 */
#include "imagebuffer.h"

#include "common/bmpread.h"
#include "paths/paths.h"

#include <cstring>
#include <new>

namespace zbuf {

bool ZDepthBuffer::create(uint32_t width, uint32_t height, float nearDistance, float farDistance) {
    release();
    try {
        cells_.assign(std::size_t(width) * std::size_t(height), farDistance);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width_ = width;
    height_ = height;
    near_ = nearDistance;
    far_ = farDistance;
    // The depth test wants z above this limit, so until setNearLimit is called only depths beyond
    // 10000 pass.
    nearLimit_ = 10000.0f;
    return true;
}

void ZDepthBuffer::release() {
    // clear alone keeps the vector's capacity; shrink_to_fit asks for the memory back.
    cells_.clear();
    cells_.shrink_to_fit();
    width_ = height_ = 0;
    nearLimit_ = 10000.0f;
}

void ImageBuffer::release() {
    file_.clear();
    file_.shrink_to_fit();
    depth_.release();
    width_ = height_ = stride_ = 0;
}

int ImageBuffer::create(int32_t width, int32_t height, float nearDistance, float farDistance,
                        float scale, ZBackdrop& backdrop, const std::string& workFolder) {
    release();
    // The pointer is kept for the fog applied to later pixel writes, so the backdrop must outlive
    // the drawing.
    backdrop_ = &backdrop;
    // The product is taken in 64 bits, as two large int32 sizes would overflow.
    if (width <= 0 || height <= 0 || int64_t(width) * height > qvrender::kMaxBmpPixels)
        return 0;
    const uint8_t fill[3] = {colourByte(backdrop.colour.z), colourByte(backdrop.colour.y),
                             colourByte(backdrop.colour.x)};
    width_ = width;
    height_ = height;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
    stride_ = int32_t((int64_t(width) * 3 + 3) & ~int64_t(3));
    const std::size_t size = std::size_t(stride_) * std::size_t(height);
    try {
        file_.assign(kBmpHeaderSize + size, 0);
    } catch (const std::bad_alloc&) {
        release();
        return 0;
    }
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file_[at + i] = uint8_t(v >> (8 * i));
    };
    file_[0] = 'B';
    file_[1] = 'M';
    put32(2, uint32_t(size + kBmpHeaderSize));
    put32(10, uint32_t(kBmpHeaderSize));
    put32(14, 40);
    put32(18, uint32_t(width_));
    put32(22, uint32_t(height_));
    file_[26] = 1;
    file_[28] = 24;
    uint8_t* const pixels = file_.data() + kBmpHeaderSize;
    // Only the first row is filled pixel by pixel; the others are copies of it, padding included.
    for (int32_t x = 0; x < width; ++x)
        std::memcpy(pixels + 3 * std::size_t(x), fill, 3);
    for (int32_t r = 1; r < height; ++r)
        std::memcpy(pixels + std::size_t(r) * stride_, pixels, std::size_t(stride_));

    // The picture, centred: an oversized one loses its margins, an undersized one leaves a border
    // of background colour (one pixel wider on the right or bottom when the difference is odd).
    if (backdrop.preparePicture(scale, workFolder)) {
        const int w = backdrop.pictureWidth(), h = backdrop.pictureHeight();
        if (w > 0 && h > 0) {
            // Division truncates toward zero: a picture of 103 columns in a width of 100 gives dx
            // = -1, so it loses one column on the left and two on the right.
            const int dx = (width - w) / 2, dy = (height - h) / 2;
            const int srcX = std::max(-dx, 0), dstX = std::max(dx, 0), run = std::min(w, width);
            const int srcY = std::max(-dy, 0), dstY = std::max(dy, 0), rows = std::min(h, height);
            for (int i = 0; i < rows; ++i) {
                // Row 0 of the picture is the top one, while the file stores the bottom row first.
                uint8_t* dst = pixels +
                               std::size_t(stride_) * std::size_t(height - (dstY + i) - 1) +
                               3 * std::size_t(dstX);
                backdrop.pictureRow(srcX, srcY + i, run, dst);
            }
        }
    }

    if (!depth_.create(uint32_t(width), uint32_t(height), nearDistance, farDistance)) {
        release();
        return 0;
    }
    return 1;
}

int ImageBuffer::writeBmp(const std::string& path) const {
    if (file_.empty() || path.empty())
        return 0;
    return qvpath::writeFileAtomically(path, file_.data(), file_.size()) ? 1 : 0;
}

} // namespace zbuf
