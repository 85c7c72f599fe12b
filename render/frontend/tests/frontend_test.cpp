// The front-end driven through its main frame with the real renderer libraries: opening render
// files and intermediate result files, the conditions dialog, ray-tracing and z-buffer runs
// compared with the libraries' own drivers, pause, save and resume in another process, the
// pictures and panes while a run goes on, saving, printing, damaged files and the single copy.
#include "frontendtest.h"

#include "calderin.h"
#include "dib.h"
#include "info.h"
#include "lustrel.h"
#include "paths/paths.h"
#include "printpreviewdlg.h"
#include "privatecups.h"
#include "renderview.h"
#include "renderworker.h"
#include "runtime/runtime.h"
#include "texturepathdlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QUrl>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <utility>

using namespace frontendtest;
using glimmoth::CMainFrame;
using glimmoth::CRenderCondDlg;

namespace {

// Runs that are paused on purpose are large enough to be still going when the pause comes.
constexpr int32_t kBigW = 800, kBigH = 600;

// Builds the value from little-endian bytes whatever the host's order. Each byte is widened to
// uint32_t before it is shifted, so the top one never lands in the sign bit of an int. The bytes
// 2, 1, 0, 0 give 2 + 256 = 258, the tag of an intermediate file. The index is not checked: b must
// hold at least at + 4 bytes, so callers assert the size first.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// sendEvent delivers the event before it returns, so the dialog has dealt with the typed text when
// the next line runs. The tests fill fields with setText, which emits no textEdited, and this
// event then stands for the user leaving the field.
void focusOut(QWidget* w) {
    QFocusEvent event(QEvent::FocusOut);
    QApplication::sendEvent(w, &event);
}

// Looks the field up by object name through the whole widget tree. The callers use the result at
// once without a null check, so the id must be that of a QLineEdit in this dialog.
QLineEdit* field(QWidget* d, const char* id) {
    return d->findChild<QLineEdit*>(QString::fromLatin1(id));
}

// Does what the user does in the next modal dialog of the type, once it is up.
template <class Dialog> void inNextDialog(std::function<void(Dialog*)> act) {
    // The timer lives on the heap because this function returns before the dialog exists. Call it
    // before the click that opens the dialog: that click blocks in the dialog's own event loop,
    // and a timer already running is what still gets a turn there.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The timer pointer and the action are captured by value, since both are used after this
    // function has returned. Whatever the action itself captures by reference must stay alive
    // until the dialog has come up.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // The cast filters by type: while no modal window is up, or one of another class, the
        // result is null and the timer tries again 5 ms later.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Polling stops before the action runs, because the action may enter an event loop itself
        // and a second timeout would then act on the dialog twice.
        timer->stop();
        // deleteLater and not delete: this code runs inside the timer's own signal, and the
        // captured action, which is still needed below, goes with the connection.
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// The tracing threads of the front-end's runs for one test; every core again afterwards. Runs
// that are paused on purpose take few, so that on a machine busy with other tests they are
// still going when the pause comes.
struct PoolThreads {
    // The thread count is a static member of the worker, shared by the whole process, so it has to
    // be set before a run starts. The tests declare this object ahead of their frames and workers,
    // which are therefore destroyed before the count goes back to 0.
    explicit PoolThreads(int threads = 0) { glimmoth::RenderWorker::threads = threads; }
    // The reset sits in the destructor so that it also happens when an ASSERT leaves the test
    // early; otherwise the small count would slow or change the tests that follow.
    ~PoolThreads() { glimmoth::RenderWorker::threads = 0; }
};
constexpr int kPausedRunThreads = 2;

// Tells the end of a successful run by the message recorded in the answers, not by the frame's
// state. Tests that run several cases on one Answers object clear its messages first, or the
// message of the case before would end the wait at once.
bool completed(const Answers& a) {
    return a.saw(QStringLiteral("レンダリングが完了しました。"));
}

// Opens the file, answers the conditions dialog with the change and waits for the run to begin.
void openAndStart(CMainFrame& frame, const std::string& path,
                  std::function<void(CRenderCondDlg*)> change = {}) {
    // The answer has to be arranged before the file is opened, because opening is what brings up
    // the conditions dialog.
    answerConditions(std::move(change));
    openThrough(frame, path);
    // Three ways to have begun: the run is going; it has already ended between two looks, which
    // leaves unsavedKind at 2 and happens easily with a 48 x 32 picture; or the z-buffer was
    // chosen, whose start is not waited for. A failed ASSERT returns from this helper alone, so
    // the callers go on and wait for their own result.
    ASSERT_TRUE(waitUntil([&] {
        return frame.renderState() == glimmoth::kStateRendering ||
               frame.doc().unsavedKind.load() == 2 || frame.doc().info.renderer == 0;
    }));
}

// Shows the frame and ray-traces the text fixture to the end.
bool traceFixture(CMainFrame& frame, const Answers& answers, const qvtest::TempDir& dir) {
    // The dialog is accepted without a change, so the run uses the settings of the fixture. The
    // result is false when the completion message does not come within the wait, and the callers
    // assert it.
    frame.show();
    openAndStart(frame, writeFixture(dir.path(), false));
    return waitUntil([&] { return completed(answers); });
}

// The file name is queued before SaveImage because the save asks for it while it runs. What comes
// back is read from the disk again, so a comparison covers the writer as well as the picture in
// memory.
std::vector<uint8_t> savedImage(CMainFrame& frame, Answers& answers, const std::string& path) {
    answers.fileNames.push_back(q(path));
    frame.SaveImage();
    return qvtest::readFile(path);
}

// Drops the 14 bytes of the file header and the 40 of the info header, leaving the pixel rows to
// compare. A file of 54 bytes or fewer gives an empty vector, which cannot equal a picture that
// the test has already found not to be empty.
std::vector<uint8_t> rowsOf(const std::vector<uint8_t>& bmp) {
    return bmp.size() > 54 ? std::vector<uint8_t>(bmp.begin() + 54, bmp.end())
                           : std::vector<uint8_t>{};
}

} // namespace

// ---- Command line and drops -------------------------------------------------------------

TEST(FrontEnd, OpensTheRenderFilesHandedOverAndIgnoresOthers) {
    Answers answers;
    qvtest::TempDir dir;
    const std::string qza = writeFixture(dir.path(), false);
    // A copy with its name and extension in capitals. It opens only if the extension is recognised
    // whatever its case, and the window title has to show the capitals as they are in the name.
    const std::string upper = dir.file("SCENE.QZA");
    std::filesystem::copy_file(qza, upper);
    qvtest::writeText(dir.file("notes.txt"), "x");
    qvtest::writeFile(dir.file("picture.bmp"), checkerBmp(2, 2));
    struct Case {
        const char* name;
        std::vector<std::string> drop; // empty: the command line
        std::string commandLine;
        // The expected state also decides how long the case waits: kStateReady means that the
        // conditions dialog must appear, kStateNoScene that it must not.
        int32_t state;
        std::string title;
    } cases[] = {
        {"capital extension on the command line", {}, upper, glimmoth::kStateReady, "SCENE.QZA"},
        {"a picture on the command line", {}, dir.file("picture.bmp"), glimmoth::kStateNoScene, ""},
        {"three dropped files open the first",
         {qza, dir.file("notes.txt"), upper},
         "",
         glimmoth::kStateReady,
         "scene.qza"},
        {"a dropped text file", {dir.file("notes.txt")}, "", glimmoth::kStateNoScene, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool asked = false;
        // The dialog is answered with button 2, which cancels, so no run starts and the state
        // after opening can be looked at in peace.
        answerConditions([&](CRenderCondDlg*) { asked = true; }, "2");
        CMainFrame frame(q(c.commandLine));
        frame.show();
        if (!c.drop.empty()) {
            QMimeData data;
            QList<QUrl> urls;
            for (const std::string& f : c.drop)
                urls << QUrl::fromLocalFile(q(f));
            data.setUrls(urls);
            // A drag enters the window, then drops, as the window system delivers them.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            // The QMimeData must outlive both events, which hold a pointer to it. sendEvent
            // handles them before it returns, so the local object above is enough.
            QApplication::sendEvent(&frame, &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&frame, &drop);
        }
        const bool opens = c.state == glimmoth::kStateReady;
        // A case that opens a file ends its wait as soon as the dialog has asked, with 20 s as the
        // limit. A case that must open nothing has to sit out its whole time to show that no
        // dialog came, so it gets 500 ms.
        EXPECT_EQ(waitUntil([&] { return asked; }, opens ? 20000 : 500), opens);
        // The flag is set while the dialog is still up, so wait until no modal window is left
        // before looking at the state and the actions. The result is not checked here; the
        // expectations below judge the outcome.
        waitUntil([] { return !QApplication::activeModalWidget(); }, 2000);
        EXPECT_EQ(frame.renderState(), c.state);
        EXPECT_EQ(frame.windowTitle(), c.title.empty() ? QStringLiteral("Render")
                                                       : QStringLiteral("Render - ") + q(c.title));
        // A cancelled dialog leaves the scene ready with Start enabled.
        EXPECT_EQ(frame.action(glimmoth::kCmdStart)->isEnabled(), opens);
        EXPECT_FALSE(frame.action(glimmoth::kCmdPause)->isEnabled());
    }
}

// ---- The rendering conditions dialog -----------------------------------------------------

TEST(FrontEnd, ConditionsDialogWritesEveryChangeIntoTheRecord) {
    Answers answers;
    qvtest::TempDir dir;
    glimmoth::CRenderDoc doc;
    // The tracer's functions take no handle, so the process has a single loaded scene. FormatAll
    // clears the way, InitOne loads the file and returns 0 on success, and FreeObjects at the end
    // of the test lets the scene go.
    FormatAll();
    ASSERT_EQ(InitOne(writeFixture(dir.path(), false, 640, 480).c_str()), 0);
    doc.LoadSettingsFromTracer();
    using Step = std::function<void(CRenderCondDlg*)>;
    using Check = std::function<void(CRenderCondDlg*, const glimmoth::CInfo&)>;
    // Filled by the step of the cancelled colour dialog and read by its check. It lies outside the
    // cases because those two are separate functions with nothing else in common.
    std::array<int32_t, 3> before{};
    struct Case {
        const char* name;
        Step step;
        Check check;
    } cases[] = {
        {"centimetres at 72 dpi show 22.6", [](CRenderCondDlg* d) { choose(d, "1005", 1); },
         [](CRenderCondDlg* d, const glimmoth::CInfo& in) {
             // 640 dots at 72 to the inch are 8.889 inches, times 2.54 that is 22.58 cm, shown
             // with one decimal as 22.6.
             EXPECT_EQ(field(d, "1002")->text(), QStringLiteral("22.6"));
             EXPECT_EQ(in.sizeUnit, 1);
         }},
        {"typing 10 centimetres gives 283 pixels",
         [](CRenderCondDlg* d) {
             choose(d, "1005", 1);
             // 10 cm / 2.54 x 72 = 283.46, kept as 283 whole dots.
             field(d, "1002")->setText(QStringLiteral("10"));
             focusOut(field(d, "1002"));
         },
         [](CRenderCondDlg*, const glimmoth::CInfo& in) { EXPECT_EQ(in.width, 283); }},
        {"7 dots is refused with the bounds",
         [](CRenderCondDlg* d) {
             // 7 is one below the lower bound of 8. The record must keep the 640 of the fixture,
             // and the message names both bounds.
             field(d, "1002")->setText(QStringLiteral("7"));
             focusOut(field(d, "1002"));
         },
         [&](CRenderCondDlg*, const glimmoth::CInfo& in) {
             EXPECT_EQ(in.width, 640);
             EXPECT_TRUE(answers.saw(QStringLiteral("8 から 4096 迄の数値を入力してください。")));
         }},
        {"resolution typed digit by digit",
         [](CRenderCondDlg* d) {
             choose(d, "1005", 3);
             for (const char* t : {"1", "10", "100"}) {
                 field(d, "1006")->setText(QString::fromLatin1(t));
                 // setText emits no textEdited, so the test sends it to imitate typing. The values
                 // passed on the way, 1 and 10, must not spoil the size: after the last digit 640
                 // dots at 100 to the inch read 6.4 and 480 read 4.8.
                 emit field(d, "1006")->textEdited(QString::fromLatin1(t));
             }
         },
         [](CRenderCondDlg* d, const glimmoth::CInfo& in) {
             EXPECT_EQ(in.resolution, 100);
             EXPECT_EQ(field(d, "1002")->text(), QStringLiteral("6.4"));
             EXPECT_EQ(field(d, "1003")->text(), QStringLiteral("4.8"));
         }},
        {"grid to pattern at level 7 gives level 2",
         [](CRenderCondDlg* d) {
             d->findChild<QCheckBox*>(QStringLiteral("1016"))->click();
             // The entries of the level list begin at level 2, so entry 5 is level 7. The type
             // list counts from 0 and the record from 1, so entry 2 below becomes type 3. Changing
             // the type puts the level back to 2.
             choose(d, "1018", 5);
             choose(d, "1017", 2);
         },
         [](CRenderCondDlg* d, const glimmoth::CInfo& in) {
             EXPECT_EQ(in.antiType, 3);
             EXPECT_EQ(in.antiLevel, 2);
             EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("1018"))->count(), 9);
         }},
        {"anti-aliasing off and on again",
         [](CRenderCondDlg* d) {
             auto* box = d->findChild<QCheckBox*>(QStringLiteral("1016"));
             // The box starts unticked, so three clicks leave it ticked. Entry 3 chosen in between
             // stands for level 5; unticking has to forget it, and the check finds entry 0 and
             // level 2 again.
             box->click();
             choose(d, "1018", 3);
             box->click();
             box->click();
         },
         [](CRenderCondDlg* d, const glimmoth::CInfo& in) {
             EXPECT_EQ(in.antiLevel, 2);
             EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("1018"))->currentIndex(), 0);
         }},
        {"the z-buffer disables the ray tracing controls",
         [](CRenderCondDlg* d) { d->findChild<QRadioButton*>(QStringLiteral("1013"))->click(); },
         [](CRenderCondDlg* d, const glimmoth::CInfo& in) {
             // Renderer 0 is the z-buffer. The lists and the field of the ray tracer go grey while
             // the list with id 1034, which belongs to the z-buffer, becomes usable.
             EXPECT_EQ(in.renderer, 0);
             for (const char* id : {"1015", "1017", "1018"})
                 EXPECT_FALSE(d->findChild<QWidget*>(QString::fromLatin1(id))->isEnabled());
             EXPECT_FALSE(field(d, "1019")->isEnabled());
             EXPECT_TRUE(d->findChild<QWidget*>(QStringLiteral("1034"))->isEnabled());
         }},
        {"ray depth out of range keeps the old value",
         [](CRenderCondDlg* d) {
             // One above the greatest depth of 20, so the old 3 stays. The gain of 0.5 typed next
             // lies within its range and is taken, which shows that a refused field does not hold
             // up its neighbour.
             field(d, "1019")->setText(QStringLiteral("21"));
             focusOut(field(d, "1019"));
             field(d, "1020")->setText(QStringLiteral("0.5"));
             focusOut(field(d, "1020"));
         },
         [](CRenderCondDlg*, const glimmoth::CInfo& in) {
             EXPECT_EQ(in.rayDepth, 3);
             EXPECT_FLOAT_EQ(in.minGain, 0.5f);
         }},
        {"cancel after another view keeps the view",
         [](CRenderCondDlg* d) {
             choose(d, "1001", 1);
             choose(d, "1015", 0);
         },
         [](CRenderCondDlg* d, const glimmoth::CInfo& in) {
             EXPECT_EQ(d->result(), CRenderCondDlg::kCancel);
             EXPECT_EQ(in.viewNumber, 1);
             // The list and the record count in opposite ways: entry 0, sequential, is stored as
             // order 1, and entry 1, progressive, as order 0. The step chose entry 0, so a 1 here
             // also shows that Cancel did not take the choice back.
             EXPECT_EQ(in.order, 1);
             EXPECT_FLOAT_EQ(in.eye[0], 9);
         }},
        {"the colour dialog's choice becomes the background",
         [](CRenderCondDlg* d) {
             // Arranged before the click, because the click does not return until the colour
             // dialog has closed.
             inNextDialog<QColorDialog>([](QColorDialog* c) {
                 c->setCurrentColor(QColor(10, 200, 30));
                 c->accept();
             });
             d->findChild<QPushButton*>(QStringLiteral("1011"))->click();
         },
         [](CRenderCondDlg* d, const glimmoth::CInfo& in) {
             EXPECT_EQ(in.background[0], 10);
             EXPECT_EQ(in.background[1], 200);
             EXPECT_EQ(in.background[2], 30);
             EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("1035"))->text(),
                       QStringLiteral("200"));
             EXPECT_TRUE(d->findChild<QPushButton*>(QStringLiteral("1009"))
                             ->styleSheet()
                             .contains(QStringLiteral("rgb(10, 200, 30)")));
         }},
        {"a cancelled colour dialog keeps the background",
         [&](CRenderCondDlg* d) {
             // Taken inside the step, after the settings were loaded again for this case, so it
             // holds the background of the file and not the one chosen in the case before.
             before = {doc.info.background[0], doc.info.background[1], doc.info.background[2]};
             inNextDialog<QColorDialog>([](QColorDialog* c) {
                 c->setCurrentColor(QColor(10, 200, 30));
                 c->reject();
             });
             d->findChild<QPushButton*>(QStringLiteral("1011"))->click();
         },
         [&](CRenderCondDlg*, const glimmoth::CInfo& in) {
             EXPECT_EQ(
                 (std::array<int32_t, 3>{in.background[0], in.background[1], in.background[2]}),
                 before);
             // Makes sure the comparison above means something: if the old green were 200 as well,
             // a colour wrongly taken over could go unnoticed there.
             EXPECT_NE(in.background[1], 200);
         }},
        {"a bare picture name is taken from the unpack folder",
         [](CRenderCondDlg* d) {
             // Two clicks run the box's handler both ways and leave it as it was. The bare name
             // typed afterwards must still end up as a picture background of kind 'i'.
             d->findChild<QCheckBox*>(QStringLiteral("1044"))->click();
             d->findChild<QCheckBox*>(QStringLiteral("1044"))->click();
             field(d, "1010")->setText(QStringLiteral("sky.bmp"));
             focusOut(field(d, "1010"));
         },
         [](CRenderCondDlg*, const glimmoth::CInfo& in) {
             EXPECT_EQ(in.backgroundKind, 'i');
             EXPECT_EQ(in.backgroundImage, glimmoth::CRenderDoc::unpackFolder() + "/sky.bmp");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.messages.clear();
        // The dialog writes into doc.info directly, so each case first loads the scene's settings
        // anew. Without this a case would start from the changes of the one before.
        doc.LoadSettingsFromTracer();
        CRenderCondDlg dialog(nullptr, &doc);
        dialog.show();
        c.step(&dialog);
        // Button 2 is Cancel, yet the checks expect the changed values in doc.info. The dialog
        // therefore stores a change when it is made and not when the dialog is accepted.
        dialog.findChild<QPushButton*>(QStringLiteral("2"))->click();
        c.check(&dialog, doc.info);
    }
    FreeObjects();
}

// ---- Ray-tracing runs ----------------------------------------------------------------------

TEST(FrontEnd, RunsGiveLustrelRendersPicture) {
    Answers answers;
    qvtest::TempDir dir;
    struct Case {
        const char* name;
        bool binary;
        int order;               // dialog entry: 0 sequential, 1 progressive
        // antiType is the type as the record and the tool count it, antiEntry the entry of the
        // level list. Type 3 with entry 2 is level 4, which is why the tool gets the arguments 3
        // and 4.
        int antiType, antiEntry; // antiType 0: off
        QStringList tool;
        int threads; // of the front-end's tracing pool
    } cases[] = {
        {"text, progressive", false, 1, 0, 0, {}, 1},
        {"text, progressive, 3 threads", false, 1, 0, 0, {}, 3},
        {"text, sequential", false, 0, 0, 0, {}, 1},
        {"text, sequential, 4 threads", false, 0, 0, 0, {}, 4},
        {"binary, progressive, 2 threads", true, 1, 0, 0, {}, 2},
        {"text, progressive, 4-sample pattern", false, 1, 3, 2, {"--anti", "3", "4"}, 1},
        {"text, sequential, 4-sample pattern, 3 threads", false, 0, 3, 2, {"--anti", "3", "4"}, 3},
    };
    // The count is set anew for each case below; this object is here for its destructor, which
    // puts it back to 0 after the last case or a failed one.
    PoolThreads restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.messages.clear();
        glimmoth::RenderWorker::threads = c.threads;
        const std::string scene = writeFixture(dir.path(), c.binary);
        // The reference comes from the separate renderer with the same scene and anti-aliasing.
        // Neither the order nor the number of threads is passed to it: both may change when a
        // point is traced, but not the colour it gets.
        const std::vector<uint8_t> expected =
            lustrelRenderRows(scene, dir.file("tool.bmp"), c.tool);
        ASSERT_FALSE(expected.empty());
        CMainFrame frame;
        frame.show();
        openAndStart(frame, scene, [&](CRenderCondDlg* d) {
            choose(d, "1015", c.order);
            if (c.antiType) {
                d->findChild<QCheckBox*>(QStringLiteral("1016"))->click();
                // The type list has no entry for off, so type 3 is entry 2. The box has to be
                // ticked first, because the lists belong to anti-aliasing that is switched on.
                choose(d, "1017", c.antiType - 1);
                choose(d, "1018", c.antiEntry);
            }
        });
        ASSERT_TRUE(waitUntil([&] { return completed(answers); })) << answers.all().toStdString();
        EXPECT_EQ(frame.renderState(), glimmoth::kStateReady);
        // The value tells what would be lost on closing: 2 is a finished picture not yet saved, 1
        // a paused run, and 0 nothing. Saving the picture below brings it to 0.
        EXPECT_EQ(frame.doc().unsavedKind.load(), 2);
        EXPECT_EQ(frame.pane(0)->text(), QStringLiteral("完了。"));
        EXPECT_TRUE(frame.doc().info.image == expected);
        // The saved BMP: its header, the first 40 bytes of the bitmap info, the rows.
        const std::vector<uint8_t> bmp = savedImage(frame, answers, dir.file("saved.bmp"));
        // A row of 48 pixels takes 144 bytes, already a multiple of 4, so 32 rows are 4608 bytes
        // and the whole file is 4662. This check comes first because the reads below do not test
        // their indexes.
        ASSERT_EQ(bmp.size(), 54 + expected.size());
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(le32(bmp, 2), bmp.size());
        EXPECT_EQ(le32(bmp, 6), 0u);
        EXPECT_EQ(le32(bmp, 10), 54u);
        EXPECT_TRUE(
            std::equal(bmp.begin() + 14, bmp.begin() + 54, frame.doc().info.bitmapInfo.begin()));
        // Width and height lie at offsets 4 and 8 of the info block, hence 18 and 22 in the file.
        // The height is positive, which in a BMP means that the bottom row is stored first.
        EXPECT_EQ(le32(bmp, 18), 48u);
        EXPECT_EQ(le32(bmp, 22), 32u);
        EXPECT_TRUE(rowsOf(bmp) == expected);
        EXPECT_EQ(frame.doc().unsavedKind.load(), 0);
        // The completion message came once.
        int shown = 0;
        for (const auto& m : answers.messages)
            shown += m.text == QStringLiteral("レンダリングが完了しました。");
        EXPECT_EQ(shown, 1);
    }
}

// ---- Pause, intermediate file, resume in another process --------------------------------

// Run by the test below as a process of its own: opens the stored run, resumes it to the end
// and saves the picture.
TEST(FrontEndChild, ResumesAStoredRun) {
    const char* qzr = std::getenv("GLIMMOTH_TEST_QZR");
    const char* out = std::getenv("GLIMMOTH_TEST_OUT");
    // In an ordinary run of the test program neither variable is set, and the test skips itself.
    // The parent test sets both and picks this test with a filter.
    if (!qzr || !out)
        GTEST_SKIP() << "started by FrontEnd.PausedRunResumesInANewProcess";
    Answers answers;
    CMainFrame frame;
    frame.show();
    openThrough(frame, qzr);
    ASSERT_TRUE(waitUntil([&] { return frame.renderState() == glimmoth::kStatePaused; }))
        << answers.all().toStdString();
    // A run read from a file offers the same commands as one paused here: it can be resumed,
    // started afresh or stored again, but not paused, as nothing is running.
    EXPECT_TRUE(frame.action(glimmoth::kCmdResume)->isEnabled());
    EXPECT_TRUE(frame.action(glimmoth::kCmdStart)->isEnabled());
    EXPECT_TRUE(frame.action(glimmoth::kCmdSaveIntermediate)->isEnabled());
    EXPECT_FALSE(frame.action(glimmoth::kCmdPause)->isEnabled());
    frame.ResumeRender();
    ASSERT_TRUE(waitUntil([&] { return completed(answers); })) << answers.all().toStdString();
    // The returned bytes are not needed here. The parent process reads the file from the path it
    // handed over and compares the rows itself.
    savedImage(frame, answers, out);
}

// Takes one run through its whole life: start, pause, a failed and a good intermediate save, a
// check of the stored bytes, completion by a child process and completion in this one. Both
// completions must give the picture of the separate renderer. The progressive case stores two
// pictures and the sequential case one, so the two differ in the length of the file.
TEST(FrontEnd, PausedRunResumesInANewProcess) {
    Answers answers;
    qvtest::TempDir dir;
    struct Case {
        const char* name;
        bool binary;
        int order;
    } cases[] = {{"text, progressive", false, 1}, {"binary, sequential", true, 0}};
    PoolThreads restore(kPausedRunThreads);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.messages.clear();
        const std::string scene = writeFixture(dir.path(), c.binary, kBigW, kBigH);
        const std::vector<uint8_t> expected = lustrelRenderRows(scene, dir.file("tool.bmp"));
        ASSERT_FALSE(expected.empty());
        CMainFrame frame;
        frame.show();
        openAndStart(frame, scene, [&](CRenderCondDlg* d) { choose(d, "1015", c.order); });
        // A pause before anything was traced would leave no point to store, so the run must have
        // counted at least one.
        ASSERT_TRUE(waitUntil([&] { return frame.doc().info.done.load() > 0; }));
        frame.PauseRender();
        const glimmoth::CInfo& in = frame.doc().info;
        // in refers to the live record, so the count is copied here. Loading it again below and
        // finding the same number shows that tracing really stands still after PauseRender.
        const int32_t done = in.done.load();
        ASSERT_LT(done, kBigW * kBigH) << "the run ended before the pause";
        EXPECT_EQ(frame.renderState(), glimmoth::kStatePaused);
        EXPECT_EQ(in.done.load(), done); // the worker waits
        // The resume point: the point before the last one traced, in the pass before the
        // current one when the pause came at the end of a pass.
        if (c.order == 1)
            EXPECT_TRUE(in.resume.step == frame.currentStep() ||
                        in.resume.step == 2 * frame.currentStep())
                << in.resume.step << " " << frame.currentStep();
        else
            EXPECT_EQ(in.resume.step, 1);

        // A save that cannot be written keeps the work unsaved.
        answers.fileNames.push_back(q(dir.file("missing/run.qzr")));
        // The folder named missing does not exist, so the write has to fail. The kind stays at 1
        // and the run can still be saved elsewhere, which the next save does.
        frame.SaveIntermediate();
        EXPECT_TRUE(
            answers.saw(QStringLiteral("書き込みができません。書き込み禁止になっていないか、\n"
                                       "ディスクが一杯でないか確認してください。")));
        EXPECT_EQ(frame.doc().unsavedKind.load(), 1);
        const std::string qzr = dir.file("run.qzr");
        answers.fileNames.push_back(q(qzr));
        frame.SaveIntermediate();
        EXPECT_EQ(frame.doc().unsavedKind.load(), 0);

        // The file's bytes: the tag, the render file path, the pictures at the end.
        const std::vector<uint8_t> bytes = qvtest::readFile(qzr);
        // 800 pixels take 2400 bytes a row, so one picture is 1,440,000 bytes.
        const size_t rows = glimmoth::rowSize(kBigW) * kBigH;
        ASSERT_GT(bytes.size(), 5 + scene.size());
        EXPECT_EQ(le32(bytes, 0), 258u);
        // A single byte holds the length as long as the path is shorter than 255 bytes.
        // IntermediateFileReadsBackWhatWasWritten covers the longer form.
        EXPECT_EQ(bytes[4], scene.size());
        EXPECT_EQ(std::string(bytes.begin() + 5, bytes.begin() + 5 + long(scene.size())), scene);
        const std::string title = c.binary ? "scene.qzb" : "scene.qza";
        // The length of what stands before the bitmap info. Three parts vary, each with one length
        // byte in front: the path of the render file, that of the background picture and the
        // title. The 260 at the end is the record of the fixture's one texture, so another texture
        // would add 260 more.
        const size_t fixed = 4 + 1 + scene.size() + 4 + 12 + 1 + 1 + in.backgroundImage.size() +
                             12 + 4 + 20 + 1 + title.size() + 20 + 12 + 16 + 12 + 144 + 768 + 260;
        ASSERT_EQ(bytes.size(), fixed + 1064 + rows * (c.order == 1 ? 2 : 1));
        // The image comes before the display copy. A progressive file therefore holds the image
        // from two pictures before the end up to one before it, while a sequential file, which has
        // no display copy, ends with the image itself.
        EXPECT_TRUE(std::equal(bytes.end() - long(rows * (c.order == 1 ? 2 : 1)),
                               bytes.end() - long(c.order == 1 ? rows : 0), in.image.begin()));
        EXPECT_EQ(le32(bytes, fixed + 4), uint32_t(kBigW)); // the bitmap info's width

        // Another process reads it and finishes the picture.
        const std::string out = dir.file("resumed.bmp");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GLIMMOTH_TEST_QZR"), q(qzr));
        env.insert(QStringLiteral("GLIMMOTH_TEST_OUT"), q(out));
        child.setProcessEnvironment(env);
        char self[4096];
        // readlink adds no terminating zero, so the length it returns is passed on below instead
        // of treating the buffer as a string.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        // The child is this same test program, narrowed by the filter to one test. The environment
        // tells it which file to resume and where to put the picture.
        child.start(QString::fromLocal8Bit(self, int(n)),
                    {QStringLiteral("--gtest_filter=FrontEndChild.ResumesAStoredRun")});
        ASSERT_TRUE(child.waitForFinished(180000));
        // A failed expectation in the child shows up as a non-zero exit code, but a skipped test
        // exits with 0 too. The comparison of the pictures below is what proves that the run was
        // resumed.
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        EXPECT_TRUE(rowsOf(qvtest::readFile(out)) == expected);

        // And this process goes on from where it paused.
        frame.ResumeRender();
        ASSERT_TRUE(waitUntil([&] { return completed(answers); }));
        EXPECT_TRUE(frame.doc().info.image == expected);
    }
}

// A pause asked for before the worker begins takes effect after its first run and one more
// point. On a 128 x 128 picture on one thread the first run is the whole pass of step 16, so the
// pause comes at the end of a pass: the stored point is that pass's last, with its step, and a
// run resumed from it, in this process or from the file, ends with the uninterrupted picture.
TEST(FrontEnd, PauseAtTheEndOfAPassResumesThatPass) {
    Answers answers;
    qvtest::TempDir dir;
    const std::string scene = writeFixture(dir.path(), false, 128, 128);
    const std::vector<uint8_t> expected = lustrelRenderRows(scene, dir.file("tool.bmp"));
    ASSERT_FALSE(expected.empty());
    PoolThreads restore(1);
    const std::string qzr = dir.file("pass.qzr");
    {
        // Document and worker live in a block of their own, driven without a window. The block
        // ends with the scene freed, so the frame further down starts from nothing but the stored
        // file.
        glimmoth::CRenderDoc doc;
        FormatAll();
        ASSERT_EQ(InitOne(scene.c_str()), 0);
        doc.LoadSettingsFromTracer();
        doc.info.renderFilePath = scene;
        doc.info.fileTitle = "scene.qza";
        ASSERT_EQ(doc.info.order, 0);
        // The order matters: the settings go to the tracer, then the tracing is prepared with
        // them, and only after that may a worker start. PrepareTracing gives a positive number on
        // success, where the calls above give 0.
        ASSERT_EQ(doc.ApplySettingsToTracer(), 0);
        ASSERT_GT(doc.PrepareTracing(), 0);
        doc.freshStart = 1;
        doc.info.total = 128 * 128;
        glimmoth::RenderWorker worker;
        worker.StartWorker(&doc);
        // The pause is asked for at once, so it takes effect at the end of the first pass,
        // unless this thread is kept waiting while the worker goes on (a loaded machine): then
        // at the end of a later pass, by the same rule.
        worker.PauseWorker();
        ASSERT_FALSE(worker.finished());
        const int32_t step = doc.info.resume.step;
        // Step 1 is not among the values, since no pass follows it in which the one more point
        // could be traced: a run that got that far is finished and has failed the check above.
        ASSERT_TRUE(step == 16 || step == 8 || step == 4 || step == 2) << step;
        // Adds up the passes from step 16 down to the stored one. On 128 x 128 the first pass has
        // 8 x 8 = 64 points, so a pause right after it finds 64 + 1 = 65 done.
        int64_t passPoints = 0;
        for (int32_t s = 16; s >= step; s /= 2)
            passPoints += int64_t(glimmoth::PassOrder::progressive(128, 128, s, 0, 0).size());
        EXPECT_EQ(doc.info.done.load(), passPoints + 1);
        // The last point of a pass lies one step before the right and the lower edge: with step 16
        // that is (112, 112).
        EXPECT_EQ(doc.info.resume.x, 128 - step);
        EXPECT_EQ(doc.info.resume.y, 128 - step);
        const int32_t next = step / 2;
        // The worker has gone on to the next pass for its one more point, so the document's step
        // is half of the stored one. The two must not be taken for the same thing.
        EXPECT_EQ(doc.step.load(), next);
        // The display copy holds the finished passes: the image but for the block of the next
        // step of the one more point, (next, 0), which it still shows in the colour of the
        // block of the finished pass at (0, 0).
        const size_t stride = glimmoth::rowSize(128);
        const std::vector<uint8_t>& image = doc.info.image;
        const std::vector<uint8_t>& copy = doc.info.displayCopy;
        ASSERT_EQ(copy.size(), image.size());
        size_t differing = 0;
        for (int32_t y = 0; y < 128; ++y)
            for (int32_t x = 0; x < 128; ++x)
                for (int c = 0; c < 3; ++c) {
                    const size_t at = size_t(y) * stride + size_t(x) * 3 + size_t(c);
                    // With step 16 finished, next is 8 and the block covers x from 8 to 15 and y
                    // from 0 to 7. The image already has the new colour there, while the copy is
                    // compared with the image's first pixel, the colour of the point (0, 0).
                    const bool moreBlock = x >= next && x < 2 * next && y < next;
                    differing += copy[at] != (moreBlock ? image[size_t(c)] : image[at]);
                }
        EXPECT_EQ(differing, 0u);
        // Written while the worker waits. After ResumeWorker the same record would change under
        // the writer, so the file has to be made first.
        const std::vector<uint8_t> bytes = glimmoth::writeQzr(doc.info);
        ASSERT_TRUE(qvpath::writeFileAtomically(qzr, bytes.data(), bytes.size()));
        worker.ResumeWorker();
        ASSERT_TRUE(waitUntil([&] { return worker.finished(); }));
        // EndWorker follows once the run has finished, and FreeObjects comes after it, so that no
        // tracing thread is left when the scene goes.
        worker.EndWorker();
        EXPECT_EQ(doc.info.done.load(), 128 * 128);
        EXPECT_TRUE(doc.info.image == expected);
        FreeObjects();
    }
    CMainFrame frame;
    frame.show();
    openThrough(frame, qzr);
    ASSERT_TRUE(waitUntil([&] { return frame.renderState() == glimmoth::kStatePaused; }))
        << answers.all().toStdString();
    frame.ResumeRender();
    ASSERT_TRUE(waitUntil([&] { return completed(answers); })) << answers.all().toStdString();
    EXPECT_TRUE(frame.doc().info.image == expected);
}

namespace {

// The big fixture loaded into the tracer for a fresh run in the progressive order, and
// lustrel-render's picture of the same file in expected.
void prepareBigProgressiveRun(qvtest::TempDir& dir, glimmoth::CRenderDoc& doc,
                              std::vector<uint8_t>& expected) {
    // A fatal failure in here ends this function alone. The callers wrap it in
    // ASSERT_NO_FATAL_FAILURE so that they do not start a worker on a half prepared document.
    const std::string scene = writeFixture(dir.path(), false, kBigW, kBigH);
    expected = lustrelRenderRows(scene, dir.file("tool.bmp"));
    ASSERT_FALSE(expected.empty());
    FormatAll();
    ASSERT_EQ(InitOne(scene.c_str()), 0);
    doc.LoadSettingsFromTracer();
    doc.info.renderFilePath = scene;
    ASSERT_EQ(doc.info.order, 0);
    ASSERT_EQ(doc.ApplySettingsToTracer(), 0);
    ASSERT_GT(doc.PrepareTracing(), 0);
    doc.freshStart = 1;
    doc.info.total = kBigW * kBigH;
}

} // namespace

// Pauses in the middle of passes on several threads: the stored point closes a run, every point
// of the order up to it is traced and one more after it, and the picture resumed from there is
// the uninterrupted one.
TEST(FrontEnd, PausesInsideAPassOnThreadsStopAfterTheStoredPoint) {
    qvtest::TempDir dir;
    std::vector<uint8_t> expected;
    PoolThreads restore(3);
    glimmoth::CRenderDoc doc;
    ASSERT_NO_FATAL_FAILURE(prepareBigProgressiveRun(dir, doc, expected));
    glimmoth::RenderWorker worker;
    worker.StartWorker(&doc);
    // The points of the passes before the stored one, and of that pass up to its point.
    auto placeOfResume = [&] {
        // Reads the resume point by reference, so it may be called only while the worker is
        // paused. The result counts from 1 and includes the stored point. If, say, the third point
        // of the step 8 pass is stored, the 1900 points of the first pass come before it: the
        // place is 1903 and 1904 are done.
        const glimmoth::ResumeState& r = doc.info.resume;
        int64_t before = 0;
        for (int32_t step = 16; step > r.step; step /= 2)
            before += int64_t(glimmoth::PassOrder::progressive(kBigW, kBigH, step, 0, 0).size());
        const glimmoth::PassOrder pass =
            glimmoth::PassOrder::progressive(kBigW, kBigH, r.step, 0, 0);
        for (size_t k = 0; k < pass.size(); ++k) {
            const lustrelrender::Point p = pass.at(k);
            if (p.x == r.x && p.y == r.y)
                return before + int64_t(k) + 1;
        }
        // The stored point is not on the grid of its pass; the assertion on the result then fails.
        return int64_t(-1);
    };
    int pauses = 0;
    // On 800 x 600 the passes end at 1900, 7500, 30000, 120000 and 480000 points. The first pause
    // thus falls at the start of the step 2 pass or later, and the other two in the last pass.
    for (const int32_t after : {30000, 150000, 250000}) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(waitUntil([&] { return doc.info.done.load() >= after || worker.finished(); }));
        worker.PauseWorker();
        // Asked again after the pause, since the run may have come to its end between the wait and
        // the request. There is then no stored point to check.
        if (worker.finished())
            break;
        ++pauses;
        const int64_t place = placeOfResume();
        ASSERT_GT(place, 0) << "the stored point is not one of its pass";
        EXPECT_EQ(doc.info.done.load(), place + 1);
        worker.ResumeWorker();
    }
    // Without this a fast machine could finish before the first pause and the test would pass
    // without having checked one.
    EXPECT_GT(pauses, 0) << "the run ended before any pause";
    ASSERT_TRUE(waitUntil([&] { return worker.finished(); }));
    worker.EndWorker();
    EXPECT_EQ(doc.info.done.load(), kBigW * kBigH);
    EXPECT_TRUE(doc.info.image == expected);
    FreeObjects();
}

// On threads the passes overlap, each going on where the one before has ended, yet a pause in the
// pass of step s finds the display copy holding the picture of the finished passes: every pixel in
// the colour of the point of step 2s whose block holds it (in the first pass, the copy as it was
// made). The finished run's copy is the whole picture.
TEST(FrontEnd, PausesOnThreadsFindTheFinishedPassesInTheDisplayCopy) {
    qvtest::TempDir dir;
    std::vector<uint8_t> expected;
    PoolThreads restore(4);
    glimmoth::CRenderDoc doc;
    ASSERT_NO_FATAL_FAILURE(prepareBigProgressiveRun(dir, doc, expected));
    // Copied after the buffers were prepared and before the worker starts, so it shows what the
    // display copy holds while no pass is finished.
    const std::vector<uint8_t> unmade = doc.info.displayCopy;
    const size_t stride = glimmoth::rowSize(kBigW);
    // Builds from the finished picture what the display copy must hold after the pass of the given
    // step. Each pixel takes the colour of its block's upper left corner: with blocks of 16, pixel
    // (21, 35) takes that of (16, 32). This works because a traced point keeps its colour through
    // later passes.
    auto finishedPasses = [&](int32_t block) {
        std::vector<uint8_t> out = expected;
        for (int32_t y = 0; y < kBigH; ++y)
            for (int32_t x = 0; x < kBigW; ++x)
                for (size_t c = 0; c < 3; ++c)
                    out[size_t(y) * stride + size_t(x) * 3 + c] =
                        expected[size_t(y - y % block) * stride + size_t(x - x % block) * 3 + c];
        return out;
    };
    glimmoth::RenderWorker worker;
    worker.StartWorker(&doc);
    int pauses = 0;
    // The passes end at 1900, 7500, 30000, 120000 and 480000 points. The first five counts fall
    // one into each pass and the sixth late into the last, though a pause may come later than
    // asked when the threads are quick.
    for (const int32_t after : {1000, 4000, 12000, 50000, 150000, 400000}) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(waitUntil([&] { return doc.info.done.load() >= after || worker.finished(); }));
        worker.PauseWorker();
        if (worker.finished())
            break;
        ++pauses;
        const int32_t step = doc.step.load();
        SCOPED_TRACE(step);
        if (step == 16)
            EXPECT_TRUE(doc.info.displayCopy == unmade);
        else
            EXPECT_TRUE(doc.info.displayCopy == finishedPasses(2 * step));
        worker.ResumeWorker();
    }
    EXPECT_GT(pauses, 0) << "the run ended before any pause";
    ASSERT_TRUE(waitUntil([&] { return worker.finished(); }));
    worker.EndWorker();
    EXPECT_TRUE(doc.info.image == expected);
    EXPECT_TRUE(doc.info.displayCopy == expected);
    FreeObjects();
}

// ---- The picture and the panes while a run goes on ---------------------------------------

TEST(FrontEnd, ViewAndPanesFollowTheRun) {
    Answers answers;
    qvtest::TempDir dir;
    PoolThreads restore(kPausedRunThreads);
    const std::string scene = writeFixture(dir.path(), false, kBigW, kBigH);
    CMainFrame frame;
    frame.show();
    openAndStart(frame, scene);
    // After the first pass the whole picture holds colours and the display copy has them.
    ASSERT_TRUE(waitUntil([&] { return frame.currentStep() <= 8; }));
    frame.PauseRender();
    ASSERT_EQ(frame.renderState(), glimmoth::kStatePaused);
    const glimmoth::CInfo& in = frame.doc().info;
    // Called directly so that the panes show the counters of this pause, without waiting for the
    // frame to refresh them by itself.
    frame.ShowProgress();
    EXPECT_EQ(frame.pane(1)->text(), QStringLiteral("ﾌﾟﾛｸﾞﾚｯｼﾌﾞ (%1)").arg(frame.currentStep()));
    const QRegularExpression count(QStringLiteral("^(\\d+)/%1 \\( (\\d+)%\\)$").arg(kBigW * kBigH));
    const auto match = count.match(frame.pane(3)->text());
    ASSERT_TRUE(match.hasMatch()) << frame.pane(3)->text().toStdString();
    EXPECT_EQ(match.captured(1).toInt(), in.done.load());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(frame.pane(2)->text())
                    .hasMatch());
    size_t grey = 0;
    for (uint8_t b : in.displayCopy)
        grey += b == 200;
    // The scene may hold bytes of 200 of its own, so a few are allowed: fewer than 28,800 of the
    // 1,440,000.
    EXPECT_LT(grey, in.displayCopy.size() / 50);
    // Comes before shownImage so that the rows changed since the last look are in the picture
    // which is compared below.
    frame.view()->takeChangedRows();
    const QImage shown = frame.view()->shownImage();
    EXPECT_EQ(shown, glimmoth::imageOfRows(in.image, kBigW, kBigH));
    // The view paints that picture, centred in its area.
    const QImage painted = frame.view()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    // Half the area minus half the picture, and 0 when the area is smaller than the picture, so
    // that the upper left corner stays in reach.
    const int x = std::max(0, frame.view()->parentWidget()->width() / 2 - kBigW / 2);
    const int y = std::max(0, frame.view()->parentWidget()->height() / 2 - kBigH / 2);
    EXPECT_EQ(painted.pixel(x + 10, y + 10), shown.pixel(10, 10));
    // Zoom limits.
    for (int i = 0; i < 3; ++i)
        frame.ZoomIn();
    // Three doublings from 1 give 8, the upper limit, where the command is switched off. After the
    // return to actual size four halvings give 1/16, the lower one.
    EXPECT_FLOAT_EQ(frame.view()->zoom, 8);
    EXPECT_FALSE(frame.action(glimmoth::kCmdZoomIn)->isEnabled());
    frame.ZoomActual();
    for (int i = 0; i < 4; ++i)
        frame.ZoomOut();
    EXPECT_FLOAT_EQ(frame.view()->zoom, 1.0f / 16);
    EXPECT_FALSE(frame.action(glimmoth::kCmdZoomOut)->isEnabled());
    frame.ZoomActual();

    // Progress texts for chosen counters.
    struct Case {
        int32_t done, total, seconds;
        const char* count;
        const char* remaining;
        const char* elapsed;
    } cases[] = {{9, 2000, 10, "9/2000 ( 0%)", "予測中...", "00:00:10"},
                 {11, 2000, 10, "11/2000 ( 0%)", "あと 00:30:08", "00:00:10"},
                 {1000, 2000, 3725, "1000/2000 ( 50%)", "あと 01:02:05", "01:02:05"}};
    glimmoth::CInfo& info = frame.doc().info;
    // The time left is the elapsed whole seconds times the points left, divided by the points
    // done: 1989 x 10 / 11 = 1808 s, or 00:30:08. With half the points done it equals the elapsed
    // time, 3725 s or 01:02:05. With 9 points no forecast is made yet, with 11 there is one.
    // Percentages are cut, so 11 of 2000 shows 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        info.total = c.total;
        // Writing into the live record is possible because the worker is paused; a running one
        // would be counting in the same field.
        info.done = c.done;
        // The extra 500 ms put the start in the middle of a second. The display shows whole
        // seconds, so a delay of up to half a second before ShowProgress does not change the text.
        info.startTick = glimmoth::tickCount() - c.seconds * 1000 - 500;
        frame.ShowProgress();
        EXPECT_EQ(frame.pane(3)->text(), QString::fromUtf8(c.count));
        EXPECT_EQ(frame.pane(4)->text(), QString::fromUtf8(c.remaining));
        EXPECT_EQ(frame.pane(2)->text(), QString::fromUtf8(c.elapsed));
    }
    // Closing asks about the unfinished work; Cancel keeps the program and the pause.
    info.total = kBigW * kBigH;
    answers.answer = QMessageBox::Cancel;
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(answers.saw(QStringLiteral("作業中のファイルを保存しますか？")));
    EXPECT_EQ(frame.renderState(), glimmoth::kStatePaused);
    answers.answer = QMessageBox::No;
}

// ---- The z-buffer run ----------------------------------------------------------------------

TEST(FrontEnd, ZBufferRunShowsZMainsPicture) {
    Answers answers;
    qvtest::TempDir dir;
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        answers.messages.clear();
        const std::string scene = writeFixture(dir.path(), binary);
        CMainFrame frame;
        frame.show();
        openAndStart(frame, scene, [](CRenderCondDlg* d) {
            d->findChild<QRadioButton*>(QStringLiteral("1013"))->click();
            choose(d, "1034", 0);
        });
        ASSERT_TRUE(waitUntil([&] { return completed(answers); })) << answers.all().toStdString();
        EXPECT_EQ(frame.pane(0)->text(), QStringLiteral("完了。"));
        EXPECT_EQ(frame.pane(1)->text(), QStringLiteral("ﾌﾗｯﾄｼｪｰﾃﾞｨﾝｸﾞ"));
        EXPECT_EQ(frame.doc().unsavedKind.load(), 2);
        EXPECT_EQ(frame.renderState(), glimmoth::kStateReady);
        char bmpPath[4096];
        zGetDefaultBmpPath(bmpPath, sizeof bmpPath);
        // The run leaves no picture behind at the library's default path; the result is held in
        // the document until it is saved.
        EXPECT_FALSE(std::filesystem::exists(bmpPath));
        // zMain's own picture of the same view, written by the library.
        const glimmoth::CInfo& in = frame.doc().info;
        const std::string own = dir.file("zmain.bmp");
        // Called with the size, colours and background picture which the front-end left in its
        // record, so both pictures come from the same settings. 0 is success.
        ASSERT_EQ(zMain(scene.c_str(), own.c_str(), in.width, in.height, 0, in.background[0],
                        in.background[1], in.background[2], in.backgroundImage.c_str(), 0),
                  0);
        const std::vector<uint8_t> expected = qvtest::readFile(own);
        const std::vector<uint8_t> saved = savedImage(frame, answers, dir.file("saved.bmp"));
        ASSERT_EQ(saved.size(), expected.size());
        EXPECT_TRUE(rowsOf(saved) == rowsOf(expected));
        EXPECT_TRUE(frame.doc().zPicture.bits() == rowsOf(expected));
        EXPECT_FALSE(frame.view()->shownImage().isNull());
    }
}

// A run the library cannot finish reports its error number, shows and offers no picture, and
// leaves the scene ready and the picture saved before untouched; a later run succeeds.
TEST(FrontEnd, FailedZBufferRunWritesNoPicture) {
    char bmpPath[4096];
    zGetDefaultBmpPath(bmpPath, sizeof bmpPath);
    struct Case {
        const char* name;
        // Called from inside the conditions dialog, that is after the scene was opened and before
        // the run reads or writes its files.
        std::function<void(const std::string& scene)> spoil;
        const char* error;
    } cases[] = {
        {"the render file is damaged after it was opened",
         [](const std::string& scene) { qvtest::writeText(scene, "#QZA damaged\n"); },
         "エラー番号 2"},
        {"the picture cannot be written",
         [&](const std::string&) { std::filesystem::create_directory(bmpPath); }, "エラー番号 3"},
    };
    // The obstacle goes whatever the test found.
    struct Mend {
        const char* path;
        // Runs at the end of a case even if an ASSERT leaves it early, so that the obstacle cannot
        // spoil later runs in this process or another. Removing a path that does not exist is no
        // error.
        ~Mend() { std::filesystem::remove(path); }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers answers;
        qvtest::TempDir dir;
        const std::string scene = writeFixture(dir.path(), false);
        const std::vector<uint8_t> original = qvtest::readFile(scene);
        const Mend mend{bmpPath};
        const auto zBuffer = [](CRenderCondDlg* d) {
            d->findChild<QRadioButton*>(QStringLiteral("1013"))->click();
        };
        CMainFrame frame;
        frame.show();
        openAndStart(frame, scene, zBuffer);
        // A good run comes first. It supplies the saved file that the failure must leave alone and
        // the rows that the run after the repair must give again.
        ASSERT_TRUE(waitUntil([&] { return completed(answers); })) << answers.all().toStdString();
        const std::vector<uint8_t> saved = savedImage(frame, answers, dir.file("saved.bmp"));
        ASSERT_EQ(frame.doc().unsavedKind.load(), 0);

        answers.messages.clear();
        answers.beeps = 0;
        answerConditions([&](CRenderCondDlg* d) {
            zBuffer(d);
            c.spoil(scene);
        });
        frame.StartRender();
        // A failed run ends with the same text in the pane as a good one, so the pane is what to
        // wait for. The completion message must not come here and would never end the wait.
        ASSERT_TRUE(waitUntil([&] { return frame.pane(0)->text() == QStringLiteral("完了。"); }));
        ASSERT_FALSE(answers.messages.empty());
        EXPECT_EQ(answers.messages.front().text, QString::fromUtf8(c.error))
            << answers.all().toStdString();
        EXPECT_FALSE(completed(answers));
        EXPECT_EQ(answers.beeps, 1);
        EXPECT_EQ(frame.doc().unsavedKind.load(), 0);
        EXPECT_TRUE(frame.doc().zPicture.empty());
        EXPECT_TRUE(frame.view()->shownImage().isNull());
        EXPECT_FALSE(frame.action(glimmoth::kCmdSaveImage)->isEnabled());
        EXPECT_FALSE(frame.action(glimmoth::kCmdPrint)->isEnabled());
        EXPECT_EQ(frame.renderState(), glimmoth::kStateReady);
        EXPECT_TRUE(frame.action(glimmoth::kCmdStart)->isEnabled());
        EXPECT_TRUE(qvtest::readFile(dir.file("saved.bmp")) == saved);
        // Closing asks about nothing: there is no picture to save.
        answers.messages.clear();
        EXPECT_EQ(frame.QuerySave(), 0);
        EXPECT_TRUE(answers.messages.empty());

        // Both repairs are made whichever case it was; the one that does not apply changes
        // nothing. The scene gets its original bytes back, so the last run must repeat the first
        // picture.
        qvtest::writeFile(scene, original);
        std::filesystem::remove(bmpPath);
        answerConditions(zBuffer);
        frame.StartRender();
        ASSERT_TRUE(waitUntil([&] { return completed(answers); })) << answers.all().toStdString();
        EXPECT_EQ(frame.doc().unsavedKind.load(), 2);
        EXPECT_TRUE(frame.doc().zPicture.bits() == rowsOf(saved));
    }
}

// ---- Preview and printing ------------------------------------------------------------------

TEST(FrontEnd, PreviewAndPrintIntoAPdf) {
    Answers answers;
    qvtest::TempDir dir;
    CMainFrame frame;
    ASSERT_TRUE(traceFixture(frame, answers, dir));
    EXPECT_TRUE(frame.action(glimmoth::kCmdPrint)->isEnabled());

    glimmoth::CPrintPreviewDlg preview(&frame, &frame.doc(), frame.view());
    preview.show();
    const QRect page = preview.pageRect();
    ASSERT_FALSE(page.isEmpty());
    // The preview area is 294 pixels wide. The halves are cut separately, so the expectation is
    // written with the same two divisions and not as (294 - width) / 2, which can differ by one.
    EXPECT_EQ(page.left(), 294 / 2 - page.width() / 2);
    EXPECT_EQ(preview.pictureRect().topLeft(), page.topLeft());
    preview.dragBy(QPoint(20, 10));
    // A drag is measured in pixels of the small page, the stored offset in units of the real one.
    // Dividing by the scale converts it: at a scale of 0.5, 20 pixels on the screen would be 40 on
    // the page. int cuts the fraction.
    EXPECT_EQ(frame.view()->pageOffset,
              QPoint(int(20 / preview.paperScale()), int(10 / preview.paperScale())));
    QImage area(294, 325, QImage::Format_RGB32);
    {
        // The painter is confined to this block because it must have ended before the pixels of
        // the image are read.
        QPainter p(&area);
        preview.paintArea(p);
    }
    EXPECT_EQ(area.pixel(1, 1), qRgb(150, 150, 150)); // outside the margin
    EXPECT_EQ(area.pixel(page.right() - 2, page.bottom() - 2), qRgb(255, 255, 255)); // paper
    const QPoint inPicture = preview.pictureRect().topLeft() + QPoint(2, 2);
    EXPECT_NE(area.pixel(inPicture), qRgb(255, 255, 255));
    preview.close();

    answers.pdf = q(dir.file("print.pdf"));
    frame.Print();
    const std::vector<uint8_t> pdf = qvtest::readFile(dir.file("print.pdf"));
    ASSERT_GT(pdf.size(), 1000u);
    // Every PDF starts with these five characters, so a file of another kind is told apart at
    // once.
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
}

// Printed on a printer, the picture goes to its queue as a job that completes: the scheduler is
// the test's own, its queue prints into a file.
TEST(FrontEnd, PrintOnAPrinterReachesItsQueue) {
    qvtest::PrivateCups cups;
    ASSERT_TRUE(cups.ok()) << cups.error();
    Answers answers;
    qvtest::TempDir dir;
    CMainFrame frame;
    ASSERT_TRUE(traceFixture(frame, answers, dir));
    answers.printer = q(cups.queue());
    // Cleared after the run, whose completion message is recorded there too. The check for no
    // messages at the end then covers the printing alone.
    answers.messages.clear();
    frame.Print();
    // Print may return while the job is still in the queue, so the test waits for the scheduler to
    // report the job as completed before it reads what was printed.
    ASSERT_TRUE(cups.waitForCompletedJobs(1)) << cups.completedJobs();
    EXPECT_EQ(cups.printed().substr(0, 4), "%!PS");
    EXPECT_TRUE(answers.messages.empty()) << answers.all().toStdString();
}

namespace {

// Width and height of the first page box of a PDF, in points.
QSizeF pdfPage(const std::vector<uint8_t>& pdf) {
    // Latin-1 turns each byte into one character, so the binary parts of the PDF do no harm to the
    // search. The size is given because a zero byte would otherwise end the text early.
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(pdf.data()), qsizetype(pdf.size()));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(text);
    // Without a page box the default size comes back, which counts as empty, so the caller's
    // isEmpty check catches it.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

} // namespace

// The preview's printer set-up is Qt's page set-up dialog on the program's printer: another
// page puts the picture back in the corner at 100 % and later prints use that page; a cancelled
// set-up changes nothing.
TEST(FrontEnd, PreviewPrinterSetUpChangesThePage) {
    struct Case {
        const char* name;
        bool landscape;
    } cases[] = {{"landscape chosen", true}, {"set-up cancelled", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers answers;
        qvtest::TempDir dir;
        CMainFrame frame;
        ASSERT_TRUE(traceFixture(frame, answers, dir));
        glimmoth::CPrintPreviewDlg preview(&frame, &frame.doc(), frame.view());
        preview.show();
        const QRect portrait = preview.pageRect();
        ASSERT_GT(portrait.height(), portrait.width());
        preview.dragBy(QPoint(20, 10));
        auto* scale = preview.findChild<QSpinBox*>(QStringLiteral("1033"));
        // Offset and scale are moved away from their defaults first. Only then can the test tell a
        // reset after the page change from values that had stayed at 0 and 100 all along.
        scale->setValue(250);
        const QPoint offset = frame.view()->pageOffset;
        ASSERT_NE(offset, QPoint(0, 0));

        bool shown = false;
        inNextDialog<QPageSetupDialog>([&](QPageSetupDialog* d) {
            shown = true;
            if (!c.landscape) {
                d->reject();
                return;
            }
            auto* button = d->findChild<QRadioButton*>(QStringLiteral("landscape"));
            ASSERT_NE(button, nullptr);
            button->click();
            d->accept();
        });
        // The click returns after the set-up dialog has closed, so the results can be read
        // straight away. The action for that dialog had to be arranged before.
        preview.findChild<QPushButton*>(QStringLiteral("1042"))->click();
        EXPECT_TRUE(shown);
        const QRect page = preview.pageRect();
        if (c.landscape) {
            EXPECT_GT(page.width(), page.height());
            EXPECT_EQ(page.left(), 294 / 2 - page.width() / 2);
            EXPECT_EQ(frame.view()->pageOffset, QPoint(0, 0));
            EXPECT_EQ(frame.view()->printScale, 100);
            EXPECT_EQ(scale->value(), 100);
            EXPECT_EQ(preview.pictureRect().topLeft(), page.topLeft());
        } else {
            EXPECT_EQ(page, portrait);
            EXPECT_EQ(frame.view()->pageOffset, offset);
            EXPECT_EQ(frame.view()->printScale, 250);
        }
        preview.close();

        // Printing keeps the page and, the page being the one the preview laid out, the place.
        answers.pdf = q(dir.file("print.pdf"));
        frame.Print();
        const QSizeF printed = pdfPage(qvtest::readFile(dir.file("print.pdf")));
        ASSERT_FALSE(printed.isEmpty());
        // The page box of the printed file shows that the choice reached the printer and not just
        // the preview.
        EXPECT_EQ(printed.width() > printed.height(), c.landscape);
        EXPECT_EQ(frame.view()->pageOffset, c.landscape ? QPoint(0, 0) : offset);
    }
}

// ---- Damaged input -------------------------------------------------------------------------

TEST(FrontEnd, DamagedOrStaleFilesAreRefused) {
    Answers answers;
    qvtest::TempDir dir;
    PoolThreads restore(kPausedRunThreads);
    const std::string scene = writeFixture(dir.path(), false, kBigW, kBigH);
    // A paused run's file to damage.
    std::vector<uint8_t> good;
    {
        // The frame lives in this block so that it is gone before the damaged files are opened by
        // frames of their own.
        CMainFrame frame;
        frame.show();
        openAndStart(frame, scene);
        frame.PauseRender();
        ASSERT_EQ(frame.renderState(), glimmoth::kStatePaused) << "the run ended first";
        answers.fileNames.push_back(q(dir.file("good.qzr")));
        frame.SaveIntermediate();
        good = qvtest::readFile(dir.file("good.qzr"));
        ASSERT_FALSE(good.empty());
        answers.answer = QMessageBox::No;
    }
    // Where the picture's size starts in the file, added up from the lengths before it: the width
    // is at this offset and the texture count 8 bytes further on. The 9 is the length of the title
    // scene.qza.
    const size_t item14 = 4 + 1 + scene.size() + 4 + 12 + 1 + 1 + dir.file("sky.bmp").size() + 12 +
                          4 + 20 + 1 + 9 + 20 + 12 + 16;
    // Goes back over the 16 bytes of the counters and the 12 of the resume point. From here the
    // row is at + 4 and the step at + 8; the number of points done is at + 8 of the counters,
    // hence + 12 + 8.
    const size_t item12 = item14 - 16 - 12;
    // Takes the bytes by value and returns the changed copy, so the good file stays whole for the
    // other cases. The value is written with its lowest byte first, as le32 reads it.
    auto set32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = uint8_t(v >> (8 * k));
        return b;
    };
    // Fills the 256 bytes of the texture's path without leaving a zero, so the path has no end
    // inside its field.
    std::vector<uint8_t> unended = good;
    std::fill(unended.begin() + long(item14 + 12 + 144 + 768),
              unended.begin() + long(item14 + 12 + 144 + 768 + 256), 'a');
    std::vector<uint8_t> badInfo = good;
    // Offset 14 of the info block holds the bits per pixel. 8 in place of 24 no longer agrees with
    // the block that belongs to a picture of this size.
    badInfo[item14 + 12 + 144 + 768 + 260 + 14] = 8;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    const QString unreadable = QStringLiteral("そのファイルは読めません。");
    qvtest::writeText(dir.file("refused.qza"),
                      fixtureScene(dir.file("checker.bmp"), "").text() + "#ANTI-LEVEL 1 13\r\n");
    std::string moved = scene;
    moved.back() = 'b'; // scene.qzb does not exist
    std::vector<uint8_t> stale = good;
    // The changed path is as long as the old one, so the length byte at offset 4 still holds and
    // the file is sound but for the render file it names.
    std::copy(moved.begin(), moved.end(), stale.begin() + 5);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes; // empty: `file` as it is
        std::string file;
        QString message;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 200), "", unreadable},
        {"cut in the pictures", std::vector<uint8_t>(good.begin(), good.end() - 1), "", unreadable},
        {"a byte too many", longer, "", unreadable},
        {"width 4097", set32(good, item14, 4097), "", unreadable},
        {"another texture count", set32(good, item14 + 8, 2), "", unreadable},
        {"step 3", set32(good, item12 + 8, 3), "", unreadable},
        {"resume row outside", set32(good, item12 + 4, kBigH), "", unreadable},
        {"done above the total", set32(good, item12 + 12 + 8, kBigW * kBigH + 1), "", unreadable},
        {"a texture path without its end", unended, "", unreadable},
        {"another bitmap info", badInfo, "", unreadable},
        {"its render file moved", stale, "",
         QStringLiteral("データファイルパスが不正です。\n") + q(moved)},
        {"a missing render file", {}, dir.file("none.qza"), unreadable},
        {"a refused anti-alias level", {}, dir.file("refused.qza"), QStringLiteral("エラー(-7)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.messages.clear();
        std::string path = c.file;
        if (path.empty()) {
            path = dir.file("damaged.qzr");
            qvtest::writeFile(path, c.bytes);
        }
        CMainFrame frame;
        frame.show();
        openThrough(frame, path);
        // A refusal shows itself by its message, so that is what the test waits for. The frame
        // must then be as it was before opening, with no scene and the idle text in its pane.
        ASSERT_TRUE(waitUntil([&] { return !answers.messages.empty(); }, 20000));
        EXPECT_EQ(answers.messages.front().text, c.message);
        EXPECT_EQ(answers.messages.front().title, QStringLiteral("ERROR"));
        EXPECT_EQ(frame.renderState(), glimmoth::kStateNoScene);
        EXPECT_EQ(frame.pane(0)->text(), QStringLiteral("ﾚﾃﾞｨ"));
    }
}

// Feeds the bitmap reader one damaged header field or cut length at a time, each made from a
// picture that is accepted. A refused bitmap must leave the object empty, with no colours and the
// right message; an accepted one leaves the message empty.
TEST(FrontEnd, DamagedBitmapsAreRefused) {
    const std::vector<uint8_t> good = checkerBmp(2, 4); // 8 x 8, 24 bits
    auto set32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = uint8_t(v >> (8 * k));
        return b;
    };
    // An 8-bit picture with a full colour table.
    std::vector<uint8_t> indexed(54 + 1024 + 64, 0);
    indexed[0] = 'B';
    indexed[1] = 'M';
    // A pixel offset of 54 + 1024 = 1078 leaves room for 256 colours of 4 bytes. With the 8 rows
    // of 8 bytes the file has 1142 bytes.
    indexed = set32(set32(set32(indexed, 2, uint32_t(indexed.size())), 10, 54 + 1024), 14, 40);
    indexed = set32(set32(indexed, 18, 8), 22, 8);
    indexed[26] = 1;
    // The field for the number of colours at offset 46 stays 0, which in an 8-bit bitmap means the
    // full 256. The case with 300 writes there a number that 8 bits cannot address.
    indexed[28] = 8;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        // The text is compared exactly: a short file header gives "read error 1" in small letters,
        // the later checks give "Read error 1".
        const char* message;
        int colours;
    } cases[] = {
        {"a 24-bit picture", good, true, "", 0},
        {"a 256-colour picture", indexed, true, "", 256},
        {"header short", std::vector<uint8_t>(good.begin(), good.begin() + 10), false,
         "read error 1", 0},
        {"no BM", set32(good, 0, 0x4433), false, "Invalid bitmap file", 0},
        {"info block below 40 bytes", set32(good, 10, 40), false, "Read error 1", 0},
        {"pixel offset beyond the file", set32(good, 10, 100000), false, "Read error 1", 0},
        {"pixels beyond the file", std::vector<uint8_t>(good.begin(), good.end() - 4), false,
         "Read error 1", 0},
        {"300 colours", set32(indexed, 46, 300), false, "Invalid bitmap file", 0},
        {"colours beyond the info block", set32(set32(indexed, 10, 54 + 512), 2, 0), false,
         "Invalid bitmap file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glimmoth::CDib dib;
        std::string message;
        EXPECT_EQ(dib.ReadBytes(c.bytes, &message), c.ok);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(dib.empty(), !c.ok);
        EXPECT_EQ(dib.colourCount(), c.colours);
    }
}

// ---- Textures --------------------------------------------------------------------------------

TEST(FrontEnd, TexturePathDialogRepairsPaths) {
    Answers answers;
    qvtest::TempDir dir;
    const std::string scene = writeFixture(dir.path(), false);
    FormatAll();
    ASSERT_EQ(InitOne(scene.c_str()), 0);
    std::filesystem::create_directories(dir.file("pictures"));
    std::filesystem::copy_file(dir.file("checker.bmp"), dir.file("pictures/checker.bmp"));
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    glimmoth::CInfo info;
    // The first path is relative and has a backslash, the second exists. Together they show both
    // marks in the list.
    info.textures = {{"sub\\missing.bmp", 0}, {dir.file("checker.bmp"), 1}};
    glimmoth::CTexturePathDialog dialog(nullptr, &info);
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1035"));
    // The constructor has already put the path right: the backslash became a slash and the
    // relative path was joined to the working folder, before any button was used.
    EXPECT_EQ(info.textures[0].path, std::string(cwd) + "/sub/missing.bmp");
    EXPECT_EQ(list->item(0)->text(), QStringLiteral(" × ") + q(info.textures[0].path));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral(" ○ ") + q(dir.file("checker.bmp")));
    list->item(0)->setSelected(true);
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("4"))->isEnabled());
    answers.folders.push_back(q(dir.file("pictures")));
    dialog.ChangeDirectory();
    // Changing the folder keeps the file name. There is no missing.bmp in the new folder, so the
    // texture is still marked as absent and needs ChangeFile below.
    EXPECT_EQ(info.textures[0].path, dir.file("pictures/missing.bmp"));
    EXPECT_EQ(info.textures[0].exists, 0);
    list->item(0)->setSelected(true);
    answers.fileNames.push_back(q(dir.file("pictures/checker.bmp")));
    dialog.ChangeFile();
    EXPECT_EQ(info.textures[0].exists, 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral(" ○ ") + q(dir.file("pictures/checker.bmp")));
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("3"))->isEnabled());
    // A path that does not fit the record is refused.
    list->item(1)->setSelected(true);
    // 300 characters are more than the 256 bytes that a stored texture record has for its path.
    // The old path must stay.
    answers.fileNames.push_back(q(std::string(300, 'a')));
    dialog.ChangeFile();
    EXPECT_EQ(info.textures[1].path, dir.file("checker.bmp"));
    FreeObjects();
}

// ---- One copy --------------------------------------------------------------------------------

TEST(FrontEnd, ASecondCopyEndsAtOnce) {
    app();
    // The test itself holds the mark of a running copy, so the program started below finds it
    // taken. It must be held before the start, or the second copy would open its window and not
    // end.
    qvruntime::NamedMark running("TolvaneRender");
    ASSERT_TRUE(running.held());
    QProcess second;
    second.start(q(qvtest::stageDir() + "/bin/glimmoth"), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(second.waitForFinished(10000));
    // The second copy steps back without an error: an ordinary exit with code 0, not a crash and
    // not a failure code.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

// ---- The intermediate result file's own writer and reader ----------------------------------

TEST(FrontEnd, IntermediateFileReadsBackWhatWasWritten) {
    struct Case {
        const char* name;
        size_t pictureLength; // bytes of the background picture path
        int32_t order, width, height, textures;
        // A length below 255 takes one byte. From 255 on that byte is 255 and two more follow with
        // the length, low byte first: 255 gives 255, 255, 0. The cases with 254 and 255 lie on
        // either side of the change.
        std::vector<uint8_t> stringHead; // how the path's length is written
    } cases[] = {
        {"short path, progressive", 20, 0, 101, 10, 1, {20}},
        {"255 bytes, sequential, no texture", 255, 1, 8, 8, 0, {255, 255, 0}},
        {"254 bytes", 254, 0, 9, 9, 2, {254}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glimmoth::CInfo info;
        info.Reset();
        info.renderFilePath = "/r/scene.qza";
        info.fileTitle = "scene.qza";
        info.width = c.width;
        info.height = c.height;
        info.order = c.order;
        info.total = c.width * c.height;
        info.done = 17;
        info.resolution = 96;
        info.antiType = 2;
        info.antiLevel = 5;
        info.rayDepth = 7;
        info.minGain = 0.25f;
        info.voxels[0] = 3, info.voxels[1] = 4, info.voxels[2] = 5;
        info.backgroundKind = 'i';
        info.backgroundImage = std::string(c.pictureLength, 'p');
        info.resume.step = c.order == 0 ? 2 : 1;
        info.resume.x = 4, info.resume.y = 6;
        info.resume.origin[1] = 1.5f;
        info.sampleXY[3][1] = 0.25f;
        for (int32_t i = 0; i < c.textures; ++i)
            info.textures.push_back({"/t/" + std::to_string(i) + ".bmp", 1 - i % 2});
        info.bitmapInfo = glimmoth::makeBitmapInfo(c.width, c.height);
        // The image is filled with 9 and the display copy with 7, so reading them back in the
        // wrong order would show.
        info.image.assign(glimmoth::rowSize(c.width) * size_t(c.height), 9);
        if (c.order == 0)
            info.displayCopy.assign(info.image.size(), 7);
        const std::vector<uint8_t> bytes = glimmoth::writeQzr(info);
        // The offset of the background path's length: the tag, the render file path with its
        // length byte, then the fixed fields and the byte of the background kind.
        const size_t at = 4 + 1 + info.renderFilePath.size() + 4 + 12 + 1;
        EXPECT_TRUE(std::equal(c.stringHead.begin(), c.stringHead.end(), bytes.begin() + long(at)));
        // 101 x 3 = 303 bytes, rounded up to a multiple of 4. The width of the first case was
        // chosen so that its rows have a byte of padding.
        EXPECT_EQ(glimmoth::rowSize(101), 304u);

        glimmoth::CInfo back;
        back.Reset();
        size_t end = 0;
        // Reading goes in three steps. The settings come first and report in end where they stop;
        // qzrAgrees then compares them with the loaded scene and the length of the file; the
        // pictures are read from end last, once their sizes are known to fit.
        ASSERT_EQ(glimmoth::readQzrSettings(bytes, back, end), glimmoth::QzrStatus::Ok);
        EXPECT_EQ(back.backgroundImage, info.backgroundImage);
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.done.load(), 17);
        EXPECT_EQ(back.antiLevel, 5);
        EXPECT_EQ(back.resume.step, info.resume.step);
        EXPECT_EQ(back.resume.y, 6);
        EXPECT_FLOAT_EQ(back.resume.origin[1], 1.5f);
        EXPECT_FLOAT_EQ(back.sampleXY[3][1], 0.25f);
        ASSERT_EQ(back.textures.size(), size_t(c.textures));
        ASSERT_TRUE(glimmoth::qzrAgrees(bytes, end, back, {c.textures, 1}));
        // One texture more than the file holds stands for a render file that was changed since the
        // run was stored, and must be refused.
        EXPECT_FALSE(glimmoth::qzrAgrees(bytes, end, back, {c.textures + 1, 1}));
        glimmoth::readQzrPictures(bytes, end, back);
        EXPECT_TRUE(back.image == info.image);
        EXPECT_TRUE(back.displayCopy == info.displayCopy);
    }
    // Pictures another process unpacked are read from this process's unpack folder.
    const std::string local = glimmoth::CRenderDoc::unpackFolder();
    ASSERT_FALSE(local.empty());
    // The folder of the other process is recognised by its name, and only the file name is carried
    // over to the local folder. A path outside such a folder comes back unchanged, as the next
    // check shows.
    EXPECT_EQ(glimmoth::CRenderDoc::localUnpackedPath("/run/u/~qzbtmp-99999/sky.bmp"),
              local + "/sky.bmp");
    EXPECT_EQ(glimmoth::CRenderDoc::localUnpackedPath("/home/u/pictures/sky.bmp"),
              "/home/u/pictures/sky.bmp");
}

// ---- Starting what cannot be traced ----------------------------------------------------------

TEST(FrontEnd, StartRefusesWhatCannotBeTraced) {
    Answers answers;
    qvtest::TempDir dir;
    struct Case {
        const char* name;
        const char* removed;
        QString message;
        bool texturesAsked;
    } cases[] = {
        {"the background picture is gone", "sky.bmp", QStringLiteral("エラー(-3)"), false},
        {"the texture is gone", "checker.bmp",
         QStringLiteral("存在しないﾃｸｽﾁｬﾊﾟｽがあります。\nﾊﾟｽにﾌｧｲﾙを割り当てて下さい。"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.messages.clear();
        const std::string scene = writeFixture(dir.path(), false);
        // Removed before the front-end opens the scene, so the missing file comes to light when
        // the run is to start.
        std::filesystem::remove(dir.file(c.removed));
        bool texturesAsked = false;
        auto* closer = new QTimer;
        closer->setInterval(5);
        // Polls through the whole case and not for one dialog, because the texture dialog, known
        // by its object name, is expected in one case and must not appear in the other. It is
        // closed with button 2, leaving the path unrepaired.
        QObject::connect(closer, &QTimer::timeout, [&] {
            if (QWidget* d = QApplication::activeModalWidget();
                d && d->objectName() == QStringLiteral("142")) {
                texturesAsked = true;
                d->findChild<QPushButton*>(QStringLiteral("2"))->click();
            }
        });
        closer->start();
        CMainFrame frame;
        frame.show();
        answerConditions();
        openThrough(frame, scene);
        ASSERT_TRUE(waitUntil([&] { return !answers.messages.empty(); }, 20000));
        // The handler refers to variables of this pass of the loop, so the timer goes before they
        // do.
        delete closer;
        EXPECT_EQ(answers.messages.front().text, c.message) << answers.all().toStdString();
        EXPECT_EQ(texturesAsked, c.texturesAsked);
        EXPECT_EQ(frame.renderState(), glimmoth::kStateReady);
        // The refusal comes before any picture memory is taken, so the frame is left as after
        // opening, ready for another start.
        EXPECT_FALSE(frame.doc().buffersAllocated());
        EXPECT_EQ(frame.doc().unsavedKind.load(), 0);
        EXPECT_EQ(frame.pane(0)->text(), QStringLiteral("ﾚﾃﾞｨ"));
        std::filesystem::remove(dir.file("sky.bmp"));
        std::filesystem::remove(dir.file("checker.bmp"));
    }
}

// ---- Closing during a run ----------------------------------------------------------------------

TEST(FrontEnd, ClosingDuringARunEndsTheWorkerBeforeTheSceneGoes) {
    Answers answers;
    qvtest::TempDir dir;
    CMainFrame frame;
    frame.show();
    // The menu's key for the intermediate save runs it; the commands keep their ids as names.
    EXPECT_EQ(frame.action(glimmoth::kCmdSaveIntermediate)->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(frame.action(glimmoth::kCmdSaveIntermediate)->text(),
              QStringLiteral("中間結果保存(&S)...\tCtrl+S"));
    EXPECT_EQ(frame.findChild<QAction*>(QStringLiteral("57601")), frame.action(glimmoth::kCmdOpen));
    // An anti-aliased run of 64 samples a point, closed at once.
    openAndStart(frame, writeFixture(dir.path(), false, 800, 600), [](CRenderCondDlg* d) {
        d->findChild<QCheckBox*>(QStringLiteral("1016"))->click();
        // Entry 6 is level 8, and a grid of 8 x 8 gives the 64 samples. The run is then far too
        // long to end by itself before the close.
        choose(d, "1018", 6);
    });
    ASSERT_EQ(frame.doc().info.antiLevel, 8);
    ASSERT_EQ(frame.renderState(), glimmoth::kStateRendering);
    answers.answer = QMessageBox::No;
    EXPECT_TRUE(frame.close());
    EXPECT_TRUE(answers.saw(QStringLiteral("作業中のファイルを保存しますか？")));
    // By the time close returns the worker has stopped and the scene is freed, which the view
    // count of 0 shows. The other order would let threads trace a scene that is gone.
    EXPECT_FALSE(frame.view()->worker.running());
    EXPECT_EQ(GetViewCnt(), 0);
    // Shows that the window really closed in the middle of a run, and not after it had ended.
    EXPECT_LT(frame.doc().info.done.load(), 800 * 600);
}

// ---- Settings beyond the dialog's ranges ----------------------------------------------------

TEST(FrontEnd, RenderFileSettingsComeIntoTheDialogsRanges) {
    qvtest::TempDir dir;
    struct Case {
        const char* sections;
        int32_t depth;
        float gain;
        int32_t voxelX;
    } cases[] = {{"#RAY-CAST 50 0.95\r\n#VOXEL 300\r\n", 20, 0.8f, 256},
                 {"#RAY-CAST 0 0.001\r\n", 1, 0.01f, 10},
                 {"#RAY-CAST 7 0.3\r\n#VOXEL 40\r\n", 7, 0.3f, 40}};
    // The ranges follow from the cases: a depth of 50 becomes 20 and 0 becomes 1, a gain of 0.95
    // becomes 0.8 and 0.001 becomes 0.01, and 300 voxels become 256. Values within them, such as
    // 7, 0.3 and 40, pass unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sections);
        FormatAll();
        ASSERT_EQ(InitOne(writeFixture(dir.path(), false, 48, 32, c.sections).c_str()), 0);
        glimmoth::CRenderDoc doc;
        doc.LoadSettingsFromTracer();
        EXPECT_EQ(doc.info.rayDepth, c.depth);
        EXPECT_FLOAT_EQ(doc.info.minGain, c.gain);
        EXPECT_EQ(doc.info.voxels[0], c.voxelX);
        // What the front-end hands back, the library takes without refusing.
        EXPECT_EQ(doc.ApplySettingsToTracer(), 0);
        EXPECT_GE(doc.PrepareTracing(), 1);
        EXPECT_EQ(GetErrorWord(), 0);
        FreeObjects();
    }
}

// ---- File dialogs ---------------------------------------------------------------------------

TEST(FrontEndFileDialog, SaveDialogsStartInTheUsersFoldersNotTheWorkingFolder) {
    app();
    qvtest::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    const QString home = root + QStringLiteral("/home");
    const QString program = root + QStringLiteral("/share/quorvel");
    for (const QString& folder :
         {program, home + QStringLiteral("/Pictures"), home + QStringLiteral("/Documents")})
        QDir().mkpath(folder);
    // Points the home folder into the temporary one, so that the dialogs propose folders made here
    // and not those of whoever runs the test. It has to be set before the first dialog looks for
    // them.
    qvtest::ScopedEnv homeEnv("HOME", home.toLocal8Bit().constData());
    // The modeller starts the program in its program folder.
    const QString before = QDir::currentPath();
    // The working folder belongs to the whole process, so the old one is kept and put back at the
    // end of the test.
    QDir::setCurrent(program);
    // With no hook set askFileName opens the real dialog, which is what is tested here. The old
    // hook is kept and put back afterwards for the other tests.
    const auto hook = std::exchange(glimmoth::uiHooks().fileName, nullptr);

    struct Case {
        const char* proposed;
        const char* typed;
        QString folderShown;
    };
    // The first picture goes to the pictures folder; the next dialog opens where it went.
    const Case cases[] = {
        {"Untitled.bmp", "shot.bmp", home + QStringLiteral("/Pictures")},
        {"Untitled.qzr", "run.qzr", home + QStringLiteral("/Pictures")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        QString shown;
        // Set before askFileName, which blocks until the dialog is closed; the timer fires inside
        // the dialog's event loop.
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = dialog->directory().absolutePath();
            dialog->selectFile(QString::fromLatin1(c.typed));
            // accept is protected in QFileDialog but public in QDialog, so the call goes through
            // the base class and still reaches the override.
            static_cast<QDialog*>(dialog)->accept();
        });
        const QString chosen =
            glimmoth::askFileName(nullptr, glimmoth::FileDialog::Save, {},
                                  QStringLiteral("a|*.*||"), QString::fromLatin1(c.proposed));
        // Both sides are made canonical because the temporary folder may be reached through a
        // symbolic link, which would make equal folders differ as text.
        EXPECT_EQ(QDir(shown).canonicalPath(), QDir(c.folderShown).canonicalPath());
        EXPECT_EQ(QFileInfo(chosen).absolutePath(), QFileInfo(c.folderShown).absoluteFilePath());
    }
    glimmoth::uiHooks().fileName = hook;
    QDir::setCurrent(before);
}

// The texture folder dialog of ﾃｸｽﾁｬﾊﾟｽの設定 starts in the user's pictures before a folder was
// chosen in this run, then where the last one went.
TEST(FrontEndFileDialog, TheTextureFolderDialogStartsInThePicturesThenWhereTheLastWent) {
    Answers answers;
    qvtest::TempDir dir;
    const std::string scene = writeFixture(dir.path(), false);
    FormatAll();
    ASSERT_EQ(InitOne(scene.c_str()), 0);
    const QString home = q(dir.file("home"));
    qvtest::ScopedEnv homeEnv("HOME", home.toLocal8Bit().constData());
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Checked before anything is created: if the pictures folder did not follow the changed home,
    // the line below would make a folder among the user's own files.
    ASSERT_TRUE(pictures.startsWith(home)) << pictures.toStdString();
    const QString textures = pictures + QStringLiteral("/textures");
    QDir().mkpath(textures);
    // Answers was created above and may have set a hook for folders. Clearing it has to come after
    // that, so that the real dialog opens.
    glimmoth::uiHooks().folder = nullptr;

    glimmoth::CInfo info;
    info.textures = {{"sub\\missing.bmp", 0}};
    glimmoth::CTexturePathDialog dialog(nullptr, &info);
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1035"));
    struct Case {
        QString shown;  // where the dialog starts
        QString chosen; // the folder chosen in it
    };
    // The second case starts where the first one ended, so the order of the two cannot be changed.
    // It goes back to the pictures folder to show that the later choice counts.
    const Case cases[] = {{pictures, textures}, {textures, pictures}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        QString shown;
        QTimer::singleShot(50, [&] {
            auto* folders = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(folders, nullptr);
            shown = folders->directory().absolutePath();
            folders->setDirectory(c.chosen);
            static_cast<QDialog*>(folders)->accept();
        });
        list->item(0)->setSelected(true);
        dialog.findChild<QPushButton*>(QStringLiteral("4"))->click();
        EXPECT_EQ(QDir(shown).canonicalPath(), QDir(c.shown).canonicalPath());
        // The record keeps the path as CP932 bytes, so the expected text is converted before it is
        // compared. The file name missing.bmp survives both changes of folder.
        EXPECT_EQ(info.textures[0].path,
                  glimmoth::toCp932(c.chosen + QStringLiteral("/missing.bmp")));
    }
    FreeObjects();
}
