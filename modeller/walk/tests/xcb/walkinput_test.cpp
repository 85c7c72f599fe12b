// The mouse while walking and while a viewpoint dialog is open, through the real main window, X
// events and engine: a part with an action starts and stops, a part without behaviour hands the
// click to its parent's action, linked files open in their order through the desktop's handler,
// the pointer turns over clickable parts, a recording keeps every clicked action; the walk
// panel's elevation dial and compact form; the camera symbol dragged in a plan view; the
// joystick, through SDL's virtual joystick and the engine's reading of it.
#include "modellertest.h"

#include "common/cursors.h"
#include "common/mainstate.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/viewcommands.h"
#include "settings/enginetext.h"
#include "walk/cameracontrol.h"
#include "walk/elevationdial.h"
#include "walk/joystick.h"
#include "walk/viewdialogs.h"
#include "walk/viwnumericform.h"
#include "walk/walkform.h"
#include "walk/walkstate.h"

#include "surfacewindow.h"

#include "joystick/tests/virtualstick.h"
#include <QCheckBox>
#include <QDesktopServices>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <SDL.h>
#include <cmath>
#include <gtest/gtest.h>

using namespace modellertest;

// Stands in for the desktop's file opener.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    QStringList paths;
public slots:
    void open(const QUrl& url) { paths << url.toLocalFile(); }
};

namespace {

constexpr float kEyeZ = 1500;
const Vector3 kActionAt{2000, 0, kEyeZ};    // the box whose model has an action
const Vector3 kFilesAt{2000, -1500, kEyeZ}; // the box with two linked files
const Vector3 kChildAt{2000, 1500, kEyeZ};  // a plain box whose parent part has an action
const Vector3 kWallAt{4000, 3000, 2800};    // a point of the wall, without behaviour

class WalkInputTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        std::remove(userRootFile().c_str());
        setMachineRoot("");
        InteractionMode = UiMode::Viewing;
        ToolbarMode = 0;
        CurrentLayerPart = 0;
        WarpInProgress = 0;
        ActionInProgress = 0;
        WalkClickMode = 0;
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        ASSERT_TRUE(waitUntil([&] { return window_->surface(3)->isExposed(); }));
        walkHooks.clock = [this] { return now_; };
        walkHooks.sound = [this](const QString& file) { sounds_ << file; };
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened_, "open");
        scene();
        Qvi_SetWalkThroughMode(1, 1);
        window_->MethodCheck_Click(0);
        const float tall = 1500;
        Qvi_SetTall(&tall);
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        walkHooks = {};
        window_.reset();
        InteractionMode = UiMode::Viewing;
        WarpInProgress = 0;
        ActionInProgress = 0;
        WalkClickMode = 0;
    }

    static int32_t box(int32_t parent, Vector3 at, float size) {
        const int32_t part = Qvi_CreateChildParts(parent);
        const int32_t model = Qvi_CreateModel();
        EXPECT_GE(Qvi_CreateShape(model, 2), 0);
        Vector3 rotation{0, 0, 0}, extent{size, size, size};
        Qvi_SetShapeOffset(model, 0, &at, &rotation, &extent);
        Qvi_AddModel(part, model);
        return part;
    }
    // A still action of two keys five seconds apart: the part runs in place.
    static void giveAction(int32_t part) {
        int32_t model = Qvi_GetPartsModelIndex(part);
        if (model < 0) {
            model = Qvi_CreateModel();
            Qvi_AddModel(part, model);
        }
        ASSERT_EQ(Qvi_CreateNewAction(model), 0);
        ASSERT_EQ(Qvi_SetActionNum(model, 2), 0);
        float time = 5;
        Vector3 location{0, 0, 0}, rotation{0, 0, 0}, size{1, 1, 1};
        Qvi_SetActionOffset(model, 1, &time, &location, &rotation, &size);
    }

    // Floor and wall, the action box, the box with linked files, and a plain box below a
    // part whose model has only an action.
    void scene() {
        const int32_t room = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        ASSERT_GE(Qvi_CreateShape(model, 2), 0);
        ASSERT_GE(Qvi_CreateShape(model, 2), 0);
        Vector3 rotation{0, 0, 0};
        Vector3 floorAt{0, 0, -50}, floorSize{20000, 20000, 100};
        Qvi_SetShapeOffset(model, 0, &floorAt, &rotation, &floorSize);
        Vector3 wallAt{4100, 0, 1500}, wallSize{200, 20000, 3000};
        Qvi_SetShapeOffset(model, 1, &wallAt, &rotation, &wallSize);
        Qvi_AddModel(room, model);

        actionPart_ = box(0, kActionAt, 400);
        giveAction(actionPart_);

        filesPart_ = box(0, kFilesAt, 400);
        const int32_t attribute = Qvi_CreateAttribute();
        ASSERT_GE(attribute, 0);
        for (const char* name : {"first.txt", "second.txt"}) {
            const QString path = dir_.filePath(QString::fromLatin1(name));
            files_ << path;
            // A stored entry may carry padding after a NUL and blanks around it.
            EngineString entry(toEngineText(QStringLiteral("  ") + path) + std::string(1, '\0') +
                               "junk");
            ASSERT_EQ(Qvi_SetObject(attribute, 0, entry.ref()), 0);
        }
        Qvi_AddAttribute(Qvi_GetPartsModelIndex(filesPart_), attribute);

        parentPart_ = Qvi_CreateChildParts(0);
        giveAction(parentPart_);
        childPart_ = box(parentPart_, kChildAt, 400);
        Qvi_CheckProfile(0, 1);
    }

    // Aims the camera from the start point at the scene point, so that it lies at the centre of
    // the perspective view.
    void aimAt(Vector3 at) {
        SavedView v = currentCamera();
        v.eye = {0, 0, kEyeZ};
        Vector3 d{at.x - v.eye.x, at.y - v.eye.y, at.z - v.eye.z};
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        v.direction = {d.x / len, d.y / len, d.z / len};
        v.fieldOfView = 40;
        setCurrentCamera(v);
    }
    QPoint centre() const {
        const QSize size = window_->areaSize(3);
        return {size.width() / 2, size.height() / 2};
    }
    QWindow* perspective() const { return window_->surface(3); }
    void click() { QTest::mouseClick(perspective(), Qt::LeftButton, {}, centre()); }
    void doubleClick() { QTest::mouseDClick(perspective(), Qt::LeftButton, {}, centre()); }

    void enterWalk() {
        window_->menuClick(QStringLiteral("WalkThrough"));
        ASSERT_EQ(InteractionMode, UiMode::Walking);
        now_ += 1.0;
        window_->MainTimer_Timer();
        ASSERT_EQ(WarpInProgress, 0);
    }

    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
    OpenedFiles opened_;
    QStringList files_;
    int32_t actionPart_ = -1, filesPart_ = -1, parentPart_ = -1, childPart_ = -1;
    double now_ = 1000;
    QStringList sounds_;
};

} // namespace

TEST_F(WalkInputTest, DoubleClicksStartAndStopAnActionAndOpenLinkedFilesInOrder) {
    enterWalk();
    struct Case {
        const char* what;
        Vector3 at;
        int32_t* part;          // whose action status is checked, null for none
        int32_t statusAfter;    // after the double click
        int opened;             // linked files opened so far
        int32_t actionsStarted; // ActionInProgress afterwards
    };
    const Case cases[] = {
        {"the action box starts", kActionAt, &actionPart_, 1, 0, 1},
        {"a second double click stops it", kActionAt, &actionPart_, 0, 0, 1},
        {"a third starts it again", kActionAt, &actionPart_, 1, 0, 2},
        {"a plain box works its parent's action", kChildAt, &parentPart_, 1, 0, 3},
        {"the wall does nothing", kWallAt, nullptr, 0, 0, 3},
        {"linked files open in entry order", kFilesAt, nullptr, 0, 2, 3},
    };
    for (const Case& c : cases) {
        aimAt(c.at);
        doubleClick();
        if (c.part) {
            EXPECT_EQ(Qvi_GetActionStatus(*c.part), c.statusAfter) << c.what;
        }
        EXPECT_EQ(opened_.paths.size(), c.opened) << c.what;
        EXPECT_EQ(ActionInProgress, c.actionsStarted) << c.what;
    }
    EXPECT_EQ(opened_.paths, files_);
    EXPECT_EQ(Qvi_GetActionStatus(childPart_), -1);
    // A single click in click mode 0 without the warp button works nothing.
    aimAt(kChildAt);
    Qvi_StopAction(0);
    click();
    EXPECT_EQ(Qvi_GetActionStatus(parentPart_), 0);
    EXPECT_EQ(WarpInProgress, 0);
}

TEST_F(WalkInputTest, ClickModeOneWorksPartsBySingleClicksAndWarpsByDoubleClicks) {
    WalkClickMode = 1;
    enterWalk();
    aimAt(kActionAt);
    click();
    EXPECT_EQ(Qvi_GetActionStatus(actionPart_), 1);
    EXPECT_EQ(WarpInProgress, 0);
    // On the wall the double click's first release works nothing and its second press warps.
    Qvi_StopAction(0);
    aimAt(kWallAt);
    doubleClick();
    EXPECT_EQ(WarpInProgress, 1);
    EXPECT_EQ(sounds_.count(QStringLiteral("Warp.wav")), 1);
    // A double click while the warp runs is ignored.
    doubleClick();
    EXPECT_EQ(sounds_.count(QStringLiteral("Warp.wav")), 1);
}

TEST_F(WalkInputTest, TheWarpButtonArmsOneWarpOfAClick) {
    enterWalk();
    aimAt(kWallAt);
    window_->walkForm()->button("WarpCmd")->setChecked(true);
    click();
    EXPECT_EQ(WarpInProgress, 1);
    now_ += 1.0;
    window_->MainTimer_Timer();
    EXPECT_EQ(WarpInProgress, 0);
    EXPECT_FALSE(window_->walkForm()->button("WarpCmd")->isChecked());
    const Vector3 eye = currentCamera().eye;
    EXPECT_GT(eye.x, 2000);
    click();
    EXPECT_EQ(WarpInProgress, 0);
    EXPECT_EQ(sounds_.count(QStringLiteral("Warp.wav")), 1);
}

TEST_F(WalkInputTest, ThePointerTurnsOverPartsThatAClickWorks) {
    QTemporaryDir pictures;
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(pictures.filePath(QStringLiteral("select.png")), "PNG"));
    ASSERT_TRUE(QFile::rename(pictures.filePath(QStringLiteral("select.png")),
                              pictures.filePath(QStringLiteral("select.cur"))));
    const QString kept = ImageFolder;
    ImageFolder = pictures.path() + u'/';
    enterWalk();
    struct Case {
        const char* what;
        Vector3 at;
        bool action;
    };
    const Case cases[] = {
        {"the action box", kActionAt, true},       {"the wall", kWallAt, false},
        {"a box below an action", kChildAt, true}, {"linked files", kFilesAt, true},
        {"the wall again", kWallAt, false},
    };
    for (const Case& c : cases) {
        aimAt(c.at);
        int16_t flag = 1;
        window_->Mai_IsActionPartAt(centre().x(), centre().y(), flag);
        EXPECT_EQ(flag, c.action ? -1 : 0) << c.what;
        QTest::mouseMove(perspective(), centre() + QPoint(c.action ? 1 : -1, 0));
        QTest::mouseMove(perspective(), centre());
        ASSERT_TRUE(waitUntil([&] {
            return (perspective()->cursor().shape() == Qt::BitmapCursor) == c.action;
        })) << c.what;
    }
    ImageFolder = kept;
}

// The program's own pointer over a clickable part: a hand whose finger tip is the hot spot.
TEST_F(WalkInputTest, TheInstalledPointerOverAClickablePartIsAHandPointingAtTheHotSpot) {
    const QCursor hand = loadCursorFile(ImageFolder + QStringLiteral("select.cur"));
    ASSERT_EQ(hand.shape(), Qt::BitmapCursor);
    const QImage picture = hand.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(32, 32));
    EXPECT_EQ(hand.hotSpot(), QPoint(16, 16));
    EXPECT_EQ(picture.pixel(16, 16), qRgba(0, 0, 0, 255)); // the finger's tip
    EXPECT_EQ(qAlpha(picture.pixel(16, 15)), 0);           // nothing above it
    EXPECT_EQ(picture.pixel(16, 18), qRgba(255, 255, 255, 255));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    enterWalk();
    aimAt(kActionAt);
    QTest::mouseMove(perspective(), centre() + QPoint(1, 0));
    QTest::mouseMove(perspective(), centre());
    ASSERT_TRUE(waitUntil([&] { return perspective()->cursor().shape() == Qt::BitmapCursor; }));
    EXPECT_EQ(perspective()->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              picture);
}

TEST_F(WalkInputTest, EveryActionClickedWhileRecordingBecomesAPathAction) {
    enterWalk();
    window_->RegisterWalkThrough_Click();
    ASSERT_EQ(InteractionMode, UiMode::Recording);
    ASSERT_GE(RecordingLead, 2);
    const int32_t lead = RecordingLead;
    now_ += 0.1;
    window_->MainTimer_Timer();
    // Two actions between samples: both are recorded at the next one.
    aimAt(kActionAt);
    doubleClick();
    aimAt(kChildAt);
    doubleClick();
    now_ += 0.25;
    window_->MainTimer_Timer();
    ASSERT_EQ(Qvi_GetPathActionNum(lead), 2);
    std::vector<int32_t> parts;
    for (int32_t i = 0; i < 2; ++i) {
        double time = -1;
        int32_t part = -1;
        ASSERT_EQ(Qvi_GetPathAction(lead, i, &time, &part), 0);
        EXPECT_GE(time, 0.1);
        parts.push_back(part);
    }
    EXPECT_EQ(parts, (std::vector<int32_t>{actionPart_, parentPart_}));
    EXPECT_EQ(recordActionClicked, -1);
}

TEST_F(WalkInputTest, TheDialsLineSetsTheElevationAndItsEdgeTheFieldOfView) {
    writeUserLong("Environment", "WalkThroughPanel", 0);
    aimAt({2000, 0, kEyeZ});
    enterWalk();
    Viw_WalkForm* form = window_->walkForm();
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    ElevationDial* dial = form->dial();
    ASSERT_NE(dial, nullptr);
    EXPECT_NEAR(dial->panElevation(), 0, 1e-4);
    const int cx = ElevationDial::kCentreX, cy = ElevationDial::kCentreY;

    // The line of sight points left; taken just above it and dragged up-left to 45 degrees.
    QTest::mousePress(dial, Qt::LeftButton, {}, QPoint(cx - 15, cy - 1));
    EXPECT_EQ(dial->dragState(), 1);
    QTest::mouseMove(dial, QPoint(cx - 10, cy - 10));
    QTest::mouseRelease(dial, Qt::LeftButton, {}, QPoint(cx - 10, cy - 10));
    EXPECT_EQ(dial->dragState(), 0);
    EXPECT_EQ(form->elevationText()->text(), QStringLiteral("45.00"));
    EXPECT_NEAR(dial->panElevation(), M_PI / 4, 1e-4);
    SavedView v = currentCamera();
    EXPECT_NEAR(v.direction.z / v.direction.x, std::sin(M_PI / 4), 1e-4);
    // Below the centre's row on the right the angle comes out negative.
    double a = 0;
    ASSERT_TRUE(dial->angleAt(cx + 10, cy + 10, a));
    EXPECT_NEAR(a, -3 * M_PI / 4, 1e-6);
    EXPECT_FALSE(dial->angleAt(cx, cy + 5, a));

    // Level again; the field-of-view edge of 60 degrees lies 30 degrees above the line.
    form->elevationText()->setText(QStringLiteral("0"));
    form->commitElevation();
    v = currentCamera();
    v.fieldOfView = 60;
    setCurrentCamera(v);
    EXPECT_NEAR(dial->panElevation(), 0, 1e-4);
    const QPoint edge(cx - 13, cy - 8); // about 31.6 degrees
    const QPoint to(cx - 10, cy - 10);
    QTest::mousePress(dial, Qt::LeftButton, {}, edge);
    EXPECT_EQ(dial->dragState(), 2);
    QTest::mouseMove(dial, to);
    QTest::mouseRelease(dial, Qt::LeftButton, {}, to);
    EXPECT_NEAR(currentCamera().fieldOfView, 90, 1e-3);
    EXPECT_EQ(form->fovyText()->text(), QStringLiteral("90.00"));
    EXPECT_EQ(window_->item(QStringLiteral("FovyMenu"))->text(), QStringLiteral("画角(90°) (&F)"));
    // A press away from both lines takes nothing.
    QTest::mousePress(dial, Qt::LeftButton, {}, QPoint(cx + 10, cy + 10));
    EXPECT_EQ(dial->dragState(), 0);
    QTest::mouseRelease(dial, Qt::LeftButton, {}, QPoint(cx + 10, cy + 10));
    // The spin moves the dial with the box.
    form->ElevationSpin(true);
    EXPECT_NEAR(dial->panElevation(), 10 * M_PI / 180, 1e-4);
}

TEST_F(WalkInputTest, TheCompactPanelShowsItsDetailAreaOnDemand) {
    writeUserLong("Environment", "WalkThroughPanel", 0);
    enterWalk();
    Viw_WalkForm* form = window_->walkForm();
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    EXPECT_EQ(form->resizeCmd()->text(), QStringLiteral("詳細"));
    EXPECT_FALSE(form->detailArea()->isVisible());
    const int compact = form->height();
    QTest::mouseClick(form->resizeCmd(), Qt::LeftButton);
    EXPECT_EQ(form->resizeCmd()->text(), QStringLiteral("簡略"));
    EXPECT_TRUE(form->detailArea()->isVisible());
    EXPECT_TRUE(form->pollingCheck()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return form->height() > compact; }));
    QTest::mouseClick(form->resizeCmd(), Qt::LeftButton);
    EXPECT_EQ(form->resizeCmd()->text(), QStringLiteral("詳細"));
    EXPECT_FALSE(form->detailArea()->isVisible());
}

// The window point of a scene point in a plan view, from two points of the view's mapping.
static QPoint planPoint(int view, float a, float b) {
    float x0 = 0, y0 = 0, x1 = 100, y1 = 100;
    Vector3 p0{}, p1{};
    Qvi_GetVirtualCoordinates(view, &x0, &y0, &p0);
    Qvi_GetVirtualCoordinates(view, &x1, &y1, &p1);
    const float pa0 = view == 1 ? p0.y : p0.x, pa1 = view == 1 ? p1.y : p1.x;
    const float pb0 = view == 2 ? p0.y : p0.z, pb1 = view == 2 ? p1.y : p1.z;
    return {int(std::lround((a - pa0) * 100 / (pa1 - pa0))),
            int(std::lround((b - pb0) * 100 / (pb1 - pb0)))};
}

TEST_F(WalkInputTest, TheCameraSymbolFollowsTheDragAndTheCoordinateDialogFollowsIt) {
    aimAt({2000, 0, kEyeZ});
    window_->menuClick(QStringLiteral("ViewNumericSetMenu"));
    ASSERT_EQ(InteractionMode, UiMode::ViewpointDialog);
    Viw_NumericForm* form = Viw_NumericFormLoaded();
    ASSERT_NE(form, nullptr);
    QWindow* top = window_->surface(2);
    ASSERT_TRUE(waitUntil([&] { return top->isExposed(); }));
    const QPoint eye = planPoint(2, 0, 0);
    QTest::mousePress(top, Qt::LeftButton, {}, eye);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(top, eye + QPoint(5 * step, 0));
    QTest::mouseRelease(top, Qt::LeftButton, {}, eye + QPoint(20, 0));
    const SavedView moved = currentCamera();
    const QPoint now = planPoint(2, moved.eye.x, moved.eye.y);
    EXPECT_NEAR(now.x(), eye.x() + 20, 1);
    EXPECT_NEAR(now.y(), eye.y(), 1);
    EXPECT_EQ(form->viewDataText(0)->text(), formatNumber(moved.eye.x, LengthFormat));

    // With Ctrl the sight turns by the drag's travel: 40 pixels are 0.4 radians, however many
    // moves carry them.
    const double before = std::atan2(moved.direction.y, moved.direction.x);
    const QPoint from = eye + QPoint(20, 30);
    QTest::mousePress(top, Qt::LeftButton, Qt::ControlModifier, from);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseEvent(QTest::MouseMove, top, Qt::NoButton, Qt::ControlModifier,
                          from + QPoint(5 * step, 0));
    QTest::mouseRelease(top, Qt::LeftButton, Qt::ControlModifier, from + QPoint(40, 0));
    const SavedView turned = currentCamera();
    const double after = std::atan2(turned.direction.y, turned.direction.x);
    EXPECT_NEAR(std::fabs(after - before), 0.4, 1e-3);
    EXPECT_EQ(form->viewDataText(3)->text(),
              formatNumber(turned.eye.x + turned.direction.x * turned.distance, LengthFormat));
}

namespace {

class JoystickWalkTest : public WalkInputTest {
public:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        if (SDL_NumJoysticks() != 0)
            GTEST_SKIP() << "a real joystick is attached";
        WalkInputTest::SetUp();
        setMessageBoxHook([this](const QString& text, const QString&, int32_t) {
            boxes_ << text;
            return 1;
        });
        stick_ = std::make_unique<VirtualStick>(3, 4);
        ASSERT_TRUE(stick_->ok()) << SDL_GetError();
        window_->Mai_LoadJoystickSetting();
    }
    void TearDown() override {
        if (window_ && InteractionMode == UiMode::Walking)
            window_->ExitWalkThrough_Click();
        WalkInputTest::TearDown();
        stick_.reset();
        setMessageBoxHook({});
        JoystickState = 0;
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // Lets the real main timer tick for a while.
    static void ticks(int ms) { QTest::qWait(ms); }

    std::unique_ptr<VirtualStick> stick_;
    QStringList boxes_;
};

} // namespace

TEST_F(JoystickWalkTest, TheStickTurnsAndWalksButASmallTravelDoesNot) {
    EXPECT_EQ(JoystickState, 1);
    EXPECT_EQ(std::vector<int32_t>(JoystickSwitchTable.begin(), JoystickSwitchTable.end()),
              (std::vector<int32_t>{1, 2, 15, 7, 3, 11}));
    aimAt({2000, 0, kEyeZ});
    enterWalk();
    EXPECT_EQ(joystickMode, 1);

    // 0.15 of the travel stays below the step's threshold: nothing moves.
    stick_->stick(0.15, -0.15);
    const SavedView still = currentCamera();
    ticks(300);
    EXPECT_EQ(currentCamera().eye.x, still.eye.x);
    EXPECT_EQ(currentCamera().direction.y, still.direction.y);

    // Full right turns the sight to the right (clockwise seen from above).
    stick_->stick(1, 0);
    EXPECT_TRUE(waitUntil([&] { return currentCamera().direction.y < -0.005f; }));
    stick_->centre();
    EXPECT_TRUE(waitUntil([&] { return Qvi_GetDragMode() == 0; }));

    // Pushed away from the user it walks ahead.
    aimAt({2000, 0, kEyeZ});
    const SavedView before = currentCamera();
    stick_->stick(0, -1);
    EXPECT_TRUE(waitUntil([&] { return currentCamera().eye.x > before.eye.x + 5; }));
    stick_->centre();
    EXPECT_NEAR(currentCamera().eye.z, kEyeZ, 5);
    EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(JoystickWalkTest, TheModeSwitchCyclesAndTheCursorClicksIntoTheView) {
    aimAt(kActionAt);
    enterWalk();
    // A switch acts on the first tick that reads it; the next tick sees it released.
    auto press = [&](int b, const std::function<bool()>& acted) {
        stick_->button(b, true);
        EXPECT_TRUE(waitUntil(acted)) << b;
        stick_->button(b, false);
        EXPECT_TRUE(waitUntil([] { return lastJoyButtons == 0; })) << b;
    };
    press(1, [] { return joystickMode == 2; }); // button 2: the mode change
    // Looking around offsets the drawn sight and leaves the camera alone.
    const SavedView camera = currentCamera();
    stick_->stick(0.5, 0);
    EXPECT_TRUE(waitUntil([&] { return lookDirection < -5; }));
    stick_->centre();
    EXPECT_EQ(currentCamera().direction.y, camera.direction.y);
    press(1, [] { return joystickMode == 3; });
    const QSize area = window_->areaSize(3);
    EXPECT_EQ(TargetCrossX, int(std::lround(area.width() / 2.0)));
    EXPECT_EQ(TargetCrossY, int(std::lround(area.height() / 2.0)));
    // The stick moves the cross over the view as it stands: the cross comes off its old place
    // and onto the new one by XOR, and no new frame of the view is drawn (a dot put on the
    // canvas stays).
    ticks(100);
    QImage& canvas = window_->canvas(3);
    canvas.setPixel(1, 1, qRgb(0x12, 0x34, 0x56));
    const QImage before = canvas.copy();
    const int fromX = TargetCrossX, fromY = TargetCrossY;
    stick_->stick(-1, 0);
    EXPECT_TRUE(waitUntil([&] { return TargetCrossX <= fromX - 9; }));
    stick_->centre();
    ticks(100);
    const int toX = TargetCrossX, toY = TargetCrossY;
    QImage expected = before;
    {
        QPainter painter(&expected);
        TargetCrossX = fromX;
        TargetCrossY = fromY;
        drawTargetCross(painter);
        TargetCrossX = toX;
        TargetCrossY = toY;
        drawTargetCross(painter);
    }
    EXPECT_EQ(canvas.pixel(1, 1) & 0xFFFFFF, 0x123456u);
    EXPECT_TRUE(canvas == expected);
    // The click switch double-clicks at the cross: in click mode 1 that warps.
    WalkClickMode = 1;
    press(0, [&] { return sounds_.contains(QStringLiteral("Warp.wav")); });
    press(1, [] { return joystickMode == 1; });
}

TEST_F(JoystickWalkTest, AnUnpluggedStickMovesNothingAndShowsNoBox) {
    aimAt({2000, 0, kEyeZ});
    enterWalk();
    stick_->stick(0, -1);
    const SavedView start = currentCamera();
    EXPECT_TRUE(waitUntil([&] { return currentCamera().eye.x > start.eye.x + 5; }));
    stick_->detach();
    ticks(50);
    const SavedView unplugged = currentCamera();
    ticks(300);
    EXPECT_EQ(currentCamera().eye.x, unplugged.eye.x);
    EXPECT_TRUE(boxes_.isEmpty());
    EXPECT_EQ(InteractionMode, UiMode::Walking);
}

#include "walkinput_test.moc"
