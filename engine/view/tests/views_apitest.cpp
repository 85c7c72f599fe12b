// Views, walks and path actions as a caller sees them through libvendra.so: registered
// viewpoints and their names, walk timing against the walk curve, walk editing with backup and
// restore, path actions, and the refusals of empty slots, the current camera and short walks.
#include "vendra.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// "現在の視点" in CP932.
const std::string kCameraName = "\x8c\xbb\x8d\xdd\x82\xcc\x8e\x8b\x93\x5f";

// One message box raised through the hook. Only the text is kept, because the tests ask how many
// boxes appeared and not what title or buttons they had.
struct Box {
    std::string text;
};

// Stands in for the user: it files the text in the vector that was registered with the hook and
// answers OK at once, so no call waits for a click.
int32_t recordBox(const char* text, const char*, int32_t, void* user) {
    static_cast<std::vector<Box>*>(user)->push_back({text});
    return QV_IDOK;
}

// Copies by the stored length instead of stopping at a zero byte, and reads a null string as
// empty. The caller still owns s.
std::string text(QvBasicString s) {
    return s ? std::string(s, qvBasicStringLength(s)) : std::string();
}

// A Basic string argument for the lifetime of the object.
struct Basic {
    // The default is an allocated empty string, which gives a getter a valid string variable to
    // write its result through.
    explicit Basic(const std::string& s = "")
        : s(qvAllocBasicString(s.data(), uint32_t(s.size()))) {}
    // Frees whatever s holds at the end, which need not be the string the constructor allocated:
    // the calls get the address of s, and one test swaps the string itself.
    ~Basic() { qvFreeBasicString(s); }
    // A copy would hold the same pointer, and the second destructor would free it again.
    Basic(const Basic&) = delete;
    Basic& operator=(const Basic&) = delete;
    std::string value() const { return text(s); }
    QvBasicString s;
};

// Gives each test a freshly initialised library and a recorder for its message boxes. The helpers
// use EXPECT, so a failure inside them is reported while the test carries on.
class ViewsApi : public ::testing::Test {
protected:
    void SetUp() override {
        // Hooked before initialisation so that a box raised during start-up is recorded too. The
        // hook keeps a pointer to boxes, which therefore has to outlive it.
        qvSetMessageBoxHook(recordBox, &boxes);
        ASSERT_EQ(Qvi_Initialize(), 0);
    }
    void TearDown() override {
        Qvi_Terminate();
        // Unhooked only after termination, so boxes raised on the way down still reach the
        // recorder, and before the fixture and its vector are destroyed.
        qvSetMessageBoxHook(nullptr, nullptr);
    }

    struct Point {
        Vector3 eye, direction;
        float fieldOfView, bank, distance;
        // The interval from this point to the next, not a moment on the walk: points with the
        // times 2, 3 and 0 are reached at 0, 2 and 5.
        double time;
    };

    // A walk of the points; its row.
    int32_t makeWalk(const std::vector<Point>& points, const std::string& name = "walk") {
        const int32_t row = Qvi_CreateLead();
        // Rows 0 and 1 hold the current camera and the registered viewpoints, so the first walk
        // gets row 2.
        EXPECT_GE(row, 2);
        for (std::size_t k = 0; k < points.size(); ++k) {
            const Point& p = points[k];
            // New points have to come back as 0, 1, 2 and so on, because the next call writes to
            // index k without looking at the returned value.
            EXPECT_EQ(Qvi_CreateView(row), int32_t(k));
            EXPECT_EQ(Qvi_SetViewWithTime(row, int32_t(k), &p.eye, &p.direction, &p.fieldOfView,
                                          &p.bank, &p.distance, p.time),
                      0);
        }
        // The timed setter takes no name and the naming setter takes no time, so point 0 is
        // written twice. The second write leaves its time alone; the totals checked in the tests
        // would be short otherwise.
        if (!points.empty()) {
            const Point& p = points[0];
            Basic walkName(name);
            EXPECT_EQ(Qvi_SetView(row, 0, &p.eye, &p.direction, &p.fieldOfView, &p.bank,
                                  &p.distance, &walkName.s),
                      0);
        }
        return row;
    }

    // Reads a point back in the layout makeWalk takes. If the call fails, the expectation is
    // reported and the fields it left alone are zero.
    Point pointAt(int32_t row, int32_t index) {
        Point p{};
        EXPECT_EQ(Qvi_GetViewWithTime(row, index, &p.eye, &p.direction, &p.fieldOfView, &p.bank,
                                      &p.distance, &p.time),
                  0);
        return p;
    }

    std::vector<Box> boxes;
};

// ---- The walk curve, written from its description: a cubic Bézier stretch from p1 to p2 whose
// inner control points lie a third of the stretch along the mean of the neighbouring directions.
struct V {
    // Double precision keeps the reference calculation's own rounding well below the tolerances
    // used for the library's float results.
    double x, y, z;
};
V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator*(V a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double length(V a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
V unit(V a) {
    const double l = length(a);
    // A vector too short to have a direction becomes zero instead of being divided by almost
    // nothing. In curve this also covers a path that doubles back, where the two headings cancel
    // and the control point stays on its end.
    return l > 1e-7 ? a * (1.0 / l) : V{0, 0, 0};
}
bool same(V a, V b) {
    // Exact comparison is enough here: a missing neighbour is expressed by passing the very same
    // point twice.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
V of(Vector3 v) {
    return {v.x, v.y, v.z};
}

// p0 and p3 are the points before and after the stretch, and t runs from 0 to 1 along it. For
// (0,0,1), (4,0,1), (4,4,1), (4,4,1) and t = 0.5, reach is 4/3, c1 is about (4.943, 0.943, 1) and
// c2 equals p2, which gives about (4.354, 2.354, 1).
V curve(V p0, V p1, V p2, V p3, double t) {
    // A stretch without length stays where it is, whatever its neighbours are.
    if (same(p1, p2))
        return p1;
    const double reach = length(p2 - p1) / 3.0;
    // Without an earlier point there is no heading to average, so the control point falls on p1
    // itself.
    const V c1 = same(p0, p1) ? p1 : p1 + unit(unit(p1 - p0) + unit(p2 - p1)) * reach;
    // Subtracted, because this control point lies before p2, on the side the curve arrives from.
    const V c2 = same(p2, p3) ? p2 : p2 - unit(unit(p2 - p1) + unit(p3 - p2)) * reach;
    const double s = 1.0 - t;
    // The four weights add up to 1. At t = 0 only p1 remains and at t = 1 only p2, so the curve
    // passes through both points.
    return p1 * (s * s * s) + c1 * (3 * s * s * t) + c2 * (3 * s * t * t) + p2 * (t * t * t);
}

// A tolerance of 0 demands the exact value, which the tests use for points that are stored and
// read back without calculation.
void expectNear(Vector3 v, V w, double tolerance) {
    EXPECT_NEAR(v.x, w.x, tolerance);
    EXPECT_NEAR(v.y, w.y, tolerance);
    EXPECT_NEAR(v.z, w.z, tolerance);
}

} // namespace

// ---- Walk timing ------------------------------------------------------------------------------

TEST_F(ViewsApi, WalkOfThreePointsAtItsTimes) {
    // The intervals 2 and 3 put the points at 0, 2 and 5. The turn at the second point makes the
    // curve leave the straight line, so plain interpolation of the eye would fail.
    const std::vector<Point> points = {
        {{0, 0, 1}, {1, 0, 0}, 30, 0, 5, 2},
        {{4, 0, 1}, {0, 1, 0}, 40, 10, 6, 3},
        {{4, 4, 1}, {-1, 0, 0}, 50, -10, 7, 0},
    };
    const int32_t row = makeWalk(points);
    double total = 0;
    EXPECT_EQ(Qvi_GetPathTime(row, &total), 0);
    EXPECT_EQ(total, 5.0);
    struct Case {
        double time;
        // Index of the stretch being walked, which the call returns in place of a plain success
        // code.
        int32_t result;
        int32_t from; // the point the camera stands on, -1 halfway along stretch 1
    };
    // Times before 0 and after 5 are held at the ends. Time 2 belongs to stretch 0, which ends
    // there, and not to stretch 1, which starts there. Time 3.5 is (3.5 - 2) / 3 = 0.5 along
    // stretch 1.
    const Case cases[] = {{0, 0, 0}, {-4, 0, 0}, {2, 0, 1}, {3.5, 1, -1}, {5, 1, 2}, {9, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Vector3 eye, direction;
        float fov, bank, distance;
        ASSERT_EQ(Qvi_GetViewByTime(row, c.time, &eye, &direction, &fov, &bank, &distance),
                  c.result);
        if (c.from >= 0) {
            expectNear(eye, of(points[c.from].eye), 1e-5);
            expectNear(direction, of(points[c.from].direction), 1e-6);
            EXPECT_NEAR(fov, points[c.from].fieldOfView, 1e-4);
            EXPECT_NEAR(bank, points[c.from].bank, 1e-4);
        } else {
            // Stretch 1 is the last one, so its end point is passed again as the missing following
            // neighbour.
            expectNear(eye,
                       curve(of(points[0].eye), of(points[1].eye), of(points[2].eye),
                             of(points[2].eye), 0.5),
                       1e-5);
            // Halfway from (0,1,0) to (-1,0,0) is (-0.5, 0.5, 0), about 0.707 long; a unit vector
            // would fail here.
            expectNear(direction, V{-0.5, 0.5, 0}, 1e-6); // not normalised again
            EXPECT_NEAR(fov, 45.0f, 1e-4);
            EXPECT_NEAR(bank, 0.0f, 1e-4);
        }
        // The distance is that of the stretch's first point.
        EXPECT_EQ(distance, points[c.result].distance);
    }
}

// Uses unequal intervals and changing heights, so that a mix-up of time, stretch index or axis
// shows. The points are reached at 0, 1.5, 3.5, 4 and 7.
TEST_F(ViewsApi, WalkTimingAtPointTimesAndMidwayFollowsTheCurve) {
    const std::vector<Point> points = {
        {{0, 0, 1.5f}, {1, 0, 0}, 30, 0, 2, 1.5}, {{3, 0, 1.5f}, {0.6f, 0.8f, 0}, 35, 5, 3, 2},
        {{5, 2, 1.7f}, {0, 1, 0}, 40, 0, 4, 0.5}, {{5, 6, 2.0f}, {-1, 0, 0}, 45, -5, 5, 3},
        {{1, 7, 1.5f}, {0, -1, 0}, 30, 0, 6, 0},
    };
    const int32_t row = makeWalk(points);
    const int32_t n = int32_t(points.size());
    {
        Vector3 eye, direction;
        float fov, bank, distance;
        ASSERT_EQ(Qvi_GetViewByTime(row, 0.0, &eye, &direction, &fov, &bank, &distance), 0);
        // At time 0 the eye has to be exactly the stored one, with no rounding from the curve.
        expectNear(eye, of(points[0].eye), 0);
    }
    // At a point's time the stretch that ends there is reported, at its end.
    double start = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const double s = points[i].time;
        // Fraction 0 is left out because, from the second stretch on, that moment is reported as
        // the end of the stretch before. With i = 1 the start is 1.5, so fraction 0.5 asks for
        // time 2.5.
        for (const double fraction : {0.25, 0.5, 0.75, 1.0}) {
            const double t = start + s * fraction;
            SCOPED_TRACE(t);
            Vector3 eye, direction;
            float fov, bank, distance;
            ASSERT_EQ(Qvi_GetViewByTime(row, t, &eye, &direction, &fov, &bank, &distance), i);
            // The neighbours are held inside the walk: for i = 0 point 0 serves as its own
            // predecessor, and for i = 3 the index 5 does not exist, so point 4 is passed twice.
            const V want =
                curve(of(points[i > 0 ? i - 1 : i].eye), of(points[i].eye), of(points[i + 1].eye),
                      of(points[i + 2 < n ? i + 2 : i + 1].eye), fraction);
            expectNear(eye, want, 1e-5);
            const V d0 = of(points[i].direction), d1 = of(points[i + 1].direction);
            // Only the eye follows the curve. Direction, field of view and bank run straight
            // between the two points.
            expectNear(direction, d0 + (d1 - d0) * fraction, 1e-5);
            EXPECT_NEAR(fov,
                        points[i].fieldOfView +
                            (points[i + 1].fieldOfView - points[i].fieldOfView) * fraction,
                        1e-4);
            EXPECT_NEAR(bank, points[i].bank + (points[i + 1].bank - points[i].bank) * fraction,
                        1e-4);
            // Distance is not blended: it keeps the first point's value even at fraction 1, where
            // the eye already stands on the next point.
            EXPECT_EQ(distance, points[i].distance);
        }
        // Moves on to the time at which the next stretch begins; after the loop it is the length
        // of the whole walk, 7.
        start += s;
    }
    // The end of the walk and beyond it: the last point.
    for (const double t : {start, start + 10}) {
        Vector3 eye, direction;
        float fov, bank, distance;
        // With n points the last stretch is n - 2, here 3, and it is still the one reported ten
        // units past the end.
        EXPECT_EQ(Qvi_GetViewByTime(row, t, &eye, &direction, &fov, &bank, &distance), n - 2);
        expectNear(eye, of(points[n - 1].eye), 1e-5);
    }
    double total = 0;
    EXPECT_EQ(Qvi_GetPathTime(row, &total), 0);
    EXPECT_DOUBLE_EQ(total, 7.0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewsApi, ViewRoutinesLeaveTheFloatingPointFlagsClear) {
    const int32_t row =
        makeWalk({{{0, 0, 0}, {1, 0, 0}, 30, 0, 1, 3}, {{1, 1, 1}, {0, 1, 0}, 31, 0, 1, 0}});
    Vector3 eye, direction, target;
    float fov, bank, distance, elevation, azimuth;
    double time;
    Basic name;
    // The order matters: the reads at the top fill eye, direction, fov, bank and distance, which
    // the insertion further down passes in as its input.
    const std::vector<std::function<void()>> calls = {
        [&] { Qvi_GetView(row, 0, &eye, &direction, &fov, &bank, &distance, &name.s); },
        [&] {
            Qvi_GetView2(row, 1, &elevation, &azimuth, &target, &fov, &bank, &distance, &name.s);
        },
        [&] {
            const float e = 33.3f, a = 12.7f, f = 30, b = 0, d = 3.3f;
            const Vector3 t{0.1f, 0.2f, 0.3f};
            // The inner call creates the viewpoint slot that the outer call then fills, since an
            // empty slot would be refused.
            Qvi_SetView2(1, Qvi_CreateView(1), &e, &a, &t, &f, &b, &d, &name.s);
        },
        [&] { Qvi_InsertViewWithTime(row, 1, &eye, &direction, &fov, &bank, &distance, 0.7); },
        [&] { Qvi_GetViewByTime(row, 1.1, &eye, &direction, &fov, &bank, &distance); },
        [&] { Qvi_GetPathTime(row, &time); },
    };
    for (std::size_t k = 0; k < calls.size(); ++k) {
        std::feclearexcept(FE_ALL_EXCEPT);
        // Volatile forces the division to happen at run time. A result computed by the compiler
        // would raise no flag.
        volatile double one = 1.0, three = 3.0;
        volatile double third = one / three; // raises a flag the routine must clear
        (void)third;
        // Proves that the flag is up before the call; without this the check after it could pass
        // with nothing to clear.
        ASSERT_NE(std::fetestexcept(FE_INEXACT), 0);
        calls[k]();
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << k;
    }
}

// ---- Walk editing -------------------------------------------------------------------------------

TEST_F(ViewsApi, InsertingByTimeKeepsTheLaterPointsTimes) {
    const int32_t row = makeWalk({{{0, 0, 0}, {1, 0, 0}, 30, 0, 5, 2},
                                  {{4, 0, 0}, {0, 1, 0}, 30, 0, 6, 3},
                                  {{4, 4, 0}, {-1, 0, 0}, 30, 0, 7, 0}});
    Vector3 eye, direction;
    float fov, bank, distance;
    // The view at 3.5 is read before the walk changes, so that the inserted point can be compared
    // with what the camera showed there.
    ASSERT_EQ(Qvi_GetViewByTime(row, 3.5, &eye, &direction, &fov, &bank, &distance), 1);
    // Time 3.5 lies 1.5 into stretch 1, so the new point becomes index 2. The interval of 3 is
    // split into 1.5 and 1.5, and the last point is still reached at 5.
    EXPECT_EQ(Qvi_InsertViewByTime(row, 3.5), 2);
    EXPECT_EQ(Qvi_GetLeadPointNum(row), 4);
    EXPECT_EQ(pointAt(row, 1).time, 1.5);
    EXPECT_EQ(pointAt(row, 2).time, 1.5);
    expectNear(pointAt(row, 2).eye, of(eye), 1e-6);
    // The new point takes its distance from point 1, where the split stretch begins.
    EXPECT_EQ(pointAt(row, 2).distance, 6.0f);
    double total = 0;
    Qvi_GetPathTime(row, &total);
    EXPECT_EQ(total, 5.0);

    // Past the end the walk is extended: the new point goes behind the old last one at the same
    // place, and the old last point gets the interval 9 - 5 = 4.
    EXPECT_EQ(Qvi_InsertViewByTime(row, 9.0), 4);
    EXPECT_EQ(pointAt(row, 3).time, 4.0);
    expectNear(pointAt(row, 4).eye, V{4, 4, 0}, 0);
    Qvi_GetPathTime(row, &total);
    EXPECT_EQ(total, 9.0);
}

TEST_F(ViewsApi, InsertingWithTimeAndDeletingPoints) {
    const int32_t row = makeWalk(
        {{{0, 0, 0}, {1, 0, 0}, 30, 0, 5, 2}, {{4, 0, 0}, {0, 1, 0}, 30, 0, 6, 0}}, "route");
    // The direction is three units long on purpose; it is read back below as (0, 0, -1).
    const Vector3 eye{-1, -1, -1}, direction{0, 0, -3};
    const float fov = 20, bank = 15, distance = 2;
    EXPECT_EQ(Qvi_InsertViewWithTime(row, 0, &eye, &direction, &fov, &bank, &distance, 1.25), 0);
    EXPECT_EQ(Qvi_GetLeadPointNum(row), 3);
    const Point first = pointAt(row, 0);
    expectNear(first.eye, V{-1, -1, -1}, 0);
    expectNear(first.direction, V{0, 0, -1}, 0); // stored unit length
    EXPECT_NEAR(first.fieldOfView, 20, 1e-4);
    EXPECT_NEAR(first.bank, 15, 1e-4);
    EXPECT_EQ(first.time, 1.25);
    // The former first point has moved up to index 1.
    EXPECT_EQ(pointAt(row, 1).eye.x, 0.0f);
    // The walk keeps its name, which is the name of its point 0.
    Basic name;
    // Row 2 is the first row of walks, so the iteration that starts there finds this walk and
    // reports its row.
    EXPECT_EQ(Qvi_GetViewNameTop(2, &name.s), row);
    EXPECT_EQ(name.value(), "route");
    // Right behind the last point is allowed; past it the walk would have a gap.
    EXPECT_EQ(Qvi_InsertViewWithTime(row, 3, &eye, &direction, &fov, &bank, &distance, 0), 0);
    // The walk has four points by now, so 4 would be the next index and 5 would leave a gap. Row 1
    // is refused because it holds viewpoints, not a timed walk.
    EXPECT_EQ(Qvi_InsertViewWithTime(row, 5, &eye, &direction, &fov, &bank, &distance, 0), -2);
    EXPECT_EQ(Qvi_InsertViewWithTime(1, 0, &eye, &direction, &fov, &bank, &distance, 0), -2);
    EXPECT_EQ(Qvi_GetLeadPointNum(row), 4);

    EXPECT_EQ(Qvi_DeleteView(row, 1), 0);
    EXPECT_EQ(Qvi_GetLeadPointNum(row), 3);
    // In a walk the later points close up after a deletion, so (4, 0, 0) moves from index 2 to 1.
    // Among the registered viewpoints the slot would stay empty.
    EXPECT_EQ(pointAt(row, 1).eye.x, 4.0f);
    EXPECT_EQ(pointAt(row, 0).time, 1.25); // the intervals of the others stay
}

TEST_F(ViewsApi, BackupAndRestoreOfAWalkForCancel) {
    const int32_t row = makeWalk({{{0, 0, 0}, {1, 0, 0}, 30, 0, 5, 2},
                                  {{4, 0, 0}, {0, 1, 0}, 30, 0, 6, 3},
                                  {{4, 4, 0}, {-1, 0, 0}, 30, 0, 7, 0}});
    EXPECT_EQ(Qvi_RestorePath(row), 0); // no backup: nothing
    EXPECT_EQ(Qvi_GetLeadPointNum(row), 3);
    // Taken before any change; this is the state that has to come back further down.
    ASSERT_EQ(Qvi_SavePath(row), 0);
    // The walk editor changes the walk …
    const Vector3 eye{9, 9, 9}, direction{0, 0, 1};
    const float fov = 60, bank = 0, distance = 1;
    EXPECT_EQ(Qvi_SetViewWithTime(row, 0, &eye, &direction, &fov, &bank, &distance, 8.0), 0);
    EXPECT_EQ(Qvi_DeleteView(row, 2), 0);
    // Point 0 now lasts 8, so time 1 falls in its stretch and the new point becomes index 1.
    EXPECT_EQ(Qvi_InsertViewByTime(row, 1.0), 1);
    // … and Cancel puts it back.
    EXPECT_EQ(Qvi_RestorePath(row), 0);
    // The count proves little, since one point was deleted and one inserted. The positions and
    // times that follow show that the contents came back.
    ASSERT_EQ(Qvi_GetLeadPointNum(row), 3);
    expectNear(pointAt(row, 0).eye, V{0, 0, 0}, 0);
    EXPECT_EQ(pointAt(row, 0).time, 2.0);
    EXPECT_EQ(pointAt(row, 1).time, 3.0);
    expectNear(pointAt(row, 2).eye, V{4, 4, 0}, 0);
    Basic name;
    EXPECT_EQ(Qvi_GetViewNameTop(2, &name.s), row);
    EXPECT_EQ(name.value(), "walk");
    // The backup is gone after a restore.
    EXPECT_EQ(Qvi_DeleteView(row, 0), 0);
    EXPECT_EQ(Qvi_RestorePath(row), 0);
    // The second restore reports success but brings back nothing, so the point deleted just before
    // stays deleted.
    EXPECT_EQ(Qvi_GetLeadPointNum(row), 2);
    EXPECT_EQ(Qvi_SavePath(1), -2);
}

// ---- Viewpoints ---------------------------------------------------------------------------------

TEST_F(ViewsApi, RegisteredViewpointsAndTheirNames) {
    const Vector3 eye{1, 2, 3}, direction{0, 4, 0};
    const float fov = 45, bank = -5, distance = 8;
    for (int32_t n = 0; n < 6; ++n) {
        ASSERT_EQ(Qvi_CreateView(1), n);
        Basic name("view " + std::to_string(n));
        EXPECT_EQ(Qvi_SetView(1, n, &eye, &direction, &fov, &bank, &distance, &name.s), 0);
    }
    EXPECT_EQ(Qvi_DeleteView(1, 2), 0);
    std::vector<std::pair<int32_t, std::string>> listed;
    Basic name;
    // The library remembers where the listing stands, so Next takes only the row. A negative
    // number ends it.
    for (int32_t n = Qvi_GetViewNameTop(1, &name.s); n >= 0; n = Qvi_GetViewNameNext(1, &name.s))
        listed.emplace_back(n, name.value());
    // Deleting viewpoint 2 leaves a hole that the listing skips; the viewpoints behind it keep
    // their numbers and names.
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {0, "view 0"}, {1, "view 1"}, {3, "view 3"}, {4, "view 4"}, {5, "view 5"}};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(Qvi_CreateView(1), 2); // the emptied slot is taken again

    Vector3 e, d;
    float f, b, dist;
    Basic read;
    ASSERT_EQ(Qvi_GetView(1, 4, &e, &d, &f, &b, &dist, &read.s), 0);
    expectNear(e, V{1, 2, 3}, 0);
    expectNear(d, V{0, 1, 0}, 0);
    EXPECT_NEAR(f, 45, 1e-4);
    EXPECT_NEAR(b, -5, 1e-4);
    EXPECT_EQ(dist, 8.0f);
    EXPECT_EQ(read.value(), "view 4");

    // A long name keeps its first 31 bytes.
    Basic longName(std::string(40, 'x'));
    EXPECT_EQ(Qvi_SetView(1, 4, &eye, &direction, &fov, &bank, &distance, &longName.s), 0);
    Qvi_GetView(1, 4, &e, &d, &f, &b, &dist, &read.s);
    EXPECT_EQ(read.value(), std::string(31, 'x'));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewsApi, TheCurrentCameraKeepsItsName) {
    Basic name;
    EXPECT_EQ(Qvi_GetViewNameTop(0, &name.s), 0);
    EXPECT_EQ(name.value(), kCameraName);
    // Row 0 has a single entry at this point, so the listing ends straight after it.
    EXPECT_EQ(Qvi_GetViewNameNext(0, &name.s), -1);
    const Vector3 eye{0, -10, 2}, direction{0, 1, 0};
    const float fov = 50, bank = 0, distance = 10;
    Basic other("elsewhere");
    // The call succeeds and takes over the position and the angles, but drops the name.
    EXPECT_EQ(Qvi_SetView(0, 0, &eye, &direction, &fov, &bank, &distance, &other.s), 0);
    Vector3 e, d;
    float f, b, dist;
    Basic read;
    ASSERT_EQ(Qvi_GetView(0, 0, &e, &d, &f, &b, &dist, &read.s), 0);
    EXPECT_EQ(read.value(), kCameraName);
    expectNear(e, V{0, -10, 2}, 0);
    EXPECT_NEAR(f, 50, 1e-4);
    // The default camera of a new view: 6 away from the origin, 30 degrees wide.
    ASSERT_EQ(Qvi_CreateView(0), 1);
    ASSERT_EQ(Qvi_GetView(0, 1, &e, &d, &f, &b, &dist, &read.s), 0);
    // Seen from the origin this is 45 degrees up at azimuth -45: the height is 6 * sin 45 = 4.243,
    // and the same length on the ground splits into 3 and -3. The distance is sqrt(9 + 9 + 18) =
    // 6.
    expectNear(e, V{3, -3, 4.2426405}, 2e-6);
    EXPECT_NEAR(f, 30, 1e-4);
    EXPECT_EQ(dist, 6.0f);
}

// Checks the angle form against the plain form and then against itself. The eye sits on a sphere
// around the target, with the elevation measured up from the ground plane and the azimuth from the
// x axis towards y.
TEST_F(ViewsApi, TheAngleFormOfAView) {
    const int32_t n = Qvi_CreateView(1);
    struct Case {
        float elevation, azimuth;
        Vector3 target;
        float distance;
    };
    const Case cases[] = {{30, 120, {1, 2, 3}, 5}, {-20, -60, {0, 0, 0}, 2}, {0, 0, {5, 5, 0}, 1}};
    for (const Case& c : cases) {
        const float fov = 40, bank = 3;
        Basic name("angles");
        ASSERT_EQ(Qvi_SetView2(1, n, &c.elevation, &c.azimuth, &c.target, &fov, &bank, &c.distance,
                               &name.s),
                  0);
        Vector3 eye, direction;
        float f, b, d;
        Basic read;
        ASSERT_EQ(Qvi_GetView(1, n, &eye, &direction, &f, &b, &d, &read.s), 0);
        const double el = c.elevation * 0.017453292516666667, az = c.azimuth * 0.017453292516666667;
        // For elevation 30, azimuth 120, target (1, 2, 3) and distance 5 this gives an eye of
        // about (-1.165, 5.75, 5.5).
        expectNear(eye,
                   V{c.target.x + c.distance * std::cos(az) * std::cos(el),
                     c.target.y + c.distance * std::sin(az) * std::cos(el),
                     c.target.z + c.distance * std::sin(el)},
                   1e-5);
        float elevation, azimuth;
        Vector3 target;
        // The target has to be found again from the eye, the direction and the distance, which
        // makes this a round trip of the angles set above.
        ASSERT_EQ(Qvi_GetView2(1, n, &elevation, &azimuth, &target, &f, &b, &d, &read.s), 0);
        EXPECT_NEAR(elevation, c.elevation, 1e-3);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-3);
        expectNear(target, of(c.target), 1e-5);
        EXPECT_NEAR(f, 40, 1e-4);
        EXPECT_NEAR(b, 3, 1e-4);
        EXPECT_EQ(read.value(), "angles");
    }
    // A vertical view has no azimuth of its own: it reports the heading kept for such views,
    // which the angle form sets and Qvi_SetView puts at -90.
    const float down = 90, azimuth = 25, fov = 30, bank = 0, distance = 4;
    const Vector3 origin{0, 0, 0};
    Basic name;
    // At elevation 90 the eye is 4 straight above the target whatever the azimuth, so 25 can only
    // come back if it was stored separately.
    ASSERT_EQ(Qvi_SetView2(1, n, &down, &azimuth, &origin, &fov, &bank, &distance, &name.s), 0);
    float e, a, f, b, d;
    Vector3 t;
    Qvi_GetView2(1, n, &e, &a, &t, &f, &b, &d, &name.s);
    EXPECT_NEAR(e, 90, 1e-4);
    EXPECT_NEAR(a, 25, 1e-4);
    const Vector3 eye{0, 0, 4}, straightDown{0, 0, -1};
    // This is the view that is already set, with the same eye and direction. Only the remembered
    // heading differs, which shows that the plain form resets it.
    ASSERT_EQ(Qvi_SetView(1, n, &eye, &straightDown, &fov, &bank, &distance, &name.s), 0);
    Qvi_GetView2(1, n, &e, &a, &t, &f, &b, &d, &name.s);
    EXPECT_NEAR(a, -90, 1e-4);
}

// ---- Refusals
// -------------------------------------------------------------------------------------

TEST_F(ViewsApi, EmptySlotsTheCameraAndShortWalksAreRefused) {
    ASSERT_EQ(Qvi_CreateView(1), 0);
    ASSERT_EQ(Qvi_CreateView(1), 1);
    ASSERT_EQ(Qvi_DeleteView(1, 1), 0);
    const int32_t one = makeWalk({{{0, 0, 0}, {1, 0, 0}, 30, 0, 5, 2}}); // 2 slots, 1 point
    // Allocated and deleted again, so that there is a row number which once was valid but no
    // longer names a walk.
    const int32_t freed = Qvi_CreateLead();
    ASSERT_EQ(Qvi_DeleteLead(freed), 0);
    Vector3 eye{}, direction{};
    // The -7 marks x and y as untouched, so a refused call that wrote a window position anyway
    // would show at the end.
    float fov = 0, bank = 0, distance = 0, x = -7, y = -7;
    double time = 0;
    int32_t parts = 0;
    const Vector3 in{1, 1, 1};
    const float value = 1;
    Basic name;
    // One refused call with its expected code, and whether it also tells the user through a
    // message box. The calls run later, in the loop, and share the output variables above.
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t result;
        bool reported;
    };
    // In this table -1 is the quiet answer for a walk slot without a point, while the other codes
    // come with exactly one box.
    const Case cases[] = {
        {"delete the current camera", [&] { return Qvi_DeleteView(0, 0); }, -2, true},
        {"delete an empty viewpoint", [&] { return Qvi_DeleteView(1, 1); }, -2, true},
        {"delete an empty walk slot", [&] { return Qvi_DeleteView(one, 1); }, -2, true},
        {"read an empty viewpoint",
         [&] { return Qvi_GetView(1, 1, &eye, &direction, &fov, &bank, &distance, &name.s); }, -2,
         true},
        {"read past the viewpoints",
         [&] { return Qvi_GetView(1, 99, &eye, &direction, &fov, &bank, &distance, &name.s); }, -2,
         true},
        {"read an empty walk slot",
         [&] { return Qvi_GetView(one, 1, &eye, &direction, &fov, &bank, &distance, &name.s); }, -1,
         false},
        {"read past a walk",
         [&] {
             return Qvi_GetViewWithTime(one, 9, &eye, &direction, &fov, &bank, &distance, &time);
         },
         -1, false},
        {"angle form of an empty slot",
         [&] {
             float e, a;
             return Qvi_GetView2(one, 1, &e, &a, &eye, &fov, &bank, &distance, &name.s);
         },
         -2, true},
        {"set an empty viewpoint",
         [&] { return Qvi_SetView(1, 1, &in, &in, &value, &value, &value, &name.s); }, -2, true},
        {"set an empty walk slot",
         [&] { return Qvi_SetViewWithTime(one, 1, &in, &in, &value, &value, &value, 1.0); }, -2,
         true},
        {"point of a freed walk", [&] { return Qvi_CreateView(freed); }, -2, true},
        {"point of no walk", [&] { return Qvi_CreateView(40); }, -2, true},
        {"delete walk row 1", [&] { return Qvi_DeleteLead(1); }, -2, true},
        {"delete past the walks", [&] { return Qvi_DeleteLead(99); }, -2, true},
        {"delete a freed walk", [&] { return Qvi_DeleteLead(freed); }, -2, true},
        {"points of a freed walk", [&] { return Qvi_GetLeadPointNum(freed); }, -2, true},
        {"time of row 1", [&] { return Qvi_GetPathTime(1, &time); }, -2, true},
        {"play a walk of one point",
         [&] { return Qvi_GetViewByTime(one, 1.0, &eye, &direction, &fov, &bank, &distance); }, -3,
         true},
        {"play row 0",
         [&] { return Qvi_GetViewByTime(0, 1.0, &eye, &direction, &fov, &bank, &distance); }, -2,
         true},
        {"insert by time into a walk of one point", [&] { return Qvi_InsertViewByTime(one, 1.0); },
         -3, true},
        {"window position of an empty slot", [&] { return Qvi_GetLeadPoint(one, 1, 0, &x, &y); },
         -1, false},
        {"window position in view 4", [&] { return Qvi_GetLeadPoint(one, 0, 4, &x, &y); }, -1801,
         true},
        {"path action past the slots", [&] { return Qvi_GetPathAction(one, 2, &time, &parts); }, -3,
         true},
        {"set a path action past the slots", [&] { return Qvi_SetPathAction(one, 5, 1.0, 0); }, -3,
         true},
        {"delete a path action past the slots", [&] { return Qvi_DeletePathAction(one, -1); }, -3,
         true},
        {"path action for no parts", [&] { return Qvi_SetPathAction(one, 0, 1.0, 77); }, -3, true},
        {"path action of row 1", [&] { return Qvi_CreatePathAction(1); }, -2, true},
        {"path actions of a freed walk", [&] { return Qvi_GetPathActionNum(freed); }, -2, true},
        {"arm row 0", [&] { return Qvi_SetupPathAction(0); }, -2, true},
        {"fire in no walk", [&] { return Qvi_DealWithPathAction(50, 1.0); }, -2, true},
        {"back up no walk", [&] { return Qvi_SavePath(50); }, -2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that the count belongs to this call alone.
        boxes.clear();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(boxes.size(), c.reported ? 1u : 0u);
    }
    // Nothing was lost on the way: the camera, the viewpoint and the walk's point are there.
    EXPECT_EQ(Qvi_GetView(0, 0, &eye, &direction, &fov, &bank, &distance, &name.s), 0);
    EXPECT_EQ(name.value(), kCameraName);
    EXPECT_EQ(Qvi_GetView(1, 0, &eye, &direction, &fov, &bank, &distance, &name.s), 0);
    EXPECT_EQ(Qvi_GetLeadPointNum(one), 1);
    EXPECT_EQ(x, -7.0f);
    // Only the one-point walk counts; the freed row does not.
    EXPECT_EQ(Qvi_GetPathNum(), 1);
}

// ---- Walks and path actions
// ---------------------------------------------------------------------------

TEST_F(ViewsApi, WalksAreNumberedByRowAndIterated) {
    EXPECT_EQ(Qvi_GetPathNum(), 0);
    const int32_t a = makeWalk({{{0, 0, 0}, {1, 0, 0}, 30, 0, 5, 1}}, "A");
    const int32_t b = Qvi_CreateLead(); // no points yet
    const int32_t c = makeWalk({{{0, 0, 0}, {1, 0, 0}, 30, 0, 5, 1}}, "C");
    EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({2, 3, 4}));
    // A walk counts from its creation on, even while it has no points.
    EXPECT_EQ(Qvi_GetPathNum(), 3);
    std::vector<std::pair<int32_t, std::string>> listed;
    Basic name("unchanged");
    for (int32_t row = Qvi_GetViewNameTop(2, &name.s); row >= 0;
         row = Qvi_GetViewNameNext(2, &name.s)) {
        // The name is put back after each step. Otherwise the walk without points would appear
        // under the name "A" left over from the row before.
        listed.emplace_back(row, name.value());
        qvFreeBasicString(name.s);
        name.s = qvAllocBasicString("unchanged", 9);
    }
    // A walk without points leaves the name as it was.
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {2, "A"}, {3, "unchanged"}, {4, "C"}};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(Qvi_DeleteLead(b), 0);
    EXPECT_EQ(Qvi_GetPathNum(), 2);
    // The freed row is handed out again before a new one is added, and it starts without points.
    EXPECT_EQ(Qvi_CreateLead(), 3);
    EXPECT_EQ(Qvi_GetLeadPointNum(3), 0);
}

TEST_F(ViewsApi, PathActionSlotsOfAWalk) {
    const int32_t row =
        makeWalk({{{0, 0, 0}, {1, 0, 0}, 30, 0, 5, 6}, {{1, 0, 0}, {1, 0, 0}, 30, 0, 5, 0}});
    EXPECT_EQ(Qvi_GetPathActionNum(row), 2); // two free slots
    double time = -1;
    int32_t parts = 5;
    EXPECT_EQ(Qvi_GetPathAction(row, 1, &time, &parts), 0);
    // Reading a free slot succeeds, and -1 in place of a parts number marks it as free. The 5 set
    // beforehand shows that the call wrote it.
    EXPECT_EQ(parts, -1);
    EXPECT_EQ(Qvi_CreatePathAction(row), 0);
    // The slots are filled out of time order, 4.0 before 1.5, and keep their positions: slot 0
    // still reads 4.0 below.
    EXPECT_EQ(Qvi_SetPathAction(row, 0, 4.0, 0), 0);
    EXPECT_EQ(Qvi_CreatePathAction(row), 1);
    EXPECT_EQ(Qvi_SetPathAction(row, 1, 1.5, 0), 0);
    EXPECT_EQ(Qvi_CreatePathAction(row), 2); // grows by one
    EXPECT_EQ(Qvi_GetPathActionNum(row), 3);
    EXPECT_EQ(Qvi_GetPathAction(row, 0, &time, &parts), 0);
    EXPECT_EQ(time, 4.0);
    EXPECT_EQ(parts, 0);
    EXPECT_EQ(Qvi_DeletePathAction(row, 0), 0);
    EXPECT_EQ(Qvi_GetPathAction(row, 0, &time, &parts), 0);
    EXPECT_EQ(parts, -1);
    EXPECT_EQ(Qvi_GetPathActionNum(row), 3); // freed slots stay counted
    // The lowest free slot is offered first, so the deleted slot 0 comes before slot 2.
    EXPECT_EQ(Qvi_CreatePathAction(row), 0);
    EXPECT_EQ(Qvi_SetupPathAction(row), 0);
    // Slot 0 is free again, so 1.5 is the only time still set. The ticks lie before, on and after
    // it, and around the deleted 4.0, and the call returns 0 for all of them.
    for (const double tick : {-1.0, 1.4, 1.5, 3.9, 4.0, 4.1})
        EXPECT_EQ(Qvi_DealWithPathAction(row, tick), 0);
    // Setting -1 frees a slot.
    EXPECT_EQ(Qvi_SetPathAction(row, 1, 2.0, -1), 0);
    EXPECT_EQ(Qvi_GetPathAction(row, 1, &time, &parts), 0);
    EXPECT_EQ(parts, -1);
    // Slot 0 comes back a second time: it was offered earlier but not set, and creating alone does
    // not reserve a slot. It stays free until an action with parts is stored in it.
    EXPECT_EQ(Qvi_CreatePathAction(row), 0);
    EXPECT_TRUE(boxes.empty());
}
