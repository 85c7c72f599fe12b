// The joystick layer: device slots, positions and capabilities in the form the engine reads
// them, over SDL2's joystick subsystem. Axes read 0 to 65535 (SDL's -32768 to 32767 moved up by
// 32768), buttons as bits (bit n: button n held). Answers are the classic multimedia codes, so
// that the engine tells "no driver" and "bad parameter" apart from a stick that answers.
#pragma once

#include <cstdint>

namespace qvjoy {

constexpr uint32_t kNoError = 0;
constexpr uint32_t kNoDriver = 6;       // the joystick subsystem cannot start
constexpr uint32_t kBadParameter = 165; // a slot outside the driver's slots, or no device in it
constexpr uint32_t kUnplugged = 167;    // a slot whose device is not connected
// The slots a driver offers, as many as the classic driver had.
constexpr uint32_t kSlotCount = 16;

struct JoyInfo {
    uint32_t x = 0, y = 0, z = 0;
    uint32_t buttons = 0;
};

struct JoyCaps {
    uint32_t xMin = 0, xMax = 0;
    uint32_t yMin = 0, yMax = 0;
    uint32_t zMin = 0, zMax = 0;
    uint16_t buttons = 0;
    uint16_t axes = 0;
};

// The number of slots the driver offers; 0 without a driver.
uint32_t deviceCount();
// The position of the device in the slot (slot n is SDL's device n).
uint32_t getPos(uint32_t slot, JoyInfo& out);
uint32_t getDevCaps(uint32_t slot, JoyCaps& out);
// Closes every opened device and stops the subsystem; the next query starts it again.
void shutdown();

// A replacement for the three queries (tests give the engine answers no device can give on
// demand); null puts SDL back.
struct Backend {
    uint32_t (*deviceCount)();
    uint32_t (*getPos)(uint32_t slot, JoyInfo& out);
    uint32_t (*getDevCaps)(uint32_t slot, JoyCaps& out);
};
void setBackend(const Backend* backend);

} // namespace qvjoy
