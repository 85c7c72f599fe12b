// Shapes: the primitive factory, copies, the two mesh frames with their boxes, the ray test,
// textures across rebuilds, the writers that lend the meshes to the primitive, drawing into a
// real OpenGL context, the shape record read back from real files, and the VRML nodes.
#include "model/shape.h"

#include "base/blockstream.h"
#include "base/table.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/model.h"
#include "model/texture.h"
#include "text/cp932.h"

#include "base/glbackend.h"
#include "base/renderstream.h"
#include "base/vrmlstream.h"
#include "base/xfilestream.h"
#include "bmpfixture.h"
#include "enginetest_support.h"
#include "geometry/mesh.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/shapefactory.h"
#include "lefields.h"
#include "qvtest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test starts a fresh engine and ends it again, so the tables of models, colours and textures
// carry nothing from one test to the next. Shapes made through shapeOf are never deleted by the
// tests, while a clone or a factory product is deleted by hand.
class Shapes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Qvi_Initialize(), 0); }
    void TearDown() override {
        // Some tests arm a failing allocation and leave it armed. It is switched off here, before
        // the engine shuts down and before the next test allocates.
        qvtable::failAllocationAfter(-1);
        Qvi_Terminate();
    }

    // A shape of the type in a new model.
    Qvc_Shape* shapeOf(int32_t type) {
        // Every call makes another model, so a test that wants two shapes in one model has to
        // create them itself. The index is kept because hitTest asks for the model of the shape.
        model_ = createModel();
        const int32_t n = getModel(model_)->createShape(type);
        EXPECT_GE(n, 0);
        return getModel(model_)->shape(n);
    }

    // A texture on a 2 x 2 picture.
    int32_t pictureTexture(const char* name = "p.bmp") {
        // A test that needs several pictures at once passes different names, otherwise the second
        // picture would be written over the first.
        const std::string path = dir.file(name);
        qvtest::writeBmp24(path, 2, 2, [](int32_t, int32_t) { return qvtest::Rgb{0, 0, 0}; });
        const int32_t t = createTexture(path.c_str());
        EXPECT_GE(t, 0);
        return t;
    }

    // Walks every slot of the table, the free ones too, because freed records leave gaps. The
    // tests compare the count before and after a copy to see whether records were duplicated or
    // released.
    int32_t usedTextures() const {
        int32_t n = 0;
        for (uint16_t i = 0; i < textureTable().capacity(); ++i)
            n += findTexture(i) ? 1 : 0;
        return n;
    }

    // Index of the model made by the latest shapeOf call, or -1 before the first.
    int32_t model_ = -1;
    enginetest::BoxRecorder boxes;
    qvtest::TempDir dir;
};

// Compares axis by axis so that a failure names the coordinate that is off. The tolerance is
// absolute, so results in larger units are given a wider one by the caller.
void expectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A polygon of n separate triangles in the xy plane.
void addTriangles(Qvc_Polygon& polygon, int32_t n) {
    // Triangle i has its corners at (i, 0), (i + 1, 0) and (i, 1) and adds three vertices of its
    // own, so n triangles add 3n corners. A second call starts at x = 0 again and lays its
    // triangles over the first ones.
    for (int32_t i = 0; i < n; ++i) {
        const float x = float(i);
        const int32_t a = polygon.addVertex(x, 0.0f, 0.0f);
        const int32_t b = polygon.addVertex(x + 1.0f, 0.0f, 0.0f);
        const int32_t c = polygon.addVertex(x, 1.0f, 0.0f);
        // A triangle that was accepted yields a number of at least 1; zero and negative values
        // count as failure.
        ASSERT_GE(polygon.addTriangle(a, b, c, 0), 1);
    }
}

} // namespace

// ---- The factory and new shapes -----------------------------------------------------------------

TEST_F(Shapes, NewShapesTakeTheirDefaultsFromTheirType) {
    // The colour must be current before a shape is created, because a new shape takes its colour
    // from the current index at that moment.
    const int32_t colour = newColor();
    setCurrentColorIndex(colour);
    struct Case {
        int32_t type;
        const char* name;
    };
    for (const Case& c : {Case{kShapePolygon, "多角形パッチ"}, Case{kShapeCube, "直方体"}}) {
        // The shape belongs to no model here; createPrimitive needs none.
        Qvc_Shape shape;
        ASSERT_EQ(shape.createPrimitive(c.type), 0);
        // Shape names are held in code page 932, so the UTF-8 literal is converted before the
        // bytes are compared.
        EXPECT_EQ(std::string(shape.name), qvtext::sj(c.name));
        EXPECT_EQ(shape.primitive->getType(), c.type);
        EXPECT_EQ(shape.texture, -1);
        EXPECT_EQ(shape.colour, colour);
        EXPECT_EQ(shape.handleControl, 0x777u);
        EXPECT_EQ(shape.selected, 0);
        // Creating the primitive builds no geometry. The zero count and kFrameNone together say
        // that buildMesh or select has yet to run.
        EXPECT_EQ(shape.meshCount, 0);
        EXPECT_EQ(shape.meshFrame, kFrameNone);
    }
    // The names of the types the engine does not carry yet are known all the same.
    EXPECT_EQ(std::string(defaultShapeName(kShapeSphere)), qvtext::sj("球体"));
    EXPECT_EQ(std::string(defaultShapeName(kShapePolygonEx)), qvtext::sj("多角形パッチ"));
    // An unknown type gives an empty string and not a null pointer, so the result can be copied
    // without a test.
    EXPECT_STREQ(defaultShapeName(12), "");
}

// The loop runs from one below the lowest code to one above the highest, so both ends of the range
// are crossed. Codes below kShapePolygon are refused just like the codes outside the range.
TEST_F(Shapes, TheFactoryMakesTheCarriedPrimitivesOnly) {
    for (int32_t type = -1; type <= kShapeTypeCount; ++type) {
        // Starts at a value the factory does not return, so a 0 afterwards proves that success was
        // written and not merely left standing.
        int32_t error = 99;
        Qvc_ShapeDef* made = createShapeDef(type, &error);
        const bool carried = type >= kShapePolygon && type < kShapeTypeCount;
        EXPECT_EQ(made != nullptr, carried) << type;
        EXPECT_EQ(error, carried ? 0 : kErrShapeType) << type;
        if (made) {
            EXPECT_EQ(made->getType(), type);
        }
        // The caller owns what the factory returns. For a refused type the pointer is null and the
        // delete does nothing.
        delete made;
    }
    Qvc_Shape shape;
    // A refused type leaves the primitive null, so the same shape can be used for the next attempt
    // below.
    EXPECT_EQ(shape.createPrimitive(12), kErrShapeType);
    EXPECT_EQ(shape.primitive, nullptr);
    // From here the next allocation fails. The refusal by type had to be tried first, since it is
    // meant to fail for its own reason and not for lack of memory.
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(shape.createPrimitive(kShapeCube), kErrMemory);
    EXPECT_EQ(engineLastError(), kErrMemory);
    EXPECT_EQ(shape.primitive, nullptr);
}

// The limit counts bytes, not characters: 40 letters are cut to 31, which leaves room for the end
// mark in a field of 32. A null name selects the general default name instead of an empty one.
TEST_F(Shapes, NamesKeepAtMost31Bytes) {
    Qvc_Shape shape;
    shape.setName(nullptr);
    EXPECT_EQ(std::string(shape.name), qvtext::sj("形状"));
    shape.setName(std::string(40, 's').c_str());
    EXPECT_EQ(std::strlen(shape.name), 31u);
}

// ---- Frames and boxes ---------------------------------------------------------------------------

TEST_F(Shapes, SelectingKeepsTheShapeInItsUnitFrame) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    // Three different sizes make a swapped axis visible, and the location away from the origin
    // separates the placed box from the unit box.
    shape->primitive->placement =
        Qvc_Offset({100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {10.0f, 20.0f, 40.0f});
    shape->select();
    EXPECT_EQ(shape->selected, 1);
    EXPECT_EQ(shape->meshFrame, kFrameUnit);
    EXPECT_EQ(shape->outlineFrame, kFrameUnit);
    EXPECT_EQ(shape->meshCount, 6);
    // The unit frame ignores the placement altogether: the cube has edges of 1 around the origin,
    // whatever its size and location are.
    expectNear(shape->unitMin, {-0.5f, -0.5f, -0.5f});
    expectNear(shape->unitMax, {0.5f, 0.5f, 0.5f});

    // The exact box needs a placed build, after which the selected shape goes back to its unit
    // frame.
    const Vector3 lo = shape->getBoundary(0, 0);
    // Half the size lies on each side of the location: 100 - 10/2 = 95 in x, 0 - 20/2 = -10 in y
    // and 0 - 40/2 = -20 in z. The upper corner follows with plus signs.
    expectNear(lo, {95.0f, -10.0f, -20.0f});
    expectNear(shape->getBoundary(1, 0), {105.0f, 10.0f, 20.0f});
    EXPECT_EQ(shape->meshFrame, kFrameUnit);
    // Selector 3 asks for the upper corner of the unit box, where 0 and 1 ask for the lower and
    // upper corners of the placed one.
    expectNear(shape->getBoundary(3, 0), {0.5f, 0.5f, 0.5f});
}

TEST_F(Shapes, TheCheapBoxIsDerivedFromTheUnitFrame) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    // The quarter turn around z swaps the x and y sizes, and the unit factor scales the location
    // as well as the size, so leaving out either step changes the expected corner.
    shape->primitive->placement =
        Qvc_Offset({0.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 90.0f}, {10.0f, 20.0f, 2.0f});
    shape->primitive->unitFactor = 2.0f;
    shape->buildMesh(kBuildMeshes, kFrameUnit, 0);
    // A build in the unit frame says nothing about the placed box, so that box is marked stale
    // until somebody asks for it.
    EXPECT_EQ(shape->placedBoxState, kBoxStale);
    // The cheap box is requested first, while the state is still stale. After an exact request the
    // answer could come from the exact box and the derivation would go untested.
    const Vector3 derived = shape->getBoundary(1, 1);
    EXPECT_EQ(shape->placedBoxState, kBoxDerived);
    EXPECT_EQ(shape->meshFrame, kFrameUnit); // nothing rebuilt
    const Vector3 exact = shape->getBoundary(1, 0);
    EXPECT_EQ(shape->placedBoxState, kBoxExact);
    // The corners of the unit box are the cube's own corners, so moving them by the placement
    // loses nothing and both ways must agree.
    expectNear(derived, exact);
    // Half sizes 5, 10, 1 become 10, 5, 1 after the turn. Adding the location gives 10, 5, 51, and
    // the factor 2 gives 20, 10, 102.
    expectNear(exact, {20.0f, 10.0f, 102.0f}); // turned a quarter, location and size doubled
}

TEST_F(Shapes, APrimitiveWithoutMeshesHasAZeroBox) {
    Qvc_Shape* shape = shapeOf(kShapePolygon); // no triangles yet
    // A location away from the origin tells a true zero box from one that collapsed onto the place
    // of the shape.
    shape->primitive->placement.setLocation(50.0f, 60.0f, 70.0f);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    // Both outcomes are accepted here: no mesh at all, or meshes without vertices.
    for (uint16_t i = 0; i < shape->meshCount; ++i)
        EXPECT_EQ(shape->meshes[i]->vertexCount(), 0);
    expectNear(shape->placedMin, {0.0f, 0.0f, 0.0f});
    expectNear(shape->getBoundary(1, 0), {0.0f, 0.0f, 0.0f});
}

// ---- The ray test -------------------------------------------------------------------------------

TEST_F(Shapes, TheRayMeetsTheShapeAtTheSameDistanceInBothFrames) {
    struct Case {
        const char* what;
        Qvc_Offset placement;
        float factor;
        Vector3 origin;
        Vector3 direction;
        float distance;
    };
    // The distance runs from the origin to the first face. At rest the top is at 1000/2 = 500, so
    // 2000 - 500 = 1500. With a height of 10 the top is at 5, so 100 - 5 = 95. Turned around y,
    // the z size of 100 lies along x, so 200 - 50 = 150; without the turn it would be 195. A
    // factor of 0.5 puts the centre at x = 50 and the top at 25, so 100 - 25 = 75.
    const Case cases[] = {
        {"at rest",
         Qvc_Offset({0, 0, 0}, {0, 0, 0}, {1000, 1000, 1000}),
         1.0f,
         {0, 0, 2000},
         {0, 0, -1},
         1500.0f},
        {"moved and sized",
         Qvc_Offset({300, 0, 0}, {0, 0, 0}, {100, 100, 10}),
         1.0f,
         {300, 0, 100},
         {0, 0, -1},
         95.0f},
        {"turned",
         Qvc_Offset({0, 0, 0}, {0, 90, 0}, {10, 100, 100}),
         1.0f,
         {200, 0, 0},
         {-1, 0, 0},
         150.0f},
        {"in another unit",
         Qvc_Offset({100, 0, 0}, {0, 0, 0}, {100, 100, 100}),
         0.5f,
         {50, 0, 100},
         {0, 0, -1},
         75.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qvc_Shape* shape = shapeOf(kShapeCube);
        shape->primitive->placement = c.placement;
        shape->primitive->unitFactor = c.factor;
        // The ray is given in world units in both rounds, so with unit meshes the result has to be
        // brought back to that scale. In the second case the box is 10 high: the origin becomes
        // 100/10 = 10, the top is at 0.5, and the 9.5 between them stands for 95.
        for (int32_t frame : {int32_t(kFramePlaced), int32_t(kFrameUnit)}) {
            shape->buildMesh(kBuildBoth, frame, 0);
            MeshHit hit;
            float distance = -1.0f;
            ASSERT_EQ(shape->hitTest(c.origin, c.direction, 0, model_, 0, hit, distance), 1)
                << "frame " << frame;
            EXPECT_NEAR(distance, c.distance, 1e-2f) << "frame " << frame;
            EXPECT_GE(hit.mesh, 0);
            EXPECT_EQ(hit.face, 0);
        }
    }
}

TEST_F(Shapes, ARayThatMissesLeavesTheOutputs) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    MeshHit hit;
    // An arbitrary value that must still be there afterwards, because callers may hold an earlier
    // and nearer hit in these variables.
    float distance = 7.0f;
    // The ray runs down at x = 2000 while the cube of 1000 ends at x = 500.
    EXPECT_EQ(shape->hitTest({2000, 0, 2000}, {0, 0, -1}, 0, model_, 0, hit, distance), 0);
    EXPECT_EQ(distance, 7.0f);
    // MeshHit starts with mesh -1, so this value means that nothing was recorded.
    EXPECT_EQ(hit.mesh, -1);
}

TEST_F(Shapes, TheModelPicksTheNearestShapeAndSkipsTheExcludedOne) {
    // Both cubes must share one model, which shapeOf cannot provide. The farther one gets the
    // lower index, so taking the first hit found instead of the nearest would give the wrong
    // shape.
    const int32_t m = createModel();
    Qvc_Model* model = getModel(m);
    model->createShape(kShapeCube);
    model->createShape(kShapeCube);
    model->shape(0)->primitive->placement.setLocation(0, 0, -3000); // further away
    // The meshes are built after the move, so the placed geometry of the first cube already stands
    // at -3000.
    for (int i = 0; i < 2; ++i)
        model->shape(i)->buildMesh(kBuildBoth, kFramePlaced, 0);
    ShapeHit hit;
    ASSERT_EQ(model->pickShape({0, 0, 5000}, {0, 0, -1}, 0, 0, m, hit, -1), 1);
    EXPECT_EQ(hit.shape, 1);
    // The near cube has its top at 500, hence 5000 - 500 = 4500. The far one ends at -2500 and
    // would give 7500.
    EXPECT_NEAR(hit.distance, 4500.0f, 1e-2f);
    // The last argument names a shape to pass over, with -1 for none. Without the near cube the
    // one behind it is found.
    ASSERT_EQ(model->pickShape({0, 0, 5000}, {0, 0, -1}, 0, 0, m, hit, 1), 1);
    EXPECT_EQ(hit.shape, 0);
    // A filter of link kinds only skips shapes without anchors or inlines.
    EXPECT_EQ(model->pickShape({0, 0, 5000}, {0, 0, -1}, 0x10, 0, m, hit, -1), 0);
    // With the lowest bit added the plain cube is found again, as it is with a filter of zero.
    EXPECT_EQ(model->pickShape({0, 0, 5000}, {0, 0, -1}, 0x11, 0, m, hit, -1), 1);
}

// ---- Textures across rebuilds -------------------------------------------------------------------

TEST_F(Shapes, MeshTexturesSurviveARebuildOfTheSameMeshCount) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    const int32_t t = pictureTexture();
    // The texture goes to a single mesh and not to the shape, so it survives only if the rebuild
    // carries the mesh settings over.
    shape->meshes[1]->setTexture(t);
    shape->meshes[1]->recalcTexCoords();
    ASSERT_NE(shape->meshes[1]->texCoords(), nullptr);
    // Kept by value, because the rebuild below may replace the storage it was read from.
    const Vector3 coord = shape->meshes[1]->texCoordAt(2);

    shape->select(); // unit frame, same six meshes
    EXPECT_EQ(shape->meshes[1]->texture(), t);
    EXPECT_EQ(shape->meshes[1]->texCoordAt(2).x, coord.x);
    EXPECT_EQ(shape->getTexturedPrimitiveNum(), 1);

    // The last argument tells the build to drop the mesh textures; with 0 they are carried over as
    // long as the mesh count stays the same.
    shape->buildMesh(kBuildMeshes, kFramePlaced, 1); // dropping them
    EXPECT_EQ(shape->meshes[1]->texture(), -1);
    // A mesh owns its texture record, so dropping the texture must also free the slot in the
    // table.
    EXPECT_EQ(findTexture(t), nullptr); // the record was freed
    EXPECT_EQ(shape->getTexturedPrimitiveNum(), 0);
}

TEST_F(Shapes, MeshTexturesAreDroppedWhenTheMeshCountChanges) {
    Qvc_Shape* shape = shapeOf(kShapePolygon);
    auto* polygon = static_cast<Qvc_Polygon*>(shape->primitive);
    addTriangles(*polygon, 2);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    ASSERT_EQ(shape->meshCount, 1);
    const int32_t t = pictureTexture();
    shape->meshes[0]->setTexture(t);
    // Together 1402 triangles with 4206 corners, which need two meshes. With another division of
    // the geometry an old mesh has no counterpart that could take its texture.
    addTriangles(*polygon, 1400); // more corners than one mesh holds
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    ASSERT_EQ(shape->meshCount, 2);
    EXPECT_EQ(shape->meshes[0]->texture(), -1);
    // The dropped texture is released as well; otherwise its record would stay in the table
    // without an owner.
    EXPECT_EQ(findTexture(t), nullptr);
}

TEST_F(Shapes, TexturesAreSetCalculatedBackedUpAndRestored) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    // Three different coordinates, so that each translation element of the texture matrix can be
    // told from the others.
    shape->primitive->placement.setLocation(10, 20, 30);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    const int32_t first = pictureTexture("a.bmp");
    shape->setTexture(first, 0);
    // Lays the picture over the whole shape: it records the placed box, stores the placement as a
    // matrix and gives the meshes their coordinates.
    shape->calcTexture();
    EXPECT_EQ(shape->textureMode, kTextureOverShape);
    expectNear(shape->textureBoxMin, shape->placedMin);
    ASSERT_NE(shape->textureMatrix, nullptr);
    // Elements 12 to 14 of the matrix hold the translation, so 10 and 30 are the x and z of the
    // location.
    EXPECT_FLOAT_EQ(shape->textureMatrix[12], 10.0f);
    EXPECT_FLOAT_EQ(shape->textureMatrix[14], 30.0f);
    EXPECT_NE(shape->meshes[0]->texCoords(), nullptr);

    // The backup is a record of its own and not a second reference. That is why it outlives the
    // first texture, which is freed by the next setTexture.
    shape->backupTexture();
    const int32_t backup = shape->backupTextureIndex;
    ASSERT_GE(backup, 0);
    EXPECT_NE(backup, first);
    const int32_t second = pictureTexture("b.bmp");
    shape->setTexture(second, 0); // the first record is freed with the coordinates
    EXPECT_EQ(findTexture(first), nullptr);
    EXPECT_EQ(shape->meshes[0]->texCoords(), nullptr);
    EXPECT_EQ(shape->textureMatrix, nullptr);
    // With 1 the backup becomes the texture of the shape and the texture that replaced it is
    // freed. The backup slot is then empty, so one record never has two owners.
    shape->restoreTexture(1);
    EXPECT_EQ(shape->texture, backup);
    EXPECT_EQ(findTexture(second), nullptr);
    EXPECT_EQ(shape->backupTextureIndex, -1);

    shape->backupTexture();
    const int32_t discarded = shape->backupTextureIndex;
    // With 0 the backup is thrown away and the current texture stays.
    shape->restoreTexture(0);
    EXPECT_EQ(findTexture(discarded), nullptr);
    EXPECT_EQ(shape->texture, backup);

    const int32_t kept = pictureTexture("c.bmp");
    shape->setTexture(kept, 1); // keep: nothing freed
    EXPECT_NE(findTexture(backup), nullptr);
    // With the keep argument the shape gives up the old record without freeing it, so the test has
    // to do that.
    freeTexture(backup);
}

TEST_F(Shapes, TransparentTexturesAreSeenOnTheShapeAndItsMeshes) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    EXPECT_EQ(shape->hasTransparentTexture(), 0);
    const int32_t t = pictureTexture();
    // The switch belongs to the texture record, so every user of that texture is affected, here a
    // single mesh.
    getTexture(t)->transparentSwitch = 1;
    shape->meshes[3]->setTexture(t);
    EXPECT_EQ(shape->hasTransparentTexture(), 1);
    // The primitive's own flags are read after a rebuild, which must also keep the texture of mesh
    // 3, since the drop argument is 0.
    shape->buildMesh(kBuildMeshes, kFramePlaced, 0);
    EXPECT_EQ(shape->primitive->transparentTexture, 1);
    EXPECT_EQ(shape->primitive->oneSided, 0); // a see-through box shows its back faces
}

// ---- Copies -------------------------------------------------------------------------------------

TEST_F(Shapes, CopiesOwnEverythingTheyHold) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->setName("Door");
    shape->handleControl = 0x111;
    // The source is selected so that the copy's cleared flag means something: cloning does not
    // duplicate the selection.
    shape->select();
    shape->setTexture(pictureTexture("a.bmp"), 0);
    shape->calcTexture();
    shape->meshes[0]->setTexture(pictureTexture("b.bmp"));
    // Counts the shape's texture and the mesh texture. A clone duplicates both records, hence two
    // more, and deleting it must bring the count back.
    const int32_t before = usedTextures();

    Qvc_Shape* copy = shape->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "Door");
    EXPECT_EQ(copy->selected, 0);
    EXPECT_EQ(copy->handleControl, 0x111u);
    EXPECT_NE(copy->primitive, shape->primitive);
    EXPECT_NE(copy->texture, shape->texture);
    EXPECT_NE(copy->meshes[0]->texture(), shape->meshes[0]->texture());
    EXPECT_NE(copy->textureMatrix, shape->textureMatrix);
    EXPECT_EQ(copy->meshCount, shape->meshCount);
    EXPECT_EQ(usedTextures(), before + 2);
    delete copy;
    EXPECT_EQ(usedTextures(), before);

    Qvc_Shape moved;
    const int32_t texture = shape->texture;
    // A move hands over the same records instead of duplicating them, and it takes the selection
    // along, unlike clone. The source must be left empty, or both shapes would free the same
    // primitive and textures.
    moved.moveFrom(*shape);
    EXPECT_EQ(moved.texture, texture);
    EXPECT_STREQ(moved.name, "Door");
    EXPECT_EQ(moved.selected, 1);
    EXPECT_EQ(shape->primitive, nullptr);
    EXPECT_EQ(shape->texture, -1);
    EXPECT_EQ(shape->meshCount, 0);
    EXPECT_EQ(usedTextures(), before);
}

TEST_F(Shapes, ACopyThatRunsOutOfMemoryReportsIt) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    // Build first, then arm the failure: the build needs memory itself and would otherwise fail
    // before clone is reached.
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(shape->clone(), nullptr);
    EXPECT_EQ(engineLastError(), kErrMemory);
}

// ---- Writers ------------------------------------------------------------------------------------

TEST_F(Shapes, RenderOutputLendsTheMeshesAndTheWorldMatrix) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->colour = newColor();
    shape->colour = newColor(); // colour 2: material 3
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    const std::string path = dir.file("render.qza");
    // Translation by 5000 in x, held in element 12. The cube reaches from -500 to 500, so its
    // vertices come out at 4500 and 5500.
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5000, 0, 0, 1};
    {
        Qvc_RenderTextStream out(path.c_str());
        ASSERT_TRUE(out.isOpen());
        shape->raytraceFileOut(out, world, 0);
    }
    // The meshes and the matrix are only lent for the duration of the call. The matrix is a local
    // array here, so a pointer kept in the primitive would outlive what it points to.
    EXPECT_EQ(shape->primitive->shapeMeshes, nullptr);
    EXPECT_EQ(shape->primitive->worldMatrix, nullptr);
    const std::string text = qvtest::readText(path);
    std::size_t records = 0;
    for (std::size_t at = text.find("S 3 0 0"); at != std::string::npos;
         at = text.find("S 3 0 0", at + 1))
        ++records;
    // Six sides with two triangles each give 12 records, and three vertices for each record give
    // the 36 counted below.
    EXPECT_EQ(records, 12u);
    // Every vertex moved by the world matrix: x is 4500 or 5500.
    std::size_t vertices = 0;
    for (std::size_t at = text.find("\n"); at != std::string::npos && at + 1 < text.size();
         at = text.find("\n", at + 1)) {
        // Record lines start with S; the other lines looked at here hold one vertex each. The
        // search begins behind the first line break, so the first line is not examined.
        if (text.compare(at + 1, 2, "S ") == 0)
            continue;
        EXPECT_TRUE(text.compare(at + 1, 5, "4500 ") == 0 || text.compare(at + 1, 5, "5500 ") == 0)
            << text.substr(at + 1, 20);
        ++vertices;
    }
    EXPECT_EQ(vertices, 36u);
}

TEST_F(Shapes, TheBinaryAndXWritersLendAndTakeBackToo) {
    Qvc_Shape* shape = shapeOf(kShapePolygon);
    addTriangles(*static_cast<Qvc_Polygon*>(shape->primitive), 2);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    const std::string binary = dir.file("render.qzb");
    {
        Qvc_RenderBinaryStream out(binary.c_str());
        ASSERT_TRUE(out.isOpen());
        // No world matrix is passed: a null pointer is accepted and the shape is written where its
        // placement puts it.
        shape->binaryFileOut(out, nullptr, 0);
    }
    EXPECT_EQ(shape->primitive->shapeMeshes, nullptr);
    const std::vector<uint8_t> bytes = qvtest::readFile(binary);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 'M');

    const std::string x = dir.file("shape.x");
    {
        Qvc_XFileStream out(x.c_str());
        ASSERT_TRUE(out.isOpen());
        shape->xFileOut(out, nullptr);
    }
    EXPECT_EQ(shape->primitive->shapeMeshes, nullptr);
    EXPECT_EQ(shape->primitive->worldMatrix, nullptr);
    const std::string text = qvtest::readText(x);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("Mesh {", 0), 0u);
    EXPECT_NE(text.find("{color0}"), std::string::npos);
}

TEST_F(Shapes, LinesStandWhereTheShapeStandsInEitherFrame) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    // Unequal sizes together with a turn make the order of scaling and rotation matter, so a wrong
    // order in the unit frame moves the points.
    shape->primitive->placement = Qvc_Offset({100, 200, 300}, {0, 0, 30}, {10, 20, 30});
    std::vector<std::vector<Vector3>> lists;
    for (int32_t frame : {int32_t(kFramePlaced), int32_t(kFrameUnit)}) {
        shape->buildMesh(kBuildBoth, frame, 0);
        Qvc_SegmentList list;
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1000, 1};
        shape->collectSegments(list, matrix);
        std::vector<Vector3> points;
        // The points are copied out because the list is released before the two rounds are
        // compared.
        for (uint16_t i = 0; i < list.count; ++i)
            points.push_back(*list.slots[i]);
        releaseSegmentList(list);
        lists.push_back(points);
    }
    ASSERT_EQ(lists[0].size(), lists[1].size());
    ASSERT_FALSE(lists[0].empty());
    // Points are compared by position in the list, so both frames must also deliver their lines in
    // the same order.
    for (std::size_t i = 0; i < lists[0].size(); ++i)
        expectNear(lists[0][i], lists[1][i], 1e-2f);
    // The location of 300 plus the matrix translation of 1000 puts the points near 1300. Without
    // the matrix they would stay near 300.
    EXPECT_GT(lists[0][0].z, 900.0f);
}

// ---- Drawing ------------------------------------------------------------------------------------

class ShapeDrawing : public Shapes {
protected:
    // The drawing shows 2000 units across this many pixels, so one pixel covers 20 units.
    static constexpr int kSize = 100;
    void SetUp() override {
        Shapes::SetUp();
        surface_ = qvCreateHeadlessSurface(kSize, kSize);
        ASSERT_GT(surface_, 0) << "no headless OpenGL surface";
    }
    // Undone in reverse order: the contexts go before the surface they were made for, and the
    // engine goes last. The surface is zero or negative if SetUp did not get one.
    void TearDown() override {
        deleteContexts();
        if (surface_ > 0)
            qvUnregisterSurface(surface_);
        Shapes::TearDown();
    }

    // The shape drawn into view `view`, looking down -z at -1000 … 1000; the pixel at the
    // given spot.
    std::vector<uint8_t> drawInto(int32_t view, Qvc_Shape& shape) {
        drawInfo().currentView = view;
        createContext(surface_);
        // View 3, the perspective view, has its own call for becoming current. A context must be
        // current before any of the gl calls below.
        EXPECT_TRUE(view == 3 ? makeView3Current() : makeViewCurrent());
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The test sets its own projection, so the pixel counts do not depend on a camera. A cube
        // of 1000 covers 50 x 50 of the 100 x 100 pixels.
        glOrtho(-1000, 1000, -1000, 1000, -5000, 5000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        shape.draw(0);
        glFinish();
        // Four bytes for each pixel, so every row is a multiple of four long and the default pack
        // alignment adds no padding.
        std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Counts exact matches only, so blended or shaded pixels are left out.
    static int32_t countColour(const std::vector<uint8_t>& pixels, uint8_t r, uint8_t g,
                               uint8_t b) {
        int32_t n = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            n += pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b ? 1 : 0;
        return n;
    }
    // Counts every pixel that differs from the black background, whatever its colour.
    static int32_t countLit(const std::vector<uint8_t>& pixels) {
        int32_t n = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            n += pixels[i] || pixels[i + 1] || pixels[i + 2] ? 1 : 0;
        return n;
    }

    int32_t surface_ = 0;
};

TEST_F(ShapeDrawing, OutlinesAreRedWhileTheShapeIsSelected) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    drawInfo().orthoForeColor = 0xFF00FF00; // green
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    const auto plain = drawInto(0, *shape);
    // The outline of the cube is a square of about 50 pixels a side, so roughly 200 pixels; 50 is
    // a generous lower limit.
    EXPECT_GT(countColour(plain, 0, 255, 0), 50);
    EXPECT_EQ(countColour(plain, 255, 0, 0), 0);

    shape->select(); // unit frame, drawn under the placement
    const auto selected = drawInto(0, *shape);
    EXPECT_GT(countColour(selected, 255, 0, 0), 50);
    EXPECT_EQ(countColour(selected, 0, 255, 0), 0);
    // The equal counts show that the unit meshes drawn under the placement cover as many pixels as
    // the placed ones.
    EXPECT_EQ(countColour(selected, 255, 0, 0), countColour(plain, 0, 255, 0));
}

TEST_F(ShapeDrawing, TheShadedPerspectiveViewFillsTheFaces) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    drawInfo().shadingMode = 1;
    const auto shaded = drawInto(3, *shape);
    // The box of 1000 covers a quarter of the view filled, not only its edges.
    EXPECT_GT(countLit(shaded), kSize * kSize / 5);
    drawInfo().shadingMode = 0;
    const auto lines = drawInto(3, *shape);
    // Lines alone light about 200 pixels, well under this limit of 1000, while the filled face
    // lights about 2500 and passes the 2000 above.
    EXPECT_LT(countLit(lines), kSize * kSize / 10);
    EXPECT_GT(countLit(lines), 0);
}

// ---- The shape record ---------------------------------------------------------------------------

namespace {

// One shape record of the shape into the file; the form by the version.
void writeShape(Qvc_Shape& shape, const std::string& path, int32_t version) {
    Qvc_BlockStream out(path.c_str(), "wb", 10);
    ASSERT_TRUE(out.isOpen());
    out.setVersion(version);
    // Clears what earlier writes left behind, so this record brings its own colours, textures and
    // pictures. Otherwise a second write in the same test could refer to entries that only the
    // first file holds.
    colorTable().clearIndexMap();
    textureTable().clearIndexMap();
    imageTable().clearIndexMap();
    setColorsWrittenCounter(-1);
    setTexturesWrittenCounter(-1);
    setImagesWrittenCounter(-1);
    // Versions above 8 use the newer record and the others the plain one, so the form written fits
    // the version set on the stream.
    ASSERT_EQ(version > 8 ? shape.saveFile(out) : shape.saveFilePlain(out), 0);
}

Qvc_Shape* readShape(const std::string& path, int32_t version, int32_t model) {
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    EXPECT_TRUE(in.isOpen());
    in.setVersion(version);
    // These maps lead from the numbers in the file to the slots in the tables, so entries from an
    // earlier read would point at the wrong records.
    colorTable().clearIndexMap();
    textureTable().clearIndexMap();
    imageTable().clearIndexMap();
    return Qvc_Shape::loadFile(in, model);
}

} // namespace

TEST_F(Shapes, MeshTexturesComeBackWithTheirCoordinates) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    const int32_t t = pictureTexture();
    shape->meshes[4]->setTexture(t);
    // The coordinates are spread over the box of the whole shape, not over the one side.
    shape->meshes[4]->calcTexCoords(t, shape->placedMin, shape->placedMax);
    const Vector3 coord = shape->meshes[4]->texCoordAt(3);
    const std::string path = dir.file("mesh");
    writeShape(*shape, path, 10);

    const int32_t other = createModel();
    const Qvc_Shape* back = readShape(path, 10, other);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->texture, -1);
    ASSERT_GE(back->meshes[4]->texture(), 0);
    // The original still occupies its slot, so the loaded texture must have received a new one.
    EXPECT_NE(back->meshes[4]->texture(), t);
    EXPECT_EQ(back->meshes[3]->texture(), -1);
    EXPECT_FLOAT_EQ(back->meshes[4]->texCoordAt(3).x, coord.x);
    EXPECT_FLOAT_EQ(back->meshes[4]->texCoordAt(3).y, coord.y);
}

// Files of format 9 hold the vertex counts when they were made in a folder named TRY.
TEST_F(Shapes, AFormatNineFileFromATryFolderIsReadWithVertexCounts) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    shape->setTexture(pictureTexture(), 0);
    shape->calcTexture();
    // Three spellings show that the folder name is matched without regard to case.
    for (const char* folder : {"try", "Try", "TRY"}) {
        SCOPED_TRACE(folder);
        const std::string sub = dir.file(folder);
        qvtest::writeText(sub + ".keep", "");
        ASSERT_EQ(std::system(("mkdir -p '" + sub + "'").c_str()), 0);
        const std::string path = sub + "/shape";
        // Written as format 10 but read as 9 below. That succeeds only if the reader expects the
        // vertex counts because of the folder.
        writeShape(*shape, path, 10);
        const int32_t other = createModel();
        const Qvc_Shape* back = readShape(path, 9, other);
        ASSERT_NE(back, nullptr);
        ASSERT_GE(back->texture, 0);
        // The last mesh is compared because one count taken wrongly would shift everything read
        // after it.
        EXPECT_FLOAT_EQ(back->meshes[5]->texCoordAt(2).x, shape->meshes[5]->texCoordAt(2).x);
    }
}

TEST_F(Shapes, DamagedShapeRecordsAreRefusedAndLeaveTheModel) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    const std::string path = dir.file("plain");
    writeShape(*shape, path, 8);
    const std::vector<uint8_t> bytes = qvtest::readFile(path);
    // Returns a changed copy and leaves the good bytes alone, so each case carries exactly one
    // kind of damage.
    auto patched = [&](std::size_t at, int32_t value) {
        std::vector<uint8_t> b = bytes;
        qvtest::store32(b, at, uint32_t(value));
        return b;
    };
    struct Damage {
        const char* what;
        std::vector<uint8_t> file;
    };
    // In the plain record the type stands at byte 0 and the length of the name at byte 4. A length
    // of 32 is the first that is too long, and 1 << 28 asks for far more bytes than the file has.
    const Damage cases[] = {
        {"a type outside the codes", patched(0, 12)},
        {"a type the engine does not carry", patched(0, kShapeSphere)},
        {"a name longer than its field", patched(4, 32)},
        {"a name beyond the file", patched(4, 1 << 28)},
        {"a cut file", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20)},
    };
    const int32_t target = createModel();
    // The model already holds one shape, so a refused record must leave the count at exactly 1,
    // with no half-read shape behind.
    getModel(target)->createShape(kShapePolygon);
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.what);
        const std::string damaged = dir.file("damaged");
        qvtest::writeFile(damaged, damage.file);
        EXPECT_EQ(readShape(damaged, 8, target), nullptr);
        EXPECT_EQ(engineLastError(), kErrRead);
        EXPECT_EQ(getModel(target)->shapeCount, 1);
    }
    // The undamaged record reads.
    EXPECT_NE(readShape(path, 8, target), nullptr);
    // The good record raises the count to 2, which shows that the refusals came from the damage
    // and not from the way of reading.
    EXPECT_EQ(getModel(target)->shapeCount, 2);
}

// ---- VRML ---------------------------------------------------------------------------------------

namespace {

std::string vrmlOf(Qvc_Shape& shape, const std::string& path, int32_t options) {
    {
        // The inner block closes the stream, so the text is complete on disk before it is read
        // back.
        Qvc_VrmlStream out(path.c_str(), "w", 0);
        EXPECT_TRUE(out.isOpen());
        shape.vrmlFileOut(out, options);
        // Depth 0 means that every node that was opened has been closed again.
        EXPECT_EQ(out.depth(), 0);
    }
    return qvtest::readText(path);
}

} // namespace

TEST_F(Shapes, AnUntexturedBoxIsABoxNodeAndATexturedOneAFaceSet) {
    Qvc_Shape* shape = shapeOf(kShapeCube);
    shape->primitive->placement = Qvc_Offset({1, 2, 3}, {0, 0, 0}, {4, 5, 6});
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    const std::string box = vrmlOf(*shape, dir.file("box.wrl"), kVrmlDefaultOptions);
    EXPECT_NE(box.find("Transform {\n"), std::string::npos);
    EXPECT_NE(box.find("translation 1 2 3\n"), std::string::npos);
    EXPECT_NE(box.find("scale 4 5 6\n"), std::string::npos);
    // The node always has edges of 1; the real size comes from the scale line of the Transform
    // around it.
    EXPECT_NE(box.find("geometry Box { size 1 1 1 }\n"), std::string::npos);
    EXPECT_NE(box.find("material DEF COLOR_0 Material {"), std::string::npos);
    EXPECT_EQ(box.find("IndexedFaceSet"), std::string::npos);

    // A texture needs the coordinates of the meshes, which a Box node cannot carry, so the six
    // sides are written as face sets.
    shape->setTexture(pictureTexture("wall.bmp"), 0);
    shape->calcTexture();
    const std::string faces = vrmlOf(*shape, dir.file("faces.wrl"), kVrmlDefaultOptions);
    EXPECT_EQ(faces.find("geometry Box"), std::string::npos);
    std::size_t sets = 0;
    for (std::size_t at = faces.find("geometry IndexedFaceSet {"); at != std::string::npos;
         at = faces.find("geometry IndexedFaceSet {", at + 1))
        ++sets;
    EXPECT_EQ(sets, 6u);
    EXPECT_NE(faces.find("diffuseColor 1 1 1 ambientIntensity 0.2"), std::string::npos);
    EXPECT_NE(faces.find("ImageTexture { url [\""), std::string::npos);
    EXPECT_NE(faces.find("wall.bmp\"] }"), std::string::npos);
    EXPECT_NE(faces.find("texCoord TextureCoordinate {"), std::string::npos);
    // Four distinct corners: four indexes and the end mark.
    EXPECT_NE(faces.find("0, 1, 2, 3, -1,\n"), std::string::npos);
    EXPECT_EQ(faces.find("solid FALSE"), std::string::npos);

    // The shape being edited is written where it stands, not in its unit frame.
    shape->select();
    // The whole text must equal the one written before the selection, so the export has to use
    // placed geometry and then return to the unit frame without losing the texture.
    EXPECT_EQ(vrmlOf(*shape, dir.file("selected.wrl"), kVrmlDefaultOptions), faces);
    EXPECT_EQ(shape->meshFrame, kFrameUnit);
    EXPECT_GE(shape->texture, 0);

    // With option 0x20 cleared neither the picture nor its coordinates are written.
    const std::string bare = vrmlOf(*shape, dir.file("bare.wrl"), kVrmlDefaultOptions & ~0x20);
    EXPECT_EQ(bare.find("ImageTexture"), std::string::npos);
    EXPECT_EQ(bare.find("texCoord"), std::string::npos);
}

TEST_F(Shapes, APolygonTriangleNamesEachCornerOnce) {
    Qvc_Shape* shape = shapeOf(kShapePolygon);
    addTriangles(*static_cast<Qvc_Polygon*>(shape->primitive), 1);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    const std::string text = vrmlOf(*shape, dir.file("polygon.wrl"), kVrmlDefaultOptions);
    // An open patch is written with these three switches, whereas the closed box above has no
    // solid FALSE line.
    EXPECT_NE(text.find("solid FALSE\n"), std::string::npos);
    EXPECT_NE(text.find("convex FALSE\n"), std::string::npos);
    EXPECT_NE(text.find("ccw FALSE\n"), std::string::npos);
    // The triangle's three corners once each: a repeated one would give a reader a triangle
    // without area.
    EXPECT_NE(text.find("0, 1, 2, -1,\n"), std::string::npos);
    EXPECT_EQ(text.find("2, 2, -1,"), std::string::npos);
    EXPECT_NE(text.find("creaseAngle 0.5\n"), std::string::npos);
}

// Needs no engine, hence no fixture. Empty and null texts count as plain ASCII; the two Japanese
// characters have lead bytes above 127 in code page 932.
TEST(ShapeTexts, AsciiTextsHaveNoByteAbove127) {
    EXPECT_EQ(isAsciiText(""), 1);
    EXPECT_EQ(isAsciiText(nullptr), 1);
    EXPECT_EQ(isAsciiText("wood_01.bmp"), 1);
    EXPECT_EQ(isAsciiText(qvtext::sj("木目.bmp").c_str()), 0);
}
