/*
 * Redraws the four drawing areas and paints the modeller's marks over the engine's frames. The
 * redraw entry points pass the area sizes to the engine, choose the views and call Qvb_DrawView,
 * which fetches a frame, adds labels, camera mark and overlays to the canvas and then presents it.
 * The camera marks can also be moved without a new frame: CameraMarkRecord remembers what was
 * XORed onto each plan canvas, so the same figure can be XORed again to remove it. The areas are
 * reached through one host pointer, and each painter must end before the next opens on the same
 * canvas.
 */
#include "redraw.h"

#include "gothicfont.h"

#include "mainstate.h"

#include "angles/angles.h"
#include "vendra.h"

#include <QAction>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

ViewAreaHost* theHost = nullptr;

QColor rgbColour(uint32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool visible(int view) {
    return theHost && theHost->isAreaVisible(view);
}

// Without a host this is the invalid size -1 x -1, not 0 x 0, which is why
// setClippingVolumesFromAreas clamps the values.
QSize sizeOf(int view) {
    return theHost ? theHost->areaSize(view) : QSize();
}

// While this bit of Shading is set, Qvb_RedrawViewGroup redraws every visible view even when asked
// for the perspective or the plan views alone.
bool drawsAllAlike() {
    return (Shading & 4) != 0;
}

// The label font of the areas: 9 points, not bold, a Japanese face where one is installed.
QFont labelFont() {
    return gothicFont(9);
}

// A painter on a view's canvas, without smoothing so that XOR marks come off exactly.
class CanvasPainter : public QPainter {
public:
    explicit CanvasPainter(QImage& canvas) : QPainter(&canvas) {
        setRenderHint(QPainter::Antialiasing, false);
        setRenderHint(QPainter::TextAntialiasing, false);
        setFont(labelFont());
    }
    void useXor() { setCompositionMode(QPainter::RasterOp_SourceXorDestination); }
    void useCopy() { setCompositionMode(QPainter::CompositionMode_SourceOver); }
    // Text with its top-left corner at (x, y), as the forms print.
    void print(float x, float y, const QString& text) {
        // drawText takes the baseline, so the ascent is added to turn the top edge y into it.
        drawText(QPointF(x, y + fontMetrics().ascent()), text);
    }
};

bool canvasReady(int view) {
    return theHost && theHost->hasCanvas(view);
}

// The camera mark of a plan view as its record says, combined by XOR.
void xorCameraMark(int view, const CameraMark& mark) {
    QImage& canvas = theHost->canvas(view);
    CanvasPainter painter(canvas);
    painter.useXor();
    painter.setPen(rgbColour(kCameraMarkRgb));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(mark.eyeX, mark.eyeY), 5.0, 5.0);
    // A mark without an arrow has all its points at 0, so tip and barbs share the same x and only
    // the circle is drawn.
    if (mark.tipX != mark.barb1X && mark.tipX != mark.barb2X) {
        painter.drawLine(QPointF(mark.tipX, mark.tipY), QPointF(mark.barb1X, mark.barb1Y));
        painter.drawLine(QPointF(mark.tipX, mark.tipY), QPointF(mark.barb2X, mark.barb2Y));
    }
}

// The right and bottom edges count as inside, as in cameraMarkOf. Without a host the size is
// negative and the result is false.
bool insideArea(int view, float x, float y) {
    const QSize size = sizeOf(view);
    return x >= 0 && y >= 0 && x <= size.width() && y <= size.height();
}

// Places the axis cross in the lower left corner, measured in the width w of an X and the font
// height h. With w 8, h 12 and height 300 the corner is at (4, 294), the upward arrow ends at y
// 276 just below its letter, which starts at 264, and the arrow across ends at x 24, where its
// letter begins. The tables are indexed by view, so view must be 0 to 2.
void drawPlanLabels(int view, CanvasPainter& painter, float w, float h, float height) {
    static const char* const names[3] = {"正面図", "側面図", "上面図"};
    static const char* const across[3] = {"X", "Y", "X"};
    static const char* const up[3] = {"Z", "Z", "Y"};
    painter.useCopy();
    painter.print(0, 2, QString::fromUtf8(names[view]));
    painter.print(0, height - 3 * h, QString::fromLatin1(up[view]));
    painter.print(3 * w, height - h, QString::fromLatin1(across[view]));
    const float x0 = w / 2, y0 = height - h / 2;
    painter.drawLine(QPointF(x0, y0), QPointF(x0, height - 2 * h));
    painter.drawLine(QPointF(x0, height - 2 * h), QPointF(x0 - 2, height - 2 * h + 5));
    painter.drawLine(QPointF(x0, height - 2 * h), QPointF(x0 + 2, height - 2 * h + 5));
    painter.drawLine(QPointF(x0, y0), QPointF(3 * w, y0));
    painter.drawLine(QPointF(3 * w, y0), QPointF(3 * w - 5, y0 - 2));
    painter.drawLine(QPointF(3 * w, y0), QPointF(3 * w - 5, y0 + 2));
}

void drawPerspectiveLabels(CanvasPainter& painter, float h, float height) {
    painter.useCopy();
    painter.print(0, 2, QStringLiteral("パース図"));
    // Qvb_DrawAxisArrow opens its own painter on this canvas, and an image can have only one
    // active painter, so this one has to end first. The caller must not paint with it afterwards.
    painter.end();
    const float ox = 2 * h, oy = height - 2 * h;
    float d[6] = {0, 0, 0, 0, 0, 0}; // right and up of X, Y and Z
    Qvi_GetAxisOnPersView(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5]);
    // d holds a pair for each axis, so axis 3 (Z) reads d[4] and d[5]. With plane 0 the order is
    // 3, 1, 2: Z is drawn first in black, then X and Y in red. A PerspectiveAxis outside 0 to 2 is
    // treated as 0.
    constexpr uint32_t black = 0x000000, red = 0xFF0000;
    // The axis across the plane of movement is black, the two in the plane red.
    static const int order[3][3] = {{3, 1, 2}, {2, 3, 1}, {1, 2, 3}};
    const int plane = PerspectiveAxis >= 0 && PerspectiveAxis <= 2 ? PerspectiveAxis : 0;
    for (int i = 0; i < 3; ++i) {
        const int axis = order[plane][i];
        Qvb_DrawAxisArrow(axis, ox, oy, d[(axis - 1) * 2], d[(axis - 1) * 2 + 1], h,
                          i == 0 ? black : red);
    }
}

// Called only after Qvb_DrawView has found the canvas ready, since theHost is used unchecked here.
void drawMeasureLine(int view) {
    CanvasPainter painter(theHost->canvas(view));
    painter.useXor();
    painter.setPen(Qt::white);
    painter.drawLine(QPointF(measureEndX - 10, measureEndY - 10),
                     QPointF(measureFirstX - 10, measureFirstY - 10));
}

} // namespace

// The pointer is kept but not owned: nothing here deletes it, so it must be set to null or
// replaced before the host goes away. With null the areas count as hidden and Qvb_DrawView returns
// 0.
void setViewAreaHost(ViewAreaHost* host) {
    theHost = host;
}

ViewAreaHost* viewAreaHost() {
    return theHost;
}

// The hooks start out empty, and calling an empty std::function throws, so each one is tested
// before use.
OverlayHooks& overlayHooks() {
    static OverlayHooks hooks;
    return hooks;
}

// ---- Redraw entry points ------------------------------------------------------------------

void setClippingVolumesFromAreas() {
    int32_t sizes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int v = 0; v < 4; ++v) {
        const QSize size = sizeOf(v);
        sizes[v * 2] = std::max(0, size.width());
        sizes[v * 2 + 1] = std::max(0, size.height());
    }
    Qvi_SetClippingVolume(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5], sizes[6],
                          sizes[7]);
}

int32_t Qvb_RedrawView(int view) {
    setClippingVolumesFromAreas();
    // A marked redraw leaves this flag at 1, so the unmarked entry points have to reset it;
    // otherwise Qvb_DrawView would skip views whose mark is 0.
    MarkedRedrawOnly = 0;
    if (view >= 0 && view <= 3 && visible(view))
        return Qvb_DrawView(view);
    return 0;
}

void Qvb_RedrawOrthoViews() {
    setClippingVolumesFromAreas();
    MarkedRedrawOnly = 0;
    // Relies on the layout rule stated at drawVisibleViews: the top view is drawn along with the
    // side view when the front view is visible too.
    if (visible(0)) {
        Qvb_DrawView(0);
        if (visible(1)) {
            Qvb_DrawView(1);
            Qvb_DrawView(2);
        }
    } else if (visible(1)) {
        Qvb_DrawView(1);
    } else {
        Qvb_DrawView(2);
    }
}

namespace {

// The layouts show either all three plan views or at most one.
void drawVisibleViews() {
    if (visible(3)) {
        Qvb_DrawView(3);
        if (visible(0)) {
            Qvb_DrawView(0);
            Qvb_DrawView(1);
            Qvb_DrawView(2);
        } else if (visible(2)) {
            Qvb_DrawView(2);
        }
    } else if (visible(0)) {
        Qvb_DrawView(0);
    } else if (visible(1)) {
        Qvb_DrawView(1);
    } else {
        Qvb_DrawView(2);
    }
}

} // namespace

void Qvb_RedrawViews() {
    setClippingVolumesFromAreas();
    MarkedRedrawOnly = 0;
    drawVisibleViews();
}

void Qvb_RedrawViewsMarked() {
    // Qvb_DrawView clears a view's mark once it has drawn it. While the flag stays at 1, a direct
    // call for that view then returns 0 until its mark is set again.
    MarkedRedrawOnly = 1;
    for (int16_t& mark : ViewRedrawMark)
        mark = 1;
    setClippingVolumesFromAreas();
    drawVisibleViews();
}

// Redraws a group at once or in two steps. In state 1 only DeferredRedrawView is drawn, whatever
// the group; in the following state the other views of the group are drawn and the state returns
// to 0. The step from 1 to the next state is not made here, so the caller's side has to make it.
void Qvb_RedrawViewGroup(int group) {
    MarkedRedrawOnly = 0;
    const bool cameraDrag = ViewDragMode.zoom == 0 && ViewDragMode.orthogonal == 2;
    // Walking and dragging the camera in a plan view skip the two steps and redraw at once; the
    // deferred state is then left as it is.
    if (DeferredRedrawState == 0 || isWalkingMode(InteractionMode) || cameraDrag) {
        if (group == 5)
            Qvb_RedrawViews();
        else if (group == 3)
            drawsAllAlike() ? Qvb_RedrawViews() : (void)Qvb_RedrawView(3);
        else if (group == 4)
            Qvb_RedrawOrthoViews();
        else
            drawsAllAlike() ? Qvb_RedrawViews() : Qvb_RedrawOrthoViews();
        return;
    }
    if (DeferredRedrawState == 1) {
        Qvb_RedrawView(DeferredRedrawView);
        return;
    }
    // Hidden views need no test in this loop, because Qvb_RedrawView skips them.
    for (int view = 0; view < 4; ++view) {
        if (view == DeferredRedrawView)
            continue;
        bool draw;
        if (drawsAllAlike() || group == 5)
            draw = true;
        else if (group == 3)
            draw = view == 3;
        else
            draw = view <= 2;
        if (draw)
            Qvb_RedrawView(view);
    }
    DeferredRedrawState = 0;
}

// ---- One view and its overlays ------------------------------------------------------------

int32_t Qvb_DrawView(int view) {
    if (!theHost || view < 0 || view > 3 || theHost->isWindowMinimized())
        return 0;
    const QPoint position = theHost->windowPosition();
    // A move of the main window flags all four areas, but each is reshown only when its own turn
    // to be drawn comes. A hidden area therefore keeps its flag until it is next drawn.
    if (position != LastWindowPosition) {
        for (int16_t& flag : ViewReshowFlag)
            flag = 1;
        LastWindowPosition = position;
    }
    if (ViewReshowFlag[view]) {
        theHost->reshowArea(view);
        ViewReshowFlag[view] = 0;
    }
    // Tested after the reshow, so an unmarked view still has its surface brought to the moved
    // window even though no frame is drawn.
    if (MarkedRedrawOnly && !ViewRedrawMark[view])
        return 0;

    const int32_t drawn = theHost->drawEngineFrame(view);
    if (view < 3)
        CameraMarkRecord[view].drawn = false; // a new frame carries no mark yet
    if (!canvasReady(view)) {
        ViewRedrawMark[view] = 0;
        return drawn;
    }
    // Also draws the camera mark and records it, so the record must have been cleared above.
    // Nothing is presented yet: frame, labels and overlays reach the screen together at the end.
    Qvb_DrawViewLabels(view);
    ViewRedrawMark[view] = 0;

    if (view <= 2) {
        // The hooks share this painter, so a pen or mode set by the route hook is still in force
        // in the base plane hook. The block ends the painter before the measuring line opens
        // another one.
        CanvasPainter painter(theHost->canvas(view));
        const OverlayHooks& hooks = overlayHooks();
        if (!ScheduleEditorOpen) {
            if ((RouteOverlay == 1 || RouteOverlay == 2 || RouteOverlay == 4) && hooks.drawRoute)
                hooks.drawRoute(RouteOverlay, view, painter);
        } else if (hooks.drawScheduleRoute) {
            hooks.drawScheduleRoute(view, painter);
        }
        if (hooks.drawBasePlaneMarks)
            hooks.drawBasePlaneMarks(view, painter);
    }
    // The new frame has wiped the line between the two measuring points, so it is put back, only
    // in the view that was clicked.
    if (InteractionMode == UiMode::Measuring && measureClickCount == 1 && view == measureClickPane)
        drawMeasureLine(view);
    // The cross is drawn by XOR on the perspective area only; drawing it for every view would
    // draw it four times and remove it again.
    // Only a cross that shows takes the canvas: an untouched engine frame is on the screen
    // already.
    if (view == 3 && overlayHooks().drawTargetCross &&
        (!overlayHooks().showsTargetCross || overlayHooks().showsTargetCross())) {
        CanvasPainter painter(theHost->canvas(view));
        overlayHooks().drawTargetCross(painter);
    }
    theHost->presentCanvas(view);
    return drawn;
}

void Qvb_DrawViewLabels(int view) {
    if (!canvasReady(view))
        return;
    // Comes before the tests below, so the mark appears even when the axes are switched off, and
    // before the painter is made, because it opens its own on the same canvas.
    Qvb_DrawCameraMark(view);
    if (isWalkingMode(InteractionMode) || Qvi_GetDragMode() != 0 || AxisDisplay != 1)
        return;
    CanvasPainter painter(theHost->canvas(view));
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font());
    const float w = float(metrics.horizontalAdvance(QStringLiteral("X")));
    const float h = float(metrics.height());
    const float height = float(sizeOf(view).height());
    if (view == 3)
        drawPerspectiveLabels(painter, h, height);
    else
        drawPlanLabels(view, painter, w, h, height);
}

// The letter's x is computed from length alone, which fits an origin at 2 * length as
// drawPerspectiveLabels passes it. With length 12 and the axis pointing right, the line runs from
// x 24 to 36 and the letter starts at 21 + 18 = 39. Directions count upwards, so they are
// subtracted from the window's y. An axis outside 1 to 3 gets a line without a letter.
void Qvb_DrawAxisArrow(int axis, float originX, float originY, float directionX, float directionY,
                       float length, uint32_t rgb) {
    if (!canvasReady(3))
        return;
    CanvasPainter painter(theHost->canvas(3));
    painter.useCopy();
    painter.setPen(rgbColour(rgb));
    painter.drawLine(QPointF(originX, originY),
                     QPointF(originX + directionX * length, originY - directionY * length));
    static const char* const letters[3] = {"X", "Y", "Z"};
    if (axis >= 1 && axis <= 3)
        painter.print(1.75f * length + 1.5f * directionX * length,
                      originY - length / 2 - 1.5f * directionY * length,
                      QString::fromLatin1(letters[axis - 1]));
}

CameraMark cameraMarkOf(int view, int width, int height, float eyeX, float eyeY, float eyeZ,
                        float centreX, float centreY, float centreZ, float sceneWidth,
                        float sceneHeight, float elevation, float azimuth, bool* inside) {
    CameraMark mark;
    const float across = view == 1 ? eyeY - centreY : eyeX - centreX;
    const float up = view == 2 ? eyeY - centreY : eyeZ - centreZ;
    const float W = float(width), H = float(height);
    // The view's centre falls in the middle of the area. With W 400, a scene width of 20 and the
    // eye 5 to the right, x = 400 * (0.5 + 0.25) = 300. The y term is subtracted because window
    // rows grow downwards; a scene size of 0 puts the eye in the middle instead of dividing by it.
    const float x = sceneWidth != 0 ? W * (0.5f + across / sceneWidth) : W * 0.5f;
    const float y = sceneHeight != 0 ? H * (0.5f - up / sceneHeight) : H * 0.5f;
    mark.eyeX = x;
    mark.eyeY = y;
    // The finite test is needed because comparisons with NaN are false, so the range test alone
    // would let such a point through as inside.
    const bool in = std::isfinite(x) && std::isfinite(y) && !(x < 0 || x > W || y < 0 || y > H);
    if (inside)
        *inside = in;
    if (!in)
        return mark;
    // Folds 0 to 360 degrees into -180 to 180 for the symmetric tests below: 270 becomes -90.
    float a = azimuth;
    if (a > 180)
        a -= 360;
    const float e = elevation;
    double phi = 0;
    double sx = 0; // -1 offsets subtracted across, +1 added, 0 no arrow
    if (view == 2) {
        // The limits are exclusive: at an elevation of exactly 75 or -75 the top view shows the
        // circle alone. The other two views likewise leave sx at 0 for azimuths between their two
        // ranges.
        if (e > -75 && e < 75) {
            phi = a;
            sx = -1;
        }
    } else if (view == 0) {
        phi = e;
        if (std::fabs(a) < 75)
            sx = -1;
        else if (std::fabs(a) > 105)
            sx = 1;
    } else {
        phi = e;
        if (a > 15 && a < 165)
            sx = -1;
        else if (a > -165 && a < -15)
            sx = 1;
    }
    if (sx == 0)
        return mark;
    auto point = [&](double distance, double angle, float& px, float& py) {
        px = float(x + sx * distance * std::cos(angle * qvangle::kRadiansPerDegree));
        py = float(y + distance * std::sin(angle * qvangle::kRadiansPerDegree));
    };
    // The barbs lie 5 pixels from the eye, on the circle that xorCameraMark draws, and the tip 10
    // pixels out. In the top view with azimuth 0 the tip is at (x - 10, y) and the barbs at about
    // (x - 3.5, y - 3.5) and (x - 3.5, y + 3.5), so the two lines form a point on the circle's
    // left.
    point(10, phi, mark.tipX, mark.tipY);
    point(5, phi - 45, mark.barb1X, mark.barb1Y);
    point(5, phi + 45, mark.barb2X, mark.barb2Y);
    return mark;
}

namespace {

// The mark of the current camera in a plan view as it would be drawn now.
CameraMark currentCameraMark(int view, bool& inside) {
    Vector3 eye{}, direction{}, target{}, centre{};
    float fov = 0, bank = 0, distance = 0, elevation = 0, azimuth = 0;
    Qvi_GetView(0, 0, &eye, &direction, &fov, &bank, &distance, nullptr);
    Qvi_GetTheCenter(&centre);
    float sw = 0, sh = 0;
    Qvi_GetVirtualWindowSize(view, &sw, &sh);
    Qvi_GetView2(0, 0, &elevation, &azimuth, &target, &fov, &bank, &distance, nullptr);
    const QSize size = sizeOf(view);
    return cameraMarkOf(view, size.width(), size.height(), eye.x, eye.y, eye.z, centre.x, centre.y,
                        centre.z, sw, sh, elevation, azimuth, &inside);
}

// True when the two marks cover the same pixels.
bool samePixels(const CameraMark& a, const CameraMark& b) {
    const float first[8] = {a.eyeX, a.eyeY, a.tipX, a.tipY, a.barb1X, a.barb1Y, a.barb2X, a.barb2Y};
    const float second[8] = {b.eyeX,   b.eyeY,   b.tipX,   b.tipY,
                             b.barb1X, b.barb1Y, b.barb2X, b.barb2Y};
    for (int i = 0; i < 8; ++i)
        if (std::lround(first[i]) != std::lround(second[i]))
            return false;
    return true;
}

} // namespace

// Combines the mark without looking at the record, so the canvas must carry none: either the frame
// is new or Qvb_EraseCameraMarks has run. A second call in a row would remove the mark while the
// record still says it is drawn.
void Qvb_DrawCameraMark(int view) {
    if (view < 0 || view > 2 || InteractionMode == UiMode::ViewpointDialog || !canvasReady(view))
        return;
    bool inside = false;
    CameraMark mark = currentCameraMark(view, inside);
    if (inside)
        xorCameraMark(view, mark);
    mark.drawn = inside;
    CameraMarkRecord[view] = mark;
}

// Works with the recorded coordinates, not the current camera, since only those match the pixels
// on the canvas. It does not present the canvas; Qvb_RedrawCameraMarks does that after drawing the
// new marks.
void Qvb_EraseCameraMarks() {
    for (int view = 0; view < 3; ++view) {
        CameraMark& mark = CameraMarkRecord[view];
        if (!mark.drawn || !canvasReady(view) || !insideArea(view, mark.eyeX, mark.eyeY))
            continue;
        xorCameraMark(view, mark);
        mark.drawn = false;
    }
}

void Qvb_RedrawCameraMarks() {
    Qvb_EraseCameraMarks();
    for (int view = 0; view < 3; ++view) {
        Qvb_DrawCameraMark(view);
        if (canvasReady(view) && visible(view))
            theHost->presentCanvas(view);
    }
}

void Qvb_UpdateCameraMarks() {
    for (int view = 0; view < 3; ++view) {
        if (!canvasReady(view))
            continue;
        CameraMark& shown = CameraMarkRecord[view];
        const bool wasShown = shown.drawn && insideArea(view, shown.eyeX, shown.eyeY);
        bool inside = false;
        // In the viewpoint dialog inside stays false, so a mark still on the canvas is taken off
        // and no new one is drawn.
        CameraMark next = InteractionMode == UiMode::ViewpointDialog
                              ? CameraMark{}
                              : currentCameraMark(view, inside);
        // A camera that moved less than a pixel in this view leaves its mark and its screen.
        if (wasShown == inside && (!inside || samePixels(shown, next)))
            continue;
        if (wasShown)
            xorCameraMark(view, shown);
        if (inside)
            xorCameraMark(view, next);
        next.drawn = inside;
        shown = next;
        if (visible(view))
            theHost->presentCanvas(view);
    }
}

// ---- View helpers -------------------------------------------------------------------------

bool Qvb_IsViewShown(int view) {
    const QSize size = sizeOf(view);
    return visible(view) && size.width() != 0 && size.height() != 0;
}

// Chooses cursor file names from the drag modes, zoom first. Modes without a cursor of their own
// leave the previous name in place. The perspective modes count from 1, so mode 4 takes index 3,
// Move.ico.
void Qvb_SetDragCursors() {
    static const char* const persCursors[8] = {"HorzV.ico", "VertV.ico",  "Rotate.ico",
                                               "Move.ico",  "Look.ico",   "Zoom.ico",
                                               "Bank.ico",  "Rotate3.ico"};
    const ViewDragModes& mode = ViewDragMode;
    if (mode.zoom == 1 || mode.zoom == 2) {
        const QString name =
            mode.zoom == 1 ? QStringLiteral("Zoomin.ico") : QStringLiteral("Zoomout.ico");
        OrthoDragCursor = ImageFolder + name;
        PersDragCursor = ImageFolder + name;
    } else if (mode.zoom == 0) {
        if (mode.orthogonal == 1)
            OrthoDragCursor = ImageFolder + QStringLiteral("scroll.ico");
        else if (mode.orthogonal == 2)
            OrthoDragCursor = ImageFolder + QStringLiteral("camerdrg.ico");
        if (mode.perspective >= 1 && mode.perspective <= 8)
            PersDragCursor = ImageFolder + QString::fromLatin1(persCursors[mode.perspective - 1]);
    }
    LoadedCursorCode = QStringLiteral("-1");
}

// Entries 0 to 10 are all unchecked first, so at most one ends up checked, and none for a shape
// type that has no entry. Entry 11 is only enabled or disabled. Entries the host does not have are
// skipped.
void Qvb_CheckCreateMenu(int shapeType) {
    if (!theHost)
        return;
    for (int i = 0; i <= 10; ++i)
        if (QAction* entry = theHost->createMenuEntry(i))
            entry->setChecked(false);
    if (QAction* plugins = theHost->createMenuEntry(11))
        plugins->setEnabled(PluginMenuShow != 0);
    int entry = -1;
    switch (shapeType) {
    case kFloorCeilingShape:
        entry = 0;
        break;
    case SHAPE_WALL:
        entry = 1;
        break;
    case SHAPE_ROOF:
        entry = 2;
        break;
    case SHAPE_SPHERE:
        entry = 3;
        break;
    case SHAPE_CUBE:
        entry = 4;
        break;
    case SHAPE_CYLINDER:
        entry = 5;
        break;
    case SHAPE_POLE:
        entry = 6;
        break;
    case SHAPE_RING:
        entry = 7;
        break;
    case SHAPE_REVOLVE:
        entry = 8;
        break;
    case SHAPE_PULL:
        entry = 9;
        break;
    case SHAPE_SWEEP:
        entry = 10;
        break;
    default:
        break;
    }
    if (entry >= 0)
        if (QAction* action = theHost->createMenuEntry(entry))
            action->setChecked(true);
}

void Qvb_ApplyPartHandles(int32_t parts) {
    int32_t move = 7, rotate = 7, size = 7;
    // A negative result leaves the engine's handle switches as they were.
    if (Qvi_GetPartsHandleControlSW(parts, &move, &rotate, &size) < 0)
        return;
    // With size dragging off the size handles are switched to 0 and a positive rotate value
    // becomes 4, while a rotate of 0 stays 0.
    if (SizeDragEnabled == 0) {
        if (rotate > 0)
            rotate = 4;
        size = 0;
    }
    Qvi_SetHandleControlSW(move, rotate, size);
}

void Qvb_XorOnCanvas(int view, const std::function<void(QPainter& painter)>& draw) {
    if (view < 0 || view > 3 || !canvasReady(view))
        return;
    {
        // The inner block ends the painter before the canvas is presented. The callback must use
        // the painter it is given and not open another on this canvas.
        CanvasPainter painter(theHost->canvas(view));
        painter.useXor();
        draw(painter);
    }
    theHost->presentCanvas(view);
}
