// Lights: the scene's light sources in the light table. Light 0, the default light, exists from
// start-up; up to 16 lights are on at once, each holding one of the 16 drawing slots.
#pragma once

#include "table.h"

#include <cstdint>

class Qvc_Light {
public:
    Qvc_Light() { init(-1); }
    virtual ~Qvc_Light() = default;

    // The defaults: a white-grey sun from elevation 45 and azimuth -26, off, with no slot.
    void init(int32_t index);
    // At most 30 bytes.
    void setName(const char* text);

    int32_t index;
    char name[32];
    float colour[3];
    float ambient[3];
    float attenuation[3]; // constant, linear, quadratic
    float location[3];
    float direction[3]; // unit vector the light shines along
    float spotExponent;
    float spotAngle; // cut-off half-angle, degrees
    int32_t on;
    int32_t kind; // 0 sun, 1 local, 2 spot
    int32_t slot; // drawing slot 0-15, -1 none
};

constexpr uint16_t kLightTableStep = 2;
constexpr int32_t kLightSlotCount = 16;

class Qvc_LightIndex {
public:
    Qvc_LightIndex() : table_(kLightTableStep) {}

    // Empties the table, makes `capacity` empty entries and the default light 0 "デフォルト光源"
    // (off); 0, or -16 reported with everything freed again.
    int32_t init(uint16_t capacity);
    // Every light destroyed, the entries freed, capacity 0.
    void freeAll();
    // A default light in the first empty entry (the table grows by 2 when none is left); its
    // index, or -1 with -16 reported and the table as it was.
    int32_t newLight();

    uint16_t capacity() const { return table_.capacity(); }
    Qvc_Light* light(int32_t n) const { return table_.at(n); }
    int32_t slotLight(int32_t slot) const { return slots_[slot]; }
    uint16_t lightsOn() const { return lightsOn_; }
    int32_t currentLight() const { return currentLight_; }

private:
    Table<Qvc_Light> table_;
    int32_t slots_[kLightSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1};
    uint16_t lightsOn_ = 0;
    int32_t currentLight_ = -1;
};

Qvc_LightIndex& lightIndex();
