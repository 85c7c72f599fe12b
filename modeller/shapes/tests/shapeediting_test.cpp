// The arithmetic of the shape editing core, apart from the engine and the widgets: status texts,
// outlines, the square drag, the creation scale and laying, the paste displacement and the
// wall fitting, each as a table of cases.
#include "shapes/createdrag.h"
#include "shapes/createsettings.h"
#include "shapes/measure.h"
#include "shapes/pasteoffset.h"
#include "shapes/selection.h"
#include "shapes/wallfit.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The metre format keeps four decimals and the millimetre format one. Both stand at namespace
// scope because the first table holds references to them, so they must outlive its rows.
const QString kMetres = QStringLiteral("####0.0000");
const QString kMillimetres = QStringLiteral("####0.0");

} // namespace

// Views 2, 0 and 1 print the X･Y, X･Z and Y･Z coordinates; the 9 in two of the rows sits on the
// axis that must not appear. The area is in square metres whatever the unit, so 1000 mm by 2000 mm
// reads 2.0㎡. The 坪 figure is the area divided by 3.3, so 12 gives 3.6364, and the diagonal of 3
// by 4 is 5.
TEST(ShapeMeasurement, StatusTextsReadAsTheUserSeesThem) {
    const struct {
        int view;
        Vector3 end;
        float w1, w2;
        int32_t unit;
        const QString& format;
        const char* text;
    } cases[] = {
        {2,
         {2, 1, 0},
         2,
         1,
         2,
         kMetres,
         "座標X･Y=(2.0000, "
         "1.0000)：距離2.0000m×1.0000m：面積2.0000㎡(約0.6061坪)：対角線約2.2361m"},
        {0,
         {1, 9, 2},
         1,
         2,
         2,
         kMetres,
         "座標X･Z=(1.0000, "
         "2.0000)：距離1.0000m×2.0000m：面積2.0000㎡(約0.6061坪)：対角線約2.2361m"},
        {1,
         {9, 3, 4},
         3,
         4,
         2,
         kMetres,
         "座標Y･Z=(3.0000, "
         "4.0000)：距離3.0000m×4.0000m：面積12.0000㎡(約3.6364坪)：対角線約5.0000m"},
        {2,
         {1000, 2000, 0},
         1000,
         2000,
         0,
         kMillimetres,
         "座標X･Y=(1000.0, 2000.0)：距離1000.0mm×2000.0mm：面積2.0㎡(約0.6坪)：対角線約2236.1mm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mdl_BaseText(c.view, c.end, c.w1, c.w2, c.unit, c.format),
                  QString::fromUtf8(c.text));
    // The start text names no unit, whereas the height texts below take theirs from the unit
    // number: m for 2 and mm for 0.
    EXPECT_EQ(Mdl_StartText({1, 0, 2.5f}, kMetres),
              QStringLiteral("始点位置（1.0000 , 0.0000 , 2.5000)"));
    EXPECT_EQ(Mdl_HeightText(0.8f, 2, kMetres), QStringLiteral("高さ 0.8000m"));
    EXPECT_EQ(Mdl_HeightText(800, 0, kMillimetres), QStringLiteral("高さ 800.0mm"));
    // The ratio is a fraction and the text a percentage with two decimals: 0.05 times 100 reads
    // 5.00%.
    EXPECT_EQ(Mdl_RatioText(0.05f), QStringLiteral("上面比率 5.00%"));
    EXPECT_EQ(Mdl_RatioText(1), QStringLiteral("上面比率 100.00%"));
}

TEST(ShapeMeasurement, OutlinesByKind) {
    const struct {
        const char* what;
        int16_t outlineKind;
        WindowPoint a, b;
        float halfWidth;
        // The kind that comes back can differ from the kind asked for: a flat ellipse falls back
        // to 0, a line, a wall becomes 3, a polygon, and a wall without length gives -1 with no
        // points. A caller must therefore draw by this value and not by outlineKind.
        int16_t drawn;
        size_t points;
    } cases[] = {
        {"rectangle", 1, {10, 10}, {50, 30}, 0, 1, 2},
        {"flat ellipse is a line", 2, {10, 10}, {50, 10}, 0, 0, 2},
        {"ellipse", 2, {10, 10}, {50, 30}, 0, 2, 1},
        {"octagon", 3, {10, 10}, {50, 30}, 0, 3, 8},
        {"wall band", 0, {10, 10}, {50, 10}, 3, 3, 4},
        {"wall thinner than a pixel", 0, {10, 10}, {50, 10}, 0.2f, 3, 2},
        {"wall of no length", 0, {10, 10}, {10, 10}, 3, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DragOutline o = orthoOutline(c.outlineKind, 8, 2, c.a, c.b, c.halfWidth);
        EXPECT_EQ(o.kind, c.drawn);
        EXPECT_EQ(o.points.size(), c.points);
    }
    // The box is 40 wide and 20 high, so the aspect is 20 / 40 = 0.5, the radius is half the
    // longer side, 20, and the single point is the centre, (30, 20).
    const DragOutline ellipse = orthoOutline(2, 24, 2, {10, 10}, {50, 30}, 0);
    EXPECT_FLOAT_EQ(ellipse.aspect, 0.5f);
    EXPECT_FLOAT_EQ(ellipse.radius, 20);
    EXPECT_EQ(ellipse.points[0], (WindowPoint{30, 20}));
    // A horizontal wall at y = 10 with half width 3 has its long edges at y = 7 and y = 13. Points
    // 0 and 2 are opposite corners, so the four points run round the band and do not cross it.
    const DragOutline band = orthoOutline(0, 8, 2, {10, 10}, {50, 10}, 3);
    EXPECT_EQ(band.points[0], (WindowPoint{10, 7}));
    EXPECT_EQ(band.points[2], (WindowPoint{50, 13}));
}

// The shorter side grows to the length of the longer one but keeps its own direction: in view 1 a
// drag of (1, -4) in Y and Z becomes (4, -4). Equal sides stay as they are, and the axis across
// the view, such as the 5 in Y or the 7 in X, is left alone.
TEST(ShapeCreation, ShiftSquaresTheSmallerSide) {
    const struct {
        int view;
        Vector3 start, end, squared;
    } cases[] = {
        {2, {0, 0, 0}, {2, 0.5f, 0}, {2, 2, 0}}, {2, {0, 0, 0}, {-2, -0.5f, 0}, {-2, -2, 0}},
        {2, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}},    {0, {0, 5, 0}, {0.5f, 5, 3}, {3, 5, 3}},
        {1, {7, 0, 0}, {7, 1, -4}, {7, 4, -4}},
    };
    for (const auto& c : cases) {
        Vector3 end = c.end;
        Mdl_SquareDragEnd(c.view, c.start, end);
        EXPECT_FLOAT_EQ(end.x, c.squared.x);
        EXPECT_FLOAT_EQ(end.y, c.squared.y);
        EXPECT_FLOAT_EQ(end.z, c.squared.z);
    }
}

TEST(ShapeCreation, TheHeightFollowsTheSettings) {
    // The creation code reads these two globals, so they are reset here and again at the end;
    // otherwise the wall settings below would carry over into whatever test runs next.
    CreateSettings = {};
    CreateDragState = {};
    CreateDragState.view = 2;
    CreateDragState.shapeType = 2;
    const struct {
        int16_t mode;
        float height;
    } cases[] = {{0, 1.0f}, {1, 2.7f}, {2, 1.5f}, {3, 1.0f}, {4, 1.25f}, {7, 0}};
    // The dragged sides are 1.5 and 1. Mode 2 gives 1.5, mode 3 gives 1.0 and mode 4 their mean,
    // (1.5 + 1) / 2 = 1.25, while the 2.7 of mode 1 owes nothing to the sides. Mode 7, which has
    // no rule of its own, gives 0.
    for (const auto& c : cases) {
        CreateSettings.defaultHeightMode = c.mode;
        // The corners are declared afresh for each mode because the call swaps them into ascending
        // order: u0 goes in as 1.5 and comes out as 0.
        float u0 = 1.5f, w0 = 1, u1 = 0, w1 = 0, su = 0, sw = 0, sh = 0, angle = 0;
        Mdl_ComputeCreateScale(u0, w0, u1, w1, 1, 1, 1, su, sw, sh, angle);
        EXPECT_FLOAT_EQ(sh, c.height) << c.mode;
        EXPECT_FLOAT_EQ(su, 1.5f);
        EXPECT_FLOAT_EQ(u0, 0) << "ordered in place";
    }
    // A wall: length, thickness and angle; in the perspective view with the default off, the
    // pulled height.
    CreateDragState.shapeType = 9;
    // The drag runs 3 along the second axis only, hence length 3 and angle 90. The height mode is
    // still 7 from the last row, which gave 0 above, yet the wall gets 2.7, so its height does not
    // come from that mode.
    float u0 = 0, w0 = 0, u1 = 0, w1 = 3, su = 0, sw = 0, sh = 0, angle = 0;
    Mdl_ComputeCreateScale(u0, w0, u1, w1, 1, 1, 1, su, sw, sh, angle);
    EXPECT_FLOAT_EQ(su, 3);
    EXPECT_FLOAT_EQ(sw, 0.1f);
    EXPECT_FLOAT_EQ(sh, 2.7f);
    EXPECT_FLOAT_EQ(angle, 90);
    CreateDragState.view = 3;
    CreateDragState.measure[0] = 1.1f;
    CreateSettings.useDefaultOnPerse[0] = 0;
    Mdl_ComputeCreateScale(u0, w0, u1, w1, 1, 1, 1, su, sw, sh, angle);
    EXPECT_FLOAT_EQ(sh, 1.1f);
    CreateSettings = {};
    CreateDragState = {};
}

// With an angle of 30, view 2 turns by 30 about Z, view 0 by -30 about Y, and view 1 by 30 - 90 =
// -60 about Y. The negative flag turns the X rotation half round in each view: 0 becomes 180, -90
// becomes 90, and 90 becomes -90.
TEST(ShapeCreation, EachViewTurnsAndLaysTheNewShape) {
    const struct {
        int view;
        bool negative;
        int depth;
        Vector3 rotation;
    } cases[] = {
        {2, false, 2, {0, 0, 30}},  {2, true, 2, {180, 0, 30}},   {0, false, 1, {-90, -30, 0}},
        {0, true, 1, {90, -30, 0}}, {1, false, 0, {90, -60, 90}}, {1, true, 0, {-90, -60, 90}},
    };
    for (const auto& c : cases) {
        const CreateLayout l = createLayoutOf(c.view, 30, c.negative);
        EXPECT_EQ(l.depthAxis, c.depth);
        EXPECT_FLOAT_EQ(l.rotation.x, c.rotation.x);
        EXPECT_FLOAT_EQ(l.rotation.y, c.rotation.y);
        EXPECT_FLOAT_EQ(l.rotation.z, c.rotation.z);
    }
}

// An object that fits the grid step moves by its own extents, and one equal to the step still
// fits. If one extent is larger, both axes take the grid step: 2 by 0.3 on a grid of 0.5 moves by
// 0.5 and 0.5, not by 0.5 and 0.3.
TEST(PasteDisplacement, StartsByTheObjectsExtentOrOneGridStep) {
    const struct {
        float ex, ey, grid, dx, dy;
    } cases[] = {{0.3f, 0.3f, 0.5f, 0.3f, 0.3f},
                 {2, 0.3f, 0.5f, 0.5f, 0.5f},
                 {0.4f, 0.4f, 0.5f, 0.4f, 0.4f},
                 {0.5f, 0.2f, 0.5f, 0.5f, 0.2f}};
    for (const auto& c : cases) {
        const Vector3 d = firstPasteDisplacement(c.ex, c.ey, c.grid);
        EXPECT_FLOAT_EQ(d.x, c.dx);
        EXPECT_FLOAT_EQ(d.y, c.dy);
        EXPECT_FLOAT_EQ(d.z, 0);
    }
}

TEST(PasteDisplacement, LearnsTheAdjustmentAndStepsBackForACut) {
    PasteOffsetRecord r;
    r.baseLocation = r.lastLocation = {0, 0, 0};
    r.baseSize = r.lastSize = {1, 1, 1};
    r.deltaLocation = {0.3f, 0.3f, 0};
    displacePlacement(r); // the first paste
    EXPECT_FLOAT_EQ(r.lastLocation.x, 0.3f);
    r.lastLocation = {1.3f, 0.3f, 0}; // moved 1.0 in X
    r.lastRotation = {0, 0, 90};
    r.lastSize = {2, 1, 1};
    // The adjustment is measured from the base placement and not from the first paste: 1.3 - 0 =
    // 1.3. Rotation is learnt as a difference, size as a ratio, 2 / 1 = 2.
    learnDisplacement(r);
    EXPECT_FLOAT_EQ(r.deltaLocation.x, 1.3f);
    EXPECT_FLOAT_EQ(r.deltaRotation.z, 90);
    EXPECT_FLOAT_EQ(r.sizeRatio.x, 2);
    // Location and rotation add up, 1.3 + 1.3 = 2.6 and 90 + 90 = 180, but sizes multiply, 2 * 2 =
    // 4.
    displacePlacement(r); // the second paste
    EXPECT_FLOAT_EQ(r.lastLocation.x, 2.6f);
    EXPECT_FLOAT_EQ(r.lastRotation.z, 180);
    EXPECT_FLOAT_EQ(r.lastSize.x, 4);
    stepBackForCut(r); // cut the second: the next paste lands where it was
    displacePlacement(r);
    EXPECT_FLOAT_EQ(r.lastLocation.x, 2.6f);
    EXPECT_FLOAT_EQ(r.lastSize.x, 4);
}

// The wall is centred on the origin, so its ends lie at ±1.8 and its faces at ±0.05, with the face
// itself counted as inside. The top allows one percent, 2.4 * 1.01 = 2.424, which admits 2.42 and
// refuses 2.43. For a turned wall the point is judged along and across the wall: (1, 1) at 45
// degrees lies 1.414 along and 0 across.
TEST(WallFitting, APartCrossesAWallOnlyInItsBandAndHeight) {
    const Vector3 wall{3.6f, 0.1f, 2.4f};
    const struct {
        const char* what;
        float theta;
        Vector3 p;
        bool crosses;
    } cases[] = {
        {"centre", 0, {0, 0, 1.2f}, true},
        {"inside the band", 0, {1, 0.05f, 1}, true},
        {"beyond the band", 0, {1, 0.06f, 1}, false},
        {"above the top by more than one percent", 0, {0, 0, 2.43f}, false},
        {"above the top within one percent", 0, {0, 0, 2.42f}, true},
        {"beyond the end", 0, {1.85f, 0, 1}, false},
        {"wall along Y", 90, {0.02f, 1.5f, 1}, true},
        {"wall along Y, off the band", 90, {0.1f, 1.5f, 1}, false},
        {"wall drawn right to left", 180, {-1, 0.01f, 1}, true},
        {"diagonal wall", 45, {1, 1, 1}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mdl_PartCrossesWall(c.theta, 2.4f, 0, c.p, wall), c.crosses) << c.what;
}

// The wall spans -1.8 to 1.8 along its length and 0 to 2.4 in height. The middle window begins at
// -0.45, so left is 1.35 / 3.6 = 0.375, and its sill is 0.9 / 2.4 = 0.375. The overhanging one
// spans -2.025 to -1.125 and is cut at -1.8, which leaves 0.675 / 3.6 = 0.1875 of width and a left
// ratio of 0.
TEST(WallFitting, OpeningRatiosAndTheirClamping) {
    const Vector3 wall{3.6f, 0.1f, 2.4f}, centre{0, 0, 1.2f};
    const struct {
        const char* what;
        float theta;
        Vector3 extent, partCentre;
        bool ok;
        float width, height, left, sill;
    } cases[] = {
        {"window in the middle",
         0,
         {0.9f, 0.05f, 1.2f},
         {0, 0, 1.5f},
         true,
         0.25f,
         0.5f,
         0.375f,
         0.375f},
        {"overhanging the left end by a quarter",
         0,
         {0.9f, 0.05f, 1.2f},
         {-1.575f, 0, 1.2f},
         true,
         0.1875f,
         0.5f,
         0,
         0.25f},
        {"wholly beyond the left end", 0, {0.9f, 0.05f, 1.2f}, {-3, 0, 1.2f}, false, 0, 0, 0, 0},
        {"wholly below the bottom", 0, {0.9f, 0.05f, 1.2f}, {0, 0, -1.5f}, false, 0, 0, 0, 0},
        {"wall drawn right to left",
         180,
         {0.9f, 0.05f, 1.2f},
         {0, 0, 1.5f},
         true,
         0.25f,
         0.5f,
         0.375f,
         0.375f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WallFit fit = computeWallFit(centre, c.theta, wall, c.extent, c.partCentre, 0);
        EXPECT_EQ(fit.ok, c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(fit.opening.openingType, 2);
        EXPECT_NEAR(fit.opening.widthRatio, c.width, 1e-5);
        EXPECT_NEAR(fit.opening.heightRatio, c.height, 1e-5);
        EXPECT_NEAR(fit.opening.leftRatio, c.left, 1e-5);
        EXPECT_NEAR(fit.opening.sillRatio, c.sill, 1e-5);
    }
    // A part with the wall's own extent and centre already fits, which the result reports through
    // its unchanged flag.
    const WallFit full = computeWallFit(centre, 0, wall, wall, centre, 0);
    EXPECT_TRUE(full.unchanged);
    // The part turns along the wall, keeping its side when within 90 degrees.
    EXPECT_FLOAT_EQ(computeWallFit(centre, 90, wall, {0.9f, 0.05f, 1}, centre, 10).rz, 90);
    // A part at 200 is 110 degrees away from the wall's 90, so it takes the opposite direction, 90
    // - 180 = -90, which is only 70 degrees away from 200 on the circle.
    EXPECT_FLOAT_EQ(computeWallFit(centre, 90, wall, {0.9f, 0.05f, 1}, centre, 200).rz, -90);
    // Here the part is thin in X and long in Y, so its Y side has to follow the wall. That allows
    // 90 or -90, and 90 is the nearer to the present 10.
    EXPECT_FLOAT_EQ(computeWallFit(centre, 0, wall, {0.05f, 0.9f, 1}, centre, 10).rz, 90);
}
