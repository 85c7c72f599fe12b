#include "programicon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

void qvInstallProgramIcon(const QPixmap& picture) {
    if (picture.isNull())
        return;
    QIcon icon;
    const int largest = qMax(picture.width(), picture.height());
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        if (size < largest)
            icon.addPixmap(
                picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon.addPixmap(picture);
    QGuiApplication::setWindowIcon(icon);
}
