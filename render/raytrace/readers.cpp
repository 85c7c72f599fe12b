#include "readers.h"

#include "paths/paths.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace lustrel {

bool readWholeFile(std::string_view path, std::string& out, uint64_t maxBytes) {
    out.clear();
    FILE* f = qvpath::openFile(path, "rb");
    if (!f)
        return false;
    // Room for the whole file at once where its size can be told (a large scene is then not
    // copied as the text grows); the reading below decides what is taken all the same.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        uint64_t(st.st_size) <= maxBytes) {
        try {
            out.reserve(size_t(st.st_size));
        } catch (const std::bad_alloc&) {
        }
    }
    bool ok = true;
    char chunk[65536];
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (n > 0) {
            if (out.size() + n > maxBytes) {
                ok = false;
                break;
            }
            out.append(chunk, n);
        }
        if (n < sizeof chunk) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (!ok)
        out.clear();
    return ok;
}

// ---- Words ----------------------------------------------------------------------------------

// A number of the plain form [-]digits[.digits] with at most 19 digits in all, read up to its
// first other character (end).
struct PlainNumber {
    const char* end;
    uint64_t digits; // all of them, the point left out
    int count;       // of digits
    int fraction;    // digits after the point, -1 without one
    bool negative;
};

namespace {

// The leading number of a word, as scanf reads it: an optional sign, then digits (and for a real
// a fraction and an exponent). Infinities and NaNs are not numbers here.
bool leadingDouble(std::string_view w, double& v) {
    const char* first = w.data();
    const char* last = w.data() + w.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last || (*first == '-' && first + 1 == last))
        return false;
    const char c = *first == '-' ? first[1] : *first;
    if (!(c >= '0' && c <= '9') && c != '.')
        return false;
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    return r.ec == std::errc() && std::isfinite(v);
}

// Eight digits at p (little-endian words): false when one of the characters is no digit.
inline bool eightDigits(const char* p, uint64_t& v) {
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if (((x & 0xF0F0F0F0F0F0F0F0) | (((x + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) !=
        0x3333333333333333)
        return false;
    x -= 0x3030303030303030;
    x = x * 10 + (x >> 8); // pairs of digits
    x = ((x & 0x000000FF000000FF) * (100 + (uint64_t(1000000) << 32)) +
         ((x >> 16) & 0x000000FF000000FF) * (1 + (uint64_t(10000) << 32))) >>
        32;
    v = uint32_t(x);
    return true;
}

// Appends the run of digits from p to m (which wraps for more than 19 digits, refused by the
// caller); the end of the run. Long runs (the fractions of a scene's coordinates) are taken
// eight digits at a time.
template <bool Long>
inline __attribute__((always_inline)) const char* appendDigits(const char* p, const char* last,
                                                               uint64_t& m) {
    if constexpr (Long && std::endian::native == std::endian::little) {
        uint64_t eight;
        while (last - p >= 8 && eightDigits(p, eight)) {
            m = m * 100000000 + eight;
            p += 8;
        }
    }
    for (; p != last && static_cast<unsigned char>(*p - '0') <= 9; ++p)
        m = m * 10 + uint64_t(*p - '0');
    return p;
}

inline __attribute__((always_inline)) bool readPlainNumber(const char* p, const char* last,
                                                           PlainNumber& n) {
    n.negative = p != last && *p == '-';
    if (n.negative)
        ++p;
    uint64_t m = 0;
    const char* from = p;
    p = appendDigits<false>(p, last, m);
    n.count = int(std::min<std::ptrdiff_t>(p - from, 20));
    n.fraction = -1;
    if (n.count > 0 && p != last && *p == '.') {
        const char* point = ++p;
        p = appendDigits<true>(p, last, m);
        n.fraction = int(std::min<std::ptrdiff_t>(p - point, 20));
        n.count += n.fraction;
        if (n.fraction == 0)
            return false;
    }
    n.end = p;
    n.digits = m;
    return n.count > 0 && n.count <= 19;
}

// The double nearest to a plain number whose digits make an integer below 2^53 and that has at
// most 22 of them after the point: the integer and the power of ten are exact doubles, so
// their one rounded quotient is that nearest double, as from_chars gives it.
inline bool exactDouble(const PlainNumber& n, double& v) {
    static constexpr double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (n.fraction > 22 || n.digits >= (uint64_t(1) << 53))
        return false;
    const double q = double(n.digits) / kPowers[n.fraction < 0 ? 0 : n.fraction];
    v = n.negative ? -q : q;
    return true;
}

} // namespace

void WordReader::skipBlanks() {
    const char* d = data_.data();
    size_t p = pos_;
    while (p < data_.size() && isBlank(d[p]))
        ++p;
    pos_ = p;
}

bool WordReader::atEnd() {
    skipBlanks();
    return pos_ >= data_.size();
}

bool WordReader::word(std::string_view& w) {
    skipBlanks();
    if (pos_ >= data_.size())
        return false;
    const size_t start = pos_;
    const size_t end = std::min(data_.size(), start + kMaxWord);
    const char* d = data_.data();
    size_t p = start;
    while (p < end && !isBlank(d[p]))
        ++p;
    pos_ = p;
    w = data_.substr(start, p - start);
    return true;
}

// The plain number that makes up the whole next word (the many numbers of a large scene are
// read in one pass over their characters); false when the next word is not one.
inline __attribute__((always_inline)) bool WordReader::plainWord(PlainNumber& n) {
    skipBlanks();
    const char* d = data_.data();
    const char* last = d + std::min(data_.size(), pos_ + kMaxWord);
    if (!readPlainNumber(d + pos_, last, n))
        return false;
    // A number of at most 21 characters ends before the longest word does.
    if (n.end != d + data_.size() && !isBlank(*n.end))
        return false;
    pos_ = size_t(n.end - d);
    return true;
}

bool WordReader::integer(int32_t& v) {
    const size_t start = pos_;
    PlainNumber n;
    if (plainWord(n)) {
        if (n.fraction < 0 && n.digits <= (n.negative ? uint64_t(1) << 31 : uint64_t(INT32_MAX))) {
            v = n.negative ? int32_t(-int64_t(n.digits)) : int32_t(n.digits);
            return true;
        }
        pos_ = start;
    }
    std::string_view w;
    if (word(w)) {
        std::string_view digits = w;
        if (!digits.empty() && digits[0] == '+')
            digits.remove_prefix(1);
        int64_t i = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), i);
        const bool whole = r.ec == std::errc() && r.ptr == digits.data() + digits.size();
        if (whole && i >= INT32_MIN && i <= INT32_MAX) {
            v = static_cast<int32_t>(i);
            return true;
        }
        double d = 0;
        if (leadingDouble(w, d) && d > -2147483649.0 && d < 2147483648.0) {
            v = static_cast<int32_t>(d);
            return true;
        }
    }
    pos_ = start;
    return false;
}

bool WordReader::real(float& v) {
    const size_t start = pos_;
    PlainNumber n;
    double d = 0;
    if (plainWord(n)) {
        if (exactDouble(n, d)) {
            v = static_cast<float>(d);
            return true;
        }
        pos_ = start;
    }
    std::string_view w;
    if (word(w) && leadingDouble(w, d) && std::fabs(d) <= 3.0e38) {
        v = static_cast<float>(d);
        return true;
    }
    pos_ = start;
    return false;
}

std::string_view WordReader::restOfLine() {
    const size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != '\n')
        ++pos_;
    std::string_view line = data_.substr(start, pos_ - start);
    if (pos_ < data_.size())
        ++pos_;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool WordReader::upToQuote(std::string_view& text) {
    const size_t q = data_.find('"', pos_);
    if (q == std::string_view::npos)
        return false;
    text = data_.substr(pos_, q - pos_);
    pos_ = q + 1;
    return true;
}

bool WordReader::pathWord(std::string& path) {
    std::string_view w;
    if (!word(w))
        return false;
    if (w.empty() || w[0] != '"') {
        path.assign(w);
        return true;
    }
    const size_t close = w.find('"', 1);
    if (close != std::string_view::npos) {
        path.assign(w.substr(1, close - 1));
        return true;
    }
    path.assign(w.substr(1));
    std::string_view rest;
    if (upToQuote(rest)) {
        path.append(rest);
    } else { // no closing quote: the rest of the file is not a path
        path.append(data_.substr(pos_));
        pos_ = data_.size();
    }
    return true;
}

} // namespace lustrel
