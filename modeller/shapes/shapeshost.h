// What shapes/ asks of the main window beyond what every area asks (common/commonhost.h): the
// upkeep of the part hierarchy window while the shape commands and dialogs change the selection
// and the shapes. The window belongs to parts/, above shapes/, so only the main window, which
// sees both, can keep it in step. The main window installs itself here while it exists; without
// it the hierarchy window is left alone.
#pragma once

#include "common/installedhost.h"

class ShapesHost {
public:
    virtual ~ShapesHost() = default;
    // The selection's marks taken off the nodes (parts/parttree.h) and the nodes of the edited
    // shape renewed, both only while the window is shown; the window stepped below a dialog
    // opening (true) and back on top after it (parts/levwindowform.h).
    virtual void Qvb_TreeUnmarkSelection() = 0;
    virtual void Qvb_TreeShapeEdited() = 0;
    virtual void Lev_FrameDialog(bool opening) = 0;
};

inline void setShapesHost(ShapesHost* host) {
    InstalledHost<ShapesHost>::set(host);
}
// The main window of this run, null when none is loaded.
inline ShapesHost* shapesHost() {
    return InstalledHost<ShapesHost>::get();
}
