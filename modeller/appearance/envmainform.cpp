// The general settings dialog's frame: the tab strip over the pages, the number boxes' checks,
// the opening that reads every page and OK and Cancel.
#include "envmainform.h"

#include "appearance/palettestrip.h"
#include "common/commonhost.h"
#include "common/edition.h"
#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/recentfiles.h"
#include "common/redraw.h"
#include "common/unitclass.h"
#include "palettefolders.h"
#include "walk/joystick.h"
#include "walk/walkstate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Upper limit for the length and angle boxes in validate; the fog density and the autosave
// interval have limits of their own.
constexpr float kLargest = 1e10f;

} // namespace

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
    // There are ten tabs for eleven pages, as page 5 has no tab. From the sixth tab on, page and
    // tab index differ by one: the joystick tab has index 6 and belongs to page 7. pageOfTab must
    // agree with this order.
    const char* const tabs[10][2] = {{"背  景", "背景色/イメージの設定"},
                                     {"フォグ", "フォグ効果の設定"},
                                     {"視  界", "クリッピング設定"},
                                     {"ｸﾞﾘｯﾄﾞ・単位", "グリッド設定"},
                                     {"ｳｫｰｸｽﾙｰ", "ｳｫｰｸｽﾙｰ設定"},
                                     {"ｼｪｲﾃﾞｨﾝｸﾞ", "ドラッグ時のモデルの見え方"},
                                     {"ｼﾞｮｲｽﾃｨｯｸ", "ジョイスティックの設定、調整"},
                                     {"パス", "ファイル検索パスの設定"},
                                     {"自動保存", "自動保存の環境設定"},
                                     {"パレット", "パレット設定"}};
    for (int i = 0; i < 10; ++i) {
        tab_->addTab(QString::fromUtf8(tabs[i][0]));
        tab_->setTabToolTip(i, QString::fromUtf8(tabs[i][1]));
    }
    layout->addWidget(tab_);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    // The empty pages have to exist before the build methods run; buildGridPage also fills page 5.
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
    // Connected after the tabs are added, because adding the first one already changes the current
    // index and would call Env_Tab_Click before the pages exist.
    connect(tab_, &QTabBar::currentChanged, this, &EnvMainForm::Env_Tab_Click);
    joyTimer_.setObjectName(QStringLiteral("JoyTimer"));
    connect(&joyTimer_, &QTimer::timeout, this, &EnvMainForm::JoyTimer_Timer);

    // The unit, and with it format_ and minimum_, is settled first: the load methods print lengths
    // with format_, and unit_ later serves as an index.
    unit_ = 0;
    Qvi_GetUnit(&unit_);
    if (unit_ < 0 || unit_ >= kLengthUnitCount)
        unit_ = 0;
    lengthFormatOf(unit_, format_, minimum_);

    // The pages are built before the first one is loaded, since loading reaches across them:
    // showUnitNames, called by Env_LoadUnit, also writes to labels on the clipping page.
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
    // Centred over the main widget: with that at x = 100 and 1000 wide, a dialog 400 wide goes to
    // 100 + 300 = 400. Without main_ no position is set here.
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
    // textEdited comes from typing and not from setText. The fog and autosave boxes are exempt
    // because validate returns early for them and would not give OK its default role back.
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
    // Disabling a box that has the focus also takes the focus away; the isEnabled test keeps this
    // path from validating it.
    if (box && event->type() == QEvent::FocusOut && box->isEnabled())
        validate(box);
    return QDialog::eventFilter(watched, event);
}

void EnvMainForm::validate(QLineEdit* box) {
    if (loading_)
        return;
    if (box == fogDensityText_) {
        fogDensity_ = Qvb_CheckSingleText(box, fogDensity_, 0, 1, QStringLiteral("####0.00"));
        // The slider's handler would write the text again, so its signals are off while it follows
        // the box; 0.25 moves it to 25.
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
    // The far limit has its own lower bound, the number in the near box: with 5 there, 5 is passed
    // for the far box. If that text is not numeric, minimum_ stays in use.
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
    // A flag says that the box was validated, not that its number differs. The clipping boxes have
    // none, as Env_UpdateClip sends its values without such a test.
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
    // Changing tabs abandons a calibration in progress. What earlier steps sent to the engine
    // stays there, and Cancel puts the copies back.
    calibrationStep_ = 0;
    if (page == 7) {
        showJoystickIdleText();
        calibrateButton_->setText(QStringLiteral("調整"));
        // The timer is started when the joystick page comes to the front and stopped on the other
        // pages; at 1 ms the display follows the stick closely.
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
    // The redraw follows the last update, so that the views are drawn with the whole new set.
    // Nothing here tests whether a setting changed: SceneModified is raised by every OK.
    Qvb_RedrawViewsMarked();
    SceneModified = 1;
    if (main_)
        main_->updateTitle();
    accept();
}

// The Cancel button, Escape and the window's close button all end in this override, so the restore
// runs for each of them.
void EnvMainForm::reject() {
    joyTimer_.stop();
    // Calibration steps act at once on the engine and the shared switch table, so leaving without
    // OK has to undo them. The condition matches the one under which Env_LoadJoystick made the
    // copies.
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
