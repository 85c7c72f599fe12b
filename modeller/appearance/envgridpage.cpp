// The general settings' page "ｸﾞﾘｯﾄﾞ・単位": the grid, the minimum turn, the axes and the length
// unit, with the unseen page of the base size.
#include "envmainform.h"
#include "envpages.h"

#include "common/commonhost.h"
#include "common/edition.h"
#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/redraw.h"
#include "common/regnumbers.h"
#include "common/statuspanels.h"
#include "common/unitclass.h"
#include "shapes/createsettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

using namespace envpages;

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
    // The clicked signal comes from the user and not from setChecked, so loading does not raise
    // the flag. The axis check is left out, as its state is not part of the grid mode.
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
        // The object names run from 8 to 11, while the button ids and the unit numbers run from 0
        // to 3.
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

// The engine packs three of the switches into one mode word, taken apart here bit by bit. The
// flags are cleared last, so that they count just what happens after loading.
void EnvMainForm::Env_LoadGrid() {
    const int32_t mode = Qvi_GetGridMode();
    alignCheck_->setChecked((mode & GRID_SNAP) != 0);
    visibleCheck_->setChecked((mode & GRID_SHOW) != 0);
    constGridCheck_->setChecked((mode & GRID_AUTO_INTERVAL) != 0);
    Qvi_GetGridInterval(&interval_);
    Qvi_GetUnitDegree(&degree_);
    intervalText_->setText(formatNumber(interval_, format_));
    degreeText_->setText(formatNumber(degree_, format_));
    axisCheck_->setChecked(AxisDisplay != 0);
    gridModeChanged_ = intervalChanged_ = degreeChanged_ = false;
}

// unitInForce_ keeps the unit of the opening for Env_UpdateUnit to compare with. unit_ must
// already be within range, as it indexes unitOption_; the constructor sees to that, and to the
// format used here.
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

// Nothing is converted here: the boxes get the floats now held, in the current format_, and text
// not yet taken over is lost. The minimum turn is absent because it is an angle.
void EnvMainForm::reformatLengths() {
    const std::pair<QLineEdit*, float> boxes[] = {
        {baseSizeText_, baseSize_}, {farText_, far_},     {nearText_, near_},
        {intervalText_, interval_}, {lowerText_, lower_}, {tallText_, tall_},
        {threshText_, thresh_}};
    for (const auto& [box, value] : boxes)
        box->setText(formatNumber(value, format_));
}

void EnvMainForm::UnitOption_Click(int unit) {
    if (unit == unit_)
        return;
    // The ratio turns a number in the old unit into one in the new, so it is taken before unit_
    // changes. With a ratio of 0.1, a height text of 1500 becomes 150.
    const double r = unitRatio(unit_, unit);
    unitChanged_ = true;
    double value = 0;
    // The text is used rather than tall_, so a number typed but not yet validated is kept;
    // reformatLengths would otherwise overwrite it. An empty box is left out of the conversion.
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
    // format_ and minimum_ must belong to the new unit before the boxes are rewritten and before
    // the next validate.
    lengthFormatOf(unit_, format_, minimum_);
    showUnitNames();
    reformatLengths();
}

void EnvMainForm::Env_UpdateGrid() {
    // The guide bit has no control on this page, so it is carried over from the engine. The sum
    // equals an OR as long as the flags share no bit: snap and show ticked give GRID_SNAP +
    // GRID_SHOW plus the old guide bit.
    const int32_t mode = (Qvi_GetGridMode() & GRID_GUIDE) +
                         (alignCheck_->isChecked() ? GRID_SNAP : 0) +
                         (visibleCheck_->isChecked() ? GRID_SHOW : 0) +
                         (constGridCheck_->isChecked() ? GRID_AUTO_INTERVAL : 0);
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
    // The engine gets the values on each OK, the registry just those whose flag is up. validate
    // raises intervalChanged_ and degreeChanged_ even when the number stays the same.
    if (gridModeChanged_)
        writeLong(key, "GridMode", mode);
    if (intervalChanged_)
        writeRegNumber(key, "GridInterval", interval_);
    if (degreeChanged_)
        writeRegNumber(key, "UnitDegree", degree_);
}

void EnvMainForm::Env_UpdateUnit() {
    // Several clicks end in one conversion, from the unit at opening to the final one: going from
    // 0 to 2 to 3 converts 0 to 3, and a return to 0 converts nothing.
    if (unit_ != unitInForce_) {
        Mdl_ConvertCreateLengths(unitInForce_, unit_);
        lengthFormatOf(unit_, LengthFormat, LengthStep);
    }
    Qvi_SetUnit(unit_);
    Qvi_SetBaseSizeMode(baseSizeMode_);
    // validate applies the same rule when the interval is typed; here it is applied once more
    // before the size is sent.
    if (currentEdition().id == 2 && baseSizeMode_ == 1)
        baseSize_ = interval_;
    Qvi_SetBaseSize(&baseSize_);
    Mai_PrintBaseSize();
    Mai_PrintGridInterval();
    // unitChanged_ stays true after a return to the first unit, so the registry may be written
    // although no conversion took place.
    if (unitChanged_) {
        RegKeyHandle environment("Environment");
        writeLong(environment.handle(), "Unit", unit_);
    }
}
