// The C locale's numbers: each format and text against what the C library gives in the C locale
// (the test program runs in it).
#include "base/cnumber.h"

#include "qvtest.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each of the 16 formats meets each of the 15 values, and both the text and the returned length
// must match snprintf.
TEST(CNumber, RealsFormatAsPrintfDoes) {
    // snprintf takes its decimal point from the process locale, so the expected texts are only
    // right while LC_NUMERIC is "C".
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const char* formats[] = {"%g",   "%.2g",   "%.6g", "%f",  "%.3f",    "%e",   "%E",   "%G",
                             "%10g", "%-10g|", "%+g",  "% g", "%010.3f", "%.0f", "%.0g", "%a"};
    const double values[] = {0.0,       -0.0,  0.5,      -1.25,     1234.5678,
                             1e-5,      1e21,  123456,   1234567,   3.14159265358979,
                             -2.5e-300, 1e300, INFINITY, -INFINITY, 0.1f};
    for (const char* format : formats)
        for (double value : values) {
            // The longest text is "%f" of 1e300: 301 digits, the point and 6 decimals make 308
            // characters, so 512 bytes never cut it.
            char expected[512], got[512];
            std::snprintf(expected, sizeof expected, format, value);
            const int n = qvnum::format(got, sizeof got, format, value);
            EXPECT_STREQ(got, expected) << format << " " << value;
            EXPECT_EQ(n, int(std::strlen(expected)));
        }
}

TEST(CNumber, OtherConversionsAndStarsPassThrough) {
    char got[256], expected[256];
    // A star takes an int argument of its own before the value: "%.*f" uses 3 and 2.0 / 3 for
    // "0.667", "%*d" uses 6 and 12 for "    12". Missing one would shift all later arguments.
    std::snprintf(expected, sizeof expected, "%d|%5s|%-4d|%x|%ld|%.*f|%*d|%%|%c|%zu", -42, "ab", 7,
                  255u, 1234567890123L, 3, 2.0 / 3, 6, 12, 'q', std::size_t(99));
    qvnum::format(got, sizeof got, "%d|%5s|%-4d|%x|%ld|%.*f|%*d|%%|%c|%zu", -42, "ab", 7, 255u,
                  1234567890123L, 3, 2.0 / 3, 6, 12, 'q', std::size_t(99));
    EXPECT_STREQ(got, expected);
    // Cut to the buffer like snprintf, with the whole length as the result.
    char small[6];
    // "0.125 0.25" is 10 characters long; six bytes hold the first five and the terminator.
    EXPECT_EQ(qvnum::format(small, sizeof small, "%g %g", 0.125, 0.25), 10);
    EXPECT_STREQ(small, "0.125");
}

TEST(CNumber, RealsParseAsStrtodDoes) {
    const char* texts[] = {"0.5",   "  -1.25e3xyz", "+7",     "\t12.", ".5",
                           "1e400", "-1e400",       "1e-400", "abc",   "",
                           "+-1",   "3.0,5",        "inf",    "-nan",  "  \r\n8"};
    for (const char* text : texts) {
        char* expectedEnd = nullptr;
        const double expected = std::strtod(text, &expectedEnd);
        const char* end = nullptr;
        const double got = qvnum::parseReal(text, &end);
        // NaN is unequal even to itself, so EXPECT_EQ would fail on a right answer.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << text;
        else
            EXPECT_EQ(got, expected) << text;
        // The end is compared as an offset: 9 for "  -1.25e3xyz", and 0 for "abc", where nothing
        // was converted.
        EXPECT_EQ(end - text, expectedEnd - text) << text;
    }
}

TEST(CNumber, RealsReadFromAFileAsFscanfDoes) {
    qvtest::TempDir dir;
    const std::string path = dir.file("numbers.txt");
    qvtest::writeText(path, "  0.5\n-2.25e1 ,3 x");
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    float v = 0;
    EXPECT_EQ(qvnum::readReal(file, &v), 1);
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_EQ(qvnum::readReal(file, &v), 1);
    EXPECT_FLOAT_EQ(v, -22.5f);
    // A read that meets something other than a number gives 0, unlike EOF at the end of the file,
    // and leaves that character for the next reader.
    EXPECT_EQ(qvnum::readReal(file, &v), 0); // the comma stays
    EXPECT_EQ(std::fgetc(file), ',');
    EXPECT_EQ(qvnum::readReal(file, &v), 1);
    EXPECT_FLOAT_EQ(v, 3.0f);
    EXPECT_EQ(qvnum::readReal(file, &v), 0);
    EXPECT_EQ(std::fgetc(file), 'x');
    EXPECT_EQ(qvnum::readReal(file, &v), EOF);
    std::fclose(file);
}

} // namespace
