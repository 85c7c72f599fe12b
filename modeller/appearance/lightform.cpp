/*
 * Edits the scene's lights in a tool window that shows one entry of the shared LightList at a
 * time. Lit_LoadLightList fills the list and LightBackup from the engine and must run before any
 * editing; the control handlers then change the current entry, and writeEntry and switchInEngine
 * carry entries to the engine. LightsPreviewed notes that the engine may hold unconfirmed values:
 * cancel then writes the backup back, whereas ok writes the list and renews the backup.
 * LightSavedView holds the camera to return to after looking from a light.
 */
#include "lightform.h"

#include "angles/angles.h"
#include "common/commonhost.h"
#include "common/dialogkeys.h"
#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"
#include "common/windowplacement.h"
#include "parts/levwindowform.h"
#include "parts/parttree.h"
#include "settings/enginetext.h"
#include "shapes/createsettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <cmath>

namespace {

constexpr int32_t kExclamation = 0x30;
constexpr int32_t kYesNo = 4;

// The QPointer becomes null by itself when the window is destroyed, so current() cannot return a
// dangling pointer. Lit_CloseLightPanel clears it earlier, since deletion there is deferred.
QPointer<Lit_MainForm> openEditor;

QString twoDecimals(double v) {
    return formatNumber(v, QStringLiteral("####0.00"));
}

bool numericText(const QString& text, double* value) {
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

// Uses the same leading arguments and field order as cameraView, so a record read by one can be
// handed to the other unchanged.
void setCamera(const LightViewRecord& v) {
    EngineString name(v.name);
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, name.ref());
}

LightViewRecord cameraView() {
    LightViewRecord v;
    EngineString name;
    Qvi_GetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, name.ref());
    v.name = name.text();
    return v;
}

void switchInEngine(const LightListEntry& e, bool* refused = nullptr) {
    // A negative index marks an entry with no light in the engine behind it.
    if (e.index < 0)
        return;
    if (e.sw == 1) {
        // The flag is raised on a refusal and never lowered, so ok can pass one flag through its
        // whole loop and show a single message afterwards. Callers without interest in refusals
        // leave the pointer out.
        if (Qvi_OnLight(e.index) == 0 && refused)
            *refused = true;
    } else {
        Qvi_OffLight(e.index);
    }
}

} // namespace

// ---- Dials ----------------------------------------------------------------------------------

LightDial::LightDial(bool elevation, QWidget* parent) : QWidget(parent), elevation_(elevation) {
    // The size has to be square: centreX halves the height and centreY the width, and both give
    // 23.5 here.
    setFixedSize(47, 47);
}

float LightDial::centreX() const {
    return height() / 2.0f;
}
float LightDial::centreY() const {
    return width() / 2.0f;
}

// Turns the hand and reports the angle through angleDrawn, which the editor uses to rewrite the
// value box with two decimals. The light's record is not touched here.
void LightDial::drawAngle(double t) {
    angle_ = t;
    cleared_ = false;
    update();
    if (angleDrawn)
        angleDrawn(t);
}

void LightDial::clearDial() {
    // angle_ stays as it was and angleDrawn is not called, so the value box keeps its text.
    // kindChosen turns the hand from that text again when the light gets a kind with a direction.
    cleared_ = true;
    update();
}

void LightDial::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (cleared_)
        return;
    const double cx = centreX(), cy = centreY(), r = 0.8 * cx;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(palette().text().color());
    p.drawLine(QPointF(cx, 0), QPointF(cx, 2 * cy));
    const QRectF circle(cx - r, cy - r, 2 * r, 2 * r);
    if (elevation_) {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at -90 and spanning 180 draws the right half, the range an elevation can take.
        p.drawArc(circle, -90 * 16, 180 * 16);
        p.drawLine(QPointF(cx, cy), QPointF(2 * cx, cy));
    } else {
        p.drawEllipse(circle);
        p.drawLine(QPointF(0, cy), QPointF(2 * cx, cy));
    }
    p.setPen(QColor(255, 0, 0));
    const double a = angle_ * qvangle::kPi / 180;
    // Screen y grows downwards, hence the subtracted sine. Angle 0 ends the hand at (47, 23.5),
    // the right edge, and 90 ends it at (23.5, 0), the top.
    p.drawLine(QPointF(cx, cy), QPointF(cx + cx * std::cos(a), cy - cy * std::sin(a)));
}

void LightDial::pointAt(QPointF at) {
    const double cx = centreX(), cy = centreY();
    const double dx = at.x() - cx, dy = at.y() - cy;
    const double d = std::sqrt(dx * dx + dy * dy);
    // A press on the centre itself names no direction: the angle stays.
    if (d == 0)
        return;
    // The height above the centre divided by the distance is the sine of the angle. Its arcsine
    // runs from -90 to 90 and so is right for the right half of the dial; the left half is
    // corrected below.
    const float s = float((cy - at.y()) / d);
    double t = Qvb_ArcSin(s) * 180 / qvangle::kPi;
    if (elevation_) {
        // The elevation dial has no left half, so a pointer there snaps to the nearer end: 90 at
        // or above the centre, -90 below it.
        if (at.x() < cx)
            t = at.y() <= cy ? 90 : -90;
    } else if (at.x() < cx) {
        // Mirrors the angle into the left half and keeps it within -180 to 180. Up and left at 45
        // degrees, t goes from 45 to 135; down and left, it goes from -45 to 225 and then to -135.
        t = 180 - t;
        if (at.y() > cy)
            t -= 360;
    }
    drawAngle(t);
    if (dragged)
        dragged(t);
}

void LightDial::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled())
        return;
    dragging_ = true;
    pointAt(event->position());
}
void LightDial::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        pointAt(event->position());
}
void LightDial::mouseReleaseEvent(QMouseEvent*) {
    // Without a drag begun on this dial there is nothing to report, and released would store the
    // box's text in the record.
    if (!dragging_)
        return;
    dragging_ = false;
    if (released)
        released();
}

// ---- The editor -----------------------------------------------------------------------------

Lit_MainForm* Lit_MainForm::current() {
    return openEditor.data();
}

Lit_MainForm::Lit_MainForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Lit_MainForm"));
    setWindowTitle(QStringLiteral("光源設定"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    lightName = new QComboBox(this);
    lightName->setObjectName(QStringLiteral("LightName"));
    lightName->setEditable(true);
    // The rows match LightList by position. Enter must therefore not add the typed text as a new
    // row; rename changes the text of the existing row instead.
    lightName->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(lightName, 0, 0, 1, 3);
    switchOption[0] = new QRadioButton(QStringLiteral("ＯＮ"), this);
    switchOption[1] = new QRadioButton(QStringLiteral("ＯＦＦ"), this);
    for (int i = 0; i < 2; ++i) {
        switchOption[i]->setObjectName(QStringLiteral("Switch(%1)").arg(i));
        grid->addWidget(switchOption[i], 0, 3 + i);
        // clicked comes from the user alone, so the setChecked in Lit_ShowLightEntry does not
        // count as an edit of the switch.
        connect(switchOption[i], &QRadioButton::clicked, this, [this] { switchChosen(); });
    }
    switchOption[1]->setChecked(true);
    grid->addWidget(new QLabel(QStringLiteral("光源の種類"), this), 1, 0);
    lightType = new QComboBox(this);
    lightType->setObjectName(QStringLiteral("LightType"));
    lightType->addItems(
        {QStringLiteral("平行光源"), QStringLiteral("点光源"), QStringLiteral("ｽﾎﾟｯﾄﾗｲﾄ")});
    grid->addWidget(lightType, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("光の色"), this), 2, 0);
    refCmd = new QPushButton(QStringLiteral("ﾊﾟﾚｯﾄ"), this);
    refCmd->setObjectName(QStringLiteral("RefCmd"));
    grid->addWidget(refCmd, 2, 2);
    const char* const rgbLabels[] = {"赤", "緑", "青", "環境光"};
    for (int i = 0; i < 4; ++i) {
        rgbScroll[i] = new QSlider(Qt::Horizontal, this);
        rgbScroll[i]->setObjectName(QStringLiteral("RGBScroll(%1)").arg(i));
        rgbScroll[i]->setRange(0, i < 3 ? 255 : 100);
        rgbValue[i] = new QLineEdit(i < 3 ? QStringLiteral("255") : QStringLiteral("100"), this);
        rgbValue[i]->setObjectName(QStringLiteral("RGBValue(%1)").arg(i));
        rgbValue[i]->setAlignment(Qt::AlignRight);
        rgbValue[i]->setMaximumWidth(40);
        grid->addWidget(new QLabel(QString::fromUtf8(rgbLabels[i]), this), 3 + i, 0);
        grid->addWidget(rgbScroll[i], 3 + i, 1);
        grid->addWidget(rgbValue[i], 3 + i, 2);
        // valueChanged is emitted for setValue as well, so code that moves a slider to match the
        // list blocks its signals; otherwise colourSlid would mark the entry as changed.
        connect(rgbScroll[i], &QSlider::valueChanged, this, [this, i](int v) { colourSlid(i, v); });
        connect(rgbValue[i], &QLineEdit::editingFinished, this, [this, i] { colourTyped(i); });
    }
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 6, 3);

    elevationLabel = new QLabel(QStringLiteral("仰角"), this);
    directionLabel = new QLabel(QStringLiteral("方向"), this);
    elevationValue = new QLineEdit(QStringLiteral("0.00"), this);
    elevationValue->setObjectName(QStringLiteral("ElevationValue"));
    directionValue = new QLineEdit(QStringLiteral("0.00"), this);
    directionValue->setObjectName(QStringLiteral("DirectionValue"));
    elevationPicture = new LightDial(true, this);
    elevationPicture->setObjectName(QStringLiteral("ElevationPicture"));
    directionPicture = new LightDial(false, this);
    directionPicture->setObjectName(QStringLiteral("DirectionPicture"));
    grid->addWidget(elevationLabel, 1, 3);
    grid->addWidget(directionLabel, 1, 4);
    grid->addWidget(elevationValue, 2, 3);
    grid->addWidget(directionValue, 2, 4);
    grid->addWidget(elevationPicture, 3, 3, 3, 1);
    grid->addWidget(directionPicture, 3, 4, 3, 1);
    elevationPicture->angleDrawn = [this](double t) { elevationValue->setText(twoDecimals(t)); };
    directionPicture->angleDrawn = [this](double t) { directionValue->setText(twoDecimals(t)); };
    elevationPicture->dragged = [this](double t) { lastElevation = t; };
    directionPicture->dragged = [this](double t) { lastDirection = t; };
    // During a drag the box and lastElevation follow the hand, but the record waits for the
    // release. It then takes the box's text, so a drag to 33.333 is stored as 33.33. The direction
    // dial works the same way.
    elevationPicture->released = [this] {
        entry().record.elevation = elevationValue->text().toFloat();
        restoreCmd->setEnabled(true);
    };
    directionPicture->released = [this] {
        entry().record.azimuth = directionValue->text().toFloat();
        restoreCmd->setEnabled(true);
    };

    locationLabel = new QLabel(QStringLiteral("位置"), this);
    grid->addWidget(locationLabel, 7, 3);
    const char* const axes[] = {"Ｘ", "Ｙ", "Ｚ"};
    int32_t unit = 0;
    Qvi_GetUnit(&unit);
    for (int i = 0; i < 3; ++i) {
        xyzLabel[i] = new QLabel(QString::fromUtf8(axes[i]), this);
        xyzValue[i] = new QLineEdit(QStringLiteral("0.00"), this);
        xyzValue[i]->setObjectName(QStringLiteral("XYZValue(%1)").arg(i));
        // The unit of the position, as the shape dialogs show it.
        xyzUnit[i] = new QLabel(QString::fromLatin1(unitLabel(unit)), this);
        xyzUnit[i]->setObjectName(QStringLiteral("XYZUnit(%1)").arg(i));
        auto* boxAndUnit = new QHBoxLayout;
        boxAndUnit->setContentsMargins(0, 0, 0, 0);
        boxAndUnit->addWidget(xyzValue[i]);
        boxAndUnit->addWidget(xyzUnit[i]);
        grid->addWidget(xyzLabel[i], 8 + i, 2);
        grid->addLayout(boxAndUnit, 8 + i, 3);
        connect(xyzValue[i], &QLineEdit::editingFinished, this, [this, i] { positionTyped(i); });
    }
    angleLabel = new QLabel(QStringLiteral("角度"), this);
    angleValue = new QLineEdit(QStringLiteral("0.00"), this);
    angleValue->setObjectName(QStringLiteral("AngleValue"));
    grid->addWidget(angleLabel, 7, 4);
    grid->addWidget(angleValue, 8, 4);
    viewCheck = new QCheckBox(QStringLiteral("光源位置から見る"), this);
    viewCheck->setObjectName(QStringLiteral("ViewCheck"));
    grid->addWidget(viewCheck, 9, 0, 1, 2);

    auto button = [&](QPushButton*& b, const char* name, const char* caption, int row) {
        b = commandButton(this, name, caption);
        grid->addWidget(b, row, 5);
    };
    button(okCmd, "OKCmd", "ＯＫ", 0);
    button(previewCmd, "PreviewCmd", "ﾌﾟﾚﾋﾞｭｰ", 1);
    button(cancelCmd, "CancelCmd", "ｷｬﾝｾﾙ", 2);
    button(restoreCmd, "RestoreCmd", "元に戻す", 4);
    button(newCmd, "NewCmd", "新規", 5);
    button(deleteCmd, "DeleteCmd", "削除", 7);

    // activated reports a choice by the user and not setCurrentIndex, so code that changes the row
    // has to load the entry itself.
    connect(lightName, &QComboBox::activated, this, [this](int i) { chooseLight(i); });
    connect(lightName->lineEdit(), &QLineEdit::textEdited, this, [this] { nameEdited_ = true; });
    // editingFinished also comes when the box merely loses the focus. nameEdited_, raised by real
    // typing, keeps that from starting a rename.
    connect(lightName->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (nameEdited_)
            rename();
    });
    connect(lightType, &QComboBox::currentIndexChanged, this, [this](int k) { kindChosen(k); });
    connect(refCmd, &QPushButton::clicked, this, &Lit_MainForm::chooseColour);
    connect(elevationValue, &QLineEdit::editingFinished, this, &Lit_MainForm::elevationTyped);
    connect(directionValue, &QLineEdit::editingFinished, this, &Lit_MainForm::directionTyped);
    connect(angleValue, &QLineEdit::editingFinished, this, &Lit_MainForm::angleTyped);
    // toggled is emitted for setChecked too, which is why ok, cancel and Lit_CloseLightPanel block
    // the signals of this box before clearing it.
    connect(viewCheck, &QCheckBox::toggled, this, [this] { preview(); });
    connect(previewCmd, &QPushButton::clicked, this, &Lit_MainForm::preview);
    connect(okCmd, &QPushButton::clicked, this, &Lit_MainForm::ok);
    connect(cancelCmd, &QPushButton::clicked, this, &Lit_MainForm::cancel);
    connect(restoreCmd, &QPushButton::clicked, this, &Lit_MainForm::restore);
    connect(newCmd, &QPushButton::clicked, this, &Lit_MainForm::newLight);
    connect(deleteCmd, &QPushButton::clicked, this, &Lit_MainForm::deleteLight);
    installDialogKeys(this, okCmd, cancelCmd);
    keepEnterInBoxes(this, {rgbValue[0], rgbValue[1], rgbValue[2], rgbValue[3], elevationValue,
                            directionValue, angleValue, xyzValue[0], xyzValue[1], xyzValue[2]});

    // Takes the camera at once, so there is a view to go back to even before Lit_Redraw has run.
    LightSavedView = cameraView();
    openEditor = this;
}

Lit_MainForm::~Lit_MainForm() = default;

// Gives the handlers something to write to even when no light is current. In that case they share
// one static entry outside LightList, which keeps whatever was last written to it, so it must not
// be taken for a blank one.
LightListEntry& Lit_MainForm::entry() {
    static LightListEntry none;
    if (CurrentLightEntry < 0 || CurrentLightEntry >= LightCount)
        return none;
    return LightList[CurrentLightEntry];
}

void Lit_MainForm::addListName(const QString& name) {
    // Selecting the row does not load the light; Lit_AddLightEntry follows with chooseLight for
    // that.
    lightName->addItem(name);
    lightName->setCurrentIndex(lightName->count() - 1);
}

// Fills the controls from one entry. CurrentLightEntry must already equal index, because setting
// the kind goes through kindChosen, which edits entry() and not the entry passed in here.
void Lit_MainForm::Lit_ShowLightEntry(int index) {
    if (index < 0 || index >= LightCount)
        return;
    // With liveUpdate at 0, kindChosen does not write to the engine while the controls are half
    // filled. The former value is put back at the end, since chooseLight calls this with 0 already
    // set.
    const int16_t saved = liveUpdate;
    liveUpdate = 0;
    const LightListEntry& e = LightList[index];
    const LightRecord& r = e.record;
    for (int i = 0; i < 3; ++i) {
        // Colours are fractions in the record and 0 to 255 in the box: 0.8 shows as 204. The
        // ambient share shows as a percentage, 0.8 as 80.
        rgbValue[i]->setText(QString::number(std::lround(r.colour[i] * 255)));
        QSignalBlocker block(rgbScroll[i]);
        rgbScroll[i]->setValue(rgbValue[i]->text().toInt());
    }
    rgbValue[3]->setText(QString::number(std::lround(r.ambientShare * 100)));
    {
        QSignalBlocker block(rgbScroll[3]);
        rgbScroll[3]->setValue(rgbValue[3]->text().toInt());
    }
    // An unchanged row emits no signal, so kindChosen is called directly; the enabled states would
    // otherwise be left as they were before.
    if (lightType->currentIndex() == r.kind)
        kindChosen(r.kind);
    else
        lightType->setCurrentIndex(r.kind);
    switchOption[e.sw == 1 ? 0 : 1]->setChecked(true);
    for (int i = 0; i < 3; ++i)
        xyzValue[i]->setText(formatNumber(r.location[i], LengthFormat));
    angleValue->setText(formatNumber(r.spotAngle, QStringLiteral("###0.00")));
    // Setting these texts does not turn the dials; chooseLight and Lit_Redraw do that afterwards
    // from the same boxes.
    directionValue->setText(twoDecimals(r.azimuth));
    elevationValue->setText(twoDecimals(r.elevation));
    lastElevation = r.elevation;
    lastDirection = r.azimuth;
    Qvi_SetCurrentLight(e.index);
    // The first light can be neither deleted nor given another kind, and a list with a capacity of
    // one allows neither for its light.
    const bool first = index == 0;
    deleteCmd->setEnabled(!first && LightCapacity > 1);
    lightType->setEnabled(!first && LightCapacity > 1);
    liveUpdate = saved;
}

void Lit_MainForm::Lit_Redraw() {
    if (lightType->currentIndex() != 1) {
        elevationPicture->drawAngle(elevationValue->text().toDouble());
        directionPicture->drawAngle(directionValue->text().toDouble());
    }
    // While the user is not looking from the light, the present camera becomes the one to return
    // to. With the box ticked the camera may be the light's own, and saving it would lose the
    // user's view.
    if (!viewCheck->isChecked())
        LightSavedView = cameraView();
}

void Lit_MainForm::Lit_SetView() {
    // A point light has no direction to look along, and an entry without an engine light has no
    // view to ask for, so both fall back to the saved camera just as an unticked box does.
    if (!viewCheck->isChecked() || entry().record.kind == 1 || entry().index < 0) {
        setCamera(LightSavedView);
        return;
    }
    // Starting from the saved view keeps its name and field of view. The light's own field of view
    // goes into fov and is left unused.
    LightViewRecord v = LightSavedView;
    float fov = 0;
    Qvi_GetLightView(entry().index, &v.eye, &v.direction, &fov, &v.bank, &v.distance);
    setCamera(v);
    Qvi_ViewWholePerspective(1, 0, 1);
}

void Lit_MainForm::markWritten() {
    // Whatever reaches the engine is something Cancel has to take back.
    LightsPreviewed = 1;
}

void Lit_MainForm::writeEntry(const LightListEntry& e) {
    if (e.index < 0)
        return;
    // The engine call takes a pointer to the record, so it gets a local copy and the const entry
    // stays as it is.
    LightRecord record = e.record;
    EngineString name(e.name);
    Qvi_SetLight(e.index, &record, name.ref());
}

void Lit_MainForm::chooseLight(int index) {
    if (index < 0 || index >= LightCount)
        return;
    // Held at 0 until the light is fully shown, then set to 1, from which point a change of kind
    // or switch goes straight to the engine.
    liveUpdate = 0;
    CurrentLightEntry = index;
    Lit_ShowLightEntry(index);
    if (lightType->currentIndex() != 1) {
        elevationPicture->drawAngle(elevationValue->text().toDouble());
        directionPicture->drawAngle(directionValue->text().toDouble());
    }
    // While the window is still hidden nothing is written, so filling the list for a new editor
    // leaves the engine's lights and the camera alone.
    if (isVisible()) {
        writeEntry(entry());
        markWritten();
        Lit_SetView();
        Qvb_RedrawViews();
    }
    liveUpdate = 1;
    // Done last, because showing the entry runs kindChosen, which may have enabled the button.
    restoreCmd->setEnabled(false);
}

void Lit_MainForm::rename() {
    // Cleared before the message box opens: that box takes the focus, and a second editingFinished
    // would otherwise start the rename again.
    nameEdited_ = false;
    const QString text = lightName->currentText();
    LightListEntry& e = entry();
    if (text.isEmpty()) {
        showMessageBox(QStringLiteral("光源の名称は省略できません。"),
                       QStringLiteral("光源名の変更"), kExclamation);
        lightName->setEditText(e.name);
        return;
    }
    if (text == e.name)
        return;
    e.name = text;
    // The list entry and the combo row are changed together so they go on matching. chooseLight
    // then sends the new name to the engine if the window is visible.
    lightName->setItemText(CurrentLightEntry, text);
    lightName->setCurrentIndex(CurrentLightEntry);
    chooseLight(CurrentLightEntry);
}

void Lit_MainForm::kindChosen(int kind) {
    // The combo box reports -1 when it has no current row, which is not a kind to store.
    if (kind < 0)
        return;
    LightListEntry& e = entry();
    e.record.kind = kind;
    e.changed = 1;
    // The kind is the row number: 0 parallel, 1 point, 2 spot. A point light has no direction, a
    // parallel light no position, and the cone angle belongs to the spot light, so the groups of
    // controls are enabled accordingly.
    const bool point = kind == 1, spot = kind == 2;
    for (QWidget* w :
         {static_cast<QWidget*>(elevationLabel), static_cast<QWidget*>(directionLabel),
          static_cast<QWidget*>(elevationValue), static_cast<QWidget*>(directionValue),
          static_cast<QWidget*>(elevationPicture), static_cast<QWidget*>(directionPicture)})
        w->setEnabled(!point);
    if (point) {
        elevationPicture->clearDial();
        directionPicture->clearDial();
    } else {
        elevationPicture->drawAngle(elevationValue->text().toDouble());
        directionPicture->drawAngle(directionValue->text().toDouble());
    }
    angleLabel->setEnabled(spot);
    angleValue->setEnabled(spot);
    for (QWidget* w : {static_cast<QWidget*>(locationLabel), static_cast<QWidget*>(xyzLabel[0]),
                       static_cast<QWidget*>(xyzLabel[1]), static_cast<QWidget*>(xyzLabel[2]),
                       static_cast<QWidget*>(xyzValue[0]), static_cast<QWidget*>(xyzValue[1]),
                       static_cast<QWidget*>(xyzValue[2]), static_cast<QWidget*>(xyzUnit[0]),
                       static_cast<QWidget*>(xyzUnit[1]), static_cast<QWidget*>(xyzUnit[2])})
        w->setEnabled(kind != 0);
    viewCheck->setEnabled(!point);
    // Both conditions matter: a hidden window is still being set up, and a liveUpdate of 0 means
    // the kind comes from showing an entry and not from the user.
    if (isVisible() && liveUpdate == 1) {
        writeEntry(e);
        markWritten();
        Lit_SetView();
        Qvb_RedrawViews();
    }
    restoreCmd->setEnabled(LightCapacity > 1);
}

void Lit_MainForm::switchChosen() {
    LightListEntry& e = entry();
    e.changed = 1;
    e.sw = switchOption[0]->isChecked() ? 1 : 0;
    if (isVisible() && liveUpdate == 1) {
        // Sends the switch alone. Edits of colour, position or angle still waiting in the entry
        // are not written by this.
        switchInEngine(e);
        markWritten();
        Lit_SetView();
        Qvb_RedrawViews();
    }
    restoreCmd->setEnabled(LightCapacity > 1);
}

void Lit_MainForm::colourSlid(int i, int value) {
    LightListEntry& e = entry();
    e.changed = 1;
    // setText does not emit editingFinished, so colourTyped is not called back from here.
    rgbValue[i]->setText(QString::number(value));
    if (i < 3)
        e.record.colour[i] = float(value) / 255;
    else
        e.record.ambientShare = float(value) / 100;
    restoreCmd->setEnabled(LightCapacity > 1);
}

void Lit_MainForm::colourTyped(int i) {
    const int32_t maximum = i < 3 ? 255 : 100;
    double v = 0;
    int32_t value = 0;
    // A text that is no finite number counts as 0. The limits passed on are 0 to 255 for a colour
    // and 0 to 100 for the ambient share.
    if (numericText(rgbValue[i]->text(), &v))
        value = Qvb_CheckLongText(rgbValue[i], 0, 0, maximum);
    rgbValue[i]->setText(QString::number(value));
    {
        QSignalBlocker block(rgbScroll[i]);
        rgbScroll[i]->setValue(value);
    }
    LightListEntry& e = entry();
    e.changed = 1;
    if (i < 3)
        e.record.colour[i] = float(value) / 255;
    else
        e.record.ambientShare = float(value) / 100;
    restoreCmd->setEnabled(LightCapacity > 1);
}

void Lit_MainForm::elevationTyped() {
    double t = Qvb_CheckSingleText(elevationValue, float(lastElevation), -1e10f, 1e10f,
                                   QStringLiteral("####0.00"));
    // An elevation goes from straight down to straight up, so 120 becomes 90. drawAngle then puts
    // the limited value back into the box.
    t = std::clamp(t, -90.0, 90.0);
    lastElevation = t;
    elevationPicture->drawAngle(t);
    entry().record.elevation = float(t);
    restoreCmd->setEnabled(LightCapacity > 1);
}

void Lit_MainForm::directionTyped() {
    double t = Qvb_CheckSingleText(directionValue, float(lastDirection), -1e10f, 1e10f,
                                   QStringLiteral("####0.00"));
    // Brings any angle into the range above -180 up to 180, the one the dial uses: 270 becomes
    // -90, -200 becomes 160, and 540 becomes 180.
    while (t > 360)
        t -= 360;
    while (t < 0)
        t += 360;
    if (t > 180)
        t -= 360;
    lastDirection = t;
    directionPicture->drawAngle(t);
    entry().record.azimuth = float(t);
}

void Lit_MainForm::angleTyped() {
    LightListEntry& e = entry();
    e.changed = 1;
    double t = 0;
    // An unreadable text counts as 0 and the cone angle is held between 0 and 90, so 95.5 comes
    // back in the box as 90.00.
    if (!numericText(angleValue->text(), &t))
        t = 0;
    t = std::clamp(t, 0.0, 90.0);
    angleValue->setText(formatNumber(t, QStringLiteral("###0.00")));
    e.record.spotAngle = float(t);
    restoreCmd->setEnabled(LightCapacity > 1);
}

void Lit_MainForm::positionTyped(int i) {
    LightListEntry& e = entry();
    e.changed = 1;
    float& coordinate = e.record.location[i];
    // The old coordinate goes in as the fallback and the result replaces it through the reference,
    // directly in the list entry.
    coordinate = Qvb_CheckSingleText(xyzValue[i], coordinate, -1e10f, 1e10f, LengthFormat);
    restoreCmd->setEnabled(LightCapacity > 1);
}

void Lit_MainForm::chooseColour() {
    // Staying on top could cover the colour dialog, so the flag is dropped meanwhile. Qt hides a
    // window whose flags change, hence the show after each change.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    const QColor initial(rgbValue[0]->text().toInt(), rgbValue[1]->text().toInt(),
                         rgbValue[2]->text().toInt());
    const QColor chosen = QColorDialog::getColor(initial, this);
    // A cancelled colour dialog returns an invalid colour, and the entry then stays unchanged.
    if (chosen.isValid()) {
        const int rgb[] = {chosen.red(), chosen.green(), chosen.blue()};
        for (int i = 0; i < 3; ++i) {
            rgbValue[i]->setText(QString::number(rgb[i]));
            QSignalBlocker block(rgbScroll[i]);
            rgbScroll[i]->setValue(rgb[i]);
            entry().record.colour[i] = float(rgb[i]) / 255;
        }
        entry().changed = 1;
        restoreCmd->setEnabled(LightCapacity > 1);
    }
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
}

void Lit_MainForm::preview() {
    LightsPreviewed = 1;
    // Writes the whole list, because edits may be waiting in other lights than the one shown.
    // Switches are not sent here.
    for (int i = 0; i < LightCount; ++i)
        writeEntry(LightList[i]);
    Lit_SetView();
    Qvb_RedrawViews();
}

void Lit_MainForm::ok() {
    bool refused = false;
    for (int i = 0; i < LightCount; ++i) {
        writeEntry(LightList[i]);
        switchInEngine(LightList[i], &refused);
        LightList[i].changed = 0;
    }
    // The backup is renewed after the engine has the whole list, so it holds the confirmed state
    // from here on.
    Lit_SaveLightBackup();
    LightsPreviewed = 0;
    {
        // Without the block, clearing the box would run preview, which sets LightsPreviewed to 1
        // again and redraws.
        QSignalBlocker block(viewCheck);
        viewCheck->setChecked(false);
    }
    setCamera(LightSavedView);
    if (refused)
        showMessageBox(QStringLiteral("一度にオンにできる最大光源数を超えました。\n"
                                      "超えた分の光源はオフに設定されました。"),
                       QStringLiteral("メッセージ"), kExclamation);
    // Lets closeEvent pass a close through from now on instead of turning it into Cancel.
    closing_ = true;
    Lit_CloseLightPanel();
    Qvb_RedrawViewsMarked();
    SceneModified = 1;
}

void Lit_MainForm::cancel() {
    // Without a preview the edits exist in LightList alone, and the next opening loads that
    // afresh, so there is nothing to undo in the engine.
    if (LightsPreviewed == 1) {
        Lit_RestoreLightBackup();
        for (int i = 0; i < LightCount; ++i) {
            writeEntry(LightList[i]);
            switchInEngine(LightList[i]);
            LightList[i].changed = 0;
        }
        LightsPreviewed = 0;
    }
    {
        QSignalBlocker block(viewCheck);
        viewCheck->setChecked(false);
    }
    setCamera(LightSavedView);
    closing_ = true;
    Lit_CloseLightPanel();
    Qvb_RedrawViewsMarked();
}

void Lit_MainForm::restore() {
    LightListEntry& e = entry();
    // Once something has been previewed the engine may hold the edited values, so the entry comes
    // from the backup and is written back. Otherwise the engine still has the old values and they
    // are simply read again.
    if (LightsPreviewed == 1) {
        e = LightBackup[CurrentLightEntry];
        writeEntry(e);
        switchInEngine(e);
        Lit_ShowLightEntry(CurrentLightEntry);
        Lit_Redraw();
    } else {
        EngineString name;
        Qvi_GetLight(e.index, &e.record, name.ref());
        e.sw = int16_t(Qvi_GetLightSwitch(e.index));
        Lit_ShowLightEntry(CurrentLightEntry);
    }
    Qvb_RedrawViews();
    // Has to follow Lit_ShowLightEntry, whose call of kindChosen can enable the button again.
    restoreCmd->setEnabled(false);
}

void Lit_MainForm::newLight() {
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    Lit_NewForm form(this);
    // By the time exec returns, the form's callback has created the light and made it the current
    // entry, unless the user cancelled.
    form.exec();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    restoreCmd->setEnabled(false);
    SceneModified = 1;
}

void Lit_MainForm::deleteLight() {
    // Entry 0 is the first light, which has to stay, so the test refuses it along with a missing
    // or stale selection.
    if (CurrentLightEntry <= 0 || CurrentLightEntry >= LightCount)
        return;
    if (showMessageBox(QStringLiteral("この光源を削除します。よろしいですか。"),
                       QStringLiteral("光源の削除"),
                       kYesNo | kExclamation | kDefaultButton2) != QV_IDYES)
        return;
    const int at = CurrentLightEntry;
    Qvi_DelLight(LightList[at].index);
    if (PartTreeShown)
        Qvb_TreeLightRemoved(LightList[at].index);
    lightName->removeItem(at);
    // The row, the list and the backup lose the same position so their numbering still agrees. As
    // the backup entry goes too, Cancel does not bring a deleted light back.
    LightList.erase(LightList.begin() + at);
    LightBackup.erase(LightBackup.begin() + at);
    // Blank entries at the end keep both vectors at their former size; LightCount tells how many
    // are in use.
    LightList.emplace_back();
    LightBackup.emplace_back();
    --LightCount;
    // The light after the deleted one moves into its place and becomes current. With three lights
    // and entry 2 deleted, LightCount is 2 and the current entry becomes 1.
    if (CurrentLightEntry >= LightCount)
        CurrentLightEntry = LightCount - 1;
    lightName->setCurrentIndex(CurrentLightEntry);
    chooseLight(CurrentLightEntry);
    SceneModified = 1;
    Qvb_RedrawView(3);
}

void Lit_MainForm::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        // A close by the user is Cancel.
        event->ignore();
        cancel();
        return;
    }
    QWidget::closeEvent(event);
}

void Lit_MainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The camera may have been moved in the main window meanwhile, so coming back to the editor
    // saves the view anew, provided the user is not looking from the light.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Lit_Redraw();
}

// ---- New light ------------------------------------------------------------------------------

Lit_NewForm::Lit_NewForm(QWidget* parent)
    : NewNameForm(parent, "Lit_NewForm", QStringLiteral("新規光源名："), "NewLightName",
                  QStringLiteral("新規光源"), QStringLiteral("新規光源名を入力してください"),
                  [](const QString& name) { Lit_CreateNewLight(name); }) {}

// ---- The light list -------------------------------------------------------------------------

void Lit_EnsureLights() {
    EngineString name;
    // A negative index means the engine has no light yet. Two are created so that loading has
    // something to show.
    if (Qvi_GetTopLightIndex(name.ref()) < 0) {
        Qvi_CreateLight();
        Qvi_CreateLight();
    }
}

void Lit_AddLightEntry(int32_t light, const QString& name) {
    // Both vectors grow together, to ten more than the count: with 8 of 8 in use they go to 18.
    // This must come before the reference below is taken, since resizing can move the entries.
    if (LightCount >= int32_t(LightList.size())) {
        LightList.resize(LightCount + 10);
        LightBackup.resize(LightCount + 10);
    }
    LightListEntry& e = LightList[LightCount];
    e = {};
    e.index = int16_t(light);
    e.name = name;
    EngineString engineName;
    Qvi_GetLight(light, &e.record, engineName.ref());
    e.sw = int16_t(Qvi_GetLightSwitch(light));
    // The backup starts equal to the entry, so for a light added while editing Cancel goes back to
    // its values at creation and does not remove it.
    LightBackup[LightCount] = e;
    ++LightCount;
    if (Lit_MainForm* editor = Lit_MainForm::current()) {
        editor->addListName(name);
        // Must follow the increment of LightCount, or the range check in chooseLight would turn
        // the new entry away.
        editor->chooseLight(LightCount - 1);
    }
}

void Lit_LoadLightList(int32_t parts) {
    Lit_MainForm* editor = Lit_MainForm::current();
    CurrentLightEntry = 0;
    LightCount = 0;
    const bool root = parts < 1;
    // A parts number below 1 loads all lights with the engine's maximum as capacity. Any other
    // number loads one light, and the controls for adding, deleting, restoring and changing the
    // kind are switched off.
    LightCapacity = root ? Qvi_GetMaxLightNum() : 1;
    // At least one slot is made even if the engine reports a maximum of 0.
    LightList.assign(std::max(1, LightCapacity), {});
    LightBackup.assign(std::max(1, LightCapacity), {});
    if (editor)
        for (QWidget* w :
             {static_cast<QWidget*>(editor->deleteCmd), static_cast<QWidget*>(editor->newCmd),
              static_cast<QWidget*>(editor->restoreCmd), static_cast<QWidget*>(editor->lightType)})
            w->setEnabled(root);
    Lit_EnsureLights();
    if (editor)
        editor->lightName->clear();
    // The engine's iteration moves its current light, so the indexes come first.
    std::vector<std::pair<int32_t, QString>> lights;
    EngineString name;
    for (int32_t light = Qvi_GetTopLightIndex(name.ref()); light >= 0;
         light = Qvi_GetNextLightIndex(name.ref())) {
        lights.emplace_back(light, name.text());
        if (!root)
            break;
    }
    for (const auto& [light, lightName] : lights)
        Lit_AddLightEntry(light, lightName);
    if (LightCount == 0)
        return;
    EngineString first;
    Qvi_GetLight(LightList[0].index, &LightList[0].record, first.ref());
    LightList[0].sw = int16_t(Qvi_GetLightSwitch(LightList[0].index));
    // Each entry added above became current in an open editor, which leaves the last one selected,
    // so the first is selected again.
    CurrentLightEntry = 0;
    if (editor) {
        editor->lightName->setCurrentIndex(0);
        editor->Lit_ShowLightEntry(0);
    }
}

void Lit_CreateNewLight(const QString& name) {
    const int32_t light = Qvi_CreateLight();
    if (light < 0)
        return;
    LightRecord r{};
    r.colour[0] = r.colour[1] = r.colour[2] = 0.8f;
    r.ambient[0] = r.ambient[1] = r.ambient[2] = 0.8f;
    r.location[0] = r.location[1] = 0.5f;
    r.location[2] = 0.71f;
    r.ambientShare = 0.8f;
    r.elevation = 45;
    r.azimuth = 45;
    r.spotExponent = 0;
    r.spotAngle = 30;
    r.attenuation[0] = 1;
    r.kind = 0;
    EngineString engineName(name);
    Qvi_SetLight(light, &r, engineName.ref());
    EngineString readName;
    // Reads the light back so that the list holds what the engine actually kept. If the engine
    // returns no name, the requested one is used.
    Qvi_GetLight(light, &r, readName.ref());
    Lit_AddLightEntry(light, readName.text().isEmpty() ? name : readName.text());
}

void Lit_SaveLightBackup() {
    for (int i = 0; i < LightCount; ++i)
        LightBackup[i] = LightList[i];
}

void Lit_RestoreLightBackup() {
    for (int i = 0; i < LightCount; ++i)
        LightList[i] = LightBackup[i];
}

namespace {

void openLightPanel(int32_t parts, int32_t light) {
    Qvb_ApplyUiState(UiMode::LightEditing);
    Lit_MainForm* editor = Lit_MainForm::current();
    if (!editor) {
        CommonHost* main = commonHost();
        editor = new Lit_MainForm(mainWindowWidget());
        if (main) {
            main->addToolWindow(editor, [] { return Lit_MainForm::current() != nullptr; });
            placeBesideWindow(editor, main->hostWidget());
        }
    }
    // The editor exists by now, so loading also fills its name box. An editor that is already open
    // is reused and its list loaded again.
    Lit_LoadLightList(parts);
    // Loading into a visible editor writes entries and so raises this flag. Nothing has been
    // edited yet, so it is reset afterwards.
    LightsPreviewed = 0;
    if (light >= 0) {
        // The light is looked for by its engine index, not its place in the list; if none matches,
        // entry 0 is shown.
        int at = 0;
        for (int i = 0; i < LightCount; ++i)
            if (LightList[i].index == light)
                at = i;
        CurrentLightEntry = at;
        editor->Lit_ShowLightEntry(at);
        editor->lightName->setCurrentIndex(at);
    }
    LightPanelShown = -1;
    showActive(editor);
    editor->Lit_Redraw();
    Qvb_RedrawViewGroup(5);
    editor->restoreCmd->setEnabled(false);
}

} // namespace

void Lit_ShowLightPanel(int32_t parts) {
    // -1 asks for no particular light, which leaves the first one selected by the loading.
    openLightPanel(parts, -1);
}

void Lit_ShowLightPanelAt(int32_t parts, int32_t light) {
    openLightPanel(parts, light);
}

namespace {
// Set from the first step of a drag in the drawing areas to the release.
bool lightDragUnderWay = false;
} // namespace

void Lit_CloseLightPanel() {
    lightDragUnderWay = false;
    Qvb_ApplyUiState(UiMode::Viewing);
    Qvi_SetCurrentLight(-1);
    if (Lit_MainForm* editor = Lit_MainForm::current()) {
        // Unloading leaves the camera where it was before looking from a light.
        {
            QSignalBlocker block(editor->viewCheck);
            editor->viewCheck->setChecked(false);
        }
        setCamera(LightSavedView);
        editor->hide();
        // The call can come from one of the editor's own button handlers, so the window is hidden
        // now and deleted later from the event loop. Clearing openEditor at once makes the next
        // opening build a new window.
        editor->deleteLater();
        openEditor = nullptr;
    }
    LightPanelShown = 0;
    Lev_FrameDialog(false);
}

void Lit_MoveLightByMouse(int view, int shift, float x, float y, float prevX, float prevY) {
    (void)shift;
    if (CurrentLightEntry < 0 || CurrentLightEntry >= LightCount)
        return;
    LightListEntry& e = LightList[CurrentLightEntry];
    // The engine moves the light it holds: edits not yet written go first, or the reload after
    // the drag would drop them. Only once, at the drag's first step: every later step moves
    // the light from where the step before left it.
    if (!lightDragUnderWay) {
        LightRecord record = e.record;
        EngineString name(e.name);
        Qvi_SetLight(e.index, &record, name.ref());
        lightDragUnderWay = true;
    }
    // From the first step the engine differs from the backup, so Cancel has to write the backup
    // back. The list entry itself is not updated until Lit_ReloadCurrentLight.
    LightsPreviewed = 1;
    Vector3 p{}, q{};
    Qvi_GetVirtualCoordinates(view, &x, &y, &p);
    Qvi_GetVirtualCoordinates(view, &prevX, &prevY, &q);
    Qvi_MoveLight(view, e.index, &p, &q);
    Qvb_RedrawViewGroup(view);
}

void Lit_ReloadCurrentLight() {
    // Ends the drag even if no light is current, so the next one starts by writing the entry
    // again.
    lightDragUnderWay = false;
    LightsPreviewed = 1;
    if (CurrentLightEntry < 0 || CurrentLightEntry >= LightCount)
        return;
    LightListEntry& e = LightList[CurrentLightEntry];
    EngineString name;
    // Fetches the position the drag left in the engine, and the name with it. The switch is not
    // read, so e.sw still holds the list's value, which is sent again below.
    Qvi_GetLight(e.index, &e.record, name.ref());
    e.name = name.text();
    Lit_MainForm* editor = Lit_MainForm::current();
    if (editor) {
        editor->Lit_ShowLightEntry(CurrentLightEntry);
        editor->Lit_Redraw();
    }
    Qvb_RedrawViewGroup(3);
    switchInEngine(e);
    if (editor)
        editor->Lit_SetView();
    Qvb_RedrawViewGroup(5);
}
