// The splash window of each edition, its progress, and the questions on a low-colour screen.
#include "modellertest.h"

#include "common/qvregistclass.h"
#include "mainwindow/openningform.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// Checks the splash window, its progress display and the questions asked on a low-colour screen.
// The fixture writes a user and company into the machine registry file, and the splash is built
// from the edition and the product settings. Opn_LoadStatus is given no form: it changes the
// splash that is alive, which OpenningForm::current() also returns. The ScreenDepth tests do
// without the fixture, and the questions are answered by a scripted BoxRecorder.
class Splash : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // The values follow the section line directly, which puts them under the edition's
        // UserInfo key.
        setMachineRoot(regSection(currentEdition(), "HKEY_LOCAL_MACHINE", "UserInfo") +
                       "\"Name\"=\"山田 太郎\"\n\"Company\"=\"山田工務店\"\n");
        productSettings().setProductCode(currentEdition().productCode);
    }
    // The machine root is a file that outlives the test, so the name and company are taken out
    // again.
    void TearDown() override { setMachineRoot(""); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; callers must
    // check for null before using the result.
    template <typename T> static T* child(QWidget* form, const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

} // namespace

TEST_F(Splash, ShowsTheEditionsPictureVersionAndUser) {
    const Edition& edition = currentEdition();
    // The test never deletes the form: closing it is expected to, and the QPointer then turns
    // null.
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
    if (edition.userShownOnSplash) {
        EXPECT_TRUE(user->isVisible());
        EXPECT_EQ(user->text(), QStringLiteral("山田 太郎"));
        EXPECT_EQ(company->text(), QStringLiteral("山田工務店"));
    } else {
        EXPECT_FALSE(user->isVisible());
        EXPECT_FALSE(company->isVisible());
        // Without the user lines the version label has its own place, (234, 168) in pixels.
        EXPECT_EQ(version->pos(), QPoint(3510 / 15, 2520 / 15));
    }
    auto* info = child<QLabel>(form, "LoadingInfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text(), QStringLiteral("ロードしています．．．"));
    form->close();
    // The deletion needs the event loop to run; the result is checked on the next line.
    waitUntil([&] { return form.isNull(); }, 2000);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(OpenningForm::current(), nullptr);
}

TEST_F(Splash, LoadStatusShowsTheStepAndItsPercentage) {
    Opn_LoadStatus(50, QStringLiteral("no splash")); // nothing to show, nothing happens
    // A local form, so it is not closed here: closing deletes the form, as the test above expects.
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
    // Percentages are held to 0 to 100, so 140 shows 100 and -5 shows 0. QProgressBar ignores
    // values outside its range, so without that limit -5 would leave the 100 of the step before.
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
        // Boxes beyond the scripted answers get QV_IDOK. With No and No, the two questions use up
        // the script and the hint is the third box.
        BoxRecorder boxes(c.answers);
        EXPECT_EQ(confirmLowColourStart(title), c.goesOn);
        // Must stop the test on a wrong count, since the boxes are indexed below.
        ASSERT_EQ(boxes.boxes.size(), c.boxes);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(
            QStringLiteral("２５６色モードになっています。32000色以上に設定し直して下さい。\n")));
        EXPECT_EQ(boxes.boxes[0].style, QV_MB_YESNO | QV_MB_ICONWARNING);
        for (const Box& box : boxes.boxes)
            EXPECT_EQ(box.title, title);
        // Only after a No is the second box another question; after a Yes it is already the hint.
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
    // No fixture runs for this test, so it sets the product code itself.
    productSettings().setProductCode(currentEdition().productCode);
    OpenningForm form(currentEdition(), productSettings());
    EXPECT_EQ(form.screenBitsPerPixel(), QGuiApplication::primaryScreen()->depth());
    // 256 colours are 8 bits per pixel, so 16 or more keeps the test screen clear of the
    // low-colour case.
    EXPECT_GE(form.screenBitsPerPixel(), 16);
}
