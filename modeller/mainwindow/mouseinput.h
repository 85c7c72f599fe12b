// The mouse and the keys of the four drawing areas: an event filter on each area's surface
// window turns its events into the press, move, release, double click and key handlers with
// the area's index, the button (1 left, 2 right), the shift bits (1 Shift, 2 Ctrl, 4 Alt) and
// pixel coordinates; the interaction mode decides what they do. Qt's implicit grab of the
// pressed window is the capture.
#pragma once

#include "mainwindow.h"

#include "common/selectionstate.h"
#include "common/statuspanels.h"
#include "common/viewrecords.h"

#include "vendra.h"

#include <QObject>
#include <functional>

class DrawAreaInput : public QObject {
public:
    explicit DrawAreaInput(MainWindow* window);
    // The input of the window's areas; it installs itself at the first call.
    static DrawAreaInput& of(MainWindow* window);

    void MouseDown(int view, int button, int shift, float x, float y);
    void MouseMove(int view, int button, int shift, float x, float y);
    void MouseUp(int view, int button, int shift, float x, float y);
    void DblClick(int view);
    void KeyDown(int view, int key, int shift);
    void KeyUp(int view, int key, int shift);

    // The pick of Mai_SelectByClick without its selection change: 1 a handle was grabbed, -1
    // with handle mode 1 and no handle hit, else the engine pick's result (0 hit, -1 nothing).
    int32_t Mai_SelectAtPoint(int view, float x, float y, int32_t& part, int32_t& model,
                              int32_t& shape, int handleMode, int handleFlags,
                              int32_t profileMask = 0);
    int32_t Mai_SelectByClick(int view, float x, float y, int handleMode, int shift);
    // The pick of the colour selection mode: visible with the picker's question on, else only
    // recorded in the selection words.
    void Mai_SelectForColor(int view, float x, float y, int handleMode, int shift);
    // The pick for a palette item dropped at (x, y): the selection words only, no mode and no
    // redraw; level 0 takes the child of the current layer, any other level may take a shape.
    // found -1 when nothing was hit, else 0.
    void Mai_PickSelection(int view, float x, float y, int level, int32_t& found);
    int32_t dropHitPart = -1;   // the part the drop pick hit
    int32_t dropBelowPart = -1; // the part just below the current layer's child on its path
    int32_t pickMesh = -1;      // the mesh (face) of the last engine pick
    void Mai_ZoomPerspectiveAtPoint();
    // The measurement text between two window points of a view.
    QString measurementText(int view, float x1, float y1, float x2, float y2) const;

    int16_t dragState = 0; // 0 idle, -1 pressed, -2 dragging
    int16_t pressedView = 3;
    float pressX = 0, pressY = 0, lastX = 0, lastY = 0;
    bool cameraDrag = false;
    bool selectionChanged = false;
    int32_t dragHandleKind = -1, dragHandleAxis = -1;
    // The popup menu that a right release opens; the window's popup unless replaced.
    std::function<void(int view)> popup;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int viewOf(QObject* watched) const;
    void takeUndoCamera();
    void saveSelectionPlacement();
    void armDeferredRedraw(int view, int intervalMs);
    void stopDeferredRedraw(int view);
    void drawZoomRectangle(int view);
    void xorMeasureLine(int view);
    void showMeasurement(int view, float x, float y);
    void zoomPlanAtPoint(int view, float x, float y);
    void zoomPlanToRectangle(int view, float x, float y);
    void selectHit(int32_t part, int32_t model, int32_t shape, bool applyMode);
    void stepSelection();
    void stepSensor(int view, int key, int shift);
    void nudge(int key, int shift);
    void chooseCursor(int view);
    void releaseCreation(int view, bool dragged);

    MainWindow* window_;
    int32_t savedShading_ = 0, savedTexture_ = 0, savedAxis_ = 0;
    bool zoomRectShown_ = false;
    int16_t zoomRectView_ = -1;
};
