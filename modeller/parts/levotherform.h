// The layer list entries that the layer menu cannot hold (from the sixteenth on): choosing one
// switches the current layer at once; Cancel gives back the layer of the opening.
#pragma once

#include <cstdint>

class Lev_OtherForm {
public:
    // Modal; true when it was closed with OK.
    static bool showModal();
};

// The layer menu shows the list's first entries itself; the dialog lists those after them.
inline constexpr int kLayerMenuEntries = 15;
