// The general settings' page "ｳｫｰｸｽﾙｰ": the walk method, the collision switch, the eye and
// climb heights and the click mode.
#include "envmainform.h"
#include "envpages.h"

#include "common/commonhost.h"
#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/regnumbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

using namespace envpages;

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
    // Connected after addItems on purpose: filling an empty combo box selects row 0 and emits this
    // signal, and the slot would then use captions and boxes that are still null.
    connect(methodCombo_, &QComboBox::currentIndexChanged, this, &EnvMainForm::MethodCombo_Click);
    tallCaption_ = new QLabel(QStringLiteral("目の高さ"), page);
    tallCaption_->setObjectName(QStringLiteral("CaptionLabel(0)"));
    threshCaption_ = new QLabel(QStringLiteral("昇れる高さ"), page);
    threshCaption_->setObjectName(QStringLiteral("CaptionLabel(7)"));
    tallText_ = numberBox(page, "TallText");
    threshText_ = numberBox(page, "ThreshText");
    // Slots 1 and 5 of the shared unitLabel_ array belong to this page. They are created without a
    // text here.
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
    // The engine's method counts down while the rows count up: 1, 0 and -1 become rows 0, 1 and 2.
    // A method outside that range is clamped, so 5 gives -4 and then row 0.
    const int index = std::clamp(1 - method, 0, 2);
    // setCurrentIndex emits nothing when the row stays the same, so the slot is called by hand to
    // bring the captions and enabled states in line with the row.
    if (methodCombo_->currentIndex() == index)
        MethodCombo_Click();
    else
        methodCombo_->setCurrentIndex(index);
    Qvi_GetTall(&tall_);
    Qvi_GetThreshold(&thresh_);
    tallText_->setText(formatNumber(tall_, format_));
    threshText_->setText(formatNumber(thresh_, format_));
    clickModeCheck_->setChecked(WalkClickMode != 0);
    // The flags are cleared last because MethodCombo_Click, which runs above either way, has just
    // raised methodChanged_. Clearing them earlier would make an untouched page write its method
    // to the registry.
    pollingChanged_ = methodChanged_ = tallChanged_ = threshChanged_ = false;
}

void EnvMainForm::MethodCombo_Click() {
    methodChanged_ = true;
    // The climb height has a use in row 0 alone, so its caption, box and unit are greyed for the
    // other two rows, and the caption of the eye height changes its wording.
    const bool walk = methodCombo_->currentIndex() == 0;
    tallCaption_->setText(walk ? QStringLiteral("身長") : QStringLiteral("高さ"));
    threshCaption_->setEnabled(walk);
    unitLabel_[5]->setEnabled(walk);
    threshText_->setEnabled(walk);
}

void EnvMainForm::Env_UpdateWalk() {
    const int index = methodCombo_->currentIndex();
    const int32_t collision = pollingCheck_->isChecked() ? 1 : 0;
    // The reverse of the mapping in Env_LoadWalk: row 2 gives method -1.
    const int32_t method = 1 - index;
    Qvi_SetWalkThroughMode(collision, method);
    if (main_) {
        // ControlEventsOn is off while the three check items are set to match the row. It then
        // returns to its former value rather than to true, so a caller that had already switched
        // it off finds it still off.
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
    // The engine has received the mode whether or not it changed. The registry values below are
    // written singly, each under its own flag, so untouched ones keep what they hold.
    if (pollingChanged_)
        writeLong(key, "Polling", collision);
    if (methodChanged_)
        writeLong(key, "WalkThroughMode", method);
    if (tallChanged_)
        writeRegNumber(key, "Tall", tall_);
    if (threshChanged_)
        writeRegNumber(key, "Threshold", thresh_);
    const int32_t click = clickModeCheck_->isChecked() ? 1 : 0;
    // The click mode has no changed flag; the box is compared with the variable in force, and both
    // the registry and the variable are updated on a difference.
    if (click != WalkClickMode) {
        writeLong(key, "WalkClickMode", click);
        WalkClickMode = click;
    }
}
