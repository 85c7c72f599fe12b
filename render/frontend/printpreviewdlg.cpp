/*
 * Lets the user place and scale the picture on a small drawing of the printer's page. Print scale,
 * print method, paper size and picture offset are kept in the view, so they do not end with the
 * dialog, which holds the preview rectangles and the drag state. layoutPage turns the printer's
 * paper into those rectangles and has to run again after printer set-up. paintArea draws from
 * them, and eventFilter feeds it the paint events and turns mouse events into drags.
 */
#include "printpreviewdlg.h"

#include "mainframe.h"
#include "renderview.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

namespace glimmoth {

CPrintPreviewDlg::CPrintPreviewDlg(CMainFrame* frame, CRenderDoc* doc, CRenderView* view)
    : QDialog(frame), frame_(frame), doc_(doc), view_(view) {
    setObjectName(QStringLiteral("134"));
    setWindowTitle(QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ"));
    auto* grid = new QGridLayout(this);
    auto* scaleBox = new QGroupBox(QStringLiteral("印刷倍率"), this);
    auto* sl = new QHBoxLayout(scaleBox);
    // The edit and its up-down control are one spin box.
    scale_ = new QSpinBox(this);
    scale_->setObjectName(QStringLiteral("1033"));
    scale_->setRange(1, 1000);
    scale_->setValue(view_->printScale);
    sl->addWidget(scale_);
    sl->addWidget(new QLabel(QStringLiteral("%"), this));
    auto* modeBox = new QGroupBox(QStringLiteral("印刷方法の設定"), this);
    auto* ml = new QVBoxLayout(modeBox);
    asIs_ = new QRadioButton(QStringLiteral("そのまま印刷"), this);
    thinned_ = new QRadioButton(QStringLiteral("間引いて印刷"), this);
    asIs_->setObjectName(QStringLiteral("1031"));
    thinned_->setObjectName(QStringLiteral("1032"));
    ml->addWidget(asIs_);
    ml->addWidget(thinned_);
    auto* closeButton = new QPushButton(QStringLiteral("閉じる"), this);
    auto* printButton = new QPushButton(QStringLiteral("印刷 ..."), this);
    auto* setupButton = new QPushButton(QStringLiteral("ﾌﾟﾘﾝﾀ設定 ..."), this);
    closeButton->setObjectName(QStringLiteral("8"));
    printButton->setObjectName(QStringLiteral("3"));
    setupButton->setObjectName(QStringLiteral("1042"));
    closeButton->setDefault(true);
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("1040"));
    area_->setFixedSize(294, 325); // 196 x 200 dialog units
    area_->installEventFilter(this);
    area_->setMouseTracking(true);
    grid->addWidget(scaleBox, 0, 0);
    grid->addWidget(modeBox, 1, 0);
    grid->addWidget(closeButton, 0, 1);
    grid->addWidget(printButton, 1, 1);
    grid->addWidget(setupButton, 2, 1);
    grid->addWidget(area_, 3, 0, 1, 2);

    // Order 0 is the progressive order, so the choice of method is open just for a ray-traced
    // picture rendered that way.
    const bool progressive = doc_->info.renderer != 0 && doc_->info.order == 0;
    asIs_->setEnabled(progressive);
    thinned_->setEnabled(progressive);
    (view_->printAsIs ? asIs_ : thinned_)->setChecked(true);
    layoutPage();

    connect(scale_, &QSpinBox::valueChanged, this, [this](int v) {
        view_->printScale = v;
        area_->update();
    });
    // The two radio buttons exclude each other, so the signal of one reports both choices.
    connect(asIs_, &QRadioButton::toggled, this, [this] {
        view_->printAsIs = asIs_->isChecked() ? 1 : 0;
        area_->update();
    });
    connect(closeButton, &QPushButton::clicked, this, [this] { accept(); });
    // Print runs from the event loop after the click has been handled. The timer belongs to the
    // frame and the inner lambda captures the frame alone, so the call does not need this dialog
    // to exist by then.
    connect(printButton, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, frame_, [f = frame_] { f->Print(); }); });
    connect(setupButton, &QPushButton::clicked, this, [this] {
        frame_->PrintSetup();
        layoutPage();
        area_->update();
    });
}

void CPrintPreviewDlg::layoutPage() {
    QPrinter& printer = frame_->printer();
    const QSize paper = pageSizeOf(printer);
    const QSize area = area_->size();
    // Without a usable paper size the former rectangles stay as they are and the divisions below
    // are avoided.
    if (paper.width() <= 0 || paper.height() <= 0)
        return;
    // The tighter direction decides, less a tenth for the border. Paper of 4960 x 7016 in the 294
    // x 325 area gives 325 / 7016 * 0.9 = 0.0417, a page of 206 x 292 at (44, 16).
    s_ = std::min(double(area.width()) / paper.width(), double(area.height()) / paper.height()) *
         0.9;
    const int pw = int(paper.width() * s_), ph = int(paper.height() * s_);
    page_ = QRect(area.width() / 2 - pw / 2, area.height() / 2 - ph / 2, pw, ph);
    // An offset and scale chosen for one paper size are dropped for another. printScale is written
    // directly because the constructor calls this before the spin box is connected.
    if (paper != view_->storedPageSize) {
        view_->pageOffset = QPoint(0, 0);
        view_->printScale = 100;
        scale_->setValue(100);
    }
    view_->storedPageSize = paper;
    margin_ = page_.adjusted(-5, -5, 5, 5);
    // Converts picture pixels to printer pixels: 800 pixels at 72 dpi take 6667 on a 600 dpi
    // printer.
    const double dpiRatio =
        doc_->info.resolution > 0 ? double(printer.resolution()) / doc_->info.resolution : 1;
    picture_ = QRect(int(view_->pageOffset.x() * s_ + page_.left()),
                     int(view_->pageOffset.y() * s_ + page_.top()),
                     int(doc_->info.width * s_ * dpiRatio), int(doc_->info.height * s_ * dpiRatio));
    hovering_ = dragging_ = false;
}

void CPrintPreviewDlg::paintArea(QPainter& p) {
    p.fillRect(area_->rect(), QColor(150, 150, 150));
    p.fillRect(margin_, Qt::white);
    QImage picture;
    double thin = 1;
    if (view_->printedPicture(frame_->renderState(), picture, thin)) {
        // picture_ keeps the size at 100 %, and the print scale enters here, so a new scale needs
        // a repaint but no new layout.
        const double q = view_->printScale / 100.0 * thin;
        p.save();
        p.setClipRect(page_); // the picture is cut at the page edge
        p.drawImage(
            QRect(picture_.topLeft(), QSize(int(picture_.width() * q), int(picture_.height() * q))),
            picture);
        p.restore();
    }
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(page_);
}

void CPrintPreviewDlg::dragBy(QPoint d) {
    picture_.translate(d);
    // The stored offset is in paper units: 10 preview pixels at a scale of 0.0417 become 239.
    view_->pageOffset += QPoint(int(d.x() / s_), int(d.y() / s_));
    area_->update();
}

bool CPrintPreviewDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched != area_)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter p(area_);
        paintArea(p);
        return true;
    }
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const double q = view_->printScale / 100.0;
        const QRect drawn(picture_.topLeft(),
                          QSize(int(picture_.width() * q), int(picture_.height() * q)));
        const bool inside = drawn.contains(at) && page_.contains(at);
        if (inside && !hovering_) {
            hovering_ = true;
            area_->setCursor(Qt::SizeAllCursor);
        } else if (!inside && hovering_ && !dragging_) {
            hovering_ = false;
            area_->unsetCursor();
        }
        // Outside the page last_ stands still, so on return the picture catches up with the whole
        // distance at once.
        if (dragging_ && page_.contains(at)) {
            dragBy(at - last_);
            last_ = at;
        }
        return true;
    }
    case QEvent::MouseButtonPress:
        last_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A drag can start just where the last mouse move found the pointer over the visible
        // picture.
        dragging_ = hovering_;
        return true;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

} // namespace glimmoth
