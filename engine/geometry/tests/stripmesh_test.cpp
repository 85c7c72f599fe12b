// The strip mesh: runs of consecutive vertices, the face list they imply, the 16-bit run count,
// the ray test with runs as faces, the seam fix and copies.
#include "geometry/stripmesh.h"

#include "meshtest_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace meshtest;

namespace {

// Builds small strip meshes by hand and compares what they report with lists and distances worked
// out beforehand. A strip mesh stores no index list: beginFace opens a run, addVertex adds a
// vertex to it, and indexAt derives the face list from the run lengths. runsOf and topFace supply
// ready-made meshes, and faceListOf turns the implied list into a vector for comparison. The
// fixture adds nothing to its base.
class StripMesh : public TextureTables {};

// Reads through the base class, so the same helper serves a strip mesh and the copy that clone
// returns as a plain Qvc_Mesh.
std::vector<uint16_t> faceListOf(const Qvc_Mesh& mesh) {
    std::vector<uint16_t> list;
    for (int32_t j = 0; j < mesh.indexCount(); ++j)
        list.push_back(mesh.indexAt(j));
    return list;
}

// The counter k runs on across the runs, so each vertex carries its own index as x. With lengths
// {4, 3} the last vertex is number 6 and lies at x = 6, which the clone test relies on. A length
// of 0 leaves an empty run.
std::unique_ptr<Qvc_StripMesh> runsOf(std::initializer_list<int> lengths) {
    auto mesh = std::make_unique<Qvc_StripMesh>(4, 1);
    int k = 0;
    for (int n : lengths) {
        mesh->beginFace();
        for (int i = 0; i < n; ++i, ++k)
            mesh->addVertex(v3(float(k), 0, 0), v3(0, 0, 1));
    }
    return mesh;
}

// The box's top face as the box builds it: one run of four corners at z = 0.5.
std::unique_ptr<Qvc_StripMesh> topFace() {
    auto mesh = std::make_unique<Qvc_StripMesh>(4, 1);
    mesh->beginFace();
    for (const Vector3& p : {v3(-0.5f, -0.5f, 0.5f), v3(0.5f, -0.5f, 0.5f), v3(0.5f, 0.5f, 0.5f),
                             v3(-0.5f, 0.5f, 0.5f)})
        mesh->addVertex(p, v3(0, 0, 1));
    mesh->compact();
    return mesh;
}

} // namespace

TEST_F(StripMesh, RunsImplyTheirFaceList) {
    // Each run gives its length and then its consecutive vertex numbers. For {2, 0, 1} that is 2,
    // 0, 1, then a lone 0 for the empty run, then 1, 2. The list size is therefore runs plus
    // vertices, here 3 + 3 = 6, and reading one place past the end gives 0.
    struct {
        std::initializer_list<int> runs;
        std::vector<uint16_t> list;
    } cases[] = {
        {{4}, {4, 0, 1, 2, 3}},
        {{4, 3}, {4, 0, 1, 2, 3, 3, 4, 5, 6}},
        {{2, 0, 1}, {2, 0, 1, 0, 1, 2}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        auto mesh = runsOf(c.runs);
        EXPECT_EQ(faceListOf(*mesh), c.list);
        EXPECT_EQ(mesh->indexCount(), int32_t(c.list.size()));
        EXPECT_EQ(mesh->indexAt(int32_t(c.list.size())), 0);
    }
}

TEST_F(StripMesh, AddVertexTexDoesNotCountIntoTheRun) {
    // Both calls store a vertex, but only addVertex lengthens the open run. The run length stays 1
    // while the mesh holds 2 vertices, so the implied face leaves the second one out.
    Qvc_StripMesh mesh(4, 1);
    mesh.beginFace();
    mesh.addVertex(v3(0, 0, 0), v3(0, 0, 1));
    mesh.addVertexTex(v3(1, 0, 0), v3(0, 0, 1), v3(0.5f, 0, 0));
    EXPECT_EQ(mesh.vertexCount(), 2);
    EXPECT_EQ(mesh.runLength(0), 1);
    // A vertex before any run begins one.
    Qvc_StripMesh loose(4, 1);
    loose.addVertex(v3(0, 0, 0), v3(0, 0, 1));
    EXPECT_EQ(faceListOf(loose), (std::vector<uint16_t>{1, 0}));
}

TEST_F(StripMesh, RunLengthsGrowByFiveAndCompactToTheRunCount) {
    // The capacity rises by 5 when the run count reaches it: from 1 to 6 at the first run and from
    // 6 to 11 at the sixth. compact then cuts it to the 6 runs in use. Starting from a capacity of
    // 0 must work too.
    Qvc_StripMesh mesh(4, 1);
    EXPECT_EQ(mesh.beginFace(), 1);
    EXPECT_EQ(mesh.runCapacity(), 6);
    for (int r = 0; r < 5; ++r)
        mesh.beginFace();
    EXPECT_EQ(mesh.runCapacity(), 11);
    mesh.compact();
    EXPECT_EQ(mesh.runCapacity(), 6);
    Qvc_StripMesh none(4, 0);
    EXPECT_EQ(none.beginFace(), 1);
    none.compact();
    EXPECT_EQ(none.runCapacity(), 1);
}

TEST_F(StripMesh, RefusesARunBeyondSixtyFiveThousandFiveHundredThirtyFive) {
    // Starting at 65530 makes the last growth step land exactly on 65535, the largest 16-bit
    // count. The refused call reports the error both ways and leaves the count alone. The runs are
    // all empty, so each adds one entry to the face list.
    Qvc_StripMesh mesh(1, 65530);
    for (int32_t r = 0; r < 65535; ++r)
        ASSERT_EQ(mesh.beginFace(), r + 1);
    EXPECT_EQ(mesh.runCapacity(), 65535);
    clearEngineError();
    EXPECT_EQ(mesh.beginFace(), kErrMemory);
    EXPECT_EQ(engineLastError(), kErrMemory);
    EXPECT_EQ(mesh.runCount(), 65535);
    EXPECT_EQ(mesh.indexCount(), 65535);
}

// ---- Ray tests ----------------------------------------------------------------------------

TEST_F(StripMesh, RaysHitTheRunsAsFaces) {
    // The corner is the one nearest the hit: (0.45, 0.4) lies closest to vertex 2 at (0.5, 0.5).
    // Distances run along the ray to z = 0.5, so 2 - 0.5 = 1.5 from above and 0.5 + 2 = 2.5 from
    // below, where the face is hit from behind. A ray lying in the face's plane counts as a miss.
    struct {
        const char* name;
        Vector3 origin, direction;
        int32_t result, face, corner;
        float distance;
    } cases[] = {
        {"near q3", {0.45f, 0.4f, 2}, {0, 0, -1}, 1, 0, 2, 1.5f},
        {"near q1", {-0.45f, -0.4f, 2}, {0, 0, -1}, 1, 0, 0, 1.5f},
        {"near q2", {0.45f, -0.4f, 2}, {0, 0, -1}, 1, 0, 1, 1.5f},
        {"near q4", {-0.45f, 0.4f, 2}, {0, 0, -1}, 1, 0, 3, 1.5f},
        {"from below", {0.45f, 0.4f, -2}, {0, 0, 1}, 1, 0, 2, 2.5f},
        {"beside", {2, 0, 2}, {0, 0, -1}, 0, -7, -7, -7},
        {"along the face", {-2, 0, 0.5f}, {1, 0, 0}, 0, -7, -7, -7},
    };
    for (const auto& c : cases) {
        auto mesh = topFace();
        // A miss must not write its outputs, so they start at -7, the value the two missing rays
        // expect back.
        int32_t face = -7, corner = -7;
        float distance = -7;
        EXPECT_EQ(mesh->hitFaces(c.origin, c.direction, face, corner, distance), c.result)
            << c.name;
        EXPECT_EQ(face, c.face) << c.name;
        EXPECT_EQ(corner, c.corner) << c.name;
        EXPECT_NEAR(distance, c.distance, 1e-5f) << c.name;
    }
}

TEST_F(StripMesh, TheNearestOfSeveralRunsWins) {
    // Two runs: a square at z = 0 and one at z = 1, both under the ray from above.
    Qvc_StripMesh mesh(8, 2);
    for (float z : {0.0f, 1.0f}) {
        mesh.beginFace();
        for (const Vector3& p : {v3(-1, -1, z), v3(1, -1, z), v3(1, 1, z), v3(-1, 1, z)})
            mesh.addVertex(p, v3(0, 0, 1));
    }
    mesh.compact();
    int32_t face = -1, corner = -1;
    float distance = 0;
    // The ray from above meets run 1 first, 3 - 1 = 2 away, and the ray from below meets run 0
    // first, 3 away. The winner is once the later run and once the earlier, so run order cannot
    // decide it.
    ASSERT_EQ(mesh.hitFaces(v3(-0.9f, -0.8f, 3), v3(0, 0, -1), face, corner, distance), 1);
    EXPECT_EQ(face, 1);
    EXPECT_EQ(corner, 0);
    EXPECT_NEAR(distance, 2.0f, 1e-5f);
    ASSERT_EQ(mesh.hitFaces(v3(-0.9f, -0.8f, -3), v3(0, 0, 1), face, corner, distance), 1);
    EXPECT_EQ(face, 0);
    EXPECT_NEAR(distance, 3.0f, 1e-5f);
}

// ---- Seams, copies ------------------------------------------------------------------------

TEST_F(StripMesh, TheSeamFixWorksRunByRun) {
    Qvc_StripMesh mesh(4, 2);
    mesh.beginFace();
    mesh.addVertex(v3(0, 0, 0), v3(0, 0, 1));
    mesh.addVertex(v3(1, 0, 0), v3(0, 0, 1));
    mesh.beginFace();
    mesh.addVertex(v3(0, 1, 0), v3(0, 0, 1));
    mesh.addVertex(v3(1, 1, 0), v3(0, 0, 1));
    // Coordinates as a file gives them back.
    const int32_t texture = makeTexture({0, 0, 1, 1, 2, 0, 0});
    mesh.setTexture(texture);
    mesh.calcTexCoords(texture, v3(0, 0, 0), v3(1, 1, 1));
    // Run 0: u 0, 1 (no wrap at period 3); run 1: u 0, 1 at period 1.5 wraps.
    mesh.fixTexSeam(3.0f);
    EXPECT_NEAR(mesh.texCoordAt(1).x, 1.0f, 1e-6f);
    // The gap of 1 inside each run is now too wide for the period, so the lower u moves up by one
    // period, 0 + 1.5 = 1.5, and the other stays at 1. Both runs get the same change.
    mesh.fixTexSeam(1.5f);
    EXPECT_NEAR(mesh.texCoordAt(0).x, 1.5f, 1e-6f);
    EXPECT_NEAR(mesh.texCoordAt(1).x, 1.0f, 1e-6f);
    EXPECT_NEAR(mesh.texCoordAt(2).x, 1.5f, 1e-6f);
    EXPECT_NEAR(mesh.texCoordAt(3).x, 1.0f, 1e-6f);
}

TEST_F(StripMesh, ACloneCopiesTheRuns) {
    auto mesh = runsOf({4, 3});
    mesh->compact();
    std::unique_ptr<Qvc_Mesh> copy(mesh->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(dynamic_cast<Qvc_StripMesh*>(copy.get()), nullptr);
    EXPECT_EQ(faceListOf(*copy), (std::vector<uint16_t>{4, 0, 1, 2, 3, 3, 4, 5, 6}));
    // The source goes before the copy's last vertex is read, so the copy must own its vertices.
    mesh.reset();
    expectNear(copy->vertexAt(6), 6, 0, 0);
}
