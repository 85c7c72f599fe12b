// One render through the ray tracer's exported calls, in the order the render front-end makes
// them: load the file, read the settings, hand them back (with the caller's changes), load the
// textures, prepare, then trace every pixel of the image plane set up from the view. Used by
// the lustrel-render driver, the golden-image tests and the benchmarks. The row pool
// (renderloop.cpp) traces on several threads through TraceAt.
#pragma once

#include "lustrel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lustrelrender {

struct Options {
    int32_t view = 0;
    int32_t width = 0, height = 0; // 0: the view's own size
    std::optional<int32_t> antiType, antiLevel, rayCast;
    std::optional<float> minGain;
    std::optional<Vec> voxels;
    std::optional<Vec> background; // bytes 0..255
    std::optional<std::string> backgroundPicture;
};

// A 24-bit picture as the front-end keeps it: rows of ((width x 3 + 3) & ~3) bytes, bottom row
// first, each pixel blue, green, red.
struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bits;
    int32_t stride() const { return (width * 3 + 3) & ~3; }
    const uint8_t* pixel(int32_t x, int32_t y) const { return &bits[size_t(y) * stride() + x * 3]; }
};

struct Loaded {
    bool read = false; // InitOne read the file and it holds a view
    int32_t error = 0; // InitOne's result, then the error word after InitTwo
    ViewPos view{};    // the chosen view
    int32_t width = 0, height = 0;
    int32_t cutLine = 0; // GetCutLine: the line where a text file cut short ends, else 0
};

// Steps 1 to 6 of a render: returns the chosen view and size, or InitOne's error.
// Loaded::error is then the error word after InitTwo: non-zero means the picture would lack
// what failed (a texture, the background picture, the grid).
inline Loaded loadScene(const std::string& path, const Options& o) {
    Loaded out;
    FreeObjects();
    FormatAll();
    out.error = InitOne(path.c_str());
    out.cutLine = GetCutLine();
    out.read = out.error == 0 && GetViewCnt() > 0 && GetPVP();
    if (!out.read)
        return out;
    const int32_t views = GetViewCnt();
    const int32_t chosen = o.view >= 0 && o.view < views ? o.view : 0;
    out.view = GetPVP()[chosen];
    out.width = o.width > 0 ? o.width : out.view.width;
    out.height = o.height > 0 ? o.height : out.view.height;

    const Vec bg = o.background ? *o.background : GetBg();
    const char* picture = GetBkImgFile();
    const std::string keptPicture =
        o.backgroundPicture ? *o.backgroundPicture : (picture ? picture : "");
    const int32_t antiType = o.antiType ? *o.antiType : GetAntiType();
    const int32_t antiLevel = o.antiLevel ? *o.antiLevel : GetAntiLevel();
    const int32_t rayCast = o.rayCast ? *o.rayCast : GetRayCast();
    const float minGain = o.minGain ? *o.minGain : GetMinGain();
    const Vec voxels = o.voxels ? *o.voxels : GetDivVoxel();
    const char bgType = GetBgType();

    const ViewPos& v = out.view;
    SetViewNo(chosen);
    SetEye(v.eye.x, v.eye.y, v.eye.z);
    SetViewDir(v.viewDir.x, v.viewDir.y, v.viewDir.z);
    SetNear(v.near);
    SetFovy(v.fovy);
    SetImgSize(out.width, out.height);
    SetBgType(bgType);
    SetBg(bg.x, bg.y, bg.z);
    SetBkImgFile(keptPicture.c_str());
    SetAntiType(antiType);
    SetAntiLevel(antiLevel);
    SetRayCast(rayCast);
    SetMinGain(minGain);
    SetDivVoxel(voxels.x, voxels.y, voxels.z);
    SetTextureFiles(path.c_str());
    InitTwo();
    out.error = GetErrorWord();
    return out;
}

// 0..1; anything that is no number becomes 0.
inline float limitColour(float c) {
    return c > 0 ? (c < 1 ? c : 1) : 0;
}

// What traces the samples: by default the library's exported calls.
struct ApiSampler {
    void screenX(float x) { SetScreenPosX(x); }
    void screenY(float y) { SetScreenPosY(y); }
    void trace(float* point, float* colour) { TraceStart(point, colour); }
    bool singleSample() { return GetAntiType() == 1 && GetAntiLevel() == 1; }
    int32_t samples() { return GetNumAnti(); }
    AntiStr offsets() { return GetAntiXY(); }
    AntiStr weights() { return GetAntiFact(); }
};

// The image plane of the view: pixel (x, y)'s point is origin + x right + y up; the sample
// table for anti-aliasing.
struct Plane {
    int32_t width = 0, height = 0;
    float right[3] = {}, up[3] = {}, origin[3] = {};
    bool single = true;
    int32_t samples = 1;
    AntiStr xy{}, weight{};
    float screenX(int32_t x) const { return width > 1 ? float(x) / float(width - 1) : 0.0f; }
    float screenY(int32_t y) const { return height > 1 ? float(y) / float(height - 1) : 0.0f; }
};

template <typename Sampler> Plane makePlane(const Loaded& l, Sampler& sampler) {
    Plane p;
    p.width = l.width;
    p.height = l.height;
    if (p.width <= 0 || p.height <= 0)
        return p;
    const ViewPos& v = l.view;
    auto cross = [](const float a[3], const float b[3], float out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto normalise = [](float a[3]) {
        const float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        if (len > 0)
            for (int i = 0; i < 3; ++i)
                a[i] /= len;
    };
    const float D[3] = {v.viewDir.x, v.viewDir.y, v.viewDir.z};
    const float U[3] = {v.up.x, v.up.y, v.up.z};
    float R[3], V[3];
    cross(D, U, R);
    normalise(R);
    cross(R, D, V);
    normalise(V);
    const float planeWidth = 2 * v.near * std::tan(v.fovy * 0.008726646259971656f);
    const float planeHeight = planeWidth * float(p.height) / float(p.width);
    const float pw = planeWidth / float(p.width), ph = planeHeight / float(p.height);
    for (int i = 0; i < 3; ++i) {
        p.right[i] = R[i] * pw;
        p.up[i] = V[i] * ph;
        const float centre = (&v.eye.x)[i] + v.near * D[i];
        p.origin[i] = centre + p.right[i] * (1 - p.width) / 2.0f + p.up[i] * (1 - p.height) / 2.0f;
    }
    p.single = sampler.singleSample();
    p.samples = sampler.samples();
    p.xy = sampler.offsets();
    p.weight = sampler.weights();
    return p;
}

// One pixel: its point, one sample or the weighted samples of the table, limited to bytes
// (blue, green, red). The sampler has the pixel's screen position already.
template <typename Sampler>
void tracePixel(const Plane& p, Sampler& sampler, int32_t x, int32_t y, uint8_t px[3]) {
    float P[3], c[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        P[i] = p.origin[i] + x * p.right[i] + y * p.up[i];
    if (p.single) {
        sampler.trace(P, c);
    } else {
        for (int32_t k = 0; k < p.samples; ++k) {
            float Q[3], s[3];
            for (int i = 0; i < 3; ++i)
                Q[i] = P[i] + p.xy.pair[k].first * p.right[i] + p.xy.pair[k].second * p.up[i];
            sampler.trace(Q, s);
            for (int i = 0; i < 3; ++i)
                c[i] += p.weight.pair[k].first * s[i];
        }
    }
    px[0] = uint8_t(limitColour(c[2]) * 255.0f);
    px[1] = uint8_t(limitColour(c[1]) * 255.0f);
    px[2] = uint8_t(limitColour(c[0]) * 255.0f);
}

// One row of the picture, left to right: the row's screen position once, then each pixel's.
template <typename Sampler> void traceRow(const Plane& p, Sampler& sampler, int32_t y, Image& img) {
    sampler.screenY(p.screenY(y));
    for (int32_t x = 0; x < img.width; ++x) {
        sampler.screenX(p.screenX(x));
        tracePixel(p, sampler, x, y, &img.bits[size_t(y) * img.stride() + x * 3]);
    }
}

// A black picture of the loaded size (none when the size is not positive).
inline Image blankImage(const Loaded& l) {
    Image img;
    img.width = l.width;
    img.height = l.height;
    if (img.width > 0 && img.height > 0)
        img.bits.assign(size_t(img.stride()) * img.height, 0);
    return img;
}

// Step 7, row by row from the bottom, on the calling thread: the image plane of the view, one
// sample per pixel, or the weighted samples of the anti-alias table.
template <typename Sampler> Image renderPixels(const Loaded& l, Sampler& sampler) {
    Image img = blankImage(l);
    if (img.bits.empty())
        return img;
    const Plane p = makePlane(l, sampler);
    for (int32_t y = 0; y < img.height; ++y)
        traceRow(p, sampler, y, img);
    return img;
}

inline Image renderPixels(const Loaded& l) {
    ApiSampler sampler;
    return renderPixels(l, sampler);
}

// What traces the samples of one thread of the pool: TraceAt on the thread's own state.
struct StateSampler {
    LustrelTraceState* state;
    float x = 0, y = 0;
    void screenX(float v) { x = v; }
    void screenY(float v) { y = v; }
    void trace(float* point, float* colour) { TraceAt(state, x, y, point, colour); }
};

// Threads that trace the rows or points of a picture together. Each has a trace state of its
// own; the calling thread takes part as one of them. Made once, used for many runs.
class RowPool {
public:
    // threads <= 0: one per processor core. Throws when a thread or a state cannot be made.
    explicit RowPool(int threads = 0);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;
    int threads() const { return int(states_.size()); }
    // Calls work(item, state) for every item of 0..count-1 on some thread of the pool, each
    // item once; returns when all are done.
    void run(int32_t count, const std::function<void(int32_t, LustrelTraceState*)>& work);

private:
    struct Shared;
    void serve(size_t thread);
    void stop();
    std::vector<LustrelTraceState*> states_;
    std::vector<std::thread> workers_;
    std::unique_ptr<Shared> shared_;
};

// A point of the picture, for the runs of points a caller hands to the pool.
struct Point {
    int32_t x = 0, y = 0;
};

// Traces the given points of the picture into img (made by the caller at the plane's size),
// spread over the pool; every pixel gets what renderPixels gives it.
void tracePoints(RowPool& pool, const Plane& p, const Point* points, size_t count, Image& img);

// Step 7 with the rows spread over the pool. The same picture, byte for byte, as renderPixels
// on one thread.
Image renderPixels(const Loaded& l, RowPool& pool);

// A 24-bit BMP file of the picture.
inline std::vector<uint8_t> encodeBmp(const Image& img) {
    const uint32_t dataSize = uint32_t(img.bits.size());
    std::vector<uint8_t> f(54 + dataSize, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        f[at] = uint8_t(v);
        f[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(img.width));
    put32(22, uint32_t(img.height));
    put16(26, 1);
    put16(28, 24);
    put32(34, dataSize);
    put32(38, 2835);
    put32(42, 2835);
    std::copy(img.bits.begin(), img.bits.end(), f.begin() + 54);
    return f;
}

} // namespace lustrelrender
