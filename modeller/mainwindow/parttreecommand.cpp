/*
 * Registers the handler behind the menu item: it sets PartTreeShown before asking Lev_WindowForm
 * for its window, then reapplies the current mode. The window's deletion hangs on the main
 * window's destroyed signal.
 */
#include "parttreecommand.h"

#include "mainwindow.h"

#include "common/commandhelp.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "parts/levwindowform.h"

void installPartTreeCommand(MainWindow& window) {
    window.setCommandHandler(QStringLiteral("PartsLevelViewMenu"), [&window](int) {
        Qvb_ShowCommandHelp(QStringLiteral("PartsLevelView"));
        PartTreeShown = true;
        Lev_WindowForm* form = Lev_WindowForm::showWindow();
        window.addToolWindow(form, [] { return PartTreeShown; });
        Qvb_ApplyUiState(InteractionMode);
    });
    QObject::connect(&window, &QObject::destroyed, [] { delete Lev_WindowForm::current(); });
}
