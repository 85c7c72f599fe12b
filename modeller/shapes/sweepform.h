// The sweep dialog "掃引体パラメータ設定": the frame of every shape dialog with the profile
// picture and the profile editor, the section option, and "経路編集", which draws the path over
// the three plan views and hands the drawing areas' mouse to the path: picking, inserting and
// dragging path points, with the path editor showing the selected point.
#pragma once

#include "kindcontrols.h"
#include "profiledata.h"
#include "profileoutline.h"
#include "shapedialogframe.h"
#include "sweeppath.h"

#include <QWidget>

class QPainter;
class QPushButton;

struct SweepParameter {
    int32_t section = 0;
    std::vector<ProfilePoint> profilePoints;
    std::vector<int32_t> profileFlags;
    int32_t profileCount = 0;
    RouteCopy route;
};

class Mdl_SweepForm : public ShapeParameterDialog<SweepParameter>, public ProfileEditorCaller {
    Q_OBJECT
public:
    Mdl_SweepForm();
    ~Mdl_SweepForm() override;

    // The open sweep dialog, or null.
    static Mdl_SweepForm* current();

    // ---- Path editing in the plan views ----
    // Draws every mark and the whole curve in the drawing area by XOR: again erases.
    void drawRoute(int view);
    // The same on a painter of the view's canvas (the redraw's overlay).
    void paintRoute(int view, QPainter& painter);
    // Selects the point under the pixel (true) or deselects (false).
    bool selectPoint(int view, float x, float y);
    // Inserts a corner point into the segment under the pixel and selects it.
    void selectLine(int view, float x, float y);
    // Moves the selected point to the pixel in the view's plane; false with none selected.
    bool movePoint(int view, float x, float y);
    // Ends a move: the point takes the release pixel and the curve around it is redrawn.
    void releasePoint(int view, float x, float y);
    // Moves the highlight to point p (-1: none).
    void Mdl_SelectRoutePoint(int p);

    // Starts path editing ("経路編集"); false when the engine gives fewer than 2 points.
    bool startRouteEditing();

    ProfileOutlinePicture* FormPicture = nullptr;
    QPushButton* EditCmd = nullptr;
    QPushButton* RouteCmd = nullptr;
    SectionOption sectType;

    // ---- ProfileEditorCaller ----
    int32_t shapeType() const override { return SHAPE_SWEEP; }
    int32_t model() const override;
    int32_t shape() const override;
    ProfileKindParameters kindParameters() const override;
    void writeSelection() override;
    void hideCaller() override;
    void showCallerOnTop() override;

protected:
    void getParameter() override;
    void setParameter() override;
    void backupParameter() override;
    void restoreParameter() override;
    void setKindData() override;
    void getKindData() override;
    void repaintPictures() override;
    void preview() override;
    void okClicked() override;
    void changeEvent(QEvent* event) override;

private:
    void drawPointMark(int view, int index, QPainter& painter, const QColor& colour);
    // A point's mark in drawing areas 0 to 2 by XOR, in the colour.
    void xorPointMark(int index, const QColor& colour);
    void editProfile();

    Vector3 pickPosition_{};
    bool inserting_ = false;
};

// The one dispatcher of the plan views' route overlay: value 1 draws the sweep path of the open
// sweep dialog; the other values go to whatever drew them before. Installed once.
void installSweepRouteOverlay();

// The drawing areas' mouse while the sweep path is edited (RouteOverlay 1): a press (not the
// right button) picks a point or else inserts one into the segment under it; a move of the
// pressed mouse beyond 1 pixel moves the selected point; the release ends the move.
void Mdl_RoutePress(int view, float x, float y);
void Mdl_RouteMove(int view, float x, float y);
void Mdl_RouteRelease(int view, float x, float y);
