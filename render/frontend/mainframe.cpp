/*
 * Runs the render front-end's main window: it loads a scene or an intermediate result, starts,
 * pauses and resumes a run, and shows, saves or prints the picture. OpenRenderFile loads into doc_
 * and leads to StartRender for a render file, or to a paused run for a .qzr. From there the view's
 * worker renders while a 100 ms timer polls its counters, calls ShowProgress and notices the end.
 * renderState_, zRunning_ and doc_.unsavedKind steer which commands are enabled and what QuerySave
 * asks. The worker has to be ended before the image buffers and the tracer's objects are freed,
 * and updateCommands has to follow each change of state.
 */
#include "mainframe.h"

#include "calderin.h"
#include "lustrel.h"
#include "paths/paths.h"
#include "printpreviewdlg.h"
#include "renderconddlg.h"
#include "renderview.h"
#include "text/cp932.h"
#include "texturepathdlg.h"
#include "ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QScrollArea>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QUrl>
#include <QWindowStateChangeEvent>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <unistd.h>

namespace glimmoth {

namespace {

const QString kReady = QStringLiteral("ﾚﾃﾞｨ");
const QString kReading = QStringLiteral("ファイルから情報を取得しています。");
const QString kPreparing = QStringLiteral("準備計算中です。");
const QString kDone = QStringLiteral("完了。");
const QString kMemory = QStringLiteral("必要なメモリを確保できませんでした。");
const QString kUnreadable = QStringLiteral("そのファイルは読めません。");

// The messages of InitOne and of handing the settings to the tracer, by where they come.
enum class ErrorList { A, B, C, D };

// The list picks the wording for the place of failure: a bad file reads as a wrong path for B
// (with the path added) and C, and as an unreadable file for A and D. A code without a case of its
// own is shown as a number.
QString errorText(ErrorList list, int32_t code, const std::string& path) {
    switch (code) {
    case LUSTREL_ERR_MEMORY:
        return kMemory;
    case LUSTREL_ERR_FILE:
        if (list == ErrorList::B)
            return QStringLiteral("データファイルパスが不正です。\n") + fromCp932(path);
        if (list == ErrorList::C)
            return QStringLiteral("データファイルパスが不正です。");
        return kUnreadable;
    case LUSTREL_ERR_BITMAP:
        return list == ErrorList::A || list == ErrorList::C
                   ? QStringLiteral("テクスチャファイルパスが不正です。")
                   : QStringLiteral("テクスチャパスが不正です。");
    default:
        return QStringLiteral("エラー(%1)").arg(code);
    }
}

// A value outside 0 to 2 gives an empty text, so pane 1 goes blank instead of showing a wrong
// name.
QString shadingName(int32_t shading) {
    switch (shading) {
    case 0:
        return QStringLiteral("ﾌﾗｯﾄｼｪｰﾃﾞｨﾝｸﾞ");
    case 1:
        return QStringLiteral("ｸﾞｰﾛｼｪｰﾃﾞｨﾝｸﾞ");
    case 2:
        return QStringLiteral("ﾌｫﾝｼｪｰﾃﾞｨﾝｸﾞ");
    default:
        return {};
    }
}

QString orderName(int32_t order) {
    return order == 0 ? QStringLiteral("ﾌﾟﾛｸﾞﾚｯｼﾌﾞ") : QStringLiteral("ｼｰｹﾝｼｬﾙ");
}

// Takes whole seconds: 3725 gives 01:02:05. Hours do not wrap at a day, so 90000 gives 25:00:00.
QString clock(int64_t s) {
    return QString::asprintf("%02d:%02d:%02d", int(s / 3600), int((s / 60) % 60), int(s % 60));
}

// Tests the name only, without regard to case. With a dot only in a folder name, as in
// "a.b/scene", the part compared is ".b/scene" and the answer is false.
bool hasRenderExtension(const std::string& path) {
    const size_t dot = qvtext::findLast(path, '.');
    if (dot == std::string::npos)
        return false;
    const std::string ext = qvtext::toLowerAscii(path.substr(dot));
    return ext == ".qza" || ext == ".qzb" || ext == ".qzr";
}

// ok is false when the file cannot be opened or a read fails; bytes read before a failure are
// still returned, so callers must test ok first. An empty file is ok with no bytes.
std::vector<uint8_t> readWholeFile(const std::string& path, bool& ok) {
    std::vector<uint8_t> bytes;
    FILE* f = qvpath::openFile(path, "rb");
    ok = f != nullptr;
    if (!f)
        return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    ok = std::ferror(f) == 0;
    std::fclose(f);
    return bytes;
}

// The 14-byte file header of a BMP whose pixels start at `offset`.
void putFileHeader(std::vector<uint8_t>& out, uint32_t fileSize, uint32_t offset) {
    // Replaces whatever out held, so the header has to be put before the info block and the pixels
    // are appended.
    out = {'B', 'M'};
    // Lowest byte first, as BMP requires on any machine: 54 becomes 36 00 00 00 in hexadecimal.
    // Two letters and three such numbers make the 14 bytes.
    auto put32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out.push_back(uint8_t(v >> (8 * k)));
    };
    put32(fileSize);
    put32(0);
    put32(offset);
}

// The text form of the render file is opened as well as the binary one.
const char* kFileFilter = "ﾃﾞｰﾀﾌｧｲﾙ (*.qza;*.qzb),中間結果ﾌｧｲﾙ (*.qzr)|*.qza;*.qzb;*.qzr|"
                          "ﾃﾞｰﾀﾌｧｲﾙ (*.qza;*.qzb)|*.qza;*.qzb|中間結果ﾌｧｲﾙ (*.qzr)|*.qzr|"
                          "すべてのﾌｧｲﾙ　(*.*)|*.*||";

} // namespace

// The view has to exist before buildMenus and the later updateCommands, which reads its zoom, and
// the menus before updateCommands, which looks up their actions. A path from the command line is
// only noted here; timer10_ opens it once the event loop runs.
CMainFrame::CMainFrame(const QString& commandLinePath) {
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QString::fromUtf8(kTitle));
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    useDefaultPrinter(*printer_);
    scroll_ = new QScrollArea(this);
    view_ = new CRenderView(this, &doc_);
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(false);
    setCentralWidget(scroll_);
    buildMenus();
    buildStatusBar();
    resize(800, 600);

    // Runs for the window's whole life, not just during a run; closeEvent stops it.
    timer101_.setInterval(100);
    connect(&timer101_, &QTimer::timeout, this, [this] { onTimer101(); });
    timer101_.start();
    timer10_.setSingleShot(true);
    timer10_.setInterval(100);
    connect(&timer10_, &QTimer::timeout, this, [this] { OpenRenderFile(); });

    setAcceptDrops(true);
    if (!commandLinePath.isEmpty())
        AcceptPath(commandLinePath);
    updateCommands();
}

// The worker goes first because it uses the tracer's objects. After a normal close both calls come
// a second time, so they have to bear being repeated.
CMainFrame::~CMainFrame() {
    view_->EndWorker();
    FreeObjects();
}

// ---- Menus, tool bar, status bar ----------------------------------------------------------

void CMainFrame::buildMenus() {
    // A null key means no shortcut; a null run means the command is connected by hand after add.
    struct Item {
        int command;
        const char* caption;
        const char* key;
        void (CMainFrame::*run)();
    };
    // The key after the tab in a caption is only display text; setShortcut is what makes it work,
    // so the two must be kept alike. The action is filed under its command number, by which the
    // tables below and updateCommands find it.
    auto add = [this](QMenu* menu, const Item& item) {
        QAction* a = menu->addAction(QString::fromUtf8(item.caption));
        a->setObjectName(QString::number(item.command));
        if (item.key)
            a->setShortcut(QKeySequence(QString::fromLatin1(item.key)));
        if (item.run)
            connect(a, &QAction::triggered, this, item.run);
        actions_.insert(item.command, a);
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    add(file, {kCmdOpen, "ﾌｧｲﾙを開く(&O)...\tCtrl+O", "Ctrl+O", &CMainFrame::OpenRenderFile});
    // Ctrl+S runs the save the menu names; the document itself has nothing to save.
    add(file, {kCmdSaveIntermediate, "中間結果保存(&S)...\tCtrl+S", "Ctrl+S",
               &CMainFrame::SaveIntermediate});
    add(file, {kCmdSaveImage, "ｲﾒｰｼﾞ保存(&I)...", nullptr, &CMainFrame::SaveImage});
    file->addSeparator();
    add(file, {kCmdPrintSetup, "ﾌﾟﾘﾝﾀ設定(&R)...", nullptr, &CMainFrame::PrintSetup});
    add(file, {kCmdPrintPreview, "印刷ﾌﾟﾚﾋﾞｭｰ(&V)", nullptr, &CMainFrame::OpenPrintPreview});
    add(file, {kCmdPrint, "印刷(&P)...\tCtrl+P", "Ctrl+P", &CMainFrame::Print});
    file->addSeparator();
    add(file, {kCmdTextures, "ﾃｸｽﾁｬ設定(&T)...", nullptr, &CMainFrame::OpenTextureSettings});
    file->addSeparator();
    add(file, {kCmdExit, "Renderの終了(&Q)", nullptr, nullptr});
    // close() returns bool and belongs to the base widget, so it does not fit the type of
    // Item::run and needs a lambda.
    connect(actions_[kCmdExit], &QAction::triggered, this, [this] { close(); });
    QMenu* render = menuBar()->addMenu(QStringLiteral("ﾚﾝﾀﾞﾘﾝｸﾞ(&R)"));
    add(render, {kCmdStart, "開始(&B)\tCtrl+B", "Ctrl+B", &CMainFrame::StartRender});
    add(render, {kCmdPause, "中断(&I)\tCtrl+I", "Ctrl+I", &CMainFrame::PauseRender});
    add(render, {kCmdResume, "再開(&R)\tCtrl+R", "Ctrl+R", &CMainFrame::ResumeRender});
    QMenu* zoom = menuBar()->addMenu(QStringLiteral("ｽﾞｰﾑ(&Z)"));
    add(zoom, {kCmdZoomIn, "拡大(&I)", nullptr, &CMainFrame::ZoomIn});
    add(zoom, {kCmdZoomActual, "等倍(&E)", nullptr, &CMainFrame::ZoomActual});
    add(zoom, {kCmdZoomOut, "縮小(&O)", nullptr, &CMainFrame::ZoomOut});
    QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    add(help, {kCmdAbout, "ﾊﾞｰｼﾞｮﾝ情報(&A)...", nullptr, nullptr});
    connect(actions_[kCmdAbout], &QAction::triggered, this, [this] {
        showMessage(this,
                    QStringLiteral("Tolvane Render Version 1.03\nレンダリング フロントエンド"),
                    QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), QMessageBox::Information);
    });

    // Tool tips of the string table.
    const std::pair<int, const char*> tips[] = {{kCmdTextures, "ﾃｸｽﾁｬ設定"},
                                                {kCmdStart, "ﾚﾝﾀﾞﾘﾝｸﾞ開始"},
                                                {kCmdPause, "ﾚﾝﾀﾞﾘﾝｸﾞ中断"},
                                                {kCmdResume, "ﾚﾝﾀﾞﾘﾝｸﾞ再開"},
                                                {kCmdZoomIn, "拡大"},
                                                {kCmdZoomActual, "等倍"},
                                                {kCmdZoomOut, "縮小"},
                                                {kCmdSaveImage, "ｲﾒｰｼﾞ保存"},
                                                {kCmdSaveIntermediate, "中間結果保存"},
                                                {kCmdPrintPreview, "ﾌﾟﾚﾋﾞｭｰ"}};
    // Each number in these tables must have been added to a menu above: looking up an absent one
    // in actions_ gives a null action, which is then dereferenced.
    for (const auto& [command, tip] : tips)
        actions_[command]->setToolTip(QString::fromUtf8(tip));
    // The prompt pane 0 shows while the pointer rests on a command, in the menus and on the
    // tool bar.
    const std::pair<int, const char*> prompts[] = {{kCmdOpen, "既存のﾌｧｲﾙを開く"},
                                                   {kCmdSaveIntermediate, "作業中のﾌｧｲﾙを保存"},
                                                   {kCmdSaveImage, "ｲﾒｰｼﾞをﾋﾞｯﾄﾏｯﾌﾟ形式で保存"},
                                                   {kCmdPrintSetup, "ﾌﾟﾘﾝﾀおよび印刷ｵﾌﾟｼｮﾝを変更"},
                                                   {kCmdPrintPreview, "印刷ﾌﾟﾚﾋﾞｭｰ"},
                                                   {kCmdPrint, "作業中のﾌｧｲﾙを印刷"},
                                                   {kCmdTextures, "ﾃｸｽﾁｬﾊﾟｽの設定"},
                                                   {kCmdExit, "Renderを終了"},
                                                   {kCmdStart, "ﾚﾝﾀﾞﾘﾝｸﾞ条件設定ﾊﾟﾈﾙを開く"},
                                                   {kCmdPause, "ﾚﾝﾀﾞﾘﾝｸﾞの中断"},
                                                   {kCmdResume, "ﾚﾝﾀﾞﾘﾝｸﾞを再開"},
                                                   {kCmdZoomIn, "ｲﾒｰｼﾞの拡大"},
                                                   {kCmdZoomActual, "ｲﾒｰｼﾞを等倍に戻す"},
                                                   {kCmdZoomOut, "ｲﾒｰｼﾞの縮小"},
                                                   {kCmdAbout, "ﾊﾞｰｼﾞｮﾝ情報を表示"}};
    for (const auto& [command, prompt] : prompts)
        actions_[command]->setStatusTip(QString::fromUtf8(prompt));

    // Reuses the menu actions, so a button is enabled, disabled and triggered together with its
    // menu entry.
    QToolBar* bar = addToolBar(QStringLiteral("128"));
    bar->setObjectName(QStringLiteral("128"));
    // The pictures drawn for this program in the suite's style, by the names they are built in.
    const std::pair<int, const char*> buttons[] = {{kCmdOpen, "open"},
                                                   {kCmdSaveIntermediate, "savework"},
                                                   {kCmdSaveImage, "saveimage"},
                                                   {0, nullptr},
                                                   {kCmdPrint, "print"},
                                                   {kCmdPrintPreview, "preview"},
                                                   {0, nullptr},
                                                   {kCmdStart, "start"},
                                                   {kCmdPause, "pause"},
                                                   {kCmdResume, "resume"}};
    for (const auto& [command, picture] : buttons) {
        // Command 0 marks a separator in the table and has no action to look up.
        if (!command) {
            bar->addSeparator();
            continue;
        }
        actions_[command]->setIcon(
            QIcon(QStringLiteral(":/toolbar/%1.png").arg(QString::fromLatin1(picture))));
        bar->addAction(actions_[command]);
    }
}

void CMainFrame::buildStatusBar() {
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(12);
    statusBar()->setFont(font);
    // Least widths in pixels. Pane 0 holds messages and takes the space left over, so its 0 is not
    // applied; the others hold the shading or order, the time used, the count with its percentage,
    // and the time left.
    const int widths[5] = {0, 92, 50, 128, 80};
    for (int i = 0; i < 5; ++i) {
        QLabel* label = new QLabel(this);
        label->setObjectName(QStringLiteral("pane%1").arg(i));
        if (i == 0) {
            // A long message is cut at the pane's edge rather than squeezing the other panes.
            label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
            label->setFrameShape(QFrame::NoFrame);
            statusBar()->addPermanentWidget(label, 1);
        } else {
            label->setMinimumWidth(widths[i]);
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            statusBar()->addPermanentWidget(label);
        }
        panes_[size_t(i)] = label;
    }
    // Only possible after the loop, since setPane writes straight into panes_.
    setPane(0, kReady);
}

// All program messages for pane 0 should go through here; writing to the label directly would
// overwrite a prompt and be lost when the prompt goes.
void CMainFrame::setPane(int i, const QString& text) {
    if (i == 0 && prompting_)
        keptPane0_ = text; // shown when the prompt goes
    else
        panes_[size_t(i)]->setText(text);
}

// A command's prompt takes pane 0 while the pointer is on the command; when it leaves, the
// pane shows the program's message again, including one written in the meantime.
bool CMainFrame::event(QEvent* event) {
    // Status tips end here and do not reach QMainWindow, which would show them as a temporary
    // message of the status bar instead of in pane 0.
    if (event->type() != QEvent::StatusTip)
        return QMainWindow::event(event);
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    if (!tip.isEmpty()) {
        // Moving straight from one command to the next can bring a second tip with no empty one
        // between. Only the first may save the pane, or the old prompt would be kept as the
        // program's message.
        if (!prompting_)
            keptPane0_ = panes_[0]->text();
        prompting_ = true;
        panes_[0]->setText(tip);
    } else if (prompting_) {
        prompting_ = false;
        panes_[0]->setText(keptPane0_);
    }
    return true;
}

// A text render file cut short is drawn as far as it was read; pane 0 says so wherever it would
// call the scene ready or its picture complete.
QString CMainFrame::readyText() const {
    // cutLine_ is 0 for a file read to its end, otherwise the line where it breaks off.
    if (!cutLine_)
        return kReady;
    return QStringLiteral("ファイルが %1 行目で途切れています。読めた所までを描きます。")
        .arg(cutLine_);
}

QString CMainFrame::doneText() const {
    if (!cutLine_)
        return kDone;
    return QStringLiteral("完了。ただしファイルは %1 行目で途切れています。").arg(cutLine_);
}

// Leaves pane 0 alone, as it carries the current message.
void CMainFrame::ClearStatusPanes() {
    for (int i = 1; i < 5; ++i)
        setPane(i, {});
}

// Buffers of the ray tracer count as soon as they are allocated, even during a run; a z-buffer
// picture counts only once its run is over.
bool CMainFrame::imageShown() const {
    return doc_.buffersAllocated() || (!doc_.zPicture.empty() && !zRunning_);
}

// Derives every setting afresh from the current state, so it can be called at any time and has to
// be called after a change to the state, the buffers, the zoom or zRunning_.
void CMainFrame::updateCommands() {
    const int32_t s = renderState();
    const bool shown = imageShown();
    const float z = view_->zoom;
    const bool busy = zRunning_; // commands wait for a z-buffer run to end
    // During a z-buffer run the busy flag overrides the condition, so even the commands passed
    // true below, printer setup and exit, are off.
    auto enable = [this, busy](int command, bool on) {
        actions_[command]->setEnabled(on && !busy);
    };
    enable(kCmdOpen, s != kStateRendering);
    enable(kCmdStart, s == kStateReady || s == kStatePaused);
    enable(kCmdPause, s == kStateRendering);
    enable(kCmdResume, s == kStatePaused);
    // Both conditions match the test at the top of SaveIntermediate; change them together.
    enable(kCmdSaveIntermediate, doc_.buffersAllocated() && s == kStatePaused);
    for (int command : {kCmdSaveImage, kCmdPrint, kCmdPrintPreview})
        enable(command, shown && s != kStateRendering);
    enable(kCmdTextures, s == kStateReady && GetNumTexture() > 0);
    // Exact comparison works because ZoomIn and ZoomOut clamp to exactly 8 and 1/16, both powers
    // of two that a float holds without rounding.
    enable(kCmdZoomIn, z != 8.0f && shown);
    enable(kCmdZoomOut, z != 1.0f / 16 && shown);
    enable(kCmdZoomActual, z != 1.0f && shown);
    enable(kCmdPrintSetup, true);
    enable(kCmdExit, true);
}

// ---- Paths from the command line and drops ------------------------------------------------

bool CMainFrame::AcceptPath(const QString& path) {
    // Returns false only for a foreign extension. True means the path was taken and the opening is
    // scheduled; whether the file can be read shows later, in OpenRenderFile.
    std::string name = toCp932(path);
    if (!hasRenderExtension(name))
        return false;
    // At most 259 bytes, leaving room for the terminating zero, and cut between characters so that
    // no half of a two-byte CP932 character stays at the end.
    name.resize(qvtext::cutAtBoundary(name, kPathLimit - 1));
    pendingPath_ = name;
    // Makes the next OpenRenderFile take pendingPath_ instead of asking; it holds for that one
    // call.
    useFileDialog_ = 0;
    if (!isVisible()) {
        timer10_.start();
    } else {
        // Opening may show dialogs, so it waits until the drop or other event that brought the
        // path has been handled.
        QTimer::singleShot(0, this, [this] { OpenRenderFile(); });
        raise();
        activateWindow();
    }
    return true;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Takes anything with URLs; whether it is a local file of a known kind is tested only at the
    // drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first of several dropped files is used, and a URL that is not a local file is
    // ignored.
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        std::string name = toCp932(urls.first().toLocalFile());
        name.resize(qvtext::cutAtBoundary(name, kPathLimit - 1));
        AcceptPath(fromCp932(name));
    }
    event->acceptProposedAction();
}

// ---- Opening --------------------------------------------------------------------------------

QString CMainFrame::fileTitle() const {
    return fromCp932(doc_.info.fileTitle);
}

// Both places must be set together: restoreTitle compares the window title with the remembered
// one.
void CMainFrame::setTitle() {
    const QString title = doc_.info.fileTitle.empty()
                              ? QString::fromUtf8(kTitle)
                              : QString::fromUtf8(kTitle) + QStringLiteral(" - ") + fileTitle();
    setWindowTitle(title);
    view_->rememberedTitle = title;
}

void CMainFrame::restoreTitle() {
    // While minimised, ShowProgress writes the percentage into the title; once the window is back,
    // the difference from the remembered title shows that it has to be rebuilt.
    if (!minimised_ && windowTitle() != view_->rememberedTitle)
        setTitle();
}

// Clears unsavedKind without asking, so callers have to have settled unsaved work through
// QuerySave before.
void CMainFrame::resetTracking() {
    ClearStatusPanes();
    doc_.SetDocSize(0, 0);
    view_->resetViewSettings();
    view_->clearPicture();
    view_->OnUpdate();
    doc_.sceneLoaded = 0;
    doc_.unsavedKind = 0;
    cutLine_ = 0;
}

// Unlike reloadScene, this also drops the settings and the texture table, because another file is
// about to take their place.
void CMainFrame::dropScene() {
    view_->EndWorker();
    doc_.FreeImage();
    doc_.FreeTextureTable();
    FreeObjects();
    doc_.zPicture.Free();
    doc_.info.Reset();
    resetTracking();
}

// Serves the menu command as well as a path noted by AcceptPath. The old scene is dropped only
// after the save question and the file choice, so cancelling either leaves it as it was.
void CMainFrame::OpenRenderFile() {
    timer10_.stop();
    const int answer = QuerySave();
    // The question itself was cancelled, or the file name dialog of the save it led to. The noted
    // path is forgotten too, so the next call asks for a file again.
    if (answer == 2 || saveCancelled_) {
        saveCancelled_ = 0;
        useFileDialog_ = 1;
        pendingPath_.clear();
        return;
    }
    QString chosen;
    if (useFileDialog_) {
        chosen = askFileName(this, FileDialog::Open, {}, QString::fromUtf8(kFileFilter));
        if (chosen.isEmpty())
            return;
    } else if (pendingPath_.empty()) {
        useFileDialog_ = 1;
        return;
    }
    // The noted path is good for one opening; later calls go back to the dialog.
    useFileDialog_ = 1;
    setPane(0, kReading);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Takes the wait cursor off on every way out. Qt stacks override cursors, so the flag keeps
    // the destructor from removing one more after now() was called early.
    struct Restore {
        bool waiting = true;
        void now() {
            if (waiting)
                QApplication::restoreOverrideCursor();
            waiting = false;
        }
        ~Restore() { now(); }
    } restore;

    if (doc_.sceneLoaded || doc_.buffersAllocated() || !doc_.zPicture.empty())
        dropScene();
    FormatAll();
    std::string path = pendingPath_.empty() ? toCp932(chosen) : pendingPath_;
    pendingPath_.clear();
    doc_.info.renderFilePath = path;
    // The byte of a backslash can also be the second half of a CP932 character, so a plain byte
    // search could split the name in the middle of a character.
    const size_t sep = qvtext::findLastAny(path, "/\\");
    doc_.info.fileTitle = sep == std::string::npos ? path : path.substr(sep + 1);

    bool readable = false;
    // Read whole because an intermediate file is parsed from these bytes; a render file is read
    // again by InitOne from its path.
    const std::vector<uint8_t> head = readWholeFile(path, readable);
    // The old scene is already gone here, so failure leaves the window with no scene and a bare
    // title, not with the previous file.
    auto failed = [this](const QString& text) {
        if (!text.isEmpty())
            showError(this, text);
        renderState_ = kStateNoScene;
        setPane(0, kReady);
        doc_.info.fileTitle.clear();
        setTitle();
        updateCommands();
    };
    // The four bytes of the tag have to be there before they are looked at; an empty or very short
    // file ends here.
    if (!readable || head.size() < 4) {
        failed(kUnreadable);
        return;
    }
    // The contents decide, not the extension: 258 is 0x0102, stored lowest byte first as 2, 1, 0,
    // 0, the value of kQzrTag.
    if (head[0] == 2 && head[1] == 1 && head[2] == 0 && head[3] == 0) { // int32 258
        // It has shown its own message and reset the state when it returns false.
        if (!openIntermediate(head))
            return;
    } else {
        const int32_t result = InitOne(path.c_str());
        if (result != 0) {
            failed(errorText(ErrorList::A, result, path));
            return;
        }
        // Needs the scene InitOne has just loaded.
        doc_.LoadSettingsFromTracer();
        doc_.freshStart = 1;
        renderState_ = kStateReady;
        doc_.sceneLoaded = 1;
        cutLine_ = GetCutLine();
        setTitle();
        updateCommands();
        // The file is read: the conditions dialog waits for the user under the normal pointer.
        restore.now();
        StartRender();
    }
    view_->update();
    // Counts on from the time already used, so time spent in the dialogs above is left out.
    doc_.info.startTick = tickCount() - doc_.info.elapsed;
    updateCommands();
}

// An intermediate result file: its settings, the render file it names, then its pictures.
bool CMainFrame::openIntermediate(const std::vector<uint8_t>& file) {
    // Returns false so that each check can end with "return failed(...)". Everything loaded so far
    // is undone, whichever step failed.
    auto failed = [this](const QString& text) {
        showError(this, text);
        FreeObjects();
        doc_.FreeImage();
        doc_.info.Reset();
        renderState_ = kStateNoScene;
        setPane(0, kReady);
        setTitle();
        updateCommands();
        return false;
    };
    // The order is fixed: the settings name the render file, InitOne loads it, and only then are
    // the texture and view counts known that the stored record must agree with.
    size_t end = 0;
    if (readQzrSettings(file, doc_.info, end) != QzrStatus::Ok)
        return failed(kUnreadable);
    const int32_t result = InitOne(doc_.info.renderFilePath.c_str());
    if (result != 0)
        return failed(errorText(ErrorList::B, result, doc_.info.renderFilePath));
    cutLine_ = GetCutLine();
    if (!qzrAgrees(file, end, doc_.info, {GetNumTexture(), GetViewCnt()}))
        return failed(kUnreadable);
    // Pictures unpacked by the process that saved the file are now in this process's folder.
    doc_.info.backgroundImage = CRenderDoc::localUnpackedPath(doc_.info.backgroundImage);
    for (TextureRecord& t : doc_.info.textures)
        t.path = CRenderDoc::localUnpackedPath(t.path);
    // The tracer needs the stored settings before PrepareTracing gets it ready with them.
    const int32_t applied = doc_.ApplySettingsToTracer();
    if (applied != 0)
        return failed(errorText(ErrorList::C, applied, doc_.info.renderFilePath));
    setPane(0, kPreparing);
    // Has to come before readQzrPictures, which copies into buffers that must already be
    // allocated. Only negative results are failures.
    const int32_t prepared = doc_.PrepareTracing();
    if (prepared < 0)
        return failed(prepared == CRenderDoc::kAllocFailed ? kMemory
                      : prepared == LUSTREL_ERR_MEMORY     ? kMemory
                                                           : errorText(ErrorList::C, prepared, {}));
    readQzrPictures(file, end, doc_.info);
    renderState_ = kStatePaused;
    // Set before BeginProgress, which then keeps the stored time and count instead of starting
    // from zero.
    doc_.freshStart = 0;
    doc_.sceneLoaded = 1;
    doc_.step = doc_.info.resume.step;
    BeginProgress();
    setTitle();
    view_->OnUpdate();
    // The worker is set up but held at once, so the file opens as a paused run and ResumeRender
    // only has to let it go on.
    view_->StartWorker();
    view_->PauseWorker();
    view_->takeChangedRows();
    setPane(0, readyText());
    return true;
}

// ---- Starting, pausing, resuming ----------------------------------------------------------

bool CMainFrame::reloadScene() {
    // Asks before anything is freed, so a cancel leaves the old picture and scene whole.
    const int answer = QuerySave();
    if (answer == 2 || saveCancelled_) {
        saveCancelled_ = 0;
        return false;
    }
    // doc_.info and the texture table are kept, unlike in dropScene: the path in it is used again
    // below, and so are the user's settings.
    view_->EndWorker();
    doc_.FreeImage();
    FreeObjects();
    doc_.zPicture.Free();
    // Sets sceneLoaded to 0. If InitOne then fails it stays 0, and the next StartRender tries the
    // reload again.
    resetTracking();
    setPane(0, kReading);
    FormatAll();
    const int32_t result = InitOne(doc_.info.renderFilePath.c_str());
    if (result != 0) {
        showError(this, errorText(ErrorList::A, result, doc_.info.renderFilePath));
        return false;
    }
    doc_.freshStart = 1;
    renderState_ = kStateReady;
    doc_.sceneLoaded = 1;
    cutLine_ = GetCutLine();
    return true;
}

// Checks the textures, reloads the scene if it has been used, asks for the conditions, then starts
// either the z-buffer or the ray tracer. Only the ray tracer moves renderState_ to rendering; a
// z-buffer run is marked by zRunning_.
void CMainFrame::StartRender() {
    for (const TextureRecord& t : doc_.info.textures)
        if (!t.exists) {
            // The first missing texture is enough: the settings dialog opens and this start ends,
            // so the user has to give the command again afterwards.
            setPane(0, QStringLiteral("テクスチャを設定して下さい。"));
            showMessage(
                this,
                QStringLiteral("存在しないﾃｸｽﾁｬﾊﾟｽがあります。\nﾊﾟｽにﾌｧｲﾙを割り当てて下さい。"),
                QString::fromUtf8(kTitle), QMessageBox::Information);
            OpenTextureSettings();
            setPane(0, kReady);
            return;
        }
    // A run before, a z-buffer run or a failed reload: the scene is read afresh.
    if (doc_.buffersAllocated() || doc_.info.renderer == 0 || !doc_.sceneLoaded ||
        renderState() == kStatePaused) {
        if (!reloadScene()) {
            updateCommands();
            return;
        }
    }
    setPane(0, readyText());
    updateCommands();
    CRenderCondDlg dialog(this, &doc_);
    // Any other answer leaves the scene loaded and ready, and no worker has been started.
    if (dialog.exec() != CRenderCondDlg::kStart)
        return;
    setPane(0, kPreparing);
    // Painted at once, because the preparation below blocks the event loop and the message would
    // otherwise appear too late.
    statusBar()->repaint();
    if (doc_.info.renderer == 0) {
        BeginProgress();
        // Stays on after this method returns; finishZRun takes it off.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        zRunning_ = true;
        setPane(1, shadingName(doc_.info.shading));
        doc_.SetDocSize(doc_.info.width, doc_.info.height);
        view_->OnUpdate();
        // Before the worker starts, or a finished phase left from an earlier run could be taken by
        // the timer for the end of this one.
        doc_.zPhase = kZIdle;
        view_->StartWorker();
        updateCommands();
        return;
    }
    const int32_t applied = doc_.ApplySettingsToTracer();
    if (applied != 0) {
        showError(this, errorText(ErrorList::D, applied, doc_.info.renderFilePath));
        setPane(0, kReady);
        return;
    }
    const int32_t prepared = doc_.PrepareTracing();
    if (prepared < 0) {
        // InitTwo's failures, or the buffers: nothing starts.
        showError(this, prepared == CRenderDoc::kAllocFailed || prepared == LUSTREL_ERR_MEMORY
                            ? kMemory
                            : QStringLiteral("エラー(%1)").arg(prepared));
        // Allocated buffers alone make imageShown true, so keeping them would offer an image that
        // was never traced for saving and printing.
        doc_.FreeImage();
        setPane(0, kReady);
        updateCommands();
        return;
    }
    renderState_ = kStateRendering;
    // 1 is a run that can be stored as an intermediate file, 2 a finished picture to save as a
    // bitmap, 0 nothing to save; QuerySave words its question by it.
    doc_.unsavedKind = 1;
    // The progressive order begins at step 16, the sequential one works at step 1 throughout.
    doc_.step = doc_.info.order == 0 ? 16 : 1;
    // Before the worker starts, since it sets the done counter to 0 and the worker advances it.
    BeginProgress();
    view_->OnUpdate();
    view_->StartWorker();
    view_->ResumeWorker();
    view_->update();
    updateCommands();
}

void CMainFrame::PauseRender() {
    // Does nothing outside a ray-tracing run, so closeEvent can call it in any state.
    if (renderState() != kStateRendering)
        return;
    renderState_ = kStatePaused;
    view_->PauseWorker();
    // Fetches the rows traced since the last timer tick, so the paused view shows all that was
    // done.
    view_->takeChangedRows();
    setPane(0, readyText());
    // The worker has stopped: the count is what the run traced and keeps.
    ShowProgress();
    updateCommands();
}

void CMainFrame::ResumeRender() {
    if (renderState() != kStatePaused)
        return;
    // Moves the start forward by the length of the pause: with 5000 ms used and the tick at 90000
    // it becomes 85000, and the time shown goes on from 5 seconds.
    doc_.info.startTick = tickCount() - doc_.info.elapsed;
    // The picture now goes beyond what any stored file holds, so QuerySave has to ask again.
    doc_.unsavedKind = 1;
    renderState_ = kStateRendering;
    view_->ResumeWorker();
    updateCommands();
}

// ---- Progress -------------------------------------------------------------------------------

void CMainFrame::BeginProgress() {
    CInfo& in = doc_.info;
    // One count per pixel, so an 800 by 600 image gives 480000.
    in.total = in.width * in.height;
    if (doc_.freshStart) {
        in.done = 0;
        in.startTick = tickCount();
        in.elapsed = 0;
    } else {
        in.startTick = tickCount() - in.elapsed;
        // A stored count of 1000 goes on from 998; the floor of 0 covers a run stopped within its
        // first two points.
        in.done = std::max(in.done.load() - 2, 0); // the stored point and the next are traced again
    }
    if (in.renderer == 0) {
        in.total = 0; // known once the library has read the file
        in.done = 0;
        setPane(1, shadingName(in.shading));
    } else {
        setPane(1, orderName(in.order));
    }
    ShowProgress();
}

void CMainFrame::ShowProgress() {
    // Called by the timer, by PauseRender, by BeginProgress and by finishZRun. It fills panes 1 to
    // 4 and, when the count is full, also ends the run.
    CInfo& in = doc_.info;
    const bool tracer = in.renderer != 0;
    if (tracer && in.order == 0)
        setPane(1, QStringLiteral("ﾌﾟﾛｸﾞﾚｯｼﾌﾞ (%1)").arg(currentStep()));
    // Kept in the record as well as shown: resuming computes the start from it.
    in.elapsed = int32_t(tickCount() - in.startTick);
    const int64_t s = in.elapsed / 1000;
    setPane(2, clock(s));
    // Read once, because the worker may advance the counter meanwhile; the count, the percentage
    // and the test for the end then agree.
    const int32_t done = in.done.load(), total = in.total;
    int percent = 0;
    float exact = 0;
    if (total > 0) {
        // 120000 of 480000 gives 25; floor keeps 99.6 from being shown as 100%.
        exact = float(done) / float(total) * 100.0f;
        percent = int(std::floor(exact));
        // A z-buffer run leaves the pane empty until the first triangle is counted.
        setPane(3, !tracer && done == 0 ? QString()
                                        : QString::asprintf("%d/%d ( %d%%)", done, total, percent));
    } else {
        setPane(3, {});
    }
    if (minimised_)
        setWindowTitle(QString::asprintf("%d%% - ", percent) + fileTitle());
    // No estimate up to half a percent, where it would jump about; the test of done also guards
    // the division below.
    if (done > 0 && exact > 0.5f) {
        // Assumes an even pace: 60 seconds for a quarter of the work gives 60 * (4 - 1) = 180,
        // shown as 00:03:00.
        const int64_t r = int64_t(double(s) * (double(total) / double(done) - 1.0));
        setPane(4, QStringLiteral("あと ") + clock(r));
    } else {
        setPane(4, QStringLiteral("予測中..."));
    }
    // A full count is enough for the tracer. A z-buffer run also needs its finished phase, since
    // all triangles may be counted before the picture is ready to show.
    const bool complete =
        total > 0 && done == total && (tracer || doc_.zPhase.load() == kZFinished);
    if (!complete)
        return;
    doc_.zPhase = kZIdle;
    if (minimised_)
        setWindowTitle(QStringLiteral("100% - ") + fileTitle());
    setPane(0, doneText());
    if (tracer) {
        // The worker is past its last point; joining it makes every byte it wrote ours to read.
        view_->EndWorker();
        setPane(1, orderName(in.order));
        view_->takeChangedRows();
    }
    // QuerySave will now offer the bitmap instead of an intermediate file.
    doc_.unsavedKind = 2;
    renderState_ = kStateReady;
    // With the total at 0 the test for completion can no longer succeed. Cleared before the
    // message below, during which timer ticks can still arrive.
    in.total = 0;
    in.done = 0;
    updateCommands();
    showMessage(this, QStringLiteral("レンダリングが完了しました。"), QStringLiteral("完了"),
                QMessageBox::Information);
}

void CMainFrame::finishZRun() {
    CInfo& in = doc_.info;
    view_->EndWorker();
    // Both are needed: a run without an error may still have failed to give a loadable picture.
    const bool pictured = doc_.zResult == 0 && doc_.zPictureLoaded;
    if (doc_.zResult != 0)
        showMessage(this, QStringLiteral("エラー番号 %1").arg(doc_.zResult),
                    QString::fromUtf8(kTitle), QMessageBox::Information);
    if (!doc_.zPictureMessage.empty())
        showMessage(this, QString::fromStdString(doc_.zPictureMessage), QString::fromUtf8(kTitle),
                    QMessageBox::Information);
    if (!doc_.zPictureLoaded)
        beep();
    // Before the updateCommands calls below, because imageShown ignores the z-buffer picture and
    // all commands handled there stay off while it is set.
    zRunning_ = false;
    QApplication::restoreOverrideCursor();
    // An empty picture makes imageShown false, so nothing half made can be saved or printed.
    if (!pictured)
        doc_.zPicture.Free();
    view_->takeZPicture();
    // What the z-buffer's own reading found, when it drew a picture from it.
    cutLine_ = doc_.zResult == 0 ? zGetCutLine() : 0;
    if (pictured) {
        // The library drew every triangle; a view without triangles is complete as well.
        in.total = std::max(int32_t(std::min<uint32_t>(zGetTriangleSum(), INT32_MAX)), 1);
        in.done = in.total;
        // Finds the count full and the phase still finished, so it takes its completion branch;
        // that is why the phase is reset only afterwards.
        ShowProgress();
    }
    setPane(0, doneText());
    doc_.zPhase = kZIdle;
    updateCommands();
}

void CMainFrame::onTimer101() {
    CInfo& in = doc_.info;
    if (zRunning_) {
        if (doc_.zPhase.load(std::memory_order_acquire) == kZFinished) {
            finishZRun();
            return;
        }
        if (zGetStatus() == 2) {
            if (doc_.zPhase.load() != kZReported) {
                setPane(0, QStringLiteral("ﾚﾝﾀﾞﾘﾝｸﾞ中・・・"));
                doc_.zPhase = kZReported;
            }
            in.total = int32_t(std::min<uint32_t>(zGetTriangleSum(), INT32_MAX));
            in.done = int32_t(std::min<uint32_t>(zGetDrawnTriangleNum(), INT32_MAX));
            ShowProgress();
        }
        return;
    }
    // Done on every tick, whatever the state, so rows finished around a pause are not left out of
    // the view.
    view_->takeChangedRows();
    // In a paused run ShowProgress is not called, so the time used stands still.
    if (renderState() == kStateRendering) {
        setPane(0, QStringLiteral("ﾚﾝﾀﾞﾘﾝｸﾞ中・・・"));
        ShowProgress();
    }
}

// ---- Saving ---------------------------------------------------------------------------------

int CMainFrame::QuerySave() {
    // Returns 0 with nothing to save, 2 for cancel, otherwise Qt's Yes or No code (16384 or
    // 65536), which cannot be taken for 2. Callers must also test saveCancelled_, which is cleared
    // here and set when the file name dialog of the save is cancelled.
    saveCancelled_ = 0;
    const int32_t kind = doc_.unsavedKind.load();
    if (kind == 0)
        return 0;
    const QString text = kind == 1
                             ? QStringLiteral("作業中のファイルを保存しますか？")
                             : QStringLiteral("現在のイメージをビットマップとして保存しますか？");
    const int answer = showMessage(this, text, QStringLiteral("確認"), QMessageBox::Question,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return 2;
    if (answer == QMessageBox::Yes) {
        if (kind == 1)
            SaveIntermediate();
        else
            SaveImage();
    }
    return answer;
}

namespace {

// Tells the user about a failure itself; callers only use the result to decide whether the work
// counts as saved.
bool writeOrTell(QWidget* parent, const std::string& path, const std::vector<uint8_t>& bytes) {
    if (qvpath::writeFileAtomically(path, bytes.data(), bytes.size()))
        return true;
    showMessage(parent,
                QStringLiteral("書き込みができません。書き込み禁止になっていないか、\n"
                               "ディスクが一杯でないか確認してください。"),
                QString::fromUtf8(kTitle), QMessageBox::Warning);
    return false;
}

} // namespace

void CMainFrame::SaveIntermediate() {
    // The worker has to be at rest: writeQzr reads the resume state and buffers that a running
    // trace would be changing.
    if (!doc_.buffersAllocated() || renderState() != kStatePaused)
        return;
    const QString name =
        askFileName(this, FileDialog::Save, {}, QStringLiteral("中間結果ﾌｧｲﾙ (*.qzr)|*.qzr||"),
                    QStringLiteral("Untitled.qzr"));
    if (name.isEmpty()) {
        // Passes the cancel on to a caller of QuerySave, which then gives up its opening, reload
        // or close.
        saveCancelled_ = 1;
        return;
    }
    if (writeOrTell(this, toCp932(name), writeQzr(doc_.info)))
        doc_.unsavedKind = 0;
}

void CMainFrame::SaveImage() {
    const QString name =
        askFileName(this, FileDialog::Save, {},
                    QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ (*.bmp)|*.bmp|すべてのﾌｧｲﾙ　(*.*)|*.*||"),
                    QStringLiteral("Untitled.bmp"));
    if (name.isEmpty()) {
        saveCancelled_ = 1;
        return;
    }
    std::vector<uint8_t> out;
    const CInfo& in = doc_.info;
    if (in.renderer != 0) {
        if (!doc_.buffersAllocated())
            return;
        // Rows are padded to a multiple of 4: 101 pixels take 303 bytes, stored as 304, so 100
        // such rows make 30400.
        const uint32_t size = uint32_t(rowSize(in.width) * size_t(in.height));
        putFileHeader(out, size + 54, 54);
        // A 24-bit image needs no colour table, so only the 40-byte header of the 1064-byte block
        // is written; with the 14 bytes before it the pixels start at 54.
        out.insert(out.end(), in.bitmapInfo.begin(), in.bitmapInfo.begin() + 40);
        out.insert(out.end(), in.image.begin(), in.image.end());
    } else {
        if (doc_.zPicture.empty())
            return;
        // The pixels follow the whole info block, its colour table included.
        const CDib& dib = doc_.zPicture;
        // Computed from the block's own size: one of 1064 bytes puts the pixels at 1078.
        const uint32_t offset = uint32_t(14 + dib.info().size());
        putFileHeader(out, offset + uint32_t(dib.bits().size()), offset);
        out.insert(out.end(), dib.info().begin(), dib.info().end());
        out.insert(out.end(), dib.bits().begin(), dib.bits().end());
    }
    if (writeOrTell(this, toCp932(name), out))
        doc_.unsavedKind = 0;
}

// ---- Zoom, printing, textures -------------------------------------------------------------

void CMainFrame::ZoomIn() {
    // Stops at 8; one step further would be 16 and is held back to 8.
    applyZoom(std::min(view_->zoom * 2, 8.0f));
}
void CMainFrame::ZoomOut() {
    // Stops at 1/16, the value updateCommands uses to turn the command off.
    applyZoom(std::max(view_->zoom / 2, 1.0f / 16));
}
void CMainFrame::ZoomActual() {
    applyZoom(1.0f);
}
void CMainFrame::applyZoom(float zoom) {
    view_->zoom = zoom;
    // The scaled size is cut to whole pixels: 101 at a zoom of one half gives 50. info.width and
    // info.height stay the true image size, so repeated zooming adds up no rounding.
    doc_.SetDocSize(int32_t(float(doc_.info.width) * view_->zoom),
                    int32_t(float(doc_.info.height) * view_->zoom));
    view_->OnUpdate();
    updateCommands();
}

void CMainFrame::Print() {
    view_->print(renderState());
}

void CMainFrame::PrintSetup() {
    askPageSetup(this, *printer_);
}

void CMainFrame::OpenPrintPreview() {
    CPrintPreviewDlg dialog(this, &doc_, view_);
    dialog.exec();
}

void CMainFrame::OpenTextureSettings() {
    CTexturePathDialog dialog(this, &doc_.info);
    dialog.exec();
}

// ---- Window events --------------------------------------------------------------------------

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Kept as a flag for ShowProgress, which then writes the percentage into the title, and for
    // restoreTitle.
    if (event->type() == QEvent::WindowStateChange)
        minimised_ = isMinimized() ? 1 : 0;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Comes before the question because SaveIntermediate refuses a run that is not paused. After a
    // cancel the run stays paused, and updateCommands lets the user resume it.
    PauseRender();
    const int answer = QuerySave();
    if (answer == 2 || saveCancelled_) {
        saveCancelled_ = 0;
        updateCommands();
        event->ignore();
        return;
    }
    // The worker is ended before the buffers and tracer objects it works with are freed.
    view_->EndWorker();
    doc_.FreeImage();
    doc_.FreeTextureTable();
    FreeObjects();
    doc_.zPicture.Free();
    timer101_.stop();
    DeleteUnpackFolder();
    event->accept();
}

// The pictures this process unpacked: every ".bmp" in the folder, then the folder when empty.
void CMainFrame::DeleteUnpackFolder() {
    // Files other than pictures are left alone; rmdir fails on a folder that still holds
    // something, so such a folder stays.
    const std::string folder = CRenderDoc::unpackFolder();
    if (folder.empty() || !qvpath::isDirectory(folder))
        return;
    const std::string native = qvpath::toFileSystem(folder);
    if (DIR* d = ::opendir(native.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            // The ending is compared without regard to case, and the name must be longer than the
            // ending itself, so a file called just ".bmp" is kept.
            if (name.size() > 4 && qvtext::toLowerAscii(name.substr(name.size() - 4)) == ".bmp")
                ::unlink((native + "/" + name).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(native.c_str());
}

} // namespace glimmoth
