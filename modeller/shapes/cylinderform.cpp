/*
 * Implements the parameter dialogs of the cylinder/cone and the prism/pyramid as sets of hooks for
 * ShapeParameterDialog. In both, getParameter loads p_ from the selected shape, setKindData shows
 * p_ in the controls, getKindData reads the controls back into p_, and setParameter writes p_ to
 * the shape. Leaving a value box, pressing Enter in it or using the ratio slider calls the
 * inherited Mdl_GetData. The shape is looked up through SelectionState on each call, so the
 * selection has to stay on it while a dialog is open.
 */
#include "cylinderform.h"

#include "selection.h"

#include "common/mainstate.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/numericinput.h"

#include "vendra.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// ---- Cylinder and cone ----------------------------------------------------------------------

Mdl_CylinderForm::Mdl_CylinderForm()
    : ShapeParameterDialog(
          SHAPE_CYLINDER, "Mdl_CylinderForm", QStringLiteral("円柱/円錐ﾊﾟﾗﾒｰﾀ設定"),
          {QStringLiteral("X直径"), QStringLiteral("Y直径"), QStringLiteral("高さ")}) {
    ratio = makeRatioControls(this, kindArea(), 0, QStringLiteral("上面半径比率"), 10);
    sectType = makeSectionOption(this);
    // The group is given the address of drag_, a member, so it lasts as long as the form. The
    // section choice is passed as a callback, so it is asked when it is needed rather than frozen
    // here.
    range = makeAngleGroup(this, QString(), QStringLiteral("DivText"), QStringLiteral("分割数"),
                           QStringLiteral("HRotText"), QStringLiteral("HRotPicture"),
                           AngleKind::Horizontal, SectionLines::Radii, 3, 80, &drag_,
                           [this] { return sectType.option[1]->isChecked(); });
    kindArea()->addWidget(range.group, 1, 0);
    kindArea()->addWidget(sectType.group, 1, 1);

    onEnterOrLeave(ratio.RadiusValue, [this] { Mdl_GetData(); });
    connectRatioSlider(ratio, this, [this] { Mdl_GetData(); });
    onEnterOrLeave(range.count, [this] {
        Mdl_GetData();
        range.picture->update();
    });
    for (QLineEdit* box : range.rotate)
        onEnterOrLeave(box, [this] {
            // Comes first, so the typed angles have been read before the picture is normalized and
            // repainted.
            Mdl_GetData();
            range.picture->normalize();
            range.picture->update();
        });
    for (QRadioButton* option : sectType.option)
        connect(option, &QRadioButton::toggled, this, [this] {
            // toggled is emitted for changes made by code as well as by the user, and nothing
            // happens while ControlEventsOn is off. p_.section is not touched here; getKindData
            // picks it up.
            if (ControlEventsOn)
                range.picture->update();
        });
}

void Mdl_CylinderForm::computePictureGeometry() {
    range.picture->computeGeometry();
}

void Mdl_CylinderForm::getParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_GetCylinderParameter(s.model, s.shape, &p_.topRatio, &p_.divisions, &p_.hStart, &p_.hEnd,
                             &p_.section);
    backupParameter();
}

void Mdl_CylinderForm::setParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_SetCylinderParameter(s.model, s.shape, &p_.topRatio, p_.divisions, &p_.hStart, &p_.hEnd,
                             p_.section);
}

void Mdl_CylinderForm::setKindData() {
    range.count->setText(QString::number(p_.divisions));
    range.rotate[0]->setText(angleText(p_.hStart));
    range.rotate[1]->setText(angleText(p_.hEnd));
    showRatio(ratio, p_.topRatio);
    sectType.show(p_.section);
    range.picture->update();
}

// Each numeric reader gets the value held so far together with its control. The number of
// divisions is limited to 3 to 80.
void Mdl_CylinderForm::getKindData() {
    p_.topRatio = readRatio(ratio, p_.topRatio);
    p_.divisions = Qvb_CheckLongText(range.count, p_.divisions, 3, 80);
    p_.hStart = readAngleBox(range.rotate[0], p_.hStart);
    p_.hEnd = readAngleBox(range.rotate[1], p_.hEnd);
    p_.section = sectType.value();
}

void Mdl_CylinderForm::repaintPictures() {
    range.picture->update();
}

// ---- Prism and pyramid ----------------------------------------------------------------------

Mdl_PoleForm::Mdl_PoleForm()
    : ShapeParameterDialog(SHAPE_POLE, "Mdl_PoleForm", QStringLiteral("角柱/角錐ﾊﾟﾗﾒｰﾀ設定"),
                           {QStringLiteral("幅"), QStringLiteral("奥行"), QStringLiteral("高さ")}) {
    ratio = makeRatioControls(this, kindArea(), 0, QStringLiteral("上面比率"), 1);
    SquareValue = new QLineEdit(this);
    SquareValue->setObjectName(QStringLiteral("SquareValue"));
    SquareValue->setAlignment(Qt::AlignRight);
    SquareValue->setFixedWidth(60);
    auto* corners = new QHBoxLayout;
    corners->addWidget(new QLabel(QStringLiteral("角数"), this));
    corners->addWidget(SquareValue);
    corners->addStretch();
    kindArea()->addLayout(corners, 1, 0);
    sectType = makeSectionOption(this);
    kindArea()->addWidget(sectType.group, 1, 1);

    onEnterOrLeave(ratio.RadiusValue, [this] { Mdl_GetData(); });
    connectRatioSlider(ratio, this, [this] { Mdl_GetData(); });
    onEnterOrLeave(SquareValue, [this] { Mdl_GetData(); });
}

void Mdl_PoleForm::getParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_GetPoleParameter(s.model, s.shape, &p_.topRatio, &p_.corners, &p_.section);
    backupParameter();
}

void Mdl_PoleForm::setParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_SetPoleParameter(s.model, s.shape, &p_.topRatio, p_.corners, p_.section);
}

void Mdl_PoleForm::setKindData() {
    showRatio(ratio, p_.topRatio);
    SquareValue->setText(QString::number(p_.corners));
    sectType.show(p_.section);
}

void Mdl_PoleForm::getKindData() {
    p_.topRatio = readRatio(ratio, p_.topRatio);
    p_.corners = Qvb_CheckLongText(SquareValue, p_.corners, 3, 100);
    p_.section = sectType.value();
}

// The text itself is examined instead of p_.corners, which getKindData checks against 3 to 100 and
// which would not show that too small a number was typed. "2" and "2.5" are refused and "3"
// passes; the upper limit is not tested here. The argument ok only selects between two spellings
// of the same message.
bool Mdl_PoleForm::buttonAllowed(bool ok) {
    // Starts at 0, so that text counts as too few corners if the conversion leaves the variable
    // alone.
    double corners = 0;
    numericTextValue(SquareValue->text(), &corners);
    if (corners >= 3)
        return true;
    showMessageBox(ok ? QStringLiteral("角数は３以上を指定して下さい")
                      : QStringLiteral("角数は3以上を指定して下さい"),
                   QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONWARNING);
    SquareValue->setFocus();
    SquareValue->selectAll();
    return false;
}
