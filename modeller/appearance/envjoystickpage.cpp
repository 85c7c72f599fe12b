// The general settings' page "ｼﾞｮｲｽﾃｨｯｸ": the stick's live display and its calibration in
// eleven steps, with the switch assignments.
#include "envmainform.h"
#include "envpages.h"

#include "common/messagebox.h"
#include "walk/joystick.h"
#include "walk/walkstate.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

const QString kIdleText = QStringLiteral("  ジョイスティックを操作してください。\n"
                                         "  ジョイスティックの調整、スイッチの設定を行う場合は、"
                                         "左の[調整]ボタンを押してください。");
const QString kCentreText =
    QStringLiteral("  ジョイスティックの中心を決定します。ジョイスティックから"
                   "手を放して、左の[次>>]ボタンを押してください。");
const QString kSwitchTail =
    QStringLiteral("\n設定しない場合は、左の[次>>]ボタンを押してください。");
// Entry i is the prompt of step 5 + i, in the order of kStepSlot, so the two tables must change
// together.
const char* const kSwitchText[6] = {
    "  視線方向を上に向けるスイッチの設定をします。設定したいスイッチを押してください。",
    "  視線方向を下に向けるスイッチの設定をします。設定したいスイッチを押してください。",
    "  視線方向を左に向けるスイッチの設定をします。設定したいスイッチを押してください。",
    "  視線方向を右に向けるスイッチの設定をします。設定したいスイッチを押してください。",
    "  オブジェクトをクリックするスイッチの設定をします。設定したいスイッチを押してください。",
    "  モードを変更するスイッチの設定をします。設定したいスイッチを押してください。"};
// The switch slot that steps 5 to 10 fill: look up, down, left, right, click, mode change.
constexpr int kStepSlot[6] = {2, 3, 4, 5, 0, 1};

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t roundHalfEven(double v) {
    return int32_t(std::nearbyint(v));
}

} // namespace

using namespace envpages;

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
    // The image lives on between ticks, because the timer erases the old cross by drawing over it.
    posImage_ = QImage(100, 100, QImage::Format_RGB32);
    posImage_.fill(Qt::white);
    posPicture_->setPixmap(QPixmap::fromImage(posImage_));
    throttlePicture_ = darkBox(QStringLiteral("ThrottlePicture"), QSize(16, 100));
    grid->addWidget(new QLabel(QStringLiteral("指定方向へ進む"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("速度"), page), 0, 1);
    grid->addWidget(posPicture_, 1, 0);
    grid->addWidget(throttlePicture_, 1, 1);
    auto* dirs = new QGridLayout;
    // Boxes 0 to 3 stand for up, down, left and right, the order of table slots 2 to 5, which the
    // timer relies on when it lights them.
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
    // The copies are taken when JoystickState is at least 1; reject makes the same test before it
    // restores them.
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

// A tick does two jobs: during calibration it samples the stick for the current step, and then it
// redraws the live display. CalibrateButton_Click later turns the samples into settings.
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
            // The resting position is replaced on each tick, so the last one before the button
            // press counts. It also seeds the ranges that steps 2 and 3 widen: from 32000,
            // readings of 1000 and 64000 give 1000 to 64000.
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
                // Steps 5 to 10 wait for a switch. captured_ keeps its code after the switch is
                // released, until the button closes the step.
                captured_ = buttons;
                const int slot = kStepSlot[step - 5];
                JoystickSwitchTable[slot] = captured_;
                // A code may serve one slot. If another slot already has it, captured_ becomes -1
                // and the button handler then stores -1 here: code 4 given to up in step 5 and
                // pressed again in step 6 leaves down unassigned.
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
    // Exclusive or with (0, 255, 255) turns white into red (255, 0, 0), and a second pass turns
    // red back into white. The middle pixel, hit by both lines, stays white.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QColor(0, 255, 255));
    auto cross = [&p](QPoint at) {
        p.drawLine(at.x() - 10, at.y(), at.x() + 10, at.y());
        p.drawLine(at.x(), at.y() - 10, at.x(), at.y() + 10);
    };
    if (crossDrawn_)
        cross(crossAt_);
    // Zero on both axes is the middle of the picture: x = 0.5 lands on column 75, x = -1 on column
    // 0.
    crossAt_ = QPoint(50 + int(std::lround(50 * x)), 50 + int(std::lround(50 * y)));
    cross(crossAt_);
    crossDrawn_ = true;
    p.end();
    posPicture_->setPixmap(QPixmap::fromImage(posImage_));
    QPixmap throttle(throttlePicture_->size());
    throttle.fill(QColor(64, 64, 64));
    // The bar stays dark in steps 1 and 2. Otherwise it rises from the bottom: h = 100 and t =
    // 0.25 give top = 75 and a red part 25 high.
    if (calibrationStep_ != 1 && calibrationStep_ != 2) {
        QPainter tp(&throttle);
        const int h = throttle.height();
        const int top = int(std::lround(h - h * t));
        tp.fillRect(0, top, throttle.width(), h - top, Qt::red);
    }
    throttlePicture_->setPixmap(throttle);
    for (int i = 0; i < 2; ++i) {
        // Codes are compared whole, so a lamp lights when the pressed value equals its code
        // exactly. In steps 9 and 10 a captured switch keeps its lamp lit after release.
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

// One press closes the current step, storing what the timer sampled, and shows the prompt of the
// next. Step 0 starts the run and step 10 ends it.
void EnvMainForm::CalibrateButton_Click() {
    Calibration c;
    // The whole set is read, the fields of this step are changed and the set is written back
    // below, so the fields of the other steps survive.
    Qvi_GetJoyCalibrate(&c.minimum, &c.maximum, &c.centre, &c.deadZone, &c.throttle);
    const int step = calibrationStep_;
    QString text;
    if (step == 0) {
        // The value -1 marks an unassigned slot. The old assignments go at once, and Cancel brings
        // them back from switchCopy_.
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
        // A travel of 1000 or more on z counts as a throttle; 999 or less, as when nothing was
        // moved, counts as none.
        c.throttle = rangeMax_.z - rangeMin_.z > 999 ? 1 : 0;
        text = kCentreText;
    } else if (step == 4) {
        // The centre is the mean of the two resting positions and the dead zone is 60 percent of
        // their distance. With 32000 and 32100 the centre is 32050 and the dead zone 100 / 2 * 1.2
        // = 60.
        c.centre.x = roundHalfEven((firstCentre_.x + double(secondCentre_.x)) / 2);
        c.centre.y = roundHalfEven((firstCentre_.y + double(secondCentre_.y)) / 2);
        c.deadZone.x =
            uint32_t(roundHalfEven(std::abs(firstCentre_.x - double(secondCentre_.x)) / 2 * 1.2));
        c.deadZone.y =
            uint32_t(roundHalfEven(std::abs(firstCentre_.y - double(secondCentre_.y)) / 2 * 1.2));
        text = QString::fromUtf8(kSwitchText[0]) + kSwitchTail;
    } else if (step >= 5 && step <= 9) {
        // Without a press captured_ is still -1, which leaves the slot unassigned. The prompt
        // shown is that of the following step, hence step - 4 and not step - 5.
        JoystickSwitchTable[kStepSlot[step - 5]] = captured_;
        text = QString::fromUtf8(kSwitchText[step - 4]) + kSwitchTail;
    } else if (step == 10) {
        JoystickSwitchTable[kStepSlot[5]] = captured_;
        showJoystickIdleText();
        calibrateButton_->setText(QStringLiteral("調整"));
        showMessageBox(QStringLiteral("ジョイスティックの調整が終了しました。"),
                       QStringLiteral("ジョイスティックの調整"), 0x40);
        calibrationStep_ = 0;
        // Raised just here, after the last step, so that an abandoned run is not written by
        // Env_UpdateJoystick.
        calibrationDone_ = true;
        captured_ = -1;
        return;
    }
    joyCaption_->setText(text);
    ++calibrationStep_;
    HatSwitch = JoystickSwitchTable[2] + JoystickSwitchTable[3] + JoystickSwitchTable[4] +
                            JoystickSwitchTable[5] >=
                        1
                    ? 1
                    : 0;
    // Cleared so that the switch of this step is not taken over by the next one when nothing is
    // pressed.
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
    // The names follow the slots of JoystickSwitchTable: click, mode change, up, down, left,
    // right. Unassigned ones are written as -1.
    const char* const names[6] = {"Button1",    "Button2",    "ButtonUp",
                                  "ButtonDown", "ButtonLeft", "ButtonRight"};
    for (int i = 0; i < 6; ++i)
        writeLong(key, names[i], JoystickSwitchTable[i]);
    JoystickState = 2;
}
