/*
 * Edits one colour through the shared WorkColor, which boxes, sliders and the sample all follow.
 * Three entry points at the end build the dialog, load WorkColor, take WorkColorBackup, run it
 * modally and store the result only when okFlag is set. Inside, ColorPos names the entry being
 * edited; Preview and Update write it to the engine early, and ColorPreviewed records whether
 * reset or cancel must put the backup back. Module functions and list appends reach the dialog
 * through openEditor, which lives from its constructor to its destructor.
 */
#include "colormainform.h"

#include "colormodule.h"
#include "colorsample.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "files/folderdialogs.h"
#include "parts/levwindowform.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Flag values of the Windows message box, combined by bitwise or.
constexpr int32_t kExclamation = 0x30;
constexpr int32_t kYesNo = 4;

// Set at the end of the constructor and cleared by the destructor. It is null while no editor
// exists, so users of current() test it first.
Col_MainForm* openEditor = nullptr;

// Numbers as the boxes show them: whole numbers, and the refractive index with four decimals.
QString whole(double v) {
    return QString::number(std::lround(v));
}
// Gives the same form as the preset texts of the refractive index, so 1.3 reads 1.3000 from either
// source.
QString fourDecimals(double v) {
    return QString::number(v, 'f', 4);
}

bool shapeSelected() {
    return SelectionState.model >= 0 && SelectionState.shape >= 0;
}

// Indexed like valueText and valueSlider. The constructor's layout loop stops at 9, so the last
// label is not used there.
const char* const kValueLabels[11] = {
    "赤",           "緑",          "青",          "環境光　　：", "反射の強さ：", "ハイライト：",
    "発　光　　：", "不透明度 ：", "反射率   ：", "屈折率   ：",  "不透明度 ："};

// The second button is the default, so pressing Enter at once answers No and the edits are not
// stored.
bool askUpdate() {
    return showMessageBox(QStringLiteral("表示中の色は編集されています。更新しますか？"),
                          QStringLiteral("色の設定"),
                          kYesNo | kExclamation | kDefaultButton2) == QV_IDYES;
}

} // namespace

Col_MainForm* Col_MainForm::current() {
    return openEditor;
}

// Builds every widget first and connects the later signals afterwards, so that filling the
// controls here does not run their handlers. No colour is loaded yet: openSample does that, and
// the entry points then hide the rows and buttons they do not need.
Col_MainForm::Col_MainForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Col_MainForm"));
    setWindowTitle(QStringLiteral("色編集"));
    setModal(true);
    auto* grid = new QGridLayout;

    colorName = new QComboBox(this);
    colorName->setObjectName(QStringLiteral("ColorName"));
    colorName->setEditable(true);
    // Typed text must not become a new item, since item positions have to match ColorList.
    // Renaming goes through renameEntry instead.
    colorName->setInsertPolicy(QComboBox::NoInsert);
    colorNameText = new QLineEdit(this);
    colorNameText->setObjectName(QStringLiteral("ColorNameText"));
    refCmd = new QPushButton(QStringLiteral("ﾊﾟﾚｯﾄ"), this);
    refCmd->setObjectName(QStringLiteral("RefCmd"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(colorName, 1);
    nameRow->addWidget(colorNameText, 1);
    nameRow->addWidget(refCmd);
    grid->addLayout(nameRow, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("ｵﾌﾞｼﾞｪｸﾄの色："), this), 1, 0, 1, 3);

    // One number n ties together a box, its slider and the field that apply(n) writes: 0 to 2 are
    // red, green and blue, 3 ambient, 4 specular, 5 highlight, 6 emission, 7 and 10 opacity, 8
    // reflectance, 9 the refractive index.
    for (int n = 0; n < 11; ++n) {
        valueText[n] = new QLineEdit(this);
        valueText[n]->setObjectName(QStringLiteral("ValueText(%1)").arg(n));
        valueText[n]->setAlignment(Qt::AlignRight);
        valueText[n]->setMaximumWidth(70);
        valueSlider[n] = new QSlider(Qt::Horizontal, this);
        valueSlider[n]->setObjectName(QStringLiteral("ValueSlider(%1)").arg(n));
        valueSlider[n]->setRange(0, n < 3 ? 255 : 100);
        connect(valueText[n], &QLineEdit::editingFinished, this, [this, n] { valueCommitted(n); });
        connect(valueText[n], &QLineEdit::textEdited, this, [this] { okCmd->setDefault(false); });
        // valueChanged also fires when code moves the slider, which is why sliderMoved checks
        // filling_ and ControlEventsOn.
        connect(valueSlider[n], &QSlider::valueChanged, this,
                [this, n](int v) { sliderMoved(n, v); });
    }
    // Rows of the dialog: the object colour, the strengths, then the two type frames.
    // The normal frame holds the opacity (row 10) and the refractive index (row 11), the mirror
    // frame below its option the reflectance (row 14).
    const int rows[] = {2, 3, 4, 5, 6, 7, 8, 10, 14, 11, -1};
    for (int n = 0; n < 10; ++n) {
        valueLabel[n] = new QLabel(QString::fromUtf8(kValueLabels[n]), this);
        grid->addWidget(valueLabel[n], rows[n], 0);
        if (n == 9) {
            // The refractive index has no slider of its own.
            grid->addWidget(valueText[n], rows[n], 2);
            valueSlider[n]->hide();
            continue;
        }
        grid->addWidget(valueSlider[n], rows[n], 1);
        grid->addWidget(valueText[n], rows[n], 2);
        if (n >= 3)
            grid->addWidget(new QLabel(QStringLiteral("%"), this), rows[n], 3);
    }
    // Pair 10 gets no place in the grid. As a child of the dialog it would otherwise appear in the
    // top left corner.
    valueText[10]->hide();
    valueSlider[10]->hide();
    valueText[9]->setText(QStringLiteral("1.0000"));
    valueText[9]->setReadOnly(true);

    typeOption[0] = new QRadioButton(QStringLiteral("通常"), this);
    typeOption[1] =
        new QRadioButton(QStringLiteral("鏡面体(レイトレース時のみ有効となります)"), this);
    for (int i = 0; i < 2; ++i) {
        typeOption[i]->setObjectName(QStringLiteral("TypeOption(%1)").arg(i));
        // clicked comes from the user only, not from setChecked, so Col_FillEditor can set the
        // type without running this handler.
        connect(typeOption[i], &QRadioButton::clicked, this, [this, i] {
            TypeOption_Click(i);
            Col_SetSampleColor();
            Col_DrawSample();
        });
    }
    grid->addWidget(typeOption[0], 9, 0, 1, 4);
    refractCombo = new QComboBox(this);
    refractCombo->setObjectName(QStringLiteral("RefractCombo"));
    refractCombo->addItems({QStringLiteral("真空"), QStringLiteral("空気"), QStringLiteral("水"),
                            QStringLiteral("その他")});
    grid->addWidget(refractCombo, 11, 1);
    grid->addWidget(typeOption[1], 13, 0, 1, 4);

    checkerModeCheck = new QCheckBox(QStringLiteral("ﾁｪｯｶｰ"), this);
    checkerModeCheck->setObjectName(QStringLiteral("CheckerModeCheck"));
    previewPicture = new QWidget(this);
    previewPicture->setObjectName(QStringLiteral("PreviewPicture"));
    previewPicture->setFixedSize(64, 64);
    savePict = new QLabel(this);
    savePict->setObjectName(QStringLiteral("SavePict"));
    savePict->hide();
    grid->addWidget(previewPicture, 2, 4, 3, 1, Qt::AlignCenter);
    grid->addWidget(checkerModeCheck, 5, 4);

    fileRows = new QWidget(this);
    auto* fileGrid = new QGridLayout(fileRows);
    fileGrid->setContentsMargins(0, 0, 0, 0);
    saveFileName = new QLineEdit(fileRows);
    saveFileName->setObjectName(QStringLiteral("SaveFileName"));
    saveFilePath = new QLineEdit(fileRows);
    saveFilePath->setObjectName(QStringLiteral("SaveFilePath"));
    pathRefCmd = new QPushButton(QStringLiteral("ﾊﾟｽ参照"), fileRows);
    pathRefCmd->setObjectName(QStringLiteral("PathRefCmd"));
    fileGrid->addWidget(new QLabel(QStringLiteral("色ﾌｧｲﾙ名："), fileRows), 0, 0);
    fileGrid->addWidget(saveFileName, 0, 1);
    fileGrid->addWidget(pathRefCmd, 0, 2);
    fileGrid->addWidget(new QLabel(QStringLiteral("保存パス："), fileRows), 1, 0);
    fileGrid->addWidget(saveFilePath, 1, 1, 1, 2);
    grid->addWidget(fileRows, 15, 0, 1, 5);

    auto* buttons = new QVBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = commandButton(this, name, caption);
        buttons->addWidget(b);
    };
    button(okCmd, "OKCmd", "ＯＫ");
    button(cancelCmd, "CancelCmd", "ｷｬﾝｾﾙ");
    button(resetCmd, "ResetCmd", "元に戻す");
    button(previewCmd, "PreviewCmd", "ﾌﾟﾚﾋﾞｭｰ");
    button(updateCmd, "UpdateCmd", "更新");
    button(newCmd, "NewCmd", "新規");
    button(deleteCmd, "DeleteCmd", "削除");
    button(editCmd, "EditCmd", "<<編集");
    okCmd->setDefault(true);
    buttons->addStretch();
    indexLabel = new QLabel(QStringLiteral("Index="), this);
    indexLabel->setObjectName(QStringLiteral("IndexLabel"));
    // The width toggle and the index lie beyond the dialog's right edge, out of the user's
    // sight, whichever width the dialog has.
    editCmd->setVisible(false);
    indexLabel->setVisible(false);
    buttons->addWidget(indexLabel);

    auto* outer = new QHBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);

    connect(okCmd, &QPushButton::clicked, this, &Col_MainForm::accept);
    connect(cancelCmd, &QPushButton::clicked, this, &Col_MainForm::reject);
    connect(resetCmd, &QPushButton::clicked, this, &Col_MainForm::resetButton);
    connect(previewCmd, &QPushButton::clicked, this, &Col_MainForm::preview);
    connect(updateCmd, &QPushButton::clicked, this, [this] { updateColour(true); });
    connect(newCmd, &QPushButton::clicked, this, &Col_MainForm::newColor);
    connect(deleteCmd, &QPushButton::clicked, this, &Col_MainForm::deleteColor);
    connect(refCmd, &QPushButton::clicked, this, &Col_MainForm::chooseObjectColor);
    // The toggle changes only the shared EditorWide and its own caption; the layout stays as it
    // is.
    connect(editCmd, &QPushButton::clicked, this, [this] {
        EditorWide = !EditorWide;
        editCmd->setText(EditorWide ? QStringLiteral("編集<<") : QStringLiteral("編集>>"));
    });
    connect(checkerModeCheck, &QCheckBox::toggled, this, [this](bool on) {
        // toggled also fires for setChecked, so filling_ keeps openSample from writing the mode it
        // has just read back to the engine.
        if (filling_)
            return;
        Qvi_SetCheckerMode(on ? 1 : 0);
        Col_DrawSample();
    });
    // The first three items carry fixed indices and lock the box; the fourth unlocks it and keeps
    // the number shown. Choosing the third, for example, puts 1.3000 in the box and 1.3 in
    // WorkColor. While the editor is being filled, WorkColor is left alone because it is the
    // source of the values.
    connect(refractCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        static const char* const presets[] = {"1.0000", "1.0003", "1.3000"};
        if (i < 0)
            return;
        valueText[9]->setReadOnly(i < 3);
        if (i < 3)
            valueText[9]->setText(QString::fromLatin1(presets[i]));
        if (filling_)
            return;
        WorkColor.refractiveIndex = valueText[9]->text().toFloat();
        Col_SetSampleColor();
        Col_DrawSample();
    });
    // activated reports the user's choice only, so the setCurrentIndex calls in chooseEntry and
    // openSample do not come back here.
    connect(colorName, &QComboBox::activated, this, [this](int i) { chooseEntry(i); });
    connect(colorName->lineEdit(), &QLineEdit::textEdited, this, [this] { nameEdited_ = true; });
    // editingFinished also comes when the box merely loses the focus. The flag limits renaming to
    // text that was really typed.
    connect(colorName->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (nameEdited_)
            renameEntry();
    });
    for (QLineEdit* box : {colorNameText, saveFileName, saveFilePath})
        connect(box, &QLineEdit::textEdited, this, [this] { resetCmd->setEnabled(true); });
    connect(saveFileName, &QLineEdit::editingFinished, this,
            [this] { saveFileName->setText(Col_ColorFileName(saveFileName->text())); });
    connect(pathRefCmd, &QPushButton::clicked, this, [this] {
        QString folder = saveFilePath->text();
        if (DirSelectForm::GetSaveDir(this, folder, 0) != 1 || folder.isEmpty())
            return;
        // The path needs its closing slash because OpenFilePalette joins path and file name with
        // nothing between them.
        if (!folder.endsWith(u'/'))
            folder += u'/';
        saveFilePath->setText(folder);
    });
    // From here current() finds this editor. ColorNameList stays null until prepare has filled the
    // name list, and Lev_FrameDialog(true) is matched by the false in finishClose.
    openEditor = this;
    ColorNameList = nullptr;
    Lev_FrameDialog(true);
}

// Runs after the entry point has read okFlag and the texts, since the form is a local there. The
// openEditor test leaves a pointer to another editor untouched.
Col_MainForm::~Col_MainForm() {
    finishClose();
    if (openEditor == this)
        openEditor = nullptr;
}

// The new name must already be counted in ColorCount, because chooseEntry ignores a position at or
// beyond it.
void Col_MainForm::appendName(const QString& name) {
    colorName->addItem(name);
    chooseEntry(colorName->count() - 1);
}

// ColorPos can be -1 or stale when the list is empty, so whatever touches the current entry asks
// this first.
bool Col_MainForm::hasEntry() const {
    return ColorPos >= 0 && ColorPos < ColorCount;
}

int16_t Col_MainForm::entryIndex() const {
    return hasEntry() ? ColorList[ColorPos].index : int16_t(-1);
}

// Brings the dialog from the constructed state to one that shows a colour: flags cleared, list
// loaded if empty, sample begun, names filled, entry chosen. The sample must begin before
// chooseEntry, which draws it. ControlEventsOn stays off until the values are in.
void Col_MainForm::openSample() {
    ColorEdited = false;
    AskBeforeApply = 0;
    ControlEventsOn = false;
    if (ColorCount == 0)
        Col_LoadColorList();
    sample_.begin(previewPicture, this);
    filling_ = true;
    checkerModeCheck->setChecked(Qvi_GetCheckerMode() == 1);
    filling_ = false;
    ColorPreviewed = false;
    colorName->clear();
    for (int32_t i = 0; i < ColorCount; ++i)
        colorName->addItem(ColorList[i].name);
    // A scene without colours opens with an empty list and the working colour as it is.
    if (ColorCount > 0) {
        // A target that is not in the list, such as the negative index meaning all colours, gives
        // a negative position and falls back to the first entry.
        const int32_t at = std::max(0, Col_ListPositionOf(TargetColor));
        colorName->setCurrentIndex(at);
        chooseEntry(at);
    } else {
        Col_FillEditor();
    }
    ControlEventsOn = true;
    sample_.activate();
    const bool none = ColorCount == 0;
    for (QPushButton* b : {previewCmd, updateCmd, deleteCmd})
        b->setEnabled(!none);
    // Update and reset have nothing to act on until a value changes; the handlers enable them
    // then.
    updateCmd->setEnabled(false);
    resetCmd->setEnabled(false);
}

// Keeps what Col_Reset puts back into the three text boxes. Call it after the entry point has set
// them and before exec, or a reset would bring back older texts.
void Col_MainForm::rememberTexts() {
    openName_ = colorNameText->text();
    openFileName_ = saveFileName->text();
    openPath_ = saveFilePath->text();
}

void Col_MainForm::setSlider(int n, int value) {
    valueSlider[n]->setValue(value);
}

void Col_MainForm::Col_FillEditor() {
    const ColorRecord& c = WorkColor;
    filling_ = true;
    ControlEventsOn = false;
    for (int i = 0; i < 3; ++i) {
        valueText[i]->setText(whole(c.object[i] * 255));
        setSlider(i, int(std::lround(c.object[i] * 255)));
    }
    // Ambient, specular and emission are three components each but have one box, so
    // Col_MaxComponent reduces them to a single percentage. recomputeDerived goes the other way,
    // from the object colour and that percentage.
    const double values[] = {Col_MaxComponent(c.ambient) * 100.0,
                             Col_MaxComponent(c.specular) * 100.0,
                             c.highlight * 100.0,
                             Col_MaxComponent(c.emission) * 100.0,
                             c.opacity * 100.0,
                             c.reflectance * 100.0};
    const int boxes[] = {3, 4, 5, 6, 7, 8};
    for (int k = 0; k < 6; ++k) {
        valueText[boxes[k]]->setText(whole(values[k]));
        setSlider(boxes[k], int(std::lround(values[k])));
    }
    valueText[9]->setText(fourDecimals(c.refractiveIndex));
    // Exact comparison works because the preset texts convert to these same float values. Another
    // index, such as 1.5, selects the free item, whose handler leaves the text alone.
    int preset = 3;
    if (c.refractiveIndex == 1.0f)
        preset = 0;
    else if (c.refractiveIndex == 1.0003f)
        preset = 1;
    else if (c.refractiveIndex == 1.3f)
        preset = 2;
    refractCombo->setCurrentIndex(preset);
    // Set here as well because the combo box sends no signal when its index stays the same.
    valueText[9]->setReadOnly(preset < 3);
    TypeOption_Click(c.type == 1 ? 1 : 0);
    Col_SetSampleColor();
    filling_ = false;
    ControlEventsOn = true;
    indexLabel->setText(QStringLiteral("Index=") + QString::number(entryIndex()));
}

// Besides the buttons it writes WorkColor.type, so calling it changes the colour. A mirror uses
// the reflectance, a normal colour the opacity and the refractive index; the controls of the other
// type are disabled but keep their values.
void Col_MainForm::TypeOption_Click(int index) {
    typeOption[0]->setChecked(index == 0);
    typeOption[1]->setChecked(index != 0);
    const bool mirror = index != 0;
    WorkColor.type = mirror ? 1 : 0;
    for (QWidget* w : {static_cast<QWidget*>(valueLabel[8]), static_cast<QWidget*>(valueText[8]),
                       static_cast<QWidget*>(valueSlider[8])})
        w->setEnabled(mirror);
    for (QWidget* w : {static_cast<QWidget*>(valueLabel[7]), static_cast<QWidget*>(valueText[7]),
                       static_cast<QWidget*>(valueSlider[7]), static_cast<QWidget*>(valueLabel[9]),
                       static_cast<QWidget*>(valueText[9]), static_cast<QWidget*>(refractCombo)})
        w->setEnabled(!mirror);
}

// Ambient, specular and emission are kept as scaled copies of the object colour, so they must be
// rebuilt whenever that changes. The percentages come from the text boxes, which therefore have to
// be filled before this is called; text that is no number counts as 0.
void Col_MainForm::recomputeDerived() {
    Col_ScaleObjectColor(WorkColor.object, valueText[3]->text().toFloat() / 100, WorkColor.ambient);
    Col_ScaleObjectColor(WorkColor.object, valueText[4]->text().toFloat() / 100,
                         WorkColor.specular);
    Col_ScaleObjectColor(WorkColor.object, valueText[6]->text().toFloat() / 100,
                         WorkColor.emission);
}

// Takes the value in the units of its box and stores it in the engine's: 128 for red becomes 128 /
// 255, about 0.502, and 40 percent becomes 0.4. The refractive index goes in unscaled. Callers
// have already limited the range.
void Col_MainForm::apply(int n, double value) {
    ColorRecord& c = WorkColor;
    switch (n) {
    case 0:
    case 1:
    case 2:
        c.object[n] = float(value / 255);
        // The three strengths depend on the object colour and would otherwise keep the old hue.
        recomputeDerived();
        break;
    case 3:
        Col_ScaleObjectColor(c.object, float(value / 100), c.ambient);
        break;
    case 4:
        Col_ScaleObjectColor(c.object, float(value / 100), c.specular);
        break;
    case 5:
        c.highlight = float(value / 100);
        break;
    case 6:
        Col_ScaleObjectColor(c.object, float(value / 100), c.emission);
        break;
    case 7:
    case 10:
        c.opacity = float(value / 100);
        break;
    case 8:
        c.reflectance = float(value / 100);
        break;
    case 9:
        c.refractiveIndex = float(value);
        break;
    default:
        break;
    }
    Col_SetSampleColor();
    Col_DrawSample();
}

// Handles a finished text entry. The limited value goes to the box, the slider and WorkColor, so
// 300 for red becomes 255, and text that is no number becomes 0.
void Col_MainForm::valueCommitted(int n) {
    if (filling_)
        return;
    updateCmd->setEnabled(hasEntry());
    resetCmd->setEnabled(true);
    ColorEdited = true;
    bool numeric = false;
    double value = valueText[n]->text().trimmed().toDouble(&numeric);
    if (!std::isfinite(value))
        numeric = false;
    if (n == 9) {
        // A text that is no number keeps the index the colour has.
        value = numeric ? std::max(0.0, value) : double(WorkColor.refractiveIndex);
        valueText[9]->setText(fourDecimals(value));
        apply(9, value);
        return;
    }
    const double maximum = n < 3 ? 255 : 100;
    value = numeric ? std::clamp(value, 0.0, maximum) : 0.0;
    valueText[n]->setText(whole(value));
    // Moving the slider runs sliderMoved, which applies the rounded number. The apply that follows
    // stores the exact one: 33.4 for the highlight shows as 33 but is kept as 0.334.
    setSlider(n, int(std::lround(value)));
    apply(n, value);
}

// Works for the user's moves and for setSlider calls outside a fill. The slider's own range
// already limits the value, so no upper bound is needed.
void Col_MainForm::sliderMoved(int n, int value) {
    if (filling_ || !ControlEventsOn)
        return;
    valueText[n]->setText(whole(std::max(0, value)));
    updateCmd->setEnabled(hasEntry());
    resetCmd->setEnabled(true);
    ColorEdited = true;
    apply(n, std::max(0, value));
}

void Col_MainForm::chooseObjectColor() {
    const QColor initial(valueText[0]->text().toInt(), valueText[1]->text().toInt(),
                         valueText[2]->text().toInt());
    const QColor chosen = QColorDialog::getColor(initial, this);
    // A cancelled colour dialog returns an invalid colour; nothing has been changed by then.
    if (!chosen.isValid())
        return;
    const int rgb[] = {chosen.red(), chosen.green(), chosen.blue()};
    for (int i = 0; i < 3; ++i) {
        valueText[i]->setText(QString::number(rgb[i]));
        // Written directly because a slider already at this value sends no signal. A slider that
        // does move runs apply while the colour is still partly old, so the strengths are rebuilt
        // once more after the loop.
        WorkColor.object[i] = float(rgb[i]) / 255;
        setSlider(i, rgb[i]);
    }
    recomputeDerived();
    Col_SetSampleColor();
    Col_DrawSample();
    resetCmd->setEnabled(true);
}

void Col_MainForm::Col_DrawSample() {
    sample_.draw();
}

// The sample is drawn again after the dialog's own painting, so that it stays visible after the
// window was covered.
void Col_MainForm::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    sample_.draw();
}

// Makes another entry current. The order matters: the question, the update and Col_Reset all act
// on the entry at ColorPos, so they must come before it moves. Then the new colour is read into
// WorkColor and becomes the backup. A position outside the list is ignored.
void Col_MainForm::chooseEntry(int position, bool afterRename) {
    if (position < 0 || position >= ColorCount)
        return;
    if (ColorEdited && !closingAfterOk_ && !afterRename) {
        if (askUpdate())
            updateColour(false);
        ColorEdited = false;
    }
    // Withdraws a preview of the old entry from the engine. After an accepted update
    // ColorPreviewed is false, so the stored colour survives this.
    Col_Reset();
    ColorPos = position;
    EngineString name;
    Qvi_GetColor(ColorList[position].index, &WorkColor, name.ref());
    WorkColorBackup = WorkColor;
    if (colorName->currentIndex() != position)
        colorName->setCurrentIndex(position);
    Col_FillEditor();
    Col_DrawSample();
}

void Col_MainForm::renameEntry() {
    // Cleared first, since the message box below takes the focus and may cause editingFinished
    // again.
    nameEdited_ = false;
    if (!hasEntry())
        return;
    const QString text = colorName->currentText();
    if (text.isEmpty()) {
        showMessageBox(QStringLiteral("色の名称は省略できません。"), QStringLiteral("色名の変更"),
                       kExclamation);
        colorName->setEditText(ColorList[ColorPos].name);
        return;
    }
    ColorList[ColorPos].name = text;
    EngineString name(text);
    // The engine call takes colour and name together, so the working values go in along with the
    // new name.
    Qvi_SetColor(ColorList[ColorPos].index, &WorkColor, name.ref());
    colorName->setItemText(ColorPos, text);
    chooseEntry(ColorPos, true);
}

// Shows the working colour in the scene by writing it to the engine. ColorPreviewed makes
// Col_Reset and cancel write the backup back, so the scene is not marked as modified.
void Col_MainForm::preview() {
    if (!hasEntry())
        return;
    if (SelectionState.parts >= 0)
        resetCmd->setEnabled(false);
    EngineString name(ColorList[ColorPos].name);
    Qvi_SetColor(entryIndex(), &WorkColor, name.ref());
    ColorPreviewed = true;
    Qvb_RedrawViews();
}

// Stores the working colour for good and makes it the engine's current colour. Clearing
// ColorPreviewed is what keeps a later cancel from undoing it. The strengths are rebuilt first
// from the boxes.
void Col_MainForm::updateColour(bool fromButton) {
    if (!hasEntry())
        return;
    recomputeDerived();
    EngineString name(ColorList[ColorPos].name);
    Qvi_SetColor(entryIndex(), &WorkColor, name.ref());
    Qvb_RedrawViews();
    Qvi_SetCurrentColor(entryIndex());
    ColorEdited = false;
    ColorPreviewed = false;
    updateCmd->setEnabled(false);
    SceneModified = 1;
    if (fromButton) {
        Qvb_RedrawViews();
        resetCmd->setEnabled(false);
    }
}

// Returns to the backup in WorkColor, the controls and the texts. The engine is written only after
// a preview, as otherwise it still holds its own colour. The drawing areas are not redrawn here;
// resetButton does that.
void Col_MainForm::Col_Reset() {
    WorkColor = WorkColorBackup;
    if (ColorPreviewed && hasEntry()) {
        EngineString name(ColorList[ColorPos].name);
        Qvi_SetColor(entryIndex(), &WorkColor, name.ref());
    }
    ColorPreviewed = false;
    Col_FillEditor();
    colorNameText->setText(openName_);
    saveFileName->setText(openFileName_);
    saveFilePath->setText(openPath_);
    Col_DrawSample();
    updateCmd->setEnabled(false);
    resetCmd->setEnabled(false);
}

void Col_MainForm::resetButton() {
    Col_Reset();
    Qvb_RedrawViews();
}

void Col_MainForm::newColor() {
    // An enabled update button means an edit is pending. It is settled here and ColorEdited
    // cleared, so that chooseEntry does not ask again when the new name is appended.
    if (updateCmd->isEnabled() && askUpdate())
        updateColour(false);
    updateCmd->setEnabled(false);
    ColorEdited = false;
    Col_NewForm form(this);
    form.exec();
    updateCmd->setEnabled(false);
    resetCmd->setEnabled(false);
    deleteCmd->setEnabled(ColorCount > 1);
    previewCmd->setEnabled(ColorCount > 0);
}

void Col_MainForm::deleteColor() {
    if (!hasEntry())
        return;
    if (showMessageBox(QStringLiteral("この色を削除します。よろしいですか。"),
                       QStringLiteral("色の削除"),
                       kYesNo | kExclamation | kDefaultButton2) != QV_IDYES)
        return;
    // A colour still in use is kept; the test comes before the engine or the list is touched.
    if (Qvi_GetColorUsedNum(entryIndex()) > 0) {
        showMessageBox(QStringLiteral("この色は使用中なので削除できません。"),
                       QStringLiteral("確認"), kExclamation);
        return;
    }
    Qvi_DelColor(entryIndex());
    const int at = ColorPos;
    colorName->removeItem(at);
    ColorList.erase(ColorList.begin() + at);
    // Erasing shortens the vector, so an empty entry at the end keeps its size; only ColorCount
    // says how many entries are in use.
    ColorList.emplace_back();
    --ColorCount;
    SceneModified = 1;
    // ColorPos now points at the following entry. With these flags left on, chooseEntry could ask
    // about the deleted colour or write its backup over that neighbour.
    ColorPreviewed = false;
    ColorEdited = false;
    // Stays at the same position unless the last entry went: deleting position 2 of 3 leaves two
    // entries and selects 1. An emptied list gives -1, which hasEntry refuses.
    ColorPos = std::min(at, ColorCount - 1);
    if (ColorCount > 0)
        chooseEntry(ColorPos);
    deleteCmd->setEnabled(ColorCount > 1);
}

// Closes with success but does not store the colour; the entry point does that after exec, guided
// by okFlag.
void Col_MainForm::accept() {
    okFlag = true;
    if (fileMode && !saveFileName->text().isEmpty()) {
        // The sample picture for the colour file is taken while the dialog is still shown, before
        // hide. OpenFilePalette passes it on when writing.
        sample_.draw();
        savedSample = Col_SamplePicture(previewPicture);
        savePict->setPixmap(QPixmap::fromImage(savedSample));
        saveFileName->setText(Col_ColorFileName(saveFileName->text()));
    }
    closingAfterOk_ = true;
    hide();
    // A selected shape is tested first, because a part can be selected along with it and the undo
    // should then concern the shape.
    if (shapeSelected())
        UndoKind = UndoEdit::ShapeColour;
    else if (SelectionState.parts >= 0)
        UndoKind = UndoEdit::PartColour;
    Qvb_ApplyUiState(InteractionMode);
    Qvb_RedrawViewsMarked();
    done(QDialog::Accepted);
}

// Undoes a preview in the engine before the views are redrawn, so that they show the old colour.
// Updates already made stay, as updateColour clears ColorPreviewed.
void Col_MainForm::cancel() {
    if (ColorPreviewed && hasEntry()) {
        EngineString name(ColorList[ColorPos].name);
        Qvi_SetColor(entryIndex(), &WorkColorBackup, name.ref());
    }
    ColorPreviewed = false;
    hide();
    Qvb_RedrawViewsMarked();
    okFlag = false;
}

void Col_MainForm::reject() {
    cancel();
    QDialog::reject();
}

void Col_MainForm::closeEvent(QCloseEvent* event) {
    // The close box takes the same way as the cancel button, so a preview is withdrawn here too.
    event->ignore();
    reject();
}

// Undoes what opening set up: the sample and the hierarchy window's step down. closed_ keeps the
// Lev_FrameDialog calls paired if it is called more than once. Walking and playback keep their
// mode; otherwise the mode follows the selection, shape before part.
void Col_MainForm::finishClose() {
    if (closed_)
        return;
    closed_ = true;
    if (InteractionMode != UiMode::Walking && InteractionMode != UiMode::Playback)
        Qvb_ApplyUiState(shapeSelected()             ? UiMode::ShapeSelected
                         : SelectionState.parts >= 0 ? UiMode::PartSelected
                                                     : UiMode::Selecting);
    sample_.end();
    Lev_FrameDialog(false);
}

// ---- New colour ---------------------------------------------------------------------------

Col_NewForm::Col_NewForm(QWidget* parent)
    : NewNameForm(parent, "Col_NewForm", QStringLiteral("新規色名："), "NewColorName",
                  QStringLiteral("新規色"), QStringLiteral("新規色名を入力してください"),
                  [](const QString& name) {
                      Col_NewColor(name);
                      SceneModified = 1;
                  }) {}

// ---- Module entry points that the editor serves ---------------------------------------------

namespace {

// The module's list appends go into the open editor's name list.
class EditorNameList : public ColorNameListHost {
public:
    void colorNameAppended(const QString& name) override {
        if (Col_MainForm* editor = Col_MainForm::current())
            editor->appendName(name);
    }
};
// Static, so the pointer kept in ColorNameList does not depend on the life of a dialog.
EditorNameList editorNameList;

// The checker mode is switched on first because openSample reads it into the check box. Appends
// are connected last, when the combo box already holds the existing names.
void prepare(Col_MainForm& form) {
    Qvi_SetCheckerMode(1);
    form.openSample();
    ColorNameList = &editorNameList;
}

// Needed on each way out after prepare, early returns included, so that later appends no longer go
// to this editor.
void finish(Col_MainForm& form) {
    ColorNameList = nullptr;
    (void)form;
}

// Null when no window of the program is active; the dialog then has no parent.
QWidget* dialogParent() {
    return QApplication::activeWindow();
}

} // namespace

// With an editor open its controls and a previewed engine colour are restored too; without one
// only WorkColor goes back.
void Col_Reset() {
    if (Col_MainForm* editor = Col_MainForm::current())
        editor->Col_Reset();
    else
        WorkColor = WorkColorBackup;
}

void Col_NewColor(const QString& name) {
    if (!Col_CreateNamedColor(name))
        return;
    if (Col_MainForm* editor = Col_MainForm::current())
        editor->Col_FillEditor();
}

// A negative index opens the editor on the whole list, with the name box and the update, new and
// delete buttons. Any other index edits that one colour, with a plain text box for its name.
bool OpenUsingPaletteFromMenu(int32_t targetColorIndex) {
    TargetColor = int16_t(targetColorIndex);
    Col_MainForm form(dialogParent());
    prepare(form);
    form.fileRows->hide();
    form.saveFileName->clear();
    form.fileMode = false;
    form.previewCmd->show();
    const bool all = targetColorIndex < 0;
    form.updateCmd->setVisible(all);
    form.newCmd->setVisible(all);
    form.deleteCmd->setVisible(all);
    form.colorNameText->setVisible(!all);
    form.colorName->setVisible(all);
    form.colorName->setEnabled(all);
    if (!all)
        form.colorNameText->setText(form.colorName->currentText());
    form.deleteCmd->setEnabled(ColorCount > 1);
    form.setWindowTitle(QStringLiteral("色編集"));
    form.Col_FillEditor();
    // Taken after the fill, which also sets WorkColor.type to 0 or 1, so backup and working colour
    // start out equal.
    WorkColorBackup = WorkColor;
    form.rememberTexts();
    form.exec();
    if (form.okFlag && ColorPos >= 0 && ColorPos < ColorCount) {
        if (all) {
            EngineString name(form.colorName->currentText());
            Qvi_SetColor(ColorList[ColorPos].index, &WorkColor, name.ref());
        } else if (Col_ListPositionOf(TargetColor) >= 0) {
            ColorList[ColorPos].name = form.colorNameText->text();
            EngineString name(form.colorNameText->text());
            Qvi_SetColor(TargetColor, &WorkColor, name.ref());
        }
    }
    finish(form);
    Qvb_RedrawView(3);
    return form.okFlag;
}

// Type 0 adds a colour to the scene and edits it; other types edit the entry at the given list
// position. The new colour exists in engine and list before the dialog opens, so cancelling has to
// remove it again.
bool OpenUsingPalette(int32_t openType, int32_t targetColorListIndex) {
    Col_MainForm form(dialogParent());
    prepare(form);
    form.fileMode = false;
    if (openType == 0) {
        const int32_t index = Qvi_CreateColor();
        // No colour could be created. Nothing is in the list yet, so detaching the name list is
        // enough.
        if (index < 0) {
            finish(form);
            return false;
        }
        TargetColor = int16_t(index);
        EngineString name(QStringLiteral("新規色"));
        // WorkColor still holds the colour prepare loaded, so the new colour starts as a copy of
        // it.
        Qvi_SetColor(TargetColor, &WorkColor, name.ref());
        form.Col_Reset();
        Col_AddListEntry(TargetColor, QStringLiteral("新規色"));
        ColorPos = ColorCount - 1;
        form.previewCmd->hide();
        form.setWindowTitle(QStringLiteral("色編集 - 新しい色を追加"));
        form.colorNameText->setText(QStringLiteral("新規色"));
    } else {
        if (targetColorListIndex < 0 || targetColorListIndex >= ColorCount) {
            finish(form);
            return false;
        }
        // prepare chose its entry by the earlier TargetColor, so position, target and colour are
        // all set anew here.
        ColorPos = targetColorListIndex;
        TargetColor = ColorList[ColorPos].index;
        EngineString name;
        Qvi_GetColor(TargetColor, &WorkColor, name.ref());
        form.previewCmd->show();
        form.setWindowTitle(QStringLiteral("色編集 - 使用中の色を編集"));
        form.colorNameText->setText(name.text());
    }
    form.updateCmd->hide();
    form.newCmd->hide();
    form.deleteCmd->hide();
    form.colorName->hide();
    form.Col_FillEditor();
    form.fileRows->hide();
    form.colorName->setEnabled(false);
    form.saveFileName->clear();
    WorkColorBackup = WorkColor;
    form.rememberTexts();
    form.exec();
    if (!form.okFlag && openType == 0) {
        // A colour added and then cancelled leaves neither the engine nor the list.
        Qvi_DelColor(TargetColor);
        // The position is looked up again by engine index instead of relying on ColorPos.
        const int32_t at = Col_ListPositionOf(TargetColor);
        if (at >= 0) {
            ColorList.erase(ColorList.begin() + at);
            ColorList.emplace_back();
            --ColorCount;
        }
        ColorPos = 0;
    } else if (form.okFlag) {
        const int32_t at = Col_ListPositionOf(TargetColor);
        if (at >= 0)
            ColorList[at].name = form.colorNameText->text();
        EngineString name(form.colorNameText->text());
        Qvi_SetColor(TargetColor, &WorkColor, name.ref());
    }
    finish(form);
    Qvb_RedrawView(3);
    return form.okFlag;
}

// Type 1 edits an existing colour file; other types start a new one from a scene colour. The
// buttons that write to the scene are hidden, so OK leads to a file. The result is true only if
// that file was also written.
bool OpenFilePalette(int32_t openType, const QString& colorFilePath, const QString& colorFileName) {
    Col_MainForm form(dialogParent());
    prepare(form);
    form.previewCmd->hide();
    form.updateCmd->hide();
    form.newCmd->hide();
    form.deleteCmd->hide();
    form.colorName->hide();
    form.resetCmd->setEnabled(false);
    if (openType == 1) {
        form.setWindowTitle(QStringLiteral("色編集 - 色ファイルを編集"));
        QString name;
        if (!Col_ReadColorFile(colorFilePath + colorFileName, WorkColor, name)) {
            // Detached before the message, since the dialog will not be run.
            finish(form);
            showMessageBox(QStringLiteral("色ファイルを読み込めません。\n") + colorFilePath +
                               colorFileName,
                           QStringLiteral("エラー"), kExclamation);
            return false;
        }
        form.saveFileName->setText(colorFileName);
        form.saveFilePath->setText(colorFilePath);
        form.colorNameText->setText(name);
    } else {
        form.setWindowTitle(QStringLiteral("色編集 - パレットに色を追加する"));
        if (!colorFileName.isEmpty()) {
            // A new file under a given name starts from the current entry's colour; without a name
            // it starts from the first entry. The name argument is null because only the colour is
            // wanted.
            if (ColorPos >= 0 && ColorPos < ColorCount)
                Qvi_GetColor(ColorList[ColorPos].index, &WorkColor, nullptr);
            if (colorFileName.endsWith(QStringLiteral(".qzc"), Qt::CaseInsensitive)) {
                // The colour is named after the file without its four-character extension: Red.qzc
                // has 7 characters, so the first 3 give Red. A name without the extension gets it
                // added for the file instead.
                form.colorNameText->setText(colorFileName.left(colorFileName.size() - 4));
                form.saveFileName->setText(colorFileName);
            } else {
                form.colorNameText->setText(colorFileName);
                form.saveFileName->setText(colorFileName + QStringLiteral(".qzc"));
            }
        } else {
            if (ColorCount > 0)
                Qvi_GetColor(ColorList[0].index, &WorkColor, nullptr);
            form.colorNameText->setText(QStringLiteral("新規色"));
            form.saveFileName->setText(QStringLiteral("新規色.qzc"));
        }
        form.saveFilePath->setText(colorFilePath);
    }
    form.fileMode = true;
    form.fileRows->show();
    // WorkColor was loaded behind the dialog's back, so the controls are filled again before the
    // backup and the texts are remembered.
    form.Col_FillEditor();
    WorkColorBackup = WorkColor;
    form.rememberTexts();
    form.colorName->setEnabled(false);
    form.exec();
    bool written = false;
    // Path and name are joined as they stand, so the path box must end in a slash.
    if (form.okFlag)
        written = Col_WriteColorFile(form.saveFilePath->text() + form.saveFileName->text(),
                                     form.savedSample, WorkColor, form.colorNameText->text());
    finish(form);
    return form.okFlag && written;
}
