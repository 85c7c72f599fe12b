/*
 * Runs the window of the part tree, of which one at most is loaded at a time. The engine writes
 * the hierarchy to the level file, Qvb_ReadLevelFile takes it in, and the tree functions turn it
 * into nodes. Clicks, keys and expanding a node set the selection in tv_ and then have the menus
 * updated for it; the popup menus are chosen by the selected node's key. Around dialogs the window
 * gives up its place on top and takes it back afterwards. Closing removes the level file and
 * clears loadedForm and PartTreeShown.
 */
#include "levwindowform.h"

#include "levitemform.h"
#include "parttree.h"
#include "treecommands.h"

#include "common/commonhost.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/tooltipform.h"
#include "common/windowplacement.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {

// Set by showWindow and cleared by the close event or the destructor. Both compare it with this
// first, since a closed form is destroyed later and another may be loaded by then.
Lev_WindowForm* loadedForm = nullptr;

// Design-time places in pixels (the form's twips divided by 15).
constexpr int kWidth = 277, kHeight = 371;
const QRect kLabel1(4, 4, 48, 16);
const QRect kLabel2(52, 3, 221, 18);
const QRect kTree(4, 24, 269, 285);

} // namespace

Lev_WindowForm* Lev_WindowForm::current() {
    return loadedForm;
}

// A second call brings the loaded window to the front without rebuilding its tree. For a new one,
// loadedForm and PartTreeShown are set before Form_Load, so that code called during loading
// already finds the form through current(). The form has no parent and is freed by
// WA_DeleteOnClose.
Lev_WindowForm* Lev_WindowForm::showWindow() {
    if (loadedForm) {
        loadedForm->raise();
        return loadedForm;
    }
    auto* form = new Lev_WindowForm;
    loadedForm = form;
    PartTreeShown = true;
    form->Form_Load();
    placeBesideWindow(form, mainWindowWidget());
    form->show();
    return form;
}

Lev_WindowForm::Lev_WindowForm() : tv_(new QTreeWidget) {
    setObjectName(QStringLiteral("Lev_WindowForm"));
    setWindowTitle(QStringLiteral("パーツ階層図"));
    // Message boxes call Lev_FrameDialog as they open and close, so that this window does not stay
    // on top of them.
    setMessageBoxFraming(Lev_FrameDialog);
    // A tool window of its own, not a child of the main window; the stay-on-top hint keeps
    // it above.
    setWindowFlag(Qt::Tool, true);
    setAttribute(Qt::WA_DeleteOnClose);
    client_ = new QWidget(this);
    setCentralWidget(client_);
    label1_ = new QLabel(QStringLiteral("パーツ名"), client_);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(kLabel1);
    for (int i = 0; i < 2; ++i) {
        label2_[std::size_t(i)] = new QLabel(client_);
        label2_[std::size_t(i)]->setObjectName(QStringLiteral("Label2_%1").arg(i));
    }
    label2_[0]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label2_[0]->setGeometry(kLabel2);
    label2_[1]->hide();
    lab1_ = new QLabel(QStringLiteral("基本形状一覧"), client_);
    lab1_->setObjectName(QStringLiteral("LAB1"));
    lab1_->hide();
    list2_ = new QListWidget(client_);
    list2_->setObjectName(QStringLiteral("List2"));
    list2_->hide();
    QTreeWidget* tv = tv_.widget();
    // The tree was created without a parent; from here on its position counts within client_,
    // below the menu bar.
    tv->setParent(client_);
    tv->setObjectName(QStringLiteral("TV"));
    tv->setGeometry(kTree);
    // Mouse events arrive at the viewport and key events at the tree itself, so eventFilter has to
    // watch both.
    tv->viewport()->installEventFilter(this);
    tv->installEventFilter(this);
    connect(tv, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { TV_NodeClick(node); });
    // Moving with the keys makes another node current: a node click as well.
    connect(tv, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // The signal also comes with a null node when no node is current any more, as after the
        // tree is cleared.
        if (node)
            TV_NodeClick(node);
    });
    connect(tv, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* node) { TV_Expand(node); });
    connect(tv, &QTreeWidget::itemDoubleClicked, this, [this] {
        // The double click goes through the menu command, so it does nothing while that command is
        // disabled for the selected node.
        if (QAction* edit = item(QStringLiteral("PartsAttri")); edit && edit->isEnabled())
            edit->trigger();
    });
    // The menus come first, so that the actions are in items_ when installTreeCommands gets the
    // form.
    buildMenus();
    installTreeCommands(*this);
    resize(kWidth, kHeight);
}

Lev_WindowForm::~Lev_WindowForm() {
    // The drag filter watches the children: it goes before they are taken down one by one.
    delete findChild<QObject*>(QStringLiteral("TreeDragFilter"), Qt::FindDirectChildrenOnly);
    // The close event has normally done this already; it matters when the form is destroyed
    // without one.
    if (loadedForm == this) {
        loadedForm = nullptr;
        PartTreeShown = false;
    }
}

QAction* Lev_WindowForm::addItem(QMenu* menu, const char* name, const QString& caption,
                                 const QString& shortcut) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(shortcut));
        // The key works just while this window is the active one, so Ctrl+X or Ctrl+C in another
        // window does not reach the tree's commands.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // The name is the key by which item() finds the action later, here and in the tree module, so
    // renaming an entry means changing its lookups too.
    items_.insert(QString::fromLatin1(name), action);
    return action;
}

// The menus of every node kind; which items are enabled, shown and checked for the selected
// node is the tree module's (Qvb_TreeUpdateMenus).
void Lev_WindowForm::buildMenus() {
    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("menu"));
    items_.insert(QStringLiteral("menu"), edit->menuAction());
    addItem(edit, "PartsSelect", QStringLiteral("選択状態にする(&S)"), QStringLiteral("F2"));
    addItem(edit, "PartsAttri", QStringLiteral("編集...(&A)"));
    // This submenu does double duty: popupForSelection also opens it at the mouse for parts,
    // models and shapes.
    partsAttri2_ = edit->addMenu(QStringLiteral("編集...(&A)"));
    partsAttri2_->setObjectName(QStringLiteral("PartsAttri2"));
    items_.insert(QStringLiteral("PartsAttri2"), partsAttri2_->menuAction());
    struct Row {
        const char* name;
        const char* caption;
    };
    const Row objectRows[] = {{"ShapeEdit", "編集／配置...(&E)"},
                              {"SetColorMenu", "色設定...(&M)"},
                              {"SetTextureMenu", "テクスチャ設定...(&T)"},
                              {"VrmlAnchorMenu", "VRMLアンカー設定"},
                              {"VRMLInlineMenu", "VRMLインライン設定"},
                              {"SetDispMenu", "表示"},
                              {"SetPositionMenu", "配置位置"},
                              {"SetAttributeMenu", "属性設定"},
                              {"SetObjectMenu", "リンクファイルの設定(&O)"},
                              {"ModelActionMenu", "動作設定"},
                              {"RuteMenu", "動作伝播ルート設定"},
                              {"SenserMenu", "センサー設定"},
                              {"AddPartsToListMenu", "このパーツ階層をリストに表示"},
                              {"LockMenu", "ロック"}};
    for (const Row& row : objectRows)
        addItem(partsAttri2_, row.name, QString::fromUtf8(row.caption));
    // item() finds what addItem has stored, so this loop must stay after the one that adds the
    // rows.
    for (const char* name : {"SetDispMenu", "AddPartsToListMenu", "LockMenu"})
        item(QString::fromLatin1(name))->setCheckable(true);
    addItem(edit, "PartsCut", QStringLiteral("切り取り(&X)"), QStringLiteral("Ctrl+X"));
    addItem(edit, "Copy", QStringLiteral("コピー(&C)"), QStringLiteral("Ctrl+C"));
    addItem(edit, "LInkCopy", QStringLiteral("リンクコピー"), QStringLiteral("Ctrl+D"));
    addItem(edit, "Paste", QStringLiteral("貼り付け(&P)"), QStringLiteral("Ctrl+V"));
    addItem(edit, "DeleteMenu", QStringLiteral("削除(&D)"));
    edit->addSeparator();
    addItem(edit, "NameEdit", QStringLiteral("名前の編集...(&N)"));
    edit->addSeparator();
    connect(addItem(edit, "PartsEnd", QStringLiteral("パーツ階層図を閉じる(&Q)")),
            &QAction::triggered, this, &Lev_WindowForm::PartsEnd_Click);

    QMenu* level = menuBar()->addMenu(QStringLiteral("階層(&L)"));
    level->setObjectName(QStringLiteral("Window"));
    items_.insert(QStringLiteral("Window"), level->menuAction());
    addItem(level, "CreateChildPartsMenu", QStringLiteral("下層パーツの作成(&H)"));
    level->addSeparator()->setObjectName(QStringLiteral("Separator21"));
    addItem(level, "TopWindow", QStringLiteral("最上層のパーツ階層へ移る(&T)"));
    addItem(level, "MoveUpMenu", QStringLiteral("上のパーツ階層に移る(&J)"));
    addItem(level, "PartsWindow", QStringLiteral("このパーツ階層に移る(&K)"));

    QAction* dispItem = menuBar()->addAction(QStringLiteral("表示項目(&D)"));
    dispItem->setObjectName(QStringLiteral("DispItem"));
    items_.insert(QStringLiteral("DispItem"), dispItem);
    connect(dispItem, &QAction::triggered, this, &Lev_WindowForm::DispItem_Click);
    QAction* newData = menuBar()->addAction(QStringLiteral("最新情報(&R)"));
    newData->setObjectName(QStringLiteral("NewData"));
    items_.insert(QStringLiteral("NewData"), newData);
    connect(newData, &QAction::triggered, this, &Lev_WindowForm::NewData_Click);

    // The light popup is a menu of the bar that is never shown there.
    lightPopup_ = new QMenu(QStringLiteral("LightPopup"), this);
    lightPopup_->setObjectName(QStringLiteral("LightPopupMenu"));
    items_.insert(QStringLiteral("LightPopupMenu"), lightPopup_->menuAction());
    addItem(lightPopup_, "LightOnOffMenu", QStringLiteral("光源のOn/Off"));
}

// The order counts: the item switches and the node pictures have to be there before Qvb_FormInit
// builds the nodes, and the margin is measured once the tree has its starting size.
void Lev_WindowForm::Form_Load() {
    item(QStringLiteral("AddPartsToListMenu"))->setVisible(false);
    Lev_ItemSelectForm::GetLevViewItem();
    tv_.loadImages(productSettings().ProgramDir() + QStringLiteral("bitmap/tree"), 51);
    Qvb_FormInit();
    PartTreeShown = true;
    ShapeModelExisted = 0;
    SetWindowPos(-1);
    // With the starting widths of 277 for the window and 269 for the tree this gives 8, the space
    // resizeEvent keeps free beside the tree.
    treeRightMargin_ = width() - tv_.widget()->width();
}

void Lev_WindowForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    QTreeWidget* tv = tv_.widget();
    // With a margin of 8, a window 400 wide gets a tree of 392. The height is taken from client_,
    // which leaves out the menu bar, so the tree reaches down to the window's lower edge. Sizes of
    // 0 or less are not applied, so a very small window keeps the last usable ones.
    const int width = this->width() - treeRightMargin_;
    const int height = client_->height() - tv->y();
    if (treeRightMargin_ > 0 && width > 0)
        tv->resize(width, tv->height());
    if (height > 0)
        tv->resize(tv->width(), height);
}

// Builds the tree from the engine's present state, at loading, on the refresh command and after a
// change of the shown item kinds. The file must be written before it is read, and read before the
// nodes are built.
void Lev_WindowForm::Qvb_FormInit() {
    EngineString path(levelFilePath());
    Qvi_PartsDirInfFileOut(0, path.ref());
    ModelNodeCounter = 0;
    Qvb_ReadLevelFile();
    Qvb_TreeBuildNodes(-1, 1);
    Qvi_SetCurrentLight(-1);
    TreeDragActive = false;
    // Node positions start at 1, while 0 stands for no node; the first node is selected after each
    // build.
    tv_.select(1);
    tv_.setDropHighlight(1);
    Qvb_TreeUpdateMenus(0);
    // The old marks are node positions of the former tree. They are dropped before
    // Qvb_TreeMarkParts marks the current layer and the selected part anew.
    MarkedLayerNode = MarkedPartsNode = -1;
    Qvb_TreeMarkParts(CurrentLayerPart, SelectionState.parts);
}

// Takes -1 to keep the window above the others and -2 to end that; other values do nothing. A
// minimized, maximized or full-screen window is left as it is.
void Lev_WindowForm::SetWindowPos(int32_t insertAfter) {
    const Qt::WindowStates state = windowState();
    if (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (insertAfter == -1 || insertAfter == -2)
        Qvb_SetTopMost(this, insertAfter == -1);
}

// Like Lev_SetMoveUpEnabled, this may be called at any time: without a loaded form it does
// nothing.
void Lev_SetTopWindowEnabled(bool on) {
    if (Lev_WindowForm* form = Lev_WindowForm::current())
        form->item(QStringLiteral("TopWindow"))->setEnabled(on);
}

void Lev_SetMoveUpEnabled(bool on) {
    if (Lev_WindowForm* form = Lev_WindowForm::current())
        form->item(QStringLiteral("MoveUpMenu"))->setEnabled(on);
}

// Before a dialog opens the window leaves its place on top, so as not to cover it, and takes it
// again when the dialog has closed.
void Lev_FrameDialog(bool opening) {
    if (PartTreeShown && Lev_WindowForm::current())
        Lev_WindowForm::current()->SetWindowPos(opening ? -2 : -1);
}

// Writes and reads the hierarchy of one part instead of the whole scene and builds nodes from it.
// Unlike Qvb_FormInit it leaves the selection, the marks and the menus to its caller.
void Lev_WindowForm::Qvb_AddDir(int32_t part) {
    EngineString path(levelFilePath());
    Qvi_PartsDirInfFileOut(part, path.ref());
    Qvb_ReadLevelFile();
    Qvb_TreeBuildNodes(0, 1);
}

// Goes the same way through the level file as Qvb_AddDir, but merges the result into the nodes
// already there.
void Lev_WindowForm::Qvb_AddDir2(int32_t part) {
    EngineString path(levelFilePath());
    Qvi_PartsDirInfFileOut(part, path.ref());
    Qvb_ReadLevelFile();
    Qvb_TreeMergeNodes();
}

// Returns -1 for yes and 0 for no. OpenShapeDialog is compared with -1, its value for no dialog,
// because there 0 counts as an open one; of the part dialogs just kind 1 counts.
int16_t Lev_WindowForm::Lev_NoEditDialogOpen() const {
    const bool open = SensorEditorOpen || ScheduleEditorOpen || LightPanelShown != 0 ||
                      CameraDialogKind > 0 || PartDialogKind == 1 || OpenShapeDialog != -1;
    return open ? 0 : -1;
}

void Lev_WindowForm::PartsEnd_Click() {
    QFile::remove(levelFilePath());
    SetWindowPos(-2);
    // Set before close(), so that closeEvent does not repeat the two steps above.
    closing_ = true;
    close();
}

void Lev_WindowForm::NewData_Click() {
    Qvb_FormInit();
}

void Lev_WindowForm::DispItem_Click() {
    // SetWindowPos does nothing on a maximized window, so the window goes back to normal size
    // first; otherwise it could not give way to the dialog.
    if (windowState() & Qt::WindowMaximized)
        setWindowState(windowState() & ~Qt::WindowMaximized);
    SetWindowPos(-2);
    int16_t confirmed = 0;
    {
        // The answer is copied out because the dialog is gone at the end of this block, before the
        // window goes back on top.
        Lev_ItemSelectForm dialog(this);
        dialog.exec();
        confirmed = dialog.clickOKCmd;
    }
    SetWindowPos(-1);
    // After Cancel the switches are unchanged, so the tree can stay as it is.
    if (confirmed)
        Qvb_FormInit();
}

// The close box runs the close command; the unload then clears the shown flag and brings the
// main window's menus back.
void Lev_WindowForm::closeEvent(QCloseEvent* event) {
    // The close command has already removed the file and set closing_; this branch serves the
    // close box.
    if (!closing_) {
        QFile::remove(levelFilePath());
        SetWindowPos(-2);
    }
    closing_ = true;
    event->accept();
    // Cleared here and not left to the destructor, which runs later: Qvb_ApplyUiState below must
    // already find the window gone.
    if (loadedForm == this) {
        loadedForm = nullptr;
        PartTreeShown = false;
    }
    Qvb_ApplyUiState(InteractionMode);
}

void Lev_WindowForm::TV_NodeClick(QTreeWidgetItem* node) {
    // Position 0 means that tv_ does not know the node. Otherwise selection and highlight move
    // together, and the menus follow last because they depend on the selected node.
    const int position = tv_.positionOf(node);
    if (position == 0)
        return;
    tv_.select(position);
    tv_.setDropHighlight(position);
    Qvb_TreeUpdateMenus(0);
}

void Lev_WindowForm::TV_Expand(QTreeWidgetItem* node) {
    // While the flag is -1, expanding a node changes neither the selection nor the menus.
    if (ExpandSuppressed == -1)
        return;
    const int position = tv_.positionOf(node);
    if (position == 0)
        return;
    // Expanding a node whose key begins with S updates the menus with 1 and keeps the selection;
    // other nodes become selected, as if clicked.
    if (tv_.key(position).startsWith(QLatin1Char('S'))) {
        Qvb_TreeUpdateMenus(1);
        return;
    }
    tv_.select(position);
    tv_.setDropHighlight(position);
    Qvb_TreeUpdateMenus(0);
}

// The start of the key decides: P5 and SH3 give the edit submenu, LT2 the light popup. P0, a model
// directly below P0, and LT with nothing after it give no popup, nor does an empty key.
QMenu* Lev_WindowForm::popupForSelection() const {
    const QString key = tv_.key(tv_.selected());
    if (key.startsWith(QLatin1Char('P')))
        return key == QStringLiteral("P0") ? nullptr : partsAttri2_;
    if (key.startsWith(QLatin1Char('M')))
        return tv_.key(tv_.parent(tv_.selected())) == QStringLiteral("P0") ? nullptr : partsAttri2_;
    if (key.startsWith(QLatin1Char('S')))
        return key.size() > 1 && key[1] == QLatin1Char('H') ? partsAttri2_ : nullptr;
    if (key.startsWith(QStringLiteral("LT")) && key.size() > 2)
        return lightPopup_;
    return nullptr;
}

bool Lev_WindowForm::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* tv = tv_.widget();
    if (watched == tv &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift counts when it is the sole modifier; Ctrl and Shift together give 0.
        ShiftDown = key->modifiers() == Qt::ShiftModifier ? -1 : 0;
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Delete) {
            if (QAction* remove = item(QStringLiteral("DeleteMenu")); remove->isEnabled())
                remove->trigger();
            // Delete is used up here even when the command is disabled, so the tree widget does
            // not get the key press.
            return true;
        }
    } else if (watched == tv->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Whichever button is pressed selects the node under it, so a right click has moved
            // the selection before its popup is chosen. A press beside the nodes keeps the earlier
            // selection.
            if (const int node = tv_.hitTest(mouse->position().toPoint())) {
                tv_.select(node);
                tv_.setDropHighlight(node);
            }
            TreeMouseDown = -1;
            // Read after the selection above, so a drag starts with the node just pressed, or with
            // the one selected before when none was hit.
            DragNode = tv_.selected();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            TreeMouseDown = 0;
            // The popup waits for the release and opens with popup(), which returns at once, so
            // the event still goes on to the tree.
            if (mouse->button() == Qt::RightButton)
                if (QMenu* popup = popupForSelection())
                    popup->popup(mouse->globalPosition().toPoint());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
