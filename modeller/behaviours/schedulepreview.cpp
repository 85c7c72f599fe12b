// The schedule editor's preview: the walk from the cursor's time on, with its path actions and
// sensors, or the edited part's action once; a black marker runs along the tab's timeline.
// Preview time comes from the engine clock, so the 1 ms timer does not set the speed.
#include "scheduleform.h"

#include "scheduletimeline.h"

#include "common/mainstate.h"
#include "common/redraw.h"
#include "settings/enginetext.h"
#include "walk/walkstate.h"

#include <QAction>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Gives the engine's current time in seconds; both the preview start and each tick read it here,
// so their difference is the elapsed time.
double clockNow() {
    double now = 0;
    Qvi_GetCurrentTime(&now);
    return now;
}

// Folds a time into the action's back-and-forth period 2L; nothing to fold when L is not above
// 0 (all keys at time 0), which would otherwise never end.
double foldPeriod(double t, double last) {
    if (last <= 0)
        return t;
    // With last = 3, a time of 7.5 folds to 1.5, while exactly 6 is kept as it is.
    return t > 2 * last ? std::fmod(t, 2 * last) : t;
}

} // namespace

// Works as a toggle: a running preview is stopped, otherwise the current tab's preview is started.
// The walk starts only with an edited walk, the action only with a part and at least two keys.
void ScheduleForm::PreviewCmd_Click() {
    if (Previewing) {
        if (CurrentTab == 1) {
            stopActionPreviewAt();
            return;
        }
        Previewing = false;
        // The marker is drawn by XOR, so drawing the same box again at the same place erases it.
        // PlayMarkX equal to -RowHeight means that no marker is on the picture, and drawing then
        // would leave one behind.
        if (PlayMarkX != -RowHeight)
            RoutePicture[0]->xorBox(PlayMarkX, 0, CellWidth, RoutePicture[0]->height() + 1,
                                    kMarkerPen);
        PlayMarkX = -RowHeight;
        PreviewCmd->setText(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
        PlayTimer.stop();
        return;
    }
    if (CurrentTab == 0) {
        if (EditedWalk < 0)
            return;
        RouteScroll = 0;
        Sch_DrawRuler();
        drawWalkRow();
        drawGrid();
        SuppressChange = true;
        RouteHScroll->setValue(0);
        SuppressChange = false;
        // Makes the first walk tick set up the path actions and run the sensor check with its
        // first-time flag; that tick then clears it.
        FirstSensorTest = 1;
        Previewing = true;
        PreviewCmd->setText(QStringLiteral("ｽﾄｯﾌﾟ"));
        PreviewStart = clockNow();
        // Moving the start back makes the walk begin at the cursor: CursorX 80 with 8-pixel cells
        // at 4 frames per second is cell 10, so the first tick sees about 2.5 seconds. A negative
        // CursorX starts the walk at 0.
        if (CursorX >= 0)
            PreviewStart -= double(CursorX) / CellWidth / FramesPerSecond;
        PlayTimer.start();
        return;
    }
    if (Keys.size() < 2 || EditedPart == -1)
        return;
    ActionCursorX = ActionRangeEnd = -RowHeight;
    const double last = Keys.back().time;
    // In this state the ticks run the marker back from the last key, so the end of the timeline is
    // scrolled into sight: a last key at 30 seconds is cell 120 at 4 frames per second, and with
    // 50 cells visible the scroll becomes 70.
    if (ActionType == 3 && Qvi_GetActionStatus(EditedPart) == 2)
        ActionScroll =
            std::max(0, int(last * FramesPerSecond) - ActionPicture->width() / CellWidth);
    else
        ActionScroll = 0;
    Sch_DrawRuler();
    drawActionLine();
    SuppressChange = true;
    ActionHScroll->setValue(ActionScroll);
    SuppressChange = false;
    Qvi_SetPartsOffset(EditedPart, &PartBaseOffset[0], &PartBaseOffset[1], &PartBaseOffset[2]);
    Sch_WriteAction();
    Qvi_SetCurrentTime();
    Qvi_QueAction(EditedPart);
    Previewing = true;
    PreviewCmd->setText(QStringLiteral("ｽﾄｯﾌﾟ"));
    PreviewStart = clockNow();
    PlayTimer.start();
}

void ScheduleForm::PlayTimer_Timer() {
    if (!Previewing) {
        PlayTimer.stop();
        return;
    }
    if (CurrentTab == 0)
        previewTickWalk();
    else
        previewTickAction();
}

void ScheduleForm::previewTickWalk() {
    if (EditedWalk < 0)
        return;
    TimelinePicture* p = RoutePicture[0];
    const double t = clockNow() - PreviewStart;
    const int h = p->height() + 1;
    // The old marker must go before PlayMarkX changes, since only its old position can erase it.
    if (PlayMarkX != -RowHeight)
        p->xorBox(PlayMarkX, 0, CellWidth, h, kMarkerPen);
    const int32_t frame = int32_t(std::floor(t * FramesPerSecond));
    PlayMarkX = (frame - RouteScroll) * CellWidth;
    if (PlayMarkX > p->width()) {
        RouteScroll = frame;
        SuppressChange = true;
        // A scroll bar clamps its value to the maximum, so the range has to grow before the value
        // is set.
        if (RouteScroll >= RouteHScroll->maximum())
            RouteHScroll->setMaximum(RouteScroll + 10);
        RouteHScroll->setValue(RouteScroll);
        SuppressChange = false;
        Sch_DrawRuler();
        drawWalkRow();
        drawGrid();
        PlayMarkX = 0;
    }
    p->xorBox(PlayMarkX, 0, CellWidth, h, kMarkerPen);
    double total = 0;
    Qvi_GetPathTime(EditedWalk, &total);
    if (t < total) {
        Vector3 eye{}, direction{};
        float fov = 0, bank = 0, distance = 0;
        Qvi_GetViewByTime(EditedWalk, t, &eye, &direction, &fov, &bank, &distance);
        Qvi_DealWithPathAction(EditedWalk, t);
        EngineString name(QStringLiteral("現在の視点"));
        Qvi_SetView(0, 0, &eye, &direction, &fov, &bank, &distance, name.ref());
        Qvi_SetCurrentTime();
        Qvb_RedrawViewGroup(3);
        Qvi_CheckSensor(CurrentLayerPart, &eye, FirstSensorTest);
        // Only the first tick comes here: the path actions are set up, the sensors are checked
        // once more with the flag still 1, and later ticks pass 0.
        if (FirstSensorTest == 1) {
            Qvi_SetupPathAction(EditedWalk);
            Qvi_CheckSensor(CurrentLayerPart, &eye, 1);
            FirstSensorTest = 0;
        }
    } else {
        Qvi_StopAction(0);
        // This tick has already drawn the marker at this place, so the second drawing removes it.
        p->xorBox(PlayMarkX, 0, CellWidth, h, kMarkerPen);
        PlayMarkX = -RowHeight;
        Previewing = false;
        PreviewCmd->setText(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
        PlayTimer.stop();
    }
    Qvb_RedrawCameraMarks();
}

void ScheduleForm::previewTickAction() {
    TimelinePicture* p = ActionPicture;
    const int h = p->height() + 1;
    Qvi_SetCurrentTime();
    const int32_t moving = Qvb_RedrawView(3);
    const double last = Keys.empty() ? 0 : Keys.back().time;
    const int32_t rate = FramesPerSecond;
    // A redraw result below 1 is taken as the end of the action.
    if (moving < 1) {
        if (PlayMarkX != -RowHeight)
            p->xorBox(PlayMarkX, 0, CellWidth, h, kMarkerPen);
        PlayMarkX = -RowHeight;
        PlayTimer.stop();
        Previewing = false;
        PreviewCmd->setText(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
        const int32_t status = Qvi_GetActionStatus(EditedPart);
        // Previewing is already false, so stopActionPreviewAt keeps this cursor instead of working
        // one out from the clock. Status 2 puts it on the last key's cell, any other on the first
        // cell.
        ActionCursorX = status == 2 ? int32_t(std::trunc(last * rate)) * CellWidth : 0;
        stopActionPreviewAt();
        return;
    }
    if (PlayMarkX != -RowHeight)
        p->xorBox(PlayMarkX, 0, CellWidth, h, kMarkerPen);
    double t = foldPeriod(clockNow() - PreviewStart, last);
    // Type 1 starts again from the first key on each pass: with last = 3, a folded time of 4
    // becomes 1.
    if (ActionType == 1 && last > 0 && t > last)
        t -= last;
    int32_t x;
    bool forward = true;
    // Type 2 runs back in the second half of the period: with last = 3, time 4 shows the marker at
    // 2 seconds. The other types take their direction from the engine's action status.
    if (ActionType == 2 && t >= last) {
        x = int32_t(std::floor((2 * last - t) * rate)) * CellWidth;
        forward = false;
    } else if (Qvi_GetActionStatus(EditedPart) == 1) {
        x = int32_t(std::floor(t * rate)) * CellWidth;
    } else {
        x = int32_t(std::floor((last - t) * rate)) * CellWidth;
        forward = false;
    }
    // Up to here x counts from time 0; PlayMarkX is relative to the scrolled picture, whereas
    // ActionCursorX stays unscrolled.
    x -= ActionScroll * CellWidth;
    if (forward && x > p->width()) {
        ActionScroll = int32_t(std::floor(t * rate));
        SuppressChange = true;
        if (ActionScroll >= ActionHScroll->maximum())
            ActionHScroll->setMaximum(ActionScroll + 10);
        ActionHScroll->setValue(ActionScroll);
        SuppressChange = false;
        drawActionLine();
        return;
    }
    if (!forward && x < 0) {
        // Going backwards, the page turns so that the current frame lands at the right edge: x =
        // -8 with scroll 70 is cell 69, and with 50 cells visible the new scroll is 19.
        ActionScroll = std::max(0, (x / CellWidth + ActionScroll) - p->width() / CellWidth);
        SuppressChange = true;
        ActionHScroll->setValue(ActionScroll);
        SuppressChange = false;
        drawActionLine();
        return;
    }
    PlayMarkX = x;
    p->xorBox(PlayMarkX, 0, CellWidth, h, kMarkerPen);
}

// Stops the action preview with the cursor where the action stands (the preview time folded
// into one back-and-forth period), and leaves the part standing there.
void ScheduleForm::stopActionPreviewAt() {
    const double last = Keys.empty() ? 0 : Keys.back().time;
    if (Previewing) {
        double t = foldPeriod(clockNow() - PreviewStart, last);
        if (last > 0 && t > last)
            t = 2 * last - t;
        ActionCursorX = int32_t(std::trunc(t * FramesPerSecond)) * CellWidth;
    }
    Sch_StopActionPreview();
    PlayMarkX = -RowHeight;
    int32_t index = -1;
    const bool hit = Sch_HitTest(ActionCursorX, index);
    AddMenu->setEnabled(!hit);
    CopyMenu->setEnabled(hit);
    // The first key can be copied but not cut, deleted or shifted, nor pasted over; its value
    // boxes stay disabled too.
    for (QAction* a : {CutMenu, DeleteMenu, ShiftMenu})
        a->setEnabled(hit && index > 0);
    PasteMenu->setEnabled(ClipKeyCount != -1 && !(hit && index == 0));
    Sch_SelectKey(index);
    Sch_ShowKey(hit && index > 0);
    drawActionLine();
    // The part is now placed by hand: the offset at the cursor's time is read from the model's
    // action, combined with the part's base offset and set on the part. A cursor at 64 with
    // 8-pixel cells and 4 frames per second asks for 2 seconds.
    Qvi_NeglectActionOffset(EditedPart);
    Vector3 l{}, r{}, s{1, 1, 1};
    Qvi_GetActionOffsetByTime(EditedModel, double(ActionCursorX) / CellWidth / FramesPerSecond, &l,
                              &r, &s);
    Sch_ApplyBaseOffset(l, r, s);
    Qvi_SetPartsOffset(EditedPart, &l, &r, &s);
    Qvb_RedrawViewGroup(5);
}
