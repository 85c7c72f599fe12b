// The hierarchy window as a way into the dialogs of what a node stands for: placement, shape
// parameters, colour, texture, VRML anchor and inline, attribute, linked files, action,
// routes, sensors, a light, a viewpoint and a walk; and the display, lock and light switches.
// Each command checks its guard, sets the selection and mode the dialog works on, opens it and
// tidies up afterwards. A failed guard does nothing, without a message.
#include "attrform.h"
#include "levwindowform.h"
#include "partshost.h"
#include "parttree.h"
#include "treecommands.h"

#include "common/commandhelp.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "layerlist.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <QAction>

namespace {

// Turns the key of the selected tree node into engine indexes, then opens a dialog on them or
// flips a switch in the engine. Lev_ObjectCommand chooses by menu item name, itemEdit by the first
// two letters of the key, and the two share helpers. SelectionState carries the chosen part or
// shape to the dialogs, so it is filled before the host is called; afterwards some commands put
// the old values back, while others clear it or leave it. Without a host the dialog is left out,
// but the state changes around it still take place.
bool noShapeOrPartDialog() {
    return OpenShapeDialog == -1 && PartDialogKind == 0;
}

QString selectedKey(Lev_WindowForm& form) {
    return form.tree().key(form.tree().selected());
}

// The number after a two-letter item key's letters ("DP12" 12, "LT-1" -1).
int32_t itemNumber(const QString& key) {
    return keyNumber(QStringView(key).mid(2));
}

void selectShapeForEditing(int32_t model, int32_t shape) {
    SelectionStateRecord& s = SelectionState;
    // Either a part or a shape is selected: -1 clears the part here, just as placePart clears the
    // model and the shape.
    s.parts = -1;
    s.model = model;
    s.shape = shape;
    s.shapeType = int16_t(Qvi_GetShapeType(model, shape));
    Qvi_SelectShape(model, shape);
    // 7 is the unlocked value that lockSwitch stores. It stands for any switch the engine call
    // leaves unwritten, so the shape would then get free handles.
    int32_t move = 7, rotate = 7, size = 7;
    Qvi_GetShapeHandleControlSW(model, shape, &move, &rotate, &size);
    Qvi_SetHandleControlSW(move, rotate, size);
}

// The placement dialog of a part: selected, marked, shown in the views.
void placePart(int32_t part) {
    SelectionStateRecord& s = SelectionState;
    s.parts = part;
    s.model = s.shape = -1;
    Qvi_SelectParts(part);
    Qvb_ApplyPartHandles(part);
    Qvb_TreeMarkParts(CurrentLayerPart, part);
    // The views are redrawn before the host is called, so the new selection already shows when the
    // dialog comes up. The three -1 arguments after the part stand for no model, shape or shape
    // type.
    Qvb_RedrawViews();
    if (PartsHost* main = partsHost())
        main->Mai_AllocateObject(part, -1, -1, -1);
}

void shapeEdit(Lev_WindowForm& form) {
    // The node must belong to the layer being edited. Otherwise the command ends here, before the
    // old selection has been touched.
    if (!noShapeOrPartDialog() || Qvb_TreeGetParentParts() != CurrentLayerPart)
        return;
    Mdl_DeselectAll();
    const QString key = selectedKey(form);
    if (key.startsWith(QLatin1Char('P'))) {
        placePart(Qvb_TreeGetSelectedIndex());
    } else if (key.startsWith(QStringLiteral("SH"))) {
        const ShapeKeyIndexes node = shapeKeyIndexes(key);
        selectShapeForEditing(node.model, node.shape);
        Qvb_RedrawViews();
        if (PartsHost* main = partsHost())
            main->Mai_AllocateObject(-1, node.model, node.shape, SelectionState.shapeType);
    }
    // Reached for other kinds of key too. The selection has been ended by then, so the menus are
    // brought up to date in every case that passes the guard.
    defaultPointer();
    Qvb_TreeUpdateMenus(0);
}

void setPosition(Lev_WindowForm& form, int32_t part) {
    // Stricter than shapeEdit: Lev_NoEditDialogOpen must also answer -1, which is its yes. The
    // parent comes from the engine for the part passed in, not from the selected node.
    if (form.Lev_NoEditDialogOpen() != -1 || !noShapeOrPartDialog() ||
        Qvi_GetParentPartsIndex(part) != CurrentLayerPart)
        return;
    Mdl_DeselectAll();
    placePart(part);
    defaultPointer();
}

void displaySwitch(Lev_WindowForm& form) {
    KeyedTree& t = form.tree();
    const int node = t.selected();
    const int32_t part = Qvb_TreeGetSelectedIndex();
    // Starts as shown, so if the engine writes nothing the command hides the part.
    int32_t shown = 1;
    Qvi_GetPartsDisp(part, &shown);
    if (shown != 0) {
        Qvi_SetPartsDisp(part, 0);
        // The hidden image replaces the one that told children, layer and selection apart, so
        // showing the part again has to work its image out afresh.
        t.setImage(node, 19);
    } else {
        Qvi_SetPartsDisp(part, 1);
        int image = t.childCount(node) > 0 ? 3 : 2;
        if (part == CurrentLayerPart)
            image = image == 2 ? 5 : 7;
        if (part == SelectionState.parts)
            image = image == 2 ? 6 : 8;
        t.setImage(node, image);
    }
    // shown still holds the state from before the switch. If it was 1, the part has just been
    // hidden and the item gets its check mark; if it was 0, the mark goes.
    form.item(QStringLiteral("SetDispMenu"))->setChecked(shown == 0);
    // A part shown or hidden is part of the scene file.
    SceneModified = 1;
    Qvb_RedrawViews();
}

void lockSwitch(Lev_WindowForm& form) {
    QAction* item = form.item(QStringLiteral("LockMenu"));
    // The item has toggled already: checked now means it was free and locks.
    const int32_t value = item->isChecked() ? 0 : 7;
    const QString key = selectedKey(form);
    if (key.startsWith(QLatin1Char('P'))) {
        const int32_t part = Qvb_TreeGetSelectedIndex();
        Qvi_SetPartsHandleControlSW(part, value, value, value);
        // The lock is stored with the part on any layer, but the handles in use change only when
        // the part lies on the current layer.
        if (Qvi_GetParentPartsIndex(part) == CurrentLayerPart)
            Qvb_ApplyPartHandles(part);
    } else if (key.startsWith(QStringLiteral("SH"))) {
        const ShapeKeyIndexes node = shapeKeyIndexes(key);
        Qvi_SetShapeHandleControlSW(node.model, node.shape, value, value, value);
        // Index 0 asks for the first part that uses the model. Only if that part is the current
        // layer are the stored switches read back and put on the active handles; elsewhere the
        // lock is just stored.
        if (Qvi_GetModelParentPartsIndex(node.model, 0) == CurrentLayerPart) {
            int32_t move = 7, rotate = 7, size = 7;
            Qvi_GetShapeHandleControlSW(node.model, node.shape, &move, &rotate, &size);
            Qvi_SetHandleControlSW(move, rotate, size);
        }
    }
    SceneModified = 1;
    Qvb_RedrawViews();
}

void lightSwitch(Lev_WindowForm& form) {
    KeyedTree& t = form.tree();
    const QString key = selectedKey(form);
    // The bare key "LT" is a group heading without a number. "LT-1" has four characters and
    // passes, giving light -1.
    if (!key.startsWith(QStringLiteral("LT")) || key.size() < 3)
        return;
    const int32_t light = itemNumber(key);
    // Filled only because the engine returns the name together with the record; nothing else in it
    // is used.
    LightRecord record{};
    EngineString name;
    Qvi_GetLight(light, &record, name.ref());
    QString suffix;
    if (Qvi_GetLightSwitch(light) == 1) {
        Qvi_OffLight(light);
        suffix = QStringLiteral("(OFF)");
    } else {
        Qvi_OnLight(light);
        suffix = QStringLiteral("(ON)");
    }
    // The label is built from the engine's name and not from the node's old text, so suffixes do
    // not pile up: "Lamp(OFF)" becomes "Lamp(ON)", not "Lamp(OFF)(ON)".
    t.setText(t.selected(), name.text() + suffix);
    SceneModified = 1;
    Qvb_RedrawViews();
}

void colour(Lev_WindowForm& form, int32_t model, int32_t shape) {
    if (OpenShapeDialog != -1 || form.Lev_NoEditDialogOpen() != -1)
        return;
    const int32_t colourIndex = Qvi_GetShapeColor(model, shape);
    Qvb_ApplyUiState(UiMode::ColourDialog);
    PartsHost* main = partsHost();
    // The views are redrawn only when the host reports true; without a host or on false they stay
    // as they are.
    if (main && main->editSceneColour(colourIndex))
        Qvb_RedrawViews();
    // While this flag is set, dragOverTree moves the drop highlight. Clearing it keeps a later
    // palette drag from being taken for a node drag.
    TreeDragActive = false;
    defaultPointer();
}

void texture(int32_t model, int32_t shape) {
    // There is no guard in here: Lev_ObjectCommand checks for open edit dialogs before it calls.
    SelectionStateRecord& s = SelectionState;
    s.parts = -1;
    s.model = model;
    s.shape = shape;
    Qvb_ShowCommandHelp(QStringLiteral("SetTexture"));
    Qvb_ApplyUiState(UiMode::ColourDialog);
    if (PartsHost* main = partsHost())
        main->editTexture();
    // Unlike vrmlSetting, this does not bring the earlier selection back; nothing stays selected
    // after the texture dialog.
    Mdl_DeselectAll();
    Qvb_RedrawViews();
    defaultPointer();
    Qvb_TreeUpdateMenus(0);
}

// The anchor or inline of a shape (shape node and its items) or of the first part that uses a
// model; the selection comes back as it was.
void vrmlSetting(Lev_WindowForm& form, bool anchor) {
    SelectionStateRecord& s = SelectionState;
    // Copies, because the shared record is overwritten below. A return added between here and the
    // end would leave the temporary indexes selected.
    const int32_t parts = s.parts, model = s.model, shape = s.shape;
    // Kind 4 is a shape node or one of its items, whose key carries both model and shape. For
    // other kinds the selected index is taken as a model and turned into its first parent part.
    if (Qvb_TreeGetSelectedKind() == 4) {
        const ShapeKeyIndexes node = shapeKeyIndexes(selectedKey(form));
        s.model = node.model;
        s.shape = node.shape;
        s.parts = -1;
    } else {
        s.parts = Qvi_GetModelParentPartsIndex(Qvb_TreeGetSelectedIndex(), 0);
        s.model = s.shape = -1;
    }
    restoreIfMaximised(form);
    Qvb_ShowCommandHelp(QString::fromLatin1(anchor ? "Anchor" : "Inline"));
    if (PartsHost* main = partsHost()) {
        if (anchor)
            main->editVrmlAnchor();
        else
            main->editVrmlInline();
    }
    s.parts = parts;
    s.model = model;
    s.shape = shape;
}

void linkedFiles(Lev_WindowForm& form) {
    SelectionStateRecord& s = SelectionState;
    const int32_t parts = s.parts;
    // Only the part is replaced for the dialog and put back afterwards; the selected model and
    // shape are left alone throughout.
    s.parts = Qvi_GetModelParentPartsIndex(Qvb_TreeGetSelectedIndex(), 0);
    restoreIfMaximised(form);
    Qvb_ShowCommandHelp(QStringLiteral("SetObject"));
    if (PartsHost* main = partsHost())
        main->editLinkedFiles();
    s.parts = parts;
}

void action(Lev_WindowForm& form, bool itemNode) {
    if (form.Lev_NoEditDialogOpen() != -1)
        return;
    SelectionStateRecord& s = SelectionState;
    // This selection is not put back: the owning part stays selected after the dialog.
    s.parts = Qvb_TreeGetParentParts();
    // From the action's own item node the model and shape are cleared as well; from the menu they
    // keep their values.
    if (itemNode)
        s.model = s.shape = -1;
    Qvb_ShowCommandHelp(QStringLiteral("ModelAction"));
    if (PartsHost* main = partsHost())
        main->editPartAction(s.parts);
}

void routes(Lev_WindowForm& form, int32_t part) {
    // The part stays selected when the route dialog is done. No check for other open dialogs is
    // made on this way.
    SelectionState.parts = part;
    restoreIfMaximised(form);
    Qvb_ShowCommandHelp(QStringLiteral("ModelRoute"));
    if (PartsHost* main = partsHost())
        main->editPropagationRoute();
}

void sensors(Lev_WindowForm& form, int32_t part) {
    if (form.Lev_NoEditDialogOpen() != -1)
        return;
    Qvb_ShowCommandHelp(QStringLiteral("SensorDef"));
    Mai_DispSelectLevel(part);
    Qvb_ApplyUiState(UiMode::SensorDialog);
    // editSensors takes no argument, so the part is made the current layer before the call. The
    // layer stays switched afterwards.
    CurrentLayerPart = part;
    form.SetWindowPos(-2);
    if (PartsHost* main = partsHost())
        main->editSensors();
}

// The item edit and the double click, by the first two letters of the selected key.
void itemEdit(Lev_WindowForm& form) {
    const QString key = selectedKey(form);
    const QString two = key.left(2);
    // A key of two letters alone is a heading. For "LT", "LP" and "WP" it matches no branch below
    // and the command does nothing.
    const bool group = key.size() <= 2;
    if (two == QStringLiteral("DP")) {
        QAction* edit = form.item(QStringLiteral("PartsAttri"));
        // The menu item's enabled state is part of the guard, since a double click can get here
        // without going through the menu. Unlike setPosition, the part's layer is not compared.
        if (form.Lev_NoEditDialogOpen() != -1 || !edit->isEnabled() || !noShapeOrPartDialog())
            return;
        Mdl_DeselectAll();
        placePart(itemNumber(key));
        defaultPointer();
    } else if (two == QStringLiteral("FP")) {
        sensors(form, itemNumber(key));
    } else if (two == QStringLiteral("RP")) {
        routes(form, itemNumber(key));
    } else if (two == QStringLiteral("TM")) {
        Atr_SetForm::Mdl_AttrSetLoad(Qvb_TreeGetParentParts());
    } else if (two == QStringLiteral("CM")) {
        action(form, true);
    } else if (two == QStringLiteral("AM") || two == QStringLiteral("SA")) {
        // "AM" belongs to a model and "SA" to a shape; vrmlSetting tells them apart by the node's
        // kind.
        vrmlSetting(form, true);
    } else if (two == QStringLiteral("IM") || two == QStringLiteral("SI")) {
        vrmlSetting(form, false);
    } else if (two == QStringLiteral("OM")) {
        linkedFiles(form);
    } else if (two == QStringLiteral("ST")) {
        if (!noShapeOrPartDialog())
            return;
        const ShapeKeyIndexes node = shapeKeyIndexes(key);
        SelectionStateRecord& s = SelectionState;
        // Must come before the indexes are written, or it would clear them again.
        Mdl_DeselectAll();
        s.model = node.model;
        s.shape = node.shape;
        Qvb_ShowCommandHelp(QStringLiteral("SetTexture"));
        Qvb_ApplyUiState(UiMode::ColourDialog);
        // The dialog is opened for the colour the shape uses, where texture() leaves it to work
        // from the selection.
        if (PartsHost* main = partsHost())
            main->editTextureOfColour(int16_t(Qvi_GetShapeColor(node.model, node.shape)));
        Mdl_DeselectAll();
        defaultPointer();
    } else if (two == QStringLiteral("SC")) {
        const ShapeKeyIndexes node = shapeKeyIndexes(key);
        colour(form, node.model, node.shape);
    } else if (two == QStringLiteral("LT") && !group) {
        if (OpenShapeDialog != -1 || form.Lev_NoEditDialogOpen() != -1)
            return;
        Qvb_ShowCommandHelp(QStringLiteral("Light"));
        // The light is named by its number within the current layer's call: "LT3" passes 3.
        if (PartsHost* main = partsHost())
            main->editLight(CurrentLayerPart, itemNumber(key));
        defaultPointer();
    } else if (two == QStringLiteral("LP") && !group) {
        if (OpenShapeDialog != -1 || form.Lev_NoEditDialogOpen() != -1)
            return;
        Qvb_ShowCommandHelp(QStringLiteral("ViewEasySet"));
        // The dialog kind and the camera mode are set before the viewpoint dialog opens; the
        // camera marks are erased once the host call has returned.
        CameraDialogKind = 2;
        Qvi_SetCameraMode(1);
        if (PartsHost* main = partsHost())
            main->editViewpoint(itemNumber(key));
        Qvb_EraseCameraMarks();
        Qvb_ApplyUiState(UiMode::ViewpointDialog);
        Qvb_RedrawViews();
        defaultPointer();
    } else if (two == QStringLiteral("WP") && !group) {
        if (form.Lev_NoEditDialogOpen() != -1)
            return;
        Qvb_ApplyUiState(UiMode::WalkPathEditing);
        // 3 is added to the present value instead of replacing it, so 1 becomes 4. The sum is an
        // int, hence the cast back.
        RouteOverlay = int16_t(RouteOverlay + 3);
        form.SetWindowPos(-2);
        if (PartsHost* main = partsHost())
            main->editWalk(itemNumber(key) - 2);
    }
}

} // namespace

void Lev_ObjectCommand(Lev_WindowForm& form, const QString& name) {
    const QString key = selectedKey(form);
    // Parsed once for the colour and texture commands. For a key without shape indexes the fields
    // stay -1, and the other commands read the selection themselves.
    const ShapeKeyIndexes node = shapeKeyIndexes(key);
    if (name == QStringLiteral("ShapeEdit")) {
        shapeEdit(form);
    } else if (name == QStringLiteral("SetPositionMenu")) {
        setPosition(form, Qvb_TreeGetSelectedIndex());
    } else if (name == QStringLiteral("SetDispMenu")) {
        displaySwitch(form);
    } else if (name == QStringLiteral("LockMenu")) {
        lockSwitch(form);
    } else if (name == QStringLiteral("LightOnOffMenu")) {
        lightSwitch(form);
    } else if (name == QStringLiteral("SetColorMenu")) {
        colour(form, node.model, node.shape);
    } else if (name == QStringLiteral("SetTextureMenu")) {
        if (form.Lev_NoEditDialogOpen() == -1)
            texture(node.model, node.shape);
    } else if (name == QStringLiteral("VrmlAnchorMenu")) {
        vrmlSetting(form, true);
    } else if (name == QStringLiteral("VRMLInlineMenu")) {
        vrmlSetting(form, false);
    } else if (name == QStringLiteral("SetAttributeMenu")) {
        Atr_SetForm::Mdl_AttrSetLoad(Qvb_TreeGetParentParts());
    } else if (name == QStringLiteral("SetObjectMenu")) {
        linkedFiles(form);
    } else if (name == QStringLiteral("ModelActionMenu")) {
        action(form, false);
    } else if (name == QStringLiteral("RuteMenu")) {
        // The menu takes the part from the selected node, while itemEdit takes it from the number
        // in the "RP" key; the same holds for the sensors and "FP".
        routes(form, Qvb_TreeGetSelectedIndex());
    } else if (name == QStringLiteral("SenserMenu")) {
        sensors(form, Qvb_TreeGetSelectedIndex());
    } else if (name == QStringLiteral("PartsAttri")) {
        itemEdit(form);
    }
}
