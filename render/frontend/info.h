// The render settings record of the front-end: the chosen view, image size, background, ray
// tracing settings, texture paths, progress counters, the state from which a paused ray-tracing
// run resumes, and the image buffers; and the intermediate result file (.qzr) that stores it.
// Plain C++: no Qt, no renderer calls.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glimmoth {

// One texture of the render file, in the ray tracer's TextureFile layout (260 bytes in files).
struct TextureRecord {
    std::string path; // CP932, at most 255 bytes
    int32_t exists = 0;
};

// Where a paused ray-tracing run goes on: the image plane and the point being traced.
struct ResumeState {
    float upLength = 0;
    float stepRight[3] = {}, stepUp[3] = {};
    float planeWidth = 0, planeHeight = 0, pixelWidth = 0, pixelHeight = 0;
    float origin[3] = {}, planePoint[3] = {};
    int32_t x = 0, y = 0, step = 0;
    float lastColour[3] = {}, lastSubPoint[3] = {}, lastSubColour[3] = {};
};

constexpr int32_t kQzrTag = 258;
constexpr size_t kBitmapInfoSize = 1064;
constexpr size_t kPathLimit = 260; // bytes with the terminating zero
constexpr size_t kTexturePathLimit = 255;

// Bytes per image row: blue, green, red, padded to a multiple of 4.
inline size_t rowSize(int32_t width) {
    return (size_t(width) * 3 + 3) & ~size_t(3);
}

// The 1064-byte bitmap info block of a 24-bit picture of the given size.
std::vector<uint8_t> makeBitmapInfo(int32_t width, int32_t height);

struct CInfo {
    int32_t formatTag = 0;
    int64_t startTick = 0;
    int32_t elapsed = 0;
    std::atomic<int32_t> done{0}; // advanced by the worker, read by the timer
    int32_t total = 0;
    int32_t viewNumber = 0;
    float eye[3] = {}, viewDir[3] = {}, up[3] = {};
    float nearDistance = 0, farDistance = 0, fovy = 0;
    int32_t width = 0, height = 0;
    char backgroundKind = 's';
    int32_t background[3] = {};
    std::string backgroundImage; // CP932
    int32_t antiType = 0, antiLevel = 0, rayDepth = 0;
    float minGain = 0;
    int32_t voxels[3] = {};
    float sampleXY[64][2] = {};
    float sampleWeight[64] = {};
    int32_t sampleCount = 0;
    std::vector<TextureRecord> textures;
    ResumeState resume;
    int32_t shading = 1;
    int32_t sizeUnit = 0;
    int32_t resolution = 0;
    int32_t renderer = 1;       // 0 z-buffer, 1 ray tracer
    int32_t order = 0;          // 0 progressive, 1 sequential
    std::string renderFilePath; // CP932
    std::string fileTitle;      // CP932

    // The buffers of a ray-tracing run (empty when not allocated).
    std::vector<uint8_t> bitmapInfo;
    std::vector<uint8_t> image;
    std::vector<uint8_t> displayCopy; // progressive order only

    void Reset();
};

// ---- The intermediate result file ------------------------------------------------------------

// The whole file: items 1 to 17 of the record, then the bitmap info, the image rows and, in the
// progressive order, the display copy.
std::vector<uint8_t> writeQzr(const CInfo& info);

// What the tracer holds for the file's render file, which a stored record must agree with.
struct TracerFacts {
    int32_t textureCount = 0;
    int32_t viewCount = 0;
};

enum class QzrStatus { Ok, NotQzr, Damaged };

// Items 1 to 17 into info (the buffers untouched); `end` is where item 18 starts. Damaged when
// a string, count or value does not fit the file or the values the front-end can give.
QzrStatus readQzrSettings(const std::vector<uint8_t>& file, CInfo& info, size_t& end);
// The checks that need the tracer's facts, and that items 18 to 20 are whole, exactly.
bool qzrAgrees(const std::vector<uint8_t>& file, size_t end, const CInfo& info,
               const TracerFacts& facts);
// Items 18 to 20 into the buffers AllocateImage made (sizes checked by qzrAgrees).
void readQzrPictures(const std::vector<uint8_t>& file, size_t end, CInfo& info);

// The values the rendering conditions dialog can give.
bool validAntiPair(int32_t type, int32_t level);
// Ray depth, gain and voxels brought into the dialog's ranges.
void clampTracingSettings(CInfo& info);

} // namespace glimmoth
