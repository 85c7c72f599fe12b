/*
 * Carries out the Edit menu's commands on the selected shape or part: cut, copy, paste, delete,
 * undo, lock and moves between part layers. installEditCommands makes one EditCommands object and
 * registers its methods as the window's command handlers. The methods share global state:
 * SelectionState says what is selected, ClipboardKind tells a shape (1) from a part (2), and the
 * commands record UndoKind while undo acts on LastUndoKind. A typical command changes the engine
 * first, then the hierarchy tree and the layer list, then applies a UI mode and redraws. undo
 * reuses cut, paste and switchLayer, so a change to one of them also changes what undo does.
 */
#include "editcommands.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "mainwindow.h"
#include "mouseinput.h"
#include "parts/layerlist.h"
#include "parts/parttree.h"
#include "viewcommands.h"

#include "common/commandhelp.h"
#include "common/redraw.h"
#include "parts/levwindowform.h"
#include "parts/nameform.h"
#include "parts/treecommands.h"
#include "settings/enginetext.h"
#include "shapes/pasteoffset.h"
#include "shapes/selection.h"
#include "shapes/wallfit.h"
#include "walk/viewdrag.h"

#include "vendra.h"

#include <QMenu>

namespace {

// The part whose layer was current before the last layer move.
int32_t previousLayerPart = 0;

// Clearing parts marks the selection as a shape: cut and remove take their shape branch only while
// parts is negative.
void selectShape(int32_t model, int32_t shape) {
    SelectionState.parts = -1;
    Mai_SelectShapeInEngine(model, shape);
}

// Model and shape are both cleared because copy and lock test them before parts; left over from an
// earlier shape, they would make those commands act on that shape instead of this part.
void selectPart(int32_t part) {
    SelectionStateRecord& s = SelectionState;
    s.parts = part;
    s.model = s.shape = -1;
    Qvi_SelectParts(part);
    Qvb_ApplyPartHandles(part);
}

// The model of the current layer part, made when it has none.
int32_t currentLayerModel() {
    // ShapeModelExisted is raised first and lowered again when the layer had no model, even if
    // making one then fails. In that case the negative index is returned and the caller has to
    // check it.
    int32_t model = Qvi_GetPartsModelIndex(CurrentLayerPart);
    ShapeModelExisted = 1;
    if (model < 0) {
        model = Qvi_CreateModel();
        if (model >= 0)
            Qvi_AddModel(CurrentLayerPart, model);
        ShapeModelExisted = 0;
    }
    return model;
}

// After the tree dropped a node: the marks, which the removal forgot, are placed again, and the
// menus follow.
void treeAfterRemoval(bool shape) {
    // Called after Mdl_DeselectAll, so the marks are placed from the selection as it stands once
    // the object is gone.
    if (!PartTreeShown)
        return;
    Qvb_TreeMarkParts(CurrentLayerPart, SelectionState.parts);
    Qvb_TreeUpdateMenus(shape ? 1 : 0);
}

// Takes the answer of Qvi_SetCurrentParts: 0 means the layer was switched and the views are fitted
// again, anything else leaves them as they are.
void resetViewsAfterLayerSwitch(int32_t result) {
    if (result != 0)
        return;
    Qvi_ViewInitialize();
    Qvi_ViewWholeOrthogonal(1);
    Qvi_ViewWholePerspective(1, 0, 1.0f);
}

// Keeps only a reference to the window; selection, clipboard and undo state live in globals, so
// other code can change them between two commands.
class EditCommands {
public:
    explicit EditCommands(MainWindow& window) : w(window) {}

    // Also run by undo to take back a paste, in which case it cuts whatever is selected at that
    // moment.
    void cut() {
        w.Mai_CancelModelCreate(false);
        SelectionStateRecord& s = SelectionState;
        // Worked out now because s refers to the live SelectionState: s.shape is already -1 when
        // treeAfterRemoval needs to know which kind was cut.
        const bool shapeCut = s.parts < 0 && s.model >= 0 && s.shape >= 0;
        if (s.parts < 0 && s.model >= 0 && s.shape >= 0) {
            const int32_t model = s.model, shape = s.shape;
            // The offset is dealt with while the object still exists under its old indices.
            // LastUndoKind is still Paste when undo calls this, so undoing a paste takes the first
            // branch instead of starting a new offset from the object.
            if (LastUndoKind == UndoEdit::Paste)
                Mdl_SetCutPasteOffset();
            else
                Mdl_InitPasteOffset(-1, model, shape);
            Qvi_SelectShape(model, -1);
            // A refused cut leaves the buffer as it was: nothing is recorded to undo.
            if (Qvi_CutShapeToBuffer(model, shape) == 0) {
                ClipboardKind = 1;
                UndoKind = UndoEdit::Cut;
            }
            // Only the shape index is cleared before the tree is told; s.model is left for
            // Mdl_DeselectAll further down.
            s.shape = -1;
            Qvb_TreeShapeRemoved();
        } else if (s.parts > 0) {
            // Part 0 is the root, so the test is for more than 0 and the root cannot be cut.
            const int32_t part = s.parts;
            if (LastUndoKind == UndoEdit::Paste)
                Mdl_SetCutPasteOffset();
            else
                Mdl_InitPasteOffset(part, -1, -1);
            Qvi_SelectParts(-1);
            Qvi_SetHandleControlSW(7, 7, 7);
            if (Qvi_CutPartsToBuffer(part) == 0) {
                ClipboardKind = 2;
                UndoKind = UndoEdit::Cut;
            }
            Qvb_TreePartRemoved();
            relistLayers();
        }
        Mdl_DeselectAll();
        treeAfterRemoval(shapeCut);
        SceneModified = 1;
        Qvb_ApplyUiState(UiMode::Selecting);
        Qvb_RedrawViews();
    }

    // Index 1 asks for a linked copy, which matters to parts only; a shape is copied the same way
    // for either index.
    void copy(int index) {
        const SelectionStateRecord& s = SelectionState;
        Qvb_ShowCommandHelp(QString::fromLatin1(index == 1 ? "LinkCopy" : "Copy"));
        if (s.model >= 0 && s.shape >= 0) {
            // Here 0 means success, while a part copy succeeds with any index from 0 up. Testing
            // the part copy for 0 as well would treat one stored at index 3 as failed and leave
            // ClipboardKind unchanged.
            if (Qvi_CopyShapeToBuffer(s.model, s.shape) == 0)
                ClipboardKind = 1;
        } else if (s.parts > 0) {
            // The engine answers the copy's index.
            if (Qvi_CopyPartsToBuffer(s.parts, index == 1 ? 1 : 0) >= 0)
                ClipboardKind = 2;
        }
        if (PartTreeShown)
            Qvb_TreeUpdateMenus(s.model >= 0 && s.shape >= 0 ? 1 : 0);
        // Copying changes neither selection nor mode, so the current mode is applied again rather
        // than a new one.
        Qvb_ApplyUiState(InteractionMode);
        Mdl_InitPasteOffset(s.parts, s.model, s.shape);
    }

    void paste() {
        w.Mai_CancelModelCreate(false);
        Mdl_DeselectAll();
        SceneModified = 1;
        // The mode doubles as the result: it stays Selecting unless something was pasted, and the
        // undo record and the tree menus below depend on it.
        int16_t mode = UiMode::Selecting;
        if (ClipboardKind == 1) {
            const int32_t model = currentLayerModel();
            // Without a model there is nothing to paste into, and -1 sends this down the same path
            // as a refused paste.
            const int32_t shape = model >= 0 ? Qvi_PasteShapeFromBuffer(model) : -1;
            if (shape >= 0) {
                selectShape(model, shape);
                // While undo reverses a shape cut, LastUndoKind is still Cut and the shape comes
                // back without the paste offset. Parts need no such test below, since undo
                // restores a cut part through Qvi_RestorePartsFromBuffer.
                if (LastUndoKind != UndoEdit::Cut)
                    Mdl_ApplyPasteOffset();
                Qvb_TreeShapeAdded();
                mode = UiMode::ShapeSelected;
            }
        } else {
            const int32_t part = Qvi_PastePartsFromBuffer(CurrentLayerPart);
            if (part > 0) {
                selectPart(part);
                Mdl_ApplyPasteOffset();
                Qvb_TreePartAdded();
                relistLayers();
                mode = UiMode::PartSelected;
            }
        }
        // A paste that made nothing selects nothing and leaves nothing to undo.
        if (mode != UiMode::Selecting)
            UndoKind = UndoEdit::Paste;
        if (PartTreeShown)
            Qvb_TreeUpdateMenus(mode == UiMode::ShapeSelected ? 1 : 0);
        Qvb_ApplyUiState(mode);
        DrawAreaInput::of(&w).dragHandleKind = -1;
        Qvb_RedrawViews();
    }

    // Deleting hides the object in the engine instead of cutting it to the buffer, which is what
    // lets undo show it again.
    void remove() {
        w.Mai_CancelModelCreate(false);
        SelectionStateRecord& s = SelectionState;
        if (s.parts < 0 && s.model >= 0 && s.shape >= 0) {
            const int32_t model = s.model, shape = s.shape;
            Qvi_SelectShape(model, -1);
            // ClipboardKind is set here so that the Delete case of undo knows whether to call
            // Qvi_ShowShape or Qvi_ShowParts. A refused hide records nothing.
            if (Qvi_HideShape(model, shape) == 0) {
                ClipboardKind = 1;
                UndoKind = UndoEdit::Delete;
                SceneModified = 1;
            }
            s.shape = -1;
            Qvb_TreeShapeRemoved();
            Mdl_DeselectAll();
            treeAfterRemoval(true);
        } else if (s.parts > 0) {
            const int32_t part = s.parts;
            Qvi_SelectParts(-1);
            Qvi_SetHandleControlSW(7, 7, 7);
            if (Qvi_HideParts(part) == 0) {
                ClipboardKind = 2;
                UndoKind = UndoEdit::Delete;
                SceneModified = 1;
            }
            Qvb_TreePartRemoved();
            relistLayers();
            Mdl_DeselectAll();
            treeAfterRemoval(false);
            Mdl_ResetPasteOffset();
            DrawAreaInput::of(&w).dragHandleKind = -1;
        }
        Qvb_ApplyUiState(UiMode::Selecting);
        Qvb_RedrawViews();
    }

    void undo() {
        // Copied because the commands run below can record a new kind, and the tree case later
        // compares the live value with this one.
        const int16_t kind = LastUndoKind;
        switch (kind) {
        case UndoEdit::Paste:
            cut();
            break;
        case UndoEdit::Cut:
            if (ClipboardKind == 1) {
                paste();
            } else {
                // A cut part is restored rather than pasted: no offset is applied, and UndoKind
                // ends as None, where a successful shape paste records Paste.
                const int32_t part = Qvi_RestorePartsFromBuffer(CurrentLayerPart);
                Mdl_DeselectAll();
                if (part > 0) {
                    selectPart(part);
                    Qvb_TreePartAdded();
                    relistLayers();
                }
                UndoKind = UndoEdit::None;
                Qvb_ApplyUiState(part > 0 ? UiMode::PartSelected : UiMode::Selecting);
                Qvb_RedrawViews();
            }
            break;
        case UndoEdit::Placement: {
            SelectionStateRecord& s = SelectionState;
            // Walls the dragged part was fitted into get their openings back first; a
            // switched plane of movement hands back the placement from before the switch.
            if (s.parts >= 0 && w.itemChecked("OpenWindowMode"))
                Mdl_RestoreWallOpenings();
            // The engine is given pointers, so it works on a copy and DragStartPlacement keeps its
            // values.
            PlacementRecord p = DragStartPlacement;
            if (s.model >= 0 && s.shape >= 0)
                Qvi_SetShapeOffset(s.model, s.shape, &p.location, &p.rotation, &p.size);
            else if (s.parts >= 0)
                Qvi_SetPartsOffset(s.parts, &p.location, &p.rotation, &p.size);
            Qvb_RedrawViews();
            break;
        }
        case UndoEdit::PerspectiveView:
        case UndoEdit::AllViews: {
            // Both cases put the view record back. AllViews also restores centre and zoom, so it
            // redraws group 5 instead of 3 and prints the base size and grid interval again, as
            // PlanViews does.
            Mai_SetCurrentView(UndoViewRecord);
            if (kind == UndoEdit::AllViews)
                Viw_RestoreCenterAndZoom();
            Qvb_RedrawViewGroup(kind == UndoEdit::AllViews ? 5 : 3);
            Qvb_RedrawCameraMarks();
            if (kind == UndoEdit::AllViews) {
                Mai_PrintBaseSize();
                Mai_PrintGridInterval();
            }
            break;
        }
        case UndoEdit::PlanViews:
            Viw_RestoreCenterAndZoom();
            Qvb_RedrawViewGroup(4);
            Mai_PrintBaseSize();
            Mai_PrintGridInterval();
            break;
        case UndoEdit::PartTexture:
        case UndoEdit::PartColour:
            Qvi_RestoreParts(1);
            Qvb_RedrawViewGroup(3);
            break;
        case UndoEdit::ShapeTexture:
        case UndoEdit::ShapeColour:
            Qvi_RestoreShape(1);
            Qvb_RedrawViewGroup(3);
            break;
        case UndoEdit::Delete: {
            Mdl_DeselectAll();
            int16_t mode = UiMode::Selecting;
            if (ClipboardKind == 1) {
                // Called for its effect: a layer without a model gets one before the shape is
                // shown. The index is read afresh afterwards.
                currentLayerModel();
                const int32_t shape = Qvi_ShowShape(1);
                const int32_t model = Qvi_GetPartsModelIndex(CurrentLayerPart);
                if (shape >= 0 && model >= 0) {
                    selectShape(model, shape);
                    Qvb_TreeShapeAdded();
                    mode = UiMode::ShapeSelected;
                }
            } else if (ClipboardKind == 2) {
                const int32_t part = Qvi_ShowParts(1);
                if (part > 0) {
                    selectPart(part);
                    Qvb_TreePartAdded();
                    relistLayers();
                    mode = UiMode::PartSelected;
                }
            }
            Qvb_ApplyUiState(mode);
            Qvb_RedrawViews();
            break;
        }
        case UndoEdit::TreePaste:
        case UndoEdit::TreeCut:
            // The hierarchy window undoes its paste by its cut and its cut by its paste.
            if (Lev_WindowForm* tree = PartTreeShown ? Lev_WindowForm::current() : nullptr) {
                // Raised only around the tree's own command, so that code run by it can tell an
                // undo from a command of the user.
                TreeUndoInProgress = 1;
                if (kind == UndoEdit::TreePaste)
                    tree->Qvb_Cut();
                else
                    tree->Qvb_Paste();
                // The copy back into UndoKind has to happen before the common ending sets
                // LastUndoKind to None, or the record would be lost.
                TreeUndoInProgress = 0;
                // What the command recorded (its mode application may have moved it on)
                // stays for a further undo.
                if (UndoKind == UndoEdit::None && LastUndoKind != kind)
                    UndoKind = LastUndoKind;
            }
            break;
        case UndoEdit::TreeDelete:
            Qvb_UndoDelete();
            break;
        case UndoEdit::LayerChange:
            // Neither previousLayerPart nor UndoKind is written here, unlike in moveUp and
            // moveDown.
            switchLayer(previousLayerPart);
            break;
        case UndoEdit::ChildPart: {
            Mdl_DeselectAll();
            const int32_t child = CurrentLayerPart;
            const int32_t parent = Qvi_GetParentPartsIndex(child);
            // The child is the current layer at this point, so the parent becomes current before
            // the child is deleted. The parent may be 0, the root; the child may not.
            if (child > 0 && parent >= 0) {
                CurrentLayerPart = parent;
                resetViewsAfterLayerSwitch(Qvi_SetCurrentParts(parent));
                Qvi_SelectParts(-1);
                Qvi_SetHandleControlSW(7, 7, 7);
                Qvi_DeleteParts(child);
                // Names the child just for the tree's removal, matching cut and remove, where
                // parts still holds the removed part at that call. It goes back to -1 before the
                // marks are placed.
                SelectionState.parts = child;
                Qvb_TreePartRemoved();
                SelectionState.parts = -1;
                treeAfterRemoval(false);
            }
            Mai_PrintGridInterval();
            Mdl_ResetPasteOffset();
            Qvb_RedrawViews();
            // Only stored here; the common ending below applies it.
            InteractionMode = UiMode::Selecting;
            break;
        }
        default:
            break;
        }
        Qvb_ShowCommandHelp(QStringLiteral("Undo"));
        // Cleared only now, because cut and paste choose their offset handling by the kind being
        // undone.
        LastUndoKind = UndoEdit::None;
        Qvb_ApplyUiState(InteractionMode);
    }

    void lock() {
        // The new state is the opposite of the menu's tick, which is refreshed from the selection
        // each time the Edit menu opens.
        const bool on = !w.itemChecked("LockMenu");
        w.setItemChecked("LockMenu", -1, on);
        const SelectionStateRecord& s = SelectionState;
        if (s.model >= 0 && s.shape >= 0)
            Mdl_SetShapeLock(on ? 1 : 0);
        else
            Prt_SetLock(on ? 1 : 0);
        SceneModified = 1;
        Qvb_RedrawViews();
    }

    // The current layer becomes part (0 the root) as the layer list switches it, and the list
    // shows it.
    void switchLayer(int32_t part) {
        Mai_DispSelectLevel(part);
        // Passes CurrentLayerPart rather than part, so the list shows the layer that is current
        // after the switch.
        Qvb_SelectLayerCombo(CurrentLayerPart);
    }

    // Index 1 goes to the parent layer, any other index to the root. From layer 5 with parent 2,
    // index 1 makes 2 current and selects part 5, while index 0 makes 0 current and selects
    // nothing.
    void moveUp(int index) {
        w.Mai_CancelModelCreate(false);
        // Has to be stored before CurrentLayerPart changes below, as undo returns to this layer.
        previousLayerPart = CurrentLayerPart;
        UndoKind = UndoEdit::LayerChange;
        Mdl_DeselectAll();
        int32_t target = 0;
        const int32_t left = CurrentLayerPart;
        // A negative answer, meaning no parent, is raised to 0, so the move ends at the root.
        if (index == 1 && left > 0)
            target = std::max(Qvi_GetParentPartsIndex(left), 0);
        const int32_t result = Qvi_SetCurrentParts(target);
        CurrentLayerPart = target;
        Qvb_SelectLayerCombo(target);
        resetViewsAfterLayerSwitch(result);
        int16_t mode = UiMode::Selecting;
        if (index == 1 && left > 0) {
            selectPart(left);
            mode = UiMode::PartSelected;
        }
        Qvb_RedrawViews();
        Mai_PrintGridInterval();
        Mai_PrintBaseSize();
        Qvb_ApplyUiState(mode);
        Qvb_TreeMarkParts(CurrentLayerPart, SelectionState.parts);
    }

    void moveDown() {
        // Taken before the cancel and the switch, either of which could change the selection. With
        // no part selected, or the root, nothing happens and no undo is recorded.
        const int32_t part = SelectionState.parts;
        if (part <= 0)
            return;
        w.Mai_CancelModelCreate(false);
        previousLayerPart = CurrentLayerPart;
        UndoKind = UndoEdit::LayerChange;
        switchLayer(part);
    }

    MainWindow& w;
};

} // namespace

void installEditCommands(MainWindow& window) {
    auto* commands = new EditCommands(window);
    // The handlers hold this plain pointer, so the object has to last as long as the window. Qt
    // emits destroyed from the QObject destructor, after the MainWindow part is gone, so deleting
    // must not use the window reference.
    QObject::connect(&window, &QObject::destroyed, [commands] { delete commands; });
    auto on = [&window](const char* name, std::function<void(int)> handler) {
        window.setCommandHandler(QString::fromLatin1(name), std::move(handler));
    };
    on("CutMenu", [commands](int) {
        Qvb_ShowCommandHelp(QStringLiteral("Cut"));
        commands->cut();
    });
    on("CopyMenu", [commands](int index) { commands->copy(index); });
    on("PasteMenu", [commands](int) {
        Qvb_ShowCommandHelp(QStringLiteral("Paste"));
        commands->paste();
    });
    on("DeleteMenu", [commands](int) { commands->remove(); });
    on("UndoMenu", [commands](int) { commands->undo(); });
    on("LockMenu", [commands](int) { commands->lock(); });
    // The selection is dropped before the dialog opens, so it stays dropped after Cancel too; only
    // a positive answer marks the scene as modified.
    on("CreateChildPartsMenu", [](int) {
        Qvb_ShowCommandHelp(QStringLiteral("CreateChildParts"));
        Mdl_DeselectAll();
        // The dialog applies the mode itself, on OK and on Cancel.
        if (Prt_NameForm() > 0)
            SceneModified = 1;
    });
    on("MoveUpMenu", [commands](int index) {
        Qvb_ShowCommandHelp(QString::fromLatin1(index == 0 ? "MoveTop" : "MoveUp"));
        commands->moveUp(index);
    });
    // Opening the Edit menu shows the lock of the selection.
    if (QMenu* edit = window.menu(QStringLiteral("EditMenu")))
        QObject::connect(edit, &QMenu::aboutToShow, &window, [&window] {
            // Shape first, part otherwise: the same choice as in lock, so the tick shows the state
            // of the object that the command would change.
            const bool shape = SelectionState.model >= 0 && SelectionState.shape >= 0;
            window.setItemChecked("LockMenu", -1,
                                  (shape ? Mdl_GetShapeLock() : Prt_GetLock()) == 1);
        });
    on("MoveDownMenu", [commands](int) {
        Qvb_ShowCommandHelp(QStringLiteral("MoveDown"));
        commands->moveDown();
    });
}
