// The BMP routines the modeller calls by path, through libvendra.so: the size fields of a file and
// the reduced copy, its header and pixels checked byte by byte and the copy read back by netpbm's
// bmptopnm, an independent reader, when it is installed.
#include "vendra.h"

#include "../../model/tests/apitest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Builds small BMP files in memory, passes them through the size query and the reducer in a
// temporary folder, and compares result codes and output bytes with values worked out by hand.
// BmpLayout describes a picture, makeBmp turns it into file bytes, and the fixture's thin writes
// them out, runs the reduction and reads the result back. Pixel values are functions of position,
// so each expected mean or sample follows from the coordinates. The last test hands the reduced
// file to an external program through runTool and is skipped when that cannot be started.
extern char** environ;

namespace {

using apitest::basic;

using qvtest::put16;
using qvtest::put32;
// Little-endian read; b must hold at least at + 4 bytes. The casts come before the shifts because
// a byte of 0x80 or more, promoted to int and shifted by 24, would not fit a signed int.
uint32_t get32(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
uint32_t get16(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}

// A bitmap whose pixel bytes come from a function of (x, y from the bottom, byte); 8-bit files
// get a grey colour table of 256 entries (or `used` entries).
struct BmpLayout {
    int32_t width = 1, height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0, used = 0, infoSize = 40;
    std::function<uint8_t(int32_t, int32_t, int32_t)> byte = [](int32_t, int32_t, int32_t) {
        return uint8_t(0);
    };
};

// Rows go out bottom first, each rounded up to four bytes: width 7 at 24 bits is 21 bytes, padded
// to 24, so three rows after 54 header bytes make 126. A negative height keeps its bit pattern in
// the header but writes no rows.
std::vector<uint8_t> makeBmp(const BmpLayout& s) {
    const uint32_t entries = s.bits == 8 ? (s.used ? s.used : 256) : 0;
    const uint32_t bytesPerPixel = s.bits / 8;
    const uint32_t row = (uint32_t(s.width) * s.bits / 8 + 3) / 4 * 4;
    const uint32_t offset = 14 + s.infoSize + 4 * entries;
    std::vector<uint8_t> out = {'B', 'M'};
    put32(out, offset + row * uint32_t(s.height));
    put32(out, 0);
    put32(out, offset);
    put32(out, s.infoSize);
    put32(out, uint32_t(s.width));
    put32(out, uint32_t(s.height));
    put16(out, 1);
    put16(out, s.bits);
    put32(out, s.compression);
    put32(out, 0);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, s.used);
    put32(out, 0);
    // The fields so far fill 54 bytes, so this adds nothing for an infoSize of 40; for 124 it
    // appends 84 zeros so that the colour table starts at 138.
    out.resize(14 + s.infoSize, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        // Stored as blue, green, red, reserved. Red runs against the other two, so entry 0 is 0,
        // 0, 255, 0, and a table with swapped channels or shifted entries no longer compares
        // equal.
        out.push_back(uint8_t(i));
        out.push_back(uint8_t(i));
        out.push_back(uint8_t(255 - i));
        out.push_back(0);
    }
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x)
            for (uint32_t c = 0; c < bytesPerPixel; ++c)
                out.push_back(s.byte(x, y, int32_t(c)));
        // Padding is deliberately not zero, so a reducer that copied it instead of writing zeros
        // would be noticed.
        for (uint32_t k = uint32_t(s.width) * bytesPerPixel; k < row; ++k)
            out.push_back(0xEE);
    }
    return out;
}

// Runs a program found through PATH with its standard output sent to a file, and returns its exit
// status. A failed start, a failed wait or an end by signal all give -1.
int runTool(const std::vector<std::string>& args, const std::string& output) {
    std::vector<char*> argv;
    // The pointers borrow the characters of args, which must stay unchanged until the spawn call
    // has returned.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The spawn call returns an error number directly and does not report through errno, hence the
    // comparison with 0 instead of -1.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class BmpExportApi : public apitest::EngineApiTest {
protected:
    void TearDown() override {
        for (QvBasicString s : strings)
            qvFreeBasicString(s);
        EngineApiTest::TearDown();
    }
    // One call often takes two of these pointers at once. Appending to a deque leaves references
    // to its elements valid, so the second string cannot invalidate the pointer to the first.
    // TearDown frees them all.
    QvBasicString* str(const std::string& s) {
        strings.push_back(basic(s));
        return &strings.back();
    }
    // Returns the reducer's code and puts the bytes of the output file in out; the refusal test
    // counts on out being empty when no file was written.
    int32_t thin(const std::vector<uint8_t>& source, uint16_t n, std::vector<uint8_t>& out) {
        qvtest::writeFile(dir.file("in.bmp"), source);
        // Tests call this repeatedly in one folder, so an output left by an earlier call must not
        // pass for the result of this one.
        std::remove(dir.file("out.bmp").c_str());
        const int32_t result =
            Qvi_ThinningBMP(str(dir.file("in.bmp")), str(dir.file("out.bmp")), n);
        out = qvtest::readFile(dir.file("out.bmp"));
        return result;
    }
    qvtest::TempDir dir;
    std::deque<QvBasicString> strings; // stable addresses for the by-reference arguments
};

// ---- Size fields ------------------------------------------------------------------------------

TEST_F(BmpExportApi, SizeFieldsOfAFile) {
    BmpLayout s;
    s.width = 7;
    s.height = 3;
    const std::vector<uint8_t> bmp = makeBmp(s);
    qvtest::writeFile(dir.file("a.bmp"), bmp);
    // None of the expected values is -1, so a field the query failed to write would show.
    int32_t w = -1, h = -1, bits = -1, size = -1;
    ASSERT_EQ(Qvi_GetBmpSize(str(dir.file("a.bmp")), &w, &h, &bits, &size), 0);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(size, int32_t(bmp.size()));

    // Not opened, not "BM", shorter than the headers: the sizes are 0, bits stay.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    std::vector<uint8_t> ba = bmp;
    ba[1] = 'A';
    const Case cases[] = {{"BA", ba, -19},
                          {"short", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 20), -12},
                          {"one byte", {'B'}, -12}};
    for (const Case& c : cases) {
        qvtest::writeFile(dir.file("b.bmp"), c.bytes);
        // Set to non-zero values before each call, so the zeros below must come from the query,
        // and 99 shows that bits was not touched.
        w = h = size = 5;
        bits = 99;
        EXPECT_EQ(Qvi_GetBmpSize(str(dir.file("b.bmp")), &w, &h, &bits, &size), c.result) << c.what;
        EXPECT_EQ(w, 0) << c.what;
        EXPECT_EQ(h, 0) << c.what;
        EXPECT_EQ(size, 0) << c.what;
        EXPECT_EQ(bits, 99) << c.what;
    }
    EXPECT_EQ(Qvi_GetBmpSize(str(dir.file("none.bmp")), &w, &h, &bits, &size), -11);
    EXPECT_GT(boxes, 0);
}

// ---- Reduction --------------------------------------------------------------------------------

TEST_F(BmpExportApi, TrueColourIsAveragedOverBlocksCutAtTheEdges) {
    BmpLayout s;
    s.width = 100;
    s.height = 50;
    // Blue carries x, green carries y and red is constant, so each axis can be checked separately
    // and a channel mix-up shows.
    s.byte = [](int32_t x, int32_t y, int32_t c) { return uint8_t(c == 0 ? x : c == 1 ? y : 7); };
    std::vector<uint8_t> out;
    ASSERT_EQ(thin(makeBmp(s), 3, out), 0);
    ASSERT_GE(out.size(), 54u);
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    // Sizes round up: 100 / 3 gives 34 columns and 50 / 3 gives 17 rows, the last of each covering
    // a partial block.
    EXPECT_EQ(get32(out, 18), 34u);
    EXPECT_EQ(get32(out, 22), 17u);
    EXPECT_EQ(get16(out, 28), 24u);
    EXPECT_EQ(get32(out, 10), 54u);
    const uint32_t row = (34 * 3 + 3) / 4 * 4; // 104
    EXPECT_EQ(get32(out, 2), row * 17 + 54);
    ASSERT_EQ(out.size(), row * 17 + 54);
    // Channel c of the output pixel at column x and row y, with rows counted from the bottom as
    // they are stored.
    auto px = [&](int x, int y, int c) { return out[54 + row * y + 3 * x + c]; };
    // A full block: x 0..2, y 0..2.
    EXPECT_EQ(px(0, 0, 0), 1);
    EXPECT_EQ(px(0, 0, 1), 1);
    EXPECT_EQ(px(0, 0, 2), 7);
    EXPECT_EQ(px(5, 4, 0), 16); // (15 + 16 + 17) / 3
    // Output row 4 covers source rows 12 to 14, whose mean is 13.
    EXPECT_EQ(px(5, 4, 1), 13);
    // The rightmost column averages source column 99 alone, the top row source rows 48 and 49
    // (the mean 48.5 dropped to 48).
    EXPECT_EQ(px(33, 0, 0), 99);
    EXPECT_EQ(px(0, 16, 1), 48);
    EXPECT_EQ(px(33, 16, 0), 99);
    // The padding of each row is zero.
    EXPECT_EQ(out[54 + row - 1], 0);
    EXPECT_EQ(out[54 + row - 2], 0);
}

TEST_F(BmpExportApi, FactorOneCopiesTheRows) {
    BmpLayout s;
    s.width = 5;
    s.height = 4;
    s.byte = [](int32_t x, int32_t y, int32_t c) { return uint8_t(x * 40 + y * 7 + c); };
    const std::vector<uint8_t> source = makeBmp(s);
    std::vector<uint8_t> out;
    ASSERT_EQ(thin(source, 1, out), 0);
    ASSERT_EQ(out.size(), source.size());
    // Header fields that carry over, then the rows byte for byte with their padding zeroed.
    EXPECT_EQ(get32(out, 18), 5u);
    EXPECT_EQ(get32(out, 22), 4u);
    for (std::size_t at = 54; at < out.size(); ++at) {
        // Five pixels take 15 bytes of a 16-byte row, so position 15 is the padding: 0xEE in the
        // source, 0 expected in the copy.
        const std::size_t inRow = (at - 54) % 16;
        EXPECT_EQ(out[at], inRow < 15 ? source[at] : 0) << at;
    }
}

TEST_F(BmpExportApi, PaletteImagesArePointSampledAndKeepTheirColourTable) {
    BmpLayout s;
    s.width = 10;
    s.height = 7;
    s.bits = 8;
    // The bytes are palette indices, so a mean of them would name an unrelated colour. Sampling
    // keeps index 0 from the first block, where averaging columns 0 to 3 would give 1.
    s.byte = [](int32_t x, int32_t y, int32_t) { return uint8_t(y * 16 + x); };
    const std::vector<uint8_t> source = makeBmp(s);
    std::vector<uint8_t> out;
    ASSERT_EQ(thin(source, 4, out), 0);
    EXPECT_EQ(get32(out, 18), 3u);
    EXPECT_EQ(get32(out, 22), 2u);
    EXPECT_EQ(get16(out, 28), 8u);
    EXPECT_EQ(get32(out, 10), 54u + 1024u);
    ASSERT_EQ(out.size(), 54u + 1024u + 2 * 4);
    EXPECT_TRUE(std::equal(out.begin() + 54, out.begin() + 54 + 1024, source.begin() + 54));
    const std::vector<uint8_t> rows(out.begin() + 54 + 1024, out.end());
    // Pixels 0, 4, 8 of source rows 0 and 4.
    EXPECT_EQ(rows, (std::vector<uint8_t>{0, 4, 8, 0, 64, 68, 72, 0}));
}

TEST_F(BmpExportApi, ALongerInformationHeaderGivesAPlainCopy) {
    BmpLayout s;
    s.width = 4;
    s.height = 4;
    s.bits = 8;
    s.used = 16;
    s.infoSize = 124; // the fifth version of the header
    s.byte = [](int32_t x, int32_t, int32_t) { return uint8_t(x); };
    const std::vector<uint8_t> source = makeBmp(s);
    std::vector<uint8_t> out;
    ASSERT_EQ(thin(source, 2, out), 0);
    EXPECT_EQ(get32(out, 14), 40u);
    EXPECT_EQ(get32(out, 46), 16u);
    // The source pixels start at 14 + 124 + 64 = 202; with the shorter header and the same 16
    // entries they move to 118.
    EXPECT_EQ(get32(out, 10), 54u + 64u);
    // The colour table right behind the 40-byte header.
    EXPECT_TRUE(std::equal(out.begin() + 54, out.begin() + 54 + 64, source.begin() + 14 + 124));
    const std::vector<uint8_t> rows(out.begin() + 118, out.end());
    EXPECT_EQ(rows, (std::vector<uint8_t>{0, 2, 0, 0, 0, 2, 0, 0}));
}

TEST_F(BmpExportApi, WhatCannotBeReducedIsRefusedAndLeavesNoFile) {
    BmpLayout good;
    good.width = 4;
    good.height = 4;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t n;
        int32_t result;
    };
    BmpLayout deep = good;
    deep.bits = 32;
    BmpLayout grey16 = good;
    grey16.bits = 16;
    BmpLayout rle = good;
    rle.bits = 8;
    // Only the header field changes and the pixel bytes stay plain, so the refusal has to come
    // from that field.
    rle.compression = 1;
    BmpLayout wide = good;
    wide.width = 40000;
    wide.height = 1;
    BmpLayout topDown = good;
    // makeBmp writes no rows for this height, so the file is just its header. Getting -2203 and
    // not the -12 of a cut file shows the height is refused before the missing pixels matter.
    topDown.height = -4;
    std::vector<uint8_t> notBmp = makeBmp(good);
    notBmp[0] = 'X';
    std::vector<uint8_t> cut = makeBmp(good);
    // Leaves 82 of 102 bytes: the headers are whole, and the pixel data ends inside the third row.
    cut.resize(cut.size() - 20);
    const Case cases[] = {{"factor 0", makeBmp(good), 0, -3},
                          {"32 bits", makeBmp(deep), 2, -2201},
                          {"16 bits", makeBmp(grey16), 2, -2201},
                          {"compressed", makeBmp(rle), 2, -2201},
                          {"too wide", makeBmp(wide), 2, -2203},
                          {"top-down", makeBmp(topDown), 2, -2203},
                          {"not BM", notBmp, 2, -12},
                          {"cut short", cut, 2, -12}};
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(thin(c.bytes, c.n, out), c.result) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    EXPECT_EQ(Qvi_ThinningBMP(str(dir.file("none.bmp")), str(dir.file("out.bmp")), 2), -11);
    // The loop left the cut file under this name. A good source is needed here so that -11 can
    // only come from the output folder that does not exist.
    qvtest::writeFile(dir.file("in.bmp"), makeBmp(good));
    EXPECT_EQ(Qvi_ThinningBMP(str(dir.file("in.bmp")), str(dir.file("no/such/out.bmp")), 2), -11);
}

TEST_F(BmpExportApi, NetpbmReadsTheReducedCopy) {
    BmpLayout s;
    s.width = 9;
    s.height = 6;
    // Byte 2 is red in a BMP but comes third there and first in a PPM, so 200 at p[0] confirms the
    // channel order.
    s.byte = [](int32_t x, int32_t, int32_t c) { return uint8_t(c == 2 ? 200 : x * 10); };
    std::vector<uint8_t> out;
    ASSERT_EQ(thin(makeBmp(s), 2, out), 0);
    const int status = runTool({"bmptopnm", dir.file("out.bmp")}, dir.file("out.ppm"));
    // Where the spawn itself cannot report a failed exec, the child ends with status 127, so both
    // values count as not installed.
    if (status == -1 || status == 127)
        GTEST_SKIP() << "bmptopnm (netpbm) is not installed";
    ASSERT_EQ(status, 0);
    const std::vector<uint8_t> ppm = qvtest::readFile(dir.file("out.ppm"));
    const std::string head = "P6\n5 3\n255\n";
    // Five by three pixels of three bytes are 45, as PPM rows have no padding.
    ASSERT_GE(ppm.size(), head.size() + 45);
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + long(head.size())), head);
    // Top row first in the picture: red 200, green and blue the block means of x * 10.
    const uint8_t* p = ppm.data() + head.size();
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 5); // (0 + 10) / 2
    EXPECT_EQ(p[2], 5);
    EXPECT_EQ(p[3 * 4 + 1], 80); // the last column: x 8 alone
}

} // namespace
