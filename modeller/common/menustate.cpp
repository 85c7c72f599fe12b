/*
 * Passes menu and toolbar updates on to the installed main window, and skips that step while there
 * is none. The toolbar refresh also moves the undo state: it hands UndoKind to LastUndoKind and
 * clears it whether or not a window exists, so an edit's kind reaches Undo at the first refresh
 * after it is set.
 */
#include "menustate.h"

#include "commonhost.h"
#include "mainstate.h"

void Qvb_ApplyUiState(int16_t mode) {
    // A window that closes after the shut-down (the end of the event loop closes every window
    // still shown) would ask the ended engine about the scene.
    if (EngineEnded)
        return;
    if (CommonHost* window = commonHost()) {
        window->applyUiState(mode);
        window->updateLayoutMenus();
    } else {
        InteractionMode = mode;
    }
}

void Qvb_EnableFileCommands(bool on) {
    if (CommonHost* window = commonHost())
        window->enableFileCommands(on);
}

void Qvb_UpdateViewOutputMenus() {
    if (CommonHost* window = commonHost())
        window->updateViewOutputMenus();
}

void Qvb_SyncToolbarState(int16_t mode) {
    (void)mode;
    if (ToolbarMode == 0)
        Qvb_ToolbarTooltips();
    else if (ToolbarMode == 1)
        Qvb_MirrorRibbonState();
}

void Qvb_ToolbarTooltips() {
    if (CommonHost* window = commonHost())
        window->mirrorStandardToolbar();
    // The kind is handed over once: a second update with no edit in between leaves None in
    // LastUndoKind.
    LastUndoKind = UndoKind;
    UndoKind = UndoEdit::None;
}

void Qvb_MirrorRibbonState() {
    if (CommonHost* window = commonHost())
        window->mirrorRibbons();
    LastUndoKind = UndoKind;
    UndoKind = UndoEdit::None;
    Qvb_MapToolbarImages();
}

void Qvb_MapToolbarImages() {
    if (CommonHost* window = commonHost())
        window->mapToolbarImages();
}

QString Qvb_ImageKeyFor(bool enabled, const QString& key) {
    return enabled ? key : key + u'd';
}
