/*
 * Carries out the editing commands on profile points: delete, smooth, rotate, reverse, mirror, and
 * arrange on a line or an arc. Helper functions change the arrays handed to them by profileEdit(),
 * while the methods here save undo, keep markRed_ in step and redraw. Handle rotation and the arc
 * run as picks: a begin method takes the chord through Shp_PrepareChord, pointer moves update a
 * preview, and finishRotate or arrangeArc applies it. The picks share the chord fields and are
 * told apart by rotatePick_ and arcPick_. The dialog at the end passes an angle or a grid interval
 * back to the editor.
 */
#include "editform.h"

#include "editformwork.h"

#include "common/geometry.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/numericinput.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

using namespace editwork;

// ---- Points -------------------------------------------------------------------------------

ProfileEdit Mdl_EditForm::profileEdit() {
    // Bundles the point arrays with the count, current point and selection mode for the helper
    // functions. ProfileCount and currentPoint_ have to be read afresh after a helper has run, as
    // deleteCurrent does; values fetched before the call are old.
    return {editPoints_,  ProfilePoints, ProfileFlags,  pointSelected_,
            ProfileCount, currentPoint_, selectionMode_};
}

// The markers follow the points they belong to.
void Mdl_EditForm::insertPoint(int k, ProfilePoint p) {
    // The list is sized to the count before the insertion, so begin() + k is valid for k from 0 to
    // ProfileCount. With 4 points and k = 2 the new black entry takes index 2 and the old entries
    // 2 and 3 move to 3 and 4.
    markRed_.resize(ProfileCount);
    markRed_.insert(markRed_.begin() + k, 0);
    insertProfilePoint(profileEdit(), k, p);
}

std::vector<int> Mdl_EditForm::selectedIndexes() const {
    return selectedProfilePoints(pointSelected_, ProfileCount);
}

// The current point stays red, because refreshMarks colours it whether it is selected or not.
// selectionMode_ is left to the caller.
void Mdl_EditForm::clearSelection() {
    for (int i = 0; i < ProfileCount; ++i)
        pointSelected_[i] = 0;
    refreshMarks();
}

bool Mdl_EditForm::snapOn() const {
    return button("SnapGrid")->isChecked();
}

// The step is a fortieth of the view, the same spacing drawGrid uses, so points snap to the lines
// on screen and the step changes with the zoom. The height is negative, hence fabs. A view 4 wide
// snaps to multiples of 0.1.
ProfilePoint Mdl_EditForm::snapped(ProfilePoint p) const {
    return snapToGrid(p, std::fabs(view_.width) / 40, std::fabs(view_.height) / 40);
}

// Shows the point number counted from 1, while i counts from 0. An index outside the profile
// leaves the boxes as they are.
void Mdl_EditForm::Shp_ShowPointPanel(int i) {
    if (i < 0 || i >= ProfileCount)
        return;
    pointText_[0]->setText(QString::number(i + 1));
    pointText_[1]->setText(formatNumber(editPoints_[i].x, QStringLiteral("0.00")));
    pointText_[2]->setText(formatNumber(editPoints_[i].y, QStringLiteral("0.00")));
}

void Mdl_EditForm::Shp_SetXYdata(float x, float y) {
    // The undo state has to be taken before the move, while the arrays still hold the old
    // position.
    saveUndo();
    movePointDrawn(currentPoint_, {x, y});
    Shp_ShowPointPanel(currentPoint_);
}

// ---- Point commands -----------------------------------------------------------------------

void Mdl_EditForm::smooth(bool on) {
    if (on)
        saveUndo();
    smoothProfilePoints(profileEdit(), on);
    fullRedraw();
}

void Mdl_EditForm::deleteCommand(bool fromKey) {
    if (!fromKey)
        saveUndo();
    // A mode above 0 stands for a selected group, which is deleted as a whole; otherwise the
    // current point goes alone.
    if (selectionMode_ <= 0)
        deleteCurrent();
    else
        deleteSelected();
    if (!fromKey)
        setOpenCommandsEnabled();
}

namespace {

bool confirmDelete() {
    return showMessageBox(QStringLiteral("指定された点を削除します。よろしいですか。"),
                          QStringLiteral("編集"), QV_MB_OKCANCEL | 0x20) != QV_IDCANCEL;
}

void refuseDelete() {
    showMessageBox(QStringLiteral("指定された点は削除出来ません。"), kEditTitle,
                   QV_MB_OK | QV_MB_ICONWARNING);
}

} // namespace

// Deletes one point without a full redraw. Drawing a figure a second time removes it, so the old
// segments and marks must be drawn again while the arrays still hold the old points. For c = 3 of
// 6 points, segments 2-3 and 3-4 and marks 3 and 2 vanish, then point 2 is joined to the former
// point 4 and marked red.
void Mdl_EditForm::deleteCurrent() {
    if (!canDeleteCurrentPoint(ProfileCount)) {
        refuseDelete();
        return;
    }
    if (!confirmDelete())
        return;
    const int c = currentPoint_;
    // The neighbour is expected to become the current point. Its mark is removed here in its old
    // colour and drawn red after the deletion. Index 1 is read when c is 0, so the profile must
    // hold at least two points.
    const int neighbour = c == 0 ? 1 : c - 1;
    drawSegmentsAt(c);
    drawMark(c, markRed_[c] != 0);
    drawMark(neighbour, markRed_[neighbour] != 0);
    // The list must match the count before the deletion, or the erase position could lie past its
    // end.
    markRed_.resize(ProfileCount);
    markRed_.erase(markRed_.begin() + c);
    deleteCurrentPoint(profileEdit());
    // ProfileCount is already the new count here. A joining segment exists just when the deleted
    // point had neighbours on both sides; after the first or last point there is no gap to close.
    if (c > 0 && c < ProfileCount)
        drawSegment(c - 1);
    drawMark(currentPoint_, true);
    markRed_[currentPoint_] = 1;
    Shp_ShowPointPanel(currentPoint_);
}

void Mdl_EditForm::deleteSelected() {
    if (!canDeleteSelectedPoints(ProfileCount, int(selectedIndexes().size()))) {
        refuseDelete();
        return;
    }
    if (!confirmDelete())
        return;
    // Several indexes shift at once, so the picture is rebuilt as a whole. drawProfile then fills
    // markRed_ anew, and no entries need to be erased here.
    deleteSelectedPoints(profileEdit());
    fullRedraw();
    Shp_ShowPointPanel(currentPoint_);
}

// Takes degrees, from the angle dialog or from finishRotate. When the helper reports that nothing
// was turned, it returns without redrawing, so a caller with a preview on screen must clear it
// itself.
void Mdl_EditForm::Shp_Rotate(float degrees) {
    saveUndo();
    if (!rotateSelectedPoints(profileEdit(), degrees))
        return;
    fullRedraw();
    Shp_ShowPointPanel(currentPoint_);
}

void Mdl_EditForm::reverse() {
    saveUndo();
    reverseSelectedPoints(profileEdit());
    fullRedraw();
}

void Mdl_EditForm::mirrorCopy() {
    saveUndo();
    if (!mirrorCopyProfile(profileEdit()))
        return;
    fullRedraw();
    setFourCommandsEnabled(false);
}

// The selection is filled up to the number of divisions in SepCnt (at most 2000) by copies of
// its second-to-last point.
void Mdl_EditForm::equalDivision() {
    // Does nothing unless the division box is checked. It saves no undo state: arrangeLine does
    // that first, and for arrangeArc beginArc did it when the pick began.
    if (!sepChk_->isChecked())
        return;
    const int divisions = int(std::lround(
        Qvb_CheckSingleText(sepCnt_, 0, 1, float(kMaxDivisions), QStringLiteral("####0"))));
    const int before = ProfileCount;
    const ProfileDivision division = divideSelection(profileEdit(), divisions);
    if (division.copies == 0)
        return;
    // The copies change ProfileCount, so the marker list is first brought to the old count and
    // then given black entries at the same position. With 5 points, at = 3 and 2 copies, indexes 3
    // and 4 are new and the list holds 7.
    markRed_.resize(before);
    markRed_.insert(markRed_.begin() + division.at, division.copies, 0);
}

void Mdl_EditForm::arrangeLine() {
    saveUndo();
    if (selectedIndexes().size() >= 2) {
        // The division comes first so that the added copies, which still share one position, are
        // spread along the line together with the other points.
        equalDivision();
        arrangeSelectionOnLine(profileEdit());
    }
    fullRedraw();
    status(QStringLiteral("選択された点を直線化しました。"));
}

// ---- Handle rotation ----------------------------------------------------------------------

// Ends a running pick, then takes the chord from the first to the last selected point; false
// (and no pick starts) with fewer than two selected points or a chord of no length.
bool Mdl_EditForm::Shp_PrepareChord() {
    // endPicks redraws everything, which clears the old preview before a new chord replaces the
    // fields it was drawn from.
    if (rotatePick_ != 0 || arcPick_ != 0)
        endPicks();
    const std::vector<int> selected = selectedIndexes();
    if (selected.size() < 2)
        return false;
    chordStart_ = editPoints_[selected.front()];
    chordEnd_ = editPoints_[selected.back()];
    if (chordStart_.x == chordEnd_.x && chordStart_.y == chordEnd_.y) {
        showMessageBox(QStringLiteral("始点と終点が同じ座標です"), kEditTitle,
                       QV_MB_OK | QV_MB_ICONWARNING);
        return false;
    }
    // The sums are made in double to avoid rounding in float. For a chord from (0, 0) to (3, 4)
    // the middle is (1.5, 2) and the radius, half the chord length, is 2.5.
    chordMid_ = {(double(chordStart_.x) + chordEnd_.x) / 2,
                 (double(chordStart_.y) + chordEnd_.y) / 2};
    handleRadius_ =
        std::hypot(double(chordEnd_.x) - chordStart_.x, double(chordEnd_.y) - chordStart_.y) / 2;
    return true;
}

void Mdl_EditForm::beginHandleRotation() {
    saveUndo();
    if (!Shp_PrepareChord())
        return;
    rotatePick_ = -1;
    chordAngle_ = handleChordAngle(chordStart_, chordEnd_);
    // Handle and chord start at the same angle, so confirming without a move gives a turn of 0.
    handleAngle_ = chordAngle_;
    drawHandle(chordAngle_);
    status(QStringLiteral("回転:移動した位置を軸に回転。ﾀﾞﾌﾞﾙｸﾘｯｸで確定"));
}

// Turns the handle towards the pointer while the pick runs. The angle comes from the vector
// between pointer and chord middle; with the pointer exactly on the middle there is no direction,
// and the last handle stays.
void Mdl_EditForm::handleMove(PointD p) {
    const double dx = chordMid_.x - p.x, dy = chordMid_.y - p.y;
    const double d = std::hypot(dx, dy);
    if (d == 0)
        return;
    const double alpha = Qvb_ArcCos(float(dx / d));
    handleAngle_ = alpha;
    // The arc cosine covers just half a turn, so the sign of dy selects the other half. Adding kPi
    // for negative dx gives opposite pointer positions the same angle. With the middle at (0, 0),
    // pointer (-1, -1) gives 45 degrees; pointer (1, 1) gives 135, then 225, then 405, which is
    // brought back to 45.
    double theta = dy < 0 ? qvangle::kShortTwoPi - alpha : alpha;
    if (dx < 0)
        theta += kPi;
    if (theta > qvangle::kShortTwoPi)
        theta -= qvangle::kShortTwoPi;
    status(QStringLiteral("角度") + generalNumber(float(theta * 180 / kPi)) +
           QStringLiteral(" : ") + generalNumber(float(chordAngle_ * 180 / kPi)));
    // The old handle must go first, because drawHandle overwrites the end points needed to remove
    // it.
    eraseHandle();
    drawHandle(theta);
}

void Mdl_EditForm::handlePress(PointD p) {
    const double dx = chordMid_.x - p.x, dy = chordMid_.y - p.y;
    const double d = std::hypot(dx, dy);
    if (d == 0)
        return;
    double alpha = Qvb_ArcCos(float(dx / d));
    if (dy < 0)
        alpha = kPi - alpha;
    eraseHandle();
    drawHandle(alpha);
    handleAngle_ = alpha + kPi;
}

void Mdl_EditForm::finishRotate() {
    // A difference above half a turn is reduced by half a turn, since the handle line looks the
    // same either way. With the handle at 200 degrees and the chord at 10, 190 becomes 10.
    double t = handleAngle_ - chordAngle_;
    if (std::fabs(t) > kPi)
        t -= t > 0 ? kPi : -kPi;
    rotatePick_ = 0;
    Shp_Rotate(float(t * 180 / kPi));
    // Needed even though Shp_Rotate redraws on success: when it returns early, this is what
    // removes the handle.
    fullRedraw();
}

void Mdl_EditForm::endPicks() {
    arcPick_ = 0;
    rotatePick_ = 0;
    fullRedraw();
}

// ---- Arc ----------------------------------------------------------------------------------

void Mdl_EditForm::beginArc() {
    saveUndo();
    if (!Shp_PrepareChord())
        return;
    arcCentre_ = chordMid_;
    // With the menu item checked the centre starts at the chord middle. Otherwise the radius box
    // yields two possible centres, both marked with a cross, and the second is the starting one. A
    // rejected radius leaves arcPick_ at 0, so no pick begins.
    if (!menuItem("ArcSentorMenu")->isChecked()) {
        double radius = 0;
        isNumericText(rText_->text(), &radius);
        PointD first, second;
        if (!arcRadiusCentres(chordStart_, chordEnd_, radius, first, second)) {
            showMessageBox(QStringLiteral("半径の値が不正です"), kEditTitle,
                           QV_MB_OK | QV_MB_ICONWARNING);
            return;
        }
        drawCross(first, 0.06 * view_.half);
        drawCross(second, 0.06 * view_.half);
        arcCentre_ = second;
    }
    drawArcPreview(arcCentre_);
    arcPick_ = -1;
    status(QStringLiteral("円の中心となる点を指定してください。ﾀﾞﾌﾞﾙｸﾘｯｸで確定"));
    arcDirection_ = menuItem("L_RoundMenu")->isChecked();
}

// The pointer is brought onto the perpendicular bisector of the chord, where both chord ends are
// equally far from the centre.
void Mdl_EditForm::moveArcCentre(PointD p) {
    const PointD centre = arcCentreOnBisector(chordStart_, chordEnd_, p.x, p.y);
    pointText_[1]->setText(formatNumber(centre.x, QStringLiteral("####0.00")));
    pointText_[2]->setText(formatNumber(centre.y, QStringLiteral("####0.00")));
    const bool direction = menuItem("L_RoundMenu")->isChecked();
    // drawArcPreview reads the direction from the menu. While it is unchanged, drawing at the old
    // centre removes the old arc; after a change that would draw a different arc, so the whole
    // picture is rebuilt.
    if (direction == arcDirection_)
        drawArcPreview(arcCentre_);
    else
        fullRedraw();
    arcDirection_ = direction;
    drawArcPreview(centre);
    arcCentre_ = centre;
}

void Mdl_EditForm::arrangeArc() {
    if (selectedIndexes().size() < 2)
        return;
    equalDivision();
    arrangeSelectionOnArc(profileEdit(), arcCentre_, menuItem("L_RoundMenu")->isChecked());
    if (menuItem("ArcSentorMenu")->isChecked())
        status(QString());
    arcPick_ = 0;
    fullRedraw();
    Shp_ShowPointPanel(currentPoint_);
}

// ---- Dialog of one number -----------------------------------------------------------------

void Mdl_EditForm::showGridDialog(bool angle) {
    Mdl_GridForm dialog(this, this);
    if (angle) {
        dialog.setWindowTitle(QStringLiteral("角度入力"));
        dialog.scaleValue()->setText(QStringLiteral("180"));
    } else {
        // The inverse of Shp_SetGridSize, which sets half to 20 times the interval: a half of 2
        // shows 0.1, and confirming 0.1 gives 2 again.
        dialog.scaleValue()->setText(formatNumber(view_.half / 20, QStringLiteral("####0.0000")));
    }
    dialog.exec();
}

Mdl_GridForm::Mdl_GridForm(Mdl_EditForm* editor, QWidget* parent)
    : QDialog(parent), editor_(editor) {
    setObjectName(QStringLiteral("Mdl_GridForm"));
    setWindowTitle(QStringLiteral("グリッド間隔"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    scaleValue_ = new QLineEdit(QStringLiteral("0.1"), this);
    scaleValue_->setObjectName(QStringLiteral("ScaleValue"));
    scaleValue_->setAlignment(Qt::AlignRight);
    scaleValue_->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
    scaleValue_->setGeometry(8, 8, 120, 24);
    scaleValue_->installEventFilter(this);
    ok_ = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok_->setObjectName(QStringLiteral("OkCmd"));
    ok_->setGeometry(136, 8, 80, 24);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    // Otherwise this button would become the default on gaining focus, and Enter would press it
    // instead of OK.
    cancel->setAutoDefault(false);
    cancel->setGeometry(136, 38, 80, 24);
    connect(ok_, &QPushButton::clicked, this, [this] { okCommand(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(224, 70);
    double initial = 0.1;
    isNumericText(scaleValue_->text(), &initial);
    lastAccepted_ = float(initial);
}

void Mdl_GridForm::boxLeft() {
    if (angleUse())
        lastAccepted_ =
            Qvb_CheckSingleText(scaleValue_, lastAccepted_, 0, 360, QStringLiteral("####0.00"));
    else
        lastAccepted_ = Qvb_CheckSingleText(scaleValue_, lastAccepted_, 0.0001f, 100000,
                                            QStringLiteral("####0.0000"));
}

bool Mdl_GridForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scaleValue_ && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a popup does not count as leaving the box, nor does losing
        // focus once the dialog is hidden.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            boxLeft();
    }
    return QDialog::eventFilter(watched, event);
}

// OK checks the box as leaving it does, so that an interval confirmed with Enter is in range.
void Mdl_GridForm::okCommand() {
    double number = 0;
    isNumericText(scaleValue_->text(), &number);
    if (angleUse()) {
        if (number == 0)
            return;
        if (number < 0 || number > 360) {
            showMessageBox(QStringLiteral("角度は０～３６０で指定してください。"), windowTitle(),
                           QV_MB_OK | QV_MB_ICONWARNING);
            return;
        }
        // Closes the dialog before the editor redraws. The object itself lives until exec()
        // returns in showGridDialog, so editor_ can still be used.
        accept();
        editor_->Shp_Rotate(float(number));
        return;
    }
    if (number == 0)
        return;
    number = Qvb_CheckSingleText(scaleValue_, lastAccepted_, 0.0001f, 100000,
                                 QStringLiteral("####0.0000"));
    lastAccepted_ = float(number);
    accept();
    editor_->Shp_SetGridSize(number);
}
