// The dialogs of the shapes built from a profile (solid of revolution, extrusion) and of the
// polyhedron, on the real main window over the real engine: the shape selected, the dialog
// opened with Ctrl+E or "形状編集／配置(&E)...", its controls typed into and clicked, the profile
// edited in the real profile editor, and the engine's parameters read back.
#include "modellertest.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/numberformat.h"
#include "mainwindow/mainwindow.h"
#include "settings/qvregistclass.h"
#include "shapes/editform.h"
#include "shapes/extrudeform.h"
#include "shapes/polyhedronform.h"
#include "shapes/profileoutline.h"
#include "shapes/revolveform.h"
#include "shapes/selection.h"
#include "shapes/shapeforms.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace modellertest;

// Found by the comparisons of the engine's own point type.
bool operator==(const ProfilePoint& a, const ProfilePoint& b) {
    // The comparison is exact, since values read back from the engine are expected to match bit
    // for bit. The operator has to stay outside the unnamed namespace: std::vector's own
    // comparison finds it only through the namespace of ProfilePoint.
    return a.x == b.x && a.y == b.y;
}

namespace {

const QString kRangeTitle = QStringLiteral("入力値範囲オーバー");

// What the engine holds for a revolve (6) or extrusion (7); the revolve's own values besides.
struct Profile {
    // Points and flags run in parallel, one flag for each point.
    std::vector<ProfilePoint> points;
    std::vector<int32_t> flags;
    int32_t section = -1;
    // These four values are filled for type 6 only; for an extrusion they keep their zeros.
    int32_t segments = 0, smoothing = 0;
    float start = 0, end = 0;
};

// Profiles are alike by their points, flags and section switch.
bool operator==(const Profile& a, const Profile& b) {
    // Segments, smoothing and angles are left out, so a test that cares about them has to compare
    // them separately.
    return a.points == b.points && a.flags == b.flags && a.section == b.section;
}

// Reading takes two calls: the first asks for the number of points so that the vectors can be
// sized, the second fills them. Type 6 goes to the revolve functions and anything else to the
// extrusion ones.
Profile engineProfile(int32_t model, int32_t shape, int32_t type) {
    int32_t count = 0;
    if (type == 6)
        Qvi_GetRevolvePointNum(model, shape, &count);
    else
        Qvi_GetPullPointNum(model, shape, &count);
    Profile p;
    p.points.resize(count);
    p.flags.resize(count);
    // The arrays hold no storage of their own but point into the vectors, so the vectors must not
    // be resized between here and the engine call that fills them.
    QvSafeArray points{sizeof(ProfilePoint), 0, uint32_t(count), p.points.data()};
    QvSafeArray flags{sizeof(int32_t), 0, uint32_t(count), p.flags.data()};
    if (type == 6)
        Qvi_GetRevolveParameter(model, shape, &p.segments, &p.start, &p.end, &p.smoothing,
                                &p.section, count, &points, &flags);
    else
        Qvi_GetPullParameter(model, shape, &p.section, count, &points, &flags);
    return p;
}

Profile revolveValues(int32_t model, int32_t shape) {
    return engineProfile(model, shape, 6);
}

// Each test gets a new main window and a new model, but the state that the window and dialogs
// share is global. SetUp therefore puts it in a known state before the window is built, and
// TearDown puts it back for the next test.
class FreeformDialogsTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        // A failed ASSERT here skips the test body, but TearDown still runs, so TearDown has to
        // cope with a window that was never made.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Settings saved by an earlier run must go before the window is built. If there is no such
        // file the call merely fails, and its result is not needed.
        std::remove(userRootFile().c_str());
        setMachineRoot("");
        productSettings() = QvRegistClass();
        Qvi_RegSetDefaultRoot(1);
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
        // Qt matches shortcuts such as Ctrl+E against the active window only, so no test may start
        // before the window manager has activated this one.
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        // The unit is set first and the global length format and step are then taken for the same
        // unit, so that the engine and the dialogs agree.
        ASSERT_EQ(Qvi_SetUnit(2), 0);
        lengthFormatOf(2, LengthFormat, LengthStep);
        model_ = Qvi_CreateModel();
        Qvi_AddModel(0, model_);
    }
    void TearDown() override {
        // With no dialog open the pointer is null and the delete does nothing, so tests may end
        // with the dialog open or closed.
        delete Mdl_OpenShapeForm();
        // Objects waiting for deleteLater are destroyed now, while the main window they may belong
        // to still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window_.reset();
        SelectionState = {};
        CurrentLayerPart = 0;
        InteractionMode = UiMode::Viewing;
        OpenShapeDialog = -1;
        ShapeModelExisted = 1;
    }

    // A shape of the type in the root's model, selected as a pick selects it.
    int32_t selectedShape(int32_t type) {
        const int32_t shape = Qvi_CreateShape(model_, type);
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // that returns one.
        EXPECT_GE(shape, 0);
        Vector3 location{1, 2, 3}, rotation{}, size{2, 2, 2};
        Qvi_SetShapeOffset(model_, shape, &location, &rotation, &size);
        // The old selection is dropped before the new one is written; in the other order it would
        // take the new one with it.
        Mdl_DeselectAll();
        SelectionState.model = model_;
        SelectionState.shape = shape;
        SelectionState.shapeType = int16_t(Qvi_GetShapeType(model_, shape));
        Qvi_SelectShape(model_, shape);
        Qvb_ApplyUiState(UiMode::ShapeSelected);
        return shape;
    }

    // The dialog that Ctrl+E, or the menu item, opened on the main window; active.
    template <typename Form> Form* openDialog(bool byMenu = false) {
        // Opening the menu item or pressing the key returns at once, with the dialog already
        // registered as the open form, so it can be fetched straight afterwards. The result is
        // null if no dialog opened or if it is of another kind, and callers must check for that
        // before using it.
        window_->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        if (byMenu) {
            QAction* item = nullptr;
            for (QAction* action : window_->findChildren<QAction*>())
                if (action->text() == QStringLiteral("形状編集／配置(&E)..."))
                    item = action;
            EXPECT_NE(item, nullptr);
            if (item)
                item->trigger();
        } else {
            QTest::keyClick(window_.get(), Qt::Key_E, Qt::ControlModifier);
        }
        auto* form = dynamic_cast<Form*>(Mdl_OpenShapeForm());
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return form->isVisible(); }));
        form->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return form->isActiveWindow(); }));
        return form;
    }

    // Selecting everything first makes the typed text replace the old. The closing key matters:
    // Tab commits by leaving the box, Return commits while the focus is in it, and the angle boxes
    // treat the two differently.
    static void type(QLineEdit* box, const QString& text, bool enter = false) {
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, enter ? Qt::Key_Return : Qt::Key_Tab);
    }
    static void click(QAbstractButton* button) {
        // Check boxes and radio buttons react only over their mark and label, and the middle of a
        // wide one may be empty, so the click goes to the mark at the left edge. Push buttons are
        // clicked in the middle, checkable or not.
        if (button->isCheckable() && !qobject_cast<QPushButton*>(button))
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                              QPoint(6, button->height() / 2));
        else
            QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<MainWindow> window_;
    int32_t model_ = -1;
};

// ---- The profile picture --------------------------------------------------------------------

TEST(ProfilePictureScale, TheHalfExtentIsSixFifthsOfTheLargestCoordinate) {
    // The half extent is 1.2 times the largest absolute coordinate among the first count points:
    // -2 gives 2.4, and the unused (9, 9) must not raise 0.6 to 10.8. If that largest value is 0,
    // or there are no points, 1 takes its place, so the scale never divides by zero.
    struct Case {
        const char* what;
        std::vector<ProfilePoint> points;
        int32_t count;
        float half;
    };
    const Case cases[] = {
        {"largest 0.5", {{0.5f, 0.5f}, {0.5f, -0.5f}}, 2, 0.6f},
        {"negative x counts by its size", {{-2, 0.1f}, {0, 0}}, 2, 2.4f},
        {"y larger than x", {{0.1f, 0}, {0.2f, -3}}, 2, 3.6f},
        {"only the points in use", {{0.5f, 0}, {9, 9}}, 1, 0.6f},
        {"every point at the origin", {{0, 0}, {0, 0}, {0, 0}}, 3, 1.2f},
        {"no points", {}, 0, 1.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(profileHalfExtent(c.points, c.count), c.half);
    }
}

// ---- Solid of revolution --------------------------------------------------------------------

TEST_F(FreeformDialogsTest, TheRevolveDialogChecksItsCountAndAnglesAndDrawsTheProfile) {
    const int32_t shape = selectedShape(6);
    // Read before the dialog opens, these values are the reference for everything that Restore and
    // Cancel have to bring back.
    const Profile opened = revolveValues(model_, shape);
    auto* form = openDialog<Mdl_RevolveForm>(true);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("回転体パラメータ設定"));
    EXPECT_EQ(OpenShapeDialog, 6);
    EXPECT_EQ(form->range.count->text(), QString::number(opened.segments));
    EXPECT_EQ(form->range.rotate[1]->text(), QStringLiteral("360.00"));
    EXPECT_EQ(form->profile.EditCmd->text(), QStringLiteral("断面編集"));

    // The engine's first profile runs from (0.5, 0.5) to (0.5, -0.5): a square of ±0.6.
    ProfileOutlinePicture* picture = form->profile.FormPicture;
    EXPECT_FLOAT_EQ(picture->halfExtent(), 0.6f);
    // This refers to the picture's live image and not to a copy, so the same name shows the effect
    // of the second drawing below.
    const QImage& image = picture->image();
    const QTransform t = picture->transform();
    // The outline runs down x = 0.5 from 0.5 to -0.5, so (0.5, 0.1) lies on it away from its ends,
    // (0, 0.3) lies on the axis only, and (-0.3, 0.3) on neither.
    const QPoint onOutline = t.map(QPointF(0.5, 0.1)).toPoint();
    const QPoint onAxis = t.map(QPointF(0, 0.3)).toPoint();
    const QPoint blank = t.map(QPointF(-0.3, 0.3)).toPoint();
    // The transform turns Y over: the profile's upper left, (-0.6, 0.6), is pixel (0, 0), and its
    // lower right is the far corner of the image.
    EXPECT_EQ(t.map(QPointF(-0.6, 0.6)).toPoint(), QPoint(0, 0));
    EXPECT_EQ(t.map(QPointF(0.6, -0.6)).toPoint(), QPoint(image.width(), image.height()));
    EXPECT_EQ(image.pixel(onOutline), ProfileOutlinePicture::kOutlineColour);
    EXPECT_EQ(image.pixel(onAxis), ProfileOutlinePicture::kAxisColour);
    EXPECT_EQ(image.pixel(blank), qRgb(255, 255, 255));
    // Not-xor: the outline drawn a second time is gone.
    picture->Mdl_WriteForm();
    EXPECT_EQ(image.pixel(onOutline), qRgb(255, 255, 255));
    // A full repaint starts from an empty picture, so the outline appears again however often it
    // was drawn before.
    picture->repaintProfile();
    EXPECT_EQ(picture->image().pixel(onOutline), ProfileOutlinePicture::kOutlineColour);

    struct Typed {
        const char* text;
        // The text left in the box after the entry; a null message means that no box may appear.
        const char* kept;
        const char* message;
    };
    // The rows build on one another. A number outside the range goes to the nearer limit, while
    // text that is no number brings back the last good value, here the 80 left by the row before.
    // The 12 of the last row is what Preview sends later.
    const Typed counts[] = {
        {"1", "2", "入力値は 2～80 の範囲で指定してください"},
        {"81", "80", "入力値は 2～80 の範囲で指定してください"},
        {"abc", "80", " 2～80 の範囲で数値を入力してください"},
        {"12", "12", nullptr},
    };
    for (const Typed& c : counts) {
        SCOPED_TRACE(c.text);
        BoxRecorder boxes;
        type(form->range.count, QString::fromUtf8(c.text));
        EXPECT_EQ(form->range.count->text(), QString::fromUtf8(c.kept));
        ASSERT_EQ(boxes.boxes.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(boxes.boxes[0].title, kRangeTitle);
        }
    }
    {
        // An end angle of 400 confirmed with Enter is held at 360.
        BoxRecorder boxes;
        type(form->range.rotate[1], QStringLiteral("400"), true);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text,
                  QStringLiteral("入力値は -360～360 の範囲で指定してください"));
        EXPECT_EQ(form->range.rotate[1]->text(), QStringLiteral("360.00"));
    }
    {
        // Leaving an angle box only normalises the pair: no range check before the next reading.
        BoxRecorder boxes;
        // The angle wraps, 370 - 360 = 10, where the 400 confirmed with Enter above was cut off at
        // 360.
        type(form->range.rotate[1], QStringLiteral("370"));
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(form->range.rotate[1]->text(), QStringLiteral("10.00"));
    }
    type(form->range.rotate[1], QStringLiteral("180"));
    // Smoothing is 0 or 1 and serves as the index of its radio button, so 1 minus it is the other
    // choice whatever the engine's default.
    ASSERT_TRUE(form->RevolveSmoothingOption[opened.smoothing]->isChecked());
    click(form->RevolveSmoothingOption[1 - opened.smoothing]);
    click(form->sectType.option[1]);
    // Nothing reaches the engine before Preview.
    EXPECT_EQ(revolveValues(model_, shape).segments, opened.segments);
    click(form->PreviewCmd);
    Profile previewed = revolveValues(model_, shape);
    EXPECT_EQ(previewed.segments, 12);
    EXPECT_FLOAT_EQ(previewed.end, 180);
    EXPECT_EQ(previewed.smoothing, 1 - opened.smoothing);
    EXPECT_EQ(previewed.section, 1);

    // Restore gives the controls the opening values and writes nothing.
    click(form->RestoreCmd);
    EXPECT_EQ(form->range.count->text(), QString::number(opened.segments));
    EXPECT_TRUE(form->RevolveSmoothingOption[opened.smoothing]->isChecked());
    EXPECT_TRUE(form->sectType.option[0]->isChecked());
    EXPECT_EQ(revolveValues(model_, shape).segments, 12);

    // An open profile is not closed: nothing joins its last point to its first.
    ProfilePoints = {{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.3f, -0.5f}};
    // Points, flags and count are separate globals that the picture reads together, so a test that
    // replaces one must replace all three before repainting.
    ProfileFlags.assign(3, 0);
    ProfileCount = 3;
    picture->repaintProfile();
    const QTransform open = picture->transform();
    // The last edge runs from x = 0.5 to x = -0.3 at y = -0.5, and its middle is x = 0.1.
    EXPECT_EQ(picture->image().pixel(open.map(QPointF(0.1, -0.5)).toPoint()),
              ProfileOutlinePicture::kOutlineColour);
    // A closing line from (-0.3, -0.5) to (0.5, 0.5) would pass through (-0.1, -0.25), a quarter
    // of the way along; that pixel has to stay white.
    EXPECT_EQ(picture->image().pixel(open.map(QPointF(-0.1, -0.25)).toPoint()),
              qRgb(255, 255, 255));

    // A profile with every point at the origin is drawn on the unit square.
    ProfilePoints.assign(3, ProfilePoint{0, 0});
    ProfileFlags.assign(3, 0);
    ProfileCount = 3;
    picture->repaintProfile();
    EXPECT_FLOAT_EQ(picture->halfExtent(), 1.2f);
    EXPECT_EQ(picture->image().pixel(picture->transform().map(QPointF(0, 0.6)).toPoint()),
              ProfileOutlinePicture::kAxisColour);
    // Preview has already written 12 segments, the other smoothing and an end of 180 to the
    // engine, so Cancel has to write the opening values back and cannot merely close.
    click(form->CancelCmd);
    EXPECT_EQ(OpenShapeDialog, -1);
    const Profile cancelled = revolveValues(model_, shape);
    EXPECT_EQ(cancelled.segments, opened.segments);
    EXPECT_EQ(cancelled.smoothing, opened.smoothing);
    EXPECT_FLOAT_EQ(cancelled.end, opened.end);
}

// The profile editor opened from "断面編集" works on the dialog's profile: its OK hands the
// edited profile back without writing it, Preview sends it, Cancel gives back the opening one.
TEST_F(FreeformDialogsTest, CancelAfterTheEditorsOkAndAPreviewGivesTheEngineTheOpeningProfile) {
    struct Case {
        int32_t type;
    };
    for (const Case c : {Case{6}, Case{7}}) {
        SCOPED_TRACE(c.type);
        const int32_t shape = selectedShape(c.type);
        const Profile opened = engineProfile(model_, shape, c.type);
        ASSERT_GE(opened.points.size(), 2u);
        // Zero for an extrusion matches the default of Profile::segments, so the comparison at the
        // end of the loop holds for both types.
        const int32_t openedSegments = c.type == 6 ? revolveValues(model_, shape).segments : 0;
        // The base class carries the Preview and Cancel buttons, so the steps below can be the
        // same for both dialogs.
        ShapeDialogFrame* form = c.type == 6
                                     ? static_cast<ShapeDialogFrame*>(openDialog<Mdl_RevolveForm>())
                                     : openDialog<Mdl_PullForm>();
        ASSERT_NE(form, nullptr);
        const ProfileControls& controls = c.type == 6 ? static_cast<Mdl_RevolveForm*>(form)->profile
                                                      : static_cast<Mdl_PullForm*>(form)->profile;
        // The editor's Preview takes the kind's other values from the controls as they stand.
        if (c.type == 6)
            type(static_cast<Mdl_RevolveForm*>(form)->range.count, QStringLiteral("24"));
        else
            click(static_cast<Mdl_PullForm*>(form)->sectType.option[1]);
        bool hiddenWhileEditing = false;
        bool edited = false;
        Profile editorPreview;
        int32_t editorSegments = 0;
        // The handler must be registered before the click that opens the editor, because that
        // click does not return until the modal editor has closed. The handler only records what
        // it sees in the locals above, and the checks follow after the click.
        whenModal<Mdl_EditForm>([&](Mdl_EditForm* editor) {
            hiddenWhileEditing = !form->isVisible();
            auto* x = editor->findChild<QLineEdit*>(QStringLiteral("PointText(1)"));
            auto* preview = editor->findChild<QPushButton*>(QStringLiteral("PreviewCmd"));
            auto* ok = editor->findChild<QPushButton*>(QStringLiteral("OKCmd"));
            // If a control is missing the editor is closed, as the click that opened it would
            // otherwise never return. The flag for the edit then stays false and the test fails
            // there.
            if (!x || !preview || !ok) {
                editor->close();
                return;
            }
            x->setText(QStringLiteral("0.8"));
            QTest::keyClick(x, Qt::Key_Return);
            edited = ProfilePoints[0].x == 0.8f;
            QTest::mouseClick(preview, Qt::LeftButton);
            editorPreview = engineProfile(model_, shape, c.type);
            if (c.type == 6)
                editorSegments = revolveValues(model_, shape).segments;
            // The editor's Preview is undone: only the dialog's own Preview is to count below.
            const Profile back = opened;
            // The engine's arrays take pointers to writable memory, so the constant opening
            // profile is copied first.
            std::vector<ProfilePoint> p = back.points;
            std::vector<int32_t> f = back.flags;
            QvSafeArray points{sizeof(ProfilePoint), 0, uint32_t(p.size()), p.data()};
            QvSafeArray flags{sizeof(int32_t), 0, uint32_t(f.size()), f.data()};
            if (c.type == 6) {
                // The other values are read back and written unchanged, so only the profile and
                // section are undone. The engine keeps the 24 segments, which the dialog's Cancel
                // has to put right later.
                const Profile v = revolveValues(model_, shape);
                float start = v.start, end = v.end;
                Qvi_SetRevolveParameter(model_, shape, v.segments, &start, &end, v.smoothing,
                                        opened.section, int32_t(p.size()), &points, &flags);
            } else {
                Qvi_SetPullParameter(model_, shape, opened.section, int32_t(p.size()), &points,
                                     &flags);
            }
            // Accepting the editor comes last, since it ends the modal loop in which this handler
            // runs.
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        click(controls.EditCmd);
        EXPECT_TRUE(hiddenWhileEditing);
        EXPECT_TRUE(edited);
        // This stops the test before points[0] is read if the handler gave up early and left the
        // preview empty.
        ASSERT_EQ(editorPreview.points.size(), opened.points.size());
        EXPECT_FLOAT_EQ(editorPreview.points[0].x, 0.8f);
        if (c.type == 6) {
            // The dialog's own Preview has not been pressed yet, so the 24, or section 1 for an
            // extrusion, can only have come from its controls.
            EXPECT_EQ(editorSegments, 24);
        } else {
            EXPECT_EQ(editorPreview.section, 1);
        }
        EXPECT_TRUE(waitUntil([&] { return form->isVisible(); }));
        EXPECT_FLOAT_EQ(ProfilePoints[0].x, 0.8f);
        // The editor's OK leaves the engine as it was; the picture shows the new profile.
        EXPECT_EQ(engineProfile(model_, shape, c.type), opened);
        // The largest coordinate is now 0.8, so the half extent becomes 0.8 * 1.2 = 0.96. It is
        // polled because the picture may be repainted a little after the dialog is shown again.
        EXPECT_TRUE(waitUntil(
            [&] { return std::fabs(controls.FormPicture->halfExtent() - 0.96f) < 1e-6f; }));

        click(form->PreviewCmd);
        const Profile previewed = engineProfile(model_, shape, c.type);
        ASSERT_EQ(previewed.points.size(), opened.points.size());
        EXPECT_FLOAT_EQ(previewed.points[0].x, 0.8f);
        EXPECT_EQ(previewed.points[1], opened.points[1]);

        click(form->CancelCmd);
        EXPECT_EQ(Mdl_OpenShapeForm(), nullptr);
        EXPECT_EQ(OpenShapeDialog, -1);
        EXPECT_EQ(engineProfile(model_, shape, c.type), opened);
        // The comparison of profiles ignores the segments, so they are checked separately.
        EXPECT_EQ(engineProfile(model_, shape, c.type).segments, openedSegments);
        // Cancel also has to restore the global working profile, which still held the edited 0.8.
        EXPECT_EQ(ProfileCount, int32_t(opened.points.size()));
        EXPECT_FLOAT_EQ(ProfilePoints[0].x, opened.points[0].x);
    }
}

// The profile editor's tool bar shows a picture for each command, no two alike, and no key
// names as text: a button without a tool tip of its own shows none.
TEST_F(FreeformDialogsTest, TheProfileEditorsToolBarShowsPicturesOfItsCommands) {
    selectedShape(6);
    auto* form = openDialog<Mdl_RevolveForm>();
    ASSERT_NE(form, nullptr);
    struct Seen {
        QString key, toolTip;
        QImage picture;
        bool textShown = true;
    };
    std::vector<Seen> seen;
    QImage bar;
    // Everything is copied out of the tool bar while the editor is open, because its widgets
    // cannot be relied on once it has closed. The checks run on the copies.
    whenModal<Mdl_EditForm>([&](Mdl_EditForm* editor) {
        waitUntil([&] { return editor->isVisible(); });
        auto* toolbar = editor->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        if (toolbar) {
            bar = toolbar->grab().toImage();
            for (QAction* action : toolbar->actions()) {
                // Separators are actions too but have no QToolButton, so the cast leaves them out.
                auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
                if (!button)
                    continue;
                Seen one;
                one.key = action->objectName();
                one.toolTip = button->toolTip();
                one.picture =
                    action->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
                // A Qt tool button without an icon falls back to its text even in the icon-only
                // style, so both conditions count as text.
                one.textShown =
                    button->toolButtonStyle() != Qt::ToolButtonIconOnly || action->icon().isNull();
                seen.push_back(one);
            }
        }
        editor->findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
    });
    click(form->profile.EditCmd);
    ASSERT_EQ(seen.size(), 18u);
    ASSERT_FALSE(bar.isNull());
    const std::map<std::string, const char*> tips = {{"AddMode", "追加モード"},
                                                     {"SelMode", "選択モード"},
                                                     {"AllSelect", "全て選択"},
                                                     {"UnAllSelect", "全て選択解除"},
                                                     {"mirrorCopy", "鏡面コピー"},
                                                     {"SmoothOn", "スムーズ設定"},
                                                     {"SmoothOff", "スムーズ解除"},
                                                     {"SnapGrid", "グリッドに合わせる"},
                                                     {"Magni", "拡大"},
                                                     {"Reduce", "縮小"},
                                                     {"ViewAll", "全体表示"}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Seen& one = seen[i];
        SCOPED_TRACE(one.key.toStdString());
        EXPECT_FALSE(one.textShown);
        const auto tip = tips.find(one.key.toStdString());
        // Qt takes an action's text as its tool tip when none is set, so for a key that is not in
        // the table an empty tip has to be demanded explicitly.
        EXPECT_EQ(one.toolTip, tip == tips.end() ? QString() : QString::fromUtf8(tip->second));
        ASSERT_EQ(one.picture.size(), QSize(16, 16));
        // Counts the pixels that are not fully transparent; more than 24 of the 256 must be drawn.
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                drawn += qAlpha(one.picture.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 24) << "a picture, not a blank";
        // Comparing with the earlier pictures only covers each pair once.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(one.picture, seen[j].picture) << "the same as " << seen[j].key.toStdString();
    }
}

// ---- Extrusion ------------------------------------------------------------------------------

TEST_F(FreeformDialogsTest, TheExtrusionsSectionReachesTheEngineWithPreviewAndRestoreTakesItBack) {
    const int32_t shape = selectedShape(7);
    const Profile opened = engineProfile(model_, shape, 7);
    // The test switches the section from 0 to 1, so it would prove nothing if the engine began
    // with 1.
    ASSERT_EQ(opened.section, 0);
    auto* form = openDialog<Mdl_PullForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("押し出しパラメータ設定"));
    EXPECT_EQ(OpenShapeDialog, 7);
    EXPECT_TRUE(form->sectType.option[0]->isChecked());
    EXPECT_FLOAT_EQ(form->profile.FormPicture->halfExtent(), 0.6f);

    click(form->sectType.option[1]);
    EXPECT_EQ(engineProfile(model_, shape, 7).section, 0);
    click(form->PreviewCmd);
    // Comparing with the whole opening profile, changed in its section alone, also shows that
    // Preview left points and flags untouched.
    Profile expected = opened;
    expected.section = 1;
    EXPECT_EQ(engineProfile(model_, shape, 7), expected);

    click(form->RestoreCmd);
    EXPECT_TRUE(form->sectType.option[0]->isChecked());
    EXPECT_EQ(engineProfile(model_, shape, 7).section, 1);
    // Restore has put the control back to 0, so 1 must be chosen again or OK would send the 0.
    click(form->sectType.option[1]);
    click(form->OKCmd);
    EXPECT_EQ(OpenShapeDialog, -1);
    EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
    EXPECT_EQ(engineProfile(model_, shape, 7), expected);
}

// ---- Polyhedron -----------------------------------------------------------------------------

TEST_F(FreeformDialogsTest, ThePolyhedronsSwitchesPreviewRestoreAndCancel) {
    const int32_t shape = selectedShape(0);
    auto engine = [&] {
        // -1 is neither on nor off, so a value the engine did not fill in cannot pass for a real
        // setting.
        int32_t smooth = -1, back = -1;
        Qvi_GetPolygonParameter(model_, shape, &smooth, &back);
        return std::pair{smooth, back};
    };
    const auto opened = engine();
    auto* form = openDialog<Mdl_PolygonForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("多面体パラメータ設定"));
    EXPECT_EQ(OpenShapeDialog, 0);
    EXPECT_EQ(form->SmoothSwitch->text(), QStringLiteral("スムーズ化"));
    EXPECT_EQ(form->BackcullingSwitch->text(), QStringLiteral("裏向き面を表示しない"));
    EXPECT_EQ(form->SmoothSwitch->isChecked(), opened.first == 1);
    EXPECT_EQ(form->BackcullingSwitch->isChecked(), opened.second == 1);

    struct Step {
        const char* what;
        QCheckBox* tick; // null: no tick
        QPushButton* button;
        std::pair<int32_t, int32_t> engine;
        bool smoothTicked, backTicked;
    };
    const int32_t s0 = opened.first, b0 = opened.second;
    // The steps run on from each other. If both switches begin as smooth 0 and back 1, the engine
    // holds (1, 1), then still (1, 1) after Restore, and then (0, 0): the last Preview sends both
    // boxes, so it also writes back the smoothing that Restore had changed only in the dialog.
    const Step steps[] = {
        {"smooth, Preview", form->SmoothSwitch, form->PreviewCmd, {1 - s0, b0}, !s0, bool(b0)},
        {"Restore writes nothing", nullptr, form->RestoreCmd, {1 - s0, b0}, bool(s0), bool(b0)},
        {"back faces, Preview",
         form->BackcullingSwitch,
         form->PreviewCmd,
         {s0, 1 - b0},
         bool(s0),
         !b0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.tick)
            click(step.tick);
        click(step.button);
        EXPECT_EQ(engine(), step.engine);
        EXPECT_EQ(form->SmoothSwitch->isChecked(), step.smoothTicked);
        EXPECT_EQ(form->BackcullingSwitch->isChecked(), step.backTicked);
    }
    // The last Preview left the back face switch reversed in the engine, so the opening pair can
    // return only if Cancel writes it.
    click(form->CancelCmd);
    EXPECT_EQ(Mdl_OpenShapeForm(), nullptr);
    EXPECT_EQ(OpenShapeDialog, -1);
    EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
    EXPECT_EQ(engine(), opened);
    EXPECT_EQ(SelectionState.shape, shape);
}

} // namespace
