// The general settings' page "背  景": the background colour or image, its preview and the
// fit of the window to the image.
#include "envmainform.h"
#include "envpages.h"

#include "common/commonhost.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "files/filedialogs.h"

#include "splitctrl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The engine keeps red in the lowest byte, then green, then blue: 0xFF8040 gives red 0x40, green
// 0x80 and blue 0xFF. QRgb has red and blue the other way round, so the number can't be handed to
// QColor directly.
QColor fromEngineColour(int32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
// The exact inverse of fromEngineColour; alpha is dropped.
int32_t toEngineColour(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace

using namespace envpages;

// ---- Background ----------------------------------------------------------------------------

void EnvMainForm::buildBackPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    auto* frame = new QGroupBox(QStringLiteral("背景の描画方法"), page);
    auto* frameLayout = new QGridLayout(frame);
    auto* group = new QButtonGroup(page);
    const char* captions[2] = {"背景色で塗りつぶし", "背景画像を表示"};
    for (int i = 0; i < 2; ++i) {
        backTypeOption_[i] = new QRadioButton(QString::fromUtf8(captions[i]), frame);
        backTypeOption_[i]->setObjectName(QStringLiteral("BackTypeOption(%1)").arg(i));
        group->addButton(backTypeOption_[i], i);
        connect(backTypeOption_[i], &QRadioButton::clicked, this,
                &EnvMainForm::BackTypeOption_Click);
    }
    colorSample_ = new QLabel(frame);
    colorSample_->setObjectName(QStringLiteral("ColorSample"));
    colorSample_->setFixedSize(40, 20);
    setCmd_ = new QPushButton(QStringLiteral("色..."), frame);
    setCmd_->setObjectName(QStringLiteral("SetCmd"));
    // Keeps the Enter key in the dialog from pressing this button.
    setCmd_->setAutoDefault(false);
    fileNameLabel_ = new QLabel(QStringLiteral("画像ファイル名："), frame);
    fileNameLabel_->setObjectName(QStringLiteral("FileNameLabel"));
    filenameText_ = new QLineEdit(frame);
    filenameText_->setObjectName(QStringLiteral("FilenameText"));
    browseCmd_ = new QPushButton(QStringLiteral("参照..."), frame);
    browseCmd_->setObjectName(QStringLiteral("BrowseCmd"));
    browseCmd_->setAutoDefault(false);
    frameLayout->addWidget(backTypeOption_[0], 0, 0);
    frameLayout->addWidget(colorSample_, 0, 1);
    frameLayout->addWidget(setCmd_, 0, 2);
    frameLayout->addWidget(backTypeOption_[1], 1, 0);
    frameLayout->addWidget(fileNameLabel_, 2, 0);
    frameLayout->addWidget(filenameText_, 3, 0, 1, 2);
    frameLayout->addWidget(browseCmd_, 3, 2);
    grid->addWidget(frame, 0, 0);
    auto* sizeFrame = new QGroupBox(QStringLiteral("ウインドウサイズ"), page);
    windowSizeFrame_ = sizeFrame;
    auto* sizeLayout = new QVBoxLayout(sizeFrame);
    fitToBitmapCheck_ = new QCheckBox(QStringLiteral("画像サイズに合わせて自動調整"), sizeFrame);
    fitToBitmapCheck_->setObjectName(QStringLiteral("FitToBitmapCheck"));
    sizeLayout->addWidget(fitToBitmapCheck_);
    sizeLayout->addWidget(
        new QLabel(QStringLiteral("（自動調整は三面図の時のみ有効）"), sizeFrame));
    grid->addWidget(sizeFrame, 1, 0);
    // The preview is placed by hand inside its square holder, as its geometry is computed.
    auto* holder = new QWidget(page);
    holder->setFixedSize(160, 180);
    auto* previewLabel = new QLabel(QStringLiteral("画像プレビュー："), holder);
    previewLabel->setObjectName(QStringLiteral("ImagePreviewLabel"));
    previewLabel->setGeometry(0, 0, 160, 16);
    previewPicture_ = new QLabel(holder);
    previewPicture_->setObjectName(QStringLiteral("PreviewPicture"));
    // The pixmap is stretched to the label, so the proportions of the image come from the label's
    // geometry alone, which Env_ResizePreviewPicture computes.
    previewPicture_->setScaledContents(true);
    previewPicture_->setFrameShape(QFrame::Box);
    previewPicture_->setGeometry(10, 20, 150, 150);
    grid->addWidget(holder, 0, 1, 2, 1);

    connect(setCmd_, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(fromEngineColour(dialogColour_), this);
        // A cancelled colour dialog returns an invalid colour and the old choice stays. The engine
        // gets dialogColour_ only in Env_UpdateBack.
        if (chosen.isValid())
            dialogColour_ = toEngineColour(chosen);
        fillLabel(colorSample_, fromEngineColour(dialogColour_));
    });
    connect(browseCmd_, &QPushButton::clicked, this, [this] {
        // The browser opens over the dialog (hiding a modal dialog would end it); coming back
        // counts as an activation.
        QString path = filenameText_->text();
        int32_t width = 0, height = 0, length = 0;
        int16_t kind = 0;
        // Any result but 1 leaves the file name and the preview's shape as they were.
        if (FileSelectForm::ImgFileSelect(this, path, width, height, length, kind, 0, 0, 0) == 1) {
            filenameText_->setText(path);
            // Must come before activateBackground, which places the label at the rectangle
            // computed here.
            Env_ResizePreviewPicture(int16_t(width), int16_t(height));
        }
        activateBackground();
    });
}

void EnvMainForm::Env_LoadBack() {
    // The full preview box, taken before the first resize. Every later fit starts from it; read
    // after a resize, it would be an already narrowed rectangle and the preview would keep
    // shrinking.
    previewInitial_ = previewPicture_->geometry();
    previewCurrent_ = previewInitial_;
    EngineString name;
    Qvi_GetBackInfo(&backOn_, &backMode_, name.ref());
    backFile_ = name.text();
    Qvi_GetBackColor(3, &backColour_);
    // Starts equal to the engine's colour, so an update without a new choice writes the same
    // colour back.
    dialogColour_ = backColour_;
    // Fitting the window to the image is offered only in the four-view layout; without a main
    // window it stays off.
    const bool four = main_ && main_->splitMode() == 4;
    backTypeOption_[backOn_ == 1 ? 1 : 0]->setChecked(true);
    if (backOn_ == 1) {
        setCmd_->setEnabled(false);
        browseCmd_->setEnabled(true);
        fileNameLabel_->setEnabled(true);
        filenameText_->setEnabled(true);
        fitToBitmapCheck_->setEnabled(four);
        // This name marks that no image is set, in any letter case, so the box is left empty.
        if (backFile_.compare(QStringLiteral("NONAME.BMP"), Qt::CaseInsensitive) != 0) {
            filenameText_->setText(backFile_);
            int32_t w = 0, h = 0, bits = 0, length = 0;
            EngineString file(backFile_);
            // A non-zero result means the size could not be read; 0 by 0 then gives the preview
            // its full box.
            if (Qvi_GetBmpSize(file.ref(), &w, &h, &bits, &length) != 0)
                w = h = 0;
            Env_ResizePreviewPicture(int16_t(w), int16_t(h));
        } else {
            filenameText_->clear();
        }
    } else {
        filenameText_->clear();
        setCmd_->setEnabled(true);
        browseCmd_->setEnabled(false);
        fileNameLabel_->setEnabled(false);
        filenameText_->setEnabled(false);
        fitToBitmapCheck_->setEnabled(false);
    }
    // Mode 2 is the fit, as Env_UpdateBack writes it. The tick is set even where the box is
    // disabled, so a stored fit isn't lost by opening the dialog in another layout.
    fitToBitmapCheck_->setChecked(backMode_ == 2);
    fillLabel(colorSample_, fromEngineColour(backColour_));
}

// At opening and when the dialog comes back from the image browser.
void EnvMainForm::activateBackground() {
    // Loads the preview from the name in the box, typed or browsed. An empty name leaves the
    // preview alone; a missing file brings a message and keeps the old picture.
    const QString file = filenameText_->text();
    if (file.isEmpty())
        return;
    previewPicture_->setGeometry(previewCurrent_);
    if (!QFileInfo::exists(file)) {
        showMessageBox(QStringLiteral("ファイルがありません。"), QStringLiteral("確認"), 0x30);
        return;
    }
    previewPicture_->setPixmap(QPixmap(file));
}

void EnvMainForm::BackTypeOption_Click() {
    // Reading button 1 is enough for both options, since the group keeps exactly one of them
    // checked.
    const bool image = backTypeOption_[1]->isChecked();
    const bool four = main_ && main_->splitMode() == 4;
    setCmd_->setEnabled(!image);
    browseCmd_->setEnabled(image);
    fileNameLabel_->setEnabled(image);
    filenameText_->setEnabled(image);
    windowSizeFrame_->setEnabled(image && four);
    fitToBitmapCheck_->setEnabled(image && four);
}

// Fits the image's proportions into the initial box and centres it along the shorter side. The
// formulas scale each side by itself and hold only because that box is square (150 by 150).
void EnvMainForm::Env_ResizePreviewPicture(int16_t width, int16_t height) {
    const QRect& box = previewInitial_;
    if (width <= 0 || height <= 0) {
        previewCurrent_ = box;
    } else if (height < width) {
        // For 640 by 480 in the box at (10, 20): 112.5 rounds to 113 high, and the top moves down
        // by 37 / 2 = 18 to 38.
        const int h = int(std::lround(double(box.height()) * height / width));
        previewCurrent_ = QRect(box.left(), box.top() + (box.height() - h) / 2, box.width(), h);
    } else {
        // For 300 by 600 the width is 75 and the left edge moves by 37 to 47. A square image also
        // comes here and fills the box.
        const int w = int(std::lround(double(box.width()) * width / height));
        previewCurrent_ = QRect(box.left() + (box.width() - w) / 2, box.top(), w, box.height());
    }
    previewPicture_->setGeometry(previewCurrent_);
}

void EnvMainForm::Env_UpdateBack() {
    const bool image = backTypeOption_[1]->isChecked();
    int32_t on = image ? 1 : 0;
    // With a plain colour chosen, the name loaded at opening is handed back, so the engine's image
    // name isn't wiped.
    QString file = backFile_;
    if (image) {
        if (!QFileInfo::exists(filenameText_->text())) {
            showMessageBox(QStringLiteral("ファイルがありません。"), QStringLiteral("確認"), 0x30);
            // Leaves before anything is written, so the chosen colour is not applied either.
            return;
        }
        file = filenameText_->text();
        EngineString name(file);
        // Has to come before Bak_FitToBitmap, which asks the engine for the size of the image it
        // now holds.
        Qvi_SetBackImage(name.ref());
    }
    int32_t mode = 0;
    // The tick alone is not enough, because it can remain on a disabled box while the plain colour
    // is chosen.
    if (fitToBitmapCheck_->isChecked() && on == 1) {
        mode = 2;
        Bak_FitToBitmap();
    }
    EngineString name(file);
    Qvi_SetBackInfo(&on, &mode, name.ref());
    Qvi_SetBackColor(3, dialogColour_);
}

void EnvMainForm::Bak_FitToBitmap() {
    int16_t iw = 0, ih = 0;
    // Without a usable image size or a main window, nothing is moved or resized.
    if (Qvi_GetBackImageSize(&iw, &ih) != 0 || iw <= 0 || ih <= 0 || !main_)
        return;
    if (main_->splitMode() == 4) {
        CSplitCtrl* split = main_->splitter();
        const int border = split->Border();
        // The full extent of the panes: two areas side by side plus the border between them, and
        // the same for the height.
        const int w = main_->drawArea(0)->width() + main_->drawArea(1)->width() + border;
        const int h = main_->drawArea(2)->height() + main_->drawArea(0)->height() + border;
        // An axis is moved only if the image fits along it. With w 1000, h 800 and an image of 640
        // by 480, the cross goes to x = 360 and y = 480; an image 1200 wide would leave x as it
        // is.
        if (w >= iw)
            split->SetCrossX(short(w - iw));
        if (h >= ih)
            split->SetCrossY(ih);
        Env_LayoutFourViews();
    } else {
        // The main window's inner area takes the image's size.
        auto* window = qobject_cast<QMainWindow*>(mainWidget_);
        const QSize inner = window && window->centralWidget() ? window->centralWidget()->size()
                                                              : mainWidget_->size();
        // Adding the difference keeps the room that bars and edges take: a window 820 wide with an
        // inner width of 800 becomes 660 for an image 640 wide. Without a central widget the
        // window itself takes the image's size.
        mainWidget_->resize(mainWidget_->width() + iw - inner.width(),
                            mainWidget_->height() + ih - inner.height());
    }
}

void EnvMainForm::Env_LayoutFourViews() {
    // The main window lays its four areas over the splitter's panes itself.
    main_->Mai_LayoutViews();
    // Redrawn after the layout, so the views are drawn at their new sizes.
    Qvb_RedrawViews();
}
