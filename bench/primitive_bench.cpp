// Building the meshes and outlines of primitives, as a shape does after every parameter change:
// the box of default parameters (the modeller's most frequent shape; goal under 50 µs for
// meshes and outlines together) and polygons of 2,000 points (a DXF face or terrain patch).
#include "angles/angles.h"
#include "geometry/cube.h"
#include "geometry/mesh.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"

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

void buildOnce(Qvc_ShapeDef& shape, bool meshes, bool outlines) {
    if (meshes) {
        uint16_t count = 0;
        Qvc_Mesh** built = nullptr;
        shape.rebuildMeshes(count, built);
        benchmark::DoNotOptimize(built);
        release(built, count);
    }
    if (outlines) {
        uint16_t count = 0;
        Qvc_PointList** built = nullptr;
        shape.rebuildOutlines(count, built);
        benchmark::DoNotOptimize(built);
        release(built, count);
    }
}

// One planar face of 2,000 corners on a circle, split into 1,998 triangles.
void fillCircleFace(Qvc_Polygon& polygon) {
    constexpr int32_t n = 2000;
    std::vector<int32_t> corners(n);
    for (int32_t i = 0; i < n; ++i) {
        const double a = 2.0 * qvangle::kScenePi * i / n;
        corners[i] = polygon.addVertex(float(std::cos(a)), float(std::sin(a)), 0.0f);
    }
    polygon.addFace(n, corners.data(), 0);
    polygon.endBuild();
}

// A height field of 40 x 50 = 2,000 points, two triangles a cell.
void fillGrid(Qvc_Polygon& polygon) {
    constexpr int32_t rows = 40, columns = 50;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            polygon.addVertex(float(c), float(r), float(std::sin(c * 0.3) * std::cos(r * 0.2)));
    for (int32_t r = 0; r + 1 < rows; ++r)
        for (int32_t c = 0; c + 1 < columns; ++c) {
            const int32_t a = r * columns + c;
            const int32_t quad[4] = {a, a + 1, a + columns + 1, a + columns};
            polygon.addFace(4, quad, 0);
        }
    polygon.endBuild();
}

} // namespace

static void BM_BoxMeshesAndOutlines(benchmark::State& state) {
    Qvc_Cube box;
    for (auto _ : state)
        buildOnce(box, true, true);
}
BENCHMARK(BM_BoxMeshesAndOutlines)->Unit(benchmark::kMicrosecond);

static void BM_BoxMeshes(benchmark::State& state) {
    Qvc_Cube box;
    for (auto _ : state)
        buildOnce(box, true, false);
}
BENCHMARK(BM_BoxMeshes)->Unit(benchmark::kMicrosecond);

static void BM_Polygon2000PointFaceMeshes(benchmark::State& state) {
    Qvc_Polygon polygon;
    fillCircleFace(polygon);
    for (auto _ : state)
        buildOnce(polygon, true, false);
    state.counters["triangles"] = polygon.triangleCount;
}
BENCHMARK(BM_Polygon2000PointFaceMeshes)->Unit(benchmark::kMillisecond);

static void BM_Polygon2000PointGridMeshes(benchmark::State& state) {
    Qvc_Polygon polygon;
    fillGrid(polygon);
    for (auto _ : state)
        buildOnce(polygon, true, false);
    state.counters["triangles"] = polygon.triangleCount;
}
BENCHMARK(BM_Polygon2000PointGridMeshes)->Unit(benchmark::kMillisecond);

static void BM_Polygon2000PointGridSmoothMeshesAndOutlines(benchmark::State& state) {
    Qvc_Polygon polygon;
    fillGrid(polygon);
    polygon.setSmooth(1);
    for (auto _ : state)
        buildOnce(polygon, true, true);
}
BENCHMARK(BM_Polygon2000PointGridSmoothMeshesAndOutlines)->Unit(benchmark::kMillisecond);
