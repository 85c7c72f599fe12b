#include "view/viewcamera.h"

#include "base/glbackend.h"
#include "base/mathutil.h"
#include "model/drawinfo.h"
#include "model/view.h"
#include "view/viewtable.h"

#include <cmath>

namespace {

constexpr int32_t kViewCount = 4;
constexpr int32_t kPerspectiveView = 3;
// The orthographic eyes stand this many scene units in front of the near face.
constexpr float kOrthoEyeGap = 5.0f;

bool validView(int32_t view) {
    return view >= 0 && view < kViewCount;
}

void setCameraVectors(Vector3 eye, Vector3 direction, Vector3 up) {
    const float e[4] = {eye.x, eye.y, eye.z, 1.0f};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float u[3] = {up.x, up.y, up.z};
    setCamera(e, d, u);
}

const Qvc_View& currentCameraView() {
    static const Qvc_View fallback; // before the view table exists
    const Qvc_View* view = viewIndex().currentCamera();
    return view ? *view : fallback;
}

void setupPerspectiveCamera() {
    const Qvc_DrawInfo& info = drawInfo();
    const Qvc_View& view = currentCameraView();
    Vector3 direction;
    view.getViewVector(direction);
    Vector3 up;
    calcUpVector(direction, view.bank, verticalViewHeading(), up);
    setCameraVectors(view.eye, direction, up);

    const float nearClip = info.calcNearClip(1, nullptr);
    const float farClip = info.calcFarClip(1, nullptr);
    const float halfWidth = nearClip * std::tan(view.fieldOfView / 2.0f);
    // A window not laid out yet (width 0) is drawn square rather than with an infinite height.
    const int32_t w = info.windowWidth[kPerspectiveView];
    const int32_t h = info.windowHeight[kPerspectiveView];
    const float halfHeight =
        w > 0 ? static_cast<float>(halfWidth * (static_cast<double>(h) / static_cast<double>(w)))
              : halfWidth;
    setProjection(halfWidth, -halfWidth, halfHeight, -halfHeight, nearClip, farClip);
}

// The fixed cameras of the front, side and top views, each U·W wide and U·H high about the
// centre point; the mirrored bounds pair with the mirrored look-at of setViewport.
void setupOrthographicCamera(int32_t view) {
    const Qvc_DrawInfo& info = drawInfo();
    const Vector3 c = info.centre;
    const float n = info.viewNear[view];
    const float f = info.viewFar[view];
    Vector3 eye = {0.0f, 0.0f, 0.0f};
    Vector3 direction = {0.0f, 0.0f, 0.0f};
    Vector3 up = {0.0f, 0.0f, 1.0f};
    float farDistance = 0.0f;
    float across = 0.0f; // horizontal and vertical centre
    float upward = 0.0f;
    switch (view) {
    case 0:
        direction = {0.0f, 1.0f, 0.0f};
        eye = {0.0f, c.y - n - kOrthoEyeGap, 0.0f};
        farDistance = f - c.y + n + kOrthoEyeGap;
        across = c.x;
        upward = c.z;
        break;
    case 1:
        direction = {-1.0f, 0.0f, 0.0f};
        eye = {c.x + n + kOrthoEyeGap, 0.0f, 0.0f};
        farDistance = f + n + c.x + kOrthoEyeGap;
        across = c.y;
        upward = c.z;
        break;
    default:
        direction = {0.0f, 0.0f, -1.0f};
        up = {0.0f, 1.0f, 0.0f};
        eye = {0.0f, 0.0f, c.z + n + kOrthoEyeGap};
        farDistance = f + n + c.z + kOrthoEyeGap;
        across = c.x;
        upward = c.y;
        break;
    }
    setCameraVectors(eye, direction, up);
    const float halfWidth = info.unitFactor * info.viewWidth[view] / 2.0f;
    const float halfHeight = info.unitFactor * info.viewHeight[view] / 2.0f;
    setProjection(halfWidth - across, -halfWidth - across, halfHeight - upward,
                  -halfHeight - upward, kOrthoEyeGap, farDistance);
}

} // namespace

void setupViewCamera(int32_t view) {
    if (view == kPerspectiveView)
        setupPerspectiveCamera();
    else if (validView(view))
        setupOrthographicCamera(view);
}

// ---- What the back end asks of the scene ------------------------------------------------------

namespace {

GlFogDepth fogDepth() {
    const Qvc_DrawInfo& info = drawInfo();
    return {info.calcFarClip(1, nullptr), info.fogP1};
}

const bool kFogDepthInstalled = (setFogDepthLookup(&fogDepth), true);

} // namespace
