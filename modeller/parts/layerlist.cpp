/*
 * Keeps the layer combo box, the layer menu and the spin pictures in step, and makes a chosen
 * layer the current one. Filling, adding and renaming change the combo first and then copy it into
 * the menu; each entry carries its part number as data, by which later calls find it. A choice
 * goes through layerListClick to Mai_DispSelectLevel, which informs the engine, the views and the
 * tree. While ControlEventsOn is false, layerListClick leaves the current layer alone.
 */
#include "layerlist.h"

#include "partshost.h"
#include "parttree.h"

#include "common/commonhost.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <QAction>
#include <QComboBox>

namespace {

constexpr int kMenuLayers = 15; // PartsLayerItemMenu 0 to 14 mirror the list; 15 "その他..."

QComboBox* layerCombo() {
    return partsHost() ? partsHost()->partsLayerCombo() : nullptr;
}

// The layer spin buttons' pictures follow the list's entries and choice.
void updateSpinImages() {
    if (CommonHost* w = commonHost())
        w->updateLayerSpinImages();
}

QString partName(int32_t part) {
    EngineString name;
    Qvi_GetPartsName(part, name.ref());
    return name.text();
}

// Sets ControlEventsOn false for its life and gives back the value it found.
class ControlEventsHeld {
public:
    ControlEventsHeld() : was_(ControlEventsOn) { ControlEventsOn = false; }
    ~ControlEventsHeld() { ControlEventsOn = was_; }

private:
    bool was_;
};

} // namespace

void layerListClick() {
    QComboBox* combo = layerCombo();
    if (!combo)
        return;
    if (combo->currentIndex() >= 0 && ControlEventsOn)
        Mai_DispSelectLevel(combo->currentData().toInt());
    updateSpinImages();
}

void Qvb_FillLayerCombo() {
    QComboBox* combo = layerCombo();
    if (!combo)
        return;
    {
        ControlEventsHeld held;
        combo->clear();
        combo->addItem(QStringLiteral("最上層"), 0);
        // Part 0 is already the fixed first entry, so the walk passes over it; a negative index
        // ends the walk.
        for (int32_t part = Qvi_GetTopPartsIndex(); part >= 0; part = Qvi_GetNextPartsIndex()) {
            int32_t listed = 0;
            if (part > 0 && Qvi_GetPartsLayerDispSW(part, &listed) == 0 && listed == 1)
                combo->addItem(partName(part), part);
        }
        combo->setCurrentIndex(0);
        updateSpinImages();
    }
    // Filling leaves the events on whatever they were before, which is why Qvb_ReloadLayerCombo
    // holds the flag itself and gives its caller the old value back.
    ControlEventsOn = true;
    Mai_PartsLayerListToMenu();
}

void Qvb_ReloadLayerCombo(int32_t) {
    ControlEventsHeld held;
    Qvb_FillLayerCombo();
    ControlEventsOn = false;
}

void Qvb_AddLayerCombo(int32_t part) {
    QComboBox* combo = layerCombo();
    if (!combo)
        return;
    ControlEventsHeld held;
    combo->addItem(partName(part), part);
    updateSpinImages();
    Mai_PartsLayerListToMenu();
}

void Qvb_SelectLayerCombo(int32_t part) {
    QComboBox* combo = layerCombo();
    if (!combo)
        return;
    // With the events held, layerListClick just refreshes the spin pictures, so the list follows a
    // layer without switching to it again. A part that is not listed gives index -1, which clears
    // the choice.
    ControlEventsHeld held;
    combo->setCurrentIndex(combo->findData(part));
    layerListClick();
}

void Qvb_RenameLayerCombo(int32_t part) {
    QComboBox* combo = layerCombo();
    if (!combo)
        return;
    const int entry = combo->findData(part);
    const QString name = partName(part);
    if (entry >= 0 && combo->itemText(entry) != name)
        combo->setItemText(entry, name);
    Mai_PartsLayerListToMenu();
    // The status bar names the working layer; a renamed one shows its new name at once.
    if (part == CurrentLayerPart)
        Qvb_ShowCurrentLayer();
}

void Mai_PartsLayerListToMenu() {
    CommonHost* w = commonHost();
    QComboBox* combo = layerCombo();
    if (!w || !combo)
        return;
    // Hiding items 1 to 15 first clears what a longer list left behind. A list of 20 entries then
    // shows items 1 to 14 by name and item 15 as "その他..."; a list of 15 entries ends at item 14.
    for (int i = 1; i <= kMenuLayers; ++i)
        if (QAction* item = w->item(QStringLiteral("PartsLayerItemMenu"), i))
            item->setVisible(false);
    if (QAction* top = w->item(QStringLiteral("PartsLayerItemMenu"), 0))
        top->setText(QStringLiteral("最上層"));
    for (int entry = 1; entry < combo->count(); ++entry) {
        QAction* item = w->item(QStringLiteral("PartsLayerItemMenu"), entry);
        if (!item)
            break;
        if (entry == kMenuLayers) {
            item->setText(QStringLiteral("その他..."));
            item->setVisible(true);
            break;
        }
        item->setText(combo->itemText(entry));
        item->setVisible(true);
    }
}

// Filling chooses entry 0, so the current layer's entry has to be selected afterwards.
void relistLayers() {
    Qvb_FillLayerCombo();
    Qvb_SelectLayerCombo(CurrentLayerPart);
}

void Mai_DispSelectLevel(int32_t part) {
    if (PartsHost* w = partsHost())
        w->Mai_CancelModelCreate(false);
    ArmedShapeEntry = -1;
    // A negative result keeps CurrentLayerPart and the selection, though the model creation is
    // already cancelled by then. The views are set up afresh for a result of 0, not for a positive
    // one.
    const int32_t result = Qvi_SetCurrentParts(part);
    if (result < 0)
        return;
    CurrentLayerPart = part;
    Mdl_DeselectAll();
    if (result == 0) {
        Qvi_ViewInitialize();
        Qvi_ViewWholeOrthogonal(1);
        Qvi_ViewWholePerspective(1, 0.0f, 0.6f);
    }
    Qvb_RedrawViews();
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
    Qvb_ApplyUiState(UiMode::Selecting);
    Qvb_TreeMarkParts(CurrentLayerPart, SelectionState.parts);
}
