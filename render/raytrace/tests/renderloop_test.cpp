// The row pool of the render loop: runs of points in any order, on several threads each with a
// trace state of its own, give every pixel the one-thread render gives it.
#include "qvtest.h"
#include "renderloop.h"
#include "scenewriter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

// A lit sphere before a wall under a background picture, anti-aliased with four samples.
std::string writeScene(const qvtest::TempDir& dir) {
    std::vector<uint8_t> rgb(80 * 60 * 3);
    for (size_t k = 0; k < rgb.size(); ++k)
        rgb[k] = uint8_t(k * 13 + (k >> 4));
    qvtest::writeFile(dir.file("back.bmp"), lustrelscene::bmp24(80, 60, rgb));
    lustrelscene::Scene s;
    s.views[0].width = 53;
    s.views[0].height = 37;
    s.backImage = dir.file("back.bmp");
    lustrelscene::Material mirror;
    mirror.kind = "MIRROR";
    mirror.reflectance = 0.6f;
    s.materials = {lustrelscene::Material{}, mirror};
    lustrelscene::Light lamp;
    lamp.kind = "LOCAL";
    lamp.a = {2, -6, 4};
    s.lights = {lamp};
    s.quad({-3, 2, -2}, {1, 2, -2}, {1, 2, 2}, {-3, 2, 2}, 1);
    s.sphere({0.5f, 0, 0}, 1.2f, 2, 24, 12);
    s.extraSections = "#ANTI-LEVEL 3 4\r\n";
    const std::string path = dir.file("scene.qza");
    qvtest::writeText(path, s.text());
    return path;
}

} // namespace

TEST(raytraceRenderLoop, PointsInAnyOrderOnThreadsGiveTheOneThreadPicture) {
    qvtest::TempDir dir;
    const std::string path = writeScene(dir);
    const lustrelrender::Loaded l = lustrelrender::loadScene(path, {});
    ASSERT_EQ(l.error, 0);
    ASSERT_EQ(GetNumAnti(), 4); // the samples of the pattern take part
    const lustrelrender::Image want = lustrelrender::renderPixels(l);

    std::vector<lustrelrender::Point> points;
    for (int32_t y = 0; y < l.height; ++y)
        for (int32_t x = 0; x < l.width; ++x)
            points.push_back({x, y});
    std::shuffle(points.begin(), points.end(), std::mt19937(7));
    lustrelrender::ApiSampler settings;
    const lustrelrender::Plane plane = lustrelrender::makePlane(l, settings);
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        lustrelrender::RowPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        // Handed over in runs of different lengths, as a front-end hands its order over.
        lustrelrender::Image got = lustrelrender::blankImage(l);
        for (size_t at = 0, run = 1; at < points.size(); at += run, run = run * 3 + 1)
            lustrelrender::tracePoints(pool, plane, points.data() + at,
                                       std::min(run, points.size() - at), got);
        EXPECT_TRUE(got.bits == want.bits);
        EXPECT_TRUE(lustrelrender::renderPixels(l, pool).bits == want.bits);
    }
    FreeObjects();
}

TEST(raytraceRenderLoop, PoolRunsEveryItemOnceAndIsUsedAgain) {
    lustrelrender::RowPool pool(4);
    for (const int32_t count : {0, 1, 3, 1000}) {
        std::vector<std::atomic<int>> seen(size_t(count) + 1);
        std::atomic<int> states{0};
        pool.run(count, [&](int32_t i, LustrelTraceState* s) {
            seen[size_t(i)].fetch_add(1);
            states.fetch_add(s != nullptr);
        });
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(seen[size_t(i)].load(), 1) << i;
        EXPECT_EQ(seen[size_t(count)].load(), 0);
        EXPECT_EQ(states.load(), count);
    }
    // Runs straight after each other, while the threads still look for work, and runs after a
    // rest long enough for them to sleep: each item once, every run complete on return.
    for (const int rest : {0, 2000}) {
        SCOPED_TRACE(rest);
        for (int round = 0; round < (rest ? 20 : 2000); ++round) {
            const int32_t count = 1 + round % 9;
            std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
            pool.run(count, [&](int32_t i, LustrelTraceState*) { seen[size_t(i)].fetch_add(1); });
            for (int32_t i = 0; i < count; ++i)
                ASSERT_EQ(seen[size_t(i)].load(), 1) << "round " << round << ", item " << i;
            if (rest)
                std::this_thread::sleep_for(std::chrono::microseconds(rest));
        }
    }
}
