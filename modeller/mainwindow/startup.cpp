#include "startup.h"

#include "application.h"
#include "handover.h"
#include "common/mainstate.h"
#include "mainwindow.h"
#include "openningform.h"

#include "common/commandline.h"
#include "common/edition.h"
#include "common/messagebox.h"
#include "common/qvregistclass.h"

#include "vendra.h"
#include "qtlanguage.h"

#include <QApplication>
#include <QFileInfo>
#include <memory>

QString handOverPathOf(const QString& filePath) {
    const QFileInfo file(filePath);
    return !filePath.isEmpty() && file.isFile() ? file.absoluteFilePath() : QString();
}

int runModeller(int argc, char** argv) {
    ModellerApplication app(argc, argv);
    qvInstallQtTranslation(app);
    const Edition& edition = currentEdition();
    const QString program = QString::fromLatin1(edition.programName);
    QApplication::setApplicationName(program);
    QApplication::setDesktopFileName(program);
    installEngineMessageBoxes();

    QvRegistClass& settings = productSettings();
    settings.setProductCode(edition.productCode);
    Qvi_RegSetDefaultRoot(1);

    // A start file that is no scene file ends the start before anything is shown or handed over.
    Qvb_SplitCommandLine(QApplication::arguments().mid(1), StartSwitch, StartFilePath);
    if (!StartFilePath.isEmpty() && !isSceneFileName(StartFilePath))
        return 0;

    // A running modeller that acknowledges the file takes it; otherwise this start is the first
    // and answers the later ones. The switch of a later start stays with that start.
    auto handOver = std::make_unique<HandOverServer>();
    {
        StartLock lock(program);
        const QString socket = handOverSocketPath(program);
        if (sendHandOver(socket, handOverPathOf(StartFilePath)) == HandOverAnswer::Delivered)
            return 0;
        handOver->listen(socket);
    }

    auto* splash = new OpenningForm(edition, settings);
    ScreenBitsPerPixel = splash->screenBitsPerPixel();
    if (ScreenBitsPerPixel < 16 &&
        !confirmLowColourStart(QString::fromUtf8(edition.productTitle))) {
        delete splash;
        return 0;
    }
    splash->showCentred();

    // The main window's load handler shows it and closes the splash, which may be gone by now.
    MainWindow window(handOver.get());
    window.show();
    if (OpenningForm* open = OpenningForm::current())
        open->close();
    return app.exec();
}
