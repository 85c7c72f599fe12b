// DXF drawings written by the test, read into a fresh scene, and the shapes they became checked.
#include "io/dxfreader.h"

#include "../../model/tests/enginetest_support.h"
#include "geometry/polygon.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/shape.h"
#include "qvtest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each kind is its own hex digit, so kinds combine by OR: 0x1 | 0x10 | 0x100 gives kAll, 0x111.
constexpr int32_t kFaces = 0x1, kPolylines = 0x10, kMeshes = 0x100, kAll = 0x111;

// A DXF drawing built pair by pair; lines end with the chosen ending.
class Drawing {
public:
    // Leaves the ENTITIES section open, so that entities can be chained on afterwards. The HEADER
    // section before it makes the reader pass over a section without entities first.
    explicit Drawing(std::string ending = "\r\n") : ending_(std::move(ending)) {
        pair(999, "written by the test");
        pair(0, "SECTION");
        pair(2, "HEADER");
        pair(9, "$ACADVER");
        pair(1, "AC1009");
        pair(0, "ENDSEC");
        pair(0, "SECTION");
        pair(2, "ENTITIES");
    }
    Drawing& pair(int code, const std::string& value) {
        text_ += "  " + std::to_string(code) + ending_ + value + ending_;
        return *this;
    }
    // std::to_string writes six decimals, 10 as 10.000000. Integer groups such as 70 are therefore
    // passed as strings; through this overload a flag of 8 would read 8.000000.
    Drawing& pair(int code, double value) { return pair(code, std::to_string(value)); }

    Drawing& face(const std::string& layer, const std::vector<Vector3>& corners, int flags = 0) {
        pair(0, "3DFACE");
        pair(8, layer);
        for (std::size_t k = 0; k < 4; ++k) {
            // A triangle is written the DXF way, with its last corner repeated as the fourth: for
            // three corners, k = 3 falls back to index 2. The list must not be empty, because the
            // fallback index is size() - 1.
            const Vector3& p = corners[k < corners.size() ? k : corners.size() - 1];
            pair(10 + int(k), p.x);
            pair(20 + int(k), p.y);
            pair(30 + int(k), p.z);
        }
        if (flags)
            pair(70, std::to_string(flags));
        return *this;
    }
    // Flags go into the group 70 of the POLYLINE and vertexFlags into that of each VERTEX. In DXF,
    // bit 1 closes the polyline, 8 makes it a 3D polyline, 16 a polygon mesh and 64 a polyface
    // mesh. The SEQEND ends the vertex list and has to come before the next entity.
    Drawing& polyline(const std::string& layer, int flags, const std::vector<Vector3>& points,
                      int vertexFlags) {
        pair(0, "POLYLINE");
        pair(8, layer);
        pair(66, "1");
        pair(70, std::to_string(flags));
        for (const Vector3& p : points)
            vertex(layer, p, vertexFlags);
        return pair(0, "SEQEND");
    }
    Drawing& vertex(const std::string& layer, const Vector3& p, int flags) {
        pair(0, "VERTEX");
        pair(8, layer);
        pair(10, p.x);
        pair(20, p.y);
        pair(30, p.z);
        return pair(70, std::to_string(flags));
    }
    Drawing& line(const std::string& layer) {
        pair(0, "LINE");
        pair(8, layer);
        pair(10, 0.0);
        pair(20, 0.0);
        pair(30, 0.0);
        pair(11, 1.0);
        pair(21, 1.0);
        return pair(31, 1.0);
    }
    // Returns a closed copy and leaves text_ as it was, so the same drawing still gives its
    // unfinished() text, which breaks off inside ENTITIES.
    std::string finished() const {
        return text_ + "  0" + ending_ + "ENDSEC" + ending_ + "  0" + ending_ + "EOF" + ending_;
    }
    const std::string& unfinished() const { return text_; }

private:
    std::string ending_;
    std::string text_;
};

const std::vector<Vector3> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

class DxfReader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Qvi_Initialize(), 0); }
    void TearDown() override { Qvi_Terminate(); }

    // Every read with the same name overwrites the file in the test's folder. The name matters
    // beyond the path: LayersAndKindsMakeShapes finds it again as the name of both the new parts
    // and its model. The new parts go under parts 0.
    int32_t read(const std::string& text, int32_t options, int32_t unit = 1,
                 const std::string& name = "plan.dxf") {
        const std::string path = dir.file(name);
        qvtest::writeText(path, text);
        return readDxfFile(path.c_str(), options, unit, 0);
    }
    // Nothing is checked on the way from parts to model, so callers first assert that the read
    // returned a positive parts index.
    Qvc_Model* modelOf(int32_t parts) { return getModel(getParts(parts)->modelIndex); }
    // The cast is unchecked and holds only for shapes whose primitive is a Qvc_Polygon, which is
    // what the reader is expected to make here.
    static uint16_t triangles(const Qvc_Shape& shape) {
        return static_cast<const Qvc_Polygon*>(shape.primitive)->triangleCount;
    }
    int32_t childCount() { return getParts(0)->childCount; }

    qvtest::TempDir dir;
    enginetest::BoxRecorder boxes;
};

TEST_F(DxfReader, LayersAndKindsMakeShapes) {
    Drawing d;
    // Three quads of two triangles each give the 6 expected for WALL, gathered in one shape
    // although a LINE stands between them. The ROOF face repeats its third corner and must count
    // as 1 triangle, not 2.
    d.face("WALL", kSquare).face("WALL", kSquare).line("WALL").face("WALL", kSquare);
    d.face("ROOF", {{0, 0, 5}, {10, 0, 5}, {5, 5, 8}});
    const int32_t child = read(d.finished(), kFaces);
    ASSERT_GT(child, 0);
    EXPECT_STREQ(getParts(child)->name, "plan.dxf");
    EXPECT_EQ(getPartsParent(child), 0);
    Qvc_Model* model = modelOf(child);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->name, "plan.dxf");
    ASSERT_EQ(model->shapeCount, 2); // the LINE between faces changes nothing
    EXPECT_STREQ(model->shape(0)->name, "WALL");
    EXPECT_EQ(model->shape(0)->primitive->getType(), 0);
    EXPECT_EQ(triangles(*model->shape(0)), 6);
    EXPECT_STREQ(model->shape(1)->name, "ROOF");
    EXPECT_EQ(triangles(*model->shape(1)), 1);
    EXPECT_GT(model->shape(0)->meshCount, 0); // built for drawing
}

TEST_F(DxfReader, ManyFacesSplitPastAThousandTriangles) {
    Drawing d;
    for (int k = 0; k < 2500; ++k) {
        // Fifty triangles to a row, two units apart with sides of one unit, so no two of them
        // share a corner or overlap.
        const float x = float(k % 50) * 2.0f, y = float(k / 50) * 2.0f;
        d.face("FLOOR", {{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}});
    }
    const int32_t child = read(d.finished(), kFaces);
    ASSERT_GT(child, 0);
    Qvc_Model* model = modelOf(child);
    ASSERT_EQ(model->shapeCount, 3);
    // A shape takes faces until it has gone past a thousand, hence 1001 and not 1000. The three
    // counts add up to everything written: 1001 + 1001 + 498 = 2500.
    EXPECT_EQ(triangles(*model->shape(0)), 1001);
    EXPECT_EQ(triangles(*model->shape(1)), 1001);
    EXPECT_EQ(triangles(*model->shape(2)), 498);
}

TEST_F(DxfReader, PolylinesAndMeshes) {
    Drawing d;
    d.polyline("OPEN", 8, kSquare, 32);   // open 3D polyline: passed over
    d.polyline("FLAT", 0, kSquare, 0);    // 2D polyline: passed over
    // Flags 9 are 8 (3D polyline) plus 1 (closed). The four points make one face of two triangles.
    d.polyline("CLOSED", 9, kSquare, 32); // one polygon face
    // A 3 x 3 polygon mesh: 4 cells of 2 triangles.
    d.pair(0, "POLYLINE").pair(8, "GRID").pair(66, "1").pair(70, "16");
    d.pair(71, "3").pair(72, "3");
    // The vertices come row by row, as groups 71 and 72 announce them. The height r * c bends the
    // grid, so its cells do not all lie in one plane.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            d.vertex("GRID", {float(r), float(c), float(r * c)}, 64);
    d.pair(0, "SEQEND");
    // A polyface mesh of one quad and one triangle over five vertices.
    d.pair(0, "POLYLINE").pair(8, "FACES").pair(66, "1").pair(70, "64");
    d.pair(71, "5").pair(72, "2");
    for (const Vector3& p :
         {Vector3{0, 0, 0}, Vector3{4, 0, 0}, Vector3{4, 4, 0}, Vector3{0, 4, 0}, Vector3{2, 6, 0}})
        d.vertex("FACES", p, 192);
    d.pair(0, "VERTEX").pair(8, "FACES").pair(10, 0.0).pair(20, 0.0).pair(30, 0.0);
    // Flags 128 without 64 mark a face record: its location is a dummy, and groups 71 to 74 hold
    // vertex numbers counted from 1. This one is the quad 1-2-3-4; the next has no group 74 and is
    // a triangle, 3 triangles in all.
    d.pair(70, "128").pair(71, "1").pair(72, "2").pair(73, "3").pair(74, "4");
    d.pair(0, "VERTEX").pair(8, "FACES").pair(10, 0.0).pair(20, 0.0).pair(30, 0.0);
    d.pair(70, "128").pair(71, "4").pair(72, "3").pair(73, "5");
    d.pair(0, "SEQEND");

    struct Case {
        const char* what;
        int32_t options;
        std::vector<std::pair<std::string, int>> shapes; // name, triangles
    };
    // One drawing is read with three choices of kinds. OPEN and FLAT must be missing even with
    // kAll, and the shapes must keep the order of the file.
    const Case cases[] = {
        {"polylines only", kPolylines, {{"CLOSED", 2}}},
        {"meshes only", kMeshes, {{"GRID", 8}, {"FACES", 3}}},
        {"everything", kAll, {{"CLOSED", 2}, {"GRID", 8}, {"FACES", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t child = read(d.finished(), c.options);
        ASSERT_GT(child, 0);
        Qvc_Model* model = modelOf(child);
        ASSERT_EQ(model->shapeCount, int32_t(c.shapes.size()));
        for (std::size_t k = 0; k < c.shapes.size(); ++k) {
            EXPECT_EQ(model->shape(int32_t(k))->name, c.shapes[k].first);
            EXPECT_EQ(triangles(*model->shape(int32_t(k))), c.shapes[k].second);
        }
    }
}

TEST_F(DxfReader, UnitsAndLineEndings) {
    struct Case {
        const char* ending;
        int32_t fileUnit;
        int32_t currentUnit;
        float expectedX; // the corner written at x = 10
    };
    // Unit codes are 0 mm, 1 cm, 2 m and 3 inch. The corner at 10 becomes 10 x 2.54 = 25.4 cm from
    // inches and 10 x 1000 = 10000 mm from metres. Each row also picks a line ending, so LF, CR LF
    // and a lone CR are all read.
    const Case cases[] = {
        {"\n", 3, 1, 25.4f},    // inch into cm
        {"\r\n", 0, 1, 1.0f},   // mm into cm
        {"\r", 2, 0, 10000.0f}, // m into mm
        {"\r\n", 1, 1, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileUnit);
        drawInfo().lengthUnit = c.currentUnit;
        Drawing d(c.ending);
        d.face("0", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
        const int32_t child = read(d.finished(), kFaces, c.fileUnit);
        ASSERT_GT(child, 0);
        Qvc_Shape& shape = *modelOf(child)->shape(0);
        // The tolerance is relative, because the expected values run from 1 to 10000: 0.0001 at
        // the low end, 1 at the high end.
        EXPECT_NEAR(shape.getBoundary(1, 0).x, c.expectedX, c.expectedX * 1e-4f);
    }
}

TEST_F(DxfReader, FailuresAddNothing) {
    Drawing d;
    d.face("WALL", kSquare);
    Drawing emptyPolyline;
    emptyPolyline.pair(0, "POLYLINE").pair(8, "P").pair(70, "9").pair(0, "SEQEND");
    struct Case {
        const char* what;
        std::string text;
        int32_t options;
        int32_t expected;
    };
    // Text that breaks off, lacks its ENTITIES section or holds a polyline without vertices gives
    // -2400. A sound drawing from which the chosen kinds take nothing gives -2401.
    const Case cases[] = {
        {"no ENTITIES section", "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n", kAll, -2400},
        {"ends before ENDSEC", d.unfinished(), kAll, -2400},
        {"a code without value", d.unfinished() + "  0", kAll, -2400},
        {"a polyline without vertices", emptyPolyline.finished(), kAll, -2400},
        {"no kind chosen", d.finished(), 0, -2401},
        {"only other kinds", d.finished(), kMeshes, -2401},
        {"empty file", "", kAll, -2400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the read, so that a model slot added by a failed read would show as a
        // larger capacity.
        const int32_t models = modelTable().capacity();
        EXPECT_EQ(read(c.text, c.options), c.expected);
        EXPECT_EQ(engineLastError(), c.expected);
        EXPECT_EQ(childCount(), 0);
        EXPECT_EQ(modelTable().capacity(), models);
    }
    EXPECT_EQ(readDxfFile(dir.file("missing.dxf").c_str(), kAll, 1, 0), -2400);
    // The file x.dxf does not exist either, yet the answer is -2 and not -2400: the bad parent
    // index 99 is reported ahead of the missing file.
    EXPECT_EQ(readDxfFile(dir.file("x.dxf").c_str(), kAll, 1, 99), -2);
}

} // namespace
