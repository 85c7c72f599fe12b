// The general settings' page "視  界": the fixed or automatic clipping range.
#include "envmainform.h"

#include "common/numberformat.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

// ---- Clipping ------------------------------------------------------------------------------

void EnvMainForm::buildClipPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    // The group makes the two options exclusive. Adding them to the layouts of different group
    // boxes gives them different parents, and Qt's own exclusion works only between radio buttons
    // of one parent.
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
    // Slots 2, 3 and 4 stand beside the near, far and lower boxes; their texts stay empty until
    // Env_LoadUnit calls showUnitNames.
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

// Mode 1 selects option 0 and other modes option 1. setChecked does not emit clicked, so
// FixOption_Click is called by hand to fill and enable the boxes.
void EnvMainForm::Env_LoadClip() {
    Qvi_GetNearClip(1, &near_);
    Qvi_GetFarClip(1, &far_);
    const int index = Qvi_GetClippingMode() == 1 ? 0 : 1;
    fixOption_[index]->setChecked(true);
    FixOption_Click(index);
}

void EnvMainForm::FixOption_Click(int index) {
    if (index == 1) {
        // near_ and far_ are overwritten here, so going back to option 0 afterwards starts from
        // these numbers and not from those typed before.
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
        // The numbers are read back from the formatted text, so near_ and far_ hold what the boxes
        // show, rounded to format_; text that is not numeric leaves them unchanged.
        if (isNumericText(nearText_->text(), &value))
            near_ = float(value);
        if (isNumericText(farText_->text(), &value))
            far_ = float(value);
        lowerText_->setEnabled(false);
    }
    Qvi_GetNearClip(1, &lower_);
    lowerText_->setText(formatNumber(lower_, format_));
}

// near_ and lower_ go out through the same setter, so the checked option decides which of them
// becomes the near limit. In automatic mode far_ is not sent.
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
