// Fitting door and window parts into the walls they stand in, in the wall-opening mode, and the
// backup of the openings so that Cancel and Undo can give them back.
#pragma once

#include "vendra.h"

#include <cstdint>

// Least form until the fitting is built: the openings are neither cut, saved nor restored.
// Cuts the openings of the walls the part crosses; true when it switched PerspectiveAxis.
bool Mdl_FitPartIntoWalls(Vector3& location, Vector3& rotation, Vector3& scale);
// Saves the openings of the walls that the selection's location crosses.
void Mdl_BackupWallOpenings();
// Writes the saved openings back and empties the backup.
void Mdl_RestoreWallOpenings();
void Mdl_ClearWallBackup();
