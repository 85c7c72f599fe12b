/*
 * Supplies wall-fitting functions that do nothing; fitting reports no axis switch.
 */
#include "wallfitting.h"

bool Mdl_FitPartIntoWalls(Vector3&, Vector3&, Vector3&) {
    return false;
}

void Mdl_BackupWallOpenings() {}

void Mdl_RestoreWallOpenings() {}

void Mdl_ClearWallBackup() {}
