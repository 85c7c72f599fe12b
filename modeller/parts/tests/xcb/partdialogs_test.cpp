// The part dialogs as the user reaches them: the placement dialog with its switches and the
// wizard re-edit, the new-part and origin dialogs, the part picker and the hierarchy option
// dialogs, the attribute dialog and the attribute totals in text, CSV and a workbook, on the
// real main window over the real engine with a private registry and temporary folder.
#include "modellertest.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/numberformat.h"
#include "common/wizardlists.h"
#include "mainwindow/handover.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/viewcommands.h"
#include "parts/attrform.h"
#include "parts/attrtotals.h"
#include "parts/layerlist.h"
#include "parts/levitemform.h"
#include "parts/levnameform.h"
#include "parts/nameform.h"
#include "parts/partpicker.h"
#include "parts/prtallocateform.h"
#include "settings/qvregistclass.h"
#include "shapes/selection.h"
#include "shapes/wallfit.h"
#include "surfacewindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace modellertest;

namespace {

// The path comes from a macro set by the build. The wizard tests register this program as the
// wizard that the application starts.
const QString kExchangeProgram = QStringLiteral(QV_TEST_EXCHANGE_PROGRAM);

// Searches the whole widget tree by object name. A missing widget is reported but null is still
// returned, so a caller that uses the result directly stops at that point.
template <typename T> T* child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// QPushButton::click does nothing on a disabled button, so the enabled state is asserted first.
// The assertion leaves only this helper; the calling test runs on. A click made this way does not
// move the keyboard focus either.
void click(QWidget* parent, const char* button) {
    if (auto* b = child<QPushButton>(parent, button)) {
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
    }
}

// Replaces the box's text as typing does: every character goes through the box's validator.
void type(QLineEdit* box, const QString& text) {
    // Taking the focus makes the box that had it before lose it, which in the placement dialog
    // reads every box into the selection.
    box->setFocus();
    box->selectAll();
    // Delete removes the selected text, so typing an empty string leaves an empty box.
    QTest::keyClick(box, Qt::Key_Delete);
    // Each character is sent as the text of a key event without a key code, because Japanese
    // characters have no key of their own.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Runs act on the next modal dialog once it is up; act closes it.
void onNextModal(std::function<void(QDialog*)> act) {
    // Must be called before the step that opens the dialog: a modal dialog blocks the test in its
    // own event loop, and only this timer still runs there. The timer lives on the heap because
    // this function returns long before it fires.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before act runs, since act may open another modal dialog whose event loop would
        // otherwise fire this timer again.
        poll->stop();
        poll->deleteLater();
        act(dialog);
        // A dialog that act left open is dismissed, so a failed step cannot hang the test in the
        // modal loop.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

// A file that cannot be opened gives the same empty result as an empty file. A test comparing two
// files should therefore check first that the expected one is not empty.
std::string fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// The width counts engine bytes, not characters: 椅子 takes four bytes and gets 44 blanks in a field
// of 48. Longer text is cut at the width, even inside a two-byte character.
std::string padded(const QString& text, std::size_t width) {
    std::string bytes = toEngineText(text);
    bytes.resize(width, ' ');
    return bytes;
}

// An attribute record as the attribute dialog builds it.
std::string record(const QString& name, const QString& number, const QString& price,
                   const QString& remarks) {
    // The four fields start at bytes 0, 48, 96 and 112 and make 256 bytes together.
    return padded(name, 48) + padded(number, 48) + padded(price, 16) + padded(remarks, 144);
}

// Follows the part to its model and the model to its attribute. The two marker texts keep a
// missing model or attribute apart from an attribute whose text is empty.
std::string storedText(int32_t part, int32_t* include = nullptr) {
    const int32_t model = Qvi_GetPartsModelIndex(part);
    if (model < 0)
        return "<no model>";
    const int32_t attribute = Qvi_GetAttributeIndex(model);
    if (attribute < 0)
        return "<no attribute>";
    EngineString text;
    int32_t flag = 0;
    Qvi_GetAttribute(attribute, text.ref(), &flag);
    // The flag is handed out only when an attribute was found; otherwise the caller's variable
    // keeps its value.
    if (include)
        *include = flag;
    return text.bytes();
}

Vector3 partLocation(int32_t part) {
    Vector3 location{}, rotation{}, size{};
    Qvi_GetPartsOffset(part, &location, &rotation, &size);
    return location;
}

// The engine's size is a scale factor for each axis, not a length; the dialog multiplies it by the
// part's extent for display.
Vector3 partScale(int32_t part) {
    Vector3 location{}, rotation{}, size{};
    Qvi_GetPartsOffset(part, &location, &rotation, &size);
    return size;
}

class PartDialogsTest : public ::testing::Test {
public:
    // The application's state lives in globals that outlast a fixture, so each test starts by
    // resetting those that the part dialogs read or write, and only then builds the main window.
    void SetUp() override {
        app();
        // The tests send mouse and key events to real view windows and depend on window
        // activation, so a run on another platform plugin stops here.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        startAfresh();
        CurrentLayerPart = 0;
        SelectionState = {};
        SizeDragEnabled = 0;
        PartDialogKind = 0;
        WizardListLoaded = false;
        LevItemVisible.fill(0);
        server_ = std::make_unique<HandOverServer>();
        // The socket lies in the test's own temporary folder, so it cannot meet one belonging to a
        // running application.
        ASSERT_TRUE(server_->listen(QString::fromStdString(dir_.file("handover.sock"))));
        window_ = std::make_unique<MainWindow>(server_.get());
        window_->show();
        window_->activateWindow();
        // Keyboard focus needs an active window, and the window manager grants activation some
        // time after the request.
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        // The start panel read the lists at start-up; the tests register their own after it.
        WizardListLoaded = PluginListLoaded = false;
    }
    void TearDown() override {
        // Deleting a null pointer is harmless, so tests that closed the dialog need no special
        // case. Deletion sends no close event, so the cancel steps do not run. It comes before the
        // window because the dialog is parented to the main window.
        delete Prt_AllocateForm::current();
        // The window was given a bare pointer to the server, so it has to go first.
        window_.reset();
        server_.reset();
        SelectionState = {};
        CurrentLayerPart = 0;
        InteractionMode = UiMode::Viewing;
        PartDialogKind = 0;
        SizeDragEnabled = 0;
    }

    // A part under the root holding one box of the given size at the given place.
    int32_t boxPart(Vector3 at, Vector3 size) {
        // The placement given here belongs to the shape inside the part; the part's own offset is
        // left alone. The size becomes the part's extent, so a box 200 wide shows 200.0 in the
        // dialog at scale 1.
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        Qvi_AddModel(part, model);
        const int32_t shape = Qvi_CreateShape(model, 2);
        Vector3 rotation{};
        Qvi_SetShapeOffset(model, shape, &at, &rotation, &size);
        Qvi_FixShape(model, shape);
        return part;
    }

    // Sets the selection in the record, in the engine and in the menu state. All three are needed,
    // since the dialog works on SelectionState.parts while the menu command depends on the UI
    // mode.
    void select(int32_t part) {
        Mdl_DeselectAll();
        SelectionState.parts = part;
        Qvi_SelectParts(part);
        Qvb_ApplyUiState(UiMode::PartSelected);
    }

    // Opens the dialog by its menu command, so the menu's handling is tested along with it. The
    // result is null when nothing opened, which callers must assert before using it.
    Prt_AllocateForm* openPlacement(int32_t part) {
        select(part);
        window_->menuClick(QStringLiteral("AllocateMenu"));
        Prt_AllocateForm* form = Prt_AllocateForm::current();
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_TRUE(waitUntil([form] { return form->isVisible(); }));
        }
        return form;
    }

    // Declared first and so destroyed last, after the server and window that use files in the
    // folder.
    qvtest::TempDir dir_;
    std::unique_ptr<HandOverServer> server_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace

// ---- Placement dialog ---------------------------------------------------------------------

TEST_F(PartDialogsTest, PlacementPreviewRestoreThenCancelOrOk) {
    const struct {
        const char* what;
        const char* close; // the button pressed at the end, or Escape
        float expectedX;   // in the engine afterwards
    } cases[] = {
        {"Cancel after Preview and Restore gives the values read at opening", "CancelCmd", 1.0f},
        {"OK after Preview and Restore writes the restored values", "OKCmd", 1.0f},
        {"Escape presses Cancel", "Escape", 1.0f},
        {"the close box acts as Cancel", "frame", 1.0f},
    };
    // The cases share the steps up to Restore and differ only in how the dialog is closed. Every
    // ending expects x = 1: the cancel paths write the values read at opening, and OK writes the
    // restored boxes, which hold the same values.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t part = boxPart({0, 0, 0}, {200, 300, 400});
        Vector3 at{1, 2, 3}, rotation{}, scale{1, 1, 1};
        // The part is moved to x = 1 before the dialog opens, so the expected value differs from
        // the engine's default as well as from the previewed 50.
        Qvi_SetPartsOffset(part, &at, &rotation, &scale);
        SceneModified = 0;
        Prt_AllocateForm* form = openPlacement(part);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(PartDialogKind, 1);
        EXPECT_EQ(InteractionMode, UiMode::PartDialog);
        // The part was built without a wizard number, which keeps its button off. Restore is off
        // because nothing has been typed yet, although filling the boxes fired their change
        // signals.
        EXPECT_FALSE(child<QPushButton>(form, "WizardCmd")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(form, "RestoreCmd")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(form, "LocateText(0)")->text(), QStringLiteral("1.0"));
        EXPECT_EQ(child<QLineEdit>(form, "SizeText(0)")->text(), QStringLiteral("200.0"));
        EXPECT_EQ(child<QLineEdit>(form, "SizeText(2)")->text(), QStringLiteral("400.0"));

        type(child<QLineEdit>(form, "LocateText(0)"), QStringLiteral("50"));
        click(form, "PreviewCmd");
        EXPECT_FLOAT_EQ(partLocation(part).x, 50.0f);
        click(form, "RestoreCmd");
        EXPECT_EQ(child<QLineEdit>(form, "LocateText(0)")->text(), QStringLiteral("1.0"));
        EXPECT_FALSE(child<QPushButton>(form, "RestoreCmd")->isEnabled());
        EXPECT_FLOAT_EQ(partLocation(part).x, 50.0f); // the engine keeps the preview till the end
        // A string_view compares the characters; comparing the char pointers with == would compare
        // addresses.
        const std::string_view close = c.close;
        if (close == "Escape")
            QTest::keyClick(form, Qt::Key_Escape);
        else if (close == "frame")
            form->close();
        else
            click(form, c.close);
        const bool ok = close == "OKCmd";
        // The dialog counts as closed once current() is null, which happens before the object
        // itself is deleted.
        EXPECT_TRUE(waitUntil([] { return Prt_AllocateForm::current() == nullptr; }));
        EXPECT_FLOAT_EQ(partLocation(part).x, c.expectedX);
        EXPECT_EQ(PartDialogKind, 0);
        EXPECT_EQ(InteractionMode, UiMode::PartSelected);
        // Only OK marks the scene as changed. A Preview followed by a cancel must leave the flag
        // at 0.
        EXPECT_EQ(SceneModified, ok ? 1 : 0);
        // The part is removed so that the next case starts with a scene of its own.
        Qvi_DeleteParts(part);
    }
}

TEST_F(PartDialogsTest, PlacementOkTakesNameSizeAsScaleAndRefusesLongOrForeignNames) {
    const int32_t part = boxPart({0, 0, 0}, {200, 300, 400});
    Prt_AllocateForm* form = openPlacement(part);
    ASSERT_NE(form, nullptr);
    QLineEdit* name = child<QLineEdit>(form, "NameText");
    {
        // Thirty bytes: fifteen two-byte characters, the sixteenth is not taken.
        type(name, QStringLiteral("あいうえおかきくけこさしすせそた"));
        EXPECT_EQ(name->text(), QStringLiteral("あいうえおかきくけこさしすせそ"));
        BoxRecorder boxes;
        // The first character fits CP932 and stays; the second does not exist there, is refused,
        // and raises one message that names it.
        type(name, QStringLiteral("家한"));
        EXPECT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }));
        EXPECT_EQ(name->text(), QStringLiteral("家"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("한")));
    }
    type(name, QStringLiteral("新しい棚"));
    // 400 over an extent of 200 gives the factor 2 checked below, while the untouched y axis keeps
    // its factor 1.
    type(child<QLineEdit>(form, "SizeText(0)"), QStringLiteral("400"));
    type(child<QLineEdit>(form, "RotateText(2)"), QStringLiteral("90"));
    click(form, "OKCmd");
    EngineString stored;
    Qvi_GetPartsName(part, stored.ref());
    EXPECT_EQ(stored.text(), QStringLiteral("新しい棚"));
    EXPECT_FLOAT_EQ(partScale(part).x, 2.0f);
    EXPECT_FLOAT_EQ(partScale(part).y, 1.0f);
    Vector3 location{}, rotation{}, size{};
    Qvi_GetPartsOffset(part, &location, &rotation, &size);
    EXPECT_FLOAT_EQ(rotation.z, 90.0f);
}

// Covers the refresh hook that showAllocateForm installs: moving the part outside the dialog has
// to update the open boxes as well as the engine.
TEST_F(PartDialogsTest, TheOpenDialogFollowsThePartAKeyMoves) {
    const int32_t part = boxPart({0, 0, 0}, {200, 200, 200});
    Prt_AllocateForm* form = openPlacement(part);
    ASSERT_NE(form, nullptr);
    const QString before = child<QLineEdit>(form, "LocateText(0)")->text();
    window_->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
    // A press in the plan view's corner names the view the key moves in; with the dialog
    // open it picks nothing else.
    QWindow* plan = window_->surface(2);
    QTest::mouseClick(plan, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    // The press must not change the selection; otherwise the arrow key would move another part, or
    // nothing.
    ASSERT_EQ(SelectionState.parts, part);
    QTest::keyClick(plan, Qt::Key_Right);
    const float moved = partLocation(part).x;
    EXPECT_NE(moved, 0.0f);
    EXPECT_NE(child<QLineEdit>(form, "LocateText(0)")->text(), before);
    // Formatting the engine's value in the same way compares what the user sees, without assuming
    // how far one key press moves the part.
    EXPECT_EQ(child<QLineEdit>(form, "LocateText(0)")->text(), formatNumber(moved, LengthFormat));
    // Cancel gives back the placement read at opening.
    click(form, "CancelCmd");
    EXPECT_FLOAT_EQ(partLocation(part).x, 0.0f);
}

// In the wall-opening mode the dialog fits the door into the wall it is placed in: OK cuts the
// opening for good, Cancel puts back the opening the wall had when the dialog opened.
TEST_F(PartDialogsTest, ADoorPlacedIntoAWallCutsItsOpeningOnOkAndCancelPutsTheWallBack) {
    // Width, height, left and sill are fractions of the wall's size. Type 0 means a wall without
    // an opening, and then the other values have no meaning.
    struct Opening {
        int32_t type;
        float width, height, left, sill;
    };
    // In the second case the door is centred 900 left of the wall's centre, so its left edge lies
    // at (1 - 0.25) / 2 - 900 / 3600 = 0.125 of the wall. The former opening of type 1 has other
    // proportions, so a restored wall cannot be mistaken for a newly cut one.
    const struct {
        const char* what;
        float startX;      // where the door stands when the dialog opens
        Opening before;    // the wall's opening then
        float typedX;      // typed into the location box, then Preview
        Opening previewed; // the wall after the Preview
        const char* close; // the button that ends the dialog
        Opening after;     // the wall afterwards
        float partAfterX;
    } cases[] = {
        // Width 900 / 3600, height 2000 / 2400, left (1 - 0.25) / 2 + 600 / 3600, sill 0.
        {"a door moved from beside the wall into it keeps its opening after OK",
         -3000,
         {0, 0, 0, 0, 0},
         600,
         {2, 0.25f, 0.8333f, 0.5417f, 0},
         "OKCmd",
         {2, 0.25f, 0.8333f, 0.5417f, 0},
         600},
        {"a door moved along the wall and cancelled gives the wall its former opening",
         600,
         {1, 0.3f, 0.9f, 0.1f, 0},
         -900,
         {2, 0.25f, 0.8333f, 0.125f, 0},
         "CancelCmd",
         {1, 0.3f, 0.9f, 0.1f, 0},
         600},
    };
    // The walls go into the root part's model. It is created only when the root has none yet.
    int32_t model = Qvi_GetPartsModelIndex(0);
    if (model < 0) {
        model = Qvi_CreateModel();
        Qvi_AddModel(0, model);
    }
    // Reads the wall back from the engine. The last two values are required by the call but play
    // no part in the comparison.
    auto openingOf = [model](int32_t wall) {
        Opening o{};
        int32_t section = 0, inner = 0;
        Qvi_GetWallParameter(model, wall, &o.type, &o.width, &o.height, &o.left, &o.sill, &section,
                             &inner);
        return o;
    };
    auto expectOpening = [](const Opening& got, const Opening& want) {
        EXPECT_EQ(got.type, want.type);
        // With no opening expected, only the type is compared.
        if (want.type == 0)
            return;
        EXPECT_NEAR(got.width, want.width, 1e-3);
        EXPECT_NEAR(got.height, want.height, 1e-3);
        EXPECT_NEAR(got.left, want.left, 1e-3);
        EXPECT_NEAR(got.sill, want.sill, 1e-3);
    };
    // The dialog asks this menu item each time it decides whether to fit the part into walls, so
    // it has to be checked before the Preview.
    window_->setItemChecked("OpenWindowMode", -1, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t wall = Qvi_CreateShape(model, 9);
        ASSERT_GE(wall, 0);
        // Wall and door both stand on the floor: the wall is 2400 high with its centre at 1200,
        // the door 2000 high with its centre at 1000. That is why the expected sill is 0. Along x
        // the wall reaches from -1800 to 1800, so a door centred at -3000 is clear of it.
        Vector3 wallAt{0, 0, 1200}, wallTurn{}, wallSize{3600, 100, 2400};
        // The engine call takes pointers to the values, and the case table is const, so a copy is
        // passed.
        Opening b = c.before;
        Qvi_SetWallParameter(model, wall, b.type, &b.width, &b.height, &b.left, &b.sill, 0, 0);
        Qvi_SetShapeOffset(model, wall, &wallAt, &wallTurn, &wallSize);
        Qvi_FixShape(model, wall);
        const int32_t door = boxPart({0, 0, 0}, {900, 50, 2000});
        Vector3 at{c.startX, 0, 1000}, rotation{}, scale{1, 1, 1};
        Qvi_SetPartsOffset(door, &at, &rotation, &scale);

        Prt_AllocateForm* form = openPlacement(door);
        ASSERT_NE(form, nullptr);
        type(child<QLineEdit>(form, "LocateText(0)"), QString::number(c.typedX));
        click(form, "PreviewCmd");
        // Checked while the dialog is still open, to show that Preview alone already cuts the
        // wall.
        expectOpening(openingOf(wall), c.previewed);
        click(form, c.close);
        EXPECT_TRUE(waitUntil([] { return Prt_AllocateForm::current() == nullptr; }));
        // After OK the wall keeps the previewed opening; after Cancel it has the one set up before
        // the dialog opened.
        expectOpening(openingOf(wall), c.after);
        EXPECT_FLOAT_EQ(partLocation(door).x, c.partAfterX);
        // What the dialog saved is spent: a later undo has nothing of it to put back.
        EXPECT_TRUE(WallBackup.walls.empty());
        // Door and wall are both removed, so the next case's door meets only its own wall.
        Qvi_DeleteParts(door);
        Qvi_DeleteShape(model, wall);
    }
    // The mode is switched off again before the test ends.
    window_->setItemChecked("OpenWindowMode", -1, false);
}

TEST_F(PartDialogsTest, AnEmptyPartShowsZeroSizesAndTakesTheSmallestLength) {
    // The part has no model, so its extent is 0 on every axis and every size shows as 0.0 whatever
    // the scale factor is.
    const int32_t part = Qvi_CreateChildParts(0);
    Prt_AllocateForm* form = openPlacement(part);
    ASSERT_NE(form, nullptr);
    for (const char* box : {"SizeText(0)", "SizeText(1)", "SizeText(2)"})
        EXPECT_EQ(child<QLineEdit>(form, box)->text(), QStringLiteral("0.0")) << box;
    BoxRecorder boxes;
    click(form, "OKCmd");
    // One message for each axis, because 0 lies below the smallest length. The button is clicked
    // by code, which moves no focus, so the boxes are read just once and no message repeats.
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("入力値範囲オーバー"));
    // The missing extent counts as 1 in the division, so the smallest length itself becomes the
    // scale factor.
    EXPECT_NEAR(partScale(part).x, LengthStep, 1e-6);
    EXPECT_NEAR(partScale(part).z, LengthStep, 1e-6);
}

TEST_F(PartDialogsTest, TheWizardButtonIsOnlyForWizardParts) {
    // The button depends on a wizard number above zero. 0 stands for a part on which no wizard was
    // ever set, and -1 is a number that is set but not positive.
    const struct {
        int32_t id;
        bool enabled;
    } cases[] = {{0, false}, {-1, false}, {10000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const int32_t part = Qvi_CreateChildParts(0);
        // Only the number matters for the button; the wizard program is not started in this test.
        if (c.id != 0) {
            EngineString name(QStringLiteral("間取り")), program(kExchangeProgram);
            EngineString file(QString::fromStdString(dir_.file("none.qzp")));
            Qvi_SetWizard(part, c.id, name.ref(), program.ref(), file.ref());
        }
        Prt_AllocateForm* form = openPlacement(part);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(child<QPushButton>(form, "WizardCmd")->isEnabled(), c.enabled);
        click(form, "CancelCmd");
    }
}

// Each switch is checked for its effect before the dialog closes, and the display and size
// switches once more after Cancel.
TEST_F(PartDialogsTest, TheSwitchesActAtOnceAndAreNotUndoneByCancel) {
    const int32_t part = boxPart({0, 0, 0}, {100, 100, 100});
    Prt_AllocateForm* form = openPlacement(part);
    ASSERT_NE(form, nullptr);
    auto* lock = child<QCheckBox>(form, "LockCheck");
    auto* sizeChange = child<QCheckBox>(form, "SizeChangeCheck");
    EXPECT_TRUE(lock->isVisible());
    EXPECT_EQ(sizeChange->text(), QStringLiteral("ﾏｳｽﾄﾞﾗｯｸﾞでｻｲｽﾞと傾きの変更を可能にする"));
    sizeChange->click();
    EXPECT_EQ(SizeDragEnabled, 1);
    lock->click();
    // Starting from -1 means a sum of 0 shows that the engine really filled the values: with the
    // lock on, moving, turning and sizing by handle are all off.
    int32_t move = -1, rotate = -1, size = -1;
    Qvi_GetPartsHandleControlSW(part, &move, &rotate, &size);
    EXPECT_EQ(move + rotate + size, 0);
    // A locked part cannot be resized by dragging, so the size switch is greyed until the lock
    // comes off.
    EXPECT_FALSE(sizeChange->isEnabled());
    lock->click();
    EXPECT_TRUE(sizeChange->isEnabled());
    // The part starts visible, so one click hides it.
    child<QCheckBox>(form, "DispCheck")->click();
    int32_t shown = -1;
    Qvi_GetPartsDisp(part, &shown);
    EXPECT_EQ(shown, 0);
    // Listed in the layer list at once, with the part's name.
    child<QCheckBox>(form, "LayerDispCheck")->click();
    // The layer list carries the part number as item data; findData gives -1 when the part is not
    // listed.
    EXPECT_GE(window_->partsLayerCombo()->findData(part), 0);
    click(form, "CancelCmd");
    // Cancel restores the placement only. The part stays hidden and the size setting stays on.
    Qvi_GetPartsDisp(part, &shown);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(SizeDragEnabled, 1);
}

TEST_F(PartDialogsTest, TheWizardReEditReplacesThePartAndKeepsItsPlacement) {
    // Registers a single wizard under the number that the part will carry. Without a matching
    // registration the re-edit does not start.
    writeUserLong(QStringLiteral("WIZARD"), "WizardNum", 1);
    writeUserLong(QStringLiteral("WIZARD\\w1"), "WizardID", 10000);
    writeUserText(QStringLiteral("WIZARD\\w1"), "ExePath", kExchangeProgram);
    writeUserText(QStringLiteral("WIZARD\\w1"), "WizardName", QStringLiteral("間取り"));
    const QString parameters = QString::fromStdString(dir_.file("stored.qzp"));
    // The wizard program adds a line to the parameters it is given, so the final content shows
    // that the stored file went out to the program and came back.
    qvtest::writeText(parameters.toStdString(), "original\n");
    const struct {
        const char* what;
        int32_t answer;
        bool replaced;
    } cases[] = {{"No keeps the part", QV_IDNO, false}, {"Yes replaces it", QV_IDYES, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The variable selects how the exchange program behaves. It is set for each case and put
        // back when the case ends.
        qvtest::ScopedEnv mode("QV_TEST_EXCHANGE_MODE", "script");
        const int32_t old = boxPart({0, 0, 0}, {100, 100, 100});
        // The part carries an outdated name and program on purpose: after the re-edit it must hold
        // the registered program, not /old.
        EngineString wizardName(QStringLiteral("古い名前")), program(QStringLiteral("/old"));
        EngineString file(parameters);
        Qvi_SetWizard(old, 10000, wizardName.ref(), program.ref(), file.ref());
        Prt_AllocateForm* form = openPlacement(old);
        ASSERT_NE(form, nullptr);
        // Name and y are typed but neither previewed nor confirmed. The wizard button has to read
        // the boxes itself for the new part to receive them.
        type(child<QLineEdit>(form, "NameText"), QStringLiteral("居間"));
        type(child<QLineEdit>(form, "LocateText(1)"), QStringLiteral("250"));
        // The recorder answers the confirmation with this case's choice and keeps the text of
        // every message shown.
        BoxRecorder boxes({c.answer});
        QTest::mouseClick(child<QPushButton>(form, "WizardCmd"), Qt::LeftButton);
        // The question, then only the range messages of the sizes of a part with no content
        // (the test wizard's room is empty), which the dialog reads back.
        ASSERT_GE(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("このパーツを再編集しますか？")));
        for (std::size_t i = 1; i < boxes.boxes.size(); ++i)
            EXPECT_EQ(boxes.boxes[i].title, QStringLiteral("入力値範囲オーバー"));
        // Yes gives four messages: the question and one range message for each of the three sizes
        // of the empty new part. No gives the question alone.
        EXPECT_EQ(boxes.boxes.size(), c.replaced ? 4u : 1u);
        // The same dialog object stays open in both cases; it is only hidden while the wizard
        // runs.
        EXPECT_EQ(Prt_AllocateForm::current(), form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(PartDialogKind, 1);
        const int32_t now = SelectionState.parts;
        if (!c.replaced) {
            EXPECT_EQ(now, old);
            // Cancelling here also closes the dialog, so the next case opens a fresh one on its
            // own part.
            click(form, "CancelCmd");
            continue;
        }
        // The replacement is a new part with its own number, placed under the same parent, the
        // root.
        EXPECT_NE(now, old);
        EXPECT_EQ(Qvi_GetParentPartsIndex(now), 0);
        // The new part took the name and placement typed for the one it replaced.
        EngineString name;
        Qvi_GetPartsName(now, name.ref());
        EXPECT_EQ(name.text(), QStringLiteral("居間"));
        EXPECT_FLOAT_EQ(partLocation(now).y, 250.0f);
        int32_t id = 0;
        EngineString storedName, storedProgram;
        const QString written = QString::fromStdString(dir_.file("written.qzp"));
        // The last argument names a file for the engine to write: it puts the part's stored
        // parameters there, and the test then reads them back.
        EngineString writtenFile(written);
        Qvi_GetWizard(now, &id, storedName.ref(), storedProgram.ref(), writtenFile.ref());
        EXPECT_EQ(id, 10000);
        EXPECT_EQ(storedProgram.text(), kExchangeProgram);
        EXPECT_EQ(fileBytes(written), "original\nedited\n");
        click(form, "OKCmd");
        EXPECT_EQ(PartDialogKind, 0);
    }
}

// ---- New part and origin --------------------------------------------------------------------

TEST_F(PartDialogsTest, TheNewPartDialogMakesTheCurrentLayersChildTheCurrentLayer) {
    // A null name leaves the default in the box. The code tests isNull, so an empty but non-null
    // string would mean clearing the box.
    const struct {
        const char* what;
        bool ok;
        QString name; // typed; null keeps the default
        QString stored;
    } cases[] = {
        {"Cancel", false, QString(), QString()},
        {"default name", true, QString(), QStringLiteral("新規パーツ")},
        {"typed name", true, QStringLiteral("二階"), QStringLiteral("二階")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The parent is read anew for each case because every confirmed dialog makes its new part
        // the current layer. The part with the typed name therefore ends up under the one with the
        // default name.
        const int32_t parent = CurrentLayerPart;
        const int32_t childrenBefore = Qvi_GetChildPartsNum(parent);
        QString shownName;
        // Prepared before the menu command, which does not return until the dialog has closed.
        onNextModal([&](QDialog* dialog) {
            EXPECT_EQ(dialog->objectName(), QStringLiteral("Prt_NameForm"));
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("新規パーツの作成"));
            auto* box = child<QLineEdit>(dialog, "NewNameText");
            shownName = box->text();
            if (!c.name.isNull())
                type(box, c.name);
            click(dialog, c.ok ? "OKCmd" : "CancelCmd");
        });
        window_->menuClick(QStringLiteral("CreateChildPartsMenu"));
        EXPECT_EQ(shownName, QStringLiteral("新規パーツ"));
        // After Cancel neither the number of children nor the current layer may have changed, and
        // the mode goes back to selecting.
        if (!c.ok) {
            EXPECT_EQ(Qvi_GetChildPartsNum(parent), childrenBefore);
            EXPECT_EQ(CurrentLayerPart, parent);
            EXPECT_EQ(InteractionMode, UiMode::Selecting);
            continue;
        }
        ASSERT_EQ(Qvi_GetChildPartsNum(parent), childrenBefore + 1);
        // Children are numbered from 0 and a new one comes last, so its position equals the
        // earlier count.
        const int32_t made = Qvi_GetChildPartsIndex(parent, childrenBefore);
        EXPECT_EQ(CurrentLayerPart, made);
        EXPECT_EQ(LastUndoKind, 18);
        EngineString name;
        Qvi_GetPartsName(made, name.ref());
        EXPECT_EQ(name.text(), c.stored);
        Vector3 centre{};
        Qvi_GetTheCenter(&centre);
        // A new part is placed at the centre the engine reports, not at its parent's origin.
        EXPECT_FLOAT_EQ(partLocation(made).x, centre.x);
        EXPECT_EQ(SceneModified, 1);
    }
    // Under a given part that is not the current layer.
    const int32_t other = Qvi_CreateChildParts(0);
    onNextModal([](QDialog* dialog) { click(dialog, "OKCmd"); });
    const int32_t made = Prt_NameFormIn(other);
    EXPECT_EQ(Qvi_GetParentPartsIndex(made), other);
    EXPECT_EQ(CurrentLayerPart, made);
}

TEST_F(PartDialogsTest, TheOriginDialogMovesTheContentsOnlyWhenConfirmed) {
    // The box is 200 wide and centred at x = 1000, so it reaches from 900 to 1100 before the first
    // case.
    const int32_t part = boxPart({1000, 0, 0}, {200, 200, 200});
    const int32_t model = Qvi_GetPartsModelIndex(part);
    // The dialog moves the contents and not the part, so the position of the part's only shape is
    // what the test follows.
    auto shapeX = [model] {
        Vector3 location{}, rotation{}, size{};
        Qvi_GetShapeOffset(model, 0, &location, &rotation, &size);
        return location.x;
    };
    // The stored choice starts at 1 while the first case picks 0 and cancels. Finding 1 afterwards
    // shows that Cancel stored nothing.
    writeUserLong("Environment", "OriginAdjustTypeX", 1);
    // The cases build on each other with the same part. Centring brings the box from 1000 to 0,
    // and centring again finds nothing to move. The box then reaches from -100 to 100, so bringing
    // its maximum end to the origin puts its centre at -100.
    const struct {
        const char* what;
        int choiceX;
        bool preview;
        bool ok;
        float expected; // the box's x afterwards
        int32_t storedX;
    } cases[] = {
        {"Preview then Cancel leaves everything", 0, true, false, 1000.0f, 1},
        {"centre on OK", 0, false, true, 0.0f, 0},
        {"centre again moves nothing", 0, true, true, 0.0f, 0},
        {"maximum end", 1, false, true, -100.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        select(part);
        float previewed = -1;
        onNextModal([&](QDialog* dialog) {
            EXPECT_EQ(dialog->objectName(), QStringLiteral("Prt_OriginForm"));
            child<QComboBox>(dialog, "AdjustCombo(0)")->setCurrentIndex(c.choiceX);
            if (c.preview) {
                click(dialog, "PreviewCmd");
                // Read while the dialog is still open, because Cancel undoes the preview on
                // closing.
                previewed = shapeX();
            }
            click(dialog, c.ok ? "OKCmd" : "CancelCmd");
        });
        window_->menuClick(QStringLiteral("PartsOriginMenu"));
        if (c.preview) {
            EXPECT_FLOAT_EQ(previewed, 0.0f); // the centre of the box came to the origin
        }
        EXPECT_FLOAT_EQ(shapeX(), c.expected);
        int32_t stored = -1;
        ASSERT_TRUE(readLong(1, "Environment", "OriginAdjustTypeX", &stored));
        EXPECT_EQ(stored, c.storedX);
        // The contents are moved within the same model; the part must not have been given another
        // one.
        EXPECT_EQ(Qvi_GetPartsModelIndex(part), model);
    }
}

// ---- Part picker and hierarchy option dialogs ----------------------------------------------

TEST_F(PartDialogsTest, ThePickerListsThePartsAndAnswersOnlyForSelect) {
    // The number takes four places: 12345 shows only its last four digits, and 7 is padded with
    // blanks on the left.
    EXPECT_TRUE(partPickerEntry(QStringLiteral("棚"), 12345).endsWith(QStringLiteral(" | 2345")));
    EXPECT_EQ(partPickerEntry(QStringLiteral("棚"), 7), QStringLiteral("棚 |    7"));
    // Only the root: nothing to choose without it.
    int listed = -1;
    // Without the root the list is empty in a fresh scene, so Select must be greyed and the only
    // way out is Cancel, which answers -1.
    onNextModal([&](QDialog* dialog) {
        listed = child<QListWidget>(dialog, "PartsList")->count();
        EXPECT_FALSE(child<QPushButton>(dialog, "Command(1)")->isEnabled());
        click(dialog, "Command(0)");
    });
    EXPECT_EQ(PartsListForm::selectPartsIndexWithoutRoot(), -1);
    EXPECT_EQ(listed, 0);

    const int32_t a = Qvi_CreateChildParts(0);
    EngineString name(QStringLiteral("戸棚"));
    Qvi_SetPartsName(a, name.ref());
    // The first case clicks an entry and then cancels: a highlighted entry alone must not count as
    // an answer.
    const struct {
        const char* what;
        bool withRoot;
        const char* button;
        int32_t expected;
    } cases[] = {
        {"Cancel after a click", true, "Command(0)", -1},
        {"Select with the root", true, "Command(1)", a},
        {"Select without the root", false, "Command(1)", a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList texts;
        onNextModal([&](QDialog* dialog) {
            auto* list = child<QListWidget>(dialog, "PartsList");
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
            // The new part is the last entry both with and without the root, so the same click
            // serves every case.
            QListWidgetItem* item = list->item(list->count() - 1);
            // A list widget receives mouse events on its viewport, and the item's rectangle is
            // given in viewport coordinates.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(item).center());
            click(dialog, c.button);
        });
        const int32_t chosen = c.withRoot ? PartsListForm::selectPartsIndex()
                                          : PartsListForm::selectPartsIndexWithoutRoot();
        EXPECT_EQ(chosen, c.expected);
        // With the root there are two entries, without it only the new part.
        EXPECT_EQ(texts.size(), c.withRoot ? 2 : 1);
        EXPECT_EQ(texts.last(), partPickerEntry(QStringLiteral("戸棚"), a));
    }
}

TEST_F(PartDialogsTest, TheItemDialogMovesKindsAndStoresTheSwitches) {
    // Nothing has been stored yet in this test's registry, so reading the settings leaves every
    // kind at 0, which is hidden.
    Lev_ItemSelectForm::GetLevViewItem();
    for (int16_t v : LevItemVisible)
        EXPECT_EQ(v, 0);
    // A kind is stored as -1 when shown and 0 when hidden. The cases run in sequence, so the
    // cancelled one must still find the -1 values that the first case stored.
    const struct {
        const char* what;
        std::vector<const char*> buttons;
        bool ok;
        int32_t stored; // every value afterwards
        int shown;      // entries in List1 at the next opening
    } cases[] = {
        {"first run shows every kind hidden; << and OK show all", {"CmdSelect(2)"}, true, -1, 10},
        {">> and Cancel store nothing", {"CmdSelect(1)"}, false, -1, 10},
        {">> and OK hide all", {"CmdSelect(1)"}, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int hiddenAtOpening = -1;
        onNextModal([&](QDialog* dialog) {
            hiddenAtOpening = child<QListWidget>(dialog, "List2")->count();
            for (const char* b : c.buttons)
                click(dialog, b);
            click(dialog, c.ok ? "OKCmd" : "CancelCmd");
        });
        EXPECT_EQ(Lev_ItemSelectForm::showModal(), c.ok ? 1 : 0);
        // Each kind has its own registry value, with the kind's number added to the name. The
        // start value 99 is neither of the two valid states.
        for (int kind = 0; kind < 10; ++kind) {
            int32_t value = 99;
            ASSERT_TRUE(readLong(1, "Environment",
                                 ("LevItemVisible" + std::to_string(kind)).c_str(), &value));
            EXPECT_EQ(value, c.stored) << kind;
        }
        int shown = -1;
        // A second opening shows what the dialog makes of the stored values, apart from what the
        // first dialog still had in its lists.
        onNextModal([&](QDialog* dialog) {
            shown = child<QListWidget>(dialog, "List1")->count();
            click(dialog, "CancelCmd");
        });
        Lev_ItemSelectForm::showModal();
        EXPECT_EQ(shown, c.shown);
        // The count starts at -1, so this only proves that the first dialog really came up.
        EXPECT_GE(hiddenAtOpening, 0);
    }
    // ">" moves the selected entries, in list order, to the end of the other list.
    onNextModal([](QDialog* dialog) {
        // The last case left every kind hidden, so everything is first moved back to the shown
        // list. Entries 3 and 8 are then the attribute and texture kinds, in the order of LevItem.
        auto* shown = child<QListWidget>(dialog, "List1");
        auto* hidden = child<QListWidget>(dialog, "List2");
        click(dialog, "CmdSelect(2)");
        shown->item(3)->setSelected(true);
        shown->item(8)->setSelected(true);
        click(dialog, "CmdSelect(0)");
        ASSERT_EQ(hidden->count(), 2);
        EXPECT_EQ(hidden->item(0)->text(), QStringLiteral("属性"));
        EXPECT_EQ(hidden->item(1)->text(), QStringLiteral("ﾃｸｽﾁｬ"));
        click(dialog, "OKCmd");
    });
    Lev_ItemSelectForm::showModal();
    // The globals must follow at once, not just the registry: the two moved kinds are 0 while kind
    // 0 stays shown.
    EXPECT_EQ(LevItemVisible[3], 0);
    EXPECT_EQ(LevItemVisible[8], 0);
    EXPECT_EQ(LevItemVisible[0], -1);
}

TEST_F(PartDialogsTest, TheOtherLayersDialogSwitchesAtOnceAndCancelGoesBack) {
    std::vector<int32_t> listed;
    // Seventeen listed parts are more than the fifteen entries that the layer menu holds itself,
    // so its further item has something left to show.
    for (int i = 0; i < 17; ++i) {
        const int32_t part = Qvi_CreateChildParts(0);
        Qvi_SetPartsLayerDispSW(part, 1);
        EngineString name(QStringLiteral("階%1").arg(i));
        Qvi_SetPartsName(part, name.ref());
        listed.push_back(part);
    }
    Qvb_FillLayerCombo();
    Mai_PartsLayerListToMenu();
    ASSERT_GT(window_->partsLayerCombo()->count(), 15);
    const int32_t before = CurrentLayerPart;
    // Cancel comes first, so the layer is back where it was when the OK round begins.
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        int32_t during = -1;
        QStringList texts;
        onNextModal([&](QDialog* dialog) {
            auto* list = child<QListWidget>(dialog, "PartsLayerList");
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
            // The dialog lists the entries from position 15 of the combo box onwards, so its
            // second row is combo entry 16, which is looked up below.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(1)).center());
            // Taken before the dialog closes, to show that the click alone switches the layer.
            during = CurrentLayerPart;
            click(dialog, cancel ? "CancelCmd" : "OKCmd");
        });
        window_->menuClick(QStringLiteral("PartsLayerItemMenu"), 15);
        EXPECT_EQ(texts.size(), window_->partsLayerCombo()->count() - 15);
        const int32_t chosen = window_->partsLayerCombo()->itemData(16).toInt();
        EXPECT_EQ(during, chosen);
        EXPECT_EQ(CurrentLayerPart, cancel ? before : chosen);
    }
}

TEST_F(PartDialogsTest, TheRenameDialogAnswersTheNameOnlyAfterOk) {
    // The dialog takes the name by reference. It must change only after OK, although the same text
    // is typed in both rounds.
    for (bool ok : {false, true}) {
        QString name = QStringLiteral("旧名");
        QString shown;
        onNextModal([&](QDialog* dialog) {
            auto* box = child<QLineEdit>(dialog, "NameText");
            shown = box->text();
            type(box, QStringLiteral("新名"));
            click(dialog, ok ? "OKCmd" : "CancelCmd");
        });
        EXPECT_EQ(Lev_NameEditForm::ask(name), ok);
        EXPECT_EQ(shown, QStringLiteral("旧名"));
        EXPECT_EQ(name, ok ? QStringLiteral("新名") : QStringLiteral("旧名"));
    }
}

// ---- Attribute dialog -------------------------------------------------------------------

TEST_F(PartDialogsTest, TheAttributeRecordKeepsItsByteFieldsThroughTheDialog) {
    const int32_t part = Qvi_CreateChildParts(0);
    select(part);
    // Twenty-four two-byte characters fill the 48-byte name field exactly, so one more must be
    // refused.
    const QString longName = QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬね");
    SceneModified = 0;
    onNextModal([&](QDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("Atr_SetForm"));
        EXPECT_FALSE(child<QPushButton>(dialog, "DeleteCmd")->isEnabled());
        auto* name = child<QLineEdit>(dialog, "AtrNameText");
        type(name, longName + QStringLiteral("の"));
        EXPECT_EQ(name->text(), longName); // the 25th character does not fit
        type(child<QLineEdit>(dialog, "AtrNoText"), QStringLiteral("A-100"));
        type(child<QLineEdit>(dialog, "AtrMnyText"), QStringLiteral("1,200"));
        type(child<QLineEdit>(dialog, "AtrBikouText"), QStringLiteral("木製の椅子"));
        child<QCheckBox>(dialog, "AtrSw")->setChecked(true);
        click(dialog, "OKCmd");
    });
    window_->menuClick(QStringLiteral("SetAttributeMenu"));
    int32_t include = -1;
    const std::string stored = storedText(part, &include);
    const std::string expected = record(longName, QStringLiteral("A-100"), QStringLiteral("1,200"),
                                        QStringLiteral("木製の椅子"));
    // The record is built with 256 bytes but 255 come back from the engine, so the expected text
    // is cut there. What is lost is the last filling blank of the remarks.
    EXPECT_EQ(stored, expected.substr(0, 255));
    // The fields are also checked at fixed byte positions, so a shifted field shows up on its own.
    EXPECT_EQ(stored.substr(48, 5), "A-100");
    EXPECT_EQ(stored.substr(96, 5), "1,200");
    EXPECT_EQ(include, 1);
    EXPECT_EQ(SceneModified, 1);

    // The boxes get the fields back; emptied boxes store blanks, and Delete is offered then.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The first round sees the stored values and empties the boxes; the second sees the
        // emptied boxes. Both store 255 blanks. A text of blanks still counts as an attribute,
        // which is why Delete stays available.
        QStringList shown;
        bool deletable = false;
        onNextModal([&](QDialog* dialog) {
            for (const char* box : {"AtrNameText", "AtrNoText", "AtrMnyText", "AtrBikouText"}) {
                shown << child<QLineEdit>(dialog, box)->text();
                type(child<QLineEdit>(dialog, box), QString());
            }
            deletable = child<QPushButton>(dialog, "DeleteCmd")->isEnabled();
            click(dialog, "OKCmd");
        });
        window_->menuClick(QStringLiteral("SetAttributeMenu"));
        EXPECT_TRUE(deletable);
        const QStringList filled{longName, QStringLiteral("A-100"), QStringLiteral("1,200"),
                                 QStringLiteral("木製の椅子")};
        const QStringList cleared{QString(), QString(), QString(), QString()};
        EXPECT_EQ(shown, round == 0 ? filled : cleared);
        EXPECT_EQ(storedText(part), std::string(255, ' '));
    }

    // Delete empties the text and marks the scene changed.
    SceneModified = 0;
    onNextModal([](QDialog* dialog) { click(dialog, "DeleteCmd"); });
    window_->menuClick(QStringLiteral("SetAttributeMenu"));
    EXPECT_EQ(SceneModified, 1);
}

TEST_F(PartDialogsTest, AnEmptyStoredTextOpensTickedWithoutDelete) {
    const int32_t part = Qvi_CreateChildParts(0);
    // The attribute is created directly in the engine, because a record saved through the dialog
    // is filled up with blanks.
    const int32_t model = Qvi_CreateModel();
    Qvi_AddModel(part, model);
    const int32_t attribute = Qvi_CreateAttribute();
    Qvi_AddAttribute(model, attribute);
    EngineString empty{std::string_view("")};
    Qvi_SetAttribute(attribute, empty.ref(), 1);
    select(part);
    // Both start opposite to the expected results, so the test also fails when the dialog never
    // appears.
    bool deletable = true, ticked = false;
    QString restoredName = QStringLiteral("x");
    onNextModal([&](QDialog* dialog) {
        deletable = child<QPushButton>(dialog, "DeleteCmd")->isEnabled();
        ticked = child<QCheckBox>(dialog, "AtrSw")->isChecked();
        type(child<QLineEdit>(dialog, "AtrNameText"), QStringLiteral("机"));
        child<QCheckBox>(dialog, "AtrSw")->setChecked(false);
        // Name and tick are changed first, so Restore has something to take back; it must reset
        // the check box as well as the text.
        click(dialog, "RestoreCmd");
        restoredName = child<QLineEdit>(dialog, "AtrNameText")->text();
        ticked = ticked && child<QCheckBox>(dialog, "AtrSw")->isChecked();
        click(dialog, "CancelCmd");
    });
    window_->menuClick(QStringLiteral("SetAttributeMenu"));
    EXPECT_FALSE(deletable);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(restoredName, QString());
    EXPECT_EQ(storedText(part), std::string());
}

// ---- Attribute totals -------------------------------------------------------------------

class AttributeTotalsTest : public PartDialogsTest {
public:
    // Fills the scene that every totals test expects. Three parts give the same chair record and
    // must be counted together, the desk holds a comma and a quote to try the CSV quoting, one
    // price is not a number, and the last record is marked as not included.
    void SetUp() override {
        PartDialogsTest::SetUp();
        const QString longName = QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬね");
        const int32_t chair = attributed(record(QStringLiteral("椅子"), QStringLiteral("A-100"),
                                                QStringLiteral("1,200"), QStringLiteral("木製")),
                                         1);
        // A second part sharing the chair's model, and a third with the same text of its own.
        const int32_t shared = Qvi_CreateChildParts(0);
        Qvi_AddModel(shared, Qvi_GetPartsModelIndex(chair));
        attributed(record(QStringLiteral("椅子"), QStringLiteral("A-100"), QStringLiteral("1,200"),
                          QStringLiteral("木製")),
                   1);
        attributed(record(QStringLiteral("机,大"), QStringLiteral("D\"2"), QStringLiteral("30000"),
                          QString()),
                   1);
        attributed(record(longName, QString(), QStringLiteral("abc"), QString()), 1);
        attributed(record(QStringLiteral("除外"), QString(), QStringLiteral("5"), QString()), 0);
    }

    // Gives each record a part, model and attribute of its own, so equal texts can be grouped only
    // by their content.
    int32_t attributed(const std::string& text, int32_t include) {
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        Qvi_AddModel(part, model);
        const int32_t attribute = Qvi_CreateAttribute();
        Qvi_AddAttribute(model, attribute);
        EngineString value{std::string_view(text)};
        Qvi_SetAttribute(attribute, value.ref(), include);
        return part;
    }

    // Opens the totals by their menu item, picks the output and path, presses OK and tells
    // whether the dialog closed.
    bool runTotals(int output, const QString& path, int scope = 0) {
        // Remains false if the dialog never appears, so a missing dialog is not taken for a
        // successful run.
        bool closed = false;
        onNextModal([&](QDialog* dialog) {
            EXPECT_EQ(dialog->objectName(), QStringLiteral("ATR_TOTAL"));
            child<QRadioButton>(dialog,
                                QStringLiteral("OutOption(%1)").arg(output).toLatin1().constData())
                ->setChecked(true);
            child<QRadioButton>(dialog,
                                QStringLiteral("PartsOption(%1)").arg(scope).toLatin1().constData())
                ->setChecked(true);
            type(child<QLineEdit>(dialog, "PathText"), path);
            click(dialog, "OKCmd");
            // Read before the helper returns, because onNextModal dismisses a dialog that is still
            // open and would make it look closed.
            closed = !dialog->isVisible();
        });
        window_->menuClick(QStringLiteral("AttrSumMenu"));
        return closed;
    }

    QString expectedFile(const char* name) {
        return QString::fromStdString(qvtest::sourceDir()) +
               QStringLiteral("/modeller/tests/data/") + QString::fromLatin1(name);
    }
};

TEST_F(AttributeTotalsTest, TextAndCsvMatchTheExpectedFilesByteForByte) {
    // Output 2 is the plain text and output 1 the CSV file.
    const struct {
        int output;
        const char* expected;
    } cases[] = {{2, "attrtotals-expected.txt"}, {1, "attrtotals-expected.csv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const QString out = QString::fromStdString(dir_.file(c.expected));
        EXPECT_TRUE(runTotals(c.output, out));
        const std::string wanted = fileBytes(expectedFile(c.expected));
        // fileBytes gives an empty text for a missing file, so without this check a lost expected
        // file and a missing output would compare as equal.
        ASSERT_FALSE(wanted.empty());
        EXPECT_EQ(fileBytes(out), wanted);
        // Neither the intermediate file in the temporary folder nor one beside the output may
        // remain.
        EXPECT_FALSE(QFile::exists(TempFolder + QStringLiteral("/~attotal.tmp")));
        EXPECT_FALSE(QFile::exists(out + QStringLiteral(".tmp")));
    }
}

TEST_F(AttributeTotalsTest, AnExistingFileIsOverwrittenOnlyAfterOk) {
    const QString out = QString::fromStdString(dir_.file("list.txt"));
    qvtest::writeText(out.toStdString(), "keep\n");
    {
        // Refusing the question keeps the old file untouched and leaves the dialog open for
        // another path.
        BoxRecorder boxes({QV_IDCANCEL});
        EXPECT_FALSE(runTotals(2, out));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text,
                  QStringLiteral("ファイルが存在します。\n上書きしてもよろしいですか"));
        EXPECT_EQ(fileBytes(out), "keep\n");
    }
    BoxRecorder boxes({QV_IDOK});
    // Confirming must replace the whole content; comparing the full file shows that nothing of the
    // old text is left.
    EXPECT_TRUE(runTotals(2, out));
    EXPECT_EQ(fileBytes(out), fileBytes(expectedFile("attrtotals-expected.txt")));
}

TEST_F(AttributeTotalsTest, NothingIsWrittenWithoutIncludedAttributes) {
    // The selected part is empty. The records from SetUp and the one added here belong to other
    // parts under the root, so the scope of the selected part finds none of them.
    const int32_t part = Qvi_CreateChildParts(0);
    attributed(record(QStringLiteral("除外"), QString(), QString(), QString()), 0);
    select(part);
    const QString out = QString::fromStdString(dir_.file("none.csv"));
    BoxRecorder boxes;
    EXPECT_TRUE(runTotals(1, out, 2)); // the selected part's subtree holds nothing included
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(boxes.boxes.empty());
    // An empty path is refused with its message.
    EXPECT_FALSE(runTotals(1, QString()));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("ファイル名チェック"));
}

TEST_F(AttributeTotalsTest, TheWorkbookHoldsTheListAmountsAndSumsAndIsOpened) {
    // The desktop's workbook application and opener: small programs that answer and record.
    const QString bin = QString::fromStdString(dir_.file("bin"));
    QDir().mkpath(bin);
    const QString opened = QString::fromStdString(dir_.file("opened.log"));
    // Naming a desktop entry as the handler makes the application believe that a workbook program
    // is installed, so the sheet output is offered.
    qvtest::writeText((bin + QStringLiteral("/xdg-mime")).toStdString(),
                      "#!/bin/sh\necho calc.desktop\n");
    // Writes each argument on its own line, so the test can check exactly which file was to be
    // opened.
    qvtest::writeText((bin + QStringLiteral("/xdg-open")).toStdString(),
                      "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + opened.toStdString() +
                          "'; done\n");
    for (const char* tool : {"/xdg-mime", "/xdg-open"})
        QFile::setPermissions(bin + QString::fromLatin1(tool),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The two programs come first in the search path, and the real path follows so that the shell
    // and unzip are still found.
    const std::string path = bin.toStdString() + ":" + qgetenv("PATH").toStdString();
    qvtest::ScopedEnv searchPath("PATH", path.c_str());
    qvtest::ScopedEnv data("XDG_DATA_HOME", dir_.file("data").c_str());
    const QString templ = QString::fromStdString(dir_.file("見積.xls"));
    qvtest::writeText(templ.toStdString(), "template");

    // Only the template path and the start row are stored. The other three numbers shown by the
    // dialog are therefore its defaults.
    writeUserText(QStringLiteral("ExcelLink"), "File", QStringLiteral("/stored/帳票.xls"));
    writeUserLong("ExcelLink", "StartR", 10);
    bool sheetOffered = false;
    bool scopesDisabled = false;
    QStringList numbers, paths;
    onNextModal([&](QDialog* dialog) {
        auto* sheet = child<QRadioButton>(dialog, "OutOption(0)");
        sheetOffered = sheet->isEnabled() && sheet->isChecked();
        // The root is the current layer and nothing is selected.
        scopesDisabled = !child<QRadioButton>(dialog, "PartsOption(1)")->isEnabled() &&
                         !child<QRadioButton>(dialog, "PartsOption(2)")->isEnabled();
        for (const char* box : {"RowCol(0)", "RowCol(1)", "RowCol(2)", "RowCol(3)"})
            numbers << child<QLineEdit>(dialog, box)->text();
        // Switching to CSV and back shows the template path read at opening.
        auto* path = child<QLineEdit>(dialog, "PathText");
        paths << path->text();
        child<QRadioButton>(dialog, "OutOption(1)")->setChecked(true);
        paths << path->text() << child<QPushButton>(dialog, "RefaCmd")->text();
        // A path typed under the CSV output must not replace the template path when the sheet
        // output is chosen again.
        type(path, QStringLiteral("/elsewhere.xls"));
        sheet->setChecked(true);
        paths << path->text() << child<QPushButton>(dialog, "RefaCmd")->text();
        type(path, templ);
        click(dialog, "OKCmd");
    });
    window_->menuClick(QStringLiteral("AttrSumMenu"));
    EXPECT_TRUE(sheetOffered);
    EXPECT_TRUE(scopesDisabled);
    EXPECT_EQ(paths,
              (QStringList{QStringLiteral("/stored/帳票.xls"), QString(), QStringLiteral("設定"),
                           QStringLiteral("/stored/帳票.xls"), QStringLiteral("参照")}));
    // Start row 10 and column 2 place the list at B10; 7 and 4 place the grand total at row 7,
    // column D.
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("7"),
                                    QStringLiteral("4")}));
    // OK stores the template that was used, replacing the path set up at the start.
    EXPECT_EQ(readString(1, "ExcelLink", "File"), templ);

    // The result takes the template's base name with the xlsx ending and goes into the user's data
    // folder.
    const QString workbook = productSettings().userDataDir() + QStringLiteral("見積.xlsx");
    ASSERT_TRUE(QFile::exists(workbook)) << workbook.toStdString();
    // The stub handler's shell makes the file before it writes the path.
    EXPECT_TRUE(waitUntil([&] { return !fileBytes(opened).empty(); }));
    EXPECT_EQ(QString::fromUtf8(fileBytes(opened)).trimmed(), workbook);
    EXPECT_FALSE(QFile::exists(TempFolder + QStringLiteral("/~attotal.tmp")));

    QProcess unzip;
    // A workbook is a zip archive, so its parts can be read with unzip and without a spreadsheet
    // program.
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), workbook, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(10000));
    const QString sheetXml = QString::fromUtf8(unzip.readAllStandardOutput());
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), workbook, QStringLiteral("xl/sharedStrings.xml")});
    ASSERT_TRUE(unzip.waitForFinished(10000));
    const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
    // The shared strings in order, and each cell's value (a string cell through its index).
    QStringList table;
    // The quote entity is decoded before the ampersand. The other order would turn an escaped
    // ampersand followed by quot; into a quote that was never in the text.
    for (const auto& m :
         QRegularExpression(QStringLiteral("<t[^>]*>([^<]*)</t>")).globalMatch(strings))
        table << m.captured(1)
                     .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                     .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QMap<QString, QString> cells;
    // A cell marked as a string holds an index into the shared strings, which is looked up in the
    // table; other cells hold their value directly.
    for (const auto& m :
         QRegularExpression(
             QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"( t=\"s\")?[^>]*><v>([^<]*)</v>"))
             .globalMatch(sheetXml))
        cells[m.captured(1)] =
            m.captured(2).isEmpty() ? m.captured(3) : table.value(m.captured(3).toInt());
    // Each list row holds name, number, price, count and amount in columns B to F. Three chairs at
    // 1,200 give 3600, with the thousands comma dropped; the desk gives 30000 and the price abc
    // counts as 0. The sum 33600 stands below the list in F14 and again in D7.
    const QMap<QString, QString> expected = {
        {"B10", "椅子"},
        {"C10", "A-100"},
        {"D10", "1200"},
        {"E10", "3"},
        {"F10", "3600"},
        {"B11", "机,大"},
        {"C11", "D\"2"},
        {"D11", "30000"},
        {"E11", "1"},
        {"F11", "30000"},
        {"B12", "あいうえおかきくけこさしすせそたちつてとなにぬね"},
        {"D12", "abc"},
        {"E12", "1"},
        {"F12", "0"},
        {"F14", "33600"},
        {"D7", "33600"},
    };
    // Goes through the expected cells only, so an extra cell would pass unnoticed here; the two
    // checks after the loop cover the cells that must be absent.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(cells.value(it.key()), it.value()) << it.key().toStdString();
    // Row 13 stays empty between the last entry and the sum.
    EXPECT_FALSE(cells.contains(QStringLiteral("F13")));
    EXPECT_FALSE(cells.contains(QStringLiteral("C12"))); // an empty model number is no cell
}

TEST_F(AttributeTotalsTest, TheFileButtonTakesThePathTheFileDialogGives) {
    const QString chosen = QString::fromStdString(dir_.file("chosen.csv"));
    QString shown, caption;
    // The output is not chosen here, so the CSV comparison at the end also requires the dialog to
    // open with CSV selected.
    onNextModal([&](QDialog* dialog) {
        caption = child<QPushButton>(dialog, "RefaCmd")->text();
        // The save-file dialog: a file name typed and confirmed.
        QTimer poll;
        poll.setInterval(20);
        // The totals dialog is itself modal, so the timer checks the object name and waits until
        // the file dialog lies on top. onNextModal cannot serve here, since it would act on the
        // totals dialog at once.
        QObject::connect(&poll, &QTimer::timeout, [&poll, chosen] {
            QWidget* files = QApplication::activeModalWidget();
            if (!files || files->objectName() != QStringLiteral("Etc_FileForm"))
                return;
            poll.stop();
            files->findChild<QLineEdit*>(QStringLiteral("Filename"))->setText(chosen);
            files->findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
        });
        poll.start();
        // Blocks until the file dialog closes, so the timer on the stack lives long enough. The
        // path is read only after that.
        click(dialog, "RefaCmd");
        shown = child<QLineEdit>(dialog, "PathText")->text();
        click(dialog, "OKCmd");
    });
    window_->menuClick(QStringLiteral("AttrSumMenu"));
    EXPECT_EQ(caption, QStringLiteral("設定"));
    EXPECT_EQ(shown, chosen);
    EXPECT_EQ(fileBytes(chosen), fileBytes(expectedFile("attrtotals-expected.csv")));
}
