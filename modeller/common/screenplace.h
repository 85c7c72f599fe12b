// Keeping windows on the screen: a frame (title bar included) inside the available area of its
// screen, and a dialog centred over the window that owns it.
#pragma once

#include <QRect>

class QWidget;

// The frame moved, and cut where it is larger, so that it lies inside the area.
QRect keptInside(QRect frame, const QRect& area);
// Moves a top-level window so that its frame lies inside the available area of the screen it
// is mostly on (a stored place on a screen since removed comes back onto the primary one).
// Before the window manager has framed it, the owner's frame margins stand in for its own.
void keepFrameOnScreen(QWidget* window, const QWidget* owner = nullptr);
// Centres a dialog over its owner's frame, then keeps its frame on the screen.
void centreOverOwner(QWidget* dialog, const QWidget* owner);
