// Threads take the next block from one atomic counter, so a slow block never holds up the
// others; the calling thread only waits, reporting progress while it does.
#include "analysis/blocks.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pel {

namespace {

constexpr auto kProgressEvery = std::chrono::milliseconds(200);

uint64_t blockSize(const BlockPlan& plan) { return std::max<uint64_t>(1, plan.block); }

}  // namespace

int blockThreads(const BlockPlan& plan) {
    uint64_t block = blockSize(plan);
    uint64_t blocks = (plan.items + block - 1) / block;
    return static_cast<int>(std::clamp<uint64_t>(blocks, 1, static_cast<uint64_t>(std::max(1, plan.threads))));
}

int allCores() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min<unsigned>(n, 1024));
}

BlockRun runBlocks(const BlockPlan& plan, const BlockFn& run, const RunProgress& progress) {
    BlockRun out{};
    const uint64_t block = blockSize(plan);
    out.threads = blockThreads(plan);
    std::atomic<uint64_t> nextBlock{0};
    std::atomic<uint64_t> done{0};
    std::atomic<bool> stopped{false};
    int running = out.threads;
    std::mutex m;
    std::condition_variable finished;

    auto begin = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(out.threads));
    for (int t = 0; t < out.threads; ++t) {
        threads.emplace_back([&, t] {
            for (;;) {
                uint64_t first = nextBlock.fetch_add(1) * block;
                if (first >= plan.items) break;
                if (plan.cancel != nullptr && plan.cancel->load()) {
                    stopped = true;
                    break;
                }
                uint64_t last = std::min(plan.items, first + block);
                done.fetch_add(run(t, first, last));
            }
            std::lock_guard<std::mutex> lock(m);
            --running;
            finished.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(m);
        while (!finished.wait_for(lock, kProgressEvery, [&] { return running == 0; })) {
            if (progress) progress(done.load(), elapsed());
        }
    }
    for (std::thread& t : threads) t.join();
    out.seconds = elapsed();
    out.cancelled = stopped.load();
    return out;
}

}  // namespace pel
