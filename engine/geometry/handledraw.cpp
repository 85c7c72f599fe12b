// Drawing the editing handles through the OpenGL back end, in fixed colours, with markers that
// keep one size on the screen and turn with the object.
#include "geometry/handles.h"

#include "base/drawstate.h"
#include "base/glbackend.h"

#include <cstdint>

namespace {

// The marker: the cube -0.5 … 0.5 as 16 segments: the face z = -0.5, the four vertical edges,
// the face z = 0.5 and the four space diagonals.
constexpr float kMarker[32][3] = {
    {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
    {0.5f, 0.5f, -0.5f},   {-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f},
    {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},
    {0.5f, 0.5f, -0.5f},   {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f},
    {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},
    {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},
    {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},
    {-0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, -0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, -0.5f, -0.5f},
};

// Windows colour values (red in bits 0-7, green 8-15, blue 16-23).
constexpr uint32_t kBoxColour = 0xff2222ff;    // red
constexpr uint32_t kAxisColour = 0xffff2222;   // blue
constexpr uint32_t kRotateColour = 0xffffff22; // cyan
constexpr uint32_t kSizeColour = 0xff22ffff;   // yellow
constexpr uint32_t kMoveColour = 0xffff22ff;   // magenta

const float* floats(const Vector3* points) {
    return &points[0].x;
}

} // namespace

void drawHandleMarker(Vector3 point) {
    const HandleGeometry& h = handleGeometry();
    const float s = handleMarkerSize(point);
    pushMatrix();
    applyTransform(point.x, point.y, point.z, h.rotation.x, h.rotation.y, h.rotation.z, s, s, s);
    drawLines(32, &kMarker[0][0]);
    popMatrix();
}

void drawHandles() {
    const HandleGeometry& h = handleGeometry();
    const uint32_t control = drawState().handleControl;
    pushMatrix();
    setColor(kBoxColour);
    drawLines(24, floats(h.boxEdges));
    setColor(kAxisColour);
    drawLines(6, floats(h.axisLines));
    setColor(kRotateColour);
    for (int a = 0; a < 3; ++a) {
        if (control & (0x10u << a)) {
            for (const Vector3& point : h.edgeMidpoints[a]) {
                drawHandleMarker(point);
            }
        }
    }
    setColor(kSizeColour);
    for (int a = 0; a < 3; ++a) {
        if (control & (0x100u << a)) {
            drawHandleMarker(h.facePoints[a][0]);
            drawHandleMarker(h.facePoints[a][1]);
        }
    }
    if (control & 0x7u) {
        setColor(kMoveColour);
        drawHandleMarker(h.location);
    }
    popMatrix();
}
