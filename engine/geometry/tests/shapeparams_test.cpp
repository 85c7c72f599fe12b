// The shape parameter routines inside the engine: a setter marks the shape changed only when a
// value really differs (the wall its own flag), and placing a shape remakes the texture
// coordinates only then, so that moving a textured shape keeps its mapping. Also the plain-array
// forms the script reader calls, and the placement read back through the unit factor.
#include "geometry/shapeparams.h"

#include "geometry/mesh.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/shape.h"

#include "../../model/tests/texturetest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each test starts with its own running engine, one model and a small picture on disk, so shape
// numbers and change flags never carry over from one test to the next. The helpers go through the
// same Qvi_ calls a host program uses and look into the Qvc_Shape only for flags and meshes.
class ShapeParams : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook goes in before the engine starts and comes out only after Qvi_Terminate, so a
        // box raised while starting or stopping also reaches countBox.
        qvSetMessageBoxHook(countBox, &boxes);
        ASSERT_EQ(Qvi_Initialize(), 0);
        model = Qvi_CreateModel();
        ASSERT_GE(model, 0);
        picture = dir.file("check.bmp");
        texturetest::writeBytes(picture,
                                texturetest::bitmap(2, 2, 24,
                                                    {texturetest::kRed, texturetest::kBlue,
                                                     texturetest::kGreen, texturetest::kWhite}));
    }
    void TearDown() override {
        Qvi_Terminate();
        qvSetMessageBoxHook(nullptr, nullptr);
    }

    // Looks the shape up afresh on each call. The number must be one that Qvi_CreateShape
    // returned, because the pointer is dereferenced unchecked.
    Qvc_Shape& shape(int32_t n) { return *getModel(model)->shape(n); }

    // Returns a shape that has a texture, has been placed once and has its change flag clear. It
    // uses EXPECT because the ASSERT macros contain a plain return and cannot stand in a function
    // with a result.
    int32_t texturedShape(int32_t type) {
        const int32_t n = Qvi_CreateShape(model, type);
        EXPECT_GE(n, 0);
        QvBasicString name = qvAllocBasicString(picture.data(), uint32_t(picture.size()));
        const int32_t texture = Qvi_CreateTexture(&name);
        // The string belongs to this helper, so it is freed here once the texture has been created
        // from it.
        qvFreeBasicString(name);
        EXPECT_GE(texture, 0);
        EXPECT_EQ(Qvi_SetShapeTexture(model, n, texture), 0);
        EXPECT_EQ(Qvi_CalcShapeTexture(model, n), 0);
        // The new texture's mark of a change is used up by the first placing.
        moveBy(n, 0);
        EXPECT_EQ(shape(n).changed, 0);
        return n;
    }

    // A mark in the first texture coordinate of the first mesh, which a remade mapping loses.
    void mark(int32_t n) {
        Qvc_Mesh* mesh = shape(n).meshes[0];
        ASSERT_NE(mesh->texCoords(), nullptr);
        // texCoords() hands out a const pointer, so the cast is needed to write into the live
        // array. The mark stays for as long as nobody rewrites or replaces that array.
        const_cast<Vector3*>(mesh->texCoords())[0].x = 42.0f;
    }
    // Also false when the mesh has no texture coordinates at all, so a test that wants them remade
    // must check separately that they exist. Comparing floats exactly is fine here, since 42 is
    // stored without rounding.
    bool marked(int32_t n) {
        const Qvc_Mesh* mesh = shape(n).meshes[0];
        return mesh->texCoords() && mesh->texCoords()[0].x == 42.0f;
    }

    // Reads the whole placement and writes it back with only x altered. With dx = 0 the shape
    // stays where it is but is still placed, which is what uses up a change mark.
    void moveBy(int32_t n, float dx) {
        Vector3 location, rotation, size;
        ASSERT_EQ(Qvi_GetShapeOffset(model, n, &location, &rotation, &size), 0);
        location.x += dx;
        ASSERT_EQ(Qvi_SetShapeOffset(model, n, &location, &rotation, &size), 0);
    }

    qvtest::TempDir dir;
    std::string picture;
    int32_t model = -1;
    int boxes = 0;

private:
    static int32_t countBox(const char*, const char*, int32_t, void* user) {
        ++*static_cast<int*>(user);
        return QV_IDOK;
    }
};

TEST_F(ShapeParams, MovingATexturedShapeKeepsItsCoordinatesUntilAParameterChanges) {
    const int32_t n = texturedShape(1);
    float top = 90, bottom = -90, start = 0, end = 360;
    // These are the values a new sphere already holds (8 by 16, 90 to -90, 0 to 360, 0), so the
    // call succeeds without marking anything.
    ASSERT_EQ(Qvi_SetSphereParameter(model, n, 8, 16, &top, &bottom, &start, &end, 0), 0);
    EXPECT_EQ(shape(n).changed, 0);
    mark(n);
    moveBy(n, 5);
    EXPECT_TRUE(marked(n));
    EXPECT_EQ(shape(n).changed, 0);

    // Only the first division differs, 10 instead of 8. The setter just raises the flag; the
    // coordinates are remade by the next placing, which also clears it.
    ASSERT_EQ(Qvi_SetSphereParameter(model, n, 10, 16, &top, &bottom, &start, &end, 0), 0);
    EXPECT_EQ(shape(n).changed, 1);
    moveBy(n, 5);
    EXPECT_FALSE(marked(n));
    // Without this check, coordinates that had simply vanished would pass as remade.
    EXPECT_NE(shape(n).meshes[0]->texCoords(), nullptr);
    EXPECT_EQ(shape(n).changed, 0);
}

TEST_F(ShapeParams, ASelectedShapeRemakesItsCoordinatesWhenChangedAndStaysInItsUnitFrame) {
    const int32_t n = texturedShape(4);
    ASSERT_EQ(Qvi_SelectShape(model, n), 0);
    // The mark is put on after selecting, so that only the moves that follow can lose it.
    mark(n);
    moveBy(n, 1);
    EXPECT_TRUE(marked(n));
    EXPECT_EQ(shape(n).meshFrame, kFrameUnit);
    float ratio = 0.5f;
    ASSERT_EQ(Qvi_SetPoleParameter(model, n, &ratio, 8, 0), 0);
    moveBy(n, 1);
    EXPECT_FALSE(marked(n));
    // The remake has to happen within the unit frame: a selected shape must not fall back to
    // placed meshes because its parameters changed.
    EXPECT_EQ(shape(n).meshFrame, kFrameUnit);
    EXPECT_EQ(shape(n).changed, 0);
}

TEST_F(ShapeParams, TheWallRemakesItsCoordinatesOnlyForAChangedWall) {
    const int32_t n = texturedShape(9);
    mark(n);
    moveBy(n, 3);
    EXPECT_TRUE(marked(n));
    EXPECT_EQ(shape(n).changed, 0);

    float w = 0, h = 0, l = 0, d = 0;
    // Kind 0 with all sizes 0 equals what the new wall holds, so its flag stays clear.
    ASSERT_EQ(Qvi_SetWallParameter(model, n, 0, &w, &h, &l, &d, 1, 0), 0);
    EXPECT_EQ(shape(n).wallChanged, 0);
    w = 0.5f;
    h = 0.5f;
    ASSERT_EQ(Qvi_SetWallParameter(model, n, 1, &w, &h, &l, &d, 1, 0), 0);
    EXPECT_EQ(shape(n).wallChanged, 1);
    // A changed wall must not raise the general flag as well; the placing below has to remake the
    // coordinates on wallChanged alone.
    EXPECT_EQ(shape(n).changed, 0);
    moveBy(n, 3);
    EXPECT_FALSE(marked(n));
    EXPECT_EQ(shape(n).wallChanged, 0);
}

// Each setter called again with the values it stored leaves the shape unchanged; one value
// more or less marks it.
TEST_F(ShapeParams, ASetterMarksTheShapeOnlyWhenAValueDiffers) {
    std::vector<ProfilePoint> profile{{0, 0}, {0.5f, 0}, {0.5f, 1}};
    std::vector<int32_t> flags{0, 0, 0};
    // One setter under test. Its last argument is 0 for the base values and 1 for a call that
    // differs in a single value, for example a cylinder's end angle of 91 instead of 90. wall says
    // which of the two flags the setter is expected to raise.
    struct Case {
        const char* label;
        int32_t type;
        std::function<int32_t(int32_t, int32_t, int32_t)> set; // the last argument varies it
        bool wall = false;
    } cases[] = {
        {"polygon", 0,
         [](int32_t m, int32_t s, int32_t v) { return Qvi_SetPolygonParameter(m, s, v, 0); }},
        {"sphere", 1,
         [](int32_t m, int32_t s, int32_t v) {
             float top = 60, bottom = -60, start = 0, end = 180;
             return Qvi_SetSphereParameter(m, s, 8 + v, 16, &top, &bottom, &start, &end, 1);
         }},
        {"cylinder", 3,
         [](int32_t m, int32_t s, int32_t v) {
             float ratio = 0.5f, start = 0, end = 90.0f + float(v);
             return Qvi_SetCylinderParameter(m, s, &ratio, 12, &start, &end, 1);
         }},
        {"pole", 4,
         [](int32_t m, int32_t s, int32_t v) {
             float ratio = 0.25f;
             return Qvi_SetPoleParameter(m, s, &ratio, 6, v);
         }},
        {"ring", 5,
         [](int32_t m, int32_t s, int32_t v) {
             float inner = 0.3f, ts = 0, te = 360, rs = 0, re = 180.0f - float(v);
             return Qvi_SetRingParameter(m, s, &inner, 8, 16, &ts, &te, &rs, &re, 1);
         }},
        {"solid of revolution", 6,
         [&](int32_t m, int32_t s, int32_t v) {
             // Works on a copy, since flags is captured by reference and shared with the extrusion
             // and sweep cases.
             std::vector<int32_t> f = flags;
             f[1] = v; // one point's smooth flag
             return setRevolveParameterForC(m, s, 12, 0, 360, 1, 0, 3, profile.data(), f.data());
         }},
        {"extrusion", 7,
         [&](int32_t m, int32_t s, int32_t v) {
             std::vector<ProfilePoint> p = profile;
             p[2].y += float(v);
             return setPullParameterForC(m, s, 1, 3, p.data(), flags.data());
         }},
        {"sweep", 8,
         [&](int32_t m, int32_t s, int32_t v) {
             const Vector3 path[] = {{0, 0, 0}, {0, 0, 100}, {0, 100, float(200 + v)}};
             const int32_t pathFlags[] = {0, 0, 0};
             return setSweepParameterForC(m, s, 0, 3, path, pathFlags, 3, profile.data(),
                                          flags.data());
         }},
        {"sweep path", 8,
         [&](int32_t m, int32_t s, int32_t v) {
             // With v = 1 the second path point moves from (0, 0, 100) to (0, 50, 100), while the
             // count stays 2. No flags are passed.
             const Vector3 path[] = {{0, 0, 0}, {0, float(50 * v), 100}};
             return setSweepPointForC(m, s, 2, path, nullptr);
         }},
        {"wall", 9,
         [](int32_t m, int32_t s, int32_t v) {
             float w = 0.5f, h = 0.5f, l = 0.25f, d = 0.25f;
             return Qvi_SetWallParameter(m, s, 2, &w, &h, &l, &d, 1, v);
         },
         true},
        {"roof", 10,
         [](int32_t m, int32_t s, int32_t v) {
             float w = 0.5f, h = 0.5f, t = 0.05f;
             return Qvi_SetRoofParameter(m, s, 1, &w, &h, &t, v);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int32_t n = Qvi_CreateShape(model, c.type);
        ASSERT_GE(n, 0);
        Qvc_Shape& s = shape(n);
        // A reference, so the checks below read the current flag after each call.
        int32_t& flag = c.wall ? s.wallChanged : s.changed;
        ASSERT_EQ(c.set(model, n, 0), 0);
        // The first call may or may not have differed from the new shape's values, so both flags
        // are cleared before the same values are set a second time.
        s.changed = s.wallChanged = 0;
        ASSERT_EQ(c.set(model, n, 0), 0);
        EXPECT_EQ(flag, 0);
        ASSERT_EQ(c.set(model, n, 1), 0);
        EXPECT_EQ(flag, 1);
        // The flag that is not the setter's own must stay clear even when a value differs.
        EXPECT_EQ(c.wall ? s.changed : s.wallChanged, 0);
    }
}

TEST_F(ShapeParams, ThePlainFormsAddressTheirShapeAndType) {
    const ProfilePoint points[] = {{0, 0}, {1, 1}};
    const Vector3 path[] = {{0, 0, 0}, {0, 0, 1}};
    const int32_t box = Qvi_CreateShape(model, 2);
    // Three failures with codes of their own: -2 for a model that does not exist, -3 for a shape
    // number not in the model, and -1401 for a shape of another type, here a box given sweep
    // parameters.
    EXPECT_EQ(setRevolveParameterForC(model + 1, 0, 8, 0, 360, 1, 0, 2, points, nullptr), -2);
    EXPECT_EQ(setPullParameterForC(model, 5, 0, 2, points, nullptr), -3);
    EXPECT_EQ(setSweepParameterForC(model, box, 0, 2, path, nullptr, 2, points, nullptr), -1401);
    EXPECT_EQ(engineLastError(), -1401);
    const int32_t pull = Qvi_CreateShape(model, 7);
    // The shape is right this time, but two points are announced and none given.
    EXPECT_EQ(setPullParameterForC(model, pull, 0, 2, nullptr, nullptr), -3);
    EXPECT_EQ(setPullParameterForC(model, pull, 1, 2, points, nullptr), 0);
    // A successful call leaves no trace of the earlier -1401.
    EXPECT_EQ(engineLastError(), 0);
}

TEST_F(ShapeParams, ThePlacementIsReadAndSetThroughTheUnitFactor) {
    const int32_t n = Qvi_CreateShape(model, 2);
    Qvc_ShapeDef& primitive = *shape(n).primitive;
    // The fields are set directly, so the stored values are known without going through the
    // setter. Reading multiplies by the factor: location 2 x 0.5 = 1, size 4 x 0.5 = 2.
    primitive.unitFactor = 0.5f;
    primitive.placement.location = {2, 0, 0};
    primitive.placement.size = {4, 4, 4};
    Vector3 location, rotation, size;
    ASSERT_EQ(Qvi_GetShapeOffset(model, n, &location, &rotation, &size), 0);
    EXPECT_FLOAT_EQ(location.x, 1);
    EXPECT_FLOAT_EQ(size.y, 2);
    Vector3 to{3, 0, 0}, turn{0, 0, 45}, flat{0, 2, 1};
    // Setting divides by the factor: x becomes 3 / 0.5 = 6 and the y size 2 / 0.5 = 4. Angles are
    // not scaled. The zero size is first raised to 0.00001 and then divided, giving 0.00002, so no
    // axis collapses to nothing.
    ASSERT_EQ(Qvi_SetShapeOffset(model, n, &to, &turn, &flat), 0);
    EXPECT_FLOAT_EQ(primitive.placement.location.x, 6);
    EXPECT_FLOAT_EQ(primitive.placement.rotation.z, 45);
    EXPECT_FLOAT_EQ(primitive.placement.size.x, 0.00001f / 0.5f);
    EXPECT_FLOAT_EQ(primitive.placement.size.y, 4);
    EXPECT_EQ(shape(n).meshFrame, kFramePlaced);
    EXPECT_EQ(shape(n).placedBoxState, kBoxExact);
}

} // namespace
