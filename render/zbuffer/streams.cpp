#include "streams.h"

#include "paths/paths.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace zbuf {

// ---- Text ----------------------------------------------------------------------------------

namespace {

constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isDigit(char c) {
    return unsigned(c) - unsigned('0') <= 9u;
}

// The decimal digits from q on appended to `digits` (modulo 2^64), eight at a time where the
// text allows; count grows by their number. Where they end.
[[gnu::always_inline]] inline const char* readDigits(const char* q, const char* end,
                                                     uint64_t& digits, int& count) {
    while (end - q >= 8) {
        uint64_t eight;
        std::memcpy(&eight, q, 8);
        // Each byte '0'..'9': high nibble 3, and adding 6 carries into no high nibble.
        if (((eight & 0xF0F0F0F0F0F0F0F0u) |
             (((eight + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) != 0x3333333333333333u)
            break;
        eight = (eight & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
        eight = (eight & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
        eight = (eight & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32;
        digits = digits * 100000000u + eight;
        count += 8;
        q += 8;
    }
    for (; q < end && isDigit(*q); ++q, ++count)
        digits = digits * 10 + uint64_t(*q - '0');
    return q;
}

// The real at p, when it has at most 19 digits that fit in a double's 53 bits and its value is
// those digits times a power of ten from 10^-22 to 10^22: one correctly rounded division or
// product of two exact doubles then gives the very double the general conversion gives. Leading
// zeros are not counted among the digits. Where it ends, or null for a real left to the general
// conversion.
[[gnu::always_inline]] inline const char* readPlainReal(const char* p, const char* end,
                                                        float& value) {
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    uint64_t digits = 0;
    int significant = 0, fraction = 0;
    const char* q = p;
    while (q < end && *q == '0')
        ++q;
    bool any = q != p;
    const char* from = q;
    q = readDigits(q, end, digits, significant);
    any = any || q != from;
    if (q < end && *q == '.') {
        ++q;
        from = q;
        if (significant == 0)
            while (q < end && *q == '0')
                ++q;
        fraction = int(q - from);
        int more = 0;
        q = readDigits(q, end, digits, more);
        significant += more;
        fraction += more;
        any = any || q != from;
    }
    if (!any || significant > 19 || digits > (uint64_t(1) << 53))
        return nullptr;
    // An exponent is a letter e, a sign and digits; without digits the number ends before it.
    int power = -fraction;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        const bool down = r < end && *r == '-';
        if (r < end && (*r == '+' || *r == '-'))
            ++r;
        if (r < end && isDigit(*r)) {
            int exponent = 0;
            for (const char* first = r; r < end && isDigit(*r); ++r) {
                if (r - first >= 4)
                    return nullptr;
                exponent = exponent * 10 + (*r - '0');
            }
            power += down ? -exponent : exponent;
            q = r;
        }
    }
    if (power < -22 || power > 22)
        return nullptr;
    double d = double(digits);
    if (power < 0)
        d /= kPowersOfTen[-power];
    else if (power > 0)
        d *= kPowersOfTen[power];
    value = float(negative ? -d : d);
    return q;
}

// An optional sign and decimal digits, as a stream reads an int: where they end, or null when
// there are no digits or the value is outside int32.
[[gnu::always_inline]] inline const char* readPlainInt(const char* p, const char* end,
                                                       int32_t& value) {
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    const char* const digits = p;
    // Nine digits cannot leave int32; only a longer number is checked digit by digit.
    int64_t v = 0;
    const char* const unchecked = end - p > 9 ? p + 9 : end;
    for (; p < unchecked && isDigit(*p); ++p)
        v = v * 10 + (*p - '0');
    for (; p < end && isDigit(*p); ++p) {
        v = v * 10 + (*p - '0');
        if (v > int64_t(INT32_MAX) + 1)
            return nullptr;
    }
    if (p == digits)
        return nullptr;
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return nullptr;
    value = int32_t(v);
    return p;
}

} // namespace

bool TextStream::open(std::string_view cp932Path) {
    own_.clear();
    block_.reset();
    text_ = nullptr;
    size_ = 0;
    hashesFound_ = false;
    rewind();
    FILE* file = qvpath::openFile(cp932Path, "rb");
    if (!file)
        return false;
    // One read of the whole file into a block that is not cleared first, where its size is
    // known; a stream that grows is read on in blocks.
    struct stat st;
    std::size_t capacity = 0;
    if (::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        capacity = std::size_t(st.st_size);
        block_.reset(new char[capacity]);
        size_ = std::fread(block_.get(), 1, capacity, file);
    }
    char chunk[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n == 0)
            break;
        if (size_ + n > capacity) {
            capacity = std::max(2 * capacity, size_ + n);
            std::unique_ptr<char[]> larger(new char[capacity]);
            if (size_ > 0)
                std::memcpy(larger.get(), block_.get(), size_);
            block_ = std::move(larger);
        }
        std::memcpy(block_.get() + size_, chunk, n);
        size_ += n;
    }
    text_ = block_.get();
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

bool TextStream::readChar(char& c) {
    skipSpace();
    const int v = get();
    if (v < 0)
        return false;
    c = char(v);
    return true;
}

bool TextStream::readWord(std::string& word, std::size_t maxLength) {
    word.clear();
    skipSpace();
    if (failed_ || pos_ >= size_) {
        failed_ = true;
        return false;
    }
    const std::size_t start = pos_;
    while (pos_ < size_ && pos_ - start < maxLength && !isSpace(text_[pos_]))
        ++pos_;
    word.assign(text_ + start, pos_ - start);
    return true;
}

// The same words as readWord gives one by one, found by searching the text for the tag: a hit
// counts when it lies wholly inside one piece of at most maxLength characters of its word, the
// pieces counted from the word's start (or from where the search began, inside a word).
bool TextStream::findWord(std::string_view tag, std::size_t maxLength) {
    if (tag.empty()) { // every word holds it
        std::string word;
        return readWord(word, maxLength);
    }
    skipSpace();
    if (failed_ || pos_ >= size_ || maxLength == 0) {
        failed_ = true;
        return false;
    }
    const std::string_view text(text_, size_);
    const std::size_t begin = pos_;
    for (std::size_t from = begin;;) {
        const std::size_t hit = find(tag, from);
        if (hit == std::string_view::npos) {
            pos_ = size_;
            failed_ = true;
            return false;
        }
        std::size_t wordStart = hit;
        while (wordStart > begin && !isSpace(text_[wordStart - 1]))
            --wordStart;
        const std::size_t piece = wordStart + (hit - wordStart) / maxLength * maxLength;
        const std::size_t pieceEnd = piece + maxLength;
        bool inside = hit + tag.size() <= pieceEnd;
        for (std::size_t i = hit; inside && i < hit + tag.size(); ++i)
            inside = !isSpace(text_[i]);
        if (inside) {
            std::size_t end = piece;
            while (end < size_ && end < pieceEnd && !isSpace(text_[end]))
                ++end;
            pos_ = end;
            return true;
        }
        from = hit + 1;
    }
}

// The tags all start with '#', which a render file holds only a few dozen times, however many
// numbers it has: the places of the '#' characters, found in one pass, let each search pass over
// the numbers instead of reading them again.
std::size_t TextStream::find(std::string_view tag, std::size_t from) {
    const std::string_view text(text_, size_);
    if (tag.empty() || tag[0] != '#')
        return text.find(tag, from);
    if (!hashesFound_) {
        hashes_.clear();
        for (const char* p = text_;
             (p = static_cast<const char*>(std::memchr(p, '#', std::size_t(text_ + size_ - p))));
             ++p)
            hashes_.push_back(std::size_t(p - text_));
        hashesFound_ = true;
    }
    for (auto at = std::lower_bound(hashes_.begin(), hashes_.end(), from); at != hashes_.end();
         ++at)
        if (text.compare(*at, tag.size(), tag) == 0)
            return *at;
    return std::string_view::npos;
}

bool TextStream::readLine(std::string& line) {
    line.clear();
    if (failed_ || pos_ >= size_) {
        failed_ = true;
        return false;
    }
    const std::string_view text(text_, size_);
    const std::size_t end = text.find('\n', pos_);
    const std::size_t stop = end == std::string_view::npos ? size_ : end;
    line.assign(text_ + pos_, stop - pos_);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    pos_ = end == std::string_view::npos ? size_ : end + 1;
    return true;
}

bool TextStream::readUntil(char endChar, std::string& out, std::size_t maxLength) {
    out.clear();
    if (failed_)
        return false;
    const std::string_view text(text_, size_);
    const std::size_t end = text.find(endChar, pos_);
    const std::size_t stop = end == std::string_view::npos ? size_ : end;
    out.assign(text_ + pos_, std::min(stop - pos_, maxLength));
    if (end == std::string_view::npos) {
        pos_ = size_;
        failed_ = true;
        return false;
    }
    pos_ = end + 1;
    return true;
}

bool TextStream::readInt(int32_t& value) {
    skipSpace();
    if (failed_)
        return false;
    const char* const end = readPlainInt(text_ + pos_, text_ + size_, value);
    if (!end) {
        failed_ = true;
        return false;
    }
    pos_ = std::size_t(end - text_);
    return true;
}

bool TextStream::readInts(int32_t* values, int n) {
    if (failed_)
        return false;
    const char* const end = text_ + size_;
    const char* p = text_ + pos_;
    for (int i = 0; i < n; ++i) {
        while (p < end && isSpace(*p))
            ++p;
        const char* const q = readPlainInt(p, end, values[i]);
        if (!q) {
            pos_ = std::size_t(p - text_);
            failed_ = true;
            return false;
        }
        p = q;
    }
    pos_ = std::size_t(p - text_);
    return true;
}

bool TextStream::readFloat(float& value) {
    skipSpace();
    if (failed_)
        return false;
    if (const char* end = readPlainReal(text_ + pos_, text_ + size_, value)) {
        pos_ = std::size_t(end - text_);
        return true;
    }
    return readFloatInGeneral(value);
}

bool TextStream::readFloats(float* values, int n) {
    if (failed_)
        return false;
    const char* const end = text_ + size_;
    const char* p = text_ + pos_;
    for (int i = 0; i < n; ++i) {
        while (p < end && isSpace(*p))
            ++p;
        const char* q = readPlainReal(p, end, values[i]);
        if (!q) {
            pos_ = std::size_t(p - text_);
            if (!readFloatInGeneral(values[i]))
                return false;
            q = text_ + pos_;
        }
        p = q;
    }
    pos_ = std::size_t(p - text_);
    return true;
}

// What readFloat does not convert itself: std::from_chars to a double, then to float.
bool TextStream::readFloatInGeneral(float& value) {
    std::size_t p = pos_;
    bool negative = false;
    if (p < size_ && (text_[p] == '+' || text_[p] == '-'))
        negative = text_[p++] == '-';
    const std::size_t start = p;
    // A digit or a point must begin the number: from_chars alone would also take "inf" and "nan".
    if (p >= size_ || !(isDigit(text_[p]) || text_[p] == '.')) {
        failed_ = true;
        return false;
    }
    double d = 0.0;
    const auto result = std::from_chars(text_ + start, text_ + size_, d);
    p = std::size_t(result.ptr - text_);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars reports underflow and overflow alike; a tiny value is only 0 to a float.
        const std::string_view text(text_, size_);
        const std::size_t e = text.find_first_of("eE", start);
        if (!(e < p && text_[e + 1] == '-')) {
            failed_ = true;
            return false;
        }
        d = 0.0;
    } else if (result.ec != std::errc()) {
        failed_ = true;
        return false;
    }
    if (std::fabs(d) > double(FLT_MAX)) {
        failed_ = true;
        return false;
    }
    value = float(negative ? -d : d);
    pos_ = p;
    return true;
}

} // namespace zbuf
