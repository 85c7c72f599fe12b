/*
 * Turns mouse, keyboard and text box input into edits of the profile. Press, move and release work
 * as one sequence held in state fields: a zoom pick comes first, then a running rotation or arc
 * pick, then dragging a point, a selection band or a selected group. Positions arrive in profile
 * units and are compared directly with the points. Rotation and arc picks outlast the mouse button
 * and end by double click, Enter or Escape. The event filter serves the picture and the text
 * boxes, and boxChecking_ keeps their checks from nesting.
 */
#include "editform.h"

#include "editformwork.h"

#include "common/cursors.h"
#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/numericinput.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>

using namespace editwork;

// ---- Mouse --------------------------------------------------------------------------------

void Mdl_EditForm::pictureMousePress(QPointF position, Qt::MouseButton mouse,
                                     Qt::KeyboardModifiers modifiers) {
    const PointD p = pd(position);
    const bool leftOrMiddle = mouse == Qt::LeftButton || mouse == Qt::MiddleButton;
    if (zoomPick_ != 0) {
        // Another button cancels the zoom. Otherwise the band starts: state 1 means anchored with
        // nothing drawn, 2 means a band is on screen and must be removed before it changes.
        if (!leftOrMiddle) {
            zoomPick_ = bandState_ = 0;
            picture_->setCursor(Qt::ArrowCursor);
            return;
        }
        bandState_ = 1;
        bandAnchor_ = bandCorner_ = p;
        return;
    }
    // A running pick takes all clicks, so the selection its chord was taken from cannot be changed
    // by the mouse meanwhile.
    if (rotatePick_ != 0) {
        if (leftOrMiddle)
            handlePress(p);
        return;
    }
    if (arcPick_ != 0) {
        if (leftOrMiddle)
            moveArcCentre(p);
        return;
    }
    if (!leftOrMiddle)
        return;
    const int a = hitProfilePoint(editPoints_, ProfileCount, float(p.x), float(p.y), tolerance());
    // Saved once at the press. The moves that follow save nothing, so a whole drag is undone in
    // one step.
    saveUndo();
    if (a < 0) {
        const int segment =
            hitProfileSegment(editPoints_, ProfileCount, float(p.x), float(p.y), tolerance());
        clearSelection();
        // In add mode a press on a segment puts a new point there, which can be dragged at once.
        // The old segment is removed before the insertion and both halves are drawn after it:
        // segment 2 becomes segments 2 and 3, with the new point at index 3.
        if (segment >= 0 && addMode_ == -1) {
            pointDrag_ = 1;
            drawSegment(segment);
            insertPoint(segment + 1, pointAt(position));
            drawSegment(segment);
            drawSegment(segment + 1);
            currentPoint_ = int16_t(segment + 1);
            // insertPoint recorded the marker as black, so it is first drawn black. refreshMarks
            // then turns it red as the current point; without this drawing it would try to remove
            // a mark that is not there.
            drawMark(currentPoint_, false);
            refreshMarks();
            Shp_ShowPointPanel(currentPoint_);
            dragOrigin_ = editPoints_[currentPoint_];
        } else if (segment < 0) {
            // A press away from points and segments starts a selection band.
            bandState_ = 1;
            bandAnchor_ = bandCorner_ = p;
        }
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        selectionMode_ = 1;
        // The current point joins the group too, so a Shift click on a second point selects both.
        pointSelected_[currentPoint_] = 1;
        pointSelected_[a] = 1;
        refreshMarks();
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        selectionMode_ = 1;
        // The current point is selected before the clicked one is toggled, so Ctrl on the current
        // point itself takes it out. Afterwards the last selected point becomes current. If none
        // is left, index 1 is used, or 0 in a profile of one point.
        pointSelected_[currentPoint_] = 1;
        pointSelected_[a] = pointSelected_[a] == 1 ? 0 : 1;
        const std::vector<int> selected = selectedIndexes();
        if (selected.empty()) {
            selectionMode_ = 0;
            currentPoint_ = int16_t(std::min(1, ProfileCount - 1));
        } else {
            currentPoint_ = int16_t(selected.back());
        }
        refreshMarks();
        return;
    }
    // A press on a member of the group keeps the selection and starts dragging it; mode 2 lasts
    // until the button is released.
    if (selectionMode_ > 0 && pointSelected_[a] == 1) {
        currentPoint_ = int16_t(a);
        selectionMode_ = 2;
        refreshMarks();
        return;
    }
    for (int i = 0; i < ProfileCount; ++i)
        pointSelected_[i] = 0;
    selectionMode_ = 0;
    pointDrag_ = 1;
    currentPoint_ = int16_t(a);
    refreshMarks();
    Shp_ShowPointPanel(a);
    // Kept so that the release can put the point back if it ends outside the view.
    dragOrigin_ = editPoints_[a];
}

void Mdl_EditForm::pictureMouseMove(QPointF position) {
    const PointD p = pd(position);
    if (zoomPick_ == 1)
        picture_->setCursor(loadCursorFile(ImageFolder + QStringLiteral("zoomin.ico")));
    else if (zoomPick_ == -1)
        picture_->setCursor(loadCursorFile(ImageFolder + QStringLiteral("zoomout.ico")));
    else
        picture_->setCursor(Qt::ArrowCursor);
    if (rotatePick_ != 0) {
        handleMove(p);
        return;
    }
    if (arcPick_ != 0) {
        moveArcCentre(p);
        return;
    }
    if (zoomPick_ != 0) {
        if (bandState_ == 0)
            return;
        // The old band must be removed with its stored corner before a new corner is worked out.
        if (bandState_ == 2)
            drawBand(bandAnchor_, bandCorner_);
        PointD corner = p;
        const double h = std::fabs(corner.x - bandAnchor_.x);
        const double v = std::fabs(corner.y - bandAnchor_.y);
        // The shorter side sets the size, which makes the band square. From anchor (0, 0) to
        // pointer (3, -1) the corner becomes (1, -1).
        if (h > v)
            corner.x = bandAnchor_.x + (corner.x > bandAnchor_.x ? v : -v);
        else
            corner.y = bandAnchor_.y + (corner.y > bandAnchor_.y ? h : -h);
        bandState_ = 1;
        if (corner.x != bandAnchor_.x || corner.y != bandAnchor_.y) {
            drawBand(bandAnchor_, corner);
            bandCorner_ = corner;
            bandState_ = 2;
        }
        return;
    }
    if (pointDrag_ == 1) {
        ProfilePoint to = pointAt(position);
        if (snapOn())
            to = snapped(to);
        movePointDrawn(currentPoint_, to);
        Shp_ShowPointPanel(currentPoint_);
    }
    if (bandState_ > 0) {
        if (bandState_ == 2)
            drawBand(bandAnchor_, bandCorner_);
        bandState_ = 1;
        if (p.x != bandAnchor_.x || p.y != bandAnchor_.y) {
            drawBand(bandAnchor_, p);
            bandCorner_ = p;
            bandState_ = 2;
        }
    }
    if (selectionMode_ == 2) {
        const ProfilePoint to = snapped(pointAt(position));
        // The offset is taken before the loop, because the loop moves the current point as well.
        // That point lands on a grid node, and the others keep their distance from it.
        const float ox = to.x - editPoints_[currentPoint_].x;
        const float oy = to.y - editPoints_[currentPoint_].y;
        for (int i : selectedIndexes())
            movePointDrawn(i, {editPoints_[i].x + ox, editPoints_[i].y + oy});
        Shp_ShowPointPanel(currentPoint_);
    }
}

void Mdl_EditForm::pictureMouseRelease(QPointF position) {
    const PointD p = pd(position);
    // A release without a press before it finds bandState_ at 0 and leaves the zoom pick waiting.
    if (zoomPick_ != 0) {
        if (bandState_ > 0)
            zoomRelease(p);
        return;
    }
    setOpenCommandsEnabled();
    if (rotatePick_ != 0 || arcPick_ != 0)
        return;
    if (pointDrag_ == 1) {
        // The height is negative, so top + height is the lower edge. A point exactly on an edge
        // counts as outside.
        const bool outside = p.x >= view_.left + view_.width || p.x <= view_.left ||
                             p.y >= view_.top || p.y <= view_.top + view_.height;
        if (outside) {
            // Both arrays take the point where it was picked, unsnapped.
            status(QStringLiteral("指定された座標は不正です。"));
            movePointDrawn(currentPoint_, dragOrigin_);
        } else {
            ProfilePoint to = pointAt(position);
            if (snapOn())
                to = snapped(to);
            movePointDrawn(currentPoint_, to);
        }
        pointDrag_ = 0;
        Shp_ShowPointPanel(currentPoint_);
        // A plain drag leaves a single point selected, too few for rotating or arranging.
        setRotateArrangeEnabled(false);
    }
    if (bandState_ > 0) {
        bandState_ = 0;
        drawBand(bandAnchor_, bandCorner_);
        // The band may have been drawn in any direction, so its corners are sorted first. More
        // than one point inside enables the rotate and arrange commands.
        const double left = std::min(bandAnchor_.x, p.x), right = std::max(bandAnchor_.x, p.x);
        const double bottom = std::min(bandAnchor_.y, p.y), top = std::max(bandAnchor_.y, p.y);
        const int inside = selectPointsInBox(profileEdit(), left, right, bottom, top);
        refreshMarks();
        Shp_ShowPointPanel(currentPoint_);
        setRotateArrangeEnabled(inside > 1);
    }
    // The group drag is over, but the group stays selected.
    if (selectionMode_ == 2)
        selectionMode_ = 1;
}

// Confirms the running pick. Just one can be running, since Shp_PrepareChord ends an earlier one
// before a new one starts.
void Mdl_EditForm::pictureDoubleClick() {
    if (arcPick_ != 0)
        arrangeArc();
    else if (rotatePick_ != 0)
        finishRotate();
}

// ---- Selection and modes ------------------------------------------------------------------

void Mdl_EditForm::selectAll(bool on) {
    for (int i = 0; i < ProfileCount; ++i)
        pointSelected_[i] = on ? 1 : 0;
    selectionMode_ = on ? 1 : 0;
    // A full redraw rather than refreshMarks, because drawProfile also sets which commands are
    // enabled for the new number of red points.
    fullRedraw();
}

// Sets menu items and buttons together with addMode_, where -1 means adding and 0 selecting.
void Mdl_EditForm::setAddMode(bool on) {
    addMode_ = on ? -1 : 0;
    menuItem("AddModeMenu")->setChecked(on);
    menuItem("SelModeMenu")->setChecked(!on);
    button("AddMode")->setChecked(on);
    button("SelMode")->setChecked(!on);
}

// The clicked button has already changed, so the other one takes the opposite state and one of the
// two stays checked. Clicking AddMode while it is checked thus switches to SelMode. The menu and
// addMode_ follow.
void Mdl_EditForm::toolbarModeClicked(bool addClicked) {
    if (addClicked)
        button("SelMode")->setChecked(!button("AddMode")->isChecked());
    else
        button("AddMode")->setChecked(!button("SelMode")->isChecked());
    menuItem("AddModeMenu")->setChecked(button("AddMode")->isChecked());
    menuItem("SelModeMenu")->setChecked(button("SelMode")->isChecked());
    addMode_ = menuItem("AddModeMenu")->isChecked() ? -1 : 0;
}

void Mdl_EditForm::toggleSnap(bool fromMenu) {
    // The control that was used is copied to the other one. This comes before the message, since
    // snapOn() reads the button.
    if (fromMenu)
        button("SnapGrid")->setChecked(menuItem("snapGridMenu")->isChecked());
    else
        menuItem("snapGridMenu")->setChecked(button("SnapGrid")->isChecked());
    status(snapOn() ? QStringLiteral("移動した点はグリッドに吸着します")
                    : QStringLiteral("移動した点はグリッドに吸着しません"));
}

// ---- Keys ---------------------------------------------------------------------------------

bool Mdl_EditForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving a box applies its value, but not when the focus goes to another window or a
        // popup, or when the form is no longer visible.
        for (int k = 0; k < 3; ++k)
            if (watched == pointText_[k] && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason && isVisible())
                pointBoxLeft(k);
        if (watched == sepCnt_ && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && isVisible() && !boxChecking_) {
            // Stops a second check from starting if the focus moves again while this one is
            // running.
            boxChecking_ = true;
            Qvb_CheckSingleText(sepCnt_, 0, 1, float(kMaxDivisions), QStringLiteral("####0"));
            boxChecking_ = false;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter confirms a running pick from any watched control, and otherwise applies the point box
    // it was pressed in. Returning true keeps the key from going on to the dialog's default
    // button.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (arcPick_ != 0) {
            arrangeArc();
            return true;
        }
        if (rotatePick_ != 0) {
            finishRotate();
            return true;
        }
        for (int k = 0; k < 3; ++k)
            if (watched == pointText_[k]) {
                pointBoxLeft(k);
                return true;
            }
        return false;
    }
    // Escape ends a running pick first; only without one does it cancel the editor.
    if (key->key() == Qt::Key_Escape) {
        if (arcPick_ != 0 || rotatePick_ != 0)
            endPicks();
        else
            reject();
        return true;
    }
    // The remaining keys act on points just when the picture has the focus, so arrows and Delete
    // still work as usual inside the text boxes.
    if (watched == picture_)
        return pictureKey(key);
    return false;
}

bool Mdl_EditForm::pictureKey(QKeyEvent* key) {
    const int c = currentPoint_;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const float step = (key->modifiers() & Qt::ControlModifier) ? 0.01f : 0.05f;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (shift) {
            const bool back = key->key() == Qt::Key_Left || key->key() == Qt::Key_Up;
            // Shift with an arrow moves to the neighbouring point and stops at the first and last.
            currentPoint_ = int16_t(back ? std::max(0, c - 1) : std::min(ProfileCount - 1, c + 1));
            refreshMarks();
            dragOrigin_ = editPoints_[currentPoint_];
        } else {
            // Works on a copy, because movePointDrawn needs the old coordinates in the array to
            // erase the point. A step is 0.05, or 0.01 with Ctrl.
            ProfilePoint p = editPoints_[c];
            if (key->key() == Qt::Key_Left)
                p.x -= step;
            else if (key->key() == Qt::Key_Right)
                p.x += step;
            else if (key->key() == Qt::Key_Up)
                p.y += step;
            else
                p.y -= step;
            movePointDrawn(c, p);
        }
        Shp_ShowPointPanel(currentPoint_);
        return true;
    case Qt::Key_Space:
        if (shift)
            return false;
        // The flag decides whether the mark is a circle or a cross, so the old shape is removed
        // before the flag changes and the new one is drawn after.
        drawMark(c, markRed_[c] != 0);
        ProfileFlags[c] = ProfileFlags[c] != 0 ? 0 : 1;
        drawMark(c, markRed_[c] != 0);
        return true;
    case Qt::Key_Delete:
        if (shift)
            return false;
        deleteCommand(true);
        Shp_ShowPointPanel(currentPoint_);
        return true;
    default:
        return false;
    }
}

// Applies box 0 as a change of the current point, and box 1 or 2 as new coordinates for it. Text
// that is not a number is ignored.
void Mdl_EditForm::pointBoxLeft(int k) {
    if (boxChecking_)
        return;
    if (!isNumericText(pointText_[k]->text()))
        return;
    boxChecking_ = true;
    // The box counts from 1, the index from 0: entering 3 selects index 2. The upper limit stays
    // at 1 or more, so the range is valid even for an empty profile.
    currentPoint_ = int16_t(
        Qvb_CheckLongText(pointText_[0], currentPoint_ + 1, 1, std::max(1, ProfileCount)) - 1);
    if (k == 0) {
        refreshMarks();
        Shp_ShowPointPanel(currentPoint_);
        dragOrigin_ = editPoints_[currentPoint_];
    } else {
        const ProfilePoint& p = editPoints_[currentPoint_];
        // Both coordinates are read whichever box was left, because the point is set as a pair.
        // Shp_SetXYdata then saves undo before it moves the point.
        const float x =
            Qvb_CheckSingleText(pointText_[1], p.x, -1e10f, 1e6f, QStringLiteral("####0.00"));
        const float y =
            Qvb_CheckSingleText(pointText_[2], p.y, -1e10f, 1e6f, QStringLiteral("####0.00"));
        refreshMarks();
        Shp_SetXYdata(x, y);
    }
    boxChecking_ = false;
}
