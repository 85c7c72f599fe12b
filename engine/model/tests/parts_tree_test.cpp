// The tree operations where the interface cannot reach: a table that cannot grow, copies that run
// out of memory, a damaged parent chain, and the undo copy's hand-back.
#include "model/parts.h"

#include "base/table.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/sensor.h"

#include "enginetest_support.h"

#include <gtest/gtest.h>

namespace {

// Exercises the part tree both through the engine's exported calls and directly on the part
// objects, with the engine started and ended around each test. Part 0 is the root the tests build
// under. The allocation failure armed through qvtable outlasts the call it is meant for, so a test
// disarms it with -1 before its next ordinary step. TearDown disarms it once more, ahead of
// Qvi_Terminate, because a failed ASSERT leaves the test body early.
class PartsTree : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Qvi_Initialize(), 0); }
    void TearDown() override {
        qvtable::failAllocationAfter(-1);
        Qvi_Terminate();
    }
    enginetest::BoxRecorder boxes;
};

TEST_F(PartsTree, ATableThatCannotGrowCreatesNothing) {
    // createParts takes a slot without giving it a parent, which is why the root's childCount is
    // still 0 below. Once firstEmpty turns negative, the next creation has to grow the table.
    while (partsTable().firstEmpty() >= 0)
        ASSERT_GE(createParts(), 0);
    const uint16_t capacity = partsTable().capacity();
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(Qvi_CreateChildParts(0), -17);
    EXPECT_EQ(engineLastError(), -17);
    EXPECT_EQ(partsTable().capacity(), capacity);
    EXPECT_EQ(getParts(0)->childCount, 0);
    qvtable::failAllocationAfter(-1);
    // The full table used indexes 0 to capacity - 1, so the first part after growing gets the old
    // capacity as its index.
    EXPECT_EQ(Qvi_CreateChildParts(0), capacity);
    EXPECT_EQ(partsTable().capacity(), capacity + kPartsTableStep);
}

TEST_F(PartsTree, ACopyThatRunsOutOfMemoryLeavesNothingBehind) {
    const int32_t a = Qvi_CreateChildParts(0);
    for (int i = 0; i < 3; ++i)
        Qvi_CreateChildParts(a);
    const int32_t m = Qvi_CreateModel();
    ASSERT_EQ(Qvi_AddModel(a, m), 0);
    int32_t before = 0;
    for (int32_t n = 0; n < partsTable().capacity(); ++n)
        before += isPartsIndex(n) ? 1 : 0;
    // Each pass lets the failure strike one allocation later, so the copy is cut off at a
    // different depth and each partial state has to be undone.
    for (int32_t failAt = 0; failAt < 6; ++failAt) {
        qvtable::failAllocationAfter(failAt);
        const int32_t copy = Qvi_CopyParts(a, 1);
        qvtable::failAllocationAfter(-1);
        // A copy that needed no more than failAt allocations succeeds; deleting it brings the slot
        // count back to the baseline for the next pass.
        if (copy >= 0) {
            Qvi_DeleteParts(copy);
            continue;
        }
        int32_t after = 0;
        for (int32_t n = 0; n < partsTable().capacity(); ++n)
            after += isPartsIndex(n) ? 1 : 0;
        EXPECT_EQ(after, before) << failAt;
        // Only part a may still hold the model, so a use taken by the abandoned copy has to be
        // given back.
        EXPECT_EQ(getModelUserCount(m), 1) << failAt;
    }
}

TEST_F(PartsTree, ContainmentEndsOnADamagedParentChain) {
    const int32_t a = Qvi_CreateChildParts(0);
    const int32_t b = Qvi_CreateChildParts(a);
    setPartsParent(a, b); // a loop no operation makes
    // The climb goes a, b, a and never meets 0, so it has to give up and answer 0. From b, part a
    // is the direct parent and is found at the first step.
    EXPECT_EQ(isContainedIn(a, 0), 0);
    EXPECT_EQ(isContainedIn(b, a), 1);
    getParts(b)->setModified(); // ends too
}

TEST_F(PartsTree, TakingBackACopyKeepsTheOwnRoutesSensorsAndWizard) {
    const int32_t a = Qvi_CreateChildParts(0);
    const int32_t b = Qvi_CreateChildParts(0);
    Qvc_Parts* source = getParts(a);
    source->addRoute(b);
    source->addSensor(0, "s", {0, 0, 0}, {1, 1, 1}, kSensorAction, b);
    ASSERT_EQ(source->setWizard(2, "w", nullptr, nullptr), 0);
    source->comment = duplicateText("old");
    const int32_t c = createParts();
    Qvc_Parts* copy = getParts(c);
    // The copy notes which part it came from but starts with no routes, no sensors and wizard -1,
    // so handing it back has nothing of that kind to overwrite the source with.
    ASSERT_EQ(copy->copyFrom(*source), 0);
    EXPECT_EQ(copy->sourceIndex, a);
    EXPECT_EQ(copy->routeCount, 0);
    EXPECT_EQ(copy->sensorCount, 0);
    EXPECT_EQ(copy->wizardId, -1);
    EXPECT_STREQ(copy->comment, "old");
    copy->setName("copied");
    copy->placement.location = {7, 7, 7};
    // Name, placement and comment come from the copy, while the source's own route, sensor and
    // wizard 2 stay. The comment pointer is moved and cleared in the copy, so the text keeps a
    // single owner. The new placement leaves the box stale.
    source->takeFrom(*copy);
    EXPECT_STREQ(source->name, "copied");
    EXPECT_FLOAT_EQ(source->placement.location.x, 7.0f);
    EXPECT_STREQ(source->comment, "old");
    EXPECT_EQ(copy->comment, nullptr) << "owned items move";
    EXPECT_EQ(source->routeCount, 1);
    EXPECT_EQ(source->sensorCount, 1);
    EXPECT_EQ(source->wizardId, 2);
    EXPECT_EQ(source->boundaryStale, 1);
}

TEST_F(PartsTree, MovingUnderTheSameParentMakesTheLastChild) {
    const int32_t a = Qvi_CreateChildParts(0);
    const int32_t b = Qvi_CreateChildParts(0);
    // Part a is taken out and appended again, so the order a, b becomes b, a and the count stays
    // 2.
    EXPECT_EQ(Qvi_MoveParts(a, 0), a);
    ASSERT_EQ(getParts(0)->childCount, 2);
    EXPECT_EQ(getParts(0)->children[0], b);
    EXPECT_EQ(getParts(0)->children[1], a);
}

TEST_F(PartsTree, WorldMatricesStartInTheTopsFrame) {
    const int32_t a = Qvi_CreateChildParts(0);
    const int32_t b = Qvi_CreateChildParts(a);
    getParts(a)->placement.location = {10, 0, 0};
    getParts(b)->placement.location = {0, 5, 0};
    getParts(b)->placement.size = {2, 2, 2};
    // Elements 12 to 14 hold the translation. The top's own x of 10 is left out here, and b gets
    // only its placement relative to a: y 5 and scale 2.
    getParts(a)->calcWorldMatrices(nullptr);
    const float* top = getParts(a)->worldMatrix;
    ASSERT_NE(top, nullptr);
    EXPECT_FLOAT_EQ(top[12], 0.0f) << "the top is written in its own frame";
    EXPECT_FLOAT_EQ(top[0], 1.0f);
    const float* child = getParts(b)->worldMatrix;
    EXPECT_FLOAT_EQ(child[13], 5.0f);
    EXPECT_FLOAT_EQ(child[0], 2.0f);
    // Now the top's placement is applied to the whole subtree: x goes from 0 to 10 in both
    // matrices, while b keeps its y of 5.
    getParts(a)->calcOffsetMatrices(nullptr);
    EXPECT_FLOAT_EQ(getParts(a)->worldMatrix[12], 10.0f);
    EXPECT_FLOAT_EQ(getParts(b)->worldMatrix[12], 10.0f);
    EXPECT_FLOAT_EQ(getParts(b)->worldMatrix[13], 5.0f);
    float local[16];
    // The local matrix holds b's own scale and position only, without the 10 from its parent.
    getParts(b)->localMatrix(local);
    EXPECT_FLOAT_EQ(local[5], 2.0f);
    EXPECT_FLOAT_EQ(local[13], 5.0f);
}

TEST_F(PartsTree, BoxesFollowModelsChildrenAndPlacements) {
    const int32_t a = Qvi_CreateChildParts(0);
    const int32_t empty = Qvi_CreateChildParts(a);
    // With neither a model nor children there is no box: the result is 0, and asking for a corner
    // gives zeros.
    EXPECT_EQ(getParts(empty)->computeBoundary(0), 0);
    EXPECT_EQ(getParts(empty)->boundaryStale, 1) << "nothing to box: stays stale";
    const Vector3 zero = getParts(empty)->getBoundary(1, 0);
    EXPECT_EQ(zero.x, 0.0f);

    const int32_t b = Qvi_CreateChildParts(a);
    const int32_t m = Qvi_CreateModel();
    ASSERT_EQ(Qvi_CreateShape(m, 2), 0);
    ASSERT_EQ(Qvi_FixShape(m, 0), 0);
    ASSERT_EQ(Qvi_AddModel(b, m), 0);
    Vector3 position{10, 0, 0}, rotation{0, 0, 0}, size{1, 1, 1};
    ASSERT_EQ(Qvi_SetPartsOffset(b, &position, &rotation, &size), 0);
    // Selectors 2 and 3 give the lowest and highest corner in the part's own frame, and 0 the
    // lowest corner after its placement. With no turn and size 1, the two frames differ by the
    // offset of 10 alone.
    const Vector3 localMin = getParts(b)->getBoundary(2, 0);
    const Vector3 localMax = getParts(b)->getBoundary(3, 0);
    ASSERT_LT(localMin.x, localMax.x);
    const Vector3 sceneMin = getParts(b)->getBoundary(0, 0);
    EXPECT_FLOAT_EQ(sceneMin.x, localMin.x + 10.0f);
    // The parent's own box is its children's scene boxes; moving the child makes it stale.
    EXPECT_EQ(getParts(a)->computeBoundary(0), 1);
    EXPECT_FLOAT_EQ(getParts(a)->getBoundary(2, 0).x, sceneMin.x);
    position = {20, 0, 0};
    ASSERT_EQ(Qvi_SetPartsOffset(b, &position, &rotation, &size), 0);
    EXPECT_EQ(getParts(a)->boundaryStale, 1);
    // No computeBoundary call is needed in between: getBoundary sees the stale mark and works the
    // box out again, now with the child at 20.
    EXPECT_FLOAT_EQ(getParts(a)->getBoundary(2, 0).x, localMin.x + 20.0f);
}

} // namespace
