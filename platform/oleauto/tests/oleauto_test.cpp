/*
 * Checks the memory layout of Basic strings, the treatment of null as an empty string and the
 * index bounds of safe array elements.
 */
#include "oleauto/oleauto.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(BasicString, HoldsLengthBytesAndTerminator) {
    const char text[] = "ab\0cd";
    // The length is given explicitly because of the zero byte inside: strlen would stop at 2.
    QvBasicString s = qvAllocBasicString(text, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(qvBasicStringLength(s), 5u);
    EXPECT_EQ(std::memcmp(s, text, 5), 0);
    EXPECT_EQ(s[5], '\0');
    uint32_t prefix;
    std::memcpy(&prefix, s - 4, 4);
    EXPECT_EQ(prefix, 5u);
    EXPECT_EQ(qvole::view(s).size(), 5u);
    qvFreeBasicString(s);
}

TEST(BasicString, NullIsTheEmptyString) {
    EXPECT_EQ(qvBasicStringLength(nullptr), 0u);
    EXPECT_TRUE(qvole::view(nullptr).empty());
    qvFreeBasicString(nullptr);
    QvBasicString s = qvAllocBasicString(nullptr, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(qvBasicStringLength(s), 0u);
    EXPECT_EQ(s[0], '\0');
    qvFreeBasicString(s);
}

TEST(SafeArray, ElementsOnlyInsideTheBounds) {
    int32_t data[3] = {10, 20, 30};
    QvSafeArray a{sizeof(int32_t), 1, 3, data};
    // With lower bound 1 and count 3, index 0 gives offset -1 and index 4 gives offset 3, both
    // outside 0 to 2.
    EXPECT_EQ(qvole::element(&a, 0), nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(qvole::element(&a, 1)), 10);
    EXPECT_EQ(*static_cast<int32_t*>(qvole::element(&a, 3)), 30);
    EXPECT_EQ(qvole::element(&a, 4), nullptr);
    QvSafeArray empty{sizeof(int32_t), 0, 0, data};
    EXPECT_EQ(qvole::element(&empty, 0), nullptr);
}
