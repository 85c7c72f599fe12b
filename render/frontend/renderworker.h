// The render worker: one thread that runs the z-buffer render once, or traces the ray tracer's
// picture progressively (blocks of 16, 8, 4, 2, 1) or row by row. It is the control: it hands
// runs of points of its order to a pool of tracing threads; at the end of every run one request
// word is read (exit wins, then stop, then run), and the pool goes on into the next run only when
// nothing is asked for. It never touches a widget: it marks the rows it changed, which the
// view's timer repaints.
#pragma once

#include "renderdoc.h"
#include "renderloop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace glimmoth {

// The points of one pass of the worker's order, found by their place in it: each row of the pass
// holds evenly spaced points, so a run of the order is walked without listing its points first.
class PassOrder {
public:
    // A progressive pass of the step (16, 8, 4, 2 or 1) over a W x H picture, from row y0 and,
    // in that row, column x0: rows y0, y0 + step, ..., columns x0, x0 + step, ... in the first
    // row and 0, step, ... in the others, without the points an earlier pass traced.
    static PassOrder progressive(int32_t W, int32_t H, int32_t step, int32_t x0, int32_t y0);
    // Rows from y0 down to 0, each from left to right, the first from column x0.
    static PassOrder sequential(int32_t W, int32_t H, int32_t x0, int32_t y0);

    size_t size() const { return starts_.empty() ? 0 : starts_.back(); }
    lustrelrender::Point at(size_t k) const;
    // Calls visit(x, y) for the points from..to-1 of the order, in order.
    template <typename Visit> void each(size_t from, size_t to, Visit&& visit) const {
        if (from >= to)
            return;
        size_t r = rowOf(from);
        for (size_t k = from; k < to; ++r) {
            const Row& row = rows_[r];
            const size_t end = std::min(to, starts_[r + 1]);
            for (int32_t x = row.x + int32_t(k - starts_[r]) * row.dx; k < end; ++k, x += row.dx)
                visit(x, row.y);
        }
    }

private:
    struct Row {
        int32_t y, x, dx; // the row, its first column and the columns' spacing
    };
    void addRow(int32_t W, int32_t y, int32_t x, int32_t dx);
    size_t rowOf(size_t k) const;
    std::vector<Row> rows_;
    std::vector<size_t> starts_{0}; // the place of each row's first point; the size last
};

// The display copy of a pass in slices of rows, taken by the pool's threads one at a time.
struct DisplaySlices {
    static constexpr int32_t kRows = 8;
    explicit DisplaySlices(int32_t height)
        : count((std::max(height, 0) + kRows - 1) / kRows),
          done(new std::atomic<uint8_t>[size_t(count)]) {}
    void reset() {
        next.store(0, std::memory_order_relaxed);
        for (int32_t k = 0; k < count; ++k)
            done[size_t(k)].store(0, std::memory_order_relaxed);
    }
    // Returns when the slices of rows y0..y1-1 are copied; they were all taken before the
    // caller began tracing, so this waits at most for a slice being copied.
    void waitForRows(int32_t y0, int32_t y1) const {
        for (int32_t k = y0 / kRows; k <= (y1 - 1) / kRows; ++k)
            while (!done[size_t(k)].load(std::memory_order_acquire))
                std::this_thread::yield();
    }
    const int32_t count;
    std::atomic<int32_t> next{0};
    std::unique_ptr<std::atomic<uint8_t>[]> done;
};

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
    bool controlRun(int32_t x, int32_t y, int32_t step);
    void storeResume(int32_t x, int32_t y, int32_t step);
    void fillBlock(int32_t x, int32_t y, int32_t step, const uint8_t px[3]);
    void copySlices(DisplaySlices& slices);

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
