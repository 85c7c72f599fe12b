// The menu items that open the dialogs of the other areas, each in its mode, the measure mode,
// and the two start settings of the Environment menu.
#include "mainwindow.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/wizardlists.h"

#include "appearance/appearanceforms.h"
#include "behaviours/behaviourdialogs.h"
#include "parts/partforms.h"
#include "shapes/selection.h"
#include "shapes/shapeforms.h"

#include "common/commandhelp.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"

#include "vendra.h"

namespace {

// One dialog command: its help key, whether it forgets an armed creation, the mode it applies
// before the dialog (-1 none) and what it opens.
struct DialogCommand {
    const char* item;
    // Null leaves the help sentence as it is; seven rows, ColorSelMenu among them, do so.
    const char* helpKey;
    bool disarm;
    int16_t mode;
    // A plain function pointer, so the lambdas in the table can't capture anything. The window
    // comes in as the argument instead, and only the AllocateMenu row uses it.
    void (*open)(MainWindow&);
};

// A model without a shape doesn't count: with parts -1, model 3 and shape -1 the answer is false.
// A part number alone is enough.
bool somethingSelected() {
    return SelectionState.parts != -1 || (SelectionState.model != -1 && SelectionState.shape != -1);
}

// The handlers keep references to these rows for as long as they are installed, so the table must
// stay at namespace scope. A copy local to installDialogCommands would leave them dangling.
const DialogCommand kDialogCommands[] = {
    {"LightMenu", "Light", false, -1, [](MainWindow&) { Lit_ShowLightPanel(CurrentLayerPart); }},
    {"SetColorMenu", "SetColor", true, UiMode::ColourDialog,
     [](MainWindow&) {
         const SelectionStateRecord& s = SelectionState;
         // The shape's own colour wins when a shape is selected. The part's colour is the
         // fallback, which relies on the somethingSelected test made before this opener runs.
         OpenUsingPaletteFromMenu(s.model != -1 && s.shape != -1
                                      ? Qvi_GetShapeColor(s.model, s.shape)
                                      : Qvi_GetPartsColor(s.parts));
     }},
    {"SetTextureMenu", "SetTexture", true, UiMode::ColourDialog,
     [](MainWindow&) { Tex_ShowMainForm(); }},
    {"ColorSelMenu", nullptr, true, -1, [](MainWindow&) { Mai_ShowColorPicker(); }},
    {"ColorMakeMenu", nullptr, false, -1, [](MainWindow&) { Col_ShowMakeForm(); }},
    {"VrmlAnchorMenu", "Anchor", false, -1, [](MainWindow&) { Vrm_AnchorForm(); }},
    {"VrmlInlineMenu", "Inline", false, -1, [](MainWindow&) { Vrm_InlineForm(); }},
    {"SetAttributeMenu", "SetAttribute", false, -1, [](MainWindow&) { Mdl_AttrSetLoad(); }},
    {"SetObjectMenu", "SetObject", false, -1, [](MainWindow&) { Run_ObjectRelSetForm(); }},
    {"ModelActionMenu", "ModelAction", false, -1,
     [](MainWindow&) { ActionSet(SelectionState.parts); }},
    {"RouteMenu", "ModelRoute", false, -1, [](MainWindow&) { RouteForm(); }},
    {"SensorMenu", "SensorDef", false, UiMode::SensorDialog,
     [](MainWindow&) { SensorDefineForm(); }},
    {"AllocateMenu", "Allocate", true, -1,
     [](MainWindow& window) {
         const SelectionStateRecord s = SelectionState;
         // A selected shape goes with part -1, and a part goes with model and shape -1; those two
         // -1 values make Mai_AllocateObject open the part dialog. It applies the mode itself,
         // ShapeDialog or PartDialog, which is why this row's mode is -1.
         if (s.model != -1 && s.shape != -1)
             window.Mai_AllocateObject(-1, s.model, s.shape, s.shapeType);
         else
             window.Mai_AllocateObject(s.parts, -1, -1, -1);
         SelectionState.pickCycleArmed = false;
     }},
    {"PartsOriginMenu", nullptr, false, -1, [](MainWindow&) { Prt_OriginFormExecute(); }},
    {"AttrSumMenu", nullptr, false, -1, [](MainWindow&) { Atr_ShowTotals(); }},
    {"EnvMenu", "GeneralProperty", false, -1, [](MainWindow&) { Env_MainForm(); }},
    {"ObjectRelEnvMenu", nullptr, false, -1, [](MainWindow&) { Run_EnvSetForm(); }},
    {"ModelCreateDefaultMenu", nullptr, false, -1, [](MainWindow&) { ModelCreateDefaultForm(); }},
    {"AllocateBaseSet", nullptr, false, -1, [](MainWindow&) { AllocateBaseForm(); }},
};

// The InitModeSelectMenu handler moves the registry's default root for a while and must put it
// back to 1 before it calls this.
void writeEnvironmentLong(const char* name, int32_t value) {
    RegKeyHandle environment("Environment");
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(environment.handle(), valueName.ref(), value);
}

} // namespace

void MainWindow::installDialogCommands() {
    for (const DialogCommand& command : kDialogCommands)
        handlers_.insert(QString::fromLatin1(command.item), [this, &command](int) {
            if (command.disarm)
                ArmedShapeEntry = -1;
            if (command.helpKey)
                Qvb_ShowCommandHelp(QString::fromLatin1(command.helpKey));
            // With nothing selected the colour command stops here: the armed creation is already
            // forgotten and the help sentence shown, but the mode hasn't changed and no palette
            // opens.
            if (command.item == std::string_view("SetColorMenu") && !somethingSelected())
                return;
            if (command.mode >= 0)
                Qvb_ApplyUiState(command.mode);
            command.open(*this);
        });

    handlers_.insert(QStringLiteral("MeasureMenu"), [this](int) {
        // The item's check mark is the on/off state of the measure mode, so the same command both
        // enters and leaves it.
        if (itemChecked("MeasureMenu")) {
            setItemChecked("MeasureMenu", -1, false);
            Qvb_ApplyUiState(modeBeforeMeasure);
            measureClickCount = 0;
            unsetCursor();
        } else {
            setItemChecked("MeasureMenu", -1, true);
            measureClickCount = 0;
            // Read before Measuring is applied. Read afterwards, it could hold Measuring itself,
            // and leaving would have no earlier mode to return to.
            modeBeforeMeasure = InteractionMode;
            ToolbarSyncOn = true;
            Qvb_ApplyUiState(UiMode::Measuring);
        }
        LoadedCursorCode = QStringLiteral("-1");
    });

    handlers_.insert(QStringLiteral("RunModeTypeMenu"), [this](int index) {
        if (index < 0 || index > 2)
            return;
        // RunOption still holds the old choice here, so the old mark must go before the
        // assignment. Going from 0 to 2 unmarks item 0, stores 2 and marks item 2; choosing the
        // same item again unmarks and marks it.
        setItemChecked("RunModeTypeMenu", RunOption, false);
        RunOption = int16_t(index);
        setItemChecked("RunModeTypeMenu", index, true);
        writeEnvironmentLong("RunOption", index);
    });

    handlers_.insert(QStringLiteral("InitModeSelectMenu"), [this](int index) {
        if (index < 0 || index > 1)
            return;
        setItemChecked("InitModeSelectMenu", 0, index == 0);
        setItemChecked("InitModeSelectMenu", 1, index == 1);
        // The wizard key is looked up under its own root. The default root goes back to 1 below,
        // before the Environment value is written.
        Qvi_RegSetDefaultRoot(wizardRegistryRoot());
        int32_t wizards = 0;
        {
            // The inner block ends the key handle's life before the default root changes back.
            RegKeyHandle wizard("WIZARD");
            EngineString valueName{std::string_view("WizardNum")};
            // The tests run left to right and stop at the first failure, so a missing key, a
            // missing value or a failed read each end with a count of 0.
            if (wizard.handle() == 0 || Qvi_RegCheckValue(wizard.handle(), valueName.ref()) != 0 ||
                Qvi_RegGetValueLong(wizard.handle(), valueName.ref(), &wizards) != 0)
                wizards = 0;
        }
        Qvi_RegSetDefaultRoot(1);
        // Only a negative count forces 0: with WizardNum -1, index 1 is stored as 0, while a count
        // of 0 or 5 keeps the 1.
        WizardMenuShow = int16_t(wizards < 0 ? 0 : index);
        writeEnvironmentLong("WizardMenuShow", WizardMenuShow);
    });
}
