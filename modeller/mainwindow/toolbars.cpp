// The command bars: the standard toolbar `MainToolbar` with its 109 buttons, the extended
// toolbar `ExtendToolbar` and the modelling strip `ModelingToolBar` with their ribbons, the
// view and layer selectors, the buttons of the walk and play bars, and the pictures the
// standard toolbar takes from its picture list.
#include "mainwindow.h"

#include "common/mainstate.h"
#include "ribbon.h"

#include "common/baricons.h"
#include "common/tooltipform.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

namespace {

// Twips of the form designer per screen pixel.
constexpr int kTwipsPerPixel = 15;
// Integer division drops any remainder, so the twip values in the tables are kept at multiples of
// 15: 345 gives 23 pixels, 360 gives 24 and 420 gives 28. A value in between would shift a control
// by up to a pixel.
constexpr int px(int twips) {
    return twips / kTwipsPerPixel;
}

// One row of the standard toolbar, button or separator. buildToolbars turns the fields into
// properties of the button, and later code reads those properties instead of the row.
struct ButtonRow {
    const char* key; // empty for a separator gap
    // Kept as the "Tag" property only. It does not decide which buttons release each other; the
    // separators do that.
    const char* group;
    int style; // 0 plain, 1 check, 2 one of a group between separators, 4 separator
    // A key into the picture list, stored here as text and resolved when Mai_LoadToolbarImage
    // runs.
    const char* image;
    const char* description;
    const char* tooltip; // empty: the description
};

// The order of the rows is part of the stored layout format, because a button's entry is 99 plus
// its place counted from 1, separators included. "Init" is entry 100; "Undo" follows thirteen
// buttons and one separator, so its place is 15 and its entry 114. A row inserted, removed or
// moved changes the entries of the rows after it, and layouts already stored would then name other
// buttons.
const ButtonRow kButtonRows[] = {
    {"Init", "FILE", 0, "init", "新規作成", ""},
    {"Open", "FILE", 0, "open", "ファイルを開く", "開く..."},
    {"OpenQzs", "FILE", 0, "openqzs", "スクリプトを開く", "スクリプトを開く..."},
    {"ReadQz", "FILE", 0, "read", "現在の階層にパーツを読み込む", ""},
    {"ReadDxf", "FILE", 0, "readdxf", "現在の階層にＤＸＦデータを読み込む", ""},
    {"OverWrite", "FILE", 0, "owrite", "上書保存", ""},
    {"Write", "FILE", 0, "write", "名前を付けて保存", ""},
    {"PartsWrite", "FILE", 0, "pwrite", "現在の階層を保存", ""},
    {"VrmlWrite", "FILE", 0, "vwrite", "VRML97出力", "VRML97(VRML2.0)形式のファイルを出力する"},
    {"ImageWrite", "FILE", 0, "iwrite", "イメージ保存", ""},
    {"Print", "FILE", 0, "print", "印刷", "パース図のイメージを印刷する"},
    {"AtrTotal", "FILE", 0, "atrtotal", "属性集計", ""},
    {"End", "FILE", 0, "end", "終了", ""},
    {"", "", 4, "", "", ""},
    {"Undo", "EDIT", 0, "undo", "元に戻す", ""},
    {"EditMode", "EDIT", 0, "select", "選択モード", ""},
    {"Deselect", "EDIT", 0, "desel", "選択解除", ""},
    {"", "EDIT", 4, "", "", ""},
    {"Floor", "EDIT", 0, "floor", "形状（床／天井)", "床／天井の新規作成"},
    {"Wall", "EDIT", 0, "wall", "形状（壁）", "壁の新規作成"},
    {"Roof", "EDIT", 0, "roof", "形状（屋根）", "屋根の新規作成"},
    {"Sphere", "EDIT", 0, "sphere", "形状（球体）", "球体の新規作成"},
    {"Cube", "EDIT", 0, "cube", "形状（直方体）", "直方体の新規作成"},
    {"Cylinder", "EDIT", 0, "cylinder", "形状（円柱／円錐）", "円柱／円錐の新規作成"},
    {"Pole", "EDIT", 0, "pole", "形状（角柱／角錐）", "角柱／角錐の新規作成"},
    {"Ring", "EDIT", 0, "ring", "形状（輪）", "輪の新規作成"},
    {"Revolve", "EDIT", 0, "revolve", "形状（回転体）", "回転体の新規作成"},
    {"Pull", "EDIT", 0, "pull", "形状（押し出し）", "押し出し形状の新規作成"},
    {"Sweep", "EDIT", 0, "sweep", "形状（掃引体）", "掃引体の新規作成"},
    {"Allocate", "EDIT", 0, "alloc", "形状編集／配置", ""},
    {"Origin", "EDIT", 0, "origin", "パーツ原点調整", ""},
    {"", "EDIT", 4, "", "", ""},
    {"Cut", "EDIT", 0, "cut", "切り取り", ""},
    {"Copy", "EDIT", 0, "copy", "コピー", ""},
    {"LinkCopy", "EDIT", 0, "lnkcpy", "リンクコピー", ""},
    {"Paste", "EDIT", 0, "paste", "貼り付け", ""},
    {"Delete", "EDIT", 0, "delete", "削除", ""},
    {"", "EDIT", 4, "", "", ""},
    {"SetColor", "EDIT", 0, "setcol", "色設定", ""},
    {"SetTexture", "EDIT", 0, "settex", "テクスチャ設定", ""},
    {"Anchor", "EDIT", 0, "anchor", "VRMLアンカー設定", ""},
    {"Inline", "EDIT", 0, "inline", "VRMLインライン設定", ""},
    {"", "EDIT", 4, "", "", ""},
    {"SetAttribute", "EDIT", 0, "setatt", "属性設定", ""},
    {"SetObject", "EDIT", 0, "setobj", "リンクファイルの設定", ""},
    {"ModelAction", "EDIT", 0, "modelact", "動作設定", ""},
    {"RouteSet", "EDIT", 0, "route", "動作伝播ルート設定", ""},
    {"SensorSet", "EDIT", 0, "sensor", "センサー設定", ""},
    {"AlignToGrid", "ENV", 1, "adjgrid", "グリッドに吸着", ""},
    {"", "EDIT", 4, "", "", ""},
    {"AxisXY", "ENV", 2, "axisxy", "パース図Ｘ－Ｙ方向移動", ""},
    {"AxisXZ", "ENV", 2, "axisxz", "パース図Ｘ－Ｚ方向移動", ""},
    {"AxisYZ", "ENV", 2, "axisyz", "パース図Ｙ－Ｚ方向移動", ""},
    {"", "", 4, "", "", ""},
    {"CreateChildParts", "LEVEL", 0, "cparts", "下層パーツ作成", ""},
    {"MoveTop", "LEVEL", 0, "topprt", "最上層のパーツ階層へ", ""},
    {"MoveUp", "LEVEL", 0, "upprt", "上のパーツ階層へ", ""},
    {"MoveDown", "LEVEL", 0, "jmpprt", "指定パーツ階層へ", ""},
    {"", "", 4, "", "", ""},
    {"FrontView", "DISP", 2, "front", "正面図", ""},
    {"SideView", "DISP", 2, "side", "側面図", ""},
    {"TopView", "DISP", 2, "topviw", "上面図", ""},
    {"PersView", "DISP", 2, "persv", "パース図", ""},
    {"AllView", "DISP", 2, "allviw", "三面図", ""},
    {"", "DISP", 4, "", "", ""},
    {"AllView1", "DISP", 0, "allviw1", "三面図全体表示", ""},
    {"AllView2", "DISP", 0, "allviw2", "パース図全体表示", ""},
    {"", "DISP", 4, "", "", ""},
    {"ShadingMode", "DISP", 1, "shade", "シェイディング表示", ""},
    {"TextureMode", "DISP", 1, "texture", "テクスチャ表示", ""},
    {"GridMode", "DISP", 0, "grid", "グリッド表示", ""},
    {"", "", 4, "", "", ""},
    {"Scroll", "VIEW", 2, "scrol", "スクロール", ""},
    {"ZoomIn", "VIEW", 2, "zoomin", "拡大", ""},
    {"ZoomOut", "VIEW", 2, "zoomout", "縮小", ""},
    {"CameraDrag", "VIEW", 2, "camerdrg", "視点ドラッグ", "視点をマウスドラッグ"},
    {"", "VIEW", 4, "", "", ""},
    {"HorzViewChange", "VIEW", 2, "horzv", "水平面移動", ""},
    {"VertViewChange", "VIEW", 2, "vertv", "垂直面移動", ""},
    {"Rotate", "VIEW", 2, "rotate", "注視点回りに回転", ""},
    {"Move", "VIEW", 2, "move", "視線方向への移動", ""},
    {"Look", "VIEW", 2, "look", "視線方向の変更", ""},
    {"Zoom", "VIEW", 2, "zoom", "画角変更", ""},
    {"Bank", "VIEW", 2, "bank", "頭の傾き", ""},
    {"ViewRotate", "VIEW", 2, "rotate3", "選択モデル中心に回転", "選択オブジェクト周りに回転"},
    {"CameraSet", "VIEW", 0, "cameraw", "視点登録", ""},
    {"CameraRead", "VIEW", 0, "camerar", "視点呼出", ""},
    {"CameraDel", "VIEW", 0, "camerad", "視点削除", ""},
    {"Walk", "VIEW", 2, "walk", "ウォークスルー", ""},
    {"Path", "View", 0, "path", "導線編集", ""},
    {"", "", 4, "", "", ""},
    {"ColorEdit", "TOOL", 0, "color", "色編集", ""},
    {"PartsLevelView", "TOOL", 0, "plevel", "パーツ階層図", ""},
    {"ViewEasySet", "TOOL", 0, "camera1", "視点位置簡易設定", ""},
    {"ViewNumericSet", "TOOL", 0, "camera2", "視点位置数値入力", ""},
    {"Light", "TOOL", 0, "light", "光源設定", ""},
    {"GeneralProperty", "ENV", 0, "property", "一般設定", ""},
    {"Gravity", "ENV", 1, "gravity", "重力あり", ""},
    {"", "", 4, "", "", ""},
    {"AlignFront", "EDIT", 0, "alignfrt", "前方のﾓﾃﾞﾙへ", "後方のﾓﾃﾞﾙに沿わせる"},
    {"AlignBack", "EDIT", 0, "alignbck", "後方のﾓﾃﾞﾙへ", "前方のﾓﾃﾞﾙに沿わせる"},
    {"AlignLeft", "EDIT", 0, "alignlft", "左方のﾓﾃﾞﾙへ", "左方のﾓﾃﾞﾙに沿わせる"},
    {"AlignRight", "EDIT", 0, "alignr", "右方のﾓﾃﾞﾙへ", "右方のﾓﾃﾞﾙに沿わせる"},
    {"AlignUp", "EDIT", 0, "alignup", "上方のﾓﾃﾞﾙへ", "上方のﾓﾃﾞﾙに沿わせる"},
    {"AlignDown", "EDIT", 0, "aligndwn", "下方のﾓﾃﾞﾙへ", "下方のﾓﾃﾞﾙに沿わせる"},
    {"OpenWindowMode", "EDIT", 1, "OpenWindowMode", "壁穴開けモード", ""},
    {"MeasureMode", "TOOL", 1, "MeasureMode", "メジャーモード", ""},
    {"PartsDispMode", "LEVEL", 0, "selall", "非表示階層の表示方法", ""},
    {"TwoSideView", "VIEW", 1, "TwoSideView", "２面表示", ""},
};

// One ribbon with its bar and position. The name and index together identify it, so several rows
// may share a name as long as their indexes differ.
struct RibbonRow {
    const char* name;
    int index; // -1: a single ribbon
    int row;   // 1 or 2 on the extended toolbar; 0 the modelling strip
    // On the extended toolbar this is the distance from the left edge; the height there follows
    // from the row number.
    int left;  // twips; on the strip the top
    RibbonKind kind;
    bool gated;
};

// The name and index pairs have to stay unique, since a second ribbon with the same pair would
// replace the first in the lookup table while both stayed on the bar. Neighbours 360 twips apart
// leave one pixel between them; larger steps such as 750 to 1200 make the visible gaps between
// groups. The wide gap in the second row after 4680 holds the viewpoint selector.
const RibbonRow kRibbonRows[] = {
    {"InitMenuTB", -1, 1, 30, RibbonKind::Push, false},
    {"OpenMenuTB", -1, 1, 390, RibbonKind::Push, false},
    {"WriteMenuTB", -1, 1, 750, RibbonKind::Push, false},
    {"PrintMenuTB", -1, 1, 1200, RibbonKind::Push, false},
    {"AllViewMenuTB", 0, 1, 1650, RibbonKind::Push, true},
    {"AllViewMenuTB", 1, 1, 2010, RibbonKind::Push, true},
    {"BothViewChangeTB", 1, 1, 2460, RibbonKind::State, false},
    {"BothViewChangeTB", 2, 1, 2820, RibbonKind::State, false},
    {"AlignToGridMenuTB", -1, 1, 3270, RibbonKind::State, false},
    {"GridModeMenuTB", -1, 1, 3630, RibbonKind::State, false},
    {"ShadingModeMenuTB", -1, 1, 4080, RibbonKind::State, false},
    {"TextureModeMenuTB", -1, 1, 4440, RibbonKind::State, false},
    {"SplitBMenuTB", 0, 1, 4890, RibbonKind::State, false},
    {"SplitAMenuTB", 0, 1, 5250, RibbonKind::State, false},
    {"SplitAMenuTB", 1, 1, 5610, RibbonKind::State, false},
    {"CreateChildPartsMenuTB", -1, 1, 6090, RibbonKind::Push, true},
    {"MoveUpMenuTB", 0, 1, 6450, RibbonKind::Push, true},
    {"MoveUpMenuTB", 1, 1, 6810, RibbonKind::Push, true},
    {"MoveDownMenuTB", -1, 1, 7170, RibbonKind::Push, true},
    {"WizardTB", -1, 1, 7620, RibbonKind::Push, true},
    {"WalkThroughTB", -1, 1, 8070, RibbonKind::Push, true},
    {"EditModeMenuTB", -1, 2, 30, RibbonKind::State, false},
    {"DeselectMenuTB", -1, 2, 390, RibbonKind::Push, false},
    {"UndoMenuTB", -1, 2, 750, RibbonKind::Push, false},
    {"OrthogonalViewChangeTB", 1, 2, 1200, RibbonKind::State, false},
    {"OrthogonalViewChangeTB", 2, 2, 1560, RibbonKind::State, false},
    {"PerspectiveViewChangeTB", 1, 2, 2010, RibbonKind::State, false},
    {"PerspectiveViewChangeTB", 2, 2, 2370, RibbonKind::State, false},
    {"PerspectiveViewChangeTB", 4, 2, 2730, RibbonKind::State, false},
    {"PerspectiveViewChangeTB", 5, 2, 3090, RibbonKind::State, false},
    {"PerspectiveViewChangeTB", 8, 2, 3450, RibbonKind::State, false},
    {"MeasureMenuTB", -1, 2, 3900, RibbonKind::State, false},
    {"ViewEasySetMenuTB", -1, 2, 4320, RibbonKind::Push, false},
    {"RegisterViewTB", -1, 2, 4680, RibbonKind::Push, false},
    {"PartsDispModeSelectTB", -1, 2, 7080, RibbonKind::Push, true},
    // The modelling strip, 360 twips apart from the top: floor, wall, the wall opening, then
    // the other shapes.
    {"ModelCreateTB", 0, 0, 0, RibbonKind::State, false},
    {"ModelCreateTB", 1, 0, 360, RibbonKind::State, false},
    {"OpenWindowModeTB", -1, 0, 720, RibbonKind::State, false},
    {"ModelCreateTB", 2, 0, 1080, RibbonKind::State, false},
    {"ModelCreateTB", 3, 0, 1440, RibbonKind::State, false},
    {"ModelCreateTB", 4, 0, 1800, RibbonKind::State, false},
    {"ModelCreateTB", 5, 0, 2160, RibbonKind::State, false},
    {"ModelCreateTB", 6, 0, 2520, RibbonKind::State, false},
    {"ModelCreateTB", 7, 0, 2880, RibbonKind::State, false},
    {"ModelCreateTB", 8, 0, 3240, RibbonKind::State, false},
    {"ModelCreateTB", 9, 0, 3600, RibbonKind::State, false},
    {"ModelCreateTB", 10, 0, 3960, RibbonKind::State, false},
};

// The standard toolbar's buttons: the 16-pixel picture with a raised edge around it.
constexpr QSize kBarButtonSize(24, 22);

// The parent bar owns the button. It gets no position, text or picture here, only the name it can
// be found by and whether it stays down.
QToolButton* makeBarButton(QWidget* parent, const char* name, bool checkable) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(checkable);
    return button;
}

} // namespace

// ---- Building -----------------------------------------------------------------------------

void MainWindow::buildToolbars() {
    // The toolbars and the walk and play bars must exist before this runs, as they are used here
    // as parents without a check.
    mainToolbar_->layout()->setSpacing(1);
    mainToolbar_->setContentsMargins(2, 0, 2, 0);
    // The standard toolbar: each button keyed by its command; the style-2 buttons between two
    // separators form one group of which at most one is down.
    int group = 0;
    // The group number rises at each separator, so buttons between the same two separators share
    // it. AxisXY, AxisXZ and AxisYZ come after the sixth separator and form group 6. Plain buttons
    // in between do not split a group: HorzViewChange and Walk are both in group 12 although
    // CameraSet stands between them.
    for (const ButtonRow& row : kButtonRows) {
        if (row.style == 4) {
            // The separator is not added to toolbarButtons_. applyToolbarLayout deletes it and
            // adds new ones, so no pointer to it may be kept.
            QAction* gap = mainToolbar_->addSeparator();
            gap->setProperty("Tag", QString::fromLatin1(row.group));
            ++group;
            continue;
        }
        const QString key = QString::fromLatin1(row.key);
        auto* button = new QToolButton(mainToolbar_);
        // The object name does double duty: toolbarButton() searches by it and the click handler
        // passes it on as the command, so it must be unique among the buttons.
        button->setObjectName(key);
        button->setProperty("Key", key);
        button->setProperty("Tag", QString::fromLatin1(row.group));
        button->setProperty("Style", row.style);
        button->setProperty("ImageKey", QString::fromLatin1(row.image));
        // The description is stored apart from the tooltip because the two can differ, as for
        // "Print". Both are read as UTF-8 since they hold Japanese text, while the keys are plain
        // ASCII.
        button->setProperty("Description", QString::fromUtf8(row.description));
        // Zero is a valid group number, that of the buttons before the first separator, so a
        // button without a group needs a negative mark.
        button->setProperty("ButtonGroup", row.style == 2 ? group : -1);
        // The place in the full list, separators counted: a stored layout names it 99 + place.
        button->setProperty("Position", int(&row - kButtonRows) + 1);
        button->setToolTip(QString::fromUtf8(*row.tooltip ? row.tooltip : row.description));
        button->setCheckable(row.style == 1 || row.style == 2);
        button->setAutoRaise(true);
        // A click on the bar must not take the keyboard focus from the control that has it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(16, 16));
        // A button a little larger than its picture, as the bar's pictures are drawn for: the
        // whole standard layout fits the window's first width.
        button->setFixedSize(kBarButtonSize);
        // The toolbar wraps the button in an action of its own. applyToolbarLayout moves and
        // removes that action, not the button, and finds the button again through widgetForAction.
        mainToolbar_->addWidget(button);
        // The list keeps the order of the table and holds every button, also those a layout has
        // taken off the bar.
        toolbarButtons_.push_back(button);
        // Qt toggles a checkable button before it emits clicked, so isChecked() is already the new
        // state here. Pressing a button that is down therefore releases it and leaves its group
        // with none down.
        connect(button, &QToolButton::clicked, this, [this, button] {
            const int buttonGroup = button->property("ButtonGroup").toInt();
            // The others are released before the command runs, so the command finds the group in
            // its final state. setChecked does not emit clicked, so this handler is not entered
            // again for them.
            if (buttonGroup >= 0 && button->isChecked())
                for (QToolButton* other : toolbarButtons_)
                    if (other != button && other->property("ButtonGroup").toInt() == buttonGroup)
                        other->setChecked(false);
            // This runs for a release as well as a press. Only the name is passed, so the command
            // has to read the checked state from the button if it needs it.
            toolbarButtonClick(button->objectName());
        });
    }

    // The ribbons at their places; the layout ribbons keep their own handlers.
    for (const RibbonRow& row : kRibbonRows) {
        // The bar is also the origin of the coordinates below, so the same twip value means a
        // different place on each bar.
        QWidget* bar = row.row == 0 ? static_cast<QWidget*>(modelingToolBar_)
                                    : static_cast<QWidget*>(extendToolbar_);
        // Inside the loop this local variable hides the member function ribbon(), which can be
        // called by its plain name again only after the loop.
        auto* ribbon =
            new Ribbon(QString::fromLatin1(row.name), row.index, row.kind, row.gated, bar);
        // 23 pixels, one less than the usual step of 24.
        constexpr int side = px(345);
        // On the strip the ribbons stand in one column 2 pixels from the left; the wall opening at
        // 720 twips gets top 48 + 2 = 50. On the extended toolbar the first row starts at 2 and
        // ends at 25 pixels, and the second starts at 28.
        if (row.row == 0)
            ribbon->setGeometry(px(30), px(row.left) + 2, side, side);
        else
            ribbon->setGeometry(px(row.left), px(row.row == 1 ? 30 : 420), side, side);
        // The index is the one from the table, not a running number: the "OrthogonalViewChangeTB"
        // ribbons start at 1, and a single ribbon is stored under -1.
        ribbons2_.insert(itemKey(ribbon->objectName(), row.index), ribbon);
        // The name is copied into the handler because the handler outlives this pass of the loop;
        // the index comes with the signal.
        const QString name = ribbon->objectName();
        connect(ribbon, &Ribbon::ribbonClick, this,
                [this, name](int index, bool down) { ribbonClick(name, index, down); });
    }
    // Direct pointers to the three layout ribbons. They can be looked up only after the loop has
    // filled the table, and a renamed row would leave a null pointer here.
    ribbons_[0] = ribbon(QStringLiteral("SplitBMenuTB"), 0);
    ribbons_[1] = ribbon(QStringLiteral("SplitAMenuTB"), 0);
    ribbons_[2] = ribbon(QStringLiteral("SplitAMenuTB"), 1);
    setRibbonTips();

    // The viewpoint and layer selectors beside the second row.
    viewNameCombo_ = new QComboBox(extendToolbar_);
    viewNameCombo_->setObjectName(QStringLiteral("ViewNameCombo"));
    viewNameCombo_->setProperty("Index", 1);
    // In pixels the selector runs from 362 to 462, between its spin labels, which end at 360, and
    // the "PartsDispModeSelectTB" ribbon at 472.
    viewNameCombo_->setGeometry(px(5430), px(420), px(1500), px(345));
    partsLayerCombo_ = new QComboBox(extendToolbar_);
    partsLayerCombo_->setObjectName(QStringLiteral("PartsLayerCombo"));
    partsLayerCombo_->setGeometry(px(7830), px(420), px(1500), px(345));
    // The item data holds the part's number, 0 for the root, so a reader takes currentData() and
    // does not depend on the row or the text.
    partsLayerCombo_->addItem(QStringLiteral("最上層"), 0);
    // Each selector has two labels to its left, index 0 above index 1. They are 20 by 10 pixels,
    // with tops at 30 and 40, so they touch without overlapping.
    for (int i = 0; i < 2; ++i) {
        viewSpinBtn_[i] = new QLabel(extendToolbar_);
        viewSpinBtn_[i]->setObjectName(QStringLiteral("ViewSpinBtn"));
        viewSpinBtn_[i]->setProperty("Index", i);
        viewSpinBtn_[i]->setGeometry(px(5100), px(i == 0 ? 450 : 600), px(300), px(150));
        // The picture is stretched to the label, so its own size does not matter for the layout.
        viewSpinBtn_[i]->setScaledContents(true);
        layerSpinBtn_[i] = new QLabel(extendToolbar_);
        layerSpinBtn_[i]->setObjectName(QStringLiteral("LayerSpinBtn"));
        layerSpinBtn_[i]->setProperty("Index", i);
        layerSpinBtn_[i]->setGeometry(px(7470), px(i == 0 ? 450 : 600), px(300), px(150));
        layerSpinBtn_[i]->setScaledContents(true);
    }

    // The walk and play bars' buttons that the mode application sets.
    recCmd_ = makeBarButton(walkThroughBar_, "RecCmd", true);
    // Unlike the record button, this one and the three of the play bar spring back after a click.
    walkExitCmd_ = makeBarButton(walkThroughBar_, "WalkExitCmd", false);
    playCmd_ = makeBarButton(playWalkBar_, "PlayCmd", false);
    rewCmd_ = makeBarButton(playWalkBar_, "RewCmd", false);
    cueCmd_ = makeBarButton(playWalkBar_, "CueCmd", false);
    // Called last, when the buttons above already exist.
    buildWalkBar();
}

// Finds a button by its key, with exact case, or gives null for an unknown key, which the caller
// has to check. Buttons left out of the current layout are found too, because the search goes over
// toolbarButtons_ and not over the actions on the bar.
QToolButton* MainWindow::toolbarButton(const QString& key) const {
    for (QToolButton* button : toolbarButtons_)
        if (button->objectName() == key)
            return button;
    return nullptr;
}

// Gives null when the pair is not in the table. A single ribbon needs index -1, and a name with
// several ribbons needs one of the indexes listed for it.
Ribbon* MainWindow::ribbon(const QString& name, int index) const {
    return ribbons2_.value(itemKey(name, index));
}

// Gives each button the picture its "ImageKey" names in list 0. It has to run after buildToolbars,
// which creates the buttons without pictures; before that the loop has nothing to do. Buttons
// hidden by a layout get theirs as well, so they are complete when a later layout shows them.
void MainWindow::Mai_LoadToolbarImage() {
    const BarIconList& list = BarIcon(0);
    for (QToolButton* button : toolbarButtons_) {
        const QString key = button->property("ImageKey").toString();
        button->setIcon(QIcon(list.picture(key)));
        // The index is taken from the same list and key as the picture, so the two stay in step
        // when the pictures are loaded again.
        button->setProperty("ImageIndex", list.indexOf(key));
    }
}
