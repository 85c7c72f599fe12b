// Family 1700: views, walks and path actions as the modeller reaches them. A view crosses the
// interface in degrees; the table keeps radians. Rows: 0 the current views (index 0 the current
// camera), 1 the registered viewpoints, 2 and up the walks.
//
// A pair (row, index) outside the row's slots or on an empty slot gives -2, with the two
// answers that find nothing: a bad point of a walk read by Qvi_GetView or Qvi_GetViewWithTime,
// and any bad pair of Qvi_GetLeadPoint, give -1 with the last error 0. Walk routines give -2 for
// a row that names no walk, path action routines -3 for a slot past the walk's slots.
#include "base/mathutil.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/partstable.h"
#include "view/viewtable.h"

#include <cfenv>

namespace {

// Qvi_GetLeadPoint gives this for a view outside 0 to 3. The point is looked up first, so a bad
// point together with a bad view gives -1 and not this code.
constexpr int32_t kErrViewNumber = -1801;

// The floating-point status flags are cleared whenever a routine that computes views returns.
struct ClearFloatFlagsOnReturn {
    // Being a destructor, this runs on the early error returns as well, after the outputs are
    // written and the result is worked out. It also drops flags that the caller had raised before
    // the call.
    ~ClearFloatFlagsOnReturn() { std::feclearexcept(FE_ALL_EXCEPT); }
};

// The argument is evaluated before the error is cleared, so whatever the table calls inside it
// record is wiped. That is why a negative result from the table is returned directly by most
// routines: passing it through here would erase the last error.
int32_t ok(int32_t result = 0) {
    clearEngineError();
    return result;
}

// The -1 of an answer that finds nothing: a result, not an error.
int32_t nothingFound() {
    clearEngineError();
    return -1;
}

int32_t badIndex() {
    return setEngineError(kErrBadIndex);
}

int32_t badSubIndex() {
    return setEngineError(kErrBadSubIndex);
}

// This slot gets special treatment in two ways: it can't be deleted, and setting it leaves its
// name alone.
bool isCurrentCamera(int32_t row, int32_t index) {
    return row == Qvc_ViewIndex::kCurrentRow && index == 0;
}

// Every pointer is written without a test, so callers look up the view first and leave the outputs
// untouched when there is none.
void readCamera(const Qvc_View& view, Vector3* eye, Vector3* direction, float* fieldOfView,
                float* bank, float* distance) {
    *eye = view.eye;
    *direction = view.direction;
    *fieldOfView = radiansToDegrees(view.fieldOfView);
    *bank = radiansToDegrees(view.bank);
    *distance = view.distance;
}

// Only the five camera values are written; a name or time is the caller's business. Angles come in
// as degrees, so a field of view of 30 is stored as about 0.5236 radians.
void writeCamera(Qvc_View& view, const Vector3* eye, const Vector3* direction,
                 const float* fieldOfView, const float* bank, const float* distance) {
    view.eye = *eye;
    // The direction goes through the setter, unlike the eye and distance, which are stored just as
    // given.
    view.setDirection(*direction);
    view.fieldOfView = degreesToRadians(*fieldOfView);
    view.bank = degreesToRadians(*bank);
    view.distance = *distance;
}

// The walk of a row, -2 reported for a row that names none.
bool checkLead(int32_t row) {
    // The error is recorded here, but the caller gets only a bool and must return kErrBadIndex
    // itself.
    if (viewIndex().isLead(row))
        return true;
    badIndex();
    return false;
}

} // namespace

extern "C" {

// ---- Views ------------------------------------------------------------------------------------

int32_t Qvi_CreateView(int32_t row) {
    Qvc_ViewIndex& table = viewIndex();
    int32_t n;
    // Rows 0 and 1 have their own adders and are tested first, because isLead is asked only about
    // the remaining rows, where a point can be added only to an existing walk.
    if (row == Qvc_ViewIndex::kCurrentRow)
        n = table.addCurrentView();
    else if (row == Qvc_ViewIndex::kViewpointRow)
        n = table.addView();
    else if (!table.isLead(row))
        return badIndex();
    else
        n = table.addLeadPoint(row);
    // On success the result is the index of the new slot, to be used with the same row in later
    // calls.
    return n < 0 ? n : ok(n);
}

int32_t Qvi_DeleteView(int32_t row, int32_t index) {
    Qvc_ViewIndex& table = viewIndex();
    // The lookup comes first so that the table's delete routines are reached only with an occupied
    // slot. The current camera is refused because drawing and walking read their view from it.
    if (!table.view(row, index) || isCurrentCamera(row, index))
        return badIndex();
    if (row == Qvc_ViewIndex::kCurrentRow)
        table.deleteCurrentView(index);
    else if (row == Qvc_ViewIndex::kViewpointRow)
        table.deleteViewpoint(index);
    else
        table.deleteLeadPoint(row, index);
    return ok();
}

int32_t Qvi_GetViewNameTop(int32_t row, QvBasicString* name) {
    Qvc_ViewIndex& table = viewIndex();
    const char* text = nullptr;
    int32_t found;
    // The row picks the kind of name only. Any row other than 0 or 1 lists the names of the walks
    // themselves, not the points of that one walk.
    if (row == Qvc_ViewIndex::kViewpointRow)
        found = table.firstViewpointName(text);
    else if (row == Qvc_ViewIndex::kCurrentRow)
        found = table.firstCurrentViewName(text);
    else
        found = table.firstLeadName(text);
    // When nothing is found the caller's string keeps its old text, so the result must be tested
    // before the name is used.
    if (found >= 0 && text)
        setBasicString(name, text);
    // A negative result passes through here too: running out of names is an answer, and the last
    // error becomes 0.
    return ok(found);
}

// No position is passed in, so the listing continues from where the table stands. Start it with
// Qvi_GetViewNameTop for the same kind of row.
int32_t Qvi_GetViewNameNext(int32_t row, QvBasicString* name) {
    Qvc_ViewIndex& table = viewIndex();
    const char* text = nullptr;
    int32_t found;
    if (row == Qvc_ViewIndex::kViewpointRow)
        found = table.nextViewpointName(text);
    else if (row == Qvc_ViewIndex::kCurrentRow)
        found = table.nextCurrentViewName(text);
    else
        found = table.nextLeadName(text);
    if (found >= 0 && text)
        setBasicString(name, text);
    return ok(found);
}

int32_t Qvi_GetView(int32_t row, int32_t index, Vector3* eye, Vector3* direction,
                    float* fieldOfView, float* bank, float* distance, QvBasicString* name) {
    ClearFloatFlagsOnReturn clearFlags;
    const Qvc_View* view = viewIndex().view(row, index);
    // Only the row number is tested, so a high row that names no walk also gives -1, while a
    // negative row gives -2.
    if (!view)
        return row >= Qvc_ViewIndex::kFirstLeadRow ? nothingFound() : badIndex();
    readCamera(*view, eye, direction, fieldOfView, bank, distance);
    setBasicString(name, view->name);
    return ok();
}

int32_t Qvi_GetView2(int32_t row, int32_t index, float* elevation, float* azimuth, Vector3* target,
                     float* fieldOfView, float* bank, float* distance, QvBasicString* name) {
    ClearFloatFlagsOnReturn clearFlags;
    const Qvc_View* view = viewIndex().view(row, index);
    if (!view)
        return badIndex();
    // The target lies on the line of sight at the stored distance: an eye at (-6, 0, 0) looking
    // along +x with distance 6 gives the origin.
    anglesFromView(view->eye, view->direction, view->distance, *elevation, *azimuth, *target);
    *fieldOfView = radiansToDegrees(view->fieldOfView);
    *bank = radiansToDegrees(view->bank);
    *distance = view->distance;
    setBasicString(name, view->name);
    return ok();
}

int32_t Qvi_SetView(int32_t row, int32_t index, const Vector3* eye, const Vector3* direction,
                    const float* fieldOfView, const float* bank, const float* distance,
                    QvBasicString* name) {
    Qvc_View* view = viewIndex().view(row, index);
    if (!view)
        return badIndex();
    // The heading is one shared value, not part of a view, and the perspective camera uses it to
    // work out its up vector. It is therefore reset even when the view being set is not the
    // current camera.
    setVerticalViewHeading(-90.0f);
    writeCamera(*view, eye, direction, fieldOfView, bank, distance);
    // For the current camera the name argument is not read at all.
    if (!isCurrentCamera(row, index))
        view->setName(basicText(name));
    return ok();
}

int32_t Qvi_SetView2(int32_t row, int32_t index, const float* elevation, const float* azimuth,
                     const Vector3* target, const float* fieldOfView, const float* bank,
                     const float* distance, QvBasicString* name) {
    ClearFloatFlagsOnReturn clearFlags;
    Qvc_View* view = viewIndex().view(row, index);
    if (!view)
        return badIndex();
    Vector3 eye, direction;
    // The angles and target are not stored. They become an eye and a direction here, and
    // Qvi_GetView2 works them out again from the stored camera.
    viewFromAnglesSetHeading(*elevation, *azimuth, *target, *distance, eye, direction);
    writeCamera(*view, &eye, &direction, fieldOfView, bank, distance);
    if (!isCurrentCamera(row, index))
        view->setName(basicText(name));
    return ok();
}

// ---- Walks ------------------------------------------------------------------------------------

int32_t Qvi_CreateLead(void) {
    const int32_t row = viewIndex().addLead();
    return row < 0 ? row : ok(row);
}

int32_t Qvi_DeleteLead(int32_t row) {
    if (!checkLead(row))
        return kErrBadIndex;
    viewIndex().deleteLead(row);
    return ok();
}

int32_t Qvi_GetPathNum(void) {
    return ok(viewIndex().countLeads());
}

int32_t Qvi_GetLeadPointNum(int32_t row) {
    if (!checkLead(row))
        return kErrBadIndex;
    return ok(viewIndex().countLeadPoints(row));
}

int32_t Qvi_GetViewWithTime(int32_t row, int32_t index, Vector3* eye, Vector3* direction,
                            float* fieldOfView, float* bank, float* distance, double* time) {
    // The lookup is the same as in Qvi_GetView, so rows 0 and 1 are accepted here as well as
    // walks.
    const Qvc_View* view = viewIndex().view(row, index);
    if (!view)
        return row >= Qvc_ViewIndex::kFirstLeadRow ? nothingFound() : badIndex();
    readCamera(*view, eye, direction, fieldOfView, bank, distance);
    *time = view->time;
    return ok();
}

int32_t Qvi_SetViewWithTime(int32_t row, int32_t index, const Vector3* eye,
                            const Vector3* direction, const float* fieldOfView, const float* bank,
                            const float* distance, double time) {
    Qvc_View* view = viewIndex().view(row, index);
    if (!view)
        return badIndex();
    // Unlike Qvi_SetView, this leaves both the name and the shared vertical-view heading as they
    // were.
    writeCamera(*view, eye, direction, fieldOfView, bank, distance);
    view->time = time;
    return ok();
}

int32_t Qvi_InsertViewWithTime(int32_t row, int32_t index, const Vector3* eye,
                               const Vector3* direction, const float* fieldOfView,
                               const float* bank, const float* distance, double time) {
    ClearFloatFlagsOnReturn clearFlags;
    Qvc_ViewIndex& table = viewIndex();
    // In front of a point, or right behind the last one: the points stay packed.
    if (!table.isLead(row) || index < 0 || index > table.countLeadPoints(row))
        return badIndex();
    // With three points, index 0 to 2 inserts in front of that point, 3 appends, and 4 has already
    // been refused with -2.
    const int32_t position = table.insertLeadPoint(row, index);
    if (position < 0)
        return position;
    // The pointer is taken after the insertion and by the returned position, so it refers to the
    // new slot and not to the point that stood there before.
    Qvc_View* view = table.view(row, position);
    writeCamera(*view, eye, direction, fieldOfView, bank, distance);
    view->time = time;
    return ok();
}

int32_t Qvi_GetViewByTime(int32_t row, double time, Vector3* eye, Vector3* direction,
                          float* fieldOfView, float* bank, float* distance) {
    ClearFloatFlagsOnReturn clearFlags;
    // The camera for the time is computed into this local record, so reading a walk by time
    // changes none of its points.
    Qvc_View camera;
    // The row is not checked here; a negative answer from the table is returned as it is, with the
    // outputs unwritten. Otherwise the result is the number of the stretch.
    const int32_t stretch = viewIndex().viewByTime(row, time, camera);
    if (stretch < 0)
        return stretch;
    readCamera(camera, eye, direction, fieldOfView, bank, distance);
    return ok(stretch);
}

int32_t Qvi_InsertViewByTime(int32_t row, double time) {
    ClearFloatFlagsOnReturn clearFlags;
    const int32_t index = viewIndex().insertViewByTime(row, time);
    return index < 0 ? index : ok(index);
}

int32_t Qvi_GetPathTime(int32_t row, double* time) {
    ClearFloatFlagsOnReturn clearFlags;
    if (!checkLead(row))
        return kErrBadIndex;
    *time = viewIndex().leadTime(row);
    return ok();
}

int32_t Qvi_GetLeadPoint(int32_t row, int32_t index, int32_t view, float* x, float* y) {
    const Qvc_View* point = viewIndex().view(row, index);
    if (!point)
        return nothingFound();
    if (view < 0 || view > 3)
        return setEngineError(kErrViewNumber);
    Qvc_DrawInfo& info = drawInfo();
    // Asking for a point also makes the view current, and this happens before the perspective case
    // returns.
    info.currentView = view;
    // The perspective view has no fixed scale to map with, so the call succeeds without writing x
    // or y.
    if (view == 3)
        return ok();
    ClearFloatFlagsOnReturn clearFlags;
    // The view's extent in scene units: a viewWidth of 4 at a unitFactor of 180 spans 720 units.
    const float w = info.viewWidth[view] * info.unitFactor;
    const float h = info.viewHeight[view] * info.unitFactor;
    const float windowW = static_cast<float>(info.windowWidth[view]);
    const float windowH = static_cast<float>(info.windowHeight[view]);
    const Vector3 e = point->eye;
    const Vector3 c = info.centre;
    // Across: x in the front and top views, y in the side view; down: z, or y in the top view.
    const float across = view == 1 ? e.y - c.y : e.x - c.x;
    // Window y grows downward, so the difference is centre minus eye and a higher point gets a
    // smaller y. With 720 units across a window 400 wide, an eye 180 to the right of the centre
    // lands at 400 × (0.25 + 0.5) = 300. Points outside the view are not clamped.
    const float down = view == 2 ? c.y - e.y : c.z - e.z;
    *x = windowW * (across / w + 0.5f);
    *y = windowH * (down / h + 0.5f);
    return ok();
}

int32_t Qvi_SavePath(int32_t row) {
    if (!checkLead(row))
        return kErrBadIndex;
    const int32_t result = viewIndex().backupLead(row);
    return result < 0 ? result : ok();
}

int32_t Qvi_RestorePath(int32_t row) {
    // Unlike the save, this leaves judging the row to the table, whose negative result is passed
    // on.
    const int32_t result = viewIndex().restoreLead(row);
    return result < 0 ? result : ok();
}

// ---- Path actions -------------------------------------------------------------------------------

int32_t Qvi_CreatePathAction(int32_t row) {
    if (!checkLead(row))
        return kErrBadIndex;
    const int32_t n = viewIndex().addPathAction(row);
    return n < 0 ? n : ok(n);
}

int32_t Qvi_DeletePathAction(int32_t row, int32_t index) {
    if (!checkLead(row))
        return kErrBadIndex;
    // The row is checked before the slot, so a bad row gives -2 whatever the index, and -3 means
    // that the walk exists.
    if (!viewIndex().validPathAction(row, index))
        return badSubIndex();
    viewIndex().freePathAction(row, index);
    return ok();
}

int32_t Qvi_GetPathActionNum(int32_t row) {
    if (!checkLead(row))
        return kErrBadIndex;
    return ok(viewIndex().pathActionCount(row));
}

int32_t Qvi_GetPathAction(int32_t row, int32_t index, double* time, int32_t* parts) {
    if (!checkLead(row))
        return kErrBadIndex;
    if (!viewIndex().validPathAction(row, index))
        return badSubIndex();
    *time = viewIndex().pathActionTime(row, index);
    *parts = viewIndex().pathActionParts(row, index);
    return ok();
}

int32_t Qvi_SetPathAction(int32_t row, int32_t index, double time, int32_t parts) {
    if (!checkLead(row))
        return kErrBadIndex;
    // A path action names an existing parts, or -1 to free its slot.
    if (!viewIndex().validPathAction(row, index) || (parts != -1 && !isPartsIndex(parts)))
        return badSubIndex();
    // Setting and freeing share this call: parts -1 reaches the table like any other value.
    viewIndex().setPathAction(row, index, time, parts);
    return ok();
}

int32_t Qvi_SetupPathAction(int32_t row) {
    if (!checkLead(row))
        return kErrBadIndex;
    // Call this before each run of the walk. Qvi_DealWithPathAction fires only armed slots and
    // disarms them, so without arming again a second run would start no actions.
    viewIndex().armPathActions(row);
    return ok();
}

int32_t Qvi_DealWithPathAction(int32_t row, double time) {
    if (!checkLead(row))
        return kErrBadIndex;
    // Every due armed slot is disarmed here, and a slot whose parts is gone is passed over.
    viewIndex().fireDuePathActions(row, time, [](int32_t parts) {
        // The parts index was checked when the action was set, but the parts may have been deleted
        // since, so it is looked up afresh.
        if (Qvc_Parts* record = getParts(parts))
            record->queAction();
    });
    return ok();
}

} // extern "C"
