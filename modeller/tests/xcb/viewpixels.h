// What a drawing area of the main window shows, read back from its OpenGL surface, and the
// pixels in which two such frames differ.
#pragma once

#include "mainwindow/mainwindow.h"

#include "surfacewindow.h"

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace viewpixels {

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

// Pixels whose channels differ by more than the tolerance.
inline int differingPixels(const QImage& a, const QImage& b, int tolerance = 2) {
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance ||
                std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    return count;
}

} // namespace viewpixels
