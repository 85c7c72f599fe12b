/*
 * Adds a smoothing and a back-face check box to the shared shape dialog; p_ stands between engine
 * and controls, filled from one side before it is written to the other.
 */
#include "polyhedronform.h"

#include "selection.h"

#include "vendra.h"

#include <QCheckBox>
#include <QGridLayout>

Mdl_PolygonForm::Mdl_PolygonForm()
    : ShapeParameterDialog(SHAPE_POLYGON, "Mdl_PolygonForm", QStringLiteral("多面体パラメータ設定"),
                           {QStringLiteral("幅"), QStringLiteral("奥行"), QStringLiteral("高さ")}) {
    SmoothSwitch = new QCheckBox(QStringLiteral("スムーズ化"), this);
    SmoothSwitch->setObjectName(QStringLiteral("SmoothSwitch"));
    BackcullingSwitch = new QCheckBox(QStringLiteral("裏向き面を表示しない"), this);
    BackcullingSwitch->setObjectName(QStringLiteral("BackcullingSwitch"));
    kindArea()->addWidget(SmoothSwitch, 0, 0);
    kindArea()->addWidget(BackcullingSwitch, 0, 1);
}

void Mdl_PolygonForm::getParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_GetPolygonParameter(s.model, s.shape, &p_.smooth, &p_.backCulling);
    // Follows the read so that it finds the engine's values in p_.
    backupParameter();
}

void Mdl_PolygonForm::setParameter() {
    const SelectionStateRecord& s = SelectionState;
    Qvi_SetPolygonParameter(s.model, s.shape, p_.smooth, p_.backCulling);
}

void Mdl_PolygonForm::setKindData() {
    // A stored value other than 1 shows as unchecked, and getKindData then turns it into 0: a 2
    // comes back as 0.
    SmoothSwitch->setChecked(p_.smooth == 1);
    BackcullingSwitch->setChecked(p_.backCulling == 1);
}

void Mdl_PolygonForm::getKindData() {
    p_.smooth = SmoothSwitch->isChecked() ? 1 : 0;
    p_.backCulling = BackcullingSwitch->isChecked() ? 1 : 0;
}
