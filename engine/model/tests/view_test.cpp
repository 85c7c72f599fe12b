// The viewpoint record: its camera values, the angle helpers, its scene-file record in both forms
// (with damaged records), its VRML Viewpoint node and its camera lines in the two render files.
#include "enginetest_support.h"

#include "model/view.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/mathutil.h"
#include "base/renderstream.h"
#include "base/table.h"
#include "base/vrmlstream.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "text/cp932.h"

#include "lefields.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qvtest::le32;
using qvtest::leDouble;
using qvtest::leFloats;
using qvtest::readBytes;
using qvtest::writeBytes;

// Compares with an absolute tolerance, for values that pass through trigonometry or printed text.
// EXPECT is used rather than ASSERT, so one wrong component does not hide the other two.
void expectVector(const Vector3& v, float x, float y, float z, float tolerance) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Exact comparison, for floats that are copied or stored as raw bytes and so must come back
// without rounding.
void expectSameVector(const Vector3& a, const Vector3& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

// No field keeps its default, so a value lost in a copy or a file shows up. The direction is
// assigned directly and not through setDirection, which keeps its bits the same on both sides of a
// comparison.
Qvc_View sample() {
    Qvc_View v;
    v.setName(qvtext::sj("玄関ホール").c_str());
    v.index = 7;
    v.eye = {1.5f, -2.25f, 1.6f};
    v.direction = {0.6f, 0.8f, 0.0f};
    v.fieldOfView = 0.75f;
    v.bank = -0.125f;
    v.distance = 4.5f;
    v.time = 2.75;
    return v;
}

// Index and time are left out because copy, clone and the file treat them differently from the
// camera values; the tests check those two on their own.
void expectSameCamera(const Qvc_View& a, const Qvc_View& b) {
    EXPECT_STREQ(a.name, b.name);
    expectSameVector(a.eye, b.eye);
    expectSameVector(a.direction, b.direction);
    EXPECT_EQ(a.fieldOfView, b.fieldOfView);
    EXPECT_EQ(a.bank, b.bank);
    EXPECT_EQ(a.distance, b.distance);
}

// The record's bytes after the name, as the plain form holds them.
std::string fieldsAfterName(const Qvc_View& v, float heading) {
    // Ten floats, one double and the end word make 40 + 8 + 4 = 52 bytes. The heading is a
    // parameter because it belongs to no viewpoint: it is the shared value in force when the
    // record is saved. The damaged-record cases cut this string at fixed offsets, so a change of
    // layout moves their cuts.
    return leFloats({v.eye.x, v.eye.y, v.eye.z, v.direction.x, v.direction.y, v.direction.z,
                     v.fieldOfView, v.bank, v.distance, heading}) +
           leDouble(v.time) + le32(-1);
}

// Panning offsets, vertical heading and VRML indenting live outside the viewpoint and would carry
// over from one test to the next, so the fixture puts them back.
class ViewRecord : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        // Read only after the engine has started, so that TearDown restores the value a started
        // engine had.
        savedHeading = verticalViewHeading();
    }
    void TearDown() override {
        drawInfo().panPitch = 0.0f;
        drawInfo().panHeading = 0.0f;
        setVerticalViewHeading(savedHeading);
        setVrmlIndentSwitch(0);
        Qvi_Terminate();
    }
    enginetest::BoxRecorder boxes;
    qvtest::TempDir dir;
    float savedHeading = 0.0f;
};

// Rodrigues: v turned by angle (radians) about the unit axis.
Vector3 turned(Vector3 v, Vector3 axis, float angle) {
    // Rotation is v·cos + (k×v)·sin + k(k·v)(1 - cos). For v = (0, 0, -1), k = (1, 0, 0) and a
    // quarter turn, k×v is (0, 1, 0) and k·v is 0, so the result is (0, 1, 0).
    const double c = std::cos(angle), s = std::sin(angle);
    Vector3 k;
    // The formula holds only for a unit axis, and an axis read back from printed digits is
    // slightly off unit length.
    normalizeVector(axis, k);
    Vector3 kxv;
    crossProduct(k, v, kxv);
    const double kv = dotProduct(k, v);
    return Vector3{static_cast<float>(v.x * c + kxv.x * s + k.x * kv * (1 - c)),
                   static_cast<float>(v.y * c + kxv.y * s + k.y * kv * (1 - c)),
                   static_cast<float>(v.z * c + kxv.z * s + k.z * kv * (1 - c))};
}

// Splits at each terminator, which must not be empty or the search would stay in place. "a\nb\n"
// and "a\nb" both give two lines: a final terminator adds no empty line, and an unterminated rest
// is kept. Empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size())
        lines.push_back(text.substr(from, at - from));
    if (from < text.size())
        lines.push_back(text.substr(from));
    return lines;
}

// Reading stops at the first word that is not a number, so a keyword must be cut off beforehand.
// Callers check the count to notice a line that ended early.
std::vector<double> numbersOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> out;
    double v;
    while (in >> v)
        out.push_back(v);
    return out;
}

} // namespace

// ---- Values ---------------------------------------------------------------------------------

TEST_F(ViewRecord, NewViewLooksAtTheOriginFromSixUnits) {
    const Qvc_View v;
    // The eye is six units back along the direction: -6 × (-0.5, 0.5, -0.7071) = (3, -3, 4.2426).
    // Going forward by the distance therefore lands on the origin, within float rounding.
    expectVector(v.eye, 3.0f, -3.0f, 4.2426405f, 2e-6f);
    expectVector(v.direction, -0.5f, 0.5f, -0.70710677f, 1e-7f);
    Vector3 target;
    v.getTarget(target);
    expectVector(target, 0.0f, 0.0f, 0.0f, 2e-6f);
    EXPECT_NEAR(radiansToDegrees(v.fieldOfView), 30.0f, 1e-5f);
    EXPECT_EQ(v.fieldOfView, 0.5235988f);
    EXPECT_EQ(v.bank, 0.0f);
    EXPECT_EQ(v.distance, 6.0f);
    EXPECT_EQ(v.index, -1);
    EXPECT_EQ(v.time, 0.0);
    EXPECT_STREQ(v.name, "");
}

TEST_F(ViewRecord, NamesKeepAtMost31BytesAndWholeCharacters) {
    Qvc_View v;
    // The 32nd byte is left for the terminator, so 31 of the 40 letters stay.
    v.setName(std::string(40, 'a').c_str());
    EXPECT_EQ(std::string(v.name), std::string(31, 'a'));
    // 30 single bytes and a two-byte character that would need bytes 31 and 32.
    v.setName((std::string(30, 'b') + qvtext::sj("視")).c_str());
    // Cutting at 31 bytes would leave half a character behind, so the whole character is dropped
    // and the name ends at 30.
    EXPECT_EQ(std::string(v.name), std::string(30, 'b'));
    v.setName(nullptr);
    EXPECT_STREQ(v.name, "");
    v.setIndex(4);
    EXPECT_EQ(v.index, 4);
}

TEST_F(ViewRecord, DirectionsAreStoredUnitLength) {
    struct Case {
        Vector3 in, out;
    };
    // (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0). A length of 1e-8 counts as zero and gives
    // the zero vector, where a plain division would have blown it up to (1, 0, 0).
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},     {{0, 0, -2}, {0, 0, -1}}, {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{1e-8f, 0, 0}, {0, 0, 0}}, {{0, 5, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Qvc_View v;
        v.setDirection(c.in);
        expectVector(v.direction, c.out.x, c.out.y, c.out.z, 1e-7f);
    }
}

TEST_F(ViewRecord, ViewVectorAppliesThePanningOffsets) {
    const double r = kRadiansPerDegree;
    struct Case {
        Vector3 direction;
        float pitch, heading, verticalHeading;
        Vector3 expected;
    };
    // Ten degrees past straight down is 100 degrees of elevation, which is 80 degrees seen from
    // the other side: a horizontal part of cos 80 = 0.1736 and a drop of sin 80 = 0.9848.
    const float c80 = static_cast<float>(std::cos(80 * r)),
                s80 = static_cast<float>(std::sin(80 * r));
    // Columns are direction, pitch offset, heading offset, heading for vertical views and expected
    // vector. In the row for the default direction the elevation goes from 45 to 55 degrees, so
    // the horizontal part is cos 55 = 0.5736, split evenly over x and y, and the drop is sin 55 =
    // 0.8192.
    const Case cases[] = {
        // Without offsets the stored direction comes back.
        {{-0.5f, 0.5f, -0.70710677f}, 0, 0, 0, {-0.5f, 0.5f, -0.70710677f}},
        {{0.6f, 0.8f, 0}, 0, 0, 123, {0.6f, 0.8f, 0}},
        {{1, 0, 0}, 0, 0, 0, {1, 0, 0}},
        // Straight down, whatever the heading kept for vertical views.
        {{0, 0, -1}, 0, 0, 37, {0, 0, -1}},
        // A pitch offset adds to the elevation (positive looks further down): 10 degrees past
        // straight down the view lies 80 degrees below the horizon, tilted over towards the
        // heading, as it continues from 80 and 90 degrees.
        {{0, 0, -1},
         10,
         0,
         30,
         {c80 * float(std::cos(30 * r)), c80 * float(std::sin(30 * r)), -s80}},
        {{0, 0, -1},
         10,
         0,
         -120,
         {c80 * float(std::cos(-120 * r)), c80 * float(std::sin(-120 * r)), -s80}},
        {{-0.5f, 0.5f, -0.70710677f},
         10,
         0,
         0,
         {-0.5735764f * 0.70710677f, 0.5735764f * 0.70710677f, -0.81915204f}},
        // A positive heading offset of 90 turns a view along +x to -y.
        {{1, 0, 0}, 0, 90, 0, {0, -1, 0}},
        // Nearly vertical (horizontal length 0.00005) counts as vertical here.
        {{0.00005f, 0, -1}, 10, 0, 90, {0, c80, -s80}},
    };
    for (const Case& c : cases) {
        // getViewVector takes no offsets as arguments but reads this shared state, so all three
        // values must be set before the call.
        drawInfo().panPitch = c.pitch;
        drawInfo().panHeading = c.heading;
        setVerticalViewHeading(c.verticalHeading);
        Qvc_View v;
        // Assigned without setDirection, so the nearly vertical row reaches the code with exactly
        // the horizontal length it states.
        v.direction = c.direction;
        Vector3 out;
        v.getViewVector(out);
        expectVector(out, c.expected.x, c.expected.y, c.expected.z, 2e-6f);
    }
}

TEST_F(ViewRecord, AnglesAndCamerasConvertBothWays) {
    struct Case {
        float elevation, azimuth;
        Vector3 target;
        float distance;
    };
    // None of the elevations is vertical, because there the azimuth could not be recovered from
    // the direction. The first row gives the default camera: 6·cos(-45°)·cos 45° = 3, then -3 and
    // 4.2426.
    const Case cases[] = {{45, -45, {0, 0, 0}, 6},
                          {10, 170, {1, 2, 3}, 2.5f},
                          {-30, 0, {-4, 0, 1}, 10},
                          {0, 90, {0, 0, 0}, 1}};
    for (const Case& c : cases) {
        Vector3 eye, direction;
        viewFromAngles(c.elevation, c.azimuth, c.target, c.distance, eye, direction);
        // The eye lies at target + distance × (cos a·cos e, sin a·cos e, sin e).
        const double e = c.elevation * kRadiansPerDegree, a = c.azimuth * kRadiansPerDegree;
        expectVector(eye, c.target.x + c.distance * float(std::cos(a) * std::cos(e)),
                     c.target.y + c.distance * float(std::sin(a) * std::cos(e)),
                     c.target.z + c.distance * float(std::sin(e)), 1e-5f);
        float elevation, azimuth;
        Vector3 target;
        // The distance has to be passed back in, since eye and direction fix only a line and not
        // the target point on it.
        anglesFromView(eye, direction, c.distance, elevation, azimuth, target);
        EXPECT_NEAR(elevation, c.elevation, 1e-3f);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-3f);
        expectVector(target, c.target.x, c.target.y, c.target.z, 1e-5f);
    }
    // The heading changes only through the "set heading" form.
    setVerticalViewHeading(5.0f);
    Vector3 eye, direction;
    viewFromAngles(20, 60, {0, 0, 0}, 3, eye, direction);
    // The plain form leaves the shared heading at 5; the other form, given the same angles, stores
    // the azimuth 60.
    EXPECT_EQ(verticalViewHeading(), 5.0f);
    viewFromAnglesSetHeading(20, 60, {0, 0, 0}, 3, eye, direction);
    EXPECT_EQ(verticalViewHeading(), 60.0f);
}

TEST_F(ViewRecord, VerticalDirectionsTakeTheHeadingOnlyBelowTheirThreshold) {
    setVerticalViewHeading(77.0f);
    float elevation, azimuth;
    Vector3 target;
    // Horizontal length 0.00005: above the angle form's 1e-6, so the direction's own azimuth.
    anglesFromView({0, 0, 0}, {0.00005f, 0, -1}, 1, elevation, azimuth, target);
    // The view leans towards +x, so the eye stands on the -x side of its target, which is azimuth
    // 180. getViewVector treats this same direction as vertical: the two thresholds differ, and
    // merging them would change one of the results.
    EXPECT_NEAR(azimuth, 180.0f, 1e-4f);
    // The downward component is exactly 1, so the elevation is a full 90 although the direction
    // leans by about 0.003 degrees.
    EXPECT_EQ(elevation, 90.0f);
    anglesFromView({0, 0, 0}, {0, 0, -1}, 1, elevation, azimuth, target);
    // With no horizontal part the direction has no azimuth of its own, and the shared heading
    // stands in.
    EXPECT_EQ(azimuth, 77.0f);
}

TEST_F(ViewRecord, CopyKeepsIndexAndTimeAndCloneStartsFresh) {
    const Qvc_View source = sample();
    Qvc_View copy;
    // Set to values different from those of the source, so that an overwrite by copy would be
    // seen.
    copy.index = 3;
    copy.time = 9.5;
    copy.copy(source);
    expectSameCamera(copy, source);
    EXPECT_EQ(copy.index, 3);
    EXPECT_EQ(copy.time, 9.5);
    // Copying a viewpoint onto itself must leave the name and the camera values intact.
    copy.copy(copy);
    expectSameCamera(copy, source);

    // The clone is a separate heap object that the caller deletes. It takes the camera values, but
    // its index and time are those of a new viewpoint.
    Qvc_View* clone = source.clone();
    ASSERT_NE(clone, nullptr);
    expectSameCamera(*clone, source);
    EXPECT_EQ(clone->index, -1);
    EXPECT_EQ(clone->time, 0.0);
    delete clone;

    // With 0 the very next allocation fails, so clone must return null and record the memory
    // error. The failure is lifted with -1 before anything else allocates.
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(source.clone(), nullptr);
    qvtable::failAllocationAfter(-1);
    EXPECT_EQ(engineLastError(), kErrMemory);
}

// ---- Scene file -------------------------------------------------------------------------------

TEST_F(ViewRecord, PlainAndFramedRecordsHoldTheDocumentedBytes) {
    Qvc_View v = sample();
    v.setName("abc");
    setVerticalViewHeading(-90.0f);
    const std::string plainPath = dir.file("plain.qzm");
    const std::string framedPath = dir.file("framed.qzm");
    {
        // The inner scope closes both streams, so their files are complete before they are read
        // back.
        Qvc_FileStream out(plainPath.c_str(), "wb");
        EXPECT_EQ(v.saveFilePlain(out), 0);
        Qvc_BlockStream framed(framedPath.c_str(), "wb", 10);
        framed.setVersion(10);
        EXPECT_EQ(v.saveFile(framed), 0);
    }
    const std::string fields = fieldsAfterName(v, -90.0f);
    // The plain record is 4 + 3 + 52 = 59 bytes. The framed one is 8 + 4 + 4 + 52 + 8 = 76, with a
    // mark at each end and the name padded to four bytes; the stored length stays 3, without the
    // padding.
    EXPECT_EQ(readBytes(plainPath), le32(3) + "abc" + fields);
    // The framed stream pads the three-byte name with one "_".
    EXPECT_EQ(readBytes(framedPath), "%KEY09AA" + le32(3) + "abc_" + fields + "%YEK09AA");
}

TEST_F(ViewRecord, RecordsReadBackWithTheHeadingInBothForms) {
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "framed" : "plain");
        const std::string path = dir.file(framed ? "view9.qzm" : "view8.qzm");
        // The second record follows the first in the same file, so it reads correctly only if the
        // first load stops exactly at its end. It also covers an empty name.
        Qvc_View second = sample();
        second.setName("");
        second.time = 0.5;
        {
            Qvc_BlockStream out(path.c_str(), "wb", 10);
            // loadFile picks the form from the stream's version, 8 for plain and 10 for framed, so
            // writer and reader must be given the same one.
            out.setVersion(framed ? 10 : 8);
            setVerticalViewHeading(33.0f);
            EXPECT_EQ(framed ? sample().saveFile(out) : sample().saveFilePlain(out), 0);
            setVerticalViewHeading(-12.5f);
            EXPECT_EQ(framed ? second.saveFile(out) : second.saveFilePlain(out), 0);
        }
        // Cleared so that the headings seen after loading can only have come from the records.
        setVerticalViewHeading(0.0f);
        Qvc_BlockStream in(path.c_str(), "rb", 10);
        in.setVersion(framed ? 10 : 8);
        Qvc_View a, b;
        a.index = 11;
        ASSERT_EQ(a.loadFile(in), 0);
        EXPECT_EQ(verticalViewHeading(), 33.0f);
        ASSERT_EQ(b.loadFile(in), 0);
        EXPECT_EQ(verticalViewHeading(), -12.5f);
        expectSameCamera(a, sample());
        EXPECT_EQ(a.time, 2.75);
        EXPECT_EQ(a.index, 11); // the index is not stored
        expectSameCamera(b, second);
        EXPECT_EQ(b.time, 0.5);
        // Nothing is left over, so the end word, and in the framed form the closing mark, were
        // consumed too.
        EXPECT_EQ(in.remainingBytes(), 0);
    }
}

TEST_F(ViewRecord, ALongStoredNameKeepsItsFirst31Bytes) {
    const Qvc_View v = sample();
    const std::string name(40, 'n');
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "framed" : "plain");
        const std::string path = dir.file("long.qzm");
        // The load must step over all 40 name bytes although it keeps only 31; otherwise the last
        // nine would be taken for the eye. The length is a multiple of four, so the same body,
        // without padding, serves both forms.
        const std::string body = le32(40) + name + fieldsAfterName(v, 15.0f);
        writeBytes(path, framed ? "%KEY09AA" + body + "%YEK09AA" : body);
        Qvc_BlockStream in(path.c_str(), "rb", 10);
        in.setVersion(framed ? 10 : 8);
        Qvc_View back;
        ASSERT_EQ(back.loadFile(in), 0);
        EXPECT_EQ(std::string(back.name), std::string(31, 'n'));
        expectSameVector(back.eye, v.eye);
        EXPECT_EQ(back.distance, v.distance);
        EXPECT_EQ(back.time, v.time);
        EXPECT_EQ(verticalViewHeading(), 15.0f);
    }
}

TEST_F(ViewRecord, DamagedRecordsAreRefusedAndChangeNothing) {
    const Qvc_View v = sample();
    const std::string fields = fieldsAfterName(v, 15.0f);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The cuts fall at different stages: the 40-byte name uses up the whole file, 30 bytes of
    // fields end in the middle of the eighth float, and dropping the last four bytes leaves every
    // value readable with only the end word missing. The last case shows that nothing may be
    // stored before the end word has been checked.
    const Case cases[] = {
        {"negative name length", le32(-1) + fields},
        {"name beyond the file", le32(1000000) + "abc" + fields},
        {"name eats the fields", le32(40) + std::string(40, 'x')},
        {"record cut short", le32(3) + "abc" + fields.substr(0, 30)},
        {"no end word", le32(3) + "abc" + fields.substr(0, fields.size() - 4)},
        {"nothing at all", ""},
    };
    for (const bool framed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (framed ? " (framed)" : " (plain)"));
            const std::string path = dir.file("damaged.qzm");
            // The framed cases get their opening mark, so that the damage is met inside the
            // record. The empty case stays without one and tests a file of no bytes.
            writeBytes(path, framed && !c.bytes.empty() ? "%KEY09AA" + c.bytes : c.bytes);
            // Differs from the 15 in the records, so a heading applied too early by a failing load
            // would show.
            setVerticalViewHeading(-4.0f);
            Qvc_BlockStream in(path.c_str(), "rb", 10);
            in.setVersion(framed ? 10 : 8);
            Qvc_View back;
            back.setName("kept");
            back.time = 1.25;
            const Qvc_View before = back;
            EXPECT_EQ(back.loadFile(in), kErrRead);
            EXPECT_EQ(engineLastError(), kErrRead);
            expectSameCamera(back, before);
            EXPECT_EQ(back.time, 1.25);
            EXPECT_EQ(verticalViewHeading(), -4.0f);
            // The error stays set until it is cleared; without this the next case could pass on
            // the error of the one before.
            clearEngineError();
        }
    }
}

// ---- VRML ---------------------------------------------------------------------------------------

TEST_F(ViewRecord, VrmlViewpointOnlyWithTheViewOption) {
    const std::string path = dir.file("none.wrl");
    {
        Qvc_VrmlStream out(path.c_str(), "w");
        ASSERT_TRUE(out.isOpen());
        // The other option bits stay on, so the empty file shows that none of them brings out a
        // viewpoint.
        sample().vrmlFileOut(out, 0xBBEE & ~kVrmlOptionView);
    }
    EXPECT_EQ(qvtest::readText(path), "");
}

TEST_F(ViewRecord, VrmlViewpointTurnsZUpIntoYUp) {
    Qvc_View v;
    v.eye = {1, 2, 3};
    v.direction = {0.6f, 0.0f, -0.8f};
    v.distance = 5;
    v.index = 4;
    const std::string path = dir.file("view.wrl");
    {
        Qvc_VrmlStream out(path.c_str(), "w");
        out.setIndentText("  ");
        setVrmlIndentSwitch(1);
        // Starts one level deep, so the node line is indented by two spaces and its fields by
        // four. The node must bring the depth back to 1 for whatever is written after it.
        out.raiseDepth();
        v.vrmlFileOut(out, kVrmlOptionView);
        EXPECT_EQ(out.depth(), 1);
    }
    const std::vector<std::string> lines = linesOf(qvtest::readText(path), "\n");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "  Viewpoint {");
    // A point (x, y, z) becomes (x, z, -y), so the eye (1, 2, 3) is written as 1 3 -2.
    EXPECT_EQ(lines[2], "    position 1 3 -2");
    EXPECT_EQ(lines[3], "    fieldOfView 0.523599");
    // The viewpoint has no name here, so the description is made from its index.
    EXPECT_EQ(lines[4], "    description \"VIEW_4\"");
    EXPECT_EQ(lines[5], "  }");
    // The orientation turns VRML's default camera (looking along -z) onto the view direction
    // mapped into y-up coordinates, (0.6, -0.8, 0).
    ASSERT_EQ(lines[1].rfind("    orientation ", 0), 0u);
    // Four spaces, the eleven letters of the keyword and one space make the 16 characters cut off.
    const std::vector<double> o = numbersOf(lines[1].substr(16));
    ASSERT_EQ(o.size(), 4u);
    // Checked by its effect, because different axis and angle pairs can turn the camera onto the
    // same direction. This tests where the camera looks, not its roll about that line.
    const Vector3 looked = turned({0, 0, -1}, {float(o[0]), float(o[1]), float(o[2])}, float(o[3]));
    expectVector(looked, 0.6f, -0.8f, 0.0f, 1e-4f);
}

TEST_F(ViewRecord, VrmlPositionOfAZeroPrintsNoNegativeZero) {
    Qvc_View v;
    // The mapping negates y, and negating 0 gives a negative zero that would print as "-0".
    v.eye = {0, 0, 0};
    const std::string path = dir.file("zero.wrl");
    {
        Qvc_VrmlStream out(path.c_str(), "w");
        v.vrmlFileOut(out, kVrmlOptionView);
    }
    EXPECT_NE(qvtest::readText(path).find("position 0 0 0\n"), std::string::npos);
}

// ---- Render files
// ---------------------------------------------------------------------------------

TEST_F(ViewRecord, TextRenderLinesWithTheFixedClipDistances) {
    drawInfo().clippingMode = 1; // the fixed distances 0.085 and 42.5
    setVerticalViewHeading(0.0f);
    Qvc_View v;
    v.eye = {1, 2, 3};
    v.direction = {0.6f, 0.8f, 0};
    v.bank = 0;
    const std::string path = dir.file("view.qza");
    {
        Qvc_RenderTextStream out(path.c_str());
        EXPECT_EQ(v.raytraceFileOut(out, 640, 480), 0);
    }
    const std::vector<std::string> lines = linesOf(readBytes(path), "\r\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "1 2 3");
    EXPECT_EQ(lines[1], "0.6 0.8 0");
    // The text holds rounded digits, so the up vector is compared with the helper's result within
    // a tolerance. The helper gets the same heading of 0 that is in force during writing.
    Vector3 up;
    calcUpVector(v.direction, v.bank, 0.0f, up);
    const std::vector<double> u = numbersOf(lines[2]);
    ASSERT_EQ(u.size(), 3u);
    EXPECT_NEAR(u[0], up.x, 1e-5);
    EXPECT_NEAR(u[1], up.y, 1e-5);
    EXPECT_NEAR(u[2], up.z, 1e-5);
    EXPECT_NEAR(u[2], 1.0, 1e-5); // a level view is upright
    // Near and far distance, field of view, width and height. The angle is written in degrees, so
    // the default 0.5235988 radians appears as 30.
    EXPECT_EQ(lines[3], "0.085 42.5 30 640 480");
}

TEST_F(ViewRecord, BinaryRenderValuesWithTheFixedClipDistances) {
    drawInfo().clippingMode = 1;
    setVerticalViewHeading(45.0f);
    Qvc_View v;
    v.eye = {-1, 0.5f, 2};
    v.direction = {0, 0, -1}; // straight down: the up vector follows the heading
    v.fieldOfView = 1.0f;
    const std::string path = dir.file("view.qzb");
    {
        Qvc_RenderBinaryStream out(path.c_str());
        EXPECT_EQ(v.binaryFileOut(out, 320, 200), 0);
    }
    Vector3 up;
    calcUpVector(v.direction, v.bank, 45.0f, up);
    // The same order as in the text file: twelve floats and two integers, 56 bytes. The comparison
    // is byte for byte, so the expected up vector comes from the same helper, and one radian is
    // converted by a float multiplication.
    EXPECT_EQ(readBytes(path), leFloats({-1, 0.5f, 2, 0, 0, -1, up.x, up.y, up.z, 0.085f, 42.5f,
                                         1.0f * 57.295776f}) +
                                   le32(320) + le32(200));
}

TEST_F(ViewRecord, AutomaticClipDistancesAreThoseOfTheViewpointWritten) {
    drawInfo().clippingMode = 0;
    // Two distances, so that clip values left over from another camera could not suit both.
    for (const float away : {5.0f, 50.0f}) {
        Qvc_View v;
        v.eye = {away, 0, 0};
        v.direction = {-1, 0, 0};
        const std::string path = dir.file("auto.qza");
        {
            Qvc_RenderTextStream out(path.c_str());
            EXPECT_EQ(v.raytraceFileOut(out, 100, 100), 0);
        }
        const std::vector<std::string> lines = linesOf(readBytes(path), "\r\n");
        ASSERT_EQ(lines.size(), 4u);
        const std::vector<double> last = numbersOf(lines[3]);
        ASSERT_EQ(last.size(), 5u);
        // The tolerance grows with the distance because printed numbers keep a limited count of
        // digits, which makes the rounding error relative: 0.0005 at 5 units, 0.005 at 50.
        EXPECT_NEAR(last[0], drawInfo().calcNearClip(1, &v), 1e-4 * away);
        EXPECT_NEAR(last[1], drawInfo().calcFarClip(1, &v), 1e-4 * away);
        EXPECT_GT(last[1], away * 0.5); // the far plane lies beyond the scene seen from there
    }
}
