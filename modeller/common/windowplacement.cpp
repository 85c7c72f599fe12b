#include "windowplacement.h"

#include "commonhost.h"

#include <QApplication>
#include <QElapsedTimer>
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
#include <functional>
#include <memory>
#include <vector>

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

const QString kPlacerName = QStringLiteral("qv_frame_placer");

// An owner still on its way to its own place (not framed, or a placer at work on it) moves what
// is placed by it.
bool ownerSettled(const QWidget* owner) {
    if (!owner || !owner->isVisible())
        return true;
    return !marginsOf(owner).isNull() &&
           owner->findChildren<QObject*>(kPlacerName, Qt::FindDirectChildrenOnly).isEmpty();
}

// Where a frame of a given size is to go.
using FrameTarget = std::function<QPoint(const QSize& frame)>;

// Puts the frame where the target says for the frame size the window has now.
void moveFrameFor(QWidget* window, const FrameTarget& target) {
    moveFrameTo(window, target(windowFrameGeometry(window).size()));
}

// Watches a window from its showing (or from now, when it is shown but not framed yet) until
// the window manager has framed it, and puts the frame where it was asked for with the margins
// the frame really has.
class FramePlacer : public QObject {
public:
    FramePlacer(QWidget* window, FrameTarget target, const QWidget* owner)
        : QObject(window), window_(window), owner_(owner), target_(std::move(target)) {
        setObjectName(kPlacerName);
        window->installEventFilter(this);
        if (window->isVisible())
            startChecking();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_)
            return false;
        if (event->type() == QEvent::Show && !timer_) {
            startChecking();
        } else if (event->type() == QEvent::Move && timer_) {
            QTimer::singleShot(0, this, [this] { check(); });
        } else if (event->type() == QEvent::Hide) {
            deleteLater();
        }
        return false;
    }

private:
    // A window manager frames a window soon after it is mapped; without one the window has no
    // margins and stays where it was put.
    void startChecking() {
        timer_ = new QTimer(this);
        timer_->setInterval(20);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { check(); });
        timer_->start();
        started_.start();
    }

    void check() {
        if (!window_ || !window_->isVisible() || started_.elapsed() > kGiveUpMs) {
            deleteLater();
            return;
        }
        if (marginsOf(window_).isNull())
            return;
        const QRect frame = windowFrameGeometry(window_);
        const QPoint target =
            frameInsideScreens(QRect(target_(frame.size()), frame.size())).topLeft();
        if (frame.topLeft() != target)
            moveFrameFor(window_, target_);
        // Framed and in place, and so is the owner: the window is left alone from now on.
        else if (ownerSettled(owner_))
            deleteLater();
    }

    // A window still not framed after this long has no window manager to frame it.
    static constexpr qint64 kGiveUpMs = 4000;

    QPointer<QWidget> window_;
    QPointer<const QWidget> owner_;
    FrameTarget target_;
    QTimer* timer_ = nullptr;
    QElapsedTimer started_;
};

// Puts the frame where the target says, and again once the window manager has framed the
// window (and the owner the target depends on) when it has not yet.
void placeFrameBy(QWidget* window, const FrameTarget& target, const QWidget* owner = nullptr) {
    // The newest place asked for is the one kept.
    for (QObject* placer : window->findChildren<QObject*>(kPlacerName, Qt::FindDirectChildrenOnly))
        delete placer;
    moveFrameFor(window, target);
    if (!window->isVisible() || marginsOf(window).isNull() || !ownerSettled(owner))
        new FramePlacer(window, target, owner);
}

QRect globalRectOf(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint()), widget->size());
}

// The drawing areas the main window shows, and of them the perspective view's (empty when it
// is not shown), on the screen.
struct ShownViews {
    QRect all;
    QRect perspective;
    std::vector<QRect> plans;
};

ShownViews shownViewsOf(const QWidget* owner) {
    ShownViews views;
    CommonHost* host = commonHost();
    if (!host || host->hostWidget() != owner)
        return views;
    for (int view = 0; view < 4; ++view) {
        const QWidget* area = host->drawArea(view);
        if (!area || !area->isVisible() || area->size().isEmpty())
            continue;
        const QRect rect = globalRectOf(area);
        views.all = views.all.united(rect);
        if (view == 3)
            views.perspective = rect;
        else
            views.plans.push_back(rect);
    }
    return views;
}

// No room beside the owner: over the owner's views below its menu and tool bars, at a corner of
// the views or at the top of a plan view (a larger window then goes on beyond the owner), where
// it covers the least of the perspective view; else over the owner's right edge below its bars.
QPoint placeOverViews(const QWidget* owner, const QSize& frame) {
    const ShownViews views = shownViewsOf(owner);
    if (views.all.isEmpty()) {
        const auto* main = qobject_cast<const QMainWindow*>(owner);
        const QRect ownerFrame = windowFrameGeometry(owner);
        return QPoint(ownerFrame.right() + 1 - frame.width(),
                      main && main->centralWidget()
                          ? main->centralWidget()->mapToGlobal(QPoint()).y()
                          : owner->geometry().top());
    }
    const QRect& all = views.all;
    std::vector<QPoint> corners = {
        {all.right() + 1 - frame.width(), all.top()},
        {all.right() + 1 - frame.width(), all.bottom() + 1 - frame.height()},
        {all.left(), all.top()},
        {all.left(), all.bottom() + 1 - frame.height()},
    };
    for (const QRect& plan : views.plans) {
        corners.push_back(plan.topLeft());
        corners.push_back({plan.right() + 1 - frame.width(), plan.top()});
    }
    QPoint best = corners[0];
    long long least = LLONG_MAX;
    for (const QPoint& corner : corners) {
        // Never above the views, where the bars are.
        const QPoint place(corner.x(), std::max(corner.y(), all.top()));
        const long long covered =
            overlap(frameInsideScreens(QRect(place, frame)), views.perspective);
        if (covered < least) {
            least = covered;
            best = place;
        }
    }
    return best;
}

} // namespace

namespace {

// The available area of the screen that holds the most of the frame, else of the one nearest to
// it; empty without screens.
QRect screenAreaFor(const QRect& frame) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return QRect();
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
    return best->availableGeometry();
}

} // namespace

QRect frameInsideScreens(const QRect& frame) {
    const QRect area = screenAreaFor(frame);
    if (area.isEmpty())
        return frame;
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
    if (window)
        placeFrameBy(window, [frameTopLeft](const QSize&) { return frameTopLeft; });
}

int widthForTitle(const QWidget* window) {
    // Room beside a title for the window manager's icon and buttons on the title bar.
    constexpr int kTitleBarButtons = 120;
    if (!window)
        return 0;
    int width = window->fontMetrics().horizontalAdvance(window->windowTitle()) + kTitleBarButtons;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        width = std::min(width, screen->availableGeometry().width() * 3 / 4);
    return width;
}

void hideWhileAsking(QWidget* window, const std::function<void()>& ask) {
    const QPointer<QWidget> kept(window);
    const QRect place = window ? window->geometry() : QRect();
    if (window)
        window->hide();
    ask();
    if (!kept)
        return;
    kept->show();
    kept->raise();
    // A window manager maps the window again where it first put it, not where the user moved
    // it since: once mapped, it is put back where it stood.
    constexpr qint64 kMapWaitMs = 4000;
    auto* timer = new QTimer(kept);
    timer->setInterval(20);
    const auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(timer, &QTimer::timeout, kept, [kept, timer, waited, place] {
        const QWindow* handle = kept->windowHandle();
        const bool mapped = handle && handle->isExposed() && !handle->frameMargins().isNull();
        // Without a window manager there is no frame to wait for.
        if (!mapped && waited->elapsed() < kMapWaitMs)
            return;
        if (mapped && kept->isVisible() && kept->geometry() != place)
            kept->setGeometry(place);
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

void placeBesideWindow(QWidget* window, const QWidget* owner) {
    if (!window || !owner)
        return;
    const QPointer<const QWidget> watched(owner);
    const FrameTarget beside = [watched](const QSize& frame) {
        if (!watched)
            return QPoint();
        const QRect ownerFrame = windowFrameGeometry(watched);
        const QScreen* screen =
            watched->screen() ? watched->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : ownerFrame;
        if (ownerFrame.right() + frame.width() <= area.right())
            return QPoint(ownerFrame.right() + 1, ownerFrame.top());
        if (ownerFrame.left() - frame.width() >= area.left())
            return QPoint(ownerFrame.left() - frame.width(), ownerFrame.top());
        return placeOverViews(watched, frame);
    };
    placeFrameBy(window, beside, owner);
}

void keepFrameOnScreen(QWidget* window) {
    if (!window)
        return;
    // The frame around the inside where it is, taken again once the window manager has framed
    // the window: only a frame reaching off the screens moves.
    const QPointer<QWidget> kept(window);
    placeFrameBy(window, [kept](const QSize&) {
        return kept ? windowFrameGeometry(kept).topLeft() : QPoint();
    });
}

void centreOverOwner(QWidget* dialog, const QWidget* owner) {
    if (!dialog || !owner)
        return;
    const QPointer<const QWidget> watched(owner);
    const FrameTarget centred = [watched](const QSize& frame) {
        QRect over = watched ? windowFrameGeometry(watched) : QRect();
        // An owner on no screen (its stored place on a screen since removed) has the dialog
        // centred on the screen nearest to it.
        if (!QGuiApplication::screenAt(over.center()))
            over = screenAreaFor(over);
        return over.center() - QPoint(frame.width() / 2, frame.height() / 2);
    };
    placeFrameBy(dialog, centred, owner);
}

void centreOnScreen(QWidget* window) {
    if (!window)
        return;
    placeFrameBy(window, [window](const QSize& frame) {
        const QScreen* screen =
            window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), frame);
        return area.center() - QPoint(frame.width() / 2, frame.height() / 2);
    });
}
