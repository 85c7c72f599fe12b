// The render worker: one thread that runs the z-buffer render once, or traces the ray tracer's
// picture progressively (blocks of 16, 8, 4, 2, 1) or row by row. It is the control: it hands
// runs of points of its order to a pool of tracing threads and after every run reads one request
// word: exit wins, then stop, then run. It never touches a widget: it marks the rows it changed,
// which the view's timer repaints.
#pragma once

#include "renderdoc.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace glimmoth {

class RenderWorker {
public:
    ~RenderWorker() { EndWorker(); }

    // Starts the thread on the document; it runs at once.
    void StartWorker(CRenderDoc* doc);
    // Asks for a pause and returns when it has taken effect (the resume state is in the record
    // and the worker waits), or the run has ended.
    void PauseWorker();
    void ResumeWorker();
    // Asks the worker to end and joins it; the scene may be freed afterwards.
    void EndWorker();

    // Tracing threads of the runs to come; 0 or less: one per processor core.
    static int threads;

    bool running() const { return thread_.joinable(); }
    bool finished() const { return finished_.load(); }

private:
    enum : uint32_t { kHold = 1, kStop = 2, kExit = 4 };
    void body();
    void trace();
    void traceRuns();
    void markEveryRow();
    bool controlRun(int32_t x, int32_t y, int32_t step, size_t points);
    void storeResume(int32_t x, int32_t y, int32_t step);

    CRenderDoc* doc_ = nullptr;
    std::thread thread_;
    std::atomic<uint32_t> request_{0};
    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool parked_ = false;
    bool oneMore_ = false; // a pause was asked for: the next run is one point
    // The plane of the run, kept for the resume state.
    float right_[3] = {}, up_[3] = {}, origin_[3] = {};
};

} // namespace glimmoth
