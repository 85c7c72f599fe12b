// Cut, copy, link copy, paste and delete of the hierarchy window: they act on the node selected
// in the tree, through the same engine clipboard, paste displacement and one-level undo as the
// main window's commands, and keep the tree, the selection, the current layer and the layer
// lists in step. The main window's undo calls the cut and the paste again.
#include "levwindowform.h"
#include "partshost.h"
#include "parttree.h"
#include "treecommands.h"

#include "common/commonhost.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "layerlist.h"
#include "settings/enginetext.h"
#include "shapes/pasteoffset.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <QComboBox>

namespace {

// Builds the key under which a part's node is found in the tree, so part 12 is "P12"; the root
// part is "P0".
QString partKey(int32_t part) {
    return QStringLiteral("P") + QString::number(part);
}

// True when part is an ancestor of the current layer other than the layer itself.
bool holdsCurrentLayer(int32_t part) {
    // The walk starts at the layer's parent, so the layer itself does not count, and it stops once
    // the number is no longer positive. With layer 7 inside 5 inside 2, parts 5 and 2 give true
    // and 7 gives false. The guard ends the loop should the parent chain ever run in a circle.
    int32_t step = CurrentLayerPart;
    for (int guard = 0; step > 0 && guard < 100000; ++guard) {
        step = Qvi_GetParentPartsIndex(step);
        if (step == part)
            return true;
    }
    return false;
}

// Clears the selection and the handles in the engine only; SelectionState.parts is left for the
// caller to set.
void deselectEnginePart() {
    Qvi_SelectParts(-1);
    Qvi_SetHandleControlSW(7, 7, 7);
}

// The views are fitted again only when the engine accepts the part as current, with 0 as success.
// CurrentLayerPart is not touched here, so callers update it themselves.
void resetViewsFor(int32_t part) {
    if (Qvi_SetCurrentParts(part) == 0) {
        Qvi_ViewInitialize();
        Qvi_ViewWholeOrthogonal(1);
        Qvi_ViewWholePerspective(1, 0, 1);
    }
}

// Only switches the entries on; at the top layer, part 0, it leaves them as they are.
void enableMoveUp() {
    if (CurrentLayerPart == 0)
        return;
    if (CommonHost* main = commonHost()) {
        main->setItemEnabled("MoveUpMenu", 0, true);
        main->setItemEnabled("MoveUpMenu", 1, true);
    }
}

// The model's first user after the first that the tree shows. A link copy leaves the
// clipboard's hidden copy among the users, and a deleted part stays one while it can be undone:
// neither has a node, and the next part of the scene shows the model's name instead. -1 when
// no other user is in the tree.
int32_t nextUserInTree(const KeyedTree& t, int32_t model) {
    // Starts at 1 because user 0 is the part about to go. With users 4, 9 and 12 and no node for
    // 9, the result is 12.
    const int32_t users = Qvi_GetParentPartsNum(model);
    for (int32_t k = 1; k < users; ++k) {
        const int32_t user = Qvi_GetModelParentPartsIndex(model, k);
        if (t.find(partKey(user)) > 0)
            return user;
    }
    return -1;
}

void selectNode(KeyedTree& t, int position) {
    t.select(position);
    t.setDropHighlight(position);
}

} // namespace

// Removes the node with its subtree; a parent left without children shows the childless part
// image, except the root. The parent's position afterwards.
static int removeNode(KeyedTree& t, int position) {
    // The parent is remembered by key, since removing a node can shift the positions behind it.
    // Position 1 is the root, which keeps its image even when empty.
    const QString parentKey = t.key(t.parent(position));
    t.remove(position);
    const int parent = t.find(parentKey);
    if (parent > 1 && t.childCount(parent) == 0)
        t.setImage(parent, 2);
    return parent;
}

// Kind 4 with an "SH" key copies a shape, kind 2 a part; another selection leaves the clipboard
// alone. ClipboardKind then tells Qvb_Paste which of the two it holds, 1 for a shape and 2 for a
// part. The link argument matters for parts only, and the root part is refused.
void Lev_WindowForm::Qvb_copy(int16_t link) {
    // Ends the state left by an earlier cut, so that the next paste is displaced from the original
    // instead of landing on the same spot.
    TreeCutPending = 0;
    const int16_t kind = Qvb_TreeGetSelectedKind();
    const QString key = tree().key(tree().selected());
    if (kind == 4 && key.startsWith(QStringLiteral("SH"))) {
        const int32_t model = Qvb_TreeGetSelectedIndex(), shape = Qvb_TreeGetSelectedShape();
        Qvi_CopyShapeToBuffer(model, shape);
        ClipboardKind = 1;
        Qvb_TreeUpdateMenus(1);
        Qvb_ApplyUiState(InteractionMode);
        Mdl_InitPasteOffset(-1, model, shape);
    } else if (kind == 2) {
        const int32_t part = Qvb_TreeGetSelectedIndex();
        if (part == 0)
            return;
        Qvi_CopyPartsToBuffer(part, link);
        ClipboardKind = 2;
        Qvb_TreeUpdateMenus(0);
        Qvb_ApplyUiState(InteractionMode);
        Mdl_InitPasteOffset(part, -1, -1);
    }
}

// Works on the selected node, or on the node at UndoNodeIndex when it is called to take back a
// paste. A shape is cut out of its model and its list rebuilt, while a part takes its whole
// subtree along and may force a change of the current layer. The root "P0" is not cut.
void Lev_WindowForm::Qvb_Cut() {
    KeyedTree& t = tree();
    // The value 2 makes the next paste skip the displacement, so the cut item returns to its old
    // place. That paste resets it, and a second paste of the same item is displaced.
    TreeCutPending = 2;
    const bool undoingPaste = TreeUndoInProgress == 1 && LastUndoKind == UndoEdit::TreePaste;
    if (undoingPaste) {
        ExpandSuppressed = -1;
        selectNode(t, UndoNodeIndex);
        ExpandSuppressed = 0;
        if (UndoPastedShape != -1)
            Qvb_TreeUpdateMenus(0);
    }
    SelectionStateRecord& s = SelectionState;
    const QString key = t.key(t.selected());
    if (key.startsWith(QStringLiteral("SH"))) {
        Qvb_TreeUnmarkSelection();
        // The shape selected before must be released while s.model still names its model, as the
        // fields are overwritten just below.
        if (s.model != -1)
            Qvi_SelectShape(s.model, -1);
        // A part selected before would stay beside the shape: one selection at a time.
        s.parts = -1;
        s.model = Qvb_TreeGetSelectedIndex();
        s.shape = Qvb_TreeGetSelectedShape();
        if (LastUndoKind == UndoEdit::TreePaste)
            Mdl_SetCutPasteOffset();
        else
            Mdl_InitPasteOffset(-1, s.model, s.shape);
        Qvi_SelectShape(s.model, -1);
        Qvi_CutShapeToBuffer(s.model, s.shape);
        // Taking back a shape paste leaves nothing more to undo, unlike the part branch below. An
        // ordinary cut records the parent node, from which Qvb_Paste later works out the part to
        // paste into.
        if (undoingPaste) {
            UndoKind = UndoEdit::None;
        } else {
            UndoKind = UndoEdit::TreeCut;
            UndoNodeIndex = t.parent(t.selected());
        }
        Qvb_TreeUpdateMenus(1);
        s.shape = -1;
        Qvb_TreeAddShapes();
        s.model = -1;
        ClipboardKind = 1;
    } else if (key.startsWith(QLatin1Char('P')) && key != QStringLiteral("P0")) {
        Qvb_TreeUnmarkSelection();
        if (s.parts != -1)
            deselectEnginePart();
        // Part, parent and layer relation are all read before the engine cuts the part and the
        // node goes, because afterwards neither the tree nor the parent chain can supply them.
        const int32_t part = Qvb_TreeGetSelectedIndex();
        s.parts = part;
        s.model = s.shape = -1;
        const int32_t parent = Qvb_TreeGetParentParts();
        const bool ancestor = holdsCurrentLayer(part);
        const bool wasLayer = part == CurrentLayerPart;
        if (LastUndoKind == UndoEdit::TreePaste)
            Mdl_SetCutPasteOffset();
        else
            Mdl_InitPasteOffset(part, -1, -1);
        deselectEnginePart();
        Qvi_CutPartsToBuffer(part);
        // When the layer lies somewhere below the cut part, the display moves to the parent first.
        // The case where the part is itself the layer is handled further down, after its node is
        // gone.
        if (ancestor)
            Mai_DispSelectLevel(parent);
        relistLayers();
        Qvb_TreeMarkParts(-1, -1);
        // Looked up again by key, since the steps above may have changed the tree. If the node is
        // already gone, only the parent is located.
        const int node = t.find(partKey(part));
        const int parentNode = node > 0 ? removeNode(t, node) : t.find(partKey(parent));
        // Recorded also when undoing a paste, so that a further undo pastes the part back.
        UndoKind = UndoEdit::TreeCut;
        UndoNodeIndex = parentNode;
        if (wasLayer) {
            resetViewsFor(parent);
            CurrentLayerPart = parent;
            selectNode(t, parentNode);
        }
        enableMoveUp();
        Mdl_DeselectAll();
        ClipboardKind = 2;
        Qvb_TreeUpdateMenus(0);
        Qvb_TreeMarkParts(CurrentLayerPart, s.parts);
    }
    Qvb_ApplyUiState(InteractionMode);
    Qvb_RedrawViews();
}

// The target is the part that owns the selected node: a part node stands for itself, a shape node
// for its parent part. A shape can go to either, but a part is pasted only when a part node is
// selected.
void Lev_WindowForm::Qvb_Paste() {
    KeyedTree& t = tree();
    const bool undoingCut = TreeUndoInProgress == 1 && LastUndoKind == UndoEdit::TreeCut;
    if (undoingCut) {
        ExpandSuppressed = -1;
        selectNode(t, UndoNodeIndex);
        ExpandSuppressed = 0;
    }
    SelectionStateRecord& s = SelectionState;
    const QString key = t.key(t.selected());
    int32_t target = -1;
    if (key.startsWith(QStringLiteral("SH")))
        target = Qvb_TreeGetParentParts();
    else if (key.startsWith(QLatin1Char('P')))
        target = Qvb_TreeGetSelectedIndex();
    else if (undoingCut && key.startsWith(QLatin1Char('M')) && ClipboardKind == 1)
        // The undo of a shape cut starts from the model node: the shape goes back into the
        // model's part, where it was.
        target = keyNumber(QStringView(t.key(t.parent(t.selected()))).mid(1));
    // Other nodes give no target, and nothing is changed for them.
    if (target < 0)
        return;
    if (ClipboardKind == 1) {
        if (s.parts != -1 || s.shape != -1)
            Mdl_DeselectAll();
        // A part without a model gets a new one to hold the shape. ShapeModelExisted records which
        // case it was, 0 for a model made here.
        s.model = Qvi_GetPartsModelIndex(target);
        if (s.model < 0) {
            s.model = Qvi_CreateModel();
            Qvi_AddModel(target, s.model);
            ShapeModelExisted = 0;
        } else {
            ShapeModelExisted = 1;
        }
        s.shape = Qvi_PasteShapeFromBuffer(s.model);
        // A failed paste clears the selection and leaves before any undo is recorded or the cut
        // state is used up.
        if (s.shape < 0) {
            s.model = s.shape = -1;
            return;
        }
        if (TreeCutPending == 2)
            TreeCutPending = 0;
        else
            Mdl_ApplyPasteOffset();
        Qvb_TreeAddModelNode(target);
        UndoKind = UndoEdit::TreePaste;
        const int node = Qvb_TreeFindShapeNode(s.model, s.shape);
        UndoNodeIndex = node > 0 ? node : 1;
        // Must be taken before s.shape is cleared below. Any value but -1 tells Qvb_Cut that the
        // paste to take back was a shape.
        UndoPastedShape = s.shape;
        Qvb_TreeUpdateMenus(0);
        s.newShape = 0;
        Qvi_FixShape(s.model, s.shape);
        s.model = s.shape = -1;
        Qvb_ApplyUiState(InteractionMode);
    } else if (key.startsWith(QLatin1Char('P'))) {
        // Read before the reset on the next line, because Lev_PastePartInto still has to know
        // whether the part came from a cut.
        const bool keep = TreeCutPending == 2;
        TreeCutPending = 0;
        Lev_PastePartInto(
            *this, target, [target] { return Qvi_PastePartsFromBuffer(target); }, keep);
    }
    Qvb_RedrawViews();
}

// Places the part that make delivers under target and gives it a node and an undo entry. A
// negative number from make means failure and returns false before tree or undo are touched. The
// new part ends up selected only if target is the current layer; otherwise nothing stays selected.
// With keepPlacement the displacement is left out.
bool Lev_PastePartInto(Lev_WindowForm& form, int32_t target, const std::function<int32_t()>& make,
                       bool keepPlacement) {
    SelectionStateRecord& s = SelectionState;
    int32_t kept = s.parts;
    if (target == CurrentLayerPart) {
        Mdl_DeselectAll();
        kept = 0;
    }
    const int32_t made = make();
    if (made < 0)
        return false;
    s.parts = made;
    s.model = s.shape = -1;
    if (!keepPlacement)
        Mdl_ApplyPasteOffset();
    // The node has to exist before it can be searched for; its position is what a later undo
    // selects for the cut.
    form.Qvb_AddDir(made);
    const int node = Qvb_TreeFindNode(0, made);
    UndoKind = node < 0 ? UndoEdit::None : UndoEdit::TreePaste;
    UndoNodeIndex = node;
    UndoPastedShape = -1;
    if (target == CurrentLayerPart) {
        Qvi_SelectParts(made);
        Qvb_ApplyPartHandles(made);
        Qvb_ApplyUiState(UiMode::PartSelected);
    } else {
        // The selection from before the paste is put back first, so that the deselection applies
        // to it and not to the new part.
        s.parts = kept;
        Mdl_DeselectAll();
        Qvb_ApplyUiState(InteractionMode);
    }
    Qvb_TreeMarkParts(CurrentLayerPart, s.parts);
    relistLayers();
    Qvb_TreeUpdateMenus(0);
    return true;
}

// Hides the part in the engine instead of cutting it to the clipboard, and notes the old parent
// and layer for the undo. As in Qvb_Cut, the relations are read first, then the layer is left,
// then the node removed.
void Lev_WindowForm::Qvb_Delete() {
    KeyedTree& t = tree();
    SelectionStateRecord& s = SelectionState;
    // Both start at -1, so values of an earlier deletion cannot survive. UndoLayerPart stays -1
    // when the deletion does not change the layer.
    UndoParentPart = -1;
    UndoLayerPart = -1;
    Mdl_DeselectAll();
    const int32_t part = Qvb_TreeGetSelectedIndex();
    if (part == 0)
        return;
    s.parts = part;
    const int32_t parent = Qvb_TreeGetParentParts();
    UndoParentPart = parent;
    const bool ancestor = holdsCurrentLayer(part);
    const bool wasLayer = part == CurrentLayerPart;
    // Matters only if the deleted part is the model's first user and others remain. With users 4
    // and 9, deleting 4 writes the model's name at 9. If no other user has a node, the -1 finds no
    // key and no text changes.
    const int32_t model = Qvi_GetPartsModelIndex(part);
    if (model >= 0 && Qvi_GetParentPartsNum(model) > 1 &&
        Qvi_GetModelParentPartsIndex(model, 0) == part)
        Lev_SetModelNodeText(nextUserInTree(t, model));
    deselectEnginePart();
    Qvi_HideParts(part);
    if (ancestor) {
        // Saved before the display changes level, while the old layer is still known.
        UndoLayerPart = CurrentLayerPart;
        Mai_DispSelectLevel(parent);
    }
    Qvb_TreeMarkParts(-1, -1);
    const int node = t.find(partKey(part));
    const int parentNode = node > 0 ? removeNode(t, node) : t.find(partKey(parent));
    UndoKind = UndoEdit::TreeDelete;
    UndoNodeIndex = parentNode;
    if (wasLayer) {
        resetViewsFor(parent);
        UndoLayerPart = CurrentLayerPart;
        CurrentLayerPart = parent;
        UndoParentPart = parent;
        selectNode(t, parentNode);
    }
    enableMoveUp();
    // The hidden part is no selection any more.
    s.parts = -1;
    ClipboardKind = 2;
    relistLayers();
    Qvb_TreeUpdateMenus(0);
    Qvb_TreeMarkParts(CurrentLayerPart, s.parts);
    SceneModified = 1;
    Qvb_ApplyUiState(InteractionMode);
    Qvb_RedrawViews();
}

// The key's prefix decides what is deleted: "SH" a shape, "ST" a texture, "WP" a lead, "P" a part
// through Qvb_Delete. Only shapes and parts set an undo entry here. The refresh at the end runs
// for every key, even one that matches no branch.
void Lev_WindowForm::DeleteMenu_Click() {
    KeyedTree& t = tree();
    SelectionStateRecord& s = SelectionState;
    const int selected = t.selected();
    const QString key = t.key(selected);
    if (key.startsWith(QStringLiteral("SH"))) {
        const ShapeKeyIndexes node = shapeKeyIndexes(key);
        UndoParentPart = Qvi_GetModelParentPartsIndex(node.model, 0);
        // Only a shape of the same model is the deleted one or moves down behind it.
        if (s.model == node.model && s.shape == node.shape)
            Mdl_DeselectAll();
        else if (s.model == node.model && s.shape > node.shape)
            --s.shape;
        // The selection was adjusted beforehand: with shape 5 selected, deleting shape 3 of the
        // same model makes it 4, and that number is valid only once the engine has hidden the
        // shape.
        Qvi_HideShape(node.model, node.shape);
        // The engine closed the gap: its selection follows the renumbered shape.
        if (s.model == node.model && s.shape >= 0)
            Qvi_SelectShape(s.model, s.shape);
        UndoKind = UndoEdit::TreeDelete;
        UndoNodeIndex = selected;
        ClipboardKind = 1;
        SceneModified = 1;
        Qvb_ApplyUiState(InteractionMode);
    } else if (key.startsWith(QStringLiteral("ST"))) {
        const ShapeKeyIndexes node = shapeKeyIndexes(key);
        // Face 0 means the texture of the shape as a whole. Higher numbers count from 1 in the key
        // but from 0 in the engine, so face 2 is primitive 1.
        if (node.face == 0) {
            Qvi_RemoveShapeTexture(node.model, node.shape);
            Qvi_BackupShapeTexture(node.model, node.shape);
        } else {
            Qvi_RemovePrimitiveTexture(node.model, node.shape, node.face - 1);
            t.remove(selected);
        }
        s.shape = node.shape;
        // The scene lost a texture: saving must know.
        SceneModified = 1;
    } else if (key.startsWith(QStringLiteral("WP")) && key.size() > 2) {
        // The number is matched against the data of the combo entries, not their position, since
        // the two need not agree. A missing host, combo or entry is skipped and the lead is still
        // deleted.
        const int32_t row = keyNumber(QStringView(key).mid(2));
        SceneModified = 1;
        if (PartsHost* main = partsHost())
            if (QComboBox* walks = main->playBarWalkCombo())
                if (const int at = walks->findData(row); at >= 0)
                    walks->removeItem(at);
        Qvi_DeleteLead(row);
        t.remove(selected);
        Qvb_ApplyUiState(InteractionMode);
    } else if (key.startsWith(QLatin1Char('P')) && key != QStringLiteral("P0")) {
        Qvb_Delete();
    }
    Qvb_TreeAddShapes();
    Qvb_TreeUpdateMenus(0);
    Qvb_RedrawViews();
}

// Writes the model's name and number on the model node below the part, for example "name[3]" for
// key "M3". Without a node for the part, or without a model node, nothing changes.
void Lev_WindowForm::Lev_SetModelNodeText(int32_t part) {
    KeyedTree& t = tree();
    const int node = t.find(partKey(part));
    if (node == 0)
        return;
    const std::vector<int> children = t.children(node);
    if (children.empty())
        return;
    auto modelLike = [&t](int position) {
        const QString key = t.key(position);
        return key.startsWith(QLatin1Char('M')) || key.startsWith(QLatin1Char('&'));
    };
    // The model node is looked for among the first two children only, as another node may stand
    // before it.
    int child = children[0];
    if (!modelLike(child)) {
        if (children.size() < 2 || !modelLike(children[1]))
            return;
        child = children[1];
    }
    const int32_t model = keyNumber(QStringView(t.key(child)).mid(1));
    EngineString name;
    Qvi_GetModelName(model, name.ref());
    t.setText(child,
              name.text() + QStringLiteral("[") + QString::number(model) + QStringLiteral("]"));
}

// Splits a shape key into face, shape and model. "SH5_M3" gives shape 5 and model 3; in
// "ST12SH5_M3" the "SH" is at 4, so the face is 12, the shape is read from 6 and the model from 9.
// Keys that do not start with S or are shorter than three characters return the default result.
ShapeKeyIndexes shapeKeyIndexes(const QString& key) {
    ShapeKeyIndexes result;
    if (!key.startsWith(QLatin1Char('S')) || key.size() < 3)
        return result;
    const QStringView view(key);
    const QString two = key.left(2);
    qsizetype shapeAt = 2;
    if (two == QStringLiteral("ST")) {
        // The face digits run up to "SH": mesh 10 and up have two of them.
        const qsizetype sh = key.indexOf(QStringLiteral("SH"), 2);
        if (sh < 0)
            return result;
        result.face = keyNumber(view.mid(2, sh - 2));
        shapeAt = sh + 2;
    } else if (two == QStringLiteral("SC")) {
        shapeAt = 4;
    }
    result.shape = keyNumber(view.mid(shapeAt));
    const qsizetype m = key.indexOf(QStringLiteral("_M"), shapeAt);
    // A key without "_M" still yields its shape, with -1 as the model.
    result.model = m < 0 ? -1 : keyNumber(view.mid(m + 2));
    return result;
}
