// Where pasted objects go: the placement of the object copied or cut, and the displacement a
// paste adds to it so that a copy does not lie on its original.
#pragma once

#include <cstdint>

void Mdl_InitPasteOffset(int32_t part, int32_t model, int32_t shape);
// After a paste and its cut, the next paste goes where the cut object was.
void Mdl_SetCutPasteOffset();
// Moves the selected shape or part to the recorded placement plus the displacement, which then
// grows for the next paste.
void Mdl_ApplyPasteOffset();
void Mdl_ResetPasteOffset();
