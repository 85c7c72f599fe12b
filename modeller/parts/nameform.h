// The new-part dialog: asks for a name and creates a child part, of the current layer or of a
// part the caller gives, which becomes the current layer.
#pragma once

#include <cstdint>

// Modal, for the current layer; the new part, or -1 when cancelled or the engine made none.
int32_t Prt_NameForm();
// The same under the given part.
int32_t Prt_NameFormIn(int32_t parent);
