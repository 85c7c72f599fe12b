// The perspective view at an exact size in pixels: in the four views the crossing moves so that
// the top-right pane has the size; when the four views cannot hold it beside 50 pixels for the
// others, the perspective view alone fills the splitter and the window grows or shrinks around
// it, staying on the screen.
#include "mainwindow.h"

#include "splitctrl.h"

#include <QScreen>
#include <algorithm>

namespace {

// Moves a frame of that size up and left until it lies inside the area, never beyond its
// top-left corner.
QPoint keptInside(const QRect& frame, const QRect& area) {
    QPoint at = frame.topLeft();
    if (frame.x() + frame.width() > area.x() + area.width())
        at.setX(std::max(area.x(), area.x() + area.width() - frame.width()));
    if (frame.y() + frame.height() > area.y() + area.height())
        at.setY(std::max(area.y(), area.y() + area.height() - frame.height()));
    return at;
}

} // namespace

void MainWindow::setPersViewSize(int16_t width, int16_t height) {
    if (!split_ || width <= 0 || height <= 0)
        return;
    if (areas_[3]->size() == QSize(width, height))
        return;
    const int B = split_->Border();
    if (SplitMode == 4) {
        // Mai_LayoutViews puts the top-right pane Border + 1 pixels right of the crossing and
        // ends the top row Border pixels above it; the crossing is taken from the splitter's
        // own extent, so that every later layout keeps the size.
        if (split_->width() - B - 50 > width && split_->height() - B - 50 > height) {
            split_->SetCrossX(short(split_->width() - B - 1 - width));
            split_->SetCrossY(short(height + B));
            Mai_LayoutViews();
            return;
        }
        SplitMode = 3;
        applySplitterLayout(SplitMode);
        updateLayoutMenus();
        Mai_LayoutViews();
    }
    if (SplitMode != 3)
        return;

    // The perspective view alone fills the splitter: the window's inner size is what lies
    // around the splitter (bars, status bar, palette) plus the size asked for.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        setWindowState(Qt::WindowNoState);
    const QSize around = size() - split_->size();
    const QSize frameExtra = frameGeometry().size() - size();
    areas_[3]->setGeometry(split_->x(), ViewAreaTop, width, height);
    const QSize inner = around + QSize(width, height);
    resize(inner);
    if (QScreen* shown = screen()) {
        const QRect frame(frameGeometry().topLeft(), inner + frameExtra);
        const QPoint at = keptInside(frame, shown->availableGeometry());
        if (at != frame.topLeft())
            move(at);
    }
}

void Qvb_SetPersViewSize(int16_t width, int16_t height) {
    if (MainWindow* window = MainWindow::current())
        window->setPersViewSize(width, height);
}
