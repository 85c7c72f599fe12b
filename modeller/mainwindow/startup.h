// The start of the modeller: product settings, command line, single instance, screen depth,
// splash, and the main window.
#pragma once

#include <QString>

class QDate;
class QvRegistClass;
struct Edition;

// The path a later start hands over: the absolute path of an existing file, or empty (the
// running modeller has another current folder, and a missing file is not its business).
QString handOverPathOf(const QString& filePath);

// The opening sound of the edition on that day: "open1.wav", and in the first edition
// "open2.wav" on the days whose number (days since 30 December 1899) is odd.
QString openingSoundName(const Edition& edition, const QDate& date);
// Starts today's opening sound of the edition from the program folder without waiting; the path
// of the sound started, empty when there was none to play (nothing is said either way).
QString playOpeningSound(const Edition& edition, QvRegistClass& settings);

// The program: runs until the main window closes; 0 also when the start hands its file over
// or refuses to start.
int runModeller(int argc, char** argv);
