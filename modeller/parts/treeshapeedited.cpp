#include "treeshapeedited.h"

void Qvb_TreeShapeEdited() {
    // The hierarchy window has no nodes yet to rename; it builds them when it opens.
}
