// The printer's paper list, through the printing layer.
#pragma once

#include <cstdint>

// The number of paper sizes of the printer the device name (CP932) names; -1 when the printer
// or its paper list cannot be had.
int32_t paperSizeCount(const char* device);
// The paper code at that position of the printer's list; -1 for a position outside the list.
int32_t paperSizeCode(const char* device, int32_t position);
