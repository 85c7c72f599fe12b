/*
 * Shows five properties of a QObject in a modal dialog and writes back only those the user
 * touched. The constructor lays out the widgets, ties each field to its own changed flag and ends
 * by loading the control's values. On applying, text passes through the parse helpers into locals,
 * from there into the members and last into setProperty, so a failed check stops before any member
 * changes. Loading and a successful apply both clear the flags. OK closes only after a successful
 * apply, Apply leaves the dialog open, and Cancel closes without writing.
 */
#include "splitproppage.h"

#include "dialogunits.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {

// The parent owns the edit, so the page keeps only a plain pointer. The id is kept as a dynamic
// property on the widget.
QLineEdit* makeEdit(QWidget* parent, const char* name, int id, bool enabled, QRect place) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setProperty("controlId", id);
    edit->setEnabled(enabled);
    edit->setFrame(true);
    edit->setGeometry(place);
    return edit;
}

} // namespace

CSplitPropPage::CSplitPropPage(QObject* control, QWidget* parent)
    : QDialog(parent), control_(control) {
    setObjectName(QStringLiteral("SplitPropPage"));
    setWindowTitle(QStringLiteral("一般"));
    setModal(true);
    setFont(panesash::dialogFont(9));
    // The units are computed from the page's font, so the font has to be set before this line.
    const panesash::DialogUnits du(font());

    // The page itself: 140 x 68 dialog units, the labels at x 14 left of their fields.
    static const struct {
        const char* text;
        int y;
    } labels[] = {{"ボーダー幅", 8},
                  {"分割線の交点Ｘ", 19},
                  {"分割線の交点Ｙ", 31},
                  {"分割線表示", 42},
                  {"分割の数", 53}};
    for (const auto& label : labels) {
        auto* text = new QLabel(QString::fromUtf8(label.text), this);
        text->setGeometry(du.rect(14, label.y, 60, 8).adjusted(0, 0, 0, 2));
    }
    borderEdit_ = makeEdit(this, "BorderEdit", 202, true, du.rect(75, 6, 42, 12));
    crossXEdit_ = makeEdit(this, "CrossXEdit", 203, false, du.rect(75, 18, 42, 12));
    crossYEdit_ = makeEdit(this, "CrossYEdit", 204, false, du.rect(75, 30, 42, 12));
    dispModeCheck_ = new QCheckBox(QStringLiteral("表示"), this);
    dispModeCheck_->setObjectName(QStringLiteral("DispModeCheck"));
    dispModeCheck_->setProperty("controlId", 205);
    dispModeCheck_->setEnabled(false);
    dispModeCheck_->setGeometry(du.rect(76, 42, 35, 9).adjusted(0, 0, 0, 2));
    dispModeExEdit_ = makeEdit(this, "DispModeExEdit", 206, true, du.rect(75, 51, 42, 12));
    setTabOrder(borderEdit_, crossXEdit_);
    setTabOrder(crossXEdit_, crossYEdit_);
    setTabOrder(crossYEdit_, dispModeCheck_);
    setTabOrder(dispModeCheck_, dispModeExEdit_);

    // The property sheet's buttons below the page.
    buttons_ = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    buttons_->button(QDialogButtonBox::Apply)->setText(QStringLiteral("適用(&A)"));
    const QSize buttonSize = buttons_->sizeHint();
    const int margin = du.x(4);
    // The wider of page and button row wins, so the buttons are not cut off when their texts need
    // more than 140 units.
    const int width = std::max(du.x(140), buttonSize.width() + 2 * margin);
    buttons_->setGeometry(width - margin - buttonSize.width(), du.y(68), buttonSize.width(),
                          buttonSize.height());
    setFixedSize(width, du.y(68) + buttonSize.height() + margin);
    connect(buttons_, &QDialogButtonBox::accepted, this, &CSplitPropPage::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply raises neither accepted nor rejected, so its click is connected by itself. The result
    // is dropped because a refused field simply leaves the page open.
    connect(buttons_->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            [this] { apply(); });

    // A field counts as changed once the user edits it, whatever value it ends with.
    connect(borderEdit_, &QLineEdit::textEdited, this, [this] { borderChanged_ = true; });
    // textEdited and clicked report user input only; setText and setChecked do not raise them, so
    // loading the page marks nothing as changed.
    connect(crossXEdit_, &QLineEdit::textEdited, this, [this] { crossXChanged_ = true; });
    connect(crossYEdit_, &QLineEdit::textEdited, this, [this] { crossYChanged_ = true; });
    connect(dispModeCheck_, &QCheckBox::clicked, this, [this] { dispModeChanged_ = true; });
    connect(dispModeExEdit_, &QLineEdit::textEdited, this, [this] { dispModeExChanged_ = true; });

    // Has to come last, since it fills the widgets created above.
    readFromControl();
}

QString CSplitPropPage::integerMessage() {
    return QStringLiteral("整数を入力してください。");
}

QString CSplitPropPage::rangeMessage(int low, int high) {
    return QStringLiteral("%1 から %2 までの整数を入力してください。").arg(low).arg(high);
}

// QPointer turns null when the control is destroyed; the members then keep their last values and
// those are shown.
void CSplitPropPage::readFromControl() {
    if (control_) {
        crossX_ = short(control_->property("CrossX").toInt());
        crossY_ = short(control_->property("CrossY").toInt());
        dispMode_ = control_->property("DispMode").toBool();
        border_ = short(control_->property("Border").toInt());
        dispModeEx_ = control_->property("DispModeEx").toInt();
    }
    crossXEdit_->setText(QString::number(crossX_));
    crossYEdit_->setText(QString::number(crossY_));
    dispModeCheck_->setChecked(dispMode_);
    borderEdit_->setText(QString::number(border_));
    dispModeExEdit_->setText(QString::number(dispModeEx_));
    crossXChanged_ = crossYChanged_ = dispModeChanged_ = borderChanged_ = dispModeExChanged_ =
        false;
}

void CSplitPropPage::refuse(QLineEdit* edit, const QString& message) {
    QMessageBox::warning(this, QStringLiteral("Split Control"), message);
    edit->setFocus();
    edit->selectAll();
}

// Parses in 64 bits so that the range is checked before narrowing: 40000 parses but exceeds 32767
// and is refused instead of wrapping. Empty text fails too. On failure the caller's value stays
// untouched.
bool CSplitPropPage::parseShort(QLineEdit* edit, short& value) {
    bool ok = false;
    const qlonglong number = edit->text().trimmed().toLongLong(&ok);
    if (!ok || number < std::numeric_limits<short>::min() ||
        number > std::numeric_limits<short>::max()) {
        refuse(edit, integerMessage());
        return false;
    }
    value = short(number);
    return true;
}

// Same steps as parseShort with 32-bit limits, so 3000000000 is refused.
bool CSplitPropPage::parseLong(QLineEdit* edit, int32_t& value) {
    bool ok = false;
    const qlonglong number = edit->text().trimmed().toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max()) {
        refuse(edit, integerMessage());
        return false;
    }
    value = int32_t(number);
    return true;
}

bool CSplitPropPage::apply() {
    // Every field is read and checked, in the page's order, before anything is written.
    short crossX = 0, crossY = 0, border = 0;
    int32_t dispModeEx = 0;
    // The || stops at the first refusal, so at most one message box appears per attempt. The
    // disabled crossing fields are parsed as well.
    if (!parseShort(crossXEdit_, crossX) || !parseShort(crossYEdit_, crossY))
        return false;
    const bool dispMode = dispModeCheck_->isChecked();
    if (!parseShort(borderEdit_, border) || !parseLong(dispModeExEdit_, dispModeEx))
        return false;
    // 0 and 5 are valid integers and pass parseLong; they are refused here with the message that
    // names the range.
    if (dispModeEx < 1 || dispModeEx > 4) {
        refuse(dispModeExEdit_, rangeMessage(1, 4));
        return false;
    }
    crossX_ = crossX;
    crossY_ = crossY;
    dispMode_ = dispMode;
    border_ = border;
    dispModeEx_ = dispModeEx;
    if (control_) {
        // Skipping untouched fields keeps the page from overwriting a value the control changed by
        // itself while the page was open.
        if (crossXChanged_)
            control_->setProperty("CrossX", QVariant::fromValue(crossX_));
        if (crossYChanged_)
            control_->setProperty("CrossY", QVariant::fromValue(crossY_));
        if (dispModeChanged_)
            control_->setProperty("DispMode", dispMode_);
        if (borderChanged_)
            control_->setProperty("Border", QVariant::fromValue(border_));
        // Written after DispMode because this setter also switches DispMode: 1 turns it off, 2 to
        // 4 turn it on, and that result stands.
        if (dispModeExChanged_)
            control_->setProperty("DispModeEx", dispModeEx_);
    }
    // Without this, OK after Apply would write the same values a second time.
    crossXChanged_ = crossYChanged_ = dispModeChanged_ = borderChanged_ = dispModeExChanged_ =
        false;
    return true;
}

void CSplitPropPage::accept() {
    if (apply())
        QDialog::accept();
}
