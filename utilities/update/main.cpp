// update: shows the update message ("update.txt" of the current folder, or the file named by
// the only argument) and, when the user confirms, runs the extractor of the current folder.
// Exit codes: 0 stopped or updated, the extractor's own code when it failed, 1 when it could not
// be run.
#include "mainfrm.h"
#include "programicon.h"
#include "qtlanguage.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>

int main(int argc, char** argv) {
    const QString messageFile = argc > 1 ? QFile::decodeName(argv[1]) : QString();
    QApplication app(argc, argv);
    qvInstallQtTranslation(app);
    qvInstallProgramIcon(QPixmap(QStringLiteral(":/pictures/update.png")));
    // The program ends when the updater is done, not when its window closes: a message after the
    // window has closed must still be answered, and then the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    TForm1 form(messageFile);
    form.setEndHandler([](int code) { QCoreApplication::exit(code); });
    form.show();
    return app.exec();
}
