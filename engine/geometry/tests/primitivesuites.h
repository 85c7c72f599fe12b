// The tests that several primitives share, written once as GoogleTest typed suites: each
// primitive's test file instantiates the suites that hold for it with a traits struct of its own
// (the shape's class as `Shape` and the static members each suite below names).
#pragma once

#include "primitivetest_support.h"

#include "base/vrmlstream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace primtest {

// ---- Scene file -------------------------------------------------------------------------------

// Traits: odd(), the shape at (1, 0, 0) with size 1, a unit factor of 2 and every field away
// from its default; oddParameters(), the primitive's own fields of its record;
// expectOddParameters(shape); plainBytes and framedBytes, the sizes of its two records; cuts(),
// lengths that end the plain record early; expectNewParameters(shape), the parameters of a new
// shape, which a truncated record leaves as they were.
template <class Traits> class PrimitiveFile : public ::testing::Test {};
TYPED_TEST_SUITE_P(PrimitiveFile);

TYPED_TEST_P(PrimitiveFile, ThePlainRecordHoldsTheOddShapeWithTheFactorFoldedIn) {
    using Shape = typename TypeParam::Shape;
    qvtest::TempDir dir;
    const std::string path = dir.file("plain.qzm");
    const std::string expected = oddPlainRecord(TypeParam::oddParameters());
    expectSavedRecord(*TypeParam::odd(), path, false, expected, TypeParam::plainBytes);
    expectLoadedRecord<Shape>(path, false,
                              [](const Shape& back) { TypeParam::expectOddParameters(back); });
}

TYPED_TEST_P(PrimitiveFile, TheFramedRecordKeepsThePlacementAndTheFactor) {
    using Shape = typename TypeParam::Shape;
    qvtest::TempDir dir;
    const std::string path = dir.file("framed.qzm");
    const std::string expected = oddFramedRecord(TypeParam::oddParameters());
    expectSavedRecord(*TypeParam::odd(), path, true, expected, TypeParam::framedBytes);
    expectLoadedRecord<Shape>(path, true, [](const Shape& back) {
        TypeParam::expectOddParameters(back);
        expectVector(back.placement.size, 1, 1, 1);
    });
}

TYPED_TEST_P(PrimitiveFile, ATruncatedRecordReportsTheReadErrorAndKeepsTheParameters) {
    using Shape = typename TypeParam::Shape;
    qvtest::TempDir dir;
    const std::string path = dir.file("short.qzm");
    const std::string full = plainUnitShapeDef() + TypeParam::oddParameters();
    QuietMessages quiet;
    for (size_t cut : TypeParam::cuts()) {
        SCOPED_TRACE(cut);
        Shape back;
        clearEngineError();
        EXPECT_EQ(loadTruncated(back, path, full, cut), kErrRead);
        EXPECT_EQ(engineLastError(), kErrRead);
        TypeParam::expectNewParameters(back);
    }
}

REGISTER_TYPED_TEST_SUITE_P(PrimitiveFile, ThePlainRecordHoldsTheOddShapeWithTheFactorFoldedIn,
                            TheFramedRecordKeepsThePlacementAndTheFactor,
                            ATruncatedRecordReportsTheReadErrorAndKeepsTheParameters);

// ---- Meshes -----------------------------------------------------------------------------------

// Traits: closed(), a shape whose three meshes close a solid; holeEdges, the open edges left
// without its last mesh; mirror(), a placement whose negative size turns the faces inwards;
// memoryShape(), a shape of memoryMeshes meshes built while memory runs out after each of the
// first memoryTries allocations, of which at least fewestFailures fail the build;
// expectWholeOutline(outline), the outline of memoryShape() when its build met no failure.
template <class Traits> class PrimitiveMeshes : public ::testing::Test {};
TYPED_TEST_SUITE_P(PrimitiveMeshes);

TYPED_TEST_P(PrimitiveMeshes, TheSolidCheckSeesHolesAndInwardFaces) {
    auto shape = TypeParam::closed();
    Built b;
    shape->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    ASSERT_TRUE(analyse(b, 1e-5f).closed);
    --b.count; // without the last mesh
    const Solid holed = analyse(b, 1e-5f);
    ++b.count;
    EXPECT_FALSE(holed.closed);
    EXPECT_EQ(holed.openEdges, TypeParam::holeEdges);
    // Mirrored by a negative size the faces wind inwards while the normals still point out.
    Built mirrored;
    shape->buildMeshes(mirrored.count, mirrored.meshes, TypeParam::mirror());
    const Solid inward = analyse(mirrored, 1e-5f);
    EXPECT_TRUE(inward.closed);
    EXPECT_LT(inward.volume, 0.0);
    EXPECT_GT(inward.badNormals, 0);
}

TYPED_TEST_P(PrimitiveMeshes, OutOfMemoryHandsBackNothing) {
    QuietMessages quiet;
    int failures = 0;
    for (int32_t after = 0; after < TypeParam::memoryTries; ++after) {
        SCOPED_TRACE(after);
        auto shape = TypeParam::memoryShape();
        clearEngineError();
        Built b;
        {
            FailAllocations fail(after);
            shape->rebuildMeshes(b.count, b.meshes);
        }
        if (b.count == 0) {
            ++failures;
            EXPECT_EQ(b.meshes, nullptr);
            EXPECT_EQ(engineLastError(), kErrMemory);
        } else {
            ASSERT_EQ(b.count, TypeParam::memoryMeshes);
            EXPECT_TRUE(analyse(b, 1e-5f).closed);
        }
        BuiltOutlines o;
        {
            FailAllocations fail(after);
            shape->rebuildOutlines(o.count, o.outlines);
        }
        if (o.count == 0) {
            EXPECT_EQ(o.outlines, nullptr);
        } else {
            ASSERT_EQ(o.count, 1);
            TypeParam::expectWholeOutline(*o.outlines[0]);
        }
    }
    EXPECT_GE(failures, TypeParam::fewestFailures);
}

REGISTER_TYPED_TEST_SUITE_P(PrimitiveMeshes, TheSolidCheckSeesHolesAndInwardFaces,
                            OutOfMemoryHandsBackNothing);

// Traits: closed(), a closed shape. A transparent texture leaves it two-sided, and its outline
// leaves the one-sided flag alone.
template <class Traits> class PrimitiveOneSided : public ::testing::Test {};
TYPED_TEST_SUITE_P(PrimitiveOneSided);

TYPED_TEST_P(PrimitiveOneSided, TransparentTextureLeavesTheSolidTwoSided) {
    auto shape = TypeParam::closed();
    for (int32_t transparent : {1, 0, 1}) {
        shape->transparentTexture = transparent;
        Built b;
        shape->rebuildMeshes(b.count, b.meshes);
        EXPECT_EQ(shape->oneSided, transparent ? 0 : 1);
        shape->oneSided = 7;
        BuiltOutlines o;
        shape->rebuildOutlines(o.count, o.outlines);
        EXPECT_EQ(shape->oneSided, 7);
    }
}

REGISTER_TYPED_TEST_SUITE_P(PrimitiveOneSided, TransparentTextureLeavesTheSolidTwoSided);

// ---- VRML -------------------------------------------------------------------------------------

// Traits: vrmlShape(), a shape whose VRML is its transform alone: the placement scaled by the
// unit factor, and no node of its own.
template <class Traits> class PrimitiveVrml : public ::testing::Test {};
TYPED_TEST_SUITE_P(PrimitiveVrml);

TYPED_TEST_P(PrimitiveVrml, VrmlWritesTheScaledTransformAndNoNode) {
    qvtest::TempDir dir;
    const std::string path = dir.file("shape.wrl");
    auto shape = TypeParam::vrmlShape();
    shape->placement.setLocation(1, 0, 0);
    shape->placement.setSize(2, 3, 4);
    shape->unitFactor = 10.0f;
    {
        Qvc_VrmlStream out(path.c_str(), "w");
        shape->vrmlPrimitiveFileOut(out);
    }
    EXPECT_EQ(qvtest::readText(path), "");
    {
        Qvc_VrmlStream out(path.c_str(), "w");
        shape->vrmlTransformFileOut(out);
    }
    const std::string text = qvtest::readText(path);
    EXPECT_NE(text.find("translation 10 0 0"), std::string::npos) << text;
    EXPECT_NE(text.find("scale 20 30 40"), std::string::npos) << text;
}

REGISTER_TYPED_TEST_SUITE_P(PrimitiveVrml, VrmlWritesTheScaledTransformAndNoNode);

// ---- Render files -----------------------------------------------------------------------------

// Traits: renderShape(), a shape of renderMeshes meshes, whose render files hold one record a
// mesh of the meshes built under the placement scaled by the unit factor.
template <class Traits> class PrimitiveRender : public ::testing::Test {};
TYPED_TEST_SUITE_P(PrimitiveRender);

TYPED_TEST_P(PrimitiveRender, OneMeshRecordPerMeshInBothRenderFiles) {
    qvtest::TempDir dir;
    Qvc_ShapeDef::resetLastNormals();
    auto shape = TypeParam::renderShape();
    shape->unitFactor = 2.0f;
    Built b;
    {
        // The render files are built under the placement scaled by the unit factor.
        Qvc_Offset scaled = shape->scaledPlacement();
        shape->buildMeshes(b.count, b.meshes, scaled);
    }
    ASSERT_EQ(b.count, TypeParam::renderMeshes);
    const std::string binary = dir.file("shape.qzb"), text = dir.file("shape.qza");
    renderBinary(*shape, binary, 0, -1, 0);
    renderText(*shape, text, 0, -1, 0);
    const size_t bytes = binaryRenderBytes(b);
    EXPECT_EQ(qvtest::readFile(binary).size(), bytes);
    const std::string written = qvtest::readText(text);
    EXPECT_TRUE(written.starts_with("M 1 0 0\r\n"));
    const size_t records = occurrences(written, "M 1 0 0");
    EXPECT_EQ(records, b.count);
}

REGISTER_TYPED_TEST_SUITE_P(PrimitiveRender, OneMeshRecordPerMeshInBothRenderFiles);

} // namespace primtest
