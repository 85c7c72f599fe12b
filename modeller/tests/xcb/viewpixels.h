// What a drawing area of the main window shows, read back from its OpenGL surface (compare two
// with modellertest::differingPixels), and the waits until the areas are on the screen to show it.
#pragma once

#include "modellertest.h"

#include "common/redraw.h"
#include "mainwindow/mainwindow.h"

#include "surfacewindow.h"

#include <QImage>
#include <cstdint>
#include <vector>

namespace viewpixels {

// The areas' surfaces on the screen, each at its area's size. A surface takes a new size only
// once the X server has answered its resize, which on a busy machine comes well after the area
// was laid out: a frame drawn before then has the old size.
inline bool areasThere(MainWindow& window, const std::vector<int>& views) {
    for (int v : views) {
        const QWindow* surface = window.surface(v);
        if (!surface->isExposed() || surface->size() != window.drawArea(v)->size())
            return false;
    }
    return true;
}

inline bool areasOnScreen(MainWindow& window, const std::vector<int>& views = {0, 1, 2, 3}) {
    return modellertest::waitUntil([&] { return areasThere(window, views); });
}

// The views drawn (Qvb_RedrawViews) into surfaces on the screen. An area shown afresh, by a
// layout or by a draw after the window moved, reads as exposed until the X server's word of its
// unmapping comes in; a draw in the while after that finds it off the screen and leaves the old
// frame. So it is drawn again until one draw finds every area there and leaves frames of their
// sizes.
inline bool drawnOnScreen(MainWindow& window, const std::vector<int>& views = {0, 1, 2, 3}) {
    return modellertest::waitUntil([&] {
        if (!areasThere(window, views))
            return false;
        Qvb_RedrawViews();
        if (!areasThere(window, views))
            return false;
        for (int v : views) {
            int32_t w = 0, h = 0;
            if (qvGetSurfaceSize(window.surfaceHandle(v), &w, &h) != 0 ||
                QSize(w, h) != window.drawArea(v)->size())
                return false;
        }
        return true;
    });
}

// The window shown and made the active one, with its four areas on the screen.
inline bool shownAndActive(MainWindow& window) {
    window.show();
    window.activateWindow();
    return areasOnScreen(window) &&
           modellertest::waitUntil([&] { return window.isActiveWindow(); });
}

// The frame an area shows, read back from its surface (top row first).
inline QImage screenOf(MainWindow& window, int view) {
    const int32_t handle = window.surfaceHandle(view);
    int32_t w = 0, h = 0;
    if (qvGetSurfaceSize(handle, &w, &h) != 0 || w <= 0 || h <= 0)
        return QImage();
    std::vector<uint8_t> rgba(std::size_t(w) * h * 4);
    if (qvReadSurfacePixels(handle, rgba.data(), int32_t(rgba.size())) != w * h * 4)
        return QImage();
    return QImage(rgba.data(), w, h, w * 4, QImage::Format_RGBA8888)
        .mirrored()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace viewpixels
