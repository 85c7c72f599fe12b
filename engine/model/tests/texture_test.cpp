// Texture records with real images: copying and freeing with the image counts, the table steps,
// the texture record of the scene file in both forms with its image record, the unloaded-image
// list, damaged records, and binding for drawing on a headless OpenGL surface (Mesa llvmpipe).
#include "model/texture.h"

#include "enginetest_support.h"
#include "texturetest_support.h"

#include "base/blockstream.h"
#include "base/bmpimage.h"
#include "base/filestream.h"
#include "base/glbackend.h"
#include "base/mathutil.h"
#include "geometry/mesh.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "model/shape.h"

#include "gl/surface.h"
#include "qvtest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace texturetest;

namespace {

// Common ground for the texture tests: both global tables start with five empty slots, the search
// paths and written counters are reset, and two small pictures are written into a temporary
// folder.
class Textures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(initImageTable(5));
        ASSERT_TRUE(initTextureTable(5));
        clearSearchPaths(0);
        clearSearchPaths(1);
        setImagesWrittenCounter(0);
        setTexturesWrittenCounter(0);
        // True colour is not forced by default, so the palette picture keeps its palette. Tests
        // that want the other path set this to 1 themselves.
        drawInfo().forcedTrueColor = 0;
        drawInfo().textureMode = 1;
        writeChecker(checker);
        writePaletteChecker(palette);
        // Cleared last, so that an error code read in a test comes from the test's own calls.
        clearEngineError();
    }
    // The tables and search paths are global and outlive the fixture object; entries left behind
    // would change the next test.
    void TearDown() override {
        freeTextureTable();
        freeImageTable();
        clearSearchPaths(0);
        clearSearchPaths(1);
    }

    Qvc_Texture& texture(int32_t n) { return *getTexture(n); }
    // Needs a used texture slot with an image. For a texture whose image is -1 the lookup has no
    // record to refer to.
    Qvc_Image& imageOf(int32_t t) { return *imageTable().at(texture(t).image); }
    // Scans the slots, since the capacity does not tell how many are in use. Tests compare the
    // total with the number they expect, which shows up leaked records.
    int32_t usedTextures() const {
        int32_t n = 0;
        for (int32_t i = 0; i < textureTable().capacity(); ++i)
            n += textureTable().holds(i) ? 1 : 0;
        return n;
    }
    int32_t usedImages() const {
        int32_t n = 0;
        for (int32_t i = 0; i < imageTable().capacity(); ++i)
            n += imageTable().holds(i) ? 1 : 0;
        return n;
    }

    enginetest::BoxRecorder boxes;
    // Declared before the two paths, because members are initialised in order of declaration and
    // both paths are built from dir.
    qvtest::TempDir dir;
    const std::string checker = dir.file("checker.bmp");
    const std::string palette = dir.file("palette.bmp");
};

// ---- Records and the table ----------------------------------------------------------------

TEST_F(Textures, TwoTexturesOfOneFileShareTheImageUntilBothAreFreed) {
    const int32_t a = createTexture(checker.c_str());
    const int32_t b = createTexture(checker.c_str());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(texture(a).index, a);
    EXPECT_EQ(texture(a).image, texture(b).image);
    // Kept in a local, since both texture records that name the image are gone by the last checks.
    const int32_t image = texture(a).image;
    EXPECT_EQ(imageTable().at(image)->referenceCount, 2);
    freeTexture(a);
    EXPECT_FALSE(textureTable().holds(a));
    EXPECT_EQ(imageTable().at(image)->referenceCount, 1);
    freeTexture(b);
    EXPECT_FALSE(imageTable().holds(image));
    EXPECT_EQ(usedTextures(), 0);
}

TEST_F(Textures, ACreatedTextureHasTheDefaultMapping) {
    const int32_t t = createTexture(palette.c_str());
    ASSERT_GE(t, 0);
    const Qvc_Texture& r = texture(t);
    EXPECT_EQ(r.method, 0);
    EXPECT_EQ(r.axis, 0);
    EXPECT_EQ(r.sizeU, 1.0f);
    EXPECT_EQ(r.sizeV, 1.0f);
    EXPECT_EQ(r.switches(), 0);
    EXPECT_EQ(r.reverse, 0);
    EXPECT_EQ(r.rotation, 0.0f);
}

TEST_F(Textures, AnUnreadablePictureCreatesNothing) {
    writeUnreadable(dir.file("broken.bmp"));
    // A damaged picture and a missing one give the same code, without a message box, and neither
    // leaves a half-made texture or image behind.
    EXPECT_EQ(createTexture(dir.file("broken.bmp").c_str()), kErrNotLoaded);
    EXPECT_EQ(createTexture(dir.file("none.bmp").c_str()), kErrNotLoaded);
    EXPECT_EQ(usedTextures(), 0);
    EXPECT_EQ(usedImages(), 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Textures, CreatingGrowsByTwoCopyingByThree) {
    // Slots 0 to 4 fill the table, and the sixth creation grows it by 2 to 7. The copies take slot
    // 6 and, after a growth by 3 to 10, slot 7. Six creations and two copies give the shared image
    // a count of 8.
    for (int32_t k = 0; k < 5; ++k)
        ASSERT_EQ(createTexture(checker.c_str()), k);
    EXPECT_EQ(createTexture(checker.c_str()), 5);
    EXPECT_EQ(textureTable().capacity(), 7);
    EXPECT_EQ(copyTexture(0), 6);
    EXPECT_EQ(copyTexture(0), 7);
    EXPECT_EQ(textureTable().capacity(), 10);
    EXPECT_EQ(imageOf(0).referenceCount, 8);
}

TEST_F(Textures, CopyTakesTheMappingAndOneMoreReference) {
    const int32_t t = createTexture(checker.c_str());
    Qvc_Texture& r = texture(t);
    r.method = 4;
    r.axis = 2;
    r.sizeU = 2.5f;
    r.sizeV = 0.5f;
    r.setSwitches(6);
    r.reverse = 3;
    r.rotation = 90.0f;
    const int32_t c = copyTexture(t);
    ASSERT_GE(c, 0);
    const Qvc_Texture& copy = texture(c);
    // The index names the record's own slot, so it must not be taken over from the source with the
    // other fields.
    EXPECT_EQ(copy.index, c);
    EXPECT_EQ(copy.image, r.image);
    EXPECT_EQ(copy.method, 4);
    EXPECT_EQ(copy.axis, 2);
    EXPECT_EQ(copy.sizeU, 2.5f);
    EXPECT_EQ(copy.sizeV, 0.5f);
    EXPECT_EQ(copy.switches(), 6);
    EXPECT_EQ(copy.reverse, 3);
    EXPECT_EQ(copy.rotation, 90.0f);
    EXPECT_EQ(imageOf(t).referenceCount, 2);
    EXPECT_EQ(copyTexture(-1), -1);
    EXPECT_EQ(copyTexture(99), -1);
}

TEST_F(Textures, CopyingOntoARecordThatHasTheSameImageCountsItOnce) {
    const int32_t a = createTexture(checker.c_str());
    const int32_t b = createTexture(checker.c_str());
    ASSERT_EQ(imageOf(a).referenceCount, 2);
    // The target gives up its old reference and takes one on the source's image. Both are the same
    // image here, so the count has to stay 2; counting the new reference alone would give 3.
    ASSERT_TRUE(texture(b).copyFrom(texture(a)));
    EXPECT_EQ(imageOf(a).referenceCount, 2);
    // Onto a record of another image: that image loses this reference (and goes with it).
    const int32_t other = createTexture(palette.c_str());
    const int32_t otherImage = texture(other).image;
    // The palette image had this one user, so its slot empties, while the checker image goes from
    // 2 to 3.
    ASSERT_TRUE(texture(other).copyFrom(texture(a)));
    EXPECT_FALSE(imageTable().holds(otherImage));
    EXPECT_EQ(imageOf(a).referenceCount, 3);
}

TEST_F(Textures, SetImageGivesTheOldReferenceBack) {
    const int32_t t = createTexture(checker.c_str());
    const int32_t old = texture(t).image;
    const int32_t next = findImage(palette.c_str(), 0); // counted for the texture
    // setImage takes over the reference that findImage has counted and adds none of its own, hence
    // the count of 1 at the end.
    texture(t).setImage(next);
    EXPECT_EQ(texture(t).image, next);
    EXPECT_FALSE(imageTable().holds(old)); // the slot is free again, not kept nameless
    EXPECT_EQ(imageTable().at(next)->referenceCount, 1);
}

TEST_F(Textures, SwitchesPackAndUnpack) {
    Qvc_Texture r;
    // Three switches make a three-bit word, so 0 to 7 covers every combination.
    for (int32_t word = 0; word < 8; ++word) {
        r.setSwitches(word);
        EXPECT_EQ(r.switches(), word);
    }
    // 5 is binary 101: the transparency switch is bit 1 and stays clear, while the two switches on
    // either side of it are set.
    r.setSwitches(5);
    EXPECT_EQ(r.mixSwitch, 1);
    EXPECT_EQ(r.transparentSwitch, 0);
    EXPECT_EQ(r.decalSwitch, 1);
}

// Allocation n of the operation fails: each gives -16, reported, and leaves no record behind.
TEST_F(Textures, RunningOutOfMemoryLeavesTheTablesAsTheyWere) {
    // A good texture exists beforehand, so the tables must come back to one texture and one image,
    // not to empty.
    const int32_t kept = createTexture(checker.c_str());
    for (int32_t n : {0, 1}) {
        SCOPED_TRACE(n);
        boxes.boxes.clear();
        qvtable::failAllocationAfter(n);
        EXPECT_EQ(createTexture(palette.c_str()), kErrMemory);
        qvtable::failAllocationAfter(-1);
        EXPECT_EQ(engineLastError(), kErrMemory);
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(usedTextures(), 1);
        EXPECT_EQ(usedImages(), 1);
    }
    qvtable::failAllocationAfter(0);
    // copyTexture reports failure as -1, where createTexture returns the error code. The image
    // count stays 1, because a copy that was not made may not hold a reference.
    EXPECT_EQ(copyTexture(kept), -1);
    qvtable::failAllocationAfter(-1);
    EXPECT_EQ(usedTextures(), 1);
    EXPECT_EQ(imageOf(kept).referenceCount, 1);
}

TEST_F(Textures, FreeingIgnoresEmptyAndOutsideSlots) {
    freeTexture(-1);
    // Slot 0 lies inside the table but is empty; -1 and 1000 lie outside it.
    freeTexture(0);
    freeTexture(1000);
    EXPECT_EQ(findTexture(0), nullptr);
    EXPECT_EQ(getTexture(-1), nullptr);
}

// ---- The unloaded-image list --------------------------------------------------------------

TEST_F(Textures, UnloadedImagesAreListedOncePerTexture) {
    // The slots fill in the order loaded, lost, again, other, none. The walk has to pass over the
    // first, whose picture is there, and the last, which has no image.
    const int32_t loaded = createTexture(checker.c_str());
    const int32_t lost = newTextureIndex();
    // No such picture exists on disk, but with 1 as the second argument findImage still hands back
    // an image record, marked unloaded.
    texture(lost).image = findImage("lost.bmp", 1);
    const int32_t again = copyTexture(lost); // the same unloaded image
    const int32_t other = newTextureIndex();
    texture(other).image = findImage("gone.bmp", 1);
    const int32_t none = newTextureIndex(); // no image at all
    (void)loaded;
    (void)none;

    const char* name = nullptr;
    EXPECT_EQ(firstUnloadedImage(&name), lost);
    EXPECT_STREQ(name, "lost.bmp");
    EXPECT_EQ(nextUnloadedImage(&name), again);
    EXPECT_STREQ(name, "lost.bmp");
    EXPECT_EQ(nextUnloadedImage(&name), other);
    EXPECT_STREQ(name, "gone.bmp");
    // At the end the name becomes an empty string instead of keeping the last one, and asking
    // again stays at the end.
    EXPECT_EQ(nextUnloadedImage(&name), -1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(nextUnloadedImage(&name), -1);
    // The walk starts over from the top.
    EXPECT_EQ(firstUnloadedImage(&name), lost);
}

// ---- The texture record -------------------------------------------------------------------

struct RecordFile {
    RecordFile(std::string p, bool framed) : path(std::move(p)), framed(framed) {}
    // Both forms come back through the base stream type, so a test body reads the same for each.
    // The form picks the stream class and the version together: a block stream at 10 when framed,
    // a plain stream at 8 otherwise.
    std::unique_ptr<Qvc_FileStream> open(const char* mode) const {
        std::unique_ptr<Qvc_FileStream> s;
        if (framed)
            s = std::make_unique<Qvc_BlockStream>(path.c_str(), mode, 10);
        else
            s = std::make_unique<Qvc_FileStream>(path.c_str(), mode);
        s->setVersion(framed ? 10 : 8);
        if (mode[0] == 'r')
            s->resync(1);
        return s;
    }
    std::string path;
    bool framed;
};

// Runs each test for both record forms, with true for the framed one. The file member can be built
// from dir, because the base class is constructed first.
class TextureRecords : public Textures, public ::testing::WithParamInterface<bool> {
protected:
    RecordFile file{dir.file("textures.bin"), GetParam()};
    bool framed() const { return GetParam(); }

    // The saving routine has to match the stream that file.open made, so both depend on the same
    // parameter. Loading needs no such choice: loadFile reads either form.
    int32_t save(Qvc_FileStream& s, int32_t t, float unitFactor = 1.0f) {
        return framed() ? texture(t).saveFile(s, unitFactor)
                        : texture(t).saveFilePlain(s, unitFactor);
    }
    // What the save driver does before writing: maps cleared, counters -1.
    void startSave() {
        textureTable().clearIndexMap();
        imageTable().clearIndexMap();
        // Starting from -1, the first record gets number 0 and the counter ends at the last number
        // given out: 2 after three textures.
        setTexturesWrittenCounter(-1);
        setImagesWrittenCounter(-1);
    }
    // What the load driver does: a fresh scene, maps and counters cleared.
    void startLoad() {
        // Empty tables ensure that what a test finds afterwards came from the file and not from
        // the records it saved. A failed assertion here leaves this helper but not the test that
        // called it.
        ASSERT_TRUE(initImageTable(5));
        ASSERT_TRUE(initTextureTable(5));
        // Loading counts records from 0, so three textures end at 3, where saving them ended at 2.
        setTexturesWrittenCounter(0);
        setImagesWrittenCounter(0);
    }
};

TEST_P(TextureRecords, MappingAndSharedImageSurviveSavingAndLoading) {
    insertSearchPath(1, 0, dir.path().c_str());
    const int32_t a = createTexture(checker.c_str());
    Qvc_Texture& r = texture(a);
    r.method = 3;
    r.axis = 1;
    r.sizeU = 2.0f;
    r.sizeV = 4.0f;
    r.setSwitches(7);
    r.reverse = 2;
    r.rotation = 180.0f;
    const int32_t b = copyTexture(a);
    texture(b).method = 1;
    const int32_t c = createTexture(palette.c_str());

    startSave();
    {
        // The inner scope destroys the output stream, so the file is closed before it is opened
        // again for reading.
        auto out = file.open("wb");
        ASSERT_EQ(save(*out, a), 0);
        ASSERT_EQ(save(*out, b), 0);
        ASSERT_EQ(save(*out, c), 0);
        // A marker behind the last record: reading 1234 back shows that the three loads consumed
        // exactly what the three saves wrote.
        out->writeInt32(1234);
    }
    EXPECT_EQ(texturesWrittenCounter(), 2);
    EXPECT_EQ(imagesWrittenCounter(), 1); // two images, each written whole once

    startLoad();
    auto in = file.open("rb");
    const int32_t ra = Qvc_Texture::loadFile(*in);
    const int32_t rb = Qvc_Texture::loadFile(*in);
    const int32_t rc = Qvc_Texture::loadFile(*in);
    ASSERT_GE(ra, 0);
    ASSERT_GE(rb, 0);
    ASSERT_GE(rc, 0);
    int32_t end = 0;
    in->readInt32(end);
    EXPECT_EQ(end, 1234);

    const Qvc_Texture& la = texture(ra);
    EXPECT_EQ(la.index, ra);
    EXPECT_EQ(la.method, 3);
    EXPECT_EQ(la.axis, 1);
    EXPECT_EQ(la.sizeU, 2.0f);
    EXPECT_EQ(la.sizeV, 4.0f);
    // The plain form has no room for switch bit 2.
    EXPECT_EQ(la.switches(), framed() ? 7 : 3);
    EXPECT_EQ(la.reverse, 2);
    EXPECT_EQ(la.rotation, 180.0f);
    EXPECT_EQ(texture(rb).method, 1);
    // The second record refers to an image already loaded for the first, so it has to find that
    // one and add a reference instead of making another.
    EXPECT_EQ(texture(rb).image, la.image);
    EXPECT_EQ(imageOf(ra).referenceCount, 2);
    EXPECT_STREQ(imageOf(ra).fileName, checker.c_str());
    EXPECT_NE(imageOf(ra).picture, nullptr);
    EXPECT_STREQ(imageOf(rc).fileName, palette.c_str());
    EXPECT_EQ(imageOf(rc).referenceCount, 1);
    // While loading, the map leads from a record's number in the file to the slot it was loaded
    // into.
    EXPECT_EQ(getTextureIndexMap(0), ra);
    EXPECT_EQ(getTextureIndexMap(2), rc);
    EXPECT_EQ(texturesWrittenCounter(), 3);
}

TEST_P(TextureRecords, LengthSizesAreStoredPerUnitFactor) {
    const int32_t t = createTexture(checker.c_str());
    // Method 7 treats its sizes as lengths, so saving divides them by the unit factor: 30 / 10 = 3
    // and 60 / 10 = 6. The copy with method 3 keeps its 30.
    texture(t).method = 7;
    texture(t).sizeU = 30.0f;
    texture(t).sizeV = 60.0f;
    const int32_t u = copyTexture(t);
    texture(u).method = 3; // repeat counts are not lengths
    startSave();
    {
        auto out = file.open("wb");
        ASSERT_EQ(save(*out, t, 10.0f), 0);
        ASSERT_EQ(save(*out, u, 10.0f), 0);
    }
    EXPECT_EQ(texture(t).sizeU, 30.0f); // the record keeps its own values
    startLoad();
    auto in = file.open("rb");
    const int32_t rt = Qvc_Texture::loadFile(*in);
    const int32_t ru = Qvc_Texture::loadFile(*in);
    EXPECT_EQ(texture(rt).sizeU, 3.0f);
    EXPECT_EQ(texture(rt).sizeV, 6.0f);
    EXPECT_EQ(texture(ru).sizeU, 30.0f);
}

TEST_P(TextureRecords, OutOfRangeValuesAreNormalisedOnLoading) {
    const int32_t t = createTexture(checker.c_str());
    // A rotation of 300 or -90 comes back as 0, as does a reverse of -1, while 270 with reverse 3
    // passes unchanged.
    const struct {
        float rotation;
        int32_t reverse;
        float rotationRead;
        int32_t reverseRead;
    } cases[] = {{300.0f, -1, 0.0f, 0}, {-90.0f, 1, 0.0f, 1}, {270.0f, 3, 270.0f, 3}};
    startSave();
    {
        auto out = file.open("wb");
        // One texture serves for all three records and is changed before each save; they are read
        // back in the same order.
        for (const auto& c : cases) {
            texture(t).rotation = c.rotation;
            texture(t).reverse = c.reverse;
            ASSERT_EQ(save(*out, t), 0);
        }
    }
    startLoad();
    auto in = file.open("rb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        const int32_t r = Qvc_Texture::loadFile(*in);
        ASSERT_GE(r, 0);
        EXPECT_EQ(texture(r).rotation, c.rotationRead);
        EXPECT_EQ(texture(r).reverse, c.reverseRead);
    }
}

TEST_P(TextureRecords, AMovedPictureLoadsAsAnUnloadedImageByBaseName) {
    const std::string folder = dir.file("tex");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string wood = folder + "/wood.bmp";
    writeChecker(wood);
    insertSearchPath(1, 0, folder.c_str());
    const int32_t t = createTexture(wood.c_str());
    // This picture lies outside the folder and stays on disk, so its record shows that a lost
    // picture does not disturb the one after it.
    const int32_t s = createTexture(checker.c_str());
    startSave();
    {
        auto out = file.open("wb");
        ASSERT_EQ(save(*out, t), 0);
        ASSERT_EQ(save(*out, s), 0);
    }
    // The folder is no longer on the search paths (nor is the picture where it was).
    clearSearchPaths(1);
    std::remove(wood.c_str());
    startLoad();
    auto in = file.open("rb");
    const int32_t lost = Qvc_Texture::loadFile(*in);
    const int32_t kept = Qvc_Texture::loadFile(*in);
    ASSERT_GE(lost, 0);
    ASSERT_GE(kept, 0);
    EXPECT_TRUE(imageOf(lost).isUnloaded());
    EXPECT_FALSE(imageOf(kept).isUnloaded());

    // The same string variable goes through both calls and is freed once after the last. At the
    // end of the list it holds a string of length 0.
    QvBasicString name = nullptr;
    EXPECT_EQ(Qvi_GetUnloadedImageTop(&name), lost);
    EXPECT_EQ(std::string(name, qvBasicStringLength(name)), "wood.bmp");
    // A missing picture does not count as an error: no code is set and no message box appears.
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_EQ(Qvi_GetUnloadedImageNext(&name), -1);
    EXPECT_EQ(qvBasicStringLength(name), 0u);
    qvFreeBasicString(name);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_P(TextureRecords, AnUnreadablePictureKeepsTheTextureAndTheRestOfTheFile) {
    insertSearchPath(1, 0, dir.path().c_str());
    const int32_t t = createTexture(checker.c_str());
    texture(t).method = 2;
    const int32_t s = createTexture(palette.c_str());
    startSave();
    {
        auto out = file.open("wb");
        ASSERT_EQ(save(*out, t), 0);
        ASSERT_EQ(save(*out, s), 0);
    }
    // Spoiled after saving, so the records themselves are intact and it is the reading of the
    // picture that goes wrong.
    writeUnreadable(checker);
    startLoad();
    auto in = file.open("rb");
    const int32_t broken = Qvc_Texture::loadFile(*in);
    ASSERT_GE(broken, 0);
    EXPECT_EQ(texture(broken).method, 2);
    EXPECT_TRUE(imageOf(broken).isUnloaded());
    EXPECT_STREQ(imageOf(broken).fileName, checker.c_str());
    // This record is read from the right place because the first one was consumed whole in spite
    // of its picture.
    const int32_t next = Qvc_Texture::loadFile(*in);
    ASSERT_GE(next, 0);
    EXPECT_NE(imageOf(next).picture, nullptr);
    const char* name = nullptr;
    EXPECT_EQ(firstUnloadedImage(&name), broken);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_P(TextureRecords, AnUnnumberedTextureIsStillWrittenReadably) {
    const int32_t t = createTexture(checker.c_str());
    texture(t).axis = 3;
    // The maps are cleared but the counters are not set to -1, so the texture goes out without the
    // full preparation that startSave makes.
    textureTable().clearIndexMap();
    imageTable().clearIndexMap();
    {
        auto out = file.open("wb");
        ASSERT_EQ(save(*out, t), 0);
        // The marker shows that writer and reader agree on the length of such a record too.
        out->writeInt32(55);
    }
    startLoad();
    auto in = file.open("rb");
    const int32_t r = Qvc_Texture::loadFile(*in);
    ASSERT_GE(r, 0);
    EXPECT_EQ(texture(r).axis, 3);
    int32_t end = 0;
    in->readInt32(end);
    EXPECT_EQ(end, 55);
}

TEST_P(TextureRecords, ATextureWithoutImageRoundTrips) {
    // A texture made this way has no image, so -1 is what has to come back, with the mapping
    // values still read correctly after it.
    const int32_t t = newTextureIndex();
    texture(t).sizeU = 9.0f;
    startSave();
    {
        auto out = file.open("wb");
        ASSERT_EQ(save(*out, t), 0);
    }
    startLoad();
    auto in = file.open("rb");
    const int32_t r = Qvc_Texture::loadFile(*in);
    ASSERT_GE(r, 0);
    EXPECT_EQ(texture(r).image, -1);
    EXPECT_EQ(texture(r).sizeU, 9.0f);
}

TEST_P(TextureRecords, ATruncatedRecordFailsAndLeavesNothing) {
    const int32_t t = createTexture(checker.c_str());
    startSave();
    {
        auto out = file.open("wb");
        ASSERT_EQ(save(*out, t), 0);
    }
    const std::vector<uint8_t> whole = qvtest::readFile(file.path);
    // Cut inside the mapping values, behind the image record.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - (framed() ? 24 : 12));
    // In the plain form the 12 missing bytes are the last three of the nine mapping words. The
    // image has been read by then, so the failure has to give it back along with the texture.
    writeBytes(file.path, cut);
    startLoad();
    boxes.boxes.clear();
    auto in = file.open("rb");
    EXPECT_EQ(Qvc_Texture::loadFile(*in), kErrRead);
    EXPECT_EQ(engineLastError(), kErrRead);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(usedTextures(), 0);
    EXPECT_EQ(usedImages(), 0); // the image read for it went with it
    // The file index may not stay mapped to the dropped texture, or a later reference to number 0
    // would lead to an empty slot.
    EXPECT_EQ(getTextureIndexMap(0), -1);
}

// The suffix in a test's name tells which form it ran with; false is the plain one.
INSTANTIATE_TEST_SUITE_P(BothForms, TextureRecords, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Framed" : "Plain"; });

// Damaged plain records: -12, reported once, and no texture or image left behind.
TEST_F(Textures, DamagedRecordsFailWithReadError) {
    // The nine words that follow the image in a plain record, beginning with method, axis and the
    // two sizes. 0x3F800000 is the bit pattern of 1.0f.
    const std::vector<int32_t> mapping = {0, 0, 0x3F800000, 0x3F800000, 0, 0, 0, 0, 0};
    // Taking head by value gives each case its own vector, to which the mapping is appended.
    auto withMapping = [&](std::vector<int32_t> head) {
        head.insert(head.end(), mapping.begin(), mapping.end());
        return head;
    };
    // The words begin with the texture and image file indexes. {40, -1} is a complete record
    // without image, but 40 is more than one step past the five slots. {0, 0, 1000} announces a
    // name of 1000 bytes and ends there, and {0, -1, 0, 0} ends after two of the nine mapping
    // words.
    const struct {
        const char* what;
        std::vector<int32_t> words;
    } cases[] = {
        {"texture file index below -1", {-7}},
        {"texture file index past the 16-bit table", {70000}},
        {"texture file index one step does not reach", withMapping({40, -1})},
        {"image name longer than the file", {0, 0, 1000}},
        {"image file index below -1", withMapping({0, -3})},
        {"mapping cut off", {0, -1, 0, 0}},
    };
    const std::string path = dir.file("damaged.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh tables for each case keep map entries and records of one from affecting the next.
        ASSERT_TRUE(initTextureTable(5));
        ASSERT_TRUE(initImageTable(5));
        std::vector<uint8_t> bytes;
        for (int32_t w : c.words)
            put32(bytes, uint32_t(w));
        writeBytes(path, bytes);
        boxes.boxes.clear();
        Qvc_FileStream in(path.c_str(), "rb");
        in.setVersion(8);
        EXPECT_EQ(Qvc_Texture::loadFile(in), kErrRead);
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(usedTextures(), 0);
        EXPECT_EQ(usedImages(), 0);
    }
    // The same mapping under a file index within reach reads fine.
    std::vector<uint8_t> bytes;
    // Number 3 fits into the five slots, which shows that the mapping words are good and that the
    // failures above come from what was changed.
    for (int32_t w : withMapping({3, -1}))
        put32(bytes, uint32_t(w));
    writeBytes(path, bytes);
    Qvc_FileStream in(path.c_str(), "rb");
    in.setVersion(8);
    const int32_t t = Qvc_Texture::loadFile(in);
    ASSERT_GE(t, 0);
    EXPECT_EQ(getTextureIndexMap(3), t);
    EXPECT_EQ(texture(t).image, -1);
}

TEST_F(Textures, PlainRecordLayout) {
    const int32_t t = createTexture(checker.c_str());
    Qvc_Texture& r = texture(t);
    r.method = 4;
    r.axis = 1;
    r.sizeU = 2.0f;
    r.sizeV = 3.0f;
    r.setSwitches(7);
    r.reverse = 1;
    r.rotation = 90.0f;
    textureTable().clearIndexMap();
    imageTable().clearIndexMap();
    setTexturesWrittenCounter(-1);
    setImagesWrittenCounter(-1);
    // While saving, the map leads from slot to file number, the reverse of its use in loading. The
    // numbers are set by hand because the record is saved without a driver. With the counters at
    // -1, number 0 is not yet written, so the image goes out with its name.
    ASSERT_TRUE(setTextureIndexMap(t, 0));
    ASSERT_TRUE(setImageIndexMap(r.image, 0));
    const std::string path = dir.file("plain.bin");
    {
        Qvc_FileStream out(path.c_str(), "wb");
        ASSERT_EQ(r.saveFilePlain(out), 0);
    }
    std::vector<uint8_t> want;
    put32(want, 0);                        // texture file index
    put32(want, 0);                        // image file index
    put32(want, uint32_t(checker.size())); // name length (no search path begins it)
    // The name follows its length as bare bytes, without a terminating zero.
    want.insert(want.end(), checker.begin(), checker.end());
    for (int k = 0; k < 3; ++k)
        put32(want, 0xFFFFFFFF); // reserved
    // The file holds the float's four bytes as they are, so the bits are copied; a cast to an
    // integer would convert the value instead.
    auto putFloat = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(want, bits);
    };
    put32(want, 4);
    put32(want, 1);
    putFloat(2.0f);
    putFloat(3.0f);
    // Two switches and reverse follow with one word each, all 1 in this record.
    put32(want, 1);
    put32(want, 1);
    put32(want, 1);
    putFloat(90.0f);
    put32(want, 0xFFFFFFFF); // switch bit 2 has no place in the plain form
    EXPECT_EQ(qvtest::readFile(path), want);
}

// ---- Binding for drawing ------------------------------------------------------------------

// View 3 bound to a headless surface, drawing unlit in white with an identity camera, so that a
// decal texture shows its texels unchanged.
class TextureDrawing : public Textures {
protected:
    // The base runs first, so the tables and pictures exist before view 3 is bound.
    void SetUp() override {
        Textures::SetUp();
        surface = qvCreateHeadlessSurface(kSide, kSide);
        ASSERT_GT(surface, 0);
        bindView3(surface);
    }
    void TearDown() override {
        // The order matters: the texture is unbound, the records are freed, the contexts are
        // deleted, and the surfaces they drew on are unregistered last.
        bindTextureImage(0, nullptr, 0, 0, 0);
        Textures::TearDown(); // pictures retire their names while the context still exists
        deleteContexts();
        qvgl::releaseCurrent();
        // second stays 0 unless a test makes another surface, and 0 is not a handle to unregister.
        for (int32_t s : {surface, second})
            if (s > 0)
                qvUnregisterSurface(s);
        drawInfo().currentView = -1;
    }
    void bindView3(int32_t handle) {
        drawInfo().currentView = 3;
        createContext(handle);
        // The drawing tests read back one particular surface, so it has to be the current one from
        // here on.
        ASSERT_EQ(qvgl::currentSurface(), handle);
    }

    // Clears to the colour, then draws the quad over the whole view with texture coordinates
    // (0, 0) at the lower left to (1, 1) at the upper right, after binding the texture.
    std::vector<uint8_t> drawQuad(int32_t t, uint32_t clear = 0x404040) {
        applyTexture(t);
        // Called after the binding, so that the direct OpenGL calls below reach view 3's context
        // whatever was current before.
        makeView3Current();
        glViewport(0, 0, kSide, kSide);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Without lighting or blending and with white as the colour, what the quad shows depends
        // on the texture alone.
        setLighting(0);
        glDisable(GL_BLEND);
        // Each byte of the colour becomes a fraction of 255: 0x40 is 64 / 255, about 0.25. The
        // default grey is not among the colours the tests expect, so a quad that was not drawn is
        // noticed.
        glClearColor(float((clear >> 16) & 255) / 255.0f, float((clear >> 8) & 255) / 255.0f,
                     float(clear & 255) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        // With identity matrices the corners at -1 and 1 are the edges of the view, so the quad
        // covers all 32 by 32 pixels.
        const float vertices[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        // Three values for each corner, in the order of the vertices, with 0 as the third.
        const float coords[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        drawPolygon(4, vertices, normals, coords, nullptr);
        // Waits until the drawing is complete, so that the pixels read next are the finished ones.
        glFinish();
        std::vector<uint8_t> rgba(std::size_t(kSide) * kSide * 4);
        // The call returns the number of bytes filled: 32 * 32 * 4 = 4096.
        EXPECT_EQ(qvReadSurfacePixels(surface, rgba.data(), int32_t(rgba.size())),
                  int32_t(rgba.size()));
        return rgba;
    }
    // The colour at (x, y) from the lower left, as 0xRRGGBB.
    static uint32_t at(const std::vector<uint8_t>& rgba, int32_t x, int32_t y) {
        // Rows are 32 pixels of four bytes, the lowest first: (8, 24) starts at byte (24 * 32 + 8)
        // * 4 = 3104. The alpha byte is left out of the result.
        const uint8_t* p = rgba.data() + (std::size_t(y) * kSide + std::size_t(x)) * 4;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    // One sample inside each quarter of the view: lower left, lower right, upper left, upper
    // right.
    static std::vector<uint32_t> quarters(const std::vector<uint8_t>& rgba) {
        // The samples sit at 8 and 24, well away from the middle at 16, where a picture of 2 by 2
        // texels changes from one to the next.
        const int32_t lo = kSide / 4, hi = 3 * kSide / 4;
        return {at(rgba, lo, lo), at(rgba, hi, lo), at(rgba, lo, hi), at(rgba, hi, hi)};
    }

    static constexpr int32_t kSide = 32;
    int32_t surface = 0;
    int32_t second = 0;
};

// The rows of a picture go up in their stored order, top row first: texture row 0, the lower
// edge of the quad, is the picture's top row (the mappings flip v to stand it upright).
TEST_F(TextureDrawing, ATrueColourPictureShowsItsTexels) {
    drawInfo().forcedTrueColor = 1;
    const int32_t t = createTexture(checker.c_str());
    ASSERT_GE(t, 0);
    EXPECT_EQ(quarters(drawQuad(t)), (std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite}));
    const Qvc_Image& image = imageOf(t);
    EXPECT_NE(image.picture->textureName, 0u);
    // The image remembers which surface its texture object was made on; a change of surface for
    // view 3 is recognised by it.
    EXPECT_EQ(image.textureSurface, surface);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_DECAL);
}

TEST_F(TextureDrawing, APalettePictureShowsItsTexelsThroughThePixelMaps) {
    const int32_t t = createTexture(palette.c_str());
    ASSERT_GE(t, 0);
    // Without a palette the picture would not go through the pixel maps and the test would prove
    // nothing about them.
    ASSERT_TRUE(imageOf(t).picture->paletteFlag);
    EXPECT_EQ(quarters(drawQuad(t)), (std::vector<uint32_t>{kYellow, kBlack, kBlue, kWhite}));
    EXPECT_FALSE(glIsEnabled(GL_MAP_COLOR)); // left off for the other pixel transfers
}

TEST_F(TextureDrawing, BlackIsTransparentWithTheTransparencySwitch) {
    const uint32_t clear = 0x102030;
    for (int32_t forced : {1, 0}) {
        SCOPED_TRACE(forced);
        drawInfo().forcedTrueColor = forced;
        // Each pass reads its own file into its own image.
        const std::string name = dir.file("keyed" + std::to_string(forced) + ".bmp");
        // Both files show red, black, blue and white. In the 8-bit one the indexes 1, 0, 2, 3 pick
        // them from a palette that starts with black.
        writeBytes(name, forced ? bitmap(2, 2, 24, {kRed, kBlack, kBlue, kWhite})
                                : bitmap(2, 2, 8, {1, 0, 2, 3}, {kBlack, kRed, kBlue, kWhite}));
        const int32_t t = createTexture(name.c_str());
        ASSERT_GE(t, 0);
        texture(t).setSwitches(TEXTURE_BLACK_TRANSPARENT);
        // The black texel, at the lower right, lets the clear colour 0x102030 through, while the
        // other three are drawn.
        EXPECT_EQ(quarters(drawQuad(t, clear)),
                  (std::vector<uint32_t>{kRed, clear, kBlue, kWhite}));
        EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
        // Back to an opaque binding: black is drawn again.
        texture(t).setSwitches(0);
        // The image is the same and the switches alone have changed, so this binding may not keep
        // the transparent result of the one before.
        EXPECT_EQ(quarters(drawQuad(t, clear)),
                  (std::vector<uint32_t>{kRed, kBlack, kBlue, kWhite}));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        freeTexture(t);
    }
}

TEST_F(TextureDrawing, NoTextureWhileDrawingIsOffOrTheImageIsUnloaded) {
    drawInfo().forcedTrueColor = 1;
    const int32_t t = createTexture(checker.c_str());
    drawInfo().textureMode = 0;
    // Without a texture the quad keeps its own white in all four samples, which sets it apart from
    // the grey background.
    EXPECT_EQ(quarters(drawQuad(t)), std::vector<uint32_t>(4, kWhite));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    drawInfo().textureMode = 1;

    const int32_t lost = newTextureIndex();
    texture(lost).image = findImage("lost.bmp", 1);
    EXPECT_EQ(quarters(drawQuad(lost)), std::vector<uint32_t>(4, kWhite));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(quarters(drawQuad(-1)), std::vector<uint32_t>(4, kWhite));
}

TEST_F(TextureDrawing, WithoutAPerspectiveViewPicturesWaitForOne) {
    // Undoes the binding made in SetUp, so the test begins with no context at all.
    deleteContexts();
    qvgl::releaseCurrent();
    drawInfo().forcedTrueColor = 1;
    // Nothing bound: the picture is read and kept, and binding makes no texture object.
    const int32_t t = createTexture(checker.c_str());
    ASSERT_GE(t, 0);
    ASSERT_NE(imageOf(t).picture, nullptr);
    applyTexture(t);
    EXPECT_EQ(imageOf(t).picture->textureName, 0u);
    // Once view 3 is bound the first binding makes it.
    bindView3(surface);
    EXPECT_EQ(quarters(drawQuad(t)), (std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite}));
    EXPECT_NE(imageOf(t).picture->textureName, 0u);
}

TEST_F(TextureDrawing, AnotherSurfaceForViewThreeGetsItsOwnTextureObject) {
    drawInfo().forcedTrueColor = 1;
    const int32_t t = createTexture(checker.c_str());
    // Makes the texture object on the first surface, so that there is an old name for the second
    // one to trip over.
    drawQuad(t);
    ASSERT_EQ(imageOf(t).textureSurface, surface);
    second = qvCreateHeadlessSurface(kSide, kSide);
    ASSERT_GT(second, 0);
    // A texture of the same number made in the new context first, so that the old name would
    // bind the wrong picture there.
    qvgl::makeCurrent(second);
    // Texture names belong to a context unless contexts share them, so the new one may hand out a
    // number the first already uses. Its single yellow pixel would show up in the samples if the
    // old name were bound here.
    GLuint decoy = 0;
    glGenTextures(1, &decoy);
    glBindTexture(GL_TEXTURE_2D, decoy);
    const uint8_t yellow[] = {255, 255, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, yellow);
    glBindTexture(GL_TEXTURE_2D, 0);
    // After the swap drawQuad reads from the new surface, and TearDown still finds both handles to
    // unregister.
    std::swap(surface, second);
    bindView3(surface);
    EXPECT_EQ(quarters(drawQuad(t)), (std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite}));
    EXPECT_EQ(imageOf(t).textureSurface, surface);
}

TEST_F(TextureDrawing, AFreedPictureDeletesItsTextureObjectAtTheNextBinding) {
    drawInfo().forcedTrueColor = 1;
    const int32_t t = createTexture(checker.c_str());
    const int32_t keep = createTexture(palette.c_str());
    drawQuad(t);
    // Copied out now, since the picture that holds the name goes with the texture.
    const GLuint name = imageOf(t).picture->textureName;
    ASSERT_TRUE(glIsTexture(name));
    freeTexture(t); // its image goes with its last texture
    // Freeing leaves the OpenGL object alone; its deletion waits for the next binding, here the
    // one inside drawQuad.
    EXPECT_TRUE(glIsTexture(name));
    drawQuad(keep);
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureDrawing, ReloadingInPlaceUploadsTheNewPicture) {
    drawInfo().forcedTrueColor = 1;
    const int32_t t = createTexture(checker.c_str());
    drawQuad(t);
    writeBytes(checker, bitmap(1, 1, 24, {kBlue}));
    // The image record stays and just its picture is replaced, so the texture keeps its image
    // index. The object uploaded for the old picture must no longer be drawn, or red, green and
    // white would still appear.
    ASSERT_EQ(imageOf(t).load(checker.c_str()), 0);
    EXPECT_EQ(quarters(drawQuad(t)), std::vector<uint32_t>(4, kBlue));
}

// ---- Parts, shapes and meshes (family 2000 on the scene's records) -------------------------

// A scene of three levels: the root uses model A (three boxes), its child C (moved 10 along x)
// uses model B (one box), and C's child G uses model A again. Every box has placed meshes.
class SceneTextures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        writeChecker(checker);
        // Built from the top down, since addPart needs its parent to exist. Model A ends up with
        // two users, the root and G, so a walk over the tree meets it twice.
        a = makeModel(3);
        b = makeModel(1);
        attach(0, a);
        c = addPart(0, b);
        getParts(c)->placement.setLocation(10.0f, 0.0f, 0.0f);
        g = addPart(c, a);
    }
    void TearDown() override { Qvi_Terminate(); }

    int32_t makeModel(int32_t boxes) {
        const int32_t m = createModel();
        for (int32_t k = 0; k < boxes; ++k) {
            const int32_t n = getModel(m)->createShape(2);
            // The meshes are built at once, so the tests can look into meshes[0] without drawing
            // anything first.
            getModel(m)->shape(n)->buildMesh(kBuildBoth, kFramePlaced, 0);
        }
        return m;
    }
    void attach(int32_t parts, int32_t model) {
        // The link is kept on both sides: the part names its model, and the model lists the part
        // as a user.
        getParts(parts)->modelIndex = model;
        addModelUser(model, parts);
    }
    int32_t addPart(int32_t parent, int32_t model) {
        // Created before the parent is looked up, because creating a part may grow the table. The
        // tie is then recorded twice, in the parent's child list and in the parent entry of the
        // new part.
        const int32_t p = createParts();
        getParts(parent)->addChild(p);
        setPartsParent(p, parent);
        attach(p, model);
        return p;
    }
    int32_t newTexture() {
        const int32_t t = createTexture(checker.c_str());
        // ASSERT needs a function that returns void, so a failure here is recorded and the index
        // is still returned.
        EXPECT_GE(t, 0);
        return t;
    }
    Qvc_Shape& shape(int32_t model, int32_t n) { return *getModel(model)->shape(n); }
    static int32_t usedTextures() {
        int32_t n = 0;
        for (int32_t i = 0; i < textureTable().capacity(); ++i)
            n += textureTable().holds(i) ? 1 : 0;
        return n;
    }

    enginetest::BoxRecorder boxes;
    qvtest::TempDir dir;
    const std::string checker = dir.file("checker.bmp");
    int32_t a = -1, b = -1, c = -1, g = -1;
};

TEST_F(SceneTextures, APartsTextureGoesToTheFirstShapeAndCopiesToTheRest) {
    // A part alone first: the root without its children.
    getParts(0)->childCount = 0;
    const int32_t t = newTexture();
    ASSERT_EQ(Qvi_SetPartsTexture(0, t), 0);
    getParts(0)->childCount = 1;
    EXPECT_EQ(shape(a, 0).texture, t);
    const int32_t second = shape(a, 1).texture, third = shape(a, 2).texture;
    EXPECT_TRUE(findTexture(second) && findTexture(third));
    EXPECT_NE(second, t);
    EXPECT_NE(third, second);
    EXPECT_EQ(findTexture(second)->image, findTexture(t)->image);
    // The texture itself and its two copies refer to one image, so the count is 3.
    EXPECT_EQ(imageTable().at(findTexture(t)->image)->referenceCount, 3);
}

TEST_F(SceneTextures, APartsTextureReachesEveryShapeBelowWithoutLeftovers) {
    const int32_t t = newTexture();
    ASSERT_EQ(Qvi_SetPartsTexture(0, t), 0);
    // Model A met twice (root and G) ends with the textures of its last visit; the records of
    // the first were freed when they were replaced.
    std::vector<int32_t> held;
    for (int32_t k = 0; k < 3; ++k)
        held.push_back(shape(a, k).texture);
    held.push_back(shape(b, 0).texture);
    for (int32_t x : held)
        EXPECT_NE(findTexture(x), nullptr) << x;
    // Three shapes in A and one in B make four. A higher total would mean that the set given to A
    // on the first visit was still there.
    EXPECT_EQ(usedTextures(), 4);
    EXPECT_EQ(imageTable().at(findTexture(held[0])->image)->referenceCount, 4);
}

TEST_F(SceneTextures, ATextureThatNoShapeTakesIsFreed) {
    getParts(0)->modelIndex = -1; // the root without model: only its children take copies
    const int32_t t = newTexture();
    ASSERT_EQ(Qvi_SetPartsTexture(0, t), 0);
    EXPECT_EQ(findTexture(t), nullptr);
    EXPECT_EQ(usedTextures(), 4); // B's box, and A's three boxes through G

    // A subtree without any shape leaves nothing at all.
    const int32_t empty = createParts();
    getParts(0)->addChild(empty);
    setPartsParent(empty, 0);
    const int32_t u = newTexture();
    // The call succeeds although nothing takes the texture, and the texture is used up all the
    // same: the caller's index no longer leads to a record.
    ASSERT_EQ(Qvi_SetPartsTexture(empty, u), 0);
    EXPECT_EQ(findTexture(u), nullptr);
    EXPECT_EQ(usedTextures(), 4);
}

TEST_F(SceneTextures, CoordinatesOverAPartSpanItsBoxThroughTheWholeSubtree) {
    // Giving a texture and working out coordinates are separate calls; the second uses the mapping
    // of the texture set by the first.
    ASSERT_EQ(Qvi_SetPartsTexture(c, newTexture()), 0);
    ASSERT_EQ(Qvi_CalcPartsTexture(c), 0);
    // One box, taken from C, serves for the shapes of C and G alike, so the texture runs across
    // them as a whole instead of starting afresh on each.
    const Vector3 lo = getParts(c)->getBoundary(0, 0), hi = getParts(c)->getBoundary(1, 0);
    Matrix4 own, child, combined;
    offsetMatrix(getParts(c)->placement, own);
    offsetMatrix(getParts(g)->placement, child);
    // Shapes under G need C's placement combined with G's own, while the box of model B, directly
    // in C, needs C's alone.
    multiplyMatrix4(own, child, combined);
    const struct {
        Qvc_Shape* shape;
        const Matrix4* matrix;
    } cases[] = {{&shape(b, 0), &own}, {&shape(a, 0), &combined}, {&shape(a, 2), &combined}};
    for (const auto& k : cases) {
        EXPECT_EQ(k.shape->textureMode, kTextureOverParts);
        EXPECT_EQ(k.shape->textureBoxMin.x, lo.x);
        EXPECT_EQ(k.shape->textureBoxMax.z, hi.z);
        ASSERT_NE(k.shape->textureMatrix, nullptr);
        // The shape stores its matrix as 16 floats in a row, compared here with the rows of the
        // Matrix4 laid end to end.
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(k.shape->textureMatrix[i], (&k.matrix->m[0][0])[i]) << i;
        ASSERT_GT(k.shape->meshCount, 0);
        EXPECT_NE(k.shape->meshes[0]->texCoords(), nullptr);
    }
    EXPECT_FLOAT_EQ(own.m[3][0], 10.0f); // the child's own placement is in its matrix
}

TEST_F(SceneTextures, RemovingAndClearingPartsTextures) {
    ASSERT_EQ(Qvi_SetPartsTexture(0, newTexture()), 0);
    ASSERT_EQ(Qvi_CalcPartsTexture(0), 0);
    // Removal starts at C, yet the root's boxes lose their textures as well, because G below C
    // uses the same model A. That covers all four records, so none is left in use.
    ASSERT_EQ(Qvi_RemovePartsTexture(c), 0);
    EXPECT_EQ(shape(b, 0).texture, -1);
    EXPECT_EQ(shape(a, 1).texture, -1); // through G
    EXPECT_EQ(shape(a, 1).meshes[0]->texCoords(), nullptr);
    EXPECT_EQ(usedTextures(), 0);
}

TEST_F(SceneTextures, ClearingDropsDeletedTexturesOfShapesAndMeshes) {
    const int32_t kept = newTexture();
    ASSERT_EQ(Qvi_SetShapeTexture(a, 0, kept), 0);
    const int32_t lost = newTexture();
    ASSERT_EQ(Qvi_SetShapeTexture(b, 0, lost), 0);
    ASSERT_EQ(Qvi_CalcShapeTexture(b, 0), 0);
    const int32_t meshLost = newTexture();
    ASSERT_EQ(Qvi_SetPrimitiveTexture(a, 1, 0, meshLost), 0);
    ASSERT_EQ(Qvi_CalcPrimitiveTexture(a, 1, 0), 0);
    ASSERT_NE(shape(a, 1).meshes[0]->texCoords(), nullptr);
    // The modeller deletes the textures the user gave up, then clears what named them.
    ASSERT_EQ(Qvi_DeleteTexture(lost), 0);
    ASSERT_EQ(Qvi_DeleteTexture(meshLost), 0);
    ASSERT_EQ(Qvi_ClearUnloadedTexture(0), 0);
    EXPECT_EQ(shape(b, 0).texture, -1);
    EXPECT_EQ(shape(b, 0).meshes[0]->texCoords(), nullptr);
    EXPECT_EQ(shape(a, 1).meshes[0]->texture(), -1);
    EXPECT_EQ(shape(a, 1).meshes[0]->texCoords(), nullptr);
    EXPECT_EQ(shape(a, 0).texture, kept);
    // A new texture in a freed slot belongs to no one but its owner.
    const int32_t fresh = newTexture();
    EXPECT_EQ(fresh, lost);
    EXPECT_EQ(shape(b, 0).texture, -1);
}

TEST_F(SceneTextures, BackupAndRestoreHandleASharedModelOnce) {
    ASSERT_EQ(Qvi_SetPartsTexture(0, newTexture()), 0);
    // The method is what tells the backed-up texture from the preview, which is set to 5 below.
    const int32_t before = findTexture(shape(a, 0).texture)->method;
    ASSERT_EQ(Qvi_BackupPartsTexture(0), 0);
    // A preview changes the textures of the whole subtree.
    ASSERT_EQ(Qvi_SetPartsTexture(0, newTexture()), 0);
    Qvc_Texture* changed = getTexture(shape(a, 0).texture);
    changed->method = 5;
    // A last argument of 1 puts the backup back; 0, as further down, throws it away and keeps the
    // present textures.
    ASSERT_EQ(Qvi_RestorePartsTexture(0, 1), 0);
    // Given back once: a second restore of A (met again through G) would have dropped it.
    for (int32_t k = 0; k < 3; ++k) {
        ASSERT_NE(findTexture(shape(a, k).texture), nullptr) << k;
        EXPECT_EQ(findTexture(shape(a, k).texture)->method, before);
        // With -1 the shape no longer holds a backup, so a further visit to the same model has
        // nothing left to restore.
        EXPECT_EQ(shape(a, k).backupTextureIndex, -1);
    }
    EXPECT_NE(findTexture(shape(b, 0).texture), nullptr);
    // Four again, one for each shape: neither the preview's textures nor spare copies are left
    // over.
    EXPECT_EQ(usedTextures(), 4);

    ASSERT_EQ(Qvi_BackupPartsTexture(0), 0);
    ASSERT_EQ(Qvi_RestorePartsTexture(0, 0), 0); // discarded: the textures stay
    EXPECT_EQ(usedTextures(), 4);
}

TEST_F(SceneTextures, PartsRoutinesRefuseABadPartOrTexture) {
    const int32_t t = newTexture();
    // One index below the table, one past it, and one above 32767, the largest a signed 16-bit
    // number holds.
    for (int32_t bad : {-1, 99, 40000}) {
        EXPECT_EQ(Qvi_SetPartsTexture(bad, t), kErrBadIndex);
        EXPECT_EQ(Qvi_CalcPartsTexture(bad), kErrBadIndex);
        EXPECT_EQ(Qvi_RemovePartsTexture(bad), kErrBadIndex);
        EXPECT_EQ(Qvi_ClearUnloadedTexture(bad), kErrBadIndex);
        EXPECT_EQ(Qvi_BackupPartsTexture(bad), kErrBadIndex);
        EXPECT_EQ(Qvi_RestorePartsTexture(bad, 1), kErrBadIndex);
    }
    EXPECT_EQ(Qvi_SetPartsTexture(0, -1), kErrBadIndex);
    // No texture was made under t + 1. The refused calls must also leave the shapes untouched, as
    // the last check shows.
    EXPECT_EQ(Qvi_SetPartsTexture(0, t + 1), kErrBadIndex);
    EXPECT_EQ(shape(a, 0).texture, -1);
}

TEST_F(SceneTextures, ShapeCoordinatesAndTheSelectedShapesFrame) {
    const int32_t t = newTexture();
    ASSERT_EQ(Qvi_SetShapeTexture(a, 1, t), 0);
    EXPECT_EQ(shape(a, 1).changed, 1);
    ASSERT_EQ(Qvi_CalcShapeTexture(a, 1), 0);
    EXPECT_EQ(shape(a, 1).textureMode, kTextureOverShape);
    EXPECT_EQ(shape(a, 1).meshFrame, kFramePlaced);
    for (uint16_t k = 0; k < shape(a, 1).meshCount; ++k)
        EXPECT_NE(shape(a, 1).meshes[k]->texCoords(), nullptr) << k;

    // The shape being edited stays in the unit frame, its coordinates with it.
    shape(a, 1).select();
    ASSERT_EQ(Qvi_CalcShapeTexture(a, 1), 0);
    // After select the mesh and the outline belong to the unit frame, and working out coordinates
    // may not bring back the placed frame seen above.
    EXPECT_EQ(shape(a, 1).meshFrame, kFrameUnit);
    EXPECT_EQ(shape(a, 1).outlineFrame, kFrameUnit);
    EXPECT_NE(shape(a, 1).meshes[0]->texCoords(), nullptr);

    ASSERT_EQ(Qvi_RemoveShapeTexture(a, 1), 0);
    EXPECT_EQ(shape(a, 1).texture, -1);
    EXPECT_EQ(findTexture(t), nullptr);
    // Removing takes the texture and its coordinates but not the frame, since the shape is still
    // selected.
    EXPECT_EQ(shape(a, 1).meshFrame, kFrameUnit);
    EXPECT_EQ(shape(a, 1).meshes[0]->texCoords(), nullptr);
}

TEST_F(SceneTextures, MeshCoordinatesFollowTheMeshsOwnTexture) {
    const int32_t t = newTexture();
    // The arguments are model, shape, mesh and texture. A texture given to mesh 2 leaves the mesh
    // beside it without texture or coordinates.
    ASSERT_EQ(Qvi_SetPrimitiveTexture(a, 0, 2, t), 0);
    EXPECT_EQ(Qvi_GetPrimitiveTexture(a, 0, 2), t);
    EXPECT_EQ(Qvi_GetPrimitiveTexture(a, 0, 1), -1);
    ASSERT_EQ(Qvi_CalcPrimitiveTexture(a, 0, 2), 0);
    EXPECT_NE(shape(a, 0).meshes[2]->texCoords(), nullptr);
    EXPECT_EQ(shape(a, 0).meshes[1]->texCoords(), nullptr);

    ASSERT_EQ(Qvi_BackupPrimitiveTexture(a, 0, 2), 0);
    ASSERT_EQ(Qvi_RemovePrimitiveTexture(a, 0, 2), 0);
    EXPECT_EQ(Qvi_GetPrimitiveTexture(a, 0, 2), -1);
    ASSERT_EQ(Qvi_RestorePrimitiveTexture(a, 0, 2, 1), 0);
    // Asked for anew, because the restored texture need not have the number of the one removed.
    const int32_t back = Qvi_GetPrimitiveTexture(a, 0, 2);
    ASSERT_NE(findTexture(back), nullptr);
    // The checker picture is the first image loaded, so it has index 0. The backup kept it in use
    // while the mesh had no texture.
    EXPECT_EQ(findTexture(back)->image, 0);
    EXPECT_EQ(usedTextures(), 1);
}

} // namespace
