// The picture a render draws into: 24-bit rows laid out as in a bottom-up BMP, with its depth
// buffer; the pixel writer (depth test, fog, blending by opacity) and the BMP writer.
#pragma once

#include "backdrop.h"
#include "geometry.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zbuf {

class ZDepthBuffer {
public:
    // Every cell holds far; the near limit starts at 10000 until the driver sets the view's.
    bool create(uint32_t width, uint32_t height, float nearDistance, float farDistance);
    void release();
    void setNearLimit(float limit) { nearLimit_ = limit; }
    float nearLimit() const { return nearLimit_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    int test(uint32_t x, uint32_t y, float z) const {
        return x < width_ && y < height_ && nearLimit_ < z &&
               z < cells_[std::size_t(y) * width_ + x];
    }
    int testAndStore(uint32_t x, uint32_t y, float z) {
        if (!test(x, y, z))
            return 0;
        cells_[std::size_t(y) * width_ + x] = z;
        return 1;
    }
    int store(uint32_t x, uint32_t y, float z) {
        if (x >= width_ || y >= height_)
            return 0;
        cells_[std::size_t(y) * width_ + x] = z;
        return 1;
    }
    void storeInside(uint32_t x, uint32_t y, float z) { cells_[std::size_t(y) * width_ + x] = z; }
    float cell(uint32_t x, uint32_t y) const { return cells_[std::size_t(y) * width_ + x]; }
    // Row y's cells; null for a row outside.
    float* row(uint32_t y) {
        return y < height_ ? cells_.data() + std::size_t(y) * width_ : nullptr;
    }

private:
    uint32_t width_ = 0, height_ = 0;
    std::vector<float> cells_;
    float nearLimit_ = 10000.0f;
    float near_ = 0.0f, far_ = 0.0f;
};

// A colour component as a byte: trunc(c x 255), components above 1 as 1 and below 0 as 0.
inline uint8_t colourByte(float c) {
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    return uint8_t(c * 255.0f);
}

// A pixel's colour over what the picture holds there, by opacity, stored as bytes.
inline void blendPixel(uint8_t* p, ZVector c, float opacity) {
    if (opacity < 1.0f) {
        const float keep = 1.0f - opacity;
        c.x = c.x * opacity + float(p[2]) * 0.003921569f * keep;
        c.y = c.y * opacity + float(p[1]) * 0.003921569f * keep;
        c.z = c.z * opacity + float(p[0]) * 0.003921569f * keep;
    }
    p[0] = colourByte(c.z);
    p[1] = colourByte(c.y);
    p[2] = colourByte(c.x);
}

// One row of a picture and its depths for a span's loop: the depth test and pixel writer of
// ImageBuffer with the row's addresses and limits held as locals, which the pixel stores cannot
// be taken to change.
class ImageRow {
public:
    ImageRow(float* depths, uint8_t* pixels, uint32_t width, float nearLimit, const ZBackdrop* fog)
        : depths_(depths), pixels_(pixels), width_(width), nearLimit_(nearLimit), fog_(fog) {}

    int test(uint32_t x, float z) const {
        return depths_ && x < width_ && nearLimit_ < z && z < depths_[x];
    }
    // A pixel whose test has just passed.
    void writeTested(uint32_t x, const ZVector& colour, float z, float opacity) const {
        depths_[x] = z;
        blendPixel(pixels_ + 3 * std::size_t(x), fog_ ? fog_->applyFog(z, colour) : colour,
                   opacity);
    }

private:
    float* depths_;
    uint8_t* pixels_;
    uint32_t width_;
    float nearLimit_;
    const ZBackdrop* fog_; // null without fog
};

class ImageBuffer {
public:
    // Makes the picture for a view: the backdrop's colour, its picture brought to `scale` and
    // centred (the scaled copy passes through workFolder), a depth buffer from near to far. 1, or 0
    // when memory is missing (the picture then holds no pixels).
    int create(int32_t width, int32_t height, float nearDistance, float farDistance, float scale,
               ZBackdrop& backdrop, const std::string& workFolder);
    void release();

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t stride() const { return stride_; }
    bool hasPixels() const { return !file_.empty(); }
    // The rows, bottom-up, as the BMP file holds them.
    std::span<const uint8_t> pixels() const {
        return file_.empty() ? std::span<const uint8_t>()
                             : std::span<const uint8_t>(file_).subspan(kBmpHeaderSize);
    }
    ZDepthBuffer& depthBuffer() { return depth_; }

    int depthTest(uint32_t x, uint32_t y, float z) const { return depth_.test(x, y, z); }

    void writePixel(uint32_t x, uint32_t y, const ZVector& colour, float z, float opacity) {
        if (depth_.test(x, y, z))
            writeTestedPixel(x, y, colour, z, opacity);
    }
    // writePixel for a pixel whose depth test has just passed.
    void writeTestedPixel(uint32_t x, uint32_t y, const ZVector& colour, float z, float opacity) {
        depth_.storeInside(x, y, z);
        blendPixel(&file_[kBmpHeaderSize + std::size_t(stride_) * (std::size_t(height_) - y - 1) +
                          3 * std::size_t(x)],
                   backdrop_ ? backdrop_->applyFog(z, colour) : colour, opacity);
    }
    // Row y (0 = top) for a span's loop; a row outside passes no test.
    ImageRow row(uint32_t y) {
        float* depths = depth_.row(y);
        uint8_t* pixels =
            depths ? &file_[kBmpHeaderSize + std::size_t(stride_) * (std::size_t(height_) - y - 1)]
                   : nullptr;
        const ZBackdrop* fog = backdrop_ && backdrop_->fogKind != 0 ? backdrop_ : nullptr;
        return ImageRow(depths, pixels, depth_.width(), depth_.nearLimit(), fog);
    }

    // Blue, green, red at column x of row y (0 = top); for tests and callers that read back.
    const uint8_t* pixelAt(int32_t x, int32_t y) const {
        return &file_[kBmpHeaderSize + std::size_t(stride_) * std::size_t(height_ - y - 1) +
                      3 * std::size_t(x)];
    }

    // 1 when the file was written (under a temporary name, renamed when complete), else 0.
    int writeBmp(const std::string& path) const;

private:
    static constexpr std::size_t kBmpHeaderSize = 54;

    int32_t width_ = 0, height_ = 0, stride_ = 0;
    // The whole BMP file: its header, written when the file is, and the rows drawn into, so that
    // writing the picture needs no copy of it.
    std::vector<uint8_t> file_;
    ZDepthBuffer depth_;
    const ZBackdrop* backdrop_ = nullptr;
};

} // namespace zbuf
