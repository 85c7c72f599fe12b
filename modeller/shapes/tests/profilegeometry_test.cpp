// The profile editor's geometry, case by case.
#include "common/geometry.h"
#include "shapes/profilegeometry.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Checks the profile editor's geometry functions and its edit commands against small cases whose
// results can be worked out by hand. The ProfileGeometry tests call functions on plain points,
// centres and flags. The ProfileEditCommands tests build an Edited, hand its edit() to a command,
// and read the outcome back from the Edited itself: points, flags, marks, current index and count.
// Most tests walk a table of cases, so a new rule or edge case is usually one more row.
constexpr double kTwoPi = 2 * kPi;

// The tolerance applies to x and y separately, not to the distance between the points. Results
// that must match exactly use EXPECT_EQ instead.
void expectPoint(ProfilePoint p, double x, double y, double tolerance = 1e-5) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

// A profile under edit with arrays of its own. Its points are named by their x (y is 0 unless
// a test moves them) and each flag by its point (10 + x), so that a case reads as the points,
// flags and marks it leaves.
struct Edited {
    // Commands that move, add or remove points must write both arrays, because expectArraysAlike
    // compares them entry by entry.
    std::vector<ProfilePoint> points, shared;
    std::vector<int32_t> flags;
    std::vector<int16_t> selected;
    // The number of points in use. The arrays may be longer, and some tests lower this after
    // construction to get spare entries at the end.
    int32_t count = 0;
    int16_t current = 0, selectionMode = 0;

    // The indexes in chosen must be below xs.size(), since the marks are written without a range
    // check. Both point arrays start out equal.
    Edited(const std::vector<float>& xs, const std::vector<int>& chosen = {}, int at = 0) {
        for (float x : xs) {
            points.push_back({x, 0});
            // Starting at 10 keeps the original flags apart from the 0 and 1 that commands write:
            // points 0, 1, 2 carry 10, 11, 12. Points with the same x get the same flag.
            flags.push_back(int32_t(10 + x));
        }
        shared = points;
        selected.assign(xs.size(), 0);
        for (int i : chosen)
            selected[i] = 1;
        count = int32_t(xs.size());
        current = int16_t(at);
        selectionMode = chosen.empty() ? 0 : 1;
    }
    // What a command changes through this object shows up in the Edited, so the Edited has to
    // outlive it.
    ProfileEdit edit() { return {points, shared, flags, selected, count, current, selectionMode}; }
    // Stops at count, so leftovers past the points in use don't show here. Tests that care about
    // trimming compare the array sizes as well.
    std::vector<float> xs() const {
        std::vector<float> out;
        for (int i = 0; i < count; ++i)
            out.push_back(points[i].x);
        return out;
    }
    std::vector<int> chosen() const { return selectedProfilePoints(selected, count); }
    // Both point arrays hold the same points in use.
    void expectArraysAlike() const {
        // Compares without a tolerance: both arrays must receive the same computed value, not two
        // values that are merely close.
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(shared[i].x, points[i].x) << i;
            EXPECT_EQ(shared[i].y, points[i].y) << i;
        }
    }
};

} // namespace

TEST(ProfileGeometry, DistanceToASegmentUsesTheFootOnlyBetweenTheEnds) {
    const struct {
        float px, py, sx, sy, ex, ey, distance;
    } cases[] = {
        {1, 1, 0, 0, 2, 0, 1},          // foot inside
        {3, 0, 0, 0, 2, 0, 1},          // on the extension: distance to the end
        {-1, -1, 0, 0, 0, 2, 1.41421f}, // vertical segment, beyond its start
        {0, 1, 0, 0, 0, 2, 0},          // on a vertical segment
        {1, 1, 0, 0, 2, 2, 0},          // on a diagonal
        {2, 0, 0, 0, 2, 2, 1.41421f},   // beside a diagonal
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Shp_DistPLin(c.px, c.py, c.sx, c.sy, c.ex, c.ey), c.distance, 1e-4)
            << c.px << "," << c.py;
    // On the diagonal from (0, 0) to (2, 2), a point on the segment gives -1 and a point on the
    // line past the end gives 1. The point (0, 1) gives 0 because it is off the line, although its
    // foot (0.5, 0.5) lies between the ends.
    EXPECT_EQ(Shp_ChkPLin(1, 1, 0, 0, 2, 2), -1);
    EXPECT_EQ(Shp_ChkPLin(0, 1, 0, 0, 2, 2), 0);
    EXPECT_EQ(Shp_ChkPLin(3, 3, 0, 0, 2, 2), 1);
    double fx, fy, d;
    // Here the line has no ends: the foot of (1, 5) is (0, 5), beyond the segment's end at (0, 2),
    // and the distance is 1. Measured to the segment it would be the square root of 10.
    Shp_FootOnLine(1, 5, 0, 0, 0, 2, fx, fy, d);
    EXPECT_DOUBLE_EQ(fx, 0);
    EXPECT_DOUBLE_EQ(fy, 5);
    EXPECT_DOUBLE_EQ(d, 1);
}

TEST(ProfileGeometry, HitsTakeTheLowestIndexWithinTheTolerance) {
    const std::vector<ProfilePoint> points{{0, 0}, {0.01f, 0}, {1, 0}, {1, 1}};
    // Both of the first two points are within the tolerance, and point 1 is nearer (0.002 against
    // 0.008). Index 0 still wins, so the search is by order and not by closeness.
    EXPECT_EQ(hitProfilePoint(points, 4, 0.008f, 0, 0.054f), 0);
    EXPECT_EQ(hitProfilePoint(points, 4, 0.5f, 0.5f, 0.054f), -1);
    // Segment i joins points i and i + 1. The pointer is 0.05 above segment 1, just inside 0.054,
    // and about 0.49 from the end of segment 0.
    EXPECT_EQ(hitProfileSegment(points, 4, 0.5f, 0.05f, 0.054f), 1);
    EXPECT_EQ(hitProfileSegment(points, 4, 1.2f, 1.0f, 0.054f), -1);
    // The position lies exactly on segment 2, but that segment needs point 3, which a count of 3
    // leaves out.
    EXPECT_EQ(hitProfileSegment(points, 3, 1.0f, 0.5f, 0.054f), -1); // only the counted points
}

TEST(ProfileGeometry, SnappingRoundsToTheNearestLineHalvesUpwards) {
    // In grid steps this is about 0.49 and -0.51, which round to 0 and -1, hence 0 and -0.09. The
    // next line has the halves: 0.5 goes to 1 and 1.5 to 2.
    expectPoint(snapToGrid({0.044f, -0.046f}, 0.09f, 0.09f), 0, -0.09);
    expectPoint(snapToGrid({0.045f, 0.135f}, 0.09f, 0.09f), 0.09, 0.18);
    expectPoint(snapToGrid({1.01f, 0.5f}, 0.05f, 0.05f), 1.0, 0.5);
}

TEST(ProfileGeometry, ExtentsOfZeroCountAsOneUnit) {
    const std::vector<ProfilePoint> origin{{0, 0}, {0, 0}};
    ProfileExtent e = measureProfile(origin, 2, false);
    EXPECT_EQ(e.x, 1);
    EXPECT_EQ(e.y, 1);
    const std::vector<ProfilePoint> axis{{0, -2}, {0, 3}};
    // The y extent is the largest distance from zero, 3, and not the span of 5 between -2 and 3.
    // The x extent is zero and therefore becomes 1.
    e = measureProfile(axis, 2, true);
    EXPECT_EQ(e.x, 1);
    EXPECT_EQ(e.y, 3);
    // A revolve profile with only negative x measures from its largest x.
    const std::vector<ProfilePoint> left{{-4, 0}, {-1, 1}};
    // With the last argument true, the largest signed x counts: -1, giving 1. With false, the
    // largest magnitude counts, giving 4.
    EXPECT_EQ(measureProfile(left, 2, true).x, 1);
    EXPECT_EQ(measureProfile(left, 2, false).x, 4);
}

TEST(ProfileGeometry, RotationReflectionAndLine) {
    const PointD centre{1, 0};
    expectPoint(rotateAbout({0, 0}, centre, 180), 2, 0);
    // Positive angles are degrees counter-clockwise: the offset (-1, 0) from the centre turns into
    // (0, -1), which lands on (1, -1).
    expectPoint(rotateAbout({0, 0}, centre, 90), 1, -1);
    expectPoint(rotateAbout({0, 0}, centre, 360), 0, 0);
    std::vector<ProfilePoint> q{{0, 0}, {1, 1}, {2, 0}};
    ASSERT_TRUE(reverseAcrossChord(q));
    expectPoint(q[1], 1, -1);
    std::vector<ProfilePoint> closed{{0, 0}, {1, 1}, {0, 0}};
    // Coinciding ends give no chord direction to reflect in, so the call must refuse and leave the
    // middle point where it was.
    EXPECT_FALSE(reverseAcrossChord(closed));
    expectPoint(closed[1], 1, 1);
    std::vector<ProfilePoint> line{{0, 0}, {5, 7}, {5, 7}, {5, 7}, {5, 7}, {1, 0}};
    // The ends stay and whatever lies between is overwritten: six points make five steps of 0.2
    // from (0, 0) to (1, 0).
    arrangeOnLine(line);
    for (int j = 0; j < 6; ++j)
        expectPoint(line[j], 0.2 * j, 0);
}

TEST(ProfileGeometry, MirrorCopyClosesTheProfileSymmetrically) {
    std::vector<ProfilePoint> points{{0, 0}, {1, 0.5f}, {1, 1.5f}, {0, 2}};
    std::vector<int32_t> flags{0, 1, 0, 1};
    // The ends (0, 0) and (0, 2) put the mirror line on the y axis. Points 2, 1 and 0 are
    // reflected in that order and appended with their flags, while the last point is not repeated,
    // so 4 points become 4 + 3 = 7.
    ASSERT_TRUE(mirrorProfile(points, flags, 4));
    ASSERT_EQ(points.size(), 7u);
    const float expected[7][2] = {{0, 0},     {1, 0.5f},  {1, 1.5f}, {0, 2},
                                  {-1, 1.5f}, {-1, 0.5f}, {0, 0}};
    for (int i = 0; i < 7; ++i)
        expectPoint(points[i], expected[i][0], expected[i][1]);
    EXPECT_EQ(points[6].x, points[0].x); // exactly the first point
    EXPECT_EQ(flags, (std::vector<int32_t>{0, 1, 0, 1, 0, 1, 0}));
    // The ends already coincide, so there is no mirror line. The refusal must come before anything
    // is appended.
    std::vector<ProfilePoint> closed{{0, 0}, {1, 1}, {0, 0}};
    std::vector<int32_t> closedFlags{0, 0, 0};
    EXPECT_FALSE(mirrorProfile(closed, closedFlags, 3));
    EXPECT_EQ(closed.size(), 3u);
}

TEST(ProfileGeometry, EqualDivisionFillsTheSelectionUpToItsDivisions) {
    const struct {
        int selected, divisions, copies;
    } cases[] = {{3, 5, 3}, {5, 8, 4}, {5, 4, 0}, {5, 3, 0}, {2, 2000, 1999}, {1, 5, 0}};
    // A selection of n points already has n - 1 divisions, and copies make up the difference,
    // never below zero: 3 points and 5 divisions need 5 - 2 = 3. A single point spans nothing and
    // gets none, whatever the number asked for.
    for (const auto& c : cases)
        EXPECT_EQ(divisionCopies(c.selected, c.divisions), c.copies)
            << c.selected << " " << c.divisions;
}

TEST(ProfileGeometry, ArcAnglesAreDirectionsInTheFullTurn) {
    const struct {
        ProfilePoint start, end;
        double cx, cy, a1, a2;
    } cases[] = {
        {{-1, 0}, {1, 0}, 0, 0, kPi, 0},
        {{-1, 0}, {1, 0}, 0, -1, 3 * kPi / 4, kPi / 4}, // the end above and right of the centre
        {{1, 0}, {0, -1}, 0, 0, 0, 3 * kPi / 2},
        {{0, 1}, {-1, 0}, 0, 0, kPi / 2, kPi},
    };
    // Angles are taken from the centre. For centre (0, -1), the start (-1, 0) has the offset (-1,
    // 1), which is 3π/4, and the end (1, 0) has (1, 1), which is π/4.
    for (const auto& c : cases) {
        const ArcAngles a = Shp_ArcAngles(c.start, c.end, c.cx, c.cy);
        EXPECT_NEAR(a.start, c.a1, 1e-6);
        EXPECT_NEAR(a.end, c.a2, 1e-6);
        // The range includes 0 and excludes the full turn, so (0, -1) gives 3π/2 and not -π/2. The
        // end may therefore be smaller than the start, and the two angles alone don't say which
        // way the arc runs.
        EXPECT_GE(a.end, 0);
        EXPECT_LT(a.end, kTwoPi);
    }
}

TEST(ProfileGeometry, CentreStaysOnTheBisectorForEveryChord) {
    const struct {
        ProfilePoint start, end;
    } chords[] = {{{-1, 0}, {1, 0}},
                  {{0, 0}, {0, 2}},
                  {{0.000001f, 0}, {0, 2}},
                  {{1, 1}, {0, 0}},
                  {{0, 1}, {3, -2}}};
    // The third chord is almost vertical, with a slope of about -2,000,000. It shows whether the
    // calculation stays stable where a slope grows without limit.
    for (const auto& c : chords)
        for (const PointD pointer : {PointD{5, -3}, PointD{-2, 7}, PointD{0.3, 0.3}}) {
            const PointD centre = arcCentreOnBisector(c.start, c.end, pointer.x, pointer.y);
            const double toStart = std::hypot(centre.x - c.start.x, centre.y - c.start.y);
            const double toEnd = std::hypot(centre.x - c.end.x, centre.y - c.end.y);
            // Being equally far from both ends is what puts a centre on the bisector, so this
            // check needs no expected coordinates.
            EXPECT_NEAR(toStart, toEnd, 1e-5);
            EXPECT_LT(std::fabs(centre.x) + std::fabs(centre.y), 100); // never thrown away
        }
    // A vertical chord: the centre follows the pointer's height-free foot, on y = 1.
    const PointD c = arcCentreOnBisector({0.000001f, 0}, {0, 2}, 3, 0.2);
    EXPECT_NEAR(c.y, 1, 1e-5);
    EXPECT_NEAR(c.x, 3, 1e-5);
}

TEST(ProfileGeometry, RadiusGivesTwoCentresOrRefuses) {
    PointD first, second;
    // The radius equals half the chord, so both centres fall on the chord's middle (0, 0). This is
    // the smallest radius that works; 0.5 is refused below because no such circle reaches both
    // ends.
    ASSERT_TRUE(arcRadiusCentres({-1, 0}, {1, 0}, 1, first, second));
    EXPECT_NEAR(first.x, 0, 1e-9);
    EXPECT_NEAR(first.y, 0, 1e-9);
    EXPECT_NEAR(second.x, 0, 1e-9);
    EXPECT_NEAR(second.y, 0, 1e-9);
    EXPECT_FALSE(arcRadiusCentres({-1, 0}, {1, 0}, 0.5, first, second));
    // The centres lie sqrt(2 - 1) = 1 from the chord's middle, on either side. Their order
    // matters: for this chord the first is below and the second above.
    ASSERT_TRUE(arcRadiusCentres({-1, 0}, {1, 0}, std::sqrt(2.0), first, second));
    EXPECT_NEAR(first.y, -1, 1e-6);
    EXPECT_NEAR(second.y, 1, 1e-6);
}

TEST(ProfileGeometry, ArcArrangementSweepsTheChosenWay) {
    const struct {
        PointD centre;
        bool ccw;
        double sweep;
        double sampleY; // sign of the middle point's y
    } cases[] = {
        {{0, 0}, true, kPi, -1},
        {{0, 0}, false, kPi, 1},
        {{0, -1}, true, 3 * kPi / 2, -1},
        {{0, -1}, false, kPi / 2, 1},
    };
    for (const auto& c : cases) {
        // The sweep is positive whichever way the arc runs. About (0, -1), the angles are 3π/4 and
        // π/4: counter-clockwise that is π/4 + 2π - 3π/4 = 3π/2, clockwise π/2.
        EXPECT_NEAR(arcSweep({-1, 0}, {1, 0}, c.centre, c.ccw), c.sweep, 1e-6);
        // The (9, 9) entries are fillers that must be overwritten; the first and last points
        // define the arc and its radius.
        std::vector<ProfilePoint> q{{-1, 0}, {9, 9}, {9, 9}, {9, 9}, {1, 0}};
        arrangeOnArc(q, c.centre, c.ccw);
        const double r = std::hypot(1.0, c.centre.y);
        for (const ProfilePoint& p : q)
            EXPECT_NEAR(std::hypot(p.x - c.centre.x, p.y - c.centre.y), r, 1e-5);
        // A positive product means the middle point lies on the expected side of the chord, which
        // tells the two directions apart even where both sweep π.
        EXPECT_GT(q[2].y * c.sampleY, 0);
        // Equal angle steps between neighbours.
        const double step = c.sweep / 4;
        for (int j = 0; j + 1 < 5; ++j) {
            const double chord = std::hypot(q[j + 1].x - q[j].x, q[j + 1].y - q[j].y);
            // An angle step s on radius r has the chord 2r sin(s / 2). Five points make four
            // steps, so a half circle of radius 1 gives about 0.765 between neighbours.
            EXPECT_NEAR(chord, 2 * r * std::sin(step / 2), 1e-5);
        }
    }
    // Counter-clockwise about the origin: from angle π upwards through 3π/2.
    std::vector<ProfilePoint> q{{-1, 0}, {9, 9}, {1, 0}};
    arrangeOnArc(q, {0, 0}, true);
    expectPoint(q[1], 0, -1);
}

TEST(ProfileEditCommands, InsertionPutsAnUnselectedCornerBeforeItsIndex) {
    const struct {
        std::vector<float> xs;
        int count, k;
        float x;
        std::vector<float> expected;
    } cases[] = {
        {{0, 1}, 2, 0, 5, {5, 0, 1}},             // before the first point
        {{0, 1}, 2, 2, 5, {0, 1, 5}},             // after the last
        {{0, 1, 2}, 3, 1, 0, {0, 0, 1, 2}},       // on the point before it
        {{0, 1, 2, 3, 4}, 3, 3, 5, {0, 1, 2, 5}}, // arrays longer than the points in use
    };
    for (const auto& c : cases) {
        Edited e(c.xs, {1});
        // Set after construction, so in the last case two entries lie beyond the three points in
        // use.
        e.count = c.count;
        insertProfilePoint(e.edit(), c.k, {c.x, 0});
        EXPECT_EQ(e.xs(), c.expected) << c.k;
        // The arrays end exactly at the new count. In the last case five entries become four: the
        // spare ones are dropped before the new point goes in.
        EXPECT_EQ(e.points.size(), c.expected.size());
        EXPECT_EQ(e.shared.size(), c.expected.size());
        EXPECT_EQ(e.flags.size(), c.expected.size());
        EXPECT_EQ(e.selected.size(), c.expected.size());
        e.expectArraysAlike();
        EXPECT_EQ(e.flags[c.k], 0);
        EXPECT_EQ(e.selected[c.k], 0);
        // The other points keep their flags and marks.
        EXPECT_EQ(e.chosen(), std::vector<int>{c.k <= 1 ? 2 : 1});
        for (int i = 0; i < e.count; ++i) {
            // The inserted point has flag 0 whatever its x, so the 10 + x rule applies to its
            // neighbours and not to it.
            if (i != c.k) {
                EXPECT_EQ(e.flags[i], int32_t(10 + e.points[i].x)) << i;
            }
        }
    }
}

TEST(ProfileEditCommands, DeletingTheCurrentPointKeepsTwoAndMakesThePointBeforeCurrent) {
    const struct {
        std::vector<float> xs;
        int count, current;
        bool deleted;
        std::vector<float> expected;
        int currentAfter;
    } cases[] = {
        {{0, 1}, 2, 0, false, {0, 1}, 0},   // the smallest profile
        {{0, 1, 2}, 3, 0, true, {1, 2}, 0}, // the first point: the next one is first
        {{0, 1, 2}, 3, 2, true, {0, 1}, 1}, // the last point
        {{0, 1, 2, 3}, 4, 1, true, {0, 2, 3}, 0},
        {{0, 0, 1}, 3, 1, true, {0, 1}, 0},       // one of two coinciding points
        {{0, 1, 2, 3, 4}, 3, 2, true, {0, 1}, 1}, // arrays longer than the points in use
    };
    for (const auto& c : cases) {
        Edited e(c.xs, {}, c.current);
        e.count = c.count;
        // The question and the command must agree: deletion needs more than two points in use.
        EXPECT_EQ(canDeleteCurrentPoint(e.count), c.deleted);
        EXPECT_EQ(deleteCurrentPoint(e.edit()), c.deleted) << c.current;
        EXPECT_EQ(e.xs(), c.expected) << c.current;
        // The index goes down by one but not below zero: 2 becomes 1, 1 becomes 0, and 0 stays,
        // now naming the former second point.
        EXPECT_EQ(e.current, c.currentAfter) << c.current;
        if (c.deleted) {
            EXPECT_EQ(e.points.size(), c.expected.size());
            EXPECT_EQ(e.shared.size(), c.expected.size());
            EXPECT_EQ(e.selected.size(), c.expected.size());
        }
        e.expectArraysAlike();
        for (int i = 0; i < e.count; ++i)
            EXPECT_EQ(e.flags[i], int32_t(10 + e.points[i].x)) << i;
    }
}

TEST(ProfileEditCommands, DeletingTheSelectionKeepsTwoPointsAndClearsTheSelection) {
    const struct {
        std::vector<float> xs;
        std::vector<int> chosen;
        int current;
        bool deleted;
        std::vector<float> expected;
        int currentAfter;
    } cases[] = {
        {{0, 1, 2, 3}, {0, 1}, 3, true, {2, 3}, 1},     // two left, the current one moved
        {{0, 1, 2}, {0, 1}, 2, false, {0, 1, 2}, 2},    // one would be left
        {{0, 1, 2}, {0, 1, 2}, 0, false, {0, 1, 2}, 0}, // none would be left
        {{0, 1, 2}, {0}, 0, true, {1, 2}, 0},           // the smallest profile that loses one
        {{0, 1, 2, 3}, {0, 3}, 3, true, {1, 2}, 1},     // both ends
        {{0, 0, 1}, {1}, 1, true, {0, 1}, 1},           // one of two coinciding points
        {{0, 1, 2}, {}, 1, true, {0, 1, 2}, 1},         // nothing selected: nothing goes
    };
    for (const auto& c : cases) {
        Edited e(c.xs, c.chosen, c.current);
        // What counts is how many points would remain: 4 - 2 leaves two and is allowed, 3 - 2
        // leaves one and is not. An empty selection passes, because nothing is lost.
        EXPECT_EQ(canDeleteSelectedPoints(e.count, int(c.chosen.size())), c.deleted);
        EXPECT_EQ(deleteSelectedPoints(e.edit()), c.deleted) << c.chosen.size();
        EXPECT_EQ(e.xs(), c.expected);
        // The index must stay valid: with two points left, 3 becomes 1. For the coinciding points
        // {0, 0, 1} with current 1, it stays 1 and names the following point, whereas
        // deleteCurrentPoint moves it to 0.
        EXPECT_EQ(e.current, c.currentAfter);
        e.expectArraysAlike();
        for (int i = 0; i < e.count; ++i)
            EXPECT_EQ(e.flags[i], int32_t(10 + e.points[i].x)) << i;
        if (c.deleted) {
            EXPECT_EQ(e.points.size(), c.expected.size());
            EXPECT_EQ(e.flags.size(), c.expected.size());
            // Success clears the marks and the mode together. A refusal has to leave the selection
            // standing, which the other branch checks.
            EXPECT_EQ(e.selected, std::vector<int16_t>(c.expected.size(), 0));
            EXPECT_EQ(e.selectionMode, 0);
        } else {
            EXPECT_EQ(e.chosen(), c.chosen);
        }
    }
}

TEST(ProfileEditCommands, SmoothingSetsTheFlagsOfTheSelectionAndTheCurrentPoint) {
    const struct {
        std::vector<int> chosen;
        int current;
        bool smooth;
        std::vector<int32_t> flags;
    } cases[] = {
        {{1, 2}, 0, true, {1, 1, 1, 13}},
        {{1, 2}, 0, false, {0, 0, 0, 13}},
        {{}, 3, true, {10, 11, 12, 1}}, // the current point alone, the last one
        {{0, 3}, 3, false, {0, 11, 12, 0}},
    };
    for (const auto& c : cases) {
        Edited e({0, 1, 2, 3}, c.chosen, c.current);
        // The current point is included even when it isn't selected: marks on 1 and 2 with current
        // 0 change three flags, and point 3 keeps 13.
        smoothProfilePoints(e.edit(), c.smooth);
        EXPECT_EQ(e.flags, c.flags) << c.current << c.smooth;
        EXPECT_EQ(e.xs(), (std::vector<float>{0, 1, 2, 3}));
    }
}

TEST(ProfileEditCommands, RotationTurnsTheSelectionAboutTheMiddleOfItsChord) {
    Edited two({0, 1, 2}, {0, 2});
    // The first and last selected points, (0, 0) and (2, 0), set the centre (1, 0). Half a turn
    // swaps them, and the unselected point between them doesn't take part.
    ASSERT_TRUE(rotateSelectedPoints(two.edit(), 180));
    expectPoint(two.points[0], 2, 0);
    expectPoint(two.points[1], 1, 0); // not selected
    expectPoint(two.points[2], 0, 0);
    two.expectArraysAlike();

    Edited three({0, 1, 2}, {0, 1, 2});
    ASSERT_TRUE(rotateSelectedPoints(three.edit(), 90));
    expectPoint(three.points[0], 1, -1);
    expectPoint(three.points[1], 1, 0);
    expectPoint(three.points[2], 1, 1);
    three.expectArraysAlike();

    // Ends that coincide turn the points between about their place.
    Edited closed({0, 1, 0}, {0, 1, 2});
    ASSERT_TRUE(rotateSelectedPoints(closed.edit(), 180));
    expectPoint(closed.points[1], -1, 0);
    expectPoint(closed.points[2], 0, 0);

    // One point has no chord, so the command reports false and moves nothing.
    Edited one({0, 1, 2}, {1});
    EXPECT_FALSE(rotateSelectedPoints(one.edit(), 90));
    EXPECT_EQ(one.xs(), (std::vector<float>{0, 1, 2}));
}

TEST(ProfileEditCommands, ReversalReflectsTheSelectedPointsBetweenTheEnds) {
    const struct {
        std::vector<ProfilePoint> points;
        std::vector<int> chosen;
        bool reversed;
        std::vector<ProfilePoint> expected;
    } cases[] = {
        {{{0, 0}, {1, 1}, {2, 0}}, {0, 1, 2}, true, {{0, 0}, {1, -1}, {2, 0}}},
        {{{0, 0}, {1, 1}, {2, 0}}, {0, 1}, true, {{0, 0}, {1, 1}, {2, 0}}},     // no point between
        {{{0, 0}, {1, 1}, {0, 0}}, {0, 1, 2}, false, {{0, 0}, {1, 1}, {0, 0}}}, // ends coincide
        {{{0, 0}, {1, 1}, {1, 2}, {2, 0}}, {0, 1, 3}, true, {{0, 0}, {1, -1}, {1, 2}, {2, 0}}},
        {{{0, 0}, {1, 1}, {2, 0}}, {1}, false, {{0, 0}, {1, 1}, {2, 0}}},
    };
    for (const auto& c : cases) {
        Edited e(std::vector<float>(c.points.size(), 0), c.chosen);
        // The constructor sets x alone, so points with a y are put in afterwards, into both
        // arrays, or they would differ before the command runs.
        e.points = e.shared = c.points;
        // True means the selection has a usable chord, not that something moved: two selected
        // points succeed with nothing between them. One point, or ends that coincide, give false.
        EXPECT_EQ(reverseSelectedPoints(e.edit()), c.reversed) << c.chosen.size();
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            expectPoint(e.points[i], c.expected[i].x, c.expected[i].y);
        e.expectArraysAlike();
    }
}

TEST(ProfileEditCommands, MirrorCopyAddsUnselectedPointsToBothArrays) {
    Edited e({0, 1}, {1}, 1);
    // The chord now runs from (0, 0) to (1, 1). Point 0 lies on it, so its reflection is itself,
    // and the single added point closes the profile.
    e.points[1] = e.shared[1] = {1, 1};
    ASSERT_TRUE(mirrorCopyProfile(e.edit()));
    ASSERT_EQ(e.count, 3);
    expectPoint(e.points[2], 0, 0); // the smallest profile closes on its first point
    e.expectArraysAlike();
    EXPECT_EQ(e.flags, (std::vector<int32_t>{10, 11, 10}));
    EXPECT_EQ(e.chosen(), std::vector<int>{1});

    Edited longer({0, 1, 2, 3}, {0});
    longer.points[1] = longer.shared[1] = {1, 1};
    longer.points[2] = longer.shared[2] = {2, 1};
    // Index 4 is where the first mirrored point lands. Unless the mark is cleared, that new point
    // would come out selected.
    longer.selected.push_back(1); // a stale mark beyond the points in use
    ASSERT_TRUE(mirrorCopyProfile(longer.edit()));
    ASSERT_EQ(longer.count, 7);
    longer.expectArraysAlike();
    // The chord is the x axis, so (2, 1) gives (2, -1) here, and the last added point is the first
    // point again.
    expectPoint(longer.points[4], 2, -1);
    expectPoint(longer.points[6], 0, 0);
    EXPECT_EQ(longer.chosen(), std::vector<int>{0});

    Edited closed({0, 1, 0});
    EXPECT_FALSE(mirrorCopyProfile(closed.edit()));
    EXPECT_EQ(closed.count, 3);
    EXPECT_EQ(closed.xs(), (std::vector<float>{0, 1, 0}));
}

TEST(ProfileEditCommands, DivisionInsertsSelectedCopiesBeforeTheLastSelectedPoint) {
    const struct {
        std::vector<int> chosen;
        int current, divisions, at, copies;
        std::vector<float> expected;
        int currentAfter;
    } cases[] = {
        {{1, 2, 3}, 4, 5, 2, 3, {0, 1, 2, 2, 2, 2, 3, 4}, 7}, // the current point after them
        {{1, 2, 3}, 0, 5, 2, 3, {0, 1, 2, 2, 2, 2, 3, 4}, 0}, // before them
        {{1, 2, 3}, 2, 5, 2, 3, {0, 1, 2, 2, 2, 2, 3, 4}, 5}, // the copied point
        {{1, 2, 3}, 0, 2, -1, 0, {0, 1, 2, 3, 4}, 0},         // fewer divisions than points
        {{0, 4}, 4, 2, 0, 1, {0, 0, 1, 2, 3, 4}, 5},          // both ends
        {{3}, 0, 5, -1, 0, {0, 1, 2, 3, 4}, 0},               // one point
    };
    for (const auto& c : cases) {
        Edited e({0, 1, 2, 3, 4}, c.chosen, c.current);
        // The point copied is the last but one selected, and d.at is its old index, or -1 when no
        // copies are made. The copies take the indexes from there on and push the original behind
        // them: with at 2 and 3 copies, a current index of 2 becomes 5.
        const ProfileDivision d = divideSelection(e.edit(), c.divisions);
        EXPECT_EQ(d.at, c.at);
        EXPECT_EQ(d.copies, c.copies);
        EXPECT_EQ(e.xs(), c.expected);
        EXPECT_EQ(e.current, c.currentAfter);
        // The copies are selected as well, so the selection now spans the requested divisions: 3 +
        // 3 = 6 points make 5.
        EXPECT_EQ(int(e.chosen().size()), int(c.chosen.size()) + c.copies);
        e.expectArraysAlike();
        for (int k = 0; k < c.copies; ++k)
            EXPECT_EQ(e.flags[c.at + k], 0);
    }
    // The largest count: two points divided 2000 times.
    Edited most({0, 1}, {0, 1}, 1);
    EXPECT_EQ(divideSelection(most.edit(), 2000).copies, 1999);
    ASSERT_EQ(most.count, 2001);
    EXPECT_EQ(most.current, 2000);
    EXPECT_EQ(most.chosen().size(), 2001u);
    // The 1999 copies fill indexes 0 to 1998, the original first point follows at 1999, and the
    // last point ends up at 2000.
    EXPECT_EQ(most.points[1999].x, 0);
    EXPECT_EQ(most.points[2000].x, 1);
}

TEST(ProfileEditCommands, ArrangementMovesOnlyTheSelectedPointsInBothArrays) {
    Edited line({0, 9, 5, 3}, {0, 2, 3});
    // Moved off the axis so that the arrangement has to rewrite y as well as x. The selected
    // points run from 0 to 3 in two steps of 1.5, skipping the unselected point at index 1.
    line.points[2] = line.shared[2] = {5, 5};
    arrangeSelectionOnLine(line.edit());
    expectPoint(line.points[1], 9, 0); // not selected
    expectPoint(line.points[2], 1.5, 0);
    expectPoint(line.points[3], 3, 0);
    line.expectArraysAlike();

    Edited arc({-1, 9, 1}, {0, 1, 2});
    arrangeSelectionOnArc(arc.edit(), {0, 0}, true);
    expectPoint(arc.points[1], 0, -1);
    arc.expectArraysAlike();

    // With one point there is neither a line nor an arc to fill, so both commands leave the
    // profile alone.
    Edited one({0, 9, 1}, {1});
    arrangeSelectionOnLine(one.edit());
    arrangeSelectionOnArc(one.edit(), {0, 0}, true);
    EXPECT_EQ(one.xs(), (std::vector<float>{0, 9, 1}));
}

TEST(ProfileEditCommands, AnUndoCopyComesBackIntoArraysOfAnyLength) {
    const std::vector<ProfilePoint> copy{{0, 0}, {1, 0}, {2, 0}};
    const std::vector<int32_t> copyFlags{1, 0, 1};
    // After a delete: arrays shorter than the copy.
    Edited shorter({0, 2}, {1}, 1);
    // The copy holds points and flags but no selection, so marks and current index carry over as
    // far as they still fit. The arrays must grow from two entries to three before they are
    // filled.
    restoreProfileCopy(shorter.edit(), copy, copyFlags, 3);
    EXPECT_EQ(shorter.xs(), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(shorter.flags, copyFlags);
    EXPECT_EQ(shorter.selected.size(), 3u);
    EXPECT_EQ(shorter.chosen(), std::vector<int>{1}); // the mark stays on its index
    EXPECT_EQ(shorter.selectionMode, 1);
    EXPECT_EQ(shorter.current, 1);
    shorter.expectArraysAlike();
    // After a mirror copy: the current point and the selection beyond the copy.
    Edited longer({0, 1, 2, 1, 0}, {4}, 4);
    restoreProfileCopy(longer.edit(), copy, copyFlags, 3);
    EXPECT_EQ(longer.count, 3);
    // A restore shortens count but not the point arrays: the two entries past the copy remain as
    // spares.
    EXPECT_EQ(longer.points.size(), 5u);
    // Index 4 no longer exists among three points, so the last one, 2, becomes current. The mark
    // on 4 goes too, and with no mark left the mode returns to 0.
    EXPECT_EQ(longer.current, 2);
    EXPECT_EQ(longer.selected, (std::vector<int16_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(longer.selectionMode, 0);
    longer.expectArraysAlike();
}

TEST(ProfileEditCommands, ABoxSelectsThePointsOnAndWithinItsEdges) {
    const struct {
        double left, right, bottom, top;
        std::vector<int> chosen;
        int current, mode;
    } cases[] = {
        {1, 2, 0, 1, {1, 2, 3}, 3, 1},
        {1, 1, 1, 1, {1, 2}, 2, 1}, // a box of no size on two coinciding points
        {0, 0.5, 0.5, 1, {}, 1, 0}, // nothing within: the current point stays
        {-1, 3, -1, 2, {0, 1, 2, 3}, 3, 1},
    };
    for (const auto& c : cases) {
        // Point 0 starts out selected and is missing from the first expected result, so a box
        // replaces the earlier selection and doesn't add to it.
        Edited e({0, 1, 1, 2}, {0}, 1);
        e.points[1] = e.points[2] = {1, 1};
        EXPECT_EQ(selectPointsInBox(e.edit(), c.left, c.right, c.bottom, c.top),
                  int(c.chosen.size()));
        EXPECT_EQ(e.chosen(), c.chosen);
        // The highest index inside the box becomes current, as with 2 for the coinciding points 1
        // and 2. An empty box leaves 1 current but still clears the marks and the mode.
        EXPECT_EQ(e.current, c.current);
        EXPECT_EQ(e.selectionMode, c.mode);
    }
}
