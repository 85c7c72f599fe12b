// Building the meshes and the outline of the round primitives, as a shape does after every
// parameter change: sphere, cylinder and pole at their default parameters and at their largest
// divisions (sphere 50 by 80, cylinder 80 segments, pole 100 sides), open and closed. The
// largest sphere is the case to watch: its surface looks each vertex up among the vertices
// before it.
#include "geometry/cylinder.h"
#include "geometry/mesh.h"
#include "geometry/outline.h"
#include "geometry/pole.h"
#include "geometry/sphere.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

template <class List> void release(List** items, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        delete items[i];
    delete[] items;
}

void buildMeshes(benchmark::State& state, Qvc_ShapeDef& shape) {
    int64_t vertices = 0;
    for (auto _ : state) {
        uint16_t count = 0;
        Qvc_Mesh** built = nullptr;
        shape.rebuildMeshes(count, built);
        benchmark::DoNotOptimize(built);
        vertices = 0;
        for (uint16_t i = 0; i < count; ++i)
            vertices += built[i]->vertexCount();
        release(built, count);
    }
    state.counters["vertices"] = double(vertices);
}

void buildOutlines(benchmark::State& state, Qvc_ShapeDef& shape) {
    for (auto _ : state) {
        uint16_t count = 0;
        Qvc_PointList** built = nullptr;
        shape.rebuildOutlines(count, built);
        benchmark::DoNotOptimize(built);
        release(built, count);
    }
}

// Range 0: 0 default divisions, 1 the largest. Range 1: sectType (closed with caps and cuts).
Qvc_Sphere sphereFor(const benchmark::State& state) {
    Qvc_Sphere sphere;
    if (state.range(0) == 1) {
        sphere.setDivision(0, Qvc_Sphere::kMaxLatitudeDivisions);
        sphere.setDivision(1, Qvc_Sphere::kMaxLongitudeDivisions);
    }
    if (state.range(1) == 1) { // a band and a sector, so that every cap and section is built
        sphere.setLatitudeRange(60, -30);
        sphere.setLongitudeRange(30, 300);
        sphere.sectType = 1;
    }
    return sphere;
}

Qvc_Cylinder cylinderFor(const benchmark::State& state) {
    Qvc_Cylinder cylinder;
    if (state.range(0) == 1)
        cylinder.setSegments(Qvc_Cylinder::kMaxSegments);
    if (state.range(1) == 1) {
        cylinder.setTopRatio(0.5f);
        cylinder.setAngleRange(30, 300);
        cylinder.sectType = 1;
    }
    return cylinder;
}

Qvc_Pole poleFor(const benchmark::State& state) {
    Qvc_Pole pole;
    if (state.range(0) == 1)
        pole.setSides(Qvc_Pole::kMaxSides);
    if (state.range(1) == 1) {
        pole.setTopRatio(0.5f);
        pole.sectType = 1;
    }
    return pole;
}

void divisionsAndClosing(benchmark::internal::Benchmark* b) {
    b->ArgNames({"largest", "closed"});
    for (int64_t largest : {0, 1})
        for (int64_t closed : {0, 1})
            b->Args({largest, closed});
}

} // namespace

static void BM_SphereMeshes(benchmark::State& state) {
    Qvc_Sphere sphere = sphereFor(state);
    buildMeshes(state, sphere);
}
BENCHMARK(BM_SphereMeshes)->Apply(divisionsAndClosing)->Unit(benchmark::kMicrosecond);

static void BM_SphereOutlines(benchmark::State& state) {
    Qvc_Sphere sphere = sphereFor(state);
    buildOutlines(state, sphere);
}
BENCHMARK(BM_SphereOutlines)->Apply(divisionsAndClosing)->Unit(benchmark::kMicrosecond);

static void BM_CylinderMeshes(benchmark::State& state) {
    Qvc_Cylinder cylinder = cylinderFor(state);
    buildMeshes(state, cylinder);
}
BENCHMARK(BM_CylinderMeshes)->Apply(divisionsAndClosing)->Unit(benchmark::kMicrosecond);

static void BM_CylinderOutlines(benchmark::State& state) {
    Qvc_Cylinder cylinder = cylinderFor(state);
    buildOutlines(state, cylinder);
}
BENCHMARK(BM_CylinderOutlines)->Apply(divisionsAndClosing)->Unit(benchmark::kMicrosecond);

static void BM_PoleMeshes(benchmark::State& state) {
    Qvc_Pole pole = poleFor(state);
    buildMeshes(state, pole);
}
BENCHMARK(BM_PoleMeshes)->Apply(divisionsAndClosing)->Unit(benchmark::kMicrosecond);

static void BM_PoleOutlines(benchmark::State& state) {
    Qvc_Pole pole = poleFor(state);
    buildOutlines(state, pole);
}
BENCHMARK(BM_PoleOutlines)->Apply(divisionsAndClosing)->Unit(benchmark::kMicrosecond);
