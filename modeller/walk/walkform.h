// The floating walk panel: the held walk buttons, speed, elevation and field of view, walk
// undo and the recording of walk points. The walk bar's buttons work through its handlers, so
// it is loaded (hidden) for the whole walk-through.
#pragma once

#include <QWidget>
#include <cstdint>
#include <deque>

class CommonHost;
class ElevationDial;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class WalkHost;

class Viw_WalkForm : public QWidget {
    Q_OBJECT
public:
    // main: the owner and its menu items; walk: the walk commands the panel runs.
    Viw_WalkForm(CommonHost* main, WalkHost* walk);

    void ShowWindow();
    void enterMouseDownMode(int16_t walkType);
    void exitMouseDownMode();
    void UndoCmd_Click();
    void TurnBackCmd_Click();
    void DoubleCmd_Click();
    void setPanElevation();
    void setPanning();
    // One elevation spin step up or down by -speed / 15 degrees.
    // One step of the line of sight up or down; ticks scales it for a button held that long.
    void ElevationSpin(bool up, float ticks = 1.0f);
    void FovySpin(bool up);
    void commitFovy();
    void commitElevation();
    // Enter in the eye-height box or leaving it: the walk method's eye height, otherwise the
    // eye's own height.
    void commitHeight();
    void StartRecording();
    void RecordView();
    void setUndoEnabled(bool on);
    // Switches between the compact panel and the one with the detail area.
    void ResizeCmd_Click();
    ElevationDial* dial() const { return dial_; }
    QWidget* detailArea() const { return detail_; }
    QPushButton* resizeCmd() const { return resizeCmd_; }

    QToolButton* button(const char* name) const;
    QSlider* speedSlider() const { return speedSlider_; }
    QLineEdit* elevationText() const { return elevationText_; }
    QLineEdit* fovyText() const { return fovyText_; }
    QLineEdit* heightText() const { return heightText_; }
    QComboBox* methodCombo() const { return methodCombo_; }
    QCheckBox* pollingCheck() const { return pollingCheck_; }
    QComboBox* viewNameCombo() const { return viewNameCombo_; }

    // Parts clicked to start while recording; each becomes its own path action at the next
    // sample.
    std::deque<int32_t> ActionParts;
    double recordStartTime = 0, nextSampleTime = 0, lastPointTime = 0;
    int32_t lastPointIndex = -1;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Each activation shows the dial at the typed elevation and the engine's collision switch.
    void changeEvent(QEvent* event) override;

private:
    void storePlace();
    CommonHost* main_;
    WalkHost* walk_;
    QSlider* speedSlider_ = nullptr;
    QLineEdit* elevationText_ = nullptr;
    QLineEdit* fovyText_ = nullptr;
    QLineEdit* heightText_ = nullptr;
    QComboBox* methodCombo_ = nullptr;
    QComboBox* viewNameCombo_ = nullptr;
    QCheckBox* pollingCheck_ = nullptr;
    QLabel* heightLabel_ = nullptr;
    QPushButton* resizeCmd_ = nullptr;
    ElevationDial* dial_ = nullptr;
    QWidget* detail_ = nullptr;
};
