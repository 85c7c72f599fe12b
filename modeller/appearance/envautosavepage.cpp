// The general settings' page "自動保存": whether, how often and when the scene is saved.
#include "envmainform.h"
#include "envpages.h"

#include "common/mainstate.h"
#include "common/numericinput.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace envpages;

// ---- Autosave ------------------------------------------------------------------------------

void EnvMainForm::buildAutoSavePage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    autoSaveSwitch_ = new QCheckBox(QStringLiteral("自動保存を行う"), page);
    autoSaveSwitch_->setObjectName(QStringLiteral("AutoSaveSwitch"));
    // Connected to clicked, which setChecked() does not emit, so code that sets the switch has to
    // call the handler itself.
    connect(autoSaveSwitch_, &QCheckBox::clicked, this, &EnvMainForm::AutoSaveSwitch_Click);
    autoSaveIntervalText_ = numberBox(page, "AutoSaveIntervalText");
    // The same 10 minutes that loading shows while autosave is off.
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
        // The group makes the two buttons exclusive, and their ids equal their indexes in
        // execAutoSaveOption_, which are also the stored timing values 0 and 1.
        group->addButton(execAutoSaveOption_[i], i);
        grid->addWidget(execAutoSaveOption_[i], 3 + i, 0, 1, 3);
    }
    const char* notes[2] = {"・ﾒﾆｭｰ、ﾂｰﾙﾊﾞｰ、ﾊﾟﾚｯﾄﾀﾌﾞのいずれかを選択", "・ｵﾌﾞｼﾞｪｸﾄの選択を解除"};
    for (int i = 0; i < 2; ++i) {
        autoSaveNote_[i] = new QLabel(QString::fromUtf8(notes[i]), page);
        autoSaveNote_[i]->setObjectName(QStringLiteral("AutoSaveNote%1").arg(i + 1));
        grid->addWidget(autoSaveNote_[i], 5 + i, 0, 1, 3);
    }
    auto* note =
        new QLabel(QStringLiteral("ｳｫｰｸｽﾙｰ時、再生時、ｳｨｻﾞｰﾄﾞ起動時は保存実行されません。"), page);
    note->setObjectName(QStringLiteral("Label12"));
    note->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(note, 7, 0, 1, 3);
}

void EnvMainForm::Env_LoadAutoSave() {
    // The current globals serve as the defaults of the two reads.
    AutoSaveInterval = readEnvironmentLong("AutoSaveInterval", AutoSaveInterval);
    AutoSaveExecTiming = readEnvironmentLong("AutoSaveExecTiming", AutoSaveExecTiming);
    // There is no separate on/off value: an interval of 0 means autosave is off.
    const bool on = AutoSaveInterval != 0;
    autoSaveSwitch_->setChecked(on);
    autoSaveIntervalText_->setText(on ? QString::number(AutoSaveInterval) : QStringLiteral("10"));
    // A stored interval of 15 with timing 1 shows "15" and the second option; an interval of 0
    // with timing 1 shows "10" and the first option, since the timing counts only while autosave
    // is on.
    execAutoSaveOption_[on && AutoSaveExecTiming != 0 ? 1 : 0]->setChecked(true);
    // Brings the enabled states in line with the switch just set.
    AutoSaveSwitch_Click();
}

void EnvMainForm::AutoSaveSwitch_Click() {
    // Only enabled states change here, so the interval and the timing survive switching off and on
    // again.
    const bool on = autoSaveSwitch_->isChecked();
    autoSaveIntervalText_->setEnabled(on);
    for (QRadioButton* option : execAutoSaveOption_)
        option->setEnabled(on);
    for (QLabel* note : autoSaveNote_)
        note->setEnabled(on);
}

void EnvMainForm::Env_UpdateAutoSave() {
    // An unticked switch is stored as interval 0 whatever the box holds, which is how the next
    // load knows that autosave is off.
    const int32_t interval =
        autoSaveSwitch_->isChecked() ? Qvb_CheckLongText(autoSaveIntervalText_, 10, 1, 60) : 0;
    const int32_t timing = execAutoSaveOption_[0]->isChecked() ? 0 : 1;
    // The globals and the registry get the same values, so the running program and a later load
    // agree.
    AutoSaveInterval = interval;
    AutoSaveExecTiming = timing;
    RegKeyHandle environment("Environment");
    writeLong(environment.handle(), "AutoSaveInterval", interval);
    writeLong(environment.handle(), "AutoSaveExecTiming", timing);
}
