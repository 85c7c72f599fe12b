/*
 * Copies the files named in a list file into a folder, overwriting those of the same name. Missing
 * sources are gathered and reported in one message box at the end, and the result is still 1. An
 * unreadable list, a malformed line or a failed copy ends the run at once with -1, leaving earlier
 * copies in place and the box unshown.
 */
#include "common/copyfiles.h"

#include "common/enginetext.h"
#include "common/messagebox.h"

#include "vendra.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <filesystem>
#include <system_error>

int16_t Qvb_CopyListedFiles(const QString& folder, const QString& listFile) {
    QFile list(listFile);
    if (!list.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = list.readAll().split('\n');
    bool counted = false;
    QStringList missing;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // The first line that is not blank is skipped unread; its number is not checked against
        // the names that follow.
        if (!counted) {
            counted = true; // the count line
            continue;
        }
        // "%6d  %s": the number, then the name after the blanks.
        const int gap = line.indexOf(' ');
        if (gap < 0)
            return -1;
        // Only the first blank splits the line, so blanks inside a name survive: "2  my wood.bmp"
        // gives "my wood.bmp".
        const QString source =
            QDir::fromNativeSeparators(fromEngineText(line.mid(gap).trimmed().toStdString()));
        const QFileInfo from(source);
        const QString target = QDir(folder).filePath(from.fileName());
        if (!from.isFile()) {
            missing.append(from.fileName());
            continue;
        }
        // Copying a file onto itself would fail and end the run with -1.
        if (QFileInfo(target).absoluteFilePath() == from.absoluteFilePath())
            continue;
        std::error_code error;
        std::filesystem::copy_file(source.toStdString(), target.toStdString(),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return -1;
    }
    if (!missing.isEmpty()) {
        QString text = QStringLiteral("以下のファイルが見付かりません。");
        for (const QString& name : missing)
            text += QStringLiteral("\n    「") + name + QStringLiteral("」");
        showMessageBox(text, QStringLiteral("ファイルのコピー"), QV_MB_OK | QV_MB_ICONWARNING);
    }
    return 1;
}
