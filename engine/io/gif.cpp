// GIF images: telling whether a file is a GIF of a known version, and rewriting a GIF with its
// transparent colour removed or set to its black colour. Decoding and encoding are libgd's; the
// rewritten file is written whole under a temporary name and renamed over the destination, so a
// failure never leaves a partial file (and source and destination may be the same file).
#include "io/gif.h"

#include "base/filestream.h"
#include "model/engine.h"
#include "paths/paths.h"

#include "vendra.h"

#include <cstdio>
#include <cstring>
#include <gd.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

enum GifError : int32_t {
    kErrNotGif = -2200,
};

// The signature and the logical screen descriptor.
constexpr std::size_t kHeaderBytes = 13;
// libgd reads and writes the rows of an interlaced image shorter than this in the wrong places.
constexpr int kShortestInterlaced = 5;

struct ImageDeleter {
    void operator()(gdImage* image) const { gdImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<gdImage, ImageDeleter>;

struct GdFree {
    void operator()(void* p) const { gdFree(p); }
};

// Mode 1 with the black key: the black colour with the highest index becomes transparent;
// without one the file's own transparent colour stays. Mode 0 drops transparency. Anything else
// keeps the file's transparent colour.
void applyTransparency(gdImage* image, int32_t mode, int32_t blackKey) {
    if (mode == 0) {
        gdImageColorTransparent(image, -1);
        return;
    }
    if (mode != 1 || blackKey != 1)
        return;
    for (int i = gdImageColorsTotal(image) - 1; i >= 0; --i) {
        if (gdImageRed(image, i) == 0 && gdImageGreen(image, i) == 0 &&
            gdImageBlue(image, i) == 0) {
            gdImageColorTransparent(image, i);
            return;
        }
    }
}

// The whole file; false when it cannot be read or is larger than libgd takes.
bool readWhole(FILE* file, std::vector<uint8_t>& bytes) {
    struct stat st;
    if (::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX)
        return false;
    bytes.resize(std::size_t(st.st_size));
    return std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// The offset of the flags byte of the first image descriptor, or 0 when the blocks before it do
// not fit the file or the trailer comes first (libgd then finds no image either). A byte that
// starts no block is passed over, as libgd's reader does.
std::size_t firstImageFlags(const std::vector<uint8_t>& b) {
    std::size_t at = kHeaderBytes;
    if (b.size() < at)
        return 0;
    if (b[10] & 0x80)
        at += 3 * (std::size_t(2) << (b[10] & 7));
    while (at < b.size()) {
        if (b[at] == 0x2C)
            return at + 10 <= b.size() ? at + 9 : 0;
        if (b[at] == 0x3B)
            return 0;
        if (b[at] != 0x21) {
            ++at;
            continue;
        }
        if (at + 2 > b.size())
            return 0;
        at += 2; // introducer and label, then the data sub-blocks
        while (at < b.size() && b[at] != 0)
            at += 1 + std::size_t(b[at]);
        ++at;
    }
    return 0;
}

// Whether a file of `bytes` bytes can hold the pixels of a `width` x `height` image: every LZW
// code takes at least three bits and stands for at most 4096 pixels. A descriptor beyond that is
// damaged, and libgd would allocate (and the writer encode) the whole canvas it names.
bool describable(std::size_t width, std::size_t height, std::size_t bytes) {
    return width * height <= bytes * 8 / 3 * 4096;
}

// The rows of an interlaced image in the order the file stores them.
std::vector<int> interlacedRowOrder(int height) {
    std::vector<int> rows;
    const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& pass : passes)
        for (int y = pass[0]; y < height; y += pass[1])
            rows.push_back(y);
    return rows;
}

// Reads the first image. A short interlaced image is read as a plain one (its rows then come in
// the stored order) and its rows are put in place here, since libgd would lose them.
gdImage* readFirstImage(std::vector<uint8_t>& bytes) {
    if (bytes.size() < kHeaderBytes)
        return nullptr; // too short to hold an image
    const std::size_t flags = firstImageFlags(bytes);
    const int height = flags ? bytes[flags - 1] << 8 | bytes[flags - 2] : 0;
    const int described = flags ? bytes[flags - 3] << 8 | bytes[flags - 4] : 0;
    if (!describable(std::size_t(described), std::size_t(height), bytes.size()))
        return nullptr;
    const bool reorder = flags && (bytes[flags] & 0x40) && height < kShortestInterlaced;
    if (reorder)
        bytes[flags] &= uint8_t(~0x40);
    // Read through a stream over the bytes: libgd's reader over a memory buffer leaks a byte
    // on some damaged files.
    FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!stream)
        return nullptr;
    gdImage* image = gdImageCreateFromGif(stream);
    std::fclose(stream);
    if (!image || !reorder || gdImageSY(image) != height)
        return image;
    const int width = gdImageSX(image);
    std::vector<int> stored(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            stored[std::size_t(y) * width + x] = gdImageGetPixel(image, x, y);
    const std::vector<int> order = interlacedRowOrder(height);
    for (int k = 0; k < height; ++k)
        for (int x = 0; x < width; ++x)
            gdImageSetPixel(image, x, order[std::size_t(k)], stored[std::size_t(k) * width + x]);
    gdImageInterlace(image, 1);
    return image;
}

} // namespace

int32_t checkGifFormat(const char* fileName) {
    Qvc_FileStream file(fileName, "rb");
    if (!file.isOpen())
        return setEngineError(kErrOpen);
    // A short read has been reported by the stream already.
    char bytes[3];
    if (file.read(bytes, 1, 3, 0) < 0)
        return kErrRead;
    if (std::memcmp(bytes, "GIF", 3) != 0)
        return setEngineError(kErrNotGif);
    if (file.read(bytes, 1, 3, 0) < 0)
        return kErrRead;
    if (std::memcmp(bytes, "87a", 3) == 0)
        return setEngineError(0);
    if (std::memcmp(bytes, "89a", 3) == 0)
        return setEngineError(1);
    return setEngineError(kErrNotGif);
}

int32_t convertGifFormat(const char* source, const char* destination, int32_t mode,
                         int32_t blackKey) {
    ImagePtr image;
    {
        Qvc_FileStream file(source, "rb");
        if (!file.isOpen())
            return setEngineError(kErrOpen);
        // The first image, with its colour table, transparent colour and interlace flag.
        std::vector<uint8_t> bytes;
        if (readWhole(file.file(), bytes))
            image.reset(readFirstImage(bytes));
    }
    if (!image || gdImageTrueColor(image.get()))
        return setEngineError(kErrNotGif);

    applyTransparency(image.get(), mode, blackKey);
    // The writer would lose rows of a short interlaced image too; at that height interlacing
    // orders at most four rows, so the image is written plain.
    if (gdImageSY(image.get()) < kShortestInterlaced)
        gdImageInterlace(image.get(), 0);

    // GIF87a without a transparent colour, GIF89a with a graphic control extension naming it.
    int size = 0;
    std::unique_ptr<void, GdFree> bytes(gdImageGifPtr(image.get(), &size));
    image.reset();
    if (!bytes || size <= 0)
        return setEngineError(kErrMemory);
    const char* target = destination;
    if (target[0] == '\0' || !qvpath::writeFileAtomically(target, bytes.get(), std::size_t(size)))
        return setEngineError(kErrOpen);
    clearEngineError();
    return 0;
}
