// Picks through the exported interface: boxes behind one another along a ray, the stepping
// selection list, the start tests, sensors and handles.
#include "vendra.h"

#include "../../model/tests/apitest_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Hit {
    int32_t parts = -9, model = -9, shape = -9, mesh = -9, face = -9, corner = -9;
    float distance = -9.0f;
};

class Selection : public apitest::EngineApiTest {
protected:
    // A child of the root holding one box of the given size centred at the location.
    int32_t addBox(Vector3 location, Vector3 size, int32_t parent = 0) {
        const int32_t parts = Qvi_CreateChildParts(parent);
        const int32_t model = Qvi_CreateModel();
        EXPECT_GE(Qvi_AddModel(parts, model), 0);
        const int32_t shape = Qvi_CreateShape(model, 2);
        EXPECT_EQ(shape, 0);
        Vector3 rotation{0, 0, 0};
        EXPECT_EQ(Qvi_SetShapeOffset(model, shape, &location, &rotation, &size), 0);
        return parts;
    }

    int32_t select(int32_t start, Vector3 origin, Vector3 direction, Hit& hit, int32_t flags = 0) {
        return Qvi_Select(start, &origin, &direction, flags, &hit.parts, &hit.model, &hit.shape,
                          &hit.mesh, &hit.face, &hit.corner, &hit.distance);
    }
    static int32_t next(Hit& hit) {
        return Qvi_NextSelection(&hit.parts, &hit.model, &hit.shape, &hit.mesh, &hit.face,
                                 &hit.corner, &hit.distance);
    }
    static int32_t previous(Hit& hit) {
        return Qvi_PrevSelection(&hit.parts, &hit.model, &hit.shape, &hit.mesh, &hit.face,
                                 &hit.corner, &hit.distance);
    }
};

const Vector3 kOrigin{0, 0, 0};
const Vector3 kAlongX{1, 0, 0};

} // namespace

// Two unit boxes at x = 3 and x = 5 on the ray along +x: the near and far face of each is hit.
TEST_F(Selection, OverlappingBoxesStepInDistanceOrderAndWrap) {
    const int32_t near = addBox({3, 0, 0}, {1, 1, 1});
    const int32_t far = addBox({5, 0, 0}, {1, 1, 1});
    const int32_t nearModel = Qvi_GetPartsModelIndex(near);
    const int32_t farModel = Qvi_GetPartsModelIndex(far);

    Hit hit;
    ASSERT_EQ(select(0, kOrigin, kAlongX, hit), 0);
    EXPECT_EQ(hit.parts, near);
    EXPECT_EQ(hit.model, nearModel);
    EXPECT_EQ(hit.shape, 0);
    EXPECT_GE(hit.mesh, 0);
    EXPECT_GE(hit.face, 0);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    ASSERT_EQ(Qvi_SelectNum(), 4);

    // Every hit once, nearest first after the head, then back to the head.
    struct Expected {
        int32_t parts, model;
        float distance;
    };
    const std::vector<Expected> order = {{near, nearModel, 3.5f},
                                         {far, farModel, 4.5f},
                                         {far, farModel, 5.5f},
                                         {near, nearModel, 2.5f},
                                         {near, nearModel, 3.5f}};
    std::vector<int32_t> meshes;
    for (const Expected& e : order) {
        Hit step;
        ASSERT_EQ(next(step), 0);
        EXPECT_EQ(step.parts, e.parts);
        EXPECT_EQ(step.model, e.model);
        EXPECT_EQ(step.shape, 0);
        EXPECT_NEAR(step.distance, e.distance, 1e-4f);
        meshes.push_back(step.mesh);
    }
    // The near and the far face of one box are different meshes.
    EXPECT_NE(meshes[0], meshes[3]);

    // Backwards from the cursor (the hit at 3.5): 2.5, then wrapping to the last, 5.5.
    Hit back;
    ASSERT_EQ(previous(back), 0);
    EXPECT_NEAR(back.distance, 2.5f, 1e-4f);
    ASSERT_EQ(previous(back), 0);
    EXPECT_NEAR(back.distance, 5.5f, 1e-4f);
    EXPECT_EQ(back.parts, far);
    EXPECT_EQ(boxes, 0);
}

TEST_F(Selection, FirstPreviousAfterAPickGivesTheLastHit) {
    addBox({3, 0, 0}, {1, 1, 1});
    addBox({5, 0, 0}, {1, 1, 1});
    Hit hit;
    ASSERT_EQ(select(0, kOrigin, kAlongX, hit), 0);
    Hit back;
    ASSERT_EQ(previous(back), 0);
    EXPECT_NEAR(back.distance, 5.5f, 1e-4f);
}

TEST_F(Selection, AMissLeavesTheOutputsAndEmptiesTheList) {
    addBox({3, 0, 0}, {1, 1, 1});
    Hit hit;
    ASSERT_EQ(select(0, kOrigin, kAlongX, hit), 0);
    EXPECT_EQ(Qvi_SelectNum(), 2);

    Hit untouched;
    EXPECT_EQ(select(0, kOrigin, {0, 1, 0}, untouched), -1);
    EXPECT_EQ(untouched.parts, -9);
    EXPECT_EQ(untouched.distance, -9.0f);
    EXPECT_EQ(Qvi_SelectNum(), 0);
    EXPECT_EQ(next(untouched), -1);
    EXPECT_EQ(previous(untouched), -1);
    EXPECT_EQ(untouched.parts, -9);
}

TEST_F(Selection, ABadStartPartIsRefused) {
    Hit hit;
    for (int32_t bad : {-1, 99, 100000}) {
        EXPECT_EQ(select(bad, kOrigin, kAlongX, hit), -2);
        Vector3 o = kOrigin, d = kAlongX;
        EXPECT_EQ(Qvi_SelectWithin(bad, &o, &d, 0, &hit.parts, &hit.model, &hit.shape, &hit.mesh,
                                   &hit.face, &hit.corner, &hit.distance),
                  -2);
        EXPECT_EQ(Qvi_SelectWithout(bad, &o, &d, 0, &hit.parts, &hit.model, &hit.shape, &hit.mesh,
                                    &hit.face, &hit.corner, &hit.distance),
                  -2);
    }
}

// A child scaled by 2 and a box in it: distances come back in the start part's frame, so the
// list and the answer agree and the order is the true order along the ray.
TEST_F(Selection, DistancesOfScaledChildrenAreMeasuredInTheStartFrame) {
    const int32_t scaled = Qvi_CreateChildParts(0);
    Vector3 position{0, 0, 0}, rotation{0, 0, 0}, size{2, 2, 2};
    ASSERT_EQ(Qvi_SetPartsOffset(scaled, &position, &rotation, &size), 0);
    const int32_t inner = addBox({2, 0, 0}, {1, 1, 1}, scaled); // x 3 .. 5 in the root
    const int32_t plain = addBox({4.25f, 0, 0}, {0.5f, 1, 1});  // x 4 .. 4.5

    Hit hit;
    ASSERT_EQ(select(0, kOrigin, kAlongX, hit), 0);
    EXPECT_EQ(hit.parts, inner);
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    ASSERT_EQ(Qvi_SelectNum(), 4);
    const float expected[] = {4.0f, 4.5f, 5.0f};
    const int32_t owners[] = {plain, plain, inner};
    for (int i = 0; i < 3; ++i) {
        Hit step;
        ASSERT_EQ(next(step), 0);
        EXPECT_NEAR(step.distance, expected[i], 1e-4f);
        EXPECT_EQ(step.parts, owners[i]);
    }
}

TEST_F(Selection, HiddenPartsAreSkippedInDisplayModeTwoOnly) {
    const int32_t hidden = addBox({3, 0, 0}, {1, 1, 1});
    const int32_t shown = addBox({5, 0, 0}, {1, 1, 1});
    ASSERT_EQ(Qvi_SetPartsDisp(hidden, 0), 0);
    struct Case {
        int32_t mode;
        int32_t nearest;
        int32_t count;
    };
    for (const Case& c : {Case{0, hidden, 4}, Case{1, hidden, 4}, Case{2, shown, 2}}) {
        SCOPED_TRACE(c.mode);
        Qvi_SetPartsDispMode(c.mode);
        Hit hit;
        ASSERT_EQ(select(0, kOrigin, kAlongX, hit), 0);
        EXPECT_EQ(hit.parts, c.nearest);
        EXPECT_EQ(Qvi_SelectNum(), c.count);
    }
    // A hidden start part hits nothing, even with shown children.
    const int32_t child = addBox({3, 0, 0}, {1, 1, 1}, hidden);
    ASSERT_GE(child, 0);
    Hit hit;
    EXPECT_EQ(select(hidden, {-3, 0, 0}, kAlongX, hit), -1);
    EXPECT_EQ(Qvi_SelectNum(), 0);
    Qvi_SetPartsDispMode(0);
}

TEST_F(Selection, WithinAndWithoutRestrictTheChildren) {
    const int32_t near = addBox({3, 0, 0}, {1, 1, 1});
    const int32_t far = addBox({5, 0, 0}, {1, 1, 1});
    Vector3 o = kOrigin, d = kAlongX;
    Hit hit;
    ASSERT_EQ(Qvi_SelectWithin(far, &o, &d, 0, &hit.parts, &hit.model, &hit.shape, &hit.mesh,
                               &hit.face, &hit.corner, &hit.distance),
              0);
    EXPECT_EQ(hit.parts, far);
    EXPECT_EQ(Qvi_SelectNum(), 2);
    ASSERT_EQ(Qvi_SelectWithout(near, &o, &d, 0, &hit.parts, &hit.model, &hit.shape, &hit.mesh,
                                &hit.face, &hit.corner, &hit.distance),
              0);
    EXPECT_EQ(hit.parts, far);
    EXPECT_EQ(Qvi_SelectNum(), 2);
}

TEST_F(Selection, WithoutShapeFindsWhatLiesBehindTheSelectedShape) {
    // Two boxes in the root's own model: shape 0 in front, shape 1 behind.
    const int32_t model = Qvi_CreateModel();
    ASSERT_GE(Qvi_AddModel(0, model), 0);
    Vector3 rotation{0, 0, 0}, size{1, 1, 1};
    for (float x : {3.0f, 5.0f}) {
        const int32_t shape = Qvi_CreateShape(model, 2);
        Vector3 location{x, 0, 0};
        ASSERT_EQ(Qvi_SetShapeOffset(model, shape, &location, &rotation, &size), 0);
    }
    Hit hit;
    ASSERT_EQ(select(0, kOrigin, kAlongX, hit), 0);
    EXPECT_EQ(hit.shape, 0);
    EXPECT_EQ(hit.parts, 0);
    Vector3 o = kOrigin, d = kAlongX;
    ASSERT_EQ(Qvi_SelectWithoutShape(model, 0, &o, &d, 0, &hit.parts, &hit.model, &hit.shape,
                                     &hit.mesh, &hit.face, &hit.corner, &hit.distance),
              0);
    EXPECT_EQ(hit.shape, 1);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_EQ(Qvi_SelectNum(), 2);
}

TEST_F(Selection, SensorBoxesGiveTheNearestSensorAndFillTheList) {
    Vector3 size{1, 1, 1};
    Vector3 far{6, 0, 0}, near{3, 0, 0}, aside{0, 5, 0};
    ASSERT_GE(Qvi_AddSensorForC(0, 0, "far", &far, &size, 1, -1), 0);
    ASSERT_GE(Qvi_AddSensorForC(0, 1, "near", &near, &size, 1, -1), 0);
    ASSERT_GE(Qvi_AddSensorForC(0, 2, "aside", &aside, &size, 1, -1), 0);
    Vector3 o = kOrigin, d = kAlongX;
    int32_t sensor = -9;
    ASSERT_EQ(Qvi_SelectSensor(&o, &d, &sensor), 0);
    EXPECT_EQ(sensor, 1);
    EXPECT_EQ(Qvi_SelectNum(), 2);
    Hit step;
    ASSERT_EQ(next(step), 0);
    EXPECT_EQ(step.parts, 0); // the far sensor's number
    EXPECT_NEAR(step.distance, 5.5f, 1e-4f);

    Vector3 up{0, 0, 1};
    EXPECT_EQ(Qvi_SelectSensor(&o, &up, &sensor), -1);
    EXPECT_EQ(sensor, -1);
    EXPECT_EQ(Qvi_SelectNum(), 0);
}

TEST_F(Selection, HandlePicksLeaveTheListAlone) {
    const int32_t parts = addBox({3, 0, 0}, {1, 1, 1});
    Hit hit;
    ASSERT_EQ(select(0, kOrigin, kAlongX, hit), 0);
    ASSERT_EQ(Qvi_SelectParts(parts), 0);

    Vector3 lo, hi, ax, ay, az;
    ASSERT_EQ(Qvi_GetHandleInfo(&lo, &hi, &ax, &ay, &az), 0);
    EXPECT_NEAR(lo.x, 2.5f, 1e-4f);
    EXPECT_NEAR(hi.x, 3.5f, 1e-4f);
    EXPECT_NEAR(ax.x, 1.0f, 1e-6f);
    EXPECT_NEAR(ay.y, 1.0f, 1e-6f);
    EXPECT_NEAR(az.z, 1.0f, 1e-6f);

    // Aimed from above at the box: the box itself (kind 3) when only size handles are asked
    // for and none lies on the ray.
    Vector3 o{3.2f, 0.2f, 10}, d{0, 0, -1};
    int32_t kind = -9, number = -9;
    ASSERT_EQ(Qvi_SelectHandle(&o, &d, 4, &kind, &number), 0);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(number, 0);
    // Far beside the box: nothing, outputs untouched.
    Vector3 beside{30, 30, 10};
    kind = number = -9;
    EXPECT_EQ(Qvi_SelectHandle(&beside, &d, 0, &kind, &number), -1);
    EXPECT_EQ(kind, -9);
    EXPECT_EQ(Qvi_SelectNum(), 2);
}

TEST_F(Selection, FlagsRestrictThePickToMatchingProfiles) {
    const int32_t parts = addBox({3, 0, 0}, {1, 1, 1});
    ASSERT_GE(Qvi_CheckProfile(0, 1), 0);
    Hit hit;
    // No model of the scene has an action (profile bit 4).
    EXPECT_EQ(select(0, kOrigin, kAlongX, hit, 4), -1);
    ASSERT_EQ(Qvi_CreateNewAction(Qvi_GetPartsModelIndex(parts)), 0);
    ASSERT_GE(Qvi_CheckProfile(0, 1), 0);
    // The root passes now, but the flags apply to its own model (none), and the children are
    // searched with flags 0.
    ASSERT_EQ(select(0, kOrigin, kAlongX, hit, 4), 0);
    EXPECT_EQ(hit.parts, parts);
}

// ---- Every kind from every view -----------------------------------------------------------------

namespace {

// The four views drawn on headless surfaces of one size, as the modeller's drawing areas are.
class DrawnViews {
public:
    DrawnViews() {
        for (int32_t view = 0; view < 4; ++view) {
            surfaces_[view] = qvCreateHeadlessSurface(kWidth, kHeight);
            EXPECT_GT(surfaces_[view], 0);
            EXPECT_EQ(Qvi_InitDraw(surfaces_[view], view), surfaces_[view]);
        }
    }
    ~DrawnViews() {
        Qvi_TerminateDraw();
        for (int32_t surface : surfaces_)
            qvUnregisterSurface(surface);
        qvReleaseCurrentSurface();
    }
    // Every view fitted to the scene and drawn, as after a window's resize.
    static void fitAndDraw() {
        ASSERT_EQ(Qvi_ViewWholeOrthogonal(1), 0);
        ASSERT_EQ(Qvi_ViewWholePerspective(1, 0.0f, 1.0f), 0);
        ASSERT_EQ(Qvi_SetClippingVolume(kWidth, kHeight, kWidth, kHeight, kWidth, kHeight, kWidth,
                                        kHeight),
                  0);
        for (int32_t view = 0; view < 4; ++view)
            ASSERT_GE(Qvi_Draw(view), 0);
    }
    // The ray the modeller casts through the window pixel of a scene point: along the view's
    // axis from its near face in a plan view, from the eye in the perspective view.
    static void rayAt(int32_t view, Vector3 point, Vector3& origin, Vector3& direction) {
        int32_t x = 0, y = 0;
        ASSERT_EQ(Qvi_GetPosInWindow(view, &point, &x, &y), 0);
        const float fx = float(x), fy = float(y);
        Vector3 far{};
        ASSERT_EQ(Qvi_GetVirtualCoordinates(view, &fx, &fy, &far), 0);
        const Vector3 axes[3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}};
        if (view < 3) {
            origin = far;
            direction = axes[view];
            return;
        }
        Vector3 sight{};
        float fov = 0, bank = 0, distance = 0;
        QvBasicString name = nullptr;
        ASSERT_EQ(Qvi_GetView(0, 0, &origin, &sight, &fov, &bank, &distance, &name), 0);
        qvFreeBasicString(name);
        direction = {far.x - origin.x, far.y - origin.y, far.z - origin.z};
    }

private:
    static constexpr int32_t kWidth = 160, kHeight = 120;
    int32_t surfaces_[4] = {};
};

float along(const Vector3& v, int32_t axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

} // namespace

// Each primitive kind with the parameters a new shape has (open tubes, an open extrusion and
// sweep among them), placed off the origin and stretched, picked at its centre and off it from
// the front, side, top and perspective views, with its meshes placed and, once selected, in
// the unit frame. The centre ray of the top view runs straight down the axis of the round
// kinds; where it passes the open end of a cylinder or a prism it meets the end the outline
// shows.
TEST_F(Selection, EveryKindIsPickedFromEachViewAtItsCentreAndOffIt) {
    struct Kind {
        int32_t type;
        const char* name;
        bool holeAtCentre;  // the centre of the top and perspective views is a hole of the shape
        float aside;        // the point off the centre, as a fraction of the box from it (the
                            // sweep and the roof narrow towards their tops)
        int32_t throughEnd; // bits of the views whose rays pass through an open end that
                            // picking does not close (open revolution, extrusion and sweep)
    };
    const Kind kinds[] = {{1, "sphere", false, 0.2f, 0},     {2, "box", false, 0.2f, 0},
                          {3, "cylinder", false, 0.2f, 0},   {4, "prism", false, 0.2f, 0},
                          {5, "ring", true, 0.2f, 0},        {6, "revolve", false, 0.2f, 12},
                          {7, "extrusion", false, 0.2f, 12}, {8, "sweep", false, 0.1f, 1},
                          {9, "wall", false, 0.2f, 0},       {10, "roof", false, 0.1f, 0}};
    const Vector3 location{300, 200, 100}, rotation{0, 0, 0}, size{1000, 800, 600};
    DrawnViews views;
    for (const Kind& kind : kinds) {
        for (int selected = 0; selected < 2; ++selected) {
            const int32_t parts = Qvi_CreateChildParts(0);
            const int32_t model = Qvi_CreateModel();
            ASSERT_GE(Qvi_AddModel(parts, model), 0);
            ASSERT_EQ(Qvi_CreateShape(model, kind.type), 0);
            if (selected)
                ASSERT_EQ(Qvi_SelectShape(model, 0), 0);
            Vector3 l = location, r = rotation, z = size;
            ASSERT_EQ(Qvi_SetShapeOffset(model, 0, &l, &r, &z), 0);
            DrawnViews::fitAndDraw();
            Vector3 lo{}, hi{};
            ASSERT_EQ(Qvi_GetShapeBoundary(model, 0, 0, &lo), 0);
            ASSERT_EQ(Qvi_GetShapeBoundary(model, 0, 1, &hi), 0);
            const Vector3 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
            const float f = kind.aside;
            const Vector3 aside{centre.x + f * (hi.x - lo.x), centre.y + f * (hi.y - lo.y),
                                centre.z + f * (hi.z - lo.z)};
            for (int32_t view = 0; view < 4; ++view) {
                for (int off = 0; off < 2; ++off) {
                    SCOPED_TRACE(std::string(kind.name) + (selected ? ", selected" : "") +
                                 ", view " + std::to_string(view) +
                                 (off ? ", off the centre" : ""));
                    Vector3 origin{}, direction{};
                    DrawnViews::rayAt(view, off ? aside : centre, origin, direction);
                    Hit hit;
                    const int32_t result = select(0, origin, direction, hit);
                    if (view >= 2 && !off && kind.holeAtCentre) {
                        EXPECT_EQ(result, -1);
                        continue;
                    }
                    if (kind.throughEnd & (1 << view))
                        continue;
                    ASSERT_EQ(result, 0);
                    EXPECT_EQ(hit.parts, parts);
                    EXPECT_EQ(hit.model, model);
                    EXPECT_EQ(hit.shape, 0);
                    EXPECT_GE(hit.mesh, 0);
                    // The hit lies on the shape, within its box.
                    const float t = hit.distance / std::sqrt(direction.x * direction.x +
                                                             direction.y * direction.y +
                                                             direction.z * direction.z);
                    const Vector3 at{origin.x + direction.x * t, origin.y + direction.y * t,
                                     origin.z + direction.z * t};
                    for (int32_t axis = 0; axis < 3; ++axis) {
                        EXPECT_GE(along(at, axis), along(lo, axis) - 1.0f) << axis;
                        EXPECT_LE(along(at, axis), along(hi, axis) + 1.0f) << axis;
                    }
                }
            }
            ASSERT_EQ(Qvi_DeleteParts(parts), 0);
        }
    }
    EXPECT_EQ(boxes, 0);
}

// A cylinder and a prism seen straight down their axis from the top view: closed or open, the
// nearest hit is their top, and the bottom follows it in the list.
TEST_F(Selection, TheTopViewMeetsTheTopOfACylinderOrAPrismOpenOrClosed) {
    struct Case {
        int32_t type;
        int32_t sectType;
    };
    const Case cases[] = {{3, 0}, {3, 1}, {4, 0}, {4, 1}};
    DrawnViews views;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " sectType " + std::to_string(c.sectType));
        const int32_t parts = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        ASSERT_GE(Qvi_AddModel(parts, model), 0);
        ASSERT_EQ(Qvi_CreateShape(model, c.type), 0);
        float ratio = 1, start = 0, end = 360;
        if (c.type == 3)
            ASSERT_EQ(Qvi_SetCylinderParameter(model, 0, &ratio, 16, &start, &end, c.sectType), 0);
        else
            ASSERT_EQ(Qvi_SetPoleParameter(model, 0, &ratio, 8, c.sectType), 0);
        Vector3 location{0, 0, 500}, rotation{0, 0, 0}, size{1000, 1000, 1000};
        ASSERT_EQ(Qvi_SetShapeOffset(model, 0, &location, &rotation, &size), 0);
        DrawnViews::fitAndDraw();
        Vector3 origin{}, direction{};
        DrawnViews::rayAt(2, location, origin, direction);
        Hit hit;
        ASSERT_EQ(select(0, origin, direction, hit), 0);
        EXPECT_EQ(hit.parts, parts);
        EXPECT_NEAR(origin.z - hit.distance, 1000.0f, 0.5f);
        ASSERT_EQ(Qvi_SelectNum(), 2);
        // The step after the pick goes on to the bottom.
        Hit bottom;
        ASSERT_EQ(next(bottom), 0);
        EXPECT_NEAR(origin.z - bottom.distance, 0.0f, 0.5f);
        EXPECT_EQ(bottom.parts, parts);
        ASSERT_EQ(Qvi_DeleteParts(parts), 0);
    }
}
