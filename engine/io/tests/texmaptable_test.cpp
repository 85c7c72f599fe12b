// The texture-mapping table of the render-file and X-file writers: one entry per distinct image
// and switch set, numbered from 1, refused for what is not a texture with an image.
#include "io/texmaptable.h"

#include "lha/lha.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/texture.h"
#include "qvtest.h"
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class TexMapTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(initImageTable(5));
        ASSERT_TRUE(initTextureTable(5));
        Qvc_TexMapTable::instance().clear();
    }
    void TearDown() override {
        Qvc_TexMapTable::instance().clear();
        freeTextureTable();
        freeImageTable();
    }

    int32_t image(const char* name) {
        const int32_t n = imageTable().create(kImageTableStep);
        imageTable().at(n)->index = n;
        imageTable().at(n)->fileName = duplicateText(name);
        imageTable().at(n)->referenceCount = 1;
        return n;
    }
    // A texture of the image with the packed switches (bit 0 mix, 1 transparent, 2 seal) and
    // a mapping method that must not matter.
    int32_t texture(int32_t imageIndex, int32_t switches, int32_t method = 0) {
        const int32_t n = newTextureIndex();
        Qvc_Texture* t = textureTable().at(n);
        t->image = imageIndex;
        t->mixSwitch = switches & 1;
        t->transparentSwitch = (switches >> 1) & 1;
        t->decalSwitch = (switches >> 2) & 1;
        t->method = method;
        t->sizeU = float(method + 1);
        return n;
    }
};

} // namespace

TEST_F(TexMapTable, EqualImagesAndSwitchesShareOneNumber) {
    Qvc_TexMapTable& table = Qvc_TexMapTable::instance();
    const int32_t wood = image("wood.bmp"), tile = image("tile.bmp");
    const int32_t a = texture(wood, 1, 0);
    const int32_t b = texture(wood, 1, 4); // another mapping, same image and switches
    const int32_t c = texture(wood, 3);    // another switch
    const int32_t d = texture(tile, 1);
    EXPECT_EQ(table.add(a), 1);
    EXPECT_EQ(table.add(b), 1);
    EXPECT_EQ(table.add(c), 2);
    EXPECT_EQ(table.add(d), 3);
    EXPECT_EQ(table.add(a), 1); // the writers ask again and get the same number
    ASSERT_EQ(table.count(), 3);
    const TexMapRecord* second = table.entry(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->image, wood);
    EXPECT_EQ(second->modulation, 1);
    EXPECT_EQ(second->transparent, 1);
    EXPECT_EQ(second->seal, 0);
    EXPECT_EQ(table.entry(0), nullptr);
    EXPECT_EQ(table.entry(4), nullptr);
}

TEST_F(TexMapTable, NumbersStartFromOneAgainAfterClear) {
    Qvc_TexMapTable& table = Qvc_TexMapTable::instance();
    const int32_t wood = image("wood.bmp");
    const int32_t seal = texture(wood, 4), plain = texture(wood, 0);
    EXPECT_EQ(table.add(seal), 1);
    EXPECT_EQ(table.add(plain), 2);
    table.clear();
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.add(plain), 1);
    EXPECT_EQ(table.entry(1)->seal, 0);
}

TEST_F(TexMapTable, RefusesWhatIsNoTextureWithAnImage) {
    Qvc_TexMapTable& table = Qvc_TexMapTable::instance();
    const int32_t wood = image("wood.bmp");
    const int32_t good = texture(wood, 0);
    const int32_t noImage = texture(-1, 0);
    const int32_t lostImage = texture(4, 0); // a slot with no image record
    const int32_t beyond = texture(99, 0);
    for (int32_t bad : {-1, -5, 4000, noImage, lostImage, beyond})
        EXPECT_EQ(table.add(bad), -1) << bad;
    freeTexture(good); // a freed slot is no texture either
    EXPECT_EQ(table.add(good), -1);
    EXPECT_EQ(table.count(), 0);
}

TEST_F(TexMapTable, IsOneTableForTheEngine) {
    EXPECT_EQ(&Qvc_TexMapTable::instance(), &Qvc_TexMapTable::instance());
}

// ---- Packing for the binary render file --------------------------------------------------------

TEST(TexMapTablePack, PacksOnePictureIntoTheTemporaryFolder) {
    qvtest::TempDir dir;
    const std::string picture = dir.file("brick.wall.bmp");
    std::vector<uint8_t> bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((i * 7) % 13);
    qvtest::writeFile(picture, bytes);

    const std::string archive = Qvc_TexMapTable::packImage(picture);
    // Everything after the last '.' becomes "lzh".
    EXPECT_EQ(archive, qvruntime::programSubFolder("~qztmp") + "/brick.wall.lzh");
    ASSERT_TRUE(qvlha::isArchive(archive));
    qvtest::TempDir out;
    ASSERT_EQ(qvlha::extractMember(archive, "brick.wall.bmp", out.path()),
              qvlha::ExtractResult::Ok);
    EXPECT_EQ(qvtest::readFile(out.file("brick.wall.bmp")), bytes);
    std::remove(archive.c_str());
}

TEST(TexMapTablePack, RefusesWhatCannotBePacked) {
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("noextension"), "x");
    EXPECT_EQ(Qvc_TexMapTable::packImage(dir.file("noextension")), "");
    EXPECT_EQ(Qvc_TexMapTable::packImage(dir.file("missing.bmp")), "");
    EXPECT_EQ(Qvc_TexMapTable::packImage(""), "");
}
