#include "renderloop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace lustrelrender {

// One run at a time: the workers wait for a new generation, then take items from the counter
// until it passes the count; the last one out wakes the caller. Runs often follow each other
// within microseconds (a caller that checks something between short runs), so both sides look
// at the counters for a short while before they sleep: a wake through the kernel costs more
// than such a gap, and the threads would start a run one by one.
struct RowPool::Shared {
    std::mutex mutex;
    std::condition_variable wake, done;
    std::atomic<uint64_t> generation{0};
    std::atomic<bool> stopping{false};
    const std::function<void(int32_t, LustrelTraceState*)>* work = nullptr;
    int32_t count = 0;
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> busy{0}; // workers still in the current run
};

namespace {

// Spins until ready() holds or about the given time has passed; true when it holds.
template <typename Ready> bool spinFor(std::chrono::microseconds limit, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (uint32_t k = 1;; ++k) {
        if (ready())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (k % 64 == 0 && std::chrono::steady_clock::now() >= until)
            return ready();
    }
}

constexpr std::chrono::microseconds kSpin{50};

} // namespace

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
        shared_->stopping.store(true, std::memory_order_release);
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
    auto ready = [&] {
        return sh.stopping.load(std::memory_order_acquire) ||
               sh.generation.load(std::memory_order_acquire) != seen;
    };
    for (;;) {
        if (!spinFor(kSpin, ready)) {
            std::unique_lock lock(sh.mutex);
            sh.wake.wait(lock, ready);
        }
        if (sh.stopping.load(std::memory_order_acquire))
            return;
        seen = sh.generation.load(std::memory_order_acquire);
        const auto* work = sh.work;
        const int32_t count = sh.count;
        for (int32_t i; (i = sh.next.fetch_add(1, std::memory_order_relaxed)) < count;)
            (*work)(i, states_[thread]);
        if (sh.busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard lock(sh.mutex);
            sh.done.notify_all();
        }
    }
}

void RowPool::run(int32_t count, const std::function<void(int32_t, LustrelTraceState*)>& work) {
    if (count <= 0)
        return;
    Shared& sh = *shared_;
    {
        // The run's fields before the generation that publishes them.
        std::lock_guard lock(sh.mutex);
        sh.work = &work;
        sh.count = count;
        sh.next.store(0, std::memory_order_relaxed);
        sh.busy.store(int32_t(workers_.size()), std::memory_order_relaxed);
        sh.generation.fetch_add(1, std::memory_order_release);
    }
    sh.wake.notify_all();
    for (int32_t i; (i = sh.next.fetch_add(1, std::memory_order_relaxed)) < count;)
        work(i, states_[0]);
    auto finished = [&] { return sh.busy.load(std::memory_order_acquire) == 0; };
    if (!spinFor(kSpin, finished)) {
        std::unique_lock lock(sh.mutex);
        sh.done.wait(lock, finished);
    }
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
