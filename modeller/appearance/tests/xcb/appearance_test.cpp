// The colour, texture and light dialogs on the real main window and engine, opened as a user
// opens them (menu items, the picker's opener, mouse clicks and drags in the drawing areas), with
// libpirrow.so drawing the samples; results read back from the engine and from the files.
#include "modellertest.h"
#include "viewpixels.h"

#include "appearance/colormainform.h"
#include "appearance/colormakeform.h"
#include "appearance/colormodule.h"
#include "appearance/colorsample.h"
#include "appearance/colorselform.h"
#include "appearance/lightform.h"
#include "appearance/textureform.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/numberformat.h"
#include "common/redraw.h"
#include "files/filedialogs.h"
#include "files/folderdialogs.h"
#include "files/texqueryform.h"
#include "mainwindow/mainwindow.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include "surfacewindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace modellertest;

namespace {

// Acts on the next modal dialog of that name once it is shown.
void whenModal(const char* objectName, std::function<void(QWidget*)> act) {
    // Polls every 20 ms until the active modal dialog has the wanted name and is visible. It has
    // to be called before the step that opens the dialog, because that step blocks until the
    // dialog closes. Callbacks often capture locals by reference, so the dialog must open while
    // those are still in scope.
    auto* timer = new QTimer(qApp);
    const QString name = QString::fromLatin1(objectName);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name && modal->isVisible()) {
            // Stopped before the action runs: the action may open another dialog, whose event loop
            // would otherwise fire this timer again.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(20);
}

// A missing widget is reported by its name and the null is still returned, so a caller that wants
// to go on has to test for it.
template <typename W> W* child(QWidget* w, const QString& name) {
    W* found = w->findChild<W*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Setting the text from code does not emit editingFinished, so it is emitted by hand to run the
// form's check as if the user had left the box.
void type(QLineEdit* box, const QString& text) {
    box->setText(text);
    emit box->editingFinished();
}

// Compares the whole records byte for byte, without tolerance, which fits values that should have
// been put back and not computed again.
bool sameColour(const ColorRecord& a, const ColorRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Starts from a zeroed record and passes null for the name, which is not wanted here.
ColorRecord engineColour(int32_t index) {
    ColorRecord r{};
    Qvi_GetColor(index, &r, nullptr);
    return r;
}

// Starts each test from the same state: the shared globals are reset, the user settings file is
// removed, and a new main window is shown. The helpers build scene content directly in the engine
// and turn scene points into window pixels, so that clicks can be sent where a shape is drawn.
// Dialog globals and engine data are shared, so tests look up what they created by index and do
// not assume an empty scene.
class AppearanceTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        setMachineRoot("");
        // Settings written by an earlier test, such as the colour library folder, would otherwise
        // steer the dialogs of this one.
        std::remove(userRootFile().c_str());
        InteractionMode = UiMode::Viewing;
        UndoKind = LastUndoKind = 0;
        CurrentLayerPart = 0;
        SelectionState = {};
        ColorCount = 0;
        ColorList.clear();
        PickerUndo = {};
        window_ = std::make_unique<MainWindow>();
        // Mouse clicks and modal dialogs need a window that is really shown and active, so the
        // test stops here if it is not.
        ASSERT_TRUE(viewpixels::shownAndActive(*window_));
        // The root part may already have a model; one is created and attached only when the index
        // is negative.
        model_ = Qvi_GetPartsModelIndex(0);
        if (model_ < 0) {
            model_ = Qvi_CreateModel();
            Qvi_AddModel(0, model_);
        }
    }
    void TearDown() override {
        // The picker and the light panel do not block and may still be open when a test ends
        // early. They are closed, and their events handled, while the main window still exists.
        if (Col_SelForm* picker = Col_SelForm::current())
            picker->close();
        if (Lit_MainForm::current())
            Lit_CloseLightPanel();
        QApplication::processEvents();
        SelectionState = {};
        window_.reset();
        InteractionMode = UiMode::Viewing;
        ColorCount = 0;
    }

    // A scene colour of that name and object colour; its engine index.
    int32_t colour(const char* name, float r, float g, float b) {
        const int32_t index = Qvi_CreateColor();
        EXPECT_GE(index, 0);
        ColorRecord c{};
        // The new record is read first, so that everything but the object colour keeps the values
        // the engine gave it.
        Qvi_GetColor(index, &c, nullptr);
        c.object[0] = r;
        c.object[1] = g;
        c.object[2] = b;
        EngineString n{std::string_view(name)};
        Qvi_SetColor(index, &c, n.ref());
        ColorCount = 0; // the module rebuilds its mirror at the next opening
        return index;
    }
    // Makes a cube, the same size on the three axes, at the given place. A colour index below 0
    // leaves the shape without a colour.
    int32_t box(const Vector3& at, float size, int32_t colourIndex) {
        const int32_t shape = Qvi_CreateShape(model_, 2);
        EXPECT_GE(shape, 0);
        Vector3 location = at, rotation{}, sz{size, size, size};
        Qvi_SetShapeOffset(model_, shape, &location, &rotation, &sz);
        if (colourIndex >= 0)
            Qvi_SetShapeColor(model_, shape, colourIndex);
        return shape;
    }
    // Writes the selection directly in place of a mouse click. The record is filled before the
    // state change, and its type 2 is the one box() passes when creating the shape.
    void select(int32_t shape) {
        SelectionState.model = model_;
        SelectionState.shape = shape;
        SelectionState.shapeType = 2;
        Qvb_ApplyUiState(UiMode::ShapeSelected);
    }
    // Redraws first so that the projection asked for belongs to the scene and view as they are
    // now. The result is in the pixels of that view's window.
    QPoint pixelOf(int view, const Vector3& point) {
        Qvb_RedrawViews();
        int32_t x = 0, y = 0;
        EXPECT_EQ(Qvi_GetPosInWindow(view, &point, &x, &y), 0);
        return {x, y};
    }
    // Brings the whole scene into the views. Call it after the shapes are made and before pixelOf,
    // or a point may lie outside the window.
    void showAll() {
        Qvi_ViewWholeOrthogonal(1);
        Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
        Qvb_RedrawViews();
    }
    QWindow* area(int view) { return window_->surface(view); }
    // Press and release fall on the same pixel, so this is a click and not a drag. The pending
    // events are handled before returning, so the caller can check the result at once.
    void click(int view, QPoint at) {
        QTest::mousePress(area(view), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(area(view), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    }
    // Deletes the colours in the engine and then empties the module's own list, so that both agree
    // on there being none.
    void clearColours() {
        Col_DeleteAllColors();
        ColorCount = 0;
        ColorList.clear();
    }

    std::unique_ptr<MainWindow> window_;
    int32_t model_ = -1;
};

// ---- Colour editor ------------------------------------------------------------------------

TEST_F(AppearanceTest, ColourMenuOpensTheEditorAndOkWritesTheChangedColour) {
    const int32_t c = colour("abc", 0.2f, 0.4f, 0.6f);
    select(box({0, 0, 0}, 100, c));
    // The mode and the caption are recorded inside the callback, because the mode has already
    // changed back when menuClick returns.
    int16_t modeSeen = -1;
    QString caption;
    whenModal("Col_MainForm", [&](QWidget* w) {
        modeSeen = InteractionMode;
        caption = w->windowTitle();
        EXPECT_EQ(child<QLineEdit>(w, "ColorNameText")->text(), QStringLiteral("abc"));
        // The width toggle and the index lie out of the user's sight.
        EXPECT_FALSE(child<QPushButton>(w, "EditCmd")->isVisible());
        EXPECT_FALSE(child<QLabel>(w, "IndexLabel")->isVisible());
        // The row counts from 0 to 255 and the engine from 0 to 1, so 255 arrives as 1.0 below.
        // The green part stays 0.4, which shows that one channel alone was written.
        type(child<QLineEdit>(w, "ValueText(0)"), QStringLiteral("255"));
        EXPECT_EQ(child<QSlider>(w, "ValueSlider(0)")->value(), 255);
        child<QPushButton>(w, "OKCmd")->click();
    });
    window_->menuClick(QStringLiteral("SetColorMenu"));
    EXPECT_EQ(modeSeen, UiMode::ColourDialog);
    EXPECT_EQ(caption, QStringLiteral("色編集"));
    const ColorRecord after = engineColour(c);
    EXPECT_FLOAT_EQ(after.object[0], 1.0f);
    EXPECT_FLOAT_EQ(after.object[1], 0.4f);
    EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
}

// Runs the same preview twice, once taken back by Cancel alone and once by Reset. The second round
// relies on the first having restored the colour, as both compare with the record read at the
// start.
TEST_F(AppearanceTest, PreviewIsTakenBackByCancelAndByReset) {
    const int32_t c = colour("abc", 0.2f, 0.4f, 0.6f);
    colour("def", 0.5f, 0.5f, 0.5f);
    const ColorRecord before = engineColour(c);
    for (const char* how : {"cancel", "reset"}) {
        SCOPED_TRACE(how);
        bool previewed = false;
        whenModal("Col_MainForm", [&](QWidget* w) {
            type(child<QLineEdit>(w, "ValueText(1)"), QStringLiteral("10"));
            // This row ends at 100, so 300 is cut to 100 when the box is left.
            type(child<QLineEdit>(w, "ValueText(6)"), QStringLiteral("300"));
            EXPECT_EQ(child<QLineEdit>(w, "ValueText(6)")->text(), QStringLiteral("100"));
            child<QPushButton>(w, "PreviewCmd")->click();
            previewed = !sameColour(engineColour(c), before);
            // Checked before Cancel is pressed, so the restored colour is the work of Reset. The
            // two buttons being disabled shows that no change is left to take back or save.
            if (std::string_view(how) == "reset") {
                child<QPushButton>(w, "ResetCmd")->click();
                EXPECT_TRUE(sameColour(engineColour(c), before));
                EXPECT_FALSE(child<QPushButton>(w, "ResetCmd")->isEnabled());
                EXPECT_FALSE(child<QPushButton>(w, "UpdateCmd")->isEnabled());
            }
            child<QPushButton>(w, "CancelCmd")->click();
        });
        EXPECT_FALSE(OpenUsingPaletteFromMenu(c));
        // Without this the comparison below would also pass if the preview had never reached the
        // engine.
        EXPECT_TRUE(previewed);
        EXPECT_TRUE(sameColour(engineColour(c), before));
    }
}

TEST_F(AppearanceTest, BlackObjectColourBlackensTheDerivedColoursAndTheMirrorSwitchesRows) {
    const int32_t c = colour("abc", 0.2f, 0.4f, 0.6f);
    whenModal("Col_MainForm", [&](QWidget* w) {
        // The derived colours follow the object colour scaled by their strength, so a black object
        // makes them black. The 50 typed here is kept meanwhile.
        type(child<QLineEdit>(w, "ValueText(4)"), QStringLiteral("50"));
        for (int i = 0; i < 3; ++i)
            type(child<QLineEdit>(w, QStringLiteral("ValueText(%1)").arg(i)), QStringLiteral("0"));
        for (float v : {WorkColor.ambient[0], WorkColor.specular[2], WorkColor.emission[1]})
            EXPECT_EQ(v, 0.0f);
        type(child<QLineEdit>(w, "ValueText(2)"), QStringLiteral("255"));
        // With blue back at 255 the strength of 50 percent applies again: 0.5 times 1.0 gives 0.5.
        EXPECT_FLOAT_EQ(WorkColor.specular[2], 0.5f);
        // Text that is not a number becomes 0.
        type(child<QLineEdit>(w, "ValueText(0)"), QStringLiteral("x"));
        EXPECT_EQ(child<QLineEdit>(w, "ValueText(0)")->text(), QStringLiteral("0"));
        child<QRadioButton>(w, "TypeOption(1)")->click();
        EXPECT_EQ(WorkColor.type, 1);
        // The two types use different rows: with the mirror type row 7 is locked and row 8 is
        // open.
        EXPECT_FALSE(child<QLineEdit>(w, "ValueText(7)")->isEnabled());
        EXPECT_TRUE(child<QLineEdit>(w, "ValueText(8)")->isEnabled());
        auto* refract = child<QComboBox>(w, "RefractCombo");
        child<QRadioButton>(w, "TypeOption(0)")->click();
        // A list entry is chosen first and then overwritten by typing. The negative value is
        // raised to 0, and that is what the engine holds after OK.
        refract->setCurrentIndex(3);
        type(child<QLineEdit>(w, "ValueText(9)"), QStringLiteral("-1"));
        EXPECT_EQ(child<QLineEdit>(w, "ValueText(9)")->text(), QStringLiteral("0.0000"));
        child<QPushButton>(w, "OKCmd")->click();
    });
    EXPECT_TRUE(OpenUsingPaletteFromMenu(c));
    EXPECT_EQ(engineColour(c).type, 0);
    EXPECT_EQ(engineColour(c).refractiveIndex, 0.0f);
}

// Every caption and unit of the editor's value rows stands beside its own box: the reflectance
// row once, under the mirror option, and nothing under the refractive index but its box. The
// type switches each row's caption with its box.
TEST_F(AppearanceTest, EachValueCaptionStandsBesideItsBox) {
    colour("abc", 0.2f, 0.4f, 0.6f);
    QStringList stray;
    int reflectanceCaptions = 0;
    bool seen = false;
    whenModal("Col_MainForm", [&](QWidget* w) {
        seen = true;
        // Hidden boxes are left out, or a caption could count as placed beside a box the user
        // cannot see.
        QList<QLineEdit*> boxes;
        for (QLineEdit* box : w->findChildren<QLineEdit*>())
            if (box->isVisible())
                boxes << box;
        // Widgets may sit in nested containers, so their rectangles are mapped to the dialog's
        // coordinates before they are compared.
        auto rowOf = [w](QWidget* widget) {
            const QRect r(widget->mapTo(w, QPoint(0, 0)), widget->size());
            return r;
        };
        QLabel* reflectance = nullptr;
        for (QLabel* label : w->findChildren<QLabel*>()) {
            if (!label->isVisible())
                continue;
            // Only percent signs and texts ending in a full-width colon are captions of a value
            // row; other labels are passed over.
            const QString text = label->text();
            // The object colour's heading stands above its three rows.
            if ((text != QStringLiteral("%") && !text.endsWith(QStringLiteral("："))) ||
                text == QStringLiteral("ｵﾌﾞｼﾞｪｸﾄの色："))
                continue;
            if (text.startsWith(QStringLiteral("反射率")) && label->parentWidget() == w) {
                ++reflectanceCaptions;
                reflectance = label;
            }
            const QRect at = rowOf(label);
            bool beside = false;
            // A caption stands beside a box when the middle height of the box lies between the top
            // and bottom of the label. One such box is enough.
            for (QLineEdit* box : boxes) {
                const int y = rowOf(box).center().y();
                beside = beside || (y >= at.top() && y <= at.bottom());
            }
            if (!beside)
                stray << text;
        }
        auto* mirror = child<QRadioButton>(w, "TypeOption(1)");
        auto* reflectanceBox = child<QLineEdit>(w, "ValueText(8)");
        // The helpers may have returned null, and the label may not have been found, so the checks
        // on the mirror row run only with all three present.
        if (reflectance && mirror && reflectanceBox) {
            EXPECT_GT(rowOf(reflectance).top(), rowOf(mirror).top());
            const int y = rowOf(reflectanceBox).center().y();
            EXPECT_TRUE(y >= rowOf(reflectance).top() && y <= rowOf(reflectance).bottom());
            // Switching to the other type and back shows that the caption is disabled and enabled
            // together with its box.
            child<QRadioButton>(w, "TypeOption(0)")->click();
            EXPECT_FALSE(reflectance->isEnabled());
            mirror->click();
            EXPECT_TRUE(reflectance->isEnabled());
        }
        child<QPushButton>(w, "CancelCmd")->click();
    });
    window_->menuClick(QStringLiteral("ColorEditMenu"));
    // If the dialog had never opened, the list of stray captions would be empty and prove nothing.
    ASSERT_TRUE(seen);
    EXPECT_TRUE(stray.isEmpty()) << stray.join(u',').toStdString();
    EXPECT_EQ(reflectanceCaptions, 1);
}

TEST_F(AppearanceTest, AnAddedColourCancelledIsGoneAndAColourInUseIsNotDeleted) {
    const int32_t used = colour("used", 1, 0, 0);
    box({0, 0, 0}, 100, used);
    colour("free", 0, 1, 0);
    Col_LoadColorList();
    const int32_t before = ColorCount;
    whenModal("Col_MainForm", [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("色編集 - 新しい色を追加"));
        static_cast<QDialog*>(w)->reject();
    });
    // Cancel answers 0. The count has to match before and after the list is loaded again from the
    // engine, so the added colour is gone from both.
    EXPECT_EQ(Col_EditColor(0, 1, -1, QString(), QString()), 0);
    EXPECT_EQ(ColorCount, before);
    Col_LoadColorList();
    EXPECT_EQ(ColorCount, before);

    // Three answers in order: Yes to deleting the used colour, OK to the message that it is in
    // use, and Yes to deleting the free one.
    BoxRecorder boxes({QV_IDYES, QV_IDOK, QV_IDYES});
    EXPECT_EQ(Col_DeleteSceneColor(Col_ListPositionOf(used)), 0);
    ASSERT_GE(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("この色は使用中なので削除できません。"));
    // The free colour was created last, so it is taken at the last position. A deletion that
    // happened answers -1, a refused one 0.
    EXPECT_EQ(Col_DeleteSceneColor(ColorCount - 1), -1);
    EXPECT_EQ(ColorCount, before - 1);
    EXPECT_EQ(boxes.boxes[0].style & 0x100, 0x100);
}

TEST_F(AppearanceTest, AllColoursModeAddsRenamesAndDeletesColours) {
    const int32_t c = colour("abc", 0.2f, 0.4f, 0.6f);
    Col_LoadColorList();
    const int32_t before = ColorCount;
    QString engineName;
    int32_t added = -1;
    whenModal("Col_MainForm", [&](QWidget* w) {
        auto* editor = static_cast<Col_MainForm*>(w);
        EXPECT_TRUE(editor->colorName->isVisible());
        EXPECT_FALSE(editor->colorNameText->isVisible());
        // Set up before the button is clicked, since that click does not return until the small
        // dialog has closed.
        whenModal("Col_NewForm", [](QWidget* n) {
            EXPECT_EQ(child<QLineEdit>(n, "NewColorName")->text(), QStringLiteral("新規色"));
            child<QLineEdit>(n, "NewColorName")->setText(QStringLiteral("fresh"));
            child<QPushButton>(n, "OkCmd")->click();
        });
        editor->newCmd->click();
        EXPECT_EQ(ColorCount, before + 1);
        EXPECT_EQ(editor->colorName->currentText(), QStringLiteral("fresh"));
        // The engine index is noted while the colour is current, because its list position says
        // nothing once it is deleted.
        added = ColorList[ColorPos].index;
        // Renaming through the list: an empty name is refused, another one reaches the engine.
        {
            BoxRecorder boxes;
            editor->colorName->setEditText(QString());
            // A text set from code does not emit textEdited, so both signals of a user's edit are
            // sent by hand: the change first, then leaving the box.
            emit editor->colorName->lineEdit()->textEdited(QString());
            emit editor->colorName->lineEdit()->editingFinished();
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("色の名称は省略できません。"));
        }
        editor->colorName->setEditText(QStringLiteral("renamed"));
        emit editor->colorName->lineEdit()->textEdited(QStringLiteral("renamed"));
        emit editor->colorName->lineEdit()->editingFinished();
        // Read here and not after the dialog, as the colour is deleted a few lines further down.
        EngineString name;
        Qvi_GetColor(added, nullptr, name.ref());
        engineName = name.text();
        {
            BoxRecorder yes({QV_IDYES});
            editor->deleteCmd->click();
        }
        EXPECT_EQ(ColorCount, before);
        editor->cancelCmd->click();
    });
    EXPECT_FALSE(OpenUsingPaletteFromMenu(-1));
    EXPECT_EQ(engineName, QStringLiteral("renamed"));
    // The list no longer knows the added colour, although the dialog ended with Cancel, while the
    // first colour is still there.
    EXPECT_EQ(Col_ListPositionOf(added), -1);
    EXPECT_GE(Col_ListPositionOf(c), 0);
}

TEST_F(AppearanceTest, ColourFileNameRule) {
    // The last extension is replaced in ab.txt and x.y.z, giving ab.qzc and x.y.qzc. In a.b, with
    // one character before the dot, the new extension is appended instead, and an empty name stays
    // empty.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"abc", "abc.qzc"},
                 {"ab.txt", "ab.qzc"},
                 {"a.b", "a.b.qzc"},
                 {"", ""},
                 {"x.y.z", "x.y.qzc"}};
    for (const auto& c : cases)
        EXPECT_EQ(Col_ColorFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(AppearanceTest, ColourFileIsTheSampleBitmapThenTheColourAndReadsBack) {
    qvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path()) + u'/';
    const int32_t c = colour("abc", 0.25f, 0.5f, 0.75f);
    Col_LoadColorList();
    whenModal("Col_MainForm", [folder](QWidget* w) {
        EXPECT_EQ(child<QLineEdit>(w, "SaveFileName")->text(), QStringLiteral("abc.qzc"));
        EXPECT_EQ(child<QLineEdit>(w, "ColorNameText")->text(), QStringLiteral("abc"));
        // "ﾊﾟｽ参照" opens the suite's folder dialog at the path box; OK puts its folder back
        // with the separator at the end.
        QLineEdit* path = child<QLineEdit>(w, "SaveFilePath");
        // The folder goes in without its final separator, so the text expected after OK shows that
        // the dialog adds it.
        path->setText(folder.chopped(1));
        QString seen, startedIn;
        // Queued before the click, which blocks while the folder dialog is open. The local strings
        // can be captured by reference for that reason. If the active dialog is still the editor,
        // nothing was opened and seen stays empty.
        QTimer::singleShot(300, [&seen, &startedIn, w] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == w)
                return;
            seen = modal->objectName();
            // Any other dialog is rejected so that the click returns and the comparison below
            // fails, where the test would otherwise wait without end.
            if (auto* dir = qobject_cast<DirSelectForm*>(modal)) {
                startedIn = dir->shownFolder();
                dir->findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            }
        });
        child<QPushButton>(w, "PathRefCmd")->click();
        EXPECT_EQ(seen, QStringLiteral("DirSelectForm"));
        EXPECT_EQ(startedIn, folder.chopped(1));
        EXPECT_EQ(path->text(), folder);
        path->setText(folder);
        child<QPushButton>(w, "OKCmd")->click();
    });
    // OK answers -1 here, and Cancel answers 0 in the test of the added colour.
    EXPECT_EQ(Col_EditColor(0, 2, Col_ListPositionOf(c), folder, QStringLiteral("abc")), -1);
    const std::string path = dir.file("abc.qzc");
    const std::vector<uint8_t> bytes = qvtest::readFile(path);
    // A bitmap file starts with a 14-byte and a 40-byte header, 54 bytes together, so anything
    // useful has to be longer.
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // No partial file is left beside the finished one.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path) + QStringLiteral(".part")));
    EngineString file{std::string_view(path)};
    int32_t width = 0, height = 0, bits = 0, size = 0;
    // The size returned is used below as the offset at which the colour data starts behind the
    // picture.
    ASSERT_EQ(Qvi_GetBmpSize(file.ref(), &width, &height, &bits, &size), 0);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    // Behind the picture: a 64-byte header, format 10, the 68-byte record, the name.
    ASSERT_GE(bytes.size(), size_t(size) + 64 + 4 + 68 + 4 + 3);
    int32_t format = 0, length = 0;
    std::memcpy(&format, &bytes[size + 64], 4);
    EXPECT_EQ(format, 10);
    ColorRecord stored{};
    std::memcpy(&stored, &bytes[size + 68], sizeof stored);
    EXPECT_TRUE(sameColour(stored, engineColour(c)));
    // The offsets add up from the end of the picture: the format at 64, the record at 68, and
    // after its 68 bytes the name length at 136 and the three letters from 140 to 142.
    std::memcpy(&length, &bytes[size + 136], 4);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::string(bytes.begin() + size + 140, bytes.begin() + size + 143), "abc");
    // The picture is the sample as drawn: the ball shows the object colour's hue.
    const QImage picture(QString::fromStdString(path), "BMP");
    ASSERT_EQ(picture.size(), QSize(64, 64));
    // The object colour has blue at 0.75 and red at 0.25, so a drawn ball shows more blue than red
    // at this point. Exact values would depend on the shading.
    const QRgb shade = picture.pixel(44, 44);
    EXPECT_GT(qBlue(shade), qRed(shade));

    ColorRecord read{};
    EngineString name;
    // The loader is told where the colour data starts, so it gets the picture size just read.
    ASSERT_GE(Qvi_LoadColorFile(file.ref(), size, &read, name.ref()), 0);
    EXPECT_EQ(name.text(), QStringLiteral("abc"));
    EXPECT_TRUE(sameColour(read, engineColour(c)));

    // Edited in the editor and saved again, it reads back with the edit.
    whenModal("Col_MainForm", [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("色編集 - 色ファイルを編集"));
        type(child<QLineEdit>(w, "ValueText(0)"), QStringLiteral("255"));
        child<QPushButton>(w, "OKCmd")->click();
    });
    // The same editor opened on a file instead of a scene colour: the name given is the file's and
    // the list position plays no part in the expectations.
    EXPECT_EQ(Col_EditColor(1, 2, 0, folder, QStringLiteral("abc.qzc")), -1);
    QString again;
    ASSERT_TRUE(Col_ReadColorFile(QString::fromStdString(path), read, again));
    EXPECT_FLOAT_EQ(read.object[0], 1.0f);
    EXPECT_EQ(again, QStringLiteral("abc"));
}

// Opens each dialog in turn with an empty colour list and with a shape that has no colour. The
// lists must be empty and the buttons that need a colour disabled, and each dialog has to close
// again in the ordinary way.
TEST_F(AppearanceTest, ASceneWithoutColoursOpensEveryDialog) {
    clearColours();
    select(box({0, 0, 0}, 100, -1));
    whenModal("Col_MainForm", [](QWidget* w) {
        EXPECT_EQ(child<QComboBox>(w, "ColorName")->count(), 0);
        EXPECT_FALSE(child<QPushButton>(w, "PreviewCmd")->isEnabled());
        child<QPushButton>(w, "OKCmd")->click();
    });
    EXPECT_TRUE(OpenUsingPaletteFromMenu(-1));
    Col_SelForm* picker = Mai_ShowColorPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->colorName->count(), 0);
    // With no colour to apply this changes no shape, so there is nothing for the reset button to
    // take back.
    Col_ApplySelectedColor();
    EXPECT_FALSE(picker->resetCmd->isEnabled());
    picker->close();
    Col_MakeForm::OpeningFile.clear();
    Col_MakeForm make(window_.get());
    make.show();
    EXPECT_TRUE(waitUntil([&] { return make.isVisible(); }));
    make.close();
    select(0);
    // Only opened and rejected, since the concern is that the dialog comes up at all.
    whenModal("Tex_MainForm", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    window_->menuClick(QStringLiteral("SetTextureMenu"));
    window_->menuClick(QStringLiteral("LightMenu"));
    ASSERT_NE(Lit_MainForm::current(), nullptr);
    Lit_MainForm::current()->cancelCmd->click();
}

// ---- Colour picker ------------------------------------------------------------------------

TEST_F(AppearanceTest, PickerPaintsClickedShapesAndTakesBackOnlyTheLastShape) {
    const int32_t grey = colour("grey", 0.5f, 0.5f, 0.5f);
    const int32_t red = colour("red", 1, 0, 0);
    const int32_t a = box({-2000, 0, 0}, 1000, grey);
    const int32_t b = box({2000, 0, 0}, 1000, grey);
    // A part with a model of its own, its shape 3000 above the others. The cubes are 1000 wide and
    // at least 2000 apart, so each click meets the intended one.
    const int32_t part = Qvi_CreateChildParts(0);
    const int32_t childModel = Qvi_CreateModel();
    Qvi_AddModel(part, childModel);
    const int32_t inPart = Qvi_CreateShape(childModel, 2);
    Vector3 at{0, 0, 3000}, rotation{}, size{1000, 1000, 1000};
    Qvi_SetShapeOffset(childModel, inPart, &at, &rotation, &size);
    Qvi_SetShapeColor(childModel, inPart, grey);
    showAll();
    Col_SelForm* picker = Mai_ShowColorPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(InteractionMode, UiMode::ColourPanel);
    // The list row is looked up from the engine index, because the two numberings need not agree.
    picker->colorName->setCurrentRow(Col_ListPositionOf(red));
    // The front view: x across, z up.
    click(0, pixelOf(0, {-2000, 0, 0}));
    EXPECT_EQ(Qvi_GetShapeColor(model_, a), red);
    EXPECT_TRUE(picker->resetCmd->isEnabled());
    click(0, pixelOf(0, {2000, 0, 0}));
    EXPECT_EQ(Qvi_GetShapeColor(model_, b), red);
    picker->resetCmd->click();
    // The second cube gets its grey back while the first stays red, so one step is remembered and
    // not a history.
    EXPECT_EQ(Qvi_GetShapeColor(model_, b), grey);
    EXPECT_EQ(Qvi_GetShapeColor(model_, a), red);
    EXPECT_FALSE(picker->resetCmd->isEnabled());
    // Painting by click does not leave the shape selected.
    EXPECT_EQ(SelectionState.shape, -1);

    // With the question on, No changes nothing.
    picker->askYesNoCheck->setChecked(true);
    {
        // Recorded in a scope of its own, so the later clicks run without this prepared answer.
        BoxRecorder boxes({QV_IDNO});
        click(0, pixelOf(0, {2000, 0, 0}));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("基本形状の色変更"));
    }
    EXPECT_EQ(Qvi_GetShapeColor(model_, b), grey);
    picker->askYesNoCheck->setChecked(false);

    // A part takes the colour on all its shapes, and the change cannot be taken back.
    click(0, pixelOf(0, {2000, 0, 0}));
    // A single shape is painted again so that the button is enabled; the part painted next then
    // has to disable it.
    EXPECT_TRUE(picker->resetCmd->isEnabled());
    click(0, pixelOf(0, {0, 0, 3000}));
    EXPECT_EQ(Qvi_GetShapeColor(childModel, inPart), red);
    EXPECT_FALSE(picker->resetCmd->isEnabled());
    picker->close();
    // Closing may finish later than the call, so the test waits until no picker is registered
    // before it checks the mode.
    EXPECT_TRUE(waitUntil([] { return Col_SelForm::current() == nullptr; }));
    EXPECT_EQ(InteractionMode, UiMode::Selecting);
}

// ---- Colour file editor -------------------------------------------------------------------

TEST_F(AppearanceTest, ColourFileEditorChecksValuesAsksBeforeOverwritingAndKeepsItsFolder) {
    qvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    // The editor proposes its file in the library folder from the user settings, so the folder is
    // written there before the editor is built.
    writeUserText(QStringLiteral("Directories"), "ColorLibDir0", folder + u'/');
    const int32_t c = colour("abc", 0.2f, 0.4f, 0.8f);
    Col_LoadColorList();
    Col_MakeForm::OpeningFile.clear();
    auto make = std::make_unique<Col_MakeForm>(window_.get());
    make->show();
    ASSERT_TRUE(waitUntil([&] { return make->isVisible(); }));
    EXPECT_EQ(make->colFileName->text(), folder + QStringLiteral("/NewFile.qzc"));
    // This editor works with fractions from 0 to 1 shown with two decimals: values outside are cut
    // to the nearer end and text becomes 0. The last entry leaves green at 0.25, which the slider
    // check below uses.
    const struct {
        const char* typed;
        const char* shown;
    } values[] = {{"1.5", "1.00"}, {"-2", "0.00"}, {"text", "0.00"}, {"0.25", "0.25"}};
    for (const auto& v : values) {
        type(make->valueText[1], QString::fromLatin1(v.typed));
        EXPECT_EQ(make->valueText[1]->text(), QString::fromLatin1(v.shown)) << v.typed;
    }
    // Typed, a strength is grey; slid, it takes the object's hue.
    type(make->valueText[3], QStringLiteral("0.5"));
    EXPECT_FLOAT_EQ(WorkColor.ambient[0], 0.5f);
    EXPECT_FLOAT_EQ(WorkColor.ambient[2], 0.5f);
    // The slider's 40 means a strength of 0.4, spread in proportion to the strongest object
    // channel. Blue with 0.8 is the strongest and gets 0.4; green with 0.25 gets 0.4 * 0.25 / 0.8
    // = 0.125.
    make->valueSlider[3]->setValue(40);
    EXPECT_FLOAT_EQ(WorkColor.ambient[2], 0.4f);
    EXPECT_FLOAT_EQ(WorkColor.ambient[1], 0.4f * 0.25f / 0.8f);
    EXPECT_TRUE(make->updateCmd->isEnabled());

    // "別名保存" onto a file that exists asks; No offers the dialog again.
    const QString target = folder + QStringLiteral("/taken.qzc");
    // The existing file has known content, so it can be seen afterwards whether the refused save
    // touched it.
    qvtest::writeText(target.toStdString(), "old");
    int dialogs = 0;
    // Held in a std::function so that it can call itself: the first file dialog names the taken
    // file, and the next one, offered after the No, is cancelled to end the save.
    std::function<void()> answer = [&] {
        whenModal("Etc_FileForm", [&](QWidget* w) {
            ++dialogs;
            if (dialogs == 1) {
                child<QLineEdit>(w, "Filename")->setText(target);
                child<QPushButton>(w, "OKCmd")->click();
                // The question has had its No: the dialog offered again is the next one.
                answer();
            } else {
                child<QPushButton>(w, "CancelCmd")->click();
            }
        });
    };
    answer();
    BoxRecorder boxes({QV_IDNO});
    make->saveCmd->click();
    // Two dialogs and one question show that the No led back to the choice of a file and did not
    // end the save.
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("同名ファイルが存在します。上書きしますか？"));
    EXPECT_EQ(qvtest::readText(target.toStdString()), "old");

    // "上書き" writes the file named; "新規" after it proposes the library folder again.
    make->updateCmd->click();
    ColorRecord read{};
    QString name;
    ASSERT_TRUE(Col_ReadColorFile(folder + QStringLiteral("/NewFile.qzc"), read, name));
    EXPECT_FLOAT_EQ(read.object[1], 0.25f);
    make->close();
    // The first editor is destroyed before the next is built, so that the two never exist
    // together.
    make.reset();

    // Read while the form is built, so it has to be set first; being static, it is cleared again
    // at the end.
    Col_MakeForm::OpeningFile = folder + QStringLiteral("/NewFile.qzc");
    make = std::make_unique<Col_MakeForm>(window_.get());
    make->show();
    ASSERT_TRUE(waitUntil([&] { return make->isVisible(); }));
    EXPECT_EQ(make->colFileName->text(), Col_MakeForm::OpeningFile);
    EXPECT_EQ(make->valueText[1]->text(), QStringLiteral("0.25"));
    // An unsaved edit is needed here, as it is what makes the new command ask before going on.
    type(make->valueText[0], QStringLiteral("0.9"));
    {
        BoxRecorder yes({QV_IDYES});
        make->newCmd->click();
        ASSERT_EQ(yes.boxes.size(), 1u);
    }
    EXPECT_EQ(make->colFileName->text(), folder + QStringLiteral("/NewFile.qzc"));
    // Yes kept the edit in the file and left the scene's colour alone.
    ASSERT_TRUE(Col_ReadColorFile(Col_MakeForm::OpeningFile, read, name));
    EXPECT_FLOAT_EQ(read.object[0], 0.9f);
    EXPECT_FLOAT_EQ(engineColour(c).object[0], 0.2f);
    make->close();
    Col_MakeForm::OpeningFile.clear();
}

// ---- The Tools menu's colour commands ------------------------------------------------------

namespace {

// Opens the Tools menu by its title in the menu bar and clicks the item, as a user does.
void chooseToolsItem(MainWindow& window, const char* name) {
    // Menu and item are looked up by their object names, and the clicks go to the middle of their
    // drawn rectangles. This passes through the real menu handling and not through a direct
    // trigger.
    QMenu* tools = window.menu(QStringLiteral("ToolMenu"));
    QAction* action = window.item(QString::fromLatin1(name));
    ASSERT_TRUE(tools && action) << name;
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(tools->menuAction()).center());
    // The second click would miss if it were sent before the menu is on the screen.
    ASSERT_TRUE(waitUntil([&] { return tools->isVisible(); })) << name;
    QTest::mouseClick(tools, Qt::LeftButton, {}, tools->actionGeometry(action).center());
    QApplication::processEvents();
}

} // namespace

TEST_F(AppearanceTest, ToolsMenuOpensThePickerAndTheColourFileEditorBesideTheColourCommands) {
    qvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    writeUserText(QStringLiteral("Directories"), "ColorLibDir0", folder + u'/');
    const int32_t grey = colour("grey", 0.5f, 0.5f, 0.5f);
    const int32_t red = colour("red", 1, 0, 0);
    const int32_t a = box({0, 0, 0}, 1000, grey);
    showAll();

    // The two items follow the colour commands, each with its caption.
    QStringList order;
    // The items are read in menu order, so the comparison with the first four checks their
    // sequence as well as their presence.
    for (QAction* action : window_->menu(QStringLiteral("ToolMenu"))->actions())
        order << action->objectName();
    const QStringList colourItems{"ColorEditMenu", "SaveUsingColorsMenu", "ColorSelMenu",
                                  "ColorMakeMenu"};
    ASSERT_GE(order.size(), colourItems.size());
    ASSERT_EQ(order.mid(0, colourItems.size()), colourItems);
    EXPECT_EQ(window_->item(QStringLiteral("ColorSelMenu"))->text(),
              QStringLiteral("色の選択(&S)..."));
    EXPECT_EQ(window_->item(QStringLiteral("ColorMakeMenu"))->text(),
              QStringLiteral("色ファイルの編集(&F)..."));

    // The picker: mode 9, a click paints the shape, and the Tools menu waits while it is open.
    chooseToolsItem(*window_, "ColorSelMenu");
    Col_SelForm* picker = Col_SelForm::current();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("色の選択"));
    EXPECT_EQ(InteractionMode, UiMode::ColourPanel);
    // The whole menu is disabled while the picker is open, which keeps a second colour command
    // from starting; it comes back after closing.
    EXPECT_FALSE(window_->menu(QStringLiteral("ToolMenu"))->menuAction()->isEnabled());
    picker->colorName->setCurrentRow(Col_ListPositionOf(red));
    click(0, pixelOf(0, {0, 0, 0}));
    EXPECT_EQ(Qvi_GetShapeColor(model_, a), red);
    picker->closeCmd->click();
    EXPECT_TRUE(waitUntil([] { return Col_SelForm::current() == nullptr; }));
    EXPECT_EQ(InteractionMode, UiMode::Selecting);
    EXPECT_TRUE(window_->menu(QStringLiteral("ToolMenu"))->menuAction()->isEnabled());

    // The colour file editor: a new file from the first scene colour in the library folder,
    // written by "上書き"; nothing selected before, nothing selected after.
    Qvb_ApplyUiState(UiMode::Viewing);
    QString shownFile, shownName;
    whenModal("Col_MakeForm", [&](QWidget* w) {
        // The cast relies on whenModal having matched the dialog by its object name.
        auto* make = static_cast<Col_MakeForm*>(w);
        shownFile = make->colFileName->text();
        shownName = make->colName->text();
        type(make->valueText[0], QStringLiteral("0.75"));
        // The file is written at this point, so the Cancel that follows closes the editor without
        // undoing it.
        make->updateCmd->click();
        make->cancelCmd->click();
    });
    chooseToolsItem(*window_, "ColorMakeMenu");
    EXPECT_EQ(shownFile, folder + QStringLiteral("/NewFile.qzc"));
    // The list must have an entry before its first one is compared with the name shown.
    ASSERT_GT(ColorCount, 0);
    EXPECT_EQ(shownName, ColorList[0].name);
    ColorRecord written{};
    QString name;
    ASSERT_TRUE(Col_ReadColorFile(folder + QStringLiteral("/NewFile.qzc"), written, name));
    EXPECT_FLOAT_EQ(written.object[0], 0.75f);
    EXPECT_EQ(name, shownName);
    EXPECT_FLOAT_EQ(engineColour(grey).object[0], 0.5f); // the scene's colours stay
    EXPECT_EQ(InteractionMode, UiMode::Viewing);

    // Without a colour library the new file goes to the user's own colour folder.
    writeUserText(QStringLiteral("Directories"), "ColorLibDir0", QString());
    // With an empty data folder the path expected below would turn into a relative one and still
    // compare equal.
    ASSERT_FALSE(productSettings().userDataDir().isEmpty());
    whenModal("Col_MakeForm", [&](QWidget* w) {
        auto* make = static_cast<Col_MakeForm*>(w);
        shownFile = make->colFileName->text();
        make->cancelCmd->click();
    });
    chooseToolsItem(*window_, "ColorMakeMenu");
    EXPECT_EQ(shownFile, productSettings().userDataDir() + QStringLiteral("COLOR/NewFile.qzc"));
    // The folder has to exist although the editor was merely opened and cancelled.
    EXPECT_TRUE(QFileInfo(productSettings().userDataDir() + QStringLiteral("COLOR")).isDir());
}

// ---- Texture editor -----------------------------------------------------------------------

class TextureTest : public AppearanceTest {
public:
    QString bitmap(const char* name, QColor colour) {
        const QString path = QString::fromStdString(dir_.file(name));
        QImage image(8, 8, QImage::Format_RGB888);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
    struct Info {
        int32_t method = 0, axis = 0, switches = 0, reverse = 0;
        float u = 0, v = 0, rotation = 0;
        QString file;
        // Floats are compared exactly, since a restored texture must carry the very numbers it had
        // before.
        bool operator==(const Info& o) const {
            return method == o.method && axis == o.axis && switches == o.switches &&
                   reverse == o.reverse && u == o.u && v == o.v && rotation == o.rotation &&
                   file == o.file;
        }
    };
    Info infoOf(int32_t texture) {
        Info i;
        Qvi_GetTextureInfo(texture, &i.method, &i.axis, &i.u, &i.v, &i.switches, &i.reverse,
                           &i.rotation);
        EngineString file;
        Qvi_GetTextureFilename(texture, file.ref());
        i.file = file.text();
        return i;
    }
    qvtest::TempDir dir_;
};

// Takes a shape with a complete set of texture settings through the dialog, changes nearly
// everything, previews, removes and cancels. The shape must end with the same settings and the
// same picture as at the start.
TEST_F(TextureTest, MethodSevenReopensAndCancelAfterPreviewAndRemoveRestoresIt) {
    const int32_t shape = box({0, 0, 0}, 1000, -1);
    EngineString wood(bitmap("wood.bmp", Qt::red));
    const int32_t t = Qvi_CreateTexture(wood.ref());
    ASSERT_GE(t, 0);
    ASSERT_EQ(Qvi_SetTextureInfo(t, 7, 0, 2.5f, 3.5f, 2, 1, 90), 0);
    Qvi_SetShapeTexture(model_, shape, t);
    Qvi_CalcShapeTexture(model_, shape);
    // Read back through the shape and after the calculation, so it describes the texture as the
    // dialog will find it.
    const Info before = infoOf(Qvi_GetShapeTexture(model_, shape));
    select(shape);
    const QString stone = bitmap("stone.bmp", Qt::blue);
    bool checked = false;
    whenModal("Tex_MainForm", [&](QWidget* w) {
        auto* form = static_cast<Tex_MainForm*>(w);
        // Method 7 is shown as list entry 3 with the size mode on, 3 + 4; entry 1 with repeat
        // counts is previewed below as plain method 1.
        EXPECT_EQ(form->methodCombo->currentIndex(), 3);
        EXPECT_TRUE(form->sizeModeOption[1]->isChecked());
        EXPECT_EQ(form->widthText->text(), formatNumber(2.5, LengthFormat));
        EXPECT_FALSE(form->directionCombo->isEnabled());
        EXPECT_TRUE(form->transparencyCheck->isChecked());
        EXPECT_TRUE(form->sealCheck->isEnabled());
        EXPECT_EQ(form->rotateCombo->currentIndex(), 1);
        // The sticker follows "黒色を透明にする".
        form->sealCheck->click();
        // The sticker is switched on first, so unticking transparency has something to clear.
        form->transparencyCheck->click();
        EXPECT_FALSE(form->sealCheck->isChecked());
        EXPECT_FALSE(form->sealCheck->isEnabled());
        // Cylinder forces repeat counts.
        form->methodCombo->setCurrentIndex(1);
        EXPECT_TRUE(form->sizeModeOption[0]->isChecked());
        EXPECT_FALSE(form->sizeModeOption[1]->isEnabled());
        {
            BoxRecorder boxes;
            // Both values lie one outside the range of 1 to 30. Each brings a message and is moved
            // to the nearer limit, 1 and 30.
            type(form->hDivText, QStringLiteral("0"));
            type(form->vDivText, QStringLiteral("31"));
            EXPECT_EQ(boxes.boxes.size(), 2u);
        }
        EXPECT_EQ(form->hDivText->text(), QStringLiteral("1"));
        EXPECT_EQ(form->vDivText->text(), QStringLiteral("30"));
        form->filenameText->setText(stone);
        form->previewCmd->click();
        // The preview is already on the shape in the engine, with the corrected count of 30,
        // before OK or Cancel is chosen.
        const Info previewed = infoOf(Qvi_GetShapeTexture(model_, shape));
        EXPECT_EQ(previewed.method, 1);
        EXPECT_EQ(previewed.v, 30.0f);
        EXPECT_EQ(previewed.file, stone);
        form->removeCmd->click();
        EXPECT_EQ(Qvi_GetShapeTexture(model_, shape), -1);
        EXPECT_TRUE(form->filenameText->text().isEmpty());
        checked = true;
        form->cancelCmd->click();
    });
    window_->menuClick(QStringLiteral("SetTextureMenu"));
    // Shows that the callback ran to its end; an unopened dialog would leave the texture as it was
    // and pass the comparison below.
    EXPECT_TRUE(checked);
    ASSERT_GE(Qvi_GetShapeTexture(model_, shape), 0);
    // The settings are compared and not the texture index, because the restored texture may have
    // another number.
    EXPECT_TRUE(infoOf(Qvi_GetShapeTexture(model_, shape)) == before);
}

// Builds a part with two shapes and a child part with a third, so that both the repetition over
// shapes and the descent into children are covered.
TEST_F(TextureTest, OkPutsTheBitmapOnEveryShapeOfAPart) {
    const int32_t part = Qvi_CreateChildParts(0);
    const int32_t m = Qvi_CreateModel();
    Qvi_AddModel(part, m);
    const int32_t s0 = Qvi_CreateShape(m, 2), s1 = Qvi_CreateShape(m, 2);
    const int32_t grandChild = Qvi_CreateChildParts(part);
    const int32_t m2 = Qvi_CreateModel();
    Qvi_AddModel(grandChild, m2);
    const int32_t s2 = Qvi_CreateShape(m2, 2);
    SelectionState.parts = part;
    Qvb_ApplyUiState(UiMode::PartSelected);
    const QString wood = bitmap("wood.bmp", Qt::green);
    whenModal("Tex_MainForm", [&](QWidget* w) {
        auto* form = static_cast<Tex_MainForm*>(w);
        // The choice of single meshes makes no sense for a whole part, so it is locked.
        EXPECT_FALSE(form->primitiveCheck->isEnabled());
        form->filenameText->setText(wood);
        form->okCmd->click();
    });
    EXPECT_EQ(Tex_ShowMainForm(), 1);
    const int32_t t0 = Qvi_GetShapeTexture(m, s0), t1 = Qvi_GetShapeTexture(m, s1),
                  t2 = Qvi_GetShapeTexture(m2, s2);
    EXPECT_GE(t0, 0);
    EXPECT_GE(t1, 0);
    EXPECT_GE(t2, 0);
    // The two shapes have textures of their own and do not share one index.
    EXPECT_NE(t0, t1);
    EXPECT_EQ(infoOf(t2).file, wood);
    EXPECT_EQ(LastUndoKind, 8);
}

TEST_F(TextureTest, ANonBitmapChoiceIsIgnored) {
    const int32_t shape = box({0, 0, 0}, 1000, -1);
    select(shape);
    const QString png = QString::fromStdString(dir_.file("leaf.png"));
    QImage image(4, 4, QImage::Format_RGB888);
    image.fill(Qt::yellow);
    // The picture is valid but not a bitmap, so a refusal depends on its kind and not on a damaged
    // file.
    ASSERT_TRUE(image.save(png, "PNG"));
    bool browsed = false;
    whenModal("Tex_MainForm", [&](QWidget* w) {
        auto* form = static_cast<Tex_MainForm*>(w);
        // Prepared inside the first callback and before the browse button is clicked, as the
        // browser opens on top of the texture dialog.
        whenModal("FileSelectForm", [&](QWidget* form) {
            // The browser offers the picture only if it lists it; either way no texture is made.
            browsed = true;
            auto* browser = static_cast<FileSelectForm*>(form);
            browser->setFolder(QFileInfo(png).absolutePath());
            if (browser->selectFile(QFileInfo(png).fileName()))
                browser->okClicked();
            // If the picture was not listed or not accepted the browser is still open, and it has
            // to be closed for the click below to return.
            if (browser->isVisible())
                browser->cancelClicked();
        });
        // This browser is the subject here, not a start-up one to dismiss.
        modellertest::StartDialogsAnswered = false;
        // The automatic answering of dialogs is off just for this click and switched on again
        // directly after it, so that other tests keep it.
        form->referenceCmd->click();
        modellertest::StartDialogsAnswered = true;
        EXPECT_TRUE(browsed);
        EXPECT_TRUE(form->filenameText->text().isEmpty());
        EXPECT_FALSE(form->okCmd->isEnabled());
        form->cancelCmd->click();
    });
    EXPECT_EQ(Tex_ShowMainForm(), 0);
    EXPECT_EQ(Qvi_GetShapeTexture(model_, shape), -1);
}

// Saves a scene with three textured cubes, deletes the pictures and loads it again. Each missing
// picture must bring a question of its own, and the textures are taken off the shapes when all are
// discarded.
TEST_F(TextureTest, ThreeMissingPicturesGiveThreeQuestionsThenOneCleanUp) {
    std::vector<int32_t> shapes;
    for (int i = 0; i < 3; ++i) {
        const int32_t shape = box({float(i) * 2000, 0, 0}, 1000, -1);
        EngineString file(bitmap(("pic" + std::to_string(i) + ".bmp").c_str(), Qt::gray));
        const int32_t t = Qvi_CreateTexture(file.ref());
        Qvi_SetShapeTexture(model_, shape, t);
        Qvi_CalcShapeTexture(model_, shape);
        shapes.push_back(shape);
    }
    EngineString scene{std::string_view(dir_.file("scene.qzm"))};
    EngineString comment;
    ASSERT_EQ(Qvi_SaveFile(0, scene.ref(), comment.ref(), 0, 0), 0);
    for (int i = 0; i < 3; ++i)
        std::remove(dir_.file("pic" + std::to_string(i) + ".bmp").c_str());
    int32_t flags = 0;
    // Loading succeeds in spite of the missing files; they are dealt with afterwards by the query.
    ASSERT_EQ(Qvi_LoadFile(-1, scene.ref(), comment.ref(), 0, &flags), 0);
    // Reset after loading, so the value checked below comes from the clean-up.
    SceneModified = 0;
    QStringList asked;
    // Each callback prepares the one for the following dialog before it answers its own, since the
    // three open one after another within a single call.
    std::function<void()> next = [&] {
        whenModal("Tex_QueryForm", [&](QWidget* w) {
            asked << child<QLineEdit>(w, "FilenameText")->text();
            if (asked.size() < 3)
                next();
            // The close box discards as "破棄" does.
            if (asked.size() == 2)
                w->close();
            else
                child<QPushButton>(w, "DiscardCmd")->click();
        });
    };
    next();
    EXPECT_EQ(Qvb_QueryUnloadedTextures(), 3);
    ASSERT_EQ(asked.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(asked[i].endsWith(QStringLiteral("pic%1.bmp").arg(i)))
            << asked[i].toStdString();
    EXPECT_EQ(SceneModified, 1);
    // The model index is asked for again, as loading may have given the root part another model.
    const int32_t model = Qvi_GetPartsModelIndex(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Qvi_GetShapeTexture(model, i), -1);
    // A second run finds nothing to ask, which shows that the textures are really gone.
    EXPECT_EQ(Qvb_QueryUnloadedTextures(), 0);
}

// ---- Light editor -------------------------------------------------------------------------

class LightTest : public AppearanceTest {
public:
    Lit_MainForm* openByMenu() {
        window_->menuClick(QStringLiteral("LightMenu"));
        Lit_MainForm* editor = Lit_MainForm::current();
        EXPECT_NE(editor, nullptr);
        EXPECT_EQ(InteractionMode, UiMode::LightEditing);
        EXPECT_EQ(LightPanelShown, -1);
        return editor;
    }
    // A box, a second light and the whole scene in the views; the editor opened by its menu
    // item on that light.
    Lit_MainForm* openOnASecondLight() {
        box({0, 0, 0}, 1000, -1);
        // The light is created before the editor opens, because the editor lists the lights when
        // it starts.
        Qvi_CreateLight();
        showAll();
        Lit_MainForm* editor = openByMenu();
        if (!editor || LightCount < 2) {
            // The function returns a value, so a fatal assertion cannot be used here; the failure
            // is recorded and callers test for null.
            ADD_FAILURE() << "no editor on a second light";
            return nullptr;
        }
        editor->lightName->setCurrentIndex(1);
        // Setting the index from code is not a user's choice of an entry, so the light is chosen
        // by an explicit call as well.
        editor->chooseLight(1);
        return editor;
    }
    static LightRecord lightOf(int32_t light) {
        LightRecord r{};
        Qvi_GetLight(light, &r, nullptr);
        return r;
    }
    static bool same(const LightRecord& a, const LightRecord& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
};

TEST_F(LightTest, AngleBoxesLimitAndWrap) {
    Lit_MainForm* editor = openByMenu();
    ASSERT_NE(editor, nullptr);
    // Elevation is cut at 90 either way. Direction wraps by whole turns into the range above -180
    // up to 180: 540 - 360 = 180, -190 + 360 = 170 and 181 - 360 = -179.
    const struct {
        bool elevation;
        const char* typed;
        const char* shown;
    } cases[] = {{true, "120", "90.00"},    {true, "-95", "-90.00"}, {false, "540", "180.00"},
                 {false, "-190", "170.00"}, {false, "360", "0.00"},  {false, "181", "-179.00"}};
    for (const auto& c : cases) {
        QLineEdit* box = c.elevation ? editor->elevationValue : editor->directionValue;
        type(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // The left half of the elevation dial gives straight up above the centre, down below it.
    QTest::mousePress(editor->elevationPicture, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(editor->elevationPicture, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(editor->elevationValue->text(), QStringLiteral("90.00"));
    QTest::mousePress(editor->elevationPicture, Qt::LeftButton, Qt::NoModifier, QPoint(5, 40));
    QTest::mouseRelease(editor->elevationPicture, Qt::LeftButton, Qt::NoModifier, QPoint(5, 40));
    EXPECT_EQ(editor->elevationValue->text(), QStringLiteral("-90.00"));
    // The dial writes to the entry of the current light as well as to the box.
    EXPECT_FLOAT_EQ(LightList[CurrentLightEntry].record.elevation, -90.0f);
    // Straight right of the centre on the direction dial is 0, straight left 180.
    QTest::mousePress(editor->directionPicture, Qt::LeftButton, Qt::NoModifier, QPoint(44, 23));
    QTest::mouseRelease(editor->directionPicture, Qt::LeftButton, Qt::NoModifier, QPoint(44, 23));
    // A pixel position gives the angle only roughly, so 3 degrees of tolerance are allowed.
    EXPECT_NEAR(editor->directionValue->text().toDouble(), 0, 3);
    QTest::mousePress(editor->directionPicture, Qt::LeftButton, Qt::NoModifier, QPoint(2, 23));
    QTest::mouseRelease(editor->directionPicture, Qt::LeftButton, Qt::NoModifier, QPoint(2, 23));
    // Straight left may come out as 180 or as -180, which is the same direction, so the sign is
    // dropped.
    EXPECT_NEAR(std::fabs(editor->directionValue->text().toDouble()), 180, 3);
    // The point kind clears the dials and disables them; parallel shows them again.
    editor->lightName->setCurrentIndex(1);
    editor->chooseLight(1);
    // A value typed before the change of kind, so that its return after the point kind shows it
    // was kept and not reset.
    type(editor->elevationValue, QStringLiteral("30"));
    editor->lightType->setCurrentIndex(1);
    EXPECT_TRUE(editor->elevationPicture->cleared());
    EXPECT_FALSE(editor->elevationPicture->isEnabled());
    EXPECT_FALSE(editor->angleValue->isEnabled());
    editor->lightType->setCurrentIndex(0);
    EXPECT_FALSE(editor->elevationPicture->cleared());
    EXPECT_DOUBLE_EQ(editor->elevationPicture->angle(), 30.0);
    editor->cancelCmd->click();
    EXPECT_EQ(Lit_MainForm::current(), nullptr);
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
    EXPECT_EQ(LightPanelShown, 0);
}

TEST_F(LightTest, ANewLightTakesTheNewLightValues) {
    Lit_MainForm* editor = openByMenu();
    ASSERT_NE(editor, nullptr);
    const int32_t before = LightCount;
    whenModal("Lit_NewForm", [](QWidget* w) {
        EXPECT_EQ(child<QLineEdit>(w, "NewLightName")->text(), QStringLiteral("新規光源"));
        {
            BoxRecorder boxes;
            // An empty name brings a message and leaves the dialog open, so the same callback can
            // go on to enter a real one.
            child<QLineEdit>(w, "NewLightName")->clear();
            child<QPushButton>(w, "OkCmd")->click();
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("新規光源名を入力してください"));
        }
        child<QLineEdit>(w, "NewLightName")->setText(QStringLiteral("lamp"));
        child<QPushButton>(w, "OkCmd")->click();
    });
    editor->newCmd->click();
    // The new light is added at the end of the list and becomes the current one.
    ASSERT_EQ(LightCount, before + 1);
    const LightListEntry& e = LightList[LightCount - 1];
    EXPECT_EQ(CurrentLightEntry, LightCount - 1);
    EXPECT_EQ(e.name, QStringLiteral("lamp"));
    EXPECT_EQ(editor->lightName->currentText(), QStringLiteral("lamp"));
    EXPECT_FLOAT_EQ(e.record.colour[1], 0.8f);
    EXPECT_FLOAT_EQ(e.record.ambientShare, 0.8f);
    EXPECT_NEAR(e.record.elevation, 45, 1e-3);
    EXPECT_NEAR(e.record.azimuth, 45, 1e-3);
    EXPECT_FLOAT_EQ(e.record.location[2], 0.71f);
    EXPECT_FLOAT_EQ(e.record.spotAngle, 30);
    EXPECT_EQ(e.record.kind, 0);
    // The colour part 0.8 is shown on the scale up to 255: 0.8 * 255 = 204.
    EXPECT_EQ(editor->rgbValue[0]->text(), QStringLiteral("204"));
    editor->okCmd->click();
}

TEST_F(LightTest, InsideASubPartOnlyTheFirstLightIsOffered) {
    const int32_t part = Qvi_CreateChildParts(0);
    Qvi_CreateLight();
    // Set after the second light exists and before the editor opens, so a list of one entry shows
    // that the second light was held back.
    CurrentLayerPart = part;
    Lit_MainForm* editor = openByMenu();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(LightCount, 1);
    EXPECT_EQ(editor->lightName->count(), 1);
    // Inside a part the commands that add, delete or restore lights are locked, and so is the
    // kind.
    for (QWidget* w :
         {static_cast<QWidget*>(editor->newCmd), static_cast<QWidget*>(editor->deleteCmd),
          static_cast<QWidget*>(editor->restoreCmd), static_cast<QWidget*>(editor->lightType)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    editor->cancelCmd->click();
    CurrentLayerPart = 0;
}

// Switches on every light in the editor's list, at least 18, and confirms. The limit brings one
// message however many lights lie above it, and OK still closes the editor.
TEST_F(LightTest, OkBeyondSixteenLightsOnShowsTheLimitOnce) {
    for (int i = 0; i < 18; ++i)
        Qvi_CreateLight();
    Lit_MainForm* editor = openByMenu();
    ASSERT_NE(editor, nullptr);
    ASSERT_GE(LightCount, 18);
    for (int i = 0; i < LightCount; ++i)
        LightList[i].sw = 1;
    BoxRecorder boxes;
    editor->okCmd->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("一度にオンにできる最大光源数を超えました。\n"
                                                  "超えた分の光源はオフに設定されました。"));
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("メッセージ"));
    int on = 0;
    EngineString name;
    // Walks through the lights by the engine's own order until the index is negative. A switch is
    // 0 or 1, so the sum is the number of lights that are on.
    for (int32_t l = Qvi_GetTopLightIndex(name.ref()); l >= 0;
         l = Qvi_GetNextLightIndex(name.ref()))
        on += Qvi_GetLightSwitch(l);
    EXPECT_EQ(on, 16);
    EXPECT_EQ(Lit_MainForm::current(), nullptr);
}

TEST_F(LightTest, ADragAndAKindChangeArePutBackByCancel) {
    Lit_MainForm* editor = openOnASecondLight();
    ASSERT_NE(editor, nullptr);
    const int32_t light = LightList[1].index;
    // A point light moves with the drag.
    editor->lightType->setCurrentIndex(1);
    // Taken from the editor's backup and not from the engine, because the engine already has the
    // new kind, as the next check shows.
    const LightRecord atOpening = LightBackup[1].record;
    EXPECT_EQ(lightOf(light).kind, 1);
    // An edit not yet written survives the drag's reload.
    type(editor->rgbValue[0], QStringLiteral("10"));
    const QPoint from(100, 100), to(160, 130);
    QTest::mousePress(area(2), Qt::LeftButton, Qt::NoModifier, from);
    // Six moves of 10 by 5 pixels each, so the drag arrives in steps as it does from a real mouse.
    for (int k = 1; k <= 6; ++k)
        QTest::mouseMove(area(2), from + (to - from) * k / 6);
    QTest::mouseRelease(area(2), Qt::LeftButton, Qt::NoModifier, to);
    // The moves are handled through the event queue, so the test waits until the engine's position
    // differs from the one at opening.
    ASSERT_TRUE(waitUntil([&] {
        const LightRecord now = lightOf(light);
        return now.location[0] != atOpening.location[0] || now.location[1] != atOpening.location[1];
    }));
    EXPECT_EQ(editor->rgbValue[0]->text(), QStringLiteral("10"));
    // The box must show the engine's position after the drag, while the red value typed before
    // keeps its place.
    EXPECT_EQ(editor->xyzValue[0]->text(), formatNumber(lightOf(light).location[0], LengthFormat));
    EXPECT_EQ(LightsPreviewed, 1);
    editor->cancelCmd->click();
    // Cancel has to undo three different things at once: the kind written directly, the position
    // moved in the view and the colour still in the box.
    const LightRecord back = lightOf(light);
    EXPECT_EQ(back.kind, atOpening.kind);
    EXPECT_FLOAT_EQ(back.location[0], atOpening.location[0]);
    EXPECT_FLOAT_EQ(back.location[1], atOpening.location[1]);
    EXPECT_FLOAT_EQ(back.colour[0], atOpening.colour[0]);
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
}

// A drag of several steps moves the light by the whole drag, whatever its kind and the view:
// as far as the same steps given to the engine one after the other move a copy of it.
TEST_F(LightTest, ADragOfSeveralStepsMovesTheLightByTheWholeDrag) {
    Lit_MainForm* editor = openOnASecondLight();
    ASSERT_NE(editor, nullptr);
    const int32_t light = LightList[1].index;
    // The position boxes show their unit.
    int32_t unit = -1;
    Qvi_GetUnit(&unit);
    const char* const units[] = {"mm", "cm", "m", "inch"};
    // The number is used as an index into the four names, so the test stops if it lies outside.
    ASSERT_GE(unit, 0);
    ASSERT_LE(unit, 3);
    for (int i = 0; i < 3; ++i) {
        auto* label = editor->findChild<QLabel*>(QStringLiteral("XYZUnit(%1)").arg(i));
        EXPECT_NE(label, nullptr) << i;
        if (label) {
            EXPECT_EQ(label->text(), QString::fromLatin1(units[unit])) << i;
        }
    }
    // Crosses the three kinds with a plan and a perspective view, since both decide how a drag is
    // turned into movement.
    const struct {
        const char* what;
        int kind;
        int view;
    } cases[] = {{"parallel, plan", 0, 2}, {"parallel, perspective", 0, 3},
                 {"point, plan", 1, 2},    {"point, perspective", 1, 3},
                 {"spot, plan", 2, 2},     {"spot, perspective", 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor->lightType->setCurrentIndex(c.kind);
        // Read after the kind has been changed, so the copy made later starts with the same kind,
        // position and direction.
        LightRecord before = lightOf(light);
        ASSERT_EQ(before.kind, c.kind);
        const QPoint delta(48, 30);
        // On the light where it shows in the view, else in the middle of the view.
        QPoint from = pixelOf(c.view, {before.location[0], before.location[1], before.location[2]});
        // The view is narrowed by 60 at the right and 40 at the bottom, more than the drag of 48
        // by 30, so a drag started inside never leaves the window.
        const QRect inside = QRect(QPoint(), area(c.view)->size()).adjusted(0, 0, -60, -40);
        if (!inside.contains(from))
            from = inside.center();
        std::vector<QPoint> points{from};
        // The drag is cut into six moves of 8 by 5 pixels, and the points are kept so that the
        // engine can be given the same ones.
        for (int k = 1; k <= 6; ++k)
            points.push_back(from + delta * k / 6);
        QTest::mousePress(area(c.view), Qt::LeftButton, Qt::NoModifier, from);
        for (size_t k = 1; k < points.size(); ++k)
            QTest::mouseMove(area(c.view), points[k]);
        QTest::mouseRelease(area(c.view), Qt::LeftButton, Qt::NoModifier, points.back());
        QApplication::processEvents();
        const LightRecord after = lightOf(light);
        // The same steps, one after the other, on a copy of the light as it was.
        const int32_t copy = Qvi_CreateLight();
        ASSERT_GE(copy, 0);
        Qvi_SetLight(copy, &before, nullptr);
        // Each step hands the engine the new point and the one before it, both turned into scene
        // coordinates for the view. Leaving out a step or measuring from the start each time would
        // give another sum.
        for (size_t k = 1; k < points.size(); ++k) {
            const float x = float(points[k].x()), y = float(points[k].y());
            const float px = float(points[k - 1].x()), py = float(points[k - 1].y());
            Vector3 p{}, q{};
            Qvi_GetVirtualCoordinates(c.view, &x, &y, &p);
            Qvi_GetVirtualCoordinates(c.view, &px, &py, &q);
            Qvi_MoveLight(c.view, copy, &p, &q);
        }
        const LightRecord expected = lightOf(copy);
        // Deleted at once, so the extra light is not in the scene when the next case runs.
        Qvi_DelLight(copy);
        float moved = 0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(after.location[k], expected.location[k], 1e-3f) << k;
            EXPECT_NEAR(after.direction[k], expected.direction[k], 1e-4f) << k;
            moved += std::fabs(expected.location[k] - before.location[k]) +
                     std::fabs(expected.direction[k] - before.direction[k]);
        }
        // If neither light had moved the comparisons above would agree as well, so some movement
        // in position or direction is required.
        EXPECT_GT(moved, 0.0f);
    }
    editor->cancelCmd->click();
}

} // namespace
