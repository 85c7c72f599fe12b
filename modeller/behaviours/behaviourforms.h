// The dialogs of part behaviours that the main window's menus open: VRML anchors and inlines,
// linked files and their associations, actions, action routes and sensors.
#pragma once

#include <cstdint>

void Vrm_AnchorForm();         // modal
void Vrm_InlineForm();         // modal
void Run_ObjectRelSetForm();   // modal: the linked file of the selected object
void Run_EnvSetForm();         // modal: the applications of the file extensions
void RouteForm();              // modal
// The schedule editor on the action tab alone, for the part (nothing for -1).
void ActionSet(int32_t parts);
void SensorDefineForm();       // beside the main window

// The schedule editor on its walk tab: a new walk made from the current view (two points, 2.1
// and 1.0 seconds), the first recorded walk, or the walk of view-table row walk + 2 (the first
// walk when there is none). The caller has set mode 14 and raised the route word by 3; closing
// the editor gives both back (Cancel deletes a new walk).
void createNewPath();
void editPath();
void editPathBy(int32_t walk);
// Stores the camera into the walk point under the schedule editor's cursor (the angle viewpoint
// dialog's OK, camera drags in mode 14); nothing while the editor is not open.
void SetViewParamater();
