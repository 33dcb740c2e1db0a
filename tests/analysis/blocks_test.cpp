// The block runner: every item done once whatever the threads, one worker per thread, and a
// run that its caller stops stopping between blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "analysis/blocks.h"
#include "analysis/ranks.h"

namespace pel {
namespace {

TEST(RunBlocks, EveryItemOnceAtMostOneThreadPerBlock) {
    struct Case {
        uint64_t items, block;
        int threads;
        int ran;  // threads that run
    };
    const Case cases[] = {
        {0, 64, 4, 1}, {1, 64, 4, 1}, {64, 64, 2, 1}, {65, 64, 2, 2}, {1000, 7, 3, 3}, {5, 1, 1024, 5}, {9, 0, 2, 2},
    };
    for (const Case& c : cases) {
        std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[c.items + 1]());
        std::atomic<bool> badWorker{false};
        BlockPlan plan{c.items, c.block, c.threads};
        EXPECT_EQ(blockThreads(plan), c.ran) << c.items << " " << c.block;
        BlockRun run = runBlocks(plan, [&](int worker, uint64_t first, uint64_t last) {
            if (worker < 0 || worker >= c.ran) badWorker = true;
            for (uint64_t i = first; i < last; ++i) ++seen[i];
            return last - first;
        });
        EXPECT_EQ(run.threads, c.ran) << c.items << " " << c.block;
        EXPECT_FALSE(run.cancelled);
        EXPECT_FALSE(badWorker);
        for (uint64_t i = 0; i < c.items; ++i) ASSERT_EQ(seen[i], 1) << c.items << " " << c.block << " item " << i;
    }
}

TEST(RunBlocks, CancelStopsTheRunBetweenBlocks) {
    std::atomic<bool> cancel{true};
    std::atomic<int> blocks{0};
    BlockPlan plan{640, 64, 1, &cancel};
    auto count = [&](int, uint64_t first, uint64_t last) {
        ++blocks;
        return last - first;
    };
    // Set before the run: no block starts.
    EXPECT_TRUE(runBlocks(plan, count).cancelled);
    EXPECT_EQ(blocks, 0);
    // Set during the first block: that block is finished, and it is the last.
    cancel = false;
    BlockRun first = runBlocks(plan, [&](int worker, uint64_t from, uint64_t to) {
        cancel = true;
        return count(worker, from, to);
    });
    EXPECT_TRUE(first.cancelled);
    EXPECT_EQ(blocks, 1);
    // Set during the last block: nothing was left undone, so the run was not cut short.
    cancel = false;
    blocks = 0;
    BlockRun last = runBlocks(plan, [&](int worker, uint64_t from, uint64_t to) {
        if (to == 640) cancel = true;
        return count(worker, from, to);
    });
    EXPECT_FALSE(last.cancelled);
    EXPECT_EQ(blocks, 10);
}

// The dealer's chunks: a 256th of a rank's share of what remains, within one and eight blocks
// per thread, and never more than remain.
TEST(ChunkBlocks, ASmallPartOfARanksShareWithinOneAndEightBlocksAThread) {
    struct Case {
        uint64_t remaining;
        int ranks, threads;
        uint64_t chunk;
    };
    const Case cases[] = {
        {43000, 2, 1, 8}, {43000, 2, 4, 32}, {43000, 256, 1, 1}, {43000, 16, 1, 8}, {43000, 64, 1, 3},
        {1000, 2, 1, 2},  {5, 2, 4, 4},      {3, 2, 4, 3},       {0, 2, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chunkBlocks(c.remaining, c.ranks, c.threads), c.chunk)
            << c.remaining << " left, " << c.ranks << " ranks, " << c.threads << " threads";
    }
}

TEST(RunWorkers, OneWorkerPerThreadMadeBeforeAnyBlock) {
    struct Worker {
        uint64_t items = 0;
        bool madeFirst = false;
    };
    std::atomic<int> made{0};
    std::atomic<bool> running{false};
    auto make = [&] {
        ++made;
        return Worker{0, !running};
    };
    auto add = [&](Worker& w, uint64_t first, uint64_t last) {
        running = true;
        w.items += last - first;
        return last - first;
    };
    WorkersRun<Worker> crew = runWorkers<Worker>(BlockPlan{1000, 10, 3}, make, add);
    EXPECT_EQ(crew.ran.threads, 3);
    ASSERT_EQ(crew.workers.size(), 3u);
    EXPECT_EQ(made, 3);
    uint64_t items = 0;
    for (const Worker& w : crew.workers) {
        items += w.items;
        EXPECT_TRUE(w.madeFirst);
    }
    EXPECT_EQ(items, 1000u);
}

}  // namespace
}  // namespace pel
