// A virtual joystick of SDL's while it lives: the given numbers of axes (all centred) and
// buttons, the way the joystick layer's tests, the walk tests and the joystick settings page
// drive the real SDL input.
#pragma once

#include <SDL.h>

#include <cmath>
#include <cstdint>

class VirtualStick {
public:
    VirtualStick(int axes, int buttons) : axes_(axes) {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
        if (index_ >= 0)
            joystick_ = SDL_JoystickOpen(index_);
        centre();
    }
    ~VirtualStick() { detach(); }
    VirtualStick(const VirtualStick&) = delete;
    VirtualStick& operator=(const VirtualStick&) = delete;

    bool ok() const { return joystick_ != nullptr; }
    int index() const { return index_; }
    void axis(int a, int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, a, value); }
    // A raw reading of 0 to 65535.
    void raw(int a, int32_t value) { axis(a, int16_t(value - 32768)); }
    // Travel from -1 to 1 of the x (right) and y (towards the user) axes.
    void stick(double x, double y) {
        axis(0, int16_t(std::lround(x * 32767)));
        axis(1, int16_t(std::lround(y * 32767)));
    }
    void centre() {
        if (joystick_)
            for (int a = 0; a < axes_; ++a)
                axis(a, 0);
    }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    // Unplugs it: the device goes away as a real one pulled out would.
    void detach() {
        if (joystick_)
            SDL_JoystickClose(joystick_);
        if (index_ >= 0)
            SDL_JoystickDetachVirtual(index_);
        joystick_ = nullptr;
        index_ = -1;
    }

private:
    int axes_ = 0;
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};
