/*
 * Builds BMP files in memory and writes them out. Both formats take the same path: the row length
 * is rounded up to four bytes, bmpHeaders() lays down 54 bytes that depend on it, a colour table
 * follows if there is one, and putRows() asks the callback for each pixel. That order is the
 * file's order, as everything is appended to one vector.
 */
#include "bmpfixture.h"

#include "qvtest.h"

namespace qvtest {

namespace {

// The file header and the 40-byte information header; the colour table and rows follow.
std::vector<uint8_t> bmpHeaders(int32_t width, int32_t height, uint32_t bits, uint32_t tableSize,
                                int32_t rowBytes) {
    // The pixels start after 14 + 40 header bytes and four bytes per table entry: 54 without a
    // table, 54 + 1024 = 1078 with 256 colours.
    const uint32_t offset = 54 + 4 * tableSize;
    std::vector<uint8_t> out = {'B', 'M'};
    put32(out, offset + uint32_t(rowBytes * height));
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, bits);
    for (uint32_t word : {0u, 0u, 0u, 0u, tableSize, 0u})
        put32(out, word);
    return out;
}

// The rows bottom-up, each padded to four bytes.
template <class PutPixel>
void putRows(std::vector<uint8_t>& out, int32_t width, int32_t height, int32_t rowBytes,
             int32_t pixelBytes, PutPixel putPixel) {
    // The positive height in the header announces bottom-up rows, so the last row goes first while
    // the callback still counts y from the top.
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x)
            putPixel(x, y);
        for (int32_t p = width * pixelBytes; p < rowBytes; ++p)
            out.push_back(0);
    }
}

} // namespace

std::vector<uint8_t> bmp24(int32_t width, int32_t height,
                           const std::function<Rgb(int32_t, int32_t)>& colour) {
    // Rounds up to a multiple of four: 5 pixels are 15 bytes, stored as 16 with one byte of
    // padding.
    const int32_t rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out = bmpHeaders(width, height, 24, 0, rowBytes);
    putRows(out, width, height, rowBytes, 3, [&](int32_t x, int32_t y) {
        const Rgb c = colour(x, y);
        out.insert(out.end(), {c.b, c.g, c.r});
    });
    return out;
}

void writeBmp24(const std::string& path, int32_t width, int32_t height,
                const std::function<Rgb(int32_t, int32_t)>& colour) {
    writeFile(path, bmp24(width, height, colour));
}

void writeBmp8(const std::string& path, int32_t width, int32_t height,
               const std::vector<Rgb>& table,
               const std::function<uint8_t(int32_t, int32_t)>& index) {
    const int32_t rowBytes = (width + 3) / 4 * 4;
    std::vector<uint8_t> out = bmpHeaders(width, height, 8, uint32_t(table.size()), rowBytes);
    for (const Rgb& c : table)
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    putRows(out, width, height, rowBytes, 1,
            [&](int32_t x, int32_t y) { out.push_back(index(x, y)); });
    writeFile(path, out);
}

} // namespace qvtest
