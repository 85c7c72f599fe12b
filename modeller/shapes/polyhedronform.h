// The polyhedron dialog "多面体パラメータ設定": a free mesh of faces (what a drawing import
// makes) has no dimensions of its own; the dialog adds its smoothing and its back-face switch
// to the frame. The switches are read only with the other controls.
#pragma once

#include "shapedialogframe.h"

class QCheckBox;

struct PolygonParameter {
    int32_t smooth = 0;
    int32_t backCulling = 0;
};

class Mdl_PolygonForm : public ShapeParameterDialog<PolygonParameter> {
    Q_OBJECT
public:
    Mdl_PolygonForm();

    QCheckBox* SmoothSwitch = nullptr;
    QCheckBox* BackcullingSwitch = nullptr;

protected:
    void getParameter() override;
    void setParameter() override;
    void setKindData() override;
    void getKindData() override;
};
