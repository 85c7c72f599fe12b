// The file commands of this area: saving the scene or the current layer (the checks, the
// perspective thumbnail, the save dialog, the copies of textures and sounds, the scene written
// behind the thumbnail and placed atomically), the recent-file and autosave entries of the File
// menu, and the Help menu's manual and version commands.
#include "mainwindow.h"

#include "common/mainstate.h"
#include "common/menustate.h"

#include "common/commandhelp.h"
#include "common/filecopies.h"
#include "common/messagebox.h"
#include "common/recentfiles.h"
#include "common/redraw.h"
#include "common/runrecords.h"
#include "common/statuspanels.h"
#include "common/toolbarlayouts.h"
#include "common/versioninfo.h"
#include "common/viewcapture.h"
#include "files/etcfileform.h"
#include "files/filehelpers.h"
#include "parts/layerlist.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"
#include "shapes/selection.h"

#include "paths/paths.h"
#include "runtime/runtime.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A picture for the head of the file when the view cannot be captured: the scene still needs
// a readable bitmap in front of it.
bool writeBlankThumbnail(const QString& path) {
    QImage blank(8, 8, QImage::Format_RGB888);
    blank.fill(Qt::white);
    return blank.save(path, "BMP");
}

QString systemErrorText(int code) {
    return QString::fromLocal8Bit(std::error_code(code, std::system_category()).message());
}

// The file and why it cannot be opened as the flags ask, for the message of a failed save: the
// system's text of the error met, or the file alone when it opens after all.
QString fileProblem(const QString& path, int flags) {
    const QString named = QDir::toNativeSeparators(path);
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return named + QLatin1Char('\n') + systemErrorText(errno);
    ::close(fd);
    return named;
}

// What a chosen name that is a symbolic link leaves the save to do. A link that the kernel would
// not follow for the user (another user's link in /tmp, a loop) is refused; one that leads to no
// file yet, or that another user made, is asked about with the file it would write, since the
// user cannot see where it leads and a question about the name alone would hide it.
enum class LinkAnswer { AsItsTarget, Confirmed, ChooseAgain };

LinkAnswer askAboutLink(const QString& chosen, const QString& title) {
    const QFileInfo info(chosen);
    if (!info.isSymLink())
        return LinkAnswer::AsItsTarget;
    const qvpath::LinkEnd end =
        qvpath::followLinks(QFile::encodeName(info.absoluteFilePath()).toStdString());
    if (end.path.empty()) {
        showMessageBox(QStringLiteral("「") + chosen +
                           QStringLiteral("」は、\nたどれないリンクのため保存ができません。\n") +
                           systemErrorText(end.error),
                       title, QV_MB_OK | QV_MB_ICONWARNING);
        return LinkAnswer::ChooseAgain;
    }
    if (end.targetExists && !end.othersLink)
        return LinkAnswer::AsItsTarget;
    const QString target = QDir::toNativeSeparators(QFile::decodeName(end.path.c_str()));
    const QString question =
        end.targetExists ? QStringLiteral("「%1」は、ほかのユーザーが作った「%2」へのリンクです。\n"
                                          "リンク先のファイルに上書きしますか？")
                         : QStringLiteral("「%1」は、まだない「%2」へのリンクです。\n"
                                          "リンク先に新しく保存しますか？");
    return showMessageBox(question.arg(chosen, target), QStringLiteral("確認"),
                          QV_MB_YESNO | QV_MB_ICONWARNING | QV_MB_DEFBUTTON2) == QV_IDYES
               ? LinkAnswer::Confirmed
               : LinkAnswer::ChooseAgain;
}

// The perspective view captured into the capture file, reduced into the thumbnail file and read
// back; empty when done, else the file that could not be written or read and why.
QString makeThumbnail(const QString& capture, SavedThumbnail& thumbnail) {
    if (capture.isEmpty() || thumbnail.path.isEmpty()) {
        const std::string problem = qvruntime::programFolderProblem();
        return QStringLiteral("作業用の一時フォルダを作成できませんでした。") +
               (problem.empty() ? QString() : QLatin1Char('\n') + fromEngineText(problem));
    }
    removeQuietly(thumbnail.path);
    if (!Qvb_SaveViewImage(capture) && !writeBlankThumbnail(capture))
        return fileProblem(capture, O_WRONLY | O_CREAT);
    int32_t w = 0, h = 0;
    if (bitmapFileSize(capture, &w, &h) <= 0)
        return fileProblem(capture, O_RDONLY);
    const int n = thumbnailReduction(w, h);
    if (n < 2) {
        std::error_code error;
        fs::rename(QFile::encodeName(capture).toStdString(),
                   QFile::encodeName(thumbnail.path).toStdString(), error);
        if (error)
            return QDir::toNativeSeparators(thumbnail.path) + QLatin1Char('\n') +
                   systemErrorText(error.value());
    } else {
        EngineString source(capture), target(thumbnail.path);
        if (Qvi_ThinningBMP(source.ref(), target.ref(), uint16_t(n)) != 0)
            return fileProblem(thumbnail.path, O_WRONLY | O_CREAT);
    }
    thumbnail.offset = bitmapFileSize(thumbnail.path);
    QFile file(thumbnail.path);
    if (thumbnail.offset <= 0 || !file.open(QIODevice::ReadOnly))
        return fileProblem(thumbnail.path, O_RDONLY);
    thumbnail.head = file.readAll();
    return thumbnail.head.isEmpty() ? fileProblem(thumbnail.path, O_RDONLY) : QString();
}

// The file of the help folder with that name, its case not counting; empty when none.
QString helpFile(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return {};
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return {};
}

// The shell's "open": the desktop's opener of the file's kind, then of the fall-back file (none
// when empty) when the first reports failure. The opener may run the viewer itself until the
// viewer ends, so both are tried by a shell of their own and the program goes on at once.
void openWithDesktop(const QString& path, const QString& fallback = {}) {
    static const QString inTurn =
        QStringLiteral("xdg-open \"$1\" || { [ -z \"$2\" ] || xdg-open \"$2\"; }");
    QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), inTurn,
                                                        QStringLiteral("manual"), path, fallback});
}

} // namespace

int16_t MainWindow::Mai_WriteQzFile(int16_t index) {
    const QString title = productTitle();
    if (index == 0 && !ScenePath.isEmpty() && QFileInfo(ScenePath).isFile() &&
        !QFileInfo(ScenePath).isWritable()) {
        showMessageBox(
            QStringLiteral("「") + ScenePath +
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
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONERROR);
        return -1;
    }
    const QString capture = tempFile("~tlrimg.tmp");
    SavedThumbnail thumbnail{tempFile("~tlrsave.tmp"), {}, 0};
    int16_t result = -1;
    {
        BusyPointer busy;
        Mdl_DeselectAll();
        if (index != 2 && CurrentLayerPart != 0) {
            CurrentLayerPart = 0;
            Qvi_SetCurrentParts(0);
            Qvb_SelectLayerCombo(0);
        }
    }
    const QString problem = [&] {
        BusyPointer busy;
        return makeThumbnail(capture, thumbnail);
    }();
    if (problem.isEmpty())
        result = saveBehindThumbnail(index, thumbnail);
    else
        showMessageBox(QStringLiteral("サムネイル画像を作成できませんでした。\n") + problem,
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONERROR);
    removeQuietly(capture);
    removeQuietly(thumbnail.path);
    Qvb_ApplyUiState(InteractionMode);
    Qvb_RedrawViews();
    updateTitle();
    return result;
}

// The choices (by the dialog, or those of the open file for an overwrite), then the thumbnail
// copied beside the destination, the engine's data written behind it and the whole renamed over
// the destination: the old file stays whole until the new one is complete, and on the same
// file system as its replacement.
int16_t MainWindow::saveBehindThumbnail(int16_t index, const SavedThumbnail& thumbnail) {
    const QString title = productTitle();
    SaveChoices choices;
    if (index == 0 && !ScenePath.isEmpty()) {
        Qvb_ShowCommandHelp(QStringLiteral("OverWrite"));
        choices.path = ScenePath;
        choices.comment = CurrentFileComment;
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
        for (;;) {
            if (Etc_FileForm::QzFileInput(thumbnail.path, choices) != 1)
                return -1;
            const QFileInfo chosen(choices.path);
            const LinkAnswer link = askAboutLink(choices.path, title);
            if (link == LinkAnswer::ChooseAgain)
                continue;
            if (!chosen.exists())
                break;
            if (!chosen.isWritable()) {
                showMessageBox(
                    QStringLiteral("「") + choices.path +
                        QStringLiteral("」は、\n読み取り専用ファイルのため保存ができません。"),
                    title, QV_MB_OK | QV_MB_ICONWARNING);
                continue;
            }
            if (link == LinkAnswer::Confirmed) // already asked with the file it replaces
                break;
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
    if (!copyUsedFiles(choices, folder)) {
        Qvb_SetStatusMessage(QString()); // the help said the file was saved
        return -1;
    }
    // Something may have taken the temporary folder away while the dialog was open.
    makeProgramTempFolder();
    pushSearchPath(folder);
    pushSearchPath(TempFolder);
    const int32_t offset = thumbnail.offset;
    const int32_t flags = (choices.textures == 1 ? 1 : 0) + (choices.sounds == 1 ? 2 : 0) +
                          (SaveFormat <= 8 ? 16 : 0);
    // The thumbnail starts the replacement of the file the name leads to; the engine writes the
    // scene behind it, and the whole replaces that file only when complete.
    qvpath::ReplacingFile replacement(
        QFile::encodeName(destination.absoluteFilePath()).toStdString());
    const QByteArray& head = thumbnail.head;
    int32_t saved = -1;
    if (replacement.isOpen() && offset > 0 && !head.isEmpty() &&
        replacement.write(head.constData(), std::size_t(head.size())) && replacement.close()) {
        EngineString name(QFile::decodeName(replacement.temporary().c_str())),
            comment(choices.comment);
        saved = Qvi_SaveFile(CurrentLayerPart, name.ref(), comment.ref(), offset, flags);
    }
    popSearchPaths();
    if (saved == 0 && !replacement.commit())
        saved = -1;
    if (saved != 0) {
        replacement.abandon();
        // The command's help said the file was saved; beside the error it says nothing.
        Qvb_SetStatusMessage(QString());
        showMessageBox(QStringLiteral("「") + choices.path +
                           QStringLiteral("」を保存できませんでした。"),
                       title, QV_MB_OK | QV_MB_ICONERROR);
        return -1;
    }
    if (index != 2) {
        ScenePath = destination.absoluteFilePath();
        CurrentFileComment = choices.comment;
        CurrentFileFlags = flags;
        SceneModified = 0;
        // A scene recovered from an autosave is now in the user's file.
        modellerRun().settleRecovery();
    }
    Qvb_AddRecentFile(0, destination.absoluteFilePath());
    Qvb_AddRecentFile(1, destination.absoluteFilePath());
    Qvb_FillRecentFiles();
    return 0;
}

// Textures and sounds copied beside the file or into the named folder, the scene's names then
// pointing there; false (with the message) when a copy failed.
bool MainWindow::copyUsedFiles(const SaveChoices& choices, const QString& fileFolder) {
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
        QString folder =
            choice == 2 ? fileFolder : (kind == 0 ? choices.textureFolder : choices.soundFolder);
        if (folder.isEmpty())
            folder = fileFolder;
        QDir().mkpath(folder);
        if (Qvb_CopyListedFiles(folder, kind == 0 ? texList : soundList) < 0) {
            ok = false;
            break;
        }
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
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONERROR);
    return ok;
}

void MainWindow::HelpKeywordMenu_Click() {
    const QString folder = productSettings().HelpDir();
    const QString reference = helpFile(folder, QStringLiteral("REFERENCE.PDF"));
    const QString pages = helpFile(folder, QStringLiteral("index.htm"));
    if (!reference.isEmpty())
        openWithDesktop(reference, pages);
    else if (!pages.isEmpty())
        openWithDesktop(pages);
}

void MainWindow::VersionInfoMenu_Click() {
    VersionInfo window(this);
    window.exec();
}

void MainWindow::installFileCommandHandlers() {
    handlers_.insert(QStringLiteral("OpenFileName"), [this](int index) {
        const QAction* entry = item(QStringLiteral("OpenFileName"), index);
        if (entry && !entry->data().toString().isEmpty())
            Mai_OpenNamedFile(entry->data().toString(), 0);
    });
    handlers_.insert(QStringLiteral("AutoSaveFile"), [this](int index) {
        const QAction* entry = item(QStringLiteral("AutoSaveFile"), index);
        if (entry && !entry->data().toString().isEmpty())
            Mai_OpenNamedFile(entry->data().toString(), 1);
    });
    handlers_.insert(QStringLiteral("ToolbarSetMenu"), [](int) {
        Qvb_CustomizeToolbar();
        Qvb_ApplyUiState(InteractionMode);
    });
    handlers_.insert(QStringLiteral("HelpKeywordMenu"), [this](int) { HelpKeywordMenu_Click(); });
    handlers_.insert(QStringLiteral("VersionInfoMenu"), [this](int) { VersionInfoMenu_Click(); });
}
