/*
 * Passes requests on to the installed main window, and does nothing without one.
 */
#include "commonhost.h"

#include "mainstate.h"

QWidget* mainWindowWidget() {
    CommonHost* host = commonHost();
    return host ? host->hostWidget() : nullptr;
}

void SceneModifiedFlag::sceneModifiedChanged() {
    if (CommonHost* host = commonHost())
        host->updateTitle();
}
