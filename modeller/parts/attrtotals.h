// The attribute totals: the engine writes the included attributes of a part subtree to a work
// file; identical attribute texts are counted and the list goes out as fixed-width text, as
// CSV (both CP932 with CR LF) or as a spreadsheet workbook (.xlsx) opened in the user's
// spreadsheet program.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

// One row of the list: the 256-byte attribute text and the number of parts that carry it.
struct AttributeTotal {
    std::string text;
    int32_t count = 0;
};

// The rows of a work file in the order in which each text first occurs.
std::vector<AttributeTotal> totalAttributeFile(const QString& path);
// The file contents of the two layouts, CP932 with CR LF.
std::string attributeTotalsText(const std::vector<AttributeTotal>& rows);
std::string attributeTotalsCsv(const std::vector<AttributeTotal>& rows);
// The numeric value at the start of a price text, blanks ignored; 0 when there is none.
double priceValue(const std::string& price);

// Where the sheet is filled: first list row and name column, grand total cell (1-based).
struct SheetPlacement {
    int32_t startRow = 10, startColumn = 2, sumRow = 7, sumColumn = 4;
};
// Writes the list, the amounts and both sums into the first sheet of a workbook, under a
// temporary name renamed when complete; false when it could not be written.
bool writeAttributeWorkbook(const QString& path, const std::vector<AttributeTotal>& rows,
                            const SheetPlacement& placement);

class ATR_TOTAL : public QDialog {
    Q_OBJECT
public:
    explicit ATR_TOTAL(QWidget* parent = nullptr);

    static void showModal();

    void OKCmd_Click();
    void RefaCmd_Click();

    // Reads the work file into the list.
    void Qvb_Total();
    // Write the list; false when the user refused to overwrite or it could not be written.
    bool Qvb_FileOut();
    bool Qvb_CSVOut();
    // The application the desktop opens workbooks with; empty when there is none.
    static QString Qvb_GetExcelPath();
    // Writes the workbook and opens it; false when the template is missing.
    bool Qvb_ExelLink();

    // The workbook the spreadsheet output writes.
    QString workbookPath() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void outputKindChanged();
    bool writeOutput(const std::string& contents);

    std::array<QRadioButton*, 3> outOption_{};
    std::array<QRadioButton*, 3> partsOption_{};
    QLabel* pathLabel_;
    QLineEdit* pathText_;
    QPushButton* refa_;
    QGroupBox* frame1_;
    std::array<QLineEdit*, 4> rowCol_{};
    QString spreadsheetApp_;
    QString templatePath_;
    SheetPlacement placement_;
    QString workFile_;
    std::vector<AttributeTotal> rows_;
};
