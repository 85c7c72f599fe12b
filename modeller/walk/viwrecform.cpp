/*
 * Plays a recorded walk back by moving the live camera along it against a clock. Choosing a walk
 * loads its points and duration; the buttons then change shared fields such as clockRunning,
 * speedMode and clockOrigin, and PlayView turns these into a walk time, a camera view, part
 * actions and the texts on the panel, one step per call. The position is the walk clock minus
 * clockOrigin, so resuming, seeking and fast speeds work by shifting clockOrigin. A walk must be
 * chosen first, because leadRow and pointCount decide whether there is anything to play.
 */
#include "walk/viwrecform.h"

#include "angles/angles.h"
#include "common/commonhost.h"
#include "common/edition.h"
#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/redraw.h"
#include "common/tooltipform.h"
#include "parts/partshost.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"
#include "walk/cameracontrol.h"
#include "walk/walkhost.h"
#include "walk/walkstate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace {

// Presses of the speed buttons shorter than this latch the speed.
constexpr double kClickSeconds = 0.5;

// Twips of the panel's layout to pixels.
int px(int twips) {
    return twips / 15;
}

bool sameVector(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The number a time box holds, if it holds one.
bool numberIn(const QLineEdit* box, double& value) {
    bool ok = false;
    value = box->text().trimmed().toDouble(&ok);
    return ok;
}

// The look-around pad: pressing and dragging sets the look-around offset.
class PanFilter : public QObject {
public:
    explicit PanFilter(Viw_RecForm* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        if (!mouse)
            return QObject::eventFilter(watched, event);
        const QPointF p = mouse->position();
        auto move = [&] {
            // The middle of the pad, (44, 19), is 0 degrees. Down the pad, y 0 gives asin(-1) =
            // -90, y 19 gives 0 and y 38 gives 90; across, x 0 and x 88 are the -90 and 90 ends.
            form_->panElevation = float(Qvb_ArcSin(p.y() / 19.0 - 1) * qvangle::kDegreesPerRadian);
            form_->panDirection = float(Qvb_ArcSin(p.x() / 44.0 - 1) * qvangle::kDegreesPerRadian);
            form_->redrawPanning();
        };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // This flag is shared with the time slider. While it is set PlayView returns early, so
            // playback does not move the camera during the drag.
            form_->dragging = -1;
            move();
            return true;
        case QEvent::MouseMove:
            if (form_->dragging)
                move();
            return true;
        case QEvent::MouseButtonRelease:
            form_->dragging = 0;
            Qvi_SetPanning(form_->panElevation, -form_->panDirection);
            Qvb_RedrawViewGroup(3);
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    Viw_RecForm* form_;
};

} // namespace

// Goes backwards from the last point but one and, while a point equals the last in eye and
// direction, deletes its successor, so the earliest point of the idle run stays. With six points
// of which 3, 4 and 5 are equal, k = 4 deletes 5, k = 3 deletes 4 and k = 2 ends the loop, leaving
// 0 to 3.
void Viw_TrimLeadPoint(int32_t row) {
    const int32_t n = Qvi_GetLeadPointNum(row);
    if (n < 4)
        return;
    SavedView last;
    Qvi_GetView(row, n - 1, &last.eye, &last.direction, &last.fieldOfView, &last.bank,
                &last.distance, nullptr);
    for (int32_t k = n - 2; k >= 1; --k) {
        SavedView p;
        Qvi_GetView(row, k, &p.eye, &p.direction, &p.fieldOfView, &p.bank, &p.distance, nullptr);
        if (!sameVector(p.eye, last.eye) || !sameVector(p.direction, last.direction))
            break;
        // At this moment k + 1 is the walk's last point, so the deletion shifts no index still to
        // be visited.
        Qvi_DeleteView(row, k + 1);
    }
}

Viw_RecForm::Viw_RecForm(CommonHost* main, WalkHost* walk)
    : QWidget(main->hostWidget(), Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                                      Qt::MSWindowsFixedSizeDialogHint),
      main_(main), walk_(walk) {
    setObjectName(QStringLiteral("Viw_RecForm"));
    setWindowTitle(QStringLiteral("再生"));
    setFixedSize(px(4065), px(1200));
    move(px(585), px(2970));

    auto label = [this](const char* text, int l, int t, int w, int h) {
        auto* caption = new QLabel(QString::fromUtf8(text), this);
        caption->setObjectName(QStringLiteral("CaptionLabel"));
        caption->setGeometry(px(l), px(t), px(w), px(h));
    };
    auto button = [this](const char* name, int left, const char* tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(px(left), px(60), px(360), px(360));
        b->setToolTip(QString::fromUtf8(tip));
        return b;
    };
    label("導線", 120, 120, 375, 195);
    walkNameCombo_ = new QComboBox(this);
    walkNameCombo_->setObjectName(QStringLiteral("WalkNameCombo"));
    walkNameCombo_->setGeometry(px(540), px(60), px(1455), px(300));
    rewCmd_ = button("RewCmd", 2100, "巻き戻し");
    playCmd_ = button("PlayCmd", 2460, "再生/一時停止");
    playCmd_->setCheckable(true);
    cueCmd_ = button("CueCmd", 2820, "早送り");
    stopCmd_ = button("StopCmd", 3180, "停止");
    walkCmd_ = button("WalkCmd", 3600, "ｳｫｰｸｽﾙｰﾓｰﾄﾞへ");
    rewCmd_->setText(QStringLiteral("◀◀"));
    playCmd_->setText(QStringLiteral("▶"));
    cueCmd_->setText(QStringLiteral("▶▶"));
    stopCmd_->setText(QStringLiteral("■"));
    walkCmd_->setText(QStringLiteral("W"));
    label("時間", 120, 540, 375, 195);
    timeSlider_ = new QSlider(Qt::Horizontal, this);
    timeSlider_->setObjectName(QStringLiteral("TimeSlider"));
    timeSlider_->setGeometry(px(600), px(480), px(3435), px(300));
    timeText_ = new QLineEdit(QStringLiteral("0"), this);
    timeText_->setObjectName(QStringLiteral("TimeText"));
    timeText_->setAlignment(Qt::AlignRight);
    timeText_->setGeometry(px(120), px(840), px(915), px(270));
    repeatCheck_ = new QCheckBox(QStringLiteral("リピート"), this);
    repeatCheck_->setObjectName(QStringLiteral("RepeatCheck"));
    repeatCheck_->setChecked(true);
    repeatCheck_->setGeometry(px(1740), px(840), px(975), px(255));
    leadCheck_ = new QCheckBox(QStringLiteral("導線表示"), this);
    leadCheck_->setObjectName(QStringLiteral("LeadCheck"));
    leadCheck_->setGeometry(px(2820), px(840), px(1095), px(255));
    // The pad lies below the client area, as the panel has always had it.
    panPicture_ = new QWidget(this);
    panPicture_->setObjectName(QStringLiteral("PanPicture"));
    panPicture_->setGeometry(px(120), px(1800), px(1335), px(615));
    panPicture_->installEventFilter(new PanFilter(this));

    // activated fires for a user's choice, not for setCurrentIndex, which is why the loading below
    // calls WalkNameCombo_Click itself.
    connect(walkNameCombo_, &QComboBox::activated, this, &Viw_RecForm::WalkNameCombo_Click);
    connect(rewCmd_, &QToolButton::pressed, this, &Viw_RecForm::RewCmd_MouseDown);
    connect(rewCmd_, &QToolButton::released, this, &Viw_RecForm::RewCmd_MouseUp);
    connect(cueCmd_, &QToolButton::pressed, this, &Viw_RecForm::CueCmd_MouseDown);
    connect(cueCmd_, &QToolButton::released, this, &Viw_RecForm::CueCmd_MouseUp);
    connect(playCmd_, &QToolButton::clicked, this, &Viw_RecForm::PlayCmd_MouseUp);
    connect(stopCmd_, &QToolButton::clicked, this, &Viw_RecForm::StopCmd_Click);
    connect(walkCmd_, &QToolButton::clicked, main_->hostWidget(),
            [this] { walk_->WalkThrough_Click(); });
    connect(timeSlider_, &QSlider::sliderPressed, this, [this] { dragging = -1; });
    connect(timeSlider_, &QSlider::sliderMoved, this, [this] {
        if (dragging)
            applySlider();
    });
    // sliderGuard marks changes made by the code. Without it a playback time of 12.70 would put
    // the slider on 12, and applySlider would then pull the camera and the time box back to 12.00.
    connect(timeSlider_, &QSlider::valueChanged, this, [this] {
        if (!sliderGuard)
            applySlider();
    });
    connect(timeSlider_, &QSlider::sliderReleased, this, [this] {
        applySlider();
        double at = 0;
        // Playback goes on from where the slider was let go: a box showing 30.00 at clock 500
        // moves clockOrigin to 470.
        if (dragging && playState == 2 && numberIn(timeText_, at))
            clockOrigin = walkClock() - at;
        dragging = 0;
    });
    connect(timeText_, &QLineEdit::textChanged, this, [this] {
        double at = 0;
        if (!numberIn(timeText_, at))
            return;
        // A time beyond the slider's range leaves the slider where it is.
        if (at < timeSlider_->minimum() || at > timeSlider_->maximum())
            return;
        sliderGuard = -1;
        timeSlider_->setValue(int(at));
        sliderGuard = 0;
    });
    connect(leadCheck_, &QCheckBox::clicked, this, [] { Qvb_RedrawViewGroup(4); });

    // Loading.
    sliderGuard = 0;
    RecPanelShown = -1;
    Qvb_SetTopMost(this, true);
    playState = 0;
    clockRunning = 0;
    pausedTime = 0;
    speedMode = 0;
    leadRow = 2;
    QComboBox* barList = partsHost()->playBarWalkCombo();
    walkNameCombo_->clear();
    if (barList)
        barList->clear();
    EngineString name;
    for (int32_t row = Qvi_GetViewNameTop(2, name.ref()); row != -1;
         row = Qvi_GetViewNameNext(2, name.ref())) {
        // The engine's row travels as item data, and the handlers read it from there; the position
        // in the list is not a row.
        walkNameCombo_->addItem(name.text(), row);
        if (barList)
            barList->addItem(name.text(), row);
    }
    if (walkNameCombo_->count() > 0) {
        walkNameCombo_->setCurrentIndex(0);
        if (barList)
            barList->setCurrentIndex(0);
        WalkNameCombo_Click(0);
    }
}

Viw_RecForm::~Viw_RecForm() = default;

double Viw_RecForm::totalTime() const {
    double total = 0;
    if (pointCount >= 2)
        Qvi_GetPathTime(leadRow, &total);
    return total;
}

// ---- Choosing a walk ----------------------------------------------------------------------------

void Viw_RecForm::putPointZeroOnCamera(bool redrawAll) {
    if (Qvi_GetLeadPointNum(leadRow) < 1)
        return;
    SavedView& v = viewBuffer;
    Qvi_GetView(leadRow, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    if (redrawAll)
        Qvb_RedrawViews();
    else
        Qvb_RedrawViewGroup(3);
}

void Viw_RecForm::WalkNameCombo_Click(int index) {
    if (index < 0 || index >= walkNameCombo_->count())
        return;
    // Stops while leadRow still names the old walk, so the clock, buttons and time box are reset
    // before the new data comes in.
    StopCmd_Click();
    leadRow = walkNameCombo_->itemData(index).toInt();
    pointCount = std::max(0, Qvi_GetLeadPointNum(leadRow));
    const double total = totalTime();
    sliderGuard = -1;
    // The slider counts whole seconds and spans at least 1: a total of 12.7 gives 12, one of 0.4
    // gives 1. A smaller maximum can change the value, hence the guard.
    timeSlider_->setMaximum(int(total) > 0 ? int(total) : 1);
    sliderGuard = 0;
    leadPoints.assign(size_t(pointCount), Vector3{});
    leadPointTimes.assign(size_t(pointCount), 0.0);
    for (int32_t i = 0; i < pointCount; ++i) {
        SavedView p;
        Qvi_GetViewWithTime(leadRow, i, &leadPoints[size_t(i)], &p.direction, &p.fieldOfView,
                            &p.bank, &p.distance, &leadPointTimes[size_t(i)]);
    }
    putPointZeroOnCamera(true);
}

// ---- The clock and the buttons -----------------------------------------------------------------

void Viw_RecForm::StartRecordingOrPlaying() {
    Qvi_StopAction(0);
    clockOrigin = walkClock();
    lastTime = 0;
    double at = 0;
    // Sets the origin so that the clock difference equals the time in the box: 5.00 at clock 100
    // gives 95. lastTime gets the same 5, or the first fast step would take those seconds as
    // elapsed and multiply them.
    if (numberIn(timeText_, at)) {
        lastTime = at;
        clockOrigin -= at;
    }
    Qvi_SetDisplayTime(&clockOrigin);
    FirstSensorTest = 1;
    frameCount = 0;
}

// One button with four outcomes, told apart by clockRunning, speedMode and playStarted: a walk
// running at normal speed pauses, one running at another speed returns to normal, a paused one
// resumes and a stopped one starts. Stopping clears playStarted; pausing does not.
void Viw_RecForm::PlayCmd_MouseUp() {
    if (!playable()) {
        Viw_SetPlayButtons(0);
        return;
    }
    const double now = walkClock();
    if (clockRunning == -1) {
        if (speedMode == 0) {
            pausedTime = now - clockOrigin;
            clockRunning = 0;
        } else {
            playState = 2;
            speedMode = 0;
        }
    } else if (playStarted) {
        // The box wins over pausedTime, so a time typed or set with the slider during the pause is
        // where playback resumes. Under a latched speed PlayView has kept clockOrigin current.
        if (speedMode != 3 && speedMode != 4) {
            double at = 0;
            clockOrigin = now - (numberIn(timeText_, at) ? at : pausedTime);
        }
        pausedTime = 0;
        playState = 2;
        speedMode = 0;
        clockRunning = -1;
        FirstSensorTest = 1;
    } else {
        Qvi_SetupPathAction(leadRow);
        playState = 2;
        speedMode = 0;
        stopCmd_->setEnabled(true);
        StartRecordingOrPlaying();
        playStarted = -1;
        clockRunning = -1;
        FirstSensorTest = 1;
    }
    if (QToolButton* bar = walk_->playBarButton("PlayCmd"))
        bar->setChecked(playCmd_->isChecked());
}

// Modes 1 and 2 are fast forward and rewind while held. A press on a stopped walk also starts it,
// and pressedPlayState remembers what releaseSpeed has to go back to.
void Viw_RecForm::pressSpeed(int16_t held) {
    if (!playable()) {
        Viw_SetPlayButtons(0);
        return;
    }
    pressedPlayState = playState;
    if (playState == 0) {
        playState = 2;
        stopCmd_->setEnabled(true);
        StartRecordingOrPlaying();
        clockRunning = -1;
        playStarted = -1;
    }
    speedMode = held;
    pressTime = walkClock();
}

void Viw_RecForm::releaseSpeed(int16_t latched) {
    if (speedMode != latched - 2)
        return; // the press was refused
    // A press of 0.3 s latches the speed and leaves the walk running. One of 0.8 s was a hold, so
    // normal speed and the earlier play state return.
    if (walkClock() - pressTime < kClickSeconds) {
        speedMode = latched;
        Viw_SetPlayButtons(0);
        return;
    }
    // The press itself had started the walk, so its end halts the clock. playStarted stays set,
    // and the next play press resumes from the box.
    if (pressedPlayState == 0)
        clockRunning = 0;
    speedMode = 0;
    playState = pressedPlayState;
}

void Viw_RecForm::CueCmd_MouseDown() {
    pressSpeed(1);
}
void Viw_RecForm::CueCmd_MouseUp() {
    releaseSpeed(3);
}
void Viw_RecForm::RewCmd_MouseDown() {
    pressSpeed(2);
}
void Viw_RecForm::RewCmd_MouseUp() {
    releaseSpeed(4);
}

// Resets the panel's own state and nothing else; StopCmd_Click adds the engine's actions and the
// camera.
void Viw_RecForm::stopPlaying() {
    Viw_SetPlayButtons(0);
    playState = 0;
    pausedTime = 0;
    clockRunning = 0;
    stopCmd_->setEnabled(false);
    speedMode = 0;
    timeText_->setText(QStringLiteral("0.00"));
    // Raised after the text is set, not before, because the text's handler clears the guard when
    // it finishes.
    sliderGuard = -1;
    timeSlider_->setValue(0);
    sliderGuard = 0;
    playStarted = 0;
}

void Viw_RecForm::StopCmd_Click() {
    stopPlaying();
    Qvi_StopAction(0);
    putPointZeroOnCamera(false);
}

// ---- One playback step ------------------------------------------------------------------------

void Viw_RecForm::PlayView(int16_t& moved) {
    moved = 0;
    // With the clock stopped, the latched modes 3 and 4 still pass; normal play and held speeds
    // wait.
    if (speedMode < 3 && clockRunning == 0)
        return;
    if (dragging)
        return;
    const double total = totalTime();
    if (!(total > 0)) {
        // Nothing to play: the panel stays stopped.
        stopPlaying();
        return;
    }
    moved = -1;
    const double now = walkClock();
    currentTime = now - clockOrigin;
    const bool repeat = repeatCheck_->isChecked();
    auto restart = [&](double at) {
        currentTime = at;
        Qvi_StopAction(0);
        FirstSensorTest = 1;
    };
    if (speedMode == 1 || speedMode == 3) {
        // Six times normal speed: the elapsed time is already counted once and five times as much
        // is added. From 10.0 with 0.1 s elapsed, extra is 0.5 and the time 10.6. Shifting
        // clockOrigin as well keeps the gain for the next step.
        const double extra = (currentTime - lastTime) * 5;
        clockOrigin -= extra;
        currentTime += extra;
        if (currentTime > total) {
            if (!repeat) {
                StopCmd_Click();
                return;
            }
            clockOrigin = now;
            restart(0);
        }
    } else if (speedMode == 2 || speedMode == 4) {
        // Five times normal speed backwards; the sixth part takes back the time just elapsed. From
        // 10.0 the clock says 10.1, back is 0.6 and the result is 9.5.
        const double back = (currentTime - lastTime) * 6;
        clockOrigin += back;
        currentTime -= back;
        if (currentTime < 0) {
            if (!repeat) {
                StopCmd_Click();
                return;
            }
            clockOrigin -= total;
            restart(total);
        }
    } else {
        ++frameCount;
        if (currentTime > total) {
            if (!repeat) {
                StopCmd_Click();
                ++frameCount;
                RegKeyHandle key("Environment");
                int32_t show = 0;
                if (key.handle() != 0 && hasRegValue(key.handle(), "ShowFPS") &&
                    Qvb_GetRegLong(key.handle(), "ShowFPS", show, 0) == 0 && show == 1) {
                    shownRate = generalNumber(float(frameCount / total));
                    showMessageBox(shownRate, QString::fromUtf8(currentEdition().productTitle), 0);
                }
                return;
            }
            clockOrigin = now;
            restart(0);
        }
    }
    lastTime = currentTime;
    // Both loops end because total is above 0 here. A time of exactly total stays, as a rewind
    // starting over needs.
    while (currentTime > total)
        currentTime -= total;
    while (currentTime < 0)
        currentTime += total;

    Qvi_SetDisplayTime(&currentTime);
    SavedView v;
    Qvi_GetViewByTime(leadRow, currentTime, &v.eye, &v.direction, &v.fieldOfView, &v.bank,
                      &v.distance);
    Qvi_DealWithPathAction(leadRow, currentTime);
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    timeText_->setText(formatNumber(currentTime, QStringLiteral("####0.00")));
    if (timeSlider_->value() != int(currentTime)) {
        sliderGuard = -1;
        timeSlider_->setValue(int(currentTime));
        sliderGuard = 0;
    }
    // Done once after a start, a resume or a wrap, and after the view is fetched, because the
    // sensor test takes the new eye position.
    if (FirstSensorTest == 1) {
        Qvi_SetupPathAction(leadRow);
        Qvi_CheckSensor(CurrentLayerPart, &v.eye, 1);
        FirstSensorTest = 0;
    }
}

// Shows the walk at the slider's second without touching the clock; during playback the
// sliderReleased handler shifts that. One move can arrive through several signals, and the
// comparison with sliderTime drops the repeats. The initial -1 lies below the slider's range.
void Viw_RecForm::applySlider() {
    const double v = timeSlider_->value();
    if (v == sliderTime || pointCount < 2)
        return;
    SavedView& b = viewBuffer;
    Qvi_GetViewByTime(leadRow, v, &b.eye, &b.direction, &b.fieldOfView, &b.bank, &b.distance);
    Qvi_SetView(0, 0, &b.eye, &b.direction, &b.fieldOfView, &b.bank, &b.distance, nullptr);
    Qvb_RedrawViewGroup(3);
    sliderTime = v;
    timeText_->setText(formatNumber(v, QStringLiteral("####0.00")));
}

// ---- Recording helpers ------------------------------------------------------------------------

void Viw_RecForm::setPanElevation() {
    const SavedView v = currentCamera();
    // The sign is the reverse of the camera's: a unit direction with z 0.5 looks 30 degrees up and
    // gives -30, as on the pad, whose upper half is negative.
    panElevation = float(-Qvb_ArcSin(v.direction.z) * qvangle::kDegreesPerRadian);
}

// ---- Drawing ----------------------------------------------------------------------------------

void Viw_RecForm::drawRoute(int view, QPainter& painter) {
    if (!leadCheck_->isChecked() || pointCount < 2)
        return;
    for (int i = 0; i + 1 < pointCount; ++i)
        Qvb_DrawPathSegment(painter, view, 5, leadPoints.data(), pointCount, i);
}

void Viw_RecForm::redrawPanning() {
    panPicture_->update();
}

void Viw_RecForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    main_->setItemChecked("PlayWalkPanel", -1, true);
}

// ---- Unloading --------------------------------------------------------------------------------

void Viw_RecForm::queryUnload(bool byUser) {
    Qvb_SetTopMost(this, false);
    RecPanelShown = 0;
    main_->setItemChecked("PlayWalkPanel", -1, false);
    if (RouteOverlay >= 2) {
        // The panel's share of RouteOverlay is 2, so 3 becomes 1 and 2 becomes 0. The change to 0
        // is the one that asks for a repaint.
        const int16_t was = RouteOverlay;
        RouteOverlay = int16_t(RouteOverlay - 2);
        if (was == 2)
            Qvb_RedrawViewGroup(4);
    }
    // A paused walk has playState 2 as well. Closing the panel therefore stops it too and puts the
    // camera back on the walk's first point.
    if (playState == 2)
        StopCmd_Click();
    // Recording starts only inside walk-through.
    if (InteractionMode == UiMode::Walking) {
        main_->setItemEnabled("RegisterWalkThrough", -1, true);
        walk_->recordButton()->setEnabled(true);
    }
    if (Qvi_GetPathNum() > 0)
        for (const char* name : {"PlayCmd", "RewCmd", "CueCmd"})
            if (QToolButton* b = walk_->playBarButton(name))
                b->setEnabled(true);
    if (byUser && InteractionMode == UiMode::Playback)
        walk_->showPlayBar();
}

void Viw_RecForm::closeEvent(QCloseEvent* event) {
    // The close box only hides the panel; playback goes on with the bar.
    event->ignore();
    hide();
    queryUnload(true);
}
