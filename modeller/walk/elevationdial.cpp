/*
 * Paints the camera's pitch and field of view and turns pointer drags on them into callbacks. A
 * press decides what is dragged and keeps it in dialDragState, moves act on that state alone, and
 * the release clears it before it calls out. Only the elevation is stored here; the field of view
 * is asked from fovy at each paint and press, so the owner has to take in the value from
 * fovyDragged for the wedge to follow the pointer.
 */
#include "walk/elevationdial.h"

#include "angles/angles.h"
#include "common/tooltipform.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// How near in radians a press must come to a line to take it.
constexpr double kGrab = 0.2;
} // namespace

ElevationDial::ElevationDial(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ElevationPicture"));
    setFixedSize(41, 41); // 615 twips
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void ElevationDial::redrawElevation(float t) {
    PanElevation = t;
    update();
}

float ElevationDial::halfFovy() const {
    // Degrees to radians and halved in one step: 60 degrees give about 0.524. Without a fovy
    // callback the wedge closes to a line.
    return float((fovy ? fovy() : 0.0f) * qvangle::kPi / 360.0);
}

void ElevationDial::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double cx = kCentreX, cy = kCentreY, t = PanElevation;
    auto at = [&](double angle, double length) {
        return QPointF(cx - length * std::cos(angle), cy - length * std::sin(angle));
    };
    const double s = std::sin(t), c = std::cos(t);
    const QPointF body[] = {{cx + 4 * s, cy - 4 * c},
                            {cx - 4 * s, cy + 4 * c},
                            {cx + 8 * c - 4 * s, cy + 8 * s + 4 * c},
                            {cx + 8 * c + 4 * s, cy + 8 * s - 4 * c}};
    painter.setPen(QColor(0, 0, 255));
    painter.drawPolygon(body, 4);
    painter.setPen(QColor(255, 0, 0));
    painter.drawLine(QPointF(cx, cy), at(t, cy));
    const double h = halfFovy();
    painter.setPen(QColor(0, 0, 255));
    const QPointF wedge[] = {{cx, cy}, at(t + h, cy), at(t - h, cy)};
    painter.drawPolygon(wedge, 3);
}

bool ElevationDial::angleAt(float x, float y, double& angle) const {
    const double dx = x - kCentreX, dy = y - kCentreY;
    if (std::fabs(dx) <= 0.001 || std::fabs(dy) <= 0.001)
        return false;
    const double r = std::hypot(dx, dy);
    // asin covers the left half alone; the right half is mirrored. At 45 degrees above on the
    // right pi/4 becomes 3 pi/4, below on the right -pi/4 becomes 5 pi/4 and, less a full turn, -3
    // pi/4.
    double a = std::asin((kCentreY - y) / r);
    if (x > kCentreX) {
        a = qvangle::kPi - a;
        if (y > kCentreY)
            a -= 2 * qvangle::kPi;
    }
    angle = a;
    return true;
}

void ElevationDial::mousePressEvent(QMouseEvent* event) {
    double a = 0;
    if (!angleAt(float(event->position().x()), float(event->position().y()), a))
        return;
    const double h = halfFovy();
    // The line is tried first, so it wins where a narrow wedge brings an edge within reach of the
    // same press.
    if (std::fabs(PanElevation - a) < kGrab)
        dialDragState = 1;
    else if (std::fabs(PanElevation - h - a) < kGrab || std::fabs(PanElevation + h - a) < kGrab)
        dialDragState = 2;
}

void ElevationDial::mouseMoveEvent(QMouseEvent* event) {
    ToolTipForm::instance().setShowFlag(0);
    double a = 0;
    if (dialDragState == 0 ||
        !angleAt(float(event->position().x()), float(event->position().y()), a))
        return;
    if (dialDragState == 2) {
        // The edge lies half the field of view away from the line, hence 360 and not 180: 0.5
        // radians give about 57.3 degrees.
        const float degrees =
            float(std::min(std::fabs(PanElevation - a) * 360 / qvangle::kPi, 180.0));
        if (fovyDragged)
            fovyDragged(degrees);
        update();
    } else {
        const float t = float(std::clamp(a, -qvangle::kPi / 2, qvangle::kPi / 2));
        redrawElevation(t);
        if (elevationDragged)
            elevationDragged(t);
    }
}

void ElevationDial::mouseReleaseEvent(QMouseEvent*) {
    dialDragState = 0;
    if (released)
        released();
}
