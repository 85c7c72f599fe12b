#include "windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>

namespace {

QMargins marginsOf(const QWidget* window) {
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    return handle ? handle->frameMargins() : QMargins();
}

// The frame margins of a window; while it has none of its own yet, those of its owner's frame,
// else of another framed window of the program.
QMargins frameMarginsOf(const QWidget* window) {
    const QMargins own = marginsOf(window);
    if (!own.isNull() || window->isVisible())
        return own;
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (owner && owner != window && !marginsOf(owner).isNull())
        return marginsOf(owner);
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !marginsOf(other).isNull())
            return marginsOf(other);
    return QMargins();
}

QSize insideSizeOf(const QWidget* window) {
    if (window->isVisible() || window->testAttribute(Qt::WA_Resized))
        return window->size();
    return window->sizeHint().expandedTo(window->minimumSize());
}

long long overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : (long long)both.width() * both.height();
}

long long distanceSquared(const QRect& area, const QPoint& point) {
    const long long dx = point.x() < area.left()    ? area.left() - point.x()
                         : point.x() > area.right() ? point.x() - area.right()
                                                    : 0;
    const long long dy = point.y() < area.top()      ? area.top() - point.y()
                         : point.y() > area.bottom() ? point.y() - area.bottom()
                                                     : 0;
    return dx * dx + dy * dy;
}

// Puts the inside where the frame's top left lands on the point, kept on a screen, with the
// margins the window has now.
void moveFrameTo(QWidget* window, const QPoint& frameTopLeft) {
    // A window not shown yet takes the size its showing would give it.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QMargins margins = frameMarginsOf(window);
    const QSize inside = insideSizeOf(window);
    const QRect frame(frameTopLeft, inside.grownBy(margins));
    const QRect kept = frameInsideScreens(frame);
    const QPoint insideTopLeft = kept.topLeft() + QPoint(margins.left(), margins.top());
    // A frame cut to the screen cuts the inside with it.
    const QSize keptInside = kept.size().shrunkBy(margins).boundedTo(inside);
    if (window->geometry() != QRect(insideTopLeft, keptInside))
        window->setGeometry(QRect(insideTopLeft, keptInside));
}

// Watches a window from its showing until the window manager has framed it, and puts the
// frame where it was asked for with the margins the frame really has.
class FramePlacer : public QObject {
public:
    FramePlacer(QWidget* window, const QPoint& frameTopLeft)
        : QObject(window), window_(window), wanted_(frameTopLeft) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_)
            return false;
        if (event->type() == QEvent::Show && !timer_) {
            // A window manager frames a window soon after it is mapped; without one the
            // window has no margins and stays where it was put.
            timer_ = new QTimer(this);
            timer_->setInterval(20);
            QObject::connect(timer_, &QTimer::timeout, this, [this] { check(); });
            timer_->start();
        } else if (event->type() == QEvent::Move && timer_) {
            QTimer::singleShot(0, this, [this] { check(); });
        } else if (event->type() == QEvent::Hide) {
            deleteLater();
        }
        return false;
    }

private:
    void check() {
        if (!window_ || !window_->isVisible() || ++checks_ > 50) {
            deleteLater();
            return;
        }
        if (marginsOf(window_).isNull())
            return;
        const QRect frame = windowFrameGeometry(window_);
        const QPoint target = frameInsideScreens(QRect(wanted_, frame.size())).topLeft();
        // Framed and in place: the window is left alone from now on.
        if (frame.topLeft() == target)
            deleteLater();
        else
            moveFrameTo(window_, wanted_);
    }

    QPointer<QWidget> window_;
    QPoint wanted_;
    QTimer* timer_ = nullptr;
    int checks_ = 0;
};

} // namespace

QRect frameInsideScreens(const QRect& frame) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return frame;
    const QScreen* best = nullptr;
    long long bestOverlap = 0;
    for (const QScreen* screen : screens) {
        const long long o = overlap(frame, screen->availableGeometry());
        if (o > bestOverlap) {
            bestOverlap = o;
            best = screen;
        }
    }
    if (!best) {
        long long nearest = LLONG_MAX;
        for (const QScreen* screen : screens) {
            const long long d = distanceSquared(screen->availableGeometry(), frame.center());
            if (d < nearest) {
                nearest = d;
                best = screen;
            }
        }
    }
    const QRect area = best->availableGeometry();
    const int width = std::min(frame.width(), area.width());
    const int height = std::min(frame.height(), area.height());
    const int left = std::clamp(frame.left(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(frame.top(), area.top(), area.top() + area.height() - height);
    return QRect(left, top, width, height);
}

QRect windowFrameGeometry(const QWidget* window) {
    if (!window)
        return {};
    const QMargins margins = frameMarginsOf(window);
    return QRect(window->geometry().topLeft(), insideSizeOf(window)).marginsAdded(margins);
}

void placeWindowFrame(QWidget* window, const QPoint& frameTopLeft) {
    if (!window)
        return;
    moveFrameTo(window, frameTopLeft);
    if (!window->isVisible())
        new FramePlacer(window, frameTopLeft);
}

void placeBesideWindow(QWidget* window, const QWidget* owner) {
    if (!window || !owner)
        return;
    const QRect ownerFrame = windowFrameGeometry(owner);
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : ownerFrame;
    const QSize frame = windowFrameGeometry(window).size();
    QPoint place(ownerFrame.right() + 1, ownerFrame.top());
    if (place.x() + frame.width() > area.right() + 1)
        place.setX(ownerFrame.left() - frame.width());
    if (place.x() < area.left()) {
        // No room on either side: the menu and tool bars stay in sight.
        const auto* main = qobject_cast<const QMainWindow*>(owner);
        place = QPoint(area.right() + 1 - frame.width(),
                       main && main->centralWidget()
                           ? main->centralWidget()->mapToGlobal(QPoint()).y()
                           : owner->geometry().top());
    }
    placeWindowFrame(window, place);
}

void keepFrameOnScreen(QWidget* window) {
    if (window)
        placeWindowFrame(window, windowFrameGeometry(window).topLeft());
}

void centreOverOwner(QWidget* dialog, const QWidget* owner) {
    if (!dialog || !owner)
        return;
    const QRect over = windowFrameGeometry(owner);
    const QSize frame = windowFrameGeometry(dialog).size();
    placeWindowFrame(dialog, over.center() - QPoint(frame.width() / 2, frame.height() / 2));
}
