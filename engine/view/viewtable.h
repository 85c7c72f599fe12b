// The view table: row 0 the current views (its first view is the current camera), row 1 the
// registered viewpoints, rows 2 and up one recorded walk (a lead) each.
#pragma once

#include "model/view.h"

#include <cstdint>

// One lead slot: the points of a walk, packed at the front of the array, and its path actions
// (parts index -1 for a free slot, armed flag, time from the start of the walk). A slot whose
// point array is null is free.
struct Lead {
    uint16_t pointCount = 0;
    Qvc_View** points = nullptr;
    uint16_t actionCount = 0;
    int32_t* actionParts = nullptr;
    int32_t* actionArmed = nullptr;
    double* actionTimes = nullptr;
};

class Qvc_ViewIndex {
public:
    Qvc_ViewIndex() = default;
    ~Qvc_ViewIndex() { freeAll(); }
    Qvc_ViewIndex(const Qvc_ViewIndex&) = delete;
    Qvc_ViewIndex& operator=(const Qvc_ViewIndex&) = delete;

    // Empties the table, then makes the viewpoint slots, the current-view slots with one view
    // "現在の視点" each and 2 free lead slots; 0, or -16 recorded with the table empty.
    int32_t initialize(uint16_t viewpointCapacity, uint16_t currentViewCount);
    // Deletes every view of every row and frees the slots.
    void freeAll();

    uint16_t viewpointSlots() const { return viewpointCount_; }
    uint16_t currentViewSlots() const { return currentCount_; }
    uint16_t leadSlots() const { return leadCount_; }
    Qvc_View* viewpoint(int32_t n) const;
    Qvc_View* currentView(int32_t n) const;
    const Lead* lead(int32_t slot) const;
    // The current camera: the first view of row 0 (null before initialisation).
    Qvc_View* currentCamera() const { return currentView(0); }

private:
    uint16_t viewpointCount_ = 0;
    Qvc_View** viewpoints_ = nullptr;
    uint16_t currentCount_ = 0;
    Qvc_View** currentViews_ = nullptr;
    uint16_t leadCount_ = 0;
    Lead* leads_ = nullptr;
};

Qvc_ViewIndex& viewIndex();
