// The light routines (family 1900) through the exported interface alone.
#include "../../model/tests/apitest_support.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

namespace {

using apitest::basic;
using apitest::text;

// Expected directions are written to four decimals, so they can be off by half of the last digit.
constexpr float kNear = 1e-4f;

class LightApi : public apitest::EngineApiTest {
protected:
    // A white light of kind 0 at (1, 2, 3). Direction and ambient colour stay zero because
    // Qvi_SetLight derives them from the angles and the share and writes them back into the
    // record.
    LightRecord record(float elevation, float azimuth) {
        LightRecord r{};
        r.colour[0] = r.colour[1] = r.colour[2] = 1.0f;
        r.ambientShare = 0.5f;
        r.elevation = elevation;
        r.azimuth = azimuth;
        r.location[0] = 1.0f;
        r.location[1] = 2.0f;
        r.location[2] = 3.0f;
        r.spotExponent = 5.0f;
        r.spotAngle = 30.0f;
        r.attenuation[0] = 1.0f;
        r.kind = 0;
        return r;
    }
};

} // namespace

// Callers pass this record by address, so its layout is part of the interface. It is 20 floats and
// one int32 without padding, 21 x 4 = 84 bytes; a field added or moved would shift everything
// after it.
TEST(LightRecordLayout, OffsetsAreTheInterfaceOnes) {
    EXPECT_EQ(sizeof(LightRecord), 84u);
    EXPECT_EQ(offsetof(LightRecord, ambient), 12u);
    EXPECT_EQ(offsetof(LightRecord, direction), 24u);
    EXPECT_EQ(offsetof(LightRecord, location), 36u);
    EXPECT_EQ(offsetof(LightRecord, ambientShare), 48u);
    EXPECT_EQ(offsetof(LightRecord, elevation), 52u);
    EXPECT_EQ(offsetof(LightRecord, azimuth), 56u);
    EXPECT_EQ(offsetof(LightRecord, spotExponent), 60u);
    EXPECT_EQ(offsetof(LightRecord, spotAngle), 64u);
    EXPECT_EQ(offsetof(LightRecord, attenuation), 68u);
    EXPECT_EQ(offsetof(LightRecord, kind), 80u);
}

TEST_F(LightApi, FullTableGrowsByTwo) {
    // Entry 0 is already taken by the default light, so indexes 1 and 2 fill the three places and
    // the third creation makes the table grow to 5. A new light starts switched off.
    EXPECT_EQ(Qvi_GetMaxLightNum(), 3);
    EXPECT_EQ(Qvi_CreateLight(), 1);
    EXPECT_EQ(Qvi_CreateLight(), 2);
    EXPECT_EQ(Qvi_CreateLight(), 3);
    EXPECT_EQ(Qvi_GetMaxLightNum(), 5);
    EXPECT_EQ(Qvi_GetLightSwitch(3), 0);
}

TEST_F(LightApi, SetWritesDirectionAndAmbientBack) {
    LightRecord r = record(45.0f, -26.0f);
    r.colour[0] = 0.5f;
    r.colour[1] = 1.0f;
    r.colour[2] = 0.25f;
    QvBasicString name = basic("sun");
    // The name stays the caller's: it is freed here after the call, and the light still has it
    // when it is read back below.
    ASSERT_EQ(Qvi_SetLight(0, &r, &name), 0);
    qvFreeBasicString(name);
    // x = -cos 45 x cos(-26) = -0.7071 x 0.8988, y = -cos 45 x sin(-26) = 0.7071 x 0.4384 and z =
    // -sin 45. The vector points the way the light travels, so a positive elevation gives a
    // negative z.
    EXPECT_NEAR(r.direction[0], -0.6355f, kNear);
    EXPECT_NEAR(r.direction[1], 0.3100f, kNear);
    EXPECT_NEAR(r.direction[2], -0.7071f, kNear);
    // Each ambient part is the colour part times the share of 0.5, for instance 0.25 x 0.5 = 0.125
    // for the last.
    EXPECT_FLOAT_EQ(r.ambient[0], 0.25f);
    EXPECT_FLOAT_EQ(r.ambient[1], 0.5f);
    EXPECT_FLOAT_EQ(r.ambient[2], 0.125f);

    LightRecord got{};
    QvBasicString back = nullptr;
    ASSERT_EQ(Qvi_GetLight(0, &got, &back), 0);
    EXPECT_EQ(text(back), "sun");
    qvFreeBasicString(back);
    EXPECT_NEAR(got.elevation, 45.0f, 1e-3f);
    EXPECT_NEAR(got.azimuth, -26.0f, 1e-3f);
    EXPECT_FLOAT_EQ(got.ambientShare, 0.5f);
    EXPECT_FLOAT_EQ(got.location[2], 3.0f);
    EXPECT_FLOAT_EQ(got.spotAngle, 30.0f);

    // A black colour gives a black ambient colour and a share of 0.
    r.colour[0] = r.colour[1] = r.colour[2] = 0.0f;
    // A null name is accepted. The record still asks for a share of 0.5, but with black there is
    // no ratio of ambient to colour to read back, so the share comes out as 0.
    ASSERT_EQ(Qvi_SetLight(0, &r, nullptr), 0);
    EXPECT_EQ(r.ambient[0] + r.ambient[1] + r.ambient[2], 0.0f);
    ASSERT_EQ(Qvi_GetLight(0, &got, nullptr), 0);
    EXPECT_EQ(got.ambientShare, 0.0f);
}

TEST_F(LightApi, BadIndexesAndViews) {
    LightRecord r = record(45.0f, 0.0f);
    const Vector3 p{0, 0, 0};
    // The calls run while the array is being filled, in the order written, and the loop only
    // compares their results. The table holds light 0 alone, so indexes 1 and 2 are empty places
    // inside its capacity of 3, and the higher ones lie past its end. Both give -2.
    struct Case {
        const char* what;
        int32_t result;
    } cases[] = {
        {"set 7", Qvi_SetLight(7, &r, nullptr)},
        {"get -1", Qvi_GetLight(-1, &r, nullptr)},
        {"on 3", Qvi_OnLight(3)},
        {"off 9", Qvi_OffLight(9)},
        {"switch 4", Qvi_GetLightSwitch(4)},
        {"delete 2", Qvi_DelLight(2)},
        {"current 3", Qvi_SetCurrentLight(3)},
        {"current -2", Qvi_SetCurrentLight(-2)},
        {"move 1", Qvi_MoveLight(0, 1, &p, &p)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, -2) << c.what;
    // The view is checked before the index.
    EXPECT_EQ(Qvi_MoveLight(4, 9, &p, &p), -1801);
    // Light 0 exists, so here the view alone is at fault.
    EXPECT_EQ(Qvi_MoveLight(-1, 0, &p, &p), -1801);
    // -1 is a valid choice meaning no current light, whereas -2 was refused above.
    EXPECT_EQ(Qvi_SetCurrentLight(-1), 0);
    EXPECT_EQ(Qvi_GetCurrentLight(), -1);
}

// Part files, sub-part render files and the lighting of a sub-parts need the default light.
TEST_F(LightApi, DefaultLightCannotBeDeleted) {
    // The refusal has the same code as a bad index, and the light is still found as the first one
    // afterwards.
    EXPECT_EQ(Qvi_DelLight(0), -2);
    QvBasicString name = nullptr;
    EXPECT_EQ(Qvi_GetTopLightIndex(&name), 0);
    qvFreeBasicString(name);
    const int32_t n = Qvi_CreateLight();
    // The light is switched on first, so the deletion is tried on one that is in use. Afterwards
    // its index answers -2 like one that was never created.
    ASSERT_EQ(Qvi_OnLight(n), 1);
    EXPECT_EQ(Qvi_DelLight(n), 0);
    EXPECT_EQ(Qvi_GetLightSwitch(n), -2);
}

TEST_F(LightApi, IterationSkipsEmptyEntries) {
    ASSERT_EQ(Qvi_CreateLight(), 1);
    ASSERT_EQ(Qvi_CreateLight(), 2);
    ASSERT_EQ(Qvi_DelLight(1), 0);
    QvBasicString name = nullptr;
    // The library keeps the place of the iteration between calls, so Qvi_GetTopLightIndex has to
    // come before Qvi_GetNextLightIndex. The walk goes 0, 2, -1 and passes over the deleted 1.
    EXPECT_EQ(Qvi_GetTopLightIndex(&name), 0);
    EXPECT_EQ(Qvi_GetNextLightIndex(&name), 2);
    EXPECT_EQ(text(name), "Light");
    EXPECT_EQ(Qvi_GetNextLightIndex(&name), -1);
    qvFreeBasicString(name);
    // Running off the end with -1 does not clear the current light.
    EXPECT_EQ(Qvi_GetCurrentLight(), 2);
}

TEST_F(LightApi, SwitchingAndTheSeventeenthLight) {
    EXPECT_EQ(Qvi_OnLight(0), 1);
    // Light 0 and these fifteen use up the 16 lights that can be on together. The next call
    // returns 0, which means not switched on, rather than a negative error.
    for (int32_t k = 1; k < 16; ++k) {
        ASSERT_EQ(Qvi_CreateLight(), k);
        ASSERT_EQ(Qvi_OnLight(k), 1) << k;
    }
    const int32_t last = Qvi_CreateLight();
    EXPECT_EQ(Qvi_OnLight(last), 0);
    EXPECT_EQ(Qvi_GetLightSwitch(last), 0);
    EXPECT_EQ(Qvi_OffAllLights(), 0);
    for (int32_t k = 0; k < 16; ++k)
        EXPECT_EQ(Qvi_GetLightSwitch(k), 0) << k;
    // With the others off, the light refused above now finds a place.
    EXPECT_EQ(Qvi_OnLight(last), 1);
    EXPECT_EQ(Qvi_TurnLights(1), 0);
    EXPECT_EQ(Qvi_DrawCurrentLight(), 0);
}

TEST_F(LightApi, LightViewsByKind) {
    LightRecord r = record(90.0f, 0.0f); // straight down
    r.location[0] = 3.0f;
    r.location[1] = 0.0f;
    r.location[2] = 4.0f;
    Vector3 eye{}, direction{};
    // The bank starts at 1 so that the 0 expected below has to be written by the call.
    float fov = 0, bank = 1, distance = 0;
    struct Case {
        int32_t kind;
        Vector3 eye, direction;
        float distance;
    } cases[] = {
        {0, {0, 0, 3}, {0, 0, -1}, 3},
        {1, {3, 0, 4}, {-3, 0, -4}, 5},
        {2, {3, 0, 4}, {0, 0, -1}, 5},
    };
    for (const Case& c : cases) {
        r.kind = c.kind;
        ASSERT_EQ(Qvi_SetLight(0, &r, nullptr), 0);
        ASSERT_EQ(Qvi_GetLightView(0, &eye, &direction, &fov, &bank, &distance), 0);
        EXPECT_NEAR(eye.x, c.eye.x, kNear) << c.kind;
        EXPECT_NEAR(eye.z, c.eye.z, kNear) << c.kind;
        EXPECT_NEAR(direction.x, c.direction.x, kNear) << c.kind;
        EXPECT_NEAR(direction.z, c.direction.z, kNear) << c.kind;
        EXPECT_NEAR(distance, c.distance, kNear) << c.kind;
        EXPECT_EQ(fov, 60.0f);
        EXPECT_EQ(bank, 0.0f);
    }
}

TEST_F(LightApi, MovingASunInTheFrontView) {
    LightRecord r = record(90.0f, 0.0f);
    ASSERT_EQ(Qvi_SetLight(0, &r, nullptr), 0);
    float factor = 1.0f;
    ASSERT_EQ(Qvi_SetUnitFactor(&factor), 0);
    const Vector3 from{0, 0, 0}, to{0, 5, 1}; // y is not a front-view coordinate
    // The new point comes first and the previous one second. If y counted in this view, the step
    // of 5 would tilt the light strongly: (0, -5, -2) normalised has a y of about -0.93.
    ASSERT_EQ(Qvi_MoveLight(0, 0, &to, &from), 0);
    LightRecord got{};
    ASSERT_EQ(Qvi_GetLight(0, &got, nullptr), 0);
    // (0, 0, -1) - (0, 0, 1) normalised: still straight down, y untouched.
    EXPECT_NEAR(got.direction[1], 0.0f, kNear);
    EXPECT_NEAR(got.direction[2], -1.0f, kNear);
}
