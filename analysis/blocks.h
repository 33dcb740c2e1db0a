// The block runner: items 0 .. items - 1 handed out to threads in blocks, each block to
// whichever thread is free, with one worker record per thread. Whatever the work sums must be
// summed in a way that the order of blocks cannot show; then the results depend only on the
// items, never on the thread count. A shared run deals its blocks out among the ranks as well
// (analysis/ranks.h): each rank's threads run only the blocks dealt to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace pel {

class Ranks;

// Balls a thread takes at a time: enough to make the hand-out cheap, few enough that the
// threads finish close together.
inline constexpr uint64_t kBallsPerBlock = 64;

// Called now and then from the calling thread while the blocks run: work done, seconds so far.
using RunProgress = std::function<void(uint64_t done, double seconds)>;

struct BlockPlan {
    uint64_t items;
    uint64_t block = kBallsPerBlock;
    int threads = 1;
    // Set: read before every block; once it is true no further block starts and the run ends
    // as soon as the blocks under way are done.
    const std::atomic<bool>* cancel = nullptr;
    // Shared among the ranks: every rank calls the run, and each runs the blocks dealt to it.
    // What the blocks did is then on the rank that ran them; the caller brings it together (the
    // flights layer does, for every experiment).
    bool shared = false;
    Ranks* ranks = nullptr;  // those it is shared among: null, one rank alone
};

struct BlockRun {
    int threads;     // threads that ran: at most one per block (of this rank)
    double seconds;  // wall-clock time from the first block to the last
    bool cancelled;  // some block never ran (on this rank): the cancel flag stopped the run
};

// The threads a plan runs on: as asked, at most one per block, at least one.
int blockThreads(const BlockPlan& plan);

// run does one block, items first .. last - 1, on the thread of worker number worker and
// returns the units of work it did (balls flown), which the progress reports.
using BlockFn = std::function<uint64_t(int worker, uint64_t first, uint64_t last)>;
BlockRun runBlocks(const BlockPlan& plan, const BlockFn& run, const RunProgress& progress = {});

template <typename Worker>
struct WorkersRun {
    std::vector<Worker> workers;  // one per thread that ran, in worker order
    BlockRun ran;
};

// The one way the engine sets up its threads' state: make() builds one Worker per thread before
// any block runs; run(worker, first, last) does a block with that thread's worker and returns
// the units of work done. The workers come back for the caller to sum.
template <typename Worker, typename Make, typename Run>
WorkersRun<Worker> runWorkers(const BlockPlan& plan, Make make, Run run, const RunProgress& progress = {}) {
    WorkersRun<Worker> out;
    const int threads = blockThreads(plan);
    out.workers.reserve(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t) out.workers.push_back(make());
    out.ran = runBlocks(
        plan,
        [&](int worker, uint64_t first, uint64_t last) -> uint64_t {
            return run(out.workers[static_cast<size_t>(worker)], first, last);
        },
        progress);
    return out;
}

}  // namespace pel
