// The exported routines over the one library-wide state. Every routine returns at once except
// InitOne, SetTextureFiles, InitTwo, TraceStart and TraceAt; none takes a lock (one caller thread
// traces, or several through TraceAt on states of their own, while the others leave the scene
// alone). Tracing only reads the state, so the threads share it without one.
#include "lustrel.h"

#include "antialias.h"
#include "raystate.h"
#include "sceneread.h"
#include "tracer.h"

#include <cmath>
#include <new>

using namespace lustrel;

namespace {

RayState& state() {
    static RayState s;
    return s;
}

int32_t floorByte(float v) {
    const float x = std::floor(v * 255.0f);
    return truncToInt(x);
}

} // namespace

// A thread's own screen position; the rest of what a trace reads is the shared scene.
struct LustrelTraceState {
    float screenX = 0, screenY = 0;
};

extern "C" {

// Memory that runs out inside a routine is reported in the error word, never thrown across it.
LUSTREL_API int32_t InitOne(const char* path) {
    try {
        return initOne(state(), path);
    } catch (const std::bad_alloc&) {
        state().fail(LUSTREL_ERR_MEMORY);
        return LUSTREL_ERR_MEMORY;
    }
}

LUSTREL_API void InitTwo(void) {
    try {
        initTwo(state());
    } catch (const std::bad_alloc&) {
        state().grid.clear();
        state().fail(LUSTREL_ERR_MEMORY);
    }
}

LUSTREL_API int32_t GetErrorWord(void) {
    return state().errorWord;
}

LUSTREL_API int32_t GetCutLine(void) {
    return state().cutLine;
}

LUSTREL_API int32_t SetTextureFiles(const char* path) {
    try {
        return loadTextureFiles(state(), path);
    } catch (const std::bad_alloc&) {
        state().fail(LUSTREL_ERR_MEMORY);
        return LUSTREL_ERR_MEMORY;
    }
}

LUSTREL_API void TraceStart(float* point, float* colour) {
    if (!point || !colour)
        return;
    Tracer(state()).traceStart(point, colour);
    // The numbers of a damaged file (no attenuation, a light at the hit point) can give 0 / 0;
    // the caller limits colours to 0..1, which a NaN passes through into its picture.
    for (int i = 0; i < 3; ++i)
        if (std::isnan(colour[i]))
            colour[i] = 0;
}

LUSTREL_API LustrelTraceState* NewTraceState(void) {
    return new (std::nothrow) LustrelTraceState{};
}

LUSTREL_API void DeleteTraceState(LustrelTraceState* ts) {
    delete ts;
}

LUSTREL_API void TraceAt(LustrelTraceState* ts, float screenX, float screenY, float* point,
                         float* colour) {
    if (!ts || !point || !colour)
        return;
    ts->screenX = screenX;
    ts->screenY = screenY;
    Tracer(state(), ts->screenX, ts->screenY).traceStart(point, colour);
}

LUSTREL_API void SetScreenPosX(float x) {
    state().screenX = x;
}
LUSTREL_API void SetScreenPosY(float y) {
    state().screenY = y;
}
LUSTREL_API void FormatAll(void) {
    formatAll(state());
}
LUSTREL_API void FreeObjects(void) {
    freeObjects(state());
}

LUSTREL_API int32_t GetViewCnt(void) {
    return int32_t(state().views.size());
}

LUSTREL_API ViewPos* GetPVP(void) {
    return state().views.empty() ? nullptr : state().views.data();
}

LUSTREL_API TextureFile* GetPTF(void) {
    return state().textureFiles.empty() ? nullptr : state().textureFiles.data();
}

LUSTREL_API int32_t GetNumTexture(void) {
    return state().textureCount;
}

LUSTREL_API void SetViewNo(int32_t view) {
    state().viewNo = view;
}
LUSTREL_API int32_t GetViewNo(void) {
    return state().viewNo;
}

LUSTREL_API void SetEye(float x, float y, float z) {
    state().eye = {x, y, z};
}
LUSTREL_API Vecf GetEye(void) {
    return {state().eye.x, state().eye.y, state().eye.z};
}

LUSTREL_API void SetViewDir(float x, float y, float z) {
    state().viewDir = {x, y, z};
}
LUSTREL_API Vecf GetViewDir(void) {
    return {state().viewDir.x, state().viewDir.y, state().viewDir.z};
}

LUSTREL_API void SetNear(float near) {
    state().nearDistance = near;
}
LUSTREL_API float GetNear(void) {
    return state().nearDistance;
}
LUSTREL_API void SetFovy(float fovy) {
    state().fovy = fovy;
}
LUSTREL_API float GetFovy(void) {
    return state().fovy;
}

LUSTREL_API void SetImgSize(int32_t width, int32_t height) {
    state().imageWidth = width;
    state().imageHeight = height;
}
LUSTREL_API int32_t GetImgSizeX(void) {
    return state().imageWidth;
}
LUSTREL_API int32_t GetImgSizeY(void) {
    return state().imageHeight;
}

LUSTREL_API void SetBgType(char type) {
    state().bgType = type;
}
LUSTREL_API char GetBgType(void) {
    return state().bgType;
}

LUSTREL_API void SetBg(int32_t r, int32_t g, int32_t b) {
    state().background = {float(r) * 0.003921569f, float(g) * 0.003921569f,
                          float(b) * 0.003921569f};
}

LUSTREL_API Vec GetBg(void) {
    const V3 c = state().background;
    return {floorByte(c.x), floorByte(c.y), floorByte(c.z)};
}

LUSTREL_API void SetBkImgFile(const char* path) {
    RayState& s = state();
    try {
        if (path && *path)
            s.backgroundPath = std::string(path);
        else
            s.backgroundPath.reset();
    } catch (const std::bad_alloc&) {
        s.backgroundPath.reset();
    }
}

LUSTREL_API const char* GetBkImgFile(void) {
    const RayState& s = state();
    return s.backgroundPath ? s.backgroundPath->c_str() : nullptr;
}

LUSTREL_API void SetAntiType(int32_t type) {
    RayState& s = state();
    s.antiType = type;
    if (!antiLevelAllowed(type, s.antiLevel))
        s.antiLevel = 1;
}
LUSTREL_API int32_t GetAntiType(void) {
    return state().antiType;
}

LUSTREL_API void SetAntiLevel(int32_t level) {
    RayState& s = state();
    if (!antiLevelAllowed(s.antiType, level)) {
        reportAntiLevel(s.antiType);
        return;
    }
    s.antiLevel = level;
}
LUSTREL_API int32_t GetAntiLevel(void) {
    return state().antiLevel;
}

LUSTREL_API int32_t GetNumAnti(void) {
    return state().anti.count;
}

LUSTREL_API AntiStr GetAntiXY(void) {
    AntiStr out{};
    for (int k = 0; k < 64; ++k)
        out.pair[k] = {state().anti.x[k], state().anti.y[k]};
    return out;
}

LUSTREL_API AntiStr GetAntiFact(void) {
    AntiStr out{};
    for (int k = 0; k < 64; ++k)
        out.pair[k] = {state().anti.weight[k], 0.0f};
    return out;
}

LUSTREL_API void SetRayCast(int32_t depth) {
    state().rayCast = depth;
}
LUSTREL_API int32_t GetRayCast(void) {
    return state().rayCast;
}
LUSTREL_API void SetMinGain(float gain) {
    state().minGain = gain;
}
LUSTREL_API float GetMinGain(void) {
    return state().minGain;
}

LUSTREL_API void SetDivVoxel(int32_t x, int32_t y, int32_t z) {
    state().divX = x;
    state().divY = y;
    state().divZ = z;
}
LUSTREL_API Vec GetDivVoxel(void) {
    return {state().divX, state().divY, state().divZ};
}

} // extern "C"
