// The splash window of each edition, its progress, and the questions on a low-colour screen.
#include "modellertest.h"

#include "common/autosave.h"
#include "mainwindow/openningform.h"
#include "mainwindow/startup.h"
#include "settings/qvregistclass.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// Checks what the splash window shows, how the load status moves it, how the questions on screen
// depth end, and which opening sound is chosen and played. The fixture writes the user's name and
// company as machine settings before the form is built, because the form's labels are compared
// with them, and clears them afterwards. The form tests take their edition from currentEdition()
// and branch where editions differ. Product settings, machine root and modeller clock are shared
// by the whole process, so a test that replaces one puts it back.
class Splash : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        setMachineRoot(regSection(currentEdition(), "HKEY_LOCAL_MACHINE", "UserInfo") +
                       "\"Name\"=\"山田 太郎\"\n\"Company\"=\"山田工務店\"\n");
        productSettings().setProductCode(currentEdition().productCode);
    }
    void TearDown() override { setMachineRoot(""); }

    // Reports a missing widget by name but still returns null, since ASSERT cannot be used in a
    // function with a return value. Callers assert the pointer before they use it.
    template <typename T> static T* child(QWidget* form, const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

} // namespace

TEST_F(Splash, ShowsTheEditionsPictureVersionAndUser) {
    const Edition& edition = currentEdition();
    // The QPointer turns null when the form is destroyed, which is how the end of this test sees
    // that close() also deletes the form.
    QPointer<OpenningForm> form = new OpenningForm(edition, productSettings());
    EXPECT_EQ(OpenningForm::current(), form.data());
    form->showCentred();
    EXPECT_EQ(form->size(), QSize(400, 255));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    auto* image = child<QLabel>(form, "Image1");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(400, 255));
    EXPECT_EQ(image->pixmap().size(), QSize(400, 255)); // the picture was found and read
    EXPECT_FALSE(form->windowIcon().isNull());
    auto* version = child<QLabel>(form, "VersionLabel");
    auto* user = child<QLabel>(form, "UserName");
    auto* company = child<QLabel>(form, "CompanyName");
    ASSERT_TRUE(version && user && company);
    EXPECT_EQ(version->text(), QStringLiteral("Ver1.10"));
    // An edition that hides the user keeps both labels as invisible widgets, so child() must find
    // them in either case.
    if (edition.userShownOnSplash) {
        EXPECT_TRUE(user->isVisible());
        EXPECT_EQ(user->text(), QStringLiteral("山田 太郎"));
        EXPECT_EQ(company->text(), QStringLiteral("山田工務店"));
    } else {
        EXPECT_FALSE(user->isVisible());
        EXPECT_FALSE(company->isVisible());
        // The divisions give the point (234, 168); the position is checked only for the edition
        // without the user lines.
        EXPECT_EQ(version->pos(), QPoint(3510 / 15, 2520 / 15));
    }
    auto* info = child<QLabel>(form, "LoadingInfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text(), QStringLiteral("ロードしています．．．"));
    form->close();
    // Waits up to 2 seconds, because the deletion may come through the event loop after close()
    // has returned.
    waitUntil([&] { return form.isNull(); }, 2000);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(OpenningForm::current(), nullptr);
}

TEST_F(Splash, LoadStatusShowsTheStepAndItsPercentage) {
    Opn_LoadStatus(50, QStringLiteral("no splash")); // nothing to show, nothing happens
    // This form lives on the stack, so the test must not close it: close() deletes the form, as
    // the test above shows.
    OpenningForm form(currentEdition(), productSettings());
    form.showCentred();
    auto* bar = child<QProgressBar>(&form, "ProgressBar");
    auto* info = child<QLabel>(&form, "LoadingInfo");
    ASSERT_TRUE(bar && info);
    EXPECT_EQ(bar->value(), 0);
    struct Step {
        int16_t percent;
        int shown;
    };
    // Values outside 0 to 100 are clamped: 140 shows 100 and -5 shows 0. The last step also proves
    // that the bar can go back.
    for (const Step& step :
         {Step{10, 10}, Step{65, 65}, Step{100, 100}, Step{140, 100}, Step{-5, 0}}) {
        Opn_LoadStatus(step.percent, QStringLiteral("グラフィックライブラリを初期化しています"));
        EXPECT_EQ(bar->value(), step.shown);
        EXPECT_EQ(info->text(), QStringLiteral("グラフィックライブラリを初期化しています"));
    }
}

TEST(ScreenDepth, LowColourQuestionsDecideTheStart) {
    app();
    const QString title = QStringLiteral("Tolvane PRO");
    // Answers are used up by the boxes in order, and the closing hint needs none in the list. One
    // yes therefore gives 2 boxes, and two noes give 3.
    struct Case {
        std::vector<int32_t> answers;
        bool goesOn;
        std::size_t boxes;
    };
    const Case cases[] = {
        {{QV_IDYES}, false, 2},         // set the colours first: the hint, then the end
        {{QV_IDNO, QV_IDYES}, true, 2}, // force the start
        {{QV_IDNO, QV_IDNO}, false, 3}, // think again: the hint, then the end
    };
    for (const Case& c : cases) {
        BoxRecorder boxes(c.answers);
        EXPECT_EQ(confirmLowColourStart(title), c.goesOn);
        // Stops here on a wrong count, because the checks below index into the list.
        ASSERT_EQ(boxes.boxes.size(), c.boxes);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(
            QStringLiteral("２５６色モードになっています。32000色以上に設定し直して下さい。\n")));
        EXPECT_EQ(boxes.boxes[0].style, QV_MB_YESNO | QV_MB_ICONWARNING);
        for (const Box& box : boxes.boxes)
            EXPECT_EQ(box.title, title);
        // Only a no brings the second question; after a yes, box 1 is already the hint.
        if (c.answers[0] == QV_IDNO) {
            EXPECT_TRUE(boxes.boxes[1].text.endsWith(QStringLiteral("よろしいですか？")));
        }
        if (!c.goesOn) {
            EXPECT_TRUE(boxes.boxes.back().text.startsWith(
                QStringLiteral("「コントロールパネル」の「画面」－「ディスプレイの詳細」で")));
            EXPECT_EQ(boxes.boxes.back().style, QV_MB_OK | QV_MB_ICONINFORMATION);
        }
    }
}

TEST(ScreenDepth, TheScreenOfTheSplashIsMeasured) {
    app();
    // This test runs without the fixture, so it sets the product code itself.
    productSettings().setProductCode(currentEdition().productCode);
    OpenningForm form(currentEdition(), productSettings());
    EXPECT_EQ(form.screenBitsPerPixel(), QGuiApplication::primaryScreen()->depth());
    EXPECT_GE(form.screenBitsPerPixel(), 16);
}

// The opening sound of the day, from the program folder and without waiting: the first edition
// takes turns by the day number, the second always plays open1.wav. The program folder ships
// both, and the sound layer takes each as a sound.
TEST_F(Splash, OpeningSoundOfTheDayFromTheProgramFolder) {
    const struct {
        int edition;
        QDate day;
        const char* sound;
    } names[] = {
        {1, QDate(2000, 1, 1), "open1.wav"}, // day 36526
        {1, QDate(2000, 1, 2), "open2.wav"},
        {2, QDate(2000, 1, 1), "open1.wav"},
        {2, QDate(2000, 1, 2), "open1.wav"},
    };
    // For edition 1 the even day 36526 gives open1.wav and the odd day 36527 open2.wav; edition 2
    // ignores the day.
    for (const auto& c : names)
        EXPECT_EQ(openingSoundName(editionOf(c.edition), c.day), QString::fromLatin1(c.sound))
            << c.edition << " " << c.day.toString(Qt::ISODate).toStdString();

    const QString folder = productSettings().ProgramDir();
    ASSERT_FALSE(folder.isEmpty());
    // Two neighbouring days lead an edition that takes turns through both files.
    for (const QDate day : {QDate(2000, 1, 1), QDate(2000, 1, 2)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        setModellerClock([day] { return QDateTime(day, QTime(9, 0)); });
        BoxRecorder boxes;
        EXPECT_EQ(playOpeningSound(currentEdition(), productSettings()),
                  folder + openingSoundName(currentEdition(), day));
        EXPECT_TRUE(boxes.boxes.empty());
    }
    // Drops the fixed clock, which would otherwise stay for later tests in this process.
    setModellerClock({});
}

// A program folder without the sound, or with a file that is no sound: nothing is played and
// nothing is said.
TEST_F(Splash, OpeningSoundMissingOrBrokenIsSkippedSilently) {
    qvtest::TempDir program;
    setMachineRoot(regSection(currentEdition(), "HKEY_LOCAL_MACHINE", "Directories") +
                   "\"ProgramDir\"=\"" + program.path() + "\"\n");
    // Restores the shared settings in a destructor, so that it also happens when the ASSERT below
    // leaves the test early.
    struct SettingsBack {
        ~SettingsBack() {
            productSettings() = QvRegistClass();
            productSettings().setProductCode(currentEdition().productCode);
        }
    } back;
    productSettings() = QvRegistClass();
    productSettings().setProductCode(currentEdition().productCode);
    // The folder is stored without a final slash and comes back with one. The check also makes
    // sure that the real program folder is not used.
    ASSERT_EQ(productSettings().ProgramDir(), QString::fromStdString(program.path()) + u'/');
    setModellerClock([] { return QDateTime(QDate(2000, 1, 1), QTime(9, 0)); });
    // The missing file has to come first, since the second pass leaves its text file in the
    // folder. The cast gives both list elements one type.
    for (const char* content : {static_cast<const char*>(nullptr), "not a sound"}) {
        if (content)
            qvtest::writeText(program.file("open1.wav"), content);
        BoxRecorder boxes;
        EXPECT_EQ(playOpeningSound(currentEdition(), productSettings()), QString());
        EXPECT_TRUE(boxes.boxes.empty());
    }
    setModellerClock({});
}

// The staged program as a user starts it: while it loads, its opening sound reaches the audio
// output (here SDL's driver that writes the output into a file; silence is zero bytes).
TEST_F(Splash, TheStartedProgramSoundsItsOpening) {
    // Declared before the process, so the folder is removed only after the process object is gone.
    qvtest::TempDir out;
    const QString output = QString::fromStdString(out.file("audio.raw"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    environment.insert(QStringLiteral("SDL_DISKAUDIOFILE"), output);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    // Counts the bytes that are not zero, so a file of pure silence gives 0. A file that does not
    // exist yet also gives 0, and the wait goes on.
    auto soundBytes = [&] {
        QFile file(output);
        if (!file.open(QIODevice::ReadOnly))
            return qsizetype(0);
        const QByteArray bytes = file.readAll();
        return bytes.size() - bytes.count('\0');
    };
    EXPECT_TRUE(waitUntil([&] { return soundBytes() > 1000; }, 20000));
    // The start leaves the program at its start panel; this test needs nothing more of it.
    program.kill();
    // Waits for the end of the killed program, so that it no longer writes into the folder being
    // removed.
    EXPECT_TRUE(program.waitForFinished(5000));
}
