// What the areas ask of the main window beyond what the shared procedures ask (commonhost.h).
// The main window puts itself here while it exists; without it the areas leave the window
// alone.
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
    // The palette strip (appearance/palettestrip.h), null before the load handler made it.
    virtual PaletteStrip* paletteStrip() const = 0;

    // ---- parts ----
    // The current-layer list of the bar (parts/layerlist.h keeps it) and the play bar's walk
    // list, which names the scene's walk paths.
    virtual QComboBox* partsLayerCombo() const = 0;
    virtual QComboBox* playBarWalkCombo() const = 0;
    // Disarms the shape creation; apply also leaves the creation mode (12) for mode 1.
    virtual void Mai_CancelModelCreate(bool apply) = 0;
    // The dialog of a shape (model and shape given) or else the placement dialog of the part.
    virtual void Mai_AllocateObject(int32_t parts, int32_t model, int32_t shape,
                                    int16_t shapeType) = 0;
    // Re-edits the selected part with the wizard that made it; beforeRun runs just before the
    // wizard starts. The new part; -1 when the script did not load and the old part came back;
    // -2 when nothing was replaced.
    virtual int32_t Mai_ReeditWizardPart(const std::function<void()>& beforeRun) = 0;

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
    // ---- files ----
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
    // The palette strip's position (PalettePosTypeMenu's index), the Palette key's values it
    // started with and changes, and whether the load handler has finished it.
    virtual int16_t palettePosition() const = 0;
    virtual void setPalettePosition(int16_t position) = 0;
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
    // The playback ended; the house wizard's parameters of a new part checked.
    virtual void exitPlay() = 0;
    virtual void checkHouseParameter() = 0;
    // The colour module's list read again from the scene and the palette strip's scene colours
    // shown again; a thumbnail dragged from the browser onto a drawing area read there (the
    // strip's DragFromBrowser, which the read-parts commands arm).
    virtual void reloadSceneColours() = 0;
    virtual void readBrowserDrags() = 0;

    // ---- shapes and parts ----
    // The hierarchy window's upkeep that shapes/ asks for (parts/parttree.h and
    // parts/levwindowform.h): the selection's marks taken off, the nodes of the edited shape
    // renewed, the window stepped below a dialog opening (true) and back on top after it.
    virtual void Qvb_TreeUnmarkSelection() = 0;
    virtual void Qvb_TreeShapeEdited() = 0;
    virtual void Lev_FrameDialog(bool opening) = 0;
    // The colour module's list that the hierarchy window names shape colours by
    // (appearance/colormodule.h): loaded again from the scene, and the name it holds for a
    // colour's engine index (empty when none).
    virtual void Col_LoadColorList() = 0;
    virtual QString Col_ListNameOf(int32_t index) const = 0;
    // What a palette drop onto the hierarchy window reads of the strip (paletteStrip() not
    // null): its kind (1 colours, 2 textures, 3 parts), the index of its target level list (-1
    // without the list), the palette texture made of an image (-1 when none), and whether a
    // drop keeps the mapping and changes the image (appearance/palettetexform.h: 1).
    virtual int16_t paletteKind() const = 0;
    virtual int paletteObjectLevel() const = 0;
    virtual int32_t Mai_CreatePaletteTexture(const QString& image) = 0;
    virtual int32_t Pal_UseDefalut() const = 0;
};

inline void setMainWindowHost(MainWindowHost* host) {
    InstalledHost<MainWindowHost>::set(host);
}
// The main window of this run, null when none is loaded.
inline MainWindowHost* mainWindowHost() {
    return InstalledHost<MainWindowHost>::get();
}
