// The popup menu of the drawing areas, rebuilt for the mode at each showing, and the keys that
// the window sees before the focused control: the walk keys, the view and layer keys and the
// Escape chain, read as the virtual-key codes of the original key map.
#include "mainwindow.h"

#include "common/mainstate.h"
#include "common/menustate.h"

#include "shapes/selection.h"
#include "walk/walkform.h"

#include "surfacewindow.h"
#include "vendra.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTabBar>

namespace {

// Bits of the shift state, joined when several keys are held: Shift with Ctrl is 1 | 2 = 3.
// Form_KeyDown and Form_KeyUp compare the whole value, so a command for Ctrl alone (2) does not
// run while Shift is down as well.
constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

// Entry captions of the popup; "-" a separator.
const char* const kPerspectivePopup[18] = {"編集－貼り付け",
                                           "-",
                                           "拡大",
                                           "縮小",
                                           "-",
                                           "水平面移動",
                                           "垂直面移動",
                                           "注視点周りに回転",
                                           "視線方向へ移動",
                                           "視線方向の変更",
                                           "画角変更",
                                           "頭の傾き",
                                           "選択ｵﾌﾞｼﾞｪｸﾄ周りに回転",
                                           "-",
                                           "ウォークスルー－開始",
                                           "全体表示",
                                           "-",
                                           "選択モードへ"};
// A caption's place, counted from 1, is its entry number. buildPopupMenu enables and marks by that
// number and DemandMenuEntry_Click runs by it, so moving a caption means changing both. The number
// alone is not enough: entry 9 shows the whole view here, but is a drag mode in the perspective
// list.
const char* const kPlanPopup[10] = {
    "編集－貼り付け", "-", "拡大",     "縮小",        "-", "スクロール",
    "視点ドラッグ",   "-", "全体表示", "選択モードへ"};
// Entries 5 to 16 follow the order of the ModelCreate indexes: entry 5 creates with index 0 and
// entry 16, the plug-in, with index 11. A new shape in between shifts every number after it.
const char* const kSelectPopup[20] = {"上のパーツ階層へ移る",
                                      "-",
                                      "編集－貼り付け",
                                      "-",
                                      "新規－床／天井",
                                      "         壁",
                                      "         屋根",
                                      "         球体",
                                      "         直方体",
                                      "         円柱／円錐",
                                      "         角柱／角錐",
                                      "         輪",
                                      "         回転体",
                                      "         押し出し",
                                      "         掃引体",
                                      "         プラグイン...",
                                      "-",
                                      "壁穴開けモード",
                                      "-",
                                      "視点変更モードへ"};
const char* const kAlignCaptions[6] = {"他のｵﾌﾞｼﾞｪｸﾄに沿わせる－Ｙ軸＋方向",
                                       "Ｙ軸－方向",
                                       "Ｘ軸＋方向",
                                       "Ｘ軸－方向",
                                       "Ｚ軸＋方向",
                                       "Ｚ軸－方向"};
const char* const kWalkPopup[9] = {"パネル表示",
                                   "壁を通り抜けない",
                                   "方法－ウォークスルー",
                                   "         フライスルー",
                                   "         バードビュー",
                                   "-",
                                   "",
                                   "-",
                                   "ウォークスルー－終了"};
const char* const kTabPopup[3] = {"フォルダの追加...", "名前の変更...", "フォルダの削除"};

// The index i runs from 0 to 5 and is also the index that AlignModelToMenu gets when the entry is
// clicked, so the order of the captions is the order of that item's indexes.
QString alignCaption(int i) {
    // The last five line up under the first behind 35 blanks.
    return (i == 0 ? QString() : QString(35, u' ')) + QString::fromUtf8(kAlignCaptions[i]);
}

} // namespace

// ---- Popup menu -------------------------------------------------------------------------------

int16_t MainWindow::popupMode() const {
    // Drag creation has no popup of its own. It counts as Selecting while the model or the shape
    // of the selection is -1, and as ShapeSelected once both are set. The building and the click
    // both ask here, so they read an entry number by the same rule.
    int16_t mode = InteractionMode;
    if (mode == UiMode::DragCreation)
        mode = SelectionState.model == -1 || SelectionState.shape == -1 ? UiMode::Selecting
                                                                        : UiMode::ShapeSelected;
    return mode;
}

QAction* MainWindow::popupEntry(int entry) {
    // Entries are numbered from 1 to 30 while the array starts at 0. Any other number gives
    // nullptr, which buildPopupMenu does not test for, so the numbers it uses must stay in the
    // range.
    return entry >= 1 && entry <= 30 ? demandEntries_[entry - 1] : nullptr;
}

// Works in three steps: collect the captions of the mode, reset all thirty entries to them, then
// set marks and enabled states by entry number. The last step relies on the reset before it. A
// mode without a popup returns false before the entries are touched, and Mai_PopupMenu then shows
// nothing.
bool MainWindow::buildPopupMenu(int view) {
    // The actions are made once and reused at each showing. Thirty is what the longest popup
    // takes, that of a selected part: 20 fixed entries, 6 for alignment and 4 at the end. A longer
    // list needs a larger count here, in popupEntry, in the array and in the loops below.
    if (!demandMenu_) {
        demandMenu_ = new QMenu(this);
        demandMenu_->setObjectName(QStringLiteral("DemandMenu"));
        for (int i = 1; i <= 30; ++i) {
            QAction* entry = demandMenu_->addAction(QStringLiteral("Popup%1").arg(i));
            entry->setObjectName(QStringLiteral("DemandMenuEntry"));
            entry->setProperty("Index", i);
            connect(entry, &QAction::triggered, this, [this, i] { DemandMenuEntry_Click(i); });
            demandEntries_[i - 1] = entry;
        }
    }
    // Kept for DemandMenuEntry_Click, which gets only the entry number and needs the view to tell
    // the perspective list from the plan list.
    popupView_ = view;
    QStringList captions;
    auto fill = [&](const char* const* list, int n) {
        for (int i = 0; i < n; ++i)
            captions << QString::fromUtf8(list[i]);
    };
    const int16_t mode = popupMode();
    switch (mode) {
    case UiMode::Viewing:
        // View 3 alone gets the perspective list; any other number gets the plan list. The click
        // handler makes the same split on popupView_.
        if (view == 3)
            fill(kPerspectivePopup, 18);
        else
            fill(kPlanPopup, 10);
        break;
    case UiMode::Selecting:
        fill(kSelectPopup, 20);
        break;
    case UiMode::PartSelected:
    case UiMode::PartDialog:
        captions << QStringLiteral("形状編集／配置") << QStringLiteral("パーツ原点調整")
                 << QStringLiteral("-") << QStringLiteral("ロック")
                 << QStringLiteral("選択中の階層を表示") << QStringLiteral("-")
                 << QStringLiteral("選択中の階層へ移動（選択パーツの編集）")
                 << QStringLiteral("選択中の階層をリストに表示") << QStringLiteral("-")
                 << QStringLiteral("切り取り") << QStringLiteral("コピー")
                 << QStringLiteral("リンクコピー") << QStringLiteral("貼り付け")
                 << QStringLiteral("-") << QStringLiteral("削除") << QStringLiteral("-")
                 << QStringLiteral("属性設定...") << QStringLiteral("リンクファイルの設定...")
                 << QStringLiteral("動作設定...") << QStringLiteral("-");
        // After the twenty captions above, the alignment entries land on 21 to 26. In the popup of
        // a shape they follow thirteen captions and land on 14 to 19.
        for (int i = 0; i < 6; ++i)
            captions << alignCaption(i);
        captions << QStringLiteral("-") << QStringLiteral("視点変更モードへ") << QStringLiteral("-")
                 << QStringLiteral("選択解除");
        break;
    case UiMode::ShapeSelected:
    case UiMode::ShapeDialog:
        captions << QStringLiteral("形状編集／配置") << QStringLiteral("-")
                 << QStringLiteral("ロック") << QStringLiteral("-") << QStringLiteral("切り取り")
                 << QStringLiteral("コピー") << QStringLiteral("貼り付け") << QStringLiteral("-")
                 << QStringLiteral("削除") << QStringLiteral("-") << QStringLiteral("色編集")
                 << QStringLiteral("テクスチャ設定") << QStringLiteral("-");
        for (int i = 0; i < 6; ++i)
            captions << alignCaption(i);
        captions << QStringLiteral("-") << QStringLiteral("視点変更モードへ") << QStringLiteral("-")
                 << QStringLiteral("選択解除");
        break;
    case UiMode::Walking:
    case UiMode::Recording:
        fill(kWalkPopup, 9);
        // Entry 7 changes with the mode, and DemandMenuEntry_Click makes the same choice:
        // StopRegister while recording, RegisterWalkThrough otherwise.
        captions[6] =
            mode == UiMode::Recording ? QStringLiteral("記録終了") : QStringLiteral("記録開始");
        break;
    case UiMode::PalettePopup:
        fill(kTabPopup, 3);
        break;
    default:
        return false;
    }
    // Every entry is reset, because the last showing may have been for another mode and left it
    // hidden, disabled or marked. All are made checkable for now so that the marks can be set
    // below; the last loop takes this back from the entries left without one.
    for (int i = 1; i <= 30; ++i) {
        QAction* entry = popupEntry(i);
        const bool used = i <= captions.size();
        entry->setVisible(used);
        entry->setCheckable(true);
        entry->setChecked(false);
        entry->setEnabled(true);
        if (used) {
            const QString& caption = captions[i - 1];
            // A caption "-" makes the entry a separator, which shows no text.
            entry->setSeparator(caption == u"-");
            entry->setText(caption == u"-" ? QString() : caption);
            // The property keeps the caption as listed, including the "-" that a separator's text
            // no longer shows.
            entry->setProperty("Caption", caption);
        }
    }
    auto check = [this](int entry, bool on) { popupEntry(entry)->setChecked(on); };
    // Gives the entry the enabled state of the menu item it stands for. An index of -1 is passed
    // for an item named without an index.
    auto enableAs = [this](int entry, const char* name, int index = -1) {
        popupEntry(entry)->setEnabled(itemEnabled(name, index));
    };
    switch (mode) {
    case UiMode::Viewing:
        enableAs(1, "PasteMenu");
        // Zoom 1 and 2 mark entries 3 and 4. The other drag modes are marked only while zoom is 0,
        // so at most one drag entry carries a mark: perspective 3 marks entry 3 + 5 = 8, but with
        // zoom at 1 the mark is on entry 3 instead.
        if (ViewDragMode.zoom == 1 || ViewDragMode.zoom == 2)
            check(ViewDragMode.zoom + 2, true);
        if (view == 3) {
            if (ViewDragMode.zoom == 0 && ViewDragMode.perspective >= 1 &&
                ViewDragMode.perspective <= 8)
                check(ViewDragMode.perspective + 5, true);
            // Entry 15 starts the walk-through, which is not offered while the part hierarchy
            // window is shown.
            popupEntry(15)->setEnabled(!PartTreeShown);
        } else if (ViewDragMode.zoom == 0 &&
                   (ViewDragMode.orthogonal == 1 || ViewDragMode.orthogonal == 2)) {
            check(ViewDragMode.orthogonal + 5, true);
        }
        break;
    case UiMode::Selecting:
        enableAs(1, "MoveUpMenu", 1);
        enableAs(3, "PasteMenu");
        enableAs(16, "ModelCreate", 11);
        check(18, itemChecked("OpenWindowMode"));
        break;
    case UiMode::PartSelected:
    case UiMode::PartDialog: {
        // The lock, display and list states are asked for at each showing and set on both the
        // popup entry and the matching item of the window's menu, so the two agree whenever the
        // popup opens.
        const bool locked = Prt_GetLock() == 1;
        check(4, locked);
        setItemChecked("LockMenu", -1, locked);
        enableAs(4, "LockMenu");
        const bool shown = Prt_GetDisp() == 1;
        check(5, shown);
        setItemChecked("SetTransparentToPartsMenu", -1, shown);
        enableAs(5, "SetTransparentToPartsMenu");
        const bool listed = Prt_GetLayerDispSW() == 1;
        check(8, listed);
        setItemChecked("AddPartsToListMenu", -1, listed);
        enableAs(13, "PasteMenu");
        break;
    }
    case UiMode::ShapeSelected:
    case UiMode::ShapeDialog: {
        // As for parts, the lock state goes to the popup and to the menu item, but here the lock
        // is entry 3 and the pasting entry is 7.
        const bool locked = Mdl_GetShapeLock() == 1;
        check(3, locked);
        setItemChecked("LockMenu", -1, locked);
        enableAs(7, "PasteMenu");
        break;
    }
    case UiMode::Walking:
    case UiMode::Recording:
        // While walking, the marks are copied from the menu items. The three methods, indexes 0 to
        // 2, are entries 3 to 5.
        check(1, itemChecked("WalkThroughPanel"));
        check(2, itemChecked("PollingCheck"));
        for (int i = 0; i < 3; ++i)
            check(3 + i, itemChecked("MethodCheck", i));
        enableAs(9, "ExitWalkThrough");
        break;
    default:
        break;
    }
    // Only the entries that carry a check mark show one.
    for (int i = 1; i <= 30; ++i)
        popupEntry(i)->setCheckable(popupEntry(i)->isChecked());
    return true;
}

// A chosen entry runs through its triggered signal, so the result of exec is not needed. The popup
// opens at the mouse position, whatever view was passed.
void MainWindow::Mai_PopupMenu(int view) {
    if (!buildPopupMenu(view))
        return;
    demandMenu_->exec(QCursor::pos());
}

// Turns the entry number back into a menu command, using the mode in force at the click. Numbers
// of separators match no branch and run nothing. Most commands go through menuClick, so the popup
// and the menu share one handler.
void MainWindow::DemandMenuEntry_Click(int index) {
    auto run = [this](const char* item, int itemIndex = -1) {
        menuClick(QString::fromLatin1(item), itemIndex);
    };
    const int16_t mode = popupMode();
    switch (mode) {
    // Index arguments are the entry number less the number of entries before the group: entry 4
    // runs BothViewChange 2, perspective entry 13 runs PerspectiveViewChange 8 and plan entry 7
    // runs OrthogonalViewChange 2. These are the inverse of the sums used for the marks in
    // buildPopupMenu.
    case UiMode::Viewing:
        if (index == 1)
            run("PasteMenu");
        else if (index == 3 || index == 4)
            run("BothViewChange", index - 2);
        else if (popupView_ == 3 && index >= 6 && index <= 13)
            run("PerspectiveViewChange", index - 5);
        else if (popupView_ == 3 && index == 15)
            run("WalkThrough");
        else if (popupView_ == 3 && index == 16)
            run("AllViewMenu", 2);
        else if (popupView_ == 3 && index == 18)
            run("EditModeMenu");
        else if (popupView_ != 3 && (index == 6 || index == 7))
            run("OrthogonalViewChange", index - 5);
        else if (popupView_ != 3 && index == 9)
            run("AllViewMenu", 1);
        else if (popupView_ != 3 && index == 10)
            run("EditModeMenu");
        break;
    case UiMode::Selecting:
        if (index == 1)
            run("MoveUpMenu", 1);
        else if (index == 3)
            run("PasteMenu");
        else if (index >= 5 && index <= 16)
            run("ModelCreate", index - 5);
        else if (index == 18)
            run("OpenWindowMode");
        else if (index == 20)
            Qvb_ApplyUiState(UiMode::Viewing);
        break;
    case UiMode::PartSelected:
    case UiMode::PartDialog: {
        // Looked up with the entry number less one; nullptr stands at the separators. CopyMenu
        // appears twice and is told apart by its index: entry 11 copies with 0 and entry 12, the
        // link copy, with 1. The others pass -1.
        static const char* const items[20] = {"AllocateMenu",
                                              "PartsOriginMenu",
                                              nullptr,
                                              "LockMenu",
                                              "SetTransparentToPartsMenu",
                                              nullptr,
                                              "MoveDownMenu",
                                              "AddPartsToListMenu",
                                              nullptr,
                                              "CutMenu",
                                              "CopyMenu",
                                              "CopyMenu",
                                              "PasteMenu",
                                              nullptr,
                                              "DeleteMenu",
                                              nullptr,
                                              "SetAttributeMenu",
                                              "SetObjectMenu",
                                              "ModelActionMenu",
                                              nullptr};
        if (index >= 1 && index <= 20 && items[index - 1])
            run(items[index - 1], index == 11 ? 0 : index == 12 ? 1 : -1);
        else if (index >= 21 && index <= 26)
            run("AlignModelToMenu", index - 21);
        else if (index == 28)
            Qvb_ApplyUiState(UiMode::Viewing);
        else if (index == 30)
            run("DeselectMenu");
        break;
    }
    case UiMode::ShapeSelected:
    case UiMode::ShapeDialog: {
        // The same scheme with thirteen places and a single copy entry, number 6. The alignment
        // entries follow directly, so entry 19 runs AlignModelToMenu with 19 - 14 = 5.
        static const char* const items[13] = {
            "AllocateMenu", nullptr,          "LockMenu", nullptr,      "CutMenu",
            "CopyMenu",     "PasteMenu",      nullptr,    "DeleteMenu", nullptr,
            "SetColorMenu", "SetTextureMenu", nullptr};
        if (index >= 1 && index <= 13 && items[index - 1])
            run(items[index - 1], index == 6 ? 0 : -1);
        else if (index >= 14 && index <= 19)
            run("AlignModelToMenu", index - 14);
        else if (index == 21)
            Qvb_ApplyUiState(UiMode::Viewing);
        else if (index == 23)
            run("DeselectMenu");
        break;
    }
    case UiMode::Walking:
    case UiMode::Recording:
        if (index == 1)
            run("WalkThroughPanel");
        else if (index == 2)
            run("PollingCheck");
        else if (index >= 3 && index <= 5)
            run("MethodCheck", index - 3);
        else if (index == 7)
            run(mode == UiMode::Recording ? "StopRegister" : "RegisterWalkThrough");
        else if (index == 9)
            run("ExitWalkThrough");
        break;
    case UiMode::PalettePopup:
        if (index >= 1 && index <= 3)
            Mai_TabEdit(index);
        break;
    default:
        break;
    }
}

// ---- Keys -------------------------------------------------------------------------------------

int virtualKeyOf(const QKeyEvent& event) {
    // Gives the number that Form_KeyDown and Form_KeyUp test for. Digits differ by block: an 8 is
    // 48 + 8 = 56 on the main keys and 96 + 8 = 104 on the keypad. F5 is 112 + 4 = 116. A key with
    // no number here gives 0, which matches no command.
    const int key = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (keypad ? 96 : 48) + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    // The keypad flag is not looked at for the arrows and the other navigation keys, so a keypad
    // key that Qt reports as Key_Left gives 37 just like the separate arrow.
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Asterisk:
        return keypad ? 106 : 186;
    case Qt::Key_Slash:
        return keypad ? 111 : 191;
    case Qt::Key_Period:
        return keypad ? 110 : 190;
    case Qt::Key_Comma:
        return 188;
    default:
        break;
    }
    // The plus and minus of the keypad have their own codes; the main block's keys are read by
    // the character they carry.
    if (keypad && key == Qt::Key_Plus)
        return 107;
    if (keypad && key == Qt::Key_Minus)
        return 109;
    // Several characters can share one number: both [ and { give 219. The keypad's plus and minus
    // have already returned above, so a plus that gets here is from the main block and gives 187,
    // not 107.
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Semicolon:
    case Qt::Key_Equal:
        return 187;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 189;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 219;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 221;
    default:
        return 0;
    }
}

// Only these three modifiers count. Qt's keypad flag is left out, so Ctrl with the keypad's 4 is
// still exactly 2 and passes the comparison with kCtrl.
int shiftStateOf(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? kShift : 0) |
           (modifiers & Qt::ControlModifier ? kCtrl : 0) | (modifiers & Qt::AltModifier ? kAlt : 0);
}

// The first press takes the current view and hands it to Qvi_WalkAlong with zeros as the last two
// arguments. While keyWalkFlag is set this is skipped, so auto-repeat or a second walk key changes
// only the code and does not begin from the view again.
void MainWindow::startKeyWalk(int16_t code) {
    if (!keyWalkFlag) {
        Vector3 eye{}, direction{};
        float fov = 0, bank = 0, distance = 0;
        Qvi_GetView(0, 0, &eye, &direction, &fov, &bank, &distance, nullptr);
        Qvi_WalkAlong(WALK_FORWARD, &eye, &direction, fov, bank, distance, 0.0f, 0.0f);
    }
    // A key that is no walk key arrives as -1 and leaves the walk code, the drag mode and the flag
    // as they were.
    if (code >= 0) {
        keyWalkCode = code;
        Qvi_SetDragMode(1);
        keyWalkFlag = true;
    }
}

// Branches on the exact shift state: no modifier is for walking only, the others mostly run menu
// items. Those go through runIfEnabled, so a shortcut does nothing while its item is disabled; the
// Alt branch runs its commands without asking.
void MainWindow::Form_KeyDown(int key, int shift) {
    const bool walking = isSteeredWalk(InteractionMode);
    auto runIfEnabled = [this](const char* item, int index = -1) {
        if (itemEnabled(item, index))
            menuClick(QString::fromLatin1(item), index);
    };
    if (shift == 0) {
        if (!walking)
            return;
        int16_t code = -1;
        // Most cases list the same direction on several keys: 38, 56 and 104 are Up, the main 8
        // and the keypad 8, and all walk with code 2. Left and Right are separate from 4 and 6:
        // Left gives 8 while 4 gives 12.
        switch (key) {
        case 37:
            code = 8;
            break;
        case 38:
        case 56:
        case 104:
            code = 2;
            break;
        case 39:
            code = 9;
            break;
        case 40:
        case 50:
        case 98:
            code = 3;
            break;
        case 49:
        case 97:
            code = 14;
            break;
        case 51:
        case 99:
            code = 15;
            break;
        case 52:
        case 100:
            code = 12;
            break;
        case 54:
        case 102:
            code = 13;
            break;
        case 55:
        case 103:
            code = 5;
            break;
        case 57:
        case 105:
            code = 4;
            break;
        default:
            break;
        }
        startKeyWalk(code);
    } else if (shift == kCtrl) {
        // With Ctrl held, 4 and 6 walk with the codes of the Left and Right arrows, 8 and 9,
        // instead of their own 12 and 13.
        if (walking && (key == 52 || key == 100))
            startKeyWalk(8);
        else if (walking && (key == 54 || key == 102))
            startKeyWalk(9);
        if (key == 107)
            runIfEnabled("BothViewChange", 1);
        else if (key == 109 || key == 189)
            runIfEnabled("BothViewChange", 2);
    } else if (shift == (kShift | kCtrl)) {
        // Letters are numbered from 65 for A, so 71 is G, 74 is J, 77 is M and 80 is P. The main
        // block's plus, 187, is taken here with Shift, whereas the keypad's plus, 107, is taken
        // with Ctrl alone.
        if (key == 71)
            runIfEnabled("GridModeMenu");
        else if (key == 74)
            runIfEnabled("MoveUpMenu", 0);
        else if (key == 77)
            runIfEnabled("MeasureMenu");
        else if (key == 80)
            runIfEnabled("ReadQzMenu");
        else if (key == 187)
            runIfEnabled("BothViewChange", 1);
    } else if (shift == kAlt) {
        if (key == 48 || key == 96)
            menuClick(QStringLiteral("ResetSplitMenu"));
        // The parts, texture and colour tabs, in this crossed order.
        else if (key == 49 || key == 97)
            tabStrip1_->setCurrentIndex(2);
        else if (key == 50 || key == 98)
            tabStrip1_->setCurrentIndex(1);
        else if (key == 51 || key == 99)
            tabStrip1_->setCurrentIndex(0);
    }
}

void MainWindow::Form_KeyUp(int key, int shift) {
    // One release of Escape ends one thing, in this order: measuring, the window opening mode, the
    // selection, an armed shape creation. With a selection made while measuring, the first Escape
    // goes to the measuring and leaves the selection alone. The order of the tests is therefore
    // the order in which the user backs out.
    if (shift == 0 && key == 27 && InteractionMode != UiMode::VideoOutput) {
        if (itemChecked("MeasureMenu"))
            menuClick(QStringLiteral("MeasureMenu"));
        else if (itemChecked("OpenWindowMode"))
            menuClick(QStringLiteral("OpenWindowMode"));
        else if (itemEnabled("DeselectMenu"))
            menuClick(QStringLiteral("DeselectMenu"));
        else if (ArmedShapeEntry != -1)
            Mai_CancelModelCreate(true);
    } else if (shift == 0 && key == 36) {
        menuClick(QStringLiteral("AllViewMenu"), 0);
    } else if (shift == kCtrl && (key == 219 || key == 221)) {
        // 219 and 221 are the bracket keys: with Ctrl, [ steps to the previous viewpoint and ] to
        // the next.
        ViewSpinBtn_Step(key == 219 ? 0 : 1);
    }
    // The mode is read here, after the command above, which may have changed it. Releasing any key
    // stops the walk, even if another walk key is still held, until the next press arrives.
    if (isSteeredWalk(InteractionMode)) {
        keyWalkCode = -1;
        Qvi_SetDragMode(0);
        keyWalkFlag = false;
    }
}

void MainWindow::ViewSpinBtn_Step(int index) {
    // The arrows step the registered viewpoints of the view-name list.
    if (!viewNameCombo_->isEnabled() || viewNameCombo_->count() == 0)
        return;
    // Index 0 steps back, any other forward, and the list does not wrap: with three names and the
    // last one current, the next index would be 3 and is dropped. With none current (-1), a step
    // forward selects the first. The step is counted below even when the choice stays.
    const int next = viewNameCombo_->currentIndex() + (index == 0 ? -1 : 1);
    if (next >= 0 && next < viewNameCombo_->count())
        viewNameCombo_->setCurrentIndex(next);
    ++viewSpinSteps;
}

namespace {

// The keys whose press reached the window (or a drawing area) and whose release is still due.
QSet<int>& keysPressedHere() {
    // One set for the whole program, holding the numbers from virtualKeyOf, so an 8 of the keypad
    // and one of the main block are waited for separately.
    static QSet<int> keys;
    return keys;
}

} // namespace

// The window sees every key first, also those of the drawing areas, whose surfaces get their
// events outside the widget tree; the accelerators of the menu items reach the areas too. A key
// is taken at the object it is first given to (the focus), not again on its way up.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Everything but key presses and releases goes straight to the base class.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    bool surface = false;
    for (qvglqt::SurfaceWindow* s : surfaces_)
        surface = surface || watched == s;
    bool ours = surface;
    // The walk panel stands in for the main window while walking: its keys walk too, except
    // in its text boxes, which keep theirs for typing.
    bool panel = false;
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
        const bool focused = watched == QGuiApplication::focusObject();
        panel = focused && walkForm() && widget->window() == walkForm() &&
                !qobject_cast<QLineEdit*>(widget);
        ours = (widget->window() == this && focused) || panel;
    }
    if (!ours)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (surface && type == QEvent::KeyPress) {
        // The shortcut is compared by hand, and the first enabled, visible item with exactly this
        // key combination takes the press. It returns before the key enters keysPressedHere, so
        // the release that follows reaches Form_KeyUp as -1 and cannot run a second command.
        const QKeySequence pressed(key->keyCombination());
        for (QAction* action : std::as_const(items_))
            if (action->isEnabled() && action->isVisible() && !action->shortcut().isEmpty() &&
                action->shortcut() == pressed) {
                action->trigger();
                return true;
            }
    }
    const int code = virtualKeyOf(*key);
    const int shift = shiftStateOf(key->modifiers());
    if (type == QEvent::KeyPress) {
        // Auto-repeated presses come through here too: the set holds a number just once, and the
        // walk goes on from where it is. Repeated releases are skipped below, as each of them
        // would otherwise stop the walk of a key still held down.
        keysPressedHere().insert(code);
        Form_KeyDown(code, shift);
    } else if (!key->isAutoRepeat()) {
        // A key whose press an open menu or a dialog took (Escape closing it) is theirs: its
        // release, which comes here once they are gone, runs no command of the window. The walk
        // still stops at every release.
        if (keysPressedHere().remove(code))
            Form_KeyUp(code, shift);
        else
            Form_KeyUp(-1, shift);
    }
    // The arrows walk: the panel's slider and lists do not take them as well.
    return panel && code >= 37 && code <= 40;
}
