/*
 * Runs two modal dialogs: one browses the folder tree and the other creates a folder in it. A pick
 * in the tree or the drive list goes through changeFolder, which checks it and then brings label,
 * tree and drive list to the same folder; shown_ holds the last folder accepted and is what the
 * caller gets back. The static entry points build the form, prepare it and read the result after
 * exec. The new-folder button depends on a one-shot flag, so AllowNewFolder must be called before
 * the dialog it is meant for.
 */
#include "files/folderdialogs.h"

#include "common/messagebox.h"
#include "files/filedialogs.h"

#include "vendra.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Shared by all dialogs: AllowNewFolder sets it and the next run consumes it, whether that dialog
// ends in OK or Cancel.
bool allowNextNewFolder = false;

// A path of 22 or more characters: its first three characters, "..." and its tail from the
// first separator at or after 16 characters before the end.
QString shortened(const QString& path) {
    if (path.size() < 22)
        return path;
    // With 31 characters the search starts at index 15: "/home/user/projects/house/plans" finds
    // the separator at 19 and becomes "/ho.../house/plans". The length test above keeps the start
    // at 6 or more, as QString would count a negative one from the end.
    const int from = path.indexOf(QLatin1Char('/'), path.size() - 16);
    // A last name too long to leave a separator in the final 16 characters gives only the first
    // three characters and the dots.
    return path.left(3) + QStringLiteral("...") + (from < 0 ? QString() : path.mid(from));
}

// The base itself counts as below. The separator is added before the prefix test so that
// "/data/ab" does not pass for "/data/a"; a base of "/" already ends with one.
bool isBelow(const QString& folder, const QString& base) {
    const QString b = QDir::cleanPath(base), f = QDir::cleanPath(folder);
    return f == b || f.startsWith(b.endsWith(QLatin1Char('/')) ? b : b + QLatin1Char('/'));
}

} // namespace

// Judges the volume that holds the folder, not the folder's own permissions: a protected folder on
// a writable volume passes here, and mkdir fails later.
bool driveCanBeWritten(const QString& folder) {
    const QStorageInfo volume(folder);
    return volume.isValid() && volume.isReady() && !volume.isReadOnly() &&
           QDir(volume.rootPath()).isReadable();
}

DirSelectForm::DirSelectForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DirSelectForm"));
    setWindowTitle(QStringLiteral("フォルダ選択"));
    auto* layout = new QVBoxLayout(this);
    auto* driveLabel = new QLabel(QStringLiteral("ドライブ："), this);
    driveLabel->setObjectName(QStringLiteral("Label4"));
    layout->addWidget(driveLabel);
    drive_ = new QComboBox(this);
    drive_->setObjectName(QStringLiteral("Drive"));
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        drive_->addItem(volume.rootPath());
    layout->addWidget(drive_);
    auto* folderLabel = new QLabel(QStringLiteral("フォルダ："), this);
    folderLabel->setObjectName(QStringLiteral("Label3"));
    layout->addWidget(folderLabel);
    directoryText_ = new QLabel(this);
    directoryText_->setObjectName(QStringLiteral("directoryText"));
    layout->addWidget(directoryText_);
    model_ = new QFileSystemModel(this);
    // Folders only; without NoDotAndDotDot the tree would also list "." and "..".
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QStringLiteral("/"));
    dirView_ = new QTreeView(this);
    dirView_->setObjectName(QStringLiteral("DirView"));
    dirView_->setModel(model_);
    // Column 0 is the name; size, type and date are hidden.
    for (int column = 1; column < model_->columnCount(); ++column)
        dirView_->hideColumn(column);
    dirView_->setMinimumSize(320, 240);
    layout->addWidget(dirView_);
    auto* buttons = new QHBoxLayout;
    newFolderCmd_ = new QPushButton(QStringLiteral("新規フォルダ"), this);
    newFolderCmd_->setObjectName(QStringLiteral("NewFolderCmd"));
    // Stays hidden unless run finds the one-shot flag set.
    newFolderCmd_->setVisible(false);
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    cancel->setDefault(true);
    buttons->addWidget(newFolderCmd_);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &DirSelectForm::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(newFolderCmd_, &QPushButton::clicked, this, &DirSelectForm::newFolderClicked);
    // Connected after setModel, because setModel gives the view a new selection model. The
    // reverting_ test keeps changeFolder's own moves of the tree from calling it again.
    connect(dirView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (!reverting_ && index.isValid())
                    changeFolder(model_->filePath(index));
            });
    // activated fires for the user's choice only, so the setCurrentText calls in changeFolder do
    // not come back here. When the root cannot be opened, the list returns to the volume of the
    // folder still shown.
    connect(drive_, &QComboBox::activated, this, [this](int row) {
        const QString root = drive_->itemText(row);
        if (!QDir(root).isReadable() || !changeFolder(root)) {
            showMessageBox(QStringLiteral("ドライブ ") + root +
                               QStringLiteral(" の準備が出来ていません。"),
                           QStringLiteral("ドライブアクセスエラー"), QV_MB_OK | QV_MB_ICONERROR);
            drive_->setCurrentText(mountPointOf(shown_));
        }
    });
}

// Returns true only when the folder was taken over. On a refusal shown_ and the label keep their
// values.
bool DirSelectForm::changeFolder(const QString& folder) {
    const QString path = QDir::cleanPath(folder);
    if (limited_ && !isBelow(path, base_)) {
        showMessageBox(QStringLiteral("データを保存するフォルダ（") + base_ +
                           QStringLiteral("）\nより下のフォルダを指定して下さい。"),
                       QStringLiteral("フォルダの指定"), QV_MB_OK | QV_MB_ICONWARNING);
        // The tree has already moved to the refused folder, so it is put back on the shown one,
        // with the flag up to silence the resulting signal.
        reverting_ = true;
        dirView_->setCurrentIndex(model_->index(shown_));
        reverting_ = false;
        return false;
    }
    // A path that is no folder is turned down without a message; the caller decides what to do, as
    // run does with its home folder.
    if (!QFileInfo(path).isDir())
        return false;
    shown_ = path;
    directoryText_->setText(shortened(path));
    // currentChanged is delivered inside setCurrentIndex, so the flag needs to cover just these
    // calls.
    reverting_ = true;
    dirView_->setCurrentIndex(model_->index(path));
    dirView_->scrollTo(model_->index(path));
    reverting_ = false;
    drive_->setCurrentText(mountPointOf(path));
    return true;
}

// When saving, a volume that cannot be written leaves the dialog open for another choice.
void DirSelectForm::okClicked() {
    if (forSaving_ && !driveCanBeWritten(shown_)) {
        showMessageBox(QStringLiteral("このドライブには新規フォルダを作成することはできません"),
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONWARNING);
        return;
    }
    accept();
}

void DirSelectForm::newFolderClicked() {
    if (!driveCanBeWritten(shown_)) {
        showMessageBox(QStringLiteral("このドライブには新規フォルダを作成することはできません"),
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONWARNING);
        return;
    }
    // Execute returns the bare name, so it is joined to the shown folder before moving there;
    // empty means cancelled or failed, and the tree stays where it was.
    const QString name = Dir_NewForm::Execute(this, shown_);
    if (!name.isEmpty())
        changeFolder(QDir(shown_).filePath(name));
}

void DirSelectForm::AllowNewFolder(bool allow) {
    allowNextNewFolder = allow;
}

int16_t DirSelectForm::GetDir(QWidget* parent, QString& newpath, int16_t flg) {
    return run(parent, newpath, flg, false);
}

int16_t DirSelectForm::GetSaveDir(QWidget* parent, QString& newpath, int16_t flg) {
    return run(parent, newpath, flg, true);
}

// Common body of GetDir and GetSaveDir, which differ only in whether OK tests the volume.
int16_t DirSelectForm::run(QWidget* parent, QString& newpath, int16_t flg, bool forSaving) {
    DirSelectForm form(parent);
    form.forSaving_ = forSaving;
    form.newFolderCmd_->setVisible(allowNextNewFolder);
    allowNextNewFolder = false;
    // An empty start means the current directory; a start that is no folder falls back to the home
    // folder.
    if (!form.changeFolder(newpath.isEmpty() ? QDir::currentPath() : newpath))
        form.changeFolder(QDir::homePath());
    // The limit is set after the first changeFolder, so the starting folder is not tested against
    // the base. The drive list is locked because the choice must stay below that base.
    if (flg == 1) {
        form.limited_ = true;
        form.base_ = QDir::cleanPath(newpath);
        form.drive_->setEnabled(false);
    }
    const int16_t result = form.exec() == QDialog::Accepted ? 1 : 0;
    // Written after Cancel too, so a caller that wants to keep its old path must pass a copy or
    // test the result.
    newpath = form.shown_;
    return result;
}

Dir_NewForm::Dir_NewForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Dir_NewForm"));
    setWindowTitle(QStringLiteral("新規フォルダ作成"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("新規ﾌｫﾙﾀﾞ名："), this);
    label->setObjectName(QStringLiteral("NameLabel"));
    layout->addWidget(label);
    newName_ = new QLineEdit(this);
    newName_->setObjectName(QStringLiteral("NewName"));
    layout->addWidget(newName_);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OkCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Checks the name before the dialog may close with OK. An empty or already used name leaves it
    // open for correction, while a name that cannot be a single folder closes it as cancelled.
    connect(ok, &QPushButton::clicked, this, [this] {
        const QString name = newName_->text();
        const QString title = QStringLiteral("エラー");
        if (name.isEmpty()) {
            showMessageBox(QStringLiteral("新規ﾌｫﾙﾀﾞ名を入力してください"), title,
                           QV_MB_OK | QV_MB_ICONWARNING);
            return;
        }
        // A separator would reach into another folder, and "." and ".." name the parent folder
        // itself and the one above it.
        if (name.contains(QLatin1Char('/')) || name == u"." || name == u"..") {
            showMessageBox(QStringLiteral("フォルダを作成できません"), title,
                           QV_MB_OK | QV_MB_ICONWARNING);
            reject();
            return;
        }
        // A file of that name blocks it as well as a folder.
        if (QFileInfo::exists(QDir(parent_).filePath(name))) {
            showMessageBox(QStringLiteral("入力されたﾌｫﾙﾀﾞ名は既に存在しています"), title,
                           QV_MB_OK | QV_MB_ICONWARNING);
            return;
        }
        accept();
    });
}

QString Dir_NewForm::Execute(QWidget* parent, const QString& parentpath) {
    Dir_NewForm form(parent);
    // Set before exec, since the OK handler looks for existing names in parent_.
    form.parent_ = QDir::cleanPath(parentpath);
    if (form.exec() != QDialog::Accepted)
        return {};
    const QString name = form.newName_->text();
    const QString path = QDir(form.parent_).filePath(name);
    // mkdir makes one level only, so the parent must exist. The second test confirms that a folder
    // is really there before its name is returned.
    if (!QDir().mkdir(path) || !QFileInfo(path).isDir()) {
        showMessageBox(path + QStringLiteral("を作成できませんでした"), QString(), QV_MB_OK);
        return {};
    }
    return name;
}
