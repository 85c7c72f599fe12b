// The periodic autosave of a modified scene in three generations, and the modeller's clock.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// How many autosaves of runs that ended without their shut-down the File menu can offer
// (entries AutoSaveFile 0 to 8: three runs of three generations).
constexpr int kAutoSaveEntries = 9;

// One autosave step: nothing unless the scene is modified and an autosave is pending. The
// scene goes without a thumbnail into the per-user data folder (mode 600 there), under a name of
// this run's; this run's generations move down in its record (runrecords.h) and its oldest file
// goes; other runs' autosaves are never touched. A failed save (the engine has said why) changes
// nothing, clears the status message and, like a successful one, leaves the next try to the
// next interval. True when the scene was saved.
bool Qvb_AutoSaveScene();

// The normal end of this run's autosaves: its generations become the key Files's AutoSaveFile,
// AutoSaveDate and AutoSaveTime 0 to 2 (the files those named before go), the runs it took over
// go with their autosaves, and its record goes. True when no other run's record is left, so
// that the run may be stored as the last one and as ended normally.
bool Qvb_EndAutoSaveRun();

// The main timer's minute outside walk-through and recording: at AutoSaveInterval minutes the
// autosave becomes pending and, with AutoSaveExecTiming 0, runs at once.
void Qvb_CountAutoSaveMinute();

// The main timer's minute in milliseconds (a test may make it shorter).
int modellerMinuteMs();

// The name and comment of an autosave made at that moment in the folder (with a trailing '/') by
// the run of that tag ("~qztmp", the date serial, the seconds since midnight, '-' and the tag).
QString autoSaveFileName(const QString& folder, const QDateTime& when, const QString& runTag);
QString autoSaveComment(const QDateTime& when);
// Today's date and the present time as the settings keep them.
QString autoSaveDateText(const QDate& date);
QString autoSaveTimeText(const QTime& time);

// The present moment; tests set their own clock (an empty one brings back the system's).
QDateTime modellerNow();
void setModellerClock(std::function<QDateTime()> clock);
