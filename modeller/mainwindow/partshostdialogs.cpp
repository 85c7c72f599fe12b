// The dialogs of the areas above parts/ that the part hierarchy window and the attribute totals
// open through the window's PartsHost: parts/ sees none of those areas, the main window sees
// them all.
#include "mainwindow.h"

#include "appearance/appearancedialogs.h"
#include "behaviours/behaviourdialogs.h"
#include "files/etcfileform.h"
#include "walk/walkdialogs.h"

bool MainWindow::editSceneColour(int32_t colourIndex) {
    return OpenUsingPaletteFromMenu(colourIndex);
}

int16_t MainWindow::editTexture() {
    return Tex_ShowMainForm();
}

int16_t MainWindow::editTextureOfColour(int16_t colour) {
    return Tex_ShowMainFormForColor(colour);
}

void MainWindow::editLight(int32_t parts, int32_t light) {
    Lit_ShowLightPanelAt(parts, light);
}

void MainWindow::editViewpoint(int32_t viewIndex) {
    Viw_ShowEasyFormOn(this, viewIndex);
}

void MainWindow::editVrmlAnchor() {
    Vrm_AnchorForm();
}

void MainWindow::editVrmlInline() {
    Vrm_InlineForm();
}

void MainWindow::editLinkedFiles() {
    Run_ObjectRelSetForm();
}

void MainWindow::editPropagationRoute() {
    RouteForm();
}

void MainWindow::editPartAction(int32_t parts) {
    ActionSet(parts);
}

void MainWindow::editSensors() {
    SensorDefineForm();
}

void MainWindow::editWalk(int32_t walk) {
    editPathBy(walk);
}

int16_t MainWindow::chooseTotalsTemplate(QString& path) {
    return Etc_FileForm::XlsFileSelect(path);
}

int16_t MainWindow::chooseTotalsOutput(QString& path) {
    return Etc_FileForm::EtcFileInput(path);
}
