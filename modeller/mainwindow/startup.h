// The start of the modeller: product settings, command line, single instance, screen depth,
// splash, and the main window.
#pragma once

#include <QString>

// The path a later start hands over: the absolute path of an existing file, or empty (the
// running modeller has another current folder, and a missing file is not its business).
QString handOverPathOf(const QString& filePath);

// The program: runs until the main window closes; 0 also when the start hands its file over
// or refuses to start.
int runModeller(int argc, char** argv);
