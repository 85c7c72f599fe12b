/*
 * Carries a sphere's facet counts, angle ranges and section choice between the dialog's controls,
 * the working copy p_ and the engine. On loading, getParameter fills p_ and setKindData shows it;
 * a typed value goes back through the frame's Mdl_GetData, for which getKindData reads the
 * controls, and setParameter sends p_ to the engine. The two angle pictures share one drag state
 * and ask the section buttons directly.
 */
#include "sphereform.h"

#include "selection.h"

#include "common/numericinput.h"

#include "vendra.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

Mdl_SphereForm::Mdl_SphereForm()
    : ShapeParameterDialog(
          SHAPE_SPHERE, "Mdl_SphereForm", QStringLiteral("球パラメータ設定"),
          {QStringLiteral("X直径"), QStringLiteral("Y直径"), QStringLiteral("Z直径")}) {
    sectType = makeSectionOption(this);
    // Asks the button at each call, so the answer can be newer than p_.section.
    auto sectionOn = [this] { return sectType.option[1]->isChecked(); };
    // The limits 2 and 50, and 2 and 80 below, are repeated in getKindData; change them together.
    vertical = makeAngleGroup(this, QStringLiteral("縦断面"), QStringLiteral("VDivText"),
                              QStringLiteral("分割"), QStringLiteral("VRotText"),
                              QStringLiteral("VRotPicture"), AngleKind::Vertical,
                              SectionLines::Caps, 2, 50, &drag_, sectionOn);
    horizontal = makeAngleGroup(this, QStringLiteral("横断面"), QStringLiteral("HDivText"),
                                QStringLiteral("分割"), QStringLiteral("HRotText"),
                                QStringLiteral("HRotPicture"), AngleKind::Horizontal,
                                SectionLines::Radii, 2, 80, &drag_, sectionOn);
    kindArea()->addWidget(vertical.group, 0, 0);
    kindArea()->addWidget(horizontal.group, 0, 1);
    kindArea()->addWidget(sectType.group, 1, 0, 1, 2);

    // Mdl_GetData reads every control, so leaving this box also takes in a horizontal count that
    // was typed without Enter.
    onEnterOrLeave(vertical.count, [this] {
        Mdl_GetData();
        vertical.picture->update();
    });
    // The horizontal count is read on Enter; leaving it waits for the next reading.
    onEnterOrLeave(
        horizontal.count,
        [this] {
            Mdl_GetData();
            horizontal.picture->update();
        },
        false);
    // The handler copies the pointer, not the loop variable's reference; it points at a member, so
    // it stays valid as long as the dialog.
    for (AngleGroup* group : {&vertical, &horizontal})
        for (QLineEdit* box : group->rotate)
            onEnterOrLeave(box, [this, group] {
                Mdl_GetData();
                group->picture->normalize();
                group->picture->update();
            });
    // Only the drawing follows the click; p_.section keeps its old value until the next
    // Mdl_GetData.
    for (QRadioButton* option : sectType.option)
        connect(option, &QRadioButton::clicked, this, [this] { repaintPictures(); });
}

void Mdl_SphereForm::computePictureGeometry() {
    vertical.picture->computeGeometry();
    horizontal.picture->computeGeometry();
}

void Mdl_SphereForm::getParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_GetSphereParameter(s.model, s.shape, &p_.vDivisions, &p_.hDivisions, &p_.vStart, &p_.vEnd,
                           &p_.hStart, &p_.hEnd, &p_.section);
    // Taken straight after the engine's values arrive, before any control can change p_, so
    // Restore returns to them.
    backupParameter();
}

void Mdl_SphereForm::setParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_SetSphereParameter(s.model, s.shape, p_.vDivisions, p_.hDivisions, &p_.vStart, &p_.vEnd,
                           &p_.hStart, &p_.hEnd, p_.section);
}

void Mdl_SphereForm::setKindData() {
    vertical.count->setText(QString::number(p_.vDivisions));
    horizontal.count->setText(QString::number(p_.hDivisions));
    vertical.rotate[0]->setText(angleText(p_.vStart));
    vertical.rotate[1]->setText(angleText(p_.vEnd));
    horizontal.rotate[0]->setText(angleText(p_.hStart));
    horizontal.rotate[1]->setText(angleText(p_.hEnd));
    sectType.show(p_.section);
    vertical.picture->update();
}

void Mdl_SphereForm::getKindData() {
    // The counts are checked against the ranges given to the angle groups, with the value held so
    // far passed along.
    p_.vDivisions = Qvb_CheckLongText(vertical.count, p_.vDivisions, 2, 50);
    p_.hDivisions = Qvb_CheckLongText(horizontal.count, p_.hDivisions, 2, 80);
    p_.vStart = readAngleBox(vertical.rotate[0], p_.vStart);
    p_.vEnd = readAngleBox(vertical.rotate[1], p_.vEnd);
    p_.hStart = readAngleBox(horizontal.rotate[0], p_.hStart);
    p_.hEnd = readAngleBox(horizontal.rotate[1], p_.hEnd);
    p_.section = sectType.value();
}

void Mdl_SphereForm::repaintPictures() {
    vertical.picture->update();
    horizontal.picture->update();
}

void Mdl_SphereForm::newShapeDeselected() {
    Qvi_SetHandleControlSW(7, 7, 7);
}
