// Lengths held with their unit and answered in the five units; the scene's length units.
#include "common/unitclass.h"

#include <gtest/gtest.h>

TEST(UnitClass, ConversionsFollowTheTable) {
    const struct {
        int16_t storedUnit;
        float value;
        int16_t ppi; // 0: not set
        int16_t askedUnit;
        float answer;
    } cases[] = {
        {UnitClass::Cm, 2.54f, 0, UnitClass::Inch, 1.0f},
        {UnitClass::Cm, 2.54f, 0, UnitClass::Point, 72.0f},
        {UnitClass::Cm, 2.0f, 0, UnitClass::Mm, 20.0f},
        {UnitClass::Mm, 25.4f, 0, UnitClass::Point, 72.0f},
        {UnitClass::Inch, 2.0f, 0, UnitClass::Mm, 50.8f},
        {UnitClass::Point, 36.0f, 0, UnitClass::Inch, 0.5f},
        {UnitClass::Pixel, 96.0f, 96, UnitClass::Inch, 1.0f},
        {UnitClass::Pixel, 72.0f, 0, UnitClass::Cm, 2.54f}, // PPI 0 reads as 72
        {UnitClass::Inch, 1.0f, 96, UnitClass::Pixel, 96.0f},
        {UnitClass::Cm, 5.0f, 0, UnitClass::Pixel, 0.0f}, // no PPI: no pixels
        {UnitClass::Cm, 5.0f, 0, 5, 0.0f},                // no such unit
    };
    for (const auto& c : cases) {
        UnitClass length;
        if (c.ppi)
            length.setPPI(c.ppi);
        length.SetValue(c.storedUnit, c.value);
        EXPECT_NEAR(length.GetValue(c.askedUnit), c.answer, 1e-4f)
            << c.storedUnit << " -> " << c.askedUnit;
    }
}

TEST(UnitClass, NothingStoredAnswersZeroAndAnUnknownIndexStoresNothing) {
    UnitClass length;
    for (int16_t unit = 0; unit < 5; ++unit)
        EXPECT_EQ(length.GetValue(unit), 0.0f);
    EXPECT_TRUE(length.unitName().isEmpty());
    length.SetValue(7, 3.0f);
    EXPECT_TRUE(length.unitName().isEmpty());
    length.setMm(4.0f);
    EXPECT_EQ(length.unitName(), QStringLiteral("mm"));
    EXPECT_FLOAT_EQ(length.cm(), 0.4f);
}

TEST(UnitClass, APixelLengthKeepsItsSizeWhenTheResolutionChanges) {
    const struct {
        float pixels;
        int16_t from, to;
        float after;
    } cases[] = {{10, 4, 3, 8}, {3, 2, 3, 4}, {100, 96, 96, 100}, {5, 1, 2, 10}};
    for (const auto& c : cases) {
        UnitClass length;
        length.setPPI(c.from);
        length.setPixel(c.pixels);
        length.setPPI(c.to);
        EXPECT_EQ(length.pixel(), c.after) << c.pixels << " " << c.from << " " << c.to;
        EXPECT_EQ(length.PPI(), c.to);
    }
    // A length in another unit is unaffected; with no PPI at first the new one is simply taken.
    UnitClass length;
    length.setCm(2.54f);
    EXPECT_EQ(length.pixel(), 0.0f);
    length.setPPI(96);
    EXPECT_NEAR(length.pixel(), 96.0f, 1e-3f);
    EXPECT_FLOAT_EQ(length.cm(), 2.54f);
}

// The scene's length units as the engine numbers them. Each row holds what the modeller's
// conversions gave before they had one table: the creation settings' metres, the environment
// dialog's centimetres and the walk panel's millimetres per unit, and the label; a code the
// engine never gives counts as mm.
TEST(LengthUnits, EachCodeGivesItsSizeInEveryMeasureAndItsLabel) {
    const struct {
        int32_t unit;
        double metres, centimetres;
        float millimetres;
        const char* label;
    } units[] = {
        {0, 0.001, 0.1, 1.0f, "mm"},      {1, 0.01, 1, 10.0f, "cm"},    {2, 1.0, 100, 1000.0f, "m"},
        {3, 0.0254, 2.54, 25.4f, "inch"}, {-1, 0.001, 0.1, 1.0f, "mm"}, {4, 0.001, 0.1, 1.0f, "mm"},
    };
    for (const auto& u : units) {
        SCOPED_TRACE(u.unit);
        EXPECT_EQ(metresPerUnit(u.unit), u.metres);
        EXPECT_EQ(float(millimetresPerUnit(u.unit)), u.millimetres);
        EXPECT_STREQ(unitLabel(u.unit), u.label);
        for (const auto& v : units)
            EXPECT_EQ(unitRatio(u.unit, v.unit), u.centimetres / v.centimetres) << v.unit;
    }
}
