#include "startup.h"

#include "application.h"
#include "common/mainstate.h"
#include "handover.h"
#include "mainwindow.h"
#include "openningform.h"

#include "common/autosave.h"
#include "common/commandline.h"
#include "common/edition.h"
#include "common/messagebox.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"

#include "qtlanguage.h"
#include "vendra.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <memory>

QString handOverPathOf(const QString& filePath) {
    const QFileInfo file(filePath);
    return !filePath.isEmpty() && file.isFile() ? file.absoluteFilePath() : QString();
}

QString openingSoundName(const Edition& edition, const QDate& date) {
    const int64_t day = QDate(1899, 12, 30).daysTo(date);
    return edition.id == 1 && day % 2 != 0 ? QStringLiteral("open2.wav")
                                           : QStringLiteral("open1.wav");
}

QString playOpeningSound(const Edition& edition, QvRegistClass& settings) {
    const QString folder = settings.ProgramDir();
    if (folder.isEmpty())
        return {};
    const QString sound = folder + openingSoundName(edition, modellerNow().date());
    QFile probe(sound);
    if (!probe.open(QIODevice::ReadOnly))
        return {};
    probe.close();
    EngineString name(sound);
    return Qvi_PlaySound(name.ref(), 0) == 0 ? sound : QString();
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
    playOpeningSound(edition, settings);

    // The main window's load handler shows it and closes the splash, which may be gone by now.
    MainWindow window(handOver.get());
    window.show();
    if (OpenningForm* open = OpenningForm::current())
        open->close();
    return app.exec();
}
