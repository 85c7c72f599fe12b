// The dialogs of part behaviours that the main window's menus and the part hierarchy window
// open: VRML anchors and inlines, linked files and their associations, actions, action routes,
// sensors and walks. Declared without the dialogs, which only behaviours/ itself needs.
#pragma once

#include <cstdint>

// The VRML anchor and inline of the selected shape or part, modal.
void Vrm_AnchorForm();
void Vrm_InlineForm();
// The linked files of the selected object, modal.
void Run_ObjectRelSetForm();
// The applications of the file extensions, modal.
void Run_EnvSetForm();
// The propagation route of the selected part, modal.
void RouteForm();
// The schedule editor on the action tab alone, for the part (nothing for -1).
void ActionSet(int32_t parts);
// The sensor editor, a tool window beside the main window; returns at once.
void SensorDefineForm();

// The schedule editor on its walk tab: a new walk made from the current view (two points, 2.1
// and 1.0 seconds), the first recorded walk, or the walk of view-table row walk + 2 (the first
// walk when there is none). The caller has set mode 14 and raised the route word by 3; closing
// the editor gives both back (Cancel deletes a new walk).
void createNewPath();
void editPath();
void editPathBy(int32_t walk);
