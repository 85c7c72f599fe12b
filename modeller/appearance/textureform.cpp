/*
 * Modal dialog that puts a bitmap texture on the selected shape, on one mesh of it, or on the
 * selected part. openOnSelection must run before the dialog is shown: it sets the defaults, takes
 * the backup and loads the present texture through showTexture. The controls hold the pending
 * settings, and apply turns them into an engine texture for both Preview and OK. As Preview and
 * Remove change the engine straight away, reject has to put the backup back. sizeMode_ decides
 * which pair of number boxes counts, and finishClose resets the surrounding UI state once,
 * whichever way the dialog ends.
 */
#include "textureform.h"

#include "common/dialogkeys.h"

#include "formparts.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"
#include "files/filedialogs.h"
#include "parts/levwindowform.h"
#include "primitivetextures.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace {

// A shape needs both indices, since the engine calls address it by model and shape together.
// Callers test this first and fall back to SelectionState.parts, so a part is handled only when no
// shape is selected.
bool shapeSelected() {
    return SelectionState.model >= 0 && SelectionState.shape >= 0;
}

// At 96 dpi a pixel is 15 twips, so 1470 / 15 gives 98 pixels.
constexpr int kPreviewSide = 98; // 1470 twips

} // namespace

Tex_MainForm::Tex_MainForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Tex_MainForm"));
    setWindowTitle(QStringLiteral("テクスチャ設定"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("ﾌｧｲﾙ名"), this), 0, 0);
    filenameText = new QLineEdit(this);
    filenameText->setObjectName(QStringLiteral("filenameText"));
    grid->addWidget(filenameText, 0, 1, 1, 4);
    referenceCmd = new QPushButton(QStringLiteral("参照..."), this);
    referenceCmd->setObjectName(QStringLiteral("ReferenceCmd"));
    referenceCmd->setAutoDefault(false);
    grid->addWidget(referenceCmd, 0, 5);

    grid->addWidget(new QLabel(QStringLiteral("方法"), this), 1, 0);
    methodCombo = new QComboBox(this);
    methodCombo->setObjectName(QStringLiteral("MethodCombo"));
    methodCombo->addItems({QStringLiteral("平行投影"), QStringLiteral("円筒"), QStringLiteral("球"),
                           QStringLiteral("直方体")});
    grid->addWidget(methodCombo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("方向"), this), 1, 2);
    directionCombo = new QComboBox(this);
    directionCombo->setObjectName(QStringLiteral("DirectionCombo"));
    directionCombo->addItems(
        {QStringLiteral("Ｚ軸方向"), QStringLiteral("Ｙ軸方向"), QStringLiteral("Ｘ軸方向")});
    grid->addWidget(directionCombo, 1, 3);

    modulationCheck = new QCheckBox(QStringLiteral("ﾃｸｽﾁｬに陰影を付ける"), this);
    modulationCheck->setObjectName(QStringLiteral("ModulationCheck"));
    transparencyCheck = new QCheckBox(QStringLiteral("黒色を透明にする"), this);
    transparencyCheck->setObjectName(QStringLiteral("TransparencyCheck"));
    sealCheck = new QCheckBox(QStringLiteral("ｼｰﾙ貼付け"), this);
    sealCheck->setObjectName(QStringLiteral("SealCheck"));
    grid->addWidget(modulationCheck, 2, 0, 1, 2);
    grid->addWidget(transparencyCheck, 2, 2, 1, 2);
    grid->addWidget(sealCheck, 2, 4, 1, 2);

    sizeModeOption[0] = new QRadioButton(QStringLiteral("テクスチャの反復回数を指定"), this);
    sizeModeOption[1] = new QRadioButton(QStringLiteral("テクスチャのサイズを指定"), this);
    for (int i = 0; i < 2; ++i) {
        sizeModeOption[i]->setObjectName(QStringLiteral("SizeModeOption(%1)").arg(i));
        // clicked fires for the user's clicks but not for setChecked, so code that ticks one of
        // these buttons itself must also call sizeOption, as openOnSelection, showTexture and
        // methodRule do.
        connect(sizeModeOption[i], &QRadioButton::clicked, this, [this, i] { sizeOption(i); });
    }
    grid->addWidget(sizeModeOption[0], 3, 0, 1, 3);
    hDivText = new QLineEdit(QStringLiteral("1"), this);
    hDivText->setObjectName(QStringLiteral("HDivText"));
    vDivText = new QLineEdit(QStringLiteral("1"), this);
    vDivText->setObjectName(QStringLiteral("VDivText"));
    grid->addWidget(new QLabel(QStringLiteral("反復数"), this), 4, 0);
    grid->addWidget(hDivText, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("×"), this), 4, 2);
    grid->addWidget(vDivText, 4, 3);
    grid->addWidget(sizeModeOption[1], 5, 0, 1, 3);
    widthText = new QLineEdit(this);
    widthText->setObjectName(QStringLiteral("WidthText"));
    heightText = new QLineEdit(this);
    heightText->setObjectName(QStringLiteral("HeightText"));
    for (int i = 0; i < 2; ++i) {
        unitLabel[i] = new QLabel(this);
        unitLabel[i]->setObjectName(QStringLiteral("UnitLabel(%1)").arg(i));
    }
    grid->addWidget(new QLabel(QStringLiteral("サイズ W"), this), 6, 0);
    grid->addWidget(widthText, 6, 1);
    grid->addWidget(unitLabel[0], 6, 2);
    grid->addWidget(new QLabel(QStringLiteral("×L"), this), 6, 3);
    grid->addWidget(heightText, 6, 4);
    grid->addWidget(unitLabel[1], 6, 5);

    textureImage = new QLabel(this);
    textureImage->setObjectName(QStringLiteral("TextureImage"));
    textureImage->setFixedSize(kPreviewSide, kPreviewSide);
    textureImage->setScaledContents(true);
    grid->addWidget(textureImage, 3, 4, 3, 2, Qt::AlignCenter);

    rotateCombo = new QComboBox(this);
    rotateCombo->setObjectName(QStringLiteral("RotateCombo"));
    rotateCombo->addItems({QStringLiteral("なし"), QStringLiteral("90°"), QStringLiteral("180°"),
                           QStringLiteral("270°")});
    reverseCombo = new QComboBox(this);
    reverseCombo->setObjectName(QStringLiteral("ReverseCombo"));
    reverseCombo->addItems({QStringLiteral("なし"), QStringLiteral("水平"), QStringLiteral("垂直"),
                            QStringLiteral("水平垂直")});
    grid->addWidget(new QLabel(QStringLiteral("回転"), this), 7, 0);
    grid->addWidget(rotateCombo, 7, 1);
    grid->addWidget(new QLabel(QStringLiteral("反転"), this), 7, 2);
    grid->addWidget(reverseCombo, 7, 3);
    primitiveCheck = new QCheckBox(QStringLiteral("面に貼る"), this);
    primitiveCheck->setObjectName(QStringLiteral("PrimitiveCheck"));
    primitiveCombo = new QComboBox(this);
    primitiveCombo->setObjectName(QStringLiteral("PrimitiveCombo"));
    primitiveCombo->setEnabled(false);
    grid->addWidget(primitiveCheck, 8, 0);
    grid->addWidget(primitiveCombo, 8, 1, 1, 3);

    auto button = [&](QPushButton*& b, const char* name, const char* caption, int column) {
        b = commandButton(this, name, caption);
        grid->addWidget(b, 9, column);
    };
    button(okCmd, "OKCmd", "ＯＫ", 1);
    button(previewCmd, "PreviewCmd", "ﾌﾟﾚﾋﾞｭｰ", 2);
    button(cancelCmd, "CancelCmd", "ｷｬﾝｾﾙ", 3);
    button(removeCmd, "RemoveCmd", "解除", 4);
    okCmd->setDefault(true);

    connect(okCmd, &QPushButton::clicked, this, &Tex_MainForm::accept);
    connect(previewCmd, &QPushButton::clicked, this, [this] {
        apply();
        Qvb_RedrawView(3);
    });
    connect(cancelCmd, &QPushButton::clicked, this, &Tex_MainForm::reject);
    connect(removeCmd, &QPushButton::clicked, this, &Tex_MainForm::remove);
    connect(referenceCmd, &QPushButton::clicked, this, &Tex_MainForm::reference);
    // currentIndexChanged also fires when code changes the index, but not when the index stays the
    // same. That is why openOnSelection and showTexture still call methodRule themselves after
    // setCurrentIndex.
    connect(methodCombo, &QComboBox::currentIndexChanged, this, &Tex_MainForm::methodRule);
    // textChanged reacts to setText too, so a path set by reference or showTexture enables OK and
    // Preview. The empty test keeps clearPicture from doing so.
    connect(filenameText, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            enableApply();
    });
    connect(hDivText, &QLineEdit::textEdited, this, [this] { enableApply(); });
    connect(sealCheck, &QCheckBox::clicked, this, [this] { enableApply(); });
    connect(modulationCheck, &QCheckBox::clicked, this, [this] { enableApply(); });
    connect(transparencyCheck, &QCheckBox::clicked, this, [this] {
        enableApply();
        // Sealing depends on transparency: taking the transparency tick away clears the seal tick
        // before the box is disabled, so apply can't pick up a seal bit left over from before.
        if (!transparencyCheck->isChecked())
            sealCheck->setChecked(false);
        sealCheck->setEnabled(transparencyCheck->isChecked());
    });
    // The numbers are checked when editing ends, on Enter or loss of focus, so a half-typed value
    // is left alone while the user is still typing.
    for (QLineEdit* box : {hDivText, vDivText})
        connect(box, &QLineEdit::editingFinished, this,
                [box] { Qvb_CheckLongText(box, 1, 1, 30); });
    for (QLineEdit* box : {widthText, heightText})
        connect(box, &QLineEdit::editingFinished, this,
                [box] { Qvb_CheckSingleText(box, 1, LengthStep, 1e10f, LengthFormat); });
    keepEnterInBoxes(this, {hDivText, vDivText, widthText, heightText});
    connect(primitiveCheck, &QCheckBox::clicked, this, &Tex_MainForm::meshChoice);
    // activated comes from a choice by the user, not from setCurrentIndex, so meshChoice can
    // select an entry itself without being called again.
    connect(primitiveCombo, &QComboBox::activated, this, [this] { meshChoice(); });
}

void Tex_MainForm::enableApply() {
    okCmd->setEnabled(true);
    previewCmd->setEnabled(true);
}

void Tex_MainForm::openOnSelection() {
    okCmd->setEnabled(false);
    previewCmd->setEnabled(false);
    sealCheck->setEnabled(false);
    // The full preview area is remembered before any picture shrinks the label. showPicture fits
    // each bitmap into this box, otherwise a wide picture followed by a tall one would get smaller
    // each time.
    previewBox_ = QRect(textureImage->pos(), textureImage->size());
    methodCombo->setCurrentIndex(0);
    methodRule(0);
    directionCombo->setCurrentIndex(0);
    sizeModeOption[0]->setChecked(true);
    sizeOption(0);
    // sizeOption ends in enableApply, so both buttons have to be disabled a second time here. The
    // setText calls below don't undo that for the number boxes, because hDivText listens to
    // textEdited, which setText doesn't emit.
    okCmd->setEnabled(false);
    previewCmd->setEnabled(false);
    reverseCombo->setCurrentIndex(0);
    rotateCombo->setCurrentIndex(0);
    hDivText->setText(QStringLiteral("1"));
    vDivText->setText(QStringLiteral("1"));
    widthText->setText(formatNumber(1, LengthFormat));
    heightText->setText(formatNumber(1, LengthFormat));
    int32_t unit = 1;
    Qvi_GetUnit(&unit);
    static const char* const units[] = {"mm", "cm", "m", "inch"};
    // The clamp keeps the index inside the four names: a unit of 2 gives "m", and anything above 3
    // reads as "inch".
    for (QLabel* label : unitLabel)
        label->setText(QString::fromLatin1(units[std::clamp(unit, 0, 3)]));
    const SelectionStateRecord& s = SelectionState;
    if (shapeSelected()) {
        // The backup comes before the first possible change, as reject relies on it to undo
        // Preview and Remove.
        Qvi_BackupShape(s.model, s.shape);
        const int32_t meshes = Qvi_GetPrimitiveListNum(s.model, s.shape);
        for (int32_t m = 0; m < meshes; ++m) {
            EngineString name;
            Qvi_GetPrimitiveName(s.model, s.shape, m, name.ref());
            primitiveCombo->addItem(name.text());
        }
        const int32_t texture = Qvi_GetShapeTexture(s.model, s.shape);
        // -1 means the shape has no texture yet. The defaults set above then stay, and OK remains
        // disabled until the user enters something.
        if (texture != -1) {
            enableApply();
            showTexture(texture);
        }
    } else if (s.parts >= 0) {
        // Meshes are listed for a single shape, so with a part selected the mesh choice is
        // switched off and apply takes its part branch.
        primitiveCheck->setEnabled(false);
        Qvi_BackupParts(s.parts);
    }
}

void Tex_MainForm::showPicture(const QString& path, int32_t width, int32_t height) {
    const QRect box = previewBox_.isValid() ? previewBox_ : QRect(0, 0, kPreviewSide, kPreviewSide);
    // The longer side fills the box and the other follows in proportion. In a 98 x 98 box a 200 x
    // 100 bitmap becomes 98 x 49, and a 50 x 200 one becomes 24 x 98 after integer division. The
    // lower bound of 1 keeps very thin pictures visible, and a size of zero leaves the label as it
    // was.
    if (width > 0 && height > 0) {
        if (height < width)
            textureImage->setFixedSize(box.width(), std::max(1, box.width() * height / width));
        else
            textureImage->setFixedSize(std::max(1, box.height() * width / height), box.height());
    }
    textureImage->setPixmap(QPixmap(path));
}

void Tex_MainForm::clearPicture() {
    filenameText->clear();
    textureImage->clear();
}

void Tex_MainForm::showTexture(int32_t texture) {
    EngineString file;
    Qvi_GetTextureFilename(texture, file.ref());
    filenameText->setText(file.text());
    int32_t width = 0, height = 0, bits = 0, size = 0;
    Qvi_GetBmpSize(file.ref(), &width, &height, &bits, &size);
    showPicture(file.text(), width, height);
    int32_t method = 0, axis = 0, switches = 0, reverse = 0;
    float sizeU = 1, sizeV = 1, rotation = 0;
    Qvi_GetTextureInfo(texture, &method, &axis, &sizeU, &sizeV, &switches, &reverse, &rotation);
    // The mapping method and the size mode share one number: 0 to 3 are the four methods with
    // repeat counts, 4 to 7 the same methods with a tile size in length units. The two floats are
    // therefore read as counts or as lengths depending on this test.
    if (method < 4) {
        hDivText->setText(formatNumber(sizeU, QStringLiteral("0")));
        vDivText->setText(formatNumber(sizeV, QStringLiteral("0")));
    } else {
        sizeModeOption[1]->setChecked(true);
        sizeOption(1);
        widthText->setText(formatNumber(sizeU, LengthFormat));
        heightText->setText(formatNumber(sizeV, LengthFormat));
    }
    reverseCombo->setCurrentIndex(std::clamp(reverse, 0, 3));
    // Comparing floats exactly works here because apply stores 90 times the combo index, and 90,
    // 180 and 270 are exact in a float. Any other angle is shown as no rotation.
    rotateCombo->setCurrentIndex(rotation == 90    ? 1
                                 : rotation == 180 ? 2
                                 : rotation == 270 ? 3
                                                   : 0);
    // Takes the size mode back out of the number: method 7 lists as entry 3, with the tile size
    // boxes already chosen above.
    const int listed = method >= 4 ? method - 4 : method;
    methodCombo->setCurrentIndex(std::clamp(listed, 0, 3));
    // Called after the size mode is set, because the rule may have to force it back to repeat
    // counts for a method that takes no tile size.
    methodRule(methodCombo->currentIndex());
    directionCombo->setCurrentIndex(std::clamp(axis, 0, 2));
    if (switches & 1)
        modulationCheck->setChecked(true);
    if (switches & 2) {
        transparencyCheck->setChecked(true);
        // setChecked doesn't emit clicked, so the handler that normally enables the seal box
        // doesn't run and it is enabled by hand.
        sealCheck->setEnabled(true);
    }
    if (switches & 4)
        sealCheck->setChecked(true);
}

void Tex_MainForm::methodRule(int method) {
    if (method < 0)
        return;
    // A tile size can be given for the first and the last method. For the two between them the
    // mode is pushed back to repeats, so apply doesn't combine them with 4 * sizeMode_. The last
    // method also takes no direction.
    const bool sizes = method == 0 || method == 3;
    sizeModeOption[1]->setEnabled(sizes);
    if (!sizes) {
        sizeModeOption[0]->setChecked(true);
        sizeOption(0);
    }
    directionCombo->setEnabled(method != 3);
}

void Tex_MainForm::sizeOption(int index) {
    // The one place that changes sizeMode_. apply reads this field and not the radio buttons, so
    // the enabled boxes and the values that get stored stay in step. Calling this also enables OK
    // and Preview.
    sizeMode_ = int16_t(index);
    hDivText->setEnabled(index == 0);
    vDivText->setEnabled(index == 0);
    widthText->setEnabled(index == 1);
    heightText->setEnabled(index == 1);
    for (QLabel* label : unitLabel)
        label->setEnabled(index == 1);
    enableApply();
}

void Tex_MainForm::apply() {
    // Without a file name nothing is created and the engine keeps its present state. After Remove
    // has emptied the box, OK therefore leaves the removal in place.
    if (filenameText->text().isEmpty())
        return;
    EngineString file(filenameText->text());
    const int32_t texture = Qvi_CreateTexture(file.ref());
    if (texture < 0)
        return;
    const float first = sizeMode_ == 0 ? hDivText->text().toFloat() : widthText->text().toFloat();
    const float second = sizeMode_ == 0 ? vDivText->text().toFloat() : heightText->text().toFloat();
    const int32_t switches = (modulationCheck->isChecked() ? 1 : 0) +
                             (transparencyCheck->isChecked() ? 2 : 0) +
                             (sealCheck->isChecked() ? 4 : 0);
    // The reverse of what showTexture unpacks. Method entry 3 with tile sizes is stored as 3 + 4 *
    // 1 = 7, rotation entry 3 as 270 degrees, and shading with transparency but no seal as
    // switches 1 + 2 = 3.
    Qvi_SetTextureInfo(texture, methodCombo->currentIndex() + 4 * sizeMode_,
                       directionCombo->currentIndex(), first, second, switches,
                       reverseCombo->currentIndex(), 90.0f * rotateCombo->currentIndex());
    const SelectionStateRecord& s = SelectionState;
    // Stays -1 when neither a shape nor a part is selected, so the texture just created is deleted
    // below like one the engine refused.
    int32_t result = -1;
    const bool mesh = primitiveCheck->isChecked() && primitiveCombo->currentIndex() >= 0;
    if (mesh && shapeSelected()) {
        result = Qvi_SetPrimitiveTexture(s.model, s.shape, primitiveCombo->currentIndex(), texture);
    } else if (shapeSelected()) {
        // Textures on single meshes are taken off before the whole shape gets its own; the part
        // branch does the same for the part.
        RemovePrimitiveTexture();
        result = Qvi_SetShapeTexture(s.model, s.shape, texture);
    } else if (s.parts >= 0) {
        RemovePrimitiveTextureFromParts(s.parts);
        result = Qvi_SetPartsTexture(s.parts, texture);
    }
    if (result < 0) {
        Qvi_DeleteTexture(texture);
        Qvi_ClearUnloadedTexture(0);
        return;
    }
    // The calculation follows the same target as the assignment above and comes after it. In the
    // last branch s.parts can't be negative, because with no target result would still be -1 and
    // the method would have returned.
    if (mesh && shapeSelected())
        Qvi_CalcPrimitiveTexture(s.model, s.shape, primitiveCombo->currentIndex());
    else if (shapeSelected())
        Qvi_CalcShapeTexture(s.model, s.shape);
    else
        Qvi_CalcPartsTexture(s.parts);
}

void Tex_MainForm::remove() {
    const SelectionStateRecord& s = SelectionState;
    if (primitiveCheck->isChecked() && shapeSelected()) {
        Qvi_RemovePrimitiveTexture(s.model, s.shape, primitiveCombo->currentIndex());
    } else if (shapeSelected()) {
        RemovePrimitiveTexture();
        Qvi_RemoveShapeTexture(s.model, s.shape);
    } else if (s.parts >= 0) {
        RemovePrimitiveTextureFromParts(s.parts);
        Qvi_RemovePartsTexture(s.parts);
    }
    // Emptying the name box doesn't enable the buttons, so enableApply is called at the end to let
    // the user confirm the removal with OK. Cancel can still bring the old texture back from the
    // backup.
    clearPicture();
    Qvb_RedrawView(3);
    SceneModified = 1;
    Qvb_ApplyUiState(InteractionMode);
    enableApply();
}

void Tex_MainForm::reference() {
    QString path;
    int32_t width = 0, height = 0;
    // Cancelling the file dialog leaves the name and picture untouched. A chosen file is shown
    // here but reaches the engine only through apply.
    if (!FileSelectForm::chooseBitmap(this, path, width, height))
        return;
    filenameText->setText(path);
    showPicture(path, width, height);
}

void Tex_MainForm::meshChoice() {
    const SelectionStateRecord& s = SelectionState;
    if (!primitiveCheck->isChecked()) {
        // The combo's enabled state tells whether mesh mode was on until now. If it was, the
        // controls go back from the mesh's texture to that of the whole shape.
        if (primitiveCombo->isEnabled()) {
            primitiveCombo->setEnabled(false);
            if (shapeSelected() && Qvi_GetShapeTexture(s.model, s.shape) != -1) {
                enableApply();
                showTexture(Qvi_GetShapeTexture(s.model, s.shape));
            }
        }
        return;
    }
    primitiveCombo->setEnabled(true);
    // An empty list leaves the index at -1, and the next test then returns before asking the
    // engine for a mesh.
    if (primitiveCombo->currentIndex() < 0 && primitiveCombo->count() > 0)
        primitiveCombo->setCurrentIndex(0);
    if (!shapeSelected() || primitiveCombo->currentIndex() < 0)
        return;
    const int32_t texture =
        Qvi_GetPrimitiveTexture(s.model, s.shape, primitiveCombo->currentIndex());
    // A mesh without a texture of its own gets an empty name box, so apply does nothing for it
    // until a file is named.
    if (texture == -1) {
        clearPicture();
    } else {
        enableApply();
        showTexture(texture);
    }
}

void Tex_MainForm::accept() {
    apply();
    finishClose();
    Qvb_RedrawViewsMarked();
    // The undo kind names the same target that openOnSelection backed up, with the shape again
    // tested before the part.
    if (shapeSelected())
        UndoKind = UndoEdit::ShapeTexture;
    else if (SelectionState.parts >= 0)
        UndoKind = UndoEdit::PartTexture;
    SceneModified = 1;
    Qvb_ApplyUiState(InteractionMode);
    clickOKCmd = 1;
    QDialog::accept();
}

// Esc and the window's close button end up here as well, since QDialog sends both to reject. The
// object is restored first, then selected again, and its handle switches are read from the
// restored shape.
void Tex_MainForm::reject() {
    const SelectionStateRecord& s = SelectionState;
    if (shapeSelected()) {
        Qvi_RestoreShape(1);
        Qvi_SelectShape(s.model, s.shape);
        int32_t move = 7, rotate = 7, size = 7;
        Qvi_GetShapeHandleControlSW(s.model, s.shape, &move, &rotate, &size);
        Qvi_SetHandleControlSW(move, rotate, size);
    } else if (s.parts >= 0) {
        Qvi_RestoreParts(1);
        Qvi_SelectParts(s.parts);
        Qvb_ApplyPartHandles(s.parts);
    }
    finishClose();
    Qvb_RedrawViewsMarked();
    clickOKCmd = 0;
    QDialog::reject();
}

void Tex_MainForm::finishClose() {
    // The flag lets the UI state be reset once, however often the closing path is taken.
    if (closed_)
        return;
    closed_ = true;
    Qvb_ApplyUiState(SelectionState.parts >= 0 ? UiMode::PartSelected
                     : shapeSelected()         ? UiMode::ShapeSelected
                                               : UiMode::Selecting);
}

// The frame calls enclose the whole modal run. The form lives on the stack, so clickOKCmd is read
// after exec returns and before the form is destroyed: 1 after OK, 0 after Cancel.
int16_t Tex_ShowMainForm() {
    Lev_FrameDialog(true);
    Tex_MainForm form(QApplication::activeWindow());
    form.openOnSelection();
    form.exec();
    Lev_FrameDialog(false);
    return form.clickOKCmd;
}
