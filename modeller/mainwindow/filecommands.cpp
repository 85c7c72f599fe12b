// The file commands of this area: Save As in its least form (the save dialog, the perspective
// thumbnail, the scene behind it), the recent-file and autosave entries of the File menu, and
// the Help menu's manual and version commands.
#include "mainwindow.h"

#include "mainstate.h"
#include "menustate.h"

#include "common/enginetext.h"
#include "common/etcfileform.h"
#include "common/qvregistclass.h"
#include "common/recentfiles.h"
#include "common/regsettings.h"
#include "common/toolbarlayouts.h"
#include "common/versioninfo.h"
#include "common/viewcapture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <filesystem>
#include <system_error>

namespace {

// A picture for the head of the file when the view cannot be captured: the scene still needs
// a readable bitmap in front of it.
bool writeBlankThumbnail(const QString& path) {
    QImage blank(8, 8, QImage::Format_RGB888);
    blank.fill(Qt::white);
    return blank.save(path, "BMP");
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

// The shell's "open": the desktop's opener of the file's kind; false when it reports failure.
bool openWithDesktop(const QString& path) {
    return QProcess::execute(QStringLiteral("xdg-open"), {path}) == 0;
}

} // namespace

int16_t MainWindow::Mai_WriteQzFile(int16_t index) {
    if (ScreenBitsPerPixel != 0 && ScreenBitsPerPixel < 16)
        return -1;
    QString target = ScenePath;
    if (index != 0 || target.isEmpty()) {
        if (!Qvb_AskFileName(target, QStringLiteral("名前を付けて保存"), ScenePath))
            return -1;
    }
    target = QFileInfo(target).absoluteFilePath();
    // The thumbnail and the scene go to a name of their own first; the file of that name is
    // replaced only by a complete save.
    const QString partial = target + QStringLiteral(".~qz");
    QFile::remove(partial);
    if (!Qvb_SaveViewImage(partial) && !writeBlankThumbnail(partial))
        return -1;
    EngineString name(partial);
    EngineString comment(CurrentFileComment);
    const int32_t result =
        Qvi_SaveFile(0, name.ref(), comment.ref(), int32_t(QFileInfo(partial).size()), 0);
    std::error_code ec;
    if (result >= 0)
        std::filesystem::rename(partial.toStdString(), target.toStdString(), ec);
    if (result < 0 || ec) {
        QFile::remove(partial);
        return -1;
    }
    ScenePath = target;
    SceneModified = 0;
    Qvb_AddRecentFile(1, target);
    updateTitle();
    return 0;
}

void MainWindow::HelpKeywordMenu_Click() {
    const QString folder = productSettings().HelpDir();
    const QString reference = helpFile(folder, QStringLiteral("REFERENCE.PDF"));
    const QString pages = helpFile(folder, QStringLiteral("index.htm"));
    if (!reference.isEmpty()) {
        if (!openWithDesktop(reference) && !pages.isEmpty())
            openWithDesktop(pages);
    } else if (!pages.isEmpty()) {
        openWithDesktop(pages);
    }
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
        QString path;
        {
            RegKeyHandle files("Files");
            readRegTextTrimmed(files.handle(), QStringLiteral("AutoSaveFile") + QString::number(index),
                            path);
        }
        if (!path.isEmpty())
            Mai_OpenNamedFile(path, 1);
    });
    handlers_.insert(QStringLiteral("ToolbarSetMenu"), [](int) {
        Qvb_CustomizeToolbar();
        Qvb_ApplyUiState(InteractionMode);
    });
    handlers_.insert(QStringLiteral("HelpKeywordMenu"), [this](int) { HelpKeywordMenu_Click(); });
    handlers_.insert(QStringLiteral("VersionInfoMenu"), [this](int) { VersionInfoMenu_Click(); });
}
