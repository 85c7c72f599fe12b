/*
 * Fixes a window's size from its layout, with a given size as the lower bound.
 */
#include "windowsize.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace qvdialog {

void fitToTexts(QWidget* window, QSize least) {
    QLayout* layout = window->layout();
    if (!layout) {
        window->setFixedSize(least);
        return;
    }
    // Brings the layout up to date before its sizes are asked for.
    layout->activate();
    const int width = std::max(least.width(), layout->totalMinimumSize().width());
    // The width is settled first, because the height of wrapped text depends on it.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalSizeHint().height();
    window->setFixedSize(width,
                         std::max({least.height(), height, layout->totalMinimumSize().height()}));
}

} // namespace qvdialog
