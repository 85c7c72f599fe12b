/*
 * Turns the text of a start and an end box into a drawn angular range, and mouse points back into
 * box text. Painting reads the boxes through currentLines; the mouse handlers write them through
 * track, which then normalises the pair and asks for a repaint. Plain functions do the arithmetic
 * for both directions. computeGeometry has to run before the first paint or drag, because the
 * geometry starts as zeros and the constructor does not fill it. The boxes and the drag record
 * belong to the caller and must outlive the picture's use of them.
 */
#include "anglepicture.h"

#include "common/geometry.h"
#include "common/numberformat.h"
#include "common/numericinput.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The picture is 705 twips square.
constexpr int kPictureSide = 47;

// The sign is kept: 450.4 gives 90 and -370 gives -10.
double wholeModulo(double value) {
    return std::fmod(std::nearbyint(value), 360.0);
}

} // namespace

// For the 47 pixel square, 23.5 rounds to the even 24, so the centre is (24, 24) and the radius
// 22.
AngleGeometry angleGeometry(int width, int height) {
    AngleGeometry g;
    g.cx = int(std::nearbyint(width / 2.0));
    g.cy = int(std::nearbyint(height / 2.0));
    g.r = g.cx - 2;
    return g;
}

double angleBoxNumber(const QString& text) {
    double value = 0;
    return isNumericText(text, &value) ? value : 0;
}

QString angleText(double degrees) {
    return formatNumber(degrees, QStringLiteral("####0.00"));
}

float readAngleBox(QLineEdit* box, float held) {
    return Qvb_CheckSingleText(box, held, -360, 360, QStringLiteral("####0.00"));
}

// Start -350 and end 350 lie 700 apart, so the end becomes -10. Start 0 and end 360 both reduce to
// 0, and the last step makes the end 360 again.
void normalizeHorizontalAngles(QString& start, QString& end) {
    const double a = wholeModulo(angleBoxNumber(start));
    double b = wholeModulo(angleBoxNumber(end));
    start = angleText(a);
    end = angleText(b);
    if (b - a > 360) {
        b -= 360;
        end = angleText(b);
    }
    if (start == end)
        end = angleText(b + 360);
}

// Unlike the horizontal pair, fractions of a degree are kept. Start -100 and end 95 are swapped,
// then limited to 90 and -90.
void normalizeVerticalAngles(QString& start, QString& end) {
    double a = angleBoxNumber(start);
    double b = angleBoxNumber(end);
    if (b > a)
        std::swap(a, b);
    a = std::min(a, 90.0);
    b = std::max(b, -90.0);
    start = angleText(a);
    end = angleText(b);
}

bool horizontalMouseAngle(const AngleGeometry& g, double x, double y, double* phi) {
    const double d = std::hypot(x - g.cx, y - g.cy);
    if (d <= 1)
        return false;
    // The arc sine covers only the right half, -90 to 90, so the left half is mirrored. Left of
    // the centre, 30 becomes 150, and -30 becomes 210 and then -150. The difference is cy - y
    // because pixels grow downwards.
    double angle = Qvb_ArcSinDeg(float((g.cy - y) / d));
    if (x < g.cx) {
        angle = 180 - angle;
        if (y > g.cy)
            angle -= 360;
    }
    *phi = angle;
    return true;
}

// With start 0, end 90 and a point at 80, the distances are 80 and 10, so the end moves.
int16_t horizontalDragTarget(double start, double end, double phi) {
    const double ds = std::fabs(wholeModulo(start - phi));
    const double de = std::fabs(wholeModulo(end - phi));
    return de > ds ? 0 : 1;
}

QPoint anglePoint(const AngleGeometry& g, double degrees) {
    const double t = degrees * kPi / 180.0;
    return {int(std::nearbyint(g.cx + g.r * std::cos(t))),
            int(std::nearbyint(g.cy - g.r * std::sin(t)))};
}

std::vector<QLine> angleRangeLines(AngleKind kind, SectionLines lines, const AngleGeometry& g,
                                   double a, double b, int n, bool sectionOn) {
    if (kind == AngleKind::Horizontal) {
        // The end is brought at or past the start by at most one turn, so the arc runs the growing
        // way: 350 to 10 is drawn as 350 to 370. A vertical range is left as given.
        while (b < a)
            b += 360;
        while (b - a > 360)
            b -= 360;
    }
    std::vector<QLine> out;
    const QPoint first = anglePoint(g, a);
    const QPoint centre(g.cx, g.cy);
    if (sectionOn && lines == SectionLines::Caps)
        out.emplace_back(QPoint(g.cx, first.y()), first);
    else if (sectionOn && lines == SectionLines::Radii)
        out.emplace_back(centre, first);
    QPoint pen = first;
    for (int i = 1; i <= n; ++i) {
        // The last facet has i equal to n and so lands on b. With n at 0 or below the loop is
        // skipped and nothing is divided.
        const QPoint next = anglePoint(g, a + i * (b - a) / n);
        out.emplace_back(pen, next);
        pen = next;
    }
    if (sectionOn) {
        if (lines == SectionLines::Caps)
            out.emplace_back(pen, QPoint(g.cx, pen.y()));
        else if (lines == SectionLines::Radii)
            out.emplace_back(pen, centre);
        else if (lines == SectionLines::Chord)
            out.emplace_back(pen, first);
    }
    return out;
}

AnglePicture::AnglePicture(QWidget* parent, const QString& name, AngleKind kind, SectionLines lines,
                           QLineEdit* startBox, QLineEdit* endBox, QLineEdit* countBox,
                           int countMinimum, int countMaximum, AngleDrag* drag,
                           std::function<bool()> sectionOn)
    : QWidget(parent), kind_(kind), lines_(lines), startBox_(startBox), endBox_(endBox),
      countBox_(countBox), countMinimum_(countMinimum), countMaximum_(countMaximum), drag_(drag),
      sectionOn_(std::move(sectionOn)) {
    setObjectName(name);
    setFixedSize(kPictureSide, kPictureSide);
    // Qt does not clear the background with this attribute, so paintEvent must fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

void AnglePicture::computeGeometry() {
    geometry_ = angleGeometry(width(), height());
}

void AnglePicture::normalize() {
    QString start = startBox_->text();
    QString end = endBox_->text();
    if (kind_ == AngleKind::Horizontal)
        normalizeHorizontalAngles(start, end);
    else
        normalizeVerticalAngles(start, end);
    startBox_->setText(start);
    endBox_->setText(end);
}

std::vector<QLine> AnglePicture::currentLines() const {
    // A count typed but not yet checked is drawn within its box's bounds.
    const int n = std::clamp(int(std::nearbyint(angleBoxNumber(countBox_->text()))), countMinimum_,
                             countMaximum_);
    // An empty sectionOn_ counts as off; it is tested first because calling an empty std::function
    // throws.
    return angleRangeLines(kind_, lines_, geometry_, angleBoxNumber(startBox_->text()),
                           angleBoxNumber(endBox_->text()), n, sectionOn_ && sectionOn_());
}

void AnglePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const AngleGeometry& g = geometry_;
    painter.setPen(palette().color(QPalette::Text));
    painter.drawLine(g.cx, 0, g.cx, 2 * g.cy);
    painter.drawLine(g.cx, g.cy, 2 * g.cx, g.cy);
    painter.setPen(QColor(255, 0, 0));
    for (const QLine& line : currentLines())
        painter.drawLine(line);
}

void AnglePicture::mousePressEvent(QMouseEvent* event) {
    drag_->dragging = true;
    // -1 lets the first point choose the box. The press is tracked at once, so a plain click
    // already moves an angle.
    drag_->which = -1;
    track(event->position().x(), event->position().y());
}

void AnglePicture::mouseMoveEvent(QMouseEvent* event) {
    track(event->position().x(), event->position().y());
}

void AnglePicture::mouseReleaseEvent(QMouseEvent*) {
    drag_->dragging = false;
}

void AnglePicture::track(double x, double y) {
    if (!drag_->dragging)
        return;
    const AngleGeometry& g = geometry_;
    if (std::hypot(x - g.cx, y - g.cy) <= 1)
        return;
    // The horizontal drag chooses its box once and keeps it until the next press, even when one
    // angle passes the other.
    if (kind_ == AngleKind::Horizontal) {
        double phi = 0;
        horizontalMouseAngle(g, x, y, &phi);
        if (drag_->which == -1)
            drag_->which = horizontalDragTarget(angleBoxNumber(startBox_->text()),
                                                angleBoxNumber(endBox_->text()), phi);
        (drag_->which == 0 ? startBox_ : endBox_)->setText(angleText(phi));
    } else if (x > g.cx) {
        const double d = std::hypot(x - g.cx, y - g.cy);
        const double phi = Qvb_ArcSinDeg(float((g.cy - y) / d));
        // The vertical drag chooses anew at each point: with 60 and -20 the mean is 20, so a point
        // at 30 moves the start.
        const double mean =
            (angleBoxNumber(startBox_->text()) + angleBoxNumber(endBox_->text())) / 2;
        drag_->which = phi > mean ? 0 : 1;
        (drag_->which == 0 ? startBox_ : endBox_)->setText(angleText(phi));
    } else if (y <= g.cy) {
        // On or left of the vertical axis the angle is held at the nearer pole: the start at 90 or
        // the end at -90.
        startBox_->setText(angleText(90));
    } else {
        endBox_->setText(angleText(-90));
    }
    // Runs after the new text is set, so the repaint sees an ordered and limited pair.
    normalize();
    update();
}
