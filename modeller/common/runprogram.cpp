#include "common/runprogram.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QWidget>

bool Qvb_RunProgramAndWait(const QString& program, const QStringList& arguments,
                              const QString& folder) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The windows stay painted while the program runs, but take no input.
    QWidget* window = QApplication::activeWindow();
    const bool wasEnabled = window && window->isEnabled();
    if (window)
        window->setEnabled(false);
    process.start();
    const bool started = process.waitForStarted(-1);
    // Paint events go on while the program runs; input waits until it has ended.
    while (started && process.state() != QProcess::NotRunning && !process.waitForFinished(30))
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 30);
    if (window && wasEnabled)
        window->setEnabled(true);
    return started;
}
