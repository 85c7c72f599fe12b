/*
 * Puts a new drawRoute handler in front of the one already installed: route 1 goes on to that
 * earlier handler unchanged, while routes 2 and 4 are drawn by their forms when these exist.
 */
#include "walk/walkroutes.h"

#include "common/redraw.h"
#include "walk/viwrecform.h"
#include "walk/viwremoveform.h"
#include "walk/walkhost.h"

#include <QPainter>

void installWalkRoutes() {
    // Copied before the hook is overwritten; a route 1 handler must therefore be installed
    // earlier.
    auto sweepRoute = overlayHooks().drawRoute;
    overlayHooks().drawRoute = [sweepRoute](int route, int view, QPainter& painter) {
        if (route == 1) {
            if (sweepRoute)
                sweepRoute(route, view, painter);
            return;
        }
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        if (route == 2 && walkHost() && walkHost()->recForm())
            walkHost()->recForm()->drawRoute(view, painter);
        else if (route == 4 && Viw_RemoveFormOpen())
            Viw_RemoveFormOpen()->drawRoute(view, painter);
        painter.restore();
    };
}
