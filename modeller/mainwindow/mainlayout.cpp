// The view layouts of the main window: the drawing areas over the splitter's panes for each
// SplitMode, the placement of the bars and the palette as the window changes size, the layout
// commands and the small frame events.
#include "mainwindow.h"

#include "appearance/palettestrip.h"

#include "common/mainstate.h"
#include "common/menustate.h"

#include "common/commandhelp.h"
#include "common/redraw.h"
#include "common/statuspanels.h"

#include "splitctrl.h"

#include <QAction>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {

// The command keys of the layouts, for the status help.
const char* const kLayoutCommandKeys[6] = {"FrontView", "SideView", "TopView",
                                           "PersView",  "AllView",  "TwoSideView"};

} // namespace

// Modes 0 to 3 show the one area of that index, while 4 and 5 turn on the divided display. Mode 5
// shows all four areas here as well; Mai_LayoutViews then hides the two it does not use, so it has
// to run after this.
void MainWindow::applySplitterLayout(int16_t mode) {
    if (mode == 4 || mode == 5) {
        split_->SetDispMode(true);
        for (QWidget* area : areas_)
            area->show();
    } else {
        split_->SetDispMode(false);
        for (int view = 0; view < 4; ++view)
            areas_[view]->setVisible(view == mode);
    }
    // Mai_LayoutViews picks the two-pane placement from this value (2) and not from SplitMode, so
    // the two must be changed together.
    split_->SetDispModeEx(mode == 4 ? 4 : mode == 5 ? 2 : 1);
}

void MainWindow::updateLayoutMenus() {
    for (int i = 0; i < 5; ++i)
        splitMenu_[i]->setChecked(SplitMode == i);
    splitAMenu_->setChecked(SplitMode == 5);
    // Checking a ribbon from code must not run a layout command. The ribbon handlers return while
    // ControlEventsOn is false, and the earlier value is put back so that a caller who had already
    // switched it off keeps it off.
    const bool was = ControlEventsOn;
    ControlEventsOn = false;
    ribbons_[0]->setChecked(SplitMode == 3);
    ribbons_[1]->setChecked(SplitMode == 5);
    ribbons_[2]->setChecked(SplitMode == 4);
    ControlEventsOn = was;
}

// Expects index 0 to 5. The clamp protects only the help key lookup, and the callers pass values
// already in range. Choosing the current layout again shows its help and changes nothing else.
void MainWindow::layoutCommand(int index) {
    Qvb_ShowCommandHelp(QString::fromLatin1(kLayoutCommandKeys[std::clamp(index, 0, 5)]));
    if (index == SplitMode)
        return;
    if (index == 5)
        splitAMenu_->setChecked(true);
    else
        splitMenu_[index]->setChecked(true);
    // SplitMode still holds the old layout here, so its mark can be cleared. The range test is
    // needed because setSplitMode stores a mode unchecked.
    if (SplitMode == 5)
        splitAMenu_->setChecked(false);
    else if (SplitMode >= 0 && SplitMode < 5)
        splitMenu_[SplitMode]->setChecked(false);
    SplitMode = int16_t(index);
    const float one = 1.0f;
    Qvi_SetZoomFactor(&one, &one);
    // The splitter's mode comes first, because Mai_LayoutViews reads it back together with the new
    // SplitMode.
    applySplitterLayout(SplitMode);
    Mai_LayoutViews();
    Qvb_ApplyUiState(InteractionMode);
}

void MainWindow::SplitMenu_Click(int index) {
    if (index < 0 || index > 4)
        return;
    layoutCommand(index);
}

void MainWindow::SplitAMenu_Click(int index) {
    (void)index;
    layoutCommand(5);
}

// The ribbon of the layout shown stays pressed, also when it is clicked again.
void MainWindow::SplitBMenuTB_Click(int index, bool value) {
    if (!ControlEventsOn || index != 0)
        return;
    layoutCommand(3);
    // The click has released the button of a layout that is still shown, so it is pressed in
    // again.
    if (!value)
        ribbons_[0]->setChecked(true);
}

void MainWindow::SplitAMenuTB_Click(int index, bool value) {
    if (!ControlEventsOn || index < 0 || index > 1)
        return;
    // Index 0 is the two-pane layout and index 1 the four-pane one. Their buttons sit one place
    // further on in ribbons_, at 1 and 2, because entry 0 belongs to the perspective layout.
    layoutCommand(index == 0 ? 5 : 4);
    if (!value)
        ribbons_[index == 0 ? 1 : 2]->setChecked(true);
}

void MainWindow::ResetSplitMenu_Click() {
    split_->ResetCrossPoint();
    Mai_LayoutViews();
}

void MainWindow::RedrawTimer_Timer() {
    redrawTimer_.stop();
    if (DeferredRedrawState == 1) {
        // The state moves on before the redraw, so code reached from the redraw, or a later tick,
        // no longer finds 1 and does not start the same redraw again.
        DeferredRedrawState = 2;
        Qvb_RedrawViewGroup(DeferredRedrawView);
    }
}

// Sets the top edge of the view area from the bar in use. With ToolbarMode 0 in modes 15 to 17 it
// changes nothing, so the edge set for the walk or play bar stays. ViewAreaLeft is written only in
// the first branch; Mai_ChangeToolbarType resets it to 0 for the other toolbar.
void MainWindow::placeToolbarBand() {
    const int width = client_->width();
    if (ToolbarMode != 0) {
        ViewAreaLeft = modelingToolBar_->width();
        ViewAreaTop = extendToolbar_->height();
        extendToolbar_->setGeometry(0, 0, width, extendToolbar_->height());
    } else if (!isWalkingMode(InteractionMode)) {
        for (QWidget* bar : {walkThroughBar_, playWalkBar_}) {
            bar->lower();
            // The bars are parked just above the client's top edge, out of sight, with their
            // horizontal position kept.
            bar->move(bar->x(), -bar->height());
        }
        ViewAreaTop = mainToolbar_->height();
        mainToolbar_->setGeometry(0, 0, width, mainToolbar_->height());
    }
}

// Places the areas from the splitter's present position, size and crossing, so the splitter must
// have its final geometry before this runs. All areas are hidden first and only those of the
// layout shown again; a SplitMode outside 0 to 4 without the two-pane display leaves none visible.
void MainWindow::Mai_LayoutViews() {
    placeToolbarBand();
    LayoutInProgress = true;
    // A zero in either coordinate means that no crossing is waiting. This must come before CrossX
    // and CrossY are read below.
    if (PendingCrossPoint[0] != 0 && PendingCrossPoint[1] != 0)
        split_->SetCrossPoint(PendingCrossPoint[0], PendingCrossPoint[1]);

    const int B = split_->Border();
    const int CX = split_->CrossX(), CY = split_->CrossY();
    const int SL = split_->x(), SW = split_->width(), SH = split_->height();
    const int T = ViewAreaTop;
    for (QWidget* area : areas_)
        area->hide();
    // The panes leave 2 * B + 1 pixels free around the crossing for the splitter's bar. With SL 0,
    // SW 800, CX 400 and B 2 the left pane covers 0 to 397 and the right one 403 to 799.
    if (split_->DispModeEx() == 2) {
        const QRect top(SL, T, std::max(0, CX - B), SH);
        const QRect pers(SL + CX + B + 1, T, std::max(0, SW - CX - B - 1), SH);
        areas_[2]->setGeometry(top);
        areas_[3]->setGeometry(pers);
        // Areas 0 and 1 stay hidden but still get a valid size, that of the pane they share.
        areas_[0]->setGeometry(top);
        areas_[1]->setGeometry(pers);
        areas_[2]->show();
        areas_[3]->show();
    } else if (SplitMode == 4) {
        const int bottomTop = T + CY + B + 1;
        const int bottomHeight = std::max(0, SH + T - bottomTop);
        const int leftWidth = std::max(0, CX - B);
        const int rightLeft = SL + CX + B + 1;
        // rightLeft already contains SL, so it is added back: the width is SW - CX - B - 1, held
        // at zero when the crossing is close to the edge.
        const int rightWidth = std::max(0, SW - rightLeft + SL);
        const int topHeight = std::max(0, CY - B);
        areas_[0]->setGeometry(SL, bottomTop, leftWidth, bottomHeight);
        areas_[1]->setGeometry(rightLeft, bottomTop, rightWidth, bottomHeight);
        areas_[2]->setGeometry(SL, T, leftWidth, topHeight);
        areas_[3]->setGeometry(rightLeft, T, rightWidth, topHeight);
        for (QWidget* area : areas_)
            area->show();
    } else if (SplitMode >= 0 && SplitMode <= 3) {
        areas_[SplitMode]->setGeometry(SL, T, SW, SH);
        areas_[SplitMode]->show();
    }
    // The areas lie over the splitter's panes and would be covered by it without this.
    for (QWidget* area : areas_)
        area->raise();
    setClippingVolumesFromAreas();
    LayoutInProgress = false;
    // The clipboard copies follow the areas shown.
    Qvb_UpdateViewOutputMenus();
}

void MainWindow::Mai_ChangeToolbarType() {
    if (ToolbarMode != 0) {
        mainToolbar_->hide();
        extendToolbar_->raise();
        extendToolbar_->show();
        modelingToolBar_->show();
        ToolbarBandHeight = extendToolbar_->height();
        ViewAreaLeft = modelingToolBar_->width();
    } else {
        modelingToolBar_->hide();
        mainToolbar_->raise();
        mainToolbar_->show();
        extendToolbar_->hide();
        ToolbarBandHeight = mainToolbar_->height();
        ViewAreaLeft = 0;
    }
    // Form_Resize sets this again through placeToolbarBand, except in the walking modes with
    // ToolbarMode 0, where this value is the one that counts.
    ViewAreaTop = ToolbarBandHeight;
    Form_Resize();
}

// Divides the client area between splitter, palette and status bar, then has the areas laid over
// the result. PalettePosition 1 puts the palette below, 2 on the left and 3 on the right; other
// values hide it.
void MainWindow::Form_Resize() {
    if (!client_ || !split_)
        return;
    const int W = client_->width(), H = client_->height();
    const int S = statusBar_->height();
    const int TW = tabStrip1_->width(), TH = tabStrip1_->height();
    const int TH2 = tabStrip2_->height(), VW = vScroll1_->sizeHint().width();
    placeToolbarBand();
    const int L = ViewAreaLeft, T = ViewAreaTop;
    // The height left between the toolbar band and the status bar. When nothing is left the bars
    // keep their places, but the steps after this block still run.
    const int A = H - T - S;
    if (A > 0) {
        LayoutInProgress = true;
        statusBar_->setGeometry(0, H - S, W, S);
        statusBar_->show();
        // Beside the palette the splitter's width is the palette's to decide (below).
        if (PalettePosition == 2 || PalettePosition == 3)
            split_->move(L, T);
        else
            split_->setGeometry(L, T, std::max(0, W - L), split_->height());
        auto placeShapeBar = [&](int left, int height) {
            modelingToolBar_->setGeometry(left, T, modelingToolBar_->width(), height);
        };
        const bool palette = PalettePosition >= 1 && PalettePosition <= 3;
        for (QWidget* w :
             {static_cast<QWidget*>(palettePicture_), static_cast<QWidget*>(tabStrip1_),
              static_cast<QWidget*>(tabStrip2_), picture1_, static_cast<QWidget*>(vScroll1_)})
            w->setVisible(palette);
        if (PalettePosition == 1) {
            // With A 720 and TH 200 the splitter gets 520 and the palette the 200 below it. When
            // the palette does not fit, the splitter keeps its height and the palette starts at
            // its lower edge.
            if (A - TH > 0) {
                split_->setGeometry(L, T, W - L, A - TH);
                placeShapeBar(0, A - TH);
            }
            const int D = split_->y() + split_->height();
            palettePicture_->setGeometry(0, D, W, std::max(0, H - D - S));
            tabStrip1_->move(W - TW, D);
            for (QWidget* sel : picSel_)
                sel->move(tabStrip1_->x() + 2, D + TH - sel->height() - 2);
            tabStrip2_->move(0, D);
            picture1_->setGeometry(0, D + TH2, picture1_->width(), std::max(0, TH - TH2));
            // The picture and its scroll bar fill the space up to the tab strip: with W 1000, TW
            // 200 and VW 16 the picture is 784 wide and the scroll bar ends at 800, where the
            // strip begins. In a narrower window the old width stays.
            if (W > TW + VW) {
                picture1_->resize(W - TW - VW, picture1_->height());
                tabStrip2_->resize(W - TW - VW, TH2);
            }
            vScroll1_->setGeometry(picture1_->x() + picture1_->width(), picture1_->y(), VW,
                                   picture1_->height());
        } else if (PalettePosition == 2 || PalettePosition == 3) {
            const bool left = PalettePosition == 2;
            if (W - TW > 0) {
                // On the left the order is palette, shape bar, splitter. With W 1000, TW 200 and L
                // 40 the splitter starts at 240 and is 760 wide; on the right it starts at 40 and
                // the palette at 800.
                split_->setGeometry(left ? TW + L : L, T, W - TW - L, A);
                placeShapeBar(left ? TW : 0, A);
            } else {
                split_->setGeometry(left ? TW + L : L, T, split_->width(), A);
            }
            // Reads the splitter's width after it was set above, so the right-hand palette joins
            // it even when the old width was kept.
            const int panelLeft = left ? 0 : L + split_->width();
            palettePicture_->setGeometry(panelLeft, T, TW, std::max(0, H - T - S));
            tabStrip1_->move(panelLeft, T);
            for (QWidget* sel : picSel_)
                sel->move(panelLeft + 2, T + TH - sel->height() - 2);
            tabStrip2_->setGeometry(panelLeft, T + TH, TW, TH2);
            const int pictureHeight = A - TH - TH2 > 0 ? A - TH - TH2 : picture1_->height();
            picture1_->setGeometry(panelLeft, T + TH + TH2, TW > 0 ? TW - VW : picture1_->width(),
                                   pictureHeight);
            vScroll1_->setGeometry(picture1_->x() + picture1_->width(), picture1_->y(), VW,
                                   picture1_->height());
        } else {
            split_->setGeometry(L, T, W - L, A);
            placeShapeBar(0, A);
        }
        palettePicture_->lower();
        // Lowered last, the splitter ends up at the very bottom, beneath the palette's background.
        split_->lower();
        LayoutInProgress = false;
    }
    // Only the normal state is recorded, so a maximised or minimised size never replaces the
    // placement to restore.
    if (windowState() == Qt::WindowNoState)
        RememberedPlacement = geometry();
    const bool minimised = windowState() & Qt::WindowMinimized;
    for (const ToolWindow& tool : toolWindows_) {
        // Entries whose window is gone or not open are passed over, so restoring the main window
        // does not bring back a closed dialog.
        if (!tool.window || !(tool.open && tool.open()))
            continue;
        tool.window->setVisible(!minimised);
    }
    // Null until the load handler has made the strip, and a resize can come before that.
    if (paletteStrip_)
        paletteStrip_->layoutChanged();
    Mai_LayoutViews();
}

void MainWindow::addToolWindow(QWidget* window, std::function<bool()> open) {
    // A deleted window leaves a null pointer in its entry. Such entries are removed here, on the
    // next addition, so the list does not keep growing.
    std::erase_if(toolWindows_, [](const ToolWindow& tool) { return !tool.window; });
    toolWindows_.push_back({window, std::move(open)});
}
