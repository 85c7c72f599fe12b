#include "besidewindow.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void placeBesideWindow(QWidget* window, const QWidget* owner) {
    if (!window || !owner)
        return;
    const QRect ownerFrame = owner->frameGeometry();
    QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : ownerFrame;
    // The frame adds the title bar and the borders once the window manager has taken the
    // window; before that, the owner's own decoration stands in for it.
    // A window not sized by its code takes its layout's size when it is first shown.
    const QSize inner = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    const QSize decoration = owner->frameGeometry().size() - owner->geometry().size();
    const QSize frame = inner + decoration.expandedTo(QSize(0, 0));
    int left = ownerFrame.right() + 1;
    int top = ownerFrame.top();
    if (left + frame.width() > area.right() + 1)
        left = ownerFrame.left() - frame.width();
    if (left < area.left()) {
        // No room on either side: over the owner's right edge, below its menu and tool bars,
        // so that they stay in sight.
        left = area.right() + 1 - frame.width();
        const auto* main = qobject_cast<const QMainWindow*>(owner);
        // A title bar's height lower: a window manager may put the new frame's top where the
        // client was asked to be.
        top = (main && main->centralWidget() ? main->centralWidget()->mapToGlobal(QPoint()).y()
                                             : owner->geometry().top()) +
              decoration.height();
    }
    left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    window->move(left, top);
}
