// Family 1200: binding the drawing areas and drawing a view, and the drawing switches and
// colours: fog, handles, sensor definition, background and line colours, and how hidden parts
// are drawn.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "base/glbackend.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "view/drawpass.h"

#include "vendra.h"

namespace {

// Passes C calls on to the shared settings behind drawInfo() and to the view drawing functions.
// Most setters write their value there and finish with done(), so a change shows only once later
// drawing reads it. The colour calls go through two helpers that convert between the caller's
// signed number and the stored unsigned one. Getters that answer through a pointer check it for
// null before writing.
uint32_t& backColour(int32_t kind) {
    Qvc_DrawInfo& info = drawInfo();
    // 4 picks the orthographic colour; every other number, unknown ones included, picks the
    // perspective colour, so no kind is refused.
    return kind == 4 ? info.orthoBackColor : info.perspectiveBackColor;
}

int32_t storeColour(uint32_t& target, int32_t colour) {
    // The cast keeps all 32 bits: -1 is stored as 0xFFFFFFFF, and giveColour hands it back as -1.
    target = static_cast<uint32_t>(colour);
    return done();
}

int32_t giveColour(uint32_t source, int32_t* colour) {
    if (!colour)
        return missingArgument();
    *colour = static_cast<int32_t>(source);
    return done();
}

} // namespace

extern "C" {

// ---- Drawing areas and the draw pass ----------------------------------------------------------

QV_API int32_t Qvi_InitDraw(int32_t window, int32_t view) try {
    // Unlike Qvi_Draw, this does not take 4 as another name for view 2.
    if (view < 0 || view > 3)
        return setEngineError(kErrViewNumber);
    initViewDrawing(window, view);
    return done(window);
} QV_GUARD

// The drawing areas here are the host's windows or off-screen surfaces, which follow their own
// size; there is no window to hide and show again.
QV_API int32_t Qvi_JustifyWindow(void) try { return done(); } QV_GUARD

QV_API int32_t Qvi_Draw(int32_t view) try {
    // Tested before the view number, so while drawing is disabled even an invalid view returns
    // through done() without an error.
    if (drawInfo().drawEnabled == 0)
        return done();
    // This must come before the range check, which would refuse 4.
    if (view == 4)
        view = 2;
    if (view < 0 || view > 3)
        return setEngineError(kErrViewNumber);
    return done(drawView(view));
} QV_GUARD

QV_API int32_t Qvi_TerminateDraw(void) try {
    deleteContexts();
    return done();
} QV_GUARD

// ---- Switches and colours ---------------------------------------------------------------------

QV_API int32_t Qvi_SetZoomFactor(const float* x, const float* y) try {
    // Both pointers are checked before either factor is stored, so a refused call leaves the zoom
    // unchanged.
    if (!x || !y)
        return missingArgument();
    Qvc_DrawInfo& info = drawInfo();
    info.backZoomX = *x;
    info.backZoomY = *y;
    // The picture takes the x factor alone: with x = 2 and y = 3 it is zoomed by 2, and 3 is kept
    // only in backZoomY.
    info.backImage.setZoom(*x);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetZoomFactor(float* x, float* y) try {
    if (!x || !y)
        return missingArgument();
    *x = drawInfo().backZoomX;
    *y = drawInfo().backZoomY;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetFogMode(int32_t mode) try {
    drawInfo().fogMode = mode;
    return done();
} QV_GUARD

// The last error stays as it was.
QV_API int32_t Qvi_GetFogMode(void) try { return drawInfo().fogMode; } QV_GUARD

QV_API int32_t Qvi_SetFogDensity(float density) try {
    drawInfo().fogDensity = density;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetFogDensity(float* density) try {
    if (!density)
        return missingArgument();
    *density = drawInfo().fogDensity;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetFogExpParam(float p1, float p2) try {
    drawInfo().fogP1 = p1;
    drawInfo().fogP2 = p2;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetHandleSW(int32_t on) try {
    // Only exactly 1 switches the handles on; 2 or -1 switches them off.
    drawInfo().handleSwitch = on == 1 ? 1 : 0;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetHandleControlSW(int32_t move, int32_t rotate, int32_t size) try {
    // Three bits for each kind: move in bits 0-2, rotate in 4-6, size in 8-10. Move 7, rotate 1
    // and size 2 give 0x217. The masks keep a large argument out of its neighbour's bits, so 9
    // counts as 1.
    drawInfo().handleControl =
        static_cast<uint32_t>((move & 7) | ((rotate & 7) << 4) | ((size & 7) << 8));
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetSensorDefineMode(int32_t mode) try {
    drawInfo().sensorDefineMode = mode != 0 ? 1 : 0;
    // Without a current part the mode is still stored and the call succeeds.
    if (Qvc_Parts* parts = getParts(currentPartsIndex()))
        parts->prepareSensorDefinition();
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetBackColor(int32_t kind, int32_t colour) try {
    Qvc_DrawInfo& info = drawInfo();
    // 5 sets both colours and has to be caught here, because backColour would take it for the
    // perspective one.
    if (kind == 5) {
        info.orthoBackColor = static_cast<uint32_t>(colour);
        info.perspectiveBackColor = static_cast<uint32_t>(colour);
        return done();
    }
    return storeColour(backColour(kind), colour);
} QV_GUARD

QV_API int32_t Qvi_GetBackColor(int32_t kind, int32_t* colour) try {
    // Asking with 5 gives the perspective colour alone.
    return giveColour(backColour(kind), colour);
} QV_GUARD

QV_API int32_t Qvi_SetForceModulation(int32_t on) try {
    drawInfo().forcedModulation = on;
    return done();
} QV_GUARD

QV_API int32_t Qvi_UseDrawFactor(int32_t on) try {
    drawInfo().drawFactor = on;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetForceTrueColor(int32_t on) try {
    drawInfo().forcedTrueColor = on;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetPartsDispMode(int32_t mode) try {
    // A mode outside 0 to 2 becomes 0 rather than an error, so 3 and -1 both store 0.
    drawInfo().partsDisplayMode = mode >= 0 && mode <= 2 ? mode : 0;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetPartsDispMode(void) try { return done(drawInfo().partsDisplayMode); } QV_GUARD

QV_API int32_t Qvi_SetGridColor(int32_t colour) try {
    return storeColour(drawInfo().gridColor, colour);
} QV_GUARD

QV_API int32_t Qvi_GetGridColor(int32_t* colour) try {
    return giveColour(drawInfo().gridColor, colour);
} QV_GUARD

QV_API int32_t Qvi_SetAxisColor(int32_t colour) try {
    return storeColour(drawInfo().axisColor, colour);
} QV_GUARD

QV_API int32_t Qvi_GetAxisColor(int32_t* colour) try {
    return giveColour(drawInfo().axisColor, colour);
} QV_GUARD

QV_API int32_t Qvi_SetOrthoForeColor(int32_t colour) try {
    return storeColour(drawInfo().orthoForeColor, colour);
} QV_GUARD

QV_API int32_t Qvi_GetOrthoForeColor(int32_t* colour) try {
    return giveColour(drawInfo().orthoForeColor, colour);
} QV_GUARD

} // extern "C"
