// The 2600 family: a model's key-frame action, its sounds and the engine's clock and display
// time.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "model/action.h"
#include "model/clock.h"
#include "model/engine.h"
#include "model/model.h"

#include "base/mathutil.h"
#include "sound/sound.h"

#include <cstring>

namespace {

// Carries outside calls to a model's key-frame action, to the sound player and to the engine's
// clock and display time. Action routines first turn the model number into its action with
// findAction and hand any code it gives to setEngineError. Placements travel as one Qvc_Offset,
// built from the caller's three vectors by offsetOf and taken apart again by giveOffset. A routine
// that succeeds ends in done(), which clears the last error and returns the result. The clock and
// display time routines take no model and work on engine-wide time.
constexpr int32_t kErrNoAction = -2600;

// The action of a valid model, or null with the code to report: -2 for the model, -2600 when it
// has no action.
Qvc_Action* findAction(int32_t model, int32_t& error) {
    Qvc_Model* record = getModel(model);
    if (!record) {
        error = kErrBadIndex;
        return nullptr;
    }
    // error is 0 exactly when an action is returned, so callers test the pointer and read the code
    // on null.
    error = record->action ? 0 : kErrNoAction;
    return record->action;
}

// A null vector leaves its part as a new Qvc_Offset has it; the key's present values are not read.
// A caller who wants to change the location alone has to pass the other two as well.
Qvc_Offset offsetOf(const Vector3* location, const Vector3* rotation, const Vector3* size) {
    Qvc_Offset placement;
    if (location)
        placement.location = *location;
    if (rotation)
        placement.rotation = *rotation;
    if (size)
        placement.size = *size;
    return placement;
}

void giveOffset(const Qvc_Offset& placement, Vector3* location, Vector3* rotation, Vector3* size) {
    if (location)
        *location = placement.location;
    if (rotation)
        *rotation = placement.rotation;
    if (size)
        *size = placement.size;
}

// Shared by both exported forms, which differ in how the file name arrives.
int32_t setSoundOf(int32_t model, int32_t slot, int32_t on, const char* file) {
    int32_t error = 0;
    Qvc_Action* action = findAction(model, error);
    if (!action)
        return setEngineError(error);
    if (slot < 0 || slot >= kActionSoundSlots)
        return setEngineError(kErrBadIndex);
    // The switch is stored before the sound is set, so it keeps its new value even when setSound
    // returns a negative code.
    action->setSlotSwitch(slot, on);
    // A null and an empty name both reach setSound as null.
    const int32_t result = action->setSound(slot, file && *file ? file : nullptr);
    if (result < 0)
        return result;
    return done(0);
}

} // namespace

extern "C" {

QV_API int32_t Qvi_SetActionNum(int32_t model, int32_t count) try {
    int32_t error = 0;
    Qvc_Action* action = findAction(model, error);
    if (!action)
        return setEngineError(error);
    // The count is cut to 16 bits: 65537 is passed on as 1.
    const int32_t result = action->setKeyCount(uint16_t(count));
    return result < 0 ? result : done(0);
} QV_GUARD

QV_API int32_t Qvi_GetActionNum(int32_t model) try {
    int32_t error = 0;
    Qvc_Action* action = findAction(model, error);
    if (!action)
        return setEngineError(error);
    return done(action->keyCount());
} QV_GUARD

QV_API int32_t Qvi_SetActionOffset(int32_t model, int32_t key, float* time, Vector3* location,
                                   Vector3* rotation, Vector3* size) try {
    int32_t error = 0;
    Qvc_Action* action = findAction(model, error);
    if (!action)
        return setEngineError(error);
    // A null time means 0, and the key number is cut to 16 bits like the count.
    action->setKey(uint16_t(key), time ? *time : 0.0f, offsetOf(location, rotation, size));
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_GetActionOffset(int32_t model, int32_t key, float* time, Vector3* location,
                                   Vector3* rotation, Vector3* size) try {
    int32_t error = 0;
    Qvc_Action* action = findAction(model, error);
    if (!action)
        return setEngineError(error);
    // The key is read into locals because each out argument may be null.
    float at = 0.0f;
    Qvc_Offset placement;
    action->getKey(uint16_t(key), at, placement);
    if (time)
        *time = at;
    giveOffset(placement, location, rotation, size);
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_SetActionType(int32_t model, int32_t type, int32_t repeat) try {
    int32_t error = 0;
    Qvc_Action* action = findAction(model, error);
    if (!action)
        return setEngineError(error);
    action->setType(type);
    action->setRepeat(uint16_t(repeat));
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_GetActionType(int32_t model, int32_t* type, int16_t* repeat) try {
    int32_t error = 0;
    Qvc_Action* action = findAction(model, error);
    if (!action)
        return setEngineError(error);
    if (type)
        *type = action->type();
    // The count is set as unsigned 16 bits but handed out signed: a repeat() of 40000 arrives as
    // -25536.
    if (repeat)
        *repeat = int16_t(action->repeat());
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_SetSoundSwitch(int32_t model, int32_t flag) try {
    int32_t error = 0;
    Qvc_Action* action = findAction(model, error);
    if (!action)
        return setEngineError(error);
    action->setSoundSwitch(flag);
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_GetSoundSwitch(int32_t model) try {
    int32_t error = 0;
    Qvc_Action* action = findAction(model, error);
    if (!action)
        return setEngineError(error);
    return done(action->soundSwitch());
} QV_GUARD

QV_API int32_t Qvi_SetSound(int32_t model, int32_t slot, int32_t on, QvBasicString* file) try {
    return setSoundOf(model, slot, on, basicText(file));
} QV_GUARD

QV_API int32_t Qvi_SetSoundForC(int32_t model, int32_t slot, int32_t on, const char* file) try {
    return setSoundOf(model, slot, on, file);
} QV_GUARD

QV_API int32_t Qvi_GetSound(int32_t model, int32_t slot, int32_t* on, QvBasicString* file) try {
    int32_t error = 0;
    Qvc_Action* action = findAction(model, error);
    if (!action)
        return setEngineError(error);
    if (slot < 0 || slot >= kActionSoundSlots)
        return setEngineError(kErrBadIndex);
    if (on)
        *on = action->slotSwitch(slot);
    // A null file skips the name. When the string cannot be set, the code is returned without
    // done(), and the switch has already been handed out.
    if (file && !setBasicString(file, action->soundFile(slot)))
        return kErrMemory;
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_PlaySound(QvBasicString* file, int32_t flag) try {
    // A sound that did not play gives 1, not a negative code, and the last error is cleared all
    // the same.
    const bool played = qvsound::playWave(basicText(file), flag != 0);
    return done(played ? 0 : 1);
} QV_GUARD

QV_API int32_t Qvi_GetCurrentTime(double* time) try {
    if (time)
        *time = getClockSeconds();
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_SetCurrentTime(void) try {
    // Takes no value: the display time is set from the clock, whereas Qvi_SetDisplayTime takes the
    // caller's.
    setDisplayTimeToClock();
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_GetDisplayTime(double* time) try {
    if (time)
        *time = displayTime();
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_SetDisplayTime(double* time) try {
    // A null pointer leaves the display time as it is and still counts as success.
    if (time)
        setDisplayTime(*time);
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_GetActionOffsetByTime(int32_t model, double time, Vector3* location,
                                         Vector3* rotation, Vector3* size) try {
    int32_t error = 0;
    Qvc_Action* action = findAction(model, error);
    if (!action)
        return setEngineError(error);
    Qvc_Offset placement;
    // The time is narrowed from double to float, which gets coarser as it grows: near 100000
    // neighbouring floats lie 1/128 apart.
    action->interpolate(static_cast<float>(time), placement);
    giveOffset(placement, location, rotation, size);
    return done(0);
} QV_GUARD

} // extern "C"
