// The timeline pictures of the schedule editor: a white picture of frame cells whose marks are
// boxes drawn by XOR, so that drawing a mark twice takes it away, and the time ruler above them.
// On white the pens show as: cursor (0, 0, 255) yellow, items (0, 255, 255) red, the dragged
// item (0, 255, 0) magenta, action spans (255, 0, 255) green, the preview marker white black.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

inline const QColor kCursorPen(0, 0, 255);
inline const QColor kItemPen(0, 255, 255);
inline const QColor kDragPen(0, 255, 0);
inline const QColor kSpanPen(255, 0, 255);
inline const QColor kMarkerPen(255, 255, 255);

class TimelinePicture : public QWidget {
    Q_OBJECT
public:
    TimelinePicture(const QString& name, QWidget* parent);

    // The picture as it is on the screen.
    const QImage& image() const { return image_; }
    void clear(const QColor& background = Qt::white);
    // A mark of one cell at (x, y): from there to (x + w - 2, y + h - 2), by XOR.
    void xorBox(int x, int y, int w, int h, const QColor& pen);
    // The black grid: vertical lines at k x cell - 1, horizontal ones at k x row - 1 (a cell or a
    // row of 0 draws none of that kind).
    void gridLines(int cell, int row);
    void text(int x, int y, const QString& text);

    // What the editor does on the picture's events; empty ones do nothing.
    std::function<void()> repaint;
    std::function<void(QMouseEvent*)> pressed, moved, released, doubleClicked;
    std::function<bool(QKeyEvent*)> keyPressed;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QImage image_;
};
