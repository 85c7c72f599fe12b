#include "text/cp932.h"

#include <gtest/gtest.h>
#include <string>

using qvtext::sj;

namespace {

constexpr auto npos = std::string_view::npos;

// "表" and "ソ" end in the byte of '\'; "ア" ends in the byte of 'A'.
const std::string hyou = "\x95\x5C";
const std::string so = "\x83\x5C";
const std::string a = "\x83\x41";

} // namespace

TEST(Cp932, LeadBytesAreTheTwoRanges) {
    struct Case {
        unsigned char byte;
        bool lead;
    } cases[] = {{0x00, false}, {0x5C, false}, {0x7F, false}, {0x80, false},
                 {0x81, true},  {0x9F, true},  {0xA0, false}, {0xDF, false},
                 {0xE0, true},  {0xFC, true},  {0xFD, false}, {0xFF, false}};
    for (const Case& c : cases)
        EXPECT_EQ(qvtext::isLeadByte(c.byte), c.lead) << int(c.byte);
}

TEST(Cp932, JapaneseLiteralsBecomeCp932Bytes) {
    EXPECT_EQ(sj("表"), hyou);
    EXPECT_EQ(sj("ソ"), so);
    EXPECT_EQ(sj("ルート"), "\x83\x8B\x81\x5B\x83\x67");
    EXPECT_EQ(sj("abc"), "abc");
    EXPECT_EQ(sj(nullptr), "");
    EXPECT_EQ(sj(""), "");
}

TEST(Cp932, ConvertsBothWaysWithoutLoss) {
    for (const char* utf8 : {"表示ソフト", "C:\\表\\ソ.txt", "半角ｶﾅ", "①№", "Tolvane PRO"}) {
        const std::string cp932 = qvtext::fromUtf8(utf8);
        EXPECT_EQ(qvtext::toUtf8(cp932), utf8);
    }
    EXPECT_EQ(qvtext::toUtf8(hyou + so), "表ソ");
}

TEST(Cp932, UnconvertibleCharactersBecomeQuestionMarks) {
    struct Case {
        std::string cp932;
        std::string utf8;
    } toUtf8[] = {
        {"a\x80z", "a?z"}, // no such single byte
        {"a\x95", "a?"},   // lead byte cut off at the end
        {"\x95\x0A"
         "b",
         "?\nb"}, // broken pair: the line feed behind it survives
        {"x\xFDy", "x?y"},
    };
    for (const Case& c : toUtf8)
        EXPECT_EQ(qvtext::toUtf8(c.cp932), c.utf8);
    EXPECT_EQ(qvtext::fromUtf8("a\xF0\x9F\x98\x80z"), "a?z"); // an emoji has no CP932 code
    EXPECT_EQ(qvtext::fromUtf8("a\xC3z"), "a?z");             // broken UTF-8
    EXPECT_EQ(qvtext::fromUtf8("表\xE8\xA1"), hyou + "?");    // cut short at the end
}

TEST(Cp932, ScannersSkipTrailBytes) {
    const std::string path = "C:" + hyou + "\\" + so + "\\x";
    EXPECT_EQ(qvtext::find(path, '\\'), 4u);
    EXPECT_EQ(qvtext::find(path, '\\', 5), 7u);
    EXPECT_EQ(qvtext::find(path, '\\', 3), 4u); // starting inside "表" finds no trail byte
    EXPECT_EQ(qvtext::findLast(path, '\\'), 7u);
    EXPECT_EQ(qvtext::find(hyou + so, '\\'), npos);
    EXPECT_EQ(qvtext::findLast(hyou + so, '\\'), npos);
    EXPECT_EQ(qvtext::find(a, 'A'), npos);
    EXPECT_EQ(qvtext::find("abc", 'c', 3), npos);
    EXPECT_EQ(qvtext::find("", 'c'), npos);

    EXPECT_EQ(qvtext::findAny(path, "/\\"), 4u);
    EXPECT_EQ(qvtext::findAny(path, "/\\", 5), 7u);
    EXPECT_EQ(qvtext::findLastAny(so + "/" + hyou, "/\\"), 2u);
    EXPECT_EQ(qvtext::findLastAny(so + hyou, "/\\"), npos);
    // A lead byte at the very end is a character of its own.
    EXPECT_EQ(qvtext::find("ab\x95", '\x95'), 2u);
}

TEST(Cp932, CutsOnlyAtCharacterBoundaries) {
    const std::string s = "a" + so + "b" + hyou; // a ソ b 表: 6 bytes
    struct Case {
        std::size_t max;
        std::size_t cut;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {5, 4}, {6, 6}, {100, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(qvtext::cutAtBoundary(s, c.max), c.cut) << c.max;
    EXPECT_EQ(qvtext::cutAtBoundary("ab\x95", 3), 3u);
}

TEST(Cp932, FoldsAsciiLettersOnly) {
    // The trail byte 'A' of "ア" must stay, or the character turns into "ャ".
    EXPECT_EQ(qvtext::toLowerAscii(a + "BcD"), a + "bcd");
    EXPECT_EQ(qvtext::toUpperAscii("\x83\x61"
                                   "bC"),
              "\x83\x61"
              "BC");
    EXPECT_EQ(qvtext::toLowerAscii(hyou + "X"), hyou + "x");
    EXPECT_EQ(qvtext::toUpperAscii(""), "");
}
