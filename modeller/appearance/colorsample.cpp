/*
 * Forwards the colour sample calls by name to a library loaded at run time, and keeps one dialog's
 * picture bound to it. The wrappers go through call(), which looks the routine up and answers -1
 * when the library or the name is missing. A view is used in the order begin, activate, draw, end;
 * a draw before activate or after end reaches no library routine.
 */
#include "colorsample.h"

#include "loader/loader.h"

#include "vendra.h"

#include <QWidget>

namespace {

void* routine(const char* name) {
    static void* module = qvloader::load("Pirrow.dll");
    return module ? qvloader::symbol(module, name) : nullptr;
}

// The argument types are deduced into the routine's signature, so a wrapper's parameter types must
// match the library's exactly.
template <typename... Args> int32_t call(const char* name, Args... args) {
    using Routine = int32_t (*)(Args...);
    auto f = reinterpret_cast<Routine>(routine(name));
    return f ? f(args...) : -1;
}

} // namespace

int32_t Qvi_SampleWindowHandle(QWidget* widget) {
    const int32_t handle = call<void*>("qvPirrowRegisterWidget", static_cast<void*>(widget));
    return handle < 0 ? 0 : handle;
}

int32_t Qvi_InitColorSample(int32_t window, int32_t width, int32_t height) {
    return call("Qvi_InitColorSample", window, width, height);
}
int32_t Qvi_SetColorSampleBack(int32_t colour) {
    return call("Qvi_SetColorSampleBack", colour);
}
int32_t Qvi_SetCheckerMode(int32_t on) {
    return call("Qvi_SetCheckerMode", on);
}
int32_t Qvi_GetCheckerMode() {
    return call("Qvi_GetCheckerMode");
}
int32_t Qvi_SetColorSample(int32_t kind, float a, float b, float c) {
    return call("Qvi_SetColorSample", kind, a, b, c);
}
int32_t Qvi_DrawColorSample() {
    return call("Qvi_DrawColorSample");
}
int32_t Qvi_TermColorSample(int32_t window) {
    return call("Qvi_TermColorSample", window);
}

void ColorSampleView::begin(QWidget* picture, QWidget* dialog) {
    picture_ = picture;
    dialog_ = dialog;
    window_ = Qvi_SampleWindowHandle(picture);
    Qvi_InitColorSample(window_, picture->width(), picture->height());
    int32_t back = 0;
    Qvi_GetBackColor(3, &back);
    Qvi_SetColorSampleBack(back);
}

void ColorSampleView::activate() {
    active_ = true;
    last_ = dialog_ ? dialog_->pos() : QPoint();
}

void ColorSampleView::draw() {
    if (!picture_)
        return;
    if (dialog_ && dialog_->pos() != last_) {
        // Stored before update(), so one move asks for one repaint even when painting leads back
        // here.
        last_ = dialog_->pos();
        picture_->update();
    }
    if (!active_)
        return;
    // Another dialog may have bound its own picture since.
    Qvi_InitColorSample(window_, picture_->width(), picture_->height());
    Qvi_DrawColorSample();
}

void ColorSampleView::end() {
    if (window_)
        Qvi_TermColorSample(window_);
    // With the handle at 0 a second end() does nothing.
    window_ = 0;
    active_ = false;
}
