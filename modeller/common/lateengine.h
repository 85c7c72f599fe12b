// Engine routines that the modeller's frame calls and that libvendra.so may not export yet
// (the draw pass, the view fitting, search paths, scene loading, the parts display switches).
// Each is looked up by name in the running process once; while it is missing the call does
// nothing and answers kEngineRoutineMissing, so the frame runs against any build of the engine.
// Once vendra.h declares a routine, its wrapper here becomes a direct call.
#pragma once

#include "vendra.h"

#include <cstdint>

inline constexpr int32_t kEngineRoutineMissing = INT32_MIN;

namespace lateengine {

// True when the engine exports the routine of that name.
bool hasRoutine(const char* name);

int32_t initDraw(int32_t window, int32_t view); // Qvi_InitDraw
int32_t draw(int32_t view);                     // Qvi_Draw
int32_t terminateDraw();                        // Qvi_TerminateDraw
int32_t viewInitialize();                       // Qvi_ViewInitialize
int32_t viewWholePerspective(int32_t whole, float fieldOfView, float factor);
int32_t viewWholeOrthogonal(int32_t whole);
int32_t setPartsDispMode(int32_t mode);
int32_t setForceModulation(int32_t on);
int32_t useDrawFactor(int32_t on);
int32_t setForceTrueColor(int32_t on);
int32_t setZoomFactor(float x, float y);
int32_t turnLights(int32_t on);
int32_t setSearchPath(int32_t list, int32_t position, QvBasicString* folder);
int32_t deleteSearchPath(int32_t list, int32_t position);
int32_t getBmpSize(QvBasicString* path, int32_t* width, int32_t* height, int32_t* bitCount,
                   int32_t* fileSize);
int32_t loadFile(int32_t parts, QvBasicString* path, QvBasicString* comment, int32_t offset,
                 int32_t* flags);
int32_t setHandleControlSW(int32_t move, int32_t rotate, int32_t size);
int32_t getPartsHandleControlSW(int32_t parts, int32_t* move, int32_t* rotate, int32_t* size);

} // namespace lateengine
