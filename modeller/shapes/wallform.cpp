/*
 * Edits a wall's door or window opening by number boxes or by dragging in a dimensioned picture.
 * The opening is kept in p_ as ratios of the wall's length and height, and both ways of editing
 * change these. Mdl_DrawWall turns them into edges in twips, which paintPicture draws and pressAt
 * tests the mouse against, so it has to run after a change of p_ that affects the opening. The
 * layout from computePictureGeometry must exist before that. DimensionPicture only passes painting
 * and mouse events on to its owner.
 */
#include "wallform.h"

#include "selection.h"

#include "common/edition.h"
#include "common/gothicfont.h"
#include "common/mainstate.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"

#include "vendra.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

constexpr int kTwips = kPictureTwipsPerPixel;
constexpr double kPicturePoints = 9;
constexpr int kGrab = 50; // twips around an edge that grab it

int32_t rounded(double v) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode: 43.5 gives 44
    // and 350.5 gives 350.
    return int32_t(std::nearbyint(v));
}

QFont pictureFont() {
    // The painter works in twips, so the face is drawn kTwips times as large as in pixels.
    return gothicFont(std::nearbyint(kPicturePoints) * kTwips);
}

} // namespace

// ---- Rules ------------------------------------------------------------------------------------

void chooseWallOpening(WallParameter& p, int32_t t) {
    if (t == p.openingType)
        return;
    // Choosing no opening leaves the ratios as they are, so a later change back to a door or
    // window starts from them.
    if (t == 1 || t == 2) {
        // A width that is unusable is replaced by half the wall, centred: 0.25 on either side of
        // 0.5.
        if (p.widthRatio > 1 || p.widthRatio == 0) {
            p.widthRatio = 0.5f;
            p.leftRatio = 0.25f;
        }
        // Pulls the opening back inside the wall: width 0.75 with left 0.5 moves left to 0.25.
        if (1 - p.widthRatio < p.leftRatio)
            p.leftRatio = 1 - p.widthRatio;
        if (t == 1) {
            if (p.heightRatio > 1 || p.heightRatio == 0)
                p.heightRatio = 0.6666667f;
            // From window to door the sill is added to the height, so the top stays while the
            // bottom drops to the floor: 0.5 over a sill of 0.25 becomes 0.75.
            if (p.openingType == 2 && p.heightRatio + p.sillRatio < 1)
                p.heightRatio += p.sillRatio;
        } else {
            if (p.heightRatio > 1 || p.heightRatio == 0)
                p.heightRatio = 0.5f;
            // Runs while heightRatio is still the door's, because the step below needs a usable
            // sill. A sill of 0 is set so that the space is shared evenly above and below.
            if (p.heightRatio + p.sillRatio > 1 || p.sillRatio == 0)
                p.sillRatio = (1 - p.heightRatio) / 2;
            // The reverse of the door case, again keeping the top: a door of 2/3 without a sill
            // gets the sill 1/6 and the height 1/2, which still ends at 2/3.
            if (p.openingType == 1 && p.heightRatio > p.sillRatio)
                p.heightRatio -= p.sillRatio;
        }
    }
    // Set last, since the steps above ask which type was there before.
    p.openingType = t;
}

void dragWallOpening(WallParameter& p, const std::array<int16_t, 4>& grab, float dx, float dy) {
    // grab holds left, right, bottom and top in that order; 1 means that edge is dragged, 2 that
    // the whole opening moves. dx and dy are fractions of the wall. dy grows downward as in the
    // picture, while sill and height count upward, hence the reversed signs below.
    float& w = p.widthRatio;
    float& h = p.heightRatio;
    float& l = p.leftRatio;
    float& s = p.sillRatio;
    if (grab[0] == 2) {
        // The width stays fixed and the position stops at the wall's ends: width 0.5 at 0.4 moved
        // by 0.2 stops at 0.5.
        l += dx;
        if (l < 0)
            l = 0;
        if (w + l > 1)
            l = 1 - w;
    } else if (grab[0] == 1) {
        // Dragging the left edge keeps the right one, at l + w, in place: 0.25 and 0.5 moved by
        // 0.1 become 0.35 and 0.4.
        if (dx < 0) {
            if (l + dx < 0) {
                // Past the wall's end the width takes up only what was left of l, so the right
                // edge does not move.
                w += l;
                l = 0;
            } else {
                l += dx;
                w -= dx;
            }
        } else if (dx > w) {
            // Dragged beyond the right edge, the opening closes to width 0 there instead of
            // turning inside out.
            l += w;
            w = 0;
        } else {
            l += dx;
            w -= dx;
        }
    } else if (grab[1] == 1) {
        // The right edge leaves l alone, and the width stays between 0 and 1 - l. When the opening
        // is so narrow that both edges were grabbed, the left one wins and this branch is not
        // reached.
        if (dx < 0)
            w = w + dx < 0 ? 0 : w + dx;
        else if (w + l + dx < 1)
            w += dx;
        else
            w = 1 - l;
    }
    if (grab[2] == 2) {
        s -= dy;
        if (s < 0)
            s = 0;
        if (h + s > 1)
            s = 1 - h;
    } else if (grab[2] == 1) {
        // Dragging the bottom edge keeps the top, at h + s, in place: sill 0.25 and height 0.5
        // pulled down by 0.1 become 0.15 and 0.6.
        if (dy > 0) {
            if (s - dy < 0) {
                h += s;
                s = 0;
            } else {
                s -= dy;
                h += dy;
            }
        } else if (h + dy < 0) {
            s += h;
            h = 0;
        } else {
            s -= dy;
            h += dy;
        }
    } else if (grab[3] == 1) {
        // Moving the top edge down makes the opening lower, to 0 at the least; moving it up stops
        // at the wall's top.
        if (dy > 0)
            h = h - dy < 0 ? 0 : h - dy;
        else if (h + s - dy < 1)
            h -= dy;
        else
            h = 1 - s;
    }
}

DimensionLayout dimensionLayout(double W, double H, double tw, double th) {
    // To the right of the wall area come two margins, the inner dimension line, a text width with
    // a margin, and the outer line. With W 3375, H 1740 and a text of 600 by 180, the margin is
    // 44, the area 1818 wide from 225, and the lines stand at 2131 and 2775. The same pattern goes
    // downward with the text height.
    DimensionLayout l;
    l.margin = rounded(H / 40);
    l.areaLeft = rounded(W / 15);
    l.areaTop = rounded(H / 20);
    l.areaWidth = rounded(W - l.areaLeft - 3.0 * l.margin - 2 * tw);
    l.areaHeight = rounded(H - l.areaTop - 3.0 * l.margin - 3 * th);
    l.dimX1 = l.areaLeft + l.areaWidth + 2 * l.margin;
    l.dimX2 = rounded(l.dimX1 + l.margin + tw);
    l.dimY1 = rounded(l.areaTop + l.areaHeight + th + 2.0 * l.margin);
    l.dimY2 = rounded(l.dimY1 + l.margin + th);
    return l;
}

FittedBox fitIntoArea(const DimensionLayout& l, float sx, float sy) {
    FittedBox b;
    // Compares the proportions by cross-multiplying, so neither size is divided by here. In an
    // area of 1818 by 981 a wall 4 by 2 gives 3636 against 3924, so the width decides: scale
    // 454.5, height 909, top 87 + 36 = 123.
    if (double(l.areaWidth) * sy > double(l.areaHeight) * sx) {
        b.scale = float(l.areaHeight) / sy;
        b.top = l.areaTop;
        b.bottom = l.areaTop + l.areaHeight;
        b.heightPx = l.areaHeight;
        b.widthPx = rounded(sx * b.scale);
        b.left = rounded(l.areaLeft + (l.areaWidth - b.widthPx) / 2.0);
        // Taken from the rounded left and width, so that right - left equals widthPx exactly.
        b.right = b.left + b.widthPx;
    } else {
        b.scale = float(l.areaWidth) / sx;
        b.left = l.areaLeft;
        b.right = l.areaLeft + l.areaWidth;
        b.widthPx = l.areaWidth;
        b.heightPx = rounded(sy * b.scale);
        b.top = rounded(l.areaTop + (l.areaHeight - b.heightPx) / 2.0);
        b.bottom = b.top + b.heightPx;
    }
    return b;
}

void dimensionTextBeside(QPainter& painter, double x, double y1, double y2, const QString& text) {
    const QFontMetricsF m(painter.font());
    // drawText wants the baseline, so the ascent is added to the top of the centred line: between
    // 100 and 300, with height 40 and ascent 32, the baseline is at 212.
    painter.drawText(QPointF(x, (y1 + y2) / 2 - m.height() / 2 + m.ascent()), text);
}

void dimensionTextBetween(QPainter& painter, double x1, double x2, double y, bool topAtY,
                          const QString& text) {
    const QFontMetricsF m(painter.font());
    const double left = (x1 + x2) / 2 - m.horizontalAdvance(text) / 2;
    // With topAtY the text hangs below y, otherwise it stands above it; the descent keeps letters
    // from reaching under the line.
    painter.drawText(QPointF(left, topAtY ? y + m.ascent() : y - m.descent()), text);
}

// Fills the caller's arrays, which must have room for as many entries as there are labels. Row 0
// belongs to the combo box, which stays empty for the caller to fill, so label i sits in row i +
// 1. The returned layout has no parent until the caller adds it to another layout.
QGridLayout* makeParamColumn(QWidget* parent, QComboBox*& combo, const QStringList& labels,
                             QLineEdit** boxes, QLabel** boxLabels, std::function<void()> read) {
    auto* column = new QGridLayout;
    combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("TypeCombo"));
    column->addWidget(combo, 0, 0, 1, 2);
    for (int i = 0; i < int(labels.size()); ++i) {
        boxLabels[i] = new QLabel(labels[i], parent);
        boxLabels[i]->setObjectName(QStringLiteral("ParamLabel(%1)").arg(i));
        boxes[i] = new QLineEdit(parent);
        boxes[i]->setObjectName(QStringLiteral("ParamText(%1)").arg(i));
        boxes[i]->setAlignment(Qt::AlignRight);
        boxes[i]->setFixedWidth(70);
        column->addWidget(boxLabels[i], i + 1, 0);
        column->addWidget(boxes[i], i + 1, 1);
        onEnterOrLeave(boxes[i], read);
    }
    return column;
}

// ---- The picture ------------------------------------------------------------------------------

DimensionPicture::DimensionPicture(QWidget* parent, DimensionPictureOwner* owner,
                                   const QString& name, int widthTwips, int heightTwips)
    : QWidget(parent), owner_(owner) {
    setObjectName(name);
    setFixedSize(widthTwips / kTwips, heightTwips / kTwips);
    setFocusPolicy(Qt::ClickFocus);
    // Qt does not clear the widget before painting with this set, so paintEvent has to cover the
    // whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Registers with the owner, whose destructor can then cut the link if this picture lives
    // longer.
    if (owner_)
        owner_->pictures_.emplace_back(this);
}

// A picture may outlive its owner, for instance when it is a child widget deleted later by the
// window's base class. Its owner_ is cleared so that the event handlers stop using it. A picture
// deleted earlier shows up as a null QPointer.
DimensionPictureOwner::~DimensionPictureOwner() {
    for (const QPointer<DimensionPicture>& picture : pictures_)
        if (picture)
            picture->owner_ = nullptr;
}

void DimensionPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Filled before the scaling, since rect() is in pixels, and before the owner test, so that a
    // picture without an owner is still painted.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (!owner_)
        return;
    painter.scale(1.0 / kTwips, 1.0 / kTwips);
    owner_->paintPicture(painter);
}

void DimensionPicture::mousePressEvent(QMouseEvent* event) {
    // Positions are turned into twips, the unit of the edges that the owner compares them with.
    if (owner_)
        owner_->pressAt(event->position().x() * kTwips, event->position().y() * kTwips);
}

void DimensionPicture::mouseMoveEvent(QMouseEvent* event) {
    if (owner_)
        owner_->moveTo(event->position().x() * kTwips, event->position().y() * kTwips);
}

void DimensionPicture::mouseReleaseEvent(QMouseEvent*) {
    if (owner_)
        owner_->endDrag();
}

void DimensionPicture::focusOutEvent(QFocusEvent* event) {
    // Leaving the picture ends the drag as well, in case no release arrives here.
    if (owner_)
        owner_->endDrag();
    QWidget::focusOutEvent(event);
}

// ---- The dialog -------------------------------------------------------------------------------

Mdl_WallForm::Mdl_WallForm()
    : DimensionedShapeDialog(
          SHAPE_WALL, "Mdl_WallForm", QStringLiteral("壁パラメータ設定"),
          {QStringLiteral("幅"), QStringLiteral("奥行"), QStringLiteral("高さ")}) {
    // The boxes stand for width, height, left distance and sill, in the order that showLengths and
    // Mdl_GetParam index them.
    QGridLayout* left = makeParamColumn(
        this, TypeCombo,
        {QStringLiteral("W"), QStringLiteral("H"), QStringLiteral("L"), QStringLiteral("D")},
        ParamText.data(), ParamLabel.data(), [this] { Mdl_GetParam(); });
    kindArea()->addLayout(left, 0, 0, 2, 1);
    WallPicture = new DimensionPicture(this, this, QStringLiteral("WallPicture"), 3375, 1740);
    kindArea()->addWidget(WallPicture, 0, 1);
    auto* checks = new QHBoxLayout;
    SectionCheck = new QCheckBox(QStringLiteral("断面"), this);
    SectionCheck->setObjectName(QStringLiteral("SectionCheck"));
    OffsetCheck = new QCheckBox(QStringLiteral("内壁のオフセット"), this);
    OffsetCheck->setObjectName(QStringLiteral("OffsetCheck"));
    checks->addWidget(SectionCheck);
    checks->addWidget(OffsetCheck);
    checks->addStretch();
    kindArea()->addLayout(checks, 1, 1);

    connect(TypeCombo, &QComboBox::currentIndexChanged, this, [this](int t) {
        // The index is -1 when the box is empty. The comparison with p_ also stops the handler
        // when Mdl_SetParam sets the index itself, which would otherwise call it again.
        if (t < 0 || t == p_.openingType)
            return;
        chooseWallOpening(p_, t);
        Mdl_SetParam();
    });
    // Neither check box changes the picture, so storing the value is enough.
    connect(SectionCheck, &QCheckBox::toggled, this, [this](bool on) { p_.section = on ? 1 : 0; });
    connect(OffsetCheck, &QCheckBox::toggled, this,
            [this](bool on) { p_.innerOffset = on ? 1 : 0; });
}

void Mdl_WallForm::computePictureGeometry() {
    // Measured with the enlarged picture font, so the text sizes are in twips like the rest of the
    // layout. The sample text sets the room kept for a number.
    const QFontMetricsF metrics(pictureFont(), WallPicture);
    layout =
        dimensionLayout(WallPicture->width() * kTwips, WallPicture->height() * kTwips,
                        metrics.horizontalAdvance(QStringLiteral("123.000")), metrics.height());
    {
        // Filling an empty combo box selects its first entry. Unblocked, that signal would reach
        // the handler as type 0 and overwrite openingType. The entries must stay in the order of
        // the types 0, 1 and 2.
        const QSignalBlocker quiet(TypeCombo);
        TypeCombo->clear();
        TypeCombo->addItems(
            {QStringLiteral("開口部なし"), QStringLiteral("ドア開口"), QStringLiteral("窓開口")});
    }
    dragging = 0;
}

void Mdl_WallForm::getParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_GetWallParameter(s.model, s.shape, &p_.openingType, &p_.widthRatio, &p_.heightRatio,
                         &p_.leftRatio, &p_.sillRatio, &p_.section, &p_.innerOffset);
    // After the read, so that the backup is taken from the wall's values as the engine gave them.
    backupParameter();
}

void Mdl_WallForm::setParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_SetWallParameter(s.model, s.shape, p_.openingType, &p_.widthRatio, &p_.heightRatio,
                         &p_.leftRatio, &p_.sillRatio, p_.section, p_.innerOffset);
}

void Mdl_WallForm::showLengths() {
    const Vector3& size = SelectionState.size;
    // Widths are shares of size.x and heights of size.z: ratio 0.25 of a wall 4 long shows as 1.
    ParamText[0]->setText(formatNumber(p_.widthRatio * size.x, LengthFormat));
    ParamText[1]->setText(formatNumber(p_.heightRatio * size.z, LengthFormat));
    ParamText[2]->setText(formatNumber(p_.leftRatio * size.x, LengthFormat));
    ParamText[3]->setText(formatNumber(p_.sillRatio * size.z, LengthFormat));
}

void Mdl_WallForm::Mdl_SetParam() {
    showLengths();
    const bool opening = p_.openingType != 0;
    for (int i = 0; i < 3; ++i)
        ParamText[i]->setEnabled(opening);
    // Only a window has a sill to enter; the other three boxes are open for a door too.
    ParamText[3]->setEnabled(p_.openingType == 2);
    // Read back from the boxes, so each label greys together with its box.
    for (int i = 0; i < 4; ++i)
        ParamLabel[i]->setEnabled(ParamText[i]->isEnabled());
    // p_ already holds this type, so the combo box handler returns at once.
    TypeCombo->setCurrentIndex(p_.openingType);
    SectionCheck->setChecked(p_.section != 0);
    OffsetCheck->setChecked(p_.innerOffset != 0);
    Mdl_DrawWall();
}

void Mdl_WallForm::Mdl_GetParam() {
    const Vector3& size = SelectionState.size;
    if (p_.openingType != 0) {
        const float sx = size.x, sz = size.z;
        // Boxes hold lengths and p_ holds ratios, so the current value and the upper limit are
        // multiplied by the size and the result divided by it. Width and height come first because
        // they limit the two distances after them.
        p_.widthRatio =
            Qvb_CheckSingleText(ParamText[0], p_.widthRatio * sx, 0, sx, LengthFormat) / sx;
        p_.heightRatio =
            Qvb_CheckSingleText(ParamText[1], p_.heightRatio * sz, 0, sz, LengthFormat) / sz;
        // The left distance may only use what the width leaves: in a wall 4 long with width ratio
        // 0.75 the limit is 1. At full width nothing is left, so it is set to 0 and shown so.
        if (p_.widthRatio < 1) {
            p_.leftRatio = Qvb_CheckSingleText(ParamText[2], p_.leftRatio * sx, 0,
                                               sx * (1 - p_.widthRatio), LengthFormat) /
                           sx;
        } else {
            p_.leftRatio = 0;
            ParamText[2]->setText(formatNumber(0, LengthFormat));
        }
        // For a door the sill ratio is left as it was, and chooseWallOpening can use it when the
        // type changes to window.
        if (p_.openingType == 2) {
            if (p_.heightRatio < 1) {
                p_.sillRatio = Qvb_CheckSingleText(ParamText[3], p_.sillRatio * sz, 0,
                                                   sz * (1 - p_.heightRatio), LengthFormat) /
                               sz;
            } else {
                p_.sillRatio = 0;
                ParamText[3]->setText(formatNumber(0, LengthFormat));
            }
        }
    }
    p_.section = SectionCheck->isChecked() ? 1 : 0;
    p_.innerOffset = OffsetCheck->isChecked() ? 1 : 0;
    Mdl_DrawWall();
}

void Mdl_WallForm::Mdl_DrawWall() {
    const Vector3& size = SelectionState.size;
    wall = fitIntoArea(layout, size.x, size.z);
    if (p_.openingType != 0) {
        // With the wall at 225 and 1818 wide, ratios 0.25 and 0.5 give 679.5, rounded to 680, and
        // 1589. Without an opening the old edges remain, so their users must test openingType
        // first.
        openLeft = rounded(wall.left + wall.widthPx * double(p_.leftRatio));
        openRight = rounded(openLeft + wall.widthPx * double(p_.widthRatio));
        // A door stands on the wall's foot whatever sillRatio holds.
        openBottom = p_.openingType == 1
                         ? wall.bottom
                         : rounded(wall.bottom - wall.heightPx * double(p_.sillRatio));
        openTop = rounded(openBottom - wall.heightPx * double(p_.heightRatio));
    }
    WallPicture->update();
}

void Mdl_WallForm::paintPicture(QPainter& painter) {
    const Vector3& size = SelectionState.size;
    const DimensionLayout& l = layout;
    const FittedBox& w = wall;
    const QColor foreground = WallPicture->palette().color(QPalette::Text);
    const QColor background = WallPicture->palette().color(QPalette::Base);
    painter.setPen(QPen(foreground, 0));
    painter.setBrush(QBrush(foreground, Qt::DiagCrossPattern));
    painter.drawRect(QRect(QPoint(w.left, w.top), QPoint(w.right, w.bottom)));
    const bool opening = p_.openingType != 0;
    painter.setBrush(Qt::NoBrush);
    if (opening) {
        // The hole is made by painting background over the hatched wall, so the wall has to be
        // drawn first.
        painter.fillRect(QRect(QPoint(openLeft, openTop), QPoint(openRight, openBottom)),
                         background);
        painter.setPen(QPen(Qt::black, 0));
        // An edge is drawn only where it lies inside the wall; on the border it would close the
        // hole, as at the foot of a door.
        if (openBottom < w.bottom)
            painter.drawLine(openLeft, openBottom, openRight, openBottom);
        if (openRight < w.right)
            painter.drawLine(openRight, openTop, openRight, openBottom);
        if (w.top < openTop)
            painter.drawLine(openLeft, openTop, openRight, openTop);
        if (w.left < openLeft)
            painter.drawLine(openLeft, openTop, openLeft, openBottom);
    }
    painter.setFont(pictureFont());
    painter.setPen(QPen(Qt::black, 0));
    auto length = [](double v) { return formatNumber(v, LengthFormat); };
    const int m = l.margin;
    // The outer dimension line measures the whole wall, the inner one its parts.
    painter.drawLine(l.dimX2, w.top, l.dimX2, w.bottom);
    painter.drawLine(l.dimX1 - m, w.top, l.dimX2 + m, w.top);
    painter.drawLine(l.dimX1 - m, w.bottom, l.dimX2 + m, w.bottom);
    dimensionTextBeside(painter, l.dimX2 + m / 2.0, w.top, w.bottom, length(size.z));
    if (opening) {
        painter.drawLine(l.dimX1, w.top, l.dimX1, w.bottom);
        if (w.top < openTop)
            painter.drawLine(l.dimX1 - m, openTop, l.dimX1 + m, openTop);
        // An opening closed to nothing gets no number.
        if (openTop < openBottom)
            dimensionTextBeside(painter, l.dimX1 + m / 2.0, openTop, openBottom,
                                length(p_.heightRatio * size.z));
        if (openBottom < w.bottom) {
            painter.drawLine(l.dimX1 - m, openBottom, l.dimX1 + m, openBottom);
            dimensionTextBeside(painter, l.dimX1 + m / 2.0, openBottom, w.bottom,
                                length(p_.sillRatio * size.z));
        }
    }
    painter.drawLine(w.left, l.dimY2, w.right, l.dimY2);
    painter.drawLine(w.left, l.dimY1 - m, w.left, l.dimY2 + m);
    painter.drawLine(w.right, l.dimY1 - m, w.right, l.dimY2 + m);
    dimensionTextBetween(painter, w.left, w.right, l.dimY2, true, length(size.x));
    if (opening) {
        painter.drawLine(w.left, l.dimY1, w.right, l.dimY1);
        if (w.left < openLeft) {
            painter.drawLine(openLeft, l.dimY1 - m, openLeft, l.dimY1 + m);
            // This number stands above the line and the opening's width below it, which keeps the
            // two apart when the distances are short. The rest on the right gets a tick but no
            // number.
            dimensionTextBetween(painter, w.left, openLeft, l.dimY1, false,
                                 length(p_.leftRatio * size.x));
        }
        if (openLeft < openRight)
            dimensionTextBetween(painter, openLeft, openRight, l.dimY1, true,
                                 length(p_.widthRatio * size.x));
        if (openRight < w.right)
            painter.drawLine(openRight, l.dimY1 - m, openRight, l.dimY1 + m);
    }
}

void Mdl_WallForm::pressAt(double x, double y) {
    if (p_.openingType == 0)
        return;
    // Only one coordinate is tested per edge, so an edge can be grabbed anywhere along its
    // extension, and near a corner two edges are taken together.
    grab[0] = std::fabs(x - openLeft) < kGrab ? 1 : 0;
    grab[1] = std::fabs(x - openRight) < kGrab ? 1 : 0;
    grab[2] = std::fabs(y - openBottom) < kGrab ? 1 : 0;
    grab[3] = std::fabs(y - openTop) < kGrab ? 1 : 0;
    if (!grab[0] && !grab[1] && !grab[2] && !grab[3] && openLeft < x && x < openRight &&
        openTop < y && y < openBottom) {
        // Inside, away from the edges, the whole opening is taken. A door gets 0 for its top
        // because it can only move sideways.
        grab[0] = grab[1] = grab[2] = 2;
        grab[3] = p_.openingType == 2 ? 2 : 0;
    }
    // The bottom of a door stays on the floor, whether an edge or the whole was grabbed.
    if (p_.openingType == 1)
        grab[2] = 0;
    lastX = int16_t(rounded(x));
    lastY = int16_t(rounded(y));
    dragging = 1;
}

void Mdl_WallForm::moveTo(double x, double y) {
    if (!dragging || p_.openingType == 0)
        return;
    // A wall drawn 0 twips wide or high gives no step along that axis.
    const float dx = wall.widthPx != 0 ? float(x - lastX) / float(wall.widthPx) : 0.0f;
    const float dy = wall.heightPx != 0 ? float(y - lastY) / float(wall.heightPx) : 0.0f;
    // Steps count from the last position, not from the press. Movement lost at a limit is not made
    // up, so after overshooting the wall's end the first step back moves the opening at once.
    lastX = int16_t(rounded(x));
    lastY = int16_t(rounded(y));
    // The ratios change first; the picture's edges and the boxes are then both derived from them.
    dragWallOpening(p_, grab, dx, dy);
    Mdl_DrawWall();
    showLengths();
}

bool Mdl_WallForm::holeRefused() {
    // Both ratios have to be within a millionth of 1; an opening that fills just the length or
    // just the height passes.
    if (std::fabs(p_.widthRatio - 1) < 0.000001f && std::fabs(p_.heightRatio - 1) < 0.000001f) {
        showMessageBox(QStringLiteral("穴の大きさは、壁の大きさと同じにはできません。"),
                       QString::fromUtf8(currentEdition().productName), QV_MB_OK);
        return true;
    }
    return false;
}

void Mdl_WallForm::preview() {
    // Stops before anything is written when the hole would equal the wall.
    if (holeRefused())
        return;
    Mdl_GetData();
    // The ratios go to the engine before the selection is written, and the views are redrawn last
    // so that they show the outcome of both.
    setParameter();
    Mdl_WriteSelection();
    Qvb_RedrawViews();
}

void Mdl_WallForm::okClicked() {
    if (holeRefused())
        return;
    // Takes in the text of the boxes, so an entry counts even if its own handler has not run. It
    // must come before writeAndClose.
    Mdl_GetParam();
    Mdl_GetData();
    writeAndClose();
}
