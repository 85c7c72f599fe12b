// What a drawing area of the main window shows, read back from its OpenGL surface (compare two
// with modellertest::differingPixels).
#pragma once

#include "mainwindow/mainwindow.h"

#include "surfacewindow.h"

#include <QImage>
#include <cstdint>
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

} // namespace viewpixels
