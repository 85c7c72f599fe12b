#include "light.h"

#include "engine.h"
#include "text/cp932.h"

#include <string>

namespace {

void set3(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

} // namespace

void Qvc_Light::init(int32_t ownIndex) {
    index = ownIndex;
    copyText(name, "Light", 31);
    set3(colour, 0.8f, 0.8f, 0.8f);
    set3(ambient, 0.8f, 0.8f, 0.8f);
    set3(attenuation, 1.0f, 0.0f, 0.0f);
    // The default direction d = (-0.6355, 0.3100, -0.7071); the light stands at (-d.x, d.y, -d.z).
    set3(direction, -0.6355f, 0.3100f, -0.7071f);
    set3(location, 0.6355f, 0.3100f, 0.7071f);
    spotExponent = 5.0f;
    spotAngle = 30.0f;
    on = 0;
    kind = 0;
    slot = -1;
}

void Qvc_Light::setName(const char* text) {
    copyText(name, text, 31);
}

Qvc_LightIndex& lightIndex() {
    static Qvc_LightIndex index;
    return index;
}

int32_t Qvc_LightIndex::init(uint16_t capacity) {
    freeAll();
    if (!table_.allocate(capacity)) {
        freeAll();
        return setEngineError(kErrMemory);
    }
    if (newLight() != 0) { // reported by the creation
        freeAll();
        return kErrMemory;
    }
    static const std::string name = qvtext::sj("デフォルト光源");
    table_.at(0)->setName(name.c_str());
    return 0;
}

void Qvc_LightIndex::freeAll() {
    table_.free();
    for (int32_t& s : slots_)
        s = -1;
    lightsOn_ = 0;
    currentLight_ = -1;
}

int32_t Qvc_LightIndex::newLight() {
    const int32_t n = table_.create(kLightTableStep);
    if (n >= 0)
        table_.at(n)->init(n);
    return n;
}
