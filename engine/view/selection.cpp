// Picking through the parts tree and the selection list (selection.h).
#include "view/selection.h"
#include "model/pickhits.h"

#include "base/mathutil.h"
#include "base/placement.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/sensor.h"

#include <cfenv>
#include <new>

// ---- Hit records and the list -------------------------------------------------------------------

Qvc_HitRecord::Qvc_HitRecord(int32_t parts, int32_t model, int32_t shape, int32_t mesh,
                             int32_t face, int32_t corner, float distance, Qvc_HitRecord* previous,
                             Qvc_HitRecord* next)
    : parts(parts), model(model), shape(shape), mesh(mesh), face(face), corner(corner),
      distance(distance), previous(previous), next(next) {}

Qvc_SelectionList::~Qvc_SelectionList() {
    clear();
}

void Qvc_SelectionList::clear() {
    // The next pointer is read before the delete, since the record is gone afterwards. Frame scale
    // and collecting depth are not reset here; SelectionPick sets the scale itself.
    while (head_) {
        Qvc_HitRecord* next = head_->next;
        delete head_;
        head_ = next;
    }
    tail_ = nullptr;
    cursor_ = nullptr;
    count_ = 0;
}

// Takes off the farthest record, which is the tail because the list is kept in ascending distance.
// An empty list is left alone.
void Qvc_SelectionList::dropLast() {
    Qvc_HitRecord* record = tail_;
    if (!record)
        return;
    tail_ = record->previous;
    if (record->previous)
        record->previous->next = nullptr;
    else
        head_ = nullptr;
    // This comes after head_ is settled: when the only record goes, head_ is already null and the
    // cursor becomes null with it instead of pointing at a deleted record.
    if (cursor_ == record)
        cursor_ = head_;
    delete record;
    --count_;
}

void Qvc_SelectionList::addHit(int32_t parts, int32_t model, int32_t shape, int32_t mesh,
                               int32_t face, int32_t corner, float distance) {
    if (!collecting())
        return;
    // Scaled before any comparison, because the stored distances are all in the frame the pick
    // started from. With a frame scale of 2, a hit at 3 in a child is compared and stored as 6.
    distance *= frameScale_;
    // One more increment at 0xFFFF would wrap the 16-bit count to 0, so a full list must lose a
    // record before it gains one. At equal distance the older record stays.
    if (count_ == kCapacity) {
        if (!(distance < tail_->distance))
            return;
        dropLast();
    }
    // Hits mostly come in ascending order: a hit not nearer than the last goes to the end.
    Qvc_HitRecord* before = nullptr; // the record the new one follows
    Qvc_HitRecord* after = head_;    // the first record strictly farther
    // This shortcut spares the walk from the head. With 1, 3, 3 in the list, a new 3 goes behind
    // the tail, while a new 2 fails the test and the loop below stops with before at 1 and after
    // at the first 3.
    if (tail_ && !(tail_->distance > distance)) {
        before = tail_;
        after = nullptr;
    }
    while (after && !(after->distance > distance)) {
        before = after;
        after = after->next;
    }
    Qvc_HitRecord* record = new (std::nothrow)
        Qvc_HitRecord(parts, model, shape, mesh, face, corner, distance, before, after);
    if (!record) {
        setEngineError(kErrMemory);
        return;
    }
    // A null before means the new record is the head, a null after that it is the tail; both are
    // null for the first record of an empty list.
    if (before)
        before->next = record;
    else
        head_ = record;
    if (after)
        after->previous = record;
    else
        tail_ = record;
    ++count_;
    if (head_ == record)
        cursor_ = record;
}

// Once hits are collected the cursor stands on the nearest one, so the first call returns the
// second nearest. With a single record every call returns that record again.
const Qvc_HitRecord* Qvc_SelectionList::next() {
    if (!head_)
        return nullptr;
    cursor_ = cursor_ && cursor_->next ? cursor_->next : head_;
    return cursor_;
}

const Qvc_HitRecord* Qvc_SelectionList::previous() {
    if (!head_)
        return nullptr;
    // From the head, or with no cursor, this wraps round to the farthest record.
    cursor_ = cursor_ && cursor_->previous ? cursor_->previous : tail_;
    return cursor_;
}

// The one list is built on first use and lives until the program ends, so the hits of a pick
// outlast the SelectionPick that collected them.
Qvc_SelectionList& selectionList() {
    static Qvc_SelectionList list;
    return list;
}

// A pick opened inside another one clears what the outer one has collected. Collecting is counted,
// so it stops only when the outermost pick ends.
SelectionPick::SelectionPick() {
    Qvc_SelectionList& list = selectionList();
    list.clear();
    list.setFrameScale(1.0f);
    list.beginCollecting();
}

SelectionPick::~SelectionPick() {
    Qvc_SelectionList& list = selectionList();
    list.endCollecting();
    list.setFrameScale(1.0f);
    // The ray arithmetic may leave floating-point exception flags set; they are cleared so that
    // later code testing the flags does not see them.
    std::feclearexcept(FE_ALL_EXCEPT);
}

// ---- Rays through the tree ----------------------------------------------------------------------

namespace {

// The ray in the frame of a placement: o' = R(r)ᵀ·(o - t) ⊘ s, d' = R(r)ᵀ·d ⊘ s. False for a
// size with a zero component, which has no inverse.
bool intoFrame(const Qvc_Offset& p, const Vector3& o, const Vector3& d, Vector3& outOrigin,
               Vector3& outDirection) {
    // The components are divisors below. Only an exact zero is refused; negative sizes pass.
    if (p.size.x == 0.0f || p.size.y == 0.0f || p.size.z == 0.0f)
        return false;
    Matrix3 turn, inverse;
    rotationMatrix(p.rotation.x, p.rotation.y, p.rotation.z, turn);
    transposeMatrix(turn, inverse);
    // A placement scales, turns, then moves, so the inverse moves back, turns back, then divides.
    // The direction has no position and skips the move. With location (10, 0, 0), no rotation and
    // size 2, origin (14, 0, 0) becomes (2, 0, 0) and direction (1, 0, 0) becomes (0.5, 0, 0),
    // which is no longer of unit length.
    transformVector(subtractVectors(o, p.location), inverse, outOrigin);
    transformVector(d, inverse, outDirection);
    outOrigin = {outOrigin.x / p.size.x, outOrigin.y / p.size.y, outOrigin.z / p.size.z};
    outDirection = {outDirection.x / p.size.x, outDirection.y / p.size.y,
                    outDirection.z / p.size.z};
    return true;
}

// The length in the parent's frame of one unit along the framed direction: |s ⊙ n(d')|.
float backScale(const Qvc_Offset& p, const Vector3& framed) {
    // For size (2, 1, 1) and framed direction (0.5, 0, 0) the unit is (1, 0, 0) and the result 2:
    // a hit at 3 in the child lies at 6 in the parent.
    Vector3 unit;
    normalizeVector(framed, unit);
    return vectorLength({p.size.x * unit.x, p.size.y * unit.y, p.size.z * unit.z});
}

// Keeps the candidate when nothing was found yet or when it lies strictly nearer.
bool keepNearer(bool found, SelectionHit& nearest, const SelectionHit& candidate) {
    // On equal distance the earlier find stays, so a parts' own model wins over its children and
    // an earlier child over a later one.
    if (found && !(candidate.distance < nearest.distance))
        return found;
    nearest = candidate;
    return true;
}

// Step 2: the parts' own model, with the flags and the shape left out.
bool pickOwnModel(int32_t p, const Vector3& o, const Vector3& d, int32_t flags, int32_t excluded,
                  SelectionHit& hit) {
    Qvc_Parts* parts = getParts(p);
    Qvc_Model* model = parts ? getModel(parts->modelIndex) : nullptr;
    if (!model || model->shapeCount == 0)
        return false;
    // Flags of 0 switch the profile test off, which is how children are searched.
    if (flags != 0 && (flags & model->checkProfile(0)) == 0)
        return false;
    // With moved at 1 the box is not consulted and the shapes are tested directly; at 0 a ray that
    // misses the box ends the search early; any other value counts as no hit.
    if (parts->moved != 1) {
        if (parts->moved != 0)
            return false;
        float boxDistance = 0.0f;
        if (!intersectRayBox(o, d, model->getBoundary(0, 0), model->getBoundary(1, 0), boxDistance))
            return false;
    }
    ShapeHit shapeHit;
    if (!model->pickShape(o, d, flags, p, parts->modelIndex, shapeHit, excluded))
        return false;
    hit.parts = p;
    hit.model = parts->modelIndex;
    hit.shape = shapeHit.shape;
    hit.mesh = shapeHit.mesh;
    hit.face = shapeHit.face;
    hit.corner = shapeHit.corner;
    hit.distance = shapeHit.distance;
    return true;
}

// Declared ahead because pickChild and pickTree call each other.
bool pickTree(int32_t p, const Vector3& o, const Vector3& d, int32_t flags, SelectionHit& hit);

// Step 3 for one child: the ray into its frame (through the action displacement while its
// action runs, so that it is hit where it is drawn), the subtree searched with flags 0 and the
// distance brought back into the parent's frame.
bool pickChild(int32_t c, const Vector3& o, const Vector3& d, SelectionHit& hit) {
    Qvc_Parts* child = getParts(c);
    if (!child || !isPickable(c))
        return false;
    const bool displaced = child->getActionStatus() != 0 && child->actionDisplacement != nullptr;
    // The box is tested with the ray still in the parent's frame, so the child's boundary has to
    // be in the parent's coordinates. A displaced child skips the test, as the displacement is not
    // part of the ray yet.
    if (!displaced && child->moved != 1) {
        if (child->moved != 0)
            return false;
        float boxDistance = 0.0f;
        if (!intersectRayBox(o, d, child->getBoundary(0, 0), child->getBoundary(1, 0), boxDistance))
            return false;
    }
    Vector3 o1, d1;
    if (!intoFrame(child->placement, o, d, o1, d1))
        return false;
    float scale = backScale(child->placement, d1);
    Vector3 o2 = o1, d2 = d1;
    if (displaced) {
        if (!intoFrame(*child->actionDisplacement, o1, d1, o2, d2))
            return false;
        // The factors multiply: with a uniform placement size of 2 and displacement size of 3, a
        // hit at 1 in the innermost frame lies at 6 in the parent's.
        scale *= backScale(*child->actionDisplacement, d2);
    }
    Vector3 unit;
    // A direction of zero length gives no ray to follow.
    if (normalizeVector(d2, unit) == 0.0f)
        return false;

    Qvc_SelectionList& list = selectionList();
    const float outerScale = list.frameScale();
    // List records are scaled to the starting frame at once, while the returned hit is scaled one
    // level per return. With an outer scale of 2 and a child scale of 3, a hit at 1 is listed at
    // 6; the answer becomes 3 here and 6 in the caller. The outer scale is put back afterwards so
    // that the next sibling starts from it.
    list.setFrameScale(outerScale * scale);
    const bool found = pickTree(c, o2, unit, 0, hit);
    list.setFrameScale(outerScale);
    if (found)
        hit.distance *= scale;
    return found;
}

bool pickTree(int32_t p, const Vector3& o, const Vector3& d, int32_t flags, SelectionHit& hit) {
    PartsRecursionGuard guard;
    Qvc_Parts* parts = getParts(p);
    // The depth limit also ends the walk of a tree that loops back on itself.
    if (!parts || guard.tooDeep())
        return false;
    SelectionHit nearest;
    bool found = pickOwnModel(p, o, d, flags, -1, nearest);
    for (uint16_t i = 0; i < parts->childCount; ++i) {
        SelectionHit candidate;
        if (pickChild(parts->children[i], o, d, candidate))
            found = keepNearer(found, nearest, candidate);
    }
    if (found)
        hit = nearest;
    return found;
}

// The caller's hit is written only on success; after -1 it still holds its old contents.
int32_t finish(bool found, const SelectionHit& nearest, SelectionHit& hit) {
    std::feclearexcept(FE_ALL_EXCEPT);
    if (!found)
        return -1;
    hit = nearest;
    return 0;
}

} // namespace

// Applied to children only: the parts a pick starts from is searched even while hidden.
bool isPickable(int32_t p) {
    const Qvc_Parts* parts = getParts(p);
    if (!parts)
        return false;
    const int32_t mode = drawInfo().partsDisplayMode;
    return mode == 0 || mode == 1 || parts->displaySwitch == 1;
}

int32_t pickParts(int32_t p, const Vector3& origin, const Vector3& direction, int32_t flags,
                  SelectionHit& hit) {
    SelectionHit nearest;
    return finish(pickTree(p, origin, direction, flags, nearest), nearest, hit);
}

int32_t pickPartsWithin(int32_t g, const Vector3& origin, const Vector3& direction, int32_t flags,
                        SelectionHit& hit) {
    const int32_t current = currentPartsIndex();
    Qvc_Parts* parts = getParts(current);
    // Here nearest is not read, so passing hit twice is harmless.
    if (!parts)
        return finish(false, hit, hit);
    SelectionHit nearest;
    bool found = pickOwnModel(current, origin, direction, flags, -1, nearest);
    for (uint16_t i = 0; i < parts->childCount; ++i) {
        if (parts->children[i] != g)
            continue;
        SelectionHit candidate;
        if (pickChild(g, origin, direction, candidate))
            found = keepNearer(found, nearest, candidate);
        // If g is listed more than once, it is searched once; if it is no child, the own model
        // alone decides.
        break;
    }
    return finish(found, nearest, hit);
}

int32_t pickPartsWithout(int32_t x, int32_t m, int32_t n, const Vector3& origin,
                         const Vector3& direction, int32_t flags, SelectionHit& hit) {
    const int32_t current = currentPartsIndex();
    Qvc_Parts* parts = getParts(current);
    if (!parts)
        return finish(false, hit, hit);
    // The exclusion reaches only the current parts' own model. A child that uses the same model m
    // is still searched with all its shapes, since pickTree passes -1.
    const int32_t excluded = parts->modelIndex == m && m >= 0 ? n : -1;
    SelectionHit nearest;
    bool found = pickOwnModel(current, origin, direction, flags, excluded, nearest);
    for (uint16_t i = 0; i < parts->childCount; ++i) {
        const int32_t c = parts->children[i];
        if (c == x)
            continue;
        SelectionHit candidate;
        if (pickChild(c, origin, direction, candidate))
            found = keepNearer(found, nearest, candidate);
    }
    return finish(found, nearest, hit);
}

// ---- Sensor boxes -----------------------------------------------------------------------------

int32_t Qvc_Parts::pickSensor(const Vector3& origin, const Vector3& direction,
                              Qvc_SelectionList& list) {
    int32_t nearest = -1;
    float nearestDistance = 0.0f;
    for (int32_t i = 0; i < sensorCount; ++i) {
        Qvc_Sensor* sensor = sensors[i];
        // Empty slots are skipped, yet i stays the sensor number that is listed and returned.
        if (!sensor)
            continue;
        float distance = 0.0f;
        if (!intersectRayBox(origin, direction, sensor->getCorner(0), sensor->getCorner(1),
                             distance))
            continue;
        // Every box hit is offered to the list, which takes it only during a selection pick; the
        // returned nearest sensor is found either way. At equal distance the lower number wins.
        list.addHit(i, -1, -1, -1, -1, -1, distance);
        if (nearest == -1 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// ---- Hits of a pick ---------------------------------------------------------------------------

namespace {

void addPickHit(int32_t parts, int32_t model, int32_t shape, int32_t mesh, int32_t face,
                int32_t corner, float distance) {
    selectionList().addHit(parts, model, shape, mesh, face, corner, distance);
}

// Hands addPickHit over as the sink during static initialisation. The comma expression yields
// true, and the constant exists only to get that call made.
const bool kPickHitsInstalled = (setPickHitSink(&addPickHit), true);

} // namespace
