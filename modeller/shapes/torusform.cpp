/*
 * Edits the parameters of a ring shape through p_, the working copy that the methods share. Data
 * goes from the engine into p_ (getParameter), from p_ into the controls (setKindData), back from
 * the controls (getKindData) and from p_ to the engine (setParameter). The constructor builds the
 * controls and ties their edits to Mdl_GetData, and the two angle pictures are asked to redraw
 * after an edit of their boxes.
 */
#include "torusform.h"

#include "selection.h"

#include "common/mainstate.h"
#include "common/numericinput.h"

#include "vendra.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

Mdl_RingForm::Mdl_RingForm()
    : ShapeParameterDialog(
          SHAPE_RING, "Mdl_RingForm", QStringLiteral("輪パラメータ設定"),
          {QStringLiteral("X直径"), QStringLiteral("Y直径"), QStringLiteral("高さ")}) {
    ratio = makeRatioControls(this, kindArea(), 0, QStringLiteral("内径比率"), 10);
    sectType = makeSectionOption(this);
    // The lambda reads the radio button when it is called, not now, so the picture can follow a
    // later change of the choice. sectType is filled first because the lambda looks into it. The
    // limits 3 and 40 appear again in getKindData and have to agree with it, as do 3 and 80 of the
    // rotation group.
    sectionRange = makeAngleGroup(
        this, QStringLiteral("断面方向"), QStringLiteral("SDivText"), QStringLiteral("分割"),
        QStringLiteral("SRotText"), QStringLiteral("SRotPicture"), AngleKind::Horizontal,
        SectionLines::Chord, 3, 40, &drag_, [this] { return sectType.option[1]->isChecked(); });
    rotationRange = makeAngleGroup(
        this, QStringLiteral("回転方向"), QStringLiteral("RDivText"), QStringLiteral("分割"),
        QStringLiteral("RRotText"), QStringLiteral("RRotPicture"), AngleKind::Horizontal,
        SectionLines::None, 3, 80, &drag_, [this] { return sectType.option[1]->isChecked(); });
    kindArea()->addWidget(sectionRange.group, 1, 0);
    kindArea()->addWidget(rotationRange.group, 1, 1);
    kindArea()->addWidget(sectType.group, 2, 0, 1, 2);

    onEnterOrLeave(ratio.RadiusValue, [this] { Mdl_GetData(); });
    connectRatioSlider(ratio, this, [this] { Mdl_GetData(); });
    for (AngleGroup* group : {&sectionRange, &rotationRange}) {
        // group is captured by value: the loop variable is gone when the handler runs, but the
        // member it points to lives as long as the dialog.
        onEnterOrLeave(group->count, [this, group] {
            Mdl_GetData();
            group->picture->update();
        });
        // The angle boxes also normalize the picture, after the data is read and before the redraw
        // is asked for.
        for (QLineEdit* box : group->rotate)
            onEnterOrLeave(box, [this, group] {
                Mdl_GetData();
                group->picture->normalize();
                group->picture->update();
            });
    }
    for (QRadioButton* option : sectType.option)
        connect(option, &QRadioButton::toggled, this, [this] {
            // Switching from one button to another toggles both, so this runs twice; update() only
            // schedules a paint, and Qt merges the requests.
            if (ControlEventsOn)
                repaintPictures();
        });
}

void Mdl_RingForm::computePictureGeometry() {
    sectionRange.picture->computeGeometry();
    rotationRange.picture->computeGeometry();
}

void Mdl_RingForm::getParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_GetRingParameter(s.model, s.shape, &p_.innerRatio, &p_.sDivisions, &p_.rDivisions,
                         &p_.sStart, &p_.sEnd, &p_.rStart, &p_.rEnd, &p_.section);
    // The backup comes after the read, so that it is taken from the engine's values and not from
    // the defaults.
    backupParameter();
}

void Mdl_RingForm::setParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_SetRingParameter(s.model, s.shape, &p_.innerRatio, p_.sDivisions, p_.rDivisions, &p_.sStart,
                         &p_.sEnd, &p_.rStart, &p_.rEnd, p_.section);
}

void Mdl_RingForm::setKindData() {
    showRatio(ratio, p_.innerRatio);
    sectType.show(p_.section);
    sectionRange.count->setText(QString::number(p_.sDivisions));
    rotationRange.count->setText(QString::number(p_.rDivisions));
    sectionRange.rotate[0]->setText(angleText(p_.sStart));
    sectionRange.rotate[1]->setText(angleText(p_.sEnd));
    rotationRange.rotate[0]->setText(angleText(p_.rStart));
    rotationRange.rotate[1]->setText(angleText(p_.rEnd));
    sectionRange.picture->update();
}

void Mdl_RingForm::getKindData() {
    p_.innerRatio = readRatio(ratio, p_.innerRatio);
    p_.sDivisions = Qvb_CheckLongText(sectionRange.count, p_.sDivisions, 3, 40);
    p_.rDivisions = Qvb_CheckLongText(rotationRange.count, p_.rDivisions, 3, 80);
    // The two arrays run in parallel: entry i of boxes is read into entry i of angles, so both
    // must keep the same order.
    float* angles[4] = {&p_.sStart, &p_.sEnd, &p_.rStart, &p_.rEnd};
    QLineEdit* boxes[4] = {sectionRange.rotate[0], sectionRange.rotate[1], rotationRange.rotate[0],
                           rotationRange.rotate[1]};
    for (int i = 0; i < 4; ++i)
        *angles[i] = readAngleBox(boxes[i], *angles[i]);
    p_.section = sectType.value();
}

void Mdl_RingForm::repaintPictures() {
    rotationRange.picture->update();
    sectionRange.picture->update();
}
