#include "viewcapture.h"

#include "messagebox.h"
#include "redraw.h"

#include "vendra.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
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
    // A perspective area shown just before (the four views a save on exit switches to) is drawn
    // only once the window system has exposed it; a capture before would be blank.
    if (ViewAreaHost* host = viewAreaHost()) {
        const QDeadlineTimer deadline(3000);
        while (host->isAreaVisible(3) && !host->isAreaExposed(3) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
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

namespace {

std::function<void(int16_t)>& viewPrintCommand() {
    static std::function<void(int16_t)> command;
    return command;
}

} // namespace

void dropViewImage(int view) {
    if (view >= 0 && view <= 3)
        persistentImages()[view] = QImage();
}

void setViewPrintCommand(std::function<void(int16_t view)> command) {
    viewPrintCommand() = std::move(command);
}

void Qvb_PrintPersView() {
    if (viewPrintCommand())
        viewPrintCommand()(3);
    else
        showMessageBox(QStringLiteral("プリンタが設定されていません"), QString(), QV_MB_OK);
}
