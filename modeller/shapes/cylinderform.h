// The dialogs of the shapes that narrow towards their top: "円柱/円錐ﾊﾟﾗﾒｰﾀ設定" for the cylinder
// and cone (its facets and angular range with an angle picture) and "角柱/角錐ﾊﾟﾗﾒｰﾀ設定" for the
// prism and pyramid (its corners); both with the top ratio in per cent and the section option.
#pragma once

#include "kindcontrols.h"
#include "shapedialogframe.h"

struct CylinderParameter {
    float topRatio = 1;
    int32_t divisions = 16;
    float hStart = 0, hEnd = 360;
    int32_t section = 0;
};

class Mdl_CylinderForm : public ShapeParameterDialog<CylinderParameter> {
    Q_OBJECT
public:
    Mdl_CylinderForm();

    RatioControls ratio;
    AngleGroup range; // DivText, HRotText, HRotPicture
    SectionOption sectType;

protected:
    void computePictureGeometry() override;
    void getParameter() override;
    void setParameter() override;
    void setKindData() override;
    void getKindData() override;
    void repaintPictures() override;

private:
    AngleDrag drag_;
};

struct PoleParameter {
    float topRatio = 1;
    int32_t corners = 8;
    int32_t section = 0;
};

class Mdl_PoleForm : public ShapeParameterDialog<PoleParameter> {
    Q_OBJECT
public:
    Mdl_PoleForm();

    RatioControls ratio;
    QLineEdit* SquareValue = nullptr;
    SectionOption sectType;

protected:
    void getParameter() override;
    void setParameter() override;
    void setKindData() override;
    void getKindData() override;
    // Below 3 corners the warning is shown, the box selected, and false answered.
    bool buttonAllowed(bool ok) override;
};
