#include "autosave.h"

#include "mainwindow/mainstate.h"

bool Qvb_AutoSaveScene() {
    if (SceneModified != 1 || AutoSaveInterval <= 0 || AutoSaveMinutes < AutoSaveInterval)
        return false;
    // The writing of the autosave files belongs to the file commands; until they are built
    // the due save is only marked.
    AutoSavePending = 1;
    return true;
}
