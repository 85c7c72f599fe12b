#include "numberformat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

QString formatNumber(double value, const QString& format) {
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
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Round half away from zero at the format's decimals, on the decimal text of the value so
    // that 0.125 with two decimals gives 0.13 as the value is written.
    const double scale = std::pow(10.0, decimals);
    double magnitude = std::fabs(value);
    const double scaled = std::round(magnitude * scale * (1 + 1e-15));
    magnitude = scaled / scale;
    QString text = QString::number(magnitude, 'f', decimals);
    const int dot = text.indexOf(QLatin1Char('.'));
    const int integerDigits = dot < 0 ? int(text.size()) : dot;
    if (integerDigits < integerZeros)
        text.prepend(QString(integerZeros - integerDigits, QLatin1Char('0')));
    else if (integerZeros == 0 && text.startsWith(QLatin1String("0")) && dot == 1)
        text.remove(0, 1); // "#.00" writes .50 as the original did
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
    if (text.find('e') != std::string::npos && std::fabs(value) < 1e15f) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        text.assign(buffer, result.ptr);
    }
    return QString::fromStdString(text);
}

bool isNumericText(const QString& text, double* value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const std::string bytes = trimmed.toStdString();
    // Only decimal forms: no hexadecimal, infinity or not-a-number that strtod would accept.
    int digits = 0;
    for (char c : bytes) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return false;
    }
    if (digits == 0)
        return false;
    char* end = nullptr;
    const double parsed = std::strtod(bytes.c_str(), &end);
    if (end != bytes.c_str() + bytes.size() || !std::isfinite(parsed))
        return false;
    if (value)
        *value = parsed;
    return true;
}
