// The 1300 family as a caller sees it through libvendra.so: models, shapes, the shape clipboard,
// the hidden shape and the shape backup, with the error of every routine.
#include "vendra.h"

#include "apitest_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using apitest::basic;
using apitest::text;

class ModelsApi : public apitest::EngineApiTest {
protected:
    // A model holding boxes (type 2) and polygons (type 0) in the order given.
    int32_t modelWith(std::initializer_list<int32_t> types) {
        const int32_t m = Qvi_CreateModel();
        EXPECT_GE(m, 0);
        for (int32_t type : types)
            EXPECT_GE(Qvi_CreateShape(m, type), 0);
        return m;
    }

    std::string nameOf(int32_t m) {
        QvBasicString name = nullptr;
        EXPECT_EQ(Qvi_GetModelName(m, &name), 0);
        const std::string result = text(name);
        qvFreeBasicString(name);
        return result;
    }
};

struct Call {
    const char* name;
    std::function<int32_t(int32_t)> call; // with the model index
};

// Every routine of the family that takes a model index.
std::vector<Call> modelRoutines() {
    return {
        {"Qvi_DeleteModel", [](int32_t m) { return Qvi_DeleteModel(m); }},
        {"Qvi_GetParentPartsNum", [](int32_t m) { return Qvi_GetParentPartsNum(m); }},
        {"Qvi_GetModelParentPartsIndex",
         [](int32_t m) { return Qvi_GetModelParentPartsIndex(m, 0); }},
        {"Qvi_GetModelAttributeIndex", [](int32_t m) { return Qvi_GetModelAttributeIndex(m); }},
        {"Qvi_GetShapeNum", [](int32_t m) { return Qvi_GetShapeNum(m); }},
        {"Qvi_CreateShape", [](int32_t m) { return Qvi_CreateShape(m, 2); }},
        {"Qvi_SelectShape", [](int32_t m) { return Qvi_SelectShape(m, -1); }},
        {"Qvi_FixShape", [](int32_t m) { return Qvi_FixShape(m, 0); }},
        {"Qvi_DeleteShape", [](int32_t m) { return Qvi_DeleteShape(m, 0); }},
        {"Qvi_CutShapeToBuffer", [](int32_t m) { return Qvi_CutShapeToBuffer(m, 0); }},
        {"Qvi_CopyShapeToBuffer", [](int32_t m) { return Qvi_CopyShapeToBuffer(m, 0); }},
        {"Qvi_PasteShapeFromBuffer", [](int32_t m) { return Qvi_PasteShapeFromBuffer(m); }},
        {"Qvi_GetModelName",
         [](int32_t m) {
             QvBasicString name = nullptr;
             const int32_t result = Qvi_GetModelName(m, &name);
             qvFreeBasicString(name);
             return result;
         }},
        {"Qvi_SetModelName",
         [](int32_t m) {
             QvBasicString name = basic("x");
             const int32_t result = Qvi_SetModelName(m, &name);
             qvFreeBasicString(name);
             return result;
         }},
        {"Qvi_CheckAction", [](int32_t m) { return Qvi_CheckAction(m); }},
        {"Qvi_DeleteAction", [](int32_t m) { return Qvi_DeleteAction(m); }},
        {"Qvi_HideShape", [](int32_t m) { return Qvi_HideShape(m, 0); }},
        {"Qvi_BackupShape", [](int32_t m) { return Qvi_BackupShape(m, 0); }},
    };
}

} // namespace

TEST_F(ModelsApi, EveryRoutineRefusesAModelThatIsNotThere) {
    const int32_t m = modelWith({2});
    Qvi_CopyShapeToBuffer(m, 0); // so that only the model index can fail the paste
    const int32_t deleted = Qvi_CreateModel();
    ASSERT_EQ(Qvi_DeleteModel(deleted), deleted);
    for (int32_t bad : {-1, deleted, 20, 1000}) {
        for (const Call& routine : modelRoutines()) {
            boxes = 0;
            EXPECT_EQ(routine.call(bad), -2) << routine.name << " model " << bad;
            EXPECT_EQ(Qvi_GetShapeNum(bad), -2);
            EXPECT_GT(boxes, 0) << routine.name;
        }
    }
    EXPECT_EQ(Qvi_GetShapeNum(m), 1); // nothing happened to the good model
}

TEST_F(ModelsApi, EveryShapeRoutineRefusesANumberThatIsNotAShape) {
    const int32_t m = modelWith({2, 0});
    struct Case {
        const char* name;
        std::function<int32_t(int32_t)> call; // with the shape number
        std::vector<int32_t> bad;
    };
    const std::vector<Case> cases = {
        {"Qvi_SelectShape", [m](int32_t n) { return Qvi_SelectShape(m, n); }, {-2, 2, 99}},
        {"Qvi_FixShape", [m](int32_t n) { return Qvi_FixShape(m, n); }, {-1, 2}},
        {"Qvi_DeleteShape", [m](int32_t n) { return Qvi_DeleteShape(m, n); }, {-1, 2}},
        {"Qvi_CutShapeToBuffer", [m](int32_t n) { return Qvi_CutShapeToBuffer(m, n); }, {-1, 2}},
        {"Qvi_CopyShapeToBuffer", [m](int32_t n) { return Qvi_CopyShapeToBuffer(m, n); }, {-1, 2}},
        {"Qvi_HideShape", [m](int32_t n) { return Qvi_HideShape(m, n); }, {-1, 2}},
        {"Qvi_BackupShape", [m](int32_t n) { return Qvi_BackupShape(m, n); }, {-1, 2}},
        {"Qvi_GetModelParentPartsIndex",
         [m](int32_t k) { return Qvi_GetModelParentPartsIndex(m, k); },
         {-1, 0, 1}},
    };
    for (const Case& c : cases) {
        for (int32_t n : c.bad) {
            EXPECT_EQ(c.call(n), -3) << c.name << " " << n;
            EXPECT_EQ(Qvi_GetShapeNum(m), 2) << c.name;
        }
    }
    EXPECT_EQ(Qvi_CheckShapeBuffer(), 0);
}

TEST_F(ModelsApi, ModelsAreCreatedNamedAndDeleted) {
    for (int32_t i = 0; i < 21; ++i)
        EXPECT_EQ(Qvi_CreateModel(), i); // the table grows past its 20 slots
    EXPECT_EQ(nameOf(3), "\x83\x43\x83\x93\x83\x58\x83\x5e\x83\x93\x83\x58\x83\x4f\x83\x8b\x81"
                         "\x5b\x83\x76 3"); // "インスタンスグループ 3"
    EXPECT_EQ(Qvi_GetShapeNum(3), 0);
    EXPECT_EQ(Qvi_GetParentPartsNum(3), 0);
    EXPECT_EQ(Qvi_GetModelAttributeIndex(3), -1);
    EXPECT_EQ(Qvi_CheckAction(3), 1);
    EXPECT_EQ(Qvi_DeleteAction(3), 0);
    EXPECT_EQ(Qvi_CheckAction(3), 1);

    struct Case {
        const char* set; // null: a null string
        std::string expected;
    };
    const std::string thirty(30, 'a');
    const Case cases[] = {
        {"Chair", "Chair"},
        {nullptr, nameOf(3)},
        {"", ""},
        {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", std::string(30, 'b')},
    };
    for (const Case& c : cases) {
        QvBasicString name = c.set ? basic(c.set) : nullptr;
        EXPECT_EQ(Qvi_SetModelName(3, &name), 0);
        qvFreeBasicString(name);
        EXPECT_EQ(nameOf(3), c.expected) << (c.set ? c.set : "(null)");
    }
    EXPECT_EQ(Qvi_SetModelName(3, nullptr), 0);
    EXPECT_EQ(nameOf(3).substr(nameOf(3).size() - 2), " 3");

    EXPECT_EQ(Qvi_DeleteModel(3), 3);
    EXPECT_EQ(Qvi_GetShapeNum(3), -2);
    EXPECT_EQ(Qvi_CreateModel(), 3); // the empty slot is taken again
}

TEST_F(ModelsApi, ShapesAreCreatedOfTheTypesTheEngineCarries) {
    const int32_t m = Qvi_CreateModel();
    struct Case {
        int32_t type;
        int32_t result;
    };
    const Case cases[] = {
        {2, 0}, {0, 1}, {12, -1401}, {-1, -1401}, {99, -1401}, {1, 2},  {3, 3},  {4, 4},
        {5, 5}, {6, 6}, {11, 7},     {7, 8},      {8, 9},      {2, 10}, {9, 11}, {10, 12},
    };
    int32_t count = 0;
    for (const Case& c : cases) {
        boxes = 0;
        EXPECT_EQ(Qvi_CreateShape(m, c.type), c.result) << "type " << c.type;
        if (c.result >= 0)
            ++count;
        else
            EXPECT_GT(boxes, 0);
        EXPECT_EQ(Qvi_GetShapeNum(m), count);
    }
    EXPECT_EQ(Qvi_DeleteShape(m, 1), count - 1);
    for (int32_t n = count - 1; n > 0; --n)
        EXPECT_EQ(Qvi_DeleteShape(m, 0), n - 1);
    EXPECT_EQ(Qvi_DeleteShape(m, 0), -3);
}

TEST_F(ModelsApi, SelectingAndFixingShapes) {
    const int32_t m = modelWith({2, 2, 0});
    EXPECT_EQ(Qvi_SelectShape(m, -1), 0);
    EXPECT_EQ(Qvi_SelectShape(m, 0), 0);
    EXPECT_EQ(Qvi_SelectShape(m, 2), 0); // fixes shape 0 first
    EXPECT_EQ(Qvi_FixShape(m, 2), 0);
    EXPECT_EQ(Qvi_SelectShape(m, 1), 0);
    // Deleting the selected shape leaves nothing selected to fix.
    EXPECT_EQ(Qvi_DeleteShape(m, 1), 2);
    boxes = 0;
    EXPECT_EQ(Qvi_SelectShape(m, 0), 0);
    EXPECT_EQ(boxes, 0);
    // A shape of another model selected before is fixed in its own model.
    const int32_t other = modelWith({2});
    EXPECT_EQ(Qvi_SelectShape(other, 0), 0);
    boxes = 0;
    EXPECT_EQ(Qvi_SelectShape(m, 1), 0);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(Qvi_SelectShape(m, -1), 0);
}

TEST_F(ModelsApi, TheShapeClipboard) {
    const int32_t m = modelWith({2, 0});
    const int32_t other = Qvi_CreateModel();
    EXPECT_EQ(Qvi_CheckShapeBuffer(), 0);
    boxes = 0;
    EXPECT_EQ(Qvi_PasteShapeFromBuffer(other), -1); // an empty store
    EXPECT_GT(boxes, 0);
    EXPECT_EQ(Qvi_GetShapeNum(other), 0);

    EXPECT_EQ(Qvi_CopyShapeToBuffer(m, 1), 0);
    EXPECT_EQ(Qvi_CheckShapeBuffer(), 1);
    EXPECT_EQ(Qvi_PasteShapeFromBuffer(other), 0);
    EXPECT_EQ(Qvi_PasteShapeFromBuffer(other), 1);
    EXPECT_EQ(Qvi_CutShapeToBuffer(m, 0), 0);
    EXPECT_EQ(Qvi_GetShapeNum(m), 1);
    EXPECT_EQ(Qvi_PasteShapeFromBuffer(m), 1);
    EXPECT_EQ(Qvi_CheckShapeBuffer(), 1); // the buffer keeps its shape
    ASSERT_EQ(Qvi_Initialize(), 0);
    EXPECT_EQ(Qvi_CheckShapeBuffer(), 0);
}

TEST_F(ModelsApi, HidingAndShowingAShape) {
    const int32_t m = modelWith({2, 0, 2});
    boxes = 0;
    EXPECT_EQ(Qvi_ShowShape(1), -1); // nothing hidden
    EXPECT_GT(boxes, 0);
    EXPECT_EQ(Qvi_HideShape(m, 0), 0);
    EXPECT_EQ(Qvi_GetShapeNum(m), 2);
    EXPECT_EQ(Qvi_ShowShape(1), 2); // back as the last shape
    EXPECT_EQ(Qvi_ShowShape(1), 3); // and once more
    EXPECT_EQ(Qvi_GetShapeNum(m), 4);
    EXPECT_EQ(Qvi_ShowShape(0), 3); // discarded
    EXPECT_EQ(Qvi_ShowShape(1), -1);
    EXPECT_EQ(Qvi_GetShapeNum(m), 4);

    // A bad shape number still remembers the model.
    const int32_t other = modelWith({2});
    EXPECT_EQ(Qvi_HideShape(other, 5), -3);
    EXPECT_EQ(Qvi_HideShape(m, 0), 0); // remembered m again, shape stored
    EXPECT_EQ(Qvi_HideShape(other, 5), -3);
    EXPECT_EQ(Qvi_ShowShape(1), 1);
    EXPECT_EQ(Qvi_GetShapeNum(other), 2);

    EXPECT_EQ(Qvi_DeleteModel(other), other);
    EXPECT_EQ(Qvi_ShowShape(1), -2); // the remembered model is gone
}

// A shape hidden from, or backed up from, a model that is then deleted comes back into no
// other model, not even one made in the deleted model's place.
TEST_F(ModelsApi, AStoredShapeOfADeletedModelComesBackNowhere) {
    const struct {
        const char* what;
        std::function<int32_t(int32_t)> store;
        std::function<int32_t()> bringBack;
    } cases[] = {
        {"hidden", [](int32_t m) { return Qvi_HideShape(m, 0); }, [] { return Qvi_ShowShape(1); }},
        {"backed up", [](int32_t m) { return Qvi_BackupShape(m, 0); },
         [] { return Qvi_RestoreShape(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t m = modelWith({2, 2});
        ASSERT_EQ(c.store(m), 0);
        ASSERT_EQ(Qvi_DeleteModel(m), m);
        const int32_t successor = modelWith({0});
        ASSERT_EQ(successor, m); // the slot is taken again
        EXPECT_LT(c.bringBack(), 0);
        EXPECT_EQ(Qvi_GetShapeNum(successor), 1);
        EXPECT_EQ(Qvi_GetShapeType(successor, 0), 0);
        ASSERT_EQ(Qvi_DeleteModel(successor), successor);
    }
}

// Showing, pasting and restoring a shape bring the model's box and its parts' boxes up to date
// at once, as deleting, cutting and moving do.
TEST_F(ModelsApi, TheBoxFollowsAShapeThatComesBack) {
    const int32_t parts = Qvi_CreateChildParts(0);
    const int32_t m = modelWith({2, 2});
    ASSERT_EQ(Qvi_AddModel(parts, m), 0);
    Vector3 rotation{0, 0, 0}, size{1, 1, 1}, near{0, 0, 0}, far{10, 0, 0};
    ASSERT_EQ(Qvi_SetShapeOffset(m, 0, &near, &rotation, &size), 0);
    ASSERT_EQ(Qvi_SetShapeOffset(m, 1, &far, &rotation, &size), 0);
    auto reach = [&] {
        Vector3 hi{-1, -1, -1};
        EXPECT_EQ(Qvi_GetPartsBoundary(parts, 1, &hi), 0);
        return hi.x;
    };
    ASSERT_NEAR(reach(), 10.5f, 1e-4f);

    // Delete and undo.
    ASSERT_EQ(Qvi_HideShape(m, 1), 0);
    EXPECT_NEAR(reach(), 0.5f, 1e-4f);
    ASSERT_EQ(Qvi_ShowShape(1), 1);
    EXPECT_NEAR(reach(), 10.5f, 1e-4f);

    // Cut and paste.
    ASSERT_EQ(Qvi_CutShapeToBuffer(m, 1), 0);
    EXPECT_NEAR(reach(), 0.5f, 1e-4f);
    ASSERT_EQ(Qvi_PasteShapeFromBuffer(m), 1);
    EXPECT_NEAR(reach(), 10.5f, 1e-4f);

    // An edit given up.
    ASSERT_EQ(Qvi_BackupShape(m, 1), 0);
    Vector3 farther{20, 0, 0};
    ASSERT_EQ(Qvi_SetShapeOffset(m, 1, &farther, &rotation, &size), 0);
    EXPECT_NEAR(reach(), 20.5f, 1e-4f);
    ASSERT_EQ(Qvi_RestoreShape(1), 2);
    EXPECT_NEAR(reach(), 10.5f, 1e-4f);
}

TEST_F(ModelsApi, TheShapeBackup) {
    const int32_t m = modelWith({2, 0, 2});
    boxes = 0;
    EXPECT_EQ(Qvi_RestoreShape(1), -1); // no backup
    EXPECT_GT(boxes, 0);
    EXPECT_EQ(Qvi_RestoreShape(0), 3);
    EXPECT_EQ(Qvi_BackupShape(m, 2), 0);
    EXPECT_EQ(Qvi_RestoreShape(1), 3);
    EXPECT_EQ(Qvi_RestoreShape(1), -1); // emptied by the restore

    // A restore to a number that is no longer a shape writes nothing and keeps the backup.
    EXPECT_EQ(Qvi_BackupShape(m, 2), 0);
    EXPECT_EQ(Qvi_DeleteShape(m, 2), 2);
    boxes = 0;
    EXPECT_EQ(Qvi_RestoreShape(1), -3);
    EXPECT_GT(boxes, 0);
    EXPECT_EQ(Qvi_GetShapeNum(m), 2);
    EXPECT_EQ(Qvi_CreateShape(m, 0), 2);
    EXPECT_EQ(Qvi_RestoreShape(1), 3); // the number is a shape again
    EXPECT_EQ(Qvi_RestoreShape(1), -1);

    EXPECT_EQ(Qvi_BackupShape(m, 0), 0);
    EXPECT_EQ(Qvi_DeleteModel(m), m);
    EXPECT_EQ(Qvi_RestoreShape(1), -2);
    EXPECT_EQ(Qvi_RestoreShape(0), -2);
}
