// The schedule editor's walk tab: the walk points on the upper row, the path actions of the walk
// on the grid below with the spans of the actions they start, the part names, choosing a walk,
// the mouse and keys on the timelines, and the walk as a curve in the plan views.
#include "scheduleform.h"

#include "scheduletimeline.h"

#include "common/commonhost.h"
#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"
#include "walk/viweasyform.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QString kCurrentView = QStringLiteral("現在の視点");

// Runs its action once when the watched window is hidden.
class HideWatcher : public QObject {
public:
    HideWatcher(QObject* parent, std::function<void()> hidden)
        : QObject(parent), hidden_(std::move(hidden)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && hidden_) {
            // The action is taken out and the filter removed before the call, so a second hide,
            // even one caused by the action itself, finds nothing to run.
            auto act = std::move(hidden_);
            hidden_ = nullptr;
            watched->removeEventFilter(this);
            act();
        }
        return false;
    }

private:
    std::function<void()> hidden_;
};

// The frame cell a time falls in. The 0.001 absorbs rounding: a product of 20.9999 still counts as
// cell 21, where a plain floor would give 20.
int32_t cellOf(double seconds, int32_t rate) {
    return int32_t(std::floor(seconds * rate + 0.001));
}

} // namespace

// ---- The walk in the engine ---------------------------------------------------------------

int32_t ScheduleForm::pointCount() const {
    return EditedWalk >= 0 ? std::max(0, Qvi_GetLeadPointNum(EditedWalk)) : 0;
}

// The time kept with a point is the length of the stretch to the next point, in seconds, as
// rebuildPointTimes adds it up.
double ScheduleForm::interval(int32_t point) const {
    Vector3 eye{}, direction{};
    float fov = 0, bank = 0, distance = 0;
    double time = 0;
    Qvi_GetViewWithTime(EditedWalk, point, &eye, &direction, &fov, &bank, &distance, &time);
    return time;
}

// The engine call writes view and time together, so the view is read first and handed back
// unchanged; otherwise the new time would come with a zeroed view.
void ScheduleForm::setInterval(int32_t point, double seconds) {
    Vector3 eye{}, direction{};
    float fov = 0, bank = 0, distance = 0;
    double time = 0;
    Qvi_GetViewWithTime(EditedWalk, point, &eye, &direction, &fov, &bank, &distance, &time);
    Qvi_SetViewWithTime(EditedWalk, point, &eye, &direction, &fov, &bank, &distance, seconds);
}

// Sums the intervals into the time of each point: 1.0 and 0.5 give 0, 1.0 and 1.5. The list has at
// least one element, even for an empty walk, and the last point's own interval is not read.
void ScheduleForm::rebuildPointTimes() {
    const int32_t n = pointCount();
    PointTimes.assign(std::max(1, n), 0.0);
    for (int32_t k = 0; k + 1 < n; ++k)
        PointTimes[k + 1] = PointTimes[k] + interval(k);
}

// Rows count from 1, so 0 is free to mean that the part has no row.
int32_t ScheduleForm::rowOfPart(int32_t part) const {
    for (size_t r = 0; r < PartRows.size(); ++r)
        if (PartRows[r] == part)
            return int32_t(r) + 1;
    return 0;
}

// The neighbour of entry i within its part, backwards with step -1 and forwards with 1, or -1 if
// there is none. It goes by index, so it is the neighbour in time only while the entries of a part
// stand in ascending time, which the drag limits rely on.
int32_t ScheduleForm::Sch_NextEntryOfPart(int32_t i, int step) const {
    const int32_t part = Entries[i].Part;
    for (int32_t j = i + step; j >= 0 && j < int32_t(Entries.size()); j += step)
        if (Entries[j].Part == part && Entries[j].Time >= 0)
            return j;
    return -1;
}

int32_t ScheduleForm::Sch_FindPointByTime(double t) const {
    for (size_t k = 1; k < PointTimes.size(); ++k)
        if (std::abs(PointTimes[k] - t) < 1e-6)
            return int32_t(k);
    return -1;
}

// Reads the path actions of the walk into Entries and gives each part a row in the order of first
// appearance. PartRows[r] belongs to the row at r x RowHeight, and the drawing and mouse code
// count on that.
void ScheduleForm::Sch_LoadPathActions() {
    EntryBackup.clear();
    PartRows.clear();
    NextRowY = 0;
    const int32_t n = Qvi_GetPathActionNum(EditedWalk);
    for (int32_t s = 0; s < n; ++s) {
        double time = 0;
        int32_t part = -1;
        Qvi_GetPathAction(EditedWalk, s, &time, &part);
        if (part < 0)
            continue;
        // Time is kept as seconds x CellWidth, not in pixels: 0.5 s at a CellWidth of 10 is 5.
        // Times the frame rate it gives the walk x, 5 x 30 = 150; divided by CellWidth it gives
        // the seconds again.
        PathActionEntry entry{float(time * CellWidth), 0, part, s};
        auto same = std::find_if(EntryBackup.begin(), EntryBackup.end(),
                                 [part](const PathActionEntry& e) { return e.Part == part; });
        if (same != EntryBackup.end()) {
            entry.RowY = same->RowY;
        } else {
            entry.RowY = NextRowY;
            NextRowY += RowHeight;
            PartRows.push_back(part);
        }
        EntryBackup.push_back(entry);
    }
    // Within a part the entries take its places in ascending time.
    Entries = EntryBackup;
    ItemAtCursor = -1;
    for (int32_t part : PartRows)
        Sch_SortPartEntries(part);
    EntryBackup = Entries;
    double total = 0;
    Qvi_GetPathTime(EditedWalk, &total);
    // Lowering a maximum below the current value moves the scroll bar and emits its signal, so the
    // flag is up meanwhile.
    SuppressChange = true;
    RouteHScroll->setMaximum(int(total * FramesPerSecond) + 10);
    RouteVScroll->setMaximum(int(PartRows.size()) + 10);
    SuppressChange = false;
    Entries = EntryBackup;
}

// Adds the entries of EntryBackup to the walk, each in a slot the engine hands out. Nothing is
// deleted here, and entries with a Slot below 0 are passed over.
void ScheduleForm::Sch_RecreatePathActions() {
    for (const PathActionEntry& e : EntryBackup)
        if (e.Slot >= 0) {
            const int32_t slot = Qvi_CreatePathAction(EditedWalk);
            Qvi_SetPathAction(EditedWalk, slot, double(e.Time) / CellWidth, e.Part);
        }
}

void ScheduleForm::Sch_DeletePartPathActions(int32_t part) {
    // The index advances only past entries that stay, because erase moves the next one into the
    // freed place.
    for (size_t i = 0; i < Entries.size();) {
        if (Entries[i].Part != part) {
            ++i;
            continue;
        }
        if (Entries[i].Slot >= 0)
            Qvi_DeletePathAction(EditedWalk, Entries[i].Slot);
        Entries.erase(Entries.begin() + long(i));
    }
    WalkModified = true;
}

// ---- Choosing a walk ----------------------------------------------------------------------

void ScheduleForm::WalkNameCombo_Click() {
    if (SuppressChange)
        return;
    stopPreviewIfRunning();
    // The question concerns the walk being left, which EditedWalk still holds here, so saving or
    // discarding has to come before EditedWalk changes.
    if (WalkModified && EditedWalk >= 0) {
        const int32_t answer =
            showMessageBox(QStringLiteral("導線は変更されています。変更を保存しますか？"),
                           QStringLiteral("保存確認"), kYesNoCancel | QV_MB_ICONQUESTION);
        if (answer == QV_IDCANCEL)
            return;
        if (answer == QV_IDYES)
            nameWalk();
        else
            discardWalkChanges();
        WalkModified = false;
    }
    if (WalkNameCombo->currentIndex() < 0 && WalkNameCombo->count() > 0) {
        SuppressChange = true;
        WalkNameCombo->setCurrentIndex(0);
        SuppressChange = false;
    }
    if (WalkNameCombo->currentIndex() < 0) {
        EditedWalk = -1;
        return;
    }
    EditedWalk = WalkNameCombo->currentData().toInt();
    Qvi_SavePath(EditedWalk);
    Sch_LoadPathActions();
    rebuildPointTimes();
    redrawWalkPage();
    WalkModified = false;
    NewWalk = false;
}

// ---- Drawing ------------------------------------------------------------------------------

void ScheduleForm::redrawWalkPage() {
    Sch_DrawRuler();
    drawWalkRow();
    drawGrid();
    drawLabels();
}

namespace {

// The cursor, or the range, of the walk page on one of its pictures.
void drawCursor(TimelinePicture* picture, int32_t cursorX, int32_t cursorY, int32_t rangeStart,
                int32_t rangeEnd, int32_t scroll, int32_t cell, int32_t row) {
    // Positions are walk x values, counted from frame 0, and the scroll is taken off here: with
    // cells of 10 and a scroll of 5, x 120 is drawn at 70. A rangeEnd of 0 or more selects the
    // range, last cell included; otherwise a negative cursorX draws nothing.
    if (rangeEnd >= 0) {
        for (int32_t x = rangeStart; x <= rangeEnd; x += cell)
            picture->xorBox(x - scroll * cell, cursorY, cell, row, kCursorPen);
    } else if (cursorX >= 0) {
        picture->xorBox(cursorX - scroll * cell, cursorY, cell, row, kCursorPen);
    }
}

} // namespace

void ScheduleForm::drawWalkRow() {
    TimelinePicture* p = RoutePicture[0];
    p->clear();
    PlayMarkX = -RowHeight;
    // While an item is dragged its drag box stands in for the cursor.
    if (CursorPicture == 0 && dragItem_ < 0)
        drawCursor(p, CursorX, CursorY, RangeStart, RangeEnd, RouteScroll, CellWidth, RowHeight);
    p->gridLines(CellWidth, RowHeight);
    if (EditedWalk < 0)
        return;
    const bool dragging = DragArmed && dragItem_ >= 0 && CursorPicture == 0;
    auto pen = [&](int32_t k) { return dragging && k == dragItem_ ? kDragPen : kItemPen; };
    if (RouteScroll == 0)
        p->xorBox(0, 0, CellWidth, RowHeight, pen(0));
    // During a range drag the moved times are in PointTimes alone, and reading the engine here
    // would throw them away before the release. A single dragged point is already in the engine,
    // so it survives the rebuild.
    if (dragItem_ != kRangeDrag)
        rebuildPointTimes();
    int32_t lastCell = 0;
    for (size_t k = 1; k < PointTimes.size(); ++k) {
        const int32_t cell = cellOf(PointTimes[k], FramesPerSecond);
        const int32_t x = (cell - RouteScroll) * CellWidth;
        if (x > p->width())
            break;
        // Neighbouring points in one cell get one box, since a second XOR would erase the first:
        // with points in cells 0, 12 and 12 the third is skipped.
        if (x >= 0 && cell != lastCell)
            p->xorBox(x, 0, CellWidth, RowHeight, pen(int32_t(k)));
        lastCell = cell;
    }
}

void ScheduleForm::drawGrid() {
    TimelinePicture* p = RoutePicture[1];
    p->clear();
    if (CursorPicture == 1 && dragItem_ < 0)
        drawCursor(p, CursorX, CursorY, RangeStart, RangeEnd, RouteScroll, CellWidth, RowHeight);
    p->gridLines(CellWidth, RowHeight);
    if (EditedWalk < 0)
        return;
    // RowY counts from the first row of all, so with FirstRow 3 and a RowHeight of 20, 40 is taken
    // off each.
    const int32_t top = (FirstRow - 1) * RowHeight;
    for (size_t i = 0; i < Entries.size(); ++i) {
        const PathActionEntry& e = Entries[i];
        if (e.Time < 0)
            continue;
        const int32_t x =
            int32_t(std::floor(e.Time * FramesPerSecond / CellWidth + 1e-6)) * CellWidth -
            RouteScroll * CellWidth;
        // dragItem_ is a point number in the upper picture and an index into Entries here, so the
        // picture has to be compared as well.
        const bool dragged = DragArmed && dragItem_ == int32_t(i) && CursorPicture == 1;
        p->xorBox(x, e.RowY - top, CellWidth, RowHeight, dragged ? kDragPen : kItemPen);
    }
    for (int32_t r = FirstRow; r <= int32_t(PartRows.size()); ++r)
        Sch_DrawActionSpan(PartRows[r - 1]);
}

// Marks the cells during which the part's action runs. An entry that comes before the running
// action has ended stops it, and the entry after that starts it anew.
void ScheduleForm::Sch_DrawActionSpan(int32_t part) {
    const int32_t model = Qvi_GetPartsModelIndex(part);
    if (model < 0 || Qvi_CheckAction(model) == 1)
        return;
    TimelinePicture* p = RoutePicture[1];
    const int32_t keys = Qvi_GetActionNum(model);
    float last = 0;
    Vector3 l{}, r{}, s{};
    if (keys > 0)
        Qvi_GetActionOffset(model, keys - 1, &last, &l, &r, &s);
    int32_t type = 3;
    int16_t repeat = 1;
    Qvi_GetActionType(model, &type, &repeat);
    // The length of the action in pixels, from the time of its last key: 2 s at 30 frames and
    // cells of 10 are 600, type 2 makes that 1200, and a repeat of 3 then 3600. For a repeat of 0,
    // d is set to reach at least the right edge of the picture.
    double d = double(last) * FramesPerSecond * CellWidth * (type == 2 ? 2 : 1);
    if (repeat != 0)
        d *= repeat;
    else
        d = p->width() + RouteScroll * CellWidth;
    const int32_t top = (FirstRow - 1) * RowHeight;
    const int32_t row = rowOfPart(part);
    if (row == 0)
        return;
    const int32_t y = (row - 1) * RowHeight - top;
    auto cellX = [&](const PathActionEntry& e) {
        return int32_t(std::floor(e.Time * FramesPerSecond / CellWidth + 1e-6)) * CellWidth;
    };
    auto mark = [&](int32_t from, auto keep) {
        // Begins one cell after the entry, so that the entry's own box is not XORed over. Cells
        // left of the picture are stepped over, and the right edge ends the loop.
        for (int32_t x = from + CellWidth; keep(x); x += CellWidth) {
            const int32_t visible = x - RouteScroll * CellWidth;
            if (visible > p->width())
                break;
            if (visible >= 0)
                p->xorBox(visible, y, CellWidth, RowHeight, kSpanPen);
        }
    };
    std::vector<int32_t> mine;
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Part == part && Entries[i].Time >= 0)
            mine.push_back(int32_t(i));
    for (size_t k = 0; k < mine.size(); ++k) {
        const PathActionEntry& e = Entries[mine[k]];
        const double x = double(e.Time) * FramesPerSecond;
        if (x - RouteScroll * CellWidth > p->width())
            break;
        // With d worth 2 s and entries at 0, 1 and 3 s, the entry at 1 s stops the first and the
        // span covers the cells between them; the entry at 3 s then begins a span of its own.
        if (k + 1 < mine.size() && double(Entries[mine[k + 1]].Time) * FramesPerSecond <= x + d) {
            const int32_t stopAt = cellX(Entries[mine[k + 1]]);
            mark(cellX(e), [&](int32_t cx) { return cx < stopAt; });
            ++k; // the entry that stops the action starts no span
        } else {
            mark(cellX(e), [&](int32_t cx) { return cx <= x + d; });
        }
    }
}

void ScheduleForm::drawLabels() {
    TimelinePicture* p = LabelPicture;
    p->clear();
    const int32_t top = (FirstRow - 1) * RowHeight;
    for (int32_t r = FirstRow; r <= int32_t(PartRows.size()); ++r) {
        EngineString name;
        Qvi_GetPartsName(PartRows[r - 1], name.ref());
        p->text(1, (r - 1) * RowHeight - top,
                name.text() + QStringLiteral("(%1)").arg(PartRows[r - 1]));
    }
    // A negative LabelRowY means that no row is chosen. xorBox ends at w - 2, so the extra 2 takes
    // the box to the right edge.
    if (LabelRowY >= 0)
        p->xorBox(0, LabelRowY - top, p->width() + 2, RowHeight, kCursorPen);
    p->gridLines(0, RowHeight);
}

// ---- Mouse and keys -----------------------------------------------------------------------

void ScheduleForm::labelPress(QMouseEvent* event) {
    stopPreviewIfRunning();
    // The press snaps to the top of its row and is then counted from the first row of all: with
    // RowHeight 20 and FirstRow 3, y 25 gives rowTop 20, LabelRowY 60 and row 4.
    const int32_t rowTop = int32_t(event->position().y()) / RowHeight * RowHeight;
    // A chosen label and a cursor on the timelines exclude each other, so cursor and range go
    // here; walkPress does the reverse.
    CursorPicture = -1;
    CursorX = -RowHeight;
    RangeEnd = -10;
    LabelRowY = rowTop + (FirstRow - 1) * RowHeight;
    const int32_t r = LabelRowY / RowHeight + 1;
    const bool onRow = r <= int32_t(PartRows.size());
    if (onRow) {
        EditedPart = PartRows[r - 1];
        Sch_LoadAction();
        readBaseOffset();
    }
    AddMenu->setEnabled(!onRow);
    for (QAction* a : {ViewEditMenu, CutMenu, DeleteMenu, CopyMenu})
        a->setEnabled(onRow);
    ShiftMenu->setEnabled(false);
    drawLabels();
    drawWalkRow();
    drawGrid();
}

void ScheduleForm::walkPress(int index, QMouseEvent* event) {
    stopPreviewIfRunning();
    ShiftDrag = false;
    // b is the left edge of the pressed cell in the picture, d the same cell counted from frame 0.
    // CursorX, RangeStart and RangeEnd hold values like d.
    const int32_t b = int32_t(event->position().x()) / CellWidth * CellWidth;
    const int32_t d = b + RouteScroll * CellWidth;
    if (LabelRowY >= 0) {
        LabelRowY = -10;
        drawLabels();
    }
    // A pending shift takes this press as its target. Disarming the drag keeps the release that
    // follows from writing anything.
    if (ShiftPending) {
        DragArmed = false;
        walkShiftTarget(index, d);
        return;
    }
    if (EditedWalk < 0)
        return;
    // Unlike d, the row is not corrected for scrolling: CursorY is relative to the picture, and
    // FirstRow is added where the part is looked up.
    const int32_t f = index == 0 ? 0 : int32_t(event->position().y()) / RowHeight * RowHeight;
    // CursorX stays as the anchor of the range: from 50, a press at 120 gives 50 to 120, and a
    // further one at 20 gives 20 to 50.
    if ((event->modifiers() & Qt::ShiftModifier) && d != CursorX && CursorPicture >= 0) {
        if (CursorX < 0)
            CursorX = 0;
        RangeStart = std::min(d, CursorX);
        RangeEnd = std::max(d, CursorX);
        AddMenu->setEnabled(false);
        ViewEditMenu->setEnabled(false);
        SelectedCount = Sch_CollectRangeItems();
        CopyMenu->setEnabled(SelectedCount > 0);
        // Point 0 is fixed at time 0, so a range that holds it can be copied but not cut, deleted
        // or shifted.
        const bool movable =
            SelectedCount > 0 && !(CursorPicture == 0 && SelectedItems.front() == 0);
        for (QAction* a : {CutMenu, DeleteMenu, ShiftMenu})
            a->setEnabled(movable);
        drawWalkRow();
        drawGrid();
        return;
    }
    rebuildPointTimes();
    const bool inRange =
        RangeEnd >= 0 && index == CursorPicture && f == CursorY && d >= RangeStart && d <= RangeEnd;
    if (inRange) {
        // A press inside the range drags its items; point 0 never moves.
        if (SelectedCount <= 0) {
            SelectedCount = -1;
            return;
        }
        if (index == 0 && SelectedItems.front() == 0)
            return;
        CursorX = d;
        DragArmed = true;
        dragItem_ = kRangeDrag;
        return;
    }
    RangeEnd = -10;
    // Sch_HitTest is passed the x alone, so picture and row are set before it is called. Its item
    // is a point number in picture 0 and an index into Entries in picture 1.
    CursorPicture = index;
    CursorX = d;
    CursorY = f;
    int32_t item = -1;
    const bool hit = Sch_HitTest(d, item);
    ItemAtCursor = item;
    ViewEditMenu->setEnabled(hit);
    AddMenu->setEnabled(!hit);
    CopyMenu->setEnabled(hit);
    const bool movable = hit && !(index == 0 && item == 0);
    for (QAction* a : {CutMenu, DeleteMenu, ShiftMenu})
        a->setEnabled(movable);
    // The press only arms the drag. dragItem_ stays at -1 until walkMove has moved something, so a
    // plain click still shows the cursor.
    DragArmed = movable;
    dragItem_ = -1;
    if (index == 1) {
        if (hit) {
            EditedPart = Entries[item].Part;
            CurrentEntry = item;
        } else {
            const int32_t r = FirstRow + f / RowHeight;
            EditedPart = r <= int32_t(PartRows.size()) ? PartRows[r - 1] : -1;
        }
    }
    if (SyncMenu->isChecked()) {
        Vector3 eye{}, direction{};
        float fov = 0, bank = 0, distance = 0;
        // Walk x back to seconds: 150 with cells of 10 at 30 frames is 0.5 s.
        Qvi_GetViewByTime(EditedWalk, double(CursorX) / CellWidth / FramesPerSecond, &eye,
                          &direction, &fov, &bank, &distance);
        EngineString name(kCurrentView);
        Qvi_SetView(0, 0, &eye, &direction, &fov, &bank, &distance, name.ref());
        Qvb_RedrawViewGroup(3);
        Qvb_RedrawCameraMarks();
    }
    drawWalkRow();
    drawGrid();
}

void ScheduleForm::walkMove(int index, QMouseEvent* event) {
    if (!DragArmed || index != CursorPicture)
        return;
    const int32_t x =
        std::max(0, int32_t(event->position().x()) / CellWidth + RouteScroll) * CellWidth;
    if (x == CursorX)
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Shift held at one step of the drag counts until the release, because later items may already
    // have moved and then need writing too.
    ShiftDrag = ShiftDrag || shift;
    const int32_t rate = FramesPerSecond;
    if (dragItem_ == kRangeDrag) {
        rangeMove(index, (x - CursorX) / CellWidth, shift);
        return;
    }
    if (ItemAtCursor < 0)
        return;
    if (index == 0) {
        const int32_t k = ItemAtCursor;
        if (k < 1 || k >= int32_t(PointTimes.size()))
            return;
        const int32_t here = cellOf(PointTimes[k], rate);
        // A point stays at least one cell after its predecessor and, without Shift, one before its
        // successor: between cells 10 and 20 it can take 11 to 19.
        int32_t target = std::max(x / CellWidth, cellOf(PointTimes[k - 1], rate) + 1);
        const bool hasNext = k + 1 < int32_t(PointTimes.size());
        if (hasNext && !shift)
            target = std::min(target, cellOf(PointTimes[k + 1], rate) - 1);
        if (target == here)
            return;
        const double moved = double(target - here) / rate;
        // Changing interval k - 1 alone carries the later points along, which is what Shift does;
        // without it interval k takes up the difference. With times 0, 1 and 2, moving point 1 by
        // 0.5 gives intervals 1.5 and 0.5, with Shift 1.5 and 1.
        PointTimes[k] += moved;
        setInterval(k - 1, PointTimes[k] - PointTimes[k - 1]);
        if (shift) {
            for (size_t j = size_t(k) + 1; j < PointTimes.size(); ++j)
                PointTimes[j] += moved;
        } else if (hasNext) {
            setInterval(k, PointTimes[k + 1] - PointTimes[k]);
        }
        CursorX = target * CellWidth;
        dragItem_ = k;
        WalkModified = true;
        drawWalkRow();
        return;
    }
    // An entry is limited by its neighbours in the same part only. The new times stay in Entries
    // until walkRelease writes them to the engine.
    const int32_t i = ItemAtCursor;
    const int32_t prev = Sch_NextEntryOfPart(i, -1), next = Sch_NextEntryOfPart(i, 1);
    auto cellXOf = [&](int32_t j) {
        return int32_t(std::floor(Entries[j].Time * rate / CellWidth + 1e-6)) * CellWidth;
    };
    int32_t target = x;
    if (prev >= 0)
        target = std::max(target, cellXOf(prev) + CellWidth);
    if (next >= 0 && !shift)
        target = std::min(target, cellXOf(next) - CellWidth);
    if (target == CursorX)
        return;
    // Taken before Entries[i].Time changes, since cellXOf reads it. Pixels divided by the frame
    // rate give the unit of Time: 30 pixels at 30 frames are 1, or 0.1 s with cells of 10.
    const float moved = float(target - cellXOf(i)) / rate;
    Entries[i].Time = float(target) / rate;
    if (shift)
        for (int32_t j = Sch_NextEntryOfPart(i, 1); j >= 0; j = Sch_NextEntryOfPart(j, 1))
            Entries[j].Time += moved;
    CursorX = target;
    dragItem_ = i;
    WalkModified = true;
    drawGrid();
}

// The items of the range move by whole cells, in PointTimes or Entries only until the release;
// with Shift the later points, or the later entries of the part, move along.
void ScheduleForm::rangeMove(int index, int32_t cells, bool shift) {
    const int32_t rate = FramesPerSecond;
    // SelectedItems has to be in ascending order, because only its first and last item are checked
    // against their neighbours. In the point row first is at least 1, as walkPress starts no drag
    // with point 0, so first - 1 is valid.
    const int32_t first = SelectedItems.front(), last = SelectedItems.back();
    if (index == 0) {
        const int32_t n = int32_t(PointTimes.size());
        // With the first item in cell 10 and the point before it in cell 6, cells cannot go below
        // -3.
        cells = std::max(cells,
                         cellOf(PointTimes[first - 1], rate) + 1 - cellOf(PointTimes[first], rate));
        if (last + 1 < n && !shift)
            cells = std::min(cells, cellOf(PointTimes[last + 1], rate) - 1 -
                                        cellOf(PointTimes[last], rate));
        if (cells == 0)
            return;
        for (int32_t k = first; k <= (shift ? n - 1 : last); ++k)
            PointTimes[k] += double(cells) / rate;
    } else {
        auto cellX = [&](int32_t j) {
            return int32_t(std::floor(Entries[j].Time * rate / CellWidth + 1e-6)) * CellWidth;
        };
        const int32_t prev = Sch_NextEntryOfPart(first, -1), next = Sch_NextEntryOfPart(last, 1);
        cells =
            std::max(cells, ((prev >= 0 ? cellX(prev) + CellWidth : 0) - cellX(first)) / CellWidth);
        if (next >= 0 && !shift)
            cells = std::min(cells, (cellX(next) - CellWidth - cellX(last)) / CellWidth);
        if (cells == 0)
            return;
        const float moved = float(cells * CellWidth) / rate;
        for (int32_t i : SelectedItems)
            Entries[i].Time += moved;
        if (shift)
            for (int32_t j = next; j >= 0; j = Sch_NextEntryOfPart(j, 1))
                Entries[j].Time += moved;
    }
    // Range and reference cell follow by the step really made, so the next move is measured
    // correctly even if a limit cut this one short.
    RangeStart += cells * CellWidth;
    RangeEnd += cells * CellWidth;
    CursorX += cells * CellWidth;
    WalkModified = true;
    if (index == 0)
        drawWalkRow();
    else
        drawGrid();
}

void ScheduleForm::walkRelease(int index, QMouseEvent* event) {
    if (!DragArmed)
        return;
    // The pointer may have moved on since the last move event, so the release counts as one more
    // move.
    walkMove(index, event);
    if (dragItem_ == kRangeDrag) {
        const bool shift = ShiftDrag || (event->modifiers() & Qt::ShiftModifier);
        if (index == 0) {
            // Each moved point rewrites the interval before it, and the one after the last is set
            // as well. Times 0, 1, 2, 3 with points 1 and 2 moved by 0.5 give intervals 1.5, 1 and
            // 0.5; with Shift point 3 has moved too, and the last interval stays 1.
            for (int32_t k : SelectedItems)
                setInterval(k - 1, PointTimes[k] - PointTimes[k - 1]);
            const int32_t last = SelectedItems.back();
            if (last + 1 < int32_t(PointTimes.size()))
                setInterval(last, PointTimes[last + 1] - PointTimes[last]);
        } else {
            std::vector<int32_t> written = SelectedItems;
            if (shift)
                for (int32_t j = Sch_NextEntryOfPart(SelectedItems.back(), 1); j >= 0;
                     j = Sch_NextEntryOfPart(j, 1))
                    written.push_back(j);
            for (int32_t i : written)
                if (Entries[i].Slot >= 0)
                    Qvi_SetPathAction(EditedWalk, Entries[i].Slot,
                                      double(Entries[i].Time) / CellWidth, Entries[i].Part);
        }
        // The drag state ends before drawing, so that drawWalkRow reads PointTimes from the engine
        // again and the cursor shows.
        DragArmed = false;
        dragItem_ = -1;
        drawWalkRow();
        drawGrid();
        return;
    }
    if (index == 1 && ItemAtCursor >= 0) {
        const bool shift = ShiftDrag || (event->modifiers() & Qt::ShiftModifier);
        PathActionEntry& e = Entries[ItemAtCursor];
        // CursorX is in pixels and needs both divisions, 150 / 10 / 30 = 0.5 s, whereas Time holds
        // no frame rate, 5 / 10 = 0.5 s. Points need nothing here, as walkMove wrote their
        // intervals at each step.
        if (e.Slot >= 0)
            Qvi_SetPathAction(EditedWalk, e.Slot, double(CursorX) / CellWidth / FramesPerSecond,
                              e.Part);
        if (shift)
            for (int32_t j = Sch_NextEntryOfPart(ItemAtCursor, 1); j >= 0;
                 j = Sch_NextEntryOfPart(j, 1))
                if (Entries[j].Slot >= 0)
                    Qvi_SetPathAction(EditedWalk, Entries[j].Slot,
                                      double(Entries[j].Time) / CellWidth, Entries[j].Part);
    }
    DragArmed = false;
    dragItem_ = -1;
    drawWalkRow();
    drawGrid();
}

bool ScheduleForm::walkKey(int index, QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        if (DeleteMenu->isEnabled())
            DeleteMenu_Click();
        return true;
    }
    if (index < 0 || CursorPicture < 0 || CursorX < 0)
        return false;
    TimelinePicture* p = RoutePicture[CursorPicture];
    switch (event->key()) {
    case Qt::Key_Left:
        if (CursorX > 0)
            CursorX -= CellWidth;
        break;
    case Qt::Key_Right:
        // The cursor stops at the last cell in sight, as the keys do not scroll: with a width of
        // 200, cells of 10 and a scroll of 5 that is 240.
        if (CursorX - RouteScroll * CellWidth < p->width() - CellWidth)
            CursorX += CellWidth;
        break;
    case Qt::Key_Up:
        if (CursorPicture == 1 && CursorY >= RowHeight)
            CursorY -= RowHeight;
        break;
    case Qt::Key_Down:
        if (CursorPicture == 1 && CursorY + 2 * RowHeight <= p->height())
            CursorY += RowHeight;
        break;
    default:
        return false;
    }
    RangeEnd = -10;
    drawWalkRow();
    drawGrid();
    return true;
}

void ScheduleForm::walkShiftTarget(int index, int32_t d) {
    statusBar()->clearMessage();
    const double g = double(d) / CellWidth / FramesPerSecond;
    const double frame = 1.0 / FramesPerSecond;
    const bool range = RangeEnd >= 0 && SelectedCount > 0;
    const double offset = 0;
    auto refuse = [this] {
        statusBar()->showMessage(QStringLiteral("１つ前のキーよりも左にはシフトできません"));
    };
    if (CursorPicture == 0 && index == 0) {
        rebuildPointTimes();
        const int32_t first = range ? SelectedItems.front() : ItemAtCursor;
        if (first < 1)
            return;
        // The pressed cell takes the place of the range's left edge, and the first item keeps its
        // distance from it: a range from 1.0 s with its first item at 1.2 s, sent to 2.0 s, puts
        // that item at 2.2 s.
        const double shiftTo =
            range ? g + (PointTimes[first] - double(RangeStart) / CellWidth / FramesPerSecond)
                  : g + offset;
        // At least one frame must remain to the point before; the 1e-9 lets a target exactly one
        // frame away pass despite rounding.
        if (shiftTo < PointTimes[first - 1] + frame - 1e-9) {
            refuse();
            return;
        }
        // One interval is enough: the later points are counted from this one and shift with it.
        setInterval(first - 1, shiftTo - PointTimes[first - 1]);
        rebuildPointTimes();
    } else if (CursorPicture == 1 && index == 1) {
        const int32_t first = range ? SelectedItems.front() : ItemAtCursor;
        if (first < 0)
            return;
        const double start = double(Entries[first].Time) / CellWidth;
        const double shiftTo =
            range ? g + (start - double(RangeStart) / CellWidth / FramesPerSecond) : g;
        const int32_t prev = Sch_NextEntryOfPart(first, -1);
        if ((prev >= 0 && shiftTo < double(Entries[prev].Time) / CellWidth + frame - 1e-9) ||
            shiftTo < 0) {
            refuse();
            return;
        }
        const float moved = float((shiftTo - start) * CellWidth);
        // Runs from the first item to the part's last entry, so entries behind the range shift
        // too, as in the point row.
        for (int32_t j = first; j >= 0; j = Sch_NextEntryOfPart(j, 1)) {
            Entries[j].Time += moved;
            if (Entries[j].Slot >= 0)
                Qvi_SetPathAction(EditedWalk, Entries[j].Slot, double(Entries[j].Time) / CellWidth,
                                  Entries[j].Part);
        }
    } else {
        // Source and target must be on the same picture. After a refusal ShiftPending stays set,
        // so the next press is taken as a target again.
        refuse();
        return;
    }
    if (!range)
        CursorX = d;
    WalkModified = true;
    ShiftPending = false;
    drawWalkRow();
    drawGrid();
}

// ---- Editing a point's view or a row's action ---------------------------------------------

void ScheduleForm::ViewEditMenu_Click() {
    stopPreviewIfRunning();
    if (CurrentTab == 1 || EditedWalk < 0)
        return;
    if (CursorPicture == 0) {
        int32_t point = -1;
        Sch_HitTest(CursorX, point);
        CommonHost* main = commonHost();
        if (!main || point < 0)
            return;
        main->setItemEnabled("ViewNumericSetMenu", -1, false);
        CameraDialogKind = 2;
        Qvi_SetCameraMode(1);
        // These stay disabled while the dialog is open; the HideWatcher below enables them again.
        for (QWidget* w : {static_cast<QWidget*>(OKCmd), static_cast<QWidget*>(CancelCmd)})
            w->setEnabled(false);
        DeleteAll->setEnabled(false);
        Viw_EasyForm* dialog = Viw_ShowEasyForm(main);
        dialog->ShowForm(EditedWalk, point);
        connect(dialog->okCmd(), &QPushButton::clicked, this, [this] { SetViewParamater(); });
        // The dialog hides itself when it closes by OK, Cancel or its close box.
        dialog->installEventFilter(new HideWatcher(dialog, [editor = QPointer(this)] {
            // QPointer turns null if the editor is destroyed before the dialog hides.
            if (!editor)
                return;
            editor->OKCmd->setEnabled(true);
            editor->CancelCmd->setEnabled(true);
            editor->DeleteAll->setEnabled(true);
        }));
        Qvb_EraseCameraMarks();
        Qvb_ApplyUiState(UiMode::ViewpointDialog);
        Qvb_RedrawViews();
        return;
    }
    int32_t part = -1;
    if (CursorPicture == 1) {
        int32_t entry = -1;
        CurrentEntry = Sch_HitTest(CursorX, entry) ? entry : -1;
        // Where the cursor is on no entry, SelectionState.parts gives the part, with a negative
        // value raised to 0.
        part = CurrentEntry >= 0 ? Entries[CurrentEntry].Part : std::max(0, SelectionState.parts);
    } else if (LabelRowY >= 0) {
        const int32_t r = LabelRowY / RowHeight + 1;
        if (r > int32_t(PartRows.size()))
            return;
        part = PartRows[r - 1];
    } else {
        return;
    }
    EditedPart = part;
    showActionTabWhenNeeded();
    pages->setCurrentIndex(1);
    ScheduleTab->setCurrentIndex(1);
    ScheduleTab_Click(1);
}

// Writes the current view into the point under the cursor. AddMenu is enabled where a press hit no
// item, so the adding comes first and the hit test after it looks for the point; if it finds none,
// no view is written.
void ScheduleForm::SetViewParamater() {
    if (CursorPicture != 0 || EditedWalk < 0)
        return;
    if (AddMenu->isEnabled())
        AddMenu_Click();
    int32_t point = -1;
    if (Sch_HitTest(CursorX, point) && point >= 0) {
        Vector3 eye{}, direction{};
        float fov = 0, bank = 0, distance = 0;
        Qvi_GetView(0, 0, &eye, &direction, &fov, &bank, &distance, nullptr);
        EngineString name(WalkNameCombo->currentText());
        Qvi_SetView(EditedWalk, point, &eye, &direction, &fov, &bank, &distance, name.ref());
        WalkModified = true;
    }
    if (RouteDisplay)
        Qvb_RedrawViewGroup(4);
}

void SetViewParamater() {
    if (ScheduleForm* form = ScheduleForm::current())
        form->SetViewParamater();
}

void ScheduleForm::RouteDisplayMenu_Click() {
    if (EditedWalk < 0) {
        // A checkable action toggles itself when clicked, so without a walk the check mark is put
        // back to the real state.
        RouteDisplayMenu->setChecked(RouteDisplay);
        return;
    }
    RouteDisplay = !RouteDisplay;
    RouteDisplayMenu->setChecked(RouteDisplay);
    Qvb_RedrawViewGroup(4);
}

// Draws the walk's eye points as a curve. The positions are collected first because each segment
// call gets the whole array and the number of its segment; n points make n - 1 segments, so fewer
// than two draw none.
void ScheduleForm::drawRoute(int view, QPainter& painter) {
    if (!RouteDisplay || EditedWalk < 0 || view < 0 || view > 2)
        return;
    const int32_t n = pointCount();
    std::vector<Vector3> eyes(size_t(std::max(0, n)));
    for (int32_t k = 0; k < n; ++k) {
        Vector3 direction{};
        float fov = 0, bank = 0, distance = 0;
        Qvi_GetView(EditedWalk, k, &eyes[k], &direction, &fov, &bank, &distance, nullptr);
    }
    painter.save();
    // By XOR the pen shows on white as (95, 95, 175) and on black as itself; save and restore keep
    // this mode out of the caller's later drawing.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QColor(160, 160, 80));
    for (int32_t i = 0; i + 1 < n; ++i)
        Qvb_DrawPathSegment(painter, view, 5, eyes.data(), n, i);
    painter.restore();
}
