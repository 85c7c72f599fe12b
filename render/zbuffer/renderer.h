// The z-buffer renderer: the scene of the last render file read, the render driver that turns one
// of its views into a picture, and the progress counters that another thread polls. The library's
// C interface (calderin.h) drives one instance; tests make their own.
#pragma once

#include "backdrop.h"
#include "geometry.h"
#include "imagebuffer.h"
#include "lights.h"
#include "materials.h"
#include "streams.h"
#include "textures.h"
#include "triangles.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zbuf {

// Results of a render call.
enum : int32_t {
    kRenderDone = 0,
    kRenderUnreadable = 2,
    kRenderNotWritten = 3,
    kRenderTooLarge = -8
};

// The largest int32: the triangle total before the first render, so that the percentage is 0.
inline constexpr uint32_t kNoTriangleTotal = 2147483647u;

class ZRenderer {
public:
    ZRenderer();

    // What zMain does; bmp null writes the work folder's "~zbufbmp".
    int32_t render(const char* scene, const char* bmp, int32_t width, int32_t height, int32_t view,
                   int32_t red, int32_t green, int32_t blue, const char* picture, int32_t shading);

    void changeTextureFileName(uint32_t index, const char* path) {
        textures.changeTextureName(index, path ? path : "");
    }
    void suppressBmpFileLoad(int32_t unpack) { unpack_.store(unpack); }
    bool unpacking() const { return unpack_.load() != 0; }

    // Progress, safe to read from any thread while a render runs.
    // The status and the counters are stored in sequential order: a reading of the status, the
    // counters and the status again that sees 1 twice saw the counters of this render's reading.
    int32_t status() const { return status_.load(); }
    // The line on which the last text file read ends when it lacks its "#POLYGON-END" (it was
    // cut short and only what it holds is drawn); 0 for a complete or a binary file.
    int32_t cutLine() const { return cutLine_.load(); }
    uint32_t trianglesDrawn() const { return uint32_t(progress_.load()); }
    uint32_t triangleTotal() const { return uint32_t(progress_.load() >> 32); }
    // drawn / total x 100 from one consistent reading of both; 100 for a view with no triangles.
    double percentage() const;

    // The private folder of this process that holds the picture written for a null BMP path and
    // the scaled background picture; empty when it cannot be had.
    static std::string workFolder();
    static std::string defaultBmpPath();

    // Reading (the form is chosen by the extension: ".qzb" without regard to case is binary).
    static bool isBinaryName(std::string_view path);
    int32_t readText(std::string_view path);
    int32_t readBinary(std::string_view path);
    void readViewsText(TextStream& in);
    bool readViewBinary(BinaryReader& in, int32_t announcedViews);
    void readTrianglesText(TextStream& in);
    void readTrianglesBinary(BinaryReader& in);

    // Draws one view into the image (no BMP written).
    void renderView(RenderView& view);

    // The scene of the last file read.
    std::vector<RenderView> views;
    TriangleList triangles;
    ZLightList lights;
    ZMaterialList materials;
    ZTextureTable textures;
    ZBackdrop backdrop;
    ImageBuffer image;

private:
    void setProgress(uint32_t drawn, uint32_t total) {
        progress_.store(uint64_t(total) << 32 | drawn);
    }
    // The counters while drawing, once per triangle: a release store is enough, since a reader
    // that sees these counters sees the status of drawing stored before them.
    void drawProgress(uint32_t drawn, uint32_t total) {
        progress_.store(uint64_t(total) << 32 | drawn, std::memory_order_release);
    }

    // The block the last text file was read into, kept until its view is drawn: every page of it
    // is resident already, and drawing takes its per-corner values from it rather than from
    // fresh memory whose every page would cost a fault.
    std::unique_ptr<char[]> spare_;
    std::size_t spareSize_ = 0;
    void releaseSpare() {
        spare_.reset();
        spareSize_ = 0;
    }

    std::atomic<int32_t> status_{0};
    std::atomic<int32_t> cutLine_{0};
    std::atomic<int32_t> unpack_{1};
    std::atomic<uint64_t> progress_;
};

} // namespace zbuf
