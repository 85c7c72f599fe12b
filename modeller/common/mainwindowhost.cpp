/*
 * Keeps the one pointer to the installed main window, without owning it; null until one is set.
 */
#include "mainwindowhost.h"

namespace {
MainWindowHost* theHost = nullptr;
} // namespace

void setMainWindowHost(MainWindowHost* host) {
    theHost = host;
}

MainWindowHost* mainWindowHost() {
    return theHost;
}

CommonHost* commonHost() {
    return theHost;
}

QWidget* mainWindowWidget() {
    return theHost ? theHost->hostWidget() : nullptr;
}
