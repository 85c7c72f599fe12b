// The selection's name and placement as the dialogs edit them, with the backup taken when they
// were read from the engine: lengths in the current length unit, rotations in degrees.
#pragma once

#include "vendra.h"

#include <QString>
#include <cstdint>

struct SelectionPlacementRecord {
    QString name;
    Vector3 location{}, rotation{}, size{};
    QString backupName;
    Vector3 backupLocation{}, backupRotation{}, backupSize{};
};
inline SelectionPlacementRecord SelectionPlacement;

// From the engine into the record (the selected part's when one is selected, else the selected
// shape's), then the backup.
void Mdl_ReadSelection();
// From the record into the engine.
void Mdl_WriteSelection();
void Mdl_BackupSelection();
// The backup back into the record; the engine keeps what it has.
void Mdl_RestoreSelection();
// Value 1 (box ticked) locks the selected shape's three handle masks, any other unlocks them;
// the views get the masks read back.
void Mdl_SetShapeLock(int16_t value);
