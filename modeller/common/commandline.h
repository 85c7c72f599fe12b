// The modeller's command line: an optional scene file and the switches "/v" (walk-through only)
// and "/w" (start walking). Paths begin with '/' here, so a switch is only an argument of its
// own that is exactly "/v" or "/w" (either case), never a '/' inside a path.
#pragma once

#include <QString>
#include <QStringList>

// The arguments (without the program name) split into the switch ("/v", "/W", ..., empty when
// none; the first switch counts) and the file path: the other arguments joined by one blank, as
// they came (a path with blanks given unquoted arrives in pieces).
void Qvb_SplitCommandLine(const QStringList& arguments, QString& switchText, QString& filePath);

// Whether the path names a scene file by its extension: ".qzm" or ".hsd" in any case. Both
// editions take both.
bool isSceneFileName(const QString& path);
