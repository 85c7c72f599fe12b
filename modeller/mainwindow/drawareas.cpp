// The main window's widgets and the four drawing areas: the parts of the window that the
// layout places, the menu entries that the layout and the redraws check, and the drawing areas
// as the redraws see them (engine frame, canvas, putting the canvas on the screen).
#include "mainwindow.h"

#include "common/mainstate.h"
#include "mouseinput.h"
#include "parts/parttree.h"

#include "common/redraw.h"
#include "common/statuspanels.h"
#include "parts/treecommands.h"

#include "splitctrl.h"
#include "surfacewindow.h"

#include <QAction>
#include <QEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// Heights of the bars the frame lays out, in pixels.
constexpr int kMainToolbarHeight = 28;
// The extended toolbar is 792 twips high, the modelling strip 405 twips wide.
constexpr int kExtendToolbarHeight = 792 / 15;
constexpr int kModelingToolBarWidth = 405 / 15;
constexpr int kWalkBarHeight = 40;
constexpr int kStatusBarHeight = 22;
constexpr int kTabStrip1Width = 96;
constexpr int kTabStrip1Height = 96;
constexpr int kTabStrip2Height = 22;

// The frame of the window below the menu bar; its size changes run the window's own placement.
class FormClient : public QWidget {
public:
    explicit FormClient(MainWindow* window) : QWidget(window), window_(window) {
        setObjectName(QStringLiteral("FormClient"));
        setMouseTracking(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        window_->Form_Resize();
    }
    // Over the window's own background the pointer is the arrow, and the drawing cursor is
    // loaded again at the next move over an area.
    void mouseMoveEvent(QMouseEvent* event) override {
        QWidget::mouseMoveEvent(event);
        if (cursor().shape() != Qt::ArrowCursor) {
            setCursor(Qt::ArrowCursor);
            LoadedCursorCode = QStringLiteral("-1");
        }
    }

private:
    MainWindow* window_;
};

QToolBar* makeBar(QWidget* parent, const char* name, int width, int height) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    // The walk bars wait behind the toolbar band: the band hides them wholly.
    bar->setAutoFillBackground(true);
    if (width > 0)
        bar->setFixedWidth(width);
    if (height > 0)
        bar->setFixedHeight(height);
    return bar;
}

QWidget* makePanel(QWidget* parent, const char* name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

// A press on the palette picture ends what a drag from the hierarchy tree left behind.
class PalettePressEndsTreeDrag : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            TreeDragActive = false;
        return false;
    }
};

// OpenGL's bottom-up RGBA rows and the canvas's top-down 0xffRRGGBB pixels (RGB32) hold the same
// colours with red and blue swapped: one pass turns the engine's kept frame into the canvas, rows
// reversed, when something paints on it or reads it.
void swapRowsAndRedBlue(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int w,
                        int h) {
    static_assert(std::endian::native == std::endian::little, "pixels read as little-endian words");
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = from + std::size_t(h - 1 - y) * fromStride;
        const auto* in = reinterpret_cast<const uint32_t*>(row);
        auto* out = reinterpret_cast<uint32_t*>(to + std::size_t(y) * toStride);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = in[x];
            out[x] = 0xff000000u | ((v & 0xffu) << 16) | (v & 0xff00u) | ((v >> 16) & 0xffu);
        }
    }
}

} // namespace

void MainWindow::buildWidgets() {
    client_ = new FormClient(this);
    setCentralWidget(client_);
    mainToolbar_ = makeBar(client_, "MainToolbar", 0, kMainToolbarHeight);
    extendToolbar_ = makeBar(client_, "ExtendToolbar", 0, kExtendToolbarHeight);
    modelingToolBar_ = makeBar(client_, "ModelingToolBar", kModelingToolBarWidth, 0);
    modelingToolBar_->setOrientation(Qt::Vertical);
    walkThroughBar_ = makePanel(client_, "WalkThroughBar");
    walkThroughBar_->setFixedHeight(kWalkBarHeight);
    playWalkBar_ = makePanel(client_, "PlayWalkBar");
    playWalkBar_->setFixedHeight(kWalkBarHeight);
    statusBar_ = new MainStatusBar(client_);
    statusBar_->setFixedHeight(kStatusBarHeight);
    setMainStatusBar(statusBar_);

    split_ = new CSplitCtrl(client_);
    split_->setObjectName(QStringLiteral("Split"));
    connect(split_, &CSplitCtrl::MoveSplit, this, [this](float, float) {
        for (int16_t& mark : ViewRedrawMark)
            mark = 1;
        Mai_LayoutViews();
    });
    connect(split_, &CSplitCtrl::SplitMouseDown, this, [this](short) {
        for (QWidget* area : areas_)
            area->hide();
    });

    // The palette strip; its contents belong to the palette.
    palettePicture_ = makePanel(client_, "PalettePicture");
    tabStrip1_ = new QTabBar(client_);
    tabStrip1_->setObjectName(QStringLiteral("TabStrip1"));
    for (int i = 0; i < 3; ++i)
        tabStrip1_->addTab(QString());
    tabStrip1_->setFixedSize(kTabStrip1Width, kTabStrip1Height);
    tabStrip2_ = new QTabBar(client_);
    tabStrip2_->setObjectName(QStringLiteral("TabStrip2"));
    tabStrip2_->setFixedHeight(kTabStrip2Height);
    picture1_ = makePanel(client_, "Picture1");
    picture1_->installEventFilter(new PalettePressEndsTreeDrag(picture1_));
    vScroll1_ = new QScrollBar(Qt::Vertical, client_);
    vScroll1_->setObjectName(QStringLiteral("VScroll1"));
    for (int i = 0; i < 3; ++i) {
        picSel_[i] = makePanel(client_, "Pic_SEL");
        picSel_[i]->setProperty("Index", i);
        picSel_[i]->setFixedSize(kTabStrip1Width - 4, 24);
        picSel_[i]->hide();
    }
}

void MainWindow::buildDrawAreas() {
    for (int view = 0; view < 4; ++view) {
        qvglqt::SurfaceWindow* surface = nullptr;
        QWidget* area = qvglqt::createSurfaceContainer(client_, &surface);
        area->setObjectName(QStringLiteral("DrawAreaPicture"));
        area->setProperty("Index", view);
        surface->setObjectName(QStringLiteral("DrawAreaSurface"));
        area->hide();
        surfaces_[view] = surface;
        areas_[view] = area;
        handles_[view] = surface->engineHandle();
        connect(surface, &qvglqt::SurfaceWindow::redrawNeeded, this, [this, view] {
            // The paint of a drawing area; none while the areas are moved or drawn.
            if (!LayoutInProgress && !drawing_ && !PaintSuppressed)
                Qvb_RedrawView(view);
        });
    }
}

// The areas' windows become the engine's views 0 to 3; each frame is kept at its swap so
// that the overlays are painted over it.
void MainWindow::bindDrawAreas() {
    for (int view = 0; view < 4; ++view) {
        if (handles_[view] <= 0)
            continue;
        Qvi_InitDraw(handles_[view], view);
        qvSetSurfaceCapture(handles_[view], 1);
    }
}

bool MainWindow::isWindowMinimized() const {
    return windowState() & Qt::WindowMinimized;
}

QPoint MainWindow::windowPosition() const {
    return pos();
}

bool MainWindow::isAreaVisible(int view) const {
    return view >= 0 && view < 4 && areas_[view] && !areas_[view]->isHidden();
}

bool MainWindow::isAreaExposed(int view) const {
    return view >= 0 && view < 4 && surfaces_[view] && surfaces_[view]->isExposed();
}

QSize MainWindow::areaSize(int view) const {
    if (view < 0 || view >= 4 || !areas_[view])
        return QSize();
    return areas_[view]->size();
}

void MainWindow::reshowArea(int view) {
    if (!areas_[view] || areas_[view]->isHidden())
        return;
    drawing_ = true;
    areas_[view]->hide();
    areas_[view]->show();
    drawing_ = false;
}

int32_t MainWindow::drawEngineFrame(int view) {
    QSize size = areaSize(view);
    const int32_t handle = handles_[view];
    int32_t result = 0;
    EngineFrame& frame = engineFrames_[view];
    frame.canvasMade = true;
    frame.onScreenAlone = false;
    if (handle > 0 && surfaces_[view]->isExposed()) {
        drawing_ = true;
        result = Qvi_Draw(view);
        drawing_ = false;
        int32_t w = 0, h = 0;
        if (result >= 0 && qvGetSurfaceSize(handle, &w, &h) == 0 && w > 0 && h > 0) {
            frame.size = QSize(w, h);
            frame.canvasMade = false;
            frame.onScreenAlone = true;
            return result;
        }
    }
    // Without an engine frame the area shows its background alone.
    if (size.width() > 0 && size.height() > 0) {
        canvases_[view] = QImage(size, QImage::Format_RGB32);
        canvases_[view].fill(Qt::white);
    } else {
        canvases_[view] = QImage();
    }
    return result;
}

bool MainWindow::hasCanvas(int view) const {
    return !engineFrames_[view].canvasMade || !canvases_[view].isNull();
}

QImage& MainWindow::canvas(int view) {
    EngineFrame& frame = engineFrames_[view];
    if (!frame.canvasMade) {
        // Only the engine's draw pass and presenting a made canvas swap the surface, so its
        // kept frame is still the engine's.
        frame.canvasMade = true;
        const int w = frame.size.width(), h = frame.size.height();
        frame.rgba.resize(std::size_t(w) * h * 4);
        QImage& image = canvases_[view];
        if (qvReadSurfacePixels(handles_[view], frame.rgba.data(), int32_t(frame.rgba.size())) ==
            w * h * 4) {
            if (image.size() != frame.size || image.format() != QImage::Format_RGB32)
                image = QImage(frame.size, QImage::Format_RGB32);
            swapRowsAndRedBlue(frame.rgba.data(), w * 4, image.bits(), int(image.bytesPerLine()), w,
                               h);
        } else {
            image = QImage(frame.size, QImage::Format_RGB32);
            image.fill(Qt::white);
        }
    }
    // Whoever has the canvas may paint on it.
    frame.onScreenAlone = false;
    return canvases_[view];
}

void MainWindow::presentCanvas(int view) {
    const int32_t handle = handles_[view];
    if (handle <= 0 || !hasCanvas(view) || !surfaces_[view]->isExposed() ||
        engineFrames_[view].onScreenAlone)
        return;
    // The canvas is always an RGB32 image: its bytes are the B, G, R, A rows presenting takes.
    const QImage& image = canvas(view);
    qvPresentSurfaceImage(handle, image.constBits(), image.width(), image.height(),
                          int32_t(image.bytesPerLine()));
}

QAction* MainWindow::createMenuEntry(int index) {
    return index >= 0 && index < 12 ? modelCreate_[index] : nullptr;
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        MarkedRedrawOnly = 0; // deactivation ends the marked redraw
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}
