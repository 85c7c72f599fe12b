// The hierarchy tree's update after a shape dialog's OK: the shape's node takes the new name.
#pragma once

void Qvb_TreeShapeEdited();
