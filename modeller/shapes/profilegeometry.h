// The profile editor's geometry as plain functions: feet and distances on segments, hit tests,
// grid snapping, rotation, reflection across a chord, the equal division and the arc through
// the ends of a selection. Points are the engine's ProfilePoint (two singles).
#pragma once

#include "vendra.h"

#include <cstdint>
#include <vector>

struct PointD {
    double x = 0, y = 0;
};

// The perpendicular from (px, py) to the line through the two points: foot and distance.
void Shp_FootOnLine(double px, double py, double sx, double sy, double ex, double ey, double& fx,
                    double& fy, double& d);
// -1 when (cx, cy) lies strictly between the segment's ends in each coordinate in which the
// ends differ; 0 when it lies on an end's coordinate; 1 otherwise.
int16_t Shp_ChkPLin(float cx, float cy, float sx, float sy, float ex, float ey);
// Distance from the point to the segment.
float Shp_DistPLin(float px, float py, float sx, float sy, float ex, float ey);

// The first point, or the first segment (from point i to i + 1), within the tolerance; -1.
int hitProfilePoint(const std::vector<ProfilePoint>& points, int count, float x, float y,
                    float tolerance);
int hitProfileSegment(const std::vector<ProfilePoint>& points, int count, float x, float y,
                      float tolerance);

// Each coordinate rounded to the nearest line of its grid step, halves upwards.
ProfilePoint snapToGrid(ProfilePoint p, float stepX, float stepY);

// The largest absolute x and y of the first count points; for a solid of revolution the
// smallest x counts as minus the largest. An extent of 0 is taken as 1 profile unit, so that
// a view, a grid step and a scroll scale made from it are never 0.
struct ProfileExtent {
    float x = 1, y = 1;
};
ProfileExtent measureProfile(const std::vector<ProfilePoint>& points, int count, bool revolve);

// True when every point coincides with the next one (no shape can be made).
bool allPointsCoincide(const std::vector<ProfilePoint>& points, int count);
// A profile is open when its first and last points differ.
bool isProfileOpen(const std::vector<ProfilePoint>& points, int count);

// The point turned by degrees (counter-clockwise for positive) about the centre; the angle is
// taken to single precision in radians, the turn is computed in double precision.
ProfilePoint rotateAbout(ProfilePoint p, PointD centre, float degrees);

// The point reflected across the line through a and b (a ≠ b).
ProfilePoint reflectAcross(ProfilePoint p, ProfilePoint a, ProfilePoint b);

// The points of a selection, first and last kept, the others reflected across the chord
// between them; false (nothing changed) when the chord has no length or fewer than 2 points.
bool reverseAcrossChord(std::vector<ProfilePoint>& points);

// The mirror copy of the first n points across the line through the first and the last: the
// reflections of points n-2 down to 0 follow the last point with their points' flags, so that
// the profile ends on its first point, closed and symmetric (2n - 1 points). False, nothing
// changed, with fewer than 2 points or a first point equal to the last.
bool mirrorProfile(std::vector<ProfilePoint>& points, std::vector<int32_t>& flags, int n);

// How many copies the equal division inserts into a selection of m points for N divisions:
// N - m + 1, or none when N + 1 does not exceed m (or the selection has fewer than 2 points).
int divisionCopies(int selected, int divisions);

// The points of a selection spaced evenly on the chord from the first to the last.
void arrangeOnLine(std::vector<ProfilePoint>& points);

// The chord's angle as the arc pick takes it and as the handle rotation takes it.
double arcChordAngle(ProfilePoint start, ProfilePoint end);
double handleChordAngle(ProfilePoint start, ProfilePoint end);

// The radius of the circle about the centre through the chord's start and the directions of
// start and end from the centre, both in [0, 2π).
struct ArcAngles {
    double radius = 0, start = 0, end = 0;
};
ArcAngles Shp_ArcAngles(ProfilePoint chordStart, ProfilePoint chordEnd, double cx, double cy);

// The pointer's foot on the chord's perpendicular bisector: the centre the pick offers.
PointD arcCentreOnBisector(ProfilePoint chordStart, ProfilePoint chordEnd, double x, double y);

// The two centres of a circle of radius r through the chord's ends (on opposite sides of the
// chord; the second is the one the pick starts at); false when r is below half the chord.
bool arcRadiusCentres(ProfilePoint chordStart, ProfilePoint chordEnd, double r, PointD& first,
                      PointD& second);

// The angle the arc sweeps from the first point to the last about the centre, counter-
// clockwise or clockwise, in (0, 2π].
double arcSweep(ProfilePoint first, ProfilePoint last, PointD centre, bool counterClockwise);

// The interior points of a selection placed at equal angles on the circle about the centre
// through the first point, from the first to the last in the chosen direction.
void arrangeOnArc(std::vector<ProfilePoint>& points, PointD centre, bool counterClockwise);

// Points along the arc from angle a to angle b (counter-clockwise when b > a), for drawing.
std::vector<PointD> arcPolyline(PointD centre, double radius, double from, double to);

// ---- The editor's point commands ----

// The profile as the editor edits it, over arrays it does not own: the editor's points, the
// shared profile's points and flags, one selection mark per point (1 selected), the number in
// use (the arrays may be longer), the current point and the selection mode (0 none, 1 points
// selected, 2 a selection dragged). Every command changes both point arrays alike.
struct ProfileEdit {
    std::vector<ProfilePoint>& points;
    std::vector<ProfilePoint>& shared;
    std::vector<int32_t>& flags;
    std::vector<int16_t>& selected;
    int32_t& count;
    int16_t& current;
    int16_t& selectionMode;
};

// The indexes of the selected points among the first count, in order.
std::vector<int> selectedProfilePoints(const std::vector<int16_t>& selected, int count);

// Point i moved to p in both arrays.
void moveProfilePoint(ProfileEdit e, int i, ProfilePoint p);

// A corner point inserted unselected before point k (k = count appends); the arrays are first
// cut to the points in use.
void insertProfilePoint(ProfileEdit e, int k, ProfilePoint p);

// Deleting the current point or the selection leaves at least two points.
bool canDeleteCurrentPoint(int count);
bool canDeleteSelectedPoints(int count, int selected);
// The current point deleted (the arrays are first cut to the points in use), the one before it
// current; false, nothing changed, with two points or fewer.
bool deleteCurrentPoint(ProfileEdit e);
// The selected points deleted, the arrays left exactly as long as the points in use, nothing
// selected, the current point kept within them; false, nothing changed, when fewer than two
// would be left.
bool deleteSelectedPoints(ProfileEdit e);

// The flags of the selected points and of the current point set: smooth (1) or corners (0).
void smoothProfilePoints(ProfileEdit e, bool smooth);

// The selected points turned by degrees about the middle of the chord from the first to the
// last of them; false, nothing changed, with fewer than two selected.
bool rotateSelectedPoints(ProfileEdit e, float degrees);

// reverseAcrossChord on the selected points; false, nothing changed, as it gives.
bool reverseSelectedPoints(ProfileEdit e);

// mirrorProfile on the points in use: 2n - 1 points, the new ones unselected; false, nothing
// changed, as it gives.
bool mirrorCopyProfile(ProfileEdit e);

// The selection filled up to the given number of divisions by divisionCopies copies of its
// second-to-last point, inserted selected before it; the current point keeps its point. Where
// the copies went (at, -1 for none) and how many.
struct ProfileDivision {
    int at = -1, copies = 0;
};
ProfileDivision divideSelection(ProfileEdit e, int divisions);

// arrangeOnLine and arrangeOnArc on the selected points; nothing with fewer than two selected.
void arrangeSelectionOnLine(ProfileEdit e);
void arrangeSelectionOnArc(ProfileEdit e, PointD centre, bool counterClockwise);

// The profile an undo copy holds (its points in both arrays and its flags, the arrays grown to
// it when shorter); marks beyond it cleared, the current point kept within it, the selection
// mode 0 when nothing is selected any more.
void restoreProfileCopy(ProfileEdit e, const std::vector<ProfilePoint>& points,
                        const std::vector<int32_t>& flags, int count);

// The points within the box (edges included) selected, all others not, the last of them
// current and the selection mode 1; the selection mode 0 when none is. The number selected.
int selectPointsInBox(ProfileEdit e, double left, double right, double bottom, double top);
