// Building the meshes and outlines of the two primitives turned about the Z axis, as a shape
// does after every parameter change: the ring and the solid of revolution at their default
// parameters and at their largest divisions (the ring 40 x 80 with every cut closed; the solid
// 80 segments of a 51-point profile, the most the segment budget allows, and profiles of 512,
// 4,096 and 5,000 points with triangulated sections: 8 segments at 512, one beyond).
#include "angles/angles.h"
#include "geometry/mesh.h"
#include "geometry/outline.h"
#include "geometry/revolve.h"
#include "geometry/ring.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

template <class List> void release(List** items, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        delete items[i];
    delete[] items;
}

void buildOnce(Qvc_ShapeDef& shape) {
    uint16_t meshCount = 0;
    Qvc_Mesh** meshes = nullptr;
    shape.rebuildMeshes(meshCount, meshes);
    benchmark::DoNotOptimize(meshes);
    release(meshes, meshCount);
    uint16_t outlineCount = 0;
    Qvc_PointList** outlines = nullptr;
    shape.rebuildOutlines(outlineCount, outlines);
    benchmark::DoNotOptimize(outlines);
    release(outlines, outlineCount);
}

void run(benchmark::State& state, Qvc_ShapeDef& shape) {
    for (auto _ : state)
        buildOnce(shape);
}

// From the top of the axis round the outside to the bottom, every point smooth.
void setHalfCircle(Qvc_Revolve& solid, int32_t count) {
    std::vector<ProfilePoint> points;
    for (int32_t i = 0; i < count; ++i) {
        const double t = qvangle::kScenePi * i / (count - 1);
        points.push_back({float(0.5 * std::sin(t)), float(0.5 * std::cos(t))});
    }
    const std::vector<int32_t> flags(size_t(count), 1);
    solid.setProfile(count, points.data(), flags.data());
}

void ringDefault(benchmark::State& state) {
    Qvc_Ring ring;
    run(state, ring);
}

void ringLargest(benchmark::State& state) {
    Qvc_Ring ring;
    ring.setDivision(0, 40);
    ring.setDivision(1, 80);
    ring.setTubeRange(30, 300);
    ring.setRevolutionRange(0, 270);
    ring.sectType = 1;
    run(state, ring);
}

void revolveDefault(benchmark::State& state) {
    Qvc_Revolve solid;
    run(state, solid);
}

void revolveLargestSegments(benchmark::State& state) {
    Qvc_Revolve solid;
    solid.setAngleRange(0, 270);
    solid.sectType = 1;
    setHalfCircle(solid, 51);
    solid.setSegments(80);
    run(state, solid);
}

void revolveManyPoints(benchmark::State& state) {
    Qvc_Revolve solid;
    solid.setAngleRange(0, 270);
    solid.sectType = 1;
    setHalfCircle(solid, int32_t(state.range(0)));
    solid.setSegments(80); // one segment: the budget is spent on the points
    run(state, solid);
}

} // namespace

BENCHMARK(ringDefault);
BENCHMARK(ringLargest);
BENCHMARK(revolveDefault);
BENCHMARK(revolveLargestSegments);
BENCHMARK(revolveManyPoints)->Arg(512)->Arg(4096)->Arg(5000)->Unit(benchmark::kMillisecond);
