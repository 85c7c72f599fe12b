// Save As where the places a save uses are not as they should be: onto a symbolic link that
// another user made (in a sticky world-writable folder such as /tmp it is refused, as the kernel
// refuses to follow it; elsewhere the user is asked with the file it would write), and with the
// program's folder in the runtime folder taken by a file. Another user's part is played by
// nobody, so the other-user cases need root.
#include "modellertest.h"
#include "otheruser.h"

#include "common/mainstate.h"
#include "files/etcfileform.h"
#include "mainwindow/mainwindow.h"
#include "runtime/runtime.h"
#include "settings/enginetext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace modellertest;
namespace fs = std::filesystem;

namespace {

constexpr unsigned kNobody = 65534;

// Answers the save dialog each time it shows, in turn: the first with a path, the rest by
// cancelling, so that a refusal that opens the dialog again ends the command.
class SaveDialogAnswers {
public:
    explicit SaveDialogAnswers(const QString& path) : path_(path) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (!dialog || !dialog->isVisible() || dialog->objectName() != "Etc_FileForm") {
                last_ = nullptr;
                return;
            }
            if (last_ == dialog)
                return;
            last_ = dialog;
            if (shown++ > 0) {
                dialog->reject();
                return;
            }
            dialog->findChild<QLineEdit*>(QStringLiteral("Filename"))->setText(path_);
            dialog->findChild<QPlainTextEdit*>(QStringLiteral("FileComment"))
                ->setPlainText(QStringLiteral("リンク"));
            dialog->findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
        });
        timer_.start();
    }
    int shown = 0;

private:
    QString path_;
    QPointer<QDialog> last_;
    QTimer timer_;
};

class SavePlacesTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        std::remove(userRootFile().c_str());
        InteractionMode = UiMode::Viewing;
        StartDialogsAnswered = true;
        window_ = std::make_unique<MainWindow>();
        window_->resize(900, 700);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        ASSERT_TRUE(waitUntil([&] { return window_->surfaceHandle(3) > 0; }));
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        ASSERT_GE(Qvi_CreateShape(model, 2), 0);
        Qvi_AddModel(part, model);
        SceneModified = 1;
        ScenePath.clear();
    }
    void TearDown() override {
        window_.reset();
        CurrentLayerPart = 0;
        SaveFormat = 10;
    }

    // Save As with the path; the boxes it showed, answered in turn.
    std::vector<Box> saveAs(const QString& path, std::vector<int32_t> answers = {}) {
        BoxRecorder boxes(std::move(answers));
        SaveDialogAnswers dialog(path);
        window_->item(QStringLiteral("WriteMenu"), 1)->trigger();
        EXPECT_GE(dialog.shown, 1);
        return boxes.boxes;
    }

    std::unique_ptr<MainWindow> window_;
};

QString named(const std::string& path) {
    return QString::fromStdString(path);
}

} // namespace

// nobody's links in /tmp/share to the user's files: neither the absent planted.qzm nor the
// existing thesis.odt is written, and the box names the link and why; the links stay.
TEST_F(SavePlacesTest, AnotherUsersLinkInAStickyFolderIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user to make the links: run as root";
    qvtest::TempDir home;
    const std::string thesis = home.file("thesis.odt"), planted = home.file("planted.qzm");
    qvtest::writeText(thesis, "the thesis");
    qvtest::SharedDir share(01777, ::geteuid());
    ASSERT_FALSE(share.path().empty());
    ASSERT_EQ(qvtest::asUser(
                  kNobody,
                  [&] {
                      return ::symlink(planted.c_str(), share.file("house.qzm").c_str()) == 0 &&
                             ::symlink(thesis.c_str(), share.file("thesis.qzm").c_str()) == 0;
                  }),
              0);
    for (const char* name : {"house.qzm", "thesis.qzm"}) {
        SCOPED_TRACE(name);
        const QString link = named(share.file(name));
        // Yes to any question a fault might ask.
        const std::vector<Box> boxes = saveAs(link, {QV_IDYES, QV_IDYES});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("「") + link +
                                             QStringLiteral("」は、\nたどれないリンクのため")))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("Permission denied")))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(fs::is_symlink(share.file(name)));
        EXPECT_EQ(SceneModified, 1);
        EXPECT_TRUE(ScenePath.isEmpty());
    }
    EXPECT_FALSE(fs::exists(planted));
    EXPECT_EQ(qvtest::readText(thesis), "the thesis");
}

// Another user's link outside a sticky folder leads where it says, but only after the user is
// asked with the file it would write: No leaves everything, Yes saves there and keeps the link.
// A link of the user's own to a file of theirs meets the usual overwrite question.
TEST_F(SavePlacesTest, AnotherUsersLinkElsewhereIsAskedAboutWithItsTarget) {
    qvtest::TempDir home;
    const std::string thesis = home.file("thesis.odt"), planted = home.file("planted.qzm");
    qvtest::writeText(thesis, "the thesis");
    {
        SCOPED_TRACE("the user's own link to their file");
        const std::string mine = home.file("mine.qzm");
        fs::create_symlink(thesis, mine);
        const std::vector<Box> boxes = saveAs(named(mine), {QV_IDNO});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("同名ファイルが存在します。上書きしますか？"));
        EXPECT_EQ(qvtest::readText(thesis), "the thesis");
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link needs a second user: run as root";
    qvtest::SharedDir group(0777, ::geteuid());
    ASSERT_FALSE(group.path().empty());
    ASSERT_EQ(qvtest::asUser(
                  kNobody,
                  [&] {
                      return ::symlink(planted.c_str(), group.file("house.qzm").c_str()) == 0 &&
                             ::symlink(thesis.c_str(), group.file("thesis.qzm").c_str()) == 0;
                  }),
              0);
    struct Case {
        const char* name;
        std::string target;
        QString question;
    };
    const Case cases[] = {
        {"house.qzm", planted,
         QStringLiteral(
             "「%1」は、まだない「%2」へのリンクです。\nリンク先に新しく保存しますか？")},
        {"thesis.qzm", thesis,
         QStringLiteral("「%1」は、ほかのユーザーが作った「%2」へのリンクです。\n"
                        "リンク先のファイルに上書きしますか？")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = named(group.file(c.name));
        const QString question = c.question.arg(link, named(c.target));
        const bool existed = fs::exists(c.target);
        std::vector<Box> boxes = saveAs(link, {QV_IDNO});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_EQ(boxes[0].style & QV_MB_DEFBUTTON2, QV_MB_DEFBUTTON2);
        EXPECT_EQ(SceneModified, 1);
        EXPECT_EQ(fs::exists(c.target), existed);
        EXPECT_EQ(qvtest::readText(thesis), "the thesis");

        // Asked once, by name: no second, generic question.
        boxes = saveAs(link, {QV_IDYES, QV_IDNO});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_EQ(SceneModified, 0);
        EXPECT_NE(qvtest::readText(c.target).substr(0, 2), "th");
        EXPECT_TRUE(fs::is_symlink(group.file(c.name)));
        SceneModified = 1;
    }
}

// A file where the program's folder goes in the runtime folder: the save makes its folder with
// mkdtemp in the temporary folder instead, and the scene is saved with no box.
TEST_F(SavePlacesTest, AFileWhereTheProgramsFolderGoesLeavesSavingPossible) {
    qvtest::TempDir dir;
    const QString path = named(dir.file("house.qzm"));
    qvruntime::removeProgramFolder();
    const std::string place =
        std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + qvtest::programFolderName(getpid());
    qvtest::writeText(place, "in the way");
    const std::vector<Box> boxes = saveAs(path);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text.toStdString());
    EXPECT_EQ(SceneModified, 0);
    EXPECT_EQ(ScenePath, path);
    EXPECT_TRUE(TempFolder.startsWith(QString::fromLocal8Bit(std::getenv("TMPDIR")) +
                                      QStringLiteral("/vendra-")))
        << TempFolder.toStdString();
    EXPECT_EQ(qvtest::readText(place), "in the way");
    qvruntime::removeProgramFolder();
    std::remove(place.c_str());
}
