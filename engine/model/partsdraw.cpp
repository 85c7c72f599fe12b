// Drawing of a parts subtree in the views: placements, action displacements, models, the
// selection's handles and the sensor boxes. Runs inside the draw pass (view/drawpass.cpp) with
// the view's context current.
#include "action.h"
#include "drawinfo.h"
#include "engine.h"
#include "model.h"
#include "parts.h"
#include "partstable.h"
#include "sensor.h"

#include "base/glbackend.h"
#include "geometry/handles.h"

#include <new>

namespace {

// A tree read from a damaged file may hold a cycle; drawing stops as deep as every other walk
// (kDeepestParts) instead of recursing without end.
int32_t drawDepth = 0;

// The count rises even when the limit is exceeded, and the destructor takes it back on every
// return path, so the early returns in draw stay balanced.
struct DepthGuard {
    DepthGuard() { ++drawDepth; }
    ~DepthGuard() { --drawDepth; }
    bool tooDeep() const { return drawDepth > kDeepestParts; }
};

} // namespace

// Returns how many actions are running in the subtree and records in moved whether any parts of it
// is displaced.
int32_t Qvc_Parts::draw(int32_t hiddenStyle) {
    DepthGuard guard;
    if (guard.tooDeep())
        return 0;
    const int32_t displayMode = drawInfo().partsDisplayMode;
    // Display mode 2 drops the whole subtree. This return comes before pushMatrix, so no popMatrix
    // is owed.
    if (effectiveDisplay == 0 && displayMode == 2)
        return 0;
    // In mode 1 a hidden parts gives style 1 to its model and all levels below, even to children
    // that are themselves shown.
    const int32_t childStyle = effectiveDisplay == 0 && displayMode == 1 ? 1 : hiddenStyle;
    int32_t running = 0;
    int32_t movedNow = 0;

    pushMatrix();
    if (ownIndex != currentPartsIndex())
        applyOffset(placement);
    if (Qvc_Model* model = getModel(modelIndex)) {
        if (followFlag == 1 && actionState != 0 && model->action) {
            // The pointer is cleared at once, so if the allocation fails no freed displacement is
            // left for checkSensors to read.
            delete actionDisplacement;
            actionDisplacement = nullptr;
            if (Qvc_Offset* displacement = new (std::nothrow) Qvc_Offset()) {
                const int32_t next =
                    model->action->offsetByTime(actionStartTime, actionState, *displacement);
                // The displacement stays on the matrix until popMatrix, so it carries the model
                // and the children alike. It is applied for this frame even when the action ends
                // with 0.
                applyOffset(*displacement);
                if (next != 0) {
                    actionDisplacement = displacement;
                    movedNow = 1;
                    // Any non-zero state keeps the displacement, but only 1 and 3 count as
                    // running: a result of 2 gives moved 1 and adds 0.
                    running = next == 1 || next == 3 ? 1 : 0;
                } else {
                    delete displacement;
                }
                actionState = next;
            }
        }
        model->draw(childStyle);
    }
    const int32_t selected = drawInfo().selectedParts;
    for (uint16_t i = 0; i < childCount; ++i) {
        Qvc_Parts* child = getParts(children[i]);
        if (!child || child == this)
            continue;
        // The flag is saved and restored around each child, so everything below the selected parts
        // is drawn as selected while its later siblings are not.
        const int32_t before = drawingSelectedParts();
        if (children[i] == selected)
            setDrawingSelectedParts(1);
        running += child->draw(childStyle);
        setDrawingSelectedParts(before);
        // The child's moved value is read after its draw call, which is what refreshes it.
        movedNow |= child->moved;
    }
    moved = movedNow;
    popMatrix();
    return running;
}

// The selected parts is looked for here and among the direct children only. Shape handles of this
// parts' model are drawn only when the parts itself is not the selected one.
void Qvc_Parts::drawHandles() {
    const Qvc_DrawInfo& info = drawInfo();
    if (ownIndex == info.selectedParts) {
        ::drawHandles();
        return;
    }
    if (Qvc_Model* model = getModel(modelIndex); model && info.selectedShape >= 0)
        model->drawShapeHandles();
    for (uint16_t i = 0; i < childCount; ++i) {
        if (children[i] != info.selectedParts || children[i] == ownIndex)
            continue;
        if (Qvc_Parts* child = getParts(children[i]))
            child->drawHandles();
        break;
    }
}

void Qvc_Parts::setupHandles() {
    const Vector3 lo = getBoundary(2, 0);
    const Vector3 hi = getBoundary(3, 0);
    ::setupHandles(lo, hi, placement);
}

void Qvc_Parts::drawSensors() {
    const int32_t selected = drawInfo().selectedSensor;
    for (int32_t n = 0; n < sensorCount; ++n)
        if (n != selected && sensors && sensors[n])
            sensors[n]->draw();
    // The selected sensor is left out of the loop and drawn last, followed by its handles. An
    // index outside this parts' list gives null, and then only the loop draws.
    if (Qvc_Sensor* sensor = getSensor(selected)) {
        sensor->draw();
        sensor->drawHandles();
    }
}

void Qvc_Parts::prepareSensorDefinition() {
    for (int32_t n = 0; n < sensorCount; ++n)
        if (sensors && sensors[n])
            sensors[n]->updateGeometry();
}

void Qvc_Parts::selectSensor(int32_t n) {
    // The index is stored even if no such sensor exists; a negative one thus clears the selection,
    // and no handles are set up.
    drawInfo().selectedSensor = n;
    if (Qvc_Sensor* sensor = n >= 0 ? getSensor(n) : nullptr)
        sensor->setupHandles();
}
