// Numbers in files are written and read in the C locale's form ("0.5", never "0,5"), whatever
// locale the process runs in: a Qt program takes the user's, and the C library's printf and
// strtod follow it. These do what snprintf, strtod and fscanf("%f") do in the C locale, with
// std::to_chars and std::from_chars for the reals.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace qvnum {

// snprintf: the same conversions, flags, widths and precisions (also '*'); the reals through
// std::to_chars. Returns the length of the whole text, as snprintf does.
int format(char* out, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int vformat(char* out, std::size_t size, const char* format, va_list args);

// strtod: leading white space and a sign, then a decimal number, "inf" or "nan"; 0 with *end at
// the text when there is none, the infinity or zero of the sign when it is out of range.
double parseReal(const char* text, const char** end = nullptr);

// fscanf(file, "%f", value) for decimal numbers: skips white space, reads the run of digits,
// signs, points and exponent marks and parses it; 1 when it was a number, 0 when not, EOF at the
// end of the file.
int readReal(FILE* file, float* value);

} // namespace qvnum
