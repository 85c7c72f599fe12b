// The main window's side of the scene file commands of files/: its menu items and members run
// the area's procedures, and it brings what it shows into line with a new or loaded scene.
#include "mainwindow.h"

#include "mouseinput.h"
#include "viewcommands.h"

#include "appearance/colormodule.h"
#include "appearance/palettestrip.h"
#include "files/scenecommands.h"

#include "surfacewindow.h"

void MainWindow::refreshSceneShown() {
    // Grid interval and base size, the viewpoint menu, the view-name list, the layer list with
    // its first entry selected and its menu, the walk-mode marks, the display menus.
    Mai_RefreshSceneLists();
    currentViewCopy_ = currentSceneView();
    viewAtLoad_ = currentViewCopy_;
    reloadSceneColours();
}

void MainWindow::reloadSceneColours() {
    Col_LoadColorList();
    if (paletteStrip_)
        paletteStrip_->reloadSceneColours();
}

void MainWindow::readBrowserDrags() {
    if (paletteStrip_)
        paletteStrip_->DragFromBrowser = 1;
}

void MainWindow::OpenMenu_Click() {
    ++openCommandRuns;
    ::OpenMenu_Click();
}

void MainWindow::openSceneByPath(const QString& file, int16_t autosave) {
    ::openSceneByPath(file, autosave);
}

void MainWindow::ReadQzMenu_Click() {
    ::ReadQzMenu_Click();
}

void MainWindow::ReadDxfMenu_Click() {
    ::ReadDxfMenu_Click();
}

void MainWindow::OpenScriptMenu_Click() {
    ::OpenScriptMenu_Click();
}

void MainWindow::InitMenu_Click() {
    ++newCommandRuns;
    ::InitMenu_Click();
}

void MainWindow::installFileCommands() {
    auto on = [this](const char* name, std::function<void(int)> handler) {
        handlers_.insert(QString::fromLatin1(name), std::move(handler));
    };
    on("WriteMenu", [this](int index) { Mai_WriteQzFile(int16_t(index)); });
    on("ReadQzMenu", [this](int) { ReadQzMenu_Click(); });
    on("ReadDxfMenu", [this](int) { ReadDxfMenu_Click(); });
    on("OpenScriptMenu", [this](int) { OpenScriptMenu_Click(); });
}

// ---- What the palette strip asks of the window -------------------------------------------------

QObject* MainWindow::viewSurface(int view) const {
    return surface(view);
}

void MainWindow::pickDropSelection(int view, float x, float y, int level, int32_t& found,
                                   int32_t& belowPart, int32_t& mesh) {
    DrawAreaInput& input = DrawAreaInput::of(this);
    input.Mai_PickSelection(view, x, y, level, found);
    belowPart = input.dropBelowPart;
    mesh = input.pickMesh;
}
