// The document of the front-end: the render settings record, the moves of settings between it
// and the ray tracer, the image buffers, the z-buffer run and its picture. Plain C++ over the
// two renderer libraries; the frame shows what these routines report.
#pragma once

#include "dib.h"
#include "info.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace glimmoth {

enum ZPhase : int32_t { kZIdle = 108, kZReported = 109, kZFinished = 110 };

// Milliseconds of a monotonic clock, the front-end's tick count.
int64_t tickCount();

class CRenderDoc {
public:
    CRenderDoc();

    CInfo info;
    std::atomic<int32_t> zPhase{kZIdle};
    std::atomic<int32_t> unsavedKind{0}; // 0 nothing, 1 unfinished ray tracing, 2 a picture
    std::atomic<int32_t> step{16};       // the progressive pass the worker traces
    int32_t sceneLoaded = 0;
    int32_t freshStart = 1;
    CDib zPicture; // written by the worker until zPhase is kZFinished
    // What the last z-buffer run left for the frame to report.
    int32_t zResult = 0;
    std::string zPictureMessage; // CDib's message, or empty
    bool zPictureLoaded = false;

    // Rows of the image changed by the worker since the view last copied them.
    std::unique_ptr<std::atomic<uint8_t>[]> dirtyRows;

    bool SelectView(int32_t n);
    void LoadSettingsFromTracer();
    int32_t ApplySettingsToTracer();
    // InitTwo, buffers, document size, sample table. The sample count, or the tracer's negative
    // error word (InitTwo's failures included), or kAllocFailed.
    int32_t PrepareTracing();
    static constexpr int32_t kAllocFailed = -1000;
    bool AllocateImage();
    void FreeImage();
    void FreeTextureTable();
    bool buffersAllocated() const { return !info.bitmapInfo.empty(); }
    void SetBackgroundKind(bool picture) { info.backgroundKind = picture ? 'i' : 's'; }
    bool HasBackgroundImage() const { return info.backgroundKind == 'i'; }
    void GetDocSize(int32_t& cx, int32_t& cy) const { cx = docW_, cy = docH_; }
    void SetDocSize(int32_t cx, int32_t cy) { docW_ = cx, docH_ = cy; }

    // Runs on the worker thread: the z-buffer render of the chosen view into zPicture.
    void RenderZBuffer();
    // The process's unpack folder of binary render files (both renderers'), and a stored path
    // in any such folder read as that name in this process's folder.
    static std::string unpackFolder();
    static std::string localUnpackedPath(const std::string& path);

private:
    int32_t docW_ = 0, docH_ = 0;
};

} // namespace glimmoth
