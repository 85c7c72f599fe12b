// The solid-of-revolution dialog "回転体パラメータ設定": the profile turned about the shape's
// vertical axis, with the profile picture and "断面編集", the division count of the turn, the
// start and end angles with their angle picture, the smoothing of the rotation direction and
// the section option.
#pragma once

#include "kindcontrols.h"
#include "profileoutline.h"

#include <array>

class QGroupBox;
class QRadioButton;

struct RevolveParameter {
    int32_t divisions = 16;
    float start = 0, end = 360;
    int32_t smoothing = 0;
    int32_t section = 0;
};

class Mdl_RevolveForm : public ProfileShapeDialog<RevolveParameter> {
    Q_OBJECT
public:
    Mdl_RevolveForm();

    AngleGroup range; // DivText, HRotText, HRotPicture
    QGroupBox* RevolveSmoothingFrame = nullptr;
    std::array<QRadioButton*, 2> RevolveSmoothingOption{}; // (0) "OFF", (1) "ON"
    SectionOption sectType;

    // The editor's view of the dialog: the controls as they stand, unchecked.
    ProfileKindParameters kindParameters() const override;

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
