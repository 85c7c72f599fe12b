#include "raystate.h"

#include "antialias.h"
#include "defaultmaterial.h"
#include "renderfilecut.h"
#include "sceneread.h"

#include "common/picturelimit.h"

#include <algorithm>
#include <new>

namespace lustrel {

RayMaterial defaultMaterial() {
    using D = qvrender::DefaultMaterial;
    RayMaterial m;
    m.kind = MaterialNormal;
    m.diffuse = {D::diffuse[0], D::diffuse[1], D::diffuse[2]};
    m.ambient = {D::ambient[0], D::ambient[1], D::ambient[2]};
    m.specular = {D::specular[0], D::specular[1], D::specular[2]};
    m.emission = {D::emission[0], D::emission[1], D::emission[2]};
    m.highlight = D::highlight;
    m.opacity = D::opacity;
    m.refraction = D::refractiveIndex;
    m.reflectance = D::reflectance;
    return m;
}

namespace {

// The loaded scene and everything made from it. The scene's memory is given back here, so that
// no sequence of calls leaks it (FormatAll without FreeObjects included).
void dropScene(RayState& s) {
    s.scene.clear();
    s.grid.clear();
    s.picture = BackgroundPicture{};
    s.views.clear();
    s.views.shrink_to_fit();
    s.viewSlots = 0;
    s.textureFiles.clear();
    s.textureFiles.shrink_to_fit();
    s.imageRecord.reset();
}

} // namespace

void setDefaults(RayState& s) {
    s.viewNo = -1;
    s.bgType = 's';
    s.background = {0, 0, 0};
    s.backgroundPath.reset();
    s.antiType = 1;
    s.antiLevel = 1;
    s.anti.count = 1;
    s.rayCast = 3;
    s.minGain = 0.1f;
    s.divX = s.divY = s.divZ = 10;
    s.attenuation[0] = 1;
    s.attenuation[1] = 0;
    s.attenuation[2] = 0;
    s.lineSamples = 5;
    s.fogKind = 0;
    s.textureCount = 0;
    s.cutLine = 0;
    s.scene.clear();
    s.grid.clear(); // its triangles were the old scene's
    s.imageRecord.reset();
    s.unpackFolder.clear();
}

void formatAll(RayState& s) {
    dropScene(s);
    s.viewNo = 0;
    s.nearDistance = 0;
    s.fovy = 0;
    s.imageWidth = s.imageHeight = 0;
    s.bgType = 0;
    s.background = {0, 0, 0};
    s.backgroundPath.reset();
    s.antiType = 0;
    s.antiLevel = 0;
    s.anti = AntiTable{};
    s.rayCast = 0;
    s.minGain = 0;
    s.lineSamples = 0;
    s.screenX = s.screenY = 0;
    s.errorWord = 0;
    s.cutLine = 0;
    s.textureCount = 0;
}

void freeObjects(RayState& s) {
    dropScene(s);
    s.textureCount = 0;
}

const ViewPos* chosenView(const RayState& s) {
    if (s.viewNo < 0 || size_t(s.viewNo) >= s.views.size())
        return nullptr;
    return &s.views[size_t(s.viewNo)];
}

int32_t initOne(RayState& s, const char* path) {
    setDefaults(s);
    const std::string file = path ? path : "";
    const bool binary = hasExtension(file, ".qzb");
    const bool text = !binary && hasExtension(file, ".qza");
    s.renderPath = file;
    s.views.clear();
    s.viewSlots = 0;
    if (!binary && !text) {
        s.fail(LUSTREL_ERR_FILE);
        return LUSTREL_ERR_FILE;
    }
    std::string data;
    if (!readWholeFile(file, data)) {
        s.fail(LUSTREL_ERR_FILE);
        return LUSTREL_ERR_FILE;
    }
    int32_t count = 0;
    if (text)
        count = countTextViews(data);
    else if (!readBinaryViewCount(data, count))
        count = 0;
    // A binary view record takes at least 66 bytes; a larger count is not this file's.
    if (count <= 0 || (binary && uint64_t(count) * qvrender::kMinBinaryViewBytes > data.size())) {
        s.fail(LUSTREL_ERR_FILE);
        return LUSTREL_ERR_FILE;
    }
    try {
        s.views.reserve(size_t(count));
        s.viewSlots = size_t(count);
    } catch (const std::bad_alloc&) {
        s.fail(LUSTREL_ERR_MEMORY);
        return s.errorWord;
    }
    if (text) {
        // What was read is traced (the reading of each section goes on as far as it can); the
        // caller is told that the scene may lack the part of the file that is missing.
        s.cutLine = qvrender::textCutLine(data);
        readTextScene(s, data);
    } else
        readBinaryScene(s, data);
    // Tags or a header that promise views none of which could be read: a file without views.
    if (s.views.empty())
        s.fail(LUSTREL_ERR_FILE);
    return s.errorWord;
}

void initTwo(RayState& s) {
    const auto axis = [](int32_t n) { return int64_t(std::clamp(n, 1, 1024)); };
    // The caller's picture of this size and the BMP written from it, 3 bytes a pixel each, must
    // fit the machine (a damaged file can name any size).
    const ViewPos* shown = chosenView(s);
    const int32_t width = s.imageWidth > 0 ? s.imageWidth : (shown ? shown->width : 0);
    const int32_t height = s.imageHeight > 0 ? s.imageHeight : (shown ? shown->height : 0);
    const bool tooLarge = width > 0 && height > 0 && !qvrender::pictureFits(width, height, 6);
    if (tooLarge || s.rayCast > kMaxRayCast ||
        axis(s.divX) * axis(s.divY) * axis(s.divZ) > kMaxGridCells) {
        s.grid.clear();
        s.fail(LUSTREL_ERR_LIMIT);
        return;
    }
    if (s.antiType != 1 || s.antiLevel != 1)
        buildAntiAliasTable(s.antiType, s.antiLevel, s.anti);

    s.picture = BackgroundPicture{};
    if (s.backgroundPath && !s.backgroundPath->empty()) {
        BackgroundPicture& p = s.picture;
        switch (loadBmpChannels(*s.backgroundPath, p.width, p.height, p.rgb)) {
        case BmpLoad::Ok:
            break;
        case BmpLoad::CannotOpen:
            s.fail(LUSTREL_ERR_BITMAP);
            break;
        case BmpLoad::NoMemory:
            s.fail(LUSTREL_ERR_MEMORY);
            break;
        case BmpLoad::Refused:
            break;
        }
        // One picture pixel per pixel of the view's own size, whatever size is rendered.
        const ViewPos* view = chosenView(s);
        p.imageWidth = s.imageWidth > 0 ? s.imageWidth : (view ? view->width : 0);
        p.imageHeight = s.imageHeight > 0 ? s.imageHeight : (view ? view->height : 0);
        p.scaleX = 1;
        if (view && view->width > 0 && p.imageWidth > 0)
            p.scaleX = float(p.imageWidth) / float(view->width);
        p.scaleY = p.scaleX;
    }

    if (!s.grid.build(s.scene, s.divX, s.divY, s.divZ))
        s.fail(LUSTREL_ERR_MEMORY);
}

} // namespace lustrel
