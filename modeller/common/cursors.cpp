/*
 * Finds a picture file by name whatever its case and makes a mouse pointer of it. loadCursorFile
 * splits its path into folder and name for findFileNoCase and falls back to the arrow when no file
 * is found or the picture cannot be read.
 */
#include "cursors.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

QString findFileNoCase(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (name.isEmpty() || !dir.exists())
        return QString();
    // Tried before the folder is listed, so that of two files differing only in case the one asked
    // for wins.
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

QCursor loadCursorFile(const QString& path) {
    const QFileInfo info(path);
    const QString found = findFileNoCase(info.path(), info.fileName());
    if (found.isEmpty())
        return QCursor(Qt::ArrowCursor);
    const QPixmap picture(found);
    if (picture.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(picture, picture.width() / 2, picture.height() / 2);
}
