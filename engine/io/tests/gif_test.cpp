// The GIF check and conversion on real files: GIFs built byte by byte here (so that neither the
// fixtures nor the checks depend on libgd alone), the results read back by giftext of giflib (an
// independent reader, run as a child process) and by walking the written file's blocks.
#include "avi/tests/childprocess.h"
#include "model/engine.h"
#include "model/tests/enginetest_support.h"
#include "qvtest.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// A GIF of one image with a global colour table; pixels are colour indexes, top row first.
struct GifFixture {
    const char* version = "89a";
    int width = 4;
    int height = 2;
    // The size field of a GIF can only state powers of two. With any other count, buildGif would
    // announce more entries than it writes and a reader would take image data for colours.
    std::vector<Rgb> colours; // a power of two, 2 to 256 entries
    int transparent = -1;     // a graphic control extension naming it
    bool interlaced = false;
    bool image = true; // false: the header, the colour table and the trailer only
    // Has to hold width * height entries whenever image is true, since buildGif copies whole rows
    // without checking the size.
    std::vector<uint8_t> pixels;
};

// GIF stores its 16-bit numbers low byte first: 8192, which is 0x2000, goes out as 00 20.
void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// The smallest number of bits, at least 1, that can index the given number of colours: 16 gives 4,
// 17 gives 5.
int bitsFor(std::size_t colours) {
    int bits = 1;
    while ((std::size_t(1) << bits) < colours)
        ++bits;
    return bits;
}

// LZW data of literal codes only, with a clear code before the table would widen the codes.
std::vector<uint8_t> lzwLiterals(const std::vector<uint8_t>& indexes, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    const int width = minCodeSize + 1;
    // A decoder adds a table entry for each code after the first that follows a clear. With a
    // minimum code size of 4, 13 literals add 12 entries, codes 18 to 29. That stays below 32,
    // where codes would grow from 5 to 6 bits, so the fixed width remains right.
    const int perClear = std::max(1, (1 << minCodeSize) - 3);
    std::vector<uint8_t> bytes;
    uint32_t buffer = 0;
    int filled = 0;
    auto emit = [&](int code) {
        // Codes are packed from the lowest bit up. With 5-bit codes, the clear code 16 followed by
        // literal 5 gives 16 | 5 << 5 = 0xB0; that byte is written and two bits stay in the buffer
        // for the next code.
        buffer |= uint32_t(code) << filled;
        filled += width;
        while (filled >= 8) {
            bytes.push_back(uint8_t(buffer));
            buffer >>= 8;
            filled -= 8;
        }
    };
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (i % std::size_t(perClear) == 0)
            emit(clear);
        emit(indexes[i]);
    }
    // The code after the clear code ends the image data. Bits still waiting then go out in a last
    // byte, padded with zeros at the top.
    emit(clear + 1);
    if (filled > 0)
        bytes.push_back(uint8_t(buffer));
    return bytes;
}

// The rows in the order an interlaced image stores them.
std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // The four interlace passes visit each row exactly once. For a height of 11 the order is 0, 8,
    // then 4, then 2, 6, 10, then 1, 3, 5, 7, 9. In a low image a pass may be empty.
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step)
            rows.push_back(y);
    return rows;
}

std::vector<uint8_t> buildGif(const GifFixture& s) {
    std::vector<uint8_t> out = {
        'G', 'I', 'F', uint8_t(s.version[0]), uint8_t(s.version[1]), uint8_t(s.version[2])};
    put16(out, s.width);
    put16(out, s.height);
    const int bits = bitsFor(s.colours.size());
    // Bit 0x80 announces the global colour table, and the low three bits give its size as 2 << n
    // entries. For 16 colours bits is 4, so n is 3 and 2 << 3 is 16 again.
    out.push_back(uint8_t(0x80 | (7 << 4) | (bits - 1)));
    out.push_back(0); // background
    out.push_back(0); // aspect
    for (const Rgb& c : s.colours) {
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    if (s.transparent >= 0) {
        // A graphic control extension: four bytes of data, of which the first has only the
        // transparency flag set, then a delay of zero, the transparent index and the end of the
        // block.
        out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(s.transparent), 0});
    }
    if (s.image) {
        out.push_back(0x2C);
        put16(out, 0);
        put16(out, 0);
        put16(out, s.width);
        put16(out, s.height);
        out.push_back(s.interlaced ? 0x40 : 0);
        std::vector<uint8_t> stored;
        // Only the stored order changes here. The fixture's pixels stay top row first, so tests
        // can compare them with decoded output whether or not the image is interlaced.
        for (int y : rowOrder(s.height, s.interlaced))
            stored.insert(stored.end(), s.pixels.begin() + y * s.width,
                          s.pixels.begin() + (y + 1) * s.width);
        // GIF allows no minimum code size below 2, even for an image of two colours.
        const int minCodeSize = std::max(2, bits);
        out.push_back(uint8_t(minCodeSize));
        const std::vector<uint8_t> data = lzwLiterals(stored, minCodeSize);
        // The data goes out in sub-blocks of at most 255 bytes, each led by its length. The zero
        // written after the loop is the empty block that ends them.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

// Sixteen grey colours (none black) with the given entries made black.
std::vector<Rgb> greys(std::initializer_list<int> black = {}) {
    std::vector<Rgb> c;
    // The greys run from 10 to 235 in steps of 15, all different. Equal channels let the pixel
    // tests compare the red one alone. Any black entry is therefore one the test asked for, by an
    // index from 0 to 15.
    for (int i = 0; i < 16; ++i)
        c.push_back({uint8_t(10 + 15 * i), uint8_t(10 + 15 * i), uint8_t(10 + 15 * i)});
    for (int i : black)
        c[std::size_t(i)] = {0, 0, 0};
    return c;
}

// Pixels that use every index from 0 to `last`.
std::vector<uint8_t> ramp(int count, int last) {
    std::vector<uint8_t> p;
    // Covers every index only if count is greater than last: ramp(15, 7) gives 0 to 7 and then 0
    // to 6.
    for (int i = 0; i < count; ++i)
        p.push_back(uint8_t(i % (last + 1)));
    return p;
}

// What the written file says of itself.
struct GifFacts {
    std::string version; // "87a" or "89a"
    int transparent = -1;
    bool interlaced = false;
    int images = 0;
    std::vector<Rgb> colours;
    std::string giftext; // the independent reader's report
    int giftextStatus = -1;
};

// Walks the blocks of the file without decoding any pixels. A file shorter than the 13 bytes of
// header and screen descriptor gives the defaults, with giftext not even run and its status left
// at -1.
GifFacts readFacts(const std::string& path) {
    GifFacts f;
    const std::vector<uint8_t> b = qvtest::readFile(path);
    if (b.size() < 13)
        return f;
    f.version.assign(b.begin() + 3, b.begin() + 6);
    std::size_t at = 13;
    if (b[10] & 0x80) {
        const std::size_t entries = std::size_t(2) << (b[10] & 7);
        for (std::size_t i = 0; i < entries && at + 3 <= b.size(); ++i, at += 3)
            f.colours.push_back({b[at], b[at + 1], b[at + 2]});
    }
    // Expects `at` on the length byte of a first sub-block and leaves it just behind the empty
    // block that ends the chain.
    auto skipSubBlocks = [&] {
        while (at < b.size() && b[at] != 0)
            at += 1 + b[at];
        ++at;
    };
    while (at < b.size() && b[at] != 0x3B) {
        if (b[at] == 0x21) {
            // Counted from the 0x21, the label is at 1, the flags are at 3 and the transparent
            // index is at 6. The index means something only when the lowest flag bit is set.
            if (b[at + 1] == 0xF9 && (b[at + 3] & 1))
                f.transparent = b[at + 6];
            at += 2;
            skipSubBlocks();
        } else if (b[at] == 0x2C) {
            ++f.images;
            f.interlaced = (b[at + 9] & 0x40) != 0;
            const bool local = b[at + 9] & 0x80;
            at += 10;
            // `at` already stands behind the ten-byte descriptor, so b[at - 1] is its flags byte,
            // whose low three bits size the local colour table to be skipped.
            if (local)
                at += 3 * (std::size_t(2) << (b[at - 1] & 7));
            ++at; // code size
            skipSubBlocks();
        } else {
            break;
        }
    }
    const qvchild::Output o = qvchild::run({"giftext", path});
    f.giftext = o.out;
    f.giftextStatus = o.status;
    return f;
}

bool hasGiftext() {
    // Any exit status from 0 up counts as installed, whatever giftext makes of -h. Where the
    // program is missing, the tests still check what the block walk found.
    return qvchild::run({"giftext", "-h"}).status >= 0;
}

class GifFiles : public ::testing::Test {
protected:
    enginetest::BoxRecorder boxes;
    qvtest::TempDir dir;

    // The fixture keeps every string it allocates and frees them in TearDown, so a test may leave
    // early through an ASSERT without losing any.
    QvBasicString basic(const std::string& s) {
        names.push_back(qvAllocBasicString(s.data(), uint32_t(s.size())));
        return names.back();
    }
    void TearDown() override {
        for (QvBasicString s : names)
            qvFreeBasicString(s);
    }
    int32_t check(const std::string& path) {
        QvBasicString name = basic(path);
        return Qvi_CheckGIFFormat(&name);
    }
    int32_t convert(const std::string& from, const std::string& to, int32_t mode, int32_t key) {
        QvBasicString a = basic(from);
        QvBasicString b = basic(to);
        return Qvi_ConvertGIFFormat(&a, &b, mode, key);
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir.file(name);
        qvtest::writeFile(path, bytes);
        return path;
    }

private:
    std::vector<QvBasicString> names;
};

TEST_F(GifFiles, CheckTellsTheVersionAndKeepsItAsTheLastError) {
    struct Case {
        std::string bytes;
        int32_t expected;
    };
    // The three signature bytes are judged before the length: XYZ gives -2200 although it is as
    // short as the inputs that give -12. Those are cut within or right after a signature that is
    // correct so far. Strings holding zero bytes need their explicit length, or they would end at
    // the first zero.
    const Case cases[] = {
        {"GIF87a", 0},
        {std::string("GIF89a\x05\x00", 8), 1},
        {"GIF88a", -2200},
        {"GIF8", -12},
        {"GIF89", -12},
        {"GI", -12},
        {"", -12},
        {std::string("BM6\x00\x00\x00", 6), -2200},
        {"gif89a", -2200},
        {"XYZ", -2200},
        {std::string("GIF\x00\x00\x00", 6), -2200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string path = write("check.gif", {c.bytes.begin(), c.bytes.end()});
        EXPECT_EQ(check(path), c.expected);
        // The last error repeats the result even on success, so it is 1 after checking a GIF89a.
        EXPECT_EQ(engineLastError(), c.expected);
    }
    EXPECT_EQ(check(dir.file("missing.gif")), -11);
    EXPECT_EQ(engineLastError(), -11);
}

TEST_F(GifFiles, ModeZeroWritesAGif87aWithoutTransparency) {
    GifFixture s;
    s.width = 5;
    s.height = 3;
    s.colours = greys();
    // Gives the source a transparent colour, so that its absence from the result shows it was
    // dropped.
    s.transparent = 5;
    s.pixels = ramp(15, 7);
    const std::string source = write("in.gif", buildGif(s));
    const std::string target = dir.file("out.gif");
    ASSERT_EQ(convert(source, target, 0, 1), 0);
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_EQ(check(target), 0);

    const GifFacts f = readFacts(target);
    EXPECT_EQ(f.version, "87a");
    EXPECT_EQ(f.transparent, -1);
    EXPECT_EQ(f.images, 1);
    if (hasGiftext()) {
        EXPECT_EQ(f.giftextStatus, 0) << f.giftext;
        EXPECT_EQ(f.giftext.find("Transparency on: yes"), std::string::npos) << f.giftext;
        EXPECT_NE(f.giftext.find("Width = 5, Height = 3"), std::string::npos) << f.giftext;
    }
}

TEST_F(GifFiles, BlackKeyMakesTheBlackColourOfTheHighestIndexTransparent) {
    GifFixture s;
    s.width = 8;
    s.height = 2;
    // Black stands at 2 and at 9 while the source names 4 as transparent. The expected 9 shows
    // that the higher black entry wins over the lower one and over the source's own choice.
    s.colours = greys({2, 9});
    s.transparent = 4;
    s.pixels = ramp(16, 15);
    const std::string source = write("in.gif", buildGif(s));
    const std::string target = dir.file("out.gif");
    ASSERT_EQ(convert(source, target, 1, 1), 0);
    const GifFacts f = readFacts(target);
    EXPECT_EQ(f.version, "89a");
    EXPECT_EQ(f.transparent, 9);
    ASSERT_GE(f.colours.size(), 16u);
    EXPECT_EQ(f.colours[9].r + f.colours[9].g + f.colours[9].b, 0);
    EXPECT_EQ(f.colours[10].r, s.colours[10].r) << "the colour table is kept";
    if (hasGiftext()) {
        EXPECT_NE(f.giftext.find("Transparent Index: 9"), std::string::npos) << f.giftext;
    }
}

TEST_F(GifFiles, OtherModesKeepTheFilesTransparentColour) {
    struct Case {
        const char* what;
        std::initializer_list<int> black;
        int32_t mode, key;
        int transparent; // in the source
        int expected;
        const char* version;
    };
    // The black entry at 6 is there to be ignored: without the key, or in mode 2, the source's
    // index 3 stays. The expected version follows from the outcome, 89a when a transparent colour
    // is left and 87a when none is.
    const Case cases[] = {
        {"black key without black entry", {}, 1, 1, 3, 3, "89a"},
        {"black key without black entry or transparency", {}, 1, 1, -1, -1, "87a"},
        {"mode 1 without the key", {6}, 1, 0, 3, 3, "89a"},
        {"mode 2", {6}, 2, 1, 3, 3, "89a"},
        {"mode 2 without transparency", {6}, 2, 1, -1, -1, "87a"},
        {"mode 0 drops it", {6}, 0, 1, 3, -1, "87a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifFixture s;
        s.colours = greys(c.black);
        s.transparent = c.transparent;
        s.width = 16;
        s.height = 1;
        s.pixels = ramp(16, 15);
        const std::string source = write("in.gif", buildGif(s));
        const std::string target = dir.file("out.gif");
        ASSERT_EQ(convert(source, target, c.mode, c.key), 0);
        const GifFacts f = readFacts(target);
        EXPECT_EQ(f.transparent, c.expected);
        EXPECT_EQ(f.version, c.version);
    }
}

TEST_F(GifFiles, InterlaceFlagAndPixelsSurviveTheConversion) {
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        GifFixture s;
        s.width = 3;
        s.height = 11;
        s.colours = greys({0});
        s.interlaced = interlaced;
        // Neighbouring pixels differ along both axes, so a row stored in the wrong place changes
        // colours. With 11 rows, every interlace pass has at least one row.
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                s.pixels.push_back(uint8_t((y + 5 * x) % 16));
        const std::string source = write("in.gif", buildGif(s));
        const std::string target = dir.file("out.gif");
        ASSERT_EQ(convert(source, target, 1, 1), 0);
        const GifFacts f = readFacts(target);
        EXPECT_EQ(f.interlaced, interlaced);
        EXPECT_EQ(f.transparent, 0);
        if (hasGiftext()) {
            EXPECT_NE(
                f.giftext.find(interlaced ? "Image is Interlaced" : "Image is Non Interlaced"),
                std::string::npos)
                << f.giftext;
        }
        // The pixels read back through the colour table match the source's colours.
        const qvchild::Output rgb = qvchild::run({"gif2rgb", "-1", target});
        // Without gif2rgb only this comparison is passed over. When it runs, it must deliver three
        // bytes for each pixel, 3 x 3 x 11 = 99.
        if (rgb.status == 0) {
            ASSERT_EQ(rgb.out.size(), std::size_t(3 * s.width * s.height));
            for (std::size_t i = 0; i < s.pixels.size(); ++i)
                EXPECT_EQ(uint8_t(rgb.out[3 * i]), s.colours[s.pixels[i]].r) << i;
        }
    }
}

TEST_F(GifFiles, ShortInterlacedImagesKeepTheirRows) {
    // The heights lie on both sides of 5, the first height at which the second interlace pass,
    // starting at row 4, has a row at all.
    for (int height = 1; height <= 6; ++height) {
        SCOPED_TRACE(height);
        GifFixture s;
        s.width = 2;
        s.height = height;
        s.colours = greys();
        s.interlaced = true;
        // Every pixel has its own colour, 1 to 12 at the greatest height, so a lost or swapped row
        // cannot go unnoticed.
        for (int i = 0; i < 2 * height; ++i)
            s.pixels.push_back(uint8_t(i + 1));
        const std::string source = write("in.gif", buildGif(s));
        const std::string target = dir.file("out.gif");
        ASSERT_EQ(convert(source, target, 0, 0), 0);
        // Below 5 rows the image is written plain (libgd's writer would lose rows).
        EXPECT_EQ(readFacts(target).interlaced, height >= 5);
        const qvchild::Output rgb = qvchild::run({"gif2rgb", "-1", target});
        if (rgb.status != 0)
            GTEST_SKIP() << "gif2rgb is not installed";
        ASSERT_EQ(rgb.out.size(), std::size_t(3 * s.width * s.height));
        for (std::size_t i = 0; i < s.pixels.size(); ++i)
            EXPECT_EQ(uint8_t(rgb.out[3 * i]), s.colours[s.pixels[i]].r) << i;
    }
}

TEST_F(GifFiles, SourceMayBeTheDestination) {
    GifFixture s;
    s.colours = greys({1});
    s.pixels = ramp(8, 3);
    const std::string path = write("same.gif", buildGif(s));
    // Works only if the source is read completely before the destination is written. The second
    // conversion then takes the output of the first as its source and removes the transparency
    // again.
    ASSERT_EQ(convert(path, path, 1, 1), 0);
    EXPECT_EQ(readFacts(path).transparent, 1);
    ASSERT_EQ(convert(path, path, 0, 0), 0);
    EXPECT_EQ(readFacts(path).transparent, -1);
    EXPECT_EQ(check(path), 0);
}

TEST_F(GifFiles, UnreadableSourcesWriteNoDestination) {
    GifFixture headerOnly;
    headerOnly.colours = greys();
    headerOnly.image = false;
    std::vector<uint8_t> cut = buildGif(headerOnly);
    // Ten bytes keep the signature, the width and the height, but end inside the screen
    // descriptor, which runs to byte 12.
    cut.resize(10);
    const std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    // Screen and image named 8192 x 8192 over the data of a 4 x 2 image.
    GifFixture small;
    small.colours = greys();
    small.pixels = ramp(4 * 2, 3);
    std::vector<uint8_t> oversized = buildGif(small);
    const std::size_t descriptor = 13 + 3 * small.colours.size(); // after the colour table
    // Offset 6 is the width in the screen descriptor. In the image descriptor at 13 + 3 x 16 = 61,
    // the width comes 5 bytes in, after the 0x2C, left and top. Each time, the four bytes 00 20 00
    // 20 set width and height to 8192.
    for (std::size_t at : {std::size_t(6), descriptor + 5}) {
        oversized[at] = 0x00;
        oversized[at + 1] = 0x20;
        oversized[at + 2] = 0x00;
        oversized[at + 3] = 0x20;
    }
    // libgd passes over bytes before a descriptor that start no block; so must the size check.
    std::vector<uint8_t> hidden = oversized;
    // None of the three bytes is 0x21, 0x2C or 0x3B, the values that start an extension, an image
    // or the trailer.
    hidden.insert(hidden.begin() + std::ptrdiff_t(descriptor), {0xF4, 0xF4, 0x00});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"a header and no image", buildGif(headerOnly)},
        {"an oversized image behind bytes that start no block", hidden},
        {"cut inside the screen descriptor", cut},
        {"a bitmap", bmp},
        {"empty", {}},
        {"an image larger than its data can describe", oversized},
    };
    const std::string target = dir.file("out.gif");
    // An existing destination must survive each failed conversion with its old content, so it may
    // not be opened for writing before the source has proved readable.
    qvtest::writeText(target, "kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = write("in.gif", c.bytes);
        EXPECT_EQ(convert(source, target, 0, 0), -2200);
        EXPECT_EQ(engineLastError(), -2200);
        EXPECT_EQ(qvtest::readText(target), "kept");
    }
    const std::string fresh = dir.file("fresh.gif");
    // in.gif still holds the last case, the oversized image. This time the destination does not
    // exist beforehand and must not be created.
    EXPECT_EQ(convert(dir.file("in.gif"), fresh, 0, 0), -2200);
    EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(GifFiles, FilesThatCannotBeOpenedGiveMinusEleven) {
    GifFixture s;
    s.colours = greys();
    s.pixels = ramp(8, 7);
    const std::string source = write("in.gif", buildGif(s));
    EXPECT_EQ(convert(dir.file("missing.gif"), dir.file("out.gif"), 0, 0), -11);
    EXPECT_EQ(convert(source, dir.file("no/such/folder/out.gif"), 0, 0), -11);
    EXPECT_EQ(convert(source, "", 0, 0), -11);
    EXPECT_EQ(engineLastError(), -11);
    // The folder must hold nothing but the source at the end: no empty out.gif and no temporary
    // file left by a failed attempt.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"in.gif"});
}

} // namespace
