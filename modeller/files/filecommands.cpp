// The File menu's scene commands: new, open, save (overwrite, save as, the current layer),
// reading part files, DXF drawings and scripts into the current layer, the question before a
// scene is replaced, and opening a file by its path. The modeller writes the thumbnail every
// scene file begins with; the engine writes the data behind it.
#include "files/filedialogs.h"

#include "common/commandhelp.h"
#include "common/copyfiles.h"
#include "common/edition.h"
#include "common/enginetext.h"
#include "common/messagebox.h"
#include "common/recentfiles.h"
#include "common/redraw.h"
#include "common/regsettings.h"
#include "common/statuspanels.h"
#include "mainwindow/mainstate.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/menustate.h"
#include "shapes/selection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

QString productTitle() {
    return QString::fromUtf8(currentEdition().productTitle);
}

QString tempFile(const char* name) {
    return TempFolder + QLatin1Char('/') + QLatin1String(name);
}

// Each load or save pushes two folders, the file's own and TempFolder, and popSearchPaths then
// takes both off again. No return may come between the pushes and that call, or the paths would
// stay with the engine.
void pushSearchPath(const QString& folder) {
    EngineString text(QDir::toNativeSeparators(folder));
    Qvi_SetSearchPath(0, 0, text.ref());
}

void popSearchPaths() {
    Qvi_DeleteSearchPath(0, 0);
    Qvi_DeleteSearchPath(0, 0);
}

// The overload with an error code keeps a missing file from throwing. The save relies on this when
// it clears away temporary files that were perhaps not written or have been renamed already.
void removeQuietly(const QString& path) {
    std::error_code error;
    fs::remove(fs::path(path.toStdString()), error);
}

// bfSize of a bitmap file, or a negative code.
int32_t bitmapFileSize(const QString& path, int32_t* width = nullptr, int32_t* height = nullptr) {
    EngineString name(path);
    int32_t w = 0, h = 0, bits = 0, size = 0;
    const int32_t result = Qvi_GetBmpSize(name.ref(), &w, &h, &bits, &size);
    if (width)
        *width = w;
    if (height)
        *height = h;
    // Callers can test the sign alone: an engine result of -5 stays -5, and a positive 3 becomes
    // -1. Success with a size of 0 gives 0, which the save refuses and which openSceneByPath keeps
    // apart from the negative codes.
    return result == 0 ? size : (result < 0 ? result : -1);
}

bool rootHasContent() {
    return Qvi_GetChildPartsNum(0) != 0 || Qvi_GetPartsModelIndex(0) != -1;
}

class BusyPointer {
public:
    // Qt stacks override cursors, so these objects may be nested, and an early return still
    // restores the pointer. Mai_WriteQzFile ends their scopes before the save dialog opens, which
    // would otherwise show the wait cursor.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The factor by which the captured view is reduced for the thumbnail: the longer side over 100,
// rounded half to even.
int thumbnailReduction(int width, int height) {
    // 640 × 480 gives 6.4 and so 6; a side of 250 gives 2.5 and so 2, while 350 gives 3.5 and so
    // 4. Below 150 the result is 0 or 1, which Mai_WriteQzFile takes as small enough already.
    return int(std::nearbyint(double(std::max(width, height)) / 100.0));
}

bool MainWindow::Qvb_SaveViewImage(const QString& path) {
    drawEngineFrame(3);
    const QImage& picture = canvases_[3];
    if (picture.isNull())
        return false;
    return picture.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
}

// ---- New ------------------------------------------------------------------------------------

void MainWindow::Mai_NewFile() {
    // No question is asked here, so unsaved changes have to be settled before the call. The root
    // is hidden for a single redraw, which empties the perspective view, and is shown again at
    // once so that the new scene doesn't start out hidden.
    Qvi_SetPartsDisp(0, 0);
    Qvi_OffAllLights();
    Qvb_RedrawView(3);
    Qvi_SetPartsDisp(0, 1);
    Mai_InitializeMainWindow(1);
    Qvi_ViewInitialize();
    setClippingVolumesFromAreas();
    Qvi_ViewWholePerspective(1, 0, 1);
    Qvi_ViewWholeOrthogonal(1);
    Qvi_TurnLights(0);
    Qvi_OnLight(0);
    Qvb_ApplyUiState(InteractionMode);
    Mai_LayoutViews();
    updateTitle();
}

// ---- The question before the scene is replaced -----------------------------------------------

int16_t MainWindow::Mai_AskSaveChanges() {
    if (!rootHasContent() || SceneModified == 0)
        return 1;
    const int32_t answer =
        showMessageBox(QStringLiteral("ファイルを開く前に、変更を保存しますか？"),
                       QStringLiteral("保存確認"), QV_MB_YESNOCANCEL | QV_MB_ICONWARNING);
    if (answer == QV_IDCANCEL)
        return 0;
    if (answer == QV_IDYES) {
        // The thumbnail is taken from the perspective view, which must be shown for it.
        if (!Qvb_IsViewShown(3))
            SplitMenu_Click(4);
        // Index 1 opens the save dialog even for a scene that already has a file. Leaving that
        // dialog, or a save that fails, gives -1 and stops the calling command, so the unsaved
        // scene is not replaced.
        if (Mai_WriteQzFile(1) == -1)
            return 0;
    }
    return 1;
}

// ---- Loading ---------------------------------------------------------------------------------

int16_t MainWindow::Mai_CheckFileVersion(const QString& path, int32_t offset) {
    // The answer is -1 to go on and 0 to stop, so callers compare with -1. The code -2300 alone
    // brings up the question; any other result goes on, errors included, and the load itself then
    // reports a file it can't read.
    EngineString name(path);
    EngineString header;
    EngineString comment;
    if (Qvi_GetFileComment(name.ref(), offset, header.ref(), comment.ref()) != -2300)
        return -1;
    const int32_t answer = showMessageBox(
        QStringLiteral("このファイルは、より新しいバージョンで作成されています。\n"
                       "新しいバージョンで作成された部分は読み込まれません。\n"
                       "詳しくはホームページか、新しいバージョンのマニュアルをご覧ください。"),
        productTitle(), QV_MB_OKCANCEL | QV_MB_ICONWARNING);
    if (answer == QV_IDOK)
        return -1;
    Qvb_RedrawViews();
    Qvb_SetStatusMessage(QStringLiteral("読み込みを中止しました"));
    return 0;
}

int16_t MainWindow::Mai_LoadSceneFile(const QString& folder, const QString& name, int32_t offset) {
    // The offset is the length of the leading thumbnail, where the scene data begins. The version
    // question comes first, while the present scene is still untouched, so stopping here costs the
    // user nothing.
    if (Mai_CheckFileVersion(folder + name, offset) != -1)
        return 0;
    BusyPointer busy;
    Mdl_DeselectAll();
    Qvb_SetStatusMessage(QStringLiteral("データ読み込み中．．．しばらくお待ち下さい"));
    // From here on the old scene is given up, and no branch below brings it back when the load
    // fails. The root is hidden for one redraw so that the views stand empty during the load.
    Qvi_SetPartsDisp(0, 0);
    Qvi_OffAllLights();
    Qvb_RedrawViews();
    Qvi_SetPartsDisp(0, 1);
    Mai_InitializeMainWindow(1);
    pushSearchPath(folder);
    pushSearchPath(TempFolder);
    // TempFolder is on the search path during the load, so files left there by an earlier scene
    // could be found in place of this one's. It has to be emptied before Qvi_LoadFile.
    Mai_ClearTempFolder();
    EngineString path(folder + name);
    EngineString comment;
    int32_t flags = 0;
    const int32_t result = Qvi_LoadFile(-1, path.ref(), comment.ref(), offset, &flags);
    popSearchPaths();
    if (result < 0) {
        Qvb_RedrawViews();
        Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
        return 0;
    }
    Qvb_ApplyUiState(0);
    ScenePath = QFileInfo(folder + name).absoluteFilePath();
    CurrentFileComment = comment.text();
    CurrentFileFlags = flags;
    SceneModified = 0;
    if (offset > 0)
        Qvb_AddRecentFile(0, ScenePath);
    Qvb_SetStatusMessage(QStringLiteral("読み込みが終了しました"));
    return 1;
}

void MainWindow::Mai_QueryUnloadedTextures() {
    // The images the load did not find are dropped from the shapes; asking for each of them
    // belongs to the texture question form.
    Qvi_ClearUnloadedTexture(0);
}

void MainWindow::afterSceneLoad() {
    BusyPointer busy;
    Mai_QueryUnloadedTextures();
    Qvi_TurnLights(1);
    Mai_LayoutViews();
    viewAtLoad_ = currentSceneView();
    Qvb_ApplyUiState(InteractionMode);
    updateTitle();
}

void MainWindow::OpenMenu_Click() {
    ++openCommandRuns;
    Qvb_ShowCommandHelp(QStringLiteral("Open"));
    if (Mai_AskSaveChanges() != 1)
        return;
    QString folder, name;
    int32_t size = 0;
    // With both numbers 0 the browser is modal and answers 1 for a chosen file. The size it hands
    // back is that of the file's thumbnail and serves as the offset of the scene data.
    if (FileSelectForm::QzmFileSelect(this, 0, 0, folder, name, size) != 1)
        return;
    if (Mai_LoadSceneFile(folder, name, size) != 1)
        return;
    afterSceneLoad();
    Qvb_RedrawViews();
}

// The file exists and can be read (Mai_OpenNamedFile has looked).
void MainWindow::openSceneByPath(const QString& file, int16_t autosave) {
    if (Mai_AskSaveChanges() != 1)
        return;
    // Autosave files are written without a thumbnail; one that has one anyway is read behind it.
    int32_t offset = bitmapFileSize(file);
    // A 24-bit thumbnail of 100 × 100 takes 54 + 300 × 100 = 30054 bytes, so the scene is read
    // from byte 30054. An autosave file without a bitmap is read from 0. For other files a
    // negative code ends the command before the present scene is touched.
    if (offset <= 0 && autosave == 1)
        offset = 0;
    if (offset < 0) {
        Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
        return;
    }
    const QFileInfo info(file);
    if (Mai_LoadSceneFile(info.absolutePath() + QLatin1Char('/'), info.fileName(), offset) != 1)
        return;
    afterSceneLoad();
    // A recovered scene has no file: the next save asks for a name.
    if (autosave == 1) {
        ScenePath.clear();
        updateTitle();
    }
    update();
}

// ---- Saving ----------------------------------------------------------------------------------

int16_t MainWindow::Mai_WriteQzFile(int16_t index) {
    const QString title = productTitle();
    // Index 0 overwrites the open file, 1 saves under a chosen name and 2 saves the current layer;
    // the answer is 0 or -1. Write protection of the open file is tested before any work, that of
    // a name from the dialog in saveBehindThumbnail.
    if (index == 0 && !ScenePath.isEmpty() && QFileInfo(ScenePath).isFile() &&
        !QFileInfo(ScenePath).isWritable()) {
        showMessageBox(QStringLiteral("「") + ScenePath +
                           QStringLiteral("」は、\n読み取り専用ファイルのため、上書き保存ができません。"),
                       title, QV_MB_OK | QV_MB_ICONWARNING);
        return -1;
    }
    if (ScreenBitsPerPixel != 0 && ScreenBitsPerPixel <= 15) {
        showMessageBox(QStringLiteral("２５６色モードでは、ファイルの保存ができません。"), title,
                       QV_MB_OK | QV_MB_ICONWARNING);
        return -1;
    }
    if (!Qvb_IsViewShown(3)) {
        showMessageBox(QStringLiteral("パース図が表示されていないので保存できません。"),
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONSTOP);
        return -1;
    }
    const QString capture = tempFile("~tlrimg.tmp");
    const QString thumbnail = tempFile("~tlrsave.tmp");
    int16_t result = -1;
    {
        BusyPointer busy;
        Mdl_DeselectAll();
        // saveBehindThumbnail writes whatever CurrentLayerPart names. Were it left at 7 for a save
        // of the whole scene, just part 7 would reach the file, so it goes back to the root, in
        // the engine too. Index 2 keeps it, that layer being what is to be saved.
        if (index != 2 && CurrentLayerPart != 0) {
            CurrentLayerPart = 0;
            Qvi_SetCurrentParts(0);
        }
    }
    const bool written = [&] {
        BusyPointer busy;
        removeQuietly(thumbnail);
        int32_t w = 0, h = 0;
        if (!Qvb_SaveViewImage(capture) || bitmapFileSize(capture, &w, &h) <= 0)
            return false;
        const int n = thumbnailReduction(w, h);
        // A factor of 0 or 1 leaves nothing to reduce, so the capture itself becomes the
        // thumbnail. Both names lie in TempFolder, so a rename is enough.
        if (n < 2) {
            std::error_code error;
            fs::rename(capture.toStdString(), thumbnail.toStdString(), error);
            return !error;
        }
        EngineString source(capture), target(thumbnail);
        return Qvi_ThinningBMP(source.ref(), target.ref(), uint16_t(n)) == 0;
    }();
    if (written)
        result = saveBehindThumbnail(index, thumbnail);
    else
        showMessageBox(QStringLiteral("サムネイル画像を作成できませんでした。"),
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONSTOP);
    // These steps also run after a cancelled or failed save, because the selection and perhaps the
    // layer have changed by then. The capture may be gone through the rename, which removeQuietly
    // tolerates.
    removeQuietly(capture);
    removeQuietly(thumbnail);
    Qvb_ApplyUiState(InteractionMode);
    Qvb_RedrawViews();
    updateTitle();
    return result;
}

// The choices (by the dialog, or those of the open file for an overwrite), then the thumbnail
// copied beside the destination, the engine's data written behind it and the whole renamed over
// the destination: the old file stays whole until the new one is complete, and on the same
// file system as its replacement.
int16_t MainWindow::saveBehindThumbnail(int16_t index, const QString& thumbnail) {
    const QString title = productTitle();
    SaveChoices choices;
    if (index == 0 && !ScenePath.isEmpty()) {
        Qvb_ShowCommandHelp(QStringLiteral("OverWrite"));
        choices.path = ScenePath;
        choices.comment = CurrentFileComment;
        // The bits are laid out as in the flags put together below: 19 gives textures 1 and sounds
        // 1, 18 gives 0 and 1. Neither can reach 2, from which copyUsedFiles acts, so an overwrite
        // copies no files.
        choices.textures = int16_t(CurrentFileFlags & 1);
        choices.sounds = int16_t((CurrentFileFlags >> 1) & 1);
        choices.format = SaveFormat;
    } else {
        Qvb_ShowCommandHelp(index == 1 ? QStringLiteral("Write") : QStringLiteral("PartsWrite"));
        if (index == 1) {
            choices.path = ScenePath;
            choices.comment = CurrentFileComment;
        }
        choices.format = SaveFormat;
        // A write-protected file, or No to the overwrite question, shows the dialog again with the
        // choices made so far. Cancelling it leaves SaveFormat as it was.
        for (;;) {
            if (Etc_FileForm::QzFileInput(this, thumbnail, choices) != 1)
                return -1;
            const QFileInfo chosen(choices.path);
            if (!chosen.exists())
                break;
            if (!chosen.isWritable()) {
                showMessageBox(QStringLiteral("「") + choices.path +
                                   QStringLiteral("」は、\n読み取り専用ファイルのため保存ができません。"),
                               title, QV_MB_OK | QV_MB_ICONWARNING);
                continue;
            }
            if (showMessageBox(QStringLiteral("同名ファイルが存在します。上書きしますか？"),
                               QStringLiteral("確認"),
                               QV_MB_YESNO | QV_MB_ICONWARNING | QV_MB_DEFBUTTON2) == QV_IDYES)
                break;
        }
        SaveFormat = choices.format;
    }
    BusyPointer busy;
    const QFileInfo destination(choices.path);
    const QString folder = destination.absolutePath();
    // Copying comes before the scene is written because it also changes the texture and sound
    // names in the scene, and the saved file has to hold the new ones.
    if (!copyUsedFiles(choices, folder))
        return -1;
    pushSearchPath(folder);
    pushSearchPath(TempFolder);
    const int32_t offset = bitmapFileSize(thumbnail);
    // Textures 1, sounds 0 and format 8 make 1 + 0 + 16 = 17. A copy choice of 2 or more leaves
    // its bit at 0, as those files lie outside the scene file.
    const int32_t flags = (choices.textures == 1 ? 1 : 0) + (choices.sounds == 1 ? 2 : 0) +
                          (SaveFormat <= 8 ? 16 : 0);
    const QString partial =
        folder + QStringLiteral("/.") + destination.fileName() + QStringLiteral(".~tlrsave");
    std::error_code error;
    fs::copy_file(thumbnail.toStdString(), partial.toStdString(),
                  fs::copy_options::overwrite_existing, error);
    int32_t saved = -1;
    if (!error && offset > 0) {
        EngineString name(partial), comment(choices.comment);
        saved = Qvi_SaveFile(CurrentLayerPart, name.ref(), comment.ref(), offset, flags);
    }
    popSearchPaths();
    if (saved == 0) {
        fs::rename(partial.toStdString(), destination.absoluteFilePath().toStdString(), error);
        if (error)
            saved = -1;
    }
    // A failed copy, a failed engine write and a failed rename all end here. In none of these
    // cases has the destination been replaced, so removing the partial file is all there is to
    // undo on disk.
    if (saved != 0) {
        removeQuietly(partial);
        showMessageBox(QStringLiteral("「") + choices.path +
                           QStringLiteral("」を保存できませんでした。"),
                       title, QV_MB_OK | QV_MB_ICONSTOP);
        return -1;
    }
    // Saving one layer leaves the scene's own path, comment and modified mark alone, since the
    // scene as a whole has not been written.
    if (index != 2) {
        ScenePath = destination.absoluteFilePath();
        CurrentFileComment = choices.comment;
        CurrentFileFlags = flags;
        SceneModified = 0;
    }
    Qvb_AddRecentFile(0, destination.absoluteFilePath());
    return 0;
}

// Textures and sounds copied beside the file or into the named folder, the scene's names then
// pointing there; false (with the message) when a copy failed.
bool MainWindow::copyUsedFiles(const SaveChoices& choices, const QString& fileFolder) {
    // Choices 0 and 1 need no copying. 2 means beside the saved file, and a higher value the
    // folder named in the choices, or again the file's folder when that name is empty.
    const bool textures = choices.textures >= 2, sounds = choices.sounds >= 2;
    if (!textures && !sounds)
        return true;
    const QString texList = tempFile("texlist.txt"), soundList = tempFile("soundlist.txt");
    EngineString texName(texList), soundName(soundList);
    bool ok = Qvi_GetUsingFileList(CurrentLayerPart, texName.ref(), soundName.ref()) == 0;
    for (int kind = 0; ok && kind < 2; ++kind) {
        const int16_t choice = kind == 0 ? choices.textures : choices.sounds;
        if (choice < 2)
            continue;
        QString folder = choice == 2 ? fileFolder
                                     : (kind == 0 ? choices.textureFolder : choices.soundFolder);
        if (folder.isEmpty())
            folder = fileFolder;
        QDir().mkpath(folder);
        if (Qvb_CopyListedFiles(folder, kind == 0 ? texList : soundList) < 0) {
            ok = false;
            break;
        }
        // The scene's names change after the files of that kind have been copied, so they point to
        // files that are there. The engine gets the folder with a separator at its end, as in
        // /work/tex/.
        EngineString target(QDir::toNativeSeparators(folder) + QDir::separator());
        if (kind == 0)
            Qvi_ChangeTexturePath(CurrentLayerPart, target.ref());
        else
            Qvi_ChangeSoundPath(CurrentLayerPart, target.ref());
    }
    removeQuietly(texList);
    removeQuietly(soundList);
    if (!ok)
        showMessageBox(QStringLiteral("書き込みができません。書き込み禁止になっていないか、\n"
                                      "ディスクが一杯でないか確認してください。"),
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONSTOP);
    return ok;
}

// ---- Reading into the current layer ------------------------------------------------------------

void MainWindow::ReadQzMenu_Click() {
    Qvb_ShowCommandHelp(QStringLiteral("Readqz"));
    QString folder, name;
    int32_t size = 0;
    // The two 1s ask for the modeless browser, which answers 2 at once. Nothing is read here then;
    // the read follows later from the browser itself.
    if (FileSelectForm::QzmFileSelect(this, 1, 1, folder, name, size) == 1)
        Mai_ReadQzFile(folder, name, size);
}

void MainWindow::Mai_ReadQzFile(const QString& folder, const QString& name, int32_t offset) {
    if (Mai_CheckFileVersion(folder + name, offset) != -1) {
        Qvb_ApplyUiState(1);
        return;
    }
    int32_t part = -1;
    {
        BusyPointer busy;
        Qvb_SetStatusMessage(QStringLiteral("データ読み込み中．．．しばらくお待ち下さい"));
        pushSearchPath(folder);
        pushSearchPath(TempFolder);
        EngineString path(folder + name), comment;
        int32_t flags = 0;
        part = Qvi_LoadFile(CurrentLayerPart, path.ref(), comment.ref(), offset, &flags);
        popSearchPaths();
    }
    // The load answers with the number of the new part, or with a negative code. Nothing was
    // cleared beforehand, so after a failure a redraw is enough. ScenePath stays untouched
    // throughout: the open scene keeps its file.
    if (part < 0) {
        Qvb_RedrawViews();
        Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
        return;
    }
    Mdl_DeselectAll();
    selectNewPart(part);
    Vector3 location{}, rotation{}, size{};
    Qvi_GetPartsOffset(part, &location, &rotation, &size);
    // The base plane from the settings shifts the new part: a location x of 10 with a BasePlaneX
    // of 2.5 becomes 12.5. Rotation and size go back as they were read.
    Vector3 base{};
    {
        RegKeyHandle environment("Environment");
        QString x, y, z;
        getRegText(environment.handle(), "BasePlaneX", x, QStringLiteral("0.0"), true);
        getRegText(environment.handle(), "BasePlaneY", y, QStringLiteral("0.0"), true);
        getRegText(environment.handle(), "BasePlaneZ", z, QStringLiteral("0.0"), true);
        base = {float(leadingNumber(x)), float(leadingNumber(y)), float(leadingNumber(z))};
    }
    location.x += base.x;
    location.y += base.y;
    location.z += base.z;
    Qvi_SetPartsOffset(part, &location, &rotation, &size);
    EngineString partName;
    Qvi_GetPartsName(part, partName.ref());
    // A part that arrives under the root's name takes the name of its file, so that it can be told
    // from the scene's own root: house.qzm gives house. Four characters are cut for the dot and
    // the extension.
    if (partName.text() == QStringLiteral("ルート")) {
        EngineString newName(name.left(std::max(0, int(name.size()) - 4)));
        Qvi_SetPartsName(part, newName.ref());
    }
    SceneModified = 1;
    Qvb_ApplyUiState(2);
    Mai_QueryUnloadedTextures();
    Qvb_RedrawViewsMarked();
    updateTitle();
    Qvb_SetStatusMessage(QStringLiteral("読み込みが終了しました"));
}

void MainWindow::selectNewPart(int32_t part) {
    SelectionState.parts = part;
    Qvi_SelectParts(part);
    Qvb_ApplyPartHandles(part);
}

void MainWindow::ReadDxfMenu_Click() {
    Qvb_ShowCommandHelp(QStringLiteral("ReadDxf"));
    QString path;
    int16_t switches[3] = {1, 1, 1};
    int16_t unit = 0;
    if (Etc_FileForm::DxfFileSelect(this, path, switches, unit) != 1)
        return;
    BusyPointer busy;
    Qvb_SetStatusMessage(QStringLiteral("データ読み込み中．．．しばらくお待ち下さい"));
    Mdl_DeselectAll();
    EngineString name(path);
    const int32_t part =
        Qvi_DXFRead(name.ref(), switches[0], switches[1], switches[2], unit, CurrentLayerPart);
    if (part < 0) {
        Qvb_RedrawViews();
        Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
        return;
    }
    selectNewPart(part);
    Vector3 centre{}, low{}, high{}, location{}, rotation{}, size{};
    Qvi_GetTheCenter(&centre);
    Qvi_GetPartsBoundary(part, 0, &low);
    Qvi_GetPartsBoundary(part, 1, &high);
    Qvi_GetPartsOffset(part, &location, &rotation, &size);
    // The part is moved until the middle of its box lies on the centre: with a centre x of 3 and a
    // box from 0 to 10, x becomes 3 - 5 = -2. The location read above is replaced, not added to.
    location = {centre.x - (low.x + high.x) / 2, centre.y - (low.y + high.y) / 2,
                centre.z - (low.z + high.z) / 2};
    Qvi_SetPartsOffset(part, &location, &rotation, &size);
    SceneModified = 1;
    Qvb_ApplyUiState(2);
    Qvb_RedrawViews();
    updateTitle();
    Qvb_SetStatusMessage(QStringLiteral("読み込みが終了しました"));
}

void MainWindow::OpenScriptMenu_Click() {
    QString path;
    if (Etc_FileForm::QzsFileSelect(this, path) != 1)
        return;
    EngineString name(path);
    Qvi_LoadScript(0, name.ref(), 0);
    SceneModified = 1;
    Qvb_ApplyUiState(InteractionMode);
    Qvb_RedrawViews();
    updateTitle();
}

void MainWindow::installFileCommands() {
    // Handlers are stored under their menu names and receive a row number. For WriteMenu that is
    // the index Mai_WriteQzFile expects; for the two file lists it picks the remembered path.
    auto on = [this](const char* name, std::function<void(int)> handler) {
        handlers_.insert(QString::fromLatin1(name), std::move(handler));
    };
    on("WriteMenu", [this](int index) { Mai_WriteQzFile(int16_t(index)); });
    on("ReadQzMenu", [this](int) { ReadQzMenu_Click(); });
    on("ReadDxfMenu", [this](int) { ReadDxfMenu_Click(); });
    on("OpenScriptMenu", [this](int) { OpenScriptMenu_Click(); });
    on("OpenFileName", [this](int index) {
        Mai_OpenNamedFile(recentFilePath("OpenFile", index), 0);
    });
    on("AutoSaveFile", [this](int index) {
        Mai_OpenNamedFile(recentFilePath("AutoSaveFile", index), 1);
    });
    on("InitModeSelectMenu", [this](int index) { InitModeSelectMenu_Click(int16_t(index)); });
}

// The New mode chosen in an earlier run, and the recent files of the File menu.
void MainWindow::Mai_LoadFileSettings() {
    RegKeyHandle environment("Environment");
    // Without a stored value WizardMenuShow stays as it is, and a stored number other than 0
    // counts as 1. The check marks are set in either case, so the menu agrees with the variable.
    if (environment.handle() != 0 && hasRegValue(environment.handle(), "WizardMenuShow")) {
        int32_t mode = 0;
        Qvb_GetRegLong(environment.handle(), "WizardMenuShow", mode, 0);
        WizardMenuShow = mode == 0 ? 0 : 1;
    }
    setItemChecked("InitModeSelectMenu", 0, WizardMenuShow == 0);
    setItemChecked("InitModeSelectMenu", 1, WizardMenuShow == 1);
    Qvb_FillRecentFiles();
}

void MainWindow::InitModeSelectMenu_Click(int16_t mode) {
    WizardMenuShow = mode == 0 ? 0 : 1;
    setItemChecked("InitModeSelectMenu", 0, WizardMenuShow == 0);
    setItemChecked("InitModeSelectMenu", 1, WizardMenuShow == 1);
    RegKeyHandle environment("Environment");
    EngineString name{std::string_view("WizardMenuShow")};
    Qvi_RegSetValueLong(environment.handle(), name.ref(), WizardMenuShow);
}
