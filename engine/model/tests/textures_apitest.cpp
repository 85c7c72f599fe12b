// Family 2000 as a caller sees it through libvendra.so: textures made from BMP files sharing their
// images, mapping values with their checks and messages, the texture drawing switch, changing a
// texture's picture in place or by taking another image, and the refusals of bad indexes.
#include "vendra.h"

#include "texturetest_support.h"

#include "qvtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace texturetest;

namespace {

int32_t recordBox(const char* text, const char*, int32_t, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(text);
    return QV_IDOK;
}

std::string text(QvBasicString s) {
    return s ? std::string(s, qvBasicStringLength(s)) : std::string();
}

// A Basic string argument for the lifetime of the object.
struct Basic {
    explicit Basic(const std::string& s = "")
        : s(qvAllocBasicString(s.data(), uint32_t(s.size()))) {}
    ~Basic() { qvFreeBasicString(s); }
    Basic(const Basic&) = delete;
    Basic& operator=(const Basic&) = delete;
    std::string value() const { return text(s); }
    QvBasicString s;
};

struct Info {
    int32_t method = -9, axis = -9, switches = -9, reverse = -9;
    float sizeU = -9, sizeV = -9, rotation = -9;
};

class TexturesApi : public ::testing::Test {
protected:
    void SetUp() override {
        qvSetMessageBoxHook(recordBox, &boxes);
        ASSERT_EQ(Qvi_Initialize(), 0);
        writeChecker(checker);
        writePaletteChecker(palette);
        writeUnreadable(broken);
    }
    void TearDown() override {
        Qvi_Terminate();
        qvSetMessageBoxHook(nullptr, nullptr);
    }

    int32_t create(const std::string& file) {
        Basic name(file);
        return Qvi_CreateTexture(&name.s);
    }
    std::string fileOf(int32_t texture) {
        Basic name;
        EXPECT_EQ(Qvi_GetTextureFilename(texture, &name.s), 0);
        return name.value();
    }
    int32_t change(int32_t texture, const std::string& file) {
        Basic name(file);
        return Qvi_ChangeTextureImage(texture, &name.s);
    }
    Info info(int32_t texture) {
        Info i;
        EXPECT_EQ(Qvi_GetTextureInfo(texture, &i.method, &i.axis, &i.sizeU, &i.sizeV, &i.switches,
                                     &i.reverse, &i.rotation),
                  0);
        return i;
    }

    std::vector<std::string> boxes;
    qvtest::TempDir dir;
    const std::string checker = dir.file("checker.bmp");
    const std::string palette = dir.file("palette.bmp");
    const std::string broken = dir.file("broken.bmp");
};

// ---- Shared images --------------------------------------------------------------------------

TEST_F(TexturesApi, TexturesOfOneFileShareItsImageAndCountIt) {
    const int32_t a = create(checker);
    const int32_t b = create(checker);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    EXPECT_EQ(fileOf(a), checker);
    EXPECT_EQ(fileOf(b), checker);

    // While the image is shared, a change gives the texture the image of the new file, and
    // the other texture keeps the old one.
    const int32_t image = change(a, palette);
    EXPECT_EQ(image, 1);
    EXPECT_EQ(fileOf(a), palette);
    EXPECT_EQ(fileOf(b), checker);
    // Now each image has one texture: a change reads the new file into it in place.
    EXPECT_EQ(change(b, palette), 0);
    EXPECT_EQ(fileOf(b), palette);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TexturesApi, DeletingTheLastTextureOfAnImageFreesIt) {
    const int32_t a = create(checker);
    const int32_t b = create(checker);
    EXPECT_EQ(Qvi_DeleteTexture(a), 0);
    EXPECT_EQ(fileOf(b), checker); // still there for the other texture
    EXPECT_EQ(Qvi_DeleteTexture(b), 0);

    // Both slots are free again: the image of a new file takes image slot 0, so that a second
    // file's image becomes image 1.
    const int32_t c = create(palette);
    const int32_t d = create(palette);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(change(d, checker), 1);
}

TEST_F(TexturesApi, APictureThatCannotBeReadIsRefusedWithoutAMessage) {
    EXPECT_EQ(create(broken), -2000);
    EXPECT_EQ(create(dir.file("missing.bmp")), -2000);
    EXPECT_EQ(create(""), -2000);
    EXPECT_TRUE(boxes.empty());
    // Nothing was made: the next texture takes slot 0.
    EXPECT_EQ(create(checker), 0);
}

TEST_F(TexturesApi, ChangingToAnUnreadablePictureKeepsTheTexture) {
    const int32_t sole = create(checker);
    EXPECT_EQ(change(sole, broken), -2000);
    EXPECT_EQ(fileOf(sole), checker);
    const int32_t shared = create(checker);
    EXPECT_EQ(change(shared, dir.file("missing.bmp")), -2000);
    EXPECT_EQ(fileOf(shared), checker);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TexturesApi, NoUnloadedImagesAfterTexturesMadeFromFiles) {
    create(checker);
    Basic name("stale");
    EXPECT_EQ(Qvi_GetUnloadedImageTop(&name.s), -1);
    EXPECT_EQ(name.value(), "");
    EXPECT_EQ(Qvi_GetUnloadedImageNext(&name.s), -1);
}

// ---- Mapping values ---------------------------------------------------------------------------

TEST_F(TexturesApi, MappingValuesRoundTripWithPackedSwitches) {
    const int32_t t = create(checker);
    const Info fresh = info(t);
    EXPECT_EQ(fresh.method, 0);
    EXPECT_EQ(fresh.axis, 0);
    EXPECT_EQ(fresh.sizeU, 1.0f);
    EXPECT_EQ(fresh.sizeV, 1.0f);
    EXPECT_EQ(fresh.switches, 0);

    ASSERT_EQ(Qvi_SetTextureInfo(t, 4, 2, 1.5f, 0.25f, 5, 3, 270.0f), 0);
    const Info set = info(t);
    EXPECT_EQ(set.method, 4);
    EXPECT_EQ(set.axis, 2);
    EXPECT_EQ(set.sizeU, 1.5f);
    EXPECT_EQ(set.sizeV, 0.25f);
    EXPECT_EQ(set.switches, 5); // bit 0 and bit 2 stored, bit 1 clear
    EXPECT_EQ(set.reverse, 3);
    EXPECT_EQ(set.rotation, 270.0f);
    // Bits above the three switches are not kept.
    ASSERT_EQ(Qvi_SetTextureInfo(t, 0, 0, 1, 1, 0xFA, 0, 0), 0);
    EXPECT_EQ(info(t).switches, 2);
    // Null outs are skipped.
    EXPECT_EQ(Qvi_GetTextureInfo(t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
}

TEST_F(TexturesApi, MappingChecksComeInTheirOrderAndChangeNothing) {
    const int32_t t = create(checker);
    ASSERT_EQ(Qvi_SetTextureInfo(t, 1, 1, 2.0f, 3.0f, 1, 1, 90.0f), 0);
    const float nan = std::nanf("");
    const struct {
        int32_t texture, method, axis;
        float u, v;
        int32_t code;
    } cases[] = {
        {99, 8, 9, -1, -1, -2},   // the texture first
        {-1, 0, 0, 1, 1, -2},     //
        {t, 8, 0, -1, -1, -2002}, // a bad method whatever the sizes
        {t, -1, 0, 1, 1, -2002},  //
        {t, 0, 4, -1, 1, -2003},  // then the axis
        {t, 0, -1, 1, 1, -2003},  //
        {t, 4, 0, -1, 1, -2006},  // a negative size: -2006 for method 4
        {t, 4, 3, 1, -0.5f, -2006},
        {t, 3, 0, -1, 1, -2004}, // -2004 for every other method
        {t, 7, 0, 1, -1, -2004},
        {t, 0, 0, nan, 1, -2004}, // a size that is no number is refused too
        {t, 0, 0, 1, INFINITY, -2004},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        boxes.clear();
        EXPECT_EQ(Qvi_SetTextureInfo(c.texture, c.method, c.axis, c.u, c.v, 0, 0, 0.0f), c.code);
        EXPECT_EQ(boxes.size(), 1u); // reported
        const Info kept = info(t);
        EXPECT_EQ(kept.method, 1);
        EXPECT_EQ(kept.axis, 1);
        EXPECT_EQ(kept.sizeU, 2.0f);
        EXPECT_EQ(kept.switches, 1);
    }
    // Zero sizes are allowed.
    EXPECT_EQ(Qvi_SetTextureInfo(t, 4, 0, 0.0f, 0.0f, 0, 0, 0.0f), 0);
}

TEST_F(TexturesApi, TextureModeTakesZeroOrOne) {
    int32_t mode = -1;
    EXPECT_EQ(Qvi_GetTextureMode(&mode), 0);
    EXPECT_EQ(mode, 1); // drawing textures from the start
    EXPECT_EQ(Qvi_SetTextureMode(0), 0);
    EXPECT_EQ(Qvi_GetTextureMode(&mode), 0);
    EXPECT_EQ(mode, 0);
    for (int32_t bad : {2, -1, 100}) {
        boxes.clear();
        EXPECT_EQ(Qvi_SetTextureMode(bad), -2001);
        EXPECT_EQ(boxes.size(), 1u);
    }
    EXPECT_EQ(Qvi_GetTextureMode(&mode), 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(Qvi_SetTextureMode(1), 0);
    EXPECT_EQ(Qvi_GetTextureMode(nullptr), 0);
}

TEST_F(TexturesApi, BadTextureIndexesAreRefused) {
    const int32_t t = create(checker);
    const int32_t gone = create(checker);
    ASSERT_EQ(Qvi_DeleteTexture(gone), 0);
    for (int32_t bad : {-1, gone, 5, 40000}) {
        SCOPED_TRACE(bad);
        boxes.clear();
        Basic name("kept");
        Info i;
        EXPECT_EQ(Qvi_DeleteTexture(bad), -2);
        EXPECT_EQ(Qvi_GetTextureInfo(bad, &i.method, &i.axis, &i.sizeU, &i.sizeV, &i.switches,
                                     &i.reverse, &i.rotation),
                  -2);
        EXPECT_EQ(i.method, -9); // outs untouched
        EXPECT_EQ(Qvi_GetTextureFilename(bad, &name.s), -2);
        EXPECT_EQ(name.value(), "kept");
        EXPECT_EQ(change(bad, palette), -2);
        EXPECT_EQ(boxes.size(), 4u);
    }
    EXPECT_EQ(fileOf(t), checker);
}

// ---- Shapes, parts and meshes -------------------------------------------------------------

TEST_F(TexturesApi, AShapeOwnsItsTextureFromSettingToDeleting) {
    const int32_t m = Qvi_CreateModel();
    const int32_t s = Qvi_CreateShape(m, 2);
    ASSERT_GE(s, 0);
    EXPECT_EQ(Qvi_GetShapeTexture(m, s), -1);
    const int32_t t = create(checker);
    ASSERT_EQ(Qvi_SetShapeTexture(m, s, t), 0);
    EXPECT_EQ(Qvi_GetShapeTexture(m, s), t);
    EXPECT_EQ(Qvi_CalcShapeTexture(m, s), 0);

    // Another texture replaces it, and the former record is freed.
    const int32_t u = create(palette);
    ASSERT_EQ(Qvi_SetShapeTexture(m, s, u), 0);
    EXPECT_EQ(Qvi_DeleteTexture(t), -2);

    // A backup taken before an edit comes back on restore.
    ASSERT_EQ(Qvi_BackupShapeTexture(m, s), 0);
    ASSERT_EQ(Qvi_RemoveShapeTexture(m, s), 0);
    EXPECT_EQ(Qvi_GetShapeTexture(m, s), -1);
    EXPECT_EQ(Qvi_DeleteTexture(u), -2);
    ASSERT_EQ(Qvi_RestoreShapeTexture(m, s, 1), 0);
    const int32_t back = Qvi_GetShapeTexture(m, s);
    ASSERT_GE(back, 0);
    EXPECT_EQ(fileOf(back), palette);
    // A discarded backup leaves the texture as it is.
    ASSERT_EQ(Qvi_BackupShapeTexture(m, s), 0);
    ASSERT_EQ(Qvi_RestoreShapeTexture(m, s, 0), 0);
    EXPECT_EQ(Qvi_GetShapeTexture(m, s), back);

    // The shape takes its texture along when it goes.
    ASSERT_GE(Qvi_DeleteShape(m, s), 0);
    boxes.clear();
    EXPECT_EQ(Qvi_DeleteTexture(back), -2);
}

// A texture deleted while a shape or one of its meshes still holds it leaves them without one,
// so that a texture made afterwards in the freed slot belongs to its own shape alone.
TEST_F(TexturesApi, DeletingATextureInUseTakesItFromTheShapeAndTheMesh) {
    const int32_t m = Qvi_CreateModel();
    const int32_t s = Qvi_CreateShape(m, 2);
    const int32_t other = Qvi_CreateShape(m, 2);
    ASSERT_GE(other, 0);
    const int32_t t = create(checker);
    ASSERT_EQ(Qvi_SetShapeTexture(m, s, t), 0);
    ASSERT_EQ(Qvi_CalcShapeTexture(m, s), 0);
    const int32_t own = create(palette);
    ASSERT_EQ(Qvi_SetPrimitiveTexture(m, s, 0, own), 0);

    ASSERT_EQ(Qvi_DeleteTexture(t), 0);
    EXPECT_EQ(Qvi_GetShapeTexture(m, s), -1);
    ASSERT_EQ(Qvi_DeleteTexture(own), 0);
    EXPECT_EQ(Qvi_GetPrimitiveTexture(m, s, 0), -1);

    // New textures take the freed slots; they are the other shape's alone.
    const int32_t u = create(palette);
    const int32_t v = create(checker);
    ASSERT_EQ(Qvi_SetShapeTexture(m, other, u), 0);
    ASSERT_EQ(Qvi_CalcShapeTexture(m, other), 0);
    ASSERT_EQ(Qvi_SetPrimitiveTexture(m, other, 0, v), 0);
    EXPECT_EQ(Qvi_GetShapeTexture(m, s), -1);
    EXPECT_EQ(Qvi_GetPrimitiveTexture(m, s, 0), -1);
    ASSERT_GE(Qvi_DeleteShape(m, s), 0);
    EXPECT_EQ(Qvi_GetShapeTexture(m, 0), u);
    EXPECT_EQ(fileOf(u), palette);
    EXPECT_EQ(Qvi_GetPrimitiveTexture(m, 0, 0), v);
    EXPECT_EQ(fileOf(v), checker);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TexturesApi, AMeshTakesATextureOfItsOwn) {
    const int32_t m = Qvi_CreateModel();
    const int32_t s = Qvi_CreateShape(m, 2);
    ASSERT_EQ(Qvi_SetShapeTexture(m, s, create(checker)), 0);
    ASSERT_EQ(Qvi_CalcShapeTexture(m, s), 0); // meshes are built from here on
    const int32_t t = create(palette);
    ASSERT_EQ(Qvi_SetPrimitiveTexture(m, s, 0, t), 0);
    EXPECT_EQ(Qvi_GetPrimitiveTexture(m, s, 0), t);
    EXPECT_EQ(Qvi_GetPrimitiveTexture(m, s, 1), -1);
    EXPECT_EQ(Qvi_CalcPrimitiveTexture(m, s, 0), 0);
    EXPECT_EQ(Qvi_GetPrimitiveTexture(m, s, 0), t); // kept through the rebuild

    ASSERT_EQ(Qvi_BackupPrimitiveTexture(m, s, 0), 0);
    ASSERT_EQ(Qvi_RemovePrimitiveTexture(m, s, 0), 0);
    EXPECT_EQ(Qvi_GetPrimitiveTexture(m, s, 0), -1);
    ASSERT_EQ(Qvi_RestorePrimitiveTexture(m, s, 0, 1), 0);
    const int32_t back = Qvi_GetPrimitiveTexture(m, s, 0);
    ASSERT_GE(back, 0);
    EXPECT_EQ(fileOf(back), palette);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TexturesApi, ShapeAndMeshRoutinesRefuseWhatTheyCannotAddress) {
    const int32_t m = Qvi_CreateModel();
    const int32_t s = Qvi_CreateShape(m, 2);
    const int32_t t = create(checker);
    ASSERT_EQ(Qvi_SetShapeTexture(m, s, t), 0);
    ASSERT_EQ(Qvi_CalcShapeTexture(m, s), 0);
    const int32_t u = create(checker);
    const struct {
        int32_t model, shape, mesh, code;
    } cases[] = {
        {-1, 0, 0, -2}, {m + 1, 0, 0, -2}, {m, -1, 0, -3},
        {m, 1, 0, -3},  {m, 0, -1, -3},    {m, 0, 99, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.shape << " " << c.mesh);
        boxes.clear();
        int32_t expected = 0;
        const bool shapeBad = c.code == -2 || c.shape != 0;
        if (shapeBad) {
            EXPECT_EQ(Qvi_GetShapeTexture(c.model, c.shape), c.code);
            EXPECT_EQ(Qvi_SetShapeTexture(c.model, c.shape, u), c.code);
            EXPECT_EQ(Qvi_CalcShapeTexture(c.model, c.shape), c.code);
            EXPECT_EQ(Qvi_RemoveShapeTexture(c.model, c.shape), c.code);
            EXPECT_EQ(Qvi_BackupShapeTexture(c.model, c.shape), c.code);
            EXPECT_EQ(Qvi_RestoreShapeTexture(c.model, c.shape, 1), c.code);
            expected += 6;
        }
        EXPECT_EQ(Qvi_SetPrimitiveTexture(c.model, c.shape, c.mesh, u), c.code);
        EXPECT_EQ(Qvi_GetPrimitiveTexture(c.model, c.shape, c.mesh), c.code);
        EXPECT_EQ(Qvi_CalcPrimitiveTexture(c.model, c.shape, c.mesh), c.code);
        EXPECT_EQ(Qvi_RemovePrimitiveTexture(c.model, c.shape, c.mesh), c.code);
        EXPECT_EQ(Qvi_BackupPrimitiveTexture(c.model, c.shape, c.mesh), c.code);
        EXPECT_EQ(Qvi_RestorePrimitiveTexture(c.model, c.shape, c.mesh, 1), c.code);
        expected += 6;
        EXPECT_EQ(int32_t(boxes.size()), expected);
    }
    // A bad texture for a good shape or mesh.
    EXPECT_EQ(Qvi_SetShapeTexture(m, s, -1), -2);
    EXPECT_EQ(Qvi_SetShapeTexture(m, s, 77), -2);
    EXPECT_EQ(Qvi_SetPrimitiveTexture(m, s, 0, 77), -2);
    EXPECT_EQ(Qvi_GetShapeTexture(m, s), t); // nothing changed
    EXPECT_EQ(Qvi_GetPrimitiveTexture(m, s, 0), -1);
}

TEST_F(TexturesApi, PartsRoutinesOnTheRootAndOnBadParts) {
    const int32_t t = create(checker);
    // The root alone has no shape to take the texture: it is freed, not left behind.
    EXPECT_EQ(Qvi_SetPartsTexture(0, t), 0);
    EXPECT_EQ(Qvi_DeleteTexture(t), -2);
    for (auto routine : {Qvi_CalcPartsTexture, Qvi_RemovePartsTexture, Qvi_ClearUnloadedTexture,
                         Qvi_BackupPartsTexture})
        EXPECT_EQ(routine(0), 0);
    EXPECT_EQ(Qvi_RestorePartsTexture(0, 1), 0);

    const int32_t u = create(checker);
    boxes.clear();
    for (int32_t bad : {-1, 1, 70000}) {
        EXPECT_EQ(Qvi_SetPartsTexture(bad, u), -2);
        for (auto routine : {Qvi_CalcPartsTexture, Qvi_RemovePartsTexture, Qvi_ClearUnloadedTexture,
                             Qvi_BackupPartsTexture})
            EXPECT_EQ(routine(bad), -2);
        EXPECT_EQ(Qvi_RestorePartsTexture(bad, 0), -2);
    }
    EXPECT_EQ(Qvi_SetPartsTexture(0, u + 1), -2);
    EXPECT_EQ(boxes.size(), 19u);
    EXPECT_EQ(fileOf(u), checker); // a refused texture stays the caller's
}

} // namespace
