// The settings that shape creation follows, held in the current length unit (the registry key
// Environment keeps the four creation lengths in metres, as C-locale text such as "2.7"), and
// the shared position at which the shape parameter dialogs open.
#pragma once

#include "common/unitclass.h"

#include "vendra.h"

#include <QString>
#include <cstdint>

class QWidget;

struct CreateSettingsRecord {
    int16_t createMethod = 1;              // always 1: the creation commands arm drag creation
    int16_t defaultHeightMode = 4;         // plan-view drag height: 0 fixed, 1 wall height,
                                           // 2 longer side, 3 shorter side, 4 mean of the sides
    float modelDefaultHeight = 1.0f;       // the fixed height of mode 0
    float wallDefaultHeight = 2.7f;        // height of a new wall
    float wallDefaultThickness = 0.1f;     // thickness of a new wall
    int16_t useDefaultOnPerse[2] = {1, 1}; // check boxes: wall, floor defaults in perspective
    float floorDefaultHeight = 0.1f;       // thickness of a new floor or ceiling
    int16_t allocateType = 1;        // palette drop: 1 against the object below, 0 on the plane
    Vector3 basePlane{0, 0, 0};      // x of the Y-Z plane, y of the X-Z plane, z of the X-Y
                                     // plane; plain numbers, not converted with the unit
    int16_t baseDir[3] = {1, -1, 1}; // the side of each reference plane new shapes lie on
};
inline CreateSettingsRecord CreateSettings;

// Where the shape parameter dialogs open, in twips (15 a pixel).
inline int32_t PanelLeft = 0;
inline int32_t PanelTop = 0;

// Run by the main window's initialiser each time: the placement settings, the creation
// defaults, resizing by mouse off and the view handles move 7, rotate 7, size 0; the
// reference-plane marks of the plan views are drawn from then on.
void Mdl_LoadCreateSettings();
// Each reads its values of Environment, writing the missing ones with their defaults first.
void Mdl_LoadAllocateSettings();
void Mdl_LoadCreateDefaults();
// Each writes what its loader reads (lengths back to metres).
void Mdl_SaveCreateDefaults();
void Mdl_SaveAllocateSettings();
// The four creation lengths held in unit `from` converted to unit `to` (the environment
// settings' unit change); the registry keeps them in metres, which do not change.
void Mdl_ConvertCreateLengths(int32_t from, int32_t to);
// A wizard house's wall thickness, wall height and floor thickness (in the current unit) made
// the creation defaults, each that is above 0, and the three defaults stored in metres.
void Mdl_TakeHouseDefaults(float wallThickness, float wallHeight, float floorThickness);

void Mdl_InitPanelPosition();
// Moves a shape dialog to the shared position; stores a dialog's position as the shared one.
void Mdl_PlacePanel(QWidget* form);
void Mdl_StorePanelPosition(QWidget* form);
