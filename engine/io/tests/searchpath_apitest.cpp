// The search path lists through libvendra.so.
#include "vendra.h"

#include "../../model/tests/apitest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apitest::basic;
using apitest::text;

class SearchPathApi : public apitest::EngineApiTest {
protected:
    // The folders are removed from both lists before the engine goes down, so that no test starts
    // with the entries of another. The last string read is freed here as well.
    void TearDown() override {
        Qvi_ClearSearchPath(0);
        Qvi_ClearSearchPath(1);
        qvFreeBasicString(out);
        EngineApiTest::TearDown();
    }

    // Answers what the engine returns, the number of entries after the insertion.
    int32_t set(int32_t list, int16_t position, const std::string& folder) {
        QvBasicString s = basic(folder);
        const int32_t n = Qvi_SetSearchPath(list, position, &s);
        qvFreeBasicString(s);
        return n;
    }
    int32_t change(int32_t list, int16_t position, const std::string& folder) {
        QvBasicString s = basic(folder);
        const int32_t n = Qvi_ChangeSearchPath(list, position, &s);
        qvFreeBasicString(s);
        return n;
    }
    // Reads the list through the one string in out, which each call fills anew and TearDown
    // finally frees. The text is copied before the next call replaces it.
    std::vector<std::string> entries(int32_t list) {
        std::vector<std::string> all;
        const int32_t n = Qvi_GetSearchPathNum(list);
        for (int16_t k = 0; k < n; ++k) {
            EXPECT_EQ(Qvi_GetSearchPath(list, k, &out), 0);
            all.push_back(text(out));
        }
        return all;
    }

    QvBasicString out = nullptr;
};

TEST_F(SearchPathApi, InsertChangeSwapDelete) {
    EXPECT_EQ(set(0, 0, "/b"), 1);
    EXPECT_EQ(set(0, 0, "/a"), 2); // position 0 goes first
    // A position beyond the end appends: 99 in a list of two becomes the third entry.
    EXPECT_EQ(set(0, 99, "/d"), 3);
    EXPECT_EQ(entries(0), (std::vector<std::string>{"/a", "/b", "/d"}));

    EXPECT_EQ(change(0, 2, "/c"), 3);
    EXPECT_EQ(change(0, 3, "/e"), 4); // at the count: appended
    EXPECT_EQ(entries(0), (std::vector<std::string>{"/a", "/b", "/c", "/e"}));

    // Swapping an entry with itself, or with a position that does not exist, answers 0 and leaves
    // the order alone.
    EXPECT_EQ(Qvi_SwapSearchPath(0, 1, 1), 0);
    EXPECT_EQ(Qvi_SwapSearchPath(0, 0, 9), 0);
    EXPECT_EQ(entries(0), (std::vector<std::string>{"/a", "/b", "/c", "/e"}));
    EXPECT_EQ(Qvi_SwapSearchPath(0, 0, 3), 0);
    EXPECT_EQ(entries(0), (std::vector<std::string>{"/e", "/b", "/c", "/a"}));

    EXPECT_EQ(Qvi_DeleteSearchPath(0, 1), 3);
    // Position 7 does not exist, so nothing is removed and the answer is still the count of 3.
    EXPECT_EQ(Qvi_DeleteSearchPath(0, 7), 3);
    EXPECT_EQ(entries(0), (std::vector<std::string>{"/e", "/c", "/a"}));
    EXPECT_TRUE(entries(1).empty()); // the lists are apart

    qvFreeBasicString(out);
    // With old text in place, the empty result below shows that reading past the last entry,
    // position 3 of three, clears the string.
    out = basic("stale");
    EXPECT_EQ(Qvi_GetSearchPath(0, 3, &out), 0);
    EXPECT_EQ(text(out), "");
    EXPECT_EQ(Qvi_ClearSearchPath(0), 0);
    EXPECT_EQ(Qvi_GetSearchPathNum(0), 0);
}

TEST_F(SearchPathApi, ShortPathIsThePathItself) {
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("wood.bmp"), "x");
    // The "/./" in the middle must be gone from the answer.
    QvBasicString path = basic(dir.path() + "/./wood.bmp");
    EXPECT_EQ(Qvi_GetShortPathName(&path, &out), 0);
    EXPECT_EQ(text(out), dir.file("wood.bmp"));
    qvFreeBasicString(path);

    // Nothing exists at this path. Its 9 + 300 = 309 characters are cut to 255.
    path = basic("/no/such/" + std::string(300, 'x'));
    EXPECT_EQ(Qvi_GetShortPathName(&path, &out), 0);
    EXPECT_EQ(text(out).size(), 255u);
    qvFreeBasicString(path);
}

} // namespace
