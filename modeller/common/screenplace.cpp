/*
 * Works on frame rectangles: the window's inner rectangle is grown by its frame margins, fitted
 * into the available area of a screen, and shrunk back for the resize. Centring only makes a first
 * placement and leaves the correction to the same path. Nothing is kept between calls.
 */
#include "screenplace.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QRect keptInside(QRect frame, const QRect& area) {
    if (!area.isValid())
        return frame;
    // The size is cut first, so that the clamps below never get an upper bound under their lower
    // one.
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    // QRect's right edge is left + width - 1, hence the + 1: in an area from 0 to 1919 a frame 800
    // wide may start at 1120 at most.
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
    return frame;
}

namespace {

QMargins frameMargins(const QWidget* window) {
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The available area of the screen holding most of the rectangle, else the primary screen's.
QRect availableAreaFor(const QRect& frame) {
    QScreen* best = nullptr;
    int most = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(frame);
        const int area = common.isEmpty() ? 0 : common.width() * common.height();
        // On equal overlaps the screen listed first wins; with no overlap best stays null and the
        // primary screen is taken.
        if (area > most) {
            most = area;
            best = screen;
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect();
}

} // namespace

void keepFrameOnScreen(QWidget* window, const QWidget* owner) {
    if (!window)
        return;
    QMargins margins = frameMargins(window);
    if (margins.isNull() && owner)
        margins = frameMargins(owner);
    const QRect frame = window->geometry().marginsAdded(margins);
    const QRect kept = keptInside(frame, availableAreaFor(frame));
    if (kept == frame)
        return;
    // resize takes the size without the frame, so the margins come off again.
    const QSize inner = kept.marginsRemoved(margins).size();
    if (inner != window->size())
        window->resize(inner);
    // A window's position is its frame's.
    window->move(kept.topLeft());
}

void centreOverOwner(QWidget* dialog, const QWidget* owner) {
    if (!dialog || !owner)
        return;
    const QRect frame = owner->frameGeometry();
    dialog->move(frame.left() + (frame.width() - dialog->width()) / 2,
                 frame.top() + (frame.height() - dialog->height()) / 2);
    keepFrameOnScreen(dialog, owner);
}
