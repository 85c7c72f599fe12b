// What appearance/ asks of the main window beyond the shared procedures (common/commonhost.h):
// for the palette strip, the Palette key's values the window read at start-up and writes back
// at shut-down, whether its load handler has finished the strip, the surfaces where the drawing
// areas' mouse and drops arrive, the popup of a folder tab, the pick at a drop point, and the
// end of a playback before a drop changes the scene. Only the main window can do these: it
// owns the settings, the drawing areas and their popup menu, and the playback commands. It
// hands itself to the strip it makes, the only one in appearance/ that asks.
#pragma once

#include <cstdint>

struct PaletteDefaults;
class QObject;

class AppearanceHost {
public:
    virtual ~AppearanceHost() = default;
    // The Palette key's values the strip started with and changes, and whether the load
    // handler has finished it.
    virtual PaletteDefaults& paletteStartValues() = 0;
    virtual bool paletteReady() const = 0;
    // The surface window of a drawing area, where its mouse and drops arrive; null before it.
    virtual QObject* viewSurface(int view) const = 0;
    // The popup menu of the mode for a view (11: a palette folder tab's).
    virtual void showPopupMenu(int view) = 0;
    // The pick for a palette item dropped at (x, y): found -1 when nothing was hit, else 0,
    // with the part just below the current layer's child on its path and the face picked.
    virtual void pickDropSelection(int view, float x, float y, int level, int32_t& found,
                                   int32_t& belowPart, int32_t& mesh) = 0;
    // The playback ended.
    virtual void exitPlay() = 0;
};
