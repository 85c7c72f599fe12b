// The part-name dialog of the child part command: asks for a name, creates the child part of
// the current layer under it and makes the child the current layer.
#pragma once

#include <cstdint>

// Modal; the new part, or -1 when the dialog was cancelled or the engine made no part.
int32_t Prt_NameForm();
