/*
 * Holds the defaults for mapping a dropped palette texture in the Pal_ variables and lets the user
 * change them in a modal dialog. PaletteRegGet fills the variables from the settings key, the
 * Pal_TexForm constructor turns them into widget states, and OKCmd_Click turns the widgets back
 * into variables and stores them through PaletteRegSet. Cancelling leaves the variables as they
 * were, because the dialog assigns them nowhere but in OKCmd_Click. Pal_HDiv and Pal_VDiv carry
 * either repeat counts or lengths, so they have to be read together with Pal_method.
 */
#include "palettetexform.h"
#include "common/messagebox.h"

#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"
#include "common/regnumbers.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"

#include "vendra.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The constructor tests for this value or more, while OK stores exactly this value, so a stored
// method of 7 opens as sizes and is written back as 4.
constexpr int32_t kSizeMethod = 4;

void setLong(int32_t key, const char* name, int32_t value) {
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(key, valueName.ref(), value);
}

// An unknown unit number gives an empty string, since an index outside 0 to 3 would read past the
// four names.
QString unitName() {
    int32_t unit = 0;
    Qvi_GetUnit(&unit);
    const char* const names[4] = {"mm", "cm", "m", "inch"};
    return unit >= 0 && unit <= 3 ? QString::fromLatin1(names[unit]) : QString();
}

// A box checked when the user presses Enter (swallowed) or leaves it.
class CheckedBox : public QLineEdit {
public:
    // The check receives the box itself, so one function without captures serves both boxes of a
    // pair.
    CheckedBox(QWidget* parent, const char* name, std::function<void(QLineEdit*)> check)
        : QLineEdit(parent), check_(std::move(check)) {
        setObjectName(QString::fromLatin1(name));
        connect(this, &QLineEdit::editingFinished, this, [this] { check_(this); });
    }

protected:
    // Enter is accepted here and not handed to QLineEdit, so it does not travel on to the dialog
    // and press the default OK button.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            check_(this);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    // Called without a test for emptiness, so a box must be built with a real function.
    std::function<void(QLineEdit*)> check_;
};

} // namespace

void PaletteRegGet() {
    RegKeyHandle palette("Palette");
    const int32_t key = palette.handle();
    Qvb_GetRegLong(key, "method", Pal_method, 0);
    Qvb_GetRegLong(key, "rotate", Pal_rotate, 0);
    Qvb_GetRegLong(key, "reverse", Pal_reverse, 0);
    Qvb_GetRegLong(key, "modulation", Pal_modulation, 0);
    Qvb_GetRegLong(key, "UseDefalut", Pal_UseDefalut, 0);
    // The two divisions are stored as text, which can hold a fraction, and are parsed after
    // reading; the integer values go straight into their variables.
    QString h, v;
    getRegText(key, "HDiv", h, QStringLiteral("1"));
    getRegText(key, "VDiv", v, QStringLiteral("1"));
    Pal_HDiv = float(leadingNumber(h));
    Pal_VDiv = float(leadingNumber(v));
}

// Writes the Pal_ variables and not the widgets, so OKCmd_Click has to assign them before calling
// this.
void PaletteRegSet() {
    RegKeyHandle palette("Palette");
    const int32_t key = palette.handle();
    setLong(key, "method", Pal_method);
    setLong(key, "rotate", Pal_rotate);
    setLong(key, "reverse", Pal_reverse);
    writeRegNumber(key, "HDiv", Pal_HDiv);
    writeRegNumber(key, "VDiv", Pal_VDiv);
    setLong(key, "modulation", Pal_modulation);
    setLong(key, "UseDefalut", Pal_UseDefalut);
}

// The widgets are built first and then filled from the Pal_ variables. The toggled handlers are
// connected after that, so loading the stored state does not trigger them.
Pal_TexForm::Pal_TexForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Pal_TexForm"));
    setWindowTitle(QStringLiteral("パレット設定－ﾃｸｽﾁｬ"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* layout = new QVBoxLayout(this);
    modulationCheck_ = new QCheckBox(QStringLiteral("テクスチャに陰影を付ける"), this);
    transparencyCheck_ = new QCheckBox(QStringLiteral("黒色を透明にする"), this);
    sealCheck_ = new QCheckBox(QStringLiteral("ｼｰﾙ貼付け"), this);
    named(modulationCheck_, "ModulationCheck");
    named(transparencyCheck_, "TransparencyCheck");
    named(sealCheck_, "SealCheck");
    layout->addWidget(modulationCheck_);
    layout->addWidget(transparencyCheck_);
    layout->addWidget(sealCheck_);

    auto* sizes = new QGridLayout;
    sizeMode_[0] = new QRadioButton(QStringLiteral("テクスチャの反復回数を指定"), this);
    sizeMode_[1] = new QRadioButton(QStringLiteral("テクスチャのサイズを指定"), this);
    // All radio buttons here share the dialog as parent and would exclude each other; separate
    // groups let one size mode and one rotation be checked at the same time.
    auto* sizeGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        sizeGroup->addButton(sizeMode_[i]);
        sizeMode_[i]->setObjectName(QStringLiteral("SizeModeOption(%1)").arg(i));
        connect(sizeMode_[i], &QRadioButton::clicked, this, [this] { sizeModeChanged(); });
    }
    // The limits 1 and 30 appear again in OKCmd_Click, as do those of the size check; change both
    // places together.
    auto checkRepeat = [](QLineEdit* box) { Qvb_CheckLongText(box, 1, 1, 30); };
    auto checkSize = [](QLineEdit* box) {
        Qvb_CheckSingleText(box, 1, LengthStep, 1e10f, LengthFormat);
    };
    hDiv_ = new CheckedBox(this, "HDivText", checkRepeat);
    vDiv_ = new CheckedBox(this, "VDivText", checkRepeat);
    width_ = new CheckedBox(this, "WidthText", checkSize);
    height_ = new CheckedBox(this, "HeightText", checkSize);
    repeatLabels_[0] = new QLabel(QStringLiteral("反復数"), this);
    repeatLabels_[1] = new QLabel(QStringLiteral("×"), this);
    sizeLabels_[0] = new QLabel(QStringLiteral("サイズ"), this);
    sizeLabels_[1] = new QLabel(QStringLiteral("×"), this);
    for (int i = 0; i < 2; ++i) {
        unitLabel_[i] = new QLabel(unitName(), this);
        // These names count from 1, one above the array index, whereas the SizeModeOption names
        // count from 0.
        unitLabel_[i]->setObjectName(QStringLiteral("UnitLabel(%1)").arg(i + 1));
    }
    sizes->addWidget(sizeMode_[0], 0, 0, 1, 5);
    sizes->addWidget(repeatLabels_[0], 1, 0);
    sizes->addWidget(hDiv_, 1, 1);
    sizes->addWidget(repeatLabels_[1], 1, 2);
    sizes->addWidget(vDiv_, 1, 3);
    sizes->addWidget(sizeMode_[1], 2, 0, 1, 5);
    sizes->addWidget(sizeLabels_[0], 3, 0);
    sizes->addWidget(width_, 3, 1);
    sizes->addWidget(unitLabel_[0], 3, 2);
    sizes->addWidget(sizeLabels_[1], 3, 3);
    sizes->addWidget(height_, 3, 4);
    sizes->addWidget(unitLabel_[1], 3, 5);
    layout->addLayout(sizes);

    auto* rotation = new QHBoxLayout;
    rotateCheck_ = new QCheckBox(QStringLiteral("回転"), this);
    named(rotateCheck_, "RotateCheck");
    rotation->addWidget(rotateCheck_);
    // 180 and 270 carry the half-width semi-voiced mark in place of a degree sign.
    const QString mark = QString(QChar(0xFF9F));
    const QString captions[3] = {QStringLiteral("90°"), QStringLiteral("180") + mark,
                                 QStringLiteral("270") + mark};
    const char* const names[3] = {"Rot90Option", "Rot180Option", "Rot270Option"};
    auto* rotationGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        rotation_[i] = new QRadioButton(captions[i], this);
        rotationGroup->addButton(rotation_[i]);
        named(rotation_[i], names[i]);
        rotation->addWidget(rotation_[i]);
    }
    layout->addLayout(rotation);
    auto* mirror = new QGroupBox(QStringLiteral("反転"), this);
    auto* mirrorLayout = new QHBoxLayout(mirror);
    horizontalCheck_ = new QCheckBox(QStringLiteral("水平"), mirror);
    verticalCheck_ = new QCheckBox(QStringLiteral("垂直"), mirror);
    named(horizontalCheck_, "HorizontalCheck");
    named(verticalCheck_, "VerticalCheck");
    mirrorLayout->addWidget(horizontalCheck_);
    mirrorLayout->addWidget(verticalCheck_);
    layout->addWidget(mirror);
    defaultChk_ = new QCheckBox(QStringLiteral("貼りつけてある設定を使用"), this);
    named(defaultChk_, "DefaultChk");
    // The box stays hidden but still carries Pal_UseDefalut through the dialog: it is set from the
    // variable below and read back on OK, so the stored choice survives.
    defaultChk_->hide();

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OKCmd_Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Cancel, Escape and the close box all end in rejected, so one connection covers them; accept
    // does not emit it.
    connect(this, &QDialog::rejected, this, [] { Qvb_RedrawViewsMarked(); });

    // Opening: the values of the run.
    hDiv_->setText(QStringLiteral("1"));
    vDiv_->setText(QStringLiteral("1"));
    width_->setText(formatNumber(1, LengthFormat));
    height_->setText(formatNumber(1, LengthFormat));
    // Only the pair of boxes belonging to the stored mode takes the values, and the other keeps
    // the 1 set above. With method 4 and Pal_HDiv 250 the width box shows 250 and the repeat box
    // 1.
    const bool sizeMode = Pal_method >= kSizeMethod;
    if (sizeMode) {
        width_->setText(formatNumber(Pal_HDiv, LengthFormat));
        height_->setText(formatNumber(Pal_VDiv, LengthFormat));
    } else {
        hDiv_->setText(generalNumber(Pal_HDiv));
        vDiv_->setText(generalNumber(Pal_VDiv));
    }
    sizeMode_[sizeMode ? 1 : 0]->setChecked(true);
    // Checking a button from code does not emit clicked, so the enabled states are set here by
    // hand.
    sizeModeChanged();
    horizontalCheck_->setChecked(Pal_reverse & 1);
    verticalCheck_->setChecked(Pal_reverse & 2);
    // 90 degrees is preselected even with rotation off, so ticking the rotation box has a valid
    // choice ready. A positive angle other than 180 or 270 also opens as 90.
    rotation_[0]->setChecked(true);
    if (Pal_rotate > 0) {
        rotateCheck_->setChecked(true);
        if (Pal_rotate == 180)
            rotation_[1]->setChecked(true);
        else if (Pal_rotate == 270)
            rotation_[2]->setChecked(true);
    }
    auto rotationEnabled = [this] {
        for (QRadioButton* option : rotation_)
            option->setEnabled(rotateCheck_->isChecked());
    };
    rotationEnabled();
    connect(rotateCheck_, &QCheckBox::toggled, this, rotationEnabled);
    // The bits are independent: a stored 6 is 2 + 4 and opens with black transparent and sticker
    // checked and shading unchecked.
    modulationCheck_->setChecked(Pal_modulation & 1);
    transparencyCheck_->setChecked(Pal_modulation & 2);
    sealCheck_->setChecked(Pal_modulation & 4);
    sealCheck_->setEnabled(transparencyCheck_->isChecked());
    // The sticker depends on transparency, so switching that off also clears the sticker; a choice
    // of 6 falls to 0, not to 4.
    connect(transparencyCheck_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            sealCheck_->setChecked(false);
        sealCheck_->setEnabled(on);
    });
    defaultChk_->setChecked(Pal_UseDefalut != 0);
}

// Enables the entry pair of the chosen mode with its labels and disables the other. The texts
// stay, so switching back shows what was typed before.
void Pal_TexForm::sizeModeChanged() {
    const bool sizes = sizeMode_[1]->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{hDiv_, vDiv_, repeatLabels_[0], repeatLabels_[1]})
        w->setEnabled(!sizes);
    for (QWidget* w : std::initializer_list<QWidget*>{width_, height_, sizeLabels_[0],
                                                      sizeLabels_[1], unitLabel_[0], unitLabel_[1]})
        w->setEnabled(sizes);
}

// Reads the boxes through the same checks as on leaving them, so a box that never lost the focus
// is limited too. The variables are assigned first, then stored, and accept comes last.
void Pal_TexForm::OKCmd_Click() {
    if (sizeMode_[1]->isChecked()) {
        Pal_method = kSizeMethod;
        Pal_HDiv = Qvb_CheckSingleText(width_, 1, LengthStep, 1e10f, LengthFormat);
        Pal_VDiv = Qvb_CheckSingleText(height_, 1, LengthStep, 1e10f, LengthFormat);
    } else {
        Pal_method = 0;
        Pal_HDiv = float(Qvb_CheckLongText(hDiv_, 1, 1, 30));
        Pal_VDiv = float(Qvb_CheckLongText(vDiv_, 1, 1, 30));
    }
    // Each checked box counts as 1 and is weighted by its bit: shading with black transparent
    // gives 1 + 2 = 3.
    Pal_modulation = 2 * transparencyCheck_->isChecked() + 4 * sealCheck_->isChecked() +
                     modulationCheck_->isChecked();
    Pal_reverse = 2 * verticalCheck_->isChecked() + horizontalCheck_->isChecked();
    // The chosen angle counts only while the rotation box is ticked; otherwise 0 is stored
    // whichever option is selected.
    Pal_rotate = !rotateCheck_->isChecked()  ? 0
                 : rotation_[0]->isChecked() ? 90
                 : rotation_[1]->isChecked() ? 180
                                             : 270;
    Pal_UseDefalut = defaultChk_->isChecked() ? 1 : 0;
    PaletteRegSet();
    accept();
}

int16_t showPaletteTexForm(QWidget* parent) {
    const AnsweredOverToolWindows framing;
    Pal_TexForm form(parent ? parent : QApplication::activeWindow());
    // With a hook set, the dialog is shown without a modal loop and the answer is taken as soon as
    // the hook returns. A hook that never triggers OK yields 0.
    if (Pal_TexForm::showHook) {
        form.show();
        Pal_TexForm::showHook(&form);
        return form.result() == QDialog::Accepted ? 1 : 0;
    }
    return form.exec() == QDialog::Accepted ? 1 : 0;
}
