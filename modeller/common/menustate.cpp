#include "menustate.h"

#include "mainstate.h"
#include "mainwindowhost.h"

void Qvb_ApplyUiState(int16_t mode) {
    // A window that closes after the shut-down (the end of the event loop closes every window
    // still shown) would ask the ended engine about the scene.
    if (EngineEnded)
        return;
    if (MainWindowHost* window = mainWindowHost()) {
        window->applyUiState(mode);
        window->updateLayoutMenus();
    } else {
        InteractionMode = mode;
    }
}

void Qvb_EnableFileCommands(bool on) {
    if (MainWindowHost* window = mainWindowHost())
        window->enableFileCommands(on);
}

void Qvb_UpdateViewOutputMenus() {
    if (MainWindowHost* window = mainWindowHost())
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
    if (MainWindowHost* window = mainWindowHost())
        window->mirrorStandardToolbar();
    LastUndoKind = UndoKind;
    UndoKind = 0;
}

void Qvb_MirrorRibbonState() {
    if (MainWindowHost* window = mainWindowHost())
        window->mirrorRibbons();
    LastUndoKind = UndoKind;
    UndoKind = 0;
    Qvb_MapToolbarImages();
}

void Qvb_MapToolbarImages() {
    if (MainWindowHost* window = mainWindowHost())
        window->mapToolbarImages();
}

void Qvb_UpdateLayerSpinImages() {
    if (MainWindowHost* window = mainWindowHost())
        window->updateLayerSpinImages();
}

QString Qvb_ImageKeyFor(bool enabled, const QString& key) {
    return enabled ? key : key + u'd';
}
