// The camera and projection of a view for a frame, from the view table and the drawing settings,
// set through the OpenGL back end.
#pragma once

#include <cstdint>

// Computes and applies the camera and projection of a view for a frame.
void setupViewCamera(int32_t view);
