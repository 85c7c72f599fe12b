// The scene file commands on a real X server over the real engine: saving and opening through
// the menu items, accelerators and the modeller's own dialogs, the refusals and failed saves,
// reading part files and scripts, the recent files, and the New command's start panel running
// a fixture wizard program.
#include "modellertest.h"
#include "windowmanager.h"

#include "bmpfixture.h"

#include "appearance/colormodule.h"
#include "appearance/palettestrip.h"
#include "common/mainstate.h"
#include "common/recentfiles.h"
#include "common/selectionstate.h"
#include "common/statuspanels.h"
#include "common/wizardlists.h"
#include "files/etcfileform.h"
#include "files/filedialogs.h"
#include "files/folderdialogs.h"
#include "files/scenecommands.h"
#include "files/wizardpanel.h"
#include "mainwindow/mainwindow.h"
#include "parts/layerlist.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "surfacewindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace modellertest;

namespace {

template <class T> T* child(QWidget* form, const char* name) {
    T* found = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void click(QWidget* form, const char* name) {
    if (auto* button = child<QPushButton>(form, name))
        button->click();
}

// The save dialog filled with a path and a comment, then OK.
std::function<void(QWidget*)> saveAs(const QString& path, const QString& comment,
                                     bool oldFormat = false) {
    return [=](QWidget* form) {
        child<QLineEdit>(form, "Filename")->setText(path);
        child<QPlainTextEdit>(form, "FileComment")->setPlainText(comment);
        // The old kind is the second row where LowerCompatible offers it.
        auto* kinds = child<QComboBox>(form, "KindCombo");
        ASSERT_EQ(kinds->count(), oldFormat ? 2 : kinds->count());
        kinds->setCurrentIndex(oldFormat ? 1 : 0);
        click(form, "OKCmd");
    };
}

std::function<void(QWidget*)> pick(const QString& folder, const QString& name) {
    return [=](QWidget* form) {
        auto* browser = qobject_cast<FileSelectForm*>(form);
        ASSERT_NE(browser, nullptr);
        browser->setFolder(folder);
        EXPECT_TRUE(browser->selectFile(name));
        click(form, "OKCommand");
    };
}

std::function<void(QWidget*)> cancel() {
    return [](QWidget* form) { static_cast<QDialog*>(form)->reject(); };
}

QString partName(int32_t part) {
    EngineString name;
    Qvi_GetPartsName(part, name.ref());
    return name.text();
}

QByteArray fileContents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int32_t fileFormat(const QString& path, QString* comment = nullptr) {
    EngineString name(path);
    int32_t w = 0, h = 0, bits = 0, size = 0;
    Qvi_GetBmpSize(name.ref(), &w, &h, &bits, &size);
    EngineString header, text;
    const int32_t format = Qvi_GetFileComment(name.ref(), size, header.ref(), text.ref());
    if (comment)
        *comment = text.text();
    return format;
}

class FilesTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        std::remove(userRootFile().c_str());
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
        RunOption = 0;
        WizardMenuShow = 0;
        WizardListLoaded = false;
        folder_ = QString::fromStdString(dir_.path()) + QStringLiteral("/scene files");
        std::filesystem::create_directories(folder_.toStdString());
        openWindow();
    }
    void openWindow() {
        StartDialogsAnswered = true;
        window_ = std::make_unique<MainWindow>();
        // The commands below meet the start panel only where a test asks for it.
        StartDialogsAnswered = false;
        WizardMenuShow = 0;
        window_->resize(900, 700);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        ASSERT_TRUE(waitUntil([&] { return window_->surfaceHandle(3) > 0; }));
    }
    void TearDown() override {
        StartDialogsAnswered = true;
        window_.reset();
        CurrentLayerPart = 0;
        SaveFormat = 10;
        WizardMenuShow = 0;
    }

    // A part under the root with a box in it, the scene marked modified.
    void smallScene() {
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        ASSERT_GE(Qvi_CreateShape(model, 2), 0);
        Qvi_AddModel(part, model);
        EngineString partName(QStringLiteral("台"));
        Qvi_SetPartsName(part, partName.ref());
        SceneModified = 1;
    }

    // Whether a point of the scene is drawn inside a view's area.
    bool inView(int32_t view, const Vector3& point) const {
        int32_t x = -1, y = -1;
        if (Qvi_GetPosInWindow(view, &point, &x, &y) != 0)
            return false;
        const QSize area = window_->areaSize(view);
        return x > 0 && x < area.width() && y > 0 && y < area.height();
    }

    // Writes the engine's scene to a file through the engine alone and opens it in the
    // modeller, from a new scene.
    void saveThroughTheEngineAndOpen(const char* fileName) {
        const QString path = file(fileName);
        EngineString name(path), comment;
        ASSERT_EQ(Qvi_SaveFile(0, name.ref(), comment.ref(), 0, 0), 0);
        Mai_NewFile();
        window_->Mai_OpenNamedFile(path, 1);
        ASSERT_EQ(Qvi_GetChildPartsNum(0), 1);
    }

    QString file(const char* name) const {
        return folder_ + QLatin1Char('/') + QLatin1String(name);
    }

    // The scene saved under the path through the save dialog, with the comment "一".
    void saveFirst(const QString& path) {
        BoxRecorder boxes;
        DialogAnswer answer(saveAs(path, QStringLiteral("一")));
        ASSERT_EQ(window_->Mai_WriteQzFile(1), 0);
    }

    // An accelerator, once the main window has the input again after a dialog.
    void key(Qt::Key k) {
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        QTest::keyClick(window_.get(), k, Qt::ControlModifier);
    }

    qvtest::TempDir dir_;
    QString folder_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace

TEST_F(FilesTest, SaveAsWritesTheThumbnailAndTheSceneThatOpenReadsBack) {
    BoxRecorder boxes;
    smallScene();
    const QString path = file("house.qzm");
    {
        DialogAnswer answer(saveAs(path, QStringLiteral("木の家")));
        window_->item(QStringLiteral("WriteMenu"), 1)->trigger();
        EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
    }
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(ScenePath, path);
    EXPECT_EQ(CurrentFileComment, QStringLiteral("木の家"));
    EXPECT_EQ(CurrentFileFlags, 3);
    EXPECT_EQ(SceneModified, 0);
    EXPECT_TRUE(boxes.boxes.empty());
    // The thumbnail: the perspective view reduced by its longer side over 100.
    EngineString name(path);
    int32_t w = 0, h = 0, bits = 0, size = 0;
    ASSERT_EQ(Qvi_GetBmpSize(name.ref(), &w, &h, &bits, &size), 0);
    const QSize view = window_->areaSize(3);
    const int n = int(std::nearbyint(std::max(view.width(), view.height()) / 100.0));
    ASSERT_GE(n, 2);
    EXPECT_EQ(w, (view.width() + n - 1) / n);
    EXPECT_EQ(h, (view.height() + n - 1) / n);
    EXPECT_EQ(bits, 24);
    EXPECT_GT(QFileInfo(path).size(), size);
    QString comment;
    EXPECT_EQ(fileFormat(path, &comment), 10);
    EXPECT_EQ(comment, QStringLiteral("木の家"));
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(readString(1, "Files", "OpenFile0"), path);

    // A new scene, then the file through Ctrl+O and the browser.
    Mai_NewFile();
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 0);
    {
        DialogAnswer answer(pick(folder_, QStringLiteral("house.qzm")));
        key(Qt::Key_O);
        EXPECT_EQ(answer.seen, QStringLiteral("FileSelectForm"));
    }
    ASSERT_EQ(Qvi_GetChildPartsNum(0), 1);
    EXPECT_EQ(partName(Qvi_GetChildPartsIndex(0, 0)), QStringLiteral("台"));
    EXPECT_EQ(ScenePath, path);
    EXPECT_EQ(CurrentFileComment, QStringLiteral("木の家"));
    EXPECT_EQ(CurrentFileFlags, 3);
    EXPECT_TRUE(boxes.boxes.empty());
}

// Save As saves from the root part: the layer list and the status bar both come back to it.
TEST_F(FilesTest, SaveAsBringsTheLayerListBackToTheRootWithTheStatusBar) {
    smallScene();
    const int32_t part = Qvi_GetChildPartsIndex(0, 0);
    Qvi_SetPartsLayerDispSW(part, 1);
    Qvb_FillLayerCombo();
    Mai_PartsLayerListToMenu();
    window_->menuClick(QStringLiteral("PartsLayerItemMenu"), 1);
    ASSERT_EQ(CurrentLayerPart, part);
    QComboBox* layers = window_->partsLayerCombo();
    ASSERT_EQ(layers->currentIndex(), 1);
    {
        BoxRecorder boxes;
        DialogAnswer answer(saveAs(file("layers.qzm"), QString()));
        window_->item(QStringLiteral("WriteMenu"), 1)->trigger();
        EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
    }
    ASSERT_TRUE(QFileInfo(file("layers.qzm")).isFile());
    EXPECT_EQ(CurrentLayerPart, 0);
    EXPECT_EQ(layers->currentIndex(), 0);
    EXPECT_EQ(layers->currentText(), QStringLiteral("最上層"));
    EXPECT_TRUE(mainStatusBar()
                    ->panel(QStringLiteral("CurrentParts"))
                    ->text()
                    .startsWith(QStringLiteral("(0)")));
}

// Names as long as the file system allows are saved like any other, and nothing is left beside
// them.
TEST_F(FilesTest, SaveAsTakesTheLongestLegalNames) {
    smallScene();
    const QString cases[] = {QString(80, QChar(0x5BB6)) + QStringLiteral(".qzm"), // 244 bytes
                             QString(240, u'a') + QStringLiteral(".qzm")};
    for (const QString& name : cases) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(name.toUtf8().size(), 244);
        BoxRecorder boxes;
        const QString path = folder_ + u'/' + name;
        {
            DialogAnswer answer(saveAs(path, QStringLiteral("長い名前")));
            window_->item(QStringLiteral("WriteMenu"), 1)->trigger();
            EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
        }
        EXPECT_TRUE(boxes.boxes.empty())
            << (boxes.boxes.empty() ? "" : boxes.boxes[0].text.toStdString());
        EXPECT_EQ(ScenePath, path);
        EXPECT_EQ(SceneModified, 0);
        EXPECT_GT(leadingBitmapSize(path), 0);
        EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QFile::remove(path);
        SceneModified = 1;
    }
}

// What the window shows of a scene: its colours in the palette strip's scene-colour tab and in
// the colour editor's list, its listed parts in the layer list and its menu, its viewpoints in
// the view-name list and the viewpoint menu, and its camera's field of view in the View menu.
struct SceneShown {
    QStringList paletteColours, editorColours, layers, layerMenu, viewNames, viewMenu;
    QString fieldOfView;
};

SceneShown sceneShown(MainWindow& window) {
    SceneShown shown;
    PaletteStrip* strip = window.paletteStrip();
    if (strip && strip->PaletteKind == 1 && strip->currentFolderTab() == 1)
        for (const PaletteEntry& e : strip->entries)
            shown.paletteColours << e.name;
    whenModal<QDialog>([&](QDialog* editor) {
        if (auto* names = editor->findChild<QComboBox*>(QStringLiteral("ColorName")))
            for (int i = 0; i < names->count(); ++i)
                shown.editorColours << names->itemText(i);
        editor->reject();
    });
    window.menuClick(QStringLiteral("ColorEditMenu"));
    QComboBox* layers = window.partsLayerCombo();
    for (int i = 0; i < layers->count(); ++i)
        shown.layers << layers->itemText(i);
    for (int i = 1; i <= 15; ++i)
        if (QAction* item = window.item(QStringLiteral("PartsLayerItemMenu"), i);
            item && item->isVisible())
            shown.layerMenu << item->text();
    QComboBox* views = window.viewNameCombo();
    for (int i = 8; i < views->count(); ++i)
        shown.viewNames << views->itemText(i);
    for (int i = 1; i <= 10; ++i)
        if (QAction* item = window.item(QStringLiteral("ViewData"), i); item && item->isVisible())
            shown.viewMenu << item->text();
    if (QAction* fovy = window.item(QStringLiteral("FovyMenu")))
        shown.fieldOfView = fovy->text();
    return shown;
}

// The names of the scene's colours as the engine lists them.
QStringList engineColours() {
    QStringList names;
    EngineString name;
    for (int32_t index = Qvi_GetTopColorIndex(name.ref()); index >= 0;
         index = Qvi_GetNextColorIndex(name.ref()))
        names << name.text();
    return names;
}

TEST_F(FilesTest, AnOpenedSceneShowsItsColoursLayersViewpointsAndCamera) {
    BoxRecorder boxes;
    // A scene with two named colours on its box, a part listed as a layer, a viewpoint and a
    // camera of 33 degrees.
    int32_t model = -1;
    listedPart(QStringLiteral("二階"), model);
    float red = 0.9f;
    for (const char* name : {"壁の白", "床の茶"}) {
        const int32_t shape = Qvi_CreateShape(model, 2);
        const int32_t colour = Qvi_CreateColor();
        ColorRecord record{};
        record.object[0] = red;
        red -= 0.4f;
        record.opacity = 1;
        EngineString colourName(QString::fromUtf8(name));
        ASSERT_EQ(Qvi_SetColor(colour, &record, colourName.ref()), 0);
        Qvi_SetShapeColor(model, shape, colour);
    }
    Vector3 eye{}, direction{};
    float fov = 0, bank = 0, distance = 0;
    EngineString seen;
    Qvi_GetView(0, 0, &eye, &direction, &fov, &bank, &distance, seen.ref());
    EngineString viewName(QStringLiteral("玄関から"));
    const int32_t view = Qvi_CreateView(1);
    Qvi_SetView(1, view, &eye, &direction, &fov, &bank, &distance, viewName.ref());
    fov = 33;
    EngineString current(QStringLiteral("現在の視点"));
    Qvi_SetView(0, 0, &eye, &direction, &fov, &bank, &distance, current.ref());
    SceneModified = 1;
    const QString path = file("colours.qzm");
    {
        DialogAnswer answer(saveAs(path, QString()));
        ASSERT_EQ(window_->Mai_WriteQzFile(1), 0);
    }
    // The palette shows the scene colours' tab.
    PaletteStrip* strip = window_->paletteStrip();
    ASSERT_NE(strip, nullptr);
    strip->TabStrip1->setCurrentIndex(0);
    strip->TabStrip1_Click();
    ASSERT_EQ(strip->PaletteKind, 1);
    ASSERT_EQ(strip->currentFolderTab(), 1);

    const struct {
        const char* how;
        std::function<void()> open;
    } ways[] = {
        {"the File menu's open command",
         [&] {
             DialogAnswer answer(pick(folder_, QStringLiteral("colours.qzm")));
             window_->item(QStringLiteral("OpenMenu"))->trigger();
             EXPECT_EQ(answer.seen, QStringLiteral("FileSelectForm"));
         }},
        {"opening by path", [&] { window_->Mai_OpenNamedFile(path, 0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // A new scene shows the colours of a new scene, none of the last one's.
        Mai_NewFile();
        const SceneShown empty = sceneShown(*window_);
        EXPECT_EQ(empty.paletteColours, engineColours());
        EXPECT_EQ(empty.editorColours, engineColours());
        EXPECT_FALSE(empty.editorColours.contains(QStringLiteral("壁の白")));
        EXPECT_EQ(empty.layers, QStringList{QStringLiteral("最上層")});
        way.open();
        ASSERT_EQ(ScenePath, path);
        const SceneShown shown = sceneShown(*window_);
        const QStringList colours = engineColours();
        EXPECT_TRUE(colours.contains(QStringLiteral("壁の白")));
        EXPECT_TRUE(colours.contains(QStringLiteral("床の茶")));
        EXPECT_EQ(shown.paletteColours, colours) << shown.paletteColours.join(',').toStdString();
        EXPECT_EQ(shown.editorColours, colours) << shown.editorColours.join(',').toStdString();
        EXPECT_EQ(shown.layers, (QStringList{QStringLiteral("最上層"), QStringLiteral("二階")}));
        EXPECT_EQ(shown.layerMenu, QStringList{QStringLiteral("二階")});
        EXPECT_EQ(shown.viewNames, QStringList{QStringLiteral("玄関から")});
        EXPECT_EQ(shown.viewMenu, QStringList{QStringLiteral("玄関から")});
        EXPECT_EQ(shown.fieldOfView, QStringLiteral("画角(33°) (&F)"));
    }
    // Read as a part into a new scene, the file brings its colours into the palette and the
    // colour editor and its listed part into the layer list.
    Mai_NewFile();
    Mai_ReadQzFile(folder_ + QLatin1Char('/'), QStringLiteral("colours.qzm"),
                   readSceneFileFront(path).thumbnailSize);
    const SceneShown read = sceneShown(*window_);
    EXPECT_TRUE(engineColours().contains(QStringLiteral("床の茶")));
    EXPECT_EQ(read.paletteColours, engineColours()) << read.paletteColours.join(',').toStdString();
    EXPECT_EQ(read.editorColours, engineColours());
    EXPECT_TRUE(read.layers.contains(QStringLiteral("二階")));
    EXPECT_TRUE(read.layerMenu.contains(QStringLiteral("二階")));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FilesTest, OverwriteKeepsTheFileChoicesAndTheOldFormatIsMarked) {
    BoxRecorder boxes;
    smallScene();
    const QString path = file("old.qzm");
    {
        writeUserLong("Environment", "LowerCompatible", 1);
        DialogAnswer answer(saveAs(path, QStringLiteral("旧"), true));
        window_->item(QStringLiteral("WriteMenu"), 1)->trigger();
    }
    EXPECT_EQ(fileFormat(path), 8);
    EXPECT_EQ(CurrentFileFlags, 3 + 16);
    // Ctrl+S overwrites without a dialog, in the format chosen last.
    SceneModified = 1;
    const auto before = QFileInfo(path).lastModified();
    QTest::qWait(20);
    key(Qt::Key_S);
    EXPECT_EQ(SceneModified, 0);
    EXPECT_EQ(fileFormat(path), 8);
    EXPECT_EQ(ScenePath, path);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_GE(QFileInfo(path).lastModified(), before);
}

// Ctrl+S on a scene opened through a symbolic link to a private file replaces the file the link
// names: the link stays a link and the file keeps its mode 600. The temporaries that killed saves
// left beside that file go with the save; one that a running program writes stays.
TEST_F(FilesTest, OverwriteThroughALinkKeepsTheLinkAndTheModeAndClearsKilledSaves) {
    BoxRecorder boxes;
    smallScene();
    const QString privateFolder = file("private");
    QDir().mkpath(privateFolder);
    const QString real = privateFolder + QStringLiteral("/house.qzm");
    {
        DialogAnswer answer(saveAs(real, QStringLiteral("私の家")));
        ASSERT_EQ(window_->Mai_WriteQzFile(1), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0600), 0);
    const QString link = file("house link.qzm");
    std::filesystem::create_symlink("private/house.qzm", link.toStdString());
    Mai_NewFile();
    window_->Mai_OpenNamedFile(link, 0);
    ASSERT_EQ(ScenePath, link);
    ASSERT_EQ(Qvi_GetChildPartsNum(0), 1);

    const QDateTime now = QDateTime::currentDateTime(), longAgo = now.addDays(-2);
    const QString stem = privateFolder + QStringLiteral("/.house.qzm");
    const QString killed =
        stem + QStringLiteral(".~qvsave.") + QString::number(endedProcess()) + ".Ab12Cd";
    const QString earlier = stem + QStringLiteral(".~tlrsave");
    const QString earlierInner = earlier + QStringLiteral(".~Xy34Zw");
    const QString running = stem + QStringLiteral(".~qvsave.") +
                            QString::number(QCoreApplication::applicationPid()) + ".Qr56St";
    leaveFile(killed, longAgo);
    leaveFile(earlier, longAgo);
    leaveFile(earlierInner, longAgo);
    leaveFile(running, now);

    smallScene();
    key(Qt::Key_S);
    EXPECT_EQ(SceneModified, 0);
    EXPECT_EQ(ScenePath, link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(fileFormat(real), 10);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_FALSE(QFileInfo::exists(earlierInner));
    EXPECT_TRUE(QFileInfo::exists(running));
    QFile::remove(running);
    EXPECT_EQ(QDir(privateFolder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("house.qzm")});
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("house link.qzm")});
    // The file the link names holds both parts.
    Mai_NewFile();
    window_->Mai_OpenNamedFile(real, 0);
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 2);
    EXPECT_TRUE(boxes.boxes.empty());
}

// Each refusal and failure answers -1, shows its box and leaves the file state as it was.
TEST_F(FilesTest, RefusedAndFailedSavesAnswerMinusOneAndKeepTheOldFile) {
    smallScene();
    const QString path = file("kept.qzm");
    ASSERT_NO_FATAL_FAILURE(saveFirst(path));
    const QByteArray original = fileContents(path);
    ASSERT_FALSE(original.isEmpty());
    SceneModified = 1;

    struct Case {
        const char* what;
        std::function<void()> arrange;
        int16_t index;
        std::function<void(QWidget*)> answer;
        QString box;
        std::function<void()> restore;
    };
    const QString missingFolder = file("no such folder/x.qzm");
    const int16_t depth = ScreenBitsPerPixel;
    const std::vector<Case> cases = {
        {"dialog cancelled", [] {}, 1, cancel(), QString(), [] {}},
        {"screen of 256 colours", [] { ScreenBitsPerPixel = 8; }, 0, nullptr,
         QStringLiteral("２５６色モードでは、ファイルの保存ができません。"),
         [depth] { ScreenBitsPerPixel = depth; }},
        {"perspective view hidden", [&] { window_->SplitMenu_Click(0); }, 0, nullptr,
         QStringLiteral("パース図が表示されていないので保存できません。"),
         [&] { window_->SplitMenu_Click(4); }},
        {"destination folder missing", [] {}, 1, saveAs(missingFolder, QStringLiteral("二")),
         QStringLiteral("「") + missingFolder + QStringLiteral("」を保存できませんでした。"),
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxRecorder boxes;
        c.arrange();
        QTest::qWait(50);
        std::unique_ptr<DialogAnswer> answer;
        if (c.answer)
            answer = std::make_unique<DialogAnswer>(c.answer);
        EXPECT_EQ(window_->Mai_WriteQzFile(c.index), -1);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.box);
        }
        EXPECT_EQ(ScenePath, path);
        EXPECT_EQ(CurrentFileComment, QStringLiteral("一"));
        EXPECT_EQ(SceneModified, 1);
        c.restore();
    }
    EXPECT_EQ(fileContents(path), original);
}

// Ctrl+S with the program's temporary folder as something else left it: taken away, the save
// makes it again and writes the scene; with a temporary file of the save that cannot be written
// there, the box names the file and why, and the scene stays unsaved with its file as it was.
TEST_F(FilesTest, CtrlSMakesItsTemporaryFolderAgainOrNamesTheFileItCannotWrite) {
    smallScene();
    const QString path = file("temporary.qzm");
    ASSERT_NO_FATAL_FAILURE(saveFirst(path));
    const auto contents = [&] { return fileContents(path); };
    const QString isAFolder = QString::fromLocal8Bit(std::strerror(EISDIR));
    // blocked: the temporary file that a folder of that name stands in the way of; none: the
    // whole temporary folder taken away.
    for (const char* blocked : {static_cast<const char*>(nullptr), "~tlrimg.tmp", "~tlrsave.tmp"}) {
        SCOPED_TRACE(blocked ? blocked : "folder taken away");
        const QByteArray before = contents();
        ASSERT_FALSE(before.isEmpty());
        const QString folder = TempFolder;
        ASSERT_FALSE(folder.isEmpty());
        const QString inTheWay = folder + QLatin1Char('/') + QLatin1String(blocked ? blocked : "");
        if (blocked)
            QDir().mkpath(inTheWay + QStringLiteral("/inside"));
        else
            std::filesystem::remove_all(folder.toStdString());
        smallScene();
        BoxRecorder boxes;
        key(Qt::Key_S);
        if (!blocked) {
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(SceneModified, 0);
            EXPECT_NE(contents(), before);
            EXPECT_EQ(fileFormat(path), 10);
            EXPECT_TRUE(QFileInfo(folder).isDir());
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("サムネイル画像を作成できませんでした。\n") +
                                           inTheWay + QLatin1Char('\n') + isAFolder);
        EXPECT_EQ(SceneModified, 1);
        EXPECT_EQ(ScenePath, path);
        EXPECT_EQ(contents(), before);
        std::filesystem::remove_all(inTheWay.toStdString());
    }
}

TEST_F(FilesTest, TheQuestionBeforeOpeningStopsOnCancelAndOnACancelledSave) {
    smallScene();
    struct Case {
        const char* what;
        int32_t answer;
        bool saveDialog; // Yes brings the save dialog, which is cancelled
        bool browserShows;
    };
    for (const Case& c : {Case{"cancel", QV_IDCANCEL, false, false},
                          Case{"yes, then the save cancelled", QV_IDYES, true, false},
                          Case{"no", QV_IDNO, false, true}}) {
        SCOPED_TRACE(c.what);
        BoxRecorder boxes({c.answer});
        DialogAnswer answer(cancel());
        key(Qt::Key_O);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("ファイルを開く前に、変更を保存しますか？"));
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("保存確認"));
        if (c.saveDialog)
            EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
        else if (c.browserShows)
            EXPECT_EQ(answer.seen, QStringLiteral("FileSelectForm"));
        else
            EXPECT_TRUE(answer.seen.isEmpty());
        EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
        EXPECT_EQ(SceneModified, 1);
    }
}

TEST_F(FilesTest, PartFilesComeInAsChildrenNamedAfterTheFileAndScriptsIntoTheRoot) {
    BoxRecorder boxes;
    smallScene();
    // A scene whose root is "ルート" and one whose top part is renamed before saving.
    const QString rooted = file("chair.qzm");
    {
        DialogAnswer answer(saveAs(rooted, QString()));
        ASSERT_EQ(window_->Mai_WriteQzFile(1), 0);
    }
    Mai_NewFile();
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 0);
    Mai_ReadQzFile(folder_ + QLatin1Char('/'), QStringLiteral("chair.qzm"),
                   readSceneFileFront(rooted).thumbnailSize);
    ASSERT_EQ(Qvi_GetChildPartsNum(0), 1);
    const int32_t part = Qvi_GetChildPartsIndex(0, 0);
    EXPECT_EQ(partName(part), QStringLiteral("chair"));
    EXPECT_EQ(Qvi_GetChildPartsNum(part), 1);
    EXPECT_EQ(SceneModified, 1);
    EXPECT_TRUE(ScenePath.isEmpty());

    // A script through its dialog adds to the open scene; its part marked as a layer joins the
    // layer list and its menu.
    const QString script = file("wall.qzs");
    qvtest::writeText(script.toStdString(),
                      "2\n\nSHAP\nPART 4 wall 0 0 0 0 0 0 1 1 1 LYRL Y 0 0\nEXIT\n");
    {
        DialogAnswer answer([&](QWidget* form) {
            child<QLineEdit>(form, "Filename")->setText(script);
            click(form, "OKCmd");
        });
        window_->item(QStringLiteral("OpenScriptMenu"))->trigger();
        EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
    }
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 2);
    EXPECT_EQ(partName(Qvi_GetChildPartsIndex(0, 1)), QStringLiteral("wall"));
    QComboBox* layers = window_->partsLayerCombo();
    EXPECT_NE(layers->findText(QStringLiteral("wall")), -1);
    EXPECT_EQ(window_->item(QStringLiteral("PartsLayerItemMenu"), 1)->text(),
              QStringLiteral("wall"));
    EXPECT_TRUE(window_->item(QStringLiteral("PartsLayerItemMenu"), 1)->isVisible());
}

// The read-parts item opens the browser modeless and topmost; its OK reads the chosen file into
// the current layer and closes it, and the browser can be opened again for the next part.
TEST_F(FilesTest, ModelessPartBrowserReadsEachChosenFileIntoTheLayer) {
    BoxRecorder boxes;
    smallScene();
    const QString table = file("table.qzm");
    {
        DialogAnswer answer(saveAs(table, QString()));
        ASSERT_EQ(window_->Mai_WriteQzFile(1), 0);
    }
    Mai_NewFile();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        window_->item(QStringLiteral("ReadQzMenu"))->trigger();
        FileSelectForm* browser = FileSelectForm::modeless();
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->isVisible());
        EXPECT_FALSE(browser->isModal());
        EXPECT_TRUE(browser->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(InteractionMode, UiMode::FileBrowser);
        ASSERT_TRUE(browser->setFolder(folder_));
        ASSERT_TRUE(browser->selectFile(QStringLiteral("table.qzm")));
        browser->okClicked();
        EXPECT_EQ(Qvi_GetChildPartsNum(0), round);
        EXPECT_TRUE(waitUntil([] { return FileSelectForm::modeless() == nullptr; }));
    }
    EXPECT_EQ(partName(Qvi_GetChildPartsIndex(0, 1)), QStringLiteral("table"));
    EXPECT_EQ(QDir(readString(1, "Directories", "LastQzmPath")).canonicalPath(),
              QDir(folder_).canonicalPath());
    EXPECT_TRUE(boxes.boxes.empty());
}

// A read-parts browser left open lists the files written meanwhile when the user comes back to
// it, and keeps its selection on the file it was on.
TEST_F(FilesTest, TheModelessPartBrowserListsFilesWrittenWhileItWasOpen) {
    smallScene();
    {
        DialogAnswer answer(saveAs(file("table.qzm"), QString()));
        ASSERT_EQ(window_->Mai_WriteQzFile(1), 0);
    }
    window_->item(QStringLiteral("ReadQzMenu"))->trigger();
    FileSelectForm* browser = FileSelectForm::modeless();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitUntil([&] { return browser->isVisible(); }));
    ASSERT_TRUE(browser->setFolder(folder_));
    ASSERT_TRUE(browser->selectFile(QStringLiteral("table.qzm")));
    auto listed = [browser] {
        QStringList names;
        for (const ThumbnailEntry& e : browser->entries())
            names << e.name;
        return names;
    };
    ASSERT_EQ(listed(), QStringList{QStringLiteral("table.qzm")});

    // Meanwhile in the main window, a scene file is written into the browser's folder.
    window_->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
    ASSERT_TRUE(QFile::copy(file("table.qzm"), file("chair.qzm")));

    browser->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return browser->isActiveWindow(); }));
    EXPECT_TRUE(waitUntil([&] { return listed().size() == 2; }));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("chair.qzm"), QStringLiteral("table.qzm")}));
    EXPECT_EQ(browser->selectedName(), QStringLiteral("table.qzm"));
    EXPECT_TRUE(child<QPushButton>(browser, "OKCommand")->isEnabled());
    click(browser, "CancelCommand");
    EXPECT_TRUE(waitUntil([] { return FileSelectForm::modeless() == nullptr; }));
}

// Escape in the read-parts browser does what its Cancel does: the browser goes (the next command
// opens a new one), its folder is kept and the edit mode comes back.
TEST_F(FilesTest, EscapeInThePartBrowserLeavesWhatItsCancelLeaves) {
    auto state = [] {
        return QStringLiteral("browser %1, mode %2, folder %3")
            .arg(FileSelectForm::modeless() != nullptr)
            .arg(InteractionMode)
            .arg(QDir(readString(1, "Directories", "LastQzmPath")).canonicalPath())
            .toStdString();
    };
    std::string cancelled;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "ｷｬﾝｾﾙ");
        writeUserString("Directories", "LastQzmPath", QDir::tempPath());
        window_->item(QStringLiteral("ReadQzMenu"))->trigger();
        FileSelectForm* browser = FileSelectForm::modeless();
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(waitUntil([&] { return browser->isVisible(); }));
        EXPECT_EQ(InteractionMode, UiMode::FileBrowser);
        ASSERT_TRUE(browser->setFolder(folder_));
        if (escape)
            keyInWindow(browser, Qt::Key_Escape);
        else
            click(browser, "CancelCommand");
        waitUntil([] { return FileSelectForm::modeless() == nullptr; }, 2000);
        if (!escape)
            cancelled = state();
        else
            EXPECT_EQ(state(), cancelled);
    }
    EXPECT_NE(cancelled.find("browser 0"), std::string::npos) << cancelled;
}

TEST_F(FilesTest, RecentFileItemsOpenTheirFilesAndAutosaveFilesKeepNoPath) {
    BoxRecorder boxes;
    smallScene();
    const QString path = file("recent.qzm");
    {
        DialogAnswer answer(saveAs(path, QStringLiteral("最近")));
        ASSERT_EQ(window_->Mai_WriteQzFile(1), 0);
    }
    QAction* recent = window_->item(QStringLiteral("OpenFileName"), 0);
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->isVisible());
    EXPECT_EQ(recent->data().toString(), path);
    EXPECT_EQ(recent->text(), Qvb_ShortenPath(path, 30).replace(u'&', QStringLiteral("&&")));
    Mai_NewFile();
    recent->trigger();
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
    EXPECT_EQ(ScenePath, path);
    EXPECT_TRUE(boxes.boxes.empty());

    // A missing file gives its box and changes nothing.
    window_->Mai_OpenNamedFile(file("gone.qzm"), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("ファイル [") + file("gone.qzm") + QStringLiteral("] は存在しません"));
    EXPECT_EQ(ScenePath, path);
}

// ---- The New command and the start panel ---------------------------------------------------

namespace {

// A wizard program that records its arguments and folder, and writes the script and parameter
// file it was given unless told to write nothing.
QString writeFixtureWizard(const QString& folder, bool writes) {
    const QString program = folder + QStringLiteral("/fixture wizard");
    std::string text =
        "#!/bin/sh\n"
        "printf '%s\\n' \"$PWD\" \"$#\" \"$1\" \"$2\" > \"$(dirname \"$0\")/args.txt\"\n";
    if (writes)
        text += "printf '1\\n\\nSHAP\\nPART 6 wizard 0 0 0 0 0 0 1 1 1 0 0\\nEXIT\\n' > \"$1\"\n"
                "printf 'PARAMS' > \"$2\"\n";
    qvtest::writeText(program.toStdString(), text);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

// The wizards registered in the machine root (the installed product's) as the registration
// program writes them.
void registerWizards(const std::vector<std::pair<QString, QString>>& programs) {
    const Edition& edition = currentEdition();
    std::string text = regSection(edition, "HKEY_LOCAL_MACHINE", "WIZARD") +
                       "\"WizardNum\"=dword:0000000" + std::to_string(programs.size()) + "\n";
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const std::string key = "WIZARD\\W" + std::to_string(i);
        text += "\n" + regSection(edition, "HKEY_LOCAL_MACHINE", key.c_str()) +
                "\"WizardID\"=dword:" + QString::asprintf("%08x", 70 + int(i)).toStdString() +
                "\n" + "\"WizardName\"=\"" + programs[i].second.toStdString() + "\"\n" +
                "\"ExePath\"=\"" + programs[i].first.toStdString() + "\"\n" +
                "\"Icon\"=\"none.png\"\n";
    }
    // The staged root without its own wizards, then these.
    const std::string staged = qvtest::readText(qvtest::stageDir() + "/etc/vendra/machine.reg");
    std::string kept;
    bool skipping = false;
    std::size_t start = 0;
    while (start < staged.size()) {
        std::size_t end = staged.find('\n', start);
        if (end == std::string::npos)
            end = staged.size();
        const std::string line = staged.substr(start, end - start);
        if (!line.empty() && line[0] == '[')
            skipping = line.find("\\WIZARD") != std::string::npos;
        if (!skipping)
            kept += line + "\n";
        start = end + 1;
    }
    qvtest::writeText(machineRootFile(), kept + "\n" + text);
}

} // namespace

TEST_F(FilesTest, WizardRunsWithItsTwoPathsAndItsScriptBecomesANewPart) {
    BoxRecorder boxes;
    const QString programs = folder_; // a folder with a blank in its name
    const QString program = writeFixtureWizard(programs, true);
    // A parameter file of an earlier, cancelled run must not reach the new part.
    qvtest::writeText((TempFolder + QStringLiteral("/~QZWIZ.QZP")).toStdString(), "STALE");
    ASSERT_TRUE(Mai_RunWizard(program, 71, QStringLiteral("家")));
    const QStringList args = [&] {
        QFile f(programs + QStringLiteral("/args.txt"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(u'\n');
    }();
    ASSERT_GE(args.size(), 4);
    // Started in the program folder.
    QString programFolder = QvRegistClass().ProgramDir();
    if (programFolder.isEmpty())
        programFolder = programs;
    EXPECT_EQ(QDir(args[0]).canonicalPath(), QDir(programFolder).canonicalPath());
    EXPECT_EQ(args[1], QStringLiteral("2"));
    EXPECT_EQ(args[2], TempFolder + QStringLiteral("/~QZWIZ.QZS"));
    EXPECT_EQ(args[3], TempFolder + QStringLiteral("/~QZWIZ.QZP"));
    ASSERT_EQ(Qvi_GetChildPartsNum(0), 1);
    const int32_t part = Qvi_GetChildPartsIndex(0, 0);
    int32_t id = 0;
    EngineString name, text;
    const QString back = file("back.qzp");
    EngineString backName(back);
    ASSERT_GE(Qvi_GetWizard(part, &id, name.ref(), text.ref(), backName.ref()), 0);
    EXPECT_EQ(id, 71);
    EXPECT_EQ(name.text(), QStringLiteral("家"));
    EXPECT_EQ(qvtest::readText(back.toStdString()), "PARAMS");
    EXPECT_EQ(SceneModified, 1);

    // A wizard that writes nothing leaves the scene as it is.
    std::filesystem::create_directories(file("quiet").toStdString());
    const QString quietProgram = writeFixtureWizard(file("quiet"), false);
    EXPECT_FALSE(Mai_RunWizard(quietProgram, 72, QStringLiteral("無")));
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
    EXPECT_FALSE(Mai_RunWizard(file("missing program"), 73, QStringLiteral("無")));
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
}

TEST_F(FilesTest, StartPanelShowsEachWizardsWholeCaption) {
    BoxRecorder boxes;
    const QString program = writeFixtureWizard(folder_, true);
    // Each name with the places between its words, where alone its lines may break.
    const std::vector<std::pair<QString, std::set<int>>> names = {
        {QStringLiteral("新規"), {}},
        {QStringLiteral("地形簡易作成ウィザード"), {2, 4, 6}},
        {QStringLiteral("家を作る準備"), {2, 4}},
        {QStringLiteral("家"), {}},
        {QStringLiteral("Terrain Wizard"), {8}},
    };
    std::vector<std::pair<QString, QString>> wizards;
    for (std::size_t i = 1; i < names.size(); ++i)
        wizards.push_back({program, names[i].first});
    registerWizards(wizards);
    window_.reset();
    writeUserLong("Environment", "SystemAbend", 0);
    openWindow();
    WizardListLoaded = false;
    ASSERT_TRUE(Qvb_LoadWizardList());
    WizardMenuShow = 1;
    DialogAnswer answer([&](QWidget* form) {
        for (int i = 0; i < int(names.size()); ++i) {
            const auto& [name, wordEnds] = names[std::size_t(i)];
            SCOPED_TRACE(name.toStdString());
            auto* caption = child<QLabel>(form, ("NewLabel" + std::to_string(i)).c_str());
            const QStringList lines = caption->text().split(u'\n');
            EXPECT_EQ(lines.join(QString()).remove(u' '), QString(name).remove(u' '));
            // The lines break between words only and fit wholly in the caption, in its cell.
            int at = 0;
            for (int k = 0; k < lines.size(); ++k) {
                if (k > 0)
                    EXPECT_TRUE(wordEnds.count(at)) << "a line breaks inside a word at " << at;
                at += int(lines[k].size()) + (name.mid(at + int(lines[k].size()), 1) == u" ");
                EXPECT_LE(caption->fontMetrics().horizontalAdvance(lines[k]), caption->width())
                    << lines[k].toStdString();
            }
            EXPECT_LE(caption->fontMetrics()
                          .boundingRect(QRect(0, 0, caption->width(), 1000), Qt::AlignHCenter,
                                        caption->text())
                          .height(),
                      caption->height());
            EXPECT_EQ(caption->geometry().left(), 64 * i);
            EXPECT_LE(caption->width(), 65);
        }
        click(form, "NewCancelCmd");
    });
    key(Qt::Key_N);
    EXPECT_EQ(answer.seen, QStringLiteral("Wiz_OpenForm"));
}

TEST_F(FilesTest, StartPanelListsTheWizardsAndItsChoiceDrivesTheNewCommand) {
    BoxRecorder boxes;
    const QString program = writeFixtureWizard(folder_, true);
    registerWizards({{program, QStringLiteral("ひとつ")},
                     {program, QStringLiteral("ふたつ")},
                     {program, QStringLiteral("みっつ")}});
    window_.reset();
    // The window went without the shut-down: no recovery question for the next one.
    writeUserLong("Environment", "SystemAbend", 0);
    openWindow();
    WizardListLoaded = false;
    ASSERT_TRUE(Qvb_LoadWizardList());
    ASSERT_EQ(WizardList.size(), 3u);
    WizardMenuShow = 1;
    {
        DialogAnswer answer([](QWidget* form) {
            for (int i = 0; i < 4; ++i) {
                auto* icon = child<QLabel>(form, ("NewImg" + std::to_string(i)).c_str());
                EXPECT_EQ(icon->geometry().topLeft(), QPoint(16 + 64 * i, 16));
            }
            EXPECT_EQ(child<QLabel>(form, "NewLabel3")->text(), QStringLiteral("みっつ"));
            auto* panel = qobject_cast<Wiz_OpenForm*>(form);
            EXPECT_EQ(panel->currentTab(), 1);
            EXPECT_EQ(panel->selectedIcon(), 0);
            QTest::mouseClick(child<QLabel>(form, "NewImg2"), Qt::LeftButton);
            EXPECT_EQ(panel->selectedIcon(), 2);
            click(form, "NewOKCmd");
        });
        key(Qt::Key_N);
        EXPECT_EQ(answer.seen, QStringLiteral("Wiz_OpenForm"));
    }
    ASSERT_EQ(Qvi_GetChildPartsNum(0), 1);
    int32_t id = 0;
    EngineString name, text, back(file("p.qzp"));
    Qvi_GetWizard(Qvi_GetChildPartsIndex(0, 0), &id, name.ref(), text.ref(), back.ref());
    EXPECT_EQ(id, 71);
    EXPECT_EQ(name.text(), QStringLiteral("ふたつ"));
    EXPECT_EQ(text.text(), program);

    // The check box with Cancel, or with Escape, which does what Cancel does, still turns the
    // panel off; the tab is stored.
    SceneModified = 0;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "ｷｬﾝｾﾙ");
        WizardMenuShow = 1;
        writeUserLong("Environment", "WizardMenuShow", 1);
        {
            DialogAnswer answer([escape](QWidget* form) {
                child<QCheckBox>(form, "ShowWizardCheck")->setChecked(true);
                if (!escape) {
                    click(form, "NewCancelCmd");
                    return;
                }
                keyInWindow(form, Qt::Key_Escape);
            });
            key(Qt::Key_N);
            EXPECT_EQ(answer.seen, QStringLiteral("Wiz_OpenForm"));
        }
        EXPECT_EQ(WizardMenuShow, 0);
        int32_t stored = -1;
        EXPECT_TRUE(readLong(1, "Environment", "WizardMenuShow", &stored));
        EXPECT_EQ(stored, 0);
        EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
    }
    // New mode 0: an empty scene at once.
    key(Qt::Key_N);
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The open tab's kind list has rows of its own and starts from WizardComboIndex (created as 0);
// a row chosen there lists its files and is stored nowhere, neither there nor as the scene
// browser's row.
TEST_F(FilesTest, TheOpenTabsKindListStartsFromItsOwnStoredRow) {
    BoxRecorder boxes;
    // Thumbnails alone: the list shows them whether or not a scene follows.
    for (const char* name : {"a.hsd", "b.qzm"})
        qvtest::writeBmp24(file(name).toStdString(), 8, 8, [](int32_t, int32_t) {
            return qvtest::Rgb{200, 200, 200};
        });
    writeUserText(QStringLiteral("Directories"), "LastQzmPath", folder_ + QLatin1Char('/'));
    writeUserLong("Environment", "ModelComboIndex", 1);
    const QStringList rows = {QStringLiteral("すべてのデータ(*.hsd;*.qzm)"),
                              QStringLiteral("Marlowenデータ(*.hsd)"),
                              QStringLiteral("Tolvaneデータ(*.qzm)")};
    const struct {
        const char* what;
        int32_t stored; // -1: no value yet
        int row;
        QStringList listed;
    } cases[] = {{"no value", -1, 0, {QStringLiteral("a.hsd"), QStringLiteral("b.qzm")}},
                 {"Tolvane row", 2, 2, {QStringLiteral("b.qzm")}},
                 {"beyond the rows", 7, 0, {QStringLiteral("a.hsd"), QStringLiteral("b.qzm")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored >= 0)
            writeUserLong("Environment", "WizardComboIndex", c.stored);
        Wiz_OpenForm::Wiz_SetTabIndex(2);
        WizardMenuShow = 1;
        DialogAnswer answer([&](QWidget* form) {
            auto* kinds = child<QComboBox>(form, "Combo1");
            auto* browser = form->findChild<FileSelectForm*>(QStringLiteral("PagePicture1"));
            ASSERT_NE(browser, nullptr);
            QStringList shown;
            for (int i = 0; i < kinds->count(); ++i)
                shown << kinds->itemText(i);
            EXPECT_EQ(shown, rows);
            EXPECT_EQ(kinds->currentIndex(), c.row);
            auto names = [browser] {
                QStringList listed;
                for (const ThumbnailEntry& entry : browser->entries())
                    listed << entry.name;
                return listed;
            };
            EXPECT_EQ(names(), c.listed);
            kinds->setCurrentIndex(1);
            emit kinds->activated(1);
            EXPECT_EQ(names(), QStringList{QStringLiteral("a.hsd")});
            click(form, "CancelCommand");
        });
        key(Qt::Key_N);
        EXPECT_EQ(answer.seen, QStringLiteral("Wiz_OpenForm"));
        int32_t stored = -1, modelRow = -1;
        EXPECT_TRUE(readLong(1, "Environment", "WizardComboIndex", &stored));
        EXPECT_EQ(stored, c.stored >= 0 ? c.stored : 0);
        EXPECT_TRUE(readLong(1, "Environment", "ModelComboIndex", &modelRow));
        EXPECT_EQ(modelRow, 1);
    }
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 0);
}

TEST(WizardTabIndex, StoredValuesOutsideTheTabsAreClamped) {
    app();
    for (const auto& [stored, tab] : {std::pair{0, 1}, {1, 1}, {2, 2}, {5, 2}}) {
        Wiz_OpenForm::Wiz_SetTabIndex(stored);
        EXPECT_EQ(Wiz_OpenForm::Wiz_GetTabIndex(), tab) << stored;
    }
}

// The new file is written beside its destination: a destination on another file system than
// the temporary folder is no different.
TEST_F(FilesTest, SaveToAnotherFileSystemAndOpenAnAutosaveFileWithoutItsPath) {
    BoxRecorder boxes;
    smallScene();
    const QString shm = QStringLiteral("/dev/shm");
    if (!QFileInfo(shm).isDir() || !QFileInfo(shm).isWritable())
        GTEST_SKIP() << "no second file system to write on";
    ASSERT_NE(mountPointOf(shm), mountPointOf(TempFolder));
    const QString path = shm + QStringLiteral("/files test ") +
                         QString::number(QCoreApplication::applicationPid()) +
                         QStringLiteral(".qzm");
    {
        DialogAnswer answer(saveAs(path, QStringLiteral("別")));
        ASSERT_EQ(window_->Mai_WriteQzFile(1), 0);
    }
    EXPECT_EQ(fileFormat(path), 10);
    EXPECT_TRUE(boxes.boxes.empty());
    QFile::remove(path);

    // An autosave file carries no thumbnail and leaves the scene without a path.
    const QString autosave = file("autosave.qzm");
    EngineString name(autosave), comment(QStringLiteral("自動"));
    ASSERT_EQ(Qvi_SaveFile(0, name.ref(), comment.ref(), 0, 0), 0);
    Mai_NewFile();
    window_->Mai_OpenNamedFile(autosave, 1);
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
    EXPECT_TRUE(ScenePath.isEmpty());
    EXPECT_EQ(readString(1, "Files", "OpenFile0"), path);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FilesTest, DxfDrawingComesInAsANewPartCentredInTheViews) {
    BoxRecorder boxes;
    const QString drawing = file("plate.dxf");
    qvtest::writeText(drawing.toStdString(),
                      "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\nplate\n"
                      "10\n0\n20\n0\n30\n0\n11\n100\n21\n0\n31\n0\n"
                      "12\n100\n22\n100\n32\n0\n13\n0\n23\n100\n33\n0\n0\nENDSEC\n0\nEOF\n");
    {
        DialogAnswer answer([&](QWidget* form) {
            child<QLineEdit>(form, "Filename")->setText(drawing);
            click(form, "OKCmd");
        });
        window_->item(QStringLiteral("ReadDxfMenu"))->trigger();
        EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
    }
    ASSERT_EQ(Qvi_GetChildPartsNum(0), 1);
    const int32_t part = Qvi_GetChildPartsIndex(0, 0);
    EXPECT_EQ(SelectionState.parts, part);
    EXPECT_EQ(SceneModified, 1);
    Vector3 centre{}, low{}, high{};
    Qvi_GetTheCenter(&centre);
    Qvi_GetPartsBoundary(part, 0, &low);
    Qvi_GetPartsBoundary(part, 1, &high);
    Vector3 location{}, rotation{}, size{};
    Qvi_GetPartsOffset(part, &location, &rotation, &size);
    // The drawing's middle lies on the views' centre, the part moved by its half size.
    EXPECT_NEAR((low.x + high.x) / 2, centre.x, 1e-3);
    EXPECT_NEAR((low.y + high.y) / 2, centre.y, 1e-3);
    EXPECT_NEAR((low.z + high.z) / 2, centre.z, 1e-3);
    EXPECT_NEAR(location.x, centre.x - (high.x - low.x) / 2, 1e-3);
    EXPECT_GT(high.x - low.x, 0.0f);
    int32_t unit = -1;
    EXPECT_TRUE(readLong(1, "Environment", "DxfUnit", &unit));
    EXPECT_EQ(unit, 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The engine's own message, as the modeller's box shows it: titled with the engine library of
// this system.
TEST_F(FilesTest, DxfDrawingWithoutFacesBringsTheEngineMessage) {
    // The engine's boxes reach the modeller's own, as they do from the program's start.
    struct EngineBoxes {
        EngineBoxes() { installEngineMessageBoxes(); }
        ~EngineBoxes() { qvSetMessageBoxHook(nullptr, nullptr); }
    } engineBoxes;
    BoxRecorder boxes;
    const QString drawing = file("lines.dxf");
    qvtest::writeText(drawing.toStdString(), "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nplan\n"
                                             "10\n0\n20\n0\n11\n5\n21\n5\n0\nENDSEC\n0\nEOF\n");
    {
        DialogAnswer answer([&](QWidget* form) {
            child<QLineEdit>(form, "Filename")->setText(drawing);
            click(form, "OKCmd");
        });
        window_->item(QStringLiteral("ReadDxfMenu"))->trigger();
    }
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 0);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("libvendra.so"));
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("DXFファイルに変換できる図形がありません。"));
}

// A file of a later format: the question, Cancel keeps the scene, OK goes on to the load.
TEST_F(FilesTest, FileOfALaterFormatBringsTheQuestionFirst) {
    smallScene();
    const QString path = file("later.qzm");
    {
        BoxRecorder boxes;
        DialogAnswer answer(saveAs(path, QStringLiteral("新")));
        ASSERT_EQ(window_->Mai_WriteQzFile(1), 0);
    }
    const int32_t size = readSceneFileFront(path).thumbnailSize;
    ASSERT_TRUE(markLaterFormat(path, size));
    ASSERT_EQ(fileFormat(path), -2300);
    const QString question =
        QStringLiteral("このファイルは、より新しいバージョンで作成されています。\n"
                       "新しいバージョンで作成された部分は読み込まれません。\n"
                       "詳しくはホームページか、新しいバージョンのマニュアルをご覧ください。");
    SceneModified = 0;
    {
        BoxRecorder boxes({QV_IDCANCEL});
        window_->Mai_OpenNamedFile(path, 0);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, question);
        EXPECT_EQ(boxes.boxes[0].style, QV_MB_OKCANCEL | QV_MB_ICONWARNING);
        EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
        EXPECT_EQ(ScenePath, path);
    }
    {
        BoxRecorder boxes({QV_IDOK});
        EXPECT_EQ(Mai_CheckFileVersion(path, size), -1);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, question);
    }
}

TEST_F(FilesTest, StartPanelOpenTabOpensTheChosenSceneAndKeepsItsFolder) {
    BoxRecorder boxes;
    smallScene();
    const QString path = file("start.qzm");
    {
        DialogAnswer answer(saveAs(path, QStringLiteral("始")));
        ASSERT_EQ(window_->Mai_WriteQzFile(1), 0);
    }
    // A second file without a comment shows none, not the first file's.
    const QString bare = file("bare.qzm");
    {
        DialogAnswer answer(saveAs(bare, QString()));
        ASSERT_EQ(window_->Mai_WriteQzFile(1), 0);
    }
    EXPECT_EQ(readSceneFileFront(path).comment, QStringLiteral("始"));
    EXPECT_EQ(readSceneFileFront(bare).comment, QString());
    Mai_NewFile();
    writeUserString("Directories", "LastQzmPath", folder_);
    window_->menuClick(QStringLiteral("InitModeSelectMenu"), 1);
    {
        DialogAnswer answer([&](QWidget* form) {
            QTest::mouseClick(child<QLabel>(form, "TabLabel2"), Qt::LeftButton);
            auto* panel = qobject_cast<Wiz_OpenForm*>(form);
            EXPECT_EQ(panel->currentTab(), 2);
            auto* browser = form->findChild<FileSelectForm*>(QStringLiteral("PagePicture1"));
            ASSERT_NE(browser, nullptr);
            EXPECT_EQ(QDir(browser->folder()).canonicalPath(), QDir(folder_).canonicalPath());
            EXPECT_TRUE(browser->selectFile(QStringLiteral("bare.qzm")));
            EXPECT_EQ(child<QPlainTextEdit>(browser, "Filecomment")->toPlainText(), QString());
            EXPECT_TRUE(browser->selectFile(QStringLiteral("start.qzm")));
            EXPECT_EQ(child<QPlainTextEdit>(browser, "Filecomment")->toPlainText(),
                      QStringLiteral("始"));
            click(browser, "OKCommand");
        });
        key(Qt::Key_N);
        EXPECT_EQ(answer.seen, QStringLiteral("Wiz_OpenForm"));
    }
    EXPECT_EQ(ScenePath, path);
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
    int32_t tab = 0;
    EXPECT_TRUE(readLong(1, "Environment", "WizardTabIndex", &tab));
    EXPECT_EQ(tab, 2);
    EXPECT_EQ(QDir(readString(1, "Directories", "LastQzmPath")).canonicalPath(),
              QDir(folder_).canonicalPath());
    EXPECT_TRUE(boxes.boxes.empty());
}

// The open tab starts in the install folder while no folder is kept; leaving it there keeps none,
// so that the save dialogs still start in the user's own folders.
TEST_F(FilesTest, LeavingTheStartPanelsOpenTabInTheInstallFolderKeepsNoFolder) {
    BoxRecorder boxes;
    writeUserString("Directories", "LastQzmPath", QString());
    Mai_NewFile();
    window_->menuClick(QStringLiteral("InitModeSelectMenu"), 1);
    DialogAnswer answer([&](QWidget* form) {
        QTest::mouseClick(child<QLabel>(form, "TabLabel2"), Qt::LeftButton);
        auto* browser = form->findChild<FileSelectForm*>(QStringLiteral("PagePicture1"));
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(QDir(browser->folder()).canonicalPath(),
                  QDir(QvRegistClass().InstallDir()).canonicalPath());
        click(browser, "CancelCommand");
    });
    key(Qt::Key_N);
    EXPECT_EQ(answer.seen, QStringLiteral("Wiz_OpenForm"));
    EXPECT_EQ(readString(1, "Directories", "LastQzmPath"), QString());
    EXPECT_EQ(readString(1, "Directories", "LastQzmDrive"), QString());
}

// ---- The folder dialogs ---------------------------------------------------------------------

TEST_F(FilesTest, FolderDialogKeepsTheCaseAndStaysBelowItsBase) {
    const QString base = folder_ + QStringLiteral("/Data");
    const QString image = base + QStringLiteral("/Image");
    std::filesystem::create_directories(image.toStdString());
    std::filesystem::create_directories((folder_ + QStringLiteral("/data")).toStdString());
    struct Case {
        const char* what;
        int16_t flg;
        QString moveTo; // empty: no move
        int answer;     // 1 OK, 0 Cancel, 2 the close box
        QString box;
        int16_t result;
        QString returned;
    };
    const QString refusal = QStringLiteral("データを保存するフォルダ（") + base +
                            QStringLiteral("）\nより下のフォルダを指定して下さい。");
    const std::vector<Case> cases = {
        {"unchanged, OK", 0, QString(), 1, QString(), 1, base},
        {"below the base", 1, image, 1, QString(), 1, image},
        {"above the base refused", 1, folder_, 1, refusal, 1, base},
        {"a name differing in case is another folder", 1, folder_ + QStringLiteral("/data"), 1,
         refusal, 1, base},
        {"cancelled after a move", 0, image, 0, QString(), 0, image},
        {"closed with the close box", 0, QString(), 2, QString(), 0, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxRecorder boxes;
        DialogAnswer answer([&](QWidget* form) {
            auto* dialog = qobject_cast<DirSelectForm*>(form);
            ASSERT_NE(dialog, nullptr);
            if (!c.moveTo.isEmpty())
                dialog->changeFolder(c.moveTo);
            if (c.answer == 1)
                click(form, "OKCmd");
            else if (c.answer == 0)
                click(form, "CancelCmd");
            else
                form->close();
        });
        QString path = base;
        EXPECT_EQ(DirSelectForm::GetDir(window_.get(), path, c.flg), c.result);
        EXPECT_EQ(answer.seen, QStringLiteral("DirSelectForm"));
        EXPECT_EQ(path, c.returned);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.box);
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("フォルダの指定"));
        }
    }
}

TEST_F(FilesTest, NewFolderDialogCreatesTheNamedFolderOrSaysWhyNot) {
    std::filesystem::create_directories((folder_ + QStringLiteral("/taken")).toStdString());
    struct Case {
        const char* what;
        QString parent;
        std::vector<QString> names; // typed in turn, each followed by OK
        QString result;
        std::vector<QString> boxes;
    };
    const std::vector<Case> cases = {
        {"a new name", folder_, {QStringLiteral("新しい")}, QStringLiteral("新しい"), {}},
        {"a parent with a trailing separator",
         folder_ + QLatin1Char('/'),
         {QStringLiteral("second")},
         QStringLiteral("second"),
         {}},
        {"empty, then an existing name, then a new one",
         folder_,
         {QString(), QStringLiteral("taken"), QStringLiteral("third")},
         QStringLiteral("third"),
         {QStringLiteral("新規ﾌｫﾙﾀﾞ名を入力してください"),
          QStringLiteral("入力されたﾌｫﾙﾀﾞ名は既に存在しています")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxRecorder boxes;
        DialogAnswer answer([&](QWidget* form) {
            for (const QString& name : c.names) {
                child<QLineEdit>(form, "NewName")->setText(name);
                click(form, "OkCmd");
            }
        });
        EXPECT_EQ(Dir_NewForm::Execute(window_.get(), c.parent), c.result);
        EXPECT_TRUE(QFileInfo(folder_ + QLatin1Char('/') + c.result).isDir());
        ASSERT_EQ(boxes.boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(boxes.boxes[i].text, c.boxes[i]);
    }
}

// A scene written through the engine's interface alone, with views of no size (plan zoom, grid
// interval, camera field of view and distance 0, no sight), opens with the modeller's sizes and
// the views fitted to it: the plan views map pixels to distinct points, the perspective view
// shows the box in front of the eye.
TEST_F(FilesTest, AScenesViewsWithoutSizesOpenFittedToTheScene) {
    BoxRecorder boxes;
    smallScene();
    float zero = 0;
    Qvi_SetUnitFactor(&zero);
    Qvi_SetGridInterval(&zero);
    Vector3 origin{0, 0, 0}, none{0, 0, 0};
    float fov = 0, bank = 0, distance = 0;
    Qvi_SetView(0, 0, &origin, &none, &fov, &bank, &distance, nullptr);
    ASSERT_NO_FATAL_FAILURE(saveThroughTheEngineAndOpen("written elsewhere.qzm"));

    float unitFactor = 0, interval = 0;
    Qvi_GetUnitFactor(&unitFactor);
    Qvi_GetGridInterval(&interval);
    EXPECT_GT(unitFactor, 0);
    EXPECT_TRUE(std::isfinite(unitFactor));
    EXPECT_GT(interval, 0);
    Vector3 eye{}, direction{};
    Qvi_GetView(0, 0, &eye, &direction, &fov, &bank, &distance, nullptr);
    EXPECT_GT(fov, 0);
    EXPECT_LT(fov, 180);
    EXPECT_GT(distance, 0);
    EXPECT_NEAR(std::sqrt(direction.x * direction.x + direction.y * direction.y +
                          direction.z * direction.z),
                1, 1e-4);
    // Two pixels of the top view are two places, as drag creation needs.
    float x0 = 10, y0 = 10, x1 = 60, y1 = 40;
    Vector3 a{}, b{};
    Qvi_GetVirtualCoordinates(2, &x0, &y0, &a);
    Qvi_GetVirtualCoordinates(2, &x1, &y1, &b);
    EXPECT_GT(std::hypot(b.x - a.x, b.y - a.y), 1);
    // The box lies in front of the eye, inside the perspective area.
    Qvb_RedrawViews();
    const Vector3 centre{0, 0, 0};
    EXPECT_TRUE(inView(3, centre));
    const float toBox = (centre.x - eye.x) * direction.x + (centre.y - eye.y) * direction.y +
                        (centre.z - eye.z) * direction.z;
    EXPECT_GT(toBox, 500);
}

// A scene written through the engine's interface alone keeps the engine's own plan zoom of one
// unit a pixel, its grid of 50 and its camera six units from the origin: in a house measured in
// millimetres the plan views then span a few millimetres, with no grid interval in them, and the
// eye stands inside the house. It opens with the views fitted to the scene, grid lines across
// the plans, the house in front of the eye, and a drag in the top view creates a box of the size
// dragged.
TEST_F(FilesTest, AScenesBareEngineViewsOpenFittedToTheScene) {
    BoxRecorder boxes;
    Mai_NewFile();
    Qvi_Initialize();
    const int32_t part = Qvi_CreateChildParts(0);
    const int32_t model = Qvi_CreateModel();
    const int32_t shape = Qvi_CreateShape(model, 2);
    ASSERT_GE(shape, 0);
    Vector3 location{0, 0, 0}, rotation{0, 0, 0}, size{4000, 3000, 2500};
    Qvi_SetShapeOffset(model, shape, &location, &rotation, &size);
    Qvi_AddModel(part, model);
    float unitFactor = 0, interval = 0;
    Qvi_GetUnitFactor(&unitFactor);
    Qvi_GetGridInterval(&interval);
    ASSERT_FLOAT_EQ(unitFactor, 1);
    ASSERT_FLOAT_EQ(interval, 50);
    ASSERT_NO_FATAL_FAILURE(saveThroughTheEngineAndOpen("written by a script.qzm"));
    Qvb_RedrawViews();

    Qvi_GetGridInterval(&interval);
    ASSERT_GT(interval, 0);
    for (int32_t view = 0; view < 3; ++view) {
        SCOPED_TRACE(view);
        float width = 0, height = 0;
        ASSERT_EQ(Qvi_GetVirtualWindowSize(view, &width, &height), 0);
        // The whole scene in sight, with grid lines across it.
        EXPECT_GT(std::fmin(width, height), 2500);
        EXPECT_LT(std::fmax(width, height), 100000);
        EXPECT_GE(std::fmin(width, height) / interval, 4);
    }
    EXPECT_TRUE(inView(2, {2000, 1500, 2500}));
    EXPECT_TRUE(inView(2, {-2000, -1500, 0}));
    // The perspective view has the house in front of its eye.
    EXPECT_TRUE(inView(3, {0, 0, 1250}));

    // A box dragged across a fifth of the top view.
    window_->menuClick(QStringLiteral("ModelCreate"), 4);
    ASSERT_EQ(InteractionMode, UiMode::DragCreation);
    auto* plan = window_->surface(2);
    const QSize area = window_->areaSize(2);
    const QPoint from(area.width() / 5, area.height() / 5);
    const QPoint to(from.x() + area.width() / 5, from.y() + area.height() / 5);
    QTest::mousePress(plan, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(plan, (from + to) / 2);
    QTest::mouseMove(plan, to);
    QTest::mouseRelease(plan, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_TRUE(waitUntil([&] { return SelectionState.shape >= 0; }));
    Vector3 l{}, r{}, s{};
    Qvi_GetShapeOffset(SelectionState.model, SelectionState.shape, &l, &r, &s);
    EXPECT_GT(s.x, 500);
    EXPECT_GT(s.y, 500);
    EXPECT_TRUE(boxes.boxes.empty());
}
