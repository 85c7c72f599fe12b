// The main window as the start-up leaves it: engine started, the edition's title and icon, and
// the receiving side of the hand-over.
#include "modellertest.h"

#include "common/qvregistclass.h"
#include "mainwindow/handover.h"
#include "mainwindow/mainstate.h"
#include "mainwindow/mainwindow.h"

#include <QDialog>
#include <QFileInfo>
#include <future>
#include <gtest/gtest.h>

using namespace modellertest;
using namespace std::chrono_literals;

namespace {

// Checks the main window's title, the opening of scene files and the hand-over of a file to a
// running window. The window's results show up in process-wide state (ScenePath, SceneModified,
// InteractionMode), in its title and in the message boxes it asks for. That state outlives a
// window, so the fixture resets it before each test. Scene files go to a temporary folder and
// reach the window by a direct call or through a HandOverServer socket. The socket tests need the
// event loop running, so they wait with waitUntil rather than block.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Creates the QApplication on the first call and returns the same one later; no widget can
        // be made before it exists.
        app();
        productSettings().setProductCode(currentEdition().productCode);
        ScenePath.clear();
        SceneModified = 0;
        RunOption = 0;
        InteractionMode = 0;
    }
    // The walking test ends with mode 17 still set, which later tests in this process would
    // otherwise inherit.
    void TearDown() override { InteractionMode = 0; }

    // The absolute path is returned so that tests can compare it directly with ScenePath.
    QString scene(const char* name) {
        const std::string path = dir_.file(name);
        qvtest::writeText(path, "BM");
        return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    }

    qvtest::TempDir dir_;
};

QString product() {
    return QString::fromUtf8(currentEdition().productName);
}

} // namespace

TEST(MainWindowTitle, FollowsTheSceneAndTheRunOption) {
    const QString name = QStringLiteral("Tolvane PRO");
    const QString longPath = QStringLiteral("/home/user/projects/2024/clients/yamada/house-plan/"
                                            "final/house.qzm");
    // The shortened form is expected from 50 characters on, so a shorter path here would no longer
    // test it.
    ASSERT_GE(longPath.size(), 50);
    struct Case {
        QString path;
        int16_t modified;
        int16_t runOption;
        QString title;
    };
    // With run option 1 the title leaves out the modified mark even though modified is 1. In the
    // last case the 61-character path has no folder to cut at, so its first three characters, the
    // dots and its last character remain.
    const Case cases[] = {
        {QString(), 0, 0, QStringLiteral("Tolvane PRO  －［新規］")},
        {QStringLiteral("/a/house.qzm"), 1, 0,
         QStringLiteral("Tolvane PRO  －［/a/house.qzm（変更）］")},
        {QStringLiteral("/a/house.qzm"), 1, 1,
         QStringLiteral("Tolvane PRO  －［/a/house.qzm］ ＜ウォークスルー専用モード＞")},
        {QStringLiteral("/a/house.qzm"), 0, 2,
         QStringLiteral("Tolvane PRO  －［/a/house.qzm］ ＜ウォークスルー起動モード＞")},
        // 50 characters or more: the start, "..." and the last folders.
        {longPath, 0, 0, QStringLiteral("Tolvane PRO  －［/ho.../house-plan/final/house.qzm］")},
        {QStringLiteral("/") + QString(60, u'x'), 0, 0,
         QStringLiteral("Tolvane PRO  －［/xx...x］")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainWindowTitle(name, c.path, c.modified, c.runOption), c.title)
            << c.path.toStdString();
}

TEST_F(MainWindowTest, StartsTheEngineAndCarriesTheEditionsTitleAndIcon) {
    MainWindow window;
    EXPECT_TRUE(window.engineStarted());
    EXPECT_EQ(window.objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(window.windowTitle(), product() + QStringLiteral("  －［新規］"));
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(MainWindowTest, OpensAnExistingFileByItsPath) {
    MainWindow window;
    BoxRecorder boxes;
    const QString house = scene("house.qzm");
    // Set to 1 so that the 0 expected below must come from the opening, not from SetUp.
    SceneModified = 1;
    // The spaces around the path must be dropped: ScenePath is expected to equal the bare path.
    window.Mai_OpenNamedFile(QStringLiteral("  ") + house + QStringLiteral(" "), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(ScenePath, house);
    EXPECT_EQ(SceneModified, 0);
    // Built with the title function because the temporary folder's path may be long enough to be
    // shortened.
    EXPECT_EQ(window.windowTitle(), mainWindowTitle(product(), house, 0, 0));
    // An autosave file keeps no path for the scene.
    window.Mai_OpenNamedFile(scene("~autosave0.qzm"), 1);
    // ScenePath held the house file until now, so an empty value shows that it was cleared.
    EXPECT_EQ(ScenePath, QString());
}

TEST_F(MainWindowTest, MissingOrUnreadableFileGivesTheMissingFileMessage) {
    MainWindow window;
    const QString house = scene("house.qzm");
    // Opened before the recorder exists, so a box here goes to unexpectedBox and fails the test.
    window.Mai_OpenNamedFile(house, 0);
    BoxRecorder boxes;
    const QString missing = QString::fromStdString(dir_.file("missing.qzm"));
    // The second path is the folder itself: it exists but is no file, and gets the same message.
    for (const QString& path : {missing, QString::fromStdString(dir_.path())}) {
        window.Mai_OpenNamedFile(path, 0);
        // Stops the test here, as back() on an empty vector is undefined.
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.back().text,
                  QStringLiteral("ファイル [") + path + QStringLiteral("] は存在しません"));
        EXPECT_EQ(boxes.boxes.back().title, QStringLiteral("確認"));
        EXPECT_EQ(boxes.boxes.back().style, QV_MB_OK | QV_MB_ICONWARNING);
    }
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(ScenePath, house); // the scene that was open stays
}

TEST_F(MainWindowTest, HandOverRestoresTheWindowAndOpensTheFile) {
    MainWindow window;
    window.show();
    // Minimized first, so that the cleared flag below shows a real restore.
    window.setWindowState(Qt::WindowMinimized);
    BoxRecorder boxes;
    const QString house = scene("house.qzm");
    window.Mai_ReceiveHandOver(house);
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ScenePath, house);
    EXPECT_TRUE(boxes.boxes.empty());
    // An empty hand-over only brings the window to the front.
    window.Mai_ReceiveHandOver(QString());
    EXPECT_EQ(ScenePath, house);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainWindowTest, HandOverWhileWalkingOpensNothing) {
    MainWindow window;
    const QString house = scene("house.qzm");
    for (int16_t mode : {15, 16, 17}) {
        InteractionMode = mode;
        // A new recorder for each mode starts with no boxes, so the count below is 1 every time
        // and not a running total.
        BoxRecorder boxes;
        window.Mai_ReceiveHandOver(house);
        ASSERT_EQ(boxes.boxes.size(), 1u) << mode;
        EXPECT_EQ(boxes.boxes[0].text,
                  QStringLiteral("ウォークスルー中はファイル操作はできません"));
        EXPECT_EQ(boxes.boxes[0].title, QString::fromUtf8(currentEdition().productTitle));
        EXPECT_EQ(boxes.boxes[0].style, QV_MB_OK);
        // Still empty from SetUp: the refused hand-over must not have set the path in this mode or
        // an earlier one.
        EXPECT_EQ(ScenePath, QString());
    }
}

// Through the socket: a request that arrives while a modal dialog is open waits for it to close.
TEST_F(MainWindowTest, HandOverWaitsWhileAModalDialogIsOpen) {
    // Declared before the window, which holds its address: locals are destroyed in reverse order,
    // so the server outlives the window.
    HandOverServer server;
    ASSERT_TRUE(server.listen(handOverSocketPath(QStringLiteral("mainwindow-test"))));
    MainWindow window(&server);
    window.show();
    QDialog dialog(&window);
    dialog.setWindowModality(Qt::ApplicationModal);
    // show() returns at once where exec() would block, so the test can go on while the dialog
    // stays modal.
    dialog.show();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));

    const QString house = scene("house.qzm");
    // Sent from another thread so that this one can keep the event loop running meanwhile.
    auto sent =
        std::async(std::launch::async, [&] { return sendHandOver(server.socketPath(), house); });
    // Polls with a zero wait; calling get() straight away could block the event loop until the
    // sender has finished.
    ASSERT_TRUE(waitUntil([&] { return sent.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_EQ(sent.get(), HandOverAnswer::Delivered);
    ASSERT_TRUE(waitUntil([&] { return window.pendingHandOvers() == 1; }));
    // The condition never holds, so this just runs the event loop for 500 ms, giving the window
    // time to open the file too early if it were going to.
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(ScenePath, QString());

    dialog.close();
    // The opening may come only after later events, so it is waited for rather than checked right
    // after close().
    EXPECT_TRUE(waitUntil([&] { return ScenePath == house; }));
    EXPECT_EQ(window.pendingHandOvers(), 0);
}

// Requests that came while the modeller was still loading are taken when the window is made.
TEST_F(MainWindowTest, RequestsOfTheLoadingTimeAreTakenByTheNewWindow) {
    HandOverServer server;
    ASSERT_TRUE(server.listen(handOverSocketPath(QStringLiteral("mainwindow-test"))));
    const QString house = scene("house.qzm");
    auto sent =
        std::async(std::launch::async, [&] { return sendHandOver(server.socketPath(), house); });
    ASSERT_TRUE(waitUntil([&] { return sent.wait_for(0ms) == std::future_status::ready; }));
    // Makes sure the server holds the request before the window exists; otherwise the window could
    // receive it as an ordinary later one.
    ASSERT_TRUE(server.hasRequests());
    MainWindow window(&server);
    EXPECT_TRUE(waitUntil([&] { return ScenePath == house; }));
    EXPECT_FALSE(server.hasRequests());
}
