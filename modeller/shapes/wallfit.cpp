/*
 * Cuts openings into the walls that a placed part stands in and puts the former ones back.
 * forEachWall feeds both the fitting and the backup, and crosses decides which walls count.
 * computeWallFit does the arithmetic without touching the engine, and Mdl_FitPartIntoWalls writes
 * its result. WallBackup is the shared state: a wall has to be saved there before its new opening
 * is written, since saving reads the opening from the engine.
 */
#include "wallfit.h"

#include "selection.h"

#include "angles/angles.h"
#include "common/mainstate.h"
#include "common/selectionstate.h"

#include <algorithm>
#include <cmath>

namespace {

float wrap360(float a) {
    // fmod keeps the sign of its first operand, hence the added turn: -450 gives -90 and then 270,
    // while 725 gives 5.
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360 : a;
}

bool readWall(int32_t model, int32_t shape, WallParameterRecord& r) {
    // The engine reports success with 0, which becomes true here; after false the record is not to
    // be used.
    return Qvi_GetWallParameter(model, shape, &r.openingType, &r.widthRatio, &r.heightRatio,
                                &r.leftRatio, &r.sillRatio, &r.section, &r.innerOffset) == 0;
}

void writeWall(int32_t model, int32_t shape, WallParameterRecord r) {
    // The record comes by value, so the engine gets addresses inside a copy and a const record of
    // the caller can be passed.
    Qvi_SetWallParameter(model, shape, r.openingType, &r.widthRatio, &r.heightRatio, &r.leftRatio,
                         &r.sillRatio, r.section, r.innerOffset);
}

// The walls of the current layer part's model, last first, with their placements.
template <typename Visit> void forEachWall(Visit visit) {
    const int32_t model = Qvi_GetPartsModelIndex(CurrentLayerPart);
    if (model < 0)
        return;
    for (int32_t shape = Qvi_GetShapeNum(model) - 1; shape >= 0; --shape) {
        if (Qvi_GetShapeType(model, shape) != SHAPE_WALL)
            continue;
        // A wall whose placement cannot be read is passed over, and the walk goes on with the next
        // index down.
        Vector3 c{}, r{}, w{};
        if (Qvi_GetShapeOffset(model, shape, &c, &r, &w) != 0)
            continue;
        visit(model, shape, c, r, w);
    }
}

bool crosses(const Vector3& c, const Vector3& r, const Vector3& w, const Vector3& p, float factor) {
    // x and y are made relative to the wall's centre but z stays absolute, to match top and
    // bottom. With c.z 1.5 and height 3 these are 3 and 0.
    return Mdl_PartCrossesWall(r.z, c.z + w.z / 2, c.z - w.z / 2, {p.x - c.x, p.y - c.y, p.z}, w,
                               factor);
}

} // namespace

bool Mdl_PartCrossesWall(float theta, float top, float bottom, const Vector3& p,
                         const Vector3& wallSize, float factor) {
    const float t = wallSize.y / 1.8f;
    const float b = (top - bottom) / 100;
    if (p.z < bottom - b || p.z > top + b)
        return false;
    // One turn is taken off or added so that 270 becomes -90 and meets the test for a wall along Y
    // below.
    if (theta > 180)
        theta -= 360;
    else if (theta < -180)
        theta += 360;
    bool inBand = false;
    double d = 0;
    // At 90 and -90 degrees the tangent has no finite value, so there x is the distance from the
    // centre line and y runs along the wall.
    if (theta != 90 && theta != -90) {
        const double g = theta * qvangle::kShortRadiansPerDegree;
        // The left side is the offset along y, not square to the wall. Dividing t by the cosine
        // makes up for that: at 60 degrees the cosine is 0.5 and an offset of 2t is allowed.
        inBand = std::fabs(p.y - p.x * std::tan(g)) <= t / std::fabs(std::cos(g));
        d = factor * std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
    } else {
        inBand = -t <= p.x && p.x <= t;
        d = factor * std::fabs(p.y);
    }
    // A factor of 0.99 reaches slightly past the end: for a wall 4 long the part may be just under
    // 2 / 0.99, about 2.02, from the centre.
    return inBand && wallSize.x / 2 > d;
}

WallFit computeWallFit(const Vector3& c, float theta, const Vector3& w, const Vector3& extent,
                       const Vector3& centre, float rz) {
    WallFit fit;
    WallParameterRecord& o = fit.opening;
    // The longer horizontal side is taken to lie along the wall: a part 0.9 by 0.1 in a wall 3.6
    // long gets the width ratio 0.25.
    const float partWidth = std::max(extent.x, extent.y);
    o.widthRatio = partWidth / w.x;
    o.heightRatio = extent.z / w.z;
    theta = wrap360(theta);
    rz = wrap360(rz);
    // A part whose longer side is its own Y needs a quarter turn more to lie along the wall; equal
    // sides are treated the same way.
    const float f = extent.y >= extent.x ? wrap360(theta + 90) : theta;
    const float u = std::fabs(rz - f);
    // Of the two turns that lie along the wall the nearer one is taken, so the part keeps its
    // facing. With f 0 and a present turn of 170, u is 170 and the result 180.
    rz = u < 90 || u > 270 ? f : wrap360(f + 180);
    const double g = theta * qvangle::kShortRadiansPerDegree;
    // This choice also keeps the divisor below away from 0: the sine or cosine used is at least
    // about 0.7 in size.
    fit.alongY = (theta >= 45 && theta <= 135) || (theta >= 225 && theta <= 315);
    // The part's centre is projected onto the wall's line and half the opening's width taken off.
    // At angle 0, with wall centre 2, length 4, part centre 1 and width ratio 0.25, the left ratio
    // is 0.375 - 0.25 = 0.125.
    if (fit.alongY)
        o.leftRatio = float((1 - o.widthRatio) / 2 - (c.y - centre.y) / std::sin(g) / w.x);
    else
        o.leftRatio = float((1 - o.widthRatio) / 2 - (c.x - centre.x) / std::cos(g) / w.x);
    fit.theta = theta > 180 ? theta - 360 : theta;
    fit.rz = rz > 180 ? rz - 360 : rz;
    // What sticks out at the start is cut from the width: left -0.1 and width 0.3 become 0 and
    // 0.2. If the whole part lies outside, the width turns negative and ok ends up false.
    if (o.leftRatio < 0) {
        o.widthRatio += o.leftRatio;
        o.leftRatio = 0;
    }
    if (o.leftRatio + o.widthRatio > 1)
        o.widthRatio = 1 - o.leftRatio;
    // Same reckoning in height. A part 2 high with its centre at 1, in a wall 3 high centred at
    // 1.5, gives 1/6 - 1/6, so the opening starts at the wall's foot.
    o.sillRatio = (1 - o.heightRatio) / 2 - (c.z - centre.z) / w.z;
    if (o.sillRatio < 0) {
        o.heightRatio += o.sillRatio;
        o.sillRatio = 0;
    }
    if (o.sillRatio + o.heightRatio > 1)
        o.heightRatio = 1 - o.sillRatio;
    o.openingType = 2;
    auto inUnit = [](float v) { return v >= 0 && v <= 1; };
    // Comparisons with NaN are false, so ratios spoilt by a wall length or height of 0 also leave
    // ok false.
    fit.ok =
        inUnit(o.widthRatio) && inUnit(o.heightRatio) && inUnit(o.leftRatio) && inUnit(o.sillRatio);
    fit.unchanged = o.widthRatio == 1 && o.heightRatio == 1;
    return fit;
}

bool Mdl_FitPartIntoWalls(Vector3& location, Vector3& rotation, Vector3& scale) {
    const int32_t part = SelectionState.parts;
    if (Qvi_GetPartsModelIndex(CurrentLayerPart) < 0 || part < 0)
        return false;
    const bool dragging = Qvi_GetDragMode() != 0;
    bool switched = false;
    forEachWall(
        [&](int32_t model, int32_t shape, const Vector3& c, const Vector3& r, const Vector3& w) {
            if (!crosses(c, r, w, location, 0.99f))
                return;
            // Read before anything is changed: the section and offset settings are needed for the
            // write below, and a wall that cannot be read leaves the part's turn alone too.
            WallParameterRecord read;
            if (!readWall(model, shape, read))
                return;
            Vector3 low{}, high{}, placedLow{}, placedHigh{};
            Qvi_GetPartsBoundary(part, 2, &low);
            Qvi_GetPartsBoundary(part, 3, &high);
            Qvi_GetPartsBoundary(part, 0, &placedLow);
            Qvi_GetPartsBoundary(part, 1, &placedHigh);
            const Vector3 extent{(high.x - low.x) * scale.x, (high.y - low.y) * scale.y,
                                 (high.z - low.z) * scale.z};
            const Vector3 centre{(placedLow.x + placedHigh.x) / 2, (placedLow.y + placedHigh.y) / 2,
                                 (placedLow.z + placedHigh.z) / 2};
            WallFit fit = computeWallFit(c, r.z, w, extent, centre, rotation.z);
            // Set before the ok test, so the part turns along a wall even when that wall gets no
            // opening. The next crossing wall starts from this turn.
            rotation.z = fit.rz;
            if (dragging) {
                const int32_t axis = fit.alongY ? 2 : 1;
                if (PerspectiveAxis != axis) {
                    PerspectiveAxis = axis;
                    switched = true;
                }
            }
            // A part wholly beyond an end of the wall or below it would give a ratio outside 0
            // to 1: the wall keeps its opening and is not saved.
            if (!fit.ok || fit.unchanged)
                return;
            // Has to come before writeWall, or the backup would take the new opening for the
            // former one.
            if (PartDialogKind != 1)
                Mdl_SaveWallOpening(model, shape);
            // computeWallFit leaves these two at 0; without the copy, cutting would reset the
            // wall's own settings.
            fit.opening.section = read.section;
            fit.opening.innerOffset = read.innerOffset;
            writeWall(model, shape, fit.opening);
            Vector3 centreOfWall = c, turn = r, size = w;
            turn.z = fit.theta;
            Qvi_SetShapeOffset(model, shape, &centreOfWall, &turn, &size);
        });
    return switched;
}

void Mdl_BackupWallOpenings() {
    Mdl_ClearWallBackup();
    const Vector3 p = SelectionState.location;
    forEachWall(
        [&](int32_t model, int32_t shape, const Vector3& c, const Vector3& r, const Vector3& w) {
            // The factor 1 makes the reach along the wall slightly shorter than the 0.99 used for
            // fitting.
            if (crosses(c, r, w, p, 1.0f))
                Mdl_SaveWallOpening(model, shape);
        });
}

void Mdl_SaveWallOpening(int32_t model, int32_t shape) {
    // The first save wins: when a wall is fitted again and again during a drag, the entry still
    // holds the opening from before the first cut.
    for (const WallOpeningBackup& b : WallBackup.walls)
        if (b.model == model && b.shape == shape)
            return;
    WallOpeningBackup entry;
    entry.model = model;
    entry.shape = shape;
    if (readWall(model, shape, entry.opening))
        WallBackup.walls.push_back(entry);
}

void Mdl_RestoreWallOpenings() {
    for (const WallOpeningBackup& b : WallBackup.walls) {
        Vector3 c{}, r{}, w{};
        if (Qvi_GetShapeOffset(b.model, b.shape, &c, &r, &w) != 0)
            continue;
        writeWall(b.model, b.shape, b.opening);
        // The placement written is the one just read. The backup holds no angle, so the wall keeps
        // the one that fitting gave it.
        Qvi_SetShapeOffset(b.model, b.shape, &c, &r, &w);
    }
    if (WallBackup.placementSaved != 0) {
        DragStartPlacement = {WallBackup.location, WallBackup.rotation, WallBackup.size};
        WallBackup.placementSaved = 0;
    }
    // With the list empty and the flag 0, a second call writes nothing.
    WallBackup.walls.clear();
}

void Mdl_ClearWallBackup() {
    WallBackup.walls.clear();
    WallBackup.placementSaved = 0;
}
