/*
 * Runs a two-step dialog that turns typed dimensions into a grid of heights, lets the user edit it
 * on a coloured plan and writes a script file and a parameter file. Step one's fields pass through
 * ValidateStepOne and ApplyStepOne into params; AllocateGrid sizes heights, selection flags and
 * undo copy alike. The plan and the colour bar keep no terrain of their own: they read the form
 * while painting and pass mouse input to it. Points are marked in flags first, then ApplyHeight
 * writes their heights. A readable parameter file opens step two directly.
 */
#include "createform.h"

#include "angles/angles.h"
#include "common/pictures.h"
#include "common/wizardnotice.h"
#include "dialogs/cp932text.h"
#include "dialogs/notice.h"
#include "dialogs/wholefile.h"
#include "dialogs/windowsize.h"
#include "paths/paths.h"
#include "productregistry/productregistry.h"
#include "text/cp932.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

const char* const kTerrainTitle = "地形簡易作成ウィザード";

namespace {

// Entry 0 is the lowest height and entry 24 the highest. All entries must differ, because
// SelectColorBand finds the points of a band by comparing colours, not entry numbers.
constexpr QRgb kHeightColors[25] = {
    qRgb(0, 0, 0),       qRgb(0, 51, 0),      qRgb(0, 102, 0),     qRgb(0, 153, 0),
    qRgb(0, 127, 0),     qRgb(0, 160, 0),     qRgb(0, 199, 0),     qRgb(0, 222, 0),
    qRgb(0, 255, 0),     qRgb(51, 255, 0),    qRgb(102, 255, 0),   qRgb(153, 255, 0),
    qRgb(127, 255, 0),   qRgb(160, 255, 0),   qRgb(199, 255, 0),   qRgb(222, 255, 0),
    qRgb(255, 255, 0),   qRgb(255, 255, 51),  qRgb(255, 255, 102), qRgb(255, 255, 153),
    qRgb(255, 255, 127), qRgb(255, 255, 160), qRgb(255, 255, 199), qRgb(255, 255, 222),
    qRgb(255, 255, 255)};

// The position in this list is what params.unit stores, so reordering it would change the meaning
// of saved files.
const char* const kUnits[4] = {"m", "cm", "mm", "inch"};

// floor(v) + 1 when the fraction is above 0.5, else floor(v).
int nearest(double v) {
    // An exact half goes down: 2.5 gives 2, 2.6 gives 3.
    const double f = std::floor(v);
    return v - f > 0.5 ? int(f) + 1 : int(f);
}

QString tr8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

void notice(QWidget* parent, const char* text) {
    qvdialog::showNotice(parent, tr8("確認"), tr8(text), QMessageBox::Warning);
}

// The validator limits which characters can be typed, not their order, so an empty field, "-" or
// "5-3" can still occur. readField makes the final check.
QLineEdit* numberField(const QString& text, bool minus, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setMaxLength(8);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(minus ? "[-0-9]*" : "[0-9]*"), edit));
    return edit;
}

} // namespace

// ---- Plan view and colour bar ---------------------------------------------------------------

PlanView::PlanView(TCreateForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    // Qt does not clear the background of such a widget, so paintEvent has to cover the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlanView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const TCreateForm& f = *form_;
    // Without a grid params.heights may be empty, and height() does no bounds check.
    if (!f.gridBuilt)
        return;
    const int px = f.pixelsX;
    const int py = f.pixelsY;
    const bool mesh = f.MeshCmd->isChecked();
    // Heights belong to mesh points, not to cells, so both loops include the last index: 20 cells
    // have 21 points.
    for (int32_t i = 0; i <= f.cellsX; ++i) {
        for (int32_t j = 0; j <= f.cellsY; ++j) {
            // Each square is centred on its point. With 16 pixels per interval, point 1 covers 8
            // to 24 and point 2 begins at 24. The outer halves of the border squares fall outside
            // the widget and are clipped.
            const QRect cell(QPoint(i * px - px / 2, j * py - py / 2),
                             QPoint(i * px + px / 2, j * py + py / 2));
            p.fillRect(cell, QColor(f.HeightColor(f.height(i, j))));
        }
    }
    // Drawn after the squares, which would otherwise cover the lines.
    if (mesh) {
        p.setPen(QColor(0, 0, 255));
        for (int32_t j = 0; j <= f.cellsY; ++j)
            p.drawLine(0, j * py, f.cellsX * px, j * py);
        for (int32_t i = 0; i <= f.cellsX; ++i)
            p.drawLine(i * px, 0, i * px, f.cellsY * py);
    }
    // Markers are painted over the cells on every paint, so that they never need erasing.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    if (f.multiSelection) {
        for (int32_t i = 0; i <= f.cellsX; ++i)
            for (int32_t j = 0; j <= f.cellsY; ++j)
                if (f.selected(i, j))
                    p.drawEllipse(QPoint(i * px, j * py), 3, 3);
    } else if (f.selectedCount > 0) {
        const QPoint c(f.pickedColumn * px, f.pickedRow * py);
        p.drawEllipse(c, 3, 3);
        if (f.rangeMode && f.params.width > 0) {
            // Converts the radius from terrain units to plan pixels in the same way as
            // RaiseWithFalloff, so the circle shows the reach of a change. A radius of 15 on a
            // terrain 100 wide, shown 321 pixels wide, gives 49. Change both places together.
            const int r = int(double(f.params.radius) * width() / f.params.width + 1);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(0, 255, 255), 1, Qt::DotLine));
            p.drawEllipse(QRect(c.x() - r, c.y() - r, 2 * r + 1, 2 * r + 1));
        }
    }
    if (f.mouseDown && f.mouseMoved) {
        p.setBrush(Qt::NoBrush);
        // The band may be dragged in any direction, so its corners are put in order for drawing.
        p.setPen(Qt::red);
        p.drawRect(QRect(f.bandStart, f.bandEnd).normalized());
    }
}

void PlanView::mousePressEvent(QMouseEvent* e) {
    TCreateForm& f = *form_;
    f.mouseDown = true;
    // Cleared on each press, so that the release can tell a click from a drag.
    f.mouseMoved = false;
    f.ClearMarkedSelection();
    f.bandStart = f.bandEnd = e->position().toPoint();
    update();
}

void PlanView::mouseMoveEvent(QMouseEvent* e) {
    TCreateForm& f = *form_;
    // Mouse tracking is not switched on, so moves arrive while a button is held; a single one
    // turns the click into a drag.
    f.mouseMoved = true;
    if (f.mouseDown) {
        f.bandEnd = e->position().toPoint();
        update();
    }
}

void PlanView::mouseReleaseEvent(QMouseEvent* e) {
    TCreateForm& f = *form_;
    f.mouseDown = false;
    const QPoint at = e->position().toPoint();
    // A drag marks the points inside the band, a plain click picks the nearest point.
    if (f.mouseMoved)
        f.SelectInRectangle(f.bandStart, at);
    else
        f.PickPoint(at.x(), at.y());
    f.SetHeightCmd->setEnabled(f.selectedCount > 0);
    // After a drag this is still the height of the point picked last; SelectInRectangle does not
    // move pickedColumn and pickedRow.
    f.HeightEdit->setText(QString::number(f.height(f.pickedColumn, f.pickedRow)));
    update();
}

ColorBar::ColorBar(TCreateForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    // 300 pixels divide evenly into the 25 bands of 12 pixels that paintEvent draws.
    setFixedSize(30, 300);
}

void ColorBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const TCreateForm& f = *form_;
    const int band = int(height() * 0.04);
    QFont font = p.font();
    font.setPixelSize(7);
    p.setFont(font);
    for (int v = 24; v >= 0; --v) {
        // Band 0 is at the top of the widget, so the entries run the other way: entry 24 on top,
        // entry 0 at the bottom.
        const int entry = 24 - v;
        const QRect r(0, v * band, width() - 1, band);
        p.setBrush(QColor(kHeightColors[entry]));
        p.setPen(entry == f.highlightColor ? Qt::red : Qt::black);
        p.drawRect(r);
        p.setPen(Qt::red);
        // The lower bound of the band, computed in 64 bits because the difference of two int32_t
        // heights may overflow. With heights from 0 to 25, entry 10 is labelled 10; from 0 to 100
        // it is labelled 40.
        const int32_t label = int32_t(
            entry * (int64_t(f.params.maxHeight) - f.params.minHeight) / 25 + f.params.minHeight);
        p.drawText(2, v * band + 2 + 7, QString::number(label) + "-");
    }
}

void ColorBar::mousePressEvent(QMouseEvent* e) {
    form_->ColorBarClick(int(e->position().y()));
}

namespace {
// The terrain wizard's icon, the one the wizard list shows, built into the program.
QIcon terrainIcon() {
    return QIcon(QStringLiteral(":/pictures/glenmarrow.png"));
}
} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr8("ﾊﾞｰｼﾞｮﾝ情報"));
    auto* layout = new QVBoxLayout(this);
    ProgramIcon = new QLabel(this);
    ProgramIcon->setPixmap(terrainIcon().pixmap(48, 48));
    auto* product = new QLabel(tr8(kTerrainTitle), this);
    QFont bold = product->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    product->setFont(bold);
    auto* ok = new QPushButton("OK", this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ProgramIcon);
    layout->addWidget(product);
    layout->addWidget(new QLabel("Version 1.02", this));
    layout->addWidget(new QLabel(QString(), this));
    layout->addWidget(ok);
}

// ---- Window -------------------------------------------------------------------------------

TCreateForm::TCreateForm(std::string script, std::string parameter, QWidget* parent)
    : QDialog(parent), scriptPath(std::move(script)), parameterPath(std::move(parameter)) {
    QFont font(tr8("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    setWindowIcon(terrainIcon());
    // Created before the pages, since buildStepTwo connects a signal with this button as the
    // receiver.
    NextCmd = new QPushButton(this);
    NextCmd->setDefault(true);
    PrevCmd = new QPushButton(tr8("＜戻る"), this);
    CancelCmd = new QPushButton(tr8("キャンセル"), this);
    HelpBtn = new QPushButton(tr8("ヘルプ"), this);
    HelpBtn->hide();
    // Has to exist before buildStepTwo, which names it as the receiver of the version button's
    // signal.
    AboutBox = new TAboutBox(this);
    PageControl1 = new QStackedWidget(this);
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    buildStepOne(page1);
    buildStepTwo(page2);
    PageControl1->addWidget(page1);
    PageControl1->addWidget(page2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {PrevCmd, NextCmd, CancelCmd, HelpBtn})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    connect(NextCmd, &QPushButton::clicked, this, &TCreateForm::NextCmdClick);
    connect(PrevCmd, &QPushButton::clicked, this, &TCreateForm::PrevCmdClick);
    connect(CancelCmd, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TCreateForm::HelpBtnClick);
    // 506 x 418 pixels, or larger where the texts of either step need it.
    qvdialog::fitToTexts(this, QSize(506, 418));

    // Only fills helpFolder; when nothing is found the member keeps its value and the dialog goes
    // on.
    readHelpFolder();
    if (!(scriptPath.empty() && parameterPath.empty()) && ReadParameterFile()) {
        // Opens at the stored terrain.
    } else {
        // Builds the first grid from the default field texts, so that the plan has something to
        // show and height() something to index.
        ApplyStepOne(true);
    }
    PageControl1->setCurrentIndex(parameterLoaded ? 1 : 0);
    // AllocateGrid has just filled the undo copy with the minimum height. Undo must stay off until
    // SaveUndo stores a real state, or it would flatten a loaded terrain.
    UndoCmd->setEnabled(false);
    UpdateStepCaption();
}

TCreateForm::~TCreateForm() {
    FreeGrid();
}

void TCreateForm::buildStepOne(QWidget* page) {
    auto* grid = new QGridLayout(page);
    auto* instruction = new QLabel(tr8("以下のパラメータを順に入力してください。   設定が終わったら"
                                       "「次へ＞」を押してください。 "),
                                   page);
    instruction->setWordWrap(true);
    grid->addWidget(instruction, 0, 0, 1, 4);
    Edit1 = new QLineEdit(tr8("エレベーショングリッド１"), page);
    // The default name shows whole.
    Edit1->setMinimumWidth(Edit1->fontMetrics().horizontalAdvance(Edit1->text()) + 12);
    Edit2 = numberField("100", false, page);
    Edit3 = numberField("100", false, page);
    Edit4 = numberField("0", true, page);
    Edit9 = numberField("25", true, page);
    Edit5 = numberField("5", false, page);
    Edit6 = numberField("5", false, page);
    ComboBox2 = new QComboBox(page);
    for (const char* u : kUnits)
        ComboBox2->addItem(u);
    ComboBox2->setCurrentIndex(0);
    auto* unitLabel = new QLabel(tr8("単位："), page);
    // Hidden but still in use: its index goes into params.unit and its text follows the shown
    // positions.
    ComboBox2->hide();
    unitLabel->hide();
    XMeshLabel = new QLabel(tr8("Ｘ軸方向：    20"), page);
    YMeshLabel = new QLabel(tr8("Ｙ軸方向：    20"), page);
    // The reference to the pointer is needed to store the new label in the array.
    for (QLabel*& l : UnitLabels)
        l = new QLabel(tr8("ｍ"), page);

    int row = 1;
    // Adds one line of the form and moves on to the next row; a null heading or unit leaves that
    // cell empty.
    auto add = [&](const char* heading, const char* label, QWidget* field, QLabel* unit) {
        if (heading)
            grid->addWidget(new QLabel(tr8(heading), page), row, 0);
        grid->addWidget(new QLabel(tr8(label), page), row, 1);
        grid->addWidget(field, row, 2);
        if (unit)
            grid->addWidget(unit, row, 3);
        ++row;
    };
    add(nullptr, "パーツ名：", Edit1, nullptr);
    add("地形の大きさ：", "幅   （X軸+方向）：", Edit2, UnitLabels[0]);
    add(nullptr, "奥行（Y軸+方向）：", Edit3, UnitLabels[1]);
    add("地形の高度（Z軸）：", "最小高度：", Edit4, UnitLabels[2]);
    add(nullptr, "最大高度：", Edit9, UnitLabels[3]);
    add("メッシュ間隔：", "X軸方向：", Edit5, UnitLabels[4]);
    add(nullptr, "Ｙ軸方向：", Edit6, UnitLabels[5]);
    grid->addWidget(unitLabel, row, 1);
    grid->addWidget(ComboBox2, row++, 2);
    grid->addWidget(new QLabel(tr8("メッシュ数："), page), row, 0);
    grid->addWidget(XMeshLabel, row++, 1);
    grid->addWidget(YMeshLabel, row++, 1);
    Image1 = new QLabel(page);
    Image1->setPixmap(wizardui::terrainPicture(QSize(150, 150)));
    Image1->setAlignment(Qt::AlignCenter);
    // row is now the first free row, so the picture spans rows 1 to row - 1 beside the fields.
    grid->addWidget(Image1, 1, 4, row - 1, 1, Qt::AlignTop);
    grid->setRowStretch(row, 1);

    // The part name holds at most 255 bytes of CP932.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::string bytes = qvdialog::toCp932(text);
        if (bytes.size() > terrain::kMaxNameBytes) {
            // cutAtBoundary keeps a two-byte character from being split. The setText below calls
            // this handler again, and the shortened name then passes the test.
            const std::size_t keep = qvtext::cutAtBoundary(bytes, terrain::kMaxNameBytes);
            Edit1->setText(qvdialog::fromCp932(bytes.substr(0, keep)));
        }
    });
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit9, Edit5, Edit6})
        connect(e, &QLineEdit::textChanged, this,
                [this](const QString& text) { NextCmd->setEnabled(!text.isEmpty()); });
    // Step one checks each interval against the extent of its own axis: Edit5 with Edit2 for X,
    // Edit6 with Edit3 for Y.
    connect(Edit5, &QLineEdit::textChanged, this, [this] { onIntervalChanged(Edit5, Edit2); });
    connect(Edit6, &QLineEdit::textChanged, this, [this] { onIntervalChanged(Edit6, Edit3); });
    connect(Edit2, &QLineEdit::editingFinished, this, [this] { updateCellLabel(true); });
    connect(Edit5, &QLineEdit::editingFinished, this, [this] { updateCellLabel(true); });
    connect(Edit3, &QLineEdit::editingFinished, this, [this] { updateCellLabel(false); });
    connect(Edit6, &QLineEdit::editingFinished, this, [this] { updateCellLabel(false); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] {
        for (QLabel* l : UnitLabels)
            l->setText(ComboBox2->currentText());
    });
}

void TCreateForm::buildStepTwo(QWidget* page) {
    // As the form was drawn: the plan box, the colour bar beside it and a column of commands on
    // the right, each as wide as its texts need.
    ScrollBox1 = new QScrollArea(page);
    ScrollBox1->setFixedSize(327, 327);
    // The scroll area shows this host instead of the plan itself, so that FitView can set a low
    // plan at the bottom of the box.
    PlanHost = new QWidget;
    PaintBox1 = new PlanView(this, PlanHost);
    ScrollBox1->setWidget(PlanHost);
    auto* axes = new QHBoxLayout;
    axes->addWidget(new QLabel(tr8("Y  ↑"), page));
    axes->addSpacing(12);
    axes->addWidget(new QLabel(tr8("(0,0)  →X"), page));
    axes->addStretch();
    auto* plan = new QVBoxLayout;
    plan->addWidget(ScrollBox1);
    plan->addLayout(axes);
    plan->addStretch();
    ColorBarPB = new ColorBar(this, page);
    auto* bar = new QVBoxLayout;
    bar->addWidget(new QLabel(tr8("高度色"), page));
    bar->addWidget(ColorBarPB);
    bar->addStretch();

    QFont small = font();
    small.setPixelSize(10);
    auto* commands = new QGridLayout;
    commands->setSpacing(1);
    // Takes the column before the row, the reverse of QGridLayout::addWidget.
    auto button = [&](const char* text, const char* hint, int col, int row, int span) {
        auto* b = new QPushButton(tr8(text), page);
        b->setToolTip(tr8(hint));
        b->setFont(small);
        commands->addWidget(b, row, col, 1, span);
        return b;
    };
    ZoomInCmd = button("拡大", "拡大", 0, 0, 1);
    ZoomOutCmd = button("縮小", "縮小", 1, 0, 1);
    AllViewCmd = button("全体表示", "全体表示", 0, 1, 1);
    UndoCmd = button("元に戻す", "元に戻す", 1, 1, 1);
    SelectCmd = button("全てを選択", "全てを選択", 0, 2, 1);
    DeselectCmd = button("全て選択解除", "全て選択解除", 1, 2, 1);
    MeshCmd = button("メッシュ表示", "メッシュの表示・非表示切替", 0, 3, 2);
    // PlanView::paintEvent reads the checked state directly; the toggled signal only has to
    // trigger a repaint.
    MeshCmd->setCheckable(true);
    MeshCmd->setChecked(true);
    VersionCmd = button("バージョン情報", "バージョン情報", 0, 4, 2);

    auto* mode = new QGroupBox(tr8("高度変更の範囲"), page);
    PointModeCmd = new QRadioButton(tr8("指定した点のみ"), mode);
    RangeModeCmd = new QRadioButton(tr8("範囲円内連動"), mode);
    RangeModeCmd->setChecked(true);
    RangeLabel = new QLabel(tr8("範囲円半径："), mode);
    RangeEdit = numberField("15", true, mode);
    RangeEdit->setFixedWidth(RangeEdit->fontMetrics().horizontalAdvance("00000") + 8);
    UpDown2 = new QSpinBox(mode);
    UpDown2->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Too narrow for a number, so in effect just the arrows show; the value appears in RangeEdit
    // beside it.
    UpDown2->setFixedWidth(16);
    auto* radius = new QHBoxLayout;
    radius->setSpacing(0);
    radius->addWidget(RangeLabel);
    radius->addWidget(RangeEdit);
    radius->addWidget(UpDown2);
    radius->addStretch();
    auto* modeLayout = new QVBoxLayout(mode);
    modeLayout->setContentsMargins(6, 4, 6, 4);
    modeLayout->setSpacing(2);
    modeLayout->addWidget(PointModeCmd);
    modeLayout->addWidget(RangeModeCmd);
    modeLayout->addLayout(radius);

    auto* set = new QGroupBox(tr8("高度設定"), page);
    PXLabel = new QLabel(tr8("なし"), set);
    PYLabel = new QLabel(tr8("なし"), set);
    XLabel = new QLabel(set);
    YLabel = new QLabel(set);
    // Room for the longest texts they take: a point number, "なし", "全て" or "複数", and a
    // position with its unit.
    const int number = set->fontMetrics().horizontalAdvance(tr8("00000"));
    for (QLabel* l : {PXLabel, PYLabel})
        l->setMinimumWidth(std::max(number, set->fontMetrics().horizontalAdvance(tr8("なし"))));
    for (QLabel* l : {XLabel, YLabel})
        l->setMinimumWidth(set->fontMetrics().horizontalAdvance(tr8("000000inch")));
    // Lays the widgets out from left to right and pushes them together with a stretch at the end.
    auto row = [&](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        line->setSpacing(2);
        for (QWidget* w : widgets)
            line->addWidget(w);
        line->addStretch();
        return line;
    };
    HeightEdit = numberField("0", true, set);
    HeightEdit->setFixedWidth(HeightEdit->fontMetrics().horizontalAdvance("000000") + 8);
    UpDown1 = new QSpinBox(set);
    UpDown1->setFixedWidth(16);
    SetHeightCmd = new QPushButton(tr8("セット"), set);
    // Stays off until a selection exists; every selecting method sets it again.
    SetHeightCmd->setEnabled(false);
    auto* setLayout = new QVBoxLayout(set);
    setLayout->setContentsMargins(6, 4, 6, 4);
    setLayout->setSpacing(2);
    setLayout->addWidget(new QLabel(tr8("選択メッシュ点（X,Y)"), set));
    setLayout->addLayout(
        row({new QLabel("(", set), PXLabel, new QLabel(",", set), PYLabel, new QLabel(")", set)}));
    setLayout->addWidget(new QLabel(tr8("選択位置(X,Y)"), set));
    setLayout->addLayout(row({XLabel, YLabel}));
    setLayout->addLayout(row({new QLabel(tr8("高さ"), set), HeightEdit, UpDown1}));
    setLayout->addLayout(row({SetHeightCmd}));

    auto* column = new QVBoxLayout;
    column->addLayout(commands);
    column->addWidget(mode);
    column->addWidget(set);
    column->addStretch();
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addLayout(plan);
    pageLayout->addLayout(bar);
    pageLayout->addLayout(column);

    connect(ZoomInCmd, &QPushButton::clicked, this, &TCreateForm::ZoomIn);
    connect(ZoomOutCmd, &QPushButton::clicked, this, &TCreateForm::ZoomOut);
    connect(AllViewCmd, &QPushButton::clicked, this, &TCreateForm::AllView);
    connect(SelectCmd, &QPushButton::clicked, this, [this] { SetAllSelected(true); });
    connect(DeselectCmd, &QPushButton::clicked, this, [this] { SetAllSelected(false); });
    connect(UndoCmd, &QPushButton::clicked, this, [this] {
        // Drops the marks first; RestoreUndo brings back heights only, not the selection they were
        // made with.
        SetAllSelected(false);
        RestoreUndo();
        PaintBox1->update();
    });
    connect(MeshCmd, &QPushButton::toggled, PaintBox1, qOverload<>(&QWidget::update));
    connect(VersionCmd, &QPushButton::clicked, AboutBox, [this] { AboutBox->exec(); });
    // Watching one button is enough: the two share a parent and exclude each other, so choosing
    // either one toggles this one.
    connect(PointModeCmd, &QRadioButton::toggled, this, [this](bool on) { SetRangeMode(!on); });
    connect(RangeEdit, &QLineEdit::textChanged, this, [this] { onRadiusChanged(); });
    connect(RangeEdit, &QLineEdit::textChanged, NextCmd,
            [this](const QString& text) { NextCmd->setEnabled(!text.isEmpty()); });
    connect(UpDown2, &QSpinBox::valueChanged, this,
            [this](int v) { RangeEdit->setText(QString::number(v)); });
    connect(UpDown1, &QSpinBox::valueChanged, this,
            [this](int v) { HeightEdit->setText(QString::number(v)); });
    connect(HeightEdit, &QLineEdit::editingFinished, this, &TCreateForm::onHeightEditFinished);
    connect(SetHeightCmd, &QPushButton::clicked, this, &TCreateForm::ApplyHeight);
}

// ---- Fields -------------------------------------------------------------------------------

bool TCreateForm::readField(QLineEdit* field, int32_t* value) {
    bool ok = false;
    const qlonglong v = field->text().toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX) {
        qvdialog::showNotice(this, tr8(kTerrainTitle),
                             tr8("'%1' は有効な整数値ではありません").arg(field->text()),
                             QMessageBox::Critical);
        return false;
    }
    *value = int32_t(v);
    return true;
}

QString TCreateForm::unitText() const {
    return ComboBox2->currentText();
}

void TCreateForm::updateCellLabel(bool x) {
    int32_t extent = 0;
    int32_t interval = 0;
    QLineEdit* e = x ? Edit2 : Edit3;
    QLineEdit* i = x ? Edit5 : Edit6;
    // An empty Y interval returns quietly, without the message readField would show.
    if (!x && i->text().isEmpty())
        return;
    if (!readField(e, &extent) || !readField(i, &interval))
        return;
    const QString head = x ? tr8("Ｘ軸方向：    ") : tr8("Ｙ軸方向：    ");
    (x ? XMeshLabel : YMeshLabel)
        ->setText(head + QString::number(terrain::cellCount(extent, interval)));
}

void TCreateForm::onIntervalChanged(QLineEdit* interval, QLineEdit* extent) {
    bool okI = false;
    bool okE = false;
    const qlonglong i = interval->text().toLongLong(&okI);
    const qlonglong e = extent->text().toLongLong(&okE);
    // Equal values are allowed. An interval of 120 on an extent of 100 is replaced by 100; that
    // setText calls this handler again, which then finds nothing to correct. Half-typed text that
    // is no number is ignored.
    if (okI && okE && i > e) {
        notice(this, "地形よりメッシュ間隔を大きく設定することはできません");
        interval->setText(extent->text());
    }
}

void TCreateForm::onRadiusChanged() {
    const QString text = RangeEdit->text();
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (text.isEmpty() || !ok)
        return;
    const int32_t limit = std::min(params.width, params.depth);
    // The smaller extent is the limit: with a terrain of 100 by 60, typing 80 becomes 60. setText
    // calls this handler again, and that inner call stores the radius, hence the return.
    if (v > params.width || v > params.depth) {
        RangeEdit->setText(QString::number(limit));
        return;
    }
    // Zero and negative input put the last accepted radius back into the field.
    if (v < 1) {
        RangeEdit->setText(QString::number(params.radius));
        return;
    }
    params.radius = int32_t(v);
    PaintBox1->update();
}

void TCreateForm::onHeightEditFinished() {
    int32_t h = 0;
    if (!readField(HeightEdit, &h))
        return;
    // std::clamp requires that the upper bound is not below the lower one; the inner max
    // guarantees that. With heights from 0 to 25, an input of 30 becomes 25.
    const int32_t clamped =
        std::clamp(h, params.minHeight, std::max(params.minHeight, params.maxHeight));
    if (clamped != h)
        HeightEdit->setText(QString::number(clamped));
}

void TCreateForm::updateHeightSpin() {
    // setRange may move the spin box's value, and the signal for that would overwrite HeightEdit.
    const QSignalBlocker block(UpDown1);
    UpDown1->setRange(params.minHeight, std::max(params.minHeight, params.maxHeight));
    // One arrow click moves a twentieth of the range and at least 1: a range of 200 steps by 10, a
    // range of 25 by 1.
    UpDown1->setSingleStep(std::max(1, int((int64_t(params.maxHeight) - params.minHeight) / 20)));
}

void TCreateForm::updateRadiusSpin() {
    // Without the block a corrected spin value would be written into RangeEdit and from there into
    // params.radius.
    const QSignalBlocker block(UpDown2);
    const int32_t upper = std::min(params.width, params.depth);
    UpDown2->setRange(0, upper);
    UpDown2->setSingleStep(std::max(1, upper / 20));
}

// ---- Height model -------------------------------------------------------------------------

std::size_t TCreateForm::index(int32_t column, int32_t row) const {
    // Points are stored column by column, cellsY + 1 to a column. With 20 by 20 cells, column 2
    // and row 3 give 2 * 21 + 3 = 45. heights, flags and undoHeights share this layout.
    return std::size_t(column) * std::size_t(cellsY + 1) + std::size_t(row);
}

int32_t TCreateForm::height(int32_t column, int32_t row) const {
    return params.heights[index(column, row)];
}

void TCreateForm::setHeight(int32_t column, int32_t row, int32_t value) {
    params.heights[index(column, row)] = value;
}

bool TCreateForm::selected(int32_t column, int32_t row) const {
    return flags[index(column, row)] != 0;
}

// Rebuilds every per-point array for the extents and intervals in params, which must all be at
// least 1. Heights set earlier survive while gridBuilt is true; selection and undo copy are always
// reset.
void TCreateForm::AllocateGrid() {
    const int32_t oldX = cellsX;
    const int32_t oldY = cellsY;
    // Copied before assign() below overwrites the heights.
    const std::vector<int32_t> old = params.heights;
    cellsX = int32_t(terrain::cellCount(params.width, params.xInterval));
    cellsY = int32_t(terrain::cellCount(params.depth, params.yInterval));
    // The extents become a whole number of intervals, so the last mesh line lies exactly on the
    // edge.
    params.width = params.xInterval * cellsX;
    params.depth = params.yInterval * cellsY;
    const std::size_t points = std::size_t(cellsX + 1) * std::size_t(cellsY + 1);
    params.heights.assign(points, params.minHeight);
    if (gridBuilt) {
        // Old heights are carried over by point number, not by position, and read with the old
        // column length. Points beyond the old grid keep the minimum height.
        for (int32_t i = 0; i <= std::min(oldX, cellsX); ++i)
            for (int32_t j = 0; j <= std::min(oldY, cellsY); ++j)
                params.heights[index(i, j)] = old[std::size_t(i) * (oldY + 1) + j];
    }
    flags.assign(points, 0);
    undoHeights.assign(points, params.minHeight);
    selectedCount = 0;
    multiSelection = false;
    selectAll = false;
    // A smaller grid may no longer contain the picked point; height() would then read past the
    // array.
    pickedColumn = std::min(pickedColumn, cellsX);
    pickedRow = std::min(pickedRow, cellsY);
    gridBuilt = true;
    // Comes last because it needs the new cell counts and the adjusted extents.
    FitView();
}

bool TCreateForm::ApplyStepOne(bool firstCall) {
    const terrain::TerrainParameters old = params;
    // The fields are read into a copy, so a failure at any of them leaves params as it was.
    terrain::TerrainParameters p = params;
    p.unit = std::max(0, ComboBox2->currentIndex());
    if (!readField(Edit2, &p.width) || !readField(Edit3, &p.depth) ||
        !readField(Edit4, &p.minHeight) || !readField(Edit9, &p.maxHeight) ||
        !readField(Edit5, &p.xInterval) || !readField(Edit6, &p.yInterval))
        return false;
    // A zero extent or interval never reaches the grid (the step-1 check refuses it).
    if (p.width < 1 || p.depth < 1 || p.xInterval < 1 || p.yInterval < 1)
        return false;
    params.unit = p.unit;
    params.width = p.width;
    params.depth = p.depth;
    params.minHeight = p.minHeight;
    params.maxHeight = p.maxHeight;
    // Both spin boxes take their range from params, so they follow the assignments above.
    updateHeightSpin();
    updateRadiusSpin();
    params.xInterval = p.xInterval;
    params.yInterval = p.yInterval;
    // The default radius is three X intervals, 15 for an interval of 5. onRadiusChanged may
    // shorten it to the smaller extent, which is why width and depth are stored beforehand.
    RangeEdit->setText(QString::number(3 * int64_t(params.xInterval)));
    int32_t radius = params.radius;
    bool ok = false;
    // Read back from the field, because onRadiusChanged may have corrected the text, and because
    // setting an unchanged text emits no signal.
    if (const int32_t r = RangeEdit->text().toInt(&ok); ok)
        radius = r;
    params.radius = radius;
    if (firstCall || params.width != old.width || params.depth != old.depth ||
        params.xInterval != old.xInterval || params.yInterval != old.yInterval || !gridBuilt)
        AllocateGrid();
    if (params.minHeight != old.minHeight && !firstCall) {
        // A new minimum moves the terrain along with it. With the minimum going from 0 to 10 under
        // a maximum of 25, a height of 12 becomes 22, while 20 would become 30 and is held at 25.
        const int64_t shift = int64_t(params.minHeight) - old.minHeight;
        for (int32_t& h : params.heights)
            h = int32_t(std::clamp<int64_t>(h + shift, params.minHeight,
                                            std::max(params.minHeight, params.maxHeight)));
    }
    // Repeated because AllocateGrid may have changed width and depth since the first call.
    updateRadiusSpin();
    PaintBox1->update();
    ColorBarPB->update();
    return true;
}

// Works on local variables only, so a refused step leaves params and the grid alone. NextCmdClick
// calls it before ApplyStepOne.
bool TCreateForm::ValidateStepOne() {
    int32_t width = 0, depth = 0, minH = 0, maxH = 0, xi = 0, yi = 0;
    if (!readField(Edit2, &width) || !readField(Edit3, &depth) || !readField(Edit4, &minH) ||
        !readField(Edit9, &maxH) || !readField(Edit5, &xi) || !readField(Edit6, &yi))
        return false;
    if (width < 1 || depth < 1 || xi < 1 || yi < 1) {
        notice(this, "地形の大きさとメッシュ間隔には1以上の値を入力してください");
        return false;
    }
    if (minH >= maxH) {
        notice(this, "最小高度には最大高度より小さい値を入力してください");
        return false;
    }
    // The limit applies to the product of both cell counts: 20 by 20 cells count as 400.
    if (terrain::cellCount(width, xi) * terrain::cellCount(depth, yi) > terrain::kMaxCells) {
        notice(this, "メッシュ点数が制限値(10000)を超えています。メッシュ間隔を大きくするか、地形"
                     "の大きさを小さくしてください。");
        return false;
    }
    return true;
}

QRgb TCreateForm::HeightColor(int32_t h) const {
    if (h <= params.minHeight)
        return kHeightColors[0];
    if (h < params.maxHeight) {
        // One of 25 equal bands. With heights from 0 to 100 a band is 4 high, so 30 gives 7.5 and
        // takes entry 7. The clamp absorbs rounding at the ends.
        const double step = (double(params.maxHeight) - params.minHeight) * 0.04;
        const int i = std::clamp(int((double(h) - params.minHeight) / step), 0, 24);
        return kHeightColors[i];
    }
    return kHeightColors[24];
}

void TCreateForm::showPointDisplays(const QString& px, const QString& py, const QString& x,
                                    const QString& y) {
    PXLabel->setText(px);
    PYLabel->setText(py);
    XLabel->setText(x);
    YLabel->setText(y);
}

// Leaves multiSelection, the picked point and the labels as they are; a caller that selects anew
// sets what it needs afterwards.
void TCreateForm::ClearMarkedSelection() {
    std::fill(flags.begin(), flags.end(), 0);
    selectedCount = 0;
    selectAll = false;
    SelectCmd->setDown(false);
}

void TCreateForm::PickPoint(int x, int y) {
    ClearMarkedSelection();
    // Keeps the divisions below from dividing by zero.
    const int w = std::max(1, PaintBox1->width());
    const int h = std::max(1, PaintBox1->height());
    // A release outside the plan picks the nearest edge point.
    pickedColumn = std::clamp(nearest(double(cellsX) * x / w), 0, cellsX);
    pickedRow = std::clamp(nearest(double(cellsY) * y / h), 0, cellsY);
    flags[index(pickedColumn, pickedRow)] = 1;
    selectedCount = 1;
    multiSelection = false;
    const QString unit = unitText();
    // Rows count from the top of the plan, but the origin shown to the user is at the bottom left.
    // With 20 rows of interval 5, row 0 is therefore shown as Y 20 at position 100.
    showPointDisplays(QString::number(pickedColumn), QString::number(cellsY - pickedRow),
                      QString::number(int64_t(pickedColumn) * params.xInterval) + unit,
                      QString::number(int64_t(cellsY - pickedRow) * params.yInterval) + unit);
    HeightEdit->setText(QString::number(height(pickedColumn, pickedRow)));
    SetHeightCmd->setEnabled(true);
    PaintBox1->update();
}

void TCreateForm::SelectInRectangle(QPoint press, QPoint release) {
    ClearMarkedSelection();
    for (int32_t i = 0; i <= cellsX; ++i) {
        for (int32_t j = 0; j <= cellsY; ++j) {
            // Compared in plan pixels at the present zoom, the same positions at which paintEvent
            // draws the points. Points exactly on the band's edge do not count.
            const int px = i * pixelsX;
            const int py = j * pixelsY;
            if (press.x() < px && px < release.x() && press.y() < py && py < release.y()) {
                flags[index(i, j)] = 1;
                ++selectedCount;
            }
        }
    }
    showPointDisplays(tr8("複数"), tr8("複数"), QString(), QString());
    HeightEdit->setText(QString::number(height(pickedColumn, pickedRow)));
    SetHeightCmd->setEnabled(selectedCount > 0);
    // Tells paintEvent to draw a marker on each flagged point, and ApplyHeight to leave out the
    // falloff, even if the band caught a single point.
    multiSelection = true;
    PaintBox1->update();
}

// Serves both buttons. Deselecting leaves multiSelection alone, which does no harm to the
// painting: with all flags at 0 no marker is drawn.
void TCreateForm::SetAllSelected(bool flag) {
    std::fill(flags.begin(), flags.end(), flag ? 1 : 0);
    selectAll = flag;
    SelectCmd->setDown(flag);
    if (flag) {
        selectedCount = int32_t(flags.size());
        multiSelection = true;
        showPointDisplays(tr8("全て"), tr8("全て"), QString(), QString());
    } else {
        selectedCount = 0;
        showPointDisplays(tr8("なし"), tr8("なし"), QString(), QString());
    }
    SetHeightCmd->setEnabled(flag);
    PaintBox1->update();
}

void TCreateForm::SelectColorBand() {
    ClearMarkedSelection();
    // -1 means that no band is highlighted; the selection then ends up empty.
    if (highlightColor >= 0) {
        for (int32_t i = 0; i <= cellsX; ++i) {
            for (int32_t j = 0; j <= cellsY; ++j) {
                // Asks HeightColor again for every point, so the selection matches the colours on
                // the plan exactly.
                if (HeightColor(height(i, j)) == kHeightColors[highlightColor]) {
                    flags[index(i, j)] = 1;
                    ++selectedCount;
                }
            }
        }
    }
    if (selectedCount > 0) {
        multiSelection = true;
        showPointDisplays(tr8("複数"), tr8("複数"), QString(), QString());
    } else {
        showPointDisplays(tr8("なし"), tr8("なし"), QString(), QString());
    }
    SetHeightCmd->setEnabled(selectedCount > 0);
    PaintBox1->update();
}

void TCreateForm::ColorBarClick(int y) {
    // Must be the same band height as in ColorBar::paintEvent, or clicks would hit a neighbouring
    // band.
    const int band = int(ColorBarPB->height() * 0.04);
    for (int v = 24; v >= 0; --v) {
        // Searches upwards from the lowest band for the first whose top is at or above the click.
        // With bands of 12 pixels, y = 30 stops at v = 2 and gives entry 22.
        if (v * band <= y) {
            const int entry = 24 - v;
            // A second click on the same band takes the highlight away.
            highlightColor = highlightColor == entry ? -1 : entry;
            break;
        }
    }
    ColorBarPB->update();
    SelectColorBand();
}

void TCreateForm::ApplyHeight() {
    int32_t value = 0;
    if (!readField(HeightEdit, &value))
        return;
    value = std::clamp(value, params.minHeight, std::max(params.minHeight, params.maxHeight));
    HeightEdit->setText(QString::number(value));
    // Has to come before the first write, as it copies the heights to return to.
    SaveUndo();
    // The loop below overwrites the picked point, and the falloff needs the difference from its
    // former height.
    const int32_t before = height(pickedColumn, pickedRow);
    for (std::size_t k = 0; k < flags.size(); ++k)
        if (flags[k])
            params.heights[k] = value;
    // Only a single picked point pulls its surroundings along; points chosen by band, colour or
    // all at once just take the value.
    if (rangeMode && !multiSelection && selectedCount > 0)
        RaiseWithFalloff(pickedColumn, pickedRow, value - before);
    PaintBox1->update();
}

// Changes the points around (a, b) by a share of delta that falls from the full amount at the
// centre to nothing at the circle's edge. Distances are measured in plan pixels, as for the drawn
// circle.
void TCreateForm::RaiseWithFalloff(int32_t a, int32_t b, int32_t delta) {
    const double planWidth = PaintBox1->width();
    const double R = params.radius;
    const double d = std::trunc(R * planWidth / params.width + 1);
    // Only points in this box around the centre can lie in the circle: a radius of 15 with an
    // interval of 5 examines 4 columns to either side.
    const int32_t eX = int32_t(R / params.xInterval + 1);
    const int32_t eY = int32_t(R / params.yInterval + 1);
    for (int32_t i = std::max(0, a - eX); i <= std::min(cellsX, a + eX); ++i) {
        for (int32_t j = std::max(0, b - eY); j <= std::min(cellsY, b + eY); ++j) {
            // The picked point already holds its new height and must not get delta a second time.
            if (flags[index(i, j)])
                continue;
            const double dx = double(i - a) * pixelsX;
            const double dy = double(j - b) * pixelsY;
            const double m = dx * dx + dy * dy;
            // The sine runs from pi / 2 at the centre to pi at the edge, so the factor goes from 1
            // to 0. With d = 49, a neighbour 16 pixels away has a factor of about 0.87; a delta of
            // 10 raises it by 8, since the fraction is cut off.
            if (m <= d * d)
                params.heights[index(i, j)] +=
                    int32_t(std::sin(((std::sqrt(m) + d) / (2 * d)) * qvangle::kPi) * delta);
        }
    }
}

// There is a single level of undo: each call replaces the copy before it.
void TCreateForm::SaveUndo() {
    undoHeights = params.heights;
    UndoCmd->setEnabled(true);
}

void TCreateForm::RestoreUndo() {
    // A copy of another size would no longer fit the index layout of the grid, so it is ignored.
    if (undoHeights.size() == params.heights.size())
        params.heights = undoHeights;
    UndoCmd->setEnabled(false);
}

void TCreateForm::SetRangeMode(bool flag) {
    rangeMode = flag;
    RangeLabel->setEnabled(flag);
    RangeEdit->setEnabled(flag);
    UpDown2->setEnabled(flag);
    PaintBox1->update();
}

void TCreateForm::FreeGrid() {
    // Clearing gridBuilt makes paintEvent stop at the white background and the next AllocateGrid
    // start without old heights.
    params.heights.clear();
    flags.clear();
    undoHeights.clear();
    gridBuilt = false;
}

// ---- Plan fitting and zoom ----------------------------------------------------------------

void TCreateForm::FitView() {
    const int boxW = ScrollBox1->width() - 7;
    const int boxH = ScrollBox1->height() - 7;
    // The longer side of the terrain fills the box at zoom 1. For 100 by 100 in a box of 320
    // pixels the scale is 3.2, so an interval of 5 takes 16 pixels.
    const double scale =
        params.width > params.depth ? double(boxW) / params.width : double(boxH) / params.depth;
    pixelsX = int(zoom * params.xInterval * scale);
    pixelsY = int(zoom * params.yInterval * scale);
    // One interval must still fit into the box. From 256 pixels a further doubling gives 512, more
    // than 320, so step and zoom are both halved again; zoom has to keep matching what is drawn.
    if (pixelsX > boxW || pixelsY > boxH) {
        ZoomInCmd->setEnabled(false);
        ZoomOutCmd->setEnabled(true);
        zoom /= 2;
        pixelsX /= 2;
        pixelsY /= 2;
    }
    // The same correction at the other end: zooming out from 8 pixels gives 4, so step and zoom
    // are doubled back.
    if (pixelsX < 5 || pixelsY < 5) {
        ZoomOutCmd->setEnabled(false);
        ZoomInCmd->setEnabled(true);
        zoom *= 2;
        pixelsX *= 2;
        pixelsY *= 2;
    }
    // The extra pixel makes room for the last mesh line, which lies at pixelsX * cellsX.
    const int planW = pixelsX * cellsX + 1;
    const int planH = pixelsY * cellsY + 1;
    // The near edge sits at the bottom of the box when the plan is lower than the box.
    const int top = planH < boxH ? boxH - planH : 0;
    PaintBox1->setGeometry(0, top, planW, planH);
    // At least as high as the box, so that there is space above a low plan.
    PlanHost->resize(planW, std::max(planH, boxH));
    PaintBox1->update();
}

void TCreateForm::ZoomIn() {
    zoom *= 2;
    FitView();
    // FitView may switch off the button just pressed at its limit; the way back is opened here in
    // any case.
    ZoomOutCmd->setEnabled(true);
}

void TCreateForm::ZoomOut() {
    zoom *= 0.5;
    FitView();
    ZoomInCmd->setEnabled(true);
}

void TCreateForm::AllView() {
    zoom = 1.0;
    FitView();
}

// ---- Steps --------------------------------------------------------------------------------

int TCreateForm::currentStep() const {
    return PageControl1->currentIndex() + 1;
}

void TCreateForm::UpdateStepCaption() {
    const int step = currentStep();
    setWindowTitle(tr8("%1 ステップ(%2/2)").arg(tr8(kTerrainTitle)).arg(step));
    PrevCmd->setEnabled(step == 2);
    NextCmd->setText(step == 1 ? tr8("次へ＞") : tr8("完了"));
}

void TCreateForm::NextCmdClick() {
    if (currentStep() == 1) {
        // The order matters: ApplyStepOne changes params and the grid at once, so everything that
        // can be refused is tested first.
        if (!ValidateStepOne() || !ApplyStepOne(false))
            return;
        // The undo copy belongs to the terrain before step one was applied, so it must not be
        // offered.
        UndoCmd->setEnabled(false);
        PageControl1->setCurrentIndex(1);
        UpdateStepCaption();
        return;
    }
    WriteParameterFile();
    accept();
}

void TCreateForm::PrevCmdClick() {
    // Grid and heights stay in place, so going forward again with unchanged fields keeps the
    // edited terrain.
    PageControl1->setCurrentIndex(0);
    UpdateStepCaption();
}

// ---- Files --------------------------------------------------------------------------------

void TCreateForm::WriteParameterFile() {
    // Both paths are needed; with either one empty neither file is written and the user is told.
    if (scriptPath.empty() || parameterPath.empty()) {
        wizardui::noticeStartedWithoutModeller(this, tr8(kTerrainTitle));
        return;
    }
    WriteShapeScript();
    params.name = qvdialog::toCp932(Edit1->text());
    const std::vector<uint8_t> bytes = terrain::formatParameters(params);
    qvdialog::writeWhole(parameterPath, std::string(bytes.begin(), bytes.end()));
}

void TCreateForm::WriteShapeScript() {
    // Taken from the field here, as the script uses the name in CP932 and params has not yet been
    // updated with the present text.
    params.name = qvdialog::toCp932(Edit1->text());
    qvdialog::writeWhole(scriptPath, terrain::shapeScript(params, cellsX, cellsY));
}

// Returns false without touching the form when the file is absent or refused, so the constructor
// can fall back on the default fields.
bool TCreateForm::ReadParameterFile() {
    if (parameterPath.empty())
        return false;
    FILE* f = qvpath::openFile(parameterPath, "rb");
    if (!f)
        return false;
    std::string bytes;
    char buffer[65536];
    // A file larger than any the wizard writes is refused without reading it whole.
    const std::size_t limit = 36 + terrain::kMaxNameBytes + 4 * 10201 * 4;
    // The size is tested after each read, so at most one further block is fetched and dropped once
    // the limit is passed.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= limit;)
        bytes.append(buffer, n);
    std::fclose(f);
    // Parsed into a local object first; params changes only after the whole file has been
    // accepted.
    terrain::TerrainParameters p;
    if (!terrain::parseParameters(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &p))
        return false;
    {
        const QSignalBlocker b1(Edit1), b2(ComboBox2);
        Edit1->setText(qvdialog::fromCp932(p.name));
        ComboBox2->setCurrentIndex(std::clamp(p.unit, 0, 3));
    }
    // Done by hand, because the blocked signal of ComboBox2 would normally update these labels.
    for (QLabel* l : UnitLabels)
        l->setText(ComboBox2->currentText());
    // Set aside because AllocateGrid fills params.heights with the minimum height; they are put
    // back after it has run.
    std::vector<int32_t> heights = std::move(p.heights);
    params = p;
    for (auto [edit, value] : {std::pair{Edit2, p.width},
                               {Edit3, p.depth},
                               {Edit4, p.minHeight},
                               {Edit9, p.maxHeight},
                               {Edit5, p.xInterval},
                               {Edit6, p.yInterval}}) {
        // Keeps onIntervalChanged from showing a notice or replacing a stored value while the
        // fields are being filled.
        const QSignalBlocker block(edit);
        edit->setText(QString::number(value));
    }
    {
        // Otherwise onRadiusChanged could alter the radius just loaded.
        const QSignalBlocker block(RangeEdit);
        RangeEdit->setText(QString::number(p.radius));
    }
    updateHeightSpin();
    updateRadiusSpin();
    // Stops AllocateGrid from carrying over heights of the former grid.
    gridBuilt = false;
    AllocateGrid();
    // The number of heights must equal the points AllocateGrid has just laid out, since index()
    // relies on it.
    params.heights = std::move(heights);
    updateCellLabel(true);
    updateCellLabel(false);
    // Makes the constructor open the dialog at step two.
    parameterLoaded = true;
    return true;
}

// ---- Registry and help --------------------------------------------------------------------

void TCreateForm::readHelpFolder() {
    // The wizard's registry is the user root only, opened with full access.
    regSetProductCode(7115);
    regSetDefaultRoot(1);
    const RegKey key = regOpenKey("Directories");
    if (key == 0)
        return;
    std::string folder;
    // Both calls report success with 0. If either fails, helpFolder is left alone. The path is
    // held to 259 bytes without splitting a two-byte character.
    if (regCheckValue(key, "HelpDir") == 0 && regGetValueString(key, "HelpDir", &folder) == 0)
        helpFolder = folder.substr(0, qvtext::cutAtBoundary(folder, 259));
    regCloseKey(key);
}

QString TCreateForm::helpPage() const {
    // The folder comes from the registry in CP932 and is converted before the page name is added.
    return qvdialog::fromCp932(helpFolder) + "/chap/appen01.htm";
}

void TCreateForm::HelpBtnClick() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpPage()));
}
