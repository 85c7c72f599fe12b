/*
 * Lets the user pick a scene colour from a list, shows it as a sample and puts it on the selected
 * shape or part. A row change reads that colour from the engine into the shared working colour and
 * redraws the sample. Activating the panel applies the colour panel mode, and closing it goes back
 * to selecting. One picker exists at a time, found through a guarded pointer that the constructor
 * sets; applying a colour reads the row straight from that picker.
 */
#include "colorselform.h"

#include "colormodule.h"
#include "colorsample.h"

#include "common/commonhost.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "common/windowplacement.h"
#include "shapes/selection.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {

// Goes null by itself when the picker is deleted, which WA_DeleteOnClose brings about after a
// close.
QPointer<Col_SelForm> openPicker;

} // namespace

Col_SelForm* Col_SelForm::current() {
    return openPicker.data();
}

Col_SelForm::Col_SelForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Col_SelForm"));
    setWindowTitle(QStringLiteral("色の選択"));
    setAttribute(Qt::WA_DeleteOnClose);
    previewPicture = new QWidget(this);
    previewPicture->setObjectName(QStringLiteral("PreviewPicture"));
    previewPicture->setFixedSize(50, 50);
    askYesNoCheck = new QCheckBox(QStringLiteral("確認あり"), this);
    askYesNoCheck->setObjectName(QStringLiteral("AskYesNoCheck"));
    resetCmd = new QPushButton(QStringLiteral("元に戻す"), this);
    resetCmd->setObjectName(QStringLiteral("ResetCmd"));
    resetCmd->setEnabled(false);
    closeCmd = new QPushButton(QStringLiteral("終了"), this);
    closeCmd->setObjectName(QStringLiteral("CloseCmd"));
    colorName = new QListWidget(this);
    colorName->setObjectName(QStringLiteral("ColorName"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(previewPicture, 0, 0, 3, 1);
    layout->addWidget(askYesNoCheck, 0, 1);
    layout->addWidget(resetCmd, 1, 1);
    layout->addWidget(closeCmd, 2, 1);
    layout->addWidget(colorName, 3, 0, 1, 2);
    connect(askYesNoCheck, &QCheckBox::toggled, this, [](bool on) { AskBeforeApply = on ? 1 : 0; });
    connect(resetCmd, &QPushButton::clicked, this, &Col_SelForm::undoLast);
    connect(closeCmd, &QPushButton::clicked, this, &QWidget::close);
    connect(colorName, &QListWidget::currentRowChanged, this, &Col_SelForm::chooseColor);

    // Opening.
    AskBeforeApply = 0;
    // The list belongs to the module and may already be filled; it is read from the engine only
    // when empty.
    if (ColorCount == 0)
        Col_LoadColorList();
    sample_.begin(previewPicture, this);
    // Selecting row 0 runs chooseColor, so the sample must be bound by now; nothing is drawn yet
    // because activate() comes after.
    SetColorName();
    sample_.activate();
    PickerUndo = {};
    openPicker = this;
}

Col_SelForm::~Col_SelForm() {
    sample_.end();
}

void Col_SelForm::closeEvent(QCloseEvent* event) {
    // Every unload by the user: mode 1 and the sample ends. (A picker that goes down with the
    // main window leaves the mode alone.)
    QWidget::closeEvent(event);
    Qvb_ApplyUiState(UiMode::Selecting);
    // The destructor ends the sample too, for a picker deleted without a close; after this call
    // that one has no effect.
    sample_.end();
}

void Col_SelForm::SetColorName() {
    colorName->clear();
    for (int32_t i = 0; i < ColorCount; ++i)
        colorName->addItem(ColorList[i].name);
    if (ColorCount > 0)
        colorName->setCurrentRow(0);
}

void Col_SelForm::chooseColor(int row) {
    // Clearing the list can report row -1, which must not index ColorList.
    if (row < 0 || row >= ColorCount)
        return;
    Qvi_GetColor(ColorList[row].index, &WorkColor, nullptr);
    Col_SetSampleColor();
    DrawColorSample();
}

void Col_SelForm::DrawColorSample() {
    sample_.draw();
}

void Col_SelForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The window manager may hand the activation of a click on 終了 over after the close: a
    // closed picker, only waiting to be deleted, must not lock the menus again in mode 9.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        Qvb_ApplyUiState(UiMode::ColourPanel);
        DrawColorSample();
    }
}

void Col_SelForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    sample_.draw();
}

void Col_SelForm::undoLast() {
    if (PickerUndo.model >= 0)
        Qvi_SetShapeColor(PickerUndo.model, PickerUndo.shape, PickerUndo.colour);
    // The record is emptied after use, so there is a single step to take back and a second click
    // could not apply it twice.
    PickerUndo = {};
    resetCmd->setEnabled(false);
    Qvb_RedrawViews();
}

Col_SelForm* Mai_ShowColorPicker() {
    Qvb_ApplyUiState(UiMode::ColourPanel);
    if (openPicker) {
        openPicker->raise();
        return openPicker;
    }
    CommonHost* main = commonHost();
    // The constructor sets openPicker, so the check given to the main window below already sees
    // this picker.
    auto* picker = new Col_SelForm(mainWindowWidget());
    if (main) {
        main->addToolWindow(picker, [] { return !openPicker.isNull(); });
        // A tool window's first place: beside the main window, off its bars and views.
        placeBesideWindow(picker, main->hostWidget());
    }
    picker->show();
    return picker;
}

void Col_ApplySelectedColor() {
    Col_SelForm* picker = Col_SelForm::current();
    const int row = picker ? picker->colorName->currentRow() : -1;
    if (row >= 0 && row < ColorCount) {
        // Noted before the colour is applied. A shape wins over a part: with model 2, shape 5 and
        // part 0 selected, shape is true and part is false.
        const bool shape = SelectionState.model >= 0 && SelectionState.shape >= 0;
        const bool part = !shape && SelectionState.parts >= 0;
        const bool coloured = Col_SetSelectionColor(ColorList[row].index);
        // A part's change is never taken back; a refused change leaves the button as it was.
        if (coloured && shape)
            picker->resetCmd->setEnabled(true);
        else if (coloured && part)
            picker->resetCmd->setEnabled(false);
        // Activation runs through changeEvent, which applies the colour panel mode again and
        // redraws the sample.
        if (AskBeforeApply)
            picker->activateWindow();
    }
    // The selection is dropped even when no picker is open, no row is chosen or the colour was
    // refused.
    Mdl_DeselectAll();
    Qvb_RedrawView(3);
}
