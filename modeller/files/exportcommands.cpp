/*
 * Runs three export commands from menu handlers, each asking through a modal Etc_FileForm dialog
 * and asking again when mayReplaceFile refuses the chosen path. The world export writes list
 * files, copies textures, sounds and scripts from them into companion folders, then has the engine
 * save the world. The picture export keeps a screen capture in memory and renders only when
 * another size is asked for. The render-file export can start a front-end and wait for it.
 * InteractionMode, AxisDisplay and the engine's search path are shared state that the commands put
 * back around their work.
 */
#include "exportcommands.h"

#include "filehelpers.h"

#include "common/commandhelp.h"
#include "common/commonhost.h"
#include "common/filecopies.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/runprogram.h"
#include "common/statuspanels.h"
#include "common/viewcapture.h"
#include "files/etcfileform.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"
#include "shapes/selection.h"

#include "loader/loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QWidget>
#include <vector>

namespace {

// Indexed by VrmlTextureFormat, so the order is fixed: 0 gives .jpg, 1 .bmp, 3 .png.
// Mai_CopyBackImage checks the range before it indexes.
const char* const kTextureExtensions[] = {".jpg", ".bmp", ".gif", ".png"};

QString withSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Keeps the trailing slash: "/a/b.wrl" gives "/a/", and a bare name gives an empty string.
QString folderOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(u'/');
    return cut < 0 ? QString() : path.left(cut + 1);
}

// The coordinate axes off for the time of one command, back afterwards.
class AxesOff {
public:
    // Saves before clearing, and the destructor restores on every way out of the scope. Copying is
    // deleted because a second object would restore the same value at another moment.
    AxesOff() : saved_(AxisDisplay) { AxisDisplay = 0; }
    ~AxesOff() { AxisDisplay = saved_; }
    AxesOff(const AxesOff&) = delete;
    AxesOff& operator=(const AxesOff&) = delete;

private:
    int16_t saved_;
};

// The background colour of the perspective view split into its bytes.
void perspectiveBackground(int32_t& red, int32_t& green, int32_t& blue) {
    int32_t colour = 0;
    Qvi_GetBackColor(3, &colour);
    // Red sits in the lowest byte: 0x804020 gives red 32, green 64 and blue 128.
    red = colour & 0xFF;
    green = (colour >> 8) & 0xFF;
    blue = (colour >> 16) & 0xFF;
}

// The background picture when the background image is switched on, else empty.
QString backgroundPicture() {
    int32_t on = 0, mode = 0;
    EngineString file;
    Qvi_GetBackInfo(&on, &mode, file.ref());
    return on != 0 ? file.text() : QString();
}

// An unreadable file and an empty one both give an empty array, so callers test isEmpty() for
// failure.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when the file is a 24-bit bitmap of that size.
bool isBitmapOfSize(const QString& path, int width, int height) {
    EngineString name(path);
    int32_t w = 0, h = 0, bits = 0, size = 0;
    // The engine call must return 0 before the sizes count; on failure the zeros set above could
    // otherwise be compared as if they were read.
    return Qvi_GetBmpSize(name.ref(), &w, &h, &bits, &size) == 0 && w == width && h == height &&
           bits == 24;
}

void copyScripts(const QString& scriptFolder) {
    // Bit 1024 of the option word chooses the script set: compiled Java classes when set, the
    // PROTO worlds otherwise. A missing source folder lists no files, so nothing is copied.
    const bool java = (Mai_GetVRMLOption() & 1024) != 0;
    const QDir source(productSettings().ProgramDir() +
                      (java ? QStringLiteral("script/java/") : QStringLiteral("script/vs/")));
    const QStringList files = source.entryList(
        {java ? QStringLiteral("*.class") : QStringLiteral("*PROTO*.wrl")}, QDir::Files);
    for (const QString& name : files) {
        copyFileWhole(source.filePath(name), withSlash(scriptFolder) + name);
    }
}

// Only informs: the caller carries on with the export after the message. The heading is UTF-8 text
// placed directly before the folder.
void partialFailure(const char* heading, const QString& folder) {
    showMessageBox(QStringLiteral("いくつかのファイルを保存できませんでした。\n\n") +
                       QString::fromUtf8(heading) + folder,
                   QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONERROR);
}

} // namespace

bool mayReplaceFile(const QString& path) {
    const QFileInfo info(path);
    // A new name passes without a question. For an existing file the read-only test comes before
    // the overwrite question, so the user is not asked about a file that will be refused anyway.
    if (!info.exists())
        return true;
    if (!info.isWritable()) {
        showMessageBox(QStringLiteral("「") + path +
                           QStringLiteral("」は、\n読み取り専用ファイルのため保存ができません。"),
                       productTitle(), QV_MB_OK | QV_MB_ICONWARNING);
        return false;
    }
    // The second button, No, is the default, so pressing Enter keeps the existing file.
    return showMessageBox(QStringLiteral("同名ファイルが存在します。上書きしますか？"),
                          QStringLiteral("確認"),
                          QV_MB_YESNO | QV_MB_ICONWARNING | kDefaultButton2) == QV_IDYES;
}

// ---- VRML world --------------------------------------------------------------------------------

int32_t Mai_GetVRMLOption() {
    RegKeyHandle environment("Environment");
    int32_t word = 0;
    // The stored value wins only if it exists and can be read; a failed read falls through to the
    // engine's word.
    if (hasRegValue(environment.handle(), "VRMLOutput")) {
        EngineString name{std::string_view("VRMLOutput")};
        if (Qvi_RegGetValueLong(environment.handle(), name.ref(), &word) == 0)
            return word;
    }
    Qvi_GetVRMLOption(1, &word);
    return word;
}

bool Mai_CopyBackImage(const QString& texpath, int32_t AscOption) {
    int32_t on = 0, mode = 0;
    EngineString file;
    Qvi_GetBackInfo(&on, &mode, file.ref());
    const QString image = file.text();
    // A background that is off or whose file is gone is not a failure: true keeps the caller from
    // reporting a partial copy.
    if (on == 0 || !QFileInfo(image).isFile())
        return true;
    // Only 0, 1 and 3 go on. The test also keeps the index into kTextureExtensions inside the
    // table.
    if (VrmlTextureFormat < 0 || VrmlTextureFormat > 3 || VrmlTextureFormat == 2)
        return true;
    const QString name = QFileInfo(image).fileName();
    // The world names the generated name only for a name that is not plain ASCII, as the engine
    // writes it: the copy takes the name the world gives it.
    bool ascii = true;
    for (QChar c : name)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    // The cut of four characters takes a dot and a three-letter extension. With format 3,
    // "sky.bmp" becomes "sky.png"; "空.bmp" with AscOption 1 becomes "qztex_bk.png".
    const QString base =
        AscOption != 0 && !ascii ? QStringLiteral("qztex_bk") : name.left(name.size() - 4);
    const QString target =
        withSlash(texpath) + base + QLatin1String(kTextureExtensions[VrmlTextureFormat]);
    if (VrmlTextureFormat == 1) {
        // The bytes as they are; the target is replaced only by a whole copy.
        const QByteArray bytes = fileBytes(image);
        return !bytes.isEmpty() && replaceUserFile(target, bytes);
    }
    // The converters write the target themselves: they get a name of their own beside it.
    const QString work =
        withSlash(texpath) + QStringLiteral(".~qzbk.") + QFileInfo(target).suffix();
    // A leftover from an earlier run would pass the existence and size tests below, so it goes
    // first.
    QFile::remove(work);
    const bool converted = convertImageFile(VrmlTextureFormat, image, work);
    // The converter's own result is not enough: the file must also exist and hold data before it
    // may replace the target.
    if (!converted || !QFileInfo(work).isFile() || QFileInfo(work).size() == 0) {
        QFile::remove(work);
        return false;
    }
    if (!replaceUserFileWith(target, work)) {
        QFile::remove(work);
        return false;
    }
    return true;
}

void WriteVRMLMenu_Click() {
    Mdl_DeselectAll();
    WrlChoices choices;
    choices.textures = choices.sounds = choices.scripts = 1;
    // The same choices object goes back into the dialog after a refused overwrite, so the path and
    // options chosen so far are handed in again.
    for (;;) {
        if (Etc_FileForm::WrlFileInput(choices) != 1) {
            Qvb_ApplyUiState(InteractionMode);
            return;
        }
        if (mayReplaceFile(choices.path))
            break;
    }
    const QString worldFolder = folderOf(choices.path);
    // Codes 2 and 3 put files outside the world, beside it or in a named folder; 0 and 1 need no
    // copying, and then no list files are made either.
    const bool anyCopy = choices.textures >= 2 || choices.sounds >= 2 || choices.scripts >= 2;
    std::vector<QString> madeFolders;
    // A companion folder is made where the world needs it; one that it left empty goes again.
    auto makeFolder = [&madeFolders](const QString& folder) {
        // Only folders created here are remembered, so one that existed before is left alone even
        // if empty. When two kinds share a folder, the second call finds it present and does not
        // record it twice.
        if (!QFileInfo(folder).isDir() && QDir().mkpath(folder))
            madeFolders.push_back(folder);
    };
    if (anyCopy) {
        const QString textureList = tempFile("texlist.txt");
        const QString soundList = tempFile("soundlist.txt");
        EngineString textures(textureList), sounds(soundList);
        // The engine fills both lists here, so this must come before the copy steps that read
        // them. The scripts are not listed; copyScripts finds them by pattern.
        Qvi_GetUsingFileListForVRML(CurrentLayerPart, textures.ref(), sounds.ref(),
                                    choices.ascOption);
        if (choices.textures >= 2) {
            makeFolder(choices.textureFolder);
            const bool listed =
                Qvb_CopyTexturesForVRML(choices.textureFolder, textureList, VrmlTextureFormat) >= 0;
            // Both copies run before either result is tested, so a failed texture list does not
            // stop the background copy and one message covers both.
            const bool background = Mai_CopyBackImage(choices.textureFolder, choices.ascOption);
            if (!listed || !background)
                partialFailure("テクスチャフォルダ：", choices.textureFolder);
        }
        if (choices.sounds >= 2) {
            makeFolder(choices.soundFolder);
            if (Qvb_CopyListedFiles(choices.soundFolder, soundList) < 0)
                partialFailure("効果音フォルダ：", choices.soundFolder);
        }
        if (choices.scripts >= 2) {
            makeFolder(choices.scriptFolder);
            copyScripts(choices.scriptFolder);
        }
        removeQuietly(textureList);
        removeQuietly(soundList);
    }
    // Belongs with the Qvi_DeleteSearchPath call after the save; a return added between them would
    // leave the world's folder on the search path.
    pushSearchPath(worldFolder);
    // Only code 3, a named folder, adds a bit; code 2 adds none. Textures and scripts at 3 with
    // sounds at 1 give 0x6800.
    int32_t flags = 0x4000;
    if (choices.textures == 3)
        flags |= 0x800;
    if (choices.sounds == 3)
        flags |= 0x1000;
    if (choices.scripts == 3)
        flags |= 0x2000;
    // The engine writes the world under a name of its own beside the target and renames it
    // when complete: a failure leaves the old file, and inline files land beside the world.
    EngineString world(choices.path), textureFolder(withSlash(choices.textureFolder)),
        soundFolder(withSlash(choices.soundFolder)), scriptFolder(withSlash(choices.scriptFolder));
    Qvi_SaveVRMLFile(CurrentLayerPart, world.ref(), flags, textureFolder.ref(), soundFolder.ref(),
                     scriptFolder.ref(), VrmlTextureFormat);
    Qvi_DeleteSearchPath(0, 0);
    // This waits until after the save, which may still put files there. rmdir removes only an
    // empty folder, so one with content stays; parents that mkpath created are not recorded and
    // remain.
    for (const QString& folder : madeFolders)
        QDir().rmdir(folder);
    Qvb_ApplyUiState(InteractionMode);
}

// ---- Image ------------------------------------------------------------------------------------

int32_t renderByZBuffer(const QString& renderFile, const QString& bitmap, int32_t width,
                        int32_t height) {
    using Render = int32_t (*)(char* const*, char* const*, int32_t, int32_t, int32_t, int32_t,
                               int32_t, int32_t, char* const*, int32_t);
    // Looked up once, on the first call; a failure is remembered too, and later calls return -1
    // without trying again. The cast is unchecked, so the Render type must match the library's
    // function exactly.
    static const auto render = reinterpret_cast<Render>(
        qvloader::symbol(qvloader::load("Calderin.dll"), "Qvi_SaveImageByZBuffer"));
    if (!render)
        return -1;
    int32_t red = 0, green = 0, blue = 0;
    perspectiveBackground(red, green, blue);
    const QString picture = backgroundPicture();
    EngineString scene(renderFile), output(bitmap), background(picture);
    // The library takes a pointer to a string, so no picture is passed as the address of a null
    // string rather than as a null pointer.
    QvBasicString none = nullptr;
    return render(scene.ref(), output.ref(), width, height, 0, red, green, blue,
                  picture.isEmpty() ? &none : background.ref(), 1);
}

void ImageWriteMenu_Click() {
    Qvb_ShowCommandHelp(QStringLiteral("ImageWrite"));
    ViewAreaHost* host = viewAreaHost();
    if (!Qvb_IsViewShown(3) || !host) {
        showMessageBox(QStringLiteral("パース図が表示されていないので保存できません。"),
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONERROR);
        return;
    }
    // Must come before the redraw, so that the captured view is drawn without axes.
    AxesOff axes;
    Qvb_RedrawView(3);
    // One file serves as the capture, the dialog's preview and the render output, which is why the
    // capture is read into memory before the loop.
    const QString work = tempFile("~tlrimg.tmp");
    const QString renderFile = tempFile("~raytmp.qza");
    Qvb_SaveViewImage(work);
    // The capture stays in memory: a render that fails falls back to it.
    const QByteArray capture = fileBytes(work);
    const QSize area = host->areaSize(3);
    int16_t width = int16_t(area.width()), height = int16_t(area.height());
    QString path;
    for (;;) {
        if (Etc_FileForm::BmpFileInput(path, work, width, height) != 1)
            break;
        // Each round starts again from the capture, so a render from a refused round cannot be
        // saved under a later choice of size.
        QByteArray image = capture;
        // The view's own size needs no render. For a view of 800 by 600, asking for 1280 by 960
        // takes this branch, and so does changing just one side.
        if (width != area.width() || height != area.height()) {
            // A picture an earlier command left must never stand for this render.
            removeQuietly(work);
            EngineString name(renderFile);
            bool rendered = false;
            // Two steps: the engine writes the scene for this size, then the z-buffer library
            // draws it into the work file. The bitmap check rejects a result with the wrong size
            // or depth even when both calls report 0.
            if (Qvi_RaytraceFileOut(CurrentLayerPart, name.ref(), width, height) == 0)
                rendered = renderByZBuffer(renderFile, work, width, height) == 0 &&
                           isBitmapOfSize(work, width, height);
            if (rendered)
                image = fileBytes(work);
            else
                Qvb_SetStatusMessage(QStringLiteral(
                    "指定サイズのイメージを作成できませんでした。画面のイメージを保存します"));
        }
        // Back to the dialog with path, width and height kept; a size other than the view's is
        // rendered again on the next round.
        if (!mayReplaceFile(path))
            continue;
        // An empty image, from a capture or render that could not be read, is reported without
        // touching the target.
        if (image.isEmpty() || !replaceUserFile(path, image))
            showMessageBox(QStringLiteral("「") + path +
                               QStringLiteral("」を保存できませんでした。"),
                           productTitle(), QV_MB_OK | QV_MB_ICONERROR);
        break;
    }
    removeQuietly(work);
}

// ---- Render file ------------------------------------------------------------------------------

QString renderFrontEndPath() {
    // ProgramDir must end in a slash, as the text is simply joined. "/opt/p/lib/app/" gives
    // "/opt/p/bin/glimmoth".
    return QDir::cleanPath(productSettings().ProgramDir() + QStringLiteral("../../bin/glimmoth"));
}

void RaytraceFileMenu_Click(QWidget& window) {
    // Read before RenderOutput is applied, so the end of the command can return to the mode the
    // user was in.
    const int16_t mode = InteractionMode;
    QString path;
    // Replaces a three-letter extension and keeps the dot: "house.qza" proposes "house.qzb". An
    // unsaved scene proposes nothing.
    if (!ScenePath.isEmpty())
        path = ScenePath.left(ScenePath.size() - 3) + QStringLiteral("qzb");
    Qvb_ApplyUiState(UiMode::RenderOutput);
    int16_t start = 0;
    bool chosen = false;
    for (;;) {
        if (Etc_FileForm::RayFileInput(path, start) != 1)
            break;
        if (mayReplaceFile(path)) {
            chosen = true;
            break;
        }
    }
    if (chosen) {
        BusyPointer busy;
        Qvb_SetStatusMessage(
            QStringLiteral("レンダリングファイル出力中．．．しばらくお待ち下さい"));
        ViewAreaHost* host = viewAreaHost();
        const QSize area = host ? host->areaSize(3) : QSize();
        EngineString name(path);
        if (Qvi_RaytraceFileOut(CurrentLayerPart, name.ref(), area.width(), area.height()) == 0) {
            if (start == 0) {
                Qvb_SetStatusMessage(QStringLiteral("レンダリングファイル出力を終了しました"));
            } else {
                Qvb_SetStatusMessage(QStringLiteral("レンダーを起動します"));
                // Taken before minimising, so a maximised window comes back maximised. The call
                // below blocks until the front-end ends, and the window is restored even when it
                // could not be started.
                const Qt::WindowStates state = window.windowState();
                window.showMinimized();
                const bool ran = Qvb_RunProgramAndWait(renderFrontEndPath(), {path});
                window.setWindowState(state);
                window.show();
                Qvb_SetStatusMessage(ran ? QStringLiteral("レンダーを終了しました")
                                         : QStringLiteral("レンダーを起動できませんでした"));
            }
        } else {
            // The engine has said what failed; the export is no longer under way.
            Qvb_SetStatusMessage(QString());
        }
    }
    // Reached after Cancel, failure and success alike; an early return above would leave the
    // window in the RenderOutput state.
    Qvb_ApplyUiState(mode);
    Qvb_RedrawViews();
}

void installExportCommands(CommonHost& window) {
    window.setMenuHandler(QStringLiteral("WriteVRMLMenu"), [](int) { WriteVRMLMenu_Click(); });
    window.setMenuHandler(QStringLiteral("ImageWriteMenu"), [](int) { ImageWriteMenu_Click(); });
    // The handler holds a reference, so the host must outlive its menu handlers. The widget is
    // asked for at each click, not at installation.
    window.setMenuHandler(QStringLiteral("RaytraceFileMenu"),
                          [&window](int) { RaytraceFileMenu_Click(*window.hostWidget()); });
}
