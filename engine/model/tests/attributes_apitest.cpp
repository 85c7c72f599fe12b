// The attribute routines as a caller sees them through libvendra.so.
#include "vendra.h"

#include "apitest_support.h"

#include "qvtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using apitest::basic;
using apitest::text;

class AttributesApi : public apitest::EngineApiTest {
protected:
    // The engine goes down first; the string belongs to the test and is freed by it afterwards.
    void TearDown() override {
        EngineApiTest::TearDown();
        qvFreeBasicString(out);
    }

    // The string is freed right after the call, so a text read back later must come from the
    // engine's own copy.
    void setText(int32_t a, const std::string& value, int32_t include = 0) {
        QvBasicString s = basic(value);
        EXPECT_EQ(Qvi_SetAttribute(a, &s, include), 0);
        qvFreeBasicString(s);
    }
    std::string getText(int32_t a, int32_t* include = nullptr) {
        // Success is the attribute's own index here, whereas Qvi_SetAttribute and Qvi_SetObject
        // answer 0.
        EXPECT_EQ(Qvi_GetAttribute(a, &out, include), a);
        return text(out);
    }
    void addObject(int32_t a, const std::string& name) {
        QvBasicString s = basic(name);
        EXPECT_EQ(Qvi_SetObject(a, 0, &s), 0);
        qvFreeBasicString(s);
    }

    // Shared by the reading calls of a test, so that a call that fails can be seen to leave the
    // text of the call before in it.
    QvBasicString out = nullptr;
};

} // namespace

TEST_F(AttributesApi, NewAttributesAreEmptyAndNumberedFromZero) {
    // The table starts with 20 slots and grows by 3, so 25 attributes need two growths: to 23 and
    // then to 26.
    for (int32_t k = 0; k < 25; ++k) // past the first growth
        EXPECT_EQ(Qvi_CreateAttribute(), k);
    // Starts with a value that is not the expected one; the 0 below must have been written by the
    // call.
    int32_t include = 7;
    EXPECT_EQ(getText(24, &include), "");
    EXPECT_EQ(include, 0);
    EXPECT_EQ(Qvi_GetObjectNum(24), 0);
    EXPECT_EQ(boxes, 0);
}

TEST_F(AttributesApi, TextAndIncludeFlagComeBackWith255BytesAtMost) {
    const int32_t a = Qvi_CreateAttribute();
    setText(a, std::string(256, 'q'), 1);
    int32_t include = 0;
    EXPECT_EQ(getText(a, &include), std::string(255, 'q'));
    EXPECT_EQ(include, 1);
    setText(a, "lamp", 0);
    EXPECT_EQ(getText(a, nullptr), "lamp"); // the include flag may be left out
    QvBasicString fresh = nullptr;          // a caller's null string gets the text
    EXPECT_EQ(Qvi_GetAttribute(a, &fresh, &include), a);
    EXPECT_EQ(text(fresh), "lamp");
    qvFreeBasicString(fresh);
}

TEST_F(AttributesApi, ObjectsAreAppendedWhateverNumberIsGiven) {
    const int32_t a = Qvi_CreateAttribute();
    QvBasicString name = basic("first.dat");
    // The number 5 is given while the list is empty, yet the name becomes object 0. The helper
    // addObject passes 0 every time and still appends.
    EXPECT_EQ(Qvi_SetObject(a, 5, &name), 0);
    qvFreeBasicString(name);
    addObject(a, "second.dat");
    EXPECT_EQ(Qvi_GetObjectNum(a), 2);
    EXPECT_EQ(Qvi_GetObject(a, 0, &out), 0);
    EXPECT_EQ(text(out), "first.dat");
    EXPECT_EQ(Qvi_GetObject(a, 1, &out), 0);
    EXPECT_EQ(text(out), "second.dat");
    // Below the list, just behind its last object, and far beyond it. A bad object number gives
    // -3, which tells it apart from the -2 of a bad attribute index.
    for (int32_t m : {-1, 2, 100}) {
        EXPECT_EQ(Qvi_GetObject(a, m, &out), -3) << m;
        EXPECT_EQ(text(out), "second.dat") << m; // the caller's string is left alone
    }
}

TEST_F(AttributesApi, EveryRoutineRefusesABadAttributeIndex) {
    Qvi_CreateAttribute();
    const int32_t model = Qvi_CreateModel();
    ASSERT_GE(model, 0);
    QvBasicString s = basic("x");
    int32_t include = 0;
    // Only attribute 0 exists. 1 lies inside the table but was not created, 20 is the first index
    // beyond the starting capacity, and 70000 does not fit into 16 bits.
    for (int32_t bad : {-1, 1, 20, 70000}) {
        SCOPED_TRACE(bad);
        boxes = 0;
        EXPECT_EQ(Qvi_AddAttribute(model, bad), -2);
        EXPECT_EQ(Qvi_DeleteAttribute(bad), -2);
        EXPECT_EQ(Qvi_GetAttribute(bad, &out, &include), -2);
        EXPECT_EQ(Qvi_SetAttribute(bad, &s, 1), -2);
        EXPECT_EQ(Qvi_DelAttributeInf(bad), -2);
        EXPECT_EQ(Qvi_GetObject(bad, 0, &out), -2);
        EXPECT_EQ(Qvi_SetObject(bad, 0, &s), -2);
        EXPECT_EQ(Qvi_DelObejectInf(bad), -2);
        EXPECT_EQ(Qvi_GetObjectNum(bad), -2);
        // One message box for each of the nine refused calls; the count is set back to 0 for every
        // index.
        EXPECT_EQ(boxes, 9);
    }
    for (int32_t bad : {-1, model + 1, 70000}) {
        EXPECT_EQ(Qvi_AddAttribute(bad, 0), -2) << bad;
        EXPECT_EQ(Qvi_GetAttributeIndex(bad), -2) << bad;
    }
    qvFreeBasicString(s);
    EXPECT_EQ(Qvi_GetObjectNum(0), 0); // a success clears the last error
}

TEST_F(AttributesApi, AModelTakesOneAttributeAndAnAttributeServesOneModel) {
    const int32_t first = Qvi_CreateModel();
    const int32_t second = Qvi_CreateModel();
    const int32_t a = Qvi_CreateAttribute();
    const int32_t b = Qvi_CreateAttribute();
    EXPECT_EQ(Qvi_GetAttributeIndex(first), -1); // none is an answer, not an error
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(Qvi_AddAttribute(first, a), a);
    EXPECT_EQ(Qvi_GetAttributeIndex(first), a);
    EXPECT_EQ(Qvi_GetModelAttributeIndex(first), a);

    // Given to another model, the first one loses it.
    EXPECT_EQ(Qvi_AddAttribute(second, a), a);
    EXPECT_EQ(Qvi_GetAttributeIndex(second), a);
    EXPECT_EQ(Qvi_GetAttributeIndex(first), -1);

    // A model that takes another attribute is not touched by the one it held before.
    EXPECT_EQ(Qvi_AddAttribute(second, b), b);
    setText(a, "old");
    // The model has moved on to b, so deleting a must leave that link alone. That a was once given
    // to a model is still enough for its text to be cleared.
    EXPECT_EQ(Qvi_DeleteAttribute(a), a);
    EXPECT_EQ(Qvi_GetAttributeIndex(second), b);
    EXPECT_EQ(getText(a), ""); // it had an owner, so it was emptied
}

TEST_F(AttributesApi, DeletingDetachesAndEmptiesOnlyAnOwnedAttribute) {
    const int32_t model = Qvi_CreateModel();
    const int32_t loose = Qvi_CreateAttribute();
    setText(loose, "kept", 1);
    addObject(loose, "kept.dat");
    // All three deleting calls answer with the index, as if they had succeeded, but change nothing
    // on an attribute that was never given to a model. The return value alone does not tell
    // whether anything was removed.
    EXPECT_EQ(Qvi_DeleteAttribute(loose), loose);
    EXPECT_EQ(Qvi_DelAttributeInf(loose), loose);
    EXPECT_EQ(Qvi_DelObejectInf(loose), loose);
    int32_t include = 0;
    EXPECT_EQ(getText(loose, &include), "kept");
    EXPECT_EQ(include, 1);
    EXPECT_EQ(Qvi_GetObjectNum(loose), 1);

    const int32_t owned = Qvi_CreateAttribute();
    Qvi_AddAttribute(model, owned);
    setText(owned, "lamp", 1);
    addObject(owned, "lamp.dat");
    EXPECT_EQ(Qvi_DeleteAttribute(owned), owned);
    EXPECT_EQ(Qvi_GetAttributeIndex(model), -1);
    EXPECT_EQ(getText(owned, &include), "");
    EXPECT_EQ(include, 0);
    EXPECT_EQ(Qvi_GetObjectNum(owned), 0);
}

TEST_F(AttributesApi, TextAndObjectsAreClearedOneAfterTheOther) {
    const int32_t model = Qvi_CreateModel();
    const int32_t a = Qvi_CreateAttribute();
    Qvi_AddAttribute(model, a);
    setText(a, "chair", 1);
    addObject(a, "chair.dat");

    // With objects left the model keeps its attribute; only text and flag go.
    EXPECT_EQ(Qvi_DelAttributeInf(a), a);
    EXPECT_EQ(Qvi_GetAttributeIndex(model), a);
    int32_t include = 1;
    EXPECT_EQ(getText(a, &include), "");
    EXPECT_EQ(include, 0);
    EXPECT_EQ(Qvi_GetObjectNum(a), 1);
    // Without a text, clearing the objects detaches it.
    EXPECT_EQ(Qvi_DelObejectInf(a), a);
    EXPECT_EQ(Qvi_GetAttributeIndex(model), -1);
    EXPECT_EQ(Qvi_GetObjectNum(a), 0);

    // The other order: objects first keep it while the text stays, the text then detaches it.
    Qvi_AddAttribute(model, a);
    // The same attribute is usable again after it was emptied and detached; adding it to the model
    // has restored the link.
    setText(a, "table");
    addObject(a, "table.dat");
    EXPECT_EQ(Qvi_DelObejectInf(a), a);
    EXPECT_EQ(Qvi_GetAttributeIndex(model), a);
    EXPECT_EQ(getText(a), "table");
    EXPECT_EQ(Qvi_DelAttributeInf(a), a);
    EXPECT_EQ(Qvi_GetAttributeIndex(model), -1);
}

// ---- Attribute totals file ----------------------------------------------------------------------

TEST_F(AttributesApi, TotalsFileOfAPartsWithoutAttributesIsEmpty) {
    qvtest::TempDir dir;
    const std::string path = dir.file("~attotal.tmp");
    // Old content makes the check meaningful: an empty file afterwards shows that it was truncated
    // and not just left untouched.
    qvtest::writeText(path, "an earlier file");
    QvBasicString p = basic(path);
    EXPECT_EQ(Qvi_AttributeInfFileOut(0, &p), 0);
    EXPECT_EQ(qvtest::readText(path), "");

    // A bad parts still leaves an empty file.
    qvtest::writeText(path, "an earlier file");
    boxes = 0;
    // The file is emptied although the parts is refused, so a caller cannot count on an earlier
    // file surviving an error.
    EXPECT_EQ(Qvi_AttributeInfFileOut(999, &p), -2);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(qvtest::readText(path), "");
    qvFreeBasicString(p);
}

TEST_F(AttributesApi, ATotalsFileThatCannotBeWrittenIsAnError) {
    qvtest::TempDir dir;
    for (const std::string& bad : {std::string(), dir.file("missing/folder/~attotal.tmp")}) {
        QvBasicString p = basic(bad);
        EXPECT_EQ(Qvi_AttributeInfFileOut(0, &p), -11) << bad;
        qvFreeBasicString(p);
    }
    EXPECT_EQ(Qvi_AttributeInfFileOut(0, nullptr), -11);
}

TEST_F(AttributesApi, ATotalsFileWithoutAFolderGoesToTheProgramsTemporaryFolder) {
    // The temporary folder used here depends on this variable, so the test stops at once if it is
    // not set.
    ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    QvBasicString p = basic("~attotal.tmp");
    EXPECT_EQ(Qvi_AttributeInfFileOut(0, &p), 0);
    qvFreeBasicString(p);
    const std::string expected = qvtest::programTempFolder() + "/~attotal.tmp";
    FILE* file = std::fopen(expected.c_str(), "rb");
    ASSERT_NE(file, nullptr) << expected;
    std::fclose(file);
    std::remove(expected.c_str());
    // A routine that opened the bare name as given would have left the file here.
    EXPECT_EQ(std::fopen("~attotal.tmp", "rb"), nullptr); // not the current folder
}

TEST_F(AttributesApi, TotalsIntoAnOpenFile) {
    qvtest::TempDir dir;
    const std::string path = dir.file("open.txt");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The routine writes into the caller's file and leaves it open, after success and after an
    // error alike; closing it stays with the caller.
    EXPECT_EQ(Qvi_GetPartsToAttributeInf(0, file), 0);
    EXPECT_EQ(Qvi_GetPartsToAttributeInf(-1, file), -2);
    std::fclose(file);
    EXPECT_EQ(qvtest::readText(path), "");
    EXPECT_EQ(Qvi_GetPartsToAttributeInf(0, nullptr), -11);
}

TEST_F(AttributesApi, ATableThatCannotGrowGivesMinus17) {
    // The capacity is 16 bits: 20 and steps of 3 end at 65534.
    int32_t n = 0, last = -1;
    // The loop relies on the create failing in the end. n then holds the error code and last the
    // highest index given out.
    while ((n = Qvi_CreateAttribute()) >= 0)
        last = n;
    EXPECT_EQ(n, -17);
    // From 20, 21838 steps of 3 lead to 65534, so the last index is 65533. One more step would
    // give 65537, which is above the 16-bit limit of 65535.
    EXPECT_EQ(last, 65533);
    EXPECT_GT(boxes, 0);
}
