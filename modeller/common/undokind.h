// The kinds of undoable edit, kept in the words UndoKind (the edit just made) and LastUndoKind
// (the one Undo acts on; mainstate.h). The mode application gives the Undo item and its button
// the kind's caption and tooltip, and Undo reverses the edit by its kind; the values are the
// words' own numbers.
#pragma once

#include <cstdint>

namespace UndoEdit {

enum Kind : int16_t {
    None = 0,            // nothing to undo: the Undo item is disabled
    Paste = 1,           // a paste of the main window
    Cut = 2,             // a cut of the main window
    Placement = 3,       // a shape or part moved, turned or sized
    TreePaste = 4,       // a paste in the hierarchy window
    TreeCut = 5,         // a cut in the hierarchy window
    PerspectiveView = 6, // the perspective view's camera changed
    PlanViews = 7,       // the centre or zoom of the plan views changed
    PartTexture = 8,     // a part's texture set
    ShapeTexture = 9,    // a shape's texture set
    Texture = 10,        // never written; captioned as a texture
    Delete = 11,         // a delete of the main window
    PartColour = 12,     // a part's colour set
    ShapeColour = 13,    // a shape's colour set
    AllViews = 14,       // the perspective and the plan views changed
    TreeDelete = 15,     // a delete in the hierarchy window
    NoCaption = 16,      // never written; the Undo item stays as the last application left it
    LayerChange = 17,    // the current layer part changed
    ChildPart = 18,      // a child part created
};

} // namespace UndoEdit
