#include "renderworker.h"

#include "lustrel.h"
#include "renderloop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace glimmoth {

namespace {

// The worker's picture bytes are read by the painting thread as they are written: relaxed
// atomics, so that a half-drawn block may show but no read is a data race.
inline void storeByte(uint8_t& at, uint8_t v) {
    std::atomic_ref<uint8_t>(at).store(v, std::memory_order_relaxed);
}

// Samples on a thread's own trace state; once exit is asked for, the rest of the point's
// samples are skipped so that EndWorker never waits for a whole anti-aliased point.
struct WorkerSampler {
    lustrelrender::StateSampler state;
    const std::atomic<uint32_t>& request;
    uint32_t exitBit;
    void screenX(float x) { state.screenX(x); }
    void screenY(float y) { state.screenY(y); }
    void trace(float* point, float* colour) {
        if (request.load(std::memory_order_relaxed) & exitBit) {
            colour[0] = colour[1] = colour[2] = 0;
            return;
        }
        state.trace(point, colour);
    }
};

// Points a pool thread takes at a time, and the length of a run in them. A run is some thousands
// of points a thread (a few milliseconds without anti-aliasing): a pause waits for the end of
// one.
constexpr size_t kPointsPerItem = 64, kItemsPerThread = 64;

} // namespace

// ---- The order of the points ----------------------------------------------------------------

void PassOrder::addRow(int32_t W, int32_t y, int32_t x, int32_t dx) {
    if (x >= W)
        return;
    rows_.push_back({y, x, dx});
    starts_.push_back(starts_.back() + size_t((W - 1 - x) / dx) + 1);
}

PassOrder PassOrder::progressive(int32_t W, int32_t H, int32_t step, int32_t x0, int32_t y0) {
    PassOrder order;
    if (W <= 0 || step <= 0)
        return order;
    for (int32_t y = y0; y < H; y += step) {
        const int32_t x = y == y0 ? x0 : 0;
        // Of a row on a multiple of twice the step, the earlier passes traced the columns on
        // such multiples: from one of them every other column of the step is left, from an odd
        // multiple of the step every other one from there, and off the step's grid all.
        if (step == 16 || y % (2 * step) != 0 || x % step != 0)
            order.addRow(W, y, x, step);
        else
            order.addRow(W, y, x % (2 * step) == 0 ? x + step : x, 2 * step);
    }
    return order;
}

PassOrder PassOrder::sequential(int32_t W, int32_t H, int32_t x0, int32_t y0) {
    PassOrder order;
    for (int32_t y = std::min(y0, H - 1); y >= 0; --y)
        order.addRow(W, y, y == y0 ? x0 : 0, 1);
    return order;
}

size_t PassOrder::rowOf(size_t k) const {
    return size_t(std::upper_bound(starts_.begin(), starts_.end(), k) - starts_.begin()) - 1;
}

lustrelrender::Point PassOrder::at(size_t k) const {
    const size_t r = rowOf(k);
    return {rows_[r].x + int32_t(k - starts_[r]) * rows_[r].dx, rows_[r].y};
}

// ---- The worker -------------------------------------------------------------------------------

int RenderWorker::threads = 0;

void RenderWorker::StartWorker(CRenderDoc* doc) {
    EndWorker();
    doc_ = doc;
    request_ = 0;
    finished_ = false;
    parked_ = false;
    thread_ = std::thread([this] { body(); });
}

void RenderWorker::PauseWorker() {
    if (!thread_.joinable())
        return;
    request_.fetch_or(kHold | kStop);
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return parked_ || finished_.load(); });
}

void RenderWorker::ResumeWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        request_.fetch_and(~uint32_t(kHold | kStop));
    }
    wake_.notify_all();
}

void RenderWorker::EndWorker() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        request_.fetch_or(kExit);
    }
    wake_.notify_all();
    thread_.join();
}

void RenderWorker::body() {
    if (doc_->info.renderer == 0) {
        doc_->RenderZBuffer();
        if (doc_->zResult == 0 && doc_->zPictureLoaded)
            doc_->unsavedKind = 2;
        doc_->zPhase.store(kZFinished, std::memory_order_release);
    } else {
        trace();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    wake_.notify_all();
}

void RenderWorker::storeResume(int32_t x, int32_t y, int32_t step) {
    ResumeState& r = doc_->info.resume;
    std::memcpy(r.stepRight, right_, sizeof right_);
    std::memcpy(r.stepUp, up_, sizeof up_);
    std::memcpy(r.origin, origin_, sizeof origin_);
    for (int i = 0; i < 3; ++i)
        r.planePoint[i] = origin_[i] + x * right_[i] + y * up_[i];
    r.x = x;
    r.y = y;
    r.step = step;
}

// After the runs of traced points the pool stopped at, (x, y) the last: false when the worker
// is to end.
bool RenderWorker::controlRun(int32_t x, int32_t y, int32_t step) {
    oneMore_ = false;
    uint32_t r = request_.load(std::memory_order_acquire);
    if (r & kExit)
        return false;
    if (r & kStop) {
        // The state of this point goes into the record; one more point follows, then the wait.
        request_.fetch_and(~uint32_t(kStop));
        storeResume(x, y, step);
        oneMore_ = true;
        return true;
    }
    if (!(r & kHold))
        return true;
    markEveryRow();
    std::unique_lock<std::mutex> lock(mutex_);
    parked_ = true;
    wake_.notify_all();
    wake_.wait(lock, [this] { return (request_.load() & (kHold | kExit)) != kHold; });
    parked_ = false;
    return !(request_.load() & kExit);
}

// A row's flag is set only when the worker sees it clear, and may be cleared by the view just
// after that look: when the worker stops, every row is marked so that the view takes them all.
void RenderWorker::markEveryRow() {
    if (!doc_->dirtyRows)
        return;
    for (int32_t y = 0; y < doc_->info.height; ++y)
        doc_->dirtyRows[y].store(1, std::memory_order_release);
}

void RenderWorker::trace() {
    traceRuns();
    markEveryRow();
}

void RenderWorker::traceRuns() {
    CInfo& in = doc_->info;
    const int32_t W = in.width, H = in.height;
    if (W <= 0 || H <= 0 || in.image.size() < rowSize(W) * size_t(H))
        return;
    const bool fresh = doc_->freshStart != 0;
    lustrelrender::Plane plane;
    plane.width = W;
    plane.height = H;
    if (fresh) {
        lustrelrender::Loaded l;
        std::memcpy(&l.view.eye.x, in.eye, sizeof in.eye);
        std::memcpy(&l.view.viewDir.x, in.viewDir, sizeof in.viewDir);
        std::memcpy(&l.view.up.x, in.up, sizeof in.up);
        l.view.near = in.nearDistance;
        l.view.fovy = in.fovy;
        l.width = W;
        l.height = H;
        lustrelrender::ApiSampler api;
        plane = lustrelrender::makePlane(l, api);
        ResumeState& r = in.resume;
        const float U[3] = {in.up[0], in.up[1], in.up[2]};
        r.upLength = std::sqrt(U[0] * U[0] + U[1] * U[1] + U[2] * U[2]);
        r.planeWidth = 2 * in.nearDistance * std::tan(in.fovy * 0.008726646259971656f);
        r.planeHeight = r.planeWidth * float(H) / float(W);
        r.pixelWidth = r.planeWidth / float(W);
        r.pixelHeight = r.planeHeight / float(H);
        std::memcpy(right_, plane.right, sizeof right_);
        std::memcpy(up_, plane.up, sizeof up_);
        std::memcpy(origin_, plane.origin, sizeof origin_);
        storeResume(0, in.order == 0 ? 0 : H - 1, in.order == 0 ? 16 : 1);
    } else {
        std::memcpy(right_, in.resume.stepRight, sizeof right_);
        std::memcpy(up_, in.resume.stepUp, sizeof up_);
        std::memcpy(origin_, in.resume.origin, sizeof origin_);
        std::memcpy(plane.right, right_, sizeof right_);
        std::memcpy(plane.up, up_, sizeof up_);
        std::memcpy(plane.origin, origin_, sizeof origin_);
    }
    // The record's sample table, one sample when anti-aliasing is off.
    plane.single = in.antiType == 1 && in.antiLevel == 1;
    plane.samples = std::clamp(in.sampleCount, 0, 64);
    for (int k = 0; k < 64; ++k) {
        plane.xy.pair[k] = {in.sampleXY[k][0], in.sampleXY[k][1]};
        plane.weight.pair[k] = {in.sampleWeight[k], 0};
    }
    std::unique_ptr<lustrelrender::RowPool> pool;
    try {
        pool = std::make_unique<lustrelrender::RowPool>(threads);
    } catch (...) {
        try {
            pool = std::make_unique<lustrelrender::RowPool>(1); // no threads: this one alone
        } catch (...) {
            return;
        }
    }
    const size_t runLength = kPointsPerItem * kItemsPerThread * size_t(pool->threads());
    oneMore_ = false;

    // The passes of the order, one after the other in one row of places: a place k is point
    // k - first of its pass.
    struct Pass {
        PassOrder order;
        int32_t step;
        size_t first;
        size_t end() const { return first + order.size(); }
    };
    const int32_t x0 = fresh ? 0 : in.resume.x,
                  y0 = fresh ? (in.order == 0 ? 0 : H - 1) : in.resume.y;
    std::vector<Pass> passes;
    size_t total = 0;
    if (in.order == 0) {
        // The pass goes into the resume state only with its point: a pause seen at the end of a
        // pass stores that pass's last point, which resumes that pass, not the next.
        for (int32_t step = fresh ? 16 : in.resume.step; step >= 1; step /= 2) {
            const bool first = passes.empty();
            passes.push_back(
                {PassOrder::progressive(W, H, step, first ? x0 : 0, first ? y0 : 0), step, total});
            total += passes.back().order.size();
        }
    } else {
        passes.push_back({PassOrder::sequential(W, H, x0, y0), 1, 0});
        total = passes.back().order.size();
    }
    // The pass of place k < total (passes without points hold none).
    auto passOf = [&](size_t k) {
        size_t p = 0;
        while (k >= passes[p].end())
            ++p;
        return p;
    };

    // Traces the places in runs on the pool. The thread that finds a run handed out reads the
    // request word: with nothing asked for, the next run is handed out at once, while the last
    // points of this one are still traced, and at the end of a pass the next run is the next
    // pass's first; otherwise the pool stops at the end of the run and the worker alone acts on
    // the request. So a pause takes effect at the end of a run, and the pool waits for its
    // slowest thread only at a pause and at the end of the order.
    const bool copying = in.displayCopy.size() >= in.image.size();
    const bool tracked = passes.size() > 1 || copying;
    PassSlices slices(H, passes.size());
    if (tracked)
        for (size_t p = 0; p < passes.size(); ++p)
            passes[p].order.eachRow(0, passes[p].order.size(), [&](int32_t y, size_t n) {
                PassSlices::eachOfBlock(y, passes[p].step, H, [&](int32_t k) {
                    slices.left(p, k).fetch_add(int32_t(n), std::memory_order_relaxed);
                    return true;
                });
            });
    // The first pass of the run begins with no copy; the picture's copy after the last pass.
    const size_t lastCopy = copying ? passes.size() : 0;
    for (int32_t k = 0; k < slices.count; ++k)
        slices.state(0, k).store(2, std::memory_order_relaxed);
    for (size_t k = 0; k < total;) {
        const size_t p = passOf(k);
        if (in.order == 0)
            doc_->step = passes[p].step;
        std::atomic<size_t> next{k};
        std::atomic<size_t> end{std::min(passes[p].end(), k + (oneMore_ ? size_t(1) : runLength))};
        const bool single = oneMore_;
        pool->run(pool->threads(), [&](int32_t, LustrelTraceState* state) {
            WorkerSampler sampler{{state}, request_, kExit};
            for (;;) {
                size_t from = next.load(std::memory_order_relaxed);
                size_t to = end.load(std::memory_order_acquire);
                if (from >= to) {
                    if (to >= total) {
                        // Nothing left to trace: the copy after the last pass, slice by slice
                        // as the last points in each land, by whichever threads are free.
                        if (lastCopy > 0)
                            for (int32_t s = 0; s < slices.count; ++s)
                                if (!(request_.load(std::memory_order_relaxed) & kExit))
                                    makeReady(slices, lastCopy, s, false);
                        return;
                    }
                    if (single || request_.load(std::memory_order_acquire))
                        return;
                    const Pass& pass = passes[passOf(to)];
                    if (to == pass.first)
                        doc_->step.store(pass.step, std::memory_order_relaxed);
                    end.compare_exchange_strong(to, std::min(pass.end(), to + runLength),
                                                std::memory_order_acq_rel);
                    continue;
                }
                const size_t c = passOf(from);
                const Pass& pass = passes[c];
                const size_t last = std::min(to, from + kPointsPerItem);
                if (!next.compare_exchange_weak(from, last, std::memory_order_relaxed))
                    continue;
                const int32_t step = pass.step;
                if (c > 0 && copying)
                    copyAhead(slices, c);
                pass.order.each(from - pass.first, last - pass.first, [&](int32_t x, int32_t y) {
                    if (request_.load(std::memory_order_relaxed) & kExit)
                        return;
                    sampler.screenY(plane.screenY(y));
                    sampler.screenX(plane.screenX(x));
                    uint8_t px[3];
                    lustrelrender::tracePixel(plane, sampler, x, y, px);
                    if (c > 0 && !PassSlices::eachOfBlock(y, step, H, [&](int32_t s) {
                            return makeReady(slices, c, s, true);
                        }))
                        return;
                    if (request_.load(std::memory_order_relaxed) & kExit)
                        return;
                    fillBlock(x, y, step, px);
                });
                // Counted whether traced or cut short by an exit, so that no thread waits for
                // them.
                if (tracked)
                    pass.order.eachRow(
                        from - pass.first, last - pass.first, [&](int32_t y, size_t n) {
                            PassSlices::eachOfBlock(y, step, H, [&](int32_t s) {
                                slices.left(c, s).fetch_sub(int32_t(n), std::memory_order_release);
                                return true;
                            });
                        });
                if (!(request_.load(std::memory_order_relaxed) & kExit))
                    in.done.fetch_add(int32_t(last - from), std::memory_order_relaxed);
            }
        });
        if (request_.load(std::memory_order_relaxed) & kExit)
            return;
        k = end.load(std::memory_order_relaxed);
        const size_t lastPass = passOf(k - 1);
        // Stopped inside a pass: its copy is made whole, the finished passes' picture, as the
        // print of a paused run takes it.
        if (k < total && lastPass > 0 && copying)
            for (int32_t s = 0; s < slices.count; ++s)
                makeReady(slices, lastPass, s, true);
        const lustrelrender::Point point =
            passes[lastPass].order.at(k - 1 - passes[lastPass].first);
        if (!controlRun(point.x, point.y, passes[lastPass].step))
            return;
    }
    if (in.order == 0) {
        in.resume.step = 1;
        doc_->step = 1;
    }
}

// Copies the slices of pass c's copy that no one has looked at and whose earlier points are all
// traced; the others are left to be made ready when a point needs them.
void RenderWorker::copyAhead(PassSlices& slices, size_t c) {
    std::atomic<int32_t>& next = slices.next(c);
    if (next.load(std::memory_order_relaxed) >= slices.count)
        return;
    for (int32_t s; (s = next.fetch_add(1, std::memory_order_relaxed)) < slices.count;) {
        bool ready = c < 2 || slices.state(c - 1, s).load(std::memory_order_acquire) == 2;
        for (size_t p = 0; p < c && ready; ++p)
            ready = slices.left(p, s).load(std::memory_order_acquire) == 0;
        uint8_t expected = 0;
        if (!ready ||
            !slices.state(c, s).compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
            continue;
        copySlice(s);
        slices.state(c, s).store(2, std::memory_order_release);
        if (request_.load(std::memory_order_relaxed) & kExit)
            return;
    }
}

// Makes slice s ready for pass c (for the copy after the last pass when c is the number of
// passes): once the passes before have traced every point that writes into it, copies it into
// the display copy when there is one. A slice another thread is making ready is waited for when
// `wait`. False when the worker is to end.
bool RenderWorker::makeReady(PassSlices& slices, size_t c, int32_t s, bool wait) {
    std::atomic<uint8_t>& state = slices.state(c, s);
    if (state.load(std::memory_order_acquire) == 2)
        return true;
    uint8_t expected = 0;
    if (state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        // The slice's copy for the pass before comes first, though no point of that pass may
        // need it: this one must not take the slice from under it.
        if (c > 1 && !makeReady(slices, c - 1, s, true))
            return false;
        for (size_t p = 0; p < c; ++p)
            while (slices.left(p, s).load(std::memory_order_acquire) != 0) {
                if (request_.load(std::memory_order_relaxed) & kExit)
                    return false;
                std::this_thread::yield();
            }
        if (doc_->info.displayCopy.size() >= doc_->info.image.size())
            copySlice(s);
        state.store(2, std::memory_order_release);
        return true;
    }
    if (!wait)
        return true;
    while (state.load(std::memory_order_acquire) != 2) {
        if (request_.load(std::memory_order_relaxed) & kExit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The traced colour into the whole block of the step at (x, y), cut at the picture's edges.
// Blocks of one pass never overlap: each thread owns the bytes it writes.
void RenderWorker::fillBlock(int32_t x, int32_t y, int32_t step, const uint8_t px[3]) {
    CInfo& in = doc_->info;
    const size_t stride = rowSize(in.width);
    const int32_t yEnd = std::min(y + step, in.height), xEnd = std::min(x + step, in.width);
    for (int32_t yy = y; yy < yEnd; ++yy) {
        uint8_t* row = in.image.data() + size_t(yy) * stride;
        for (int32_t xx = x; xx < xEnd; ++xx)
            for (int c = 0; c < 3; ++c)
                storeByte(row[xx * 3 + c], px[c]);
        // Set only when clear: threads tracing one row would otherwise fight over the flags'
        // cache line.
        std::atomic<uint8_t>& dirty = doc_->dirtyRows[yy];
        if (!dirty.load(std::memory_order_relaxed))
            dirty.store(1, std::memory_order_release);
    }
}

// Slice k of the image into the display copy. No point writes into the slice meanwhile, and the
// display copy is read only while the worker waits or has ended: a plain copy.
void RenderWorker::copySlice(int32_t k) {
    CInfo& in = doc_->info;
    const size_t stride = rowSize(in.width);
    const size_t from = size_t(k) * PassSlices::kRows * stride;
    const size_t to = std::min(in.image.size(), from + PassSlices::kRows * stride);
    if (from < to)
        std::memcpy(in.displayCopy.data() + from, in.image.data() + from, to - from);
}

} // namespace glimmoth
