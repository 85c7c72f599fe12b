/*
 * Keeps a drawn picture in an off-screen image and shows it as a widget. The drawing methods paint
 * into image_ and call update(), after which paintEvent copies the image to the screen, so marks
 * stay until clear() or a resize. A resize starts a new white image, and the repaint callback then
 * has to draw the contents again. Mouse and key events go on to the owner's callbacks.
 */
#include "scheduletimeline.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TimelinePicture::TimelinePicture(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setFocusPolicy(Qt::ClickFocus);
    setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void TimelinePicture::clear(const QColor& background) {
    if (image_.size() != size() && !size().isEmpty())
        image_ = QImage(size(), QImage::Format_RGB32);
    image_.fill(background);
    update();
}

void TimelinePicture::xorBox(int x, int y, int w, int h, const QColor& pen) {
    QPainter painter(&image_);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Both corners are inclusive: at x 20 and w 10 the box fills columns 20 to 28 and leaves
    // column 29, where the grid line runs, untouched.
    painter.fillRect(QRect(QPoint(x, y), QPoint(x + w - 2, y + h - 2)), pen);
    update();
}

void TimelinePicture::gridLines(int cell, int row) {
    QPainter painter(&image_);
    painter.setPen(Qt::black);
    for (int k = 1; cell > 0 && k * cell <= image_.width(); ++k)
        painter.drawLine(k * cell - 1, 0, k * cell - 1, image_.height() - 1);
    for (int k = 1; row > 0 && k * row <= image_.height(); ++k)
        painter.drawLine(0, k * row - 1, image_.width() - 1, k * row - 1);
    update();
}

void TimelinePicture::text(int x, int y, const QString& text) {
    QPainter painter(&image_);
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
    update();
}

void TimelinePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void TimelinePicture::resizeEvent(QResizeEvent*) {
    if (size().isEmpty())
        return;
    image_ = QImage(size(), QImage::Format_RGB32);
    image_.fill(Qt::white);
    if (repaint)
        repaint();
}

void TimelinePicture::mousePressEvent(QMouseEvent* event) {
    if (pressed)
        pressed(event);
}

void TimelinePicture::mouseMoveEvent(QMouseEvent* event) {
    if (moved)
        moved(event);
}

void TimelinePicture::mouseReleaseEvent(QMouseEvent* event) {
    if (released)
        released(event);
}

void TimelinePicture::mouseDoubleClickEvent(QMouseEvent* event) {
    if (doubleClicked)
        doubleClicked(event);
}

void TimelinePicture::keyPressEvent(QKeyEvent* event) {
    // A key the callback does not take goes to QWidget, whose handler ignores it so that the
    // parent can have it.
    if (!keyPressed || !keyPressed(event))
        QWidget::keyPressEvent(event);
}
