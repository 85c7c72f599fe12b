// Numbers as the modeller's boxes and messages show them: a digit format such as "####0.00"
// (optional digits '#', required digits '0', the decimals fixed by the digits after the point)
// and the general form, the shortest text that reads back as the same single.
#pragma once

#include <QString>
#include <cstdint>

// The value rounded to the format's decimals (halves away from zero), with at least as many
// integer digits as the format has '0' before its point; no grouping, a minus only when the
// rounded value is not zero.
QString formatNumber(double value, const QString& format);

// The shortest plain decimal text that reads back as the same single ("0.5", "-1E+10" never:
// large values are written out in full, as the range messages name them).
QString generalNumber(float value);

// Whether the text is a number in the modeller's sense: blanks around it allowed, an optional
// sign, digits with at most one point, an optional exponent; nothing else.
bool isNumericText(const QString& text, double* value = nullptr);

// The same form, read whatever its size: a value beyond the double range answers infinite (so
// that a range check takes the bound), one too small answers 0.
bool numericTextValue(const QString& text, double* value);

// The number at the start of a setting's text, read with a full stop as the decimal
// separator; 0 when the text does not begin with a number.
double leadingNumber(const QString& text);

// LengthFormat and LengthStep for a length unit; false (both left) for another unit.
bool lengthFormatOf(int32_t unit, QString& format, float& step);
