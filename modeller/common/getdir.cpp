/*
 * Asks for a folder through Qt's directory dialog, unless an installed hook answers in its place;
 * cancelling the dialog returns 0 and leaves folder unchanged.
 */
#include "getdir.h"

#include <QApplication>
#include <QFileDialog>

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
    const QString chosen =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString(), start);
    if (chosen.isEmpty())
        return 0;
    folder = chosen;
    return 1;
}
