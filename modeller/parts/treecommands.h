// The commands of the part hierarchy window on the nodes of its tree: cut, copy, link copy,
// paste and delete with their undo (treeclipboard.cpp), drag and drop inside the tree and the
// palette texture drop (treedrag.cpp), the dialogs of what a node stands for
// (treeobjects.cpp), rename, selection and the layer moves (treerename.cpp).
#pragma once

#include "common/palettedefaults.h"

#include <QPixmap>
#include <QString>
#include <cstdint>
#include <functional>

class Lev_WindowForm;

// 1 while the main window's undo runs the tree's cut (undoing a tree paste) or paste (undoing
// a tree cut).
inline int16_t TreeUndoInProgress = 0;
// 2 after a tree cut, 0 after a tree copy: the paste after a cut keeps the cut placement.
inline int16_t TreeCutPending = 0;
// Where the undo of the last tree command starts: a node position, and the shape a tree paste
// made (-1 after a part paste).
inline int32_t UndoNodeIndex = 0;
inline int32_t UndoPastedShape = 0;

// The internal drag data of a node dragged inside the tree (its key), and of a palette item.
inline const QString kTreeNodeMime = QStringLiteral("application/x-vendra-tree-node");
// The palette item is the strip's own drag data (common/palettedefaults.h): its kind, its index
// and its path, one to a line.
inline const QString kPaletteItemMime = QString::fromLatin1(kPaletteMimeType);

// The indexes a shape node or shape item key carries: "SH4_M3_7", "SA4_M3_7", "SI4_M3_7",
// "SC" + a shape key, "ST" + face digits + a shape key (face 0 the whole shape, n mesh n-1).
// -1 for what the key does not carry.
struct ShapeKeyIndexes {
    int32_t model = -1;
    int32_t shape = -1;
    int32_t face = -1;
};
ShapeKeyIndexes shapeKeyIndexes(const QString& key);

// The palette strip's settings that a texture drop onto the tree reads (`paletteDropSettings`):
// kind 1 colours, 2 textures, 3 parts; level 0 "全体", 1 "要素", 2 "形状", 3 "面"; whether a drop
// keeps the mapping applied and changes its image. The texture itself is the strip's own
// (`PaletteStrip::Mai_CreatePaletteTexture`, reached through the main window's host).
struct PaletteDropSettings {
    int16_t kind = 1;
    int16_t level = 0;
    int16_t palUseDefault = 0;
};
PaletteDropSettings paletteDropSettings();
// The drag picture of a palette kind (a part, a texture or a colour), from ImageFolder.
QPixmap paletteDragIcon(int16_t kind);

// Pastes a part made by make (its index, negative for none) under target as the tree's paste
// does: the selection, the displacement unless keepPlacement, the nodes under the selected
// node, the undo record, the marks and the layer lists. False when nothing was made.
bool Lev_PastePartInto(Lev_WindowForm& form, int32_t target, const std::function<int32_t()>& make,
                       bool keepPlacement);

// Before a modal dialog: a maximised window back to its normal size. After a command: the
// pointer back to the default.
void restoreIfMaximised(Lev_WindowForm& form);
void defaultPointer();

// Connects the window's menu items, keys and drag and drop to the commands.
void installTreeCommands(Lev_WindowForm& form);

// The object, rename, selection and layer commands by their menu item names (the item edit
// "PartsAttri" dispatches on the selected key).
void Lev_ObjectCommand(Lev_WindowForm& form, const QString& name);
void Lev_LayerCommand(Lev_WindowForm& form, const QString& name);
