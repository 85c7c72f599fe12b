// The one shut-down of the modeller: the end command, the window's close box and the end of the
// desktop session all ask to save or to confirm, then the engine ends, the run is marked as
// ended normally, the window, view and palette settings go back to the registry, the private
// temporary folder goes and the closing sound plays out. An end request from outside the window
// (SIGTERM: the desktop's task manager, `kill`) asks the same as the close box.
#include "mainwindow.h"

#include "common/mainstate.h"

#include "common/autosave.h"
#include "common/commandhelp.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/runrecords.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"

#include "runtime/runtime.h"
#include "splitctrl.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTabBar>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void writeLong(int32_t key, const char* name, int32_t value) {
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(key, valueName.ref(), value);
}

// A crossing percentage is written only when it moved by more than one percent (a missing value
// always counts as moved), so that rounding never creeps the bars along from run to run.
void writeCrossing(int32_t key, const char* name, int32_t percent) {
    EngineString valueName{std::string_view(name)};
    int32_t stored = 0;
    const bool present = Qvi_RegCheckValue(key, valueName.ref()) == 0 &&
                         Qvi_RegGetValueLong(key, valueName.ref(), &stored) == 0;
    if (!present || std::abs(stored - percent) > 1)
        Qvi_RegSetValueLong(key, valueName.ref(), percent);
}

int32_t percentOf(int part, int whole) {
    return whole > 0 ? int32_t(std::lround(double(part) / double(whole) * 100.0)) : 0;
}

// ---- The end request from outside ----------------------------------------------------------
// A signal handler may call no Qt and take no lock: it only writes a byte into a pipe, and the
// event loop reads the pipe and asks the main window, as the close box does.
int terminationPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
    errno = saved;
}

class TerminationWatch : public QObject {
public:
    explicit TerminationWatch(QObject* parent) : QObject(parent) {
        if (::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        notifier_ = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &TerminationWatch::requested);
        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed_ = ::sigaction(SIGTERM, &action, &previous_) == 0;
    }
    ~TerminationWatch() override {
        if (installed_)
            ::sigaction(SIGTERM, &previous_, nullptr);
        delete notifier_;
        for (int& fd : terminationPipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
    void requested() {
        // Several signals before the loop came round are one request.
        char bytes[64];
        while (::read(terminationPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (MainWindow* window = MainWindow::current()) {
            window->terminationRequested();
            return;
        }
        // No window to ask: the signal ends the program as it would without this watch.
        ::sigaction(SIGTERM, &previous_, nullptr);
        installed_ = false;
        std::raise(SIGTERM);
    }

    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_ = {};
    bool installed_ = false;
};

} // namespace

void MainWindow::watchTermination() {
    // One watch for the process, whichever main window is current when a request comes.
    static TerminationWatch* watch = nullptr;
    if (!watch) {
        watch = new TerminationWatch(qApp);
        QObject::connect(watch, &QObject::destroyed, [] { watch = nullptr; });
    }
}

void MainWindow::terminationRequested() {
    // As the close box: a modal window (a question, a dialog) holds the main window and answers
    // first, and a locked File menu refuses the end; otherwise the end command asks.
    if (shutDown_ || QApplication::activeModalWidget())
        return;
    if (menu(QStringLiteral("FileMenu"))->menuAction()->isEnabled())
        QuitMenu_Click();
}

QString closingSoundName(const QDate& date) {
    const int64_t day = QDate(1899, 12, 30).daysTo(date);
    return day % 2 == 0 ? QStringLiteral("close1.wav") : QStringLiteral("close2.wav");
}

void MainWindow::removeTempFolder() {
    // The whole of this program's own folder goes, and no other program's.
    qvruntime::removeProgramFolder();
}

bool MainWindow::QuitMenu_Click() {
    Qvb_ShowCommandHelp(QStringLiteral("Quit"));
    const bool emptyScene = Qvi_GetChildPartsNum(0) == 0 && Qvi_GetPartsModelIndex(0) == -1;
    if (SceneModified < 1 || emptyScene) {
        const int32_t answer =
            showMessageBox(QStringLiteral("終了します。よろしいですか？"), QStringLiteral("確認"),
                           QV_MB_YESNO | QV_MB_ICONWARNING | kDefaultButton2);
        if (answer != QV_IDYES) {
            Qvb_RedrawViews();
            return false;
        }
    } else {
        const int32_t answer =
            showMessageBox(QStringLiteral("終了する前に変更を保存しますか？"),
                           QStringLiteral("保存確認"), kYesNoCancel | QV_MB_ICONWARNING);
        if (answer == QV_IDCANCEL) {
            Qvb_RedrawViews();
            return false;
        }
        if (answer == QV_IDYES) {
            // The thumbnail is the perspective view: a layout without it gets the four views.
            if (!Qvb_IsViewShown(3)) {
                SplitMode = 4;
                split_->SetDispMode(true);
                split_->SetCrossPoint(50, 50);
                Mai_LayoutViews();
            }
            if (isMinimized())
                setWindowState(windowState() & ~Qt::WindowMinimized);
            if (Mai_WriteQzFile(1) == -1)
                return false;
        }
    }
    // Saved, or let go at the question: a recovered scene no longer needs its autosaves.
    modellerRun().settleRecovery();
    shutDown();
    return true;
}

void MainWindow::closeToolWindows() {
    std::vector<QPointer<QWidget>> open;
    for (const ToolWindow& tool : toolWindows_)
        open.push_back(tool.window);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && window->windowType() != Qt::Desktop &&
            std::find(open.begin(), open.end(), window) == open.end())
            open.push_back(window);
    for (auto window = open.rbegin(); window != open.rend(); ++window)
        if (!window->isNull() && (*window)->isVisible())
            (*window)->close();
}

void MainWindow::shutDown() {
    // The end of the event loop closes every window still shown, and their closing asks the
    // engine: they close while it still answers.
    closeToolWindows();
    if (engineStarted_)
        Qvi_Terminate();
    EngineEnded = true;
    {
        RegKeyHandle environment("Environment");
        const int32_t key = environment.handle();
        // Another run still running, or one that ended abnormally since this one started and
        // is not yet offered, keeps the mark.
        writeLong(key, "SystemAbend", Qvb_EndAutoSaveRun() ? 0 : 1);
        const QRect placement =
            windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)
                ? RememberedPlacement
                : geometry();
        writeLong(key, "MainWindowTop", placement.top());
        writeLong(key, "MainWindowLeft", placement.left());
        writeLong(key, "MainWindowWidth", placement.width());
        writeLong(key, "MainWindowHeight", placement.height());
        writeLong(key, "WindowState", isMaximized() ? 2 : 0);
        writeCrossing(key, "SplitCrossX", percentOf(split_->CrossX(), split_->width()));
        writeCrossing(key, "SplitCrossY", percentOf(split_->CrossY(), split_->height()));
        writeLong(key, "SplitMode", SplitMode);
        writeLong(key, "PartsDispMode", PartsDispMode);
    }
    {
        palette_.type = tabStrip1_ ? tabStrip1_->currentIndex() + 1 : palette_.type;
        RegKeyHandle paletteKey("Palette");
        const int32_t key = paletteKey.handle();
        writeLong(key, "DefaultPaletteType", palette_.type);
        writeLong(key, "DefaultPaletteColCfg0", palette_.colourTarget);
        writeLong(key, "DefaultPaletteTexCfg0", palette_.textureTarget);
        writeLong(key, "DefaultPaletteTexCfg1", palette_.textureAxis);
        writeLong(key, "DefaultPaletteTexCfg2", palette_.textureMethod);
        writeLong(key, "DefaultPaletteMdlCfg0", palette_.partsFileKind);
        writeLong(key, "DefaultDXFFace", palette_.dxfFace);
        writeLong(key, "DefaultDXFPoly", palette_.dxfPoly);
        writeLong(key, "DefaultDXFMesh", palette_.dxfMesh);
        writeLong(key, "DefaultDXFUnit", palette_.dxfUnit);
    }
    const QString sound = productSettings().InstallDir() + closingSoundName(modellerNow().date());
    removeTempFolder();
    QFile probe(sound);
    if (!productSettings().InstallDir().isEmpty() && probe.open(QIODevice::ReadOnly)) {
        probe.close();
        EngineString name(sound);
        Qvi_PlaySound(name.ref(), 1);
        playedClosingSound = sound;
    }
    if (engineStarted_)
        Qvi_TerminateDraw();
    engineStarted_ = false;
    shutDown_ = true;
    close();
    QApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (shutDown_) {
        event->accept();
        return;
    }
    // A locked File menu (walking, a modal operation) refuses every close.
    const QAction* fileMenu = menu(QStringLiteral("FileMenu"))->menuAction();
    if (!fileMenu->isEnabled() || !QuitMenu_Click())
        event->ignore();
    else
        event->accept();
}

void MainWindow::commitData(QSessionManager& manager) {
    const QAction* fileMenu = menu(QStringLiteral("FileMenu"))->menuAction();
    const bool ended = fileMenu->isEnabled() && manager.allowsInteraction() && QuitMenu_Click();
    if (!ended)
        manager.cancel();
    else
        manager.release();
}
