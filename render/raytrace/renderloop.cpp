#include "renderloop.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>

namespace lustrelrender {

// One run at a time: the workers wait for a new generation, then take items from the counter
// until it passes the count; the last one out wakes the caller.
struct RowPool::Shared {
    std::mutex mutex;
    std::condition_variable wake, done;
    uint64_t generation = 0;
    bool stopping = false;
    const std::function<void(int32_t, LustrelTraceState*)>* work = nullptr;
    int32_t count = 0;
    std::atomic<int32_t> next{0};
    int32_t busy = 0; // workers still in the current run
};

RowPool::RowPool(int threads) : shared_(std::make_unique<Shared>()) {
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    try {
        for (int k = 0; k < threads; ++k) {
            LustrelTraceState* s = NewTraceState();
            if (!s)
                throw std::bad_alloc();
            states_.push_back(s);
        }
        for (size_t k = 1; k < states_.size(); ++k)
            workers_.emplace_back([this, k] { serve(k); });
    } catch (...) {
        stop(); // the threads made so far, before the error goes on to the caller
        throw;
    }
}

RowPool::~RowPool() {
    stop();
}

void RowPool::stop() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    for (std::thread& t : workers_)
        t.join();
    workers_.clear();
    for (LustrelTraceState* s : states_)
        DeleteTraceState(s);
    states_.clear();
}

void RowPool::serve(size_t thread) {
    Shared& sh = *shared_;
    uint64_t seen = 0;
    for (;;) {
        std::unique_lock lock(sh.mutex);
        sh.wake.wait(lock, [&] { return sh.stopping || sh.generation != seen; });
        if (sh.stopping)
            return;
        seen = sh.generation;
        const auto* work = sh.work;
        const int32_t count = sh.count;
        lock.unlock();
        for (int32_t i; (i = sh.next.fetch_add(1, std::memory_order_relaxed)) < count;)
            (*work)(i, states_[thread]);
        lock.lock();
        if (--sh.busy == 0)
            sh.done.notify_all();
    }
}

void RowPool::run(int32_t count, const std::function<void(int32_t, LustrelTraceState*)>& work) {
    if (count <= 0)
        return;
    Shared& sh = *shared_;
    {
        std::lock_guard lock(sh.mutex);
        sh.work = &work;
        sh.count = count;
        sh.next.store(0, std::memory_order_relaxed);
        sh.busy = int32_t(workers_.size());
        ++sh.generation;
    }
    sh.wake.notify_all();
    for (int32_t i; (i = sh.next.fetch_add(1, std::memory_order_relaxed)) < count;)
        work(i, states_[0]);
    std::unique_lock lock(sh.mutex);
    sh.done.wait(lock, [&] { return sh.busy == 0; });
    sh.work = nullptr;
}

void tracePoints(RowPool& pool, const Plane& p, const Point* points, size_t count, Image& img) {
    // Runs of points rather than single ones, so that the counter is not fought over.
    constexpr size_t kRun = 64;
    const int32_t runs = int32_t((count + kRun - 1) / kRun);
    pool.run(runs, [&](int32_t run, LustrelTraceState* state) {
        StateSampler sampler{state};
        const size_t end = std::min(count, (size_t(run) + 1) * kRun);
        for (size_t k = size_t(run) * kRun; k < end; ++k) {
            const Point q = points[k];
            sampler.screenY(p.screenY(q.y));
            sampler.screenX(p.screenX(q.x));
            tracePixel(p, sampler, q.x, q.y, &img.bits[size_t(q.y) * img.stride() + q.x * 3]);
        }
    });
}

Image renderPixels(const Loaded& l, RowPool& pool) {
    Image img = blankImage(l);
    if (img.bits.empty())
        return img;
    ApiSampler settings; // the sample table; tracing goes through the pool's states
    const Plane p = makePlane(l, settings);
    pool.run(img.height, [&](int32_t y, LustrelTraceState* state) {
        StateSampler sampler{state};
        traceRow(p, sampler, y, img);
    });
    return img;
}

} // namespace lustrelrender
