// Checked numeric input and the number texts it writes, on real line edits.
#include "modellertest.h"

#include "common/numberformat.h"
#include "common/numericinput.h"

#include <QLineEdit>
#include <clocale>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace modellertest;

// Zeros in the format force digits, while # adds none: 0.5 under "#.00" has no leading zero. A
// carry may lengthen the number, as 1999.6 becomes 2000, and a negative value that rounds to zero
// loses its sign, so -0.001 reads "0.00".
TEST(NumberFormat, DigitFormatsRoundAndPad) {
    const struct {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        {100, "####0.0", "100.0"}, {0.05, "####0.0000", "0.0500"}, {-1.8, "0.00", "-1.80"},
        {2.345, "0.00", "2.35"},   {-0.001, "0.00", "0.00"},       {1999.6, "####0", "2000"},
        {0.5, "#.00", ".50"},      {180, "####0.00", "180.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value, QString::fromLatin1(c.format)), QString::fromLatin1(c.text))
            << c.value << " " << c.format;
}

// Shortest is meant for a float: 0.1f widened to double is about 0.10000000149, yet "0.1" is
// enough to read the same float back. The second comparison is therefore exact, without a
// tolerance. Large values are written out in full, not with an exponent.
TEST(NumberFormat, GeneralFormIsTheShortestTextThatReadsBack) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.5f, "0.5"},     {0.0001f, "0.0001"}, {-1e10f, "-10000000000"},
                 {1e6f, "1000000"}, {0.1f, "0.1"},       {2000, "2000"},
                 {1.8f, "1.8"}};
    for (const auto& c : cases) {
        EXPECT_EQ(generalNumber(c.value), QString::fromLatin1(c.text));
        EXPECT_EQ(generalNumber(c.value).toFloat(), c.value);
    }
}

// Digits may be missing on one side of the point but not on both. Hexadecimal, "inf" and "nan" are
// forms that strtod accepts, so a successful strtod is not enough to call a text numeric.
TEST(NumberFormat, NumericTextsAreDecimalForms) {
    for (const char* yes : {"1", " -2.5 ", "1e3", "+.5", "3."})
        EXPECT_TRUE(isNumericText(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", "abc", "0x10", "inf", "nan", "1,5", "-", "."})
        EXPECT_FALSE(isNumericText(QString::fromLatin1(no))) << no;
}

// The arguments after the box are the fallback 7, the bounds 0 and 100 and the display format. A
// number out of range moves to the nearer bound, but a text that is not accepted as a number takes
// the fallback. The answer is not rounded to the format: 42.25 is returned whole while the box
// shows 42.3.
TEST(CheckedInput, RealCheckKeepsCorrectsOrFallsBack) {
    app();
    const QString range = QStringLiteral("入力値は 0～100 の範囲で指定してください");
    const QString notNumber = QStringLiteral(" 0～100 の範囲で数値を入力してください");
    const struct {
        const char* entry;
        float answer;
        const char* shown;
        QString message;
    } cases[] = {
        {"150", 100, "100.0", range},   {"-3", 0, "0.0", range},
        {"abc", 7, "7.0", notNumber},   {"12345678901", 7, "7.0", notNumber},
        {"1e1", 10, "10.0", QString()}, {"42.25", 42.25f, "42.3", QString()},
    };
    for (const auto& c : cases) {
        // A new recorder for each case keeps boxes of earlier entries out of the count.
        BoxRecorder boxes;
        QLineEdit box(QString::fromLatin1(c.entry));
        EXPECT_EQ(Qvb_CheckSingleText(&box, 7, 0, 100, QStringLiteral("####0.0")), c.answer)
            << c.entry;
        EXPECT_EQ(box.text(), QString::fromLatin1(c.shown)) << c.entry;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.boxes.empty()) << c.entry;
        } else {
            // ASSERT stops here when no box came up, since the next lines index the first one.
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.entry;
            EXPECT_EQ(boxes.boxes[0].text, c.message);
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("入力値範囲オーバー"));
            // Only the bits under 0x70 are compared, so other style bits may differ.
            EXPECT_EQ(boxes.boxes[0].style & 0x70, QV_MB_ICONWARNING);
        }
    }
}

// Fallback 5, bounds 1 and 99. 2.5 goes down to 2 and 3.5 up to 4, which rounding halves upwards
// would not give. Rounding alone brings no message; a bound or the fallback does.
TEST(CheckedInput, WholeNumberCheckRoundsHalvesToEvenAndBoundsLargeValues) {
    app();
    const struct {
        const char* entry;
        int32_t answer;
        bool message;
    } cases[] = {{"2.5", 2, false},        {"3.5", 4, false},         {"0", 1, true},
                 {"1000000000", 99, true}, {"-99999999999", 1, true}, {"x", 5, true}};
    for (const auto& c : cases) {
        BoxRecorder boxes;
        QLineEdit box(QString::fromLatin1(c.entry));
        EXPECT_EQ(Qvb_CheckLongText(&box, 5, 1, 99), c.answer) << c.entry;
        EXPECT_EQ(box.text(), QString::number(c.answer));
        EXPECT_EQ(boxes.boxes.size(), c.message ? 1u : 0u) << c.entry;
    }
    BoxRecorder boxes;
    QLineEdit box(QStringLiteral("0"));
    Qvb_CheckLongText(&box, 5, 1, 99);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("入力値は 1～99 の範囲で指定してください"));
}

// The one form of a number, and sizes beyond every range read as beyond the bounds.
TEST(CheckedInput, TheNumericFormIsFixedAndHugeValuesTakeTheBounds) {
    // The value pointer may be null when only the form matters. "1e999" is numeric although no
    // double can hold it: form and size are judged separately.
    for (const char* yes : {"  12 ", "-0.5", "+3", "1E-2", "7.", ".25", "1e999"})
        EXPECT_TRUE(numericTextValue(QString::fromLatin1(yes), nullptr)) << yes;
    // Spaces around a number are accepted, but a tab is not.
    for (const char* no :
         {"1.2.3", "1e", "--1", "1 2", "\t1", "1,000", "0x1A", "Infinity", "nan", "1e+", "e5", "+"})
        EXPECT_FALSE(numericTextValue(QString::fromLatin1(no), nullptr)) << no;
    app();
    // 2147483648 is one above the largest int32_t; wrapped to 32 bits it would turn negative and
    // give 1 instead of 99. "1e-999" reads as 0, which is inside the real range but below the
    // whole minimum of 1. For 99.5 rounding to even would give 100, yet the answer stays within
    // the bound 99.
    const struct {
        const char* entry;
        float real;
        int32_t whole;
    } cases[] = {// eleven characters before the point are too many for the real check
                 {"1e999", 100, 99},    {"-1e999", 0, 1},      {"1e-999", 0, 1},
                 {"-2147483649", 7, 1}, {"-4294967297", 7, 1}, {"2147483648", 100, 99},
                 {"99.5", 99.5f, 99},   {"98.5", 98.5f, 98}};
    for (const auto& c : cases) {
        BoxRecorder boxes;
        QLineEdit real(QString::fromLatin1(c.entry));
        EXPECT_EQ(Qvb_CheckSingleText(&real, 7, 0, 100, QStringLiteral("0.0")), c.real) << c.entry;
        // A second line edit is needed because the first check rewrites its box: "-2147483649"
        // would already read "7.0" here.
        QLineEdit whole(QString::fromLatin1(c.entry));
        EXPECT_EQ(Qvb_CheckLongText(&whole, 5, 1, 99), c.whole) << c.entry;
        EXPECT_EQ(whole.text(), QString::number(c.whole)) << c.entry;
    }
    // The full 32-bit range: its ends are inside it, the value below is below the minimum.
    const int32_t low = std::numeric_limits<int32_t>::min();
    BoxRecorder boxes;
    QLineEdit box(QStringLiteral("-2147483648"));
    EXPECT_EQ(Qvb_CheckLongText(&box, 0, low, 5), low);
    EXPECT_TRUE(boxes.boxes.empty());
    box.setText(QStringLiteral("-2147483649"));
    // The answer equals the one for the valid entry before it, so only the message shows that this
    // value was moved to the bound.
    EXPECT_EQ(Qvb_CheckLongText(&box, 0, low, 5), low);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("入力値は -2147483648～5 の範囲で指定してください"));
}

// Under a locale with a decimal comma the point still separates the decimals.
TEST(CheckedInput, NumbersReadTheSameUnderADecimalCommaLocale) {
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the string behind the
    // returned pointer.
    const std::string kept = before ? before : "C";
    // A null result leaves the locale as it was, so skipping needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    double value = 0;
    // EXPECT rather than ASSERT, so that a failure still reaches the restore and later tests do
    // not run with the decimal comma.
    EXPECT_TRUE(numericTextValue(QStringLiteral("2.5"), &value));
    EXPECT_EQ(value, 2.5);
    EXPECT_FALSE(numericTextValue(QStringLiteral("2,5"), &value));
    std::setlocale(LC_NUMERIC, kept.c_str());
}
