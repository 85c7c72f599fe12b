#include "filmrecording.h"

#include "exportcommands.h"
#include "filehelpers.h"
#include "fileshost.h"
#include "filmcompression.h"

#include "common/commandhelp.h"
#include "common/commonhost.h"
#include "common/filecopies.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "files/etcfileform.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"
#include "walk/cameracontrol.h"

#include "splitctrl.h"
#include "vendra.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Watches the keyboard while the film is recorded: Esc ends it, other input is held back so
// that nothing changes the scene between frames.
class EscapeWatch : public QObject {
public:
    EscapeWatch() { qApp->installEventFilter(this); }
    ~EscapeWatch() override { qApp->removeEventFilter(this); }
    bool pressed = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                pressed = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
};

// The perspective view's frame as the engine's frame hand-over takes it (bottom row first).
bool putViewFrame() {
    ViewAreaHost* host = viewAreaHost();
    if (!host)
        return false;
    const QImage frame = host->canvas(3).convertToFormat(QImage::Format_RGBA8888).mirrored();
    if (frame.isNull())
        return false;
    std::vector<uint8_t> rows(size_t(frame.width()) * frame.height() * 4);
    for (int y = 0; y < frame.height(); ++y)
        std::memcpy(rows.data() + size_t(y) * frame.width() * 4, frame.constScanLine(y),
                    size_t(frame.width()) * 4);
    return qvPutFrameRgba(frame.width(), frame.height(), rows.data()) == 0;
}

// What the command changes on the window, put back at its end.
struct WindowState {
    int16_t palette = 0;
    int16_t splitMode = 4;
    QRect geometry;
    Qt::WindowStates states;
    short crossX = 0, crossY = 0;
    bool resized = false;
};

// Lets the window system and the pending layouts finish until the splitter keeps its size.
void settleLayout(CommonHost& window) {
    QSize last;
    int unchanged = 0;
    QDeadlineTimer deadline(2000);
    while (unchanged < 3 && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        const QSize now = window.splitter()->size();
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
    }
}

// Puts the perspective area at the film's frame size while the window keeps changing under it:
// the window system applies a rearrangement in its own time (on a busy machine it may come
// while the compression is chosen, or between frames), and every frame of a film has the size
// of the first.
void holdFilmSize(CommonHost& window, FilesHost& files, const QSize& size) {
    ViewAreaHost* host = viewAreaHost();
    for (int attempt = 0; host && host->areaSize(3) != size && attempt < 3; ++attempt) {
        files.setPerspectiveAreaSize(int16_t(size.width()), int16_t(size.height()));
        settleLayout(window);
    }
}

void restoreWindow(CommonHost& window, FilesHost& files, const WindowState& saved) {
    // The palette first: the splitter's size changes with it, and the crossing must be set on
    // the splitter's final size.
    files.setPalettePosition(saved.palette);
    window.layOutWindow();
    if (!saved.resized)
        return;
    QWidget& frame = *window.hostWidget();
    CSplitCtrl* split = window.splitter();
    files.setSplitMode(saved.splitMode);
    split->SetDispMode(saved.splitMode == 4 || saved.splitMode == 5);
    split->SetDispModeEx(saved.splitMode == 4 ? 4 : saved.splitMode == 5 ? 2 : 1);
    for (int view = 0; view < 4; ++view)
        window.drawArea(view)->setVisible(saved.splitMode >= 4 || view == saved.splitMode);
    frame.setWindowState(saved.states);
    if (!(saved.states & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        frame.setGeometry(saved.geometry);
    }
    // The window system sizes the window in its own time; the crossing waits for it.
    settleLayout(window);
    window.layOutWindow();
    split->SetCrossX(saved.crossX);
    split->SetCrossY(saved.crossY);
    window.updateLayoutMenus();
    window.Mai_LayoutViews();
}

} // namespace

int32_t lastFilmFrame(float startTime, float endTime, int32_t rate) {
    return int32_t(std::nearbyint(double(endTime - startTime) * rate));
}

void AVIOutputMenu_Click(CommonHost& window, FilesHost& files) {
    QWidget& frame = *window.hostWidget();
    ViewAreaHost* host = viewAreaHost();
    if (!Qvb_IsViewShown(3) || !host) {
        showMessageBox(QStringLiteral("パース図が表示されていないのでビデオ出力できません。"),
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONERROR);
        return;
    }
    Qvb_ApplyUiState(UiMode::VideoOutput);
    Qvb_ShowCommandHelp(QStringLiteral("AviOutput"));
    Mdl_DeselectAll();

    // What of the window is not drawing area, and the largest frame the screen allows.
    const QSize area = host->areaSize(3);
    const QSize fixed = frame.frameGeometry().size() - window.splitter()->size();
    const QRect screen = frame.screen() ? frame.screen()->availableGeometry() : QRect();
    AviChoices choices;
    choices.maxWidth = int16_t(std::max(0, screen.width() - fixed.width()));
    choices.maxHeight = int16_t(std::max(0, screen.height() - fixed.height()));
    choices.width = int16_t(area.width());
    choices.height = int16_t(area.height());
    for (;;) {
        if (Etc_FileForm::AviFileInput(choices) != 1) {
            Qvb_ApplyUiState(UiMode::Viewing);
            return;
        }
        if (mayReplaceFile(choices.path))
            break;
    }

    const int16_t axes = AxisDisplay;
    AxisDisplay = 0;
    WindowState saved;
    saved.palette = files.palettePosition();
    Viw_SaveCurrentView();
    const QSize filmSize(choices.width, choices.height);
    if (filmSize != area) {
        // Kept before the palette goes: the splitter grows without it and scales its crossing.
        saved.resized = true;
        saved.splitMode = window.splitMode();
        saved.geometry = frame.geometry();
        saved.states = frame.windowState();
        saved.crossX = window.splitter()->CrossX();
        saved.crossY = window.splitter()->CrossY();
        files.setPalettePosition(0);
        window.layOutWindow();
        files.setPerspectiveAreaSize(choices.width, choices.height);
        settleLayout(window);
        holdFilmSize(window, files, filmSize);
    }

    // The film goes to a name of its own beside the target and replaces it only when whole.
    const QString target = choices.path;
    const QString work = QFileInfo(target).absolutePath() + QStringLiteral("/~tlravi.avi");
    removeQuietly(work);
    qvSetCompressionHook(&askFilmCompression, nullptr);
    Qvb_RedrawView(3);
    bool recorded = false;
    EngineString workName(work);
    if (putViewFrame() && Qvi_InitAVIRecording(workName.ref(), 0, choices.fps) == 0) {
        const int32_t frames = lastFilmFrame(choices.startTime, choices.endTime, choices.fps);
        Qvi_SetupPathAction(choices.pathIndex);
        bool failed = false;
        // The watch holds back every key and press: it ends with the loop, before any box
        // asks for one.
        std::optional<EscapeWatch> escape(std::in_place);
        for (int32_t i = 0; i <= frames; ++i) {
            Qvb_SetStatusMessage(QStringLiteral("ビデオ出力中 [") + target + QStringLiteral("] ") +
                                 QString::number(i) + u'/' + QString::number(frames) +
                                 QStringLiteral("フレーム   (ESC で中断)"));
            double t = choices.startTime + double(i) / choices.fps;
            Qvi_SetDisplayTime(&t);
            Vector3 eye{}, direction{};
            float fov = 0, bank = 0, distance = 0;
            Qvi_GetViewByTime(choices.pathIndex, t, &eye, &direction, &fov, &bank, &distance);
            EngineString name(QStringLiteral("現在の視点"));
            Qvi_SetView(0, 0, &eye, &direction, &fov, &bank, &distance, name.ref());
            if (i == 0) {
                Qvi_CheckProfile(0, 1);
                Qvi_StopAction(0);
            }
            Qvi_CheckSensor(CurrentLayerPart, &eye, i == 0 ? 1 : 0);
            Qvi_DealWithPathAction(choices.pathIndex, t);
            if (saved.resized)
                holdFilmSize(window, files, filmSize);
            Qvb_RedrawView(3);
            if (!putViewFrame() || Qvi_WriteAVIFrame(0, i) != 0) {
                failed = true;
                break;
            }
            QApplication::processEvents();
            if (escape->pressed)
                break;
        }
        escape.reset();
        const bool closed = Qvi_TerminateAVIRecording() == 0;
        // A film that lost a frame is no film: the old target stays.
        recorded = !failed && closed && QFileInfo(work).isFile();
        if (recorded)
            recorded = replaceUserFileWith(target, work);
        if (recorded)
            showMessageBox(QStringLiteral("ビデオ出力が終了しました。"), QStringLiteral("確認"),
                           QV_MB_OK | QV_MB_ICONINFORMATION);
        else
            showMessageBox(QStringLiteral("「") + target +
                               QStringLiteral("」を保存できませんでした。"),
                           productTitle(), QV_MB_OK | QV_MB_ICONERROR);
    } else {
        Qvi_TerminateAVIRecording();
    }
    qvSetCompressionHook(nullptr, nullptr);
    removeQuietly(work);
    AxisDisplay = axes;
    Qvb_SetStatusMessage(QStringLiteral("ビデオ出力が終了しました。"));
    qvClearFrame();
    Qvi_StopAction(0);
    Viw_RestoreCurrentView();
    restoreWindow(window, files, saved);
    Qvb_ApplyUiState(UiMode::Viewing);
    Qvb_RedrawView(3);
}

void installFilmCommand(CommonHost& window, FilesHost& files) {
    window.setMenuHandler(QStringLiteral("AVIOutputMenu"),
                          [&window, &files](int) { AVIOutputMenu_Click(window, files); });
}
