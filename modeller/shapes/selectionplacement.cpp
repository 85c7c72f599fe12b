#include "selectionplacement.h"

#include "selection.h"

#include "common/enginetext.h"
#include "common/redraw.h"

#include "vendra.h"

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

void Prt_SetLock(int16_t value) {
    const int32_t part = SelectionState.parts;
    if (part == -1)
        return;
    const int32_t mask = value != 0 ? 0 : 7;
    Qvi_SetPartsHandleControlSW(part, mask, mask, mask);
    Qvb_ApplyPartHandles(part);
}

void Prt_SetDisp(int16_t value) {
    if (SelectionState.parts != -1)
        Qvi_SetPartsDisp(SelectionState.parts, value != 0 ? 1 : 0);
}

void Prt_SetLayerDispSW(int16_t value) {
    if (SelectionState.parts != -1)
        Qvi_SetPartsLayerDispSW(SelectionState.parts, value != 0 ? 1 : 0);
}
