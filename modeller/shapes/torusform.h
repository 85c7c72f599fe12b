// The torus dialog "輪パラメータ設定": the hole's ratio in per cent, the facets and angular
// ranges around the tube's cross-section (断面方向) and around the axis (回転方向) with their
// angle pictures, and whether the cuts are closed.
#pragma once

#include "kindcontrols.h"
#include "shapedialogframe.h"

struct RingParameter {
    float innerRatio = 0.5f;
    int32_t sDivisions = 8;
    int32_t rDivisions = 16;
    float sStart = 0, sEnd = 360;
    float rStart = 0, rEnd = 360;
    int32_t section = 0;
};

class Mdl_RingForm : public ShapeParameterDialog<RingParameter> {
    Q_OBJECT
public:
    Mdl_RingForm();

    RatioControls ratio;
    AngleGroup sectionRange;  // SDivText, SRotText, SRotPicture
    AngleGroup rotationRange; // RDivText, RRotText, RRotPicture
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
