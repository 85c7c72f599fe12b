/*
 * Runs the walk-through panel: its buttons start and end held moves, its boxes, spin arrows and
 * dial adjust the camera, and RecordView samples the camera into a walk. A held button sets
 * WalkThroughType, MouseDownMode and the engine's drag mode, and its release clears the last two.
 * Adjustments read the view with currentCamera, change one part and write it back with
 * Qvi_SetView, followed by a redraw. StartRecording has to run before RecordView, which adds at
 * most one point per call. WalkSpeed is zero or negative on the slider, larger in size meaning
 * faster.
 */
#include "walk/walkform.h"

#include "angles/angles.h"
#include "common/baricons.h"
#include "common/commonhost.h"
#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"
#include "common/viewmenus.h"
#include "common/windowplacement.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"
#include "walk/cameracontrol.h"
#include "walk/elevationdial.h"
#include "walk/viewnames.h"
#include "walk/walkhost.h"
#include "walk/walkstate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace {

// name becomes the object name by which button() finds the widget, so it must match the literals
// used there. A nonzero code is what enterMouseDownMode stores as the walk type.
struct WalkButton {
    const char* name;
    int16_t code; // 0: not a held button
    const char* tip;
    int row, column;
    const char* picture;
};
constexpr WalkButton kButtons[] = {
    {"UndoCmd", 0, "少し前の視点に戻す", 0, 0, "wlkundod"},
    {"DoubleCmd", 0, "速度２倍", 0, 1, "twotime"},
    {"RecCmd", 0, "ｳｫｰｸｽﾙｰの記録", 0, 2, "walkrec"},
    {"UpperCmd", 6, "上昇", 1, 0, "up1lvl"},
    {"DownCmd", 7, "下降", 1, 1, "reduce"},
    {"WarpCmd", 0, "ワープ", 1, 2, "warp"},
    {"GoLeftCmd", 4, "左に曲がりながら前進", 2, 0, "goleft"},
    {"GoForwardCmd", 2, "前進", 2, 1, "forward"},
    {"GoRightCmd", 5, "右に曲がりながら前進", 2, 2, "goright"},
    {"LeftCmd", 8, "視線はそのままで左に進む", 3, 0, "left"},
    {"GoBackCmd", 3, "後退", 3, 1, "backward"},
    {"RightCmd", 9, "視線はそのままで右に進む", 3, 2, "right"},
    {"TurnLeftCmd", 13, "その場で左に回転", 4, 0, "turnleft"},
    {"TurnBackCmd", 0, "後ろを振り返る", 4, 1, "turnback"},
    {"TurnRightCmd", 12, "その場で右に回転", 4, 2, "turnrgt"},
};

// The arrow of one half of a spin button, pointing up or down.
QIcon spinArrow(bool up, const QColor& colour) {
    QPixmap picture(7, 4);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Qt's y axis points down, so the up arrow has its tip at y 0 and its base at y 4.
    const QPolygonF triangle = up ? QPolygonF({QPointF(0, 4), QPointF(7, 4), QPointF(3.5, 0)})
                                  : QPolygonF({QPointF(0, 0), QPointF(7, 0), QPointF(3.5, 4)});
    painter.drawPolygon(triangle);
    return QIcon(picture);
}

bool walkMethodIsWalk(const QComboBox* combo, CommonHost* main) {
    // Index 0 is the walking method. With nothing selected the combo gives -1, and the menu's tick
    // decides instead.
    if (combo->currentIndex() >= 0)
        return combo->currentIndex() == 0;
    return main->itemChecked("MethodCheck", 0);
}

} // namespace

Viw_WalkForm::Viw_WalkForm(CommonHost* main, WalkHost* walk)
    : QWidget(main->hostWidget(), Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      main_(main), walk_(walk) {
    setObjectName(QStringLiteral("Viw_WalkForm"));
    setWindowTitle(QStringLiteral("ｳｫｰｸｽﾙｰ"));
    auto* grid = new QGridLayout(this);

    auto* exitCmd = new QPushButton(QStringLiteral("終了"), this);
    exitCmd->setObjectName(QStringLiteral("ExitCmd"));
    exitCmd->setToolTip(QStringLiteral("ｳｫｰｸｽﾙｰﾓｰﾄﾞを終了"));
    connect(exitCmd, &QPushButton::clicked, main_->hostWidget(),
            [this] { walk_->ExitWalkThrough_Click(); });
    grid->addWidget(exitCmd, 0, 3);

    auto box = [this, grid](const char* name, const char* caption, int row) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAlignment(Qt::AlignRight);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    elevationText_ = box("ElevationText", "仰角", 1);
    fovyText_ = box("FovyText", "画角", 2);
    connect(elevationText_, &QLineEdit::editingFinished, this, &Viw_WalkForm::commitElevation);
    connect(fovyText_, &QLineEdit::editingFinished, this, &Viw_WalkForm::commitFovy);
    // A spin button beside each box: two arrows stacked, repeating while held.
    auto spin = [this, grid](const char* name, int row, std::function<void(bool)> step) {
        auto* holder = new QWidget(this);
        holder->setObjectName(QString::fromLatin1(name));
        auto* arrows = new QVBoxLayout(holder);
        arrows->setContentsMargins(0, 0, 0, 0);
        arrows->setSpacing(0);
        const int height = elevationText_->sizeHint().height();
        for (bool up : {true, false}) {
            // A plain drawn arrow: the square walk buttons alone carry bar pictures.
            auto* arrow = new QPushButton(holder);
            arrow->setObjectName(up ? QStringLiteral("SpinUp") : QStringLiteral("SpinDown"));
            arrow->setIcon(spinArrow(up, palette().color(QPalette::ButtonText)));
            arrow->setIconSize(QSize(7, 4));
            arrow->setFixedSize(16, height / 2);
            // Auto-repeat emits clicked again and again while the arrow is held. NoFocus keeps the
            // focus in the text box, so a press on the arrow does not set off its editingFinished.
            arrow->setAutoRepeat(true);
            arrow->setAutoDefault(false);
            arrow->setFocusPolicy(Qt::NoFocus);
            connect(arrow, &QPushButton::clicked, this, [step, up] { step(up); });
            arrows->addWidget(arrow);
        }
        grid->addWidget(holder, row, 2, Qt::AlignLeft | Qt::AlignVCenter);
    };
    spin("ElevationSpin", 1, [this](bool up) { ElevationSpin(up); });
    spin("FovySpin", 2, [this](bool up) { FovySpin(up); });

    dial_ = new ElevationDial(this);
    grid->addWidget(dial_, 1, 3, 2, 1);
    dial_->fovy = [] { return currentCamera().fieldOfView; };
    // The dial works in radians and the box in degrees. The box must be written first, because
    // setPanning takes the elevation from its text.
    dial_->elevationDragged = [this](float t) {
        elevationText_->setText(
            formatNumber(t * qvangle::kDegreesPerRadian, QStringLiteral("##0.00")));
        setPanning();
        Qvb_RedrawViewGroup(3);
    };
    dial_->fovyDragged = [this](float degrees) {
        fovyText_->setText(formatNumber(degrees, QStringLiteral("##0.00")));
        SavedView v = currentCamera();
        v.fieldOfView = degrees;
        Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
        Qvb_RedrawViewGroup(3);
    };
    // The menu caption follows when the dial is let go, not at each movement of the drag.
    dial_->released = [this] {
        main_->item(QStringLiteral("FovyMenu"))
            ->setText(
                QStringLiteral("画角(%1°) (&F)").arg(generalNumber(fovyText_->text().toDouble())));
    };

    // The fifteen buttons in a block of their own, its three columns as close as its rows
    // whatever width the boxes above give the panel's columns.
    auto* pad = new QGridLayout;
    pad->setSpacing(grid->verticalSpacing() >= 0 ? grid->verticalSpacing() : 2);
    grid->addLayout(pad, 3, 0, 5, 3, Qt::AlignLeft | Qt::AlignTop);
    for (const WalkButton& b : kButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromUtf8(b.tip));
        button->setFixedSize(23, 23);
        setWalkPicture(button, QString::fromLatin1(b.picture));
        pad->addWidget(button, b.row, b.column);
        if (b.code != 0) {
            const int16_t code = b.code;
            // Press and release come as a pair: the first starts a move that lasts until the
            // second ends it.
            connect(button, &QToolButton::pressed, this,
                    [this, code] { enterMouseDownMode(code); });
            connect(button, &QToolButton::released, this, &Viw_WalkForm::exitMouseDownMode);
        }
    }
    for (const char* toggle : {"DoubleCmd", "WarpCmd", "RecCmd"})
        button(toggle)->setCheckable(true);
    connect(button("UndoCmd"), &QToolButton::clicked, this, &Viw_WalkForm::UndoCmd_Click);
    connect(button("TurnBackCmd"), &QToolButton::clicked, this, &Viw_WalkForm::TurnBackCmd_Click);
    connect(button("DoubleCmd"), &QToolButton::clicked, this, &Viw_WalkForm::DoubleCmd_Click);

    speedSlider_ = new QSlider(Qt::Vertical, this);
    speedSlider_->setObjectName(QStringLiteral("SpeedSlider"));
    speedSlider_->setRange(-300, 0);
    // Inverted, a vertical slider has its minimum at the top. So -300, the fastest speed, is at
    // the top and 0 at the bottom, in line with the two pictures beside it.
    speedSlider_->setInvertedAppearance(true);
    // Set before the signal is connected: a WalkSpeed of -400 would be clamped to -300 here, and
    // the handler would write that back.
    speedSlider_->setValue(WalkSpeed);
    connect(speedSlider_, &QSlider::valueChanged, this, [this](int value) {
        // The slider holds the single speed. At -100 with doubling on, WalkSpeed becomes -200.
        WalkSpeed = int16_t(value * (button("DoubleCmd")->isChecked() ? 2 : 1));
        main_->item(QStringLiteral("SpeedMenu"))->setText(walkSpeedCaption(WalkSpeed));
    });
    grid->addWidget(speedSlider_, 3, 3, 5, 1);
    // Beside the slider's fast top and its slow bottom.
    for (int i = 0; i < 2; ++i) {
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("SpeedImage"));
        image->setProperty("Index", i);
        const QString key = i == 0 ? QStringLiteral("fast") : QStringLiteral("slow");
        image->setPixmap(BarIcon(ToolbarMode).picture(key));
        image->setProperty("PictureKey", key);
        grid->addWidget(image, i == 0 ? 3 : 7, 4);
    }

    pollingCheck_ = new QCheckBox(QStringLiteral("壁を通り抜けない"), this);
    pollingCheck_->setObjectName(QStringLiteral("PollingCheck"));
    connect(pollingCheck_, &QCheckBox::clicked, this, [this](bool on) {
        main_->setItemChecked("PollingCheck", -1, on);
        int32_t collision = 0, method = 1;
        // The engine takes both settings together, so the current method is read first and passed
        // back unchanged. setChecked does not emit clicked, so loading the box writes nothing.
        Qvi_GetWalkThroughMode(&collision, &method);
        Qvi_SetWalkThroughMode(on ? 1 : 0, method);
    });
    // The detail area below the buttons, cut off in the compact form.
    resizeCmd_ = new QPushButton(QStringLiteral("詳細"), this);
    resizeCmd_->setObjectName(QStringLiteral("ResizeCmd"));
    resizeCmd_->setToolTip(QStringLiteral("詳細情報の表示を切り替えます"));
    connect(resizeCmd_, &QPushButton::clicked, this, &Viw_WalkForm::ResizeCmd_Click);
    grid->addWidget(resizeCmd_, 8, 3);
    detail_ = new QWidget(this);
    detail_->setObjectName(QStringLiteral("DetailArea"));
    auto* details = new QGridLayout(detail_);
    details->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(detail_, 9, 0, 1, 4);
    pollingCheck_->setParent(detail_);
    details->addWidget(pollingCheck_, 0, 0, 1, 3);
    heightLabel_ = new QLabel(QStringLiteral("高さ"), detail_);
    details->addWidget(heightLabel_, 1, 0);
    heightText_ = new QLineEdit(detail_);
    heightText_->setObjectName(QStringLiteral("HeightText"));
    heightText_->setAlignment(Qt::AlignRight);
    connect(heightText_, &QLineEdit::editingFinished, this, &Viw_WalkForm::commitHeight);
    details->addWidget(heightText_, 1, 1);
    details->addWidget(new QLabel(QStringLiteral("方法"), detail_), 2, 0);
    methodCombo_ = new QComboBox(detail_);
    methodCombo_->setObjectName(QStringLiteral("MethodCombo"));
    methodCombo_->addItems(
        {QStringLiteral("ｳｫｰｸｽﾙｰ"), QStringLiteral("ﾌﾗｲｽﾙｰ"), QStringLiteral("ﾊﾞｰﾄﾞﾋﾞｭｰ")});
    connect(methodCombo_, &QComboBox::activated, this,
            [this](int index) { walk_->MethodCheck_Click(index); });
    details->addWidget(methodCombo_, 2, 1, 1, 2);
    details->addWidget(new QLabel(QStringLiteral("視点"), detail_), 3, 0);
    viewNameCombo_ = new QComboBox(detail_);
    viewNameCombo_->setObjectName(QStringLiteral("ViewNameCombo"));
    connect(viewNameCombo_, &QComboBox::activated, this,
            [this](int entry) { Mai_ChooseViewName(viewNameCombo_, entry); });
    details->addWidget(viewNameCombo_, 3, 1, 1, 2);
    detail_->hide();

    // Loading: no held move, the combos filled, the boxes from the camera.
    MouseDownMode = 0;
    Viw_FillViewNameCombo(viewNameCombo_);
    methodCombo_->setCurrentIndex(main_->itemChecked("MethodCheck", 0)   ? 0
                                  : main_->itemChecked("MethodCheck", 1) ? 1
                                                                         : 2);
    int32_t collision = 1, method = 1;
    Qvi_GetWalkThroughMode(&collision, &method);
    pollingCheck_->setChecked(collision == 1);
    setPanElevation();
    // Gives undo a valid view from the start; before the first move it equals the camera.
    WalkUndoView = currentCamera();
}

// Searches the children by object name and gives null for an unknown one. Callers here use the
// result unchecked, so renaming an entry of kButtons means changing them too.
QToolButton* Viw_WalkForm::button(const char* name) const {
    return findChild<QToolButton*>(QString::fromLatin1(name));
}

void Viw_WalkForm::ShowWindow() {
    methodCombo_->setCurrentIndex(main_->itemChecked("MethodCheck", 0)   ? 0
                                  : main_->itemChecked("MethodCheck", 1) ? 1
                                                                         : 2);
    RegKeyHandle key("Environment");
    if (key.handle() != 0 && hasRegValue(key.handle(), "WalkPanelTop")) {
        // The present position serves as the default for each value, so a missing WalkPanelLeft
        // leaves the panel in its column. The stored place also applies when the panel is already
        // visible.
        int32_t top = y(), left = x();
        Qvb_GetRegLong(key.handle(), "WalkPanelTop", top, top);
        Qvb_GetRegLong(key.handle(), "WalkPanelLeft", left, left);
        // The frame's place as stored (x() and y()), kept on a screen.
        placeWindowFrame(this, QPoint(left, top));
    } else if (!isVisible()) {
        // No place of its own yet: beside the main window, off the perspective view.
        placeBesideWindow(this, main_->hostWidget());
    }
    show();
    raise();
}

// Arms a held move without stepping the camera. The view is saved before anything moves, so undo
// goes back to the start of this hold.
void Viw_WalkForm::enterMouseDownMode(int16_t walkType) {
    WalkThroughType = walkType;
    MouseDownMode = -1;
    WalkUndoView = currentCamera();
    // With the drag mode still off this only restarts the engine's walk clock.
    const SavedView& v = WalkUndoView;
    Qvi_WalkAlong(WALK_FORWARD, &v.eye, &v.direction, v.fieldOfView, v.bank, v.distance, 0, 0);
    // Has to stay last: with the drag mode already on, the call above would be more than a restart
    // of the clock.
    Qvi_SetDragMode(1);
}

void Viw_WalkForm::exitMouseDownMode() {
    MouseDownMode = 0;
    Qvi_SetDragMode(0);
    Qvb_RedrawViewGroup(3);
    setUndoEnabled(true);
}

void Viw_WalkForm::setUndoEnabled(bool on) {
    const QString picture = on ? QStringLiteral("walkundo") : QStringLiteral("wlkundod");
    // The walk bar has an undo button of its own that must look the same; it is skipped if it does
    // not exist.
    for (QToolButton* undo : {button("UndoCmd"), main_->hostWidget()->findChild<QToolButton*>(
                                                     QStringLiteral("WalkBarUndoCmd"))}) {
        if (!undo)
            continue;
        undo->setEnabled(on);
        setWalkPicture(undo, picture);
    }
}

void Viw_WalkForm::UndoCmd_Click() {
    const SavedView now = currentCamera();
    // Eye and direction alone decide whether there is something to undo, but the whole saved view
    // is put back. The view undone is not kept, so there is one level and no redo.
    const bool moved =
        now.eye.x != WalkUndoView.eye.x || now.eye.y != WalkUndoView.eye.y ||
        now.eye.z != WalkUndoView.eye.z || now.direction.x != WalkUndoView.direction.x ||
        now.direction.y != WalkUndoView.direction.y || now.direction.z != WalkUndoView.direction.z;
    if (moved)
        setCurrentCamera(WalkUndoView);
    Qvb_RedrawViewGroup(3);
    Qvb_RedrawCameraMarks();
    setUndoEnabled(false);
    main_->setItemEnabled("WalkUndoMenu", -1, false);
}

// Takes no snapshot, so a later undo returns to the view from before the last held move.
void Viw_WalkForm::TurnBackCmd_Click() {
    Qvi_TurnAround(180.0f);
    Qvb_RedrawViewGroup(3);
    Qvb_RedrawCameraMarks();
}

// Scales WalkSpeed and leaves the slider alone: -100 becomes -200 and then -100 again. Halves
// round to the even number, so -75 gives -38. The largest doubled slider value, -600, fits into 16
// bits.
void Viw_WalkForm::DoubleCmd_Click() {
    if (button("DoubleCmd")->isChecked())
        WalkSpeed = int16_t(WalkSpeed * 2);
    else
        WalkSpeed = int16_t(std::nearbyint(WalkSpeed / 2.0));
    if (QToolButton* bar =
            main_->hostWidget()->findChild<QToolButton*>(QStringLiteral("WalkBarDoubleCmd")))
        bar->setChecked(button("DoubleCmd")->isChecked());
}

void Viw_WalkForm::setPanElevation() {
    const SavedView v = currentCamera();
    const double len =
        std::sqrt(double(v.direction.x) * v.direction.x + double(v.direction.y) * v.direction.y +
                  double(v.direction.z) * v.direction.z);
    // Dividing by the length allows for directions that are not unit vectors: (3, 0, 4) gives 4 /
    // 5 and about 53.13 degrees. The clamp keeps rounding from pushing asin out of its range, and
    // a zero vector counts as level.
    const double elevation = len > 0 ? std::asin(std::clamp(v.direction.z / len, -1.0, 1.0)) : 0;
    elevationText_->setText(
        formatNumber(elevation * qvangle::kDegreesPerRadian, QStringLiteral("##0.00")));
    fovyText_->setText(formatNumber(v.fieldOfView, QStringLiteral("##0.00")));
    const bool walk = walkMethodIsWalk(methodCombo_, main_);
    float tall = 0;
    Qvi_GetTall(&tall);
    // The same box shows the walker's height when walking and the eye's z otherwise; the label
    // changes with it.
    heightText_->setText(formatNumber(walk ? tall : v.eye.z, LengthFormat));
    heightLabel_->setText(walk ? QStringLiteral("身長") : QStringLiteral("高さ"));
    dial_->redrawElevation(float(elevation));
}

void Viw_WalkForm::ResizeCmd_Click() {
    // The caption doubles as the state: it names the form the next click brings. Changing the
    // caption text means changing this comparison too.
    const bool full = resizeCmd_->text() == QStringLiteral("詳細");
    resizeCmd_->setText(full ? QStringLiteral("簡略") : QStringLiteral("詳細"));
    detail_->setVisible(full);
    adjustSize();
}

void Viw_WalkForm::setPanning() {
    SavedView v = currentCamera();
    const double len =
        std::sqrt(double(v.direction.x) * v.direction.x + double(v.direction.y) * v.direction.y +
                  double(v.direction.z) * v.direction.z);
    const float held = len > 0 ? float(std::asin(std::clamp(v.direction.z / len, -1.0, 1.0)) *
                                       qvangle::kDegreesPerRadian)
                               : 0.0f;
    const float value =
        Qvb_CheckSingleText(elevationText_, held, -90, 90, QStringLiteral("##0.00"));
    // The elevation becomes the z component, so 30 degrees gives 0.5. x and y are passed on as
    // they were, which keeps the compass heading.
    v.direction.z = float(std::sin(value / qvangle::kDegreesPerRadian));
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
}

// Ends any held move, then rounds to whole degrees: 12.4 becomes 12. The rounded text has to be in
// the box before setPanning, which reads it from there and moves the camera.
void Viw_WalkForm::commitElevation() {
    MouseDownMode = 0;
    Qvi_SetDragMode(0);
    const SavedView v = currentCamera();
    const float held =
        float(std::asin(std::clamp(double(v.direction.z), -1.0, 1.0)) * qvangle::kDegreesPerRadian);
    const float value =
        Qvb_CheckSingleText(elevationText_, held, -90, 90, QStringLiteral("##0.00"));
    elevationText_->setText(formatNumber(std::nearbyint(value), QStringLiteral("##0.00")));
    dial_->redrawElevation(float(std::nearbyint(value) / qvangle::kDegreesPerRadian));
    setPanning();
    Qvb_RedrawViewGroup(3);
}

// The step grows with the walking speed: a WalkSpeed of -150 and one tick give 10 degrees. A step
// that would reach 90 or -90 is refused, not shortened, so 85 plus 10 stays at 85. Unlike
// commitElevation this keeps fractions and leaves a held move running.
void Viw_WalkForm::ElevationSpin(bool up, float ticks) {
    const double step = -WalkSpeed / 15.0 * ticks;
    const double now = elevationText_->text().toDouble();
    const double next = up ? now + step : now - step;
    if (up ? next >= 90 : next <= -90)
        return;
    elevationText_->setText(formatNumber(next, QStringLiteral("##0.00")));
    dial_->redrawElevation(float(next / qvangle::kDegreesPerRadian));
    SavedView v = currentCamera();
    v.direction.z = float(std::sin(next / qvangle::kDegreesPerRadian));
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    Qvb_RedrawViewGroup(3);
}

// Used for typed values and by FovySpin alike, so both end a held move and update the menu
// caption.
void Viw_WalkForm::commitFovy() {
    MouseDownMode = 0;
    Qvi_SetDragMode(0);
    SavedView v = currentCamera();
    const float value =
        Qvb_CheckSingleText(fovyText_, v.fieldOfView, 0, 180, QStringLiteral("##0.00"));
    v.fieldOfView = value;
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    main_->item(QStringLiteral("FovyMenu"))
        ->setText(QStringLiteral("画角(%1°) (&F)").arg(generalNumber(value)));
    Qvb_RedrawViewGroup(3);
}

void Viw_WalkForm::FovySpin(bool up) {
    const double now = fovyText_->text().toDouble();
    const double next = up ? now + 10 : now - 10;
    // Both limits are excluded: from 170 upwards and from 10 downwards the step is dropped and the
    // box keeps its value.
    if (up ? next >= 180 : next <= 0)
        return;
    fovyText_->setText(formatNumber(next, QStringLiteral("##0.00")));
    commitFovy();
}

void Viw_WalkForm::commitHeight() {
    MouseDownMode = 0;
    Qvi_SetDragMode(0);
    SavedView v = currentCamera();
    float tall = 0;
    Qvi_GetTall(&tall);
    const float value = Qvb_CheckSingleText(heightText_, tall, 0, 1e10f, LengthFormat);
    // What the number means depends on the method: the walker's height when walking, otherwise the
    // eye's z, which moves the camera at once.
    if (walkMethodIsWalk(methodCombo_, main_)) {
        // The new height takes effect with the next walk step; this call only restarts the
        // engine's walk clock, since dragging is off.
        Qvi_SetTall(&value);
        Qvi_WalkAlong(WALK_FORWARD, &v.eye, &v.direction, v.fieldOfView, v.bank, v.distance, 0, 0);
    } else {
        v.eye.z = value;
        Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    }
    Qvb_RedrawViewGroup(3);
}

// Sets the zero point for the recorded times. A lastPointIndex of -1 means there is no earlier
// point to close, and nextSampleTime 0 lets the first sample through as soon as time has passed.
// Parts clicked earlier are dropped.
void Viw_WalkForm::StartRecording() {
    recordStartTime = walkClock();
    Qvi_SetDisplayTime(&recordStartTime);
    nextSampleTime = 0;
    lastPointTime = 0;
    lastPointIndex = -1;
    FirstSensorTest = 1;
    ActionParts.clear();
}

void Viw_WalkForm::RecordView() {
    if (InteractionMode != UiMode::Recording || RecordingLead < 0)
        return;
    const double elapsed = walkClock() - recordStartTime;
    // Keeps points about 0.2 s apart however often this is called: after a sample at 0.05 s the
    // next one waits until more than 0.2 s have passed.
    if (!(nextSampleTime < elapsed))
        return;
    const SavedView v = currentCamera();
    const int32_t index = Qvi_CreateView(RecordingLead);
    // Nothing has been advanced yet, so the next call tries again and the clicked parts stay
    // queued.
    if (index < 0)
        return;
    // A point's interval is the time to the next point: the new point closes the previous
    // point's stretch and starts with none of its own.
    if (lastPointIndex >= 0) {
        SavedView p;
        double unused = 0;
        // The interval is written together with the whole view, so the stored view is read back
        // first; its old interval is thrown away.
        Qvi_GetViewWithTime(RecordingLead, lastPointIndex, &p.eye, &p.direction, &p.fieldOfView,
                            &p.bank, &p.distance, &unused);
        // With points taken at 0.05 and 0.23 s, the earlier one gets an interval of 0.18. The
        // newest point therefore has 0 until another follows.
        Qvi_SetViewWithTime(RecordingLead, lastPointIndex, &p.eye, &p.direction, &p.fieldOfView,
                            &p.bank, &p.distance, elapsed - lastPointTime);
    }
    Qvi_SetViewWithTime(RecordingLead, index, &v.eye, &v.direction, &v.fieldOfView, &v.bank,
                        &v.distance, 0.0);
    lastPointTime = elapsed;
    lastPointIndex = index;
    // A clicked action ties the walk to its times: the recording keeps its idle tail.
    if (!ActionParts.empty())
        recordActionClicked = -1;
    for (int32_t part : ActionParts) {
        const int32_t action = Qvi_CreatePathAction(RecordingLead);
        // An action gets the time of this sample, not the moment of the click, so it can be late
        // by up to about one sampling interval.
        Qvi_SetPathAction(RecordingLead, action, elapsed, part);
    }
    ActionParts.clear();
    // Added to the planned time, not to elapsed, so small delays do not build up: samples at 0.05
    // and 0.23 s plan 0.2 and then 0.4. After a long stall, successive calls each add a point
    // until the plan has caught up.
    nextSampleTime += 0.2;
}

// Writes the two values that ShowWindow reads, as the frame's position.
void Viw_WalkForm::storePlace() {
    writeEnvironmentLong("WalkPanelTop", y());
    writeEnvironmentLong("WalkPanelLeft", x());
}

void Viw_WalkForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Acts when the panel becomes active, not when it loses activation, and picks up a collision
    // setting changed in the meantime.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    dial_->redrawElevation(float(elevationText_->text().toDouble() / qvangle::kDegreesPerRadian));
    int32_t collision = 0, method = 1;
    Qvi_GetWalkThroughMode(&collision, &method);
    const QSignalBlocker guard(pollingCheck_);
    pollingCheck_->setChecked(collision != 0);
}

void Viw_WalkForm::closeEvent(QCloseEvent* event) {
    // The close box only hides the panel; the walk goes on with the bar.
    event->ignore();
    // Ignoring the event keeps the widget alive, so it can be shown again. The menu tick and the
    // host are updated by hand, as no real close follows.
    storePlace();
    hide();
    main_->setItemChecked("WalkThroughPanel", -1, false);
    walk_->WalkThroughPanel_Click(false);
}
