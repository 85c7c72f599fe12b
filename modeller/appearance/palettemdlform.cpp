/*
 * Two dialogs of the palette strip: a modal one that edits the DXF read options and a tool window
 * that shows one comment. SetPaletteMdl builds the options dialog on the stack and runs it; the
 * Pal_Dxf_ globals fill its controls at construction and are written back in the OK handler alone.
 * ShowText works with a single viewer, held in a guarded pointer that turns null when the window
 * is deleted, and reuses it while it exists. Both classes call Lev_FrameDialog(true) last in the
 * constructor and Lev_FrameDialog(false) in the destructor, and the two calls must stay paired.
 */
#include "palettemdlform.h"

#include "common/redraw.h"
#include "common/windowplacement.h"
#include "parts/levwindowform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

Pal_MdlForm::Pal_MdlForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Pal_MdlForm"));
    setWindowTitle(QStringLiteral("パレット設定－オブジェクト"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("ＤＸＦファイル設定"), this));
    auto* kinds = new QGroupBox(QStringLiteral("読込みデータ"), this);
    auto* kindsLayout = new QVBoxLayout(kinds);
    const char* captions[3] = {"３ＤＦＡＣＥ", "３Ｄ多角形", "３Ｄメッシュ"};
    const int16_t values[3] = {Pal_Dxf_face, Pal_Dxf_poly, Pal_Dxf_mesh};
    std::array<QCheckBox*, 3> checks{};
    for (int i = 0; i < 3; ++i) {
        checks[i] = new QCheckBox(QString::fromUtf8(captions[i]), kinds);
        checks[i]->setObjectName(QStringLiteral("DxfType(%1)").arg(i));
        // Any value but 0 ticks the box; OK writes back exactly 1 or 0.
        checks[i]->setChecked(values[i] != 0);
        kindsLayout->addWidget(checks[i]);
    }
    layout->addWidget(kinds);
    auto* units = new QGroupBox(QStringLiteral("単位系"), this);
    auto* unitsLayout = new QVBoxLayout(units);
    auto* unit = new QComboBox(units);
    unit->setObjectName(QStringLiteral("DXFUnit"));
    const char* names[4] = {" ｍｍ", " ｃｍ", " ｍ", " ｉｎｃｈ"};
    for (int i = 0; i < 4; ++i)
        unit->addItem(QString::fromUtf8(names[i]), i);
    // A unit outside 0 to 3 goes to the nearest row, so 7 shows as inch. Without the clamp the box
    // would have no current row and OK would store -1.
    unit->setCurrentIndex(std::clamp<int>(Pal_Dxf_unit, 0, 3));
    unitsLayout->addWidget(unit);
    layout->addWidget(units);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The control pointers are captured by value because the local variables are gone when the
    // button is clicked.
    connect(ok, &QPushButton::clicked, this, [this, checks, unit] {
        Pal_Dxf_face = checks[0]->isChecked() ? 1 : 0;
        Pal_Dxf_poly = checks[1]->isChecked() ? 1 : 0;
        Pal_Dxf_mesh = checks[2]->isChecked() ? 1 : 0;
        Pal_Dxf_unit = int16_t(unit->currentIndex());
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &Pal_MdlForm::reject);
    // The controls alone make a window narrower than its title.
    setMinimumWidth(widthForTitle(this));
    Lev_FrameDialog(true);
}

Pal_MdlForm::~Pal_MdlForm() {
    Lev_FrameDialog(false);
}

// "ｷｬﾝｾﾙ", Escape and the close box keep the choices as they were.
void Pal_MdlForm::reject() {
    // The base class hides the dialog and ends exec() with Rejected before the views are redrawn.
    QDialog::reject();
    Qvb_RedrawViewsMarked();
}

int16_t SetPaletteMdl() {
    Pal_MdlForm form(QApplication::activeWindow());
    return form.exec() == QDialog::Accepted ? 1 : 0;
}

namespace {
QPointer<Pal_ComViewForm> viewer;
}

Pal_ComViewForm::Pal_ComViewForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Pal_ComViewForm"));
    setWindowTitle(QStringLiteral("コメント"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing deletes the window, which nulls the viewer pointer and runs the destructor's
    // Lev_FrameDialog(false). If it were just hidden, that call would not come until the parent
    // was destroyed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("Text1"));
    text->setReadOnly(true);
    layout->addWidget(text);
    Lev_FrameDialog(true);
}

Pal_ComViewForm::~Pal_ComViewForm() {
    Lev_FrameDialog(false);
}

Pal_ComViewForm* Pal_ComViewForm::current() {
    return viewer;
}

void Pal_ComViewForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The activation event arrives for gaining and losing the focus alike, so the window state is
    // asked. A window that is already hidden is not closed a second time.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        close();
}

void ShowText(const QString& text) {
    if (!viewer)
        viewer = new Pal_ComViewForm(QApplication::activeWindow());
    viewer->findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->setPlainText(text);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}
