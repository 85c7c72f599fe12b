// Where the modeller's windows are put: always by their frame (title bar and border included),
// so that a place read from a window and given back to it lands the window where it was, and
// never so that a frame reaches beyond the available area of a screen (task bars and panels
// left out).
#pragma once

#include <QPoint>
#include <QRect>
#include <functional>

class QWidget;

// The frame moved, and cut where it is larger, so that it lies wholly inside the available
// area of the screen that holds the most of it; a frame on no screen goes to the nearest one.
QRect frameInsideScreens(const QRect& frame);

// The window's frame as the window manager shows it: its inside with the frame margins around
// it. Before the window is first shown the margins are those of its owner's frame (the window
// manager decorates the modeller's windows alike), or none.
QRect windowFrameGeometry(const QWidget* window);

// Puts the window's frame at the top left given, kept wholly on a screen. A window that is not
// shown yet is put there again once it is, when the window manager has given it its frame.
void placeWindowFrame(QWidget* window, const QPoint& frameTopLeft);

// The width a window needs for the window manager to show its whole title beside the title
// bar's icon and buttons, at most three quarters of its screen's width.
int widthForTitle(const QWidget* window);

// Hides the window while `ask` runs (a dialog that asks in its place) and shows it again raised
// where it stood: the window manager would otherwise map it anew where it first put it.
void hideWhileAsking(QWidget* window, const std::function<void()>& ask);

// The first place of a tool window that opens without one of its own: beside its owner's frame
// (right of it, else left of it), else over the main window's views below its menu and tool
// bars where it covers the least of the perspective view, wholly on a screen.
void placeBesideWindow(QWidget* window, const QWidget* owner);

// Keeps a shown window's frame wholly on a screen (a stored place on a screen since removed
// comes back onto one).
void keepFrameOnScreen(QWidget* window);

// Centres a dialog's frame over its owner's frame (an owner on no screen: over the nearest
// screen), kept wholly on a screen.
void centreOverOwner(QWidget* dialog, const QWidget* owner);

// Centres a window's frame on the available area of its screen: a first start.
void centreOnScreen(QWidget* window);
