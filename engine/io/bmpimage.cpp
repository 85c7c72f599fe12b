/*
 * Loads a BMP file by name into an image object that owns its pixels, stored top row first without
 * row padding. The pixels are red, green, blue bytes or, when create() loads a file of up to 8
 * bits per pixel, palette indexes with the colours and alphas kept apart as floats. load() runs
 * readFile() and clears the object if that fails. readFile() fills the header members the getters
 * rely on, and setAlpha() can later add or remove an alpha that makes black transparent.
 */
#include "io/bmpimage.h"

#include "paths/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int64_t kFileHeaderBytes = 14;
constexpr int64_t kInfoHeaderBytes = 40;
constexpr float kByteToUnit = 1.0f / 255.0f;

uint16_t load16(const uint8_t* b) {
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t load32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The open file with its length; closed with the object.
class InputFile {
public:
    explicit InputFile(const char* name) : file_(name ? qvpath::openFile(name, "rb") : nullptr) {
        // The size stays 0 for anything but a regular file, such as a pipe, so the first readAt
        // then fails although the file is open.
        struct stat st;
        if (file_ && ::fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode))
            size_ = static_cast<int64_t>(st.st_size);
    }
    ~InputFile() {
        if (file_)
            std::fclose(file_);
    }
    // A copy would close the same FILE twice.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    int64_t size() const { return size_; }
    // Reads count bytes at the offset; false unless they all lie in the file and were read.
    bool readAt(int64_t offset, void* bytes, std::size_t count) {
        // Comparing count with what remains, instead of adding it to offset, avoids an overflow;
        // the offset test before it keeps the remainder from going negative.
        if (offset < 0 || offset > size_ || int64_t(count) > size_ - offset)
            return false;
        if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
        return std::fread(bytes, 1, count, file_) == count;
    }
    // The next count bytes from where the last read ended.
    bool readNext(void* bytes, std::size_t count) {
        // There is no check against size_ here, but a read past the end comes back short and gives
        // false.
        return std::fread(bytes, 1, count, file_) == count;
    }

private:
    FILE* file_;
    int64_t size_ = 0;
};

bool decodableDepth(uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The index of pixel x of a file row of 1, 4 or 8 bits (the high bits come first).
uint32_t pixelIndex(const uint8_t* row, int32_t x, uint32_t bits) {
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
        // Even pixels sit in the high half: 0xA3 gives 10 for x = 0 and 3 for x = 1.
        return (x & 1) ? row[x >> 1] & 0x0Fu : uint32_t(row[x >> 1] >> 4);
    default:
        return row[x];
    }
}

// Widens 5 bits of a 16-bit pixel to 8.
uint8_t widen5(uint32_t c) {
    // The top bits are repeated in the low ones, so 10 gives 80 | 2 = 82 and 31 reaches 255.
    return static_cast<uint8_t>((c << 3) | (c >> 2));
}

// One file row as red, green, blue bytes. Indexes past the entries read give black.
void rowToRgb(const uint8_t* row, int32_t width, uint32_t bits, const uint8_t* table,
              uint32_t entries, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x, out += 3) {
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            const uint32_t index = pixelIndex(row, x, bits);
            if (index < entries) {
                out[0] = table[4 * index + 2];
                out[1] = table[4 * index + 1];
                out[2] = table[4 * index];
            } else {
                out[0] = out[1] = out[2] = 0;
            }
            break;
        }
        case 16: {
            const uint32_t v = load16(row + 2 * x);
            out[0] = widen5((v >> 10) & 31u);
            out[1] = widen5((v >> 5) & 31u);
            out[2] = widen5(v & 31u);
            break;
        }
        case 24:
            out[0] = row[3 * x + 2];
            out[1] = row[3 * x + 1];
            out[2] = row[3 * x];
            break;
        default: // 32: blue, green, red, unused
            out[0] = row[4 * x + 2];
            out[1] = row[4 * x + 1];
            out[2] = row[4 * x];
            break;
        }
    }
}

// Unpacks 1 and 4 bit rows as well, so palette images take one byte per pixel. Indexes are not
// compared with the number of entries the file holds.
void rowToIndexes(const uint8_t* row, int32_t width, uint32_t bits, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x)
        out[x] = static_cast<uint8_t>(pixelIndex(row, x, bits));
}

} // namespace

Qvc_BmpImage::Qvc_BmpImage() = default;

// Loads in colour mode: a palette file is turned into red, green, blue bytes and its table is not
// kept.
Qvc_BmpImage::Qvc_BmpImage(const char* fileName) {
    load(fileName, false);
}

Qvc_BmpImage::~Qvc_BmpImage() {
    clear();
}

// Both buffers must be null or owned by the object when this runs. Setting them to null afterwards
// lets it run again, as when the destructor follows a failed load.
void Qvc_BmpImage::clear() {
    delete[] pixels_;
    pixels_ = nullptr;
    delete[] colourTable_;
    colourTable_ = nullptr;
    paletteFlag = false;
    rgbaFlag = false;
    loadedFlag = false;
    textureName = 0;
    fileHeader = BmpFileHeader{};
    infoHeader = BmpInfoHeader{};
    std::memset(red_, 0, sizeof red_);
    std::memset(green_, 0, sizeof green_);
    std::memset(blue_, 0, sizeof blue_);
    std::memset(alpha_, 0, sizeof alpha_);
}

void Qvc_BmpImage::create(const char* fileName, int32_t load) {
    // readFile() stores new buffers over the old pointers without freeing them, so the old ones
    // must be released first.
    clear();
    if (load != 0)
        this->load(fileName, true);
}

int32_t Qvc_BmpImage::getWidth() const {
    return infoHeader.width;
}

int32_t Qvc_BmpImage::getHeight() const {
    // The height is negative for a top-down file; readFile() bounds it by kMaxSide, so the
    // negation cannot overflow in a loaded image.
    return infoHeader.height < 0 ? -infoHeader.height : infoHeader.height;
}

int32_t Qvc_BmpImage::getPaletteSize() const {
    // 4 bits give 16; depths above 8 give the full table size too, although their pixels are not
    // indexes.
    return infoHeader.bitCount >= 8 ? kColourTableEntries : 1 << infoHeader.bitCount;
}

// Each array passed must have room for getPaletteSize() floats; null ones are skipped.
void Qvc_BmpImage::getPaletteRgb(float* red, float* green, float* blue) const {
    const std::size_t bytes = sizeof(float) * std::size_t(getPaletteSize());
    if (red)
        std::memcpy(red, red_, bytes);
    if (green)
        std::memcpy(green, green_, bytes);
    if (blue)
        std::memcpy(blue, blue_, bytes);
}

void Qvc_BmpImage::getPaletteAlpha(float* alpha) const {
    if (alpha)
        std::memcpy(alpha, alpha_, sizeof(float) * std::size_t(getPaletteSize()));
}

void Qvc_BmpImage::setAlpha(bool wantRgba) {
    // Palette pixels stay indexes, with their alphas in alpha_, so only the flag changes.
    if (paletteFlag) {
        rgbaFlag = wantRgba;
        return;
    }
    if (rgbaFlag == wantRgba || !pixels_)
        return;
    const std::size_t count = std::size_t(getWidth()) * std::size_t(getHeight());
    uint8_t* converted = new (std::nothrow) uint8_t[count * (wantRgba ? 4 : 3)];
    // Running out of memory leaves both the pixels and the flag as they were, so they still agree.
    if (!converted)
        return;
    const uint8_t* in = pixels_;
    uint8_t* out = converted;
    for (std::size_t i = 0; i < count; ++i) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        if (wantRgba) {
            // Only exact black becomes transparent: 0, 0, 0 gets alpha 0, while 0, 0, 1 gets 255.
            out[3] = (in[0] | in[1] | in[2]) == 0 ? 0 : 255;
            in += 3;
            out += 4;
        } else {
            in += 4;
            out += 3;
        }
    }
    delete[] pixels_;
    pixels_ = converted;
    rgbaFlag = wantRgba;
}

// ---- Loading ------------------------------------------------------------------------------

void Qvc_BmpImage::load(const char* fileName, bool paletteMode) {
    // Whatever stops the load leaves the image as create() left it.
    if (!readFile(fileName, paletteMode))
        clear();
}

bool Qvc_BmpImage::readFile(const char* fileName, bool paletteMode) {
    InputFile file(fileName);
    if (!file.isOpen())
        return false;

    uint8_t head[kFileHeaderBytes + kInfoHeaderBytes];
    if (!file.readAt(0, head, kFileHeaderBytes) || head[0] != 'B' || head[1] != 'M')
        return false;
    fileHeader.type[0] = head[0];
    fileHeader.type[1] = head[1];
    // Header values go into the members before they are checked, so a false return has to be
    // followed by clear(), as in load(). The checks use the file's real length, not this stated
    // one.
    fileHeader.fileSize = load32(head + 2);
    fileHeader.reserved1 = load16(head + 6);
    fileHeader.reserved2 = load16(head + 8);
    fileHeader.pixelOffset = load32(head + 10);
    if (!file.readNext(head + kFileHeaderBytes, kInfoHeaderBytes))
        return false;
    const uint8_t* info = head + kFileHeaderBytes;
    infoHeader.size = load32(info);
    infoHeader.width = int32_t(load32(info + 4));
    infoHeader.height = int32_t(load32(info + 8));
    infoHeader.planes = load16(info + 12);
    infoHeader.bitCount = load16(info + 14);
    infoHeader.compression = load32(info + 16);
    infoHeader.sizeImage = load32(info + 20);
    infoHeader.xPelsPerMeter = int32_t(load32(info + 24));
    infoHeader.yPelsPerMeter = int32_t(load32(info + 28));
    infoHeader.clrUsed = load32(info + 32);
    infoHeader.clrImportant = load32(info + 36);

    // The layout must fit the file: a header of at least 40 bytes (longer ones carry fields the
    // texture code does not need), sides of 1 to 32767 pixels, uncompressed rows of a depth
    // decoded here, and a pixel offset behind the headers.
    const int32_t width = infoHeader.width;
    const bool topDown = infoHeader.height < 0;
    // Widened before the sign change, so the lowest 32-bit value becomes 2147483648 and fails the
    // limit instead of overflowing.
    const int64_t height = topDown ? -int64_t(infoHeader.height) : int64_t(infoHeader.height);
    const uint32_t bits = infoHeader.bitCount;
    const int64_t tableStart = kFileHeaderBytes + int64_t(infoHeader.size);
    const int64_t pixelStart = fileHeader.pixelOffset;
    if (infoHeader.size < kInfoHeaderBytes || tableStart > file.size() || width < 1 ||
        width > kMaxSide || height < 1 || height > kMaxSide || !decodableDepth(bits) ||
        infoHeader.compression != 0 || pixelStart < tableStart || pixelStart > file.size())
        return false;

    // Colour entries lie between the headers and the pixel offset: 2 to the power of the bits
    // per pixel for palette depths, fewer when the offset leaves room for fewer.
    uint32_t entries = 0;
    // With the table at 54, an 8-bit file with pixels at 1078 has 1024 / 4 = 256 entries; pixels
    // at 454 leave room for 100.
    if (bits <= 8)
        entries = std::min<uint32_t>(1u << bits, uint32_t((pixelStart - tableStart) / 4));
    // Zero-filled because the palette loop further down copies 1 << bits entries, including those
    // the file had no room for; these become black with alpha 0.
    std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[4 * kColourTableEntries]());
    if (!table || (entries > 0 && !file.readAt(tableStart, table.get(), 4 * std::size_t(entries))))
        return false;

    // File rows are padded to 4 bytes; the last row may lack its padding.
    const int64_t rowBytes = ((int64_t(width) * bits + 31) / 32) * 4;
    // Ten 1-bit pixels fill 2 bytes of a 4-byte row; five 24-bit pixels fill 15 of 16.
    const int64_t rowData = (int64_t(width) * bits + 7) / 8;
    if (pixelStart + rowBytes * (height - 1) + rowData > file.size())
        return false;

    const bool keepIndexes = paletteMode && bits <= 8;
    const std::size_t outRowBytes = std::size_t(width) * (keepIndexes ? 1 : 3);
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow)
                                          uint8_t[outRowBytes * std::size_t(height)]);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[std::size_t(rowBytes)]);
    if (!pixels || !row)
        return false;
    for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
        const std::size_t want = std::size_t(fileRow + 1 < height ? rowBytes : rowData);
        // Rows follow each other without gaps, so one seek to the first is enough.
        const bool read = fileRow == 0 ? file.readAt(pixelStart, row.get(), want)
                                       : file.readNext(row.get(), want);
        if (!read)
            return false;
        // The file's bottom row first unless it says otherwise; the buffer's top row first.
        const int64_t outRow = topDown ? fileRow : height - 1 - fileRow;
        // For a bottom-up file of height 3, file rows 0, 1, 2 go to buffer rows 2, 1, 0.
        uint8_t* out = pixels.get() + std::size_t(outRow) * outRowBytes;
        if (keepIndexes)
            rowToIndexes(row.get(), width, bits, out);
        else
            rowToRgb(row.get(), width, bits, table.get(), entries, out);
    }
    // Ownership passes only after every row has been read; until then an early return frees the
    // buffers through unique_ptr.
    pixels_ = pixels.release();

    if (keepIndexes) {
        paletteFlag = true;
        const uint32_t mapped = 1u << bits;
        for (uint32_t i = 0; i < mapped; ++i) {
            const uint8_t* e = table.get() + 4 * i;
            red_[i] = float(e[2]) * kByteToUnit;
            green_[i] = float(e[1]) * kByteToUnit;
            blue_[i] = float(e[0]) * kByteToUnit;
            // Black gets alpha 0 here, the same rule setAlpha() applies to colour pixels.
            alpha_[i] = (e[0] | e[1] | e[2]) == 0 ? 0.0f : 1.0f;
        }
        colourTable_ = table.release();
    }

    if (infoHeader.sizeImage == 0)
        infoHeader.sizeImage = uint32_t(width) * uint32_t(height);
    // 8 bits give 256 and 24 bits give 16777216; 32 is left out because shifting a 32-bit value by
    // 32 is undefined.
    if (infoHeader.clrUsed == 0 && bits < 32)
        infoHeader.clrUsed = 1u << bits;
    loadedFlag = true;
    return true;
}
