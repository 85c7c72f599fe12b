// Reading helpers of the render-file readers: a whole file in memory and blank-separated words of
// the text form (the binary form is read with the renderers' common reader, common/renderfile.h).
// Every read is bounded by the buffer; a read that does not fit fails and leaves the position
// where it was.
#pragma once

#include "renderfile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lustrel {

struct PlainNumber;

// Reads a whole file (CP932 path); false when it cannot be opened or read or exceeds maxBytes.
bool readWholeFile(std::string_view path, std::string& out, uint64_t maxBytes = uint64_t(1) << 31);

// Blank-separated words of at most 255 characters (a longer run of characters gives several
// words), numbers taken from words.
class WordReader {
public:
    explicit WordReader(std::string_view data) : data_(data) {}

    // What ends a word: space, \t, \n, \v, \f or \r, or reaching this many characters.
    static bool isBlank(char c) {
        return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
    }
    static constexpr size_t kMaxWord = 255;

    bool atEnd();
    // The next word; false at the end of the data.
    bool word(std::string_view& w);
    // A decimal integer or real from the next word (its leading part, as scanf takes it; a
    // real given for an integer is cut toward zero). On failure the word stays unread.
    bool integer(int32_t& v);
    bool real(float& v);
    // The rest of the current line after the position, without its line end; the position
    // moves to the next line.
    std::string_view restOfLine();
    // Every character up to the next double quote, which is passed over; false when none.
    bool upToQuote(std::string_view& text);
    // A path word: unquoted as it stands; "..." the text between the quotes; a word that opens
    // a quote without closing it continues up to the next quote, blanks included.
    bool pathWord(std::string& path);

    size_t position() const { return pos_; }
    void setPosition(size_t p) { pos_ = p; }
    size_t remaining() const { return data_.size() - pos_; }

private:
    void skipBlanks();
    bool plainWord(PlainNumber& n);
    std::string_view data_;
    size_t pos_ = 0;
};

} // namespace lustrel
