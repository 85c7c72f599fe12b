// Printing the perspective and the top view through the print dialog, and copying a view's
// picture to the clipboard. The printer object is the program's one printer: the printer, paper
// and orientation chosen last stay in effect for the rest of the run.
#pragma once

#include <QList>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <cstdint>

class CommonHost;
class QPrinter;
class QWidget;

// One row of a printer's paper list: the driver's paper code and its name.
struct PaperRow {
    int32_t code = 0;
    QString name;
};

// The installed printers by device name, in the system's order (or the file printer alone).
QStringList installedPrinters();
// The port of a printer (its CUPS device URI where known).
QString printerPort(const QString& device);
// The paper list of a printer: the CUPS media as the engine's paper codes; empty when none.
QList<PaperRow> printerPapers(const QString& device);
// The paper size of a driver paper code; an invalid size when the code is unknown.
QPageSize pageSizeOfCode(int32_t code);

// What the system tells of a printer: whether it knows it, its state, and whether it offers
// the paper the program's printer is set to.
struct PrinterStatus {
    bool known = true;
    bool failed = false; // in an error state, or its last job aborted
    bool paperOffered = true;
};
PrinterStatus printerStatus(const QString& device);
// The printer error a status amounts to: 0 usable; 482 the printer reports an error; 483 it
// does not offer the paper set; 484 the system gives no information of it (it is gone).
int32_t printerErrorOf(const PrinterStatus& status);

// The program-wide printer object.
QPrinter& programPrinter();
// A printer that writes each print into a PDF file, standing in for the system's printers
// where none is installed (headless machines, tests); an empty path brings the system's back.
void setFilePrinter(const QString& pdfPath);
QString filePrinterPath();

// The system's printer dialog over the window, as a printer set-up of the program's printer (no
// page range, no selection); true when the user accepted it, the printer then set as chosen.
bool runPrinterSetUp(QWidget* parent);
// File > プリンタの設定: the set-up of the program's printer, the printer the print dialog then
// shows.
void PrinterSetMenu_Click();

// The print command of a view (2 top, 3 perspective): the refusal of a hidden view, or
// Mai_ExecPrint.
void printViewCommand(int16_t view);
void Mai_ExecPrint(int16_t Index);
// The clipboard copy of a view as it is shown.
void CopyClipboard_Click(int16_t Index);

// The menu items PrinterSetMenu, PersPrintMenu, TopPrintMenu and CopyClipboard.
void installPrintCommands(CommonHost& window);
