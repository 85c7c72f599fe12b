// The first place of a tool window that opens without one of its own: beside its owner's frame
// (right of it, else left, else over its right edge), wholly on the owner's screen.
#pragma once

class QWidget;

void placeBesideWindow(QWidget* window, const QWidget* owner);
