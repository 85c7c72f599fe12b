// The shape definition base, tested through a small primitive of its own: a flat tile, the unit
// square in z = 0 built as one indexed face under the placement. It covers the constructor's
// size, the shared scene-file record (plain and framed, the unit factor rules), transformPoint,
// removeRepeatedPoints, texture registration, the render-file and X-file writers with their
// last-normal memories, and drawing the unit-frame meshes.
#include "geometry/shapedef.h"

#include "meshtest_support.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/glbackend.h"
#include "base/renderstream.h"
#include "base/vrmlstream.h"
#include "base/xfilestream.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "gl/surface.h"
#include "io/texmaptable.h"
#include "lefields.h"
#include "model/colour.h"
#include "qvtest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace meshtest;

namespace {

using qvtest::le32;
using qvtest::leFloats;
using qvtest::readBytes;
using qvtest::writeBytes;

// The test primitive. zeroFirstNormal gives its first corner a zero normal, as a degenerate
// primitive would.
class TestTile : public Qvc_ShapeDef {
public:
    // Not part of the base class, so copyFrom leaves it alone and clone has to carry it over
    // itself.
    int32_t zeroFirstNormal = 0;

    // The tile borrows an existing type number, as it has none of its own.
    int32_t getType() const override { return kShapePolygon; }
    // The base part goes through copyFrom and the tile's own field is copied after it. The caller
    // owns the result.
    Qvc_ShapeDef* clone() const override {
        auto* copy = new TestTile;
        copy->copyFrom(*this);
        copy->zeroFirstNormal = zeroFirstNormal;
        return copy;
    }
    Qvc_Polygon* newPolygon() const override { return nullptr; }
    // Builds one quadrilateral under the placement it is given, not the member, so the same code
    // serves the unit frame and the scaled placement of the writers. The mesh and the one-element
    // array both come from new and pass to the caller.
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override {
        Matrix3 r;
        rotationMatrix(placement.rotation.x, placement.rotation.y, placement.rotation.z, r);
        Vector3 normal;
        // Only the rotation is applied to the normal. For a tile in z = 0 this is enough: sizes
        // along the axes leave (0, 0, 1) perpendicular to it.
        transformVector(v3(0, 0, 1), r, normal);
        auto* mesh = new Qvc_IndexedMesh(4, 6);
        mesh->setName("tile");
        mesh->beginFace();
        // Counter-clockwise seen from +z, in agreement with the normal.
        const Vector3 corners[4] = {
            {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        for (int k = 0; k < 4; ++k) {
            Vector3 p;
            transformPoint(corners[k], placement, r, p);
            // The flag affects corner 0 alone, so the writers meet the zero normal before any
            // usable one in the mesh and have to fall back on what they remember.
            mesh->addVertex(p, k == 0 && zeroFirstNormal ? v3(0, 0, 0) : normal);
        }
        mesh->compact();
        meshes = new Qvc_Mesh* [1] { mesh };
        count = 1;
        oneSided = 0; // a tile is no closed solid
    }
    // One strip round the tile's rim.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override {
        Matrix3 r;
        rotationMatrix(placement.rotation.x, placement.rotation.y, placement.rotation.z, r);
        // Five points for four corners: a strip does not close itself, so the first corner is
        // added again at the end.
        auto* rim = new Qvc_StripOutline(5, 1);
        rim->beginStrip();
        const Vector3 corners[5] = {{-0.5f, -0.5f, 0},
                                    {0.5f, -0.5f, 0},
                                    {0.5f, 0.5f, 0},
                                    {-0.5f, 0.5f, 0},
                                    {-0.5f, -0.5f, 0}};
        for (const Vector3& c : corners) {
            Vector3 p;
            transformPoint(c, placement, r, p);
            rim->addPoint(p.x, p.y, p.z);
        }
        rim->compact();
        outlines = new Qvc_PointList* [1] { rim };
        count = 1;
    }
    // The factor has to be in the coordinates of a render file, hence the build under
    // scaledPlacement. binaryFileOut takes the same path with the other writer.
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override {
        uint16_t count = 0;
        Qvc_Mesh** meshes = nullptr;
        buildMeshes(count, meshes, scaledPlacement());
        writeMeshesText(stream, colour, texture, meshes, count, translucent);
    }
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override {
        uint16_t count = 0;
        Qvc_Mesh** meshes = nullptr;
        buildMeshes(count, meshes, scaledPlacement());
        writeMeshesBinary(stream, colour, texture, meshes, count, translucent);
    }
};

class ShapeDef : public TextureTables {
protected:
    // The texture table and the last normals are shared by the whole process, so each test starts
    // from an empty table and the initial normals. The base fixture sets up first and tears down
    // last.
    void SetUp() override {
        TextureTables::SetUp();
        Qvc_TexMapTable::instance().clear();
        Qvc_ShapeDef::resetLastNormals();
    }
    void TearDown() override {
        Qvc_TexMapTable::instance().clear();
        clearColorTable();
        TextureTables::TearDown();
    }
    qvtest::TempDir dir;
};

// Lines joined with CR LF, the last one ended too.
std::string crlf(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* line : lines)
        s += std::string(line) + "\r\n";
    return s;
}

// A new tile takes its size from the drawing settings, so the unit placement is given explicitly
// to make the expected coordinates independent of them.
std::unique_ptr<TestTile> unitTile() {
    auto tile = std::make_unique<TestTile>();
    tile->placement = Qvc_Offset({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    return tile;
}

// The tile's meshes built under its placement, as a shape keeps them.
struct BuiltMeshes {
    uint16_t count = 0;
    Qvc_Mesh** meshes = nullptr;
    explicit BuiltMeshes(Qvc_ShapeDef& shape) { shape.rebuildMeshes(count, meshes); }
    ~BuiltMeshes() {
        for (uint16_t i = 0; i < count; ++i)
            delete meshes[i];
        delete[] meshes;
    }
};

} // namespace

// ---- Construction, copies, geometry helpers -------------------------------------------------

TEST_F(ShapeDef, ANewPrimitiveTakesTheBaseSizeOrTheGridInterval) {
    // The base size wins when it is above zero. Otherwise the grid interval is used, so -3 with a
    // grid of 25 gives 25.
    struct {
        float baseSize, grid, expected;
    } cases[] = {{1000, 50, 1000}, {0, 50, 50}, {-3, 25, 25}, {2.5f, 50, 2.5f}};
    for (const auto& c : cases) {
        // The settings have to be in place before the tile is made, because the constructor reads
        // them.
        drawInfo().baseSize = c.baseSize;
        drawInfo().gridInterval = c.grid;
        TestTile tile;
        expectNear(tile.placement.size, c.expected, c.expected, c.expected, 0);
        expectNear(tile.placement.location, 0, 0, 0, 0);
        expectNear(tile.placement.rotation, 0, 0, 0, 0);
        EXPECT_EQ(tile.oneSided, 0);
        EXPECT_EQ(tile.unitFactor, 1.0f);
        EXPECT_EQ(tile.transparentTexture, 0);
        EXPECT_EQ(tile.getVRMLKind(), 0);
    }
}

TEST_F(ShapeDef, CopiesTakePlacementOneSidedFlagAndUnitFactor) {
    TestTile tile;
    tile.placement = Qvc_Offset({1, 2, 3}, {10, 20, 30}, {4, 5, 6});
    tile.oneSided = 1;
    tile.unitFactor = 0.5f;
    tile.zeroFirstNormal = 1;
    TestTile other;
    // copyFrom reports success with 1. Called directly it brings over the base members; the tile's
    // own flag is checked on the clone below.
    EXPECT_EQ(other.copyFrom(tile), 1);
    expectNear(other.placement.rotation, 10, 20, 30, 0);
    EXPECT_EQ(other.unitFactor, 0.5f);
    std::unique_ptr<Qvc_ShapeDef> clone(tile.clone());
    EXPECT_EQ(clone->oneSided, 1);
    expectNear(clone->placement.size, 4, 5, 6, 0);
    EXPECT_EQ(static_cast<TestTile*>(clone.get())->zeroFirstNormal, 1);
    EXPECT_EQ(clone->getType(), kShapePolygon);
}

TEST_F(ShapeDef, TransformPointSizesTurnsThenMoves) {
    const Qvc_Offset placement({1, 2, 3}, {0, 0, 90}, {2, 1, 1});
    Matrix3 r;
    // The matrix is passed beside the placement, so the caller must build it from the same angles.
    // transformPoint could otherwise turn by something other than the placement says.
    rotationMatrix(0, 0, 90, r);
    Vector3 out;
    Qvc_ShapeDef::transformPoint(v3(1, 0, 0), placement, r, out);
    // (1, 0, 0) is sized to (2, 0, 0), turned to (0, 2, 0) and moved to (1, 4, 3). Turning before
    // sizing would give (1, 3, 3), so this point fixes the order.
    expectNear(out, 1, 4, 3);
    Qvc_ShapeDef::transformPoint(v3(0, 1, 0), placement, r, out);
    expectNear(out, 0, 2, 3);
}

TEST_F(ShapeDef, TheScaledPlacementCarriesTheFactorInLocationAndSizeOnly) {
    TestTile tile;
    tile.placement = Qvc_Offset({1, 2, 3}, {10, 20, 30}, {4, 5, 6});
    tile.unitFactor = 2;
    // Angles are no lengths, so the factor 2 doubles location and size and leaves 10, 20, 30 as
    // they are. The placement of the tile is not changed; the result is a new one.
    const Qvc_Offset scaled = tile.scaledPlacement();
    expectNear(scaled.location, 2, 4, 6, 0);
    expectNear(scaled.rotation, 10, 20, 30, 0);
    expectNear(scaled.size, 8, 10, 12, 0);
}

TEST_F(ShapeDef, RemoveRepeatedPointsDropsEachRepeatWithItsFlag) {
    // Only neighbours are compared, and the first point of a run stays with its own flag. In
    // "pairs" the flags 1, 0, 0, 1, 1 become 1, 0, 1; in "all equal" the 0 of the first point
    // survives the two 1s after it.
    struct Case {
        const char* name;
        std::vector<ProfilePoint> points;
        std::vector<int32_t> flags;
        std::vector<ProfilePoint> kept;
        std::vector<int32_t> keptFlags;
    } cases[] = {
        {"pairs",
         {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}},
         {1, 0, 0, 1, 1},
         {{0, 0}, {1, 0}, {1, 1}},
         {1, 0, 1}},
        {"one point", {{3, 4}}, {1}, {{3, 4}}, {1}},
        {"all equal", {{2, 2}, {2, 2}, {2, 2}}, {0, 1, 1}, {{2, 2}}, {0}},
        {"x alone differs",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         {0, 1, 0, 1},
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         {0, 1, 0, 1}},
        {"the same point again later stays",
         {{0, 0}, {1, 0}, {0, 0}},
         {1, 1, 0},
         {{0, 0}, {1, 0}, {0, 0}},
         {1, 1, 0}},
        {"a smooth repeat goes",
         {{0, 0}, {5, 5}, {5, 5}, {6, 5}},
         {0, 0, 1, 0},
         {{0, 0}, {5, 5}, {6, 5}},
         {0, 0, 0}},
    };
    for (Case& c : cases) {
        // Copies, because the function closes the gaps in place and the untouched input is needed
        // again for the call without flags.
        std::vector<ProfilePoint> points = c.points;
        std::vector<int32_t> flags = c.flags;
        int32_t count = int32_t(points.size());
        // The count goes in by reference and comes back as the number of points kept. Entries
        // behind it have no meaning afterwards.
        Qvc_ShapeDef::removeRepeatedPoints(count, points.data(), flags.data());
        ASSERT_EQ(count, int32_t(c.kept.size())) << c.name;
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(points[i].x, c.kept[i].x) << c.name << " " << i;
            EXPECT_EQ(points[i].y, c.kept[i].y) << c.name << " " << i;
            EXPECT_EQ(flags[i], c.keptFlags[i]) << c.name << " " << i;
        }
        // Without flags the points come out the same.
        std::vector<ProfilePoint> alone = c.points;
        int32_t n = int32_t(alone.size());
        Qvc_ShapeDef::removeRepeatedPoints(n, alone.data());
        EXPECT_EQ(n, count) << c.name;
    }
    int32_t none = 0;
    // With a count of zero the arrays may be null.
    Qvc_ShapeDef::removeRepeatedPoints(none, nullptr, nullptr);
    EXPECT_EQ(none, 0);
}

// ---- The shared scene-file record ----------------------------------------------------------

TEST_F(ShapeDef, APlainRecordFoldsTheFactorIntoThePlacement) {
    // The plain form has no place for the factor of 2, so it is multiplied in: location 1 becomes
    // 2, size (1, 0.5, 3) becomes (2, 1, 6), and the 30 degrees stay.
    const std::string path = dir.file("plain.qzm");
    TestTile tile;
    tile.placement = Qvc_Offset({1, 0, 0}, {0, 0, 30}, {1, 0.5f, 3});
    tile.unitFactor = 2;
    {
        // The stream lives in a block of its own so that the file is complete and closed before it
        // is read back.
        Qvc_FileStream out(path.c_str(), "wb");
        EXPECT_EQ(tile.saveFilePlain(out), 0);
    }
    const std::string expected =
        leFloats({2, 0, 0, 0, 0, 30, 2, 1, 6}) + le32(-1) + le32(-1) + le32(-1) + le32(-1);
    EXPECT_EQ(readBytes(path), expected);
    // Nine floats and four integers of 4 bytes each. Primitives write their own fields behind
    // these 52 bytes, so the length is part of the format.
    EXPECT_EQ(expected.size(), 52u);
    // The primitive itself keeps its placement and factor.
    expectNear(tile.placement.location, 1, 0, 0, 0);
    EXPECT_EQ(tile.unitFactor, 2.0f);
}

TEST_F(ShapeDef, AFramedRecordKeepsThePlacementAndStoresTheFactor) {
    const std::string path = dir.file("framed.qzm");
    TestTile tile;
    tile.placement = Qvc_Offset({1, 0, 0}, {0, 0, 0}, {1, 1, 1});
    tile.unitFactor = 2;
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        out.setVersion(10);
        EXPECT_EQ(tile.saveFile(out), 0);
    }
    // The same nine floats and two -1 values appear twice: once in the level-9 block that is read
    // here, and once more inside the level-11 block. Neither copy contains the factor, which
    // stands alone between them as a float.
    const std::string offset = leFloats({1, 0, 0, 0, 0, 0, 1, 1, 1}) + le32(-1) + le32(-1);
    const std::string expected =
        "%KEY09AA" + ("%KEY09AB" + offset + "%YEK09AB") + leFloats({2.0f}) + le32(-1) +
        ("%KEY11AB" + ("%KEY09AC" + offset + "%YEK09AC") + "%YEK11AB") + "%YEK09AA";
    EXPECT_EQ(readBytes(path), expected);

    // Inside a primitive's own block, a reader of level 10 passes over the level-11 copy and
    // finds the primitive's next field.
    const std::string wrapped = dir.file("wrapped.qzm");
    {
        Qvc_BlockStream out(wrapped.c_str(), "wb", 10);
        out.setVersion(10);
        out.beginBlock(9);
        tile.saveFile(out);
        // 77 stands for the first field of a derived primitive. Reading it back proves that
        // loadFile stopped exactly at the end of the shared part.
        out.writeInt32(77);
        out.endBlock(9);
    }
    TestTile back;
    Qvc_BlockStream in(wrapped.c_str(), "rb", 10);
    in.setVersion(10);
    in.resync(1);
    EXPECT_EQ(back.loadFile(in), 0);
    expectNear(back.placement.location, 1, 0, 0, 0);
    expectNear(back.placement.size, 1, 1, 1, 0);
    EXPECT_EQ(back.unitFactor, 2.0f);
    int32_t next = 0;
    EXPECT_GE(in.readInt32(next), 0);
    EXPECT_EQ(next, 77);
    // This leaves the enclosing block, after which nothing of the file may remain.
    in.resync(1);
    EXPECT_EQ(in.remainingBytes(), 0);
}

namespace {

// One load of the shared record. The unit numbers follow the case names: 0 millimetres, 1
// centimetres, 2 metres, 3 inches.
struct LoadCase {
    const char* name;
    bool framed;
    int32_t convert;
    int32_t fileUnit, currentUnit;
    float storedFactor; // the writer's factor (folded into the placement of a plain record)
    float factorBefore;
    float factorAfter;
};

// With conversion the factor is multiplied by file unit over current unit: a stored 2 from
// millimetres into centimetres gives 2 × 0.1 = 0.2, and metres into inches give 100 / 2.54. A
// framed record replaces the 7 set before the load, while a plain one without conversion leaves
// the old factor, as 3 stays 3.
const LoadCase kLoadCases[] = {
    {"framed, no conversion", true, 0, 1, 2, 1.0f, 7.0f, 1.0f},
    {"framed, centimetres into metres", true, 1, 1, 2, 1.0f, 7.0f, 0.01f},
    {"framed, factor 2 from millimetres into centimetres", true, 1, 0, 1, 2.0f, 7.0f, 0.2f},
    {"plain, centimetres into metres", false, 1, 1, 2, 1.0f, 1.0f, 0.01f},
    {"plain, no conversion keeps the factor", false, 0, 1, 2, 1.0f, 1.0f, 1.0f},
    {"plain, no conversion keeps another factor", false, 0, 1, 2, 1.0f, 3.0f, 3.0f},
    {"plain, a factor folded in", false, 0, 1, 2, 2.0f, 1.0f, 1.0f},
    {"plain, metres into inches", false, 1, 2, 3, 1.0f, 1.0f, 100.0f / 2.54f},
};

class ShapeDefLoad : public ShapeDef, public ::testing::WithParamInterface<LoadCase> {};

} // namespace

TEST_P(ShapeDefLoad, SetsTheUnitFactorAndLeavesThePlacement) {
    const LoadCase& c = GetParam();
    const std::string path = dir.file("load.qzm");
    {
        TestTile tile;
        tile.placement = Qvc_Offset({3, 4, 5}, {0, 90, 0}, {2, 2, 2});
        tile.unitFactor = c.storedFactor;
        // As a primitive writes it, with a field of its own behind (in its own block when
        // framed).
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        // The version decides the form: 10 stands for framed and 8 for plain. The reader below is
        // given the same number, and the one loadFile call has to pick the matching layout.
        out.setVersion(c.framed ? 10 : 8);
        if (c.framed) {
            out.beginBlock(9);
            tile.saveFile(out);
        } else {
            tile.saveFilePlain(out);
        }
        out.writeInt32(77);
        if (c.framed)
            out.endBlock(9);
    }
    // The target unit of the conversion comes from the drawing settings, the source unit from the
    // stream.
    drawInfo().lengthUnit = c.currentUnit;
    TestTile back;
    back.unitFactor = c.factorBefore;
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(c.framed ? 10 : 8);
    // Units alone change nothing: the first row has different units on both sides, but without
    // this switch the factor stays 1.
    in.setConvertLengths(c.convert);
    in.setFileUnit(c.fileUnit);
    in.resync(1);
    EXPECT_EQ(back.loadFile(in), 0) << c.name;
    // The tolerance is relative, as the expected factors range from 0.01 to about 39.
    EXPECT_NEAR(back.unitFactor, c.factorAfter, c.factorAfter * 1e-6f) << c.name;
    // Never the placement: the whole primitive scales through the factor.
    const float stored = c.framed ? 1.0f : c.storedFactor;
    // A plain record written with factor 2 comes back with the location (6, 8, 10) and factor 1,
    // the same lengths in total. The unit conversion must not show up here.
    expectNear(back.placement.location, 3 * stored, 4 * stored, 5 * stored, 0);
    expectNear(back.placement.rotation, 0, 90, 0, 0);
    int32_t next = 0;
    EXPECT_GE(in.readInt32(next), 0) << c.name;
    // Reading the sentinel shows that the load consumed its own bytes and no more, in either form.
    EXPECT_EQ(next, 77) << c.name;
    in.resync(1);
    EXPECT_EQ(in.remainingBytes(), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(UnitFactor, ShapeDefLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) {
                             // The test library accepts only letters, digits and underscores in a
                             // parameter's name, so commas and spaces are replaced. The index at
                             // the end keeps names apart that would become equal.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name + "_" + std::to_string(info.index);
                         });

TEST_F(ShapeDef, ADamagedFactorIsRefusedAndTheOldOneKept) {
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        const std::string path = dir.file("bad.qzm");
        // The factor sits behind the nine floats and two integers. A plain record written by
        // saveFilePlain has the integer -1 in this place, which the load takes as no factor; here
        // it gets the bits of a float instead.
        std::string bytes = leFloats({1, 2, 3, 0, 0, 0, 1, 1, 1}) + le32(-1) + le32(-1);
        int32_t bits;
        // The bits are copied, not converted, since turning NaN or infinity into an integer has no
        // defined result.
        std::memcpy(&bits, &bad, 4);
        bytes += le32(bits) + le32(-1);
        writeBytes(path, bytes);
        TestTile back;
        back.unitFactor = 4.0f;
        Qvc_FileStream in(path.c_str(), "rb");
        EXPECT_EQ(back.loadFile(in), kErrRead) << bad;
        // The old 4 must survive, so the value is checked before it is assigned. Zero, negative
        // and non-finite factors are all refused.
        EXPECT_EQ(back.unitFactor, 4.0f) << bad;
    }
}

TEST_F(ShapeDef, TheVrmlTransformCarriesTheFactor) {
    TestTile tile;
    tile.placement = Qvc_Offset({1, 2, 3}, {0, 0, 90}, {2, 2, 2});
    tile.unitFactor = 0.5f;
    const std::string a = dir.file("a.wrl"), b = dir.file("b.wrl");
    {
        Qvc_VrmlStream out(a.c_str(), "w");
        tile.vrmlTransformFileOut(out);
        tile.vrmlPrimitiveFileOut(out); // nothing
        Qvc_VrmlStream reference(b.c_str(), "w");
        // The reference is the placement with 0.5 worked in by hand: location (1, 2, 3) halves to
        // (0.5, 1, 1.5) and size 2 to 1. It goes through the offset's own writer, so the test does
        // not depend on the text format.
        Qvc_Offset({0.5f, 1, 1.5f}, {0, 0, 90}, {1, 1, 1}).vrmlFileOut(reference);
    }
    // Without this, two empty files would count as equal.
    EXPECT_FALSE(qvtest::readText(a).empty());
    EXPECT_EQ(qvtest::readText(a), qvtest::readText(b));
}

// ---- Textures of the meshes ---------------------------------------------------------------

TEST_F(ShapeDef, RegisterTexturesTakesEachMeshsOwnTextureOrTheDefault) {
    const int32_t own = makeTexture({0, 0, 1, 1, 0, 0, 1});
    const int32_t fallback = makeTexture({0, 0, 1, 1, 0, 0, 0});
    auto tile = unitTile();
    // The shape's list: mesh 0 has a texture of its own, mesh 1 none.
    Qvc_StripMesh textured(1, 1), plain(1, 1);
    textured.setTexture(own);
    Qvc_Mesh* list[2] = {&textured, &plain};
    // Both built meshes lack a texture, so a texture of their own can only come from the lent
    // list, matched by index.
    Qvc_Mesh* built[2] = {&plain, &plain};
    // The tile keeps using the lent pointers, which refer to locals of this test, so the list is
    // taken back before they go out of scope.
    tile->lendShapeMeshes(list, 2);

    Qvc_TexMapTable& table = Qvc_TexMapTable::instance();
    tile->registerTextures(-1, built, 2);
    // Mesh 0 registers its own texture; mesh 1 has none and the default is -1, so nothing is added
    // for it.
    EXPECT_EQ(table.count(), 1);
    tile->registerTextures(fallback, built, 2);
    // The second call adds only the default. The texture already in the table is not entered
    // twice.
    EXPECT_EQ(table.count(), 2);
    // Table entries are numbered from 1, in order of registration.
    EXPECT_EQ(table.entry(1)->modulation, 1);
    EXPECT_EQ(table.entry(2)->modulation, 0);
    tile->registerTextures(fallback, nullptr, 2);
    EXPECT_EQ(table.count(), 2);
    // A built mesh beyond the lent list takes the default.
    Qvc_TexMapTable::instance().clear();
    tile->lendShapeMeshes(list, 1);
    tile->registerTextures(fallback, built, 2);
    // One entry is mesh 0's own texture, the other the default for mesh 1, which the shortened
    // list no longer covers.
    EXPECT_EQ(table.count(), 2);
    tile->lendShapeMeshes(nullptr, 0);
    textured.setTexture(-1);
}

TEST_F(ShapeDef, CollectTexturesBuildsRegistersAndFrees) {
    const int32_t texture = makeTexture({0, 0, 1, 1, 0, 0, 2});
    auto tile = unitTile();
    // No mesh list is passed in: the tile's meshes are built for the occasion, so a shape without
    // meshes can still announce its textures.
    tile->collectTextures(texture);
    ASSERT_EQ(Qvc_TexMapTable::instance().count(), 1);
    EXPECT_EQ(Qvc_TexMapTable::instance().entry(1)->transparent, 1);
    tile->collectTextures(-1);
    EXPECT_EQ(Qvc_TexMapTable::instance().count(), 1);
}

// ---- Text render file ---------------------------------------------------------------------

TEST_F(ShapeDef, TheTextRecordOfAQuadWithAZeroNormal) {
    const std::string path = dir.file("tile.qza");
    auto tile = unitTile();
    tile->zeroFirstNormal = 1;
    {
        Qvc_RenderTextStream out(path.c_str());
        ASSERT_TRUE(out.isOpen());
        tile->raytraceFileOut(out, 2, -1, 0);
        // The second write meets the zero normal again: now the last normal it met, (0, 0, 1).
        tile->raytraceFileOut(out, 2, -1, 0);
    }
    // Colour 2 is written as material 3, and the vertices count from 1. The quadrilateral is split
    // into triangles that share its last vertex: 4 1 2 and 4 2 3. The zero normal of the first
    // corner is replaced by the remembered one, which starts as (0, 0, -1).
    const std::string one = crlf({"M 3 0 0", "4", "-0.5 -0.5 0  0 0 -1", "0.5 -0.5 0  0 0 1",
                                  "0.5 0.5 0  0 0 1", "-0.5 0.5 0  0 0 1", "2", "4 1 2", "4 2 3"});
    // Only the first vertex differs from the first record, because the memory carries over from
    // one call to the next.
    const std::string two = crlf({"M 3 0 0", "4", "-0.5 -0.5 0  0 0 1", "0.5 -0.5 0  0 0 1",
                                  "0.5 0.5 0  0 0 1", "-0.5 0.5 0  0 0 1", "2", "4 1 2", "4 2 3"});
    EXPECT_EQ(qvtest::readText(path), one + two);
}

TEST_F(ShapeDef, TheWorldMatrixMovesPositionsAndTurnsNormals) {
    const std::string path = dir.file("world.qza");
    auto tile = unitTile();
    tile->placement.size = {4, 4, 4}; // corners at ±2: |v| > 1 stretches the normal first
    tile->unitFactor = 0.5f;          // ... built at ±1
    // Turn 90 degrees about x (y to z), then move by 10 along x; column order.
    const float world[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 10, 0, 0, 1};
    // Each corner is turned and then moved: (-1, -1, 0) becomes (-1, 0, -1) and then (9, 0, -1).
    // The normal takes the turn alone, from (0, 0, 1) to (0, -1, 0); the shift by 10 must not
    // reach it.
    tile->lendWorldMatrix(world);
    {
        Qvc_RenderTextStream out(path.c_str());
        tile->raytraceFileOut(out, 0, -1, 0);
    }
    tile->lendWorldMatrix(nullptr);
    EXPECT_EQ(qvtest::readText(path),
              crlf({"M 1 0 0", "4", "9 0 -1  0 -1 0", "11 0 -1  0 -1 0", "11 0 1  0 -1 0",
                    "9 0 1  0 -1 0", "2", "4 1 2", "4 2 3"}));
}

TEST_F(ShapeDef, ATranslucentMeshTakesTheExtraMaterialAndNoTexture) {
    ASSERT_TRUE(initColorTable(4));
    newColor();
    newColor(); // colours 0 to 2 used: the extra material is 4
    const int32_t texture = makeTexture({});
    const std::string path = dir.file("trans.qza");
    auto tile = unitTile();
    {
        Qvc_RenderTextStream out(path.c_str());
        // A valid texture is passed on purpose. With the last argument set it must neither appear
        // in the record nor enter the texture table.
        tile->raytraceFileOut(out, 1, texture, 1);
    }
    const std::string text = qvtest::readText(path);
    EXPECT_EQ(text.substr(0, 9), "M 4 0 0\r\n");
    // Head, count, four vertex lines without coordinate lines, triangle count and two.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
    EXPECT_EQ(Qvc_TexMapTable::instance().count(), 0);
}

TEST_F(ShapeDef, TexturedRecordsWriteUAndOneMinusVCleaned) {
    const int32_t texture = makeTexture({});
    auto tile = unitTile();
    // The shape's mesh carries the coordinates; the one built for writing has none.
    Qvc_StripMesh lent(4, 1);
    lent.beginFace();
    // Each row meets one rule. 0.0000005 is small enough to become 0, 1 - 0.25 gives 0.75, 1 +
    // 1999999 is too large and becomes 0, v = 1 gives 0, and a NaN is written as 0.
    const Vector3 coords[4] = {{0.0000005f, 0.25f, 0},
                               {1, -1999999.0f, 0},
                               {0.5f, 1, 0},
                               {std::numeric_limits<float>::quiet_NaN(), 0.5f, 0}};
    for (const Vector3& t : coords)
        lent.addVertexTex(v3(0, 0, 0), v3(0, 0, 1), t);
    lent.setTexture(texture);
    Qvc_Mesh* list[1] = {&lent};
    tile->lendShapeMeshes(list, 1);
    const std::string path = dir.file("tex.qza");
    {
        Qvc_RenderTextStream out(path.c_str());
        // The default texture is -1, so the texture number 1 in the head comes from the lent mesh.
        tile->raytraceFileOut(out, 0, -1, 0);
    }
    tile->lendShapeMeshes(nullptr, 0);
    EXPECT_EQ(qvtest::readText(path), crlf({"M 1 1 0", "4", "-0.5 -0.5 0  0 0 1", "0 0.75",
                                            "0.5 -0.5 0  0 0 1", "1 0", "0.5 0.5 0  0 0 1", "0.5 0",
                                            "-0.5 0.5 0  0 0 1", "0 0.5", "2", "4 1 2", "4 2 3"}));
    EXPECT_EQ(Qvc_TexMapTable::instance().count(), 1);
}

// ---- Binary render file -------------------------------------------------------------------

TEST_F(ShapeDef, TheBinaryRecordHasTheTextRecordsContent) {
    const std::string path = dir.file("tile.qzb");
    auto tile = unitTile();
    tile->zeroFirstNormal = 1;
    {
        Qvc_RenderBinaryStream out(path.c_str());
        tile->binaryFileOut(out, 4, -1, 0);
    }
    // The head is a letter and four 4-byte integers, 17 bytes together: material, two zeros and
    // the vertex count. Six floats for each vertex follow, then the triangles with the same
    // numbering from 1 as in the text form.
    std::string expected = "M" + le32(5) + le32(0) + le32(0) + le32(4);
    expected += leFloats({-0.5f, -0.5f, 0, 0, 0, -1});
    expected += leFloats({0.5f, -0.5f, 0, 0, 0, 1});
    expected += leFloats({0.5f, 0.5f, 0, 0, 0, 1});
    expected += leFloats({-0.5f, 0.5f, 0, 0, 0, 1});
    expected += le32(2) + le32(4) + le32(1) + le32(2) + le32(4) + le32(2) + le32(3);
    EXPECT_EQ(readBytes(path), expected);
}

TEST_F(ShapeDef, TheTextAndBinaryWritersKeepTheirOwnLastNormal) {
    auto tile = unitTile();
    tile->zeroFirstNormal = 1;
    const std::string text = dir.file("t.qza"), binary = dir.file("b.qzb");
    {
        Qvc_RenderTextStream out(text.c_str());
        tile->raytraceFileOut(out, 0, -1, 0); // the text writer now remembers (0, 0, 1)
    }
    {
        Qvc_RenderBinaryStream out(binary.c_str());
        tile->binaryFileOut(out, 0, -1, 0); // the binary one still starts from (0, 0, -1)
    }
    const std::string bytes = readBytes(binary);
    // Skips the 17-byte head and the three floats of the first position to reach the first normal.
    EXPECT_EQ(bytes.substr(17 + 12, 12), leFloats({0, 0, -1}));
}

// ---- X file -------------------------------------------------------------------------------

TEST_F(ShapeDef, TheXFileMeshBlockOfOneQuad) {
    const std::string path = dir.file("tile.x");
    auto tile = unitTile();
    tile->unitFactor = 2; // the X file is written without the factor
    {
        Qvc_XFileStream out(path.c_str());
        tile->xFileOutShape(out, 3, -1);
    }
    // Unlike the render records, vertices count from 0 here, so the two triangles read 3,0,1 and
    // 3,1,2 behind their corner count. The colour keeps its number as color3. The last item of a
    // list ends in two semicolons, and a mesh without coordinates still gets a zero pair for each
    // vertex.
    EXPECT_EQ(qvtest::readText(path), crlf({"Mesh {",
                                            "4;",
                                            "-0.500000;-0.500000;0.000000;,",
                                            "0.500000;-0.500000;0.000000;,",
                                            "0.500000;0.500000;0.000000;,",
                                            "-0.500000;0.500000;0.000000;;",
                                            "2;",
                                            "3;3,0,1;,",
                                            "3;3,1,2;;",
                                            "MeshMaterialList {",
                                            "1;",
                                            "2;",
                                            "0,",
                                            "0;;",
                                            "{color3}",
                                            "}",
                                            "MeshNormals {",
                                            "4;",
                                            "0.000000;0.000000;1.000000;,",
                                            "0.000000;0.000000;1.000000;,",
                                            "0.000000;0.000000;1.000000;,",
                                            "0.000000;0.000000;1.000000;;",
                                            "2;",
                                            "3;3,0,1;,",
                                            "3;3,1,2;;",
                                            "}",
                                            "MeshTextureCoords {",
                                            "4;",
                                            "0.000000;0.000000;",
                                            "0.000000;0.000000;",
                                            "0.000000;0.000000;",
                                            "0.000000;0.000000;;",
                                            "}",
                                            "}"}));
}

TEST_F(ShapeDef, ATexturedXMeshRefersToItsTextureMaterial) {
    makeTexture({});                         // mapping number 1: another image
    const int32_t texture = makeTexture({}); // mapping number 2
    Qvc_TexMapTable::instance().add(0);
    auto tile = unitTile();
    tile->zeroFirstNormal = 1;
    tile->placement.size = {2, 2, 2}; // normals stay unit; a stretched one would be divided
    // The lent mesh supplies coordinates but has no texture set, so the default passed to
    // xFileOutShape decides the material.
    Qvc_StripMesh lent(4, 1);
    lent.beginFace();
    for (float u : {0.0f, 1.0f, 1.0f, 0.0f})
        lent.addVertexTex(v3(0, 0, 0), v3(0, 0, 1), v3(u, 0.25f, 0));
    Qvc_Mesh* list[1] = {&lent};
    tile->lendShapeMeshes(list, 1);
    const std::string path = dir.file("tex.x");
    {
        Qvc_XFileStream out(path.c_str());
        tile->xFileOutShape(out, 3, texture);
    }
    tile->lendShapeMeshes(nullptr, 0);
    const std::string text = qvtest::readText(path);
    EXPECT_NE(text.find("\r\n{texture1}\r\n}\r\n"), std::string::npos);
    // The X writer too replaces the zero normal, starting from (0, 0, -1).
    EXPECT_NE(text.find("MeshNormals {\r\n4;\r\n0.000000;0.000000;-1.000000;,\r\n"),
              std::string::npos);
    // v = 0.25 is written as 1 - 0.25 = 0.75, the same flip as in the render files.
    EXPECT_NE(text.find("MeshTextureCoords {\r\n4;\r\n0.000000;0.750000;\r\n1.000000;0.750000;"
                        "\r\n1.000000;0.750000;\r\n0.000000;0.750000;;\r\n}\r\n}\r\n"),
              std::string::npos);
}

TEST_F(ShapeDef, WritersWriteNothingForNoMeshes) {
    auto tile = unitTile();
    const std::string a = dir.file("none.qza"), b = dir.file("none.qzb"), c = dir.file("none.x");
    {
        Qvc_RenderTextStream text(a.c_str());
        // The count says 3 while the list is null, so the writers must test the pointer before
        // they loop. Not even a head may be written.
        tile->writeMeshesText(text, 0, -1, nullptr, 3, 0);
        Qvc_RenderBinaryStream binary(b.c_str());
        tile->writeMeshesBinary(binary, 0, -1, nullptr, 3, 0);
        Qvc_XFileStream x(c.c_str());
        tile->xFileOut(x, 0, -1, nullptr, 3);
    }
    EXPECT_EQ(readBytes(a), "");
    EXPECT_EQ(readBytes(b), "");
    EXPECT_EQ(readBytes(c), "");
}

// ---- Drawing the unit-frame meshes --------------------------------------------------------

TEST_F(ShapeDef, DrawingAppliesThePlacementWithTheFactorOnTheLocation) {
    constexpr int32_t kSize = 32;
    const int32_t surface = qvCreateHeadlessSurface(kSize, kSize);
    // Leaves before any drawing state is changed, so a machine without a context has nothing to
    // undo.
    if (surface <= 0)
        GTEST_SKIP() << "no headless OpenGL context here";
    drawInfo().currentView = 0;
    createContext(surface);
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, so the placements below can be read as pixel coordinates.
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // Built in the unit frame (the shape then scales the meshes by the factor), drawn under
    // the placement: location 8 × factor 2 = 16, size 8, turned 0.
    TestTile tile;
    tile.placement = Qvc_Offset({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    uint16_t count = 0;
    Qvc_Mesh** meshes = nullptr;
    tile.rebuildMeshes(count, meshes);
    // The placement changes only after the build. Had the meshes been built under this one,
    // drawing would apply it a second time.
    tile.placement = Qvc_Offset({8, 8, 0}, {0, 0, 0}, {8, 8, 1});
    tile.unitFactor = 2;
    // White on black: all channels are equal, so reading the first byte of a pixel is enough and
    // the order of the channels does not matter.
    setColor(0x00FFFFFF);
    tile.drawMeshes(count, meshes, -1);
    float matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // Element 12 is the x shift of the column-ordered matrix. It would be 16 if the placement had
    // stayed on the stack.
    EXPECT_EQ(matrix[12], 0.0f); // popped again

    std::vector<uint8_t> rgba(std::size_t(kSize) * kSize * 4);
    glFinish();
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    auto at = [&](int x, int y) { return rgba[(std::size_t(y) * kSize + x) * 4]; };
    EXPECT_EQ(at(16, 16), 255); // the tile spans 12 … 20
    EXPECT_EQ(at(13, 19), 255);
    // This pixel would be lit if the location missed the factor, as the tile would then span 4 to
    // 12.
    EXPECT_EQ(at(8, 8), 0);
    // This one would be lit if the size took the factor as well, with a span from 8 to 24.
    // drawMeshes leaves the size alone because the shape has already scaled its meshes.
    EXPECT_EQ(at(22, 16), 0);

    // The outlines the same way: the rim of the tile, not its inside.
    glClear(GL_COLOR_BUFFER_BIT);
    uint16_t outlineCount = 0;
    Qvc_PointList** outlines = nullptr;
    tile.placement = Qvc_Offset({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    tile.rebuildOutlines(outlineCount, outlines);
    ASSERT_EQ(outlineCount, 1);
    // The size of 8.5 puts the rim at 16 ± 4.25, away from the borders between pixels, where the
    // row that gets lit would be uncertain.
    tile.placement = Qvc_Offset({8, 8, 0}, {0, 0, 0}, {8.5f, 8.5f, 1});
    tile.drawOutlines(outlineCount, outlines);
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    EXPECT_EQ(matrix[12], 0.0f);
    glFinish();
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The rim runs along x = 11.75 … 20.25 at y = 11.75 and 20.25.
    int rimPixels = 0;
    // Either of two rows may hold the line, since drivers can round differently. The columns stop
    // short of the corners, so each of the seven must be lit by the horizontal edge.
    for (int x = 13; x <= 19; ++x)
        rimPixels += (at(x, 11) == 255 || at(x, 12) == 255) ? 1 : 0;
    EXPECT_EQ(rimPixels, 7);
    // The middle stays black, so the outline is drawn as lines and not filled.
    EXPECT_EQ(at(16, 16), 0);
    delete outlines[0];
    delete[] outlines;

    for (uint16_t i = 0; i < count; ++i)
        delete meshes[i];
    delete[] meshes;
    // The contexts go first and none stays current when the surface they draw on is unregistered.
    // The current view then goes back to -1 for the tests that follow.
    deleteContexts();
    qvgl::releaseCurrent();
    qvUnregisterSurface(surface);
    drawInfo().currentView = -1;
}
