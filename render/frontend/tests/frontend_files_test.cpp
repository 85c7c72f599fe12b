// The front-end with the files a user brings: view names as the modeller writes them, the lists
// of the real file dialogs, the pointer over the conditions dialog that follows loading, the
// panes of a paused run, the print button once there is a picture, and a text render file that
// was cut short, through the frame and through lustrel-render run as a process.
#include "frontendtest.h"

#include "calderin.h"
#include "renderworker.h"
#include "text/cp932.h"

#include <QFileDialog>
#include <QListView>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

using namespace frontendtest;
using glimmoth::CMainFrame;
using glimmoth::CRenderCondDlg;

namespace {

// What the next real file dialog offers: the entries of its list of kinds and, for each, the
// names it lists in `folder`. `expected` gives the names to wait for (the folder is read in the
// background); the dialog is then cancelled.
struct FileDialogSeen {
    bool seen = false;
    QStringList kinds;
    std::vector<QStringList> listed;
};

void readNextFileDialog(const std::string& folder, const std::vector<QStringList>& expected,
                        FileDialogSeen& out) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, folder, expected, &out] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        out.seen = true;
        dialog->setDirectory(q(folder));
        auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (!kinds || !list) {
            dialog->reject();
            return;
        }
        for (int i = 0; i < kinds->count(); ++i)
            out.kinds << kinds->itemText(i);
        const QStringList filters = dialog->nameFilters();
        for (int i = 0; i < filters.size(); ++i) {
            dialog->selectNameFilter(filters[i]);
            QStringList names;
            waitUntil(
                [&] {
                    names.clear();
                    const QModelIndex root = list->rootIndex();
                    for (int r = 0; r < list->model()->rowCount(root); ++r)
                        names << list->model()->index(r, 0, root).data().toString();
                    names.sort();
                    return size_t(i) < expected.size() && names == expected[size_t(i)];
                },
                3000);
            out.listed.push_back(names);
        }
        dialog->reject();
    });
    timer->start();
}

bool completed(const Answers& a) {
    return a.saw(QStringLiteral("レンダリングが完了しました。"));
}

} // namespace

// Each entry of the open and save dialogs shows its name once and lists the files it names;
// the render files of both forms open from the first.
TEST(FrontEndFiles, FileDialogsListTheFilesOfEachKind) {
    Answers answers;
    glimmoth::uiHooks().fileName = nullptr; // the program's own dialogs
    qvtest::TempDir dir;
    for (const char* name : {"scene.qza", "scene.qzb", "run.qzr", "notes.txt", "picture.bmp"})
        qvtest::writeText(dir.file(name), "x");
    const QStringList all = {"notes.txt", "picture.bmp", "run.qzr", "scene.qza", "scene.qzb"};
    CMainFrame frame;
    frame.show();
    // The dialog folds runs of blanks in what it shows, the full-width one included.
    const QString everyFile = QStringLiteral("すべてのﾌｧｲﾙ　(*.*)").simplified();
    struct Case {
        const char* name;
        std::function<void()> command;
        QStringList kinds;
        std::vector<QStringList> listed;
    } cases[] = {
        {"File > Open",
         [&] { frame.action(glimmoth::kCmdOpen)->trigger(); },
         {QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙ (*.qza;*.qzb),中間結果ﾌｧｲﾙ (*.qzr)"),
          QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙ (*.qza;*.qzb)"), QStringLiteral("中間結果ﾌｧｲﾙ (*.qzr)"),
          everyFile},
         {{"run.qzr", "scene.qza", "scene.qzb"}, {"scene.qza", "scene.qzb"}, {"run.qzr"}, all}},
        {"saving the picture",
         [&] { frame.SaveImage(); },
         {QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ (*.bmp)"), everyFile},
         {{"picture.bmp"}, all}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialogSeen seen;
        readNextFileDialog(dir.path(), c.listed, seen);
        c.command();
        ASSERT_TRUE(waitUntil([&] { return seen.seen && !QApplication::activeModalWidget(); }));
        auto shown = [](const QStringList& l) {
            return l.join(QStringLiteral(" | ")).toStdString();
        };
        EXPECT_EQ(shown(seen.kinds), shown(c.kinds));
        EXPECT_EQ(seen.listed.size(), c.listed.size());
        for (size_t i = 0; i < c.listed.size() && i < seen.listed.size(); ++i)
            EXPECT_EQ(shown(seen.listed[i]), shown(c.listed[i])) << "entry " << i;
    }
    EXPECT_EQ(frame.renderState(), glimmoth::kStateNoScene);
}

// The conditions dialog that follows loading lists the view names the modeller wrote in CP932,
// and waits for the user under the normal pointer.
TEST(FrontEndFiles, ConditionsDialogAfterLoadingNamesTheViewsUnderTheNormalPointer) {
    Answers answers;
    qvtest::TempDir dir;
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string scene = writeFixture(dir.path(), binary, 48, 32, {}, [](Scene& s) {
            s.views[0].name = qvtext::sj("現在の視点");
        });
        QStringList names;
        bool waiting = true;
        answerConditions(
            [&](CRenderCondDlg* d) {
                auto* views = d->findChild<QComboBox*>(QStringLiteral("1001"));
                for (int i = 0; i < views->count(); ++i)
                    names << views->itemText(i);
                waiting = QApplication::overrideCursor() != nullptr;
            },
            "2");
        CMainFrame frame;
        frame.show();
        openThrough(frame, scene);
        ASSERT_TRUE(waitUntil([&] { return !names.isEmpty(); })) << answers.all().toStdString();
        EXPECT_EQ(names.join(QLatin1Char('|')).toStdString(), "現在の視点|side");
        EXPECT_FALSE(waiting) << "the busy pointer stays over the dialog";
        waitUntil([] { return !QApplication::activeModalWidget(); }, 2000);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(frame.renderState(), glimmoth::kStateReady);
    }
}

// A paused run says so and shows the count it traced, which its intermediate result file keeps.
TEST(FrontEndFiles, PausedRunShowsWhatItTraced) {
    Answers answers;
    qvtest::TempDir dir;
    // Few threads and 16 samples a point: the run is still going when the pause comes.
    glimmoth::RenderWorker::threads = 2;
    struct RestoreThreads {
        ~RestoreThreads() { glimmoth::RenderWorker::threads = 0; }
    } restore;
    const std::string scene = writeFixture(dir.path(), false, 800, 600, "#ANTI-LEVEL 1 4\r\n");
    CMainFrame frame;
    frame.show();
    answerConditions();
    openThrough(frame, scene);
    ASSERT_TRUE(waitUntil([&] { return frame.renderState() == glimmoth::kStateRendering; }));
    ASSERT_TRUE(waitUntil([&] { return frame.doc().info.done.load() >= 20000; }));
    frame.action(glimmoth::kCmdPause)->trigger();
    ASSERT_EQ(frame.renderState(), glimmoth::kStatePaused);
    const int32_t traced = frame.doc().info.done.load();
    const int32_t total = 800 * 600;
    ASSERT_LT(traced, total);
    auto countShown = [&] { return frame.pane(3)->text().section(QLatin1Char('/'), 0, 0).toInt(); };
    // Timer ticks while paused change nothing.
    for (int tick = 0; tick < 3; ++tick) {
        QTest::qWait(120);
        EXPECT_EQ(countShown(), traced) << frame.pane(3)->text().toStdString();
        EXPECT_EQ(frame.pane(0)->text().toStdString(), "ﾚﾃﾞｨ");
    }
    EXPECT_EQ(frame.doc().info.done.load(), traced);
    // The stored run reopens on that count, less the stored point and the next, traced again.
    const std::string qzr = dir.file("paused.qzr");
    answers.fileNames.push_back(q(qzr));
    frame.action(glimmoth::kCmdSaveIntermediate)->trigger();
    ASSERT_TRUE(std::filesystem::exists(qzr));
    openThrough(frame, qzr);
    ASSERT_TRUE(waitUntil([&] {
        return frame.renderState() == glimmoth::kStatePaused && frame.doc().sceneLoaded == 1;
    })) << answers.all().toStdString();
    EXPECT_EQ(countShown(), traced - 2) << frame.pane(3)->text().toStdString();
    EXPECT_EQ(frame.pane(0)->text().toStdString(), "ﾚﾃﾞｨ");
}

// A text render file whose last record is cut short is drawn as far as it was read by both
// renderers, and neither calls that a complete render: the front-end's pane and lustrel-render's
// exit code and message name the line where the file ends.
TEST(FrontEndFiles, TextFileCutShortIsDrawnAsReadAndReported) {
    Answers answers;
    qvtest::TempDir dir;
    const std::string whole = writeFixture(dir.path(), false);
    const std::string text = [&] {
        const std::vector<uint8_t> b = qvtest::readFile(whole);
        return std::string(b.begin(), b.end());
    }();
    // Three characters into a line halfway through the last object, the sphere.
    const size_t sphere = text.rfind("\r\nM ");
    ASSERT_NE(sphere, std::string::npos);
    const size_t lineStart = text.rfind("\r\n", (sphere + text.size()) / 2) + 2;
    const std::string cut = text.substr(0, lineStart + 3);
    const int line = int(std::count(cut.begin(), cut.end(), '\n')) + 1;
    const std::string scene = dir.file("cut.qza");
    qvtest::writeText(scene, cut);

    // lustrel-render writes what it traced and exits non-zero, naming the line.
    QProcess tool;
    tool.start(q(qvtest::stageDir() + "/bin/lustrel-render"),
               {QStringLiteral("--quiet"), q(scene), q(dir.file("tool.bmp"))});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 4);
    const QString said = QString::fromLocal8Bit(tool.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("line %1:").arg(line))) << said.toStdString();
    const std::vector<uint8_t> toolBmp = qvtest::readFile(dir.file("tool.bmp"));
    ASSERT_GT(toolBmp.size(), 54u);
    const std::vector<uint8_t> traced(toolBmp.begin() + 54, toolBmp.end());
    const std::vector<uint8_t> wholePicture = lustrelRenderRows(whole, dir.file("whole.bmp"));
    ASSERT_FALSE(wholePicture.empty()) << "the whole file renders with exit 0";
    EXPECT_FALSE(traced == wholePicture) << "the cut file lost nothing";

    const QString warning =
        QStringLiteral("完了。ただしファイルは %1 行目で途切れています。").arg(line);
    for (const bool zbuffer : {false, true}) {
        SCOPED_TRACE(zbuffer ? "z-buffer" : "ray tracer");
        answers.messages.clear();
        CMainFrame frame;
        frame.show();
        answerConditions([zbuffer](CRenderCondDlg* d) {
            if (zbuffer)
                d->findChild<QRadioButton*>(QStringLiteral("1013"))->click();
        });
        openThrough(frame, scene);
        ASSERT_TRUE(waitUntil([&] { return completed(answers); })) << answers.all().toStdString();
        EXPECT_EQ(frame.pane(0)->text().toStdString(), warning.toStdString());
        const glimmoth::CInfo& in = frame.doc().info;
        if (!zbuffer) {
            EXPECT_TRUE(in.image == traced) << "the front-end drew another part of the file";
            continue;
        }
        EXPECT_EQ(zGetCutLine(), line);
        // zMain's own picture of the cut file: the triangles read before the cut.
        const std::string own = dir.file("zmain.bmp");
        ASSERT_EQ(zMain(scene.c_str(), own.c_str(), in.width, in.height, 0, in.background[0],
                        in.background[1], in.background[2], in.backgroundImage.c_str(), in.shading),
                  0);
        const std::vector<uint8_t> ownBmp = qvtest::readFile(own);
        ASSERT_GT(ownBmp.size(), 54u);
        EXPECT_TRUE(frame.doc().zPicture.bits() ==
                    std::vector<uint8_t>(ownBmp.begin() + 54, ownBmp.end()));
        const std::string wholeOwn = dir.file("zwhole.bmp");
        ASSERT_EQ(zMain(whole.c_str(), wholeOwn.c_str(), in.width, in.height, 0, in.background[0],
                        in.background[1], in.background[2], in.backgroundImage.c_str(), in.shading),
                  0);
        EXPECT_EQ(zGetCutLine(), 0);
        EXPECT_FALSE(qvtest::readFile(wholeOwn) == ownBmp) << "the cut file lost nothing";
    }
}

// Each tool bar button shows a picture drawn for its command in the suite's style, as the
// modeller's bars do, not one of the style's stock pictures; no two buttons share one.
TEST(FrontEndFiles, EachToolBarButtonShowsThePictureOfItsCommand) {
    app();
    CMainFrame frame;
    frame.show();
    auto* bar = frame.findChild<QToolBar*>(QStringLiteral("128"));
    ASSERT_NE(bar, nullptr);
    const struct {
        int command;
        const char* picture;
        QStyle::StandardPixmap stock; // what a button without a picture of its own would take
    } cases[] = {
        {glimmoth::kCmdOpen, "open", QStyle::SP_DialogOpenButton},
        {glimmoth::kCmdSaveIntermediate, "savework", QStyle::SP_DialogSaveButton},
        {glimmoth::kCmdSaveImage, "saveimage", QStyle::SP_DriveFDIcon},
        {glimmoth::kCmdPrint, "print", QStyle::SP_CustomBase},
        {glimmoth::kCmdPrintPreview, "preview", QStyle::SP_FileDialogContentsView},
        {glimmoth::kCmdStart, "start", QStyle::SP_MediaPlay},
        {glimmoth::kCmdPause, "pause", QStyle::SP_MediaPause},
        {glimmoth::kCmdResume, "resume", QStyle::SP_MediaSeekForward},
    };
    auto pixels = [](const QIcon& icon) {
        return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    QList<QImage> shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        QAction* action = frame.action(c.command);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(bar->actions().contains(action));
        const QImage picture(
            QStringLiteral(":/toolbar/%1.png").arg(QString::fromLatin1(c.picture)));
        ASSERT_FALSE(picture.isNull());
        const QImage icon = pixels(action->icon());
        EXPECT_EQ(icon, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        if (c.stock != QStyle::SP_CustomBase)
            EXPECT_NE(icon, pixels(frame.style()->standardIcon(c.stock)));
        EXPECT_FALSE(shown.contains(icon));
        shown << icon;
    }
}

// The print button's picture looks disabled while there is nothing to print and enabled (a
// picture with dark strokes, not a pale blank) once there is.
TEST(FrontEndFiles, PrintButtonLooksEnabledOnceThereIsAPicture) {
    Answers answers;
    qvtest::TempDir dir;
    CMainFrame frame;
    frame.show();
    auto* bar = frame.findChild<QToolBar*>(QStringLiteral("128"));
    ASSERT_NE(bar, nullptr);
    auto* button =
        qobject_cast<QToolButton*>(bar->widgetForAction(frame.action(glimmoth::kCmdPrint)));
    ASSERT_NE(button, nullptr);
    auto darkPixels = [&] {
        const QImage shown = button->grab().toImage();
        int dark = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                dark += qGray(shown.pixel(x, y)) < 110;
        return dark;
    };
    EXPECT_FALSE(button->isEnabled());
    const int before = darkPixels();
    answerConditions();
    openThrough(frame, writeFixture(dir.path(), false));
    ASSERT_TRUE(waitUntil([&] { return completed(answers); })) << answers.all().toStdString();
    EXPECT_TRUE(button->isEnabled());
    const int after = darkPixels();
    EXPECT_GE(after, 20) << "the picture of an enabled print button is a pale blank";
    EXPECT_GT(after, before) << "enabled and disabled look alike";
}
