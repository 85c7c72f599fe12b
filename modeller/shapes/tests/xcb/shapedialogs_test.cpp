// The shape parameter dialogs on the real main window over the real engine: shapes made by the
// engine or the creation commands, selected, opened with Ctrl+E, typed into, clicked, and read
// back through the kinds' parameter routines and the shape's placement.
#include "modellertest.h"
#include "windowmanager.h"

#include "appearance/lightform.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/numberformat.h"
#include "mainwindow/mainwindow.h"
#include "settings/qvregistclass.h"
#include "shapes/anglepicture.h"
#include "shapes/boxform.h"
#include "shapes/createsettings.h"
#include "shapes/cylinderform.h"
#include "shapes/roofform.h"
#include "shapes/selection.h"
#include "shapes/shapeforms.h"
#include "shapes/sphereform.h"
#include "shapes/torusform.h"
#include "shapes/wallform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QWindow>

#include "glqt/surfacewindow.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace modellertest;

namespace {

// The window title that the box test expects on all three of its range messages, whichever box
// raised them.
const QString kRangeTitle = QStringLiteral("入力値範囲オーバー");

// Key presses of every character, also those that no key of the test keyboard names.
void keyText(QWidget* widget, const QString& text) {
    // Characters are sent one by one, so a box that filters or limits its input meets each as it
    // would from a keyboard. ASCII goes through the char form of keyClick. toLatin1 gives 0 for a
    // kana, so anything from 0x80 up is sent as an event with Key_unknown and the character as its
    // text.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A paint device that keeps the texts drawn on it, to read what a dimensioned picture prints.
class TextRecorder : public QPaintDevice {
public:
    // Texts in drawing order, with repeats kept: a pyramid's plan that prints 2.0000 twice gives
    // two entries here but one in boxes, where the later box replaces the earlier.
    QStringList texts;
    // Each text's box in the painter's units, by the text.
    QHash<QString, QRectF> boxes;

    // QPaintDevice declares this const yet wants a pointer that can be written through, which is
    // why engine_ is mutable.
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // QPainter asks these for its window and for font sizes in points, so the 96 dpi fixes how
    // large the recorded text boxes come out. The plain device pixel ratio falls to the default of
    // 1, and the scaled one must agree with it: devicePixelRatioFScale() stands for a ratio of 1.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 4000;
        case PdmHeight:
            return 4000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 1;
        }
    }

private:
    // Takes what QPainter hands over and drops all but text. It claims all features so that
    // QPainter passes text on as text items instead of emulating parts of the drawing itself; the
    // empty overrides swallow lines, shapes and pixmaps.
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* owner)
            : QPaintEngine(QPaintEngine::AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawLines(const QLineF*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // The position given is the left end of the baseline, so the box starts one ascent above
        // it: a baseline at y 100 with ascent 12 and descent 3 gives a box from 88 to 103. The
        // base class would turn the text into a path, so it is not called. The painter's transform
        // is not applied, which leaves the box in the units the picture is drawn in.
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            owner_->texts << item.text();
            owner_->boxes.insert(item.text(), QRectF(at.x(), at.y() - item.ascent(), item.width(),
                                                     item.ascent() + item.descent()));
        }
        Type type() const override { return User; }

    private:
        // Points back to the device that holds this engine as a member, so it stays valid for the
        // engine's whole life.
        TextRecorder* owner_;
    };
    mutable Engine engine_{this};
};

// Picture units (twips) per pixel of the dimensioned pictures.
constexpr double kTwipsPerPx = kPictureTwipsPerPixel;

// The texts a dimensioned picture prints, sorted, one blank between.
QString printedTexts(DimensionPictureOwner& owner) {
    // Paints the picture into a recorder in place of the screen. The sort makes the result
    // independent of drawing order, but it compares strings, not numbers: 10.0000 would come
    // before 2.0000, so expected lists must be written in text order.
    TextRecorder recorder;
    QPainter painter(&recorder);
    owner.paintPicture(painter);
    painter.end();
    QStringList texts = recorder.texts;
    texts.sort();
    return texts.join(QLatin1Char(' '));
}

// Fixture for the dialog tests: a real main window, one model under the root part, and helpers
// that follow a user's steps. The usual path is selectedShape, then ctrlE, then type and click on
// the dialog, then placementOf or an engine getter to see what was written. The globals it sets
// live outside the fixture, so SetUp and TearDown both bring them to known values.
class ShapeDialogsTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        // The tests rely on real window activation and positions from an X server, so another
        // platform plugin stops the test here.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Settings must not leak in from an earlier run or test: the file is deleted, with the
        // result ignored as it may not exist, and the settings object is replaced by a fresh one
        // before the main window is built.
        std::remove(userRootFile().c_str());
        setMachineRoot("");
        productSettings() = QvRegistClass();
        Qvi_RegSetDefaultRoot(1);
        // These globals are set before the window is constructed, so that it starts from a state
        // with no selection and no start file, whatever the previous test left.
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
        RunOption = 0;
        CurrentLayerPart = 0;
        SelectionState = {};
        ArmedShapeEntry = -1;
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        // Waits for the server to make the window active, as focus and key handling depend on it.
        // A failure here skips the test body, while TearDown still runs.
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        // Lengths in metres, as the dialogs' examples are given.
        ASSERT_EQ(Qvi_SetUnit(2), 0);
        // Fills the global number format and step for the same unit. Tests that compare a box with
        // formatNumber(value, LengthFormat) depend on it.
        lengthFormatOf(2, LengthFormat, LengthStep);
        // The model hangs on part 0, which SetUp also makes the current layer, and selectedShape
        // puts its shapes into it.
        model_ = Qvi_CreateModel();
        Qvi_AddModel(0, model_);
    }
    // Also runs after a SetUp that failed part way, so it must cope with no dialog and no window:
    // deleting null and resetting an empty pointer both do nothing.
    void TearDown() override {
        delete Mdl_OpenShapeForm();
        // Objects handed to deleteLater are destroyed now, while the main window still exists,
        // rather than during a later test's event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window_.reset();
        SelectionState = {};
        CurrentLayerPart = 0;
        InteractionMode = UiMode::Viewing;
        // The closed state that the tests check for is -1. The resets come after the dialog and
        // window are gone, so anything their destruction writes is overwritten.
        OpenShapeDialog = -1;
        ShapeModelExisted = 1;
    }

    // A shape of the type in the root's model, placed, and selected as a pick selects it.
    int32_t selectedShape(int32_t type, Vector3 location = {1, 2, 3},
                          Vector3 size = {4, 0.2f, 2.7f}) {
        // The type numbers used by the tests are 1 sphere, 2 box, 3 cylinder, 4 prism, 5 torus, 9
        // wall and 10 roof. Creation failure shows as a negative index. With the default size a
        // box dialog reads 2.7000 in its third size box.
        const int32_t shape = Qvi_CreateShape(model_, type);
        EXPECT_GE(shape, 0);
        Vector3 rotation{};
        Qvi_SetShapeOffset(model_, shape, &location, &rotation, &size);
        select(shape);
        return shape;
    }
    // Rebuilds the whole selection: the old one is dropped, the global record filled with the type
    // as the engine reports it, the shape selected in the engine, and last the user interface put
    // into the state for a selected shape. Tests call it again before reopening a dialog, as
    // Cancel and OK end the previous round.
    void select(int32_t shape) {
        Mdl_DeselectAll();
        SelectionState.model = model_;
        SelectionState.shape = shape;
        SelectionState.shapeType = int16_t(Qvi_GetShapeType(model_, shape));
        Qvi_SelectShape(model_, shape);
        Qvb_ApplyUiState(UiMode::ShapeSelected);
    }

    // Ctrl+E on the main window; the dialog it opened, active.
    template <typename Form> Form* ctrlE() {
        // Needs a selected shape. The key is sent straight to the main window widget, unlike
        // serverKeyDoes, which goes through the X server. Since the function returns a value it
        // can't use ASSERT, so a dialog that did not open, or one of another class, comes back as
        // null and the caller must check it.
        window_->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        QTest::keyClick(window_.get(), Qt::Key_E, Qt::ControlModifier);
        auto* form = dynamic_cast<Form*>(Mdl_OpenShapeForm());
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return form->isVisible(); }));
        // Typing that follows needs the dialog to be the active window, or its boxes would not get
        // and lose focus as they do for a user.
        form->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return form->isActiveWindow(); }));
        return form;
    }

    // Typing into a box and leaving it with Tab (or Enter).
    static void type(QLineEdit* box, const QString& text, bool enter = false) {
        // Selecting everything first makes the typed text replace the old value instead of being
        // added to it. The closing key matters: range checks and the working copy follow when the
        // box is left or Return is pressed, so keyText alone leaves the value unchecked, which the
        // prism test uses on purpose.
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        keyText(box, text);
        QTest::keyClick(box, enter ? Qt::Key_Return : Qt::Key_Tab);
    }
    // A check box or option button is clicked on its mark, a push button in its middle.
    static void click(QAbstractButton* button) {
        // A check box or option button reacts only on its mark and label, and the middle of a wide
        // one can be empty space, so the click goes 6 pixels from the left. Checkable push buttons
        // react over their whole face and take the middle like the others.
        if (button->isCheckable() && !qobject_cast<QPushButton*>(button))
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                              QPoint(6, button->height() / 2));
        else
            QTest::mouseClick(button, Qt::LeftButton);
    }

    struct Placement {
        Vector3 location{}, rotation{}, size{};
    };
    // Reads the engine, not the dialog, so it tells whether Preview, OK, a nudge or a drag has
    // really been written. The result is a snapshot; call again after each step.
    Placement placementOf(int32_t shape) {
        Placement p;
        Qvi_GetShapeOffset(model_, shape, &p.location, &p.rotation, &p.size);
        return p;
    }

    std::unique_ptr<MainWindow> window_;
    // Index of the fixture's model in the engine, -1 until SetUp has created it.
    int32_t model_ = -1;
};

// ---- The frame and the box --------------------------------------------------------------------

TEST_F(ShapeDialogsTest, CtrlEOpensTheBoxDialogModelessOnTopAndOkWritesTheShape) {
    const int32_t shape = selectedShape(2);
    // The stored place is in twips, 15 to a pixel: 1500 and 3000 must open the dialog at pixel
    // 100, 200.
    PanelLeft = 1500;
    PanelTop = 3000;
    auto* form = ctrlE<Mdl_CubeForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("Mdl_CubeForm"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("直方体パラメータ設定"));
    EXPECT_FALSE(form->isModal());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->pos(), QPoint(100, 200));
    EXPECT_EQ(OpenShapeDialog, 2);
    EXPECT_EQ(InteractionMode, UiMode::ShapeDialog);
    EXPECT_EQ(form->LocateText[0]->text(), QStringLiteral("1.0000"));
    EXPECT_EQ(form->SizeText[2]->text(), QStringLiteral("2.7000"));
    EXPECT_EQ(form->RotateText[2]->text(), QStringLiteral("0.00"));

    BoxRecorder boxes;
    // Four entries, three messages: 1.5 is in range and passes silently. A number out of range
    // moves to the nearer limit, 400 to 360.00 and 0 to 0.0001, while text that is no number
    // brings back the former value, 0.2000. Return, used for the last one, makes the same check as
    // Tab.
    type(form->LocateText[0], QStringLiteral("1.5"));
    type(form->RotateText[2], QStringLiteral("400"));
    type(form->SizeText[1], QStringLiteral("abc"));
    type(form->SizeText[0], QStringLiteral("0"), true);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("入力値は -360～360 の範囲で指定してください"));
    EXPECT_EQ(boxes.boxes[1].text,
              QStringLiteral(" 0.0001～10000000000 の範囲で数値を入力してください"));
    EXPECT_EQ(boxes.boxes[2].text,
              QStringLiteral("入力値は 0.0001～10000000000 の範囲で指定してください"));
    for (const Box& b : boxes.boxes)
        EXPECT_EQ(b.title, kRangeTitle);
    EXPECT_EQ(form->RotateText[2]->text(), QStringLiteral("360.00"));
    EXPECT_EQ(form->SizeText[1]->text(), QStringLiteral("0.2000"));
    EXPECT_EQ(form->SizeText[0]->text(), QStringLiteral("0.0001"));
    // Nothing reaches the engine before Preview or OK.
    EXPECT_FLOAT_EQ(placementOf(shape).location.x, 1);

    form->move(130, 170);
    // Gives the server time to carry out the move. The place is then read back instead of assumed,
    // as a window may not land exactly where it was asked to.
    QTest::qWait(50);
    const QPoint placed = form->pos();
    // The click runs the handler before it returns, so the closed state, the interaction mode and
    // the written shape can be checked at once without waiting.
    click(form->OKCmd);
    EXPECT_EQ(Mdl_OpenShapeForm(), nullptr);
    EXPECT_EQ(OpenShapeDialog, -1);
    EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
    const Placement p = placementOf(shape);
    EXPECT_FLOAT_EQ(p.location.x, 1.5f);
    EXPECT_FLOAT_EQ(p.rotation.z, 360);
    EXPECT_NEAR(p.size.x, 0.0001f, 1e-7);
    EXPECT_NEAR(p.size.y, 0.2f, 1e-6);
    // Closing stores the place in twips again, so pixel 130 would become 1950.
    EXPECT_EQ(PanelLeft, placed.x() * 15);
    EXPECT_EQ(PanelTop, placed.y() * 15);
    // The next dialog opens where this one was left.
    select(shape);
    auto* again = ctrlE<Mdl_CubeForm>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pos(), placed);
}

TEST_F(ShapeDialogsTest, UnderAWindowManagerTheDialogOpensWhereItWasLeftWithItsFrameOnScreen) {
    // Declared first so that it lasts for the whole test. Without a window manager there are no
    // frames to measure, so the test is skipped instead of failed.
    WindowManagerOnDisplay manager(window_.get());
    if (!manager.running())
        GTEST_SKIP() << "no window manager (openbox) on this machine";
    const int32_t shape = selectedShape(2);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Ten openings by Ctrl+E, each closed with Cancel: the frame stays where the first was. The
    // first, with no place of the user's, goes beside the main window once the window manager
    // has framed it; every later one opens where that left it and stays.
    QRect first;
    for (int opening = 0; opening < 10; ++opening) {
        SCOPED_TRACE(opening);
        // Cancel has ended the previous round, so the shape is selected afresh before each Ctrl+E.
        select(shape);
        auto* form = ctrlE<Mdl_CubeForm>();
        ASSERT_NE(form, nullptr);
        // The first opening may still be moving while its frame is put on, so it is followed until
        // two readings 100 ms apart agree. Later openings get no such allowance: they must already
        // stand still, which the comparison after the next 100 ms checks.
        if (opening == 0) {
            QRect settled;
            waitUntil([&] {
                const QRect now = framedGeometry(form);
                QTest::qWait(100);
                settled = framedGeometry(form);
                return settled == now;
            });
        }
        const QRect frame = framedGeometry(form);
        QTest::qWait(100);
        EXPECT_EQ(framedGeometry(form), frame);
        if (opening == 0)
            first = frame;
        EXPECT_EQ(frame, first);
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
        click(form->CancelCmd);
        ASSERT_EQ(Mdl_OpenShapeForm(), nullptr);
    }
    // A place given by the frame is where the frame opens; a place beyond every screen, or one
    // that would put part of the frame off the screen, opens with the frame wholly on it.
    const struct {
        // The place is in pixels of the frame's top left corner; kept tells whether it must be
        // used unchanged. With the left edge at screen.right() - 20 just 21 columns of the frame
        // would show, so that place has to be corrected.
        QPoint place;
        bool kept;
    } places[] = {{{200, 150}, true}, {{-3000, 90000}, false}, {{screen.right() - 20, 0}, false}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.place.x());
        PanelLeft = p.place.x() * 15;
        PanelTop = p.place.y() * 15;
        select(shape);
        auto* form = ctrlE<Mdl_CubeForm>();
        ASSERT_NE(form, nullptr);
        QRect frame = framedGeometry(form);
        // The correction can arrive after the dialog is shown, so it gets up to two seconds. The
        // result is not tested here, as the check after the fresh reading reports a frame that is
        // still off the screen together with its position.
        waitUntil([&] { return screen.contains(framedGeometry(form)); }, 2000);
        frame = framedGeometry(form);
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
        if (p.kept)
            EXPECT_EQ(frame.topLeft(), p.place);
        click(form->CancelCmd);
        // Cancel stores the corner of the frame, not of the area inside it. If the inner corner
        // were stored, the dialog would creep by the frame's thickness from one opening to the
        // next.
        EXPECT_EQ(QPoint(PanelLeft / 15, PanelTop / 15), frame.topLeft());
    }
}

// A dialog that a command opens takes the keyboard, under a window manager as on a desktop:
// the keys go where the server sends them, Return is its OK and Escape its Cancel.
TEST_F(ShapeDialogsTest, ADialogOpenedByACommandTakesTheKeyboardReturnIsOkEscapeCancel) {
    WindowManagerOnDisplay manager(window_.get());
    if (!manager.running())
        GTEST_SKIP() << "no window manager (openbox) on this machine";
    // One run of the loop: which dialog to open, which key to send, and whether that key must act
    // as OK or as Cancel.
    struct Case {
        const char* what;
        bool light; // the light editor by its menu item, else the box dialog by Ctrl+E
        const char* key;
        bool ok; // what the key did: OK, else Cancel
    };
    const Case cases[] = {{"the box dialog, Return", false, "Return", true},
                          {"the box dialog, Escape", false, "Escape", false},
                          {"the light editor, Return", true, "Return", true},
                          {"the light editor, Escape", true, "Escape", false}};
    const int32_t shape = selectedShape(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(shape);
        ASSERT_TRUE(activated(window_.get()));
        // Cleared before each case, so that a 1 afterwards can come only from this case's OK in
        // the light editor.
        SceneModified = 0;
        // A guarded pointer, because the key may end the dialog by deleting it; the checks after
        // the key must be able to see that.
        QPointer<QWidget> dialog;
        QPushButton* ok = nullptr;
        if (c.light) {
            window_->menuClick(QStringLiteral("LightMenu"));
            Lit_MainForm* editor = Lit_MainForm::current();
            ASSERT_NE(editor, nullptr);
            dialog = editor;
            ok = editor->okCmd;
        } else {
            ASSERT_TRUE(serverKeyDoes(
                "ctrl+e", [] { return Mdl_OpenShapeForm() && Mdl_OpenShapeForm()->isVisible(); }));
            ShapeDialogFrame* form = Mdl_OpenShapeForm();
            ASSERT_NE(form, nullptr);
            // Set without typing or leaving the box, so Return alone has to carry 1.5 into the
            // shape, while Escape has to leave the engine at 1.0.
            form->LocateText[0]->setText(QStringLiteral("1.5"));
            dialog = form;
            ok = form->OKCmd;
        }
        EXPECT_TRUE(ok->isDefault()) << "OK is the default button";
        EXPECT_TRUE(waitUntil([&] { return dialog && dialog->isActiveWindow(); }))
            << "the dialog has the keyboard";
        ASSERT_TRUE(serverKey(c.key));
        EXPECT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }))
            << "the key ended the dialog";
        if (c.light) {
            EXPECT_EQ(Lit_MainForm::current(), nullptr);
            EXPECT_EQ(LightPanelShown, 0);
            EXPECT_EQ(SceneModified, c.ok ? 1 : 0) << "OK marks the scene changed";
        } else {
            EXPECT_EQ(Mdl_OpenShapeForm(), nullptr);
            EXPECT_EQ(OpenShapeDialog, -1);
            EXPECT_FLOAT_EQ(placementOf(shape).location.x, c.ok ? 1.5f : 1.0f);
            // The Return case has moved the shape to x 1.5. Putting it back lets the next case
            // start from 1 and tell Cancel from OK.
            Vector3 back{1, 2, 3}, rotation{}, size{4, 0.2f, 2.7f};
            Qvi_SetShapeOffset(model_, shape, &back, &rotation, &size);
        }
        // Nothing of the dialog is left to take a later key.
        if (!dialog.isNull()) {
            // Deletion may only have been queued, so it is carried out here; after that the dialog
            // must be gone or at least hidden.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
        }
    }
}

TEST_F(ShapeDialogsTest, PreviewRestoreAndOkOrTheCloseBoxLeaveTheValuesOfTheOpening) {
    // Two ways out after Restore must end alike for different reasons: OK writes the boxes, which
    // hold the opening values again, and closing the window puts back what Preview changed. A new
    // shape is made for each round.
    for (const bool viaCloseBox : {false, true}) {
        SCOPED_TRACE(viaCloseBox);
        const int32_t shape = selectedShape(2);
        // The name the engine gave the shape at creation, kept to compare at the end, since
        // Preview is clicked with a changed name in the box.
        EngineString opened;
        Qvi_GetShapeName(model_, shape, opened.ref());
        auto* form = ctrlE<Mdl_CubeForm>();
        ASSERT_NE(form, nullptr);
        type(form->LocateText[2], QStringLiteral("7"));
        type(form->NameText, QStringLiteral("台"));
        // Preview is the step that makes the test meaningful: it puts z 7 into the engine, so the
        // 3 found at the end must have been written back.
        click(form->PreviewCmd);
        EXPECT_FLOAT_EQ(placementOf(shape).location.z, 7);
        click(form->RestoreCmd);
        EXPECT_EQ(form->LocateText[2]->text(), QStringLiteral("3.0000"));
        EXPECT_FLOAT_EQ(placementOf(shape).location.z, 7); // Restore writes nothing
        if (viaCloseBox)
            form->close();
        else
            click(form->OKCmd);
        EXPECT_EQ(Mdl_OpenShapeForm(), nullptr);
        EXPECT_EQ(OpenShapeDialog, -1);
        EXPECT_FLOAT_EQ(placementOf(shape).location.z, 3);
        EngineString name;
        Qvi_GetShapeName(model_, shape, name.ref());
        EXPECT_EQ(name.text(), opened.text());
    }
}

TEST_F(ShapeDialogsTest, CancelAfterANudgeInTheViewsPutsTheShapeBack) {
    // Placed at the origin with size 1, so that the nudge shows plainly against a location of 0.
    const int32_t shape = selectedShape(2, {0, 0, 0}, {1, 1, 1});
    auto* form = ctrlE<Mdl_CubeForm>();
    ASSERT_NE(form, nullptr);
    type(form->SizeText[2], QStringLiteral("2"));
    const float before = placementOf(shape).location.y;
    // The views are native windows of their own, so the key goes to the plan's QWindow and not to
    // the dialog or the main widget. The test does not fix the direction or length of the step,
    // only that y changes.
    QTest::keyClick(static_cast<QWindow*>(window_->surface(2)), Qt::Key_Up);
    const float moved = placementOf(shape).location.y;
    ASSERT_NE(moved, before);
    // The dialog follows the nudge; the size typed stays.
    EXPECT_EQ(form->LocateText[1]->text(), formatNumber(moved, LengthFormat));
    // The size box is expected to read 1.0000, the size held by the engine: the 2 typed before the
    // nudge had not been sent there by Preview or OK.
    EXPECT_EQ(form->SizeText[2]->text(), QStringLiteral("1.0000"));
    click(form->CancelCmd);
    EXPECT_EQ(Mdl_OpenShapeForm(), nullptr);
    // The nudge went straight into the engine, so Cancel has to write the placement from the
    // opening back, not merely drop the boxes. The shape itself stays selected.
    EXPECT_FLOAT_EQ(placementOf(shape).location.y, before);
    EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
    EXPECT_EQ(SelectionState.shape, shape);
}

TEST_F(ShapeDialogsTest, AFloorBoxOpensTheBoxDialogAsNinetyNineAndFollowsItsNudges) {
    const int32_t shape = selectedShape(2, {0, 0, 0}, {3, 3, 0.1f});
    // Overwritten after the selection, because select stores the type the engine reports, 2. The
    // value 99 must open the same dialog class but be kept as 99 in OpenShapeDialog.
    SelectionState.shapeType = 99;
    auto* form = ctrlE<Mdl_CubeForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(OpenShapeDialog, 99);
    QTest::keyClick(static_cast<QWindow*>(window_->surface(2)), Qt::Key_Right);
    const float moved = placementOf(shape).location.x;
    ASSERT_NE(moved, 0);
    EXPECT_EQ(form->LocateText[0]->text(), formatNumber(moved, LengthFormat));
    // OK after a nudge writes the boxes. As they followed the nudge, the moved place stays; boxes
    // left at their opening values would put the shape back to 0.
    click(form->OKCmd);
    EXPECT_EQ(OpenShapeDialog, -1);
    EXPECT_FLOAT_EQ(placementOf(shape).location.x, moved);
}

TEST_F(ShapeDialogsTest, TheDialogFollowsAMouseDragInThePlanAndCancelPutsTheBoxBack) {
    const int32_t shape = selectedShape(2, {0, 0, 0}, {1, 1, 1});
    // The whole model is fitted into the views and redrawn first, so that the pixel positions
    // asked for below belong to the picture that gets the mouse.
    Qvi_ViewWholeOrthogonal(1);
    Qvb_RedrawViews();
    auto* form = ctrlE<Mdl_CubeForm>();
    ASSERT_NE(form, nullptr);
    // Without the snap, which would take a short move back to the grid point it left.
    const int32_t gridMode = Qvi_GetGridMode();
    Qvi_SetGridMode(0);
    // Both points lie at height 1, the top of the box, and differ only in x, so the drag is
    // sideways in the plan. The engine turns them into pixels, which keeps the test independent of
    // the view's scale.
    const Vector3 top{0, 0, 1}, aside{1.3f, 0, 1};
    int32_t x = 0, y = 0, toX = 0, toY = 0;
    ASSERT_EQ(Qvi_GetPosInWindow(2, &top, &x, &y), 0);
    ASSERT_EQ(Qvi_GetPosInWindow(2, &aside, &toX, &toY), 0);
    QWindow* plan = window_->surface(2);
    QTest::mousePress(plan, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    // The drag goes through a point half way, so the view sees a movement in steps and not a
    // single jump.
    QTest::mouseMove(plan, QPoint((x + toX) / 2, y));
    QTest::mouseMove(plan, QPoint(toX, toY));
    EXPECT_TRUE(waitUntil([&] { return placementOf(shape).location.x > 0; }));
    QTest::mouseRelease(plan, Qt::LeftButton, Qt::NoModifier, QPoint(toX, toY));
    // Read after the release, when the drag is over, since moves may still be handled between the
    // wait and the release.
    const float moved = placementOf(shape).location.x;
    EXPECT_EQ(form->LocateText[0]->text(), formatNumber(moved, LengthFormat));
    click(form->CancelCmd);
    EXPECT_FLOAT_EQ(placementOf(shape).location.x, 0);
    // The grid mode belongs to the engine, not to the fixture, so the test puts back the value it
    // found.
    Qvi_SetGridMode(gridMode);
}

TEST_F(ShapeDialogsTest, TheLockIsWrittenAtOnceAndCancelLeavesIt) {
    const int32_t shape = selectedShape(2);
    auto* form = ctrlE<Mdl_CubeForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->LockCheck->isChecked());
    click(form->LockCheck);
    // Started at 7 so that a sum of 0 proves the call wrote all three. The lock turns off the
    // move, rotate and size handles together.
    int32_t move = 7, rotate = 7, size = 7;
    Qvi_GetShapeHandleControlSW(model_, shape, &move, &rotate, &size);
    EXPECT_EQ(move + rotate + size, 0);
    // Unlike the placement, the lock is no part of what Cancel restores, and a dialog opened again
    // shows it ticked.
    click(form->CancelCmd);
    Qvi_GetShapeHandleControlSW(model_, shape, &move, &rotate, &size);
    EXPECT_EQ(move + rotate + size, 0);
    select(shape);
    form = ctrlE<Mdl_CubeForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->LockCheck->isChecked());
}

TEST_F(ShapeDialogsTest, OneDialogAtATimeAndItHidesWithTheMinimisedWindow) {
    selectedShape(2);
    auto* form = ctrlE<Mdl_CubeForm>();
    ASSERT_NE(form, nullptr);
    QPointer<ShapeDialogFrame> first = form;
    // The sphere is made and selected while the box dialog is still open. Opening the second
    // dialog must then delete the first at once, not later from the event loop, as the guarded
    // pointer is tested straight after the call.
    const int32_t sphere = selectedShape(1);
    Qvb_ApplyUiState(UiMode::ShapeSelected);
    ASSERT_TRUE(Mdl_ShowShapeForm(1));
    EXPECT_TRUE(first.isNull());
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ShapeDialogFrame*>(w) && w->isVisible())
            ++open;
    EXPECT_EQ(open, 1);
    ASSERT_NE(dynamic_cast<Mdl_SphereForm*>(Mdl_OpenShapeForm()), nullptr);
    EXPECT_EQ(SelectionState.shape, sphere);
    // There is no waiting after either change of state, so hiding and showing must follow directly
    // from the window's state change.
    window_->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(Mdl_OpenShapeForm()->isVisible());
    window_->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(Mdl_OpenShapeForm()->isVisible());
}

// Cancel of a dialog that a creation command opened at once deletes the new shape, and its
// model only when the creation made that model.
TEST_F(ShapeDialogsTest, CancelOfANewWallDeletesWhatTheCreationMade) {
    // With this setting the creation command opens the dialog straight away. It is a global, so it
    // is set back to 1 at the end of the test.
    CreateSettings.createMethod = 0;
    struct Case {
        const char* what;
        int shapesBefore; // shapes in the layer's model before; -1 no model
        bool modelRemains;
    };
    const Case cases[] = {{"no model", -1, false},
                          {"a model with a shape", 1, true},
                          {"a model without shapes", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh part for each case, so that its model and shape count come from this case alone.
        const int32_t layer = Qvi_CreateChildParts(0);
        CurrentLayerPart = layer;
        int32_t existing = -1;
        if (c.shapesBefore >= 0) {
            existing = Qvi_CreateModel();
            Qvi_AddModel(layer, existing);
            for (int i = 0; i < c.shapesBefore; ++i)
                Qvi_CreateShape(existing, 2);
        }
        // Entry 1 of the creation menu makes a wall; the dialog opens for type 9 without any
        // Ctrl+E.
        window_->menuClick(QStringLiteral("ModelCreate"), 1);
        auto* form = dynamic_cast<Mdl_WallForm*>(Mdl_OpenShapeForm());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(OpenShapeDialog, 9);
        const int32_t model = SelectionState.model;
        ASSERT_GE(model, 0);
        click(form->CancelCmd);
        EXPECT_EQ(Mdl_OpenShapeForm(), nullptr);
        EXPECT_EQ(SelectionState.shape, -1);
        EXPECT_EQ(InteractionMode, UiMode::Selecting);
        if (c.modelRemains) {
            EXPECT_EQ(Qvi_GetPartsModelIndex(layer), existing);
            // The count must be back at its starting value, 1 or 0. The case with 0 shows that an
            // empty model is not mistaken for one the command made.
            EXPECT_EQ(Qvi_GetShapeNum(existing), c.shapesBefore);
        } else {
            EXPECT_LT(Qvi_GetPartsModelIndex(layer), 0);
        }
        // The current layer leaves the part before the part is deleted, so it never names a part
        // that no longer exists.
        CurrentLayerPart = 0;
        Qvi_DeleteParts(layer);
    }
    CreateSettings.createMethod = 1;
}

TEST_F(ShapeDialogsTest, TheNameKeepsThirtyOneEngineBytesAndRefusesCharactersItCannotStore) {
    const int32_t shape = selectedShape(2);
    auto* form = ctrlE<Mdl_CubeForm>();
    ASSERT_NE(form, nullptr);
    BoxRecorder boxes;
    form->NameText->setFocus();
    form->NameText->clear();
    // Sixteen kana at two bytes each would need 32 bytes, one more than the limit of 31. The
    // sixteenth is refused whole, so 15 characters and 30 bytes remain, and no message appears.
    keyText(form->NameText, QStringLiteral("あいうえおかきくけこさしすせそた"));
    EXPECT_EQ(form->NameText->text(), QStringLiteral("あいうえおかきくけこさしすせそ"));
    EXPECT_TRUE(boxes.boxes.empty());
    form->NameText->clear();
    keyText(form->NameText, QStringLiteral("caf"));
    // The engine's encoding has no é, so it is refused with one message, unlike a name that is
    // merely too long. The letters typed before it stay.
    keyText(form->NameText, QStringLiteral("é"));
    EXPECT_EQ(form->NameText->text(), QStringLiteral("caf"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    form->NameText->clear();
    keyText(form->NameText, QStringLiteral("あいうえおかきくけこさしすせそた"));
    // Fills the name again and takes it through OK, to show that the engine stores the same 30
    // bytes without cutting a character in half.
    click(form->OKCmd);
    EngineString name;
    Qvi_GetShapeName(model_, shape, name.ref());
    EXPECT_EQ(name.bytes().size(), 30u);
    EXPECT_EQ(name.text(), QStringLiteral("あいうえおかきくけこさしすせそ"));
}

// ---- Sphere, cylinder, prism, torus -----------------------------------------------------------

TEST_F(ShapeDialogsTest, SphereCountsAnglesAndPreviewInTheEnginesOrder) {
    const int32_t shape = selectedShape(1);
    auto* form = ctrlE<Mdl_SphereForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->vertical.count->text(), QStringLiteral("8"));
    EXPECT_EQ(form->horizontal.rotate[1]->text(), QStringLiteral("360.00"));
    BoxRecorder boxes;
    type(form->vertical.count, QStringLiteral("1"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("入力値は 2～50 の範囲で指定してください"));
    EXPECT_EQ(form->vertical.count->text(), QStringLiteral("2"));
    // The two counts have different limits: the vertical one runs from 2 to 50, the horizontal one
    // stops at 80.
    type(form->horizontal.count, QStringLiteral("100"), true);
    EXPECT_EQ(form->horizontal.count->text(), QStringLiteral("80"));
    // After the second entry the pair is -30 and 60. The vertical start must be the upper angle,
    // so the two change places.
    type(form->vertical.rotate[0], QStringLiteral("-30"));
    type(form->vertical.rotate[1], QStringLiteral("60"));
    EXPECT_EQ(form->vertical.rotate[0]->text(), QStringLiteral("60.00"));
    EXPECT_EQ(form->vertical.rotate[1]->text(), QStringLiteral("-30.00"));
    // Equal start and end mean a full turn, not an empty one: 45 and 45 become 45 and 405.
    type(form->horizontal.rotate[0], QStringLiteral("45"));
    type(form->horizontal.rotate[1], QStringLiteral("45"));
    EXPECT_EQ(form->horizontal.rotate[1]->text(), QStringLiteral("405.00"));
    click(form->sectType.option[1]);
    click(form->PreviewCmd);
    // The getter's order is vertical count, horizontal count, top, bottom, start, end, section.
    // Distinct values such as 2 and 80, or 60 and -30, show up any exchange between boxes and
    // arguments.
    int32_t v = 0, h = 0, section = 0;
    float top = 0, bottom = 0, start = 0, end = 0;
    Qvi_GetSphereParameter(model_, shape, &v, &h, &top, &bottom, &start, &end, &section);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(h, 80);
    EXPECT_FLOAT_EQ(top, 60);
    EXPECT_FLOAT_EQ(bottom, -30);
    EXPECT_FLOAT_EQ(start, 45);
    EXPECT_EQ(section, 1);
    // Cancel of an existing sphere writes the backup.
    click(form->CancelCmd);
    Qvi_GetSphereParameter(model_, shape, &v, &h, &top, &bottom, &start, &end, &section);
    EXPECT_EQ(v, 8);
    EXPECT_FLOAT_EQ(top, 90);
    EXPECT_EQ(section, 0);
}

TEST_F(ShapeDialogsTest, CylinderRatioSliderAndDivisions) {
    const int32_t shape = selectedShape(3);
    auto* form = ctrlE<Mdl_CylinderForm>();
    ASSERT_NE(form, nullptr);
    QSlider* slider = form->ratio.RadiusSlider;
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(slider->tickInterval(), 10);
    EXPECT_EQ(slider->singleStep(), 10);
    EXPECT_EQ(slider->pageStep(), 10);
    BoxRecorder boxes;
    type(form->ratio.RadiusValue, QStringLiteral("150"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("入力値は 0～100 の範囲で指定してください"));
    EXPECT_EQ(form->ratio.RadiusValue->text(), QStringLiteral("100"));
    // The box holds whole per cent: 33.6 rounds to 34, the slider follows, and the working copy
    // takes 0.34, the rounded figure and not the typed one.
    type(form->ratio.RadiusValue, QStringLiteral("33.6"));
    EXPECT_EQ(form->ratio.RadiusValue->text(), QStringLiteral("34"));
    EXPECT_EQ(slider->value(), 34);
    EXPECT_FLOAT_EQ(form->parameter().topRatio, 0.34f);
    // The slider moved by the user writes the box and the working copy, not the engine.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    QTest::keyClick(slider, Qt::Key_PageDown);
    QTest::keyClick(slider, Qt::Key_Home);
    // The keys before this send the slider over its range; setting 30 then gives one known value
    // to compare. Box and working copy follow at once, while the engine still holds a ratio of 1.
    slider->setValue(30);
    EXPECT_EQ(form->ratio.RadiusValue->text(), QStringLiteral("30"));
    EXPECT_FLOAT_EQ(form->parameter().topRatio, 0.3f);
    float ratio = 0;
    int32_t divisions = 0, section = 0;
    float start = 0, end = 0;
    Qvi_GetCylinderParameter(model_, shape, &ratio, &divisions, &start, &end, &section);
    EXPECT_FLOAT_EQ(ratio, 1);
    // Restore moves the slider without its handler: the working copy is the backup.
    click(form->RestoreCmd);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(form->ratio.RadiusValue->text(), QStringLiteral("100"));
    // Cleared so that the single message expected next can only come from the division count,
    // whose lower limit is 3.
    boxes.boxes.clear();
    type(form->range.count, QStringLiteral("2"));
    EXPECT_EQ(form->range.count->text(), QStringLiteral("3"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    type(form->ratio.RadiusValue, QStringLiteral("50"));
    click(form->OKCmd);
    Qvi_GetCylinderParameter(model_, shape, &ratio, &divisions, &start, &end, &section);
    EXPECT_FLOAT_EQ(ratio, 0.5f);
    EXPECT_EQ(divisions, 3);
}

TEST_F(ShapeDialogsTest, PrismCornerWarningsOnOkAndPreviewAndTheRangeOnLeaving) {
    const int32_t shape = selectedShape(4);
    auto* form = ctrlE<Mdl_PoleForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ratio.RadiusSlider->singleStep(), 1);
    EXPECT_EQ(form->SquareValue->text(), QStringLiteral("8"));
    BoxRecorder boxes;
    // The 2 is typed without leaving the box by Tab, and each button must catch it with its own
    // warning. The two texts differ in the digit: OK's has a full-width ３, Preview's an ASCII 3.
    // The box is filled again in each round so that both start alike.
    for (QPushButton* button : {form->OKCmd, form->PreviewCmd}) {
        form->SquareValue->setFocus();
        form->SquareValue->selectAll();
        keyText(form->SquareValue, QStringLiteral("2"));
        click(button);
    }
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("角数は３以上を指定して下さい"));
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("角数は3以上を指定して下さい"));
    for (const Box& b : boxes.boxes) {
        EXPECT_EQ(b.title, QStringLiteral("確認"));
        EXPECT_EQ(b.style, QV_MB_OK | QV_MB_ICONWARNING);
    }
    // A refused OK neither closes the dialog nor writes the engine, which still has 8 corners. The
    // focus returns to the box with its text selected, ready to be typed over.
    EXPECT_EQ(Mdl_OpenShapeForm(), form);
    EXPECT_EQ(form->SquareValue->selectedText(), QStringLiteral("2"));
    EXPECT_TRUE(form->SquareValue->hasFocus());
    int32_t corners = 0, section = 0;
    float ratio = 0;
    Qvi_GetPoleParameter(model_, shape, &ratio, &corners, &section);
    EXPECT_EQ(corners, 8);
    boxes.boxes.clear();
    // Leaving the box with the same 2 takes the other path: the general range message, and the
    // value raised to 3 instead of a refusal.
    QTest::keyClick(form->SquareValue, Qt::Key_Tab);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("入力値は 3～100 の範囲で指定してください"));
    EXPECT_EQ(form->SquareValue->text(), QStringLiteral("3"));
    click(form->OKCmd);
    Qvi_GetPoleParameter(model_, shape, &ratio, &corners, &section);
    EXPECT_EQ(corners, 3);
}

TEST_F(ShapeDialogsTest, TorusStoresNinetyNinePerCentAndBoundsItsCounts) {
    const int32_t shape = selectedShape(5);
    auto* form = ctrlE<Mdl_RingForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ratio.RadiusValue->text(), QStringLiteral("50"));
    BoxRecorder boxes;
    // 100 per cent is accepted without a message, as the two messages counted below come from the
    // section counts 2 and 50. The cap shows in the stored value, 0.99, and so the dialog reads 99
    // when it opens again.
    type(form->ratio.RadiusValue, QStringLiteral("100"));
    type(form->sectionRange.count, QStringLiteral("2"));
    EXPECT_EQ(form->sectionRange.count->text(), QStringLiteral("3"));
    type(form->sectionRange.count, QStringLiteral("50"));
    EXPECT_EQ(form->sectionRange.count->text(), QStringLiteral("40"));
    type(form->rotationRange.rotate[0], QStringLiteral("-90"));
    type(form->rotationRange.rotate[1], QStringLiteral("90"));
    EXPECT_EQ(form->rotationRange.rotate[1]->text(), QStringLiteral("90.00"));
    EXPECT_EQ(boxes.boxes.size(), 2u);
    click(form->OKCmd);
    float inner = 0, sStart = 0, sEnd = 0, rStart = 0, rEnd = 0;
    int32_t sDiv = 0, rDiv = 0, section = 0;
    Qvi_GetRingParameter(model_, shape, &inner, &sDiv, &rDiv, &sStart, &sEnd, &rStart, &rEnd,
                         &section);
    EXPECT_FLOAT_EQ(inner, 0.99f);
    EXPECT_EQ(sDiv, 40);
    select(shape);
    form = ctrlE<Mdl_RingForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ratio.RadiusValue->text(), QStringLiteral("99"));
    EXPECT_EQ(form->ratio.RadiusSlider->value(), 99);
}

// ---- The angle picture ------------------------------------------------------------------------

TEST(AnglePictureRules, Normalisation) {
    struct Case {
        AngleKind kind;
        const char* start;
        const char* end;
        const char* wantStart;
        const char* wantEnd;
    };
    // Horizontal angles are rounded to whole degrees and the end is brought to the matching turn:
    // 200 with a start of -300 becomes 200 - 360 = -160, and an end equal to the start becomes a
    // full turn. Vertical angles are held within -90 to 90 and ordered with the larger first; text
    // that is no number counts as 0, so abc and 10 give 10 and 0.
    const Case cases[] = {
        {AngleKind::Horizontal, "0.00", "0.00", "0.00", "360.00"},
        {AngleKind::Horizontal, "10.6", "360", "11.00", "0.00"},
        {AngleKind::Horizontal, "-300", "200", "-300.00", "-160.00"},
        {AngleKind::Horizontal, "-30", "90", "-30.00", "90.00"},
        {AngleKind::Horizontal, "0.5", "1.5", "0.00", "2.00"}, // halves to even
        {AngleKind::Vertical, "-30", "60", "60.00", "-30.00"},
        {AngleKind::Vertical, "100", "0", "90.00", "0.00"},
        {AngleKind::Vertical, "20", "-120", "20.00", "-90.00"},
        {AngleKind::Vertical, "abc", "10", "10.00", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end);
        QString start = QString::fromLatin1(c.start), end = QString::fromLatin1(c.end);
        if (c.kind == AngleKind::Horizontal)
            normalizeHorizontalAngles(start, end);
        else
            normalizeVerticalAngles(start, end);
        EXPECT_EQ(start, QString::fromLatin1(c.wantStart));
        EXPECT_EQ(end, QString::fromLatin1(c.wantEnd));
    }
}

TEST(AnglePictureRules, MouseAngleTargetAndLines) {
    // A 47 by 47 picture has its centre at 24, 24 and a radius of 22, so the rim point at 0° is
    // 46, 24, which the line checks below use.
    const AngleGeometry g = angleGeometry(47, 47);
    EXPECT_EQ(g.cx, 24);
    EXPECT_EQ(g.cy, 24);
    EXPECT_EQ(g.r, 22);
    struct Case {
        double x, y, phi;
    };
    // Picture y grows downwards while angles grow anticlockwise: 24, 10 is above the centre and
    // gives 90. The point 10, 38 is 14 left and 14 below, which gives -135, so angles below the
    // axis come out negative.
    const Case points[] = {{40, 24, 0}, {24, 10, 90}, {10, 24, 180}, {24, 40, -90}, {10, 38, -135}};
    for (const Case& c : points) {
        double phi = 1000;
        ASSERT_TRUE(horizontalMouseAngle(g, c.x, c.y, &phi));
        EXPECT_NEAR(phi, c.phi, 1e-6);
    }
    double phi = 0;
    EXPECT_FALSE(horizontalMouseAngle(g, 25, 24, &phi));
    // The result is 0 for the start and 1 for the end, whichever lies nearer to the press. At 10°
    // the start of 0 is 10 away and the end of 180 is 170 away, so the start moves.
    EXPECT_EQ(horizontalDragTarget(0, 360, 0), 1); // a tie moves the end
    EXPECT_EQ(horizontalDragTarget(0, 180, 10), 0);
    EXPECT_EQ(horizontalDragTarget(0, 180, 170), 1);
    // Three facets; with the section lines a closed pie, a closed segment, or none.
    EXPECT_EQ(
        angleRangeLines(AngleKind::Horizontal, SectionLines::Radii, g, 0, 180, 3, false).size(),
        3u);
    const auto pie =
        angleRangeLines(AngleKind::Horizontal, SectionLines::Radii, g, 0, 180, 3, true);
    // Three facets and two radii make five lines, in drawing order: out from the centre, along the
    // arc and back to the centre.
    ASSERT_EQ(pie.size(), 5u);
    EXPECT_EQ(pie.front().p1(), QPoint(24, 24));
    EXPECT_EQ(pie.back().p2(), QPoint(24, 24));
    const auto chord =
        angleRangeLines(AngleKind::Horizontal, SectionLines::Chord, g, 0, 180, 3, true);
    // Three facets and one chord; the chord ends at the start point of the arc, 24 + 22 = 46
    // across.
    ASSERT_EQ(chord.size(), 4u);
    EXPECT_EQ(chord.back().p2(), QPoint(46, 24));
    EXPECT_EQ(angleRangeLines(AngleKind::Horizontal, SectionLines::None, g, 0, 180, 3, true).size(),
              3u);
    const auto caps = angleRangeLines(AngleKind::Vertical, SectionLines::Caps, g, 90, 0, 4, true);
    // Four facets and two caps. The last cap runs from the rim at 0° level back to the axis,
    // closing the vertical outline.
    ASSERT_EQ(caps.size(), 6u);
    EXPECT_EQ(caps.back(), QLine(QPoint(46, 24), QPoint(24, 24)));
    // A division count of 0 yields no lines at all instead of dividing by it.
    EXPECT_TRUE(
        angleRangeLines(AngleKind::Horizontal, SectionLines::Radii, g, 0, 90, 0, false).empty());
}

TEST_F(ShapeDialogsTest, PressesOnTheRealPicturesSetTheirBoxes) {
    selectedShape(1);
    auto* form = ctrlE<Mdl_SphereForm>();
    ASSERT_NE(form, nullptr);
    AnglePicture* h = form->horizontal.picture;
    AnglePicture* v = form->vertical.picture;
    // Start 0, end 360: a press on the 0° ray is a tie, moves the end to 0, normalised to 360.
    QTest::mouseClick(h, Qt::LeftButton, Qt::NoModifier, QPoint(40, 24));
    EXPECT_EQ(form->horizontal.rotate[0]->text(), QStringLiteral("0.00"));
    EXPECT_EQ(form->horizontal.rotate[1]->text(), QStringLiteral("360.00"));
    // A press straight up lies 90° from the start and 270° from the end: the start moves (and
    // the end of 360 reads 0 once normalised); a drag on keeps moving the start.
    QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, QPoint(24, 5));
    EXPECT_EQ(form->horizontal.rotate[0]->text(), QStringLiteral("90.00"));
    EXPECT_EQ(form->horizontal.rotate[1]->text(), QStringLiteral("0.00"));
    // The point left of the centre is 180°. The moves are waited for, as the text changes once the
    // picture has handled them.
    QTest::mouseMove(h, QPoint(5, 24));
    EXPECT_TRUE(waitUntil([&] { return form->horizontal.rotate[0]->text() == "180.00"; }));
    QTest::mouseRelease(h, Qt::LeftButton, Qt::NoModifier, QPoint(5, 24));
    // Within a pixel of the centre nothing changes.
    QTest::mouseClick(h, Qt::LeftButton, Qt::NoModifier, QPoint(24, 25));
    EXPECT_EQ(form->horizontal.rotate[0]->text(), QStringLiteral("180.00"));
    EXPECT_EQ(form->horizontal.rotate[1]->text(), QStringLiteral("0.00"));
    // Vertical: left of the axis above the centre sets the start, below it the end.
    type(form->vertical.rotate[0], QStringLiteral("30"));
    type(form->vertical.rotate[1], QStringLiteral("-30"));
    // Both presses lie left of the axis, outside the half circle that vertical angles can
    // describe, so the angle goes to the nearest limit: 90 above the centre, -90 below.
    QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(form->vertical.rotate[0]->text(), QStringLiteral("90.00"));
    QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(10, 40));
    EXPECT_EQ(form->vertical.rotate[1]->text(), QStringLiteral("-90.00"));
    // The picture draws its red segments: a half circle with its two radii.
    type(form->horizontal.rotate[0], QStringLiteral("0"));
    type(form->horizontal.rotate[1], QStringLiteral("180"));
    click(form->sectType.option[1]);
    // The widget is rendered into an image, so nothing covering it on the screen can spoil the
    // reading. The three points lie 11 pixels from the centre, half way out on a radius, and the
    // one below tells a half circle from a full one.
    const QImage picture = h->grab().toImage();
    auto red = [&](int x, int y) { return picture.pixelColor(x, y) == QColor(255, 0, 0); };
    EXPECT_TRUE(red(35, 24));  // the radius towards 0°
    EXPECT_TRUE(red(13, 24));  // the radius towards 180°
    EXPECT_FALSE(red(24, 35)); // nothing below
}

// ---- The wall ---------------------------------------------------------------------------------

TEST_F(ShapeDialogsTest, WallOpeningsByKindTypingAndTheHoleTest) {
    const int32_t shape = selectedShape(9, {0, 0, 0}, {4, 0.2f, 2.7f});
    auto* form = ctrlE<Mdl_WallForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->TypeCombo->count(), 3);
    EXPECT_FALSE(form->ParamText[0]->isEnabled());
    // The four boxes in the order width, height, left and sill, joined so that one comparison
    // covers them all.
    auto shown = [&] {
        QStringList texts;
        for (QLineEdit* box : form->ParamText)
            texts << box->text();
        return texts.join(QLatin1Char(' '));
    };
    form->TypeCombo->setCurrentIndex(1);
    // A new door in a 4 by 2.7 wall takes half the length, two thirds of the height and a quarter
    // as its distance from the left, which gives 2, 1.8 and 1. Its sill is 0 and cannot be edited.
    EXPECT_EQ(shown(), QStringLiteral("2.0000 1.8000 1.0000 0.0000"));
    // The elevation prints the wall's length and height and the door's left, width and height.
    EXPECT_EQ(printedTexts(*form), QStringLiteral("1.0000 1.8000 2.0000 2.7000 4.0000"));
    EXPECT_TRUE(form->ParamText[2]->isEnabled());
    EXPECT_FALSE(form->ParamText[3]->isEnabled());
    form->TypeCombo->setCurrentIndex(2);
    // Changing a door into a window keeps the top edge: a sill of 0.45 and a height of 1.35 add up
    // to the door's 1.8, and changing back gives 1.8 again.
    EXPECT_EQ(shown(), QStringLiteral("2.0000 1.3500 1.0000 0.4500"));
    EXPECT_TRUE(form->ParamText[3]->isEnabled());
    form->TypeCombo->setCurrentIndex(1);
    EXPECT_EQ(form->ParamText[1]->text(), QStringLiteral("1.8000"));
    // Typing the whole length makes L 0.
    type(form->ParamText[0], QStringLiteral("4"));
    // A width of 4 leaves no room beside the opening, so the left distance of 1 has to give way.
    EXPECT_EQ(form->ParamText[2]->text(), QStringLiteral("0.0000"));
    // The whole wall as the hole is refused by Preview, with or without an opening.
    BoxRecorder boxes;
    type(form->ParamText[1], QStringLiteral("2.7"));
    click(form->PreviewCmd);
    form->TypeCombo->setCurrentIndex(0);
    click(form->PreviewCmd);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("穴の大きさは、壁の大きさと同じにはできません。"));
    EXPECT_EQ(boxes.boxes[0].style, QV_MB_OK);
    int32_t kind = -1, section = 0, offset = 0;
    float w = 0, h = 0, l = 0, d = 0;
    // The engine still has its original wall, without an opening and with width 0, so a refused
    // Preview wrote nothing.
    Qvi_GetWallParameter(model_, shape, &kind, &w, &h, &l, &d, &section, &offset);
    EXPECT_EQ(kind, 0);
    EXPECT_FLOAT_EQ(w, 0);
    // A door half as wide; doubling the wall's length doubles the lengths shown.
    form->TypeCombo->setCurrentIndex(1);
    type(form->ParamText[0], QStringLiteral("1"));
    type(form->ParamText[2], QStringLiteral("0.5"));
    // The opening is kept as fractions of the wall: 1 of 4 is 0.25 and 0.5 of 4 is 0.125. At a
    // length of 8 the same fractions read 2 and 1, and they are what OK stores.
    type(form->SizeText[0], QStringLiteral("8"));
    EXPECT_EQ(form->ParamText[0]->text(), QStringLiteral("2.0000"));
    EXPECT_EQ(form->ParamText[2]->text(), QStringLiteral("1.0000"));
    click(form->OffsetCheck);
    click(form->OKCmd);
    Qvi_GetWallParameter(model_, shape, &kind, &w, &h, &l, &d, &section, &offset);
    EXPECT_EQ(kind, 1);
    EXPECT_FLOAT_EQ(w, 0.25f);
    EXPECT_FLOAT_EQ(l, 0.125f);
    EXPECT_EQ(offset, 1);
    EXPECT_FLOAT_EQ(placementOf(shape).size.x, 8);
}

// The elevation of a window in a 4 m by 2.7 m wall: each dimension text lies between the ticks
// of the length it gives, clear of the wall's and the opening's edges.
TEST_F(ShapeDialogsTest, WallElevationTextsFitBetweenTheirTicks) {
    selectedShape(9, {0, 0, 0}, {4, 0.2f, 2.7f});
    auto* form = ctrlE<Mdl_WallForm>();
    ASSERT_NE(form, nullptr);
    // A window chosen on a wall without an opening gets a sill of a quarter of the height, 2.7 / 4
    // = 0.675, not the 0.45 that comes from changing a door.
    form->TypeCombo->setCurrentIndex(2);
    ASSERT_EQ(form->ParamText[2]->text(), QStringLiteral("1.0000"));
    ASSERT_EQ(form->ParamText[3]->text(), QStringLiteral("0.6750"));
    TextRecorder recorder;
    {
        QPainter painter(&recorder);
        form->paintPicture(painter);
    }
    // The five texts differ from one another, which matters because the recorder finds a box by
    // its text. Positions are in twips with y growing downwards, so the opening's top is the
    // smaller value and the sill runs from its bottom to the wall's.
    const struct {
        const char* text;
        bool across; // along the wall's length, else along its height
        double from, to;
    } spans[] = {
        {"1.0000", true, double(form->wall.left), double(form->openLeft)},
        {"2.0000", true, double(form->openLeft), double(form->openRight)},
        {"4.0000", true, double(form->wall.left), double(form->wall.right)},
        {"1.3500", false, double(form->openTop), double(form->openBottom)},
        {"0.6750", false, double(form->openBottom), double(form->wall.bottom)},
    };
    for (const auto& s : spans) {
        SCOPED_TRACE(s.text);
        ASSERT_TRUE(recorder.boxes.contains(QString::fromLatin1(s.text)));
        const QRectF box = recorder.boxes.value(QString::fromLatin1(s.text));
        if (s.across) {
            EXPECT_GE(box.left(), s.from);
            EXPECT_LE(box.right(), s.to);
        } else {
            EXPECT_GE(box.top(), s.from);
            EXPECT_LE(box.bottom(), s.to);
        }
    }
}

// A dialog deleted while its dimensioned picture has the focus: the picture loses the focus while
// the dialog's own part is already gone, and hands that on to nothing.
TEST_F(ShapeDialogsTest, TheWallAndRoofDialogsAreDeletedWhileTheirPictureHasTheFocus) {
    for (int32_t type : {9, 10}) {
        SCOPED_TRACE(type);
        selectedShape(type, {0, 0, 0}, {4, 0.2f, 2.7f});
        ShapeDialogFrame* form = nullptr;
        // The picture is a child of the dialog and must be destroyed with it; the guarded pointer
        // shows that.
        QPointer<QWidget> picture;
        if (type == 9) {
            auto* wall = ctrlE<Mdl_WallForm>();
            ASSERT_NE(wall, nullptr);
            form = wall;
            picture = wall->WallPicture;
        } else {
            auto* roof = ctrlE<Mdl_RoofForm>();
            ASSERT_NE(roof, nullptr);
            form = roof;
            picture = roof->RoofPicture;
        }
        picture->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitUntil([&] { return picture->hasFocus(); }));
        // Deleted directly, without Cancel or the close box, so that the loss of focus happens
        // inside the destructor.
        delete form;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Mdl_OpenShapeForm(), nullptr);
        EXPECT_TRUE(picture.isNull());
    }
}

TEST_F(ShapeDialogsTest, WallOpeningsDraggedInTheElevation) {
    selectedShape(9, {0, 0, 0}, {4, 0.2f, 2.7f});
    auto* form = ctrlE<Mdl_WallForm>();
    ASSERT_NE(form, nullptr);
    QWidget* picture = form->WallPicture;
    // The dialog keeps its edges in twips and the mouse works in pixels; rounding to the nearest
    // keeps a press on an edge within reach of it.
    auto px = [](int twips) { return int(std::lround(twips / kTwipsPerPx)); };
    // Without an opening a press does nothing.
    QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    EXPECT_EQ(form->dragging, 0);
    QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));

    // A window dragged from inside moves whole and stops at the wall's side.
    form->TypeCombo->setCurrentIndex(2);
    const WallParameter before = form->parameter();
    const QPoint inside(px((form->openLeft + form->openRight) / 2),
                        px((form->openTop + form->openBottom) / 2));
    QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, inside);
    // The grab entries stand for left, right, bottom and top, as the rule tests below use them. A
    // 2 means the edge moves as part of the whole opening, a 1 that it is dragged alone.
    EXPECT_EQ(form->grab[0], 2);
    EXPECT_EQ(form->grab[3], 2);
    QTest::mouseMove(picture, inside + QPoint(-100, 0));
    EXPECT_TRUE(waitUntil([&] { return form->parameter().leftRatio == 0; }));
    // Far past the wall's top as well: the window stops where sill plus height is 1, and its own
    // width and height stay as they were.
    QTest::mouseMove(picture, inside + QPoint(-100, -100));
    EXPECT_TRUE(waitUntil(
        [&] { return std::fabs(form->parameter().sillRatio + before.heightRatio - 1) < 1e-6; }));
    QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, inside + QPoint(-100, -100));
    EXPECT_FLOAT_EQ(form->parameter().widthRatio, before.widthRatio);
    EXPECT_FLOAT_EQ(form->parameter().heightRatio, before.heightRatio);
    EXPECT_EQ(form->ParamText[2]->text(), QStringLiteral("0.0000"));

    // A door does not move up or down from inside; its top edge changes only its height.
    form->TypeCombo->setCurrentIndex(1);
    const WallParameter door = form->parameter();
    const QPoint middle(px((form->openLeft + form->openRight) / 2),
                        px((form->openTop + form->openBottom) / 2));
    QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseMove(picture, middle + QPoint(0, -10));
    // No change is expected, so there is no condition to wait for; the pause gives the move time
    // to be handled before the height is compared.
    QTest::qWait(50);
    QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, middle + QPoint(0, -10));
    EXPECT_FLOAT_EQ(form->parameter().heightRatio, door.heightRatio);
    // The middle is computed before the drag, but a door's left and width do not change here, so
    // its x still lies between the sides. The top edge is read anew.
    const QPoint top(middle.x(), px(form->openTop));
    QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, top);
    EXPECT_EQ(form->grab[3], 1);
    QTest::mouseMove(picture, top + QPoint(0, 10));
    EXPECT_TRUE(waitUntil([&] { return form->parameter().heightRatio < door.heightRatio; }));
    QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, top + QPoint(0, 10));
    EXPECT_FLOAT_EQ(form->parameter().leftRatio, door.leftRatio);
    EXPECT_FLOAT_EQ(form->parameter().widthRatio, door.widthRatio);
}

TEST(WallRules, TheLeftEdgeDraggedPastTheRightLeavesNoWidth) {
    WallParameter p;
    // Left 0.3 and width 0.2 put the right edge at 0.5. The drag figures are distances, not
    // positions: 0.3 + 0.5 = 0.8 would pass the right edge, so the left stops at 0.5 and the width
    // becomes 0.
    p.openingType = 2;
    p.widthRatio = 0.2f;
    p.leftRatio = 0.3f;
    dragWallOpening(p, {1, 0, 0, 0}, 0.5f, 0);
    EXPECT_FLOAT_EQ(p.widthRatio, 0);
    EXPECT_FLOAT_EQ(p.leftRatio, 0.5f);
    // The right edge stops at the wall's end; the bottom edge of a window at the floor.
    p = {2, 0.2f, 0.3f, 0.5f, 0.1f, 1, 0};
    // The fields in the braces are kind, width, height, left and sill, so the right edge is at
    // 0.7. Moved by 0.9 it stops at 1, leaving a width of 1 - 0.5 = 0.5.
    dragWallOpening(p, {0, 1, 0, 0}, 0.9f, 0);
    EXPECT_FLOAT_EQ(p.widthRatio, 0.5f);
    // A positive second distance means downwards. The sill goes from 0.1 to 0, not below the
    // floor, and the top stays at 0.4, so the height grows from 0.3 to 0.4.
    dragWallOpening(p, {0, 0, 1, 0}, 0, 0.3f);
    EXPECT_FLOAT_EQ(p.sillRatio, 0);
    EXPECT_FLOAT_EQ(p.heightRatio, 0.4f);
    // Door to window keeps the top; window to door reaches up to it again.
    p = {1, 0.5f, 2.0f / 3, 0.25f, 0, 1, 0};
    chooseWallOpening(p, 2);
    // The door's top at 2/3 becomes a sill of 1/6 and a height of 1/2.
    EXPECT_NEAR(p.sillRatio, 1.0f / 6, 1e-6);
    EXPECT_NEAR(p.heightRatio + p.sillRatio, 2.0f / 3, 1e-6);
    chooseWallOpening(p, 1);
    EXPECT_NEAR(p.heightRatio, 2.0f / 3, 1e-6);
}

// ---- The roof ---------------------------------------------------------------------------------

TEST_F(ShapeDialogsTest, RoofPyramidDragFromTheApexThicknessRuleAndEscape) {
    const int32_t shape = selectedShape(10, {0, 0, 0}, {6, 4, 2});
    auto* form = ctrlE<Mdl_RoofForm>();
    ASSERT_NE(form, nullptr);
    // A new pyramid comes to a point, so its top has no width. Thickness and direction have no
    // meaning for it and are disabled.
    EXPECT_EQ(form->ParamText[0]->text(), QStringLiteral("0.0000"));
    EXPECT_FALSE(form->ParamText[2]->isEnabled());
    EXPECT_FALSE(form->DirCheck->isEnabled());
    // The pyramid's plan: both slopes' runs on either side, no middle text.
    EXPECT_EQ(printedTexts(*form), QStringLiteral("2.0000 2.0000 3.0000 3.0000 4.0000 6.0000"));
    // The apex lies on all four edges of the top; the press grabs the left and bottom first.
    const int apexX = form->ridgeLeft, apexY = form->ridgeTop;
    EXPECT_EQ(form->ridgeRight, apexX);
    QWidget* picture = form->RoofPicture;
    const QPoint apex(int(std::lround(apexX / kTwipsPerPx)), int(std::lround(apexY / kTwipsPerPx)));
    QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, apex);
    EXPECT_EQ(form->grab[0], 1);
    EXPECT_EQ(form->grab[2], 1);
    // One eighth of the drawn width to the left: the top becomes 1.5 m wide.
    const double eighth = form->roof.widthPx / 8.0 / kTwipsPerPx;
    // The top stays centred, so moving its left edge by an eighth of the width moves the right one
    // as far the other way: 2/8 of 6 m is 1.5 m. The mouse has whole pixels only, which is why the
    // comparison below allows two pixels' worth of metres.
    QTest::mouseMove(picture, apex - QPoint(int(std::lround(eighth)), 0));
    EXPECT_TRUE(waitUntil([&] { return form->parameter().topWidthRatio > 0; }));
    QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier,
                        apex - QPoint(int(std::lround(eighth)), 0));
    EXPECT_NEAR(form->parameter().topWidthRatio * 6, 1.5,
                6.0 * 2 / (form->roof.widthPx / kTwipsPerPx));
    // Typing a depth beyond the roof gives the range message and the roof's depth.
    BoxRecorder boxes;
    type(form->ParamText[1], QStringLiteral("5"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(form->ParamText[1]->text(), QStringLiteral("4.0000"));
    // Typed values replace what the drag left, so that the engine can be checked for exact
    // fractions: 1.5 of 6 is 0.25.
    type(form->ParamText[1], QStringLiteral("0"));
    type(form->ParamText[0], QStringLiteral("1.5"));
    // Escape leaves the dialog open.
    QTest::keyClick(form->ParamText[0], Qt::Key_Escape);
    // Sent to the dialog itself as well as to the box, since a key may be taken by the box before
    // it reaches the dialog.
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_EQ(Mdl_OpenShapeForm(), form);
    EXPECT_TRUE(form->isVisible());
    click(form->OKCmd);
    int32_t kind = -1, direction = -1;
    float w = 0, h = 0, t = 0;
    Qvi_GetRoofParameter(model_, shape, &kind, &w, &h, &t, &direction);
    EXPECT_EQ(kind, 0);
    EXPECT_FLOAT_EQ(w, 0.25f);
    EXPECT_FLOAT_EQ(h, 0);
    EXPECT_FLOAT_EQ(t, 0.05f);

    // A gable with direction 1 moves the ridge band: W enabled, H disabled, thickness × width.
    select(shape);
    form = ctrlE<Mdl_RoofForm>();
    ASSERT_NE(form, nullptr);
    // With direction 0 the gable's ridge band can be changed in depth alone; ticking the direction
    // swaps which of the two boxes is enabled. The thickness of 0.05 is then shown against the
    // width, 0.05 × 6 = 0.3, where the depth of 4 would give 0.2.
    form->TypeCombo->setCurrentIndex(1);
    EXPECT_FALSE(form->ParamText[0]->isEnabled());
    EXPECT_TRUE(form->ParamText[1]->isEnabled());
    click(form->DirCheck);
    EXPECT_TRUE(form->ParamText[0]->isEnabled());
    EXPECT_FALSE(form->ParamText[1]->isEnabled());
    EXPECT_EQ(form->ParamText[2]->text(), QStringLiteral("0.3000"));
    // Pressing away from the band's edges and dragging changes nothing.
    click(form->DirCheck);
    // Taken after the second click on the direction box, so the band is back at direction 0 when
    // the drag starts.
    const RoofParameter gable = form->parameter();
    const QPoint side(int(std::lround((form->roof.left + 60) / kTwipsPerPx)),
                      int(std::lround((form->roof.top + 60) / kTwipsPerPx)));
    // The picture pointer is set again because the earlier one belonged to the dialog that OK
    // closed.
    QTest::mousePress(picture = form->RoofPicture, Qt::LeftButton, Qt::NoModifier, side);
    QTest::mouseMove(picture, side + QPoint(20, 0));
    QTest::qWait(50);
    QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, side + QPoint(20, 0));
    EXPECT_FLOAT_EQ(form->parameter().topWidthRatio, gable.topWidthRatio);
    EXPECT_FLOAT_EQ(form->parameter().topDepthRatio, gable.topDepthRatio);
}

TEST(RoofRules, TheGableThicknessRule) {
    RoofParameter p;
    p.thicknessRatio = 0.6f;
    p.topDepthRatio = 0.2f;
    chooseRoofType(p, 1);
    EXPECT_EQ(p.roofType, 1);
    // A thickness over half of what the top leaves free is cut to a quarter of it: 0.6 is more
    // than (1 - 0.2) / 2 = 0.4, so it becomes 0.2.
    EXPECT_FLOAT_EQ(p.thicknessRatio, 0.2f); // (1 - 0.2) / 4
    p.direction = 1;
    p.topWidthRatio = 0.5f;
    applyRoofThicknessRule(p);
    EXPECT_FLOAT_EQ(p.thicknessRatio, 0.2f); // within (1 - 0.5) / 2
    p.topWidthRatio = 0.8f;
    applyRoofThicknessRule(p);
    // With direction 1 the top's width counts instead of its depth. At 0.8 the limit is (1 - 0.8)
    // / 2 = 0.1; the 0.2 exceeds it and drops to 0.2 / 4 = 0.05.
    EXPECT_FLOAT_EQ(p.thicknessRatio, 0.05f);
    p = {};
    p.topWidthRatio = 1.5f;
    chooseRoofType(p, 1);
    // Choosing a type also brings the top back to at most the full width of the roof.
    EXPECT_FLOAT_EQ(p.topWidthRatio, 1);
    // The figures are distances as for the wall. Moving the right edge outwards by 0.5 cannot
    // widen a top of 1, and moving the left edge inwards by 2 stops at 0 instead of turning the
    // width negative.
    dragRoofTop(p, {0, 1, 0, 0}, 0.5f, 0);
    EXPECT_FLOAT_EQ(p.topWidthRatio, 1);
    dragRoofTop(p, {1, 0, 0, 0}, 2.0f, 0);
    EXPECT_FLOAT_EQ(p.topWidthRatio, 0);
}

} // namespace
