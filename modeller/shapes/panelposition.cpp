/*
 * Converts the shared dialog position between twips, 15 to a pixel, and the pixels in which Qt
 * places widgets.
 */
#include "panelposition.h"

#include <QWidget>
#include <cmath>

namespace {

constexpr int kTwipsPerPixel = 15;

} // namespace

void Mdl_InitPanelPosition() {
    PanelLeft = 1000;
    PanelTop = 2000;
}

// The stored 1000 twips give 66.67, so the form goes to pixel 67; storing that position again
// gives 1005.
void Mdl_PlacePanel(QWidget* form) {
    form->move(int(std::lround(PanelLeft / double(kTwipsPerPixel))),
               int(std::lround(PanelTop / double(kTwipsPerPixel))));
}

void Mdl_StorePanelPosition(QWidget* form) {
    const QPoint at = form->pos();
    PanelLeft = at.x() * kTwipsPerPixel;
    PanelTop = at.y() * kTwipsPerPixel;
}
