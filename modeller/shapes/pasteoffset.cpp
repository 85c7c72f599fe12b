/*
 * Keeps one shared record of two placements, base and last, and of the step between them. A copy
 * or cut fills it through Mdl_InitPasteOffset, each paste moves it one step on through
 * Mdl_ApplyPasteOffset, and Mdl_UpdatePasteOffset relearns the step from the selected object.
 * Locations and rotations step by addition, sizes by multiplication. PasteState decides whether
 * learning goes on, while recorded decides whether a paste may be displaced at all.
 */
#include "pasteoffset.h"

#include "selection.h"

namespace {

// A part of -1 means the shape itself, addressed by model and shape. An engine result of 0 counts
// as success.
bool readPlacement(int32_t part, int32_t model, int32_t shape, Vector3& location, Vector3& rotation,
                   Vector3& size) {
    if (part == -1)
        return Qvi_GetShapeOffset(model, shape, &location, &rotation, &size) == 0;
    return Qvi_GetPartsOffset(part, &location, &rotation, &size) == 0;
}

Vector3 plus(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 minus(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 times(const Vector3& a, const Vector3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
// The engine keeps no zero size component, so a ratio is always defined; a zero from a failed
// read still gives 1 rather than infinity.
float ratio(float a, float b) {
    return b != 0 ? a / b : 1.0f;
}
Vector3 over(const Vector3& a, const Vector3& b) {
    return {ratio(a.x, b.x), ratio(a.y, b.y), ratio(a.z, b.z)};
}

} // namespace

Vector3 firstPasteDisplacement(float ex, float ey, float g) {
    // One side above the grid interval is enough to switch both axes to it. With g 10, an extent
    // of 4 by 6 gives (4, 6, 0), 12 by 6 gives (10, 10, 0), and exactly 10 still counts as small.
    if (ex > g || ey > g)
        return {g, g, 0};
    return {ex, ey, 0};
}

void displacePlacement(PasteOffsetRecord& r) {
    // The base must take the old last values before these are overwritten. With last x 10 and a
    // step of 4, one paste gives base 10 and last 14, the next base 14 and last 18.
    r.baseLocation = r.lastLocation;
    r.baseRotation = r.lastRotation;
    r.baseSize = r.lastSize;
    r.lastLocation = plus(r.baseLocation, r.deltaLocation);
    r.lastRotation = plus(r.baseRotation, r.deltaRotation);
    r.lastSize = times(r.baseSize, r.sizeRatio);
}

// If a copy placed at x 14 from base 10 is moved to 16, the step becomes 6 and the next paste
// lands at 22. A size changed from 2 to 3 gives the ratio 1.5, so the next is 4.5.
void learnDisplacement(PasteOffsetRecord& r) {
    r.deltaLocation = minus(r.lastLocation, r.baseLocation);
    r.deltaRotation = minus(r.lastRotation, r.baseRotation);
    r.sizeRatio = over(r.lastSize, r.baseSize);
}

void stepBackForCut(PasteOffsetRecord& r) {
    r.baseLocation = minus(r.lastLocation, r.deltaLocation);
    r.baseRotation = minus(r.lastRotation, r.deltaRotation);
    r.baseSize = over(r.lastSize, r.sizeRatio);
    // The last placement steps back too, because displacePlacement starts from it. Base 10, last
    // 14 and step 4 become 10 and 10, so the next paste gives 14 again.
    r.lastLocation = r.baseLocation;
    r.lastRotation = r.baseRotation;
    r.lastSize = r.baseSize;
}

void Mdl_InitPasteOffset(int32_t part, int32_t model, int32_t shape) {
    PasteOffsetRecord& r = PasteOffset;
    if (!readPlacement(part, model, shape, r.baseLocation, r.baseRotation, r.baseSize))
        return;
    r.lastLocation = r.baseLocation;
    r.lastRotation = r.baseRotation;
    r.lastSize = r.baseSize;
    float grid = 0;
    Qvi_GetGridInterval(&grid);
    float ex = r.baseSize.x, ey = r.baseSize.y;
    if (part != -1) {
        Vector3 low{}, high{};
        Qvi_GetPartsBoundary(part, 2, &low);
        Qvi_GetPartsBoundary(part, 3, &high);
        // A part's size acts as a factor on its own box, so a factor of 2 on a box from 2 to 5
        // gives an extent of 6. A shape's size is used as its extent directly.
        ex = r.baseSize.x * (high.x - low.x);
        ey = r.baseSize.y * (high.y - low.y);
    }
    r.deltaLocation = firstPasteDisplacement(ex, ey, grid);
    r.deltaRotation = {0, 0, 0};
    r.sizeRatio = {1, 1, 1};
    r.recorded = true;
    PasteState = 1;
}

void Mdl_UpdatePasteOffset() {
    if (PasteState < 1)
        return;
    const SelectionStateRecord& s = SelectionState;
    PasteOffsetRecord& r = PasteOffset;
    // The placement is read back from the engine, so a change must have reached the engine before
    // this is called.
    if (!readPlacement(s.parts, s.model, s.shape, r.lastLocation, r.lastRotation, r.lastSize))
        return;
    // The base is left alone, so several adjustments of the same copy are each measured from the
    // same start and do not add up.
    learnDisplacement(r);
}

void Mdl_ApplyPasteOffset() {
    PasteOffsetRecord& r = PasteOffset;
    if (!r.recorded)
        return;
    displacePlacement(r);
    const SelectionStateRecord& s = SelectionState;
    if (s.parts == -1)
        Qvi_SetShapeOffset(s.model, s.shape, &r.lastLocation, &r.lastRotation, &r.lastSize);
    else
        Qvi_SetPartsOffset(s.parts, &r.lastLocation, &r.lastRotation, &r.lastSize);
    // This also turns learning on again after Mdl_ResetPasteOffset, which leaves recorded set.
    PasteState = 2;
}

void Mdl_SetCutPasteOffset() {
    if (PasteOffset.recorded)
        stepBackForCut(PasteOffset);
}

void Mdl_ResetPasteOffset() {
    PasteState = 0;
}
