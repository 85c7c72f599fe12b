#include "files/filedialogs.h"

#include "common/enginetext.h"
#include "common/regsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void writeRegText(int32_t key, const char* name, const QString& text) {
    EngineString valueName{std::string_view(name)};
    EngineString value(text);
    Qvi_RegSetValueString(key, valueName.ref(), value.ref());
}

// The folder with one trailing '/'.
QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The mount point of a path's volume: the drive of the folder as LastQzmDrive keeps it.
} // namespace

QString mountPointOf(const QString& folder) {
    QString best = QStringLiteral("/");
    QFileInfo info(folder);
    QString path = info.absoluteFilePath();
    // The longest mounted prefix; without /proc the root stands for every folder.
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (mounts.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 2)
                continue;
            const QString point = QString::fromLocal8Bit(fields[1]);
            if ((path == point || path.startsWith(withSlash(point))) && point.size() > best.size())
                best = point;
        }
    }
    return best;
}

namespace {

void centreOver(QDialog* dialog, QWidget* parent) {
    if (!parent)
        return;
    dialog->adjustSize();
    const QRect frame = parent->frameGeometry();
    dialog->move(frame.left() + (frame.width() - dialog->width()) / 2,
                 frame.top() + (frame.height() - dialog->height()) / 2);
}

QPushButton* addButtons(QDialog* dialog, QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), dialog);
    ok->setObjectName(QStringLiteral("OKCommand"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), dialog);
    cancel->setObjectName(QStringLiteral("CancelCommand"));
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return ok;
}

} // namespace

SceneFileFront readSceneFileFront(const QString& path) {
    SceneFileFront front;
    EngineString name(path);
    int32_t w = 0, h = 0, bits = 0, size = 0;
    if (Qvi_GetBmpSize(name.ref(), &w, &h, &bits, &size) != 0 || size <= 0 ||
        size > QFileInfo(path).size())
        return front;
    front.thumbnailSize = size;
    // A fresh comment for every file: the engine leaves it as it was for a file without one.
    EngineString header;
    EngineString comment;
    if (Qvi_GetFileComment(name.ref(), size, header.ref(), comment.ref()) >= 0)
        front.comment = comment.text();
    return front;
}

// ---- The thumbnail browser ----------------------------------------------------------------

FileSelectForm::FileSelectForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FileSelectForm"));
    setWindowTitle(QStringLiteral("ファイルを開く"));
    auto* layout = new QVBoxLayout(this);
    dir1_ = new QLineEdit(this);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    layout->addWidget(dir1_);
    picture1_ = new QListWidget(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setViewMode(QListView::IconMode);
    picture1_->setIconSize(QSize(100, 100));
    picture1_->setResizeMode(QListView::Adjust);
    picture1_->setMinimumSize(480, 300);
    layout->addWidget(picture1_);
    fileNameText_ = new QLineEdit(this);
    fileNameText_->setObjectName(QStringLiteral("FileNameText"));
    fileNameText_->setReadOnly(true);
    layout->addWidget(fileNameText_);
    fileComment_ = new QLabel(this);
    fileComment_->setObjectName(QStringLiteral("Filecomment"));
    layout->addWidget(fileComment_);
    okCommand_ = addButtons(this, layout);
    okCommand_->setEnabled(false);
    connect(dir1_, &QLineEdit::returnPressed, this, [this] { setFolder(dir1_->text()); });
    connect(picture1_, &QListWidget::currentRowChanged, this, &FileSelectForm::DispSelect);
    connect(picture1_, &QListWidget::itemDoubleClicked, this, [this] {
        if (okCommand_->isEnabled())
            accept();
    });
}

void FileSelectForm::setFolder(const QString& folder) {
    folder_ = withSlash(QDir::cleanPath(folder));
    dir1_->setText(folder_);
    picture1_->clear();
    const QStringList names = QDir(folder_).entryList(
        {QStringLiteral("*.qzm"), QStringLiteral("*.hsd")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder_ + name;
        const SceneFileFront front = readSceneFileFront(path);
        if (front.thumbnailSize <= 0)
            continue;
        QFile file(path);
        QPixmap picture;
        if (file.open(QIODevice::ReadOnly))
            picture = QPixmap::fromImage(QImage::fromData(file.read(front.thumbnailSize), "BMP"));
        auto* entry = new QListWidgetItem(QIcon(picture), name, picture1_);
        entry->setData(Qt::UserRole, front.thumbnailSize);
        entry->setData(Qt::UserRole + 1, front.comment);
    }
    picture1_->setCurrentRow(-1);
    DispSelect(-1);
}

bool FileSelectForm::selectFile(const QString& name) {
    for (int i = 0; i < picture1_->count(); ++i) {
        if (picture1_->item(i)->text() == name) {
            picture1_->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

QString FileSelectForm::selectedName() const {
    QListWidgetItem* entry = picture1_->currentItem();
    return entry && entry->isSelected() ? entry->text() : QString();
}

int32_t FileSelectForm::selectedSize() const {
    QListWidgetItem* entry = picture1_->currentItem();
    return entry && entry->isSelected() ? entry->data(Qt::UserRole).toInt() : 0;
}

void FileSelectForm::DispSelect(int index) {
    QListWidgetItem* entry = index >= 0 ? picture1_->item(index) : nullptr;
    fileNameText_->setText(entry ? entry->text() : QString());
    fileComment_->setText(entry ? entry->data(Qt::UserRole + 1).toString() : QString());
    okCommand_->setEnabled(entry != nullptr);
}

int16_t FileSelectForm::QzmFileSelect(QWidget* parent, int16_t, int16_t, QString& folder,
                                      QString& name, int32_t& thumbnailSize) {
    FileSelectForm form(parent);
    QString drive, path;
    {
        RegKeyHandle directories("Directories");
        getRegText(directories.handle(), "LastQzmDrive", drive, QString(), true);
        getRegText(directories.handle(), "LastQzmPath", path, QString(), true);
    }
    if (path.isEmpty() || !QFileInfo(path).isDir())
        path = QDir::homePath();
    form.setFolder(path);
    centreOver(&form, parent);
    const bool chosen = form.exec() == QDialog::Accepted;
    {
        RegKeyHandle directories("Directories");
        writeRegText(directories.handle(), "LastQzmDrive", mountPointOf(form.folder()));
        writeRegText(directories.handle(), "LastQzmPath", form.folder());
    }
    if (!chosen || form.selectedName().isEmpty())
        return 0;
    folder = form.folder();
    name = form.selectedName();
    thumbnailSize = form.selectedSize();
    return 1;
}

// ---- The general file dialog --------------------------------------------------------------

Etc_FileForm::Etc_FileForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Etc_FileForm"));
}

void Etc_FileForm::buildPathRow(const QString& filter) {
    filter_ = filter;
    fileNameText_ = new QLineEdit(this);
    fileNameText_->setObjectName(QStringLiteral("FileNameText"));
}

int16_t Etc_FileForm::QzFileInput(QWidget* parent, const QString& picture, SaveChoices& choices) {
    Etc_FileForm form(parent);
    form.setWindowTitle(QStringLiteral("名前を付けて保存"));
    auto* layout = new QVBoxLayout(&form);
    auto* preview = new QLabel(&form);
    preview->setObjectName(QStringLiteral("Picture1"));
    preview->setPixmap(QPixmap(picture, "BMP"));
    layout->addWidget(preview);
    auto* fields = new QFormLayout;
    form.buildPathRow(QStringLiteral("*.qzm"));
    form.fileNameText_->setText(choices.path);
    fields->addRow(QStringLiteral("ファイル名"), form.fileNameText_);
    auto* comment = new QLineEdit(choices.comment, &form);
    comment->setObjectName(QStringLiteral("CommentText"));
    fields->addRow(QStringLiteral("コメント"), comment);
    const QStringList storage = {QStringLiteral("保存しない"), QStringLiteral("ファイル内に保存"),
                                 QStringLiteral("ファイルと同じフォルダにコピー"),
                                 QStringLiteral("指定フォルダにコピー")};
    auto choiceRow = [&](const char* combo, const char* folder, const QString& caption,
                         int16_t value, const QString& folderText) {
        auto* box = new QComboBox(&form);
        box->setObjectName(QString::fromLatin1(combo));
        box->addItems(storage);
        box->setCurrentIndex(value >= 0 && value <= 3 ? value : 1);
        auto* text = new QLineEdit(folderText, &form);
        text->setObjectName(QString::fromLatin1(folder));
        fields->addRow(caption, box);
        fields->addRow(QString(), text);
        return std::pair{box, text};
    };
    auto [texBox, texDir] =
        choiceRow("TexCombo", "TexDirText", QStringLiteral("テクスチャ"), choices.textures,
                  choices.textureFolder);
    auto [soundBox, soundDir] = choiceRow("SoundCombo", "SoundDirText", QStringLiteral("サウンド"),
                                          choices.sounds, choices.soundFolder);
    auto* oldFormat = new QCheckBox(QStringLiteral("旧形式で保存"), &form);
    oldFormat->setObjectName(QStringLiteral("OldFormatCheck"));
    oldFormat->setChecked(choices.format <= 8);
    fields->addRow(QString(), oldFormat);
    layout->addLayout(fields);
    QPushButton* ok = addButtons(&form, layout);
    auto update = [&] { ok->setEnabled(!form.fileNameText_->text().trimmed().isEmpty()); };
    update();
    connect(form.fileNameText_, &QLineEdit::textChanged, &form, update);
    centreOver(&form, parent);
    if (form.exec() != QDialog::Accepted)
        return 0;
    QString path = form.fileNameText_->text().trimmed();
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".qzm");
    choices.path = QFileInfo(path).absoluteFilePath();
    choices.comment = comment->text();
    choices.textures = int16_t(texBox->currentIndex());
    choices.sounds = int16_t(soundBox->currentIndex());
    const QString folder = QFileInfo(choices.path).absolutePath();
    choices.textureFolder = choices.textures == 2 ? folder : texDir->text().trimmed();
    choices.soundFolder = choices.sounds == 2 ? folder : soundDir->text().trimmed();
    choices.format = oldFormat->isChecked() ? 8 : 10;
    return 1;
}

namespace {

// A dialog of one path row and the rows the caller adds; 1 with an existing file chosen.
int16_t choosePath(Etc_FileForm& form, QVBoxLayout* layout, QLineEdit* text, QString& path) {
    QPushButton* ok = addButtons(&form, layout);
    auto update = [&] { ok->setEnabled(QFileInfo(text->text().trimmed()).isFile()); };
    update();
    QObject::connect(text, &QLineEdit::textChanged, &form, update);
    centreOver(&form, form.parentWidget());
    if (form.exec() != QDialog::Accepted || !QFileInfo(text->text().trimmed()).isFile())
        return 0;
    path = QFileInfo(text->text().trimmed()).absoluteFilePath();
    return 1;
}

} // namespace

int16_t Etc_FileForm::QzsFileSelect(QWidget* parent, QString& path) {
    Etc_FileForm form(parent);
    form.setWindowTitle(QStringLiteral("スクリプトを開く"));
    auto* layout = new QVBoxLayout(&form);
    form.buildPathRow(QStringLiteral("*.qzs"));
    layout->addWidget(form.fileNameText_);
    return choosePath(form, layout, form.fileNameText_, path);
}

int16_t Etc_FileForm::DxfFileSelect(QWidget* parent, QString& path, int16_t switches[3],
                                    int16_t& unit) {
    Etc_FileForm form(parent);
    form.setWindowTitle(QStringLiteral("ＤＸＦファイルを開く"));
    auto* layout = new QVBoxLayout(&form);
    form.buildPathRow(QStringLiteral("*.dxf"));
    layout->addWidget(form.fileNameText_);
    const char* captions[3] = {"３ＤＦＡＣＥ", "３Ｄ多角形", "３Ｄメッシュ"};
    QCheckBox* types[3];
    for (int i = 0; i < 3; ++i) {
        types[i] = new QCheckBox(QString::fromUtf8(captions[i]), &form);
        types[i]->setObjectName(QStringLiteral("DxfType%1").arg(i));
        types[i]->setChecked(true);
        layout->addWidget(types[i]);
    }
    auto* units = new QComboBox(&form);
    units->setObjectName(QStringLiteral("UnitCombo"));
    units->addItems({QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("m"),
                     QStringLiteral("inch")});
    int32_t stored = 0;
    {
        RegKeyHandle environment("Environment");
        Qvb_GetRegLong(environment.handle(), "DxfUnit", stored, 0);
    }
    units->setCurrentIndex(stored >= 0 && stored <= 3 ? stored : 0);
    layout->addWidget(units);
    if (choosePath(form, layout, form.fileNameText_, path) != 1)
        return 0;
    for (int i = 0; i < 3; ++i)
        switches[i] = types[i]->isChecked() ? 1 : 0;
    unit = int16_t(units->currentIndex());
    RegKeyHandle environment("Environment");
    EngineString name{std::string_view("DxfUnit")};
    Qvi_RegSetValueLong(environment.handle(), name.ref(), unit);
    return 1;
}
