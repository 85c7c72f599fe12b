#include "readers.h"

#include "paths/paths.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lustrel {

bool readWholeFile(std::string_view path, std::string& out, uint64_t maxBytes) {
    out.clear();
    FILE* f = qvpath::openFile(path, "rb");
    if (!f)
        return false;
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

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

constexpr size_t kMaxWord = 255;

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

} // namespace

void WordReader::skipBlanks() {
    while (pos_ < data_.size() && isBlank(data_[pos_]))
        ++pos_;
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
    while (pos_ < data_.size() && !isBlank(data_[pos_]) && pos_ - start < kMaxWord)
        ++pos_;
    w = data_.substr(start, pos_ - start);
    return true;
}

bool WordReader::integer(int32_t& v) {
    const size_t start = pos_;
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
    std::string_view w;
    double d = 0;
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

// ---- Bytes ----------------------------------------------------------------------------------

bool ByteReader::bytes(size_t n, std::string_view& out) {
    if (n > remaining())
        return false;
    out = data_.substr(pos_, n);
    pos_ += n;
    return true;
}

bool ByteReader::byte(uint8_t& v) {
    if (remaining() < 1)
        return false;
    v = static_cast<uint8_t>(data_[pos_++]);
    return true;
}

bool ByteReader::int32(int32_t& v) {
    if (remaining() < 4)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
    const uint32_t u =
        uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    std::memcpy(&v, &u, 4);
    pos_ += 4;
    return true;
}

bool ByteReader::float32(float& v) {
    int32_t i;
    if (!int32(i))
        return false;
    std::memcpy(&v, &i, 4);
    return true;
}

bool ByteReader::floats(float* v, int n) {
    if (remaining() < size_t(n) * 4)
        return false;
    for (int i = 0; i < n; ++i)
        float32(v[i]);
    return true;
}

bool ByteReader::counted(std::string& text, int32_t maxLength) {
    const size_t start = pos_;
    int32_t n;
    std::string_view b;
    if (!int32(n) || n < 0 || n > maxLength || !bytes(size_t(n), b)) {
        pos_ = start;
        return false;
    }
    text.assign(b);
    return true;
}

} // namespace lustrel
