// What walk/, appearance/ and behaviours/ ask of the main window beyond what the shared
// procedures ask (commonhost.h); shapes/, parts/ and files/ ask through their own interfaces
// (shapes/shapeshost.h, parts/partshost.h, files/fileshost.h). The main window puts itself here
// while it exists; without it the areas leave the window alone.
#pragma once

#include "commonhost.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class CSplitCtrl;
class PaletteStrip;
struct PaletteDefaults;
class QAction;
class QComboBox;
class QObject;
class QToolButton;
class QWidget;
class Viw_RecForm;
class Viw_WalkForm;

class MainWindowHost : public CommonHost {
public:
    virtual ~MainWindowHost() = default;
    // What these areas ask that parts/partshost.h and files/fileshost.h declare, until they ask
    // it there: the palette strip, the play bar's walk list, the creation cancel, and the palette
    // strip's position.
    virtual PaletteStrip* paletteStrip() const = 0;
    virtual QComboBox* playBarWalkCombo() const = 0;
    virtual void Mai_CancelModelCreate(bool apply) = 0;
    virtual int16_t palettePosition() const = 0;
    virtual void setPalettePosition(int16_t position) = 0;

    // ---- walk ----
    // The walk panel (walk/walkform.h) while walking, the playback panel (walk/viwrecform.h)
    // while it is loaded; null otherwise. The playback panel unloads without stopping playback.
    virtual Viw_WalkForm* walkForm() const = 0;
    virtual Viw_RecForm* recForm() const = 0;
    virtual void unloadRecForm() = 0;
    // The view-name lists of the standard toolbar and of the walk bar.
    virtual QComboBox* viewNameCombo() const = 0;
    virtual QComboBox* walkBarViewNameCombo() const = 0;
    // The play bar's buttons by name (PlayCmd, RewCmd, CueCmd, StopCmd, WalkCmd), shown at
    // the top in place of the toolbar; the walk bar's record button.
    virtual QToolButton* playBarButton(const char* name) const = 0;
    virtual void showPlayBar() = 0;
    virtual QToolButton* recordButton() const = 0;
    // The walk commands the panels run as the menu does.
    virtual void WalkThrough_Click() = 0;
    virtual void ExitWalkThrough_Click() = 0;
    virtual void MethodCheck_Click(int index) = 0;
    // show: the walk panel in place of the walk bar; false: the bar again.
    virtual void WalkThroughPanel_Click(bool show) = 0;

    // ---- appearance ----
    // The Palette key's values the palette strip started with and changes, and whether the load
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

inline void setMainWindowHost(MainWindowHost* host) {
    InstalledHost<MainWindowHost>::set(host);
}
// The main window of this run, null when none is loaded.
inline MainWindowHost* mainWindowHost() {
    return InstalledHost<MainWindowHost>::get();
}
