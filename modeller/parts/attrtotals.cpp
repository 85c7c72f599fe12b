/*
 * Counts how often the same attribute record occurs among the parts of a chosen scope and puts out
 * the totals as fixed-width text, CSV or an xlsx workbook. On OK the dialog has the engine write
 * the records to a work file, folds that file into rows_ and passes the rows to one of the three
 * writers. The row texts stay CP932 bytes, cut by byte offsets, and are decoded only for workbook
 * cells. A writer that reports failure leaves the dialog open with its choices; a scope without
 * records closes it with no output.
 */
#include "attrtotals.h"

#include "cp932field.h"
#include "partshost.h"

#include "common/commonhost.h"
#include "common/dialogbuttons.h"
#include "common/edition.h"
#include "common/filecopies.h"
#include "common/mainstate.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <xlsxwriter.h>

#include <QButtonGroup>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// The width of a whole record, 48 + 48 + 16 + 144 bytes. The offsets 0, 48 and 96 used by the
// writers below rest on the same layout.
constexpr std::size_t kTextBytes = 256;
const char kWorkbookType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Strips plain spaces at both ends, and a text of blanks only becomes empty. Working on bytes
// cannot split a character, since the second byte of a CP932 pair is never below 0x40.
std::string trimBlanks(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string field(const std::string& text, std::size_t from, std::size_t width) {
    // substr throws when its start lies past the end, so a text that stops before the field gives
    // an empty string; one that stops inside it gives what is there.
    return from < text.size() ? text.substr(from, width) : std::string();
}

std::string withoutCommas(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ','), s.end());
    return s;
}

std::string padded(const char* utf8, std::size_t width) {
    return padCp932(toEngineText(QString::fromUtf8(utf8)), width);
}

// A field that holds a comma or a double quote is quoted, inner quotes doubled, so that the
// columns stay where they are.
std::string csvField(const std::string& value) {
    // Both marks lie below 0x40, so the byte search cannot hit the second half of a CP932
    // character. As an example, 6" pipe becomes "6"" pipe".
    if (value.find_first_of(",\"") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

QString productNameText() {
    return QString::fromUtf8(currentEdition().productName);
}

} // namespace

// Folds the engine's file into one row per distinct record, in order of first appearance. Records
// are compared whole, so two that differ only in their remarks stay separate rows. A file that
// cannot be opened gives no rows, which the dialog treats like a scope without attributes.
std::vector<AttributeTotal> totalAttributeFile(const QString& path) {
    std::vector<AttributeTotal> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QByteArray all = file.readAll();
    const std::string data(all.constData(), std::size_t(all.size()));
    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t end = data.find('\n', at);
        // The last line may lack its line break; it then runs to the end of the data, and the next
        // start, one past the end, stops the loop.
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The text lies between the line's first and last quote; it may hold quotes itself.
        const std::size_t open = line.find('"');
        // Searching from both ends keeps inner quotes: from "ab"cd" the text is ab"cd. A line with
        // no quote, or with a single one where both searches meet, holds no record and is skipped.
        const std::size_t close = line.rfind('"');
        if (open == std::string::npos || close == open)
            continue;
        std::string text = line.substr(open + 1, close - open - 1);
        const std::string key = trimBlanks(text);
        auto same = std::find_if(rows.begin(), rows.end(), [&key](const AttributeTotal& row) {
            return trimBlanks(row.text) == key;
        });
        if (same != rows.end()) {
            ++same->count;
            continue;
        }
        // Padding to the full width lets the text output append the count directly, so that it
        // starts at byte 256 for a short record too.
        rows.push_back({padCp932(text, kTextBytes), 1});
    }
    return rows;
}

// The captions are padded to the same widths as the fields, so each stands above its column, with
// the quantity after byte 256.
std::string attributeTotalsText(const std::vector<AttributeTotal>& rows) {
    std::string out = padded("名称", 48) + padded("品番", 48) + padded("金額", 16) +
                      padded("備考", 144) + toEngineText(QStringLiteral("数量")) + "\r\n";
    for (const AttributeTotal& row : rows)
        out += row.text + std::to_string(row.count) + "\r\n";
    return out;
}

std::string attributeTotalsCsv(const std::vector<AttributeTotal>& rows) {
    std::string out = padded("名称", 48) + " " + padded("品番", 48) + " " + padded("金額", 16) +
                      " " + toEngineText(QStringLiteral("数量")) + "\r\n";
    for (const AttributeTotal& row : rows)
        out += csvField(field(row.text, 0, 48)) + "," + csvField(field(row.text, 48, 48)) + "," +
               csvField(withoutCommas(trimBlanks(field(row.text, 96, 16)))) + "," +
               std::to_string(row.count) + "\r\n";
    return out;
}

// Reads the number a text starts with and ignores whatever follows; blanks and tabs are dropped
// first. So "1 200" gives 1200, "1.5E3" gives 1500, "12abc" gives 12, and a text that starts with
// a letter gives 0.
double priceValue(const std::string& price) {
    std::string s;
    for (char c : price)
        if (c != ' ' && c != '\t')
            s += c;
    std::size_t i = 0;
    std::string number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        number += s[i++];
    bool digits = false;
    // The price holds CP932 bytes, which can be negative as plain char; isdigit is undefined for
    // those, hence the cast.
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        number += s[i++];
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        number += s[i++];
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            number += s[i++];
            digits = true;
        }
    }
    // A lone sign or point is no number. Digits on either side of the point are enough, so "-.5"
    // passes as -0.5.
    if (!digits)
        return 0;
    // The exponent is gathered apart and joined only when a digit follows it. In "12e+" none does,
    // so the result stays 12.
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exponent += s[j++];
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                exponent += s[j++];
            number += exponent;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

// Builds the sheet under a temporary name beside the target and puts it in place only when it is
// complete, so a failure while writing does not touch the workbook already there. Each record
// takes one row of five cells: name, number, price, count and amount. With a start at row 10,
// column 2, the first record fills columns 2 to 6 of row 10.
bool writeAttributeWorkbook(const QString& path, const std::vector<AttributeTotal>& rows,
                            const SheetPlacement& placement) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".tmp";
    lxw_workbook* workbook = workbook_new(temporary.constData());
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet1");
    // The placement counts rows and columns from 1, the writer from 0.
    auto text = [sheet](int32_t row, int32_t column, const std::string& cp932) {
        // The library expects UTF-8, so the CP932 bytes are decoded here. Subtracting 1 needs a
        // placement of at least 1: the casts go to unsigned types, where a 0 would wrap to a huge
        // index.
        worksheet_write_string(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1),
                               fromEngineText(cp932).toStdString().c_str(), nullptr);
    };
    auto number = [sheet](int32_t row, int32_t column, double value) {
        worksheet_write_number(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), value, nullptr);
    };
    double sum = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AttributeTotal& row = rows[i];
        const int32_t r = placement.startRow + int32_t(i);
        const int32_t c = placement.startColumn;
        const std::string price = withoutCommas(trimBlanks(field(row.text, 96, 16)));
        // The amount uses the leading number of the price, whether the price cell below ends up as
        // number or text. "1,200" counted 3 times gives 3600.
        const double amount = priceValue(price) * row.count;
        text(r, c, trimBlanks(field(row.text, 0, 48)));
        text(r, c + 1, trimBlanks(field(row.text, 48, 48)));
        // A price the sheet can reckon with is a number, any other text stays text.
        double value = 0;
        if (!price.empty() && isNumericText(QString::fromStdString(price), &value))
            number(r, c + 2, value);
        else
            text(r, c + 2, price);
        number(r, c + 3, row.count);
        number(r, c + 4, amount);
        sum += amount;
    }
    if (!rows.empty()) {
        // The sum appears twice: in the amount column with one empty row below the records, and in
        // the cell chosen for it. Three records from row 10 fill rows 10 to 12, so the first sum
        // stands in row 14.
        number(placement.startRow + int32_t(rows.size()) + 1, placement.startColumn + 4, sum);
        number(placement.sumRow, placement.sumColumn, sum);
    }
    // workbook_close writes the file and frees the workbook, so write errors show up here, and it
    // must come before the replacement. If either step fails the temporary file is removed.
    if (workbook_close(workbook) != LXW_NO_ERROR ||
        !replaceUserFileWith(path, QFile::decodeName(temporary))) {
        std::remove(temporary.constData());
        return false;
    }
    return true;
}

ATR_TOTAL::ATR_TOTAL(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ATR_TOTAL"));
    setWindowTitle(QStringLiteral("属性集計"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    auto* outFrame = new QGroupBox(QStringLiteral("出力先"), this);
    outFrame->setObjectName(QStringLiteral("OutFrame"));
    auto* outLayout = new QVBoxLayout(outFrame);
    auto* outGroup = new QButtonGroup(this);
    const char* outCaptions[] = {"表計算ソフト起動", "ＣＳＶ形式で出力", "テキスト出力"};
    // The index is the meaning: 0 is the workbook, 1 CSV and 2 plain text. OKCmd_Click and
    // outputKindChanged test the buttons by these positions.
    for (int i = 0; i < 3; ++i) {
        outOption_[i] = new QRadioButton(QString::fromUtf8(outCaptions[i]), outFrame);
        outOption_[i]->setObjectName(QStringLiteral("OutOption(%1)").arg(i));
        outGroup->addButton(outOption_[i], i);
        outLayout->addWidget(outOption_[i]);
        // A change of choice toggles two buttons, one off and one on; reacting only to the one
        // switched on updates the dialog once.
        connect(outOption_[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                outputKindChanged();
        });
    }
    layout->addWidget(outFrame);

    auto* partsFrame = new QGroupBox(QStringLiteral("集計対象"), this);
    partsFrame->setObjectName(QStringLiteral("PartsFrame"));
    auto* partsLayout = new QVBoxLayout(partsFrame);
    auto* partsGroup = new QButtonGroup(this);
    const char* partsCaptions[] = {"全体を集計", "表示中の階層以下を集計",
                                   "選択中のﾊﾟｰﾂ以下を集計"};
    // Here 0 totals everything, 1 the shown layer and below, 2 the selected part and below;
    // OKCmd_Click turns the position into the scope.
    for (int i = 0; i < 3; ++i) {
        partsOption_[i] = new QRadioButton(QString::fromUtf8(partsCaptions[i]), partsFrame);
        partsOption_[i]->setObjectName(QStringLiteral("PartsOption(%1)").arg(i));
        partsGroup->addButton(partsOption_[i], i);
        partsLayout->addWidget(partsOption_[i]);
    }
    layout->addWidget(partsFrame);

    auto* pathRow = new QHBoxLayout;
    pathLabel_ = new QLabel(QStringLiteral("ﾌｧｲﾙ名"), this);
    pathLabel_->setObjectName(QStringLiteral("Label1"));
    pathText_ = new QLineEdit(this);
    pathText_->setObjectName(QStringLiteral("PathText"));
    pathText_->installEventFilter(this);
    refa_ = new QPushButton(QStringLiteral("設定"), this);
    refa_->setObjectName(QStringLiteral("RefaCmd"));
    // Push buttons in a dialog are autoDefault unless told otherwise, so Enter could press this
    // one instead of OK.
    refa_->setAutoDefault(false);
    pathRow->addWidget(pathLabel_);
    pathRow->addWidget(pathText_);
    pathRow->addWidget(refa_);
    layout->addLayout(pathRow);

    frame1_ = new QGroupBox(QStringLiteral("表計算ソフト出力の環境設定"), this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame1_);
    const char* rowCaptions[] = {"開始：", "合計："};
    for (int k = 0; k < 2; ++k) {
        auto* label = new QLabel(QString::fromUtf8(rowCaptions[k]), frame1_);
        label->setObjectName(QStringLiteral("Label2(%1)").arg(k * 3));
        grid->addWidget(label, k, 0);
        for (int j = 0; j < 2; ++j) {
            // The boxes are numbered row by row: 0 and 1 are the start row and column, 2 and 3
            // those of the sum. The number arrays in the constructor and in OKCmd_Click keep this
            // order.
            QLineEdit*& box = rowCol_[std::size_t(k * 2 + j)];
            box = new QLineEdit(frame1_);
            box->setObjectName(QStringLiteral("RowCol(%1)").arg(k * 2 + j));
            auto* unit = new QLabel(j == 0 ? QStringLiteral("行") : QStringLiteral("列"), frame1_);
            unit->setObjectName(QStringLiteral("Label2(%1)").arg(k * 3 + j + 1));
            grid->addWidget(box, k, 1 + j * 2);
            grid->addWidget(unit, k, 2 + j * 2);
        }
    }
    layout->addWidget(frame1_);

    const auto [ok, cancel] =
        addOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ"));
    connect(ok, &QPushButton::clicked, this, &ATR_TOTAL::OKCmd_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(refa_, &QPushButton::clicked, this, &ATR_TOTAL::RefaCmd_Click);

    // Load.
    partsOption_[0]->setChecked(true);
    // Only whether this is empty matters: without an application for workbooks the first output is
    // disabled and CSV is chosen instead.
    spreadsheetApp_ = Qvb_GetExcelPath();
    if (!spreadsheetApp_.isEmpty()) {
        EngineString keyName{std::string_view("ExcelLink")};
        // Without the key the placement keeps the values it already has. With it, each missing
        // number falls back to its own default: start at row 10, column 2, sum at row 7, column 4.
        if (Qvi_RegCheckKey(keyName.ref()) == 0) {
            RegKeyHandle key("ExcelLink");
            getRegText(key.handle(), "File", templatePath_, QString());
            Qvb_GetRegLong(key.handle(), "StartR", placement_.startRow, 10);
            Qvb_GetRegLong(key.handle(), "StartC", placement_.startColumn, 2);
            Qvb_GetRegLong(key.handle(), "SumR", placement_.sumRow, 7);
            Qvb_GetRegLong(key.handle(), "SumC", placement_.sumColumn, 4);
        }
        // templatePath_ has to be loaded by now, because outputKindChanged copies it into the path
        // box.
        outOption_[0]->setChecked(true);
        outputKindChanged();
    } else {
        outOption_[0]->setEnabled(false);
        outOption_[1]->setChecked(true);
        outputKindChanged();
    }
    const int32_t numbers[] = {placement_.startRow, placement_.startColumn, placement_.sumRow,
                               placement_.sumColumn};
    for (int i = 0; i < 4; ++i)
        rowCol_[std::size_t(i)]->setText(QString::number(numbers[i]));
    // Layer 0 is the scope of the first option as well, so this choice would add nothing there.
    // The next one needs a selection, since -1 would otherwise go to the engine as the scope.
    partsOption_[1]->setEnabled(CurrentLayerPart != 0);
    partsOption_[2]->setEnabled(SelectionState.parts != -1);
}

bool ATR_TOTAL::eventFilter(QObject* watched, QEvent* event) {
    // Entering the path selects it whole, so that typing replaces it; the line edit places
    // its cursor on focus first, hence the selection afterwards.
    if (watched == pathText_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, pathText_, [this] { pathText_->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

void ATR_TOTAL::showModal() {
    ATR_TOTAL form(mainWindowWidget());
    form.exec();
}

// Adapts captions, path and placement boxes to the chosen output. The path box is refilled on each
// change, so a typed name is dropped even when going from CSV to text.
void ATR_TOTAL::outputKindChanged() {
    const bool sheet = outOption_[0]->isChecked();
    pathLabel_->setText(sheet ? QStringLiteral("帳票ﾏｽﾀｰ") : QStringLiteral("出力ﾌｧｲﾙ"));
    refa_->setText(sheet ? QStringLiteral("参照") : QStringLiteral("設定"));
    pathText_->setText(sheet ? templatePath_ : QString());
    frame1_->setEnabled(sheet);
}

void ATR_TOTAL::RefaCmd_Click() {
    PartsHost* main = partsHost();
    if (!main)
        return;
    QString path;
    // The button's caption decides which chooser opens, so this string must stay the same as the
    // one outputKindChanged sets for the workbook.
    const int16_t confirmed = refa_->text() == QStringLiteral("参照")
                                  ? main->chooseTotalsTemplate(path)
                                  : main->chooseTotalsOutput(path);
    if (confirmed == 1)
        pathText_->setText(path);
}

// Asks the desktop which application opens xlsx files and returns its answer, not a path to a
// program. Any failure gives an empty string, which reads as no application. The call blocks the
// dialog's construction, hence the limits of 3 seconds to start and 5 to finish.
QString ATR_TOTAL::Qvb_GetExcelPath() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QString::fromLatin1(kWorkbookType)});
    if (!query.waitForStarted(3000))
        return {};
    if (!query.waitForFinished(5000)) {
        // After the kill a short wait lets the process end before the QProcess object is
        // destroyed.
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

void ATR_TOTAL::OKCmd_Click() {
    if (pathText_->text().isEmpty()) {
        showMessageBox(QStringLiteral("ファイル名を入力してください"),
                       QStringLiteral("ファイル名チェック"), QV_MB_OK | QV_MB_ICONWARNING);
        return;
    }
    const bool sheet = outOption_[0]->isChecked();
    if (sheet) {
        int32_t* numbers[] = {&placement_.startRow, &placement_.startColumn, &placement_.sumRow,
                              &placement_.sumColumn};
        // The lower bound is 1 because the placement counts from 1 and the workbook writer
        // subtracts 1.
        for (int i = 0; i < 4; ++i)
            *numbers[i] = Qvb_CheckLongText(rowCol_[std::size_t(i)], *numbers[i], 1, 32767);
    }
    workFile_ = TempFolder + QStringLiteral("/~attotal.tmp");
    // Scope 0 is the whole scene. The third option can only be on when the constructor found a
    // selected part.
    const int32_t scope = partsOption_[1]->isChecked()   ? CurrentLayerPart
                          : partsOption_[2]->isChecked() ? SelectionState.parts
                                                         : 0;
    EngineString work(workFile_);
    Qvi_AttributeInfFileOut(scope, work.ref());
    // Must follow the engine's output, since it reads the file just written; from here on the
    // writers use only rows_.
    Qvb_Total();
    if (rows_.empty()) {
        accept();
        return;
    }
    if (outOption_[2]->isChecked()) {
        const bool written = Qvb_FileOut();
        // The rows are in memory, so the work file can go whether or not the output was written.
        // After a refused overwrite the dialog stays open, and the next OK produces the file
        // again.
        QFile::remove(workFile_);
        if (written)
            accept();
    } else if (sheet) {
        // The template and placement are stored before the workbook is made, so they are
        // remembered even if that fails. The constructor reads them back under the same names.
        RegKeyHandle key("ExcelLink");
        auto setLong = [&key](const char* name, int32_t value) {
            EngineString valueName{std::string_view(name)};
            Qvi_RegSetValueLong(key.handle(), valueName.ref(), value);
        };
        EngineString fileName{std::string_view("File")};
        EngineString file(pathText_->text());
        Qvi_RegSetValueString(key.handle(), fileName.ref(), file.ref());
        setLong("StartR", placement_.startRow);
        setLong("StartC", placement_.startColumn);
        setLong("SumR", placement_.sumRow);
        setLong("SumC", placement_.sumColumn);
        if (Qvb_ExelLink()) {
            QFile::remove(workFile_);
            accept();
        }
    } else {
        const bool written = Qvb_CSVOut();
        QFile::remove(workFile_);
        if (written)
            accept();
    }
}

void ATR_TOTAL::Qvb_Total() {
    rows_ = totalAttributeFile(workFile_);
}

// Returns false both when the user declines to overwrite and when writing fails, which keeps the
// dialog open for another name. An existing file of 0 bytes is replaced without a question. The
// contents are already CP932 with CRLF line ends and go out byte for byte.
bool ATR_TOTAL::writeOutput(const std::string& contents) {
    const QString path = pathText_->text().trimmed();
    const QFileInfo info(path);
    if (info.exists() && info.size() > 0 &&
        showMessageBox(QStringLiteral("ファイルが存在します。\n上書きしてもよろしいですか"),
                       productNameText(), QV_MB_OKCANCEL | QV_MB_ICONQUESTION) != QV_IDOK)
        return false;
    if (!replaceUserFile(path, QByteArray::fromStdString(contents))) {
        showMessageBox(QStringLiteral("ファイルに書き込めません。\n") + path, productNameText(),
                       QV_MB_OK | QV_MB_ICONWARNING);
        return false;
    }
    return true;
}

bool ATR_TOTAL::Qvb_FileOut() {
    return writeOutput(attributeTotalsText(rows_));
}

bool ATR_TOTAL::Qvb_CSVOut() {
    return writeOutput(attributeTotalsCsv(rows_));
}

QString ATR_TOTAL::workbookPath() const {
    // completeBaseName drops only the last suffix, so a template named list.v2.xls leads to
    // list.v2.xlsx. The folder is joined as it is, so userDataDir() has to end with a separator.
    const QString name = QFileInfo(pathText_->text().trimmed()).completeBaseName();
    return productSettings().userDataDir() + name + QStringLiteral(".xlsx");
}

// Checks the template file and the application before anything is written, so a missing one leaves
// an earlier workbook untouched.
bool ATR_TOTAL::Qvb_ExelLink() {
    const QFileInfo templateFile(pathText_->text().trimmed());
    if (!templateFile.isFile() || templateFile.size() == 0) {
        showMessageBox(QStringLiteral("ファイルが存在しません。"), productNameText(), QV_MB_OK);
        return false;
    }
    if (spreadsheetApp_.isEmpty()) {
        showMessageBox(QStringLiteral("表計算ソフトが見つかりません。"), productNameText(),
                       QV_MB_OK);
        return false;
    }
    const QString workbook = workbookPath();
    if (!writeAttributeWorkbook(workbook, rows_, placement_)) {
        showMessageBox(QStringLiteral("ファイルに書き込めません。\n") + workbook, productNameText(),
                       QV_MB_OK | QV_MB_ICONWARNING);
        return false;
    }
    // The result says only that xdg-open was started, not that the sheet came up. The program runs
    // detached and does not hold up the dialog.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {workbook});
}
