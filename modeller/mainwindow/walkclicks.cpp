// Clicks into the perspective view while walking, recording or playing back: the warp, the
// parts that carry behaviour (walk/partclicks.h), and the pointer that tells over which parts
// a click works.
#include "mainwindow.h"
#include "mouseinput.h"

#include "common/cursors.h"
#include "common/mainstate.h"
#include "walk/partclicks.h"
#include "walk/walkform.h"
#include "walk/walkstate.h"

#include "surfacewindow.h"
#include <QToolButton>

namespace {

// The part the pick at a window point of the perspective view hit among the clickable ones;
// -1 when none.
int32_t pickedPart(MainWindow* window, float x, float y) {
    int32_t part = -1, model = -1, shape = -1;
    if (DrawAreaInput::of(window).Mai_SelectAtPoint(3, x, y, part, model, shape, 0, 0,
                                                    kActionProfileMask) != 0)
        return -1;
    return part;
}

} // namespace

void MainWindow::Mai_ClickActionPart() {
    const DrawAreaInput& input = DrawAreaInput::of(this);
    workActionPart(pickedPart(this, input.pressX, input.pressY));
}

void MainWindow::Mai_IsActionPartAt(float x, float y, int16_t& flag) {
    flag = isActionPart(pickedPart(this, x, y)) ? -1 : 0;
}

bool MainWindow::warpButtonDown() const {
    return walkForm() && walkForm()->button("WarpCmd") &&
           walkForm()->button("WarpCmd")->isChecked();
}

void MainWindow::Mai_WalkClick() {
    const DrawAreaInput& input = DrawAreaInput::of(this);
    if (InteractionMode == UiMode::Playback) {
        if (WalkClickMode == 1)
            Mai_ClickActionPart();
        return;
    }
    if (warpButtonDown())
        Mai_StartWarp(input.lastX, input.lastY);
    if (WalkClickMode == 1)
        Mai_ClickActionPart();
}

void MainWindow::Mai_WalkDoubleClick() {
    const DrawAreaInput& input = DrawAreaInput::of(this);
    if (WalkClickMode == 1) {
        if (WarpInProgress == 0)
            Mai_StartWarp(input.lastX, input.lastY);
        return;
    }
    Mai_ClickActionPart();
}

void MainWindow::Mai_ShowWalkPointer(float x, float y) {
    int16_t flag = 0;
    Mai_IsActionPartAt(x, y, flag);
    // Codes of their own, so that the pointer of the next mode is loaded afresh.
    const QString code = flag ? QStringLiteral("3action") : QStringLiteral("3walk");
    if (LoadedCursorCode == code)
        return;
    qvglqt::SurfaceWindow* area = surface(3);
    if (!area)
        return;
    if (flag)
        area->setCursor(loadCursorFile(ImageFolder + QStringLiteral("select.cur")));
    else
        area->unsetCursor();
    LoadedCursorCode = code;
}
