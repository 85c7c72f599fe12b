/*
 * Renders a lit ball into an image and shows it in a registered widget by answering that widget's
 * paint events. The exported calls share one State, which holds the table of windows, the handle
 * bound last, the picture size, the background and the material. A caller registers a widget,
 * binds it with a size, sets colours and then draws; the setters only store values, so a change
 * shows at the next draw. Drawing renders a picture, stores it with the bound window and asks the
 * widget to paint. Since widgets are touched directly and nothing is locked, the calls belong on
 * the GUI thread.
 */
#include "pirrow.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

struct Material {
    float object[3] = {0.8f, 0.8f, 0.8f};
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float specular[3] = {0, 0, 0};
    float emission[3] = {0, 0, 0};
    float highlight = 0;
    float opacity = 1;
};

// Paints the window's picture in place of the widget's own painting, so that a grab of the
// widget gives exactly the pixels drawn.
class SampleWindow : public QObject {
public:
    explicit SampleWindow(QWidget* widget) : widget(widget) {
        // The picture covers the widget, so a redraw of it needs nothing of the parent.
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
        widget->installEventFilter(this);
    }
    // The pointer is already null when the widget is going away, so the filter is removed only
    // from a living widget.
    ~SampleWindow() override {
        if (widget)
            widget->removeEventFilter(this);
    }
    // Returning true keeps the paint from reaching the widget. With a null picture the event
    // passes through and the widget paints itself, which is how a sample is ended.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget && event->type() == QEvent::Paint && !picture.isNull()) {
            QPainter painter(widget);
            painter.drawImage(0, 0, picture);
            return true;
        }
        return false;
    }

    QPointer<QWidget> widget;
    QImage picture;
};

struct State {
    // Owns the windows: an entry is deleted by unregistering or by the destroyed handler,
    // whichever comes first.
    std::map<int32_t, SampleWindow*> windows;
    // Starts at 1, so that 0 can stand for no window both as a result and in bound.
    int32_t nextHandle = 1;
    int32_t bound = 0;
    int32_t width = 0, height = 0;
    uint32_t back = 0x808080; // 0x00BBGGRR
    bool checker = false;
    Material material;
};

State& state() {
    static State s;
    return s;
}

SampleWindow* windowOf(int32_t handle) {
    auto it = state().windows.find(handle);
    if (it == state().windows.end() || !it->second->widget)
        return nullptr;
    return it->second;
}

// NaN and both infinities become 0, so positive infinity gives 0 and not 1.
float clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// Checker cells are 8 pixels wide: (7, 0) is white, (8, 0) grey and (8, 8) white again, as 1 + 1
// is even.
QRgb backgroundAt(int x, int y) {
    const State& s = state();
    if (s.checker)
        return ((x / 8 + y / 8) % 2) ? qRgb(0xC0, 0xC0, 0xC0) : qRgb(0xFF, 0xFF, 0xFF);
    return qRgb(int(s.back & 0xFF), int((s.back >> 8) & 0xFF), int((s.back >> 16) & 0xFF));
}

// A ball lit from the upper left front: emission, a share of the ambient colour, the object
// colour by the diffuse term and the specular colour by a highlight whose sharpness grows with
// the highlight value, laid over the background by the opacity.
QImage render(int width, int height) {
    const Material& m = state().material;
    QImage image(width, height, QImage::Format_RGB32);
    const float cx = (width - 1) / 2.0f, cy = (height - 1) / 2.0f;
    // Leaves a margin of 2 pixels: a 64 x 64 picture gives radius 30. The lower bound of 1 keeps
    // the divisions below valid for tiny sizes.
    const float radius = std::max(1.0f, std::min(width, height) / 2.0f - 2.0f);
    const float lx = -0.45f, ly = 0.55f, lz = 0.70f; // towards the light, y up
    // The half vector between the light and a viewer at (0, 0, 1), scaled to length 1. The light
    // itself is already about 0.9975 long and is used as it stands.
    const float hl = std::sqrt(lx * lx + ly * ly + (lz + 1) * (lz + 1));
    const float hx = lx / hl, hy = ly / hl, hz = (lz + 1) / hl;
    // The exponent runs from 2 for highlight 0 to 128 for highlight 1.
    const float shininess = 2.0f + clamp01(m.highlight) * 126.0f;
    const float opacity = clamp01(m.opacity);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb bg = backgroundAt(x, y);
            const float nx = (x - cx) / radius, ny = (cy - y) / radius;
            const float r2 = nx * nx + ny * ny;
            if (r2 > 1.0f) {
                row[x] = bg;
                continue;
            }
            const float nz = std::sqrt(1.0f - r2);
            const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
            const float highlight =
                std::pow(std::max(0.0f, nx * hx + ny * hy + nz * hz), shininess);
            const float bgc[3] = {float(qRed(bg)) / 255, float(qGreen(bg)) / 255,
                                  float(qBlue(bg)) / 255};
            int out[3];
            for (int i = 0; i < 3; ++i) {
                const float lit = clamp01(m.emission[i]) + 0.3f * clamp01(m.ambient[i]) +
                                  clamp01(m.object[i]) * diffuse +
                                  clamp01(m.specular[i]) * highlight;
                // The light sum is capped before blending, so excess brightness can't outweigh the
                // opacity and the result stays within 0 to 255. Opacity 0 gives back the
                // background byte exactly.
                const float c = std::min(1.0f, lit) * opacity + bgc[i] * (1 - opacity);
                out[i] = int(std::lround(c * 255));
            }
            row[x] = qRgb(out[0], out[1], out[2]);
        }
    }
    return image;
}

} // namespace

int32_t qvPirrowRegisterWidget(void* widget) {
    if (!widget)
        return 0;
    State& s = state();
    auto* w = static_cast<QWidget*>(widget);
    for (auto& [handle, window] : s.windows)
        if (window->widget == w)
            return handle;
    const int32_t handle = s.nextHandle++;
    auto* window = new SampleWindow(w);
    s.windows[handle] = window;
    // The entry dies with its widget.
    QObject::connect(w, &QObject::destroyed, [handle] {
        // Looks the handle up afresh instead of keeping the window pointer, because unregistering
        // may have deleted the window while this connection lives on.
        auto it = state().windows.find(handle);
        if (it == state().windows.end())
            return;
        delete it->second;
        state().windows.erase(it);
        if (state().bound == handle)
            state().bound = 0;
    });
    return handle;
}

int32_t qvPirrowUnregisterWidget(int32_t window) {
    State& s = state();
    auto it = s.windows.find(window);
    if (it == s.windows.end())
        return -1;
    delete it->second;
    s.windows.erase(it);
    if (s.bound == window)
        s.bound = 0;
    return 0;
}

// A refused call leaves the earlier binding and size as they were.
int32_t Qvi_InitColorSample(int32_t window, int32_t width, int32_t height) {
    if (!windowOf(window) || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return -1;
    State& s = state();
    s.bound = window;
    s.width = width;
    s.height = height;
    return 0;
}

int32_t Qvi_SetColorSampleBack(int32_t colour) {
    state().back = uint32_t(colour) & 0xFFFFFF;
    return 0;
}

int32_t Qvi_SetCheckerMode(int32_t on) {
    // Only exactly 1 turns the checker on; other values, such as 2 or -1, turn it off.
    state().checker = on == 1;
    return 0;
}

int32_t Qvi_GetCheckerMode(void) {
    return state().checker ? 1 : 0;
}

// Values are stored as given and clamped when rendering.
int32_t Qvi_SetColorSample(int32_t kind, float a, float b, float c) {
    Material& m = state().material;
    float* triple = nullptr;
    switch (kind) {
    case 0:
        triple = m.ambient;
        break;
    case 1:
        triple = m.object;
        break;
    case 2:
        triple = m.specular;
        break;
    case 3:
        triple = m.emission;
        break;
    case 4:
        m.opacity = a;
        return 0;
    case 7:
        m.highlight = a;
        return 0;
    default:
        return -1;
    }
    triple[0] = a;
    triple[1] = b;
    triple[2] = c;
    return 0;
}

int32_t Qvi_DrawColorSample(void) {
    State& s = state();
    SampleWindow* window = windowOf(s.bound);
    if (!window)
        return -1;
    window->picture = render(s.width, s.height);
    // Inside a paint of the dialog the picture is drawn with it; elsewhere it is drawn now.
    bool painting = false;
    // The flag is sought on the widget and its ancestors, since repainting at once inside a
    // running paint could recurse. In that case update() only queues the paint, and the picture
    // appears after this returns.
    for (QWidget* w = window->widget; w; w = w->parentWidget())
        painting = painting || w->testAttribute(Qt::WA_WState_InPaintEvent);
    if (painting)
        window->widget->update();
    else
        window->widget->repaint();
    return 0;
}

int32_t Qvi_TermColorSample(int32_t window) {
    State& s = state();
    SampleWindow* w = windowOf(window);
    if (!w)
        return -1;
    w->picture = QImage();
    w->widget->update();
    // The handle stays registered and may be bound again; a different window that is bound keeps
    // its binding.
    if (s.bound == window)
        s.bound = 0;
    return 0;
}
