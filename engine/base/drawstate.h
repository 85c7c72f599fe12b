// The drawing settings that code below the model reads: the view the OpenGL back end acts on,
// texturing, the handle switches and size, forced true-colour pictures, the length unit and the
// size a new shape starts with. The model's
// drawing record (Qvc_DrawInfo) is built on this struct and installs itself here, so that each
// setting keeps one copy and its name.
#pragma once

#include <cstdint>

struct Qvc_DrawState {
    int32_t textureMode = 1;
    int32_t currentView = -1; // the view the OpenGL back end acts on
    int32_t lengthUnit = 0;   // index into the unit table (units.h)
    uint32_t handleControl = 0x777;
    int32_t forcedTrueColor = 0;
    float baseSize = 1000.0f;
    float gridInterval = 50.0f;
    float viewWidth[4] = {2.0f, 2.0f, 2.0f, 2.0f};
    float viewHeight[4] = {2.0f, 2.0f, 2.0f, 2.0f};
    float unitFactor = 1.0f; // zoom of the orthographic views
};

// The installed state; a default one until the model installs its record.
Qvc_DrawState& drawState();
void setDrawState(Qvc_DrawState* state);
