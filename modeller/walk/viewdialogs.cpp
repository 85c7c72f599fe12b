/*
 * Gives the angle dialog and the numeric dialog one set of buttons, one way to fill and edit the
 * viewpoint combo, and one way to end. CameraDialogKind tells which of them is in use: 2 for the
 * angle form, 1 for the numeric one. The two list edits take the dialog's own click handler, since
 * they move the selection in code and must run the handler themselves. Both finish by filling the
 * combo again, going back to entry 0 and rebuilding the menu and the main window's lists.
 */
#include "walk/viewdialogs.h"

#include "common/commonhost.h"
#include "common/dialogbuttons.h"
#include "common/dialogkeys.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/tooltipform.h"
#include "common/viewmenus.h"
#include "parts/levwindowform.h"
#include "parts/parttree.h"
#include "settings/enginetext.h"
#include "walk/viewnames.h"
#include "walk/viweasyform.h"
#include "walk/viwnameforms.h"
#include "walk/viwnumericform.h"
#include "walk/walkstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

ViewDialogButtons addViewDialogButtons(QWidget* form, QGridLayout* grid, int row,
                                       const char* storeName) {
    ViewDialogButtons b{};
    b.ok = commandButton(form, "OKCmd", "ＯＫ");
    b.ok->setDefault(true);
    b.preview = commandButton(form, "PreviewCmd", "ﾌﾟﾚﾋﾞｭｰ");
    b.cancel = commandButton(form, "CancelCmd", "ｷｬﾝｾﾙ");
    grid->addWidget(b.ok, row, 1);
    grid->addWidget(b.preview, row, 2);
    grid->addWidget(b.cancel, row, 3);
    auto* database = new QGroupBox(QStringLiteral("視点ＤＢ"), form);
    database->setObjectName(QStringLiteral("DatabaseFrame"));
    auto* line = new QGridLayout(database);
    b.store = commandButton(database, storeName, "登録");
    b.remove = commandButton(database, "DeleteCmd", "削除");
    line->addWidget(b.store, 0, 0);
    line->addWidget(b.remove, 0, 1);
    grid->addWidget(database, row + 1, 0, 1, 4);
    b.cameraMode = new QCheckBox(QStringLiteral("カメラをドラッグできるようにする"), form);
    b.cameraMode->setObjectName(QStringLiteral("CameraModeCheck"));
    b.cameraMode->setChecked(true);
    grid->addWidget(b.cameraMode, row + 2, 0, 1, 4);
    QObject::connect(b.cameraMode, &QCheckBox::clicked, form, [](bool on) {
        Qvb_ApplyUiState(on ? UiMode::ViewpointDialog : UiMode::Viewing);
    });
    installDialogKeys(form, b.ok, b.cancel);
    return b;
}

void fillViewDialogCombo(QComboBox* combo) {
    // Clearing the combo and adding its first item both change the current index; the blocker
    // keeps those signals from the dialog until the list is complete.
    const QSignalBlocker quiet(combo);
    combo->clear();
    EngineString current;
    // The first argument 0 asks for the current view, 1 walks through the registered ones; a
    // negative index ends the walk.
    const int32_t top = Qvi_GetViewNameTop(0, current.ref());
    combo->addItem(current.text(), top);
    EngineString name;
    for (int32_t index = Qvi_GetViewNameTop(1, name.ref()); index >= 0;
         index = Qvi_GetViewNameNext(1, name.ref()))
        combo->addItem(name.text(), index);
}

void deleteViewDialogEntry(QComboBox* combo, const std::function<void(int)>& click) {
    const int at = combo->currentIndex();
    // Covers both entry 0 and -1, the index of a combo with nothing selected.
    if (at < 1)
        return;
    const int32_t view = combo->itemData(at).toInt();
    Qvi_DeleteView(1, view);
    if (PartTreeShown)
        Qvb_TreeViewRemoved(view);
    // The neighbour is selected and clicked before the refill: with at = 3, entry 2 is clicked,
    // which in the angle dialog makes that viewpoint the current view. The later click(0) then
    // reads that camera back and turns Delete off.
    combo->setCurrentIndex(at - 1);
    combo->removeItem(at);
    click(at - 1);
    fillViewDialogCombo(combo);
    combo->setCurrentIndex(0);
    click(0);
    Mai_ViewPointToMenu();
    Viw_SetViewNameCombo();
    SceneModified = 1;
}

void registerFromViewDialog(QComboBox* combo, const std::function<void(int)>& click) {
    {
        Viw_NameForm form(combo->currentText(), combo->window());
        form.exec();
    }
    // Runs whatever the name dialog returned, so a cancelled registration also ends on entry 0.
    fillViewDialogCombo(combo);
    combo->setCurrentIndex(0);
    click(0);
    Mai_ViewPointToMenu();
    Viw_SetViewNameCombo();
}

void endViewDialogState(QWidget* dialog, const char* otherMenuItem, const Vector3& centre,
                        float zoom, bool modified, int16_t mode) {
    // From here on Viw_RefreshViewDialogs finds no dialog to refresh.
    CameraDialogKind = 0;
    Qvi_SetCameraMode(0);
    if (CommonHost* main = commonHost())
        main->setItemEnabled(otherMenuItem, -1, true);
    Qvi_SetTheCenter(&centre);
    Qvi_SetUnitFactor(&zoom);
    // Raises the flag but does not clear it, so a cancelled dialog keeps the mark of a viewpoint
    // deleted while it was open.
    if (modified)
        SceneModified = 1;
    Qvb_SetTopMost(dialog, false);
    dialog->hide();
    Lev_FrameDialog(false);
    Qvb_ApplyUiState(mode);
    Qvb_RedrawViewsMarked();
}

bool BoxCommitFilter::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commit_(box);
            // Returning true stops the key here, so the box itself does not see Enter.
            return true;
        }
        ok_->setDefault(false);
    } else if (event->type() == QEvent::FocusOut) {
        // The commit runs first, then false lets the box handle its own loss of focus.
        commit_(box);
    }
    return false;
}

void Viw_ReportEyeOnTarget() {
    showMessageBox(QStringLiteral("視点と注視点が同じ位置です。"), QStringLiteral("確認"),
                   QV_MB_OK | QV_MB_ICONWARNING);
}

void Viw_RefreshViewDialogs() {
    if (CameraDialogKind == 2 && Viw_EasyFormLoaded()) {
        Viw_EasyFormLoaded()->refreshFromCamera();
    } else if (CameraDialogKind == 1 && Viw_NumericFormLoaded()) {
        // The angle form reads the camera by itself; the numeric form is handed the values first
        // and writes its boxes from them afterwards.
        SavedView v = currentCamera();
        Viw_NumericFormLoaded()->setViewData(v.eye.x, v.eye.y, v.eye.z, v.direction.x,
                                             v.direction.y, v.direction.z, v.fieldOfView, v.bank,
                                             v.distance);
        Viw_NumericFormLoaded()->writeBoxes();
    }
}

// setChecked does not emit clicked, so the handler set in addViewDialogButtons does not run and no
// further mode is applied from here.
void Viw_UncheckCameraModeChecks() {
    if (Viw_EasyFormLoaded())
        Viw_EasyFormLoaded()->cameraModeCheck()->setChecked(false);
    if (Viw_NumericFormLoaded())
        Viw_NumericFormLoaded()->cameraModeCheck()->setChecked(false);
}
