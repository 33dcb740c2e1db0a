// Threads take the next block from one atomic counter, so a slow block never holds up the
// others; the calling thread only waits, reporting progress while it does. In a run shared among
// ranks the threads take their blocks from a queue that the calling thread keeps filled from
// the dealer, which hands out blocks to whichever rank has room for more: ranks whose flights
// happen to be long take fewer blocks, so that all finish close together.
#include "analysis/blocks.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "analysis/ranks.h"

namespace pel {

namespace {

constexpr auto kProgressEvery = std::chrono::milliseconds(200);

// How often the calling thread of a shared run looks for the dealer's messages: short next to
// a block's flights, long next to one look.
constexpr auto kDealPoll = std::chrono::microseconds(500);

uint64_t blockSize(const BlockPlan& plan) { return std::max<uint64_t>(1, plan.block); }

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point begin) { return std::chrono::duration<double>(Clock::now() - begin).count(); }

// Runs body(t) on threads t = 0 .. count - 1 while the calling thread runs watch(begin), begin
// being the moment the threads were started. Each thread, as it leaves, counts itself out of
// running under m and wakes left, so that watch can wait for running to reach 0. Returns the
// seconds from the start to the last thread joined.
template <typename Body, typename Watch>
double runThreads(int count, std::mutex& m, std::condition_variable& left, int& running, const Body& body,
                  const Watch& watch) {
    running = count;
    const Clock::time_point begin = Clock::now();
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(count));
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            body(t);
            std::lock_guard<std::mutex> lock(m);
            --running;
            left.notify_all();
        });
    }
    watch(begin);
    for (std::thread& t : threads) t.join();
    return secondsSince(begin);
}

BlockRun runDealtBlocks(const BlockPlan& plan, const BlockFn& run, const RunProgress& progress) {
    BlockRun out{};
    const uint64_t block = blockSize(plan);
    const uint64_t blocks = (plan.items + block - 1) / block;
    out.threads = blockThreads(plan);
    std::unique_ptr<BlockDealer> dealer = ranksOr(plan.ranks).deal(blocks, out.threads);
    // More is asked for while fewer than two blocks per thread wait, so that a thread seldom
    // finds none while an ask is under way.
    const uint64_t lowWater = 2 * static_cast<uint64_t>(out.threads);
    std::mutex m;
    std::condition_variable work;
    std::condition_variable changed;
    std::deque<BlockSpan> queue;
    uint64_t queued = 0;
    bool over = false;
    int running = 0;
    std::atomic<uint64_t> done{0};
    std::atomic<bool> stopped{false};
    auto cancelled = [&] { return plan.cancel != nullptr && plan.cancel->load(); };

    auto fly = [&](int t) {
        for (;;) {
            uint64_t b = 0;
            {
                std::unique_lock<std::mutex> lock(m);
                work.wait(lock, [&] { return queued > 0 || over; });
                if (queued == 0) break;
                BlockSpan& front = queue.front();
                b = front.first++;
                if (front.first == front.last) queue.pop_front();
                --queued;
            }
            changed.notify_one();
            // The blocks still queued on this rank never run: the run is cut short.
            if (cancelled()) {
                stopped = true;
                break;
            }
            done.fetch_add(run(t, b * block, std::min(plan.items, (b + 1) * block)));
        }
    };
    auto deal = [&](Clock::time_point begin) {
        std::vector<BlockSpan> got;
        auto shown = begin;
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            const bool quit = cancelled();
            const bool want = !quit && queued < lowWater;
            bool nowOver = over;
            lock.unlock();
            got.clear();
            dealer->poll(want, quit, done.load(), got, nowOver);
            const bool settled = dealer->settled();
            if (progress && Clock::now() - shown >= kProgressEvery) {
                shown = Clock::now();
                progress(dealer->workDone(done.load()), secondsSince(begin));
            }
            lock.lock();
            for (const BlockSpan& s : got) {
                if (s.last <= s.first) continue;
                queue.push_back(s);
                queued += s.last - s.first;
            }
            if (!got.empty() || nowOver != over) {
                over = nowOver;
                work.notify_all();
            }
            if (over && running == 0 && settled) break;
            changed.wait_for(lock, kDealPoll);
        }
    };
    out.seconds = runThreads(out.threads, m, changed, running, fly, deal);
    out.cancelled = stopped.load();
    return out;
}

}  // namespace

int blockThreads(const BlockPlan& plan) {
    uint64_t block = blockSize(plan);
    uint64_t blocks = (plan.items + block - 1) / block;
    return static_cast<int>(std::clamp<uint64_t>(blocks, 1, static_cast<uint64_t>(std::max(1, plan.threads))));
}

BlockRun runBlocks(const BlockPlan& plan, const BlockFn& run, const RunProgress& progress) {
    if (plan.shared && ranksOr(plan.ranks).count() > 1) return runDealtBlocks(plan, run, progress);
    BlockRun out{};
    const uint64_t block = blockSize(plan);
    out.threads = blockThreads(plan);
    std::atomic<uint64_t> nextBlock{0};
    std::atomic<uint64_t> done{0};
    std::atomic<bool> stopped{false};
    int running = 0;
    std::mutex m;
    std::condition_variable finished;

    auto fly = [&](int t) {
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
    };
    auto wait = [&](Clock::time_point begin) {
        std::unique_lock<std::mutex> lock(m);
        while (!finished.wait_for(lock, kProgressEvery, [&] { return running == 0; })) {
            if (progress) progress(done.load(), secondsSince(begin));
        }
    };
    out.seconds = runThreads(out.threads, m, finished, running, fly, wait);
    out.cancelled = stopped.load();
    return out;
}

}  // namespace pel
