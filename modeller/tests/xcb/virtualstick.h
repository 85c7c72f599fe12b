// A virtual joystick of SDL's in the first slot while it lives: three axes and the given number
// of buttons, the way the walk tests and the joystick settings page drive the real SDL input.
#pragma once

#include <SDL.h>

#include <cmath>
#include <cstdint>

class VirtualStick {
public:
    explicit VirtualStick(int buttons) {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, buttons, 0);
        if (index_ >= 0)
            joystick_ = SDL_JoystickOpen(index_);
        centre();
    }
    ~VirtualStick() { unplug(); }
    VirtualStick(const VirtualStick&) = delete;
    VirtualStick& operator=(const VirtualStick&) = delete;
    bool ok() const { return joystick_ != nullptr; }
    // A raw reading of 0 to 65535.
    void raw(int axis, int32_t value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, int16_t(value - 32768));
    }
    // Travel from -1 to 1 of the x (right) and y (towards the user) axes.
    void stick(double x, double y) {
        SDL_JoystickSetVirtualAxis(joystick_, 0, int16_t(std::lround(x * 32767)));
        SDL_JoystickSetVirtualAxis(joystick_, 1, int16_t(std::lround(y * 32767)));
    }
    void centre() {
        if (joystick_)
            for (int a = 0; a < 3; ++a)
                SDL_JoystickSetVirtualAxis(joystick_, a, 0);
    }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void unplug() {
        if (joystick_)
            SDL_JoystickClose(joystick_);
        if (index_ >= 0)
            SDL_JoystickDetachVirtual(index_);
        joystick_ = nullptr;
        index_ = -1;
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};
