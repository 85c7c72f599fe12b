// What parts/ asks of the main window beyond what every area asks (common/commonhost.h) and what
// shapes/ asks (shapes/shapeshost.h): the bar's lists the layer and walk commands keep, the
// creation the layer choice ends, the placement and shape dialogs and the wizard re-edit that the
// main window runs, the colour module's list and the palette strip a drop reads, and the dialogs
// of the areas above parts/ that the hierarchy window and the attribute totals open. Those lists,
// commands and dialogs belong to the main window or to areas above parts/, so only the main
// window, which sees them all, can do it. The main window installs itself here while it exists;
// without it the part commands leave the window alone and open none of those dialogs.
#pragma once

#include "common/installedhost.h"

#include <QString>
#include <cstdint>
#include <functional>

class PaletteStrip;
class QComboBox;

class PartsHost {
public:
    virtual ~PartsHost() = default;

    // The current-layer list of the bar (layerlist.h keeps it) and the play bar's walk list,
    // which names the scene's walk paths.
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

    // The colour module's list that the hierarchy window names shape colours by
    // (appearance/colormodule.h): loaded again from the scene, and the name it holds for a
    // colour's engine index (empty when none).
    virtual void Col_LoadColorList() = 0;
    virtual QString Col_ListNameOf(int32_t index) const = 0;

    // The palette strip (appearance/palettestrip.h), null before the load handler made it; what
    // a palette drop onto the hierarchy window reads of it (paletteStrip() not null): its kind (1
    // colours, 2 textures, 3 parts), the index of its target level list (-1 without the list),
    // the palette texture made of an image (-1 when none), and whether a drop keeps the mapping
    // and changes the image (appearance/palettetexform.h: 1).
    virtual PaletteStrip* paletteStrip() const = 0;
    virtual int16_t paletteKind() const = 0;
    virtual int paletteObjectLevel() const = 0;
    virtual int32_t Mai_CreatePaletteTexture(const QString& image) = 0;
    virtual int32_t Pal_UseDefalut() const = 0;

    // ---- The dialogs of the areas above that a node of the hierarchy window stands for ----
    // The colour editor on the scene colour of that engine index, modal; true after OK.
    virtual bool editSceneColour(int32_t colourIndex) = 0;
    // The texture settings of the selection, modal, the caller having applied mode 8; for a
    // shape's texture item on that colour of the colour module. 1 after OK.
    virtual int16_t editTexture() = 0;
    virtual int16_t editTextureOfColour(int16_t colour) = 0;
    // The light editor beside the main window on the lights of a layer part, that light chosen.
    virtual void editLight(int32_t parts, int32_t light) = 0;
    // The angle viewpoint dialog on the registered viewpoint of that index; modeless.
    virtual void editViewpoint(int32_t viewIndex) = 0;
    // The VRML anchor or inline, the linked files and the propagation route of the selection,
    // modal; the sensor editor, and the schedule editor on the action of a part or on the walk
    // of view-table row walk + 2, each returning at once.
    virtual void editVrmlAnchor() = 0;
    virtual void editVrmlInline() = 0;
    virtual void editLinkedFiles() = 0;
    virtual void editPropagationRoute() = 0;
    virtual void editPartAction(int32_t parts) = 0;
    virtual void editSensors() = 0;
    virtual void editWalk(int32_t walk) = 0;

    // ---- The files the attribute totals name (the general file dialog of files/) ----
    // The workbook template ("参照") or the output file ("設定") chosen into path; 1 after OK,
    // 0 after Cancel.
    virtual int16_t chooseTotalsTemplate(QString& path) = 0;
    virtual int16_t chooseTotalsOutput(QString& path) = 0;
};

inline void setPartsHost(PartsHost* host) {
    InstalledHost<PartsHost>::set(host);
}
// The main window of this run, null when none is loaded.
inline PartsHost* partsHost() {
    return InstalledHost<PartsHost>::get();
}
