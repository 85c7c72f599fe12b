/*
 * Turns BMP files into packed red, green, blue rows, derives an alpha map from them and looks up
 * colour and alpha for hits and for rays that show the background. A RayTexture carries the state
 * between the steps: its letters are set first, type before code, then the picture is loaded, then
 * buildAlphaMap fills the alpha bytes and may still change the code. sampleTexel only reads the
 * finished texture, and backgroundPixel works on a separate BackgroundPicture.
 */
#include "texture.h"

#include "bmpread.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace lustrel {

BmpLoad loadBmpChannels(std::string_view path, int32_t& width, int32_t& height,
                        std::vector<uint8_t>& rgb) {
    width = height = 0;
    rgb.clear();
    try {
        qvrender::BmpPicture picture;
        const qvrender::BmpStatus status = qvrender::readBmp(path, picture);
        if (status == qvrender::BmpStatus::CannotOpen)
            return BmpLoad::CannotOpen;
        if (status != qvrender::BmpStatus::Ok || picture.empty())
            return BmpLoad::Refused;
        const qvrender::BmpPicture bgr = qvrender::toBgr24(picture);
        rgb.resize(size_t(bgr.width) * bgr.height * 3);
        for (int32_t y = 0; y < bgr.height; ++y) {
            const uint8_t* src = bgr.pixels.data() + size_t(y) * bgr.stride;
            uint8_t* dst = rgb.data() + size_t(y) * bgr.width * 3;
            for (int32_t x = 0; x < bgr.width; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
        // The sizes are set only after every row is copied, so any result but Ok leaves width and
        // height 0 and rgb empty.
        width = bgr.width;
        height = bgr.height;
        return BmpLoad::Ok;
    } catch (const std::bad_alloc&) {
        rgb.clear();
        width = height = 0;
        return BmpLoad::NoMemory;
    }
}

void buildAlphaMap(RayTexture& t, int32_t mode, int32_t lowGrey, int32_t lowAlpha, int32_t highGrey,
                   int32_t highAlpha) {
    if (t.code == 0)
        return;
    const size_t pixels = size_t(t.width) * size_t(t.height);
    if (mode == 1) {
        // sampleTexel leaves the colour alone for code 3; as code 1 with a zero map the texel's
        // colour is used and the returned alpha is 0.
        if (t.code == 3) {
            t.alpha.assign(pixels, 0);
            t.code = 1;
        } else {
            t.code = 0;
        }
        t.alphaState = 1;
        return;
    }
    auto byteOf = [](int64_t a) { return static_cast<uint8_t>(std::clamp<int64_t>(a, 0, 255)); };
    // Equal bounds make a threshold: the low alpha up to the bound, the high alpha above it.
    const bool ramp = highGrey > lowGrey;
    // Bounds 50 and 150 with alphas 0 and 200 give a slope of 2, so grey 100 becomes alpha 100.
    // Without a ramp the slope stays 0 and the division by a zero range is avoided; with both
    // bounds at 128, grey 128 takes lowAlpha and 129 takes highAlpha.
    const float slope =
        ramp ? float(int64_t(highAlpha) - lowAlpha) / float(int64_t(highGrey) - lowGrey) : 0.0f;
    t.alpha.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        const int32_t grey = (t.rgb[3 * i] + t.rgb[3 * i + 1] + t.rgb[3 * i + 2]) / 3;
        int64_t a;
        if (grey <= lowGrey)
            a = lowAlpha;
        else if (grey >= highGrey || !ramp)
            a = highAlpha;
        else
            a = truncToInt(float(grey - lowGrey) * slope + float(lowAlpha));
        t.alpha[i] = byteOf(a);
    }
    t.alphaState = 1;
}

namespace {

// A repeating coordinate folded back into 0..1; within 0.0001 outside it stays as it is.
float fold(float q) {
    // The first pair of tests brings a far value within one step of the range, the second pair
    // finishes: 2.3 becomes 1.3 and then 0.3, -2.3 becomes -1.3 and then 0.7. Exactly 2 ends as 1,
    // not 0.
    if (q < -1.0f)
        q = q - (std::trunc(q) + 1.0f);
    else if (q >= 2.0f)
        q = q - std::trunc(q) + 1.0f;
    if (q < -0.0001f)
        q = q - std::trunc(q) + 1.0f;
    else if (q > 1.0001f)
        q = q - std::trunc(q);
    return q;
}

} // namespace

// The weights blend the three corner coordinates. The texture must have a picture, since a width
// or height of 0 would give the clamps below crossed bounds.
float sampleTexel(const RayTexture& t, const float w[3], const float u[3], const float v[3],
                  V3& colour, int32_t& code) {
    if (t.kind == 1) { // a bump texture changes nothing
        code = 0;
        return 1.0f;
    }
    code = t.code;
    float tu = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
    float tv = w[0] * v[0] + w[1] * v[1] + w[2] * v[2];
    // Written as !(tu < 1) so that a NaN also counts as outside. Both early returns leave colour
    // as the caller passed it, with code already set.
    if (tu < 0 || !(tu < 1) || tv < 0 || !(tv < 1)) {
        if (t.wrap == WrapSurface)
            return 1.0f;
        if (t.wrap == WrapTransparent)
            return 0.0f;
        tu = fold(tu);
        tv = fold(tv);
    }
    // fold can return exactly 1 or a value slightly below 0; with a width of 256, 1 would give
    // column 256, which the clamp turns into 255.
    const int32_t x = std::clamp(truncToInt(float(t.width) * tu), 0, t.width - 1);
    const int32_t y = std::clamp(truncToInt(float(t.height) * tv), 0, t.height - 1);
    const size_t i = size_t(y) * t.width + x;
    if (code != 3)
        colour = V3{t.rgb[3 * i] / 255.0f, t.rgb[3 * i + 1] / 255.0f, t.rgb[3 * i + 2] / 255.0f};
    if (code == 0 || t.alpha.empty())
        return 1.0f;
    return t.alpha[i] / 255.0f;
}

V3 backgroundPixel(const BackgroundPicture& p, float sx, float sy, V3 background) {
    if (p.width <= 0 || p.height <= 0)
        return background;
    // Screen position 0.5 falls on the picture's centre. With an 800-wide picture, imageWidth 400
    // and scaleX 0.5, sx 0.75 gives 0.25 / 0.5 * 400 + 400 = column 600.
    const float col = (sx - 0.5f) / p.scaleX * float(p.imageWidth) + float(p.width) * 0.5f;
    const float row = (sy - 0.5f) / p.scaleY * float(p.imageHeight) + float(p.height) * 0.5f;
    const int32_t x = truncToInt(col), y = truncToInt(row);
    if (x < 0 || x >= p.width || y < 0 || y >= p.height)
        return background;
    const size_t i = (size_t(y) * p.width + x) * 3;
    return {p.rgb[i] / 255.0f, p.rgb[i + 1] / 255.0f, p.rgb[i + 2] / 255.0f};
}

void setTextureType(RayTexture& t, char c) {
    if (c == 'T')
        t.kind = 0;
    else if (c == 'B')
        t.kind = 1;
}

void setTextureWrap(RayTexture& t, char c) {
    if (c == 'M')
        t.wrap = WrapRepeat;
    else if (c == 'S')
        t.wrap = WrapSurface;
    else if (c == 'T')
        t.wrap = WrapTransparent;
}

// Reads t.kind, so setTextureType has to run first: 'D' means code 0 for kind 0 but code 4
// otherwise. An unknown letter keeps the code already there.
void setTextureCode(RayTexture& t, char c) {
    if (t.kind == 0) {
        switch (c) {
        case 'D':
            t.code = 0;
            break;
        case 'M':
            t.code = 1;
            break;
        case 'B':
            t.code = 2;
            break;
        case 'A':
            t.code = 3;
            break;
        default:
            break;
        }
    } else if (c == 'A') {
        t.code = 3;
    } else if (c == 'D' || c == 'F' || c == 'L' || c == 'R') {
        t.code = 4;
    }
}

} // namespace lustrel
