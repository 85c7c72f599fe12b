// The wall dialog "壁パラメータ設定": the frame plus the wall's one opening (a door or a window,
// kept as ratios of the wall's length and height), its four lengths, the section and inner
// offset switches, and an elevation of the wall in twips in which the opening is dragged.
#pragma once

#include "shapedialogframe.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPainter;
class DimensionPictureOwner;

struct WallParameter {
    int32_t openingType = 0; // 0 none, 1 door, 2 window
    float widthRatio = 0;
    float heightRatio = 0;
    float leftRatio = 0;
    float sillRatio = 0;
    int32_t section = 1;
    int32_t innerOffset = 0;
};

// Choosing opening kind t: usable ratios for a door or a window, the kind taken.
void chooseWallOpening(WallParameter& p, int32_t t);
// One mouse step of a drag, dx and dy in wall lengths and heights (dy > 0 downwards); grab
// index 0 left, 1 right, 2 bottom, 3 top edge: 1 the edge, 2 the whole opening.
void dragWallOpening(WallParameter& p, const std::array<int16_t, 4>& grab, float dx, float dy);

// The drawing's layout and what it drew last, in twips.
struct DimensionLayout {
    int32_t margin = 0, areaLeft = 0, areaTop = 0, areaWidth = 0, areaHeight = 0;
    int32_t dimX1 = 0, dimX2 = 0, dimY1 = 0, dimY2 = 0;
};
// From the inner size W by H and the text sizes tw ("123.000") and th ("0").
DimensionLayout dimensionLayout(double W, double H, double tw, double th);

struct FittedBox {
    int32_t left = 0, right = 0, top = 0, bottom = 0, widthPx = 0, heightPx = 0;
    float scale = 0;
};
// The box sx wide and sy high fitted into the area keeping its proportions.
FittedBox fitIntoArea(const DimensionLayout& l, float sx, float sy);

// Dimension texts in the painter's font: left side at x and centred between y1 and y2; or
// centred between x1 and x2 with its top (topAtY) or its bottom at y.
void dimensionTextBeside(QPainter& painter, double x, double y1, double y2, const QString& text);
void dimensionTextBetween(QPainter& painter, double x1, double x2, double y, bool topAtY,
                          const QString& text);

// The kind's combo "TypeCombo" over the length boxes ParamText(i) with their labels
// ParamLabel(i), each box read on Enter and on leaving it; the grid they stand in.
QGridLayout* makeParamColumn(QWidget* parent, QComboBox*& combo, const QStringList& labels,
                             QLineEdit** boxes, QLabel** boxLabels, std::function<void()> read);

// The pictures are laid out in twips and drawn at 10 twips a pixel: their texts keep the
// dialogs' 9 points, and the picture takes the room the dialog's controls give it, so that the
// dimension texts fit between their ticks.
constexpr int kPictureTwipsPerPixel = 10;

// The picture of the wall's elevation and of the roof's plan: painted in twips, mouse positions
// handed on in twips; release and the loss of the focus end a drag.
class DimensionPicture : public QWidget {
    Q_OBJECT
public:
    DimensionPicture(QWidget* parent, DimensionPictureOwner* owner, const QString& name,
                     int widthTwips, int heightTwips);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class DimensionPictureOwner;
    DimensionPictureOwner* owner_; // null once the owner is gone
};

// What a dimensioned picture shows and how it takes the mouse; positions in twips. The owner is
// the dialog the pictures stand in, and this part of it is destroyed before its widget part,
// whose closing still takes the focus from a picture: from then on the pictures hand nothing on.
class DimensionPictureOwner {
public:
    DimensionPictureOwner() = default;
    DimensionPictureOwner(const DimensionPictureOwner&) = delete;
    DimensionPictureOwner& operator=(const DimensionPictureOwner&) = delete;
    virtual ~DimensionPictureOwner();
    virtual void pressAt(double x, double y) = 0;
    virtual void moveTo(double x, double y) = 0;
    virtual void endDrag() = 0;
    virtual void paintPicture(QPainter& painter) = 0;

private:
    friend class DimensionPicture;
    std::vector<QPointer<DimensionPicture>> pictures_;
};

// A shape dialog around a dimensioned picture (the wall's elevation, the roof's plan): the kind's
// combo and length boxes, the picture's layout and the drag of the inner box's edges (the edges
// grabbed, the last mouse position, whether a drag runs). The kind's data is the working copy
// shown again in the boxes.
template <typename Parameter, std::size_t Lengths>
class DimensionedShapeDialog : public ShapeParameterDialog<Parameter>,
                               public DimensionPictureOwner {
public:
    using ShapeParameterDialog<Parameter>::ShapeParameterDialog;

    // Shows the working copy in the boxes, combo and switches, then draws.
    virtual void Mdl_SetParam() = 0;

    QComboBox* TypeCombo = nullptr;
    std::array<QLineEdit*, Lengths> ParamText{};
    std::array<QLabel*, Lengths> ParamLabel{};

    // The picture's state.
    DimensionLayout layout;
    std::array<int16_t, 4> grab{};
    int16_t lastX = 0, lastY = 0;
    int16_t dragging = 0;

    void endDrag() override { dragging = 0; }

protected:
    void setKindData() override { Mdl_SetParam(); }
    void getKindData() override { Mdl_SetParam(); }
};

class Mdl_WallForm : public DimensionedShapeDialog<WallParameter, 4> {
    Q_OBJECT
public:
    Mdl_WallForm();

    void Mdl_SetParam() override;

    DimensionPicture* WallPicture = nullptr;
    QCheckBox* SectionCheck = nullptr;
    QCheckBox* OffsetCheck = nullptr;

    // The wall and its opening in the picture.
    FittedBox wall;
    int32_t openLeft = 0, openRight = 0, openTop = 0, openBottom = 0;

    void pressAt(double x, double y) override;
    void moveTo(double x, double y) override;
    void paintPicture(QPainter& painter) override;

protected:
    void computePictureGeometry() override;
    void getParameter() override;
    void setParameter() override;
    void repaintPictures() override { Mdl_DrawWall(); }
    void preview() override;
    void okClicked() override;

private:
    void Mdl_GetParam();
    void Mdl_DrawWall();
    void showLengths();
    bool holeRefused();
};
