// The schedule editor's edit commands: add, delete, cut, copy, paste and shift of keys (action
// tab), walk points (walk row), path actions (grid) and whole part rows (name column). Each kind
// of item has its own clipboard, living as long as the editor.
#include "scheduleform.h"

#include "scheduletimeline.h"

#include "common/redraw.h"
#include "common/windowplacement.h"
#include "parts/partpicker.h"
#include "settings/enginetext.h"

#include <QAction>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>

#include <algorithm>
#include <cmath>

namespace {

// Entry times are floats scaled by CellWidth, so converting them back is not exact. For 0.1 s and
// cells of 8 the difference is about 1.5e-9, well within the limit.
bool sameTime(double a, double b) {
    return std::abs(a - b) < 1e-5;
}

} // namespace

// ---- Helpers ------------------------------------------------------------------------------

void ScheduleForm::setEditMenus(bool add, bool edit, bool copy, bool cutDelete) {
    AddMenu->setEnabled(add);
    ViewEditMenu->setEnabled(edit);
    CopyMenu->setEnabled(copy);
    for (QAction* a : {CutMenu, DeleteMenu, ShiftMenu})
        a->setEnabled(cutDelete);
}

void ScheduleForm::Sch_UpdatePasteMenu() {
    // A count of -1 means an empty clipboard, 0 a single item to be placed right at the cursor,
    // and a positive number the items of a range or row with their own times. PasteMenu_Click
    // checks whether the kind fits the place.
    PasteMenu->setEnabled(ClipKeyCount != -1 || ClipPointCount != -1 || ClipEntryCount != -1);
}

int32_t ScheduleForm::Sch_CollectRangeItems() {
    // Rebuilds SelectedItems as ascending indices for keys and points, and in time order for path
    // actions. The end of the range is exclusive: from cell 2 to cell 5, items in cells 2 to 4 are
    // taken.
    SelectedItems.clear();
    if (CurrentTab == 1) {
        for (size_t k = 0; k < Keys.size(); ++k) {
            const int32_t x = keyCell(Keys[k].time);
            if (x >= ActionRangeStart && x < ActionRangeEnd)
                SelectedItems.push_back(int32_t(k));
        }
        return int32_t(SelectedItems.size());
    }
    const double s = double(RangeStart) / CellWidth / FramesPerSecond;
    const double e = double(RangeEnd) / CellWidth / FramesPerSecond;
    if (CursorPicture == 0) {
        rebuildPointTimes();
        // Starts at 1, so the walk's first point is not part of a range and is neither cut nor
        // copied with one.
        for (size_t k = 1; k < PointTimes.size(); ++k)
            if (PointTimes[k] >= s - 1e-6 && PointTimes[k] < e - 1e-6)
                SelectedItems.push_back(int32_t(k));
    } else if (CursorPicture == 1) {
        // FirstRow and the result count from 1. With rows of 16, FirstRow 3 and CursorY 32, this
        // is (32 + 32) / 16 + 1 = 5, which is PartRows[4].
        const int32_t r = ((FirstRow - 1) * RowHeight + CursorY) / RowHeight + 1;
        if (r <= int32_t(PartRows.size())) {
            const int32_t part = PartRows[r - 1];
            for (size_t i = 0; i < Entries.size(); ++i) {
                // Time is seconds times CellWidth, without the frame rate, so one division gives
                // seconds where cursor positions need two. For 2.5 s and cells of 8 it is 20.
                // Negative times mark entries that just hold a row.
                const double t = double(Entries[i].Time) / CellWidth;
                if (Entries[i].Part == part && Entries[i].Time >= 0 && t >= s - 1e-6 &&
                    t < e - 1e-6)
                    SelectedItems.push_back(int32_t(i));
            }
            // Entries is ordered by time within a part at most through Sch_SortPartEntries, so the
            // range is sorted here for its users.
            std::sort(SelectedItems.begin(), SelectedItems.end(),
                      [this](int32_t a, int32_t b) { return Entries[a].Time < Entries[b].Time; });
        }
    }
    return int32_t(SelectedItems.size());
}

int32_t ScheduleForm::Sch_FindKeyByTime(double t) const {
    // An exact comparison, with t cut to float first because pasted keys are stored that way.
    for (size_t k = 0; k < Keys.size(); ++k)
        if (Keys[k].time == float(t))
            return int32_t(k);
    return -1;
}

int32_t ScheduleForm::Sch_FindEntryByTime(int32_t part, double t) const {
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Part == part && Entries[i].Time >= 0 &&
            sameTime(double(Entries[i].Time) / CellWidth, t))
            return int32_t(i);
    return -1;
}

void ScheduleForm::Sch_SortPartEntries(int32_t part) {
    // The entry under the cursor is remembered by its slot, as its index can change in the sort.
    // -2 stands for none, and the test for followed >= 0 below keeps entries without a slot from
    // matching.
    const int32_t followed = ItemAtCursor >= 0 && ItemAtCursor < int32_t(Entries.size())
                                 ? Entries[ItemAtCursor].Slot
                                 : -2;
    std::vector<size_t> places;
    std::vector<std::pair<float, int32_t>> items;
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Part == part) {
            places.push_back(i);
            items.push_back({Entries[i].Time, Entries[i].Slot});
        }
    // Sorts the part's time and slot pairs and puts them back into the places the part already
    // had, so the indices of other parts' entries do not change. With places 1, 4 and 6 and times
    // 30, 10 and 20, the 30 moves from index 1 to 6.
    std::stable_sort(items.begin(), items.end());
    for (size_t k = 0; k < places.size(); ++k) {
        Entries[places[k]].Time = items[k].first;
        Entries[places[k]].Slot = items[k].second;
        if (items[k].second == followed && followed >= 0)
            ItemAtCursor = int32_t(places[k]);
    }
}

void ScheduleForm::Sch_RemovePartRow(int32_t part) {
    const int32_t r = rowOfPart(part);
    if (r == 0)
        return;
    // Rows below the removed one move up by one height. With rows of 16, removing row 2 gives top
    // = 16, and an entry at 32 goes to 16. The part's own entries have to be deleted beforehand.
    const int32_t top = (r - 1) * RowHeight;
    for (PathActionEntry& e : Entries)
        if (e.RowY > top)
            e.RowY -= RowHeight;
    PartRows.erase(PartRows.begin() + (r - 1));
    // Worked out anew from the remaining entries; with none left the next row starts at 0.
    NextRowY = 0;
    for (const PathActionEntry& e : Entries)
        NextRowY = std::max(NextRowY, e.RowY + RowHeight);
}

int32_t ScheduleForm::newPartRow(int32_t part) {
    // Appends the row, makes the part the edited one and loads its action, which creates a missing
    // model or action. It adds no entry itself: the caller does that with the returned position,
    // which later row positions are derived from.
    const int32_t rowY = NextRowY;
    NextRowY += RowHeight;
    PartRows.push_back(part);
    EditedPart = part;
    Sch_LoadAction();
    readBaseOffset();
    // Changing the maximum can make the scroll bar report a new value; the flag tells the change
    // handlers to ignore that.
    SuppressChange = true;
    RouteVScroll->setMaximum(int(PartRows.size()) + 10);
    SuppressChange = false;
    showActionTabWhenNeeded();
    return rowY;
}

int32_t ScheduleForm::addEntry(int32_t part, double seconds, int32_t rowY) {
    PathActionEntry entry{float(seconds * CellWidth), rowY, part, -1};
    entry.Slot = Qvi_CreatePathAction(EditedWalk);
    Qvi_SetPathAction(EditedWalk, entry.Slot, seconds, part);
    Entries.push_back(entry);
    // The new entry is made the one at the cursor before sorting, so Sch_SortPartEntries carries
    // ItemAtCursor along and the return value is its index after the sort.
    ItemAtCursor = int32_t(Entries.size()) - 1;
    Sch_SortPartEntries(part);
    WalkModified = true;
    return ItemAtCursor;
}

namespace {

// Asks for a part with the editor hidden meanwhile; -1 for none or the root.
int32_t pickPart(QWidget* editor) {
    int32_t part = -1;
    hideWhileAsking(editor, [&part] { part = PartsListForm::selectPartsIndexWithoutRoot(); });
    return part > 0 ? part : -1;
}

} // namespace

// ---- 追加 -----------------------------------------------------------------------------------

void ScheduleForm::AddMenu_Click() {
    stopPreviewIfRunning();
    const int32_t rate = FramesPerSecond;
    if (CurrentTab == 1) {
        if (ActionCursorX < 0 || EditedPart < 0)
            return;
        int32_t i = -1;
        // On a miss Sch_HitTest leaves the position in i at which a new key belongs, and that is
        // where the key goes in.
        if (Sch_HitTest(ActionCursorX, i) || i < 0)
            return;
        // Text still pending in the boxes is stored first, so the new key copies the current key
        // with its latest values. Just the time differs.
        Sch_ReadKeyBoxes();
        ActionKey key = Keys[size_t(std::clamp<int32_t>(CurrentKey, 0, int32_t(Keys.size()) - 1))];
        key.time = float(double(ActionCursorX) / CellWidth / rate);
        Keys.insert(Keys.begin() + i, key);
        Sch_SelectKey(i);
        setEditMenus(false, false, true, true);
        WalkModified = true;
        drawActionLine();
        return;
    }
    if (LabelRowY >= 0 && CursorPicture < 0) {
        const int32_t part = pickPart(this);
        if (part >= 0 && rowOfPart(part) == 0) {
            const int32_t rowY = newPartRow(part);
            // A row needs an entry to exist, so a new one gets an entry with time -1 that stands
            // for no moment on the path. Searching, copying and range selection skip negative
            // times.
            PathActionEntry entry{-1, rowY, part, Qvi_CreatePathAction(EditedWalk)};
            Qvi_SetPathAction(EditedWalk, entry.Slot, -1.0, part);
            Entries.push_back(entry);
            WalkModified = true;
        }
        // The new row goes below the last one, which need not be the clicked line, so the menus
        // follow what is now at the selected position.
        const int32_t r = LabelRowY / RowHeight + 1;
        const bool onRow = r <= int32_t(PartRows.size());
        AddMenu->setEnabled(!onRow);
        for (QAction* a : {ViewEditMenu, CutMenu, DeleteMenu, CopyMenu})
            a->setEnabled(onRow);
        ShiftMenu->setEnabled(false);
        drawLabels();
        drawGrid();
        return;
    }
    if (EditedWalk < 0 || CursorPicture < 0 || CursorX < 0)
        return;
    int32_t found = -1;
    if (Sch_HitTest(CursorX, found))
        return;
    const double t = double(CursorX) / CellWidth / rate;
    if (CursorPicture == 0) {
        Qvi_InsertViewByTime(EditedWalk, t);
        // The insertion shifts the indices of later points, so the new point is looked up by its
        // position.
        Sch_HitTest(CursorX, ItemAtCursor);
        setEditMenus(false, true, true, true);
        WalkModified = true;
        drawWalkRow();
        return;
    }
    const int32_t rowY = (FirstRow - 1) * RowHeight + CursorY;
    const int32_t r = rowY / RowHeight + 1;
    int32_t part = -1, targetY = 0;
    if (r <= int32_t(PartRows.size())) {
        part = PartRows[r - 1];
        targetY = (r - 1) * RowHeight;
    } else {
        part = pickPart(this);
        if (part < 0)
            return;
        if (Sch_FindEntryByTime(part, t) >= 0)
            return;
        const int32_t existing = rowOfPart(part);
        // The picked part may already have a row elsewhere. Its entry then goes there instead of
        // into a second row for the same part.
        targetY = existing ? (existing - 1) * RowHeight : newPartRow(part);
        drawLabels();
    }
    EditedPart = part;
    CurrentEntry = addEntry(part, t, targetY);
    setEditMenus(false, true, true, true);
    drawGrid();
}

// ---- 削除 and 切り取り ------------------------------------------------------------------------

void ScheduleForm::DeleteMenu_Click() {
    stopPreviewIfRunning();
    const bool range = (CurrentTab == 1 ? ActionRangeEnd : RangeEnd) >= 0;
    if (CurrentTab == 1) {
        if (ActionCursorX < 0)
            return;
        if (!range) {
            int32_t k = -1;
            if (!Sch_HitTest(ActionCursorX, k) || k < 1)
                return;
            Keys.erase(Keys.begin() + k);
            // The next key has moved to index k, so that one becomes current; after removing the
            // last key, Sch_SelectKey falls back to the new last one.
            Sch_SelectKey(k);
        } else {
            if (Sch_CollectRangeItems() <= 0 || SelectedItems.front() == 0)
                return;
            // The keys are in time order, so the selected ones are neighbours and one erase from
            // the first to the last removes them.
            Keys.erase(Keys.begin() + SelectedItems.front(),
                       Keys.begin() + SelectedItems.back() + 1);
            SelectedCount = 0;
            Sch_SelectKey(SelectedItems.front());
        }
        WalkModified = true;
        drawActionLine();
    } else if (LabelRowY >= 0 && CursorPicture < 0) {
        const int32_t r = LabelRowY / RowHeight + 1;
        if (r > int32_t(PartRows.size()))
            return;
        const int32_t part = PartRows[r - 1];
        // The entries go before the row, because Sch_RemovePartRow moves up what lies below and
        // derives NextRowY from the entries that are left.
        Sch_DeletePartPathActions(part);
        Sch_RemovePartRow(part);
        if (PartRows.empty()) {
            // The first tab is made current before the action tab is removed, and no part is left
            // to edit.
            ScheduleTab->setCurrentIndex(0);
            removeActionTabWhenEmpty();
            EditedPart = -1;
        }
        ViewEditMenu->setEnabled(false);
        drawLabels();
        drawGrid();
        return;
    } else if (CursorPicture == 0 && EditedWalk >= 0) {
        if (!range) {
            const int32_t k = ItemAtCursor;
            if (k < 1 || pointCount() < 3)
                return;
            // The previous point takes over the deleted point's interval, so later points keep
            // their times. With intervals 2, 3 and 1, deleting point 1 leaves 5 and 1. This has to
            // happen before the deletion, which shifts the indices.
            setInterval(k - 1, interval(k - 1) + interval(k));
            Qvi_DeleteView(EditedWalk, k);
        } else {
            if (Sch_CollectRangeItems() <= 0)
                return;
            double sum = 0;
            // Runs from the highest index down, so the indices still to be deleted stay valid. The
            // sum of the lost intervals goes to the point before the range, which keeps the points
            // after it in place.
            for (auto it = SelectedItems.rbegin(); it != SelectedItems.rend(); ++it) {
                sum += interval(*it);
                Qvi_DeleteView(EditedWalk, *it);
            }
            const int32_t before = SelectedItems.front() - 1;
            if (before >= 0)
                setInterval(before, interval(before) + sum);
            SelectedCount = 0;
        }
        WalkModified = true;
        drawWalkRow();
    } else if (CursorPicture == 1 && EditedWalk >= 0) {
        std::vector<int32_t> doomed;
        if (!range) {
            int32_t i = -1;
            if (!Sch_HitTest(CursorX, i))
                return;
            doomed.push_back(i);
        } else {
            Sch_CollectRangeItems();
            doomed = SelectedItems;
            SelectedCount = 0;
        }
        // Descending order, since each erase shifts the indices above it.
        std::sort(doomed.rbegin(), doomed.rend());
        for (int32_t i : doomed) {
            if (Entries[i].Slot >= 0)
                Qvi_DeletePathAction(EditedWalk, Entries[i].Slot);
            Entries.erase(Entries.begin() + i);
        }
        ItemAtCursor = -1;
        WalkModified = true;
        drawLabels();
        drawGrid();
    } else {
        return;
    }
    for (QAction* a : {CutMenu, DeleteMenu, CopyMenu, ShiftMenu})
        a->setEnabled(false);
}

void ScheduleForm::CutMenu_Click() {
    stopPreviewIfRunning();
    if (CurrentTab == 0 && CursorPicture == 0 && RangeEnd < 0 && pointCount() < 3)
        return; // refused silently, nothing stored
    // The copy has to come first, because it reads the items that the deletion removes.
    CopyMenu_Click();
    DeleteMenu_Click();
    Sch_UpdatePasteMenu();
}

void ScheduleForm::CopyMenu_Click() {
    stopPreviewIfRunning();
    const int32_t rate = FramesPerSecond;
    if (CurrentTab == 1) {
        if (ActionCursorX < 0)
            return;
        if (ActionRangeEnd < 0) {
            int32_t k = -1;
            if (!Sch_HitTest(ActionCursorX, k))
                return;
            KeyClipboard = {{0.0, Keys[k]}};
            ClipKeyCount = 0;
        } else {
            if (Sch_CollectRangeItems() <= 0)
                return;
            // Times are stored from the start of the range, not from the first key, so a leading
            // gap is kept. With a start of 1.0 and keys at 1.5 and 2.0, the copies hold 0.5 and
            // 1.0 and a paste at 3.0 gives 3.5 and 4.0.
            const double start = double(ActionRangeStart) / CellWidth / rate;
            KeyClipboard.clear();
            for (int32_t k : SelectedItems)
                KeyClipboard.push_back({double(Keys[k].time) - start, Keys[k]});
            ClipKeyCount = int32_t(KeyClipboard.size());
        }
    } else if (LabelRowY >= 0 && CursorPicture < 0) {
        const int32_t r = LabelRowY / RowHeight + 1;
        if (r > int32_t(PartRows.size()))
            return;
        const int32_t part = PartRows[r - 1];
        EntryClipboard.clear();
        // A name row is copied with its times from the start of the walk, and entries that just
        // hold the row are left out. If nothing remains, the clipboard counts as empty.
        for (const PathActionEntry& e : Entries)
            if (e.Part == part && e.Time >= 0)
                EntryClipboard.push_back({double(e.Time) / CellWidth, part});
        ClipEntryCount = EntryClipboard.empty() ? -1 : int32_t(EntryClipboard.size());
    } else if (CursorPicture == 0 && EditedWalk >= 0) {
        auto point = [this](int32_t k, double time) {
            ClipPoint p{time, {}, {}, 0, 0, 0};
            Qvi_GetView(EditedWalk, k, &p.eye, &p.direction, &p.fov, &p.bank, &p.distance, nullptr);
            return p;
        };
        if (RangeEnd < 0) {
            if (ItemAtCursor < 0)
                return;
            PointClipboard = {point(ItemAtCursor, 0)};
            ClipPointCount = 0;
        } else {
            if (Sch_CollectRangeItems() <= 0)
                return;
            const double start = double(RangeStart) / CellWidth / rate;
            PointClipboard.clear();
            // PointTimes is up to date here because Sch_CollectRangeItems has just rebuilt it.
            for (int32_t k : SelectedItems)
                PointClipboard.push_back(point(k, PointTimes[k] - start));
            ClipPointCount = int32_t(PointClipboard.size());
        }
    } else if (CursorPicture == 1 && EditedWalk >= 0) {
        if (RangeEnd < 0) {
            int32_t i = -1;
            if (!Sch_HitTest(CursorX, i))
                return;
            EntryClipboard = {{0.0, Entries[i].Part}};
            ClipEntryCount = 0;
        } else {
            if (Sch_CollectRangeItems() <= 0)
                return;
            // Path actions are stored relative to the cursor rather than to the start of the
            // range; the paste adds the new cursor's time.
            const double cursor = double(CursorX) / CellWidth / rate;
            EntryClipboard.clear();
            for (int32_t i : SelectedItems)
                EntryClipboard.push_back(
                    {double(Entries[i].Time) / CellWidth - cursor, Entries[i].Part});
            ClipEntryCount = int32_t(EntryClipboard.size());
        }
    }
    Sch_UpdatePasteMenu();
}

// ---- 貼り付け -------------------------------------------------------------------------------

void ScheduleForm::PasteMenu_Click() {
    stopPreviewIfRunning();
    const int32_t rate = FramesPerSecond;
    if (CurrentTab == 1) {
        if (ActionCursorX < 0 || EditedPart < 0 || ClipKeyCount == -1)
            return;
        const double cursor = double(ActionCursorX) / CellWidth / rate;
        auto put = [this](double t, const ActionKey& copied) {
            ActionKey key = copied;
            key.time = float(t);
            // A key at exactly this time is replaced, otherwise a new one is inserted, so a paste
            // does not give two keys the same stored time.
            int32_t k = Sch_FindKeyByTime(t);
            if (k >= 0) {
                Keys[k] = key;
            } else {
                const int32_t x = int32_t(std::lround(t * CellWidth * FramesPerSecond));
                Sch_HitTest(x, k);
                // The lower limit of 1 keeps the first key in front of an inserted one.
                k = std::clamp<int32_t>(k, 1, int32_t(Keys.size()));
                Keys.insert(Keys.begin() + k, key);
            }
            return k;
        };
        int32_t k = 0;
        if (ClipKeyCount == 0)
            k = put(cursor, KeyClipboard.front().key);
        else
            for (const ClipKey& c : KeyClipboard)
                k = put(cursor + c.time, c.key);
        // After a range this is the last pasted key: the copies are in time order, so its index is
        // not shifted by a later insertion.
        Sch_SelectKey(k);
        setEditMenus(false, false, true, true);
        if (SyncMenu->isChecked() && ClipKeyCount == 0)
            showPartAtCursor();
        WalkModified = true;
        drawActionLine();
        return;
    }
    if (EditedWalk < 0)
        return;
    const double cursor = double(CursorX) / CellWidth / rate;
    if (CursorPicture == 0 && ClipPointCount != -1) {
        rebuildPointTimes();
        EngineString name(QStringLiteral("現在の視点"));
        auto put = [&](double t, ClipPoint& p) {
            int32_t k = Sch_FindPointByTime(t);
            if (k < 0)
                k = Qvi_InsertViewByTime(EditedWalk, t);
            Qvi_SetView(EditedWalk, k, &p.eye, &p.direction, &p.fov, &p.bank, &p.distance,
                        name.ref());
            // An insertion shifts the points behind it, so the times are rebuilt before the next
            // copy is looked up.
            rebuildPointTimes();
        };
        for (ClipPoint& p : PointClipboard)
            put(cursor + (ClipPointCount == 0 ? 0 : p.time), p);
        WalkModified = true;
        drawWalkRow();
        return;
    }
    if (ClipEntryCount == -1)
        return;
    // The grid at the cursor, or a selected name row: an existing row takes the entries for
    // its own part; below the last row the copied parts come back with their own row.
    const bool nameRow = LabelRowY >= 0 && CursorPicture < 0;
    if (!nameRow && CursorPicture != 1)
        return;
    const int32_t rowY = nameRow ? LabelRowY : (FirstRow - 1) * RowHeight + CursorY;
    const int32_t r = rowY / RowHeight + 1;
    // A name row has no time of its own, so the copied times are used as they are, from the start
    // of the walk.
    const double base = nameRow ? 0 : cursor;
    auto timeOf = [&](const ClipEntry& c) {
        return nameRow ? (ClipEntryCount == 0 ? 0.0 : c.time)
                       : base + (ClipEntryCount == 0 ? 0.0 : c.time);
    };
    if (r <= int32_t(PartRows.size())) {
        const int32_t part = PartRows[r - 1];
        for (const ClipEntry& c : EntryClipboard) {
            const double t = timeOf(c);
            // A time at which the part already has an action is skipped, not replaced.
            if (Sch_FindEntryByTime(part, t) < 0)
                CurrentEntry = addEntry(part, t, (r - 1) * RowHeight);
        }
        EditedPart = part;
    } else {
        // Each copy takes its entries from one row, so they share one part and the first entry
        // tells which row is needed. The clipboard is not empty here, as the count is not -1.
        const int32_t first = EntryClipboard.front().part;
        const int32_t existing = rowOfPart(first);
        const int32_t targetY = existing ? (existing - 1) * RowHeight : newPartRow(first);
        for (const ClipEntry& c : EntryClipboard) {
            const double t = timeOf(c);
            if (Sch_FindEntryByTime(c.part, t) < 0)
                CurrentEntry = addEntry(c.part, t, targetY);
        }
        EditedPart = first;
    }
    setEditMenus(false, true, true, true);
    drawLabels();
    drawGrid();
}

// ---- ｼﾌﾄ ------------------------------------------------------------------------------------

void ScheduleForm::ShiftMenu_Click() {
    stopPreviewIfRunning();
    // Only arms the shift. In the action tab the next press goes to actionShiftTarget, which does
    // the move and clears the flag once it succeeds.
    ShiftPending = true;
    statusBar()->showMessage(QStringLiteral("シフトする先をマウスクリックしてください"));
}
