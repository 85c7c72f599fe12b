// The playback panel: the controller of walk playback. It keeps the playback clock, the speed
// (normal, fast forward and rewind, held or latched), pause and repeat, moves the camera along
// the chosen walk on every main-timer tick, starts the walk's timed part actions and draws the
// walk over the plan views. The main window's play bar is its second face: its buttons forward
// to the handlers here, so the panel stays loaded (hidden when the bar is used) for the whole
// playback.
#pragma once

#include "common/savedview.h"

#include <QWidget>
#include <cstdint>
#include <vector>

class CommonHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPainter;
class QSlider;
class QToolButton;
class WalkHost;

class Viw_RecForm : public QWidget {
    Q_OBJECT
public:
    // main: the owner and its menu items; walk: the play bar and the walk commands.
    Viw_RecForm(CommonHost* main, WalkHost* walk);
    ~Viw_RecForm() override;

    void drawRoute(int view, QPainter& painter);
    void redrawPanning();
    // One playback step; moved -1 when the camera was moved (or playback has just ended).
    void PlayView(int16_t& moved);
    void StartRecordingOrPlaying();
    void stopPlaying();
    void setPanElevation();

    void CueCmd_MouseDown();
    void CueCmd_MouseUp();
    void PlayCmd_MouseUp();
    void RewCmd_MouseDown();
    void RewCmd_MouseUp();
    void StopCmd_Click();
    void WalkNameCombo_Click(int index);

    // What the main window runs when the panel goes: the panel stops being topmost, the route
    // leaves the plan views and the record and play commands come back.
    void queryUnload(bool byUser);

    QComboBox* walkNameCombo() const { return walkNameCombo_; }
    QToolButton* playCmd() const { return playCmd_; }
    QToolButton* stopCmd() const { return stopCmd_; }
    QToolButton* rewCmd() const { return rewCmd_; }
    QToolButton* cueCmd() const { return cueCmd_; }
    QSlider* timeSlider() const { return timeSlider_; }
    QLineEdit* timeText() const { return timeText_; }
    QCheckBox* repeatCheck() const { return repeatCheck_; }
    QCheckBox* leadCheck() const { return leadCheck_; }

    int16_t playState = 0;
    int16_t pressedPlayState = 0;
    int16_t clockRunning = 0;
    int16_t playStarted = 0;
    int16_t speedMode = 0;
    double clockOrigin = 0, lastTime = 0, pausedTime = 0, currentTime = 0, pressTime = 0;
    int16_t dragging = 0;
    int16_t sliderGuard = 0;
    double sliderTime = -1;
    int32_t frameCount = 0;
    int32_t leadRow = 2;
    int32_t pointCount = 0;
    std::vector<Vector3> leadPoints;
    std::vector<double> leadPointTimes;
    float panElevation = 0, panDirection = 0;
    SavedView viewBuffer;
    // The last steps-per-second text shown at the end of a run ("ShowFPS").
    QString shownRate;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double totalTime() const;
    // A walk of fewer than two points has no time to play.
    bool playable() const { return totalTime() > 0; }
    void applySlider();
    void pressSpeed(int16_t held);
    void releaseSpeed(int16_t latched);
    void putPointZeroOnCamera(bool redrawAll);

    CommonHost* main_;
    WalkHost* walk_;
    QComboBox* walkNameCombo_ = nullptr;
    QToolButton* rewCmd_ = nullptr;
    QToolButton* playCmd_ = nullptr;
    QToolButton* cueCmd_ = nullptr;
    QToolButton* stopCmd_ = nullptr;
    QToolButton* walkCmd_ = nullptr;
    QSlider* timeSlider_ = nullptr;
    QLineEdit* timeText_ = nullptr;
    QCheckBox* repeatCheck_ = nullptr;
    QCheckBox* leadCheck_ = nullptr;
    QWidget* panPicture_ = nullptr;
};

// Removes the idle tail of a freshly recorded walk: trailing points equal to the last one, when
// the walk has four points or more; points 0 and 1 always stay.
void Viw_TrimLeadPoint(int32_t row);
