// The colour routines as a caller sees them through libvendra.so.
#include "vendra.h"

#include "apitest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using apitest::basic;
using apitest::text;

// A fresh scene for every test, with the engine's message boxes counted instead of shown.
class ColoursApi : public apitest::EngineApiTest {
protected:
    void TearDown() override {
        EngineApiTest::TearDown();
        qvFreeBasicString(name);
    }

    ColorRecord record(float r, float g, float b) {
        ColorRecord c{};
        for (int k = 0; k < 3; ++k) {
            c.ambient[k] = 0.25f;
            c.specular[k] = 0.75f;
            c.emission[k] = 0.0f;
        }
        c.object[0] = r;
        c.object[1] = g;
        c.object[2] = b;
        c.opacity = 1.0f;
        c.refractiveIndex = 1.5f;
        c.reflectance = 0.0f;
        c.highlight = 0.5f;
        c.type = 0;
        return c;
    }

    QvBasicString name = nullptr;
};

// The name of the default colour as the engine keeps it (CP932).
const std::string kDefaultName = "\x83\x66\x83\x74\x83\x48\x83\x8b\x83\x67\x90\x46";

} // namespace

TEST_F(ColoursApi, RecordLayoutIsPartOfTheInterface) {
    EXPECT_EQ(sizeof(ColorRecord), 68u);
    EXPECT_EQ(offsetof(ColorRecord, object), 12u);
    EXPECT_EQ(offsetof(ColorRecord, specular), 24u);
    EXPECT_EQ(offsetof(ColorRecord, emission), 36u);
    EXPECT_EQ(offsetof(ColorRecord, opacity), 48u);
    EXPECT_EQ(offsetof(ColorRecord, refractiveIndex), 52u);
    EXPECT_EQ(offsetof(ColorRecord, reflectance), 56u);
    EXPECT_EQ(offsetof(ColorRecord, highlight), 60u);
    EXPECT_EQ(offsetof(ColorRecord, type), 64u);
}

TEST_F(ColoursApi, AFreshSceneHoldsTheDefaultColour) {
    EXPECT_EQ(Qvi_GetMaxColorNum(), 10);
    EXPECT_EQ(Qvi_GetCurrentColor(), 0);
    ColorRecord c;
    std::memset(&c, 0x55, sizeof c);
    EXPECT_EQ(Qvi_GetColor(0, &c, &name), 0);
    EXPECT_EQ(text(name), kDefaultName);
    const float expected[17] = {0.5f, 0.5f, 0.5f, 0.8f, 0.8f, 0.8f, 0.5f, 0.5f,
                                0.5f, 0,    0,    0,    1,    1.5f, 0,    0.5f};
    const float* got = &c.ambient[0];
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(got[k], expected[k]) << k;
    EXPECT_EQ(c.type, 0);
    EXPECT_EQ(boxes, 0);
}

TEST_F(ColoursApi, CreatedColoursGrowTheTableByTwo) {
    for (int32_t k = 1; k < 10; ++k)
        EXPECT_EQ(Qvi_CreateColor(), k);
    EXPECT_EQ(Qvi_GetMaxColorNum(), 10);
    EXPECT_EQ(Qvi_CreateColor(), 10);
    EXPECT_EQ(Qvi_GetMaxColorNum(), 12);
    ColorRecord c{};
    EXPECT_EQ(Qvi_GetColor(10, &c, &name), 0);
    EXPECT_EQ(text(name), "color");
}

TEST_F(ColoursApi, SetAndGetCarryAllValuesTheTypeAndTheName) {
    const int32_t n = Qvi_CreateColor();
    ColorRecord in = record(0.1f, 0.2f, 0.3f);
    in.type = 1;
    in.opacity = 0.5f;
    QvBasicString given = basic(std::string(40, 'm'));
    EXPECT_EQ(Qvi_SetColor(n, &in, &given), 0);
    qvFreeBasicString(given);
    ColorRecord out{};
    EXPECT_EQ(Qvi_GetColor(n, &out, &name), 0);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
    EXPECT_EQ(text(name), std::string(31, 'm'));
    EXPECT_EQ(Qvi_GetColor(n, nullptr, nullptr), 0);
}

TEST_F(ColoursApi, BadAndEmptyIndexesGiveMinusTwo) {
    Qvi_CreateColor();
    Qvi_DelColor(1);
    ColorRecord c = record(1, 0, 0);
    struct Case {
        const char* what;
        int32_t index;
    } cases[] = {{"negative", -1}, {"empty slot", 1}, {"beyond", 10}, {"far beyond", 70000}};
    for (const Case& k : cases) {
        boxes = 0;
        EXPECT_EQ(Qvi_SetColor(k.index, &c, nullptr), -2) << k.what;
        EXPECT_EQ(Qvi_GetColor(k.index, &c, &name), -2) << k.what;
        EXPECT_EQ(Qvi_SetCurrentColor(k.index), -2) << k.what;
        EXPECT_GT(boxes, 0) << k.what;
    }
    EXPECT_EQ(Qvi_SetColor(0, nullptr, nullptr), -2);
    // Deleting names only the index range: an empty slot is no error.
    EXPECT_EQ(Qvi_DelColor(-1), -2);
    EXPECT_EQ(Qvi_DelColor(10), -2);
    EXPECT_EQ(Qvi_DelColor(1), 0);
    EXPECT_EQ(Qvi_GetCurrentColor(), 0); // a success clears the last error
}

TEST_F(ColoursApi, IterationVisitsTheUsedColoursInOrder) {
    for (int k = 0; k < 4; ++k)
        Qvi_CreateColor();
    Qvi_DelColor(2);
    std::vector<int32_t> seen;
    for (int32_t n = Qvi_GetTopColorIndex(&name); n >= 0; n = Qvi_GetNextColorIndex(&name))
        seen.push_back(n);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 3, 4}));
    EXPECT_EQ(Qvi_GetNextColorIndex(&name), -1); // the end stays the end
    EXPECT_EQ(Qvi_GetTopColorIndex(&name), 0);
    EXPECT_EQ(text(name), kDefaultName);

    for (int32_t n : {0, 1, 3, 4})
        Qvi_DelColor(n);
    const int before = boxes;
    EXPECT_EQ(Qvi_GetTopColorIndex(&name), -1); // an answer, not an error
    EXPECT_EQ(Qvi_GetNextColorIndex(&name), -1);
    EXPECT_EQ(boxes, before);
}

TEST_F(ColoursApi, DeletingTheCurrentColourMakesTheFirstUsedOneCurrent) {
    Qvi_CreateColor();
    const int32_t second = Qvi_CreateColor();
    EXPECT_EQ(Qvi_SetCurrentColor(second), 0);
    EXPECT_EQ(Qvi_GetCurrentColor(), second);
    EXPECT_EQ(Qvi_DelColor(0), 0); // not the current one
    EXPECT_EQ(Qvi_GetCurrentColor(), second);
    EXPECT_EQ(Qvi_DelColor(second), 0);
    EXPECT_EQ(Qvi_GetCurrentColor(), 1);
    EXPECT_EQ(Qvi_DelColor(1), 0); // none left: the current index stays
    EXPECT_EQ(Qvi_GetCurrentColor(), 1);
    EXPECT_EQ(Qvi_GetTopColorIndex(&name), -1);
    EXPECT_EQ(Qvi_CreateColor(), 0); // the lowest empty slot is used again
}

TEST_F(ColoursApi, ATableThatCannotGrowGivesMinus17) {
    // The capacity is 16 bits: 10 and steps of 2 end at 65534.
    int32_t n = 0;
    while ((n = Qvi_CreateColor()) >= 0)
        ASSERT_LT(n, 65534);
    EXPECT_EQ(n, -17);
    EXPECT_EQ(Qvi_GetMaxColorNum(), 65534);
    EXPECT_GT(boxes, 0);
    EXPECT_EQ(Qvi_DelColor(700), 0);
    EXPECT_EQ(Qvi_CreateColor(), 700); // an emptied slot is used again
}

// A colour deleted while a shape still uses it leaves the shape on a colour that is there: the
// render file gives it a material of the table, not the one for hidden parts after the table,
// and a colour made afterwards in the freed slot is not the shape's.
TEST_F(ColoursApi, AShapeWhoseColourIsDeletedFallsBackToAColourThatIsThere) {
    const qvtest::TempDir dir;
    const int32_t parts = Qvi_CreateChildParts(0);
    const int32_t m = Qvi_CreateModel();
    ASSERT_EQ(Qvi_AddModel(parts, m), 0);
    const int32_t s = Qvi_CreateShape(m, 2);
    ASSERT_GE(s, 0);
    const int32_t red = Qvi_CreateColor();
    ASSERT_GT(red, 0);
    ColorRecord c = record(1, 0, 0);
    name = basic("red");
    ASSERT_EQ(Qvi_SetColor(red, &c, &name), 0);
    ASSERT_EQ(Qvi_SetShapeColor(m, s, red), 0);

    ASSERT_EQ(Qvi_DelColor(red), 0);
    const int32_t fallback = Qvi_GetShapeColor(m, s);
    EXPECT_NE(fallback, red);
    ColorRecord got{};
    QvBasicString gotName = nullptr;
    EXPECT_EQ(Qvi_GetColor(fallback, &got, &gotName), 0);
    qvFreeBasicString(gotName);
    EXPECT_EQ(Qvi_GetColorUsedNum(fallback), 1);

    // The render file: "#MATERIAL n" lists the table and then the material of hidden parts.
    QvBasicString file = basic(dir.file("scene.qza"));
    ASSERT_EQ(Qvi_RaytraceFileOut(0, &file, 16, 12), 0);
    qvFreeBasicString(file);
    const std::string text = qvtest::readText(dir.file("scene.qza"));
    const std::size_t list = text.find("#MATERIAL ");
    ASSERT_NE(list, std::string::npos);
    const int materials = std::atoi(text.c_str() + list + 10);
    // Mesh records ("M material mapping 0") and triangle records ("S material mapping 0").
    int records = 0;
    for (const char* kind : {"\nM ", "\nS "})
        for (std::size_t at = text.find(kind); at != std::string::npos;
             at = text.find(kind, at + 1)) {
            ++records;
            const int material = std::atoi(text.c_str() + at + 3);
            EXPECT_GE(material, 1);
            EXPECT_LT(material, materials) << "the shape takes the hidden parts' material";
        }
    EXPECT_GT(records, 0) << text;

    // A new colour may take the freed slot; the shape keeps the colour it fell back to.
    const int32_t blue = Qvi_CreateColor();
    ASSERT_GE(blue, 0);
    EXPECT_EQ(Qvi_GetShapeColor(m, s), fallback);
    EXPECT_EQ(Qvi_GetColorUsedNum(blue), 0);
}
