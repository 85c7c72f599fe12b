// The sphere dialog "球パラメータ設定": the elevation range (縦断面) and the direction range
// (横断面) with their facet counts and angle pictures, and whether the cuts are closed.
#pragma once

#include "kindcontrols.h"
#include "shapedialogframe.h"

struct SphereParameter {
    int32_t vDivisions = 8;
    int32_t hDivisions = 16;
    float vStart = 90, vEnd = -90;
    float hStart = 0, hEnd = 360;
    int32_t section = 0;
};

class Mdl_SphereForm : public ShapeParameterDialog<SphereParameter> {
    Q_OBJECT
public:
    Mdl_SphereForm();

    AngleGroup vertical;   // VDivText, VRotText, VRotPicture
    AngleGroup horizontal; // HDivText, HRotText, HRotPicture
    SectionOption sectType;

protected:
    void computePictureGeometry() override;
    void getParameter() override;
    void setParameter() override;
    void setKindData() override;
    void getKindData() override;
    void repaintPictures() override;
    void newShapeDeselected() override;

private:
    AngleDrag drag_;
};
