/*
 * Carries one shape's extrusion data between the engine, p_ and the controls. getParameter and
 * setParameter address the shape through the model and shape in SelectionState, while setKindData
 * and getKindData pass the section value between p_ and the radio buttons. The profile points
 * travel separately, through the shared profile helpers.
 */
#include "extrudeform.h"

#include "vendra.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>

Mdl_PullForm::Mdl_PullForm()
    : ProfileShapeDialog(SHAPE_PULL, "Mdl_PullForm", QStringLiteral("押し出しパラメータ設定"),
                         {QStringLiteral("幅"), QStringLiteral("奥行"), QStringLiteral("高さ")}) {
    addProfileControls(0, 0);
    sectType = makeSectionOption(this);
    kindArea()->addWidget(sectType.group, 0, 1, Qt::AlignTop);
}

ProfileKindParameters Mdl_PullForm::kindParameters() const {
    ProfileKindParameters k;
    k.sectType = sectType.option[1]->isChecked() ? 1 : 0;
    return k;
}

void Mdl_PullForm::getParameter() {
    const SelectionStateRecord& s = SelectionState;
    int32_t count = 0;
    // The count has to be known before Mdl_ReadSharedProfile, which takes it as its first
    // argument.
    Qvi_GetPullPointNum(s.model, s.shape, &count);
    Mdl_ReadSharedProfile(count, [&](QvSafeArray* points, QvSafeArray* flags) {
        Qvi_GetPullParameter(s.model, s.shape, &p_.section, ProfileCount, points, flags);
    });
    backupParameter();
}

void Mdl_PullForm::setParameter() {
    const SelectionStateRecord& s = SelectionState;
    Mdl_WriteSharedProfile([&](int32_t count, QvSafeArray* points, QvSafeArray* flags) {
        Qvi_SetPullParameter(s.model, s.shape, p_.section, count, points, flags);
    });
}

void Mdl_PullForm::setKindData() {
    // show works with ControlEventsOn off, so no handler can be relied on to refresh the picture;
    // it is repainted explicitly.
    sectType.show(p_.section);
    profile.FormPicture->repaintProfile();
}

void Mdl_PullForm::getKindData() {
    p_.section = sectType.value();
}
