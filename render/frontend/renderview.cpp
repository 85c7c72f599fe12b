/*
 * Turns the output of both renderers into QImages, paints them and prints them. Traced rows reach
 * traced_ through takeChangedRows, which uses up the dirtyRows flags set by the worker, while
 * takeZPicture converts a finished z-buffer picture whole; paintEvent draws the one that
 * info.renderer selects. Printing runs from print through OnPreparePrinting and drawForPrinter to
 * printedPicture, which for the ray tracer reads the document's buffers anew instead of traced_.
 */
#include "renderview.h"

#include "mainframe.h"
#include "ui.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <atomic>

namespace glimmoth {

namespace {

// The worker may be writing the byte (see renderworker.cpp).
inline uint8_t loadByte(const uint8_t& at) {
    // The cast is there because atomic_ref takes a non-const object; nothing is written through
    // it.
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(at)).load(std::memory_order_relaxed);
}

} // namespace

QImage imageOfRows(const std::vector<uint8_t>& rows, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || rows.size() < rowSize(width) * size_t(height))
        return {};
    QImage out(width, height, QImage::Format_RGB888);
    const size_t stride = rowSize(width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = rows.data() + size_t(y) * stride;
        uchar* to = out.scanLine(height - 1 - y);
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                to[x * 3 + c] = loadByte(from[x * 3 + 2 - c]);
    }
    return out;
}

QImage imageOfDib(const CDib& dib) {
    if (dib.empty())
        return {};
    const int32_t w = dib.width(), h = dib.height(), bits = dib.bitCount();
    const int32_t rows = h < 0 ? -h : h;
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 words, 32 bytes.
    const size_t stride = 4 * ((size_t(bits) * size_t(w) + 31) / 32);
    QImage out(w, rows, QImage::Format_RGB32);
    for (int32_t y = 0; y < rows; ++y) {
        // A negative height marks a picture stored top row first; otherwise the last stored row is
        // the top one.
        const uint8_t* row = dib.bits().data() + size_t(h < 0 ? y : rows - 1 - y) * stride;
        QRgb* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int32_t x = 0; x < w; ++x) {
            uint32_t index = 0;
            QRgb c = 0;
            switch (bits) {
            case 24:
            case 32: {
                const uint8_t* p = row + size_t(x) * (bits / 8);
                c = qRgb(p[2], p[1], p[0]);
                break;
            }
            case 16: {
                const uint16_t v = uint16_t(row[x * 2] | row[x * 2 + 1] << 8);
                c = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31,
                         (v & 31) * 255 / 31);
                break;
            }
            default:
                // The leftmost pixel sits in the highest bits: a 4-bit byte 0x3A gives index 3 for
                // even x and 10 for odd x. Depths without a case of their own are read as 1 bit.
                index = bits == 8   ? row[x]
                        : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                    : (row[x / 8] >> (7 - x % 8)) & 1;
                // An index beyond the colour table stays black, and the alpha added below makes it
                // opaque.
                if (int32_t(index) < dib.colourCount()) {
                    const uint8_t* e = dib.colour(int32_t(index));
                    c = qRgb(e[2], e[1], e[0]);
                }
            }
            to[x] = c | 0xFF000000u;
        }
    }
    return out;
}

void useDefaultPrinter(QPrinter& printer) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        printer.setOutputFormat(QPrinter::PdfFormat);
    else
        printer.setPrinterName(info.printerName());
}

QSize pageSizeOf(QPrinter& printer) {
    return printer.pageLayout().paintRectPixels(printer.resolution()).size();
}

CRenderView::CRenderView(CMainFrame* frame, CRenderDoc* doc) : frame_(frame), doc_(doc) {
    setObjectName(QStringLiteral("CRenderView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void CRenderView::OnUpdate() {
    int32_t cx, cy;
    doc_->GetDocSize(cx, cy);
    // The widget fills the viewport and grows beyond it to the document size.
    QSize viewport = parentWidget() ? parentWidget()->size() : QSize(cx, cy);
    resize(std::max(cx, viewport.width()), std::max(cy, viewport.height()));
    update();
}

bool CRenderView::takeChangedRows() {
    const CInfo& in = doc_->info;
    if (!doc_->buffersAllocated() || !doc_->dirtyRows)
        return false;
    if (traced_.width() != in.width || traced_.height() != in.height)
        traced_ = QImage(in.width, in.height, QImage::Format_RGB888);
    const size_t stride = rowSize(in.width);
    bool changed = false;
    for (int32_t y = 0; y < in.height; ++y) {
        // The flag is cleared before the row is read: a block written during the copy can set it
        // again, and the next call takes the row once more. Clearing it afterwards would lose that
        // change.
        if (!doc_->dirtyRows[y].exchange(0, std::memory_order_acquire))
            continue;
        changed = true;
        const uint8_t* from = in.image.data() + size_t(y) * stride;
        uchar* to = traced_.scanLine(in.height - 1 - y);
        for (int32_t x = 0; x < in.width; ++x)
            for (int c = 0; c < 3; ++c)
                to[x * 3 + c] = loadByte(from[x * 3 + 2 - c]);
    }
    if (changed)
        update();
    return changed;
}

void CRenderView::takeZPicture() {
    zImage_ = imageOfDib(doc_->zPicture);
    update();
}

void CRenderView::clearPicture() {
    traced_ = QImage();
    zImage_ = QImage();
    update();
}

void CRenderView::resetViewSettings() {
    zoom = 1.0f;
    printScale = 100;
    printAsIs = 1;
    // No real page has this size, so the next OnPreparePrinting also resets the print scale and
    // the page offset, which is not touched here.
    storedPageSize = QSize(0, 0);
}

const QImage& CRenderView::shownImage() const {
    return doc_->info.renderer == 0 ? zImage_ : traced_;
}

void CRenderView::paintEvent(QPaintEvent*) {
    frame_->restoreTitle();
    const QImage& picture = doc_->info.renderer == 0 ? zImage_ : traced_;
    // traced_ outlives FreeImage, so the buffers are checked too and a picture already given up is
    // not drawn.
    if (picture.isNull() || (doc_->info.renderer != 0 && !doc_->buffersAllocated()))
        return;
    const int zw = int(float(doc_->info.width) * zoom), zh = int(float(doc_->info.height) * zoom);
    const QWidget* port = parentWidget();
    const int cw = port ? port->width() : width(), ch = port ? port->height() : height();
    // Centred in the viewport: 1000 wide with a 640 picture gives 500 - 320 = 180. A larger
    // picture starts at 0, so that its left edge is not cut off.
    const int x = cw > zw ? cw / 2 - zw / 2 : 0;
    const int y = ch > zh ? ch / 2 - zh / 2 : 0;
    QPainter p(this);
    p.drawImage(QRect(x, y, zw, zh), picture);
}

bool CRenderView::printedPicture(int32_t renderState, QImage& picture, double& factor) const {
    factor = 1.0;
    const CInfo& in = doc_->info;
    if (in.renderer == 0) {
        picture = zImage_;
        return !picture.isNull();
    }
    if (!doc_->buffersAllocated())
        return false;
    if (printAsIs || in.order != 0) {
        picture = imageOfRows(in.image, in.width, in.height);
        return !picture.isNull();
    }
    // A thinned print: the display copy of the last finished pass, at its own block size.
    const int32_t step = frame_->currentStep();
    // During the first pass no earlier pass has finished, so there is nothing to print.
    if (step == 16 && renderState != kStateReady)
        return false;
    // The copy holds the pass before, whose blocks are twice the current step: at step 4 they are
    // 8 pixels wide, so the factor is 1/8 and a width of 640 counts as 80.
    if (renderState != kStateReady)
        factor /= 2.0 * step;
    picture = imageOfRows(in.displayCopy, in.width, in.height);
    return !picture.isNull();
}

void CRenderView::drawForPrinter(QPainter& p, int printerDpi, int32_t renderState) const {
    QImage picture;
    double thin = 1.0;
    if (!printedPicture(renderState, picture, thin) || doc_->info.resolution <= 0)
        return;
    // Scales picture pixels to printer dots: 600 dpi against a resolution of 100 at 50 percent
    // gives 3, so 640 pixels take 1920 dots.
    double f = printScale / 100.0 * (double(printerDpi) / doc_->info.resolution) * thin;
    const int w = int(doc_->info.width * f), h = int(doc_->info.height * f);
    p.drawImage(QRect(pageOffset.x(), pageOffset.y(), w, h), picture);
}

bool CRenderView::OnPreparePrinting(QPrinter& printer) {
    // Scale and offset were chosen for one printable area, so another paper, orientation, margin
    // or printer resolution that changes it starts them afresh.
    if (pageSizeOf(printer) != storedPageSize) {
        printScale = 100;
        pageOffset = QPoint(0, 0);
    }
    return askPrint(this, printer);
}

void CRenderView::print(int32_t renderState) {
    QPrinter& printer = frame_->printer();
    if (!OnPreparePrinting(printer))
        return;
    QPainter p;
    if (!p.begin(&printer))
        return;
    // The resolution is read after the dialog, which may have changed the printer's settings.
    drawForPrinter(p, printer.resolution(), renderState);
    p.end();
}

} // namespace glimmoth
