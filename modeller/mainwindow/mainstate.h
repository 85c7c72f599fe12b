// The main window's interface state: module-level words that the modeller's areas share.
#pragma once

#include <QString>
#include <cstdint>

inline QString ScenePath;              // the scene file loaded or last saved; empty for a new scene
inline int16_t SceneModified = 0;      // 1 after a change not yet saved
inline int16_t RunOption = 0;          // 0 normal, 1 walk-through only, 2 start walking
inline int16_t InteractionMode = 0;    // the mode word 0 to 20
inline int16_t ScreenBitsPerPixel = 0; // colour depth measured at start; saving needs 16 or more

// The command line of this run as the start-up split it.
inline QString StartSwitch;
inline QString StartFilePath;

// The modes in which files are not opened: walk-through, playback and recording.
inline bool isWalkingMode(int16_t mode) {
    return mode >= 15 && mode <= 17;
}
