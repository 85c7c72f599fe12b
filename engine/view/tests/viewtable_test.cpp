// The view table: its rows and their growth, walks and their points, the walk backup, path
// actions, playing a walk by time, the scene-file record in both forms (with damaged records),
// and the Viewpoint nodes and "#VIEW" records it writes.
#include "view/viewtable.h"

#include "model/tests/enginetest_support.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/mathutil.h"
#include "base/renderstream.h"
#include "base/table.h"
#include "base/vrmlstream.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/partstable.h"
#include "text/cp932.h"

#include "lefields.h"
#include "qvtest.h"
#include "vendra.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using qvtest::le32;
using qvtest::leDouble;
using qvtest::readBytes;
using qvtest::writeBytes;

// Compares two vectors axis by axis. A tolerance of 0 asks for equal values.
void expectVector(const Vector3& v, const Vector3& w, float tolerance) {
    EXPECT_NEAR(v.x, w.x, tolerance);
    EXPECT_NEAR(v.y, w.y, tolerance);
    EXPECT_NEAR(v.z, w.z, tolerance);
}

// The name of the current camera as the table holds it, in the Japanese code page and not in
// UTF-8. Its five characters take two bytes each, which is the length of 10 the binary render test
// expects. The string is built once, on first use.
const std::string& cameraName() {
    static const std::string name = qvtext::sj("現在の視点");
    return name;
}

// Runs each test on the engine's own view table after a fresh start. Row 0 holds the current
// views, row 1 the viewpoints, and each row from 2 on is a walk.
class ViewTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        // The heading is set by its own pair of functions, and some tests change it. It is kept
        // here and put back in TearDown so that one test's value does not reach the next.
        heading = verticalViewHeading();
    }
    void TearDown() override {
        // Failing allocations are switched off before anything else. A test that stopped early may
        // have left them on, and Qvi_Terminate must not run into them.
        qvtable::failAllocationAfter(-1);
        setVerticalViewHeading(heading);
        Qvi_Terminate();
    }

    // Bound once, when the fixture is built. Several tests call Qvi_Initialize again and go on
    // using this reference, so it relies on viewIndex() naming the same object throughout.
    Qvc_ViewIndex& table = viewIndex();

    // A walk of points with the given eyes and times; its row.
    int32_t makeWalk(const std::vector<Vector3>& eyes, const std::vector<double>& times,
                     const char* name = "walk") {
        // Uses EXPECT because the function returns a value. A row below 2 would name the current
        // views or the viewpoints instead of a walk.
        const int32_t row = table.addLead();
        EXPECT_GE(row, 2);
        for (std::size_t k = 0; k < eyes.size(); ++k) {
            const int32_t n = table.addLeadPoint(row);
            EXPECT_EQ(n, int32_t(k));
            Qvc_View* p = table.view(row, n);
            p->eye = eyes[k];
            // Each point gets its own direction, angle, bank and distance, so a mixed-up or
            // wrongly blended point is noticed. The time of a point is how long the walk takes
            // from it to the next one, which is why the last time in most walks here is 0.
            p->direction = {float(k), 1.0f, -0.5f * float(k)};
            p->fieldOfView = 0.5f + 0.1f * float(k);
            p->bank = 0.05f * float(k);
            p->distance = 3.0f + float(k);
            p->time = times[k];
        }
        // A walk has no name of its own; its first point carries it. A walk without points
        // therefore cannot be named.
        if (!eyes.empty())
            table.view(row, 0)->setName(name);
        return row;
    }

    // The table's record through a stream of the given form.
    std::string saved(bool framed, bool current = false) {
        const std::string path = dir.file(framed ? "table9.qzm" : "table8.qzm");
        {
            // The stream lives in its own block so that it is closed, and its data written out,
            // before the bytes are read back.
            Qvc_BlockStream out(path.c_str(), "wb", 10);
            // Version 10 stands for the framed form and 8 for the plain one. The two forms go to
            // separate files, so a test can save both.
            out.setVersion(framed ? 10 : 8);
            if (current)
                EXPECT_EQ(framed ? table.currentSaveFile(out) : table.currentSaveFilePlain(out), 0);
            else
                EXPECT_EQ(framed ? table.saveFile(out) : table.saveFilePlain(out), 0);
        }
        return readBytes(path);
    }

    // Through the scene file's stream (framed from version 9 on), or a plain stream that only
    // carries the version.
    int32_t load(const std::string& bytes, int32_t version, bool blockStream = true) {
        const std::string path = dir.file("load.qzm");
        writeBytes(path, bytes);
        std::unique_ptr<Qvc_FileStream> in;
        if (blockStream)
            in = std::make_unique<Qvc_BlockStream>(path.c_str(), "rb", 10);
        else
            in = std::make_unique<Qvc_FileStream>(path.c_str(), "rb");
        // The bytes carry no version of their own here, so it is set by hand. It decides whether
        // frames and path actions are expected, and whether the current camera keeps its stored
        // name.
        in->setVersion(version);
        const int32_t result = table.loadFile(*in);
        if (result == 0) {
            // A load that succeeds must have used up the whole record. In a scene file, anything
            // left over would be taken for the start of the next record.
            EXPECT_EQ(in->remainingBytes(), 0);
        }
        return result;
    }

    // A plain viewpoint record.
    std::string record(const Qvc_View& v) {
        // Gives the exact bytes of one view, from which the layout and damage tests put whole
        // records together by hand.
        const std::string path = dir.file("record.qzm");
        {
            Qvc_FileStream out(path.c_str(), "wb");
            EXPECT_EQ(v.saveFilePlain(out), 0);
        }
        return readBytes(path);
    }

    enginetest::BoxRecorder boxes;
    qvtest::TempDir dir;
    float heading = 0.0f;
};

// What the table holds, to see that a failed operation changed nothing: the views and walks
// (the rows only ever grow, so a failure may leave slots it added empty).
struct Snapshot {
    int32_t views, leads, viewpointSlots, leadSlots;
    std::string cameraName;
    Vector3 cameraEye;
    std::vector<int32_t> points; // of each walk, by row

    // Everything is copied, the camera's name into a std::string, so later changes to the table do
    // not reach the snapshot. Free lead slots are skipped, and the point counts are listed in row
    // order.
    static Snapshot of(const Qvc_ViewIndex& t) {
        Snapshot s{t.countViews(),
                   t.countLeads(),
                   t.viewpointSlots(),
                   t.leadSlots(),
                   t.currentCamera()->name,
                   t.currentCamera()->eye,
                   {}};
        for (int32_t row = 2; row < t.leadSlots() + 2; ++row)
            if (t.isLead(row))
                s.points.push_back(t.countLeadPoints(row));
        return s;
    }
    // Pass false for sameSlots where a failed operation may keep the empty slots it added. The
    // views, the walks, the points and the camera must match either way.
    void expectSame(const Snapshot& o, bool sameSlots = true) const {
        EXPECT_EQ(views, o.views);
        EXPECT_EQ(leads, o.leads);
        if (sameSlots) {
            EXPECT_EQ(viewpointSlots, o.viewpointSlots);
            EXPECT_EQ(leadSlots, o.leadSlots);
        }
        EXPECT_EQ(cameraName, o.cameraName);
        EXPECT_EQ(cameraEye.x, o.cameraEye.x);
        EXPECT_EQ(cameraEye.z, o.cameraEye.z);
        EXPECT_EQ(points, o.points);
    }
};

} // namespace

// ---- Rows -------------------------------------------------------------------------------------

TEST_F(ViewTable, AfterInitialisationOnlyTheCurrentCameraExists) {
    ASSERT_NE(table.currentCamera(), nullptr);
    EXPECT_EQ(std::string(table.currentCamera()->name), cameraName());
    EXPECT_EQ(table.currentCamera()->index, 0);
    EXPECT_EQ(table.currentViewSlots(), 1);
    EXPECT_EQ(table.viewpointSlots(), 5);
    EXPECT_EQ(table.leadSlots(), 2);
    EXPECT_EQ(table.countViews(), 1);
    EXPECT_EQ(table.countLeads(), 0);
    // The result is 0 for an index inside the row and 1 outside it. Row 0 has one slot and row 1
    // has five, so (1, 4) passes and (1, 5) does not. An empty slot still passes, so callers must
    // also check the view for null.
    struct Case {
        int32_t row, index, result;
    };
    // A free lead slot has no point slots.
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {0, -1, 1}, {1, 0, 0}, {1, 4, 0},
                          {1, 5, 1}, {2, 0, 1}, {4, 0, 1},  {-1, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(table.checkIndex(c.row, c.index), c.result) << c.row << "," << c.index;
    for (int32_t n = 0; n < 5; ++n)
        EXPECT_EQ(table.view(1, n), nullptr);
}

TEST_F(ViewTable, ViewpointsTakeTheFirstEmptySlotAndGrowByThree) {
    for (int32_t n = 0; n < 6; ++n) {
        EXPECT_EQ(table.addView(), n);
        EXPECT_EQ(table.viewpoint(n)->index, n);
    }
    // Five slots are there from the start. The sixth viewpoint finds them full and adds three,
    // which gives 8.
    EXPECT_EQ(table.viewpointSlots(), 8);
    table.deleteViewpoint(2);
    EXPECT_EQ(table.viewpoint(2), nullptr);
    EXPECT_EQ(table.checkIndex(1, 2), 0); // an empty slot within the row passes the bounds
    EXPECT_EQ(table.addView(), 2);
    // Six viewpoints and the current camera make 7, because countViews takes in both rows.
    EXPECT_EQ(table.countViews(), 7);
    // A new viewpoint has the default camera.
    const Qvc_View fresh;
    EXPECT_EQ(table.viewpoint(2)->eye.x, fresh.eye.x);
    EXPECT_EQ(table.viewpoint(2)->distance, 6.0f);
}

TEST_F(ViewTable, CurrentViewsGrowByOneAndTheCameraIsNeverDeleted) {
    EXPECT_EQ(table.addCurrentView(), 1);
    EXPECT_EQ(table.currentViewSlots(), 2);
    // Row 0, slot 0 is the camera the program looks through, so the request to delete it is passed
    // over without an error. Slot 1 can be emptied and is taken again by the next addition.
    table.deleteCurrentView(0);
    ASSERT_NE(table.currentCamera(), nullptr);
    table.deleteCurrentView(1);
    EXPECT_EQ(table.currentView(1), nullptr);
    EXPECT_EQ(table.addCurrentView(), 1);
}

TEST_F(ViewTable, LeadsGrowByTwoAndANewLeadHasTwoEmptySlots) {
    EXPECT_EQ(table.addLead(), 2);
    EXPECT_EQ(table.addLead(), 3);
    EXPECT_EQ(table.addLead(), 4);
    // Two lead slots exist at the start, for rows 2 and 3. The third walk adds two more, so the
    // count goes from 2 to 4.
    EXPECT_EQ(table.leadSlots(), 4);
    EXPECT_EQ(table.countLeads(), 3);
    EXPECT_EQ(table.countLeadPoints(2), 0);
    EXPECT_EQ(table.checkIndex(2, 0), 0);
    EXPECT_EQ(table.checkIndex(2, 1), 0);
    EXPECT_EQ(table.checkIndex(2, 2), 1);
    EXPECT_EQ(table.pathActionCount(2), 2);
    // A parts index of -1 marks a free path action. A new walk has two such slots.
    EXPECT_EQ(table.pathActionParts(2, 0), -1);
    EXPECT_EQ(table.pathActionParts(2, 1), -1);

    table.deleteLead(3);
    EXPECT_FALSE(table.isLead(3));
    EXPECT_EQ(table.countLeads(), 2);
    EXPECT_EQ(table.checkIndex(3, 0), 1);
    EXPECT_EQ(table.addLead(), 3); // the free slot is taken again, with fresh path actions
    EXPECT_EQ(table.pathActionCount(3), 2);
    // Row 7 lies past the lead slots and row 1 holds viewpoints. Neither is a walk, and both give
    // the same error.
    EXPECT_EQ(table.addLeadPoint(7), kErrBadIndex);
    EXPECT_EQ(table.addLeadPoint(1), kErrBadIndex);
}

TEST_F(ViewTable, WalkPointsStayPackedAndNumbered) {
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {1, 1, 1, 0});
    // pointCount is the number of slots, while countLeadPoints gives the filled ones. Deleting a
    // point leaves the slots at 4 and the points at 3.
    EXPECT_EQ(table.lead(row - 2)->pointCount, 4);
    // The points behind the deleted one move up and are renumbered, so the empty slot is always
    // the last. Playing and saving a walk rely on points without gaps.
    table.deleteLeadPoint(row, 1);
    EXPECT_EQ(table.countLeadPoints(row), 3);
    EXPECT_EQ(table.view(row, 3), nullptr);
    const float xs[] = {0, 2, 3};
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(table.view(row, k)->eye.x, xs[k]);
        EXPECT_EQ(table.view(row, k)->index, k);
    }
    EXPECT_EQ(table.addLeadPoint(row), 3); // fills the empty slot
    EXPECT_EQ(table.lead(row - 2)->pointCount, 4);
    EXPECT_EQ(table.addLeadPoint(row), 4); // grows by one
    EXPECT_EQ(table.lead(row - 2)->pointCount, 5);
    table.deleteLeadPoint(row, 4);
    // The first deletion empties slot 4 and leaves the slot in place. The second one meets an
    // empty slot and must not shift or count anything.
    table.deleteLeadPoint(row, 4); // an empty slot: nothing
    EXPECT_EQ(table.countLeadPoints(row), 4);
}

TEST_F(ViewTable, InsertingKeepsTheWalkNameAndGrowsByOne) {
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}}, {2.5, 0}, "A");
    // The new point becomes the first one, so it must take over the name "A"; otherwise the walk
    // would lose its name to a point in its middle.
    EXPECT_EQ(table.insertLeadPoint(row, 0), 0);
    EXPECT_STREQ(table.view(row, 0)->name, "A");
    EXPECT_EQ(table.view(row, 1)->eye.x, 0.0f);
    EXPECT_EQ(table.view(row, 2)->eye.x, 1.0f);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(table.view(row, k)->index, k);
    EXPECT_EQ(table.lead(row - 2)->pointCount, 3);
    // Elsewhere the new point takes the time of the point before it.
    EXPECT_EQ(table.insertLeadPoint(row, 2), 2);
    EXPECT_EQ(table.view(row, 2)->time, 2.5);
    EXPECT_EQ(table.view(row, 3)->eye.x, 1.0f);
    EXPECT_EQ(table.lead(row - 2)->pointCount, 4);
    // Behind the last point is allowed, past it would leave a gap.
    EXPECT_EQ(table.insertLeadPoint(row, 4), 4);
    EXPECT_EQ(table.insertLeadPoint(row, 6), kErrBadIndex);
    EXPECT_EQ(table.insertLeadPoint(row, -1), kErrBadIndex);
    EXPECT_EQ(table.countLeadPoints(row), 5);
}

TEST_F(ViewTable, NameIterationWalksFilledSlots) {
    for (int32_t n = 0; n < 4; ++n)
        table.viewpoint(table.addView())->setName(("v" + std::to_string(n)).c_str());
    table.deleteViewpoint(1);
    const int32_t walk = makeWalk({{0, 0, 0}}, {0}, "first walk");
    const int32_t empty = table.addLead();
    // The deleted walk frees row 2. The next walk takes that row again, so "second" stands before
    // the empty walk in row 3, although it was made later.
    table.deleteLead(walk);
    const int32_t second = makeWalk({{0, 0, 0}, {1, 1, 1}}, {1, 0}, "second");

    struct Step {
        std::function<int32_t(const char*&)> call;
        int32_t result;
        std::string name; // "-" for no name
    };
    // The steps must run in this order, since each "next" call goes on from where the call before
    // it stopped. The result is the slot for views and the row for walks, and -1 marks the end.
    const Step steps[] = {
        {[&](const char*& n) { return table.firstViewpointName(n); }, 0, "v0"},
        {[&](const char*& n) { return table.nextViewpointName(n); }, 2, "v2"},
        {[&](const char*& n) { return table.nextViewpointName(n); }, 3, "v3"},
        {[&](const char*& n) { return table.nextViewpointName(n); }, -1, "-"},
        {[&](const char*& n) { return table.firstCurrentViewName(n); }, 0, cameraName()},
        {[&](const char*& n) { return table.nextCurrentViewName(n); }, -1, "-"},
        // Walks by row; a walk without points has no name.
        {[&](const char*& n) { return table.firstLeadName(n); }, second, "second"},
        {[&](const char*& n) { return table.nextLeadName(n); }, empty, "-"},
        {[&](const char*& n) { return table.nextLeadName(n); }, -1, "-"},
    };
    for (const Step& s : steps) {
        // Reset for every step, so that a call that gives no name shows as "-" and not as the name
        // of the step before.
        const char* name = nullptr;
        EXPECT_EQ(s.call(name), s.result);
        EXPECT_EQ(name ? std::string(name) : std::string("-"), s.name);
    }
}

// ---- Walk backup --------------------------------------------------------------------------------

TEST_F(ViewTable, BackupAndRestoreOfAWalk) {
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {1, 2, 0}, "walk");
    EXPECT_EQ(table.restoreLead(row), 0); // nothing without a backup
    EXPECT_EQ(table.countLeadPoints(row), 3);

    // The other walk is backed up first. If its two points were still held after the second
    // backup, the size below would not be 3.
    const int32_t other = makeWalk({{9, 9, 9}, {8, 8, 8}}, {5, 0}, "other");
    EXPECT_EQ(table.backupLead(other), 0);
    EXPECT_EQ(table.backupLead(row), 0); // the second backup replaces the first
    EXPECT_EQ(table.leadBackupSize(), 3);

    // The walk is changed in each way the restore must undo: one point removed, a time altered and
    // two points added, which also takes the slots from 3 to 4.
    table.deleteLeadPoint(row, 0);
    table.view(row, 0)->time = 42;
    table.addLeadPoint(row);
    table.addLeadPoint(row);
    EXPECT_EQ(table.restoreLead(row), 0);
    EXPECT_FALSE(table.hasLeadBackup());
    ASSERT_EQ(table.countLeadPoints(row), 3);
    const double times[] = {1, 2, 0};
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(table.view(row, k)->eye.x, float(k));
        EXPECT_EQ(table.view(row, k)->time, times[k]);
        EXPECT_EQ(table.view(row, k)->index, k);
    }
    EXPECT_STREQ(table.view(row, 0)->name, "walk");
    EXPECT_EQ(table.lead(row - 2)->pointCount, 3); // the slots the walk had at the backup

    // A row below 2 only drops the backup; a row that names no walk keeps it.
    EXPECT_EQ(table.backupLead(row), 0);
    EXPECT_EQ(table.restoreLead(9), kErrBadIndex);
    EXPECT_TRUE(table.hasLeadBackup());
    EXPECT_EQ(table.restoreLead(1), 0);
    EXPECT_FALSE(table.hasLeadBackup());
    // Backing up is stricter than restoring: row 1 is an error here, while restoring to row 1
    // drops the backup and answers 0.
    EXPECT_EQ(table.backupLead(1), kErrBadIndex);
}

TEST_F(ViewTable, BackupThatCannotBeMadeKeepsTheOldOne) {
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}}, {1, 0});
    ASSERT_EQ(table.backupLead(row), 0);
    // The third point makes the walk differ from its backup. Had the failed backup replaced the
    // old one, its size would be 3 and not 2.
    table.addLeadPoint(row);
    // With 0 the very next table allocation fails; -1 switches the failing off again. It is
    // switched off before the checks, so that they run under normal conditions.
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(table.backupLead(row), kErrMemory);
    qvtable::failAllocationAfter(-1);
    EXPECT_EQ(table.leadBackupSize(), 2);
    // Restoring needs memory too; a failure keeps the walk and the backup.
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(table.restoreLead(row), kErrMemory);
    qvtable::failAllocationAfter(-1);
    EXPECT_EQ(table.countLeadPoints(row), 3);
    EXPECT_TRUE(table.hasLeadBackup());
}

// ---- Path actions
// ---------------------------------------------------------------------------------

TEST_F(ViewTable, PathActionSlotsAreReusedAndGrowByOne) {
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}}, {5, 0});
    const int32_t parts = createParts();
    // The two slots of a new walk are used first, in order. The third path action finds both taken
    // and adds one slot.
    EXPECT_EQ(table.addPathAction(row), 0);
    table.setPathAction(row, 0, 1.5, parts);
    EXPECT_EQ(table.addPathAction(row), 1);
    table.setPathAction(row, 1, 2.5, parts);
    EXPECT_EQ(table.addPathAction(row), 2);
    EXPECT_EQ(table.pathActionCount(row), 3);
    table.setPathAction(row, 2, 3.5, parts);
    // Armed before the slot is freed, so that the check for a disarmed slot has something to show.
    table.armPathActions(row);
    table.freePathAction(row, 0);
    EXPECT_EQ(table.pathActionParts(row, 0), -1);
    EXPECT_FALSE(table.pathActionArmed(row, 0)); // a freed slot comes back disarmed
    EXPECT_EQ(table.addPathAction(row), 0);
    // Three slots exist, with indices 0 to 2, so 3 is the first index out of range.
    EXPECT_FALSE(table.validPathAction(row, 3));
    EXPECT_FALSE(table.validPathAction(row, -1));
    EXPECT_EQ(table.addPathAction(1), kErrBadIndex);
}

TEST_F(ViewTable, DuePathActionsFireOncePerArming) {
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}}, {10, 0});
    const int32_t parts = createParts();
    const int32_t early = createParts();
    table.setPathAction(row, table.addPathAction(row), 4.0, parts);
    table.setPathAction(row, table.addPathAction(row), 0.0, early);
    table.setPathAction(row, table.addPathAction(row), -1.0, early); // never due
    std::vector<int32_t> fired;
    // Plays one moment of the walk and collects the parts that fire, in the order they are
    // reported.
    auto tick = [&](double t) {
        table.fireDuePathActions(row, t, [&](int32_t p) { fired.push_back(p); });
    };
    tick(5.0); // nothing is armed yet
    EXPECT_TRUE(fired.empty());
    table.armPathActions(row);
    struct Tick {
        double time;
        std::vector<int32_t> fires;
    };
    // A clock of -3 counts as 0, so the path action at time 0 fires at once. The one at 4 waits
    // through 3.9 and fires at exactly 4.0. Nothing fires at 4.1 or 20, because firing has
    // disarmed both.
    const Tick ticks[] = {{-3.0, {early}}, {3.9, {}}, {4.0, {parts}}, {4.1, {}}, {20.0, {}}};
    for (const Tick& t : ticks) {
        fired.clear();
        tick(t.time);
        EXPECT_EQ(fired, t.fires) << t.time;
    }
    table.armPathActions(row);
    fired.clear();
    tick(4.1);
    // Both are due at 4.1 once armed again. They come in slot order and not by time, so the one at
    // 4.0 in slot 0 precedes the one at 0.0 in slot 1.
    EXPECT_EQ(fired, (std::vector<int32_t>{parts, early}));
}

TEST_F(ViewTable, AWalkOfOnePointArmsNothing) {
    const int32_t row = makeWalk({{0, 0, 0}}, {0});
    table.setPathAction(row, table.addPathAction(row), 0.0, createParts());
    // A single point has no stretch to walk along, so no time passes on such a walk and nothing is
    // armed, not even a path action at time 0.
    table.armPathActions(row);
    EXPECT_FALSE(table.pathActionArmed(row, 0));
}

TEST_F(ViewTable, DeletedPartsNeverRunPathActions) {
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}}, {10, 0});
    const int32_t other = makeWalk({{0, 0, 0}, {1, 0, 0}}, {10, 0});
    const int32_t doomed = createParts();
    const int32_t kept = createParts();
    table.setPathAction(row, table.addPathAction(row), 1.0, doomed);
    table.setPathAction(row, table.addPathAction(row), 2.0, kept);
    table.setPathAction(other, table.addPathAction(other), 1.0, doomed);
    table.armPathActions(row);

    // A parts deleted behind the walk's back is passed over, and its slot disarmed.
    releasePartsSlot(doomed);
    std::vector<int32_t> fired;
    // At 5.0 both path actions of this walk are due, at 1.0 and 2.0. Only the one whose parts
    // still exists may be reported.
    table.fireDuePathActions(row, 5.0, [&](int32_t p) { fired.push_back(p); });
    EXPECT_EQ(fired, std::vector<int32_t>{kept});
    EXPECT_FALSE(table.pathActionArmed(row, 0));

    // Dropped with its parts, the path action is freed in every walk, so that a new parts in
    // the same slot never takes it over.
    table.dropPathActionsOf(doomed);
    EXPECT_EQ(table.pathActionParts(row, 0), -1);
    EXPECT_EQ(table.pathActionParts(other, 0), -1);
    EXPECT_EQ(table.pathActionParts(row, 1), kept);
    // The freed parts slot is handed out again at once. A path action that still held the old
    // index would now aim at this new parts, which the arming and firing below would bring to
    // light.
    EXPECT_EQ(createParts(), doomed);
    table.armPathActions(row);
    table.armPathActions(other);
    fired.clear();
    table.fireDuePathActions(row, 5.0, [&](int32_t p) { fired.push_back(p); });
    table.fireDuePathActions(other, 5.0, [&](int32_t p) { fired.push_back(p); });
    EXPECT_EQ(fired, std::vector<int32_t>{kept});
}

// ---- Playing a walk by time
// --------------------------------------------------------------------------

TEST_F(ViewTable, ViewByTimeFollowsTheWalkCurve) {
    const std::vector<Vector3> eyes = {{0, 0, 0}, {4, 0, 1}, {4, 3, 2}, {0, 5, 0}};
    // The points stand at times 0, 2, 5 and 6.5, the running sums of 2, 3 and 1.5.
    const int32_t row = makeWalk(eyes, {2, 3, 1.5, 0});
    struct Case {
        double time;
        int32_t stretch;
        double fraction;
    };
    // Time 3.5 is 1.5 into the second stretch of 3, hence stretch 1 and fraction 0.5. A time that
    // falls on a point belongs to the stretch ending there, so 2.0 is the end of stretch 0. Times
    // before the start or past the end are held at the nearest end.
    const Case cases[] = {
        {-1.0, 0, 0.0}, {0.0, 0, 0.0},  {1.0, 0, 0.5}, {2.0, 0, 1.0}, {3.5, 1, 0.5},
        {5.0, 1, 1.0},  {5.75, 2, 0.5}, {6.5, 2, 1.0}, {9.0, 2, 1.0}, {1e9, 2, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Qvc_View out;
        ASSERT_EQ(table.viewByTime(row, c.time, out), c.stretch);
        const int32_t i = c.stretch;
        const Qvc_View& p = *table.view(row, i);
        const Qvc_View& q = *table.view(row, i + 1);
        Vector3 eye;
        // The eye follows a curve through four points. At either end of the walk a neighbour is
        // missing and the end point is used twice: stretch 0 takes eyes[0] for both, stretch 2
        // takes eyes[3] for both.
        interpolatePath(eyes[i > 0 ? i - 1 : i], eyes[i], eyes[i + 1],
                        eyes[i + 2 < 4 ? i + 2 : i + 1], float(c.fraction), eye);
        expectVector(out.eye, eye, 1e-5f);
        const float f = float(c.fraction);
        // Direction, field of view and bank change in a straight line between the two points,
        // unlike the eye.
        expectVector(
            out.direction,
            addVectors(p.direction, scaleVector(subtractVectors(q.direction, p.direction), f)),
            1e-5f);
        EXPECT_NEAR(out.fieldOfView, p.fieldOfView + (q.fieldOfView - p.fieldOfView) * f, 1e-6f);
        EXPECT_NEAR(out.bank, p.bank + (q.bank - p.bank) * f, 1e-6f);
        EXPECT_EQ(out.distance, p.distance); // not interpolated
    }
}

TEST_F(ViewTable, ViewByTimeOfShortWalksAndStillStretches) {
    Qvc_View out;
    EXPECT_EQ(table.viewByTime(1, 0.0, out), kErrBadIndex);
    EXPECT_EQ(table.viewByTime(2, 0.0, out), kErrBadIndex); // a free lead slot
    const int32_t one = makeWalk({{1, 2, 3}}, {4});
    // One point forms no stretch. The row is valid, so the error names the point index and not the
    // row, and the insertion below must add nothing.
    EXPECT_EQ(table.viewByTime(one, 1.0, out), kErrBadSubIndex);
    EXPECT_EQ(table.insertViewByTime(one, 1.0), kErrBadSubIndex);
    EXPECT_EQ(table.countLeadPoints(one), 1);
    // A stretch of no length keeps the camera of its first point.
    const int32_t still = makeWalk({{0, 0, 0}, {5, 0, 0}, {9, 0, 0}}, {0, 1, 0});
    ASSERT_EQ(table.viewByTime(still, 0.0, out), 0);
    EXPECT_EQ(out.eye.x, 0.0f);
    EXPECT_EQ(out.fieldOfView, table.view(still, 0)->fieldOfView);
}

TEST_F(ViewTable, InsertingByTimeSplitsAStretch) {
    const std::vector<Vector3> eyes = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}};
    const int32_t row = makeWalk(eyes, {2, 3, 0});
    Qvc_View there;
    // The camera is taken before the insertion, since the new point changes the curve around it.
    ASSERT_EQ(table.viewByTime(row, 3.5, there), 1);
    EXPECT_EQ(table.insertViewByTime(row, 3.5), 2);
    ASSERT_EQ(table.countLeadPoints(row), 4);
    // Time 3.5 is 1.5 into the stretch of 3 that starts at time 2. The point before keeps 1.5 and
    // the new one gets the remaining 1.5, so the whole walk still lasts 2 + 1.5 + 1.5 = 5.
    EXPECT_EQ(table.view(row, 1)->time, 1.5);
    EXPECT_EQ(table.view(row, 2)->time, 1.5);
    EXPECT_EQ(table.leadTime(row), 5.0);
    expectVector(table.view(row, 2)->eye, there.eye, 1e-6f);
    expectVector(table.view(row, 2)->direction, there.direction, 1e-6f);
    // Field of view, bank and distance of the point before it.
    EXPECT_EQ(table.view(row, 2)->fieldOfView, table.view(row, 1)->fieldOfView);
    EXPECT_EQ(table.view(row, 2)->distance, table.view(row, 1)->distance);
    EXPECT_EQ(table.view(row, 3)->eye.y, 4.0f);

    // Past the end: a copy of the last camera, and the old last point gets the time to it.
    EXPECT_EQ(table.insertViewByTime(row, 9.0), 4);
    ASSERT_EQ(table.countLeadPoints(row), 5);
    EXPECT_EQ(table.view(row, 3)->time, 4.0);
    EXPECT_EQ(table.view(row, 4)->time, 0.0);
    expectVector(table.view(row, 4)->eye, table.view(row, 3)->eye, 0.0f);
    EXPECT_EQ(table.view(row, 4)->distance, table.view(row, 3)->distance);
    EXPECT_EQ(table.leadTime(row), 9.0);
}

// ---- Scene file
// ---------------------------------------------------------------------------------------

TEST_F(ViewTable, PlainRecordLayoutWithAndWithoutWalks) {
    const std::string camera = record(*table.currentCamera());
    // First comes the number of viewpoints, then the current views with their count. Without walks
    // there is no walk count, and two words of -1 end the record.
    EXPECT_EQ(saved(false), le32(0) + le32(1) + camera + le32(-1) + le32(-1));

    const int32_t vp = table.addView();
    table.viewpoint(vp)->setName("hall");
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}}, {2, 0});
    table.setPathAction(row, table.addPathAction(row), 1.0, createParts()); // not in format 8
    // With a walk, the number of walks follows the camera, then the number of points and the
    // points themselves. Only filled slots are written, so the viewpoint count is 1 although the
    // row has five slots.
    EXPECT_EQ(saved(false), le32(1) + record(*table.viewpoint(vp)) + le32(1) + camera + le32(1) +
                                le32(2) + record(*table.view(row, 0)) +
                                record(*table.view(row, 1)) + le32(-1) + le32(-1));
    EXPECT_EQ(saved(false, true), le32(0) + le32(1) + camera + le32(-1) + le32(-1));
}

TEST_F(ViewTable, FramedRecordWritesPathActionsThroughThePartsMap) {
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}}, {2, 0});
    const int32_t a = createParts();
    const int32_t b = createParts();
    const int32_t unsaved = createParts();
    table.setPathAction(row, table.addPathAction(row), 1.25, a);
    table.setPathAction(row, table.addPathAction(row), 0.5, b);
    table.setPathAction(row, table.addPathAction(row), 0.75, unsaved);
    // Path actions are written with the index a parts has in the file, which this map supplies. It
    // is cleared first, so the third parts has no entry and must come out as -1.
    partsTable().clearIndexMap();
    setPartsIndexMap(a, 7);
    setPartsIndexMap(b, 3);
    const std::string bytes = saved(true);
    // After the two points: three path actions in use, the unsaved parts as -1; then -1, -1.
    const std::string tail = le32(3) + le32(7) + leDouble(1.25) + le32(3) + leDouble(0.5) +
                             le32(-1) + leDouble(0.75) + le32(-1) + le32(-1) + "%YEK09AA";
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    EXPECT_EQ(bytes.substr(0, 8), "%KEY09AA");
    // With no walk, the current views are followed by the two end words alone.
    table.deleteLead(row);
    const std::string none = saved(true);
    const std::string end = "%YEK09AB" + le32(-1) + le32(-1) + "%YEK09AA";
    EXPECT_EQ(none.substr(none.size() - end.size()), end);
}

TEST_F(ViewTable, FramedRoundTripKeepsWalksAndMapsPathActionParts) {
    table.viewpoint(table.addView())->setName(qvtext::sj("玄関").c_str());
    table.currentCamera()->eye = {7, 8, 9};
    table.currentCamera()->setName("renamed");
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}, {2, 2, 2}}, {2, 1.5, 0}, "tour");
    const int32_t a = createParts();
    table.setPathAction(row, table.addPathAction(row), 1.25, a);
    table.setPathAction(row, table.addPathAction(row), 2.0, a);
    // Only the path action in slot 1 is left. On loading it must arrive in slot 0, since path
    // actions are stored one after another without their slot numbers.
    table.freePathAction(row, 0); // free slots are not written
    table.armPathActions(row);
    partsTable().clearIndexMap();
    setPartsIndexMap(a, 1);
    setVerticalViewHeading(21.0f);
    const std::string bytes = saved(true);

    // Starting the engine again empties the table, so what is found after loading comes from the
    // record.
    ASSERT_EQ(Qvi_Initialize(), 0);
    // The parts just read: file index 1 became table index 4.
    for (int i = 0; i < 4; ++i)
        createParts();
    partsTable().clearIndexMap();
    setPartsIndexMap(1, 4);
    // Set to another value first, so that the 21 found afterwards can only have come from the
    // record.
    setVerticalViewHeading(0.0f);
    ASSERT_EQ(load(bytes, 10), 0);
    EXPECT_EQ(verticalViewHeading(), 21.0f);
    EXPECT_EQ(table.countViews(), 2);
    EXPECT_EQ(std::string(table.viewpoint(0)->name), qvtext::sj("玄関"));
    EXPECT_STREQ(table.currentCamera()->name, "renamed"); // a version above 6 keeps the name
    EXPECT_EQ(table.currentCamera()->eye.z, 9.0f);
    ASSERT_EQ(table.countLeads(), 1);
    ASSERT_EQ(table.countLeadPoints(2), 3);
    EXPECT_STREQ(table.view(2, 0)->name, "tour");
    EXPECT_EQ(table.view(2, 1)->time, 1.5);
    EXPECT_EQ(table.view(2, 2)->eye.z, 2.0f);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(table.view(2, k)->index, k);
    // The one path action in use, in the first fresh slot, mapped and disarmed.
    ASSERT_EQ(table.pathActionCount(2), 2);
    EXPECT_EQ(table.pathActionParts(2, 0), 4);
    EXPECT_EQ(table.pathActionTime(2, 0), 2.0);
    EXPECT_FALSE(table.pathActionArmed(2, 0));
    EXPECT_EQ(table.pathActionParts(2, 1), -1);

    // Loading adds: the same record read again doubles the viewpoints and walks.
    ASSERT_EQ(load(bytes, 10), 0);
    // The record's viewpoint is added each time, while its camera overwrites the current one: one
    // camera and two viewpoints make 3.
    EXPECT_EQ(table.countViews(), 3);
    EXPECT_EQ(table.countLeads(), 2);
}

TEST_F(ViewTable, PlainRoundTripHasNoPathActions) {
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}}, {2, 0}, "plain");
    table.setPathAction(row, table.addPathAction(row), 1.0, createParts());
    // The plain form has no place for path actions. The loaded walk must therefore have the two
    // free slots of a new walk, and nothing of the one set above.
    const std::string bytes = saved(false);
    ASSERT_EQ(Qvi_Initialize(), 0);
    ASSERT_EQ(load(bytes, 8), 0);
    ASSERT_EQ(table.countLeads(), 1);
    EXPECT_STREQ(table.view(2, 0)->name, "plain");
    EXPECT_EQ(table.pathActionCount(2), 2);
    EXPECT_EQ(table.pathActionParts(2, 0), -1);
    EXPECT_EQ(table.pathActionParts(2, 1), -1);
}

TEST_F(ViewTable, PartFileRecordHoldsTheCurrentCameraOnly) {
    for (const bool framed : {false, true}) {
        // The viewpoint and the walk are there to be left out: after loading, only the camera may
        // be counted. Its distance of 12 differs from the default 6, so it shows that the camera
        // was read.
        table.addView();
        makeWalk({{0, 0, 0}, {1, 0, 0}}, {1, 0});
        table.currentCamera()->distance = 12.0f;
        const std::string bytes = saved(framed, true);
        ASSERT_EQ(Qvi_Initialize(), 0);
        ASSERT_EQ(load(bytes, framed ? 10 : 8), 0);
        EXPECT_EQ(table.countViews(), 1);
        EXPECT_EQ(table.countLeads(), 0);
        EXPECT_EQ(table.currentCamera()->distance, 12.0f);
    }
}

TEST_F(ViewTable, OldRecordsRenameTheCurrentCamera) {
    table.currentCamera()->setName("old name");
    const std::string bytes = saved(false);
    struct Case {
        int32_t version;
        std::string name;
    };
    // The change lies between versions 6 and 7: up to 6 the camera gets the standard name, from 7
    // on the stored one.
    const Case cases[] = {{6, cameraName()}, {3, cameraName()}, {7, "old name"}, {8, "old name"}};
    for (const Case& c : cases) {
        // A third name, so that a load that leaves the name alone fails for old and new versions
        // alike.
        table.currentCamera()->setName("other");
        ASSERT_EQ(load(bytes, c.version), 0);
        EXPECT_EQ(std::string(table.currentCamera()->name), c.name) << c.version;
    }
}

TEST_F(ViewTable, DamagedRecordsAreRefusedWithTheTableAsItWas) {
    const std::string camera = record(*table.currentCamera());
    Qvc_View point;
    point.time = 1.0;
    const std::string p = record(point);
    // A view record begins with the length of its name. Only those four bytes are replaced by a
    // huge length, and the rest of the record stays sound.
    std::string longName = le32(0x7fffffff) + p.substr(4);
    struct Case {
        const char* what;
        std::string bytes;
        int32_t version; // above 8 the walks carry path actions
    };
    // Each record is wrong in one place: a count or length that is negative or larger than the
    // file can hold, or an end that comes too early. A count has to be checked before memory is
    // taken for it, as 0x7fffffff entries could not be made. The two sides of each case differ
    // only in the damage, so a failure points at the field named in the text.
    const Case cases[] = {
        {"viewpoint count beyond the file", le32(0x7fffffff) + camera, 8},
        {"negative viewpoint count", le32(-1) + le32(1) + camera + le32(-1) + le32(-1), 8},
        {"current view count beyond the file", le32(0) + le32(1000) + camera + le32(-1), 8},
        {"walk count beyond the file", le32(0) + le32(1) + camera + le32(0x7fffffff) + le32(-1), 8},
        {"negative walk count", le32(0) + le32(1) + camera + le32(-5) + le32(-1), 8},
        {"point count beyond the file",
         le32(0) + le32(1) + camera + le32(1) + le32(500) + p + le32(-1) + le32(-1), 8},
        {"name length beyond the file",
         le32(1) + p + le32(1) + camera + le32(1) + le32(1) + longName + le32(-1) + le32(-1), 8},
        {"path action count beyond the file",
         le32(0) + le32(1) + camera + le32(1) + le32(1) + p + le32(1000) + le32(-1) + le32(-1), 10},
        {"negative path action count",
         le32(0) + le32(1) + camera + le32(1) + le32(1) + p + le32(-2) + le32(-1) + le32(-1), 10},
        {"cut inside a path action",
         le32(0) + le32(1) + camera + le32(1) + le32(1) + p + le32(1) + le32(0) + le32(0), 10},
        {"cut after the walks", le32(1) + p + le32(1) + camera + le32(1) + le32(1) + p + le32(-1),
         8},
        {"cut before the end words", le32(1) + p + le32(1) + camera, 8},
        {"empty", "", 8},
    };
    table.addView();
    makeWalk({{0, 0, 0}, {1, 0, 0}}, {1, 0});
    setVerticalViewHeading(-7.0f);
    const Snapshot before = Snapshot::of(table);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plain stream hands the bytes over without frames, so the rows with version 10 reach
        // the path action part directly.
        EXPECT_EQ(load(c.bytes, c.version, false), kErrRead);
        EXPECT_EQ(engineLastError(), kErrRead);
        // The slot counts must match here as well, so a damaged record may not even make the table
        // grow.
        Snapshot::of(table).expectSame(before);
        EXPECT_EQ(verticalViewHeading(), -7.0f);
        // Cleared so that the next record has to set the error itself.
        clearEngineError();
    }
    // A sound record of the same shape loads.
    EXPECT_EQ(load(le32(1) + p + le32(1) + camera + le32(1) + le32(1) + p + le32(-1) + le32(-1), 8),
              0);
}

TEST_F(ViewTable, LoadingThatRunsOutOfMemoryUndoesItsAdditions) {
    for (int32_t n = 0; n < 6; ++n)
        table.addView();
    makeWalk({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {1, 1, 0});
    table.setPathAction(2, table.addPathAction(2), 0.5, 0);
    makeWalk({{0, 0, 0}, {1, 0, 0}}, {1, 0});
    const std::string bytes = saved(true);
    bool loaded = false;
    // The load is repeated with the failure one allocation later each time, until it gets through.
    // That covers a failure at every allocation a load makes from the state it finds. The limit of
    // 40 ends the loop if no load ever succeeds.
    for (int32_t fail = 0; fail < 40 && !loaded; ++fail) {
        // Taken anew in each round, since a failed load may leave more empty slots than there were
        // before.
        const Snapshot before = Snapshot::of(table);
        qvtable::failAllocationAfter(fail);
        const int32_t result = load(bytes, 10);
        qvtable::failAllocationAfter(-1);
        if (result == 0) {
            loaded = true;
            EXPECT_EQ(table.countViews(), before.views + 6);
            EXPECT_EQ(table.countLeads(), before.leads + 2);
        } else {
            EXPECT_EQ(result, kErrMemory) << fail;
            Snapshot::of(table).expectSame(before, false);
        }
    }
    EXPECT_TRUE(loaded);
}

// ---- VRML and render files
// --------------------------------------------------------------------------------

TEST_F(ViewTable, VrmlViewpointsOfTheCameraAndTheRegisteredViews) {
    table.addView();
    table.addView();
    // Leaves a gap in slot 0. The viewpoint in slot 1 must still be written as VIEW_1, right after
    // the camera's VIEW_0, so the numbers run on without regard to the slots.
    table.deleteViewpoint(0);
    const std::string all = dir.file("all.wrl"), current = dir.file("current.wrl"),
                      none = dir.file("none.wrl");
    {
        Qvc_VrmlStream a(all.c_str(), "w"), c(current.c_str(), "w"), n(none.c_str(), "w");
        table.vrmlFileOut(a, kVrmlOptionView);
        table.vrmlFileOutCurrent(c, kVrmlOptionView);
        // Without the view option neither routine writes anything, so this file stays empty even
        // after two calls.
        table.vrmlFileOut(n, 0);
        table.vrmlFileOutCurrent(n, 0);
    }
    auto descriptions = [](const std::string& text) {
        std::vector<std::string> found;
        // The search text is 12 characters long, so the name starts at offset 12 and runs to the
        // end of the line. Stepping on by one lets the next search move past the match just found.
        for (std::size_t at = 0; (at = text.find("description ", at)) != std::string::npos; ++at)
            found.push_back(text.substr(at + 12, text.find('\n', at) - at - 12));
        return found;
    };
    EXPECT_EQ(descriptions(qvtest::readText(all)),
              (std::vector<std::string>{"\"VIEW_0\"", "\"VIEW_1\""}));
    EXPECT_EQ(descriptions(qvtest::readText(current)), std::vector<std::string>{"\"VIEW_0\""});
    EXPECT_EQ(qvtest::readText(none), "");
}

TEST_F(ViewTable, TextRenderRecordsNameEachView) {
    // Mode 1 puts the fixed clip distances into the record. The last check of this test looks for
    // them as 0.085 and 42.5.
    drawInfo().clippingMode = 1;
    table.currentCamera()->setName("camera");
    table.viewpoint(table.addView())->setName("first");
    table.addView();
    table.viewpoint(table.addView())->setName(qvtext::sj("居間").c_str());
    table.deleteViewpoint(1);
    const std::string all = dir.file("all.qza"), current = dir.file("current.qza");
    {
        Qvc_RenderTextStream a(all.c_str()), c(current.c_str());
        EXPECT_EQ(table.raytraceFileOutAll(a, 800, 600), 0);
        EXPECT_EQ(table.raytraceFileOutCurrent(c, 800, 600), 0);
    }
    auto titles = [](const std::string& text) {
        std::vector<std::string> found;
        std::size_t lines = 0;
        for (std::size_t from = 0, at; (at = text.find("\r\n", from)) != std::string::npos;
             from = at + 2, ++lines)
            if (text.compare(from, 5, "#VIEW") == 0)
                found.push_back(text.substr(from, at - from));
        // Each view takes five lines, its title among them. More or fewer lines mean that a record
        // is incomplete or that an emptied slot was written.
        EXPECT_EQ(lines, found.size() * 5);
        return found;
    };
    EXPECT_EQ(titles(readBytes(all)),
              (std::vector<std::string>{"#VIEW \"camera\"", "#VIEW \"first\"",
                                        "#VIEW \"" + qvtext::sj("居間") + "\""}));
    // The camera was renamed to "camera" above, and the list of all views uses that name. The
    // record of the current view alone carries the standard name instead.
    EXPECT_EQ(titles(readBytes(current)),
              std::vector<std::string>{"#VIEW \"" + cameraName() + "\""});
    EXPECT_EQ(table.countViews(), 3);
    EXPECT_NE(readBytes(current).find("0.085 42.5 30 800 600\r\n"), std::string::npos);
}

TEST_F(ViewTable, BinaryRenderRecordsNameEachView) {
    drawInfo().clippingMode = 1;
    table.viewpoint(table.addView())->setName("vp");
    const std::string all = dir.file("all.qzb"), current = dir.file("current.qzb");
    {
        Qvc_RenderBinaryStream a(all.c_str()), c(current.c_str());
        EXPECT_EQ(table.binaryFileOutAll(a, 64, 48), 0);
        EXPECT_EQ(table.binaryFileOutCurrent(c, 64, 48), 0);
    }
    // Writes one view without a title. The result is 56 bytes long and is used to build the
    // expected files below.
    auto valuesOf = [&](const Qvc_View& v) {
        const std::string path = dir.file("one.qzb");
        {
            Qvc_RenderBinaryStream out(path.c_str());
            v.binaryFileOut(out, 64, 48);
        }
        return readBytes(path);
    };
    const std::string camera = valuesOf(*table.currentCamera());
    ASSERT_EQ(camera.size(), 56u);
    // Texts in the binary form are stored as a length and then the characters, without an end
    // mark: 4 for "VIEW", 10 for the camera's name and 2 for "vp".
    const std::string title = "#" + le32(4) + "VIEW";
    EXPECT_EQ(readBytes(current), title + le32(10) + cameraName() + camera);
    EXPECT_EQ(readBytes(all), title + le32(10) + cameraName() + camera + title + le32(2) + "vp" +
                                  valuesOf(*table.viewpoint(0)));
}

TEST_F(ViewTable, GrowthThatFailsChangesNothing) {
    // Five viewpoints fill row 1, and the two walks fill both lead slots. The first walk has two
    // points in two slots. None of the additions below finds a free place, so each one has to ask
    // for memory.
    for (int32_t n = 0; n < 5; ++n)
        table.addView();
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}}, {1, 0});
    table.addLead();
    struct Case {
        const char* what;
        std::function<int32_t()> call;
    };
    const Case cases[] = {
        {"viewpoint row", [&] { return table.addView(); }},
        {"current row", [&] { return table.addCurrentView(); }},
        {"lead slots", [&] { return table.addLead(); }},
        {"lead points", [&] { return table.addLeadPoint(row); }},
        {"inserted point", [&] { return table.insertLeadPoint(row, 1); }},
        {"path actions",
         [&] {
             // Aiming both slots at parts 0, the root, puts them in use, so that the next path
             // action needs a third slot.
             table.setPathAction(row, 0, 0, 0);
             table.setPathAction(row, 1, 0, 0);
             return table.addPathAction(row);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Snapshot before = Snapshot::of(table);
        const int32_t actions = table.pathActionCount(row);
        qvtable::failAllocationAfter(0);
        EXPECT_EQ(c.call(), kErrMemory);
        qvtable::failAllocationAfter(-1);
        // Slot counts are compared too: a single addition that fails may not leave an empty slot
        // behind, unlike a load that fails halfway.
        Snapshot::of(table).expectSame(before);
        EXPECT_EQ(table.pathActionCount(row), actions);
        EXPECT_EQ(table.currentViewSlots(), 1);
        EXPECT_EQ(table.lead(row - 2)->pointCount, 2);
    }
}

// ---- Through the exported routines
// ------------------------------------------------------------------

TEST_F(ViewTable, DealingWithPathActionsDisarmsWhatFallsDue) {
    const int32_t row = makeWalk({{0, 0, 0}, {1, 0, 0}}, {10, 0});
    const int32_t kept = createParts();
    const int32_t doomed = createParts();
    // Qvi_CreatePathAction returns the slot, which is passed straight on. The parts to keep thus
    // lands in slot 0 and the doomed one in slot 1.
    ASSERT_EQ(Qvi_SetPathAction(row, Qvi_CreatePathAction(row), 4.0, kept), 0);
    ASSERT_EQ(Qvi_SetPathAction(row, Qvi_CreatePathAction(row), 1.0, doomed), 0);
    ASSERT_EQ(Qvi_SetupPathAction(row), 0);
    EXPECT_TRUE(table.pathActionArmed(row, 0));
    EXPECT_TRUE(table.pathActionArmed(row, 1));
    // Deleting the part frees the path action aimed at it, so it never falls due.
    releasePartsSlot(doomed);
    EXPECT_EQ(table.pathActionParts(row, 1), -1);
    struct Tick {
        double time;
        bool armed0, armed1;
    };
    // The second path action stays disarmed throughout, even at its own time of 1.0. The first one
    // falls due at exactly 4.0 and is then disarmed.
    const Tick ticks[] = {{0.5, true, false},
                          {1.0, true, false},
                          {3.9, true, false},
                          {4.0, false, false},
                          {4.1, false, false}};
    for (const Tick& t : ticks) {
        EXPECT_EQ(Qvi_DealWithPathAction(row, t.time), 0);
        EXPECT_EQ(table.pathActionArmed(row, 0), t.armed0) << t.time;
        EXPECT_EQ(table.pathActionArmed(row, 1), t.armed1) << t.time;
    }
    // Arming again works after the path action has fired, as when a walk is played a second time.
    EXPECT_EQ(Qvi_SetupPathAction(row), 0);
    EXPECT_TRUE(table.pathActionArmed(row, 0));
}

TEST_F(ViewTable, LeadPointWindowPositionsInThePlanViews) {
    const int32_t row = makeWalk({{3, 5, 2}, {0, 0, 0}}, {1, 0});
    Qvc_DrawInfo& info = drawInfo();
    // The first point's eye (3, 5, 2) lies (2, 4, 1) from this centre, three different offsets
    // that tell the axes apart.
    info.centre = {1, 1, 1};
    info.unitFactor = 2.0f;
    for (int v = 0; v < 3; ++v) {
        info.viewWidth[v] = 10.0f; // 20 scene units across with the unit factor
        info.viewHeight[v] = 5.0f; // 10 down
        info.windowWidth[v] = 200;
        info.windowHeight[v] = 100;
    }
    struct Case {
        int32_t view;
        float x, y;
    };
    // Front: x from eye.x, y from z; side: x from eye.y; top: y from eye.y.
    const Case cases[] = {{0, 200 * (2 / 20.0f + 0.5f), 100 * (-1 / 10.0f + 0.5f)},
                          {1, 200 * (4 / 20.0f + 0.5f), 100 * (-1 / 10.0f + 0.5f)},
                          {2, 200 * (2 / 20.0f + 0.5f), 100 * (-4 / 10.0f + 0.5f)}};
    for (const Case& c : cases) {
        float x = 0, y = 0;
        EXPECT_EQ(Qvi_GetLeadPoint(row, 0, c.view, &x, &y), 0);
        EXPECT_NEAR(x, c.x, 1e-4f) << c.view;
        EXPECT_NEAR(y, c.y, 1e-4f) << c.view;
        // Asking for a position also makes the view the current one, which a caller has to expect.
        EXPECT_EQ(info.currentView, c.view);
    }
    float x = -1, y = -1;
    // The perspective view has no position for a walk point here: the call succeeds, leaves the
    // outputs as they were and still makes view 3 current.
    EXPECT_EQ(Qvi_GetLeadPoint(row, 0, 3, &x, &y), 0);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(info.currentView, 3);
    // A view that does not exist is refused before the current view is touched, so it stays at 3.
    EXPECT_EQ(Qvi_GetLeadPoint(row, 0, 7, &x, &y), -1801);
    EXPECT_EQ(info.currentView, 3);
}
