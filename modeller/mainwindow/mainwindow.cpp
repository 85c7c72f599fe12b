#include "mainwindow.h"

#include "appearance/palettestrip.h"
#include "common/mainstate.h"
#include "editcommands.h"
#include "handover.h"
#include "mouseinput.h"
#include "openningform.h"
#include "parttreecommand.h"
#include "viewcommands.h"

#include "common/autosave.h"
#include "common/commandhelp.h"
#include "common/dialogkeys.h"
#include "common/edition.h"
#include "common/messagebox.h"
#include "common/recentfiles.h"
#include "common/runprogram.h"
#include "common/statuspanels.h"
#include "parts/levwindowform.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"

#include "programicon.h"
#include "vendra.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSessionManager>

namespace {

// While a modal dialog is open a handed-over file waits; it is tried again this often.
constexpr int kHandOverRetryMs = 200;

// Paths of 50 characters or more keep their first three characters and their tail from the
// first separator at or after 30 characters before the end.
QString titleFilePart(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("新規");
    const qsizetype length = path.size();
    if (length < 50)
        return path;
    const qsizetype separator = path.indexOf(u'/', length - 31);
    const QString tail =
        separator >= 0 && separator < length - 1 ? path.mid(separator) : path.right(1);
    return path.left(3) + QStringLiteral("...") + tail;
}

} // namespace

QString mainWindowTitle(const QString& productName, const QString& scenePath, int16_t sceneModified,
                        int16_t runOption) {
    QString title = productName + QStringLiteral("  －［") + titleFilePart(scenePath);
    title +=
        sceneModified == 1 && runOption == 0 ? QStringLiteral("（変更）］") : QStringLiteral("］");
    if (runOption == 1)
        title += QStringLiteral(" ＜ウォークスルー専用モード＞");
    else if (runOption == 2)
        title += QStringLiteral(" ＜ウォークスルー起動モード＞");
    return title;
}

namespace {
MainWindow* theMainWindow = nullptr;
} // namespace

MainWindow* MainWindow::current() {
    return theMainWindow;
}

MainWindow::MainWindow(HandOverServer* handOver) : handOver_(handOver) {
    setObjectName(QStringLiteral("MainWindow"));
    theMainWindow = this;
    setViewAreaHost(this);
    setCommonHost(this);
    setShapesHost(this);
    setPartsHost(this);
    setWalkHost(this);
    setFilesHost(this);
    const Edition& edition = currentEdition();
    qvInstallProgramIcon(editionPicture(edition.windowIcon, productSettings()));
    buildWidgets();
    buildMenus();
    buildToolbars();
    installCommandHandlers();
    installEditCommands(*this);
    installPartTreeCommand(*this);
    setCommandHelpCheckLookup([this](const char* name) { return itemChecked(name); });
    buildDrawAreas();
    DrawAreaInput::of(this);
    installViewCommands(*this);
    // The window previews every key (the drawing areas' too) before the focused control.
    qApp->installEventFilter(this);
    keepModalWindowsShown();

    redrawTimer_.setObjectName(QStringLiteral("RedrawTimer"));
    redrawTimer_.setSingleShot(true);
    connect(&redrawTimer_, &QTimer::timeout, this, &MainWindow::RedrawTimer_Timer);
    mainTimer_.setObjectName(QStringLiteral("MainTimer"));
    mainTimer_.setTimerType(Qt::PreciseTimer);
    connect(&mainTimer_, &QTimer::timeout, this, &MainWindow::MainTimer_Timer);
    handOverRetry_.setSingleShot(true);
    handOverRetry_.setInterval(kHandOverRetryMs);
    connect(&handOverRetry_, &QTimer::timeout, this, &MainWindow::processHandOvers);

    setProgramWaitHooks([this] { holdForProgramRun(true); }, [this] { holdForProgramRun(false); });
    Form_Load();
    // The end of the desktop session runs the shut-down like the close box.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::commitData);
    // So does an end request from outside (the task manager's end, SIGTERM).
    watchTermination();

    if (handOver_) {
        connect(handOver_, &HandOverServer::requestReceived, this, &MainWindow::takeHandOvers);
        QTimer::singleShot(0, this, &MainWindow::takeHandOvers);
    }
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    // The palette strip filters the events of the window's widgets and asks the window about
    // them: from here on the widgets are hidden and deleted by a window that is no longer one.
    if (paletteStrip_)
        paletteStrip_->windowGoing();
    setProgramWaitHooks({}, {});
    setCommandHelpCheckLookup({});
    setMainStatusBar(nullptr);
    // Only the shut-down marks a normal end: a window that goes any other way leaves
    // SystemAbend 1, and the next start offers the autosaves.
    if (viewAreaHost() == this)
        setViewAreaHost(nullptr);
    // The engine lets go of the areas' contexts before their surfaces go.
    if (engineStarted_)
        Qvi_TerminateDraw();
    for (QWidget*& area : areas_) {
        delete area;
        area = nullptr;
    }
    surfaces_ = {};
    if (engineStarted_)
        Qvi_Terminate();
    // What the shut-down ended, a later start begins anew.
    EngineEnded = false;
    if (theMainWindow == this)
        theMainWindow = nullptr;
    if (commonHost() == this)
        setCommonHost(nullptr);
    if (shapesHost() == this)
        setShapesHost(nullptr);
    if (partsHost() == this)
        setPartsHost(nullptr);
    if (walkHost() == this)
        setWalkHost(nullptr);
    if (filesHost() == this)
        setFilesHost(nullptr);
}

void MainWindow::updateTitle() {
    // The mark is this run's start mode; the stored option is for the files dropped later.
    setWindowTitle(mainWindowTitle(QString::fromUtf8(currentEdition().productName), ScenePath,
                                   SceneModified, StartMode));
}

void MainWindow::Mai_OpenNamedFile(const QString& path, int16_t autosave) {
    const QString file = trimBlanks(path);
    QFile probe(file);
    if (!QFileInfo(file).isFile() || !probe.open(QIODevice::ReadOnly)) {
        showMessageBox(QStringLiteral("ファイル [") + file + QStringLiteral("] は存在しません"),
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONWARNING);
        return;
    }
    probe.close();
    openSceneByPath(file, autosave);
    if (PartTreeShown && Lev_WindowForm::current())
        Lev_WindowForm::current()->Qvb_FormInit();
}

void MainWindow::Mai_ReceiveHandOver(const QString& path) {
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (isWalkingMode(InteractionMode)) {
        showMessageBox(QStringLiteral("ウォークスルー中はファイル操作はできません"),
                       QString::fromUtf8(currentEdition().productTitle), QV_MB_OK);
        return;
    }
    if (!path.isEmpty())
        Mai_OpenNamedFile(path, 0);
}

void MainWindow::takeHandOvers() {
    if (handOver_)
        pendingHandOvers_ += handOver_->takeRequests();
    processHandOvers();
}

// One file at a time, and none while a modal dialog is open (a dialog of the modeller, or the
// question of an earlier hand-over): the rest waits and is tried again when the dialog is gone.
void MainWindow::processHandOvers() {
    if (receiving_)
        return;
    while (!pendingHandOvers_.isEmpty()) {
        if (QApplication::activeModalWidget() || programRunning()) {
            handOverRetry_.start();
            return;
        }
        const QString path = pendingHandOvers_.takeFirst();
        receiving_ = true;
        Mai_ReceiveHandOver(path);
        receiving_ = false;
    }
}
