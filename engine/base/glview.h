// What the OpenGL back end keeps of a view's set-up for a frame: the camera that setCamera
// stores, the viewport size that setViewport keeps and the perspective view's frustum that
// setProjection records. drawBackImage reads them to place the background picture on the far
// plane; tests read them to check a frame's set-up.
#pragma once

#include <cstdint>

struct BackEndCamera {
    float eye[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // x, y, z and 1.0 as the frame set-up fills it
    float direction[3] = {0.0f, 0.0f, 0.0f};
    float up[3] = {0.0f, 0.0f, 0.0f};
};

// The perspective view's frustum: its size at the near plane, and the two distances.
struct PerspectiveFrustum {
    float width = 0.0f;
    float height = 0.0f;
    float farDistance = 0.0f;
    float nearDistance = 0.0f;
};

struct ViewportSize {
    float width = 0.0f;
    float height = 0.0f;
};

const BackEndCamera& backEndCamera();
const PerspectiveFrustum& perspectiveFrustum();
const ViewportSize& viewportSize();

// Forgets the clear colour cached for a view, so that the next setClearColor sets it in a
// context newly bound to the view (which starts with a clear colour of 0).
void forgetClearColor(int32_t view);
