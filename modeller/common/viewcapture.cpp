#include "viewcapture.h"

#include "fatalerror.h"
#include "messagebox.h"
#include "redraw.h"

#include "vendra.h"

#include "shapes/selection.h"

#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <array>

namespace {

std::array<QImage, 4>& persistentImages() {
    static std::array<QImage, 4> images;
    return images;
}

// AxisDisplay off for the time of one picture, back afterwards.
class LabelsOff {
public:
    LabelsOff() : saved_(AxisDisplay) { AxisDisplay = 0; }
    ~LabelsOff() { AxisDisplay = saved_; }
    LabelsOff(const LabelsOff&) = delete;
    LabelsOff& operator=(const LabelsOff&) = delete;

private:
    int16_t saved_;
};

} // namespace

const QImage& Qvb_CopyViewImage(int view) {
    static const QImage none;
    if (view < 0 || view > 3)
        return none;
    ViewAreaHost* host = viewAreaHost();
    QImage& image = persistentImages()[view];
    image = host ? host->canvas(view).copy() : QImage();
    return image;
}

const QImage& persistentViewImage(int view) {
    static const QImage none;
    return view < 0 || view > 3 ? none : persistentImages()[view];
}

bool Qvb_SaveViewImage(const QString& path) {
    QImage picture;
    {
        LabelsOff labels;
        Qvb_RedrawView(3);
        picture = Qvb_CopyViewImage(3).convertToFormat(QImage::Format_RGB888);
    }
    // The labels come back on the screen as well.
    Qvb_RedrawView(3);
    persistentImages()[3] = QImage();
    if (picture.isNull())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "BMP"))
        return false;
    return file.commit();
}

bool printPersViewOn(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.drawImage(QPoint(0, 0), persistentViewImage(3));
    return painter.end();
}

void Qvb_PrintPersView() {
    LabelsOff labels;
    Mdl_DeselectAll();
    Qvb_RedrawView(3);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        showMessageBox(QStringLiteral("プリンタが設定されていません"), QString(), QV_MB_OK);
        return;
    }
    Qvb_CopyViewImage(3);
    QPrinter printer;
    QPrintDialog dialog(&printer);
    // A cancelled dialog (the run time's 32755) prints nothing and says nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printPersViewOn(printer))
        showMessageBox(runTimeErrorText(57) + QStringLiteral("Error 57"),
                       QString(), QV_MB_OK);
}
