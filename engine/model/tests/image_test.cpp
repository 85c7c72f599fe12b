// Image records on real picture files: sharing by file name with reference counts, reading and
// re-reading pictures, unloaded images, the image record of the scene file in both forms, and
// damaged records.
#include "base/glbackend.h"
#include "model/image.h"

#include "enginetest_support.h"
#include "texturetest_support.h"

#include "base/blockstream.h"
#include "base/bmpimage.h"
#include "base/filestream.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/searchpath.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace texturetest;

namespace {

class Images : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(initImageTable(5));
        clearSearchPaths(0);
        clearSearchPaths(1);
        setImagesWrittenCounter(0);
        drawInfo().forcedTrueColor = 0;
        writeChecker(checker);
        writePaletteChecker(palette);
        writeUnreadable(unreadable);
        clearEngineError();
    }
    void TearDown() override {
        freeImageTable();
        clearSearchPaths(0);
        clearSearchPaths(1);
        drawInfo().forcedTrueColor = 0;
    }

    Qvc_Image& image(int32_t n) { return *imageTable().at(n); }

    enginetest::BoxRecorder boxes;
    qvtest::TempDir dir;
    const std::string checker = dir.file("checker.bmp");
    const std::string palette = dir.file("palette.bmp");
    const std::string unreadable = dir.file("broken.bmp");
};

// ---- Finding and sharing ------------------------------------------------------------------

TEST_F(Images, OneFileNameSharesOneRecordAndCountsEachUse) {
    const int32_t first = findImage(checker.c_str(), 0);
    ASSERT_GE(first, 0);
    EXPECT_EQ(image(first).index, first);
    EXPECT_EQ(image(first).referenceCount, 1);
    ASSERT_NE(image(first).picture, nullptr);
    EXPECT_EQ(image(first).picture->getWidth(), 2);

    EXPECT_EQ(findImage(checker.c_str(), 0), first);
    EXPECT_EQ(image(first).referenceCount, 2);
    // Byte for byte: another spelling of a name is another record.
    const std::string other = dir.path() + "/./checker.bmp";
    const int32_t second = findImage(other.c_str(), 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(image(second).referenceCount, 1);

    deleteImage(first);
    ASSERT_TRUE(imageTable().holds(first));
    EXPECT_EQ(image(first).referenceCount, 1);
    deleteImage(first);
    EXPECT_FALSE(imageTable().holds(first));         // its last reference took the record along
    EXPECT_EQ(findImage(palette.c_str(), 0), first); // and the slot is taken again
}

TEST_F(Images, APictureThatCannotBeReadMakesNoRecord) {
    for (const std::string& name : {unreadable, dir.file("missing.bmp"), std::string()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(findImage(name.c_str(), 0), kErrNotLoaded);
        EXPECT_EQ(imageTable().firstEmpty(), 0);
    }
    EXPECT_TRUE(boxes.boxes.empty()); // -2000 travels between loaders, never shown
}

TEST_F(Images, ANameOnlyRecordIsAnUnloadedImage) {
    const int32_t n = findImage("lost.bmp", 1);
    ASSERT_GE(n, 0);
    EXPECT_STREQ(image(n).fileName, "lost.bmp");
    EXPECT_EQ(image(n).picture, nullptr);
    EXPECT_TRUE(image(n).isUnloaded());
    // Asked for again by name only: shared, nothing read.
    EXPECT_EQ(findImage("lost.bmp", 1), n);
    EXPECT_EQ(image(n).referenceCount, 2);
    // Asked for with reading while the file is still missing: refused, the count unchanged.
    EXPECT_EQ(findImage("lost.bmp", 0), kErrNotLoaded);
    EXPECT_EQ(image(n).referenceCount, 2);
}

TEST_F(Images, FindingAgainRereadsAndKeepsThePictureWhenTheFileWentBad) {
    const int32_t n = findImage(checker.c_str(), 0);
    ASSERT_GE(n, 0);
    const Qvc_BmpImage* before = image(n).picture;

    // A changed file is read again.
    writeBytes(checker, bitmap(3, 1, 24, {kRed, kRed, kRed}));
    EXPECT_EQ(findImage(checker.c_str(), 0), n);
    ASSERT_NE(image(n).picture, nullptr);
    EXPECT_EQ(image(n).picture->getWidth(), 3);

    // A file that can no longer be read leaves the picture the image had.
    before = image(n).picture;
    writeUnreadable(checker);
    EXPECT_EQ(findImage(checker.c_str(), 0), n);
    EXPECT_EQ(image(n).picture, before);
    EXPECT_STREQ(image(n).fileName, checker.c_str());
    EXPECT_EQ(image(n).referenceCount, 3);
}

TEST_F(Images, TheTableGrowsByTwo) {
    for (int32_t k = 0; k < 5; ++k)
        ASSERT_EQ(findImage(("name" + std::to_string(k)).c_str(), 1), k);
    EXPECT_EQ(imageTable().capacity(), 5);
    EXPECT_EQ(findImage("sixth", 1), 5);
    EXPECT_EQ(imageTable().capacity(), 7);
}

TEST_F(Images, PalettePicturesUnlessTrueColourIsForced) {
    const int32_t kept = findImage(palette.c_str(), 0);
    ASSERT_GE(kept, 0);
    EXPECT_TRUE(image(kept).picture->paletteFlag);

    drawInfo().forcedTrueColor = 1;
    const int32_t forced = findImage(checker.c_str(), 0);
    ASSERT_GE(forced, 0);
    EXPECT_FALSE(image(forced).picture->paletteFlag);
    // Forced true colour turns a palette file into RGB rows too.
    Qvc_Image fresh;
    ASSERT_EQ(fresh.load(palette.c_str()), 0);
    EXPECT_FALSE(fresh.picture->paletteFlag);
    EXPECT_EQ(fresh.picture->getPixels()[0], 0xFF); // yellow: red 255
}

// ---- Loading in place, renaming, releasing ------------------------------------------------

TEST_F(Images, LoadInPlaceReplacesNameAndPictureOnlyWhenTheFileIsRead) {
    Qvc_Image record;
    setEngineError(kErrBadIndex);
    ASSERT_EQ(record.load(checker.c_str()), 0);
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_STREQ(record.fileName, checker.c_str());
    Qvc_BmpImage* first = record.picture;
    ASSERT_NE(first, nullptr);

    EXPECT_EQ(record.load(unreadable.c_str()), kErrNotLoaded);
    EXPECT_STREQ(record.fileName, checker.c_str());
    EXPECT_EQ(record.picture, first);

    ASSERT_EQ(record.load(palette.c_str()), 0);
    EXPECT_STREQ(record.fileName, palette.c_str());
    EXPECT_TRUE(record.picture->paletteFlag);
}

TEST_F(Images, SetFileNameKeepsThePicture) {
    const int32_t n = findImage(checker.c_str(), 0);
    ASSERT_GE(n, 0);
    const Qvc_BmpImage* picture = image(n).picture;
    EXPECT_EQ(image(n).setFileName("/copies/checker.bmp"), 0);
    EXPECT_STREQ(image(n).fileName, "/copies/checker.bmp");
    EXPECT_EQ(image(n).picture, picture);
    // The new name is the one a later lookup finds.
    EXPECT_EQ(findImage("/copies/checker.bmp", 1), n);
}

TEST_F(Images, ReleaseCountsDownAndFreesAtZero) {
    Qvc_Image nameless;
    nameless.referenceCount = 2;
    EXPECT_EQ(nameless.release(), 0);
    EXPECT_EQ(nameless.referenceCount, 2); // without a name there is nothing to count

    const int32_t n = findImage(checker.c_str(), 0);
    findImage(checker.c_str(), 0);
    EXPECT_EQ(image(n).release(), 0);
    EXPECT_EQ(image(n).referenceCount, 1);
    EXPECT_EQ(image(n).release(), 1);
    EXPECT_EQ(image(n).index, -1);
    EXPECT_EQ(image(n).fileName, nullptr);
    EXPECT_EQ(image(n).picture, nullptr);
}

TEST_F(Images, DeletingTheLastReferenceClearsTheMapEntry) {
    const int32_t n = findImage(checker.c_str(), 0);
    ASSERT_TRUE(setImageIndexMap(n, 4));
    deleteImage(n);
    EXPECT_EQ(getImageIndexMap(n), -1);
    deleteImage(n); // an empty slot: nothing
    deleteImage(-1);
    deleteImage(99);
}

TEST_F(Images, TheIndexMapGrowsOneStepAndRefusesFartherEntries) {
    EXPECT_TRUE(setImageIndexMap(4, 1));
    EXPECT_TRUE(setImageIndexMap(6, 2)); // one step of 2 past the capacity of 5
    EXPECT_EQ(imageTable().capacity(), 7);
    EXPECT_EQ(getImageIndexMap(6), 2);
    EXPECT_FALSE(setImageIndexMap(20, 3));
    EXPECT_FALSE(setImageIndexMap(-1, 3));
    EXPECT_EQ(imageTable().capacity(), 7);
}

// ---- Texture names of pictures ------------------------------------------------------------

TEST_F(Images, RetiredNamesAreTakenPerSurface) {
    const int32_t a = qvCreateHeadlessSurface(4, 4);
    const int32_t b = qvCreateHeadlessSurface(4, 4);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    retireTextureName(a, 7);
    retireTextureName(b, 8);
    retireTextureName(a, 9);
    retireTextureName(0, 10); // no surface: nothing to delete anywhere
    EXPECT_EQ(takeRetiredTextureNames(a), (std::vector<uint32_t>{7, 9}));
    EXPECT_TRUE(takeRetiredTextureNames(a).empty());
    // Names of a surface that is gone went with its context.
    qvUnregisterSurface(b);
    EXPECT_TRUE(takeRetiredTextureNames(a).empty());
    const int32_t c = qvCreateHeadlessSurface(4, 4);
    EXPECT_TRUE(takeRetiredTextureNames(b).empty());
    qvUnregisterSurface(a);
    qvUnregisterSurface(c);
}

TEST_F(Images, AFreedPictureRetiresItsTextureName) {
    const int32_t surface = qvCreateHeadlessSurface(4, 4);
    ASSERT_GT(surface, 0);
    {
        Qvc_Image record;
        ASSERT_EQ(record.load(checker.c_str()), 0);
        record.picture->textureName = 5;
        record.textureSurface = surface;
        ASSERT_EQ(record.load(palette.c_str()), 0); // the old picture goes
        record.picture->textureName = 6;
        record.textureSurface = surface;
    } // and the new one with the record
    EXPECT_EQ(takeRetiredTextureNames(surface), (std::vector<uint32_t>{5, 6}));
    qvUnregisterSurface(surface);
}

// ---- The image record ---------------------------------------------------------------------

// Writes records through a stream of the form and reads them back from the start.
struct RecordFile {
    explicit RecordFile(std::string p, bool framed) : path(std::move(p)), framed(framed) {}
    std::unique_ptr<Qvc_FileStream> writer() const {
        std::unique_ptr<Qvc_FileStream> s;
        if (framed)
            s = std::make_unique<Qvc_BlockStream>(path.c_str(), "wb", 10);
        else
            s = std::make_unique<Qvc_FileStream>(path.c_str(), "wb");
        s->setVersion(framed ? 10 : 8);
        return s;
    }
    std::unique_ptr<Qvc_FileStream> reader() const {
        std::unique_ptr<Qvc_FileStream> s;
        if (framed)
            s = std::make_unique<Qvc_BlockStream>(path.c_str(), "rb", 10);
        else
            s = std::make_unique<Qvc_FileStream>(path.c_str(), "rb");
        s->setVersion(framed ? 10 : 8);
        s->resync(1);
        return s;
    }
    std::string path;
    bool framed;
};

class ImageRecords : public Images, public ::testing::WithParamInterface<bool> {
protected:
    RecordFile file{dir.file("record.bin"), GetParam()};
    int32_t save(Qvc_FileStream& s, int32_t n) {
        return GetParam() ? image(n).saveFile(s) : image(n).saveFilePlain(s);
    }
    // The state a load starts from: empty tables, cleared maps and counters.
    void startLoad() {
        ASSERT_TRUE(initImageTable(5));
        setImagesWrittenCounter(0);
    }
};

TEST_P(ImageRecords, AnImageIsWrittenWholeOnceAndReadBackShared) {
    insertSearchPath(1, 0, dir.path().c_str());
    const int32_t n = findImage(checker.c_str(), 0);
    ASSERT_GE(n, 0);
    imageTable().clearIndexMap();
    ASSERT_TRUE(setImageIndexMap(n, 0));
    setImagesWrittenCounter(-1);
    {
        auto out = file.writer();
        ASSERT_EQ(save(*out, n), 0);
        EXPECT_EQ(imagesWrittenCounter(), 0);
        ASSERT_EQ(save(*out, n), 0); // a second use: the file index alone
        EXPECT_EQ(imagesWrittenCounter(), 0);
    }
    if (!GetParam()) {
        // The name is stored after the search path entry that begins it.
        const auto bytes = qvtest::readFile(file.path);
        const std::string tail = "/checker.bmp";
        ASSERT_EQ(bytes.size(), 4 + 4 + tail.size() + 12 + 4);
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 8 + long(tail.size())), tail);
    }

    startLoad();
    auto in = file.reader();
    const int32_t first = Qvc_Image::loadFile(*in);
    ASSERT_GE(first, 0);
    EXPECT_STREQ(image(first).fileName, checker.c_str()); // found again on the search path
    EXPECT_NE(image(first).picture, nullptr);
    EXPECT_EQ(getImageIndexMap(0), first);
    EXPECT_EQ(Qvc_Image::loadFile(*in), first);
    EXPECT_EQ(image(first).referenceCount, 2); // one for each record read
    EXPECT_EQ(imagesWrittenCounter(), 1);
}

TEST_P(ImageRecords, AMissingPictureIsKeptByItsBaseName) {
    const int32_t n = findImage(checker.c_str(), 0);
    setImagesWrittenCounter(-1);
    {
        auto out = file.writer();
        ASSERT_EQ(save(*out, n), 0); // unnumbered: numbered in the order of writing
        ASSERT_EQ(save(*out, n), 0);
    }
    EXPECT_EQ(getImageIndexMap(n), 0);
    std::remove(checker.c_str());

    startLoad();
    auto in = file.reader();
    const int32_t read = Qvc_Image::loadFile(*in);
    ASSERT_GE(read, 0);
    EXPECT_STREQ(image(read).fileName, "checker.bmp");
    EXPECT_TRUE(image(read).isUnloaded());
    EXPECT_EQ(Qvc_Image::loadFile(*in), read);
    EXPECT_EQ(image(read).referenceCount, 2);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_P(ImageRecords, AnUnreadablePictureIsKeptAsUnloadedAndTheLoadGoesOn) {
    insertSearchPath(1, 0, dir.path().c_str());
    const int32_t n = findImage(checker.c_str(), 0);
    const int32_t m = findImage(palette.c_str(), 0);
    setImagesWrittenCounter(-1);
    {
        auto out = file.writer();
        ASSERT_EQ(save(*out, n), 0);
        ASSERT_EQ(save(*out, m), 0);
    }
    writeUnreadable(checker); // found on the search path, but not a picture any more

    startLoad();
    auto in = file.reader();
    const int32_t broken = Qvc_Image::loadFile(*in);
    ASSERT_GE(broken, 0);
    EXPECT_STREQ(image(broken).fileName, checker.c_str());
    EXPECT_TRUE(image(broken).isUnloaded());
    const int32_t good = Qvc_Image::loadFile(*in);
    ASSERT_GE(good, 0);
    EXPECT_NE(image(good).picture, nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_P(ImageRecords, ARecordWithoutImageReadsAsNone) {
    {
        auto out = file.writer();
        Qvc_Image none; // not in the table: file index -1 alone
        ASSERT_EQ(GetParam() ? none.saveFile(*out) : none.saveFilePlain(*out), 0);
        out->writeInt32(77);
    }
    auto in = file.reader();
    EXPECT_EQ(Qvc_Image::loadFile(*in), -1);
    int32_t next = 0;
    in->readInt32(next);
    EXPECT_EQ(next, 77); // nothing of the record was left unread
    EXPECT_EQ(imageTable().firstEmpty(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothForms, ImageRecords, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Framed" : "Plain"; });

// Damaged plain records: each gives -12, reported, and leaves no image behind.
TEST_F(Images, DamagedRecordsFailWithReadErrorAndLeaveNothing) {
    const struct {
        const char* what;
        std::vector<int32_t> words;
        std::string tail;
    } cases[] = {
        {"file index below -1", {-5}, ""},
        {"file index past the 16-bit table", {70000}, ""},
        {"negative name length", {0, -3}, ""},
        {"name longer than its field", {0, kMaxImageNameLength + 1}, ""},
        {"name longer than the file", {0, 400}, "abc"},
        {"reserved words cut off", {0, 3}, "abc"},
        {"file index one step does not reach",
         {40, 3},
         std::string("abc") + std::string(12, '\xff')},
        {"empty file", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(initImageTable(5));
        const std::string path = dir.file("damaged.bin");
        std::vector<uint8_t> bytes;
        for (int32_t w : c.words)
            put32(bytes, uint32_t(w));
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        writeBytes(path, bytes);
        boxes.boxes.clear();
        Qvc_FileStream in(path.c_str(), "rb");
        in.setVersion(8);
        EXPECT_EQ(Qvc_Image::loadFile(in), kErrRead);
        EXPECT_EQ(engineLastError(), kErrRead);
        EXPECT_EQ(boxes.boxes.size(), 1u); // reported once
        EXPECT_EQ(imageTable().firstEmpty(), 0);
    }
}

TEST_F(Images, RelativeFileNameCutsTheSearchPathEntry) {
    insertSearchPath(1, 0, "/textures");
    Qvc_Image record;
    EXPECT_STREQ(record.relativeFileName(), "");
    record.setFileName("/textures/wood/oak.bmp");
    EXPECT_STREQ(record.relativeFileName(), "/wood/oak.bmp");
    record.setFileName("/elsewhere/oak.bmp");
    EXPECT_STREQ(record.relativeFileName(), "/elsewhere/oak.bmp");
}

} // namespace
