// Camera, view window, projection, pixel positions and near clipping.
#include "geometry.h"
#include "triangles.h"

#include <cmath>
#include <gtest/gtest.h>

namespace zbuf {
namespace {

// The eye, direction and up vectors must be set before buildViewMatrix, which derives viewMatrix
// from them. The field of view and window fields keep their defaults, so a view made here serves
// matrix checks only.
RenderView makeView(ZVector eye, ZVector dir, ZVector up) {
    RenderView v;
    v.eye = eye;
    v.direction = dir;
    v.up = up;
    buildViewMatrix(v);
    return v;
}

// Compares component by component, so a failure names the axis that is off. The checks are
// EXPECTs, which let the calling test go on, and the reported position is in this helper rather
// than at the call.
void expectNear(const ZVector& got, const ZVector& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(ZBufferGeometry, ViewMatrixLooksAlongTheDirectionWithUpOnMinusY) {
    const RenderView v = makeView({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // Depth is the distance along the gaze, here world y = 5. World x = 1 stays to the right, and
    // world z = 2 turns into y = -2 because view y grows downward.
    expectNear(v.viewMatrix.transformPoint({1, 5, 2}), {1, -2, 5});
    // World +x is right, world +z is up in the picture (view -y).
    expectNear(v.viewMatrix.transformPoint({1, 0, 0}), {1, 0, 0});
    expectNear(v.viewMatrix.transformPoint({0, 0, 1}), {0, -1, 0});
}

TEST(ZBufferGeometry, ViewMatrixMovesTheEyeToTheOriginAndNormalisesTheDirection) {
    // The direction has length 4 on purpose. The point five units ahead of the eye must land at z
    // = 5; a matrix built with the raw vector would give 20.
    const RenderView v = makeView({10, -3, 2}, {0, 4, 0}, {0, 0, 1});
    expectNear(v.viewMatrix.transformPoint({10, -3, 2}), {0, 0, 0});
    expectNear(v.viewMatrix.transformPoint({10, 2, 2}), {0, 0, 5});
}

TEST(ZBufferGeometry, ObliqueViewsKeepDistancesAndPutTheGazeOnTheAxis) {
    const ZVector dir = ZVector(1, 2, -1).normalised();
    const RenderView v = makeView({1, 1, 1}, dir, ZVector(0, 0, 1));
    // Seven unit steps along the gaze from the eye, so x and y must vanish and z must be exactly
    // that distance. The tolerance is wider because none of the matrix entries are round numbers
    // here.
    const ZVector target = ZVector(1, 1, 1) + dir * 7.0f;
    expectNear(v.viewMatrix.transformPoint(target), {0, 0, 7}, 1e-4f);
    // The offset from the eye is (2, -3, 4), of length sqrt(29), about 5.39. A view matrix that
    // only turns and moves keeps this length; any scale or shear would change it.
    const ZVector p = v.viewMatrix.transformPoint({3, -2, 5});
    EXPECT_NEAR(p.length(), (ZVector(3, -2, 5) - ZVector(1, 1, 1)).length(), 1e-4f);
    // Something above the gaze point appears above the middle of the picture.
    EXPECT_LT(v.viewMatrix.transformPoint(target + ZVector(0, 0, 1)).y, 0.0f);
}

TEST(ZBufferGeometry, LookingAlongWorldXNeedsNoTurnAboutX) {
    const RenderView v = makeView({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    const ZVector p = v.viewMatrix.transformPoint({5, 0, 0});
    expectNear(p, {0, 0, 5});
    EXPECT_NEAR(v.viewMatrix.transformPoint({0, 0, 1}).y, -1.0f, 1e-5f);
    // With the direction (1, 0, 0) the y and z parts are both zero, so dividing by the length of
    // that part would be 0 / 0. A NaN or infinity from such a step would remain in one of the
    // entries, so each is checked.
    for (float f : v.viewMatrix.m)
        EXPECT_TRUE(std::isfinite(f));
}

TEST(ZBufferGeometry, WindowAndPixelOfTheCentre) {
    RenderView v;
    v.fov = 90;
    v.nearDistance = 1;
    v.width = 200;
    v.height = 100;
    computeWindow(v);
    // The field of view spans the width: 2 x 1 x tan(45 degrees) = 2. The height follows from the
    // picture's shape, 2 x 100 / 200 = 1, and both pixel sides come to 0.01 (2 / 200 and 1 / 100).
    EXPECT_NEAR(v.windowWidth, 2.0f, 1e-5f);
    EXPECT_NEAR(v.windowHeight, 1.0f, 1e-5f);
    EXPECT_NEAR(v.pixelWidth, 0.01f, 1e-7f);
    EXPECT_NEAR(v.pixelHeight, 0.01f, 1e-7f);
    PixelPosition p;
    ASSERT_TRUE(pixelOf(v, {0, 0, 1}, p));
    // Pixels count from the window's top-left corner, so the axis point lies 1 / 0.01 = 100
    // columns and 0.5 / 0.01 = 50 rows in.
    EXPECT_EQ(p.column, 100);
    EXPECT_EQ(p.row, 50);
    ASSERT_TRUE(pixelOf(v, {-1, -0.5f, 1}, p)); // the window's top-left corner
    EXPECT_EQ(p.column, 0);
    EXPECT_EQ(p.row, 0);
    // A NaN has to be refused before it becomes a column number, since converting it to an integer
    // is undefined in C++.
    EXPECT_FALSE(pixelOf(v, {NAN, 0, 1}, p));
}

TEST(ZBufferGeometry, ProjectionOntoTheNearPlane) {
    // The point is scaled by near / z = 2 / 8 = 0.25 in x and y, and z becomes the near distance.
    expectNear(projectToNear({2, -4, 8}, 2), {0.5f, -1, 2});
}

TEST(ZBufferGeometry, WindowTestCountsTouchingAsInside) {
    RenderView v;
    // The window is centred on the view axis, so its edges are x = -1 and 1, y = -0.5 and 0.5. The
    // cases sit on or just beyond these values.
    v.windowWidth = 2;
    v.windowHeight = 1;
    struct Case {
        float x0, x1, y0, y1;
        int inside;
    } cases[] = {
        {1.0f, 1.5f, 0, 0.2f, 1},                           // min x exactly on the right edge
        {1.001f, 1.5f, 0, 0.2f, 0},                         // just beyond it
        {-1.5f, -1.0f, 0, 0.2f, 1},                         // max x on the left edge
        {-0.2f, 0.2f, 0.5f, 0.8f, 1},                       // min y on the bottom edge
        {-0.2f, 0.2f, -0.9f, -0.51f, 0}, {-5, 5, -5, 5, 1}, // covers the window
    };
    for (const Case& c : cases) {
        // Three corners of the box are enough to give the triangle the case's exact minimum and
        // maximum in x and y. In the covering case no vertex lies inside the window, so a test of
        // single vertices would wrongly reject it.
        const ZVector p[3] = {{c.x0, c.y0, 1}, {c.x1, c.y0, 1}, {c.x0, c.y1, 1}};
        EXPECT_EQ(insideWindow(v, p), c.inside) << c.x0 << " " << c.y0;
    }
}

// Fills the view-space fields directly, so the clipping and plane tests need no camera and no
// transformTriangles call. The world positions are left as they are.
RenderTriangle triangleAt(ZVector a, ZVector b, ZVector c) {
    RenderTriangle t;
    t.viewPos[0] = a;
    t.viewPos[1] = b;
    t.viewPos[2] = c;
    for (int k = 0; k < 3; ++k) {
        t.viewNormal[k] = ZVector(0, 0, -1);
        // The coordinates (0, 0), (1, 10) and (2, 20) differ at each vertex, so an interpolated
        // value shows which edge was cut and how far along.
        t.texCoord[k] = ZVector(float(k), float(k) * 10, 0);
    }
    return t;
}

TEST(ZBufferClipping, TrianglesByTheVerticesInFront) {
    struct Case {
        const char* what;
        ZVector a, b, c;
        // The draw flag expected on the input triangle itself. It drops to 0 when the triangle is
        // wholly behind the plane or is replaced by its products.
        int ownDraw;
        // Triangles appended by the clipping: cutting off two vertices leaves one triangle,
        // cutting off one leaves a quadrilateral that takes two.
        std::size_t products;
    } cases[] = {
        {"all in front", {0, 0, 2}, {1, 0, 2}, {0, 1, 3}, 1, 0},
        {"one exactly on the plane counts as in front", {0, 0, 1}, {1, 0, 2}, {0, 1, 3}, 1, 0},
        {"none in front", {0, 0, 0.5f}, {1, 0, 0.2f}, {0, 1, -3}, 0, 0},
        {"one in front", {0, 0, 3}, {1, 0, 0}, {0, 1, 0}, 0, 1},
        {"two in front", {0, 0, 3}, {1, 0, 3}, {0, 1, 0}, 0, 2},
    };
    for (const Case& c : cases) {
        TriangleList list;
        list.appendTriangle(triangleAt(c.a, c.b, c.c));
        clipNear(list, 1.0f);
        // The input keeps index 0 and the products follow it, which the checks below rely on. This
        // is an ASSERT because they index the list.
        ASSERT_EQ(list.size(), 1 + c.products) << c.what;
        EXPECT_EQ(list[0].draw, c.ownDraw) << c.what;
        EXPECT_EQ(list[0].clipped, 0) << c.what;
        for (std::size_t i = 1; i < list.size(); ++i) {
            EXPECT_EQ(list[i].draw, 1) << c.what;
            EXPECT_EQ(list[i].clipped, 1) << c.what;
            for (const ZVector& p : list[i].viewPos)
                EXPECT_GE(p.z, 1.0f - 1e-6f) << c.what;
        }
        list.removeClipProducts();
        EXPECT_EQ(list.size(), 1u) << c.what;
    }
}

TEST(ZBufferClipping, OneInFrontGivesTheTriangleUpToTheNearPlane) {
    TriangleList list;
    // Both cut edges run from z = 3 to z = -1 and meet z = 1 at (3 - 1) / (3 + 1) = 0.5, so the
    // new corners are the midpoints.
    list.appendTriangle(triangleAt({0, 0, 3}, {2, 0, -1}, {0, 2, -1}));
    clipNear(list, 1.0f);
    ASSERT_EQ(list.size(), 2u);
    const RenderTriangle& p = list[1];
    expectNear(p.viewPos[0], {0, 0, 3});
    expectNear(p.viewPos[1], {1, 0, 1});
    expectNear(p.viewPos[2], {0, 1, 1});
    // Texture coordinates halfway along the edges, as the distances say.
    EXPECT_NEAR(p.texCoord[1].x, 0.5f, 1e-5f);
    // Vertex 2 has y = 20 in its texture coordinates and vertex 0 has 0, so halfway gives 10.
    EXPECT_NEAR(p.texCoord[2].y, 10.0f, 1e-4f);
}

TEST(ZBufferClipping, TwoInFrontCoverTheQuadrilateral) {
    TriangleList list;
    list.appendTriangle(triangleAt({0, 0, 3}, {2, 0, 3}, {0, 2, -1}));
    clipNear(list, 1.0f);
    ASSERT_EQ(list.size(), 3u);
    // Only c is behind the plane. X1 is the cut on the edge a-c and X2 the cut on b-c, both at the
    // midpoint since z runs from 3 to -1 again.
    const ZVector x1(0, 1, 1), x2(1, 1, 1);
    // Product 1: a, b, X1; product 2: X1, b, X2.
    expectNear(list[1].viewPos[0], {0, 0, 3});
    expectNear(list[1].viewPos[1], {2, 0, 3});
    expectNear(list[1].viewPos[2], x1);
    expectNear(list[2].viewPos[0], x1);
    expectNear(list[2].viewPos[1], {2, 0, 3});
    expectNear(list[2].viewPos[2], x2);
    auto area = [](const RenderTriangle& t) {
        return (t.viewPos[1] - t.viewPos[0]).cross(t.viewPos[2] - t.viewPos[0]).length() / 2;
    };
    // The quadrilateral (0,0)-(2,0)-(1,1)-(0,1) projected on x-y has area 1.5; both products
    // lie in the triangle's plane, so their areas add up to the clipped part.
    const float whole = area(list[1]) + area(list[2]);
    // The same quadrilateral split along its other diagonal, from a to X2 instead of b to X1.
    // Products that overlapped or left a gap would give a different sum.
    RenderTriangle front = triangleAt({0, 0, 3}, {2, 0, 3}, x2);
    RenderTriangle rest = triangleAt({0, 0, 3}, x2, x1);
    EXPECT_NEAR(whole, area(front) + area(rest), 1e-4f);
}

TEST(ZBufferClipping, ProductsAreNotExaminedAgain) {
    TriangleList list;
    list.appendTriangle(triangleAt({0, 0, 3}, {2, 0, 3}, {0, 2, -1}));
    list.appendTriangle(triangleAt({0, 0, 3}, {2, 0, 3}, {0, 2, 4}));
    clipNear(list, 1.0f);
    // Two inputs plus two products of the first; the second input is wholly in front and adds
    // none. The pass has to stop at the triangles present when it began, because product corners
    // lie on the plane and rounding could make them look cut again.
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].draw, 1);
}

TEST(ZBufferGeometry, TransformCarriesNormalsAsUnitVectors) {
    TriangleList list;
    RenderTriangle t;
    t.worldPos[0] = {0, 5, 0};
    t.worldPos[1] = {1, 5, 0};
    t.worldPos[2] = {0, 5, 1};
    for (ZVector& n : t.worldNormal)
        n = {0, -3, 0};
    list.appendTriangle(t);
    const RenderView v = makeView({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    transformTriangles(list, v.viewMatrix);
    expectNear(list[0].viewPos[2], {0, -1, 5});
    // The world normal (0, -3, 0) turns to (0, 0, -3) and must then be brought to length 1, facing
    // the eye.
    expectNear(list[0].viewNormal[1], {0, 0, -1});
}

TEST(ZBufferGeometry, PlaneThroughTheViewPositions) {
    RenderTriangle t = triangleAt({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
    trianglePlane(t);
    EXPECT_FLOAT_EQ(t.plane[0], 0);
    EXPECT_FLOAT_EQ(t.plane[1], 0);
    EXPECT_FLOAT_EQ(t.plane[2], 1);
    // The fourth number is the dot product of the normal with a point of the plane, here 1 x 2 =
    // 2, not its negative. The normal's sign follows the vertex order: (1, 0, 0) x (0, 1, 0) = (0,
    // 0, 1).
    EXPECT_FLOAT_EQ(t.plane[3], 2);
}

TEST(ZBufferGeometry, LineHelpers) {
    const ZLine l({0, 0, 0}, {4, 2, 8});
    expectNear(l.pointAtZ(4), {2, 1, 4});
    EXPECT_FLOAT_EQ(l.xAtY(1), 2);
    // Both ends have y = 1, so no point of the line has y = 5 and the division would be by zero.
    // The start's x is returned instead.
    EXPECT_FLOAT_EQ(ZLine({0, 1, 0}, {3, 1, 0}).xAtY(5), 0);
}

} // namespace
} // namespace zbuf
