// The redraws through a stand-in for the main window's drawing areas: which views are drawn in
// which order per layout, the marked and the deferred redraw, the labels and the camera mark
// painted on the canvas (the mark removed again by drawing it twice), and the view helpers.
#include "modellertest.h"

#include "common/mainstate.h"
#include "common/redraw.h"

#include <QAction>
#include <array>
#include <gtest/gtest.h>
#include <vector>

using namespace modellertest;

namespace {

class FakeAreas : public ViewAreaHost {
public:
    FakeAreas() {
        app();
        for (int v = 0; v < 4; ++v)
            sizes[v] = QSize(200, 150);
        for (int i = 0; i < 12; ++i) {
            entries[i] = new QAction(QStringLiteral("entry"), nullptr);
            entries[i]->setCheckable(true);
        }
    }
    ~FakeAreas() override {
        for (QAction* entry : entries)
            delete entry;
    }
    bool isWindowMinimized() const override { return minimized; }
    QPoint windowPosition() const override { return position; }
    bool isAreaVisible(int view) const override { return visible[view]; }
    QSize areaSize(int view) const override { return sizes[view]; }
    void reshowArea(int view) override { reshown.push_back(view); }
    int32_t drawEngineFrame(int view) override {
        drawn.push_back(view);
        canvases[view] = QImage(sizes[view], QImage::Format_RGB32);
        canvases[view].fill(Qt::white);
        return 0;
    }
    bool hasCanvas(int view) const override { return !canvases[view].isNull(); }
    QImage& canvas(int view) override { return canvases[view]; }
    void presentCanvas(int view) override { presented.push_back(view); }
    QAction* createMenuEntry(int index) override { return entries[index]; }

    void show(std::initializer_list<int> views) {
        visible = {false, false, false, false};
        for (int v : views)
            visible[v] = true;
    }

    bool minimized = false;
    QPoint position;
    std::array<bool, 4> visible{true, true, true, true};
    std::array<QSize, 4> sizes;
    std::array<QImage, 4> canvases;
    std::array<QAction*, 12> entries{};
    std::vector<int> drawn, reshown, presented;
};

class RedrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // A main window made by an earlier test leaves its overlays installed (its target
        // cross shown only in a joystick mode): these tests install their own, and give the
        // found ones back.
        foundHooks_ = overlayHooks();
        overlayHooks() = OverlayHooks{};
        ASSERT_EQ(Qvi_Initialize(), 0);
        setViewAreaHost(&areas);
        MarkedRedrawOnly = 0;
        for (int v = 0; v < 4; ++v) {
            ViewRedrawMark[v] = 0;
            ViewReshowFlag[v] = 0;
        }
        DeferredRedrawState = 0;
        DeferredRedrawView = 0;
        LastWindowPosition = QPoint();
        InteractionMode = UiMode::Viewing;
        Shading = 3;
        ViewDragMode = ViewDragModes{0, 1, 8};
        AxisDisplay = 1;
        RouteOverlay = 0;
        ScheduleEditorOpen = false;
        for (CameraMark& mark : CameraMarkRecord)
            mark = CameraMark{};
    }
    void TearDown() override {
        setViewAreaHost(nullptr);
        overlayHooks() = foundHooks_;
        Qvi_Terminate();
    }

    std::vector<int> drawnBy(const std::function<void()>& redraw) {
        areas.drawn.clear();
        redraw();
        return areas.drawn;
    }

    FakeAreas areas;

private:
    OverlayHooks foundHooks_;
};

using Views = std::vector<int>;

// Pixels of the canvas that are not white.
int markedPixels(const QImage& image, QRect within = QRect()) {
    if (within.isNull())
        within = image.rect();
    int count = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++count;
    return count;
}

} // namespace

TEST_F(RedrawTest, AllViewsAreDrawnPerspectiveFirstInEveryLayout) {
    struct Case {
        std::initializer_list<int> shown;
        Views order;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {3, 0, 1, 2}}, // four views
        {{2, 3}, {3, 2}},             // top and perspective
        {{3}, {3}},                   // perspective alone
        {{0}, {0}},
        {{1}, {1}},
        {{2}, {2}},
    };
    for (const Case& c : cases) {
        areas.show(c.shown);
        EXPECT_EQ(drawnBy(Qvb_RedrawViews), c.order);
        EXPECT_EQ(drawnBy(Qvb_RedrawViewsMarked), c.order);
    }
}

TEST_F(RedrawTest, PlanViewsAndSingleViewsDrawOnlyWhatIsShown) {
    areas.show({0, 1, 2, 3});
    EXPECT_EQ(drawnBy(Qvb_RedrawOrthoViews), (Views{0, 1, 2}));
    areas.show({2, 3});
    EXPECT_EQ(drawnBy(Qvb_RedrawOrthoViews), (Views{2}));
    areas.show({1});
    EXPECT_EQ(drawnBy(Qvb_RedrawOrthoViews), (Views{1}));
    // The front view alone with its area 0; the layout that shares area 0's place with area 2
    // (two views) hides area 0.
    areas.show({0});
    EXPECT_EQ(drawnBy(Qvb_RedrawOrthoViews), (Views{0}));
    areas.show({1});
    EXPECT_EQ(drawnBy([] { Qvb_RedrawView(0); }), Views{});
    EXPECT_EQ(drawnBy([] { Qvb_RedrawView(1); }), Views{1});
    EXPECT_EQ(drawnBy([] { Qvb_RedrawView(7); }), Views{});
}

TEST_F(RedrawTest, MinimisedWindowDrawsNothingAndKeepsTheMarks) {
    Qvb_RedrawViewsMarked();
    ViewRedrawMark[2] = 1;
    areas.minimized = true;
    EXPECT_EQ(drawnBy(Qvb_RedrawViewsMarked), Views{});
    EXPECT_EQ(drawnBy(Qvb_RedrawViews), Views{});
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(ViewRedrawMark[v], 1) << v;
}

TEST_F(RedrawTest, MarkedRedrawDrawsAViewOnceUntilAnotherEntryPointRuns) {
    Qvb_RedrawViewsMarked();
    EXPECT_EQ(MarkedRedrawOnly, 1);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(ViewRedrawMark[v], 0) << v;
    // A paint of an area just drawn does not draw it again.
    EXPECT_EQ(drawnBy([] { Qvb_DrawView(2); }), Views{});
    ViewRedrawMark[2] = 1;
    EXPECT_EQ(drawnBy([] { Qvb_DrawView(2); }), Views{2});
    EXPECT_EQ(drawnBy([] { Qvb_RedrawView(1); }), Views{1});
    EXPECT_EQ(MarkedRedrawOnly, 0);
    EXPECT_EQ(drawnBy([] { Qvb_DrawView(2); }), Views{2});
}

TEST_F(RedrawTest, MovedWindowReshowsEachAreaBeforeItIsDrawn) {
    areas.position = QPoint(40, 30);
    Qvb_RedrawView(3);
    EXPECT_EQ(areas.reshown, Views{3});
    EXPECT_EQ(LastWindowPosition, QPoint(40, 30));
    Qvb_RedrawViews();
    EXPECT_EQ(areas.reshown, (Views{3, 0, 1, 2}));
    Qvb_RedrawViews();
    EXPECT_EQ(areas.reshown.size(), 4u);
}

TEST_F(RedrawTest, ViewGroupsWithoutADeferredRedraw) {
    struct Case {
        int group;
        int32_t shading;
        Views order;
    };
    const Case cases[] = {
        {5, 3, {3, 0, 1, 2}}, {3, 3, {3}},          {3, 7, {3, 0, 1, 2}},
        {4, 3, {0, 1, 2}},    {4, 7, {0, 1, 2}}, // the plan views only, even with bit 4
        {0, 3, {0, 1, 2}},    {1, 7, {3, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        Shading = c.shading;
        EXPECT_EQ(drawnBy([&] { Qvb_RedrawViewGroup(c.group); }), c.order)
            << c.group << " " << c.shading;
    }
}

TEST_F(RedrawTest, DuringADragOnlyTheDraggedViewIsDrawn) {
    DeferredRedrawState = 1;
    DeferredRedrawView = 1;
    EXPECT_EQ(drawnBy([] { Qvb_RedrawViewGroup(5); }), Views{1});
    EXPECT_EQ(DeferredRedrawState, 1);
    // Walking, playback, recording and the camera drag draw at once.
    for (int16_t mode : {UiMode::Walking, UiMode::Playback, UiMode::Recording}) {
        InteractionMode = mode;
        EXPECT_EQ(drawnBy([] { Qvb_RedrawViewGroup(5); }), (Views{3, 0, 1, 2})) << mode;
    }
    InteractionMode = UiMode::Viewing;
    ViewDragMode.orthogonal = 2;
    EXPECT_EQ(drawnBy([] { Qvb_RedrawViewGroup(4); }), (Views{0, 1, 2}));
}

TEST_F(RedrawTest, TimerRedrawAfterADragDrawsTheOtherViews) {
    struct Case {
        int view;
        int32_t shading;
        Views order;
    };
    const Case cases[] = {
        {1, 3, {0, 2}}, {1, 7, {0, 2, 3}}, {3, 3, {}}, {3, 7, {0, 1, 2}}, {0, 3, {1, 2}},
    };
    for (const Case& c : cases) {
        Shading = c.shading;
        DeferredRedrawState = 2;
        DeferredRedrawView = int16_t(c.view);
        EXPECT_EQ(drawnBy([&] { Qvb_RedrawViewGroup(c.view); }), c.order) << c.view;
        EXPECT_EQ(DeferredRedrawState, 0);
    }
    // Group 5 draws every other view.
    DeferredRedrawState = 2;
    DeferredRedrawView = 2;
    Shading = 3;
    EXPECT_EQ(drawnBy([] { Qvb_RedrawViewGroup(5); }), (Views{0, 1, 3}));
}

TEST(CameraMarkGeometry, InsideOutsideAndTheArrowByView) {
    bool inside = false;
    // On the right border: drawn.
    CameraMark mark = cameraMarkOf(2, 200, 100, 5, 0, 0, 0, 0, 0, 10, 10, 0, 0, &inside);
    EXPECT_TRUE(inside);
    EXPECT_FLOAT_EQ(mark.eyeX, 200);
    EXPECT_FLOAT_EQ(mark.eyeY, 50);
    // Beyond it: nothing, no arrow.
    mark = cameraMarkOf(2, 200, 100, 5.5f, 0, 0, 0, 0, 0, 10, 10, 0, 0, &inside);
    EXPECT_FALSE(inside);
    EXPECT_EQ(mark.tipX, 0);
    EXPECT_EQ(mark.barb1X, 0);
    // Top view, azimuth 0 (the eye east of the target, looking west): the tip lies left.
    mark = cameraMarkOf(2, 200, 100, 0, 0, 0, 0, 0, 0, 10, 10, 0, 0, &inside);
    EXPECT_FLOAT_EQ(mark.tipX, 90);
    EXPECT_FLOAT_EQ(mark.tipY, 50);
    EXPECT_NEAR(mark.barb1X, 100 - 5 * std::cos(-45 * M_PI / 180), 1e-4);
    EXPECT_NEAR(mark.barb1Y, 50 + 5 * std::sin(-45 * M_PI / 180), 1e-4);
    // Looking straight down: the circle without an arrow.
    mark = cameraMarkOf(2, 200, 100, 0, 0, 0, 0, 0, 0, 10, 10, -80, 30, &inside);
    EXPECT_TRUE(inside);
    EXPECT_EQ(mark.tipX, 0);
    // Front view: the across axis is X and the eye's height is up.
    mark = cameraMarkOf(0, 200, 100, 2.5f, 7, 2.5f, 0, 0, 0, 10, 10, 0, 0, &inside);
    EXPECT_FLOAT_EQ(mark.eyeX, 150);
    EXPECT_FLOAT_EQ(mark.eyeY, 25);
    EXPECT_FLOAT_EQ(mark.tipX, 140); // |a| < 75: subtracted
    mark = cameraMarkOf(0, 200, 100, 0, 0, 0, 0, 0, 0, 10, 10, 0, 180, &inside);
    EXPECT_FLOAT_EQ(mark.tipX, 110); // |a| > 105: added
    mark = cameraMarkOf(0, 200, 100, 0, 0, 0, 0, 0, 0, 10, 10, 0, 90, &inside);
    EXPECT_EQ(mark.tipX, 0); // seen side on: no arrow
    // Side view: Y across; azimuth 90 subtracts, -90 adds, 0 none. 270 reads as -90.
    mark = cameraMarkOf(1, 200, 100, 9, -2.5f, 0, 0, 0, 0, 10, 10, 0, 90, &inside);
    EXPECT_FLOAT_EQ(mark.eyeX, 50);
    EXPECT_FLOAT_EQ(mark.tipX, 40);
    mark = cameraMarkOf(1, 200, 100, 0, 0, 0, 0, 0, 0, 10, 10, 0, 270, &inside);
    EXPECT_FLOAT_EQ(mark.tipX, 110);
    mark = cameraMarkOf(1, 200, 100, 0, 0, 0, 0, 0, 0, 10, 10, 0, 0, &inside);
    EXPECT_EQ(mark.tipX, 0);
}

TEST_F(RedrawTest, LabelsArePaintedUnlessSwitchedOffOrWalking) {
    areas.show({0, 1, 2, 3});
    Qvb_RedrawViews();
    for (int v = 0; v < 4; ++v) {
        // The view's name at the top left, the axes at the bottom left.
        EXPECT_GT(markedPixels(areas.canvases[v], QRect(0, 0, 60, 16)), 10) << v;
        EXPECT_GT(markedPixels(areas.canvases[v], QRect(0, 110, 60, 40)), 10) << v;
    }
    EXPECT_EQ(areas.presented, (Views{3, 0, 1, 2}));
    for (auto setUp : std::vector<std::function<void()>>{
             [] { AxisDisplay = 0; }, [] { InteractionMode = UiMode::Walking; }}) {
        AxisDisplay = 1;
        InteractionMode = UiMode::Viewing;
        setUp();
        Qvb_RedrawView(3);
        EXPECT_EQ(markedPixels(areas.canvases[3]), 0);
    }
}

TEST_F(RedrawTest, CameraMarkIsRemovedByDrawingItAgain) {
    areas.show({0, 1, 2, 3});
    Qvi_SetClippingVolume(200, 150, 200, 150, 200, 150, 200, 150);
    Vector3 centre{};
    Qvi_GetTheCenter(&centre);
    // The eye over the centre of the plan views, looking along +Y.
    const Vector3 eye{centre.x, centre.y, centre.z};
    const Vector3 direction{0, 1, 0};
    float fov = 45, bank = 0, distance = 10;
    ASSERT_EQ(Qvi_SetView(0, 0, &eye, &direction, &fov, &bank, &distance, nullptr), 0);
    AxisDisplay = 0; // the mark alone on the canvas
    Qvb_RedrawView(2);
    ASSERT_TRUE(CameraMarkRecord[2].drawn);
    EXPECT_NEAR(CameraMarkRecord[2].eyeX, 100, 1);
    EXPECT_NEAR(CameraMarkRecord[2].eyeY, 75, 1);
    const QImage& top = areas.canvases[2];
    EXPECT_GT(markedPixels(top, QRect(90, 60, 21, 21)), 10);
    // Drawn by XOR in (160, 160, 80) over white.
    EXPECT_EQ(top.pixel(int(CameraMarkRecord[2].eyeX) + 5, int(CameraMarkRecord[2].eyeY)),
              qRgb(255 ^ 160, 255 ^ 160, 255 ^ 80));
    Qvb_EraseCameraMarks();
    EXPECT_EQ(markedPixels(top), 0);
    EXPECT_FALSE(CameraMarkRecord[2].drawn);
    // Erasing a mark that is not there paints nothing.
    Qvb_EraseCameraMarks();
    EXPECT_EQ(markedPixels(top), 0);
    // Moving the marks: erased and drawn again at the same place.
    Qvb_RedrawCameraMarks();
    const int once = markedPixels(top);
    EXPECT_GT(once, 10);
    Qvb_RedrawCameraMarks();
    EXPECT_EQ(markedPixels(top), once);
    // The viewpoint dialog's camera drag leaves the record as it was.
    InteractionMode = UiMode::ViewpointDialog;
    const CameraMark before = CameraMarkRecord[2];
    Qvb_RedrawView(2);
    EXPECT_EQ(markedPixels(areas.canvases[2]), 0);
    EXPECT_EQ(CameraMarkRecord[2].eyeX, before.eyeX);
}

TEST_F(RedrawTest, RoutesAndTheTargetCrossFollowTheirOwners) {
    std::vector<std::pair<int, int>> routes;
    std::vector<int> schedule, crosses;
    overlayHooks().drawRoute = [&](int overlay, int view, QPainter&) {
        routes.push_back({overlay, view});
    };
    overlayHooks().drawScheduleRoute = [&](int view, QPainter&) { schedule.push_back(view); };
    overlayHooks().drawTargetCross = [&](QPainter&) { crosses.push_back(1); };
    RouteOverlay = 2;
    Qvb_RedrawViews();
    EXPECT_EQ(routes, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(crosses.size(), 1u); // the perspective view only
    routes.clear();
    RouteOverlay = 5; // the schedule editor opened on a walk over the playback's route
    ScheduleEditorOpen = true;
    Qvb_RedrawViews();
    EXPECT_TRUE(routes.empty());
    EXPECT_EQ(schedule, (Views{0, 1, 2}));
    ScheduleEditorOpen = false;
    RouteOverlay = 3;
    Qvb_RedrawViews();
    EXPECT_TRUE(routes.empty());
}

TEST_F(RedrawTest, ViewIsShownOnlyWhenVisibleWithASize) {
    areas.show({2, 3});
    areas.sizes[3] = QSize(0, 100);
    EXPECT_TRUE(Qvb_IsViewShown(2));
    EXPECT_FALSE(Qvb_IsViewShown(3));
    EXPECT_FALSE(Qvb_IsViewShown(0));
}

TEST_F(RedrawTest, CreateMenuChecksTheEntryOfTheShapeType) {
    const std::pair<int, int> cases[] = {{99, 0}, {9, 1},  {10, 2}, {1, 3}, {2, 4},
                                         {3, 5},  {4, 6},  {5, 7},  {6, 8}, {7, 9},
                                         {8, 10}, {0, -1}, {11, -1}};
    for (const auto& [type, entry] : cases) {
        areas.entries[entry >= 0 ? entry : 4]->setChecked(true);
        Qvb_CheckCreateMenu(type);
        for (int i = 0; i <= 10; ++i)
            EXPECT_EQ(areas.entries[i]->isChecked(), i == entry) << type << " entry " << i;
    }
    for (int16_t show : {0, 1}) {
        PluginMenuShow = show;
        Qvb_CheckCreateMenu(2);
        EXPECT_EQ(areas.entries[11]->isEnabled(), show != 0);
    }
    PluginMenuShow = 0;
}

TEST(DragCursors, FilesByTheDragModes) {
    ImageFolder = QStringLiteral("/p/bitmap/");
    struct Case {
        ViewDragModes mode;
        const char* ortho;
        const char* pers;
    };
    const Case cases[] = {
        {{1, 1, 3}, "Zoomin.ico", "Zoomin.ico"},    {{2, 2, 5}, "Zoomout.ico", "Zoomout.ico"},
        {{0, 1, 1}, "scroll.ico", "HorzV.ico"},     {{0, 2, 8}, "camerdrg.ico", "Rotate3.ico"},
        {{0, 3, 9}, "camerdrg.ico", "Rotate3.ico"}, // other values leave both
        {{5, 1, 1}, "camerdrg.ico", "Rotate3.ico"},
    };
    for (const Case& c : cases) {
        ViewDragMode = c.mode;
        LoadedCursorCode = QStringLiteral("7");
        Qvb_SetDragCursors();
        EXPECT_EQ(OrthoDragCursor, QStringLiteral("/p/bitmap/") + QString::fromLatin1(c.ortho));
        EXPECT_EQ(PersDragCursor, QStringLiteral("/p/bitmap/") + QString::fromLatin1(c.pers));
        EXPECT_EQ(LoadedCursorCode, QStringLiteral("-1"));
    }
    ViewDragMode = ViewDragModes{};
}
