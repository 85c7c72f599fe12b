// update: shows the update message ("update.txt" of the current folder, or the file named by
// the only argument) and, when the user confirms, runs the extractor of the current folder.
#include "mainfrm.h"
#include "qtlanguage.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv) {
    const QString messageFile = argc > 1 ? QFile::decodeName(argv[1]) : QString();
    QApplication app(argc, argv);
    qvInstallQtTranslation(app);
    TForm1 form(messageFile);
    form.show();
    return app.exec();
}
