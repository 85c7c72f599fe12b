/*
 * Shows the scene files or bitmaps of one folder as a page of thumbnails and hands the picked one
 * to its caller, as a modal dialog, an embedded panel or a single modeless browser that is also a
 * drag source. SearchFile fills entries_ from the bitmap headers, ScrollSet fits the bar to them,
 * DispImage draws the page from topIndex_ on and DispSelect marks the selection. A cell is an
 * entry's index less topIndex_; selectedIndex_ counts in entries_, with -1 for none. Steps that
 * change several of these raise redrawHold_ and draw once at the end. A new form lists nothing
 * until setFolder succeeds.
 */
#include "files/filedialogs.h"

#include "common/commonhost.h"
#include "common/edition.h"
#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/recentfiles.h"
#include "common/tooltipform.h"
#include "common/windowplacement.h"
#include "files/etcfileform.h"
#include "files/filehelpers.h"
#include "files/scenecommands.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Files up to this size load their picture whole; larger ones only through a copy of their
// leading bitmap.
constexpr qint64 kDirectLoadLimit = 102400;

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

int roundEven(double value) {
    return int(std::nearbyint(value));
}

// Reading has a side effect: a value that is missing is created as 0. The number comes back
// unchecked, so the constructor compares it with the rows it has.
int32_t comboIndex(const char* name) {
    RegKeyHandle environment("Environment");
    int32_t value = 0;
    if (hasRegValue(environment.handle(), name)) {
        Qvb_GetRegLong(environment.handle(), name, value, 0);
    } else {
        EngineString valueName{std::string_view(name)};
        Qvi_RegSetValueLong(environment.handle(), valueName.ref(), 0);
    }
    return value;
}

void storeComboIndex(const char* name, int32_t value) {
    RegKeyHandle environment("Environment");
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(environment.handle(), valueName.ref(), value);
}

// The guarded pointer turns null by itself when the form is destroyed, so a browser deleted by Qt
// leaves no dangling address behind.
QPointer<FileSelectForm>& modelessBrowser() {
    static QPointer<FileSelectForm> browser;
    return browser;
}

void centreOver(QDialog* dialog, QWidget* parent) {
    if (!parent)
        return;
    dialog->adjustSize();
    centreOverOwner(dialog, parent->window());
}

} // namespace

// The install folder is where the browsers start while no folder is kept (its samples are
// there); being the program's own, which a user cannot write, it is never kept as the folder of
// the user's files, from which the save and export dialogs start.
QString userFolderOf(const QString& folder) {
    // The canonical path resolves links and dots, so the install folder is recognised however it
    // is written. It is empty for a folder that doesn't exist, which is then returned as given.
    const QString shown = QFileInfo(folder).canonicalFilePath();
    if (shown.isEmpty())
        return folder;
    QvRegistClass& settings = productSettings();
    for (const QString& own : {settings.InstallDir(), settings.ProgramDir()})
        if (!own.isEmpty() && QFileInfo(own).canonicalFilePath() == shown)
            return {};
    return folder;
}

// An empty folder must give an empty drive, so that the pair is cleared together; mountPointOf
// would fall back to "/" when it finds no volume.
QString driveOfKept(const QString& folder) {
    return folder.isEmpty() ? QString() : mountPointOf(folder);
}

namespace {

void keepDataFolder(const QString& folder) {
    CurrentDataFolder = userFolderOf(folder);
    CurrentDataDrive = driveOfKept(CurrentDataFolder);
}

void keepImageFolder(const QString& folder) {
    CurrentImageFolder = userFolderOf(folder);
    CurrentImageDrive = driveOfKept(CurrentImageFolder);
}

struct SizeOption {
    int columns, cellSize;
    bool showNames;
};
// The small view has 8 columns of 30 pixels and no names, the medium 4 of 60, the large 2 of 130.
// The columns take 240, 240 and 260 of the picture's 289 pixels, and DispImage spreads the rest as
// gaps.
constexpr SizeOption kSizeOptions[3] = {{8, 30, false}, {4, 60, true}, {2, 130, true}};

} // namespace

QString mountPointOf(const QString& folder) {
    const QStorageInfo volume(folder);
    return volume.isValid() ? volume.rootPath() : QStringLiteral("/");
}

SceneFileFront readSceneFileFront(const QString& path) {
    SceneFileFront front;
    EngineString name(path);
    int32_t w = 0, h = 0, bits = 0, size = 0;
    // A bitmap size of 0 or beyond the end of the file can't be a thumbnail with data behind it,
    // so the front stays as it was built. Otherwise the size is also the place where the comment
    // is looked for.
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

FittedImage CalcImgSize(int w, int h, int cw, int ch) {
    FittedImage fitted;
    // A header without a size fits nothing: the cell stays empty.
    if (w <= 0 || h <= 0)
        return fitted;
    // The side that is tighter fills the cell and the other is centred. 200 × 100 in a cell of 60
    // × 60 compares 3.33 with 1.67: width 60, height 30, left 0, top 15. Pictures smaller than the
    // cell are enlarged in the same way.
    if (double(w) / cw > double(h) / ch) {
        fitted.width = cw;
        fitted.height = roundEven(double(cw) * h / w);
        fitted.left = 0;
        fitted.top = roundEven((ch - fitted.height) / 2.0);
    } else {
        fitted.height = ch;
        fitted.width = roundEven(double(ch) * w / h);
        fitted.left = roundEven((cw - fitted.width) / 2.0);
        fitted.top = 0;
    }
    return fitted;
}

// ---- The form ----------------------------------------------------------------------------------

FileSelectForm::FileSelectForm(QWidget* parent, int16_t mode) : QDialog(parent), mode_(mode) {
    setObjectName(QStringLiteral("FileSelectForm"));
    setWindowTitle(QStringLiteral("ファイル選択"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    drive1_ = new QComboBox(this);
    drive1_->setObjectName(QStringLiteral("Drive1"));
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid())
            drive1_->addItem(volume.rootPath());
    dirLabel_ = new QLabel(this);
    dir1_ = new QListWidget(this);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    left->addWidget(drive1_);
    left->addWidget(dirLabel_);
    left->addWidget(dir1_);
    left->addWidget(combo1_);
    auto* frame = new QGroupBox(QStringLiteral("表示"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* sizes = new QHBoxLayout(frame);
    const QString captions[3] = {QStringLiteral("小"), QStringLiteral("中"), QStringLiteral("大")};
    for (int i = 0; i < 3; ++i) {
        sizeOption_[i] = new QRadioButton(captions[i], frame);
        sizeOption_[i]->setObjectName(QStringLiteral("SizeOption%1").arg(i));
        sizes->addWidget(sizeOption_[i]);
        connect(sizeOption_[i], &QRadioButton::clicked, this, [this, i] { setSizeOption(i); });
    }
    // Checking a button from code doesn't emit clicked, so setSizeOption is not called while the
    // form is still half built.
    sizeOption_[1]->setChecked(true);
    left->addWidget(frame);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* pictureRow = new QHBoxLayout;
    picture1_ = new QWidget(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setFixedSize(289, 161); // 4335 × 2415 twips
    picture1_->setAutoFillBackground(true);
    picture1_->installEventFilter(this);
    selectionFrame_ = new QLabel(picture1_);
    selectionFrame_->setStyleSheet(QStringLiteral("border: 1px solid red;"));
    selectionFrame_->hide();
    // The cells are made once and reused for every page. Their number is the most a page can show,
    // and the digits in the object names are what eventFilter reads to find the cell.
    for (int k = 0; k < 32; ++k) {
        img_[k] = new QLabel(picture1_);
        img_[k]->setObjectName(QStringLiteral("Img%1").arg(k));
        img_[k]->setScaledContents(true);
        img_[k]->installEventFilter(this);
        img_[k]->hide();
        fName_[k] = new QLabel(picture1_);
        fName_[k]->setObjectName(QStringLiteral("FName%1").arg(k));
        fName_[k]->hide();
    }
    vScroll_ = new QScrollBar(Qt::Vertical, this);
    vScroll_->setObjectName(QStringLiteral("VScroll1"));
    vScroll_->setPageStep(1);
    pictureRow->addWidget(picture1_);
    pictureRow->addWidget(vScroll_);
    right->addLayout(pictureRow);
    fileNameText_ = new QLineEdit(this);
    fileNameText_->setObjectName(QStringLiteral("FileNameText"));
    fileNameText_->setEnabled(false);
    right->addWidget(fileNameText_);
    fileComment_ = new QPlainTextEdit(this);
    fileComment_->setObjectName(QStringLiteral("Filecomment"));
    fileComment_->setReadOnly(true);
    fileComment_->setMaximumHeight(60);
    fileComment_->setVisible(mode_ == 1);
    right->addWidget(fileComment_);
    auto* buttons = new QHBoxLayout;
    okCommand_ = new QPushButton(QStringLiteral("ＯＫ"), this);
    okCommand_->setObjectName(QStringLiteral("OKCommand"));
    okCommand_->setEnabled(false);
    cancelCommand_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancelCommand_->setObjectName(QStringLiteral("CancelCommand"));
    buttons->addStretch();
    buttons->addWidget(okCommand_);
    buttons->addWidget(cancelCommand_);
    right->addLayout(buttons);
    layout->addLayout(right);

    if (mode_ == 1)
        combo1_->addItems({QStringLiteral("すべてのデータ(*.hsd;*.qzm)"),
                           QStringLiteral("HSDデータ(*.hsd)"), QStringLiteral("QZMデータ(*.qzm)")});
    else
        combo1_->addItem(QStringLiteral("すべてのイメージデータ(*.bmp)"));
    // A stored row that the list doesn't have, such as 2 for the single image row, falls back to
    // the first.
    const int32_t stored = comboIndex(mode_ == 1 ? "ModelComboIndex" : "ImageComboIndex");
    combo1_->setCurrentIndex(stored >= 0 && stored < combo1_->count() ? stored : 0);

    connect(okCommand_, &QPushButton::clicked, this, &FileSelectForm::okClicked);
    connect(cancelCommand_, &QPushButton::clicked, this, &FileSelectForm::cancelClicked);
    // The activated signal comes from the user's choice alone. setKindRow may therefore set the
    // row itself without being called again.
    connect(combo1_, &QComboBox::activated, this, &FileSelectForm::setKindRow);
    connect(vScroll_, &QScrollBar::valueChanged, this, &FileSelectForm::scrollTo);
    // Cleaning the path takes off the trailing slash: "/a/b/" becomes "/a/b", whose absolute path
    // is "/a". With the slash left on, the answer would be "/a/b" again and ".." would lead
    // nowhere.
    connect(dir1_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        setFolder(item->text() == u".." ? QFileInfo(QDir::cleanPath(folder_)).absolutePath()
                                        : folder_ + item->text());
    });
    connect(drive1_, &QComboBox::activated, this, [this](int row) {
        const QString drive = drive1_->itemText(row);
        // The drive is tried again for as long as the user asks for it. On giving up, the box
        // returns to the drive of the folder still shown, with its signals blocked.
        while (!setFolder(drive)) {
            if (!Qvb_RetryDrive(drive)) {
                const QSignalBlocker block(drive1_);
                drive1_->setCurrentText(mountPointOf(folder_));
                return;
            }
        }
    });
    BrowserShown = true;
}

FileSelectForm::~FileSelectForm() {
    BrowserShown = false;
}

FileSelectForm* FileSelectForm::modeless() {
    return modelessBrowser().data();
}

bool FileSelectForm::setFolder(const QString& folder) {
    // A folder that is missing or can't be read gives false before anything is changed, so the old
    // listing stays usable and callers can try another folder.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QDir dir(clean);
    if (!dir.exists() || !dir.isReadable())
        return false;
    folder_ = withSlash(clean);
    {
        const QSignalBlocker block(drive1_);
        drive1_->setCurrentText(mountPointOf(folder_));
    }
    dir1_->clear();
    if (clean != u"/")
        dir1_->addItem(QStringLiteral(".."));
    dir1_->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
    dirLabel_->setText(Qvb_ShortenPath(folder_, 30));
    // SearchFile puts topIndex_ back to 0 before ScrollSet derives the bar from it. The old
    // selection counts in the old list and must be dropped before DispImage runs.
    ++redrawHold_;
    SearchFile();
    ScrollSet();
    selectedIndex_ = -1;
    topIndex_ = 0;
    --redrawHold_;
    DispImage();
    return true;
}

void FileSelectForm::SearchFile() {
    entries_.clear();
    entries_.reserve(11);
    if (folder_.isEmpty())
        return;
    // With both kinds shown, the list holds all hsd files by name and then all qzm files, not one
    // merged order. selectedIndex_ is left alone here, so each caller has to reset it or find the
    // file again.
    QStringList extensions;
    if (mode_ == 2)
        extensions = {QStringLiteral("bmp")};
    else if (combo1_->currentIndex() == 1)
        extensions = {QStringLiteral("hsd")};
    else if (combo1_->currentIndex() == 2)
        extensions = {QStringLiteral("qzm")};
    else
        extensions = {QStringLiteral("hsd"), QStringLiteral("qzm")};
    const QDir dir(folder_);
    for (const QString& extension : extensions) {
        const QStringList names =
            dir.entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name);
        for (const QString& name : names) {
            ThumbnailEntry entry;
            entry.name = name;
            EngineString path(folder_ + name);
            Qvi_GetBmpSize(path.ref(), &entry.width, &entry.height, &entry.bitCount,
                           &entry.thumbnailSize);
            // The kind is 0 for hsd, 1 for qzm and 2 for bmp; chooseBitmap accepts 2 alone.
            entry.kind = extension == u"hsd" ? 0 : extension == u"qzm" ? 1 : 2;
            entries_.push_back(entry);
        }
    }
    topIndex_ = 0;
}

void FileSelectForm::DispImage() {
    // While a caller holds redrawing, nothing is touched, not even the old cells. Whoever raised
    // the count draws after lowering it.
    if (redrawHold_ > 0)
        return;
    selectionFrame_->hide();
    for (int k = 0; k < 32; ++k) {
        img_[k]->clear();
        img_[k]->hide();
        fName_[k]->clear();
        fName_[k]->hide();
        fitted_[k] = {};
    }
    if (entries_.empty()) {
        fileNameText_->clear();
        fileComment_->clear();
        okCommand_->setEnabled(false);
        return;
    }
    // The copies of the last page go first.
    const QDir temp(TempFolder);
    // With an empty TempFolder the directory object would stand for the working directory, and the
    // files would be removed there. The filter ignores case, so it also finds the copies written
    // with the ending .BMP.
    if (!TempFolder.isEmpty())
        for (const QString& old : temp.entryList({QStringLiteral("~qzimg*.bmp")}, QDir::Files))
            QFile::remove(temp.filePath(old));
    int n = 0;
    const int W = picture1_->width();
    // In the medium view (289 - 4 × 60) / 5 is 9.8, so the gap is 10. Cell 5 then lies in column 1
    // and row 1, at x = 10 + 1 × 70 = 80 and y = 80.
    const int gap = roundEven(double(W - columns_ * cellSize_) / (columns_ + 1));
    for (int k = 0; k < 32; ++k) {
        const int e = topIndex_ + k;
        if (k >= cellsPerPage() || e >= int(entries_.size()))
            continue;
        const ThumbnailEntry& entry = entries_[e];
        const int x = gap + (k % columns_) * (cellSize_ + gap);
        const int y = gap + (k / columns_) * (cellSize_ + gap);
        FittedImage fit = CalcImgSize(entry.width, entry.height, cellSize_, cellSize_);
        fit.left += x;
        fit.top += y;
        fitted_[k] = fit;
        img_[k]->setGeometry(fit.left, fit.top, fit.width, fit.height);
        const QString path = folder_ + entry.name;
        QImage picture;
        // A small file is decoded from memory, and just its leading bitmap is read, so the scene
        // data behind it is not passed to the decoder. Without a known thumbnail size the whole
        // file is given.
        if (QFileInfo(path).size() <= kDirectLoadLimit) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                picture = QImage::fromData(
                    file.read(entry.thumbnailSize > 0 ? entry.thumbnailSize : file.size()), "BMP");
        } else if (!TempFolder.isEmpty()) {
            // The counter runs on across the cells and skips names still on disk, such as a copy
            // that could not be removed. The file test afterwards keeps a failed copy from being
            // loaded.
            QString copy;
            do
                copy = TempFolder + QStringLiteral("/~qzimg%1.BMP").arg(n++);
            while (QFileInfo::exists(copy));
            EngineString source(path), target(copy);
            if (Qvi_SaveThumbnail(source.ref(), target.ref()) >= 0 && QFileInfo::exists(copy))
                picture.load(copy, "BMP");
        }
        img_[k]->setPixmap(QPixmap::fromImage(picture));
        img_[k]->show();
        if (showNames_) {
            fName_[k]->setFixedWidth(cellSize_);
            // Cells of 60 pixels show the name without its last four characters, house.qzm as
            // house; the large ones have room for all of it.
            fName_[k]->setText(
                cellSize_ > 60 ? entry.name
                               : entry.name.left(std::max<qsizetype>(0, entry.name.size() - 4)));
            fName_[k]->move(x, y + cellSize_);
            fName_[k]->show();
        }
    }
    // With topIndex_ 16 and entry 21 selected, cell 5 is marked. With no selection the number is
    // negative, which clears the name and the comment and disables OK.
    DispSelect(selectedIndex_ - topIndex_);
}

void FileSelectForm::DispSelect(int k) {
    selectionFrame_->hide();
    // A click on a cell without an entry keeps the present selection and its texts, though the
    // frame is hidden. They are cleared for a negative cell or when nothing is selected.
    if (k < 0 || k >= cellsPerPage() || topIndex_ + k >= int(entries_.size())) {
        if (k < 0 || selectedIndex_ < 0) {
            fileNameText_->clear();
            fileComment_->clear();
            okCommand_->setEnabled(false);
        }
        return;
    }
    selectedIndex_ = topIndex_ + k;
    const ThumbnailEntry& entry = entries_[selectedIndex_];
    const FittedImage& fit = fitted_[k];
    // The frame is one pixel larger than the picture on each side and lies beneath it, so the
    // border shows around the picture and clicks still reach the cell.
    selectionFrame_->setGeometry(fit.left - 1, fit.top - 1, fit.width + 2, fit.height + 2);
    selectionFrame_->show();
    selectionFrame_->lower();
    fileNameText_->setText(Qvb_ShortenPath(folder_ + entry.name, 30));
    if (mode_ == 1)
        fileComment_->setPlainText(readSceneFileFront(folder_ + entry.name).comment);
    okCommand_->setEnabled(true);
}

void FileSelectForm::ScrollSet() {
    // Setting the bar would otherwise emit valueChanged and run scrollTo, which moves topIndex_
    // and may drop the selection.
    const QSignalBlocker block(vScroll_);
    if (entries_.empty()) {
        vScroll_->setEnabled(false);
        return;
    }
    vScroll_->setEnabled(true);
    // The bar counts rows. Nine entries in 4 columns make (9 + 3) / 4 = 3 rows, and half the
    // columns, 2, are taken off as the rows in view, so the last position is 1.
    const int rows = (int(entries_.size()) + columns_ - 1) / columns_;
    const int last = std::max(0, roundEven(rows - columns_ / 2.0));
    const int value = topIndex_ / columns_;
    vScroll_->setMinimum(0);
    // The maximum is not allowed below the present row, because the bar would cut the value down
    // and no longer agree with topIndex_.
    vScroll_->setMaximum(std::max(last, value));
    vScroll_->setValue(value);
}

void FileSelectForm::setSizeOption(int option) {
    option = std::clamp(option, 0, 2);
    sizeOption_[option]->setChecked(true);
    ++redrawHold_;
    columns_ = kSizeOptions[option].columns;
    cellSize_ = kSizeOptions[option].cellSize;
    showNames_ = kSizeOptions[option].showNames;
    // The page moves just when the selected entry would no longer be on it. It then starts at the
    // beginning of that entry's row: entry 13 in 4 columns gives 13 / 4 × 4 = 12.
    if (selectedIndex_ >= 0 &&
        (selectedIndex_ < topIndex_ || selectedIndex_ >= topIndex_ + cellsPerPage())) {
        topIndex_ = selectedIndex_ / columns_ * columns_;
        const int rows = (int(entries_.size()) + columns_ - 1) / columns_;
        const int last = roundEven(rows - columns_ / 2.0);
        if (topIndex_ / columns_ > last)
            topIndex_ = last * columns_;
    }
    ScrollSet();
    --redrawHold_;
    DispImage();
}

void FileSelectForm::setPanelKinds(const QStringList& rows, int32_t storedRow) {
    {
        // Only the rows are exchanged here; no files are searched, so the list still belongs to
        // the old kind until a listing follows.
        const QSignalBlocker block(combo1_);
        combo1_->clear();
        combo1_->addItems(rows);
        combo1_->setCurrentIndex(storedRow >= 0 && storedRow < combo1_->count() ? storedRow : 0);
    }
}

void FileSelectForm::setKindRow(int row) {
    combo1_->setCurrentIndex(row);
    // An embedded panel must not overwrite the row that the stand-alone browser keeps in the
    // settings.
    if (!embedded_)
        storeComboIndex(mode_ == 1 ? "ModelComboIndex" : "ImageComboIndex", row);
    ++redrawHold_;
    SearchFile();
    ScrollSet();
    selectedIndex_ = -1;
    topIndex_ = 0;
    --redrawHold_;
    DispImage();
}

void FileSelectForm::scrollTo(int value) {
    // A call that doesn't come from the bar moves the bar too, with its signals blocked so that
    // this method isn't entered a second time.
    if (vScroll_->value() != value) {
        const QSignalBlocker block(vScroll_);
        vScroll_->setValue(value);
    }
    topIndex_ = value * columns_;
    // A selection that has scrolled off the page is given up, so OK can't return a file the user
    // no longer sees.
    if (selectedIndex_ >= 0 &&
        (selectedIndex_ < topIndex_ || selectedIndex_ >= topIndex_ + cellsPerPage()))
        selectedIndex_ = -1;
    DispImage();
}

bool FileSelectForm::selectFile(const QString& name) {
    // The name is looked for in the present list, so a file of a kind not shown gives false. The
    // page moves only if the file lies outside it.
    for (int e = 0; e < int(entries_.size()); ++e) {
        if (entries_[e].name != name)
            continue;
        selectedIndex_ = e;
        if (e < topIndex_ || e >= topIndex_ + cellsPerPage()) {
            topIndex_ = e / columns_ * columns_;
            ScrollSet();
        }
        DispImage();
        return true;
    }
    return false;
}

QString FileSelectForm::selectedName() const {
    return selectedIndex_ >= 0 && selectedIndex_ < int(entries_.size())
               ? entries_[selectedIndex_].name
               : QString();
}

int32_t FileSelectForm::selectedSize() const {
    return selectedIndex_ >= 0 && selectedIndex_ < int(entries_.size())
               ? entries_[selectedIndex_].thumbnailSize
               : 0;
}

bool FileSelectForm::eventFilter(QObject* watched, QEvent* event) {
    // Picture1 sends its events here as well, but its name doesn't begin with Img and it gets the
    // default handling. Img12 yields cell 12.
    const QString name = watched->objectName();
    if (name.startsWith(u"Img")) {
        const int k = name.mid(3).toInt();
        if (event->type() == QEvent::MouseButtonPress) {
            DispSelect(k);
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Any button selects, but the left one alone arms a drag. The position is kept so that
            // a slight movement during a click doesn't count as dragging.
            pressedCell_ = mouse->button() == Qt::LeftButton ? k : -1;
            pressedAt_ = mouse->position().toPoint();
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            // A modeless model browser is a drag source: a thumbnail dragged onto a drawing
            // area is read there.
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (pressedCell_ == k && (mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - pressedAt_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                // The cell is disarmed first because the drag runs its own event loop, in which a
                // further move could start a second drag.
                pressedCell_ = -1;
                startDrag();
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease)
            pressedCell_ = -1;
        if (event->type() == QEvent::MouseButtonDblClick) {
            DispSelect(k);
            okClicked();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QMimeData* FileSelectForm::dragData() const {
    // Only a modeless model browser with a selected file gives data; otherwise the answer is null
    // and no drag begins. The data is the full path in UTF-8, and the receiver of the pointer owns
    // it.
    if (mode_ != 1 || dragF_ != 1 || selectedIndex_ < 0 || selectedIndex_ >= int(entries_.size()))
        return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kBrowserMimeType),
                  (folder_ + entries_[std::size_t(selectedIndex_)].name).toUtf8());
    return data;
}

void FileSelectForm::startDrag() {
    QMimeData* data = dragData();
    if (!data)
        return;
    auto* drag = new QDrag(this);
    // The drag takes over the data. The two icons are optional: when one can't be loaded, Qt's
    // default appearance is used in its place.
    drag->setMimeData(data);
    const QPixmap icon(ImageFolder + QStringLiteral("DragQZM.ico"));
    if (!icon.isNull())
        drag->setPixmap(icon);
    const QPixmap area(ImageFolder + QStringLiteral("DragQZM2.ico"));
    if (!area.isNull())
        drag->setDragCursor(area, Qt::CopyAction);
    drag->setHotSpot(QPoint(16, 16));
    drag->exec(Qt::CopyAction);
}

// Hides the browser during a drag if it was opened with that wish. It is hidden and not unloaded
// because DragFileInfo still reads the selection from it.
void FileSelectForm::Dragstart() {
    FileSelectForm* browser = modelessBrowser().data();
    if (!browser || browser->hideF_ != 1 || !browser->isVisible())
        return;
    if (browser->mode_ == 1)
        keepDataFolder(browser->folder_);
    else
        keepImageFolder(browser->folder_);
    browser->hide();
    Qvb_ApplyUiState(UiMode::Selecting);
}

// The shared pointer is cleared at once, as the form lives on until the event loop deletes it and
// QzmFileSelect would otherwise raise it. Deletion is deferred because okClicked and cancelClicked
// call this from within the form.
void FileSelectForm::unloadModeless() {
    // The next read-parts command opens a new browser.
    if (modelessBrowser().data() == this)
        modelessBrowser() = nullptr;
    hide();
    deleteLater();
}

int16_t FileSelectForm::DragFileInfo(QString& fpath, QString& fname, int32_t& width,
                                     int32_t& height, int32_t& flen) {
    // Answers 0 and leaves the arguments as they were when there is no browser or no selection. An
    // existing browser is closed in either case, so the data can be fetched once.
    FileSelectForm* browser = modelessBrowser().data();
    if (!browser)
        return 0;
    int16_t result = 0;
    if (browser->selectedIndex_ >= 0 && browser->selectedIndex_ < int(browser->entries_.size())) {
        const ThumbnailEntry& entry = browser->entries_[std::size_t(browser->selectedIndex_)];
        fpath = browser->folder_;
        fname = entry.name;
        width = entry.width;
        height = entry.height;
        flen = entry.thumbnailSize;
        result = 1;
    }
    browser->unloadModeless();
    return result;
}

void FileSelectForm::rememberFolder() {
    if (embedded_)
        return;
    // For the install folder the kept path is empty, and both values are then written empty, so
    // the next browser starts from its fallback folder.
    const QString kept = userFolderOf(folder_);
    RegKeyHandle directories("Directories");
    writeRegText(directories.handle(), QStringLiteral("LastQzmDrive"), driveOfKept(kept));
    writeRegText(directories.handle(), QStringLiteral("LastQzmPath"), kept);
}

bool FileSelectForm::textureChecksPass(const ThumbnailEntry& entry) {
    const QString title = QString::fromUtf8(currentEdition().productName);
    if (entry.bitCount == 1) {
        showMessageBox(
            QStringLiteral(
                "このイメージは、白黒です。\nテクスチャはカラーでないと利用できません。"),
            title, QV_MB_OK | QV_MB_ICONWARNING);
        return false;
    }
    // Both sides are tested on their own: 256 × 128 passes, 300 × 256 does not. The question is
    // put for image browsers opened with sizeF 1.
    if (!Qvb_IsPowerOfTwo(entry.width) || !Qvb_IsPowerOfTwo(entry.height)) {
        showMessageBox(QStringLiteral("このイメージのサイズは、%1×%2です。\n"
                                      "テクスチャは縦及び横のサイズがそれぞれ\n"
                                      "２のべき乗のイメージでないと利用できません。")
                           .arg(entry.width)
                           .arg(entry.height),
                       title, QV_MB_OK | QV_MB_ICONWARNING);
        return false;
    }
    return true;
}

void FileSelectForm::okClicked() {
    rememberFolder();
    // The folder is remembered even when no file is selected. The form stays open in that case,
    // and chosen_ remains false so that closing it counts as cancelling.
    if (selectedIndex_ < 0) {
        chosen_ = false;
        if (!embedded_)
            Qvb_ApplyUiState(UiMode::Selecting);
        return;
    }
    const ThumbnailEntry& entry = entries_[selectedIndex_];
    if (mode_ == 2 && sizeF_ == 1 && !textureChecksPass(entry))
        return;
    chosen_ = true;
    // A panel reports to its host and does not close itself; the host reads the selection from it.
    if (embedded_) {
        emit browserDone(true);
        return;
    }
    if (mode_ == 1 && dragF_ == 1) {
        keepDataFolder(folder_);
        // Name, folder and size are copied first, because the reading may run an event loop in
        // which the unloaded form, and the entry with it, is deleted.
        const QString folder = folder_, name = entry.name;
        const int32_t size = entry.thumbnailSize;
        unloadModeless();
        Mai_ReadQzFile(folder, name, size);
        return;
    }
    accept();
}

void FileSelectForm::cancelClicked() {
    rememberFolder();
    chosen_ = false;
    if (embedded_) {
        emit browserDone(false);
        return;
    }
    if (dragF_ == 1) {
        unloadModeless();
    } else {
        // The base class is named on purpose: reject is overridden below to call this method, and
        // a plain call would never end.
        QDialog::reject();
    }
    if (CommonHost* window = commonHost())
        window->menuClick(QStringLiteral("EditModeMenu"), -1);
}

// The Esc key arrives here, so it takes the same way as the cancel button.
void FileSelectForm::reject() {
    cancelClicked();
}

void FileSelectForm::closeEvent(QCloseEvent* event) {
    // The window's close button is turned into a cancel, so that the folder is kept and the edit
    // mode restored. After a choice, or for a hidden or embedded form, the closing goes ahead.
    if (!chosen_ && isVisible() && !embedded_) {
        event->ignore();
        cancelClicked();
        return;
    }
    QDialog::closeEvent(event);
}

void FileSelectForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    DispImage();
}

void FileSelectForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A browser left open while the user works in the main window lists again when it comes
    // back, so that files written meanwhile are shown.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !embedded_ && isVisible())
        Initialize_form();
}

void FileSelectForm::Initialize_form() {
    BusyPointer busy;
    // The hold is 1 here and 2 inside setSizeOption, which leaves it at 1, so the drawing at its
    // end is skipped. The page is drawn once, below.
    ++redrawHold_;
    okCommand_->setEnabled(false);
    // The selection follows its file, which the new list may hold at another place.
    const QString selected = selectedName();
    SearchFile();
    selectedIndex_ = -1;
    for (int i = 0; i < int(entries_.size()); ++i)
        if (entries_[i].name == selected) {
            selectedIndex_ = i;
            break;
        }
    // SearchFile has put the page back to the start. Setting the checked size again moves it to
    // the selected file if that lies further down.
    int option = 1;
    for (int i = 0; i < 3; ++i)
        if (sizeOption_[i]->isChecked())
            option = i;
    setSizeOption(option);
    ScrollSet();
    --redrawHold_;
    DispImage();
}

// ---- The opening procedures -------------------------------------------------------------------

int16_t FileSelectForm::QzmFileSelect(QWidget* parent, int16_t dragF, int16_t hideF,
                                      QString& folder, QString& name, int32_t& thumbnailSize) {
    // The answer is 0 for cancelled, 1 for a chosen file and 2 for a modeless browser, whose
    // choice comes later and leaves the arguments unset. A browser already open is brought to the
    // front, so there is one at most.
    if (dragF == 1 && modelessBrowser()) {
        modelessBrowser()->raise();
        return 2;
    }
    auto* form = new FileSelectForm(parent, 1);
    form->dragF_ = dragF;
    form->hideF_ = hideF;
    {
        RegKeyHandle directories("Directories");
        getRegText(directories.handle(), "LastQzmDrive", CurrentDataDrive, QString(), true);
        getRegText(directories.handle(), "LastQzmPath", CurrentDataFolder, QString(), true);
    }
    QString start = CurrentDataFolder;
    // The kept folder may have been removed since, so the install folder and then the home folder
    // are tried.
    if (start.isEmpty() || !form->setFolder(start)) {
        start = productSettings().InstallDir();
        if (start.isEmpty() || !form->setFolder(start))
            form->setFolder(QDir::homePath());
    }
    centreOver(form, parent);
    if (dragF == 1) {
        form->setAttribute(Qt::WA_DeleteOnClose);
        // The pointer is set before the form is shown, because dragging and unloading find the
        // browser through it.
        modelessBrowser() = form;
        Qvb_ApplyUiState(UiMode::FileBrowser);
        form->setModal(false);
        form->show();
        Qvb_SetTopMost(form, true);
        return 2;
    }
    const bool accepted = form->exec() == QDialog::Accepted && form->chosen_;
    int16_t result = 0;
    // The results are copied out before the form is deleted. The caller's variables stay as they
    // were after a cancel.
    if (accepted) {
        folder = form->folder();
        name = form->selectedName();
        thumbnailSize = form->selectedSize();
        keepDataFolder(form->folder());
        result = 1;
    }
    delete form;
    return result;
}

int16_t FileSelectForm::ImgFileSelect(QWidget* parent, QString& fpath, int32_t& width,
                                      int32_t& height, int32_t& flen, int16_t& ftype, int16_t dragF,
                                      int16_t hideF, int16_t sizeF) {
    FileSelectForm form(parent, 2);
    form.dragF_ = dragF;
    form.hideF_ = hideF;
    form.sizeF_ = sizeF;
    QString start = CurrentImageFolder;
    if (start.isEmpty() || !form.setFolder(start)) {
        start = productSettings().InstallDir();
        if (start.isEmpty() || !form.setFolder(start))
            form.setFolder(QDir::homePath());
    }
    centreOver(&form, parent);
    // chosen_ is set with a selection alone, so the index below is valid once both tests have
    // passed.
    if (form.exec() != QDialog::Accepted || !form.chosen_)
        return 0;
    const ThumbnailEntry& entry = form.entries_[form.selectedIndex_];
    fpath = form.folder() + entry.name;
    width = entry.width;
    height = entry.height;
    flen = entry.thumbnailSize;
    ftype = entry.kind;
    keepImageFolder(form.folder());
    return 1;
}

bool FileSelectForm::chooseBitmap(QWidget* parent, QString& path, int32_t& width, int32_t& height) {
    int32_t length = 0;
    int16_t kind = 0;
    // The zeros ask for a modal form without the texture tests, so a bitmap of any size and depth
    // can be chosen.
    return ImgFileSelect(parent, path, width, height, length, kind, 0, 0, 0) == 1 && kind == 2;
}
