/*
 * Loads an uncompressed Windows bitmap into two byte vectors, one for the info header with its
 * colour table and one for the pixels. Read collects the whole file in memory and passes it to
 * ReadBytes, which checks the header fields against the file size before it copies anything. The
 * accessors decode their values from the stored header at each call. Both loaders start by
 * emptying the object, so a failed load leaves no earlier picture behind.
 */
#include "dib.h"

#include "paths/paths.h"

#include <cstdio>
#include <cstring>

namespace glimmoth {

namespace {

// Built byte by byte, so p needs no alignment and the host's byte order does not matter.
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

int32_t CDib::width() const {
    return info_.size() >= 40 ? int32_t(get32(&info_[4])) : 0;
}
int32_t CDib::height() const {
    return info_.size() >= 40 ? int32_t(get32(&info_[8])) : 0;
}
int32_t CDib::bitCount() const {
    return info_.size() >= 40 ? get16(&info_[14]) : 0;
}

void CDib::Free() {
    info_.clear();
    bits_.clear();
    colours_ = 0;
}

bool CDib::Read(const std::string& path, std::string* message) {
    Free();
    FILE* f = qvpath::openFile(path, "rb");
    if (!f) {
        if (message)
            *message = "read error 1";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        if (message)
            *message = "Read error 1";
        return false;
    }
    return ReadBytes(bytes, message);
}

// The header is outside input: the info block (pixel offset - 14) holds at least the 40-byte
// info header and a colour table of at most 256 entries, and the pixels lie inside the file.
bool CDib::ReadBytes(const std::vector<uint8_t>& file, std::string* message) {
    Free();
    auto fail = [&](const char* text) {
        Free();
        if (message)
            *message = text;
        return false;
    };
    if (file.size() < 14)
        return fail("read error 1");
    if (file[0] != 'B' || file[1] != 'M')
        return fail("Invalid bitmap file");
    // With this range check passed, the header reads below, up to byte 35 of the info header, stay
    // inside the file.
    const uint64_t offset = get32(&file[10]);
    if (offset < 14 + 40 || offset > file.size())
        return fail("Read error 1");
    const size_t infoSize = size_t(offset - 14);
    const uint8_t* h = &file[14];
    const int64_t w = int32_t(get32(h + 4)), hgt = int32_t(get32(h + 8));
    const int32_t bits = get16(h + 14);
    const uint32_t compression = get32(h + 16);
    if (w <= 0 || hgt == 0 || hgt == INT32_MIN || get16(h + 12) != 1 ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) ||
        compression != 0)
        return fail("Invalid bitmap file");
    const uint64_t rows = uint64_t(hgt < 0 ? -hgt : hgt);
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which gives 4 words
    // or 16 bytes.
    const uint64_t stride = 4 * ((uint64_t(bits) * uint64_t(w) + 31) / 32);
    uint64_t imageSize = get32(h + 20);
    if (imageSize == 0)
        imageSize = rows * stride;
    if (imageSize < rows * stride || imageSize > file.size() - offset)
        return fail("Read error 1");
    uint32_t colours = get32(h + 32);
    // A stored count of 0 means the full table for the depth; 16, 24 and 32 bits then have none.
    if (colours == 0)
        colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    if (colours > 256 || 40 + uint64_t(colours) * 4 > infoSize)
        return fail("Invalid bitmap file");
    info_.assign(file.begin() + 14, file.begin() + 14 + infoSize);
    bits_.assign(file.begin() + offset, file.begin() + offset + imageSize);
    colours_ = int32_t(colours);
    return true;
}

} // namespace glimmoth
