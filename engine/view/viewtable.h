// The view table: every camera of the scene. A view is addressed by a row and an index within
// the row: row 0 the current views (its first view, index 0, is the current camera "現在の視点",
// through which the perspective view is drawn), row 1 the registered viewpoints, rows 2 and up
// one recorded walk (a lead) each, row r being lead slot r - 2. A walk is its timed points and
// its path actions, each of which starts a part's action at a time counted from the start of
// the walk. Beside the rows the table keeps the one backup of a walk's points.
//
// Rows 0 and 1 may hold empty slots anywhere; the points of a walk lie packed at the front of
// its slots. Each view's index field is its position in its row. The time of point k of a walk
// is the duration of the stretch from point k to point k + 1; the last point's time plays no
// part.
//
// Failures: operations that create report -16 when memory runs out and -17 when a row is at
// its 16-bit limit, and then change nothing.
#pragma once

#include "model/partstable.h"
#include "model/view.h"

#include <cstdint>

class Qvc_FileStream;
class Qvc_VrmlStream;
class Qvc_RenderTextStream;
class Qvc_RenderBinaryStream;
struct LoadedViewTable;

// One lead slot: the point slots of a walk (pointCount slots, the points packed at the front)
// and its path action slots (parts index -1 for a free slot, armed flag 1 or 0, time from the
// start of the walk). A slot whose point array is null is free.
struct Lead {
    uint16_t pointCount = 0;
    Qvc_View** points = nullptr;
    uint16_t actionCount = 0;
    int32_t* actionParts = nullptr;
    int32_t* actionArmed = nullptr;
    double* actionTimes = nullptr;
};

class Qvc_ViewIndex {
public:
    static constexpr int32_t kCurrentRow = 0;
    static constexpr int32_t kViewpointRow = 1;
    static constexpr int32_t kFirstLeadRow = 2;

    Qvc_ViewIndex() = default;
    ~Qvc_ViewIndex() { freeAll(); }
    Qvc_ViewIndex(const Qvc_ViewIndex&) = delete;
    Qvc_ViewIndex& operator=(const Qvc_ViewIndex&) = delete;

    // Empties the table, then makes the viewpoint slots, the current-view slots with one view
    // "現在の視点" each and 2 free lead slots; 0, or -16 recorded with the table empty.
    int32_t initialize(uint16_t viewpointCapacity, uint16_t currentViewCount);
    // Deletes every view of every row and the walk backup, and frees the slots.
    void freeAll();

    // ---- Addressing ---------------------------------------------------------------------

    // 0 when the row and index lie within the row's slots (an empty slot passes), else 1.
    int32_t checkIndex(int32_t row, int32_t index) const;
    // The view at the pair, null for a pair outside the slots or an empty slot.
    Qvc_View* view(int32_t row, int32_t index) const;
    // True for a row of 2 or more that names a lead slot in use.
    bool isLead(int32_t row) const;

    uint16_t viewpointSlots() const { return viewpointCount_; }
    uint16_t currentViewSlots() const { return currentCount_; }
    uint16_t leadSlots() const { return leadCount_; }
    Qvc_View* viewpoint(int32_t n) const;
    Qvc_View* currentView(int32_t n) const;
    const Lead* lead(int32_t slot) const;
    // The current camera: the first view of row 0 (null before initialisation).
    Qvc_View* currentCamera() const { return currentView(0); }

    // ---- Creating -----------------------------------------------------------------------
    // Each returns the new view's index (a lead's row for addLead), or a negative code.

    // A new view with the default camera in the first empty slot of row 1 (the row grows by 3
    // when full) or of row 0 (grows by 1).
    int32_t addView();
    int32_t addCurrentView();
    // A free lead slot (the slots grow by 2 when none is free) with 2 empty point slots and 2
    // free path action slots; its row.
    int32_t addLead();
    // A new point behind the walk's last one (the point slots grow by 1 when full).
    int32_t addLeadPoint(int32_t row);
    // A new point at the position (0 to the number of points); the points from there on move
    // back by one. The point slots grow by one. At position 0 the new point takes the walk's
    // name, elsewhere the time of the point before it.
    int32_t insertLeadPoint(int32_t row, int32_t position);
    // The first free path action slot, or a new one at the end; its index.
    int32_t addPathAction(int32_t row);

    // ---- Deleting -----------------------------------------------------------------------

    // Deletes the view and leaves its slot empty; nothing for an empty slot. The current camera
    // (row 0, index 0) is never deleted.
    void deleteCurrentView(int32_t n);
    void deleteViewpoint(int32_t n);
    // Deletes the point; the later points move forward and the last slot becomes empty.
    void deleteLeadPoint(int32_t row, int32_t n);
    // Deletes every point and the path actions of the walk, which frees its slot.
    void deleteLead(int32_t row);

    // ---- Counting and names ---------------------------------------------------------------

    int32_t countLeadPoints(int32_t row) const; // filled point slots; 0 for no lead
    int32_t countLeads() const;                 // lead slots in use
    int32_t countViews() const;                 // filled slots of rows 0 and 1
    // The sum of the times of points 0 to n - 2 (0 for fewer than two points).
    double leadTime(int32_t row) const;

    // ---- Playing a walk by time -------------------------------------------------------------
    // Point k of a walk lies at the sum of the times of points 0 to k - 1; a negative time
    // counts as 0. Both need a walk of two points or more: -2 for a row that names no walk,
    // -3 for fewer points (reported).

    // The camera at the time into out's eye, direction, field of view, bank and distance: the
    // eye on the walk curve (interpolatePath) through the points around the stretch, direction,
    // field of view and bank linear along it, the distance of the stretch's first point; a
    // time at or past the end gives the last point. The number of the stretch's first point.
    int32_t viewByTime(int32_t row, double time, Qvc_View& out) const;
    // A new point at the time with the camera there (field of view, bank and distance of the
    // point before it), splitting that point's stretch so that every later point keeps its
    // time; past the end a copy of the last point's camera is appended and the old last point
    // gets the time up to it. The new point's index.
    int32_t insertViewByTime(int32_t row, double time);

    // Name iteration; the three pairs share one cursor. "first" starts at slot 0, "next" where
    // the last call stopped; each returns the next filled slot's index (for leads the row) and
    // its name (null for a walk without points), or -1 when none is left.
    int32_t firstCurrentViewName(const char*& name);
    int32_t nextCurrentViewName(const char*& name);
    int32_t firstViewpointName(const char*& name);
    int32_t nextViewpointName(const char*& name);
    int32_t firstLeadName(const char*& name);
    int32_t nextLeadName(const char*& name);

    // ---- Walk backup ----------------------------------------------------------------------

    // Replaces the backup by a copy of every point slot of the walk (empty slots as entries of
    // index -1); 0, -2 for no walk, -16 with the old backup kept.
    int32_t backupLead(int32_t row);
    // Nothing without a backup. For a walk the backup's points replace the walk's; then the
    // backup is dropped, also for a row below 2. -2 for a row of 2 or more that names no walk
    // and -16 when memory runs out, both keeping walk and backup.
    int32_t restoreLead(int32_t row);
    bool hasLeadBackup() const { return backup_ != nullptr; }
    int32_t leadBackupSize() const { return backupCount_; }

    // ---- Path actions -----------------------------------------------------------------------

    int32_t pathActionCount(int32_t row) const; // slots, free ones included; 0 for no lead
    bool validPathAction(int32_t row, int32_t n) const;
    // The slot's values; the caller checks validPathAction first.
    double pathActionTime(int32_t row, int32_t n) const;
    int32_t pathActionParts(int32_t row, int32_t n) const;
    bool pathActionArmed(int32_t row, int32_t n) const;
    // Sets time and parts; the armed flag stays.
    void setPathAction(int32_t row, int32_t n, double time, int32_t parts);
    // Parts -1 and disarmed.
    void freePathAction(int32_t row, int32_t n);
    // Arms every slot when the walk has two points or more; otherwise nothing.
    void armPathActions(int32_t row);
    // For every slot in order that is due at the time (a negative time counts as 0): its time
    // is 0 or more and not above the time, and its parts index is not -1. A due slot that is
    // armed is disarmed, and `fire(parts)` is called when the index names a parts of the table;
    // a due slot that is not armed is left alone.
    template <class Fire> void fireDuePathActions(int32_t row, double time, Fire&& fire);
    // Frees every path action aimed at the parts: called before its slot in the parts table is
    // emptied, so that the slot's next parts never runs another's actions.
    void dropPathActionsOf(int32_t parts);

    // ---- Files --------------------------------------------------------------------------

    // The record of a scene file: framed with path actions (their parts written through the
    // parts table's index map), or plain without them. 0 or the first write error.
    int32_t saveFile(Qvc_FileStream& stream) const;
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    // The record of a part file: the current camera only.
    int32_t currentSaveFile(Qvc_FileStream& stream) const;
    int32_t currentSaveFilePlain(Qvc_FileStream& stream) const;
    // Reads any of these records, adding to the rows: registered viewpoints and walks are
    // added, the current camera takes the last current view read. Path action parts are turned
    // from file indexes into table indexes through the parts table's index map (-1 when it
    // maps none). The whole record is read before anything changes: 0, or -12 for a damaged
    // record (every count and length is checked against the file), -16 or -17, with the table
    // and the vertical-view heading as they were.
    int32_t loadFile(Qvc_FileStream& stream);

    // Viewpoint nodes of the current camera and every registered viewpoint, or of the current
    // camera alone, when the VRML option word holds kVrmlOptionView.
    void vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions) const;
    void vrmlFileOutCurrent(Qvc_VrmlStream& stream, int32_t vrmlOptions) const;
    // "#VIEW" records of the render files with the image size: the current camera under the
    // name "現在の視点", or every filled slot of row 0 and then of row 1 under its own name.
    int32_t raytraceFileOutCurrent(Qvc_RenderTextStream& stream, int32_t width,
                                   int32_t height) const;
    int32_t raytraceFileOutAll(Qvc_RenderTextStream& stream, int32_t width, int32_t height) const;
    int32_t binaryFileOutCurrent(Qvc_RenderBinaryStream& stream, int32_t width,
                                 int32_t height) const;
    int32_t binaryFileOutAll(Qvc_RenderBinaryStream& stream, int32_t width, int32_t height) const;

private:
    Lead* leadOf(int32_t row) const; // null for a row that names no lead in use
    // Puts a view table record read whole into the rows; undoes its additions on failure.
    int32_t commitLoaded(LoadedViewTable& loaded);
    int32_t firstFilledView(Qvc_View** views, uint16_t count, const char*& name);
    int32_t firstTakenLead(const char*& name);
    void deleteLeadSlot(Lead& lead);
    void discardBackup();

    uint16_t viewpointCount_ = 0;
    Qvc_View** viewpoints_ = nullptr;
    uint16_t currentCount_ = 0;
    Qvc_View** currentViews_ = nullptr;
    uint16_t leadCount_ = 0;
    Lead* leads_ = nullptr;
    int32_t nameCursor_ = 0;
    Qvc_View* backup_ = nullptr;
    int32_t backupCount_ = 0;
};

Qvc_ViewIndex& viewIndex();

// ---- Template definitions -------------------------------------------------------------------

template <class Fire>
void Qvc_ViewIndex::fireDuePathActions(int32_t row, double time, Fire&& fire) {
    Lead* lead = leadOf(row);
    if (!lead)
        return;
    if (time < 0.0)
        time = 0.0;
    for (uint16_t n = 0; n < lead->actionCount; ++n) {
        const int32_t parts = lead->actionParts[n];
        const double at = lead->actionTimes[n];
        if (parts == -1 || at < 0.0 || at > time || lead->actionArmed[n] == 0)
            continue;
        lead->actionArmed[n] = 0;
        if (isPartsIndex(parts))
            fire(parts);
    }
}
