/*
 * Names and applies entries of the view table through modal dialogs, addressing the table by row
 * and index through the Qvi_ calls. Row 1 holds the registered viewpoints, while a recorded walk
 * uses the row RecordingLead. The name dialog takes its view from the viewpoint dialog that
 * CameraDialogKind reports, or from the camera if that dialog is not loaded, and stores it under
 * the typed name. The selection dialog moves the camera while the user browses, so it saves the
 * camera on opening and puts it back on Cancel. Lev_FrameDialog(true) and Lev_FrameDialog(false)
 * must stay paired around a dialog.
 */
#include "walk/viwnameforms.h"

#include "common/commonhost.h"
#include "common/dialogbuttons.h"
#include "common/mainstate.h"
#include "common/redraw.h"
#include "common/tooltipform.h"
#include "common/viewmenus.h"
#include "parts/levwindowform.h"
#include "settings/enginetext.h"
#include "walk/cameracontrol.h"
#include "walk/viewnames.h"
#include "walk/viweasyform.h"
#include "walk/viwnumericform.h"
#include "walk/walkform.h"
#include "walk/walkhost.h"
#include "walk/walkstate.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Reserved name for the camera's present view: nameChanged and NewCmd_Click refuse to add an entry
// under it, and showEvent locks overwriting when the dialog opens with it.
const QString kCurrentViewName = QStringLiteral("現在の視点");
// Fixed tool windows: a title and a close box, neither minimise nor maximise, and a fixed size
// (their layouts), so that a window manager offers neither maximising nor resizing them.
constexpr Qt::WindowFlags kToolDialog = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowCloseButtonHint |
                                        Qt::MSWindowsFixedSizeDialogHint;

// The open viewpoint dialog by CameraDialogKind (1 coordinates, 2 angles), null for none.
QWidget* openViewDialog() {
    if (CameraDialogKind == 1)
        return Viw_NumericFormLoaded();
    if (CameraDialogKind == 2)
        return Viw_EasyFormLoaded();
    return nullptr;
}

// The kind alone is not enough: the matching form must also be loaded, since it is dereferenced
// here. Callers take null as no list to update or choose from.
QComboBox* openViewDialogCombo() {
    if (CameraDialogKind == 1 && Viw_NumericFormLoaded())
        return Viw_NumericFormLoaded()->viewNameCombo();
    if (CameraDialogKind == 2 && Viw_EasyFormLoaded())
        return Viw_EasyFormLoaded()->viewNameCombo();
    return nullptr;
}

void rebuildViewLists() {
    Mai_ViewPointToMenu();
    Viw_SetViewNameCombo();
}

} // namespace

// Walks row 1 from its top entry until the table returns a negative index; entry receives each
// name on the way. The comparison is case-sensitive, and among duplicate names the first in table
// order wins, so an overwrite by name reaches only that one.
int32_t Viw_FindViewByName(const QString& name) {
    EngineString entry;
    for (int32_t index = Qvi_GetViewNameTop(1, entry.ref()); index >= 0;
         index = Qvi_GetViewNameNext(1, entry.ref()))
        if (entry.text() == name)
            return index;
    return -1;
}

// ---- Viewpoint name dialog
// ------------------------------------------------------------------------

Viw_NameForm::Viw_NameForm(const QString& name, QWidget* parent) : QDialog(parent, kToolDialog) {
    setObjectName(QStringLiteral("Viw_NameForm"));
    setWindowTitle(QStringLiteral("視点登録"));
    setModal(true);
    auto* layout = new QGridLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(QStringLiteral("視点名を入力してください"), this), 0, 0, 1, 3);
    // The starting text goes in before textChanged is connected, so nameChanged does not run for
    // it; showEvent sets the buttons for that first text instead.
    nameText_ = new QLineEdit(name, this);
    nameText_->setObjectName(QStringLiteral("NameText"));
    layout->addWidget(nameText_, 1, 0, 1, 3);
    newCmd_ = commandButton(this, "NewCmd", QStringLiteral("追加"));
    newCmd_->setEnabled(false);
    overwriteCmd_ = commandButton(this, "OverwriteCmd", QStringLiteral("上書き"));
    cancelCmd_ = commandButton(this, "CancelCmd", QStringLiteral("ｷｬﾝｾﾙ"));
    layout->addWidget(newCmd_, 2, 0);
    layout->addWidget(overwriteCmd_, 2, 1);
    layout->addWidget(cancelCmd_, 2, 2);
    connect(nameText_, &QLineEdit::textChanged, this, &Viw_NameForm::nameChanged);
    connect(newCmd_, &QPushButton::clicked, this, &Viw_NameForm::NewCmd_Click);
    connect(overwriteCmd_, &QPushButton::clicked, this, &Viw_NameForm::OverwriteCmd_Click);
    connect(cancelCmd_, &QPushButton::clicked, this, &QDialog::reject);
    // The constructor turns the frame state on and lowers the open viewpoint dialog, and done()
    // undoes both. A form once built must therefore be ended through accept or reject, or that
    // state stays on.
    Lev_FrameDialog(true);
    if (QWidget* dialog = openViewDialog())
        Qvb_SetTopMost(dialog, false);
}

// Opened without a viewpoint dialog, the form starts locked with both buttons off until something
// is typed. Opened from one with the name of a chosen entry, it offers Overwrite at once.
void Viw_NameForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activation decides whether a new name may overwrite the dialog's selected viewpoint.
    if (nameText_->text() != kCurrentViewName && openViewDialog()) {
        overwriteLocked = 0;
        overwriteCmd_->setEnabled(true);
    } else {
        overwriteLocked = -1;
        newCmd_->setEnabled(false);
        overwriteCmd_->setEnabled(false);
    }
}

// Sorts the text into three cases at each edit. With "A" registered, typing "A" allows only
// Overwrite; typing an unknown "B" allows Add, and also Overwrite while overwriteLocked is 0; an
// empty box allows neither.
void Viw_NameForm::nameChanged() {
    const QString text = nameText_->text();
    if (text.isEmpty()) {
        overwriteCmd_->setEnabled(false);
        newCmd_->setEnabled(false);
        newCmd_->setDefault(false);
    } else if (Viw_FindViewByName(text) >= 0) {
        overwriteCmd_->setEnabled(true);
        newCmd_->setEnabled(false);
        newCmd_->setDefault(false);
    } else {
        overwriteCmd_->setEnabled(!overwriteLocked);
        // The reserved name reaches this branch when no entry bears it, and it must not become
        // one.
        const bool canAdd = text != kCurrentViewName;
        newCmd_->setEnabled(canAdd);
        newCmd_->setDefault(canAdd);
    }
}

// The angle dialog needs Qvi_SetView2 because it gives elevation and direction angles around a
// target, while the other two sources give an eye point and a direction vector. The coordinate
// dialog hands over its working values, so a view can be stored without first being put on the
// camera. The entry at index must already exist.
void Viw_NameForm::storeView(int32_t index) {
    EngineString name(nameText_->text());
    if (CameraDialogKind == 1 && Viw_NumericFormLoaded()) {
        SavedView v;
        Viw_NumericFormLoaded()->getViewData(v.eye.x, v.eye.y, v.eye.z, v.direction.x,
                                             v.direction.y, v.direction.z, v.fieldOfView, v.bank,
                                             v.distance);
        Qvi_SetView(1, index, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance,
                    name.ref());
    } else if (CameraDialogKind == 2 && Viw_EasyFormLoaded()) {
        ViewAngles a;
        Viw_EasyFormLoaded()->getViewData(a.elevation, a.direction, a.target.x, a.target.y,
                                          a.target.z, a.fieldOfView, a.bank, a.distance);
        Qvi_SetView2(1, index, &a.elevation, &a.direction, &a.target, &a.fieldOfView, &a.bank,
                     &a.distance, name.ref());
    } else {
        const SavedView v = currentCamera();
        Qvi_SetView(1, index, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance,
                    name.ref());
    }
}

void Viw_NameForm::NewCmd_Click() {
    const QString text = nameText_->text();
    if (text.isEmpty() || text == kCurrentViewName)
        return;
    // A negative index means that no entry was created; the dialog then stays open and the scene
    // is not marked as modified.
    const int32_t index = Qvi_CreateView(1);
    if (index < 0)
        return;
    storeView(index);
    // The table index travels as item data because it can differ from the position in the combo;
    // the viewpoint dialog later loads the view by that data.
    if (QComboBox* combo = openViewDialogCombo())
        combo->addItem(text, index);
    accept();
    rebuildViewLists();
    SceneModified = 1;
}

// A name match takes priority over the selection. Suppose entry 4, "A", is selected and "B" is
// typed: if entry 2 bears "B", entry 2 is overwritten; if no entry does, entry 4 receives both the
// view and the new name, and so is renamed.
void Viw_NameForm::OverwriteCmd_Click() {
    targetIndex = Viw_FindViewByName(nameText_->text());
    if (targetIndex < 0) {
        QComboBox* combo = openViewDialogCombo();
        // Position 0 of the combo is the current view, which has no table entry, and -1 means no
        // selection; the test for less than 1 refuses both.
        if (overwriteLocked || !combo || combo->currentIndex() < 1)
            return;
        targetIndex = combo->currentData().toInt();
    }
    storeView(targetIndex);
    accept();
    SceneModified = 1;
}

// accept, reject and the close box, which QDialog turns into a reject, all end here, so the
// constructor's frame state and topmost change are undone whatever the outcome.
void Viw_NameForm::done(int result) {
    Lev_FrameDialog(false);
    if (QWidget* dialog = openViewDialog())
        Qvb_SetTopMost(dialog, true);
    QDialog::done(result);
}

// ---- Other-view dialog --------------------------------------------------------------------------

Viw_OtherForm::Viw_OtherForm(const QString& caption, QWidget* parent)
    : QDialog(parent, kToolDialog) {
    setObjectName(QStringLiteral("Viw_OtherForm"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("その他の視点") : caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ViewNameList"));
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Taken before the row selection at the end of the constructor, which can already move the
    // camera; taken later, Cancel would return to the wrong view.
    const SavedView v = currentCamera();
    savedView_ = {{v.eye.x, v.eye.y, v.eye.z},
                  {v.direction.x, v.direction.y, v.direction.z},
                  v.fieldOfView,
                  v.bank,
                  v.distance};
    EngineString name;
    for (int32_t index = Qvi_GetViewNameTop(1, name.ref()); index >= 0;
         index = Qvi_GetViewNameNext(1, name.ref())) {
        auto* entry = new QListWidgetItem(name.text(), list_);
        entry->setData(Qt::UserRole, index);
    }
    // Counted before the fixed entries go in, since afterwards the count would be above zero in
    // any case.
    const bool anyRegistered = list_->count() > 0;
    static const char* const kFixed[] = {"保存時の視点", "真上から",    "正面から20°",
                                         "左側から20°",  "右側から20°", "斜め左から45°",
                                         "斜め右から45°"};
    // The sign of the item data tells the two kinds apart: registered entries carry their table
    // index from 0 up, fixed entries -1 to -7. The offset of one keeps the first fixed entry, k =
    // 0, from colliding with table index 0.
    for (int k = 0; k < 7; ++k) {
        auto* entry = new QListWidgetItem(QString::fromUtf8(kFixed[k]), list_);
        entry->setData(Qt::UserRole, -(k + 1));
    }
    // A click applies its entry's view, also the current entry's again; a choice by the keys
    // (arrows, Home, End) applies it as a click does.
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ViewNameList_Click(list_->row(item)); });
    // Connected after the list is filled, so that filling it applies no view. Row -1 means no
    // current item and is skipped.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ViewNameList_Click(row);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OKCmd_Click(); });
    connect(ok, &QPushButton::clicked, this, &Viw_OtherForm::OKCmd_Click);
    connect(cancel, &QPushButton::clicked, this, &Viw_OtherForm::CancelCmd_Click);
    // Selecting row 0 emits currentRowChanged, so the camera jumps to the first registered
    // viewpoint as the dialog is built. Without registered viewpoints the constructor leaves the
    // camera alone.
    if (anyRegistered)
        list_->setCurrentRow(0);
}

// For a row that is not yet current, setCurrentRow emits currentRowChanged and enters this method
// once more. The nested call finds the row already current, so the recursion ends there and the
// same view is merely applied twice. A row outside the list has no item and is ignored.
void Viw_OtherForm::ViewNameList_Click(int row) {
    QListWidgetItem* entry = list_->item(row);
    if (!entry)
        return;
    list_->setCurrentRow(row);
    const int32_t data = entry->data(Qt::UserRole).toInt();
    // Negating the data gives back the fixed view's number: the second fixed entry holds -2 and
    // asks for view 2.
    if (data < 0) {
        Mai_FixedViewChange(-data);
    } else {
        SavedView v;
        Qvi_GetView(1, data, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
        setCurrentCamera(v);
    }
    Qvb_RedrawViewGroup(3);
    Qvb_RedrawCameraMarks();
}

// Only brings the main list into line with the choice, since ViewNameList_Click has already moved
// the camera. The dialog is accepted even when there is no entry, no walk host or no match.
void Viw_OtherForm::OKCmd_Click() {
    QListWidgetItem* entry = list_->currentItem();
    WalkHost* walk = walkHost();
    if (entry && walk && walk->viewNameCombo()) {
        QComboBox* combo = walk->viewNameCombo();
        const int32_t data = entry->data(Qt::UserRole).toInt();
        // Entry k of the main list is fixed view k; registered viewpoints follow by their index.
        int target = -1;
        if (data < 0) {
            target = -data;
        } else {
            // Positions 1 to 7 belong to the fixed views, so data -3 gives position 3 directly,
            // while data 5 is looked up from position 8 on. Without a match target stays -1 and
            // the selection is left as it was.
            for (int i = 8; i < combo->count() && target < 0; ++i)
                if (combo->itemData(i).toInt() == data)
                    target = i;
        }
        if (target >= 0 && target < combo->count())
            combo->setCurrentIndex(target);
    }
    accept();
}

void Viw_OtherForm::CancelCmd_Click() {
    reject();
}

// The view is rebuilt field by field because savedView_ holds plain float arrays, not a SavedView.
// The same redraws as after a click make the restored camera visible.
void Viw_OtherForm::reject() {
    SavedView v;
    v.eye = {savedView_.eye[0], savedView_.eye[1], savedView_.eye[2]};
    v.direction = {savedView_.direction[0], savedView_.direction[1], savedView_.direction[2]};
    v.fieldOfView = savedView_.fieldOfView;
    v.bank = savedView_.bank;
    v.distance = savedView_.distance;
    setCurrentCamera(v);
    Qvb_RedrawViewGroup(3);
    Qvb_RedrawCameraMarks();
    QDialog::reject();
}

void Viw_OtherForm::closeEvent(QCloseEvent* event) {
    // The close box keeps the view last clicked and leaves the main list alone.
    event->accept();
    // The qualified call bypasses this class's reject(), which would restore the camera.
    // QDialog::closeEvent is not used for the same reason: it calls the virtual reject().
    QDialog::reject();
}

void showViewOtherForm(QWidget* parent, const QString& caption) {
    Viw_OtherForm form(caption, parent);
    Lev_FrameDialog(true);
    form.exec();
    Lev_FrameDialog(false);
}

// ---- Walk name dialog
// ----------------------------------------------------------------------------

Viw_WalkNameForm::Viw_WalkNameForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Viw_WalkNameForm"));
    setWindowTitle(QStringLiteral("導線名称"));
    setModal(true);
    auto* layout = new QGridLayout(this);
    nameText_ = new QLineEdit(this);
    nameText_->setObjectName(QStringLiteral("NameText"));
    layout->addWidget(nameText_, 0, 0, 1, 2);
    registerCmd_ = new QPushButton(QStringLiteral("登録"), this);
    registerCmd_->setObjectName(QStringLiteral("RegisterCmd"));
    registerCmd_->setEnabled(false);
    QPushButton* cancel = commandButton(this, "CancelCmd", QStringLiteral("ｷｬﾝｾﾙ"));
    layout->addWidget(registerCmd_, 1, 0);
    layout->addWidget(cancel, 1, 1);
    // Register is the default button only while there is text, so Enter cannot register an empty
    // name.
    connect(nameText_, &QLineEdit::textChanged, this, [this](const QString& text) {
        registerCmd_->setEnabled(!text.isEmpty());
        registerCmd_->setDefault(!text.isEmpty());
    });
    connect(registerCmd_, &QPushButton::clicked, this, &Viw_WalkNameForm::RegisterCmd_Click);
    connect(cancel, &QPushButton::clicked, this, &Viw_WalkNameForm::CancelCmd_Click);
    // Named is the assumed outcome: RegisterCmd_Click leaves -1 in place and only CancelCmd_Click
    // changes it to 0.
    walkNamed = -1;
}

// Reads entry 0 of the walk's row and writes the same values back together with the name, because
// Qvi_SetView takes the name along with a whole view.
void Viw_WalkNameForm::RegisterCmd_Click() {
    if (nameText_->text().isEmpty())
        return;
    SavedView v;
    Qvi_GetView(RecordingLead, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance,
                nullptr);
    EngineString name(nameText_->text());
    Qvi_SetView(RecordingLead, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance,
                name.ref());
    // The recorded walk is kept: it is saved with the scene.
    SceneModified = 1;
    accept();
}

void Viw_WalkNameForm::CancelCmd_Click() {
    walkNamed = 0;
    Qvi_DeleteLead(RecordingLead);
    // The row is gone: a sample of a tick still on its way must not write to it.
    RecordingLead = -1;
    // The base version is called directly, as this class's reject() leads back here and would
    // recurse without end.
    QDialog::reject();
}

void Viw_WalkNameForm::reject() {
    // Escape and the close box cancel as the button does.
    CancelCmd_Click();
}

void showViewWalkNameForm(int16_t& named) {
    named = 0;
    WalkHost* walk = walkHost();
    Viw_WalkForm* panel = walk ? walk->walkForm() : nullptr;
    const bool panelOnTop = panel && commonHost()->itemChecked("WalkThroughPanel");
    if (panelOnTop)
        Qvb_SetTopMost(panel, false);
    Viw_WalkNameForm form(mainWindowWidget());
    Lev_FrameDialog(true);
    form.exec();
    Lev_FrameDialog(false);
    named = form.walkNamed;
    // The panel is asked for again because it may have gone while exec ran its event loop.
    // panelOnTop already implies that walk is not null.
    if (panelOnTop && walk->walkForm())
        Qvb_SetTopMost(walk->walkForm(), true);
}
