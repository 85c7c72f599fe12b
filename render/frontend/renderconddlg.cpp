/*
 * Shows the render conditions held in in_ and takes each change back into it as the user makes it.
 * Combo boxes, radio buttons and check boxes write at once through their signals, while typed
 * fields are checked and stored by eventFilter when they lose the focus. Sizes are held in pixels
 * and converted to and from the chosen unit just for the screen. showSize, push, fillSamples,
 * selectSample and enableRenderer bring the controls back in line with in_ after a change. The
 * start and cancel buttons gather and restore nothing; they end the dialog with a result code.
 */
#include "renderconddlg.h"

#include "lustrel.h"
#include "paths/paths.h"
#include "ui.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace glimmoth {

namespace {

// Sample counts in the order of the list that fillSamples builds for anti-aliasing type 3; list
// and table have to change together.
const int kPatternLevels[9] = {2, 3, 4, 5, 6, 8, 9, 12, 16};

// A value formatted with "%.1f" and read back, as the dialog rounds every converted size.
double oneDecimal(double v) {
    // Both directions of the size conversion round this way, so a displayed size leads back to its
    // pixels: 640 at 72 dpi is 22.5778 cm, shown as 22.6.
    return QString::asprintf("%.1f", v).toDouble();
}

QString numberText(double v) {
    // Seven significant digits drop needless zeros and hide the noise of a float: 0.01 held as a
    // float prints as 0.01, not 0.00999999978.
    return QString::number(v, 'g', 7);
}

} // namespace

double CRenderCondDlg::shownSize(int32_t pixels, int32_t unit, int32_t resolution) {
    // A resolution that is zero or negative counts as 72 dpi, here and in pixelsOfSize, so the
    // division is defined and both directions agree.
    const double r = resolution > 0 ? resolution : 72;
    // The unit is the index in the unit list: 0 dots, 1 centimetres, 2 millimetres, 3 inches.
    switch (unit) {
    case 1:
        return oneDecimal(pixels / r * 2.54);
    case 2:
        return oneDecimal(pixels / r * 25.4);
    case 3:
        return oneDecimal(pixels / r);
    default:
        return pixels;
    }
}

// The reverse of shownSize. Returns -1 for a size out of range and then fills the message, if one
// is wanted, with the limits in the current unit.
int32_t CRenderCondDlg::pixelsOfSize(double v, int32_t unit, int32_t resolution, QString* message) {
    if (unit == 0) {
        // The test is written as a negation so that a NaN, which fails every comparison, is
        // refused too.
        if (!(v >= 8 && v <= 4096)) {
            if (message)
                *message = QStringLiteral("8 から 4096 迄の数値を入力してください。");
            return -1;
        }
        // A fraction of a dot is cut off: 640.9 becomes 640.
        return int32_t(v);
    }
    const double r = resolution > 0 ? resolution : 72;
    struct Unit {
        double lo, hi, factor;
    };
    // The limits are 8 and 4096 pixels expressed at 1 dpi, so dividing by the resolution gives the
    // real ones; the factor is inches per unit. Row 0 is a filler that lets the unit serve as the
    // index.
    const Unit units[4] = {{0, 0, 0},
                           {20.32, 10403.84, 0.39370078740157477},
                           {203.2, 104038.4, 0.03937007874015748},
                           {8.0, 4096.0, 1.0}};
    const Unit& u = units[std::clamp(unit, 1, 3)];
    // The input is compared with the rounded limits, the same figures the message names. For
    // centimetres at 72 dpi they are 0.3 and 144.5, which convert to 8 and 4096 pixels.
    const QString lo = QString::asprintf("%.1f", u.lo / r),
                  hi = QString::asprintf("%.1f", u.hi / r);
    if (!(v >= lo.toDouble() && v <= hi.toDouble())) {
        if (message)
            *message = lo + QStringLiteral(" から ") + hi +
                       QStringLiteral(" 迄の数値を入力してください。");
        return -1;
    }
    // Rounding to one decimal before the cut keeps a product such as 99.9999999 from ending as 99.
    // The 22.6 cm from above give 640.6299, then 640.6, then 640.
    return int32_t(oneDecimal(v * r * u.factor));
}

CRenderCondDlg::CRenderCondDlg(QWidget* parent, CRenderDoc* doc)
    : QDialog(parent), doc_(doc), in_(doc->info) {
    setObjectName(QStringLiteral("130"));
    setWindowTitle(QStringLiteral("レンダリング条件設定"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto edit = [&](int id) {
        auto* e = new QLineEdit(this);
        e->setAlignment(Qt::AlignRight);
        named(e, id);
        // The filter gives every edit field made here its check on leaving and its handling of
        // Enter.
        e->installEventFilter(this);
        return e;
    };
    auto combo = [&](int id, const QStringList& items) {
        auto* c = new QComboBox(this);
        named(c, id);
        c->addItems(items);
        return c;
    };
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("視点位置"), this), row, 0);
    view_ = combo(1001, {});
    grid->addWidget(view_, row++, 1, 1, 3);

    auto* sizeBox = new QGroupBox(QStringLiteral("出力イメージサイズ"), this);
    auto* sg = new QGridLayout(sizeBox);
    width_ = edit(1002);
    height_ = edit(1003);
    unit_ = combo(1005, {QStringLiteral("ドット"), QStringLiteral("センチ"), QStringLiteral("ミリ"),
                         QStringLiteral("インチ")});
    resolution_ = edit(1006);
    sg->addWidget(new QLabel(QStringLiteral("幅"), this), 0, 0);
    sg->addWidget(width_, 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("×   高さ"), this), 0, 2);
    sg->addWidget(height_, 0, 3);
    sg->addWidget(unit_, 0, 4);
    sg->addWidget(new QLabel(QStringLiteral("解像度"), this), 1, 0);
    sg->addWidget(resolution_, 1, 1);
    sg->addWidget(new QLabel(QStringLiteral("dpi"), this), 1, 2);
    grid->addWidget(sizeBox, row++, 0, 1, 4);

    auto* bgBox = new QGroupBox(QStringLiteral("背景"), this);
    auto* bg = new QGridLayout(bgBox);
    pictureBox_ = new QCheckBox(QStringLiteral("背景イメージ"), this);
    named(pictureBox_, 1044);
    bg->addWidget(new QLabel(QStringLiteral("背景色"), this), 0, 0);
    const char* channel[3] = {"R:", "G:", "B:"};
    const int channelIds[3] = {1037, 1035, 1036};
    const char* initial[3] = {"RED", "GREEN", "BLUE"};
    for (int i = 0; i < 3; ++i) {
        bg->addWidget(new QLabel(QString::fromLatin1(channel[i]), this), 0, 1 + 2 * i);
        rgb_[i] = new QLabel(QString::fromLatin1(initial[i]), this);
        rgb_[i]->setFrameShape(QFrame::Panel);
        rgb_[i]->setFrameShadow(QFrame::Sunken);
        rgb_[i]->setAlignment(Qt::AlignRight);
        named(rgb_[i], channelIds[i]);
        bg->addWidget(rgb_[i], 0, 2 + 2 * i);
    }
    swatch_ = new QPushButton(this);
    named(swatch_, 1009);
    swatch_->setEnabled(false);
    colourButton_ = new QPushButton(QStringLiteral("選択"), this);
    named(colourButton_, 1011);
    bg->addWidget(swatch_, 0, 7);
    bg->addWidget(colourButton_, 0, 8);
    bg->addWidget(pictureBox_, 1, 0, 1, 2);
    picturePath_ = edit(1010);
    picturePath_->setAlignment(Qt::AlignLeft);
    picturePath_->setMaxLength(255);
    browse_ = new QPushButton(QStringLiteral("参照"), this);
    named(browse_, 1012);
    bg->addWidget(picturePath_, 1, 2, 1, 6);
    bg->addWidget(browse_, 1, 8);
    colourRadio_ = new QRadioButton(QStringLiteral("背景色"), this);
    pictureRadio_ = new QRadioButton(QStringLiteral("背景イメージ"), this);
    // These two stay hidden; the check box pictureBox_ is what switches the background kind.
    named(colourRadio_, 1007)->hide();
    named(pictureRadio_, 1008)->hide();
    grid->addWidget(bgBox, row++, 0, 1, 4);

    auto* methodBox = new QGroupBox(QStringLiteral("レンダリング方法"), this);
    auto* mg = new QGridLayout(methodBox);
    zbuffer_ = new QRadioButton(QStringLiteral("Zバッファ"), this);
    raytrace_ = new QRadioButton(QStringLiteral("レイトレーシング"), this);
    named(zbuffer_, 1013);
    named(raytrace_, 1014);
    shading_ = combo(
        1034, {QStringLiteral("フラットシェーディング"), QStringLiteral("グーロシェーディング")});
    mg->addWidget(zbuffer_, 0, 0);
    mg->addWidget(new QLabel(QStringLiteral("タイプ"), this), 0, 1);
    mg->addWidget(shading_, 0, 2);
    mg->addWidget(raytrace_, 1, 0);
    auto* rayBox = new QGroupBox(QStringLiteral("レイトレーシング条件設定"), this);
    auto* rg = new QGridLayout(rayBox);
    order_ = combo(1015, {QStringLiteral("シーケンシャル"), QStringLiteral("プログレッシブ")});
    antiBox_ = new QCheckBox(QStringLiteral("アンチエイリアス"), this);
    named(antiBox_, 1016);
    antiType_ = combo(1017, {QStringLiteral("格子状に分割し、平均"),
                             QStringLiteral("格子状に分割し、中心からの加重平均"),
                             QStringLiteral("ﾋﾟｸｾﾙ内のランダムな点で平均")});
    samples_ = combo(1018, {});
    depth_ = edit(1019);
    gain_ = edit(1020);
    rg->addWidget(new QLabel(QStringLiteral("レンダリング順序"), this), 0, 0);
    rg->addWidget(order_, 0, 1);
    rg->addWidget(antiBox_, 1, 0);
    rg->addWidget(new QLabel(QStringLiteral("タイプ"), this), 2, 0);
    rg->addWidget(antiType_, 2, 1);
    rg->addWidget(new QLabel(QStringLiteral("サンプリング数"), this), 3, 0);
    rg->addWidget(samples_, 3, 1);
    rg->addWidget(new QLabel(QStringLiteral("反射、屈折打ち切り回数"), this), 4, 0);
    rg->addWidget(depth_, 4, 1);
    rg->addWidget(new QLabel(QStringLiteral("反射、屈折打ち切り減衰率"), this), 5, 0);
    rg->addWidget(gain_, 5, 1);
    for (int i = 0; i < 3; ++i) {
        voxel_[i] = edit(1021 + i);
        // The voxel fields are hidden but still made, because push, enableRenderer and eventFilter
        // go through them.
        voxel_[i]->hide();
    }
    mg->addWidget(rayBox, 2, 0, 1, 3);
    grid->addWidget(methodBox, row++, 0, 1, 4);

    auto* start = new QPushButton(QStringLiteral("開始"), this);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    auto* dummy = new QPushButton(QStringLiteral("ﾀﾞﾐｰのﾎﾞﾀﾝ"), this);
    named(start, 1025);
    named(cancel, 2);
    named(dummy, 1043)->hide();
    // An auto-default button in a dialog would be pressed by Enter, so that is turned off for the
    // visible buttons.
    for (QPushButton* b : {start, cancel, colourButton_, browse_})
        b->setAutoDefault(false);
    grid->addWidget(start, row, 2);
    grid->addWidget(cancel, row, 3);

    // ---- Opening ----
    filling_ = true;
    // With no view table the list stays empty. At most 256 bytes of a name are read, so a name
    // that fills them without a closing zero does not run on.
    for (int32_t i = 0; i < GetViewCnt() && GetPVP(); ++i)
        view_->addItem(fromCp932(std::string(GetPVP()[i].name, strnlen(GetPVP()[i].name, 256))));
    view_->setCurrentIndex(in_.viewNumber);
    unit_->setCurrentIndex(in_.sizeUnit);
    resolution_->setText(QString::number(in_.resolution));
    showSize();
    const bool picture = in_.backgroundKind == 'i';
    colourRadio_->setChecked(in_.backgroundKind == 's');
    pictureRadio_->setChecked(picture);
    pictureBox_->setChecked(picture);
    picturePath_->setEnabled(picture);
    browse_->setEnabled(picture);
    // A picture unpacked from a binary render file is shown by its name.
    const std::string& path = in_.backgroundImage;
    // Just the part after the last separator is shown for an unpacked picture; eventFilter puts
    // the unpack folder in front again when the field is left.
    const size_t sep = qvpath::lastSeparator(path);
    picturePath_->setText(path.find("~qzbtmp") != std::string::npos && sep != std::string::npos
                              ? fromCp932(path.substr(sep + 1))
                              : fromCp932(path));
    zbuffer_->setChecked(in_.renderer == 0);
    raytrace_->setChecked(in_.renderer != 0);
    shading_->setCurrentIndex(in_.shading);
    // The list has sequential first and progressive second, while in_.order holds 1 for sequential
    // and 0 for progressive, so the index is swapped here and in the signal below.
    order_->setCurrentIndex(in_.order == 0 ? 1 : 0);
    // Level 1 means no anti-aliasing. The type counts from 1, the list from 0.
    antiBox_->setChecked(in_.antiLevel != 1);
    antiType_->setCurrentIndex(in_.antiType - 1);
    // The list has to be filled before an entry is selected, since filling clears it and loses the
    // selection.
    fillSamples();
    selectSample();
    enableRenderer();
    push();
    filling_ = false;

    // ---- Controls ----
    connect(start, &QPushButton::clicked, this, [this] { done(kStart); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
    connect(view_, &QComboBox::activated, this, [this](int i) {
        doc_->SelectView(i);
        showSize();
        push();
    });
    connect(unit_, &QComboBox::activated, this, [this](int i) {
        in_.sizeUnit = i;
        showSize();
        push();
    });
    connect(resolution_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int r = text.left(31).toInt(&ok);
        // Half-typed values are passed over without a message: on the way to 300, "3" and "30" are
        // ignored and "300" is taken. The complaint waits until the field is left.
        if (!ok || r < 36 || r > 2400)
            return;
        in_.resolution = r;
        // The pixels stay fixed and the displayed size follows the resolution: 640 pixels are 22.6
        // cm at 72 dpi and 5.4 cm at 300 dpi. Whole numbers are shown without a decimal.
        for (auto [field, pixels] : {std::pair{width_, in_.width}, {height_, in_.height}}) {
            const double v = shownSize(pixels, in_.sizeUnit, r);
            field->setText(v == std::floor(v) ? QString::asprintf("%d", int(v))
                                              : QString::asprintf("%.1f", v));
        }
    });
    connect(pictureBox_, &QCheckBox::clicked, this, [this] {
        // The new state is derived from in_ rather than from the box, which is then set to match.
        const bool picture = in_.backgroundKind != 'i';
        doc_->SetBackgroundKind(picture);
        pictureBox_->setChecked(picture);
        picturePath_->setEnabled(picture);
        browse_->setEnabled(picture);
        push();
    });
    connect(colourButton_, &QPushButton::clicked, this, [this] {
        const QColor c = askColour(this);
        // An invalid colour means that none was chosen, and the old one stays.
        if (!c.isValid())
            return;
        in_.background[0] = c.red();
        in_.background[1] = c.green();
        in_.background[2] = c.blue();
        push();
    });
    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString name =
            askFileName(this, FileDialog::Open, {},
                        QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ (*.bmp)|*.bmp|すべてのﾌｧｲﾙ　(*.*)|*.*||"));
        // The limit applies to the length in CP932 bytes, where a Japanese character can take two,
        // so the test comes after the conversion.
        const std::string path = toCp932(name);
        if (name.isEmpty() || path.size() > kTexturePathLimit)
            return;
        picturePath_->setText(name);
        in_.backgroundImage = path;
        push();
    });
    connect(zbuffer_, &QRadioButton::clicked, this, [this] {
        in_.renderer = 0;
        enableRenderer();
        push();
    });
    connect(raytrace_, &QRadioButton::clicked, this, [this] {
        in_.renderer = 1;
        enableRenderer();
        push();
    });
    connect(shading_, &QComboBox::activated, this, [this](int i) { in_.shading = i; });
    connect(order_, &QComboBox::activated, this, [this](int i) { in_.order = i == 0 ? 1 : 0; });
    connect(antiBox_, &QCheckBox::clicked, this, [this] {
        // Switching on starts at level 2, the first entry of either sample list; switching off
        // goes back to 1 and forgets the level chosen before.
        if (in_.antiLevel == 1) {
            in_.antiLevel = 2;
            antiBox_->setChecked(true);
        } else {
            in_.antiLevel = 1;
            antiBox_->setChecked(false);
        }
        selectSample();
        enableRenderer();
        push();
    });
    connect(antiType_, &QComboBox::activated, this, [this](int i) {
        in_.antiType = i + 1;
        fillSamples();
        // The two lists cover different levels, 16 for example exists just for type 3, so a new
        // type starts again at the first entry.
        in_.antiLevel = 2;
        selectSample();
        push();
    });
    connect(samples_, &QComboBox::activated, this, [this](int i) {
        // The same entry means different levels: entry 6 is 9 points for type 3, but level 8, an 8
        // x 8 grid, for the other types. The clamp keeps the index inside the table.
        in_.antiLevel = in_.antiType == 3 ? kPatternLevels[std::clamp(i, 0, 8)] : i + 2;
    });
}

void CRenderCondDlg::showSize() {
    width_->setText(numberText(shownSize(in_.width, in_.sizeUnit, in_.resolution)));
    height_->setText(numberText(shownSize(in_.height, in_.sizeUnit, in_.resolution)));
}

// Refreshes the colour, depth, gain and voxel displays from in_. Width and height are left to
// showSize, so text typed there is not rewritten by every change. Typed values that were not yet
// stored are overwritten here.
void CRenderCondDlg::push() {
    for (int i = 0; i < 3; ++i)
        rgb_[i]->setText(QString::number(in_.background[i]));
    swatch_->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3)")
                               .arg(in_.background[0])
                               .arg(in_.background[1])
                               .arg(in_.background[2]));
    depth_->setText(QString::number(in_.rayDepth));
    gain_->setText(numberText(in_.minGain));
    for (int i = 0; i < 3; ++i)
        voxel_[i]->setText(QString::number(in_.voxels[i]));
}

// Shading belongs to the Z-buffer and the other fields to the ray tracer. Type and sample count
// also need anti-aliasing to be on, so this has to run after a change of renderer or after the
// anti-aliasing box is clicked.
void CRenderCondDlg::enableRenderer() {
    const bool tracer = in_.renderer != 0;
    shading_->setEnabled(!tracer);
    for (QWidget* w : {static_cast<QWidget*>(order_), static_cast<QWidget*>(antiBox_),
                       static_cast<QWidget*>(depth_), static_cast<QWidget*>(gain_),
                       static_cast<QWidget*>(voxel_[0]), static_cast<QWidget*>(voxel_[1]),
                       static_cast<QWidget*>(voxel_[2])})
        w->setEnabled(tracer);
    antiType_->setEnabled(tracer && in_.antiLevel > 1);
    samples_->setEnabled(tracer && in_.antiLevel > 1);
}

void CRenderCondDlg::fillSamples() {
    samples_->clear();
    if (in_.antiType == 3) {
        for (const char* s : {"  ２点", "  ３点", "  ４点", "  ５点", "  ６点", "  ８点", "  ９点",
                              "１２点", "１６点"})
            samples_->addItem(QString::fromUtf8(s));
    } else {
        for (const char* s :
             {"  ４点 (2×2分割)", "  ９点 (3×3分割)", "１６点 (4×4分割)", "２５点 (5×5分割)",
              "３６点 (6×6分割)", "４９点 (7×7分割)", "６４点 (8×8分割)"})
            samples_->addItem(QString::fromUtf8(s));
    }
}

void CRenderCondDlg::selectSample() {
    const int32_t level = in_.antiLevel;
    int entry = -1;
    // Level 1 shows the first entry as well, the one that takes effect when anti-aliasing is
    // switched on.
    if (level == 1 || level == 2) {
        entry = 0;
    } else if (in_.antiType == 3) {
        for (int i = 0; i < 9; ++i)
            if (kPatternLevels[i] == level)
                entry = i;
    } else if (level >= 3 && level <= 8) {
        entry = level - 2;
    }
    // A level the list does not have, such as 7 for type 3, leaves -1 and so an empty selection.
    samples_->setCurrentIndex(entry);
}

void CRenderCondDlg::rangeMessage(QLineEdit* field, const QString& lo, const QString& hi,
                                  bool integer) {
    showMessage(this,
                lo + QStringLiteral(" から ") + hi +
                    (integer ? QStringLiteral(" までの整数を入力してください。")
                             : QStringLiteral(" までの数値を入力してください。")),
                QString::fromUtf8(kTitle), QMessageBox::Warning);
    // The focus goes back to the field, whose text is left for the user to correct.
    field->setFocus();
}

// Stores the number just when it is whole and within both limits, which are themselves allowed.
// Otherwise the target keeps its last good value and the user is told the range.
bool CRenderCondDlg::pullInt(QLineEdit* field, int lo, int hi, int32_t& to) {
    bool ok = false;
    const int v = field->text().trimmed().toInt(&ok);
    if (!ok || v < lo || v > hi) {
        rangeMessage(field, QString::number(lo), QString::number(hi), true);
        return false;
    }
    to = v;
    return true;
}

bool CRenderCondDlg::pullFloat(QLineEdit* field, double lo, double hi, float& to) {
    bool ok = false;
    const double v = field->text().trimmed().toDouble(&ok);
    if (!ok || v < lo || v > hi) {
        rangeMessage(field, numberText(lo), numberText(hi), false);
        return false;
    }
    to = float(v);
    return true;
}

void CRenderCondDlg::leaveSizeField(QLineEdit* field, bool width) {
    bool ok = false;
    const double v = field->text().trimmed().toDouble(&ok);
    // This wording serves for text that is no number; for a number out of range pixelsOfSize
    // replaces it with limits in the current unit.
    QString message = QStringLiteral("8 から 4096 迄の数値を入力してください。");
    const int32_t pixels = ok ? pixelsOfSize(v, in_.sizeUnit, in_.resolution, &message) : -1;
    if (pixels < 0) {
        showMessage(this, message, QString::fromUtf8(kTitle), QMessageBox::Warning);
        field->setFocus();
        return;
    }
    (width ? in_.width : in_.height) = pixels;
    push();
}

bool CRenderCondDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true; // Enter neither starts nor closes the dialog
    }
    // Fields are not checked while the constructor fills them or once the dialog is hidden, when a
    // message would have no field to lead back to.
    if (event->type() != QEvent::FocusOut || filling_ || !isVisible())
        return QDialog::eventFilter(watched, event);
    if (watched == width_ || watched == height_) {
        leaveSizeField(static_cast<QLineEdit*>(watched), watched == width_);
    } else if (watched == resolution_) {
        int32_t r = in_.resolution;
        if (pullInt(resolution_, 36, 2400, r)) {
            in_.resolution = r;
            // Width and height keep their pixels, so their displayed sizes change with the new
            // resolution.
            showSize();
            push();
        }
    } else if (watched == picturePath_) {
        const std::string text = toCp932(picturePath_->text());
        // Text with a separator is taken as a path, and empty text clears the picture. A bare name
        // is looked for in the unpack folder, the reverse of the shortened display; without such a
        // folder it stays bare.
        if (qvpath::lastSeparator(text) != std::string::npos || text.empty()) {
            in_.backgroundImage = text;
        } else {
            const std::string folder = CRenderDoc::unpackFolder();
            const std::string full = folder.empty() ? text : qvpath::join(folder, text);
            // A joined path over the limit is dropped and the former picture stays.
            if (full.size() <= kTexturePathLimit)
                in_.backgroundImage = full;
        }
    } else if (watched == depth_) {
        pullInt(depth_, 1, 20, in_.rayDepth);
    } else if (watched == gain_) {
        pullFloat(gain_, 0.01, 0.8, in_.minGain);
    } else {
        for (int i = 0; i < 3; ++i)
            if (watched == voxel_[i])
                pullInt(voxel_[i], 1, 256, in_.voxels[i]);
    }
    // The event still goes on to the field, which has to see that it lost the focus.
    return QDialog::eventFilter(watched, event);
}

} // namespace glimmoth
