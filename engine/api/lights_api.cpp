// The light routines of the interface (family 1900): the light editor's way to the light table.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/light.h"

#include "base/glbackend.h"
#include "base/mathutil.h"

#include "vendra.h"

#include <cmath>

namespace {

// Does not report: the callers test for null and set kErrBadIndex themselves, so that each can
// order its checks as it needs.
Qvc_Light* lightOrNull(int32_t n) {
    return lightIndex().light(n);
}

// The first used entry from n upward, -1 when there is none.
int32_t usedFrom(int32_t n) {
    Qvc_LightIndex& table = lightIndex();
    // A negative n starts the scan at 0. An n at or past the capacity runs no step and gives -1,
    // which is how the iteration ends after the last entry.
    for (int32_t k = n < 0 ? 0 : n; k < table.capacity(); ++k)
        if (table.holds(k))
            return k;
    return -1;
}

// Shared end of Qvi_GetTopLightIndex and Qvi_GetNextLightIndex. The iteration has no cursor of its
// own: the current light serves as one, so the found entry is made current. With lights 0 and 3 in
// use, the top call gives 0, the next 3 and the one after -1; that last call leaves light 3
// current, so asking again gives -1 again.
int32_t answerIteration(int32_t n, QvBasicString* name) {
    if (n < 0)
        return done(-1);
    lightIndex().setCurrentLight(n);
    // The name may be left out. The record is used without a null test because n comes from
    // usedFrom, which returns only entries the table holds. If the name cannot be stored, the
    // light is current already and the next step goes on behind it.
    if (name && !setBasicString(name, lightOrNull(n)->name))
        return kErrMemory; // reported by setBasicString
    return done(n);
}

} // namespace

extern "C" {

QV_API int32_t Qvi_GetMaxLightNum(void) try { return done(lightIndex().capacity()); } QV_GUARD

QV_API int32_t Qvi_GetTopLightIndex(QvBasicString* name) try {
    // answerIteration leaves the current light alone when the table has no entry, so this line
    // settles what is current in that case.
    lightIndex().setCurrentLight(0);
    return answerIteration(usedFrom(0), name);
} QV_GUARD

QV_API int32_t Qvi_GetNextLightIndex(QvBasicString* name) try {
    // Qvi_SetCurrentLight between two steps moves the iteration as well. A current light of -1
    // makes the scan start at entry 0.
    const int32_t current = lightIndex().currentLight();
    return answerIteration(usedFrom(current + 1), name);
} QV_GUARD

QV_API int32_t Qvi_CreateLight(void) try {
    const int32_t n = lightIndex().newLight();
    if (n < 0)
        return setEngineError(kErrTableFull);
    return done(n);
} QV_GUARD

QV_API int32_t Qvi_SetLight(int32_t n, LightRecord* record, QvBasicString* name) try {
    Qvc_Light* light = lightOrNull(n);
    if (!light)
        return setEngineError(kErrBadIndex);
    if (!record)
        return setEngineError(kErrBadSubIndex);
    const Vector3 direction = directionFromAngles(record->elevation, record->azimuth);
    const Vector3 ambient = ambientFromColor(record->colour[0], record->colour[1],
                                             record->colour[2], record->ambientShare);
    // The record is output as well as input: the caller gives angles and an ambient share, and
    // gets back the direction and ambient vectors derived from them. What these two fields held
    // before is overwritten, not used.
    record->direction[0] = direction.x;
    record->direction[1] = direction.y;
    record->direction[2] = direction.z;
    record->ambient[0] = ambient.x;
    record->ambient[1] = ambient.y;
    record->ambient[2] = ambient.z;
    light->set(record->colour[0], record->colour[1], record->colour[2], ambient.x, ambient.y,
               ambient.z, direction.x, direction.y, direction.z, record->location[0],
               record->location[1], record->location[2], record->spotExponent, record->spotAngle,
               record->attenuation[0], record->attenuation[1], record->attenuation[2], record->kind,
               basicText(name));
    // Called after light->set, so that the update works from the new values.
    updateLight(n);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetLight(int32_t n, LightRecord* record, QvBasicString* name) try {
    const Qvc_Light* light = lightOrNull(n);
    if (!light)
        return setEngineError(kErrBadIndex);
    if (!record)
        return setEngineError(kErrBadSubIndex);
    for (int k = 0; k < 3; ++k) {
        record->colour[k] = light->colour[k];
        record->ambient[k] = light->ambient[k];
        record->direction[k] = light->direction[k];
        record->location[k] = light->location[k];
        record->attenuation[k] = light->attenuation[k];
    }
    // The share and the two angles are not copied from stored fields but worked out again from the
    // stored vectors. The share is the largest ambient component: 0.1, 0.3, 0.2 gives 0.3.
    record->ambientShare = maxComponent(light->ambient[0], light->ambient[1], light->ambient[2]);
    anglesFromDirection(Vector3{light->direction[0], light->direction[1], light->direction[2]},
                        record->elevation, record->azimuth);
    record->spotExponent = light->spotExponent;
    record->spotAngle = light->spotAngle;
    record->kind = light->kind;
    // The record is complete by now, so a name that cannot be stored costs the caller only the
    // name.
    if (name && !setBasicString(name, light->name))
        return kErrMemory;
    return done();
} QV_GUARD

// The default light is refused: part files, sub-part render files and the lighting of a
// sub-parts rely on it.
QV_API int32_t Qvi_DelLight(int32_t n) try {
    if (n == 0 || !lightOrNull(n))
        return setEngineError(kErrBadIndex);
    // Switched off while the entry still exists, then deleted.
    lightIndex().offLight(n);
    lightIndex().deleteLight(n);
    return done();
} QV_GUARD

QV_API int32_t Qvi_MoveLight(int32_t view, int32_t n, const Vector3* point,
                             const Vector3* previous) try {
    // The view is checked before the light and the light before the points, so the code returned
    // names the first of them that fails.
    if (view < 0 || view > 3)
        return setEngineError(kErrViewNumber);
    Qvc_Light* light = lightOrNull(n);
    if (!light)
        return setEngineError(kErrBadIndex);
    if (!point || !previous)
        return setEngineError(kErrBadSubIndex);
    moveLight(view, *light, *point, *previous);
    return done();
} QV_GUARD

QV_API int32_t Qvi_OnLight(int32_t n) try {
    if (!lightOrNull(n))
        return setEngineError(kErrBadIndex);
    // The switch is thrown first and the light updated after it, the order Qvi_SetLight keeps too.
    // The answer of onLight is held over the update and returned.
    const int32_t on = lightIndex().onLight(n);
    updateLight(n);
    return done(on);
} QV_GUARD

QV_API int32_t Qvi_OffLight(int32_t n) try {
    if (!lightOrNull(n))
        return setEngineError(kErrBadIndex);
    lightIndex().offLight(n);
    return done();
} QV_GUARD

QV_API int32_t Qvi_OffAllLights(void) try {
    // Runs over the whole capacity without asking whether an entry is used. The table is switched
    // off in every case; the light slots below are disabled only when view 3 is the current view
    // and could be made current.
    Qvc_LightIndex& table = lightIndex();
    for (int32_t n = 0; n < table.capacity(); ++n)
        table.offLight(n);
    if (drawInfo().currentView == 3 && makeView3Current())
        for (int32_t slot = 0; slot < kLightSlotCount; ++slot)
            disableLight(slot);
    return done();
} QV_GUARD

QV_API int32_t Qvi_TurnLights(int32_t flag) try {
    lightIndex().applyLights(flag);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetLightSwitch(int32_t n) try {
    const Qvc_Light* light = lightOrNull(n);
    if (!light)
        return setEngineError(kErrBadIndex);
    // Only a stored 1 counts as on; any other value is answered as 0.
    return done(light->on == 1 ? 1 : 0);
} QV_GUARD

QV_API int32_t Qvi_DrawCurrentLight(void) try {
    lightIndex().drawCurrentLight();
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetCurrentLight(int32_t n) try {
    // Only the range is tested, not whether the entry holds a light. -1 is let through as well,
    // and makes Qvi_GetNextLightIndex begin at entry 0.
    if (n < -1 || n >= lightIndex().capacity())
        return setEngineError(kErrBadIndex);
    lightIndex().setCurrentLight(n);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetCurrentLight(void) try { return done(lightIndex().currentLight()); } QV_GUARD

QV_API int32_t Qvi_GetLightView(int32_t n, Vector3* eye, Vector3* direction, float* fieldOfView,
                                float* bank, float* distance) try {
    const Qvc_Light* light = lightOrNull(n);
    if (!light)
        return setEngineError(kErrBadIndex);
    if (!eye || !direction || !fieldOfView || !bank || !distance)
        return setEngineError(kErrBadSubIndex);
    const Vector3 d{light->direction[0], light->direction[1], light->direction[2]};
    const Vector3 l{light->location[0], light->location[1], light->location[2]};
    // The eye point depends on the kind. A sun is viewed without its location: the eye goes three
    // lengths back against the direction, so a direction of (0, 0, -1) gives the eye (0, 0, 3) and
    // a distance of 3.
    switch (light->kind) {
    case kLightKindSun:
        *eye = scaleVector(d, -3.0f);
        *direction = d;
        break;
    // The direction is the negated location and is not brought to length 1: a light at (0, 4, 0)
    // gives the direction (0, -4, 0) and the distance 4.
    case kLightKindLocal:
        *eye = l;
        *direction = scaleVector(l, -1.0f); // towards the origin
        break;
    default:
        *eye = l;
        *direction = d;
        break;
    }
    *fieldOfView = 60.0f;
    *bank = 0.0f;
    *distance = vectorLength(*eye);
    return done();
} QV_GUARD

} // extern "C"
