/*
 * Paints two kinds of illustration with QPainter calls alone: a scene chosen by step number, and a
 * shaded terrain. Both start on a white pixmap from blank, place their shapes by fractions of its
 * rectangle so that they follow the requested size, and finish with a thin grey frame. The helpers
 * draw through the caller's painter and do not restore its pen or brush, so whatever draws next
 * must set what it needs. Later shapes cover earlier ones, which makes the order of calls part of
 * the picture.
 */
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace wizardui {

namespace {

// Sky above the horizon, ground below.
void drawLandscape(QPainter& p, const QRectF& r, double horizon) {
    // The horizon is a y coordinate, not a fraction. Each gradient spans just its own band, so
    // both run through their full colour range wherever the horizon lies.
    QLinearGradient sky(r.topLeft(), QPointF(r.left(), horizon));
    sky.setColorAt(0, QColor(120, 170, 225));
    sky.setColorAt(1, QColor(215, 232, 248));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), horizon - r.top()), sky);
    QLinearGradient ground(QPointF(r.left(), horizon), r.bottomLeft());
    ground.setColorAt(0, QColor(150, 190, 120));
    ground.setColorAt(1, QColor(80, 140, 70));
    p.fillRect(QRectF(r.left(), horizon, r.width(), r.bottom() - horizon), ground);
}

// A house of `storeys` floors seen from the front and a little from the side, standing on
// `base` with the given width; its wall colour shows what the step is about.
void drawHouse(QPainter& p, QPointF base, double width, int storeys, QColor wall) {
    // All sizes derive from the width. For width 100 and two storeys, a storey is 42, the front 84
    // high and the side offset (28, -15.75); y grows downward, so the negative value carries the
    // side wall up and back.
    const double storey = width * 0.42;
    const double depth = width * 0.35;
    const double height = storey * storeys;
    const QPointF side(depth * 0.8, -depth * 0.45);
    const QPointF a = base, b = base + QPointF(width, 0);
    const QPointF c = b + QPointF(0, -height), d = a + QPointF(0, -height);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    // The side wall, then the front.
    p.setBrush(wall.darker(125));
    p.drawPolygon(QPolygonF({b, b + side, c + side, c}));
    p.setBrush(wall);
    p.drawPolygon(QPolygonF({a, b, c, d}));
    // Windows on every storey and a door on the ground floor.
    p.setBrush(QColor(170, 210, 240));
    for (int s = 0; s < storeys; ++s) {
        const double top = base.y() - storey * (s + 1) + storey * 0.25;
        for (int w = 0; w < 2; ++w) {
            // The left place on the ground floor stays free for the door, drawn below at the same
            // 0.14 offset.
            if (s == 0 && w == 0)
                continue;
            const double left = a.x() + width * (w == 0 ? 0.14 : 0.58);
            p.drawRect(QRectF(left, top, width * 0.28, storey * 0.4));
        }
        if (s > 0)
            p.drawLine(QPointF(a.x(), base.y() - storey * s),
                       QPointF(b.x(), base.y() - storey * s));
    }
    p.setBrush(QColor(140, 90, 50));
    p.drawRect(QRectF(a.x() + width * 0.14, base.y() - storey * 0.7, width * 0.24, storey * 0.7));
    // The roof: a ridge over the middle of the front, running back along the side.
    const QPointF ridge = (c + d) / 2 + QPointF(0, -storey * 0.7);
    p.setBrush(QColor(190, 50, 40));
    p.drawPolygon(QPolygonF({c, c + side, ridge + side, ridge}));
    // The gable comes after the side slope and reaches 6% of the width past each wall, so its eave
    // overlaps the slope's front edge.
    p.setBrush(QColor(220, 80, 60));
    p.drawPolygon(QPolygonF({d - QPointF(width * 0.06, 0), c + QPointF(width * 0.06, 0), ridge}));
}

// An arrow between two points with heads at both ends.
void drawMeasure(QPainter& p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    const QPointF along = to - from;
    const double length = std::hypot(along.x(), along.y());
    // Coinciding ends have no direction, and dividing by their length would be a division by zero.
    if (length <= 0)
        return;
    const QPointF unit = along / length, across(-unit.y(), unit.x());
    // Each head runs from its tip back into the line, 6 units along and 3 to either side, whatever
    // the length. From (0, 0) to (100, 0) the heads end at (6, ±3) and (94, ±3). The pen is the
    // caller's.
    for (const auto& [tip, back] : {std::pair{from, unit}, std::pair{to, -unit}}) {
        p.drawLine(tip, tip + back * 6 + across * 3);
        p.drawLine(tip, tip + back * 6 - across * 3);
    }
}

// The site seen from above: the work grid, the building's outline and its two sizes.
void drawPlan(QPainter& p, const QRectF& r) {
    const QRectF site =
        r.adjusted(r.width() * 0.1, r.height() * 0.25, -r.width() * 0.1, -r.height() * 0.25);
    p.fillRect(site, QColor(110, 170, 95));
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    // Taken from the width alone, so the cells are square and the last row may be cut short. It
    // must stay above zero or the loops below would not advance; the one-pixel minimum in blank
    // ensures that.
    const double cell = site.width() / 8;
    // The half unit absorbs rounding from the repeated additions, so the line on the right edge is
    // not lost.
    for (double x = site.left(); x <= site.right() + 0.5; x += cell)
        p.drawLine(QPointF(x, site.top()), QPointF(x, site.bottom()));
    for (double y = site.top(); y <= site.bottom() + 0.5; y += cell)
        p.drawLine(QPointF(site.left(), y), QPointF(site.right(), y));
    // In a 200 by 200 picture the site starts at (20, 50) with cells of 20, which puts the house
    // at (60, 90), 80 wide and 60 high. The measures stand 14 away from it.
    const QRectF house(site.left() + cell * 2, site.top() + cell * 2, cell * 4, cell * 3);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(235, 225, 200));
    p.drawRect(house);
    p.setPen(QPen(QColor(30, 30, 120), 1));
    drawMeasure(p, QPointF(house.left(), house.bottom() + cell * 0.7),
                QPointF(house.right(), house.bottom() + cell * 0.7));
    drawMeasure(p, QPointF(house.right() + cell * 0.7, house.top()),
                QPointF(house.right() + cell * 0.7, house.bottom()));
}

// A cut through one storey: floor and ceiling slabs, the walls and the heights between them.
void drawSection(QPainter& p, const QRectF& r) {
    const double left = r.left() + r.width() * 0.18, right = r.right() - r.width() * 0.22;
    // For a height of 100 from y 0, ground is 80 and floor 72, the top of the foundation. The
    // floor slab fills 69 to 72 and the ceiling slab 30 to 33.
    const double ground = r.bottom() - r.height() * 0.2, floor = ground - r.height() * 0.08;
    const double ceiling = r.top() + r.height() * 0.3, slab = r.height() * 0.03;
    p.fillRect(QRectF(r.left(), ground, r.width(), r.bottom() - ground), QColor(120, 100, 70));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(140, 150, 160));
    p.drawRect(QRectF(left, floor, right - left, ground - floor)); // foundation
    p.setBrush(QColor(150, 90, 60));
    p.drawRect(QRectF(left, floor - slab, right - left, slab)); // floor
    p.setBrush(QColor(210, 210, 210));
    p.drawRect(QRectF(left, ceiling, right - left, slab)); // ceiling
    const double wall = (right - left) * 0.08;
    p.drawRect(QRectF(left, ceiling, wall, floor - slab - ceiling));
    p.drawRect(QRectF(right - wall, ceiling, wall, floor - slab - ceiling));
    p.setPen(QPen(QColor(30, 30, 120), 1));
    const double x = right + r.width() * 0.1;
    // The upper arrow spans the clear room height between the slabs, the lower one the foundation
    // from floor to ground.
    drawMeasure(p, QPointF(x, ceiling + slab), QPointF(x, floor - slab));
    drawMeasure(p, QPointF(x, floor), QPointF(x, ground));
}

// A tick in a round badge: the work is done.
void drawDone(QPainter& p, QPointF centre, double radius) {
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(QColor(40, 150, 70));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor(255, 255, 255), radius * 0.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(centre + QPointF(-radius * 0.45, 0));
    tick.lineTo(centre + QPointF(-radius * 0.1, radius * 0.4));
    tick.lineTo(centre + QPointF(radius * 0.5, -radius * 0.4));
    // drawPath fills even an open path as if it were closed, so the brush is cleared to leave only
    // the stroke.
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

QPixmap blank(QSize size) {
    // A null pixmap cannot be painted on, so each side is raised to at least 1: (0, 40) becomes
    // (1, 40). The fill is needed because a new pixmap's contents are undefined.
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    pixmap.fill(Qt::white);
    return pixmap;
}

} // namespace

// Steps 2, 3 and 4 have scenes of their own; any other number gets the three-storey house.
QPixmap houseStepPicture(int step, QSize size) {
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(pixmap.size()));
    const double houseWidth = r.width() * 0.55;
    const QPointF base(r.left() + r.width() * 0.12, r.height() * 0.72);
    switch (step) {
    case 2:
        p.fillRect(r, QColor(225, 235, 220));
        drawPlan(p, r);
        break;
    case 3:
        // The 0.2 matches the ground level in drawSection, so the brown earth exactly covers the
        // landscape's green. Change both together.
        drawLandscape(p, r, r.bottom() - r.height() * 0.2);
        drawSection(p, r);
        break;
    case 4:
        drawLandscape(p, r, base.y());
        drawHouse(p, base, houseWidth, 2, QColor(240, 232, 210));
        // Both offsets use the width, so the badge keeps the same gap of 0.08 of the width to the
        // top and right edges in any format.
        drawDone(p, QPointF(r.right() - r.width() * 0.22, r.top() + r.width() * 0.22),
                 r.width() * 0.14);
        break;
    default:
        drawLandscape(p, r, base.y());
        drawHouse(p, base, houseWidth, 3, QColor(235, 225, 200));
        break;
    }
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::NoBrush);
    // Pulled in by one because an outline on the full rectangle would put its right and bottom
    // lines outside the pixmap.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    return pixmap;
}

QPixmap terrainPicture(QSize size) {
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(pixmap.size()));
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(160, 195, 235));
    sky.setColorAt(1, QColor(240, 245, 250));
    p.fillRect(r, sky);
    // A grid of points seen obliquely from the front: rows go back and up, heights lift them.
    constexpr int kCells = 10;
    // Two bell-shaped bumps over the unit square. The hill reaches about 1.0 at (0.6, 0.55); the
    // knoll adds 0.5 at (0.2, 0.3), where the hill's flank lifts the sum to about 0.64.
    auto height = [](double u, double v) {
        const double hill = std::exp(-((u - 0.6) * (u - 0.6) + (v - 0.55) * (v - 0.55)) * 9);
        const double knoll = 0.5 * std::exp(-((u - 0.2) * (u - 0.2) + (v - 0.3) * (v - 0.3)) * 20);
        return hill + knoll;
    };
    // Maps a grid corner, 0 to kCells in each direction, to the picture. The back row shifts right
    // by 0.22 of the width, so x runs from 0.08 to 0.92 and keeps equal side margins.
    auto at = [&](int i, int j) {
        const double u = double(i) / kCells, v = double(j) / kCells;
        const double x = r.left() + r.width() * (0.08 + 0.62 * u + 0.22 * v);
        const double y = r.bottom() - r.height() * (0.1 + 0.38 * v + 0.42 * height(u, v));
        return QPointF(x, y);
    };
    // fromRgbF takes components from 0 to 1, which these slopes respect within their bands. Red
    // climbs to 0.55 at height 0.5, just where the brown band starts.
    auto colour = [](double h) {
        // Green low, brown on the slopes, white at the top.
        if (h < 0.5)
            return QColor::fromRgbF(0.30 + h * 0.5, 0.62 - h * 0.2, 0.25);
        if (h < 0.9)
            return QColor::fromRgbF(0.55 + (h - 0.5) * 0.3, 0.45 - (h - 0.5) * 0.2, 0.25);
        return QColor(235, 235, 235);
    };
    p.setPen(QPen(QColor(30, 30, 160, 170), 1));
    // From the back row forward, so that nearer cells cover farther ones.
    for (int j = kCells - 1; j >= 0; --j) {
        for (int i = 0; i < kCells; ++i) {
            // The corners give a cell its shape, but its centre gives the one colour. Cell (5, 5)
            // lies at height 0.98 and is white; cell (2, 2), on the knoll, at 0.60 and is brown.
            const double u = (i + 0.5) / kCells, v = (j + 0.5) / kCells;
            p.setBrush(colour(height(u, v)));
            p.drawPolygon(QPolygonF({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}));
        }
    }
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    return pixmap;
}

} // namespace wizardui
