// A length together with the unit it was given in, answered in any of five units: the print
// settings keep their page and picture sizes in it. It has nothing to do with the scene's length
// unit, which the engine keeps.
#pragma once

#include <QString>
#include <cstdint>

class UnitClass {
public:
    // The indexed operations number the units 0 cm, 1 mm, 2 inch, 3 point, 4 pixel.
    enum UnitIndex : int16_t { Cm = 0, Mm = 1, Inch = 2, Point = 3, Pixel = 4 };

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
    void store(float value, UnitIndex unit);
    float inUnit(UnitIndex unit);
    float value_ = 0;
    int16_t unit_ = -1;
    int16_t ppi_ = 0;
};
