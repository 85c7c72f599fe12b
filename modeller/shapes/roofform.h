// The roof dialog "屋根パラメータ設定": the frame plus the roof kind (hip or gable), the top's
// width and depth, the gable's slab thickness and direction, and a plan of the roof in twips in
// which the top's edges are dragged. Escape does not cancel it.
#pragma once

#include "shapedialogframe.h"
#include "wallform.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

struct RoofParameter {
    int32_t roofType = 0; // 0 hip, 1 gable
    float topWidthRatio = 0;
    float topDepthRatio = 0;
    float thicknessRatio = 0.05f;
    int32_t direction = 0; // gable: 0 the ridge along x, 1 along y
};

// A thickness that would fill the whole slope becomes half of it.
void applyRoofThicknessRule(RoofParameter& p);
// Choosing kind t: the top cut to at most the roof, the thickness rule for a gable.
void chooseRoofType(RoofParameter& p, int32_t t);
// One mouse step; dx and dy already doubled (the top stays centred).
void dragRoofTop(RoofParameter& p, const std::array<int16_t, 4>& grab, float dx, float dy);

class Mdl_RoofForm : public DimensionedShapeDialog<RoofParameter, 3> {
    Q_OBJECT
public:
    Mdl_RoofForm();

    void Mdl_SetParam() override;

    QCheckBox* DirCheck = nullptr;
    DimensionPicture* RoofPicture = nullptr;

    // The roof and its top in the picture.
    FittedBox roof;
    int32_t ridgeLeft = 0, ridgeRight = 0, ridgeTop = 0, ridgeBottom = 0;

    void pressAt(double x, double y) override;
    void moveTo(double x, double y) override;
    void paintPicture(QPainter& painter) override;

protected:
    void computePictureGeometry() override;
    void getParameter() override;
    void setParameter() override;
    void repaintPictures() override { Mdl_DrawRoof(); }
    void preview() override;
    void okClicked() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Mdl_GetParam();
    void Mdl_DrawRoof();
};
