/*
 * Loads a bitmap file into tightly packed rows, top row first, for use as a texture. A load has
 * the headers parsed against the file's length, reads the colour table and decodes row by row into
 * a new buffer, keeping colour indexes in palette mode and RGB otherwise. The object takes over
 * the buffers only once the rows have been read, and a load that fails empties it. The flags tell
 * how the pixels are laid out, so they must change together with the buffer.
 */
#include "base/bmpimage.h"

#include "paths/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace {

constexpr float kByteToUnit = 1.0f / 255.0f;

// The open file with its length; closed with the object.
class InputFile {
public:
    // Only a regular file gets a length; for anything else size_ stays 0, so readAt refuses a read
    // of one byte or more.
    explicit InputFile(const char* name) : file_(name ? qvpath::openFile(name, "rb") : nullptr) {
        struct stat st;
        if (file_ && ::fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode))
            size_ = static_cast<int64_t>(st.st_size);
    }
    ~InputFile() {
        if (file_)
            std::fclose(file_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    int64_t size() const { return size_; }
    // Reads count bytes at the offset; false unless they all lie in the file and were read.
    bool readAt(int64_t offset, void* bytes, std::size_t count) {
        // The room left is found by subtraction, so no sum of offset and count can overflow. With
        // 100 bytes in the file, offset 60 admits 40 bytes and refuses 41.
        if (offset < 0 || offset > size_ || int64_t(count) > size_ - offset)
            return false;
        if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
        return std::fread(bytes, 1, count, file_) == count;
    }
    // The next count bytes from where the last read ended.
    bool readNext(void* bytes, std::size_t count) {
        return std::fread(bytes, 1, count, file_) == count;
    }

private:
    FILE* file_;
    int64_t size_ = 0;
};

// Texture pictures take every decodable depth, top-down rows included, and keep the colour
// entries that fit between the headers and the pixel offset, whatever the colours-used count says.
constexpr qvbmp::Rules textureRules() {
    qvbmp::Rules rules;
    rules.maxSide = Qvc_BmpImage::kMaxSide;
    rules.palette = qvbmp::PaletteRule::Room;
    return rules;
}

} // namespace

Qvc_BmpImage::Qvc_BmpImage() = default;

Qvc_BmpImage::Qvc_BmpImage(const char* fileName) {
    load(fileName, false);
}

Qvc_BmpImage::~Qvc_BmpImage() {
    clear();
}

// Returns the object to its empty state and frees both buffers it owns. The texture name is only
// forgotten; no OpenGL call is made here.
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
    clear();
    if (load != 0)
        this->load(fileName, true);
}

int32_t Qvc_BmpImage::getWidth() const {
    return infoHeader.width;
}

int32_t Qvc_BmpImage::getHeight() const {
    return infoHeader.height < 0 ? -infoHeader.height : infoHeader.height;
}

int32_t Qvc_BmpImage::getPaletteSize() const {
    return infoHeader.bitCount >= 8 ? kColourTableEntries : 1 << infoHeader.bitCount;
}

void Qvc_BmpImage::getPaletteRgb(float* red, float* green, float* blue) const {
    // Each array passed in must have room for getPaletteSize() floats: 16 for a 4-bit image, 256
    // for depths of 8 bits and more.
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

// Converts into a new buffer and frees the old one only after the copy, so pixels and flag stay in
// step if the allocation fails. A 2 x 2 RGB image grows from 12 to 16 bytes.
void Qvc_BmpImage::setAlpha(bool wantRgba) {
    if (paletteFlag) {
        rgbaFlag = wantRgba;
        return;
    }
    if (rgbaFlag == wantRgba || !pixels_)
        return;
    const std::size_t count = std::size_t(getWidth()) * std::size_t(getHeight());
    uint8_t* converted = new (std::nothrow) uint8_t[count * (wantRgba ? 4 : 3)];
    if (!converted)
        return;
    const uint8_t* in = pixels_;
    uint8_t* out = converted;
    for (std::size_t i = 0; i < count; ++i) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        if (wantRgba) {
            // The OR is zero only when all three bytes are: 0, 0, 0 becomes transparent while 1,
            // 0, 0 stays opaque.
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

// Must start from an empty image, since pixels_ and colourTable_ are overwritten without being
// freed; the constructor and create() both see to that. It may fail with the headers already
// stored, which load() undoes through clear().
bool Qvc_BmpImage::readFile(const char* fileName, bool paletteMode) {
    InputFile file(fileName);
    if (!file.isOpen())
        return false;

    // The headers, the colour table and the rows must fit the file (see textureRules).
    uint8_t head[qvbmp::kHeaderBytes];
    const std::size_t headBytes = std::size_t(std::min<int64_t>(file.size(), qvbmp::kHeaderBytes));
    qvbmp::Layout layout;
    if (!file.readAt(0, head, headBytes) ||
        qvbmp::parse(head, headBytes, file.size(), textureRules(), layout) != qvbmp::Fault::None)
        return false;
    fileHeader = layout.file;
    infoHeader = layout.info;
    const int32_t width = layout.width;
    const int64_t height = layout.height;
    const int32_t bits = layout.bitCount;
    const uint32_t entries = layout.paletteEntries;
    // Room for all 256 entries is allocated and zeroed, so entries the file does not supply read
    // as black.
    std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[4 * kColourTableEntries]());
    if (!table ||
        (entries > 0 && !file.readAt(layout.tableOffset, table.get(), 4 * std::size_t(entries))))
        return false;

    const bool keepIndexes = paletteMode && bits <= 8;
    const std::size_t outRowBytes = std::size_t(width) * (keepIndexes ? 1 : 3);
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow)
                                          uint8_t[outRowBytes * std::size_t(height)]);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[std::size_t(layout.rowBytes)]);
    if (!pixels || !row)
        return false;
    for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
        // The last row may lack its padding.
        const std::size_t want =
            std::size_t(fileRow + 1 < height ? layout.rowBytes : layout.rowDataBytes);
        // Only the first row needs a seek. Each row before the last is read with its padding,
        // which leaves the file at the next one; a 24-bit row 3 pixels wide, for example, has 9
        // data bytes and takes 12.
        const bool read = fileRow == 0 ? file.readAt(layout.pixelOffset, row.get(), want)
                                       : file.readNext(row.get(), want);
        if (!read)
            return false;
        // The file's bottom row first unless it says otherwise; the buffer's top row first.
        const int64_t outRow = layout.topDown ? fileRow : height - 1 - fileRow;
        uint8_t* out = pixels.get() + std::size_t(outRow) * outRowBytes;
        if (keepIndexes)
            qvbmp::widenIndexes(row.get(), width, bits, out);
        else
            qvbmp::decodeRow(row.get(), width, bits, table.get(), entries, 3, out);
    }
    pixels_ = pixels.release();

    if (keepIndexes) {
        paletteFlag = true;
        // bits is at most 8 here, so at most 256 entries are mapped, as many as the arrays hold.
        // The table's bytes run blue, green, red: 0, 0, 255 becomes red 1, green 0, blue 0, alpha
        // 1.
        const uint32_t mapped = 1u << bits;
        for (uint32_t i = 0; i < mapped; ++i) {
            const uint8_t* e = table.get() + 4 * i;
            red_[i] = float(e[2]) * kByteToUnit;
            green_[i] = float(e[1]) * kByteToUnit;
            blue_[i] = float(e[0]) * kByteToUnit;
            alpha_[i] = (e[0] | e[1] | e[2]) == 0 ? 0.0f : 1.0f;
        }
        colourTable_ = table.release();
    }

    if (infoHeader.sizeImage == 0)
        infoHeader.sizeImage = uint32_t(width) * uint32_t(height);
    // A depth of 32 is left out because shifting a 32-bit value by 32 is undefined.
    if (infoHeader.clrUsed == 0 && bits < 32)
        infoHeader.clrUsed = 1u << bits;
    loadedFlag = true;
    return true;
}
