/*
 * Forwards calls to engine routines found by name at run time. Each wrapper finds its routine on
 * its first call and keeps the pointer in a static of its own, then either calls through it or
 * answers kEngineRoutineMissing. A null result is kept too, so a library loaded after that first
 * call does not change the wrapper's answer, whereas hasRoutine searches afresh each time.
 */
#include "lateengine.h"

#include <dlfcn.h>

namespace lateengine {
namespace {

void* lookUp(const char* name) {
    // RTLD_DEFAULT searches the program, the libraries it was linked with and those opened with
    // RTLD_GLOBAL.
    return dlsym(RTLD_DEFAULT, name);
}

// The routine of that name with the given C signature, looked up once per call site.
template <typename Fn> Fn routine(const char* name) {
    // Nothing checks Fn against the real routine: a signature that differs still compiles, and the
    // call through it is undefined.
    return reinterpret_cast<Fn>(lookUp(name));
}

} // namespace

bool hasRoutine(const char* name) {
    return lookUp(name) != nullptr;
}

// Expands to the body of a wrapper, return included. Commas inside the parentheses of type do not
// split the macro's arguments, so a full function pointer type can be passed.
#define QV_LATE_CALL(name, type, ...)                                                              \
    static const auto fn = routine<type>(name);                                                    \
    return fn ? fn(__VA_ARGS__) : kEngineRoutineMissing

int32_t initDraw(int32_t window, int32_t view) {
    QV_LATE_CALL("Qvi_InitDraw", int32_t(*)(int32_t, int32_t), window, view);
}
int32_t draw(int32_t view) {
    QV_LATE_CALL("Qvi_Draw", int32_t(*)(int32_t), view);
}
int32_t terminateDraw() {
    // Spelled out because the macro's variable part holds the arguments of the call, and this
    // routine takes none.
    static const auto fn = routine<int32_t (*)()>("Qvi_TerminateDraw");
    return fn ? fn() : kEngineRoutineMissing;
}
int32_t viewInitialize() {
    static const auto fn = routine<int32_t (*)()>("Qvi_ViewInitialize");
    return fn ? fn() : kEngineRoutineMissing;
}
int32_t viewWholePerspective(int32_t whole, float fieldOfView, float factor) {
    QV_LATE_CALL("Qvi_ViewWholePerspective", int32_t(*)(int32_t, float, float), whole, fieldOfView,
                 factor);
}
int32_t viewWholeOrthogonal(int32_t whole) {
    QV_LATE_CALL("Qvi_ViewWholeOrthogonal", int32_t(*)(int32_t), whole);
}
int32_t setPartsDispMode(int32_t mode) {
    QV_LATE_CALL("Qvi_SetPartsDispMode", int32_t(*)(int32_t), mode);
}
int32_t setForceModulation(int32_t on) {
    QV_LATE_CALL("Qvi_SetForceModulation", int32_t(*)(int32_t), on);
}
int32_t useDrawFactor(int32_t on) {
    QV_LATE_CALL("Qvi_UseDrawFactor", int32_t(*)(int32_t), on);
}
int32_t setForceTrueColor(int32_t on) {
    QV_LATE_CALL("Qvi_SetForceTrueColor", int32_t(*)(int32_t), on);
}
int32_t setZoomFactor(float x, float y) {
    // The routine takes pointers, which here point at this function's own parameters and so are
    // valid only during the call.
    QV_LATE_CALL("Qvi_SetZoomFactor", int32_t(*)(const float*, const float*), &x, &y);
}
int32_t turnLights(int32_t on) {
    QV_LATE_CALL("Qvi_TurnLights", int32_t(*)(int32_t), on);
}
int32_t setSearchPath(int32_t list, int32_t position, QvBasicString* folder) {
    // The position is narrowed to 16 bits on the way: 70000 would arrive as 4464.
    QV_LATE_CALL("Qvi_SetSearchPath", int32_t(*)(int32_t, int16_t, QvBasicString*), list,
                 int16_t(position), folder);
}
int32_t deleteSearchPath(int32_t list, int32_t position) {
    QV_LATE_CALL("Qvi_DeleteSearchPath", int32_t(*)(int32_t, int16_t), list, int16_t(position));
}
int32_t getBmpSize(QvBasicString* path, int32_t* width, int32_t* height, int32_t* bitCount,
                   int32_t* fileSize) {
    // When the routine is missing the output variables are not written, so a caller must test the
    // result before reading them.
    QV_LATE_CALL("Qvi_GetBmpSize",
                 int32_t(*)(QvBasicString*, int32_t*, int32_t*, int32_t*, int32_t*), path, width,
                 height, bitCount, fileSize);
}
int32_t loadFile(int32_t parts, QvBasicString* path, QvBasicString* comment, int32_t offset,
                 int32_t* flags) {
    QV_LATE_CALL("Qvi_LoadFile",
                 int32_t(*)(int32_t, QvBasicString*, QvBasicString*, int32_t, int32_t*), parts,
                 path, comment, offset, flags);
}
int32_t setHandleControlSW(int32_t move, int32_t rotate, int32_t size) {
    QV_LATE_CALL("Qvi_SetHandleControlSW", int32_t(*)(int32_t, int32_t, int32_t), move, rotate,
                 size);
}
int32_t getPartsHandleControlSW(int32_t parts, int32_t* move, int32_t* rotate, int32_t* size) {
    QV_LATE_CALL("Qvi_GetPartsHandleControlSW", int32_t(*)(int32_t, int32_t*, int32_t*, int32_t*),
                 parts, move, rotate, size);
}

#undef QV_LATE_CALL

} // namespace lateengine
