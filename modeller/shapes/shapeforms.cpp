#include "shapeforms.h"

#include "boxform.h"
#include "cylinderform.h"
#include "dragselection.h"
#include "extrudeform.h"
#include "polyhedronform.h"
#include "revolveform.h"
#include "roofform.h"
#include "selection.h"
#include "sphereform.h"
#include "sweepform.h"
#include "torusform.h"
#include "wallform.h"

#include "common/commonhost.h"
#include "common/dialogkeys.h"
#include "common/mainstate.h"
#include "common/redraw.h"

#include <QPointer>
#include <QString>
#include <functional>

namespace {

struct ShapeForm {
    int16_t type;
    std::function<ShapeDialogFrame*()> make;
};

// The floor or ceiling's code is the modeller's own: no engine code may take it.
static_assert(kFloorCeilingShape > SHAPE_POLYGON_EX);

const ShapeForm kShapeForms[] = {
    {SHAPE_POLYGON, [] { return new Mdl_PolygonForm; }},
    {SHAPE_SPHERE, [] { return new Mdl_SphereForm; }},
    {SHAPE_CUBE, [] { return new Mdl_CubeForm; }},
    {kFloorCeilingShape, [] { return new Mdl_CubeForm; }},
    {SHAPE_CYLINDER, [] { return new Mdl_CylinderForm; }},
    {SHAPE_POLE, [] { return new Mdl_PoleForm; }},
    {SHAPE_RING, [] { return new Mdl_RingForm; }},
    {SHAPE_REVOLVE, [] { return new Mdl_RevolveForm; }},
    {SHAPE_PULL, [] { return new Mdl_PullForm; }},
    {SHAPE_SWEEP, [] { return new Mdl_SweepForm; }},
    {SHAPE_WALL, [] { return new Mdl_WallForm; }},
    {SHAPE_ROOF, [] { return new Mdl_RoofForm; }},
};

const ShapeForm* formOf(int16_t type) {
    for (const ShapeForm& form : kShapeForms)
        if (form.type == type)
            return &form;
    return nullptr;
}

QPointer<ShapeDialogFrame>& openForm() {
    static QPointer<ShapeDialogFrame> form;
    return form;
}

// After the selected shape moved in the views the refresh has read its placement into the
// selection: the open dialog's boxes follow (the backup stays, the kind's typed values stay).
void refillOpenForm() {
    ShapeDialogFrame* open = openForm();
    const SelectionStateRecord& s = SelectionState;
    if (!open || open->unloading() || OpenShapeDialog == -1 || s.model < 0 || s.shape < 0)
        return;
    open->Mdl_SetData();
}

} // namespace

bool Mdl_ShowShapeForm(int16_t shapeType) {
    const ShapeForm* form = formOf(shapeType);
    if (!form)
        return false;
    if (ShapeDialogFrame* open = openForm()) {
        if (open->isVisible())
            open->close();
        delete open;
    }
    ShapeDialogFrame* dialog = form->make();
    openForm() = dialog;
    panelRefreshHooks().shapeDialog = [](int) { refillOpenForm(); };
    dialog->loadForm();
    // The command's dialog takes the keyboard: Return is its OK, Escape its Cancel.
    showActive(dialog);
    if (CommonHost* window = commonHost())
        window->addToolWindow(dialog, [] {
            // While a sweep's path is edited the path editor stands in for its dialog.
            return OpenShapeDialog != -1 && RouteOverlay != 1;
        });
    return true;
}

ShapeDialogFrame* Mdl_OpenShapeForm() {
    ShapeDialogFrame* open = openForm();
    return open && !open->unloading() ? open : nullptr;
}

QDialog* Mdl_OpenShapeWindow() {
    return Mdl_OpenShapeForm();
}
