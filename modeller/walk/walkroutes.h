// The one route overlay of the plan views (overlayHooks().drawRoute): the sweep dialog's path
// (route 1) keeps whatever drew it before; the walk of the playback panel (2) and the walk the
// deletion dialog shows (4) are drawn by XOR, so a second drawing removes them.
#pragma once

void installWalkRoutes();
