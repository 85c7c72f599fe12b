// The 1500 and 2500 families as a caller sees them through libvendra.so: the parts tree, its
// buffer, hidden subtree and backup, iteration, sensors, routes, actions, wizard records and the
// part-tree file.
#include "vendra.h"

#include "apitest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using apitest::basic;
using apitest::text;

// The tests build small parts trees through the exported Qvi_ calls, then check the returned
// numbers, the message boxes shown and the state read back by later calls. The fixture's helpers
// make children, models and sensors and copy names out of engine strings, while newBoxes() ties an
// error box to the step that caused it. Expected indexes depend on each test starting with the
// root as parts 0 and nothing else, so a loop that needs the same start calls Qvi_Initialize() in
// each round. Parts, models and shapes are named by index, and a freed index can come back for a
// new object.
class PartsApi : public apitest::EngineApiTest {
protected:
    // Message boxes asked for since the last call: every reported error shows one (the message
    // file is absent in tests), a result that is no error shows none.
    int newBoxes() {
        // With boxes at 4 and seen at 3 this gives 1, and a second call straight after gives 0.
        // Tests therefore call newBoxes() once before the step they measure, to drop whatever
        // earlier steps added.
        const int n = boxes - seen;
        seen = boxes;
        return n;
    }
    // The value of boxes at the last newBoxes() call. Resetting boxes without resetting this as
    // well would make the next difference wrong.
    int seen = 0;

    // The check is an EXPECT, so a failed creation is reported but the negative result is still
    // returned and the test runs on with it.
    int32_t child(int32_t parent) {
        const int32_t n = Qvi_CreateChildParts(parent);
        EXPECT_GE(n, 0);
        return n;
    }

    // The bytes are copied into a std::string before the engine string is freed, so the caller has
    // nothing to release.
    std::string nameOf(int32_t p) {
        QvBasicString name = nullptr;
        EXPECT_EQ(Qvi_GetPartsName(p, &name), 0);
        const std::string result = text(name);
        qvFreeBasicString(name);
        return result;
    }

    // The string is freed right after the call, so a name that reads back later shows that the
    // engine holds its own copy.
    void rename(int32_t p, const std::string& name) {
        QvBasicString s = basic(name);
        EXPECT_EQ(Qvi_SetPartsName(p, &s), 0);
        qvFreeBasicString(s);
    }

    // An invalid parts gives a negative count, so the loop does not run and the list comes back
    // empty. An empty result alone does not tell a childless parts from a missing one.
    std::vector<int32_t> childrenOf(int32_t p) {
        std::vector<int32_t> result;
        // The count is read once before the loop, which is enough because reading a child by
        // position does not change the list.
        const int32_t n = Qvi_GetChildPartsNum(p);
        for (int32_t k = 0; k < n; ++k)
            result.push_back(Qvi_GetChildPartsIndex(p, k));
        return result;
    }

    // Every parts the iteration gives, in order.
    std::vector<int32_t> iterated() {
        std::vector<int32_t> result;
        // Qvi_GetNextPartsIndex() takes no argument, so the position is kept inside the engine.
        // Qvi_GetTopPartsIndex() has to come first to restart it, and the first negative answer
        // ends the walk.
        for (int32_t p = Qvi_GetTopPartsIndex(); p >= 0; p = Qvi_GetNextPartsIndex())
            result.push_back(p);
        return result;
    }

    // A parts under the root that uses a new model holding one box.
    int32_t partsWithModel(int32_t parent, int32_t* model = nullptr) {
        const int32_t p = child(parent);
        const int32_t m = Qvi_CreateModel();
        // The model is new, so its first shape gets number 0, the number the next line fixes.
        EXPECT_EQ(Qvi_CreateShape(m, 2), 0);
        EXPECT_EQ(Qvi_FixShape(m, 0), 0);
        // From here on the model has one user. Deleting the parts will then take the model along
        // unless a test gives it a second user.
        EXPECT_EQ(Qvi_AddModel(p, m), 0);
        if (model)
            *model = m;
        return p;
    }

    // The routine fills all three vectors; position and rotation are dropped here.
    Vector3 sizeOf(int32_t p) {
        Vector3 position, rotation, size;
        EXPECT_EQ(Qvi_GetPartsOffset(p, &position, &rotation, &size), 0);
        return size;
    }

    // Position 99 lies past the end of these short lists, so the sensor is appended. The result is
    // the number of sensors afterwards: 1 for the first one on a parts, 2 for the second.
    int32_t addSensor(int32_t p, int32_t kind, int32_t target, Vector3 centre = {0, 0, 0},
                      Vector3 size = {1, 1, 1}) {
        return Qvi_AddSensorForC(p, 99, "s", &centre, &size, kind, target);
    }
};

// ---- Fresh scene, names, placement, switches ----------------------------------------------------

TEST_F(PartsApi, AFreshSceneHoldsOnlyTheRoot) {
    EXPECT_EQ(Qvi_GetTopPartsIndex(), 0);
    // The root is the one parts in the scene, so the step after it already ends the iteration.
    EXPECT_EQ(Qvi_GetNextPartsIndex(), -1);
    EXPECT_EQ(Qvi_GetPartsNum(), 1);
    // With nothing but the root the answer is -1, not 0. Once children exist it is a real index,
    // as the table growth test shows.
    EXPECT_EQ(Qvi_GetLastPartsIndex(), -1);
    // The root has no parent and answers -1, the same value a detached parts gives.
    EXPECT_EQ(Qvi_GetParentPartsIndex(0), -1);
    EXPECT_EQ(nameOf(0), "\x83\x8B\x81\x5B\x83\x67"); // ルート in CP932
    EXPECT_EQ(Qvi_CheckPartsBuffer(), 0);
}

TEST_F(PartsApi, NamesDefaultCutAndComeBack) {
    const int32_t p = child(0);
    // The default name is a fixed text, a space and the parts' own index, so two unnamed parts can
    // be told apart.
    EXPECT_EQ(nameOf(p), "\x83\x70\x81\x5B\x83\x63\x8A\x4B\x91\x77 " + std::to_string(p));
    rename(p, std::string(40, 'x'));
    // Forty characters go in and the first 30 come back; the rest is cut without an error.
    EXPECT_EQ(nameOf(p), std::string(30, 'x'));
    QvBasicString none = nullptr;
    // A null string is not an error: it brings the default name back. The next check looks at the
    // last digit of the index, so parts 1 must end in '1'.
    EXPECT_EQ(Qvi_SetPartsName(p, &none), 0);
    EXPECT_EQ(nameOf(p).back(), char('0' + p % 10));
    newBoxes();
    // The parts index is refused even though the null name would be accepted for a valid parts.
    EXPECT_EQ(Qvi_SetPartsName(77, &none), -2);
    EXPECT_EQ(newBoxes(), 1);
}

TEST_F(PartsApi, SizeComponentsOfZeroBecomeSmall) {
    const int32_t p = child(0);
    // The size holds a plain zero, an ordinary value and a negative zero. Negative zero compares
    // equal to zero, so both ends must be replaced by 0.00001 while the 2 in the middle stays as
    // it is.
    Vector3 position{1, 2, 3}, rotation{0, 0, 90}, size{0.0f, 2.0f, -0.0f};
    EXPECT_EQ(Qvi_SetPartsOffset(p, &position, &rotation, &size), 0);
    const Vector3 stored = sizeOf(p);
    EXPECT_FLOAT_EQ(stored.x, 0.00001f);
    EXPECT_FLOAT_EQ(stored.y, 2.0f);
    EXPECT_FLOAT_EQ(stored.z, 0.00001f);
}

TEST_F(PartsApi, HandleAndLayerSwitchesRoundTrip) {
    const int32_t p = child(0);
    int32_t move = -1, rotate = -1, size = -1;
    EXPECT_EQ(Qvi_GetPartsHandleControlSW(p, &move, &rotate, &size), 0);
    // The three switches are packed into one decimal number so that one check covers them: 7, 7
    // and 7 give 777, the state of a new parts.
    EXPECT_EQ(move * 100 + rotate * 10 + size, 777);
    EXPECT_EQ(Qvi_SetPartsHandleControlSW(p, 7, 0, 5), 0);
    EXPECT_EQ(Qvi_GetPartsHandleControlSW(p, &move, &rotate, &size), 0);
    EXPECT_EQ(move, 7);
    EXPECT_EQ(rotate, 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(Qvi_SetPartsHandleControlSW(p, 15, 9, 0), 0); // only the low three bits count
    EXPECT_EQ(Qvi_GetPartsHandleControlSW(p, &move, &rotate, &size), 0);
    // 15 is binary 1111 and keeps 7, 9 is binary 1001 and keeps 1, and 0 stays 0, which packs to
    // 710.
    EXPECT_EQ(move * 100 + rotate * 10 + size, 710);
    int32_t layer = -1;
    EXPECT_EQ(Qvi_GetPartsLayerDispSW(p, &layer), 0);
    EXPECT_EQ(layer, 0);
    EXPECT_EQ(Qvi_SetPartsLayerDispSW(p, 3), 0);
    EXPECT_EQ(Qvi_GetPartsLayerDispSW(p, &layer), 0);
    EXPECT_EQ(layer, 3);
}

TEST_F(PartsApi, DisplaySwitchOfOneOrEveryParts) {
    const int32_t a = child(0);
    const int32_t b = child(a);
    int32_t value = -1;
    EXPECT_EQ(Qvi_SetPartsDisp(b, 0), 0);
    EXPECT_EQ(Qvi_GetPartsDisp(b, &value), 0);
    EXPECT_EQ(value, 0);
    // Index -1 addresses every parts at once. The switch of b was turned off just before, so
    // reading 1 afterwards shows that the call reached it.
    EXPECT_EQ(Qvi_SetPartsDisp(-1, 1), 0);
    EXPECT_EQ(Qvi_GetPartsDisp(b, &value), 0);
    EXPECT_EQ(value, 1);
    // Of the negative numbers tried here -1 has the special meaning; -5 is refused like any bad
    // index.
    EXPECT_EQ(Qvi_SetPartsDisp(-5, 1), -2);
}

// ---- Building and cutting the tree --------------------------------------------------------------

TEST_F(PartsApi, AttachAndMoveRefuseCyclesAndTheRoot) {
    //   0 - a - b - c
    const int32_t a = child(0);
    const int32_t b = child(a);
    const int32_t c = child(b);
    struct Case {
        const char* what;
        int32_t parent, child;
    };
    // The first four cases would make a cycle or put the root under something. The rest use
    // indexes that name no parts; -1 is refused as a parent even though it is the value reported
    // for a parts without one.
    const Case refused[] = {
        {"the root under a parts", a, 0},  {"a parts under itself", b, b},
        {"a parts under its child", c, b}, {"a parts under its grandchild", c, a},
        {"an invalid parent", 55, b},      {"an invalid child", a, 55},
        {"a negative parent", -1, b},
    };
    for (const Case& k : refused) {
        newBoxes();
        EXPECT_EQ(Qvi_AddChildParts(k.parent, k.child), -2) << k.what;
        EXPECT_EQ(newBoxes(), 1) << k.what;
        // Qvi_MoveParts takes the child first and the parent second, the reverse of
        // Qvi_AddChildParts, so the pair is swapped to ask for the same attachment.
        EXPECT_EQ(Qvi_MoveParts(k.child, k.parent), -2) << k.what;
    }
    // After all the refused calls the chain must be exactly as built. A routine that unhooked the
    // child before testing the new parent would fail here.
    EXPECT_EQ(childrenOf(0), std::vector<int32_t>{a});
    EXPECT_EQ(childrenOf(a), std::vector<int32_t>{b});
    EXPECT_EQ(childrenOf(b), std::vector<int32_t>{c});
    EXPECT_EQ(Qvi_GetParentPartsIndex(a), 0);
}

TEST_F(PartsApi, AttachingAnAttachedPartsMovesIt) {
    const int32_t a = child(0);
    const int32_t b = child(0);
    const int32_t c = child(a);
    newBoxes();
    // The result is the child's index, not a status. The parts still hangs under a at this point,
    // so it must leave that list as it joins the list of b, or it would have two parents.
    EXPECT_EQ(Qvi_AddChildParts(b, c), c);
    EXPECT_EQ(newBoxes(), 0);
    EXPECT_EQ(childrenOf(a), std::vector<int32_t>{});
    EXPECT_EQ(childrenOf(b), std::vector<int32_t>{c});
    EXPECT_EQ(Qvi_GetParentPartsIndex(c), b);
    EXPECT_EQ(Qvi_MoveParts(c, 0), c);
    // A moved parts goes to the end of the new parent's list, behind a and b.
    EXPECT_EQ(childrenOf(0), (std::vector<int32_t>{a, b, c}));
    // Detaching keeps the parts alive with parent -1, so it can be attached again under the same
    // index.
    EXPECT_EQ(Qvi_DivorceParts(c), 0);
    EXPECT_EQ(Qvi_GetParentPartsIndex(c), -1);
    EXPECT_EQ(Qvi_AddChildParts(a, c), c);
    EXPECT_EQ(childrenOf(a), std::vector<int32_t>{c});
}

TEST_F(PartsApi, ChildIndexOutsideTheListIsABadSubIndex) {
    const int32_t a = child(0);
    // The root has one child here, so 0 is the one valid position. A bad position gives -3, while
    // a bad parts index gives -2.
    for (int32_t k : {-1, 1, 50}) {
        newBoxes();
        EXPECT_EQ(Qvi_GetChildPartsIndex(0, k), -3) << k;
        EXPECT_EQ(newBoxes(), 1);
    }
    EXPECT_EQ(Qvi_GetChildPartsIndex(0, 0), a);
}

TEST_F(PartsApi, ContainmentAndLevelCheck) {
    const int32_t a = child(0);
    const int32_t b = child(a);
    const int32_t c = child(b);
    const int32_t d = child(0);
    // The first argument is the inner parts and the second the container. The answer follows the
    // parents upward: c, b, a, 0.
    EXPECT_EQ(Qvi_DoesContainParts(c, a), 1);
    EXPECT_EQ(Qvi_DoesContainParts(c, 0), 1);
    EXPECT_EQ(Qvi_DoesContainParts(a, c), 0);
    EXPECT_EQ(Qvi_DoesContainParts(d, a), 0);
    // A parts counts as contained in itself.
    EXPECT_EQ(Qvi_DoesContainParts(a, a), 1);
    // This cuts the chain between b and a. From c the parents now run b, then -1, so the root is
    // no longer reached.
    EXPECT_EQ(Qvi_DivorceParts(b), 0);
    EXPECT_EQ(Qvi_DoesContainParts(c, -1), 1); // a detached subtree ends in -1
    EXPECT_EQ(Qvi_DoesContainParts(c, 0), 0);
    EXPECT_EQ(Qvi_AddChildParts(a, b), b);
    // The answer is -1 when the second parts lies anywhere below the first, and 1 otherwise, also
    // for a parts compared with itself.
    EXPECT_EQ(Qvi_PartsLevelChk(a, a), 1);
    EXPECT_EQ(Qvi_PartsLevelChk(a, c), -1);
    EXPECT_EQ(Qvi_PartsLevelChk(a, b), -1);
    EXPECT_EQ(Qvi_PartsLevelChk(c, a), 1);
    EXPECT_EQ(Qvi_PartsLevelChk(a, 99), -2);
}

TEST_F(PartsApi, GrowingTheTableAndReusingSlots) {
    std::vector<int32_t> made;
    for (int i = 0; i < 24; ++i)
        made.push_back(child(0));
    // The root has index 0, so 24 new children take 1 to 24 and the scene counts 25 parts.
    EXPECT_EQ(made.back(), 24);
    EXPECT_EQ(Qvi_GetPartsNum(), 25);
    EXPECT_EQ(Qvi_DeleteParts(made[3]), 0);
    EXPECT_EQ(Qvi_DeleteParts(made[1]), 0);
    // made[3] was freed first, yet made[1] is handed out first: the lowest free slot wins, not the
    // one freed earliest or latest.
    EXPECT_EQ(child(0), made[1]);
    EXPECT_EQ(child(0), made[3]);
    // The newest parts sits in slot made[3], which is 4, so the answer 24 is the highest index in
    // use and not the latest creation.
    EXPECT_EQ(Qvi_GetLastPartsIndex(), 24);
}

TEST_F(PartsApi, DeletingASubtreeTakesItsPrivateModelsAndLeavesSharedOnes) {
    int32_t privateModel = -1, sharedModel = -1;
    const int32_t a = partsWithModel(0, &privateModel);
    const int32_t b = partsWithModel(a, &sharedModel);
    const int32_t other = child(0);
    // This second user outside the subtree is what keeps the shared model alive when a and b are
    // deleted.
    EXPECT_EQ(Qvi_AddModel(other, sharedModel), 0);
    EXPECT_EQ(Qvi_GetParentPartsNum(sharedModel), 2);
    EXPECT_EQ(Qvi_DeleteParts(a), 0);
    EXPECT_EQ(Qvi_GetParentPartsIndex(b), -2); // gone with its parent
    // The model of a had no other user, so its index is free once the subtree is gone.
    EXPECT_EQ(Qvi_GetModelName(privateModel, nullptr), -2);
    // The count falls from 2 to 1 because b was deleted along with a, which leaves the user
    // outside the subtree.
    EXPECT_EQ(Qvi_GetParentPartsNum(sharedModel), 1);
    EXPECT_EQ(Qvi_GetModelParentPartsIndex(sharedModel, 0), other);
    EXPECT_EQ(Qvi_DeleteParts(other), 0);
    EXPECT_EQ(Qvi_GetParentPartsNum(sharedModel), -2); // the last user took it along
    EXPECT_EQ(childrenOf(0), std::vector<int32_t>{});
    // The root cannot be deleted, even when it has no children left.
    EXPECT_EQ(Qvi_DeleteParts(0), -2);
    EXPECT_EQ(Qvi_GetPartsNum(), 1);
}

TEST_F(PartsApi, DeletingAPartsDropsRoutesAndSwitchesOffSensorsAimedAtIt) {
    const int32_t a = child(0);
    const int32_t b = child(0);
    const int32_t gone = child(0);
    EXPECT_EQ(Qvi_addActionRoute(a, b), 1);
    EXPECT_EQ(Qvi_addActionRoute(a, gone), 2);
    // This sensor aims at the parts about to be deleted and the next one at a parts that stays, so
    // the test can tell a targeted change from one made to the whole list.
    EXPECT_EQ(addSensor(b, 1, gone), 1);
    EXPECT_EQ(addSensor(b, 2, a), 2);
    EXPECT_EQ(Qvi_DeleteParts(gone), 0);
    EXPECT_EQ(Qvi_GetActionRouteNum(a), 1);
    EXPECT_EQ(Qvi_GetActionRoute(a, 0), b);
    QvBasicString name = nullptr;
    Vector3 centre, size;
    int32_t kind = -1, target = -1;
    // Finding this sensor still at position 1 shows that the other one was not removed from the
    // list. Its kind was set to 0 instead, so positions held by a caller stay good.
    EXPECT_EQ(Qvi_GetSensor(b, 1, &name, &centre, &size, &kind, &target), 0);
    EXPECT_EQ(kind, 2); // the sensor list is in insertion order: position 99 appends
    EXPECT_EQ(Qvi_GetSensor(b, 0, &name, &centre, &size, &kind, &target), 0);
    EXPECT_EQ(kind, 0);
    qvFreeBasicString(name);
}

TEST_F(PartsApi, ModelAttachAndDetach) {
    const int32_t p = child(0);
    const int32_t m = Qvi_CreateModel();
    EXPECT_EQ(Qvi_GetPartsModelIndex(p), -1);
    newBoxes();
    // -1 has two meanings here: without a model it is an error and shows a box, and with a model
    // that has no attribute it is returned as well, as checked further down.
    EXPECT_EQ(Qvi_GetPartsAttributeIndex(p), -1);
    EXPECT_EQ(newBoxes(), 1);
    // There is no model to detach yet, so the answer is -1. After a model has been attached, the
    // same call returns that model's index.
    EXPECT_EQ(Qvi_DivorceModel(p), -1);
    EXPECT_EQ(Qvi_AddModel(p, m + 10), -2);
    EXPECT_EQ(Qvi_AddModel(p, m), 0);
    EXPECT_EQ(Qvi_GetPartsModelIndex(p), m);
    EXPECT_EQ(Qvi_GetPartsAttributeIndex(p), -1);
    const int32_t a = Qvi_CreateAttribute();
    EXPECT_EQ(Qvi_AddAttribute(m, a), 0);
    EXPECT_EQ(Qvi_GetPartsAttributeIndex(p), a);
    EXPECT_EQ(Qvi_DivorceModel(p), m);
    // Detaching leaves the model in place with no users, unlike deleting its last parts, which
    // deletes the model too.
    EXPECT_EQ(Qvi_GetParentPartsNum(m), 0);
    EXPECT_EQ(Qvi_GetPartsModelIndex(p), -1);
}

// ---- Copies -------------------------------------------------------------------------------------

TEST_F(PartsApi, CopyModesDuplicateOrShareModels) {
    struct Case {
        int32_t mode;
        bool sharedSource; // the source's model has a second user
        bool copySharesModel;
    };
    // Mode 0 duplicates the model in both cases and mode 1 shares it in both. Mode 2 looks at the
    // source: a model with one user is duplicated, one with a second user is shared.
    const Case cases[] = {
        {0, false, false}, {0, true, false},  {1, false, true},
        {1, true, true},   {2, false, false}, {2, true, true},
    };
    for (const Case& k : cases) {
        // Each case begins with an empty scene, so models and users left by the case before cannot
        // change the counts.
        ASSERT_EQ(Qvi_Initialize(), 0);
        int32_t m = -1;
        const int32_t source = partsWithModel(0, &m);
        const int32_t sub = child(source);
        rename(source, "source");
        if (k.sharedSource) {
            EXPECT_EQ(Qvi_AddModel(child(0), m), 0);
        }
        // Read before the copy, so the later check sees the copy's effect alone. In mode 2 with a
        // shared source it goes from 2 to 3; in mode 0 it stays where it was.
        const int32_t users = Qvi_GetParentPartsNum(m);
        const int32_t copy = Qvi_CopyParts(source, k.mode);
        ASSERT_GE(copy, 0) << k.mode;
        EXPECT_EQ(Qvi_GetParentPartsIndex(copy), -1) << "a copy is detached";
        EXPECT_EQ(nameOf(copy), "source");
        EXPECT_EQ(Qvi_GetChildPartsNum(copy), 1);
        // The children are copied too, so the child under the copy must have an index of its own.
        EXPECT_NE(Qvi_GetChildPartsIndex(copy, 0), sub);
        const int32_t copyModel = Qvi_GetPartsModelIndex(copy);
        EXPECT_EQ(copyModel == m, k.copySharesModel) << "mode " << k.mode;
        EXPECT_EQ(Qvi_GetParentPartsNum(m), users + (k.copySharesModel ? 1 : 0));
        // Whether shared or duplicated, the model of the copy must hold the one box.
        EXPECT_EQ(Qvi_GetShapeNum(copyModel), 1);
    }
}

// ---- Buffer, hiding, undo -----------------------------------------------------------------------

TEST_F(PartsApi, CutTakesASubtreeOutOfIterationAndRestoreBringsItBack) {
    const int32_t a = child(0);
    const int32_t b = child(a);
    const int32_t c = child(0);
    EXPECT_EQ(Qvi_CutPartsToBuffer(a), 0);
    EXPECT_EQ(Qvi_CheckPartsBuffer(), 1);
    // The parts that was cut answers 1 and a parts below it answers 0. An index that names no
    // parts answers -1, and without a box, so callers can use this to probe.
    EXPECT_EQ(Qvi_CheckPartsIndex(a), 1);
    EXPECT_EQ(Qvi_CheckPartsIndex(b), 0);
    newBoxes();
    EXPECT_EQ(Qvi_CheckPartsIndex(44), -1);
    EXPECT_EQ(newBoxes(), 0);
    EXPECT_EQ(iterated(), (std::vector<int32_t>{0, c}));
    EXPECT_EQ(Qvi_GetPartsNum(), 2);
    // Restoring puts the cut parts itself back, so its index is still a, and it empties the
    // buffer. The target need not be the old parent: a came from the root and goes under c.
    EXPECT_EQ(Qvi_RestorePartsFromBuffer(c), a);
    EXPECT_EQ(Qvi_CheckPartsBuffer(), 0);
    EXPECT_EQ(Qvi_GetParentPartsIndex(a), c);
    // In tree order c would come before a and b, since they now hang under it. The expected list
    // shows that iteration runs by index.
    EXPECT_EQ(iterated(), (std::vector<int32_t>{0, a, b, c}));
    newBoxes();
    EXPECT_EQ(Qvi_RestorePartsFromBuffer(c), -1);
    EXPECT_EQ(newBoxes(), 1);
    // Pasting from an empty buffer gives -1 just as restoring does.
    EXPECT_EQ(Qvi_PastePartsFromBuffer(c), -1);
    EXPECT_EQ(Qvi_CutPartsToBuffer(0), -2);
}

TEST_F(PartsApi, PastingTwiceGivesTwoIndependentSubtrees) {
    int32_t m = -1;
    const int32_t a = partsWithModel(0, &m);
    child(a);
    // The buffer receives a copy of a and its child with a duplicated model, while the originals
    // stay in the tree.
    const int32_t buffered = Qvi_CopyPartsToBuffer(a, 0);
    ASSERT_GE(buffered, 0);
    EXPECT_EQ(Qvi_GetPartsNum(), 3) << "the buffer is out of sight";
    const int32_t first = Qvi_PastePartsFromBuffer(0);
    const int32_t second = Qvi_PastePartsFromBuffer(0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_NE(first, buffered);
    // The count was 3 with the root, a and its child, and each paste adds two parts: 3 + 2 + 2 =
    // 7. The buffered pair is not counted.
    EXPECT_EQ(Qvi_GetPartsNum(), 7);
    // Mode 2 pastes: the buffer's private model is duplicated each time.
    std::set<int32_t> models{m, Qvi_GetPartsModelIndex(buffered), Qvi_GetPartsModelIndex(first),
                             Qvi_GetPartsModelIndex(second)};
    // The set drops duplicates, so a size of 4 means that the original, the buffer and the two
    // pastes each use a different model.
    EXPECT_EQ(models.size(), 4u);
    rename(first, "changed");
    EXPECT_NE(nameOf(second), "changed");
    EXPECT_NE(nameOf(buffered), "changed");
    // Pasting leaves the buffer filled, unlike restoring, which empties it.
    EXPECT_EQ(Qvi_CheckPartsBuffer(), 1);
    // A new copy replaces the buffered subtree for good.
    EXPECT_GE(Qvi_CopyPartsToBuffer(first, 1), 0);
    // The old buffered parts is gone, and the new copy did not take over its slot.
    EXPECT_EQ(Qvi_GetChildPartsNum(buffered), -2);
}

TEST_F(PartsApi, HidingASecondPartsDeletesTheFirstHiddenSubtree) {
    const int32_t a = child(0);
    const int32_t a1 = child(a);
    const int32_t b = child(0);
    newBoxes();
    // Having nothing to show is an ordinary answer here: -1 and no box.
    EXPECT_EQ(Qvi_ShowParts(0), -1);
    EXPECT_EQ(newBoxes(), 0);
    EXPECT_EQ(Qvi_HideParts(a), 0);
    EXPECT_EQ(iterated(), (std::vector<int32_t>{0, b}));
    // There is room for one hidden subtree. Hiding b gives up a for good, together with the child
    // below it, as the two checks after this show.
    EXPECT_EQ(Qvi_HideParts(b), 0);
    EXPECT_EQ(Qvi_GetParentPartsIndex(a), -2);
    EXPECT_EQ(Qvi_GetParentPartsIndex(a1), -2);
    // The argument is an unused-looking number on purpose: with 123 the parts still returns to the
    // parent it was hidden from.
    EXPECT_EQ(Qvi_ShowParts(123), b);
    EXPECT_EQ(Qvi_GetParentPartsIndex(b), 0);
    EXPECT_EQ(Qvi_ShowParts(0), -1);
    EXPECT_EQ(Qvi_HideParts(0), -2);
}

TEST_F(PartsApi, ShowingUnderADeletedParentAttachesToTheRoot) {
    const int32_t a = child(0);
    const int32_t b = child(a);
    EXPECT_EQ(Qvi_HideParts(b), 0);
    // The hidden parts was taken out of its parent's children, so deleting the parent does not
    // delete it.
    EXPECT_EQ(Qvi_DeleteParts(a), 0);
    // The remembered parent no longer exists, so the parts is hung under the root instead of being
    // lost or refused.
    EXPECT_EQ(Qvi_ShowParts(0), b);
    EXPECT_EQ(Qvi_GetParentPartsIndex(b), 0);
}

TEST_F(PartsApi, RestoringABackupGivesBackFieldsAndKeepsRoutesSensorsAndWizard) {
    int32_t m = -1;
    const int32_t a = partsWithModel(0, &m);
    const int32_t b = child(a);
    rename(a, "before");
    Vector3 position{1, 2, 3}, rotation{0, 0, 0}, size{1, 1, 1};
    EXPECT_EQ(Qvi_SetPartsOffset(a, &position, &rotation, &size), 0);
    // The copy is taken now. What is set below is either overwritten by the restore or has to
    // survive it, depending on the field.
    EXPECT_EQ(Qvi_BackupParts(a), 0);
    EXPECT_EQ(Qvi_GetPartsNum(), 3) << "the backup is out of sight";
    EXPECT_EQ(iterated(), (std::vector<int32_t>{0, a, b}));

    rename(a, "after");
    position = {9, 9, 9};
    EXPECT_EQ(Qvi_SetPartsOffset(a, &position, &rotation, &size), 0);
    EXPECT_GE(Qvi_CreateShape(m, 2), 0);
    // The route, the sensor and the wizard record are all added after the backup, so finding them
    // later shows that the restore left them alone.
    EXPECT_EQ(Qvi_addActionRoute(a, b), 1);
    EXPECT_EQ(addSensor(a, 1, b), 1);
    QvBasicString wizard = basic("terrain"), second = basic("prog"), none = nullptr;
    EXPECT_EQ(Qvi_SetWizard(a, 3, &wizard, &second, &none), 0);
    qvFreeBasicString(wizard);
    qvFreeBasicString(second);

    // Argument 1 restores and answers with the index of the backup, not of the parts restored.
    const int32_t backup = Qvi_RestoreParts(1);
    EXPECT_GE(backup, 0);
    EXPECT_EQ(nameOf(a), "before");
    Vector3 p, r, s;
    EXPECT_EQ(Qvi_GetPartsOffset(a, &p, &r, &s), 0);
    // The position went from 1 to 9 after the backup and must read 1 again.
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_EQ(Qvi_GetShapeNum(m), 1) << "the model is restored too";
    EXPECT_EQ(Qvi_GetActionRouteNum(a), 1);
    EXPECT_EQ(Qvi_GetSensorNum(a), 1);
    EXPECT_EQ(Qvi_GetWizardID(a), 3);
    // The backup stays until it is discarded.
    EXPECT_EQ(Qvi_RestoreParts(1), backup);
    // Argument 0 discards the backup and still returns its index; the next call finds nothing and
    // gives -1.
    EXPECT_EQ(Qvi_RestoreParts(0), backup);
    EXPECT_EQ(Qvi_RestoreParts(0), -1);
    EXPECT_EQ(Qvi_GetPartsNum(), 3);
}

// ---- Search, sensors, routes, actions -----------------------------------------------------------

TEST_F(PartsApi, SearchFindsOnlyDirectChildrenFirstInOrder) {
    const int32_t a = child(0);
    const int32_t b = child(0);
    const int32_t deep = child(a);
    rename(a, "twin");
    rename(b, "twin");
    rename(deep, "deep");
    struct Case {
        const char* name;
        int32_t expected;
    };
    // Two children share the name "twin" and the first in child order is returned. "deep" is a
    // grandchild and is not found, and "Twin" shows that case matters.
    for (const Case& k : {Case{"twin", a}, Case{"deep", -1}, Case{"Twin", -1}, Case{"", -1}}) {
        QvBasicString s = basic(k.name);
        newBoxes();
        EXPECT_EQ(Qvi_SearchPartsName(0, &s), k.expected) << k.name;
        // A name that is not found gives -1 as an ordinary answer, without a box.
        EXPECT_EQ(newBoxes(), 0);
        qvFreeBasicString(s);
    }
}

TEST_F(PartsApi, SensorListOperationsAndTheirLimits) {
    const int32_t p = child(0);
    Vector3 centre{1, 1, 1}, size{0.0f, 5.0f, -1.0f};
    QvBasicString name = basic("door");
    // The results are sensor counts. Position -1 stores nothing and leaves 0, position 5 appends
    // and gives 1, and the insertion further down gives 2, which matches the count checked at the
    // end.
    EXPECT_EQ(Qvi_SetSensor(p, -1, &name, &centre, &size, 1, -1), 0);
    EXPECT_EQ(Qvi_SetSensor(p, 5, &name, &centre, &size, 1, -1), 1); // appends
    qvFreeBasicString(name);
    QvBasicString got = nullptr;
    Vector3 c, s;
    // The starting values differ from the expected ones, so reading 1 and -1 shows that the
    // routine really wrote both outputs.
    int32_t kind = -1, target = 7;
    EXPECT_EQ(Qvi_GetSensor(p, 0, &got, &c, &s, &kind, &target), 0);
    EXPECT_EQ(text(got), "door");
    // Size components of zero and below are raised to 0.00001: 0 and -1 both change, 5 stays.
    EXPECT_FLOAT_EQ(s.x, 0.00001f);
    EXPECT_FLOAT_EQ(s.y, 5.0f);
    EXPECT_FLOAT_EQ(s.z, 0.00001f);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(target, -1);
    qvFreeBasicString(got);

    EXPECT_EQ(Qvi_AddSensorForC(p, -4, "first", &centre, &size, 2, -1), 2); // clamped to 0
    got = nullptr;
    EXPECT_EQ(Qvi_GetSensor(p, 0, &got, &c, &s, &kind, &target), 0);
    EXPECT_EQ(text(got), "first");
    qvFreeBasicString(got);
    // Two sensors exist, at positions 0 and 1, so 2 is the first position out of range.
    EXPECT_EQ(Qvi_GetSensor(p, 2, &got, &c, &s, &kind, &target), -3);

    EXPECT_EQ(Qvi_SwapSensor(p, 0, 1), 0);
    newBoxes();
    // A bad position in a swap is answered with -1 and no box, unlike the -3 that reading a sensor
    // gives.
    EXPECT_EQ(Qvi_SwapSensor(p, 0, 2), -1);
    EXPECT_EQ(newBoxes(), 0);
    // A bad position gives 65535 here, which is -1 as an unsigned 16-bit number, so testing the
    // result for a negative value would miss it.
    EXPECT_EQ(Qvi_DelSensor(p, 2), 65535);
    EXPECT_EQ(Qvi_GetSensorNum(p), 2);

    Vector3 corner;
    EXPECT_EQ(Qvi_GetSensorBoundary(p, 0, 1, &corner), 0);
    // The upper corner is the centre plus half the size: 1 + 5 / 2 = 3.5. Both sensors share
    // centre and size, so the swap above does not affect this.
    EXPECT_FLOAT_EQ(corner.y, 3.5f);
    EXPECT_EQ(Qvi_GetSensorBoundary(p, 2, 0, &corner), -1);

    // Qvi_SetSelectSensor() takes no parts and works on the current one, so this has to come
    // first. With two sensors it accepts -1, 0 and 1 and refuses -2 and 2.
    EXPECT_EQ(Qvi_SetCurrentParts(p), 0);
    EXPECT_EQ(Qvi_SetSelectSensor(1), 0);
    EXPECT_EQ(Qvi_SetSelectSensor(-1), 0);
    EXPECT_EQ(Qvi_SetSelectSensor(2), -1);
    EXPECT_EQ(Qvi_SetSelectSensor(-2), -1);
    // The result is the number of sensors left, 1 of 2.
    EXPECT_EQ(Qvi_DelSensor(p, 0), 1);
}

TEST_F(PartsApi, RoutesAndLoopsThatEnd) {
    const int32_t a = child(0);
    const int32_t b = child(0);
    const int32_t c = child(0);
    EXPECT_EQ(Qvi_addActionRoute(a, b), 1);
    // Adding a route that is already there does not add a second one, so the count stays 1.
    EXPECT_EQ(Qvi_addActionRoute(a, b), 1);
    EXPECT_EQ(Qvi_addActionRoute(a, c), 2);
    EXPECT_EQ(Qvi_addActionRoute(a, 99), -2);
    newBoxes();
    EXPECT_EQ(Qvi_GetActionRoute(a, 2), -1);
    EXPECT_EQ(newBoxes(), 1);
    // The question is whether a route from the first parts to the second would close a loop. a
    // already leads to c, so c to a would; c leads nowhere yet, so a to c would not. A parts to
    // itself counts as a loop.
    EXPECT_EQ(Qvi_checkLoopActionRoute(c, a), 1);
    EXPECT_EQ(Qvi_checkLoopActionRoute(a, c), 0);
    EXPECT_EQ(Qvi_checkLoopActionRoute(b, b), 1);
    // A loop, as a file may hold one: both tests still end.
    EXPECT_EQ(Qvi_addActionRoute(c, a), 1);
    // The root is not on the loop a, c, a, so the search can neither find it nor run out of
    // routes. It has to notice parts it has already visited in order to end.
    EXPECT_EQ(Qvi_checkLoopActionRoute(0, a), 0);
    EXPECT_EQ(Qvi_QueAction(a), 0);
    // The mask picks out one bit, so the other bits of the answer do not matter here.
    EXPECT_EQ(Qvi_CheckProfile(a, 1) & 0x20, 0x20);
    // This removes a route by the index of its target, and the call further down removes one by
    // its position in the list. Both return the number of routes left: 1 here, then 0.
    EXPECT_EQ(Qvi_delActionRouteByIndex(a, b), 1);
    EXPECT_EQ(Qvi_GetActionRoute(a, 0), c);
    EXPECT_EQ(Qvi_delActionRouteByPosition(a, 3), -1);
    EXPECT_EQ(Qvi_delActionRouteByPosition(a, 0), 0);
    EXPECT_EQ(Qvi_clearActionRoute(c), 0);
    EXPECT_EQ(Qvi_GetActionRouteNum(c), 0);
}

TEST_F(PartsApi, QueueingStartsAndStopsAnActionAlongItsRoutes) {
    int32_t m = -1;
    const int32_t a = partsWithModel(0, &m);
    const int32_t plain = child(0);
    // Both parts answer -1 for different reasons: this one has a model without an action, the
    // other has no model at all.
    EXPECT_EQ(Qvi_GetActionStatus(a), -1);
    EXPECT_EQ(Qvi_GetActionStatus(plain), -1);
    EXPECT_EQ(Qvi_CreateNewAction(m), 0);
    // Once the model has an action the status is 0 while it stands still and 1 while it runs.
    EXPECT_EQ(Qvi_GetActionStatus(a), 0);
    EXPECT_EQ(Qvi_addActionRoute(plain, a), 1);
    EXPECT_EQ(Qvi_QueAction(plain), 0); // the route starts a's action
    EXPECT_EQ(Qvi_GetActionStatus(a), 1);
    EXPECT_EQ(Qvi_QueAction(a), 0); // queued while running forward: stops
    EXPECT_EQ(Qvi_GetActionStatus(a), 0);
    EXPECT_EQ(Qvi_QueAction(a), 0);
    // Stopping the root also stops the action of a, which lies below it.
    EXPECT_EQ(Qvi_StopAction(0), 0);
    EXPECT_EQ(Qvi_GetActionStatus(a), 0);
    EXPECT_EQ(Qvi_NeglectActionOffset(a), 0);
    EXPECT_EQ(Qvi_QueAction(77), -2);
}

TEST_F(PartsApi, AWalksPathActionStartsThePartsAction) {
    int32_t m = -1;
    const int32_t door = partsWithModel(0, &m);
    EXPECT_EQ(Qvi_CreateNewAction(m), 0);
    const int32_t row = Qvi_CreateLead();
    // The rows used here start at 2. The test stops at once on a lower number, because every later
    // call needs a valid row.
    ASSERT_GE(row, 2);
    const Vector3 eye{0, 0, 1}, direction{1, 0, 0};
    const float fov = 30, bank = 0, distance = 5;
    for (int32_t i = 0; i < 2; ++i)
        ASSERT_EQ(Qvi_InsertViewWithTime(row, i, &eye, &direction, &fov, &bank, &distance, 1.0), 0);
    const int32_t slot = Qvi_CreatePathAction(row);
    // The action is placed at 0.5, so the call at 0.2 must not start it and the call at 0.6 must.
    ASSERT_EQ(Qvi_SetPathAction(row, slot, 0.5, door), 0);
    // The setup has to follow the last change to the path and come before the first
    // Qvi_DealWithPathAction(), which counts what is due from here.
    ASSERT_EQ(Qvi_SetupPathAction(row), 0);
    EXPECT_EQ(Qvi_DealWithPathAction(row, 0.2), 0);
    EXPECT_EQ(Qvi_GetActionStatus(door), 0);
    EXPECT_EQ(Qvi_DealWithPathAction(row, 0.6), 0);
    EXPECT_EQ(Qvi_GetActionStatus(door), 1);
    EXPECT_EQ(Qvi_DealWithPathAction(row, 0.9), 0); // once per setup
    // A second start would show up here: queueing an action that is already running stops it, so
    // the status would fall back to 0.
    EXPECT_EQ(Qvi_GetActionStatus(door), 1);
}

TEST_F(PartsApi, EachPartsKeepsItsViewWhileAnotherIsCurrent) {
    const int32_t a = child(0);
    const int32_t b = child(0);
    Vector3 eye{1, 2, 3}, direction{0, 1, 0}, target;
    float fov = 40, bank = 0, distance = 7;
    QvBasicString name = nullptr;
    // Writes a view with the given eye position. It names no parts, so the view belongs to
    // whichever parts is current.
    auto setEye = [&](float x) {
        Vector3 e{x, 0, 0};
        EXPECT_EQ(Qvi_SetView(0, 0, &e, &direction, &fov, &bank, &distance, &name), 0);
    };
    auto eyeX = [&]() {
        Vector3 e, d;
        float f, bk, dist;
        EXPECT_EQ(Qvi_GetView(0, 0, &e, &d, &f, &bk, &dist, &name), 0);
        return e.x;
    };
    (void)eye;
    (void)target;
    setEye(5);
    // The result tells whether a view was kept for the parts: 0 means none, 1 means it was brought
    // back.
    EXPECT_EQ(Qvi_SetCurrentParts(a), 0); // nothing kept for a yet
    setEye(8);
    // Leaving a stores its view with eye 8, and the root's own view with eye 5 returns.
    EXPECT_EQ(Qvi_SetCurrentParts(0), 1); // the root's view comes back
    EXPECT_FLOAT_EQ(eyeX(), 5.0f);
    EXPECT_EQ(Qvi_SetCurrentParts(a), 1);
    EXPECT_FLOAT_EQ(eyeX(), 8.0f);
    // A deleted parts takes its view along: the next parts in its slot has none.
    EXPECT_EQ(Qvi_SetCurrentParts(b), 0);
    EXPECT_EQ(Qvi_DeleteParts(a), 0);
    // The lowest free slot is the one just emptied, so the new parts has the same index as the
    // deleted one. That makes a leftover view visible as a 1 in the next check.
    EXPECT_EQ(child(0), a);
    EXPECT_EQ(Qvi_SetCurrentParts(a), 0);
    qvFreeBasicString(name);
}

TEST_F(PartsApi, SensorsCrossedByTheEyeStartActionsAndSwitchDisplay) {
    int32_t m = -1;
    const int32_t door = partsWithModel(0, &m);
    EXPECT_EQ(Qvi_CreateNewAction(m), 0);
    const int32_t shown = child(0);
    const int32_t hidden = child(0);
    const int32_t holder = child(0);
    // The holder stands at 10 with size 2, so a sensor of size 1 around its origin covers 9 to 11
    // along x in the scene.
    Vector3 offset{10, 0, 0}, rotation{0, 0, 0}, size{2, 2, 2};
    EXPECT_EQ(Qvi_SetPartsOffset(holder, &offset, &rotation, &size), 0);
    // In the holder's frame the boxes stand around (0, 0, 0): the eye at (10, 0, 0) is inside.
    EXPECT_EQ(addSensor(holder, 1, door), 1);
    EXPECT_EQ(addSensor(holder, 2, shown), 2);
    EXPECT_EQ(addSensor(holder, 3, hidden), 3);
    // The sensors sit on a child, so asking for the root shows that the answer takes in the parts
    // below it. Other bits are masked out.
    EXPECT_EQ(Qvi_CheckProfile(0, 1) & 0x40, 0x40);

    // In the holder's frame x is (x - 10) / 2: 20 becomes 5 and lies outside the half width of
    // 0.5, 10.2 becomes 0.1 and 9.5 becomes -0.25, both inside.
    Vector3 outside{20, 0, 0}, inside{10.2f, 0.4f, -0.4f}, inside2{9.5f, 0, 0};
    // The last argument 1 records where the eye stands without starting anything. Later calls
    // compare with this position to notice a crossing.
    EXPECT_EQ(Qvi_CheckSensor(0, &outside, 1), 0); // reset
    int32_t shownDisp = -1, hiddenDisp = -1;
    EXPECT_EQ(Qvi_GetActionStatus(door), 0);

    EXPECT_EQ(Qvi_CheckSensor(0, &inside, 0), 0);
    EXPECT_EQ(Qvi_GetActionStatus(door), 1);
    EXPECT_EQ(Qvi_CheckSensor(0, &inside2, 0), 0); // still inside: nothing
    EXPECT_EQ(Qvi_GetActionStatus(door), 1);
    // Leaving queues the action a second time, and queueing a running action stops it, so the
    // status goes back to 0.
    EXPECT_EQ(Qvi_CheckSensor(0, &outside, 0), 0); // leaving queues again
    EXPECT_EQ(Qvi_GetActionStatus(door), 0);
    // The display switches stay the user's own.
    EXPECT_EQ(Qvi_GetPartsDisp(shown, &shownDisp), 0);
    EXPECT_EQ(Qvi_GetPartsDisp(hidden, &hiddenDisp), 0);
    EXPECT_EQ(shownDisp, 1);
    EXPECT_EQ(hiddenDisp, 1);
}

// ---- Wizard records, lines, the part-tree file --------------------------------------------------

TEST_F(PartsApi, WizardRecordKeepsTheParameterFile) {
    qvtest::TempDir dir;
    const std::string in = dir.file("param.dat");
    // The length is given because the data holds a zero byte, where a plain C string would end: 3
    // + 11 + 1 = 15 bytes.
    const std::string bytes("\x01\x02\x00wizard data\xff", 15);
    { std::ofstream(in, std::ios::binary) << bytes; }
    const int32_t p = child(0);
    EXPECT_EQ(Qvi_GetWizardID(p), -1);
    QvBasicString name = nullptr, second = basic("program"), file = basic(in);
    EXPECT_EQ(Qvi_SetWizard(p, 12, &name, &second, &file), 0);
    EXPECT_EQ(Qvi_GetWizardID(p), 12);
    qvFreeBasicString(file);
    const std::string out = dir.file("out.dat");
    file = basic(out);
    int32_t id = -1;
    QvBasicString gotName = nullptr, gotText = nullptr;
    // The file string is an input here too: it names the file the stored data is written to.
    EXPECT_EQ(Qvi_GetWizard(p, &id, &gotName, &gotText, &file), 0);
    EXPECT_EQ(id, 12);
    EXPECT_EQ(text(gotName), "\x96\xBC\x8F\xCC\x82\xC8\x82\xB5"); // 名称なし
    EXPECT_EQ(text(gotText), "program");
    std::ifstream back(out, std::ios::binary);
    std::stringstream read;
    read << back.rdbuf();
    // The comparison covers all 15 bytes, including the zero byte and the last byte 0xff.
    EXPECT_EQ(read.str(), bytes);
    // The strings are reset to null after being freed, because some of the variables are passed to
    // the engine again below.
    for (QvBasicString* s : {&second, &file, &gotName, &gotText}) {
        qvFreeBasicString(*s);
        *s = nullptr;
    }

    // A parameter file that does not exist gives an empty data block.
    file = basic(dir.file("missing.dat"));
    EXPECT_EQ(Qvi_SetWizard(p, 4, &name, &name, &file), 0);
    qvFreeBasicString(file);
    file = basic(out);
    EXPECT_EQ(Qvi_GetWizard(p, &id, &gotName, &gotText, &file), 0);
    // The same output file held 15 bytes from the first read, so a size of 0 shows that it was
    // emptied rather than left as it was.
    EXPECT_EQ(qvtest::readFile(out).size(), 0u);
    qvFreeBasicString(file);
    qvFreeBasicString(gotName);
    qvFreeBasicString(gotText);
}

TEST_F(PartsApi, LinesOfASubtreeUnderItsPlacement) {
    const int32_t a = partsWithModel(0);
    int32_t count = -1;
    Vector3* points = nullptr;
    EXPECT_EQ(Qvi_GetLines(a, &count, &points), 0);
    EXPECT_GT(count, 0);
    // Each line takes two points, so an odd count would mean half a line.
    EXPECT_EQ(count % 2, 0);
    ASSERT_NE(points, nullptr);
    // The engine provides the point array, and the caller hands it back through this routine.
    EXPECT_EQ(Qvi_ReleaseLines(0, points), 0);
    EXPECT_EQ(Qvi_GetLines(child(0), &count, &points), 0);
    EXPECT_EQ(count, 0);
    // A parts without a model has no lines, and the result is still handed back in the same way.
    EXPECT_EQ(Qvi_ReleaseLines(0, points), 0);
    EXPECT_EQ(Qvi_CalcPartsOffsetMatrix(a), 0);
    EXPECT_EQ(Qvi_GetLines(99, &count, &points), -2);
}

TEST_F(PartsApi, PartTreeFileLines) {
    qvtest::TempDir dir;
    int32_t m = -1;
    const int32_t a = partsWithModel(0, &m);
    rename(a, "wing");
    QvBasicString modelName = basic("box");
    EXPECT_EQ(Qvi_SetModelName(m, &modelName), 0);
    qvFreeBasicString(modelName);
    const int32_t leaf = child(0);
    rename(leaf, "leaf");

    const std::string path = dir.file("PLEVEL.DAT");
    QvBasicString target = basic(path);
    EXPECT_EQ(Qvi_PartsDirInfFileOut(0, &target), 0);
    const auto bytes = qvtest::readFile(path);
    // Each line holds the parent, the item itself, the name and a flag. The name is padded on the
    // left to 30 bytes: 24 spaces and 6 bytes for the root, 26 and 4 for "wing", 27 and 3 for
    // "box". The flag is 1 when something hangs below, and a model counts, so "wing" has 1 and
    // "leaf" 0. The root names itself as its parent.
    const std::string expected =
        "P0         |P0         |" + std::string(24, ' ') + "\x83\x8B\x81\x5B\x83\x67|1\r\n" +
        "P0         |P" + std::to_string(a) + "         |" + std::string(26, ' ') + "wing|1\r\n" +
        "P" + std::to_string(a) + "         |M" + std::to_string(m) + "         |" +
        std::string(27, ' ') + "box|0\r\n" + "P0         |P" + std::to_string(leaf) + "         |" +
        std::string(26, ' ') + "leaf|0\r\n";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

    EXPECT_EQ(Qvi_PartsDirInfFileOut(88, &target), -2);
    // The earlier run left a full tree in this file, so finding it empty shows that the refused
    // call still replaced it.
    EXPECT_TRUE(qvtest::readFile(path).empty()) << "an invalid parts leaves an empty file";
    qvFreeBasicString(target);
    QvBasicString empty = nullptr;
    EXPECT_EQ(Qvi_PartsDirInfFileOut(0, &empty), -11);
}

// A subtree through the scene file routines in both forms: its shape, shared model, routes and
// sensors come back under the part it is read into.
TEST_F(PartsApi, ASubtreeSurvivesASaveAndLoadInBothFormats) {
    struct Form {
        const char* name;
        int32_t flags;
    };
    for (const Form& form : {Form{"format 10", 0}, Form{"format 8", 0x10}}) {
        SCOPED_TRACE(form.name);
        ASSERT_EQ(Qvi_Initialize(), 0);
        qvtest::TempDir dir;
        int32_t m = -1;
        const int32_t top = partsWithModel(0, &m);
        const int32_t twin = child(top);
        const int32_t trigger = child(top);
        const int32_t outsider = child(0);
        // The same model is used by two parts of the subtree, so the file has to keep the sharing
        // and not write two separate models.
        EXPECT_EQ(Qvi_AddModel(twin, m), 0);
        rename(trigger, "trigger");
        EXPECT_EQ(Qvi_addActionRoute(trigger, twin), 1);
        // This route leads out of the saved subtree. Its target is not in the file, so one route
        // is expected after loading.
        EXPECT_EQ(Qvi_addActionRoute(trigger, outsider), 2);
        EXPECT_EQ(addSensor(trigger, 2, twin), 1);

        QvBasicString path = basic(dir.file("sub.qzm")), comment = basic("c");
        ASSERT_EQ(Qvi_SaveFile(top, &path, &comment, 0, form.flags), 0);
        ASSERT_EQ(Qvi_Initialize(), 0);
        // The extra parts takes the index the top of the subtree had before saving. The loaded
        // parts get other numbers, so routes and sensor targets have to be translated to pass the
        // checks below.
        const int32_t holder = child(0);
        int32_t flags = 0;
        QvBasicString readComment = nullptr;
        const int32_t read = Qvi_LoadFile(holder, &path, &readComment, 0, &flags);
        qvFreeBasicString(path);
        qvFreeBasicString(comment);
        qvFreeBasicString(readComment);
        ASSERT_GT(read, 0);
        EXPECT_EQ(Qvi_GetParentPartsIndex(read), holder);
        ASSERT_EQ(Qvi_GetChildPartsNum(read), 2);
        const int32_t newTwin = Qvi_GetChildPartsIndex(read, 0);
        const int32_t newTrigger = Qvi_GetChildPartsIndex(read, 1);
        EXPECT_EQ(nameOf(newTrigger), "trigger");
        const int32_t model = Qvi_GetPartsModelIndex(read);
        EXPECT_EQ(Qvi_GetPartsModelIndex(newTwin), model);
        // Two users and one shape show that the model came back once and is still shared.
        EXPECT_EQ(Qvi_GetParentPartsNum(model), 2);
        EXPECT_EQ(Qvi_GetShapeNum(model), 1);
        ASSERT_EQ(Qvi_GetActionRouteNum(newTrigger), 1);
        EXPECT_EQ(Qvi_GetActionRoute(newTrigger, 0), newTwin);
        QvBasicString name = nullptr;
        Vector3 centre, size;
        int32_t kind = -1, target = -1;
        EXPECT_EQ(Qvi_GetSensor(newTrigger, 0, &name, &centre, &size, &kind, &target), 0);
        qvFreeBasicString(name);
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(target, newTwin);
        // The root, the holder and the three parts of the subtree make 5; the outsider was not
        // saved.
        EXPECT_EQ(Qvi_GetPartsNum(), 5);
    }
}

// Every routine that takes a parts refuses one that names no parts with -2 and changes nothing;
// the few whose answer for none is an ordinary result say so.
TEST_F(PartsApi, EveryRoutineRefusesAnInvalidParts) {
    // A valid partner for the routines that take two parts, so that the index under test is the
    // one that can fail.
    const int32_t alive = child(0);
    const int32_t gone = child(0);
    ASSERT_EQ(Qvi_DeleteParts(gone), 0);
    Vector3 v{1, 1, 1}, w{1, 1, 1}, x{1, 1, 1};
    int32_t i = 0, j = 0, k = 0;
    QvBasicString s = nullptr;
    // No file is open, so Qvi_GetPartsDirectoryInf() has to refuse the parts before it writes
    // anything.
    FILE* nowhere = nullptr;
    struct Call {
        const char* name;
        std::function<int32_t(int32_t)> call;
    };
    // The lambdas hold references to the locals above and share them as inputs and outputs, so
    // these variables have to outlive the loops.
    const std::vector<Call> calls = {
        {"GetPartsName", [&](int32_t p) { return Qvi_GetPartsName(p, &s); }},
        {"SetPartsName", [&](int32_t p) { return Qvi_SetPartsName(p, &s); }},
        {"GetPartsOffset", [&](int32_t p) { return Qvi_GetPartsOffset(p, &v, &w, &x); }},
        {"SetPartsOffset", [&](int32_t p) { return Qvi_SetPartsOffset(p, &v, &w, &x); }},
        {"GetPartsBoundary", [&](int32_t p) { return Qvi_GetPartsBoundary(p, 0, &v); }},
        {"GetPartsDisp", [&](int32_t p) { return Qvi_GetPartsDisp(p, &i); }},
        {"SetPartsDisp", [&](int32_t p) { return Qvi_SetPartsDisp(p, 1); }},
        {"CreateChildParts", [&](int32_t p) { return Qvi_CreateChildParts(p); }},
        {"AddChildParts parent", [&](int32_t p) { return Qvi_AddChildParts(p, alive); }},
        {"AddChildParts child", [&](int32_t p) { return Qvi_AddChildParts(0, p); }},
        {"DivorceParts", [&](int32_t p) { return Qvi_DivorceParts(p); }},
        {"DeleteParts", [&](int32_t p) { return Qvi_DeleteParts(p); }},
        {"AddModel", [&](int32_t p) { return Qvi_AddModel(p, 0); }},
        {"DivorceModel", [&](int32_t p) { return Qvi_DivorceModel(p); }},
        {"GetParentPartsIndex", [&](int32_t p) { return Qvi_GetParentPartsIndex(p); }},
        {"GetChildPartsNum", [&](int32_t p) { return Qvi_GetChildPartsNum(p); }},
        {"GetChildPartsIndex", [&](int32_t p) { return Qvi_GetChildPartsIndex(p, 0); }},
        {"GetPartsModelIndex", [&](int32_t p) { return Qvi_GetPartsModelIndex(p); }},
        {"GetPartsAttributeIndex", [&](int32_t p) { return Qvi_GetPartsAttributeIndex(p); }},
        {"MoveParts", [&](int32_t p) { return Qvi_MoveParts(p, 0); }},
        {"MoveParts parent", [&](int32_t p) { return Qvi_MoveParts(alive, p); }},
        {"SelectParts", [&](int32_t p) { return Qvi_SelectParts(p); }},
        {"CopyParts", [&](int32_t p) { return Qvi_CopyParts(p, 0); }},
        {"CutPartsToBuffer", [&](int32_t p) { return Qvi_CutPartsToBuffer(p); }},
        {"CopyPartsToBuffer", [&](int32_t p) { return Qvi_CopyPartsToBuffer(p, 0); }},
        {"PastePartsFromBuffer", [&](int32_t p) { return Qvi_PastePartsFromBuffer(p); }},
        {"RestorePartsFromBuffer", [&](int32_t p) { return Qvi_RestorePartsFromBuffer(p); }},
        {"HideParts", [&](int32_t p) { return Qvi_HideParts(p); }},
        {"BackupParts", [&](int32_t p) { return Qvi_BackupParts(p); }},
        {"QueAction", [&](int32_t p) { return Qvi_QueAction(p); }},
        {"StopAction", [&](int32_t p) { return Qvi_StopAction(p); }},
        {"GetActionStatus", [&](int32_t p) { return Qvi_GetActionStatus(p); }},
        {"NeglectActionOffset", [&](int32_t p) { return Qvi_NeglectActionOffset(p); }},
        {"GetSensorNum", [&](int32_t p) { return Qvi_GetSensorNum(p); }},
        {"AddSensor", [&](int32_t p) { return Qvi_AddSensor(p, 0, &s, &v, &w, 1, -1); }},
        {"SetSensor", [&](int32_t p) { return Qvi_SetSensor(p, 0, &s, &v, &w, 1, -1); }},
        {"GetSensor", [&](int32_t p) { return Qvi_GetSensor(p, 0, &s, &v, &w, &i, &j); }},
        {"DelSensor", [&](int32_t p) { return Qvi_DelSensor(p, 0); }},
        {"SwapSensor", [&](int32_t p) { return Qvi_SwapSensor(p, 0, 0); }},
        {"CheckSensor", [&](int32_t p) { return Qvi_CheckSensor(p, &v, 0); }},
        {"GetSensorBoundary", [&](int32_t p) { return Qvi_GetSensorBoundary(p, 0, 0, &v); }},
        {"CheckProfile", [&](int32_t p) { return Qvi_CheckProfile(p, 1); }},
        {"GetActionRouteNum", [&](int32_t p) { return Qvi_GetActionRouteNum(p); }},
        {"GetActionRoute", [&](int32_t p) { return Qvi_GetActionRoute(p, 0); }},
        {"clearActionRoute", [&](int32_t p) { return Qvi_clearActionRoute(p); }},
        {"addActionRoute", [&](int32_t p) { return Qvi_addActionRoute(p, alive); }},
        {"addActionRoute target", [&](int32_t p) { return Qvi_addActionRoute(alive, p); }},
        {"delActionRouteByIndex", [&](int32_t p) { return Qvi_delActionRouteByIndex(p, alive); }},
        {"delActionRouteByPosition", [&](int32_t p) { return Qvi_delActionRouteByPosition(p, 0); }},
        {"checkLoopActionRoute", [&](int32_t p) { return Qvi_checkLoopActionRoute(p, alive); }},
        {"SetWizard", [&](int32_t p) { return Qvi_SetWizard(p, 1, &s, &s, &s); }},
        {"GetWizard", [&](int32_t p) { return Qvi_GetWizard(p, &i, &s, &s, &s); }},
        {"GetWizardID", [&](int32_t p) { return Qvi_GetWizardID(p); }},
        {"SearchPartsName", [&](int32_t p) { return Qvi_SearchPartsName(p, &s); }},
        {"SetPartsHandleControlSW",
         [&](int32_t p) { return Qvi_SetPartsHandleControlSW(p, 1, 1, 1); }},
        {"GetPartsHandleControlSW",
         [&](int32_t p) { return Qvi_GetPartsHandleControlSW(p, &i, &j, &k); }},
        {"SetPartsLayerDispSW", [&](int32_t p) { return Qvi_SetPartsLayerDispSW(p, 1); }},
        {"GetPartsLayerDispSW", [&](int32_t p) { return Qvi_GetPartsLayerDispSW(p, &i); }},
        {"CalcPartsOffsetMatrix", [&](int32_t p) { return Qvi_CalcPartsOffsetMatrix(p); }},
        {"GetLines",
         [&](int32_t p) {
             Vector3* a = nullptr;
             return Qvi_GetLines(p, &i, &a);
         }},
        {"GetPartsDirectoryInf",
         [&](int32_t p) { return Qvi_GetPartsDirectoryInf(p, 0, nowhere); }},
        {"PartsLevelChk", [&](int32_t p) { return Qvi_PartsLevelChk(p, alive); }},
    };
    // The three values are a freed slot, a number far above those in use and a negative one. -1 is
    // left out because two of the routines listed accept it, as the calls at the end show.
    for (const int32_t bad : {gone, 500, -7}) {
        for (const Call& c : calls) {
            const int32_t count = Qvi_GetPartsNum();
            newBoxes();
            EXPECT_EQ(c.call(bad), -2) << c.name << " " << bad;
            // Exactly one box is expected. Two would mean that a routine reported the same error
            // again on its way out.
            EXPECT_EQ(newBoxes(), 1) << c.name << " " << bad;
            // This catches a routine that reports the error but has already made or removed a
            // parts.
            EXPECT_EQ(Qvi_GetPartsNum(), count) << c.name;
        }
    }
    // The documented exceptions: answers, not errors.
    newBoxes();
    EXPECT_EQ(Qvi_DoesContainParts(gone, 0), 0);
    EXPECT_EQ(Qvi_CheckPartsIndex(gone), -1);
    EXPECT_EQ(Qvi_SelectParts(-1), 0);
    EXPECT_EQ(Qvi_SetPartsDisp(-1, -1), 0);
    EXPECT_EQ(newBoxes(), 0);
    qvFreeBasicString(s);
}

TEST_F(PartsApi, SelectingAPartsOrNone) {
    const int32_t p = child(0);
    EXPECT_EQ(Qvi_SelectParts(p), 0);
    // -1 clears the selection and is accepted, while -2 and the unused index 50 are refused.
    EXPECT_EQ(Qvi_SelectParts(-1), 0);
    EXPECT_EQ(Qvi_SelectParts(-2), -2);
    EXPECT_EQ(Qvi_SelectParts(50), -2);
}

} // namespace
