/*
 * Turns numbers into text and text into numbers for the boxes and settings. The two writers go by
 * a digit format or by the shortest text of a single. Of the readers, numericTextValue accepts or
 * refuses the whole text, and isNumericText adds the demand for a finite value, while
 * leadingNumber takes what it can from the start and falls back to 0.
 */
#include "numberformat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

QString formatNumber(double value, const QString& format) {
    // "####0.00" gives two decimals and one required integer digit; without a point every '0'
    // counts as an integer digit.
    const int point = format.indexOf(QLatin1Char('.'));
    int decimals = 0;
    int integerZeros = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (point >= 0 && i > point) {
            if (c == QLatin1Char('0') || c == QLatin1Char('#'))
                ++decimals;
        } else if (c == QLatin1Char('0')) {
            ++integerZeros;
        }
    }
    // Infinity and NaN give a bare "0", without the format's decimals.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Round half away from zero at the format's decimals, on the decimal text of the value so
    // that 0.125 with two decimals gives 0.13 as the value is written.
    const double scale = std::pow(10.0, decimals);
    double magnitude = std::fabs(value);
    // The tiny factor lifts products that binary storage left just under a half: 1.005 * 100 is
    // 100.49999999999999, which would round to 100, but so becomes 101 and gives 1.01.
    const double scaled = std::round(magnitude * scale * (1 + 1e-15));
    magnitude = scaled / scale;
    QString text = QString::number(magnitude, 'f', decimals);
    const int dot = text.indexOf(QLatin1Char('.'));
    const int integerDigits = dot < 0 ? int(text.size()) : dot;
    if (integerDigits < integerZeros)
        text.prepend(QString(integerZeros - integerDigits, QLatin1Char('0')));
    else if (integerZeros == 0 && text.startsWith(QLatin1String("0")) && dot == 1)
        text.remove(0, 1); // "#.00" writes .50 as the original did
    // The test is on the rounded value, so -0.04 with one decimal gives "0.0" and not "-0.0".
    if (value < 0 && scaled != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString generalNumber(float value) {
    char buffer[64];
    if (!std::isfinite(value))
        return QStringLiteral("0");
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // The plain to_chars picks the shorter notation, so 1e10 arrives as "1e+10" and is written
    // again as "10000000000". From 1e15 up the exponent stays.
    if (text.find('e') != std::string::npos && std::fabs(value) < 1e15f) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        text.assign(buffer, result.ptr);
    }
    return QString::fromStdString(text);
}

bool numericTextValue(const QString& text, double* value) {
    std::string bytes = text.toStdString();
    const std::size_t first = bytes.find_first_not_of(' ');
    bytes = first == std::string::npos ? std::string() : bytes.substr(first);
    // With nothing left, npos + 1 wraps to 0 and the erase removes nothing.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    // The one form of a number: a sign, digits with at most one point, an optional exponent.
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    bool negative = false;
    if (i < n && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';
    const std::size_t start = i;
    int digits = 0;
    while (i < n && bytes[i] >= '0' && bytes[i] <= '9')
        ++i, ++digits;
    if (i < n && bytes[i] == '.') {
        ++i;
        while (i < n && bytes[i] >= '0' && bytes[i] <= '9')
            ++i, ++digits;
    }
    // "5." and ".5" pass, a lone sign or point does not. From here on the text after the sign is
    // known not to be empty.
    if (digits == 0)
        return false;
    if (i < n && (bytes[i] == 'e' || bytes[i] == 'E')) {
        ++i;
        if (i < n && (bytes[i] == '+' || bytes[i] == '-'))
            ++i;
        int exponentDigits = 0;
        while (i < n && bytes[i] >= '0' && bytes[i] <= '9')
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    // Read without regard to the locale; a value beyond the double range is infinite, one
    // below its smallest is zero.
    std::string body = bytes.substr(start);
    if (body.front() == '.')
        body.insert(body.begin(), '0');
    double parsed = 0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small with the same code and leaves parsed unset,
        // so the exponent's sign decides: "1e-400" gives 0, "1e400" HUGE_VAL. The form check above
        // ensures a character after the 'e'.
        const std::size_t e = body.find_first_of("eE");
        const bool tiny = e != std::string::npos && body[e + 1] == '-';
        parsed = tiny ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        return false;
    }
    if (value)
        *value = negative ? -parsed : parsed;
    return true;
}

// "1e400" has the right form but is refused here as infinite; on false the caller's value stays
// untouched.
bool isNumericText(const QString& text, double* value) {
    double parsed = 0;
    if (!numericTextValue(text, &parsed) || !std::isfinite(parsed))
        return false;
    if (value)
        *value = parsed;
    return true;
}

double leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'+' || t[end] == u'-'))
        ++end;
    bool digits = false;
    // isDigit also accepts digits of other scripts; the limit of 128 keeps to ASCII.
    while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128) {
        ++end;
        digits = true;
    }
    if (end < t.size() && t[end] == u'.') {
        ++end;
        while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128) {
            ++end;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // An exponent counts only when digits follow it.
    if (end < t.size() && (t[end] == u'e' || t[end] == u'E')) {
        // Looks ahead without moving end, so "3em" still reads as 3, while "2e3x" reads as 2000.
        qsizetype e = end + 1;
        if (e < t.size() && (t[e] == u'+' || t[e] == u'-'))
            ++e;
        if (e < t.size() && t[e].isDigit() && t[e].unicode() < 128) {
            while (e < t.size() && t[e].isDigit() && t[e].unicode() < 128)
                ++e;
            end = e;
        }
    }
    bool ok = false;
    const double value = t.left(end).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

bool lengthFormatOf(int32_t unit, QString& format, float& step) {
    struct UnitFormat {
        const char* format;
        float step;
    };
    // mm, cm, m, inch.
    static constexpr UnitFormat formats[] = {
        {"####0.0", 0.1f}, {"####0.00", 0.01f}, {"####0.0000", 0.0001f}, {"####0.00", 0.01f}};
    // Guards the index into the four rows. In each row the step is one unit of the last decimal
    // shown, as 0.0001 for "####0.0000".
    if (unit < 0 || unit > 3)
        return false;
    format = QString::fromLatin1(formats[unit].format);
    step = formats[unit].step;
    return true;
}
