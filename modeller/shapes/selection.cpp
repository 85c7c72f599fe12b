/*
 * Moves the selection's name and placement between the engine and the shared SelectionState
 * record, and reads or sets the display and lock switches of what is selected. Reading fills the
 * record and then its backup; writing sends the record to the engine. A restore changes the record
 * alone, so the engine gets the old values only when a write follows. Reading and writing do not
 * test the shape's indices, so something has to be selected before they are called.
 */
#include "selection.h"

#include "pasteoffset.h"
#include "shapeshost.h"

#include "common/autosave.h"
#include "common/mainstate.h"
#include "common/redraw.h"
#include "settings/enginetext.h"

void Mdl_DeselectAll() {
    SelectionStateRecord& selection = SelectionState;
    if (PartTreeShown)
        if (ShapesHost* window = shapesHost())
            window->Qvb_TreeUnmarkSelection();
    // The engine calls here and below need the old indices, so they run before the record is reset
    // to -1.
    if (selection.model >= 0 && selection.shape >= 0)
        Qvi_FixShape(selection.model, selection.shape);
    if (selection.parts >= 0) {
        // The part's own handle switches stay (a locked part stays locked); only the views'
        // handles go back to all axes.
        Qvi_SelectParts(-1);
        Qvi_SetHandleControlSW(7, 7, 7);
    }
    selection.parts = selection.model = selection.shape = -1;
    selection.shapeType = -1;
    PasteState = 0;
    selection.dragHandleKind = -1;
    selection.pickCycleArmed = false;
    // Runs once the record says that nothing is selected, but before the mode word changes.
    Qvb_AutoSaveScene();
    if (InteractionMode == UiMode::PartSelected || InteractionMode == UiMode::ShapeSelected)
        InteractionMode = UiMode::Selecting;
}

void Mdl_ReadSelection() {
    SelectionStateRecord& s = SelectionState;
    EngineString name;
    if (s.parts == -1) {
        Qvi_GetShapeOffset(s.model, s.shape, &s.location, &s.rotation, &s.size);
        Qvi_GetShapeName(s.model, s.shape, name.ref());
    } else {
        Qvi_GetPartsOffset(s.parts, &s.location, &s.rotation, &s.size);
        Qvi_GetPartsName(s.parts, name.ref());
    }
    s.name = name.text();
    // Each read renews the backup, so a restore goes back to the last read, not to the last write.
    Mdl_BackupSelection();
}

void Mdl_WriteSelection() {
    SelectionStateRecord& s = SelectionState;
    EngineString name(s.name);
    if (s.parts == -1) {
        Qvi_SetShapeOffset(s.model, s.shape, &s.location, &s.rotation, &s.size);
        Qvi_SetShapeName(s.model, s.shape, name.ref());
    } else {
        Qvi_SetPartsOffset(s.parts, &s.location, &s.rotation, &s.size);
        Qvi_SetPartsName(s.parts, name.ref());
    }
    Mdl_UpdatePasteOffset();
}

void Mdl_BackupSelection() {
    SelectionStateRecord& s = SelectionState;
    s.backupName = s.name;
    s.backupLocation = s.location;
    s.backupRotation = s.rotation;
    s.backupSize = s.size;
}

void Mdl_RestoreSelection() {
    SelectionStateRecord& s = SelectionState;
    s.name = s.backupName;
    s.location = s.backupLocation;
    s.rotation = s.backupRotation;
    s.size = s.backupSize;
}

// Locked means that all three masks are 0: masks 0, 0, 0 give 1, but 0, 0, 7 give 0. A negative
// engine result counts as unlocked.
int32_t Prt_GetLock() {
    int32_t move = 7, rotate = 7, size = 7;
    if (SelectionState.parts == -1 ||
        Qvi_GetPartsHandleControlSW(SelectionState.parts, &move, &rotate, &size) < 0)
        return 0;
    return move == 0 && rotate == 0 && size == 0 ? 1 : 0;
}

int32_t Mdl_GetShapeLock() {
    int32_t move = 7, rotate = 7, size = 7;
    // Tests the shape's own indices and not parts, so a selected part, whose model and shape are
    // -1, answers 0.
    if (SelectionState.model == -1 || SelectionState.shape == -1 ||
        Qvi_GetShapeHandleControlSW(SelectionState.model, SelectionState.shape, &move, &rotate,
                                    &size) < 0)
        return 0;
    return move == 0 && rotate == 0 && size == 0 ? 1 : 0;
}

int32_t Prt_GetDisp() {
    int32_t value = 1;
    // The fallback is 1, so the display box shows ticked when there is no part or the engine call
    // fails.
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

void Prt_SetDisp(int16_t value) {
    if (SelectionState.parts != -1)
        Qvi_SetPartsDisp(SelectionState.parts, value != 0 ? 1 : 0);
}

void Prt_SetLayerDispSW(int16_t value) {
    if (SelectionState.parts != -1)
        Qvi_SetPartsLayerDispSW(SelectionState.parts, value != 0 ? 1 : 0);
}

void Prt_SetLock(int16_t value) {
    const int32_t parts = SelectionState.parts;
    if (parts == -1)
        return;
    const int32_t mask = value != 0 ? 0 : 7;
    Qvi_SetPartsHandleControlSW(parts, mask, mask, mask);
    // Comes after the masks are stored, because the call is given only the part and not the mask.
    Qvb_ApplyPartHandles(parts);
}

void Mdl_SetShapeLock(int16_t value) {
    const SelectionStateRecord& s = SelectionState;
    const int32_t mask = value == 1 ? 0 : 7;
    Qvi_SetShapeHandleControlSW(s.model, s.shape, mask, mask, mask);
    // The views get the masks read back from the engine, not the one just sent; 7, 7, 7 goes out
    // if the read leaves these values untouched.
    int32_t move = 7, rotate = 7, size = 7;
    Qvi_GetShapeHandleControlSW(s.model, s.shape, &move, &rotate, &size);
    Qvi_SetHandleControlSW(move, rotate, size);
}
