// The image conversion shared by the two converter libraries: the source read with QImage and
// the target written under a temporary name, renamed only when complete. Paths are CP932.
#pragma once

#include "text/cp932.h"

#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <functional>

namespace qvconvert {

inline QString pathOf(const char* cp932) {
    return cp932 ? QString::fromStdString(qvtext::toUtf8(cp932)) : QString();
}

// 0 when the target was written; -1 when the source cannot be read or the target written.
inline int convertImage(const char* source, const char* target, const char* format,
                        const std::function<QImage(QImage)>& prepare) {
    const QString from = pathOf(source), to = pathOf(target);
    if (from.isEmpty() || to.isEmpty())
        return -1;
    QImage image(from);
    if (image.isNull())
        return -1;
    image = prepare(std::move(image));
    QSaveFile file(to);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, format))
        return -1;
    return file.commit() ? 0 : -1;
}

} // namespace qvconvert
