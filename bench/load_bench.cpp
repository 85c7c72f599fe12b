// Qvi_LoadFile of whole scenes: the draw benchmark's scene (about 100,000 triangles) saved to a
// file, and the same scene with eight times its shapes (about 800,000 triangles); loading should
// grow linearly with the file. Each load reads into a freshly initialized engine, so that it
// puts no earlier scene aside. BM_BuildScene builds the two scenes through the interface.
//   load_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "benchscene.h"

#include "vendra.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Shared by the set-up, the saving and both benchmarks, which form every scene and checker path
// from it, so main fills it first. It stays empty when no temporary folder could be made.
std::string folder;

// The name depends on the count alone, so saving, loading and the final removal reach the same
// file: 128 gives scene128.qzm, 8 * 128 gives scene1024.qzm.
std::string sceneFile(int shapesPerParts) {
    return folder + "/scene" + std::to_string(shapesPerParts) + ".qzm";
}

bool saveScene(int shapesPerParts) {
    if (Qvi_Initialize() != 0 || !benchscene::build(folder, shapesPerParts))
        return false;
    const std::string path = sceneFile(shapesPerParts);
    QvBasicString name = qvAllocBasicString(path.c_str(), uint32_t(path.size()));
    QvBasicString comment = qvAllocBasicString("", 0);
    const int32_t result = Qvi_SaveFile(0, &name, &comment, 0, 0);
    qvFreeBasicString(name);
    qvFreeBasicString(comment);
    return result == 0;
}

void BM_LoadScene(benchmark::State& state) {
    const std::string path = sceneFile(int(state.range(0)));
    QvBasicString name = qvAllocBasicString(path.c_str(), uint32_t(path.size()));
    for (auto _ : state) {
        // Keeps the engine's initialization out of the measured time, leaving the load alone.
        state.PauseTiming();
        Qvi_Initialize();
        state.ResumeTiming();
        int32_t flags = 0;
        if (Qvi_LoadFile(-1, &name, nullptr, 0, &flags) != 0) {
            // SkipWithError does not leave the loop by itself, hence the break; the lines after
            // the loop still run, so the name is freed on failure too.
            state.SkipWithError("the scene file did not load");
            break;
        }
    }
    qvFreeBasicString(name);
    // Four parts of 128 shapes give 512, and of 1,024 shapes 4,096.
    state.counters["shapes"] = double(benchscene::kPartsCount * state.range(0));
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        state.counters["bytes"] = double(std::ftell(f));
        std::fclose(f);
    }
}
BENCHMARK(BM_LoadScene)
    ->Arg(benchscene::kShapesPerParts)
    ->Arg(8 * benchscene::kShapesPerParts)
    ->Unit(benchmark::kMillisecond);

void BM_BuildScene(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Qvi_Initialize();
        state.ResumeTiming();
        // The measured time includes writing checker.bmp and making both textures from it, which
        // each build does again.
        if (!benchscene::build(folder, int(state.range(0)))) {
            state.SkipWithError("the scene could not be built");
            break;
        }
    }
    state.counters["shapes"] = double(benchscene::kPartsCount * state.range(0));
}
BENCHMARK(BM_BuildScene)
    ->Arg(benchscene::kShapesPerParts)
    ->Arg(8 * benchscene::kShapesPerParts)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // A writable array, since mkdtemp replaces the X characters in place.
    char folderTemplate[] = "/tmp/load_bench.XXXXXX";
    if (const char* made = mkdtemp(folderTemplate))
        folder = made;
    // The folder is tested first, so that without one no scene is built or saved under the root
    // directory.
    if (folder.empty() || !saveScene(benchscene::kShapesPerParts) ||
        !saveScene(8 * benchscene::kShapesPerParts)) {
        std::fprintf(stderr, "load_bench: the scene files could not be written\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    Qvi_Terminate();
    for (int shapes : {benchscene::kShapesPerParts, 8 * benchscene::kShapesPerParts})
        std::remove(sceneFile(shapes).c_str());
    std::remove((folder + "/checker.bmp").c_str());
    // A directory can be removed only once empty, so this comes after its two scenes and the
    // checker.
    std::remove(folder.c_str());
    benchmark::Shutdown();
    return 0;
}
