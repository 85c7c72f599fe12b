// The array the scene's corners and triangles are kept in: values survive every growth, from a
// heap block to a mapping of its own and on through mappings that move.
#include "growingarray.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace zbuf {
namespace {

struct Entry {
    uint32_t index = 7;
    float value = 0.5f;
};

TEST(ZBufferGrowingArray, KeepsEveryValueWhileItGrows) {
    // 40 bytes per value: the block passes a megabyte near 26,000 values and is moved on by
    // the mapping's growth several times after.
    struct Wide {
        uint64_t words[5];
    };
    GrowingArray<Wide> array;
    const std::size_t n = 300000;
    for (std::size_t i = 0; i < n; ++i) {
        array.push_back({{i, ~i, i * 3, i ^ 0x5555, i + 11}});
        if (i % 65536 == 0) { // the values already there, after each stretch of growth
            for (std::size_t j = 0; j <= i; j += 997)
                ASSERT_EQ(array[j].words[3], j ^ 0x5555) << i;
        }
    }
    ASSERT_EQ(array.size(), n);
    EXPECT_GE(array.capacity(), n);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(array[i].words[0], i);
        ASSERT_EQ(array[i].words[1], ~i);
        ASSERT_EQ(array[i].words[4], i + 11);
    }
    EXPECT_EQ(array.back().words[0], n - 1);
}

TEST(ZBufferGrowingArray, ResizeClearCopyAndMove) {
    struct Case {
        std::size_t count; // below and above the size from which a block is a mapping
    } cases[] = {{3}, {1000}, {200000}};
    for (const Case& c : cases) {
        GrowingArray<Entry> a;
        a.resize(c.count);
        ASSERT_EQ(a.size(), c.count);
        EXPECT_EQ(a[c.count - 1].index, 7u); // value-initialised
        for (std::size_t i = 0; i < c.count; ++i)
            a[i].index = uint32_t(i + 1);
        a.resize(c.count / 2); // shrinking keeps the first values
        a.resize(c.count + 5);
        EXPECT_EQ(a[c.count / 2 - 1].index, uint32_t(c.count / 2));
        EXPECT_EQ(a[c.count + 4].index, 7u);

        GrowingArray<Entry> copy(a);
        ASSERT_EQ(copy.size(), a.size());
        EXPECT_NE(copy.data(), a.data());
        EXPECT_EQ(copy[0].index, 1u);
        copy[0].index = 99;
        EXPECT_EQ(a[0].index, 1u);

        const Entry* block = a.data();
        GrowingArray<Entry> moved(std::move(a));
        EXPECT_EQ(moved.data(), block);
        EXPECT_EQ(a.size(), 0u);
        copy = std::move(moved);
        EXPECT_EQ(copy.data(), block);
        EXPECT_EQ(copy[0].index, 1u);

        const std::size_t capacity = copy.capacity();
        copy.clear(); // keeps the block for the next file
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(copy.capacity(), capacity);
        EXPECT_EQ(copy.data(), block);
        copy.push_back({3, 1.0f});
        EXPECT_EQ(copy[0].index, 3u);
        copy.release();
        EXPECT_EQ(copy.capacity(), 0u);
        EXPECT_EQ(copy.data(), nullptr);
    }
}

} // namespace
} // namespace zbuf
