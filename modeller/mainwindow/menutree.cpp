// The main window's menu tree: every menu and item by its name (control arrays by name and
// index), with its caption, accelerator and check mark. Every item's Click runs through
// MainWindow::menuClick, so the toolbars, the ribbons, the popup and the keys reach the same
// handler as the menu.
#include "mainwindow.h"

#include "common/edition.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Bit flags describing one menu row. Each value is a separate power of two, so a row can combine
// them with | and buildMenus can test each bit alone: kCheck | kHidden is 2 + 4 = 6, a checkable
// item that starts out hidden. A row with 0 is a plain command that is visible from the start.
enum RowFlags : unsigned {
    kSubmenu = 1,   // a menu of its own under its parent
    kCheck = 2,     // carries a check mark
    // Only the initial visibility is affected: a hidden row is still created, registered by name
    // and, if it is a command, connected. Its owner therefore has to set the caption and show it,
    // not build a new action.
    kHidden = 4,    // not shown until its owner fills it
    // buildMenus handles this bit and kSubmenu in the same branch; whether the menu lands on the
    // bar is decided by the row's null parent, so the flag and the parent have to agree.
    kTopLevel = 8,  // a menu of the menu bar
    // Separators get no click connection, but they are registered like other rows, so
    // item("separator14") finds the line that has to appear or vanish together with the entries
    // next to it.
    kSeparator = 16 // a separator line (named when other code hides it)
};

// One line of the table below. It is an aggregate filled by position, so reordering the fields
// means reordering every row. The pair of name and index must be unique, because it becomes the
// lookup key of the finished action.
struct MenuRow {
    // Name of the menu that holds this row, or null for a menu of the bar. It must name a row that
    // stands earlier in the table, since buildMenus looks it up among the menus already made.
    const char* parent;
    // Shared by all members of a control array, so "WriteMenu" alone does not identify an item;
    // the index is needed as well.
    const char* name;
    // Arrays do not all begin at 0: BothViewChange, FixedViewMenu and SpeedSelectMenu start at 1.
    // Code that loops over an array has to use the numbers given in the table.
    int index; // -1: not part of a control array
    // UTF-8 text in which & marks the mnemonic letter. It is empty where the text is supplied at
    // run time, and the "-" of a separator row is cleared again in buildMenus.
    const char* caption;
    // Key sequence in Qt's text form, such as "Ctrl+Shift+S", or null for none. Two enabled
    // actions with the same sequence in one window make it ambiguous, and Qt then triggers
    // neither, so check the whole table before adding one.
    const char* shortcut;
    // RowFlags values joined with |.
    unsigned flags;
};

// In bar order. Captions with "%s" take the edition's texts (set in buildMenus).
const MenuRow kMenuRows[] = {
    {nullptr, "FileMenu", -1, "ファイル(&F)", nullptr, kTopLevel},
    {"FileMenu", "InitMenu", -1, "新規作成(&N)", "Ctrl+N", 0},
    {"FileMenu", "OpenMenu", -1, "開く(&O)...", "Ctrl+O", 0},
    {"FileMenu", "OpenScriptMenu", -1, "スクリプトを開く(&Q)...", nullptr, 0},
    {"FileMenu", "ReadMenu", -1, "読み込み(&R)", nullptr, kSubmenu},
    {"ReadMenu", "ReadQzMenu", -1, "", nullptr, 0},
    {"ReadMenu", "ReadDxfMenu", -1, "ＤＸＦ(*.dxf) (&D)", nullptr, 0},
    {"FileMenu", "separator11", -1, "-", nullptr, kSeparator},
    {"FileMenu", "WriteMenu", 0, "上書き保存(&S)", "Ctrl+S", 0},
    {"FileMenu", "WriteMenu", 1, "名前を付けて保存(&A)...", nullptr, 0},
    {"FileMenu", "WriteMenu", 2, "現在の階層を保存(&L)...", nullptr, 0},
    {"FileMenu", "WriteVRMLMenu", -1, "VRML97保存(&V)...", nullptr, 0},
    {"FileMenu", "ImageWriteMenu", -1, "イメージ保存(&I)...", "Ctrl+I", 0},
    {"FileMenu", "CopyClipboardMenu", -1, "クリップボードへコピー(&C)", nullptr, kSubmenu},
    {"CopyClipboardMenu", "CopyClipboard", 0, "正面図(&F)", nullptr, 0},
    {"CopyClipboardMenu", "CopyClipboard", 1, "側面図(&S)", nullptr, 0},
    {"CopyClipboardMenu", "CopyClipboard", 2, "上面図(&T)", nullptr, 0},
    {"CopyClipboardMenu", "CopyClipboard", 3, "パース図(&P)", nullptr, 0},
    {"FileMenu", "RaytraceFileMenu", -1, "レンダリング用ファイル出力(&R)...", "Ctrl+R", 0},
    {"FileMenu", "separator12", -1, "-", nullptr, kSeparator},
    {"FileMenu", "AttrSumMenu", -1, "属性集計(&T)...", nullptr, 0},
    {"FileMenu", "separator13", -1, "-", nullptr, kSeparator},
    {"FileMenu", "PrinterSetMenu", -1, "プリンタの設定(&U)...", nullptr, 0},
    {"FileMenu", "PrintMenu", -1, "印刷(&P)", nullptr, kSubmenu},
    {"PrintMenu", "PersPrintMenu", -1, "パース図(&P)...", "Ctrl+P", 0},
    {"PrintMenu", "TopPrintMenu", -1, "上面図(&T)...", nullptr, 0},
    {"FileMenu", "separator14", -1, "-", nullptr, kSeparator | kHidden},
    {"FileMenu", "AutoSaveFile", 0, "自動保存", nullptr, kHidden},
    {"FileMenu", "AutoSaveFile", 1, "自動保存", nullptr, kHidden},
    {"FileMenu", "AutoSaveFile", 2, "自動保存", nullptr, kHidden},
    {"FileMenu", "AutoSaveFile", 3, "自動保存", nullptr, kHidden},
    {"FileMenu", "AutoSaveFile", 4, "自動保存", nullptr, kHidden},
    {"FileMenu", "AutoSaveFile", 5, "自動保存", nullptr, kHidden},
    {"FileMenu", "AutoSaveFile", 6, "自動保存", nullptr, kHidden},
    {"FileMenu", "AutoSaveFile", 7, "自動保存", nullptr, kHidden},
    {"FileMenu", "AutoSaveFile", 8, "自動保存", nullptr, kHidden},
    {"FileMenu", "separator15", -1, "-", nullptr, kSeparator | kHidden},
    {"FileMenu", "OpenFileName", 0, "", nullptr, kHidden},
    {"FileMenu", "OpenFileName", 1, "", nullptr, kHidden},
    {"FileMenu", "OpenFileName", 2, "", nullptr, kHidden},
    {"FileMenu", "OpenFileName", 3, "", nullptr, kHidden},
    {"FileMenu", "OpenFileName", 4, "", nullptr, kHidden},
    {"FileMenu", "OpenFileName", 5, "", nullptr, kHidden},
    {"FileMenu", "OpenFileName", 6, "", nullptr, kHidden},
    {"FileMenu", "OpenFileName", 7, "", nullptr, kHidden},
    {"FileMenu", "separator16", -1, "-", nullptr, kSeparator},
    {"FileMenu", "QuitMenu", -1, "システム終了(&X)", "Ctrl+Q", 0},

    {nullptr, "EditMenu", -1, "編集(&E)", nullptr, kTopLevel},
    {"EditMenu", "UndoMenu", -1, "元に戻す(&U)", "Ctrl+Z", 0},
    {"EditMenu", "separator21", -1, "-", nullptr, kSeparator},
    {"EditMenu", "EditModeMenu", -1, "選択モード(&B)", "Ctrl+B", kCheck},
    {"EditMenu", "DeselectMenu", -1, "選択解除(&R)", "Ctrl+U", 0},
    {"EditMenu", "OpenWindowMode", -1, "壁穴開けモード(&H)", "F2", kCheck},
    {"EditMenu", "separator22", -1, "-", nullptr, kSeparator},
    {"EditMenu", "ModelCreateMenu", -1, "新規形状(&N)", nullptr, kSubmenu},
    {"ModelCreateMenu", "ModelCreate", 0, "床／天井(&0)", nullptr, kCheck},
    {"ModelCreateMenu", "ModelCreate", 1, "壁(&1)", nullptr, kCheck},
    {"ModelCreateMenu", "ModelCreate", 2, "屋根(&2)", nullptr, kCheck},
    {"ModelCreateMenu", "ModelCreate", 3, "球体(&3)", nullptr, kCheck},
    {"ModelCreateMenu", "ModelCreate", 4, "直方体(&4)", nullptr, kCheck},
    {"ModelCreateMenu", "ModelCreate", 5, "円柱／円錐(&5)", nullptr, kCheck},
    {"ModelCreateMenu", "ModelCreate", 6, "角柱／角錐(&6)", nullptr, kCheck},
    {"ModelCreateMenu", "ModelCreate", 7, "輪(&7)", nullptr, kCheck},
    {"ModelCreateMenu", "ModelCreate", 8, "回転体(&8)", nullptr, kCheck},
    {"ModelCreateMenu", "ModelCreate", 9, "押し出し(&9)", nullptr, kCheck},
    {"ModelCreateMenu", "ModelCreate", 10, "掃引体(&A)", nullptr, kCheck},
    {"ModelCreateMenu", "ModelCreate", 11, "プラグイン(&P)...", nullptr, 0},
    {"EditMenu", "AllocateMenu", -1, "形状編集／配置(&E)...", "Ctrl+E", 0},
    {"EditMenu", "PartsOriginMenu", -1, "パーツ原点調整(&G)...", "Ctrl+G", 0},
    {"EditMenu", "LockMenu", -1, "ロック(&L)", "Ctrl+L", kCheck},
    {"EditMenu", "separator23", -1, "-", nullptr, kSeparator},
    {"EditMenu", "CutMenu", -1, "切り取り(&X)", "Ctrl+X", 0},
    {"EditMenu", "CopyMenu", 0, "コピー(&C)", "Ctrl+C", 0},
    {"EditMenu", "CopyMenu", 1, "リンクコピー", "Ctrl+D", 0},
    {"EditMenu", "PasteMenu", -1, "貼り付け(&P)", "Ctrl+V", 0},
    {"EditMenu", "DeleteMenu", -1, "削除(&A)", "Del", 0},
    {"EditMenu", "separator24", -1, "-", nullptr, kSeparator},
    {"EditMenu", "SetColorMenu", -1, "色編集...(&M)", "Ctrl+M", 0},
    {"EditMenu", "SetTextureMenu", -1, "テクスチャ設定(&T)...", "Ctrl+T", 0},
    {"EditMenu", "VrmlAnchorMenu", -1, "VRMLアンカー設定...", nullptr, 0},
    {"EditMenu", "VrmlInlineMenu", -1, "VRMLインライン設定...", nullptr, 0},
    {"EditMenu", "separator25", -1, "-", nullptr, kSeparator},
    {"EditMenu", "SetAttributeMenu", -1, "属性設定...", nullptr, 0},
    {"EditMenu", "SetObjectMenu", -1, "リンクファイルの設定...", nullptr, 0},
    {"EditMenu", "ModelActionMenu", -1, "動作設定...", nullptr, 0},
    {"EditMenu", "RouteMenu", -1, "動作伝播ルート設定...", nullptr, 0},
    {"EditMenu", "SensorMenu", -1, "センサー設定...", nullptr, 0},
    {"EditMenu", "separator26", -1, "-", nullptr, kSeparator},
    {"EditMenu", "AlignModelMenu", -1, "他のオブジェクトに沿わせる(&O)", nullptr, kSubmenu},
    {"AlignModelMenu", "AlignModelToMenu", 0, "奥方向（Ｙ軸＋方向）(&E)", nullptr, 0},
    {"AlignModelMenu", "AlignModelToMenu", 1, "手前方向（Ｙ軸－方向）(&F)", nullptr, 0},
    {"AlignModelMenu", "AlignModelToMenu", 2, "右方向（Ｘ軸＋方向）(&R)", nullptr, 0},
    {"AlignModelMenu", "AlignModelToMenu", 3, "左方向（Ｘ軸－方向）(&L)", nullptr, 0},
    {"AlignModelMenu", "AlignModelToMenu", 4, "上方向（Ｚ軸＋方向）(&T)", nullptr, 0},
    {"AlignModelMenu", "AlignModelToMenu", 5, "下方向（Ｚ軸－方向）(&B)", nullptr, 0},

    {nullptr, "LevelMenu", -1, "階層(&L)", nullptr, kTopLevel},
    {"LevelMenu", "CreateChildPartsMenu", -1, "下層パーツの作成(&N)", "Ctrl+H", 0},
    {"LevelMenu", "MoveUpMenu", 0, "最上層のパーツ階層へ移る(&T)", nullptr, 0},
    {"LevelMenu", "MoveUpMenu", 1, "上のパーツ階層へ移る(&U)", "Ctrl+J", 0},
    {"LevelMenu", "MoveDownMenu", -1, "このパーツ階層へ移る(&D)", "Ctrl+K", 0},
    {"LevelMenu", "separator31", -1, "-", nullptr, kSeparator},
    {"LevelMenu", "SetTransparentToPartsMenu", -1, "選択パーツ階層を表示(&V)", "Ctrl+F12", kCheck},
    {"LevelMenu", "AddPartsToListMenu", -1, "選択パーツ階層をリストに表示(&L)", "Ctrl+F11", kCheck},
    {"LevelMenu", "separator32", -1, "-", nullptr, kSeparator},
    {"LevelMenu", "PartsLayerListMenu", -1, "階層リスト(&S)", nullptr, kSubmenu},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 0, "最上層", nullptr, kCheck},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 1, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 2, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 3, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 4, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 5, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 6, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 7, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 8, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 9, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 10, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 11, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 12, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 13, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 14, "", nullptr, kCheck | kHidden},
    {"PartsLayerListMenu", "PartsLayerItemMenu", 15, "その他...", nullptr, kHidden},

    {nullptr, "DispMenu", -1, "表示(&V)", nullptr, kTopLevel},
    {"DispMenu", "SplitMenu", 0, "正面図(&F)", nullptr, kCheck},
    {"DispMenu", "SplitMenu", 1, "側面図(&S)", nullptr, kCheck},
    {"DispMenu", "SplitMenu", 2, "上面図(&T)", nullptr, kCheck},
    {"DispMenu", "SplitMenu", 3, "パース図(&P)", nullptr, kCheck},
    {"DispMenu", "SplitMenu", 4, "三面図(&M)", nullptr, kCheck},
    {"DispMenu", "SplitAMenu", 0, "２面表示(&D)", nullptr, kCheck},
    {"DispMenu", "ResetSplitMenu", -1, "分割線をリセット(&R)", nullptr, 0},
    {"DispMenu", "separator41", -1, "-", nullptr, kSeparator},
    {"DispMenu", "AllViewMenu", 0, "全体表示(&A)", nullptr, kHidden},
    {"DispMenu", "AllViewMenu", 1, "三面図全体表示(&U)", nullptr, 0},
    {"DispMenu", "AllViewMenu", 2, "パース図全体表示(&Q)", nullptr, 0},
    {"DispMenu", "separator42", -1, "-", nullptr, kSeparator},
    {"DispMenu", "GridModeMenu", -1, "グリッド表示(&G)", nullptr, kCheck},
    {"DispMenu", "GuideGridModeMenu", -1, "ガイドグリッド表示(&I)", nullptr, kCheck},
    {"DispMenu", "ShadingModeMenu", -1, "シェイディング表示(&H)", nullptr, kCheck},
    {"DispMenu", "TextureModeMenu", -1, "テクスチャ表示(&X)", nullptr, kCheck},
    {"DispMenu", "separator43", -1, "-", nullptr, kSeparator},
    {"DispMenu", "PartsDispModeSelectMenu", -1, "非表示階層の表示方法(&V)", nullptr, kSubmenu},
    {"PartsDispModeSelectMenu", "PartsDispModeSelect", 0, "全て表示(&A)", nullptr, kCheck},
    {"PartsDispModeSelectMenu", "PartsDispModeSelect", 1, "半透明(&S)", nullptr, kCheck},
    {"PartsDispModeSelectMenu", "PartsDispModeSelect", 2, "非表示(&N)", nullptr, kCheck},

    {nullptr, "ViewMenu", -1, "視点(&S)", nullptr, kTopLevel},
    {"ViewMenu", "BothViewChange", 1, "拡大(&W)", nullptr, kCheck},
    {"ViewMenu", "BothViewChange", 2, "縮小(&N)", nullptr, kCheck},
    {"ViewMenu", "separator51", -1, "-", nullptr, kSeparator},
    {"ViewMenu", "OrthogonalViewChange", 1, "スクロール(&S)", "Ctrl+F1", kCheck},
    {"ViewMenu", "OrthogonalViewChange", 2, "視点ドラッグ(&P)", "Ctrl+F2", kCheck},
    {"ViewMenu", "separator52", -1, "-", nullptr, kSeparator},
    {"ViewMenu", "PerspectiveViewChange", 1, "水平面移動(&H)", "Ctrl+F3", kCheck},
    {"ViewMenu", "PerspectiveViewChange", 2, "垂直面移動(&V)", "Ctrl+F4", kCheck},
    {"ViewMenu", "PerspectiveViewChange", 3, "注視点周りに回転", nullptr, kCheck},
    {"ViewMenu", "PerspectiveViewChange", 4, "視線方向への移動(&F)", "Ctrl+F5", kCheck},
    {"ViewMenu", "PerspectiveViewChange", 5, "視線方向の変更(&D)", "Ctrl+F6", kCheck},
    {"ViewMenu", "PerspectiveViewChange", 6, "画角変更(&Z)", "Ctrl+F7", kCheck},
    {"ViewMenu", "PerspectiveViewChange", 7, "頭の傾き", nullptr, kCheck},
    {"ViewMenu", "PerspectiveViewChange", 8, "選択オブジェクト周りに回転(&R)", "Ctrl+F8", kCheck},
    {"ViewMenu", "separator53", -1, "-", nullptr, kSeparator},
    {"ViewMenu", "ViewDatabase", -1, "視点呼出(&L)", nullptr, kSubmenu},
    {"ViewDatabase", "FixedViewMenu", 1, "保存時の視点", nullptr, 0},
    {"ViewDatabase", "FixedViewMenu", 2, "真上から", nullptr, 0},
    {"ViewDatabase", "FixedViewMenu", 3, "正面から20°", nullptr, 0},
    {"ViewDatabase", "FixedViewMenu", 4, "左側から20°", nullptr, 0},
    {"ViewDatabase", "FixedViewMenu", 5, "右側から20°", nullptr, 0},
    {"ViewDatabase", "FixedViewMenu", 6, "斜め左から45°", nullptr, 0},
    {"ViewDatabase", "FixedViewMenu", 7, "斜め右から45°", nullptr, 0},
    {"ViewDatabase", "separator54", -1, "-", nullptr, kSeparator},
    {"ViewDatabase", "ViewData", 1, "", nullptr, kHidden},
    {"ViewDatabase", "ViewData", 2, "", nullptr, kHidden},
    {"ViewDatabase", "ViewData", 3, "", nullptr, kHidden},
    {"ViewDatabase", "ViewData", 4, "", nullptr, kHidden},
    {"ViewDatabase", "ViewData", 5, "", nullptr, kHidden},
    {"ViewDatabase", "ViewData", 6, "", nullptr, kHidden},
    {"ViewDatabase", "ViewData", 7, "", nullptr, kHidden},
    {"ViewDatabase", "ViewData", 8, "", nullptr, kHidden},
    {"ViewDatabase", "ViewData", 9, "", nullptr, kHidden},
    {"ViewDatabase", "ViewData", 10, "", nullptr, kHidden},
    {"ViewDatabase", "OtherViewData", -1, "その他....", nullptr, 0},
    {"ViewMenu", "RegisterView", -1, "視点登録(&M)...", nullptr, 0},
    {"ViewMenu", "DeleteViewMenu", -1, "視点削除(&E)...", nullptr, 0},

    {nullptr, "WalkThroughMenu", -1, "ウォークスルー(&W)", nullptr, kTopLevel},
    {"WalkThroughMenu", "WalkThrough", -1, "開始(&S)", nullptr, kCheck},
    {"WalkThroughMenu", "ExitWalkThrough", -1, "終了(&X)", "Ctrl+F", 0},
    {"WalkThroughMenu", "separator61", -1, "-", nullptr, kSeparator},
    {"WalkThroughMenu", "WalkUndoMenu", -1, "少し前の視点に戻す(&U)", nullptr, 0},
    {"WalkThroughMenu", "WalkHomeMenu", -1, "ｳｫｰｸｽﾙｰ開始時の視点に戻す(&H)", nullptr, 0},
    {"WalkThroughMenu", "separator62", -1, "-", nullptr, kSeparator},
    {"WalkThroughMenu", "WalkThroughPanel", -1, "パネル表示(&D)", nullptr, kCheck},
    {"WalkThroughMenu", "PollingCheck", -1, "壁を通り抜けない(&C)", nullptr, kCheck},
    {"WalkThroughMenu", "MethodMenu", -1, "方法(&M)", nullptr, kSubmenu},
    {"MethodMenu", "MethodCheck", 0, "ｳｫｰｸｽﾙｰ(&W)", nullptr, kCheck},
    {"MethodMenu", "MethodCheck", 1, "ﾌﾗｲｽﾙｰ(&F)", nullptr, kCheck},
    {"MethodMenu", "MethodCheck", 2, "ﾊﾞｰﾄﾞﾋﾞｭｰ(&B)", nullptr, kCheck},
    // The speed levels from the fastest down, the fields of view from the narrowest up; the
    // menus' own captions show the level and the angle in use.
    {"WalkThroughMenu", "SpeedMenu", -1, "速度(5) (&V)", nullptr, kSubmenu},
    {"SpeedMenu", "SpeedSelectMenu", 1, "10", nullptr, 0},
    {"SpeedMenu", "SpeedSelectMenu", 2, "9", nullptr, 0},
    {"SpeedMenu", "SpeedSelectMenu", 3, "8", nullptr, 0},
    {"SpeedMenu", "SpeedSelectMenu", 4, "7", nullptr, 0},
    {"SpeedMenu", "SpeedSelectMenu", 5, "6", nullptr, 0},
    {"SpeedMenu", "SpeedSelectMenu", 6, "5", nullptr, 0},
    {"SpeedMenu", "SpeedSelectMenu", 7, "4", nullptr, 0},
    {"SpeedMenu", "SpeedSelectMenu", 8, "3", nullptr, 0},
    {"SpeedMenu", "SpeedSelectMenu", 9, "2", nullptr, 0},
    {"SpeedMenu", "SpeedSelectMenu", 10, "1", nullptr, 0},
    {"WalkThroughMenu", "FovyMenu", -1, "画角(&F)", nullptr, kSubmenu},
    {"FovyMenu", "FovySelectMenu", 1, "30°", nullptr, 0},
    {"FovyMenu", "FovySelectMenu", 2, "40°", nullptr, 0},
    {"FovyMenu", "FovySelectMenu", 3, "50°", nullptr, 0},
    {"FovyMenu", "FovySelectMenu", 4, "60°", nullptr, 0},
    {"FovyMenu", "FovySelectMenu", 5, "70°", nullptr, 0},
    {"FovyMenu", "FovySelectMenu", 6, "80°", nullptr, 0},
    {"FovyMenu", "FovySelectMenu", 7, "90°", nullptr, 0},
    {"FovyMenu", "FovySelectMenu", 8, "100°", nullptr, 0},
    {"FovyMenu", "FovySelectMenu", 9, "110°", nullptr, 0},
    {"FovyMenu", "FovySelectMenu", 10, "120°", nullptr, 0},
    {"WalkThroughMenu", "separator63", -1, "-", nullptr, kSeparator},
    {"WalkThroughMenu", "RegisterWalkThrough", -1, "記録開始(&R)", nullptr, 0},
    {"WalkThroughMenu", "StopRegister", -1, "記録停止(&Q)...", nullptr, 0},

    {nullptr, "PlayMenu", -1, "再生(&P)", nullptr, kTopLevel},
    {"PlayMenu", "PlayWalkThrough", -1, "開始(&S)", nullptr, 0},
    {"PlayMenu", "ExitPlay", -1, "終了(&E)", nullptr, 0},
    {"PlayMenu", "separator72", -1, "-", nullptr, kSeparator},
    {"PlayMenu", "PlayWalkPanel", -1, "パネル表示(&D)...", nullptr, 0},
    {"PlayMenu", "CreateLead", -1, "導線作成...", nullptr, 0},
    {"PlayMenu", "LeadPointEdit", -1, "導線編集...", nullptr, 0},
    {"PlayMenu", "RemoveLead", -1, "導線削除....", nullptr, 0},
    {"PlayMenu", "separator71", -1, "-", nullptr, kSeparator},
    {"PlayMenu", "AVIOutputMenu", -1, "ビデオ出力(&A)...", nullptr, 0},

    {nullptr, "ToolMenu", -1, "ツール(&T)", nullptr, kTopLevel},
    {"ToolMenu", "ColorEditMenu", -1, "使用中の色パレットを編集(&C)...", nullptr, 0},
    {"ToolMenu", "SaveUsingColorsMenu", -1, "色ファイルの一括作成...", nullptr, 0},
    {"ToolMenu", "ColorSelMenu", -1, "色の選択(&S)...", nullptr, 0},
    {"ToolMenu", "ColorMakeMenu", -1, "色ファイルの編集(&F)...", nullptr, 0},
    {"ToolMenu", "PartsLevelViewMenu", -1, "パーツ階層図(&P)...", nullptr, 0},
    {"ToolMenu", "ViewEasySetMenu", -1, "視点簡易設定(&V)...", nullptr, 0},
    {"ToolMenu", "ViewNumericSetMenu", -1, "視点数値入力...", nullptr, 0},
    {"ToolMenu", "LightMenu", -1, "光源設定(&L)...", nullptr, 0},
    {"ToolMenu", "separator81", -1, "-", nullptr, kSeparator},
    {"ToolMenu", "MeasureMenu", -1, "メジャーモード(&M)", nullptr, kCheck},

    {nullptr, "EnvironmentMenu", -1, "環境設定(&O)", nullptr, kTopLevel},
    {"EnvironmentMenu", "EnvMenu", -1, "一般設定(&E)...", nullptr, 0},
    {"EnvironmentMenu", "ObjectRelEnvMenu", -1, "ファイルの関連付け(&O)...", nullptr, 0},
    {"EnvironmentMenu", "ModelCreateDefaultMenu", -1, "新規形状作成方法の設定(&N)...", nullptr, 0},
    {"EnvironmentMenu", "AllocateBaseSet", -1, "配置基準位置の設定(&B)...", nullptr, 0},
    {"EnvironmentMenu", "separator91", -1, "-", nullptr, kSeparator},
    {"EnvironmentMenu", "AlignToGridMenu", -1, "グリッドに吸着(&G)", "F8", kCheck},
    {"EnvironmentMenu", "PersAxisMenu", -1, "パース図上移動方向(&D)", nullptr, kSubmenu},
    {"PersAxisMenu", "PersAxisSetMenu", 0, "Ｘ－Ｙ方向(&A)", nullptr, kCheck},
    {"PersAxisMenu", "PersAxisSetMenu", 1, "Ｘ－Ｚ方向(&B)", nullptr, kCheck},
    {"PersAxisMenu", "PersAxisSetMenu", 2, "Ｙ－Ｚ方向(&C)", nullptr, kCheck},
    {"EnvironmentMenu", "GravityMenu", -1, "重力あり(&F)", nullptr, kCheck},
    {"EnvironmentMenu", "separator92", -1, "-", nullptr, kSeparator},
    {"EnvironmentMenu", "ToolbarModeMenu", -1, "ツールバー(&T)", nullptr, kSubmenu},
    {"ToolbarModeMenu", "ToolbarModeSubMenu", 0, "標準モード", nullptr, kCheck},
    {"ToolbarModeMenu", "ToolbarModeSubMenu", 1, "拡張モード", nullptr, kCheck},
    {"EnvironmentMenu", "ToolbarSetMenu", -1, "ツールバーのカスタマイズ(&C)...", nullptr, 0},
    {"EnvironmentMenu", "RunModeMenu", -1, "ﾌｧｲﾙﾄﾞﾛｯﾌﾟ時の起動モード", nullptr, kSubmenu},
    {"RunModeMenu", "RunModeTypeMenu", 0, "通常モード", nullptr, kCheck},
    {"RunModeMenu", "RunModeTypeMenu", 1, "ウォークスルー専用モード", nullptr, kCheck},
    {"RunModeMenu", "RunModeTypeMenu", 2, "ウォークスルー起動モード", nullptr, kCheck},
    {"EnvironmentMenu", "PalettePosMenu", -1, "パレット位置", nullptr, kSubmenu},
    {"PalettePosMenu", "PalettePosTypeMenu", 0, "なし", nullptr, kCheck},
    {"PalettePosMenu", "PalettePosTypeMenu", 1, "下", nullptr, kCheck},
    {"PalettePosMenu", "PalettePosTypeMenu", 2, "左", nullptr, kCheck},
    {"PalettePosMenu", "PalettePosTypeMenu", 3, "右", nullptr, kCheck},
    {"EnvironmentMenu", "InitModeMenu", -1, "新規作成モード", nullptr, kSubmenu},
    {"InitModeMenu", "InitModeSelectMenu", 0, "新規ファイルを開く", nullptr, kCheck},
    {"InitModeMenu", "InitModeSelectMenu", 1, "ウィザードメニューを表示", nullptr, kCheck},

    {nullptr, "HelpMenu", -1, "ヘルプ(&H)", nullptr, kTopLevel},
    {"HelpMenu", "HelpKeywordMenu", -1, "オンラインマニュアル(&H)...", "F1", 0},
    {"HelpMenu", "VersionInfoMenu", -1, "バージョン情報(&A)...", nullptr, 0},
};

} // namespace

// Builds the one string under which an action is stored and found again. With an index the key is
// name#index, so ("WriteMenu", 1) gives "WriteMenu#1"; a negative index gives the bare name, so
// ("UndoMenu", -1) gives "UndoMenu". Both buildMenus and item go through here, which keeps the two
// sides in step.
QString MainWindow::itemKey(const QString& name, int index) {
    // Index 0 is a real array member and gets its "#0"; only negative values mean that there is no
    // index. The # keeps name and number apart, so a name that ends in a digit cannot run into an
    // index.
    return index < 0 ? name : name + u'#' + QString::number(index);
}

// Finds an action by name and index, for menus and separators as well as commands. The result is
// null for an unknown key, for a call made before buildMenus has run, and for an array name passed
// without its index: "SplitMenu" with -1 finds nothing, because only "SplitMenu#0" to
// "SplitMenu#4" exist.
QAction* MainWindow::item(const QString& name, int index) const {
    return items_.value(itemKey(name, index));
}

// Finds the QMenu itself, which is needed to add entries or to pop it up; item with the same name
// returns the action that stands for that menu in its parent. Null if the name belongs to a
// command or a separator, or is unknown.
QMenu* MainWindow::menu(const QString& name) const {
    return menus_.value(name);
}

// Creates the menus in one pass over the table, then caches the actions that other methods of the
// window use through member arrays. Call it once, before anything that uses item, menu or those
// members: a second call would append a second set of menus to the bar and point the lookups at
// the new set.
void MainWindow::buildMenus() {
    // Table order is both the display order and the build order. A menu's row has to come before
    // the rows that name it as parent, though its children need not follow it directly.
    for (const MenuRow& row : kMenuRows) {
        const QString name = QString::fromLatin1(row.name);
        // Captions hold Japanese text and need UTF-8 decoding; read as Latin-1, each byte would
        // turn into a character of its own. Names and key sequences are plain ASCII, so Latin-1 is
        // enough for them.
        QString caption = QString::fromUtf8(row.caption);
        // This row's caption is empty in the table because the text depends on the running
        // edition. The test goes by name, so renaming the row without changing it here would leave
        // a blank entry in the menu.
        if (name == u"ReadQzMenu")
            caption = QString::fromUtf8(currentEdition().readPartsCaption);
        // Both branches below leave their result here, so that naming, check mark, accelerator,
        // visibility and registration are written once for menus, commands and separators alike.
        QAction* action = nullptr;
        if (row.flags & (kTopLevel | kSubmenu)) {
            // Null either for a top-level row or for a parent name that has not been built yet.
            // The next line treats both the same, so a misspelt parent puts the submenu on the
            // menu bar with no error.
            QMenu* parent = row.parent ? menus_.value(QString::fromLatin1(row.parent)) : nullptr;
            // The new menu belongs to the menu or bar it is added to, so menus_ holds plain
            // pointers that must not be deleted.
            QMenu* submenu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
            submenu->setObjectName(name);
            // Has to happen before the next row is read, as that row may already name this menu as
            // its parent.
            menus_.insert(name, submenu);
            // A menu is hidden, disabled or retitled in its parent through this action, so it is
            // the action that goes into items_, under the menu's own name.
            action = submenu->menuAction();
        } else {
            // Commands and separators have no fallback to the menu bar: the parent must exist at
            // this point, because the next line uses the pointer unchecked.
            QMenu* parent = menus_.value(QString::fromLatin1(row.parent));
            action = parent->addAction(caption);
            if (row.flags & kSeparator) {
                // A separator that keeps its text can be drawn as a section heading in some
                // styles, so the "-" is removed to leave a plain line.
                action->setText(QString());
                action->setSeparator(true);
            }
        }
        // Array members all get the same object name here; a search by object name alone cannot
        // tell "CopyMenu" 0 from "CopyMenu" 1.
        action->setObjectName(name);
        // A dynamic property that tells array members apart when only the action is at hand. It is
        // left unset for other rows, so reading it there gives an invalid QVariant, not -1.
        if (row.index >= 0)
            action->setProperty("Index", row.index);
        action->setCheckable(row.flags & kCheck);
        if (row.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        if (row.flags & kHidden)
            action->setVisible(false);
        // Every row is registered, menus and separators included. If two rows shared a key, the
        // later one would replace the earlier, whose action would stay in the menu but be out of
        // reach of item.
        items_.insert(itemKey(name, row.index), action);
        // Only commands report clicks. Hidden ones are connected too, so an entry such as
        // OpenFileName 3 works as soon as its owner shows it.
        if (!(row.flags & (kTopLevel | kSubmenu | kSeparator))) {
            // The lambda runs long after this loop has ended, so it takes copies of the name, the
            // index and the action pointer.
            const int index = row.index;
            // A check mark is the handler's to set: the mark that Qt flipped on the click
            // goes back first.
            connect(action, &QAction::triggered, this, [this, action, name, index] {
                // Example: LockMenu is unchecked and gets clicked. Qt checks it and emits
                // triggered, this line unchecks it, and menuClick sees the state from before the
                // click. Without it, a handler that refuses the command would leave a wrong mark
                // behind. setChecked emits toggled but not triggered, so the lambda does not run
                // again.
                if (action->isCheckable())
                    action->setChecked(!action->isChecked());
                // Array members arrive with their index and single items with -1: the second save
                // entry calls menuClick("WriteMenu", 1), the undo entry menuClick("UndoMenu", -1).
                menuClick(name, index);
            });
        }
    }

    // From here on the finished actions are copied into members, which works only after the loop
    // above, as item would return null before it. Each count must match the rows in the table:
    // SplitMenu has 0 to 4, hence 5. A loop that runs too far stores null pointers.
    for (int i = 0; i < 5; ++i)
        splitMenu_[i] = item(QStringLiteral("SplitMenu"), i);
    // The table has a single SplitAMenu, but as an array member with index 0, so the index must be
    // given; the bare name would find nothing.
    splitAMenu_ = item(QStringLiteral("SplitAMenu"), 0);
    resetSplitMenu_ = item(QStringLiteral("ResetSplitMenu"));
    // Twelve entries, 0 to 11. The last one opens the plug-in choice and is not checkable, unlike
    // the eleven shapes before it.
    for (int i = 0; i < 12; ++i)
        modelCreate_[i] = item(QStringLiteral("ModelCreate"), i);
    // Two unrelated arrays share this loop only because both have the indices 0 to 2; if either
    // one gains a row, it needs a loop of its own.
    for (int i = 0; i < 3; ++i) {
        partsDispModeSelect_[i] = item(QStringLiteral("PartsDispModeSelect"), i);
        persAxisSetMenu_[i] = item(QStringLiteral("PersAxisSetMenu"), i);
    }
    for (int i = 0; i < 2; ++i)
        toolbarModeSubMenu_[i] = item(QStringLiteral("ToolbarModeSubMenu"), i);
    quitMenu_ = item(QStringLiteral("QuitMenu"));
}
