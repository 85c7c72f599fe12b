// The part tree of the hierarchy window: the node keys and the level file, the builders that
// turn the scene into nodes, the small updates that keep the nodes in step with the scene, and
// the state of the window's menus for the selected node. The nodes of the window's tree are
// the only copy: every node carries its kind and engine indexes in its key, and every lookup
// scans the keys. All of it works on the loaded hierarchy window and does nothing without it.
#pragma once

#include "levitemform.h"

#include "common/mainstate.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

enum LevItem : int {
    kItemPlacement,
    kItemSensors,
    kItemRoutes,
    kItemAttribute,
    kItemAction,
    kItemAnchor,
    kItemInline,
    kItemLinkedFiles,
    kItemTexture,
    kItemColour
};

// Positions of the nodes marked as the current layer and as the selected part, -1 none. They
// are positions, valid until a node before them is removed.
inline int32_t MarkedLayerNode = -1;
inline int32_t MarkedPartsNode = -1;
// The number appended to every new model and link copy key; 0 at every whole rebuild.
inline int32_t ModelNodeCounter = 0;
// Set by the tree's delete for its undo: the part a deleted object comes back under, and the
// current layer before the delete moved it out of the deleted subtree (-1 none).
inline int32_t UndoParentPart = -1;
inline int32_t UndoLayerPart = -1;
// A drag that started in the tree is under way.
inline bool TreeDragActive = false;

// ---- Keys and the level file ----------------------------------------------------------------
// The four fields of one level file line: parent key, own key, name (blanks trimmed) and the
// children flag. Fields 1 and 2 are taken from the left and field 4 after the last "|", so a
// name holding "|" stays whole; a name the engine cut inside a two-byte character loses the
// broken byte.
struct LevelLine {
    QString parentKey;
    QString ownKey;
    QString name;
    int32_t children = 0;
};
LevelLine Qvb_SplitLevelLine(std::string_view cp932);
// The path of "PLEVEL.DAT" in the temporary folder.
QString levelFilePath();

// The leading decimal number of a piece of a key (an optional minus first), 0 without digits.
int32_t keyNumber(QStringView piece);
// The index a key carries, as the selected node's index is read; the shape index of a shape
// key ("SH"), else -1.
int32_t treeKeyIndex(const QString& key);
int32_t treeKeyShape(const QString& key);

// Clears List2 and appends every line of the level file; a missing file leaves it empty.
void Qvb_ReadLevelFile();
// 2 for a part node ("P"), 4 for a shape node or item ("S"), 1 otherwise.
int16_t Qvb_TreeGetSelectedKind();
int32_t Qvb_TreeGetSelectedIndex();
int32_t Qvb_TreeGetSelectedShape();
// The part that owns the selected node.
int32_t Qvb_TreeGetParentParts();
// The position of the first part (kind 0) or model (kind 1) node of that index, -1 none.
int32_t Qvb_TreeFindNode(int16_t kind, int32_t index);
int32_t Qvb_TreeFindShapeNode(int32_t model, int32_t shape);
// True unless a part or model node (from position 2) with that key lies under a node keyed
// parentKey; a model key compares up to its "_".
bool Qvb_TreeNodeAbsent(const QString& parentKey, const QString& key);

// ---- Building ----------------------------------------------------------------------------
// rebuild -1: the whole tree anew; 0: one subtree added, its top under the selected node
// (attach 1) or under the current layer part.
void Qvb_TreeBuildNodes(int16_t rebuild, int16_t attach);
// Adds the part and model nodes of List2 that are missing, collapses and selects the root.
void Qvb_TreeMergeNodes();
// Lists the shapes of the selected model node (or the model above a selected shape) again.
void Qvb_TreeAddShapes();
// The new model's node under the part (when ShapeModelExisted is 0) and the selected shape.
void Qvb_TreeAddModelNode(int32_t part);

// ---- Keeping in step (each does nothing while the window is not shown) ---------------------
void Qvb_TreeMarkParts(int32_t layer, int32_t parts);
void Qvb_TreeUnmarkSelection();
void Qvb_TreeSetShapeIcon();
void Qvb_TreeSetPartName();
void Qvb_TreePartAdded();
void Qvb_TreePartAddedUnder(int32_t part);
void Qvb_TreeAddPartNode(int32_t parent, int32_t part, const QString& name);
void Qvb_TreePartRemoved();
void Qvb_TreeShapeAdded();
void Qvb_TreeShapeEdited();
void Qvb_TreeShapeRemoved();
void Qvb_TreeLightRemoved(int16_t light);
void Qvb_TreeViewRemoved(int32_t view);
void Qvb_TreeWalkRemoved(int32_t row);
void Qvb_UndoDelete();

// ---- Menu state ----------------------------------------------------------------------------
// Sets the window's menus for the selected node; shapeFlag 1 after work on a shape. The flag
// as it ends: 1 also when a shape node or item is selected.
int16_t Qvb_TreeUpdateMenus(int16_t shapeFlag);
// 0 when equal, -1 when part is a direct child of parent, else 1.
int32_t Qvb_CheckChildParts(int32_t parent, int32_t part);
