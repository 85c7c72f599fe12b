// The ray tracer on a furnished room at 1024 x 768: floor, walls with a glazed
// window, a ceiling, a table, spheres (diffuse, mirror, glass), a cone, a torus, a lamp and the
// sun through the window, and textured faces (a checker floor, a picture, a perforated screen).
// Reports rays per second: the rays walked through the voxel grid by the trace (primary,
// reflected, refracted, passing through) and the shadow rays, counted once by an instrumented
// run of the same render. The heavy room adds 200 spheres crowding a few cells; threads 0 is
// one per core. Every picture is checked against the checksum kept in picturesums.h.
#include "picturesums.h"
#include "roomscene.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

roomscene::Room& room(bool heavy) {
    static roomscene::Room plain(roomscene::RoomKind::Plain);
    if (!heavy)
        return plain;
    static roomscene::Room crowded(roomscene::RoomKind::Heavy);
    return crowded;
}

// Arguments: the voxel division (10 x 10 x 10 is the library's default) and the threads (1:
// the front-end's calls on the benchmark's thread; more: the row pool). The picture must be
// the one of the kept checksum.
void render(benchmark::State& state, bool heavy) {
    const Vec division{int32_t(state.range(0)), int32_t(state.range(1)), int32_t(state.range(2))};
    const int threads = int(state.range(3));
    const std::string& path = room(heavy).path;
    lustrelrender::Options options;
    options.voxels = division;
    const lustrelrender::Loaded l = lustrelrender::loadScene(path, options);
    if (l.error != 0) {
        state.SkipWithError("the room scene does not load");
        return;
    }
    const lustrel::RayStats rays = roomscene::countRays(path, l, division);
    lustrelrender::RowPool pool(threads);
    auto picture = [&] {
        return threads == 1 ? lustrelrender::renderPixels(l) : lustrelrender::renderPixels(l, pool);
    };
    lustrelrender::Image img;
    for (auto _ : state) {
        img = picture();
        benchmark::DoNotOptimize(img.bits.data());
    }
    if (const auto kept = roomscene::keptSum(heavy, division);
        kept && roomscene::pictureSum(img) != *kept) {
        state.SkipWithError("the picture differs from the kept checksum");
        FreeObjects();
        return;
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
        roomscene::Room::writeFile(out, lustrelrender::encodeBmp(img));
    FreeObjects();
}

void BM_RoomScene1024x768(benchmark::State& state) {
    render(state, false);
}
void BM_HeavyRoom1024x768(benchmark::State& state) {
    render(state, true);
}

// Reading alone (InitOne): the heavy room's text file, and the same scene in the binary form
// with its pictures archived.
const std::string& heavyRoomBinaryFile() {
    static const std::string path = [] {
        const std::string& folder = room(true).folder;
        const std::string file = folder + "/heavy.qzb";
        roomscene::Room::writeFile(
            file, roomscene::binaryWithPictures(roomscene::heavyRoomScene(folder)));
        return file;
    }();
    return path;
}

void readHeavyRoom(benchmark::State& state, const std::string& path) {
    size_t triangles = 0;
    for (auto _ : state) {
        lustrel::RayState s;
        lustrel::formatAll(s);
        if (lustrel::initOne(s, path.c_str()) != 0)
            state.SkipWithError("reading failed");
        triangles = s.scene.triangles.size();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = double(triangles);
    state.counters["bytes/s"] = benchmark::Counter(double(std::filesystem::file_size(path)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
void BM_ReadHeavyRoomText(benchmark::State& state) {
    readHeavyRoom(state, room(true).path);
}
void BM_ReadHeavyRoomBinary(benchmark::State& state) {
    readHeavyRoom(state, heavyRoomBinaryFile());
}
BENCHMARK(BM_ReadHeavyRoomText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadHeavyRoomBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_RoomScene1024x768)
    ->ArgNames({"nx", "ny", "nz", "threads"})
    ->Args({10, 10, 10, 1})
    ->Args({20, 16, 6, 1})
    ->Args({40, 32, 12, 1})
    ->Args({10, 10, 10, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);
BENCHMARK(BM_HeavyRoom1024x768)
    ->ArgNames({"nx", "ny", "nz", "threads"})
    ->Args({10, 10, 10, 1})
    ->Args({40, 32, 12, 1})
    ->Args({10, 10, 10, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

} // namespace

BENCHMARK_MAIN();
