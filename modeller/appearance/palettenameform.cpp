/*
 * Runs one modal dialog that adds, renames or deletes a palette tab folder, on top of free helpers
 * that split paths, read and write the caption file, remove a folder and propose a free name.
 * Execute sets the controls up for its mode, shows the dialog and does the disk work itself once
 * the dialog has closed; the OK handler just checks the drive and sets okFlag_. The folder list,
 * the path label and the drive box follow folder_, which setFolder changes, and a new folder is
 * made inside it.
 */
#include "palettenameform.h"

#include "common/fileutil.h"
#include "common/messagebox.h"
#include "settings/enginetext.h"

#include "vendra.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QStorageInfo>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {
const char* const kTabFile = "tabname.txt";
}

void SplitName(const QString& inputPath, QString& dirName, QString& pathName) {
    // Trailing separators go first, so "/pal/01user//" gives "01user" and "/pal". "/pal" gives
    // "pal" and "/", and "/" alone gives an empty name and "/".
    QString path = inputPath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const int at = path.lastIndexOf(QLatin1Char('/'));
    dirName = path.mid(at + 1);
    pathName = at > 0 ? path.left(at) : QStringLiteral("/");
}

QString GetTabName(const QString& pathName) {
    QFile file(pathName + QLatin1Char('/') + QLatin1String(kTabFile));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    QString text = fromEngineText(std::string_view(bytes.constData(), size_t(bytes.size())));
    // The first field as a comma-separated text field reads it.
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    // A quoted field may hold commas: "A,B",x in the file gives A,B. Without a closing quote the
    // length is -1, which makes mid take the rest of the text.
    if (i < text.size() && text[i] == QLatin1Char('"')) {
        const int close = text.indexOf(QLatin1Char('"'), i + 1);
        return text.mid(i + 1, close < 0 ? -1 : close - i - 1);
    }
    // An unquoted field ends at a comma or a line end, so two spaces followed by Red,blue give
    // Red.
    int end = i;
    while (end < text.size() && text[end] != QLatin1Char(',') && text[end] != QLatin1Char('\r') &&
           text[end] != QLatin1Char('\n'))
        ++end;
    return text.mid(i, end - i);
}

bool SetTabName(const QString& pathName, const QString& tabName) {
    QSaveFile file(pathName + QLatin1Char('/') + QLatin1String(kTabFile));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string bytes = toEngineText(tabName) + "\r\n";
    // QSaveFile remembers a failed write, so the answer of commit covers both steps. On failure
    // the earlier file stays untouched.
    file.write(bytes.data(), qint64(bytes.size()));
    return file.commit();
}

bool ClearFiles(const QString& pathName) {
    std::error_code ec;
    const fs::path folder(pathName.toStdString());
    // remove_all takes a link away itself, never what it points at.
    fs::remove_all(folder, ec);
    // The result comes from looking again, not from the error code of the removal: a folder that
    // was never there counts as removed. symlink_status also sees a link whose target is missing.
    return !fs::exists(fs::symlink_status(folder, ec));
}

QString SetNewDirName(const QString& parentPathName) {
    const QStringList entries =
        QDir(parentPathName).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Plain files and hidden entries take a number too: 01user, 02old and 03.txt give 04user.
    for (int n = 1; n <= 99; ++n) {
        const QString prefix = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        bool taken = false;
        for (const QString& entry : entries)
            taken = taken || entry.startsWith(prefix);
        if (!taken)
            return prefix + QStringLiteral("user");
    }
    return QStringLiteral("99user");
}

QString shortenedPath(const QString& path) {
    const int length = int(path.size());
    // "/home/user/palettes/colour/01user" has 33 characters, so the search starts at index 16 and
    // finds the separator at 19, giving "/ho.../colour/01user". If there is no separator that far
    // on, just the last character follows the dots.
    if (length <= 21)
        return path;
    // 1-based position length - 16 is index length - 17.
    const int at = path.indexOf(QLatin1Char('/'), std::max(0, length - 17));
    return path.left(3) + QStringLiteral("...") + (at < 0 ? path.right(1) : path.mid(at));
}

Pal_NameForm::Pal_NameForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Pal_NameForm"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("ﾀﾌﾞ名："), this), 0, 0);
    tabName_ = new QLineEdit(this);
    tabName_->setObjectName(QStringLiteral("TabName"));
    grid->addWidget(tabName_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ﾌｫﾙﾀﾞ名："), this), 1, 0);
    dirName_ = new QLineEdit(this);
    dirName_->setObjectName(QStringLiteral("DirName"));
    grid->addWidget(dirName_, 1, 1);
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OkCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    grid->addWidget(ok, 0, 2);
    grid->addWidget(cancel, 1, 2);
    // The lower part, shown only when adding: the drive, the parent folder and its folders.
    lower_ = new QWidget(this);
    auto* lower = new QGridLayout(lower_);
    lower->addWidget(new QLabel(QStringLiteral("ﾄﾞﾗｲﾌﾞ："), lower_), 0, 0);
    drive_ = new QComboBox(lower_);
    drive_->setObjectName(QStringLiteral("Drive"));
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        drive_->addItem(volume.rootPath());
    lower->addWidget(drive_, 0, 1);
    lower->addWidget(new QLabel(QStringLiteral("ﾊﾟｽ："), lower_), 1, 0);
    directoryText_ = new QLabel(lower_);
    directoryText_->setObjectName(QStringLiteral("directoryText"));
    lower->addWidget(directoryText_, 1, 1);
    dirView_ = new QListWidget(lower_);
    dirView_->setObjectName(QStringLiteral("DirView"));
    lower->addWidget(dirView_, 2, 0, 1, 2);
    grid->addWidget(lower_, 2, 0, 1, 3);
    connect(ok, &QPushButton::clicked, this, &Pal_NameForm::OkCmd_Click);
    connect(cancel, &QPushButton::clicked, this, [this] {
        okFlag_ = 0;
        reject();
    });
    // Entries are bare folder names, so a separator is put in unless folder_ already ends with
    // one, as "/" does. Going up from "/" stays at "/".
    connect(dirView_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        setFolder(item->text() == QLatin1String("..")
                      ? QFileInfo(folder_).absolutePath()
                      : folder_ +
                            (folder_.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                            item->text());
    });
    // activated comes from a choice by the user, not from setCurrentIndex, so setFolder can move
    // the drive box without coming back here.
    connect(drive_, &QComboBox::activated, this,
            [this](int) { SetDriveAndPath(drive_->currentText(), drive_->currentText()); });
}

void Pal_NameForm::SetDriveAndPath(const QString& drive, const QString& path) {
    for (;;) {
        FileUtilClass util;
        util.setDrive(drive);
        // The drive must report a medium and the folder must be readable before the lists move.
        // Retry runs the same tests again with a new FileUtilClass.
        if (util.MediaCondition() && QFileInfo(path).isDir() && QFileInfo(path).isReadable()) {
            setFolder(path);
            return;
        }
        const int32_t answer = showMessageBox(
            QStringLiteral("ドライブ ") + drive + QStringLiteral(" の準備が出来ていません。"),
            QStringLiteral("ドライブアクセスエラー"),
            QV_MB_RETRYCANCEL | QV_MB_ICONERROR | QV_MB_DEFBUTTON2);
        if (answer != QV_IDRETRY)
            break;
    }
    // Going through setFolder also puts the drive box back on the volume of that folder. With no
    // good folder so far the lists stay as they are.
    if (!lastGoodFolder_.isEmpty())
        setFolder(lastGoodFolder_);
}

void Pal_NameForm::setFolder(const QString& path) {
    folder_ = path;
    // A path that is not a folder is still shown, but is not remembered as a place to return to.
    if (QFileInfo(path).isDir())
        lastGoodFolder_ = path;
    directoryText_->setText(shortenedPath(path));
    dirView_->clear();
    // The listing below leaves the dot entries out, and the double click handler looks for exactly
    // this text.
    dirView_->addItem(QStringLiteral(".."));
    dirView_->addItems(QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot));
    // The drive list shows the volume holding the folder.
    const QString root = QStorageInfo(path).rootPath();
    // The drive box was filled at construction; a volume that is not among its rows leaves the
    // choice unchanged.
    const int index = drive_->findText(root);
    if (index >= 0)
        drive_->setCurrentIndex(index);
}

// OK only on a drive where a folder can be made: not a CD-ROM, a medium present, a known root.
void Pal_NameForm::OkCmd_Click() {
    // Renaming and deleting pass here too. The drive box is hidden then, but setFolder has set it
    // from the parent folder. When a test fails the dialog stays open, since accept is not
    // reached.
    FileUtilClass util;
    util.setDrive(drive_->currentText());
    if (util.MediaType() != 5 && util.MediaCondition() && util.Enabled()) {
        okFlag_ = 1;
        accept();
        return;
    }
    showMessageBox(QStringLiteral("このドライブには新規フォルダを作成することはできません"),
                   QStringLiteral("確認"), 0x30);
}

int16_t Pal_NameForm::Execute(int16_t execType, const QString& pathName) {
    QString dirName, parent;
    SplitName(pathName, dirName, parent);
    if (execType == 1) {
        setWindowTitle(QStringLiteral("ﾌｫﾙﾀﾞの追加"));
        tabName_->setText(QStringLiteral("新規タブ"));
        dirName_->setText(SetNewDirName(parent));
    } else {
        setWindowTitle(execType == 2 ? QStringLiteral("名前の変更")
                                     : QStringLiteral("ﾌｫﾙﾀﾞの削除"));
        tabName_->setEnabled(execType == 2);
        dirName_->setEnabled(false);
        dirName_->setText(dirName);
        tabName_->setText(GetTabName(pathName));
    }
    lower_->setVisible(execType == 1);
    setFolder(parent);
    adjustSize();
    for (;;) {
        // Escape and the close box go through reject without touching the flag, so a 1 left from
        // an earlier round would count as OK.
        okFlag_ = 0;
        if (showHook)
            showHook(this);
        else
            exec();
        if (okFlag_ != 1)
            return 0;
        if (execType == 1) {
            // An empty folder name makes nothing and still ends with 1.
            if (dirName_->text().isEmpty())
                break;
            const QString folder =
                folder_ + (folder_.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                dirName_->text();
            // exists follows links and answers false for one whose target is missing, so the link
            // itself is asked about as well.
            if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) {
                showMessageBox(QStringLiteral("入力されたﾌｫﾙﾀﾞ名は既に存在しています"),
                               QStringLiteral("確認"), 0x30);
                // The dialog opens again with the typed text still in its fields. This is the one
                // case that repeats the loop.
                continue;
            }
            QDir().mkdir(folder);
            if (!tabName_->text().isEmpty())
                SetTabName(folder, tabName_->text());
        } else if (execType == 2) {
            if (!tabName_->text().isEmpty())
                SetTabName(pathName, tabName_->text());
        } else {
            const QString question = QStringLiteral("[") + tabName_->text() +
                                     QStringLiteral("] のすべてのファイルとフォルダを削除します。\n"
                                                    "よろしいですか。");
            // ClearFiles stands in the condition: it runs after Yes alone, and the message follows
            // only when it could not remove the folder.
            if (showMessageBox(question, QStringLiteral("確認"), 4 | 0x30 | 0x100) == QV_IDYES &&
                !ClearFiles(pathName))
                showMessageBox(QStringLiteral("フォルダを削除できませんでした。"),
                               QStringLiteral("確認"), 0x30);
        }
        break;
    }
    return 1;
}
