// The ray tracer on a furnished room at 1024 x 768 with one thread: floor, walls with a glazed
// window, a ceiling, a table, spheres (diffuse, mirror, glass), a cone, a torus, a lamp and the
// sun through the window, and textured faces (a checker floor, a picture, a perforated screen).
// Reports rays per second: the rays walked through the voxel grid by the trace (primary,
// reflected, refracted, passing through) and the shadow rays, counted once by an instrumented
// run of the same render.
#include "roomscene.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

roomscene::Room& room() {
    static roomscene::Room r;
    return r;
}

lustrel::RayStats countRays(const lustrelrender::Loaded& l, Vec division) {
    return roomscene::countRays(room().path, l, division);
}

// Arguments: the voxel division (10 x 10 x 10 is the library's default).
void BM_RoomScene1024x768(benchmark::State& state) {
    const Vec division{int32_t(state.range(0)), int32_t(state.range(1)), int32_t(state.range(2))};
    lustrelrender::Options options;
    options.voxels = division;
    const lustrelrender::Loaded l = lustrelrender::loadScene(room().path, options);
    if (l.error != 0) {
        state.SkipWithError("the room scene does not load");
        return;
    }
    const lustrel::RayStats rays = countRays(l, division);
    for (auto _ : state) {
        lustrelrender::Image img = lustrelrender::renderPixels(l);
        benchmark::DoNotOptimize(img.bits.data());
    }
    const double frames = double(state.iterations());
    const double total = double(rays.traced + rays.shadow);
    state.counters["rays/s"] = benchmark::Counter(total * frames, benchmark::Counter::kIsRate);
    state.counters["traced/s"] =
        benchmark::Counter(double(rays.traced) * frames, benchmark::Counter::kIsRate);
    state.counters["shadow/s"] =
        benchmark::Counter(double(rays.shadow) * frames, benchmark::Counter::kIsRate);
    state.counters["pixels/s"] =
        benchmark::Counter(double(l.width) * l.height * frames, benchmark::Counter::kIsRate);
    state.counters["rays/frame"] = total;
    if (const char* out = std::getenv("LUSTREL_BENCH_IMAGE")) // the picture, to look at
        roomscene::Room::writeFile(out, lustrelrender::encodeBmp(lustrelrender::renderPixels(l)));
    FreeObjects();
}
BENCHMARK(BM_RoomScene1024x768)
    ->ArgNames({"nx", "ny", "nz"})
    ->Args({10, 10, 10})
    ->Args({20, 16, 6})
    ->Args({40, 32, 12})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0);

} // namespace

BENCHMARK_MAIN();
