/*
 * Builds the modal profile editor window and runs its opening, settings, undo and closing. The
 * drawing area paints from an image it keeps and turns mouse positions into profile units before
 * passing them to the form. On opening, the form takes a snapshot of the shared profile, which the
 * restore and cancel commands go back to; a second copy serves a single undo step. Menu items and
 * toolbar buttons are found by name in two maps, and their handlers keep paired controls alike.
 * Widgets must be built before menus and toolbar, and the profile must be loaded before the window
 * is run.
 */
#include "editform.h"

#include "editformwork.h"
#include "shapeshost.h"

#include "common/messagebox.h"
#include "common/redraw.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>

using namespace editwork;

// ---- The drawing area ---------------------------------------------------------------------

ProfilePicture::ProfilePicture(Mdl_EditForm* form) : QWidget(form), form_(form) {
    setObjectName(QStringLiteral("EditPicture"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held; the form also gets the moves
    // made between clicks.
    setMouseTracking(true);
    // Qt skips erasing the background, which holds as long as the image covers the whole widget.
    // ensureImage keeps the two the same size.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Nothing of the profile is drawn here. Drawing goes into image_, so a repaint after the window
// was covered needs no work from the form.
void ProfilePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void ProfilePicture::resizeEvent(QResizeEvent*) {
    // A true result means the image was replaced by a blank one, so the form has to draw
    // everything again. When the size is unchanged the old picture is still valid.
    if (ensureImage())
        form_->pictureResized();
}

bool ProfilePicture::ensureImage() {
    // A widget can have zero width or height, and a QImage of that size is null and can't be
    // painted on, so the image is at least 1 by 1 pixel.
    const QSize wanted = size().expandedTo(QSize(1, 1));
    if (image_.size() == wanted)
        return false;
    image_ = QImage(wanted, QImage::Format_RGB32);
    image_.fill(Qt::white);
    return true;
}

void ProfilePicture::mousePressEvent(QMouseEvent* e) {
    // The position is mapped back through the current view transform, so the form compares it
    // directly with profile points whatever the zoom. The transform must therefore match what is
    // on the picture.
    form_->pictureMousePress(toProfile(e->position()), e->button(), e->modifiers());
}

void ProfilePicture::mouseMoveEvent(QMouseEvent* e) {
    form_->pictureMouseMove(toProfile(e->position()));
}

void ProfilePicture::mouseReleaseEvent(QMouseEvent* e) {
    form_->pictureMouseRelease(toProfile(e->position()));
}

// No position is passed: Qt has already delivered the press and release of the first click, and
// sends this event in place of the second press. Another release follows it.
void ProfilePicture::mouseDoubleClickEvent(QMouseEvent*) {
    form_->pictureDoubleClick();
}

void ProfilePicture::focusInEvent(QFocusEvent*) {
    form_->pictureFocus(true);
}

void ProfilePicture::focusOutEvent(QFocusEvent*) {
    form_->pictureFocus(false);
}

// ---- Building the window ------------------------------------------------------------------

Mdl_EditForm::Mdl_EditForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Mdl_EditForm"));
    setWindowTitle(kEditTitle);
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
    // The order matters: buildMenus and buildToolbar fill the menu bar and tool bar that
    // buildWidgets creates, and the event filter loop after them reaches only children that exist
    // by then.
    buildWidgets();
    buildMenus();
    buildToolbar();
    // The form sees every key first, whichever of its controls has the focus (menus aside).
    for (QWidget* child : findChildren<QWidget*>())
        if (!qobject_cast<QMenu*>(child))
            child->installEventFilter(this);
    resize(620, 560);
    // Qt holds back the resize event of a hidden window until it is shown, so the layout is called
    // directly to place the controls now.
    layoutControls();
}

// The picture asks the form about its focus: it goes while the form is still whole, before the
// dialog's own destruction hides it and moves the focus.
Mdl_EditForm::~Mdl_EditForm() {
    // Deleting a child takes it out of its parent's list, so QObject's own clean-up doesn't delete
    // it a second time.
    delete picture_;
    picture_ = nullptr;
}

// The form lives on the stack and keeps a plain pointer to the caller, so the caller must outlive
// the call. The result is the dialog code: Accepted after OK, Rejected after Cancel.
int Mdl_EditForm::editProfile(ProfileEditorCaller& caller, QWidget* parent) {
    Mdl_EditForm form(parent);
    // The hierarchy window steps below the editor and stays there after it: the calling
    // dialog, shown again on top, keeps it below.
    if (ShapesHost* window = shapesHost())
        window->Lev_FrameDialog(true);
    // Loading comes before exec(), so the window first appears with the profile, view and settings
    // in place.
    form.loadFor(&caller);
    return form.exec();
}

void Mdl_EditForm::buildWidgets() {
    menuBar_ = new QMenuBar(this);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setIconSize(QSize(16, 16));
    picture_ = new ProfilePicture(this);
    picture_->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    hScroll_ = new QScrollBar(Qt::Horizontal, this);
    hScroll_->setObjectName(QStringLiteral("HScroll1"));
    vScroll_ = new QScrollBar(Qt::Vertical, this);
    vScroll_->setObjectName(QStringLiteral("VScroll1"));
    // The scroll values run from a positive end (left, top) to a negative one (right, bottom).
    for (QScrollBar* bar : {hScroll_, vScroll_}) {
        bar->setPageStep(10);
        // Qt puts the smaller value at the left or top; the inverted appearance puts the larger
        // one there, as the positive to negative range needs. Inverted controls decide which way
        // keys and wheel step the value, so they are set separately for each bar.
        bar->setInvertedAppearance(true);
        bar->setInvertedControls(bar == hScroll_);
    }
    // valueChanged fires for values set by code as well as for those the user drags, so
    // scrollChanged is also reached when the bars are adjusted by the program.
    connect(hScroll_, &QScrollBar::valueChanged, this, [this] { scrollChanged(false); });
    connect(vScroll_, &QScrollBar::valueChanged, this, [this] { scrollChanged(true); });

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("Picture1"));
    panel_->setFixedWidth(150);
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), panel_);
    ok->setObjectName(QStringLiteral("OKCmd"));
    auto* previewButton = new QPushButton(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"), panel_);
    previewButton->setObjectName(QStringLiteral("PreviewCmd"));
    auto* restoreButton = new QPushButton(QStringLiteral("元に戻す"), panel_);
    restoreButton->setObjectName(QStringLiteral("RestoreCmd"));
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), panel_);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    // y runs down the panel as a cursor. The four buttons sit at 4, 34, 64 and 94 and leave it at
    // 124; the point rows then start at 130 and step by 26, the check box follows at 214, the
    // division count at 240, the radio buttons at 270 and the radius box at 296. Changing one step
    // moves everything below it.
    int y = 4;
    for (QPushButton* b : {ok, previewButton, restoreButton, cancel}) {
        // QDialog presses its default button on Enter, and push buttons in a dialog are candidates
        // by themselves. Turning both properties off keeps Enter in a text box from closing the
        // window or starting a command.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setGeometry(8, y, 134, 26);
        y += 30;
    }
    connect(ok, &QPushButton::clicked, this, [this] { okCommand(); });
    connect(previewButton, &QPushButton::clicked, this, [this] { preview(); });
    connect(restoreButton, &QPushButton::clicked, this, [this] { restore(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    const QString labels[3] = {QStringLiteral("点"), QStringLiteral("Ｘ"), QStringLiteral("Ｙ")};
    y += 6;
    for (int k = 0; k < 3; ++k) {
        auto* label = new QLabel(labels[k], panel_);
        label->setObjectName(QStringLiteral("Label%1").arg(k + 1));
        label->setGeometry(8, y, 24, 22);
        // Index 0 is the point number, 1 is X and 2 is Y.
        pointText_[k] = new QLineEdit(panel_);
        pointText_[k]->setObjectName(QStringLiteral("PointText(%1)").arg(k));
        pointText_[k]->setAlignment(Qt::AlignRight);
        if (k > 0)
            pointText_[k]->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 6.75));
        pointText_[k]->setGeometry(34, y, 108, 22);
        y += 26;
    }
    y += 6;
    sepChk_ = new QCheckBox(QStringLiteral("等間隔に分割"), panel_);
    sepChk_->setObjectName(QStringLiteral("SepChk"));
    sepChk_->setGeometry(8, y, 134, 22);
    y += 26;
    auto* label4 = new QLabel(QStringLiteral("分割数"), panel_);
    label4->setObjectName(QStringLiteral("Label4"));
    label4->setGeometry(8, y, 60, 22);
    sepCnt_ = new QLineEdit(QStringLiteral("5"), panel_);
    sepCnt_->setObjectName(QStringLiteral("SepCnt"));
    sepCnt_->setGeometry(70, y, 72, 22);
    y += 30;
    // Both radio buttons have the same parent, so Qt makes them exclusive: checking one unchecks
    // the other.
    option1_[0] = new QRadioButton(QStringLiteral("中心"), panel_);
    option1_[0]->setObjectName(QStringLiteral("Option1(0)"));
    option1_[0]->setGeometry(8, y, 66, 22);
    option1_[1] = new QRadioButton(QStringLiteral("半径"), panel_);
    option1_[1]->setObjectName(QStringLiteral("Option1(1)"));
    option1_[1]->setGeometry(76, y, 66, 22);
    y += 26;
    rText_ = new QLineEdit(QStringLiteral("0.5"), panel_);
    rText_->setObjectName(QStringLiteral("R_Text"));
    rText_->setGeometry(70, y, 72, 22);
    // clicked comes only from the user, not from setChecked, so the menu item and the box can set
    // each other without a loop. The menu item doesn't exist yet here; it is looked up when the
    // click happens, after buildMenus has run.
    connect(sepChk_, &QCheckBox::clicked, this,
            [this] { menuItem("SepareteMenu")->setChecked(sepChk_->isChecked()); });
    for (int i = 0; i < 2; ++i)
        connect(option1_[i], &QRadioButton::clicked, this, [this] {
            // Menu items have no exclusive group of their own, so both are set, each from its own
            // radio button.
            menuItem("ArcSentorMenu")->setChecked(option1_[0]->isChecked());
            menuItem("ArcRadiusMenu")->setChecked(option1_[1]->isChecked());
        });

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    messagePanel_ = new QLabel(statusBar_);
    messagePanel_->setObjectName(QStringLiteral("Message"));
    keyPanel_ = new QLabel(QStringLiteral("KEY"), statusBar_);
    keyPanel_->setObjectName(QStringLiteral("KeyOK"));
    // Starts grey and is enabled by pictureFocus while the drawing area has the keyboard focus.
    keyPanel_->setEnabled(false);
    statusBar_->addWidget(messagePanel_, 1);
    statusBar_->addPermanentWidget(keyPanel_);
}

// The name serves both as object name and as the key in menuItems_, so it must be unique: a second
// item with the same name would take the first one's place in the map. The caption is display text
// and plays no part in the lookup.
QAction* Mdl_EditForm::addMenuItem(QMenu* menu, const char* name, const QString& caption,
                                   std::function<void()> action, bool checkable) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(checkable);
    connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    menuItems_[QString::fromLatin1(name)] = item;
    return item;
}

// The key does three jobs: object name, key in buttons_ and file name of the icon. Renaming a
// button therefore means renaming its picture and each lookup as well.
QAction* Mdl_EditForm::addButton(const char* key, const QString& tip, std::function<void()> action,
                                 bool checkable) {
    const QString name = QString::fromLatin1(key);
    // The button shows its picture, drawn at build time into the program folder under its key;
    // the key itself is no text for the user, so a button without a tool tip shows none.
    QAction* b =
        toolbar_->addAction(QIcon(productSettings().ProgramDir() + QStringLiteral("bitmap/edit/") +
                                  name + QStringLiteral(".png")),
                            QString());
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setCheckable(checkable);
    connect(b, &QAction::triggered, this, [action = std::move(action)] { action(); });
    buttons_[name] = b;
    return b;
}

void Mdl_EditForm::buildMenus() {
    QMenu* edit = menuBar_->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    addMenuItem(edit, "undoMenu", QStringLiteral("元に戻す"), [this] {
        undo();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    addMenuItem(
        edit, "AddModeMenu", QStringLiteral("追加モード"), [this] { setAddMode(true); }, true);
    addMenuItem(
        edit, "SelModeMenu", QStringLiteral("選択モード"), [this] { setAddMode(false); }, true);
    addMenuItem(edit, "SelectAllMenu", QStringLiteral("全て選択"), [this] { selectAll(true); });
    addMenuItem(edit, "UnSelectAllMenu", QStringLiteral("全て選択解除"),
                [this] { selectAll(false); });
    addMenuItem(edit, "MirrorCopyMenu", QStringLiteral("鏡面コピー"), [this] { mirrorCopy(); });
    QMenu* rotate = edit->addMenu(QStringLiteral("回転"));
    rotate->setObjectName(QStringLiteral("rotateMemu"));
    // A submenu isn't made by addMenuItem, so its action is entered by hand.
    // setRotateArrangeEnabled looks it up under exactly this spelling to grey the whole submenu at
    // once.
    menuItems_[QStringLiteral("rotateMemu")] = rotate->menuAction();
    rotate->menuAction()->setObjectName(QStringLiteral("rotateMemu"));
    addMenuItem(rotate, "rotate45Menu", QStringLiteral("45度"), [this] { Shp_Rotate(45); });
    addMenuItem(rotate, "rotate90Menu", QStringLiteral("90度"), [this] { Shp_Rotate(90); });
    addMenuItem(rotate, "rotate180Menu", QStringLiteral("180度"), [this] { Shp_Rotate(180); });
    addMenuItem(rotate, "RotateInputMenu", QStringLiteral("角度指定"),
                [this] { showGridDialog(true); });
    addMenuItem(rotate, "Rotate", QStringLiteral("任意"), [this] { beginHandleRotation(); });
    addMenuItem(edit, "ReverseMenu", QStringLiteral("反転"), [this] { reverse(); });
    addMenuItem(edit, "DeleteMenu", QStringLiteral("削除"), [this] { deleteCommand(false); });
    addMenuItem(edit, "smoothMenu", QStringLiteral("スムーズ設定"), [this] { smooth(true); });
    addMenuItem(edit, "unSmoothMenu", QStringLiteral("スムーズ解除"), [this] { smooth(false); });
    // The argument tells toggleSnap that the menu item was the one clicked; the toolbar button
    // passes false. Qt has toggled only the clicked one of the two.
    addMenuItem(
        edit, "snapGridMenu", QStringLiteral("グリッドに合わせる"), [this] { toggleSnap(true); },
        true);
    // Part of the window but never shown.
    addMenuItem(edit, "MoveMenu", QStringLiteral("移動"), [] {})->setVisible(false);

    QMenu* disp = menuBar_->addMenu(QStringLiteral("表示(&V)"));
    disp->setObjectName(QStringLiteral("DispMenu"));
    // The pick is 1 for enlarging and -1 for reducing; 0 means that no zoom pick is active.
    // Nothing is zoomed yet, the command only waits for input on the picture.
    addMenuItem(disp, "big", QStringLiteral("拡大"), [this] {
        setZoomPick(1, QStringLiteral("拡大:ﾋﾟｯｸした点を中心に拡大／ﾄﾞﾗｯｸﾞした矩形内を表示。"
                                      "右ｸﾘｯｸでｷｬﾝｾﾙ"));
    });
    addMenuItem(disp, "smoll", QStringLiteral("縮小"), [this] {
        setZoomPick(-1, QStringLiteral("縮小:ﾋﾟｯｸした点を中心に縮小。右ｸﾘｯｸでｷｬﾝｾﾙ"));
    });
    addMenuItem(disp, "DispAllMenu", QStringLiteral("全体表示"), [this] { viewAll(); });

    QMenu* stand = menuBar_->addMenu(QStringLiteral("整列(&M)"));
    stand->setObjectName(QStringLiteral("StandInLineMenu"));
    addMenuItem(stand, "ArrangeLineMenu", QStringLiteral("直線に並べる"),
                [this] { arrangeLine(); });
    addMenuItem(stand, "ArrangeArcMenu", QStringLiteral("円弧に並べる"), [this] { beginArc(); });
    // The counterpart of the check box handler in buildWidgets: whichever of the two is clicked
    // copies its state to the other.
    addMenuItem(
        stand, "SepareteMenu", QStringLiteral("等間隔に分割"),
        [this] { sepChk_->setChecked(menuItem("SepareteMenu")->isChecked()); }, true);
    addMenuItem(stand, "SeparateCountMenu", QStringLiteral("分割数設定"), [] {})->setVisible(false);
    QMenu* arc = stand->addMenu(QStringLiteral("円弧設定"));
    arc->setObjectName(QStringLiteral("ArcSettingMenu"));
    // Copies the state of the two menu items to the radio buttons, so it must run after both items
    // are set. Going from centre to radius, setChecked(false) on the first button is ignored,
    // because Qt won't uncheck the checked button of an exclusive group; checking the second one
    // then releases it.
    auto syncOptions = [this] {
        option1_[0]->setChecked(menuItem("ArcSentorMenu")->isChecked());
        option1_[1]->setChecked(menuItem("ArcRadiusMenu")->isChecked());
    };
    // The four items of this submenu get empty actions, because their handlers need the partner
    // item too and can be connected only once both exist.
    addMenuItem(
        arc, "ArcSentorMenu", QStringLiteral("中心点で指定"), [] {}, true);
    addMenuItem(
        arc, "ArcRadiusMenu", QStringLiteral("半径で指定"), [] {}, true);
    addMenuItem(
        arc, "R_RoundMenu", QStringLiteral("時計周り"), [] {}, true);
    addMenuItem(
        arc, "L_RoundMenu", QStringLiteral("反時計周り"), [] {}, true);
    // A checkable item has toggled itself before its handler runs; the handler sets the other.
    connect(menuItem("ArcSentorMenu"), &QAction::triggered, this, [this, syncOptions] {
        // Setting the opposite state keeps exactly one item of the pair checked. Clicking an item
        // that is already checked flips the pair: with the centre item on, a click turns it off
        // and the radius item on. setChecked doesn't emit triggered, so the partner's handler
        // stays quiet.
        menuItem("ArcRadiusMenu")->setChecked(!menuItem("ArcSentorMenu")->isChecked());
        syncOptions();
    });
    connect(menuItem("ArcRadiusMenu"), &QAction::triggered, this, [this, syncOptions] {
        menuItem("ArcSentorMenu")->setChecked(!menuItem("ArcRadiusMenu")->isChecked());
        syncOptions();
    });
    // The same flip as for the arc pair, but without radio buttons to bring in line.
    connect(menuItem("R_RoundMenu"), &QAction::triggered, this,
            [this] { menuItem("L_RoundMenu")->setChecked(!menuItem("R_RoundMenu")->isChecked()); });
    connect(menuItem("L_RoundMenu"), &QAction::triggered, this,
            [this] { menuItem("R_RoundMenu")->setChecked(!menuItem("L_RoundMenu")->isChecked()); });

    QMenu* option = menuBar_->addMenu(QStringLiteral("ｵﾌﾟｼｮﾝ(&O)"));
    option->setObjectName(QStringLiteral("optionMenu"));
    addMenuItem(option, "GridIntervalMenu", QStringLiteral("グリッド間隔"),
                [this] { showGridDialog(false); });
}

void Mdl_EditForm::buildToolbar() {
    addButton("Undo", QString(), [this] { undo(); });
    // Qt toggles the clicked button by itself, so the two mode buttons go through
    // toolbarModeClicked, which is told which one was pressed, while the menu items call
    // setAddMode directly.
    addButton(
        "AddMode", QStringLiteral("追加モード"), [this] { toolbarModeClicked(true); }, true);
    addButton(
        "SelMode", QStringLiteral("選択モード"), [this] { toolbarModeClicked(false); }, true);
    addButton("AllSelect", QStringLiteral("全て選択"), [this] { selectAll(true); });
    addButton("UnAllSelect", QStringLiteral("全て選択解除"), [this] { selectAll(false); });
    addButton("mirrorCopy", QStringLiteral("鏡面コピー"), [this] { mirrorCopy(); });
    addButton("MultiMove", QString(), [] {});
    addButton("rotate", QString(), [this] { beginHandleRotation(); });
    addButton("Reverse", QString(), [this] { reverse(); });
    addButton("Delete", QString(), [this] { deleteCommand(false); });
    addButton("SmoothOn", QStringLiteral("スムーズ設定"), [this] { smooth(true); });
    addButton("SmoothOff", QStringLiteral("スムーズ解除"), [this] { smooth(false); });
    addButton(
        "SnapGrid", QStringLiteral("グリッドに合わせる"), [this] { toggleSnap(false); }, true);
    addButton("Magni", QStringLiteral("拡大"), [this] {
        setZoomPick(1, QStringLiteral("拡大:ﾋﾟｯｸした点を中心に拡大／ﾄﾞﾗｯｸﾞした矩形内を表示"));
    });
    addButton("Reduce", QStringLiteral("縮小"),
              [this] { setZoomPick(-1, QStringLiteral("縮小:ﾋﾟｯｸした点を中心に縮小。")); });
    addButton("ViewAll", QStringLiteral("全体表示"), [this] { viewAll(); });
    addButton("ArrangeLine", QString(), [this] { arrangeLine(); });
    addButton("ArrangeArc", QString(), [this] { beginArc(); });
}

// An unknown key gives nullptr. The callers here use the result without testing it, so the key
// must match the one given to addButton exactly, including case.
QAction* Mdl_EditForm::button(const QString& key) const {
    const auto it = buttons_.find(key);
    return it == buttons_.end() ? nullptr : it->second;
}

// Names differ from the toolbar keys even for the same command: undo is "undoMenu" here and "Undo"
// in button().
QAction* Mdl_EditForm::menuItem(const QString& name) const {
    const auto it = menuItems_.find(name);
    return it == menuItems_.end() ? nullptr : it->second;
}

QString Mdl_EditForm::statusMessage() const {
    return messagePanel_->text();
}

void Mdl_EditForm::status(const QString& text) {
    messagePanel_->setText(text);
}

// The drawing area stays square: the window gives up the surplus of its longer side.
void Mdl_EditForm::resizeEvent(QResizeEvent*) {
    // layoutControls resizes the window itself, and on a visible window that brings a new resize
    // event before the call returns. The flag stops that inner event from starting the layout
    // again. A minimized window keeps its layout.
    if (resizing_ || isMinimized())
        return;
    layoutControls();
}

// The picture gets the smaller of the width and height left after the other controls, and the
// window is corrected by the difference. With 450 by 400 left, the side is 400 and the window
// loses 50 in width. Below 40 it grows instead: 30 by 60 gives a side of 40, so the window gains
// 10 in width and loses 20 in height.
void Mdl_EditForm::layoutControls() {
    const int menuHeight = menuBar_->sizeHint().height();
    const int toolHeight = toolbar_->sizeHint().height();
    // The thickness of the horizontal bar is used for the vertical bar too, so the corner between
    // them is square.
    const int scroll = hScroll_->sizeHint().height();
    const int statusHeight = statusBar_->sizeHint().height();
    const int w = width() - panel_->width() - scroll;
    const int h = height() - menuHeight - toolHeight - scroll - statusHeight;
    const int side = std::max(40, std::min(w, h));
    if (w != side || h != side) {
        resizing_ = true;
        resize(width() - (w - side), height() - (h - side));
        resizing_ = false;
    }
    // width() and height() are read again from here on, because the window may just have changed
    // its size.
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    toolbar_->setGeometry(0, menuHeight, width(), toolHeight);
    const int top = menuHeight + toolHeight;
    // If this changes the picture's size, its image is replaced and the profile is redrawn through
    // pictureResized before the call returns on a visible window.
    picture_->setGeometry(0, top, side, side);
    vScroll_->setGeometry(side, top, scroll, side);
    hScroll_->setGeometry(0, top + side, side, scroll);
    panel_->setGeometry(side + scroll, top, panel_->width(), side + scroll);
    statusBar_->setGeometry(0, height() - statusHeight, width(), statusHeight);
}

// A press on the window beside its controls ends a zoom pick.
void Mdl_EditForm::mousePressEvent(QMouseEvent* event) {
    zoomPick_ = bandState_ = 0;
    picture_->setCursor(Qt::ArrowCursor);
    QDialog::mousePressEvent(event);
}

void Mdl_EditForm::pictureResized() {
    // The width is 0 until loadFor has measured the profile, but the picture can be resized by the
    // layout before that. There is no view to draw with then.
    if (view_.width != 0)
        fullRedraw();
}

void Mdl_EditForm::pictureFocus(bool in) {
    keyPanel_->setEnabled(in);
}

// ---- Opening, settings, closing -----------------------------------------------------------

void Mdl_EditForm::loadFor(ProfileEditorCaller* caller) {
    // The caller may be null; each use of it in this file is tested first, and the editor then
    // works on the shared profile alone.
    caller_ = caller;
    bandState_ = 0;
    zoomPick_ = 0;
    if (caller_)
        caller_->hideCaller();
    // Brings the count into the range 0 to the number of points: 12 with only 10 points becomes
    // 10, and -1 becomes 0. The copies made later take ProfileCount elements and rely on this.
    ProfileCount = std::max<int32_t>(0, std::min<int32_t>(ProfileCount, ProfilePoints.size()));
    // Missing flags are added as 0, so that each counted point has one and saveUndo can copy that
    // many.
    if (ProfileFlags.size() < std::size_t(ProfileCount))
        ProfileFlags.resize(ProfileCount, 0);
    const bool revolve = caller_ && caller_->shapeType() == SHAPE_REVOLVE;
    const ProfileExtent extent = measureProfile(ProfilePoints, ProfileCount, revolve);
    extentX_ = extent.x;
    const float e = std::max(extent.x, extent.y);
    // The fields are top, left, width, height and half. An extent of 1 gives X from -1.8 to 1.8
    // and Y from 1.8 at the top to -1.8 at the bottom; the height is negative because Y grows
    // upwards. The larger extent is used for both axes, which keeps the view square. Half is then
    // 1.8, so tolerance() is 0.054 and gridStep() is 0.09.
    view_ = {1.8f * e, -1.8f * e, 3.6f * e, -3.6f * e, 1.8f * e};
    // The snapshot must be taken before restore() below, which loads the profile from it. It
    // includes the view, so restoring also undoes zooming and scrolling.
    openPoints_ = ProfilePoints;
    openFlags_ = ProfileFlags;
    openCount_ = ProfileCount;
    openView_ = view_;
    currentPoint_ = 0;
    restore();
    // Needs the editing points that restore() has just filled. It also enables the undo command,
    // although nothing has been edited yet, so the command is disabled again at the end.
    saveUndo();
    syncScrollBars();
    rotatePick_ = 0;
    arcPick_ = 0;
    zoomPick_ = 0;
    readSettings();
    setUndoEnabled(false);
}

// Each value has a default for a key that isn't there yet. For the on/off values 1 means on and
// any other number means off.
void Mdl_EditForm::readSettings() {
    RegKeyHandle key("Environment");
    int32_t centre = 1, clockwise = 1, addPoint = 1, snap = 1, separate = 1;
    QString radius = QStringLiteral("0.5"), count = QStringLiteral("5");
    Qvb_GetRegLong(key.handle(), "ShpOperationCenter", centre, 1);
    Qvb_GetRegLong(key.handle(), "ShpClockwise", clockwise, 1);
    Qvb_GetRegLong(key.handle(), "ShpMouseAddPoint", addPoint, 1);
    Qvb_GetRegLong(key.handle(), "ShpSnapGrid", snap, 1);
    getRegText(key.handle(), "ShpRadius", radius, QStringLiteral("0.5"));
    Qvb_GetRegLong(key.handle(), "ShpSeparate", separate, 1);
    getRegText(key.handle(), "ShpSeparateCount", count, QStringLiteral("5"));
    // Setting a check mark by code doesn't emit triggered, so the handlers that keep pairs alike
    // don't run. Both partners, and the matching controls on the panel, are therefore set one by
    // one.
    menuItem("ArcSentorMenu")->setChecked(centre == 1);
    menuItem("ArcRadiusMenu")->setChecked(centre != 1);
    option1_[0]->setChecked(centre == 1);
    option1_[1]->setChecked(centre != 1);
    menuItem("L_RoundMenu")->setChecked(clockwise == 1);
    menuItem("R_RoundMenu")->setChecked(clockwise != 1);
    setAddMode(addPoint == 1);
    button("SnapGrid")->setChecked(snap == 1);
    menuItem("snapGridMenu")->setChecked(snap == 1);
    rText_->setText(radius);
    menuItem("SepareteMenu")->setChecked(separate == 1);
    sepChk_->setChecked(separate == 1);
    sepCnt_->setText(count);
}

// The inverse of readSettings: each value is written in the sense in which it is read, so the two
// must change together. OK calls this and Cancel doesn't, so settings changed in a cancelled
// session aren't stored.
void Mdl_EditForm::writeSettings() {
    RegKeyHandle key("Environment");
    auto putLong = [&key](const char* name, bool on) {
        EngineString valueName{std::string_view(name)};
        Qvi_RegSetValueLong(key.handle(), valueName.ref(), on ? 1 : 0);
    };
    auto putText = [&key](const char* name, const QString& text) {
        EngineString valueName{std::string_view(name)};
        EngineString value(text);
        Qvi_RegSetValueString(key.handle(), valueName.ref(), value.ref());
    };
    putLong("ShpOperationCenter", menuItem("ArcSentorMenu")->isChecked());
    putLong("ShpClockwise", menuItem("L_RoundMenu")->isChecked());
    putLong("ShpMouseAddPoint", menuItem("AddModeMenu")->isChecked());
    putLong("ShpSnapGrid", button("SnapGrid")->isChecked());
    putText("ShpRadius", rText_->text());
    putLong("ShpSeparate", menuItem("SepareteMenu")->isChecked());
    putText("ShpSeparateCount", sepCnt_->text());
}

// Puts the shared profile, the editing copy, the selection and the view back to the opening state.
// It draws nothing: restore() surrounds it with the drawing, while reject() needs only the data.
void Mdl_EditForm::Shp_LoadParameter() {
    ProfilePoints = openPoints_;
    ProfileFlags = openFlags_;
    editPoints_ = openPoints_;
    // Sized for whichever is larger, the point array or the count, so that an index valid for
    // either has an entry.
    pointSelected_.assign(std::max<std::size_t>(openPoints_.size(), openCount_), 0);
    selectionMode_ = 0;
    ProfileCount = openCount_;
    if (editPoints_.size() < std::size_t(ProfileCount))
        editPoints_.resize(ProfileCount);
    view_ = openView_;
}

void Mdl_EditForm::restore() {
    clearPicture();
    Shp_LoadParameter();
    // The transform must follow the view just loaded before the grid and the profile are drawn
    // with it.
    applyView();
    drawGrid();
    currentPoint_ = 0;
    drawProfile();
    Shp_ShowPointPanel(0);
    setFourCommandsEnabled(isProfileOpen(editPoints_, ProfileCount));
    // The undo copy may still hold a state from before the restore, so it is put out of reach
    // until the next saveUndo.
    setUndoEnabled(false);
}

void Mdl_EditForm::preview() {
    // A profile with all its points in one place gives no shape, so it is refused with a message
    // and the editor stays open.
    if (allPointsCoincide(editPoints_, ProfileCount)) {
        showMessageBox(QStringLiteral("すべての頂点が重なっているため、形状作成できません。"),
                       kEditTitle, QV_MB_OK | QV_MB_ICONWARNING);
        return;
    }
    if (caller_) {
        // Sends the editing points to the caller's shape and leaves the window open. Neither the
        // opening snapshot nor the undo copy changes, so both commands still work after a preview.
        Shp_ApplyProfile(*caller_, editPoints_, ProfileFlags, ProfileCount);
        caller_->writeSelection();
    }
    Qvb_RedrawViews();
}

void Mdl_EditForm::okCommand() {
    if (allPointsCoincide(editPoints_, ProfileCount)) {
        showMessageBox(QStringLiteral("すべての頂点が重なっているため、形状作成できません。"),
                       kEditTitle, QV_MB_OK | QV_MB_ICONWARNING);
        return;
    }
    // Settings are read from the controls and stored only after the profile has passed the check,
    // so a refused OK changes nothing.
    writeSettings();
    // Hides the editor and sets the result of exec(). No points are copied here: the profile
    // handed back is what the shared ProfilePoints, ProfileFlags and ProfileCount hold now, so
    // edits must have reached them before.
    done(QDialog::Accepted);
    // The caller was hidden in loadFor and comes back only once the editor is gone, so the two
    // aren't on the screen together.
    if (caller_)
        caller_->showCallerOnTop();
    Qvb_RedrawViews();
}

// QDialog also comes here when the window is closed by its title bar, so that way out gives back
// the opening profile just as the Cancel button does.
void Mdl_EditForm::reject() {
    // Must come before the caller is shown again, so that it finds the shared profile, including
    // its count, as it was on opening.
    Shp_LoadParameter();
    QDialog::reject();
    if (caller_)
        caller_->showCallerOnTop();
    Qvb_RedrawViews();
}

// ---- Undo ---------------------------------------------------------------------------------

void Mdl_EditForm::setUndoEnabled(bool on) {
    menuItem("undoMenu")->setEnabled(on);
    button("Undo")->setEnabled(on);
}

// Call it before changing the profile: it keeps the state as it is now. Each call replaces the
// previous copy, so there is one step of undo and no history. ProfileCount must not exceed the
// size of either array, or the copied ranges would run past their ends.
void Mdl_EditForm::saveUndo() {
    setUndoEnabled(true);
    undoCount_ = ProfileCount;
    undoPoints_.assign(editPoints_.begin(), editPoints_.begin() + ProfileCount);
    undoFlags_.assign(ProfileFlags.begin(), ProfileFlags.begin() + ProfileCount);
}

// Both point arrays go back, so that OK hands over the profile that is shown; the current
// point and the selection are kept inside the restored count.
void Mdl_EditForm::undo() {
    // The single copy is used up by this, so the command goes off until the next saveUndo; a
    // second undo doesn't act as redo.
    setUndoEnabled(false);
    restoreProfileCopy(profileEdit(), undoPoints_, undoFlags_, undoCount_);
    fullRedraw();
    Shp_ShowPointPanel(currentPoint_);
    // The restored points can make an open profile closed or the reverse, so the commands that
    // depend on it are judged again.
    setFourCommandsEnabled(isProfileOpen(editPoints_, ProfileCount));
}

// ---- Enabling -----------------------------------------------------------------------------

void Mdl_EditForm::setFourCommandsEnabled(bool on) {
    // Each command appears twice, under its menu name and its toolbar key. Both lists must name
    // the same commands, or one of the two would stay in the wrong state.
    for (const char* name : {"MirrorCopyMenu", "ArrangeLineMenu", "ArrangeArcMenu", "ReverseMenu"})
        menuItem(QString::fromLatin1(name))->setEnabled(on);
    for (const char* key : {"mirrorCopy", "ArrangeLine", "ArrangeArc", "Reverse"})
        button(QString::fromLatin1(key))->setEnabled(on);
}

void Mdl_EditForm::setOpenCommandsEnabled() {
    setFourCommandsEnabled(isProfileOpen(editPoints_, ProfileCount));
}

// Line and arc arranging are also switched by setFourCommandsEnabled, so for these the later call
// decides. Mirror copy and reverse aren't touched here.
void Mdl_EditForm::setRotateArrangeEnabled(bool on) {
    menuItem("rotateMemu")->setEnabled(on);
    button("rotate")->setEnabled(on);
    menuItem("ArrangeLineMenu")->setEnabled(on);
    menuItem("ArrangeArcMenu")->setEnabled(on);
    button("ArrangeLine")->setEnabled(on);
    button("ArrangeArc")->setEnabled(on);
}
