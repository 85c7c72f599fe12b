// The New command: an empty scene at once, or the start panel with its wizards and its scene
// browser; and the modeller's side of the wizard protocol.
#include "files/fileshost.h"
#include "files/scenecommands.h"
#include "files/wizardpanel.h"

#include "common/commandhelp.h"
#include "common/commonhost.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "common/runprogram.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {

// The toolbar refresh of the mode application is held while the scene is replaced.
class ToolbarHold {
public:
    ToolbarHold() : was_(ToolbarSyncOn) { ToolbarSyncOn = false; }
    ~ToolbarHold() { ToolbarSyncOn = was_; }

private:
    bool was_;
};

} // namespace

void InitMenu_Click() {
    Qvb_ShowCommandHelp(QStringLiteral("Init"));
    if ((Qvi_GetChildPartsNum(0) != 0 || Qvi_GetPartsModelIndex(0) != -1) &&
        Mai_AskSaveChanges() != 1)
        return;
    ToolbarHold hold;
    WizardChoice choice;
    if (WizardMenuShow == 1 && Wiz_OpenForm::Wiz_Select(mainWindowWidget(), choice) != 1)
        return;
    switch (choice.selflg) {
    case 0:
        Mai_NewFile();
        break;
    case 1:
        Mai_RunWizard(choice.path, choice.wizardId, choice.wname);
        break;
    case 2:
        if (Mai_LoadSceneFile(choice.path, choice.fileName, choice.thumbnailSize) != 1)
            return;
        afterSceneLoad();
        break;
    default:
        return;
    }
    Qvb_RedrawViews();
}

bool Mai_RunWizard(const QString& program, int32_t wizardId, const QString& wizardName) {
    CommonHost* window = commonHost();
    FilesHost* files = filesHost();
    if (!window || !files)
        return false;
    const QString script = TempFolder + QStringLiteral("/~QZWIZ.QZS");
    const QString parameters = TempFolder + QStringLiteral("/~QZWIZ.QZP");
    // Both exchange files of an earlier run go first: a parameter file left by a cancelled
    // re-edit must not be stored with the next wizard's part.
    std::error_code error;
    std::filesystem::remove(script.toStdString(), error);
    std::filesystem::remove(parameters.toStdString(), error);
    Qvb_RunProgramAndWait(program, {script, parameters});
    if (!QFileInfo(script).isFile())
        return false;
    {
        ToolbarHold hold;
        Mai_NewFile();
        const int32_t part = Qvi_CreateChildParts(0);
        EngineString scriptName(script);
        Qvi_LoadWizardScript(part, scriptName.ref(), 0);
        files->checkHouseParameter();
        EngineString name(wizardName), text(program), parameterName(parameters);
        Qvi_SetWizard(part, wizardId, name.ref(), text.ref(), parameterName.ref());
        Qvi_ViewWholeOrthogonal(0);
        Qvi_ViewWholePerspective(0, 0, 0.6f);
        window->Mai_LayoutViews();
        // The new parts in the layer lists, the script's grid, viewpoints and colours shown.
        files->refreshSceneShown();
    }
    SceneModified = 1;
    Qvb_ApplyUiState(InteractionMode);
    window->updateTitle();
    return true;
}
