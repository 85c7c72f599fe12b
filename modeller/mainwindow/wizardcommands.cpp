// Wizards and plug-ins are programs of their own: the modeller hands them exchange files in
// its temporary folder, waits for them and loads the script they leave. Here: re-editing a
// part a wizard made, creating a plug-in shape, and taking a wizard house's dimensions into the
// creation defaults.
#include "mainwindow.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/wizardlists.h"
#include "mouseinput.h"
#include "parts/layerlist.h"
#include "ribbon.h"
#include "viewcommands.h"

#include "shapes/createsettings.h"
#include "shapes/pluginform.h"
#include "shapes/selection.h"
#include "shapes/wallfit.h"

#include "parts/levwindowform.h"
#include "parts/parttree.h"

#include "common/edition.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/redraw.h"
#include "common/regnumbers.h"
#include "common/runprogram.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"

#include "vendra.h"

#include <QFile>

namespace {

QString exchangePath(const char* name) {
    return TempFolder + QLatin1Char('/') + QString::fromLatin1(name);
}

QString productTitle() {
    return QString::fromUtf8(currentEdition().productName);
}

} // namespace

void MainWindow::WizardTB_Click(bool down) {
    if (!down)
        return;
    if (Ribbon* r = ribbon(QStringLiteral("WizardTB"))) {
        const bool was = ControlEventsOn;
        ControlEventsOn = false;
        r->setChecked(false);
        ControlEventsOn = was;
    }
    if (!ControlEventsOn || SelectionState.parts < 0)
        return;
    // The new part takes over the name and placement the user gave the one it replaces, as the
    // placement dialog's re-edit does; while that dialog is open its record (and the backup its
    // Cancel puts back) is what counts.
    if (PartDialogKind != 1)
        Mdl_ReadSelection();
    const int32_t part = Mai_ReeditWizardPart({});
    if (part == -2)
        return;
    if (part > 0) {
        Mdl_WriteSelection();
        Qvb_FillLayerCombo();
        Qvb_SelectLayerCombo(CurrentLayerPart);
        Mai_PrintGridInterval();
        Qvb_TreeSetPartName();
        // A door or window made again cuts its opening into the walls it stands in; the part
        // keeps the turn the user gave it. The undo of the re-edit brings the old part back,
        // not the walls, so nothing is kept for it; an open placement dialog keeps its own
        // backup for its Cancel.
        if (itemChecked("OpenWindowMode")) {
            SelectionStateRecord& s = SelectionState;
            Vector3 turned = s.rotation;
            Mdl_FitPartIntoWalls(s.location, turned, s.size);
            if (PartDialogKind != 1)
                Mdl_ClearWallBackup();
        }
        Qvb_RedrawViewsMarked();
        SceneModified = 1;
    } else {
        Qvb_RedrawViews();
    }
    Qvb_ApplyUiState(UiMode::PartSelected);
}

int32_t MainWindow::Mai_ReeditWizardPart(const std::function<void()>& beforeRun) {
    if (showMessageBox(QStringLiteral("このパーツを再編集しますか？\n(テクスチャや色情報等は削除"
                                      "されます。)"),
                       productTitle(), QV_MB_YESNO | QV_MB_ICONQUESTION) != QV_IDYES)
        return -2;
    Qvb_LoadWizardList();
    const QString script = exchangePath("~QZWIZ.QZS");
    const QString parameters = exchangePath("~QZWIZ.QZP");
    QFile::remove(script);
    QFile::remove(parameters);

    const int32_t oldPart = SelectionState.parts;
    int32_t id = 0;
    EngineString storedName, storedProgram;
    EngineString parameterFile(parameters);
    Qvi_GetWizard(oldPart, &id, storedName.ref(), storedProgram.ref(), parameterFile.ref());
    QString name = storedName.text();
    QString program = storedProgram.text();
    if (!Qvb_FindWizard(id, name, program)) {
        showMessageBox(QStringLiteral("このパーツを作成したウィザードがインストールされていないた"
                                      "め、編集は行えません。"),
                       productTitle(), QV_MB_OK);
        return -2;
    }
    if (beforeRun)
        beforeRun();
    // The wizard's own windows must not open behind the hierarchy window; it is on top again
    // once the wizard has ended.
    Lev_FrameDialog(true);
    Qvb_RunProgramAndWait(program, {script, parameters});
    Lev_FrameDialog(false);
    if (!QFile::exists(script))
        return -2;

    const int16_t undoBefore = UndoKind;
    const int16_t clipboardBefore = ClipboardKind;
    const int16_t modifiedBefore = SceneModified;
    SelectionState.parts = oldPart;
    Qvb_TreePartRemoved();
    Qvi_SelectParts(-1);
    Qvi_SetHandleControlSW(7, 7, SizeDragEnabled != 0 ? 7 : 0);
    Qvi_HideParts(oldPart);
    // The name and placement stay: the new part takes them over from the one it replaces.
    SelectionState.parts = SelectionState.model = SelectionState.shape = -1;
    SelectionState.shapeType = -1;
    SelectionState.dragHandleKind = -1;
    SelectionState.pickCycleArmed = false;
    ClipboardKind = 2;
    UndoKind = UndoEdit::Delete;
    SceneModified = 1;
    Mdl_DeselectAll();

    const int32_t newPart = Qvi_CreateChildParts(CurrentLayerPart);
    EngineString scriptName(script);
    // A script that does not load leaves nothing to show: the empty part goes and the old part
    // comes back, selected, as when the wizard wrote nothing.
    if (newPart < 0 || Qvi_LoadWizardScript(newPart, scriptName.ref(), 0) < 0) {
        // The reader may have removed the part already.
        if (newPart >= 0 && Qvi_CheckPartsIndex(newPart) == 0)
            Qvi_DeleteParts(newPart);
        const int32_t shown = Qvi_ShowParts(0);
        const int32_t back = shown >= 0 ? shown : oldPart;
        UndoKind = undoBefore;
        ClipboardKind = clipboardBefore;
        SceneModified = modifiedBefore;
        if (Qvi_SelectParts(back) == 0)
            SelectionState.parts = back;
        // The tree shows the old part again.
        Qvb_TreePartAdded();
        return -1;
    }
    Mai_CheckHouseParameter();
    if (Qvi_SelectParts(newPart) == 0) {
        Qvi_ViewInitialize();
        Qvi_ViewWholeOrthogonal(1);
        Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
    }
    SelectionState.parts = newPart;
    EngineString wizardName(name);
    EngineString wizardProgram(program);
    EngineString wizardParameters(parameters);
    Qvi_SetWizard(newPart, id, wizardName.ref(), wizardProgram.ref(), wizardParameters.ref());
    // The tree shows the new part in the place of the old one.
    Qvb_TreePartAdded();
    return newPart;
}

void MainWindow::Mai_PluginModelCreate() {
    PluginChoice choice;
    if (PluginSelect(choice) == 1) {
        // A script left by an earlier run must not pass for this run's result.
        removePluginExchangeFiles();
        if (Mdl_RunPlugin(choice.programPath) && QFile::exists(pluginScriptPath()))
            Mai_LoadPluginShape(choice);
    }
    Qvb_ApplyUiState(UiMode::ShapeSelected);
    Qvb_RedrawViews();
}

void MainWindow::Mai_LoadPluginShape(const PluginChoice& choice) {
    const int32_t model = Mai_ModelForNewShape();
    SelectionState.model = model;
    SelectionState.shapeType = SHAPE_POLYGON_EX;
    const int32_t shape = model >= 0 ? Qvi_CreateShape(model, SHAPE_POLYGON_EX) : -1;
    if (shape < 0) {
        Mai_AbandonNewShape(model);
        return;
    }
    SelectionState.shape = shape;
    EngineString script(pluginScriptPath());
    if (Qvi_LoadPluginScript(CurrentLayerPart, model, shape, script.ref(), 0) < 0) {
        Qvi_DeleteShape(model, shape);
        Mai_AbandonNewShape(model);
        return;
    }
    EngineString name(choice.name);
    EngineString program(choice.programPath);
    EngineString parameters(pluginParameterPath());
    Qvi_SetPlugin(model, shape, choice.id, name.ref(), program.ref(), parameters.ref());
    SelectionState.newShape = 1;
    Qvi_SelectShape(model, shape);
    int32_t move = 7, rotate = 7, size = 7;
    Qvi_GetShapeHandleControlSW(model, shape, &move, &rotate, &size);
    Qvi_SetHandleControlSW(move, rotate, size);
    SelectionState.dragHandleKind = -1;
    SceneModified = 1;
}

void MainWindow::Mai_CheckHouseParameter() {
    float thickness = -1, height = -1, floor = -1;
    Qvi_GetHouseInfo(&thickness, &height, &floor);
    Mdl_TakeHouseDefaults(thickness, height, floor);
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    float grid = 0;
    Qvi_GetGridInterval(&grid);
    if (grid <= 0) {
        QString text;
        getRegText(key, "GridInterval", text, QStringLiteral("1000"));
        const float stored = float(leadingNumber(text));
        Qvi_SetGridInterval(&stored);
    } else {
        writeRegNumber(key, "GridInterval", grid);
    }
}

// While a wizard or plug-in runs the scene must not change: the timers and the hand-overs of
// later starts wait, as for a modal dialog, and go on when it has ended.
void MainWindow::holdForProgramRun(bool hold) {
    if (hold) {
        mainTimerHeld_ = mainTimer_.isActive();
        redrawTimerHeld_ = redrawTimer_.isActive();
        mainTimer_.stop();
        redrawTimer_.stop();
        return;
    }
    if (mainTimerHeld_)
        mainTimer_.start();
    if (redrawTimerHeld_)
        redrawTimer_.start();
    mainTimerHeld_ = redrawTimerHeld_ = false;
    if (!pendingHandOvers_.isEmpty())
        QTimer::singleShot(0, this, &MainWindow::processHandOvers);
}
