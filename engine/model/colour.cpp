#include "colour.h"

#include "engine.h"
#include "text/cp932.h"

#include <string>

namespace {

int32_t gCurrentColor = 0;

void setRgb(float* rgb, float r, float g, float b) {
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

} // namespace

void Qvc_Color::reset(int32_t ownIndex) {
    index = ownIndex;
    copyText(name, "color", sizeof name);
    setRgb(ambient, 0.5f, 0.5f, 0.5f);
    setRgb(object, 0.8f, 0.8f, 0.8f);
    setRgb(specular, 0.5f, 0.5f, 0.5f);
    setRgb(emission, 0.0f, 0.0f, 0.0f);
    opacity = 1.0f;
    refractiveIndex = 1.5f;
    reflectance = 0.0f;
    highlight = 0.5f;
    type = 0;
    materialSlot = -1;
}

void Qvc_Color::setName(const char* text) {
    copyText(name, text, sizeof name);
}

ColorTable& colorTable() {
    static ColorTable table(kColorTableStep);
    return table;
}

int32_t currentColorIndex() {
    return gCurrentColor;
}
void setCurrentColorIndex(int32_t index) {
    gCurrentColor = index;
}

bool initColorTable(uint16_t n) {
    clearColorTable();
    if (!colorTable().allocate(n))
        return false;
    const int32_t first = newColor();
    if (first < 0)
        return false;
    static const std::string name = qvtext::sj("デフォルト色");
    colorTable().at(first)->setName(name.c_str());
    gCurrentColor = first;
    return true;
}

void clearColorTable() {
    colorTable().free();
}

int32_t newColor() {
    const int32_t n = colorTable().create(kColorTableStep);
    if (n >= 0)
        colorTable().at(n)->index = n;
    return n;
}
