#include "selection.h"

#include "mainwindow/mainstate.h"
#include "parts/parttree.h"

#include "vendra.h"

void Mdl_DeselectAll() {
    SelectionStateRecord& selection = SelectionState;
    if (PartTreeShown)
        Qvb_TreeUnmarkSelection();
    if (selection.model != -1 && selection.shape != -1)
        Qvi_FixShape(selection.model, selection.shape);
    if (selection.parts != -1)
        Qvi_SetPartsHandleControlSW(selection.parts, 7, 7, 7);
    selection.parts = selection.model = selection.shape = -1;
    selection.shapeType = -1;
    selection.pickCycleArmed = false;
    if (InteractionMode == 2 || InteractionMode == 4)
        InteractionMode = 1;
}

int32_t Prt_GetLock() {
    int32_t move = 7, rotate = 7, size = 7;
    if (SelectionState.parts == -1 ||
        Qvi_GetPartsHandleControlSW(SelectionState.parts, &move, &rotate, &size) < 0)
        return 0;
    return move == 0 && rotate == 0 && size == 0 ? 1 : 0;
}

int32_t Mdl_GetShapeLock() {
    int32_t move = 7, rotate = 7, size = 7;
    if (SelectionState.model == -1 || SelectionState.shape == -1 ||
        Qvi_GetShapeHandleControlSW(SelectionState.model, SelectionState.shape, &move, &rotate,
                                    &size) < 0)
        return 0;
    return move == 0 && rotate == 0 && size == 0 ? 1 : 0;
}

int32_t Prt_GetDisp() {
    int32_t value = 1;
    if (SelectionState.parts == -1 || Qvi_GetPartsDisp(SelectionState.parts, &value) < 0)
        return 1;
    return value != 0 ? 1 : 0;
}

int32_t Prt_GetLayerDispSW() {
    int32_t value = 0;
    if (SelectionState.parts == -1 || Qvi_GetPartsLayerDispSW(SelectionState.parts, &value) < 0)
        return 0;
    return value != 0 ? 1 : 0;
}
