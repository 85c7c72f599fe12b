/*
 * Keeps BMP pictures in memory, copies, resamples and samples them, and fills the texture table
 * from a text or binary render file. Pixels are stored bottom row first as blue, green, red:
 * rowSegment flips its row number, while sampleTexel takes v = 0 as the bottom directly. The table
 * readers take a record, swap in a replacement name if one is set, load the picture and append it.
 * Shading marks name textures by number, so they must be read after the textures. namesStale_
 * links successive reads: once it is set, replacement names are ignored and the next clear() drops
 * them.
 */
#include "textures.h"

#include "common/unpackfolder.h"
#include "paths/paths.h"

#include <cmath>
#include <cstring>

namespace zbuf {

// ---- Bitmaps -------------------------------------------------------------------------------

int ZBitmap::load(std::string_view path) {
    release();
    // The file is read into a local picture and moved in only when accepted, so every failure
    // leaves the bitmap empty.
    qvrender::BmpPicture picture;
    if (qvrender::readBmp(path, picture) != qvrender::BmpStatus::Ok)
        return 0;
    // The test uses the depth of the file, not bitCount, because a 4-bit picture is held in memory
    // with bitCount 8.
    if (picture.sourceBitCount < 4)
        return 0; // 1-bit pictures are not textures of this renderer
    picture_ = std::move(picture);
    return 1;
}

int ZBitmap::loadAs24(std::string_view path) {
    if (!load(path))
        return 0;
    if (picture_.bitCount == 8)
        picture_ = qvrender::toBgr24(picture_);
    picture_.palette.clear();
    return 1;
}

// The sum is taken in 64 bits, since x + count could overflow an int and slip past the width test.
// A count of 0 inside the picture succeeds and writes nothing.
int ZBitmap::rowSegment(int x, int row, int count, uint8_t* out) const {
    if (picture_.empty() || !out || x < 0 || row < 0 || count < 0 || row >= picture_.height ||
        int64_t(x) + count > picture_.width)
        return 0;
    const int fileRow = picture_.height - 1 - row;
    if (picture_.bitCount == 24) {
        std::memcpy(out,
                    &picture_.pixels[std::size_t(fileRow) * picture_.stride + 3 * std::size_t(x)],
                    3 * std::size_t(count));
    } else {
        for (int i = 0; i < count; ++i)
            picture_.bgrAt(x + i, fileRow, out + 3 * i);
    }
    return 1;
}

namespace {

// One line of n values (stepping by `step` bytes) resampled to m values: each source value weighs
// m, each result takes weight n; a source value that does not fit whole is split between two
// results. Channel sums are divided by n.
void resampleLine(const uint8_t* src, std::size_t srcStep, uint32_t n, uint8_t* dst,
                  std::size_t dstStep, uint32_t m) {
    // The weights balance: n sources of weight m supply exactly what m results of weight n need,
    // so source reaches n just as the last result is filled. Both source and left carry over from
    // one result to the next, which is how a value gets split.
    uint32_t source = 0;
    uint64_t left = m; // weight left of the current source value
    for (uint32_t j = 0; j < m; ++j) {
        uint64_t need = n;
        uint64_t sum[3] = {0, 0, 0};
        while (need > 0 && source < n) {
            const uint64_t take = left < need ? left : need;
            const uint8_t* s = src + std::size_t(source) * srcStep;
            for (int c = 0; c < 3; ++c)
                sum[c] += uint64_t(s[c]) * take;
            need -= take;
            left -= take;
            if (left == 0) {
                ++source;
                left = m;
            }
        }
        uint8_t* d = dst + std::size_t(j) * dstStep;
        for (int c = 0; c < 3; ++c)
            d[c] = uint8_t(sum[c] / n);
    }
}

// Stores the low byte first, as BMP headers require, whatever the byte order of the machine. The
// caller makes sure that four bytes exist from `at`.
void putU32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

} // namespace

int ZBitmap::resampleToFile(int newWidth, int newHeight, std::string_view path) const {
    if (picture_.empty() || picture_.bitCount != 24 || newWidth <= 0 || newHeight <= 0 ||
        int64_t(newWidth) * newHeight > qvrender::kMaxBmpPixels)
        return 0;
    const uint32_t w = uint32_t(picture_.width), h = uint32_t(picture_.height);
    const uint32_t w2 = uint32_t(newWidth), h2 = uint32_t(newHeight);
    // Rounds the row up to a multiple of four bytes: 2 pixels give (6 + 3) & ~3 = 8, 4 pixels give
    // (12 + 3) & ~3 = 12.
    const std::size_t stride2 = (3 * std::size_t(w2) + 3) & ~std::size_t(3);
    try {
        // Horizontal pass into rows of the new width, then the vertical pass per column.
        std::vector<uint8_t> across(std::size_t(h) * stride2, 0);
        // Rows keep their bottom-up order through both passes. That is also the order of a BMP
        // with positive height, so no flip is needed when writing.
        for (uint32_t r = 0; r < h; ++r)
            resampleLine(&picture_.pixels[std::size_t(r) * picture_.stride], 3, w,
                         &across[std::size_t(r) * stride2], 3, w2);
        std::vector<uint8_t> file(54 + stride2 * h2, 0);
        uint8_t* rows = file.data() + 54;
        for (uint32_t x = 0; x < w2; ++x)
            resampleLine(&across[3 * std::size_t(x)], stride2, h, rows + 3 * std::size_t(x),
                         stride2, h2);
        file[0] = 'B';
        file[1] = 'M';
        putU32(file, 2, uint32_t(file.size()));
        putU32(file, 10, 54);
        putU32(file, 14, 40);
        putU32(file, 18, w2);
        putU32(file, 22, h2);
        // Planes and bits per pixel are 16-bit fields; their high bytes, like the compression
        // field, stay 0 from the vector's fill.
        file[26] = 1;
        file[28] = 24;
        return qvpath::writeFileAtomically(path, file.data(), file.size()) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// ---- Texel lookup --------------------------------------------------------------------------

namespace {

float wrapCoordinate(float c) {
    // Written as a negated comparison because every comparison with NaN is false; infinities end
    // here too.
    if (!(std::fabs(c) <= 1e10f))
        return 0.0f; // also a value that is not a number
    // Exactly 1 is kept so that the last column or row can be reached; 2 wraps to 0 and gives the
    // first one.
    if (c > 1.0f || c < 0.0f)
        c -= std::floor(c);
    return c;
}

} // namespace

// The caller may use bgr only when the result is true: a black hole returns false after bgr has
// been written, the other failures leave it untouched.
bool ZTexture::sampleTexel(float u, float v, uint8_t bgr[3]) const {
    if (mappingMode != 2 || picture_.empty())
        return false;
    u = wrapCoordinate(u);
    v = wrapCoordinate(v);
    // Scaling by width - 1 and rounding puts texel centres on both ends, so the outermost columns
    // cover half the range of an inner one.
    const std::size_t column = std::size_t(float(picture_.width - 1) * u + 0.5f);
    const std::size_t row = std::size_t(float(picture_.height - 1) * v + 0.5f);
    const std::size_t size = picture_.pixels.size();
    if (picture_.bitCount == 24) {
        std::size_t offset = row * std::size_t(picture_.stride) + 3 * column;
        // A float holds 24 significant bits, so a very large width or height can round up past the
        // last texel; the clamp keeps the read inside pixels.
        if (offset > size - 3)
            offset = size - 3;
        std::memcpy(bgr, &picture_.pixels[offset], 3);
    } else if (picture_.bitCount == 8) {
        std::size_t offset = row * std::size_t(picture_.stride) + column;
        if (offset > size - 1)
            offset = size - 1;
        const unsigned index = picture_.pixels[offset];
        // An index beyond the palette reads as black, and with blackHole set it therefore counts
        // as a hole.
        if (index < unsigned(picture_.paletteCount()))
            std::memcpy(bgr, &picture_.palette[4 * index], 3);
        else
            bgr[0] = bgr[1] = bgr[2] = 0;
    } else {
        return false;
    }
    return !(blackHole && bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 0);
}

// ---- Texture table -------------------------------------------------------------------------

std::string storedPath(const std::string& path) {
    // The path is tried unchanged first, since a backslash is a legal character in file names
    // outside Windows.
    if (path.empty() || qvpath::exists(path))
        return path;
    return qvpath::fromStored(path);
}

// The index isn't checked, as names may be set before any texture is read. Textures already loaded
// don't change; the name takes effect at the next read.
void ZTextureTable::changeTextureName(uint32_t index, std::string name) {
    replacements_[index] = std::move(name);
    namesStale_ = false;
}

void ZTextureTable::clear() {
    if (namesStale_)
        replacements_.clear();
    textures_.clear();
}

std::string ZTextureTable::replacementOr(uint32_t index, std::string path) const {
    if (!namesStale_) {
        const auto found = replacements_.find(index);
        if (found != replacements_.end())
            return found->second;
    }
    return path;
}

namespace {

// Any letter other than S or T selects mode 2.
void setMode(ZTexture& t, char mode, char black) {
    t.mappingMode = mode == 'S' ? 0 : (mode == 'T' ? 1 : 2);
    t.blackHole = black == 'B';
    t.baseColour = black == 'M';
}

} // namespace

bool ZTextureTable::markShaded(int32_t number) {
    // Numbers count from 1. Without the first test, 0 would pass the size comparison and 0 - 1
    // would wrap to a huge index.
    if (number < 1 || std::size_t(number) > textures_.size())
        return false;
    textures_[std::size_t(number) - 1].shaded = true;
    return true;
}

int ZTextureTable::readTexturesText(TextStream& in) {
    clear();
    if (!in.findWord(textTag(RenderTag::Image))) {
        namesStale_ = true;
        return 1;
    }
    bool ok = true;
    int32_t n = 0;
    if (!in.readInt(n) || n < 0)
        ok = false;
    for (int32_t i = 0; ok && i < n; ++i) {
        in.skipSpace();
        // A '#' where a name should start means the next section has begun and the count promised
        // too many records.
        if (in.peek() == '#') {
            ok = false;
            break;
        }
        std::string name, format;
        if (in.peek() == '"') {
            in.get();
            in.readUntil('"', name, 260);
        } else {
            in.readWord(name, 260);
        }
        ZTexture t;
        char unused = 0, mode = 0, black = 0, last = 0;
        (void)(in.readWord(format) && in.readChar(unused) && in.readChar(mode) &&
               in.readChar(black) && in.readChar(last));
        setMode(t, mode, black);
        if (last == 'S') {
            t.sFlag = true;
            for (int32_t& v : t.values)
                in.readInt(v);
        }
        // One check after the whole record covers the letters and numbers above, whose own results
        // are dropped.
        if (!in.good()) {
            ok = false;
            break;
        }
        // The result of load is ignored on purpose of numbering: a texture without pixels still
        // takes its slot, so later indices stay right.
        t.load(storedPath(replacementOr(uint32_t(i), name)));
        textures_.push_back(std::move(t));
    }
    if (ok) {
        // Starts over so that #TEXSHADE is found wherever it stands, and only now, because
        // markShaded accepts just the textures already in the table.
        in.rewind();
        ok = readTexShadeText(in) != 0;
    }
    if (!ok) {
        namesStale_ = true;
        return 0;
    }
    return 1;
}

int ZTextureTable::readTexShadeText(TextStream& in) {
    if (!in.findWord(textTag(RenderTag::TexShade)))
        return 1;
    int32_t k = 0;
    if (!in.readInt(k) || k < 0)
        return 0;
    for (int32_t i = 0; i < k; ++i) {
        int32_t m = 0;
        if (!in.readInt(m) || !markShaded(m))
            return 0;
    }
    return 1;
}

// Unlike the text reader this one doesn't call clear() but appends, so replacement indices match
// table positions only when the table was empty before.
int ZTextureTable::readTexturesBinary(BinaryReader& in) {
    int32_t n = 0;
    bool ok = in.readInt(n) && n >= 0;
    for (int32_t i = 0; ok && i < n; ++i) {
        std::string name, format;
        ok = in.readCounted(name, 255);
        if (!ok)
            break;
        // A name that is not a plain base name names no file of the unpack folder.
        std::string path = qvrender::unpackedPath(name);
        // The replacement is applied after the lookup in the unpack folder, so it may name a file
        // anywhere and also serves a record whose own name gave no path.
        path = replacementOr(uint32_t(i), path);
        ZTexture t;
        uint8_t letters[4] = {0, 0, 0, 0};
        ok = in.readCounted(format, 255) && in.read(letters, 4);
        if (ok && letters[3] == 'S') {
            t.sFlag = true;
            for (int32_t& v : t.values)
                ok = ok && in.readInt(v);
        }
        if (!ok)
            break;
        setMode(t, char(letters[1]), char(letters[2]));
        if (!path.empty())
            t.load(storedPath(path));
        textures_.push_back(std::move(t));
    }
    if (!ok) {
        // A negative count reads without error, so the stream has to be marked as failed here
        // explicitly.
        in.fail();
        namesStale_ = true;
        return 0;
    }
    return 1;
}

// Every number of the record is taken, also behind one out of range, so that the records after
// it are still read; marking stops at the first bad number.
int ZTextureTable::readTexShadeBinary(BinaryReader& in) {
    int32_t k = 0;
    // Each number takes 4 bytes, so a count the rest of the data can't hold is refused before the
    // loop. The product needs 64 bits: 0x40000000 * 4 would wrap to 0 in 32.
    bool ok = in.readInt(k) && k >= 0 && uint64_t(k) * 4 <= in.remaining();
    if (!ok) {
        in.fail();
        namesStale_ = true;
        return 0;
    }
    bool marking = true;
    for (int32_t i = 0; i < k; ++i) {
        int32_t m = 0;
        in.readInt(m);
        marking = marking && markShaded(m);
    }
    // An out-of-range number fails the call but leaves the stream good, unlike the bad count
    // above.
    if (!marking || !in.good()) {
        namesStale_ = true;
        return 0;
    }
    return 1;
}

} // namespace zbuf
