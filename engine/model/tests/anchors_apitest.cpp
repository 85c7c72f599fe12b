// The 5000 family through the exported interface.
#include "vendra.h"

#include "apitest_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using apitest::basic;
using apitest::text;

// Basic strings that free themselves.
struct Str {
    // The default gives a valid empty string, ready to be passed as an output argument.
    explicit Str(const std::string& s = "") : value(basic(s)) {}
    ~Str() { qvFreeBasicString(value); }
    // Copying is ruled out because two objects would then free the same string.
    Str(const Str&) = delete;
    Str& operator=(const Str&) = delete;
    std::string str() const { return text(value); }
    // Public, because the interface takes its address and may put another string there; the
    // destructor frees whichever one it holds at the end.
    QvBasicString value;
};

// Sets up one model with a single shape, two parts that both show this model, and a third part
// without a model. The shared model lets a test set a link through one part and look for it
// through the other.
class AnchorApi : public apitest::EngineApiTest {
protected:
    void SetUp() override {
        EngineApiTest::SetUp();
        model = Qvi_CreateModel();
        ASSERT_GE(model, 0);
        // The result 0 is the index of the new shape, so 0 is the one valid shape index in these
        // tests.
        ASSERT_EQ(Qvi_CreateShape(model, 2), 0);
        first = Qvi_CreateChildParts(0);
        second = Qvi_CreateChildParts(0);
        empty = Qvi_CreateChildParts(0);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        ASSERT_GT(empty, 0);
        ASSERT_EQ(Qvi_AddModel(first, model), 0);
        ASSERT_EQ(Qvi_AddModel(second, model), 0);
    }
    void TearDown() override {
        // OptionWordAndLodValues leaves another word behind; the setting is restored while the
        // engine is still up.
        Qvi_SetVRMLOption(1, 0xBBEE);
        EngineApiTest::TearDown();
    }
    int32_t model = -1;
    int32_t first = -1;
    int32_t second = -1;
    int32_t empty = -1;
};

// A part's anchor is held by the model it shows, so setting, changing and deleting it through one
// part is seen through the other.
TEST_F(AnchorApi, PartsShowingOneModelShareItsAnchor) {
    Str description("Kitchen"), url("kitchen.wrl");
    ASSERT_EQ(Qvi_SetPartsAnchor(first, &description.value, &url.value), 0);
    Str d, u;
    ASSERT_EQ(Qvi_GetPartsAnchor(second, &d.value, &u.value), 0);
    EXPECT_EQ(d.str(), "Kitchen");
    EXPECT_EQ(u.str(), "kitchen.wrl");

    // A second set changes the same anchor.
    Str other("other.wrl");
    ASSERT_EQ(Qvi_SetPartsAnchor(second, &description.value, &other.value), 0);
    ASSERT_EQ(Qvi_GetPartsAnchor(first, &d.value, &u.value), 0);
    EXPECT_EQ(u.str(), "other.wrl");

    ASSERT_EQ(Qvi_DeletePartsAnchor(second), 0);
    // Filled beforehand, so that a failed read which wrote to its output would show.
    Str keptD("kept"), keptU("kept");
    EXPECT_EQ(Qvi_GetPartsAnchor(first, &keptD.value, &keptU.value), -1);
    EXPECT_EQ(keptD.str(), "kept");             // untouched
    EXPECT_EQ(Qvi_DeletePartsAnchor(first), 0); // nothing left to delete
    EXPECT_EQ(boxes, 0);
}

TEST_F(AnchorApi, LongTextsAreCut) {
    // The limits match those of the stored fields: 40 characters come back as 30, and 300 as 255.
    // The calls still return 0, so a caller is not told of the cut.
    Str description(std::string(40, 'd')), url(std::string(300, 'u'));
    ASSERT_EQ(Qvi_SetPartsAnchor(first, &description.value, &url.value), 0);
    Str d, u;
    ASSERT_EQ(Qvi_GetPartsAnchor(first, &d.value, &u.value), 0);
    EXPECT_EQ(d.str(), std::string(30, 'd'));
    EXPECT_EQ(u.str(), std::string(255, 'u'));
    ASSERT_EQ(Qvi_SetShapeInline(model, 0, &url.value, 1), 0);
    int32_t flag = -1;
    ASSERT_EQ(Qvi_GetShapeInline(model, 0, &u.value, &flag), 0);
    EXPECT_EQ(u.str(), std::string(255, 'u'));
}

TEST_F(AnchorApi, PartsInlines) {
    Str u("x"), url("world.wrl");
    // Neither 0 nor 1, so the 0 expected below must have been written by the call. An absent
    // inline clears the flag, whereas an absent anchor leaves its texts alone.
    int32_t flag = 7;
    EXPECT_EQ(Qvi_GetPartsInline(first, &u.value, &flag), -1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(boxes, 0); // an absent inline is no error
    ASSERT_EQ(Qvi_SetPartsInline(first, &url.value, 0), 0);
    ASSERT_EQ(Qvi_GetPartsInline(second, &u.value, &flag), 0);
    EXPECT_EQ(u.str(), "world.wrl");
    EXPECT_EQ(flag, 0);
    // Unlike the sound switch, which turns 5 into 1, the flag is not reduced to on or off.
    ASSERT_EQ(Qvi_SetPartsInline(first, &url.value, 5), 0); // stored as given
    ASSERT_EQ(Qvi_GetPartsInline(first, &u.value, &flag), 0);
    EXPECT_EQ(flag, 5);
    ASSERT_EQ(Qvi_DeletePartsInline(first), 0);
    // Deleted through the first part, the inline is gone for the second too, since both show the
    // same model.
    EXPECT_EQ(Qvi_GetPartsInline(second, &u.value, &flag), -1);
}

TEST_F(AnchorApi, CopiedPartsKeepTheInlineFlag) {
    Str url("existing.wrl");
    // Uses flag 0 because a new inline starts with 1: a copy that took only the url would give
    // itself away.
    ASSERT_EQ(Qvi_SetPartsInline(first, &url.value, 0), 0);
    const int32_t copy = Qvi_CopyParts(first, 0); // duplicates the model
    ASSERT_GT(copy, 0);
    // The copy must have a model of its own, or the read below would just find the inline of the
    // original.
    ASSERT_NE(Qvi_GetPartsModelIndex(copy), model);
    Str u;
    int32_t flag = -1;
    ASSERT_EQ(Qvi_GetPartsInline(copy, &u.value, &flag), 0);
    EXPECT_EQ(u.str(), "existing.wrl");
    EXPECT_EQ(flag, 0);
}

TEST_F(AnchorApi, ShapeAnchorsAndInlines) {
    Str description("Door"), url("door.wrl"), d, u;
    ASSERT_EQ(Qvi_SetShapeAnchor(model, 0, &description.value, &url.value), 0);
    ASSERT_EQ(Qvi_GetShapeAnchor(model, 0, &d.value, &u.value), 0);
    EXPECT_EQ(d.str(), "Door");
    EXPECT_EQ(u.str(), "door.wrl");
    // The model itself has none.
    EXPECT_EQ(Qvi_GetPartsAnchor(first, &d.value, &u.value), -1);
    // Deletes the anchor of the shape alone; reading it afterwards gives -1, the answer for an
    // absent link, and not an error.
    ASSERT_EQ(Qvi_DeleteShapeAnchor(model, 0), 0);
    EXPECT_EQ(Qvi_GetShapeAnchor(model, 0, &d.value, &u.value), -1);

    int32_t flag = 9;
    EXPECT_EQ(Qvi_GetShapeInline(model, 0, &u.value, &flag), -1);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(Qvi_SetShapeInline(model, 0, &url.value, 1), 0);
    ASSERT_EQ(Qvi_GetShapeInline(model, 0, &u.value, &flag), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(Qvi_DeleteShapeInline(model, 0), 0);
    EXPECT_EQ(Qvi_GetShapeInline(model, 0, &u.value, &flag), -1);
}

TEST_F(AnchorApi, BadIndexes) {
    Str d("d"), u("u");
    int32_t flag = 0;
    // The results follow one scheme: -2 for a bad part or model, -3 for a shape index out of
    // range, -1 for a link that is absent. A part without a model differs by call: setting fails
    // with -2 as nothing can hold the link, reading gives -1, and deleting gives 0.
    const struct {
        const char* what;
        std::function<int32_t()> call;
        int32_t result;
    } cases[] = {
        {"set parts anchor, bad parts", [&] { return Qvi_SetPartsAnchor(999, &d.value, &u.value); },
         -2},
        {"set parts anchor, no model",
         [&] { return Qvi_SetPartsAnchor(empty, &d.value, &u.value); }, -2},
        {"get parts anchor, bad parts", [&] { return Qvi_GetPartsAnchor(-1, &d.value, &u.value); },
         -2},
        {"get parts anchor, no model",
         [&] { return Qvi_GetPartsAnchor(empty, &d.value, &u.value); }, -1},
        {"set parts inline, no model", [&] { return Qvi_SetPartsInline(empty, &u.value, 1); }, -2},
        {"get parts inline, bad parts", [&] { return Qvi_GetPartsInline(999, &u.value, &flag); },
         -2},
        {"delete parts anchor, bad", [&] { return Qvi_DeletePartsAnchor(999); }, -2},
        {"delete parts inline, bad", [&] { return Qvi_DeletePartsInline(-5); }, -2},
        {"delete parts anchor, no model", [&] { return Qvi_DeletePartsAnchor(empty); }, 0},
        {"set shape anchor, shape -1",
         [&] { return Qvi_SetShapeAnchor(model, -1, &d.value, &u.value); }, -3},
        {"set shape anchor, shape 1",
         [&] { return Qvi_SetShapeAnchor(model, 1, &d.value, &u.value); }, -3},
        {"set shape anchor, bad model",
         [&] { return Qvi_SetShapeAnchor(999, 0, &d.value, &u.value); }, -2},
        {"get shape anchor, shape 5",
         [&] { return Qvi_GetShapeAnchor(model, 5, &d.value, &u.value); }, -3},
        {"set shape inline, bad model", [&] { return Qvi_SetShapeInline(-1, 0, &u.value, 1); }, -2},
        {"get shape inline, shape -1",
         [&] { return Qvi_GetShapeInline(model, -1, &u.value, &flag); }, -3},
        {"delete shape anchor, shape 2", [&] { return Qvi_DeleteShapeAnchor(model, 2); }, -3},
        {"delete shape inline, bad model", [&] { return Qvi_DeleteShapeInline(999, 0); }, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that a report from an earlier one is not counted here.
        boxes = 0;
        EXPECT_EQ(c.call(), c.result);
        // Errors are reported; an absent link is no error.
        if (c.result < -1)
            EXPECT_GT(boxes, 0);
        else
            EXPECT_EQ(boxes, 0);
    }
}

TEST_F(AnchorApi, OptionWordAndLodValues) {
    int32_t word = 0;
    ASSERT_EQ(Qvi_GetVRMLOption(1, &word), 0);
    EXPECT_EQ(word, 0xBBEE);
    EXPECT_EQ(Qvi_SetVRMLOption(0, 0x2), 0); // flag 0 changes nothing
    word = 0;
    Qvi_GetVRMLOption(1, &word);
    EXPECT_EQ(word, 0xBBEE);
    // Reading with flag 0 writes nothing, so the 123 stays.
    word = 123;
    Qvi_GetVRMLOption(0, &word);
    EXPECT_EQ(word, 123);
    EXPECT_EQ(Qvi_SetVRMLOption(1, 0x2), 0);
    Qvi_GetVRMLOption(1, &word);
    EXPECT_EQ(word, 0x2);

    int32_t a = -1, b = -1, c = -1;
    ASSERT_EQ(Qvi_GetLODInfo(&a, &b, &c), 0);
    float fb = 0.0f, fc = 0.0f;
    // The last two values travel as integers that hold the bits of a float. memcpy reinterprets
    // them, where a cast would convert the number: 0x42480000 is 50.0 and 0x42C80000 is 100.0.
    std::memcpy(&fb, &b, 4);
    std::memcpy(&fc, &c, 4);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(fb, 50.0f);
    EXPECT_EQ(fc, 100.0f);
    // Small integers show that the values are stored as they are, without being checked as floats.
    ASSERT_EQ(Qvi_SetLODInfo(1, 2, 3), 0);
    ASSERT_EQ(Qvi_GetLODInfo(&a, &b, &c), 0);
    EXPECT_EQ(a + b + c, 6);
    // Puts the initial values back as float bits, since TearDown restores only the option word.
    Qvi_SetLODInfo(0, 0x42480000, 0x42C80000);

    Str u("http://example.com/gone.wrl");
    // A url that cannot be found is a plain answer of 0, with no error reported.
    EXPECT_EQ(Qvi_CheckExistURL(&u.value), 0);
    EXPECT_EQ(boxes, 0);
}

TEST_F(AnchorApi, PathsBecomeUrlsAndBack) {
    Str path("C:\\scenes\\house.wrl"), url, back;
    ASSERT_EQ(Qvi_GetURLFromFile(&path.value, &url.value), 0);
    EXPECT_EQ(url.str(), "file:///C|/scenes/house.wrl");
    ASSERT_EQ(Qvi_GetFileFromURL(&url.value, &back.value), 0);
    // The way back restores the drive colon but keeps forward slashes, so the path is not
    // identical to the one put in.
    EXPECT_EQ(back.str(), "C:/scenes/house.wrl");
    Str web("http://example.com/x.wrl");
    ASSERT_EQ(Qvi_GetFileFromURL(&web.value, &back.value), 0);
    EXPECT_EQ(back.str(), "http://example.com/x.wrl");
}

} // namespace
