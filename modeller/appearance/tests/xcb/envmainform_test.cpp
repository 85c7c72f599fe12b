// The general settings dialog on the real main window, engine and private registry, opened by
// its menu item as a user opens it; what OK and Cancel leave is read back from the engine and
// from the registry.
#include "modellertest.h"
#include "viewpixels.h"

#include "appearance/envmainform.h"
#include "appearance/palettemdlform.h"
#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/recentfiles.h"
#include "common/redraw.h"
#include "files/getdir.h"
#include "mainwindow/mainwindow.h"
#include "settings/qvregistclass.h"
#include "shapes/createsettings.h"
#include "walk/joystick.h"
#include "walk/walkstate.h"

#include "splitctrl.h"
#include "surfacewindow.h"

#include "joystick/tests/virtualstick.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <cmath>
#include <functional>

#include <SDL.h>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// Looks a descendant widget up by object name and type. A missing one is recorded as a failure
// with its name, but the null pointer is still returned, and the callers use the result at once,
// so a renamed control shows up here first.
template <typename W> W* child(QWidget* w, const QString& name) {
    W* found = w->findChild<W*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// QLineEdit::setText does not emit editingFinished, which comes from Enter or loss of focus.
// Emitting it by hand makes the dialog validate the text as if the user had left the box.
void type(QLineEdit* box, const QString& text) {
    box->setText(text);
    emit box->editingFinished();
}

// Reads from root 1, the one that writeUserString and writeUserLong fill. Pass present to tell a
// value that is absent from one that is stored but empty.
QString envText(const char* name, bool* present = nullptr) {
    return readString(1, "Environment", name, present);
}
int32_t envLong(const char* name) {
    // The odd start value keeps a value that was never read from passing for a stored 0 or -1,
    // both of which mean something in these tests.
    int32_t value = -12345;
    readLong(1, "Environment", name, &value);
    return value;
}

// Adapts the engine's getters with an out parameter so that they can stand inside an expectation.
// The status they return is dropped, and v starts at 0 so that it is never read uninitialised.
float engineFloat(int32_t (*get)(float*)) {
    float v = 0;
    get(&v);
    return v;
}

// Takes the list from the engine and not from the dialog, so a test can see whether a change on
// the page has already reached the engine while the dialog is still open.
QStringList engineSearchPaths() {
    QStringList paths;
    for (int i = 0; i < Qvi_GetSearchPathNum(1); ++i) {
        EngineString text;
        Qvi_GetSearchPath(1, int16_t(i), text.ref());
        paths << text.text();
    }
    return paths;
}

// Writes a 24-bit BMP of that size.
QString writeBmp(const QString& folder, const char* name, int w, int h) {
    // The image is one flat colour because the tests look at its size and its file name, never at
    // its pixels.
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(QColor(10, 200, 30));
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
}

// Gives each test an empty user registry and a fresh main window. The engine and globals such as
// Shading or WalkClickMode live on between tests, so a test sets the values it depends on, and
// many put changed ones back at their end.
class EnvMainFormTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // machineSections_ is empty here unless a derived fixture filled it in its constructor.
        // SetUp would be too late for that, because this line has already used it by the time a
        // derived SetUp continues.
        setMachineRoot(machineSections_);
        // The registry file has to go, and the settings object has to be replaced, before the main
        // window is built, or the window could start with what the previous test stored.
        std::remove(userRootFile().c_str());
        productSettings() = QvRegistClass();
        InteractionMode = UiMode::Viewing;
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(viewpixels::shownAndActive(*window_));
    }
    void TearDown() override {
        // The folder hook is global. Without this, the answer set by one test would still be given
        // to the next one that asks for a folder.
        setGetDirHook({});
        window_.reset();
        InteractionMode = UiMode::Viewing;
    }

    // Opens the dialog by its menu item and runs act on it once it shows; act ends it.
    void openSettings(const std::function<void(QWidget*)>& act) {
        bool ran = false;
        // The menu click does not return while the modal dialog is open, so the code that drives
        // the dialog has to be started from inside the dialog's own event loop. A repeating timer
        // does that: it looks every 20 ms until the dialog is the active modal widget and visible.
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [timer, act, &ran] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == QLatin1String("Env_MainForm") &&
                modal->isVisible()) {
                // The timer stops before act runs, because act may process events itself, as
                // ticks() and waitUntil() do, and another timeout would then start act a second
                // time on the same dialog. deleteLater is needed because the timer is still
                // emitting the signal being handled.
                timer->stop();
                timer->deleteLater();
                ran = true;
                act(modal);
            }
        });
        timer->start(20);
        // By the time this returns the dialog has closed, so the caller can read back at once what
        // OK or Cancel left. The local flag ran, captured by reference, is still alive while act
        // runs for the same reason.
        window_->menuClick(QStringLiteral("EnvMenu"));
        EXPECT_TRUE(ran);
    }
    // Takes the tab number counted from 1, as the test comments do, while QTabBar counts from 0:
    // tab 4, grid and unit, is index 3.
    static void tab(QWidget* w, int n) { child<QTabBar>(w, "Env_Tab")->setCurrentIndex(n - 1); }
    static void ok(QWidget* w) { child<QPushButton>(w, "OKCmd")->click(); }
    static void cancel(QWidget* w) { child<QPushButton>(w, "CancelCmd")->click(); }

    // Built in SetUp and destroyed in TearDown, not by the fixture's destructor, so that the
    // window is gone before a derived TearDown takes away what it uses, such as the joystick.
    std::unique_ptr<MainWindow> window_;
    // Registry text for the machine root. It has to be complete before SetUp runs.
    std::string machineSections_;
};

// ---- Frame, grid and unit --------------------------------------------------------------------

TEST_F(EnvMainFormTest, OpensCentredOnTheFirstTabWithTheTenTabs) {
    openSettings([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("一般設定"));
        EXPECT_TRUE(w->isModal());
        auto* tabs = child<QTabBar>(w, "Env_Tab");
        EXPECT_EQ(tabs->count(), 10);
        EXPECT_EQ(tabs->tabText(3), QStringLiteral("ｸﾞﾘｯﾄﾞ・単位"));
        EXPECT_EQ(tabs->tabToolTip(9), QStringLiteral("パレット設定"));
        auto* pages = child<QStackedWidget>(w, "Pages");
        EXPECT_EQ(pages->currentIndex(), 0);
        // Tabs 6 to 10 skip the unseen page 5.
        const int expected[10] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10};
        for (int n = 1; n <= 10; ++n) {
            tab(w, n);
            EXPECT_EQ(pages->currentIndex(), expected[n - 1]) << n;
        }
        const QPoint centre = window_->geometry().center();
        // Allows 40 pixels of difference between the two centres, and looks at the horizontal
        // direction alone.
        EXPECT_LE(std::abs(w->geometry().center().x() - centre.x()), 40);
        cancel(w);
    });
}

TEST_F(EnvMainFormTest, OkWithoutChangesSetsTheEngineButWritesNoGridValues) {
    // Values the dialog must not rewrite, and a guide-grid bit it must pass on.
    writeUserString("Environment", "GridInterval", QStringLiteral("777"));
    // These stored values disagree on purpose with the engine values set below, 777 against 250
    // for the interval and unit 3 against 0. A needless write at OK would replace them and be
    // noticed.
    writeUserString("Environment", "UnitDegree", QStringLiteral("7"));
    writeUserLong("Environment", "Unit", 3);
    writeUserLong("Environment", "GridMode", 99);
    Qvi_SetUnit(0);
    // In the grid mode, 2 goes with VisibleCheck and 1 with AlignCheck, which is why the dialog
    // below opens with the first checked and the second not. GRID_GUIDE has no check box in this
    // test and has to survive OK.
    Qvi_SetGridMode(GRID_GUIDE | 2);
    const float interval = 250;
    Qvi_SetGridInterval(&interval);
    openSettings([&](QWidget* w) {
        // The box shows the engine's 250 and not the registry's 777, with the one decimal of the
        // millimetre format.
        EXPECT_EQ(child<QLineEdit>(w, "IntervalText")->text(), QStringLiteral("250.0"));
        EXPECT_TRUE(child<QCheckBox>(w, "VisibleCheck")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(w, "AlignCheck")->isChecked());
        // Changed in the engine behind the dialog: OK passes the dialog's values back.
        const float other = 900;
        Qvi_SetGridInterval(&other);
        ok(w);
    });
    EXPECT_EQ(envText("GridInterval"), QStringLiteral("777"));
    EXPECT_EQ(envText("UnitDegree"), QStringLiteral("7"));
    EXPECT_EQ(envLong("Unit"), 3);
    EXPECT_EQ(envLong("GridMode"), 99);
    // 250 and not 900: OK applied what the dialog read when it opened. Together with the untouched
    // registry above, this shows that setting the engine and storing a value are decided
    // separately.
    EXPECT_FLOAT_EQ(engineFloat(Qvi_GetGridInterval), 250.0f);
    EXPECT_EQ(Qvi_GetGridMode(), GRID_GUIDE | 2);
    EXPECT_EQ(SceneModified, 1);
}

// Starting from GRID_GUIDE | 2, the click on AlignCheck adds 1, so both the engine and the
// registry must end at GRID_GUIDE | 3. The stored number is the whole word, guide bit included,
// and the main window's menu item has to follow.
TEST_F(EnvMainFormTest, GridClicksWriteTheWholeModeWithTheGuideBit) {
    Qvi_SetGridMode(GRID_GUIDE | 2);
    openSettings([&](QWidget* w) {
        tab(w, 4);
        child<QCheckBox>(w, "AlignCheck")->click();
        child<QCheckBox>(w, "AxisCheck")->setChecked(false);
        // Validation without a change still marks the interval changed.
        type(child<QLineEdit>(w, "IntervalText"), child<QLineEdit>(w, "IntervalText")->text());
        ok(w);
    });
    EXPECT_EQ(Qvi_GetGridMode(), GRID_GUIDE | 3);
    EXPECT_EQ(envLong("GridMode"), GRID_GUIDE | 3);
    EXPECT_TRUE(window_->itemChecked("AlignToGridMenu"));
    EXPECT_EQ(AxisDisplay, 0);
    bool present = false;
    // What counts here is that the value exists at all. The user registry started empty, so its
    // presence proves that OK wrote the interval although its number was the same as before.
    envText("GridInterval", &present);
    EXPECT_TRUE(present);
    // AxisDisplay is a global that the next test would otherwise find switched off.
    AxisDisplay = 1;
}

TEST_F(EnvMainFormTest, BadGridNumbersGiveTheMessagesAndKeepTheBounds) {
    Qvi_SetUnit(0);
    const float interval = 1000;
    Qvi_SetGridInterval(&interval);
    BoxRecorder boxes;
    openSettings([&](QWidget* w) {
        auto* box = child<QLineEdit>(w, "IntervalText");
        // Text that is no number brings back the last good value, 1000.0, whereas 0 is a number
        // below the range and becomes the lower bound, 0.1. Each of the two gives one message box,
        // hence the count of 2 below.
        type(box, QStringLiteral("abc"));
        EXPECT_EQ(box->text(), QStringLiteral("1000.0"));
        type(box, QStringLiteral("0"));
        EXPECT_EQ(box->text(), QStringLiteral("0.1"));
        cancel(w);
    });
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("入力値範囲オーバー"));
    EXPECT_FLOAT_EQ(engineFloat(Qvi_GetGridInterval), 1000.0f);
}

// Millimetres to metres: the eye height converts, the grid interval keeps its number; OK
// stores the numbers in the C locale whatever the user's locale.
TEST_F(EnvMainFormTest, UnitChangeConvertsTheHeightsAndOkStoresThemInTheCLocale) {
    // Copied into a std::string because the next setlocale call may overwrite the buffer that the
    // returned pointer refers to.
    const std::string kept = std::setlocale(LC_NUMERIC, nullptr);
    // German numbers use a decimal comma, so a height stored through the user's locale would come
    // out as 1,5 and fail the comparison with 1.5 further down.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale (locales-all) is needed";
    Qvi_SetUnit(0);
    // The length format and step are globals beside the engine's unit and have to be set together
    // with it, or the boxes would start in the format of whatever unit was used before.
    lengthFormatOf(0, LengthFormat, LengthStep);
    const float tall = 1500, interval = 1000;
    Qvi_SetTall(&tall);
    Qvi_SetThreshold(450.0f);
    Qvi_SetGridInterval(&interval);
    // The walking method has to be on, since with the fly-through method OK does not hand the eye
    // height to the engine and the checks on Qvi_GetTall below would fail.
    Qvi_SetWalkThroughMode(1, 1);
    CreateSettings.wallDefaultHeight = 2700;
    // Cancel goes first because it must leave everything as it was, so the OK round starts from
    // the same millimetre values without setting them again.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        openSettings([&](QWidget* w) {
            tab(w, 4);
            // The unit buttons are numbered from 8, so button 10 is unit 2, metres. 1500 mm then
            // shows as 1.5000 and 450 mm as 0.4500, while the interval stays 1000 and merely gains
            // the four decimals of the metre format.
            child<QRadioButton>(w, "UnitOption(10)")->click();
            EXPECT_EQ(child<QLineEdit>(w, "TallText")->text(), QStringLiteral("1.5000"));
            EXPECT_EQ(child<QLineEdit>(w, "ThreshText")->text(), QStringLiteral("0.4500"));
            EXPECT_EQ(child<QLineEdit>(w, "IntervalText")->text(), QStringLiteral("1000.0000"));
            EXPECT_EQ(child<QLabel>(w, "UnitLabel(1)")->text(), QStringLiteral("m"));
            confirm ? ok(w) : cancel(w);
        });
        // The dialog had already converted its boxes when Cancel was clicked. The unit, the length
        // format, the creation height and the engine's eye height must all still be in
        // millimetres.
        if (!confirm) {
            int32_t unit = -1;
            Qvi_GetUnit(&unit);
            EXPECT_EQ(unit, 0);
            EXPECT_EQ(LengthFormat, QStringLiteral("####0.0"));
            EXPECT_FLOAT_EQ(CreateSettings.wallDefaultHeight, 2700.0f);
            EXPECT_FLOAT_EQ(engineFloat(Qvi_GetTall), 1500.0f);
        }
    }
    int32_t unit = -1;
    Qvi_GetUnit(&unit);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(envLong("Unit"), 2);
    // The registry has the plain number, not the padded 1.5000 that the box displays.
    EXPECT_EQ(envText("Tall"), QStringLiteral("1.5"));
    EXPECT_EQ(envText("Threshold"), QStringLiteral("0.45"));
    EXPECT_EQ(LengthFormat, QStringLiteral("####0.0000"));
    // The creation heights are converted as well at OK: 2700 mm times 0.001 gives 2.7 m.
    EXPECT_FLOAT_EQ(CreateSettings.wallDefaultHeight, 2.7f);
    EXPECT_FLOAT_EQ(engineFloat(Qvi_GetGridInterval), 1000.0f);
    EXPECT_NEAR(engineFloat(Qvi_GetTall), 1.5f, 1e-6);
    // The locale belongs to the whole process, so it is put back along with the unit and the
    // length format.
    std::setlocale(LC_NUMERIC, kept.c_str());
    Qvi_SetUnit(0);
    lengthFormatOf(0, LengthFormat, LengthStep);
}

// Every change of unit converts the four creation lengths and the eye and climb heights by the
// ratio of the two units' sizes, 0 mm, 1 cm, 2 m, 3 inch, as the engine numbers them: a table
// of the centimetres of each.
TEST_F(EnvMainFormTest, EveryUnitChangeConvertsByTheRatioOfTheTwoUnits) {
    const double centimetres[4] = {0.1, 1, 100, 2.54};
    // An eye height and a climb height that each unit's boxes show without rounding.
    const double tallIn[4] = {1500, 150, 1.5, 60}, threshIn[4] = {450, 45, 0.45, 18};
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            if (to == from)
                continue;
            // Twelve pairs run through this one body, so the trace names the pair in a failure,
            // for example "3 to 0" for inches to millimetres.
            SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
            Qvi_SetUnit(from);
            lengthFormatOf(from, LengthFormat, LengthStep);
            const float tallBefore = float(tallIn[from]);
            Qvi_SetTall(&tallBefore);
            Qvi_SetThreshold(float(threshIn[from]));
            Qvi_SetWalkThroughMode(1, 1);
            // Four unlike numbers, so that a length that was skipped, converted twice or mixed up
            // with another one cannot match by chance.
            CreateSettings.modelDefaultHeight = 1234.5f;
            CreateSettings.wallDefaultHeight = 2700;
            CreateSettings.wallDefaultThickness = 0.15f;
            CreateSettings.floorDefaultHeight = 77.7f;
            openSettings([&](QWidget* w) {
                tab(w, 4);
                // Buttons 8 to 11 stand for units 0 to 3.
                child<QRadioButton>(w, "UnitOption(" + QByteArray::number(8 + to) + ")")->click();
                ok(w);
            });
            int32_t unit = -1;
            Qvi_GetUnit(&unit);
            EXPECT_EQ(unit, to);
            // The ratio is rounded to float once, and the creation lengths are then compared
            // exactly, so the dialog has to compute them the same way. From inches to millimetres
            // it is 2.54 / 0.1 = 25.4, and the wall height goes from 2700 to 68580.
            const float r = float(centimetres[from] / centimetres[to]);
            EXPECT_EQ(CreateSettings.modelDefaultHeight, 1234.5f * r);
            EXPECT_EQ(CreateSettings.wallDefaultHeight, 2700 * r);
            EXPECT_EQ(CreateSettings.wallDefaultThickness, 0.15f * r);
            EXPECT_EQ(CreateSettings.floorDefaultHeight, 77.7f * r);
            // The heights are worked out in double and rounded to float at the end, unlike the
            // creation lengths above. From millimetres to inches, 1500 becomes about 59.055. The
            // registry must hold that value and not the shorter number a box has room to show.
            const double exact = centimetres[from] / centimetres[to];
            // The engine keeps the heights in its own measure; the registry has them as set.
            const float tall = float(tallIn[from] * exact), thresh = float(threshIn[from] * exact);
            EXPECT_FLOAT_EQ(engineFloat(Qvi_GetTall), tall);
            EXPECT_FLOAT_EQ(engineFloat(Qvi_GetThreshold), thresh);
            EXPECT_EQ(envText("Tall"), generalNumber(tall));
            EXPECT_EQ(envText("Threshold"), generalNumber(thresh));
        }
    }
    Qvi_SetUnit(0);
    lengthFormatOf(0, LengthFormat, LengthStep);
}

// ---- Background, fog, clipping, shading ------------------------------------------------------

TEST_F(EnvMainFormTest, LandscapeImagePreviewIsAsWideAsTheBoxAndCentred) {
    QTemporaryDir dir;
    // At 200 by 100 the image is wider than the 150-pixel preview box, so it is scaled by 0.75 to
    // 150 by 75. The spare 75 pixels of height are split by integer division, which puts the top
    // at 20 + 37 = 57.
    const QString bmp = writeBmp(dir.path(), "land.bmp", 200, 100);
    EngineString name(bmp);
    Qvi_SetBackImage(name.ref());
    int32_t on = 1, mode = 0;
    Qvi_SetBackInfo(&on, &mode, name.ref());
    openSettings([&](QWidget* w) {
        EXPECT_TRUE(child<QRadioButton>(w, "BackTypeOption(1)")->isChecked());
        EXPECT_EQ(child<QLineEdit>(w, "FilenameText")->text(), bmp);
        // With an image as the background the colour button is greyed. The colour test further
        // down checks the opposite case, where the browse button is greyed.
        EXPECT_FALSE(child<QPushButton>(w, "SetCmd")->isEnabled());
        const QRect preview = child<QLabel>(w, "PreviewPicture")->geometry();
        EXPECT_EQ(preview.width(), 150);
        EXPECT_EQ(preview.height(), 75);
        EXPECT_EQ(preview.top(), 20 + (150 - 75) / 2);
        cancel(w);
    });
    // Turns the image off in the engine again while its file still exists, since the temporary
    // folder disappears at the end of the test.
    on = 0;
    Qvi_SetBackInfo(&on, &mode, name.ref());
}

// In the four-view layout the bars move so that the perspective pane gets the image's size.
TEST_F(EnvMainFormTest, FitToTheImageMovesTheBarsOfTheFourViewLayout) {
    // The expectations below are about the crossing point of the two bars, which has its meaning
    // in the four-view layout.
    ASSERT_EQ(window_->SplitMode, 4);
    QTemporaryDir dir;
    const QString bmp = writeBmp(dir.path(), "fit.bmp", 100, 80);
    EngineString name(bmp);
    Qvi_SetBackImage(name.ref());
    int32_t on = 1, mode = 0;
    Qvi_SetBackInfo(&on, &mode, name.ref());
    int w = 0;
    openSettings([&](QWidget* dialog) {
        auto* fit = child<QCheckBox>(dialog, "FitToBitmapCheck");
        EXPECT_TRUE(fit->isEnabled());
        fit->setChecked(true);
        // Measured before OK, while the bars are still in their old place: the two upper panes
        // plus the bar between them. The sum is what the new crossing point is reckoned from, 100
        // pixels back from the right for the image's width and 80 down for its height.
        w = window_->drawArea(0)->width() + window_->drawArea(1)->width() +
            window_->splitter()->Border();
        ok(dialog);
    });
    // The image has to be narrower than the space available, or w - 100 would be no usable
    // position for the bar.
    ASSERT_GT(w, 100);
    EXPECT_EQ(window_->splitter()->CrossX(), w - 100);
    EXPECT_EQ(window_->splitter()->CrossY(), 80);
    Qvi_GetBackInfo(&on, &mode, name.ref());
    // Mode 2 in the engine's background information is what the checked fit box turns into. It was
    // 0 before.
    EXPECT_EQ(mode, 2);
    on = mode = 0;
    Qvi_SetBackInfo(&on, &mode, name.ref());
}

TEST_F(EnvMainFormTest, DeletedBackgroundImageWarnsAtOpeningAndAtOkAndStays) {
    QTemporaryDir dir;
    const QString bmp = writeBmp(dir.path(), "gone.bmp", 64, 32);
    EngineString name(bmp);
    Qvi_SetBackImage(name.ref());
    int32_t on = 1, mode = 0;
    Qvi_SetBackInfo(&on, &mode, name.ref());
    // The file is deleted after the engine has accepted it, so the engine still names an image
    // that is no longer on the disk.
    QFile::remove(bmp);
    BoxRecorder boxes;
    openSettings([&](QWidget* w) {
        // With nothing to scale, the preview keeps the full 150 by 150 of its box. The first
        // warning has already been given at this point, and OK adds the second.
        EXPECT_EQ(child<QLabel>(w, "PreviewPicture")->geometry().size(), QSize(150, 150));
        EXPECT_EQ(boxes.boxes.size(), 1u);
        tab(w, 2);
        child<QRadioButton>(w, "FogOption(2)")->click();
        ok(w);
    });
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const Box& b : boxes.boxes) {
        EXPECT_EQ(b.text, QStringLiteral("ファイルがありません。"));
        EXPECT_EQ(b.title, QStringLiteral("確認"));
    }
    int32_t onAfter = 0, modeAfter = 0;
    EngineString nameAfter;
    Qvi_GetBackInfo(&onAfter, &modeAfter, nameAfter.ref());
    // A failed check of the image must not switch the background off or clear its name, so the
    // user's setting outlives a file that is missing for a while.
    EXPECT_EQ(onAfter, 1);
    EXPECT_EQ(nameAfter.text(), bmp);
    // The other pages were still applied.
    EXPECT_EQ(Qvi_GetFogMode(), 2);
    on = 0;
    Qvi_SetBackInfo(&on, &mode, name.ref());
    Qvi_SetFogMode(0);
}

TEST_F(EnvMainFormTest, ColourBackgroundTakesThePickedColourAtOk) {
    int32_t on = 0, mode = 0;
    EngineString none{std::string_view("NONAME.BMP")};
    Qvi_SetBackInfo(&on, &mode, none.ref());
    // The engine keeps a colour with red in the lowest byte, so 0x000000FF is pure red and the
    // sample must show QColor(255, 0, 0). Reading the bytes the other way round would give blue.
    Qvi_SetBackColor(3, 0x000000FF);
    openSettings([&](QWidget* w) {
        EXPECT_TRUE(child<QRadioButton>(w, "BackTypeOption(0)")->isChecked());
        EXPECT_FALSE(child<QPushButton>(w, "BrowseCmd")->isEnabled());
        const QImage sample = child<QLabel>(w, "ColorSample")->pixmap().toImage();
        EXPECT_EQ(sample.pixelColor(2, 2), QColor(255, 0, 0));
        // OK is clicked without picking a colour, so the value must come through the dialog's own
        // conversion and back unchanged.
        ok(w);
    });
    int32_t colour = 0;
    Qvi_GetBackColor(3, &colour);
    EXPECT_EQ(colour, 0x000000FF);
}

// The density box shows the engine's value in mode 1 but accepts input only after mode 3 is
// chosen, and the picture changes with the mode. 1.5 lies above the range: one message, then the
// bound 1.00, which the slider shows as 100.
TEST_F(EnvMainFormTest, FogDensityOutOfRangeTakesTheBoundAndOkSetsTheEngine) {
    Qvi_SetFogMode(1);
    Qvi_SetFogDensity(0.25f);
    BoxRecorder boxes;
    openSettings([&](QWidget* w) {
        tab(w, 2);
        auto* density = child<QLineEdit>(w, "FogDensityText");
        EXPECT_EQ(density->text(), QStringLiteral("0.25"));
        EXPECT_FALSE(density->isEnabled());
        EXPECT_EQ(child<QStackedWidget>(w, "FogPictures")->currentIndex(), 1);
        child<QRadioButton>(w, "FogOption(3)")->click();
        EXPECT_TRUE(density->isEnabled());
        EXPECT_EQ(child<QStackedWidget>(w, "FogPictures")->currentIndex(), 3);
        type(density, QStringLiteral("1.5"));
        EXPECT_EQ(density->text(), QStringLiteral("1.00"));
        EXPECT_EQ(child<QSlider>(w, "FogSlider")->value(), 100);
        ok(w);
    });
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(Qvi_GetFogMode(), 3);
    EXPECT_FLOAT_EQ(engineFloat(Qvi_GetFogDensity), 1.0f);
    Qvi_SetFogMode(0);
}

TEST(FogCurvePicture, TheFourCurvesRiseDifferently) {
    app();
    // The height of the curve at the middle of the plot: none stays at the bottom, the
    // exponential curves rise faster than the straight one.
    auto heightAtMiddle = [](int mode) {
        const QImage image = fogCurvePicture(mode, QSize(180, 120));
        // The plot begins 28 pixels from the left and is 40 narrower than the picture, so its
        // middle is at x = 28 + 70 = 98. It runs from y = 18 down to the base line at y = 98.
        const int x = 28 + (180 - 40) / 2;
        // Searches from the top down for the first clearly blue pixel, which is the curve, and
        // returns its distance from the base line: a hit at y = 58 gives a height of 40. When no
        // pixel matches, the result is 0, the same as a curve lying at the bottom.
        for (int y = 18; y < 120 - 22; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 100)
                return 120 - 22 - y;
        }
        return 0;
    };
    const int h0 = heightAtMiddle(0), h1 = heightAtMiddle(1), h2 = heightAtMiddle(2);
    // Leaves 2 pixels for the thickness of the line, since even a flat curve covers a little more
    // than the base line itself.
    EXPECT_LE(h0, 2);
    EXPECT_GT(h1, 20);
    EXPECT_GT(h2, h1);
}

// The fixed mode uses the near and far boxes, the automatic mode the lower limit, and the boxes of
// the mode not chosen are greyed. The near distance is typed first because the far one is checked
// against it: 20 is below 50, so it becomes 50.0 with one message.
TEST_F(EnvMainFormTest, FixedClippingTakesTheTypedRangeAndAutomaticTheLowerLimit) {
    Qvi_SetUnit(0);
    BoxRecorder boxes;
    openSettings([&](QWidget* w) {
        tab(w, 3);
        child<QRadioButton>(w, "FixOption(0)")->click();
        EXPECT_TRUE(child<QLineEdit>(w, "NearText")->isEnabled());
        EXPECT_FALSE(child<QLineEdit>(w, "LowerText")->isEnabled());
        type(child<QLineEdit>(w, "NearText"), QStringLiteral("50"));
        // A far distance below the near one is refused and takes the near distance.
        type(child<QLineEdit>(w, "FarText"), QStringLiteral("20"));
        EXPECT_EQ(child<QLineEdit>(w, "FarText")->text(), QStringLiteral("50.0"));
        type(child<QLineEdit>(w, "FarText"), QStringLiteral("90000"));
        ok(w);
    });
    EXPECT_EQ(boxes.boxes.size(), 1u);
    // The fixed range is mode 1 in the engine and the automatic one mode 0.
    EXPECT_EQ(Qvi_GetClippingMode(), 1);
    float nearClip = 0, farClip = 0;
    Qvi_GetNearClip(1, &nearClip);
    Qvi_GetFarClip(1, &farClip);
    EXPECT_FLOAT_EQ(nearClip, 50.0f);
    EXPECT_FLOAT_EQ(farClip, 90000.0f);
    openSettings([&](QWidget* w) {
        // Opening the dialog again shows that it reads the mode and the distances back from the
        // engine.
        EXPECT_TRUE(child<QRadioButton>(w, "FixOption(0)")->isChecked());
        EXPECT_EQ(child<QLineEdit>(w, "NearText")->text(), QStringLiteral("50.0"));
        child<QRadioButton>(w, "FixOption(1)")->click();
        EXPECT_FALSE(child<QLineEdit>(w, "NearText")->isEnabled());
        type(child<QLineEdit>(w, "LowerText"), QStringLiteral("5"));
        ok(w);
    });
    EXPECT_EQ(Qvi_GetClippingMode(), 0);
    Qvi_GetNearClip(1, &nearClip);
    // In automatic mode the lower limit arrives as the engine's near distance, 5 in place of the
    // earlier 50.
    EXPECT_FLOAT_EQ(nearClip, 5.0f);
}

TEST_F(EnvMainFormTest, ShadingChecksMakeTheWordAndTheModulation) {
    // Shading 3 opens with the shading box unchecked and the texture box greyed, so shading has to
    // be clicked first. Shading, texture and synchronisation together then make 4, while the
    // modulation is stored as a value of its own.
    Shading = 3;
    openSettings([&](QWidget* w) {
        tab(w, 6);
        auto* shading = child<QCheckBox>(w, "ShadingCheck");
        auto* texture = child<QCheckBox>(w, "TextureCheck");
        EXPECT_FALSE(shading->isChecked());
        EXPECT_FALSE(texture->isEnabled());
        shading->click();
        EXPECT_TRUE(texture->isEnabled());
        texture->click();
        child<QCheckBox>(w, "SyncCheck")->click();
        child<QCheckBox>(w, "ModulationCheck")->click();
        ok(w);
    });
    EXPECT_EQ(Shading, 4);
    EXPECT_EQ(envLong("Shading"), 4);
    EXPECT_EQ(envLong("ForceModulation"), 1);
    // Unchecking shading greys the texture box and keeps its value; two clicks still write.
    openSettings([&](QWidget* w) {
        tab(w, 6);
        auto* shading = child<QCheckBox>(w, "ShadingCheck");
        shading->click();
        EXPECT_FALSE(child<QCheckBox>(w, "TextureCheck")->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(w, "TextureCheck")->isChecked());
        shading->click();
        // Shading is 4 both before and after the two clicks, so an unchanged 4 in the registry
        // would prove nothing. Putting 0 there while the dialog is open shows that OK really
        // writes.
        writeUserLong("Environment", "Shading", 0);
        ok(w);
    });
    EXPECT_EQ(envLong("Shading"), 4);
    Shading = 3;
}

// ---- Walk-through, joystick, autosave ------------------------------------------------------

TEST_F(EnvMainFormTest, FlyThroughGreysTheClimbHeightAndOkSetsTheMethod) {
    Qvi_SetUnit(0);
    Qvi_SetWalkThroughMode(1, 1);
    const float tall = 1600;
    Qvi_SetTall(&tall);
    openSettings([&](QWidget* w) {
        tab(w, 5);
        auto* method = child<QComboBox>(w, "MethodCombo");
        EXPECT_EQ(method->currentIndex(), 0);
        EXPECT_EQ(child<QLabel>(w, "CaptionLabel(0)")->text(), QStringLiteral("身長"));
        // Entry 1 of the list is the fly-through method, which is method 0 in the engine; entry 0,
        // walking, is method 1. The same box then means a height above the ground and no longer
        // the body height, so its caption changes.
        method->setCurrentIndex(1);
        EXPECT_EQ(child<QLabel>(w, "CaptionLabel(0)")->text(), QStringLiteral("高さ"));
        EXPECT_FALSE(child<QLineEdit>(w, "ThreshText")->isEnabled());
        // This box is the collision test. It was on, so one click turns it off, which must show
        // both in the engine's walk mode and in the stored Polling value.
        child<QCheckBox>(w, "PollingCheck")->click();
        type(child<QLineEdit>(w, "TallText"), QStringLiteral("1200"));
        child<QCheckBox>(w, "ClickModeCheck")->setChecked(true);
        ok(w);
    });
    int32_t collision = -1, method = -5;
    Qvi_GetWalkThroughMode(&collision, &method);
    EXPECT_EQ(collision, 0);
    EXPECT_EQ(method, 0);
    EXPECT_EQ(envLong("WalkThroughMode"), 0);
    EXPECT_EQ(envLong("Polling"), 0);
    // The typed 1200 is stored for later use even though the engine keeps its 1600 while flying.
    EXPECT_EQ(envText("Tall"), QStringLiteral("1200"));
    // Fly-through passes no height to the engine.
    EXPECT_FLOAT_EQ(engineFloat(Qvi_GetTall), 1600.0f);
    // The main window's menu has to follow the method chosen in the dialog: its entry 1 is checked
    // and entry 0 is not.
    EXPECT_TRUE(window_->itemChecked("MethodCheck", 1));
    EXPECT_FALSE(window_->itemChecked("MethodCheck", 0));
    EXPECT_EQ(WalkClickMode, 1);
    EXPECT_EQ(envLong("WalkClickMode"), 1);
    WalkClickMode = 0;
    Qvi_SetWalkThroughMode(1, 1);
}

TEST_F(EnvMainFormTest, WithoutAJoystickTheCalibrationIsOffAndThePageSaysSo) {
    JoystickState = 0;
    openSettings([&](QWidget* w) {
        EXPECT_FALSE(child<QPushButton>(w, "CalibrateButton")->isEnabled());
        tab(w, 7);
        // The calibration timer is a member of the form itself and not a named child widget, so
        // the plain QWidget pointer is not enough here.
        auto* form = static_cast<EnvMainForm*>(w);
        EXPECT_TRUE(waitUntil([&] {
            return child<QLabel>(w, "CaptionLabel(10)")->text() ==
                   QStringLiteral("ジョイスティックは利用できません");
        }));
        EXPECT_FALSE(form->joyTimer().isActive());
        // Leaving the page must not start the timer either.
        tab(w, 1);
        EXPECT_FALSE(form->joyTimer().isActive());
        cancel(w);
    });
}

// The range is 1 to 60: 0 becomes 1 and 61 becomes 60, with one message each. Cancel then leaves
// the stored 15 alone. Switching autosave off has no flag of its own; it is stored as the interval
// 0, and the timing choice beside it is kept.
TEST_F(EnvMainFormTest, AutosaveOffWritesZeroAndBadIntervalsTakeTheBounds) {
    writeUserLong("Environment", "AutoSaveInterval", 15);
    writeUserLong("Environment", "AutoSaveExecTiming", 1);
    BoxRecorder boxes;
    openSettings([&](QWidget* w) {
        tab(w, 9);
        auto* interval = child<QLineEdit>(w, "AutoSaveIntervalText");
        EXPECT_EQ(interval->text(), QStringLiteral("15"));
        EXPECT_TRUE(child<QRadioButton>(w, "ExecAutoSaveOption(1)")->isChecked());
        type(interval, QStringLiteral("0"));
        EXPECT_EQ(interval->text(), QStringLiteral("1"));
        type(interval, QStringLiteral("61"));
        EXPECT_EQ(interval->text(), QStringLiteral("60"));
        cancel(w);
    });
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(envLong("AutoSaveInterval"), 15);
    openSettings([&](QWidget* w) {
        tab(w, 9);
        child<QCheckBox>(w, "AutoSaveSwitch")->click();
        EXPECT_FALSE(child<QLineEdit>(w, "AutoSaveIntervalText")->isEnabled());
        ok(w);
    });
    EXPECT_EQ(envLong("AutoSaveInterval"), 0);
    EXPECT_EQ(envLong("AutoSaveExecTiming"), 1);
    EXPECT_EQ(AutoSaveInterval, 0);
}

// ---- Search paths and palette folders --------------------------------------------------------

class EnvPathsTest : public EnvMainFormTest {
public:
    void SetUp() override {
        // The base class deletes the user registry file, so the folders have to be written after
        // it. The main window is already built by then, which is why the search paths are loaded
        // into the engine once more at the end.
        EnvMainFormTest::SetUp();
        writeUserLong("Directories", "SearchPathNum", 5);
        for (int i = 0; i < 5; ++i)
            writeUserString("Directories", (std::string("SearchPath") + char('0' + i)).c_str(),
                            QStringLiteral("/data/Tex%1").arg(i));
        Qvb_LoadSearchPaths();
    }
    // Stands in for the folder chooser: hands back the given folder and returns 1, the answer for
    // a folder that was chosen. It stays in force until the next call or TearDown.
    void answerDir(const QString& folder) {
        setGetDirHook([folder](QString& chosen, const QString&) {
            chosen = folder;
            return int16_t(1);
        });
    }
};

TEST_F(EnvPathsTest, SearchPathInsertionActsAtOnceAndCancelRestoresTheList) {
    const QStringList stored = engineSearchPaths();
    ASSERT_EQ(stored.size(), 5);
    openSettings([&](QWidget* w) {
        tab(w, 8);
        auto* list = child<QListWidget>(w, "PathList");
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("/data/Tex1"));
        // The delete button is greyed until a row is selected. Row 1 has neighbours on both sides,
        // so the buttons for moving up and down both become available.
        EXPECT_FALSE(child<QPushButton>(w, "PathCommand(2)")->isEnabled());
        list->setCurrentRow(1);
        EXPECT_TRUE(child<QPushButton>(w, "PathCommand(4)")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(w, "PathCommand(3)")->isEnabled());
        answerDir(QStringLiteral("/Mixed/Case Folder"));
        child<QPushButton>(w, "PathCommand(0)")->click();
        // The new folder goes in before the selected row and stays selected, with its capitals and
        // its space unchanged. The engine has it before OK is clicked, so Cancel has to undo it
        // actively.
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("/Mixed/Case Folder"));
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(engineSearchPaths().value(1), QStringLiteral("/Mixed/Case Folder"));
        // Clearing the selection leaves the list's current row where it was. The next folder is
        // nevertheless appended at the end, as the seventh entry with index 6, so it is the
        // selection that decides the place.
        list->clearSelection();
        answerDir(QStringLiteral("/appended"));
        child<QPushButton>(w, "PathCommand(0)")->click();
        EXPECT_EQ(engineSearchPaths().size(), 7);
        EXPECT_EQ(list->item(6)->text(), QStringLiteral("/appended"));
        cancel(w);
    });
    EXPECT_EQ(engineSearchPaths(), stored);
}

TEST_F(EnvPathsTest, DeletingTwoPathsWritesThreeAndKeepsTheValuesBeyond) {
    openSettings([&](QWidget* w) {
        tab(w, 8);
        auto* list = child<QListWidget>(w, "PathList");
        for (int i = 0; i < 2; ++i) {
            // The last row is worked out anew each time, so /data/Tex4 goes first and /data/Tex3
            // second.
            list->setCurrentRow(list->count() - 1);
            child<QPushButton>(w, "PathCommand(2)")->click();
        }
        // Entry 0 changed, its capitals kept.
        list->setCurrentRow(0);
        answerDir(QStringLiteral("/New/First"));
        child<QPushButton>(w, "PathCommand(1)")->click();
        // Moving entry 1 down swaps it with entry 2.
        list->setCurrentRow(1);
        child<QPushButton>(w, "PathCommand(4)")->click();
        EXPECT_EQ(list->currentRow(), 2);
        ok(w);
    });
    int32_t count = 0;
    // The count says how many entries are valid. The two values beyond it, SearchPath3 and
    // SearchPath4, keep their old text in the registry, so a reader has to go by SearchPathNum and
    // not by which names exist.
    readLong(1, "Directories", "SearchPathNum", &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(readString(1, "Directories", "SearchPath0"), QStringLiteral("/New/First"));
    EXPECT_EQ(readString(1, "Directories", "SearchPath1"), QStringLiteral("/data/Tex2"));
    EXPECT_EQ(readString(1, "Directories", "SearchPath2"), QStringLiteral("/data/Tex1"));
    EXPECT_EQ(readString(1, "Directories", "SearchPath3"), QStringLiteral("/data/Tex3"));
    EXPECT_EQ(readString(1, "Directories", "SearchPath4"), QStringLiteral("/data/Tex4"));
}

TEST_F(EnvPathsTest, TenPaletteFoldersRefuseAnotherAndShorteningDeletesTheRest) {
    for (int i = 0; i < 10; ++i)
        writeUserString("Directories", (std::string("TextureLibDir") + char('0' + i)).c_str(),
                        QStringLiteral("/Lib/T%1").arg(i));
    for (int i = 0; i < 5; ++i)
        writeUserString("Directories", (std::string("PartsLibDir") + char('0' + i)).c_str(),
                        QStringLiteral("/Parts/P%1").arg(i));
    BoxRecorder boxes;
    openSettings([&](QWidget* w) {
        tab(w, 10);
        auto* combo = child<QComboBox>(w, "PalCombo");
        // The number in the combo box picks the list of the same number: 1 for the textures, 2 for
        // the parts.
        combo->setCurrentIndex(1);
        answerDir(QStringLiteral("/eleventh"));
        // The list is full at ten folders, so this click must add nothing and give the single
        // message counted below.
        child<QPushButton>(w, "PalPathCommand(0)")->click();
        EXPECT_EQ(child<QListWidget>(w, "PalList(1)")->count(), 10);
        combo->setCurrentIndex(2);
        auto* parts = child<QListWidget>(w, "PalList(2)");
        for (int i = 0; i < 2; ++i) {
            parts->setCurrentRow(parts->count() - 1);
            child<QPushButton>(w, "PalPathCommand(2)")->click();
        }
        EXPECT_EQ(parts->count(), 3);
        ok(w);
    });
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("設定できるフォルダ数は9個です。"));
    // Starts as true so that the expectation depends on the read clearing it. Unlike the search
    // paths, the palette folders beyond the new end are deleted from the registry: of five parts
    // folders, 0 to 2 stay and 3 and 4 go.
    bool present = true;
    readString(1, "Directories", "PartsLibDir3", &present);
    EXPECT_FALSE(present);
    readString(1, "Directories", "PartsLibDir4", &present);
    EXPECT_FALSE(present);
    EXPECT_EQ(readString(1, "Directories", "PartsLibDir2"), QStringLiteral("/Parts/P2"));
    EXPECT_EQ(readString(1, "Directories", "TextureLibDir9"), QStringLiteral("/Lib/T9"));
}

// One folder has to remain in a palette list, so the delete button is greyed on the last one. It
// can still be changed to another folder.
TEST_F(EnvPathsTest, TheLastPaletteFolderCannotBeDeletedOnThePage) {
    writeUserString("Directories", "ColorLibDir0", QStringLiteral("/Only"));
    openSettings([&](QWidget* w) {
        tab(w, 10);
        auto* list = child<QListWidget>(w, "PalList(0)");
        list->setCurrentRow(0);
        EXPECT_FALSE(child<QPushButton>(w, "PalPathCommand(2)")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(w, "PalPathCommand(1)")->isEnabled());
        cancel(w);
    });
}

class EnvMachineCopyTest : public EnvMainFormTest {
public:
    // Done in the constructor because the base SetUp hands this text to the machine root before a
    // derived SetUp could add to it.
    EnvMachineCopyTest() {
        machineSections_ = regSection(currentEdition(), "HKEY_LOCAL_MACHINE", "Directories") +
                           "\"ColorLibDir0\"=\"/Machine/Colours\"\n";
    }
};

TEST_F(EnvMachineCopyTest, FirstOpeningCopiesTheMachineRootsFirstFolder) {
    openSettings([&](QWidget* w) {
        tab(w, 10);
        auto* list = child<QListWidget>(w, "PalList(0)");
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("/Machine/Colours"));
        cancel(w);
    });
    // The folder is in the user's root although the dialog was cancelled, so the copy is made on
    // opening and does not depend on OK.
    EXPECT_EQ(readString(1, "Directories", "ColorLibDir0"), QStringLiteral("/Machine/Colours"));
}

} // namespace

// ---- Joystick calibration through SDL's virtual joystick -------------------------------------

namespace {

class EnvJoystickTest : public EnvMainFormTest {
public:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        // The tests expect the virtual stick to be the one that is read, so they are skipped when
        // another is attached. TearDown still runs after a skip, with no window and no stick
        // created; resetting the empty pointers does nothing.
        if (SDL_NumJoysticks() != 0)
            GTEST_SKIP() << "a real joystick is attached";
        EnvMainFormTest::SetUp();
        stick_ = std::make_unique<VirtualStick>(3, 6);
        ASSERT_TRUE(stick_->ok()) << SDL_GetError();
        // A known starting calibration with its centre at 32768 and a range of 0 to 65535. Cancel
        // has to bring back exactly these numbers, and they differ from all the axis values the
        // calibration steps produce.
        JoyAxisValues minimum{0, 0, 0}, maximum{65535, 65535, 65535}, dead{1024, 1024, 0};
        JoyAxisPosition centre{32768, 32768, 32768};
        Qvi_SetJoyCalibrate(&minimum, &maximum, &centre, &dead, 0);
        JoystickState = 1;
        JoystickSwitchTable = {7, 8, -1, -1, -1, -1};
        HatSwitch = 0;
    }
    void TearDown() override {
        // The reverse of SetUp: the window goes first, so nothing reads the stick any more, then
        // the stick itself, and SDL's joystick part last.
        EnvMainFormTest::TearDown();
        stick_.reset();
        JoystickState = 0;
        JoystickSwitchTable.fill(-1);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // Lets the 1 ms timer read the stick a few times.
    static void ticks() {
        // The form reads the stick from a timer, so a changed axis or button is noticed only while
        // events are processed. 120 ms leaves room for several readings even on a busy machine.
        QDeadlineTimer deadline(120);
        while (!deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void next(QWidget* w) {
        child<QPushButton>(w, "CalibrateButton")->click();
        ticks();
    }
    // Steps 0 to 4: centre 30000/31000 then 30010/30990, ranges 1000-64000 and 2000-60000, a
    // throttle moving 800 units.
    void axisSteps(QWidget* w) {
        next(w); // 0: start
        stick_->raw(0, 30000);
        stick_->raw(1, 31000);
        stick_->raw(2, 500);
        ticks();
        next(w); // 1: first centre
        // Two opposite corners are enough to find both ranges: x sees 1000 and 64000, y sees 60000
        // and 2000. Each corner is held for a while so that the timer reads it.
        for (auto [x, y] : {std::pair{1000, 60000}, std::pair{64000, 2000}}) {
            stick_->raw(0, x);
            stick_->raw(1, y);
            ticks();
        }
        next(w); // 2: ranges
        stick_->raw(2, 100);
        ticks();
        stick_->raw(2, 900);
        ticks();
        next(w); // 3: throttle
        // The second centre is set here but not confirmed. The caller's next click takes it, or
        // the test stops at step 4 without it.
        stick_->raw(0, 30010);
        stick_->raw(1, 30990);
        ticks();
    }
    // The pressed state has to last through some readings of the timer, and so does the release,
    // or the press could be missed or run into the following step.
    void press(int b) {
        stick_->button(b, true);
        ticks();
        stick_->button(b, false);
        ticks();
    }
    std::unique_ptr<VirtualStick> stick_;
};

TEST_F(EnvJoystickTest, ElevenClicksCalibrateAssignSwitchesAndOkStoresThem) {
    BoxRecorder boxes;
    openSettings([&](QWidget* w) {
        auto* form = static_cast<EnvMainForm*>(w);
        tab(w, 7);
        EXPECT_TRUE(form->joyTimer().isActive());
        axisSteps(w);
        next(w); // 4: centre and dead zone
        press(0);
        next(w); // 5: look up = button 0
        press(0);
        next(w); // 6: the same switch again is refused for look down
        next(w); // 7: nothing pressed
        next(w); // 8: nothing pressed
        press(1);
        next(w); // 9: click = button 1
        press(2);
        bool stored = false;
        readString(1, "Joystick", "Calibrate", &stored);
        // All steps so far live in the form and the engine. The registry is still empty, so
        // breaking off now would leave no half-finished calibration behind.
        EXPECT_FALSE(stored); // nothing written before the eleventh click
        EXPECT_EQ(child<QPushButton>(w, "CalibrateButton")->text(), QStringLiteral("次>>"));
        next(w); // 10: mode change = button 2, done
        EXPECT_EQ(child<QPushButton>(w, "CalibrateButton")->text(), QStringLiteral("調整"));
        ok(w);
    });
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("ジョイスティックの調整が終了しました。"));
    EXPECT_EQ(readString(1, "Joystick", "Calibrate"), QStringLiteral("Yes"));
    // HatSwitch is the sum of the four look slots: one switch and three -1 give 0.
    struct Value {
        const char* name;
        int32_t expected;
    };
    // The centre is the mean of the two readings: 30000 and 30010 give 30005, and 31000 and 30990
    // give 30995. Both readings lie 5 from that mean, and the dead zone of 6 just covers them. A
    // switch is stored as its bit: button 0 is 1, button 1 is 2 and button 2 is 4, while -1 stands
    // for none.
    const Value values[] = {{"OrgineX", 30005}, {"OrgineY", 30995}, {"ThresholdX", 6},
                            {"ThresholdY", 6},  {"MinX", 1000},     {"MaxX", 64000},
                            {"MinY", 2000},     {"MaxY", 60000},    {"Throttle", 0},
                            {"ButtonUp", 1},    {"ButtonDown", -1}, {"ButtonLeft", -1},
                            {"Button1", 2},     {"Button2", 4},     {"HatSwitch", 0}};
    for (const Value& v : values) {
        // -99 is not among the expected values, so a failed read cannot be taken for the -1 of an
        // unassigned switch.
        int32_t got = -99;
        EXPECT_TRUE(readLong(1, "Joystick", v.name, &got)) << v.name;
        EXPECT_EQ(got, v.expected) << v.name;
    }
    EXPECT_EQ(JoystickState, 2);
    JoyAxisValues minimum{}, maximum{}, dead{};
    JoyAxisPosition centre{};
    int32_t throttle = -1;
    Qvi_GetJoyCalibrate(&minimum, &maximum, &centre, &dead, &throttle);
    // The engine has the new calibration too, not just the registry.
    EXPECT_EQ(centre.x, 30005);
    EXPECT_EQ(maximum.x, 64000u);
}

TEST_F(EnvJoystickTest, CancelRestoresTheCalibrationAndAnUnpluggedStickStopsTheTimer) {
    openSettings([&](QWidget* w) {
        auto* form = static_cast<EnvMainForm*>(w);
        tab(w, 7);
        axisSteps(w);
        // Makes sure that the calibration really was under way, or the return to step 0 below
        // would show nothing.
        EXPECT_EQ(form->calibrationStep(), 4);
        // Leaving the page abandons the calibration.
        tab(w, 1);
        EXPECT_EQ(form->calibrationStep(), 0);
        EXPECT_FALSE(form->joyTimer().isActive());
        cancel(w);
    });
    JoyAxisValues minimum{}, maximum{}, dead{};
    JoyAxisPosition centre{};
    int32_t throttle = -1;
    Qvi_GetJoyCalibrate(&minimum, &maximum, &centre, &dead, &throttle);
    // The engine and the switch table are back at the values from SetUp, not at the 1000 to 64000
    // range measured on the way.
    EXPECT_EQ(centre.x, 32768);
    EXPECT_EQ(maximum.x, 65535u);
    EXPECT_EQ(JoystickSwitchTable[0], 7);
    bool stored = true;
    readString(1, "Joystick", "Calibrate", &stored);
    EXPECT_FALSE(stored);

    openSettings([&](QWidget* w) {
        auto* form = static_cast<EnvMainForm*>(w);
        tab(w, 7);
        ticks();
        EXPECT_TRUE(form->joyTimer().isActive());
        stick_->detach();
        // The form finds out about the missing stick at one of its next readings, so the test
        // waits for the timer to stop instead of checking at once.
        EXPECT_TRUE(waitUntil([&] { return !form->joyTimer().isActive(); }));
        EXPECT_EQ(child<QLabel>(w, "CaptionLabel(10)")->text(),
                  QStringLiteral("ジョイスティックは利用できません"));
        cancel(w);
    });
}

} // namespace

// ---- Palette comment viewer ------------------------------------------------------------------

namespace {

TEST_F(EnvMainFormTest, CommentViewerShowsTheTextAndClosesWhenAnotherWindowIsActivated) {
    ShowText(QStringLiteral("木目の説明\nline 2"));
    Pal_ComViewForm* viewer = Pal_ComViewForm::current();
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->isModal());
    EXPECT_EQ(viewer->findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->toPlainText(),
              QStringLiteral("木目の説明\nline 2"));
    // The viewer closes when it loses the activation, so it must have been the active window
    // first. Otherwise activating the main window would change nothing for it.
    ASSERT_TRUE(waitUntil([&] { return viewer->isActiveWindow(); }));
    window_->activateWindow();
    // Asks through current() and not through the viewer pointer, which must not be used once the
    // window has closed.
    EXPECT_TRUE(waitUntil([&] { return Pal_ComViewForm::current() == nullptr; }));
}

} // namespace
