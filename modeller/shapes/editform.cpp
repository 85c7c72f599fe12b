#include "editform.h"

#include "shapeshost.h"

#include "common/cursors.h"
#include "common/geometry.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"
#include "settings/enginetext.h"
#include "common/mainstate.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <cmath>

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGridLine = 0xFFF0F0F0;
constexpr QRgb kAxisLine = 0xFFC8C8C8;
constexpr double kTwoPi = 2 * kPi;
constexpr int kMaxDivisions = 2000;

const QString kEditTitle = QStringLiteral("断面編集");

QPointF qp(PointD p) {
    return QPointF(p.x, p.y);
}
PointD pd(ProfilePoint p) {
    return {p.x, p.y};
}
PointD pd(QPointF p) {
    return {p.x(), p.y()};
}

} // namespace

// ---- The drawing area ---------------------------------------------------------------------

ProfilePicture::ProfilePicture(Mdl_EditForm* form) : QWidget(form), form_(form) {
    setObjectName(QStringLiteral("EditPicture"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProfilePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void ProfilePicture::resizeEvent(QResizeEvent*) {
    if (ensureImage())
        form_->pictureResized();
}

bool ProfilePicture::ensureImage() {
    const QSize wanted = size().expandedTo(QSize(1, 1));
    if (image_.size() == wanted)
        return false;
    image_ = QImage(wanted, QImage::Format_RGB32);
    image_.fill(Qt::white);
    return true;
}

void ProfilePicture::mousePressEvent(QMouseEvent* e) {
    form_->pictureMousePress(toProfile(e->position()), e->button(), e->modifiers());
}

void ProfilePicture::mouseMoveEvent(QMouseEvent* e) {
    form_->pictureMouseMove(toProfile(e->position()));
}

void ProfilePicture::mouseReleaseEvent(QMouseEvent* e) {
    form_->pictureMouseRelease(toProfile(e->position()));
}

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
    buildWidgets();
    buildMenus();
    buildToolbar();
    // The form sees every key first, whichever of its controls has the focus (menus aside).
    for (QWidget* child : findChildren<QWidget*>())
        if (!qobject_cast<QMenu*>(child))
            child->installEventFilter(this);
    resize(620, 560);
    layoutControls();
}

// The picture asks the form about its focus: it goes while the form is still whole, before the
// dialog's own destruction hides it and moves the focus.
Mdl_EditForm::~Mdl_EditForm() {
    delete picture_;
    picture_ = nullptr;
}

int Mdl_EditForm::editProfile(ProfileEditorCaller& caller, QWidget* parent) {
    Mdl_EditForm form(parent);
    // The hierarchy window steps below the editor and stays there after it: the calling
    // dialog, shown again on top, keeps it below.
    if (ShapesHost* window = shapesHost())
        window->Lev_FrameDialog(true);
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
        bar->setInvertedAppearance(true);
        bar->setInvertedControls(bar == hScroll_);
    }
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
    int y = 4;
    for (QPushButton* b : {ok, previewButton, restoreButton, cancel}) {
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
    connect(sepChk_, &QCheckBox::clicked, this,
            [this] { menuItem("SepareteMenu")->setChecked(sepChk_->isChecked()); });
    for (int i = 0; i < 2; ++i)
        connect(option1_[i], &QRadioButton::clicked, this, [this] {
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
    keyPanel_->setEnabled(false);
    statusBar_->addWidget(messagePanel_, 1);
    statusBar_->addPermanentWidget(keyPanel_);
}

QAction* Mdl_EditForm::addMenuItem(QMenu* menu, const char* name, const QString& caption,
                                   std::function<void()> action, bool checkable) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(checkable);
    connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    menuItems_[QString::fromLatin1(name)] = item;
    return item;
}

QAction* Mdl_EditForm::addButton(const char* key, const QString& tip,
                                 std::function<void()> action, bool checkable) {
    const QString name = QString::fromLatin1(key);
    // The button shows its picture, drawn at build time into the program folder under its key;
    // the key itself is no text for the user, so a button without a tool tip shows none.
    QAction* b = toolbar_->addAction(
        QIcon(productSettings().ProgramDir() + QStringLiteral("bitmap/edit/") + name +
              QStringLiteral(".png")),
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
    addMenuItem(edit, "undoMenu", QStringLiteral("元に戻す"), [this] { undo(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    addMenuItem(edit, "AddModeMenu", QStringLiteral("追加モード"), [this] { setAddMode(true); },
                true);
    addMenuItem(edit, "SelModeMenu", QStringLiteral("選択モード"), [this] { setAddMode(false); },
                true);
    addMenuItem(edit, "SelectAllMenu", QStringLiteral("全て選択"), [this] { selectAll(true); });
    addMenuItem(edit, "UnSelectAllMenu", QStringLiteral("全て選択解除"),
                [this] { selectAll(false); });
    addMenuItem(edit, "MirrorCopyMenu", QStringLiteral("鏡面コピー"), [this] { mirrorCopy(); });
    QMenu* rotate = edit->addMenu(QStringLiteral("回転"));
    rotate->setObjectName(QStringLiteral("rotateMemu"));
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
    addMenuItem(edit, "snapGridMenu", QStringLiteral("グリッドに合わせる"),
                [this] { toggleSnap(true); }, true);
    // Part of the window but never shown.
    addMenuItem(edit, "MoveMenu", QStringLiteral("移動"), [] {})->setVisible(false);

    QMenu* disp = menuBar_->addMenu(QStringLiteral("表示(&V)"));
    disp->setObjectName(QStringLiteral("DispMenu"));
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
    addMenuItem(
        stand, "SepareteMenu", QStringLiteral("等間隔に分割"),
        [this] { sepChk_->setChecked(menuItem("SepareteMenu")->isChecked()); }, true);
    addMenuItem(stand, "SeparateCountMenu", QStringLiteral("分割数設定"), [] {})
        ->setVisible(false);
    QMenu* arc = stand->addMenu(QStringLiteral("円弧設定"));
    arc->setObjectName(QStringLiteral("ArcSettingMenu"));
    auto syncOptions = [this] {
        option1_[0]->setChecked(menuItem("ArcSentorMenu")->isChecked());
        option1_[1]->setChecked(menuItem("ArcRadiusMenu")->isChecked());
    };
    addMenuItem(arc, "ArcSentorMenu", QStringLiteral("中心点で指定"), [] {}, true);
    addMenuItem(arc, "ArcRadiusMenu", QStringLiteral("半径で指定"), [] {}, true);
    addMenuItem(arc, "R_RoundMenu", QStringLiteral("時計周り"), [] {}, true);
    addMenuItem(arc, "L_RoundMenu", QStringLiteral("反時計周り"), [] {}, true);
    // A checkable item has toggled itself before its handler runs; the handler sets the other.
    connect(menuItem("ArcSentorMenu"), &QAction::triggered, this, [this, syncOptions] {
        menuItem("ArcRadiusMenu")->setChecked(!menuItem("ArcSentorMenu")->isChecked());
        syncOptions();
    });
    connect(menuItem("ArcRadiusMenu"), &QAction::triggered, this, [this, syncOptions] {
        menuItem("ArcSentorMenu")->setChecked(!menuItem("ArcRadiusMenu")->isChecked());
        syncOptions();
    });
    connect(menuItem("R_RoundMenu"), &QAction::triggered, this, [this] {
        menuItem("L_RoundMenu")->setChecked(!menuItem("R_RoundMenu")->isChecked());
    });
    connect(menuItem("L_RoundMenu"), &QAction::triggered, this, [this] {
        menuItem("R_RoundMenu")->setChecked(!menuItem("L_RoundMenu")->isChecked());
    });

    QMenu* option = menuBar_->addMenu(QStringLiteral("ｵﾌﾟｼｮﾝ(&O)"));
    option->setObjectName(QStringLiteral("optionMenu"));
    addMenuItem(option, "GridIntervalMenu", QStringLiteral("グリッド間隔"),
                [this] { showGridDialog(false); });
}

void Mdl_EditForm::buildToolbar() {
    addButton("Undo", QString(), [this] { undo(); });
    addButton("AddMode", QStringLiteral("追加モード"), [this] { toolbarModeClicked(true); }, true);
    addButton("SelMode", QStringLiteral("選択モード"), [this] { toolbarModeClicked(false); },
              true);
    addButton("AllSelect", QStringLiteral("全て選択"), [this] { selectAll(true); });
    addButton("UnAllSelect", QStringLiteral("全て選択解除"), [this] { selectAll(false); });
    addButton("mirrorCopy", QStringLiteral("鏡面コピー"), [this] { mirrorCopy(); });
    addButton("MultiMove", QString(), [] {});
    addButton("rotate", QString(), [this] { beginHandleRotation(); });
    addButton("Reverse", QString(), [this] { reverse(); });
    addButton("Delete", QString(), [this] { deleteCommand(false); });
    addButton("SmoothOn", QStringLiteral("スムーズ設定"), [this] { smooth(true); });
    addButton("SmoothOff", QStringLiteral("スムーズ解除"), [this] { smooth(false); });
    addButton("SnapGrid", QStringLiteral("グリッドに合わせる"), [this] { toggleSnap(false); },
              true);
    addButton("Magni", QStringLiteral("拡大"), [this] {
        setZoomPick(1, QStringLiteral("拡大:ﾋﾟｯｸした点を中心に拡大／ﾄﾞﾗｯｸﾞした矩形内を表示"));
    });
    addButton("Reduce", QStringLiteral("縮小"),
              [this] { setZoomPick(-1, QStringLiteral("縮小:ﾋﾟｯｸした点を中心に縮小。")); });
    addButton("ViewAll", QStringLiteral("全体表示"), [this] { viewAll(); });
    addButton("ArrangeLine", QString(), [this] { arrangeLine(); });
    addButton("ArrangeArc", QString(), [this] { beginArc(); });
}

QAction* Mdl_EditForm::button(const QString& key) const {
    const auto it = buttons_.find(key);
    return it == buttons_.end() ? nullptr : it->second;
}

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
    if (resizing_ || isMinimized())
        return;
    layoutControls();
}

void Mdl_EditForm::layoutControls() {
    const int menuHeight = menuBar_->sizeHint().height();
    const int toolHeight = toolbar_->sizeHint().height();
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
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    toolbar_->setGeometry(0, menuHeight, width(), toolHeight);
    const int top = menuHeight + toolHeight;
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
    if (view_.width != 0)
        fullRedraw();
}

void Mdl_EditForm::pictureFocus(bool in) {
    keyPanel_->setEnabled(in);
}

// ---- Opening, settings, closing -----------------------------------------------------------

void Mdl_EditForm::loadFor(ProfileEditorCaller* caller) {
    caller_ = caller;
    bandState_ = 0;
    zoomPick_ = 0;
    if (caller_)
        caller_->hideCaller();
    ProfileCount = std::max<int32_t>(0, std::min<int32_t>(ProfileCount, ProfilePoints.size()));
    if (ProfileFlags.size() < std::size_t(ProfileCount))
        ProfileFlags.resize(ProfileCount, 0);
    const bool revolve = caller_ && caller_->shapeType() == 6;
    const ProfileExtent extent = measureProfile(ProfilePoints, ProfileCount, revolve);
    extentX_ = extent.x;
    const float e = std::max(extent.x, extent.y);
    view_ = {1.8f * e, -1.8f * e, 3.6f * e, -3.6f * e, 1.8f * e};
    openPoints_ = ProfilePoints;
    openFlags_ = ProfileFlags;
    openCount_ = ProfileCount;
    openView_ = view_;
    currentPoint_ = 0;
    restore();
    saveUndo();
    syncScrollBars();
    rotatePick_ = 0;
    arcPick_ = 0;
    zoomPick_ = 0;
    readSettings();
    setUndoEnabled(false);
}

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

void Mdl_EditForm::Shp_LoadParameter() {
    ProfilePoints = openPoints_;
    ProfileFlags = openFlags_;
    editPoints_ = openPoints_;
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
    applyView();
    drawGrid();
    currentPoint_ = 0;
    drawProfile();
    Shp_ShowPointPanel(0);
    setFourCommandsEnabled(isProfileOpen(editPoints_, ProfileCount));
    setUndoEnabled(false);
}

void Mdl_EditForm::preview() {
    if (allPointsCoincide(editPoints_, ProfileCount)) {
        showMessageBox(QStringLiteral("すべての頂点が重なっているため、形状作成できません。"),
                       kEditTitle, QV_MB_OK | QV_MB_ICONWARNING);
        return;
    }
    if (caller_) {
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
    writeSettings();
    done(QDialog::Accepted);
    if (caller_)
        caller_->showCallerOnTop();
    Qvb_RedrawViews();
}

void Mdl_EditForm::reject() {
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

void Mdl_EditForm::saveUndo() {
    setUndoEnabled(true);
    undoCount_ = ProfileCount;
    undoPoints_.assign(editPoints_.begin(), editPoints_.begin() + ProfileCount);
    undoFlags_.assign(ProfileFlags.begin(), ProfileFlags.begin() + ProfileCount);
}

// Both point arrays go back, so that OK hands over the profile that is shown; the current
// point and the selection are kept inside the restored count.
void Mdl_EditForm::undo() {
    setUndoEnabled(false);
    restoreProfileCopy(profileEdit(), undoPoints_, undoFlags_, undoCount_);
    fullRedraw();
    Shp_ShowPointPanel(currentPoint_);
    setFourCommandsEnabled(isProfileOpen(editPoints_, ProfileCount));
}

// ---- Enabling -----------------------------------------------------------------------------

void Mdl_EditForm::setFourCommandsEnabled(bool on) {
    for (const char* name : {"MirrorCopyMenu", "ArrangeLineMenu", "ArrangeArcMenu", "ReverseMenu"})
        menuItem(QString::fromLatin1(name))->setEnabled(on);
    for (const char* key : {"mirrorCopy", "ArrangeLine", "ArrangeArc", "Reverse"})
        button(QString::fromLatin1(key))->setEnabled(on);
}

void Mdl_EditForm::setOpenCommandsEnabled() {
    setFourCommandsEnabled(isProfileOpen(editPoints_, ProfileCount));
}

void Mdl_EditForm::setRotateArrangeEnabled(bool on) {
    menuItem("rotateMemu")->setEnabled(on);
    button("rotate")->setEnabled(on);
    menuItem("ArrangeLineMenu")->setEnabled(on);
    menuItem("ArrangeArcMenu")->setEnabled(on);
    button("ArrangeLine")->setEnabled(on);
    button("ArrangeArc")->setEnabled(on);
}

// ---- Drawing ------------------------------------------------------------------------------

void Mdl_EditForm::clearPicture() {
    picture_->ensureImage();
    picture_->image().fill(Qt::white);
    markRed_.assign(ProfileCount, 0);
    handleDrawn_ = false;
    picture_->update();
}

void Mdl_EditForm::applyView() {
    const QSize size = picture_->image().size();
    const double sx = size.width() / double(view_.width);
    const double sy = size.height() / double(view_.height);
    picture_->setViewTransform(QTransform(sx, 0, 0, sy, -view_.left * sx, -view_.top * sy));
}

// Every figure is drawn in not-xor mode in profile units with a pen of whole pixels, so that
// drawing it again at the same place removes it.
void Mdl_EditForm::paintNotXor(QRgb colour, int width, const std::function<void(QPainter&)>& draw) {
    QPainter painter(&picture_->image());
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setTransform(picture_->viewTransform());
    QPen pen{QColor::fromRgb(colour)};
    pen.setWidth(width);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    draw(painter);
    picture_->update();
}

void Mdl_EditForm::drawLine(PointD a, PointD b, QRgb colour, int width) {
    paintNotXor(colour, width, [&](QPainter& painter) { painter.drawLine(qp(a), qp(b)); });
}

void Mdl_EditForm::drawGrid() {
    const double dx = view_.width / 40.0, dy = view_.height / 40.0;
    const double cx = view_.left + view_.width / 2.0;
    const double cy = view_.top + view_.height / 2.0;
    const double n = std::floor(cx / std::fabs(dx));
    const double m = std::floor(cy / std::fabs(dy));
    for (int i = 1; i <= 40; ++i) {
        const double x = (n - 20 + i) * dx;
        const bool axis = std::fabs(x) < 0.00001;
        drawLine({x, view_.top}, {x, double(view_.top) + view_.height},
                 axis ? kAxisLine : kGridLine, axis ? 2 : 1);
    }
    for (int i = 1; i <= 40; ++i) {
        const double y = (m + 20 - i) * std::fabs(dy);
        const bool axis = std::fabs(y) < 0.00001;
        drawLine({view_.left, y}, {double(view_.left) + view_.width, y},
                 axis ? kAxisLine : kGridLine, axis ? 2 : 1);
    }
}

void Mdl_EditForm::drawSegment(int i) {
    if (i < 0 || i + 1 >= ProfileCount)
        return;
    drawLine(pd(editPoints_[i]), pd(editPoints_[i + 1]), kBlack);
}

void Mdl_EditForm::drawSegmentsAt(int i) {
    drawSegment(i - 1);
    drawSegment(i);
}

void Mdl_EditForm::drawMark(int i, bool red) {
    const double s = 0.03 * view_.half;
    const PointD p = pd(editPoints_[i]);
    const QRgb colour = red ? kRed : kBlack;
    if (ProfileFlags[i] == 1) {
        paintNotXor(colour, 2, [&](QPainter& painter) { painter.drawEllipse(qp(p), s, s); });
    } else {
        drawLine({p.x - s, p.y + s}, {p.x + s, p.y - s}, colour, 2);
        drawLine({p.x - s, p.y - s}, {p.x + s, p.y + s}, colour, 2);
    }
}

void Mdl_EditForm::showMark(int i, bool red) {
    if (i < 0 || i >= ProfileCount)
        return;
    if (markRed_.size() < std::size_t(ProfileCount))
        markRed_.resize(ProfileCount, 0);
    if (bool(markRed_[i]) == red)
        return;
    drawMark(i, markRed_[i] != 0);
    drawMark(i, red);
    markRed_[i] = red;
}

// Every marker takes its colour from the selection and the current point; only the markers
// whose colour changes are drawn.
void Mdl_EditForm::refreshMarks() {
    for (int i = 0; i < ProfileCount; ++i)
        showMark(i, i == currentPoint_ || pointSelected_[i] == 1);
}

void Mdl_EditForm::drawProfile() {
    for (int i = 0; i + 1 < ProfileCount; ++i)
        drawSegment(i);
    markRed_.assign(ProfileCount, 0);
    int red = 0;
    for (int i = 0; i < ProfileCount; ++i) {
        const bool isRed = i == currentPoint_ || pointSelected_[i] == 1;
        drawMark(i, isRed);
        markRed_[i] = isRed;
        red += isRed;
    }
    if (red < 2) {
        setRotateArrangeEnabled(false);
    } else {
        menuItem("rotateMemu")->setEnabled(true);
        button("rotate")->setEnabled(true);
        if (isProfileOpen(editPoints_, ProfileCount))
            setRotateArrangeEnabled(true);
    }
}

void Mdl_EditForm::fullRedraw() {
    clearPicture();
    applyView();
    drawGrid();
    drawProfile();
}

void Mdl_EditForm::movePointDrawn(int i, ProfilePoint to) {
    drawSegmentsAt(i);
    drawMark(i, markRed_[i] != 0);
    moveProfilePoint(profileEdit(), i, to);
    drawSegmentsAt(i);
    drawMark(i, markRed_[i] != 0);
}

void Mdl_EditForm::drawBand(PointD a, PointD b) {
    drawLine(a, {b.x, a.y}, kBlack);
    drawLine({b.x, a.y}, b, kBlack);
    drawLine(b, {a.x, b.y}, kBlack);
    drawLine({a.x, b.y}, a, kBlack);
}

void Mdl_EditForm::drawCross(PointD c, double length) {
    const double h = length / 2;
    drawLine({c.x - h, c.y}, {c.x + h, c.y}, kBlack);
    drawLine({c.x, c.y - h}, {c.x, c.y + h}, kBlack);
}

void Mdl_EditForm::drawArcPreview(PointD centre) {
    const ArcAngles a = Shp_ArcAngles(chordStart_, chordEnd_, centre.x, centre.y);
    const bool ccw = menuItem("L_RoundMenu")->isChecked();
    const double from = ccw ? a.start : a.end;
    const double sweep = arcSweep(chordStart_, chordEnd_, centre, ccw);
    const std::vector<PointD> line = arcPolyline(centre, a.radius, from, from + sweep);
    QPainterPath path(qp(line.front()));
    for (std::size_t i = 1; i < line.size(); ++i)
        path.lineTo(qp(line[i]));
    paintNotXor(kBlack, 1, [&](QPainter& painter) { painter.drawPath(path); });
    drawCross(centre, 0.03 * view_.half);
}

void Mdl_EditForm::drawHandle(double angle) {
    const double r = handleRadius_;
    handleEnd1_ = {chordMid_.x + r * std::cos(angle) - r * std::sin(angle),
                   chordMid_.y + r * std::sin(angle) + r * std::cos(angle)};
    const double b = angle + kPi;
    handleEnd2_ = {chordMid_.x + r * std::cos(b) - r * std::sin(b),
                   chordMid_.y + r * std::sin(b) + r * std::cos(b)};
    drawHandleFigure();
    handleDrawn_ = true;
}

void Mdl_EditForm::drawHandleFigure() {
    drawLine(handleEnd1_, handleEnd2_, kBlack);
    const double r = 0.02 * view_.half;
    paintNotXor(kBlack, 1, [&](QPainter& painter) { painter.drawEllipse(qp(handleEnd1_), r, r); });
}

void Mdl_EditForm::eraseHandle() {
    if (!handleDrawn_)
        return;
    drawHandleFigure();
    handleDrawn_ = false;
}

// ---- Points -------------------------------------------------------------------------------

ProfileEdit Mdl_EditForm::profileEdit() {
    return {editPoints_,  ProfilePoints, ProfileFlags,  pointSelected_,
            ProfileCount, currentPoint_, selectionMode_};
}

// The markers follow the points they belong to.
void Mdl_EditForm::insertPoint(int k, ProfilePoint p) {
    markRed_.resize(ProfileCount);
    markRed_.insert(markRed_.begin() + k, 0);
    insertProfilePoint(profileEdit(), k, p);
}

std::vector<int> Mdl_EditForm::selectedIndexes() const {
    return selectedProfilePoints(pointSelected_, ProfileCount);
}

void Mdl_EditForm::clearSelection() {
    for (int i = 0; i < ProfileCount; ++i)
        pointSelected_[i] = 0;
    refreshMarks();
}

bool Mdl_EditForm::snapOn() const {
    return button("SnapGrid")->isChecked();
}

ProfilePoint Mdl_EditForm::snapped(ProfilePoint p) const {
    return snapToGrid(p, std::fabs(view_.width) / 40, std::fabs(view_.height) / 40);
}

void Mdl_EditForm::Shp_ShowPointPanel(int i) {
    if (i < 0 || i >= ProfileCount)
        return;
    pointText_[0]->setText(QString::number(i + 1));
    pointText_[1]->setText(formatNumber(editPoints_[i].x, QStringLiteral("0.00")));
    pointText_[2]->setText(formatNumber(editPoints_[i].y, QStringLiteral("0.00")));
}

void Mdl_EditForm::Shp_SetXYdata(float x, float y) {
    saveUndo();
    movePointDrawn(currentPoint_, {x, y});
    Shp_ShowPointPanel(currentPoint_);
}

// ---- View ---------------------------------------------------------------------------------

void Mdl_EditForm::viewAll() {
    const bool revolve = caller_ && caller_->shapeType() == 6;
    const ProfileExtent extent = measureProfile(editPoints_, ProfileCount, revolve);
    extentX_ = extent.x;
    const float e = std::max(extent.x, extent.y);
    view_ = {1.8f * e, -1.8f * e, 3.6f * e, -3.6f * e, 1.8f * e};
    syncScrollBars();
    fullRedraw();
    status(QStringLiteral("全体が表示されるように表示しました。"));
}

void Mdl_EditForm::Shp_SetGridSize(double interval) {
    view_.half = float(20 * interval);
    view_.top = view_.half;
    view_.left = -view_.half;
    view_.width = 2 * view_.half;
    view_.height = -2 * view_.half;
    syncScrollBars();
    fullRedraw();
}

void Mdl_EditForm::setZoomPick(int16_t pick, const QString& text) {
    zoomPick_ = pick;
    status(text);
}

void Mdl_EditForm::zoomRelease(PointD p) {
    const int16_t pick = zoomPick_;
    if (bandState_ == 2)
        drawBand(bandAnchor_, bandCorner_);
    if (pick == -1) {
        if (view_.width > 64) {
            status(QStringLiteral("これ以上縮小できません"));
            zoomPick_ = bandState_ = 0;
            return;
        }
        view_.top = float(p.y - view_.height);
        view_.left = float(p.x - view_.width);
        view_.width *= 2;
        view_.height *= 2;
        view_.half *= 2;
    } else {
        if (view_.width < 0.0625f) {
            status(QStringLiteral("これ以上拡大できません"));
            zoomPick_ = bandState_ = 0;
            return;
        }
        if (bandState_ < 2) {
            view_.top = float(p.y - view_.height / 4);
            view_.left = float(p.x - view_.width / 4);
            view_.width /= 2;
            view_.height /= 2;
            view_.half /= 2;
        } else {
            const double left = std::min(bandAnchor_.x, bandCorner_.x);
            const double right = std::max(bandAnchor_.x, bandCorner_.x);
            const double top = std::max(bandAnchor_.y, bandCorner_.y);
            const double bottom = std::min(bandAnchor_.y, bandCorner_.y);
            if (right - left < 0.0625) {
                status(QStringLiteral("これ以上拡大できません"));
                zoomPick_ = bandState_ = 0;
                return;
            }
            view_.left = float(left);
            view_.top = float(top);
            view_.width = float(right - left);
            view_.height = float(bottom - top);
            view_.half = float((right - left) / 2);
        }
    }
    syncScrollBars();
    fullRedraw();
    zoomPick_ = bandState_ = 0;
    picture_->setCursor(Qt::ArrowCursor);
}

// One scroll unit is viewHalf² / (18 extentX) profile units; the editor's values run from a
// positive minimum to a negative maximum, which the bars hold negated with inverted appearance.
void Mdl_EditForm::syncScrollBars() {
    scrollSetting_ = true;
    const double scale = 18.0 * extentX_ / view_.half;
    const int minimum = int(std::lround(scale));
    const int maximum = int(std::lround(-scale));
    const int h = int(std::lround(-(double(view_.left) + view_.half) * scale / view_.half));
    const int v = int(std::lround((double(view_.top) - view_.half) * scale / view_.half));
    auto set = [](QScrollBar* bar, int minimumValue, int maximumValue, int value) {
        minimumValue = std::max(minimumValue, value);
        maximumValue = std::min(maximumValue, value);
        bar->setRange(maximumValue, minimumValue);
        bar->setValue(value);
    };
    set(hScroll_, minimum, maximum, h);
    set(vScroll_, minimum, maximum, v);
    scrollSetting_ = false;
}

int Mdl_EditForm::scrollMinimum(bool vertical) const {
    return (vertical ? vScroll_ : hScroll_)->maximum();
}
int Mdl_EditForm::scrollMaximum(bool vertical) const {
    return (vertical ? vScroll_ : hScroll_)->minimum();
}
int Mdl_EditForm::scrollValue(bool vertical) const {
    return (vertical ? vScroll_ : hScroll_)->value();
}

void Mdl_EditForm::scrollChanged(bool vertical) {
    if (scrollSetting_)
        return;
    QScrollBar* bar = vertical ? vScroll_ : hScroll_;
    const int value = bar->value();
    scrollSetting_ = true;
    if (value == bar->minimum())
        bar->setMinimum(bar->minimum() - 10);
    else if (value == bar->maximum())
        bar->setMaximum(bar->maximum() + 10);
    scrollSetting_ = false;
    bandState_ = zoomPick_ = 0;
    const double unit = double(view_.half) * view_.half / (18.0 * extentX_);
    if (vertical)
        view_.top = float(value * unit + view_.half);
    else
        view_.left = float(-(value * unit + view_.half));
    fullRedraw();
}

// ---- Mouse --------------------------------------------------------------------------------

void Mdl_EditForm::pictureMousePress(QPointF position, Qt::MouseButton mouse,
                                     Qt::KeyboardModifiers modifiers) {
    const PointD p = pd(position);
    const bool leftOrMiddle = mouse == Qt::LeftButton || mouse == Qt::MiddleButton;
    if (zoomPick_ != 0) {
        if (!leftOrMiddle) {
            zoomPick_ = bandState_ = 0;
            picture_->setCursor(Qt::ArrowCursor);
            return;
        }
        bandState_ = 1;
        bandAnchor_ = bandCorner_ = p;
        return;
    }
    if (rotatePick_ != 0) {
        if (leftOrMiddle)
            handlePress(p);
        return;
    }
    if (arcPick_ != 0) {
        if (leftOrMiddle)
            moveArcCentre(p);
        return;
    }
    if (!leftOrMiddle)
        return;
    const int a = hitProfilePoint(editPoints_, ProfileCount, float(p.x), float(p.y), tolerance());
    saveUndo();
    if (a < 0) {
        const int segment =
            hitProfileSegment(editPoints_, ProfileCount, float(p.x), float(p.y), tolerance());
        clearSelection();
        if (segment >= 0 && addMode_ == -1) {
            pointDrag_ = 1;
            drawSegment(segment);
            insertPoint(segment + 1, pointAt(position));
            drawSegment(segment);
            drawSegment(segment + 1);
            currentPoint_ = int16_t(segment + 1);
            drawMark(currentPoint_, false);
            refreshMarks();
            Shp_ShowPointPanel(currentPoint_);
            dragOrigin_ = editPoints_[currentPoint_];
        } else if (segment < 0) {
            bandState_ = 1;
            bandAnchor_ = bandCorner_ = p;
        }
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        selectionMode_ = 1;
        pointSelected_[currentPoint_] = 1;
        pointSelected_[a] = 1;
        refreshMarks();
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        selectionMode_ = 1;
        pointSelected_[currentPoint_] = 1;
        pointSelected_[a] = pointSelected_[a] == 1 ? 0 : 1;
        const std::vector<int> selected = selectedIndexes();
        if (selected.empty()) {
            selectionMode_ = 0;
            currentPoint_ = int16_t(std::min(1, ProfileCount - 1));
        } else {
            currentPoint_ = int16_t(selected.back());
        }
        refreshMarks();
        return;
    }
    if (selectionMode_ > 0 && pointSelected_[a] == 1) {
        currentPoint_ = int16_t(a);
        selectionMode_ = 2;
        refreshMarks();
        return;
    }
    for (int i = 0; i < ProfileCount; ++i)
        pointSelected_[i] = 0;
    selectionMode_ = 0;
    pointDrag_ = 1;
    currentPoint_ = int16_t(a);
    refreshMarks();
    Shp_ShowPointPanel(a);
    dragOrigin_ = editPoints_[a];
}

void Mdl_EditForm::pictureMouseMove(QPointF position) {
    const PointD p = pd(position);
    if (zoomPick_ == 1)
        picture_->setCursor(loadCursorFile(ImageFolder + QStringLiteral("zoomin.ico")));
    else if (zoomPick_ == -1)
        picture_->setCursor(loadCursorFile(ImageFolder + QStringLiteral("zoomout.ico")));
    else
        picture_->setCursor(Qt::ArrowCursor);
    if (rotatePick_ != 0) {
        handleMove(p);
        return;
    }
    if (arcPick_ != 0) {
        moveArcCentre(p);
        return;
    }
    if (zoomPick_ != 0) {
        if (bandState_ == 0)
            return;
        if (bandState_ == 2)
            drawBand(bandAnchor_, bandCorner_);
        PointD corner = p;
        const double h = std::fabs(corner.x - bandAnchor_.x);
        const double v = std::fabs(corner.y - bandAnchor_.y);
        if (h > v)
            corner.x = bandAnchor_.x + (corner.x > bandAnchor_.x ? v : -v);
        else
            corner.y = bandAnchor_.y + (corner.y > bandAnchor_.y ? h : -h);
        bandState_ = 1;
        if (corner.x != bandAnchor_.x || corner.y != bandAnchor_.y) {
            drawBand(bandAnchor_, corner);
            bandCorner_ = corner;
            bandState_ = 2;
        }
        return;
    }
    if (pointDrag_ == 1) {
        ProfilePoint to = pointAt(position);
        if (snapOn())
            to = snapped(to);
        movePointDrawn(currentPoint_, to);
        Shp_ShowPointPanel(currentPoint_);
    }
    if (bandState_ > 0) {
        if (bandState_ == 2)
            drawBand(bandAnchor_, bandCorner_);
        bandState_ = 1;
        if (p.x != bandAnchor_.x || p.y != bandAnchor_.y) {
            drawBand(bandAnchor_, p);
            bandCorner_ = p;
            bandState_ = 2;
        }
    }
    if (selectionMode_ == 2) {
        const ProfilePoint to = snapped(pointAt(position));
        const float ox = to.x - editPoints_[currentPoint_].x;
        const float oy = to.y - editPoints_[currentPoint_].y;
        for (int i : selectedIndexes())
            movePointDrawn(i, {editPoints_[i].x + ox, editPoints_[i].y + oy});
        Shp_ShowPointPanel(currentPoint_);
    }
}

void Mdl_EditForm::pictureMouseRelease(QPointF position) {
    const PointD p = pd(position);
    if (zoomPick_ != 0) {
        if (bandState_ > 0)
            zoomRelease(p);
        return;
    }
    setOpenCommandsEnabled();
    if (rotatePick_ != 0 || arcPick_ != 0)
        return;
    if (pointDrag_ == 1) {
        const bool outside = p.x >= view_.left + view_.width || p.x <= view_.left ||
                             p.y >= view_.top || p.y <= view_.top + view_.height;
        if (outside) {
            // Both arrays take the point where it was picked, unsnapped.
            status(QStringLiteral("指定された座標は不正です。"));
            movePointDrawn(currentPoint_, dragOrigin_);
        } else {
            ProfilePoint to = pointAt(position);
            if (snapOn())
                to = snapped(to);
            movePointDrawn(currentPoint_, to);
        }
        pointDrag_ = 0;
        Shp_ShowPointPanel(currentPoint_);
        setRotateArrangeEnabled(false);
    }
    if (bandState_ > 0) {
        bandState_ = 0;
        drawBand(bandAnchor_, bandCorner_);
        const double left = std::min(bandAnchor_.x, p.x), right = std::max(bandAnchor_.x, p.x);
        const double bottom = std::min(bandAnchor_.y, p.y), top = std::max(bandAnchor_.y, p.y);
        const int inside = selectPointsInBox(profileEdit(), left, right, bottom, top);
        refreshMarks();
        Shp_ShowPointPanel(currentPoint_);
        setRotateArrangeEnabled(inside > 1);
    }
    if (selectionMode_ == 2)
        selectionMode_ = 1;
}

void Mdl_EditForm::pictureDoubleClick() {
    if (arcPick_ != 0)
        arrangeArc();
    else if (rotatePick_ != 0)
        finishRotate();
}

// ---- Selection and modes ------------------------------------------------------------------

void Mdl_EditForm::selectAll(bool on) {
    for (int i = 0; i < ProfileCount; ++i)
        pointSelected_[i] = on ? 1 : 0;
    selectionMode_ = on ? 1 : 0;
    fullRedraw();
}

void Mdl_EditForm::setAddMode(bool on) {
    addMode_ = on ? -1 : 0;
    menuItem("AddModeMenu")->setChecked(on);
    menuItem("SelModeMenu")->setChecked(!on);
    button("AddMode")->setChecked(on);
    button("SelMode")->setChecked(!on);
}

void Mdl_EditForm::toolbarModeClicked(bool addClicked) {
    if (addClicked)
        button("SelMode")->setChecked(!button("AddMode")->isChecked());
    else
        button("AddMode")->setChecked(!button("SelMode")->isChecked());
    menuItem("AddModeMenu")->setChecked(button("AddMode")->isChecked());
    menuItem("SelModeMenu")->setChecked(button("SelMode")->isChecked());
    addMode_ = menuItem("AddModeMenu")->isChecked() ? -1 : 0;
}

void Mdl_EditForm::toggleSnap(bool fromMenu) {
    if (fromMenu)
        button("SnapGrid")->setChecked(menuItem("snapGridMenu")->isChecked());
    else
        menuItem("snapGridMenu")->setChecked(button("SnapGrid")->isChecked());
    status(snapOn() ? QStringLiteral("移動した点はグリッドに吸着します")
                    : QStringLiteral("移動した点はグリッドに吸着しません"));
}

// ---- Point commands -----------------------------------------------------------------------

void Mdl_EditForm::smooth(bool on) {
    if (on)
        saveUndo();
    smoothProfilePoints(profileEdit(), on);
    fullRedraw();
}

void Mdl_EditForm::deleteCommand(bool fromKey) {
    if (!fromKey)
        saveUndo();
    if (selectionMode_ <= 0)
        deleteCurrent();
    else
        deleteSelected();
    if (!fromKey)
        setOpenCommandsEnabled();
}

namespace {

bool confirmDelete() {
    return showMessageBox(QStringLiteral("指定された点を削除します。よろしいですか。"),
                          QStringLiteral("編集"), QV_MB_OKCANCEL | 0x20) != QV_IDCANCEL;
}

void refuseDelete() {
    showMessageBox(QStringLiteral("指定された点は削除出来ません。"), kEditTitle,
                   QV_MB_OK | QV_MB_ICONWARNING);
}

} // namespace

void Mdl_EditForm::deleteCurrent() {
    if (!canDeleteCurrentPoint(ProfileCount)) {
        refuseDelete();
        return;
    }
    if (!confirmDelete())
        return;
    const int c = currentPoint_;
    const int neighbour = c == 0 ? 1 : c - 1;
    drawSegmentsAt(c);
    drawMark(c, markRed_[c] != 0);
    drawMark(neighbour, markRed_[neighbour] != 0);
    markRed_.resize(ProfileCount);
    markRed_.erase(markRed_.begin() + c);
    deleteCurrentPoint(profileEdit());
    if (c > 0 && c < ProfileCount)
        drawSegment(c - 1);
    drawMark(currentPoint_, true);
    markRed_[currentPoint_] = 1;
    Shp_ShowPointPanel(currentPoint_);
}

void Mdl_EditForm::deleteSelected() {
    if (!canDeleteSelectedPoints(ProfileCount, int(selectedIndexes().size()))) {
        refuseDelete();
        return;
    }
    if (!confirmDelete())
        return;
    deleteSelectedPoints(profileEdit());
    fullRedraw();
    Shp_ShowPointPanel(currentPoint_);
}

void Mdl_EditForm::Shp_Rotate(float degrees) {
    saveUndo();
    if (!rotateSelectedPoints(profileEdit(), degrees))
        return;
    fullRedraw();
    Shp_ShowPointPanel(currentPoint_);
}

void Mdl_EditForm::reverse() {
    saveUndo();
    reverseSelectedPoints(profileEdit());
    fullRedraw();
}

void Mdl_EditForm::mirrorCopy() {
    saveUndo();
    if (!mirrorCopyProfile(profileEdit()))
        return;
    fullRedraw();
    setFourCommandsEnabled(false);
}

// The selection is filled up to the number of divisions in SepCnt (at most 2000) by copies of
// its second-to-last point.
void Mdl_EditForm::equalDivision() {
    if (!sepChk_->isChecked())
        return;
    const int divisions = int(std::lround(
        Qvb_CheckSingleText(sepCnt_, 0, 1, float(kMaxDivisions), QStringLiteral("####0"))));
    const int before = ProfileCount;
    const ProfileDivision division = divideSelection(profileEdit(), divisions);
    if (division.copies == 0)
        return;
    markRed_.resize(before);
    markRed_.insert(markRed_.begin() + division.at, division.copies, 0);
}

void Mdl_EditForm::arrangeLine() {
    saveUndo();
    if (selectedIndexes().size() >= 2) {
        equalDivision();
        arrangeSelectionOnLine(profileEdit());
    }
    fullRedraw();
    status(QStringLiteral("選択された点を直線化しました。"));
}

// ---- Handle rotation ----------------------------------------------------------------------

// Ends a running pick, then takes the chord from the first to the last selected point; false
// (and no pick starts) with fewer than two selected points or a chord of no length.
bool Mdl_EditForm::Shp_PrepareChord() {
    if (rotatePick_ != 0 || arcPick_ != 0)
        endPicks();
    const std::vector<int> selected = selectedIndexes();
    if (selected.size() < 2)
        return false;
    chordStart_ = editPoints_[selected.front()];
    chordEnd_ = editPoints_[selected.back()];
    if (chordStart_.x == chordEnd_.x && chordStart_.y == chordEnd_.y) {
        showMessageBox(QStringLiteral("始点と終点が同じ座標です"), kEditTitle,
                       QV_MB_OK | QV_MB_ICONWARNING);
        return false;
    }
    chordMid_ = {(double(chordStart_.x) + chordEnd_.x) / 2,
                 (double(chordStart_.y) + chordEnd_.y) / 2};
    handleRadius_ = std::hypot(double(chordEnd_.x) - chordStart_.x,
                               double(chordEnd_.y) - chordStart_.y) / 2;
    return true;
}

void Mdl_EditForm::beginHandleRotation() {
    saveUndo();
    if (!Shp_PrepareChord())
        return;
    rotatePick_ = -1;
    chordAngle_ = handleChordAngle(chordStart_, chordEnd_);
    handleAngle_ = chordAngle_;
    drawHandle(chordAngle_);
    status(QStringLiteral("回転:移動した位置を軸に回転。ﾀﾞﾌﾞﾙｸﾘｯｸで確定"));
}

void Mdl_EditForm::handleMove(PointD p) {
    const double dx = chordMid_.x - p.x, dy = chordMid_.y - p.y;
    const double d = std::hypot(dx, dy);
    if (d == 0)
        return;
    const double alpha = Qvb_ArcCos(float(dx / d));
    handleAngle_ = alpha;
    double theta = dy < 0 ? kTwoPi - alpha : alpha;
    if (dx < 0)
        theta += kPi;
    if (theta > kTwoPi)
        theta -= kTwoPi;
    status(QStringLiteral("角度") + generalNumber(float(theta * 180 / kPi)) +
           QStringLiteral(" : ") + generalNumber(float(chordAngle_ * 180 / kPi)));
    eraseHandle();
    drawHandle(theta);
}

void Mdl_EditForm::handlePress(PointD p) {
    const double dx = chordMid_.x - p.x, dy = chordMid_.y - p.y;
    const double d = std::hypot(dx, dy);
    if (d == 0)
        return;
    double alpha = Qvb_ArcCos(float(dx / d));
    if (dy < 0)
        alpha = kPi - alpha;
    eraseHandle();
    drawHandle(alpha);
    handleAngle_ = alpha + kPi;
}

void Mdl_EditForm::finishRotate() {
    double t = handleAngle_ - chordAngle_;
    if (std::fabs(t) > kPi)
        t -= t > 0 ? kPi : -kPi;
    rotatePick_ = 0;
    Shp_Rotate(float(t * 180 / kPi));
    fullRedraw();
}

void Mdl_EditForm::endPicks() {
    arcPick_ = 0;
    rotatePick_ = 0;
    fullRedraw();
}

// ---- Arc ----------------------------------------------------------------------------------

void Mdl_EditForm::beginArc() {
    saveUndo();
    if (!Shp_PrepareChord())
        return;
    arcCentre_ = chordMid_;
    if (!menuItem("ArcSentorMenu")->isChecked()) {
        double radius = 0;
        isNumericText(rText_->text(), &radius);
        PointD first, second;
        if (!arcRadiusCentres(chordStart_, chordEnd_, radius, first, second)) {
            showMessageBox(QStringLiteral("半径の値が不正です"), kEditTitle,
                           QV_MB_OK | QV_MB_ICONWARNING);
            return;
        }
        drawCross(first, 0.06 * view_.half);
        drawCross(second, 0.06 * view_.half);
        arcCentre_ = second;
    }
    drawArcPreview(arcCentre_);
    arcPick_ = -1;
    status(QStringLiteral("円の中心となる点を指定してください。ﾀﾞﾌﾞﾙｸﾘｯｸで確定"));
    arcDirection_ = menuItem("L_RoundMenu")->isChecked();
}

void Mdl_EditForm::moveArcCentre(PointD p) {
    const PointD centre = arcCentreOnBisector(chordStart_, chordEnd_, p.x, p.y);
    pointText_[1]->setText(formatNumber(centre.x, QStringLiteral("####0.00")));
    pointText_[2]->setText(formatNumber(centre.y, QStringLiteral("####0.00")));
    const bool direction = menuItem("L_RoundMenu")->isChecked();
    if (direction == arcDirection_)
        drawArcPreview(arcCentre_);
    else
        fullRedraw();
    arcDirection_ = direction;
    drawArcPreview(centre);
    arcCentre_ = centre;
}

void Mdl_EditForm::arrangeArc() {
    if (selectedIndexes().size() < 2)
        return;
    equalDivision();
    arrangeSelectionOnArc(profileEdit(), arcCentre_, menuItem("L_RoundMenu")->isChecked());
    if (menuItem("ArcSentorMenu")->isChecked())
        status(QString());
    arcPick_ = 0;
    fullRedraw();
    Shp_ShowPointPanel(currentPoint_);
}

// ---- Dialog of one number -----------------------------------------------------------------

void Mdl_EditForm::showGridDialog(bool angle) {
    Mdl_GridForm dialog(this, this);
    if (angle) {
        dialog.setWindowTitle(QStringLiteral("角度入力"));
        dialog.scaleValue()->setText(QStringLiteral("180"));
    } else {
        dialog.scaleValue()->setText(formatNumber(view_.half / 20, QStringLiteral("####0.0000")));
    }
    dialog.exec();
}

Mdl_GridForm::Mdl_GridForm(Mdl_EditForm* editor, QWidget* parent)
    : QDialog(parent), editor_(editor) {
    setObjectName(QStringLiteral("Mdl_GridForm"));
    setWindowTitle(QStringLiteral("グリッド間隔"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    scaleValue_ = new QLineEdit(QStringLiteral("0.1"), this);
    scaleValue_->setObjectName(QStringLiteral("ScaleValue"));
    scaleValue_->setAlignment(Qt::AlignRight);
    scaleValue_->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
    scaleValue_->setGeometry(8, 8, 120, 24);
    scaleValue_->installEventFilter(this);
    ok_ = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok_->setObjectName(QStringLiteral("OkCmd"));
    ok_->setGeometry(136, 8, 80, 24);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    cancel->setAutoDefault(false);
    cancel->setGeometry(136, 38, 80, 24);
    connect(ok_, &QPushButton::clicked, this, [this] { okCommand(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(224, 70);
    double initial = 0.1;
    isNumericText(scaleValue_->text(), &initial);
    lastAccepted_ = float(initial);
}

void Mdl_GridForm::boxLeft() {
    if (angleUse())
        lastAccepted_ =
            Qvb_CheckSingleText(scaleValue_, lastAccepted_, 0, 360, QStringLiteral("####0.00"));
    else
        lastAccepted_ = Qvb_CheckSingleText(scaleValue_, lastAccepted_, 0.0001f, 100000,
                                            QStringLiteral("####0.0000"));
}

bool Mdl_GridForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scaleValue_ && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            isVisible())
            boxLeft();
    }
    return QDialog::eventFilter(watched, event);
}

// OK checks the box as leaving it does, so that an interval confirmed with Enter is in range.
void Mdl_GridForm::okCommand() {
    double number = 0;
    isNumericText(scaleValue_->text(), &number);
    if (angleUse()) {
        if (number == 0)
            return;
        if (number < 0 || number > 360) {
            showMessageBox(QStringLiteral("角度は０～３６０で指定してください。"),
                           windowTitle(), QV_MB_OK | QV_MB_ICONWARNING);
            return;
        }
        accept();
        editor_->Shp_Rotate(float(number));
        return;
    }
    if (number == 0)
        return;
    number = Qvb_CheckSingleText(scaleValue_, lastAccepted_, 0.0001f, 100000,
                                 QStringLiteral("####0.0000"));
    lastAccepted_ = float(number);
    accept();
    editor_->Shp_SetGridSize(number);
}

// ---- Keys ---------------------------------------------------------------------------------

bool Mdl_EditForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        for (int k = 0; k < 3; ++k)
            if (watched == pointText_[k] && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason && isVisible())
                pointBoxLeft(k);
        if (watched == sepCnt_ && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && isVisible() && !boxChecking_) {
            boxChecking_ = true;
            Qvb_CheckSingleText(sepCnt_, 0, 1, float(kMaxDivisions), QStringLiteral("####0"));
            boxChecking_ = false;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (arcPick_ != 0) {
            arrangeArc();
            return true;
        }
        if (rotatePick_ != 0) {
            finishRotate();
            return true;
        }
        for (int k = 0; k < 3; ++k)
            if (watched == pointText_[k]) {
                pointBoxLeft(k);
                return true;
            }
        return false;
    }
    // Escape ends a running pick first; only without one does it cancel the editor.
    if (key->key() == Qt::Key_Escape) {
        if (arcPick_ != 0 || rotatePick_ != 0)
            endPicks();
        else
            reject();
        return true;
    }
    if (watched == picture_)
        return pictureKey(key);
    return false;
}

bool Mdl_EditForm::pictureKey(QKeyEvent* key) {
    const int c = currentPoint_;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const float step = (key->modifiers() & Qt::ControlModifier) ? 0.01f : 0.05f;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (shift) {
            const bool back = key->key() == Qt::Key_Left || key->key() == Qt::Key_Up;
            currentPoint_ = int16_t(back ? std::max(0, c - 1) : std::min(ProfileCount - 1, c + 1));
            refreshMarks();
            dragOrigin_ = editPoints_[currentPoint_];
        } else {
            ProfilePoint p = editPoints_[c];
            if (key->key() == Qt::Key_Left)
                p.x -= step;
            else if (key->key() == Qt::Key_Right)
                p.x += step;
            else if (key->key() == Qt::Key_Up)
                p.y += step;
            else
                p.y -= step;
            movePointDrawn(c, p);
        }
        Shp_ShowPointPanel(currentPoint_);
        return true;
    case Qt::Key_Space:
        if (shift)
            return false;
        drawMark(c, markRed_[c] != 0);
        ProfileFlags[c] = ProfileFlags[c] != 0 ? 0 : 1;
        drawMark(c, markRed_[c] != 0);
        return true;
    case Qt::Key_Delete:
        if (shift)
            return false;
        deleteCommand(true);
        Shp_ShowPointPanel(currentPoint_);
        return true;
    default:
        return false;
    }
}

void Mdl_EditForm::pointBoxLeft(int k) {
    if (boxChecking_)
        return;
    if (!isNumericText(pointText_[k]->text()))
        return;
    boxChecking_ = true;
    currentPoint_ = int16_t(
        Qvb_CheckLongText(pointText_[0], currentPoint_ + 1, 1, std::max(1, ProfileCount)) - 1);
    if (k == 0) {
        refreshMarks();
        Shp_ShowPointPanel(currentPoint_);
        dragOrigin_ = editPoints_[currentPoint_];
    } else {
        const ProfilePoint& p = editPoints_[currentPoint_];
        const float x =
            Qvb_CheckSingleText(pointText_[1], p.x, -1e10f, 1e6f, QStringLiteral("####0.00"));
        const float y =
            Qvb_CheckSingleText(pointText_[2], p.y, -1e10f, 1e6f, QStringLiteral("####0.00"));
        refreshMarks();
        Shp_SetXYdata(x, y);
    }
    boxChecking_ = false;
}
