/*
 * Draws the profile, its markers, the grid and the pick previews into the picture's image, and
 * changes the part of the plane it shows. Figures are combined with the image so that a second
 * identical drawing removes them; small edits therefore erase and redraw just what they touch,
 * while larger ones go through fullRedraw. This works as long as markRed_, handleDrawn_ and the
 * stored band, arc and handle positions match what is on screen. The view methods alter view_,
 * bring the scroll bars into line where needed and then redraw.
 */
#include "editform.h"

#include "editformwork.h"

#include "common/geometry.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <cmath>

using namespace editwork;

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGridLine = 0xFFF0F0F0;
constexpr QRgb kAxisLine = 0xFFC8C8C8;

QPointF qp(PointD p) {
    return QPointF(p.x, p.y);
}

} // namespace

// ---- Drawing ------------------------------------------------------------------------------

void Mdl_EditForm::clearPicture() {
    // Filling the image removes all figures, so the records of what is drawn are reset with it. If
    // handleDrawn_ stayed true, the next eraseHandle would draw a handle instead of removing one.
    picture_->ensureImage();
    picture_->image().fill(Qt::white);
    markRed_.assign(ProfileCount, 0);
    handleDrawn_ = false;
    picture_->update();
}

// Maps profile units to pixels. view_.height is negative, so sy is too, and y grows upwards on
// screen. For a 400 by 400 image with left -2, top 2, width 4 and height -4 the scales are 100 and
// -100 and both offsets 200: (0, 0) lands at (200, 200) and (2, 2) at (400, 0).
void Mdl_EditForm::applyView() {
    const QSize size = picture_->image().size();
    const double sx = size.width() / double(view_.width);
    const double sy = size.height() / double(view_.height);
    picture_->setViewTransform(QTransform(sx, 0, 0, sy, -view_.left * sx, -view_.top * sy));
}

// Every figure is drawn in not-xor mode in profile units with a pen of whole pixels, so that
// drawing it again at the same place removes it.
void Mdl_EditForm::paintNotXor(QRgb colour, int width, const std::function<void(QPainter&)>& draw) {
    QPainter painter(&picture_->image());
    // On a white pixel the result is the pen colour, and a second pass gives white again. Where
    // two black lines cross, the pixel turns white.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setTransform(picture_->viewTransform());
    QPen pen{QColor::fromRgb(colour)};
    pen.setWidth(width);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    draw(painter);
    picture_->update();
}

void Mdl_EditForm::drawLine(PointD a, PointD b, QRgb colour, int width) {
    paintNotXor(colour, width, [&](QPainter& painter) { painter.drawLine(qp(a), qp(b)); });
}

// Places 40 lines in each direction at whole multiples of the step, so the grid stays fixed to the
// origin when the view moves. For a view 4 wide centred on 0, dx is 0.1, n is 0 and x runs from
// -1.9 to 2.0. The lines through 0 are darker and thicker.
void Mdl_EditForm::drawGrid() {
    const double dx = view_.width / 40.0, dy = view_.height / 40.0;
    const double cx = view_.left + view_.width / 2.0;
    const double cy = view_.top + view_.height / 2.0;
    const double n = std::floor(cx / std::fabs(dx));
    const double m = std::floor(cy / std::fabs(dy));
    for (int i = 1; i <= 40; ++i) {
        const double x = (n - 20 + i) * dx;
        const bool axis = std::fabs(x) < 0.00001;
        drawLine({x, view_.top}, {x, double(view_.top) + view_.height},
                 axis ? kAxisLine : kGridLine, axis ? 2 : 1);
    }
    for (int i = 1; i <= 40; ++i) {
        const double y = (m + 20 - i) * std::fabs(dy);
        const bool axis = std::fabs(y) < 0.00001;
        drawLine({view_.left, y}, {double(view_.left) + view_.width, y},
                 axis ? kAxisLine : kGridLine, axis ? 2 : 1);
    }
}

// Indexes without a segment are ignored, so callers may ask for i - 1 at the first point and for i
// at the last.
void Mdl_EditForm::drawSegment(int i) {
    if (i < 0 || i + 1 >= ProfileCount)
        return;
    drawLine(pd(editPoints_[i]), pd(editPoints_[i + 1]), kBlack);
}

void Mdl_EditForm::drawSegmentsAt(int i) {
    drawSegment(i - 1);
    drawSegment(i);
}

// The size follows the view, so a mark keeps its size on screen at any zoom. The flag selects the
// shape, circle or cross. To remove a mark, position, flag, colour and view must be the same as
// when it was drawn.
void Mdl_EditForm::drawMark(int i, bool red) {
    const double s = 0.03 * view_.half;
    const PointD p = pd(editPoints_[i]);
    const QRgb colour = red ? kRed : kBlack;
    if (ProfileFlags[i] == 1) {
        paintNotXor(colour, 2, [&](QPainter& painter) { painter.drawEllipse(qp(p), s, s); });
    } else {
        drawLine({p.x - s, p.y + s}, {p.x + s, p.y - s}, colour, 2);
        drawLine({p.x - s, p.y - s}, {p.x + s, p.y + s}, colour, 2);
    }
}

// Changes the colour of a mark that is already on screen: the old colour is drawn again to remove
// it, then the new one is drawn. An unchanged colour must return early, as does an index outside
// the profile. Entries added by the resize count as black.
void Mdl_EditForm::showMark(int i, bool red) {
    if (i < 0 || i >= ProfileCount)
        return;
    if (markRed_.size() < std::size_t(ProfileCount))
        markRed_.resize(ProfileCount, 0);
    if (bool(markRed_[i]) == red)
        return;
    drawMark(i, markRed_[i] != 0);
    drawMark(i, red);
    markRed_[i] = red;
}

// Every marker takes its colour from the selection and the current point; only the markers
// whose colour changes are drawn.
void Mdl_EditForm::refreshMarks() {
    for (int i = 0; i < ProfileCount; ++i)
        showMark(i, i == currentPoint_ || pointSelected_[i] == 1);
}

// Expects a cleared picture; over an existing profile it would erase the lines.
void Mdl_EditForm::drawProfile() {
    for (int i = 0; i + 1 < ProfileCount; ++i)
        drawSegment(i);
    markRed_.assign(ProfileCount, 0);
    int red = 0;
    for (int i = 0; i < ProfileCount; ++i) {
        const bool isRed = i == currentPoint_ || pointSelected_[i] == 1;
        drawMark(i, isRed);
        markRed_[i] = isRed;
        red += isRed;
    }
    // The current point counts as red, so one further selected point is enough for rotating. The
    // arrange commands are enabled here just for an open profile.
    if (red < 2) {
        setRotateArrangeEnabled(false);
    } else {
        menuItem("rotateMemu")->setEnabled(true);
        button("rotate")->setEnabled(true);
        if (isProfileOpen(editPoints_, ProfileCount))
            setRotateArrangeEnabled(true);
    }
}

// The order matters: clearPicture provides the image, applyView needs its size, and the grid and
// profile are drawn with the resulting transform.
void Mdl_EditForm::fullRedraw() {
    clearPicture();
    applyView();
    drawGrid();
    drawProfile();
}

// Erases the point with its old coordinates, moves it, then draws it with the new ones. The two
// adjoining segments are the ones that depend on this point. No undo is saved, so a drag can call
// this on every pointer move.
void Mdl_EditForm::movePointDrawn(int i, ProfilePoint to) {
    drawSegmentsAt(i);
    drawMark(i, markRed_[i] != 0);
    moveProfilePoint(profileEdit(), i, to);
    drawSegmentsAt(i);
    drawMark(i, markRed_[i] != 0);
}

// A second call with the same corners removes the band, which is why callers keep bandAnchor_ and
// bandCorner_.
void Mdl_EditForm::drawBand(PointD a, PointD b) {
    drawLine(a, {b.x, a.y}, kBlack);
    drawLine({b.x, a.y}, b, kBlack);
    drawLine(b, {a.x, b.y}, kBlack);
    drawLine({a.x, b.y}, a, kBlack);
}

void Mdl_EditForm::drawCross(PointD c, double length) {
    const double h = length / 2;
    drawLine({c.x - h, c.y}, {c.x + h, c.y}, kBlack);
    drawLine({c.x, c.y - h}, {c.x, c.y + h}, kBlack);
}

// Depends on the chord, the centre and the direction menu; all must be unchanged for a second call
// to remove the preview. The polyline must hold at least one point.
void Mdl_EditForm::drawArcPreview(PointD centre) {
    const ArcAngles a = Shp_ArcAngles(chordStart_, chordEnd_, centre.x, centre.y);
    const bool ccw = menuItem("L_RoundMenu")->isChecked();
    const double from = ccw ? a.start : a.end;
    const double sweep = arcSweep(chordStart_, chordEnd_, centre, ccw);
    const std::vector<PointD> line = arcPolyline(centre, a.radius, from, from + sweep);
    QPainterPath path(qp(line.front()));
    for (std::size_t i = 1; i < line.size(); ++i)
        path.lineTo(qp(line[i]));
    paintNotXor(kBlack, 1, [&](QPainter& painter) { painter.drawPath(path); });
    drawCross(centre, 0.03 * view_.half);
}

// Computes both ends and keeps them for eraseHandle. At angle 0 they are the middle plus (r, r)
// and the middle minus (r, r), so the line lies 45 degrees ahead of the angle.
void Mdl_EditForm::drawHandle(double angle) {
    const double r = handleRadius_;
    handleEnd1_ = {chordMid_.x + r * std::cos(angle) - r * std::sin(angle),
                   chordMid_.y + r * std::sin(angle) + r * std::cos(angle)};
    const double b = angle + kPi;
    handleEnd2_ = {chordMid_.x + r * std::cos(b) - r * std::sin(b),
                   chordMid_.y + r * std::sin(b) + r * std::cos(b)};
    drawHandleFigure();
    handleDrawn_ = true;
}

void Mdl_EditForm::drawHandleFigure() {
    drawLine(handleEnd1_, handleEnd2_, kBlack);
    const double r = 0.02 * view_.half;
    paintNotXor(kBlack, 1, [&](QPainter& painter) { painter.drawEllipse(qp(handleEnd1_), r, r); });
}

// The flag prevents a handle that is not on screen from being drawn by the attempt to remove it.
void Mdl_EditForm::eraseHandle() {
    if (!handleDrawn_)
        return;
    drawHandleFigure();
    handleDrawn_ = false;
}

// ---- View ---------------------------------------------------------------------------------

void Mdl_EditForm::viewAll() {
    const bool revolve = caller_ && caller_->shapeType() == SHAPE_REVOLVE;
    const ProfileExtent extent = measureProfile(editPoints_, ProfileCount, revolve);
    extentX_ = extent.x;
    const float e = std::max(extent.x, extent.y);
    // A square view centred on the origin, in the order top, left, width, height, half. An extent
    // of 1 gives a view from -1.8 to 1.8. extentX_ is kept for the scroll bar scale.
    view_ = {1.8f * e, -1.8f * e, 3.6f * e, -3.6f * e, 1.8f * e};
    syncScrollBars();
    fullRedraw();
    status(QStringLiteral("全体が表示されるように表示しました。"));
}

// The view is 40 grid steps wide, so the interval fixes its size: 0.1 gives a half of 2 and a
// width of 4. The centre returns to the origin.
void Mdl_EditForm::Shp_SetGridSize(double interval) {
    view_.half = float(20 * interval);
    view_.top = view_.half;
    view_.left = -view_.half;
    view_.width = 2 * view_.half;
    view_.height = -2 * view_.half;
    syncScrollBars();
    fullRedraw();
}

void Mdl_EditForm::setZoomPick(int16_t pick, const QString& text) {
    zoomPick_ = pick;
    status(text);
}

// Ends a zoom pick: -1 zooms out around p, otherwise the view shrinks around p or to the dragged
// band. At a limit the pick ends with the view unchanged.
void Mdl_EditForm::zoomRelease(PointD p) {
    const int16_t pick = zoomPick_;
    if (bandState_ == 2)
        drawBand(bandAnchor_, bandCorner_);
    if (pick == -1) {
        if (view_.width > 64) {
            status(QStringLiteral("これ以上縮小できません"));
            zoomPick_ = bandState_ = 0;
            return;
        }
        // The corner uses the old size and must be set before the doubling. With p.x = 1 and width
        // 4, left becomes -3 and width 8, which puts 1 in the centre.
        view_.top = float(p.y - view_.height);
        view_.left = float(p.x - view_.width);
        view_.width *= 2;
        view_.height *= 2;
        view_.half *= 2;
    } else {
        if (view_.width < 0.0625f) {
            status(QStringLiteral("これ以上拡大できません"));
            zoomPick_ = bandState_ = 0;
            return;
        }
        if (bandState_ < 2) {
            view_.top = float(p.y - view_.height / 4);
            view_.left = float(p.x - view_.width / 4);
            view_.width /= 2;
            view_.height /= 2;
            view_.half /= 2;
        } else {
            const double left = std::min(bandAnchor_.x, bandCorner_.x);
            const double right = std::max(bandAnchor_.x, bandCorner_.x);
            const double top = std::max(bandAnchor_.y, bandCorner_.y);
            const double bottom = std::min(bandAnchor_.y, bandCorner_.y);
            // Also refuses a band of no width, which would leave a view that cannot be scaled.
            if (right - left < 0.0625) {
                status(QStringLiteral("これ以上拡大できません"));
                zoomPick_ = bandState_ = 0;
                return;
            }
            view_.left = float(left);
            view_.top = float(top);
            view_.width = float(right - left);
            view_.height = float(bottom - top);
            // Half the width serves both axes, because pictureMouseMove keeps the zoom band
            // square.
            view_.half = float((right - left) / 2);
        }
    }
    syncScrollBars();
    fullRedraw();
    zoomPick_ = bandState_ = 0;
    picture_->setCursor(Qt::ArrowCursor);
}

// One scroll unit is viewHalf² / (18 extentX) profile units; the editor's values run from a
// positive minimum to a negative maximum, which the bars hold negated with inverted appearance.
void Mdl_EditForm::syncScrollBars() {
    // The flag keeps scrollChanged from treating these settings as scrolling by the user. With
    // half 1.8 and extentX_ 1 the scale is 10, so the range is -10 to 10; a centred view gives 0
    // and a left edge at 0 gives h = -10.
    scrollSetting_ = true;
    const double scale = 18.0 * extentX_ / view_.half;
    const int minimum = int(std::lround(scale));
    const int maximum = int(std::lround(-scale));
    const int h = int(std::lround(-(double(view_.left) + view_.half) * scale / view_.half));
    const int v = int(std::lround((double(view_.top) - view_.half) * scale / view_.half));
    auto set = [](QScrollBar* bar, int minimumValue, int maximumValue, int value) {
        // Widens the range to take in the value, since the bar would otherwise clamp it and no
        // longer match the view.
        minimumValue = std::max(minimumValue, value);
        maximumValue = std::min(maximumValue, value);
        bar->setRange(maximumValue, minimumValue);
        bar->setValue(value);
    };
    set(hScroll_, minimum, maximum, h);
    set(vScroll_, minimum, maximum, v);
    scrollSetting_ = false;
}

int Mdl_EditForm::scrollMinimum(bool vertical) const {
    // The ends are swapped because the bar holds the range negated: the editor's minimum is the
    // bar's maximum.
    return (vertical ? vScroll_ : hScroll_)->maximum();
}
int Mdl_EditForm::scrollMaximum(bool vertical) const {
    return (vertical ? vScroll_ : hScroll_)->minimum();
}
int Mdl_EditForm::scrollValue(bool vertical) const {
    return (vertical ? vScroll_ : hScroll_)->value();
}

void Mdl_EditForm::scrollChanged(bool vertical) {
    if (scrollSetting_)
        return;
    QScrollBar* bar = vertical ? vScroll_ : hScroll_;
    const int value = bar->value();
    scrollSetting_ = true;
    // Reaching an end moves it 10 units further, so scrolling can go on beyond the original range.
    if (value == bar->minimum())
        bar->setMinimum(bar->minimum() - 10);
    else if (value == bar->maximum())
        bar->setMaximum(bar->maximum() + 10);
    scrollSetting_ = false;
    bandState_ = zoomPick_ = 0;
    // The inverse of the formula in syncScrollBars. With half 1.8 and extentX_ 1 a unit is 0.18,
    // and value -10 puts the left edge at 0.
    const double unit = double(view_.half) * view_.half / (18.0 * extentX_);
    if (vertical)
        view_.top = float(value * unit + view_.half);
    else
        view_.left = float(-(value * unit + view_.half));
    fullRedraw();
}
