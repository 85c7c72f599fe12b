// The units of lengths, in two numberings that must not be mixed: the scene's length units as
// the engine numbers them, and `UnitClass`, a length of the print settings in units of its own.
#pragma once

#include <QString>
#include <cstdint>

// ---- The scene's length units ------------------------------------------------------------------
// Numbered as the engine numbers them (`Qvi_GetUnit`, `Qvi_SetUnit`), as Environment\Unit stores
// them and as the environment dialog's options count: 0 mm, 1 cm, 2 m, 3 inch. A code outside
// 0 to 3 counts as mm. Every size below comes from the one table of centimetres per unit.
constexpr int32_t kLengthUnitCount = 4;
double centimetresPerUnit(int32_t unit);
double metresPerUnit(int32_t unit);
double millimetresPerUnit(int32_t unit);
// What a length in unit `from` is multiplied by to give it in unit `to`.
double unitRatio(int32_t from, int32_t to);
// "mm", "cm", "m", "inch".
const char* unitLabel(int32_t unit);
// Metres per unit of the unit in force.
double currentUnitFactor();

// ---- A print length ----------------------------------------------------------------------------
// A length together with the unit it was given in, answered in any of five units: the print
// settings keep their page and picture sizes in it. It has nothing to do with the scene's length
// unit above.
class UnitClass {
public:
    // The print settings' own numbering of the units, kept as their stored PrnUnit: 0 cm, 1 mm,
    // 2 inch, 3 point, 4 pixel (not the order of the scene's units).
    enum PrintUnit : int16_t { Cm = 0, Mm = 1, Inch = 2, Point = 3, Pixel = 4 };

    // Each setter stores the value and its unit; each getter answers the stored value in its
    // unit (0 while nothing is stored). The gets that divide by PPI first take 72 for an unset
    // PPI; the pixel get multiplies by the stored PPI as it is, so with no PPI a length in
    // another unit answers 0 pixels.
    void setCm(float value) { store(value, Cm); }
    void setMm(float value) { store(value, Mm); }
    void setInch(float value) { store(value, Inch); }
    void setPoint(float value) { store(value, Point); }
    void setPixel(float value) { store(value, Pixel); }
    float cm() { return inUnit(Cm); }
    float mm() { return inUnit(Mm); }
    float inch() { return inUnit(Inch); }
    float point() { return inUnit(Point); }
    float pixel() { return inUnit(Pixel); }

    int16_t PPI() const { return ppi_; }
    // A length held in pixels keeps its physical size: it is rescaled to the new resolution and
    // rounded (halves to the even neighbour). Lengths in other units are unaffected.
    void setPPI(int16_t ppi);

    // Another index does nothing, or answers 0.
    void SetValue(int16_t index, float value);
    float GetValue(int16_t index);

    // "cm", "mm", "inch", "point" or "pixel"; empty while nothing is stored.
    QString unitName() const;

private:
    void store(float value, PrintUnit unit);
    float inUnit(PrintUnit unit);
    float value_ = 0;
    int16_t unit_ = -1;
    int16_t ppi_ = 0;
};
