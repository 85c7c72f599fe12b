/*
 * Runs other programs in two ways: a waited run blocks its caller in a local event loop, while a
 * linked file is started detached and forgotten. The waited run counts its depth and calls the
 * hooks at the outer edges, so the hooks must be set before the first wait to take effect. A
 * linked file goes through three stages in order, executable, registered command, desktop, and the
 * first that applies ends the search.
 */
#include "runprogram.h"

#include "edition.h"
#include "messagebox.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"

#include "vendra.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <optional>

namespace {

// Waits can nest, since the event loop of one may start another; the begin hook runs only on the
// step from 0 to 1 and the end hook only on the step back to 0.
int waitDepth = 0;
std::function<void()> waitBegin;
std::function<void()> waitEnd;

const QString kAssociationFailed =
    QStringLiteral("関連付けられたアプリケーションが起動できません。\n"
                   "環境設定のアプリケーションとの関連付けを確認してください。");

void showAssociationFailed() {
    showMessageBox(kAssociationFailed, QString::fromUtf8(currentEdition().productName),
                   QV_MB_OK | QV_MB_ICONWARNING);
}

// The command registered under RunObject for the extension: nullopt when there is no such
// value, an empty text when the value is there without a program (the extension was deleted
// from the table, so it must not fall back to the desktop's application).
std::optional<QString> registeredCommand(const QString& extension) {
    if (extension.isEmpty())
        return std::nullopt;
    Qvi_RegSetDefaultRoot(1);
    EngineString keyName{std::string_view("RunObject")};
    if (Qvi_RegCheckKey(keyName.ref()) != 0)
        return std::nullopt;
    RegKeyHandle key("RunObject");
    EngineString valueName(extension);
    if (key.handle() == 0 || Qvi_RegCheckValue(key.handle(), valueName.ref()) != 0)
        return std::nullopt;
    EngineString value;
    // A value that exists but cannot be read counts as one without a program, so the caller
    // reports the association instead of asking the desktop.
    if (Qvi_RegGetValueString(key.handle(), valueName.ref(), value.ref()) != 0)
        return QString();
    return value.text().trimmed();
}

} // namespace

bool programRunning() {
    return waitDepth > 0;
}

void setProgramWaitHooks(std::function<void()> begin, std::function<void()> end) {
    waitBegin = std::move(begin);
    waitEnd = std::move(end);
}

bool Qvb_RunProgramAndWait(const QString& program, const QStringList& arguments) {
    QProcess process;
    const QString folder = productSettings().ProgramDir();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        process.setWorkingDirectory(folder);
    // The program learns which edition started it: a wizard offers that edition's settings.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QV_HOST_PRODUCT"),
                       QString::number(currentEdition().productCode));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // An error may also arrive while the program still runs; the loop ends only when no process is
    // left, as after a failed start, which sends no finished signal.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError) {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    if (++waitDepth == 1 && waitBegin)
        waitBegin();
    process.start(program, arguments);
    const bool started = process.waitForStarted(-1);
    // A short program may have ended already; its quit would then have come before exec and been
    // lost, leaving the loop waiting forever.
    if (started && process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Reached after a failed start too, so the count and the hooks stay balanced.
    if (--waitDepth == 0 && waitEnd)
        waitEnd();
    return started;
}

bool Qvb_CanOpenFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

QString linkedFileExtension(const QString& path) {
    // "plan.tar.gz" gives ".gz"; ".rc" gives nothing, as its only dot is the first character.
    for (qsizetype i = path.size() - 1; i >= 1; --i)
        if (path[i] == u'.')
            return path.mid(i);
    return {};
}

void Qvb_OpenLinkedFile(const QString& path) {
    const QFileInfo info(path);
    const QString fullPath = info.absoluteFilePath();
    // A scene names its linked files itself: a program among them runs only when the user
    // agrees, and never with arguments from the scene.
    if (info.isFile() && info.isExecutable()) {
        // The second button, No, is the default, so a stray Enter starts nothing.
        const int32_t answer =
            showMessageBox(QStringLiteral("次のプログラムを実行しますか？\n") + fullPath,
                           QString::fromUtf8(currentEdition().productName),
                           QV_MB_YESNO | QV_MB_ICONQUESTION | QV_MB_DEFBUTTON2);
        if (answer == QV_IDYES)
            QProcess::startDetached(fullPath, {}, info.absolutePath());
        // Leaves after a No as well, or the refused program would go on to the association stages.
        return;
    }
    if (const std::optional<QString> command = registeredCommand(linkedFileExtension(path))) {
        // Quotes keep a path with spaces together: "/opt/my viewer/view" -r becomes the program
        // and one argument, and the file is added behind them.
        QStringList arguments = QProcess::splitCommand(*command);
        if (arguments.isEmpty()) {
            showAssociationFailed();
            return;
        }
        const QString program = arguments.takeFirst();
        arguments << fullPath;
        if (!QProcess::startDetached(program, arguments))
            showAssociationFailed();
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fullPath)))
        showAssociationFailed();
}
