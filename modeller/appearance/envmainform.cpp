#include "envmainform.h"

#include "common/edition.h"
#include "settings/enginetext.h"
#include "palettefolders.h"
#include "appearance/palettestrip.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/recentfiles.h"
#include "common/redraw.h"
#include "common/regnumbers.h"
#include "settings/regsettings.h"
#include "common/mainstate.h"
#include "common/commonhost.h"
#include "common/statuspanels.h"
#include "common/unitclass.h"
#include "shapes/createsettings.h"
#include "files/filedialogs.h"
#include "walk/joystick.h"
#include "walk/walkstate.h"

#include "splitctrl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr float kLargest = 1e10f;

void writeLong(int32_t key, const char* name, int32_t value) {
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(key, valueName.ref(), value);
}

void writeText(int32_t key, const char* name, const QString& text) {
    EngineString valueName{std::string_view(name)};
    EngineString value(text);
    Qvi_RegSetValueString(key, valueName.ref(), value.ref());
}

int32_t readEnvironmentLong(const char* name, int32_t fallback) {
    RegKeyHandle environment("Environment");
    int32_t value = fallback;
    Qvb_GetRegLong(environment.handle(), name, value, fallback);
    return value;
}

QColor fromEngineColour(int32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
int32_t toEngineColour(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void fillLabel(QLabel* label, const QColor& colour) {
    QPixmap pixmap(label->size().isEmpty() ? QSize(16, 16) : label->size());
    pixmap.fill(colour);
    label->setPixmap(pixmap);
}

const QString kIdleText = QStringLiteral("  ジョイスティックを操作してください。\n"
                                         "  ジョイスティックの調整、スイッチの設定を行う場合は、"
                                         "左の[調整]ボタンを押してください。");
const QString kCentreText = QStringLiteral("  ジョイスティックの中心を決定します。ジョイスティックから"
                                           "手を放して、左の[次>>]ボタンを押してください。");
const QString kSwitchTail = QStringLiteral("\n設定しない場合は、左の[次>>]ボタンを押してください。");
const char* const kSwitchText[6] = {
    "  視線方向を上に向けるスイッチの設定をします。設定したいスイッチを押してください。",
    "  視線方向を下に向けるスイッチの設定をします。設定したいスイッチを押してください。",
    "  視線方向を左に向けるスイッチの設定をします。設定したいスイッチを押してください。",
    "  視線方向を右に向けるスイッチの設定をします。設定したいスイッチを押してください。",
    "  オブジェクトをクリックするスイッチの設定をします。設定したいスイッチを押してください。",
    "  モードを変更するスイッチの設定をします。設定したいスイッチを押してください。"};
// The switch slot that steps 5 to 10 fill: look up, down, left, right, click, mode change.
constexpr int kStepSlot[6] = {2, 3, 4, 5, 0, 1};

int32_t roundHalfEven(double v) {
    return int32_t(std::nearbyint(v));
}

} // namespace

// ---- Fog curve pictures -------------------------------------------------------------------

QImage fogCurvePicture(int mode, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    const QRect plot(28, 18, w - 40, h - 40);
    p.setPen(Qt::black);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    // Axes with their arrows and labels: density upwards, distance to the right.
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawText(QRect(0, 0, w, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("↑霧の濃さ"));
    p.drawText(QRect(0, h - 16, w - 2, 16), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("距離→"));
    p.drawText(QRect(2, plot.top(), 24, 12), Qt::AlignRight, QStringLiteral("濃"));
    p.drawText(QRect(2, plot.bottom() - 12, 24, 12), Qt::AlignRight, QStringLiteral("薄"));
    p.drawText(QRect(plot.left(), plot.bottom() + 2, 24, 12), Qt::AlignLeft, QStringLiteral("近"));
    p.drawText(QRect(plot.right() - 24, plot.bottom() + 2, 24, 12), Qt::AlignRight,
               QStringLiteral("遠"));
    // The density against distance: none, a straight rise, 1 - e^-x and 1 - e^-(x^2).
    QPainterPath path;
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        double d = 0;
        if (mode == 1)
            d = t;
        else if (mode == 2)
            d = 1 - std::exp(-3.5 * t);
        else if (mode == 3)
            d = 1 - std::exp(-(2.5 * t) * (2.5 * t));
        const QPointF at(plot.left() + t * plot.width(), plot.bottom() - d * plot.height());
        if (i == 0)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    p.setPen(QPen(QColor(0, 0, 192), 2));
    p.drawPath(path);
    return image;
}

// ---- Frame ---------------------------------------------------------------------------------

EnvMainForm::EnvMainForm(CommonHost* main)
    : QDialog(main ? main->hostWidget() : nullptr), main_(main),
      mainWidget_(main ? main->hostWidget() : nullptr) {
    setObjectName(QStringLiteral("Env_MainForm"));
    setWindowTitle(QStringLiteral("一般設定"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    tab_ = new QTabBar(this);
    tab_->setObjectName(QStringLiteral("Env_Tab"));
    const char* const tabs[10][2] = {
        {"背  景", "背景色/イメージの設定"},         {"フォグ", "フォグ効果の設定"},
        {"視  界", "クリッピング設定"},              {"ｸﾞﾘｯﾄﾞ・単位", "グリッド設定"},
        {"ｳｫｰｸｽﾙｰ", "ｳｫｰｸｽﾙｰ設定"},                  {"ｼｪｲﾃﾞｨﾝｸﾞ", "ドラッグ時のモデルの見え方"},
        {"ｼﾞｮｲｽﾃｨｯｸ", "ジョイスティックの設定、調整"}, {"パス", "ファイル検索パスの設定"},
        {"自動保存", "自動保存の環境設定"},          {"パレット", "パレット設定"}};
    for (int i = 0; i < 10; ++i) {
        tab_->addTab(QString::fromUtf8(tabs[i][0]));
        tab_->setTabToolTip(i, QString::fromUtf8(tabs[i][1]));
    }
    layout->addWidget(tab_);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    for (int i = 0; i <= 10; ++i) {
        auto* page = new QWidget(pages_);
        page->setObjectName(QStringLiteral("PagePicture(%1)").arg(i));
        pages_->addWidget(page);
    }
    layout->addWidget(pages_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okCmd_ = new QPushButton(QStringLiteral("ＯＫ"), this);
    okCmd_->setObjectName(QStringLiteral("OKCmd"));
    okCmd_->setAutoDefault(false);
    okCmd_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    cancel->setAutoDefault(false);
    buttons->addWidget(okCmd_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(okCmd_, &QPushButton::clicked, this, &EnvMainForm::OKCmd_Click);
    connect(cancel, &QPushButton::clicked, this, &EnvMainForm::reject);
    connect(tab_, &QTabBar::currentChanged, this, &EnvMainForm::Env_Tab_Click);
    joyTimer_.setObjectName(QStringLiteral("JoyTimer"));
    connect(&joyTimer_, &QTimer::timeout, this, &EnvMainForm::JoyTimer_Timer);

    unit_ = 0;
    Qvi_GetUnit(&unit_);
    if (unit_ < 0 || unit_ >= kLengthUnitCount)
        unit_ = 0;
    lengthFormatOf(unit_, format_, minimum_);

    buildBackPage(pages_->widget(0));
    buildFogPage(pages_->widget(1));
    buildClipPage(pages_->widget(2));
    buildGridPage(pages_->widget(3));
    buildWalkPage(pages_->widget(4));
    buildShadingPage(pages_->widget(6));
    buildJoystickPage(pages_->widget(7));
    buildAutoSavePage(pages_->widget(9));
    for (int page : {8, 10}) {
        auto* holder = new QVBoxLayout(pages_->widget(page));
        holder->setContentsMargins(0, 0, 0, 0);
        if (page == 8)
            holder->addWidget(searchPage_ = new SearchPathPage(pages_->widget(page)));
        else
            holder->addWidget(palettePage_ = new PalettePathPage(pages_->widget(page)));
    }
    adjustSize();
    setFixedSize(sizeHint());

    // Opening, in the order the pages depend on one another.
    loading_ = true;
    pages_->setCurrentIndex(0);
    Env_LoadBack();
    Env_LoadFog();
    Env_LoadClip();
    Env_LoadGrid();
    Env_LoadUnit();
    Env_LoadWalk();
    Env_LoadShading();
    Env_LoadJoystick();
    searchPage_->Env_LoadSearchPath();
    Env_LoadAutoSave();
    palettePage_->Env_LoadPalPath();
    loading_ = false;
    calibrationDone_ = false;
    if (main_)
        move(mainWidget_->x() + (mainWidget_->width() - width()) / 2,
             mainWidget_->y() + (mainWidget_->height() - height()) / 2);
}

EnvMainForm::~EnvMainForm() = default;

// A length or number box: Enter validates it (and is swallowed so that OK is not pressed),
// leaving it validates it too; a key typed into it takes the default role from OK.
QLineEdit* EnvMainForm::numberBox(QWidget* page, const char* name) {
    auto* box = new QLineEdit(page);
    box->setObjectName(QString::fromLatin1(name));
    box->installEventFilter(this);
    connect(box, &QLineEdit::editingFinished, this, [this, box] { validate(box); });
    connect(box, &QLineEdit::textEdited, this, [this, box] {
        if (box != fogDensityText_ && box != autoSaveIntervalText_)
            okCmd_->setDefault(false);
    });
    return box;
}

bool EnvMainForm::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            validate(box);
            return true;
        }
    }
    if (box && event->type() == QEvent::FocusOut && box->isEnabled())
        validate(box);
    return QDialog::eventFilter(watched, event);
}

void EnvMainForm::validate(QLineEdit* box) {
    if (loading_)
        return;
    if (box == fogDensityText_) {
        fogDensity_ = Qvb_CheckSingleText(box, fogDensity_, 0, 1, QStringLiteral("####0.00"));
        fogSlider_->blockSignals(true);
        fogSlider_->setValue(int(std::lround(fogDensity_ * 100)));
        fogSlider_->blockSignals(false);
        return;
    }
    if (box == autoSaveIntervalText_) {
        Qvb_CheckLongText(box, 10, 1, 60);
        return;
    }
    float* held = nullptr;
    bool* flag = nullptr;
    float smallest = minimum_;
    if (box == intervalText_) {
        held = &interval_;
        flag = &intervalChanged_;
    } else if (box == degreeText_) {
        held = &degree_;
        flag = &degreeChanged_;
    } else if (box == nearText_) {
        held = &near_;
    } else if (box == farText_) {
        held = &far_;
        double typed = 0;
        if (isNumericText(nearText_->text(), &typed))
            smallest = float(typed);
    } else if (box == lowerText_) {
        held = &lower_;
    } else if (box == tallText_) {
        held = &tall_;
        flag = &tallChanged_;
    } else if (box == threshText_) {
        held = &thresh_;
        flag = &threshChanged_;
    }
    if (!held)
        return;
    *held = Qvb_CheckSingleText(box, *held, smallest, kLargest, format_);
    if (flag)
        *flag = true;
    // The second edition's base size follows the grid interval while the mode is on.
    if (box == intervalText_ && currentEdition().id == 2 && baseSizeMode_ == 1)
        baseSize_ = interval_;
    okCmd_->setDefault(true);
}

void EnvMainForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activateBackground();
}

void EnvMainForm::Env_Tab_Click(int index) {
    const int page = pageOfTab(index + 1);
    pages_->setCurrentIndex(page);
    if (page == 1) {
        for (int i = 0; i < 4; ++i)
            if (fogOption_[i]->isChecked())
                fogPictures_->setCurrentIndex(i);
    }
    calibrationStep_ = 0;
    if (page == 7) {
        showJoystickIdleText();
        calibrateButton_->setText(QStringLiteral("調整"));
        joyTimer_.start(1);
    } else {
        joyTimer_.stop();
    }
    if (page == 8)
        searchPage_->cameToFront();
}

void EnvMainForm::OKCmd_Click() {
    Env_UpdateBack();
    Env_UpdateFog();
    Env_UpdateClip();
    Env_UpdateGrid();
    Env_UpdateUnit();
    Env_UpdateWalk();
    Env_UpdateShading();
    Env_UpdateJoystick();
    searchPage_->Env_UpdateSearchPath();
    Env_UpdateAutoSave();
    palettePage_->Env_UpdatePalPath();
    Mai_UpdateTab();
    joyTimer_.stop();
    Qvb_RedrawViewsMarked();
    SceneModified = 1;
    if (main_)
        main_->updateTitle();
    accept();
}

void EnvMainForm::reject() {
    joyTimer_.stop();
    if (JoystickState > 0) {
        Qvi_SetJoyCalibrate(&calibrationCopy_.minimum, &calibrationCopy_.maximum,
                            &calibrationCopy_.centre, &calibrationCopy_.deadZone,
                            calibrationCopy_.throttle);
        JoystickSwitchTable = switchCopy_;
        HatSwitch = hatCopy_;
    }
    Qvb_LoadSearchPaths();
    Qvb_RedrawViewsMarked();
    QDialog::reject();
}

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
    sizeLayout->addWidget(new QLabel(QStringLiteral("（自動調整は三面図の時のみ有効）"), sizeFrame));
    grid->addWidget(sizeFrame, 1, 0);
    // The preview is placed by hand inside its square holder, as its geometry is computed.
    auto* holder = new QWidget(page);
    holder->setFixedSize(160, 180);
    auto* previewLabel = new QLabel(QStringLiteral("画像プレビュー："), holder);
    previewLabel->setObjectName(QStringLiteral("ImagePreviewLabel"));
    previewLabel->setGeometry(0, 0, 160, 16);
    previewPicture_ = new QLabel(holder);
    previewPicture_->setObjectName(QStringLiteral("PreviewPicture"));
    previewPicture_->setScaledContents(true);
    previewPicture_->setFrameShape(QFrame::Box);
    previewPicture_->setGeometry(10, 20, 150, 150);
    grid->addWidget(holder, 0, 1, 2, 1);

    connect(setCmd_, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(fromEngineColour(dialogColour_), this);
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
        if (FileSelectForm::ImgFileSelect(this, path, width, height, length, kind, 0, 0, 0) == 1) {
            filenameText_->setText(path);
            Env_ResizePreviewPicture(int16_t(width), int16_t(height));
        }
        activateBackground();
    });
}

void EnvMainForm::Env_LoadBack() {
    previewInitial_ = previewPicture_->geometry();
    previewCurrent_ = previewInitial_;
    EngineString name;
    Qvi_GetBackInfo(&backOn_, &backMode_, name.ref());
    backFile_ = name.text();
    Qvi_GetBackColor(3, &backColour_);
    dialogColour_ = backColour_;
    const bool four = main_ && main_->splitMode() == 4;
    backTypeOption_[backOn_ == 1 ? 1 : 0]->setChecked(true);
    if (backOn_ == 1) {
        setCmd_->setEnabled(false);
        browseCmd_->setEnabled(true);
        fileNameLabel_->setEnabled(true);
        filenameText_->setEnabled(true);
        fitToBitmapCheck_->setEnabled(four);
        if (backFile_.compare(QStringLiteral("NONAME.BMP"), Qt::CaseInsensitive) != 0) {
            filenameText_->setText(backFile_);
            int32_t w = 0, h = 0, bits = 0, length = 0;
            EngineString file(backFile_);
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
    fitToBitmapCheck_->setChecked(backMode_ == 2);
    fillLabel(colorSample_, fromEngineColour(backColour_));
}

// At opening and when the dialog comes back from the image browser.
void EnvMainForm::activateBackground() {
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
    const bool image = backTypeOption_[1]->isChecked();
    const bool four = main_ && main_->splitMode() == 4;
    setCmd_->setEnabled(!image);
    browseCmd_->setEnabled(image);
    fileNameLabel_->setEnabled(image);
    filenameText_->setEnabled(image);
    windowSizeFrame_->setEnabled(image && four);
    fitToBitmapCheck_->setEnabled(image && four);
}

void EnvMainForm::Env_ResizePreviewPicture(int16_t width, int16_t height) {
    const QRect& box = previewInitial_;
    if (width <= 0 || height <= 0) {
        previewCurrent_ = box;
    } else if (height < width) {
        const int h = int(std::lround(double(box.height()) * height / width));
        previewCurrent_ = QRect(box.left(), box.top() + (box.height() - h) / 2, box.width(), h);
    } else {
        const int w = int(std::lround(double(box.width()) * width / height));
        previewCurrent_ = QRect(box.left() + (box.width() - w) / 2, box.top(), w, box.height());
    }
    previewPicture_->setGeometry(previewCurrent_);
}

void EnvMainForm::Env_UpdateBack() {
    const bool image = backTypeOption_[1]->isChecked();
    int32_t on = image ? 1 : 0;
    QString file = backFile_;
    if (image) {
        if (!QFileInfo::exists(filenameText_->text())) {
            showMessageBox(QStringLiteral("ファイルがありません。"), QStringLiteral("確認"), 0x30);
            return;
        }
        file = filenameText_->text();
        EngineString name(file);
        Qvi_SetBackImage(name.ref());
    }
    int32_t mode = 0;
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
    if (Qvi_GetBackImageSize(&iw, &ih) != 0 || iw <= 0 || ih <= 0 || !main_)
        return;
    if (main_->splitMode() == 4) {
        CSplitCtrl* split = main_->splitter();
        const int border = split->Border();
        const int w = main_->drawArea(0)->width() + main_->drawArea(1)->width() + border;
        const int h = main_->drawArea(2)->height() + main_->drawArea(0)->height() + border;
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
        mainWidget_->resize(mainWidget_->width() + iw - inner.width(),
                            mainWidget_->height() + ih - inner.height());
    }
}

void EnvMainForm::Env_LayoutFourViews() {
    // The main window lays its four areas over the splitter's panes itself.
    main_->Mai_LayoutViews();
    Qvb_RedrawViews();
}

// ---- Fog -----------------------------------------------------------------------------------

void EnvMainForm::buildFogPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("濃さの変化のしかた："), page), 0, 0);
    auto* group = new QButtonGroup(page);
    const char* captions[4] = {"フォグなし", "パターン１", "パターン２", "パターン３"};
    fogPictures_ = new QStackedWidget(page);
    fogPictures_->setObjectName(QStringLiteral("FogPictures"));
    for (int i = 0; i < 4; ++i) {
        fogOption_[i] = new QRadioButton(QString::fromUtf8(captions[i]), page);
        fogOption_[i]->setObjectName(QStringLiteral("FogOption(%1)").arg(i));
        group->addButton(fogOption_[i], i);
        grid->addWidget(fogOption_[i], 1 + i, 0);
        connect(fogOption_[i], &QRadioButton::clicked, this, [this, i] { FogOption_Click(i); });
        auto* picture = new QLabel(fogPictures_);
        picture->setObjectName(QStringLiteral("FogPicture(%1)").arg(i));
        picture->setPixmap(QPixmap::fromImage(fogCurvePicture(i, QSize(180, 120))));
        fogPictures_->addWidget(picture);
    }
    grid->addWidget(fogPictures_, 0, 1, 5, 2);
    grid->addWidget(new QLabel(QStringLiteral("フォグの濃さ："), page), 5, 0);
    fogDensityText_ = numberBox(page, "FogDensityText");
    fogDensityText_->setText(QStringLiteral("0.00"));
    grid->addWidget(fogDensityText_, 5, 1);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(new QLabel(QStringLiteral("薄く"), page));
    fogSlider_ = new QSlider(Qt::Horizontal, page);
    fogSlider_->setObjectName(QStringLiteral("FogSlider"));
    fogSlider_->setRange(0, 100);
    sliderRow->addWidget(fogSlider_);
    sliderRow->addWidget(new QLabel(QStringLiteral("濃く"), page));
    grid->addLayout(sliderRow, 6, 0, 1, 3);
    connect(fogSlider_, &QSlider::valueChanged, this, [this](int value) {
        fogDensityText_->setText(formatNumber(value / 100.0, QStringLiteral("####0.00")));
    });
}

void EnvMainForm::Env_LoadFog() {
    fogMode_ = Qvi_GetFogMode();
    if (fogMode_ < 0 || fogMode_ > 3)
        fogMode_ = 0;
    fogOption_[fogMode_]->setChecked(true);
    fogPictures_->setCurrentIndex(fogMode_);
    Qvi_GetFogDensity(&fogDensity_);
    fogSlider_->blockSignals(true);
    fogSlider_->setValue(int(std::lround(fogDensity_ * 100)));
    fogSlider_->blockSignals(false);
    fogDensityText_->setText(formatNumber(fogDensity_, QStringLiteral("####0.00")));
    const bool density = fogMode_ >= 2;
    fogDensityText_->setEnabled(density);
    fogSlider_->setEnabled(density);
    Qvi_SetFogExpParam(3.5f, 0.05f);
}

void EnvMainForm::FogOption_Click(int index) {
    fogDensityText_->setEnabled(index >= 2);
    fogSlider_->setEnabled(index >= 2);
    fogPictures_->setCurrentIndex(index);
}

void EnvMainForm::Env_UpdateFog() {
    for (int i = 0; i < 4; ++i)
        if (fogOption_[i]->isChecked())
            fogMode_ = i;
    Qvi_SetFogMode(fogMode_);
    double value = fogDensity_;
    if (isNumericText(fogDensityText_->text(), &value))
        fogDensity_ = float(value);
    Qvi_SetFogDensity(fogDensity_);
}

// ---- Clipping ------------------------------------------------------------------------------

void EnvMainForm::buildClipPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* group = new QButtonGroup(page);
    fixOption_[0] = new QRadioButton(QStringLiteral("視界の範囲を固定する"), page);
    fixOption_[1] = new QRadioButton(QStringLiteral("視界の範囲を自動調整する"), page);
    auto* fixed = new QGroupBox(page);
    fixed->setObjectName(QStringLiteral("VolumeFrame"));
    auto* fixedLayout = new QGridLayout(fixed);
    fixedLayout->addWidget(fixOption_[0], 0, 0, 1, 5);
    fixedLayout->addWidget(new QLabel(QStringLiteral("現在の視界の範囲"), fixed), 1, 0, 1, 5);
    nearText_ = numberBox(fixed, "NearText");
    farText_ = numberBox(fixed, "FarText");
    for (int i = 2; i <= 4; ++i) {
        unitLabel_[i] = new QLabel(page);
        unitLabel_[i]->setObjectName(QStringLiteral("UnitLabel(%1)").arg(i));
    }
    fixedLayout->addWidget(nearText_, 2, 0);
    fixedLayout->addWidget(unitLabel_[2], 2, 1);
    fixedLayout->addWidget(new QLabel(QStringLiteral("～"), fixed), 2, 2);
    fixedLayout->addWidget(farText_, 2, 3);
    fixedLayout->addWidget(unitLabel_[3], 2, 4);
    layout->addWidget(fixed);
    auto* automatic = new QGroupBox(page);
    auto* autoLayout = new QGridLayout(automatic);
    autoLayout->addWidget(fixOption_[1], 0, 0, 1, 3);
    autoLayout->addWidget(new QLabel(QStringLiteral("視界の下限値"), automatic), 1, 0);
    lowerText_ = numberBox(automatic, "LowerText");
    autoLayout->addWidget(lowerText_, 1, 1);
    autoLayout->addWidget(unitLabel_[4], 1, 2);
    layout->addWidget(automatic);
    for (int i = 0; i < 2; ++i) {
        fixOption_[i]->setObjectName(QStringLiteral("FixOption(%1)").arg(i));
        group->addButton(fixOption_[i], i);
        connect(fixOption_[i], &QRadioButton::clicked, this, [this, i] { FixOption_Click(i); });
    }
}

void EnvMainForm::Env_LoadClip() {
    Qvi_GetNearClip(1, &near_);
    Qvi_GetFarClip(1, &far_);
    const int index = Qvi_GetClippingMode() == 1 ? 0 : 1;
    fixOption_[index]->setChecked(true);
    FixOption_Click(index);
}

void EnvMainForm::FixOption_Click(int index) {
    if (index == 1) {
        Qvi_GetFarClip(0, &far_);
        Qvi_GetNearClip(0, &near_);
        nearText_->setText(formatNumber(near_, format_));
        farText_->setText(formatNumber(far_, format_));
        nearText_->setEnabled(false);
        farText_->setEnabled(false);
        lowerText_->setEnabled(true);
    } else {
        nearText_->setText(formatNumber(near_, format_));
        farText_->setText(formatNumber(far_, format_));
        nearText_->setEnabled(true);
        farText_->setEnabled(true);
        double value = 0;
        if (isNumericText(nearText_->text(), &value))
            near_ = float(value);
        if (isNumericText(farText_->text(), &value))
            far_ = float(value);
        lowerText_->setEnabled(false);
    }
    Qvi_GetNearClip(1, &lower_);
    lowerText_->setText(formatNumber(lower_, format_));
}

void EnvMainForm::Env_UpdateClip() {
    if (fixOption_[0]->isChecked()) {
        Qvi_SetFixedFarClip(&far_);
        Qvi_SetFixedNearClip(&near_);
        Qvi_SetClippingMode(1);
    } else {
        Qvi_SetFixedNearClip(&lower_);
        Qvi_SetClippingMode(0);
    }
}

// ---- Grid and unit -------------------------------------------------------------------------

void EnvMainForm::buildGridPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    visibleCheck_ = new QCheckBox(QStringLiteral("グリッド表示"), page);
    visibleCheck_->setObjectName(QStringLiteral("VisibleCheck"));
    alignCheck_ = new QCheckBox(QStringLiteral("グリッドに吸着"), page);
    alignCheck_->setObjectName(QStringLiteral("AlignCheck"));
    constGridCheck_ =
        new QCheckBox(QStringLiteral("グリッド間隔をウィンドウサイズに合わせ自動調整する"), page);
    constGridCheck_->setObjectName(QStringLiteral("ConstGridCheck"));
    axisCheck_ = new QCheckBox(QStringLiteral("座標軸を表示"), page);
    axisCheck_->setObjectName(QStringLiteral("AxisCheck"));
    for (QCheckBox* check : {visibleCheck_, alignCheck_, constGridCheck_})
        connect(check, &QCheckBox::clicked, this, [this] { gridModeChanged_ = true; });
    intervalText_ = numberBox(page, "IntervalText");
    degreeText_ = numberBox(page, "DegreeText");
    unitLabel_[0] = new QLabel(page);
    unitLabel_[0]->setObjectName(QStringLiteral("UnitLabel(0)"));
    unitLabel_[0]->hide();
    grid->addWidget(visibleCheck_, 0, 0);
    grid->addWidget(alignCheck_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("グリッド間隔"), page), 2, 0);
    grid->addWidget(intervalText_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("最小回転角"), page), 3, 0);
    grid->addWidget(degreeText_, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("°"), page), 3, 2);
    grid->addWidget(constGridCheck_, 4, 0, 1, 3);
    grid->addWidget(axisCheck_, 5, 0, 1, 3);
    auto* frame = new QGroupBox(QStringLiteral("長さの単位"), page);
    auto* frameLayout = new QVBoxLayout(frame);
    auto* group = new QButtonGroup(page);
    const char* captions[4] = {"ﾐﾘﾒｰﾄﾙ", "ｾﾝﾁﾒｰﾄﾙ", "ﾒｰﾄﾙ", "ｲﾝﾁ"};
    for (int i = 0; i < 4; ++i) {
        unitOption_[i] = new QRadioButton(QString::fromUtf8(captions[i]), frame);
        unitOption_[i]->setObjectName(QStringLiteral("UnitOption(%1)").arg(8 + i));
        group->addButton(unitOption_[i], i);
        frameLayout->addWidget(unitOption_[i]);
        connect(unitOption_[i], &QRadioButton::clicked, this, [this, i] { UnitOption_Click(i); });
    }
    grid->addWidget(frame, 0, 3, 6, 1);

    // The page no tab shows: it holds the base size and its mode as they were read.
    QWidget* hidden = pages_->widget(5);
    auto* hiddenLayout = new QGridLayout(hidden);
    hiddenLayout->addWidget(new QLabel(QStringLiteral("大きさの基準"), hidden), 0, 0);
    baseSizeText_ = new QLineEdit(hidden);
    baseSizeText_->setObjectName(QStringLiteral("BaseSizeText"));
    hiddenLayout->addWidget(baseSizeText_, 0, 1);
    baseSizeAlignCheck_ = new QCheckBox(QStringLiteral("大きさの基準をグリッドに合わせる"), hidden);
    baseSizeAlignCheck_->setObjectName(QStringLiteral("BaseSizeAlignCheck"));
    hiddenLayout->addWidget(baseSizeAlignCheck_, 1, 0, 1, 2);
}

void EnvMainForm::Env_LoadGrid() {
    const int32_t mode = Qvi_GetGridMode();
    alignCheck_->setChecked((mode & 1) != 0);
    visibleCheck_->setChecked((mode & 2) != 0);
    constGridCheck_->setChecked((mode & 4) != 0);
    Qvi_GetGridInterval(&interval_);
    Qvi_GetUnitDegree(&degree_);
    intervalText_->setText(formatNumber(interval_, format_));
    degreeText_->setText(formatNumber(degree_, format_));
    axisCheck_->setChecked(AxisDisplay != 0);
    gridModeChanged_ = intervalChanged_ = degreeChanged_ = false;
}

void EnvMainForm::Env_LoadUnit() {
    unitInForce_ = unit_;
    unitOption_[unit_]->setChecked(true);
    Qvi_GetBaseSize(&baseSize_);
    int32_t mode = 0;
    Qvi_GetBaseSizeMode(&mode);
    baseSizeMode_ = int16_t(mode);
    baseSizeText_->setText(formatNumber(baseSize_, format_));
    baseSizeAlignCheck_->setChecked(baseSizeMode_ != 0);
    showUnitNames();
    unitChanged_ = baseSizeChanged_ = baseSizeModeChanged_ = false;
}

void EnvMainForm::showUnitNames() {
    for (QLabel* label : unitLabel_)
        if (label)
            label->setText(QString::fromLatin1(unitLabel(unit_)));
}

void EnvMainForm::reformatLengths() {
    const std::pair<QLineEdit*, float> boxes[] = {
        {baseSizeText_, baseSize_}, {farText_, far_},   {nearText_, near_}, {intervalText_, interval_},
        {lowerText_, lower_},       {tallText_, tall_}, {threshText_, thresh_}};
    for (const auto& [box, value] : boxes)
        box->setText(formatNumber(value, format_));
}

void EnvMainForm::UnitOption_Click(int unit) {
    if (unit == unit_)
        return;
    const double r = unitRatio(unit_, unit);
    unitChanged_ = true;
    double value = 0;
    if (!tallText_->text().isEmpty()) {
        if (isNumericText(tallText_->text(), &value))
            tall_ = float(value * r);
        tallChanged_ = true;
    }
    if (!threshText_->text().isEmpty()) {
        if (isNumericText(threshText_->text(), &value))
            thresh_ = float(value * r);
        threshChanged_ = true;
    }
    unit_ = unit;
    lengthFormatOf(unit_, format_, minimum_);
    showUnitNames();
    reformatLengths();
}

void EnvMainForm::Env_UpdateGrid() {
    const int32_t mode = (Qvi_GetGridMode() & 8) + (alignCheck_->isChecked() ? 1 : 0) +
                         (visibleCheck_->isChecked() ? 2 : 0) +
                         (constGridCheck_->isChecked() ? 4 : 0);
    if (main_) {
        main_->setItemChecked("AlignToGridMenu", -1, alignCheck_->isChecked());
        main_->setItemChecked("GridModeMenu", -1, visibleCheck_->isChecked());
    }
    Qvi_SetGridMode(mode);
    Qvi_SetGridInterval(&interval_);
    Qvi_SetUnitDegree(&degree_);
    AxisDisplay = axisCheck_->isChecked() ? 1 : 0;
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    if (gridModeChanged_)
        writeLong(key, "GridMode", mode);
    if (intervalChanged_)
        writeRegNumber(key, "GridInterval", interval_);
    if (degreeChanged_)
        writeRegNumber(key, "UnitDegree", degree_);
}

void EnvMainForm::Env_UpdateUnit() {
    if (unit_ != unitInForce_) {
        Mdl_ConvertCreateLengths(unitInForce_, unit_);
        lengthFormatOf(unit_, LengthFormat, LengthStep);
    }
    Qvi_SetUnit(unit_);
    Qvi_SetBaseSizeMode(baseSizeMode_);
    if (currentEdition().id == 2 && baseSizeMode_ == 1)
        baseSize_ = interval_;
    Qvi_SetBaseSize(&baseSize_);
    Mai_PrintBaseSize();
    Mai_PrintGridInterval();
    if (unitChanged_) {
        RegKeyHandle environment("Environment");
        writeLong(environment.handle(), "Unit", unit_);
    }
}

// ---- Walk-through --------------------------------------------------------------------------

void EnvMainForm::buildWalkPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    pollingCheck_ = new QCheckBox(QStringLiteral("壁を通り抜けない"), page);
    pollingCheck_->setObjectName(QStringLiteral("PollingCheck"));
    connect(pollingCheck_, &QCheckBox::clicked, this, [this] { pollingChanged_ = true; });
    methodCombo_ = new QComboBox(page);
    methodCombo_->setObjectName(QStringLiteral("MethodCombo"));
    methodCombo_->addItems({QStringLiteral("ウォークスルー"), QStringLiteral("フライスルー"),
                            QStringLiteral("バードビュー")});
    connect(methodCombo_, &QComboBox::currentIndexChanged, this, &EnvMainForm::MethodCombo_Click);
    tallCaption_ = new QLabel(QStringLiteral("目の高さ"), page);
    tallCaption_->setObjectName(QStringLiteral("CaptionLabel(0)"));
    threshCaption_ = new QLabel(QStringLiteral("昇れる高さ"), page);
    threshCaption_->setObjectName(QStringLiteral("CaptionLabel(7)"));
    tallText_ = numberBox(page, "TallText");
    threshText_ = numberBox(page, "ThreshText");
    for (int i : {1, 5}) {
        unitLabel_[i] = new QLabel(page);
        unitLabel_[i]->setObjectName(QStringLiteral("UnitLabel(%1)").arg(i));
    }
    clickModeCheck_ =
        new QCheckBox(QStringLiteral("ｼﾝｸﾞﾙｸﾘｯｸで動作開始し、ﾀﾞﾌﾞﾙｸﾘｯｸでﾜｰﾌﾟする"), page);
    clickModeCheck_->setObjectName(QStringLiteral("ClickModeCheck"));
    grid->addWidget(pollingCheck_, 0, 0, 1, 3);
    auto* frame = new QGroupBox(page);
    auto* frameLayout = new QGridLayout(frame);
    frameLayout->addWidget(methodCombo_, 0, 0, 1, 3);
    frameLayout->addWidget(tallCaption_, 1, 0);
    frameLayout->addWidget(tallText_, 1, 1);
    frameLayout->addWidget(unitLabel_[1], 1, 2);
    frameLayout->addWidget(threshCaption_, 2, 0);
    frameLayout->addWidget(threshText_, 2, 1);
    frameLayout->addWidget(unitLabel_[5], 2, 2);
    grid->addWidget(frame, 1, 0, 1, 3);
    grid->addWidget(clickModeCheck_, 2, 0, 1, 3);
}

void EnvMainForm::Env_LoadWalk() {
    int32_t collision = 0, method = 1;
    Qvi_GetWalkThroughMode(&collision, &method);
    pollingCheck_->setChecked(collision != 0);
    const int index = std::clamp(1 - method, 0, 2);
    if (methodCombo_->currentIndex() == index)
        MethodCombo_Click();
    else
        methodCombo_->setCurrentIndex(index);
    Qvi_GetTall(&tall_);
    Qvi_GetThreshold(&thresh_);
    tallText_->setText(formatNumber(tall_, format_));
    threshText_->setText(formatNumber(thresh_, format_));
    clickModeCheck_->setChecked(WalkClickMode != 0);
    pollingChanged_ = methodChanged_ = tallChanged_ = threshChanged_ = false;
}

void EnvMainForm::MethodCombo_Click() {
    methodChanged_ = true;
    const bool walk = methodCombo_->currentIndex() == 0;
    tallCaption_->setText(walk ? QStringLiteral("身長") : QStringLiteral("高さ"));
    threshCaption_->setEnabled(walk);
    unitLabel_[5]->setEnabled(walk);
    threshText_->setEnabled(walk);
}

void EnvMainForm::Env_UpdateWalk() {
    const int index = methodCombo_->currentIndex();
    const int32_t collision = pollingCheck_->isChecked() ? 1 : 0;
    const int32_t method = 1 - index;
    Qvi_SetWalkThroughMode(collision, method);
    if (main_) {
        const bool was = ControlEventsOn;
        ControlEventsOn = false;
        for (int i = 0; i < 3; ++i)
            main_->setItemChecked("MethodCheck", i, i == index);
        ControlEventsOn = was;
    }
    if (index == 0) {
        Qvi_SetTall(&tall_);
        Qvi_SetThreshold(thresh_);
    }
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    if (pollingChanged_)
        writeLong(key, "Polling", collision);
    if (methodChanged_)
        writeLong(key, "WalkThroughMode", method);
    if (tallChanged_)
        writeRegNumber(key, "Tall", tall_);
    if (threshChanged_)
        writeRegNumber(key, "Threshold", thresh_);
    const int32_t click = clickModeCheck_->isChecked() ? 1 : 0;
    if (click != WalkClickMode) {
        writeLong(key, "WalkClickMode", click);
        WalkClickMode = click;
    }
}

// ---- Shading -------------------------------------------------------------------------------

void EnvMainForm::buildShadingPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* frame = new QGroupBox(QStringLiteral("ドラッグ時のパース図の表示"), page);
    auto* frameLayout = new QVBoxLayout(frame);
    shadingCheck_ = new QCheckBox(QStringLiteral("ｼｪｲﾃﾞｨﾝｸﾞ表示"), frame);
    shadingCheck_->setObjectName(QStringLiteral("ShadingCheck"));
    textureCheck_ = new QCheckBox(QStringLiteral("ﾃｸｽﾁｬ表示"), frame);
    textureCheck_->setObjectName(QStringLiteral("TextureCheck"));
    frameLayout->addWidget(shadingCheck_);
    frameLayout->addWidget(textureCheck_);
    layout->addWidget(frame);
    syncCheck_ = new QCheckBox(QStringLiteral("三面図とパース図の表示を合わせる"), page);
    syncCheck_->setObjectName(QStringLiteral("SyncCheck"));
    syncWalkCheck_ = new QCheckBox(QStringLiteral("ウォークスルー時にも上の設定を用いる"), page);
    syncWalkCheck_->setObjectName(QStringLiteral("SyncWalkCheck"));
    modulationCheck_ = new QCheckBox(QStringLiteral("テクスチャに陰影を付ける"), page);
    modulationCheck_->setObjectName(QStringLiteral("ModulationCheck"));
    layout->addWidget(syncCheck_);
    layout->addWidget(syncWalkCheck_);
    layout->addWidget(modulationCheck_);
    connect(shadingCheck_, &QCheckBox::clicked, this, [this](bool on) {
        shadingChanged_ = true;
        textureCheck_->setEnabled(on);
    });
    for (QCheckBox* check : {textureCheck_, syncCheck_, syncWalkCheck_})
        connect(check, &QCheckBox::clicked, this, [this] { shadingChanged_ = true; });
    connect(modulationCheck_, &QCheckBox::clicked, this, [this] { modulationChanged_ = true; });
}

void EnvMainForm::Env_LoadShading() {
    textureCheck_->setChecked((Shading & 2) == 0);
    shadingCheck_->setChecked((Shading & 1) == 0);
    textureCheck_->setEnabled((Shading & 1) == 0);
    syncCheck_->setChecked((Shading & 4) != 0);
    syncWalkCheck_->setChecked((Shading & 8) != 0);
    shadingChanged_ = modulationChanged_ = false;
    modulationCheck_->setChecked(readEnvironmentLong("ForceModulation", 0) != 0);
}

void EnvMainForm::Env_UpdateShading() {
    Shading = (shadingCheck_->isChecked() ? 0 : 1) + (textureCheck_->isChecked() ? 0 : 2) +
              (syncCheck_->isChecked() ? 4 : 0) + (syncWalkCheck_->isChecked() ? 8 : 0);
    RegKeyHandle environment("Environment");
    if (shadingChanged_)
        writeLong(environment.handle(), "Shading", Shading);
    if (modulationChanged_) {
        const int32_t on = modulationCheck_->isChecked() ? 1 : 0;
        writeLong(environment.handle(), "ForceModulation", on);
        Qvi_SetForceModulation(on);
    }
}

// ---- Joystick ------------------------------------------------------------------------------

void EnvMainForm::buildJoystickPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    auto darkBox = [page](const QString& name, QSize size) {
        auto* box = new QLabel(page);
        box->setObjectName(name);
        box->setFixedSize(size);
        fillLabel(box, QColor(64, 64, 64));
        return box;
    };
    posPicture_ = new QLabel(page);
    posPicture_->setObjectName(QStringLiteral("PosPicture"));
    posPicture_->setFixedSize(100, 100);
    posImage_ = QImage(100, 100, QImage::Format_RGB32);
    posImage_.fill(Qt::white);
    posPicture_->setPixmap(QPixmap::fromImage(posImage_));
    throttlePicture_ = darkBox(QStringLiteral("ThrottlePicture"), QSize(16, 100));
    grid->addWidget(new QLabel(QStringLiteral("指定方向へ進む"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("速度"), page), 0, 1);
    grid->addWidget(posPicture_, 1, 0);
    grid->addWidget(throttlePicture_, 1, 1);
    auto* dirs = new QGridLayout;
    for (int i = 0; i < 4; ++i)
        dirPicture_[i] = darkBox(QStringLiteral("DirPicture(%1)").arg(i), QSize(12, 12));
    dirs->addWidget(dirPicture_[0], 0, 1);
    dirs->addWidget(dirPicture_[1], 2, 1);
    dirs->addWidget(dirPicture_[2], 1, 0);
    dirs->addWidget(dirPicture_[3], 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("視線方向を変える"), page), 0, 2);
    grid->addLayout(dirs, 1, 2);
    const char* captions[2] = {"物体のクリック", "モードの変更"};
    for (int i = 0; i < 2; ++i) {
        buttonPicture_[i] = darkBox(QStringLiteral("ButtonPicture(%1)").arg(i), QSize(12, 12));
        grid->addWidget(buttonPicture_[i], 2 + i, 0);
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), page), 2 + i, 1, 1, 2);
    }
    calibrateButton_ = new QPushButton(QStringLiteral("調整"), page);
    calibrateButton_->setObjectName(QStringLiteral("CalibrateButton"));
    calibrateButton_->setAutoDefault(false);
    joyCaption_ = new QLabel(QStringLiteral("ジョイスティックを操作してください"), page);
    joyCaption_->setObjectName(QStringLiteral("CaptionLabel(10)"));
    joyCaption_->setWordWrap(true);
    grid->addWidget(calibrateButton_, 4, 0);
    grid->addWidget(joyCaption_, 4, 1, 1, 3);
    connect(calibrateButton_, &QPushButton::clicked, this, &EnvMainForm::CalibrateButton_Click);
}

void EnvMainForm::Env_LoadJoystick() {
    if (JoystickState < 1) {
        calibrateButton_->setEnabled(false);
        return;
    }
    Calibration& c = calibrationCopy_;
    Qvi_GetJoyCalibrate(&c.minimum, &c.maximum, &c.centre, &c.deadZone, &c.throttle);
    switchCopy_ = JoystickSwitchTable;
    hatCopy_ = HatSwitch;
    calibrateButton_->setEnabled(true);
}

void EnvMainForm::showJoystickIdleText() {
    joyCaption_->setText(kIdleText);
}

void EnvMainForm::JoyTimer_Timer() {
    if (JoystickState == 0) {
        joyCaption_->setText(QStringLiteral("ジョイスティックは利用できません"));
        joyTimer_.stop();
        return;
    }
    if (calibrationStep_ > 0) {
        JoyAxisPosition raw{};
        int32_t buttons = 0;
        if (Qvi_GetJoystickVal(&raw, &buttons) == 0) {
            const int step = calibrationStep_;
            if (step == 1) {
                firstCentre_ = raw;
                rangeMin_ = rangeMax_ = raw;
            } else if (step == 2) {
                rangeMin_.x = std::min(rangeMin_.x, raw.x);
                rangeMax_.x = std::max(rangeMax_.x, raw.x);
                rangeMin_.y = std::min(rangeMin_.y, raw.y);
                rangeMax_.y = std::max(rangeMax_.y, raw.y);
            } else if (step == 3) {
                rangeMin_.z = std::min(rangeMin_.z, raw.z);
                rangeMax_.z = std::max(rangeMax_.z, raw.z);
            } else if (step == 4) {
                secondCentre_ = raw;
            } else if (buttons != 0) {
                captured_ = buttons;
                const int slot = kStepSlot[step - 5];
                JoystickSwitchTable[slot] = captured_;
                for (int other = 0; other < 6; ++other)
                    if (other != step - 5 && JoystickSwitchTable[kStepSlot[other]] == captured_)
                        captured_ = -1;
            }
        }
    }
    float x = 0, y = 0, t = 0;
    int32_t buttons = 0;
    if (Qvi_GetJoystickPos(&x, &y, &t, &buttons) != 0) {
        // A stick that stops answering ends the display at once.
        joyCaption_->setText(QStringLiteral("ジョイスティックは利用できません"));
        joyTimer_.stop();
        return;
    }
    // The cross of the last tick is drawn again to erase it, then the new one.
    QPainter p(&posImage_);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QColor(0, 255, 255));
    auto cross = [&p](QPoint at) {
        p.drawLine(at.x() - 10, at.y(), at.x() + 10, at.y());
        p.drawLine(at.x(), at.y() - 10, at.x(), at.y() + 10);
    };
    if (crossDrawn_)
        cross(crossAt_);
    crossAt_ = QPoint(50 + int(std::lround(50 * x)), 50 + int(std::lround(50 * y)));
    cross(crossAt_);
    crossDrawn_ = true;
    p.end();
    posPicture_->setPixmap(QPixmap::fromImage(posImage_));
    QPixmap throttle(throttlePicture_->size());
    throttle.fill(QColor(64, 64, 64));
    if (calibrationStep_ != 1 && calibrationStep_ != 2) {
        QPainter tp(&throttle);
        const int h = throttle.height();
        const int top = int(std::lround(h - h * t));
        tp.fillRect(0, top, throttle.width(), h - top, Qt::red);
    }
    throttlePicture_->setPixmap(throttle);
    for (int i = 0; i < 2; ++i) {
        const bool lit = (JoystickSwitchTable[i] != -1 && JoystickSwitchTable[i] == buttons) ||
                         (calibrationStep_ == 9 + i && captured_ != -1);
        fillLabel(buttonPicture_[i], lit ? Qt::red : QColor(64, 64, 64));
    }
    for (int i = 0; i < 4; ++i) {
        const int32_t code = JoystickSwitchTable[i + 2];
        if (calibrationStep_ != 5 + i && code == -1)
            continue;
        const bool lit = (calibrationStep_ == 5 + i && captured_ != -1) || code == buttons;
        fillLabel(dirPicture_[i], lit ? Qt::red : QColor(64, 64, 64));
    }
}

void EnvMainForm::CalibrateButton_Click() {
    Calibration c;
    Qvi_GetJoyCalibrate(&c.minimum, &c.maximum, &c.centre, &c.deadZone, &c.throttle);
    const int step = calibrationStep_;
    QString text;
    if (step == 0) {
        JoystickSwitchTable.fill(-1);
        calibrateButton_->setText(QStringLiteral("次>>"));
        text = kCentreText;
    } else if (step == 1) {
        c.centre.x = firstCentre_.x;
        c.centre.y = firstCentre_.y;
        text = QStringLiteral("  ジョイスティックの動作範囲を決定します。ジョイスティックを前後"
                              "左右に一杯まで動かしてください。\n"
                              "  終わったら左の[次>>]ボタンを押してください。");
    } else if (step == 2) {
        c.minimum.x = uint32_t(rangeMin_.x);
        c.maximum.x = uint32_t(rangeMax_.x);
        c.minimum.y = uint32_t(rangeMin_.y);
        c.maximum.y = uint32_t(rangeMax_.y);
        text = QStringLiteral("  スロットルの動作範囲を決定します。スロットルを前後に一杯まで"
                              "動かしてください。\n"
                              "スロットルが無い場合は、何もせずに左の[次>>]ボタンを押してくださ"
                              "い。\n  終わったら左の[次>>]ボタンを押してください。");
    } else if (step == 3) {
        c.minimum.z = uint32_t(rangeMin_.z);
        c.maximum.z = uint32_t(rangeMax_.z);
        c.throttle = rangeMax_.z - rangeMin_.z > 999 ? 1 : 0;
        text = kCentreText;
    } else if (step == 4) {
        c.centre.x = roundHalfEven((firstCentre_.x + double(secondCentre_.x)) / 2);
        c.centre.y = roundHalfEven((firstCentre_.y + double(secondCentre_.y)) / 2);
        c.deadZone.x = uint32_t(
            roundHalfEven(std::abs(firstCentre_.x - double(secondCentre_.x)) / 2 * 1.2));
        c.deadZone.y = uint32_t(
            roundHalfEven(std::abs(firstCentre_.y - double(secondCentre_.y)) / 2 * 1.2));
        text = QString::fromUtf8(kSwitchText[0]) + kSwitchTail;
    } else if (step >= 5 && step <= 9) {
        JoystickSwitchTable[kStepSlot[step - 5]] = captured_;
        text = QString::fromUtf8(kSwitchText[step - 4]) + kSwitchTail;
    } else if (step == 10) {
        JoystickSwitchTable[kStepSlot[5]] = captured_;
        showJoystickIdleText();
        calibrateButton_->setText(QStringLiteral("調整"));
        showMessageBox(QStringLiteral("ジョイスティックの調整が終了しました。"),
                       QStringLiteral("ジョイスティックの調整"), 0x40);
        calibrationStep_ = 0;
        calibrationDone_ = true;
        captured_ = -1;
        return;
    }
    joyCaption_->setText(text);
    ++calibrationStep_;
    HatSwitch = JoystickSwitchTable[2] + JoystickSwitchTable[3] + JoystickSwitchTable[4] +
                            JoystickSwitchTable[5] >= 1
                    ? 1
                    : 0;
    captured_ = -1;
    Qvi_SetJoyCalibrate(&c.minimum, &c.maximum, &c.centre, &c.deadZone, c.throttle);
}

void EnvMainForm::Env_UpdateJoystick() {
    if (!calibrationDone_)
        return;
    Calibration c;
    Qvi_GetJoyCalibrate(&c.minimum, &c.maximum, &c.centre, &c.deadZone, &c.throttle);
    RegKeyHandle joystick("Joystick");
    const int32_t key = joystick.handle();
    writeText(key, "Calibrate", QStringLiteral("Yes"));
    writeLong(key, "MinX", int32_t(c.minimum.x));
    writeLong(key, "MinY", int32_t(c.minimum.y));
    writeLong(key, "MinZ", int32_t(c.minimum.z));
    writeLong(key, "MaxX", int32_t(c.maximum.x));
    writeLong(key, "MaxY", int32_t(c.maximum.y));
    writeLong(key, "MaxZ", int32_t(c.maximum.z));
    writeLong(key, "OrgineX", c.centre.x);
    writeLong(key, "OrgineY", c.centre.y);
    writeLong(key, "OrgineZ", c.centre.z);
    writeLong(key, "ThresholdX", int32_t(c.deadZone.x));
    writeLong(key, "ThresholdY", int32_t(c.deadZone.y));
    writeLong(key, "ThresholdZ", int32_t(c.deadZone.z));
    writeLong(key, "Throttle", c.throttle);
    writeLong(key, "HatSwitch", HatSwitch);
    const char* const names[6] = {"Button1",  "Button2",    "ButtonUp",
                                  "ButtonDown", "ButtonLeft", "ButtonRight"};
    for (int i = 0; i < 6; ++i)
        writeLong(key, names[i], JoystickSwitchTable[i]);
    JoystickState = 2;
}

// ---- Autosave ------------------------------------------------------------------------------

void EnvMainForm::buildAutoSavePage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    autoSaveSwitch_ = new QCheckBox(QStringLiteral("自動保存を行う"), page);
    autoSaveSwitch_->setObjectName(QStringLiteral("AutoSaveSwitch"));
    connect(autoSaveSwitch_, &QCheckBox::clicked, this, &EnvMainForm::AutoSaveSwitch_Click);
    autoSaveIntervalText_ = numberBox(page, "AutoSaveIntervalText");
    autoSaveIntervalText_->setText(QStringLiteral("10"));
    grid->addWidget(autoSaveSwitch_, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("自動保存の間隔"), page), 1, 0);
    grid->addWidget(autoSaveIntervalText_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("分"), page), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("自動保存実行のタイミング："), page), 2, 0, 1, 3);
    auto* group = new QButtonGroup(page);
    const char* captions[2] = {"上記時間が経過した時、直ちに保存する",
                               "上記時間が経過した後、以下の操作を行った時点で保存する"};
    for (int i = 0; i < 2; ++i) {
        execAutoSaveOption_[i] = new QRadioButton(QString::fromUtf8(captions[i]), page);
        execAutoSaveOption_[i]->setObjectName(QStringLiteral("ExecAutoSaveOption(%1)").arg(i));
        group->addButton(execAutoSaveOption_[i], i);
        grid->addWidget(execAutoSaveOption_[i], 3 + i, 0, 1, 3);
    }
    const char* notes[2] = {"・ﾒﾆｭｰ、ﾂｰﾙﾊﾞｰ、ﾊﾟﾚｯﾄﾀﾌﾞのいずれかを選択", "・ｵﾌﾞｼﾞｪｸﾄの選択を解除"};
    for (int i = 0; i < 2; ++i) {
        autoSaveNote_[i] = new QLabel(QString::fromUtf8(notes[i]), page);
        autoSaveNote_[i]->setObjectName(QStringLiteral("AutoSaveNote%1").arg(i + 1));
        grid->addWidget(autoSaveNote_[i], 5 + i, 0, 1, 3);
    }
    auto* note = new QLabel(
        QStringLiteral("ｳｫｰｸｽﾙｰ時、再生時、ｳｨｻﾞｰﾄﾞ起動時は保存実行されません。"), page);
    note->setObjectName(QStringLiteral("Label12"));
    note->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(note, 7, 0, 1, 3);
}

void EnvMainForm::Env_LoadAutoSave() {
    AutoSaveInterval = readEnvironmentLong("AutoSaveInterval", AutoSaveInterval);
    AutoSaveExecTiming = readEnvironmentLong("AutoSaveExecTiming", AutoSaveExecTiming);
    const bool on = AutoSaveInterval != 0;
    autoSaveSwitch_->setChecked(on);
    autoSaveIntervalText_->setText(on ? QString::number(AutoSaveInterval) : QStringLiteral("10"));
    execAutoSaveOption_[on && AutoSaveExecTiming != 0 ? 1 : 0]->setChecked(true);
    AutoSaveSwitch_Click();
}

void EnvMainForm::AutoSaveSwitch_Click() {
    const bool on = autoSaveSwitch_->isChecked();
    autoSaveIntervalText_->setEnabled(on);
    for (QRadioButton* option : execAutoSaveOption_)
        option->setEnabled(on);
    for (QLabel* note : autoSaveNote_)
        note->setEnabled(on);
}

void EnvMainForm::Env_UpdateAutoSave() {
    const int32_t interval =
        autoSaveSwitch_->isChecked() ? Qvb_CheckLongText(autoSaveIntervalText_, 10, 1, 60) : 0;
    const int32_t timing = execAutoSaveOption_[0]->isChecked() ? 0 : 1;
    AutoSaveInterval = interval;
    AutoSaveExecTiming = timing;
    RegKeyHandle environment("Environment");
    writeLong(environment.handle(), "AutoSaveInterval", interval);
    writeLong(environment.handle(), "AutoSaveExecTiming", timing);
}
