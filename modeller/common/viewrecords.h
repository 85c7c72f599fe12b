// The camera and selection records the mouse, the view commands, the walk-through and the
// palette drops share with the engine: a view of the engine's table read and set as a
// SavedView, the camera half of the undo record, the colour comparison and the shape selected
// in the engine with its handle switches.
#pragma once

#include "savedview.h"

#include "vendra.h"

#include <cstdint>

inline SavedView UndoViewRecord;
// From a press to its release the areas' paint events draw nothing.
inline bool PaintSuppressed = false;

// A view of the engine's table (row 0 index 0: the current view), and the current view set
// under its name "現在の視点".
SavedView Mai_ReadView(int32_t row, int32_t index);
void Mai_SetCurrentView(const SavedView& view);

// True when the two colours agree exactly in all their values and their type.
bool Mai_IsSameColor(const ColorRecord& a, const ColorRecord& b);

// The words and the engine select the shape, its handle switches shown.
void Mai_SelectShapeInEngine(int32_t model, int32_t shape);
