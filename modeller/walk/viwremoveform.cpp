/*
 * Lets the user pick one viewpoint or one walk, previews it and deletes it. RemoveView and
 * RemoveWalk set removeMode, fill the list through load and block in exec; removeMode then decides
 * in each handler which engine row is meant and what has to be refreshed. Choosing an entry sets
 * targetIndex, which RemoveCmd_Click deletes. The ways out meet in CloseCmd_Click, which restores
 * the menus and ends exec.
 */
#include "walk/viwremoveform.h"

#include "common/commonhost.h"
#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "common/tooltipform.h"
#include "common/viewmenus.h"
#include "parts/levwindowform.h"
#include "parts/partshost.h"
#include "parts/parttree.h"
#include "settings/enginetext.h"
#include "walk/cameracontrol.h"
#include "walk/viewnames.h"
#include "walk/walkhost.h"
#include "walk/walkstate.h"

#include <QComboBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// A QPointer turns null by itself if the dialog is destroyed, so Viw_RemoveFormOpen cannot hand
// out a dangling pointer.
QPointer<Viw_RemoveForm> openForm;

int px(int twips) {
    return twips / 15;
}

} // namespace

Viw_RemoveForm* Viw_RemoveFormOpen() {
    return openForm.data();
}

Viw_RemoveForm::Viw_RemoveForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Viw_RemoveForm"));
    setWindowTitle(QStringLiteral("導線削除"));
    setModal(true);
    setFixedSize(px(2055), px(855));
    move(px(765), px(2625));
    walkNameCombo_ = new QComboBox(this);
    walkNameCombo_->setObjectName(QStringLiteral("WalkNameCombo"));
    walkNameCombo_->setGeometry(px(120), px(120), px(1815), px(300));
    removeCmd_ = new QPushButton(QStringLiteral("削除"), this);
    removeCmd_->setObjectName(QStringLiteral("RemoveCmd"));
    removeCmd_->setGeometry(px(120), px(480), px(870), px(300));
    closeCmd_ = new QPushButton(QStringLiteral("閉じる"), this);
    closeCmd_->setObjectName(QStringLiteral("CloseCmd"));
    closeCmd_->setGeometry(px(1080), px(480), px(870), px(300));
    connect(walkNameCombo_, &QComboBox::activated, this, &Viw_RemoveForm::WalkNameCombo_Click);
    connect(removeCmd_, &QPushButton::clicked, this, &Viw_RemoveForm::RemoveCmd_Click);
    connect(closeCmd_, &QPushButton::clicked, this, &Viw_RemoveForm::CloseCmd_Click);
}

Viw_RemoveForm::~Viw_RemoveForm() = default;

// removeMode must be set before load, which reads it to choose the list. The two Lev_FrameDialog
// calls enclose exec, which returns when the dialog has closed.
void Viw_RemoveForm::RemoveView() {
    removeMode = 0;
    setWindowTitle(QStringLiteral("視点削除"));
    load();
    Lev_FrameDialog(true);
    exec();
    Lev_FrameDialog(false);
}

void Viw_RemoveForm::RemoveWalk() {
    removeMode = 1;
    setWindowTitle(QStringLiteral("導線削除"));
    load();
    Lev_FrameDialog(true);
    exec();
    Lev_FrameDialog(false);
}

void Viw_RemoveForm::load() {
    openForm = this;
    const int32_t row = removeMode == 1 ? 2 : 1;
    if (removeMode == 1)
        targetIndex = 2;
    walkNameCombo_->clear();
    EngineString name;
    for (int32_t entry = Qvi_GetViewNameTop(row, name.ref()); entry >= 0;
         entry = Qvi_GetViewNameNext(row, name.ref()))
        walkNameCombo_->addItem(name.text(), entry);
    if (walkNameCombo_->count() > 0) {
        // setCurrentIndex does not emit activated, so the first entry's preview and targetIndex
        // are set by a direct call.
        walkNameCombo_->setCurrentIndex(0);
        WalkNameCombo_Click(0);
    }
}

void Viw_RemoveForm::WalkNameCombo_Click(int index) {
    if (index < 0 || index >= walkNameCombo_->count())
        return;
    targetIndex = walkNameCombo_->itemData(index).toInt();
    if (removeMode == 1) {
        // The points are copied so that drawRoute can repaint without asking the engine. A
        // negative count becomes 0, as it would turn into a huge size in the cast.
        pointCount = std::max(0, Qvi_GetLeadPointNum(targetIndex));
        leadPoints.assign(size_t(pointCount), Vector3{});
        leadPointTimes.assign(size_t(pointCount), 0.0);
        for (int32_t i = 0; i < pointCount; ++i) {
            SavedView p;
            Qvi_GetViewWithTime(targetIndex, i, &leadPoints[size_t(i)], &p.direction,
                                &p.fieldOfView, &p.bank, &p.distance, &leadPointTimes[size_t(i)]);
        }
        Qvb_RedrawViewGroup(4);
    } else {
        SavedView v;
        Qvi_GetView(1, targetIndex, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance,
                    nullptr);
        // The preview moves the live camera, and closing the dialog does not move it back.
        setCurrentCamera(v);
        Qvb_RedrawViewGroup(3);
    }
}

void Viw_RemoveForm::RemoveCmd_Click() {
    if (walkNameCombo_->count() == 0)
        return;
    if (removeMode == 1) {
        // The bar's entry is found by the engine row kept as item data, not by list position;
        // findData gives -1 if the walk is not listed.
        if (QComboBox* bar = partsHost() ? partsHost()->playBarWalkCombo() : nullptr) {
            const int at = bar->findData(targetIndex);
            if (at >= 0)
                bar->removeItem(at);
        }
        Qvi_DeleteLead(targetIndex);
        if (PartTreeShown)
            Qvb_TreeWalkRemoved(targetIndex);
    } else {
        Qvi_DeleteView(1, targetIndex);
        Mai_ViewPointToMenu();
        Viw_SetViewNameCombo();
        if (PartTreeShown)
            Qvb_TreeViewRemoved(targetIndex);
    }
    SceneModified = 1;
    // Toolbar syncing is off for this one call. The earlier value is put back instead of plain
    // true, because it may have been off already.
    const bool sync = ToolbarSyncOn;
    ToolbarSyncOn = false;
    Qvb_ApplyUiState(InteractionMode);
    ToolbarSyncOn = sync;
    CloseCmd_Click();
}

// Shared exit for the close button, reject and a finished removal. Only walk mode has play
// commands and a route overlay to tidy up.
void Viw_RemoveForm::CloseCmd_Click() {
    CommonHost* main = commonHost();
    WalkHost* walk = walkHost();
    if (removeMode == 1 && main) {
        const bool any = walkNameCombo_->count() > 0;
        main->setItemEnabled("PlayWalkThrough", -1, any);
        if (!any)
            main->setItemEnabled("RemoveLead", -1, false);
        for (const char* name : {"PlayCmd", "RewCmd", "CueCmd"})
            if (QToolButton* b = walk->playBarButton(name))
                b->setEnabled(any);
        RouteOverlay = 0;
        Qvb_RedrawViewGroup(4);
    }
    // Hiding does not destroy the dialog, so the QPointer has to be cleared by hand for
    // Viw_RemoveFormOpen to report it closed.
    openForm = nullptr;
    hide();
    QDialog::accept();
    if (removeMode == 1 && walk)
        walk->unloadRecForm();
}

// Qt sends Esc and the title bar's close box here, so they get the same clean-up as the button.
void Viw_RemoveForm::reject() {
    CloseCmd_Click();
}

void Viw_RemoveForm::drawRoute(int view, QPainter& painter) {
    if (removeMode != 1 || pointCount < 2)
        return;
    for (int i = 0; i + 1 < pointCount; ++i)
        Qvb_DrawPathSegment(painter, view, 5, leadPoints.data(), pointCount, i);
}
