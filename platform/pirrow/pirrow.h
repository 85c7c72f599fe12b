// The colour sample of libpirrow.so: a material shown as a lit ball in front of a plain or
// checkered background, drawn into a widget of the caller. The modeller binds these routines by
// name at their first call.
#pragma once

#include <stdint.h>

#define QV_PIRROW_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Windows are named by 32-bit handles of this library's own table. Registering a QWidget (the
// address as void*) gives its handle (the same one again for a widget already registered), 0 for
// null; the entry goes when the widget is destroyed or is unregistered.
QV_PIRROW_API int32_t qvPirrowRegisterWidget(void* widget);
QV_PIRROW_API int32_t qvPirrowUnregisterWidget(int32_t window);

// Binds the sample to the window with an inner area of width x height pixels (0 when bound, -1
// for an unknown handle or a size that is not positive).
QV_PIRROW_API int32_t Qvi_InitColorSample(int32_t window, int32_t width, int32_t height);
// The background as a Windows colour value (0x00BBGGRR).
QV_PIRROW_API int32_t Qvi_SetColorSampleBack(int32_t colour);
// 1: a grey checker behind the ball instead of the background colour; holds across windows.
QV_PIRROW_API int32_t Qvi_SetCheckerMode(int32_t on);
QV_PIRROW_API int32_t Qvi_GetCheckerMode(void);
// Kind 1 object, 0 ambient, 2 specular, 3 emission colour (red, green, blue 0 to 1); kind 7
// highlight and 4 opacity take a only. -1 for another kind.
QV_PIRROW_API int32_t Qvi_SetColorSample(int32_t kind, float a, float b, float c);
// Draws into the window bound last, at once (the widget is repainted before this returns);
// -1 when none is bound.
QV_PIRROW_API int32_t Qvi_DrawColorSample(void);
// Ends the sample of that window: its picture is dropped and the widget paints itself again.
QV_PIRROW_API int32_t Qvi_TermColorSample(int32_t window);

#ifdef __cplusplus
}
#endif
