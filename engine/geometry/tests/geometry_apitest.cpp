// The drag geometry as the modeller calls it through libvendra.so: pick rays against axes and
// planes, angles, grid snapping, resizing by a side, turning about an own axis, the walk curve and
// texts out of a caller's buffer.
#include "vendra.h"

#include "qvtest.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks the drag geometry of the library's C interface against tables of hand-worked cases, from
// ray intersections through angles, snapping, resizing and turning to text copies. The fixture
// hooks message boxes into a vector before it starts the engine, so a test can ask which texts
// were raised and that none were. Output vectors mostly start as NaN, which tells a result that
// was written from one left alone. Two tests swap in their own message file through the registry
// while the engine runs, and the last one looks only at the floating-point flags left behind.
struct Box {
    std::string text;
};

// The user pointer is the fixture's vector, handed over with the hook. The text is copied into a
// std::string, so the record does not depend on the engine's buffer after the call, and the box is
// answered with OK.
int32_t recordBox(const char* text, const char*, int32_t, void* user) {
    static_cast<std::vector<Box>*>(user)->push_back({text});
    return QV_IDOK;
}

// The caller owns the result and has to release it with qvFreeBasicString. The length is passed
// along, so the bytes are not cut at a zero inside the text.
QvBasicString basic(const std::string& s) {
    return qvAllocBasicString(s.data(), uint32_t(s.size()));
}

// Takes the length from the string itself, not from a terminator, so a copy that is too long or
// holds a zero byte shows up in a comparison. A null handle reads as empty, and ownership stays
// with the caller.
std::string text(QvBasicString s) {
    return s ? std::string(s, qvBasicStringLength(s)) : std::string();
}

Vector3 v3(float x, float y, float z) {
    return Vector3{x, y, z};
}

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
// EXPECT_NEAR fails on NaN, so an output that a call forgot to write cannot pass expectNear by
// chance. NaN is also unequal to itself, which is why expectUntouched asks isnan instead of
// comparing with this constant.
const Vector3 kUntouched = v3(kNan, kNan, kNan);

void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectUntouched(const Vector3& v) {
    EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z));
}

// Returns a reference so that tests can set a coordinate by index as well as read it. It needs a
// modifiable vector, hence the local copies of constants where it is used. An index other than 0
// or 1 means z.
float& component(Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

class GeometryApi : public ::testing::Test {
protected:
    // The hook goes in first, so a box raised during start-up is recorded as well. If
    // initialisation fails, the fatal assertion keeps the test body from running.
    void SetUp() override {
        qvSetMessageBoxHook(recordBox, &boxes);
        ASSERT_EQ(Qvi_Initialize(), 0);
    }
    // Shuts down before unhooking, so boxes raised on the way out still reach the vector. The hook
    // holds the address of boxes and must be gone before the fixture is destroyed, which happens
    // after this call.
    void TearDown() override {
        Qvi_Terminate();
        qvSetMessageBoxHook(nullptr, nullptr);
    }

    std::vector<Box> boxes;
};

// Points the engine at a private message file for the object's lifetime: the product row 6604
// names no program folder on the machine root, so the user root's "ProgramDir" is taken.
class PrivateMessageFile {
public:
    // Product code and root are chosen before the key is opened, because the value has to land
    // under that root. The three strings belong to this constructor and are freed once the value
    // is stored.
    explicit PrivateMessageFile(const std::string& contents) {
        qvtest::writeText(dir_.file("ret_code.dat"), contents);
        Qvi_RegSetProductCode(6604);
        Qvi_RegSetDefaultRoot(1);
        QvBasicString key = basic("Directories"), name = basic("ProgramDir"),
                      folder = basic(dir_.path());
        const int32_t handle = Qvi_RegOpenKey(&key);
        Qvi_RegSetValueString(handle, &name, &folder);
        Qvi_RegCloseKey(handle);
        qvFreeBasicString(key);
        qvFreeBasicString(name);
        qvFreeBasicString(folder);
    }
    // Selects the user root again before deleting, so the key removed is the one the constructor
    // wrote even if a test changed the root. Product 7019 and root 0 are then left for the tests
    // that follow. dir_ is destroyed after this body, so the entry naming the folder goes before
    // the folder object.
    ~PrivateMessageFile() {
        QvBasicString key = basic("Directories");
        Qvi_RegSetDefaultRoot(1);
        Qvi_RegDeleteKey(&key);
        qvFreeBasicString(key);
        Qvi_RegSetProductCode(7019);
        Qvi_RegSetDefaultRoot(0);
    }

private:
    qvtest::TempDir dir_;
};

// Marked ERR, both codes raise a box, and the word after the mark is the text the hook records.
// This makes reports visible that the shipped message file keeps quiet.
const char* const kLoudIntersections = "#define QVE_NO_INTERSECTION -1812 /* ERR parallel */\n"
                                       "#define QVE_BEHIND_START -1813 /* ERR behind */\n";

} // namespace

// ---- Line against line ----------------------------------------------------------------------

TEST_F(GeometryApi, LineLineGivesThePointOfLineOneNearestToLineTwo) {
    // The result lies on line one, not halfway between the lines: in "ahead" line two passes at
    // height 1, yet the answer is (5, 0, 0). When written is false, the call must leave out alone,
    // and expected is only a filler.
    struct Case {
        const char* name;
        Vector3 p, d1, q, d2;
        int32_t result;
        Vector3 expected;
        bool written;
    };
    // The parameter along line one may be negative and the directions need not be unit. In the
    // skew case line two stays at z = -6, so 3 - 2t = -6 gives t = 4.5 and the point (1, 2, -6).
    const Case cases[] = {
        {"ahead", v3(0, 0, 0), v3(1, 0, 0), v3(5, 0, 1), v3(0, 1, 0), 0, v3(5, 0, 0), true},
        {"behind the start", v3(0, 0, 0), v3(1, 0, 0), v3(-5, 0, 1), v3(0, 1, 0), 0, v3(-5, 0, 0),
         true},
        {"direction not unit", v3(0, 0, 0), v3(3, 0, 0), v3(5, 0, 1), v3(0, 7, 0), 0, v3(5, 0, 0),
         true},
        {"skew, shifted start", v3(1, 2, 3), v3(0, 0, -2), v3(4, 2, -6), v3(1, 1, 0), 0,
         v3(1, 2, -6), true},
        {"parallel", v3(0, 0, 0), v3(1, 0, 0), v3(5, 0, 1), v3(1, 0, 0), -1812, kUntouched, false},
        {"antiparallel", v3(0, 0, 0), v3(0, 2, 0), v3(5, 0, 1), v3(0, -1, 0), -1812, kUntouched,
         false},
        {"no direction", v3(0, 0, 0), v3(0, 0, 0), v3(5, 0, 1), v3(0, 1, 0), -1812, kUntouched,
         false},
    };
    // The message file the suite ships, read from the sources so that no staging is needed.
    PrivateMessageFile shipped(qvtest::readText(qvtest::sourceDir() + "/data/ret_code.dat"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so a point from the case before cannot pass for a fresh result or
        // hide a missing write.
        Vector3 out = kUntouched;
        EXPECT_EQ(Qvi_LineLineIntersect(&c.p, &c.d1, &c.q, &c.d2, &out), c.result);
        if (c.written)
            expectNear(out, c.expected);
        else
            expectUntouched(out);
    }
    EXPECT_TRUE(boxes.empty())
        << (boxes.empty()
                ? ""
                : boxes[0].text); // both codes are information: no box in the middle of a drag
}

// A point behind the start raises its message but the call still returns 0 and writes the point,
// while parallel lines return their code as well. Callers therefore cannot learn from the return
// value that the hit lies behind.
TEST_F(GeometryApi, IntersectionCodesAreReportedAndBehindTheStartStillSucceeds) {
    PrivateMessageFile messages(kLoudIntersections);
    const Vector3 p = v3(0, 0, 0), d1 = v3(1, 0, 0), d2 = v3(0, 1, 0), along = v3(1, 0, 0);
    const Vector3 ahead = v3(5, 0, 1), behind = v3(-5, 0, 1);
    Vector3 out = kUntouched;

    EXPECT_EQ(Qvi_LineLineIntersect(&p, &d1, &ahead, &d2, &out), 0);
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(Qvi_LineLineIntersect(&p, &d1, &behind, &d2, &out), 0);
    expectNear(out, v3(-5, 0, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "behind");

    boxes.clear();
    EXPECT_EQ(Qvi_LineLineIntersect(&p, &d1, &ahead, &along, &out), -1812);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "parallel");

    // A plane hit behind the start is no error for the plane routines.
    boxes.clear();
    // The line starts at z = -5 and points down, so it meets the plane z = 1 at parameter -6. The
    // loud message file is still active here, so an empty box list shows that neither plane
    // routine reports this.
    const Vector3 start = v3(0, 0, -5), down = v3(0, 0, -1), q = v3(0, 0, 1);
    const Vector3 u = v3(1, 0, 0), w = v3(0, 1, 0);
    EXPECT_EQ(Qvi_LinePlaneIntersectEx(&start, &down, &q, &u, &w, &out), 0);
    expectNear(out, v3(0, 0, 1));
    EXPECT_EQ(Qvi_LinePlaneIntersect(&start, &down, &q, 2, &out), 0);
    expectNear(out, v3(0, 0, 1));
    EXPECT_TRUE(boxes.empty());
}

// ---- Line against plane ---------------------------------------------------------------------

TEST_F(GeometryApi, LinePlaneMeetsTheAxisPlaneOrGivesTheParallelFallback) {
    // There is no written flag, because out is filled in each of these cases, failures included.
    // The axis is the one the plane is perpendicular to, and an index outside 0 to 2 returns -3
    // with Q as the point.
    struct Case {
        const char* name;
        Vector3 p, d, q;
        int32_t axis;
        int32_t result;
        Vector3 expected;
    };
    // In the parallel cases the line is followed along its steeper in-plane coordinate until it is
    // level with Q, and the other in-plane coordinate is taken from there. With d = (1, 2, 0) and
    // Q = (7, 8, 1), y reaches 8 at t = 4, where x is 4, giving (4, 8, 1).
    const Case cases[] = {
        {"z plane from above", v3(0, 0, 10), v3(0, 0, -2), v3(3, 3, 1), 2, 0, v3(0, 0, 1)},
        {"x plane, slanted", v3(0, 0, 0), v3(2, 1, 0), v3(4, 9, 9), 0, 0, v3(4, 2, 0)},
        {"y plane, negative direction", v3(1, 5, 1), v3(0, -1, 1), v3(0, 2, 0), 1, 0, v3(1, 2, 4)},
        // Parallel: out is Q but for one coordinate taken from the line level with Q.
        {"parallel to z, y steeper", v3(0, 0, 0), v3(1, 2, 0), v3(7, 8, 1), 2, -1812, v3(4, 8, 1)},
        {"parallel to z, x steeper", v3(0, 0, 0), v3(2, 1, 0), v3(8, 7, 1), 2, -1812, v3(8, 4, 1)},
        {"parallel to x, pair y z", v3(0, 0, 0), v3(0, 4, 2), v3(9, 8, 6), 0, -1812, v3(9, 8, 4)},
        {"parallel to y, pair x z", v3(1, 0, 1), v3(0, 0, 3), v3(5, 6, 7), 1, -1812, v3(1, 6, 7)},
        {"axis outside 0-2", v3(0, 0, 10), v3(0, 0, -2), v3(3, 3, 1), 3, -3, v3(3, 3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 out = kUntouched;
        EXPECT_EQ(Qvi_LinePlaneIntersect(&c.p, &c.d, &c.q, c.axis, &out), c.result);
        expectNear(out, c.expected);
    }
}

TEST_F(GeometryApi, LinePlaneExMeetsASpannedPlane) {
    // The plane is given by the point q and two spanning vectors, which need not be unit. Unlike
    // the axis-plane routine there is no fallback point: a parallel line leaves out untouched.
    struct Case {
        const char* name;
        Vector3 p, d, q, u, v;
        int32_t result;
        Vector3 expected;
    };
    const Case cases[] = {
        {"floor", v3(0, 0, 10), v3(0, 0, -2), v3(0, 0, 1), v3(1, 0, 0), v3(0, 1, 0), 0,
         v3(0, 0, 1)},
        {"slanted plane", v3(0, 0, 0), v3(1, 0, 0), v3(3, 0, 0), v3(1, 1, 0), v3(0, 0, 1), 0,
         v3(3, 0, 0)},
        {"tilted line", v3(1, 1, 5), v3(1, 1, -1), v3(0, 0, 0), v3(2, 0, 0), v3(0, 3, 0), 0,
         v3(6, 6, 0)},
        {"parallel", v3(0, 0, 5), v3(1, 1, 0), v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), -1812,
         kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 out = kUntouched;
        EXPECT_EQ(Qvi_LinePlaneIntersectEx(&c.p, &c.d, &c.q, &c.u, &c.v, &out), c.result);
        if (c.result == 0)
            expectNear(out, c.expected);
        else
            expectUntouched(out);
    }
}

// ---- Angles ---------------------------------------------------------------------------------

TEST_F(GeometryApi, AngleIsSignedByTheTurningAxis) {
    // The angle runs from c→p1 to c→p2, positive by the right-hand rule about a, and the distances
    // from c do not matter. Off-centre, (2, 1) and (1, 2) seen from (1, 1) become (1, 0) and (0,
    // 1), hence 90. A half turn is expected as +180.
    struct Case {
        const char* name;
        Vector3 c, a, p1, p2;
        float expected;
    };
    const Case cases[] = {
        {"quarter left", v3(0, 0, 0), v3(0, 0, 1), v3(1, 0, 0), v3(0, 1, 0), 90},
        {"quarter right", v3(0, 0, 0), v3(0, 0, 1), v3(1, 0, 0), v3(0, -1, 0), -90},
        {"same direction", v3(0, 0, 0), v3(0, 0, 1), v3(1, 0, 0), v3(2, 0, 0), 0},
        {"half turn", v3(0, 0, 0), v3(0, 0, 1), v3(1, 0, 0), v3(-3, 0, 0), 180},
        {"reversed axis", v3(0, 0, 0), v3(0, 0, -1), v3(1, 0, 0), v3(0, 1, 0), -90},
        {"off-centre", v3(1, 1, 0), v3(0, 0, 1), v3(2, 1, 0), v3(1, 2, 0), 90},
        {"eighth about x", v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(0, 1, 1), 45},
        {"eighth back about y", v3(0, 0, 0), v3(0, 1, 0), v3(0, 0, 1), v3(-1, 0, 1), -45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float angle = kNan;
        EXPECT_EQ(Qvi_GetAngle(&c.c, &c.a, &c.p1, &c.p2, &angle), 0);
        EXPECT_NEAR(angle, c.expected, 1e-3f);
    }
}

// ---- Grid -----------------------------------------------------------------------------------

TEST_F(GeometryApi, GridSnapsHalvesAwayFromZero) {
    struct Case {
        Vector3 point;
        float step;
        Vector3 expected;
    };
    // Each coordinate goes to the nearest multiple of the step: 74 / 50 = 1.48 gives 50, while 75
    // / 50 = 1.5 gives 100 and -75 gives -100. A step of zero, of either sign, copies the point
    // unchanged.
    const Case cases[] = {
        {v3(74, 75, -75), 50, v3(50, 100, -100)},
        {v3(-24, 25, -25), 50, v3(0, 50, -50)},
        {v3(0.26f, -0.74f, 3), 0.5f, v3(0.5f, -0.5f, 3)},
        {v3(74, -75, 1e-3f), 0, v3(74, -75, 1e-3f)},
        {v3(74, -75, 1e-3f), -0.0f, v3(74, -75, 1e-3f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Vector3 out = kUntouched;
        EXPECT_EQ(Qvi_AdjustToGrid(&c.point, c.step, &out), 0);
        expectNear(out, c.expected);
    }
}

TEST_F(GeometryApi, GridStepFollowsTheSnapModeAsTheModellerUsesIt) {
    struct Case {
        int32_t mode;
        float interval;
        Vector3 expected;
    };
    const Vector3 point = v3(74, 126, -30);
    const Case cases[] = {
        {GRID_SNAP | GRID_SHOW, 50, v3(50, 150, -50)},
        {GRID_SNAP, 25, v3(75, 125, -25)},
        {GRID_SHOW | GRID_GUIDE, 50, point}, // no snapping: the step passed is 0
        {GRID_SNAP, 0, point},               // an interval of 0 snaps nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(Qvi_SetGridMode(c.mode), 0);
        ASSERT_EQ(Qvi_SetGridInterval(&c.interval), 0);
        float interval = -1;
        ASSERT_EQ(Qvi_GetGridInterval(&interval), 0);
        // The caller turns the mode into a step: without GRID_SNAP it passes 0, which leaves the
        // point alone even though the stored interval is 50.
        const float step = (Qvi_GetGridMode() & GRID_SNAP) ? interval : 0.0f;
        Vector3 out = kUntouched;
        EXPECT_EQ(Qvi_AdjustToGrid(&point, step, &out), 0);
        expectNear(out, c.expected);
    }
}

// ---- Resizing by a side ---------------------------------------------------------------------

TEST_F(GeometryApi, ResizingMovesOneSideAndKeepsTheOther) {
    const Vector3 lo = v3(-0.5f, -0.5f, -0.5f), hi = v3(0.5f, 0.5f, 0.5f);
    const Vector3 location = v3(10, 20, 30), size = v3(2, 4, 6);
    for (int32_t side : {1, -1, 2, -2, 3, -3}) {
        SCOPED_TRACE(side);
        const int a = std::abs(side) - 1;
        Vector3 e = v3(0, 0, 0);
        component(e, a) = 1;
        Vector3 target = location;
        // The target lies 3 units from the centre on the dragged side. For side 1 the box runs
        // from 9 to 11 and the target is x = 13, so the size becomes 4 and the centre 11, with the
        // low side still at 9.
        component(target, a) += side > 0 ? 3.0f : -3.0f;
        Vector3 outLocation = kUntouched;
        // Odd starting values show that the routine writes only the size component of the dragged
        // axis. A caller has to fill outSize with the present size beforehand, whereas the
        // location is written in full.
        Vector3 outSize = v3(-7, -8, -9);
        ASSERT_EQ(Qvi_RelocateBySize(&location, &size, &e, &lo, &hi, side, &target, 0, &outLocation,
                                     &outSize),
                  0);
        Vector3 loc = location, sz = size;
        const float l = component(loc, a), s = component(sz, a);
        const float newLo = component(outLocation, a) - 0.5f * component(outSize, a);
        const float newHi = component(outLocation, a) + 0.5f * component(outSize, a);
        if (side > 0) {
            EXPECT_NEAR(newLo, l - s / 2, 1e-4f); // the low side stays
            EXPECT_NEAR(newHi, l + 3, 1e-4f);     // the high side reaches the target
        } else {
            EXPECT_NEAR(newHi, l + s / 2, 1e-4f);
            EXPECT_NEAR(newLo, l - 3, 1e-4f);
        }
        for (int other = 0; other < 3; ++other) {
            if (other == a)
                continue;
            Vector3 given = v3(-7, -8, -9);
            EXPECT_EQ(component(outSize, other), component(given, other));
            EXPECT_EQ(component(outLocation, other), component(loc, other));
        }
    }
}

TEST_F(GeometryApi, ResizingFollowsStepsAndKeepsASmallestExtent) {
    struct Case {
        const char* name;
        Vector3 axis;
        int32_t side;
        Vector3 target;
        float step;
        Vector3 location;
        float sizeX;
    };
    // The step applies to the new extent, not to the target: from -1 to 3 is 4, which step 3 turns
    // into 3, so the centre is -1 + 1.5 = 0.5. A target past the fixed side gives a smallest
    // extent, 0.00001 freely or 0.0001 with a step, and the centre sits half of that from the
    // fixed side.
    const Case cases[] = {
        {"free", v3(1, 0, 0), 1, v3(3, 0, 0), 0, v3(1, 0, 0), 4},
        {"step 3", v3(1, 0, 0), 1, v3(3, 0, 0), 3, v3(0.5f, 0, 0), 3},
        {"low side", v3(1, 0, 0), -1, v3(-3, 0, 0), 0, v3(-1, 0, 0), 4},
        {"object turned: its x along y", v3(0, 1, 0), 1, v3(0, 3, 0), 0, v3(0, 1, 0), 4},
        {"beyond the fixed side", v3(1, 0, 0), 1, v3(-3, 0, 0), 0, v3(-1 + 0.000005f, 0, 0),
         0.00001f},
        {"beyond, with a step", v3(1, 0, 0), 1, v3(-3, 0, 0), 3, v3(-1 + 0.00005f, 0, 0), 0.0001f},
        {"low side beyond", v3(1, 0, 0), -1, v3(3, 0, 0), 0, v3(1 - 0.000005f, 0, 0), 0.00001f},
    };
    const Vector3 lo = v3(-0.5f, -0.5f, -0.5f), hi = v3(0.5f, 0.5f, 0.5f);
    const Vector3 location = v3(0, 0, 0), size = v3(2, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 outLocation = kUntouched, outSize = size;
        ASSERT_EQ(Qvi_RelocateBySize(&location, &size, &c.axis, &lo, &hi, c.side, &c.target, c.step,
                                     &outLocation, &outSize),
                  0);
        // The default tolerance of 1e-4 would swallow the centre offsets of 0.000005 and 0.00005.
        // The size tolerance is relative for the same reason, as expected sizes range from 0.00001
        // to 4.
        expectNear(outLocation, c.location, 1e-6f);
        EXPECT_NEAR(outSize.x, c.sizeX, c.sizeX * 1e-4f);
        EXPECT_EQ(outSize.y, 1);
        EXPECT_EQ(outSize.z, 1);
    }
}

TEST_F(GeometryApi, ResizingABoxWithoutExtentLeavesItAsItIs) {
    // With low and high both zero, no size factor can bring a side to the target. The call must
    // still return 0 and give location and size back exactly, hence the tolerance of 0.
    const Vector3 flat = v3(0, 0, 0), location = v3(1, 2, 3), size = v3(2, 2, 2);
    const Vector3 e = v3(1, 0, 0), target = v3(5, 2, 3);
    for (float step : {0.0f, 3.0f}) {
        SCOPED_TRACE(step);
        Vector3 outLocation = kUntouched, outSize = size;
        ASSERT_EQ(Qvi_RelocateBySize(&location, &size, &e, &flat, &flat, 1, &target, step,
                                     &outLocation, &outSize),
                  0);
        expectNear(outLocation, location, 0);
        expectNear(outSize, size, 0);
    }
}

// ---- Turning about an own axis --------------------------------------------------------------

TEST_F(GeometryApi, TurningAboutOwnXOnlyAddsToTheXAngle) {
    struct Case {
        float rx, delta, step, expected;
    };
    // Whole turns come off only beyond ±360, so 360 itself stays and 700 + 380 = 1080 ends at 360.
    // The stepped values fit adding half a step and cutting towards zero, unlike the grid: -20 /
    // 15 + 0.5 = -0.83 gives 0, and -25 / 15 + 0.5 = -1.17 gives -15.
    const Case cases[] = {
        {350, 20, 0, 10},   {-350, -20, 0, -10}, {360, 0, 0, 360}, {700, 380, 0, 360},
        {0, 10, 15, 15},    {0, -10, 15, 0},     {0, -20, 15, 0},  {0, -25, 15, -15},
        {0, 22.4f, 15, 15}, {0, 22.5f, 15, 30},  {0, 1e30f, 0, 0}, // a huge turn still ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << " + " << c.delta << " step " << c.step);
        const Vector3 r = v3(c.rx, 5, 6), x = v3(1, 0, 0), y = v3(0, 1, 0), z = v3(0, 0, 1);
        Vector3 out = kUntouched;
        ASSERT_EQ(Qvi_CalcRotAngle(&r, &x, &y, &z, 0, c.delta, c.step, &out), 0);
        // At 1e30 neighbouring floats lie much further apart than 360, so taking off one turn at a
        // time would never change the value. No exact angle is meaningful, so only the range is
        // checked.
        if (c.delta == 1e30f) {
            EXPECT_GE(out.x, -360);
            EXPECT_LE(out.x, 360);
        } else {
            EXPECT_NEAR(out.x, c.expected, 1e-3f);
        }
        EXPECT_EQ(out.y, 5);
        EXPECT_EQ(out.z, 6);
    }
}

TEST_F(GeometryApi, TurningAboutOwnAxesOfTheUnitFrame) {
    struct Case {
        int32_t axis;
        float delta, step;
        Vector3 expected;
    };
    // About y and z the result is a normalised set of angles, so a turn of 200 comes back as -160,
    // whereas the x angle in the test above may reach 360.
    const Case cases[] = {
        {2, 30, 0, v3(0, 0, 30)},    {1, 90, 0, v3(0, 90, 0)}, {1, -45, 0, v3(0, -45, 0)},
        {2, 20, 15, v3(0, 0, 15)},   {3, 30, 0, v3(0, 0, 30)}, // any other axis turns about z
        {2, 200, 0, v3(0, 0, -160)},
    };
    const Vector3 r = v3(0, 0, 0), x = v3(1, 0, 0), y = v3(0, 1, 0), z = v3(0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " by " << c.delta);
        Vector3 out = kUntouched;
        ASSERT_EQ(Qvi_CalcRotAngle(&r, &x, &y, &z, c.axis, c.delta, c.step, &out), 0);
        expectNear(out, c.expected, 1e-3f);
    }
}

// The turned placement must equal the turn about the object's own axis followed by its present
// rotation: each new axis is the old frame turned in its own coordinates.
TEST_F(GeometryApi, TurningAboutEachOwnAxisOfATurnedObject) {
    const Vector3 r = v3(20, 30, 40);
    // Turning the unit vectors by the present angles gives the object's own axes in the scene, the
    // frame that Qvi_CalcRotAngle expects to match r.
    Vector3 rows[3] = {v3(1, 0, 0), v3(0, 1, 0), v3(0, 0, 1)};
    for (Vector3& row : rows)
        ASSERT_EQ(Qvi_GetRotatedVector(&r, &row), 0);
    const float delta = 25;
    const float c = std::cos(delta * 3.141592653f / 180), s = std::sin(delta * 3.141592653f / 180);
    // Rows of the turn about x, y and z as a placement applies them.
    const float turns[3][3][3] = {
        {{1, 0, 0}, {0, c, s}, {0, -s, c}},
        {{c, 0, -s}, {0, 1, 0}, {s, 0, c}},
        {{c, s, 0}, {-s, c, 0}, {0, 0, 1}},
    };
    for (int32_t axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        Vector3 out = kUntouched;
        ASSERT_EQ(Qvi_CalcRotAngle(&r, &rows[0], &rows[1], &rows[2], axis, delta, 0, &out), 0);
        for (int i = 0; i < 3; ++i) {
            Vector3 turned = v3(i == 0, i == 1, i == 2);
            ASSERT_EQ(Qvi_GetRotatedVector(&out, &turned), 0);
            const float* t = turns[axis][i];
            // New axis i is row i of the turn, weighted over the old axes. For a turn about own z,
            // the new x axis is c times the old x plus s times the old y. Frames are compared
            // instead of angles, because different angle triples can describe the same rotation.
            const Vector3 expected = v3(t[0] * rows[0].x + t[1] * rows[1].x + t[2] * rows[2].x,
                                        t[0] * rows[0].y + t[1] * rows[1].y + t[2] * rows[2].y,
                                        t[0] * rows[0].z + t[1] * rows[1].z + t[2] * rows[2].z);
            expectNear(turned, expected);
        }
    }
    // A turn by nothing gives the angles back.
    Vector3 out = kUntouched;
    ASSERT_EQ(Qvi_CalcRotAngle(&r, &rows[0], &rows[1], &rows[2], 2, 0, 0, &out), 0);
    expectNear(out, r, 1e-3f);
}

TEST_F(GeometryApi, RotatedVectorTurnsXThenYThenZ) {
    struct Case {
        Vector3 angles, vector, expected;
    };
    // The case (90, 0, 90) pins the order: turning (0, 1, 0) about x first gives (0, 0, 1), which
    // the z turn leaves alone. With z first the result would be (-1, 0, 0).
    const Case cases[] = {
        {v3(90, 0, 0), v3(0, 1, 0), v3(0, 0, 1)},  {v3(0, 0, 90), v3(1, 0, 0), v3(0, 1, 0)},
        {v3(90, 0, 90), v3(0, 1, 0), v3(0, 0, 1)}, {v3(0, 90, 0), v3(0, 0, 2), v3(2, 0, 0)},
        {v3(0, 0, 0), v3(1, 2, 3), v3(1, 2, 3)},
    };
    for (const Case& c : cases) {
        Vector3 v = c.vector;
        EXPECT_EQ(Qvi_GetRotatedVector(&c.angles, &v), 0);
        expectNear(v, c.expected);
    }
}

// ---- Walk curve -----------------------------------------------------------------------------

TEST_F(GeometryApi, CompleteRunsFromThePointToTheNext) {
    // The curve covers only the stretch from p1 to p2, and p0 and p3 are the neighbours on either
    // side. When p1 and p2 coincide, the result must stay at that point although the neighbours
    // differ.
    const Vector3 p0 = v3(-1, 1, 0), p1 = v3(0, 0, 0), p2 = v3(4, 0, 0), p3 = v3(5, 1, 0);
    Vector3 out = kUntouched;
    EXPECT_EQ(Qvi_Complete(&p0, &p1, &p2, &p3, 0, &out), 0);
    expectNear(out, p1);
    EXPECT_EQ(Qvi_Complete(&p0, &p1, &p2, &p3, 1, &out), 0);
    expectNear(out, p2);
    EXPECT_EQ(Qvi_Complete(&p0, &p1, &p1, &p3, 0.5f, &out), 0);
    expectNear(out, p1);
    // End stretches pass their end points twice: a straight stretch stays on its line.
    for (float t : {0.25f, 0.5f, 0.75f}) {
        EXPECT_EQ(Qvi_Complete(&p1, &p1, &p2, &p2, t, &out), 0);
        EXPECT_NEAR(out.y, 0, 1e-6f);
        EXPECT_GT(out.x, 0);
        EXPECT_LT(out.x, 4);
    }
    EXPECT_EQ(Qvi_Complete(&p1, &p1, &p2, &p2, 0.5f, &out), 0);
    expectNear(out, v3(2, 0, 0));
}

// ---- Texts from a caller's buffer -----------------------------------------------------------

TEST_F(GeometryApi, StringFromBufferCopiesEachSlotOfAPaperList) {
    // Paper names in 64-byte slots as a printer driver returns them, in CP932: "表紙" carries a
    // trail byte 0x5C, which must not end or split the copy.
    const std::vector<std::string> names = {"A4", "\x95\x5C\x8E\x86 B5",
                                            "\x97\x70\x8E\x86\x81\x40(210 x 297)", ""};
    // The buffer is zero-filled and the names are copied without a terminator, so the padding of
    // each slot ends its text. The last slot is empty and must give an empty string, not the text
    // of another slot.
    std::vector<char> buffer(64 * names.size(), '\0');
    for (std::size_t k = 0; k < names.size(); ++k)
        std::memcpy(buffer.data() + 64 * k, names[k].data(), names[k].size());
    // Starts with a text, so each call has to replace what the string held. The same handle is
    // reused throughout and freed once at the end.
    QvBasicString name = basic("old");
    for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Qvi_GetStringFromLPSTR(buffer.data(), &name, int32_t(64 * k)), 0);
        EXPECT_EQ(text(name), names[k]);
        EXPECT_EQ(qvBasicStringLength(name), names[k].size());
    }
    // An offset into the middle of a text copies its rest.
    EXPECT_EQ(Qvi_GetStringFromLPSTR(buffer.data(), &name, 64 + 2), 0);
    EXPECT_EQ(text(name), "\x8E\x86 B5");
    // No buffer gives the empty string.
    EXPECT_EQ(Qvi_GetStringFromLPSTR(nullptr, &name, 64), 0);
    EXPECT_EQ(text(name), "");
    qvFreeBasicString(name);
    EXPECT_TRUE(boxes.empty());
}

// ---- Floating-point status ------------------------------------------------------------------

TEST_F(GeometryApi, EveryRoutineClearsTheFloatingPointFlags) {
    // Zero directions, coinciding points and values near the float limit are chosen to provoke
    // invalid operations, divisions by zero and overflows inside the routines. The results are
    // meaningless and go unread.
    const Vector3 zero = v3(0, 0, 0), one = v3(1, 1, 1), x = v3(1, 0, 0), y = v3(0, 1, 0),
                  z = v3(0, 0, 1), huge = v3(3e38f, -3e38f, 1e-38f);
    Vector3 out;
    float angle;
    struct Call {
        const char* name;
        std::function<void()> run;
    };
    const Call calls[] = {
        {"line line", [&] { Qvi_LineLineIntersect(&zero, &zero, &one, &zero, &out); }},
        {"line plane", [&] { Qvi_LinePlaneIntersect(&zero, &zero, &one, 2, &out); }},
        {"line plane ex", [&] { Qvi_LinePlaneIntersectEx(&zero, &zero, &one, &x, &y, &out); }},
        {"angle", [&] { Qvi_GetAngle(&one, &z, &one, &one, &angle); }},
        {"grid", [&] { Qvi_AdjustToGrid(&huge, 1e-30f, &out); }},
        {"size",
         [&] {
             out = one;
             Vector3 loc;
             Qvi_RelocateBySize(&zero, &huge, &x, &huge, &huge, 1, &huge, 1e-30f, &loc, &out);
         }},
        {"rotation", [&] { Qvi_CalcRotAngle(&huge, &zero, &zero, &zero, 1, 3e38f, 1e-30f, &out); }},
        {"rotated vector",
         [&] {
             out = huge;
             Qvi_GetRotatedVector(&huge, &out);
         }},
        {"complete", [&] { Qvi_Complete(&huge, &zero, &huge, &zero, 1e30f, &out); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // Flags are raised before the call, so a routine passes only if it clears them, not merely
        // by raising none itself. Nothing may come between the call and the check, since other
        // arithmetic could set flags again.
        std::feraiseexcept(FE_INEXACT | FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
        call.run();
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    }
}
