// The selection list on its own: order by distance, equal distances in arrival order, the
// cursor, the collecting scope, the frame scale and the 16-bit capacity; and picks through
// children whose action runs.
#include "view/selection.h"

#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/shape.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The parts fields of the records from the head on.
std::vector<int32_t> order(const Qvc_SelectionList& list) {
    std::vector<int32_t> parts;
    for (const Qvc_HitRecord* r = list.head(); r; r = r->next)
        parts.push_back(r->parts);
    return parts;
}

struct Collecting {
    explicit Collecting(Qvc_SelectionList& l) : list(l) {
        list.clear();
        list.beginCollecting();
    }
    ~Collecting() {
        list.endCollecting();
        list.clear();
    }
    Qvc_SelectionList& list;
};

} // namespace

TEST(SelectionList, KeepsAscendingDistanceAndArrivalOrderForTies) {
    Qvc_SelectionList list;
    Collecting scope(list);
    struct Add {
        int32_t id;
        float distance;
    };
    for (const Add& a :
         {Add{1, 5.0f}, Add{2, 3.0f}, Add{3, 5.0f}, Add{4, 1.0f}, Add{5, 3.0f}, Add{6, 9.0f}})
        list.addHit(a.id, 0, 0, 0, 0, 0, a.distance);
    EXPECT_EQ(list.count(), 6);
    EXPECT_EQ(order(list), (std::vector<int32_t>{4, 2, 5, 1, 3, 6}));
    // The cursor followed each new head: the last head is the nearest.
    ASSERT_NE(list.cursor(), nullptr);
    EXPECT_EQ(list.cursor()->parts, 4);
    // Backward links mirror the forward ones.
    std::vector<int32_t> back;
    const Qvc_HitRecord* r = list.head();
    while (r->next)
        r = r->next;
    for (; r; r = r->previous)
        back.push_back(r->parts);
    EXPECT_EQ(back, (std::vector<int32_t>{6, 3, 1, 5, 2, 4}));
}

TEST(SelectionList, CursorWrapsBothWays) {
    Qvc_SelectionList list;
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.previous(), nullptr);
    Collecting scope(list);
    for (int32_t i = 0; i < 3; ++i)
        list.addHit(i, 0, 0, 0, 0, 0, float(i));
    const std::vector<int32_t> forward = {1, 2, 0, 1};
    for (int32_t expected : forward)
        EXPECT_EQ(list.next()->parts, expected);
    const std::vector<int32_t> backward = {0, 2, 1, 0, 2};
    for (int32_t expected : backward)
        EXPECT_EQ(list.previous()->parts, expected);
}

TEST(SelectionList, HitsOutsideASelectionPickAreNotCollected) {
    Qvc_SelectionList list;
    list.addHit(1, 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(list.count(), 0);
    list.beginCollecting();
    list.setFrameScale(2.0f);
    list.addHit(1, 0, 0, 0, 0, 0, 1.5f);
    list.endCollecting();
    list.addHit(2, 0, 0, 0, 0, 0, 0.5f);
    ASSERT_EQ(list.count(), 1);
    EXPECT_FLOAT_EQ(list.head()->distance, 3.0f); // measured in the start frame
}

TEST(SelectionList, AFullListKeepsTheNearestHits) {
    Qvc_SelectionList list;
    Collecting scope(list);
    for (uint32_t i = 0; i < Qvc_SelectionList::kCapacity; ++i)
        list.addHit(int32_t(i), 0, 0, 0, 0, 0, float(i) + 10.0f);
    ASSERT_EQ(list.count(), Qvc_SelectionList::kCapacity);
    list.addHit(-1, 0, 0, 0, 0, 0, 1e9f); // farther than all: dropped
    EXPECT_EQ(list.count(), Qvc_SelectionList::kCapacity);
    list.addHit(-2, 0, 0, 0, 0, 0, 0.5f); // nearer: replaces the farthest
    EXPECT_EQ(list.count(), Qvc_SelectionList::kCapacity);
    EXPECT_EQ(list.head()->parts, -2);
    EXPECT_EQ(list.previous()->parts, int32_t(Qvc_SelectionList::kCapacity) - 2);
}

// ---- Picks through the tree ---------------------------------------------------------------------

class SelectionPicks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Qvi_Initialize(), 0); }
    void TearDown() override { Qvi_Terminate(); }

    int32_t addBox(Vector3 location) {
        const int32_t parts = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        EXPECT_GE(Qvi_AddModel(parts, model), 0);
        const int32_t shape = Qvi_CreateShape(model, 2);
        Vector3 rotation{0, 0, 0}, size{1, 1, 1};
        EXPECT_EQ(Qvi_SetShapeOffset(model, shape, &location, &rotation, &size), 0);
        return parts;
    }
};

// A child whose action runs is hit where it is drawn: through its action displacement, also
// where its box (without the displacement) does not reach.
TEST_F(SelectionPicks, ARunningActionIsHitWhereItIsDrawn) {
    const int32_t parts = addBox({3, 0, 0});
    Qvc_Parts* p = getParts(parts);
    ASSERT_EQ(Qvi_CreateNewAction(p->modelIndex), 0);
    p->actionState = 1;
    p->actionDisplacement = new Qvc_Offset({0, 10, 0}, {0, 0, 0}, {1, 1, 1});

    SelectionHit hit;
    {
        SelectionPick pick;
        // Along y = 10, where only the displaced box lies.
        EXPECT_EQ(pickParts(0, {0, 10, 0}, {1, 0, 0}, 0, hit), 0);
        EXPECT_EQ(hit.parts, parts);
        EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
        EXPECT_EQ(selectionList().count(), 2);
    }
    {
        SelectionPick pick;
        EXPECT_EQ(pickParts(0, {0, 0, 0}, {1, 0, 0}, 0, hit), -1);
        EXPECT_EQ(selectionList().count(), 0);
    }
    // Idle again: the box is where its placement puts it.
    p->actionState = 0;
    SelectionPick pick;
    EXPECT_EQ(pickParts(0, {0, 0, 0}, {1, 0, 0}, 0, hit), 0);
}

// The walk's collision rays run through the same shape tests and leave the user's last pick in
// the list.
TEST_F(SelectionPicks, RaysOutsideASelectionPickLeaveTheList) {
    const int32_t parts = addBox({3, 0, 0});
    SelectionHit hit;
    {
        SelectionPick pick;
        ASSERT_EQ(pickParts(0, {0, 0, 0}, {1, 0, 0}, 0, hit), 0);
    }
    ASSERT_EQ(selectionList().count(), 2);
    const int32_t m = getParts(parts)->modelIndex;
    ShapeHit shapeHit;
    for (int i = 0; i < 10; ++i)
        getModel(m)->pickShape({0, 0, 0}, {1, 0, 0}, 0, parts, m, shapeHit, -1);
    EXPECT_EQ(selectionList().count(), 2);
}
