// Profile triangulation as its callers use it (init, vertices, triangulate, read back, release):
// concave outlines of 2,000 and 10,000 points, cut by repeated diagonal search, and a 100 x 100
// vertex grid.
#include "angles/angles.h"
#include "geometry/triangulator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Tips of radius 100 between as many inner corners of radius 60: every inner corner is concave.
std::vector<Vector3> star(int points) {
    std::vector<Vector3> outline;
    for (int i = 0; i < points; ++i) {
        const double a = qvangle::kShortTwoPi * i / points, r = i % 2 == 0 ? 100.0 : 60.0;
        outline.push_back({float(r * std::cos(a)), float(r * std::sin(a)), 0.0f});
    }
    return outline;
}

// A circle of radius 100 with 25 waves of amplitude 10: the inward half of each wave is concave.
std::vector<Vector3> wavyCircle(int points) {
    std::vector<Vector3> outline;
    for (int i = 0; i < points; ++i) {
        const double a = qvangle::kShortTwoPi * i / points,
                     r = 100.0 * (1.0 + 0.1 * std::sin(25 * a));
        outline.push_back({float(r * std::cos(a)), float(r * std::sin(a)), 0.0f});
    }
    return outline;
}

void triangulateOutline(benchmark::State& state, const std::vector<Vector3>& outline) {
    int triangles = 0;
    for (auto _ : state) {
        Qvc_Triangulator t;
        t.init();
        for (const Vector3& p : outline) {
            t.addVertex(p.x, p.y, p.z);
        }
        t.triangulate();
        Vector3 a, b, c;
        for (int i = 0; i < t.triangleCount(); ++i) {
            t.getTriangle(i, a, b, c);
            benchmark::DoNotOptimize(t.getEdgeMask(i));
        }
        triangles = t.triangleCount();
        t.release();
    }
    state.counters["triangles"] = triangles;
    state.counters["points"] = double(outline.size());
}

void BM_TriangulateStar(benchmark::State& state) {
    triangulateOutline(state, star(int(state.range(0))));
}
BENCHMARK(BM_TriangulateStar)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TriangulateWavyCircle(benchmark::State& state) {
    triangulateOutline(state, wavyCircle(int(state.range(0))));
}
BENCHMARK(BM_TriangulateWavyCircle)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TriangulateGrid100x100(benchmark::State& state) {
    const int rows = 100, columns = 100;
    int triangles = 0;
    for (auto _ : state) {
        Qvc_Triangulator t;
        t.init();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                t.addVertex(float(c), float(r), float(std::sin(0.1 * r) * std::cos(0.1 * c)));
            }
        }
        t.setMode(Qvc_Triangulator::kModeGrid);
        t.setGridRows(rows);
        t.setGridColumns(columns);
        t.triangulate();
        Vector3 a, b, d;
        for (int i = 0; i < t.triangleCount(); ++i) {
            t.getTriangle(i, a, b, d);
            benchmark::DoNotOptimize(t.getEdgeMask(i));
        }
        triangles = t.triangleCount();
        t.release();
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_TriangulateGrid100x100)->Unit(benchmark::kMillisecond);

} // namespace
