#include "autosave.h"

#include "enginetext.h"
#include "qvregistclass.h"
#include "recentfiles.h"
#include "regsettings.h"
#include "statuspanels.h"

#include "mainstate.h"
#include "mainwindowhost.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Only a file that an autosave made is ever deleted, whatever the settings name.
bool isAutoSaveFile(const QString& path, const QString& folder) {
    const QFileInfo info(path);
    return !folder.isEmpty() && info.fileName().startsWith(QStringLiteral("~qztmp")) &&
           QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QDir(folder).absolutePath());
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

QString autoSaveFileName(const QString& folder, const QDateTime& when) {
    return folder + QStringLiteral("~qztmp") + QString::number(dateSerial(when.date())) +
           QString::number(QTime(0, 0).secsTo(when.time()));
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
    // The installation folder is read-only; the autosaves live with the user's data.
    const QString folder = productSettings().userDataDir();
    const QDateTime now = modellerNow();
    const QString date = autoSaveDateText(now.date());
    const QString time = autoSaveTimeText(now.time());
    const QString file = autoSaveFileName(folder, now);
    int32_t result = -1;
    if (!folder.isEmpty()) {
        EngineString name(file);
        EngineString comment(autoSaveComment(now));
        result = Qvi_SaveFile(0, name.ref(), comment.ref(), 0, 3);
    }
    if (result < 0) {
        QApplication::restoreOverrideCursor();
        return false;
    }

    MainWindowHost* window = mainWindowHost();
    auto entry = [window](int n) {
        return window ? window->item(QStringLiteral("AutoSaveFile"), n) : nullptr;
    };
    {
        RegKeyHandle files("Files");
        const int32_t key = files.handle();
        for (int n = 2; n >= 0; --n) {
            const QString digit = QString::number(n), next = QString::number(n + 1);
            QString oldDate;
            if (!readRegTextTrimmed(key, QStringLiteral("AutoSaveDate") + digit, oldDate))
                continue;
            QString oldTime, oldFile;
            readRegTextTrimmed(key, QStringLiteral("AutoSaveTime") + digit, oldTime);
            readRegTextTrimmed(key, QStringLiteral("AutoSaveFile") + digit, oldFile);
            if (n == 2) {
                if (isAutoSaveFile(oldFile, folder) && oldFile != file)
                    QFile::remove(oldFile);
                continue;
            }
            writeRegText(key, QStringLiteral("AutoSaveDate") + next, oldDate);
            writeRegText(key, QStringLiteral("AutoSaveTime") + next, oldTime);
            writeRegText(key, QStringLiteral("AutoSaveFile") + next, oldFile);
            if (QAction* from = entry(n); from && entry(n + 1)) {
                entry(n + 1)->setText(from->text());
                entry(n + 1)->setVisible(from->isVisible());
            }
        }
        if (QAction* newest = entry(0))
            newest->setVisible(false);
        if (window && entry(2) && !entry(2)->isVisible())
            if (QAction* separator = window->item(QStringLiteral("separator14")))
                separator->setVisible(false);
        writeRegText(key, QStringLiteral("AutoSaveDate0"), date);
        writeRegText(key, QStringLiteral("AutoSaveTime0"), time);
        writeRegText(key, QStringLiteral("AutoSaveFile0"), file);
    }
    AutoSaveMinutes = 0;
    AutoSavePending = 0;
    QApplication::restoreOverrideCursor();
    Qvb_SetStatusMessage(QStringLiteral("自動保存しました[") + date + u' ' + time + u']');
    return true;
}

void Qvb_CountAutoSaveMinute() {
    if (InteractionMode == 15 || InteractionMode == 17 || AutoSaveInterval == 0)
        return;
    ++AutoSaveMinutes;
    if (AutoSaveMinutes < AutoSaveInterval)
        return;
    AutoSavePending = 1;
    if (AutoSaveExecTiming == 0)
        Qvb_AutoSaveScene();
}
