/*
 * Builds control groups for the shape dialogs and converts between their contents and engine
 * values. For a ratio the text box leads: readRatio takes the number from the box and lets the
 * slider follow, while a slider move writes the box first and then calls the dialog's read
 * function. ControlEventsOn is the shared switch that keeps the two from triggering each other, so
 * code that sets the slider must hold a ControlEventsOff.
 */
#include "kindcontrols.h"

#include "shapedialogframe.h"

#include "common/numericinput.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <cmath>

#include "common/mainstate.h"

namespace {

QLineEdit* smallBox(QWidget* parent, const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    box->setFixedWidth(60);
    return box;
}

} // namespace

AngleGroup makeAngleGroup(QWidget* parent, const QString& title, const QString& countName,
                          const QString& countLabel, const QString& prefix,
                          const QString& pictureName, AngleKind kind, SectionLines lines,
                          int countMinimum, int countMaximum, AngleDrag* drag,
                          std::function<bool()> sectionOn) {
    AngleGroup g;
    g.group = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(g.group);
    g.count = smallBox(g.group, countName);
    grid->addWidget(new QLabel(countLabel, g.group), 0, 0);
    grid->addWidget(g.count, 0, 1);
    const QString labels[2] = {QStringLiteral("始角"), QStringLiteral("終角")};
    for (int i = 0; i < 2; ++i) {
        // With the prefix "A" the two boxes are named "A(0)" for the start angle and "A(1)" for
        // the end angle.
        g.rotate[i] = smallBox(g.group, QStringLiteral("%1(%2)").arg(prefix).arg(i));
        grid->addWidget(new QLabel(labels[i], g.group), i + 1, 0);
        grid->addWidget(g.rotate[i], i + 1, 1);
    }
    // The picture is given pointers to the count box and both angle boxes, so it can only be made
    // after them. It fills column 2 beside all three rows.
    g.picture = new AnglePicture(g.group, pictureName, kind, lines, g.rotate[0], g.rotate[1],
                                 g.count, countMinimum, countMaximum, drag, std::move(sectionOn));
    grid->addWidget(g.picture, 0, 2, 3, 1);
    return g;
}

RatioControls makeRatioControls(QWidget* parent, QGridLayout* grid, int row, const QString& label,
                                int smallStep) {
    RatioControls c;
    c.RadiusValue = smallBox(parent, QStringLiteral("RadiusValue"));
    c.RadiusSlider = new QSlider(Qt::Horizontal, parent);
    c.RadiusSlider->setObjectName(QStringLiteral("RadiusSlider"));
    c.RadiusSlider->setRange(0, 100);
    c.RadiusSlider->setTickInterval(10);
    c.RadiusSlider->setTickPosition(QSlider::TicksBelow);
    c.RadiusSlider->setPageStep(10);
    c.RadiusSlider->setSingleStep(smallStep);
    c.RadiusSlider->setFixedWidth(164); // 2460 twips
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(label, parent));
    line->addWidget(c.RadiusValue);
    line->addWidget(new QLabel(QStringLiteral("％"), parent));
    line->addWidget(c.RadiusSlider);
    line->addStretch();
    grid->addLayout(line, row, 0, 1, -1);
    return c;
}

// Halves go to the even neighbour in the default rounding mode: 12.5 gives "12" and 13.5 gives
// "14". showRatio rounds the slider the same way, so both show the same number.
QString wholeText(double value) {
    return QString::number(std::nearbyint(value), 'f', 0);
}

void showRatio(const RatioControls& c, float ratio) {
    const double percent = double(ratio) * 100;
    {
        // Without this the slider's handler would write the box and run the dialog's read function
        // while values are only being shown.
        ControlEventsOff off;
        c.RadiusSlider->setValue(int(std::nearbyint(percent)));
    }
    c.RadiusValue->setText(wholeText(percent));
}

float readRatio(const RatioControls& c, float ratio) {
    const int32_t held = int32_t(std::nearbyint(double(ratio) * 100));
    const int32_t percent = Qvb_CheckLongText(c.RadiusValue, held, 0, 100);
    ControlEventsOff off;
    // The slider takes what the box holds after the check, not the returned number. toInt gives 0
    // for text that is not a whole number, and the slider limits the value to its range of 0 to
    // 100.
    c.RadiusSlider->setValue(c.RadiusValue->text().toInt());
    return float(percent) / 100.0f;
}

void connectRatioSlider(const RatioControls& c, QWidget* owner, std::function<void()> read) {
    QLineEdit* box = c.RadiusValue;
    // The owner is the context of the connection, so the handler is dropped when the owner is
    // destroyed. The box is captured as a plain pointer and must live as long as the connection.
    QObject::connect(c.RadiusSlider, &QSlider::valueChanged, owner, [box, read](int value) {
        if (!ControlEventsOn)
            return;
        // The text must be in place before read runs, because readRatio gets its number from the
        // box.
        box->setText(QString::number(value));
        read();
    });
}

int32_t SectionOption::value() const {
    return option[0]->isChecked() ? 0 : 1;
}

void SectionOption::show(int32_t section) const {
    ControlEventsOff off;
    // Checking one button clears the other, as radio buttons with the same parent exclude each
    // other. A section other than 0 selects "有り", so value() gives it back as 1.
    option[section == 0 ? 0 : 1]->setChecked(true);
}

SectionOption makeSectionOption(QWidget* parent) {
    SectionOption s;
    s.group = new QGroupBox(QStringLiteral("断面"), parent);
    auto* line = new QHBoxLayout(s.group);
    const QString captions[2] = {QStringLiteral("無し"), QStringLiteral("有り")};
    for (int i = 0; i < 2; ++i) {
        s.option[i] = new QRadioButton(captions[i], s.group);
        s.option[i]->setObjectName(QStringLiteral("SectTypeOption(%1)").arg(i));
        line->addWidget(s.option[i]);
    }
    // One option is checked from the start, so value() gives 0 until something else is chosen.
    s.option[0]->setChecked(true);
    return s;
}
