// The main window's interface state: module-level words that the modeller's areas share.
#pragma once

#include "uimode.h"
#include "undokind.h"

#include <QString>
#include <cstdint>

inline QString ScenePath; // the scene file loaded or last saved; empty for a new scene
// 1 after a change not yet saved. The title shows it, and follows each change of it at once:
// also a command that marks the scene after its last application of the mode shows （変更）.
class SceneModifiedFlag {
public:
    operator int16_t() const { return value_; }
    SceneModifiedFlag& operator=(int16_t value) {
        const bool changed = value != value_;
        value_ = value;
        if (changed)
            sceneModifiedChanged();
        return *this;
    }

private:
    // The main window's title follows (commonhost.cpp); nothing while no window is loaded.
    static void sceneModifiedChanged();
    int16_t value_ = 0;
};
inline SceneModifiedFlag SceneModified;
inline int16_t RunOption = 0;                     // 0 normal, 1 walk-through only, 2 start walking
inline int16_t InteractionMode = UiMode::Viewing; // the mode word (uimode.h)
inline bool EngineEnded = false;       // the shut-down ended the engine: nothing may ask it
inline int16_t ScreenBitsPerPixel = 0; // colour depth measured at start; saving needs 16 or more

// The command line of this run as the start-up split it.
inline QString StartSwitch;
inline QString StartFilePath;

// ---- Scene and selection ------------------------------------------------------------------
inline QString CurrentFileComment;            // comment of the scene file
inline int32_t CurrentFileFlags = 0;          // 1 images inside, 2 sounds inside, 16 old format
inline int32_t SaveFormat = 10;               // scene format for saving
inline int32_t CurrentLayerPart = 0;          // the working part; 0 the root
inline int16_t ClipboardKind = 0;             // 1 shape, 2 part subtree
inline int16_t UndoKind = UndoEdit::None;     // the undoable edit just made (undokind.h)
inline int16_t LastUndoKind = UndoEdit::None; // the edit the Undo command acts on
inline int16_t ArmedShapeEntry = -1;          // create index armed for drag creation
inline int16_t OpenShapeDialog = -1;          // shape type code of the open shape dialog
// The shape type code of a floor or ceiling, beside the engine's codes (SHAPE_, vendra.h) in drag
// creation and OpenShapeDialog: the engine makes it a box (SHAPE_CUBE) named "床／天井", and the
// box dialog edits it.
constexpr int16_t kFloorCeilingShape = 99;
inline int16_t CameraDialogKind = 0; // 0 none, 1 numeric, 2 easy
inline int32_t RecordingLead = -1;   // view-table row of the walk recorded last
inline int16_t RecPanelShown = 0;    // -1 while the playback panel is loaded
inline int16_t joystickMode = 0;     // 0 off, 1 walking, 2 looking around, 3 cursor
inline bool GravityOn = false;
inline int16_t SizeDragEnabled = 0;   // the mouse may change a part's size and tilt
inline int16_t LightPanelShown = 0;   // -1 while the light editor is open
inline bool SensorEditorOpen = false; // the sensor editor is loaded; the part tree edits nothing
inline bool PartTreeShown = false;    // the part hierarchy window is loaded

// ---- Control gates ------------------------------------------------------------------------
inline bool ControlEventsOn = true; // false while the program itself sets controls
inline bool ToolbarSyncOn = true;   // the mode application ends with the toolbar update

// ---- Settings read at start ---------------------------------------------------------------
// How the views are dragged: zoom (0 none, 1 in, 2 out), orthogonal drag (1 scroll, 2 camera)
// and perspective drag (1 to 8).
struct ViewDragModes {
    int16_t zoom = 0;
    int16_t orthogonal = 1;
    int16_t perspective = 8;
};
inline ViewDragModes ViewDragMode;
inline int32_t Shading = 3;         // drag display bits; 4: plan and perspective views alike
inline int32_t PartsDispMode = 2;   // 0 all shown, 1 translucent, 2 hidden
inline int16_t ToolbarMode = 0;     // 0 standard, 1 extended
inline int32_t PerspectiveAxis = 0; // 0 X-Y, 1 X-Z, 2 Y-Z
inline int32_t WalkClickMode = 0;
inline int32_t GraphicLibrary = 1; // the engine's back-end number
inline int16_t PluginMenuShow = 0;
inline int16_t WizardMenuShow = 0;
inline QString LengthFormat = QStringLiteral("####0.0");
inline float LengthStep = 0.1f;
inline int32_t SystemAbendAtStart = 0; // SystemAbend as read at start: 1 after an abnormal end
inline int32_t AutoSaveInterval = 10;
inline int32_t AutoSaveExecTiming = 0;
inline int32_t AutoSaveMinutes = 0; // minutes counted since the last autosave
inline int16_t AutoSavePending = 0;
inline int32_t VRMLTextureFormat = 0;
inline int32_t WalkThroughPanelSetting = 1;

// ---- Folders ------------------------------------------------------------------------------
inline QString TempFolder;  // the private temporary folder, no trailing separator
inline QString ImageFolder; // toolbar pictures and cursors, with a trailing separator
inline QString InstallFolder;

// ---- Drawing-area input state read by the overlays -----------------------------------------
// Measuring: after the first click of a measurement the rubber line runs from the end point to
// the first point in the view measureClickPane.
inline int16_t measureClickCount = 0;
inline int16_t measureClickPane = -1;
inline float measureFirstX = 0, measureFirstY = 0, measureEndX = 0, measureEndY = 0;
// The cursor file loaded for the drawing areas; "-1" makes the next move load it again.
inline QString LoadedCursorCode = QStringLiteral("-1");
