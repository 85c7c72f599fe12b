/*
 * Keeps one modal dialog in step with the shared WorkColor. open, read and newFile load that
 * colour, copy it to WorkColorBackup and let fill put it into the eight text and slider pairs. A
 * user's edit enters through typed or slid, which change WorkColor, pass it on with
 * Col_SetSampleColor and then redraw the sample. While fill sets the controls, filling_ stops both
 * from taking that as an edit. writeTo stores WorkColor under the name in the box, Col_Reset goes
 * back to the backup, and reject ends the sample view and settles the interaction mode.
 */
#include "colormakeform.h"

#include "colormodule.h"
#include "colorsample.h"
#include "formparts.h"

#include "appearance/palettestrip.h"
#include "common/commonhost.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "files/etcfileform.h"
#include "parts/partshost.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"
#include "shapes/selection.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int32_t kExclamation = 0x30;
constexpr int32_t kYesNo = 4;

// Two decimals match the slider's steps of one hundredth, so a box and its slider can show the
// same value: 0.25 and position 25.
QString twoDecimals(double v) {
    return QString::number(v, 'f', 2);
}

// The position in this table is the row number n used throughout: 0 to 2 are the object colour's
// components, then ambient, specular, highlight, emission and opacity. fill, boxAction and slid
// rely on the same order, so a row moved here must move there too.
const char* const kLabels[8] = {"赤",           "緑",           "青",           "環境光　　：",
                                "反射の強さ：", "ハイライト：", "発　光　　：", "透明度　　："};

} // namespace

// Only builds and connects the controls. No colour or folder is read until the dialog is first
// shown, so OpeningFile can still be set after construction.
Col_MakeForm::Col_MakeForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Col_MakeForm"));
    setWindowTitle(QStringLiteral("色の設定"));
    setModal(true);
    auto* grid = new QGridLayout;
    colFileName = new QLineEdit(this);
    colFileName->setObjectName(QStringLiteral("ColFileName"));
    colFileName->setReadOnly(true);
    colFileName->setFrame(false);
    colName = new QLineEdit(this);
    colName->setObjectName(QStringLiteral("ColName"));
    grid->addWidget(new QLabel(QStringLiteral("ﾌｧｲﾙ名"), this), 0, 0);
    grid->addWidget(colFileName, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("色名称"), this), 1, 0);
    grid->addWidget(colName, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("モデルの色"), this), 2, 0);
    for (int n = 0; n < 8; ++n) {
        valueText[n] = new QLineEdit(this);
        valueText[n]->setObjectName(QStringLiteral("ValueText(%1)").arg(n));
        valueText[n]->setMaximumWidth(60);
        valueSlider[n] = new QSlider(Qt::Horizontal, this);
        valueSlider[n]->setObjectName(QStringLiteral("ValueSlider(%1)").arg(n));
        valueSlider[n]->setRange(0, 100);
        grid->addWidget(new QLabel(QString::fromUtf8(kLabels[n]), this), 3 + n, 0);
        grid->addWidget(valueSlider[n], 3 + n, 1);
        grid->addWidget(valueText[n], 3 + n, 2);
        // editingFinished comes on Enter or loss of focus, not per keystroke, so a half-typed "0."
        // is not clamped and rewritten under the user's hands.
        connect(valueText[n], &QLineEdit::editingFinished, this, [this, n] { typed(n); });
        connect(valueSlider[n], &QSlider::valueChanged, this, [this, n](int v) { slid(n, v); });
    }
    previewPicture = new QWidget(this);
    previewPicture->setObjectName(QStringLiteral("PreviewPicture"));
    // The size equals the 64 by 64 area that Col_SamplePicture cuts out for the file; the two have
    // to change together.
    previewPicture->setFixedSize(64, 64);
    grid->addWidget(previewPicture, 3, 3, 4, 1, Qt::AlignCenter);

    auto* buttons = new QVBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = commandButton(this, name, caption);
        buttons->addWidget(b);
    };
    button(updateCmd, "UpdateCmd", "上書き");
    button(saveCmd, "SaveCmd", "別名保存");
    button(readCmd, "ReadCmd", "読込み");
    button(cancelCmd, "CancelCmd", "戻る");
    button(resetCmd, "ResetCmd", "元に戻す");
    button(newCmd, "NewCmd", "新規");
    button(editCmd, "EditCmd", "<<編集");
    // Beyond the dialog's right edge, as in the colour editor: out of the user's sight.
    editCmd->setVisible(false);
    buttons->addStretch();
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);

    // Writes straight over the file shown, without the question that saveAs asks for an existing
    // file.
    connect(updateCmd, &QPushButton::clicked, this, [this] { writeTo(colFileName->text()); });
    connect(saveCmd, &QPushButton::clicked, this, &Col_MakeForm::saveAs);
    connect(readCmd, &QPushButton::clicked, this, &Col_MakeForm::read);
    connect(cancelCmd, &QPushButton::clicked, this, &Col_MakeForm::reject);
    connect(resetCmd, &QPushButton::clicked, this, [this] {
        // Inside the class this name means the dialog's own Col_Reset, not the free function of
        // the same name that serves the colour editor.
        Col_Reset();
        Qvb_RedrawViews();
    });
    connect(newCmd, &QPushButton::clicked, this, &Col_MakeForm::newFile);
    connect(editCmd, &QPushButton::clicked, this, [this] {
        EditorWide = !EditorWide;
        editCmd->setText(EditorWide ? QStringLiteral("編集<<") : QStringLiteral("編集>>"));
    });
    // textEdited is sent for the user's typing but not for setText, so loading a colour never
    // marks the name as edited.
    connect(colName, &QLineEdit::textEdited, this, [this] { nameEdited_ = true; });
    connect(colName, &QLineEdit::editingFinished, this, &Col_MakeForm::nameDone);
}

// Covers a dialog destroyed without going through reject; after reject this is a second end().
Col_MakeForm::~Col_MakeForm() {
    sample_.end();
}

// A dialog can be shown more than once, for instance after being hidden. opened_ lets only the
// first showing load the colour, so later ones do not throw away edits.
void Col_MakeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!opened_) {
        opened_ = true;
        open();
    }
}

// An empty folder gives the bare file name; "/lib" and "/lib/" both give "/lib/NewFile.qzc". The
// name is only a proposal: nothing is created and an existing file is not looked for.
QString Col_MakeForm::newFilePath() const {
    QString path = folder_;
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path + QStringLiteral("NewFile.qzc");
}

// Starts the editing session. The mode is noted first because reject may have to give it back, and
// the colour list is loaded only when empty, since a new file takes its values from the first
// scene colour.
void Col_MakeForm::open() {
    openedInMode_ = InteractionMode;
    ColorEdited = false;
    AskBeforeApply = 0;
    if (ColorCount == 0)
        Col_LoadColorList();
    sample_.begin(previewPicture, this);
    Qvi_SetCheckerMode(1);
    ColorPreviewed = false;
    // The library folder stays the folder for every later read and new file, whether the dialog
    // opened on a file or not.
    {
        RegKeyHandle directories("Directories");
        EngineString valueName{std::string_view("ColorLibDir0")};
        EngineString value;
        // A missing key or value leaves folder_ empty, which is what the fallback below tests for.
        if (directories.handle() != 0 &&
            Qvi_RegGetValueString(directories.handle(), valueName.ref(), value.ref()) == 0)
            folder_ = value.text();
    }
    // Without a colour library the user's own colour folder takes the new files, as it takes
    // the colour files made from the scene.
    if (folder_.isEmpty() && !productSettings().userDataDir().isEmpty()) {
        folder_ = productSettings().userDataDir() + QStringLiteral("COLOR/");
        QDir().mkpath(folder_);
    }
    QString name;
    // A file that cannot be read is treated like no file: the dialog goes on with a new one and
    // shows no message. The failed read leaves WorkColor alone.
    if (!OpeningFile.isEmpty() && Col_ReadColorFile(OpeningFile, WorkColor, name)) {
        colFileName->setText(OpeningFile);
        colName->setText(name);
    } else {
        colFileName->setText(newFilePath());
        if (ColorCount > 0) {
            EngineString first;
            Qvi_GetColor(ColorList[0].index, &WorkColor, first.ref());
            name = first.text();
        }
        colName->setText(name);
    }
    loadedName_ = name;
    updateCmd->setEnabled(false);
    resetCmd->setEnabled(false);
    fill();
    // The backup must be taken after loading, or reset would bring back the colour of an earlier
    // session. fill leaves WorkColor unchanged, so its place before this line does no harm.
    WorkColorBackup = WorkColor;
    sample_.activate();
    Col_DrawSample();
}

// Shows WorkColor in the controls. Ambient, specular and emission are triples but have one row
// each, so their largest component stands for the strength: (0.4, 0.2, 0) shows as 0.40.
void Col_MakeForm::fill() {
    const ColorRecord& c = WorkColor;
    const float values[8] = {c.object[0],
                             c.object[1],
                             c.object[2],
                             Col_MaxComponent(c.ambient),
                             Col_MaxComponent(c.specular),
                             c.highlight,
                             Col_MaxComponent(c.emission),
                             c.opacity};
    // setValue sends valueChanged at once. Without this flag slid would run for each moved slider,
    // rescale the triples from half-filled boxes and mark the colour as edited.
    filling_ = true;
    for (int n = 0; n < 8; ++n) {
        valueText[n]->setText(twoDecimals(values[n]));
        valueSlider[n]->setValue(int(std::lround(values[n] * 100)));
    }
    filling_ = false;
    Col_SetSampleColor();
}

void Col_MakeForm::edited() {
    updateCmd->setEnabled(true);
    resetCmd->setEnabled(true);
    ColorEdited = true;
}

// Gives the three strength triples the hue of a changed object colour. The strengths come from the
// boxes, not from the triples: a black object colour turns the triples to zero, and only the boxes
// still know the strength once the colour is raised again.
void Col_MakeForm::recomputeDerived() {
    Col_ScaleObjectColor(WorkColor.object, valueText[3]->text().toFloat(), WorkColor.ambient);
    Col_ScaleObjectColor(WorkColor.object, valueText[4]->text().toFloat(), WorkColor.specular);
    Col_ScaleObjectColor(WorkColor.object, valueText[6]->text().toFloat(), WorkColor.emission);
}

// Takes over a typed value: cleaned, shown again in its final form, passed to the slider and
// stored.
void Col_MakeForm::typed(int n) {
    if (filling_)
        return;
    edited();
    bool numeric = false;
    double v = valueText[n]->text().trimmed().toDouble(&numeric);
    v = numeric && std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
    valueText[n]->setText(twoDecimals(v));
    // Rounding matters here: 0.29 * 100 is slightly below 29 in a double and would be cut to 28.
    // If the position changes, slid runs inside this call and stores its own hundredths.
    valueSlider[n]->setValue(int(std::lround(v * 100)));
    // Comes after the slider so that the typed value wins. For 0.456 slid stores 0.46, then this
    // puts 0.456 in its place, while the box shows 0.46.
    boxAction(n, float(v));
    Col_SetSampleColor();
    Col_DrawSample();
}

// Stores a typed value. A strength goes equally into all three components, giving a grey triple,
// whereas slid spreads it in the proportions of the object colour. fill reads the same strength
// back from either form.
void Col_MakeForm::boxAction(int n, float v) {
    ColorRecord& c = WorkColor;
    switch (n) {
    case 0:
    case 1:
    case 2:
        c.object[n] = v;
        break;
    case 3:
        c.ambient[0] = c.ambient[1] = c.ambient[2] = v;
        break;
    case 4:
        c.specular[0] = c.specular[1] = c.specular[2] = v;
        break;
    case 5:
        c.highlight = v;
        break;
    case 6:
        c.emission[0] = c.emission[1] = c.emission[2] = v;
        break;
    case 7:
        c.opacity = v;
        break;
    default:
        break;
    }
}

// Stores a slider position as hundredths, 37 becoming 0.37, whether the user moved the slider or
// typed did.
void Col_MakeForm::slid(int n, int value) {
    if (filling_)
        return;
    const float v = float(std::max(0, value)) / 100;
    valueText[n]->setText(twoDecimals(v));
    edited();
    ColorRecord& c = WorkColor;
    switch (n) {
    case 0:
    case 1:
    case 2:
        c.object[n] = v;
        // The strength triples are derived from the object colour, so each change of one of its
        // components has to refresh them.
        recomputeDerived();
        break;
    case 3:
        Col_ScaleObjectColor(c.object, v, c.ambient);
        break;
    case 4:
        Col_ScaleObjectColor(c.object, v, c.specular);
        break;
    case 5:
        c.highlight = v;
        break;
    case 6:
        Col_ScaleObjectColor(c.object, v, c.emission);
        break;
    case 7:
        c.opacity = v;
        break;
    default:
        break;
    }
    Col_SetSampleColor();
    Col_DrawSample();
}

// Restores the colour as last loaded. fill needs WorkColor already put back, and the buttons go
// off because nothing differs from the backup any more. The name box keeps its text.
void Col_MakeForm::Col_Reset() {
    WorkColor = WorkColorBackup;
    fill();
    Col_DrawSample();
    updateCmd->setEnabled(false);
    resetCmd->setEnabled(false);
}

void Col_MakeForm::Col_DrawSample() {
    sample_.draw();
}

void Col_MakeForm::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    sample_.draw();
}

// The sample is drawn first because the file's picture is grabbed from the widget and must show
// the colour being stored. On failure Col_WriteColorFile has already told the user, and false
// comes back.
bool Col_MakeForm::writeTo(const QString& path) {
    Col_DrawSample();
    return Col_WriteColorFile(path, Col_SamplePicture(previewPicture), WorkColor, colName->text());
}

void Col_MakeForm::saveAs() {
    for (;;) {
        // Each round starts again from the file shown, so declining to overwrite returns to the
        // file choice, and cancelling that choice is the way out.
        QString path = colFileName->text();
        if (Etc_FileForm::QZCFileInput(path) != 1)
            return;
        if (QFileInfo::exists(path) &&
            showMessageBox(QStringLiteral("同名ファイルが存在します。上書きしますか？"),
                           QStringLiteral("確認"),
                           kYesNo | kExclamation | kDefaultButton2) != QV_IDYES)
            continue;
        writeTo(path);
        return;
    }
}

void Col_MakeForm::read() {
    QString path = folder_;
    if (!path.endsWith(u'/'))
        path += u'/';
    if (Etc_FileForm::QZCFileInput(path) != 1)
        return;
    QString name;
    // WorkColor is passed directly; a failed read does not touch it, so the colour, the names and
    // any edits stay as they were.
    if (!Col_ReadColorFile(path, WorkColor, name)) {
        showMessageBox(QStringLiteral("色ファイルを読み込めません。\n") + path,
                       QStringLiteral("エラー"), kExclamation);
        return;
    }
    colFileName->setText(path);
    colName->setText(name);
    loadedName_ = name;
    WorkColorBackup = WorkColor;
    updateCmd->setEnabled(false);
    resetCmd->setEnabled(false);
    fill();
    Col_DrawSample();
}

// Starts over from the first scene colour. In a scene without colours WorkColor keeps its present
// values, which then become the new backup, and the name starts empty.
void Col_MakeForm::newFile() {
    // Yes keeps the edits in the file shown, as "上書き" would; the scene's colours are not
    // this dialog's to change.
    if (updateCmd->isEnabled() &&
        showMessageBox(QStringLiteral("表示中の色は編集されています。更新しますか？"),
                       QStringLiteral("色の設定"),
                       kYesNo | kExclamation | kDefaultButton2) == QV_IDYES)
        writeTo(colFileName->text());
    updateCmd->setEnabled(false);
    ColorEdited = false;
    QString name;
    if (ColorCount > 0) {
        EngineString first;
        Qvi_GetColor(ColorList[0].index, &WorkColor, first.ref());
        name = first.text();
    }
    // Changed only after the question above, because a Yes has to write to the old file.
    colFileName->setText(newFilePath());
    colName->setText(name);
    loadedName_ = name;
    WorkColorBackup = WorkColor;
    fill();
    Col_DrawSample();
    updateCmd->setEnabled(false);
    resetCmd->setEnabled(false);
}

void Col_MakeForm::nameDone() {
    if (!nameEdited_)
        return;
    // Cleared before the message box: opening it can take the focus and send editingFinished
    // again, which would then ask a second time.
    nameEdited_ = false;
    if (!colName->text().isEmpty())
        return;
    showMessageBox(QStringLiteral("色の名称は省略できません。"), QStringLiteral("色名の変更"),
                   kExclamation);
    colName->setText(ColorPos >= 0 && ColorPos < ColorCount ? ColorList[ColorPos].name
                                                            : loadedName_);
}

void Col_MakeForm::reject() {
    ColorPreviewed = false;
    sample_.end();
    // The files saved meanwhile appear on the palette page.
    if (PartsHost* main = partsHost())
        if (PaletteStrip* strip = main->paletteStrip())
            strip->Mai_UpdateTab();
    Qvb_RedrawViewsMarked();
    // The selection decides the mode afterwards; opened with nothing selected (from the Tools
    // menu), the dialog gives back the mode it found.
    const bool shapeSelected = SelectionState.model >= 0 && SelectionState.shape >= 0;
    // A selected part is tested first and so wins over a selected shape; the remembered mode stays
    // only when neither is selected.
    int16_t mode = openedInMode_;
    if (SelectionState.parts >= 0)
        mode = UiMode::PartSelected;
    else if (shapeSelected)
        mode = UiMode::ShapeSelected;
    Qvb_ApplyUiState(mode);
    QDialog::reject();
}
