// The schedule editor's action tab: one part's key-framed action on a one-row timeline, the
// current key's placement in nine boxes, the type, the repetition, the sounds, and the part
// shown at the cursor's time in the drawing areas.
#include "scheduleform.h"

#include "scheduletimeline.h"
#include "soundform.h"

#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"
#include "common/windowplacement.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The same format serves the three rotation boxes in every place that shows or reads them, so text
// written by Sch_ShowKey reads back with the same two decimals.
const QString kAngleFormat = QStringLiteral("####0.00");

// Routes both ways of finishing an edit in a line edit to one callback, whose second argument is
// true for a lost focus and false for Return or Enter.
class CommitFilter : public QObject {
public:
    CommitFilter(QObject* parent, std::function<void(QLineEdit*, bool)> commit)
        : QObject(parent), commit_(std::move(commit)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box)
            return false;
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Returning true after the commit swallows the key, so the line edit does not
                // handle Return itself and emits no returnPressed.
                commit_(box, false);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && box->isEnabled()) {
            // Qt marks a box disabled before it moves the focus away, so the isEnabled test keeps
            // a box that Sch_ShowKey has just locked from committing its text. The event still
            // goes on to the line edit, which does its own focus handling.
            commit_(box, true);
        }
        return false;
    }

private:
    std::function<void(QLineEdit*, bool)> commit_;
};

} // namespace

// Builds the tab from top to bottom and hands the picture's mouse and key events to the action
// methods. The menus used in the lambdas are looked at when an event arrives, so they have to
// exist by then, not while the page is being built.
void ScheduleForm::buildActionPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    PartsNameText = new QLabel(page);
    PartsNameText->setObjectName(QStringLiteral("PartsNameText"));
    PartsNameText->setFrameShape(QFrame::Box);
    layout->addWidget(PartsNameText);
    RulerPicture[1] = new TimelinePicture(QStringLiteral("RulerPicture1"), page);
    RulerPicture[1]->setFixedHeight(20);
    layout->addWidget(RulerPicture[1]);
    ActionPicture = new TimelinePicture(QStringLiteral("ActionPicture"), page);
    ActionPicture->setFixedHeight(QFontMetrics(ActionPicture->font()).height() + 3);
    layout->addWidget(ActionPicture);
    ActionHScroll = new QScrollBar(Qt::Horizontal, page);
    ActionHScroll->setObjectName(QStringLiteral("ActionHScroll"));
    ActionHScroll->setRange(0, 30);
    ActionHScroll->setPageStep(10);
    layout->addWidget(ActionHScroll);
    auto* grid = new QGridLayout;
    const char* captions[9] = {"Ｘ", "Ｙ", "Ｚ", "ＲＸ", "ＲＹ", "ＲＺ", "幅", "奥行", "高さ"};
    // One filter serves the nine key boxes and LoopNumText. Leaving a key box also moves the part
    // in the drawing areas while SyncMenu is checked; LoopNumText is left out, as it holds no
    // placement.
    auto* filter = new CommitFilter(this, [this](QLineEdit* box, bool lostFocus) {
        commitKeyBox(box);
        if (lostFocus && box != LoopNumText && SyncMenu->isChecked())
            showPartAtCursor();
    });
    // The columns through pointers, not a subscript of a choice between the arrays: GCC's
    // UndefinedBehaviorSanitizer moves such a subscript into each branch but reads the loop
    // counter in the first branch only, so the other two columns got every box at one stale
    // index and kept null boxes.
    QLineEdit** const columns[3] = {LocateText, RotateText, SizeText};
    const char* names[3] = {"LocateText", "RotateText", "SizeText"};
    for (int i = 0; i < 9; ++i) {
        auto* label = new QLabel(QString::fromUtf8(captions[i]), page);
        label->setObjectName(QStringLiteral("CaptionLabel%1").arg(i));
        auto* box = new QLineEdit(page);
        box->setAlignment(Qt::AlignRight);
        box->setObjectName(
            QStringLiteral("%1%2").arg(QString::fromLatin1(names[i / 3])).arg(i % 3));
        box->installEventFilter(filter);
        // i / 3 picks the group and i % 3 the axis, which is also the grid row. For i = 7 (奥行)
        // that is SizeText[1] in row 1, with its label in column 4 and the box in column 5.
        columns[i / 3][i % 3] = box;
        grid->addWidget(label, i % 3, (i / 3) * 2);
        grid->addWidget(box, i % 3, (i / 3) * 2 + 1);
    }
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    ActionTypeCombo = new QComboBox(page);
    ActionTypeCombo->setObjectName(QStringLiteral("ActionTypeCombo"));
    ActionTypeCombo->addItems({QStringLiteral("動作終了後、元に戻る"), QStringLiteral("往復動作"),
                               QStringLiteral("動作終了後、停止")});
    LoopCombo = new QComboBox(page);
    LoopCombo->setObjectName(QStringLiteral("LoopCombo"));
    LoopCombo->addItems(
        {QStringLiteral("１回"), QStringLiteral("回数指定"), QStringLiteral("再ｸﾘｯｸまで動作続行")});
    LoopLabel = new QLabel(QStringLiteral("繰返し回数"), page);
    LoopLabel->setObjectName(QStringLiteral("LoopLabel"));
    LoopNumText = new QLineEdit(page);
    LoopNumText->setObjectName(QStringLiteral("LoopNumText"));
    LoopNumText->setAlignment(Qt::AlignRight);
    LoopNumText->installEventFilter(filter);
    row->addWidget(ActionTypeCombo);
    row->addWidget(LoopCombo);
    row->addWidget(LoopLabel);
    row->addWidget(LoopNumText);
    layout->addLayout(row);
    layout->addStretch(1);
    ActionTypeCombo->setCurrentIndex(0);
    LoopCombo->setCurrentIndex(0);

    // activated is emitted for a choice by the user and not for setCurrentIndex, so Sch_ShowKey
    // can set both combo boxes without these handlers changing ActionType, LoopCount or
    // WalkModified.
    connect(ActionTypeCombo, &QComboBox::activated, this, &ScheduleForm::ActionTypeCombo_Click);
    connect(LoopCombo, &QComboBox::activated, this, &ScheduleForm::LoopCombo_Click);
    RulerPicture[1]->repaint = [this] {
        if (CurrentTab == 1)
            Sch_DrawRuler();
    };
    ActionPicture->repaint = [this] {
        drawActionLine();
        // The page step is the number of whole cells in view, at least 1: a width of 300 with
        // cells of 8 gives 37.
        ActionHScroll->setPageStep(std::max(1, ActionPicture->width() / CellWidth));
    };
    ActionPicture->pressed = [this](QMouseEvent* e) { actionPress(e); };
    ActionPicture->moved = [this](QMouseEvent* e) { actionMove(e); };
    ActionPicture->released = [this](QMouseEvent* e) { actionRelease(e); };
    ActionPicture->keyPressed = [this](QKeyEvent* e) { return actionKey(e); };
    ActionPicture->doubleClicked = [this](QMouseEvent*) {
        if (AddMenu->isEnabled())
            AddMenu_Click();
    };
    connect(ActionHScroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (SuppressChange)
            return;
        // Reaching the end adds ten cells, so the timeline can be scrolled on without a fixed last
        // frame. Raising the maximum leaves the value as it is, so the handler is not called
        // again.
        if (value >= ActionHScroll->maximum())
            ActionHScroll->setMaximum(ActionHScroll->maximum() + 10);
        ActionScroll = value;
        Sch_DrawRuler();
        drawActionLine();
    });
}

// ---- The action and the engine ------------------------------------------------------------

void ScheduleForm::Sch_LoadAction() {
    // The load makes sure that the part has a model and an action, copies them into ActionBackup
    // and fills the working members from that copy. Key edits then change Keys and reach the
    // engine through Sch_WriteAction. Without a part the previous state stays.
    if (EditedPart < 0)
        return;
    EngineString name;
    Qvi_GetPartsName(EditedPart, name.ref());
    PartsNameText->setText(name.text() + QStringLiteral("(%1)").arg(EditedPart));
    // Records what had to be made: 0 nothing, 1 an action for an existing model, 2 the model
    // itself. The 2 is kept when the new model also needs its action made.
    int16_t created = 0;
    EditedModel = Qvi_GetPartsModelIndex(EditedPart);
    if (EditedModel == -1) {
        EditedModel = Qvi_CreateModel();
        Qvi_AddModel(EditedPart, EditedModel);
        created = 2;
    }
    if (Qvi_CheckAction(EditedModel) == 1) {
        Qvi_CreateNewAction(EditedModel);
        if (created != 2)
            created = 1;
    }
    ActionBackupRecord& b = ActionBackup;
    b = {};
    b.model = EditedModel;
    b.created = created;
    // A negative count from the engine is treated as no keys, since it sizes the vector.
    const int32_t n = std::max(0, Qvi_GetActionNum(EditedModel));
    b.keys.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        ActionKey& k = b.keys[size_t(i)];
        Qvi_GetActionOffset(EditedModel, i, &k.time, &k.location, &k.rotation, &k.size);
    }
    int16_t repeat = 1;
    Qvi_GetActionType(EditedModel, &b.type, &repeat);
    b.repeat = repeat;
    b.soundSwitch = Qvi_GetSoundSwitch(EditedModel);
    for (int slot = 0; slot < 4; ++slot) {
        EngineString file;
        Qvi_GetSound(EditedModel, slot, &b.soundOn[slot], file.ref());
        b.soundFile[slot] = file.text();
    }
    // Cancel puts back what each part had before its first load in this opening.
    auto found = PartBackups.find(EditedPart);
    if (found == PartBackups.end())
        PartBackups.emplace(EditedPart, b);
    else if (found->second.created == 0 && created != 0)
        found->second.created = 0; // the action was deleted here and made again: restore it
    // Taken from the part's first load in this opening. On a second visit the action already
    // exists, so the local value would be 0 although the editor made it.
    CreatedByEditor = PartBackups[EditedPart].created;
    Sch_RestoreKeysFromBackup();
    drawActionLine();
}

void ScheduleForm::Sch_RestoreKeysFromBackup() {
    Keys = ActionBackup.keys;
    ActionType = ActionBackup.type;
    LoopCount = ActionBackup.repeat;
    SoundSwitch = ActionBackup.soundSwitch;
    // Comes last because it fills the boxes from Keys, ActionType, LoopCount and SoundSwitch. Key
    // 0 is selected, so the boxes start locked.
    Sch_SelectKey(0);
}

void ScheduleForm::Sch_WriteAction() {
    if (EditedModel < 0)
        return;
    // The count is set before the offsets, so that the indices written below lie within it after
    // keys were added or removed.
    Qvi_SetActionNum(EditedModel, int32_t(Keys.size()));
    for (size_t i = 0; i < Keys.size(); ++i) {
        // The engine gets pointers into a local copy, so nothing done through them can reach Keys.
        ActionKey k = Keys[i];
        Qvi_SetActionOffset(EditedModel, int32_t(i), &k.time, &k.location, &k.rotation, &k.size);
    }
    Qvi_SetActionType(EditedModel, ActionType, LoopCount);
    Qvi_SetSoundSwitch(EditedModel, SoundSwitch);
}

// The argument is unused: whichever box was left, all of them are read again. The walk counts as
// modified even if the text is unchanged.
void ScheduleForm::commitKeyBox(QLineEdit*) {
    Sch_ReadKeyBoxes();
    WalkModified = true;
}

// Takes the boxes into Keys[CurrentKey], so pending text has to be read before CurrentKey moves to
// another key; actionPress does this ahead of Sch_SelectKey. Afterwards the whole action is
// written to the engine, not just this key.
void ScheduleForm::Sch_ReadKeyBoxes() {
    if (Keys.empty())
        return;
    ActionKey& k = Keys[size_t(std::clamp<int32_t>(CurrentKey, 0, int32_t(Keys.size()) - 1))];
    for (int i = 0; i < 3; ++i) {
        component(k.location, i) = Qvb_CheckSingleText(LocateText[i], component(k.location, i),
                                                       -1e10f, 1e10f, LengthFormat);
        component(k.rotation, i) = Qvb_CheckSingleText(RotateText[i], component(k.rotation, i),
                                                       -1e10f, 1e10f, kAngleFormat);
        // Sizes pass LengthStep as their lower limit, while locations and rotations pass -1e10 and
        // may therefore be negative.
        component(k.size, i) =
            Qvb_CheckSingleText(SizeText[i], component(k.size, i), LengthStep, 1e10f, LengthFormat);
    }
    // The values 0 and 1 stand for the combo entries "until clicked again" and "once", so the
    // count box is read only in the counted mode, where the lower limit is 2.
    if (LoopCount > 1)
        LoopCount = Qvb_CheckLongText(LoopNumText, LoopCount, 2, 32767);
    Sch_WriteAction();
}

// The argument governs just the nine placement boxes. The type and repetition controls depend on
// the number of keys instead, because a single key describes no movement to repeat.
void ScheduleForm::Sch_ShowKey(bool enabled) {
    if (!Keys.empty()) {
        const ActionKey& k =
            Keys[size_t(std::clamp<int32_t>(CurrentKey, 0, int32_t(Keys.size()) - 1))];
        Vector3 l = k.location, r = k.rotation, s = k.size;
        for (int i = 0; i < 3; ++i) {
            LocateText[i]->setText(formatNumber(component(l, i), LengthFormat));
            RotateText[i]->setText(formatNumber(component(r, i), kAngleFormat));
            SizeText[i]->setText(formatNumber(component(s, i), LengthFormat));
        }
    }
    for (int i = 0; i < 3; ++i)
        for (QLineEdit* box : {LocateText[i], RotateText[i], SizeText[i]})
            box->setEnabled(enabled);
    SoundMenu->setChecked(SoundSwitch != 0);
    SoundSetMenu->setEnabled(SoundSwitch != 0 && SoundMenu->isEnabled());
    if (Keys.size() <= 1) {
        ActionTypeCombo->setEnabled(false);
        LoopCombo->setEnabled(false);
        LoopNumText->setEnabled(false);
        return;
    }
    ActionTypeCombo->setEnabled(true);
    LoopCombo->setEnabled(true);
    ActionTypeCombo->setCurrentIndex(std::clamp<int32_t>(ActionType, 1, 3) - 1);
    // An action that stops at its end is not repeated, so type 3 keeps the first repetition entry
    // alone. Switching to a part with another type has to bring the two removed entries back.
    if (ActionType == 3) {
        while (LoopCombo->count() > 1)
            LoopCombo->removeItem(1);
    } else if (LoopCombo->count() == 1) {
        LoopCombo->addItems({QStringLiteral("回数指定"), QStringLiteral("再ｸﾘｯｸまで動作続行")});
    }
    // A count of 0 maps to entry 2, 1 to entry 0 and larger counts to entry 1. With type 3 the
    // list has one entry, so a stored count of 5 first gives 1 and the next test turns it into 0.
    int index = LoopCount == 0 && LoopCombo->count() > 2 ? 2 : LoopCount == 1 ? 0 : 1;
    if (index >= LoopCombo->count())
        index = 0;
    LoopCombo->setCurrentIndex(index);
    if (index == 1)
        LoopNumText->setText(QString::number(LoopCount));
    LoopNumText->setEnabled(index == 1);
    LoopLabel->setEnabled(index == 1);
}

// An index past the end selects the last key, and with no keys the result is 0. Key 0 is shown but
// locked, since the boxes are enabled for higher indices.
void ScheduleForm::Sch_SelectKey(int32_t index) {
    CurrentKey = std::clamp<int32_t>(index, 0, std::max<int32_t>(0, int32_t(Keys.size()) - 1));
    Sch_ShowKey(CurrentKey > 0);
}

void ScheduleForm::ActionTypeCombo_Click(int index) {
    // Types count from 1 and the combo from 0. Neither this handler nor LoopCombo_Click calls the
    // engine; the new values go out with the next Sch_WriteAction.
    ActionType = index + 1;
    WalkModified = true;
    if (ActionType == 3) {
        LoopCount = 1;
        while (LoopCombo->count() > 1)
            LoopCombo->removeItem(1);
        LoopCombo->setCurrentIndex(0);
        LoopNumText->setEnabled(false);
        LoopLabel->setEnabled(false);
    } else if (LoopCombo->count() == 1) {
        LoopCombo->addItems({QStringLiteral("回数指定"), QStringLiteral("再ｸﾘｯｸまで動作続行")});
    }
}

void ScheduleForm::LoopCombo_Click(int index) {
    WalkModified = true;
    if (index == 0) {
        LoopCount = 1;
    } else if (index == 2) {
        LoopCount = 0;
    } else {
        // Coming from 0 or 1 the count is raised to 2, because Sch_ReadKeyBoxes takes smaller
        // values as the other modes. A larger count is kept.
        if (LoopCount < 2)
            LoopCount = 2;
        LoopNumText->setText(QString::number(LoopCount));
    }
    LoopNumText->setEnabled(index == 1);
    LoopLabel->setEnabled(index == 1);
}

// Turns a key's offset, which is relative to the part's base placement, into a placement for the
// part, in place. The location is turned by the base rotation before the base location is added,
// rotations add up and sizes multiply: a base size of 2 and a key size of 1.5 give 3.
void ScheduleForm::Sch_ApplyBaseOffset(Vector3& location, Vector3& rotation, Vector3& size) const {
    Vector3 turned = location;
    Qvi_GetRotatedVector(&PartBaseOffset[1], &turned);
    location = {PartBaseOffset[0].x + turned.x, PartBaseOffset[0].y + turned.y,
                PartBaseOffset[0].z + turned.z};
    rotation = {PartBaseOffset[1].x + rotation.x, PartBaseOffset[1].y + rotation.y,
                PartBaseOffset[1].z + rotation.z};
    size = {PartBaseOffset[2].x * size.x, PartBaseOffset[2].y * size.y,
            PartBaseOffset[2].z * size.z};
}

// Works back from the moved part to key values by undoing the steps of Sch_ApplyBaseOffset in
// reverse: subtract the base location, then turn by the negated base angles. The result goes just
// into the boxes; Sch_ReadKeyBoxes has to follow to store it.
void ScheduleForm::Sch_ShowMovedOffset() {
    const SelectionStateRecord& s = SelectionState;
    Vector3 location{s.location.x - PartBaseOffset[0].x, s.location.y - PartBaseOffset[0].y,
                     s.location.z - PartBaseOffset[0].z};
    const Vector3 back{-PartBaseOffset[1].x, -PartBaseOffset[1].y, -PartBaseOffset[1].z};
    Qvi_GetRotatedVector(&back, &location);
    const Vector3 rotation{s.rotation.x - PartBaseOffset[1].x, s.rotation.y - PartBaseOffset[1].y,
                           s.rotation.z - PartBaseOffset[1].z};
    // A base size of 0 has no ratio, so the moved size is passed through instead of dividing by
    // zero.
    auto ratio = [](float a, float b) { return b != 0 ? a / b : a; };
    const Vector3 size{ratio(s.size.x, PartBaseOffset[2].x), ratio(s.size.y, PartBaseOffset[2].y),
                       ratio(s.size.z, PartBaseOffset[2].z)};
    Vector3 l = location, r = rotation, z = size;
    for (int i = 0; i < 3; ++i) {
        LocateText[i]->setText(formatNumber(component(l, i), LengthFormat));
        RotateText[i]->setText(formatNumber(component(r, i), kAngleFormat));
        SizeText[i]->setText(formatNumber(component(z, i), LengthFormat));
    }
}

bool ScheduleForm::Sch_IsChildOfCurrentPart(int32_t part) const {
    // Looks at the direct parent alone, so a part two levels below CurrentLayerPart gives false.
    return part >= 0 && Qvi_GetParentPartsIndex(part) == CurrentLayerPart;
}

void ScheduleForm::readBaseOffset() {
    // showPartAtCursor adds the key's offset to these values and sets the sum as the part's
    // offset. Reading them from a part that is already shown at a cursor time would apply the
    // action twice.
    if (EditedPart >= 0)
        Qvi_GetPartsOffset(EditedPart, &PartBaseOffset[0], &PartBaseOffset[1], &PartBaseOffset[2]);
}

void ScheduleForm::showPartAtCursor() {
    if (EditedPart < 0 || EditedModel < 0 || ActionCursorX < 0)
        return;
    // One cell is one frame. With cells of 8 and 10 frames per second, a cursor at 120 is cell 15,
    // or 1.5 seconds.
    const double t = double(ActionCursorX) / CellWidth / FramesPerSecond;
    Qvi_StopAction(EditedPart);
    // The starting values are neutral for Sch_ApplyBaseOffset: nothing added and a size factor of
    // 1.
    Vector3 l{}, r{}, s{1, 1, 1};
    Qvi_GetActionOffsetByTime(EditedModel, t, &l, &r, &s);
    Sch_ApplyBaseOffset(l, r, s);
    Qvi_SetPartsOffset(EditedPart, &l, &r, &s);
    Qvb_RedrawViewGroup(5);
}

void ScheduleForm::Sch_StopActionPreview() {
    if (!Previewing)
        return;
    PlayTimer.stop();
    Qvi_StopAction(EditedPart);
    Previewing = false;
    PreviewCmd->setText(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
}

// ---- The timeline -------------------------------------------------------------------------

void ScheduleForm::drawActionLine() {
    TimelinePicture* p = ActionPicture;
    p->clear();
    // The clear has wiped the play mark too, so its position goes back to a negative value outside
    // the picture.
    PlayMarkX = -RowHeight;
    const int32_t offset = ActionScroll * CellWidth;
    if (ActionRangeEnd >= 0) {
        for (int32_t x = ActionRangeStart; x <= ActionRangeEnd; x += CellWidth)
            p->xorBox(x - offset, 0, CellWidth, RowHeight, kCursorPen);
    } else if (ActionCursorX >= 0 && dragKey_ < 0) {
        p->xorBox(ActionCursorX - offset, 0, CellWidth, RowHeight, kCursorPen);
    }
    p->gridLines(CellWidth, 0);
    if (Keys.empty())
        return;
    // The first key sits in cell 0, which is in view only while the line is not scrolled.
    if (ActionScroll == 0)
        p->xorBox(0, 0, CellWidth, RowHeight, kItemPen);
    int32_t last = 0;
    for (size_t k = 1; k < Keys.size(); ++k) {
        const int32_t x = keyCell(Keys[k].time);
        // Several keys can fall into one cell. The cell is drawn once, because a second XOR box
        // with the same pen would wipe the first; starting at 0 also skips later keys that share
        // the first key's cell.
        if (x == last)
            continue;
        last = x;
        if (x - offset < 0 || x - offset > p->width())
            continue;
        const bool dragged = DragArmed && dragKey_ == int32_t(k) && ActionRangeEnd < 0;
        p->xorBox(x - offset, 0, CellWidth, RowHeight, dragged ? kDragPen : kItemPen);
    }
}

void ScheduleForm::actionPress(QMouseEvent* event) {
    // The division drops the part within the cell. With cells of 8, a scroll of 3 and the mouse at
    // 21, this gives 24 + 16 = 40.
    const int32_t x =
        ActionScroll * CellWidth + int32_t(event->position().x()) / CellWidth * CellWidth;
    if (ShiftPending) {
        DragArmed = false;
        actionShiftTarget(x);
        return;
    }
    if (EditedPart < 0 || Previewing)
        return;
    dragKey_ = -1;
    if ((event->modifiers() & Qt::ShiftModifier) && x != ActionCursorX) {
        // The cursor stays the anchor of the range, so another Shift click stretches or shrinks it
        // from the same cell.
        const int32_t cursor = std::max(0, ActionCursorX);
        ActionRangeStart = std::min(cursor, x);
        ActionRangeEnd = std::max(cursor, x);
        ActionCursorX = cursor;
        SelectedCount = Sch_CollectRangeItems();
        CopyMenu->setEnabled(SelectedCount > 0);
        // The first key cannot be cut, deleted or shifted. The count is tested first because
        // front() needs an element.
        const bool movable = SelectedCount > 0 && SelectedItems.front() != 0;
        for (QAction* a : {CutMenu, DeleteMenu, ShiftMenu})
            a->setEnabled(movable);
        AddMenu->setEnabled(false);
        Sch_ShowKey(false);
        drawActionLine();
        return;
    }
    // A press inside the marked range keeps the range and its items; one outside falls through and
    // drops it.
    if (ActionRangeEnd >= 0 && x >= ActionRangeStart && x <= ActionRangeEnd) {
        if (SelectedCount <= 0)
            SelectedCount = -1;
        return;
    }
    // A negative end means that there is no range; the other methods test for just that.
    ActionRangeEnd = -RowHeight;
    ActionCursorX = x;
    int32_t index = -1;
    const bool hit = Sch_HitTest(x, index);
    // Pending box text still belongs to the old key, so it is stored before the selection changes.
    if (index != CurrentKey)
        Sch_ReadKeyBoxes();
    AddMenu->setEnabled(!hit);
    CopyMenu->setEnabled(hit);
    const bool movable = hit && index >= 1;
    for (QAction* a : {CutMenu, DeleteMenu, ShiftMenu})
        a->setEnabled(movable);
    DragArmed = movable;
    // A paste on the first key would replace it, so it is barred there.
    PasteMenu->setEnabled(ClipKeyCount != -1 && !(hit && index == 0));
    Sch_SelectKey(index);
    // Sch_SelectKey unlocks the boxes for any index above 0, even when the click hit no key. This
    // second call locks them again for an empty cell.
    Sch_ShowKey(hit && index > 0);
    if (SyncMenu->isChecked()) {
        Qvi_SetHandleSW(Sch_IsChildOfCurrentPart(EditedPart) ? 1 : 0);
        showPartAtCursor();
    }
    drawActionLine();
}

void ScheduleForm::actionMove(QMouseEvent* event) {
    if (!DragArmed || CurrentKey < 1 || CurrentKey >= int32_t(Keys.size()))
        return;
    const int32_t x = std::max(0, ActionScroll * CellWidth +
                                      int32_t(event->position().x()) / CellWidth * CellWidth);
    if (x == ActionCursorX)
        return;
    const int32_t rate = FramesPerSecond;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (ActionRangeEnd >= 0) {
        // A block: the selected keys (with Shift every key from the first on) move together.
        int32_t move = x - ActionCursorX;
        const int32_t first = SelectedItems.front(), last = SelectedItems.back();
        // The block may go left until its first key is one cell after the key before it. With
        // cells of 8, a previous key at 16 and the first at 40, the limit is 16 + 8 - 40 = -16,
        // two cells.
        const int32_t lowest =
            keyCell(Keys[first - 1].time) + CellWidth - keyCell(Keys[first].time);
        move = std::max(move, lowest);
        if (last + 1 < int32_t(Keys.size()))
            move =
                std::min(move, keyCell(Keys[last + 1].time) - CellWidth - keyCell(Keys[last].time));
        if (move == 0)
            return;
        const int32_t end = shift ? int32_t(Keys.size()) - 1 : last;
        for (int32_t k = first; k <= end; ++k)
            Keys[k].time += float(double(move) / CellWidth / rate);
        ActionRangeStart += move;
        ActionRangeEnd += move;
        ActionCursorX += move;
        drawActionLine();
        return;
    }
    const int32_t k = CurrentKey;
    double t = double(x) / CellWidth / rate;
    t = std::max(t, std::floor(double(Keys[k - 1].time) * rate + 1) / rate);
    if (k + 1 < int32_t(Keys.size()))
        t = std::min(t, std::floor(double(Keys[k + 1].time) * rate - 1) / rate);
    // A whole frame can come out just below its number: 0.57 * 100 is 56.99999999999999. The 0.001
    // keeps the floor from losing a frame there.
    const int32_t cell = int32_t(std::floor(t * rate + 0.001));
    // Worked out before any time changes, so that with Shift this key and the later ones move by
    // the same amount and keep their distances.
    const float moved = float(double(cell) / rate) - Keys[k].time;
    if (shift)
        for (size_t j = size_t(k); j < Keys.size(); ++j)
            Keys[j].time += moved;
    else
        Keys[k].time = float(double(cell) / rate);
    // The cursor follows the limited cell rather than the mouse.
    ActionCursorX = cell * CellWidth;
    dragKey_ = k;
    drawActionLine();
}

void ScheduleForm::actionRelease(QMouseEvent* event) {
    if (!DragArmed)
        return;
    // The last mouse position is taken up while DragArmed is still set, since actionMove returns
    // without it. The engine gets the keys here, once per drag; during the drag just Keys changes.
    actionMove(event);
    Sch_WriteAction();
    WalkModified = true;
    DragArmed = false;
    dragKey_ = -1;
    drawActionLine();
}

bool ScheduleForm::actionKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        if (DeleteMenu->isEnabled())
            DeleteMenu_Click();
        return true;
    }
    if (EditedPart < 0 || ActionCursorX < 0)
        return false;
    if (event->key() == Qt::Key_Left) {
        ActionCursorX = std::max(0, ActionCursorX - CellWidth);
    } else if (event->key() == Qt::Key_Right) {
        // The next cell must fit completely. With cells of 8, a width of 100 and no scroll, the
        // cursor goes from 80 to 88 (80 + 16 = 96) and stops there, as 104 is too wide.
        if (ActionCursorX - ActionScroll * CellWidth + 2 * CellWidth <= ActionPicture->width())
            ActionCursorX += CellWidth;
    } else {
        return false;
    }
    ActionRangeEnd = -RowHeight;
    drawActionLine();
    return true;
}

void ScheduleForm::actionShiftTarget(int32_t x) {
    statusBar()->clearMessage();
    const double g = double(x) / CellWidth / FramesPerSecond;
    const bool range = ActionRangeEnd >= 0 && SelectedCount > 0;
    const int32_t e = range ? SelectedItems.front() : CurrentKey;
    if (e < 1 || e >= int32_t(Keys.size()))
        return;
    const double rangeStart = double(ActionRangeStart) / CellWidth / FramesPerSecond;
    // The distance of the first selected key from the start of the range, so that the start of the
    // range lands on the click and the gap before the key is kept.
    const double f = range ? Keys[e].time - rangeStart : 0;
    if (g + f < Keys[e - 1].time + 1.0 / FramesPerSecond - 1e-6) {
        // ShiftPending stays set after a refusal, so the next click is taken as another try.
        statusBar()->showMessage(QStringLiteral("１つ前のキーよりも左にはシフトできません"));
        return;
    }
    // With a range starting at 1.0 s, its first key at 1.2 and a click at 2.0, f is 0.2 and the
    // move 1.0, which puts the key at 2.2. The later keys follow by the same amount.
    const float moved = float(g - (Keys[e].time - f));
    for (size_t j = size_t(e); j < Keys.size(); ++j)
        Keys[j].time += moved;
    if (!range)
        ActionCursorX = x;
    ShiftPending = false;
    WalkModified = true;
    drawActionLine();
}

// ---- Recording a moved part, sounds and the views -----------------------------------------

void ScheduleForm::Prt_SetData() {
    if (CurrentTab != 1 || ActionCursorX < 0 || EditedPart < 0)
        return;
    int32_t index = -1;
    const bool hit = Sch_HitTest(ActionCursorX, index);
    // Set before the boxes are read, because Sch_ReadKeyBoxes stores into this key. If there is no
    // key at the cursor, AddMenu_Click inserts one and selects it instead.
    CurrentKey = index;
    if (!(hit && index >= 1)) {
        if (!AddMenu->isEnabled() || (hit && index == 0) || ActionRangeEnd >= 0)
            return;
        AddMenu_Click();
    }
    Sch_ShowMovedOffset();
    Sch_ReadKeyBoxes();
    WalkModified = true;
}

void ScheduleForm::SoundMenu_Click() {
    stopPreviewIfRunning();
    SoundSwitch = SoundMenu->isChecked() ? 1 : 0;
    WalkModified = true;
    SoundSetMenu->setEnabled(SoundMenu->isChecked());
}

void ScheduleForm::SoundSetMenu_Click() {
    stopPreviewIfRunning();
    if (EditedPart < 0 || EditedModel < 0)
        return;
    hideWhileAsking(this, [this] { SoundForm::SoundSet(EditedModel, int32_t(Keys.size()), this); });
    WalkModified = true; // the dialog writes its slots at once
}

void ScheduleForm::SyncMenu_Click() {
    // The button is the manual counterpart of the synchronised display, so it is usable only while
    // that is off.
    UpdatePers->setEnabled(!SyncMenu->isChecked());
}

void ScheduleForm::UpdatePers_Click() {
    if (CurrentTab == 1) {
        if (ActionCursorX >= 0 && Keys.size() >= 2)
            showPartAtCursor();
        return;
    }
    if (EditedWalk < 0 || CursorX < 0)
        return;
    Vector3 eye{}, direction{};
    float fov = 0, bank = 0, distance = 0;
    Qvi_GetViewByTime(EditedWalk, double(CursorX) / CellWidth / FramesPerSecond, &eye, &direction,
                      &fov, &bank, &distance);
    EngineString name(QStringLiteral("現在の視点"));
    // Copies the view that the walk has at the cursor's time into view 0 of walk 0, then redraws.
    Qvi_SetView(0, 0, &eye, &direction, &fov, &bank, &distance, name.ref());
    Qvb_RedrawViewGroup(3);
    Qvb_RedrawCameraMarks();
}
