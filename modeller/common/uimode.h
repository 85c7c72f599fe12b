// The interaction modes: what the user is doing, kept in the mode word InteractionMode
// (mainstate.h) and brought to the whole main window by Qvb_ApplyUiState (menustate.h). The
// values are the mode word's own numbers, so a mode converts to and from the 16-bit word as it
// is; their order matters where a range of them is asked for.
#pragma once

#include <cstdint>

namespace UiMode {

enum Mode : int16_t {
    Viewing = 0,          // looking at the scene; no editing target
    Selecting = 1,        // the selection mode with nothing selected
    PartSelected = 2,     // a part is selected
    PartDialog = 3,       // the placement dialog or the schedule editor's action tab is open
    ShapeSelected = 4,    // a shape is selected
    ShapeDialog = 5,      // a shape parameter dialog is open
    LightEditing = 6,     // the light editor is open
    ViewpointDialog = 7,  // a viewpoint dialog with camera dragging
    ColourDialog = 8,     // a colour or texture dialog is open
    ColourPanel = 9,      // the colour selection panel is open
    VideoOutput = 10,     // a film is being written
    FileBrowser = 11,     // a thumbnail file browser is open
    DragCreation = 12,    // a shape kind is armed for creation by dragging
    SensorDialog = 13,    // the sensor dialog is open
    WalkPathEditing = 14, // a walk path is edited in the schedule editor
    Walking = 15,         // the walk-through
    Playback = 16,        // a recorded walk is played
    Recording = 17,       // a walk is recorded while walking
    PalettePopup = 18,    // set for the time of a palette tab's popup menu, never applied
    Measuring = 19,       // distances are measured
    RenderOutput = 20,    // the render file is being written
};

} // namespace UiMode

// The modes of the walk: walk-through, playback and recording (files are not opened in them).
inline bool isWalkingMode(int16_t mode) {
    return mode >= UiMode::Walking && mode <= UiMode::Recording;
}

// The modes in which the user steers the walk: walk-through and recording (not playback).
inline bool isSteeredWalk(int16_t mode) {
    return mode == UiMode::Walking || mode == UiMode::Recording;
}
