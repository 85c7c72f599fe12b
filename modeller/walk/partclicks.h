// The parts a click into the perspective view works while walking, recording or playing back:
// the first part on the picked part's way up to the current layer that has propagation routes,
// a key-frame action or linked files.
#pragma once

#include <cstdint>

// The content flags of a part that make it clickable, for the pick: its model has an attribute
// (2), an action (4), or the part has propagation routes (32).
inline constexpr int32_t kActionProfileMask = 2 | 4 | 32;

// Starts or stops the action of the part a click picked, or opens its linked files; -1, no
// part picked, works nothing.
void workActionPart(int32_t picked);
// Whether a click on the picked part would work a part.
bool isActionPart(int32_t picked);
