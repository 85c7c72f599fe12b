/*
 * Prints a view or copies it to the clipboard, and answers questions about printers, their papers
 * and their state. One shared QPrinter carries the settings from the set-up dialog to the print. A
 * non-empty file printer path switches the queries from the system's printers to a single PDF
 * printer. A print captures the view with temporary display settings, opens the print form on that
 * capture, then puts back the axes, colours and view.
 */
#include "printing.h"

#include "printsetform.h"

#include "common/commandhelp.h"
#include "common/commonhost.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "common/viewcapture.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include "files/filehelpers.h"

#include "vendra.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <algorithm>

namespace {

// Empty means the system's printers are used; the query functions test this before asking the
// system.
QString& filePrinter() {
    static QString path;
    return path;
}

// The sizes the file printer offers, as driver paper codes.
const QPageSize::PageSizeId kFilePrinterSizes[] = {
    QPageSize::A3, QPageSize::A4,     QPageSize::A5,   QPageSize::B4,
    QPageSize::B5, QPageSize::Letter, QPageSize::Legal};

// The colours of the top view while it is printed: white ground, black lines.
struct PlanColours {
    int32_t back = 0, axis = 0, grid = 0, fore = 0;
    void read() {
        Qvi_GetBackColor(4, &back);
        Qvi_GetAxisColor(&axis);
        Qvi_GetGridColor(&grid);
        Qvi_GetOrthoForeColor(&fore);
    }
    void apply() const {
        Qvi_SetBackColor(4, back);
        Qvi_SetAxisColor(axis);
        Qvi_SetGridColor(grid);
        Qvi_SetOrthoForeColor(fore);
    }
};

} // namespace

// With a file printer set the list is never empty, so the set-up command works even where the
// system has no printer.
QStringList installedPrinters() {
    if (!filePrinter().isEmpty())
        return {QStringLiteral("PDF")};
    return QPrinterInfo::availablePrinterNames();
}

// The file path for the file printer, otherwise the printer's location; empty for an unknown
// device.
QString printerPort(const QString& device) {
    if (!filePrinter().isEmpty())
        return filePrinter();
    const QPrinterInfo info = QPrinterInfo::printerInfo(device);
    return info.isNull() ? QString() : info.location();
}

// The file printer has a fixed list; for a real one the engine is asked for its codes one by one.
QList<PaperRow> printerPapers(const QString& device) {
    QList<PaperRow> rows;
    if (!filePrinter().isEmpty()) {
        for (QPageSize::PageSizeId id : kFilePrinterSizes)
            rows.push_back({QPageSize::windowsId(id), QPageSize::name(id)});
        return rows;
    }
    EngineString name(device), port;
    const int32_t count = Qvi_GetPaperSizeNum(name.ref(), port.ref());
    for (int32_t i = 0; i < count; ++i) {
        const int32_t code = Qvi_GetPaperSizeIndex(name.ref(), port.ref(), i);
        const QPageSize size = pageSizeOfCode(code);
        // Codes that Qt has no page size for are left out, so there may be fewer rows than count.
        if (code > 0 && size.isValid())
            rows.push_back({code, size.name()});
    }
    return rows;
}

PrinterStatus printerStatus(const QString& device) {
    PrinterStatus status;
    if (!filePrinter().isEmpty()) {
        // The file printer fails where its file cannot be written.
        const QFileInfo folder(QFileInfo(filePrinter()).absolutePath());
        // Tests the folder only, as the file itself need not exist yet.
        status.failed = !folder.isDir() || !folder.isWritable();
        return status;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(device);
    if (info.isNull()) {
        // Returns at once: an unknown printer has no state or papers to ask for.
        status.known = false;
        return status;
    }
    status.failed = info.state() == QPrinter::Error || info.state() == QPrinter::Aborted;
    const QList<QPageSize> offered = info.supportedPageSizes();
    const QPageSize paper = programPrinter().pageLayout().pageSize();
    // A printer that lists no sizes, or a page layout without a valid size, counts as offering the
    // paper, so missing information does not block a print. isEquivalentTo compares dimensions,
    // not names.
    status.paperOffered = offered.isEmpty() || !paper.isValid() ||
                          std::any_of(offered.begin(), offered.end(), [&](const QPageSize& size) {
                              return size.isEquivalentTo(paper);
                          });
    return status;
}

// The first fault wins: a printer that is both failed and without the paper gives 482, not 483. 0
// means ready.
int32_t printerErrorOf(const PrinterStatus& status) {
    if (!status.known)
        return 484;
    if (status.failed)
        return 482;
    if (!status.paperOffered)
        return 483;
    return 0;
}

// Takes Windows paper codes: 9 gives A4, while 0, negative and unknown codes give an invalid
// QPageSize that callers test with isValid.
QPageSize pageSizeOfCode(int32_t code) {
    const QPageSize::PageSizeId id = QPageSize::id(code);
    if (code <= 0 || (id == QPageSize::Custom))
        return QPageSize();
    return QPageSize(id);
}

// Created at first use, when the application object must already exist, and kept until the program
// ends, so the reference stays valid.
QPrinter& programPrinter() {
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

// Keeps the path and the shared printer in step. The format is set explicitly, so a path without
// the .pdf suffix still gives a PDF; an empty path returns to native printing.
void setFilePrinter(const QString& pdfPath) {
    filePrinter() = pdfPath;
    QPrinter& printer = programPrinter();
    if (pdfPath.isEmpty()) {
        printer.setOutputFileName(QString());
        printer.setOutputFormat(QPrinter::NativeFormat);
    } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
    }
}

QString filePrinterPath() {
    return filePrinter();
}

// ---- Commands ---------------------------------------------------------------------------------

bool runPrinterSetUp(QWidget* parent) {
    // The dialog works on the shared printer, so what is accepted here holds for later prints.
    QPrintDialog dialog(&programPrinter(), parent);
    dialog.setObjectName(QStringLiteral("PrnDlg"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    // A set-up prints nothing: its accepting button is OK, not the print dialog's 印刷.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("ＯＫ"));
    return dialog.exec() == QDialog::Accepted;
}

void PrinterSetMenu_Click() {
    if (installedPrinters().isEmpty()) {
        showMessageBox(QStringLiteral("プリンタが設定されていません"), QString(), QV_MB_OK);
        return;
    }
    if (runPrinterSetUp(QApplication::activeWindow()))
        PrintSetForm::keepChosenPrinter();
}

// View 2 is the top view; any other value gets the perspective message.
void printViewCommand(int16_t view) {
    if (!Qvb_IsViewShown(view)) {
        showMessageBox(view == 2 ? QStringLiteral("上面図が表示されていないので印刷できません。")
                                 : QStringLiteral("パース図が表示されていないので印刷できません。"),
                       QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONERROR);
        return;
    }
    Mai_ExecPrint(view);
}

// The order matters: axes, selection and colours are changed before the capture and put back only
// after the print form has closed.
void Mai_ExecPrint(int16_t Index) {
    const int16_t axes = AxisDisplay;
    AxisDisplay = 0;
    Qvb_RedrawView(Index);
    Mdl_DeselectAll();
    Qvb_ApplyUiState(UiMode::Selecting);
    PlanColours kept;
    if (Index == 2) {
        kept.read();
        // The values follow the field order back, axis, grid, fore; reordering the fields would
        // exchange the colours.
        PlanColours{-1, -128, -64, -16777216}.apply();
    }
    const QString before = Qvb_GetStatusMessage();
    const QString capturing = QStringLiteral("画面イメージを取得中．．．しばらくお待ちください");
    {
        // The inner block ends the life of this object before the print form opens.
        BusyPointer busy;
        Qvb_SetStatusMessage(capturing);
        // Drawn again so that the capture has the print colours and no selection.
        Qvb_RedrawView(Index);
        Qvb_CopyViewImage(Index);
    }
    PrintSetForm::ExecuteEx(Index);
    // The dialog and the print leave their own word in the status bar; where they left none
    // (no printer) the capture is over and what was there comes back.
    if (Qvb_GetStatusMessage() == capturing)
        Qvb_SetStatusMessage(before);
    // The capture and the print colours are undone whatever happened in the dialog.
    if (Index == 2)
        kept.apply();
    // Dropped only now, as the print form runs between the capture and this line.
    dropViewImage(Index);
    AxisDisplay = axes;
    Qvb_RedrawView(Index);
}

void CopyClipboard_Click(int16_t Index) {
    Qvb_ShowCommandHelp(QStringLiteral("CopyClipboard"));
    const QImage picture = Qvb_CopyViewImage(Index);
    // A null picture leaves the clipboard as it was. RGB888 has no alpha channel, so the pasted
    // picture is opaque.
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture.convertToFormat(QImage::Format_RGB888));
    dropViewImage(Index);
}

void installPrintCommands(CommonHost& window) {
    setViewPrintCommand(&printViewCommand);
    window.setMenuHandler(QStringLiteral("PrinterSetMenu"), [](int) { PrinterSetMenu_Click(); });
    window.setMenuHandler(QStringLiteral("PersPrintMenu"), [](int) { printViewCommand(3); });
    window.setMenuHandler(QStringLiteral("TopPrintMenu"), [](int) { printViewCommand(2); });
    window.setMenuHandler(QStringLiteral("CopyClipboard"), [](int index) {
        // The menu index is used as the view number; values outside 0 to 3 do nothing.
        if (index >= 0 && index <= 3)
            CopyClipboard_Click(int16_t(index));
    });
}
