// A drawing area for the engine in a Qt program: a QWindow with its own OpenGL context
// (compatibility profile, depth 24, double buffer, no sharing) that registers itself in the
// engine's surface table. The handle it gets is what the program passes to Qvi_InitDraw as the
// area's window handle; the engine then makes the context current, draws and swaps through it.
//
// Mouse and key events arrive at the window, not at its container: a form that wants them
// installs an event filter on the window.
#pragma once

#include <QSurfaceFormat>
#include <QWindow>
#include <cstdint>

class QOpenGLContext;
class QWidget;

namespace qvglqt {

// The format of every drawing area.
QSurfaceFormat surfaceFormat();

class SurfaceWindow : public QWindow {
    Q_OBJECT

public:
    // Creates the native window and the context at once, so that the handle can be bound before
    // the window is first shown.
    explicit SurfaceWindow(QWindow* parent = nullptr);
    // Unregisters the surface (releasing the context when it is current) before the context
    // and the window go.
    ~SurfaceWindow() override;

    // The engine's handle of this surface, or a negative QV_SURFACE_ERR_ code when no context
    // could be made.
    int32_t engineHandle() const { return handle_; }
    QOpenGLContext* context() const { return context_; }
    // Size in device pixels, as the engine draws it.
    int32_t deviceWidth() const;
    int32_t deviceHeight() const;

signals:
    // The area needs its view drawn again: it was shown, uncovered or resized.
    void redrawNeeded();

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QOpenGLContext* context_ = nullptr;
    int32_t handle_;
};

// A new drawing area embedded in a widget (QWidget::createWindowContainer); the container owns
// the window, which is handed out through *window when asked for.
QWidget* createSurfaceContainer(QWidget* parent = nullptr, SurfaceWindow** window = nullptr);

} // namespace qvglqt
