// The render worker: one thread that runs the z-buffer render once, or traces the ray tracer's
// picture progressively (blocks of 16, 8, 4, 2, 1) or row by row. It is the control: it hands
// runs of points of its order to a pool of tracing threads; a run ends at the latest with its
// pass; at the end of every run one request word is read (exit wins, then stop, then run), and
// the pool goes on into the next run, of the same pass or the next, only when nothing is asked
// for. It never touches a widget: it marks the rows it changed, which the view's timer repaints.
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
    // Calls visit(y, n) for each row of the points from..to-1, n its points among them.
    template <typename Visit> void eachRow(size_t from, size_t to, Visit&& visit) const {
        if (from >= to)
            return;
        for (size_t r = rowOf(from); r < rows_.size() && starts_[r] < to; ++r)
            visit(rows_[r].y, std::min(to, starts_[r + 1]) - std::max(from, starts_[r]));
    }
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

// The passes of a progressive run in slices of rows, so that a pass begins where the one before
// has ended rather than when the whole of it has: the pool's threads go from one pass into the
// next without waiting for each other. Before a point of pass c (c >= 1) writes its block, the
// slices of its rows are made ready for pass c: once every point of the passes before that writes
// into the slice is traced, the slice is copied into the display copy (when there is one, and
// for the last pass when it has ended), the first thread to need it doing this. The blocks of a
// pass so land after those of the passes before that they lie in, and the copy of a slice holds
// what the earlier passes left in it. A thread that begins an item of pass c first copies the
// slices that are ready to be, one after the other with the others that do, so that the copy is
// shared out rather than made by one thread while the others wait for it.
struct PassSlices {
    static constexpr int32_t kRows = 8;
    PassSlices(int32_t height, size_t passes)
        : count((std::max(height, 0) + kRows - 1) / kRows),
          left_(new std::atomic<int32_t>[size_t(count) * passes]()),
          state_(new std::atomic<uint8_t>[size_t(count) * (passes + 1)]()),
          next_(new std::atomic<int32_t>[passes + 1]()) {}
    // The points of pass p, not yet traced, whose blocks write into slice k.
    std::atomic<int32_t>& left(size_t p, int32_t k) { return left_[p * size_t(count) + size_t(k)]; }
    // Slice k for pass c, or for the copy after the last pass (c == passes): 0 not ready, 1 being
    // made ready, 2 ready.
    std::atomic<uint8_t>& state(size_t c, int32_t k) {
        return state_[c * size_t(count) + size_t(k)];
    }
    // The next slice to look at when copying ahead for pass c.
    std::atomic<int32_t>& next(size_t c) { return next_[c]; }
    // Calls f(k) for each slice k that the block of the given step at row y writes into (cut at
    // the picture's height), until f returns false; false then.
    template <typename F> static bool eachOfBlock(int32_t y, int32_t step, int32_t height, F&& f) {
        for (int32_t k = y / kRows, last = (std::min(y + step, height) - 1) / kRows; k <= last; ++k)
            if (!f(k))
                return false;
        return true;
    }
    const int32_t count;

private:
    std::unique_ptr<std::atomic<int32_t>[]> left_;
    std::unique_ptr<std::atomic<uint8_t>[]> state_;
    std::unique_ptr<std::atomic<int32_t>[]> next_;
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
    void copySlice(int32_t k);
    bool makeReady(PassSlices& slices, size_t c, int32_t s, bool wait);
    void copyAhead(PassSlices& slices, size_t c);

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
