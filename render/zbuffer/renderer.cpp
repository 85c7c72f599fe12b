#include "renderer.h"

#include "common/picturelimit.h"

#include "common/unpackfolder.h"
#include "paths/paths.h"
#include "rasteriser.h"

#include <cmath>
#include <new>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>

namespace zbuf {

namespace {

// A corner's point on the near plane and its pixel for the current view, and its colour once
// it has been lit.
struct ScreenCorner {
    float x, y, column, row;
    ZVector colour;
    uint32_t lit;
};

// The whole pages of a block beyond its first `used` bytes go back to the system, so that a
// block kept for its resident pages adds no more to the process's size than is used of it.
void dropPagesAfter(char* block, std::size_t size, std::size_t used) {
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(block) + used + page - 1) / page * page;
    const uintptr_t to = (uintptr_t(block) + size) / page * page;
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

} // namespace

ZRenderer::ZRenderer() : progress_(uint64_t(kNoTriangleTotal) << 32) {}

double ZRenderer::percentage() const {
    const uint64_t p = progress_.load();
    const uint32_t drawn = uint32_t(p), total = uint32_t(p >> 32);
    if (total == 0)
        return 100.0;
    return double(drawn) / double(total) * 100.0;
}

std::string ZRenderer::workFolder() {
    return qvrender::unpackFolder();
}

std::string ZRenderer::defaultBmpPath() {
    const std::string folder = workFolder();
    return folder.empty() ? folder : qvpath::join(folder, "~zbufbmp");
}

bool ZRenderer::isBinaryName(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view ext = path.substr(dot);
    if (ext.size() != 4)
        return false;
    const char* want = ".qzb";
    for (int i = 0; i < 4; ++i) {
        char c = ext[std::size_t(i)];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != want[i])
            return false;
    }
    return true;
}

int32_t ZRenderer::render(const char* scene, const char* bmp, int32_t width, int32_t height,
                          int32_t view, int32_t red, int32_t green, int32_t blue,
                          const char* picture, int32_t shading) {
    // The counters describe this call from its start: reset before the status says "reading",
    // so that a poller who sees 1 never reads the previous render's counters.
    setProgress(0, kNoTriangleTotal);
    cutLine_.store(0);
    status_.store(1);
    // The spare block of the file read serves this call's drawing only.
    struct SpareReleaser {
        ZRenderer& renderer;
        ~SpareReleaser() { renderer.releaseSpare(); }
    } releaseAtEnd{*this};
    try {
        releaseSpare();
        if (!scene)
            return kRenderUnreadable;
        const int32_t read = isBinaryName(scene) ? readBinary(scene) : readText(scene);
        if (read != 0)
            return kRenderUnreadable;

        const int32_t shadingType = (shading == 1 || shading == 2) ? shading : 0;
        for (RenderView& v : views)
            v.shadingType = shadingType;
        backdrop.setColour(red, green, blue);
        backdrop.setPicture(picture);
        // A view the file does not hold leaves nothing to draw.
        if (view < 0 || std::size_t(view) >= views.size())
            return kRenderUnreadable;
        RenderView& chosen = views[std::size_t(view)];
        chosen.width = width;
        chosen.height = height;
        // The picture (kept as its BMP, 3 bytes a pixel) and the depth buffer (4) must fit the
        // machine: a damaged file or a caller can name any size.
        if (width > 0 && height > 0 && !qvrender::pictureFits(width, height, 7))
            return kRenderTooLarge;

        status_.store(2);
        renderView(chosen);
        releaseSpare();

        status_.store(3);
        const std::string path = bmp ? std::string(bmp) : defaultBmpPath();
        return image.writeBmp(path) ? kRenderDone : kRenderNotWritten;
    } catch (const std::bad_alloc&) {
        triangles.removeClipProducts();
        image.release();
        return status() == 1 ? kRenderUnreadable : kRenderNotWritten;
    }
}

// The render driver of one view.
void ZRenderer::renderView(RenderView& view) {
    image.release();
    // What the corners leave unused of the spare block goes back before the picture is made.
    const std::size_t cornerBytes = triangles.vertices().size() * sizeof(ScreenCorner);
    if (spare_ && spareSize_ >= cornerBytes)
        dropPagesAfter(spare_.get(), spareSize_, cornerBytes);
    transformTriangles(triangles, view.viewMatrix);
    lights.transformLights(view.viewMatrix);
    backdrop.fogStart = view.nearDistance;
    backdrop.fogEnd = view.farDistance;

    if (view.width <= 0 || view.height <= 0)
        return;
    computeWindow(view);
    const float scale = view.fileWidth > 0 ? float(view.width) / float(view.fileWidth) : 1.0f;
    if (!image.create(view.width, view.height, view.nearDistance, view.farDistance, scale, backdrop,
                      workFolder()))
        return;

    const float n = view.nearDistance;
    image.depthBuffer().setNearLimit(n);
    clipNear(triangles, n);

    ZRasteriser rasteriser(view.windowWidth, view.windowHeight, view.pixelWidth, view.pixelHeight,
                           n);
    rasteriser.shadingType = view.shadingType;

    // Each corner is carried to the near plane and to its pixel once, and lit once, by the first
    // triangle drawn with it: a corner is shared only within one mesh, whose triangles have one
    // material and texture.
    const GrowingArray<TriangleVertex>& corners = triangles.vertices();
    static_assert(std::is_trivially_destructible_v<ScreenCorner> &&
                  alignof(ScreenCorner) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    std::vector<ScreenCorner> own;
    void* storage = spare_.get();
    if (!storage || spareSize_ < cornerBytes) {
        own.resize(corners.size());
        storage = own.data();
    }
    ScreenCorner* const screen = static_cast<ScreenCorner*>(storage);
    for (std::size_t c = 0; c < corners.size(); ++c) {
        const ZVector p = projectToNear(corners[c].viewPos, n);
        PixelPosition pixel;
        pixelOf(view, p, pixel);
        ::new (static_cast<void*>(screen + c))
            ScreenCorner{p.x, p.y, pixel.column, pixel.row, ZVector(), 0};
    }
    const std::size_t fileCount = triangles.fileTriangleCount();
    const std::size_t count = triangles.size();
    const uint32_t total = count > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(count);
    setProgress(0, total);
    rasteriser.setClipRect(float(view.width), float(view.height));
    auto fill = [&](RenderTriangle& t, const PixelPosition pixel[3]) {
        for (int k = 0; k < 3; ++k)
            rasteriser.addVertex(pixel[k].column, pixel[k].row, t.viewPos[k].z, t.vertexColour[k]);
        rasteriser.opacity = t.opacity;
        if (t.texture >= 1) {
            rasteriser.textureIndex = t.texture - 1;
            rasteriser.setTextureCoordinates(t.texCoord[0], t.texCoord[1], t.texCoord[2]);
        }
        rasteriser.fillTriangle(t, image, textures);
    };

    // The material a triangle is lit with and its opacity, kept while the material and texture
    // stay those of the triangle before: a mesh's triangles share them.
    struct {
        bool known = false;
        int32_t material = 0, texture = 0;
        const ZMaterial* lit = nullptr;
        float opacity = 1.0f;
    } shading;
    RenderTriangle t;
    for (std::size_t i = 0; i < fileCount; ++i) {
        drawProgress(uint32_t(i + 1), total);
        const IndexedTriangle& file = triangles.fileTriangles()[i];
        if (!file.draw)
            continue;
        const ScreenCorner* at[3] = {&screen[file.vertex[0]], &screen[file.vertex[1]],
                                     &screen[file.vertex[2]]};
        const ZVector projected[3] = {
            {at[0]->x, at[0]->y, n}, {at[1]->x, at[1]->y, n}, {at[2]->x, at[2]->y, n}};
        if (!insideWindow(view, projected))
            continue;
        PixelPosition pixel[3];
        bool finite = true;
        for (int k = 0; k < 3; ++k) {
            pixel[k] = {at[k]->column, at[k]->row};
            finite = finite && std::isfinite(pixel[k].column) && std::isfinite(pixel[k].row);
        }
        if (!finite)
            continue; // damaged numbers

        // Only what drawing reads: view positions, texture coordinates, colours, opacity.
        t.material = file.material;
        t.texture = file.texture;
        for (int k = 0; k < 3; ++k) {
            const TriangleVertex& v = corners[file.vertex[k]];
            t.viewPos[k] = v.viewPos;
            t.texCoord[k] = v.texCoord;
        }
        if (!shading.known || shading.material != t.material || shading.texture != t.texture) {
            shading.known = true;
            shading.material = t.material;
            shading.texture = t.texture;
            shading.lit = ZLightList::litMaterial(t.material, t.texture, materials, textures);
            shading.opacity = shading.lit ? materials.material(t.material).opacity : 1.0f;
        }
        t.opacity = shading.opacity;
        if (const ZMaterial* mat = shading.lit) {
            for (int k = 0; k < 3; ++k) {
                ScreenCorner& corner = screen[file.vertex[k]];
                if (!corner.lit) {
                    const TriangleVertex& v = corners[file.vertex[k]];
                    corner.colour = lights.vertexColour(v.viewPos, v.viewNormal, *mat);
                    corner.lit = 1;
                }
                t.vertexColour[k] = corner.colour;
            }
        } else {
            for (int k = 0; k < 3; ++k)
                t.vertexColour[k] = ZVector();
        }
        fill(t, pixel);
    }
    for (std::size_t i = fileCount; i < count; ++i) {
        drawProgress(uint32_t(i + 1), total);
        t = triangles.products()[i - fileCount];
        lights.computeVertexColours(t, materials, textures);
        ZVector projected[3];
        for (int k = 0; k < 3; ++k)
            projected[k] = projectToNear(t.viewPos[k], n);
        if (!insideWindow(view, projected))
            continue;
        PixelPosition pixel[3];
        if (!pixelOf(view, projected[0], pixel[0]) || !pixelOf(view, projected[1], pixel[1]) ||
            !pixelOf(view, projected[2], pixel[2]))
            continue; // damaged numbers
        fill(t, pixel);
    }
    setProgress(total, total);
    triangles.removeClipProducts();
}

} // namespace zbuf
