// The print preview (134): the page of the default printer drawn small, the picture on it at the
// print scale, dragged to its place; the choice of a thinned print of an unfinished progressive
// picture; printing and printer set-up.
#pragma once

#include "renderdoc.h"

#include <QDialog>
#include <QPoint>
#include <QRect>

class QRadioButton;
class QSpinBox;

namespace glimmoth {

class CMainFrame;
class CRenderView;

class CPrintPreviewDlg : public QDialog {
    Q_OBJECT
public:
    CPrintPreviewDlg(CMainFrame* frame, CRenderDoc* doc, CRenderView* view);

    QRect pageRect() const { return page_; }
    QRect pictureRect() const { return picture_; }
    double paperScale() const { return s_; }
    // Drags the picture by the given distance in the preview area, as the mouse does.
    void dragBy(QPoint distance);
    void paintArea(QPainter& p);
    void layoutPage(); // the opening steps 4 to 8

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMainFrame* frame_;
    CRenderDoc* doc_;
    CRenderView* view_;
    QWidget* area_;
    QSpinBox* scale_;
    QRadioButton *asIs_, *thinned_;
    QRect page_, margin_, picture_;
    double s_ = 1;
    bool hovering_ = false, dragging_ = false;
    QPoint last_;
};

} // namespace glimmoth
