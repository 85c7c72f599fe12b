// Helpers of the z-buffer tests: binary render files built field by field, BMP files made from a
// function, pictures read back and compared with golden pictures.
#pragma once

#include "bmpfixture.h"
#include "common/bmpread.h"
#include "lefields.h"
#include "qvtest.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zbuftest {

// A binary render file, little-endian, written field by field.
struct BinaryFile {
    std::vector<uint8_t> bytes;

    BinaryFile& u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    BinaryFile& i32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    BinaryFile& f32(float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        return i32(v);
    }
    BinaryFile& f32s(std::initializer_list<float> fs) {
        for (float f : fs)
            f32(f);
        return *this;
    }
    BinaryFile& raw(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    BinaryFile& raw(const std::vector<uint8_t>& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    BinaryFile& counted(const std::string& s) { return i32(int32_t(s.size())).raw(s); }
    BinaryFile& tag(const std::string& t) { return u8('#').counted(t); }

    BinaryFile& header(int32_t views, int32_t archives) {
        return raw("#RAY").i32(1).i32(views).i32(archives);
    }
    BinaryFile& view(const std::string& name, std::initializer_list<float> eyeDirUpNearFarFov,
                     int32_t width, int32_t height) {
        tag("VIEW").counted(name).f32s(eyeDirUpNearFarFov);
        return i32(width).i32(height);
    }
    void save(const std::string& path) const { qvtest::writeFile(path, bytes); }
};

// A 24-bit BMP of w x h whose pixel at column x, row y (0 = top) is colour(x, y) = 0xRRGGBB.
inline std::vector<uint8_t> makeBmp24(int w, int h,
                                      const std::function<uint32_t(int, int)>& colour) {
    return qvtest::bmp24(w, h, [&](int32_t x, int32_t y) {
        const uint32_t c = colour(x, y);
        return qvtest::Rgb{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
    });
}

// An indexed BMP of 1, 4 or 8 bits with the given palette (0xRRGGBB entries) and index(x, y).
inline std::vector<uint8_t> makeIndexedBmp(int bits, int w, int h,
                                           const std::vector<uint32_t>& palette,
                                           const std::function<int(int, int)>& index) {
    const int stride = ((bits * w + 31) / 32) * 4;
    const std::size_t offset = 54 + 4 * palette.size();
    std::vector<uint8_t> b(offset + std::size_t(stride) * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    qvtest::store32(b, 2, uint32_t(b.size()));
    qvtest::store32(b, 10, uint32_t(offset));
    qvtest::store32(b, 14, 40);
    qvtest::store32(b, 18, uint32_t(w));
    qvtest::store32(b, 22, uint32_t(h));
    qvtest::store16(b, 26, 1);
    qvtest::store16(b, 28, uint16_t(bits));
    qvtest::store32(b, 46, uint32_t(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i)
        qvtest::store32(b, 54 + 4 * i, palette[i]);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = &b[offset + std::size_t(h - 1 - y) * stride];
        for (int x = 0; x < w; ++x) {
            const int v = index(x, y);
            if (bits == 8)
                row[x] = uint8_t(v);
            else if (bits == 4)
                row[x / 2] |= uint8_t((v & 15) << ((x & 1) ? 0 : 4));
            else
                row[x / 8] |= uint8_t((v & 1) << (7 - (x & 7)));
        }
    }
    return b;
}

// A picture read back; pixel(x, y) with y = 0 at the top, as 0xRRGGBB.
struct Picture {
    qvrender::BmpPicture bmp;
    bool ok = false;

    explicit Picture(const std::string& path) {
        ok = qvrender::readBmp(path, bmp) == qvrender::BmpStatus::Ok;
    }
    int width() const { return bmp.width; }
    int height() const { return bmp.height; }
    uint32_t pixel(int x, int y) const {
        uint8_t c[3];
        bmp.bgrAt(x, bmp.height - 1 - y, c);
        return uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    }
};

inline int channelDifference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int s = 0; s < 24; s += 8)
        most = std::max(most, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return most;
}

// Compares a rendered BMP with the golden one of tests/data: every channel within `tolerance`,
// except at most `outliers` pixels (edge pixels may fall either way on other compilers). With
// QV_UPDATE_GOLDEN set, the rendered picture becomes the golden one instead.
inline void expectMatchesGolden(const std::string& rendered, const std::string& goldenName,
                                int tolerance = 2, int outliers = 0) {
    const std::string golden = std::string(ZBUFFER_TEST_DATA) + "/" + goldenName;
    if (std::getenv("QV_UPDATE_GOLDEN")) {
        qvtest::writeFile(golden, qvtest::readFile(rendered));
        GTEST_SKIP() << "golden picture written: " << golden;
    }
    const Picture want(golden), got(rendered);
    ASSERT_TRUE(want.ok) << golden;
    ASSERT_TRUE(got.ok) << rendered;
    ASSERT_EQ(got.width(), want.width());
    ASSERT_EQ(got.height(), want.height());
    int off = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (channelDifference(got.pixel(x, y), want.pixel(x, y)) > tolerance)
                ++off;
    EXPECT_LE(off, outliers) << "pixels differing from " << goldenName;
}

} // namespace zbuftest
