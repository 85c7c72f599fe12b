// The 1400 family as a caller sees it through libvendra.so: every primitive's parameters read
// back as the primitive holds them after its setter's limits, point lists through safe arrays
// (elements outside the caller's array refused, never read or written), the shape's name,
// placement, colour, box, meshes, plug-in data and handle switches, and the error of every
// routine for a bad model, a bad shape and a primitive of another type.
#include "vendra.h"

#include "../../model/tests/apitest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using apitest::basic;
using apitest::text;

// CP932 bytes of the names the engine gives.
const std::string kDefaultShapeName = "\x8c\x60\x8f\xf3";          // 形状
const std::string kInner = "\x93\xe0\x91\xa4";                     // 内側
const std::string kOuter = "\x8a\x4f\x91\xa4";                     // 外側
const std::string kSection = "\x92\x66\x96\xca";                   // 断面
const std::string kFrontRoof = "\x8e\xe8\x91\x4f\x89\xae\x8d\xaa"; // 手前屋根

// The descriptor points straight into the vector without copying, so the vector must outlive it
// and must not be resized while it is in use. The lower bound is the index of the first element:
// three values with a bound of 1 have the indices 1, 2 and 3. The element size follows from T: 8
// for a ProfilePoint, 4 for a flag and 12 for a Vector3.
template <class T> QvSafeArray arrayOf(std::vector<T>& values, int32_t lowerBound = 0) {
    return QvSafeArray{uint32_t(sizeof(T)), lowerBound, uint32_t(values.size()), values.data()};
}

// Holds the one model that a test's shapes share. GoogleTest builds a new fixture object for each
// test, so a model number never carries over from one test to the next.
class ShapeParamsApi : public apitest::EngineApiTest {
protected:
    // A new model holding one shape of the type; the shape's number.
    int32_t shapeOf(int32_t type) {
        // The model is made by the first call only; later calls add their shapes to the same
        // model. A test that needs a model placed somewhere particular sets the member first, and
        // this line then leaves it alone.
        if (model < 0)
            model = Qvi_CreateModel();
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so cannot stand in a function that returns a number.
        EXPECT_GE(model, 0);
        const int32_t n = Qvi_CreateShape(model, type);
        EXPECT_GE(n, 0) << type;
        return n;
    }
    // Starts from a null string, lets the routine fill it, copies the bytes out and only then
    // frees it. The string belongs to the caller, so the copy has to come before the free.
    std::string shapeName(int32_t n) {
        QvBasicString name = nullptr;
        EXPECT_EQ(Qvi_GetShapeName(model, n, &name), 0);
        const std::string result = text(name);
        qvFreeBasicString(name);
        return result;
    }
    // Same ownership as in shapeName; the extra index picks one mesh of the shape, counted from 0.
    std::string meshName(int32_t n, int32_t mesh) {
        QvBasicString name = nullptr;
        EXPECT_EQ(Qvi_GetPrimitiveName(model, n, mesh, &name), 0);
        const std::string result = text(name);
        qvFreeBasicString(name);
        return result;
    }
    // The shape placed again where it is, so that its meshes are built.
    void rebuild(int32_t n) {
        // Reads the placement and writes the same values back, so the only effect a caller should
        // see is the rebuild. A failed ASSERT here leaves just this helper, and the calling test
        // runs on.
        Vector3 location, rotation, size;
        ASSERT_EQ(Qvi_GetShapeOffset(model, n, &location, &rotation, &size), 0);
        ASSERT_EQ(Qvi_SetShapeOffset(model, n, &location, &rotation, &size), 0);
    }

    // A negative number means that no model has been made yet, which is what shapeOf tests for.
    int32_t model = -1;
};

// ---- Every setter's value, read back after the primitive's limits ---------------------------

struct ParameterCase {
    // One row of the round trip test. The label names the row in a failure message, since all rows
    // run through the same loop.
    const char* label;
    int32_t type;
    // Called with the model and the shape; gives back the setter's own result so that the loop can
    // check it.
    std::function<int32_t(int32_t, int32_t)> set;
    // Reads the parameters back and checks them itself. It returns nothing, which lets it use
    // ASSERT; it must not change the shape, because the loop calls it a second time after a
    // rebuild.
    std::function<void(int32_t, int32_t)> expectStored;
};

// The rows mix values inside the limits with values beyond them, so one call shows both what is
// kept and what is cut. The type numbers are those given to Qvi_CreateShape; type 2, the box, has
// no row because it has no parameters of its own to read.
std::vector<ParameterCase> parameterCases() {
    return {
        {"polygon", 0, [](int32_t m, int32_t s) { return Qvi_SetPolygonParameter(m, s, 1, 1); },
         [](int32_t m, int32_t s) {
             // Neither output starts at a value that is expected, so a getter that returned 0
             // without writing them would still fail.
             int32_t smooth = -1, back = -1;
             ASSERT_EQ(Qvi_GetPolygonParameter(m, s, &smooth, &back), 0);
             EXPECT_EQ(smooth, 1);
             EXPECT_EQ(back, 1);
         }},
        {"sphere", 1,
         [](int32_t m, int32_t s) {
             // All the values but the last switch are beyond a limit or out of order. The counts
             // 60 and 1 come back as 50 and 2. Of the angles 30 and 120, the second is cut to 90
             // and the larger becomes the top, giving 90 and 30. The start 370 and end 380 each
             // lose a full turn, giving 10 and 20.
             float top = 30, bottom = 120, start = 370, end = 380;
             return Qvi_SetSphereParameter(m, s, 60, 1, &top, &bottom, &start, &end, 1);
         },
         [](int32_t m, int32_t s) {
             int32_t lat = 0, lon = 0, sect = 0;
             float top = 0, bottom = 0, start = 0, end = 0;
             ASSERT_EQ(Qvi_GetSphereParameter(m, s, &lat, &lon, &top, &bottom, &start, &end, &sect),
                       0);
             EXPECT_EQ(lat, 50);
             EXPECT_EQ(lon, 2);
             EXPECT_FLOAT_EQ(top, 90);
             EXPECT_FLOAT_EQ(bottom, 30);
             EXPECT_FLOAT_EQ(start, 10);
             EXPECT_FLOAT_EQ(end, 20);
             EXPECT_EQ(sect, 1);
         }},
        {"cylinder", 3,
         [](int32_t m, int32_t s) {
             // The negative ratio is raised to 0 and the 100 segments are cut to 80, while the
             // angles 0 and 90 lie within the limits and come back unchanged.
             float ratio = -0.5f, start = 0, end = 90;
             return Qvi_SetCylinderParameter(m, s, &ratio, 100, &start, &end, 1);
         },
         [](int32_t m, int32_t s) {
             // The start value 9 matters for the ratio and the start angle, whose expected value
             // is 0: variables that began at 0 would pass even if the getter never wrote them.
             float ratio = 9, start = 9, end = 9;
             int32_t segments = 0, sect = 0;
             ASSERT_EQ(Qvi_GetCylinderParameter(m, s, &ratio, &segments, &start, &end, &sect), 0);
             EXPECT_EQ(ratio, 0.0f);
             EXPECT_EQ(segments, 80);
             EXPECT_FLOAT_EQ(start, 0);
             EXPECT_FLOAT_EQ(end, 90);
             EXPECT_EQ(sect, 1);
         }},
        {"pole", 4,
         [](int32_t m, int32_t s) {
             // Both numbers are beyond a limit: the ratio 2 is cut to 1, and the single side is
             // raised to 3, the fewest that can enclose an area.
             float ratio = 2;
             return Qvi_SetPoleParameter(m, s, &ratio, 1, 1);
         },
         [](int32_t m, int32_t s) {
             float ratio = 0;
             int32_t sides = 0, sect = 0;
             ASSERT_EQ(Qvi_GetPoleParameter(m, s, &ratio, &sides, &sect), 0);
             EXPECT_EQ(ratio, 1.0f);
             EXPECT_EQ(sides, 3);
             EXPECT_EQ(sect, 1);
         }},
        {"ring", 5,
         [](int32_t m, int32_t s) {
             // The inner radius 1.5 is cut to 0.99, so it stays below 1 and some ring is left. The
             // tube count 1 is raised to 2 and the revolution count 100 is cut to 80. The negative
             // angle -30 is kept as it is and not turned into 330.
             float inner = 1.5f, ts = -30, te = 30, rs = 0, re = 180;
             return Qvi_SetRingParameter(m, s, &inner, 1, 100, &ts, &te, &rs, &re, 1);
         },
         [](int32_t m, int32_t s) {
             float inner = 0, ts = 0, te = 0, rs = 0, re = 0;
             int32_t tube = 0, rev = 0, sect = 0;
             ASSERT_EQ(Qvi_GetRingParameter(m, s, &inner, &tube, &rev, &ts, &te, &rs, &re, &sect),
                       0);
             EXPECT_FLOAT_EQ(inner, 0.99f);
             EXPECT_EQ(tube, 2);
             EXPECT_EQ(rev, 80);
             EXPECT_FLOAT_EQ(ts, -30);
             EXPECT_FLOAT_EQ(te, 30);
             EXPECT_FLOAT_EQ(rs, 0);
             EXPECT_FLOAT_EQ(re, 180);
             EXPECT_EQ(sect, 1);
         }},
        {"solid of revolution", 6,
         [](int32_t m, int32_t s) {
             std::vector<ProfilePoint> points{{0, 0}, {0.5f, 0}, {0.5f, 1}};
             std::vector<int32_t> flags{0, 1, 0};
             // The lists go in with a lower bound of 1 and are read back below with a bound of 0.
             // The same points must come out, so the bound belongs to each caller's array and is
             // not stored with the profile.
             QvSafeArray p = arrayOf(points, 1), f = arrayOf(flags, 1);
             float start = 0, end = 270;
             // The 200 segments come back as 80, while the angles and the points are kept as
             // given. The 3 is the number of points and has to match what both arrays can supply.
             return Qvi_SetRevolveParameter(m, s, 200, &start, &end, 0, 1, 3, &p, &f);
         },
         [](int32_t m, int32_t s) {
             int32_t count = 0;
             // The count is asked for first, as a caller must do to know how large its arrays have
             // to be.
             ASSERT_EQ(Qvi_GetRevolvePointNum(m, s, &count), 0);
             ASSERT_EQ(count, 3);
             std::vector<ProfilePoint> points(3);
             // Flags of 0 are expected, so the buffer starts at -1 to tell a written 0 from an
             // element that was never touched.
             std::vector<int32_t> flags(3, -1);
             QvSafeArray p = arrayOf(points), f = arrayOf(flags);
             int32_t segments = 0, smoothing = -1, sect = 0;
             float start = 9, end = 9;
             ASSERT_EQ(Qvi_GetRevolveParameter(m, s, &segments, &start, &end, &smoothing, &sect, 3,
                                               &p, &f),
                       0);
             EXPECT_EQ(segments, 80);
             EXPECT_FLOAT_EQ(start, 0);
             EXPECT_FLOAT_EQ(end, 270);
             EXPECT_EQ(smoothing, 0);
             EXPECT_EQ(sect, 1);
             EXPECT_EQ(points[2].x, 0.5f);
             EXPECT_EQ(points[2].y, 1.0f);
             EXPECT_EQ(flags, (std::vector<int32_t>{0, 1, 0}));
         }},
        {"extrusion", 7,
         [](int32_t m, int32_t s) {
             // A closed outline of four corners with only the third flagged, so flags that were
             // shifted or reversed on the way would not match the list expected below.
             std::vector<ProfilePoint> points{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
             std::vector<int32_t> flags{0, 0, 1, 0};
             QvSafeArray p = arrayOf(points), f = arrayOf(flags);
             return Qvi_SetPullParameter(m, s, 1, 4, &p, &f);
         },
         [](int32_t m, int32_t s) {
             int32_t count = 0, sect = 0;
             ASSERT_EQ(Qvi_GetPullPointNum(m, s, &count), 0);
             ASSERT_EQ(count, 4);
             std::vector<ProfilePoint> points(4);
             std::vector<int32_t> flags(4, -1);
             QvSafeArray p = arrayOf(points), f = arrayOf(flags);
             ASSERT_EQ(Qvi_GetPullParameter(m, s, &sect, 4, &p, &f), 0);
             EXPECT_EQ(sect, 1);
             EXPECT_EQ(points[1].x, 1.0f);
             EXPECT_EQ(points[3].y, 1.0f);
             EXPECT_EQ(flags, (std::vector<int32_t>{0, 0, 1, 0}));
         }},
        {"sweep", 8,
         [](int32_t m, int32_t s) {
             // Path and profile have their flags set at different places, the second and the
             // first, so a mix-up of the two flag lists would show.
             std::vector<Vector3> path{{0, 0, 0}, {0, 0, 1}, {1, 0, 2}};
             std::vector<int32_t> pathFlags{0, 1, 0};
             std::vector<ProfilePoint> profile{{0, 0}, {0.2f, 0}, {0.2f, 0.2f}};
             std::vector<int32_t> profileFlags{1, 0, 0};
             QvSafeArray pp = arrayOf(path), pf = arrayOf(pathFlags), qp = arrayOf(profile),
                         qf = arrayOf(profileFlags);
             return Qvi_SetSweepParameter(m, s, 1, 3, &pp, &pf, 3, &qp, &qf);
         },
         [](int32_t m, int32_t s) {
             int32_t pathCount = 0, profileCount = 0, sect = 0;
             // One call gives both counts, the path's first and the profile's second.
             ASSERT_EQ(Qvi_GetSweepPointNum(m, s, &pathCount, &profileCount), 0);
             ASSERT_EQ(pathCount, 3);
             ASSERT_EQ(profileCount, 3);
             std::vector<Vector3> path(3);
             std::vector<int32_t> pathFlags(3, -1), profileFlags(3, -1);
             std::vector<ProfilePoint> profile(3);
             QvSafeArray pp = arrayOf(path), pf = arrayOf(pathFlags), qp = arrayOf(profile),
                         qf = arrayOf(profileFlags);
             ASSERT_EQ(Qvi_GetSweepParameter(m, s, &sect, 3, &pp, &pf, 3, &qp, &qf), 0);
             EXPECT_EQ(sect, 1);
             // The path is compared within a tolerance, while the profile is compared exactly
             // below. Only the profile is expected back bit for bit.
             EXPECT_NEAR(path[2].x, 1, 1e-4);
             EXPECT_NEAR(path[2].z, 2, 1e-4);
             EXPECT_EQ(pathFlags, (std::vector<int32_t>{0, 1, 0}));
             EXPECT_EQ(profile[1].x, 0.2f);
             EXPECT_EQ(profileFlags, (std::vector<int32_t>{1, 0, 0}));
         }},
        {"wall", 9,
         [](int32_t m, int32_t s) {
             // The width 0.8 and the left distance 0.5 add up to more than 1. The setter takes
             // them all the same, and the getter gives them back unchanged until the shape is
             // built again.
             float w = 0.8f, h = 0.4f, l = 0.5f, d = 0.3f;
             return Qvi_SetWallParameter(m, s, 2, &w, &h, &l, &d, 0, 1);
         },
         [](int32_t m, int32_t s) {
             int32_t type = 0, section = -1, offset = -1;
             float w = 0, h = 0, l = 0, d = 0;
             ASSERT_EQ(Qvi_GetWallParameter(m, s, &type, &w, &h, &l, &d, &section, &offset), 0);
             EXPECT_EQ(type, 2);
             EXPECT_FLOAT_EQ(w, 0.8f);
             EXPECT_FLOAT_EQ(h, 0.4f);
             EXPECT_FLOAT_EQ(l, 0.5f); // held to 1 - W by the next build
             EXPECT_FLOAT_EQ(d, 0.3f);
             EXPECT_EQ(section, 0);
             EXPECT_EQ(offset, 1);
         }},
        {"roof", 10,
         [](int32_t m, int32_t s) {
             // A height above 1 and a negative thickness are chosen on purpose: both must come
             // back exactly, unlike the cylinder's negative ratio, which its setter raises to 0.
             float w = 0.5f, h = 1.5f, t = -0.1f;
             return Qvi_SetRoofParameter(m, s, 1, &w, &h, &t, 3);
         },
         [](int32_t m, int32_t s) {
             int32_t type = 0, direction = 0;
             float w = 0, h = 0, t = 0;
             ASSERT_EQ(Qvi_GetRoofParameter(m, s, &type, &w, &h, &t, &direction), 0);
             EXPECT_EQ(type, 1);
             EXPECT_EQ(w, 0.5f);
             EXPECT_EQ(h, 1.5f); // stored without limits
             EXPECT_EQ(t, -0.1f);
             EXPECT_EQ(direction, 3);
         }},
    };
}

// Each row gets its own shape, but all of them are in one model, so the shapes made earlier are
// still there while the later ones are set and read.
TEST_F(ShapeParamsApi, EveryGetterGivesWhatItsSetterStored) {
    for (const ParameterCase& c : parameterCases()) {
        SCOPED_TRACE(c.label);
        const int32_t s = shapeOf(c.type);
        EXPECT_EQ(Qvi_GetShapeType(model, s), c.type);
        EXPECT_EQ(c.set(model, s), 0);
        c.expectStored(model, s);
        // The values survive a rebuild of the meshes.
        rebuild(s);
        // The wall is left out because its rebuild changes the values: with a width of 0.8 the
        // left distance 0.5 is cut to 1 - 0.8 = 0.2, and the row still expects 0.5. The next test
        // covers that case.
        if (c.type != 9)
            c.expectStored(model, s);
    }
}

TEST_F(ShapeParamsApi, TheWallsOpeningIsHeldInsideTheWallByTheNextBuild) {
    const int32_t s = shapeOf(9);
    // Both directions overrun: 0.8 + 0.5 = 1.3 across and 0.7 + 0.6 = 1.3 upwards. The width and
    // height are kept and the distances give way, to 1 - 0.8 = 0.2 and 1 - 0.7 = 0.3.
    float w = 0.8f, h = 0.7f, l = 0.5f, d = 0.6f;
    ASSERT_EQ(Qvi_SetWallParameter(model, s, 2, &w, &h, &l, &d, 1, 0), 0);
    // Without this step the getter would still give the distances as they were set, because the
    // setter itself does not cut them.
    rebuild(s);
    int32_t type = 0, section = 0, offset = 0;
    ASSERT_EQ(Qvi_GetWallParameter(model, s, &type, &w, &h, &l, &d, &section, &offset), 0);
    EXPECT_FLOAT_EQ(w, 0.8f);
    EXPECT_FLOAT_EQ(l, 0.2f);
    EXPECT_FLOAT_EQ(h, 0.7f);
    EXPECT_FLOAT_EQ(d, 0.3f);
}

// ---- Errors ---------------------------------------------------------------------------------

struct Routine {
    const char* name;
    bool typed; // a parameter routine of one primitive type (the wall's here)
    // The arguments other than the model and the shape are fixed inside each entry, so one loop
    // can call routines with quite different parameter lists.
    std::function<int32_t(int32_t, int32_t)> call;
};

// The entries capture nothing and work on static variables, since they are called after this
// function has returned and its locals would be gone by then. Getters and setters share those
// variables, so their values mean nothing after a call; the test looks at the result codes alone.
std::vector<Routine> routines() {
    static Vector3 v{1, 1, 1};
    static float f = 0.5f;
    static int32_t i = 0;
    static QvBasicString out = nullptr;
    // Descriptors of no elements, with the element size that each list calls for: 8 for profile
    // points, 4 for flags and 12 for path points. The entries ask for 0 elements from them, so the
    // refusal under test comes from the model, the shape or the type and not from a list.
    static QvSafeArray empty{8, 0, 0, nullptr};
    static QvSafeArray emptyFlags{4, 0, 0, nullptr};
    static QvSafeArray emptyPath{12, 0, 0, nullptr};
    return {
        {"Qvi_GetShapeName", false,
         [](int32_t m, int32_t s) { return Qvi_GetShapeName(m, s, &out); }},
        {"Qvi_SetShapeName", false,
         [](int32_t m, int32_t s) { return Qvi_SetShapeName(m, s, &out); }},
        {"Qvi_GetShapeType", false, [](int32_t m, int32_t s) { return Qvi_GetShapeType(m, s); }},
        {"Qvi_GetShapeOffset", false,
         [](int32_t m, int32_t s) { return Qvi_GetShapeOffset(m, s, &v, &v, &v); }},
        {"Qvi_SetShapeOffset", false,
         [](int32_t m, int32_t s) { return Qvi_SetShapeOffset(m, s, &v, &v, &v); }},
        {"Qvi_GetShapeColor", false, [](int32_t m, int32_t s) { return Qvi_GetShapeColor(m, s); }},
        {"Qvi_SetShapeColor", false,
         [](int32_t m, int32_t s) { return Qvi_SetShapeColor(m, s, 0); }},
        {"Qvi_GetShapeBoundary", false,
         [](int32_t m, int32_t s) { return Qvi_GetShapeBoundary(m, s, 0, &v); }},
        {"Qvi_GetPrimitiveListNum", false,
         [](int32_t m, int32_t s) { return Qvi_GetPrimitiveListNum(m, s); }},
        {"Qvi_GetPrimitiveName", false,
         [](int32_t m, int32_t s) { return Qvi_GetPrimitiveName(m, s, 0, &out); }},
        {"Qvi_SetShapeHandleControlSW", false,
         [](int32_t m, int32_t s) { return Qvi_SetShapeHandleControlSW(m, s, 7, 7, 7); }},
        {"Qvi_GetShapeHandleControlSW", false,
         [](int32_t m, int32_t s) { return Qvi_GetShapeHandleControlSW(m, s, &i, &i, &i); }},
        {"Qvi_SetPlugin", false,
         [](int32_t m, int32_t s) { return Qvi_SetPlugin(m, s, 1, &out, &out, &out); }},
        {"Qvi_GetPlugin", false,
         [](int32_t m, int32_t s) { return Qvi_GetPlugin(m, s, &i, &out, &out, &out); }},
        {"Qvi_GetPluginID", false, [](int32_t m, int32_t s) { return Qvi_GetPluginID(m, s); }},
        {"Qvi_GetPolygonParameter", true,
         [](int32_t m, int32_t s) { return Qvi_GetPolygonParameter(m, s, &i, &i); }},
        {"Qvi_SetPolygonParameter", true,
         [](int32_t m, int32_t s) { return Qvi_SetPolygonParameter(m, s, 0, 0); }},
        {"Qvi_GetSphereParameter", true,
         [](int32_t m, int32_t s) {
             return Qvi_GetSphereParameter(m, s, &i, &i, &f, &f, &f, &f, &i);
         }},
        {"Qvi_SetSphereParameter", true,
         [](int32_t m, int32_t s) {
             return Qvi_SetSphereParameter(m, s, 8, 16, &f, &f, &f, &f, 0);
         }},
        {"Qvi_GetCylinderParameter", true,
         [](int32_t m, int32_t s) { return Qvi_GetCylinderParameter(m, s, &f, &i, &f, &f, &i); }},
        {"Qvi_SetCylinderParameter", true,
         [](int32_t m, int32_t s) { return Qvi_SetCylinderParameter(m, s, &f, 8, &f, &f, 0); }},
        {"Qvi_GetPoleParameter", true,
         [](int32_t m, int32_t s) { return Qvi_GetPoleParameter(m, s, &f, &i, &i); }},
        {"Qvi_SetPoleParameter", true,
         [](int32_t m, int32_t s) { return Qvi_SetPoleParameter(m, s, &f, 8, 0); }},
        {"Qvi_GetRingParameter", true,
         [](int32_t m, int32_t s) {
             return Qvi_GetRingParameter(m, s, &f, &i, &i, &f, &f, &f, &f, &i);
         }},
        {"Qvi_SetRingParameter", true,
         [](int32_t m, int32_t s) {
             return Qvi_SetRingParameter(m, s, &f, 8, 8, &f, &f, &f, &f, 0);
         }},
        {"Qvi_GetRevolvePointNum", true,
         [](int32_t m, int32_t s) { return Qvi_GetRevolvePointNum(m, s, &i); }},
        {"Qvi_GetRevolveParameter", true,
         [](int32_t m, int32_t s) {
             return Qvi_GetRevolveParameter(m, s, &i, &f, &f, &i, &i, 0, &empty, &emptyFlags);
         }},
        {"Qvi_SetRevolveParameter", true,
         [](int32_t m, int32_t s) {
             return Qvi_SetRevolveParameter(m, s, 8, &f, &f, 0, 0, 0, &empty, &emptyFlags);
         }},
        {"Qvi_GetPullPointNum", true,
         [](int32_t m, int32_t s) { return Qvi_GetPullPointNum(m, s, &i); }},
        {"Qvi_GetPullParameter", true,
         [](int32_t m, int32_t s) {
             return Qvi_GetPullParameter(m, s, &i, 0, &empty, &emptyFlags);
         }},
        {"Qvi_SetPullParameter", true,
         [](int32_t m, int32_t s) {
             return Qvi_SetPullParameter(m, s, 0, 0, &empty, &emptyFlags);
         }},
        {"Qvi_GetSweepPointNum", true,
         [](int32_t m, int32_t s) { return Qvi_GetSweepPointNum(m, s, &i, &i); }},
        {"Qvi_GetSweepParameter", true,
         [](int32_t m, int32_t s) {
             return Qvi_GetSweepParameter(m, s, &i, 0, &emptyPath, &emptyFlags, 0, &empty,
                                          &emptyFlags);
         }},
        {"Qvi_SetSweepParameter", true,
         [](int32_t m, int32_t s) {
             return Qvi_SetSweepParameter(m, s, 0, 0, &emptyPath, &emptyFlags, 0, &empty,
                                          &emptyFlags);
         }},
        {"Qvi_GetSweepPoint", true,
         [](int32_t m, int32_t s) { return Qvi_GetSweepPoint(m, s, 0, &emptyPath, &emptyFlags); }},
        {"Qvi_SetSweepPoint", true,
         [](int32_t m, int32_t s) { return Qvi_SetSweepPoint(m, s, 0, &emptyPath, &emptyFlags); }},
        {"Qvi_GetRoofParameter", true,
         [](int32_t m, int32_t s) { return Qvi_GetRoofParameter(m, s, &i, &f, &f, &f, &i); }},
        {"Qvi_SetRoofParameter", true,
         [](int32_t m, int32_t s) { return Qvi_SetRoofParameter(m, s, 0, &f, &f, &f, 0); }},
    };
}

TEST_F(ShapeParamsApi, BadModelBadShapeAndAnotherTypeAreRefused) {
    // The box is the only shape in the model while the table runs, so the number after it names no
    // shape. The roof and the wall are made after the loop for that reason: either could take that
    // number and spoil the check.
    const int32_t box = shapeOf(2);
    for (const Routine& r : routines()) {
        SCOPED_TRACE(r.name);
        // A bad model gives -2 and a bad shape gives -3. The two codes differ, so these calls also
        // show which of the arguments was refused.
        EXPECT_EQ(r.call(model + 5, 0), -2);
        EXPECT_EQ(r.call(-1, 0), -2);
        EXPECT_EQ(r.call(model, -1), -3);
        EXPECT_EQ(r.call(model, box + 1), -3);
        // The other routines work on a shape of any type, so the box is a proper argument for them
        // and no error is expected.
        if (r.typed) {
            // A box is none of the parameter routines' primitives.
            EXPECT_EQ(r.call(model, box), -1401);
        }
    }
    // Wall routines on a roof and the other way round.
    const int32_t roof = shapeOf(10);
    int32_t i = 0;
    float f = 0;
    // Roof and wall both have parameters, so this goes further than the box does: a shape that
    // merely has parameters is not enough, it must be of the routine's own type.
    EXPECT_EQ(Qvi_GetWallParameter(model, roof, &i, &f, &f, &f, &f, &i, &i), -1401);
    EXPECT_EQ(Qvi_SetWallParameter(model, roof, 0, &f, &f, &f, &f, 1, 0), -1401);
    const int32_t wall = shapeOf(9);
    EXPECT_EQ(Qvi_GetRoofParameter(model, wall, &i, &f, &f, &f, &i), -1401);
    // The same call on a real wall succeeds, which shows that the -1401 above came from the
    // shape's type and not from the other arguments.
    EXPECT_EQ(Qvi_GetWallParameter(model, wall, &i, &f, &f, &f, &f, &i, &i), 0);
}

// ---- Safe arrays ----------------------------------------------------------------------------

TEST_F(ShapeParamsApi, PointListsOutsideTheCallersArrayAreABadSubIndex) {
    const int32_t s = shapeOf(6);
    std::vector<ProfilePoint> points{{0, 0}, {0.5f, 0}, {0.5f, 1}};
    std::vector<int32_t> flags{0, 1, 0};
    float start = 0, end = 360;
    // A lower bound of 3 is valid, and the first point is then element 3. This call stores the
    // profile, with 16 segments, that the refused calls below must leave alone.
    QvSafeArray p = arrayOf(points, 3), f = arrayOf(flags, 3);
    ASSERT_EQ(Qvi_SetRevolveParameter(model, s, 16, &start, &end, 1, 0, 3, &p, &f), 0);

    // Each row spoils one thing and keeps the rest valid, so a refusal can be put down to that one
    // fault. In the last row the bound 0x7ffffffe with three elements would need the indices
    // 0x7ffffffe, 0x7fffffff and 0x80000000, and the third no longer fits a signed 32 bit index.
    struct Bad {
        const char* label;
        QvSafeArray points, flags;
        int32_t count;
    } bad[] = {
        {"more points than the array holds", QvSafeArray{8, 3, 2, points.data()}, f, 3},
        {"more flags than the array holds", p, QvSafeArray{4, 3, 2, flags.data()}, 3},
        {"points of another size", QvSafeArray{12, 3, 3, points.data()}, f, 3},
        {"no point data", QvSafeArray{8, 3, 3, nullptr}, f, 3},
        {"a negative count", p, f, -1},
        {"a bound that runs past the last index", QvSafeArray{8, 0x7ffffffe, 3, points.data()},
         QvSafeArray{4, 0x7ffffffe, 3, flags.data()}, 3},
    };
    // Each row is tried on the setter and then on the getter, against the same shape. Nothing is
    // restored between rows, so a change let through by one row would still be there at the final
    // check.
    for (Bad& b : bad) {
        SCOPED_TRACE(b.label);
        std::vector<ProfilePoint> other{{9, 9}, {9, 9}, {9, 9}, {9, 9}};
        std::vector<int32_t> otherFlags{1, 1, 1, 1};
        // The setter refuses and stores nothing.
        QvSafeArray sp = b.points, sf = b.flags;
        // Points the row's descriptor at values that differ from the stored ones, so that storing
        // them by mistake would be seen. A null pointer is left null, since that is the fault its
        // row tests. The buffer has four elements, more than any row asks for.
        if (sp.data == points.data())
            sp.data = other.data();
        if (sf.data == flags.data())
            sf.data = otherFlags.data();
        // The segments, the smoothing and the section switch differ from the stored ones too, so a
        // setter that kept the plain values before it refused the lists would be caught by the
        // segment count read at the end.
        EXPECT_EQ(Qvi_SetRevolveParameter(model, s, 8, &start, &end, 0, 1, b.count, &sp, &sf), -3);
        int32_t count = 0;
        ASSERT_EQ(Qvi_GetRevolvePointNum(model, s, &count), 0);
        // The spoiled lists are mostly three points long as well, so this count alone proves
        // little; the comparison of the points after the loop settles it.
        EXPECT_EQ(count, 3);
        // The getter refuses and writes nothing.
        std::vector<ProfilePoint> got(4, ProfilePoint{-7, -7});
        // A buffer of four where at most three are asked for, filled with -7, which occurs nowhere
        // in the stored profile, so any write to the first element shows.
        std::vector<int32_t> gotFlags(4, -7);
        QvSafeArray gp = b.points, gf = b.flags;
        // Only the points can be null in the table, so the flags' pointer below is replaced
        // without a test.
        if (gp.data)
            gp.data = got.data();
        gf.data = gotFlags.data();
        int32_t segments = 0, smoothing = 0, sect = 0;
        EXPECT_EQ(Qvi_GetRevolveParameter(model, s, &segments, &start, &end, &smoothing, &sect,
                                          b.count, &gp, &gf),
                  -3);
        EXPECT_EQ(got[0].x, -7.0f);
        EXPECT_EQ(gotFlags[0], -7);
    }
    // The stored profile is the first one still.
    std::vector<ProfilePoint> got(3);
    std::vector<int32_t> gotFlags(3);
    QvSafeArray gp = arrayOf(got), gf = arrayOf(gotFlags);
    int32_t segments = 0, smoothing = 0, sect = 0;
    ASSERT_EQ(
        Qvi_GetRevolveParameter(model, s, &segments, &start, &end, &smoothing, &sect, 3, &gp, &gf),
        0);
    // The 16 of the first call and not the 8 that every refused call tried to set.
    EXPECT_EQ(segments, 16);
    // The first list has 0.5 here; the lists of the refused calls had 9.
    EXPECT_EQ(got[1].x, 0.5f);
    EXPECT_EQ(gotFlags, (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(ShapeParamsApi, GettersWriteOnlyTheElementsAskedFor) {
    const int32_t s = shapeOf(7);
    std::vector<ProfilePoint> points{{0, 0}, {1, 0}, {1, 1}};
    std::vector<int32_t> flags{1, 0, 1};
    QvSafeArray p = arrayOf(points), f = arrayOf(flags);
    ASSERT_EQ(Qvi_SetPullParameter(model, s, 0, 3, &p, &f), 0);

    // Two asked for from an array of two inside a larger buffer: the third stays.
    std::vector<ProfilePoint> got(3, ProfilePoint{-7, -7});
    std::vector<int32_t> gotFlags(3, -7);
    // The descriptors declare two elements, with the indices 10 and 11, over buffers that really
    // have three. The third is memory beyond the caller's array as far as the routine can know,
    // and its -7 has to survive.
    QvSafeArray gp{8, 10, 2, got.data()}, gf{4, 10, 2, gotFlags.data()};
    int32_t sect = -1;
    // The extrusion holds three points and two are asked for. Asking for fewer than there are is
    // no error and gives the first ones.
    ASSERT_EQ(Qvi_GetPullParameter(model, s, &sect, 2, &gp, &gf), 0);
    EXPECT_EQ(got[1].x, 1.0f);
    EXPECT_EQ(got[2].x, -7.0f);
    EXPECT_EQ(gotFlags, (std::vector<int32_t>{1, 0, -7}));

    // More asked for than the extrusion holds: the ones it has.
    std::vector<ProfilePoint> many(5, ProfilePoint{-7, -7});
    std::vector<int32_t> manyFlags(5, -7);
    QvSafeArray mp = arrayOf(many), mf = arrayOf(manyFlags);
    // Five are asked for and the call still returns 0, although only three exist. A caller learns
    // how many elements were filled from Qvi_GetPullPointNum and not from this result.
    ASSERT_EQ(Qvi_GetPullParameter(model, s, &sect, 5, &mp, &mf), 0);
    EXPECT_EQ(many[2].y, 1.0f);
    EXPECT_EQ(many[3].x, -7.0f);
    EXPECT_EQ(manyFlags[3], -7);
}

TEST_F(ShapeParamsApi, TheSweepChecksBothListsBeforeWritingEither) {
    const int32_t s = shapeOf(8);
    std::vector<Vector3> path{{0, 0, 0}, {0, 0, 1}};
    std::vector<int32_t> pathFlags{0, 0};
    std::vector<ProfilePoint> profile{{0, 0}, {0.1f, 0}, {0.1f, 0.1f}};
    std::vector<int32_t> profileFlags{0, 0, 0};
    QvSafeArray pp = arrayOf(path), pf = arrayOf(pathFlags), qp = arrayOf(profile),
                qf = arrayOf(profileFlags);
    ASSERT_EQ(Qvi_SetSweepParameter(model, s, 0, 2, &pp, &pf, 3, &qp, &qf), 0);

    std::vector<Vector3> gotPath(2, Vector3{-7, -7, -7});
    std::vector<int32_t> gotPathFlags(2, -7), gotProfileFlags(3, -7);
    std::vector<ProfilePoint> gotProfile(3, ProfilePoint{-7, -7});
    QvSafeArray gpp = arrayOf(gotPath), gpf = arrayOf(gotPathFlags);
    // The array declares two elements while three profile points will be asked for. The other
    // three lists are large enough, so this is the only reason for a refusal.
    QvSafeArray short1{8, 0, 2, gotProfile.data()}, gqf = arrayOf(gotProfileFlags);
    int32_t sect = 0;
    EXPECT_EQ(Qvi_GetSweepParameter(model, s, &sect, 2, &gpp, &gpf, 3, &short1, &gqf), -3);
    // The stored value here is 1. Still finding -7 shows that the profile was checked before the
    // path was written, even though the path comes first in the call and is valid itself.
    EXPECT_EQ(gotPath[1].z, -7.0f);

    // The path alone, read and set through the path routines.
    ASSERT_EQ(Qvi_GetSweepPoint(model, s, 2, &gpp, &gpf), 0);
    EXPECT_NEAR(gotPath[1].z, 1, 1e-5);
    std::vector<Vector3> longer{{0, 0, 0}, {0, 0, 1}, {0, 1, 2}};
    std::vector<int32_t> longerFlags{0, 1, 0};
    QvSafeArray lp = arrayOf(longer), lf = arrayOf(longerFlags);
    // Replaces the path of two points by one of three. The counts read next must be 3 and 3: the
    // path has grown and the profile is left as it was.
    ASSERT_EQ(Qvi_SetSweepPoint(model, s, 3, &lp, &lf), 0);
    int32_t pathCount = 0, profileCount = 0;
    ASSERT_EQ(Qvi_GetSweepPointNum(model, s, &pathCount, &profileCount), 0);
    EXPECT_EQ(pathCount, 3);
    EXPECT_EQ(profileCount, 3);
    // Four points are asked for from arrays of three, so the path routine refuses a short array
    // with the same -3 as the routine for the whole sweep.
    EXPECT_EQ(Qvi_SetSweepPoint(model, s, 4, &lp, &lf), -3);
}

// A sweep saved in millimetres and read into a scene in centimetres, metres or millimetres: its
// path is given and taken in the scene's unit, as its placement is, and a path set there lies
// where it was given.
TEST_F(ShapeParamsApi, TheSweepPathIsInTheSceneUnitLikeThePlacement) {
    const qvtest::TempDir dir;
    ASSERT_EQ(Qvi_SetUnit(0), 0); // millimetres
    // The model is made by hand and hung under a part, because saving and loading work on parts.
    // It has to be set before shapeOf is called, which would otherwise make a model of its own
    // outside the part.
    const int32_t parts = Qvi_CreateChildParts(0);
    model = Qvi_CreateModel();
    ASSERT_EQ(Qvi_AddModel(parts, model), 0);
    const int32_t s = shapeOf(8);
    Vector3 location{100, 0, 0}, rotation{0, 0, 0}, size{10, 10, 10};
    // The placement comes before the path, so the path is set on a shape that is already away from
    // the origin and larger than one unit. A path wrongly taken as relative to the shape would
    // then come out displaced or scaled.
    ASSERT_EQ(Qvi_SetShapeOffset(model, s, &location, &rotation, &size), 0);
    // Scene coordinates: the first point is at x = 100, where the shape lies, and not at 0. The
    // last point turns off in all three directions, so each axis has a length to convert.
    std::vector<Vector3> path{{100, -50, 0}, {100, 50, 0}, {130, 80, 20}};
    std::vector<int32_t> pathFlags{0, 0, 0};
    QvSafeArray pp = arrayOf(path), pf = arrayOf(pathFlags);
    ASSERT_EQ(Qvi_SetSweepPoint(model, s, 3, &pp, &pf), 0);
    QvBasicString file = basic(dir.file("sweep.qzm")), comment = basic("");
    ASSERT_EQ(Qvi_SaveFile(parts, &file, &comment, 0, 0), 0);

    // Each row has a scene unit and the length of one millimetre in it. The location of 100 mm
    // should read 10 in the first row, 0.1 in the second and 100 in the third.
    const struct {
        int32_t unit;
        float perMillimetre;
    } cases[] = {{1, 0.1f}, {2, 0.001f}, {0, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        ASSERT_EQ(Qvi_Initialize(), 0);
        // The unit has to be set before the file is loaded, as the load is what brings the lengths
        // into the scene's unit.
        ASSERT_EQ(Qvi_SetUnit(c.unit), 0);
        int32_t flags = 0;
        QvBasicString given = nullptr;
        const int32_t read = Qvi_LoadFile(0, &file, &given, 0, &flags);
        // Freed before the result is checked, because a failing ASSERT leaves the test at once and
        // would skip the free.
        qvFreeBasicString(given);
        ASSERT_GT(read, 0);
        // The number from before the save is replaced by that of the model just read. The model
        // has a single shape, and its number s is used again as it was.
        model = Qvi_GetPartsModelIndex(read);
        ASSERT_EQ(Qvi_GetShapeOffset(model, s, &location, &rotation, &size), 0);
        // The tolerance grows and shrinks with the unit: it is a ten thousandth of the 100 mm
        // distance, so 0.001 when the value is 10 cm and 0.00001 when it is 0.1 m. A fixed one
        // would be far too loose in metres.
        EXPECT_NEAR(location.x, 100 * c.perMillimetre, 1e-4f * c.perMillimetre * 100);

        std::vector<Vector3> got(3, Vector3{-7, -7, -7});
        std::vector<int32_t> gotFlags(3, -7);
        QvSafeArray gp = arrayOf(got), gf = arrayOf(gotFlags);
        ASSERT_EQ(Qvi_GetSweepPoint(model, s, 3, &gp, &gf), 0);
        // The allowed error is 0.1 mm in whichever unit the scene has, for example 0.0001 in
        // metres.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k].x, path[k].x * c.perMillimetre, 1e-3f * c.perMillimetre * 100) << k;
            EXPECT_NEAR(got[k].y, path[k].y * c.perMillimetre, 1e-3f * c.perMillimetre * 100) << k;
            EXPECT_NEAR(got[k].z, path[k].z * c.perMillimetre, 1e-3f * c.perMillimetre * 100) << k;
        }
        // The path as read, moved by one placement size along y and set again: the shape
        // follows to where it was given.
        for (Vector3& p : got)
            p.y += size.y;
        // The size was read from the loaded shape and is therefore in the scene's unit, so the
        // shift is 10 mm in every row. In millimetres the y values go from -50, 50 and 80 to -40,
        // 60 and 90.
        ASSERT_EQ(Qvi_SetSweepPoint(model, s, 3, &gp, &gf), 0);
        std::vector<Vector3> back(3);
        QvSafeArray bp = arrayOf(back), bf = arrayOf(gotFlags);
        ASSERT_EQ(Qvi_GetSweepPoint(model, s, 3, &bp, &bf), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k].y, got[k].y, 1e-3f * c.perMillimetre * 100) << k;
        // The box is read after a fresh build. The helper reads the placement anew, which matters
        // because setting the path may have moved the shape and the location read earlier in this
        // pass would put it back.
        rebuild(s);
        Vector3 lo, hi;
        ASSERT_EQ(Qvi_GetShapeBoundary(model, s, 0, &lo), 0);
        ASSERT_EQ(Qvi_GetShapeBoundary(model, s, 1, &hi), 0);
        // The profile stands across the path, within one placement size of it.
        EXPECT_NEAR(lo.y, got[0].y, size.y);
        // In millimetres the last point is now (130, 90, 20), so the upper corner must be within
        // 10 of that on each axis, and the lower corner's y within 10 of -40. The tolerance is the
        // loaded size and so follows the unit.
        EXPECT_NEAR(hi.y, got[2].y, size.y);
        EXPECT_NEAR(hi.x, got[2].x, size.x);
        EXPECT_NEAR(hi.z, got[2].z, size.z);
    }
    // Both strings are kept until here because the file name is needed again for the load in each
    // pass.
    qvFreeBasicString(file);
    qvFreeBasicString(comment);
}

// ---- The shape ------------------------------------------------------------------------------

TEST_F(ShapeParamsApi, NameTypeAndColour) {
    const int32_t s = shapeOf(1);
    QvBasicString name = basic("Ball");
    EXPECT_EQ(Qvi_SetShapeName(model, s, &name), 0);
    qvFreeBasicString(name);
    EXPECT_EQ(shapeName(s), "Ball");
    // A name of 40 characters is no error; it is cut, and the first 31 are kept.
    name = basic(std::string(40, 'x'));
    EXPECT_EQ(Qvi_SetShapeName(model, s, &name), 0);
    qvFreeBasicString(name);
    EXPECT_EQ(shapeName(s), std::string(31, 'x'));
    // A null string is accepted as well, and the shape goes back to the name it has by default.
    name = nullptr;
    EXPECT_EQ(Qvi_SetShapeName(model, s, &name), 0);
    EXPECT_EQ(shapeName(s), kDefaultShapeName);

    EXPECT_EQ(Qvi_GetShapeType(model, s), 1);
    const int32_t colour = Qvi_CreateColor();
    ASSERT_GE(colour, 0);
    EXPECT_EQ(Qvi_SetShapeColor(model, s, colour), 0);
    EXPECT_EQ(Qvi_GetShapeColor(model, s), colour);
    // An unknown colour gives -2, the code that other calls use for a bad model. The colour set
    // before must still be there afterwards, so the number is checked before it is stored.
    EXPECT_EQ(Qvi_SetShapeColor(model, s, 9999), -2);
    EXPECT_EQ(Qvi_SetShapeColor(model, s, -1), -2);
    EXPECT_EQ(Qvi_GetShapeColor(model, s), colour);
}

TEST_F(ShapeParamsApi, PlacementAndBoundary) {
    const int32_t s = shapeOf(2);
    // The location is the middle of the box: a size of 2 around 1 reaches from 1 - 1 = 0 to 1 + 1
    // = 2 on each axis.
    Vector3 location{1, 1, 1}, rotation{0, 0, 0}, size{2, 2, 2};
    ASSERT_EQ(Qvi_SetShapeOffset(model, s, &location, &rotation, &size), 0);
    Vector3 lo{}, hi{};
    ASSERT_EQ(Qvi_GetShapeBoundary(model, s, 0, &lo), 0);
    ASSERT_EQ(Qvi_GetShapeBoundary(model, s, 1, &hi), 0);
    EXPECT_NEAR(lo.x, 0, 1e-5);
    EXPECT_NEAR(lo.z, 0, 1e-5);
    EXPECT_NEAR(hi.x, 2, 1e-5);
    EXPECT_NEAR(hi.y, 2, 1e-5);
    // Corner 0 gives the lowest point and corner 1 the highest. Numbers outside the range give -3,
    // the same code as a bad shape.
    for (int32_t corner : {-1, 4})
        EXPECT_EQ(Qvi_GetShapeBoundary(model, s, corner, &lo), -3);

    // A size of 0 is raised to the smallest size.
    Vector3 turned{10, 20, 30}, flat{0, 2, -1};
    // The call succeeds in spite of the sizes 0 and -1. Both come back as 0.00001, so a size read
    // from a shape is always positive here, while the valid 2 between them is untouched.
    ASSERT_EQ(Qvi_SetShapeOffset(model, s, &location, &turned, &flat), 0);
    Vector3 l{}, r{}, z{};
    ASSERT_EQ(Qvi_GetShapeOffset(model, s, &l, &r, &z), 0);
    EXPECT_FLOAT_EQ(l.y, 1);
    EXPECT_FLOAT_EQ(r.z, 30);
    EXPECT_FLOAT_EQ(z.x, 0.00001f);
    EXPECT_FLOAT_EQ(z.y, 2);
    EXPECT_FLOAT_EQ(z.z, 0.00001f);

    // A selected shape is placed too and keeps being edited.
    ASSERT_EQ(Qvi_SelectShape(model, s), 0);
    // The rotation goes back to 0 with this call, so the box lies along the axes again and its
    // upper corner is back at 2.
    ASSERT_EQ(Qvi_SetShapeOffset(model, s, &location, &rotation, &size), 0);
    ASSERT_EQ(Qvi_GetShapeBoundary(model, s, 1, &hi), 0);
    EXPECT_NEAR(hi.x, 2, 1e-5);
}

TEST_F(ShapeParamsApi, MeshesAndTheirNames) {
    const int32_t wall = shapeOf(9);
    // The meshes exist only after a build, so every change in this test is followed by one before
    // the meshes are counted.
    rebuild(wall);
    ASSERT_EQ(Qvi_GetPrimitiveListNum(model, wall), 3);
    EXPECT_EQ(meshName(wall, 0), kInner);
    EXPECT_EQ(meshName(wall, 1), kOuter);
    EXPECT_EQ(meshName(wall, 2), kSection);
    QvBasicString name = nullptr;
    // Three meshes have the numbers 0 to 2, so 3 is the first one past the end and has to be
    // refused, as is a negative number.
    EXPECT_EQ(Qvi_GetPrimitiveName(model, wall, 3, &name), -3);
    EXPECT_EQ(Qvi_GetPrimitiveName(model, wall, -1, &name), -3);

    // Without the section the wall has two meshes.
    float w = 0, h = 0, l = 0, d = 0;
    // The argument before the last is the section switch, and 0 turns it off. The opening is 0 in
    // all its sizes, and the wall is of type 0.
    ASSERT_EQ(Qvi_SetWallParameter(model, wall, 0, &w, &h, &l, &d, 0, 0), 0);
    rebuild(wall);
    EXPECT_EQ(Qvi_GetPrimitiveListNum(model, wall), 2);

    const int32_t roof = shapeOf(10);
    rebuild(roof);
    // A new roof has five meshes before any parameter is set; the change to type 1 below brings
    // them to six.
    ASSERT_EQ(Qvi_GetPrimitiveListNum(model, roof), 5);
    EXPECT_EQ(meshName(roof, 0), kFrontRoof);
    float rw = 0, rh = 0.3f, t = 0.05f;
    ASSERT_EQ(Qvi_SetRoofParameter(model, roof, 1, &rw, &rh, &t, 0), 0);
    rebuild(roof);
    EXPECT_EQ(Qvi_GetPrimitiveListNum(model, roof), 6);
}

TEST_F(ShapeParamsApi, HandleSwitches) {
    const int32_t s = shapeOf(2);
    int32_t move = -1, rotate = -1, size = -1;
    ASSERT_EQ(Qvi_GetShapeHandleControlSW(model, s, &move, &rotate, &size), 0);
    // A new shape starts with all three bits set in each switch: 1 + 2 + 4 = 7.
    EXPECT_EQ(move, 7);
    EXPECT_EQ(rotate, 7);
    EXPECT_EQ(size, 7);
    // Only the middle switch is cleared. The other two must stay at 7, which shows that the three
    // are kept apart.
    ASSERT_EQ(Qvi_SetShapeHandleControlSW(model, s, 7, 0, 7), 0);
    ASSERT_EQ(Qvi_GetShapeHandleControlSW(model, s, &move, &rotate, &size), 0);
    EXPECT_EQ(move, 7);
    EXPECT_EQ(rotate, 0);
    EXPECT_EQ(size, 7);
    // Each switch keeps its three bits.
    ASSERT_EQ(Qvi_SetShapeHandleControlSW(model, s, 15, 9, -1), 0);
    ASSERT_EQ(Qvi_GetShapeHandleControlSW(model, s, &move, &rotate, &size), 0);
    EXPECT_EQ(move, 7);
    EXPECT_EQ(rotate, 1);
    EXPECT_EQ(size, 7);
}

TEST_F(ShapeParamsApi, PluginDataBelongsToPluginPolygonsOnly) {
    qvtest::TempDir dir;
    const std::string data = dir.file("plugin.dat");
    // The data is handed over by file name, so a real file has to be there before the setter is
    // called.
    qvtest::writeFile(data, std::vector<uint8_t>{1, 2, 3, 4, 5});
    QvBasicString first = basic("tool"), second = basic("extra"), file = basic(data);

    const int32_t sphere = shapeOf(1);
    EXPECT_EQ(Qvi_GetPluginID(model, sphere), -1);
    // The setter returns 0 on a sphere although nothing is kept, so a caller cannot tell from the
    // result whether the data was taken. The -1 from Qvi_GetPluginID shows it.
    EXPECT_EQ(Qvi_SetPlugin(model, sphere, 5, &first, &second, &file), 0);
    EXPECT_EQ(Qvi_GetPluginID(model, sphere), -1);

    const int32_t plugin = shapeOf(11);
    EXPECT_EQ(Qvi_SetPlugin(model, plugin, 5, &first, &second, &file), 0);
    EXPECT_EQ(Qvi_GetPluginID(model, plugin), 5);
    const std::string back = dir.file("back.dat");
    // Unlike the two strings that the getter fills, this one is an input: it names the file into
    // which the getter writes the stored data.
    QvBasicString backFile = basic(back);
    int32_t id = 0;
    QvBasicString gotFirst = nullptr, gotSecond = nullptr;
    EXPECT_EQ(Qvi_GetPlugin(model, plugin, &id, &gotFirst, &gotSecond, &backFile), 0);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(text(gotFirst), "tool");
    EXPECT_EQ(text(gotSecond), "extra");
    EXPECT_EQ(qvtest::readFile(back), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // Frees the strings made here together with the two received from the getter, since the caller
    // owns both kinds.
    for (QvBasicString s : {first, second, file, backFile, gotFirst, gotSecond})
        qvFreeBasicString(s);
}

TEST_F(ShapeParamsApi, AParameterFileTooLargeLeavesThePlugInRecordAsItWas) {
    qvtest::TempDir dir;
    const std::string kept = dir.file("kept.dat");
    qvtest::writeFile(kept, std::vector<uint8_t>{7, 8, 9});
    QvBasicString first = basic("tool"), second = basic("/opt/tool"), file = basic(kept);
    const int32_t plugin = shapeOf(11);
    ASSERT_EQ(Qvi_SetPlugin(model, plugin, 5, &first, &second, &file), 0);

    // The rows lie on both sides of the limit: 65535 bytes, the largest number that fits 16 bits,
    // is the most that is accepted, and one byte more gives -12.
    const struct {
        std::size_t bytes;
        int32_t result;
    } cases[] = {{70000, -12}, {65536, -12}, {65535, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Puts the small record back at the start of each pass, so that every row begins with id 5
        // and three bytes of data whatever the row before it did.
        ASSERT_EQ(Qvi_SetPlugin(model, plugin, 5, &first, &second, &file), 0);
        const std::string big = dir.file("big.dat");
        qvtest::writeFile(big, std::vector<uint8_t>(c.bytes, 0x41));
        QvBasicString newFirst = basic("other"), newSecond = basic("/opt/other"),
                      bigFile = basic(big);
        // The id, both strings and the file all differ from the stored ones, so a setter that
        // stored any of them before it noticed the size would be found out below.
        EXPECT_EQ(Qvi_SetPlugin(model, plugin, 6, &newFirst, &newSecond, &bigFile), c.result);
        const std::string back = dir.file("back.dat");
        QvBasicString backFile = basic(back);
        int32_t id = 0;
        QvBasicString gotFirst = nullptr, gotSecond = nullptr;
        EXPECT_EQ(Qvi_GetPlugin(model, plugin, &id, &gotFirst, &gotSecond, &backFile), 0);
        // After a refusal the old record has to be whole, with its id, both strings and its data.
        // A new id beside the old data would be a mixture that belongs to neither call.
        if (c.result < 0) {
            EXPECT_EQ(id, 5);
            EXPECT_EQ(text(gotFirst), "tool");
            EXPECT_EQ(text(gotSecond), "/opt/tool");
            EXPECT_EQ(qvtest::readFile(back), (std::vector<uint8_t>{7, 8, 9}));
        } else {
            EXPECT_EQ(id, 6);
            // Every byte of the large file is the same, so its length is what tells whether it was
            // stored in full.
            EXPECT_EQ(qvtest::readFile(back).size(), c.bytes);
        }
        for (QvBasicString s : {newFirst, newSecond, bigFile, backFile, gotFirst, gotSecond})
            qvFreeBasicString(s);
    }
    for (QvBasicString s : {first, second, file})
        qvFreeBasicString(s);
}

TEST_F(ShapeParamsApi, ACopiedWallOrRoofKeepsItsParameters) {
    const int32_t wall = shapeOf(9);
    // The opening fits the wall, 0.25 + 0.125 across and 0.5 + 0.2 upwards, both below 1. A build
    // during the copy therefore has nothing to cut, and the values can be compared exactly.
    float w = 0.25f, h = 0.5f, l = 0.125f, d = 0.2f;
    ASSERT_EQ(Qvi_SetWallParameter(model, wall, 2, &w, &h, &l, &d, 0, 1), 0);
    const int32_t roof = shapeOf(10);
    float rw = 0.5f, rh = 0.25f, t = 0.1f;
    ASSERT_EQ(Qvi_SetRoofParameter(model, roof, 1, &rw, &rh, &t, 1), 0);
    for (int32_t n : {wall, roof}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(Qvi_CopyShapeToBuffer(model, n), 0);
        // The copy goes into the same model as a new shape with its own number, and the checks
        // below read that number and not the original's.
        const int32_t copy = Qvi_PasteShapeFromBuffer(model);
        ASSERT_GE(copy, 0);
        EXPECT_EQ(Qvi_GetShapeType(model, copy), n == wall ? 9 : 10);
        if (n == wall) {
            int32_t type = 0, section = -1, offset = -1;
            float gw = 0, gh = 0, gl = 0, gd = 0;
            ASSERT_EQ(
                Qvi_GetWallParameter(model, copy, &type, &gw, &gh, &gl, &gd, &section, &offset), 0);
            // None of the values expected here is the one its variable starts with, so each of
            // them must really have been read from the copy.
            EXPECT_EQ(type, 2);
            EXPECT_EQ(gw, 0.25f);
            EXPECT_EQ(gl, 0.125f);
            EXPECT_EQ(section, 0);
            EXPECT_EQ(offset, 1);
        } else {
            int32_t type = 0, direction = 0;
            float gw = 0, gh = 0, gt = 0;
            // The copy must answer to the roof's own routine, so it is still a roof with its
            // parameters and not just the meshes of one.
            ASSERT_EQ(Qvi_GetRoofParameter(model, copy, &type, &gw, &gh, &gt, &direction), 0);
            EXPECT_EQ(type, 1);
            EXPECT_EQ(gh, 0.25f);
            EXPECT_EQ(gt, 0.1f);
            EXPECT_EQ(direction, 1);
        }
    }
}

} // namespace
