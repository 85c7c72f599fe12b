// The drawing-state record: how the four views are drawn and walked, and the per-view viewing
// values derived from the drawing areas. One record per engine; Qvi_Initialize gives it its
// defaults. Lengths are in the current length unit, except the eye and step heights (metres);
// angles in degrees unless stated.
#pragma once

#include "base/drawstate.h"
#include "model/bitmap.h"
#include "model/guidelist.h"
#include "model/view.h"

#include "vendra.h"

#include <cstddef>
#include <cstdint>
#include <map>

class Qvc_FileStream;
class Qvc_VrmlStream;
class Qvc_RenderTextStream;
class Qvc_RenderBinaryStream;

// Near and far clip distances of the perspective view.
struct ClipDistances {
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
};

// The automatic grid interval for an extent: a step of the series 0.5, 1, 2.5, 5, 10, 25 times
// a power of ten, about a hundredth of the extent. 0 for an extent that is not a positive number.
float calcGridInterval(float extent);

// The box of the current parts (corners 0 and 1: in its parent's frame; 2 and 3: in its own),
// for the clip distances and the depth of the orthographic views; (0, 0, 0) for none.
Vector3 currentPartsBoundary(int32_t corner, int32_t mode);

// The fields the layers below read (the current view, texturing, handles, length unit) are those
// of Qvc_DrawState.
class Qvc_DrawInfo : public Qvc_DrawState {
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

    // Clip distances of the perspective view seen from the viewpoint (null: the current camera).
    // With useFixed not 0 and clipping mode 1 the fixed distances; otherwise computed from the
    // current parts' box, widened to the grid while grid lines are drawn, and the current light.
    float calcNearClip(int32_t useFixed, const Qvc_View* view) const;
    float calcFarClip(int32_t useFixed, const Qvc_View* view) const;
    // The automatic distances for a box (lo, hi) of the current parts' own frame.
    ClipDistances clipDistancesForBox(const Qvc_View& view, Vector3 lo, Vector3 hi) const;

    // The record in a scene file: a level-10 block with the base size mode, then a level-9
    // block with the saved settings (saveFile); the same fields unframed, the grid mode cut to
    // its low three bits and without the base size mode (saveFilePlain). 0, or the first
    // negative code of a write (reported by the stream).
    int32_t saveFile(Qvc_FileStream& stream) const;
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    // Reads either form by the stream's version; a background image that cannot be read turns
    // the background image off. 0, or the first negative code of the stream (the fields read
    // before it keep their values). A damaged background record ends the reading with -12.
    int32_t loadFile(Qvc_FileStream& stream);

    // The Background, NavigationInfo, WorldInfo and Fog nodes of a VRML world.
    void vrmlFileOut(Qvc_VrmlStream& stream) const;
    // "#BACKCOLOR", "#BACKIMAGE" (with the picture copied into the image folder) and "#FOG" of
    // the text render file. The image folder is made when missing; when that fails nothing of
    // the picture is written and -13 is reported. 0, or the negative code of a failed write.
    int32_t raytraceFileOut(Qvc_RenderTextStream& stream, const char* imageFolder) const;
    // The BACKCOLOR, BACKIMAGE (by name) and FOG records of the binary render file.
    int32_t binaryFileOut(Qvc_RenderBinaryStream& stream) const;
    // The fog density the render files give: for mode 2 scaled by p1 over the far clip distance,
    // for mode 3 by the square root of p2 over it; unscaled when that distance is 0.
    float renderFogDensity() const;

    // The background picture's file name while it is shown, else "" (at most size-1 bytes).
    void getBackImageName(char* buffer, std::size_t size) const;

    int32_t drawEnabled = 0; // while 0, drawing and the clipping volumes do nothing
    int32_t shadingMode = 1;
    int32_t baseSizeMode = 0; // 1: the base size is rounded to the grid
    int32_t selectedParts = -1;
    int32_t selectedShape = -1;
    // Views 0 to 2: depth radius of the orthographic view; entry 3: the fixed clip distance.
    float viewNear[4] = {0.0f, 0.0f, 0.0f, 0.085f};
    float viewFar[4] = {0.0f, 0.0f, 0.0f, 42.5f};
    Vector3 centre = {0.0f, 0.0f, 0.0f};   // centre of the orthographic views
    int32_t windowWidth[4] = {0, 0, 0, 0}; // drawing areas in pixels
    int32_t windowHeight[4] = {0, 0, 0, 0};
    float unitLength = 2.0f;  // kept doubled
    int32_t clippingMode = 0; // 0 automatic near and far clip distances, 1 the fixed ones
    int32_t cameraMode = 0;   // 1: the orthographic views show the camera
    float panPitch = 0.0f;    // panning offsets of the perspective view
    float panHeading = 0.0f;
    float eyeHeight = 1.5f;   // metres
    float stepHeight = 0.45f; // metres
    int32_t collision = 1;
    int32_t walkMode = 1;
    float walkFallbackDistance = 1000.0f;
    int32_t backImageSwitch = 0; // 1: the background image is drawn in the perspective view
    Qvc_Bitmap backImage;
    int32_t dragMode = 0;
    uint32_t perspectiveBackColor = 0x00FF8080; // red 128, green 128, blue 255
    uint32_t orthoBackColor = 0xFFA0A0A0;
    float backZoomX = 1.0f;
    float backZoomY = 1.0f;
    int32_t gridMode = 7; // GRID_SNAP | GRID_SHOW | GRID_AUTO_INTERVAL | GRID_GUIDE (vendra.h)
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
    uint32_t gridColor = 0xFFB0B0B0;
    uint32_t axisColor = 0xFFFFFFFF;
    uint32_t orthoForeColor = 0xFFFFFFFF;
    int32_t forcedModulation = 0;
    int32_t drawFactor = 0;
    float wallThickness = -1.0f;
    float wallHeight = -1.0f;
    float floorThickness = -1.0f;

    // 1: x positions, 2: y positions, 3: a set drawing does not use.
    GuideList guides[3];
};

Qvc_DrawInfo& drawInfo();
