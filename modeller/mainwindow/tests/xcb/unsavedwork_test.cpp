// Work that went unsaved or could not be finished, met as a user meets it on the real main window
// under Xvfb: edits by keys and dialogs that must mark the scene and its title, the colour
// picker's own close, a drag mode chosen while a walk path is edited, the manual viewer started
// by F1 and the thumbnail of a save on exit from a layout without the perspective view.
#include "modellertest.h"
#include "viewpixels.h"
#include "windowmanager.h"

#include "appearance/colorselform.h"
#include "behaviours/scheduleform.h"
#include "common/autosave.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "common/runrecords.h"
#include "common/viewcapture.h"
#include "files/etcfileform.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mouseinput.h"
#include "shapes/selection.h"
#include "shapes/shapedialogframe.h"
#include "shapes/shapeforms.h"

#include "surfacewindow.h"

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace modellertest;

namespace {

constexpr float kBox = 1000;

class UnsavedWorkTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        startAfresh();
        writeUserLong("Environment", "SystemAbend", 0);
        RunOption = 0;
        ClipboardKind = 0;
        UndoKind = LastUndoKind = 0;
        CurrentLayerPart = 0;
        PerspectiveAxis = 0;
        ViewDragMode = {};
        SelectionState = {};
        ArmedShapeEntry = -1;
        OpenShapeDialog = -1;
        PartDialogKind = 0;
        SceneModified = 0;
        AutoSavePending = 0;
        modellerRun().end();
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(viewpixels::shownAndActive(*window_));
    }
    void TearDown() override {
        // A test that failed half way leaves no dialog to the next.
        for (int n = 0; n < 5 && QApplication::activeModalWidget(); ++n)
            QApplication::activeModalWidget()->close();
        if (ScheduleForm* form = ScheduleForm::current())
            form->close();
        SelectionState = {};
        CurrentLayerPart = 0;
        window_.reset();
        // The drag modes the tests chose are no later test's.
        ViewDragMode = {};
        InteractionMode = UiMode::Viewing;
        SceneModified = 0;
        AutoSavePending = 0;
        modellerRun().end();
    }

    // A box in the root's model; its shape number.
    int32_t box(const Vector3& at) {
        if (model_ < 0) {
            model_ = Qvi_CreateModel();
            Qvi_AddModel(0, model_);
        }
        const int32_t shape = Qvi_CreateShape(model_, 2);
        Vector3 location = at, rotation{}, size{kBox, kBox, kBox};
        Qvi_SetShapeOffset(model_, shape, &location, &rotation, &size);
        return shape;
    }
    PlacementRecord placementOf(int32_t shape) {
        PlacementRecord p;
        Qvi_GetShapeOffset(model_, shape, &p.location, &p.rotation, &p.size);
        return p;
    }
    void showAll() {
        Qvi_ViewWholeOrthogonal(1);
        Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
        Qvb_RedrawViews();
    }
    QPoint pixelOf(int view, const Vector3& point) {
        Qvb_RedrawViews();
        int32_t x = 0, y = 0;
        EXPECT_EQ(Qvi_GetPosInWindow(view, &point, &x, &y), 0);
        return {x, y};
    }
    QWindow* area(int view) { return window_->surface(view); }
    // The shape selected by a click on it in the view, as the user selects it.
    void clickOn(int view, int32_t shape) {
        const QPoint at = pixelOf(view, placementOf(shape).location);
        QTest::mousePress(area(view), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(area(view), Qt::LeftButton, Qt::NoModifier, at);
    }
    // The keyboard given to a drawing area, as a click there gives it.
    bool keyboardTo(int view) {
        window_->activateWindow();
        waitUntil([&] { return window_->isActiveWindow(); });
        for (int attempt = 0; attempt < 10; ++attempt) {
            area(view)->requestActivate();
            if (waitUntil([&] { return QGuiApplication::focusWindow() == area(view); }, 1000))
                return true;
        }
        return false;
    }
    // A scene that saved leaves unmodified, with a title that says so.
    void savedScene() {
        SceneModified = 0;
        window_->updateTitle();
        ASSERT_FALSE(window_->windowTitle().contains(QStringLiteral("（変更）")));
    }
    bool titleMarked() const {
        return window_->windowTitle().endsWith(QStringLiteral("（変更）］"));
    }
    // The question Ctrl+Q asks, answered with Cancel or No so that the program goes on.
    QString quitQuestion() {
        BoxRecorder boxes({QV_IDCANCEL, QV_IDNO});
        window_->activateWindow();
        waitUntil([&] { return window_->isActiveWindow(); });
        EXPECT_TRUE(serverKey("ctrl+q"));
        waitUntil([&] { return !boxes.boxes.empty(); });
        return boxes.boxes.empty() ? QString() : boxes.boxes[0].text;
    }

    std::unique_ptr<MainWindow> window_;
    int32_t model_ = -1;
};

const QString kSaveQuestion = QStringLiteral("終了する前に変更を保存しますか？");

std::map<QRgb, int> colourCounts(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    return counts;
}
QRgb mostCommonColour(const QImage& image) {
    const std::map<QRgb, int> counts = colourCounts(image);
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}
int coloursOf(const QImage& image) {
    return int(colourCounts(image).size());
}

} // namespace

// ---- Edits mark the scene and the title ----------------------------------------------------

TEST_F(UnsavedWorkTest, ArrowKeyEditsMarkTheSceneTheTitleAndAreAutosaved) {
    struct Case {
        const char* what;
        const char* key;
        bool changes;
    };
    const Case cases[] = {
        {"Right moves", "Right", true},
        {"Shift+Up moves a tenth", "shift+Up", true},
        {"Alt+Up doubles", "alt+Up", true},
        {"Alt+Left halves", "alt+Left", true},
        {"Ctrl+Right turns", "ctrl+Right", true},
        {"Ctrl+Up neither moves nor turns", "ctrl+Up", false},
    };
    const int32_t shape = box({0, 0, 0});
    showAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mdl_DeselectAll();
        Qvb_ApplyUiState(UiMode::Selecting);
        clickOn(2, shape);
        ASSERT_EQ(SelectionState.shape, shape);
        ASSERT_TRUE(keyboardTo(2));
        savedScene();
        const PlacementRecord before = placementOf(shape);
        // An autosave is due: the edit's application of the mode takes it.
        AutoSavePending = 1;
        ASSERT_TRUE(serverKey(c.key));
        const PlacementRecord after = placementOf(shape);
        const bool moved = after.location.x != before.location.x ||
                           after.location.y != before.location.y ||
                           after.rotation.z != before.rotation.z || after.size.x != before.size.x;
        ASSERT_EQ(moved, c.changes);
        EXPECT_EQ(SceneModified, c.changes ? 1 : 0);
        EXPECT_EQ(titleMarked(), c.changes) << window_->windowTitle().toStdString();
        EXPECT_EQ(AutoSavePending, c.changes ? 0 : 1) << "the autosave ran";
        EXPECT_EQ(modellerRun().generations().isEmpty(), !c.changes);
        if (c.changes) {
            EXPECT_EQ(quitQuestion(), kSaveQuestion);
        }
        modellerRun().end();
    }
}

TEST_F(UnsavedWorkTest, CommandsThatChangeTheSceneMarkItAndTheTitleAtOnce) {
    const int32_t shape = box({0, 0, 0});
    showAll();
    struct Case {
        const char* what;
        std::function<void()> select;
        std::function<void()> act;
    };
    auto selectShape = [&] {
        clickOn(2, shape);
        ASSERT_EQ(SelectionState.shape, shape);
    };
    const Case cases[] = {
        {"the shape dialog (Ctrl+E) and Return", selectShape,
         [&] {
             ASSERT_TRUE(serverKeyDoes(
                 "ctrl+e", [] { return Mdl_OpenShapeForm() && Mdl_OpenShapeForm()->isVisible(); }));
             ShapeDialogFrame* form = Mdl_OpenShapeForm();
             ASSERT_NE(form, nullptr);
             const float before = placementOf(shape).location.x;
             form->LocateText[0]->setText(
                 QString::number(form->LocateText[0]->text().toDouble() + 1));
             form->OKCmd->click();
             ASSERT_EQ(Mdl_OpenShapeForm(), nullptr);
             EXPECT_NE(placementOf(shape).location.x, before);
         }},
        {"編集 ▸ ロック (Ctrl+L)", selectShape, [&] { ASSERT_TRUE(serverKey("ctrl+l")); }},
        {"ツール ▸ VRMLアンカー設定 and OK", selectShape,
         [&] {
             DialogAnswer ok(
                 [](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("OKCmd"))->click(); },
                 QStringLiteral("Vrm_AnchorForm"));
             window_->item(QStringLiteral("VrmlAnchorMenu"))->trigger();
             EXPECT_EQ(ok.seen, QStringLiteral("Vrm_AnchorForm"));
         }},
        // Last: the new part becomes the current layer.
        {"階層 ▸ 下層パーツの作成 (Ctrl+H) and OK", [] {},
         [&] {
             DialogAnswer ok([](QWidget* d) { static_cast<QDialog*>(d)->accept(); },
                             QStringLiteral("Prt_NameForm"));
             ASSERT_TRUE(serverKey("ctrl+h"));
             ASSERT_TRUE(waitUntil([&] { return ok.seen == QStringLiteral("Prt_NameForm"); }));
             waitUntil([] { return QApplication::activeModalWidget() == nullptr; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mdl_DeselectAll();
        Qvb_ApplyUiState(UiMode::Selecting);
        c.select();
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        savedScene();
        c.act();
        EXPECT_EQ(SceneModified, 1);
        EXPECT_TRUE(titleMarked()) << window_->windowTitle().toStdString();
        EXPECT_EQ(quitQuestion(), kSaveQuestion);
    }
}

// ---- The colour picker's own close ----------------------------------------------------------

TEST_F(UnsavedWorkTest, ThePickerClosedByItsButtonLeavesNoModeAndTheProgramCanQuit) {
    // The late activation comes from the window manager's handling of the click.
    WindowManagerOnDisplay manager(window_.get());
    if (!manager.running())
        GTEST_SKIP() << "no window manager (openbox) on this machine";
    box({0, 0, 0});
    showAll();
    window_->item(QStringLiteral("ColorSelMenu"))->trigger();
    QPointer<Col_SelForm> picker = Col_SelForm::current();
    ASSERT_FALSE(picker.isNull());
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    framedGeometry(picker);
    ASSERT_EQ(InteractionMode, UiMode::ColourPanel);
    // A click on 終了 as the mouse gives it; the window manager may still move the new panel,
    // so a click that met no button is given again where the button now is.
    auto closed = [&] { return picker.isNull() || !picker->isVisible(); };
    for (int attempt = 0; attempt < 5 && !closed(); ++attempt) {
        const QPoint at = picker->closeCmd->mapToGlobal(picker->closeCmd->rect().center());
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {QStringLiteral("mousemove"), QString::number(at.x()),
                                     QString::number(at.y()), QStringLiteral("click"),
                                     QStringLiteral("1")}),
                  0);
        waitUntil(closed, 2000);
    }
    ASSERT_TRUE(closed());
    // Whatever activation the window manager hands on after the close has come.
    window_->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
    QTest::qWait(300);
    EXPECT_EQ(InteractionMode, UiMode::Selecting);
    for (const char* menu : {"FileMenu", "EditMenu", "ToolMenu", "EnvironmentMenu"})
        EXPECT_TRUE(window_->menu(QString::fromLatin1(menu))->menuAction()->isEnabled()) << menu;

    // Ctrl+Q, the close box and SIGTERM each ask to end.
    SceneModified = 0;
    EXPECT_EQ(quitQuestion(), QStringLiteral("終了します。よろしいですか？"));
    {
        BoxRecorder boxes({QV_IDNO});
        EXPECT_FALSE(window_->close());
        EXPECT_EQ(boxes.boxes.size(), 1u) << "the close box asks";
    }
    BoxRecorder boxes({QV_IDYES});
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(waitUntil([&] { return window_->shutDownDone(); }));
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// ---- A drag mode chosen while a walk path is edited -----------------------------------------

TEST_F(UnsavedWorkTest, AZoomOrDragModeChosenWhileAWalkIsEditedKeepsEditingIt) {
    struct Case {
        const char* item;
        int index;
    };
    const Case cases[] = {
        {"OrthogonalViewChange", 1}, {"OrthogonalViewChange", 2},  {"BothViewChange", 1},
        {"BothViewChange", 2},       {"PerspectiveViewChange", 4},
    };
    box({0, 0, 0});
    showAll();
    window_->item(QStringLiteral("CreateLead"))->trigger();
    ScheduleForm* editor = ScheduleForm::current();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(InteractionMode, UiMode::WalkPathEditing);
    const int32_t walk = editor->EditedWalk;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.index));
        QAction* item = window_->item(QString::fromLatin1(c.item), c.index);
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(InteractionMode, UiMode::WalkPathEditing);
        EXPECT_TRUE(item->isChecked()) << "the mode is chosen";
        EXPECT_FALSE(window_->menu(QStringLiteral("FileMenu"))->menuAction()->isEnabled())
            << "no new scene while the walk is edited";
        EXPECT_FALSE(window_->menu(QStringLiteral("EditMenu"))->menuAction()->isEnabled());
    }
    // The walk is still the editor's, and its OK keeps it.
    ASSERT_EQ(ScheduleForm::current(), editor);
    BoxRecorder boxes;
    editor->OKCmd_Click();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_GE(Qvi_GetLeadPointNum(walk), 2);
    EXPECT_EQ(SceneModified, 1);
}

// ---- F1 ----------------------------------------------------------------------------------------

TEST_F(UnsavedWorkTest, F1StartsTheManualViewerAndTheWindowGoesOnAnswering) {
    qvtest::TempDir help;
    qvtest::writeText(help.file("index.htm"), "manual");
    writeUserString("Directories", "HelpDir", QString::fromStdString(help.path()));
    productSettings() = QvRegistClass();
    productSettings().setProductCode(currentEdition().productCode);
    // A viewer that runs until the test lets it end (or a minute has passed).
    qvtest::TempDir bin;
    const std::string log = bin.file("log"), ends = bin.file("ends");
    qvtest::writeText(bin.file("xdg-open"), "#!/bin/sh\n"
                                            "echo \"open $1\" >> \"" +
                                                log +
                                                "\"\n"
                                                "n=0\n"
                                                "while [ ! -e \"" +
                                                ends +
                                                "\" ] && [ $n -lt 600 ]; do\n"
                                                "  sleep 0.1; n=$((n+1))\n"
                                                "done\n"
                                                "echo ended >> \"" +
                                                log + "\"\n");
    ::chmod(bin.file("xdg-open").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    qvtest::ScopedEnv path("PATH",
                           (bin.path() + ":" + (oldPath ? oldPath : "/usr/bin:/bin")).c_str());
    auto logged = [&] { return QString::fromStdString(qvtest::readText(log)); };

    ASSERT_TRUE(keyboardTo(3));
    // Pressed and released at once: a modeller that waited would take no held key for repeats.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F1")}),
        0);
    ASSERT_TRUE(waitUntil([&] { return logged().contains(QStringLiteral("open ")); }, 10000));
    EXPECT_TRUE(logged().contains(QString::fromStdString(help.file("index.htm"))));
    // The window answers while the viewer runs.
    EXPECT_FALSE(logged().contains(QStringLiteral("ended"))) << "the modeller waited for it";
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(waitUntil([&] { return answered; }, 1000));
    qvtest::writeText(ends, "");
    EXPECT_TRUE(waitUntil([&] { return logged().contains(QStringLiteral("ended")); }, 10000));
}

// ---- The thumbnail of a save on exit -------------------------------------------------------

TEST_F(UnsavedWorkTest, SavingOnExitFromTheFrontViewAloneKeepsThePerspectiveThumbnail) {
    box({0, 0, 0});
    showAll();
    // The thumbnail the four views give, for comparison.
    const QImage shown = Qvb_CopyViewImage(3).copy();
    ASSERT_FALSE(shown.isNull());
    window_->item(QStringLiteral("SplitMenu"), 0)->trigger();
    ASSERT_FALSE(Qvb_IsViewShown(3));
    SceneModified = 1;
    qvtest::TempDir dir;
    const QString file = QString::fromStdString(dir.file("exit.qzm"));
    DialogAnswer name(
        [&](QWidget* d) {
            static_cast<Etc_FileForm*>(d)->Filename()->setText(file);
            static_cast<QDialog*>(d)->accept();
        },
        QStringLiteral("Etc_FileForm"));
    BoxRecorder boxes({QV_IDYES});
    // The keyboard where the user works now: the front view.
    ASSERT_TRUE(keyboardTo(0));
    ASSERT_TRUE(serverKey("ctrl+q"));
    ASSERT_TRUE(waitUntil([&] { return window_->shutDownDone(); }, 20000));
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes[0].text, kSaveQuestion);
    const int32_t size = leadingBitmapSize(file);
    ASSERT_GT(size, 0);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QImage thumbnail = QImage::fromData(saved.read(size), "BMP");
    ASSERT_FALSE(thumbnail.isNull());
    // The perspective view as it shows, reduced: its background and the box, not a blank.
    EXPECT_EQ(mostCommonColour(thumbnail), mostCommonColour(shown)) << "the view's background";
    EXPECT_GT(coloursOf(thumbnail), 1) << "the box";
}
