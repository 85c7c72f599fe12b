/*
 * Edits the camera as angles around a target. workAngles and workEye hold the edit in progress:
 * dials and box commits change them together, and Preview or OK hands workAngles to the engine as
 * the current view. In the other direction refreshFromCamera reads the engine's camera into both
 * and rewrites the boxes, after a viewpoint is chosen or the camera is dragged. The constructor
 * keeps the opening camera, plan centre and zoom; Cancel sets that camera again, and OK and Cancel
 * both go through finish, which restores the plan views and frees the form.
 */
#include "walk/viweasyform.h"

#include "angles/angles.h"
#include "common/commonhost.h"
#include "common/dialogkeys.h"
#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"
#include "common/tooltipform.h"
#include "settings/enginetext.h"
#include "walk/cameracontrol.h"
#include "walk/viewdialogs.h"
#include "walk/walkstate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <cmath>

namespace {

// Becomes null by itself when the form is destroyed along with its parent, so the next call of
// Viw_ShowEasyForm builds a new one.
QPointer<Viw_EasyForm> loadedForm;
const QString kAngleFormat = QStringLiteral("####0.00");
const QString kAngleShown = QStringLiteral("#####0.00");
const QString kCurrentViewName = QStringLiteral("現在の視点");
constexpr int kDialPixels = 795 / 15;

double rad(double degrees) {
    return degrees / qvangle::kDegreesPerRadian;
}

// A dial picture: its form draws it for the value of its box.
class DialPicture : public QWidget {
public:
    // draw runs inside each paint event with the painter already open on this widget, so update()
    // is enough to show a new value.
    DialPicture(QWidget* parent, std::function<void(QPainter&)> draw)
        : QWidget(parent), draw_(std::move(draw)) {
        setFixedSize(kDialPixels, kDialPixels);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        draw_(painter);
    }

private:
    std::function<void(QPainter&)> draw_;
};

} // namespace

// The arcsine covers only the right half, -90 to 90, so the left half is worked out from it.
// Screen y grows downwards, hence cy - y. With the centre at (27, 27), a direction pointer at (7,
// 47) gives s = -45, then 180 + 45 = 225, and as it lies below the centre 225 - 360 = -135.
float Viw_DialAngle(int dial, int x, int y, int cx, int cy, float held) {
    const double r = std::hypot(double(x - cx), double(y - cy));
    if (!(r > 0))
        return held; // the centre gives no direction
    const double s = Qvb_ArcSin(float((cy - y) / r)) * qvangle::kDegreesPerRadian;
    if (dial == 0) {
        if (x >= cx)
            return float(s);
        // The elevation dial has no left half: a pointer there snaps to the nearer pole, and one
        // level with the centre goes to 90.
        return y <= cy ? 90.0f : -90.0f;
    }
    double d = s;
    if (x < cx) {
        d = 180 - d;
        // Only points strictly below the centre are turned back, so a pointer exactly to the left
        // gives 180 and not -180.
        if (y > cy)
            d -= 360;
    }
    return float(d);
}

// fmod keeps the sign of its argument, so negative results are lifted by 360 before the upper half
// is folded down: 270 gives -90, -190 gives 170, and both 540 and -180 give 180. Infinity and NaN
// skip the fmod and come out as they went in.
float Viw_FoldDirection(float degrees) {
    double d = degrees;
    if (std::isfinite(d)) {
        d = std::fmod(d, 360.0);
        if (d < 0)
            d += 360;
    }
    if (d > 180)
        d -= 360;
    return float(d);
}

Viw_EasyForm* Viw_EasyFormLoaded() {
    return loadedForm.data();
}

Viw_EasyForm* Viw_ShowEasyForm(CommonHost* main) {
    // While a form is loaded it is shown again with its edit as it stands; the loading steps of
    // the constructor are not repeated.
    if (!loadedForm) {
        loadedForm = new Viw_EasyForm(main);
        main->addToolWindow(loadedForm, [] { return CameraDialogKind == 2; });
    }
    showActive(loadedForm);
    return loadedForm;
}

// The controls come first and the loading part last, because loading writes to the combo, the
// boxes and the dials.
Viw_EasyForm::Viw_EasyForm(CommonHost* main)
    : QWidget(main->hostWidget(), Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                      Qt::MSWindowsFixedSizeDialogHint),
      main_(main) {
    setObjectName(QStringLiteral("Viw_EasyForm"));
    setWindowTitle(QStringLiteral("視点簡易設定"));
    auto* grid = new QGridLayout(this);
    auto caption = [this, grid](const char* text, int row, int column) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setObjectName(QStringLiteral("CaptionLabel"));
        grid->addWidget(label, row, column);
    };
    auto box = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAlignment(Qt::AlignRight);
        return edit;
    };
    caption("視点名称", 0, 0);
    viewNameCombo_ = new QComboBox(this);
    viewNameCombo_->setObjectName(QStringLiteral("ViewNameCombo"));
    viewNameCombo_->setEditable(false);
    grid->addWidget(viewNameCombo_, 0, 1, 1, 3);
    caption("仰角", 1, 0);
    elevationText_ = box("ElevationText");
    grid->addWidget(elevationText_, 2, 0);
    caption("方向", 1, 2);
    directionText_ = box("DirectionText");
    grid->addWidget(directionText_, 2, 2);
    for (int d = 0; d < 2; ++d) {
        dials_[d] = new DialPicture(this, [this, d](QPainter& painter) {
            const int cx = dialCentreX, cy = dialCentreY;
            const QLineEdit* text = d == 0 ? elevationText_ : directionText_;
            // The hand follows the text of the box, not workAngles, so code that changes an angle
            // must write the text before it calls update(). Text that is no number draws as 0.
            const double v = rad(text->text().toDouble());
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawLine(cx, 0, cx, 2 * cy);
            const double radius = 0.8 * cx;
            const QRectF circle(cx - radius, cy - radius, 2 * radius, 2 * radius);
            if (d == 0) {
                // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right:
                // start -90 and span 180 draw the right half, the range of the elevation.
                painter.drawArc(circle, -90 * 16, 180 * 16);
                painter.drawLine(cx, cy, 2 * cx, cy);
            } else {
                painter.drawEllipse(circle);
                painter.drawLine(0, cy, 2 * cx, cy);
            }
            painter.setPen(QColor(255, 0, 0));
            // The sine is subtracted because y grows downwards: with the centre at (27, 27), 90
            // degrees ends at (27, 0).
            painter.drawLine(QPointF(cx, cy),
                             QPointF(cx + cx * std::cos(v), cy - cy * std::sin(v)));
        });
        dials_[d]->setObjectName(d == 0 ? QStringLiteral("ElevationPicture")
                                        : QStringLiteral("DirectionPicture"));
        dials_[d]->installEventFilter(this);
        grid->addWidget(dials_[d], 1, 1 + d * 2, 2, 1);
    }
    caption("注視点", 3, 0);
    static const char* const kAxes[] = {"Ｘ", "Ｙ", "Ｚ"};
    for (int i = 0; i < 6; ++i) {
        viewDataText_[i] = box("ViewDataText");
        // The six boxes share one object name and are told apart by this property. The commit
        // filter adds 2 to it, so the distance box, Index 3, is committed as box 5.
        viewDataText_[i]->setProperty("Index", i);
    }
    for (int a = 0; a < 3; ++a) {
        caption(kAxes[a], 3, 1 + a);
        grid->addWidget(viewDataText_[a], 4, 1 + a);
    }
    caption("距離", 5, 0);
    grid->addWidget(viewDataText_[3], 5, 1);
    caption("画角", 6, 0);
    grid->addWidget(viewDataText_[4], 6, 1);
    caption("傾き", 6, 2);
    grid->addWidget(viewDataText_[5], 6, 3);
    const ViewDialogButtons buttons = addViewDialogButtons(this, grid, 7, "ResisterCmd");
    okCmd_ = buttons.ok;
    previewCmd_ = buttons.preview;
    cancelCmd_ = buttons.cancel;
    resisterCmd_ = buttons.store;
    deleteCmd_ = buttons.remove;
    cameraModeCheck_ = buttons.cameraMode;

    auto* filter = new BoxCommitFilter(this, okCmd_, [this](QLineEdit* edit) {
        if (edit == elevationText_)
            commitBox(0);
        else if (edit == directionText_)
            commitBox(1);
        else
            commitBox(2 + edit->property("Index").toInt());
    });
    for (QLineEdit* edit : {elevationText_, directionText_})
        edit->installEventFilter(filter);
    for (QLineEdit* edit : viewDataText_)
        edit->installEventFilter(filter);
    // activated comes only from a choice by the user; code that calls setCurrentIndex must call
    // ViewNameCombo_Click itself.
    connect(viewNameCombo_, &QComboBox::activated, this, &Viw_EasyForm::ViewNameCombo_Click);
    connect(okCmd_, &QPushButton::clicked, this, &Viw_EasyForm::OKCmd_Click);
    connect(previewCmd_, &QPushButton::clicked, this, &Viw_EasyForm::PreviewCmd_Click);
    connect(cancelCmd_, &QPushButton::clicked, this, &Viw_EasyForm::CancelCmd_Click);
    connect(resisterCmd_, &QPushButton::clicked, this, &Viw_EasyForm::ResisterCmd_Click);
    connect(deleteCmd_, &QPushButton::clicked, this, &Viw_EasyForm::DeleteCmd_Click);

    // Loading.
    fromSchedule = 0;
    // Read before the plan views are fitted to the whole scene, or finish would put back the
    // fitted view instead of the one the user had.
    Qvi_GetTheCenter(&savedCentre);
    Qvi_GetUnitFactor(&savedZoom);
    Qvi_ViewWholeOrthogonal(1);
    Qvb_RedrawOrthoViews();
    // 53 / 2.0 = 26.5 rounds to 27. Painting and mouse handling share this centre, so the hand
    // points at the pointer.
    dialCentreX = int16_t(std::lround(kDialPixels / 2.0));
    dialCentreY = int16_t(std::lround(kDialPixels / 2.0));
    fillCombo();
    refreshFromCamera();
    // Must follow the reading of the camera. Nothing later in this class writes to it, so Cancel
    // returns to the opening camera even after previews or chosen viewpoints.
    savedAngles = workAngles;
    deleteCmd_->setEnabled(false);
    resisterCmd_->setEnabled(CurrentLayerPart < 1);
    viewNameCombo_->setEnabled(CurrentLayerPart < 1);
    Qvb_SetTopMost(this, true);
}

Viw_EasyForm::~Viw_EasyForm() = default;

void Viw_EasyForm::fillCombo() {
    fillViewDialogCombo(viewNameCombo_);
    viewNameCombo_->setCurrentIndex(0);
    ViewNameCombo_Click(0);
}

void Viw_EasyForm::readAnglesFromCamera() {
    ViewAngles& a = workAngles;
    Qvi_GetView2(0, 0, &a.elevation, &a.direction, &a.target, &a.fieldOfView, &a.bank, &a.distance,
                 nullptr);
}

// Eye and angles are taken from the same camera, because the eye steps below measure their
// distances from workEye and would go wrong with an eye from another view.
void Viw_EasyForm::refreshFromCamera() {
    workEye = currentCamera().eye;
    readAnglesFromCamera();
    writeBoxes();
}

// Boxes 0 to 2 hold the target, 3 the distance, 4 the field of view and 5 the bank. The dials are
// updated last, as they draw from the text.
void Viw_EasyForm::writeBoxes() {
    elevationText_->setText(formatNumber(workAngles.elevation, kAngleShown));
    directionText_->setText(formatNumber(workAngles.direction, kAngleShown));
    const float values[4] = {workAngles.target.x, workAngles.target.y, workAngles.target.z,
                             workAngles.distance};
    for (int i = 0; i < 4; ++i)
        viewDataText_[i]->setText(formatNumber(values[i], LengthFormat));
    viewDataText_[4]->setText(formatNumber(workAngles.fieldOfView, kAngleShown));
    viewDataText_[5]->setText(formatNumber(workAngles.bank, kAngleShown));
    for (QWidget* dial : dials_)
        dial->update();
}

// The direction runs from the target to the eye: elevation 30, direction 0 and distance 10 put the
// eye 8.66 along x and 5 above the target. Neither the boxes nor the engine's view change here.
void Viw_EasyForm::setViewData(float& elevation1, float& direction1, float& lookupx, float& lookupy,
                               float& lookupz, float& fovy1, float& bank1, float& dist1) {
    workAngles = {elevation1, direction1, {lookupx, lookupy, lookupz}, fovy1, bank1, dist1};
    const double el = rad(elevation1), dir = rad(direction1);
    workEye = {float(lookupx + dist1 * std::cos(el) * std::cos(dir)),
               float(lookupy + dist1 * std::cos(el) * std::sin(dir)),
               float(lookupz + dist1 * std::sin(el))};
}

void Viw_EasyForm::getViewData(float& elevation1, float& direction1, float& lookupx, float& lookupy,
                               float& lookupz, float& fovy1, float& bank1, float& dist1) const {
    elevation1 = workAngles.elevation;
    direction1 = workAngles.direction;
    lookupx = workAngles.target.x;
    lookupy = workAngles.target.y;
    lookupz = workAngles.target.z;
    fovy1 = workAngles.fieldOfView;
    bank1 = workAngles.bank;
    dist1 = workAngles.distance;
}

void Viw_EasyForm::ShowForm(int32_t wi, int32_t f) {
    show();
    raise();
    // Any value but 0 makes finish return to the walk path editing mode; the constructor has set
    // it to 0.
    fromSchedule = -1;
    scheduleRow = wi;
    schedulePoint = f;
}

void Viw_EasyForm::editView(int32_t viewIndex) {
    show();
    raise();
    if (viewIndex < 0)
        return;
    // Starts at 1 because entry 0 carries the index of the current view, which is not a registered
    // one. An index that is not in the list leaves the selection alone.
    for (int i = 1; i < viewNameCombo_->count(); ++i)
        if (viewNameCombo_->itemData(i).toInt() == viewIndex) {
            viewNameCombo_->setCurrentIndex(i);
            ViewNameCombo_Click(i);
            return;
        }
}

// ---- The eye around the target
// -------------------------------------------------------------------

void Viw_EasyForm::eyeOnSphere() {
    const Vector3& t = workAngles.target;
    const double d = std::hypot(workEye.x - t.x, workEye.y - t.y, workEye.z - t.z);
    const double el = rad(workAngles.elevation), dir = rad(workAngles.direction);
    workEye = {float(t.x + d * std::cos(el) * std::cos(dir)),
               float(t.y + d * std::cos(el) * std::sin(dir)), float(t.z + d * std::sin(el))};
}

// Turns the eye on a level circle around the target, so its height and elevation stay. An eye
// straight above the target has h = 0 and does not move.
void Viw_EasyForm::eyeAroundTarget() {
    const Vector3& t = workAngles.target;
    const double h = std::hypot(workEye.x - t.x, workEye.y - t.y);
    const double dir = rad(workAngles.direction);
    workEye.x = float(t.x + h * std::cos(dir));
    workEye.y = float(t.y + h * std::sin(dir));
}

void Viw_EasyForm::dialAt(int dial, int x, int y) {
    float& value = dial == 0 ? workAngles.elevation : workAngles.direction;
    // value refers into workAngles, so the angle is stored before the eye step reads it, and the
    // text is written before the dial is repainted from it.
    value = Viw_DialAngle(dial, x, y, dialCentreX, dialCentreY, value);
    (dial == 0 ? elevationText_ : directionText_)->setText(formatNumber(value, kAngleShown));
    if (dial == 0)
        eyeOnSphere();
    else
        eyeAroundTarget();
    dials_[dial]->update();
}

bool Viw_EasyForm::eventFilter(QObject* watched, QEvent* event) {
    const int dial = watched == dials_[0] ? 0 : watched == dials_[1] ? 1 : -1;
    if (dial < 0)
        return QWidget::eventFilter(watched, event);
    auto at = [&] {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        dialAt(dial, p.x(), p.y());
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press already sets the angle without any movement. While the button is held the
        // pointer may leave the picture, since only its direction from the centre counts.
        dialDragging = -1;
        at();
        return true;
    case QEvent::MouseMove:
        if (dialDragging)
            at();
        return true;
    case QEvent::MouseButtonRelease:
        dialDragging = 0;
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// ---- Boxes
// -----------------------------------------------------------------------------------------

void Viw_EasyForm::commitBox(int box) {
    ViewAngles& a = workAngles;
    Vector3& t = a.target;
    if (box == 0) {
        float v = Qvb_CheckSingleText(elevationText_, a.elevation, -1e10f, 1e10f, kAngleFormat);
        // The check accepts a far wider range, and the clamp then brings the value to the nearer
        // pole: 120 becomes 90 and is shown as such.
        a.elevation = std::clamp(v, -90.0f, 90.0f);
        elevationText_->setText(formatNumber(a.elevation, kAngleShown));
        eyeOnSphere();
        dials_[0]->update();
        okCmd_->setDefault(true);
        return;
    }
    if (box == 1) {
        const float v =
            Qvb_CheckSingleText(directionText_, a.direction, -1e10f, 1e10f, kAngleFormat);
        // Folded rather than clamped, so a typed 270 is the same direction as -90 and is shown as
        // -90.
        a.direction = Viw_FoldDirection(v);
        directionText_->setText(formatNumber(a.direction, kAngleShown));
        eyeAroundTarget();
        dials_[1]->update();
        okCmd_->setDefault(true);
        return;
    }
    if (box == 5) {
        // The eye slides along its line to the target, so both angles stay. With the target at 0,
        // the eye at x = 10 and 5 typed, k = 0.5 and the eye moves to x = 5. An eye on its target
        // has no such line, so then only the stored distance changes.
        const float old = float(std::hypot(t.x - workEye.x, t.y - workEye.y, t.z - workEye.z));
        const float next = Qvb_CheckSingleText(viewDataText_[3], old, -1e10f, 1e10f, LengthFormat);
        if (old > 0) {
            const float k = next / old;
            workEye = {t.x - (t.x - workEye.x) * k, t.y - (t.y - workEye.y) * k,
                       t.z - (t.z - workEye.z) * k};
        }
        a.distance = next;
        return;
    }
    // A target box, the field of view or the bank: the eye stays and the angles follow.
    const Vector3 previous = t;
    float* coordinates[3] = {&t.x, &t.y, &t.z};
    for (int i = 0; i < 3; ++i)
        *coordinates[i] =
            Qvb_CheckSingleText(viewDataText_[i], *coordinates[i], -1e10f, 1e10f, LengthFormat);
    const double dx = workEye.x - t.x, dy = workEye.y - t.y, dz = workEye.z - t.z;
    const double d = std::hypot(dx, dy, dz);
    // With eye and target in one place there is no direction to work out, so the old target comes
    // back. The coordinates pointers lead into t, so the boxes are rewritten with the restored
    // values.
    if (!(d > 0)) {
        Viw_ReportEyeOnTarget();
        t = previous;
        for (int i = 0; i < 3; ++i)
            viewDataText_[i]->setText(formatNumber(*coordinates[i], LengthFormat));
    } else {
        const double h = std::hypot(dx, dy);
        a.distance = float(d);
        if (h > 0) {
            // For an eye offset of (-3, 4, 5), h is 5 and the elevation atan(5 / 5) = 45. The
            // arcsine of 4 / 5 is 53.13, and as dx is negative the direction becomes 180 - 53.13 =
            // 126.87.
            a.elevation = float(std::atan(dz / h) * qvangle::kDegreesPerRadian);
            const double s = Qvb_ArcSin(float(dy / h)) * qvangle::kDegreesPerRadian;
            a.direction = float(dx > 0 ? s : 180 - s);
        } else {
            // Straight above or below: the direction stays as it was.
            a.elevation = dz > 0 ? 90.0f : -90.0f;
        }
        viewDataText_[3]->setText(formatNumber(a.distance, LengthFormat));
        elevationText_->setText(formatNumber(a.elevation, kAngleShown));
        directionText_->setText(formatNumber(a.direction, kAngleShown));
        for (QWidget* dial : dials_)
            dial->update();
    }
    a.fieldOfView = Qvb_CheckSingleText(viewDataText_[4], a.fieldOfView, 1, 179, kAngleFormat);
    a.bank = Qvb_CheckSingleText(viewDataText_[5], a.bank, -90, 90, kAngleFormat);
    okCmd_->setDefault(true);
}

// ---- Combo and buttons -------------------------------------------------------------------------

void Viw_EasyForm::ViewNameCombo_Click(int index) {
    if (index < 0)
        return;
    if (index > 0) {
        ViewAngles& a = workAngles;
        Qvi_GetView2(1, viewNameCombo_->itemData(index).toInt(), &a.elevation, &a.direction,
                     &a.target, &a.fieldOfView, &a.bank, &a.distance, nullptr);
        EngineString name(kCurrentViewName);
        Qvi_SetView2(0, 0, &a.elevation, &a.direction, &a.target, &a.fieldOfView, &a.bank,
                     &a.distance, name.ref());
        Qvb_RedrawViews();
        deleteCmd_->setEnabled(true);
    } else {
        deleteCmd_->setEnabled(false);
    }
    refreshFromCamera();
}

// Changes the engine's current view but not savedAngles, so Cancel can still go back.
void Viw_EasyForm::PreviewCmd_Click() {
    ViewAngles& a = workAngles;
    EngineString name(kCurrentViewName);
    Qvi_SetView2(0, 0, &a.elevation, &a.direction, &a.target, &a.fieldOfView, &a.bank, &a.distance,
                 name.ref());
    Qvi_ViewWholeOrthogonal(1);
    Qvb_RedrawViews();
}

// Writes only the current view; a registered viewpoint chosen in the combo is not overwritten by
// OK. The views are redrawn through finish.
void Viw_EasyForm::OKCmd_Click() {
    ViewAngles& a = workAngles;
    EngineString name(kCurrentViewName);
    Qvi_SetView2(0, 0, &a.elevation, &a.direction, &a.target, &a.fieldOfView, &a.bank, &a.distance,
                 name.ref());
    finish(true);
}

// Brings back the camera only: viewpoints registered or deleted while the dialog was open stay so.
void Viw_EasyForm::CancelCmd_Click() {
    ViewAngles& a = savedAngles;
    EngineString name(kCurrentViewName);
    Qvi_SetView2(0, 0, &a.elevation, &a.direction, &a.target, &a.fieldOfView, &a.bank, &a.distance,
                 name.ref());
    finish(false);
}

void Viw_EasyForm::finish(bool ok) {
    // Set first, so that a close event arriving from now on is accepted instead of starting Cancel
    // a second time.
    closing_ = true;
    endViewDialogState(this, "ViewNumericSetMenu", savedCentre, savedZoom, ok,
                       fromSchedule ? UiMode::WalkPathEditing : UiMode::Viewing);
    // Cleared at once because deleteLater frees the form only when control is back in the event
    // loop; a dialog asked for before then is a new one. Deleting directly would destroy the form
    // while its own button's click is still being handled.
    loadedForm = nullptr;
    deleteLater();
}

void Viw_EasyForm::ResisterCmd_Click() {
    registerFromViewDialog(viewNameCombo_, [this](int i) { ViewNameCombo_Click(i); });
}

void Viw_EasyForm::DeleteCmd_Click() {
    deleteViewDialogEntry(viewNameCombo_, [this](int i) { ViewNameCombo_Click(i); });
}

void Viw_EasyForm::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // Closing by the title bar counts as Cancel. The event is refused because finish hides the
    // form and frees it.
    event->ignore();
    CancelCmd_Click();
}
