/*
 * Edits the sensor boxes of one layer part while the engine holds the real list. The selected
 * sensor is held in work_, which the input boxes, option buttons and drags change; Sen_WriteSensor
 * sends it to the engine and Sen_SelectList loads work_ again for another number. Loading
 * overwrites work_, so callers write first where edits are to last. Engine numbers, list rows and
 * liveCount_ have to change together, as SelSensor indexes both lists. Form_Load copies the
 * sensors to backup_, from which an unfinished edit is put back.
 */
#include "sensorform.h"

#include "behaviourdialogs.h"
#include "dialogparts.h"

#include "common/commonhost.h"
#include "common/edition.h"
#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"
#include "parts/levwindowform.h"
#include "parts/partpicker.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Goes null by itself when the dialog is deleted, so closing needs no code to clear it.
QPointer<SensorEditor> loadedEditor;

SensorRecord readSensor(int32_t part, int32_t n) {
    SensorRecord r;
    EngineString name;
    Qvi_GetSensor(part, n, name.ref(), &r.centre, &r.size, &r.event, &r.target);
    r.name = name.text();
    return r;
}

// Taken by value: the engine call gets the addresses of centre and size, and this way they are
// never those of work_ or backup_.
void writeSensor(int32_t part, int32_t n, SensorRecord r) {
    EngineString name(r.name);
    Qvi_SetSensor(part, n, name.ref(), &r.centre, &r.size, r.event, r.target);
}

QString partName(int32_t part) {
    EngineString name;
    Qvi_GetPartsName(part, name.ref());
    return name.text();
}

} // namespace

QString sensorIndexMessage(int32_t index) {
    // A negative number brings its own sign, so -3 directly follows the label, while 7 gets a
    // blank in the sign's place.
    const QString number =
        index < 0 ? QString::number(index) : QLatin1Char(' ') + QString::number(index);
    return QStringLiteral("インデックス番号") + number +
           QStringLiteral("に該当するパーツはありません");
}

// ---- Opening and closing ----------------------------------------------------------------------

SensorEditor* SensorEditor::current() {
    return loadedEditor.data();
}

// An editor already open is raised without Form_Load, so it stays on the part and the backup it
// was opened with even if the current layer part has changed since. A new one is filled by
// Form_Load before it is first shown.
SensorEditor* SensorEditor::openEditor() {
    if (SensorEditor* editor = current()) {
        editor->show();
        editor->raise();
        return editor;
    }
    CommonHost* main = commonHost();
    auto* editor = new SensorEditor(mainWindowWidget());
    loadedEditor = editor;
    if (main)
        main->addToolWindow(editor, [] { return SensorEditorOpen; });
    editor->Form_Load();
    editor->show();
    editor->raise();
    return editor;
}

// Builds the widgets and connections and reads nothing from the engine; the sensors come in with
// Form_Load.
SensorEditor::SensorEditor(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("SensorDefineForm"));
    setWindowTitle(QStringLiteral("センサーの設定"));
    // close() leads to deletion, so the editor must be created with new, and the destructor's
    // clean-up follows OK and Cancel too.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    sensorList_ = new QListWidget(this);
    sensorList_->setObjectName(QStringLiteral("SensorList"));
    left->addWidget(sensorList_);
    auto button = [this](const char* name, const QString& caption) {
        return commandButton(this, name, caption);
    };
    auto* listButtons = new QGridLayout;
    left->addLayout(listButtons);
    addCommand_ = button("AddCommand", QStringLiteral("追加"));
    swapCommand_[0] = button("SwapCommand(0)", QStringLiteral("上へ"));
    swapCommand_[1] = button("SwapCommand(1)", QStringLiteral("下へ"));
    delCommand_ = button("DelCommand", QStringLiteral("削除"));
    listButtons->addWidget(addCommand_, 0, 0);
    listButtons->addWidget(delCommand_, 0, 1);
    listButtons->addWidget(swapCommand_[0], 1, 0);
    listButtons->addWidget(swapCommand_[1], 1, 1);

    auto* right = new QVBoxLayout;
    layout->addLayout(right);
    frames_[0] = new QGroupBox(QStringLiteral("センサー定義"), this);
    right->addWidget(frames_[0]);
    auto* definition = new QVBoxLayout(frames_[0]);
    nameText_ = new QLineEdit(frames_[0]);
    nameText_->setObjectName(QStringLiteral("SensorNameText"));
    nameText_->setMaxLength(30);
    definition->addWidget(nameText_);

    frames_[1] = new QGroupBox(QStringLiteral("センサー位置"), frames_[0]);
    definition->addWidget(frames_[1]);
    auto* position = new QGridLayout(frames_[1]);
    const char* const posLabels[] = {"X", "Y", "Z"};
    const char* const sizeLabels[] = {"幅", "奥行", "高さ"};
    for (int i = 0; i < 3; ++i) {
        posText_[i] = new QLineEdit(frames_[1]);
        posText_[i]->setObjectName(QStringLiteral("PosText(%1)").arg(i));
        sizeText_[i] = new QLineEdit(frames_[1]);
        sizeText_[i]->setObjectName(QStringLiteral("SizeText(%1)").arg(i));
        position->addWidget(new QLabel(QString::fromUtf8(posLabels[i]), frames_[1]), i, 0);
        position->addWidget(posText_[i], i, 1);
        position->addWidget(new QLabel(QString::fromUtf8(sizeLabels[i]), frames_[1]), i, 2);
        position->addWidget(sizeText_[i], i, 3);
        // Leaving one of the six boxes reads all six through the same procedure. The event filter
        // adds Enter as a second way to commit.
        for (QLineEdit* box : {posText_[i], sizeText_[i]}) {
            box->installEventFilter(this);
            connect(box, &QLineEdit::editingFinished, this, [this] { Sen_ReadBoxTexts(); });
        }
    }

    frames_[2] = new QGroupBox(QStringLiteral("動作"), frames_[0]);
    definition->addWidget(frames_[2]);
    auto* events = new QHBoxLayout(frames_[2]);
    const char* const eventCaptions[] = {"無効", "動作", "表示", "非表示"};
    for (int i = 0; i < 4; ++i) {
        eventOption_[i] = new QRadioButton(QString::fromUtf8(eventCaptions[i]), frames_[2]);
        eventOption_[i]->setObjectName(QStringLiteral("EventOption(%1)").arg(i));
        events->addWidget(eventOption_[i]);
        // clicked comes from the user and not from setChecked, so Sen_SelectList can show a loaded
        // event without changing work_. The button's index is the event value stored.
        connect(eventOption_[i], &QRadioButton::clicked, this, [this, i] { work_.event = i; });
    }

    frames_[3] = new QGroupBox(QStringLiteral("対象となるパーツ"), frames_[0]);
    definition->addWidget(frames_[3]);
    auto* target = new QGridLayout(frames_[3]);
    partsOption_[0] = new QRadioButton(QStringLiteral("現在表示中パーツ"), frames_[3]);
    partsOption_[1] = new QRadioButton(QStringLiteral("指定パーツ"), frames_[3]);
    partsIndexText_ = new QLineEdit(frames_[3]);
    partsIndexText_->setObjectName(QStringLiteral("PartsIndexText"));
    partsIndexText_->installEventFilter(this);
    partsNameText_ = new QLineEdit(frames_[3]);
    partsNameText_->setObjectName(QStringLiteral("PartsNameText"));
    partsNameText_->setReadOnly(true);
    partsCommand_ = button("PartsCommand", QStringLiteral("..."));
    for (int i = 0; i < 2; ++i) {
        partsOption_[i]->setObjectName(QStringLiteral("PartsOption(%1)").arg(i));
        connect(partsOption_[i], &QRadioButton::clicked, this, [this, i] { partsOptionChosen(i); });
    }
    target->addWidget(partsOption_[0], 0, 0, 1, 3);
    target->addWidget(partsOption_[1], 1, 0);
    target->addWidget(partsIndexText_, 1, 1);
    target->addWidget(partsCommand_, 1, 2);
    target->addWidget(partsNameText_, 2, 1, 1, 2);
    connect(partsIndexText_, &QLineEdit::editingFinished, this, [this] { checkIndexBox(); });

    auto* commands = new QHBoxLayout;
    right->addLayout(commands);
    previewCommand_ = button("PreviewCommand", QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    okCommand_ = button("OKCommand", QStringLiteral("ＯＫ"));
    cancelCommand_ = button("CancelCommand", QStringLiteral("ｷｬﾝｾﾙ"));
    commands->addWidget(previewCommand_);
    commands->addWidget(okCommand_);
    commands->addWidget(cancelCommand_);

    // Typing a name shows it in the list at once; the engine gets it when the sensor is written.
    connect(nameText_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited is sent for typing but not for setText, so loading a sensor into the box does
        // not come through here.
        work_.name = text;
        // With nothing selected, item(-1) is null.
        if (QListWidgetItem* item = sensorList_->item(SelSensor))
            item->setText(text);
    });
    // itemPressed also arrives for the row that is already current, which Sen_PickFromList needs
    // in order to deselect on a second press. setCurrentRow does not send it, so selecting from
    // code does not loop back.
    connect(sensorList_, &QListWidget::itemPressed, this, [this] { Sen_PickFromList(); });
    sensorList_->installEventFilter(this);
    connect(addCommand_, &QPushButton::clicked, this, [this] { AddCommand_Click(); });
    connect(swapCommand_[0], &QPushButton::clicked, this, [this] { SwapCommand_Click(0); });
    connect(swapCommand_[1], &QPushButton::clicked, this, [this] { SwapCommand_Click(1); });
    connect(delCommand_, &QPushButton::clicked, this, [this] { DelCommand_Click(); });
    connect(previewCommand_, &QPushButton::clicked, this, [this] { PreviewCommand_Click(); });
    connect(okCommand_, &QPushButton::clicked, this, [this] { OKCommand_Click(); });
    connect(cancelCommand_, &QPushButton::clicked, this, [this] { CancelCommand_Click(); });
    connect(partsCommand_, &QPushButton::clicked, this, [this] { PartsCommand_Click(); });
}

// finished_ is still false when the window is destroyed without a close, for instance by its
// parent. After OK, Cancel or the close box the sensors are left alone and just the mode, the flag
// and the frame dialog state are reset.
SensorEditor::~SensorEditor() {
    // Going with the main window: the sensors come back as at opening, the views are not drawn.
    if (!finished_)
        restoreSensors();
    Qvi_SetSensorDefineMode(0);
    SensorEditorOpen = false;
    Lev_FrameDialog(false);
}

void SensorEditor::Form_Load() {
    SensorEditorOpen = true;
    Lev_FrameDialog(true);
    // Fixed for the life of the window: the later engine calls use part_, not CurrentLayerPart.
    part_ = CurrentLayerPart;
    Mdl_DeselectAll();
    Qvi_SetSensorDefineMode(1);
    // A negative count is taken as no sensors.
    const int32_t n = std::max<int32_t>(Qvi_GetSensorNum(part_), 0);
    sensorList_->clear();
    backup_.clear();
    // Engine number, backup_ index and list row are the same i; restoreSensors and the selection
    // code build on that.
    for (int32_t i = 0; i < n; ++i) {
        backup_.push_back(readSensor(part_, i));
        sensorList_->addItem(backup_.back().name);
    }
    liveCount_ = n;
    // Starts with nothing selected, which also disables the frames and clears the engine's
    // selected sensor.
    Sen_SelectList(-1);
    Qvb_RedrawViews();
}

// Every sensor back at its place with its values, those added since opening deleted.
void SensorEditor::restoreSensors() {
    finished_ = true;
    // Records are written back by number, so swaps and edits need no log of their own to be
    // undone.
    const int32_t n = int32_t(backup_.size());
    for (int32_t i = 0; i < n; ++i)
        writeSensor(part_, i, backup_[std::size_t(i)]);
    // The sensors behind the deleted one move down, so the number to delete stays n. With 3 at
    // opening and 5 now, number 3 is deleted twice.
    for (int32_t count = Qvi_GetSensorNum(part_); count > n; --count)
        Qvi_DelSensor(part_, n);
}

void SensorEditor::finish(bool keep) {
    // Set first, so that the closeEvent that follows from close(), and later the destructor, do
    // not take the sensors back after an OK.
    finished_ = true;
    // On keep, only the selected sensor can have edits that exist in work_ alone; the others were
    // written when the selection left them.
    if (!keep)
        restoreSensors();
    else if (SelSensor != -1)
        Sen_WriteSensor(SelSensor);
    Qvi_SetSelectSensor(-1);
    Qvi_SetSensorDefineMode(0);
    SensorEditorOpen = false;
    Qvb_ApplyUiState(UiMode::Selecting);
    Qvb_RedrawViewsMarked();
    if (keep)
        SceneModified = 1;
}

// finish must come before close(): closeEvent treats a window that is not yet finished as
// cancelled.
void SensorEditor::OKCommand_Click() {
    if (!finished_)
        finish(true);
    close();
}

void SensorEditor::CancelCommand_Click() {
    if (!finished_)
        finish(false);
    close();
}

// Escape acts as Cancel.
void SensorEditor::reject() {
    CancelCommand_Click();
}

// The close box acts as Cancel; the window goes (it deletes itself on close).
void SensorEditor::closeEvent(QCloseEvent* event) {
    // Skipped when OK or Cancel has already finished the edit and is now closing the window.
    if (!finished_)
        finish(false);
    event->accept();
}

// ---- Selection and writing ---------------------------------------------------------------------

void SensorEditor::Sen_WriteSensor(int32_t n) {
    // Callers may pass SelSensor without testing it, as -1 ends here and writes nothing.
    if (n < 0 || n >= liveCount_)
        return;
    writeSensor(part_, n, work_);
}

// Shows work_ in the boxes. setText does not send editingFinished, so the texts are not read
// straight back.
void SensorEditor::showBoxTexts() {
    for (int i = 0; i < 3; ++i) {
        posText_[i]->setText(formatNumber(component(work_.centre, i), LengthFormat));
        sizeText_[i]->setText(formatNumber(component(work_.size, i), LengthFormat));
    }
}

// Replaces work_ with what the engine holds for sel, so unsaved edits of the former sensor are
// gone unless Sen_WriteSensor ran before. A number out of range counts as -1. Deselecting leaves
// the old values in work_, so other procedures must test SelSensor to know whether work_ means
// anything.
void SensorEditor::Sen_SelectList(int32_t sel) {
    if (sel < -1 || sel >= liveCount_)
        sel = -1;
    const bool on = sel != -1;
    for (QGroupBox* frame : frames_)
        frame->setEnabled(on);
    // The delete and swap buttons stand outside the frames and have to be switched separately. The
    // settings made here are narrowed further down for the selected sensor.
    for (QWidget* w :
         std::initializer_list<QWidget*>{nameText_, partsIndexText_, partsCommand_, delCommand_,
                                         swapCommand_[0], swapCommand_[1]})
        w->setEnabled(on);
    if (!on) {
        nameText_->clear();
    } else {
        work_ = readSensor(part_, sel);
        nameText_->setText(work_.name);
        showBoxTexts();
        // An event outside 0 to 3 has no button; without the test it would index past
        // eventOption_.
        if (work_.event >= 0 && work_.event < 4)
            eventOption_[std::size_t(work_.event)]->setChecked(true);
        if (work_.target == -1) {
            partsOption_[0]->setChecked(true);
            partsIndexText_->clear();
            partsNameText_->clear();
        } else {
            partsOption_[1]->setChecked(true);
            partsIndexText_->setText(QString::number(work_.target));
            partsNameText_->setText(partName(work_.target));
        }
        const bool specified = work_.target != -1;
        partsIndexText_->setEnabled(specified);
        partsCommand_->setEnabled(specified);
        // The first sensor cannot go up, nor the last one down: of three, number 0 has only the
        // lower button, number 2 only the upper one, and a single sensor has neither.
        swapCommand_[0]->setEnabled(sel > 0);
        swapCommand_[1]->setEnabled(sel < liveCount_ - 1);
    }
    // SelSensor, the current row and the engine's selected sensor are set together here, so a
    // change of selection has to go through this procedure.
    SelSensor = sel;
    sensorList_->setCurrentRow(sel);
    Qvi_SetSelectSensor(sel);
}

void SensorEditor::Sen_PickFromList() {
    // Must precede Sen_SelectList, which reloads work_ from the engine.
    if (SelSensor != -1)
        Sen_WriteSensor(SelSensor);
    int32_t next = sensorList_->currentRow();
    // A press on the sensor already selected deselects it.
    if (next == SelSensor)
        next = -1;
    Sen_SelectList(next);
    // A sensor with a specified target has its index checked on being picked, so one that names no
    // part is reported now. The option stays checked after a deselect, hence the test of
    // SelSensor.
    if (partsOption_[1]->isChecked() && SelSensor != -1)
        checkIndexBox();
    Qvb_RedrawViews();
}

void SensorEditor::Sen_ReadBoxTexts() {
    if (SelSensor == -1)
        return;
    // Sizes have their own lower limit, LengthStep, whereas a centre may go down to -1e10.
    for (int i = 0; i < 3; ++i) {
        component(work_.centre, i) = Qvb_CheckSingleText(posText_[i], component(work_.centre, i),
                                                         -1e10f, 1e10f, LengthFormat);
        component(work_.size, i) = Qvb_CheckSingleText(sizeText_[i], component(work_.size, i),
                                                       LengthStep, 1e10f, LengthFormat);
    }
}

// Choosing the specified part does not yet change the target: it stays -1, the owning part, until
// checkIndexBox accepts an index. Going from target 5 to the shown part and back therefore ends
// with an empty box, not with 5.
void SensorEditor::partsOptionChosen(int index) {
    if (index == 0) {
        work_.target = -1;
        partsIndexText_->setEnabled(false);
        partsCommand_->setEnabled(false);
    } else {
        if (work_.target == -1) {
            partsIndexText_->clear();
            partsNameText_->clear();
        }
        partsIndexText_->setEnabled(true);
        partsCommand_->setEnabled(true);
    }
}

void SensorEditor::checkIndexBox() {
    // An empty box is no error and leaves the target as it is; this is the state just after the
    // specified part is chosen.
    if (partsIndexText_->text().trimmed().isEmpty())
        return;
    const int32_t previous = work_.target;
    const int32_t target = Qvb_CheckLongText(partsIndexText_, previous, 0, Qvi_GetLastPartsIndex());
    // An index can lie within the range and still name no part. If the target was 4 and such a 9
    // is typed, the box returns to 4 and the message names 9.
    if (Qvi_CheckPartsIndex(target) != 0) {
        // The box is put back before the message takes the focus from it, so that its leaving
        // finds nothing more to say.
        work_.target = previous;
        // -1 stands for the owning part and is shown as an empty box, not as a number.
        partsIndexText_->setText(previous == -1 ? QString() : QString::number(previous));
        partsNameText_->setText(previous == -1 ? QString() : partName(previous));
        showMessageBox(sensorIndexMessage(target), QString::fromUtf8(currentEdition().productName),
                       QV_MB_OK | QV_MB_ICONWARNING);
        return;
    }
    work_.target = target;
    partsNameText_->setText(partName(target));
}

// Enter in a box commits it and goes no further (no button takes it); the arrow keys and
// Enter in the list act as a press on its current item.
bool SensorEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == sensorList_) {
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                // With nothing selected the current row is -1, so Down goes to row 0 and Up gives
                // -2, which is ignored.
                const int row = sensorList_->currentRow() + (key->key() == Qt::Key_Up ? -1 : 1);
                if (row >= 0 && row < sensorList_->count()) {
                    sensorList_->setCurrentRow(row);
                    Sen_PickFromList();
                }
                // Eaten at the ends of the list as well, so that the list does not handle the
                // arrow key a second time.
                return true;
            }
            return false;
        }
        if (enter) {
            if (watched == partsIndexText_)
                checkIndexBox();
            else
                Sen_ReadBoxTexts();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- The buttons
// ---------------------------------------------------------------------------------

void SensorEditor::AddCommand_Click() {
    // The new sensor takes the selected one's place, or goes to the end. With four sensors and
    // number 1 selected it becomes 1 and the old one 2; with none selected it becomes 4.
    int32_t place = liveCount_;
    if (SelSensor != -1) {
        // Written while its number is still valid: the insertion moves this sensor on, and
        // selecting the new one overwrites work_.
        Sen_WriteSensor(SelSensor);
        place = SelSensor;
    }
    Vector3 low{}, high{};
    Qvi_GetPartsBoundary(part_, 2, &low);
    Qvi_GetPartsBoundary(part_, 3, &high);
    // The box starts as the bounds of the whole part: x from -2 to 6 gives centre 2 and size 8.
    Vector3 centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    Vector3 size{high.x - low.x, high.y - low.y, high.z - low.z};
    // A flat part has no extent along one axis; the minimum keeps the new box from having a zero
    // edge.
    for (int i = 0; i < 3; ++i)
        if (component(size, i) < 0.0001f)
            component(size, i) = 0.0001f;
    EngineString name(QStringLiteral("新規センサー"));
    // Event 1 and target -1 are the defaults of SensorRecord too: an action on the owning part.
    Qvi_AddSensor(part_, place, name.ref(), &centre, &size, 1, -1);
    sensorList_->insertItem(place, QStringLiteral("新規センサー"));
    // Must be raised before Sen_SelectList, which would otherwise take a sensor added at the end
    // as out of range and select nothing.
    ++liveCount_;
    Sen_SelectList(place);
    Qvb_RedrawViews();
}

void SensorEditor::DelCommand_Click() {
    if (SelSensor == -1)
        return;
    Qvi_DelSensor(part_, SelSensor);
    // takeItem hands the item over to the caller, who has to delete it.
    delete sensorList_->takeItem(SelSensor);
    // The selection stays on the same number, now the following sensor, unless the last one went.
    // Of three sensors, deleting 1 selects 1 again and deleting 2 selects 1; deleting a sole
    // sensor selects none. The tests use the count before it is lowered.
    int32_t next = SelSensor;
    if (liveCount_ == 1)
        next = -1;
    else if (SelSensor == liveCount_ - 1)
        next = SelSensor - 1;
    --liveCount_;
    Sen_SelectList(next);
    Qvb_RedrawViews();
}

void SensorEditor::SwapCommand_Click(int index) {
    if (SelSensor == -1)
        return;
    // Index 0 is the upper button, 1 the lower one.
    const int32_t other = index == 0 ? SelSensor - 1 : SelSensor + 1;
    if (other < 0 || other >= liveCount_)
        return;
    // What was typed for the sensor moves with it.
    Sen_WriteSensor(SelSensor);
    Qvi_SwapSensor(part_, SelSensor, other);
    QListWidgetItem* a = sensorList_->item(SelSensor);
    QListWidgetItem* b = sensorList_->item(other);
    // Only the texts change places; the list items stay in their rows.
    const QString text = a->text();
    a->setText(b->text());
    b->setText(text);
    // The selection follows the sensor to its new number, and work_ is read again from there.
    Sen_SelectList(other);
    Qvb_RedrawViews();
}

void SensorEditor::PreviewCommand_Click() {
    // Takes in box texts that were not committed yet. Preview writes to the engine but leaves
    // backup_ alone, so Cancel still undoes it.
    Sen_ReadBoxTexts();
    Sen_WriteSensor(SelSensor);
    Qvb_RedrawViews();
}

void SensorEditor::PartsCommand_Click() {
    // The window stays on top of others, so it is out of the way while the picker runs, and it
    // comes back whether or not a part was chosen.
    hide();
    const int32_t chosen = PartsListForm::selectPartsIndex();
    show();
    if (chosen == -1)
        return;
    // The owning part is stored as -1 and not under its index. setChecked sends no clicked, so
    // partsOptionChosen is called directly.
    if (chosen == part_) {
        partsOption_[0]->setChecked(true);
        partsOptionChosen(0);
        partsIndexText_->clear();
        partsNameText_->clear();
        return;
    }
    partsIndexText_->setText(QString::number(chosen));
    partsNameText_->setText(partName(chosen));
    // This is what puts the choice into work_.target; the lines before only fill the boxes.
    checkIndexBox();
}

// ---- The drawing areas
// ---------------------------------------------------------------------------

int32_t SensorEditor::Sen_SelectSensor(int view, float x, float y, int withKey) {
    Vector3 point{}, direction{}, origin{};
    Qvb_GetPickLine(view, x, y, point, direction, origin);
    // Handles are tried before boxes, otherwise a press on a handle of the selected box could be
    // taken as a press on a box.
    if (SelSensor != -1) {
        int32_t kind = 0, number = 0;
        if (Qvi_SelectHandle(&origin, &direction, withKey, &kind, &number) == 0) {
            handleKind_ = kind;
            handleNumber_ = number;
            return 1;
        }
    }
    int32_t hit = -1;
    const int32_t result = Qvi_SelectSensor(&origin, &direction, &hit);
    // Kind 0 makes a drag that follows move the whole box.
    handleKind_ = 0;
    if (result == 0 && hit >= 0 && hit < liveCount_) {
        // Pressing the selected box again does not reload it, so its edits in work_ stay.
        if (hit != SelSensor) {
            Sen_WriteSensor(SelSensor);
            handleKind_ = 0;
            Sen_SelectList(hit);
            Qvb_RedrawViews();
        }
        // Allows Sen_StepToNextHit to go on through the hits of this press.
        spaceArmed_ = true;
        return 0;
    }
    // A press on empty space keeps what was typed for the sensor it deselects.
    spaceArmed_ = false;
    Sen_WriteSensor(SelSensor);
    Sen_SelectList(-1);
    Qvb_RedrawViews();
    return -1;
}

// Has to run before a drag: Sen_MoveSensor works from this copy at every step, not from the last
// result, so the steps do not add up. With nothing selected the old copy is left.
int32_t SensorEditor::Sen_GetSensorOffset() {
    if (SelSensor != -1) {
        dragCentre_ = work_.centre;
        dragSize_ = work_.size;
    }
    return SelSensor;
}

void SensorEditor::Sen_ReadHandleFrame() {
    // Cleared first, so that no axes or factors of an earlier box remain if the call fills nothing
    // in.
    handleLow_ = handleHigh_ = {};
    handleAxes_ = {};
    Qvi_GetHandleInfo(&handleLow_, &handleHigh_, &handleAxes_[0], &handleAxes_[1], &handleAxes_[2]);
}

void SensorEditor::Sen_MoveSensor(int view, int, float x, float y, float, float, float xBeforeDrag,
                                  float yBeforeDrag) {
    if (SelSensor == -1)
        return;
    spaceArmed_ = false;
    const bool snap = (Qvi_GetGridMode() & GRID_SNAP) != 0;
    Vector3 pointC{}, directionC{}, originC{};
    Vector3 pointP{}, directionP{}, originP{};
    // Two pick lines are needed, for the present point and for the point where the drag began; the
    // move is the difference between them.
    Qvb_GetPickLine(view, x, y, pointC, directionC, originC);
    Qvb_GetPickLine(view, xBeforeDrag, yBeforeDrag, pointP, directionP, originP);
    Vector3 centre = dragCentre_, size = dragSize_;
    // Moves the whole box in the plane through its centre that is perpendicular to the normal axis
    // of the view.
    if (handleKind_ == 0 || handleKind_ == 3) {
        const int normal = moveNormalAxis(view);
        Vector3 through = dragCentre_;
        // In view 3 the pick line can start beyond the centre and lead away from it: starting at 5
        // and rising, it never reaches a centre at 3. The plane is then laid through a boundary
        // point of the box instead.
        if (view == 3) {
            const float d = component(directionP, normal);
            const float eye = component(originP, normal), c = component(dragCentre_, normal);
            if (d > 0 && eye > c)
                Qvi_GetSensorBoundary(part_, SelSensor, 1, &through);
            else if (d < 0 && eye < c)
                Qvi_GetSensorBoundary(part_, SelSensor, 0, &through);
        }
        Vector3 a{}, b{};
        if (Qvi_LinePlaneIntersect(&originP, &directionP, &through, normal, &a) != 0 ||
            Qvi_LinePlaneIntersect(&originC, &directionC, &through, normal, &b) != 0)
            return;
        // Adding the difference keeps the box from jumping to the pointer: centre 10 with a at 4
        // and b at 7 gives 13. The next line holds the coordinate along the normal exactly at its
        // starting value.
        centre = {dragCentre_.x + b.x - a.x, dragCentre_.y + b.y - a.y, dragCentre_.z + b.z - a.z};
        component(centre, normal) = component(dragCentre_, normal);
        if (snap)
            Qvb_SnapToGrid(2, int16_t(normal), centre);
    } else if (handleKind_ == 1) {
        // Stays 0 without grid snapping.
        float step = 0;
        if (snap)
            Qvi_GetGridInterval(&step);
        // The handle number is an axis counted from 1, with a sign: -2 gives axis index 1. A 0
        // would give -1 and is turned away.
        const int axis = std::abs(handleNumber_) - 1;
        if (axis < 0 || axis > 2)
            return;
        // The point on the handle's axis, taken through the starting centre, that the pick line
        // leads to; the new box is worked out from it.
        Vector3 q{};
        if (Qvi_LineLineIntersect(&originC, &directionC, &dragCentre_,
                                  &handleAxes_[std::size_t(axis)], &q) != 0)
            return;
        Qvi_RelocateBySize(&dragCentre_, &dragSize_, &handleAxes_[std::size_t(axis)], &handleLow_,
                           &handleHigh_, handleNumber_, &q, step, &centre, &size);
    } else {
        return;
    }
    work_.centre = centre;
    work_.size = size;
    // Written at every step of the drag, so the redraw shows the box as it now is.
    Sen_WriteSensor(SelSensor);
    showBoxTexts();
    Qvb_RedrawViewGroup(view);
}

void SensorEditor::Sen_AdjustSensor(int, float dx, float dy, float dz, float sx, float sy,
                                    float sz) {
    if (SelSensor == -1)
        return;
    // Works from the present box, so repeated calls add up, unlike a drag. Neutral values are 0
    // for the offsets and 1 for the factors; dx 0.5 and sx 1.5 turn centre 4 and size 2 into 4.5
    // and 3.
    work_.centre = {work_.centre.x + dx, work_.centre.y + dy, work_.centre.z + dz};
    work_.size = {work_.size.x * sx, work_.size.y * sy, work_.size.z * sz};
    Sen_WriteSensor(SelSensor);
    showBoxTexts();
    Qvb_RedrawViewGroup(5);
}

void SensorEditor::Sen_StepToNextHit() {
    // Armed by a press that hits a box; a drag or a press on empty space disarms it.
    if (!spaceArmed_)
        return;
    // The call fills in all of these, but only the sensor number is used.
    int32_t sensor = -1, model = -1, shape = -1, mesh = 0, face = 0, corner = 0;
    float distance = 0;
    if (Qvi_NextSelection(&sensor, &model, &shape, &mesh, &face, &corner, &distance) != 0 ||
        sensor < 0 || sensor >= liveCount_)
        return;
    if (sensor != SelSensor)
        Sen_WriteSensor(SelSensor);
    Sen_SelectList(sensor);
    // Renews the starting box and the handle frame, so that a drag from here does not work with
    // those of the former sensor.
    Sen_GetSensorOffset();
    Sen_ReadHandleFrame();
    Qvb_RedrawViews();
}

// ---- The opener
// -----------------------------------------------------------------------------------

void SensorDefineForm() {
    SensorEditor::openEditor();
}
