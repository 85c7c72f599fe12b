#include "uistate.h"

#include "mainstate.h"
#include "mainwindow.h"

void Qvb_ApplyUiState(int16_t mode) {
    InteractionMode = mode;
    if (MainWindow* window = MainWindow::current()) {
        window->updateTitle();
        window->updateLayoutMenus();
    }
    // The undo kind of the edit just made becomes the one Undo acts on with the toolbar update.
    if (ToolbarSyncOn && UndoKind != 0) {
        LastUndoKind = UndoKind;
        UndoKind = 0;
    }
}
