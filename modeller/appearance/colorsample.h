// The colour sample routines of libpirrow.so, bound by name at the first call. Until the library
// is found every routine answers -1 and draws nothing.
#pragma once

#include <QPoint>
#include <cstdint>

class QWidget;

// The library's 32-bit handle of a widget (registered at the first request), 0 when the library
// is missing.
int32_t Qvi_SampleWindowHandle(QWidget* widget);

int32_t Qvi_InitColorSample(int32_t window, int32_t width, int32_t height);
int32_t Qvi_SetColorSampleBack(int32_t colour);
int32_t Qvi_SetCheckerMode(int32_t on);
int32_t Qvi_GetCheckerMode();
int32_t Qvi_SetColorSample(int32_t kind, float a, float b, float c);
int32_t Qvi_DrawColorSample();
int32_t Qvi_TermColorSample(int32_t window);

// The sample of one dialog's picture: bound when the dialog opens, drawn after every change and
// paint while active, ended when the dialog closes.
class ColorSampleView {
public:
    // Binds the picture (its whole area) with the perspective view's background.
    void begin(QWidget* picture, QWidget* dialog);
    // From here on draws are shown; the dialog's place is remembered.
    void activate();
    // After the dialog moved the picture is shown afresh; then, while active, the sample drawn.
    void draw();
    void end();
    bool active() const { return active_; }

private:
    QWidget* picture_ = nullptr;
    QWidget* dialog_ = nullptr;
    int32_t window_ = 0;
    bool active_ = false;
    QPoint last_;
};
