/*
 * Edits a roof seen from above, in a picture with dimensions and in text boxes. p_ holds the top's
 * width and depth and the thickness as fractions of the shape's size, while the boxes show them as
 * lengths. A change from a box, the type list, the direction check or a drag goes into p_ first;
 * Mdl_DrawRoof then turns the fractions into picture positions in twips, which paintPicture draws
 * and pressAt tests against. Those positions are therefore valid only after computePictureGeometry
 * has made the layout and Mdl_DrawRoof has run.
 */
#include "roofform.h"

#include "selection.h"

#include "common/gothicfont.h"
#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"

#include "vendra.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kTwips = kPictureTwipsPerPixel;
constexpr double kPicturePoints = 6.75;
// How near, in twips, a press must be to an edge of the top to take hold of it; 49 catches, 50
// does not.
constexpr int kGrab = 50;

int32_t rounded(double v) {
    return int32_t(std::nearbyint(v));
}

} // namespace

// ---- Rules ------------------------------------------------------------------------------------

void applyRoofThicknessRule(RoofParameter& p) {
    // (1 - top) / 2 is the run left on each side of the top, and the thickness may not exceed it.
    // One that does is set to half the run: with direction 0, a top depth of 0.5 and a thickness
    // of 0.3, the limit is 0.25 and the result 0.125. A thickness equal to the limit stays.
    if (p.direction == 0 && p.thicknessRatio > (1 - p.topDepthRatio) / 2)
        p.thicknessRatio = (1 - p.topDepthRatio) / 4;
    else if (p.direction == 1 && p.thicknessRatio > (1 - p.topWidthRatio) / 2)
        p.thicknessRatio = (1 - p.topWidthRatio) / 4;
}

void chooseRoofType(RoofParameter& p, int32_t t) {
    if (t == p.roofType)
        return;
    // Capped before the thickness rule runs, because a top ratio above 1 would make the run
    // negative: 1.2 would give a thickness of -0.05.
    p.topWidthRatio = std::min(p.topWidthRatio, 1.0f);
    p.topDepthRatio = std::min(p.topDepthRatio, 1.0f);
    if (t == 1)
        applyRoofThicknessRule(p);
    p.roofType = t;
}

// The marks in grab stand for the left, right, bottom and top edge, as pressAt sets them; y grows
// downwards, so pulling the bottom edge down enlarges the top. When both edges of a pair are
// marked, as on a very narrow top, the left or the bottom one wins. The clamps run even with no
// edge marked, so a ratio above 1 drops to 1 on the first move.
void dragRoofTop(RoofParameter& p, const std::array<int16_t, 4>& grab, float dx, float dy) {
    if (grab[0])
        p.topWidthRatio -= dx;
    else if (grab[1])
        p.topWidthRatio += dx;
    p.topWidthRatio = std::clamp(p.topWidthRatio, 0.0f, 1.0f);
    if (grab[2])
        p.topDepthRatio += dy;
    else if (grab[3])
        p.topDepthRatio -= dy;
    p.topDepthRatio = std::clamp(p.topDepthRatio, 0.0f, 1.0f);
}

// ---- The dialog -------------------------------------------------------------------------------

Mdl_RoofForm::Mdl_RoofForm()
    : DimensionedShapeDialog(
          SHAPE_ROOF, "Mdl_RoofForm", QStringLiteral("屋根パラメータ設定"),
          {QStringLiteral("幅"), QStringLiteral("奥行"), QStringLiteral("高さ")}) {
    QGridLayout* left = makeParamColumn(
        this, TypeCombo, {QStringLiteral("W"), QStringLiteral("H"), QStringLiteral("厚み")},
        ParamText.data(), ParamLabel.data(), [this] { Mdl_GetParam(); });
    DirCheck = new QCheckBox(QStringLiteral("屋根方向変更"), this);
    DirCheck->setObjectName(QStringLiteral("DirCheck"));
    left->addWidget(DirCheck, 4, 0, 1, 2);
    kindArea()->addLayout(left, 0, 0);
    RoofPicture = new DimensionPicture(this, this, QStringLiteral("RoofPicture"), 3375, 2070);
    kindArea()->addWidget(RoofPicture, 0, 1);
    // Escape is no cancel button here; the close box still cancels.
    CancelCmd->setShortcut(QKeySequence());

    connect(TypeCombo, &QComboBox::currentIndexChanged, this, [this](int t) {
        // The index is -1 when the list has no choice. When Mdl_SetParam sets the list from p_,
        // the signal comes back with the type p_ already holds, and returning here ends the
        // circle.
        if (t < 0 || t == p_.roofType)
            return;
        chooseRoofType(p_, t);
        Mdl_SetParam();
    });
    connect(DirCheck, &QCheckBox::toggled, this, [this](bool on) {
        if ((on ? 1 : 0) == p_.direction)
            return;
        p_.direction = on ? 1 : 0;
        applyRoofThicknessRule(p_);
        Mdl_SetParam();
    });
}

// Accepting Escape without calling the base class keeps it from closing the dialog there and from
// travelling on to a parent widget.
void Mdl_RoofForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    ShapeDialogFrame::keyPressEvent(event);
}

void Mdl_RoofForm::computePictureGeometry() {
    // Font and picture size are both scaled to twips, so that the text measures fit the layout's
    // unit. The sample text reserves room for a length with three digits before and after the
    // point.
    const QFontMetricsF metrics(proportionalGothicFont(kPicturePoints * kTwips), RoofPicture);
    layout =
        dimensionLayout(RoofPicture->width() * kTwips, RoofPicture->height() * kTwips,
                        metrics.horizontalAdvance(QStringLiteral("123.000")), metrics.height());
    {
        // Refilling the list moves its index to -1 and then to 0. Without the blocker the handler
        // would take that 0 as the user's choice and overwrite a roof of type 1.
        const QSignalBlocker quiet(TypeCombo);
        TypeCombo->clear();
        TypeCombo->addItems({QStringLiteral("寄せ棟"), QStringLiteral("切り妻")});
    }
    dragging = 0;
}

void Mdl_RoofForm::getParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_GetRoofParameter(s.model, s.shape, &p_.roofType, &p_.topWidthRatio, &p_.topDepthRatio,
                         &p_.thicknessRatio, &p_.direction);
    // Any non-zero type becomes 1, since the type also serves as the index into the two list
    // entries. This is done before the backup, so the backup holds the reduced value too.
    p_.roofType = p_.roofType == 0 ? 0 : 1;
    backupParameter();
}

void Mdl_RoofForm::setParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_SetRoofParameter(s.model, s.shape, p_.roofType, &p_.topWidthRatio, &p_.topDepthRatio,
                         &p_.thicknessRatio, p_.direction);
}

void Mdl_RoofForm::Mdl_SetParam() {
    const Vector3& size = SelectionState.size;
    ParamText[0]->setText(formatNumber(p_.topWidthRatio * size.x, LengthFormat));
    ParamText[1]->setText(formatNumber(p_.topDepthRatio * size.y, LengthFormat));
    const bool gable = p_.roofType != 0;
    // With type 1 the top runs the full length in one direction, so only the other dimension can
    // be edited: the width for direction 1, the depth for direction 0. The thickness is a fraction
    // of that same side; with a size of 4 × 2 and a ratio of 0.1 it shows 0.4 for direction 1 and
    // 0.2 for direction 0.
    if (gable) {
        ParamText[0]->setEnabled(p_.direction != 0);
        ParamText[1]->setEnabled(p_.direction == 0);
        ParamText[2]->setText(
            formatNumber(p_.thicknessRatio * (p_.direction != 0 ? size.x : size.y), LengthFormat));
        ParamText[2]->setEnabled(true);
        DirCheck->setEnabled(true);
    } else {
        ParamText[0]->setEnabled(true);
        ParamText[1]->setEnabled(true);
        ParamText[2]->setText(formatNumber(p_.thicknessRatio * size.y, LengthFormat));
        ParamText[2]->setEnabled(false);
        DirCheck->setEnabled(false);
    }
    for (int i = 0; i < 3; ++i)
        ParamLabel[i]->setEnabled(ParamText[i]->isEnabled());
    TypeCombo->setCurrentIndex(p_.roofType);
    DirCheck->setChecked(p_.direction != 0);
    Mdl_DrawRoof();
}

// The top ratios are read before the thickness because its upper limit depends on them. For a side
// of 4 and a top of 2, r is 0.5 and the thickness may reach 4 × 0.5 / 2 = 1, a ratio of 0.25, the
// same limit as in applyRoofThicknessRule. With type 0, direction and thickness stay as they are.
void Mdl_RoofForm::Mdl_GetParam() {
    const Vector3& size = SelectionState.size;
    const float sx = size.x, sy = size.y;
    p_.topWidthRatio =
        Qvb_CheckSingleText(ParamText[0], p_.topWidthRatio * sx, 0, sx, LengthFormat) / sx;
    p_.topDepthRatio =
        Qvb_CheckSingleText(ParamText[1], p_.topDepthRatio * sy, 0, sy, LengthFormat) / sy;
    if (p_.roofType != 0) {
        p_.direction = DirCheck->isChecked() ? 1 : 0;
        const float s = p_.direction != 0 ? sx : sy;
        const float r = p_.direction != 0 ? p_.topWidthRatio : p_.topDepthRatio;
        p_.thicknessRatio = Qvb_CheckSingleText(ParamText[2], p_.thicknessRatio * s, 0,
                                                s * (1 - r) / 2, LengthFormat) /
                            s;
    }
    Mdl_DrawRoof();
}

void Mdl_RoofForm::Mdl_DrawRoof() {
    const Vector3& size = SelectionState.size;
    roof = fitIntoArea(layout, size.x, size.y);
    const FittedBox& r = roof;
    // The top is centred, so each side gives up half of what it does not cover. With left 100, a
    // width of 1000 and a ratio of 0.4, the top runs from 400 to 800.
    ridgeLeft = rounded(r.left + r.widthPx * (1 - double(p_.topWidthRatio)) / 2);
    ridgeRight = rounded(r.right - r.widthPx * (1 - double(p_.topWidthRatio)) / 2);
    ridgeTop = rounded(r.top + r.heightPx * (1 - double(p_.topDepthRatio)) / 2);
    ridgeBottom = rounded(r.bottom - r.heightPx * (1 - double(p_.topDepthRatio)) / 2);
    // A type 1 top reaches the outer edges along its own direction, whatever ratio is stored for
    // that side.
    if (p_.roofType != 0) {
        if (p_.direction == 1) {
            ridgeTop = r.top;
            ridgeBottom = r.bottom;
        } else {
            ridgeLeft = r.left;
            ridgeRight = r.right;
        }
    }
    RoofPicture->update();
}

void Mdl_RoofForm::paintPicture(QPainter& painter) {
    const Vector3& size = SelectionState.size;
    const DimensionLayout& l = layout;
    const FittedBox& r = roof;
    const bool gable = p_.roofType != 0;
    // A pen of width 0 is cosmetic: it stays one pixel wide although the coordinates are twips.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    auto rect = [&](int x1, int y1, int x2, int y2) {
        painter.drawRect(QRect(QPoint(x1, y1), QPoint(x2, y2)));
    };
    if (gable && p_.direction == 1) {
        rect(r.left, r.top, ridgeLeft, r.bottom);
        rect(ridgeRight, r.top, r.right, r.bottom);
    } else if (gable) {
        rect(r.left, r.top, r.right, ridgeTop);
        rect(r.left, ridgeBottom, r.right, r.bottom);
    } else {
        rect(r.left, r.top, r.right, r.bottom);
        rect(ridgeLeft, ridgeTop, ridgeRight, ridgeBottom);
        painter.drawLine(r.left, r.top, ridgeLeft, ridgeTop);
        painter.drawLine(r.left, r.bottom, ridgeLeft, ridgeBottom);
        painter.drawLine(r.right, r.top, ridgeRight, ridgeTop);
        painter.drawLine(r.right, r.bottom, ridgeRight, ridgeBottom);
    }
    painter.setFont(proportionalGothicFont(std::nearbyint(kPicturePoints) * kTwips));
    auto length = [](double v) { return formatNumber(v, LengthFormat); };
    const int m = l.margin;
    painter.drawLine(l.dimX2, r.top, l.dimX2, r.bottom);
    painter.drawLine(l.dimX1 - m, r.top, l.dimX2 + m, r.top);
    painter.drawLine(l.dimX1 - m, r.bottom, l.dimX2 + m, r.bottom);
    dimensionTextBeside(painter, l.dimX2 + m / 2.0, r.top, r.bottom, length(size.y));
    if (!gable || p_.direction == 0) {
        painter.drawLine(l.dimX1, r.top, l.dimX1, r.bottom);
        painter.drawLine(l.dimX1 - m, ridgeTop, l.dimX1 + m, ridgeTop);
        painter.drawLine(l.dimX1 - m, ridgeBottom, l.dimX1 + m, ridgeBottom);
        // One length serves both sides of the centred top: a depth of 6 with a ratio of 0.5 is
        // labelled 1.5, 3 and 1.5. At ratio 0 the middle label is left out, as there is no
        // distance to show.
        const QString run = length((1 - p_.topDepthRatio) * size.y / 2);
        dimensionTextBeside(painter, l.dimX1 + m / 2.0, r.top, ridgeTop, run);
        dimensionTextBeside(painter, l.dimX1 + m / 2.0, ridgeBottom, r.bottom, run);
        if (p_.topDepthRatio > 0)
            dimensionTextBeside(painter, l.dimX1 + m / 2.0, ridgeTop, ridgeBottom,
                                length(p_.topDepthRatio * size.y));
    }
    painter.drawLine(r.left, l.dimY2, r.right, l.dimY2);
    painter.drawLine(r.left, l.dimY1 - m, r.left, l.dimY2 + m);
    painter.drawLine(r.right, l.dimY1 - m, r.right, l.dimY2 + m);
    dimensionTextBetween(painter, r.left, r.right, l.dimY2, true, length(size.x));
    if (!gable || p_.direction == 1) {
        painter.drawLine(r.left, l.dimY1, r.right, l.dimY1);
        painter.drawLine(ridgeLeft, l.dimY1 - m, ridgeLeft, l.dimY1 + m);
        painter.drawLine(ridgeRight, l.dimY1 - m, ridgeRight, l.dimY1 + m);
        const QString run = length((1 - p_.topWidthRatio) * size.x / 2);
        dimensionTextBetween(painter, r.left, ridgeLeft, l.dimY1, false, run);
        dimensionTextBetween(painter, ridgeRight, r.right, l.dimY1, false, run);
        if (p_.topWidthRatio > 0)
            dimensionTextBetween(painter, ridgeLeft, ridgeRight, l.dimY1, true,
                                 length(p_.topWidthRatio * size.x));
    }
}

// Only edges that the current type and direction let move are tested. A press away from them still
// starts a drag, but with no edge marked.
void Mdl_RoofForm::pressAt(double x, double y) {
    grab = {0, 0, 0, 0};
    const bool gable = p_.roofType != 0;
    if (!gable || p_.direction == 1) {
        grab[0] = std::fabs(x - ridgeLeft) < kGrab ? 1 : 0;
        grab[1] = std::fabs(x - ridgeRight) < kGrab ? 1 : 0;
    }
    if (!gable || p_.direction == 0) {
        grab[2] = std::fabs(y - ridgeBottom) < kGrab ? 1 : 0;
        grab[3] = std::fabs(y - ridgeTop) < kGrab ? 1 : 0;
    }
    lastX = int16_t(rounded(x));
    lastY = int16_t(rounded(y));
    dragging = 1;
}

void Mdl_RoofForm::moveTo(double x, double y) {
    if (!dragging)
        return;
    // A roof drawn 0 twips wide or deep gives no step along that axis.
    const float dx = roof.widthPx != 0 ? float(x - lastX) / float(roof.widthPx) * 2 : 0.0f;
    // The step is doubled because the top grows on both sides at once. Moving the left edge 50
    // twips outwards on a roof 1000 wide gives 0.1, of which each side takes 0.05, or 50 twips, so
    // the edge stays under the pointer.
    const float dy = roof.heightPx != 0 ? float(y - lastY) / float(roof.heightPx) * 2 : 0.0f;
    lastX = int16_t(rounded(x));
    lastY = int16_t(rounded(y));
    dragRoofTop(p_, grab, dx, dy);
    Mdl_DrawRoof();
    const Vector3& size = SelectionState.size;
    ParamText[0]->setText(formatNumber(p_.topWidthRatio * size.x, LengthFormat));
    ParamText[1]->setText(formatNumber(p_.topDepthRatio * size.y, LengthFormat));
}

// The order matters: the controls are read before setParameter sends p_ to the engine, and the
// views are redrawn last so that they show the new roof.
void Mdl_RoofForm::preview() {
    Mdl_GetData();
    setParameter();
    Mdl_WriteSelection();
    Qvb_RedrawViews();
}

// The roof's boxes are turned into ratios with SelectionState.size as it stands before Mdl_GetData
// runs; another size would give other ratios for the same lengths.
void Mdl_RoofForm::okClicked() {
    Mdl_GetParam();
    Mdl_GetData();
    writeAndClose();
}
