// Walking and camera moves (walk.h): the pick rays through the parts tree, collision, floor
// following, the walk step by mode and the camera moves behind the camera-move routines of the
// interface.
#include "view/walk.h"
#include "view/viewsettings.h"

#include "base/mathutil.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/shape.h"
#include "model/view.h"
#include "view/viewtable.h"

#include <algorithm>
#include <cmath>

namespace {

// A damaged tree could hold a cycle; no real scene nests this deep.
constexpr int32_t kMaxPickDepth = 256;

WalkState state;

float signOf(float v) {
    return v < 0.0f ? -1.0f : 1.0f;
}

// Rz(a): counter-clockwise seen from above by a degrees.
Vector3 turnAboutVertical(Vector3 v, float degrees) {
    Matrix3 turn;
    rotationMatrix(0.0f, 0.0f, degrees, turn);
    Vector3 out;
    transformVector(v, turn, out);
    return out;
}

Qvc_View* camera() {
    return viewIndex().currentCamera();
}

// ---- Pick rays ------------------------------------------------------------------------------

// A parts is pickable while the parts display mode shows every parts or while it is shown.
bool pickable(const Qvc_Parts& parts) {
    const int32_t mode = drawInfo().partsDisplayMode;
    return mode == 0 || mode == 1 || parts.displaySwitch == 1;
}

bool pickOwnModel(Qvc_Parts& parts, int32_t index, Vector3 o, Vector3 d, float& distance) {
    Qvc_Model* model = getModel(parts.modelIndex);
    if (!model || model->shapeCount == 0)
        return false;
    float boxDistance = 0.0f;
    if (parts.moved != 1 &&
        !intersectRayBox(o, d, model->getBoundary(0, 0), model->getBoundary(1, 0), boxDistance))
        return false;
    ShapeHit hit;
    if (!model->pickShape(o, d, 0, index, parts.modelIndex, hit, -1))
        return false;
    distance = hit.distance;
    return true;
}

// The ray in the frame of a placement: o' = R(r)ᵀ·(o - t) ⊘ s, d' = R(r)ᵀ·d ⊘ s. False for a
// placement with a zero size, which has no inverse.
bool intoFrame(const Qvc_Offset& p, Vector3 o, Vector3 d, Vector3& outOrigin, Vector3& outDir) {
    if (p.size.x == 0.0f || p.size.y == 0.0f || p.size.z == 0.0f)
        return false;
    Matrix3 turn, inverse;
    rotationMatrix(p.rotation.x, p.rotation.y, p.rotation.z, turn);
    transposeMatrix(turn, inverse);
    transformVector(subtractVectors(o, p.location), inverse, outOrigin);
    transformVector(d, inverse, outDir);
    outOrigin = {outOrigin.x / p.size.x, outOrigin.y / p.size.y, outOrigin.z / p.size.z};
    outDir = {outDir.x / p.size.x, outDir.y / p.size.y, outDir.z / p.size.z};
    return true;
}

// The length that one unit along the ray in a placement's frame has in its parent's frame.
float backScale(const Qvc_Offset& p, Vector3 framedDirection) {
    Vector3 unit;
    normalizeVector(framedDirection, unit);
    return vectorLength({p.size.x * unit.x, p.size.y * unit.y, p.size.z * unit.z});
}

bool pickTree(int32_t index, Vector3 o, Vector3 d, float& distance, int32_t depth);

// The child's subtree, the ray taken into its frame through its placement (and, while its
// action runs, through the action's displacement, so that it is hit where it is drawn); the
// distance comes back measured in the parent's frame.
bool pickChild(int32_t index, Vector3 o, Vector3 d, float& distance, int32_t depth) {
    Qvc_Parts* child = getParts(index);
    if (!child || !pickable(*child))
        return false;
    const bool displaced = child->getActionStatus() != 0 && child->actionDisplacement;
    if (!displaced) {
        if (child->moved == 0) {
            float boxDistance = 0.0f;
            if (!intersectRayBox(o, d, child->getBoundary(0, 0), child->getBoundary(1, 0),
                                 boxDistance))
                return false;
        } else if (child->moved != 1) {
            return false;
        }
    }
    Vector3 o1, d1;
    if (!intoFrame(child->placement, o, d, o1, d1))
        return false;
    Vector3 o2 = o1, d2 = d1;
    if (displaced && !intoFrame(*child->actionDisplacement, o1, d1, o2, d2))
        return false;
    Vector3 unit;
    if (normalizeVector(d2, unit) == 0.0f)
        return false;
    float w = 0.0f;
    if (!pickTree(index, o2, unit, w, depth + 1))
        return false;
    if (displaced)
        w *= backScale(*child->actionDisplacement, d2);
    distance = w * backScale(child->placement, d1);
    return true;
}

bool pickTree(int32_t index, Vector3 o, Vector3 d, float& distance, int32_t depth) {
    Qvc_Parts* parts = getParts(index);
    if (!parts || depth > kMaxPickDepth)
        return false;
    bool found = pickOwnModel(*parts, index, o, d, distance);
    for (uint16_t i = 0; i < parts->childCount; ++i) {
        if (parts->children[i] == index)
            continue;
        float w = 0.0f;
        if (pickChild(parts->children[i], o, d, w, depth) && (!found || w < distance)) {
            distance = w;
            found = true;
        }
    }
    return found;
}

// ---- Collision and floor ----------------------------------------------------------------------

enum class Obstacle { None, Shortened, Held, TooClose };

// The near distance the perspective view is drawn with from the eye, or 0 without a camera.
float drawnNear(Vector3 eye) {
    const Qvc_View* current = camera();
    if (!current)
        return 0.0f;
    Qvc_View seen = *current;
    seen.eye = eye;
    const float drawn = drawInfo().calcNearClip(1, &seen);
    return std::isfinite(drawn) ? drawn : 0.0f;
}

// The collision rule for a step of length `length` along m from the origin, the view seen from
// the eye: a surface nearer than the margin plus the step shortens the step to stop 1.5 margins
// short of it, or, when the surface lies within 1.5 margins already, is too close to step
// toward. The margin is the fixed near clip distance n; while the surface lies beyond the near
// distance the view is drawn with and that is the larger, the margin is that distance, so that
// the walker stops where the surface is still drawn, and there holds (no step back). A surface
// nearer than the drawn near distance is not drawn from here whatever the walker does (a narrow
// field of view draws from far off), and only n counts: the walker can walk up to it.
Obstacle collide(const WalkPick& pick, Vector3 eye, Vector3 origin, Vector3 m, float& length) {
    if (drawInfo().collision == 0)
        return Obstacle::None;
    Vector3 unit;
    if (normalizeVector(m, unit) == 0.0f)
        return Obstacle::None;
    float d = 0.0f;
    if (!pick(origin, unit, d))
        return Obstacle::None;
    const float n = drawInfo().viewNear[3];
    const float drawn = drawnNear(eye);
    const bool keepDrawn = drawn > n && drawn < d;
    const float margin = keepDrawn ? drawn : n;
    if (!(margin + length > d))
        return Obstacle::None;
    if (1.5f * margin < d) {
        length = d - 1.5f * margin;
        return Obstacle::Shortened;
    }
    return keepDrawn && 1.5f * n < d ? Obstacle::Held : Obstacle::TooClose;
}

// The floor under the knee (S above the feet at the new place) or, failing that, a surface
// between the knee and the eye: the eye stands H above it; above nothing, H above z = 0.
void followFloor(const WalkPick& pick, Vector3 knee, Vector3& eye, float H, float S) {
    const Vector3 down{0.0f, 0.0f, -1.0f};
    float d = 0.0f;
    if (pick(knee, down, d)) {
        eye.z -= d - S;
        return;
    }
    if (pick(eye, down, d)) {
        eye.z -= d - H;
        return;
    }
    eye.z = H;
}

float convertedEyeHeight() {
    return metresToUser(drawInfo().eyeHeight);
}

float convertedStepHeight() {
    return metresToUser(drawInfo().stepHeight);
}

WalkPick pickFor(int32_t within) {
    if (within >= 0)
        return [within](Vector3 o, Vector3 d, float& distance) {
            return pickPartsWithinDistance(within, o, d, distance);
        };
    return [](Vector3 o, Vector3 d, float& distance) {
        return pickPartsDistance(currentPartsIndex(), o, d, distance);
    };
}

// ---- Walk modes ---------------------------------------------------------------------------------

struct StepContext {
    const WalkStepInput& in;
    float X;
    float Y;
    float slice;
    float R;
    float H;
    float S;
    bool restricted;
    const WalkPick& pick;
};

// WALK_RISE: straight up or down.
int32_t riseOrSink(const StepContext& c, Vector3& eye) {
    const float s = signOf(c.Y);
    const Vector3 m{0.0f, 0.0f, s};
    const float q = 0.0625f * c.Y;
    float length =
        c.restricted ? q * q * c.H * 0.5f : q * q * drawInfo().eyeHeight * c.R * 0.03125f;
    Vector3 origin = c.in.eye;
    if (s < 0.0f)
        origin.z -= c.H;
    const Obstacle obstacle = collide(c.pick, c.in.eye, origin, m, length);
    if (obstacle == Obstacle::TooClose || obstacle == Obstacle::Held)
        return 0;
    const Vector3 step = scaleVector(m, length);
    eye = addVectors(c.in.eye, step);
    if (drawInfo().walkMode == 1)
        followFloor(c.pick, {eye.x, eye.y, c.in.eye.z - (c.H - c.S) + step.z}, eye, c.H, c.S);
    return 0;
}

// WALK_FORWARD and WALK_SIDE_STEP from the direction of motion on: along the ground in
// walk-through and the bird's-eye walk, along the sight in fly-through.
int32_t stepAlong(const StepContext& c, Vector3 along, Vector3& eye) {
    const int32_t walkMode = drawInfo().walkMode;
    Vector3 m = scaleVector(along, -signOf(c.Y));
    if (walkMode == 1 || walkMode == -1) {
        const float h = std::sqrt(along.x * along.x + along.y * along.y);
        if (h > 0.0001f) {
            m.x /= h;
            m.y /= h;
        }
        m.z = 0.0f;
    }
    const float q = 0.05f * c.Y;
    float length = c.H * q * q * c.slice;
    Vector3 origin = c.in.eye;
    if (walkMode == 1)
        origin.z -= c.H - c.S;
    int32_t result = 0;
    switch (collide(c.pick, c.in.eye, origin, m, length)) {
    case Obstacle::TooClose:
        m = scaleVector(m, -1.0f);
        result = 1;
        break;
    case Obstacle::Held:
        length = 0.0f;
        result = 1;
        break;
    case Obstacle::Shortened:
    case Obstacle::None:
        break;
    }
    const Vector3 step = scaleVector(m, length);
    eye = addVectors(c.in.eye, step);
    if (walkMode == 1)
        followFloor(c.pick, {eye.x, eye.y, c.in.eye.z - (c.H - c.S) + step.z}, eye, c.H, c.S);
    return result;
}

int32_t walkForward(const StepContext& c, Qvc_View& cam, Vector3& eye) {
    const float a = c.X / 18.0f;
    const float angle = signOf(c.X) * a * a * c.slice * 0.2f * qvangle::kSceneDegreesPerRadianF;
    cam.setDirection(turnAboutVertical(c.in.direction, angle));
    return stepAlong(c, cam.direction, eye);
}

int32_t sideStep(const StepContext& c, Vector3& eye) {
    Vector3 right;
    normalizeVector(turnAboutVertical(c.in.direction, -90.0f), right);
    return stepAlong(c, right, eye);
}

void slideOnGround(const StepContext& c, Vector3& eye) {
    const Vector3 d = c.in.direction;
    float hx = 0.0f, hy = 1.0f;
    if (std::fabs(d.x) >= 0.01f || std::fabs(d.y) >= 0.01f) {
        const float h = std::sqrt(d.x * d.x + d.y * d.y);
        hx = d.x / h;
        hy = d.y / h;
    }
    // Rz(90)·h' is (-hy, hx).
    eye = c.in.eye;
    eye.x += hx * c.Y * c.R - hy * c.X * c.R;
    eye.y += hy * c.Y * c.R + hx * c.X * c.R;
}

void slideInViewPlane(const StepContext& c, Vector3& eye) {
    eye = c.in.eye;
    eye.z += c.Y * c.R;
    const Vector3 side = turnAboutVertical(c.in.direction, 90.0f);
    const float h = std::sqrt(side.x * side.x + side.y * side.y);
    // Looking straight up or down there is no side to slide to.
    if (h > 0.0f) {
        eye.x += side.x / h * c.X * c.R;
        eye.y += side.y / h * c.X * c.R;
    }
}

void orbitTarget(const StepContext& c, Qvc_View& cam, Vector3& eye) {
    float elevation = 0.0f, azimuth = 0.0f;
    Vector3 target;
    anglesFromView(c.in.eye, c.in.direction, c.in.distance, elevation, azimuth, target);
    elevation = std::clamp(elevation + c.Y * qvangle::kSceneDegreesPerRadianF, -89.99f, 89.99f);
    azimuth -= c.X * qvangle::kSceneDegreesPerRadianF;
    Vector3 direction;
    viewFromAnglesSetHeading(elevation, azimuth, target, c.in.distance, eye, direction);
    cam.setDirection(direction);
}

void lookAround(const StepContext& c, Qvc_View& cam) {
    Vector3 d = turnAboutVertical(c.in.direction, c.X * 0.25f * qvangle::kSceneDegreesPerRadianF);
    d.z += c.Y * 0.25f;
    cam.setDirection(d);
}

} // namespace

// ---- State --------------------------------------------------------------------------------------

WalkState& walkState() {
    return state;
}

void resetWalkState() {
    state = WalkState{};
}

// ---- Picks --------------------------------------------------------------------------------------

bool pickPartsDistance(int32_t parts, Vector3 origin, Vector3 direction, float& distance) {
    const Qvc_Parts* start = getParts(parts);
    if (!start || !pickable(*start))
        return false;
    return pickTree(parts, origin, direction, distance, 0);
}

bool pickPartsWithinDistance(int32_t child, Vector3 origin, Vector3 direction, float& distance) {
    const int32_t current = currentPartsIndex();
    Qvc_Parts* parts = getParts(current);
    if (!parts || !pickable(*parts))
        return false;
    bool found = pickOwnModel(*parts, current, origin, direction, distance);
    for (uint16_t i = 0; i < parts->childCount; ++i) {
        if (parts->children[i] != child || child == current)
            continue;
        float w = 0.0f;
        if (pickChild(child, origin, direction, w, 0) && (!found || w < distance)) {
            distance = w;
            found = true;
        }
        break;
    }
    return found;
}

// ---- Scene size and boxes -----------------------------------------------------------------------

float sceneRadius() {
    Vector3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    if (Qvc_Parts* parts = getParts(currentPartsIndex())) {
        lo = parts->getBoundary(0, 0);
        hi = parts->getBoundary(1, 0);
    }
    const float diagonal = vectorLength(subtractVectors(hi, lo));
    if (diagonal == 0.0f)
        return drawInfo().walkFallbackDistance * 0.5f;
    return diagonal * 0.5f;
}

void currentBoundary(int32_t whole, Vector3& lo, Vector3& hi) {
    const Qvc_DrawInfo& info = drawInfo();
    Qvc_Parts* current = getParts(currentPartsIndex());
    if (whole == 0) {
        if (Qvc_Parts* selected = getParts(info.selectedParts)) {
            lo = selected->getBoundary(0, 0);
            hi = selected->getBoundary(1, 0);
            return;
        }
        if (info.selectedShape >= 0 && current) {
            Qvc_Model* model = getModel(current->modelIndex);
            if (!model)
                return;
            if (Qvc_Shape* shape = model->shape(info.selectedShape)) {
                lo = shape->getBoundary(0, 1);
                hi = shape->getBoundary(1, 1);
                return;
            }
        }
    }
    if (current) {
        lo = current->getBoundary(2, 1);
        hi = current->getBoundary(3, 1);
    } else {
        lo = hi = {0.0f, 0.0f, 0.0f};
    }
}

Vector3 rotateAboutCentre(Vector3 p, Vector3 c, float a, float b) {
    const Vector3 offset = subtractVectors(p, c);
    const float r = vectorLength(offset);
    if (!(r > 0.0f))
        return p;
    const Vector3 u = scaleVector(offset, 1.0f / r);
    float elevation = 0.0f, azimuth = 0.0f;
    Vector3 ignored;
    anglesFromView({0.0f, 0.0f, 0.0f}, u, 0.0f, elevation, azimuth, ignored);
    elevation = std::clamp(elevation + b * qvangle::kSceneDegreesPerRadianF, -89.98f, 89.98f);
    azimuth -= a * qvangle::kSceneDegreesPerRadianF;
    setVerticalViewHeading(azimuth + 180.0f);
    const double el = elevation * kRadiansPerDegree;
    const double az = azimuth * kRadiansPerDegree;
    Vector3 w{float(-std::cos(el) * std::cos(az)), float(-std::cos(el) * std::sin(az)),
              float(-std::sin(el))};
    normalizeVector(w, w);
    return addVectors(c, scaleVector(w, r));
}

// ---- The walk step ------------------------------------------------------------------------------

// The modes are numbers of the interface that callers pass as they stand, and the range check
// takes them in this order.
static_assert(WALK_LAST_SLICE == -3 && WALK_RISE == -2 && WALK_SIDE_STEP == -1 &&
              WALK_FORWARD == 0 && WALK_SLIDE_GROUND == 1 && WALK_SLIDE_VIEW == 2 &&
              WALK_ORBIT == 3 && WALK_DOLLY == 4 && WALK_LOOK_AROUND == 5 &&
              WALK_FIELD_OF_VIEW == 6 && WALK_BANK == 7);

int32_t walkStep(const WalkStepInput& in, double clock, int32_t within) {
    if (!isWalkMode(in.mode))
        return kErrWalkMode;
    Qvc_View* cam = camera();
    if (!cam)
        return 0;
    const bool restricted = within >= 0;
    const Qvc_DrawInfo& info = drawInfo();

    // The clock: WALK_LAST_SLICE steps by the last slice without touching it.
    double slice = state.walkSlice;
    if (in.mode != WALK_LAST_SLICE) {
        double& lastClock = restricted ? state.secondWalkClock : state.walkClock;
        if (info.dragMode == 0) {
            if (!restricted)
                state.walkSlice = 0.0;
            lastClock = clock;
            return 0;
        }
        slice = clock - lastClock;
        lastClock = clock;
        if (!restricted)
            state.walkSlice = slice;
    }

    const int32_t mode = in.mode == WALK_LAST_SLICE ? WALK_FORWARD : in.mode;
    float X = in.x * 0.005f;
    float Y = in.y * 0.005f;
    if (mode >= WALK_RISE && mode <= WALK_FORWARD) {
        if (restricted) {
            X *= 16.0f;
            Y *= 16.0f;
        } else if (info.windowWidth[3] > 0 && info.windowHeight[3] > 0) {
            X = X / float(info.windowWidth[3]) * 3200.0f;
            Y = Y / float(info.windowHeight[3]) * 3200.0f;
        } else {
            // Without a perspective window the mouse offsets have no scale: stand still.
            X = 0.0f;
            Y = 0.0f;
        }
    }
    const WalkPick pick = pickFor(within);
    const StepContext c{in,
                        X,
                        Y,
                        float(slice),
                        sceneRadius(),
                        convertedEyeHeight(),
                        convertedStepHeight(),
                        restricted,
                        pick};

    Vector3 eye = in.eye;
    int32_t result = 0;
    switch (mode) {
    case WALK_RISE:
        result = riseOrSink(c, eye);
        break;
    case WALK_SIDE_STEP:
        result = sideStep(c, eye);
        break;
    case WALK_FORWARD:
        result = walkForward(c, *cam, eye);
        break;
    case WALK_SLIDE_GROUND:
        slideOnGround(c, eye);
        break;
    case WALK_SLIDE_VIEW:
        slideInViewPlane(c, eye);
        break;
    case WALK_ORBIT:
        orbitTarget(c, *cam, eye);
        break;
    case WALK_DOLLY:
        eye = subtractVectors(in.eye, scaleVector(in.direction, Y * c.R));
        break;
    case WALK_LOOK_AROUND:
        lookAround(c, *cam);
        break;
    case WALK_FIELD_OF_VIEW: {
        const float f = float(in.fieldOfView * kRadiansPerDegree + Y);
        if (f > 0.0f && f < qvangle::kScenePiF)
            cam->fieldOfView = f;
        break;
    }
    case WALK_BANK:
        cam->bank = float(in.bank * kRadiansPerDegree + X);
        break;
    default:
        break;
    }
    if (mode <= WALK_DOLLY)
        cam->eye = eye;
    return result;
}

int32_t walkStepNow(const WalkStepInput& in, int32_t within) {
    return walkStep(in, getClockSeconds(), within);
}

// ---- The orthographic walk
// ------------------------------------------------------------------------

void walkOrthogonal(Vector3 from, Vector3 to) {
    Qvc_View* cam = camera();
    if (!cam)
        return;
    const Qvc_DrawInfo& info = drawInfo();
    const WalkPick pick = pickFor(-1);
    Vector3 m;
    float length = normalizeVector(subtractVectors(to, from), m);
    Vector3 eye = to;
    switch (collide(pick, from, from, m, length)) {
    case Obstacle::TooClose:
    case Obstacle::Held:
        return;
    case Obstacle::Shortened:
        eye = addVectors(from, scaleVector(m, length));
        break;
    case Obstacle::None:
        break;
    }
    if (info.walkMode == 1) {
        const float H = convertedEyeHeight();
        const float S = convertedStepHeight();
        const Vector3 knee{from.x + m.x * length, from.y + m.y * length, from.z - (H - S)};
        const Vector3 down{0.0f, 0.0f, -1.0f};
        float d = 0.0f;
        if (pick(knee, down, d))
            eye.z = from.z - d + S;
        else if (pick(eye, down, d))
            eye.z -= d - H;
        else
            eye.z = H;
    }
    cam->eye = eye;
}
