// The main window's widgets and the four drawing areas: the parts of the window that the
// layout places, the menu entries that the layout and the redraws check, and the drawing areas
// as the redraws see them (engine frame, canvas, putting the canvas on the screen).
#include "mainwindow.h"

#include "common/mainstate.h"
#include "parts/parttree.h"
#include "mouseinput.h"

#include "common/redraw.h"
#include "common/statuspanels.h"
#include "parts/treecommands.h"

#include "splitctrl.h"
#include "surfacewindow.h"

#include <GL/gl.h>
#include <bit>
#include <QAction>
#include <QEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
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

// The composite frame into the window's buffer and onto the screen: the canvas drawn over the
// whole viewport, with the engine's state kept as it was.
// OpenGL's bottom-up RGBA rows and the canvas's top-down 0xffRRGGBB pixels (RGB32) hold the same
// colours with red and blue swapped: one pass turns either into the other, rows reversed, which
// the walk loop does for every view at every step.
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

void drawCanvasPixels(const QImage& canvas) {
    QImage rows;
    if (canvas.format() == QImage::Format_RGB32) {
        rows = QImage(canvas.size(), QImage::Format_RGBA8888);
        swapRowsAndRedBlue(canvas.constBits(), int(canvas.bytesPerLine()), rows.bits(),
                           int(rows.bytesPerLine()), canvas.width(), canvas.height());
    } else {
        rows = canvas.convertToFormat(QImage::Format_RGBA8888).mirrored();
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);
    glViewport(0, 0, rows.width(), rows.height());
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelZoom(1.0f, 1.0f);
    glRasterPos2f(-1.0f, -1.0f);
    glDrawPixels(rows.width(), rows.height(), GL_RGBA, GL_UNSIGNED_BYTE, rows.constBits());
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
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
    QImage frame;
    if (handle > 0 && surfaces_[view]->isExposed()) {
        drawing_ = true;
        result = Qvi_Draw(view);
        drawing_ = false;
        int32_t w = 0, h = 0;
        if (result >= 0 && qvGetSurfaceSize(handle, &w, &h) == 0 && w > 0 && h > 0) {
            std::vector<uint8_t> rgba(std::size_t(w) * h * 4);
            if (qvReadSurfacePixels(handle, rgba.data(), int32_t(rgba.size())) == w * h * 4) {
                frame = QImage(w, h, QImage::Format_RGB32);
                swapRowsAndRedBlue(rgba.data(), w * 4, frame.bits(), int(frame.bytesPerLine()), w,
                                   h);
            }
        }
    }
    // Without an engine frame the area shows its background alone.
    if (frame.isNull() && size.width() > 0 && size.height() > 0) {
        frame = QImage(size, QImage::Format_RGB32);
        frame.fill(Qt::white);
    }
    canvases_[view] = frame;
    return result;
}

void MainWindow::presentCanvas(int view) {
    const int32_t handle = handles_[view];
    const QImage& image = canvases_[view];
    if (handle <= 0 || image.isNull() || !surfaces_[view]->isExposed())
        return;
    if (qvMakeSurfaceCurrent(handle) != 0)
        return;
    drawCanvasPixels(image);
    qvSwapSurface(handle);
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
