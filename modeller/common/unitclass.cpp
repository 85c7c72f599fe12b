/*
 * Lengths are converted through a common base: centimetres for the scene's units, inches for the
 * print units. A UnitClass keeps the value as it was given and converts at each read, so repeated
 * reads add no rounding; only setPPI rewrites a stored pixel value.
 */
#include "unitclass.h"

#include "vendra.h"

#include <cmath>

namespace {

// Centimetres per unit of the scene's length units, as the engine's own table has them.
constexpr double kCentimetresPerUnit[kLengthUnitCount] = {0.1, 1, 100, 2.54};
const char* const kUnitLabels[kLengthUnitCount] = {"mm", "cm", "m", "inch"};

// Keeps the table reads in bounds: -1 or 4 becomes 0, mm.
int32_t knownUnit(int32_t unit) {
    return unit >= 0 && unit < kLengthUnitCount ? unit : 0;
}

// Length of one unit in inches, for the four physical units.
double inchesPer(int16_t unit) {
    switch (unit) {
    case UnitClass::Cm:
        return 1.0 / 2.54;
    case UnitClass::Mm:
        return 1.0 / 25.4;
    case UnitClass::Inch:
        return 1.0;
    case UnitClass::Point:
        return 1.0 / 72.0;
    default:
        // A pixel has no fixed size, so inUnit handles it through ppi_.
        return 0.0;
    }
}

} // namespace

double centimetresPerUnit(int32_t unit) {
    return kCentimetresPerUnit[knownUnit(unit)];
}

double metresPerUnit(int32_t unit) {
    return centimetresPerUnit(unit) / 100;
}

double millimetresPerUnit(int32_t unit) {
    return centimetresPerUnit(unit) * 10;
}

double unitRatio(int32_t from, int32_t to) {
    // From inch (3) to mm (0): 2.54 / 0.1 = 25.4.
    return centimetresPerUnit(from) / centimetresPerUnit(to);
}

const char* unitLabel(int32_t unit) {
    return kUnitLabels[knownUnit(unit)];
}

double currentUnitFactor() {
    int32_t unit = 0;
    Qvi_GetUnit(&unit);
    return metresPerUnit(unit);
}

void UnitClass::store(float value, PrintUnit unit) {
    value_ = value;
    unit_ = unit;
}

float UnitClass::inUnit(PrintUnit unit) {
    if (unit_ < 0)
        return 0;
    if (unit == unit_)
        return value_;
    if (unit == Pixel)
        return float(value_ * inchesPer(unit_) * ppi_);
    // 0 for a value in pixels, which the branch below replaces. With no PPI set, 144 pixels become
    // 144 / 72 = 2 inches, and the 72 stays stored for later calls.
    double inches = value_ * inchesPer(unit_);
    if (unit_ == Pixel) {
        if (ppi_ == 0)
            ppi_ = 72;
        inches = double(value_) / ppi_;
    }
    return float(inches / inchesPer(unit));
}

void UnitClass::setPPI(int16_t ppi) {
    // The first resolution leaves a pixel value as it is; later ones rescale it: 100 pixels at 72
    // become 200 at 144.
    if (ppi_ == 0)
        ppi_ = ppi;
    if (unit_ == Pixel && ppi != ppi_ && ppi_ != 0)
        value_ = float(std::nearbyint(double(value_) / ppi_ * ppi));
    ppi_ = ppi;
}

void UnitClass::SetValue(int16_t index, float value) {
    if (index >= Cm && index <= Pixel)
        store(value, PrintUnit(index));
}

float UnitClass::GetValue(int16_t index) {
    if (index < Cm || index > Pixel)
        return 0;
    return inUnit(PrintUnit(index));
}

QString UnitClass::unitName() const {
    static const char* const names[] = {"cm", "mm", "inch", "point", "pixel"};
    // The names stand in the order of PrintUnit, since unit_ is the index.
    return unit_ < 0 ? QString() : QString::fromLatin1(names[unit_]);
}
