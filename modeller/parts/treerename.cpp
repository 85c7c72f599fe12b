// Rename, "選択状態にする", child parts and the layer commands of the hierarchy window: they
// change the engine's names and switches, the selection and the current layer, and keep the
// node texts, the marks, the layer combo and the layer menu in step.
#include "levnameform.h"
#include "levwindowform.h"
#include "nameform.h"
#include "parttree.h"
#include "treecommands.h"

#include "common/commonhost.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "layerlist.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <QAction>

namespace {

// The first letters of the node's key decide what is renamed: a part, a model, a shape or a walk.
// Other keys return before anything is touched. While the edit form is open the node shows the
// name being edited, and a cancel puts the kept text back.
void rename(Lev_WindowForm& form) {
    KeyedTree& t = form.tree();
    const int selected = t.selected();
    const QString key = t.key(selected);
    const bool part = key.startsWith(QLatin1Char('P'));
    const bool model = key.startsWith(QLatin1Char('M'));
    const bool shape = key.startsWith(QStringLiteral("SH"));
    // The walk's number starts at the third character of the key, so a key of two characters or
    // fewer names no row and is turned away here.
    const bool walk = key.startsWith(QLatin1Char('W')) && key.size() > 2;
    if (!part && !model && !shape && !walk)
        return;
    const QString kept = t.text(selected);
    // Both indices are read before the dialog opens, and the branches after it work with these
    // values.
    const int32_t index = Qvb_TreeGetSelectedIndex();
    const int32_t shapeIndex = shape ? Qvb_TreeGetSelectedShape() : -1;
    QString name = kept;
    // A model's node text carries its index in brackets, so the bare name is fetched from the
    // engine. Parts and walks edit the node text as it stands.
    if (model) {
        EngineString bare;
        Qvi_GetModelName(index, bare.ref());
        name = bare.text();
    } else if (shape) {
        EngineString bare;
        Qvi_GetShapeName(index, shapeIndex, bare.ref());
        name = bare.text();
    }
    t.setText(selected, name);
    restoreIfMaximised(form);
    form.SetWindowPos(-2);
    // The engine keeps 30 bytes of a part or model name, 31 of a shape or walk name.
    const bool ok = Lev_NameEditForm::ask(name, part || model ? 30 : 31);
    // Runs before the answer is tested, so the -2 call above is matched on OK and on cancel alike.
    form.SetWindowPos(-1);
    if (!ok) {
        t.setText(selected, kept);
    } else if (part) {
        EngineString text(name);
        Qvi_SetPartsName(index, text.ref());
        t.setText(selected, name);
        Qvb_RenameLayerCombo(index);
    } else if (walk) {
        // Qvi_SetView takes the whole view at once, so the present eye, direction and lens values
        // are read first and written back unchanged with the new name.
        const int32_t row = keyNumber(QStringView(key).mid(2));
        Vector3 eye{}, direction{};
        float fov = 0, bank = 0, distance = 0;
        EngineString old;
        Qvi_GetView(row, 0, &eye, &direction, &fov, &bank, &distance, old.ref());
        EngineString text(name);
        Qvi_SetView(row, 0, &eye, &direction, &fov, &bank, &distance, text.ref());
        t.setText(selected, name);
    } else if (model) {
        EngineString text(name);
        Qvi_SetModelName(index, text.ref());
        // Index 3 and the name "Desk" give "Desk[3]".
        t.setText(selected,
                  name + QStringLiteral("[") + QString::number(index) + QStringLiteral("]"));
    } else {
        EngineString text(name);
        Qvi_SetShapeName(index, shapeIndex, text.ref());
        Qvb_TreeAddShapes();
    }
    // The name fields above the tree show the new name of the part or model.
    if (ok && (part || model))
        Qvb_TreeUpdateMenus(0);
    SceneModified = 1;
}

// Handles a shape node (kind 4) and a part node (kind 2); other kinds only refresh the menus at
// the end. The old selection is ended before SelectionState takes the new one.
void makeSelected(Lev_WindowForm&) {
    SelectionStateRecord& s = SelectionState;
    const int16_t kind = Qvb_TreeGetSelectedKind();
    if (kind == 4 && Qvb_TreeGetSelectedShape() != -1) {
        // A part or shape selected before is ended first: one selection at a time.
        Mdl_DeselectAll();
        Qvb_TreeUnmarkSelection();
        s.model = Qvb_TreeGetSelectedIndex();
        s.shape = Qvb_TreeGetSelectedShape();
        Qvi_SelectShape(s.model, s.shape);
        int32_t move = 7, rotate = 7, size = 7;
        // The shape's own handle switches are read and made the current ones.
        Qvi_GetShapeHandleControlSW(s.model, s.shape, &move, &rotate, &size);
        Qvi_SetHandleControlSW(move, rotate, size);
        s.shapeType = int16_t(Qvi_GetShapeType(s.model, s.shape));
        Qvb_ApplyUiState(UiMode::ShapeSelected);
        Qvb_RedrawViews();
        Qvb_TreeAddShapes();
        defaultPointer();
    } else if (kind == 2) {
        int32_t part = Qvb_TreeGetSelectedIndex();
        // Part 0 is left alone: the return comes before the deselect, so the present selection
        // stays.
        if (part == 0)
            return;
        Mdl_DeselectAll();
        // Climbs to the ancestor that lies directly under the current layer, or to the last one
        // before a parent of 0 or less. With layer 5 and the chain 5, 8, 12, a click on 12 selects
        // 8. The guard ends the loop should the parent links form a ring.
        for (int guard = 0; guard < 100000; ++guard) {
            const int32_t parent = Qvi_GetParentPartsIndex(part);
            if (parent == CurrentLayerPart || parent <= 0)
                break;
            part = parent;
        }
        s.parts = part;
        Qvi_SelectParts(part);
        Qvb_ApplyPartHandles(part);
        Qvb_ApplyUiState(UiMode::PartSelected);
        Qvb_RedrawViews();
        Qvb_TreeMarkParts(CurrentLayerPart, part);
        defaultPointer();
    }
    Qvb_TreeUpdateMenus(0);
}

// The selection is ended before the name form opens on the tree's selected part; afterwards the
// present interaction mode is applied again.
void createChild(Lev_WindowForm& form) {
    Mdl_DeselectAll();
    restoreIfMaximised(form);
    Prt_NameFormIn(Qvb_TreeGetSelectedIndex());
    Qvb_SelectLayerCombo(-1);
    SceneModified = 1;
    Qvb_ApplyUiState(InteractionMode);
}

// The main window's menu handler does the move, so CurrentLayerPart is read only after it. Index 0
// comes from "TopWindow", 1 from "MoveUpMenu".
void moveUp(Lev_WindowForm& form, int index) {
    if (CommonHost* main = commonHost())
        main->menuClick(QStringLiteral("MoveUpMenu"), index);
    Qvb_SelectLayerCombo(CurrentLayerPart);
    KeyedTree& t = form.tree();
    const QString key = t.key(t.selected());
    // A node that is no part gives -1, which disables "PartsWindow" below.
    const int32_t part = key.startsWith(QLatin1Char('P')) ? Qvb_TreeGetSelectedIndex() : -1;
    form.item(QStringLiteral("PartsWindow"))->setEnabled(part >= 0 && part != CurrentLayerPart);
    form.item(QStringLiteral("MoveUpMenu"))->setEnabled(index == 1 && CurrentLayerPart != 0);
    form.item(QStringLiteral("CreateChildPartsMenu"))->setEnabled(key.startsWith(QLatin1Char('P')));
}

// The item's check mark, as it stands when the command arrives, is the wanted state. Switching on
// adds one entry, switching off fills the combo anew, and both end with the current layer
// selected.
void layerListSwitch(Lev_WindowForm& form) {
    QAction* item = form.item(QStringLiteral("AddPartsToListMenu"));
    const int32_t part = Qvb_TreeGetSelectedIndex();
    if (item->isChecked()) {
        Qvi_SetPartsLayerDispSW(part, 1);
        Qvb_AddLayerCombo(part);
        Qvb_SelectLayerCombo(part);
    } else {
        Qvi_SetPartsLayerDispSW(part, 0);
        Qvb_FillLayerCombo();
    }
    Qvb_SelectLayerCombo(CurrentLayerPart);
}

} // namespace

// Dispatches on the item's name; an unknown name does nothing.
void Lev_LayerCommand(Lev_WindowForm& form, const QString& name) {
    if (name == QStringLiteral("NameEdit"))
        rename(form);
    else if (name == QStringLiteral("PartsSelect"))
        makeSelected(form);
    else if (name == QStringLiteral("CreateChildPartsMenu"))
        createChild(form);
    else if (name == QStringLiteral("TopWindow"))
        moveUp(form, 0);
    else if (name == QStringLiteral("MoveUpMenu"))
        moveUp(form, 1);
    else if (name == QStringLiteral("PartsWindow")) {
        // CurrentLayerPart is read after this call, so the combo follows a change made by it.
        Mai_DispSelectLevel(Qvb_TreeGetSelectedIndex());
        Qvb_SelectLayerCombo(CurrentLayerPart);
        Qvb_TreeUpdateMenus(0);
    } else if (name == QStringLiteral("AddPartsToListMenu"))
        layerListSwitch(form);
}
