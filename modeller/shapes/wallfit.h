// Fitting door and window parts into walls: in the wall-opening mode a part placed so that it
// stands in walls of the current layer part's model cuts a window opening of its own size into
// each of them and is turned to run along the last one. The walls' former openings are kept
// (WallBackup) so that the placement dialog's Cancel and the undo of a mouse placement put them
// back.
#pragma once

#include "vendra.h"

#include <cstdint>
#include <vector>

// The check of the main window's "壁穴開けモード(&H)" as the mouse press found it.
inline bool WallOpeningOn = false;

struct WallParameterRecord {
    int32_t openingType = 0; // 0 none, 1 door, 2 window
    float widthRatio = 0, heightRatio = 0, leftRatio = 0, sillRatio = 0;
    int32_t section = 0, innerOffset = 0;
};

struct WallOpeningBackup {
    int32_t model = -1, shape = -1;
    WallParameterRecord opening;
};

struct WallBackupRecord {
    std::vector<WallOpeningBackup> walls;
    int16_t placementSaved = 0; // -1 when the part placement below was saved
    Vector3 location{}, rotation{}, size{};
};
inline WallBackupRecord WallBackup;

// True when a part at p (x and y relative to the wall's centre) lies within the wall of angle
// theta (degrees), top and bottom z and size: in the band of thickness / 1.8 about its centre
// line, within its height (1 percent over), and nearer its centre than half its length (the
// distance times factor, 0.99 for fitting, 1 for the backup).
bool Mdl_PartCrossesWall(float theta, float top, float bottom, const Vector3& p,
                         const Vector3& wallSize, float factor = 0.99f);

// The opening a part cuts into one wall, apart from the engine. The wall at centre c, angle
// theta, size w; the part's scaled own extent and the centre of its placed box; rz its turn
// about z. ok is false when a ratio falls outside 0 to 1 after clamping (the part lies beyond
// an end or below the bottom): such a wall is left as it is. alongY tells a wall running along Y.
struct WallFit {
    bool ok = false;
    bool unchanged = false; // the part fills the wall: nothing to cut
    bool alongY = false;
    WallParameterRecord opening;
    float theta = 0; // the wall's angle as written back, -180 to 180
    float rz = 0;    // the part's turn along the wall, -180 to 180
};
WallFit computeWallFit(const Vector3& c, float theta, const Vector3& w, const Vector3& partExtent,
                       const Vector3& partCentre, float rz);

// Cuts the openings for the part at (location, rotation, scale) and turns rotation z along the
// last wall; true when it switched PerspectiveAxis during a mouse drag.
bool Mdl_FitPartIntoWalls(Vector3& location, Vector3& rotation, Vector3& scale);
// Empties the backup and saves the walls the selection's location stands in.
void Mdl_BackupWallOpenings();
void Mdl_SaveWallOpening(int32_t model, int32_t shape);
// Writes every saved opening back (the walls rebuilt), hands a saved part placement to
// DragStartPlacement, empties the backup.
void Mdl_RestoreWallOpenings();
void Mdl_ClearWallBackup();
