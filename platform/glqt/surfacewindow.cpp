#include "surfacewindow.h"

#include "qvplatform.h"

#include <QOpenGLContext>
#include <QWidget>
#include <QtMath>

namespace qvglqt {
namespace {

SurfaceWindow* windowOf(void* user) {
    return static_cast<SurfaceWindow*>(user);
}

// The engine's callbacks: the context is made current and swapped by the engine only.
const QvSurfaceOps surfaceOps = {
    [](void* user) -> int32_t {
        SurfaceWindow* w = windowOf(user);
        return w->context()->makeCurrent(w) ? 1 : 0;
    },
    [](void* user) { windowOf(user)->context()->doneCurrent(); },
    [](void* user) {
        // Qt leaves swapping a window that is not on screen undefined; there is nothing to show.
        SurfaceWindow* w = windowOf(user);
        if (w->isExposed())
            w->context()->swapBuffers(w);
    },
    [](void* user) { return windowOf(user)->deviceWidth(); },
    [](void* user) { return windowOf(user)->deviceHeight(); },
};

} // namespace

QSurfaceFormat surfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    return format;
}

SurfaceWindow::SurfaceWindow(QWindow* parent) : QWindow(parent), handle_(QV_SURFACE_ERR_CONTEXT) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(surfaceFormat());
    create();
    // Qt makes a new context current for a moment while it creates it; that only works while
    // no EGL context of the engine holds this thread.
    qvReleaseCurrentSurface();
    context_ = new QOpenGLContext(this);
    context_->setFormat(requestedFormat());
    if (!context_->create())
        return;
    handle_ = qvRegisterSurface(&surfaceOps, this);
}

SurfaceWindow::~SurfaceWindow() {
    if (handle_ > 0)
        qvUnregisterSurface(handle_);
    delete context_;
}

int32_t SurfaceWindow::deviceWidth() const {
    return qRound(width() * devicePixelRatio());
}

int32_t SurfaceWindow::deviceHeight() const {
    return qRound(height() * devicePixelRatio());
}

void SurfaceWindow::exposeEvent(QExposeEvent* event) {
    QWindow::exposeEvent(event);
    if (isExposed())
        emit redrawNeeded();
}

void SurfaceWindow::resizeEvent(QResizeEvent* event) {
    QWindow::resizeEvent(event);
    if (isExposed())
        emit redrawNeeded();
}

QWidget* createSurfaceContainer(QWidget* parent, SurfaceWindow** window) {
    auto* surface = new SurfaceWindow;
    QWidget* container = QWidget::createWindowContainer(surface, parent);
    container->setMinimumSize(1, 1);
    if (window)
        *window = surface;
    return container;
}

} // namespace qvglqt
