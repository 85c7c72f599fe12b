/*
 * Moves settings between the record info and the two renderers. LoadSettingsFromTracer fills the
 * record from the ray tracer, ApplySettingsToTracer sends it back, and PrepareTracing initialises
 * the tracer, allocates the buffers and copies the sample table, which the worker later reads from
 * the record. The z-buffer run goes another way: RenderZBuffer hands the record to the other
 * library, reads the bitmap file that it leaves into zPicture and deletes the file.
 */
#include "renderdoc.h"

#include "calderin.h"
#include "lustrel.h"
#include "paths/paths.h"
#include "text/cp932.h"

#include <chrono>
#include <cstring>
#include <new>

namespace glimmoth {

int64_t tickCount() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

CRenderDoc::CRenderDoc() {
    info.Reset();
}

// An index out of range returns false before anything is written, so the record keeps its former
// view. The copies take three floats from the address of x, which relies on y and z following it
// directly.
bool CRenderDoc::SelectView(int32_t n) {
    if (n < 0 || n >= GetViewCnt() || !GetPVP())
        return false;
    const ViewPos& v = GetPVP()[n];
    info.viewNumber = n;
    const float* from[3] = {&v.eye.x, &v.viewDir.x, &v.up.x};
    float* to[3] = {info.eye, info.viewDir, info.up};
    for (int i = 0; i < 3; ++i)
        std::memcpy(to[i], from[i], 3 * sizeof(float));
    info.nearDistance = v.near;
    info.farDistance = v.far;
    info.fovy = v.fovy;
    info.width = v.width;
    info.height = v.height;
    return true;
}

void CRenderDoc::LoadSettingsFromTracer() {
    SelectView(0);
    info.backgroundKind = GetBgType();
    const Vec bg = GetBg();
    info.background[0] = bg.x;
    info.background[1] = bg.y;
    info.background[2] = bg.z;
    const char* picture = GetBkImgFile();
    info.backgroundImage = picture ? picture : "";
    if (info.backgroundImage.size() > kTexturePathLimit)
        info.backgroundImage.resize(qvtext::cutAtBoundary(info.backgroundImage, kTexturePathLimit));
    // The path decides the kind: with a picture name it is 'i', without one 's', whatever
    // GetBgType returned above.
    SetBackgroundKind(!info.backgroundImage.empty());
    info.antiType = GetAntiType();
    info.antiLevel = GetAntiLevel();
    info.rayDepth = GetRayCast();
    info.minGain = GetMinGain();
    const Vec vox = GetDivVoxel();
    info.voxels[0] = vox.x;
    info.voxels[1] = vox.y;
    info.voxels[2] = vox.z;
    // A render file's values may lie beyond what the dialog shows and keeps.
    clampTracingSettings(info);
    info.textures.clear();
    const TextureFile* ptf = GetPTF();
    for (int32_t i = 0; ptf && i < GetNumTexture(); ++i)
        info.textures.push_back(
            {std::string(ptf[i].path, strnlen(ptf[i].path, 255)), ptf[i].exists});
    info.sizeUnit = 0;
    info.order = 0;
    info.resolution = 72;
    info.renderer = 1;
}

int32_t CRenderDoc::ApplySettingsToTracer() {
    SetViewNo(info.viewNumber);
    SetEye(info.eye[0], info.eye[1], info.eye[2]);
    SetViewDir(info.viewDir[0], info.viewDir[1], info.viewDir[2]);
    SetNear(info.nearDistance);
    SetFovy(info.fovy);
    SetImgSize(info.width, info.height);
    SetBgType(info.backgroundKind);
    SetBg(info.background[0], info.background[1], info.background[2]);
    SetBkImgFile(HasBackgroundImage() ? info.backgroundImage.c_str() : "");
    SetAntiType(info.antiType);
    SetAntiLevel(info.antiLevel);
    SetRayCast(info.rayDepth);
    SetMinGain(info.minGain);
    SetDivVoxel(info.voxels[0], info.voxels[1], info.voxels[2]);
    TextureFile* ptf = GetPTF();
    for (int32_t i = 0; ptf && i < GetNumTexture() && i < int32_t(info.textures.size()); ++i) {
        // memcpy brings no terminator, so the field is zeroed first; otherwise the tail of a
        // longer old path would remain.
        std::memset(ptf[i].path, 0, sizeof ptf[i].path);
        std::memcpy(ptf[i].path, info.textures[i].path.data(),
                    std::min(info.textures[i].path.size(), kTexturePathLimit));
        ptf[i].exists = info.textures[i].exists;
    }
    return SetTextureFiles(info.renderFilePath.c_str());
}

int32_t CRenderDoc::PrepareTracing() {
    InitTwo();
    const int32_t word = GetErrorWord();
    if (word < 0)
        return word;
    // Reached only when InitTwo left no error, so a tracer error leaves the earlier buffers as
    // they were.
    if (!AllocateImage())
        return kAllocFailed;
    SetDocSize(info.width, info.height);
    const AntiStr xy = GetAntiXY(), fact = GetAntiFact();
    for (int i = 0; i < 64; ++i) {
        info.sampleXY[i][0] = xy.pair[i].first;
        info.sampleXY[i][1] = xy.pair[i].second;
        info.sampleWeight[i] = fact.pair[i].first;
    }
    info.sampleCount = GetNumAnti();
    return info.sampleCount;
}

// Replaces the buffers that the worker writes to, so no worker may be tracing during the call. A
// failed allocation frees them all again, which makes buffersAllocated() false.
bool CRenderDoc::AllocateImage() {
    FreeImage();
    try {
        const size_t bytes = rowSize(info.width) * size_t(std::max(info.height, 0));
        info.bitmapInfo = makeBitmapInfo(info.width, info.height);
        info.image.assign(bytes, 200);
        // Only the progressive order gets this copy; the worker does no copying when it finds it
        // smaller than the image.
        if (info.order == 0)
            info.displayCopy.assign(bytes, 200);
        // Every row starts marked, so the view's first takeChangedRows copies the whole grey
        // picture.
        dirtyRows.reset(new std::atomic<uint8_t>[size_t(std::max(info.height, 1))]);
        for (int32_t y = 0; y < info.height; ++y)
            dirtyRows[y] = 1;
    } catch (const std::bad_alloc&) {
        FreeImage();
        return false;
    }
    return true;
}

void CRenderDoc::FreeImage() {
    // Swapping with a temporary gives up the memory, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(info.bitmapInfo);
    std::vector<uint8_t>().swap(info.image);
    std::vector<uint8_t>().swap(info.displayCopy);
}

void CRenderDoc::FreeTextureTable() {
    info.textures.clear();
}

std::string CRenderDoc::unpackFolder() {
    // The first call asks for the length and the second fills the buffer; the extra byte is for
    // the terminator and is dropped again.
    const int32_t n = zGetWorkFolder(nullptr, 0);
    if (n <= 0)
        return {};
    std::string s(size_t(n) + 1, '\0');
    zGetWorkFolder(s.data(), n + 1);
    s.resize(size_t(n));
    return s;
}

// With the local folder /b/~qzbtmp34, the path /a/~QZBTMP12/wood.bmp becomes
// /b/~qzbtmp34/wood.bmp. A bare file name, a folder without that prefix or a missing local folder
// gives the path back unchanged.
std::string CRenderDoc::localUnpackedPath(const std::string& path) {
    const size_t sep = qvpath::lastSeparator(path);
    if (sep == std::string::npos)
        return path;
    const std::string folder = qvpath::baseName(qvpath::folderOf(path));
    if (qvtext::toLowerAscii(folder).rfind("~qzbtmp", 0) != 0)
        return path;
    const std::string local = unpackFolder();
    return local.empty() ? path : qvpath::join(local, path.substr(sep + 1));
}

void CRenderDoc::RenderZBuffer() {
    for (size_t i = 0; i < info.textures.size(); ++i)
        zChangeTextureFileName(uint32_t(i), info.textures[i].path.c_str());
    zSuppressBmpFileLoad(0);
    std::string bmp(size_t(std::max(zGetDefaultBmpPath(nullptr, 0), 0)) + 1, '\0');
    bmp.resize(size_t(std::max(zGetDefaultBmpPath(bmp.data(), int32_t(bmp.size())), 0)));
    // An old bitmap is removed first, so that a failed run cannot have the previous picture read
    // as its own.
    if (!bmp.empty())
        qvpath::removeFile(bmp);
    zResult = zMain(info.renderFilePath.c_str(), nullptr, info.width, info.height, info.viewNumber,
                    info.background[0], info.background[1], info.background[2],
                    HasBackgroundImage() ? info.backgroundImage.c_str() : "", info.shading);
    zSuppressBmpFileLoad(1);
    zPictureMessage.clear();
    zPictureLoaded = !bmp.empty() && zPicture.Read(bmp, &zPictureMessage);
    if (!bmp.empty())
        qvpath::removeFile(bmp);
}

} // namespace glimmoth
