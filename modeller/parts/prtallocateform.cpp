/*
 * Edits the selected part's placement through the shared SelectionState record. Prt_SetData fills
 * the boxes from the record, Prt_GetData checks the boxes back into it, and Preview, OK and the
 * cancel paths hand it to the engine with Mdl_WriteSelection. Preview can also change wall
 * openings, so the openings are saved when the dialog loads and either dropped by OK or put back
 * by a cancel. Closing runs through finish for the buttons and through closeEvent for the window
 * frame, with closingByCode_ telling the two apart. The lock, display and layer-list switches
 * bypass the record and act on the part at once.
 */
#include "prtallocateform.h"

#include "cp932field.h"
#include "levwindowform.h"
#include "partshost.h"
#include "parttree.h"

#include "common/commonhost.h"
#include "common/dialogbuttons.h"
#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "common/tooltipform.h"
#include "layerlist.h"
#include "shapes/dragselection.h"
#include "shapes/selection.h"
#include "shapes/wallfit.h"

#include "vendra.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The pointer clears itself when the dialog is deleted. finish and closeEvent also clear it by
// hand, because deletion on close comes later and current() must not return a dialog that is
// already closing.
QPointer<Prt_AllocateForm>& openForm() {
    static QPointer<Prt_AllocateForm> form;
    return form;
}

const QString kRotationFormat = QStringLiteral("####0.00");

// The part's extent per axis in its own frame, before its placement.
Vector3 partExtent(int32_t part) {
    Vector3 low{}, high{};
    Qvi_GetPartsBoundary(part, 2, &low);
    Qvi_GetPartsBoundary(part, 3, &high);
    return {high.x - low.x, high.y - low.y, high.z - low.z};
}

QLineEdit* numberBox(QWidget* parent, const QString& name, int index) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(index));
    box->setAlignment(Qt::AlignRight);
    return box;
}

} // namespace

Prt_AllocateForm::Prt_AllocateForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Prt_AllocateForm"));
    setWindowTitle(QStringLiteral("パーツの配置"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("パーツ名"), this);
    nameLabel->setObjectName(QStringLiteral("NameLabel"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("NameText"));
    // The limit counts CP932 bytes, so 30 bytes hold fifteen two-byte characters.
    limitToCp932Bytes(name_, 30);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name_);
    layout->addLayout(nameRow);

    auto* grid = new QGridLayout;
    const char* locateCaptions[] = {"Ｘ", "Ｙ", "Ｚ"};
    const char* rotateCaptions[] = {"ＲＸ", "ＲＹ", "ＲＺ"};
    const char* sizeCaptions[] = {"幅", "奥行", "高さ"};
    for (int i = 0; i < 3; ++i) {
        locate_[i] = numberBox(this, QStringLiteral("LocateText"), i);
        rotate_[i] = numberBox(this, QStringLiteral("RotateText"), i);
        size_[i] = numberBox(this, QStringLiteral("SizeText"), i);
        grid->addWidget(new QLabel(QString::fromUtf8(locateCaptions[i]), this), i, 0);
        grid->addWidget(locate_[i], i, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(rotateCaptions[i]), this), i, 2);
        grid->addWidget(rotate_[i], i, 3);
        grid->addWidget(new QLabel(QString::fromUtf8(sizeCaptions[i]), this), i, 4);
        grid->addWidget(size_[i], i, 5);
    }
    layout->addLayout(grid);

    auto check = [this, layout](const char* objectName, const QString& caption) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(objectName));
        layout->addWidget(box);
        return box;
    };
    lock_ = check("LockCheck", QStringLiteral("ロック"));
    disp_ = check("DispCheck", QStringLiteral("表示"));
    layerDisp_ = check("LayerDispCheck", QStringLiteral("階層選択リストに表示"));
    sizeChange_ = check("SizeChangeCheck", QString());
    // The load itself sets the three part switches; they appear once it has.
    for (QCheckBox* box : {lock_, disp_, layerDisp_})
        box->setVisible(false);

    FormButtonRow buttons(this, layout);
    ok_ = buttons.add("OKCmd", QStringLiteral("ＯＫ"), true);
    preview_ = buttons.add("PreviewCmd", QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    restore_ = buttons.add("RestoreCmd", QStringLiteral("元に戻す"));
    cancel_ = buttons.add("CancelCmd", QStringLiteral("ｷｬﾝｾﾙ"));
    wizard_ = buttons.add("WizardCmd", QStringLiteral("ｳｨｻﾞｰﾄﾞ"));
    restore_->setEnabled(false);

    connect(ok_, &QPushButton::clicked, this, &Prt_AllocateForm::OKCmd_Click);
    connect(preview_, &QPushButton::clicked, this, &Prt_AllocateForm::PreviewCmd_Click);
    connect(restore_, &QPushButton::clicked, this, &Prt_AllocateForm::RestoreCmd_Click);
    connect(cancel_, &QPushButton::clicked, this, &Prt_AllocateForm::CancelCmd_Click);
    connect(wizard_, &QPushButton::clicked, this, &Prt_AllocateForm::WizardCmd_Click);
    // The signal is clicked and not toggled, so setChecked from code does not run switchClicked;
    // load has to call it by hand for the size switch.
    for (QCheckBox* box : {lock_, disp_, layerDisp_, sizeChange_})
        connect(box, &QCheckBox::clicked, this, [this, box] { switchClicked(box); });

    // textChanged also fires when code fills a box. Whoever calls Prt_SetData and wants Restore
    // greyed must disable the button afterwards, as load and RestoreCmd_Click do.
    auto enableRestore = [this] { restore_->setEnabled(true); };
    connect(name_, &QLineEdit::textChanged, this, enableRestore);
    for (int i = 0; i < 3; ++i)
        for (QLineEdit* box : {locate_[i], rotate_[i], size_[i]}) {
            connect(box, &QLineEdit::textChanged, this, enableRestore);
            box->installEventFilter(this);
        }
    load();
}

Prt_AllocateForm::~Prt_AllocateForm() = default;

Prt_AllocateForm* Prt_AllocateForm::current() {
    return openForm();
}

// Runs once at the end of the constructor. While loaded_ is false, a box losing focus is not read
// back and the three part switches do nothing.
void Prt_AllocateForm::load() {
    loaded_ = false;
    Qvb_SetTopMost(this, true);
    // The record has to be read from the engine before Prt_SetData shows it; it is also what
    // Restore and Cancel go back to.
    Mdl_ReadSelection();
    Prt_SetData();
    sizeChange_->setChecked(SizeDragEnabled != 0);
    switchClicked(sizeChange_);
    // Saved before a Preview can cut a wall, so that Cancel can put back the openings as they were
    // when the dialog opened.
    Mdl_BackupWallOpenings();
    PartDialogKind = 1;
    wizardId_ = Qvi_GetWizardID(SelectionState.parts);
    wizard_->setEnabled(wizardId_ > 0);
    restore_->setEnabled(false);
    lock_->setChecked(Prt_GetLock() == 1);
    disp_->setChecked(Prt_GetDisp() == 1);
    layerDisp_->setChecked(Prt_GetLayerDispSW() == 1);
    sizeChange_->setEnabled(!lock_->isChecked());
    sizeChange_->setText(QStringLiteral("ﾏｳｽﾄﾞﾗｯｸﾞでｻｲｽﾞと傾きの変更を可能にする"));
    for (QCheckBox* box : {lock_, disp_, layerDisp_})
        box->setVisible(true);
    loaded_ = true;
}

// A size is shown as scale factor times extent: a part 200 wide at factor 2 shows 400. An empty
// part has extent 0 and shows 0 whatever its factor.
void Prt_AllocateForm::Prt_SetData() {
    SelectionStateRecord& s = SelectionState;
    name_->setText(s.name);
    Vector3 extent = partExtent(s.parts);
    for (int i = 0; i < 3; ++i) {
        locate_[i]->setText(formatNumber(component(s.location, i), LengthFormat));
        rotate_[i]->setText(formatNumber(component(s.rotation, i), kRotationFormat));
        size_[i]->setText(formatNumber(component(s.size, i) * component(extent, i), LengthFormat));
    }
}

// Each box is checked against its range with the record's present value at hand. Sizes are turned
// back into factors: 400 typed for an extent of 200 stores 2.
void Prt_AllocateForm::Prt_GetData() {
    SelectionStateRecord& s = SelectionState;
    s.name = name_->text();
    for (int i = 0; i < 3; ++i)
        component(s.location, i) =
            Qvb_CheckSingleText(locate_[i], component(s.location, i), -1e10f, 1e10f, LengthFormat);
    for (int i = 0; i < 3; ++i)
        component(s.rotation, i) = Qvb_CheckSingleText(rotate_[i], component(s.rotation, i), -1e10f,
                                                       1e10f, kRotationFormat);
    Vector3 extent = partExtent(s.parts);
    for (int i = 0; i < 3; ++i) {
        float& e = component(extent, i);
        // An axis without extent would divide by zero. With 1 in its place the typed length itself
        // becomes the factor, and the lower limit LengthStep keeps the factor above zero.
        if (e == 0)
            e = 1;
        float& factor = component(s.size, i);
        factor = Qvb_CheckSingleText(size_[i], factor * e, LengthStep, 1e10f, LengthFormat) / e;
    }
}

// Enter reads all boxes and is swallowed here, so it does not travel on to QDialog and press the
// default button. Leaving a box reads them too, except while loading or closing: a late focus
// change would put typed text over the record that Cancel has just restored.
bool Prt_AllocateForm::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Prt_GetData();
            if (std::find(rotate_.begin(), rotate_.end(), box) != rotate_.end())
                restore_->setEnabled(true);
            return true;
        }
    } else if (box && event->type() == QEvent::FocusOut && loaded_ && !closingByCode_) {
        Prt_GetData();
    }
    return QDialog::eventFilter(watched, event);
}

bool Prt_AllocateForm::wallOpeningMode() const {
    CommonHost* window = commonHost();
    const QAction* item = window ? window->item(QStringLiteral("OpenWindowMode")) : nullptr;
    return item && item->isChecked();
}

// Writes to the engine but leaves SceneModified alone, since Cancel can still take the change
// back.
void Prt_AllocateForm::PreviewCmd_Click() {
    Prt_GetData();
    Mdl_WriteSelection();
    if (wallOpeningMode()) {
        SelectionStateRecord& s = SelectionState;
        Mdl_FitPartIntoWalls(s.location, s.rotation, s.size);
    }
    Qvb_RedrawViews();
}

// Restores only the record and the boxes. The engine keeps the previewed placement until Preview,
// OK or a cancel writes the record again.
void Prt_AllocateForm::RestoreCmd_Click() {
    Mdl_RestoreSelection();
    Prt_SetData();
    restore_->setEnabled(false);
}

void Prt_AllocateForm::OKCmd_Click() {
    Prt_GetData();
    Mdl_WriteSelection();
    const int32_t part = SelectionState.parts;
    // The hierarchy shows the name the dialog wrote.
    Qvb_TreeSetPartName();
    if (layerDisp_->isChecked()) {
        Qvb_RenameLayerCombo(part);
    }
    finish();
    if (wallOpeningMode()) {
        SelectionStateRecord& s = SelectionState;
        Mdl_FitPartIntoWalls(s.location, s.rotation, s.size);
    }
    // The openings saved at opening belong to this dialog: a later undo or Cancel elsewhere
    // must not take them for its own.
    Mdl_ClearWallBackup();
    Qvb_RedrawViewsMarked();
    SceneModified = 1;
    Qvb_ApplyUiState(UiMode::PartSelected);
}

// Both steps are needed: the first brings back the record, the second overwrites a previewed
// placement in the engine. Switch changes made meanwhile stay.
void Prt_AllocateForm::CancelCmd_Click() {
    Mdl_RestoreSelection();
    Mdl_WriteSelection();
    Qvb_ApplyUiState(UiMode::PartSelected);
    finish();
    if (wallOpeningMode())
        Mdl_RestoreWallOpenings();
    Qvb_RedrawViewsMarked();
}

void Prt_AllocateForm::finish() {
    // Set before close(), or closeEvent would take this for the window frame's close box and undo
    // what OK has just written.
    closingByCode_ = true;
    if (openForm() == this)
        openForm() = nullptr;
    PartDialogKind = 0;
    Qvb_SetTopMost(this, false);
    close();
}

void Prt_AllocateForm::reject() {
    // Escape presses "ｷｬﾝｾﾙ".
    CancelCmd_Click();
}

// Reached from finish and from the window frame. Only the frame case does the work of Cancel here.
// QDialog's own handler is not called; it would call reject and so cancel once more.
void Prt_AllocateForm::closeEvent(QCloseEvent* event) {
    if (openForm() == this)
        openForm() = nullptr;
    if (!closingByCode_) {
        closingByCode_ = true;
        Qvb_SetTopMost(this, false);
        Mdl_RestoreSelection();
        Mdl_WriteSelection();
        Qvb_ApplyUiState(UiMode::PartSelected);
        PartDialogKind = 0;
        if (wallOpeningMode())
            Mdl_RestoreWallOpenings();
        Qvb_RedrawViewsMarked();
    }
    Lev_FrameDialog(false);
    event->accept();
}

void Prt_AllocateForm::switchClicked(QCheckBox* box) {
    // Handled ahead of the loaded_ check because load itself calls this to apply the stored
    // setting to the part's handles.
    if (box == sizeChange_) {
        SizeDragEnabled = sizeChange_->isChecked() ? 1 : 0;
        if (SelectionState.parts >= 0)
            Qvb_ApplyPartHandles(SelectionState.parts);
        Qvb_RedrawViews();
        return;
    }
    // The remaining switches write to the part at once, and neither Restore nor Cancel reverts
    // them.
    if (!loaded_)
        return;
    const int16_t value = box->isChecked() ? 1 : 0;
    if (box == lock_) {
        Prt_SetLock(value);
        sizeChange_->setEnabled(!lock_->isChecked());
        Qvb_RedrawViews();
    } else if (box == disp_) {
        Prt_SetDisp(value);
        Qvb_RedrawViews();
    } else if (box == layerDisp_) {
        Prt_SetLayerDispSW(value);
        if (value != 0)
            Qvb_AddLayerCombo(SelectionState.parts);
        else
            Qvb_ReloadLayerCombo(SelectionState.parts);
    }
}

void Prt_AllocateForm::WizardCmd_Click() {
    PartsHost* window = partsHost();
    if (!window)
        return;
    // What was typed counts as left: the re-edited part takes it over.
    Prt_GetData();
    // Refused or not registered: the wizard never started and the dialog stays as it is.
    bool started = false;
    // The callback holds a reference to a local variable, so it must run before this call returns.
    // It hides the dialog only once the wizard really starts.
    const int32_t part = window->Mai_ReeditWizardPart([this, &started] {
        started = true;
        hide();
    });
    if (!started)
        return;
    // The selection now holds the new part, so boxes, layer list and wizard number are taken from
    // it. Otherwise the old part and its values stay.
    if (part > 0) {
        Prt_SetData();
        relistLayers();
        Mai_PrintGridInterval();
        wizardId_ = Qvi_GetWizardID(part);
    }
    restore_->setEnabled(false);
    show();
    Qvb_SetTopMost(this, true);
    // Reading the boxes back applies the range checks to the new part too: one without content
    // shows sizes of 0, which are raised to LengthStep with a message for each axis.
    Prt_GetData();
    Mdl_WriteSelection();
    Qvb_RedrawViews();
}

Prt_AllocateForm* showAllocateForm() {
    QPointer<Prt_AllocateForm>& form = openForm();
    // A drag or a key that moves the part refreshes the open dialog's boxes.
    panelRefreshHooks().partAllocate = [] {
        // The open dialog is looked up at each call instead of being captured, so the hook may
        // outlive it and then does nothing.
        if (Prt_AllocateForm* open = Prt_AllocateForm::current())
            open->Prt_SetData();
    };
    // A dialog that is already open is only shown and raised; its boxes are not loaded again.
    if (!form)
        form = new Prt_AllocateForm(mainWindowWidget());
    form->show();
    form->raise();
    return form;
}
