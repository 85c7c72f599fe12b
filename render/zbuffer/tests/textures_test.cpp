// BMP loading for textures and pictures, texel lookup, resampling and the texture sections.
#include "lefields.h"
#include "textures.h"
#include "zbuffer_testutil.h"

#include <cmath>
#include <gtest/gtest.h>

namespace zbuf {
namespace {

using zbuftest::makeBmp24;
using zbuftest::makeIndexedBmp;

// Packs the texel as 0xRRGGBB from the blue, green, red bytes sampleTexel fills in. No texel gives
// 0xFFFFFFFF, which can't be mistaken for a colour because colours use only the low 24 bits.
uint32_t texel(const ZTexture& t, float u, float v, bool* found = nullptr) {
    uint8_t c[3] = {1, 2, 3};
    const bool ok = t.sampleTexel(u, v, c);
    if (found)
        *found = ok;
    return ok ? (uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0]) : 0xFFFFFFFFu;
}

// Writes the bytes into a temporary folder of its own, so two files in one test can't collide. dir
// must stay declared before path: members are initialised in declaration order and path is built
// from dir.
struct TextureFile {
    qvtest::TempDir dir;
    std::string path;
    explicit TextureFile(const std::vector<uint8_t>& bytes, const char* name = "t.bmp")
        : path(dir.file(name)) {
        qvtest::writeFile(path, bytes);
    }
};

TEST(ZBufferTexel, WrappingAndNearestTexel) {
    // Four columns 0..3, one row: column c has red = c.
    TextureFile f(makeBmp24(4, 1, [](int x, int) { return uint32_t(x) << 16; }));
    ZTexture t;
    ASSERT_EQ(t.load(f.path), 1);
    // The column is int(3 * u + 0.5) after wrapping. -0.25 wraps to 0.75 and gives 2.75, so column
    // 2, while 1.0 is not wrapped and reaches column 3. The step from column 0 to 1 lies at u =
    // 1/6, hence 0.166 and 0.167. Values beyond 1e10 and NAN count as 0.
    struct Case {
        float u;
        uint32_t column;
    } cases[] = {{0.0f, 0},  {0.25f, 1}, {1.25f, 1}, {-0.25f, 2}, {1.0f, 3},
                 {0.99f, 3}, {2e10f, 0}, {NAN, 0},   {0.166f, 0}, {0.167f, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(texel(t, c.u, 0.0f), c.column << 16) << c.u;
}

TEST(ZBufferTexel, TwoByTwoHalvesGoUpAndVZeroIsTheBottom) {
    TextureFile f(makeBmp24(2, 2, [](int x, int y) { return uint32_t(x * 0x10 + y); }));
    ZTexture t;
    ASSERT_EQ(t.load(f.path), 1);
    // With two columns the column is int(u + 0.5): 0.49 gives 0.99, so column 0, and 0.5 gives
    // exactly 1.
    EXPECT_EQ(texel(t, 0.49f, 0.0f), 0x01u); // column 0, bottom row (y = 1 from the top)
    EXPECT_EQ(texel(t, 0.5f, 0.0f), 0x11u);
    EXPECT_EQ(texel(t, 0.5f, 1.0f), 0x10u);
}

TEST(ZBufferTexel, MappingModesOtherThanMNeverYieldTexels) {
    TextureFile f(makeBmp24(2, 2, [](int, int) { return 0x123456u; }));
    // The letter after the unused T is the mapping mode. The picture loads and its one colour
    // isn't black, so a missing texel can only come from the mode.
    for (const char* mode : {"S", "T"}) {
        TextStream in(std::string("#IMAGE 1\n\"") + f.path + "\" BMP T " + mode + " D F\n");
        ZTextureTable table;
        ASSERT_EQ(table.readTexturesText(in), 1);
        bool found = true;
        texel(*table.texture(0), 0.5f, 0.5f, &found);
        EXPECT_FALSE(found) << mode;
    }
}

TEST(ZBufferTexel, BlackHoleTexelsAreNone) {
    // The right texel has red 1 and nothing else, the nearest thing to black: a hole needs all
    // three channels to be 0.
    TextureFile f(makeBmp24(2, 1, [](int x, int) { return x ? 0x010000u : 0u; }));
    ZTexture t;
    ASSERT_EQ(t.load(f.path), 1);
    t.blackHole = true;
    bool found = true;
    texel(t, 0.0f, 0.0f, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(texel(t, 1.0f, 0.0f), 0x010000u);
}

TEST(ZBufferBitmap, FourBitDrawsLikeEightBit) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
    // The row offset of 2 makes the rows differ, so a swapped row shows up as well as a swapped
    // column. The odd width of 5 leaves the last 4-bit byte of a row half used.
    auto index = [](int x, int y) { return (x + 2 * y) % 5; };
    TextureFile four(makeIndexedBmp(4, 5, 3, palette, index), "four.bmp");
    TextureFile eight(makeIndexedBmp(8, 5, 3, palette, index), "eight.bmp");
    ZTexture a, b;
    ASSERT_EQ(a.load(four.path), 1);
    ASSERT_EQ(b.load(eight.path), 1);
    // A 4-bit file is held in memory with one index per byte, so sampleTexel needs no 4-bit
    // branch.
    EXPECT_EQ(a.bitCount(), 8);
    // The steps 0.125 and 0.25 are exact in binary, so both loops really end on 1.0. With 5
    // columns and 3 rows these steps touch every texel.
    for (float u = 0; u <= 1.0f; u += 0.125f)
        for (float v = 0; v <= 1.0f; v += 0.25f)
            EXPECT_EQ(texel(a, u, v), texel(b, u, v)) << u << "," << v;
    EXPECT_EQ(texel(a, 0.25f, 1.0f), 0xFF0000u); // top row, column 1: index 1
}

TEST(ZBufferBitmap, AnIndexWithoutPaletteEntryReadsBlack) {
    // Two palette entries, pixels using index 200.
    TextureFile f(
        makeIndexedBmp(8, 2, 1, {0xFFFFFF, 0x00FF00}, [](int x, int) { return x ? 200 : 1; }));
    ZTexture t;
    ASSERT_EQ(t.load(f.path), 1);
    // Column 0 uses index 1, the last entry the palette has; column 1 uses index 200, far past its
    // end.
    EXPECT_EQ(texel(t, 0.0f, 0.0f), 0x00FF00u);
    EXPECT_EQ(texel(t, 1.0f, 0.0f), 0x000000u);
    // The same rule has to hold when the palette is applied on loading: bytes 0 to 2 are the green
    // pixel, bytes 3 to 5 the one without an entry.
    ZBitmap wide;
    ASSERT_EQ(wide.loadAs24(f.path), 1);
    uint8_t row[6];
    ASSERT_EQ(wide.rowSegment(0, 0, 2, row), 1);
    EXPECT_EQ(row[1], 0xFF);
    EXPECT_EQ(row[3] | row[4] | row[5], 0);
}

// Takes the file by value and returns the changed copy, so each damaged case starts from the same
// intact bytes.
std::vector<uint8_t> with32(std::vector<uint8_t> b, std::size_t at, uint32_t v) {
    qvtest::store32(b, at, v);
    return b;
}

TEST(ZBufferBitmap, DamagedAndUnsupportedFilesLoadNothing) {
    const auto good = makeBmp24(4, 4, [](int, int) { return 0x102030u; });
    auto truncated = good;
    // A row of four 24-bit pixels takes 12 bytes, so cutting 13 removes one whole row and a byte
    // of the next.
    truncated.resize(good.size() - 13);
    auto notBm = good;
    notBm[0] = 'X';
    auto sixteen = good;
    sixteen[28] = 16;
    // This file is well formed; load turns it down for its bit depth alone.
    auto one = makeIndexedBmp(1, 8, 2, {0, 0xFFFFFF}, [](int x, int) { return x & 1; });
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"ends early", truncated},
        {"not BM", notBm},
        {"compressed", with32(good, 30, 1)},
        {"16 bits", sixteen},
        {"1 bit", one},
        {"pixel offset beyond the file", with32(good, 10, 0x7FFFFFF0)},
        {"huge width", with32(good, 18, 0x40000000)},
        {"negative width", with32(good, 18, 0xFFFFFFFC)},
        {"zero height", with32(good, 22, 0)},
        {"info header beyond the file", with32(good, 14, 0x10000000)},
        {"core header", with32(good, 14, 12)},
        {"short file", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
    };
    // A failed load must leave the texture empty, and sampling it must then report no texel
    // instead of reading pixels.
    for (const Case& c : cases) {
        TextureFile f(c.bytes);
        ZTexture t;
        EXPECT_EQ(t.load(f.path), 0) << c.what;
        EXPECT_TRUE(t.empty()) << c.what;
        bool found = true;
        texel(t, 0.5f, 0.5f, &found);
        EXPECT_FALSE(found) << c.what;
    }
    ZTexture missing;
    EXPECT_EQ(missing.load("/nonexistent/t.bmp"), 0);
}

TEST(ZBufferBitmap, TopDownFilesAreTurnedBottomUp) {
    auto bytes = makeBmp24(1, 2, [](int, int y) { return y ? 0x0000FFu : 0xFF0000u; });
    // Same rows, declared top-down: the first stored row is now the top.
    bytes = with32(bytes, 22, uint32_t(-2));
    TextureFile f(bytes);
    ZBitmap b;
    ASSERT_EQ(b.load(f.path), 1);
    uint8_t px[3];
    ASSERT_EQ(b.rowSegment(0, 0, 1, px), 1);
    EXPECT_EQ(px[0], 0xFF); // the stored first row was blue (the bottom of the bottom-up file)
}

TEST(ZBufferBitmap, RowSegmentsStayInsideThePicture) {
    TextureFile f(makeBmp24(3, 2, [](int x, int y) { return uint32_t(x + 10 * y); }));
    ZBitmap b;
    ASSERT_EQ(b.load(f.path), 1);
    uint8_t out[9];
    // Column 1 of row 1 is 1 + 10 = 11. Each pixel takes three bytes and the value sits in blue,
    // so the next pixel's value is at out[3].
    EXPECT_EQ(b.rowSegment(1, 1, 2, out), 1);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[3], 12);
    // Column 2 is inside, but two pixels from there would end at 4 in a picture 3 wide. The whole
    // request is refused; it isn't shortened.
    EXPECT_EQ(b.rowSegment(2, 0, 2, out), 0);
    EXPECT_EQ(b.rowSegment(0, 2, 1, out), 0);
    EXPECT_EQ(b.rowSegment(-1, 0, 1, out), 0);
    EXPECT_EQ(b.rowSegment(0, 0, 1, nullptr), 0);
}

// Resamples a one-row picture through a file and returns its blue bytes. The values must lie in
// 0..255, since each is used as a whole 0xRRGGBB colour and anything larger would spill into
// green. Checks here are EXPECT, because ASSERT works only in functions that return void.
std::vector<int> resampledRow(std::vector<int> values, int newWidth) {
    qvtest::TempDir dir;
    const std::string src = dir.file("src.bmp"), dst = dir.file("dst.bmp");
    qvtest::writeFile(src, makeBmp24(int(values.size()), 1,
                                     [&](int x, int) { return uint32_t(values[std::size_t(x)]); }));
    ZBitmap b;
    EXPECT_EQ(b.loadAs24(src), 1);
    EXPECT_EQ(b.resampleToFile(newWidth, 1, dst), 1);
    ZBitmap r;
    EXPECT_EQ(r.load(dst), 1);
    EXPECT_EQ(r.width(), newWidth);
    std::vector<int> out;
    std::vector<uint8_t> row(3 * std::size_t(newWidth));
    r.rowSegment(0, 0, newWidth, row.data());
    for (int i = 0; i < newWidth; ++i)
        out.push_back(row[3 * std::size_t(i)]);
    return out;
}

TEST(ZBufferBitmap, ResamplingIsAnAreaWeightedBoxFilter) {
    // Three values become two: each source weighs 2 and each result takes 3. The first result is
    // (0 * 2 + 90 * 1) / 3 = 30, the second (90 * 1 + 180 * 2) / 3 = 150.
    EXPECT_EQ(resampledRow({0, 90, 180}, 2), (std::vector<int>{30, 150}));
    // Enlarging repeats values, with no blending between neighbours when the new width is a
    // multiple of the old. An unchanged width returns the values exactly.
    EXPECT_EQ(resampledRow({0, 90, 180}, 6), (std::vector<int>{0, 0, 90, 90, 180, 180}));
    EXPECT_EQ(resampledRow({10, 20, 30, 40}, 4), (std::vector<int>{10, 20, 30, 40}));
}

TEST(ZBufferBitmap, ResamplingBothWaysWritesAFullBmp) {
    qvtest::TempDir dir;
    const std::string src = dir.file("src.bmp"), dst = dir.file("dst.bmp");
    qvtest::writeFile(
        src, makeBmp24(4, 2, [](int x, int y) { return y ? 0x0000FFu : uint32_t(x * 60) << 8; }));
    ZBitmap b;
    ASSERT_EQ(b.loadAs24(src), 1);
    ASSERT_EQ(b.resampleToFile(2, 1, dst), 1);
    const auto file = qvtest::readFile(dst);
    // Two 24-bit pixels take 6 bytes, padded to 8 because BMP rows fill multiples of four; the
    // header takes 54.
    EXPECT_EQ(file.size(), 54u + 8u);
    ZBitmap r;
    ASSERT_EQ(r.load(dst), 1);
    uint8_t px[6];
    ASSERT_EQ(r.rowSegment(0, 0, 2, px), 1);
    // Column 0 = mean of greens 0, 60 and the two blues, halved: green 15, blue 127.
    EXPECT_EQ(px[0], 127);
    // The horizontal pass gives (0 + 60) / 2 = 30 for the top row, the vertical one (30 + 0) / 2 =
    // 15. Blue is 255 / 2, cut to 127.
    EXPECT_EQ(px[1], 15);
    EXPECT_EQ(b.resampleToFile(0, 1, dst), 0);
}

TEST(ZBufferTextureTable, TextSectionsFlagsAndShading) {
    TextureFile f(makeBmp24(2, 2, [](int, int) { return 0x00FF00u; }));
    const std::string text = "#VIEW \"x\"\n#IMAGE 3\n"
                             "\"" +
                             f.path +
                             "\" BMP T M M S 0 0 1 255\n"
                             "\"" +
                             f.path +
                             "\" BMP T M B S 1 2 3 4\n"
                             "\"" +
                             f.path +
                             "\" BMP T M D F\n"
                             "#TEXSHADE 2\n1\n3\n#MATERIAL 0\n";
    TextStream in(text);
    ZTextureTable table;
    // The letter before the last sets the treatment of black: M for baseColour, B for blackHole, D
    // for neither. Four numbers follow only when the last letter is S, so the F record goes
    // straight on to the next section.
    ASSERT_EQ(table.readTexturesText(in), 1);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_TRUE(table.texture(0)->baseColour);
    EXPECT_FALSE(table.texture(0)->blackHole);
    EXPECT_TRUE(table.texture(0)->sFlag);
    EXPECT_TRUE(table.texture(1)->blackHole);
    EXPECT_EQ(table.texture(1)->values[3], 4);
    EXPECT_FALSE(table.texture(2)->blackHole);
    EXPECT_FALSE(table.texture(2)->baseColour);
    // #TEXSHADE counts textures from 1, so its numbers 1 and 3 mark indices 0 and 2.
    EXPECT_TRUE(table.texture(0)->shaded);
    EXPECT_FALSE(table.texture(1)->shaded);
    EXPECT_TRUE(table.texture(2)->shaded);
    EXPECT_EQ(table.texture(3), nullptr);
    EXPECT_FALSE(table.texture(0)->empty());
}

TEST(ZBufferTextureTable, ATexShadeNumberOutOfRangeEndsTheSection) {
    TextureFile f(makeBmp24(1, 1, [](int, int) { return 0xFFu; }));
    // Both lists begin with the valid number 1 and then leave the range 1..2, one below and one
    // above. The mark already made stays after the failure.
    for (const char* numbers : {"2\n1\n0\n", "2\n1\n5\n"}) {
        TextStream in("#IMAGE 2\n\"" + f.path + "\" BMP T M D F\n\"" + f.path +
                      "\" BMP T M D F\n#TEXSHADE " + numbers);
        ZTextureTable table;
        // A new table starts with stale names. Setting one clears the flag, so the check at the
        // end shows that the failed read raised it again.
        table.changeTextureName(0, f.path);
        EXPECT_EQ(table.readTexturesText(in), 0);
        EXPECT_TRUE(table.texture(0)->shaded);
        EXPECT_FALSE(table.texture(1)->shaded);
        EXPECT_TRUE(table.namesStale());
    }
}

TEST(ZBufferTextureTable, ReplacementNamesLastUntilANameStaleRead) {
    TextureFile red(makeBmp24(1, 1, [](int, int) { return 0xFF0000u; }), "red.bmp");
    TextureFile blue(makeBmp24(1, 1, [](int, int) { return 0x0000FFu; }), "blue.bmp");
    const std::string section = "#IMAGE 1\n\"" + red.path + "\" BMP T M D F\n";
    ZTextureTable table;
    EXPECT_TRUE(table.namesStale());
    table.changeTextureName(0, blue.path);
    EXPECT_FALSE(table.namesStale());
    // Reading twice shows that a successful read doesn't use the replacement up: clear() keeps the
    // names while they aren't stale.
    for (int read = 0; read < 2; ++read) {
        TextStream in(section);
        ASSERT_EQ(table.readTexturesText(in), 1);
        EXPECT_EQ(texel(*table.texture(0), 0, 0), 0x0000FFu) << read;
    }
    // A file without #IMAGE turns the names stale; the next read drops them.
    TextStream none("#VIEW \"v\"\n");
    // Lacking the section is no error, so the result is 1, yet the textures of the previous read
    // are gone.
    EXPECT_EQ(table.readTexturesText(none), 1);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_TRUE(table.namesStale());
    TextStream again(section);
    ASSERT_EQ(table.readTexturesText(again), 1);
    EXPECT_EQ(texel(*table.texture(0), 0, 0), 0xFF0000u);
}

TEST(ZBufferTextureTable, DamagedImageSectionsFail) {
    TextureFile f(makeBmp24(1, 1, [](int, int) { return 0xFFu; }));
    // In order: a count of 2 with one record before the next section, a negative count, a count
    // that is no number, and a record that ends before its last letters.
    for (const std::string& text :
         {std::string("#IMAGE 2\n\"") + f.path + "\" BMP T M D F\n#MATERIAL 1\n",
          std::string("#IMAGE -1\n"), std::string("#IMAGE x\n"),
          std::string("#IMAGE 1\n\"") + f.path + "\" BMP T"}) {
        TextStream in(text);
        ZTextureTable table;
        EXPECT_EQ(table.readTexturesText(in), 0) << text;
        EXPECT_TRUE(table.namesStale());
    }
}

// The entry has to keep its place, because replacement names and #TEXSHADE refer to textures by
// position.
TEST(ZBufferTextureTable, AMissingFileStaysAsATextureWithoutPixels) {
    TextStream in("#IMAGE 1\n\"/nowhere/x.bmp\" BMP T M M S 0 0 1 255\n");
    ZTextureTable table;
    ASSERT_EQ(table.readTexturesText(in), 1);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.texture(0)->empty());
    EXPECT_TRUE(table.texture(0)->baseColour);
}

TEST(ZBufferTextureTable, WindowsStoredPathsAreFoundWithForwardSlashes) {
    TextureFile f(makeBmp24(1, 1, [](int, int) { return 0xABCDEFu; }));
    // Builds the path as a Windows program would store it, with a drive prefix and backslashes. No
    // file has that name as it stands, so storedPath has to convert it.
    std::string stored = "C:" + f.path;
    for (char& c : stored)
        if (c == '/')
            c = '\\';
    TextStream in("#IMAGE 1\n\"" + stored + "\" BMP T M D F\n");
    ZTextureTable table;
    ASSERT_EQ(table.readTexturesText(in), 1);
    EXPECT_EQ(texel(*table.texture(0), 0, 0), 0xABCDEFu);
}

} // namespace
} // namespace zbuf
