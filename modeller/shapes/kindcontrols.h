// Controls that several shape dialogs share: a range group (count box, start and end boxes and
// their angle picture), the top or inner ratio typed in per cent or set with a slider, and the
// section option "無し" / "有り".
#pragma once

#include "anglepicture.h"

#include <QString>
#include <array>
#include <functional>

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSlider;
class QWidget;

struct AngleGroup {
    QGroupBox* group = nullptr;
    QLineEdit* count = nullptr;
    std::array<QLineEdit*, 2> rotate{};
    AnglePicture* picture = nullptr;
};

// Names: count box countName, the boxes prefix(0) and prefix(1), the picture pictureName.
AngleGroup makeAngleGroup(QWidget* parent, const QString& title, const QString& countName,
                          const QString& countLabel, const QString& prefix,
                          const QString& pictureName, AngleKind kind, SectionLines lines,
                          int countMinimum, int countMaximum, AngleDrag* drag,
                          std::function<bool()> sectionOn);

struct RatioControls {
    QLineEdit* RadiusValue = nullptr;
    QSlider* RadiusSlider = nullptr;
};

// The ratio's row in the grid: label, box, "％", slider 0 to 100 ticked every 10.
RatioControls makeRatioControls(QWidget* parent, QGridLayout* grid, int row, const QString& label,
                                int smallStep);
// The box and the slider show ratio × 100; the slider is set with ControlEventsOn off.
void showRatio(const RatioControls& c, float ratio);
// The box as a whole per cent 0 to 100 (held: the ratio × 100 rounded), the ratio from it, and
// the slider following with ControlEventsOn off.
float readRatio(const RatioControls& c, float ratio);
// The slider's value change: when ControlEventsOn, the box gets the value and then read runs.
void connectRatioSlider(const RatioControls& c, QWidget* owner, std::function<void()> read);

struct SectionOption {
    QGroupBox* group = nullptr;
    std::array<QRadioButton*, 2> option{}; // SectTypeOption(0) "無し", (1) "有り"
    int32_t value() const;
    // Chosen with ControlEventsOn off, so that a handler watching the option stays still.
    void show(int32_t section) const;
};
SectionOption makeSectionOption(QWidget* parent);

// A whole number as a plain text box shows it.
QString wholeText(double value);
