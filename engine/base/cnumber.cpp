/*
 * Formats and parses numbers without letting the process locale change the decimal point.
 * Formatting walks the format string: plain text is copied, reals are built with std::to_chars and
 * padded by hand, and the other conversions go to snprintf one at a time with a rebuilt directive.
 * It all lands in one counting output that truncates as snprintf does. Parsing skips white space,
 * calls std::from_chars and adds strtod's handling of signs and range. Reading from a file first
 * collects a run of number characters, then passes it to that parser.
 */
#include "base/cnumber.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qvnum {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text as snprintf fills its buffer: cut to the size with a terminating zero, and the length
// of the whole text counted. Allocates nothing, since it runs for every number of an export.
class Output {
public:
    Output(char* out, std::size_t size) : out_(out), size_(size) {}
    void put(const char* text, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k)
            put(text[k]);
    }
    void put(char c, std::size_t count = 1) {
        // length_ goes on counting after the buffer is full, and one byte is kept for the
        // terminator. With size 4, the text abcdef stores abc and counts 6.
        for (std::size_t k = 0; k < count; ++k, ++length_)
            if (length_ + 1 < size_)
                out_[length_] = c;
    }
    // One conversion through snprintf, written in place.
    template <typename T> void print(const char* directive, T value) {
        // When the buffer is full, snprintf gets a null pointer and size 0 and only counts.
        // Otherwise the zero it writes is overwritten by whatever comes next.
        const bool room = length_ < size_;
        const int n = std::snprintf(room ? out_ + length_ : nullptr, room ? size_ - length_ : 0,
                                    directive, value);
        if (n > 0)
            length_ += std::size_t(n);
    }
    int finish() {
        if (size_ > 0)
            out_[std::min(length_, size_ - 1)] = '\0';
        return int(length_);
    }

private:
    char* out_;
    std::size_t size_;
    std::size_t length_ = 0;
};

bool hasFlag(const char* flags, char flag) {
    return std::strchr(flags, flag) != nullptr;
}

// One real as printf's conversion gives it in the C locale. Precisions above 300 are taken as
// 300.
void real(Output& out, double value, char conversion, int precision, const char* flags, int width) {
    const char lower = char(std::tolower(static_cast<unsigned char>(conversion)));
    const std::chars_format form = lower == 'f'   ? std::chars_format::fixed
                                   : lower == 'e' ? std::chars_format::scientific
                                   : lower == 'a' ? std::chars_format::hex
                                                  : std::chars_format::general;
    // Hex without a precision stays negative, which selects the to_chars call without one and so
    // the shortest exact digits.
    if (precision < 0 && lower != 'a')
        precision = 6;
    // The cap bounds the text: a sign, 309 digits, the point and 300 decimals make 611 characters,
    // which fit the 720 of the buffer.
    precision = std::min(precision, 300);
    // The longest fixed text of a double: 309 digits before the point, then the precision.
    char buffer[720];
    const std::to_chars_result r =
        precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value, form)
                      : std::to_chars(buffer, buffer + sizeof buffer, value, form, precision);
    const char* digits = buffer;
    const char* end = r.ec == std::errc() ? r.ptr : buffer;
    char sign = '\0';
    // The minus is taken off the digits so that the 0x prefix and the padding zeros can go between
    // them.
    if (digits < end && *digits == '-') {
        sign = '-';
        ++digits;
    } else if (hasFlag(flags, '+')) {
        sign = '+';
    } else if (hasFlag(flags, ' ')) {
        sign = ' ';
    }
    const bool prefix = lower == 'a' && std::isfinite(value);
    const bool upper = conversion != lower;
    const std::size_t length = std::size_t(end - digits) + (sign ? 1 : 0) + (prefix ? 2 : 0);
    // For -1.5 with width 8, precision 2 and the 0 flag, the digits are 1.50 and length is 5, so
    // pad is 3 and the text is -0001.50.
    const std::size_t pad = width > int(length) ? std::size_t(width) - length : 0;
    const bool left = hasFlag(flags, '-');
    const bool zeros = !left && hasFlag(flags, '0') && std::isfinite(value);
    if (!left && !zeros)
        out.put(' ', pad);
    if (sign)
        out.put(sign);
    if (prefix)
        out.put(upper ? "0X" : "0x", 2);
    if (zeros)
        out.put('0', pad);
    for (const char* c = digits; c < end; ++c)
        out.put(upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c);
    if (left)
        out.put(' ', pad);
}

} // namespace

int vformat(char* buffer, std::size_t size, const char* format, va_list args) {
    Output out(buffer, size);
    for (const char* p = format; *p;) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.put('%');
            ++p;
            continue;
        }
        char flags[8] = {};
        std::size_t flagCount = 0;
        // strchr also finds the terminating zero of its list, so the test of *p is what stops this
        // loop at the end of the format.
        while (*p && std::strchr("-+ #0", *p)) {
            // At most 6 flags are kept, at indexes 0 to 5. A negative '*' width may add one more
            // at index 6, and index 7 stays zero as the terminator.
            if (flagCount + 2 < sizeof flags)
                flags[flagCount++] = *p;
            ++p;
        }
        int width = -1;
        if (*p == '*') {
            width = va_arg(args, int);
            ++p;
            // A negative width from the arguments means left-justify in its absolute value, as in
            // printf: -5 becomes the flag '-' and width 5.
            if (width < 0) {
                flags[flagCount++] = '-';
                width = -width;
            }
        } else if (std::isdigit(static_cast<unsigned char>(*p))) {
            width = 0;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                width = width * 10 + (*p++ - '0');
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            if (*p == '*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (std::isdigit(static_cast<unsigned char>(*p)))
                    precision = precision * 10 + (*p++ - '0');
            }
        }
        char length[3] = {};
        std::size_t lengthCount = 0;
        while (*p && std::strchr("hlLqjzt", *p)) {
            if (lengthCount + 1 < sizeof length)
                length[lengthCount++] = *p;
            ++p;
        }
        const char conversion = *p ? *p++ : '\0';
        if (conversion && std::strchr("fFeEgGaA", conversion)) {
            // A long double has to be fetched as its own type to keep the argument list in step;
            // it is then narrowed to double.
            const double value = std::strcmp(length, "L") == 0 ? double(va_arg(args, long double))
                                                               : va_arg(args, double);
            real(out, value, conversion, precision, flags, width);
            continue;
        }
        // The other conversions do not depend on the locale: printf writes them one by one.
        char directive[64];
        int at = std::snprintf(directive, sizeof directive, "%%%s", flags);
        if (width >= 0)
            at += std::snprintf(directive + at, sizeof directive - std::size_t(at), "%d", width);
        if (precision >= 0)
            at +=
                std::snprintf(directive + at, sizeof directive - std::size_t(at), ".%d", precision);
        std::snprintf(directive + at, sizeof directive - std::size_t(at), "%s%c", length,
                      conversion);
        const bool isSigned = conversion == 'd' || conversion == 'i';
        const std::string_view mark(length);
        // The type fetched has to match the length mark, or later arguments would be misread. h
        // and hh take the last branch, since such arguments are promoted to int; the directive
        // keeps the mark, so snprintf narrows the value.
        if (isSigned || (conversion && std::strchr("uoxX", conversion))) {
            if (mark == "l")
                isSigned ? out.print(directive, va_arg(args, long))
                         : out.print(directive, va_arg(args, unsigned long));
            else if (mark == "ll" || mark == "q")
                isSigned ? out.print(directive, va_arg(args, long long))
                         : out.print(directive, va_arg(args, unsigned long long));
            else if (mark == "z")
                out.print(directive, va_arg(args, std::size_t));
            else if (mark == "j")
                out.print(directive, va_arg(args, std::intmax_t));
            else if (mark == "t")
                out.print(directive, va_arg(args, std::ptrdiff_t));
            else
                isSigned ? out.print(directive, va_arg(args, int))
                         : out.print(directive, va_arg(args, unsigned int));
        } else if (conversion == 'c') {
            out.print(directive, va_arg(args, int));
        } else if (conversion == 's') {
            out.print(directive, va_arg(args, const char*));
        } else if (conversion == 'p') {
            out.print(directive, va_arg(args, void*));
        }
    }
    return out.finish();
}

int format(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vformat(out, size, format, args);
    va_end(args);
    return n;
}

double parseReal(const char* text, const char** end) {
    const char* p = text;
    while (isBlank(*p))
        ++p;
    // Noted now because from_chars leaves value unchanged on a range error, so the sign has to be
    // put back by hand.
    const bool negative = *p == '-';
    // from_chars takes a '-' but not a '+'.
    if (*p == '+' && p[1] != '-')
        ++p;
    // A '+' followed by '-' was not skipped, so from_chars rejects +-5 instead of reading it as
    // -5.
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(p, p + std::strlen(p), value);
    if (r.ec == std::errc::invalid_argument) {
        if (end)
            *end = text;
        return 0.0;
    }
    if (r.ec == std::errc::result_out_of_range) {
        // Too small a number reads as zero, too large a one as infinity, as strtod gives them.
        const char* exponent = std::find_if(p, r.ptr, [](char c) { return c == 'e' || c == 'E'; });
        // 1e-400 gives zero and -1e400 gives minus infinity; r.ptr already stands behind the whole
        // number.
        const bool tiny = exponent != r.ptr && exponent[1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
        if (negative)
            value = -value;
    }
    if (end)
        *end = r.ptr;
    return value;
}

int readReal(FILE* file, float* value) {
    int c = std::fgetc(file);
    while (c != EOF && isBlank(char(c)))
        c = std::fgetc(file);
    if (c == EOF)
        return EOF;
    std::string token;
    // Letters other than e and E end the run, so inf and nan are not read here.
    while (c != EOF && token.size() < 512 &&
           (std::isdigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) {
        token += char(c);
        c = std::fgetc(file);
    }
    // The character that ended the run goes back, so the next read starts with it: after reading
    // 1.5 from 1.5,2 that is the comma.
    if (c != EOF)
        std::ungetc(c, file);
    const char* end = nullptr;
    const double parsed = parseReal(token.c_str(), &end);
    if (token.empty() || end == token.c_str())
        return 0;
    *value = float(parsed);
    return 1;
}

} // namespace qvnum
