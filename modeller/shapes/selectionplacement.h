// Name and placement of the selection between the engine and SelectionState, with the backup
// the dialogs' Restore and Cancel give back, and the part switches the placement dialog sets.
#pragma once

#include <cstdint>

// Reads name and placement of the selected part (or, with no part, the selected shape) and
// takes the backup.
void Mdl_ReadSelection();
// Writes them back to the engine.
void Mdl_WriteSelection();
void Mdl_BackupSelection();
// The backup back into the record only; nothing goes to the engine.
void Mdl_RestoreSelection();

// Check-box values 0, 1 or 2; with no part selected they do nothing.
void Prt_SetLock(int16_t value);
void Prt_SetDisp(int16_t value);
void Prt_SetLayerDispSW(int16_t value);
