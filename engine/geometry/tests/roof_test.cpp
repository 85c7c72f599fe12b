// The roof primitive: its meshes for a table of hip and gable roofs (names, vertex and face
// counts, closedness, normals), the points and normals of worked examples, the gable's
// slab thickness in use, its outlines, and its scene-file record in both forms.
#include "geometry/roof.h"

#include "base/blockstream.h"
#include "base/renderstream.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "model/colour.h"
#include "model/engine.h"
#include "text/cp932.h"

#include "primitivetest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace primtest;

// The fields are filled by position in the order type, w, h, thickness, direction, so {1, 0.5f, 0,
// 0.05f, 1} is a turned gable. Values left off the end keep the defaults here, and 0.05 equals the
// thickness of a fresh roof, so {0, 0, 0.3f} sets nothing unusual.
struct Parameters {
    int32_t type = 0;
    float w = 0, h = 0, thickness = 0.05f;
    int32_t direction = 0;
};

// The size is always set, to the unit cube unless a test asks for another, so the expected
// coordinates do not depend on the size a new primitive gives itself.
std::unique_ptr<Qvc_Roof> makeRoof(const Parameters& p, Vector3 size = {1, 1, 1}) {
    auto roof = std::make_unique<Qvc_Roof>();
    roof->placement.setSize(size.x, size.y, size.z);
    roof->roofType = p.type;
    roof->width = p.w;
    roof->height = p.h;
    roof->thickness = p.thickness;
    roof->direction = p.direction;
    return roof;
}

struct MeshShape {
    const char* name;
    int32_t vertices, faces;
};

// The order is that of the mesh indices, which the other tests rely on too: mesh 0 is the front
// face, 1 the right one and 4 the bottom. In the gable list, 2 is the front underside.
const char* const kHipNames[] = {"手前屋根", "右屋根", "奥屋根", "左屋根", "屋根底面"};
const char* const kGableNames[] = {"手前屋根上面", "奥屋根上面",   "手前屋根下面",
                                   "奥屋根下面",   "手前屋根側面", "奥屋根側面"};

// One row of expectations. The faces and vertices lists run parallel to the mesh list, so their
// length is also the expected mesh count. A segment is a pair of points in the second outline.
struct Case {
    const char* label;
    Parameters parameters;
    std::vector<int32_t> faces;    // per mesh
    std::vector<int32_t> vertices; // per mesh
    int32_t openEdges;             // 0: a closed solid
    int32_t strips, segments;      // outline strips and segments
};

TEST(RoofMeshes, TableOfHipAndGableRoofs) {
    const Case cases[] = {
        // A ridge: the front and back faces are triangles written as quadrilaterals.
        {"hip with a ridge", {0, 0, 0.3f}, {1, 1, 1, 1, 1}, {3, 4, 3, 4, 4}, 0, 2, 4},
        {"hip with a point", {0, 0, 0}, {1, 1, 1, 1, 1}, {3, 3, 3, 3, 4}, 0, 2, 4},
        // A top rectangle: open at the top, the bottom a frame round the same opening.
        {"hip with a top rectangle", {0, 0.5f, 0.3f}, {1, 1, 1, 1, 4}, {4, 4, 4, 4, 8}, 8, 3, 4},
        {"gable with a gap", {1, 0, 0.3f}, {1, 1, 1, 1, 4, 4}, {4, 4, 4, 4, 16, 16}, 0, 4, 8},
        {"gable meeting at the ridge",
         {1, 0, 0},
         {1, 1, 1, 1, 3, 3},
         {4, 4, 4, 4, 12, 12},
         0,
         4,
         8},
        {"gable turned", {1, 0.5f, 0, 0.05f, 1}, {1, 1, 1, 1, 4, 4}, {4, 4, 4, 4, 16, 16}, 0, 4, 8},
        {"gable of any other type",
         {7, 0, 0.3f},
         {1, 1, 1, 1, 4, 4},
         {4, 4, 4, 4, 16, 16},
         0,
         4,
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto roof = makeRoof(c.parameters);
        // Set to 1 beforehand so that the 0 expected further down proves that rebuildMeshes writes
        // the flag; the roof as made might hold 0 already.
        roof->oneSided = 1;
        Built b;
        roof->rebuildMeshes(b.count, b.meshes);
        // A fatal check, because the loop below indexes the name and count lists with the mesh
        // number.
        ASSERT_EQ(b.count, c.faces.size());
        // Only type 0 is a hip. The row with type 7 expects the same names and counts as the gable
        // of type 1.
        const bool hip = c.parameters.type == 0;
        for (uint16_t i = 0; i < b.count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(std::string(b.meshes[i]->name()),
                      qvtext::sj(hip ? kHipNames[i] : kGableNames[i]));
            EXPECT_EQ(faceCount(*b.meshes[i]), c.faces[i]);
            EXPECT_EQ(b.meshes[i]->vertexCount(), c.vertices[i]);
            // Each face has four corners even where it is a triangle in shape: the hip with a
            // point has three vertices in a side mesh, and its face lists one of them twice.
            for (const auto& face : facesOf(*b.meshes[i]))
                EXPECT_EQ(face.size(), 4u);
        }
        EXPECT_EQ(roof->oneSided, 0);
        EXPECT_EQ(roof->getVRMLKind(), 1);
        const GridSolid s = inspect(b);
        // With a top rectangle 8 edges stay unmatched: four round the opening at the top and four
        // round the inner rim of the bottom frame. The other roofs must leave none.
        EXPECT_EQ(s.unmatchedEdges, c.openEdges);
        EXPECT_EQ(s.inwardNormals, 0);
        EXPECT_EQ(s.nonUnitNormals, 0);
        if (c.openEdges == 0) {
            // Volume is asked of closed solids only, since a roof with an opening does not enclose
            // one.
            EXPECT_GT(s.volume, 0.0);
        }

        BuiltOutlines o;
        roof->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 2);
        EXPECT_EQ(o.outlines[0]->stripCount(), c.strips);
        // The second outline is a plain list of point pairs, so four hip lines give 8 points and
        // the eight gable edges give 16.
        EXPECT_EQ(o.outlines[1]->pointCount(), 2 * c.segments);
        for (int32_t s = 0; s < o.outlines[0]->stripCount(); ++s)
            EXPECT_EQ(o.outlines[0]->stripLength(s), hip ? 5 : 4);
    }
}

// The corners of face f of mesh m, placed.
std::vector<Vector3> corners(const Built& b, int m, int f = 0) {
    // Points come in the face's own order, with a repeated corner kept, so a triangular face still
    // yields four points. Neither m nor f is checked here; the tests assert the mesh count first.
    std::vector<Vector3> points;
    const auto faces = facesOf(*b.meshes[m]);
    for (uint16_t v : faces[size_t(f)])
        points.push_back(b.meshes[m]->vertexAt(v));
    return points;
}

// Takes the normal at the face's first corner. That stands for the whole face because the roof's
// faces are flat.
Vector3 faceNormal(const Built& b, int m, int f = 0) {
    return b.meshes[m]->normalAt(facesOf(*b.meshes[m])[size_t(f)][0]);
}

TEST(RoofMeshes, HipWithARidge) {
    auto roof = makeRoof({0, 0, 0.3f});
    Built b;
    roof->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 5);
    const auto front = corners(b, 0);
    ASSERT_EQ(front.size(), 4u);
    expectVector(front[0], -0.5f, -0.5f, -0.5f);
    expectVector(front[1], 0.5f, -0.5f, -0.5f);
    // With h = 0.3 the ridge runs from y = -0.15 to 0.15 at x = 0. The front face therefore meets
    // it in a single point, given twice to fill the quadrilateral.
    expectVector(front[2], 0, -0.15f, 0.5f);
    expectVector(front[3], 0, -0.15f, 0.5f);
    const Vector3 n = faceNormal(b, 0);
    // The slope goes 0.35 inwards for a rise of 1, so the outward normal is (0, -1, 0.35) divided
    // by 1.0595. The right face goes 0.5 inwards, which gives (1, 0, 0.5) divided by 1.118.
    expectVector(n, 0, -0.9439f, 0.3304f);
    expectVector(faceNormal(b, 1), 0.8944f, 0, 0.4472f);
    EXPECT_EQ(faceCount(*b.meshes[4]), 1);
    expectVector(faceNormal(b, 4), 0, 0, -1);
}

TEST(RoofMeshes, HipWithATopRectangle) {
    auto roof = makeRoof({0, 0.5f, 0.3f});
    Built b;
    roof->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 5);
    // A top 0.5 wide leaves a run of 0.25 on either side, so the normal is (1, 0, 0.25) divided by
    // 1.0308.
    expectVector(faceNormal(b, 1), 0.9701f, 0, 0.2425f);
    ASSERT_EQ(faceCount(*b.meshes[4]), 4);
    // The first piece of the frame runs from the opening's front edge to the front eave.
    const auto piece = corners(b, 4, 0);
    // The order goes along the inner edge and back along the eave, which is counter-clockwise seen
    // from below, so the piece faces down.
    expectVector(piece[0], -0.25f, -0.15f, -0.5f);
    expectVector(piece[1], 0.25f, -0.15f, -0.5f);
    expectVector(piece[2], 0.5f, -0.5f, -0.5f);
    expectVector(piece[3], -0.5f, -0.5f, -0.5f);
    // The top rectangle stays open: no face of any mesh lies at z = 0.5 as a whole.
    for (uint16_t m = 0; m < b.count; ++m)
        for (size_t f = 0; f < facesOf(*b.meshes[m]).size(); ++f) {
            // Counts the corners at the top height. A side face has two there, and four would mean
            // a lid over the opening.
            int top = 0;
            for (const Vector3& p : corners(b, m, int(f)))
                top += p.z == 0.5f;
            EXPECT_LT(top, 4);
        }
}

TEST(RoofMeshes, NormalsStayPerpendicularUnderAStretchedPlacement) {
    auto roof = makeRoof({0, 0, 0.3f}, {2, 4, 1});
    Built b;
    roof->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 5);
    // Normals cannot be scaled like points. Each component is divided by the size on its axis: (0,
    // -1, 0.35) becomes (0, -0.25, 0.35), which has unit length as (0, -0.5812, 0.8137).
    expectVector(faceNormal(b, 0), 0, -0.5812f, 0.8137f);
    // Perpendicular to the placed face: the front face's eave and its slope.
    const auto front = corners(b, 0);
    const Vector3 n = faceNormal(b, 0);
    EXPECT_NEAR(dotProduct(n, subtractVectors(front[1], front[0])), 0, 1e-5);
    EXPECT_NEAR(dotProduct(n, subtractVectors(front[2], front[1])), 0, 1e-5);
}

TEST(RoofMeshes, GableSlabs) {
    struct Frame {
        const char* label;
        float h, thickness;
        float t, zr, yb;
    } frames[] = {
        {"thin slabs", 0.3f, 0.05f, 0.05f, 0.4286f, 0.475f},
        {"slabs too thick for the gap", 0.3f, 0.6f, 0.35f, 0.0f, 0.325f},
        {"no gap", 0.0f, 0.05f, 0.05f, 0.45f, 0.475f},
        {"a gap of the whole width", 1.0f, 0.05f, 0.0f, 0.5f, 0.5f},
        {"a gap wider than the roof", 1.5f, 0.05f, -0.25f, 0.5f, 0.625f},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.label);
        auto roof = makeRoof({1, 0, f.h, f.thickness});
        const Qvc_Roof::GableFrame g = roof->gableFrame();
        EXPECT_NEAR(g.t, f.t, 1e-4);
        EXPECT_NEAR(g.zr, f.zr, 1e-4);
        EXPECT_NEAR(g.yb, f.yb, 1e-4);
        Built b;
        roof->rebuildMeshes(b.count, b.meshes);
        ASSERT_EQ(b.count, 6);
        // The front underside from the ridge down to the eave.
        const auto lower = corners(b, 2);
        // Corner 0 lies on the ridge side at half the gap from the middle, corner 3 at the eave.
        // This ties the built mesh to the values gableFrame returned.
        expectVector(lower[0], -0.5f, -f.h / 2, f.zr);
        expectVector(lower[3], -0.5f, -f.yb, -0.5f);
    }
}

TEST(RoofMeshes, TurnedGable) {
    auto roof = makeRoof({1, 0.5f, 0, 0.05f, 1});
    Built b;
    roof->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 6);
    const auto front = corners(b, 0);
    // With direction 1 the slope runs along x and the gap comes from the width: the front face
    // goes from x = 0.5 at the eave to 0.25, half of w, at the top.
    expectVector(front[0], 0.5f, -0.5f, -0.5f);
    expectVector(front[1], 0.5f, 0.5f, -0.5f);
    expectVector(front[2], 0.25f, 0.5f, 0.5f);
    expectVector(front[3], 0.25f, -0.5f, 0.5f);
    expectVector(faceNormal(b, 0), 0.9701f, 0, 0.2425f);
}

TEST(RoofMeshes, ThicknessAndDirectionDoNotChangeAHipRoof) {
    auto plain = makeRoof({0, 0.5f, 0.3f});
    auto other = makeRoof({0, 0.5f, 0.3f, 0.4f, 1});
    Built a, b;
    plain->rebuildMeshes(a.count, a.meshes);
    other->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(a.count, b.count);
    for (uint16_t m = 0; m < a.count; ++m) {
        ASSERT_EQ(a.meshes[m]->vertexCount(), b.meshes[m]->vertexCount());
        for (uint16_t v = 0; v < a.meshes[m]->vertexCount(); ++v) {
            const Vector3 p = a.meshes[m]->vertexAt(v);
            // The tolerance is 0, as the two fields must not enter the hip's arithmetic at all.
            expectVector(b.meshes[m]->vertexAt(v), p.x, p.y, p.z, 0);
        }
    }
}

TEST(RoofMeshes, OutOfMemoryHandsBackNothing) {
    expectWholeOrNothingWhenMemoryRunsOut([] { return makeRoof({1, 0, 0.3f}); }, 6, 6);
}

// ---- Outlines -------------------------------------------------------------------------------

TEST(RoofOutlines, HipRimsAndHipLines) {
    auto roof = makeRoof({0, 0.5f, 0.3f});
    BuiltOutlines o;
    roof->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 2);
    const Qvc_PointList& strips = *o.outlines[0];
    // Each rim has five points because the strip repeats its first corner to close. The strips lie
    // one behind the other, so points 0, 5 and 10 are their first corners: top, eave, bottom
    // opening.
    EXPECT_EQ(stripLengths(strips), (std::vector<int32_t>{5, 5, 5}));
    expectVector(strips.pointAt(0), -0.25f, -0.15f, 0.5f);
    expectVector(strips.pointAt(5), -0.5f, -0.5f, -0.5f);
    expectVector(strips.pointAt(10), -0.25f, -0.15f, -0.5f);
    const Qvc_PointList& hips = *o.outlines[1];
    ASSERT_EQ(hips.pointCount(), 8);
    // Line i takes points 2i and 2i + 1, so these two are the second hip, from the top rectangle
    // down to the eave corner.
    expectVector(hips.pointAt(2), 0.25f, -0.15f, 0.5f);
    expectVector(hips.pointAt(3), 0.5f, -0.5f, -0.5f);
}

TEST(RoofOutlines, GableEndsAndEdgesAlongTheRidge) {
    for (int32_t direction : {0, 1}) {
        SCOPED_TRACE(direction);
        // Width and height are equal, so the gap is 0.3 whichever of them the direction selects,
        // and both runs can expect mirrored values.
        auto roof = makeRoof({1, 0.3f, 0.3f, 0.05f, direction});
        BuiltOutlines o;
        roof->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 2);
        EXPECT_EQ(stripLengths(*o.outlines[0]), (std::vector<int32_t>{4, 4, 4, 4}));
        const Qvc_PointList& edges = *o.outlines[1];
        ASSERT_EQ(edges.pointCount(), 16);
        // Every edge runs the whole roof along the ridge: x for direction 0, y for 1.
        for (int32_t i = 0; i < 16; i += 2) {
            const Vector3 d = subtractVectors(edges.pointAt(i + 1), edges.pointAt(i));
            EXPECT_NEAR(std::fabs(direction == 0 ? d.x : d.y), 1.0f, 1e-6) << i;
            EXPECT_NEAR(direction == 0 ? d.y : d.x, 0.0f, 1e-6) << i;
        }
        // The underside's ridge line at zr.
        expectVector(edges.pointAt(4), direction == 0 ? -0.5f : -0.15f,
                     direction == 0 ? -0.15f : -0.5f, 0.4286f);
    }
}

// ---- Slots ----------------------------------------------------------------------------------

TEST(RoofSlots, TypeCloneAndPolygon) {
    auto roof = makeRoof({1, 0.25f, 0.5f, 0.125f, 1}, {3, 2, 1});
    roof->unitFactor = 2;
    EXPECT_EQ(roof->getType(), kShapeRoof);
    // clone returns a bare pointer that the caller owns.
    std::unique_ptr<Qvc_ShapeDef> copy(roof->clone());
    ASSERT_NE(copy, nullptr);
    const auto& r = static_cast<const Qvc_Roof&>(*copy);
    EXPECT_EQ(r.roofType, 1);
    // The parameters are sums of powers of two, so floats hold them exactly and they can be
    // compared without a tolerance.
    EXPECT_EQ(r.width, 0.25f);
    EXPECT_EQ(r.height, 0.5f);
    EXPECT_EQ(r.thickness, 0.125f);
    EXPECT_EQ(r.direction, 1);
    EXPECT_EQ(r.unitFactor, 2.0f);
    expectVector(r.placement.size, 3, 2, 1);
    expectPolygonAndFailedClone(*roof);

    const Qvc_Roof fresh;
    EXPECT_EQ(fresh.roofType, 0);
    EXPECT_EQ(fresh.width, 0.0f);
    EXPECT_EQ(fresh.height, 0.0f);
    EXPECT_EQ(fresh.thickness, 0.05f);
    EXPECT_EQ(fresh.direction, 0);
}

// ---- Scene file -----------------------------------------------------------------------------

std::unique_ptr<Qvc_Roof> oddRoof() {
    // Each roof parameter differs from its default, so one that a load leaves out shows up in
    // expectOddFields.
    auto roof = makeRoof({1, 0.25f, 0.5f, 0.125f, 1});
    roof->placement.setLocation(1, 0, 0);
    roof->unitFactor = 2.0f;
    return roof;
}

// The roof's own part takes 28 bytes: type, three floats, direction and two trailing -1 values.
// Behind the 52 bytes of the shared plain record this makes 80.
const std::string kOddFields =
    le32(1) + leFloats({0.25f, 0.5f, 0.125f}) + le32(1) + le32(-1) + le32(-1);

void expectOddFields(const Qvc_Roof& r) {
    EXPECT_EQ(r.roofType, 1);
    EXPECT_EQ(r.width, 0.25f);
    EXPECT_EQ(r.height, 0.5f);
    EXPECT_EQ(r.thickness, 0.125f);
    EXPECT_EQ(r.direction, 1);
}

TEST(RoofFile, PlainRecordIsEightyBytes) {
    qvtest::TempDir dir;
    const std::string path = dir.file("roof8.qzm");
    const std::string expected = oddPlainRecord(kOddFields);
    expectSavedRecord(*oddRoof(), path, false, expected, 80);
    expectLoadedRecord<Qvc_Roof>(path, false, expectOddFields);
}

TEST(RoofFile, FramedRecord) {
    qvtest::TempDir dir;
    const std::string path = dir.file("roof10.qzm");
    const std::string expected = oddFramedRecord(kOddFields);
    expectSavedRecord(*oddRoof(), path, true, expected, expected.size());
    expectLoadedRecord<Qvc_Roof>(path, true, expectOddFields);
}

TEST(RoofFile, ATruncatedRecordReportsTheReadErrorAndKeepsTheParameters) {
    qvtest::TempDir dir;
    const std::string path = dir.file("short.qzm");
    const std::string full = plainUnitShapeDef() + kOddFields;
    QuietMessages quiet;
    // The cuts fall in different places: 50 in the shared part, 54 inside the type, 60 just after
    // the width, 70 inside the direction, and 76 between the two trailing -1 values. Even the last
    // must leave the defaults, so the parameters are stored only once the whole record has been
    // read.
    for (size_t cut : {size_t(50), size_t(54), size_t(60), size_t(70), size_t(76)}) {
        SCOPED_TRACE(cut);
        // A fresh roof for each cut, so that values from an earlier attempt cannot pass for kept
        // ones.
        Qvc_Roof back;
        EXPECT_EQ(loadTruncated(back, path, full, cut), kErrRead);
        EXPECT_EQ(back.roofType, 0);
        EXPECT_EQ(back.width, 0.0f);
        EXPECT_EQ(back.thickness, 0.05f);
        EXPECT_EQ(back.direction, 0);
    }
}

TEST(RoofRender, OneRecordAMeshUnderTheScaledPlacement) {
    ASSERT_TRUE(initColorTable(4));
    // The last-normal memories outlive a shape, so they are put back to their start before
    // anything is written.
    Qvc_ShapeDef::resetLastNormals();
    qvtest::TempDir dir;
    auto roof = makeRoof({0, 0, 0});
    roof->unitFactor = 2.0f;
    const std::string text = dir.file("roof.qza");
    const std::string written = renderText(*roof, text, 0, -1, 0);
    // Colour 0 is written as material 1, and each of the five meshes begins a record with the same
    // head line.
    const int records = occurrences(written, "M 1 0 0\r\n");
    EXPECT_EQ(records, 5);
    // The front face's first corner, (-0.5, -0.5, -0.5) doubled.
    EXPECT_EQ(written.substr(0, 20), "M 1 0 0\r\n3\r\n-1 -1 -1");
}

} // namespace
