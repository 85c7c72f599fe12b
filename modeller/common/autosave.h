// The periodic autosave of a modified scene in three generations, and the modeller's clock.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// One autosave step: nothing unless the scene is modified and an autosave is pending. The
// scene goes without a thumbnail into the per-user data folder; the generations move down in
// the key Files and the oldest file goes. A failed save changes nothing and stays pending.
// True when the scene was saved.
bool Qvb_AutoSaveScene();

// The main timer's minute outside walk-through and recording: at AutoSaveInterval minutes the
// autosave becomes pending and, with AutoSaveExecTiming 0, runs at once.
void Qvb_CountAutoSaveMinute();

// The name and comment of an autosave made at that moment in the folder (with a trailing '/').
QString autoSaveFileName(const QString& folder, const QDateTime& when);
QString autoSaveComment(const QDateTime& when);
// Today's date and the present time as the settings keep them.
QString autoSaveDateText(const QDate& date);
QString autoSaveTimeText(const QTime& time);

// The present moment; tests set their own clock (an empty one brings back the system's).
QDateTime modellerNow();
void setModellerClock(std::function<QDateTime()> clock);
