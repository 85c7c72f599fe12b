/*
 * Asks the installed hook for a folder, or without one opens the folder dialog, starting at home
 * when no start is given.
 */
#include "getdir.h"
#include "folderdialogs.h"

#include <QApplication>
#include <QDir>

namespace {
GetDirHook& hook() {
    static GetDirHook h;
    return h;
}
} // namespace

void setGetDirHook(GetDirHook h) {
    hook() = std::move(h);
}

int16_t GetDir(QString& folder, const QString& start, int16_t driveLock) {
    (void)driveLock;
    if (hook())
        return hook()(folder, start);
    // A local copy, because the dialog overwrites its argument even after Cancel.
    QString chosen = start.isEmpty() ? QDir::homePath() : start;
    if (DirSelectForm::GetDir(QApplication::activeWindow(), chosen, 0) != 1)
        return 0;
    folder = chosen;
    return 1;
}
