// The two input streams of the render-file readers. The text stream holds the whole file and reads
// it as the section readers expect of a C++ stream (blank-separated words of a bounded length,
// numbers, characters, lines), with a failed state that sticks until the stream is rewound. The
// binary stream reads little-endian values and knows how many bytes are left, so that every count
// and length is checked against the file before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace zbuf {

class TextStream {
public:
    TextStream() = default;
    explicit TextStream(std::string content) : own_(std::move(content)) {
        text_ = own_.data();
        size_ = own_.size();
    }
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    // False when the file cannot be opened or read.
    bool open(std::string_view cp932Path);

    void rewind() {
        pos_ = 0;
        failed_ = false;
    }
    bool good() const { return !failed_; }
    bool atEnd() const { return pos_ >= size_; }
    std::size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    void fail() { failed_ = true; }

    void skipSpace() {
        if (failed_)
            return;
        while (pos_ < size_ && isSpace(text_[pos_]))
            ++pos_;
    }
    // The next character without taking it; -1 at the end or when failed.
    int peek() const {
        if (failed_ || pos_ >= size_)
            return -1;
        return static_cast<unsigned char>(text_[pos_]);
    }
    // One character (the stream's `get`); -1 at the end, which fails the stream.
    int get() {
        if (failed_ || pos_ >= size_) {
            failed_ = true;
            return -1;
        }
        return static_cast<unsigned char>(text_[pos_++]);
    }
    // The next non-blank character (the stream's `>> char`).
    bool readChar(char& c);
    // The next word of at most maxLength characters (a longer word is split).
    bool readWord(std::string& word, std::size_t maxLength = 255);
    // Reads words until one contains `tag`; false at the end of the file.
    bool findWord(std::string_view tag, std::size_t maxLength = 255);
    // The rest of the current line (without its CR LF or LF).
    bool readLine(std::string& line);
    // Characters up to the next `end` (taken, not stored), at most maxLength of them kept.
    bool readUntil(char end, std::string& out, std::size_t maxLength);
    bool readInt(int32_t& value);
    // A decimal real with an optional sign, fraction and exponent, converted as std::from_chars
    // converts it to a double and then to float; a value beyond the range of a float fails, one
    // too small for it becomes 0.
    bool readFloat(float& value) {
        skipSpace();
        if (failed_)
            return false;
        const char* const end = text_ + size_;
        const char* p = text_ + pos_;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        // A number of at most 19 digits without exponent whose digits fit in a double's 53
        // bits and whose fraction has at most 22 digits: one correctly rounded division of two
        // exact doubles gives the very double the general conversion gives. Leading zeros are
        // not counted among the digits.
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
        if (!any || significant > 19 || fraction > 22 || digits > (uint64_t(1) << 53) ||
            (q < end && (*q == 'e' || *q == 'E')))
            return readFloatInGeneral(value);
        double d = double(digits);
        if (fraction > 0)
            d /= kPowersOfTen[fraction];
        value = float(negative ? -d : d);
        pos_ = std::size_t(q - text_);
        return true;
    }

private:
    static bool isSpace(char c) { return c == ' ' || unsigned(c) - unsigned('\t') <= 4u; }
    static bool isDigit(char c) { return unsigned(c) - unsigned('0') <= 9u; }
    static constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    bool readFloatInGeneral(float& value);
    // The decimal digits from q on appended to `digits` (modulo 2^64), eight at a time where
    // the text allows; count grows by their number. Where they end.
    static const char* readDigits(const char* q, const char* end, uint64_t& digits, int& count) {
        while (end - q >= 8) {
            uint64_t eight;
            std::memcpy(&eight, q, 8);
            // Each byte '0'..'9': high nibble 3, and adding 6 carries into no high nibble.
            if (((eight & 0xF0F0F0F0F0F0F0F0u) |
                 (((eight + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) !=
                0x3333333333333333u)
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

    std::string own_;                // the text given to the constructor
    std::unique_ptr<char[]> block_; // or the file's bytes, read once
    const char* text_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

class BinaryStream {
public:
    BinaryStream() = default;
    ~BinaryStream();
    BinaryStream(const BinaryStream&) = delete;
    BinaryStream& operator=(const BinaryStream&) = delete;

    bool open(std::string_view cp932Path);
    bool good() const { return !failed_; }
    uint64_t remaining() const { return failed_ ? 0 : size_ - pos_; }
    bool atEnd() const { return pos_ >= size_; }
    void fail() { failed_ = true; }

    bool read(void* out, std::size_t n);
    bool skip(uint64_t n);
    bool readByte(uint8_t& b);
    bool readInt(int32_t& v);
    bool readFloat(float& v);
    // An int32 length and that many bytes; fails for a negative length or one above maxLength.
    bool readCounted(std::string& out, std::size_t maxLength);

private:
    FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    bool failed_ = false;
};

// ---- What the sections read alike ------------------------------------------------------------

// Three floats into a vector's x, y and z.
template <class Stream, class Vector> bool readVector(Stream& in, Vector& v) {
    return in.readFloat(v.x) && in.readFloat(v.y) && in.readFloat(v.z);
}

// The word an entry starts with, which names its kind: blank-separated in text, counted in binary.
inline bool readKindWord(TextStream& in, std::string& word) {
    return in.readWord(word);
}
inline bool readKindWord(BinaryStream& in, std::string& word) {
    return in.readCounted(word, 255);
}

// A section's counted list: a count, then that many entries, each read by `readEntry` (false for
// one it cannot read). 1 when all were read, 0 at the first that fails. In text the list follows
// the word `tag`, and an entry that starts with '#' (the next section's tag) ends it as damaged.
template <class ReadEntry>
int readCountedList(TextStream& in, std::string_view tag, ReadEntry readEntry) {
    if (!in.findWord(tag))
        return 0;
    int32_t n = 0;
    if (!in.readInt(n) || n < 0)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        in.skipSpace();
        if (in.peek() == '#' || !readEntry(in))
            return 0;
    }
    return 1;
}

// In binary a negative count fails the stream, so that no later record is read from a damaged file.
template <class ReadEntry> int readCountedList(BinaryStream& in, ReadEntry readEntry) {
    int32_t n = 0;
    if (!in.readInt(n))
        return 0;
    if (n < 0) {
        in.fail();
        return 0;
    }
    for (int32_t i = 0; i < n; ++i)
        if (!readEntry(in))
            return 0;
    return 1;
}

} // namespace zbuf
