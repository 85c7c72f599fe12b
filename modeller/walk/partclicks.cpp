// Clicks into the perspective view while walking, recording or playing back: the warp and the
// parts that carry behaviour (a key-frame action, propagation routes or linked files), and the
// pointer that tells over which parts a click works.
#include "walk/walkstate.h"

#include "common/cursors.h"
#include "common/enginetext.h"
#include "common/runprogram.h"
#include "common/mainstate.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mouseinput.h"
#include "walk/walkform.h"

#include <QToolButton>
#include "surfacewindow.h"

namespace {

// The content flags of a part that make it clickable: its model has an attribute (2), an
// action (4), or the part has propagation routes (32).
constexpr int32_t kActionProfileMask = 2 | 4 | 32;
// Deeper trees than this are taken for a broken parent chain.
constexpr int kMaxTreeDepth = 100000;

enum class PartWork { None, Start, Stop, OpenFiles };
struct PartTarget {
    int32_t part = -1;
    PartWork work = PartWork::None;
};

int32_t linkedFileAttribute(int32_t model) {
    const int32_t attribute = Qvi_GetAttributeIndex(model);
    if (attribute < 0 || Qvi_GetObjectNum(attribute) <= 0)
        return -1;
    return attribute;
}

// What a click on the picked part works: the first part on its way up to the current layer
// that has routes, an action or linked files. The current layer itself is never worked.
PartTarget actionTarget(int32_t picked) {
    int32_t p = picked;
    for (int depth = 0; p >= 0 && p != CurrentLayerPart && depth < kMaxTreeDepth; ++depth) {
        const int32_t model = Qvi_GetPartsModelIndex(p);
        const bool routed = Qvi_GetActionRouteNum(p) > 0;
        if (model < 0) {
            if (routed)
                return {p, PartWork::Start};
        } else {
            const int32_t status = Qvi_GetActionStatus(p);
            if (status == 0 || status == 2)
                return {p, PartWork::Start};
            if (status == 1 || status == 3)
                return {p, PartWork::Stop};
            if (routed)
                return {p, PartWork::Start};
            if (linkedFileAttribute(model) >= 0)
                return {p, PartWork::OpenFiles};
        }
        const int32_t parent = Qvi_GetParentPartsIndex(p);
        if (parent == p)
            break;
        p = parent;
    }
    return {};
}

// The linked files of the part's model in entry order; an entry ends at its first NUL.
void openLinkedFiles(int32_t part) {
    const int32_t attribute = linkedFileAttribute(Qvi_GetPartsModelIndex(part));
    if (attribute < 0)
        return;
    const int32_t n = Qvi_GetObjectNum(attribute);
    for (int32_t i = 0; i < n; ++i) {
        EngineString entry;
        if (Qvi_GetObject(attribute, i, entry.ref()) != 0)
            continue;
        std::string bytes = entry.bytes();
        if (const auto nul = bytes.find('\0'); nul != std::string::npos)
            bytes.resize(nul);
        const QString path = fromEngineText(bytes).trimmed();
        if (!path.isEmpty())
            Qvb_OpenLinkedFile(path);
    }
}

PartTarget targetAt(MainWindow* window, float x, float y) {
    int32_t part = -1, model = -1, shape = -1;
    if (DrawAreaInput::of(window).Mai_SelectAtPoint(3, x, y, part, model, shape, 0, 0,
                                                    kActionProfileMask) != 0)
        return {};
    return actionTarget(part);
}

} // namespace

void MainWindow::Mai_ClickActionPart() {
    const DrawAreaInput& input = DrawAreaInput::of(this);
    const PartTarget target = targetAt(this, input.pressX, input.pressY);
    switch (target.work) {
    case PartWork::None:
        return;
    case PartWork::Stop:
        Qvi_StopAction(target.part);
        return;
    case PartWork::OpenFiles:
        openLinkedFiles(target.part);
        return;
    case PartWork::Start:
        Qvi_QueAction(target.part);
        ++ActionInProgress;
        if (InteractionMode == 17 && walkForm())
            walkForm()->ActionParts.push_back(target.part);
        recordActionClicked = -1;
        return;
    }
}

void MainWindow::Mai_IsActionPartAt(float x, float y, int16_t& flag) {
    flag = targetAt(this, x, y).work == PartWork::None ? 0 : -1;
}

bool MainWindow::warpButtonDown() const {
    return walkForm() && walkForm()->button("WarpCmd") &&
           walkForm()->button("WarpCmd")->isChecked();
}

void MainWindow::Mai_WalkClick() {
    const DrawAreaInput& input = DrawAreaInput::of(this);
    if (InteractionMode == 16) {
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
