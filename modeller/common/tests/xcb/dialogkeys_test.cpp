// The modeller's dialogs as a user meets them on a desktop, on the real main window and engine
// under a window manager where the focus and the stacking matter: Enter in a number box, the
// messages about a bad number, the hierarchy window while a dialog asks, where the shape
// dialogs and the colour picker open, and the minimise button of a modal dialog.
#include "modalscript.h"
#include "modellertest.h"
#include "realboxes.h"
#include "windowmanager.h"

#include "appearance/lightform.h"
#include "appearance/palettetexform.h"
#include "appearance/textureform.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/windowplacement.h"
#include "mainwindow/mainwindow.h"
#include "parts/levwindowform.h"
#include "settings/qvregistclass.h"
#include "shapes/createsettings.h"
#include "shapes/selection.h"
#include "shapes/shapedialogframe.h"
#include "shapes/shapeforms.h"
#include "walk/viwnumericform.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <climits>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace modellertest;

namespace {

const QString kRangeTitle = QStringLiteral("入力値範囲オーバー");

// The top-level window of that object name that is shown, else null.
QWidget* shownWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Runs the act on the window of that name once it shows, whether the trigger opens it modally
// (the act then runs inside its modal run) or not; false when it never showed.
bool whileShown(const QString& name, const std::function<void()>& trigger,
                const std::function<void(QWidget*)>& act) {
    bool ran = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* w = shownWindow(name);
        if (!w || ran)
            return;
        ran = true;
        timer.stop();
        act(w);
    });
    timer.start();
    trigger();
    waitUntil([&] { return ran; }, 10000);
    return ran;
}

// Whether the window it watches was minimised at any moment.
class MinimisedSeen : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isMinimized())
            seen = true;
        return false;
    }
};

class DialogKeysTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        Qvi_GetVRMLOption(1, &vrmlWord_);
        startAfresh();
        RunOption = 0;
        CurrentLayerPart = 0;
        SelectionState = {};
        window_ = std::make_unique<MainWindow>();
        window_->resize(800, 560);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        ASSERT_EQ(Qvi_SetUnit(2), 0);
        lengthFormatOf(2, LengthFormat, LengthStep);
        model_ = Qvi_CreateModel();
        Qvi_AddModel(0, model_);
        shape_ = Qvi_CreateShape(model_, 2);
        Vector3 location{1, 2, 3}, rotation{}, size{4, 0.2f, 2.7f};
        Qvi_SetShapeOffset(model_, shape_, &location, &rotation, &size);
    }
    void TearDown() override {
        delete Mdl_OpenShapeForm();
        if (Lit_MainForm* editor = Lit_MainForm::current())
            editor->cancelCmd->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window_.reset();
        SelectionState = {};
        CurrentLayerPart = 0;
        InteractionMode = UiMode::Viewing;
        OpenShapeDialog = -1;
        // The VRML dialog's closing sets the engine's option word: the later exports write what
        // their own options ask.
        Qvi_SetVRMLOption(1, vrmlWord_);
    }

    void selectShape() {
        Mdl_DeselectAll();
        SelectionState.model = model_;
        SelectionState.shape = shape_;
        SelectionState.shapeType = int16_t(Qvi_GetShapeType(model_, shape_));
        Qvi_SelectShape(model_, shape_);
        Qvb_ApplyUiState(UiMode::ShapeSelected);
    }

    std::unique_ptr<MainWindow> window_;
    int32_t model_ = -1;
    int32_t shape_ = -1;
    int32_t vrmlWord_ = 0;
};

} // namespace

// ---- Enter in a number box --------------------------------------------------------------------

// Enter in a number box of the light editor or the texture editor means leaving the box: the
// value is taken and the editor stays open; OK is pressed only by its own button.
TEST_F(DialogKeysTest, EnterInANumberBoxOfTheLightOrTextureEditorTakesTheValueAndStaysOpen) {
    struct Case {
        const char* box;
        const char* typed;
        const char* shown; // the box after Enter
    };
    // The light editor, a modeless tool window opened by its menu item.
    const Case lightCases[] = {{"ElevationValue", "45", "45.00"},
                               {"RGBValue(0)", "128", "128"},
                               {"XYZValue(1)", "2.5", "2.5000"}};
    for (const Case& c : lightCases) {
        SCOPED_TRACE(c.box);
        window_->menuClick(QStringLiteral("LightMenu"));
        QPointer<Lit_MainForm> editor = Lit_MainForm::current();
        ASSERT_FALSE(editor.isNull());
        auto* box = editor->findChild<QLineEdit*>(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled() || std::string_view(c.box) == "XYZValue(1)");
        if (!box->isEnabled()) // the position of a point light
            editor->lightType->setCurrentIndex(1);
        SceneModified = 0;
        typeAndEnter(editor, box, QString::fromLatin1(c.typed));
        QCoreApplication::processEvents();
        EXPECT_FALSE(editor.isNull());
        EXPECT_EQ(Lit_MainForm::current(), editor.data()) << "Enter closed the light editor";
        EXPECT_TRUE(editor && editor->isVisible());
        EXPECT_EQ(SceneModified, 0) << "nothing was confirmed";
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
        if (std::string_view(c.box) == "ElevationValue") {
            EXPECT_FLOAT_EQ(LightList[CurrentLightEntry].record.elevation, 45.0f);
        }
        if (editor)
            editor->cancelCmd->click();
        ASSERT_TRUE(waitUntil([] { return Lit_MainForm::current() == nullptr; }));
    }

    // The texture editor, modal, by Ctrl+T on the selected shape.
    const Case textureCases[] = {{"HDivText", "3", "3"}, {"WidthText", "2.5", "2.5000"}};
    for (const Case& c : textureCases) {
        SCOPED_TRACE(c.box);
        selectShape();
        bool openAfterEnter = false;
        QString shown;
        const bool ran = whileShown(
            QStringLiteral("Tex_MainForm"),
            [&] { window_->menuClick(QStringLiteral("SetTextureMenu")); },
            [&](QWidget* w) {
                auto* form = static_cast<Tex_MainForm*>(w);
                if (std::string_view(c.box) == "WidthText")
                    form->sizeModeOption[1]->click();
                auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(c.box));
                ASSERT_NE(box, nullptr);
                ASSERT_TRUE(box->isEnabled());
                form->okCmd->setEnabled(true); // as a chosen file enables it
                typeAndEnter(form, box, QString::fromLatin1(c.typed));
                QCoreApplication::processEvents();
                openAfterEnter = form->isVisible();
                shown = box->text();
                if (form->isVisible())
                    form->cancelCmd->click();
            });
        ASSERT_TRUE(ran);
        EXPECT_TRUE(openAfterEnter) << "Enter closed the texture editor";
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
    }
}

// ---- One message for one bad number -----------------------------------------------------------

// A value out of range or no number at all, committed with Enter, is told once: the box shows
// the value kept before the message takes the focus away from it.
TEST_F(DialogKeysTest, ABadNumberCommittedWithEnterIsToldOnceInEveryDialog) {
    WindowManagerOnDisplay manager(window_.get());
    if (!manager.running())
        GTEST_SKIP() << "no window manager (openbox) on this machine";
    struct Case {
        const char* what;
        const char* window;
        std::function<void()> open;
        std::function<QLineEdit*(QWidget*)> box;
        const char* typed;
        const char* kept;
    };
    auto settingsBox = [](int tab, const char* name) {
        return [tab, name](QWidget* w) {
            w->findChild<QTabBar*>(QStringLiteral("Env_Tab"))->setCurrentIndex(tab);
            return w->findChild<QLineEdit*>(QString::fromLatin1(name));
        };
    };
    auto named = [](const char* name) {
        return [name](QWidget* w) { return w->findChild<QLineEdit*>(QString::fromLatin1(name)); };
    };
    MainWindow* main = window_.get();
    auto settings = [main] { main->menuClick(QStringLiteral("EnvMenu")); };
    const Case cases[] = {
        {"grid interval, no number", "Env_MainForm", settings, settingsBox(3, "IntervalText"),
         "abc", nullptr},
        {"grid interval, too small", "Env_MainForm", settings, settingsBox(3, "IntervalText"), "0",
         "0.0001"},
        {"clipping, lower limit", "Env_MainForm", settings, settingsBox(2, "LowerText"), "abc",
         nullptr},
        {"walk, eye height", "Env_MainForm", settings, settingsBox(4, "TallText"), "-1", nullptr},
        {"autosave interval", "Env_MainForm", settings, settingsBox(8, "AutoSaveIntervalText"),
         "99", "60"},
        {"viewpoint coordinates, field of view", "Viw_NumericForm",
         [main] { main->menuClick(QStringLiteral("ViewNumericSetMenu")); },
         [](QWidget* w) { return static_cast<Viw_NumericForm*>(w)->viewDataText(6); }, "500",
         "179.00"},
        {"palette texture defaults, repeat count", "Pal_TexForm",
         [main] { showPaletteTexForm(main); }, named("HDivText"), "31", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxAnswers answers;
        QString kept;
        bool enabled = false;
        const bool ran = whileShown(QString::fromLatin1(c.window), c.open, [&](QWidget* w) {
            QLineEdit* box = c.box(w);
            if (!box) {
                ADD_FAILURE() << "no box";
            } else if ((enabled = box->isEnabled())) {
                typeAndEnter(w, box, QString::fromLatin1(c.typed));
                // The focus back in the box once the message has been answered.
                waitUntil([&] { return w->isActiveWindow() && !answers.texts.isEmpty(); }, 3000);
                QCoreApplication::processEvents();
                kept = box->text();
            }
            if (auto* cancel = w->findChild<QPushButton*>(QStringLiteral("CancelCmd")))
                cancel->click();
            else if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
        });
        ASSERT_TRUE(ran);
        ASSERT_TRUE(enabled) << "the box takes input when the dialog opens";
        EXPECT_EQ(answers.texts.size(), 1)
            << answers.texts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(!answers.texts.isEmpty() && answers.texts.front().startsWith(kRangeTitle));
        if (c.kept) {
            EXPECT_EQ(kept, QString::fromLatin1(c.kept));
        }
        waitUntil([&] { return !shownWindow(QString::fromLatin1(c.window)); }, 3000);
    }
}

// ---- The hierarchy window below a dialog to answer --------------------------------------------

// While a modal dialog asks, the always-on-top hierarchy window steps below it and comes back on
// top when it has gone; a message within such a dialog leaves it below until the dialog goes.
TEST_F(DialogKeysTest, TheHierarchyWindowStepsBelowEveryDialogToAnswer) {
    window_->menuClick(QStringLiteral("PartsLevelViewMenu"));
    QPointer<Lev_WindowForm> tree = Lev_WindowForm::current();
    ASSERT_FALSE(tree.isNull());
    ASSERT_TRUE(waitUntil([&] { return tree->isVisible(); }));
    auto onTop = [&] { return tree && bool(tree->windowFlags() & Qt::WindowStaysOnTopHint); };
    ASSERT_TRUE(onTop());
    MainWindow* main = window_.get();
    struct Case {
        const char* what;
        const char* window;
        std::function<void()> open;
        const char* badBox; // a box given a bad number first, whose message is answered
    };
    const Case cases[] = {
        {"VRML97 export", "Etc_FileForm",
         [main] { main->menuClick(QStringLiteral("WriteVRMLMenu")); }, nullptr},
        {"save as", "Etc_FileForm", [main] { main->menuClick(QStringLiteral("WriteMenu"), 1); },
         nullptr},
        {"creation settings", "ModelCreateDefaultForm",
         [main] { main->menuClick(QStringLiteral("ModelCreateDefaultMenu")); }, "WallDefaultText"},
        {"reference planes", "AllocateBaseForm",
         [main] { main->menuClick(QStringLiteral("AllocateBaseSet")); }, nullptr},
        {"palette texture defaults", "Pal_TexForm", [main] { showPaletteTexForm(main); },
         "HDivText"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool belowWhileOpen = false, belowAfterMessage = false;
        BoxAnswers answers;
        const bool ran = whileShown(QString::fromLatin1(c.window), c.open, [&](QWidget* w) {
            belowWhileOpen = !onTop();
            if (c.badBox) {
                auto* box = w->findChild<QLineEdit*>(QString::fromLatin1(c.badBox));
                if (!box) {
                    ADD_FAILURE() << "no box " << c.badBox;
                } else {
                    typeAndEnter(w, box, QStringLiteral("abc"));
                    waitUntil([&] { return !answers.texts.isEmpty(); }, 3000);
                    QCoreApplication::processEvents();
                    belowAfterMessage = !onTop();
                }
            }
            static_cast<QDialog*>(w)->reject();
        });
        ASSERT_TRUE(ran);
        EXPECT_TRUE(belowWhileOpen) << "the hierarchy window stayed on top of the dialog";
        if (c.badBox) {
            EXPECT_FALSE(answers.texts.isEmpty());
            EXPECT_TRUE(belowAfterMessage) << "the message put the hierarchy window back on top";
        }
        EXPECT_TRUE(waitUntil(onTop)) << "the hierarchy window is back on top";
    }
    if (tree)
        tree->PartsEnd_Click();
}

// ---- Where the shape dialogs and the colour picker open ---------------------------------------

// With no place the user left a shape dialog at (a new scene), Ctrl+E's dialog and the colour
// picker open as tool windows do: beside the centred main window, else over its views below its
// menu and tool bars and off the perspective view.
TEST_F(DialogKeysTest, TheShapeDialogAndTheColourPickerOpenOffTheBarsAndThePerspectiveView) {
    WindowManagerOnDisplay manager(window_.get());
    if (!manager.running())
        GTEST_SKIP() << "no window manager (openbox) on this machine";
    centreOnScreen(window_.get());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(waitUntil(
        [&] { return framedGeometry(window_.get()).center().x() - screen.center().x() < 3; }));
    struct Case {
        const char* what;
        std::function<QWidget*()> open;
    };
    MainWindow* main = window_.get();
    const Case cases[] = {
        {"Ctrl+E",
         [this] {
             Mdl_InitPanelPosition();
             selectShape();
             if (!activated(window_.get())) {
                 ADD_FAILURE() << "the main window never became the active one";
                 return static_cast<QWidget*>(nullptr);
             }
             if (!serverKeyDoes("ctrl+e", [] {
                     return Mdl_OpenShapeForm() && Mdl_OpenShapeForm()->isVisible();
                 })) {
                 // Which of the key's ways was shut: the command, the keyboard, the window.
                 const QAction* edit = window_->item(QStringLiteral("AllocateMenu"));
                 const QObject* focused = QGuiApplication::focusObject();
                 ADD_FAILURE() << "Ctrl+E opened no shape dialog; its command "
                               << (edit && edit->isEnabled() ? "enabled" : "disabled")
                               << ", the keyboard in "
                               << (focused ? std::string(focused->metaObject()->className()) + " " +
                                                 focused->objectName().toStdString()
                                           : std::string("nothing"))
                               << ", the main window "
                               << (window_->isActiveWindow() ? "active" : "not active");
                 return static_cast<QWidget*>(nullptr);
             }
             return static_cast<QWidget*>(Mdl_OpenShapeForm());
         }},
        {"the colour picker",
         [main] {
             main->menuClick(QStringLiteral("ColorSelMenu"));
             waitUntil([] { return shownWindow(QStringLiteral("Col_SelForm")) != nullptr; });
             return shownWindow(QStringLiteral("Col_SelForm"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<QWidget> tool = c.open();
        ASSERT_FALSE(tool.isNull());
        const QRect frame = framedGeometry(tool);
        // Settled where it was put.
        QTest::qWait(300);
        const QRect placed = framedGeometry(tool);
        const QRect mainFrame = framedGeometry(window_.get());
        int viewsTop = INT_MAX;
        for (int view = 0; view < 4; ++view)
            viewsTop = std::min(viewsTop, window_->drawArea(view)->mapToGlobal(QPoint()).y());
        QWidget* perspective = window_->drawArea(3);
        const QRect persp(perspective->mapToGlobal(QPoint()), perspective->size());
        SCOPED_TRACE("frame " + std::to_string(placed.x()) + "," + std::to_string(placed.y()) +
                     " " + std::to_string(placed.width()) + "x" + std::to_string(placed.height()) +
                     ", views from y " + std::to_string(viewsTop));
        EXPECT_EQ(placed, frame);
        EXPECT_TRUE(screen.contains(placed));
        EXPECT_FALSE(placed.intersects(persp)) << "over the perspective view";
        if (QWidget* palette = window_->findChild<QWidget*>(QStringLiteral("PalettePicture"));
            palette && palette->isVisible()) {
            const QRect strip(palette->mapToGlobal(QPoint()), palette->size());
            EXPECT_FALSE(placed.intersects(strip)) << "over the palette strip";
        }
        if (placed.intersects(mainFrame)) {
            EXPECT_GE(placed.y(), viewsTop) << "over the menus and tool bars";
        }
        tool->close();
        QCoreApplication::processEvents();
        delete Mdl_OpenShapeForm();
    }
}

// ---- Minimise on a modal dialog ---------------------------------------------------------------

// The window manager's minimise button on a modal dialog (openbox draws it whatever the hints
// say) takes the dialog and its main window away; both come back at once, the dialog still to be
// answered.
TEST_F(DialogKeysTest, AModalDialogMinimisedComesBackWithItsMainWindow) {
    WindowManagerOnDisplay manager(window_.get());
    if (!manager.running())
        GTEST_SKIP() << "no window manager (openbox) on this machine";
    struct Case {
        const char* what;
        const char* window;
        std::function<void()> open;
    };
    MainWindow* main = window_.get();
    const Case cases[] = {
        {"texture editor", "Tex_MainForm",
         [this] {
             selectShape();
             window_->menuClick(QStringLiteral("SetTextureMenu"));
         }},
        {"creation settings", "ModelCreateDefaultForm",
         [main] { main->menuClick(QStringLiteral("ModelCreateDefaultMenu")); }},
    };
    auto state = [](QWidget* w) { return xProperty(w, "WM_STATE"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool minimised = false, back = false, mainBack = false;
        QString seen;
        const bool ran = whileShown(QString::fromLatin1(c.window), c.open, [&](QWidget* w) {
            MinimisedSeen seenMinimised;
            w->installEventFilter(&seenMinimised);
            waitUntil([&] { return state(w).contains(QStringLiteral("Normal")); });
            // The window manager takes it (and the main window) away; a request that comes
            // before the window manager is ready for it is made again.
            for (int attempt = 0; attempt < 3 && !minimised; ++attempt) {
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("windowminimize"), QString::number(w->winId())});
                minimised = waitUntil([&] { return seenMinimised.seen; }, 1500);
            }
            // ... and it is shown again, not left minimised.
            back = waitUntil(
                [&] { return !w->isMinimized() && state(w).contains(QStringLiteral("Normal")); },
                5000);
            mainBack = waitUntil(
                [&] {
                    return !window_->isMinimized() &&
                           state(window_.get()).contains(QStringLiteral("Normal"));
                },
                5000);
            seen = state(w) + QStringLiteral(" / ") + state(window_.get());
            w->removeEventFilter(&seenMinimised);
            static_cast<QDialog*>(w)->reject();
        });
        ASSERT_TRUE(ran);
        SCOPED_TRACE(seen.toStdString());
        EXPECT_TRUE(minimised) << "the window manager minimised nothing";
        EXPECT_TRUE(back) << "the modal dialog stayed minimised";
        EXPECT_TRUE(mainBack) << "the main window stayed minimised";
        if (window_->isMinimized())
            window_->showNormal();
    }
}
