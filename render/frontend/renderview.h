// The painting widget of the frame's scroll area: the ray tracer's image buffer or the z-buffer
// picture, centred and scaled by the zoom factor; printing at the print scale and page offset.
// It owns the render worker.
#pragma once

#include "renderdoc.h"
#include "renderworker.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>

class QPainter;
class QPrinter;

namespace glimmoth {

class CMainFrame;

// 24-bit rows (bottom row first, blue, green, red) as a picture; relaxed atomic reads, for the
// rows a worker may be writing.
QImage imageOfRows(const std::vector<uint8_t>& rows, int32_t width, int32_t height);
QImage imageOfDib(const CDib& dib);

// The default printer's page, or with none Qt's PDF printer's, in device pixels.
void useDefaultPrinter(QPrinter& printer);
QSize pageSizeOf(QPrinter& printer);

class CRenderView : public QWidget {
    Q_OBJECT
public:
    CRenderView(CMainFrame* frame, CRenderDoc* doc);

    // View settings of display and printing.
    float zoom = 1.0f;
    int32_t printScale = 100;
    QPoint pageOffset{0, 0};
    QSize storedPageSize{0, 0};
    int32_t printAsIs = 1;
    QString rememberedTitle;

    RenderWorker worker;
    void StartWorker() { worker.StartWorker(doc_); }
    void PauseWorker() { worker.PauseWorker(); }
    void ResumeWorker() { worker.ResumeWorker(); }
    void EndWorker() { worker.EndWorker(); }

    // The document size changed (scroll size) or the picture was replaced.
    void OnUpdate();
    // Copies the rows the worker changed; true when any changed.
    bool takeChangedRows();
    // The whole z-buffer picture anew (after a run).
    void takeZPicture();
    void resetViewSettings();
    void clearPicture();

    // Draws the picture for a printer with the given logical resolution at the page offset.
    void drawForPrinter(QPainter& p, int printerDpi, int32_t renderState) const;
    // The picture as the printer gets it, with its size factor (0 size: nothing to print).
    bool printedPicture(int32_t renderState, QImage& picture, double& factor) const;
    const QImage& shownImage() const;
    // The platform's print command: the dialog, then the picture.
    bool OnPreparePrinting(QPrinter& printer);
    void print(int32_t renderState);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CMainFrame* frame_;
    CRenderDoc* doc_;
    QImage traced_; // copy of the ray tracer's image buffer (top row first)
    QImage zImage_;
};

} // namespace glimmoth
