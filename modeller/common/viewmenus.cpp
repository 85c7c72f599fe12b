#include "viewmenus.h"

#include "mainwindowhost.h"

void Mai_FixedViewChange(int index) {
    if (MainWindowHost* window = mainWindowHost())
        window->fixedViewChange(index);
}

void Mai_ChooseViewName(const QComboBox* combo, int entry) {
    if (MainWindowHost* window = mainWindowHost())
        window->chooseViewName(combo, entry);
}

void Mai_ViewPointToMenu() {
    if (MainWindowHost* window = mainWindowHost())
        window->viewPointToMenu();
}

void Mai_SyncDisplayMenus() {
    if (MainWindowHost* window = mainWindowHost())
        window->syncDisplayMenus();
}
