// What shapes/ and parts/ ask of the window because it sees the areas above them: the
// hierarchy window's upkeep for the shapes, the colour module's list and the palette strip
// for the hierarchy window.
#include "mainwindow.h"

#include "appearance/colormodule.h"
#include "appearance/palettestrip.h"
#include "appearance/palettetexform.h"
#include "parts/levwindowform.h"
#include "parts/parttree.h"

#include <QComboBox>

void MainWindow::Qvb_TreeUnmarkSelection() {
    ::Qvb_TreeUnmarkSelection();
}

void MainWindow::Qvb_TreeShapeEdited() {
    ::Qvb_TreeShapeEdited();
}

void MainWindow::Lev_FrameDialog(bool opening) {
    ::Lev_FrameDialog(opening);
}

void MainWindow::Col_LoadColorList() {
    ::Col_LoadColorList();
}

QString MainWindow::Col_ListNameOf(int32_t index) const {
    return ::Col_ListNameOf(index);
}

int16_t MainWindow::paletteKind() const {
    return paletteStrip_ ? paletteStrip_->PaletteKind : int16_t(1);
}

int MainWindow::paletteObjectLevel() const {
    return paletteStrip_ && paletteStrip_->CmbObjectLv ? paletteStrip_->CmbObjectLv->currentIndex()
                                                       : -1;
}

int32_t MainWindow::Mai_CreatePaletteTexture(const QString& image) {
    return paletteStrip_ ? paletteStrip_->Mai_CreatePaletteTexture(image) : -1;
}

int32_t MainWindow::Pal_UseDefalut() const {
    return ::Pal_UseDefalut;
}
