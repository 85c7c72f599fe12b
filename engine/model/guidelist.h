// A list of guide-line positions: pointers to single floats, an empty entry null. The drawing
// settings keep three engine-wide lists, and every parts three of its own.
#pragma once

#include <cstddef>
#include <cstdint>

struct GuideList {
    uint16_t capacity = 0;
    uint16_t count = 0;
    float** entries = nullptr;
};

// The value goes into the first empty slot, else into one slot added at the end.
void addGuideValue(GuideList& list, float value);
// Every value freed, the list empty.
void clearGuideList(GuideList& list);
