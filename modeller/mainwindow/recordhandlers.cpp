// The main window's commands for recorded walks and viewpoints: recording inside walk-through,
// entering and leaving playback, the play bar and its switch with the playback panel, the walk
// editing items and the viewpoint dialogs' menu items.
#include "mainwindow.h"

#include "behaviours/behaviourdialogs.h"
#include "common/commandhelp.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "common/toolbarlayouts.h"
#include "common/viewmenus.h"
#include "settings/regsettings.h"
#include "shapes/selection.h"
#include "walk/cameracontrol.h"
#include "walk/viewnames.h"
#include "walk/viweasyform.h"
#include "walk/viwnameforms.h"
#include "walk/viwnumericform.h"
#include "walk/viwrecform.h"
#include "walk/viwremoveform.h"
#include "walk/walkform.h"
#include "walk/walkroutes.h"
#include "walk/walkstate.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

// The one playback panel. The QPointer turns null by itself when the panel is destroyed, so
// recForm() then gives nullptr and not a dangling pointer.
QPointer<Viw_RecForm> recPanel;

// PlayWalkPanel of the Environment key, read without creating it: a missing value plays with
// the bar.
int32_t playWalkPanelSetting() {
    // Stays at 1, the bar, when the key cannot be opened or the value is missing. A stored 0
    // selects the panel.
    RegKeyHandle key("Environment");
    int32_t value = 1;
    if (key.handle() != 0 && hasRegValue(key.handle(), "PlayWalkPanel"))
        Qvb_GetRegLong(key.handle(), "PlayWalkPanel", value, 1);
    return value;
}

} // namespace

// ---- The playback panel's lifetime ------------------------------------------------------------

Viw_RecForm* MainWindow::recForm() const {
    return recPanel.data();
}

// Creates the panel at the first request and returns the same one until unloadRecForm. As a tool
// window it counts as shown only while RecPanelShown is nonzero and the PlayWalkPanel item is
// marked, so showing it needs both to be set.
Viw_RecForm* MainWindow::loadRecForm() {
    if (!recPanel) {
        recPanel = new Viw_RecForm(this, this);
        addToolWindow(recPanel,
                      [this] { return RecPanelShown != 0 && itemChecked("PlayWalkPanel"); });
    }
    return recPanel;
}

// The pointer is cleared first, so code reached from queryUnload finds no panel through recForm()
// and cannot unload it twice. Without a panel this does nothing.
void MainWindow::unloadRecForm() {
    Viw_RecForm* panel = recPanel.data();
    if (!panel)
        return;
    recPanel = nullptr;
    panel->queryUnload(false);
    panel->hide();
    // The panel may be unloading from one of its own button handlers.
    panel->deleteLater();
}

// Finds a bar button by its name, for callers that do not see the members. An unknown name gives
// nullptr.
QToolButton* MainWindow::playBarButton(const char* name) const {
    const QLatin1String key(name);
    if (key == QLatin1String("PlayCmd"))
        return playCmd_;
    if (key == QLatin1String("RewCmd"))
        return rewCmd_;
    if (key == QLatin1String("CueCmd"))
        return cueCmd_;
    if (key == QLatin1String("StopCmd"))
        return stopCmd_;
    if (key == QLatin1String("WalkCmd"))
        return playWalkCmd_;
    return nullptr;
}

// Makes the bar the face of playback: clears the item's mark, puts the bar in the top left corner
// and starts the view area below it. ViewAreaTop is set before Form_Resize, as it is throughout
// this file.
void MainWindow::showPlayBar() {
    setItemChecked("PlayWalkPanel", -1, false);
    playWalkBar_->move(0, 0);
    playWalkBar_->raise();
    playWalkBar_->show();
    ViewAreaTop = playWalkBar_->height();
    Form_Resize();
}

// ---- The play bar ------------------------------------------------------------------------------

void MainWindow::buildPlayBar() {
    // Creates only the list, the stop button and the walk button. The bar itself and the play,
    // rewind and cue buttons must exist before this runs, since they are used at once.
    const int size = 23;
    playWalkCombo_ = new QComboBox(playWalkBar_);
    playWalkCombo_->setObjectName(QStringLiteral("WalkNameCombo"));
    playWalkCombo_->setGeometry(2, 2, 97, size);
    stopCmd_ = new QToolButton(playWalkBar_);
    stopCmd_->setObjectName(QStringLiteral("StopCmd"));
    playWalkCmd_ = new QToolButton(playWalkBar_);
    playWalkCmd_->setObjectName(QStringLiteral("WalkCmd"));
    playCmd_->setCheckable(true);
    // The list ends at 2 + 97 = 99. The buttons start at 101 and advance by 24, which puts the
    // five of them at 101, 125, 149, 173 and 197.
    int left = 101;
    struct Face {
        QToolButton* button;
        const char* text;
        const char* tip;
    };
    for (const Face& f : {Face{rewCmd_, "◀◀", "巻き戻し"}, Face{playCmd_, "▶", "再生/一時停止"},
                          Face{cueCmd_, "▶▶", "早送り"}, Face{stopCmd_, "■", "停止"},
                          Face{playWalkCmd_, "W", "ｳｫｰｸｽﾙｰﾓｰﾄﾞへ"}}) {
        f.button->setGeometry(left, 2, size, size);
        f.button->setText(QString::fromUtf8(f.text));
        f.button->setToolTip(QString::fromUtf8(f.tip));
        left += size + 1;
    }

    // The bar does no playing itself: it passes each action to the playback panel, which stays
    // loaded, though hidden, while the bar is used. The activated signal comes only from a choice
    // by the user, not from setting the index in code.
    connect(playWalkCombo_, &QComboBox::activated, this, [this](int index) {
        if (!recForm())
            return;
        recForm()->walkNameCombo()->setCurrentIndex(index);
        recForm()->WalkNameCombo_Click(index);
    });
    // Rewind and cue act while held down, so press and release are passed on separately.
    connect(rewCmd_, &QToolButton::pressed, this, [this] {
        if (recForm())
            recForm()->RewCmd_MouseDown();
    });
    connect(rewCmd_, &QToolButton::released, this, [this] {
        if (recForm())
            recForm()->RewCmd_MouseUp();
    });
    connect(cueCmd_, &QToolButton::pressed, this, [this] {
        if (recForm())
            recForm()->CueCmd_MouseDown();
    });
    connect(cueCmd_, &QToolButton::released, this, [this] {
        if (recForm())
            recForm()->CueCmd_MouseUp();
    });
    // The toggled signal also follows changes made in code, unlike clicked below, so the items are
    // disabled however playback was started.
    connect(playCmd_, &QToolButton::toggled, this, [this] {
        if (InteractionMode != UiMode::Playback)
            return;
        for (const char* name : {"RemoveLead", "RegisterWalkThrough", "PlayWalkThrough"})
            setItemEnabled(name, -1, false);
        recCmd_->setEnabled(false);
    });
    // Qt has already flipped the button when clicked arrives. The panel's button is brought to the
    // same state first, then its handler runs.
    connect(playCmd_, &QToolButton::clicked, this, [this] {
        if (!recForm())
            return;
        recForm()->playCmd()->setChecked(playCmd_->isChecked());
        recForm()->PlayCmd_MouseUp();
    });
    // A running recording is ended first. StopRegister_Click applies the Walking state, so the
    // later test for Walking then holds and recording is offered again.
    connect(stopCmd_, &QToolButton::clicked, this, [this] {
        if (InteractionMode == UiMode::Recording)
            StopRegister_Click();
        if (recForm())
            recForm()->StopCmd_Click();
        // Recording starts only inside walk-through.
        if (InteractionMode == UiMode::Walking) {
            setItemEnabled("RegisterWalkThrough", -1, true);
            recCmd_->setEnabled(true);
        }
        if (Qvi_GetPathNum() > 0)
            playCmd_->setEnabled(true);
    });
    connect(playWalkCmd_, &QToolButton::clicked, this, [this] { WalkThrough_Click(); });
}

// ---- Recording ---------------------------------------------------------------------------------

void MainWindow::RegisterWalkThrough_Click() {
    if (InteractionMode != UiMode::Walking || !walkForm())
        return;
    // Cleared for each recording, so a part action clicked in an earlier one does not keep the
    // idle tail of this one.
    recordActionClicked = 0;
    const int32_t lead = Qvi_CreateLead();
    if (lead < 2) {
        // No walk to record into: walking goes on unrecorded.
        recCmd_->setChecked(false);
        walkForm()->button("RecCmd")->setChecked(false);
        return;
    }
    // Remembered for StopRegister_Click, which trims this lead. Recording is started on the panel
    // before the Recording state is applied.
    RecordingLead = lead;
    walkForm()->StartRecording();
    Qvb_ApplyUiState(UiMode::Recording);
    walkForm()->button("RecCmd")->setChecked(true);
}

void MainWindow::StopRegister_Click() {
    if (InteractionMode != UiMode::Recording)
        return;
    // Starts at 0, so nothing is trimmed unless the name form sets it to -1.
    int16_t named = 0;
    showViewWalkNameForm(named);
    // The idle tail goes unless a part action was clicked: its time must stay on the walk.
    if (named == -1 && recordActionClicked != -1)
        Viw_TrimLeadPoint(RecordingLead);
    Qvb_ApplyUiState(UiMode::Walking);
    if (walkForm())
        walkForm()->button("RecCmd")->setChecked(false);
}

// ---- Playback -----------------------------------------------------------------------------------

void MainWindow::PlayWalkThrough_Click() {
    // Without a path there is nothing to play. This return stands before the wait cursor is set;
    // from there on every way leads to the restore at the end.
    if (Qvi_GetPathNum() < 1)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (InteractionMode == UiMode::Walking) {
        walkThroughBar_->hide();
        joystickMode = 0;
        Qvi_SetPanning(0, 0);
        // Read before the panel is deleted further down, as both the stored setting and the room
        // for the toolbar depend on it. The setting is the inverse of the face: a shown panel is
        // stored as 0.
        const bool panelShown = walkForm() && walkForm()->isVisible();
        writeEnvironmentLong("WalkThroughPanel", panelShown ? 0 : 1);
        if (panelShown) {
            ViewAreaTop = mainToolbar_->height();
            Form_Resize();
        }
        if (Viw_WalkForm* panel = walkForm()) {
            MouseDownMode = 0;
            Qvi_SetDragMode(0);
            panel->hide();
            delete panel;
        }
        setItemChecked("WalkThroughPanel", -1, false);
        Qvi_StopAction(0);
        Qvi_SetPartsDisp(-1, -1);
    } else {
        // Saved only when playback does not start from a walk. Coming from a walk, the values
        // saved earlier stay, and ExitPlay_Click restores those.
        savedGridMode = Qvi_GetGridMode();
        savedToolbarMode = ToolbarMode;
    }
    hideToolbarsForWalking();
    Mdl_DeselectAll();
    Qvi_CheckProfile(0, 1);
    Qvi_SetPanning(0, 0);
    mainTimer_.stop();
    mainTimer_.setInterval(1);
    mainTimer_.start();
    Qvb_ApplyUiState(UiMode::Playback);
    Viw_SaveCurrentView();
    RouteOverlay = 2;
    // Loaded for either face, because the buttons of the bar act through the panel. With the bar
    // it is only kept hidden.
    Viw_RecForm* panel = loadRecForm();
    if (playWalkPanelSetting() != 0) {
        panel->hide();
        showPlayBar();
    } else {
        panel->show();
        setItemChecked("PlayWalkPanel", -1, true);
        playWalkBar_->hide();
        walkThroughBar_->hide();
        ViewAreaTop = 0;
        Form_Resize();
    }
    LoadedCursorCode = QStringLiteral("-1");
    QApplication::restoreOverrideCursor();
}

void MainWindow::ExitPlay_Click() {
    if (InteractionMode != UiMode::Playback)
        return;
    for (QWidget* bar : {playWalkBar_, walkThroughBar_}) {
        bar->lower();
        bar->hide();
    }
    // Restored before the test of ToolbarMode below, which decides between the main toolbar and
    // another layout.
    ToolbarMode = savedToolbarMode;
    Qvi_SetGridMode(savedGridMode);
    Qvi_SetPanning(0, 0);
    // Must come before the panel is unloaded: the unload can bring back the bar, and showPlayBar
    // clears the very mark that tells which face was in use.
    storePlaybackFace();
    if (recForm()) {
        recForm()->StopCmd_Click();
        unloadRecForm();
    }
    // The panel's unload puts the bar back for a playback that goes on; this one ends.
    playWalkBar_->lower();
    playWalkBar_->hide();
    if (ToolbarMode == 0) {
        mainToolbar_->show();
        mainToolbar_->raise();
    } else {
        Mai_ChangeToolbarType();
    }
    Qvi_StopAction(0);
    Qvi_SetPartsDisp(-1, -1);
    if (StartMode == 2)
        Qvb_ShowEditingUi(true);
    Qvb_ApplyUiState(UiMode::Viewing);
    Mai_LayoutViews();
    Form_Resize();
    Qvb_RedrawViewGroup(4);
}

// The face of the playback that ends, for the next one; a shown panel gives the toolbar its
// room back.
void MainWindow::storePlaybackFace() {
    const bool panelShown = itemChecked("PlayWalkPanel");
    // A shown panel is stored as 0 and the bar as 1, the values by which PlayWalkThrough_Click
    // picks the face next time.
    writeEnvironmentLong("PlayWalkPanel", panelShown ? 0 : 1);
    if (panelShown) {
        ViewAreaTop = mainToolbar_->height();
        Form_Resize();
    }
}

void MainWindow::PlayWalkPanel_Click() {
    // The panel itself tells which face is in use: Qt flips the item's mark before this runs.
    if (recForm() && recForm()->isVisible()) {
        // showPlayBar clears the item's mark before the panel is hidden, so the tool window's
        // condition no longer asks for it to be shown.
        showPlayBar();
        if (recForm())
            recForm()->hide();
        return;
    }
    for (QWidget* bar : {walkThroughBar_, playWalkBar_}) {
        // The bars are moved just above the top edge as well as hidden; showPlayBar moves the play
        // bar back to the corner.
        bar->move(0, -bar->height());
        bar->hide();
    }
    mainToolbar_->hide();
    ViewAreaTop = 0;
    Form_Resize();
    if (Viw_RecForm* panel = loadRecForm()) {
        // Together with the mark set below, this fulfils the condition given to addToolWindow in
        // loadRecForm.
        RecPanelShown = -1;
        panel->show();
        setItemChecked("PlayWalkPanel", -1, true);
    }
}

// One step of playback. The views are redrawn only if the panel reports a move, but the sensors
// are checked at each step, also while the camera stands still. FirstSensorTest is passed on with
// its value and then cleared, so only the first check after it was set sees it.
void MainWindow::playbackTick() {
    int16_t moved = 0;
    if (recForm())
        recForm()->PlayView(moved);
    if (moved) {
        Qvb_RedrawViewGroup(3);
        Qvb_UpdateCameraMarks();
    }
    Vector3 eye = currentCamera().eye;
    Qvi_CheckSensor(CurrentLayerPart, &eye, FirstSensorTest);
    FirstSensorTest = 0;
}

// ---- Walk editing -------------------------------------------------------------------------------

void MainWindow::CreateLead_Click() {
    Qvb_ApplyUiState(UiMode::WalkPathEditing);
    // Adds to the overlay value already there: 0 becomes 3 and 2 becomes 5.
    RouteOverlay = int16_t(RouteOverlay + 3);
    createNewPath();
}

void MainWindow::LeadPointEdit_Click() {
    if (Qvi_GetPathNum() < 1)
        return;
    Qvb_ApplyUiState(UiMode::WalkPathEditing);
    RouteOverlay = int16_t(RouteOverlay + 3);
    editPath();
}

void MainWindow::RemoveLead_Click() {
    if (Qvi_GetPathNum() < 1)
        return;
    RouteOverlay = 4;
    {
        // The inner block destroys the form before the remaining paths are counted.
        Viw_RemoveForm form(this);
        form.RemoveWalk();
    }
    // With the last path gone, the items and buttons that need one are disabled. Applying the
    // current mode again then brings the rest of the window up to date.
    if (Qvi_GetPathNum() == 0) {
        for (const char* name : {"LeadPointEdit", "RemoveLead", "PlayWalkThrough"})
            setItemEnabled(name, -1, false);
        for (QToolButton* button : {playCmd_, rewCmd_, cueCmd_})
            button->setEnabled(false);
    }
    Qvb_ApplyUiState(InteractionMode);
}

// ---- Handlers -----------------------------------------------------------------------------------

void MainWindow::installRecordHandlers() {
    // Files each handler under the name of its menu item. The handlers take the item's index,
    // which none of those here uses.
    auto on = [this](const char* name, std::function<void(int)> handler) {
        handlers_.insert(QString::fromLatin1(name), std::move(handler));
    };
    on("RegisterWalkThrough", [this](int) { RegisterWalkThrough_Click(); });
    on("StopRegister", [this](int) { StopRegister_Click(); });
    on("PlayWalkThrough", [this](int) { PlayWalkThrough_Click(); });
    on("ExitPlay", [this](int) { ExitPlay_Click(); });
    on("PlayWalkPanel", [this](int) { PlayWalkPanel_Click(); });
    // Checked while the playback panel is the face of playback.
    item(QStringLiteral("PlayWalkPanel"))->setCheckable(true);
    on("CreateLead", [this](int) { CreateLead_Click(); });
    on("LeadPointEdit", [this](int) { LeadPointEdit_Click(); });
    on("RemoveLead", [this](int) { RemoveLead_Click(); });
    on("DeleteViewMenu", [this](int) {
        Viw_RemoveForm form(this);
        form.RemoveView();
    });
    on("RegisterView", [this](int) {
        {
            // The dialog is modal, so the menu and the name list below are rebuilt after it has
            // closed, whether or not a viewpoint was registered. Overwriting is disabled in this
            // use of the form.
            Viw_NameForm form(QString(), this);
            form.overwriteCmd()->setEnabled(false);
            form.exec();
        }
        Mai_ViewPointToMenu();
        Viw_SetViewNameCombo();
        Qvb_ApplyUiState(InteractionMode);
    });
    on("OtherViewData", [this](int) { Viw_OtherForm(QStringLiteral("その他の視点")); });
    on("ViewEasySetMenu", [this](int) {
        Qvb_ShowCommandHelp(QStringLiteral("ViewEasySet"));
        // The two viewpoint dialogs exclude each other: opening one disables the menu item of the
        // other. CameraDialogKind tells them apart, 2 for this one and 1 for the numeric one.
        setItemEnabled("ViewNumericSetMenu", -1, false);
        CameraDialogKind = 2;
        Qvi_SetCameraMode(1);
        Viw_ShowEasyForm(this);
        Qvb_EraseCameraMarks();
        Qvb_ApplyUiState(UiMode::ViewpointDialog);
        Qvb_RedrawViews();
    });
    on("ViewNumericSetMenu", [this](int) {
        Qvb_ShowCommandHelp(QStringLiteral("ViewNumericSet"));
        setItemEnabled("ViewEasySetMenu", -1, false);
        CameraDialogKind = 1;
        Qvi_SetCameraMode(1);
        Viw_ShowNumericForm(this);
        Qvb_EraseCameraMarks();
        Qvb_ApplyUiState(UiMode::ViewpointDialog);
        Qvb_RedrawViews();
    });

    // The walk bar's record button starts and stops as the menu items do.
    connect(recCmd_, &QToolButton::clicked, this, [this] {
        if (InteractionMode == UiMode::Walking)
            RegisterWalkThrough_Click();
        else if (InteractionMode == UiMode::Recording)
            StopRegister_Click();
        // The click has already flipped the button, so its mark is set again from the mode
        // reached. If no lead could be created the mode is still Walking and the button comes out
        // unmarked.
        recCmd_->setChecked(InteractionMode == UiMode::Recording);
    });

    installWalkRoutes();
}
