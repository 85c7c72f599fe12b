/*
 * Runs the print dialog and prints one view's picture, with an optional title, on a single page.
 * ExecuteEx drives it: take the picture, load the settings, fill the lists, show the dialog, then
 * save and print. Sizes, margins and offsets are held apart from the boxes, which show them
 * rounded in the chosen unit. Printer, paper and orientation live in the program's printer object,
 * and paperChanged has to follow a change there to refit everything derived from the printable
 * area. LoadSetting must precede LoadPrinterInfo, because the lists are filled from the printer
 * state it prepares.
 */
#include "printsetform.h"

#include "exportcommands.h"
#include "filehelpers.h"
#include "printing.h"

#include "common/mainstate.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/recentfiles.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "common/viewcapture.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"

#include "vendra.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The position is the unit number used everywhere: the row of unitCombo_, the unit handed to
// UnitClass and the stored PrnUnit. Reordering the names would change the meaning of settings
// already saved.
const char* const kUnitNames[4] = {"cm", "mm", "inch", "point"};
// Resolutions behind the rows of ppiCombo_. The last row is the user's own number, so its 72 takes
// no part in matching: LoadSetting searches the first three entries, and ppiChanged leaves the box
// as it is for row 3.
const int kPpiRows[4] = {72, 36, 144, 72};
constexpr int kPreviewSide = 128; // 1920 twips
// Largest width and height of the picture in pixels, tested for each side by CheckSetting. The
// limit itself is allowed: 640 points at 144 pixels per inch make exactly 1280 and pass.
constexpr int kMaxPixels = 1280;

// Halves go to the even neighbour under the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
// The qRound and std::round calls further down take halves away from zero instead, so the two
// kinds are not interchangeable.
int32_t evenRound(double value) {
    return int32_t(std::nearbyint(value));
}

// A length of that many points in the unit (0 cm, 1 mm, 2 inch, 3 point).
double inUnit(double points, int16_t unit) {
    UnitClass length;
    length.setPoint(float(points));
    return length.GetValue(unit);
}

// The reverse of inUnit: 1 inch comes back as 72 points. Typed numbers pass through here before
// they are stored as margins or title offsets.
double toPoints(double value, int16_t unit) {
    UnitClass length;
    length.SetValue(unit, float(value));
    return length.point();
}

// Environment values of the print settings.
int32_t readLong(int32_t key, const char* name, int32_t fallback) {
    // A missing value and a failed read both give the fallback, so the caller cannot tell them
    // apart. A value that was read is returned as stored; the range checks are up to LoadSetting.
    int32_t value = fallback;
    if (!hasRegValue(key, name))
        return fallback;
    EngineString valueName{std::string_view(name)};
    if (Qvi_RegGetValueLong(key, valueName.ref(), &value) != 0)
        return fallback;
    return value;
}

QString readText(int32_t key, const char* name) {
    // A missing value gives an empty string, the same as a stored empty one. For the font name
    // this means that no font was chosen, and ExecutePrint then keeps the painter's own font.
    if (!hasRegValue(key, name))
        return {};
    EngineString valueName{std::string_view(name)};
    EngineString value;
    Qvi_RegGetValueString(key, valueName.ref(), value.ref());
    return value.text();
}

void writeLong(int32_t key, const char* name, int32_t value) {
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(key, valueName.ref(), value);
}

void warn(const QString& text) {
    showMessageBox(text, QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONWARNING);
}

QLineEdit* numberBox(QWidget* parent, const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaximumWidth(70);
    return box;
}

// Gives object names such as MarginText(2), so the widgets of one array can be looked up by their
// index.
QString indexed(const char* name, int i) {
    return QString::fromLatin1(name) + u'(' + QString::number(i) + u')';
}

} // namespace

PrintSetForm::PrintSetForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrintSetForm"));
    setWindowTitle(QStringLiteral("印刷"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    build();
}

void PrintSetForm::build() {
    // The widgets are created and filled first and the signals connected at the end. Adding the
    // first row to an empty combo box moves its index from -1 to 0, which would otherwise run a
    // handler that uses widgets not made yet.
    auto* outer = new QGridLayout(this);

    auto* printer = new QGroupBox(QStringLiteral("ﾌﾟﾘﾝﾀ"), this);
    auto* printerGrid = new QGridLayout(printer);
    printerCombo_ = new QComboBox(printer);
    printerCombo_->setObjectName(QStringLiteral("PrinterCombo"));
    portName_ = new QLabel(printer);
    portName_->setObjectName(QStringLiteral("PortNameLabel"));
    auto* setup = new QPushButton(QStringLiteral("ﾌﾟﾘﾝﾀ設定"), printer);
    setup->setObjectName(QStringLiteral("PrinterCmd"));
    // Only OK takes Return: a button that keeps the focus after its own dialog has closed would
    // otherwise open that dialog again.
    setup->setAutoDefault(false);
    printerGrid->addWidget(new QLabel(QStringLiteral("ﾌﾟﾘﾝﾀ名："), printer), 0, 0);
    printerGrid->addWidget(printerCombo_, 0, 1);
    printerGrid->addWidget(setup, 0, 2);
    printerGrid->addWidget(new QLabel(QStringLiteral("ﾎﾟｰﾄ名："), printer), 1, 0);
    printerGrid->addWidget(portName_, 1, 1);
    outer->addWidget(printer, 0, 0, 1, 2);

    auto* paper = new QGroupBox(QStringLiteral("用紙"), this);
    paper->setObjectName(QStringLiteral("PaperFrame"));
    auto* paperGrid = new QGridLayout(paper);
    sizeCombo_ = new QComboBox(paper);
    sizeCombo_->setObjectName(QStringLiteral("SizeCombo"));
    paperGrid->addWidget(new QLabel(QStringLiteral("ｻｲｽﾞ："), paper), 0, 0);
    paperGrid->addWidget(sizeCombo_, 0, 1, 1, 2);
    paperGrid->addWidget(new QLabel(QStringLiteral("方向："), paper), 1, 0);
    const char* orientations[2] = {"縦", "横"};
    for (int i = 0; i < 2; ++i) {
        orientation_[i] = new QRadioButton(QString::fromUtf8(orientations[i]), paper);
        orientation_[i]->setObjectName(indexed("OrientationOption", i));
        paperGrid->addWidget(orientation_[i], 1, 1 + i);
    }
    outer->addWidget(paper, 1, 0);

    auto* printable = new QGroupBox(QStringLiteral("印刷可能範囲"), this);
    auto* printableGrid = new QGridLayout(printable);
    const char* rowUnits[3] = {"mm", "inch", "point"};
    for (int i = 0; i < 3; ++i) {
        paperSizeW_[i] = new QLabel(printable);
        paperSizeW_[i]->setObjectName(indexed("PaperSizeLabelW", i));
        paperSizeH_[i] = new QLabel(printable);
        paperSizeH_[i]->setObjectName(indexed("PaperSizeLabelH", i));
        printableGrid->addWidget(paperSizeW_[i], i, 0);
        printableGrid->addWidget(new QLabel(QStringLiteral("×"), printable), i, 1);
        printableGrid->addWidget(paperSizeH_[i], i, 2);
        printableGrid->addWidget(new QLabel(QString::fromLatin1(rowUnits[i]), printable), i, 3);
    }
    outer->addWidget(printable, 1, 1);

    auto* imageSize = new QGroupBox(QStringLiteral("出力ｻｲｽﾞ"), this);
    imageSize->setObjectName(QStringLiteral("ImageSizeFrame"));
    auto* sizeGrid = new QGridLayout(imageSize);
    outputSizeCombo_ = new QComboBox(imageSize);
    outputSizeCombo_->setObjectName(QStringLiteral("OutputSizeCombo"));
    for (const char* row : {"現在のｻｲｽﾞ", "320×200 point", "640×400 point", "ページ全体",
                            "縦横比固定で最大ｻｲｽﾞ", "ユーザー指定..."})
        outputSizeCombo_->addItem(QString::fromUtf8(row));
    widthText_ = numberBox(imageSize, QStringLiteral("WidthText"));
    heightText_ = numberBox(imageSize, QStringLiteral("HeightText"));
    fixRatio_ = new QCheckBox(QStringLiteral("縦横比を固定"), imageSize);
    fixRatio_->setObjectName(QStringLiteral("FixRatioCheck"));
    ppiCombo_ = new QComboBox(imageSize);
    ppiCombo_->setObjectName(QStringLiteral("PpiCombo"));
    const char* ppiRows[4] = {"標準", "低品位", "高品位", "ユーザー指定..."};
    for (int i = 0; i < 4; ++i)
        ppiCombo_->addItem(QString::fromUtf8(ppiRows[i]), kPpiRows[i]);
    ppiText_ = numberBox(imageSize, QStringLiteral("PpiText"));
    // One array for every label that shows the chosen unit, so unitChanged can rename them in one
    // loop: 0 and 1 stand by width and height, 2 to 5 by the margins, 6 and 7 by the title
    // offsets. Putting a label into a group's grid makes that group its parent.
    for (int i = 0; i < 8; ++i) {
        unitLabel_[i] = new QLabel(this);
        unitLabel_[i]->setObjectName(indexed("UnitLabel", i));
    }
    sizeGrid->addWidget(new QLabel(QStringLiteral("ｻｲｽﾞ："), imageSize), 0, 0);
    sizeGrid->addWidget(outputSizeCombo_, 0, 1, 1, 3);
    sizeGrid->addWidget(new QLabel(QStringLiteral("幅"), imageSize), 1, 0);
    sizeGrid->addWidget(widthText_, 1, 1);
    sizeGrid->addWidget(unitLabel_[0], 1, 2);
    sizeGrid->addWidget(new QLabel(QStringLiteral("高さ"), imageSize), 2, 0);
    sizeGrid->addWidget(heightText_, 2, 1);
    sizeGrid->addWidget(unitLabel_[1], 2, 2);
    sizeGrid->addWidget(fixRatio_, 3, 0, 1, 3);
    sizeGrid->addWidget(new QLabel(QStringLiteral("解像度："), imageSize), 4, 0);
    sizeGrid->addWidget(ppiCombo_, 4, 1);
    sizeGrid->addWidget(ppiText_, 4, 2);
    // Kept out of unitLabel_ on purpose of its text: a resolution stays in pixels per inch
    // whatever unit is chosen, so unitChanged must not overwrite it.
    auto* ppiUnit = new QLabel(QStringLiteral("pixels/inch"), imageSize);
    ppiUnit->setObjectName(QStringLiteral("UnitLabel(9)"));
    sizeGrid->addWidget(ppiUnit, 4, 3);
    sizeGrid->addWidget(new QLabel(QStringLiteral("画像ピクセル数："), imageSize), 5, 0);
    imageSizeLabel_ = new QLabel(imageSize);
    imageSizeLabel_->setObjectName(QStringLiteral("ImageSizeLabel"));
    sizeGrid->addWidget(imageSizeLabel_, 5, 1, 1, 3);
    outer->addWidget(imageSize, 2, 0);

    paperPicture_ = new QFrame(this);
    paperPicture_->setObjectName(QStringLiteral("PaperSizePicture"));
    paperPicture_->setFixedSize(kPreviewSide + 4, kPreviewSide + 4);
    paperPicture_->setStyleSheet(QStringLiteral("#PaperSizePicture { background: white; }"));
    // The margin frame and the picture lie directly on the miniature page without a layout. Their
    // geometry is in its pixels and is set by SetPreviewMarginSize, SetPreviewImageSize and
    // SetPrintOffset; a layout would override those positions.
    marginImage_ = new QFrame(paperPicture_);
    marginImage_->setObjectName(QStringLiteral("MarginSizeImage"));
    marginImage_->setFrameShape(QFrame::Box);
    imageImage_ = new QLabel(paperPicture_);
    imageImage_->setObjectName(QStringLiteral("ImageSizeImage"));
    imageImage_->setFrameShape(QFrame::Box);
    // The label stretches its pixmap to its own size, so SetPreviewImageSize only has to resize
    // the label and the captured picture need not be scaled again.
    imageImage_->setScaledContents(true);
    outer->addWidget(paperPicture_, 2, 1);

    auto* options = new QGroupBox(QStringLiteral("ﾚｲｱｳﾄｵﾌﾟｼｮﾝ"), this);
    options->setObjectName(QStringLiteral("OptionFrame"));
    auto* optionGrid = new QGridLayout(options);
    layoutCombo_ = new QComboBox(options);
    layoutCombo_->setObjectName(QStringLiteral("LayoutCombo"));
    layoutCombo_->addItem(QStringLiteral("用紙の左上"));
    layoutCombo_->addItem(QStringLiteral("用紙の中央"));
    optionGrid->addWidget(new QLabel(QStringLiteral("配置："), options), 0, 0);
    optionGrid->addWidget(layoutCombo_, 0, 1, 1, 5);
    optionGrid->addWidget(new QLabel(QStringLiteral("余白："), options), 1, 0);
    const char* sides[4] = {"上", "下", "左", "右"};
    // Two margins to a row, three grid columns each for name, box and unit. For i = 3 the row is 1
    // + 3 / 2 = 2 and the columns are 4, 5 and 6. The order top, bottom, left, right is also the
    // index order of margin_.
    for (int i = 0; i < 4; ++i) {
        marginText_[i] = numberBox(options, indexed("MarginText", i));
        optionGrid->addWidget(new QLabel(QString::fromUtf8(sides[i]), options), 1 + i / 2,
                              1 + (i % 2) * 3);
        optionGrid->addWidget(marginText_[i], 1 + i / 2, 2 + (i % 2) * 3);
        optionGrid->addWidget(unitLabel_[2 + i], 1 + i / 2, 3 + (i % 2) * 3);
    }
    outer->addWidget(options, 3, 0);

    auto* unit = new QGroupBox(QStringLiteral("単位"), this);
    auto* unitRow = new QHBoxLayout(unit);
    unitCombo_ = new QComboBox(unit);
    unitCombo_->setObjectName(QStringLiteral("UnitCombo"));
    for (const char* name : kUnitNames)
        unitCombo_->addItem(QString::fromLatin1(name));
    unitRow->addWidget(unitCombo_);
    outer->addWidget(unit, 3, 1);

    auto* title = new QGroupBox(QStringLiteral("ﾀｲﾄﾙ"), this);
    auto* titleGrid = new QGridLayout(title);
    titleCheck_ = new QCheckBox(QStringLiteral("ﾀｲﾄﾙを印刷する"), title);
    titleCheck_->setObjectName(QStringLiteral("TitleCheck"));
    titleText_ = new QLineEdit(QStringLiteral("図面イメージ"), title);
    titleText_->setObjectName(QStringLiteral("TitleText"));
    auto* font = new QPushButton(QStringLiteral("ﾌｫﾝﾄ..."), title);
    font->setObjectName(QStringLiteral("FontCmd"));
    font->setAutoDefault(false);
    titleGrid->addWidget(titleCheck_, 0, 0, 1, 3);
    titleGrid->addWidget(font, 0, 3);
    const char* from[2] = {"左から", "上から"};
    // Index 0 is the distance from the left and index 1 the distance from the top, the same as in
    // titleOffset_. The first takes columns 0 to 2 and the second columns 3 to 5.
    for (int i = 0; i < 2; ++i) {
        titleMargin_[i] = numberBox(title, indexed("TitleMarginText", i));
        titleGrid->addWidget(new QLabel(QString::fromUtf8(from[i]), title), 1, i * 3);
        titleGrid->addWidget(titleMargin_[i], 1, i * 3 + 1);
        titleGrid->addWidget(unitLabel_[6 + i], 1, i * 3 + 2);
    }
    titleGrid->addWidget(titleText_, 2, 0, 1, 6);
    outer->addWidget(title, 4, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    // Return accepts, as in every dialog of the suite (without a default the dialog would make
    // the first button of its focus chain, ﾌﾟﾘﾝﾀ設定, the one Return presses).
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    saveSetting_ = new QPushButton(QStringLiteral("設定を保存"), this);
    saveSetting_->setObjectName(QStringLiteral("SaveSettingCmd"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(saveSetting_);
    outer->addLayout(buttons, 5, 0, 1, 2);

    // Setting a list or a box from the dialog's own code runs the same handling as the user's
    // action; the typed flags tell typing from it.
    connect(printerCombo_, &QComboBox::currentIndexChanged, this, [this] { printerChanged(); });
    connect(sizeCombo_, &QComboBox::currentIndexChanged, this, [this](int row) {
        const QPageSize size = pageSizeOfCode(sizeCombo_->itemData(row).toInt());
        // Row -1 means no selection and a code may have no known size; in both cases the printer
        // keeps its present paper. The refit still runs, so the dialog agrees with whatever the
        // printer object holds.
        if (row >= 0 && size.isValid())
            programPrinter().setPageSize(size);
        paperChanged();
    });
    for (int i = 0; i < 2; ++i)
        connect(orientation_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Switching the direction toggles both buttons, one off and one on; just the one going
            // on is handled, so the page is refitted once. Without a paper list the choice is not
            // passed to the printer.
            if (!on || sizeCombo_->count() == 0)
                return;
            programPrinter().setPageOrientation(i == 0 ? QPageLayout::Portrait
                                                       : QPageLayout::Landscape);
            paperChanged();
        });
    connect(outputSizeCombo_, &QComboBox::currentIndexChanged, this,
            [this] { outputSizeChanged(); });
    connect(ppiCombo_, &QComboBox::currentIndexChanged, this, [this] { ppiChanged(); });
    connect(unitCombo_, &QComboBox::currentIndexChanged, this, [this] { unitChanged(); });
    connect(layoutCombo_, &QComboBox::currentIndexChanged, this, [this] { SetPrintOffset(); });
    // textEdited is emitted for typing but not for setText. The handlers can therefore write a
    // corrected number back into a box, or fill the other size box, without calling themselves
    // again.
    connect(widthText_, &QLineEdit::textEdited, this, [this] { sizeTyped(0); });
    connect(heightText_, &QLineEdit::textEdited, this, [this] { sizeTyped(1); });
    connect(ppiText_, &QLineEdit::textEdited, this, [this] {
        sizeTyped_ = true;
        SetPointSizeByPpi();
    });
    for (int i = 0; i < 4; ++i)
        connect(marginText_[i], &QLineEdit::textEdited, this, [this, i] { marginTyped(i); });
    for (int i = 0; i < 2; ++i)
        connect(titleMargin_[i], &QLineEdit::textEdited, this, [this, i] { titleTyped(i); });
    // Enter in a box, or leaving it: an empty or non-positive box gets its value back, and the
    // text becomes a whole number.
    auto whole = [](QLineEdit* box, double fallback, bool positive) {
        // With positive set, 0 is refused as well as negative numbers; without it 0 is kept. The
        // sizes and the resolution fall back to the value in force, while margins and title
        // offsets fall back to 0.
        double value = 0;
        if (!isNumericText(box->text(), &value) || (positive ? value <= 0 : value < 0))
            value = fallback;
        box->setText(formatNumber(value, QStringLiteral("#0")));
    };
    connect(widthText_, &QLineEdit::editingFinished, this,
            [this, whole] { whole(widthText_, outW_.GetValue(unitIndex()), true); });
    connect(heightText_, &QLineEdit::editingFinished, this,
            [this, whole] { whole(heightText_, outH_.GetValue(unitIndex()), true); });
    connect(ppiText_, &QLineEdit::editingFinished, this,
            [this, whole] { whole(ppiText_, outW_.PPI(), true); });
    for (QLineEdit* box : marginText_)
        connect(box, &QLineEdit::editingFinished, this, [box, whole] { whole(box, 0, false); });
    for (QLineEdit* box : titleMargin_)
        connect(box, &QLineEdit::editingFinished, this, [box, whole] { whole(box, 0, false); });
    connect(font, &QPushButton::clicked, this, [this] { chooseFont(); });
    connect(setup, &QPushButton::clicked, this, [this] { printerSetup(); });
    connect(ok, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelClicked(); });
    connect(saveSetting_, &QPushButton::clicked, this, [this] { SaveSetting(); });
}

void PrintSetForm::setView(int16_t view) {
    // Anything outside 0 to 3 is taken as view 3. The picture is taken once, before the dialog
    // appears, and serves both as the preview and as the page when ExecutePrint needs no new
    // rendering.
    view_ = view < 0 || view > 3 ? 3 : view;
    picture_ = persistentViewImage(view_);
    imageImage_->setPixmap(QPixmap::fromImage(picture_));
}

int16_t PrintSetForm::unitIndex() const {
    // An empty selection counts as row 0, so the result can index kUnitNames without a further
    // check.
    return int16_t(std::max(0, unitCombo_->currentIndex()));
}

double PrintSetForm::boxValue(QLineEdit* box) const {
    // Text that is not a number, an empty box included, counts as 0. Callers for which 0 is not
    // usable, such as SetPointSizeByPpi, test for it themselves.
    double value = 0;
    return isNumericText(box->text(), &value) ? value : 0;
}

// ---- Settings -------------------------------------------------------------------------------

void PrintSetForm::LoadSetting() {
    // Restores the choices in an order that matters: first the printer with its paper and
    // direction, then the printable area that depends on them, then the sizes, and last the unit,
    // which rewrites the boxes from the lengths. The printer and paper lists are still empty here;
    // LoadPrinterInfo fills them afterwards.
    ViewAreaHost* host = viewAreaHost();
    const QSize area = host ? host->areaSize(view_) : picture_.size();
    // At 72 pixels per inch a pixel is one point, so a view of 600 by 400 pixels has a natural
    // size of 600 by 400 points. Row 0, row 4 and the fixed ratio in sizeTyped all start from this
    // size.
    viewW_.setPPI(72);
    viewH_.setPPI(72);
    viewW_.setPixel(float(area.width()));
    viewH_.setPixel(float(area.height()));
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    const bool saved = readLong(key, "PrintSetting", 0) == 1;
    int32_t shading = 0;
    Qvi_GetShadingMode(&shading);
    // Size and resolution can be chosen just for view 3 in shading mode 1. In the other cases both
    // lists are disabled and row 0 with 72 pixels per inch is used, whatever was saved.
    const bool sizeChoice = view_ == 3 && shading == 1;
    outputSizeCombo_->setEnabled(sizeChoice);
    ppiCombo_->setEnabled(sizeChoice);
    int16_t ppi = 72;
    int row = 0;
    if (saved) {
        // Margins are stored in whole points. The keys are matched to margin_ by position, so the
        // first key holds entry 0, the top margin. SaveSetting uses the same order, and the two
        // lists have to change together.
        const char* margins[4] = {"PrnMarginL", "PrnMarginR", "PrnMarginT", "PrnMarginB"};
        for (int i = 0; i < 4; ++i)
            margin_[i] = float(readLong(key, margins[i], 0));
        const QStringList printers = installedPrinters();
        // The printer is remembered by its place in the list. When fewer printers are installed
        // than before, an index past the end falls back to the first one. With the file printer in
        // use the name is not set.
        int index = readLong(key, "PrnIndex", 0);
        if (index < 0 || index >= printers.size())
            index = 0;
        QPrinter& printer = programPrinter();
        if (!printers.isEmpty() && filePrinterPath().isEmpty())
            printer.setPrinterName(printers[index]);
        const QPageSize size = pageSizeOfCode(readLong(key, "PrnPaperSize", 0));
        if (size.isValid())
            printer.setPageSize(size);
        const int32_t orientation = readLong(key, "PrnOrientation", 1);
        printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
        // The printable area depends on printer, paper and direction, so it is read after the
        // three have been set.
        ReadPrintableSize();
        row = sizeChoice ? readLong(key, "PrnOutputSizeOption", 0) : 0;
        if (row < 0 || row > 5)
            row = 0;
        ppi = sizeChoice ? int16_t(readLong(key, "PrnPpi", 72)) : 72;
        if (ppi <= 0)
            ppi = 72;
        outW_.setPPI(ppi);
        outH_.setPPI(ppi);
        // Rows 4 and 5 take the stored pixels and the remaining rows a fixed or natural size. The
        // resolution has been set just before, because a pixel count has no length without it. For
        // row 5 this value is final; the call of outputSizeChanged below replaces it for the
        // others.
        if (row == 1 || row == 2) {
            outW_.setPixel(row == 1 ? 320 : 640);
            outH_.setPixel(row == 1 ? 200 : 400);
        } else if (row >= 4) {
            outW_.setPixel(float(readLong(key, "PrnImageWidth", area.width())));
            outH_.setPixel(float(readLong(key, "PrnImageHeight", area.height())));
        } else {
            outW_.setPoint(viewW_.point());
            outH_.setPoint(viewH_.point());
        }
        int layout = readLong(key, "PrnLayoutOption", 0);
        layoutCombo_->setCurrentIndex(layout < 0 || layout > 1 ? 0 : layout);
        titleCheck_->setChecked(readLong(key, "PrnTitlePrint", 0) != 0);
        titleText_->setText(readText(key, "PrnTitle"));
        titleOffset_[0] = float(readLong(key, "PrnTitleMarginL", 0));
        titleOffset_[1] = float(readLong(key, "PrnTitleMarginT", 0));
        fontName_ = readText(key, "PrnFontName");
        fontSize_ = readLong(key, "PrnFontSize", 0);
        fontBold_ = readLong(key, "PrnFontBold", 0) != 0;
        fontItalic_ = readLong(key, "PrnFontItalic", 0) != 0;
        fontUnderline_ = readLong(key, "PrnFontUnderline", 0) != 0;
    } else {
        outW_.setPPI(72);
        outH_.setPPI(72);
        outW_.setPoint(viewW_.point());
        outH_.setPoint(viewH_.point());
        // Without saved settings the picture goes to the centre of the page in its natural size,
        // and the printer, paper and direction stay as the program's printer has them.
        layoutCombo_->setCurrentIndex(1);
        ReadPrintableSize();
    }
    ppiText_->setText(QString::number(ppi));
    // Finds the row that stands for the resolution: 36 selects row 1 and 144 row 2, while 100
    // matches none and selects the user's own row, the one that leaves the box open for typing.
    int ppiRow = 3;
    for (int i = 0; i < 3; ++i)
        if (kPpiRows[i] == ppi) {
            ppiRow = i;
            break;
        }
    {
        // Blocked because ppiChanged would go on to CheckSetting, which could put up a warning
        // while the settings are still being loaded.
        const QSignalBlocker block(ppiCombo_);
        ppiCombo_->setCurrentIndex(ppiRow);
    }
    ppiText_->setEnabled(ppiRow == 3);
    {
        // Rows 0 to 4 set their size again; row 5 keeps the stored pixels.
        const QSignalBlocker block(outputSizeCombo_);
        outputSizeCombo_->setCurrentIndex(row);
    }
    // Called directly rather than through the signal, since the combo box emits nothing when the
    // loaded row is the one already selected. The same holds for unitChanged below.
    outputSizeChanged();
    ShowPixelCount();
    int unit = readLong(key, "PrnUnit", 0);
    if (unit < 0 || unit > 3)
        unit = 0;
    {
        const QSignalBlocker block(unitCombo_);
        unitCombo_->setCurrentIndex(unit);
    }
    unitChanged();
}

void PrintSetForm::SaveSetting() {
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    // An empty resolution box would otherwise be stored as 0, because boxValue reads empty text as
    // 0.
    if (ppiText_->text().trimmed().isEmpty())
        ppiText_->setText(QStringLiteral("72"));
    writeLong(key, "PrintSetting", 1);
    writeLong(key, "PrnPpi", evenRound(boxValue(ppiText_)));
    const char* margins[4] = {"PrnMarginL", "PrnMarginR", "PrnMarginT", "PrnMarginB"};
    for (int i = 0; i < 4; ++i)
        writeLong(key, margins[i], evenRound(margin_[i]));
    writeLong(key, "PrnIndex", std::max(0, printerCombo_->currentIndex()));
    writePaperAndOrientation(key);
    writeLong(key, "PrnLayoutOption", layoutCombo_->currentIndex());
    writeLong(key, "PrnOutputSizeOption", outputSizeCombo_->currentIndex());
    // The size is stored in pixels, not in points, and LoadSetting sets the resolution before it
    // reads them back. The same width of 1000 pixels is 1000 points at 72 pixels per inch but 500
    // points at 144.
    writeLong(key, "PrnImageWidth", evenRound(outW_.pixel()));
    writeLong(key, "PrnImageHeight", evenRound(outH_.pixel()));
    writeLong(key, "PrnTitlePrint", titleCheck_->isChecked() ? 1 : 0);
    writeRegText(key, QStringLiteral("PrnTitle"), titleText_->text());
    writeLong(key, "PrnTitleMarginL", evenRound(titleOffset_[0]));
    writeLong(key, "PrnTitleMarginT", evenRound(titleOffset_[1]));
    writeRegText(key, QStringLiteral("PrnFontName"), fontName_);
    writeLong(key, "PrnFontSize", fontSize_);
    writeLong(key, "PrnFontBold", fontBold_ ? -1 : 0);
    writeLong(key, "PrnFontItalic", fontItalic_ ? -1 : 0);
    writeLong(key, "PrnFontUnderline", fontUnderline_ ? -1 : 0);
    writeLong(key, "PrnUnit", unitIndex());
}

// ---- Printer and paper ------------------------------------------------------------------------

void PrintSetForm::LoadPrinterInfo() {
    // Paper and direction are noted first, because selecting the printer row below runs
    // printerChanged, which sets the printer's name and refills the paper list. They are put back
    // afterwards, so that opening the dialog does not lose them.
    QPrinter& printer = programPrinter();
    const int32_t code = printer.pageLayout().pageSize().windowsId();
    const QPageLayout::Orientation orientation = printer.pageLayout().orientation();
    const QStringList printers = installedPrinters();
    const QString current = filePrinterPath().isEmpty() ? printer.printerName() : printers.value(0);
    int row = std::max(0, int(printers.indexOf(current)));
    {
        const QSignalBlocker block(printerCombo_);
        // The list is rebuilt with its signals blocked and left at -1. The selection that follows
        // is then always a change, even to row 0, and is certain to run printerChanged. A printer
        // that is no longer listed gives row 0.
        printerCombo_->clear();
        printerCombo_->addItems(printers);
        printerCombo_->setCurrentIndex(-1);
    }
    printerCombo_->setCurrentIndex(row);
    for (int i = 0; i < sizeCombo_->count(); ++i)
        if (sizeCombo_->itemData(i).toInt() == code) {
            sizeCombo_->setCurrentIndex(i);
            break;
        }
    printer.setPageOrientation(orientation);
    // If the direction was not checked yet, this runs its handler and with it paperChanged; if it
    // was, printerChanged has already refitted the page.
    orientation_[orientation == QPageLayout::Portrait ? 0 : 1]->setChecked(true);
}

void PrintSetForm::LoadPaperSize() {
    QPrinter& printer = programPrinter();
    const int32_t code = printer.pageLayout().pageSize().windowsId();
    // The selection made here is for display: with the signals blocked the printer's page size is
    // not set and paperChanged does not run. The caller, printerChanged, does the refit once when
    // the list is ready.
    const QSignalBlocker block(sizeCombo_);
    sizeCombo_->clear();
    const QList<PaperRow> papers = printerPapers(printerCombo_->currentText());
    if (papers.isEmpty()) {
        showMessageBox(QStringLiteral("使用可能な用紙サイズの情報が取得できません。"),
                       QStringLiteral("用紙サイズの機能"), QV_MB_OK);
        return;
    }
    for (int i = 0; i < papers.size(); ++i) {
        sizeCombo_->addItem(papers[i].name, papers[i].code);
        // No break, so of several rows with the same code the last is taken. When the new printer
        // has no row with the code, paperRow_ keeps its former value; if that lies past the end,
        // the combo box stays on the first row it was given.
        if (papers[i].code == code)
            paperRow_ = i;
    }
    if (paperRow_ < sizeCombo_->count())
        sizeCombo_->setCurrentIndex(paperRow_);
}

void PrintSetForm::printerChanged() {
    // Clearing the list also leads to an empty name, for which there is nothing to do. For a real
    // printer the order is name, validity, paper list, direction and then one refit, each step
    // using what the one before has set.
    const QString device = printerCombo_->currentText();
    if (device.isEmpty())
        return;
    saveSetting_->setEnabled(true);
    portName_->setText(printerPort(device));
    QPrinter& printer = programPrinter();
    if (filePrinterPath().isEmpty())
        printer.setPrinterName(device);
    if (!printer.isValid()) {
        showMessageBox(QStringLiteral("プリンターエラーです。プリンタ情報を取得できません。"),
                       QString(), QV_MB_OK);
        // Saving is switched off for an invalid printer and comes back with the next printer
        // selected. The list returns to the last printer that worked; its signals are blocked so
        // that this handler does not start again from within itself.
        saveSetting_->setEnabled(false);
        const QSignalBlocker block(printerCombo_);
        printerCombo_->setCurrentIndex(lastGoodPrinter_);
        return;
    }
    LoadPaperSize();
    // The buttons have to show the printer's direction before paperChanged runs, because
    // SetPreviewFact looks at them. Their signals are blocked so that the refit does not run
    // twice.
    const QSignalBlocker one(orientation_[0]), two(orientation_[1]);
    orientation_[printer.pageLayout().orientation() == QPageLayout::Portrait ? 0 : 1]->setChecked(
        true);
    paperChanged();
    // The user's own default printer of the system is left as it is: the choice holds for this
    // program's printer object only.
    lastGoodPrinter_ = printerCombo_->currentIndex();
}

void PrintSetForm::paperChanged() {
    // Refits everything that depends on the printable area. The preview scale needs the new area
    // and the new page shape, the margins must be valid before an expanded size is worked out from
    // them, and the position comes last because it needs both size and margins.
    ReadPrintableSize();
    // The miniature page takes the shape of the printable area.
    if (printableW_ > 0 && printableH_ > 0) {
        // The longer side becomes 128 pixels and the other follows in proportion: 540 by 720
        // points give 96 by 128 pixels, turned sideways 128 by 96. With an empty area the former
        // shape stays.
        const bool wide = printableW_ > printableH_;
        const int w = wide ? kPreviewSide : int(kPreviewSide * printableW_ / printableH_);
        const int h = wide ? int(kPreviewSide * printableH_ / printableW_) : kPreviewSide;
        paperPicture_->setFixedSize(w, h);
    }
    SetPreviewFact();
    // Margins and title offsets that no longer fit go back to 0.
    const float W = printableW_, H = printableH_;
    // The top and left margins are settled first, then their opposites against the result. With a
    // height of 540, a top of 300 and a bottom of 280, the top is kept and the bottom goes to 0,
    // since 580 would not fit. A top of 600 goes to 0 and leaves a bottom of 100 in place.
    if (margin_[0] > H || margin_[1] - margin_[0] > H)
        margin_[0] = 0;
    if (margin_[2] > W || margin_[3] - margin_[2] > W)
        margin_[2] = 0;
    if (margin_[1] + margin_[0] > H)
        margin_[1] = 0;
    if (margin_[3] + margin_[2] > W)
        margin_[3] = 0;
    if (titleOffset_[0] > W)
        titleOffset_[0] = 0;
    if (titleOffset_[1] > H)
        titleOffset_[1] = 0;
    SetMarginWhenUnitChange();
    SetPreviewMarginSize();
    // The two fitting rows follow the paper, so their size is worked out again; the other rows
    // keep the size they have.
    if (outputSizeCombo_->currentIndex() == 3 || outputSizeCombo_->currentIndex() == 4)
        ExpandPointSize();
    SetPreviewImageSize();
    SetPrintOffset();
}

void PrintSetForm::ReadPrintableSize() {
    // The area inside the printer's own margins, in points, which is also the origin ExecutePrint
    // draws from. The labels show it rounded: 720 points read 254 mm, 10 inch and 720 point.
    const QRectF area = programPrinter().pageRect(QPrinter::Point);
    printableW_ = float(area.width());
    printableH_ = float(area.height());
    const double values[2] = {printableW_, printableH_};
    QLabel* const* rows[2] = {paperSizeW_, paperSizeH_};
    for (int side = 0; side < 2; ++side) {
        rows[side][0]->setText(QString::number(qRound(values[side] / 72.0 * 25.4)));
        rows[side][1]->setText(QString::number(qRound(values[side] / 72.0)));
        rows[side][2]->setText(QString::number(qRound(values[side])));
    }
}

// ---- Preview ----------------------------------------------------------------------------------

void PrintSetForm::SetPreviewFact() {
    if (printableW_ <= 0 || printableH_ <= 0)
        return;
    // Preview pixels per point, taken along the height when upright and along the width when
    // sideways. A page 720 points high shown 128 pixels high gives about 0.178. With an empty area
    // the former scale is kept, which also avoids a division by zero.
    previewFact_ = orientation_[0]->isChecked() ? paperPicture_->height() / double(printableH_)
                                                : paperPicture_->width() / double(printableW_);
}

void PrintSetForm::SetPointMarginSize() {
    // All four boxes are read again, not just the one typed in, so each margin takes the value its
    // box shows. In mm, 10 points are displayed as 4 and are read back as about 11.3 points.
    for (int i = 0; i < 4; ++i)
        margin_[i] = float(toPoints(boxValue(marginText_[i]), unitIndex()));
}

void PrintSetForm::SetPreviewMarginSize() {
    const double f = previewFact_;
    // The frame is what remains of the miniature page after the four margins: entries 2 and 0 give
    // its left and top edge, and both margins of each direction are taken off its size.
    marginImage_->setGeometry(int(margin_[2] * f), int(margin_[0] * f),
                              int(paperPicture_->width() - margin_[2] * f - margin_[3] * f),
                              int(paperPicture_->height() - margin_[0] * f - margin_[1] * f));
}

void PrintSetForm::SetPreviewImageSize() {
    if (outW_.point() <= 0 && outH_.point() <= 0)
        return;
    imageImage_->resize(int(outW_.point() * previewFact_), int(outH_.point() * previewFact_));
}

void PrintSetForm::SetPrintOffset() {
    const float left = margin_[2], right = margin_[3], top = margin_[0], bottom = margin_[1];
    // Centring is done between the margins, not on the whole page. With a width of 540, a left
    // margin of 36, no right margin and a picture of 400, the offset is 36 + 104 / 2 = 88. A
    // picture wider than the space gives a smaller, possibly negative, offset and extends past
    // both sides equally.
    if (layoutCombo_->currentIndex() == 1) {
        printX_ = evenRound(left + (printableW_ - left - right - outW_.point()) / 2);
        printY_ = evenRound(top + (printableH_ - top - bottom - outH_.point()) / 2);
    } else {
        printX_ = evenRound(left);
        printY_ = evenRound(top);
    }
    imageImage_->move(int(printX_ * previewFact_), int(printY_ * previewFact_));
}

// ---- Output size and resolution ---------------------------------------------------------------

void PrintSetForm::outputSizeChanged() {
    // Each choice starts with the size boxes and the ratio locked, and the user's own row alone
    // opens them again. That row leaves outW_ and outH_ untouched, so typing starts from the size
    // of the previous choice or, on loading, from the stored one.
    widthText_->setEnabled(false);
    heightText_->setEnabled(false);
    sizeTyped_ = false;
    fixRatio_->setEnabled(false);
    switch (outputSizeCombo_->currentIndex()) {
    case 0:
        outW_.setPoint(viewW_.point());
        outH_.setPoint(viewH_.point());
        break;
    case 1:
    case 2: {
        const bool small = outputSizeCombo_->currentIndex() == 1;
        outW_.setPoint(small ? 320 : 640);
        outH_.setPoint(small ? 200 : 400);
        break;
    }
    case 3:
        ExpandPointSize();
        break;
    case 4:
        // Back to the natural size first: ExpandPointSize scales the present size, and without
        // this the proportions of an earlier choice such as 320 by 200 would be enlarged instead
        // of the view's.
        outW_.setPoint(viewW_.point());
        outH_.setPoint(viewH_.point());
        ExpandPointSize();
        break;
    default:
        widthText_->setEnabled(true);
        heightText_->setEnabled(true);
        fixRatio_->setEnabled(true);
        fixRatio_->setChecked(true);
        break;
    }
    SetOutputSize();
    SetPreviewImageSize();
    SetPrintOffset();
}

void PrintSetForm::ExpandPointSize() {
    const float r = printableW_ - margin_[2] - margin_[3];
    const float s = printableH_ - margin_[0] - margin_[1];
    // For row 4 the smaller of the two factors decides, so both sides stay inside the margins. A
    // view of 640 by 480 in an area of 540 by 720 has a = 1.5 and b = 0.84375, so b wins and the
    // result is 540 by 405. Row 3, or a size of zero that has no ratio, fills the area without
    // regard to proportions.
    if (outputSizeCombo_->currentIndex() == 4 && outW_.point() > 0 && outH_.point() > 0) {
        const double a = s / outH_.point(), b = r / outW_.point();
        if (a <= b) {
            outW_.setPoint(float(outW_.point() * a));
            outH_.setPoint(s);
        } else {
            outH_.setPoint(float(outH_.point() * b));
            outW_.setPoint(r);
        }
    } else {
        outW_.setPoint(r);
        outH_.setPoint(s);
    }
    ShowPixelCount();
}

void PrintSetForm::SetOutputSize() {
    const int16_t unit = unitIndex();
    // The boxes get rounded numbers while outW_ and outH_ keep their exact lengths, so switching
    // the unit back and forth does not wear the size away.
    widthText_->setText(formatNumber(outW_.GetValue(unit), QStringLiteral("0")));
    heightText_->setText(formatNumber(outH_.GetValue(unit), QStringLiteral("0")));
    ShowPixelCount();
}

void PrintSetForm::ShowPixelCount() {
    imageSizeLabel_->setText(
        formatNumber(outW_.pixel(), QStringLiteral("0")) + QStringLiteral("× ") +
        formatNumber(outH_.pixel(), QStringLiteral("0")) + QStringLiteral(" pixel"));
}

void PrintSetForm::ppiChanged() {
    ppiText_->setEnabled(false);
    sizeTyped_ = false;
    const int row = ppiCombo_->currentIndex();
    // The user's own row just opens the box and keeps its number as the starting point. For the
    // fixed rows the number is written with setText, which does not run the typing handler, so the
    // resolution is applied by the call below.
    if (row == 3)
        ppiText_->setEnabled(true);
    else if (row >= 0)
        ppiText_->setText(QString::number(kPpiRows[row]));
    SetPointSizeByPpi();
}

void PrintSetForm::SetPointSizeByPpi() {
    // The old resolution serves twice: it replaces an empty or non-positive entry, and it is put
    // back when CheckSetting refuses the new one.
    const int16_t kept = outW_.PPI();
    double value = boxValue(ppiText_);
    if (value <= 0)
        value = kept;
    // Kept within what a 16-bit resolution can hold and above zero: 0.4 would round to 0 and
    // becomes 1, and 40000 becomes 32767.
    const int16_t ppi = int16_t(std::clamp(evenRound(value), 1, 32767));
    outW_.setPPI(ppi);
    outH_.setPPI(ppi);
    // CheckSetting shows its own message and also looks at margins and title offsets, so a fault
    // there holds back the new resolution too. It has to run after the new value is set, since it
    // tests the resulting pixels.
    if (CheckSetting() != -1) {
        outW_.setPPI(kept);
        outH_.setPPI(kept);
        ppiText_->setText(QString::number(kept));
    }
    const int16_t unit = unitIndex();
    widthText_->setText(formatNumber(outW_.GetValue(unit), QStringLiteral("0")));
    heightText_->setText(formatNumber(outH_.GetValue(unit), QStringLiteral("0")));
    ShowPixelCount();
}

void PrintSetForm::sizeTyped(int box) {
    sizeTyped_ = true;
    QLineEdit* text = box == 0 ? widthText_ : heightText_;
    QLineEdit* other = box == 0 ? heightText_ : widthText_;
    double value = 0;
    // Text that is no number empties the box and ends here; the stored size stays, and leaving the
    // box brings it back.
    if (!isNumericText(text->text(), &value)) {
        text->clear();
        return;
    }
    const int16_t unit = unitIndex();
    const double extent = inUnit(box == 0 ? printableW_ : printableH_, unit);
    // More than the printable extent is cut to it, and 0 or less gets the stored size back, so the
    // lengths stored below do not start from a size of zero or less in this box.
    if (value > extent) {
        value = std::round(extent);
        text->setText(QString::number(value));
    } else if (value <= 0) {
        value = (box == 0 ? outW_ : outH_).GetValue(unit);
        text->setText(formatNumber(value, QStringLiteral("0")));
    }
    if (fixRatio_->isChecked()) {
        sizeTyped_ = false;
        // The ratio is the view's own, not that of the two boxes, so repeated typing does not let
        // it drift. For a view of 800 by 600, a width of 200 sets the height to 200 * 0.75 = 150.
        const double ratio =
            box == 0 ? viewH_.pixel() / viewW_.pixel() : viewW_.pixel() / viewH_.pixel();
        other->setText(QString::number(evenRound(value * ratio)));
    }
    // Both lengths are taken from the text, so the one that follows the ratio is stored as the
    // whole number shown.
    outW_.SetValue(unit, float(boxValue(widthText_)));
    outH_.SetValue(unit, float(boxValue(heightText_)));
    ShowPixelCount();
    SetPreviewMarginSize();
    SetPreviewImageSize();
    SetPrintOffset();
}

// ---- Margins, title and unit ------------------------------------------------------------------

void PrintSetForm::marginTyped(int box) {
    marginTyped_ = true;
    double value = 0;
    if (!isNumericText(marginText_[box]->text(), &value)) {
        marginText_[box]->clear();
    } else {
        const int16_t unit = unitIndex();
        // Maps each margin to the one facing it: top with bottom, left with right. The pair shares
        // one extent, so a margin is limited by what the other leaves free.
        const int opposite[4] = {1, 0, 3, 2};
        const double extent = inUnit(box < 2 ? printableH_ : printableW_, unit);
        const double stored = inUnit(margin_[opposite[box]], unit);
        // In the natural size the picture may not be shrunk to make room, so a margin that would
        // leave too little space in either direction is refused and its box returns to the stored
        // value. margin_ must not be updated before this, or the old value would be gone.
        if (outputSizeCombo_->currentIndex() == 0 &&
            (outW_.GetValue(unit) >
                 inUnit(printableW_, unit) - boxValue(marginText_[2]) - boxValue(marginText_[3]) ||
             outH_.GetValue(unit) >
                 inUnit(printableH_, unit) - boxValue(marginText_[0]) - boxValue(marginText_[1]))) {
            showMessageBox(QStringLiteral("余白の値が大きすぎます。設定し直してください。"),
                           QString(), QV_MB_OK);
            marginText_[box]->setText(
                formatNumber(inUnit(margin_[box], unit), QStringLiteral("#0")));
        } else if (value + stored > extent) {
            // In the other sizes the margin is cut to the room left. In an extent of 190 mm with
            // 20 mm on the far side, typing 180 gives 170. Truncating instead of rounding keeps
            // the sum within the extent.
            marginText_[box]->setText(QString::number(std::trunc(extent - stored)));
        }
        SetPointMarginSize();
        SetPreviewMarginSize();
    }
    // These two sizes are measured between the margins, so they change with them and the size
    // boxes have to be written again.
    if (outputSizeCombo_->currentIndex() == 3 || outputSizeCombo_->currentIndex() == 4) {
        ExpandPointSize();
        SetOutputSize();
    }
    SetPreviewImageSize();
    SetPrintOffset();
}

void PrintSetForm::titleTyped(int box) {
    titleTyped_ = true;
    QString text = titleMargin_[box]->text();
    // A title offset is a whole number: anything but digits is dropped as it is typed.
    text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (text != titleMargin_[box]->text())
        titleMargin_[box]->setText(text);
    const int16_t unit = unitIndex();
    const double limit = inUnit(box == 0 ? printableW_ : printableH_, unit);
    double value = text.toDouble();
    if (value > limit) {
        // An offset past the printable area is cut down to a whole number inside it, then stored
        // in points so that it survives a change of unit.
        value = std::trunc(limit);
        titleMargin_[box]->setText(QString::number(value));
    }
    titleOffset_[box] = float(toPoints(value, unit));
}

void PrintSetForm::unitChanged() {
    // No length changes here: the labels and texts are written again from the stored lengths in
    // the new unit. Reading the boxes instead would take numbers of the old unit as the new one.
    sizeTyped_ = marginTyped_ = titleTyped_ = false;
    const QString name = QString::fromLatin1(kUnitNames[unitIndex()]);
    for (QLabel* label : unitLabel_)
        label->setText(name);
    SetOutputSize();
    SetMarginWhenUnitChange();
}

void PrintSetForm::SetMarginWhenUnitChange() {
    const int16_t unit = unitIndex();
    for (int i = 0; i < 4; ++i)
        marginText_[i]->setText(QString::number(evenRound(inUnit(margin_[i], unit))));
    for (int i = 0; i < 2; ++i)
        titleMargin_[i]->setText(formatNumber(inUnit(titleOffset_[i], unit), QStringLiteral("0")));
    sizeTyped_ = marginTyped_ = titleTyped_ = false;
}

int16_t PrintSetForm::CheckSetting() {
    // -1 means that everything is acceptable and 0 that something was refused; callers compare
    // with -1. The checks do not stop at the first failure, so several warnings can follow one
    // another.
    int16_t result = -1;
    if (outW_.pixel() > kMaxPixels || outH_.pixel() > kMaxPixels) {
        warn(QStringLiteral("画像ピクセル数の最大値を超えています。\n"
                            "画像ピクセル数が1280×1280以下になるように\n"
                            "出力サイズまたは解像度を小さくしてください。"));
        result = 0;
    }
    const int16_t unit = unitIndex();
    // The boxes hold whole numbers, so the limits are rounded in the same unit before comparing. A
    // width of 559 points is 19.7 cm, and an entry of 20 still passes.
    const double W = std::round(inUnit(printableW_, unit));
    const double H = std::round(inUnit(printableH_, unit));
    if (boxValue(marginText_[0]) > H || boxValue(marginText_[2]) > W) {
        warn(QStringLiteral("余白の設定が印刷可能範囲を超えています。\n"
                            "余白の設定値を小さくしてください。"));
        result = 0;
    }
    if (boxValue(titleMargin_[1]) > H || boxValue(titleMargin_[0]) > W) {
        warn(QStringLiteral("タイトルの開始位置（左、上）の設定が印刷可能範囲を超えています。\n"
                            "タイトルの開始位置の設定値を小さくしてください。"));
        result = 0;
    }
    return result;
}

// The font and printer dialogs open over the print dialog, which waits under them (inside its
// own modal run: hiding it would end that run) and takes their choice when they close.
void PrintSetForm::chooseFont() {
    // Without a stored name or a usable size the dialog starts from a default font at 9 points.
    // Cancelling leaves the stored font as it was.
    QFont start(fontName_.isEmpty() ? QStringLiteral("ＭＳ ゴシック") : fontName_,
                fontSize_ < 1 ? 9 : fontSize_);
    start.setBold(fontBold_);
    start.setItalic(fontItalic_);
    start.setUnderline(fontUnderline_);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, this);
    if (!ok)
        return;
    fontName_ = chosen.family();
    // The size is kept in whole points because it is saved as an integer. A font measured in
    // pixels reports -1, which the next opening replaces with 9.
    fontSize_ = qRound(chosen.pointSizeF());
    fontBold_ = chosen.bold();
    fontItalic_ = chosen.italic();
    fontUnderline_ = chosen.underline();
}

void PrintSetForm::printerSetup() {
    // The system's printer dialog chooses the printer of this program; the list follows it.
    if (!runPrinterSetUp(this))
        return;
    // The name is taken before the list is cleared, since with the file printer it comes from the
    // list itself.
    const QString current =
        filePrinterPath().isEmpty() ? programPrinter().printerName() : printerCombo_->currentText();
    const QStringList printers = installedPrinters();
    {
        const QSignalBlocker block(printerCombo_);
        printerCombo_->clear();
        printerCombo_->addItems(printers);
        // Left at -1 with signals blocked, so the selection after it runs printerChanged even when
        // the same printer was chosen again: its paper or direction may have changed in the
        // system's dialog.
        printerCombo_->setCurrentIndex(-1);
    }
    printerCombo_->setCurrentIndex(std::max(0, int(printers.indexOf(current))));
}

void PrintSetForm::keepChosenPrinter() {
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    // Without saved settings the dialog takes the program's printer as it is.
    if (readLong(key, "PrintSetting", 0) != 1)
        return;
    // With saved settings LoadSetting would switch back to the stored printer, so the choice has
    // to be written into them to last until the next print dialog. A printer missing from the list
    // is not stored.
    const QStringList printers = installedPrinters();
    const qsizetype index =
        filePrinterPath().isEmpty() ? printers.indexOf(programPrinter().printerName()) : 0;
    if (index < 0)
        return;
    writeLong(key, "PrnIndex", int32_t(index));
    writePaperAndOrientation(key);
}

void PrintSetForm::writePaperAndOrientation(int32_t key) {
    const QPageLayout layout = programPrinter().pageLayout();
    // The paper goes by its Windows code, which LoadSetting turns back with pageSizeOfCode. For
    // the direction 2 is landscape; LoadSetting takes any other number as portrait.
    writeLong(key, "PrnPaperSize", layout.pageSize().windowsId());
    writeLong(key, "PrnOrientation", layout.orientation() == QPageLayout::Landscape ? 2 : 1);
}

// A printer the system reports unusable: the error told, the system's print dialog to check or
// change the printer, and the saved settings dropped so that the next opening starts afresh.
bool PrintSetForm::refuseUnusablePrinter() {
    // Asks about the printer selected in the list, so LoadPrinterInfo must have filled it. On true
    // the caller has to give up: the user has been told to start again from the menu.
    const int32_t error = printerErrorOf(printerStatus(printerCombo_->currentText()));
    if (error == 0)
        return false;
    showMessageBox(QStringLiteral("エラー番号 %1 でエラーが発生しました。 \n"
                                  "プリンタが使用できない状態になっています。\n"
                                  "次に表示するダイアログでプリンタ状態を確認し、\n"
                                  "必要に応じてプリンタを変更してください。")
                       .arg(error),
                   QStringLiteral("エラー"), QV_MB_OK | QV_MB_ICONWARNING);
    runPrinterSetUp(parentWidget());
    showMessageBox(QStringLiteral("印刷を行うには、再度メニューから[印刷...]を選択してください。"),
                   QStringLiteral("エラー"), QV_MB_OK | QV_MB_ICONWARNING);
    RegKeyHandle environment("Environment");
    writeLong(environment.handle(), "PrintSetting", 0);
    Qvb_SetStatusMessage(QStringLiteral("印刷できません"));
    return true;
}

void PrintSetForm::okClicked() {
    // A refused setting keeps the dialog open for correction. The result is set before accept,
    // because ExecuteEx goes by result_ and not by the value exec returns.
    if (CheckSetting() != -1)
        return;
    result_ = -1;
    accept();
}

void PrintSetForm::cancelClicked() {
    reject();
}

void PrintSetForm::reject() {
    // Cancel, the Escape key and the close box all end here. The message is left out for the close
    // box, which closeEvent marks by a flag.
    result_ = 0;
    if (!closingByBox_)
        Qvb_SetStatusMessage(QStringLiteral("印刷を中止しました"));
    QDialog::reject();
}

void PrintSetForm::closeEvent(QCloseEvent* event) {
    result_ = 0;
    // QDialog's own handling of the event calls reject while the dialog is visible, so the flag
    // has to be set before it and cleared after it.
    closingByBox_ = true;
    QDialog::closeEvent(event);
    closingByBox_ = false;
}

// ---- Opening and printing ---------------------------------------------------------------------

bool PrintSetForm::ExecuteEx(int16_t view) {
    if (installedPrinters().isEmpty()) {
        showMessageBox(QStringLiteral("プリンタが設定されていません"), QString(), QV_MB_OK);
        return false;
    }
    PrintSetForm form(QApplication::activeWindow());
    // The view comes first because LoadSetting measures it, then the settings, then the lists that
    // follow the printer those settings selected. The unusable-printer check needs the selected
    // row and so comes after them.
    form.setView(view);
    form.LoadSetting();
    form.LoadPrinterInfo();
    if (form.refuseUnusablePrinter())
        return false;
    form.exec();
    if (form.result_ != -1)
        return false;
    // The printer may have failed while the dialog was open.
    if (form.refuseUnusablePrinter())
        return false;
    // Saved after the second printer check, which would otherwise be undone: a refusal marks the
    // settings as not saved, and this call marks them as saved. It comes before printing, so a
    // print that fails still keeps the choices.
    form.SaveSetting();
    form.ExecutePrint();
    return true;
}

bool PrintSetForm::ExecutePrint() {
    if (installedPrinters().isEmpty()) {
        showMessageBox(QStringLiteral("プリンタが設定されていません"), QString(), QV_MB_OK);
        return false;
    }
    Qvb_SetStatusMessage(QStringLiteral("印刷を開始します"));
    BusyPointer busy;
    // Two sizes of the same picture: w and h are the pixels to render, W and H the points it
    // covers on paper. At 144 pixels per inch, 600 by 400 points are rendered with 1200 by 800
    // pixels and drawn into the same rectangle.
    const int w = qRound(outW_.pixel()), h = qRound(outH_.pixel());
    const int W = qRound(outW_.point()), H = qRound(outH_.point());
    // The captured picture is the starting point and stays in use when any rendering step below
    // fails, so a failed rendering does not by itself stop the print.
    QImage page = picture_;
    // In natural size at 72 pixels per inch a new rendering would give no more pixels than the
    // capture has, so the capture is printed as it is. Sizes are compared in whole points to
    // ignore the small differences of float conversions.
    const bool asCaptured = qRound(outW_.point()) == qRound(viewW_.point()) &&
                            qRound(outH_.point()) == qRound(viewH_.point()) &&
                            evenRound(boxValue(ppiText_)) == 72;
    if (!asCaptured) {
        Qvb_SetStatusMessage(QStringLiteral("レンダリングを実行中．．．しばらくお待ちください"));
        const QString renderFile = tempFile("~raytmp.qzb");
        const QString bitmap = tempFile("~tlrimg.tmp");
        // A picture an earlier print left must never be printed for this one.
        removeQuietly(bitmap);
        EngineString name(renderFile);
        if (Qvi_RaytraceFileOut(CurrentLayerPart, name.ref(), w, h) == 0) {
            Qvb_SetStatusMessage(
                QStringLiteral("印刷イメージを作成中．．．しばらくお待ちください"));
            QImage rendered;
            if (renderByZBuffer(renderFile, bitmap, w, h) == 0)
                rendered.load(bitmap, "BMP");
            // A picture that did not load or has other dimensions than asked for is not used,
            // since stretching it into the page rectangle could distort it.
            if (!rendered.isNull() && rendered.size() == QSize(w, h))
                page = rendered;
            else
                Qvb_SetStatusMessage(QStringLiteral(
                    "印刷イメージを作成できませんでした。画面のイメージを印刷します"));
        }
    }
    Qvb_SetStatusMessage(QStringLiteral("印刷を実行中．．．しばらくお待ちください"));
    QPrinter& printer = programPrinter();
    QPainter painter;
    // A missing picture and a printer that cannot be opened take the same way out, the message for
    // a failed print at the end.
    bool done = !page.isNull() && painter.begin(&printer);
    if (done) {
        // Page geometry in points from the top-left corner of the printable area.
        const double scale = printer.resolution() / 72.0;
        painter.scale(scale, scale);
        painter.drawImage(QRectF(printX_, printY_, W, H), page);
        if (titleCheck_->isChecked()) {
            QFont font = painter.font();
            if (!fontName_.isEmpty()) {
                font = QFont(fontName_, std::max(1, fontSize_));
                font.setBold(fontBold_);
                font.setItalic(fontItalic_);
                font.setUnderline(fontUnderline_);
            }
            // The painter draws in points: a point size would be resolved at the printer's
            // resolution and then scaled again, so the size is given in the painter's units.
            font.setPixelSize(std::max(
                1,
                qRound(font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF())));
            painter.setFont(font);
            // The rectangle starts at the title offset and has the size of the printable area,
            // which gives the text room. The single-line flag keeps a long title from being
            // wrapped.
            painter.drawText(QRectF(titleOffset_[0], titleOffset_[1], printableW_, printableH_),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, titleText_->text());
        }
        // The result of end counts as well, because the printer can still fail when the page is
        // finished, after all drawing calls have gone through.
        done = painter.end();
    }
    if (!done) {
        showMessageBox(QStringLiteral("エラー番号 482 でエラーが発生しました。 \n"
                                      "プリンタが使用できない状態になっています。\n"
                                      "プリンタの電源や用紙を確認の上、再度印刷を行ってください。"),
                       QStringLiteral("エラー"), QV_MB_OK | QV_MB_ICONWARNING);
        Qvb_SetStatusMessage(QStringLiteral("印刷を中断しました"));
        return false;
    }
    Qvb_SetStatusMessage(QStringLiteral("印刷を終了しました"));
    return true;
}
