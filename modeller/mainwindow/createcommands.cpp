// Shape creation: the create menu's items, the standard toolbar's shape buttons and the shape
// ribbons create a primitive in the current layer part at the centre of the plan views, or arm
// drag creation (mode 12) with the shape's cursor; and the opener of the dialog that edits the
// selection.
#include "mainwindow.h"

#include "common/mainstate.h"
#include "common/menustate.h"

#include "parts/partforms.h"
#include "shapes/createdrag.h"
#include "shapes/createsettings.h"
#include "shapes/pluginform.h"
#include "shapes/selection.h"
#include "shapes/shapeforms.h"

#include "common/commandhelp.h"
#include "common/cursors.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "settings/enginetext.h"

#include "vendra.h"

namespace {

// One create index: its shape, the help keys at once and when armed, the cursor file and the
// drag outline (kind, corners where it has them, the top-ratio step of tapered shapes).
struct CreateRow {
    int16_t shapeType;
    int16_t dragShapeType;
    const char* helpKey;
    const char* dragHelpKey;
    const char* cursorFile;
    int16_t outlineKind;
    int16_t corners; // 0: the earlier value stays
    bool tapered;
};

const CreateRow kCreateRows[11] = {
    {SHAPE_CUBE, kFloorCeilingShape, "Floor", "FloorDrag", "DrgFloor.ico", 1, 0, false},
    {SHAPE_WALL, SHAPE_WALL, "Wall", "WallDrag", "DrgWall.ico", 0, 0, false},
    {SHAPE_ROOF, SHAPE_ROOF, "Roof", "RoofDrag", "DrgRoof.ico", 1, 0, false},
    {SHAPE_SPHERE, SHAPE_SPHERE, "Sphere", "SphereDrag", "DrgSpher.ico", 2, 24, false},
    {SHAPE_CUBE, SHAPE_CUBE, "Cube", "CubeDrag", "DrgCube.ico", 1, 0, false},
    {SHAPE_CYLINDER, SHAPE_CYLINDER, "Cylinder", "CylinderDrag", "DrgCylin.ico", 2, 24, true},
    {SHAPE_POLE, SHAPE_POLE, "Pole", "PoleDrag", "DrgPole.ico", 3, 8, true},
    {SHAPE_RING, SHAPE_RING, "Ring", "RingDrag", "DrgRing.ico", 2, 24, false},
    {SHAPE_REVOLVE, SHAPE_REVOLVE, "Revolve", "RevolveDrag", "DrgRevol.ico", 2, 24, false},
    {SHAPE_PULL, SHAPE_PULL, "Pull", "PullDrag", "DrgPull.ico", 1, 0, false},
    {SHAPE_SWEEP, SHAPE_SWEEP, "Sweep", "SweepDrag", "DrgSweep.ico", 1, 0, false},
};

void writeName(int32_t model, int32_t shape, const QString& name) {
    EngineString text(name);
    Qvi_SetShapeName(model, shape, text.ref());
}

} // namespace

int32_t MainWindow::Mai_ModelForNewShape() {
    return Mdl_ModelForNewShape();
}

void MainWindow::Mai_AbandonNewShape(int32_t model) {
    if (model >= 0 && ShapeModelExisted == 0)
        Qvi_DeleteModel(model);
    ShapeModelExisted = 1;
    SelectionState.model = SelectionState.shape = -1;
    SelectionState.shapeType = -1;
    SelectionState.newShape = 0;
}

void MainWindow::ModelCreate_Click(int index) {
    if (index < 0 || index > 11)
        return;
    ArmedShapeEntry = int16_t(index);
    if (CreateSettings.createMethod == 1 && index < 11) {
        Mai_SetCreateDragMode(index);
        return;
    }
    Mdl_DeselectAll();
    if (index == 11) {
        Mai_PluginModelCreate();
        return;
    }
    const CreateRow& row = kCreateRows[index];
    const int32_t model = Mai_ModelForNewShape();
    SelectionState.model = model;
    Qvb_ShowCommandHelp(QString::fromLatin1(row.helpKey));
    SelectionState.shapeType = row.shapeType;
    const int32_t shape = model >= 0 ? Qvi_CreateShape(model, row.shapeType) : -1;
    // A model or shape the engine could not make leaves nothing to edit: the model made for
    // it goes again and the window shows nothing selected.
    if (shape < 0) {
        Mai_AbandonNewShape(model);
        Qvb_ApplyUiState(UiMode::Selecting);
        Qvb_RedrawViews();
        return;
    }
    SelectionState.shape = shape;
    Qvi_SelectShape(model, shape);
    int32_t move = 7, rotate = 7, size = 7;
    Qvi_GetShapeHandleControlSW(model, shape, &move, &rotate, &size);
    Qvi_SetHandleControlSW(move, rotate, size);
    Vector3 location{}, rotation{}, dimensions{};
    Qvi_GetShapeOffset(model, shape, &location, &rotation, &dimensions);
    Qvi_GetTheCenter(&location);
    Qvi_SetShapeOffset(model, shape, &location, &rotation, &dimensions);
    SelectionState.newShape = 1;
    int16_t mode = UiMode::ShapeSelected;
    switch (index) {
    case 0:
        dimensions.z = CreateSettings.floorDefaultHeight;
        Qvi_SetShapeOffset(model, shape, &location, &rotation, &dimensions);
        writeName(model, shape, QStringLiteral("床／天井"));
        break;
    case 1:
        dimensions.y = CreateSettings.wallDefaultThickness;
        dimensions.z = CreateSettings.wallDefaultHeight;
        Qvi_SetShapeOffset(model, shape, &location, &rotation, &dimensions);
        Mdl_ShowShapeForm(SHAPE_WALL);
        OpenShapeDialog = SHAPE_WALL;
        mode = UiMode::ShapeDialog;
        break;
    case 8:
    case 9:
    case 10:
        Mdl_ShowShapeForm(row.shapeType);
        OpenShapeDialog = row.shapeType;
        mode = UiMode::ShapeDialog;
        break;
    default:
        break;
    }
    SelectionState.dragHandleKind = -1;
    SceneModified = 1;
    Qvb_ApplyUiState(mode);
    Qvb_RedrawViews();
}

void MainWindow::Mai_SetCreateDragMode(int index) {
    if (index < 0 || index > 10)
        return;
    const CreateRow& row = kCreateRows[index];
    CreateDragState.hasTopRatio = false;
    Qvb_ShowCommandHelp(QString::fromLatin1(row.dragHelpKey));
    CreateDragState.shapeType = row.dragShapeType;
    CreateDragState.outlineKind = row.outlineKind;
    if (row.corners > 0)
        CreateDragState.roundPoints = row.corners;
    CreateDragState.hasTopRatio = row.tapered;
    armedCursorPath = ImageFolder + QString::fromLatin1(row.cursorFile);
    const QCursor pointer = loadCursorFile(armedCursorPath);
    Qvb_ApplyUiState(UiMode::DragCreation);
    setCursor(pointer);
    CreateDragState.step = 0;
}

void MainWindow::Mai_CancelArmedCreation() {
    unsetCursor();
    Qvb_SetStatusMessage(QStringLiteral("形状作成を中止しました"));
    Mdl_DeselectAll();
    ArmedShapeEntry = -1;
    Qvb_ApplyUiState(UiMode::Selecting);
    Qvb_RedrawViews();
}

void MainWindow::Mai_ToggleModelCreate(int index) {
    if (index == ArmedShapeEntry)
        Mai_CancelArmedCreation();
    else
        menuClick(QStringLiteral("ModelCreate"), index);
}

void MainWindow::ModelCreateTB_Click(int index, bool down) {
    if (!ControlEventsOn)
        return;
    if (down)
        menuClick(QStringLiteral("ModelCreate"), index);
    else if (index == ArmedShapeEntry)
        Mai_CancelArmedCreation();
}

void MainWindow::Mai_AllocateObject(int32_t, int32_t model, int32_t shape, int16_t shapeType) {
    if (model == -1 || shape == -1) {
        Qvb_ApplyUiState(UiMode::PartDialog);
        Prt_ShowAllocateForm();
        PartDialogKind = 1;
        return;
    }
    Qvb_ApplyUiState(UiMode::ShapeDialog);
    SelectionState.newShape = 0;
    ShapeModelExisted = 1;
    // The plug-in shape has no dialog that stays open: its plug-in runs again instead.
    if (shapeType == SHAPE_POLYGON_EX) {
        OpenShapeDialog = -1;
        PluginShowPanel();
        return;
    }
    Mdl_ShowShapeForm(shapeType);
    OpenShapeDialog = shapeType;
}
