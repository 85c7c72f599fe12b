#include "autosave.h"

#include "messagebox.h"
#include "recentfiles.h"
#include "runrecords.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"
#include "statuspanels.h"

#include "mainstate.h"

#include <QApplication>
#include <QFile>
#include <algorithm>

namespace {

std::function<QDateTime()>& clockSource() {
    static std::function<QDateTime()> source;
    return source;
}

// The date serial of the settings: days counted from 30 December 1899 (1 January 2000 is
// 36526).
int64_t dateSerial(const QDate& date) {
    return QDate(1899, 12, 30).daysTo(date);
}

void deleteRegValue(int32_t key, const QString& name) {
    EngineString valueName(name);
    Qvi_RegDeleteValue(key, valueName.ref());
}

bool namesFile(const QList<AutoSaveGeneration>& generations, const QString& file) {
    return std::any_of(generations.begin(), generations.end(),
                       [&](const AutoSaveGeneration& g) { return g.file == file; });
}

} // namespace

QDateTime modellerNow() {
    return clockSource() ? clockSource()() : QDateTime::currentDateTime();
}

void setModellerClock(std::function<QDateTime()> clock) {
    clockSource() = std::move(clock);
}

QString autoSaveDateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

QString autoSaveTimeText(const QTime& time) {
    return time.toString(QStringLiteral("H:mm:ss"));
}

QString autoSaveFileName(const QString& folder, const QDateTime& when, const QString& runTag) {
    return folder + QStringLiteral("~qztmp") + QString::number(dateSerial(when.date())) +
           QString::number(QTime(0, 0).secsTo(when.time())) + u'-' + runTag;
}

QString autoSaveComment(const QDateTime& when) {
    return QStringLiteral("自動保存ファイル  (") + autoSaveDateText(when.date()) + u' ' +
           autoSaveTimeText(when.time()) + u')';
}

bool Qvb_AutoSaveScene() {
    if (SceneModified != 1 || AutoSavePending == 0)
        return false;
    Qvb_SetStatusMessage(QStringLiteral("自動保存中．．．しばらくお待ちください。"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Saved or not, the next try comes at the next interval: a save that fails (a full disk)
    // is told once by the engine's box, not again after every command.
    AutoSaveMinutes = 0;
    AutoSavePending = 0;
    // The installation folder is read-only; the autosaves live with the user's data.
    const QString folder = productSettings().userDataDir();
    ModellerRun& run = modellerRun();
    const QDateTime now = modellerNow();
    const QString date = autoSaveDateText(now.date());
    const QString time = autoSaveTimeText(now.time());
    // A run whose start could not mark it (a full or refused data folder) marks it now; the
    // runs that ended before are left to the next start, which offers them.
    if (folder.isEmpty() || !run.begin(folder, false)) {
        QApplication::restoreOverrideCursor();
        Qvb_SetStatusMessage(QString());
        showMessageBox(QStringLiteral("ファイルの書き込みに失敗しました。\n") +
                           (folder.isEmpty() ? QString() : run.problem()),
                       QString(), QV_MB_OK | QV_MB_ICONERROR);
        return false;
    }
    const QString file = autoSaveFileName(folder, now, run.tag());
    // The record names the new autosave before it is placed and keeps the oldest until it is
    // gone, so that a crash at any moment leaves every autosave there is named.
    const QList<AutoSaveGeneration> before = run.generations();
    QList<AutoSaveGeneration> generations = before;
    generations.prepend({date, time, file});
    run.setGenerations(generations);
    int32_t result = -1;
    {
        EngineString name(file);
        EngineString comment(autoSaveComment(now));
        result = Qvi_SaveFile(0, name.ref(), comment.ref(), 0, 3);
    }
    QApplication::restoreOverrideCursor();
    if (result < 0) {
        run.setGenerations(before);
        Qvb_SetStatusMessage(QString());
        return false;
    }
    crashPoint("autosave-placed");
    // The scene is the user's alone, whatever the mode of the file it came from.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    while (generations.size() > 3) {
        const AutoSaveGeneration oldest = generations.takeLast();
        if (isAutoSaveFile(oldest.file, folder) && !namesFile(generations, oldest.file))
            QFile::remove(oldest.file);
    }
    crashPoint("autosave-oldest-gone");
    run.setGenerations(generations);
    Qvb_SetStatusMessage(QStringLiteral("自動保存しました[") + date + u' ' + time + u']');
    return true;
}

bool Qvb_EndAutoSaveRun() {
    ModellerRun& run = modellerRun();
    const QList<AutoSaveGeneration> own = run.generations();
    if (!own.isEmpty()) {
        const QString folder = productSettings().userDataDir();
        RegKeyHandle files("Files");
        const int32_t key = files.handle();
        for (int n = 0; n < 3; ++n) {
            const QString digit = QString::number(n);
            QString stored;
            if (readRegTextTrimmed(key, QStringLiteral("AutoSaveFile") + digit, stored) &&
                isAutoSaveFile(stored, folder) && !namesFile(own, stored))
                QFile::remove(stored);
            const bool kept = n < own.size();
            for (const auto& [name, text] :
                 {std::pair{QStringLiteral("AutoSaveDate"), kept ? own[n].date : QString()},
                  std::pair{QStringLiteral("AutoSaveTime"), kept ? own[n].time : QString()},
                  std::pair{QStringLiteral("AutoSaveFile"), kept ? own[n].file : QString()}}) {
                if (kept)
                    writeRegText(key, name + digit, text);
                else
                    deleteRegValue(key, name + digit);
            }
        }
    }
    return run.end();
}

int modellerMinuteMs() {
    // A test makes the minutes short to watch many autosaves of a program it runs.
    const int shortened = qEnvironmentVariableIntValue("QV_TEST_MINUTE_MS");
    return shortened > 0 ? shortened : 60000;
}

void Qvb_CountAutoSaveMinute() {
    if (isSteeredWalk(InteractionMode) || AutoSaveInterval == 0)
        return;
    ++AutoSaveMinutes;
    if (AutoSaveMinutes < AutoSaveInterval)
        return;
    AutoSavePending = 1;
    if (AutoSaveExecTiming == 0)
        Qvb_AutoSaveScene();
}
