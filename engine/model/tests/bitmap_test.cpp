// The background image record and its routines: reading BMP files, the half image, the part of
// the picture the perspective view shows, the scene-file record with search paths, the VRML urls
// and the 2200 routines as the modeller calls them.
#include "model/bitmap.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/vrmlstream.h"
#include "bmpfixture.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/searchpath.h"
#include "model/tests/enginetest_support.h"
#include "qvtest.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using qvtest::Rgb;
using qvtest::writeBmp24;

// Gives each channel a formula of its own, so swapped channels, a flipped row order or a shifted
// column show up as wrong values. Pixel (1, 2) is {12, 41, 2}. Pictures have to stay small: the
// casts to uint8_t wrap above 255, while the largest one used here, 9 x 7, peaks at 121.
Rgb gradient(int32_t x, int32_t y) {
    return {uint8_t(10 * x + y), uint8_t(20 * y + 1), uint8_t(x * y)};
}

class BitmapTest : public ::testing::Test {
protected:
    // drawInfo() is one shared object that outlives a test, so its defaults are set before a test
    // as well as after it.
    void SetUp() override { drawInfo().setDefaults(); }
    void TearDown() override {
        drawInfo().setDefaults();
        // Paths that one test inserts would change how the next one shortens or finds names, so
        // both lists, 0 and 1, are emptied.
        clearSearchPaths(0);
        clearSearchPaths(1);
    }

    qvtest::TempDir dir;
    // Tests look at the number of entries here to tell whether a failure raised a message, and
    // empty the list first where earlier steps may have added some.
    enginetest::BoxRecorder boxes;
};

// The length is passed explicitly, so no terminator is searched for. The caller owns the result
// and releases it with qvFreeBasicString.
QvBasicString basic(const std::string& s) {
    return qvAllocBasicString(s.data(), uint32_t(s.size()));
}

// A null string reads as empty. Otherwise the stored length decides, so characters behind an
// embedded zero would be kept.
std::string text(QvBasicString s) {
    return s ? std::string(s, qvBasicStringLength(s)) : std::string();
}

// Builds the number from little-endian bytes whatever the host's byte order. The bytes are widened
// to uint32_t before shifting, because a byte of 0x80 or more shifted by 24 would overflow a
// signed int. The caller makes sure that at + 3 lies inside the vector.
int32_t readInt32At(const std::vector<uint8_t>& bytes, std::size_t at) {
    return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                   uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24);
}

} // namespace

// ---- Reading --------------------------------------------------------------------------------

TEST_F(BitmapTest, LoadsTheFullImageTopRowFirst) {
    const std::string path = dir.file("back.bmp");
    // A width of 5 gives 15 bytes of pixels in a 24-bit row, which the BMP format pads to 16. A
    // reader that forgets the padding goes wrong from the second stored row on.
    writeBmp24(path, 5, 3, gradient);
    Qvc_Bitmap bitmap;
    ASSERT_EQ(bitmap.loadImage(path.c_str()), 0);
    EXPECT_STREQ(bitmap.fileName(), path.c_str());
    EXPECT_EQ(bitmap.width(0), 5);
    EXPECT_EQ(bitmap.height(0), 3);
    // Loading builds the full image alone; the half image at index 1 waits until a zoom asks for
    // it.
    EXPECT_EQ(bitmap.pixels(1), nullptr);
    const uint8_t* p = bitmap.pixels(0);
    ASSERT_NE(p, nullptr);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            const Rgb c = gradient(x, y);
            // The pixels in memory take 4 bytes each with no padding between rows. Pixel (2, 1)
            // starts at 4 * (1 * 5 + 2) = 28.
            const uint8_t* q = p + 4 * (y * 5 + x);
            EXPECT_EQ(q[0], c.r);
            EXPECT_EQ(q[1], c.g);
            EXPECT_EQ(q[2], c.b);
            // A 24-bit file holds no alpha, so the loader has to fill in an opaque one.
            EXPECT_EQ(q[3], 255);
        }
    }
}

TEST_F(BitmapTest, AMissingOrEmptyNameGivesMinusOneWithoutAMessage) {
    Qvc_Bitmap bitmap;
    EXPECT_EQ(bitmap.loadImage(""), -1);
    EXPECT_EQ(bitmap.loadImage(nullptr), -1);
    EXPECT_EQ(bitmap.loadImage(dir.file("none.bmp").c_str()), -1);
    EXPECT_STREQ(bitmap.fileName(), dir.file("none.bmp").c_str()); // the name is kept
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(BitmapTest, APictureTooLargeForItsFieldsIsRefusedBeforeAnyAllocation) {
    // 40000 x 40000 pixels would need 6.4 GB; the header alone is refused.
    const std::string path = dir.file("huge.bmp");
    writeBmp24(path, 1, 1, gradient);
    std::vector<uint8_t> bytes = qvtest::readFile(path);
    // Offsets 18 and 22 hold the width and height in a BMP header. Writing 0x40, 0x9C gives 0x9C40
    // = 40000 in little-endian order; the two upper bytes are already 0 from the 1 x 1 picture.
    for (std::size_t at : {18u, 22u}) {
        bytes[at] = 0x40;
        bytes[at + 1] = 0x9C;
    }
    qvtest::writeFile(path, bytes);
    Qvc_Bitmap bitmap;
    // The code differs from the -2200 of an unreadable file, and unlike a name that leads nowhere,
    // this refusal raises one message.
    EXPECT_EQ(bitmap.loadImage(path.c_str()), -2203);
    EXPECT_EQ(bitmap.pixels(0), nullptr);
    EXPECT_EQ(bitmap.width(0), 0);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(BitmapTest, AFailedReadLeavesNoImage) {
    const std::string good = dir.file("good.bmp");
    writeBmp24(good, 4, 4, gradient);
    const std::string bad = dir.file("bad.bmp");
    qvtest::writeText(bad, "BA not a bitmap");
    Qvc_Bitmap bitmap;
    // A good picture is loaded first so that the failed read has something to drop; on a fresh
    // record the null pixels would prove nothing.
    ASSERT_EQ(bitmap.loadImage(good.c_str()), 0);
    EXPECT_EQ(bitmap.loadImage(bad.c_str()), -2200);
    EXPECT_EQ(bitmap.pixels(0), nullptr);
    EXPECT_EQ(bitmap.width(0), 0);
}

// ---- Half image and zoom ------------------------------------------------------------------

TEST_F(BitmapTest, TheHalfImageAveragesBlocksOfFour) {
    const std::string path = dir.file("back.bmp");
    writeBmp24(path, 5, 3, gradient);
    Qvc_Bitmap bitmap;
    ASSERT_EQ(bitmap.loadImage(path.c_str()), 0);
    // The limit belongs to the full image: a zoom of exactly 1 keeps index 0 and builds nothing,
    // while 1.01 already selects and builds the half image.
    EXPECT_EQ(bitmap.setZoom(1.0f), 1);
    EXPECT_EQ(bitmap.zoomIndex(), 0);
    EXPECT_EQ(bitmap.pixels(1), nullptr);
    EXPECT_EQ(bitmap.setZoom(1.01f), 1);
    EXPECT_EQ(bitmap.zoomIndex(), 1);
    ASSERT_NE(bitmap.pixels(1), nullptr);
    EXPECT_EQ(bitmap.width(1), 2);
    EXPECT_EQ(bitmap.height(1), 1);
    for (int32_t x = 0; x < 2; ++x) {
        const Rgb a = gradient(2 * x, 0), b = gradient(2 * x + 1, 0), c = gradient(2 * x, 1),
                  d = gradient(2 * x + 1, 1);
        const uint8_t* q = bitmap.pixels(1) + 4 * x;
        // The shift rounds the average down. For x = 0 the reds are 0, 10, 1 and 11; their sum 22
        // gives 5, not 5.5.
        EXPECT_EQ(q[0], (a.r + b.r + c.r + d.r) >> 2) << x;
        EXPECT_EQ(q[1], (a.g + b.g + c.g + d.g) >> 2) << x;
        EXPECT_EQ(q[2], (a.b + b.b + c.b + d.b) >> 2) << x;
        EXPECT_EQ(q[3], 255);
    }
    EXPECT_EQ(bitmap.setZoom(0.5f), 1);
    EXPECT_EQ(bitmap.zoomIndex(), 0);
}

TEST_F(BitmapTest, ReadingAgainDropsTheHalfImageAndDrawingBuildsItAgain) {
    const std::string path = dir.file("back.bmp");
    writeBmp24(path, 6, 4, gradient);
    Qvc_Bitmap bitmap;
    ASSERT_EQ(bitmap.loadImage(path.c_str()), 0);
    bitmap.setZoom(2.0f);
    ASSERT_NE(bitmap.pixels(1), nullptr);
    // Reading the same file is enough to drop the half image, which was made from the earlier
    // pixels and could otherwise show an old picture.
    ASSERT_EQ(bitmap.loadImage(path.c_str()), 0);
    EXPECT_EQ(bitmap.pixels(1), nullptr);
    EXPECT_EQ(bitmap.zoomIndex(), 1); // the zoom index stays
    // Since the zoom index is still 1, drawRegion has to rebuild the half image before it can
    // describe it. 100 window pixels at zoom 2 would cover 50 image pixels, so the region is cut
    // to the half image's 3 x 2.
    const BackImageRegion r = bitmap.drawRegion(100, 100, 2.0f, 2.0f);
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 2);
    EXPECT_EQ(r.pixels, bitmap.pixels(1));
}

TEST_F(BitmapTest, TheViewShowsTheMiddleOfALargerPicture) {
    const std::string path = dir.file("back.bmp");
    writeBmp24(path, 9, 7, gradient);
    Qvc_Bitmap bitmap;
    ASSERT_EQ(bitmap.loadImage(path.c_str()), 0);
    // The window size and zooms go in; the shown part's size and the pixels and rows left out
    // before it are expected back.
    struct Case {
        int32_t windowW, windowH;
        float zoomX, zoomY;
        int32_t width, height, skipPixels, skipRows;
    };
    // A shown side is the window side divided by its zoom, at most the image side, and the skip is
    // half of what is left over, rounded down. For 9 pixels in a window of 4 that is (9 - 4) / 2 =
    // 2; for an empty window it is 9 / 2 = 4.
    const Case cases[] = {
        {100, 100, 1.0f, 1.0f, 9, 7, 0, 0}, // all of it
        {4, 3, 1.0f, 1.0f, 4, 3, 2, 2},     // (9 - 4) / 2, (7 - 3) / 2
        {8, 10, 2.0f, 1.0f, 4, 7, 2, 0},    // 8 window pixels are 4 image pixels
        {9, 7, 0.0f, -1.0f, 9, 7, 0, 0},    // a zoom that is not positive counts as 1
        {0, 0, 1.0f, 1.0f, 0, 0, 4, 3},     // an empty window draws nothing
    };
    for (const Case& c : cases) {
        const BackImageRegion r = bitmap.drawRegion(c.windowW, c.windowH, c.zoomX, c.zoomY);
        EXPECT_EQ(r.width, c.width) << c.windowW;
        EXPECT_EQ(r.height, c.height) << c.windowW;
        EXPECT_EQ(r.skipPixels, c.skipPixels) << c.windowW;
        EXPECT_EQ(r.skipRows, c.skipRows) << c.windowW;
        // The row length stays that of the whole image, 9 * 4 bytes, however narrow the shown part
        // is, since the skips count inside full rows.
        EXPECT_EQ(r.rowBytes, 36);
        EXPECT_EQ(r.pixels, bitmap.pixels(0));
    }
    Qvc_Bitmap empty;
    EXPECT_EQ(empty.drawRegion(100, 100, 1.0f, 1.0f).width, 0);
    empty.draw(); // nothing to draw, and no back end needed for that
}

// ---- Scene-file record --------------------------------------------------------------------

TEST_F(BitmapTest, TheRecordKeepsTheNameBehindItsSearchPath) {
    const std::string folder = dir.file("pictures");
    std::filesystem::create_directories(folder + "/sub");
    const std::string path = folder + "/sub/back.bmp";
    writeBmp24(path, 3, 2, gradient);
    // The folder is given without a closing slash, so the name left over for the record begins
    // with one.
    insertSearchPath(1, 0, folder.c_str());

    for (const bool framed : {false, true}) {
        Qvc_Bitmap bitmap;
        ASSERT_EQ(bitmap.loadImage(path.c_str()), 0);
        bitmap.setMode(2);
        const std::string file = dir.file(framed ? "framed.bin" : "plain.bin");
        {
            // The inner block ends the stream's life before the file is read back.
            Qvc_BlockStream out(file.c_str(), "wb", 10);
            out.setVersion(framed ? 10 : 8);
            EXPECT_EQ(framed ? bitmap.saveFile(out) : bitmap.saveFilePlain(out), 0);
        }
        const std::vector<uint8_t> bytes = qvtest::readFile(file);
        const std::string relative = "/sub/back.bmp";
        if (!framed) {
            // The plain record is the length, the 13 characters without terminator or padding, and
            // the mode: 21 bytes in total.
            ASSERT_EQ(bytes.size(), 4 + relative.size() + 4);
            EXPECT_EQ(readInt32At(bytes, 0), int32_t(relative.size()));
            EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 4 + relative.size()),
                      relative);
            EXPECT_EQ(readInt32At(bytes, 4 + relative.size()), 2);
        } else {
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "%KEY09");
        }

        Qvc_BlockStream in(file.c_str(), "rb", 10);
        in.setVersion(framed ? 10 : 8);
        Qvc_Bitmap back;
        // Mode 5 is neither the saved 2 nor the expected 0, so the 0 checked below must have been
        // set by the load.
        back.setMode(5);
        EXPECT_EQ(back.loadFile(in), 0) << framed;
        EXPECT_STREQ(back.fileName(), path.c_str()) << framed;
        EXPECT_EQ(back.mode(), 0) << framed; // a scene saved with mode 2 loads with mode 0
        EXPECT_EQ(back.width(0), 3) << framed;
        // The record must be consumed to its last byte, or whatever follows it in a scene file
        // would be read from the wrong place.
        EXPECT_EQ(in.remainingBytes(), 0) << framed;
    }
}

TEST_F(BitmapTest, AMovedPictureIsFoundAlongTheSearchPathsAndAMissingOneIsForgotten) {
    const std::string oldFolder = dir.file("old");
    const std::string newFolder = dir.file("new");
    std::filesystem::create_directories(oldFolder);
    std::filesystem::create_directories(newFolder);
    writeBmp24(oldFolder + "/back.bmp", 2, 2, gradient);
    const std::string file = dir.file("record.bin");
    {
        Qvc_Bitmap bitmap;
        ASSERT_EQ(bitmap.loadImage((oldFolder + "/back.bmp").c_str()), 0);
        Qvc_FileStream out(file.c_str(), "wb");
        // No search path is set during this save, so the record can't have been shortened against
        // one and still points into the old folder.
        ASSERT_EQ(bitmap.saveFilePlain(out), 0);
    }
    // From here on the stored name leads nowhere; only the path inserted next can find the
    // picture.
    std::filesystem::rename(oldFolder + "/back.bmp", newFolder + "/back.bmp");
    insertSearchPath(1, 0, newFolder.c_str());
    {
        Qvc_FileStream in(file.c_str(), "rb");
        Qvc_Bitmap back;
        EXPECT_EQ(back.loadFile(in), 0);
        EXPECT_EQ(std::string(back.fileName()), newFolder + "/back.bmp");
        EXPECT_EQ(back.width(0), 2);
    }
    std::filesystem::remove(newFolder + "/back.bmp");
    {
        Qvc_FileStream in(file.c_str(), "rb");
        Qvc_Bitmap back;
        // The old name makes the check below meaningful: a load that finds no picture must clear
        // the name and not leave the previous one standing.
        back.setFileName("stale.bmp");
        EXPECT_EQ(back.loadFile(in), -1);
        EXPECT_STREQ(back.fileName(), "");
        EXPECT_EQ(back.pixels(0), nullptr);
    }
}

TEST_F(BitmapTest, ADamagedNameLengthIsRefused) {
    struct Case {
        const char* what;
        int32_t length;
        std::size_t bytesBehind;
    };
    // The first length has enough bytes behind it, so the field's size alone must refuse it. The
    // second must be measured against what is left of the file.
    const Case cases[] = {
        {"longer than the field", 300, 400},
        {"longer than the file", 100, 10},
    };
    for (const Case& c : cases) {
        const std::string file = dir.file("damaged.bin");
        // The letters fill the space behind the length, which the loop then writes in
        // little-endian order: 300 is 0x012C, stored as 2C 01 00 00.
        std::vector<uint8_t> bytes(4 + c.bytesBehind, 'a');
        for (int i = 0; i < 4; ++i)
            bytes[i] = uint8_t(uint32_t(c.length) >> (8 * i));
        qvtest::writeFile(file, bytes);
        Qvc_FileStream in(file.c_str(), "rb");
        Qvc_Bitmap back;
        back.setFileName("kept.bmp");
        // The recorder lives through both cases, so the count of one message needs an empty list
        // each time.
        boxes.boxes.clear();
        EXPECT_EQ(back.loadRecord(in), -12) << c.what;
        EXPECT_EQ(engineLastError(), -12) << c.what;
        EXPECT_EQ(boxes.boxes.size(), 1u) << c.what;
        EXPECT_STREQ(back.fileName(), "") << c.what;
        EXPECT_EQ(in.tell(), 4) << c.what; // nothing read past the length
    }
}

TEST_F(BitmapTest, AnEmptyNameIsStoredAsLengthZero) {
    const std::string file = dir.file("empty.bin");
    {
        Qvc_Bitmap bitmap;
        Qvc_FileStream out(file.c_str(), "wb");
        ASSERT_EQ(bitmap.saveFilePlain(out), 0);
    }
    // Eight zero bytes are a name length of 0, no characters and mode 0.
    EXPECT_EQ(qvtest::readFile(file), std::vector<uint8_t>(8, 0));
    Qvc_FileStream in(file.c_str(), "rb");
    Qvc_Bitmap back;
    EXPECT_EQ(back.loadFile(in), -1); // no picture to read
    EXPECT_STREQ(back.fileName(), "");
}

// ---- VRML ---------------------------------------------------------------------------------

TEST_F(BitmapTest, VrmlUrlsAreRelativeToTheSearchPath) {
    const std::string folder = dir.file("textures");
    // This time the path ends in a slash, unlike in the record test.
    insertSearchPath(1, 0, (folder + "/").c_str());
    Qvc_Bitmap bitmap;
    bitmap.setFileName((folder + "/sky/clouds.bmp").c_str());
    const std::string world = dir.file("world.wrl");
    {
        Qvc_VrmlStream out(world.c_str(), "w");
        bitmap.vrmlFileOut(out);
    }
    // Named like a texture: the picture goes into the texture folder (none given here), so the
    // url is its last component.
    EXPECT_EQ(qvtest::readText(world), "backUrl [\"clouds.bmp\"]\n"
                                       "frontUrl [\"clouds.bmp\"]\n"
                                       "leftUrl [\"clouds.bmp\"]\n"
                                       "rightUrl [\"clouds.bmp\"]\n");
    {
        // With the third argument 3 the urls gain a leading "../". The 26 characters compared
        // below are exactly the first line with its line break.
        Qvc_VrmlStream out(world.c_str(), "w", 3);
        bitmap.vrmlFileOut(out);
    }
    EXPECT_EQ(qvtest::readText(world).substr(0, 26), "backUrl [\"../clouds.bmp\"]\n");
}

// ---- The 2200 routines --------------------------------------------------------------------

TEST_F(BitmapTest, SetBackImageReadsOnlyANewName) {
    const std::string path = dir.file("back.bmp");
    writeBmp24(path, 4, 2, gradient);
    QvBasicString name = basic(path);
    // The name is stored with the background off, so that the next call has both a known name and
    // a switch to turn on.
    int32_t on = 0, mode = 2;
    ASSERT_EQ(Qvi_SetBackInfo(&on, &mode, &name), 0);
    EXPECT_EQ(drawInfo().backImage.pixels(0), nullptr); // the name alone is stored
    // The same name again switches the background on without reading the file.
    EXPECT_EQ(Qvi_SetBackImage(&name), 0);
    EXPECT_EQ(drawInfo().backImageSwitch, 1);
    EXPECT_EQ(drawInfo().backImage.pixels(0), nullptr);
    // Starting from -1 shows that the routine really wrote the zeros.
    int16_t w = -1, h = -1;
    EXPECT_EQ(Qvi_GetBackImageSize(&w, &h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    // Clearing forgets the name as well, so the same name counts as new and the file is read this
    // time.
    Qvi_ClearBackImage();
    EXPECT_EQ(Qvi_SetBackImage(&name), 0);
    EXPECT_EQ(Qvi_GetBackImageSize(&w, &h), 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    // The reported size is that of the image the zoom index selects: 4 x 2 becomes 2 x 1.
    drawInfo().backImage.setZoom(2.0f);
    EXPECT_EQ(Qvi_GetBackImageSize(&w, &h), 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    qvFreeBasicString(name);
}

TEST_F(BitmapTest, AnUnreadablePictureStillSwitchesTheBackgroundOn) {
    QvBasicString name = basic(dir.file("missing.bmp"));
    // An error is set beforehand so that the 0 below shows that the routine cleared it. The
    // message list is emptied after this call, not before, so nothing it may have recorded is
    // counted.
    setEngineError(-2);
    boxes.boxes.clear();
    EXPECT_EQ(Qvi_SetBackImage(&name), 0);
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(drawInfo().backImageSwitch, 1);
    // With the switch on but no pixels, drawing is still a success that does nothing visible.
    EXPECT_EQ(Qvi_DrawBackImage(), 0);
    qvFreeBasicString(name);
}

TEST_F(BitmapTest, AnotherNameDropsThePixelsOfTheOldPicture) {
    const std::string path = dir.file("back.bmp");
    writeBmp24(path, 4, 2, gradient);
    QvBasicString name = basic(path);
    ASSERT_EQ(Qvi_SetBackImage(&name), 0);
    ASSERT_NE(drawInfo().backImage.pixels(0), nullptr);
    // The same name keeps the picture; another one never shows the old picture under its name.
    int32_t on = 1, mode = 0;
    ASSERT_EQ(Qvi_SetBackInfo(&on, &mode, &name), 0);
    EXPECT_NE(drawInfo().backImage.pixels(0), nullptr);
    QvBasicString other = basic(dir.file("other.bmp"));
    // The name changes through the info routine, which reads no file, so the pixels have to go at
    // this moment and not at the next read.
    ASSERT_EQ(Qvi_SetBackInfo(&on, &mode, &other), 0);
    EXPECT_EQ(drawInfo().backImage.pixels(0), nullptr);
    ASSERT_EQ(Qvi_SetBackImage(&other), 0);
    int16_t w = -1, h = -1;
    EXPECT_EQ(Qvi_GetBackImageSize(&w, &h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    qvFreeBasicString(name);
    qvFreeBasicString(other);
}

TEST_F(BitmapTest, BackInfoWhileOffGivesNoName) {
    QvBasicString name = basic("C:/pictures/sky.bmp");
    // Mode 2 and a real name are stored while the switch is off, so the 0 and "NONAME.BMP" below
    // can't be the stored values.
    int32_t on = 0, mode = 2;
    ASSERT_EQ(Qvi_SetBackInfo(&on, &mode, &name), 0);
    QvBasicString out = nullptr;
    int32_t gotOn = -1, gotMode = -1;
    EXPECT_EQ(Qvi_GetBackInfo(&gotOn, &gotMode, &out), 0);
    EXPECT_EQ(gotOn, 0);
    EXPECT_EQ(gotMode, 0);
    EXPECT_EQ(text(out), "NONAME.BMP");
    int16_t w = -1, h = -1;
    EXPECT_EQ(Qvi_GetBackImageSize(&w, &h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    on = 1;
    // Switching on needs the full call again, after which the real mode and name are given out.
    ASSERT_EQ(Qvi_SetBackInfo(&on, &mode, &name), 0);
    EXPECT_EQ(Qvi_GetBackInfo(&gotOn, &gotMode, &out), 0);
    EXPECT_EQ(gotOn, 1);
    EXPECT_EQ(gotMode, 2);
    EXPECT_EQ(text(out), "C:/pictures/sky.bmp");

    EXPECT_EQ(Qvi_ClearBackImage(), 0);
    EXPECT_EQ(drawInfo().backImageSwitch, 0);
    EXPECT_STREQ(drawInfo().backImage.fileName(), "");
    // A null pointer for the name is refused with -3, even though the other two outputs are valid.
    EXPECT_EQ(Qvi_GetBackInfo(&gotOn, &gotMode, nullptr), -3);
    qvFreeBasicString(name);
    qvFreeBasicString(out);
}
