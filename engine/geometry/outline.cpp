/*
 * Keeps the points of line drawings in realloc arrays and turns them into draw calls or into point
 * pairs in a caller's segment list. Builders append points one by one or in bulk, strip lengths
 * record how the flat point array divides into polylines, and compact trims the spare room.
 * Collecting walks that array, transforms each end and passes the pair to appendSegment, which
 * finds slots before it makes records. An array pointer and its capacity change only after the
 * allocation succeeded, so a failure leaves the earlier contents usable.
 */
#include "geometry/outline.h"

#include "base/error.h"
#include "base/glbackend.h"
#include "base/table.h"
#include "geometry/pointscale.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// realloc through the tables' fault injection, so that tests can make one fail.
template <class T> T* resized(T* array, size_t count) {
    // Returning before realloc leaves the old block valid, just as a real failure does; callers
    // must therefore keep their old pointer until the result is known to be non-null.
    if (qvtable::allocationFails()) {
        return nullptr;
    }
    // At least one element is requested, because realloc with size 0 may free the block and return
    // null, which callers would take for a failure.
    return static_cast<T*>(std::realloc(array, std::max<size_t>(count, 1) * sizeof(T)));
}

template <class T> T* allocated(size_t count) {
    return resized<T>(nullptr, count);
}

} // namespace

// ---- Segment lists ------------------------------------------------------------------------------

namespace {

// Makes `needed` empty slots exist, growing the slot array by what is missing; false (-16) when
// memory runs out or the slots would pass 65,535.
bool reserveSlots(Qvc_SegmentList& list, uint32_t needed, uint32_t& first) {
    // The search starts at filled because every slot below it is taken. With capacity 4, only slot
    // 3 empty and 2 needed, it finds one, grows the array to 5 and returns first = 3, so slots 3
    // and 4 are used.
    uint32_t found = 0, firstEmpty = list.capacity;
    for (uint32_t s = list.filled; s < list.capacity && found < needed; ++s) {
        if (list.slots[s] == nullptr) {
            firstEmpty = std::min(firstEmpty, s);
            ++found;
        }
    }
    if (found < needed) {
        const uint32_t grown = uint32_t(list.capacity) + (needed - found);
        // Checked in 32 bits before the casts, since both the capacity and the count are stored in
        // 16 bits and would wrap.
        if (grown > Qvc_PointList::kMaxPoints || uint32_t(list.count) + needed > 65535u) {
            setEngineError(kErrMemory);
            return false;
        }
        Vector3** larger = resized(list.slots, grown);
        if (larger == nullptr) {
            setEngineError(kErrMemory);
            return false;
        }
        // realloc leaves the added slots uninitialised, and null is what marks a slot as empty for
        // the search, placePoints and the release.
        std::fill(larger + list.capacity, larger + grown, nullptr);
        firstEmpty = std::min<uint32_t>(firstEmpty, list.capacity);
        list.slots = larger;
        list.capacity = uint16_t(grown);
    } else if (uint32_t(list.count) + needed > 65535u) {
        // Enough empty slots do not prove that the count has room: emptying a slot by hand need
        // not lower it, and the increment in placePoints would wrap.
        setEngineError(kErrMemory);
        return false;
    }
    first = firstEmpty;
    return true;
}

// Puts the point records into the first empty slots from `first` on.
void placePoints(Qvc_SegmentList& list, uint32_t first, Vector3* const* points, int count) {
    // There is no bounds check here: reserveSlots must have just succeeded for the same count. The
    // empty slots need not be adjacent, so taken ones are stepped over.
    uint32_t s = first;
    for (int k = 0; k < count; ++k) {
        while (list.slots[s] != nullptr) {
            ++s;
        }
        list.slots[s] = points[k];
        ++list.count;
    }
    // Moves filled past the new points and any taken slots that follow them, which keeps the rule
    // the next search starts from.
    while (list.filled < list.capacity && list.slots[list.filled] != nullptr) {
        ++list.filled;
    }
}

// Slots are reserved before any record is made, so once the records exist nothing can fail and
// both points of a segment go in together. The count must be 1 or 2, the size of the local array.
// If a record fails, the list keeps its points, though its capacity may have grown.
int32_t appendPoints(Qvc_SegmentList& list, const Vector3* values, int count) {
    uint32_t first = 0;
    if (!reserveSlots(list, uint32_t(count), first)) {
        return 0;
    }
    Vector3* made[2] = {nullptr, nullptr};
    for (int k = 0; k < count; ++k) {
        made[k] = qvtable::newRecord<Vector3>(values[k]);
        if (made[k] == nullptr) {
            for (int j = 0; j < k; ++j) {
                delete made[j];
            }
            setEngineError(kErrMemory);
            return 0;
        }
    }
    placePoints(list, first, made, count);
    return 1;
}

} // namespace

int32_t appendSegmentPoint(Qvc_SegmentList& list, const Vector3& point) {
    return appendPoints(list, &point, 1);
}

int32_t appendSegment(Qvc_SegmentList& list, const Vector3& from, const Vector3& to) {
    const Vector3 pair[2] = {from, to};
    return appendPoints(list, pair, 2);
}

// Deleting a null slot does nothing, so gaps are fine. Resetting the list to its defaults drops
// the dangling pointer and makes a second release harmless.
void releaseSegmentList(Qvc_SegmentList& list) {
    for (uint32_t s = 0; s < list.capacity; ++s) {
        delete list.slots[s];
    }
    std::free(list.slots);
    list = Qvc_SegmentList{};
}

// ---- Point list ---------------------------------------------------------------------------------

Qvc_PointList::Qvc_PointList(uint16_t capacity) {
    if (capacity == 0) {
        return;
    }
    points_ = allocated<float>(size_t(capacity) * 3);
    if (points_ == nullptr) {
        setEngineError(kErrMemory);
        return;
    }
    // Set only on success, so a capacity of 0 after asking for more tells clone that the
    // allocation failed.
    capacity_ = capacity;
}

Qvc_PointList::~Qvc_PointList() {
    std::free(points_);
}

int32_t Qvc_PointList::copyFrom(const Qvc_PointList& other) {
    if (&other == this) {
        return 0;
    }
    // A fresh block is used instead of realloc because the old points are about to be overwritten.
    // It is obtained before the old one is freed, so a failure changes nothing.
    if (other.capacity_ > capacity_) {
        float* larger = allocated<float>(size_t(other.capacity_) * 3);
        if (larger == nullptr) {
            return setEngineError(kErrMemory);
        }
        std::free(points_);
        points_ = larger;
        capacity_ = other.capacity_;
    }
    pointCount_ = other.pointCount_;
    if (pointCount_ > 0) {
        std::memcpy(points_, other.points_, sizeof(float) * 3 * pointCount_);
    }
    return 0;
}

int32_t Qvc_PointList::addPoint(float x, float y, float z) {
    if (pointCount_ == capacity_) {
        if (capacity_ >= kMaxPoints) {
            setEngineError(kErrMemory);
            return 0;
        }
        // The sum is taken in 32 bits and clamped: from 65,500 the next step would be 65,550, so
        // the capacity becomes 65,535.
        const uint32_t grown = std::min<uint32_t>(uint32_t(capacity_) + kPointStep, kMaxPoints);
        float* larger = resized(points_, size_t(grown) * 3);
        if (larger == nullptr) {
            setEngineError(kErrMemory);
            return 0;
        }
        points_ = larger;
        capacity_ = uint16_t(grown);
    }
    float* p = points_ + size_t(pointCount_) * 3;
    p[0] = x;
    p[1] = y;
    p[2] = z;
    ++pointCount_;
    return 1;
}

// An empty list gives up its block entirely; a later addPoint starts again from null, which
// realloc treats as a new allocation.
void Qvc_PointList::compact() {
    if (pointCount_ == 0) {
        std::free(points_);
        points_ = nullptr;
        capacity_ = 0;
        return;
    }
    if (pointCount_ < capacity_) {
        float* smaller = resized(points_, size_t(pointCount_) * 3);
        if (smaller == nullptr) {
            setEngineError(kErrMemory);
            return;
        }
        points_ = smaller;
        capacity_ = pointCount_;
    }
}

Vector3 Qvc_PointList::pointAt(int32_t index) const {
    if (index < 0 || index >= pointCount_) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    const float* p = points_ + size_t(index) * 3;
    return Vector3{p[0], p[1], p[2]};
}

int32_t Qvc_PointList::stripCount() const {
    return 0;
}

int32_t Qvc_PointList::stripLength(int32_t) const {
    return 0;
}

void Qvc_PointList::scalePoints(const Vector3& centre, float factor) {
    if (points_ != nullptr) {
        qvmesh::scalePointsAbout(points_, pointCount_, centre, factor);
    }
}

Vector3 Qvc_PointList::transformed(const float* m, const float* p) {
    if (m == nullptr) {
        return Vector3{p[0], p[1], p[2]};
    }
    // Elements 0 to 2, 4 to 6 and 8 to 10 are the matrix columns. With an identity matrix whose
    // element 12 is 5, (1, 2, 3) becomes (6, 2, 3). Elements 3, 7, 11 and 15 are not read, so
    // there is no perspective divide.
    return Vector3{m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                   m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                   m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// ---- Strip outline ------------------------------------------------------------------------------

Qvc_StripOutline::Qvc_StripOutline(uint16_t pointCapacity, uint16_t stripCapacity)
    : Qvc_PointList(pointCapacity) {
    if (stripCapacity == 0) {
        return;
    }
    stripLengths_ = allocated<uint16_t>(stripCapacity);
    if (stripLengths_ == nullptr) {
        setEngineError(kErrMemory);
        return;
    }
    stripCapacity_ = stripCapacity;
}

Qvc_StripOutline::~Qvc_StripOutline() {
    std::free(stripLengths_);
}

// The constructor cannot return an error, so a zero capacity beside a nonzero count stands for
// one. copyFrom handles only the points, which is why the strip count and lengths are copied here
// afterwards.
Qvc_PointList* Qvc_StripOutline::clone() const {
    auto* copy = qvtable::newRecord<Qvc_StripOutline>(pointCount_, stripCount_);
    if (copy == nullptr) {
        setEngineError(kErrMemory);
        return nullptr;
    }
    if ((pointCount_ > 0 && copy->capacity_ == 0) ||
        (stripCount_ > 0 && copy->stripCapacity_ == 0) || copy->copyFrom(*this) != 0) {
        delete copy; // -16 was recorded where the allocation failed
        return nullptr;
    }
    copy->stripCount_ = stripCount_;
    if (stripCount_ > 0) {
        std::memcpy(copy->stripLengths_, stripLengths_, sizeof(uint16_t) * stripCount_);
    }
    return copy;
}

int32_t Qvc_StripOutline::beginStrip() {
    const uint32_t spare = uint32_t(stripCapacity_) - stripCount_;
    // Growth happens while one entry is still free: with capacity 5 and 4 strips begun, the array
    // goes to 10 before the fifth. At the 65,535 limit the last entry is used up instead.
    if (spare <= 1 && stripCapacity_ < kMaxPoints) {
        const uint32_t grown =
            std::min<uint32_t>(uint32_t(stripCapacity_) + kStripStep, kMaxPoints);
        uint16_t* larger = resized(stripLengths_, grown);
        if (larger == nullptr) {
            setEngineError(kErrMemory);
            return 0;
        }
        stripLengths_ = larger;
        stripCapacity_ = uint16_t(grown);
    } else if (spare == 0) {
        setEngineError(kErrMemory); // 65,535 strips
        return 0;
    }
    stripLengths_[stripCount_++] = 0;
    return 1;
}

int32_t Qvc_StripOutline::addPoint(float x, float y, float z) {
    if (stripCount_ == 0 && beginStrip() == 0) {
        return 0;
    }
    if (Qvc_PointList::addPoint(x, y, z) == 0) {
        return 0;
    }
    // Raised only after the point is stored, so a failed append leaves the lengths in step with
    // the points. It cannot wrap, as the whole list holds at most 65,535 points.
    ++stripLengths_[stripCount_ - 1];
    return 1;
}

// The stride counts Vector3 elements, not bytes. When room is short or no strip has begun, the
// points go through addPoint, which begins the strip and grows the array as needed.
bool Qvc_StripOutline::addPoints(const Vector3* first, uint16_t count, size_t stride) {
    // With room for all of them in a begun strip, they are written in one go.
    if (stripCount_ > 0 && uint32_t(capacity_) - pointCount_ >= count) {
        float* p = points_ + size_t(pointCount_) * 3;
        for (uint16_t k = 0; k < count; ++k, p += 3) {
            const Vector3& q = first[k * stride];
            p[0] = q.x;
            p[1] = q.y;
            p[2] = q.z;
        }
        pointCount_ = uint16_t(pointCount_ + count);
        stripLengths_[stripCount_ - 1] = uint16_t(stripLengths_[stripCount_ - 1] + count);
        return true;
    }
    for (uint16_t k = 0; k < count; ++k) {
        const Vector3& q = first[k * stride];
        if (addPoint(q.x, q.y, q.z) == 0) {
            return false;
        }
    }
    return true;
}

// A failed shrink of the lengths keeps the larger array and does not stop the points from being
// compacted.
void Qvc_StripOutline::compact() {
    if (stripCount_ == 0) {
        std::free(stripLengths_);
        stripLengths_ = nullptr;
        stripCapacity_ = 0;
    } else if (stripCount_ < stripCapacity_) {
        uint16_t* smaller = resized(stripLengths_, stripCount_);
        if (smaller == nullptr) {
            setEngineError(kErrMemory);
        } else {
            stripLengths_ = smaller;
            stripCapacity_ = stripCount_;
        }
    }
    Qvc_PointList::compact();
}

int32_t Qvc_StripOutline::stripLength(int32_t strip) const {
    if (strip < 0 || strip >= stripCount_) {
        return 0;
    }
    return stripLengths_[strip];
}

// Every strip in one call: an outline of many short strips would otherwise cost a call each.
void Qvc_StripOutline::draw() const {
    drawLineStrips(stripCount_, stripLengths_, pointCount_, points_);
}

// The start of each strip is the sum of the lengths before it. Lengths 3 and 2 give segments 0-1
// and 1-2, then 3-4, never joining 2 to 3. Strips of 0 or 1 points give none.
void Qvc_StripOutline::collectSegments(Qvc_SegmentList& list, const float* matrix) const {
    uint32_t start = 0;
    for (uint16_t k = 0; k < stripCount_ && start < pointCount_; ++k) {
        const uint32_t length = std::min<uint32_t>(stripLengths_[k], pointCount_ - start);
        for (uint32_t p = start; p + 1 < start + length; ++p) {
            if (appendSegment(list, transformed(matrix, points_ + size_t(p) * 3),
                              transformed(matrix, points_ + size_t(p + 1) * 3)) == 0) {
                // Segments already appended stay in the list; the recorded error is the only sign
                // that the outline is incomplete.
                return;
            }
        }
        start += length;
    }
}

// ---- Segment outline ----------------------------------------------------------------------------

Qvc_SegmentOutline::Qvc_SegmentOutline(uint16_t capacity) : Qvc_PointList(capacity) {}

Qvc_PointList* Qvc_SegmentOutline::clone() const {
    auto* copy = qvtable::newRecord<Qvc_SegmentOutline>(pointCount_);
    if (copy == nullptr) {
        setEngineError(kErrMemory);
        return nullptr;
    }
    if ((pointCount_ > 0 && copy->capacity_ == 0) || copy->copyFrom(*this) != 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void Qvc_SegmentOutline::draw() const {
    // 601 points go out as batches of 256, 256 and 88, and the last point is dropped. Even batches
    // keep a segment from being split between two calls.
    forEachSegmentBatch(pointCount_, [&](uint32_t first, uint32_t points) {
        drawLines(uint16_t(points), points_ + size_t(first) * 3);
    });
}

void Qvc_SegmentOutline::collectSegments(Qvc_SegmentList& list, const float* matrix) const {
    // The 32-bit index keeps p + 1 from wrapping near the 16-bit limit; 5 points give 0-1 and 2-3.
    for (uint32_t p = 0; p + 1 < pointCount_; p += 2) {
        if (appendSegment(list, transformed(matrix, points_ + size_t(p) * 3),
                          transformed(matrix, points_ + size_t(p + 1) * 3)) == 0) {
            return;
        }
    }
}
