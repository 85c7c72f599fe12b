// The video output command on a real X server over the real engine: a recorded walk written as
// an AVI film that ffprobe reads back (frame count and size), Esc in the first frame, the window,
// splitter, palette and camera put back, and the user's clipboard left alone.
#include "outputtest.h"

#include "appearance/lightform.h"
#include "common/mainstate.h"
#include "common/statuspanels.h"
#include "files/filmrecording.h"
#include "mainwindow/mainwindow.h"
#include "parts/levwindowform.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"

#include "splitctrl.h"
#include "windowicons.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using namespace modellertest;
using namespace outputtest;

namespace {

// Frames start at -1, a count no film can have, so the empty result of a failed probe fails the
// comparison with an expected count of 1, 6 or 151.
struct FilmInfo {
    int frames = -1, width = 0, height = 0;
    QString codec;
};

// Has ffprobe decode the first video stream and count the frames it reads, so the number comes
// from the pictures in the file. The answer is one comma separated line: "mjpeg,320,200,151"
// becomes 151 frames of 320 x 200 with the codec mjpeg.
FilmInfo probe(const QString& path) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                   QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_name,width,height,nb_read_frames"),
                   QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    // False after 60 seconds, and also when ffprobe could not be started, so both give the empty
    // result.
    if (!ffprobe.waitForFinished(60000))
        return {};
    const QStringList fields =
        QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().split(u',');
    // Splitting an empty answer still gives a list with one empty entry, so the test is for
    // exactly the four values asked for.
    if (fields.size() != 4)
        return {};
    // The frame count is last in ffprobe's line but first in FilmInfo, hence the changed order.
    return {fields[3].toInt(), fields[1].toInt(), fields[2].toInt(), fields[0]};
}

// The base window with a box to look at and a recorded walk to film. The walk is made after the
// base has set up its window, and lasts as long as the ten seconds the first test asks for.
class FilmTest : public OutputWindowTest {
public:
    void SetUp() override {
        OutputWindowTest::SetUp();
        boxPart();
        // A walk of ten seconds along the x axis.
        const int32_t row = Qvi_CreateLead();
        // The eye goes from x -3000 to x 3000 while y and height stay fixed. The intervals add up
        // to 10 seconds, which at 15 frames a second makes frames 0 to 150.
        const float xs[2] = {-3000, 3000};
        const double intervals[2] = {10, 0};
        for (int i = 0; i < 2; ++i) {
            const int32_t index = Qvi_CreateView(row);
            Vector3 eye{xs[i], -3000, 1500}, direction{0, 1, 0};
            float fov = 60, bank = 0, distance = 1000;
            Qvi_SetViewWithTime(row, index, &eye, &direction, &fov, &bank, &distance, intervals[i]);
        }
        EngineString name(QStringLiteral("散歩"));
        Vector3 eye{}, direction{};
        float fov = 0, bank = 0, distance = 0;
        // Qvi_SetView takes the whole view together with the name, so view 0 is read back first.
        // Without this the zeros declared above would replace its position, direction and angle.
        Qvi_GetView(row, 0, &eye, &direction, &fov, &bank, &distance, nullptr);
        Qvi_SetView(row, 0, &eye, &direction, &fov, &bank, &distance, name.ref());
    }
};

// Runs the whole command three times, with the dialogs answered by helpers that are armed
// beforehand, and compares the window with a snapshot taken before each film.
TEST_F(FilmTest, FilmsHoldEveryFrameOrStopAtEscAndTheWindowComesBack) {
    // The result is the number of the last frame, counted from 0: 10 seconds at 15 a second give
    // 150, so that film holds 151 frames. Equal start and end times still leave frame 0.
    EXPECT_EQ(lastFilmFrame(0.0f, 10.0f, 15), 150);
    EXPECT_EQ(lastFilmFrame(2.0f, 2.0f, 15), 0);
    EXPECT_EQ(lastFilmFrame(0.0f, 0.5f, 1), 0); // half a frame rounds to even
    // 1.5 goes up to 2, its even neighbour. With the line before, this rules out both cutting off
    // (1) and rounding halves up (0.5 would give 1).
    EXPECT_EQ(lastFilmFrame(0.0f, 1.5f, 1), 2);

    // Measured once before the first film. Each case is compared with this same size, so a window
    // that changed a little with every film would be noticed.
    const QSize area = window_->areaSize(3);
    struct Case {
        const char* name;
        int sizeOption; // 0 the view's size, 1 320 x 200
        bool escape;
        int frames;
        QSize size;
        int compressor; // row of the compression choice: 0 uncompressed, 1 Motion JPEG
        const char* codec;
    };
    // The whole walks expect frames 0 to 150. The escaped film expects 1, because the frame under
    // way when Esc arrives is still written and the film is closed properly after it.
    const Case cases[] = {
        {"whole walk", 0, false, 151, area, 0, "rawvideo"},
        {"escape in frame 0", 1, true, 1, {320, 200}, 1, "mjpeg"},
        {"whole walk in Motion JPEG", 1, false, 151, {320, 200}, 1, "mjpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a file name of its own, so no overwrite question comes up to disturb the
        // count of one message box below.
        const QString film = root_ + u'/' + QString::fromLatin1(c.name) + QStringLiteral(".avi");
        const QString work = root_ + QStringLiteral("/~tlravi.avi");
        QGuiApplication::clipboard()->setText(QStringLiteral("利用者の文字"));
        const QRect geometry = window_->geometry();
        const int16_t palette = window_->PalettePosition;
        const short crossX = window_->splitter()->CrossX(), crossY = window_->splitter()->CrossY();
        const int16_t split = window_->SplitMode;
        Vector3 eye{}, direction{};
        float fov = 0, bank = 0, distance = 0;
        Qvi_GetView(0, 0, &eye, &direction, &fov, &bank, &distance, nullptr);

        // Esc as soon as the first frame is under way.
        QTimer escape;
        // A default QSize is -1 x -1, so if the recording message is never seen the comparison
        // with the film's size fails.
        QSize recordedArea;
        // Runs inside menuClick, which does not return until the film is finished. It polls the
        // message panel and acts on the first tick that finds a recording under way, then stops
        // itself.
        QObject::connect(&escape, &QTimer::timeout, [&] {
            const QString message =
                window_->statusPanels()->panel(QStringLiteral("Message"))->text();
            // While the dialogs are still open the panel shows something else, and an Esc sent
            // then would not reach a recording.
            if (!message.startsWith(QStringLiteral("ビデオ出力中 [")))
                return;
            // Taken during the recording, when the perspective area should have the film's size
            // and not the window's usual one.
            recordedArea = window_->areaSize(3);
            if (c.escape) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(window_.get(), &press);
            }
            escape.stop();
        });
        // The timer and the two dialog answers must be ready before menuClick, since the code
        // after that call runs only once everything is over.
        escape.start(1);
        DialogAnswer answer([&](QWidget* form) {
            child<QLineEdit>(form, QStringLiteral("TimeText0"))->setText(QStringLiteral("0"));
            child<QLineEdit>(form, QStringLiteral("TimeText1"))->setText(QStringLiteral("10"));
            child<QLineEdit>(form, QStringLiteral("AVIFrameRate"))->setText(QStringLiteral("15"));
            child<QRadioButton>(form, QStringLiteral("AVISizeOption%1").arg(c.sizeOption))
                ->setChecked(true);
            // The times, rate and size have to be in place by now, because okWith presses OK and
            // so ends the dialog.
            okWith(form, film);
        });
        // Given a class name, this answer waits for the compression dialog and leaves the file
        // dialog before it alone.
        DialogAnswer compression(
            [&](QWidget* form) {
                child<QComboBox>(form, QStringLiteral("CompressorCombo"))
                    ->setCurrentIndex(c.compressor);
                child<QSlider>(form, QStringLiteral("QualitySlider"))->setValue(60);
                child<QPushButton>(form, QStringLiteral("OKCmd"))->click();
            },
            QStringLiteral("FilmCompressionForm"));
        BoxRecorder boxes;
        window_->menuClick(QStringLiteral("AVIOutputMenu"));
        // These are fatal because the later checks mean nothing unless both dialogs appeared, and
        // boxes[0] needs a box to exist.
        ASSERT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
        ASSERT_EQ(compression.seen, QStringLiteral("FilmCompressionForm"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        // The same closing message is expected after Esc as after a complete film.
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("ビデオ出力が終了しました。"));
        EXPECT_EQ(recordedArea, c.size);
        const FilmInfo info = probe(film);
        EXPECT_EQ(info.frames, c.frames);
        EXPECT_EQ(QSize(info.width, info.height), c.size);
        EXPECT_EQ(info.codec, QString::fromLatin1(c.codec));
        EXPECT_FALSE(QFileInfo(work).exists());

        // Everything as it was.
        EXPECT_TRUE(waitUntil([&] { return window_->geometry() == geometry; }, 3000));
        EXPECT_EQ(window_->PalettePosition, palette);
        EXPECT_EQ(window_->SplitMode, split);
        EXPECT_EQ(window_->splitter()->CrossX(), crossX);
        EXPECT_EQ(window_->splitter()->CrossY(), crossY);
        EXPECT_EQ(window_->areaSize(3), area);
        Vector3 eyeAfter{}, directionAfter{};
        Qvi_GetView(0, 0, &eyeAfter, &directionAfter, &fov, &bank, &distance, nullptr);
        // x is the coordinate that changes along the walk, from -3000 to 3000, which makes it the
        // telling one for a camera left behind by the film.
        EXPECT_FLOAT_EQ(eyeAfter.x, eye.x);
        EXPECT_FLOAT_EQ(eyeAfter.y, eye.y);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("利用者の文字"));
        EXPECT_EQ(AxisDisplay, 1);
        EXPECT_EQ(InteractionMode, UiMode::Viewing);
    }
}

// Two ways in which the command must leave things alone: the user says No to overwriting, and the
// perspective view is not on the screen.
TEST_F(FilmTest, AnOverwriteDeclinedKeepsTheOldFilmAndAHiddenViewRefuses) {
    const QString film = root_ + QStringLiteral("/old.avi");
    // Plain text is enough for the old film, since the test only compares the content before and
    // after.
    qvtest::writeText(film.toStdString(), "old film");
    const std::vector<Box> boxes = declineOverwrite(*window_, "AVIOutputMenu", film);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("同名ファイルが存在します。上書きしますか？"));
    EXPECT_EQ(qvtest::readText(film.toStdString()), "old film");
    EXPECT_EQ(InteractionMode, UiMode::Viewing);

    window_->menuClick(QStringLiteral("SplitMenu"), 0); // the front view alone
    // No dialog answer stands by here: the command is expected to refuse with one box before any
    // file dialog opens.
    BoxRecorder refusal;
    window_->menuClick(QStringLiteral("AVIOutputMenu"));
    ASSERT_EQ(refusal.boxes.size(), 1u);
    EXPECT_EQ(refusal.boxes[0].text,
              QStringLiteral("パース図が表示されていないのでビデオ出力できません。"));
}

// Empty once the window, as the X server has it, carries the edition's picture.
std::string iconOf(QWidget* window) {
    // Static, so the picture is loaded at the first call and shared by all later ones.
    static const QImage picture(QString::fromUtf8(currentEdition().windowIcon));
    QString mismatch;
    // The outcome of the wait is not looked at, since mismatch tells it: empty as soon as the icon
    // fits, otherwise the last difference found within 2 seconds.
    waitUntil(
        [&] {
            mismatch = qvdesktop::iconMismatch(uint32_t(window->winId()), picture);
            return mismatch.isEmpty();
        },
        2000);
    // Returning the difference and not a bool lets EXPECT_EQ with "" print what was wrong with the
    // icon.
    return mismatch.toStdString();
}

// The windows as a task bar and a window switcher read them from the X server: the film's
// dialogs and the tool windows carry the edition's icon, as the main window does, whether or
// not the main window is their parent.
TEST_F(FilmTest, TheFilmDialogsAndToolWindowsCarryTheEditionsIcon) {
    EXPECT_EQ(iconOf(window_.get()), "");

    // The part hierarchy window and the light settings: tool windows of their own.
    window_->menuClick(QStringLiteral("PartsLevelViewMenu"));
    ASSERT_NE(Lev_WindowForm::current(), nullptr);
    EXPECT_EQ(iconOf(Lev_WindowForm::current()), "") << "パーツ階層図";
    window_->menuClick(QStringLiteral("LightMenu"));
    ASSERT_NE(Lit_MainForm::current(), nullptr);
    EXPECT_EQ(iconOf(Lit_MainForm::current()), "") << "光源設定";
    // The light settings are closed again before the film command brings up its own dialogs.
    Lit_MainForm::current()->cancelCmd->click();

    // The film command's file dialog, then its compression dialog, each while it is open.
    std::string fileDialog = "not shown", compressionDialog = "not shown";
    const QString film = root_ + QStringLiteral("/icon.avi");
    DialogAnswer answer(
        [&](QWidget* form) {
            fileDialog = iconOf(form);
            child<QRadioButton>(form, QStringLiteral("AVISizeOption1"))->setChecked(true);
            okWith(form, film);
        },
        QStringLiteral("Etc_FileForm"));
    DialogAnswer compression(
        [&](QWidget* form) {
            compressionDialog = iconOf(form);
            // The dialog is needed only for its icon, so cancelling here saves recording a film.
            child<QPushButton>(form, QStringLiteral("CancelCmd"))->click();
        },
        QStringLiteral("FilmCompressionForm"));
    window_->menuClick(QStringLiteral("AVIOutputMenu"));
    EXPECT_EQ(fileDialog, "");
    EXPECT_EQ(compressionDialog, "");
}

// Cancelling the compression choice records nothing, says nothing more and gives the window back.
TEST_F(FilmTest, ACancelledCompressionChoiceRecordsNothing) {
    const QString film = root_ + QStringLiteral("/cancelled.avi");
    const QRect geometry = window_->geometry();
    // The 320 x 200 size is chosen so that the film differs from the view, which makes the
    // geometry check at the end worth having.
    DialogAnswer answer(
        [&](QWidget* form) {
            child<QRadioButton>(form, QStringLiteral("AVISizeOption1"))->setChecked(true);
            okWith(form, film);
        },
        QStringLiteral("Etc_FileForm"));
    DialogAnswer compression(
        [&](QWidget* form) { child<QPushButton>(form, QStringLiteral("CancelCmd"))->click(); },
        QStringLiteral("FilmCompressionForm"));
    BoxRecorder boxes;
    window_->menuClick(QStringLiteral("AVIOutputMenu"));
    // Without this, the absence of files and boxes could simply mean that the command stopped
    // before the compression choice.
    ASSERT_EQ(compression.seen, QStringLiteral("FilmCompressionForm"));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(film));
    EXPECT_FALSE(QFileInfo::exists(root_ + QStringLiteral("/~tlravi.avi")));
    EXPECT_TRUE(waitUntil([&] { return window_->geometry() == geometry; }, 3000));
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
}

} // namespace

namespace {

// Works with a real message box on the screen, where the other tests only record the boxes. The
// film is short: 1 second at 5 frames a second, frames 0 to 5.
TEST_F(FilmTest, TheClosingMessageTakesEnterAsAUserPressesIt) {
    RealMessageBoxes onTheScreen;
    const QString film = root_ + QStringLiteral("/enter.avi");
    DialogAnswer answer([&](QWidget* form) {
        child<QLineEdit>(form, QStringLiteral("TimeText0"))->setText(QStringLiteral("0"));
        child<QLineEdit>(form, QStringLiteral("TimeText1"))->setText(QStringLiteral("1"));
        child<QLineEdit>(form, QStringLiteral("AVIFrameRate"))->setText(QStringLiteral("5"));
        okWith(form, film);
    });
    DialogAnswer compression(
        [](QWidget* form) { child<QPushButton>(form, QStringLiteral("OKCmd"))->click(); },
        QStringLiteral("FilmCompressionForm"));
    // The real box: Enter typed into it as the user types it; a box that does not take the key
    // is closed after a while so that the test ends.
    QString shown;
    bool closedByEnter = false;
    QTimer watch;
    // A default QDeadlineTimer has already expired, so its state means something only after shown
    // has been filled and the 3 seconds set.
    QDeadlineTimer giveUp;
    // Each tick finds one of four situations: no box yet, a new box that gets the key, a box still
    // open within its 3 seconds, or a box that has gone. The film's own dialogs are no
    // QMessageBox, so the cast passes over them.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            // The box was seen and has gone before its time ran out, so Enter closed it.
            if (!shown.isEmpty() && !giveUp.hasExpired()) {
                closedByEnter = true;
                watch.stop();
            }
            return;
        }
        if (shown.isEmpty()) {
            // The text is read before the key is sent, as the box can be gone right after it.
            shown = box->text();
            giveUp = QDeadlineTimer(3000);
            QTest::keyClick(box, Qt::Key_Return);
        } else if (giveUp.hasExpired()) {
            watch.stop();
            // Ends a box that ignored Enter. closedByEnter stays false, so the test fails but does
            // not hang.
            box->done(0);
        }
    });
    watch.start(50);
    window_->menuClick(QStringLiteral("AVIOutputMenu"));
    watch.stop();
    // Enter may close the box and end the command between two ticks of 50 ms. The timer then never
    // sees the box gone, and this line draws the same conclusion.
    if (!shown.isEmpty() && !giveUp.hasExpired())
        closedByEnter = true;
    ASSERT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
    EXPECT_EQ(shown, QStringLiteral("ビデオ出力が終了しました。"));
    EXPECT_TRUE(closedByEnter);
    // Frames 0 to 5, since 1 second at 5 a second makes 5 the last frame.
    EXPECT_EQ(probe(film).frames, 6);
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
}

} // namespace
