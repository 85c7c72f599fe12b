// The draw pass: binding the four drawing areas to the engine and drawing one view per call —
// grid, axes and guide lines, the camera in the orthographic views, the background picture, the
// selection's handles, sensors, the current light's symbol, fog, and then the part tree, lit in
// the perspective view.
#include "drawpass.h"
#include "base/glbackend.h"
#include "view/viewcamera.h"
#include "viewtable.h"

#include "base/mathutil.h"
#include "base/placement.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/light.h"
#include "model/parts.h"
#include "model/partstable.h"

#include "vendra.h"

#include <cfenv>
#include <cmath>
#include <vector>

namespace {

// Also the place of this view in the per-view arrays of the drawing settings. The code here treats
// the other numbers as orthographic.
constexpr int32_t kPerspectiveView = 3;
constexpr uint32_t kGuideColour = 0x0000FF00;  // green
constexpr uint32_t kCameraColour = 0x00FFFF00; // red 0, green 255, blue 255
// drawLines takes a 16-bit point count.
constexpr std::size_t kMostPointsPerCall = 65534;

// ---- Grid, axes and guide lines -------------------------------------------------------------

// The plane of a view's grid: H and V name the horizontal and vertical coordinates, the third
// one is 0.
struct GridPlane {
    int horizontal;
    int vertical;
};

// View 0 shows x and z, view 1 shows y and z. View 2 and the perspective view share the x-y ground
// plane, which is why guide lines appear in just those two.
GridPlane gridPlane(int32_t view) {
    switch (view) {
    case 0:
        return {0, 2};
    case 1:
        return {1, 2};
    default:
        return {0, 1};
    }
}

void addPoint(std::vector<float>& points, GridPlane plane, float h, float v) {
    float p[3] = {0.0f, 0.0f, 0.0f};
    p[plane.horizontal] = h;
    p[plane.vertical] = v;
    points.insert(points.end(), p, p + 3);
}

// Takes points in pairs, three floats each, one pair for a line. The limit is even so that a cut
// never splits a pair, and lines beyond it are dropped; an unchecked count would wrap in 16 bits.
void drawLineSet(const std::vector<float>& points) {
    if (points.empty())
        return;
    const std::size_t count = points.size() / 3;
    drawLines(static_cast<uint16_t>(count > kMostPointsPerCall ? kMostPointsPerCall : count),
              points.data());
}

} // namespace

// The part of the plane that grid and axes cover. An orthographic view covers what its window
// shows, while the perspective view has no such bounds and takes its extent from the current
// part's boundary.
GridExtent gridExtent(int32_t view) {
    const Qvc_DrawInfo& info = drawInfo();
    const float g = info.gridInterval;
    GridExtent extent;
    if (view != kPerspectiveView) {
        extent.centre = info.centre;
        extent.halfWidth = info.viewWidth[view] * info.unitFactor / 2.0f;
        extent.halfHeight = info.viewHeight[view] * info.unitFactor / 2.0f;
        return extent;
    }
    const Vector3 lo = currentPartsBoundary(2, 1);
    const Vector3 hi = currentPartsBoundary(3, 1);
    extent.centre = scaleVector(addVectors(lo, hi), 0.5f);
    // Two corners at exactly the origin stand for a part without extent. The grid then reaches
    // four intervals from the centre to each side.
    const bool empty = lo.x == 0.0f && lo.y == 0.0f && lo.z == 0.0f && hi.x == 0.0f &&
                       hi.y == 0.0f && hi.z == 0.0f;
    if (empty) {
        extent.halfWidth = extent.halfHeight = 4.0f * g;
    } else {
        // Half the width is twice the part's full size, with four intervals as the least. A part
        // from x = -1.5 to 1.5 with an interval of 1 gives max(4, 6) = 6, so the grid runs from -6
        // to 6.
        extent.halfWidth = std::fmax(4.0f * g, 2.0f * (hi.x - lo.x));
        extent.halfHeight = std::fmax(4.0f * g, 2.0f * (hi.y - lo.y));
    }
    return extent;
}

GridLines gridLines(int32_t view, const GridExtent& extent) {
    const Qvc_DrawInfo& info = drawInfo();
    const GridPlane plane = gridPlane(view);
    const double g = info.gridInterval;
    const double hc = component(extent.centre, plane.horizontal);
    const double vc = component(extent.centre, plane.vertical);
    const double hx = extent.halfWidth;
    const double hy = extent.halfHeight;
    GridLines lines;
    // An interval of 0 (accepted by Qvi_SetGridInterval) or -1 (left by a wizard script) would
    // never reach the far edge: no grid lines then.
    if (!(g > 0.0) || !std::isfinite(g) || !std::isfinite(hx) || !std::isfinite(hy))
        return lines;
    // Upper estimates of the line counts, with 3 to spare. A half width of 6 and an interval of 1
    // give 12 + 3 = 15, and the grid is then drawn only in a window more than 30 pixels wide.
    const double nH = std::trunc(2.0 * hx / g + 3.0);
    const double nV = std::trunc(2.0 * hy / g + 3.0);
    const double width = info.windowWidth[view];
    if (!(width > 2.0 * nH) || !(width > 2.0 * nV))
        return lines; // too dense to be seen
    // Counted steps: far from the origin k + 1 can round back to k, and the lines that fit the
    // window bound the count anyway.
    const double k0 = std::trunc((hc - hx) / g);
    // Lines stand at whole multiples of the interval, so the grid stays fixed to the origin when
    // the view moves. With centre 0, half width 6 and interval 1 the first step is -6 and the last
    // line is at 5, as the far edge itself is excluded.
    for (double i = 0.0; i <= nH + 1.0 && (k0 + i) * g < hc + hx; i += 1.0)
        lines.horizontalPositions.push_back(static_cast<float>((k0 + i) * g));
    const double m0 = std::trunc((vc - hy) / g);
    for (double i = 0.0; i <= nV + 1.0 && (m0 + i) * g < vc + hy; i += 1.0)
        lines.verticalPositions.push_back(static_cast<float>((m0 + i) * g));
    return lines;
}

void drawGridAndAxes(int32_t view) {
    const Qvc_DrawInfo& info = drawInfo();
    const GridExtent extent = gridExtent(view);
    const GridPlane plane = gridPlane(view);
    const float hc = component(extent.centre, plane.horizontal);
    const float vc = component(extent.centre, plane.vertical);
    const float hx = extent.halfWidth;
    const float hy = extent.halfHeight;
    std::vector<float> points;

    if (info.gridMode & GRID_SHOW) {
        const GridLines lines = gridLines(view, extent);
        if (!lines.horizontalPositions.empty() || !lines.verticalPositions.empty())
            setColor(info.gridColor);
        for (float h : lines.horizontalPositions) {
            addPoint(points, plane, h, vc - hy);
            addPoint(points, plane, h, vc + hy);
        }
        drawLineSet(points);
        points.clear();
        for (float v : lines.verticalPositions) {
            addPoint(points, plane, hc - hx, v);
            addPoint(points, plane, hc + hx, v);
        }
        drawLineSet(points);
        points.clear();
    }

    setColor(info.axisColor);
    // An axis is drawn only when it lies strictly inside the extent; on the border or outside it
    // is left out.
    if (hc - hx < 0.0f && 0.0f < hc + hx) {
        addPoint(points, plane, 0.0f, vc - hy);
        addPoint(points, plane, 0.0f, vc + hy);
    }
    if (vc - hy < 0.0f && 0.0f < vc + hy) {
        addPoint(points, plane, hc - hx, 0.0f);
        addPoint(points, plane, hc + hx, 0.0f);
    }
    drawLineSet(points);
    points.clear();

    if ((info.gridMode & GRID_GUIDE) && (view == 2 || view == kPerspectiveView)) {
        // Both the count and the capacity bound the loop, and empty places are passed over, so
        // guideX is asked only for entries that exist.
        for (uint16_t i = 0; i < info.guides[0].count && i < info.guides[0].capacity; ++i) {
            if (!info.guides[0].entries || !info.guides[0].entries[i])
                continue;
            const float x = info.guideX(i);
            if (hc - hx < x && x < hc + hx) {
                addPoint(points, plane, x, vc - hy);
                addPoint(points, plane, x, vc + hy);
            }
        }
        for (uint16_t i = 0; i < info.guides[1].count && i < info.guides[1].capacity; ++i) {
            if (!info.guides[1].entries || !info.guides[1].entries[i])
                continue;
            const float y = info.guideY(i);
            if (vc - hy < y && y < vc + hy) {
                addPoint(points, plane, hc - hx, y);
                addPoint(points, plane, hc + hx, y);
            }
        }
        if (!points.empty()) {
            setColor(kGuideColour);
            drawLineSet(points);
        }
    }
}

// ---- The camera in the orthographic views ---------------------------------------------------

namespace {

// A closed outline of five points at x = -1. The pyramid has its tip at the origin and opens
// towards -x, so scaling x by the viewing distance puts this rectangle at the point looked at.
const float kPyramidRectangle[] = {-1, 1, 1, -1, -1, 1, -1, -1, -1, -1, 1, -1, -1, 1, 1};
// Five lines of two points each: the four corners to the tip, then the middle of the rectangle to
// the tip as the line of sight.
const float kPyramidRays[] = {-1, 1, 1, 0,  0, 0,  -1, -1, 1, 0,  0, 0, -1, -1, -1,
                              0,  0, 0, -1, 1, -1, 0,  0,  0, -1, 0, 0, 0,  0,  0};

// The camera in its own small units, looking along -x like the pyramid. The front of the lens lies
// at the origin, which is the eye, and the body and tripod stand behind it on the +x side.
void drawCameraSymbol() {
    const float bodyY[4] = {0.05f, -0.05f, -0.05f, 0.05f};
    const float bodyZ[4] = {0.035f, 0.035f, -0.035f, -0.035f};
    std::vector<float> strip;
    for (float x : {0.025f, 0.075f}) {
        strip.clear();
        // One step more than there are corners, with the remainder leading back to corner 0,
        // closes the outline.
        for (int k = 0; k <= 4; ++k)
            strip.insert(strip.end(), {x, bodyY[k % 4], bodyZ[k % 4]});
        drawLineStrip(5, strip.data());
    }
    std::vector<float> joins;
    for (int k = 0; k < 4; ++k)
        joins.insert(joins.end(), {0.025f, bodyY[k], bodyZ[k], 0.075f, bodyY[k], bodyZ[k]});
    drawLines(8, joins.data());

    // Eight points on a circle of radius 0.03, where 0.021 is about 0.03 × cos 45°.
    const float lensY[8] = {0.0f, 0.021f, 0.03f, 0.021f, 0.0f, -0.021f, -0.03f, -0.021f};
    const float lensZ[8] = {0.03f, 0.021f, 0.0f, -0.021f, -0.03f, -0.021f, 0.0f, 0.021f};
    for (float x : {0.0f, 0.025f}) {
        strip.clear();
        for (int k = 0; k <= 8; ++k)
            strip.insert(strip.end(), {x, lensY[k % 8], lensZ[k % 8]});
        drawLineStrip(9, strip.data());
    }
    joins.clear();
    for (int k = 0; k < 8; ++k)
        joins.insert(joins.end(), {0.0f, lensY[k], lensZ[k], 0.025f, lensY[k], lensZ[k]});
    drawLines(16, joins.data());

    const float tripod[] = {0.05f, 0.0f,   -0.035f, 0.025f, 0.0f, -0.1f,   0.05f, 0.0f,    -0.035f,
                            0.07f, 0.035f, -0.1f,   0.05f,  0.0f, -0.035f, 0.07f, -0.035f, -0.1f};
    drawLines(6, tripod);
}

void drawCamera(int32_t view) {
    const Qvc_View* camera = viewIndex().currentCamera();
    if (!camera)
        return;
    const Qvc_DrawInfo& info = drawInfo();
    Vector3 d;
    // The direction is a public field and may have been set without setDirection, so its length is
    // not relied on.
    normalizeVector(camera->direction, d);
    const float pitch = angleFromSin(d.z);
    const float h = std::sqrt(d.x * d.x + d.y * d.y);
    // A direction straight up or down has no horizontal part to divide by and takes heading 0.
    const float w = h > 0.0f ? -d.y / h : 0.0f;
    // The arc sine covers only -90 to 90 degrees, so a direction towards +x is mirrored into the
    // other half. The default direction (-0.5, 0.5, -0.707) gives w = -0.707 and heading -45, and
    // (1, 0, 0) gives 180, which turns the -x symbol to face +x.
    const float heading = d.x > 0.0f ? 180.0f - angleFromSin(w) : angleFromSin(w);
    const Vector3 rotation{radiansToDegrees(camera->bank), pitch, heading};
    // Half the opening at the distance of the target. The default camera, 6 units away with 30
    // degrees, gives 6 × tan 15°, about 1.61.
    const float spread = camera->distance * std::tan(camera->fieldOfView / 2.0f);
    const float aspect = info.windowWidth[view] > 0 ? static_cast<float>(info.windowHeight[view]) /
                                                          static_cast<float>(info.windowWidth[view])
                                                    : 1.0f;

    pushMatrix();
    setColor(kCameraColour);
    applyOffset(
        Qvc_Offset(camera->eye, rotation, Vector3{camera->distance, spread, spread * aspect}));
    drawLineStrip(5, kPyramidRectangle);
    drawLines(10, kPyramidRays);
    popMatrix();

    // The symbol is placed afresh under its own matrix, since the pyramid's scale would stretch
    // it. Its size follows the unit factor and not the viewing distance.
    const float s = 1.5f * info.unitFactor;
    pushMatrix();
    applyOffset(Qvc_Offset(camera->eye, rotation, Vector3{s, s, s}));
    drawCameraSymbol();
    popMatrix();
}

Qvc_Parts* currentParts() {
    return getParts(currentPartsIndex());
}

} // namespace

// ---- Binding and drawing a view -------------------------------------------------------------

void initViewDrawing(int32_t window, int32_t view) {
    Qvc_DrawInfo& info = drawInfo();
    info.currentView = view;
    createContext(window);
    if (view == kPerspectiveView) {
        setDepthTest(1);
        initDrawHook(2);
        info.shadingMode = 1;
        // Lights are set up for the perspective view alone, the one view that drawView lights.
        lightIndex().applyLights(0);
        lightIndex().onLight(0);
    } else {
        initDrawHook(1);
        // The shading mode is one setting shared by the views, so the view bound last leaves its
        // value behind, and drawView lights the perspective view only when it is not 0.
        info.shadingMode = 0;
    }
}

int32_t drawView(int32_t view) {
    Qvc_DrawInfo& info = drawInfo();
    const int32_t width = info.windowWidth[view];
    const int32_t height = info.windowHeight[view];
    // Stored ahead of makeViewCurrent, which is given no view number.
    info.currentView = view;
    // A drawing area not laid out yet, or a view without a context, draws nothing: the frame
    // would divide by a zero size, or land in another view's context.
    if (width <= 0 || height <= 0 || !makeViewCurrent())
        return 0;

    setupViewCamera(view);
    if (view == kPerspectiveView) {
        setClearColor(info.perspectiveBackColor);
        setFogColor(info.perspectiveBackColor);
    } else {
        setClearColor(info.orthoBackColor);
    }
    setWindowSizeHook(static_cast<float>(width), static_cast<float>(height));
    // Both zooms must be above 0 because the viewport size is divided by them. A window 800 wide
    // with a zoom of 2 hands 400 to setViewport.
    const bool backImage = view == kPerspectiveView && info.backImageSwitch == 1 &&
                           info.backZoomX > 0.0f && info.backZoomY > 0.0f;
    if (backImage)
        setViewport(static_cast<float>(width) / info.backZoomX, 0.0f,
                    static_cast<float>(height) / info.backZoomY, 0.0f);
    else
        setViewport(static_cast<float>(width), 0.0f, static_cast<float>(height), 0.0f);
    lightIndex().applyLights(view == kPerspectiveView ? 1 : 0);

    beginDraw();
    // Textures and fog live in view 3's context, which draws its own frame with both set
    // afresh: an orthographic frame leaves them alone rather than switch contexts twice.
    if (view == kPerspectiveView)
        bindTextureImage(0, nullptr, 0, 0, 0);
    // Grid, handles, sensors and symbols are drawn in their plain colours. Lighting comes on only
    // just before the part tree.
    setLighting(0);
    if (view == kPerspectiveView) {
        beginPerspectiveDraw();
        // The fog is set before anything is drawn, so that grid, handles and symbols meet this
        // frame's fog rather than the last one's.
        const float farClip = info.calcFarClip(1, nullptr);
        const float nearClip = info.calcNearClip(1, nullptr);
        setFog(info.fogMode, info.fogDensity, nearClip, farClip);
    }
    // Clears with the colour set above, so it has to follow setClearColor and come before the
    // first drawing.
    clearView(view);
    drawGridAndAxes(view);
    if (view != kPerspectiveView && info.cameraMode == 1)
        drawCamera(view);

    // Drawn after the grid but before the handles and the parts. The test is for any value but 0,
    // wider than the one for the viewport, which asks for exactly 1.
    if (view == kPerspectiveView && info.backImageSwitch != 0) {
        setBackImageZoom(info.backZoomX, info.backZoomY);
        info.backImage.draw();
    }

    Qvc_Parts* parts = currentParts();
    if (parts && info.handleSwitch == 1 && (info.selectedParts != -1 || info.selectedShape != -1))
        parts->drawHandles();
    if (parts && info.sensorDefineMode == 1)
        parts->drawSensors();
    lightIndex().drawCurrentLight();

    if (view == kPerspectiveView && info.shadingMode != 0)
        setLighting(1);
    // The result of the part tree becomes the result of the frame. Without a current part the
    // frame is still finished and shown, and the result is 0.
    const int32_t result = parts ? parts->draw(0) : 0;

    swapView();
    // Floating-point exception flags stay raised until cleared, so those set while drawing would
    // otherwise reach whatever code tests them next.
    std::feclearexcept(FE_ALL_EXCEPT);
    return result;
}
