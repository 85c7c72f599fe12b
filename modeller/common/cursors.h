// Pointer pictures of the modeller: cursor files in the picture folder, found without regard to
// the case of their names (callers ask for "Zoomin.ico" and "zoomin.ico" alike, and one picture
// serves both on a file system that tells them apart).
#pragma once

#include <QCursor>
#include <QString>

// The path of the file of that name in the folder, matched exactly first, then without regard
// to case; empty when there is none.
QString findFileNoCase(const QString& folder, const QString& name);

// The pointer of a cursor or icon file (a path whose name is matched without regard to case);
// the arrow when the file is missing or unreadable. The hot spot is the picture's centre.
QCursor loadCursorFile(const QString& path);
