// The autosave of the scene into the private folder.
#pragma once

// Saves the scene when it is modified and an autosave is due (the minutes counted by the main
// timer have reached the interval); true when a save was due.
bool Qvb_AutoSaveScene();
