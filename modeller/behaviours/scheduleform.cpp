// The schedule editor's window: loading, the openers, the tabs, the frame rate and the overlap
// check, the ruler, OK, Cancel, "設定終了", "導線削除" / "動作削除" and closing.
#include "scheduleform.h"

#include "scheduletimeline.h"

#include "common/commonhost.h"
#include "common/dialogkeys.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/tooltipform.h"
#include "parts/levwindowform.h"
#include "parts/parttree.h"
#include "settings/enginetext.h"
#include "shapes/dragselection.h"
#include "shapes/selection.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The QPointer turns null by itself once the widget is destroyed, so callers that go through here
// see either a live form or null, not a dangling pointer.
QPointer<ScheduleForm>& openForm() {
    static QPointer<ScheduleForm> form;
    return form;
}

// max is a starting length, not a limit: the walk page's scroll handlers raise it by 10 when the
// end is reached, and its page step of 10 is replaced by the number of visible cells at the first
// repaint.
QScrollBar* scrollBar(Qt::Orientation orientation, const char* name, int max, QWidget* parent) {
    auto* bar = new QScrollBar(orientation, parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, max);
    bar->setPageStep(10);
    bar->setSingleStep(1);
    return bar;
}

} // namespace

ScheduleForm* ScheduleForm::current() {
    return openForm().data();
}

// At most one editor is registered at a time: a second call hands back the open form with its
// state untouched. The openers are separate calls, so the caller still has to run one of them to
// choose what is edited and to show the window.
ScheduleForm* ScheduleForm::load() {
    if (openForm())
        return openForm();
    CommonHost* main = commonHost();
    auto* form = new ScheduleForm(mainWindowWidget());
    // Registered after the constructor has returned, so current() is null while the form is being
    // built and the hooks installed there do nothing until it is complete.
    openForm() = form;
    // The lambda asks current() instead of capturing the form, so the host can go on calling it
    // after the window has been deleted.
    if (main)
        main->addToolWindow(form, [] { return ScheduleForm::current() != nullptr; });
    return form;
}

// Order matters here: the pages are built before the font is measured, because RoutePicture[0]
// supplies the font, and the menus exist before their actions are checked or disabled. The window
// stays hidden; the openers show it.
ScheduleForm::ScheduleForm(QWidget* parent) : QMainWindow(parent, Qt::Tool) {
    setObjectName(QStringLiteral("ScheduleForm"));
    setWindowTitle(QStringLiteral("導線・動作設定"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(458, 191);

    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* left = new QVBoxLayout;
    ScheduleTab = new QTabBar(central);
    ScheduleTab->setObjectName(QStringLiteral("ScheduleTab"));
    ScheduleTab->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    ScheduleTab->addTab(QStringLiteral("導線設定"));
    ScheduleTab->addTab(QStringLiteral("動作設定"));
    left->addWidget(ScheduleTab);
    pages = new QStackedWidget(central);
    auto* walkPage = new QWidget(pages);
    walkPage->setObjectName(QStringLiteral("PagePicture0"));
    auto* actionPage = new QWidget(pages);
    actionPage->setObjectName(QStringLiteral("PagePicture1"));
    pages->addWidget(walkPage);
    pages->addWidget(actionPage);
    left->addWidget(pages, 1);
    outer->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    // The order of the calls below is the order of the buttons from top to bottom, since each one
    // is appended to the same column layout.
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, central);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    OKCmd = button("OKCmd", QStringLiteral("OK"));
    CancelCmd = button("CancelCmd", QStringLiteral("ｷｬﾝｾﾙ"));
    buttons->addSpacing(24);
    PreviewCmd = button("PreviewCmd", QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    buttons->addStretch(1);
    outer->addLayout(buttons);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("ScheduleStatus"));

    buildWalkPage(walkPage);
    buildActionPage(actionPage);
    buildMenus();

    connect(OKCmd, &QPushButton::clicked, this, &ScheduleForm::OKCmd_Click);
    connect(CancelCmd, &QPushButton::clicked, this, &ScheduleForm::CancelCmd_Click);
    connect(PreviewCmd, &QPushButton::clicked, this, &ScheduleForm::PreviewCmd_Click);
    // Escape is Cancel, as in every dialog (and refused with it while a walk point's view is
    // edited, when the button is disabled).
    installDialogKeys(this, nullptr, CancelCmd);
    // The click signal is used instead of currentChanged so that the setCurrentIndex calls in the
    // openers do not run ScheduleTab_Click. A click outside the tabs arrives with index -1 and is
    // dropped.
    connect(ScheduleTab, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && ScheduleTab->isEnabled()) {
            ScheduleTab->setCurrentIndex(index);
            ScheduleTab_Click(index);
        }
    });
    // One millisecond makes the timer fire about as often as the event loop allows, so playback
    // speed must come from elapsed time or the handler, not from counting on this interval. The
    // timer is not started here.
    PlayTimer.setInterval(1);
    connect(&PlayTimer, &QTimer::timeout, this, &ScheduleForm::PlayTimer_Timer);

    // Loading: the scene's content flags, the open flag, topmost, the part dialog kind.
    Qvi_CheckProfile(0, 1);
    ScheduleEditorOpen = true;
    PartDialogKind = 2;
    // Cell sizes follow the font, so the drawing scales with it. The minimums of 4 and 6 also keep
    // CellWidth and RowHeight from being zero, as both are used as divisors.
    const QFontMetrics metrics(RoutePicture[0]->font());
    CellWidth = std::max(4, metrics.horizontalAdvance(QStringLiteral("X")));
    RowHeight = std::max(6, metrics.height());
    // A negative x means that the mark is not shown. The cursor and range fields use the same
    // -RowHeight value, and the hit test and the frame rate change rely on it being below zero.
    PlayMarkX = -RowHeight;
    SuppressChange = true;
    EngineString name;
    // The walk rows are enumerated from 2 upwards and a result below 2 ends the loop. The row
    // number is kept as item data because openWalk looks a walk up by row, not by its place in the
    // list or its name.
    for (int32_t row = Qvi_GetViewNameTop(2, name.ref()); row >= 2;
         row = Qvi_GetViewNameNext(2, name.ref()))
        WalkNameCombo->addItem(name.text(), row);
    WalkNameCombo->setCurrentIndex(-1);
    SuppressChange = false;
    // setChecked does not emit triggered, so these marks are set without running FPSMenu_Click or
    // SyncMenu_Click.
    FPSMenu[0]->setChecked(true);
    SyncMenu->setChecked(true);
    // These depend on a cursor position or a copied item, and a fresh window has neither.
    for (QAction* a : {UpdatePers, AddMenu, CopyMenu, CutMenu, DeleteMenu, PasteMenu, ShiftMenu})
        a->setEnabled(false);
    // The hooks outlive the window. They capture nothing and look the form up at each call, so
    // after closing they fall through without touching a deleted object.
    panelRefreshHooks().schedule = [] {
        if (ScheduleForm* form = ScheduleForm::current())
            form->Prt_SetData();
    };
    overlayHooks().drawScheduleRoute = [](int view, QPainter& painter) {
        if (ScheduleForm* form = ScheduleForm::current())
            form->drawRoute(view, painter);
    };
}

// closeEvent has normally cleared the pointer already, and deletion on close is deferred, so a
// newer form may be registered by now. Comparing with this keeps the old form from unregistering
// the new one.
ScheduleForm::~ScheduleForm() {
    if (openForm() == this)
        openForm() = nullptr;
}

// Column 0 holds the names, column 1 the time pictures and column 2 the vertical scroll bar.
// RoutePicture[0] is the single walk row and RoutePicture[1] the grid below it; their index is
// passed on to the mouse and key handlers to tell them apart.
void ScheduleForm::buildWalkPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    WalkNameCombo = new QComboBox(page);
    WalkNameCombo->setObjectName(QStringLiteral("WalkNameCombo"));
    WalkNameCombo->setEditable(true);
    grid->addWidget(WalkNameCombo, 0, 0);
    RulerPicture[0] = new TimelinePicture(QStringLiteral("RulerPicture0"), page);
    RulerPicture[0]->setFixedHeight(20);
    grid->addWidget(RulerPicture[0], 0, 1, 1, 2);
    auto* caption = new QLabel(QStringLiteral("導線"), page);
    caption->setObjectName(QStringLiteral("CaptionLabel9"));
    grid->addWidget(caption, 1, 0);
    RoutePicture[0] = new TimelinePicture(QStringLiteral("RoutePicture0"), page);
    grid->addWidget(RoutePicture[0], 1, 1);
    LabelPicture = new TimelinePicture(QStringLiteral("LabelPicture"), page);
    LabelPicture->setFixedWidth(80);
    grid->addWidget(LabelPicture, 2, 0);
    RoutePicture[1] = new TimelinePicture(QStringLiteral("RoutePicture1"), page);
    grid->addWidget(RoutePicture[1], 2, 1);
    RouteVScroll = scrollBar(Qt::Vertical, "RouteVScroll", 20, page);
    grid->addWidget(RouteVScroll, 2, 2);
    RouteHScroll = scrollBar(Qt::Horizontal, "RouteHScroll", 20, page);
    grid->addWidget(RouteHScroll, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    // The font is measured again because RowHeight is not set until the constructor has finished
    // building the pages.
    const int row = QFontMetrics(RoutePicture[0]->font()).height();
    RoutePicture[0]->setFixedHeight(row + 3);
    RoutePicture[1]->setMinimumHeight(row * 3);

    // Sch_DrawRuler picks its ruler from CurrentTab, so without this test a repaint of the walk
    // ruler during action editing would draw on the other page's ruler.
    RulerPicture[0]->repaint = [this] {
        if (CurrentTab == 0)
            Sch_DrawRuler();
    };
    RoutePicture[0]->repaint = [this] { drawWalkRow(); };
    RoutePicture[1]->repaint = [this] {
        drawGrid();
        // The page steps are refreshed at repaint because that is when the current size is known.
        // A picture 300 pixels wide with 6 pixel cells gives a step of 50 cells; the minimum of 1
        // keeps paging working in a tiny window.
        if (RoutePicture[1]->width() > 7)
            RouteHScroll->setPageStep(std::max(1, RoutePicture[1]->width() / CellWidth));
        RouteVScroll->setPageStep(std::max(1, RoutePicture[1]->height() / RowHeight));
    };
    LabelPicture->repaint = [this] { drawLabels(); };
    for (int i = 0; i < 2; ++i) {
        TimelinePicture* p = RoutePicture[i];
        p->pressed = [this, i](QMouseEvent* e) { walkPress(i, e); };
        p->moved = [this, i](QMouseEvent* e) { walkMove(i, e); };
        p->released = [this, i](QMouseEvent* e) { walkRelease(i, e); };
        p->keyPressed = [this, i](QKeyEvent* e) { return walkKey(i, e); };
        // Calling a handler directly bypasses the disabled state of its menu item, so it is tested
        // by hand. The enabled state thereby decides what a double click means: add on a free
        // cell, otherwise edit where editing is allowed.
        p->doubleClicked = [this](QMouseEvent*) {
            if (AddMenu->isEnabled())
                AddMenu_Click();
            else if (ViewEditMenu->isEnabled())
                ViewEditMenu_Click();
        };
    }
    LabelPicture->pressed = [this](QMouseEvent* e) { labelPress(e); };
    // This copies the handler, so it has to stay after the loop that assigns it.
    LabelPicture->doubleClicked = RoutePicture[0]->doubleClicked;
    // The index -1 tells walkKey that the key came from the name column and not from one of the
    // two route pictures.
    LabelPicture->keyPressed = [this](QKeyEvent* e) { return walkKey(-1, e); };
    connect(WalkNameCombo, &QComboBox::activated, this, [this] { WalkNameCombo_Click(); });
    // Reaching the end lengthens the bar, so the time axis has no fixed limit: at a maximum of 20,
    // scrolling to 20 makes it 30. Raising the maximum leaves the value alone, so the handler is
    // not entered again. SuppressChange lets code set the bar without a redraw.
    connect(RouteHScroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (SuppressChange)
            return;
        if (value >= RouteHScroll->maximum())
            RouteHScroll->setMaximum(RouteHScroll->maximum() + 10);
        RouteScroll = value;
        Sch_DrawRuler();
        drawWalkRow();
        drawGrid();
    });
    connect(RouteVScroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (SuppressChange)
            return;
        if (value >= RouteVScroll->maximum())
            RouteVScroll->setMaximum(RouteVScroll->maximum() + 10);
        // FirstRow counts from 1 while the bar counts from 0. Sch_HitTest subtracts the 1 again
        // when it turns the cursor into a row position.
        FirstRow = value + 1;
        drawLabels();
        drawGrid();
    });
}

void ScheduleForm::buildMenus() {
    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    // The handler is connected to triggered, which menu choices and shortcuts emit but setChecked
    // and setEnabled do not, so code can change an item's state without running its action.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    ViewEditMenu =
        item(edit, "ViewEditMenu", QStringLiteral("編集"), &ScheduleForm::ViewEditMenu_Click);
    AddMenu = item(edit, "AddMenu", QStringLiteral("追加"), &ScheduleForm::AddMenu_Click);
    CutMenu = item(edit, "CutMenu", QStringLiteral("切り取り"), &ScheduleForm::CutMenu_Click);
    CutMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    CopyMenu = item(edit, "CopyMenu", QStringLiteral("ｺﾋﾟｰ"), &ScheduleForm::CopyMenu_Click);
    CopyMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    PasteMenu = item(edit, "PasteMenu", QStringLiteral("貼り付け"), &ScheduleForm::PasteMenu_Click);
    PasteMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    DeleteMenu = item(edit, "DeleteMenu", QStringLiteral("削除"), &ScheduleForm::DeleteMenu_Click);
    ShiftMenu = item(edit, "ShiftMenu", QStringLiteral("ｼﾌﾄ"), &ScheduleForm::ShiftMenu_Click);
    edit->addSeparator();
    DeleteAll = item(edit, "DeleteAll", QStringLiteral("導線削除"), &ScheduleForm::DeleteAll_Click);
    edit->addSeparator();
    ClosePanel =
        item(edit, "ClosePanel", QStringLiteral("設定終了"), &ScheduleForm::ClosePanel_Click);
    QMenu* settings = menuBar()->addMenu(QStringLiteral("設定(&S)"));
    QMenu* frames = settings->addMenu(QStringLiteral("ﾌﾚｰﾑ"));
    frames->menuAction()->setObjectName(QStringLiteral("FrameMenu"));
    const char* rates[3] = {"4ﾌﾚｰﾑ/秒", "10ﾌﾚｰﾑ/秒", "20ﾌﾚｰﾑ/秒"};
    // The three items are not in an action group, so Qt does not make them exclusive;
    // FPSMenu_Click sets all three marks itself.
    for (int i = 0; i < 3; ++i) {
        FPSMenu[i] = frames->addAction(QString::fromUtf8(rates[i]));
        FPSMenu[i]->setObjectName(QStringLiteral("FPSMenu%1").arg(i));
        FPSMenu[i]->setCheckable(true);
        connect(FPSMenu[i], &QAction::triggered, this, [this, i] { FPSMenu_Click(i); });
    }
    settings->addSeparator();
    RouteDisplayMenu = item(settings, "RouteDisplayMenu", QStringLiteral("導線表示"),
                            &ScheduleForm::RouteDisplayMenu_Click);
    RouteDisplayMenu->setCheckable(true);
    SyncMenu = item(settings, "SyncMenu", QStringLiteral("編集中に画面を更新"),
                    &ScheduleForm::SyncMenu_Click);
    SyncMenu->setCheckable(true);
    UpdatePers =
        item(settings, "UpdatePers", QStringLiteral("画面を更新"), &ScheduleForm::UpdatePers_Click);
    SoundMenu =
        item(settings, "SoundMenu", QStringLiteral("効果音あり"), &ScheduleForm::SoundMenu_Click);
    SoundMenu->setCheckable(true);
    SoundSetMenu = item(settings, "SoundSetMenu", QStringLiteral("効果音設定..."),
                        &ScheduleForm::SoundSetMenu_Click);
}

// ---- Openers ------------------------------------------------------------------------------

void ScheduleForm::openWalk(int32_t walkRow) {
    // The caller adds 3 to RouteOverlay before opening a walk, and routeRaise_ remembers that
    // closing must take it off. With a starting value of 1, the first opening sees 4. If the form
    // is still open at the next one, it sees 7, drops back to 4 here, and closing returns to 1.
    if (routeRaise_ == 3 && RouteOverlay >= 3)
        RouteOverlay = int16_t(RouteOverlay - 3); // the caller raised it again
    routeRaise_ = RouteOverlay >= 3 ? 3 : 0;
    ReturnMode = UiMode::Viewing;
    EditedPart = -1;
    NewWalk = false;
    show();
    raise();
    Qvb_SetTopMost(this, true);
    pages->setCurrentIndex(0);
    CurrentTab = 0;
    ScheduleTab->setCurrentIndex(0);
    // A walkRow that is not in the list falls back to the first entry, and an empty list selects
    // nothing.
    int item = 0;
    for (int i = 0; i < WalkNameCombo->count(); ++i)
        if (WalkNameCombo->itemData(i).toInt() == walkRow)
            item = i;
    SuppressChange = true;
    WalkNameCombo->setCurrentIndex(WalkNameCombo->count() ? item : -1);
    SuppressChange = false;
    // Setting the index from code does not emit activated, so the handler is called by hand. It
    // has to run before PartRows is read below.
    WalkNameCombo_Click();
    // The first listed part becomes the one the action tab will edit. Without parts there is
    // nothing to edit there, so the tab is taken away.
    if (!PartRows.empty())
        EditedPart = PartRows.front();
    else
        removeActionTabWhenEmpty();
}

// Creates the walk in the engine at once instead of waiting for OK, so that the editing code has a
// real path to work on. NewWalk records this, and Cancel then deletes the walk instead of
// restoring it.
void ScheduleForm::openNewWalk() {
    if (routeRaise_ == 3 && RouteOverlay >= 3)
        RouteOverlay = int16_t(RouteOverlay - 3);
    routeRaise_ = RouteOverlay >= 3 ? 3 : 0;
    ReturnMode = UiMode::Viewing;
    EditedPart = -1;
    pages->setCurrentIndex(0);
    CurrentTab = 0;
    SuppressChange = true;
    WalkNameCombo->setCurrentIndex(-1);
    WalkNameCombo->setEditText(QStringLiteral("新規導線"));
    SuppressChange = false;
    EditedWalk = Qvi_CreateLead();
    Vector3 eye{}, direction{};
    float fov = 0, bank = 0, distance = 0;
    Qvi_GetView(0, 0, &eye, &direction, &fov, &bank, &distance, nullptr);
    // Both points get the same view, read once above, and differ just in their seconds. The walk
    // therefore starts out standing still at that view until a point is changed.
    for (double seconds : {2.1, 1.0}) {
        const int32_t index = Qvi_CreateView(EditedWalk);
        Qvi_SetViewWithTime(EditedWalk, index, &eye, &direction, &fov, &bank, &distance, seconds);
    }
    Qvi_SavePath(EditedWalk);
    Entries.clear();
    EntryBackup.clear();
    PartRows.clear();
    NextRowY = 0;
    double total = 0;
    Qvi_GetPathTime(EditedWalk, &total);
    SuppressChange = true;
    // The bar is measured in frames with 10 to spare. A path of 3.1 seconds at 4 frames per second
    // gives int(12.4) + 10 = 22.
    RouteHScroll->setMaximum(int(total * FramesPerSecond) + 10);
    RouteVScroll->setMaximum(10);
    SuppressChange = false;
    show();
    raise();
    Qvb_SetTopMost(this, true);
    ScheduleTab->setCurrentIndex(0);
    removeActionTabWhenEmpty();
    NewWalk = true;
    // Marked as modified although the user has changed nothing yet, so that "設定終了" asks whether to
    // keep the new walk instead of cancelling it silently.
    WalkModified = true;
    redrawWalkPage();
}

// Opens the editor for one part with no walk. From here on, a single tab together with a negative
// EditedWalk is what marks this kind of opening, and OK, Cancel and closing test exactly that to
// return to the selected part.
void ScheduleForm::openAction(int32_t part) {
    routeRaise_ = 0;
    ReturnMode = UiMode::PartSelected;
    EditedWalk = -1;
    EditedPart = part;
    // The switch depends on whether the part is a child of the current part; closeEvent puts it
    // back to 1 in either case.
    Qvi_SetHandleSW(Sch_IsChildOfCurrentPart(EditedPart) ? 1 : 0);
    pages->setCurrentIndex(1);
    // Must be set before the drawing and the overlap check below, which both branch on it.
    CurrentTab = 1;
    Sch_LoadAction();
    show();
    raise();
    Qvb_SetTopMost(this, true);
    // Removing tab 0 leaves the action tab at index 0 while its page keeps index 1 in the stack.
    // ScheduleTab_Click allows for this difference.
    while (ScheduleTab->count() > 1)
        ScheduleTab->removeTab(0);
    ScheduleTab->setCurrentIndex(0);
    ScheduleTab->setEnabled(false);
    readBaseOffset();
    DeleteAll->setText(QStringLiteral("動作削除"));
    ViewEditMenu->setEnabled(false);
    ViewEditMenu->setVisible(false);
    RouteDisplayMenu->setVisible(false);
    SoundMenu->setEnabled(true);
    SoundSetMenu->setEnabled(SoundMenu->isChecked());
    Qvb_ApplyUiState(UiMode::PartDialog);
    Sch_DrawRuler();
    drawActionLine();
    // Comes last because it may stop at a question box, and by then the window behind it is shown
    // and drawn.
    Sch_RemoveOverlappingKeys();
}

// Used when a walk has no parts. The lone walk tab is also disabled, which is half of the
// condition showActionTabWhenNeeded tests to bring the action tab back.
void ScheduleForm::removeActionTabWhenEmpty() {
    if (ScheduleTab->count() > 1)
        ScheduleTab->removeTab(1);
    ScheduleTab->setEnabled(false);
}

// The test makes repeated calls harmless, as the tab is added once. It is also true after
// openAction, where the lone tab is the action tab, so the caller has to know that a walk is open.
void ScheduleForm::showActionTabWhenNeeded() {
    if (!ScheduleTab->isEnabled() && ScheduleTab->count() == 1) {
        ScheduleTab->addTab(QStringLiteral("動作設定"));
        ScheduleTab->setEnabled(true);
    }
}

// ---- Tabs and the frame rate --------------------------------------------------------------

void ScheduleForm::stopPreviewIfRunning() {
    // The button's own handler does the stopping, so the flag is tested first to leave an idle
    // editor alone.
    if (Previewing)
        PreviewCmd_Click();
}

// Saves or loads the part's keys, switches the page, then sets cursors, menus and selection for
// the new tab. It expects the tab bar to be up to date already, because it does not move the bar's
// current tab itself.
void ScheduleForm::ScheduleTab_Click(int index) {
    stopPreviewIfRunning();
    // When the editor was opened for a part alone, its tab has index 0 but stands for page 1, so
    // the index is corrected here.
    const bool actionTabAlone = ScheduleTab->count() == 1 && EditedWalk < 0;
    CurrentTab = int16_t(actionTabAlone ? 1 : index);
    if (EditedPart >= 0) {
        // Going to the walk tab with keys loaded, the values still in the edit boxes are read back
        // so they are not lost. Otherwise the action is loaded from the part.
        if (CurrentTab == 1 || Keys.empty()) {
            Sch_LoadAction();
            readBaseOffset();
        } else {
            Sch_ReadKeyBoxes();
        }
    }
    pages->setCurrentIndex(CurrentTab);
    if (CurrentTab == 0) {
        // Old cursor and range positions belong to the previous visit, so they are moved out of
        // sight; CursorPicture -1 makes Sch_HitTest find nothing until a picture is clicked.
        CursorX = RangeStart = RangeEnd = -RowHeight;
        CursorPicture = -1;
        LabelRowY = -10;
        // Puts the part back at its base offset, so that editing an action does not leave it
        // displaced while the walk is edited.
        if (EditedPart != -1)
            Qvi_SetPartsOffset(EditedPart, &PartBaseOffset[0], &PartBaseOffset[1],
                               &PartBaseOffset[2]);
        Qvi_StopAction(0);
        ViewEditMenu->setEnabled(false);
        ViewEditMenu->setVisible(true);
        RouteDisplayMenu->setVisible(true);
        DeleteAll->setText(QStringLiteral("導線削除"));
        SoundMenu->setEnabled(false);
        SoundSetMenu->setEnabled(false);
        Qvb_ApplyUiState(UiMode::WalkPathEditing);
        redrawWalkPage();
    } else {
        ActionCursorX = ActionRangeStart = ActionRangeEnd = -RowHeight;
        for (QAction* a : {ViewEditMenu, CutMenu, CopyMenu, PasteMenu, DeleteMenu, ShiftMenu})
            a->setEnabled(false);
        ViewEditMenu->setVisible(false);
        RouteDisplayMenu->setVisible(false);
        DeleteAll->setText(QStringLiteral("動作削除"));
        SoundMenu->setEnabled(true);
        SoundSetMenu->setEnabled(SoundMenu->isChecked());
        // Deselecting comes before the part is selected below; the other way round would drop the
        // new selection.
        Mdl_DeselectAll();
        if (EditedPart == -1 && !PartRows.empty())
            EditedPart = PartRows.back();
        if (EditedPart >= 0) {
            SelectionState.parts = EditedPart;
            Qvi_SelectParts(EditedPart);
            Qvb_ApplyPartHandles(EditedPart);
        }
        Qvb_ApplyUiState(UiMode::PartDialog);
        // Loaded here as well as above because EditedPart may just have been chosen from PartRows.
        if (EditedPart >= 0) {
            Sch_LoadAction();
            readBaseOffset();
        }
        Qvb_RedrawViewGroup(5);
        Sch_DrawRuler();
        drawActionLine();
    }
    PlayMarkX = -RowHeight;
}

// The cursor is kept at the same time, not at the same pixel, so it is converted with the old rate
// before being placed with the new one. The overlap check runs at the end because a lower rate can
// push separate keys into one cell.
void ScheduleForm::FPSMenu_Click(int index) {
    stopPreviewIfRunning();
    static const int32_t rates[3] = {4, 10, 20};
    const int32_t old = FramesPerSecond;
    for (int i = 0; i < 3; ++i)
        FPSMenu[i]->setChecked(i == index);
    FramesPerSecond = rates[std::clamp(index, 0, 2)];
    const int32_t rate = FramesPerSecond;
    // With 6 pixel cells, x = 48 at 4 frames per second is 2 seconds, which becomes cell 20 and x
    // = 120 at 10. In a picture 120 pixels wide the scroll is then 20 - 10 = 10, which centres the
    // cursor. Zero and negative positions stay as they are.
    auto keepCursor = [&](int32_t& cursor, int32_t& scroll, QWidget* picture) {
        if (cursor > 0) {
            const double t = double(cursor) / CellWidth / old;
            cursor = int32_t(std::floor(t * rate)) * CellWidth;
            scroll = std::max(0, cursor / CellWidth - picture->width() / CellWidth / 2);
        }
    };
    // The range has to grow before setValue, because a scroll bar clamps its value to the maximum.
    // For 3 seconds at 20 frames and a scroll of 30, a maximum of 20 becomes 70. Changes are
    // suppressed since the new scroll has been drawn already.
    auto settle = [&](QScrollBar* bar, int32_t scroll, double total) {
        SuppressChange = true;
        if (bar->maximum() < scroll)
            bar->setMaximum(total * rate > scroll ? int(total * rate) + 10 : scroll + 10);
        bar->setValue(scroll);
        if (total * rate > bar->maximum())
            bar->setMaximum(int(total * rate) + 10);
        SuppressChange = false;
    };
    bool hit = false;
    int32_t found = -1;
    if (CurrentTab == 0) {
        keepCursor(CursorX, RouteScroll, RoutePicture[0]);
        Sch_DrawRuler();
        drawWalkRow();
        drawGrid();
        double total = 0;
        if (EditedWalk >= 0)
            Qvi_GetPathTime(EditedWalk, &total);
        settle(RouteHScroll, RouteScroll, total);
        hit = Sch_HitTest(CursorX, found);
        ItemAtCursor = found;
    } else {
        keepCursor(ActionCursorX, ActionScroll, ActionPicture);
        Sch_DrawRuler();
        drawActionLine();
        settle(ActionHScroll, ActionScroll, Keys.empty() ? 0 : Keys.back().time);
        hit = Sch_HitTest(ActionCursorX, found);
    }
    // With nothing under the cursor, adding is the one edit on offer. After a hit the items keep
    // the state they had.
    if (!hit) {
        ViewEditMenu->setEnabled(false);
        AddMenu->setEnabled(true);
        for (QAction* a : {CutMenu, CopyMenu, DeleteMenu, ShiftMenu})
            a->setEnabled(false);
    }
    Sch_RemoveOverlappingKeys();
}

// First looks for keys that share a cell, then asks, then removes. At 10 frames per second, keys
// at 0.3 and 0.4 seconds lie in cells 3 and 4; at 4 frames both fall into cell 1. Answering
// anything but yes leaves the data unchanged.
void ScheduleForm::Sch_RemoveOverlappingKeys() {
    const int32_t rate = FramesPerSecond;
    if (CurrentTab == 1) {
        bool overlap = false;
        // Comparing neighbours is enough as long as Keys is sorted by time.
        for (size_t i = 1; i < Keys.size(); ++i)
            if (keyCell(Keys[i].time) == keyCell(Keys[i - 1].time))
                overlap = true;
        if (!overlap)
            return;
    } else {
        if (EditedWalk < 0)
            return;
        bool overlap = false;
        for (int32_t k = 0; k < pointCount(); ++k)
            if (interval(k) < 1.0 / rate)
                overlap = true;
        if (!overlap)
            return;
    }
    if (showMessageBox(
            QStringLiteral("キーが重なって表示されています。重なったキーを削除しますか？"),
            QStringLiteral("削除確認"), QV_MB_YESNO | QV_MB_ICONQUESTION) != QV_IDYES)
        return;
    // The first key of each group sharing a cell survives, so cells 1, 1, 2 become 1, 2. The
    // selected index is then limited to the shorter list.
    if (CurrentTab == 1) {
        std::vector<ActionKey> kept;
        for (const ActionKey& key : Keys)
            if (kept.empty() || keyCell(key.time) != keyCell(kept.back().time))
                kept.push_back(key);
        Keys = kept;
        Sch_SelectKey(std::min<int32_t>(CurrentKey, int32_t(Keys.size()) - 1));
        drawActionLine();
    } else {
        // A deleted point's interval is added to the one before it, so later points keep their
        // times. k stays put after a deletion because the merged interval may still be too short:
        // at 4 frames per second, 0.1, 0.1, 0.5, 1.0 becomes 0.2, 0.5, 1.0 and then 0.7, 1.0.
        for (int32_t k = 0; k + 1 < pointCount();) {
            const double here = interval(k);
            if (here >= 1.0 / rate) {
                ++k;
                continue;
            }
            // Read before the deletion, which moves the later points down by one index.
            const double next = interval(k + 1);
            Qvi_DeleteView(EditedWalk, k + 1);
            setInterval(k, here + next);
            WalkModified = true;
        }
        rebuildPointTimes();
        drawWalkRow();
    }
}

// ---- The ruler and the hit test -----------------------------------------------------------

void ScheduleForm::Sch_DrawRuler() {
    // Numbers the whole seconds in view. Scrolled to frame 10 at 4 frames per second with 6 pixel
    // cells, n = 2 and r = 2, so the first label is 3, placed (4 - 2) * 6 = 12 pixels in, where
    // frame 12 lies.
    TimelinePicture* ruler = RulerPicture[CurrentTab == 1 ? 1 : 0];
    const QWidget* line = CurrentTab == 1 ? static_cast<QWidget*>(ActionPicture) : RoutePicture[0];
    ruler->clear(palette().color(QPalette::Window));
    const int32_t s = CurrentTab == 1 ? ActionScroll : RouteScroll;
    int32_t n = s / FramesPerSecond;
    const int32_t r = s % FramesPerSecond;
    // The ruler and the picture are separate widgets, so both are mapped to the window to find how
    // far the picture's left edge lies from the ruler's.
    const int base =
        line->mapTo(window(), QPoint(0, 0)).x() - ruler->mapTo(window(), QPoint(0, 0)).x() + 4;
    int p = 0;
    if (r != 0) {
        ++n;
        p = (FramesPerSecond - r) * CellWidth;
    }
    // Stops two cells short of the right edge, which leaves room for the unit drawn after it.
    for (; p <= line->width() - 2 * CellWidth; p += CellWidth * FramesPerSecond, ++n)
        ruler->text(base + p - 4, 2, QString::number(n));
    ruler->text(std::min(base + line->width() - 4, ruler->width() - 14), 2, QStringLiteral("秒"));
}

// Returns whether x lies on an item. On the action tab a miss still gives a useful index, the
// position where a new key belongs; on the walk tab a miss gives -1.
bool ScheduleForm::Sch_HitTest(int32_t x, int32_t& index) {
    index = -1;
    const int32_t rate = FramesPerSecond;
    if (CurrentTab == 1) {
        if (x < 0)
            return false;
        // The first key is taken to sit in cell 0, so its time is not consulted. The last pixel of
        // a cell does not count as a hit.
        if (x <= CellWidth - 2) {
            index = 0;
            return true;
        }
        const int32_t n = int32_t(Keys.size());
        // With 6 pixel cells and keys at x = 0, 24 and 60, x = 26 hits key 1, x = 30 is a miss
        // with index 2, and x = 70 runs off the end with index 3.
        for (int32_t k = 1; k < n; ++k) {
            const int32_t b = keyCell(Keys[k].time);
            if (x < b) {
                index = k;
                return false;
            }
            if (x <= b + CellWidth - 2) {
                index = k;
                return true;
            }
        }
        index = n;
        return false;
    }
    if (CursorPicture == 0) {
        if (EditedWalk < 0)
            return false;
        if (x >= 0 && x <= CellWidth - 2) {
            index = 0;
            return true;
        }
        // A point's position is the sum of the intervals before it, so the last interval does not
        // place a point. The 0.001 lets a sum that rounding left at 2.9999 frames count as frame
        // 3.
        double sum = 0;
        for (int32_t i = 0; i + 1 < pointCount(); ++i) {
            sum += interval(i);
            const int32_t c = int32_t(std::floor(sum * rate + 0.001)) * CellWidth;
            if (c <= x && x <= c + CellWidth - 2) {
                index = i + 1;
                return true;
            }
        }
        return false;
    }
    if (CursorPicture == 1) {
        // RowY is measured from the top of the full list and CursorY from the top of the picture,
        // so the scrolled rows are added. With rows 12 high, FirstRow 3 and CursorY 24 this gives
        // 48.
        const int32_t rowY = (FirstRow - 1) * RowHeight + CursorY;
        for (size_t i = 0; i < Entries.size(); ++i) {
            const PathActionEntry& e = Entries[i];
            if (e.Time < 0)
                continue;
            const int32_t ex = int32_t(std::floor(e.Time * rate / CellWidth + 1e-6)) * CellWidth;
            // An exact match is required, so the cursor has to be at the left edge of a cell and
            // the top of a row, not at the raw mouse position.
            if (ex == x && e.RowY == rowY) {
                index = int32_t(i);
                return true;
            }
        }
    }
    return false;
}

// Gives the left pixel of the key's cell, counted from time zero and not from the scroll position.
// The 0.001 makes up for float rounding: 0.7 at 10 frames per second is slightly under 7, yet
// lands in cell 7, which is x = 42 with 6 pixel cells.
int32_t ScheduleForm::keyCell(float time) const {
    return int32_t(std::trunc(double(time) * FramesPerSecond + 0.001)) * CellWidth;
}

// ---- OK, Cancel and closing ---------------------------------------------------------------

void ScheduleForm::nameWalk() {
    // The name is stored together with the view, so the current view is read and written back
    // unchanged with the new name.
    if (EditedWalk < 0)
        return;
    Vector3 eye{}, direction{};
    float fov = 0, bank = 0, distance = 0;
    Qvi_GetView(EditedWalk, 0, &eye, &direction, &fov, &bank, &distance, nullptr);
    EngineString name(WalkNameCombo->currentText());
    Qvi_SetView(EditedWalk, 0, &eye, &direction, &fov, &bank, &distance, name.ref());
}

// Edits reach the engine while the user works, so OK has little left to store: the walk's name and
// whatever still stands in the key boxes. A walk deleted by DeleteAll_Click arrives here as -1 and
// is skipped.
void ScheduleForm::OKCmd_Click() {
    if (CameraDialogKind != 0)
        return;
    PartDialogKind = 0;
    if (EditedWalk != -1) {
        nameWalk();
        SceneModified = 1;
    }
    if (CurrentTab == 1 && EditedPart >= 0 && !Keys.empty()) {
        Sch_ReadKeyBoxes();
        SceneModified = 1;
    }
    Qvi_StopAction(0);
    // Has to be decided before finish(), which tells closeEvent to keep this value.
    ReturnMode = CurrentTab == 1 && ScheduleTab->count() == 1 && EditedWalk < 0
                     ? UiMode::PartSelected
                     : UiMode::Viewing;
    finish();
    Qvb_RedrawViewsMarked();
}

void ScheduleForm::CancelCmd_Click() {
    if (CameraDialogKind != 0)
        return;
    PartDialogKind = 0;
    if (EditedPart != -1)
        Sch_StopActionPreview();
    // Every part loaded in this opening gets its action back, or loses what loading made.
    for (auto& [part, backup] : PartBackups) {
        // created says what loading had to make: 0 means that the action existed and is restored
        // below, 1 that the action was made, and 2 that its model was made too and has to go as
        // well.
        if (backup.created != 0) {
            Qvi_DeleteAction(backup.model);
            if (backup.created == 2) {
                Qvi_DeleteModel(backup.model);
            }
            continue;
        }
        const int32_t model = backup.model;
        // The number of keys is set first, so that the indexes written in the loop exist even if
        // the user had deleted some.
        Qvi_SetActionNum(model, int32_t(backup.keys.size()));
        for (size_t i = 0; i < backup.keys.size(); ++i) {
            ActionKey k = backup.keys[i];
            Qvi_SetActionOffset(model, int32_t(i), &k.time, &k.location, &k.rotation, &k.size);
        }
        Qvi_SetActionType(model, backup.type, backup.repeat);
        Qvi_SetSoundSwitch(model, backup.soundSwitch);
        for (int slot = 0; slot < 4; ++slot) {
            EngineString file(backup.soundFile[slot]);
            Qvi_SetSound(model, slot, backup.soundOn[slot], file.ref());
        }
    }
    // Emptied so that a later pass cannot delete or restore the same models again.
    PartBackups.clear();
    Qvi_StopAction(0);
    if (EditedWalk >= 0)
        discardWalkChanges();
    ReturnMode = CurrentTab == 1 && ScheduleTab->count() == 1 && EditedWalk < 0
                     ? UiMode::PartSelected
                     : UiMode::Viewing;
    finish();
    Qvb_RedrawViewsMarked();
}

// A walk made in this opening is removed whole, and EditedWalk becomes -1 so nothing refers to it
// afterwards. For an existing walk, the current path actions are deleted before they are
// recreated, or they would exist twice; entries with a negative Slot have nothing to delete.
void ScheduleForm::discardWalkChanges() {
    if (NewWalk) {
        Qvi_DeleteLead(EditedWalk);
        EditedWalk = -1;
        return;
    }
    Qvi_RestorePath(EditedWalk);
    for (const PathActionEntry& e : Entries)
        if (e.Slot >= 0)
            Qvi_DeletePathAction(EditedWalk, e.Slot);
    Sch_RecreatePathActions();
}

// The question is asked just for a modified walk. Otherwise the window ends through Cancel, which
// also puts back the actions loaded in this opening.
void ScheduleForm::ClosePanel_Click() {
    stopPreviewIfRunning();
    if (WalkModified) {
        const int32_t answer =
            showMessageBox(QStringLiteral("設定は変更されています。設定を保存しますか？"),
                           QStringLiteral("設定保存確認"), QV_MB_YESNO | QV_MB_ICONQUESTION);
        if (answer == QV_IDYES)
            OKCmd_Click();
        else
            CancelCmd_Click();
        return;
    }
    CancelCmd_Click();
}

// There are three outcomes: on the walk tab the walk is deleted and the window closes, on the
// action tab of a walk the editor returns to the walk tab, and for a part opened alone the window
// closes.
void ScheduleForm::DeleteAll_Click() {
    stopPreviewIfRunning();
    auto ask = [](const QString& text) {
        return showMessageBox(text, QStringLiteral("削除確認"), QV_MB_YESNO | QV_MB_ICONQUESTION) ==
               QV_IDYES;
    };
    auto deleteAction = [this] {
        Qvi_DeleteAction(EditedModel);
        // A backup for something loading created is dropped, or Cancel would delete it a second
        // time. A backup of an action that existed before stays in the list.
        auto found = PartBackups.find(EditedPart);
        if (found != PartBackups.end() && found->second.created == 2) {
            Qvi_DeleteModel(EditedModel);
            PartBackups.erase(found);
        } else if (found != PartBackups.end() && found->second.created == 1) {
            PartBackups.erase(found);
        }
        // Empty Keys also makes OKCmd_Click skip the key boxes, which would refer to the deleted
        // action.
        Keys.clear();
    };
    if (CurrentTab == 0) {
        if (EditedWalk < 0 ||
            !ask(QStringLiteral("導線を削除してパネルを閉じます。よろしいですか？")))
            return;
        Qvi_DeleteLead(EditedWalk);
        // The tree needs the number of the removed walk, so it is told before EditedWalk is reset.
        // With -1 in place, OKCmd_Click does not try to name a walk that is gone.
        if (PartTreeShown)
            Qvb_TreeWalkRemoved(EditedWalk);
        EditedWalk = -1;
        OKCmd_Click();
    } else if (ReturnMode != UiMode::PartSelected) {
        if (!ask(QStringLiteral("動作を削除します。よろしいですか？")))
            return;
        deleteAction();
        pages->setCurrentIndex(0);
        ScheduleTab->setCurrentIndex(0);
        ScheduleTab_Click(0);
    } else {
        if (!ask(QStringLiteral("動作を削除してパネルを閉じます。よろしいですか？")))
            return;
        deleteAction();
        OKCmd_Click();
    }
}

// closing_ tells closeEvent that OK or Cancel has already chosen ReturnMode. The actual teardown
// is done there, so it also runs when the window is closed by other means.
void ScheduleForm::finish() {
    closing_ = true;
    hide();
    close();
}

void ScheduleForm::closeEvent(QCloseEvent* event) {
    // Closing is refused while the viewpoint dialog is in use. closing_ is reset so that the next
    // attempt works out its own ReturnMode.
    if (CameraDialogKind == 2 && InteractionMode == UiMode::ViewpointDialog) {
        event->ignore();
        closing_ = false;
        return;
    }
    // Deletion is deferred after closing, so a second close event can still arrive; the flag keeps
    // the steps below, such as lowering RouteOverlay, from running twice.
    if (unloadDone_) {
        event->accept();
        return;
    }
    unloadDone_ = true;
    Qvi_SetHandleSW(1);
    Qvb_SetTopMost(this, false);
    ScheduleEditorOpen = false;
    PartDialogKind = 0;
    if (CurrentTab == 1 && EditedPart >= 0) {
        Qvi_SetPartsOffset(EditedPart, &PartBaseOffset[0], &PartBaseOffset[1], &PartBaseOffset[2]);
        if (!Sch_IsChildOfCurrentPart(EditedPart))
            Mdl_DeselectAll();
    }
    if (Previewing) {
        PlayTimer.stop();
        Previewing = false;
    }
    // Neither button ran, so the mode to return to is worked out here by the same rule they use.
    if (!closing_)
        ReturnMode = CurrentTab == 1 && ScheduleTab->count() == 1 && EditedWalk < 0
                         ? UiMode::PartSelected
                         : UiMode::Viewing;
    // Takes off what the opening recorded, and just if RouteOverlay is still high enough, so the
    // value cannot drop below zero.
    if (routeRaise_ && RouteOverlay >= routeRaise_)
        RouteOverlay = int16_t(RouteOverlay - routeRaise_);
    routeRaise_ = 0;
    // Cleared now instead of in the destructor, so that load() makes a new form even while this
    // one is waiting to be deleted.
    if (openForm() == this)
        openForm() = nullptr;
    // If the mode has already moved on from the part dialog by the time the editor returns to a
    // selected part, the newer mode is kept instead of being overwritten.
    Qvb_ApplyUiState(ReturnMode == UiMode::PartSelected && InteractionMode != UiMode::PartDialog
                         ? InteractionMode
                         : ReturnMode);
    if (Lev_WindowForm* tree = Lev_WindowForm::current())
        Qvb_SetTopMost(tree, true);
    Qvb_RedrawViews();
    event->accept();
}
