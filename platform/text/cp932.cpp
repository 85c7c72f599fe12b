#include "cp932.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace qvtext {

namespace {

bool isTrailByte(unsigned char c) {
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

// Length of the character that starts at i: 2 for a lead byte with a byte behind it, else 1.
std::size_t charLength(std::string_view s, std::size_t i) {
    return isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// Bytes to skip at an input sequence iconv refuses, so that one '?' stands for one character
// and the ASCII byte behind a broken lead byte survives.
std::size_t badLengthCp932(const char* p, std::size_t left) {
    const auto c = static_cast<unsigned char>(p[0]);
    if (isLeadByte(c) && left >= 2 && isTrailByte(static_cast<unsigned char>(p[1])))
        return 2;
    return 1;
}

std::size_t badLengthUtf8(const char* p, std::size_t left) {
    const auto c = static_cast<unsigned char>(p[0]);
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::size_t i = 1;
    while (i < n && i < left && (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// One open conversion per direction, used under its lock: an iconv descriptor keeps the state of
// the conversion in hand. Not one per thread: this code is also in the renderers and plug-ins,
// which are loaded at run time, and a thread-local object there lives in dynamic TLS, which
// AddressSanitizer's leak check at exit misreads when its block happens to start 16 bytes into
// a page (it takes the chunk header in front for glibc's own header and scans a wild range).
class Converter {
public:
    Converter(const char* to, const char* from, std::size_t (*badLength)(const char*, std::size_t))
        : cd_(iconv_open(to, from)), badLength_(badLength) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::string convert(std::string_view in) {
        std::lock_guard lock(mutex_);
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            for (char c : in)
                out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
            return out;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t left = in.size();
        char buffer[1024];
        while (left > 0) {
            char* dst = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
            const int error = errno;
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (r != static_cast<std::size_t>(-1))
                break;
            if (error == E2BIG)
                continue;
            // EILSEQ (no such character) or EINVAL (cut short at the end).
            const std::size_t skip = error == EINVAL ? left : badLength_(src, left);
            out += '?';
            src += skip;
            left -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    std::mutex mutex_;
    iconv_t cd_;
    std::size_t (*badLength_)(const char*, std::size_t);
};

} // namespace

bool isLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

std::string toUtf8(std::string_view cp932) {
    // Never destroyed: a conversion may be asked for by another library's destructor at exit.
    static Converter* converter = new Converter("UTF-8", "CP932", badLengthCp932);
    return converter->convert(cp932);
}

std::string fromUtf8(std::string_view utf8) {
    static Converter* converter = new Converter("CP932", "UTF-8", badLengthUtf8);
    return converter->convert(utf8);
}

std::string sj(const char* utf8) {
    return utf8 ? fromUtf8(utf8) : std::string();
}

// The scanners always walk from the start: a position in the middle of a two-byte character is
// only known to be one by reading what comes before it.
std::size_t find(std::string_view s, char c, std::size_t from) {
    for (std::size_t i = 0; i < s.size(); i += charLength(s, i))
        if (i >= from && s[i] == c && charLength(s, i) == 1)
            return i;
    return std::string_view::npos;
}

std::size_t findLast(std::string_view s, char c) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); i += charLength(s, i))
        if (s[i] == c && charLength(s, i) == 1)
            found = i;
    return found;
}

std::size_t findAny(std::string_view s, std::string_view chars, std::size_t from) {
    for (std::size_t i = 0; i < s.size(); i += charLength(s, i))
        if (i >= from && charLength(s, i) == 1 && chars.find(s[i]) != std::string_view::npos)
            return i;
    return std::string_view::npos;
}

std::size_t findLastAny(std::string_view s, std::string_view chars) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); i += charLength(s, i))
        if (charLength(s, i) == 1 && chars.find(s[i]) != std::string_view::npos)
            found = i;
    return found;
}

std::size_t cutAtBoundary(std::string_view s, std::size_t maxBytes) {
    std::size_t end = 0;
    while (end < s.size()) {
        const std::size_t next = end + charLength(s, end);
        if (next > maxBytes)
            break;
        end = next;
    }
    return end;
}

namespace {

template <typename Fold> std::string foldAscii(std::string_view s, Fold fold) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); i += charLength(out, i))
        if (charLength(out, i) == 1)
            out[i] = fold(out[i]);
    return out;
}

} // namespace

std::string toLowerAscii(std::string_view s) {
    return foldAscii(s, [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
}

std::string toUpperAscii(std::string_view s) {
    return foldAscii(s, [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
}

} // namespace qvtext
