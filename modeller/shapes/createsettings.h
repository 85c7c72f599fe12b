// The settings that shape creation follows, held in the current length unit (the registry
// keeps the lengths in metres): the creation method and the default sizes of walls and floors.
#pragma once

#include <cstdint>

struct CreateSettingsRecord {
    int16_t createMethod = 1;          // 1 arms drag creation; any other value creates at once
    float wallDefaultHeight = 2.7f;    // height of a new wall
    float wallDefaultThickness = 0.1f; // thickness of a new wall
    float floorDefaultHeight = 0.1f;   // thickness of a new floor or ceiling
};
inline CreateSettingsRecord CreateSettings;

// Metres per unit for the engine's unit code (0 mm, 1 cm, 2 m, 3 inch); 0.001 for another.
double metresPerUnit(int32_t unit);

// Reads the creation defaults of Environment (writing those missing) into the current unit.
// The method is always drag creation, whatever is stored.
void Mdl_LoadCreateDefaults();
