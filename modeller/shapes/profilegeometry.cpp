/*
 * Holds the plane geometry of the profile editor and the point commands built on it. The first
 * part works on plain points and lists: hit tests, snapping, reflection, and arcs given by a chord
 * and a centre. The second part gathers the selected points of a ProfileEdit, runs that geometry
 * on them and writes the results back. Points, shared copy, flags and selection marks are parallel
 * arrays that may be longer than count, so commands must change them together. ProfileEdit is
 * passed by value, so the edits rely on its members referring to the caller's data.
 */
#include "profilegeometry.h"

#include "angles/angles.h"
#include "common/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

int16_t signOf(float v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Brings atan2's range of minus to plus half a turn into 0 up to, but not including, a full turn;
// straight down gives about 4.71 instead of -1.57. The second test catches a tiny negative angle
// that rounds to the full turn when the turn is added.
double direction(double x, double y) {
    double a = std::atan2(y, x);
    if (a < 0)
        a += qvangle::kShortTwoPi;
    if (a >= qvangle::kShortTwoPi)
        a -= qvangle::kShortTwoPi;
    return a;
}

} // namespace

// Writes the line as a*x + b*y + c = 0 and projects the point onto it without limiting the foot to
// the segment. For (1,3) and the line (0,0)-(4,0), a is 0, b is 4 and m is 16, which gives the
// foot (1,0) and d = 12/4 = 3.
void Shp_FootOnLine(double px, double py, double sx, double sy, double ex, double ey, double& fx,
                    double& fy, double& d) {
    double a = sy - ey, b = ex - sx, c = sx * ey - ex * sy;
    // A vertical line is put as x - sx = 0, so the foot is (sx, py).
    if (ex == sx) {
        a = 1;
        b = 0;
        c = -sx;
    }
    const double m = a * a + b * b;
    if (m == 0) { // both ends at one place: the foot is that place
        fx = sx;
        fy = sy;
        d = std::hypot(px - sx, py - sy);
        return;
    }
    fx = (b * b * px - a * b * py - a * c) / m;
    fy = (a * a * py - a * b * px - b * c) / m;
    d = std::fabs(a * px + b * py + c) / std::sqrt(m);
}

// Expects a point on the segment's line and returns -1 when it lies strictly between the ends, 0
// at an end and 1 outside. On each axis the two differences have opposite signs just when the
// point is between them.
int16_t Shp_ChkPLin(float cx, float cy, float sx, float sy, float ex, float ey) {
    const float a = (sx - cx) * (ex - cx);
    const float b = (sy - cy) * (ey - cy);
    // On a slanted segment both axes must agree: -1 & -1 is -1, but -1 & 1 is 1 and anything with
    // 0 is 0.
    if (sx != ex && sy != ey)
        return int16_t(signOf(a) & signOf(b));
    if (sx != ex)
        return signOf(a);
    return signOf(b);
}

// The perpendicular distance counts if the foot falls inside the segment, otherwise the nearer end
// does. For (6,0) and the segment (0,0)-(4,0) the foot is outside and the answer is 2. With
// coincident ends the check cannot give -1, so the distance to that point is returned.
float Shp_DistPLin(float px, float py, float sx, float sy, float ex, float ey) {
    const float ds = std::sqrt((px - sx) * (px - sx) + (py - sy) * (py - sy));
    const float de = std::sqrt((px - ex) * (px - ex) + (py - ey) * (py - ey));
    double fx, fy, d;
    Shp_FootOnLine(px, py, sx, sy, ex, ey, fx, fy, d);
    if (Shp_ChkPLin(float(fx), float(fy), sx, sy, ex, ey) == -1)
        return float(d);
    return std::min(de, ds);
}

// The lowest index within the tolerance wins, not the nearest point; where a closed profile's ends
// coincide, the first is found.
int hitProfilePoint(const std::vector<ProfilePoint>& points, int count, float x, float y,
                    float tolerance) {
    for (int i = 0; i < count; ++i)
        if (std::hypot(points[i].x - x, points[i].y - y) <= tolerance)
            return i;
    return -1;
}

// Returns the index of the segment's first point. The gap between the last and the first point of
// an open profile is not a segment, and fewer than two points give -1.
int hitProfileSegment(const std::vector<ProfilePoint>& points, int count, float x, float y,
                      float tolerance) {
    for (int i = 0; i + 1 < count; ++i)
        if (Shp_DistPLin(x, y, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y) <=
            tolerance)
            return i;
    return -1;
}

// Rounds to the nearest multiple, halves upwards; floor keeps this the same below zero. With step
// 10, 14 becomes 10, 15 becomes 20 and -15 becomes -10. A step of 0 or less leaves that axis
// unsnapped.
ProfilePoint snapToGrid(ProfilePoint p, float stepX, float stepY) {
    if (stepX > 0)
        p.x = stepX * std::floor((p.x + stepX / 2) / stepX);
    if (stepY > 0)
        p.y = stepY * std::floor((p.y + stepY / 2) / stepY);
    return p;
}

ProfileExtent measureProfile(const std::vector<ProfilePoint>& points, int count, bool revolve) {
    ProfileExtent extent;
    if (count <= 0)
        return extent;
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // A solid of revolution is symmetric about its axis, so the largest x alone sets the width: x
    // from -8 to 5 gives 5 here and 8 otherwise.
    if (revolve)
        minX = -maxX;
    extent.x = std::max(std::fabs(maxX), std::fabs(minX));
    extent.y = std::max(std::fabs(maxY), std::fabs(minY));
    // A profile without extent on an axis gets 1 there in place of 0.
    if (extent.x == 0)
        extent.x = 1;
    if (extent.y == 0)
        extent.y = 1;
    return extent;
}

// Comparing neighbours is enough, because equality carries along the list; the comparison is
// exact, and no points or a single one count as coinciding.
bool allPointsCoincide(const std::vector<ProfilePoint>& points, int count) {
    for (int i = 0; i + 1 < count; ++i)
        if (points[i].x != points[i + 1].x || points[i].y != points[i + 1].y)
            return false;
    return true;
}

// The ends must match exactly to count as closed. A single point is closed, being its own end.
bool isProfileOpen(const std::vector<ProfilePoint>& points, int count) {
    if (count < 1)
        return false;
    return points[0].x != points[count - 1].x || points[0].y != points[count - 1].y;
}

// Positive degrees turn from the x axis towards the y axis: (1,0) about the origin by 90 becomes
// (0,1).
ProfilePoint rotateAbout(ProfilePoint p, PointD centre, float degrees) {
    const double t = float(degrees * kPi / 180);
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return {float(centre.x + std::cos(t) * dx - std::sin(t) * dy),
            float(centre.y + std::sin(t) * dx + std::cos(t) * dy)};
}

// Measures the point along the chord (u) and across it (v), flips v and turns back. With a = (0,0)
// and b = (4,0), (1,2) becomes (1,-2). The points a and b must differ, since their distance is a
// divisor; both callers check that first.
ProfilePoint reflectAcross(ProfilePoint p, ProfilePoint a, ProfilePoint b) {
    const double length = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    const double c = (double(b.x) - a.x) / length, s = (double(b.y) - a.y) / length;
    const double x = double(p.x) - a.x, y = double(p.y) - a.y;
    const double u = c * x + s * y, v = -(-s * x + c * y);
    return {float(c * u - s * v + a.x), float(s * u + c * v + a.y)};
}

// The ends lie on the mirror line and stay. Coincident ends define no line, so nothing changes and
// false is returned; two distinct points return true unchanged.
bool reverseAcrossChord(std::vector<ProfilePoint>& points) {
    const std::size_t k = points.size();
    if (k < 2)
        return false;
    const ProfilePoint a = points.front(), b = points.back();
    if (a.x == b.x && a.y == b.y)
        return false;
    for (std::size_t j = 1; j + 1 < k; ++j)
        points[j] = reflectAcross(points[j], a, b);
    return true;
}

// Appends the reflected points in reverse order, with the last point shared by both halves, so n
// points become 2n - 1. For n = 3, index 3 receives the reflection of point 1 and index 4 the
// first point again. The targets start at n, so the originals are still intact when read.
bool mirrorProfile(std::vector<ProfilePoint>& points, std::vector<int32_t>& flags, int n) {
    if (n < 2 || points.size() < std::size_t(n) || flags.size() < std::size_t(n))
        return false;
    const ProfilePoint a = points[0], b = points[n - 1];
    if (a.x == b.x && a.y == b.y)
        return false;
    const std::size_t count = std::size_t(2 * n - 1);
    points.resize(std::max(points.size(), count));
    flags.resize(std::max(flags.size(), count));
    for (int k = 0; k <= n - 2; ++k) {
        // The first point is copied, not reflected, because rounding could otherwise leave the
        // outline open under the exact test in isProfileOpen.
        points[2 * n - 2 - k] = k == 0 ? a : reflectAcross(points[k], a, b);
        flags[2 * n - 2 - k] = flags[k];
    }
    return true;
}

// Counts the points to add so that the selection spans the wanted number of segments: 3 selected
// points and 5 divisions need 6 points, hence 3 copies. A selection that already has enough points
// gives 0.
int divisionCopies(int selected, int divisions) {
    if (selected < 2 || divisions + 1 <= selected)
        return 0;
    return divisions - selected + 1;
}

// Spaces the inner points evenly and keeps the ends: five points from x = 0 to x = 8 get 2, 4 and
// 6 between them.
void arrangeOnLine(std::vector<ProfilePoint>& points) {
    const std::size_t k = points.size();
    if (k < 3)
        return;
    const ProfilePoint a = points.front(), b = points.back();
    for (std::size_t j = 1; j + 1 < k; ++j) {
        const double t = double(j) / double(k - 1);
        points[j] = {float(a.x + (b.x - a.x) * t), float(a.y + (b.y - a.y) * t)};
    }
}

// The arc cosine loses the sign of dy, so an upward and a downward chord of the same slant give
// one angle; arcRadiusCentres puts the sign back. A nearly vertical chord does get a signed
// quarter turn, and a nearly horizontal one gives 0 in either direction.
double arcChordAngle(ProfilePoint start, ProfilePoint end) {
    const double dx = double(end.x) - start.x, dy = double(end.y) - start.y;
    if (std::fabs(dx) < 0.00001)
        return (dy > 0 ? 1 : (dy < 0 ? -1 : 0)) * kHalfPi;
    if (std::fabs(dy) < 0.00001)
        return 0;
    return Qvb_ArcCos(float(dx / std::hypot(dx, dy)));
}

// Here the sign of dy is restored, and directions beyond half a turn are folded back by half a
// turn, so chords straight down and straight up agree. Start and end must differ, as their
// distance is a divisor.
double handleChordAngle(ProfilePoint start, ProfilePoint end) {
    const double dx = double(end.x) - start.x, dy = double(end.y) - start.y;
    double g = Qvb_ArcCos(float(dx / std::hypot(dx, dy)));
    if (dy < 0)
        g = qvangle::kShortTwoPi - g;
    if (std::fabs(g) > kPi)
        g -= g > 0 ? kPi : -kPi;
    return g - 0.7853981633974475;
}

// The radius is taken from the chord's start alone; the arc meets the other end if the centre is
// equally far from both.
ArcAngles Shp_ArcAngles(ProfilePoint chordStart, ProfilePoint chordEnd, double cx, double cy) {
    ArcAngles a;
    a.radius = std::hypot(chordStart.x - cx, chordStart.y - cy);
    a.start = direction(chordStart.x - cx, chordStart.y - cy);
    a.end = direction(chordEnd.x - cx, chordEnd.y - cy);
    return a;
}

// Projects the given position onto the chord's perpendicular bisector, which keeps the centre
// equally far from both ends. For the chord (0,0)-(4,0), position (3,5) gives the centre (2,5).
PointD arcCentreOnBisector(ProfilePoint chordStart, ProfilePoint chordEnd, double x, double y) {
    const double mx = (double(chordStart.x) + chordEnd.x) / 2;
    const double my = (double(chordStart.y) + chordEnd.y) / 2;
    const double dx = double(chordEnd.x) - chordStart.x, dy = double(chordEnd.y) - chordStart.y;
    const double length = std::hypot(dx, dy);
    if (length == 0)
        return {mx, my};
    const double nx = -dy / length, ny = dx / length; // along the bisector
    const double along = (x - mx) * nx + (y - my) * ny;
    return {mx + along * nx, my + along * ny};
}

// Finds the two centres at distance e from the chord's middle, one on each side. For the chord
// (0,0)-(6,0) and r = 5, h is 3 and e is 4, giving (3,-4) and then (3,4). A radius below half the
// chord cannot reach both ends and is refused.
bool arcRadiusCentres(ProfilePoint chordStart, ProfilePoint chordEnd, double r, PointD& first,
                      PointD& second) {
    const double dx = double(chordEnd.x) - chordStart.x, dy = double(chordEnd.y) - chordStart.y;
    const double h = std::hypot(dx, dy) / 2;
    if (r < h)
        return false;
    const double e = std::sqrt(r * r - h * h);
    const double chordAngle = arcChordAngle(chordStart, chordEnd);
    // The angle is negated for a falling chord because the arc cosine dropped that sign; the
    // quarter turn then makes it perpendicular.
    double beta = chordStart.y > chordEnd.y ? -chordAngle - kHalfPi : chordAngle - kHalfPi;
    const double mx = (double(chordStart.x) + chordEnd.x) / 2;
    const double my = (double(chordStart.y) + chordEnd.y) / 2;
    first = {mx + e * std::cos(beta), my + e * std::sin(beta)};
    beta += kPi;
    if (beta > qvangle::kShortTwoPi)
        beta -= qvangle::kShortTwoPi;
    second = {mx + e * std::cos(beta), my + e * std::sin(beta)};
    return true;
}

// The result is above 0 and at most a full turn. From 350 to 10 degrees it is 20 counterclockwise
// and 340 clockwise.
double arcSweep(ProfilePoint first, ProfilePoint last, PointD centre, bool counterClockwise) {
    const ArcAngles a = Shp_ArcAngles(first, last, centre.x, centre.y);
    double sweep = counterClockwise ? a.end - a.start : a.start - a.end;
    // Coincident ends thus count as a full circle, and the small threshold treats a rounding
    // remainder the same way.
    while (sweep <= 1e-12)
        sweep += qvangle::kShortTwoPi;
    while (sweep > qvangle::kShortTwoPi)
        sweep -= qvangle::kShortTwoPi;
    return sweep;
}

// The inner points get equal angles and the ends keep their places: four points over 90 degrees
// stand 30 apart.
void arrangeOnArc(std::vector<ProfilePoint>& points, PointD centre, bool counterClockwise) {
    const std::size_t k = points.size();
    if (k < 3)
        return;
    const ArcAngles a = Shp_ArcAngles(points.front(), points.back(), centre.x, centre.y);
    const double step =
        arcSweep(points.front(), points.back(), centre, counterClockwise) / double(k - 1);
    for (std::size_t j = 1; j + 1 < k; ++j) {
        const double phi = counterClockwise ? a.start + j * step : a.start - j * step;
        points[j] = {float(centre.x + a.radius * std::cos(phi)),
                     float(centre.y + a.radius * std::sin(phi))};
    }
}

std::vector<PointD> arcPolyline(PointD centre, double radius, double from, double to) {
    // The number of pieces grows with the angle, 96 for kShortTwoPi and at least 2; a quarter of
    // it gives 24 pieces and 25 points.
    const int pieces =
        std::max(2, int(std::ceil(std::fabs(to - from) / qvangle::kShortTwoPi * 96)));
    std::vector<PointD> line;
    line.reserve(pieces + 1);
    for (int i = 0; i <= pieces; ++i) {
        const double phi = from + (to - from) * i / pieces;
        line.push_back({centre.x + radius * std::cos(phi), centre.y + radius * std::sin(phi)});
    }
    return line;
}

// ---- The editor's point commands ----

namespace {

// The arrays of a profile cut to the points in use, before an insertion or a deletion.
void cutToCount(ProfileEdit e) {
    // Resizing also lengthens an array shorter than count, so one index fits all four arrays
    // afterwards.
    e.points.resize(e.count);
    e.shared.resize(e.count);
    e.flags.resize(e.count);
    e.selected.resize(e.count);
}

// The selected points, changed by edit as one list, back in both arrays.
template <class Edit> void editSelection(ProfileEdit e, Edit edit) {
    const std::vector<int> selected = selectedProfilePoints(e.selected, e.count);
    std::vector<ProfilePoint> q;
    for (int i : selected)
        q.push_back(e.points[i]);
    // When edit declines, nothing is written back. It must keep the list's length, since results
    // return by position.
    if (!edit(q))
        return;
    for (std::size_t j = 0; j < selected.size(); ++j)
        moveProfilePoint(e, selected[j], q[j]);
}

} // namespace

// The indices come in ascending order, so callers can take the front and back as the ends of the
// selection.
std::vector<int> selectedProfilePoints(const std::vector<int16_t>& selected, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        if (selected[i] == 1)
            out.push_back(i);
    return out;
}

void moveProfilePoint(ProfileEdit e, int i, ProfilePoint p) {
    e.points[i] = p;
    e.shared[i] = p;
}

// Accepts k from 0 to count. The new point is an unselected corner, and current is not shifted; a
// caller that needs it to follow its point adjusts it.
void insertProfilePoint(ProfileEdit e, int k, ProfilePoint p) {
    const int old = e.count;
    cutToCount(e);
    e.points.insert(e.points.begin() + k, p);
    e.shared.insert(e.shared.begin() + k, p);
    e.flags.insert(e.flags.begin() + k, 0);
    e.selected.insert(e.selected.begin() + k, 0);
    e.count = old + 1;
}

bool canDeleteCurrentPoint(int count) {
    return count > 2;
}

// At least two points must remain: of five, three may go but not four.
bool canDeleteSelectedPoints(int count, int selected) {
    return count - selected > 1;
}

// Expects current to be a valid index. The point before the deleted one becomes current; after
// deleting the first, index 0 names its successor.
bool deleteCurrentPoint(ProfileEdit e) {
    if (!canDeleteCurrentPoint(e.count))
        return false;
    const int c = e.current;
    const int old = e.count;
    cutToCount(e);
    e.points.erase(e.points.begin() + c);
    e.shared.erase(e.shared.begin() + c);
    e.flags.erase(e.flags.begin() + c);
    e.selected.erase(e.selected.begin() + c);
    e.count = old - 1;
    if (c > 0)
        e.current = int16_t(c - 1);
    return true;
}

bool deleteSelectedPoints(ProfileEdit e) {
    if (!canDeleteSelectedPoints(e.count, int(selectedProfilePoints(e.selected, e.count).size())))
        return false;
    std::vector<ProfilePoint> points, shared;
    std::vector<int32_t> flags;
    for (int i = 0; i < e.count; ++i) {
        if (e.selected[i] == 1)
            continue;
        points.push_back(e.points[i]);
        shared.push_back(e.shared[i]);
        flags.push_back(e.flags[i]);
    }
    e.points = points;
    e.shared = shared;
    e.flags = flags;
    e.count = int32_t(points.size());
    e.selected.assign(e.count, 0);
    e.selectionMode = 0;
    // The index is merely limited to the new length, so it may name a different point than before.
    if (e.current > e.count - 1)
        e.current = int16_t(e.count - 1);
    return true;
}

// The current point is changed even when it is not selected.
void smoothProfilePoints(ProfileEdit e, bool smooth) {
    for (int i = 0; i < e.count; ++i)
        if (e.selected[i] == 1 || i == e.current)
            e.flags[i] = smooth ? 1 : 0;
}

bool rotateSelectedPoints(ProfileEdit e, float degrees) {
    const std::vector<int> selected = selectedProfilePoints(e.selected, e.count);
    if (selected.size() < 2)
        return false;
    // The centre is fixed halfway between the first and last selected points before any point
    // moves.
    const ProfilePoint a = e.points[selected.front()], b = e.points[selected.back()];
    const PointD centre{(double(a.x) + b.x) / 2, (double(a.y) + b.y) / 2};
    for (int i : selected)
        moveProfilePoint(e, i, rotateAbout(e.points[i], centre, degrees));
    return true;
}

bool reverseSelectedPoints(ProfileEdit e) {
    bool reversed = false;
    editSelection(e,
                  [&](std::vector<ProfilePoint>& q) { return reversed = reverseAcrossChord(q); });
    return reversed;
}

bool mirrorCopyProfile(ProfileEdit e) {
    const int n = e.count;
    e.points.resize(std::max<std::size_t>(e.points.size(), n));
    if (!mirrorProfile(e.points, e.flags, n))
        return false;
    e.count = 2 * n - 1;
    // The shared array must cover the grown points before the new half is copied; that half starts
    // unselected, while existing marks stay.
    e.shared.resize(std::max(e.shared.size(), e.points.size()));
    e.selected.resize(std::max<std::size_t>(e.selected.size(), e.count), 0);
    for (int i = n; i < e.count; ++i) {
        e.shared[i] = e.points[i];
        e.selected[i] = 0;
    }
    return true;
}

// Inserts copies of the second-to-last selected point at its own place, leaving it to a later step
// to spread them. With 2, 3 and 4 selected and 5 divisions, three copies go in at 3, the selection
// becomes 2 to 7 and {3, 3} is returned.
ProfileDivision divideSelection(ProfileEdit e, int divisions) {
    const std::vector<int> selected = selectedProfilePoints(e.selected, e.count);
    const int copies = divisionCopies(int(selected.size()), divisions);
    if (copies == 0)
        return {};
    const int q = selected[selected.size() - 2];
    const ProfilePoint copy = e.points[q];
    for (int i = 0; i < copies; ++i) {
        insertProfilePoint(e, q, copy);
        // Insertion leaves the new point unmarked, but the copies have to belong to the selection.
        e.selected[q] = 1;
    }
    // Keeps current on the same point, which the insertion moved up: 4 becomes 7 after three
    // copies.
    if (e.current >= q)
        e.current = int16_t(e.current + copies);
    return {q, copies};
}

void arrangeSelectionOnLine(ProfileEdit e) {
    editSelection(e, [](std::vector<ProfilePoint>& q) {
        if (q.size() < 2)
            return false;
        arrangeOnLine(q);
        return true;
    });
}

void arrangeSelectionOnArc(ProfileEdit e, PointD centre, bool counterClockwise) {
    editSelection(e, [&](std::vector<ProfilePoint>& q) {
        if (q.size() < 2)
            return false;
        arrangeOnArc(q, centre, counterClockwise);
        return true;
    });
}

// Expects at least count entries in both saved arrays. Marks below count are kept as they are,
// since the copy holds none.
void restoreProfileCopy(ProfileEdit e, const std::vector<ProfilePoint>& points,
                        const std::vector<int32_t>& flags, int count) {
    e.count = count;
    // A delete since the copy may have left the arrays shorter than the count it restores.
    const std::size_t n = std::size_t(count);
    e.points.resize(std::max(e.points.size(), n));
    e.shared.resize(std::max(e.shared.size(), n));
    e.flags.resize(std::max(e.flags.size(), n));
    e.selected.resize(std::max(e.selected.size(), n), 0);
    for (int i = 0; i < count; ++i) {
        e.points[i] = points[i];
        e.shared[i] = points[i];
        e.flags[i] = flags[i];
    }
    // Cleared so that old marks do not reappear if count grows again.
    for (std::size_t i = e.count; i < e.selected.size(); ++i)
        e.selected[i] = 0;
    if (e.current >= e.count)
        e.current = int16_t(std::max(0, e.count - 1));
    if (e.selectionMode > 0 && selectedProfilePoints(e.selected, e.count).empty())
        e.selectionMode = 0;
}

// Replaces the previous selection; the edges count as inside, and left and bottom must not exceed
// right and top. The last point found becomes current, and with none found current stays as it
// was.
int selectPointsInBox(ProfileEdit e, double left, double right, double bottom, double top) {
    int inside = 0;
    for (int i = 0; i < e.count; ++i) {
        e.selected[i] = 0;
        const ProfilePoint& q = e.points[i];
        if (q.x >= left && q.x <= right && q.y >= bottom && q.y <= top) {
            e.selected[i] = 1;
            e.current = int16_t(i);
            e.selectionMode = 1;
            ++inside;
        }
    }
    if (inside == 0)
        e.selectionMode = 0;
    return inside;
}
