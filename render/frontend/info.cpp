/*
 * Holds the settings and progress of a rendering and converts them to and from the bytes of a qzr
 * file. The file is a fixed sequence of little-endian fields, then the bitmap header, the picture
 * and, for order 0, the display copy. Loading takes three calls in order: readQzrSettings parses
 * and checks the fields and reports where they end, qzrAgrees compares them with the scene and the
 * file length, and readQzrPictures copies the pixels without checks of its own. Writer and reader
 * share no field table, so a change to one needs the same change in the other.
 */
#include "info.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace glimmoth {

// Builds the 40-byte info header and eight colour entries, with the fields not set here left at
// zero. qzrAgrees compares a file's header with this output byte for byte, so any change here
// makes files written earlier fail that test.
std::vector<uint8_t> makeBitmapInfo(int32_t width, int32_t height) {
    std::vector<uint8_t> b(kBitmapInfoSize, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = uint8_t(v >> (8 * k));
    };
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    b[12] = 1;
    b[14] = 24;
    // The entries are in the bitmap order blue, green, red, so {255, 0, 0} is blue. Three bytes
    // are copied into each four-byte entry, and the reserved fourth stays 0.
    static const uint8_t colours[8][3] = {{63, 63, 63},  {255, 0, 0},    {0, 255, 0},
                                          {255, 255, 0}, {0, 0, 255},    {255, 0, 255},
                                          {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 8; ++i)
        std::memcpy(&b[40 + 4 * i], colours[i], 3);
    return b;
}

// The result is a blank record, not a valid one: size 0, anti type 0 and ray depth 0 are all
// values that readQzrSettings refuses, so they must be filled in before a file written from it can
// be read back.
void CInfo::Reset() {
    formatTag = 0;
    startTick = 0;
    elapsed = 0;
    done = 0;
    total = 0;
    viewNumber = 0;
    for (int k = 0; k < 3; ++k)
        eye[k] = viewDir[k] = 0, background[k] = 0, voxels[k] = 0;
    nearDistance = fovy = 0; // up and far stay as they were
    width = height = 0;
    backgroundKind = 's';
    backgroundImage.clear();
    antiType = antiLevel = rayDepth = 0;
    minGain = 0;
    std::memset(sampleXY, 0, sizeof sampleXY);
    std::memset(sampleWeight, 0, sizeof sampleWeight);
    sampleCount = 0;
    textures.clear();
    resume = ResumeState{};
    shading = 1;
    sizeUnit = 0;
    resolution = 0;
    renderer = 1;
    order = 0;
    renderFilePath.clear();
    fileTitle.clear();
    bitmapInfo.clear();
    image.clear();
    displayCopy.clear();
}

// ---- Values the dialog can give -----------------------------------------------------------

bool validAntiPair(int32_t type, int32_t level) {
    // Types 1 and 2 take each level from 1 to 8. Type 3 has gaps: 6 and 8 pass, but 7, 10, 11 and
    // 13 to 15 do not. Other types, 0 included, have no valid level.
    if (type == 1 || type == 2)
        return level >= 1 && level <= 8;
    if (type == 3)
        return (level >= 1 && level <= 6) || level == 8 || level == 9 || level == 12 || level == 16;
    return false;
}

// Forces the values into the same ranges that readQzrSettings demands, so what passes through here
// is not refused on reading. Keep both sets of limits equal: a depth of 0 becomes 1, and 300
// voxels become 256.
void clampTracingSettings(CInfo& info) {
    info.rayDepth = std::min(std::max(info.rayDepth, 1), 20);
    if (!(info.minGain >= 0.01f)) // NaN too
        info.minGain = 0.01f;
    if (info.minGain > 0.8f)
        info.minGain = 0.8f;
    for (int32_t& v : info.voxels)
        v = std::min(std::max(v, 1), 256);
}

// ---- Writing --------------------------------------------------------------------------------

namespace {

// A growing byte buffer that writes numbers lowest byte first, whatever the host's byte order; In
// reads the same forms back.
struct Out {
    std::vector<uint8_t> b;
    void i32(int32_t v) {
        for (int k = 0; k < 4; ++k)
            b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    }
    // The bit pattern is stored, not a rounded text form, so the value comes back exactly.
    void f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        i32(int32_t(u));
    }
    // The archive string form: a length byte, or 255 and a 16-bit length, or 255, 65535 and a
    // 32-bit length; then the bytes.
    void str(const std::string& s) {
        // A string of 300 bytes gets the prefix 255, 44, 1, since 300 = 1 * 256 + 44. Lengths from
        // 65534 up take the 32-bit form, so the 16-bit form never holds 65535, which marks the
        // longer one.
        const size_t n = s.size();
        if (n < 255) {
            b.push_back(uint8_t(n));
        } else if (n < 65534) {
            b.push_back(255);
            b.push_back(uint8_t(n));
            b.push_back(uint8_t(n >> 8));
        } else {
            b.push_back(255);
            b.push_back(255);
            b.push_back(255);
            i32(int32_t(n));
        }
        b.insert(b.end(), s.begin(), s.end());
    }
    void bytes(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
};

} // namespace

// Writes the record as it stands, without range checks; a value outside the limits shows up only
// when readQzrSettings refuses the file.
std::vector<uint8_t> writeQzr(const CInfo& info) {
    Out o;
    const ResumeState& r = info.resume;
    o.i32(kQzrTag);
    o.str(info.renderFilePath);
    o.i32(info.viewNumber);
    o.f32(info.nearDistance);
    o.f32(info.farDistance);
    o.f32(info.fovy);
    o.b.push_back(uint8_t(info.backgroundKind));
    o.str(info.backgroundImage);
    o.i32(info.antiType);
    o.i32(info.antiLevel);
    o.i32(info.rayDepth);
    o.f32(info.minGain);
    for (int32_t v : {info.sampleCount, info.sizeUnit, info.resolution, info.renderer, info.order})
        o.i32(v);
    o.str(info.fileTitle);
    for (float v : {r.upLength, r.planeWidth, r.planeHeight, r.pixelWidth, r.pixelHeight})
        o.f32(v);
    o.i32(r.x);
    o.i32(r.y);
    o.i32(r.step);
    o.i32(int32_t(info.startTick));
    o.i32(info.elapsed);
    o.i32(info.done.load());
    o.i32(info.total);
    o.i32(info.width);
    o.i32(info.height);
    o.i32(int32_t(info.textures.size()));
    // The vectors are interleaved by axis: component 0 of each one, then component 1, then
    // component 2. The order inside the loop is part of the format.
    for (int k = 0; k < 3; ++k) {
        o.f32(info.eye[k]);
        o.f32(info.viewDir[k]);
        o.f32(info.up[k]);
        o.i32(info.background[k]);
        o.i32(info.voxels[k]);
        for (const float* v : {r.stepRight, r.stepUp, r.origin, r.planePoint, r.lastColour,
                               r.lastSubPoint, r.lastSubColour})
            o.f32(v[k]);
    }
    // All 64 slots are written whatever sampleCount says, which keeps this block at 64 * 12 = 768
    // bytes.
    for (int i = 0; i < 64; ++i) {
        o.f32(info.sampleXY[i][0]);
        o.f32(info.sampleXY[i][1]);
        o.f32(info.sampleWeight[i]);
    }
    for (const TextureRecord& t : info.textures) {
        // The path is cut to 255 bytes, so the zero-filled field keeps at least one zero at its
        // end. The reader treats a field without one as damaged.
        std::vector<uint8_t> field(256, 0);
        std::memcpy(field.data(), t.path.data(), std::min(t.path.size(), size_t(255)));
        o.bytes(field);
        o.i32(t.exists);
    }
    // The buffers go out at their present size. qzrAgrees later expects the image, and for order 0
    // the display copy too, to be exactly one row size times the height.
    o.bytes(info.bitmapInfo);
    o.bytes(info.image);
    if (info.order == 0)
        o.bytes(info.displayCopy);
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // buffer, pictures included, would be copied.
    return std::move(o.b);
}

// ---- Reading --------------------------------------------------------------------------------

namespace {

// Every read is bounded by the file; a short file or an impossible length fails the reader.
struct In {
    // A reference, so the file's bytes must outlive the reader.
    const std::vector<uint8_t>& b;
    size_t at = 0;
    bool ok = true;
    bool need(size_t n) {
        // The position never passes the end, so the subtraction cannot wrap, and a huge n cannot
        // overflow a sum. A failure sticks: later reads give 0 and do not advance, which lets the
        // caller test ok once after a long run of reads.
        if (!ok || b.size() - at < n)
            ok = false;
        return ok;
    }
    int32_t i32() {
        if (!need(4))
            return 0;
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= uint32_t(b[at + k]) << (8 * k);
        at += 4;
        return int32_t(v);
    }
    float f32() {
        const uint32_t u = uint32_t(i32());
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    }
    uint8_t u8() {
        if (!need(1))
            return 0;
        return b[at++];
    }
    // A stored path: at most `limit` bytes, no zero inside.
    std::string str(size_t limit) {
        size_t n = u8();
        if (n == 255) {
            n = size_t(u8()) | size_t(u8()) << 8;
            if (n == 65535)
                n = uint32_t(i32());
        }
        // The length is tested against the limit and the remaining bytes before the string is
        // built, so a false length allocates nothing.
        if (!ok || n > limit || !need(n)) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(&b[at]), n);
        at += n;
        if (s.find('\0') != std::string::npos)
            ok = false;
        return s;
    }
};

bool finite(float v) {
    return std::isfinite(v);
}

} // namespace

// A wrong tag, or a file too short to hold one, gives NotQzr; each later failure gives Damaged.
// Both info and end are written only on the way to Ok.
QzrStatus readQzrSettings(const std::vector<uint8_t>& file, CInfo& info, size_t& end) {
    In in{file};
    if (in.i32() != kQzrTag || !in.ok)
        return QzrStatus::NotQzr;
    CInfo r; // read aside, so that a damaged file changes nothing
    r.formatTag = kQzrTag;
    r.renderFilePath = in.str(kPathLimit - 1);
    r.viewNumber = in.i32();
    r.nearDistance = in.f32();
    r.farDistance = in.f32();
    r.fovy = in.f32();
    r.backgroundKind = char(in.u8());
    r.backgroundImage = in.str(kTexturePathLimit);
    r.antiType = in.i32();
    r.antiLevel = in.i32();
    r.rayDepth = in.i32();
    r.minGain = in.f32();
    r.sampleCount = in.i32();
    r.sizeUnit = in.i32();
    r.resolution = in.i32();
    r.renderer = in.i32();
    r.order = in.i32();
    r.fileTitle = in.str(kPathLimit - 1);
    ResumeState& s = r.resume;
    s.upLength = in.f32();
    s.planeWidth = in.f32();
    s.planeHeight = in.f32();
    s.pixelWidth = in.f32();
    s.pixelHeight = in.f32();
    s.x = in.i32();
    s.y = in.i32();
    s.step = in.i32();
    r.startTick = in.i32();
    r.elapsed = in.i32();
    r.done = in.i32();
    r.total = in.i32();
    r.width = in.i32();
    r.height = in.i32();
    const int32_t textureCount = in.i32();
    for (int k = 0; k < 3; ++k) {
        r.eye[k] = in.f32();
        r.viewDir[k] = in.f32();
        r.up[k] = in.f32();
        r.background[k] = in.i32();
        r.voxels[k] = in.i32();
        for (float* v : {s.stepRight, s.stepUp, s.origin, s.planePoint, s.lastColour,
                         s.lastSubPoint, s.lastSubColour})
            v[k] = in.f32();
    }
    for (int i = 0; i < 64; ++i) {
        r.sampleXY[i][0] = in.f32();
        r.sampleXY[i][1] = in.f32();
        r.sampleWeight[i] = in.f32();
    }
    // The one test of ok for all the reads above. Dividing the remaining bytes by 260, a 256-byte
    // path and a 4-byte flag, bounds the count without an overflowing product: 2600 bytes left
    // allow at most 10 textures. The loop below indexes the file directly and relies on this.
    if (!in.ok || textureCount < 0 || size_t(textureCount) > (file.size() - in.at) / 260)
        return QzrStatus::Damaged;
    for (int32_t i = 0; i < textureCount; ++i) {
        const char* field = reinterpret_cast<const char*>(&file[in.at]);
        const size_t n = strnlen(field, 256);
        if (n == 256)
            return QzrStatus::Damaged; // the path does not end inside its field
        in.at += 256;
        TextureRecord t{std::string(field, n), in.i32()};
        if (t.exists != 0 && t.exists != 1)
            return QzrStatus::Damaged;
        r.textures.push_back(std::move(t));
    }

    // Values the front-end itself never writes make the file damaged.
    const bool sizeOk = r.width >= 8 && r.width <= 4096 && r.height >= 8 && r.height <= 4096;
    const int32_t st = s.step;
    const bool stepOk = st == 16 || st == 8 || st == 4 || st == 2 || st == 1;
    const bool pointOk = sizeOk && s.x >= 0 && s.x < r.width && s.y >= 0 && s.y < r.height;
    // Widened before multiplying because it is computed even when sizeOk is false: a damaged 65536
    // x 65536 would overflow 32 bits.
    const int64_t pixels = int64_t(r.width) * r.height;
    // A finished picture, with done equal to total, is accepted as well as a partial one.
    const bool countsOk = r.done >= 0 && r.done <= pixels && r.total == pixels;
    const bool kindOk = r.backgroundKind == 's' || r.backgroundKind == 'i';
    // The gain is tested by comparisons that must hold, so NaN fails them and needs no test of its
    // own.
    const bool settingsOk = r.renderer == 1 && (r.order == 0 || r.order == 1) &&
                            validAntiPair(r.antiType, r.antiLevel) && r.rayDepth >= 1 &&
                            r.rayDepth <= 20 && r.minGain >= 0.01f && r.minGain <= 0.8f &&
                            r.sizeUnit >= 0 && r.sizeUnit <= 3 && r.resolution >= 36 &&
                            r.resolution <= 2400 && r.viewNumber >= 0 && r.sampleCount >= 0 &&
                            r.sampleCount <= 64 && r.elapsed >= 0;
    bool voxelsOk = true, coloursOk = true, floatsOk = true;
    for (int k = 0; k < 3; ++k) {
        voxelsOk = voxelsOk && r.voxels[k] >= 1 && r.voxels[k] <= 256;
        coloursOk = coloursOk && r.background[k] >= 0 && r.background[k] <= 255;
        for (float v : {r.eye[k], r.viewDir[k], s.stepRight[k], s.stepUp[k], s.origin[k]})
            floatsOk = floatsOk && finite(v);
    }
    if (!sizeOk || !stepOk || !pointOk || !countsOk || !kindOk || !settingsOk || !voxelsOk ||
        !coloursOk || !floatsOk || r.renderFilePath.empty())
        return QzrStatus::Damaged;

    // Only the stored fields move into the record; the buffers and the z-buffer choice stay.
    info.formatTag = r.formatTag;
    info.renderFilePath = r.renderFilePath;
    info.viewNumber = r.viewNumber;
    info.nearDistance = r.nearDistance;
    info.farDistance = r.farDistance;
    info.fovy = r.fovy;
    info.backgroundKind = r.backgroundKind;
    info.backgroundImage = r.backgroundImage;
    info.antiType = r.antiType;
    info.antiLevel = r.antiLevel;
    info.rayDepth = r.rayDepth;
    info.minGain = r.minGain;
    info.sampleCount = r.sampleCount;
    info.sizeUnit = r.sizeUnit;
    info.resolution = r.resolution;
    info.renderer = r.renderer;
    info.order = r.order;
    info.fileTitle = r.fileTitle;
    info.resume = r.resume;
    info.startTick = r.startTick;
    info.elapsed = r.elapsed;
    // The counter's value is loaded and stored explicitly, as an atomic cannot be assigned from
    // another one.
    info.done = r.done.load();
    info.total = r.total;
    info.width = r.width;
    info.height = r.height;
    std::memcpy(info.eye, r.eye, sizeof r.eye);
    std::memcpy(info.viewDir, r.viewDir, sizeof r.viewDir);
    std::memcpy(info.up, r.up, sizeof r.up);
    std::memcpy(info.background, r.background, sizeof r.background);
    std::memcpy(info.voxels, r.voxels, sizeof r.voxels);
    std::memcpy(info.sampleXY, r.sampleXY, sizeof r.sampleXY);
    std::memcpy(info.sampleWeight, r.sampleWeight, sizeof r.sampleWeight);
    info.textures = std::move(r.textures);
    // The offset just past the last texture record, where the bitmap header starts; the next two
    // functions take it from here.
    end = in.at;
    return QzrStatus::Ok;
}

// Expects info as filled by readQzrSettings from the same file. It ties the file to the scene at
// hand: the texture count must be equal, and the view number, counted from 0, must lie below the
// number of views.
bool qzrAgrees(const std::vector<uint8_t>& file, size_t end, const CInfo& info,
               const TracerFacts& facts) {
    if (int32_t(info.textures.size()) != facts.textureCount || info.viewNumber >= facts.viewCount)
        return false;
    const size_t rows = rowSize(info.width) * size_t(info.height);
    const size_t pictures = kBitmapInfoSize + rows + (info.order == 0 ? rows : 0);
    // Testing end first keeps the subtraction from wrapping. The match is exact, so surplus bytes
    // after the pictures are refused just like a file cut short.
    if (end > file.size() || file.size() - end != pictures)
        return false;
    const std::vector<uint8_t> expected = makeBitmapInfo(info.width, info.height);
    return std::memcmp(&file[end], expected.data(), kBitmapInfoSize) == 0;
}

// Call it only after qzrAgrees has returned true for the same file, end and info, since the copies
// below trust the length tested there. The stored bitmap header is skipped, and bitmapInfo is not
// filled in.
void readQzrPictures(const std::vector<uint8_t>& file, size_t end, CInfo& info) {
    const size_t rows = rowSize(info.width) * size_t(info.height);
    size_t at = end + kBitmapInfoSize;
    info.image.assign(file.begin() + at, file.begin() + at + rows);
    at += rows;
    // With order 1 the file has no second picture, and displayCopy keeps what it held.
    if (info.order == 0)
        info.displayCopy.assign(file.begin() + at, file.begin() + at + rows);
}

} // namespace glimmoth
