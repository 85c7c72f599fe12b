// Redrawing the four drawing areas and the modeller's overlays on the engine's frames: which
// views are drawn after a change and in which order, the marked and the deferred redraw, the
// view names and axis arrows, the camera mark of the plan views, and a few view helpers.
//
// Views (drawing areas): 0 front (X across, Z up), 1 side (Y across, Z up), 2 top (X across,
// Y up), 3 perspective; groups 3 perspective, 4 plan views, 5 all.
//
// Overlays are painted into the area's canvas, a copy of the engine's last frame, which is then
// put on the screen. Marks that the plan views draw in the inverting mode (the camera mark) are
// combined with the canvas by XOR, so drawing one twice removes it without a new engine frame.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QPainter;

// The drawing areas as the redraws see them; the main window provides them.
class ViewAreaHost {
public:
    virtual ~ViewAreaHost() = default;
    virtual bool isWindowMinimized() const = 0;
    // Left and top of the main window.
    virtual QPoint windowPosition() const = 0;
    virtual bool isAreaVisible(int view) const = 0;
    // Scale width and height of the area, in pixels.
    virtual QSize areaSize(int view) const = 0;
    // Hides the area and shows it again, so that its drawing surface follows a moved window.
    virtual void reshowArea(int view) = 0;
    // The engine draws the view; afterwards canvas(view) holds that frame at the area's size.
    virtual int32_t drawEngineFrame(int view) = 0;
    // True when canvas(view) would give a frame, without making it.
    virtual bool hasCanvas(int view) const = 0;
    // The frame to paint on or read; the host may make it only when asked for.
    virtual QImage& canvas(int view) = 0;
    // Puts the canvas on the screen.
    virtual void presentCanvas(int view) = 0;
    // True once the window system has put the area's drawing surface on the screen: before, the
    // engine cannot draw it and the canvas is blank.
    virtual bool isAreaExposed(int view) const {
        (void)view;
        return true;
    }
    // The shape-creation menu entry ModelCreate(index), 0 to 11; null when there is none.
    virtual QAction* createMenuEntry(int index) {
        (void)index;
        return nullptr;
    }
};

void setViewAreaHost(ViewAreaHost* host);
ViewAreaHost* viewAreaHost();

// ---- State of the redraws ---------------------------------------------------------------
inline int16_t MarkedRedrawOnly = 0;
inline int16_t ViewRedrawMark[4] = {0, 0, 0, 0};
inline int16_t DeferredRedrawState = 0; // 0 idle, 1 pending, 2 running
inline int16_t DeferredRedrawView = 0;
inline QPoint LastWindowPosition;
inline int16_t ViewReshowFlag[4] = {0, 0, 0, 0};
// Route of the plan views: 0 none, 1 sweep path, 2 walk of the playback panel, 4 walk of the
// removal dialog; while the schedule editor is open on a walk it holds 3 more and only the
// editor's route is drawn.
inline int16_t RouteOverlay = 0;
inline bool ScheduleEditorOpen = false;
inline int16_t AxisDisplay = 1;
inline QString OrthoDragCursor;
inline QString PersDragCursor;

// Window coordinates of the camera mark last drawn in a plan view: the eye point, the arrow
// tip and the two barb ends (all 0 without an arrow). drawn tells whether the mark is on the
// area's canvas now, so that erasing never paints a mark that is not there.
struct CameraMark {
    float eyeX = 0, eyeY = 0;
    float tipX = 0, tipY = 0;
    float barb1X = 0, barb1Y = 0;
    float barb2X = 0, barb2Y = 0;
    bool drawn = false;
};
inline CameraMark CameraMarkRecord[3];

// The colour of the camera mark, its arrow and the path curves.
inline constexpr uint32_t kCameraMarkRgb = 0xA0A050; // RGB (160, 160, 80)

// The modeller's overlays of later areas (the routes of the path dialogs and of the schedule
// editor, the reference-plane marks, the joystick target cross); each paints on the view's
// canvas and may be left empty.
struct OverlayHooks {
    std::function<void(int routeOverlay, int view, QPainter& painter)> drawRoute;
    std::function<void(int view, QPainter& painter)> drawScheduleRoute;
    std::function<void(int view, QPainter& painter)> drawBasePlaneMarks;
    std::function<void(QPainter& painter)> drawTargetCross;
    // Whether drawTargetCross would draw anything; without it the cross is always drawn.
    std::function<bool()> showsTargetCross;
};
OverlayHooks& overlayHooks();

// ---- Redraw entry points ------------------------------------------------------------------
// The engine's result for the view (in the perspective view the number of parts whose action
// still moves), 0 when the view was not drawn.
int32_t Qvb_RedrawView(int view);
void Qvb_RedrawOrthoViews();
void Qvb_RedrawViews();
void Qvb_RedrawViewsMarked();
void Qvb_RedrawViewGroup(int group);

// ---- One view and its overlays ------------------------------------------------------------
int32_t Qvb_DrawView(int view);
void Qvb_DrawViewLabels(int view);
void Qvb_DrawAxisArrow(int axis, float originX, float originY, float directionX, float directionY,
                       float length, uint32_t rgb);
void Qvb_DrawCameraMark(int view);
void Qvb_EraseCameraMarks();
void Qvb_RedrawCameraMarks();
// The camera marks moved to the current camera: only a plan view whose mark changes by a pixel
// or more is drawn on and put on the screen again (the walk's ticks move the camera a little).
void Qvb_UpdateCameraMarks();

// The camera mark of a plan view of W x H pixels for the eye, the centre of the plan views, the
// view's scene size and the camera's elevation and azimuth (degrees). inside is false when the
// eye lies outside the area (nothing is drawn then); the arrow points are 0 where no arrow is.
CameraMark cameraMarkOf(int view, int width, int height, float eyeX, float eyeY, float eyeZ,
                        float centreX, float centreY, float centreZ, float sceneWidth,
                        float sceneHeight, float elevation, float azimuth, bool* inside);

// ---- View helpers -------------------------------------------------------------------------
bool Qvb_IsViewShown(int view);
void Qvb_SetDragCursors();
void Qvb_CheckCreateMenu(int shapeType);
void Qvb_ApplyPartHandles(int32_t parts);

// The four areas' sizes to the engine's clipping volumes (front, side, top, perspective).
void setClippingVolumesFromAreas();

// Draws a figure on a view's canvas combined by XOR (white pens stay white on the black of
// the painter's XOR), then puts the canvas on the screen: drawing it twice removes it.
void Qvb_XorOnCanvas(int view, const std::function<void(QPainter& painter)>& draw);
