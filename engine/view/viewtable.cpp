/*
 * Keeps the scene's cameras in rows of slots, current views, stored viewpoints and leads (walks),
 * where a null slot is empty. Adding fills the first empty slot and grows the row when none is
 * left; a row number and an index then address the record. The points of a lead stay packed from
 * slot 0, and counting, playing and inserting by time all rest on that. The table must be
 * initialized before records are looked up. A scene file is read completely into a LoadedViewTable
 * before commitLoaded changes anything, and hooks installed at program start give other layers the
 * camera.
 */
#include "view/viewtable.h"

#include "geometry/handles.h"
#include "model/partstable.h"
#include "model/view.h"

#include "base/filestream.h"
#include "base/mathutil.h"
#include "base/renderstream.h"
#include "base/table.h"
#include "model/engine.h"
#include "text/cp932.h"

#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr uint16_t kInitialLeadSlots = 2;
constexpr uint16_t kViewpointStep = 3;
constexpr uint16_t kCurrentViewStep = 1;
constexpr uint16_t kLeadStep = 2;
constexpr uint16_t kNewLeadPointSlots = 2;
constexpr uint16_t kNewLeadActionSlots = 2;
// The largest count a uint16_t can hold, kept as int32_t so that sums can be compared with it
// before they are narrowed.
constexpr int32_t kMaxSlots = 65535;
// The smallest records of a scene file: a viewpoint with an empty name, a path action.
constexpr int64_t kMinViewRecordBytes = 4 + 12 + 12 + 4 + 4 + 4 + 4 + 8 + 4;
constexpr int64_t kPathActionRecordBytes = 4 + 8;

// Built on the first call and kept until the program ends, so the pointer from c_str() stays valid
// for callers.
const std::string& currentCameraName() {
    static const std::string name = qvtext::sj("現在の視点");
    return name;
}

// Lets a series of writes run to its end while the first negative code is kept. Results of 0, -16
// and -17 in that order leave -16.
void keepFirstError(int32_t& first, int32_t result) {
    if (first >= 0 && result < 0)
        first = result;
}

// Deletes the records and then the array that held them; deleting an empty slot does nothing. The
// caller has to reset its own pointer and count, because both arrive here by value.
void deleteViews(Qvc_View** views, uint16_t count) {
    if (!views)
        return;
    for (uint16_t i = 0; i < count; ++i)
        delete views[i];
    delete[] views;
}

// A count of 0 still gets an array of one slot, so a null result means a failed allocation and
// nothing else. For a lead the difference matters, since a non-null points array is what marks it
// as taken.
Qvc_View** newViewSlots(uint16_t count) {
    auto slots = qvtable::newArray<Qvc_View*>(count ? count : 1);
    if (!slots)
        return nullptr;
    for (uint16_t i = 0; i < count; ++i)
        slots[i] = nullptr;
    return slots.release();
}

// Room for `step` more slots within the 16-bit counts; -17 reported when there is none.
bool roomFor(uint16_t count, uint16_t step) {
    // The sum is formed in 32 bits because 16 bits would wrap: 65534 + 3 is 65537 here and is
    // refused, where a uint16_t would hold 1 and pass.
    if (int32_t(count) + step <= kMaxSlots)
        return true;
    setEngineError(kErrTableFull);
    return false;
}

// The slots grown by `step` empty ones; false with -16 or -17 reported and the slots unchanged.
bool growViewSlots(Qvc_View**& slots, uint16_t& count, uint16_t step) {
    if (!roomFor(count, step))
        return false;
    const uint16_t grown = uint16_t(count + step);
    Qvc_View** fresh = newViewSlots(grown);
    if (!fresh) {
        setEngineError(kErrMemory);
        return false;
    }
    // Only the pointers move. A Qvc_View* taken earlier therefore stays good after the row grows,
    // but a pointer to the slot array itself does not.
    for (uint16_t i = 0; i < count; ++i)
        fresh[i] = slots[i];
    delete[] slots;
    slots = fresh;
    count = grown;
    return true;
}

// The first empty slot of a row, growing it when none is left; the slot or a negative code.
int32_t takeViewSlot(Qvc_View**& slots, uint16_t& count, uint16_t step) {
    // The slot is found, not reserved: until the caller stores a record in it, the next call gives
    // the same slot again.
    for (uint16_t i = 0; i < count; ++i)
        if (!slots[i])
            return i;
    // In a full row the first new slot sits at the old count. Four filled slots grown by three
    // give slot 4, with 5 and 6 left empty for later calls.
    const uint16_t first = count;
    if (!growViewSlots(slots, count, step))
        return engineLastError();
    return first;
}

// A new default view in the first empty slot of a row; its index or a negative code.
int32_t addViewTo(Qvc_View**& slots, uint16_t& count, uint16_t step) {
    const int32_t n = takeViewSlot(slots, count, step);
    if (n < 0)
        return n;
    // If this allocation fails the row may already have grown, but the slot is still empty, so no
    // half-made entry is left behind.
    Qvc_View* view = qvtable::newRecord<Qvc_View>();
    if (!view)
        return setEngineError(kErrMemory);
    view->setIndex(n);
    slots[n] = view;
    return n;
}

int32_t filledCount(Qvc_View* const* views, uint16_t count) {
    int32_t n = 0;
    for (uint16_t i = 0; i < count; ++i)
        if (views[i])
            ++n;
    return n;
}

// The path action arrays of a lead with `count` slots, the new ones free; false with -16 or
// -17 reported and the lead unchanged.
bool resizePathActions(Lead& lead, uint16_t count) {
    if (count < lead.actionCount)
        return false;
    if (!roomFor(lead.actionCount, uint16_t(count - lead.actionCount)))
        return false;
    const std::size_t n = count ? count : 1;
    auto parts = qvtable::newArray<int32_t>(n);
    auto armed = qvtable::newArray<int32_t>(n);
    auto times = qvtable::newArray<double>(n);
    // All three arrays must exist before the lead is touched. When one is missing, the others are
    // released by their owners on return and the lead goes on with its old arrays.
    if (!parts || !armed || !times) {
        setEngineError(kErrMemory);
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
        // Old entries are copied and the rest start as free slots, which parts -1 marks. Going
        // from 2 to 3 slots copies 0 and 1 and makes slot 2 free and unarmed.
        const bool old = i < lead.actionCount;
        parts[i] = old ? lead.actionParts[i] : -1;
        armed[i] = old ? lead.actionArmed[i] : 0;
        times[i] = old ? lead.actionTimes[i] : 0.0;
    }
    delete[] lead.actionParts;
    delete[] lead.actionArmed;
    delete[] lead.actionTimes;
    lead.actionParts = parts.release();
    lead.actionArmed = armed.release();
    lead.actionTimes = times.release();
    lead.actionCount = count;
    return true;
}

// Ends with null pointers and a count of 0, so it may be called twice, and resizePathActions can
// build the arrays up again from nothing.
void freePathActionArrays(Lead& lead) {
    delete[] lead.actionParts;
    delete[] lead.actionArmed;
    delete[] lead.actionTimes;
    lead.actionParts = nullptr;
    lead.actionArmed = nullptr;
    lead.actionTimes = nullptr;
    lead.actionCount = 0;
}

// The text form is one line with the name in quotes, such as #VIEW "name". The stream type picks
// between this overload and the binary one when writeRenderView is instantiated.
int32_t writeViewTitle(Qvc_RenderTextStream& stream, const char* name) {
    int32_t first = 0;
    keepFirstError(first, stream.putText("#VIEW \""));
    keepFirstError(first, stream.putText(name));
    keepFirstError(first, stream.putText("\""));
    keepFirstError(first, stream.endLine());
    return first;
}

// The binary form is the byte '#', the length 4 of the word that follows, the word VIEW, and then
// the name written with its own count.
int32_t writeViewTitle(Qvc_RenderBinaryStream& stream, const char* name) {
    int32_t first = 0;
    keepFirstError(first, stream.putByte('#'));
    keepFirstError(first, stream.writeInt32(4));
    keepFirstError(first, stream.putText("VIEW"));
    keepFirstError(first, stream.putCountedText(name));
    return first;
}

template <class Stream>
int32_t writeRenderView(Stream& stream, const Qvc_View& view, const char* name, int32_t width,
                        int32_t height) {
    int32_t first = writeViewTitle(stream, name);
    // The branch has to be decided at compile time: each stream type is passed to its own Qvc_View
    // method, and the branch not taken is dropped from the instantiation instead of being compiled
    // with the wrong stream.
    if constexpr (std::is_same_v<Stream, Qvc_RenderTextStream>)
        keepFirstError(first, view.raytraceFileOut(stream, width, height));
    else
        keepFirstError(first, view.binaryFileOut(stream, width, height));
    return first;
}

template <class Stream>
int32_t writeRenderViews(Stream& stream, Qvc_View* const* views, uint16_t count, int32_t width,
                         int32_t height) {
    // Empty slots are passed over and a failed view does not stop the ones after it; the caller
    // gets the first error once the row is done.
    int32_t first = 0;
    for (uint16_t i = 0; i < count; ++i)
        if (views[i])
            keepFirstError(first,
                           writeRenderView(stream, *views[i], views[i]->name, width, height));
    return first;
}

} // namespace

// What a scene file's view table record holds, read whole before the table changes.
struct LoadedLead {
    std::vector<std::unique_ptr<Qvc_View>> points;
    std::vector<int32_t> actionParts; // file indexes as stored
    std::vector<double> actionTimes;
};

// Everything here is held by owning containers, so a read that stops halfway frees what it had
// collected, and commitLoaded takes records over one by one with release().
struct LoadedViewTable {
    std::vector<std::unique_ptr<Qvc_View>> viewpoints;
    std::unique_ptr<Qvc_View> current; // the last current view of the record
    std::vector<LoadedLead> leads;
    // Set for file versions up to 6, where the stored name of the current view gives way to the
    // engine's own name for it.
    bool renameCurrent = false;
};

// The table is constructed on the first call, so it can be reached from the start-up code of other
// source files whatever order that runs in. It is empty until initialize() has filled it.
Qvc_ViewIndex& viewIndex() {
    static Qvc_ViewIndex table;
    return table;
}

// ---- Start and end --------------------------------------------------------------------------

int32_t Qvc_ViewIndex::initialize(uint16_t viewpointCapacity, uint16_t currentViewCount) {
    // Starting from an empty table makes a repeated call possible, but it also deletes each
    // existing record, so view and lead pointers from before the call must not be used again.
    freeAll();
    viewpoints_ = newViewSlots(viewpointCapacity);
    currentViews_ = newViewSlots(currentViewCount);
    auto leads = qvtable::newArray<Lead>(kInitialLeadSlots);
    if (!viewpoints_ || !currentViews_ || !leads) {
        freeAll();
        return setEngineError(kErrMemory);
    }
    // The counts are set only now that the arrays exist. If an allocation above failed, freeAll()
    // ran with counts of 0 and merely released the arrays.
    viewpointCount_ = viewpointCapacity;
    currentCount_ = currentViewCount;
    leads_ = leads.release();
    leadCount_ = kInitialLeadSlots;
    // Current views are created at once, while viewpoints start as empty slots: with capacities 10
    // and 1 the table holds one camera and ten free viewpoint slots.
    for (uint16_t i = 0; i < currentCount_; ++i) {
        Qvc_View* view = qvtable::newRecord<Qvc_View>();
        if (!view) {
            freeAll();
            return setEngineError(kErrMemory);
        }
        view->setName(currentCameraName().c_str());
        view->setIndex(i);
        currentViews_[i] = view;
    }
    return 0;
}

// Works on a complete, a partly built or an already empty table, because pointers are checked and
// both pointers and counts are reset. The name cursor and the walk backup go as well, since they
// refer to the old contents.
void Qvc_ViewIndex::freeAll() {
    deleteViews(viewpoints_, viewpointCount_);
    deleteViews(currentViews_, currentCount_);
    viewpoints_ = nullptr;
    currentViews_ = nullptr;
    viewpointCount_ = 0;
    currentCount_ = 0;
    if (leads_) {
        for (uint16_t slot = 0; slot < leadCount_; ++slot)
            deleteLeadSlot(leads_[slot]);
        delete[] leads_;
    }
    leads_ = nullptr;
    leadCount_ = 0;
    nameCursor_ = 0;
    discardBackup();
}

// ---- Addressing -----------------------------------------------------------------------------

int32_t Qvc_ViewIndex::checkIndex(int32_t row, int32_t index) const {
    // Answers 0 for a usable index and 1 for a bad one, the reverse of what a bool would suggest.
    if (index < 0)
        return 1;
    if (row == kCurrentRow)
        return index < currentCount_ ? 0 : 1;
    if (row == kViewpointRow)
        return index < viewpointCount_ ? 0 : 1;
    // Subtracting kFirstLeadRow turns a row into a lead slot. A deleted lead has a pointCount of
    // 0, so no index into it is accepted.
    if (row >= kFirstLeadRow && row - kFirstLeadRow < leadCount_)
        return index < leads_[row - kFirstLeadRow].pointCount ? 0 : 1;
    return 1;
}

Qvc_View* Qvc_ViewIndex::view(int32_t row, int32_t index) const {
    if (checkIndex(row, index) != 0)
        return nullptr;
    if (row == kCurrentRow)
        return currentViews_[index];
    if (row == kViewpointRow)
        return viewpoints_[index];
    // checkIndex only vouches for the range. The slot may still be empty, so callers have to
    // expect null from this method even for an accepted index.
    return leads_[row - kFirstLeadRow].points[index];
}

bool Qvc_ViewIndex::isLead(int32_t row) const {
    return leadOf(row) != nullptr;
}

// A lead counts as taken while it has a points array, even if that array holds no point yet. The
// returned pointer leads into the leads_ array and is lost when addLead() replaces that array, so
// fetch it again after adding a lead.
Lead* Qvc_ViewIndex::leadOf(int32_t row) const {
    if (row < kFirstLeadRow || row - kFirstLeadRow >= leadCount_)
        return nullptr;
    Lead& lead = leads_[row - kFirstLeadRow];
    return lead.points ? &lead : nullptr;
}

Qvc_View* Qvc_ViewIndex::viewpoint(int32_t n) const {
    return n >= 0 && n < viewpointCount_ ? viewpoints_[n] : nullptr;
}

Qvc_View* Qvc_ViewIndex::currentView(int32_t n) const {
    return n >= 0 && n < currentCount_ ? currentViews_[n] : nullptr;
}

// Takes a slot counted from 0, not a row number, and also returns free slots; the caller has to
// look at points to tell them apart.
const Lead* Qvc_ViewIndex::lead(int32_t slot) const {
    return slot >= 0 && slot < leadCount_ ? &leads_[slot] : nullptr;
}

// ---- Creating -------------------------------------------------------------------------------

int32_t Qvc_ViewIndex::addView() {
    return addViewTo(viewpoints_, viewpointCount_, kViewpointStep);
}

int32_t Qvc_ViewIndex::addCurrentView() {
    return addViewTo(currentViews_, currentCount_, kCurrentViewStep);
}

int32_t Qvc_ViewIndex::addLead() {
    int32_t slot = -1;
    // Slots of deleted leads are used again before the array grows, so a row number can later
    // stand for a different walk.
    for (uint16_t i = 0; i < leadCount_ && slot < 0; ++i)
        if (!leads_[i].points)
            slot = i;
    if (slot < 0) {
        if (!roomFor(leadCount_, kLeadStep))
            return kErrTableFull;
        const uint16_t grown = uint16_t(leadCount_ + kLeadStep);
        auto fresh = qvtable::newArray<Lead>(grown);
        if (!fresh)
            return setEngineError(kErrMemory);
        // Each lead keeps its slot, and so its row number, but earlier Lead pointers and
        // references point into the array deleted next.
        for (uint16_t i = 0; i < leadCount_; ++i)
            fresh[i] = leads_[i];
        delete[] leads_;
        leads_ = fresh.release();
        slot = leadCount_;
        leadCount_ = grown;
    }
    Lead& lead = leads_[slot];
    freePathActionArrays(lead);
    Qvc_View** points = newViewSlots(kNewLeadPointSlots);
    // Both allocations have to succeed before points is stored, because that assignment is what
    // makes the lead taken. On failure the slot stays free and the next call can use it.
    if (!points || !resizePathActions(lead, kNewLeadActionSlots)) {
        delete[] points;
        freePathActionArrays(lead);
        return setEngineError(kErrMemory);
    }
    lead.points = points;
    lead.pointCount = kNewLeadPointSlots;
    // Callers get a row number, the form leadOf() and checkIndex() expect, and not the slot.
    return slot + kFirstLeadRow;
}

int32_t Qvc_ViewIndex::addLeadPoint(int32_t row) {
    Lead* lead = leadOf(row);
    if (!lead)
        return setEngineError(kErrBadIndex);
    // As the points are packed, their number is also the index of the first empty slot. With 2
    // points in 2 slots, n is 2 and the row must grow by one first; with 1 point, slot 1 is ready.
    const int32_t n = countLeadPoints(row);
    if (n == lead->pointCount && !growViewSlots(lead->points, lead->pointCount, 1))
        return engineLastError();
    Qvc_View* view = qvtable::newRecord<Qvc_View>();
    if (!view)
        return setEngineError(kErrMemory);
    view->setIndex(n);
    lead->points[n] = view;
    return n;
}

int32_t Qvc_ViewIndex::insertLeadPoint(int32_t row, int32_t position) {
    Lead* lead = leadOf(row);
    // A position equal to the number of points is allowed and appends; anything beyond it would
    // leave a gap in the packed row.
    if (!lead || position < 0 || position > countLeadPoints(row))
        return setEngineError(kErrBadIndex);
    if (!roomFor(lead->pointCount, 1))
        return kErrTableFull;
    const uint16_t grown = uint16_t(lead->pointCount + 1);
    Qvc_View** fresh = newViewSlots(grown);
    Qvc_View* view = fresh ? qvtable::newRecord<Qvc_View>() : nullptr;
    // Both the wider array and the new record are obtained before any index or slot changes, so
    // running out of memory leaves the walk as it was.
    if (!view) {
        delete[] fresh;
        return setEngineError(kErrMemory);
    }
    for (int32_t i = 0; i < position; ++i)
        fresh[i] = lead->points[i];
    // Points from the position on move up by one and their index follows. Inserting at 1 into A, B
    // gives A, new, B, and B now carries index 2.
    for (int32_t i = position; i < lead->pointCount; ++i) {
        fresh[i + 1] = lead->points[i];
        if (fresh[i + 1])
            fresh[i + 1]->setIndex(i + 1);
    }
    // The new point takes over the duration of the point before it; insertViewByTime() replaces
    // both durations afterwards. At position 0 there is no such point, but the name has to move,
    // because firstTakenLead() reports the name of point 0 as that of the lead.
    if (position > 0)
        view->time = fresh[position - 1]->time;
    else if (fresh[1])
        view->setName(fresh[1]->name); // the walk keeps its name
    view->setIndex(position);
    fresh[position] = view;
    delete[] lead->points;
    lead->points = fresh;
    lead->pointCount = grown;
    return position;
}

int32_t Qvc_ViewIndex::addPathAction(int32_t row) {
    Lead* lead = leadOf(row);
    if (!lead)
        return setEngineError(kErrBadIndex);
    // A free slot is offered but stays free until setPathAction() gives it a parts other than -1.
    // Two calls in a row without that return the same slot.
    for (uint16_t n = 0; n < lead->actionCount; ++n)
        if (lead->actionParts[n] == -1)
            return n;
    const uint16_t n = lead->actionCount;
    if (!roomFor(n, 1))
        return kErrTableFull;
    if (!resizePathActions(*lead, uint16_t(n + 1)))
        return engineLastError();
    return n;
}

// ---- Deleting -------------------------------------------------------------------------------

void Qvc_ViewIndex::deleteCurrentView(int32_t n) {
    // The perspective view, walking and every camera routine look through the current camera.
    if (n <= 0 || n >= currentCount_)
        return;
    delete currentViews_[n];
    currentViews_[n] = nullptr;
}

void Qvc_ViewIndex::deleteViewpoint(int32_t n) {
    if (n < 0 || n >= viewpointCount_)
        return;
    delete viewpoints_[n];
    viewpoints_[n] = nullptr;
}

void Qvc_ViewIndex::deleteLeadPoint(int32_t row, int32_t n) {
    Lead* lead = leadOf(row);
    if (!lead || n < 0 || n >= lead->pointCount || !lead->points[n])
        return;
    delete lead->points[n];
    // Closes the gap so that the points stay packed. With points 0 to 3, deleting 1 moves 2 and 3
    // down to 1 and 2 and corrects their indexes.
    for (int32_t i = n; i + 1 < lead->pointCount; ++i) {
        lead->points[i] = lead->points[i + 1];
        if (lead->points[i])
            lead->points[i]->setIndex(i);
    }
    // After the shift the last slot may still hold a pointer that now also stands one slot lower,
    // or the record just deleted. Without this line a later deleteViews() would delete it twice.
    lead->points[lead->pointCount - 1] = nullptr;
}

void Qvc_ViewIndex::deleteLead(int32_t row) {
    if (Lead* lead = leadOf(row))
        deleteLeadSlot(*lead);
}

// The slot remains in leads_ with null pointers and zero counts, so the rows of the other leads do
// not change and addLead() can fill it again.
void Qvc_ViewIndex::deleteLeadSlot(Lead& lead) {
    deleteViews(lead.points, lead.pointCount);
    lead.points = nullptr;
    lead.pointCount = 0;
    freePathActionArrays(lead);
}

// ---- Counting and names ---------------------------------------------------------------------

int32_t Qvc_ViewIndex::countLeadPoints(int32_t row) const {
    const Lead* lead = leadOf(row);
    return lead ? filledCount(lead->points, lead->pointCount) : 0;
}

int32_t Qvc_ViewIndex::countLeads() const {
    int32_t n = 0;
    for (uint16_t slot = 0; slot < leadCount_; ++slot)
        if (leads_[slot].points)
            ++n;
    return n;
}

int32_t Qvc_ViewIndex::countViews() const {
    return filledCount(currentViews_, currentCount_) + filledCount(viewpoints_, viewpointCount_);
}

double Qvc_ViewIndex::leadTime(int32_t row) const {
    const Lead* lead = leadOf(row);
    if (!lead)
        return 0.0;
    // The time of a point is the length of the stretch that starts there, so the last one does not
    // count. Times of 2, 3 and 4 add up to 5.
    double sum = 0.0;
    const int32_t n = countLeadPoints(row);
    for (int32_t k = 0; k + 1 < n; ++k)
        sum += lead->points[k]->time;
    return sum;
}

// ---- Playing a walk by time -----------------------------------------------------------------

namespace {

// The stretch of a walk in which a time falls: its first point i, its length s (the time of
// point i) and the time u already spent in it; pastEnd when the time lies beyond the last
// stretch (i is then the last point).
struct Stretch {
    int32_t i = 0;
    double s = 0.0;
    double u = 0.0;
    bool pastEnd = false;
};

// Needs at least one point and a packed row. Negative times count as 0. With point times 2, 3 and
// 0, time 4 passes point 0 and stops at i = 1 with the sum at 5, so s is 3 and u is 4 - (5 - 3) =
// 2. A time exactly on a boundary belongs to the stretch that ends there: time 2 gives i = 0 and u
// = 2.
Stretch findStretch(Qvc_View* const* points, int32_t n, double time) {
    if (time < 0.0)
        time = 0.0;
    Stretch st;
    double sum = points[0]->time;
    while (sum < time && st.i < n - 1) {
        ++st.i;
        sum += points[st.i]->time;
    }
    // The last point starts no stretch, so reaching it means the time is past the end. In the
    // example above time 6 gives i = 2 and u = 1, the excess over the walk's length.
    st.pastEnd = st.i == n - 1;
    st.s = points[st.i]->time;
    st.u = time - (sum - st.s);
    return st;
}

// The eye at the fraction of stretch i on the curve through the points before and after it;
// the walk's end points stand in for the neighbours they lack.
Vector3 eyeOnWalk(Qvc_View* const* points, int32_t n, int32_t i, double fraction) {
    // Point i + 1 is read without a check, so i must be at most n - 2. For three points and i = 1
    // the four control points are 0, 1, 2 and again 2.
    const Vector3 a = points[i > 0 ? i - 1 : i]->eye;
    const Vector3 d = points[i + 2 < n ? i + 2 : i + 1]->eye;
    Vector3 out;
    interpolatePath(a, points[i]->eye, points[i + 1]->eye, d, static_cast<float>(fraction), out);
    return out;
}

Vector3 towards(Vector3 from, Vector3 to, double fraction) {
    const float f = static_cast<float>(fraction);
    return addVectors(from, scaleVector(subtractVectors(to, from), f));
}

float towards(float from, float to, double fraction) {
    return static_cast<float>(from + (to - from) * fraction);
}

} // namespace

int32_t Qvc_ViewIndex::viewByTime(int32_t row, double time, Qvc_View& out) const {
    const Lead* lead = leadOf(row);
    if (!lead)
        return setEngineError(kErrBadIndex);
    const int32_t n = countLeadPoints(row);
    // One point has no stretch to interpolate along; this also keeps the index n - 2 used below
    // from going negative.
    if (n < 2)
        return setEngineError(kErrBadSubIndex);
    const Stretch st = findStretch(lead->points, n, time);
    int32_t i = st.i;
    double s = st.s, u = st.u;
    // A time past the end is turned into the end of the last stretch: with s and u both 1 the
    // fraction is 1 and the result is the last point, with no division by that point's own time.
    if (st.pastEnd) {
        i = n - 2;
        s = 1.0;
        u = 1.0;
    }
    const Qvc_View& p = *lead->points[i];
    const Qvc_View& q = *lead->points[i + 1];
    // The view at the start of the stretch is the base. The name, index and time of out are not
    // touched, and the distance stays that of this point.
    out.eye = p.eye;
    out.direction = p.direction;
    out.fieldOfView = p.fieldOfView;
    out.bank = p.bank;
    out.distance = p.distance;
    // A stretch of no length would mean dividing by zero, so the view stays at its first point.
    // That happens, for instance, at time 0 when point 0 has a time of 0.
    if (s > 1e-7) {
        const double f = u / s;
        out.eye = eyeOnWalk(lead->points, n, i, f);
        out.direction = towards(p.direction, q.direction, f);
        out.fieldOfView = towards(p.fieldOfView, q.fieldOfView, f);
        out.bank = towards(p.bank, q.bank, f);
    }
    // The caller learns the stretch from its first point; past the end this is n - 2, not the last
    // point.
    return i;
}

int32_t Qvc_ViewIndex::insertViewByTime(int32_t row, double time) {
    const Lead* lead = leadOf(row);
    if (!lead)
        return setEngineError(kErrBadIndex);
    const int32_t n = countLeadPoints(row);
    if (n < 2)
        return setEngineError(kErrBadSubIndex);
    const Stretch st = findStretch(lead->points, n, time);
    Qvc_View* before = lead->points[st.i]; // records keep their address as the slots move
    Qvc_View camera;
    camera.eye = before->eye;
    camera.direction = before->direction;
    camera.fieldOfView = before->fieldOfView;
    camera.bank = before->bank;
    camera.distance = before->distance;
    // Beyond the end the walk is lengthened instead of split. With times 2, 3 and 0 and a request
    // for 6, the old last point gets the excess of 1 and the new one 0, so the walk now lasts 6.
    // The old point's time changes only after the new point exists, so a failure leaves the walk
    // alone.
    if (st.pastEnd) {
        const int32_t added = addLeadPoint(row);
        if (added < 0)
            return added;
        Qvc_View* view = leadOf(row)->points[added];
        view->eye = camera.eye;
        view->direction = camera.direction;
        view->fieldOfView = camera.fieldOfView;
        view->bank = camera.bank;
        view->distance = camera.distance;
        view->time = 0.0;
        before->time = st.u;
        return added;
    }
    // On a stretch without length the fraction is undefined, and the new point simply takes the
    // place and direction of the one before it.
    if (st.s > 1e-7) {
        const double f = st.u / st.s;
        camera.eye = eyeOnWalk(lead->points, n, st.i, f);
        camera.direction = towards(before->direction, lead->points[st.i + 1]->direction, f);
    }
    const int32_t position = insertLeadPoint(row, st.i + 1);
    if (position < 0)
        return position;
    // The insertion has replaced the points array, so the new record is fetched from the lead as
    // it is now.
    Qvc_View* view = leadOf(row)->points[position];
    view->eye = camera.eye;
    view->direction = camera.direction;
    view->fieldOfView = camera.fieldOfView;
    view->bank = camera.bank;
    view->distance = camera.distance;
    // The two parts add up to the old stretch, which leaves the length of the walk unchanged.
    // Splitting a stretch of 3 at u = 2 gives the earlier point 2 and the new one 1.
    view->time = st.s - st.u;
    before->time = st.u;
    return position;
}

// ---- Name iteration ---------------------------------------------------------------------------

int32_t Qvc_ViewIndex::firstFilledView(Qvc_View** views, uint16_t count, const char*& name) {
    // Searches from the shared cursor, skips empty slots and leaves the cursor just behind the
    // hit, so the next call goes on from there.
    for (int32_t i = nameCursor_ < 0 ? 0 : nameCursor_; i < count; ++i) {
        if (views[i]) {
            name = views[i]->name;
            nameCursor_ = i + 1;
            return i;
        }
    }
    // With the cursor at the end, further calls keep returning -1 until a first... method resets
    // it. The name is left unset in that case.
    nameCursor_ = count;
    return -1;
}

int32_t Qvc_ViewIndex::firstTakenLead(const char*& name) {
    for (int32_t slot = nameCursor_ < 0 ? 0 : nameCursor_; slot < leadCount_; ++slot) {
        const Lead& lead = leads_[slot];
        if (lead.points) {
            // A lead without points is still reported, with a null name, so callers must test the
            // row for the end of the list and not the name.
            name = lead.points[0] ? lead.points[0]->name : nullptr;
            nameCursor_ = slot + 1;
            return slot + kFirstLeadRow;
        }
    }
    nameCursor_ = leadCount_;
    return -1;
}

int32_t Qvc_ViewIndex::firstCurrentViewName(const char*& name) {
    // One cursor serves current views, viewpoints and leads. A loop over one kind must finish
    // before another starts, and each next... call has to follow the first... call of its own
    // kind.
    nameCursor_ = 0;
    return firstFilledView(currentViews_, currentCount_, name);
}

int32_t Qvc_ViewIndex::nextCurrentViewName(const char*& name) {
    return firstFilledView(currentViews_, currentCount_, name);
}

int32_t Qvc_ViewIndex::firstViewpointName(const char*& name) {
    nameCursor_ = 0;
    return firstFilledView(viewpoints_, viewpointCount_, name);
}

int32_t Qvc_ViewIndex::nextViewpointName(const char*& name) {
    return firstFilledView(viewpoints_, viewpointCount_, name);
}

int32_t Qvc_ViewIndex::firstLeadName(const char*& name) {
    nameCursor_ = 0;
    return firstTakenLead(name);
}

int32_t Qvc_ViewIndex::nextLeadName(const char*& name) {
    return firstTakenLead(name);
}

// ---- Walk backup ----------------------------------------------------------------------------

void Qvc_ViewIndex::discardBackup() {
    delete[] backup_;
    backup_ = nullptr;
    backupCount_ = 0;
}

int32_t Qvc_ViewIndex::backupLead(int32_t row) {
    const Lead* lead = leadOf(row);
    if (!lead)
        return setEngineError(kErrBadIndex);
    auto copy = qvtable::newArray<Qvc_View>(lead->pointCount ? lead->pointCount : 1);
    if (!copy)
        return setEngineError(kErrMemory);
    // Slots are copied one for one, and index -1 marks those that were empty; restoreLead() leaves
    // them out by that mark.
    for (uint16_t i = 0; i < lead->pointCount; ++i) {
        if (lead->points[i])
            copy[i] = *lead->points[i];
        else
            copy[i].setIndex(-1);
    }
    // The previous backup is given up only after the new copy is complete, so a failed call keeps
    // it. There is one backup for the whole table, not one per lead.
    discardBackup();
    backup_ = copy.release();
    backupCount_ = lead->pointCount;
    return 0;
}

int32_t Qvc_ViewIndex::restoreLead(int32_t row) {
    if (!backup_)
        return 0;
    // A row below the leads is the way to drop the backup without restoring anything. A row at or
    // above that which holds no lead is an error and keeps the backup.
    if (row < kFirstLeadRow) {
        discardBackup();
        return 0;
    }
    Lead* lead = leadOf(row);
    if (!lead)
        return setEngineError(kErrBadIndex);
    const uint16_t count = uint16_t(backupCount_);
    Qvc_View** points = newViewSlots(count);
    if (!points)
        return setEngineError(kErrMemory);
    // The backup's points were packed; they stay packed whatever index fields they carry.
    int32_t filled = 0;
    for (uint16_t i = 0; i < count; ++i) {
        if (backup_[i].index == -1)
            continue;
        // The lead receives fresh records, so pointers to its former points are no longer valid
        // after a restore, even where the contents are equal.
        Qvc_View* view = qvtable::newRecord<Qvc_View>(backup_[i]);
        if (!view) {
            deleteViews(points, count);
            return setEngineError(kErrMemory);
        }
        view->setIndex(filled);
        points[filled++] = view;
    }
    // The old points are deleted only once all the new ones exist; until then a lack of memory
    // leaves both the lead and the backup intact. The path actions of the lead are not part of
    // this exchange.
    deleteViews(lead->points, lead->pointCount);
    lead->points = points;
    lead->pointCount = count;
    discardBackup();
    return 0;
}

// ---- Path actions -----------------------------------------------------------------------------

int32_t Qvc_ViewIndex::pathActionCount(int32_t row) const {
    const Lead* lead = leadOf(row);
    // This is the number of slots, free ones included: a new lead answers 2 before any action has
    // been set. Test pathActionParts() for -1 to find those in use.
    return lead ? lead->actionCount : 0;
}

bool Qvc_ViewIndex::validPathAction(int32_t row, int32_t n) const {
    const Lead* lead = leadOf(row);
    // Guards the accessors below against a missing lead and a bad index. A free slot passes too,
    // as setPathAction() has to be able to fill it.
    return lead && n >= 0 && n < lead->actionCount;
}

double Qvc_ViewIndex::pathActionTime(int32_t row, int32_t n) const {
    return validPathAction(row, n) ? leadOf(row)->actionTimes[n] : 0.0;
}

int32_t Qvc_ViewIndex::pathActionParts(int32_t row, int32_t n) const {
    return validPathAction(row, n) ? leadOf(row)->actionParts[n] : -1;
}

bool Qvc_ViewIndex::pathActionArmed(int32_t row, int32_t n) const {
    return validPathAction(row, n) && leadOf(row)->actionArmed[n] != 0;
}

void Qvc_ViewIndex::setPathAction(int32_t row, int32_t n, double time, int32_t parts) {
    if (!validPathAction(row, n))
        return;
    Lead* lead = leadOf(row);
    lead->actionTimes[n] = time;
    lead->actionParts[n] = parts;
    // Parts -1 turns the slot back into a free one, and a free slot must not stay armed. For other
    // parts the armed flag is left as it was.
    if (parts == -1)
        lead->actionArmed[n] = 0;
}

void Qvc_ViewIndex::freePathAction(int32_t row, int32_t n) {
    if (!validPathAction(row, n))
        return;
    Lead* lead = leadOf(row);
    // The slot is marked free and not removed, so the numbers of the other actions stay valid;
    // addPathAction() will hand it out again.
    lead->actionParts[n] = -1;
    lead->actionArmed[n] = 0;
}

void Qvc_ViewIndex::armPathActions(int32_t row) {
    Lead* lead = leadOf(row);
    // Fewer than two points make no walk that viewByTime() could play, so nothing is armed.
    if (!lead || countLeadPoints(row) < 2)
        return;
    for (uint16_t n = 0; n < lead->actionCount; ++n)
        lead->actionArmed[n] = 1;
}

void Qvc_ViewIndex::dropPathActionsOf(int32_t parts) {
    // A negative value must not get into the search, since -1 is the mark of a free slot and would
    // match all of them.
    if (parts < 0)
        return;
    for (uint16_t slot = 0; slot < leadCount_; ++slot) {
        Lead& lead = leads_[slot];
        for (uint16_t n = 0; n < lead.actionCount; ++n) {
            // One parts can have several actions in several walks, so the search goes on after a
            // hit. Freed leads have no action slots and drop out by themselves.
            if (lead.actionParts[n] == parts) {
                lead.actionParts[n] = -1;
                lead.actionArmed[n] = 0;
            }
        }
    }
}

// ---- Scene file: writing ------------------------------------------------------------------------

namespace {

template <bool Framed>
int32_t writeRow(Qvc_FileStream& stream, Qvc_View* const* views, uint16_t count) {
    int32_t first = 0;
    // The number of records is written, not of slots, because empty slots are left out. Viewpoints
    // in slots 0 and 2 are stored as two records and may come back under other indexes.
    keepFirstError(first, stream.writeInt32(filledCount(views, count)));
    for (uint16_t i = 0; i < count; ++i) {
        if (!views[i])
            continue;
        keepFirstError(first,
                       Framed ? views[i]->saveFile(stream) : views[i]->saveFilePlain(stream));
    }
    return first;
}

template <bool Framed> int32_t writeLead(Qvc_FileStream& stream, const Lead& lead) {
    int32_t first = writeRow<Framed>(stream, lead.points, lead.pointCount);
    // Only the framed form carries path actions; the plain form of a lead ends with its points.
    if (!Framed)
        return first;
    // The used slots are counted first since the number goes ahead of the records, and this test
    // has to match the one in the loop below or a reader would lose its place.
    int32_t used = 0;
    for (uint16_t n = 0; n < lead.actionCount; ++n)
        if (lead.actionParts[n] != -1)
            ++used;
    keepFirstError(first, stream.writeInt32(used));
    for (uint16_t n = 0; n < lead.actionCount; ++n) {
        if (lead.actionParts[n] == -1)
            continue;
        // Parts are stored under their file index and not their index in memory; commitLoaded()
        // maps them back. With the double that follows, a record takes the 12 bytes readLead()
        // reckons with.
        keepFirstError(first, stream.writeInt32(getPartsIndexMap(lead.actionParts[n])));
        keepFirstError(first, writeDoubleField(stream, lead.actionTimes[n]));
    }
    return first;
}

} // namespace

int32_t Qvc_ViewIndex::saveFile(Qvc_FileStream& stream) const {
    int32_t first = stream.beginBlock(9);
    stream.traceName("Qvc_ViewIndex::saveFile1");
    keepFirstError(first, writeRow<true>(stream, viewpoints_, viewpointCount_));
    keepFirstError(first, writeRow<true>(stream, currentViews_, currentCount_));
    // No walk count is written when there are no leads, so the first closing -1 comes in its place
    // and readViewTable() takes it as the sign for no walks. With two leads the words are 2, the
    // leads, -1, -1.
    if (const int32_t leads = countLeads(); leads > 0) {
        keepFirstError(first, stream.writeInt32(leads));
        for (uint16_t slot = 0; slot < leadCount_; ++slot)
            if (leads_[slot].points)
                keepFirstError(first, writeLead<true>(stream, leads_[slot]));
    }
    keepFirstError(first, stream.writeInt32(-1));
    keepFirstError(first, stream.writeInt32(-1));
    stream.traceName("Qvc_ViewIndex::saveFile2");
    keepFirstError(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_ViewIndex::saveFilePlain(Qvc_FileStream& stream) const {
    // The same sequence as in saveFile(), but without the enclosing block, with plain view records
    // and without path actions.
    int32_t first = 0;
    keepFirstError(first, writeRow<false>(stream, viewpoints_, viewpointCount_));
    keepFirstError(first, writeRow<false>(stream, currentViews_, currentCount_));
    if (const int32_t leads = countLeads(); leads > 0) {
        keepFirstError(first, stream.writeInt32(leads));
        for (uint16_t slot = 0; slot < leadCount_; ++slot)
            if (leads_[slot].points)
                keepFirstError(first, writeLead<false>(stream, leads_[slot]));
    }
    keepFirstError(first, stream.writeInt32(-1));
    keepFirstError(first, stream.writeInt32(-1));
    return first;
}

int32_t Qvc_ViewIndex::currentSaveFile(Qvc_FileStream& stream) const {
    int32_t first = stream.beginBlock(9);
    stream.traceName("Qvc_ViewIndex::currentSaveFile1");
    // Writes the layout of a full table with 0 viewpoints, at most one current view and no walks.
    // When such a record is read back, commitLoaded() finds nothing to add and only replaces the
    // current camera.
    keepFirstError(first, stream.writeInt32(0));
    const Qvc_View* camera = currentCamera();
    keepFirstError(first, stream.writeInt32(camera ? 1 : 0));
    if (camera)
        keepFirstError(first, camera->saveFile(stream));
    keepFirstError(first, stream.writeInt32(-1));
    keepFirstError(first, stream.writeInt32(-1));
    stream.traceName("Qvc_ViewIndex::currentSaveFile2");
    keepFirstError(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_ViewIndex::currentSaveFilePlain(Qvc_FileStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.writeInt32(0));
    const Qvc_View* camera = currentCamera();
    keepFirstError(first, stream.writeInt32(camera ? 1 : 0));
    if (camera)
        keepFirstError(first, camera->saveFilePlain(stream));
    keepFirstError(first, stream.writeInt32(-1));
    keepFirstError(first, stream.writeInt32(-1));
    return first;
}

// ---- Scene file: reading ------------------------------------------------------------------------

namespace {

// A count of records of at least `recordBytes` bytes each that the rest of the file can hold.
bool readCount(Qvc_FileStream& stream, int32_t& count, int64_t recordBytes) {
    // Bounds the count by the bytes left, so a damaged file cannot cause a huge reservation. With
    // 1000 bytes left and at least 56 per view, a count of 17 passes and 18 is refused.
    return readInt32Field(stream, count) && count >= 0 &&
           count <= stream.remainingBytes() / recordBytes;
}

int32_t readViews(Qvc_FileStream& stream, std::vector<std::unique_ptr<Qvc_View>>& views) {
    int32_t count = 0;
    if (!readCount(stream, count, kMinViewRecordBytes))
        return reportReadFailure();
    views.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto view = std::make_unique<Qvc_View>();
        if (const int32_t result = view->loadFile(stream); result < 0)
            return result;
        views.push_back(std::move(view));
    }
    return 0;
}

int32_t readLead(Qvc_FileStream& stream, LoadedLead& lead) {
    if (const int32_t result = readViews(stream, lead.points); result < 0)
        return result;
    // A lead counts its points in 16 bits, so a longer list is refused here, before anything is
    // added to the table.
    if (lead.points.size() > kMaxSlots)
        return reportReadFailure();
    // Files up to version 8 have no path actions after the points; reading a count there would
    // consume the words that follow.
    if (stream.version() <= 8)
        return 0;
    int32_t count = 0;
    if (!readCount(stream, count, kPathActionRecordBytes) || count > kMaxSlots)
        return reportReadFailure();
    lead.actionParts.resize(static_cast<std::size_t>(count));
    lead.actionTimes.resize(static_cast<std::size_t>(count));
    for (int32_t n = 0; n < count; ++n) {
        if (!readInt32Field(stream, lead.actionParts[n]) ||
            !readDoubleField(stream, lead.actionTimes[n]))
            return reportReadFailure();
    }
    return 0;
}

int32_t readViewTable(Qvc_FileStream& stream, LoadedViewTable& loaded) {
    stream.resync(1);
    stream.traceName("Qvc_ViewIndex::loadFile1");
    if (const int32_t result = readViews(stream, loaded.viewpoints); result < 0)
        return result;
    std::vector<std::unique_ptr<Qvc_View>> current;
    if (const int32_t result = readViews(stream, current); result < 0)
        return result;
    // Just one current view is carried over, the last in the record; the others are freed when
    // this function returns.
    if (!current.empty())
        loaded.current = std::move(current.back());
    loaded.renameCurrent = stream.version() <= 6;

    // Without walks the first of the two closing -1 words stands where the walk count would.
    int32_t leads = 0;
    // Each walk needs at least the 4 bytes of its point count, which limits how many can follow.
    // With 40 bytes left, more than 10 walks cannot be genuine. The value -1 is let through as the
    // sign for no walks.
    if (!readInt32Field(stream, leads) || leads < -1 || leads > stream.remainingBytes() / 4)
        return reportReadFailure();
    if (leads >= 0) {
        loaded.leads.resize(static_cast<std::size_t>(leads));
        for (LoadedLead& lead : loaded.leads)
            if (const int32_t result = readLead(stream, lead); result < 0)
                return result;
        // Two closing words follow the walks. When there are none, the word read above was already
        // the first of them, so only the one below remains.
        int32_t endWord = 0;
        if (!readInt32Field(stream, endWord))
            return reportReadFailure();
    }
    int32_t endWord = 0;
    if (!readInt32Field(stream, endWord))
        return reportReadFailure();
    stream.traceName("Qvc_ViewIndex::loadFile2");
    stream.resync(1);
    return 0;
}

} // namespace

int32_t Qvc_ViewIndex::loadFile(Qvc_FileStream& stream) {
    // The heading lies outside the table, so it is remembered here and put back if the load fails
    // at any stage, after an exception too.
    const float heading = verticalViewHeading();
    int32_t result;
    try {
        LoadedViewTable loaded;
        result = readViewTable(stream, loaded);
        if (result >= 0)
            result = commitLoaded(loaded);
    } catch (const std::bad_alloc&) {
        // Catches the allocations of the vectors and of make_unique, so that callers see an error
        // code and no exception.
        result = setEngineError(kErrMemory);
    }
    if (result < 0)
        setVerticalViewHeading(heading);
    return result;
}

int32_t Qvc_ViewIndex::commitLoaded(LoadedViewTable& loaded) {
    std::vector<int32_t> addedViewpoints;
    std::vector<int32_t> addedLeads;
    // Reserving before the first change means the push_back calls below cannot throw. Each record
    // added to the table is therefore known to undo.
    addedViewpoints.reserve(loaded.viewpoints.size());
    addedLeads.reserve(loaded.leads.size());
    // Removes just what this load added and hands the code through. Slots gained by growing stay,
    // but empty; records that were there before are not touched.
    auto undo = [&](int32_t code) {
        for (const int32_t n : addedViewpoints)
            deleteViewpoint(n);
        for (const int32_t row : addedLeads)
            deleteLead(row);
        return code;
    };

    for (auto& view : loaded.viewpoints) {
        const int32_t n = takeViewSlot(viewpoints_, viewpointCount_, kViewpointStep);
        if (n < 0)
            return undo(n);
        view->setIndex(n);
        // Ownership passes from the loaded table to the slot here; from now on undo() has to
        // delete the record.
        viewpoints_[n] = view.release();
        addedViewpoints.push_back(n);
    }
    for (LoadedLead& loadedLead : loaded.leads) {
        const int32_t row = addLead();
        if (row < 0)
            return undo(row);
        // The row is noted before its points are filled in, so a failure halfway through also
        // removes the partly filled lead.
        addedLeads.push_back(row);
        // This reference holds until the next addLead(). Growing the points or the actions changes
        // the fields of this lead but does not move it.
        Lead& lead = *leadOf(row);
        for (std::size_t k = 0; k < loadedLead.points.size(); ++k) {
            // A new lead has 2 slots and gains one at a time when they run out; five points mean
            // three growths, to 3, 4 and 5.
            if (k == lead.pointCount && !growViewSlots(lead.points, lead.pointCount, 1))
                return undo(engineLastError());
            loadedLead.points[k]->setIndex(int32_t(k));
            lead.points[k] = loadedLead.points[k].release();
        }
        for (std::size_t a = 0; a < loadedLead.actionParts.size(); ++a) {
            // An action whose parts comes out as -1 leaves its slot free, and the next action
            // receives the same slot. Stored parts of -1 followed by a valid one thus end up as a
            // single action in slot 0.
            const int32_t n = addPathAction(row);
            if (n < 0)
                return undo(n);
            // Stored as the file index of the parts; the parts just read map it to theirs.
            const int32_t stored = loadedLead.actionParts[a];
            setPathAction(row, n, loadedLead.actionTimes[a],
                          stored >= 0 ? getPartsIndexMap(stored) : -1);
            // Loaded actions wait unarmed until armPathActions() is called for the walk.
            lead.actionArmed[n] = 0;
        }
    }
    // The camera comes last because undo() does not cover it; nothing after this point returns an
    // error. The existing record is overwritten in place, so pointers to the current camera stay
    // valid, and the time is carried over in a step of its own.
    if (loaded.current) {
        if (Qvc_View* camera = currentCamera()) {
            camera->copy(*loaded.current);
            camera->time = loaded.current->time;
            if (loaded.renameCurrent)
                camera->setName(currentCameraName().c_str());
        }
    }
    return 0;
}

// ---- VRML and render files ----------------------------------------------------------------------

void Qvc_ViewIndex::vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions) const {
    if ((vrmlOptions & kVrmlOptionView) == 0)
        return;
    if (const Qvc_View* camera = currentCamera())
        camera->vrmlFileOut(stream, vrmlOptions);
    for (uint16_t i = 0; i < viewpointCount_; ++i)
        if (viewpoints_[i])
            viewpoints_[i]->vrmlFileOut(stream, vrmlOptions);
}

void Qvc_ViewIndex::vrmlFileOutCurrent(Qvc_VrmlStream& stream, int32_t vrmlOptions) const {
    if ((vrmlOptions & kVrmlOptionView) == 0)
        return;
    if (const Qvc_View* camera = currentCamera())
        camera->vrmlFileOut(stream, vrmlOptions);
}

int32_t Qvc_ViewIndex::raytraceFileOutCurrent(Qvc_RenderTextStream& stream, int32_t width,
                                              int32_t height) const {
    const Qvc_View* camera = currentCamera();
    // The title is the engine's fixed name for the current camera, whatever name the record
    // carries, while the output of all views uses each record's own name. A table without a camera
    // writes nothing and counts as success.
    return camera ? writeRenderView(stream, *camera, currentCameraName().c_str(), width, height)
                  : 0;
}

int32_t Qvc_ViewIndex::raytraceFileOutAll(Qvc_RenderTextStream& stream, int32_t width,
                                          int32_t height) const {
    // Current views come before viewpoints, and points of walks are left out. The viewpoints are
    // written even if the first row reported an error.
    int32_t first = writeRenderViews(stream, currentViews_, currentCount_, width, height);
    keepFirstError(first, writeRenderViews(stream, viewpoints_, viewpointCount_, width, height));
    return first;
}

int32_t Qvc_ViewIndex::binaryFileOutCurrent(Qvc_RenderBinaryStream& stream, int32_t width,
                                            int32_t height) const {
    const Qvc_View* camera = currentCamera();
    return camera ? writeRenderView(stream, *camera, currentCameraName().c_str(), width, height)
                  : 0;
}

int32_t Qvc_ViewIndex::binaryFileOutAll(Qvc_RenderBinaryStream& stream, int32_t width,
                                        int32_t height) const {
    int32_t first = writeRenderViews(stream, currentViews_, currentCount_, width, height);
    keepFirstError(first, writeRenderViews(stream, viewpoints_, viewpointCount_, width, height));
    return first;
}

// ---- What the layers below ask of the view table ---------------------------------------------

namespace {

const Qvc_View* tableCamera() {
    return viewIndex().currentCamera();
}

bool handleCamera(Vector3& eye, float& fieldOfView) {
    // eye and fieldOfView are set only when the result is true; without a camera the caller's
    // values stay as they were.
    const Qvc_View* camera = viewIndex().currentCamera();
    if (!camera)
        return false;
    eye = camera->eye;
    fieldOfView = camera->fieldOfView;
    return true;
}

// Parts indexes are used as keys in the walks, so the actions of a released parts must go, or they
// would apply to whatever parts took that index later.
void dropPathActions(int32_t parts) {
    viewIndex().dropPathActionsOf(parts);
}

// The constant itself has no use; its initializer installs the three hooks during start-up, before
// code that relies on them can call through. The hooks are plain functions that look the table up
// on each call, so they keep working after it has been initialized anew.
const bool kViewTableInstalled =
    (setCurrentCameraLookup(&tableCamera), setHandleCameraLookup(&handleCamera),
     setPartsReleasedHook(&dropPathActions), true);

} // namespace
