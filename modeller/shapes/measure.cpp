/*
 * Turns the points of a drag into status texts and into an outline on the canvas. The texts work
 * with model lengths in the user's unit, the outlines with window pixels. orthoOutline only
 * computes a DragOutline, and xorDragOutline alone paints it. Since a second identical drawing
 * erases the first, a caller has to keep the outline it drew, and any joinTo points, until it has
 * been removed.
 */
#include "measure.h"

#include "createsettings.h"

#include "angles/angles.h"
#include "common/geometry.h"
#include "common/numberformat.h"
#include "common/redraw.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace {

// Divides the area in square metres: 33㎡ is shown as about 10坪.
constexpr double kTsuboSquareMetres = 3.3;

QString n(double value, const QString& format) {
    return formatNumber(value, format);
}

} // namespace

// A view other than 1 or 2 gets the axes of view 0.
void planeAxesOf(int view, int& first, int& second) {
    first = view == 1 ? 1 : 0;
    second = view == 2 ? 1 : 2;
}

QString Mdl_StartText(const Vector3& start, const QString& format) {
    return QStringLiteral("始点位置（") + n(start.x, format) + QStringLiteral(" , ") +
           n(start.y, format) + QStringLiteral(" , ") + n(start.z, format) + QStringLiteral(")");
}

QString Mdl_BaseText(int view, const Vector3& end, float w1, float w2, int32_t unit,
                     const QString& format) {
    int a = 0, b = 0;
    planeAxesOf(view, a, b);
    static const char* const labels[3] = {"座標X･Z=(", "座標Y･Z=(", "座標X･Y=("};
    const QString u = QString::fromLatin1(unitLabel(unit));
    const double f = metresPerUnit(unit);
    // The factor applies once to each side, as the area is shown in square metres whatever the
    // unit. Sides of 500 with a factor of 0.01 give 5 × 5 = 25㎡. The diagonal below stays in the
    // user's unit and needs no factor.
    const double area = double(w1) * double(w2) * f * f;
    const double diagonal = std::sqrt(double(w1) * w1 + double(w2) * w2);
    return QString::fromUtf8(labels[view < 0 || view > 2 ? 2 : view]) +
           n(component(end, a), format) + QStringLiteral(", ") + n(component(end, b), format) +
           QStringLiteral(")：距離") + n(w1, format) + u + QStringLiteral("×") + n(w2, format) + u +
           QStringLiteral("：面積") + n(area, format) + QStringLiteral("㎡(約") +
           n(area / kTsuboSquareMetres, format) + QStringLiteral("坪)：対角線約") +
           n(diagonal, format) + u;
}

QString Mdl_HeightText(float height, int32_t unit, const QString& format) {
    return QStringLiteral("高さ ") + n(height, format) + QString::fromLatin1(unitLabel(unit));
}

// The ratio has its own fixed format with two decimals, not the length format: 0.5 is shown as
// 50.00%.
QString Mdl_RatioText(float ratio) {
    return QStringLiteral("上面比率 ") + n(double(ratio) * 100, QStringLiteral("####0.00")) +
           QStringLiteral("%");
}

DragOutline orthoOutline(int16_t outlineKind, int16_t roundPoints, int view, WindowPoint a,
                         WindowPoint b, float halfWidth) {
    DragOutline o;
    const int cx = int(std::lround((a.x + b.x) / 2.0)), cy = int(std::lround((a.y + b.y) / 2.0));
    switch (outlineKind) {
    case 1:
        o.kind = 1;
        o.points = {a, b};
        break;
    case 2:
        // A flat box has no ellipse, and with a.x equal to b.x the aspect below would divide by
        // zero. A line between the two points stands in for it.
        if (a.x == b.x || a.y == b.y) {
            o.kind = 0;
            o.points = {a, b};
            break;
        }
        o.kind = 2;
        o.aspect = float(std::abs(b.y - a.y)) / float(std::abs(b.x - a.x));
        // The aspect is height over width and the radius is half the longer side. A box 40 wide
        // and 20 high gives aspect 0.5 and radius 20, which xorDragOutline turns back into
        // semi-axes 20 and 10.
        o.radius = (o.aspect > 1 ? std::abs(b.y - a.y) : std::abs(b.x - a.x)) / 2.0f;
        o.points = {{cx, cy}};
        break;
    case 3: {
        o.kind = 3;
        // Fewer than three corners would not enclose an area.
        const int count = std::max<int>(roundPoints, 3);
        for (int i = 0; i < count; ++i) {
            double angle = qvangle::kTwoPi * i / count;
            // In the side view the first corner moves a quarter turn, from the right of the centre
            // to below it, since window y grows downwards.
            if (view == 1)
                angle += qvangle::kTwoPi / 4;
            o.points.push_back({int(std::lround(cx + std::cos(angle) * std::abs(b.x - a.x) / 2)),
                                int(std::lround(cy + std::sin(angle) * std::abs(b.y - a.y) / 2))});
        }
        break;
    }
    default: {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // Without a length the band has no direction. The kind stays -1 and xorDragOutline draws
        // nothing.
        if (length == 0)
            break;
        // (i, -j) is the drag direction turned by a right angle and scaled to halfWidth. From (0,
        // 0) to (100, 0) with halfWidth 4, i is 0 and j is 4, so the corners are (0, -4), (100,
        // -4), (100, 4) and (0, 4).
        const double i = dy / length * halfWidth, j = dx / length * halfWidth;
        auto at = [](double x, double y) {
            return WindowPoint{int(std::lround(x)), int(std::lround(y))};
        };
        o.kind = 3;
        o.points = {at(a.x + i, a.y - j), at(b.x + i, b.y - j), at(b.x - i, b.y + j),
                    at(a.x - i, a.y + j)};
        // The first and last corners lie on opposite sides of a. When rounding makes them equal,
        // as with halfWidth 0.4 on a horizontal drag, the band has no visible width and its first
        // two points serve as one line.
        if (o.points.front() == o.points.back())
            o.points.resize(2);
        break;
    }
    }
    return o;
}

void xorDragOutline(int view, const DragOutline& o, const std::vector<WindowPoint>* joinTo) {
    if (o.kind < 0 || o.points.empty())
        return;
    Qvb_XorOnCanvas(view, [&](QPainter& painter) {
        // Without smoothing a pixel is either painted in the full pen colour or left alone, so a
        // repeated drawing meets the same pixels with the same colour.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QColor(80, 160, 160));
        painter.setBrush(Qt::NoBrush);
        const std::vector<WindowPoint>& p = o.points;
        switch (o.kind) {
        case 0:
            if (p.size() >= 2)
                painter.drawLine(p[0].x, p[0].y, p[1].x, p[1].y);
            break;
        case 1:
            // A QRect made from two corners includes both, and a one pixel pen adds another pixel
            // to the right and bottom. Taking one off makes corners at x 10 and 20 draw their
            // edges exactly at 10 and 20.
            if (p.size() >= 2)
                painter.drawRect(QRect(QPoint(p[0].x, p[0].y), QPoint(p[1].x, p[1].y))
                                     .normalized()
                                     .adjusted(0, 0, -1, -1));
            break;
        case 2: {
            // The radius is the larger semi-axis; the aspect gives the other.
            const double rx = o.aspect > 1 ? o.radius / o.aspect : o.radius;
            const double ry = o.aspect > 1 ? o.radius : o.radius * o.aspect;
            painter.drawEllipse(QPointF(p[0].x, p[0].y), rx, ry);
            break;
        }
        default: {
            QPolygon polygon;
            for (const WindowPoint& w : p)
                polygon << QPoint(w.x, w.y);
            // Closing a shape of two points would only run back along the same line, so it is
            // drawn open.
            if (p.size() > 2)
                painter.drawPolygon(polygon);
            else
                painter.drawPolyline(polygon);
            break;
        }
        }
        // Points are paired by index up to the end of the shorter list. An ellipse holds just its
        // centre, so two ellipses are joined by a single line between their centres.
        if (joinTo)
            for (size_t k = 0; k < p.size() && k < joinTo->size(); ++k)
                painter.drawLine(p[k].x, p[k].y, (*joinTo)[k].x, (*joinTo)[k].y);
    });
}
