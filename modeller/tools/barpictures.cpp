// Draws the toolbar pictures of both picture lists into the program's picture folders, and the
// profile editor's into "bitmap/edit/": barpictures <program folder>; with --front-end, the
// render front-end's tool bar pictures into the folder named. Each key gets a 16 by 16
// pictogram of its command, all in one style: a dark outline, light blue for shapes, paper white
// and folder yellow for files, green for viewing, red for removing and recording. The greyed
// form of a key ("<key>d") is its picture faded to grey, and "null" is empty. A key ending in
// "ico" is the cursor form of a mode: its picture with a small pointer in the lower right
// corner.
#include "angles/angles.h"
#include "common/baricons.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// A table maps lower-case keys to small drawing functions, which paint on a 16 by 16 grid of
// picture units with a shared set of shape, arrow and paper helpers. main() picks the lists to
// write, and writePictures() takes each name and key through pictureOf(), which draws the key,
// greys its stem or gives back a null image. draw() does the painting: it resolves the key, runs
// its function, then mirrors the result or adds the pointer. Helpers leave their pen and brush
// behind, and later strokes cover earlier ones, so the order of calls inside a picture matters.
// One missing drawing or failed write ends the run.
constexpr int kSize = 16;

const QColor kInk(0x1f, 0x2d, 0x3d);
// The three blues are one material under one light: kShape for a face seen from the front, the
// paler kShapeTop for a face turned up, the darker kShapeSide for one turned to the right. Solids
// that are drawn face by face keep to this, so that they look lit alike beside each other in a
// bar.
const QColor kShape(0x8c, 0xb8, 0xe8);
const QColor kShapeTop(0xc8, 0xdf, 0xf7);
const QColor kShapeSide(0x5b, 0x8f, 0xc7);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kFolder(0xf0, 0xc7, 0x5e);
const QColor kGreen(0x3f, 0x9e, 0x4d);
const QColor kRed(0xd6, 0x45, 0x41);
const QColor kOrange(0xe8, 0x91, 0x2d);
const QColor kBrick(0xc0, 0x6a, 0x45);
const QColor kGrey(0x9a, 0xa4, 0xae);

using Draw = std::function<void(QPainter&)>;

// Sets the pen only. The brush stays whatever it was, so a caller may choose its fill before or
// after this call, and one that wants a bare outline has to set Qt::NoBrush itself if something
// was filled earlier.
void ink(QPainter& p, qreal width = 1.0) {
    QPen pen(kInk, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
}

// Resets the pen to the thin outline whatever the caller had chosen, and leaves both that pen and
// the fill set on the painter. drawPolygon() joins the last point to the first, so the corners are
// listed once each.
void poly(QPainter& p, std::initializer_list<QPointF> points, const QColor& fill) {
    ink(p);
    p.setBrush(fill);
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

// A line with an arrow head at its end, in the given colour.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour = kInk, qreal head = 3.5) {
    QPen pen(colour, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(from, to);
    // The two back corners of the head lie at the distance head from the tip, turned 0.5 radians
    // (about 29 degrees) to either side of the line. From (7, 8) to (15, 8) with a head of 3.5 the
    // angle is 0, and the corners come out near (11.9, 9.7) and (11.9, 6.3). A line shorter than
    // the head disappears beneath it, which turnArrow() makes use of.
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const QPointF a = to - QPointF(std::cos(angle - 0.5) * head, std::sin(angle - 0.5) * head);
    const QPointF b = to - QPointF(std::cos(angle + 0.5) * head, std::sin(angle + 0.5) * head);
    // The head gets a thinner pen than the shaft, since its outline adds to its size. Pen and
    // brush stay in the arrow's colour afterwards, so whatever is drawn next must choose its own.
    p.setPen(QPen(colour, 1));
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({to, a, b}));
}

// A circular arrow around a centre, from one angle to another (degrees, counter-clockwise).
void turnArrow(QPainter& p, QPointF centre, qreal r, qreal from, qreal to,
               const QColor& colour = kGreen) {
    QPen pen(colour, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // Qt measures arcs in sixteenths of a degree, with zero at three o'clock and positive spans
    // running counter-clockwise. The span is signed: from 80 to 10 runs clockwise. An end beyond
    // 360 is a way to ask for a long sweep: from 120 to 420 covers 300 degrees and stops where 60
    // degrees is.
    p.drawArc(box, int(from * 16), int((to - from) * 16));
    const qreal t = qDegreesToRadians(to);
    // The sine is subtracted because y grows downwards in the picture while the angles are counted
    // counter-clockwise. With centre (6, 10), radius 7.5 and an end of 10 degrees the arc stops
    // near (13.4, 8.7).
    const QPointF end(centre.x() + r * std::cos(t), centre.y() - r * std::sin(t));
    const qreal dir = to > from ? 1 : -1;
    // This is the direction of travel at the end of the arc, the derivative of the end point by
    // the angle, turned round for a clockwise arc. For the arc from 80 to 10 degrees dir is -1 and
    // the tangent is about (0.17, 0.98): at the right of the circle the head points down, as a
    // clockwise turn does there.
    const QPointF tangent(-std::sin(t) * dir, -std::cos(t) * dir);
    arrow(p, end - tangent * 0.5, end + tangent * 1.0, colour, 3.5);
}

// The point (x, y) is the upper left corner of the room the whole box takes, not of its front
// face, which starts 0.4 s lower. The depth is added to both sides, so a box fills 1.4 s each way:
// box(p, 1.5, 2.5, 9) has a depth of 3.6, its front runs from (1.5, 6.1) to (10.5, 15.1) and its
// back edge reaches x = 14.1. Only the front takes the given colour; top and right side stay blue.
void box(QPainter& p, qreal x, qreal y, qreal s, const QColor& front = kShape) {
    const qreal d = s * 0.4;
    poly(p, {{x, y + d}, {x + s, y + d}, {x + s, y + d + s}, {x, y + d + s}}, front);
    poly(p, {{x, y + d}, {x + d, y}, {x + s + d, y}, {x + s, y + d}}, kShapeTop);
    poly(p, {{x + s, y + d}, {x + s + d, y}, {x + s + d, y + s}, {x + s, y + d + s}}, kShapeSide);
}

void sphere(QPainter& p, QPointF c, qreal r) {
    // The centre of the gradient is moved a third of the radius up and to the left, which puts the
    // highlight there. The gradient is wider than the sphere (1.4 r) because the far rim is
    // further from the moved centre than r; beyond its end Qt goes on with the last colour.
    QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.4);
    g.setColorAt(0, kShapeTop);
    g.setColorAt(1, kShapeSide);
    ink(p);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

void cylinder(QPainter& p, qreal x, qreal y, qreal w, qreal h) {
    // The height of the end ellipses, which is also why the straight sides start and stop e / 2
    // inside the given height. For cylinder(p, 3, 1.5, 10, 13) it is 3: the sides run from y = 3
    // to y = 13, and the two ellipses fill the rest up to 1.5 and down to 14.5.
    const qreal e = w * 0.3;
    ink(p);
    p.setBrush(kShape);
    QPainterPath body;
    body.moveTo(x, y + e / 2);
    body.lineTo(x, y + h - e / 2);
    // Starting at 180 degrees with a span of +180, the arc goes from the left side through the
    // lowest point to the right side, which is the near half of the bottom rim. A negative span
    // would bulge upwards into the body.
    body.arcTo(QRectF(x, y + h - e, w, e), 180, 180);
    body.lineTo(x + w, y + e / 2);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(kShapeTop);
    // Drawn after the body on purpose: closing the body left a straight edge across the middle of
    // the top, and the filled ellipse hides it.
    p.drawEllipse(QRectF(x, y, w, e));
}

// The folded corner takes a fixed 3 units whatever the size of the page, so w and h have to stay
// well above 3. The smallest pages drawn here are 7 wide and 6 high.
void page(QPainter& p, qreal x = 3, qreal y = 1, qreal w = 10, qreal h = 14) {
    poly(p, {{x, y}, {x + w - 3, y}, {x + w, y + 3}, {x + w, y + h}, {x, y + h}}, kPaper);
    ink(p);
    p.drawLine(QPointF(x + w - 3, y), QPointF(x + w - 3, y + 3));
    p.drawLine(QPointF(x + w - 3, y + 3), QPointF(x + w, y + 3));
}

// The lines are 2 units apart, so the last one lies at y + 2 * (n - 1), and the caller has to
// choose n to stay on its page. In twoPages() three lines from y = 9 end at 13, on a page that
// ends at 15.
void textLines(QPainter& p, qreal x, qreal y, qreal w, int n) {
    p.setPen(QPen(kGrey, 1));
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(x, y + i * 2), QPointF(x + w, y + i * 2));
}

void folder(QPainter& p) {
    // The back of the folder goes first, in a darker yellow, and the opened front is laid over its
    // lower part. In the other order the back would cover the front.
    poly(p, {{1, 4}, {5, 4}, {6, 5.5}, {13, 5.5}, {13, 13}, {1, 13}}, kFolder.darker(115));
    poly(p, {{3, 7.5}, {15, 7.5}, {13, 13}, {1, 13}}, kFolder);
}

// The insets are fixed while the outline scales, so s must be greater than 6 or the upper label
// gets no width. With the default of 12 that label is 6 wide and 4.2 high, and the lower one
// covers y = 8.7 to 13.5, flush with the bottom edge.
void disk(QPainter& p, qreal x = 1.5, qreal y = 1.5, qreal s = 12) {
    poly(p, {{x, y}, {x + s - 2, y}, {x + s, y + 2}, {x + s, y + s}, {x, y + s}},
         QColor(0x4a, 0x6f, 0xa5));
    ink(p);
    p.setBrush(kPaper);
    p.drawRect(QRectF(x + 2.5, y, s - 6, s * 0.35));
    p.setBrush(QColor(0xdd, 0xe4, 0xec));
    p.drawRect(QRectF(x + 2, y + s * 0.6, s - 4, s * 0.4));
}

void printer(QPainter& p) {
    // The sheet going in is drawn before the case so that the case covers its lower end, and the
    // sheet coming out is drawn after it so that it lies in front.
    page(p, 4, 1, 8, 6);
    poly(p, {{1, 6}, {15, 6}, {15, 12}, {1, 12}}, QColor(0xcf, 0xd6, 0xdd));
    poly(p, {{4, 10}, {12, 10}, {12, 15}, {4, 15}}, kPaper);
    p.setPen(kGreen);
    p.drawPoint(QPointF(13, 8));
}

void camera(QPainter& p, qreal x = 1, qreal y = 4) {
    poly(p,
         {{x, y + 2},
          {x + 3, y + 2},
          {x + 4, y},
          {x + 7, y},
          {x + 8, y + 2},
          {x + 11, y + 2},
          {x + 11, y + 9},
          {x, y + 9}},
         QColor(0x50, 0x5a, 0x66));
    ink(p);
    p.setBrush(kShapeTop);
    p.drawEllipse(QPointF(x + 5.5, y + 5.5), 2.5, 2.5);
}

// w is half the width of the eye. The control points sit 0.9 w above and below the centre, but a
// quadratic curve reaches only half way to its control point, so the lids open to 0.45 w. The iris
// has a radius of 0.35 w and therefore stays between them at every size.
void eye(QPainter& p, QPointF c, qreal w) {
    ink(p);
    p.setBrush(kPaper);
    QPainterPath lid;
    lid.moveTo(c.x() - w, c.y());
    lid.quadTo(c.x(), c.y() - w * 0.9, c.x() + w, c.y());
    lid.quadTo(c.x(), c.y() + w * 0.9, c.x() - w, c.y());
    p.drawPath(lid);
    p.setBrush(kGreen);
    p.drawEllipse(c, w * 0.35, w * 0.35);
}

// (x, y) is the tip, the point that the pointer points with, and the rest hangs below and to the
// right of it: 7 s wide and 11 s high.
void pointer(QPainter& p, qreal x, qreal y, qreal s = 1.0) {
    poly(p,
         {{x, y},
          {x, y + 10 * s},
          {x + 2.5 * s, y + 7.5 * s},
          {x + 4.5 * s, y + 11 * s},
          {x + 6 * s, y + 10 * s},
          {x + 4 * s, y + 7 * s},
          {x + 7 * s, y + 7 * s}},
         kPaper);
}

void magnifier(QPainter& p, int sign) {
    ink(p, 2);
    // The handle goes first. Its upper end at (10, 10) lies just inside the lens, 4.95 units from
    // a centre whose radius is 5, so the lens drawn after it covers the round cap and the two join
    // without a gap.
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    ink(p);
    p.setBrush(QColor(0xe6, 0xf2, 0xff));
    p.drawEllipse(QPointF(6.5, 6.5), 5, 5);
    ink(p, 1.5);
    if (sign != 0)
        p.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
    if (sign > 0)
        p.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
}

void grid(QPainter& p, const QColor& colour = kGrey) {
    p.setPen(QPen(colour, 1));
    // The lines fall on 2.5, 6.5, 10.5 and 14.5. The half matters: with antialiasing a line one
    // unit wide, centred on a half, fills exactly one column of pixels, while one centred on a
    // whole number would be smeared over two. Pictures that mark a crossing rely on these places,
    // as "adjgrid" does with its dot at (10.5, 6.5).
    for (int i = 2; i <= 14; i += 4) {
        p.drawLine(QPointF(i + 0.5, 1.5), QPointF(i + 0.5, 14.5));
        p.drawLine(QPointF(1.5, i + 0.5), QPointF(14.5, i + 0.5));
    }
}

void cross(QPainter& p, QPointF c, qreal r, const QColor& colour = kRed) {
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void plus(QPainter& p, QPointF c, qreal r, const QColor& colour = kGreen) {
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
    p.drawLine(c + QPointF(0, -r), c + QPointF(0, r));
}

void footprints(QPainter& p, const QColor& colour = kGreen) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(3, 7, 4, 7));
    p.drawEllipse(QRectF(9, 2, 4, 7));
}

// Four panes of the drawing areas, the given ones filled.
void panes(QPainter& p, std::initializer_list<int> filled, int count = 4) {
    ink(p);
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    // Panes count from 0 at the upper left: with four, 1 is the upper right, 2 the lower left and
    // 3 the lower right; with two, 0 and 1 are the left and right halves. So panes(p, {0, 1}, 2)
    // fills two halves of 6.5 by 13 starting at x = 1.5 and x = 8. An empty list leaves just the
    // frame and its dividing lines.
    for (int i : filled) {
        p.setBrush(kShape);
        const qreal x = count == 2 ? 1.5 + 6.5 * i : 1.5 + 6.5 * (i % 2);
        const qreal y = 1.5 + (count == 2 ? 0 : 6.5 * (i / 2));
        p.drawRect(QRectF(x, y, 6.5, count == 2 ? 13 : 6.5));
    }
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
    if (count == 4)
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
}

// The corner marks of "the whole in view" around a picture.
void fitMarks(QPainter& p) {
    QPen pen(kGreen, 1.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // 0.8 is half the width of the pen, so the outer edge of the marks falls on the border of the
    // picture: 0.8 - 0.8 = 0 on one side and 15.2 + 0.8 = 16 on the other. A change of the pen
    // width has to move a and b with it. The square caps and mitred joins keep the corners sharp.
    const qreal a = 0.8, b = 15.2, l = 4;
    p.drawPolyline(QPolygonF({QPointF(a, a + l), QPointF(a, a), QPointF(a + l, a)}));
    p.drawPolyline(QPolygonF({QPointF(b - l, a), QPointF(b, a), QPointF(b, a + l)}));
    p.drawPolyline(QPolygonF({QPointF(a, b - l), QPointF(a, b), QPointF(a + l, b)}));
    p.drawPolyline(QPolygonF({QPointF(b - l, b), QPointF(b, b), QPointF(b, b - l)}));
}

// A small house in perspective: what the perspective view shows.
void perspectiveHouse(QPainter& p, QPointF at, qreal s) {
    p.save();
    // Moving before scaling keeps the position in picture units; the other way round it would be
    // scaled too. The outline shrinks with the house, since the pen is subject to the scale. The
    // roof rises one unit above the origin: at (9.2, 3) with a scale of 0.5 the house covers y =
    // 2.5 to 7.5, inside the upper right pane. The restore afterwards keeps all this from the rest
    // of the picture.
    p.translate(at);
    p.scale(s, s);
    poly(p, {{0, 4}, {4, 0}, {8, 4}, {8, 9}, {0, 9}}, kShapeTop);
    poly(p, {{8, 4}, {4, 0}, {7, -1}, {11, 3}}, kBrick);
    poly(p, {{8, 4}, {11, 3}, {11, 8}, {8, 9}}, kShapeSide);
    p.restore();
}

// A small box with one face (0 front, 1 side, 2 top) in green: the drawing areas' views.
void viewFace(QPainter& p, int face) {
    // The faces painted over below repeat the corners that box() works out for this very call: its
    // depth is 8 * 0.4 = 3.2, so the front begins at y = 6.2 and ends at x = 10, and the back
    // reaches x = 13.2. Whoever moves or resizes the box has to work the two polygons out again.
    box(p, 2, 3, 8, face == 0 ? kGreen : kShape);
    if (face == 1)
        poly(p, {{10, 6.2}, {13.2, 3}, {13.2, 11}, {10, 14.2}}, kGreen);
    if (face == 2)
        poly(p, {{2, 6.2}, {5.2, 3}, {13.2, 3}, {10, 6.2}}, kGreen);
}

void fourWay(QPainter& p, const QColor& colour = kGreen) {
    arrow(p, {8, 8}, {8, 1.5}, colour);
    arrow(p, {8, 8}, {8, 14.5}, colour);
    arrow(p, {8, 8}, {1.5, 8}, colour);
    arrow(p, {8, 8}, {14.5, 8}, colour);
}

void wall(QPainter& p, qreal x = 1, qreal y = 3, qreal w = 14, qreal h = 11) {
    ink(p);
    p.setBrush(kBrick);
    p.drawRect(QRectF(x, y, w, h));
    p.setPen(QPen(QColor(0xf3, 0xe0, 0xd4), 1));
    // Courses are 3 units high. For the default wall, 11 high from y = 3, the joints lie at y = 6,
    // 9 and 12, and the last course is only 2 high.
    for (int row = 1; row * 3.0 < h; ++row)
        p.drawLine(QPointF(x + 0.5, y + row * 3.0), QPointF(x + w - 0.5, y + row * 3.0));
    // The upright joints are 6 units apart and shifted by 3 in every other course, as in a real
    // bond: with the default wall they stand at x = 6.5 and 12.5 in the first course and at 3.5
    // and 9.5 in the second. The std::min below cuts those of a shortened last course at the foot
    // of the wall, so there they end at 13.5 and not below the outline.
    for (int row = 0; row * 3.0 < h; ++row)
        for (qreal c = x + (row % 2 ? 2.5 : 5.5); c < x + w - 1; c += 6)
            p.drawLine(QPointF(c, y + row * 3.0 + 0.5),
                       QPointF(c, std::min(y + h, y + row * 3.0 + 3) - 0.5));
}

// A gable roof seen from a front corner: its gable end, light, and the slope running back.
void roof(QPainter& p) {
    poly(p, {{0.5, 14}, {5.5, 5}, {10.5, 14}}, kShapeTop);
    poly(p, {{5.5, 5}, {10, 1}, {15.5, 10}, {10.5, 14}}, kBrick);
    p.setPen(QPen(QColor(0xf3, 0xe0, 0xd4), 1));
    // Each line joins a point on the ridge, which runs from (5.5, 5) to (10, 1), to the point
    // equally far along the eaves, from (10.5, 14) to (15.5, 10). That makes them parallel to the
    // edge of the gable. The small offsets added at both ends keep the light lines off the dark
    // outline.
    for (qreal t : {0.33, 0.66})
        p.drawLine(QPointF(5.5 + 4.5 * t, 5 - 4 * t) + QPointF(0.6, 0.8),
                   QPointF(10.5 + 5 * t, 14 - 4 * t) - QPointF(0.6, 0.6));
}

void slab(QPainter& p) {
    poly(p, {{1, 9}, {5, 5}, {15, 5}, {11, 9}}, kShapeTop);
    poly(p, {{1, 9}, {11, 9}, {11, 11}, {1, 11}}, kShape);
    poly(p, {{11, 9}, {15, 5}, {15, 7}, {11, 11}}, kShapeSide);
}

void prism(QPainter& p) {
    poly(p, {{2, 5}, {5, 3}, {11, 3}, {14, 5}, {11, 7}, {5, 7}}, kShapeTop);
    poly(p, {{2, 5}, {5, 7}, {5, 14}, {2, 12}}, kShapeSide);
    poly(p, {{5, 7}, {11, 7}, {11, 14}, {5, 14}}, kShape);
    poly(p, {{11, 7}, {14, 5}, {14, 12}, {11, 14}}, kShapeSide);
}

void torus(QPainter& p) {
    ink(p);
    p.setBrush(kShape);
    QPainterPath ring;
    ring.addEllipse(QRectF(1, 4, 14, 9));
    // A painter path fills by the odd-even rule unless told otherwise, so the second ellipse
    // inside the first is a hole and the bar shows through it.
    ring.addEllipse(QRectF(5, 7, 6, 3));
    p.drawPath(ring);
}

void revolve(QPainter& p) {
    ink(p);
    p.setBrush(kShape);
    QPainterPath vase;
    vase.moveTo(5, 2);
    vase.lineTo(11, 2);
    vase.cubicTo(9, 6, 14, 9, 11, 14);
    vase.lineTo(5, 14);
    vase.cubicTo(2, 9, 7, 6, 5, 2);
    p.drawPath(vase);
    p.setPen(QPen(kInk, 1, Qt::DashLine));
    p.drawLine(QPointF(8, 0.5), QPointF(8, 15.5));
    // From 200 to 340 degrees counter-clockwise passes 270, the lowest point, so the arrow runs
    // round the near side of the axis from left to right.
    turnArrow(p, {8, 10}, 6.5, 200, 340);
}

void extrusion(QPainter& p) {
    poly(p, {{2, 8}, {6, 8}, {6, 10}, {9, 10}, {9, 14}, {2, 14}}, kShape);
    arrow(p, {6, 9}, {13, 2}, kGreen);
}

void sweep(QPainter& p) {
    QPainterPath tube;
    tube.moveTo(2, 13);
    tube.cubicTo(2, 4, 10, 10, 13, 3);
    // The tube is one curve stroked twice: 5.5 wide in the outline colour, then 3.5 wide in blue,
    // which leaves an outline of 1 unit on either side. No brush is set here, so it counts on the
    // empty brush of a new painter; after a filled shape the open curve would be filled as well.
    p.setPen(QPen(kInk, 5.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(tube);
    p.setPen(QPen(kShape, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(tube);
    ink(p);
    p.setBrush(kShapeTop);
    p.drawEllipse(QPointF(13, 3), 2.3, 2.3);
}

void polygonShape(QPainter& p, int sides, const QColor& fill = kShape) {
    QPolygonF shape;
    for (int i = 0; i < sides; ++i) {
        // The first corner is put at -90 degrees, which is straight up as y grows downwards, so
        // each shape stands on its axis. Four sides thus give a diamond with corners at (8, 2),
        // (14.5, 8.5), (8, 15) and (1.5, 8.5).
        const qreal t = -qvangle::kPi / 2 + 2 * qvangle::kPi * i / sides;
        shape << QPointF(8 + 6.5 * std::cos(t), 8.5 + 6.5 * std::sin(t));
    }
    ink(p);
    p.setBrush(fill);
    p.drawPolygon(shape);
}

void scissors(QPainter& p) {
    ink(p, 1.5);
    p.drawLine(QPointF(4, 1), QPointF(11, 10));
    p.drawLine(QPointF(12, 1), QPointF(5, 10));
    ink(p);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(4, 12.5), 2.5, 2.5);
    p.drawEllipse(QPointF(12, 12.5), 2.5, 2.5);
}

void twoPages(QPainter& p) {
    page(p, 1, 1, 8, 10);
    page(p, 6, 5, 8, 10);
    textLines(p, 8, 9, 4, 3);
}

void clipboard(QPainter& p) {
    poly(p, {{2, 3}, {12, 3}, {12, 15}, {2, 15}}, kFolder.darker(120));
    poly(p, {{5, 1.5}, {9, 1.5}, {9, 4}, {5, 4}}, kGrey);
    page(p, 6, 6, 8, 9);
}

void undoArrow(QPainter& p, const QColor& colour = QColor(0x2f, 0x6f, 0xb5)) {
    QPainterPath path;
    path.moveTo(3, 7);
    path.cubicTo(6, 2, 15, 3, 13, 10);
    path.lineTo(10, 14);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    // Without this the open curve would be filled between its ends by a brush left over from an
    // earlier shape. The head is then the reverse, a fill without a pen.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(1, 3), QPointF(1.5, 9.5), QPointF(7.5, 8)}));
}

void bulb(QPainter& p) {
    ink(p);
    p.setBrush(QColor(0xff, 0xe0, 0x66));
    p.drawEllipse(QPointF(8, 6), 4.5, 4.5);
    p.setBrush(kGrey);
    p.drawRect(QRectF(6, 10.5, 4, 3.5));
}

void gear(QPainter& p, QPointF c = {8, 8}, qreal r = 6) {
    QPolygonF teeth;
    for (int i = 0; i < 16; ++i) {
        const qreal t = qvangle::kPi * 2 * i / 16;
        // The points go in pairs, two on the outer radius and then two on the inner one: i = 0 and
        // 1 are outside, 2 and 3 inside, 4 and 5 outside again. Sixteen points therefore make four
        // teeth with flat tops. At a radius of 6 the gaps lie at 4.32.
        const qreal rr = (i / 2) % 2 ? r * 0.72 : r;
        teeth << QPointF(c.x() + rr * std::cos(t + qvangle::kPi / 16),
                         c.y() + rr * std::sin(t + qvangle::kPi / 16));
    }
    ink(p);
    p.setBrush(kGrey);
    p.drawPolygon(teeth);
    p.setBrush(kPaper);
    p.drawEllipse(c, r * 0.3, r * 0.3);
}

void palette(QPainter& p) {
    ink(p);
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(1, 2, 14, 12));
    p.setPen(Qt::NoPen);
    const QColor dots[] = {kRed, kGreen, QColor(0x2f, 0x6f, 0xb5), kOrange};
    const QPointF at[] = {{5, 6}, {9, 5}, {12, 8}, {6, 10.5}};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(dots[i]);
        p.drawEllipse(at[i], 1.7, 1.7);
    }
}

void checker(QPainter& p, QRectF r) {
    ink(p);
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    // The side of a square is taken from the width alone, so the rectangle has to be square
    // itself: 13 by 13 gives squares of 3.25, and 9 by 9 gives 2.25. Only the coloured squares are
    // painted; the paper beneath serves as the others.
    const qreal c = r.width() / 4;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if ((i + j) % 2)
                p.drawRect(QRectF(r.x() + i * c, r.y() + j * c, c, c));
}

// mark picks the branch shown in green: 1 the upper one, 2 the lower one, anything else neither.
// The connecting lines are drawn first so that the boxes cover their ends.
void tree(QPainter& p, int mark) {
    ink(p);
    p.drawLine(QPointF(4, 5), QPointF(4, 13));
    p.drawLine(QPointF(4, 9), QPointF(8, 9));
    p.drawLine(QPointF(4, 13), QPointF(8, 13));
    p.setBrush(kShape);
    p.drawRect(QRectF(1.5, 1.5, 5, 4));
    p.setBrush(mark == 1 ? kGreen : kShape);
    p.drawRect(QRectF(8.5, 7.5, 5, 3.5));
    p.setBrush(mark == 2 ? kGreen : kShape);
    p.drawRect(QRectF(8.5, 11.5, 5, 3.5));
}

void globe(QPainter& p) {
    ink(p);
    p.setBrush(QColor(0x9f, 0xd4, 0xa8));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 3, 6.5);
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
}

void picture(QPainter& p) {
    ink(p);
    p.setBrush(QColor(0xd8, 0xec, 0xff));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    poly(p, {{2, 13}, {6, 7}, {9, 11}, {11, 9}, {14, 13}}, kGreen);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(11.5, 5.5), 1.6, 1.6);
}

void ruler(QPainter& p) {
    poly(p, {{1, 10}, {10, 1}, {15, 6}, {6, 15}}, QColor(0xf3, 0xd9, 0x7a));
    ink(p);
    for (int i = 1; i < 5; ++i) {
        // The marks start on the upper left edge of the ruler, which runs from (1, 10) to (10, 1),
        // and go down to the right, square to that edge. The first begins at (2.8, 8.2). Odd ones
        // are short and even ones long.
        const QPointF a(1 + i * 1.8 + 0.0, 10 - i * 1.8);
        p.drawLine(a, a + QPointF(i % 2 ? 1.5 : 2.5, i % 2 ? 1.5 : 2.5));
    }
}

void lock(QPainter& p) {
    ink(p, 1.5);
    p.setBrush(Qt::NoBrush);
    // The upper half of an ellipse whose middle is at y = 6, which is where the two straight
    // pieces take over down to the body at y = 8.
    p.drawArc(QRectF(4.5, 2, 7, 8), 0, 180 * 16);
    p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
    p.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
    poly(p, {{3, 8}, {13, 8}, {13, 15}, {3, 15}}, kFolder);
}

void chain(QPainter& p, QPointF c) {
    ink(p, 1.5);
    p.setBrush(Qt::NoBrush);
    // The two links overlap by one unit around the centre (the left one ends at +0.5, the right
    // one starts at -0.5), which makes them look joined.
    p.drawRoundedRect(QRectF(c.x() - 4.5, c.y() - 1.5, 5, 3), 1.5, 1.5);
    p.drawRoundedRect(QRectF(c.x() - 0.5, c.y() - 1.5, 5, 3), 1.5, 1.5);
}

void question(QPainter& p) {
    ink(p);
    p.setBrush(QColor(0x2f, 0x6f, 0xb5));
    p.drawEllipse(QPointF(8, 8), 7, 7);
    // The question mark is a stroked path and not a character, so that no font is needed: this
    // program creates no Qt application object, and Qt needs one for text.
    QPainterPath mark;
    mark.moveTo(5.5, 6);
    mark.cubicTo(5.5, 2.5, 10.5, 2.5, 10.5, 5.5);
    mark.cubicTo(10.5, 7.5, 8, 7.5, 8, 10);
    p.setPen(QPen(kPaper, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.drawPoint(QPointF(8, 12.5));
}

void spin(QPainter& p, bool up, int state) {
    // The viewpoint and layer spinners: a wide half-height button; 0 usable, 1 greyed, 2 down.
    ink(p);
    p.setBrush(state == 2 ? kGrey : QColor(0xe4, 0xe8, 0xec));
    p.drawRect(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(state == 1 ? kGrey : kInk);
    if (up)
        p.drawPolygon(QPolygonF({QPointF(3, 11), QPointF(13, 11), QPointF(8, 4)}));
    else
        p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(13, 5), QPointF(8, 12)}));
}

// A point of a profile as the profile editor draws it: red when selected, white when not.
void profilePoint(QPainter& p, QPointF at, bool selected = false, qreal r = 1.6) {
    ink(p);
    p.setBrush(selected ? kRed : kPaper);
    p.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
}

// A profile: its outline through the points, then the points over it.
void profile(QPainter& p, std::initializer_list<QPointF> points, bool selected = false,
             bool closed = false) {
    const QPolygonF outline{QList<QPointF>(points)};
    ink(p);
    // The outline must not be filled, or the polyline would get the colour of whatever was drawn
    // before. The points come after it so that their squares sit on top of the lines.
    p.setBrush(Qt::NoBrush);
    if (closed)
        p.drawPolygon(outline);
    else
        p.drawPolyline(outline);
    for (const QPointF& at : outline)
        profilePoint(p, at, selected);
}

// The pictures by key; a key that is not here is drawn from another one (see pictureOf).
QHash<QString, Draw> drawings() {
    // Keys go in here in lower case, because baseOf() lowers a key before it is looked up; one
    // with a capital would never be found. Each function is called on a new painter, with its
    // default pen, no brush and full opacity, and several count on that. A new picture needs an
    // entry here and a key in one of the lists that are written.
    QHash<QString, Draw> d;
    // One drawing may stand under several keys, each holding its own copy of the function.
    // Inserting a key a second time replaces the first drawing without a word, so a key must be
    // used only once unless that is meant.
    auto put = [&d](std::initializer_list<const char*> keys, const Draw& draw) {
        for (const char* key : keys)
            d.insert(QString::fromLatin1(key), draw);
    };
    // Shapes.
    put({"cube"}, [](QPainter& p) { box(p, 1.5, 2.5, 9); });
    put({"sphere"}, [](QPainter& p) { sphere(p, {8, 8}, 6.5); });
    put({"cylinder", "cylindr"}, [](QPainter& p) { cylinder(p, 3, 1.5, 10, 13); });
    put({"pole"}, [](QPainter& p) { prism(p); });
    put({"ring"}, [](QPainter& p) { torus(p); });
    put({"revolve"}, [](QPainter& p) { revolve(p); });
    put({"pull"}, [](QPainter& p) { extrusion(p); });
    put({"sweep"}, [](QPainter& p) { sweep(p); });
    put({"wall"}, [](QPainter& p) { wall(p); });
    // The picture of "dragwlhl" is taken from this entry further down, so the entry has to be in
    // the table before the drag pictures are set up.
    put({"wallhol", "openwindowmode"}, [](QPainter& p) {
        wall(p);
        ink(p);
        p.setBrush(QColor(0xd8, 0xec, 0xff));
        p.drawRect(QRectF(5.5, 5.5, 5, 5));
    });
    put({"roof"}, [](QPainter& p) { roof(p); });
    put({"floor"}, [](QPainter& p) { slab(p); });
    put({"polygon"}, [](QPainter& p) { polygonShape(p, 5, kShapeTop); });
    put({"shape3"}, [](QPainter& p) { polygonShape(p, 3); });
    put({"shape4"}, [](QPainter& p) { polygonShape(p, 4); });
    put({"shape6"}, [](QPainter& p) { polygonShape(p, 6); });
    put({"shape7"}, [](QPainter& p) { polygonShape(p, 8); });
    put({"arc"}, [](QPainter& p) {
        ink(p, 1.5);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2, 3, 12, 16), 20 * 16, 140 * 16);
        p.setBrush(kGreen);
        // Changing the pen here does not disturb the green brush set just before it, so the dots
        // are filled in green with a thin dark rim.
        ink(p);
        for (QPointF at : {QPointF(2.6, 9), QPointF(8, 3), QPointF(13.4, 9)})
            p.drawEllipse(at, 1.3, 1.3);
    });
    put({"model"}, [](QPainter& p) {
        box(p, 1, 5, 8);
        arrow(p, {15, 1}, {9, 7}, kOrange);
    });
    put({"parts"}, [](QPainter& p) {
        box(p, 1, 7, 6);
        box(p, 7, 1, 6);
    });
    put({"partsb"}, [](QPainter& p) {
        box(p, 1, 7, 6, QColor(0x2f, 0x6f, 0xb5));
        box(p, 7, 1, 6);
    });
    put({"partsr"}, [](QPainter& p) {
        box(p, 1, 7, 6, kRed);
        box(p, 7, 1, 6);
    });
    put({"parts_m"}, [](QPainter& p) {
        box(p, 1, 7, 6);
        box(p, 7, 1, 6);
        arrow(p, {9, 14}, {15, 14}, kGreen, 3);
    });
    put({"parts_mb"}, [](QPainter& p) {
        box(p, 1, 7, 6, QColor(0x2f, 0x6f, 0xb5));
        box(p, 7, 1, 6);
        arrow(p, {9, 14}, {15, 14}, kGreen, 3);
    });
    put({"parts_mr"}, [](QPainter& p) {
        box(p, 1, 7, 6, kRed);
        box(p, 7, 1, 6);
        arrow(p, {9, 14}, {15, 14}, kGreen, 3);
    });
    put({"newparts"}, [](QPainter& p) {
        box(p, 1, 5, 8);
        plus(p, {12.5, 3.5}, 2.5);
    });
    put({"smtrnsp", "trnsp"}, [](QPainter& p) {
        // The whole box is faded, outline included, and then its front edge is traced again at
        // full strength. The traced rectangle starts at y = 6.1 because box() puts its front 9 *
        // 0.4 = 3.6 below the given 2.5. The opacity has to go back to 1 first or the trace would
        // be faint too.
        p.setOpacity(0.45);
        box(p, 1.5, 2.5, 9);
        p.setOpacity(1);
        ink(p);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 6.1, 9, 9));
    });

    // Files.
    put({"init", "new"}, [](QPainter& p) {
        page(p);
        p.setPen(QPen(kOrange, 1.5));
        p.drawLine(QPointF(7, 7), QPointF(11, 11));
        p.drawLine(QPointF(11, 7), QPointF(7, 11));
        p.drawLine(QPointF(9, 6), QPointF(9, 12));
    });
    put({"open"}, [](QPainter& p) { folder(p); });
    put({"openqzs"}, [](QPainter& p) {
        folder(p);
        page(p, 8, 1, 7, 8);
        textLines(p, 9.5, 4, 4, 2);
    });
    put({"read", "readin"}, [](QPainter& p) {
        page(p, 5, 1, 10, 14);
        box(p, 7, 7, 4);
        arrow(p, {1, 4}, {6.5, 4}, kGreen, 3);
    });
    put({"readdxf", "dxf256"}, [](QPainter& p) {
        page(p, 5, 1, 10, 14);
        ink(p);
        p.drawLine(QPointF(7, 13), QPointF(13, 7));
        p.drawLine(QPointF(7, 7), QPointF(13, 7));
        p.drawLine(QPointF(7, 7), QPointF(7, 13));
        arrow(p, {1, 4}, {6.5, 4}, kGreen, 3);
    });
    put({"save", "owrite"}, [](QPainter& p) { disk(p, 1.5, 1.5, 13); });
    put({"write"}, [](QPainter& p) {
        disk(p);
        p.setPen(QPen(kOrange, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 14), QPointF(14.5, 8.5));
        p.setPen(QPen(kInk, 1));
        p.drawPoint(QPointF(8.5, 14.5));
    });
    put({"pwrite"}, [](QPainter& p) {
        disk(p);
        box(p, 9, 8, 4.5);
    });
    put({"vwrite"}, [](QPainter& p) {
        disk(p);
        ink(p);
        p.setBrush(QColor(0x9f, 0xd4, 0xa8));
        p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
    });
    put({"iwrite"}, [](QPainter& p) {
        disk(p);
        ink(p);
        p.setBrush(QColor(0xd8, 0xec, 0xff));
        p.drawRect(QRectF(8.5, 8.5, 7, 6));
        poly(p, {{9, 14.5}, {11, 11}, {13, 13}, {15, 14.5}}, kGreen);
    });
    put({"print"}, [](QPainter& p) { printer(p); });
    put({"atrtotal"}, [](QPainter& p) {
        page(p, 2, 1, 12, 14);
        ink(p);
        for (int y : {5, 8, 11})
            p.drawLine(QPointF(4, y), QPointF(12, y));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.setPen(QPen(kGreen, 1.5));
        p.drawLine(QPointF(9, 13.5), QPointF(12, 13.5));
    });
    put({"end"}, [](QPainter& p) {
        poly(p, {{2, 1.5}, {10, 1.5}, {10, 14.5}, {2, 14.5}}, QColor(0xb0, 0x7a, 0x4a));
        arrow(p, {7, 8}, {15, 8}, kRed);
    });
    put({"help"}, [](QPainter& p) { question(p); });

    // Editing.
    put({"undo"}, [](QPainter& p) { undoArrow(p); });
    put({"walkundo"}, [](QPainter& p) {
        footprints(p, kGrey);
        undoArrow(p);
    });
    put({"cut"}, [](QPainter& p) { scissors(p); });
    put({"copy"}, [](QPainter& p) { twoPages(p); });
    put({"lnkcpy"}, [](QPainter& p) {
        twoPages(p);
        chain(p, {5, 13});
    });
    put({"paste"}, [](QPainter& p) { clipboard(p); });
    put({"delete"}, [](QPainter& p) { cross(p, {8, 8}, 5.5); });
    put({"select"}, [](QPainter& p) { pointer(p, 4, 2, 1.2); });
    put({"desel"}, [](QPainter& p) {
        pointer(p, 2, 1, 1.1);
        cross(p, {12, 12}, 2.5);
    });
    put({"selall"}, [](QPainter& p) {
        p.setPen(QPen(kGreen, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, 15, 15));
        box(p, 2, 7, 5);
        box(p, 8, 2, 5);
    });
    put({"selpart"}, [](QPainter& p) {
        p.setPen(QPen(kGreen, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 5.5, 9, 10));
        box(p, 2, 7, 5);
        box(p, 9, 1, 5, kGrey);
    });
    put({"sellock", "selock"}, [](QPainter& p) { lock(p); });
    put({"alloc"}, [](QPainter& p) {
        box(p, 3, 4, 7);
        arrow(p, {13, 13}, {13, 9}, kGreen, 3);
        arrow(p, {13, 13}, {9, 13}, kGreen, 3);
    });
    put({"origin"}, [](QPainter& p) {
        box(p, 4, 1, 8);
        ink(p, 1.5);
        p.drawLine(QPointF(1, 14.2), QPointF(7, 14.2));
        p.drawLine(QPointF(4, 11.2), QPointF(4, 15.5));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(4, 14.2), 1.8, 1.8);
    });
    put({"setcol"}, [](QPainter& p) {
        box(p, 1, 5, 8, kRed);
        p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 6), QPointF(15, 1));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(10.5, 6.5), 1.8, 1.8);
    });
    put({"color"}, [](QPainter& p) { palette(p); });
    put({"settex"}, [](QPainter& p) {
        checker(p, {1.5, 5.5, 9, 9});
        p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 6), QPointF(15, 1));
    });
    put({"texture"}, [](QPainter& p) { checker(p, {1.5, 1.5, 13, 13}); });
    put({"shade"}, [](QPainter& p) {
        // The wire form on the left, the shaded one on the right.
        p.save();
        // The clip lets only the right half of the sphere through. It is lifted by the restore
        // before the circle and the wire lines are drawn, as the circle goes round both halves.
        p.setClipRect(QRectF(8, 0, 8, 16));
        sphere(p, {8, 8}, 6.5);
        p.restore();
        ink(p);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.drawArc(QRectF(4, 1.5, 8, 13), 90 * 16, 180 * 16);
        p.drawLine(QPointF(1.5, 8), QPointF(8, 8));
    });
    put({"anchor"}, [](QPainter& p) {
        globe(p);
        chain(p, {10, 13});
    });
    put({"inline"}, [](QPainter& p) {
        globe(p);
        page(p, 8, 7, 7, 8);
    });
    put({"setatt"}, [](QPainter& p) {
        poly(p, {{1, 8}, {7, 2}, {15, 2}, {15, 14}, {7, 14}}, kFolder);
        ink(p);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(6, 8), 1.5, 1.5);
        textLines(p, 9, 6, 4, 3);
    });
    put({"setobj"}, [](QPainter& p) {
        page(p, 6, 1, 9, 11);
        box(p, 1, 8, 5);
        chain(p, {9, 13});
    });
    put({"modelact"}, [](QPainter& p) {
        box(p, 1, 6, 7);
        gear(p, {11.5, 4.5}, 4.2);
    });
    put({"route"}, [](QPainter& p) {
        ink(p);
        p.setBrush(kShape);
        p.drawRect(QRectF(1, 1, 5, 5));
        p.drawRect(QRectF(10, 10, 5, 5));
        arrow(p, {6, 3.5}, {12.5, 3.5}, kGreen, 3);
        arrow(p, {12.5, 3.5}, {12.5, 9.5}, kGreen, 3);
    });
    put({"sensor"}, [](QPainter& p) {
        ink(p);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(4, 12), 2.5, 2.5);
        p.setPen(QPen(kGreen, 1.5));
        p.setBrush(Qt::NoBrush);
        // The arcs share the middle of the red dot as their centre, (4, 12), and run from 5 to 85
        // degrees, so they spread up and to the right from it.
        for (qreal r : {5.5, 9.0, 12.5})
            p.drawArc(QRectF(4 - r, 12 - r, 2 * r, 2 * r), 5 * 16, 80 * 16);
    });
    put({"pcopy"}, [](QPainter& p) {
        box(p, 0.5, 6, 5);
        box(p, 5, 6, 5);
        box(p, 9.5, 6, 5, kShapeTop);
    });
    put({"rcopy"}, [](QPainter& p) {
        ink(p);
        p.setBrush(kShape);
        for (int i = 0; i < 6; ++i) {
            const qreal t = qvangle::kPi * 2 * i / 6;
            // The squares are 3 wide and placed by their upper left corner, so 6.5 here puts their
            // middles on a circle of radius 5.5 around (8, 8), the centre of the picture.
            p.drawRect(QRectF(6.5 + 5.5 * std::cos(t), 6.5 + 5.5 * std::sin(t), 3, 3));
        }
    });
    put({"enlarge"}, [](QPainter& p) {
        ink(p);
        p.setBrush(kShape);
        p.drawRect(QRectF(5.5, 5.5, 5, 5));
        arrow(p, {5, 5}, {1.5, 1.5}, kGreen, 3);
        arrow(p, {11, 11}, {14.5, 14.5}, kGreen, 3);
    });
    put({"size"}, [](QPainter& p) {
        ink(p);
        p.setBrush(kShape);
        p.drawRect(QRectF(1.5, 4.5, 9, 9));
        arrow(p, {3, 2}, {13, 2}, kGreen, 3);
        arrow(p, {13.5, 5}, {13.5, 14}, kGreen, 3);
    });
    put({"interbal"}, [](QPainter& p) {
        ink(p);
        p.setBrush(kShape);
        p.drawRect(QRectF(1.5, 3.5, 3, 10));
        p.drawRect(QRectF(11.5, 3.5, 3, 10));
        arrow(p, {8, 8.5}, {5, 8.5}, kGreen, 2.5);
        arrow(p, {8, 8.5}, {11, 8.5}, kGreen, 2.5);
    });
    put({"alignfrt"}, [](QPainter& p) {
        box(p, 3, 1, 6);
        arrow(p, {6, 11}, {3, 15}, kGreen, 3);
    });
    put({"alignbck"}, [](QPainter& p) {
        box(p, 1, 7, 6);
        arrow(p, {10, 5}, {14, 1}, kGreen, 3);
    });
    put({"alignlft"}, [](QPainter& p) {
        box(p, 7, 4, 6);
        ink(p, 1.5);
        p.drawLine(QPointF(1.5, 1), QPointF(1.5, 15));
        arrow(p, {7, 8}, {3, 8}, kGreen, 3);
    });
    put({"alignr"}, [](QPainter& p) {
        box(p, 1, 4, 6);
        ink(p, 1.5);
        p.drawLine(QPointF(14.5, 1), QPointF(14.5, 15));
        arrow(p, {9.5, 8}, {13, 8}, kGreen, 3);
    });
    put({"alignup"}, [](QPainter& p) {
        box(p, 4, 7, 6);
        ink(p, 1.5);
        p.drawLine(QPointF(1, 1.5), QPointF(15, 1.5));
        arrow(p, {7, 7}, {7, 3}, kGreen, 3);
    });
    put({"aligndwn"}, [](QPainter& p) {
        box(p, 4, 0.5, 6);
        ink(p, 1.5);
        p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
        arrow(p, {7, 10}, {7, 13}, kGreen, 3);
    });
    put({"adjgrid"}, [](QPainter& p) {
        grid(p);
        ink(p);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(10.5, 6.5), 2.5, 2.5);
        arrow(p, {4, 13}, {8.5, 8.5}, kInk, 3);
    });
    put({"grid"}, [](QPainter& p) { grid(p, kInk); });
    // The colours are the same in this picture and the three plane pictures below: red for x,
    // green for y, blue for z. Each plane picture shows just its two, so "axisxz" has the red and
    // the blue arrow. A change of colour has to be made in all four.
    put({"axis"}, [](QPainter& p) {
        arrow(p, {4, 12}, {15, 12}, kRed, 3);
        arrow(p, {4, 12}, {4, 1}, QColor(0x2f, 0x6f, 0xb5), 3);
        arrow(p, {4, 12}, {10, 6}, kGreen, 3);
    });
    put({"axisxy"}, [](QPainter& p) {
        poly(p, {{1, 12}, {5, 8}, {15, 8}, {11, 12}}, kShapeTop);
        arrow(p, {8, 10}, {15, 10}, kRed, 3);
        arrow(p, {8, 10}, {11, 4}, kGreen, 3);
    });
    put({"axisxz"}, [](QPainter& p) {
        poly(p, {{2, 3}, {12, 3}, {12, 13}, {2, 13}}, kShapeTop);
        arrow(p, {6, 9}, {15, 9}, kRed, 3);
        arrow(p, {6, 9}, {6, 1}, QColor(0x2f, 0x6f, 0xb5), 3);
    });
    put({"axisyz"}, [](QPainter& p) {
        poly(p, {{4, 6}, {10, 1}, {10, 10}, {4, 15}}, kShapeTop);
        arrow(p, {7, 9}, {13, 4}, kGreen, 3);
        arrow(p, {7, 9}, {7, 1}, QColor(0x2f, 0x6f, 0xb5), 3);
    });
    put({"measure", "measuremode"}, [](QPainter& p) { ruler(p); });
    put({"wizard"}, [](QPainter& p) {
        p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2, 14), QPointF(10, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xc8, 0x2e));
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const qreal t = -qvangle::kPi / 2 + qvangle::kPi * i / 5;
            // Ten points, alternately 4.5 and 2 units from the centre and starting straight up,
            // make a star with five tips.
            const qreal r = i % 2 ? 2 : 4.5;
            star << QPointF(11 + r * std::cos(t), 5 + r * std::sin(t));
        }
        p.drawPolygon(star);
    });

    // Levels of parts.
    put({"cparts"}, [](QPainter& p) {
        tree(p, 2);
        plus(p, {13, 3.5}, 2.5);
    });
    put({"plevel"}, [](QPainter& p) { tree(p, 0); });
    put({"topprt"}, [](QPainter& p) {
        ink(p, 1.5);
        p.drawLine(QPointF(2, 1.5), QPointF(14, 1.5));
        arrow(p, {8, 15}, {8, 3.5}, kGreen);
    });
    put({"upprt"}, [](QPainter& p) {
        tree(p, 1);
        arrow(p, {14.5, 8}, {14.5, 1.5}, kGreen, 3);
    });
    put({"jmpprt"}, [](QPainter& p) {
        tree(p, 2);
        arrow(p, {11, 1}, {11, 6.5}, kGreen, 3);
    });

    // Views of the drawing areas.
    put({"front"}, [](QPainter& p) { viewFace(p, 0); });
    put({"side"}, [](QPainter& p) { viewFace(p, 1); });
    put({"topviw"}, [](QPainter& p) { viewFace(p, 2); });
    put({"persv"}, [](QPainter& p) {
        p.setPen(QPen(kGrey, 1, Qt::DotLine));
        p.drawLine(QPointF(3, 13), QPointF(8, 1));
        p.drawLine(QPointF(13, 13), QPointF(8, 1));
        poly(p, {{2, 14}, {14, 14}, {11, 7}, {5, 7}}, kShape);
        poly(p, {{5, 7}, {11, 7}, {10, 4.5}, {6, 4.5}}, kShapeTop);
    });
    // The layout of the three plan views and the perspective one: a plan in each of three
    // panes, a house in the fourth.
    put({"allviw"}, [](QPainter& p) {
        panes(p, {});
        ink(p);
        p.setBrush(kShape);
        p.drawRect(QRectF(3, 4, 3.5, 3));
        p.drawRect(QRectF(3, 10, 3.5, 3.5));
        p.drawRect(QRectF(10, 10, 2.5, 3.5));
        // The house stands in the upper right pane, the one left free by the three plans above.
        perspectiveHouse(p, {9.2, 3}, 0.5);
    });
    put({"twoviw", "twosideview"}, [](QPainter& p) { panes(p, {0, 1}, 2); });
    // The whole scene brought into the three plan views, and into the perspective view.
    put({"allviw1"}, [](QPainter& p) {
        fitMarks(p);
        ink(p);
        p.setBrush(kShape);
        p.drawRect(QRectF(3.5, 3.5, 4, 4));
        p.drawRect(QRectF(3.5, 8.5, 4, 4));
        p.drawRect(QRectF(8.5, 8.5, 4, 4));
    });
    put({"allviw2"}, [](QPainter& p) {
        fitMarks(p);
        perspectiveHouse(p, {3, 4}, 0.85);
    });
    put({"zoomin"}, [](QPainter& p) { magnifier(p, 1); });
    put({"zoomout"}, [](QPainter& p) { magnifier(p, -1); });
    put({"zoom"}, [](QPainter& p) {
        eye(p, {3.5, 8}, 3);
        p.setPen(QPen(kGreen, 1.2));
        p.drawLine(QPointF(6, 7), QPointF(15, 1));
        p.drawLine(QPointF(6, 9), QPointF(15, 15));
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::NoBrush);
        // The arc begins 40 degrees below three o'clock and spans 80, so it bulges to the right,
        // evenly about the line of sight at y = 8.
        p.drawArc(QRectF(4, 2, 8, 12), -40 * 16, 80 * 16);
    });
    // Scrolling moves the drawing sheet under the view.
    put({"scrol", "scroll"}, [](QPainter& p) {
        grid(p);
        fourWay(p);
    });
    put({"hscroll"}, [](QPainter& p) {
        arrow(p, {8, 8}, {1.5, 8}, kGreen);
        arrow(p, {8, 8}, {14.5, 8}, kGreen);
    });
    put({"vscroll"}, [](QPainter& p) {
        arrow(p, {8, 8}, {8, 1.5}, kGreen);
        arrow(p, {8, 8}, {8, 14.5}, kGreen);
    });
    put({"horzv"}, [](QPainter& p) {
        poly(p, {{0.5, 12}, {4.5, 8}, {15.5, 8}, {11.5, 12}}, kShapeTop);
        arrow(p, {8, 10}, {14, 10}, kGreen, 3);
        arrow(p, {8, 10}, {2, 10}, kGreen, 3);
        arrow(p, {8, 10}, {11, 3}, kGreen, 3);
    });
    put({"vertv"}, [](QPainter& p) {
        poly(p, {{3, 2}, {13, 2}, {13, 14}, {3, 14}}, kShapeTop);
        arrow(p, {8, 8}, {8, 2.5}, kGreen, 3);
        arrow(p, {8, 8}, {8, 13.5}, kGreen, 3);
        arrow(p, {8, 8}, {15, 8}, kGreen, 3);
        arrow(p, {8, 8}, {1, 8}, kGreen, 3);
    });
    put({"rotate"}, [](QPainter& p) {
        ink(p);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
        turnArrow(p, {8, 8}, 6, 120, 420);
    });
    put({"rotate2"}, [](QPainter& p) {
        ink(p);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
        // From 60 down to -240 is 300 degrees clockwise, ending where 120 degrees is. That is the
        // mirror image of "rotate", which goes 300 degrees the other way from 120 to 60. It is
        // drawn directly and has no entry in kMirrored.
        turnArrow(p, {8, 8}, 6, 60, -240);
    });
    put({"rotate3", "rorate3"}, [](QPainter& p) {
        box(p, 4, 4, 6);
        turnArrow(p, {8, 9}, 7, 150, 390);
    });
    put({"move"}, [](QPainter& p) {
        eye(p, {4, 11}, 3.5);
        arrow(p, {7, 8}, {14, 1.5}, kGreen);
    });
    put({"look"}, [](QPainter& p) {
        eye(p, {6, 10}, 4.5);
        turnArrow(p, {6, 10}, 7.5, 80, 10);
    });
    put({"bank"}, [](QPainter& p) {
        ink(p);
        p.setBrush(QColor(0xd8, 0xec, 0xff));
        p.drawEllipse(QPointF(8, 8), 7, 7);
        p.setPen(QPen(kGreen, 2));
        p.drawLine(QPointF(2, 11), QPointF(14, 5));
        turnArrow(p, {8, 8}, 4, 200, 300, kInk);
    });
    // Dragging the viewpoint: the camera carried by the pointer.
    put({"camerdrg", "cameradrg", "drag"}, [](QPainter& p) {
        camera(p, 0.5, 1);
        arrow(p, {9, 15}, {15, 9}, kGreen, 3);
        arrow(p, {9, 15}, {9, 12}, kGreen, 2.5);
    });
    put({"cameraw", "cmrsave"}, [](QPainter& p) {
        camera(p);
        plus(p, {13, 3}, 2.5);
    });
    put({"camerar", "cmrload"}, [](QPainter& p) {
        camera(p);
        arrow(p, {13, 8}, {13, 1}, kGreen, 3);
    });
    put({"camerad"}, [](QPainter& p) {
        camera(p);
        cross(p, {13, 3}, 2);
    });
    put({"camera1"}, [](QPainter& p) {
        camera(p, 4, 1);
        ink(p);
        p.setBrush(kShapeTop);
        p.drawRect(QRectF(1.5, 11.5, 6, 3.5));
        arrow(p, {5, 11}, {8, 8.5}, kGreen, 2.5);
    });
    put({"camera2"}, [](QPainter& p) {
        camera(p, 4, 1);
        ink(p);
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 11.5, 13, 4));
        p.setPen(kInk);
        for (qreal x : {3.5, 6.5, 9.5, 12.5})
            p.drawLine(QPointF(x, 12.5), QPointF(x, 14.5));
    });
    put({"light"}, [](QPainter& p) { bulb(p); });
    put({"property"}, [](QPainter& p) { gear(p); });
    put({"gravity"}, [](QPainter& p) {
        box(p, 4, 1, 6);
        ink(p, 1.5);
        p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
        arrow(p, {7, 11}, {7, 14}, kRed, 2.5);
    });
    put({"level"}, [](QPainter& p) {
        ink(p);
        p.setBrush(QColor(0xf3, 0xd9, 0x7a));
        p.drawRect(QRectF(0.5, 5.5, 15, 5));
        p.setBrush(QColor(0x9f, 0xd4, 0xa8));
        p.drawRect(QRectF(5.5, 6.5, 5, 3));
        p.setPen(kInk);
        p.drawLine(QPointF(8, 6.5), QPointF(8, 9.5));
    });

    // Walking and playing.
    put({"walk"}, [](QPainter& p) {
        // A person in mid stride.
        QPen limb(kGreen.darker(120), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(limb);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(4.5, 15), QPointF(6.5, 11.5), QPointF(8, 9)}));
        p.drawPolyline(QPolygonF({QPointF(12, 14.5), QPointF(10, 12), QPointF(8, 9)}));
        p.drawLine(QPointF(8, 9), QPointF(9, 4.8));
        p.drawPolyline(QPolygonF({QPointF(5, 8), QPointF(7, 5.8), QPointF(9, 5)}));
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(11, 7), QPointF(12.5, 8.5)}));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen.darker(120));
        p.drawEllipse(QPointF(9.8, 2.4), 1.9, 1.9);
    });
    // The walk's rise and the raised line of sight; their mirror images (see kMirrored) are the
    // descent ("reduce") and the lowered line of sight ("moveeye").
    put({"up1lvl"}, [](QPainter& p) {
        p.setPen(QPen(kGrey, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(1.5, 15), QPointF(14.5, 15));
        eye(p, {8, 11}, 4.5);
        arrow(p, {8, 7.5}, {8, 0.8}, kGreen, 4.5);
    });
    put({"katamuki"}, [](QPainter& p) {
        eye(p, {4.5, 8}, 3.8);
        p.setPen(QPen(kGrey, 1, Qt::DotLine));
        p.drawLine(QPointF(9, 8), QPointF(15.5, 8));
        arrow(p, {9, 6.5}, {15, 1}, kGreen, 4.5);
    });
    put({"path"}, [](QPainter& p) {
        p.setPen(QPen(kOrange, 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(1, 14);
        path.cubicTo(4, 3, 12, 13, 15, 2);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QRectF(2, 2, 3, 5));
        p.drawEllipse(QRectF(6, 1, 3, 5));
    });
    put({"walkrec"}, [](QPainter& p) {
        footprints(p, kGrey);
        ink(p);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(10, 10), 4.5, 4.5);
    });
    put({"walkstop"}, [](QPainter& p) {
        ink(p);
        p.setBrush(kInk);
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
    });
    put({"play"}, [](QPainter& p) { poly(p, {{3, 2}, {14, 8}, {3, 14}}, kGreen); });
    put({"pause"}, [](QPainter& p) {
        poly(p, {{3, 2}, {6.5, 2}, {6.5, 14}, {3, 14}}, kGreen);
        poly(p, {{9.5, 2}, {13, 2}, {13, 14}, {9.5, 14}}, kGreen);
    });
    put({"forward"}, [](QPainter& p) { arrow(p, {8, 15}, {8, 1.5}, kGreen, 5); });
    put({"backward"}, [](QPainter& p) { arrow(p, {8, 1}, {8, 14.5}, kGreen, 5); });
    put({"left"}, [](QPainter& p) {
        eye(p, {8, 3.5}, 3);
        arrow(p, {14, 11}, {1.5, 11}, kGreen, 5);
    });
    put({"right"}, [](QPainter& p) {
        eye(p, {8, 3.5}, 3);
        arrow(p, {2, 11}, {14.5, 11}, kGreen, 5);
    });
    put({"goleft"}, [](QPainter& p) {
        QPainterPath path;
        path.moveTo(11, 15);
        // The last control point is level with the end point, so the curve arrives horizontally
        // and the arrow drawn over its last stretch continues it without a kink. "goright" is the
        // same curve with every x replaced by 16 - x.
        path.cubicTo(11, 7, 8, 4, 3, 4);
        p.setPen(QPen(kGreen, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        arrow(p, {5, 4}, {1.5, 4}, kGreen, 5);
    });
    put({"goright"}, [](QPainter& p) {
        QPainterPath path;
        path.moveTo(5, 15);
        path.cubicTo(5, 7, 8, 4, 13, 4);
        p.setPen(QPen(kGreen, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        arrow(p, {11, 4}, {14.5, 4}, kGreen, 5);
    });
    put({"turnleft"}, [](QPainter& p) {
        footprints(p, kGrey);
        turnArrow(p, {8, 8}, 6, 330, 150);
    });
    put({"turnrgt"}, [](QPainter& p) {
        footprints(p, kGrey);
        turnArrow(p, {8, 8}, 6, 210, 30);
    });
    put({"turnback"}, [](QPainter& p) {
        QPainterPath path;
        path.moveTo(4, 15);
        path.lineTo(4, 7);
        // The arc starts at the left of its circle, (4, 6), and the negative span takes it
        // clockwise over the top to (12, 6). The path joins (4, 7) to the start of the arc by
        // itself. A positive span would go round underneath.
        path.arcTo(QRectF(4, 2, 8, 8), 180, -180);
        path.lineTo(12, 11);
        p.setPen(QPen(kGreen, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        arrow(p, {12, 10}, {12, 14.5}, kGreen, 4);
    });
    put({"fast", "gofast"}, [](QPainter& p) {
        poly(p, {{1, 3}, {8, 8}, {1, 13}}, kGreen);
        poly(p, {{8, 3}, {15, 8}, {8, 13}}, kGreen);
    });
    put({"slow"}, [](QPainter& p) {
        poly(p, {{5, 3}, {12, 8}, {5, 13}}, kGrey);
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(2, 3), QPointF(2, 13));
    });
    put({"twotime"}, [](QPainter& p) {
        footprints(p, kGrey);
        poly(p, {{3, 4}, {8, 8}, {3, 12}}, kGreen);
        poly(p, {{8, 4}, {13, 8}, {8, 12}}, kGreen);
    });
    put({"warp"}, [](QPainter& p) {
        ink(p);
        p.setBrush(QColor(0xb7, 0x8c, 0xe0));
        p.drawEllipse(QPointF(11, 11), 4, 2.5);
        arrow(p, {2, 2}, {10, 9}, kGreen);
        p.setPen(QPen(kOrange, 1));
        p.drawLine(QPointF(2, 8), QPointF(5, 8));
        p.drawLine(QPointF(8, 2), QPointF(8, 5));
    });
    // The render front-end's own commands: its unfinished work kept, the print preview and
    // going on with a paused run.
    put({"savework"}, [](QPainter& p) {
        disk(p);
        ink(p);
        p.setBrush(kPaper);
        p.drawRect(QRectF(8.5, 8.5, 7, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawRect(QRectF(9, 9, 6, 3)); // the rows rendered so far
    });
    put({"preview"}, [](QPainter& p) {
        page(p, 1, 1, 10, 13);
        textLines(p, 3, 5, 5, 3);
        ink(p, 2);
        p.drawLine(QPointF(11.5, 11.5), QPointF(15, 15));
        ink(p);
        p.setBrush(QColor(0xe6, 0xf2, 0xff));
        p.drawEllipse(QPointF(9.5, 9.5), 3.5, 3.5);
    });
    put({"resume"}, [](QPainter& p) {
        poly(p, {{2, 2}, {5, 2}, {5, 14}, {2, 14}}, kGrey);
        poly(p, {{7, 2}, {15, 8}, {7, 14}}, kGreen);
    });
    // The spinners have their three states drawn one by one, greyed look included, so greyed()
    // plays no part in them.
    put({"spnupdf"}, [](QPainter& p) { spin(p, true, 0); });
    put({"spnupds"}, [](QPainter& p) { spin(p, true, 1); });
    put({"spnupsl"}, [](QPainter& p) { spin(p, true, 2); });
    put({"spndwndf"}, [](QPainter& p) { spin(p, false, 0); });
    put({"spndwnds"}, [](QPainter& p) { spin(p, false, 1); });
    put({"spndwnsl"}, [](QPainter& p) { spin(p, false, 2); });

    // The profile editor's own commands, on the points of a profile.
    put({"prfadd"}, [](QPainter& p) {
        profile(p, {{2, 13}, {5, 4}, {13, 6}});
        plus(p, {11.5, 12.5}, 3);
    });
    put({"prfsel"}, [](QPainter& p) {
        profile(p, {{2, 12}, {6, 3}, {14, 5}});
        profilePoint(p, {6, 3}, true);
        pointer(p, 7, 5, 0.9);
    });
    put({"prfselall"}, [](QPainter& p) { profile(p, {{2, 13}, {4, 3}, {13, 3}, {14, 12}}, true); });
    put({"prfunsel"}, [](QPainter& p) {
        profile(p, {{2, 13}, {4, 3}, {13, 3}, {14, 12}});
        cross(p, {9.5, 9.5}, 2.5);
    });
    put({"prfmirror"}, [](QPainter& p) {
        p.setPen(QPen(kGreen, 1, Qt::DashLine));
        p.drawLine(QPointF(8, 0.5), QPointF(8, 15.5));
        profile(p, {{8, 2}, {3, 5}, {4, 13}, {8, 14}}, true);
        p.setOpacity(0.55);
        // The other half is worked out by hand as 16 - x about the dashed axis at x = 8: 3 becomes
        // 13 and 4 becomes 12, while the two points on the axis stay. Moving a point in one half
        // means moving its partner.
        profile(p, {{8, 2}, {13, 5}, {12, 13}, {8, 14}});
        p.setOpacity(1);
    });
    put({"prfmulti"}, [](QPainter& p) {
        fourWay(p);
        for (QPointF at : {QPointF(3, 3), QPointF(13, 3), QPointF(3, 13), QPointF(13, 13)})
            profilePoint(p, at, true);
    });
    put({"prfrotate"}, [](QPainter& p) {
        turnArrow(p, {8, 8}, 6, 200, 500);
        profile(p, {{5, 11}, {11, 5}}, true);
    });
    put({"prfreverse"}, [](QPainter& p) {
        profile(p, {{2, 8}, {8, 3}, {14, 8}}, true);
        arrow(p, {3, 13}, {13, 13}, kGreen, 3);
        arrow(p, {13, 13}, {3, 13}, kGreen, 3);
    });
    put({"prfsmooth"}, [](QPainter& p) {
        QPainterPath curve;
        curve.moveTo(2, 13);
        // The middle point drawn below really lies on this curve: half way along, a cubic has y =
        // (13 + 3 * 1 + 3 * 1 + 13) / 8 = 4 and x = (2 + 3 * 2 + 3 * 14 + 14) / 8 = 8. Changing
        // the control points takes the curve away from it.
        curve.cubicTo(2, 1, 14, 1, 14, 13);
        p.setPen(QPen(kGreen, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        for (QPointF at : {QPointF(2, 13), QPointF(8, 4), QPointF(14, 13)})
            profilePoint(p, at, true);
    });
    put({"prfcorner"}, [](QPainter& p) {
        p.setPen(QPen(kOrange, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(2, 13), QPointF(8, 2), QPointF(14, 13)}));
        for (QPointF at : {QPointF(2, 13), QPointF(8, 2), QPointF(14, 13)})
            profilePoint(p, at, true);
    });
    put({"prfviewall"}, [](QPainter& p) {
        fitMarks(p);
        profile(p, {{4, 11}, {6, 4}, {12, 5}, {11, 12}}, false, true);
    });
    put({"prfline"}, [](QPainter& p) {
        p.setPen(QPen(kGreen, 1.5));
        p.drawLine(QPointF(1, 14), QPointF(15, 2));
        for (QPointF at :
             {QPointF(3, 12.3), QPointF(6.3, 9.5), QPointF(9.7, 6.5), QPointF(13, 3.7)})
            profilePoint(p, at, true);
    });
    put({"prfarc"}, [](QPainter& p) {
        p.setPen(QPen(kGreen, 1.5));
        p.setBrush(Qt::NoBrush);
        // The upper half of an ellipse around (8, 13), 6 wide and 9 high from its centre, so it
        // starts and ends level with the outer points and peaks at (8, 4). The points are a little
        // smaller than usual to leave the arc visible between five of them.
        p.drawArc(QRectF(2, 4, 12, 18), 0, 180 * 16);
        for (QPointF at : {QPointF(2, 13), QPointF(4.2, 6.5), QPointF(8, 4), QPointF(11.8, 6.5),
                           QPointF(14, 13)})
            profilePoint(p, at, true, 1.4);
    });

    // Drag pictures: what is carried, with the pointer; "2" carries a copy.
    const struct {
        const char* key;
        Draw carried;
    } carried[] = {
        {"dragbmp", [](QPainter& p) { picture(p); }},
        {"dragcol", [](QPainter& p) { palette(p); }},
        {"dragqzm",
         [](QPainter& p) {
             page(p, 2, 1, 10, 13);
             box(p, 4, 6, 4);
         }},
        {"dragmsr", [](QPainter& p) { ruler(p); }},
        {"dragwlhl", d.value(QStringLiteral("wallhol"))},
    };
    for (const auto& c : carried) {
        // A copy for the second function to capture by value. The array is local and gone once
        // drawings() returns, while the functions live on in the table, so a reference to it would
        // dangle.
        const Draw base = c.carried;
        d.insert(QString::fromLatin1(c.key), base);
        // The plus sits in the upper right corner, clear of the small pointer that draw() lays
        // over the lower right for keys beginning with "drag".
        d.insert(QString::fromLatin1(c.key) + u'2', [base](QPainter& p) {
            base(p);
            plus(p, {13, 3}, 2.5);
        });
    }
    return d;
}

void drawPointer(QPainter& p) {
    p.save();
    // The tip of the pointer goes to (9, 6), and at 0.62 of its size it covers about 4.3 by 6.8
    // units, down to roughly (13.3, 12.8). Its outline is thinned by the same scale.
    p.translate(9, 6);
    p.scale(0.62, 0.62);
    pointer(p, 0, 0);
    p.restore();
}

// The keys drawn as the mirror image of another: a mode's second form (move2, zoom2) is the same
// command the other way round, and the walk's descent and lowered line of sight are its rise and
// raised line of sight upside down.
struct Mirror {
    // Has to be a key that drawings() holds: baseOf() returns it as it is and does not look it up
    // a second time, so a stem that is itself a mirrored or dragged key would not be followed.
    QString stem;
    // True swaps left and right, false turns the picture upside down.
    bool horizontally;
};
const QHash<QString, Mirror> kMirrored = {
    {QStringLiteral("move2"), {QStringLiteral("move"), true}},
    {QStringLiteral("zoom2"), {QStringLiteral("zoom"), true}},
    {QStringLiteral("reduce"), {QStringLiteral("up1lvl"), false}},
    {QStringLiteral("moveeye"), {QStringLiteral("katamuki"), false}},
};

// The key a picture is looked up by: lower case; an "ico" form draws its mode; a "drg" shape
// key draws the shape it drags out; a mirrored key draws its stem.
QString baseOf(const QString& key) {
    QString base = key.toLower();
    // The ending is taken off before either table is consulted, so the tables need no cursor
    // forms: "drgcubeico" becomes "drgcube" and then "cube".
    if (base.endsWith(QStringLiteral("ico")))
        base.chop(3);
    static const QHash<QString, QString> dragged = {
        {QStringLiteral("drgcube"), QStringLiteral("cube")},
        {QStringLiteral("drgcylin"), QStringLiteral("cylinder")},
        {QStringLiteral("drgfloor"), QStringLiteral("floor")},
        {QStringLiteral("drgpole"), QStringLiteral("pole")},
        {QStringLiteral("drgpull"), QStringLiteral("pull")},
        {QStringLiteral("drgrevol"), QStringLiteral("revolve")},
        {QStringLiteral("drgring"), QStringLiteral("ring")},
        {QStringLiteral("drgroof"), QStringLiteral("roof")},
        {QStringLiteral("drgspher"), QStringLiteral("sphere")},
        {QStringLiteral("drgsweep"), QStringLiteral("sweep")},
        {QStringLiteral("drgwall"), QStringLiteral("wall")},
        {QStringLiteral("camerdrg"), QStringLiteral("camerdrg")},
    };
    if (const auto mirror = kMirrored.constFind(base); mirror != kMirrored.constEnd())
        return mirror->stem;
    // A key that is in neither table comes back lowered but otherwise unchanged. Whether anything
    // is drawn for it is left to the caller to find out, so this never fails.
    return dragged.value(base, base);
}

bool hasDrawing(const QString& key) {
    // The table is built on the first call and kept. draw() keeps another of its own; both come
    // from drawings(), so a key that passes here is found there as well.
    static const QHash<QString, Draw> all = drawings();
    return all.contains(baseOf(key));
}

QImage draw(const QString& key) {
    static const QHash<QString, Draw> all = drawings();
    // The picture's functions use fixed coordinates of 0 to 16 and nothing scales the painter to
    // kSize, so a larger constant by itself would give the same small drawing in the upper left
    // corner of a larger image.
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Without the fill, whatever was in memory would show
    // wherever a picture paints nothing.
    image.fill(Qt::transparent);
    const QString lower = key.toLower();
    // An empty picture is still a valid image, transparent all over, and is written as a file. It
    // must not be confused with the null image by which pictureOf() reports that it has no
    // drawing.
    if (lower == QStringLiteral("null"))
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const auto found = all.constFind(baseOf(key));
    if (found != all.constEnd())
        (*found)(p);
    // The drag pictures are left out here because the condition further down lets them in by their
    // own beginning; either way the pointer is drawn once.
    const bool cursor =
        lower.endsWith(QStringLiteral("ico")) && !lower.startsWith(QStringLiteral("drag"));
    const bool dragShape = lower.startsWith(QStringLiteral("drg"));
    // A picture of the same command the other way round is its stem's mirror image.
    const auto mirrored = kMirrored.constFind(lower);
    if (mirrored != kMirrored.constEnd()) {
        // The painter has to let go of the image before the variable is given a new one. Beginning
        // again resets the painter to its defaults, so antialiasing has to be asked for a second
        // time.
        p.end();
        image = image.mirrored(mirrored->horizontally, !mirrored->horizontally);
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing);
    }
    // The pointer is laid on last, over the finished picture, so that nothing of the command's own
    // drawing covers it.
    if (cursor || dragShape || lower.startsWith(QStringLiteral("drag")))
        drawPointer(p);
    return image;
}

QImage greyed(QImage image) {
    // The picture arrives with colours premultiplied by their alpha. In the plain format each
    // pixel keeps its full colour beside its alpha, so setting a new grey with the old alpha loses
    // nothing, and the soft edges stay as soft as they were.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            // Halving the brightness and adding 128 moves all greys into the upper half of the
            // range: black becomes 128 and white 128 + 127 = 255, so it cannot overflow. The ink
            // colour has a grey value of 42 and ends at 149, the red one of 118 and ends at 187,
            // which leaves the lines readable but pale.
            const int g = 128 + qGray(c.rgb()) / 2;
            image.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
        }
    return image;
}

// The picture of a key of a list. A key ending in "d" without a drawing of its own whose stem
// draws (in the extended list the stem is a key beside it) is the stem greyed: the disabled
// ribbons show these; the standard buttons leave the greyed look to Qt.
QImage pictureOf(const QString& key) {
    // A drawing of the key's own comes before the rule about the final "d". Otherwise "forward",
    // "grid" or "camerad", which merely end in that letter, would be taken for greyed forms of
    // stems that do not exist.
    if (hasDrawing(key) || key.toLower() == QStringLiteral("null"))
        return draw(key);
    if (key.endsWith(u'd')) {
        QString stem = key.left(key.size() - 1);
        // One greyed key is spelt shorter than the command it belongs to: "wlkundod" loses its
        // "d", becomes "walkundo" here and is then found in the table.
        if (stem == QStringLiteral("wlkundo"))
            stem = QStringLiteral("walkundo");
        if (hasDrawing(stem))
            return greyed(draw(stem));
    }
    // A null image means that nothing is drawn for this key; writePictures() names the key and
    // stops.
    return QImage();
}

// Writes each picture under its file name ("<name>.png") into the folder: a name and the key
// whose picture it is.
bool writePictures(const QString& folder, const QList<std::pair<QString, QString>>& pictures) {
    // Creates the missing parent folders too, and succeeds if the folder is there already. The
    // file names are simply appended below, so the folder has to be passed with its final slash.
    if (!QDir().mkpath(folder))
        return false;
    for (const auto& [name, key] : pictures) {
        const QImage image = pictureOf(key);
        // A missing picture ends the whole run, so that a key added to a list without a drawing is
        // noticed at once and not as a gap in a bar. Pictures written before it stay on the disk.
        if (image.isNull()) {
            std::fprintf(stderr, "barpictures: no picture is drawn for \"%s\"\n",
                         key.toLatin1().constData());
            return false;
        }
        const QString path = folder + name + QStringLiteral(".png");
        const QString temporary = path + QStringLiteral(".part");
        // The picture is saved under a temporary name first, so a failed save leaves the previous
        // file as it was. The format is given by name because Qt would otherwise guess it from the
        // ending, and ".part" tells it nothing.
        if (!image.save(temporary, "PNG"))
            return false;
        // QFile::rename() refuses to replace an existing file, so the old picture has to go first.
        // The result of the removal is not checked: on a first run there is nothing to remove, and
        // if an old file could not be removed the rename fails and reports it.
        QFile::remove(path);
        if (!QFile::rename(temporary, path))
            return false;
    }
    return true;
}

bool writeList(const QString& folder, int list) {
    QList<std::pair<QString, QString>> pictures;
    for (const QString& key : BarIconList::keysOf(list))
        if (!key.isEmpty())
            pictures.append({key, key});
    return writePictures(folder, pictures);
}

// The profile editor's tool bar, by its button keys: what it shares with the modeller's
// commands (undo, delete, the zoom picks, snapping to the grid) looks the same.
bool writeProfileEditorPictures(const QString& folder) {
    // The file name comes first, then the key of its drawing. The names go into the file names
    // exactly as spelt, capitals included, which matters on a file system that tells them apart.
    // The keys must be ones that pictureOf() can draw.
    const std::pair<const char*, const char*> pictures[] = {
        {"Undo", "undo"},           {"AddMode", "prfadd"},       {"SelMode", "prfsel"},
        {"AllSelect", "prfselall"}, {"UnAllSelect", "prfunsel"}, {"mirrorCopy", "prfmirror"},
        {"MultiMove", "prfmulti"},  {"rotate", "prfrotate"},     {"Reverse", "prfreverse"},
        {"Delete", "delete"},       {"SmoothOn", "prfsmooth"},   {"SmoothOff", "prfcorner"},
        {"SnapGrid", "adjgrid"},    {"Magni", "zoomin"},         {"Reduce", "zoomout"},
        {"ViewAll", "prfviewall"},  {"ArrangeLine", "prfline"},  {"ArrangeArc", "prfarc"},
    };
    QList<std::pair<QString, QString>> list;
    for (const auto& [name, key] : pictures)
        list.append({QString::fromLatin1(name), QString::fromLatin1(key)});
    return writePictures(folder, list);
}

// The render front-end's tool bar, by the names it loads them under: what it shares with the
// modeller's commands (opening, saving a picture, printing, running, pausing) looks the same.
bool writeFrontEndPictures(const QString& folder) {
    // As above, the name of the file and then the key drawn. Most are the same word; "saveimage"
    // and "start" borrow the drawings of "iwrite" and "play".
    const std::pair<const char*, const char*> pictures[] = {
        {"open", "open"},   {"savework", "savework"}, {"saveimage", "iwrite"},
        {"print", "print"}, {"preview", "preview"},   {"start", "play"},
        {"pause", "pause"}, {"resume", "resume"},
    };
    QList<std::pair<QString, QString>> list;
    for (const auto& [name, key] : pictures)
        list.append({QString::fromLatin1(name), QString::fromLatin1(key)});
    return writePictures(folder, list);
}

} // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it exists.
    const bool frontEnd = argc == 3 && std::strcmp(argv[1], "--front-end") == 0;
    if (argc != 2 && !frontEnd) {
        std::fprintf(stderr, "usage: barpictures <program folder>\n"
                             "       barpictures --front-end <folder>\n");
        // Wrong arguments end with 2, a failure while writing with 1 and success with 0, so a
        // script that runs this can tell them apart.
        return 2;
    }
    // The folder is the last argument in both forms: argv[1] of two, argv[2] of three.
    const char* target = argv[argc - 1];
    const QString folder = QString::fromLocal8Bit(target) + QStringLiteral("/");
    // The three lists are written in turn and the first failure skips the rest. Each creates its
    // own folder, so the order among them does not matter. No Qt application object exists at this
    // point, which is enough for painting shapes into a QImage but not for text.
    const bool written =
        frontEnd ? writeFrontEndPictures(folder)
                 : writeList(folder + QStringLiteral("bitmap/"), 0) &&
                       writeList(folder + QStringLiteral("bitmap/ex/"), 1) &&
                       writeProfileEditorPictures(folder + QStringLiteral("bitmap/edit/"));
    if (!written) {
        std::fprintf(stderr, "barpictures: cannot write the pictures under %s\n", target);
        return 1;
    }
    return 0;
}
