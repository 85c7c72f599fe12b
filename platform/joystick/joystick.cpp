// The joystick layer over SDL2 (joystick.h). The subsystem starts on the first query and stays
// up; each slot keeps the device it opened until that device goes away.
#include "joystick/joystick.h"

#include <SDL.h>

#include <algorithm>

namespace qvjoy {
namespace {

// Not owned: the table must stay valid until another one or null is set. While it is set, the
// three queries neither start nor touch SDL.
const Backend* replacement = nullptr;
bool started = false;
// Remembers a failed start, so that later queries answer at once instead of trying SDL again each
// time.
bool failed = false;
// Indexed by slot. A non-null entry is a handle this layer opened and has to close.
SDL_Joystick* opened[kSlotCount] = {};

bool ensureStarted() {
    if (started)
        return true;
    if (failed)
        return false;
    // The engine is a library: SDL must leave the host's signals alone.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Keeps sticks readable while no SDL window has the focus. Both hints are set before the
    // subsystem starts.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        failed = true;
        return false;
    }
    started = true;
    return true;
}

// The device of the slot, opened (or reopened when another device took its place); null when
// the slot holds none.
SDL_Joystick* deviceOf(uint32_t slot) {
    // Refreshes the device list and the readings, so it comes before the count and before any axis
    // or button is read.
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    SDL_Joystick*& joystick = opened[slot];
    if (int(slot) >= count) {
        if (joystick) {
            SDL_JoystickClose(joystick);
            joystick = nullptr;
        }
        return nullptr;
    }
    // Device indices move when a stick is pulled out, instance ids do not. With sticks in slots 0
    // and 1, losing the first makes the second device 0: slot 0 closes its old handle and opens
    // the remaining stick, and slot 1 is emptied at its next query.
    const SDL_JoystickID wanted = SDL_JoystickGetDeviceInstanceID(int(slot));
    if (joystick &&
        (!SDL_JoystickGetAttached(joystick) || SDL_JoystickInstanceID(joystick) != wanted)) {
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    if (!joystick)
        joystick = SDL_JoystickOpen(int(slot));
    return joystick;
}

// An axis the device lacks reads 0, the low end and not the centre. The value is widened before
// the addition, since 32767 + 32768 = 65535 does not fit in 16 signed bits.
uint32_t axisValue(SDL_Joystick* joystick, int axis) {
    if (axis >= SDL_JoystickNumAxes(joystick))
        return 0;
    return uint32_t(int32_t(SDL_JoystickGetAxis(joystick, axis)) + 32768);
}

uint32_t sdlDeviceCount() {
    // Counts the slots offered, not the sticks connected: 16 even with nothing plugged in.
    return ensureStarted() ? kSlotCount : 0;
}

uint32_t sdlGetPos(uint32_t slot, JoyInfo& out) {
    if (!ensureStarted())
        return kNoDriver;
    if (slot >= kSlotCount)
        return kBadParameter;
    SDL_Joystick* joystick = deviceOf(slot);
    if (!joystick)
        return kUnplugged;
    out.x = axisValue(joystick, 0);
    out.y = axisValue(joystick, 1);
    out.z = axisValue(joystick, 2);
    out.buttons = 0;
    // The mask has 32 bits; further buttons are left out, as a shift by 32 or more is undefined.
    const int buttons = std::min(SDL_JoystickNumButtons(joystick), 32);
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(joystick, b))
            out.buttons |= 1u << b;
    return kNoError;
}

uint32_t sdlGetDevCaps(uint32_t slot, JoyCaps& out) {
    if (!ensureStarted())
        return kNoDriver;
    if (slot >= kSlotCount)
        return kBadParameter;
    SDL_Joystick* joystick = deviceOf(slot);
    // The same empty slot that sdlGetPos calls unplugged is a bad parameter here.
    if (!joystick)
        return kBadParameter;
    const int axes = SDL_JoystickNumAxes(joystick);
    // Clears what the caller had in it, which also sets the minimum of each axis to 0.
    out = JoyCaps{};
    out.axes = uint16_t(std::clamp(axes, 0, 0xFFFF));
    out.xMax = axes > 0 ? 65535u : 0u;
    out.yMax = axes > 1 ? 65535u : 0u;
    out.zMax = axes > 2 ? 65535u : 0u;
    out.buttons = uint16_t(std::clamp(SDL_JoystickNumButtons(joystick), 0, 32));
    return kNoError;
}

} // namespace

uint32_t deviceCount() {
    return replacement ? replacement->deviceCount() : sdlDeviceCount();
}

uint32_t getPos(uint32_t slot, JoyInfo& out) {
    return replacement ? replacement->getPos(slot, out) : sdlGetPos(slot, out);
}

uint32_t getDevCaps(uint32_t slot, JoyCaps& out) {
    return replacement ? replacement->getDevCaps(slot, out) : sdlGetDevCaps(slot, out);
}

void shutdown() {
    if (!started)
        return;
    // Devices are closed while the subsystem is still up, and the entries are cleared so that a
    // later start does not meet stale handles.
    for (SDL_Joystick*& joystick : opened) {
        if (joystick)
            SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    started = false;
    failed = false;
}

void setBackend(const Backend* backend) {
    replacement = backend;
}

} // namespace qvjoy
