// The light table: defaults, angles and colours, drawing slots, the OpenGL lights of the
// perspective view, dragging, and the light records of scene, render and VRML files.
#include "base/blockstream.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/light.h"
#include "model/partstable.h"

#include "base/renderstream.h"
#include "base/vrmlstream.h"
#include "text/cp932.h"

#include "qvtest.h"

#include "vendra.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kNear = 1e-4f;

class Lights : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Qvi_Initialize(), 0); }
    // Drawing ends before the library does, and the surface is released last. Tests that bound no
    // view go through the same calls.
    void TearDown() override {
        Qvi_TerminateDraw();
        Qvi_Terminate();
        qvReleaseCurrentSurface();
    }

    // The table is the library's own and not the fixture's, so a test starts from one default
    // light only because SetUp initialises the library.
    Qvc_LightIndex& table() { return lightIndex(); }

    // n lights in all (light 0 included), each switched on in order; the results of onLight.
    std::vector<int32_t> createAndSwitchOn(int32_t n) {
        // Needs a table that still holds nothing but light 0: that light is reused for k = 0, and
        // each new light is expected at the next index.
        std::vector<int32_t> results;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t index = k == 0 ? 0 : table().newLight();
            EXPECT_EQ(index, k);
            results.push_back(table().onLight(index));
        }
        return results;
    }

    // Writes the lights that are on (whole) or the default light alone, then returns the file's
    // text. The stream sits in its own block so that it is closed, and its output is on disk,
    // before the file is read.
    std::string renderText(bool whole) {
        const std::string path = dir.file("lights.qza");
        {
            Qvc_RenderTextStream out(path.c_str());
            EXPECT_EQ(whole ? table().raytraceFileOut(out) : table().defaultRaytraceFileOut(out),
                      0);
        }
        return qvtest::readText(path);
    }

    // The binary counterpart of renderText, with the same need to close the stream before reading.
    std::vector<uint8_t> renderBinary(bool whole) {
        const std::string path = dir.file("lights.qzb");
        {
            Qvc_RenderBinaryStream out(path.c_str());
            EXPECT_EQ(whole ? table().binaryFileOut(out) : table().defaultBinaryFileOut(out), 0);
        }
        return qvtest::readFile(path);
    }

    qvtest::TempDir dir;
};

// Copies the bytes rather than casting the pointer, since values in these files are not aligned:
// the floats of a spot record start at byte 22. The caller makes sure that four bytes are there.
float floatAt(const std::vector<uint8_t>& bytes, std::size_t at) {
    float f = 0.0f;
    std::memcpy(&f, bytes.data() + at, 4);
    return f;
}

int32_t intAt(const std::vector<uint8_t>& bytes, std::size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A white spot with ambient 0.5 at (1, 2, 3), shining straight down, with attenuation 1, 0, 0. The
// render and VRML tests below look for these numbers.
void setSpot(Qvc_Light& light, float exponent, float angle) {
    light.set(1, 1, 1, 0.5f, 0.5f, 0.5f, 0, 0, -1, 1, 2, 3, exponent, angle, 1, 0, 0,
              kLightKindSpot, "spot");
}

} // namespace

// ---- Defaults, angles and colours -------------------------------------------------------------

TEST_F(Lights, TableStartsWithTheDefaultLightOff) {
    // Capacity counts places, not lights: three places exist and only the first is filled, so
    // light(1) is null.
    EXPECT_EQ(table().capacity(), 3);
    const Qvc_Light* light = table().light(0);
    ASSERT_NE(light, nullptr);
    // Names are held in code page 932, so the UTF-8 literal is converted before the comparison.
    EXPECT_EQ(std::string(light->name), qvtext::sj("デフォルト光源"));
    EXPECT_EQ(light->on, 0);
    EXPECT_EQ(light->slot, -1);
    EXPECT_EQ(light->kind, kLightKindSun);
    EXPECT_EQ(table().light(1), nullptr);
    EXPECT_EQ(table().currentLight(), -1);
    EXPECT_EQ(table().lightsOn(), 0);
    // The location is the direction with x and z negated.
    EXPECT_FLOAT_EQ(light->location[0], -light->direction[0]);
    EXPECT_FLOAT_EQ(light->location[1], light->direction[1]);
    EXPECT_FLOAT_EQ(light->location[2], -light->direction[2]);
}

TEST(LightAngles, DirectionAndAnglesGoBothWays) {
    const Vector3 d = directionFromAngles(45.0f, -26.0f);
    EXPECT_NEAR(d.x, -0.6355f, kNear);
    EXPECT_NEAR(d.y, 0.3100f, kNear);
    EXPECT_NEAR(d.z, -0.7071f, kNear);
    float elevation = 0.0f, azimuth = 0.0f;
    anglesFromDirection(d, elevation, azimuth);
    EXPECT_NEAR(elevation, 45.0f, 1e-3f);
    EXPECT_NEAR(azimuth, -26.0f, 1e-3f);

    // x and y both positive mean that the light comes from the opposite quarter, 180 + 45 = 225
    // degrees. It is given as 225 and not as -135, although -26 above keeps its sign.
    anglesFromDirection(Vector3{0.5f, 0.5f, -0.7071f}, elevation, azimuth);
    EXPECT_NEAR(elevation, 45.0f, 1e-2f);
    EXPECT_NEAR(azimuth, 225.0f, 1e-3f);

    // cos 90 is 0, so the azimuth of 10 is lost and cannot be recovered from the vector.
    const Vector3 down = directionFromAngles(90.0f, 10.0f);
    EXPECT_NEAR(down.z, -1.0f, kNear);
    // Straight down has no azimuth; it must not come back as a NaN.
    anglesFromDirection(Vector3{0.0f, 0.0f, -1.0f}, elevation, azimuth);
    EXPECT_FLOAT_EQ(elevation, 90.0f);
    EXPECT_FALSE(std::isnan(azimuth));
}

TEST(LightAngles, AmbientFollowsTheColourAndTheShare) {
    const Vector3 a = ambientFromColor(0.5f, 1.0f, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(a.x, 0.25f);
    EXPECT_FLOAT_EQ(a.y, 0.5f);
    EXPECT_FLOAT_EQ(a.z, 0.125f);
    // A black colour has a largest part of 0; the ambient colour must still come out as plain
    // zeros and not as a NaN.
    const Vector3 black = ambientFromColor(0.0f, 0.0f, 0.0f, 0.7f);
    EXPECT_EQ(black.x + black.y + black.z, 0.0f);
    EXPECT_FLOAT_EQ(maxComponent(0.1f, 0.7f, 0.3f), 0.7f);
}

TEST_F(Lights, SetDerivesASmallSpotExponentAndCutsTheName) {
    Qvc_Light& light = *table().light(0);
    // An exponent below 1 is replaced by one that depends on the angle: 4.0 at 40 degrees and 4.5
    // at 30. From 1.0 upwards it is stored as given, so 1.0 itself is kept.
    struct Case {
        float exponent, angle, stored;
    } cases[] = {
        {0.5f, 40.0f, 4.0f}, {1.0f, 40.0f, 1.0f}, {0.0f, 30.0f, 4.5f}, {7.0f, 10.0f, 7.0f}};
    for (const Case& c : cases) {
        setSpot(light, c.exponent, c.angle);
        EXPECT_FLOAT_EQ(light.spotExponent, c.stored) << c.exponent << " " << c.angle;
    }
    // Names keep at most 30 bytes; the rest is dropped without an error.
    const std::string forty(40, 'n');
    light.set(1, 1, 1, 1, 1, 1, 0, 0, -1, 0, 0, 0, 5, 30, 1, 0, 0, 0, forty.c_str());
    EXPECT_EQ(std::string(light.name), std::string(30, 'n'));
    // The switch and the slot stay.
    EXPECT_EQ(light.on, 0);
    EXPECT_EQ(light.slot, -1);
}

TEST_F(Lights, NewLightsGrowTheTableByTwo) {
    EXPECT_EQ(table().newLight(), 1);
    EXPECT_EQ(table().newLight(), 2);
    // Indexes 0 to 2 fill the capacity of 3, so this light needs the table to grow by two places
    // to 5.
    EXPECT_EQ(table().newLight(), 3);
    EXPECT_EQ(table().capacity(), 5);
    table().deleteLight(1);
    // The freed index 1 is used again before the empty place 4 at the end.
    EXPECT_EQ(table().newLight(), 1);
}

// ---- Drawing slots --------------------------------------------------------------------------

TEST_F(Lights, SeventeenthLightFindsNoSlot) {
    // Sixteen drawing slots exist and are handed out in order, so light k gets slot k. The light
    // and slot tables point at each other, and both directions are checked.
    const std::vector<int32_t> results = createAndSwitchOn(17);
    for (int32_t k = 0; k < 16; ++k) {
        EXPECT_EQ(results[k], 1) << k;
        EXPECT_EQ(table().light(k)->slot, k);
        EXPECT_EQ(table().slotLight(k), k);
    }
    // A refused light is left fully off: no switch, no slot, and not counted in lightsOn().
    EXPECT_EQ(results[16], 0);
    EXPECT_EQ(table().light(16)->on, 0);
    EXPECT_EQ(table().light(16)->slot, -1);
    EXPECT_EQ(table().lightsOn(), 16);
    // A light that is on answers 1 whatever the count.
    EXPECT_EQ(table().onLight(5), 1);
}

TEST_F(Lights, NewLightTakesTheHighestSlotWhoseLightIsOff) {
    // All sixteen slots are now held. Switching lights 3 and 9 off leaves two that may be taken
    // over, and the search prefers the higher one.
    createAndSwitchOn(16);
    table().offLight(3);
    table().offLight(9);
    EXPECT_EQ(table().light(9)->slot, 9); // kept reserved while off
    const int32_t n = table().newLight();
    EXPECT_EQ(table().onLight(n), 1);
    EXPECT_EQ(table().light(n)->slot, 9);
    EXPECT_EQ(table().slotLight(9), n);
    // The light that lost its slot is told so. Had it kept 9, two lights would claim the same
    // OpenGL light.
    EXPECT_EQ(table().light(9)->slot, -1);
    // Light 3 is off too but was not needed, so its reservation stands and it can come back on in
    // the same slot.
    EXPECT_EQ(table().light(3)->slot, 3);
    // Every slot's light on again: no slot left.
    EXPECT_EQ(table().onLight(3), 1);
    const int32_t m = table().newLight();
    // Slot 9 belongs to light n and slot 3 is lit again, so no slot is held by a light that is
    // off.
    EXPECT_EQ(table().onLight(m), 0);
}

TEST_F(Lights, OffAndOnAgainKeepsTheSlot) {
    createAndSwitchOn(3);
    table().offLight(1);
    EXPECT_EQ(table().lightsOn(), 2);
    // The count drops at once, while the slot stays reserved for the light's return.
    EXPECT_EQ(table().light(1)->slot, 1);
    EXPECT_EQ(table().onLight(1), 1);
    EXPECT_EQ(table().light(1)->slot, 1);
    EXPECT_EQ(table().lightsOn(), 3);
    // Deleting frees the slot for the next light.
    table().deleteLight(1);
    // Deletion clears the slot's entry as well, unlike switching off. An entry left behind would
    // name a light that no longer exists.
    EXPECT_EQ(table().slotLight(1), -1);
    EXPECT_EQ(table().lightsOn(), 2);
    const int32_t n = table().newLight();
    EXPECT_EQ(table().onLight(n), 1);
    EXPECT_EQ(table().light(n)->slot, 1);
}

// ---- OpenGL lights of the perspective view ---------------------------------------------------

TEST_F(Lights, PerspectiveViewIsLitByTheLightsThatAreOn) {
    // The OpenGL queries below need a current context, which binding this small offscreen surface
    // provides.
    const int32_t surface = qvCreateHeadlessSurface(16, 16);
    ASSERT_GT(surface, 0);
    ASSERT_EQ(Qvi_InitDraw(surface, 3), surface);
    // Binding the perspective view switches the default light on in slot 0.
    EXPECT_EQ(table().light(0)->on, 1);
    EXPECT_EQ(table().light(0)->slot, 0);
    const int32_t spot = table().newLight();
    // With the view bound, switching on reaches OpenGL at once: slot 1 is GL_LIGHT1, and no
    // applyLights call is needed.
    EXPECT_EQ(table().onLight(spot), 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));

    // Turns the OpenGL lights off but leaves each light's own switch alone, which is why
    // applyLights(1) below can bring light 0 back.
    table().applyLights(0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    table().offLight(spot);
    table().applyLights(1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));

    // A sub-parts as the current parts: the default light alone, and only while it is on.
    table().onLight(spot);
    // Light 0 and the spot are both on here, so GL_LIGHT1 being off further down is due to the
    // current parts and not to a switch.
    const int32_t sub = createParts();
    ASSERT_GT(sub, 0);
    setCurrentPartsIndex(sub);
    table().applyLights(1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    table().offLight(0);
    table().applyLights(1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    // Back to the main parts, where every light that is on counts again.
    setCurrentPartsIndex(0);

    table().onLight(0);
    table().applyLights(1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    // A deleted light gives up its OpenGL light and its slot.
    table().deleteLight(spot);
    // The deletion itself switches the OpenGL light off, without another applyLights call.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(table().slotLight(1), -1);
    // The view is ended before the surface it draws on is unregistered.
    Qvi_TerminateDraw();
    qvUnregisterSurface(surface);
}

TEST_F(Lights, UpdateLightSetsTheOpenGlLightOfItsSlot) {
    const int32_t surface = qvCreateHeadlessSurface(16, 16);
    ASSERT_EQ(Qvi_InitDraw(surface, 3), surface);
    Qvc_Light& light = *table().light(0);
    // Writing the fields changes only the stored light. OpenGL keeps its earlier values until
    // updateLight copies them to the light's slot.
    light.colour[0] = 0.25f;
    light.colour[1] = 0.5f;
    light.colour[2] = 0.75f;
    updateLight(0);
    GLfloat diffuse[4] = {};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 0.25f);
    EXPECT_FLOAT_EQ(diffuse[1], 0.5f);
    EXPECT_FLOAT_EQ(diffuse[2], 0.75f);
    // Off and on again: onLight enables the slot without setting it again.
    table().offLight(0);
    // Changed while the light is off, so the reading of 0.25 after switching on shows that OpenGL
    // still has the old colour.
    light.colour[0] = 1.0f;
    EXPECT_EQ(table().onLight(0), 1);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 0.25f);
    updateLight(0);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 1.0f);
    Qvi_TerminateDraw();
    qvUnregisterSurface(surface);
}

// ---- Dragging -------------------------------------------------------------------------------

TEST_F(Lights, SpotDragOnTheDirectionHandleChangesTheAngle) {
    // The mode of a drag is remembered between calls, so each new drag has to start from a reset.
    resetLightDrag();
    drawInfo().unitFactor = 2.0f;
    Qvc_Light& light = *table().light(0);
    light.set(1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 5, 30, 1, 0, 0, kLightKindSpot, "s");
    // The handle lies at location + direction x 1.2 u = (2.4, 0, 0).
    const Vector3 q{2.4f, 0.0f, 0.05f};
    const Vector3 p{2.9f, 0.0f, 0.05f};
    // The new point comes first, the previous one second. q lies within reach of the handle and so
    // picks the angle mode. The x step of 0.5 at a unit factor of 2 adds 10 x 0.5 / 2 = 2.5
    // degrees.
    moveLight(0, light, p, q);
    EXPECT_FLOAT_EQ(light.spotAngle, 30.0f + 10.0f * 0.5f / 2.0f);
    // The drag goes on from the last point in the same mode.
    moveLight(0, light, Vector3{3.9f, 0.0f, 0.05f}, p);
    // This step is 1.0, which adds 10 x 1.0 / 2 = 5 degrees. Its starting point, x = 2.9, is
    // already 0.5 away from the first handle position, so the mode has to come from the earlier
    // call.
    EXPECT_FLOAT_EQ(light.spotAngle, 32.5f + 5.0f);
    EXPECT_FLOAT_EQ(light.location[0], 0.0f);
}

TEST_F(Lights, DragsByKindAndView) {
    resetLightDrag();
    drawInfo().unitFactor = 1.0f;
    Qvc_Light& light = *table().light(0);
    // A spot grabbed at its location moves in the view's two coordinates.
    light.set(1, 1, 1, 1, 1, 1, 0, 0, -1, 1, 1, 1, 5, 30, 1, 0, 0, kLightKindSpot, "s");
    // View 1 works in y and z: the steps of 0.5 and 0.25 are added to the location's 1 and 1. The
    // x of 5 in both points has no effect.
    moveLight(1, light, Vector3{5.0f, 1.5f, 1.25f}, Vector3{5.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(light.location[0], 1.0f);
    EXPECT_FLOAT_EQ(light.location[1], 1.5f);
    EXPECT_FLOAT_EQ(light.location[2], 1.25f);
    // A local light in the top view takes the point's x and y.
    resetLightDrag();
    light.kind = kLightKindLocal;
    // The light goes to the point itself and is not moved by a step. z is not a coordinate of this
    // view, so it keeps the 1.25 of the drag before.
    moveLight(2, light, Vector3{4.0f, -2.0f, 9.0f}, Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(light.location[0], 4.0f);
    EXPECT_FLOAT_EQ(light.location[1], -2.0f);
    EXPECT_FLOAT_EQ(light.location[2], 1.25f);
    // A sun turns against the step and stays a unit vector.
    light.kind = kLightKindSun;
    light.direction[0] = 0.0f;
    light.direction[1] = 0.0f;
    light.direction[2] = -1.0f;
    // (0, 0, -1) - (1, 0, 0) = (-1, 0, -1), whose length is the square root of 2; dividing by it
    // gives -0.7071 in x and z.
    moveLight(0, light, Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(light.direction[0], -std::sqrt(0.5f), kNear);
    EXPECT_NEAR(light.direction[2], -std::sqrt(0.5f), kNear);
}

// ---- Scene files ----------------------------------------------------------------------------

TEST_F(Lights, SceneRecordsComeBackWithTheirSwitches) {
    // Runs once for the framed form, written by saveFile at version 10, and once for the plain
    // form, written by saveFilePlain at version 8.
    for (bool framed : {true, false}) {
        // The second pass must not start with the lights that the first one loaded.
        ASSERT_EQ(Qvi_Initialize(), 0);
        const int32_t spot = table().newLight();
        setSpot(*table().light(spot), 3.0f, 25.0f);
        table().onLight(spot);
        table().light(0)->set(0.1f, 0.2f, 0.3f, 0.05f, 0.1f, 0.15f, 0, 1, 0, 4, 5, 6, 2, 20, 1,
                              0.5f, 0.25f, kLightKindLocal, "lamp");
        const std::string path = dir.file(framed ? "lights9.bin" : "lights8.bin");
        {
            Qvc_BlockStream out(path.c_str(), "wb", 10);
            out.setVersion(framed ? 10 : 8);
            ASSERT_EQ(framed ? table().saveFile(out) : table().saveFilePlain(out), 0);
        }
        // Back to a single default light, so that what is found after loading can only have come
        // from the file.
        ASSERT_EQ(Qvi_Initialize(), 0);
        table().onLight(0); // on before: the stored "off" must count it off again
        {
            Qvc_BlockStream in(path.c_str(), "rb", 10);
            in.setVersion(framed ? 10 : 8);
            // One loader reads both forms and goes by the version set on the stream, which
            // therefore has to match the one used for writing.
            ASSERT_EQ(table().loadFile(in), 0) << framed;
        }
        const Qvc_Light& lamp = *table().light(0);
        EXPECT_EQ(std::string(lamp.name), "lamp");
        EXPECT_EQ(lamp.kind, kLightKindLocal);
        EXPECT_FLOAT_EQ(lamp.location[2], 6.0f);
        EXPECT_FLOAT_EQ(lamp.attenuation[2], 0.25f);
        EXPECT_EQ(lamp.on, 0);
        const Qvc_Light* loaded = table().light(1);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(std::string(loaded->name), "spot");
        EXPECT_EQ(loaded->on, 1);
        // The light must have some slot, but which one is left open, because light 0 held a slot
        // before the load.
        EXPECT_GE(loaded->slot, 0);
        EXPECT_FLOAT_EQ(loaded->spotAngle, 25.0f);
        EXPECT_FLOAT_EQ(loaded->spotExponent, 3.0f);
        // Only the spot counts. Without the correction for light 0 this would be 2.
        EXPECT_EQ(table().lightsOn(), 1);
    }
}

TEST_F(Lights, PartFilesHoldTheDefaultLightAlone) {
    // A second light, so that the count of 1 in the file shows that it was left out.
    table().newLight();
    const std::string path = dir.file("part.bin");
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        out.setVersion(8);
        ASSERT_EQ(table().defaultSaveFilePlain(out), 0);
    }
    const std::vector<uint8_t> bytes = qvtest::readFile(path);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(intAt(bytes, 0), 1);
    const std::size_t nameLength = std::strlen(table().light(0)->name);
    // count, one light (length, name, 17 floats, 2 + 4 int32), two -1.
    EXPECT_EQ(bytes.size(), 4 + 4 + nameLength + 17 * 4 + 6 * 4 + 8);
}

TEST_F(Lights, DamagedNameLengthIsRefusedAndKeepsTheLights) {
    const std::string path = dir.file("damaged.bin");
    // Count, name length and 40 zero bytes, 48 in all, far fewer than the length claims. Integers
    // are stored low byte first, so byte 7 is the highest byte of the length.
    std::vector<uint8_t> bytes(4 + 4 + 40, 0);
    bytes[0] = 1;                     // one light
    bytes[4] = 0x00, bytes[7] = 0x10; // a name length of 0x10000000
    qvtest::writeFile(path, bytes);
    const std::string before = table().light(0)->name;
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(8);
    // The refusal has to come before the table is changed, since the old name must still be there
    // afterwards.
    EXPECT_EQ(table().loadFile(in), -12);
    EXPECT_EQ(std::string(table().light(0)->name), before);
    EXPECT_EQ(table().light(1), nullptr);
}

TEST_F(Lights, StoredNameLongerThanTheFieldIsCut) {
    const std::string path = dir.file("longname.bin");
    {
        // The record is written field by field in the plain layout, because a light in the table
        // could not hold a 40-byte name to save.
        Qvc_FileStream out(path.c_str(), "wb");
        out.writeInt32(1);
        const std::string name(40, 'x');
        out.writeInt32(40);
        out.write(name.data(), 1, 40);
        for (int k = 0; k < 17; ++k)
            out.writeFloat(0.5f);
        out.writeInt32(0);
        out.writeInt32(kLightKindLocal);
        // Four of these belong to the light and two close the list.
        for (int k = 0; k < 6; ++k)
            out.writeInt32(-1);
    }
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(8);
    EXPECT_EQ(table().loadFile(in), 0);
    EXPECT_EQ(std::string(table().light(0)->name), std::string(30, 'x'));
    // The kind follows the name and the floats. It reads correctly only if all 40 name bytes were
    // consumed and not just the 30 that are kept.
    EXPECT_EQ(table().light(0)->kind, kLightKindLocal);
}

// ---- Render files and VRML ------------------------------------------------------------------

TEST_F(Lights, TextRenderFileListsTheLightsThatAreOn) {
    table().onLight(0);
    const int32_t spot = table().newLight();
    setSpot(*table().light(spot), 4.5f, 30.7f);
    std::string text = renderText(true);
    // rfind with a start of 0 can match only at the beginning, so this tests a prefix. The count
    // is 1 although the table holds two lights, because the spot is still off.
    EXPECT_EQ(text.rfind("#LIGHT 1\r\nSUN\r\n0.8 0.8 0.8\r\n0.8 0.8 0.8\r\n", 0), 0u) << text;
    EXPECT_EQ(text.find("SPOT"), std::string::npos);

    table().onLight(spot);
    table().offLight(0);
    text = renderText(true);
    // The fields come as colour, ambient, location, direction, then exponent and angle. The text
    // form cuts those last two to whole numbers: 4.5 becomes 4 and 30.7 becomes 30.
    EXPECT_EQ(text, "#LIGHT 1\r\nSPOT\r\n1 1 1\r\n0.5 0.5 0.5\r\n1 2 3\r\n0 0 -1\r\n4 30\r\n");

    // A sub-part: light 0 whether on or not, with zero colours while off.
    text = renderText(false);
    EXPECT_EQ(text.rfind("#LIGHT 1\r\nSUN\r\n0 0 0\r\n0 0 0\r\n", 0), 0u) << text;
}

TEST_F(Lights, BinaryRenderRecordKeepsTheSpotFloats) {
    Qvc_Light& light = *table().light(0);
    setSpot(light, 4.5f, 30.7f);
    table().onLight(0);
    const std::vector<uint8_t> bytes = renderBinary(true);
    // The mark '#', the length 5 with "LIGHT", the light count, the length 4 with "SPOT", then 14
    // floats: 22 + 56 = 78 bytes.
    ASSERT_EQ(bytes.size(), 1 + 4 + 5 + 4 + 4 + 4 + 14 * 4u);
    EXPECT_EQ(bytes[0], '#');
    EXPECT_EQ(intAt(bytes, 1), 5);
    EXPECT_EQ(std::string(bytes.begin() + 5, bytes.begin() + 10), "LIGHT");
    EXPECT_EQ(intAt(bytes, 10), 1);
    EXPECT_EQ(intAt(bytes, 14), 4);
    EXPECT_EQ(std::string(bytes.begin() + 18, bytes.begin() + 22), "SPOT");
    // 1 + 4 + 5 + 4 + 4 + 4 bytes come first. Colour and ambient are floats 0 to 5, the location 6
    // to 8, the direction 9 to 11.
    const std::size_t floats = 22;
    EXPECT_FLOAT_EQ(floatAt(bytes, floats + 6 * 4), 1.0f);   // location x
    EXPECT_FLOAT_EQ(floatAt(bytes, floats + 11 * 4), -1.0f); // direction z
    EXPECT_FLOAT_EQ(floatAt(bytes, floats + 12 * 4), 4.5f);  // exponent
    EXPECT_FLOAT_EQ(floatAt(bytes, floats + 13 * 4), 30.7f); // angle, not cut
}

TEST_F(Lights, VrmlNodesFollowTheOptionBit) {
    const std::string path = dir.file("lights.wrl");
    setSpot(*table().light(0), 5.0f, 30.0f);
    {
        Qvc_VrmlStream out(path.c_str(), "w");
        // Clears bit 0x2 and leaves the other bits of the mask set, so none of them may bring the
        // lights in.
        table().vrmlFileOut(out, 0xBBEE & ~0x2);
    }
    EXPECT_EQ(qvtest::readText(path), "");
    {
        Qvc_VrmlStream out(path.c_str(), "w");
        table().vrmlFileOut(out, 0x2);
    }
    const std::string text = qvtest::readText(path);
    EXPECT_NE(text.find("SpotLight {"), std::string::npos) << text;
    EXPECT_NE(text.find("color 1 1 1"), std::string::npos);
    EXPECT_NE(text.find("ambientIntensity 0.5"), std::string::npos);
    EXPECT_NE(text.find("attenuation 1 0 0"), std::string::npos);
    EXPECT_NE(text.find("location 1 2 3"), std::string::npos);
    EXPECT_NE(text.find("direction 0 0 -1"), std::string::npos);
    // VRML angles are in radians: 30 x pi / 180 = 0.523599. Beam width and cut-off get the same
    // angle.
    EXPECT_NE(text.find("beamWidth 0.523599"), std::string::npos);
    EXPECT_NE(text.find("cutOffAngle 0.523599"), std::string::npos);
    // The light was never switched on. It is written all the same, with its state as a field,
    // whereas the text render file lists only the lights that are on.
    EXPECT_NE(text.find("on FALSE"), std::string::npos);
    EXPECT_NE(text.find("}"), std::string::npos);
}
