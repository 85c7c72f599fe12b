// The worker's order of points, found by place rather than listed: the same points in the same
// order as the plain loops over rows and columns, whole and in runs of any length, for fresh and
// resumed passes on pictures of awkward sizes.
#include "renderworker.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Points = std::vector<lustrelrender::Point>;

// The rule as the loops state it: rows from the start row by the step, columns by the step from
// the start column in the first row, without the points of the earlier passes.
Points plainPass(int32_t W, int32_t H, int32_t step, int32_t x0, int32_t y0) {
    Points out;
    for (int32_t y = y0; y < H; y += step)
        for (int32_t x = y == y0 ? x0 : 0; x < W; x += step)
            if (step == 16 || x % (2 * step) != 0 || y % (2 * step) != 0)
                out.push_back({x, y});
    return out;
}

Points plainRows(int32_t W, int32_t x0, int32_t y0) {
    Points out;
    for (int32_t y = y0; y >= 0; --y)
        for (int32_t x = y == y0 ? x0 : 0; x < W; ++x)
            out.push_back({x, y});
    return out;
}

// Every point by place, and the whole order walked in runs of growing lengths.
void expectOrder(const glimmoth::PassOrder& order, const Points& want) {
    ASSERT_EQ(order.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        const lustrelrender::Point p = order.at(k);
        ASSERT_TRUE(p.x == want[k].x && p.y == want[k].y) << "point " << k;
    }
    Points walked;
    for (size_t at = 0, run = 1; at < want.size(); at += run, run = run * 2 + 1)
        order.each(at, std::min(at + run, want.size()), [&](int32_t x, int32_t y) {
            walked.push_back({x, y});
        });
    ASSERT_EQ(walked.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k)
        ASSERT_TRUE(walked[k].x == want[k].x && walked[k].y == want[k].y) << "walked " << k;
}

} // namespace

TEST(RenderWorkerOrder, ProgressivePassesHoldThePointsOfThePlainRule) {
    struct Case {
        int32_t W, H, x0, y0;
    } cases[] = {
        {32, 20, 0, 0},  {1024, 768, 0, 0}, {37, 23, 0, 0}, {8, 8, 0, 0},     {1, 1, 0, 0},
        {41, 29, 12, 8}, {41, 29, 6, 4},    {41, 29, 5, 3}, {41, 29, 40, 28}, {17, 9, 16, 0},
    };
    for (const Case& c : cases)
        for (const int32_t step : {16, 8, 4, 2, 1}) {
            SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << " from " << c.x0 << ", "
                                            << c.y0 << ", step " << step);
            expectOrder(glimmoth::PassOrder::progressive(c.W, c.H, step, c.x0, c.y0),
                        plainPass(c.W, c.H, step, c.x0, c.y0));
        }
}

TEST(RenderWorkerOrder, FreshPassesTraceEveryPixelOnce) {
    for (const auto& [W, H] : {std::pair{53, 37}, std::pair{16, 16}, std::pair{100, 3}}) {
        std::vector<int> traced(size_t(W) * size_t(H), 0);
        for (int32_t step = 16; step >= 1; step /= 2) {
            const glimmoth::PassOrder order = glimmoth::PassOrder::progressive(W, H, step, 0, 0);
            order.each(0, order.size(), [&](int32_t x, int32_t y) { ++traced[size_t(y) * W + x]; });
        }
        for (size_t k = 0; k < traced.size(); ++k)
            ASSERT_EQ(traced[k], 1) << W << " x " << H << ", pixel " << k;
    }
}

TEST(RenderWorkerOrder, SequentialRowsRunDownFromTheStart) {
    struct Case {
        int32_t W, H, x0, y0;
    } cases[] = {{32, 20, 0, 19}, {37, 23, 11, 13}, {5, 4, 4, 0}, {1, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << " from " << c.x0 << ", " << c.y0);
        expectOrder(glimmoth::PassOrder::sequential(c.W, c.H, c.x0, c.y0),
                    plainRows(c.W, c.x0, c.y0));
    }
}
