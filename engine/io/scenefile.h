// Scene and part files for the engine's own callers (the script reader loads part files).
#pragma once

#include <cstdint>
#include <string>

// Flags: 1 embed images, 2 embed sounds, 4 and 8 pack them, 0x10 write format 8. 0, or -2 (a
// bad part), -11, -12, -13, -14 (reported); the file is replaced only by a complete save.
int32_t saveSceneFile(int32_t parts, const char* fileName, const char* comment, int32_t offset,
                      int32_t flags);
// Parts -1 loads the whole scene into the root part (result 0); another part receives the
// file's top part as a new child (its index is the result). On failure the negative code, and
// the scene is as it was before the call.
int32_t loadSceneFile(int32_t parts, const char* fileName, std::string* comment, int32_t offset,
                      int32_t* flags);

// A failed load puts the scene it replaced back into a fresh engine state, which the top, where
// the engine is started, installs here (Qvi_Initialize).
using FreshSceneStart = int32_t (*)();
void setFreshSceneStart(FreshSceneStart start);
