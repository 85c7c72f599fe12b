// The profile editor's geometry, case by case.
#include "common/geometry.h"
#include "shapes/profilegeometry.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr double kTwoPi = 2 * kPi;

void expectPoint(ProfilePoint p, double x, double y, double tolerance = 1e-5) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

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
    EXPECT_EQ(Shp_ChkPLin(1, 1, 0, 0, 2, 2), -1);
    EXPECT_EQ(Shp_ChkPLin(0, 1, 0, 0, 2, 2), 0);
    EXPECT_EQ(Shp_ChkPLin(3, 3, 0, 0, 2, 2), 1);
    double fx, fy, d;
    Shp_FootOnLine(1, 5, 0, 0, 0, 2, fx, fy, d);
    EXPECT_DOUBLE_EQ(fx, 0);
    EXPECT_DOUBLE_EQ(fy, 5);
    EXPECT_DOUBLE_EQ(d, 1);
}

TEST(ProfileGeometry, HitsTakeTheLowestIndexWithinTheTolerance) {
    const std::vector<ProfilePoint> points{{0, 0}, {0.01f, 0}, {1, 0}, {1, 1}};
    EXPECT_EQ(hitProfilePoint(points, 4, 0.008f, 0, 0.054f), 0);
    EXPECT_EQ(hitProfilePoint(points, 4, 0.5f, 0.5f, 0.054f), -1);
    EXPECT_EQ(hitProfileSegment(points, 4, 0.5f, 0.05f, 0.054f), 1);
    EXPECT_EQ(hitProfileSegment(points, 4, 1.2f, 1.0f, 0.054f), -1);
    EXPECT_EQ(hitProfileSegment(points, 3, 1.0f, 0.5f, 0.054f), -1); // only the counted points
}

TEST(ProfileGeometry, SnappingRoundsToTheNearestLineHalvesUpwards) {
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
    e = measureProfile(axis, 2, true);
    EXPECT_EQ(e.x, 1);
    EXPECT_EQ(e.y, 3);
    // A revolve profile with only negative x measures from its largest x.
    const std::vector<ProfilePoint> left{{-4, 0}, {-1, 1}};
    EXPECT_EQ(measureProfile(left, 2, true).x, 1);
    EXPECT_EQ(measureProfile(left, 2, false).x, 4);
}

TEST(ProfileGeometry, RotationReflectionAndLine) {
    const PointD centre{1, 0};
    expectPoint(rotateAbout({0, 0}, centre, 180), 2, 0);
    expectPoint(rotateAbout({0, 0}, centre, 90), 1, -1);
    expectPoint(rotateAbout({0, 0}, centre, 360), 0, 0);
    std::vector<ProfilePoint> q{{0, 0}, {1, 1}, {2, 0}};
    ASSERT_TRUE(reverseAcrossChord(q));
    expectPoint(q[1], 1, -1);
    std::vector<ProfilePoint> closed{{0, 0}, {1, 1}, {0, 0}};
    EXPECT_FALSE(reverseAcrossChord(closed));
    expectPoint(closed[1], 1, 1);
    std::vector<ProfilePoint> line{{0, 0}, {5, 7}, {5, 7}, {5, 7}, {5, 7}, {1, 0}};
    arrangeOnLine(line);
    for (int j = 0; j < 6; ++j)
        expectPoint(line[j], 0.2 * j, 0);
}

TEST(ProfileGeometry, MirrorCopyClosesTheProfileSymmetrically) {
    std::vector<ProfilePoint> points{{0, 0}, {1, 0.5f}, {1, 1.5f}, {0, 2}};
    std::vector<int32_t> flags{0, 1, 0, 1};
    ASSERT_TRUE(mirrorProfile(points, flags, 4));
    ASSERT_EQ(points.size(), 7u);
    const float expected[7][2] = {{0, 0}, {1, 0.5f}, {1, 1.5f}, {0, 2}, {-1, 1.5f}, {-1, 0.5f},
                                  {0, 0}};
    for (int i = 0; i < 7; ++i)
        expectPoint(points[i], expected[i][0], expected[i][1]);
    EXPECT_EQ(points[6].x, points[0].x); // exactly the first point
    EXPECT_EQ(flags, (std::vector<int32_t>{0, 1, 0, 1, 0, 1, 0}));
    std::vector<ProfilePoint> closed{{0, 0}, {1, 1}, {0, 0}};
    std::vector<int32_t> closedFlags{0, 0, 0};
    EXPECT_FALSE(mirrorProfile(closed, closedFlags, 3));
    EXPECT_EQ(closed.size(), 3u);
}

TEST(ProfileGeometry, EqualDivisionFillsTheSelectionUpToItsDivisions) {
    const struct {
        int selected, divisions, copies;
    } cases[] = {{3, 5, 3}, {5, 8, 4}, {5, 4, 0}, {5, 3, 0}, {2, 2000, 1999}, {1, 5, 0}};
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
    for (const auto& c : cases) {
        const ArcAngles a = Shp_ArcAngles(c.start, c.end, c.cx, c.cy);
        EXPECT_NEAR(a.start, c.a1, 1e-6);
        EXPECT_NEAR(a.end, c.a2, 1e-6);
        EXPECT_GE(a.end, 0);
        EXPECT_LT(a.end, kTwoPi);
    }
}

TEST(ProfileGeometry, CentreStaysOnTheBisectorForEveryChord) {
    const struct {
        ProfilePoint start, end;
    } chords[] = {{{-1, 0}, {1, 0}}, {{0, 0}, {0, 2}}, {{0.000001f, 0}, {0, 2}},
                  {{1, 1}, {0, 0}}, {{0, 1}, {3, -2}}};
    for (const auto& c : chords)
        for (const PointD pointer : {PointD{5, -3}, PointD{-2, 7}, PointD{0.3, 0.3}}) {
            const PointD centre = arcCentreOnBisector(c.start, c.end, pointer.x, pointer.y);
            const double toStart = std::hypot(centre.x - c.start.x, centre.y - c.start.y);
            const double toEnd = std::hypot(centre.x - c.end.x, centre.y - c.end.y);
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
    ASSERT_TRUE(arcRadiusCentres({-1, 0}, {1, 0}, 1, first, second));
    EXPECT_NEAR(first.x, 0, 1e-9);
    EXPECT_NEAR(first.y, 0, 1e-9);
    EXPECT_NEAR(second.x, 0, 1e-9);
    EXPECT_NEAR(second.y, 0, 1e-9);
    EXPECT_FALSE(arcRadiusCentres({-1, 0}, {1, 0}, 0.5, first, second));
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
        EXPECT_NEAR(arcSweep({-1, 0}, {1, 0}, c.centre, c.ccw), c.sweep, 1e-6);
        std::vector<ProfilePoint> q{{-1, 0}, {9, 9}, {9, 9}, {9, 9}, {1, 0}};
        arrangeOnArc(q, c.centre, c.ccw);
        const double r = std::hypot(1.0, c.centre.y);
        for (const ProfilePoint& p : q)
            EXPECT_NEAR(std::hypot(p.x - c.centre.x, p.y - c.centre.y), r, 1e-5);
        EXPECT_GT(q[2].y * c.sampleY, 0);
        // Equal angle steps between neighbours.
        const double step = c.sweep / 4;
        for (int j = 0; j + 1 < 5; ++j) {
            const double chord = std::hypot(q[j + 1].x - q[j].x, q[j + 1].y - q[j].y);
            EXPECT_NEAR(chord, 2 * r * std::sin(step / 2), 1e-5);
        }
    }
    // Counter-clockwise about the origin: from angle π upwards through 3π/2.
    std::vector<ProfilePoint> q{{-1, 0}, {9, 9}, {1, 0}};
    arrangeOnArc(q, {0, 0}, true);
    expectPoint(q[1], 0, -1);
}
