/*
 * Finds the Japanese sentence for a command key and puts it into the status bar's message panel.
 * Keys whose wording depends on program state are answered first, from the edition, the last undo
 * kind or a menu item's check mark; the rest are looked up in a fixed table. The check marks come
 * through a callback held for the whole program, so this code needs no link to the menus
 * themselves.
 */
#include "commandhelp.h"

#include "edition.h"
#include "statuspanels.h"

#include "mainstate.h"

#include <cstring>

namespace {

std::function<bool(const char*)> checkLookup;

// Before a lookup is set, or after an empty one is set, an item counts as unchecked; calling an
// empty std::function would throw.
bool itemChecked(const char* item) {
    return checkLookup && checkLookup(item);
}

struct HelpRow {
    const char* key;
    const char* sentence;
};

// Keys are compared whole, so Write does not match OverWrite or ImageWrite. The sentences are read
// as UTF-8, so the string literals must be compiled as UTF-8. Quit, Undo, ShadingMode and
// TextureMode are answered before the table is searched, so a row added for them here would have
// no effect.
const HelpRow kHelpRows[] = {
    {"Init", "新規ファイルを作成します"},
    {"Open", "ファイルを読み込みます"},
    {"ReadQz", "選択したパーツファイルの内容を現在の階層に読み込みます"},
    {"ReadDxf", "選択したＤＸＦファイルの内容を現在の階層に読み込みます"},
    {"OverWrite", "編集した内容をファイルに上書き保存しました"},
    {"Write", "編集した内容を新規ファイルに保存"},
    {"ImageWrite", "パース図の表示内容をイメージファイル(BMP)に保存"},
    {"CopyClipboard", "イメージをクリップボードにコピーしました"},
    {"EditMode", "形状を選択可能なモードに設定しました"},
    {"Deselect", "形状の選択状態を解除しました"},
    {"Sphere", "球体が作成されました"},
    {"Cube", "直方体が作成されました"},
    {"Cylinder", "円柱/円錐が作成されました"},
    {"Pole", "角柱/角錐が作成されました"},
    {"Ring", "輪が作成されました"},
    {"Revolve", "回転体が作成されました"},
    {"Pull", "押し出し形状が作成されました"},
    {"Sweep", "掃引体が作成されました"},
    {"Wall", "壁が作成されました"},
    {"Floor", "床／天井が作成されました"},
    {"SphereDrag", "マウスドラッグで球体の大きさを指定して下さい"},
    {"CubeDrag", "マウスドラッグで直方体の底面を指定して下さい"},
    {"CylinderDrag", "マウスドラッグで円柱/円錐の底面を指定して下さい"},
    {"PoleDrag", "マウスドラッグで角柱/角錐の底面を指定して下さい"},
    {"RingDrag", "マウスドラッグで輪の大きさを指定して下さい"},
    {"RevolveDrag", "マウスドラッグで回転体の底面を指定して下さい"},
    {"PullDrag", "マウスドラッグで押し出し形状の大きさを指定して下さい"},
    {"SweepDrag", "マウスドラッグで掃引体の大きさを指定して下さい"},
    {"WallDrag", "マウスドラッグで壁の底面を指定して下さい"},
    {"FloorDrag", "マウスドラッグで床／天井の大きさを指定して下さい"},
    {"Allocate", "形状のパラメータを設定できます"},
    {"Cut", "選択中のオブジェクトを切り取りました（「貼り付け」で貼り付け可能）"},
    {"Copy", "選択中のオブジェクトをコピーしました（「貼り付け」で貼り付け可能）"},
    {"LinkCopy", ""},
    {"Paste", "カット／コピーされたオブジェクトを貼り付けました"},
    {"SetColor", "選択中のオブジェクトの色を設定できます"},
    {"SetTexture", "選択中のオブジェクトに貼り付けるイメージを設定できます"},
    {"Anchor", "選択中のオブジェクトにVRMLアンカーを設定できます"},
    {"Inline", "選択中のオブジェクトにVRMLインラインを設定できます"},
    {"SetAttribute", "選択中のパーツの属性を設定できます"},
    {"SetObject", "選択中のパーツに関連づけできます"},
    {"ModelAction", "パーツの動きを設定できます"},
    {"ModelRoute", "パーツ動作の伝播経路を設定できます"},
    {"SensorDef", "センサーを設定できます"},
    {"AlignToGrid", "グリッドに合わせて配置するかどうかを切り換え"},
    {"AxisXY", "パース図上での移動方向をＸ－Ｙ方向に設定しました"},
    {"AxisXZ", "パース図上での移動方向をＸ－Ｚ方向に設定しました"},
    {"AxisYZ", "パース図上での移動方向をＹ－Ｚ方向に設定しました"},
    {"CreateChildParts", "現在の階層の下に新しい階層を作成します"},
    {"MoveTop", "最上層のパーツ階層に移動しました"},
    {"MoveUp", "１つ上のパーツ階層に移動しました"},
    {"MoveDown", "指定したパーツ階層に移動しました"},
    {"FrontView", "正面図を表示します"},
    {"SideView", "側面図を表示します"},
    {"TopView", "上面図を表示します"},
    {"PersView", "パース図を表示します"},
    {"AllView", "三面図を表示します"},
    {"AllView1", "三面図で全体がおさまるように拡大／縮小しました"},
    {"AllView2", "パース図で全体がおさまるように拡大／縮小しました"},
    {"TwoSideView", "２面表示に切り替えます"},
    {"Scroll", "三面図上でスクロール"},
    {"ZoomIn", "三面図・パース図を拡大(ﾋﾟｯｸした点を中心／ﾄﾞﾗｯｸﾞした矩形内を表示(三面図のみ))"},
    {"ZoomOut", "三面図・パース図を縮小（ﾋﾟｯｸした点を中心）"},
    {"CameraDrag", "三面図上でカメラをマウスドラッグ"},
    {"HorzViewChange", "見ている場所を水平面上で移動"},
    {"VertViewChange", "見ている場所を垂直面上で移動"},
    {"Rotate", "見ている点を固定して周囲をまわる"},
    {"Move", "見ている方向に前進または後退"},
    {"Look", "見ている方向を変更"},
    {"Zoom", "画角を変更"},
    {"Bank", "頭の傾きを変更"},
    {"ViewRotate", "選択オブジェクトを中心に周囲をまわる"},
    {"Walk", "ウォークスルーを実行"},
    {"AviOutput", "ビデオに出力"},
    {"ColorEdit", "オブジェクトの色を設定"},
    {"PartsLevelView", "パーツ階層図を表示"},
    {"ViewEasySet", "視点パラメータを簡易指定"},
    {"ViewNumericSet", "視点パラメータを数値で設定"},
    {"Light", "光源パラメータを設定"},
    {"GeneralProperty", "描画に関する環境を設定"},
};

// Several kinds share a sentence: the three texture kinds give one, and the part and shape colour
// kinds another. A kind without a case gives an empty string, which clears the message panel when
// it comes through Qvb_ShowCommandHelp.
QString undoHelp(int16_t kind) {
    switch (kind) {
    case UndoEdit::Paste:
        return QStringLiteral("カットを取り消しました");
    case UndoEdit::Cut:
        return QStringLiteral("貼り付けを取り消しました");
    case UndoEdit::Placement:
        return QStringLiteral("移動を取り消しました");
    case UndoEdit::PerspectiveView:
        return QStringLiteral("視点変更を取り消しました");
    case UndoEdit::PlanViews:
        return QStringLiteral("三面図変更を取り消しました");
    case UndoEdit::PartTexture:
    case UndoEdit::ShapeTexture:
    case UndoEdit::Texture:
        return QStringLiteral("ﾃｸｽﾁｬ設定を取り消しました");
    case UndoEdit::Delete:
        return QStringLiteral("削除を取り消しました");
    case UndoEdit::PartColour:
    case UndoEdit::ShapeColour:
        return QStringLiteral("色設定を取り消しました");
    default:
        return QString();
    }
}

} // namespace

QString commandHelpText(const QString& key) {
    // The rows whose sentence depends on the moment of the call.
    if (key == u"Quit")
        return QString::fromUtf8(currentEdition().productName) + QStringLiteral("を終了します");
    if (key == u"Undo")
        return undoHelp(LastUndoKind);
    // The mark is read as it stands before the switch: with ShadingModeMenu checked, the sentence
    // announces wireframe. Asked for after the mark has changed, the text would name the opposite
    // mode. Without a lookup the shading sentence is given.
    if (key == u"ShadingMode")
        return itemChecked("ShadingModeMenu")
                   ? QStringLiteral("ワイヤフレーム表示に切り替えました")
                   : QStringLiteral("シェーディング表示に切り替えました");
    // The same order holds here: a checked TextureModeMenu means that textures are being turned
    // off.
    if (key == u"TextureMode")
        return itemChecked("TextureModeMenu")
                   ? QStringLiteral("テキスチャの表示をＯＦＦに切り替えました")
                   : QStringLiteral("テキスチャの表示をＯＮに切り替えました");
    for (const HelpRow& row : kHelpRows)
        if (key == QLatin1StringView(row.key))
            return QString::fromUtf8(row.sentence);
    return QString();
}

void Qvb_ShowCommandHelp(const QString& key) {
    Qvb_SetStatusMessage(commandHelpText(key));
}

// The lookup is kept after this call returns, so what it captures must stay alive until another,
// or an empty one, is set.
void setCommandHelpCheckLookup(std::function<bool(const char* item)> lookup) {
    checkLookup = std::move(lookup);
}
