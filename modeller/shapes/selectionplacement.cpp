/*
 * Moves the name and placement being edited between the engine and the SelectionPlacement record.
 * SelectionState is only read here, to choose between the selected part and the selected shape. A
 * read has to come first, since it fills both the record and the backup that a restore copies
 * from.
 */
#include "selectionplacement.h"

#include "selection.h"

#include "common/enginetext.h"

void Mdl_ReadSelection() {
    const SelectionStateRecord& s = SelectionState;
    SelectionPlacementRecord& p = SelectionPlacement;
    EngineString name;
    if (s.parts == -1) {
        Qvi_GetShapeOffset(s.model, s.shape, &p.location, &p.rotation, &p.size);
        Qvi_GetShapeName(s.model, s.shape, name.ref());
    } else {
        Qvi_GetPartsOffset(s.parts, &p.location, &p.rotation, &p.size);
        Qvi_GetPartsName(s.parts, name.ref());
    }
    p.name = name.text();
    Mdl_BackupSelection();
}

void Mdl_WriteSelection() {
    const SelectionStateRecord& s = SelectionState;
    SelectionPlacementRecord& p = SelectionPlacement;
    EngineString name(p.name);
    if (s.parts == -1) {
        Qvi_SetShapeOffset(s.model, s.shape, &p.location, &p.rotation, &p.size);
        Qvi_SetShapeName(s.model, s.shape, name.ref());
    } else {
        Qvi_SetPartsOffset(s.parts, &p.location, &p.rotation, &p.size);
        Qvi_SetPartsName(s.parts, name.ref());
    }
}

void Mdl_BackupSelection() {
    // There is one backup: a second call overwrites the values a restore would have returned to.
    SelectionPlacementRecord& p = SelectionPlacement;
    p.backupName = p.name;
    p.backupLocation = p.location;
    p.backupRotation = p.rotation;
    p.backupSize = p.size;
}

void Mdl_RestoreSelection() {
    SelectionPlacementRecord& p = SelectionPlacement;
    p.name = p.backupName;
    p.location = p.backupLocation;
    p.rotation = p.backupRotation;
    p.size = p.backupSize;
}

void Mdl_SetShapeLock(int16_t value) {
    const SelectionStateRecord& s = SelectionState;
    const int32_t mask = value == 1 ? 0 : 7;
    Qvi_SetShapeHandleControlSW(s.model, s.shape, mask, mask, mask);
    // Preset to the mask just sent, so if the read back leaves them untouched the views still
    // follow the request: value 1 gives 0, 0, 0 and value 2 gives 7, 7, 7.
    int32_t move = mask, rotate = mask, size = mask;
    Qvi_GetShapeHandleControlSW(s.model, s.shape, &move, &rotate, &size);
    Qvi_SetHandleControlSW(move, rotate, size);
}
