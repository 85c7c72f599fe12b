// What files/ asks of the main window beyond what every area asks (common/commonhost.h): the
// window brought back to its start before a new or loaded scene and what it shows of the scene
// afterwards, its temporary folder, its layout word and the perspective area's size with the
// palette strip's position for the film, the house wizard's check of a new part, and the palette
// strip's scene colours and browser drags after the scene's files change. Those are the main
// window's own state, or the palette strip's of appearance/ above files/, so only the main window
// can do it. The main window installs itself here while it exists; without it the scene commands
// do nothing.
#pragma once

#include "common/installedhost.h"

#include <cstdint>

class FilesHost {
public:
    virtual ~FilesHost() = default;
    // The window brought back to its state at start (again 1: before a new or loaded scene
    // replaces the current one); the private temporary folder emptied, false when something
    // stayed; what the window shows of the scene brought into line with the engine's scene.
    virtual void initializeMainWindow(int16_t again) = 0;
    virtual bool clearTempFolder() = 0;
    virtual void refreshSceneShown() = 0;
    // The layout word set (the splitter and the areas left to the caller), the Split menu's
    // command, and the perspective area given exactly width x height pixels.
    virtual void setSplitMode(int16_t mode) = 0;
    virtual void splitMenuClick(int index) = 0;
    virtual void setPerspectiveAreaSize(int16_t width, int16_t height) = 0;
    // The palette strip's position (PalettePosTypeMenu's index).
    virtual int16_t palettePosition() const = 0;
    virtual void setPalettePosition(int16_t position) = 0;
    // The house wizard's parameters of a new part checked.
    virtual void checkHouseParameter() = 0;
    // The colour module's list read again from the scene and the palette strip's scene colours
    // shown again; a thumbnail dragged from the browser onto a drawing area read there (the
    // strip's DragFromBrowser, which the read-parts commands arm).
    virtual void reloadSceneColours() = 0;
    virtual void readBrowserDrags() = 0;
};

inline void setFilesHost(FilesHost* host) {
    InstalledHost<FilesHost>::set(host);
}
// The main window of this run, null when none is loaded.
inline FilesHost* filesHost() {
    return InstalledHost<FilesHost>::get();
}
