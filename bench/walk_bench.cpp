// The walk-through's main-timer tick with the forward button held, through the real main window
// and engine on a furnished room (floor, four walls, a table with four legs, shelves, a sofa and
// boxes), with the perspective view alone and with all four views; beside it the redraw of the
// perspective view alone (the engine's drawing, its read-back and presentation) and the
// engine's drawing alone (Qvi_Draw until the frame is finished), so that the tick's cost outside
// Qvi_Draw is the difference. The view area is 800 x 600. Run under xvfb-run with
// LIBGL_ALWAYS_SOFTWARE=1 on a screen of at least 1024 x 800; it reports figures and asserts
// nothing.
#include "modellertest.h"

#include "common/mainstate.h"
#include "common/redraw.h"
#include "mainwindow/mainwindow.h"
#include "walk/walkform.h"
#include "walk/walkstate.h"

#include "surfacewindow.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

MainWindow* window = nullptr;

void box(int32_t model, Vector3 at, Vector3 size) {
    const int32_t shape = Qvi_CreateShape(model, 2);
    Vector3 rotation{0, 0, 0};
    Qvi_SetShapeOffset(model, shape, &at, &rotation, &size);
}

// A room 6 m by 5 m, 2.6 m high, furnished; lengths in millimetres.
void furnishedRoom() {
    const int32_t part = Qvi_CreateChildParts(0);
    const int32_t model = Qvi_CreateModel();
    box(model, {0, 0, -50}, {6000, 5000, 100});     // floor
    box(model, {3050, 0, 1300}, {100, 5000, 2600}); // walls
    box(model, {-3050, 0, 1300}, {100, 5000, 2600});
    box(model, {0, 2550, 1300}, {6000, 100, 2600});
    box(model, {0, -2550, 1300}, {6000, 100, 2600});
    box(model, {0, 0, 2650}, {6000, 5000, 100});  // ceiling
    box(model, {800, 900, 720}, {1600, 900, 40}); // table top and legs
    for (float x : {100.0f, 1500.0f})
        for (float y : {550.0f, 1250.0f})
            box(model, {x, y, 350}, {60, 60, 700});
    for (int shelf = 0; shelf < 5; ++shelf) // shelves against a wall
        box(model, {-2700, -1500, 200.0f + shelf * 400}, {500, 1200, 30});
    box(model, {-1000, 1900, 250}, {2000, 800, 500}); // sofa seat and back
    box(model, {-1000, 2250, 650}, {2000, 150, 500});
    for (int i = 0; i < 6; ++i) // boxes on the floor
        box(model, {1800.0f + (i % 3) * 350, -1800.0f + (i / 3) * 400, 150}, {300, 300, 300});
    Qvi_AddModel(part, model);
    Qvi_CheckProfile(0, 1);
}

void startAt() {
    SavedView v = currentCamera();
    v.eye = {-2500, 0, 1500};
    v.direction = {1, 0, 0};
    v.fieldOfView = 60;
    setCurrentCamera(v);
}

// The tick of the main timer with the forward button held, the camera put back at the start
// before it reaches the far wall.
void BM_WalkTickForwardHeld(benchmark::State& state) {
    window->SplitMenu_Click(int(state.range(0)));
    modellertest::waitUntil([] { return false; }, 300);
    startAt();
    window->menuClick(QStringLiteral("WalkThrough"));
    window->mainTimer().stop();           // the benchmark ticks itself
    walkHooks.clock = [] { return 1e9; }; // the start animation ends at once
    window->MainTimer_Timer();
    walkHooks.clock = {};
    window->walkForm()->enterMouseDownMode(2);
    for (auto _ : state) {
        window->MainTimer_Timer();
        if (currentCamera().eye.x > 2000) {
            state.PauseTiming();
            startAt();
            state.ResumeTiming();
        }
    }
    window->walkForm()->exitMouseDownMode();
    window->ExitWalkThrough_Click();
    const QSize area = window->areaSize(3);
    state.counters["width"] = area.width();
    state.counters["height"] = area.height();
}
BENCHMARK(BM_WalkTickForwardHeld)->Arg(3)->Arg(4)->ArgName("split")->Unit(benchmark::kMillisecond);

// The redraw of the perspective view alone (the engine's drawing and its presentation).
void BM_RedrawPerspective(benchmark::State& state) {
    window->SplitMenu_Click(int(state.range(0)));
    modellertest::waitUntil([] { return false; }, 300);
    startAt();
    for (auto _ : state)
        Qvb_RedrawView(3);
}
BENCHMARK(BM_RedrawPerspective)->Arg(3)->Arg(4)->ArgName("split")->Unit(benchmark::kMillisecond);

// The engine's drawing of the perspective view alone, to the end of the frame (Mesa draws on
// threads of its own until glFinish).
void BM_QviDrawPerspective(benchmark::State& state) {
    window->SplitMenu_Click(int(state.range(0)));
    modellertest::waitUntil([] { return false; }, 300);
    startAt();
    for (auto _ : state) {
        Qvi_Draw(3);
        glFinish();
    }
    const QSize area = window->areaSize(3);
    state.counters["width"] = area.width();
    state.counters["height"] = area.height();
}
BENCHMARK(BM_QviDrawPerspective)->Arg(3)->Arg(4)->ArgName("split")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::string root = qvtest::processRoot();
    for (const char* sub : {"registry", "runtime", "config", "data", "tmp"})
        fs::create_directories(root + "/" + sub);
    chmod((root + "/runtime").c_str(), 0700);
    setenv("QV_REGISTRY_DIR", (root + "/registry").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    setenv("QV_STAGE_DIR", qvtest::stageDir().c_str(), 0);
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    std::error_code ec;
    fs::copy_file(qvtest::stageDir() + "/etc/vendra/machine.reg", root + "/registry/machine.reg",
                  fs::copy_options::overwrite_existing, ec);

    modellertest::app();
    auto main = std::make_unique<MainWindow>();
    window = main.get();
    window->resize(820, 720);
    window->show();
    modellertest::waitUntil([] { return window->surface(3) && window->surface(3)->isExposed(); });
    // The perspective view alone at 800 x 600: the window grows by what its area lacks.
    window->SplitMenu_Click(3);
    modellertest::waitUntil([] { return false; }, 300);
    const QSize area = window->areaSize(3);
    window->resize(window->width() + 800 - area.width(), window->height() + 600 - area.height());
    modellertest::waitUntil([] { return window->areaSize(3) == QSize(800, 600); }, 2000);
    furnishedRoom();
    Qvi_SetWalkThroughMode(1, 1);
    window->MethodCheck_Click(0);
    const float tall = 1500;
    Qvi_SetTall(&tall);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    main.reset();
    fs::remove_all(root, ec);
    return 0;
}
