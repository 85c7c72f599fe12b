// The icons that windows carry on the X display, read back from the server as a task bar or a
// window switcher reads them (the _NET_WM_ICON property), and the top-level windows a process
// shows there.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

namespace qvdesktop {

// Every picture of the window's icon property in the order written; empty when it has none.
std::vector<QImage> windowIcons(uint32_t window);

// The shown top-level windows (children of the root window) that carry the process id.
std::vector<uint32_t> shownTopLevelWindowsOf(int pid);

// The window's title (_NET_WM_NAME).
QString windowTitle(uint32_t window);

// What keeps the window's icon from being the picture: empty when its largest icon is the
// picture, pixel for pixel.
QString iconMismatch(uint32_t window, const QImage& picture);

} // namespace qvdesktop
