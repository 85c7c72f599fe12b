/*
 * Edits the camera as an eye point, a target point, a field of view and a bank. The work values
 * link everything: opening the form or choosing an entry fills them and the boxes, reading the
 * boxes updates them, and deriveView turns eye and target into direction and distance before a
 * view is set or registered. The camera, centre and zoom found at opening are kept for the end of
 * the dialog. OK, Cancel and the close box lead to finish, which clears loadedForm and deletes the
 * form.
 */
#include "walk/viwnumericform.h"

#include "common/commonhost.h"
#include "common/dialogkeys.h"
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
#include <QPointer>
#include <QPushButton>
#include <cmath>

namespace {

// The one open form, or null. QPointer also turns null by itself when the form is destroyed, for
// instance along with its parent.
QPointer<Viw_NumericForm> loadedForm;
// kAngleFormat goes with reading the angle boxes, kAngleShown with writing them.
const QString kAngleFormat = QStringLiteral("####0.00");
const QString kAngleShown = QStringLiteral("#####0.00");

float length(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Expects a direction of length one: eye (0, 0, 2), direction (0, 0, -1) and distance 5 give the
// target (0, 0, -3).
Vector3 targetOf(const Vector3& eye, const Vector3& direction, float distance) {
    return {eye.x + direction.x * distance, eye.y + direction.y * distance,
            eye.z + direction.z * distance};
}

} // namespace

Viw_NumericForm* Viw_NumericFormLoaded() {
    return loadedForm.data();
}

// Builds the form only when none is open; otherwise the existing one is shown again with its work
// values untouched.
Viw_NumericForm* Viw_ShowNumericForm(CommonHost* main) {
    if (!loadedForm) {
        loadedForm = new Viw_NumericForm(main);
        main->addToolWindow(loadedForm, [] { return CameraDialogKind == 1; });
    }
    showActive(loadedForm);
    return loadedForm;
}

Viw_NumericForm::Viw_NumericForm(CommonHost* main)
    : QWidget(main->hostWidget(), Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                      Qt::MSWindowsFixedSizeDialogHint),
      main_(main) {
    setObjectName(QStringLiteral("Viw_NumericForm"));
    setWindowTitle(QStringLiteral("視点数値設定"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("視点名"), this), 0, 0);
    viewNameCombo_ = new QComboBox(this);
    viewNameCombo_->setObjectName(QStringLiteral("ViewNameCombo"));
    grid->addWidget(viewNameCombo_, 0, 1, 1, 3);
    static const char* const kRows[] = {"視点", "注視点"};
    static const char* const kAxes[] = {"Ｘ", "Ｙ", "Ｚ"};
    // The box order is relied on by writeBoxes and readBoxes: 0 to 2 eye, 3 to 5 target, 6 field
    // of view, 7 bank. The grid loop finds a box as r * 3 + a, so target Z, with r = 1 and a = 2,
    // is box 5 in grid row 4.
    for (int i = 0; i < 8; ++i) {
        viewDataText_[i] = new QLineEdit(this);
        viewDataText_[i]->setObjectName(QStringLiteral("ViewDataText"));
        viewDataText_[i]->setProperty("Index", i);
        viewDataText_[i]->setAlignment(Qt::AlignRight);
    }
    for (int r = 0; r < 2; ++r) {
        grid->addWidget(new QLabel(QString::fromUtf8(kRows[r]), this), 1 + r * 2, 0);
        for (int a = 0; a < 3; ++a) {
            grid->addWidget(new QLabel(QString::fromUtf8(kAxes[a]), this), 1 + r * 2, 1 + a);
            grid->addWidget(viewDataText_[r * 3 + a], 2 + r * 2, 1 + a);
        }
    }
    grid->addWidget(new QLabel(QStringLiteral("画角"), this), 5, 0);
    grid->addWidget(viewDataText_[6], 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("傾き"), this), 5, 2);
    grid->addWidget(viewDataText_[7], 5, 3);
    const ViewDialogButtons buttons = addViewDialogButtons(this, grid, 6, "RegisterCmd");
    okCmd_ = buttons.ok;
    previewCmd_ = buttons.preview;
    cancelCmd_ = buttons.cancel;
    registerCmd_ = buttons.store;
    deleteCmd_ = buttons.remove;
    cameraModeCheck_ = buttons.cameraMode;

    auto* filter = new BoxCommitFilter(this, okCmd_, [this](QLineEdit*) {
        readBoxes();
        okCmd_->setDefault(true);
    });
    for (QLineEdit* box : viewDataText_)
        box->installEventFilter(filter);
    // activated reports only the user's choices, not setCurrentIndex, which is why fillCombo calls
    // the handler itself.
    connect(viewNameCombo_, &QComboBox::activated, this, &Viw_NumericForm::ViewNameCombo_Click);
    connect(okCmd_, &QPushButton::clicked, this, &Viw_NumericForm::OKCmd_Click);
    connect(previewCmd_, &QPushButton::clicked, this, &Viw_NumericForm::PreviewCmd_Click);
    connect(cancelCmd_, &QPushButton::clicked, this, &Viw_NumericForm::CancelCmd_Click);
    connect(registerCmd_, &QPushButton::clicked, this, &Viw_NumericForm::RegisterCmd_Click);
    connect(deleteCmd_, &QPushButton::clicked, this, &Viw_NumericForm::DeleteCmd_Click);

    // Loading.
    Qvb_SetTopMost(this, true);
    // Centre and zoom must be read before the orthogonal views are changed below; finish hands
    // them to endViewDialogState.
    Qvi_GetTheCenter(&savedCentre);
    Qvi_GetUnitFactor(&savedZoom);
    Qvi_ViewWholeOrthogonal(1);
    Qvb_RedrawOrthoViews();
    // Needs the boxes and deleteCmd_ in place, as it runs ViewNameCombo_Click(0). That call only
    // reads the camera, so savedView, taken next, is still the view at opening.
    fillCombo();
    savedView = currentCamera();
    workEye = savedView.eye;
    workDirection = savedView.direction;
    workFovy = savedView.fieldOfView;
    workBank = savedView.bank;
    workDistance = savedView.distance;
    workTarget = targetOf(workEye, workDirection, workDistance);
    writeBoxes();
    deleteCmd_->setEnabled(false);
    registerCmd_->setEnabled(CurrentLayerPart < 1);
    viewNameCombo_->setEnabled(CurrentLayerPart < 1);
}

Viw_NumericForm::~Viw_NumericForm() = default;

void Viw_NumericForm::fillCombo() {
    fillViewDialogCombo(viewNameCombo_);
    viewNameCombo_->setCurrentIndex(0);
    ViewNameCombo_Click(0);
}

// Keeps the gaze as a target point and leaves workDirection and the boxes alone; deriveView
// computes the direction again, and writeBoxes has to be called to show the values.
void Viw_NumericForm::setViewData(float& camerax, float& cameray, float& cameraz, float& dirx,
                                  float& diry, float& dirz, float& fovy1, float& bank1,
                                  float& dist1) {
    workEye = {camerax, cameray, cameraz};
    workTarget = targetOf(workEye, {dirx, diry, dirz}, dist1);
    workFovy = fovy1;
    workBank = bank1;
    workDistance = dist1;
}

void Viw_NumericForm::getViewData(float& camerax, float& cameray, float& cameraz, float& dirx,
                                  float& diry, float& dirz, float& fovy1, float& bank1,
                                  float& dist1) const {
    camerax = workEye.x;
    cameray = workEye.y;
    cameraz = workEye.z;
    // Dividing by the distance undoes targetOf, and 1 stands in for a distance of zero to avoid a
    // division by zero. The result has length one only if workDistance fits the present eye and
    // target, so deriveView must run after the boxes are read.
    const float d = workDistance > 0 ? workDistance : 1;
    dirx = (workTarget.x - workEye.x) / d;
    diry = (workTarget.y - workEye.y) / d;
    dirz = (workTarget.z - workEye.z) / d;
    fovy1 = workFovy;
    bank1 = workBank;
    dist1 = workDistance;
}

void Viw_NumericForm::writeBoxes() {
    const float values[6] = {workEye.x,    workEye.y,    workEye.z,
                             workTarget.x, workTarget.y, workTarget.z};
    for (int i = 0; i < 6; ++i)
        viewDataText_[i]->setText(formatNumber(values[i], LengthFormat));
    viewDataText_[6]->setText(formatNumber(workFovy, kAngleShown));
    viewDataText_[7]->setText(formatNumber(workBank, kAngleShown));
}

void Viw_NumericForm::readBoxes() {
    float* targets[6] = {&workEye.x,    &workEye.y,    &workEye.z,
                         &workTarget.x, &workTarget.y, &workTarget.z};
    for (int i = 0; i < 6; ++i)
        *targets[i] =
            Qvb_CheckSingleText(viewDataText_[i], *targets[i], -1e10f, 1e10f, LengthFormat);
    // The upper limit of 179 degrees stays below 180, where a perspective view has no finite
    // width.
    workFovy = Qvb_CheckSingleText(viewDataText_[6], workFovy, 1, 179, kAngleFormat);
    workBank = Qvb_CheckSingleText(viewDataText_[7], workBank, -90, 90, kAngleFormat);
}

// With eye (1, 1, 0) and target (4, 5, 0), d is (3, 4, 0) and the distance 5. The negated test
// also refuses a distance that is not a number. On refusal workDirection and workDistance keep
// their former values, though eye and target may already hold what was typed.
bool Viw_NumericForm::deriveView() {
    const Vector3 d{workTarget.x - workEye.x, workTarget.y - workEye.y, workTarget.z - workEye.z};
    const float distance = length(d);
    if (!(distance > 0)) {
        // No direction: camera and boxes stay as they are.
        Viw_ReportEyeOnTarget();
        return false;
    }
    // Stored at full length, not scaled to one, so it must not be passed to targetOf together with
    // workDistance.
    workDirection = d;
    workDistance = distance;
    return true;
}

// Choosing a registered entry puts it on the camera at once, without Preview. Entry 0 shows
// whatever the camera holds now, which after such a choice is not the view at opening, and it
// cannot be deleted.
void Viw_NumericForm::ViewNameCombo_Click(int index) {
    if (index < 0)
        return;
    SavedView v;
    if (index > 0) {
        Qvi_GetView(1, viewNameCombo_->itemData(index).toInt(), &v.eye, &v.direction,
                    &v.fieldOfView, &v.bank, &v.distance, nullptr);
        setCurrentCamera(v);
        Qvb_RedrawViews();
        deleteCmd_->setEnabled(true);
    } else {
        v = currentCamera();
        deleteCmd_->setEnabled(false);
    }
    workEye = v.eye;
    workDirection = v.direction;
    workFovy = v.fieldOfView;
    workBank = v.bank;
    workDistance = v.distance;
    workTarget = targetOf(workEye, workDirection, workDistance);
    writeBoxes();
}

// The boxes are read first because a button can be pressed before the last edit was committed.
// Nothing reaches the camera when the view is refused.
bool Viw_NumericForm::setDerivedView() {
    readBoxes();
    if (!deriveView())
        return false;
    Qvi_SetView(0, 0, &workEye, &workDirection, &workFovy, &workBank, &workDistance, nullptr);
    return true;
}

void Viw_NumericForm::PreviewCmd_Click() {
    if (!setDerivedView())
        return;
    Qvi_ViewWholeOrthogonal(1);
    Qvb_RedrawViews();
}

// A refused view leaves the dialog open, so the user can correct the boxes.
void Viw_NumericForm::OKCmd_Click() {
    if (setDerivedView())
        finish(true);
}

void Viw_NumericForm::CancelCmd_Click() {
    // Takes back views set by Preview or by choosing an entry, since both act on the real camera.
    setCurrentCamera(savedView);
    finish(false);
}

void Viw_NumericForm::finish(bool ok) {
    // Set first, so that a close event arriving from here on is accepted instead of cancelling a
    // second time.
    closing_ = true;
    endViewDialogState(this, "ViewEasySetMenu", savedCentre, savedZoom, ok, UiMode::Viewing);
    // Cleared at once because deleteLater keeps the object alive until the event loop runs again;
    // until then Viw_NumericFormLoaded must not return it. Immediate deletion would destroy the
    // form inside its own button's slot.
    loadedForm = nullptr;
    deleteLater();
}

void Viw_NumericForm::RegisterCmd_Click() {
    // deriveView makes workDistance fit the typed points, which getViewData relies on when the
    // view is stored. The camera is not touched.
    readBoxes();
    if (!deriveView())
        return;
    // The list comes again with the current view's entry chosen, but the boxes keep what was
    // typed: the following OK or Preview sets it.
    registerFromViewDialog(viewNameCombo_, [this](int) { deleteCmd_->setEnabled(false); });
}

// Unlike registering, this passes the index on to ViewNameCombo_Click, so the boxes are filled
// again from the entry then chosen.
void Viw_NumericForm::DeleteCmd_Click() {
    deleteViewDialogEntry(viewNameCombo_, [this](int i) { ViewNameCombo_Click(i); });
}

void Viw_NumericForm::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // The event is refused because finish takes care of the form's end through deleteLater; the
    // close box thus restores the camera as Cancel does.
    event->ignore();
    CancelCmd_Click();
}
