// The drawing-state record: how the four views are drawn and walked, and the per-view viewing
// values derived from the drawing areas. One record per engine; Qvi_Initialize gives it its
// defaults. Lengths are in the current length unit, except the eye and step heights (metres);
// angles in degrees unless stated.
#pragma once

#include "vendra.h"

#include <cstdint>

// A list of guide-line positions: pointers to single floats, an empty entry null.
struct GuideList {
    uint16_t capacity = 0;
    uint16_t count = 0;
    float** entries = nullptr;
};

class Qvc_DrawInfo {
public:
    Qvc_DrawInfo() = default;
    ~Qvc_DrawInfo();
    Qvc_DrawInfo(const Qvc_DrawInfo&) = delete;
    Qvc_DrawInfo& operator=(const Qvc_DrawInfo&) = delete;

    // Every setting of the record to its default (the draw-enabled flag 1); also the current parts
    // -1 and the colour table's current colour 0.
    void setDefaults();

    // Entry i of guide list 1 (x positions) or 2 (y positions); the caller keeps i below the count.
    float guideX(int32_t i) const;
    float guideY(int32_t i) const;
    // Frees every entry of the three lists; the capacities stay.
    void clearGuides();

    int32_t drawEnabled = 0; // while 0, drawing and the clipping volumes do nothing
    int32_t shadingMode = 1;
    int32_t textureMode = 1;
    int32_t baseSizeMode = 0; // 1: the base size is rounded to the grid
    int32_t currentView = -1; // the view the OpenGL back end acts on
    int32_t selectedParts = -1;
    int32_t selectedShape = -1;
    float baseSize = 1000.0f;
    // Views 0 to 2: depth radius of the orthographic view; entry 3: the fixed clip distance.
    float viewNear[4] = {0.0f, 0.0f, 0.0f, 0.085f};
    float viewFar[4] = {0.0f, 0.0f, 0.0f, 42.5f};
    Vector3 centre = {0.0f, 0.0f, 0.0f}; // centre of the orthographic views
    float viewWidth[4] = {2.0f, 2.0f, 2.0f, 2.0f};
    float viewHeight[4] = {2.0f, 2.0f, 2.0f, 2.0f};
    int32_t windowWidth[4] = {0, 0, 0, 0}; // drawing areas in pixels
    int32_t windowHeight[4] = {0, 0, 0, 0};
    float unitLength = 2.0f;  // kept doubled
    float unitFactor = 1.0f;  // zoom of the orthographic views
    int32_t clippingMode = 0; // 0 automatic near and far clip distances, 1 the fixed ones
    int32_t cameraMode = 0;   // 1: the orthographic views show the camera
    float panPitch = 0.0f;    // panning offsets of the perspective view
    float panHeading = 0.0f;
    float eyeHeight = 1.5f;   // metres
    float stepHeight = 0.45f; // metres
    int32_t collision = 1;
    int32_t walkMode = 1;
    int32_t lengthUnit = 0; // index into the unit table (units.h)
    float walkFallbackDistance = 1000.0f;
    int32_t backImageSwitch = 0; // 1: the background image is drawn in the perspective view
    int32_t dragMode = 0;
    uint32_t perspectiveBackColor = 0x00FF8080; // red 128, green 128, blue 255
    uint32_t orthoBackColor = 0xFFA0A0A0;
    float backZoomX = 1.0f;
    float backZoomY = 1.0f;
    float gridInterval = 50.0f;
    int32_t gridMode = 7; // bit 1: grid lines drawn; bit 3: guide lines drawn
    float angleStep = 5.0f;
    int32_t fogMode = 0; // 0 off, 1 linear, 2 exponential, 3 squared exponential
    float fogDensity = 0.0f;
    float fogP1 = 3.0f;
    float fogP2 = 2.0f;
    int32_t sensorDefineMode = 0;
    int32_t selectedSensor = -1;
    int32_t partsDisplayMode = 0;

    // Kept for the life of the engine; the defaults leave them.
    int32_t handleSwitch = 1;
    uint32_t handleControl = 0x777;
    uint32_t gridColor = 0xFFB0B0B0;
    uint32_t axisColor = 0xFFFFFFFF;
    uint32_t orthoForeColor = 0xFFFFFFFF;
    int32_t forcedModulation = 0;
    int32_t drawFactor = 0;
    int32_t forcedTrueColor = 0;
    float wallThickness = -1.0f;
    float wallHeight = -1.0f;
    float floorThickness = -1.0f;

    // 1: x positions, 2: y positions, 3: a set drawing does not use.
    GuideList guides[3];
};

Qvc_DrawInfo& drawInfo();
