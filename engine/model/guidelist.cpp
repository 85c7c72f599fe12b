/*
 * Stores guide positions as separately allocated floats behind a pointer array that grows by one
 * slot when no entry is free.
 */
#include "model/guidelist.h"

void addGuideValue(GuideList& list, float value) {
    float* stored = new float(value);
    for (uint16_t k = 0; k < list.capacity; ++k)
        if (!list.entries[k]) {
            list.entries[k] = stored;
            ++list.count;
            return;
        }
    float** grown = new float*[std::size_t(list.capacity) + 1];
    for (uint16_t k = 0; k < list.capacity; ++k)
        grown[k] = list.entries[k];
    grown[list.capacity] = stored;
    // Only the old pointer array goes; the floats now belong to the grown one.
    delete[] list.entries;
    list.entries = grown;
    ++list.capacity;
    ++list.count;
}

void clearGuideList(GuideList& list) {
    for (uint16_t k = 0; k < list.capacity; ++k)
        delete list.entries[k];
    delete[] list.entries;
    list = GuideList{};
}
