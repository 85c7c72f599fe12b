// harthwick: the house-preparation wizard. The modeller starts it with the script path and the
// parameter path as the first two arguments, each taken whole (a path may hold blanks).
#include "houseforms.h"

#include "dialogs/arguments.h"
#include "programicon.h"
#include "qtlanguage.h"

#include <QApplication>
#include <QPixmap>

int main(int argc, char** argv) {
    const std::string script = argc > 1 ? qvdialog::argumentPath(argv[1]) : std::string();
    const std::string parameter = argc > 2 ? qvdialog::argumentPath(argv[2]) : std::string();
    QApplication app(argc, argv);
    qvInstallQtTranslation(app);
    qvInstallProgramIcon(QPixmap(QStringLiteral(":/pictures/harthwick.png")));
    QApplication::setApplicationName(QString::fromUtf8(kHouseTitle));
    QApplication::setQuitOnLastWindowClosed(false);
    HouseWizard wizard(script, parameter, [] { QApplication::quit(); });
    wizard.start();
    return app.exec();
}
