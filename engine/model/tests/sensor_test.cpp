/*
 * Tests a sensor: a box given by centre and size that notices when a point enters or leaves it,
 * and that has a type and a target part. The setters mark the derived corners and edges as
 * outdated, and they are worked out again later. Further tests draw the box in a headless OpenGL
 * context, send it through both forms of its scene file record and compare its VRML output. The
 * engine has to be initialised first, because the part slots, the draw state and the VRML options
 * are global to it.
 */
#include "model/sensor.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/glbackend.h"
#include "base/vrmlstream.h"
#include "enginetest_support.h"
#include "gl/surface.h"
#include "model/anchor.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/partstable.h"
#include "qvtest.h"
#include "text/cp932.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives each test an initialised engine and a folder of its own. The VRML options are reset on
// both sides because ProximitySensorNodes changes the global option word.
class SensorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        resetVrmlOptions(); // the option word and indentation as at load
    }
    void TearDown() override {
        resetVrmlOptions();
        Qvi_Terminate();
    }
    qvtest::TempDir dir;
};

// Compares with the tolerance of EXPECT_FLOAT_EQ, four units in the last place, so rounding in the
// halved sizes does not matter.
void expectVector(const Vector3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// ---- Box --------------------------------------------------------------------------------------

TEST_F(SensorTest, NewSensorIsAUnitBoxAtTheOrigin) {
    Qvc_Sensor sensor;
    EXPECT_STREQ(sensor.name, "");
    EXPECT_EQ(sensor.type, kSensorOff);
    // -1 stands for the parts that own the sensor; other targets are part slots.
    EXPECT_EQ(sensor.target, -1);
    EXPECT_EQ(sensor.inside, 0);
    // Set from the start, so the first request for a corner works the geometry out.
    EXPECT_EQ(sensor.rebuild, 1);
    const struct {
        Vector3 p;
        int32_t inside;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, 1}, // the border counts as inside
        {{-0.5f, 0.0f, 0.0f}, 1}, {{0.0f, 0.0f, 0.0f}, 1}, {{0.51f, 0.0f, 0.0f}, 0},
        {{0.0f, -0.6f, 0.0f}, 0}, {{0.0f, 0.0f, 2.0f}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sensor.contains(c.p.x, c.p.y, c.p.z), c.inside)
            << c.p.x << " " << c.p.y << " " << c.p.z;
}

// check() compares the new position with the stored inside flag, returns 1 when they differ and
// updates the flag. Since the flag starts at 0, the first point inside already counts as a
// crossing.
TEST_F(SensorTest, CheckReportsEachCrossingOnce) {
    Qvc_Sensor sensor;
    EXPECT_EQ(sensor.check(0.0f, 0.0f, 0.0f), 1); // in
    EXPECT_EQ(sensor.inside, 1);
    EXPECT_EQ(sensor.check(0.1f, 0.0f, 0.0f), 0); // still in
    EXPECT_EQ(sensor.check(3.0f, 0.0f, 0.0f), 1); // out
    EXPECT_EQ(sensor.inside, 0);
    EXPECT_EQ(sensor.check(4.0f, 0.0f, 0.0f), 0); // still out
}

TEST_F(SensorTest, CornersFollowCentreAndSize) {
    Qvc_Sensor sensor;
    sensor.setCentre(1.0f, 1.0f, 1.0f);
    sensor.setSize(2.0f, 4.0f, 6.0f);
    EXPECT_EQ(sensor.rebuild, 1);
    // Half the size is taken off the centre for the low corner and added for the high one: on y, 1
    // - 4/2 = -1 and 1 + 4/2 = 3.
    expectVector(sensor.getCorner(0), 0.0f, -1.0f, -2.0f);
    expectVector(sensor.getCorner(1), 2.0f, 3.0f, 4.0f);
    // Asking for a corner brought the geometry up to date and cleared the mark that the setters
    // had left.
    EXPECT_EQ(sensor.rebuild, 0);
    EXPECT_EQ(sensor.contains(2.0f, 3.0f, 4.0f), 1);
    EXPECT_EQ(sensor.contains(2.0f, 3.0f, 4.1f), 0);
}

TEST_F(SensorTest, EdgesAreTheTwelveBoxEdges) {
    Qvc_Sensor sensor;
    sensor.setSize(2.0f, 4.0f, 6.0f);
    // Needed because the loop reads the edges field directly, without a getter that would refresh
    // it.
    sensor.updateGeometry();
    int alongX = 0, alongY = 0, alongZ = 0;
    for (int e = 0; e < 12; ++e) {
        // The edges are stored as 24 points, two in a row for each line.
        const Vector3 a = sensor.edges[2 * e];
        const Vector3 b = sensor.edges[2 * e + 1];
        // Every point is a corner.
        for (const Vector3& p : {a, b}) {
            EXPECT_FLOAT_EQ(std::abs(p.x), 1.0f);
            EXPECT_FLOAT_EQ(std::abs(p.y), 2.0f);
            EXPECT_FLOAT_EQ(std::abs(p.z), 3.0f);
        }
        // The ends of a box edge differ in exactly one coordinate; a diagonal would differ in two
        // or three.
        const int differ = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
        ASSERT_EQ(differ, 1) << e;
        alongX += a.x != b.x;
        alongY += a.y != b.y;
        alongZ += a.z != b.z;
    }
    EXPECT_EQ(alongX, 4);
    EXPECT_EQ(alongY, 4);
    EXPECT_EQ(alongZ, 4);
    // The first pair is the x edge from the low corner.
    expectVector(sensor.edges[0], -1.0f, -2.0f, -3.0f);
    expectVector(sensor.edges[1], 1.0f, -2.0f, -3.0f);
}

TEST_F(SensorTest, NamesKeepThirtyBytes) {
    Qvc_Sensor sensor;
    // A null name selects the default one, which is stored as CP932 bytes.
    sensor.setName(nullptr);
    EXPECT_EQ(std::string(sensor.name), qvtext::sj("センサー"));
    // 40 bytes are cut to 30 and the stored name is still terminated.
    sensor.setName(std::string(40, 'n').c_str());
    EXPECT_EQ(std::string(sensor.name), std::string(30, 'n'));
}

TEST_F(SensorTest, HandlesMoveAndSizeButDoNotTurn) {
    Qvc_Sensor sensor;
    sensor.setCentre(1.0f, 2.0f, 3.0f);
    sensor.setupHandles();
    // setupHandles() passes its choice of handles on through the global draw state, not through
    // the sensor.
    EXPECT_EQ(drawInfo().handleControl, kSensorHandleControl);
    // The draw state outlives this sensor, so its handle setting is overwritten here.
    drawInfo().handleControl = 0x777;
}

// ---- Drawing ----------------------------------------------------------------------------------

class SensorDrawing : public SensorTest {
protected:
    void SetUp() override {
        SensorTest::SetUp();
        // A negative number means that no context can be had on this machine; the drawing tests
        // are then skipped instead of failing.
        surface_ = qvCreateHeadlessSurface(32, 32);
        if (surface_ < 0)
            GTEST_SKIP() << "no headless OpenGL context here";
        drawInfo().currentView = 3;
        createContext(surface_);
        ASSERT_TRUE(makeView3Current());
    }
    void TearDown() override {
        // Goes backwards through the set-up: the contexts go while their surface is still
        // registered, and the engine is shut down last.
        deleteContexts();
        qvgl::releaseCurrent();
        if (surface_ > 0)
            qvUnregisterSurface(surface_);
        drawInfo().currentView = -1;
        SensorTest::TearDown();
    }
    int32_t surface_ = -1;
};

// Reads the current colour back from OpenGL after draw(), so no pixel has to be examined. The
// tolerance of 0.01 is wider than one step of an 8-bit channel, about 0.004.
TEST_F(SensorDrawing, DrawsInTheColourOfItsType) {
    const struct {
        int32_t type;
        float r, g, b;
    } cases[] = {
        {kSensorOff, 0x22 / 255.0f, 0x22 / 255.0f, 0x22 / 255.0f},
        {kSensorAction, 1.0f, 1.0f, 0x22 / 255.0f},
        {kSensorShowInside, 0x22 / 255.0f, 0x22 / 255.0f, 1.0f},
        {kSensorHideInside, 0x22 / 255.0f, 1.0f, 0x22 / 255.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Qvc_Sensor sensor;
        sensor.type = c.type;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Equal stack depths before and after show that draw() pops each matrix it pushes; a
        // leftover would pile up with every frame.
        GLint depthBefore = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
        sensor.draw();
        float colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_NEAR(colour[0], c.r, 0.01f);
        EXPECT_NEAR(colour[1], c.g, 0.01f);
        EXPECT_NEAR(colour[2], c.b, 0.01f);
        GLint depthAfter = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
        EXPECT_EQ(depthAfter, depthBefore);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // Another type keeps the current colour.
    glColor3f(0.5f, 0.25f, 0.75f);
    // No type in the table has a green value of 0.25, so finding it afterwards shows that draw()
    // set no colour.
    Qvc_Sensor odd;
    odd.type = 9;
    odd.draw();
    float colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_NEAR(colour[1], 0.25f, 0.01f);
}

// ---- Scene file -------------------------------------------------------------------------------

struct Form {
    // Labels the trace output and becomes part of the file name in the round trip test.
    const char* name;
    // Set by hand on the stream for saving and again for loading, so both sides agree on the
    // layout.
    int32_t version;
    // Chooses saveFile() or saveFilePlain() for writing; loadFile() reads both forms.
    bool framed;
};
const Form kForms[] = {{"framed", 10, true}, {"plain", 8, false}};

std::vector<uint8_t> saveSensor(const Form& form, const std::string& path, const Qvc_Sensor& s) {
    {
        // The inner block closes the stream, so the file is complete before it is read back.
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        EXPECT_TRUE(out.isOpen());
        out.setVersion(form.version);
        EXPECT_EQ(form.framed ? s.saveFile(out) : s.saveFilePlain(out), 0);
    }
    return qvtest::readFile(path);
}

// Hands back the result of loadFile() unchecked, because the tests with damaged records expect an
// error here.
int32_t loadSensor(const Form& form, const std::string& path, Qvc_Sensor& s) {
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    EXPECT_TRUE(in.isOpen());
    in.setVersion(form.version);
    return s.loadFile(in);
}

TEST_F(SensorTest, RecordRoundTripsWithTheTargetsFileIndex) {
    const int32_t target = createParts();
    ASSERT_GT(target, 0);
    partsTable().clearIndexMap();
    // The record holds this file index, 5, and not the slot number, which may differ when the
    // scene is loaded again.
    ASSERT_TRUE(setPartsIndexMap(target, 5));
    Qvc_Sensor sensor;
    sensor.setName("door");
    sensor.setCentre(1.0f, 2.0f, 3.0f);
    sensor.setSize(4.0f, 5.0f, 6.0f);
    sensor.type = kSensorShowInside;
    sensor.target = target;
    sensor.inside = 1;
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::string path = dir.file(std::string("sensor-") + form.name);
        const std::vector<uint8_t> bytes = saveSensor(form, path, sensor);
        // The plain record has 48 bytes: 4 for the name length, 4 for "door", 24 for the six
        // floats of centre and size, and 16 for the rest. The framed form adds 16 and comes to 64.
        EXPECT_EQ(bytes.size(), (form.framed ? 16u : 0u) + 4 + 4 + 24 + 4 + 4 + 8);
        Qvc_Sensor back;
        // Cleared so that the check below proves that loading marks the geometry as outdated.
        back.rebuild = 0;
        ASSERT_EQ(loadSensor(form, path, back), 0);
        EXPECT_STREQ(back.name, "door");
        expectVector(back.centre, 1.0f, 2.0f, 3.0f);
        expectVector(back.size, 4.0f, 5.0f, 6.0f);
        EXPECT_EQ(back.type, kSensorShowInside);
        EXPECT_EQ(back.target, 5); // a file index until the parts loader maps it
        // The saved sensor had inside set to 1, but a loaded one starts outside, so the first
        // check() inside the box reports a crossing.
        EXPECT_EQ(back.inside, 0);
        EXPECT_EQ(back.rebuild, 1);
    }
}

TEST_F(SensorTest, TargetOutsideTheFileIsStoredSwitchedOff) {
    const int32_t target = createParts();
    // With an empty map the new part has no file index, just like a part that is not being saved.
    partsTable().clearIndexMap();
    const struct {
        const char* what;
        int32_t target;
        int32_t type;
        int32_t storedTarget;
        int32_t storedType;
    } cases[] = {
        {"own parts", -1, kSensorAction, -1, kSensorAction},
        {"unsaved target", target, kSensorShowInside, -1, kSensorOff},
        {"beyond the map", 4000, kSensorHideInside, -1, kSensorOff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Qvc_Sensor sensor;
        sensor.type = c.type;
        sensor.target = c.target;
        const std::string path = dir.file("off.bin");
        // A target without a file index is stored as -1. That value alone would turn the sensor on
        // its own parts, so the type is stored as off too.
        saveSensor(kForms[1], path, sensor);
        Qvc_Sensor back;
        ASSERT_EQ(loadSensor(kForms[1], path, back), 0);
        EXPECT_EQ(back.target, c.storedTarget);
        EXPECT_EQ(back.type, c.storedType);
    }
}

TEST_F(SensorTest, DamagedRecordsAreRefused) {
    enginetest::BoxRecorder boxes;
    Qvc_Sensor sensor;
    sensor.setName("ok");
    const std::string path = dir.file("good.bin");
    const std::vector<uint8_t> good = saveSensor(kForms[1], path, sensor);
    // 31 is one more than the longest name, 1000 is far beyond the record and -2 is negative. The
    // name length is the first field, so four bytes at the start replace it.
    for (const int32_t length : {31, 1000, -2}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data(), &length, 4);
        const std::string bad = dir.file("bad.bin");
        qvtest::writeFile(bad, bytes);
        Qvc_Sensor back;
        // This name must survive, which shows that the length is checked before the name is
        // overwritten.
        back.setName("kept");
        EXPECT_EQ(loadSensor(kForms[1], bad, back), kErrRead);
        EXPECT_STREQ(back.name, "kept");
    }
    // The record of "ok" has 4 + 2 + 24 + 16 = 46 bytes. The 36 that remain hold the name and the
    // box, so the error arises in the fields behind them.
    std::vector<uint8_t> cut(good.begin(), good.end() - 10);
    const std::string bad = dir.file("cut.bin");
    qvtest::writeFile(bad, cut);
    Qvc_Sensor back;
    EXPECT_EQ(loadSensor(kForms[1], bad, back), kErrRead);
}

// ---- VRML -------------------------------------------------------------------------------------

std::string vrmlOf(const qvtest::TempDir& dir, const Qvc_Sensor& sensor, bool script) {
    // The same file is written anew on each call, and the inner block closes it before the text is
    // read.
    const std::string path = dir.file("sensor.wrl");
    {
        Qvc_VrmlStream stream(path.c_str(), "w");
        EXPECT_TRUE(stream.isOpen());
        // The expected texts below rely on this indentation of a single space.
        stream.setIndentText(" ");
        if (script)
            sensor.vrmlScriptFileOut(stream, 7, 2);
        else
            sensor.vrmlFileOut(stream, 7, 2);
    }
    return qvtest::readText(path);
}

TEST_F(SensorTest, ProximitySensorNodes) {
    Qvc_Sensor sensor;
    sensor.setCentre(1.0f, 2.0f, 3.0f);
    sensor.setSize(0.5f, 1.0f, 2.0f);
    // Type 0 writes nothing even with the option set.
    EXPECT_EQ(vrmlOf(dir, sensor, false), "");
    sensor.type = kSensorAction;
    // The node name is built from the numbers passed in: M, parts 7 and sensor 2 give "M72". With
    // target 3 it becomes "P32", from the target and the sensor number.
    EXPECT_EQ(vrmlOf(dir, sensor, false), "DEF PSensor_M72 ProximitySensor {\n"
                                          " center 1 2 3 size 0.5 1 2\n"
                                          "}\n");
    EXPECT_EQ(vrmlOf(dir, sensor, true), ""); // an action sensor has no switch script
    sensor.target = 3;
    sensor.type = kSensorHideInside;
    // Just the first 33 characters, the line with the node name, are compared; the body was
    // checked above.
    EXPECT_EQ(vrmlOf(dir, sensor, false).substr(0, 33), "DEF PSensor_P32 ProximitySensor {");
    // The switch script of the target (as a Script node with the JAVA bit, so that no
    // prototype file is needed).
    setVrmlOptionWord(kVrmlOptionInitial | 0x400);
    EXPECT_EQ(vrmlOf(dir, sensor, true).substr(0, 30), "DEF PSwitchDisp_P32 Script {\n ");
    sensor.target = -1;
    EXPECT_EQ(vrmlOf(dir, sensor, true).substr(0, 29), "DEF PSwitchDisp_M72 Script {\n");
    sensor.target = 3;
    // Type and target would still allow both outputs, so the missing option bit is what silences
    // them.
    setVrmlOptionWord(kVrmlOptionInitial & ~kVrmlOptionProximitySensor);
    EXPECT_EQ(vrmlOf(dir, sensor, false), "");
    EXPECT_EQ(vrmlOf(dir, sensor, true), "");
}

} // namespace
