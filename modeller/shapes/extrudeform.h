// The extrusion dialog "押し出しパラメータ設定": the profile pushed along the shape's height,
// with the profile picture, "断面編集" and the section option.
#pragma once

#include "kindcontrols.h"
#include "profileoutline.h"

struct PullParameter {
    int32_t section = 0;
};

class Mdl_PullForm : public ProfileShapeDialog<PullParameter> {
    Q_OBJECT
public:
    Mdl_PullForm();

    SectionOption sectType;

    ProfileKindParameters kindParameters() const override;

protected:
    void getParameter() override;
    void setParameter() override;
    void setKindData() override;
    void getKindData() override;
};
