/*
 * Each function passes its arguments unchanged to the CommonHost, fetched anew at every call, so
 * callers need no check for a main window.
 */
#include "viewmenus.h"

#include "commonhost.h"

void Mai_FixedViewChange(int index) {
    if (CommonHost* window = commonHost())
        window->fixedViewChange(index);
}

void Mai_ChooseViewName(const QComboBox* combo, int entry) {
    if (CommonHost* window = commonHost())
        window->chooseViewName(combo, entry);
}

void Mai_ViewPointToMenu() {
    if (CommonHost* window = commonHost())
        window->viewPointToMenu();
}

void Mai_SyncDisplayMenus() {
    if (CommonHost* window = commonHost())
        window->syncDisplayMenus();
}
