// What a parts does with its model's action, its routes and its sensors: the action states a
// queue moves through, the order in which routes pass a start on, and the sensor check.
#include "model/parts.h"

#include "model/action.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/sensor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how action states, routes, sensors and profile flags act on each other. queAction
// switches a part's state and passes the start on along its routes, while checkSensors carries a
// point down the tree and starts actions or changes what is displayed. The sensor check depends on
// flags stored by an earlier checkProfile(1), so that call comes first. Tests write state fields
// directly to begin from a known situation.
class PartsBehaviour : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Qvi_Initialize(), 0); }
    void TearDown() override { Qvi_Terminate(); }

    // A parts under the root whose model has an action.
    int32_t actor() {
        const int32_t p = Qvi_CreateChildParts(0);
        const int32_t m = Qvi_CreateModel();
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // returning int32_t.
        EXPECT_EQ(Qvi_CreateNewAction(m), 0);
        EXPECT_EQ(Qvi_AddModel(p, m), 0);
        return p;
    }
};

TEST_F(PartsBehaviour, QueueingMovesThroughTheActionStates) {
    const int32_t p = actor();
    Qvc_Parts* parts = getParts(p);
    struct Step {
        int32_t before, after;
        bool restarts; // the start time is taken again
    };
    // From rest, 0 runs forward as 1 and 2 runs back as 3, each with a new start time. Queueing
    // during either run stops it at 0 and leaves the start time alone.
    const Step steps[] = {{0, 1, true}, {1, 0, false}, {2, 3, true}, {3, 0, false}};
    for (const Step& s : steps) {
        parts->actionState = s.before;
        // The marker -5.0 survives only if queAction does not write the start time; clearing
        // followFlag likewise shows that it is set in each of the four cases.
        parts->actionStartTime = -5.0;
        parts->followFlag = 0;
        parts->queAction();
        EXPECT_EQ(parts->actionState, s.after) << s.before;
        EXPECT_EQ(parts->followFlag, 1);
        EXPECT_EQ(parts->actionStartTime != -5.0, s.restarts) << s.before;
    }
}

TEST_F(PartsBehaviour, RoutesPassTheStartOnFirstInRouteOrder) {
    const int32_t a = actor();
    const int32_t b = actor();
    const int32_t c = actor();
    // b's action is waiting at its end, so the order shows in the states: b first runs back.
    getParts(b)->actionState = 2;
    getParts(a)->addRoute(b);
    getParts(a)->addRoute(c);
    getParts(a)->queAction();
    EXPECT_EQ(getParts(a)->actionState, 1);
    EXPECT_EQ(getParts(b)->actionState, 3);
    EXPECT_EQ(getParts(c)->actionState, 1);
    // A loop is followed once per call: every parts toggles exactly once.
    getParts(c)->addRoute(a);
    getParts(b)->addRoute(a);
    // The states 1, 3 and 1 each go to 0 when switched once. If the loop back through b or c
    // reached a again, a would end at 1.
    getParts(a)->queAction();
    EXPECT_EQ(getParts(a)->actionState, 0);
    EXPECT_EQ(getParts(b)->actionState, 0);
    EXPECT_EQ(getParts(c)->actionState, 0);
}

TEST_F(PartsBehaviour, StoppingAllActionsReachesTheWholeSubtree) {
    const int32_t a = actor();
    const int32_t b = Qvi_CreateChildParts(a);
    getParts(a)->actionState = 2;
    getParts(b)->actionState = 3;
    // Part b has no model, so its state is set by hand; stopping must reset it all the same and
    // raise the cleared followFlag.
    getParts(b)->followFlag = 0;
    getParts(0)->stopAllActions();
    EXPECT_EQ(getParts(a)->actionState, 0);
    EXPECT_EQ(getParts(b)->actionState, 0);
    EXPECT_EQ(getParts(b)->followFlag, 1);
}

TEST_F(PartsBehaviour, SensorSizesAndListLimits) {
    Qvc_Parts* p = getParts(Qvi_CreateChildParts(0));
    // A negative index adds nothing. Index 0 on the empty list appends, and the result is the new
    // count of 1.
    EXPECT_EQ(p->setSensor(-1, "x", {0, 0, 0}, {1, 1, 1}, 1, -1), 0);
    EXPECT_EQ(p->setSensor(0, "x", {0, 0, 0}, {0, 5, -1}, 1, -1), 1);
    // Each axis is limited separately: 0 and -1 are raised to 0.00001, while 5 is kept.
    EXPECT_FLOAT_EQ(p->sensors[0]->size.x, 0.00001f);
    EXPECT_FLOAT_EQ(p->sensors[0]->size.y, 5.0f);
    EXPECT_FLOAT_EQ(p->sensors[0]->size.z, 0.00001f);
    EXPECT_EQ(p->addSensor(7, nullptr, {0, 0, 0}, {1, 1, 1}, 2, -1), 2);
    // Two sensors exist, so 2 is one past the last valid index.
    EXPECT_EQ(p->deleteSensor(2), -1);
    EXPECT_EQ(p->swapSensors(-1, 0), -1);
    // Both sensors have target -1, so both are counted. They stay in the list, as the deletions
    // show by returning 1 and then 0 left; the last one also clears the list pointer.
    EXPECT_EQ(p->disableSensorsAimedAt(-1), 2);
    EXPECT_EQ(p->deleteSensor(0), 1);
    EXPECT_EQ(p->deleteSensor(0), 0);
    EXPECT_EQ(p->sensors, nullptr);
}

TEST_F(PartsBehaviour, AResetCheckHidesShowTargetsShowsHideTargetsAndStopsActions) {
    const int32_t walker = Qvi_CreateChildParts(0);
    const int32_t showMe = Qvi_CreateChildParts(0);
    const int32_t hideMe = Qvi_CreateChildParts(0);
    const int32_t running = actor();
    getParts(running)->actionState = 1;
    // Starting hidden makes the reset visible, since it has to turn this part back on.
    getParts(hideMe)->effectiveDisplay = 0;
    Qvc_Parts* w = getParts(walker);
    w->addSensor(0, "show", {0, 0, 0}, {1, 1, 1}, kSensorShowInside, showMe);
    w->addSensor(1, "hide", {0, 0, 0}, {1, 1, 1}, kSensorHideInside, hideMe);
    getParts(0)->checkProfile(1);
    // The point lies outside both boxes, and the last argument 1 asks for the reset. It sets the
    // starting display for later entries: show targets off, hide targets on.
    getParts(0)->checkSensors({50, 50, 50}, 1);
    EXPECT_EQ(getParts(showMe)->effectiveDisplay, 0);
    EXPECT_EQ(getParts(hideMe)->effectiveDisplay, 1);
    EXPECT_EQ(getParts(running)->actionState, 0);
    // Entering both boxes flips both; the user's switches never change.
    getParts(0)->checkSensors({0.1f, 0, 0}, 0);
    EXPECT_EQ(getParts(showMe)->effectiveDisplay, 1);
    EXPECT_EQ(getParts(hideMe)->effectiveDisplay, 0);
    // Sensors work on effectiveDisplay alone, which keeps displaySwitch as the user left it.
    EXPECT_EQ(getParts(showMe)->displaySwitch, 1);
    EXPECT_EQ(getParts(hideMe)->displaySwitch, 1);
}

TEST_F(PartsBehaviour, WithoutTheSensorProfileBitTheCheckDoesNothing) {
    const int32_t a = actor();
    const int32_t w = Qvi_CreateChildParts(0);
    getParts(w)->addSensor(0, "s", {0, 0, 0}, {1, 1, 1}, kSensorAction, a);
    getParts(0)->checkSensors({0, 0, 0}, 0); // flags never computed
    EXPECT_EQ(getParts(a)->actionState, 0);
    getParts(0)->checkProfile(1);
    // The same point as before now starts the action, so only the stored flags made the
    // difference.
    getParts(0)->checkSensors({0, 0, 0}, 0);
    EXPECT_EQ(getParts(a)->actionState, 1);
}

TEST_F(PartsBehaviour, TheCheckCarriesThePointIntoEachChildsFrame) {
    const int32_t a = actor();
    const int32_t holder = Qvi_CreateChildParts(0);
    Qvc_Parts* h = getParts(holder);
    // The placement scales first, then turns, then moves: (2, 0, 0) becomes (4, 0, 0), then (0, 4,
    // 0), then (10, 4, 0).
    h->placement.location = {10, 0, 0};
    h->placement.rotation = {0, 0, 90};
    h->placement.size = {2, 2, 2};
    // In the holder's frame the box stands at (2, 0, 0): in the root's frame at (10, 4, 0).
    h->addSensor(0, "s", {2, 0, 0}, {0.5f, 0.5f, 0.5f}, kSensorAction, a);
    getParts(0)->checkProfile(1);
    // The reset point is where the box would stand if the turn were left out, and it is outside
    // the real box, so the next check counts as an entry.
    getParts(0)->checkSensors({14, 0, 0}, 1);
    // Going down, the steps are undone in reverse: (10, 4, 0) becomes (0, 4, 0), then (4, 0, 0),
    // then (2, 0, 0), the centre of the box.
    getParts(0)->checkSensors({10, 4, 0}, 0);
    EXPECT_EQ(getParts(a)->actionState, 1);
}

TEST_F(PartsBehaviour, ProfileFlagsOfASubtree) {
    const int32_t a = actor();
    const int32_t b = Qvi_CreateChildParts(a);
    // With 0 only the part itself is looked at, so the action below the root does not show; with 1
    // the flags of the whole subtree are combined.
    EXPECT_EQ(getParts(0)->checkProfile(0), 0);
    getParts(b)->addRoute(a);
    EXPECT_EQ(getParts(0)->checkProfile(1), kProfileAction | kProfileRoutes);
    // A sensor of kind 0 without a target still counts for the sensor flag.
    getParts(b)->addSensor(0, "s", {0, 0, 0}, {1, 1, 1}, 0, -1);
    EXPECT_EQ(getParts(a)->checkProfile(1), kProfileAction | kProfileRoutes | kProfileSensors);
    // Flags are gathered downwards only: b has no action of its own and does not report its
    // parent's.
    EXPECT_EQ(getParts(b)->checkProfile(0), kProfileRoutes | kProfileSensors);
}

} // namespace
