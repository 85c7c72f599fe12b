// Models and the model table: user lists, the shape array with the three single-shape stores,
// boxes, copies, deletion, and the model record of the scene file in both forms, read back
// through real files.
#include "model/model.h"

#include "base/blockstream.h"
#include "base/table.h"
#include "model/attribute.h"
#include "model/colour.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/texture.h"
#include "text/cp932.h"

#include "base/vrmlstream.h"
#include "bmpfixture.h"
#include "enginetest_support.h"
#include "geometry/cube.h"
#include "geometry/mesh.h"
#include "geometry/polygon.h"
#include "geometry/shapefactory.h"
#include "lefields.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test starts from freshly initialised engine tables, so the first model a test creates gets
// index 0 and the tests may rely on exact numbers. An ASSERT that fails in SetUp keeps the test
// body from running.
class Models : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Qvi_Initialize(), 0); }
    void TearDown() override {
        // A test may arm an allocation failure that nothing uses up. Passing -1 disarms it first,
        // so it can hit neither the shutdown nor the next test.
        qvtable::failAllocationAfter(-1);
        Qvi_Terminate();
    }

    // A new model with one shape of each given type.
    int32_t modelWith(std::initializer_list<int32_t> types) {
        const int32_t m = createModel();
        EXPECT_GE(m, 0);
        // The shapes are appended in the order of the list, so the position of a type in the list
        // is its shape number in the model.
        for (int32_t type : types)
            EXPECT_GE(getModel(m)->createShape(type), 0);
        return m;
    }

    // Records the message boxes that the engine shows, so a test can count them or require that
    // there were none.
    enginetest::BoxRecorder boxes;
    qvtest::TempDir dir;
};

// The users of a model, in order.
std::vector<int32_t> usersOf(int32_t m) {
    std::vector<int32_t> users;
    for (int32_t k = 0; k < getModelUserCount(m); ++k)
        users.push_back(getModelUser(m, k));
    return users;
}

// What the save driver does before it writes: index maps reset, every model of the list numbered
// in order, and the written counters at -1.
void prepareSave(std::initializer_list<int32_t> models) {
    // The index maps hold the file number of each record. Numbers left from an earlier save would
    // make a record look as if it had already been numbered, so the maps are emptied before the
    // models are numbered from 0.
    modelTable().clearIndexMap();
    colorTable().clearIndexMap();
    attributeTable().clearIndexMap();
    textureTable().clearIndexMap();
    imageTable().clearIndexMap();
    int32_t next = 0;
    for (int32_t m : models)
        setModelIndexMap(m, next++);
    // While saving, the counter holds the highest file number written so far, so -1 stands for
    // nothing written. After one model with number 0 it stands at 0.
    setModelsWrittenCounter(-1);
    setColorsWrittenCounter(-1);
    setAttributesWrittenCounter(-1);
    setTexturesWrittenCounter(-1);
    setImagesWrittenCounter(-1);
}

// What the load driver does before it reads.
void prepareLoad() {
    modelTable().clearIndexMap();
    colorTable().clearIndexMap();
    attributeTable().clearIndexMap();
    textureTable().clearIndexMap();
    imageTable().clearIndexMap();
    // While loading, the counter counts the records read and so starts at 0, not at -1 as for
    // saving. After one model has been read it stands at 1.
    setModelsWrittenCounter(0);
    setColorsWrittenCounter(0);
    setAttributesWrittenCounter(0);
    setTexturesWrittenCounter(0);
    setImagesWrittenCounter(0);
}

// The two file forms: framed (format 10, block stream) and plain (format 8).
struct Form {
    // Also serves as the file extension in the tests and as the suffix of the parameterised test
    // names.
    const char* name;
    int32_t version;
    bool framed;
};
const Form kForms[] = {{"framed", 10, true}, {"plain", 8, false}};

void saveModels(const Form& form, const std::string& path, std::initializer_list<int32_t> models) {
    Qvc_BlockStream out(path.c_str(), "wb", 10);
    // A failing ASSERT leaves this helper only, not the test that called it. The test then goes on
    // and fails on the file it reads back.
    ASSERT_TRUE(out.isOpen());
    // Replaces the version given to the constructor. The plain form needs the stream at format 8
    // as well as the call of the other save method.
    out.setVersion(form.version);
    for (int32_t m : models) {
        Qvc_Model* model = getModel(m);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(form.framed ? model->saveFile(out) : model->saveFilePlain(out), 0);
    }
}

// Reads one model record per parts given; the results.
std::vector<int32_t> loadModels(const Form& form, const std::string& path,
                                std::initializer_list<int32_t> parts) {
    // Done on each call, so a test can load several files in turn without file numbers of one
    // being found in the next.
    prepareLoad();
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that returns
    // void.
    EXPECT_TRUE(in.isOpen());
    in.setVersion(form.version);
    std::vector<int32_t> results;
    // The records are read one after another from the same open stream, so the number of parts
    // given must match the records to be read. A result is a model index, -1 for no model, or an
    // error code. A parts of -1 reads the model without giving it a user.
    for (int32_t p : parts)
        results.push_back(Qvc_Model::loadFile(in, p));
    return results;
}

// Counts the slots in use. The load tests use it to show that a shared model takes one slot and
// that a failed record leaves none behind.
int32_t occupiedModels() {
    int32_t n = 0;
    for (uint16_t m = 0; m < modelTable().capacity(); ++m)
        n += isModelIndex(m) ? 1 : 0;
    return n;
}

// A 2 x 2 picture of 24 bits.
void writeTinyBmp(const std::string& path) {
    // The four pixels differ, and the largest value, 111 * (1 + 1) = 222, still fits in a byte.
    qvtest::writeBmp24(path, 2, 2, [](int32_t x, int32_t y) {
        return qvtest::Rgb{uint8_t(37 * x), uint8_t(74 * y), uint8_t(111 * (x + y))};
    });
}

} // namespace

// ---- Records and names ------------------------------------------------------------------------

TEST_F(Models, FreshModelsAreNamedByTheirIndex) {
    const int32_t a = createModel();
    const int32_t b = createModel();
    EXPECT_EQ(std::string(getModel(a)->name), qvtext::sj("インスタンスグループ 0"));
    EXPECT_EQ(std::string(getModel(b)->name), qvtext::sj("インスタンスグループ 1"));
    // A name longer than the field is cut: 40 characters go in and 30 are kept.
    getModel(b)->setName(std::string(40, 'n').c_str());
    EXPECT_EQ(std::strlen(getModel(b)->name), 30u);
    // A null name brings back the default one, built from the model's own index.
    getModel(b)->setName(nullptr);
    EXPECT_EQ(std::string(getModel(b)->name), qvtext::sj("インスタンスグループ 1"));
    EXPECT_EQ(getModel(b)->attributeIndex, -1);
    EXPECT_EQ(getModel(b)->boxStale, 1);
    EXPECT_FALSE(getModel(b)->hasAction());
}

TEST_F(Models, TheTableGrowsByFiveAndKeepsIndexes) {
    // Slots are handed out from the lowest up. Once index 20 is in use the capacity is 25, so 21
    // to 24 are free, yet after slot 3 is released the next model goes there and not to 21.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(createModel(), i);
    EXPECT_EQ(createModel(), 20);
    EXPECT_EQ(modelTable().capacity(), 25);
    releaseModelSlot(3);
    EXPECT_FALSE(isModelIndex(3));
    EXPECT_EQ(createModel(), 3); // the first empty slot again
    EXPECT_TRUE(isModelIndex(20));
}

// ---- User lists -------------------------------------------------------------------------------

TEST_F(Models, UserListsFollowAdditionsAndRemovals) {
    // One call and the user list expected after it. The steps run on one model, so each starts
    // from the list the step before it left.
    struct Step {
        bool add;
        int32_t parts;
        std::vector<int32_t> users;
    };
    // The sizes go 0, 1, 2, 3 and back to 0, so every change between no user, a single user and a
    // list is crossed in both directions.
    const std::vector<Step> steps = {
        {true, 4, {4}},
        {true, 4, {4}}, // the same parts twice stays one user
        {true, 7, {4, 7}},
        {true, 9, {4, 7, 9}}, // a list of three in the order of addition
        {true, 7, {4, 7, 9}},
        {false, 5, {4, 7, 9}}, // not a user: nothing changes
        {false, 7, {4, 9}},
        {false, 4, {9}}, // the first of two removed: the second is the single user
        {false, 9, {}},
        {false, 9, {}},
    };
    const int32_t m = createModel();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        // Adding gives 0 even for parts that are already a user. Removing gives the number of
        // users left, also when nothing was removed: taking out 5 from {4, 7, 9} gives 3. The
        // numbers are stored as they are; the test creates no parts for them.
        if (step.add)
            EXPECT_EQ(addModelUser(m, step.parts), 0);
        else
            EXPECT_EQ(removeModelUser(m, step.parts), int32_t(step.users.size()));
        EXPECT_EQ(usersOf(m), step.users) << "step " << i;
    }
    // With no users left position 0 gives -1, and so does a negative position. An index that is no
    // model, such as 99, has a count of 0.
    EXPECT_EQ(getModelUser(m, 0), -1);
    EXPECT_EQ(getModelUser(m, -1), -1);
    EXPECT_EQ(getModelUserCount(99), 0);
}

TEST_F(Models, UserListsOutOfMemoryStayAsTheyWere) {
    const int32_t m = createModel();
    addModelUser(m, 1);
    // The very next allocation fails, and the failure is used up by it: the additions of 2 and 3
    // below succeed without a reset.
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(addModelUser(m, 2), kErrMemory);
    EXPECT_EQ(usersOf(m), (std::vector<int32_t>{1}));
    addModelUser(m, 2);
    addModelUser(m, 3);
    qvtable::failAllocationAfter(0);
    // Going from three users to two needs memory as well, so a removal can fail. The result is
    // then an error code instead of the remaining count, and the list is left whole.
    EXPECT_EQ(removeModelUser(m, 2), kErrMemory);
    EXPECT_EQ(usersOf(m), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(Models, ModifyingAModelMarksEveryUserAndItsAncestors) {
    const int32_t parent = createParts();
    const int32_t a = createParts();
    const int32_t b = createParts();
    // The link between parts is kept on both sides, the parent in the child and the child in the
    // parent's list, and two separate calls set them.
    setPartsParent(a, parent);
    getParts(parent)->addChild(a);
    const int32_t m = createModel();
    addModelUser(m, a);
    addModelUser(m, b);
    // The marks are cleared by hand after the links and users are made, so a 1 found later can
    // come only from setModified.
    for (int32_t p : {parent, a, b})
        getParts(p)->boundaryStale = 0;
    getParts(0)->boundaryStale = 0;
    getModel(m)->setModified();
    // The change goes from the model through its user list to a and b, and from a on to its
    // parent. The box of parts 0 stays valid, because the walk follows parents and not the whole
    // table.
    EXPECT_EQ(getModel(m)->boxStale, 1);
    EXPECT_EQ(getParts(a)->boundaryStale, 1);
    EXPECT_EQ(getParts(b)->boundaryStale, 1);
    EXPECT_EQ(getParts(parent)->boundaryStale, 1);
    EXPECT_EQ(getParts(0)->boundaryStale, 0); // not an ancestor
}

// ---- The shape array --------------------------------------------------------------------------

TEST_F(Models, ShapesGetTheirDefaultNamesAndNumbers) {
    const int32_t m = createModel();
    Qvc_Model* model = getModel(m);
    // The result of createShape is the number of the new shape, not the new count.
    EXPECT_EQ(model->createShape(kShapeCube), 0);
    EXPECT_EQ(model->createShape(kShapePolygon), 1);
    EXPECT_EQ(model->shapeCount, 2);
    EXPECT_EQ(std::string(model->shape(0)->name), qvtext::sj("直方体"));
    EXPECT_EQ(std::string(model->shape(1)->name), qvtext::sj("多角形パッチ"));
    EXPECT_EQ(model->shape(0)->primitive->getType(), kShapeCube);
    EXPECT_EQ(model->shape(2), nullptr);
}

TEST_F(Models, APrimitiveTheEngineDoesNotCarryAppendsNothing) {
    const int32_t m = modelWith({kShapeCube});
    Qvc_Model* model = getModel(m);
    // A type without a primitive gives -1, and the count stays at 1, so no shape without a
    // primitive can be reached through the array.
    for (int32_t type : {12, -1}) {
        EXPECT_EQ(model->createShape(type), -1) << type;
        EXPECT_EQ(model->shapeCount, 1);
    }
    // The slot left over is reused by the next creation.
    EXPECT_EQ(model->createShape(kShapePolygon), 1);
    EXPECT_EQ(model->shapeCount, 2);
}

TEST_F(Models, OutOfMemoryKeepsTheOldArray) {
    const int32_t m = modelWith({kShapeCube, kShapePolygon});
    Qvc_Model* model = getModel(m);
    // Kept only to compare the address: an unchanged count would not show that the array itself
    // was left in place.
    const Qvc_Shape* before = model->shapes;
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(model->createShape(kShapeCube), -1);
    EXPECT_EQ(engineLastError(), kErrMemory);
    EXPECT_EQ(model->shapeCount, 2);
    EXPECT_EQ(model->shapes, before);
    qvtable::failAllocationAfter(0);
    // Deleting moves the remaining shapes to a smaller array and so can run out of memory too. It
    // must fail before the old array is touched, which is why shape 0 is still the cube.
    EXPECT_EQ(model->deleteShape(0), -1);
    EXPECT_EQ(model->shapeCount, 2);
    EXPECT_EQ(model->shape(0)->primitive->getType(), kShapeCube);
}

// The interface's view of it: -1 with no error left, the model having shown the -16 message.
TEST_F(Models, CreatingAShapeWithoutMemoryGivesMinusOneAndNoError) {
    const int32_t m = modelWith({kShapeCube});
    boxes.boxes.clear();
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(Qvi_CreateShape(m, kShapeCube), -1);
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(getModel(m)->shapeCount, 1);
    // The interface tells the two failures apart: an unknown type gives its own error code, which
    // also stays as the last error, while the model's method gives -1 for both. The next call that
    // succeeds sets the last error back to 0.
    EXPECT_EQ(Qvi_CreateShape(m, 12), kErrShapeType);
    EXPECT_EQ(engineLastError(), kErrShapeType);
    EXPECT_EQ(Qvi_CreateShape(m, kShapePolygon), 1);
    EXPECT_EQ(engineLastError(), 0);
}

TEST_F(Models, DeletingShapesKeepsTheOthersInOrder) {
    const int32_t m = modelWith({kShapeCube, kShapePolygon, kShapeCube});
    Qvc_Model* model = getModel(m);
    // The name marks the shape, so it can be followed as its number falls from 2 to 1 when shape 1
    // goes.
    model->shape(2)->setName("third");
    // The result is the number of shapes after the call. A number outside the array therefore
    // gives the unchanged 3 and no error code.
    EXPECT_EQ(model->deleteShape(5), 3); // not a shape: nothing
    EXPECT_EQ(model->deleteShape(-1), 3);
    EXPECT_EQ(model->deleteShape(1), 2);
    EXPECT_STREQ(model->shape(1)->name, "third");
    EXPECT_EQ(model->deleteShape(0), 1);
    EXPECT_EQ(model->deleteShape(0), 0);
    // Removing the last shape frees the array as well, so an empty model has a null pointer and a
    // count of 0.
    EXPECT_EQ(model->shapes, nullptr);
}

TEST_F(Models, DeletingTheOnlyShapeKeepsTheLastBox) {
    const int32_t m = modelWith({kShapeCube});
    Qvc_Model* model = getModel(m);
    // The result is the number of shapes that went into the box: 1 here, and 0 once the cube is
    // gone.
    EXPECT_EQ(model->computeBoundary(0), 1);
    const Vector3 hi = model->boxMax;
    EXPECT_FLOAT_EQ(hi.x, 500.0f); // the base size 1000 around the origin
    EXPECT_EQ(model->deleteShape(0), 0);
    EXPECT_EQ(model->boxStale, 1);
    // With no shapes there is nothing to replace the old corners with. The stale mark stays set,
    // and getBoundary still gives the 500 of the deleted cube, so a caller can't tell from the
    // corners that a model is empty.
    EXPECT_EQ(model->computeBoundary(0), 0);
    EXPECT_EQ(model->boxStale, 1);
    EXPECT_FLOAT_EQ(model->getBoundary(1, 0).x, 500.0f);
}

TEST_F(Models, TheBoxIsTheUnionOfTheShapes) {
    const int32_t m = modelWith({kShapeCube, kShapeCube});
    Qvc_Model* model = getModel(m);
    // The second cube spans 1500 to 2500 in x and -600 to 400 in z; the first spans -500 to 500 in
    // both. The union is -500 to 2500 in x and -600 to 500 in z.
    model->shape(1)->primitive->placement.setLocation(2000.0f, 0.0f, -100.0f);
    // Writing to the placement directly does not tell the shape about it, so its stored placed box
    // has to be marked stale by hand before the model's box is asked for.
    model->shape(1)->placedBoxState = kBoxStale;
    // The first argument picks the corner, 0 the lower and 1 the upper. The model is still stale
    // here, so this call computes the box and leaves the mark at 0.
    const Vector3 lo = model->getBoundary(0, 0);
    const Vector3 hi = model->getBoundary(1, 0);
    EXPECT_FLOAT_EQ(lo.x, -500.0f);
    EXPECT_FLOAT_EQ(hi.x, 2500.0f);
    EXPECT_FLOAT_EQ(lo.z, -600.0f);
    EXPECT_FLOAT_EQ(hi.z, 500.0f);
    EXPECT_EQ(model->boxStale, 0);
}

// ---- The single-shape stores ------------------------------------------------------------------

TEST_F(Models, CutCopyAndPasteGoThroughTheBuffer) {
    const int32_t m = modelWith({kShapeCube, kShapePolygon});
    Qvc_Model* model = getModel(m);
    EXPECT_EQ(hasBufferedShape(), 0);
    EXPECT_EQ(model->pasteShape(), -1); // nothing stored
    EXPECT_EQ(model->shapeCount, 2);
    EXPECT_EQ(model->copyShapeToBuffer(7), kErrBadSubIndex);
    EXPECT_EQ(hasBufferedShape(), 0);

    EXPECT_EQ(model->copyShapeToBuffer(0), 0);
    EXPECT_EQ(hasBufferedShape(), 1);
    // Pasting leaves the buffer filled, so it can be repeated. Each paste appends a new copy with
    // a primitive of its own and gives the new shape's number.
    EXPECT_EQ(model->pasteShape(), 2);
    EXPECT_EQ(model->pasteShape(), 3);
    EXPECT_EQ(model->shape(3)->primitive->getType(), kShapeCube);
    EXPECT_NE(model->shape(3)->primitive, model->shape(0)->primitive);

    // Of four shapes one is cut, and the result is the count left, 3. The cut shape takes the
    // place of the cube in the buffer.
    EXPECT_EQ(model->cutShapeToBuffer(1), 3);
    EXPECT_EQ(bufferedShape()->primitive->getType(), kShapePolygon);
    // The buffer belongs to no model, so a shape cut from one can be pasted into another.
    const int32_t other = createModel();
    EXPECT_EQ(getModel(other)->pasteShape(), 0);
    EXPECT_EQ(getModel(other)->shape(0)->primitive->getType(), kShapePolygon);
    clearShapeBuffer();
    EXPECT_EQ(hasBufferedShape(), 0);
}

TEST_F(Models, AFailedCopyKeepsTheBufferAndTheShape) {
    const int32_t m = modelWith({kShapeCube, kShapePolygon});
    Qvc_Model* model = getModel(m);
    model->copyShapeToBuffer(1);
    // The cut copies the shape to the buffer before it deletes it. When the copy fails, neither
    // step may show: the cube stays in the model and the earlier polygon stays in the buffer.
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(model->cutShapeToBuffer(0), -1);
    EXPECT_EQ(model->shapeCount, 2);
    EXPECT_EQ(bufferedShape()->primitive->getType(), kShapePolygon);
}

TEST_F(Models, ShowingTwiceAppendsTwoCopiesOfTheHiddenShape) {
    const int32_t m = modelWith({kShapeCube, kShapePolygon});
    Qvc_Model* model = getModel(m);
    EXPECT_EQ(model->showShape(1), -1); // nothing hidden
    // Hiding takes the shape out of the array and gives the count left. The polygon moves from
    // number 1 to 0.
    EXPECT_EQ(model->hideShape(0), 1);
    EXPECT_EQ(model->shape(0)->primitive->getType(), kShapePolygon);
    // With 1 a copy of the hidden shape is appended at the end, not at its old place, and its
    // number is returned. The store keeps its shape, so the second call appends another.
    EXPECT_EQ(model->showShape(1), 1);
    EXPECT_EQ(model->showShape(1), 2);
    EXPECT_EQ(model->shapeCount, 3);
    EXPECT_EQ(model->shape(1)->primitive->getType(), kShapeCube);
    EXPECT_EQ(model->shape(2)->primitive->getType(), kShapeCube);
    EXPECT_NE(hiddenShape(), nullptr);
    // With 0 nothing is appended; the store is emptied and the three shapes stay as they are.
    EXPECT_EQ(model->showShape(0), 2); // discards it
    EXPECT_EQ(hiddenShape(), nullptr);
    EXPECT_EQ(model->hideShape(9), kErrBadSubIndex);
}

TEST_F(Models, RestoringGivesTheBackedUpShapeBack) {
    const int32_t m = modelWith({kShapeCube, kShapeCube});
    Qvc_Model* model = getModel(m);
    model->shape(1)->primitive->placement.setLocation(10.0f, 20.0f, 30.0f);
    // The backup is a copy, so the placement and the name changed below don't reach it. The
    // shape's number is kept beside it.
    EXPECT_EQ(model->backupShape(1), 0);
    EXPECT_EQ(backupShapeNumber(), 1);
    model->shape(1)->primitive->placement.setLocation(0.0f, 0.0f, 0.0f);
    model->shape(1)->setName("edited");
    // Restoring replaces the shape in place and gives the shape count, 2. It also empties the
    // store, so a second restore has nothing to give and returns -1.
    EXPECT_EQ(model->restoreShape(1), 2);
    EXPECT_FLOAT_EQ(model->shape(1)->primitive->placement.location.y, 20.0f);
    EXPECT_EQ(std::string(model->shape(1)->name), qvtext::sj("直方体"));
    EXPECT_EQ(backupShapeCopy(), nullptr);
    EXPECT_EQ(backupShapeNumber(), -1);
    EXPECT_EQ(model->restoreShape(1), -1); // nothing stored any more
}

TEST_F(Models, RestoringPastTheEndWritesNothingAndKeepsTheBackup) {
    const int32_t m = modelWith({kShapeCube, kShapeCube});
    Qvc_Model* model = getModel(m);
    model->backupShape(1);
    model->deleteShape(1);
    // Only shape 0 is left, so 1 is out of range. The backup must survive this refusal, or the
    // user's only copy would be lost.
    EXPECT_EQ(model->restoreShape(1), kErrBadSubIndex);
    EXPECT_EQ(model->shapeCount, 1);
    EXPECT_NE(backupShapeCopy(), nullptr);
    // The number passed in decides the target, not the one stored with the backup: a copy of shape
    // 1 goes to place 0.
    EXPECT_EQ(model->restoreShape(0), 1);
    EXPECT_EQ(backupShapeCopy(), nullptr);
}

TEST_F(Models, InitialisingTheTableForgetsTheStores) {
    const int32_t m = modelWith({kShapeCube});
    getModel(m)->copyShapeToBuffer(0);
    getModel(m)->backupShape(0);
    // Hiding comes last, because it removes the only shape and the two calls before it need one.
    getModel(m)->hideShape(0);
    ASSERT_EQ(Qvi_Initialize(), 0);
    EXPECT_EQ(hasBufferedShape(), 0);
    EXPECT_EQ(hiddenShape(), nullptr);
    EXPECT_EQ(backupShapeCopy(), nullptr);
    EXPECT_EQ(backupShapeNumber(), -1);
}

// ---- Copies, flags, deletion ------------------------------------------------------------------

TEST_F(Models, ACopyOwnsItsAttributeShapesAndTextures) {
    const std::string picture = dir.file("wood.bmp");
    writeTinyBmp(picture);
    const int32_t m = modelWith({kShapeCube, kShapePolygon});
    Qvc_Model* source = getModel(m);
    source->comment = duplicateText("a remark");
    const int32_t a = createAttribute();
    getAttribute(a)->setText("catalogue text");
    getAttribute(a)->setInclude(1);
    // Owner and attribute index are two halves of one link and are set separately. The copy must
    // have both set to its own records.
    setAttributeOwner(a, m);
    source->attributeIndex = a;
    const int32_t t = createTexture(picture.c_str());
    ASSERT_GE(t, 0);
    source->shape(0)->setTexture(t, 0);

    const int32_t c = createModel();
    Qvc_Model* copy = getModel(c);
    // The name, the comment, the attribute, the shapes and the textures are duplicated, but the
    // image behind a texture is shared: both texture records name the same image, whose reference
    // count rises from 1 to 2.
    ASSERT_EQ(copy->copyFrom(*source), 0);
    EXPECT_STREQ(copy->name, source->name);
    EXPECT_STREQ(copy->comment, "a remark");
    EXPECT_NE(copy->comment, source->comment);
    ASSERT_GE(copy->attributeIndex, 0);
    EXPECT_NE(copy->attributeIndex, a);
    EXPECT_STREQ(getAttribute(copy->attributeIndex)->text, "catalogue text");
    EXPECT_EQ(getAttribute(copy->attributeIndex)->include, 1);
    EXPECT_EQ(getAttributeOwner(copy->attributeIndex), c);
    ASSERT_EQ(copy->shapeCount, 2);
    EXPECT_NE(copy->shape(0)->texture, t);
    EXPECT_EQ(findTexture(copy->shape(0)->texture)->image, findTexture(t)->image);
    EXPECT_EQ(imageTable().at(findTexture(t)->image)->referenceCount, 2);
    EXPECT_NE(copy->shape(1)->primitive, source->shape(1)->primitive);

    // Deleting the copy frees its texture and leaves the source's.
    releaseModelSlot(c);
    EXPECT_NE(findTexture(t), nullptr);
    EXPECT_EQ(imageTable().at(findTexture(t)->image)->referenceCount, 1);
}

TEST_F(Models, DeletingAModelLeavesEveryUserWithoutOne) {
    const int32_t m = modelWith({kShapeCube});
    std::vector<int32_t> users;
    for (int i = 0; i < 3; ++i) {
        const int32_t p = createParts();
        // The user list of the model and the model index of the parts are set by hand, as both are
        // needed: deletion finds the parts through the list and clears the index in them.
        addModelUser(m, p);
        getParts(p)->modelIndex = m;
        getParts(p)->boundaryStale = 0;
        users.push_back(p);
    }
    EXPECT_EQ(Qvi_GetParentPartsNum(m), 3);
    EXPECT_EQ(Qvi_GetModelParentPartsIndex(m, 2), users[2]);
    // A successful deletion gives back the index of the deleted model. The users stay, with no
    // model and with their boxes marked stale, since their extent has changed.
    EXPECT_EQ(Qvi_DeleteModel(m), m);
    EXPECT_FALSE(isModelIndex(m));
    for (int32_t p : users) {
        EXPECT_EQ(getParts(p)->modelIndex, -1);
        EXPECT_EQ(getParts(p)->boundaryStale, 1);
    }
    EXPECT_EQ(getModelUserCount(m), 0);
}

TEST_F(Models, APartsBoxCoversItsModelAndItsChildren) {
    const int32_t m = modelWith({kShapeCube});
    const int32_t top = createParts();
    const int32_t child = createParts();
    getParts(top)->modelIndex = m;
    addModelUser(m, top);
    getParts(top)->placement.setLocation(0.0f, 0.0f, 1000.0f);
    const int32_t childModel = modelWith({kShapeCube});
    getParts(child)->modelIndex = childModel;
    addModelUser(childModel, child);
    getParts(child)->placement.setLocation(3000.0f, 0.0f, 0.0f);
    setPartsParent(child, top);
    ASSERT_EQ(getParts(top)->addChild(child), 0);
    // The result counts what went into the box, here the parts' own model and one child.
    EXPECT_EQ(getParts(top)->computeBoundary(0), 2);
    // Arguments 2 and 3 give the corners in the parts' own frame. The model spans -500 to 500 in x
    // and the child, moved by 3000, spans 2500 to 3500, so x runs from -500 to 3500.
    EXPECT_FLOAT_EQ(getParts(top)->getBoundary(2, 0).x, -500.0f); // own frame
    EXPECT_FLOAT_EQ(getParts(top)->getBoundary(3, 0).x, 3500.0f);
    // Arguments 0 and 1 give the corners in the parent's frame, with the parts' own placement
    // added: 500 + 1000 = 1500.
    EXPECT_FLOAT_EQ(getParts(top)->getBoundary(1, 0).z, 1500.0f); // the parent's frame
    EXPECT_EQ(getParts(top)->boundaryStale, 0);
    EXPECT_EQ(getParts(top)->removeChild(child), 0);
    EXPECT_EQ(getParts(top)->boundaryStale, 1);
    EXPECT_EQ(getParts(top)->removeChild(child), kErrBadIndex);
    EXPECT_EQ(getParts(top)->childCount, 0);

    const int32_t empty = createParts();
    // As for a model without shapes, the result is 0 and the stale mark stays set.
    EXPECT_EQ(getParts(empty)->computeBoundary(0), 0);
    EXPECT_EQ(getParts(empty)->boundaryStale, 1);
}

TEST_F(Models, ProfileFlagsComeFromTheAttribute) {
    const int32_t m = modelWith({kShapeCube});
    Qvc_Model* model = getModel(m);
    EXPECT_EQ(model->checkProfile(1), 0);
    const int32_t a = createAttribute();
    setAttributeOwner(a, m);
    model->attributeIndex = a;
    // With 0 the flags are read as last stored, so the new attribute doesn't show yet. With 1 they
    // are worked out anew: an attribute gives 2, and text in it adds 1, which makes 3.
    EXPECT_EQ(model->checkProfile(0), 0); // the stored flags
    EXPECT_EQ(model->checkProfile(1), 2);
    getAttribute(a)->setText("x");
    EXPECT_EQ(model->checkProfile(1), 3);
}

TEST_F(Models, ReleasingAModelDetachesItsAttribute) {
    const int32_t m = createModel();
    const int32_t a = createAttribute();
    getAttribute(a)->setText("chair");
    setAttributeOwner(a, m);
    getModel(m)->attributeIndex = a;
    addModelUser(m, 3);
    releaseModelSlot(m);
    EXPECT_FALSE(isModelIndex(m));
    EXPECT_EQ(getModelUserCount(m), 0);
    EXPECT_EQ(getModelUser(m, 0), -1);
    // The model that takes the slot next is not taken for the attribute's owner.
    EXPECT_EQ(createModel(), m);
    EXPECT_EQ(getAttributeOwner(a), -1);
    EXPECT_STREQ(getAttribute(a)->text, "");
}

// ---- Scene file ---------------------------------------------------------------------------------

class ModelFiles : public Models, public ::testing::WithParamInterface<Form> {
protected:
    void loadWithBrokenPicture(const Form& form, bool removed);
};

TEST_P(ModelFiles, ABoxAndAPolygonComeBack) {
    const Form& form = GetParam();
    const int32_t m = modelWith({kShapeCube, kShapePolygon});
    Qvc_Model* model = getModel(m);
    model->setName("Table");
    model->comment = duplicateText("oak, 4 legs");
    const int32_t a = createAttribute();
    getAttribute(a)->setText("TBL-1  12000");
    getAttribute(a)->setInclude(1);
    setAttributeOwner(a, m);
    model->attributeIndex = a;

    Qvc_Shape* box = model->shape(0);
    box->primitive->placement =
        Qvc_Offset({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 45.0f}, {10.0f, 20.0f, 30.0f});
    box->setName("Top");
    // Differs from the 0x777 that a shape has when its file carries no handle word, so the check
    // below can tell a value that was read from a default.
    box->handleControl = 0x707;
    const int32_t red = newColor();
    colorTable().at(red)->object[0] = 1.0f;
    colorTable().at(red)->object[1] = 0.0f;
    box->colour = red;

    Qvc_Shape* polygon = model->shape(1);
    auto* poly = static_cast<Qvc_Polygon*>(polygon->primitive);
    const int32_t v0 = poly->addVertex(0.0f, 0.0f, 0.0f);
    const int32_t v1 = poly->addVertex(1.0f, 0.0f, 0.0f);
    const int32_t v2 = poly->addVertex(0.0f, 1.0f, 0.0f);
    ASSERT_GE(poly->addTriangle(v0, v1, v2, 0), 1);
    // The test builds a mesh for the polygon but not for the box, whose six placed faces are
    // nevertheless expected after loading.
    polygon->buildMesh(kBuildBoth, kFramePlaced, 0);

    const int32_t parts = createParts();
    const std::string path = dir.file(std::string("model.") + form.name);
    prepareSave({m});
    saveModels(form, path, {m});
    // One model with file number 0 was written, so the highest number is 0.
    EXPECT_EQ(modelsWrittenCounter(), 0);

    // Empties every table, so what is found below can come only from the file. The parts made
    // after it gets the same index as the one made before.
    ASSERT_EQ(Qvi_Initialize(), 0);
    const int32_t reader = createParts();
    ASSERT_EQ(reader, parts);
    const std::vector<int32_t> read = loadModels(form, path, {reader});
    ASSERT_EQ(read.size(), 1u);
    ASSERT_GE(read[0], 0);
    const Qvc_Model* back = getModel(read[0]);
    EXPECT_STREQ(back->name, "Table");
    EXPECT_STREQ(back->comment, "oak, 4 legs");
    ASSERT_GE(back->attributeIndex, 0);
    EXPECT_STREQ(getAttribute(back->attributeIndex)->text, "TBL-1  12000");
    EXPECT_EQ(getAttribute(back->attributeIndex)->include, 1);
    EXPECT_EQ(getAttributeOwner(back->attributeIndex), read[0]);
    // Loading makes the link on both sides: the model index in the parts and the parts in the
    // model's user list.
    EXPECT_EQ(getParts(reader)->modelIndex, read[0]);
    EXPECT_EQ(usersOf(read[0]), (std::vector<int32_t>{reader}));
    EXPECT_EQ(modelsWrittenCounter(), 1);

    ASSERT_EQ(back->shapeCount, 2);
    const Qvc_Shape& box2 = back->shapes[0];
    EXPECT_STREQ(box2.name, "Top");
    EXPECT_EQ(box2.primitive->getType(), kShapeCube);
    EXPECT_FLOAT_EQ(box2.primitive->placement.location.z, 3.0f);
    EXPECT_FLOAT_EQ(box2.primitive->placement.rotation.z, 45.0f);
    EXPECT_FLOAT_EQ(box2.primitive->placement.size.y, 20.0f);
    EXPECT_EQ(box2.meshFrame, kFramePlaced);
    EXPECT_EQ(box2.meshCount, 6);
    const Qvc_Color* colour = getColor(box2.colour);
    ASSERT_NE(colour, nullptr);
    EXPECT_FLOAT_EQ(colour->object[0], 1.0f);
    EXPECT_FLOAT_EQ(colour->object[1], 0.0f);
    // The plain form carries no handle word.
    EXPECT_EQ(box2.handleControl, form.framed ? 0x707u : 0x777u);

    const Qvc_Shape& polygon2 = back->shapes[1];
    EXPECT_EQ(polygon2.primitive->getType(), kShapePolygon);
    EXPECT_EQ(static_cast<const Qvc_Polygon*>(polygon2.primitive)->vertexCount, 3);
    EXPECT_EQ(static_cast<const Qvc_Polygon*>(polygon2.primitive)->triangleCount, 1);
    EXPECT_EQ(polygon2.colour, 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_P(ModelFiles, ASharedModelIsWrittenOnceAndReadBackShared) {
    const Form& form = GetParam();
    const int32_t m = modelWith({kShapeCube});
    const std::string path = dir.file(std::string("shared.") + form.name);
    prepareSave({m});
    // The same model goes to the stream twice. The second time its number has already been
    // written, so no second body follows.
    saveModels(form, path, {m, m});
    const auto bytes = qvtest::readFile(path);

    ASSERT_EQ(Qvi_Initialize(), 0);
    const int32_t a = createParts();
    const int32_t b = createParts();
    const std::vector<int32_t> read = loadModels(form, path, {a, b});
    ASSERT_GE(read[0], 0);
    EXPECT_EQ(read[1], read[0]);
    EXPECT_EQ(occupiedModels(), 1);
    EXPECT_EQ(usersOf(read[0]), (std::vector<int32_t>{a, b}));
    EXPECT_EQ(getParts(b)->modelIndex, read[0]);

    // The second record is the file index alone: 4 bytes plainly, and a block of two markers
    // around it when framed.
    const std::string once = dir.file(std::string("once.") + form.name);
    ASSERT_EQ(Qvi_Initialize(), 0);
    const int32_t again = modelWith({kShapeCube});
    prepareSave({again});
    saveModels(form, once, {again});
    // Framed, the second record takes 8 + 4 + 8 = 20 bytes: the opening marker, the index and the
    // closing marker.
    EXPECT_EQ(bytes.size() - qvtest::readFile(once).size(), form.framed ? 20u : 4u);
}

TEST_P(ModelFiles, AMethodFourTextureKeepsItsLengthsInTheUnitOfThePrimitive) {
    const Form& form = GetParam();
    const std::string picture = dir.file("stone.bmp");
    writeTinyBmp(picture);
    const int32_t m = modelWith({kShapeCube});
    Qvc_Shape* box = getModel(m)->shape(0);
    // A factor other than 1 is needed here: with 1, a length converted once too often or not at
    // all would give the same numbers.
    box->primitive->unitFactor = 0.5f;
    const int32_t t = createTexture(picture.c_str());
    ASSERT_GE(t, 0);
    getTexture(t)->method = kMapPlanarLength;
    getTexture(t)->sizeU = 2.0f;
    getTexture(t)->sizeV = 3.0f;
    box->setTexture(t, 0);
    box->buildMesh(kBuildBoth, kFramePlaced, 0);
    box->calcTexture();
    // One texture coordinate taken before saving serves as the reference. It must come out the
    // same after loading, whichever way the record stores the factor.
    const Vector3 coord = box->meshes[2]->texCoordAt(1);

    const std::string path = dir.file(std::string("texture.") + form.name);
    prepareSave({m});
    saveModels(form, path, {m});
    EXPECT_FLOAT_EQ(findTexture(t)->sizeU, 2.0f); // the texture keeps its values

    ASSERT_EQ(Qvi_Initialize(), 0);
    const std::vector<int32_t> read = loadModels(form, path, {-1});
    ASSERT_GE(read[0], 0);
    const Qvc_Shape& back = getModel(read[0])->shapes[0];
    ASSERT_GE(back.texture, 0);
    // The plain record folds the factor into the placement; either way the box and the texture
    // lengths stand as they stood.
    EXPECT_FLOAT_EQ(back.primitive->unitFactor, form.framed ? 0.5f : 1.0f);
    // The base size 1000 times the factor 0.5 is 500, and half of that lies on each side of the
    // origin: 250.
    EXPECT_FLOAT_EQ(back.placedMax.x, 250.0f);
    EXPECT_FLOAT_EQ(findTexture(back.texture)->sizeU, 2.0f);
    EXPECT_FLOAT_EQ(findTexture(back.texture)->sizeV, 3.0f);
    EXPECT_EQ(back.textureMode, kTextureStored);
    EXPECT_FLOAT_EQ(back.meshes[2]->texCoordAt(1).x, coord.x);
    EXPECT_FLOAT_EQ(back.meshes[2]->texCoordAt(1).y, coord.y);
    const Qvc_Image* image = imageTable().at(findTexture(back.texture)->image);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->picture, nullptr);
}

// A picture that is there but cannot be read no longer drops the model: the name is kept as an
// unloaded image and the rest of the model is read.
TEST_P(ModelFiles, AnUnreadablePictureIsKeptAsAnUnloadedImage) {
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "missing picture" : "unreadable picture");
        // The second round must not see the models, textures and images of the first.
        ASSERT_EQ(Qvi_Initialize(), 0);
        loadWithBrokenPicture(GetParam(), removed);
    }
}

void ModelFiles::loadWithBrokenPicture(const Form& form, bool removed) {
    const std::string picture = dir.file("broken.bmp");
    writeTinyBmp(picture);
    const int32_t m = modelWith({kShapeCube, kShapePolygon});
    const int32_t t = createTexture(picture.c_str());
    ASSERT_GE(t, 0);
    Qvc_Shape* box = getModel(m)->shape(0);
    box->setTexture(t, 0);
    box->buildMesh(kBuildBoth, kFramePlaced, 0);
    box->calcTexture();
    const std::string path = dir.file(std::string("broken.") + form.name);
    prepareSave({m});
    saveModels(form, path, {m});
    // The picture is spoilt only after the model is saved, because creating the texture needs a
    // readable file.
    if (removed)
        std::remove(picture.c_str());
    else
        qvtest::writeText(picture, "not a picture at all");

    ASSERT_EQ(Qvi_Initialize(), 0);
    const int32_t parts = createParts();
    const std::vector<int32_t> read = loadModels(form, path, {parts});
    ASSERT_GE(read[0], 0);
    EXPECT_TRUE(isPartsIndex(parts));
    EXPECT_EQ(getParts(parts)->modelIndex, read[0]);
    const Qvc_Model* back = getModel(read[0]);
    ASSERT_EQ(back->shapeCount, 2);
    ASSERT_GE(back->shapes[0].texture, 0);
    const Qvc_Image* image = imageTable().at(findTexture(back->shapes[0].texture)->image);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isUnloaded());
    // The stored name may have the directory in front, so the file name is searched for and not
    // compared as a whole.
    EXPECT_NE(std::string(image->fileName).find("broken.bmp"), std::string::npos);
    const char* name = nullptr;
    // The result is the index of the texture that uses the image, not of the image.
    EXPECT_EQ(firstUnloadedImage(&name), back->shapes[0].texture);
}

// Lengths and counts read from a damaged record are checked against their fields and the file
// before anything is allocated: the record fails with -12 and no model is left behind.
TEST_P(ModelFiles, DamagedRecordsFailWithoutLeavingAModel) {
    const Form& form = GetParam();
    const int32_t m = modelWith({kShapeCube});
    getModel(m)->setName("Chair");
    const std::string good = dir.file(std::string("good.") + form.name);
    prepareSave({m});
    saveModels(form, good, {m});
    const std::vector<uint8_t> bytes = qvtest::readFile(good);

    // Offsets of the words of the record start (after the block marker when framed).
    const std::size_t start = form.framed ? 8 : 0;
    // The name length follows the 4-byte file index, so it lies at 12 when framed and at 4 when
    // plain.
    const std::size_t nameLength = start + 4;
    // Holds for the framed form alone: 12 + 4 + 8 = 24. The plain form has no padding, so there
    // the comment length follows the five letters directly, at 4 + 4 + 5 = 13, as worked out
    // below.
    const std::size_t commentLength = nameLength + 4 + 8; // "Chair" padded to 8 when framed
    // Works on a fresh copy of the good file, so each case has exactly one damaged word.
    auto patched = [&](std::size_t at, int32_t value) {
        std::vector<uint8_t> b = bytes;
        qvtest::store32(b, at, uint32_t(value));
        return b;
    };
    struct Damage {
        const char* what;
        std::vector<uint8_t> file;
    };
    // A name keeps at most 30 characters, so 32 is too long for its field though the file may hold
    // that many bytes. The other lengths are negative or reach past the end of the file.
    std::vector<Damage> cases = {
        {"name longer than its field", patched(nameLength, 32)},
        {"negative name length", patched(nameLength, -5)},
        {"name beyond the file", patched(nameLength, 0x7fffffff)},
        {"truncated file", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)},
    };
    if (!form.framed)
        cases.push_back({"comment beyond the file", patched(nameLength + 4 + 5, 1 << 30)});
    else
        cases.push_back({"comment beyond the file", patched(commentLength, 1 << 30)});

    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.what);
        // Clears the tables and the error left by the case before, so the checks speak for this
        // case alone.
        ASSERT_EQ(Qvi_Initialize(), 0);
        const std::string path = dir.file("damaged");
        qvtest::writeFile(path, damage.file);
        const int32_t parts = createParts();
        boxes.boxes.clear();
        const std::vector<int32_t> read = loadModels(form, path, {parts});
        EXPECT_EQ(read[0], kErrRead);
        EXPECT_EQ(engineLastError(), kErrRead);
        EXPECT_EQ(occupiedModels(), 0);
        // The failed record must not leave the parts pointing at a model that was given up.
        EXPECT_EQ(getParts(parts)->modelIndex, -1);
        EXPECT_FALSE(boxes.boxes.empty());
    }
}

TEST_P(ModelFiles, RecordsOfItemsThisEngineCannotReadAreRefused) {
    const Form& form = GetParam();
    const int32_t m = createModel();
    getModel(m)->setName("M");
    const std::string path = dir.file(std::string("action.") + form.name);
    prepareSave({m});
    saveModels(form, path, {m});
    std::vector<uint8_t> bytes = qvtest::readFile(path);
    // The action word of an empty model named "M": after the file index, the name, the comment,
    // the attribute and the shape count (each write padded to 4 bytes in blocks).
    const std::size_t found = form.framed ? 8 + 4 + 4 + 4 + 4 + 20 + 4 + 8 : 4 + 4 + 1 + 4 + 4 + 2;
    ASSERT_LT(found + 4, bytes.size());
    // Makes sure that the offset is right: an empty model has -1 as its action word, whose first
    // byte is 0xff. If the layout changes, the test stops here instead of damaging some other
    // word.
    ASSERT_EQ(bytes[found], 0xff);
    bytes[found] = 3; // an action of type 3
    // The word is stored with its lowest byte first, so 3 followed by three zero bytes reads as 3.
    bytes[found + 1] = bytes[found + 2] = bytes[found + 3] = 0;
    qvtest::writeFile(path, bytes);
    ASSERT_EQ(Qvi_Initialize(), 0);
    const std::vector<int32_t> read = loadModels(form, path, {-1});
    EXPECT_EQ(read[0], kErrRead);
    EXPECT_EQ(occupiedModels(), 0);
}

// The generator makes the names end in "framed" and "plain" instead of a number. Such names may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothForms, ModelFiles, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Models, ARecordNamingNoModelGivesNone) {
    const std::string path = dir.file("none");
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        out.setVersion(10);
        out.beginBlock(9);
        // The record is well formed and holds just the index -1, so the load gives -1 for no model
        // and not the read error.
        out.writeInt32(-1);
        out.endBlock(9);
    }
    const std::vector<int32_t> read = loadModels(kForms[0], path, {-1});
    EXPECT_EQ(read[0], -1);
    EXPECT_EQ(occupiedModels(), 0);
}

TEST_F(Models, AnUnnumberedModelIsNumberedAboveTheOthers) {
    const int32_t a = modelWith({kShapeCube});
    const int32_t b = modelWith({kShapePolygon});
    const std::string path = dir.file("numbers");
    // Model a gets file number 0. When b comes to be saved without one, it is given the next
    // number, 1, and its second record finds that number and is written as the index alone.
    prepareSave({a}); // b left unnumbered
    saveModels(kForms[0], path, {a, b, b});
    EXPECT_EQ(getModelIndexMap(b), 1);
    ASSERT_EQ(Qvi_Initialize(), 0);
    const std::vector<int32_t> read = loadModels(kForms[0], path, {-1, -1, -1});
    ASSERT_GE(read[0], 0);
    ASSERT_GE(read[1], 0);
    EXPECT_NE(read[0], read[1]);
    EXPECT_EQ(read[2], read[1]);
    EXPECT_EQ(getModel(read[0])->shapes[0].primitive->getType(), kShapeCube);
    EXPECT_EQ(getModel(read[1])->shapes[0].primitive->getType(), kShapePolygon);
}

// ---- VRML -------------------------------------------------------------------------------------

TEST_F(Models, TwoUsersOfAModelWriteOneDefAndOneUse) {
    const int32_t m = modelWith({kShapeCube});
    modelTable().clearIndexMap();
    const std::string path = dir.file("world.wrl");
    {
        Qvc_VrmlStream out(path.c_str(), "w", 0);
        ASSERT_TRUE(out.isOpen());
        // The first call writes the whole model under a name made from its index, and the second
        // refers to that name.
        getModel(m)->vrmlFileOut(out);
        getModel(m)->vrmlFileOut(out);
    }
    // Read after the stream has gone out of scope, so the text is complete.
    const std::string text = qvtest::readText(path);
    const std::string def = "DEF MODEL_" + std::to_string(m) + " Transform { children [";
    const std::string use = "USE MODEL_" + std::to_string(m);
    // The first and the last place where the text is found are the same, so it stands there at
    // most once; the check after it rules out that it is missing. A name has to be defined before
    // it is used, hence the order check.
    EXPECT_EQ(text.find(def), text.rfind(def));
    EXPECT_NE(text.find(def), std::string::npos);
    EXPECT_NE(text.find(use), std::string::npos);
    EXPECT_EQ(text.find(use), text.rfind(use));
    EXPECT_LT(text.find(def), text.find(use));
    // The cube's base size is 1000, but the node is written with edges of 1.
    EXPECT_NE(text.find("geometry Box { size 1 1 1 }"), std::string::npos);
}
