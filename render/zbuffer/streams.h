// The text stream of the render-file readers: it holds the whole file and reads it as the section
// readers expect of a C++ stream (blank-separated words of a bounded length, numbers, characters,
// lines), with a failed state that sticks until the stream is rewound. The binary form is read
// with the renderers' common reader (common/renderfile.h), which knows how many bytes are left, so
// that every count and length is checked against the file before anything is allocated.
#pragma once

#include "common/renderfile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zbuf {

using qvrender::BinaryReader;
using qvrender::RenderTag;
using qvrender::textTag;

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

    // The block the file was read into (null for a text given to the constructor) and its
    // size; the stream is empty afterwards.
    std::unique_ptr<char[]> releaseBlock(std::size_t& size) {
        size = block_ ? size_ : 0;
        text_ = nullptr;
        size_ = 0;
        hashesFound_ = false;
        rewind();
        return std::move(block_);
    }

    void rewind() {
        pos_ = 0;
        failed_ = false;
    }
    bool good() const { return !failed_; }
    bool atEnd() const { return pos_ >= size_; }
    std::size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    std::string_view text() const { return {text_, size_}; }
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
    // n integers (readInt n times); false at the first that fails.
    bool readInts(int32_t* values, int n);
    // A decimal real with an optional sign, fraction and exponent, converted as std::from_chars
    // converts it to a double and then to float; a value beyond the range of a float fails, one
    // too small for it becomes 0.
    bool readFloat(float& value);
    // n reals (readFloat n times); false at the first that fails.
    bool readFloats(float* values, int n);

private:
    // Blank, tab, line feed, vertical tab, form feed and carriage return; most characters are
    // told apart by the first comparison.
    static bool isSpace(char c) {
        return static_cast<unsigned char>(c) <= ' ' &&
               (c == ' ' || static_cast<unsigned char>(c) - unsigned('\t') <= 4u);
    }
    bool readFloatInGeneral(float& value);
    // text.find(tag, from).
    std::size_t find(std::string_view tag, std::size_t from);

    std::string own_;               // the text given to the constructor
    std::unique_ptr<char[]> block_; // or the file's bytes, read once
    const char* text_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool failed_ = false;
    std::vector<std::size_t> hashes_; // where the text holds '#', once asked for
    bool hashesFound_ = false;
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
inline bool readKindWord(BinaryReader& in, std::string& word) {
    return in.readCounted(word, qvrender::kMaxBinaryName);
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
template <class ReadEntry> int readCountedList(BinaryReader& in, ReadEntry readEntry) {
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
