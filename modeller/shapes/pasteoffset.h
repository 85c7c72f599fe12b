// Where pasted objects go. A copy or cut records the object's placement and a first
// displacement (the object's own extent in X and Y, one grid step for a large object); a paste
// lands at the recorded placement plus the displacement; while the pasted copy stays selected,
// every change of its placement teaches the displacement, so the next paste repeats the user's
// adjustment from the last copy and a row comes out evenly spaced.
#pragma once

#include "vendra.h"

#include <cstdint>

// 0 not learning (the selection ended since), 1 a copy or cut recorded a placement, 2 a paste
// placed an object.
inline int16_t PasteState = 0;

struct PasteOffsetRecord {
    Vector3 baseLocation{}, baseRotation{}, baseSize{};
    Vector3 lastLocation{}, lastRotation{}, lastSize{};
    Vector3 deltaLocation{}, deltaRotation{};
    Vector3 sizeRatio{1, 1, 1};
    bool recorded = false; // a copy or cut has given the record a placement
};
inline PasteOffsetRecord PasteOffset;

// Records the placement of the part (when part is not -1) or of the shape, and the first
// displacement: the extent in X and Y (a part's scaled own box) when neither exceeds the grid
// interval G, else (G, G); PasteState 1.
void Mdl_InitPasteOffset(int32_t part, int32_t model, int32_t shape);
// With PasteState 1 or 2: the selection's placement becomes the last one and the displacement
// the difference from the base (sizes as ratios).
void Mdl_UpdatePasteOffset();
// Moves the selected, just pasted object to the last placement plus the displacement, which
// becomes the new last placement; PasteState 2.
void Mdl_ApplyPasteOffset();
// Before the just pasted object is cut: the base steps back, so that the next paste lands where
// the cut object was.
void Mdl_SetCutPasteOffset();
// The learning stops (the record stays for the next paste).
void Mdl_ResetPasteOffset();

// The arithmetic, apart from the engine: the first displacement of an object of extent (ex, ey)
// with grid interval g; the placement one paste puts the object on.
Vector3 firstPasteDisplacement(float ex, float ey, float g);
void displacePlacement(PasteOffsetRecord& r);
void learnDisplacement(PasteOffsetRecord& r);
void stepBackForCut(PasteOffsetRecord& r);
