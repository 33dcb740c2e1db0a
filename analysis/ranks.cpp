// One rank alone: every collective is the rank's own data, and the dealing hands it every block
// at once. The block runner never asks it to deal (it runs one rank's blocks from its own
// counter), but a caller that does gets the right answer.
#include "analysis/ranks.h"

#include <algorithm>

#include "analysis/blocks.h"
#include "core/system.h"

namespace pel {

namespace {

constexpr uint64_t kAsksPerShare = 256;
constexpr uint64_t kMostPerThread = 8;

class AloneDealer final : public BlockDealer {
public:
    explicit AloneDealer(uint64_t blocks) : blocks_(blocks) {}
    void poll(bool, bool, uint64_t, std::vector<BlockSpan>& got, bool& over) override {
        if (!dealt_ && blocks_ > 0) got.push_back(BlockSpan{0, blocks_});
        dealt_ = true;
        over = true;
    }
    bool settled() override { return dealt_; }
    uint64_t workDone(uint64_t mine) override { return mine; }

private:
    uint64_t blocks_;
    bool dealt_ = false;
};

class Alone final : public Ranks {
public:
    int count() const override { return 1; }
    int self() const override { return 0; }
    int cores() const override { return usableCores(); }
    void broadcast(std::string&) override {}
    std::vector<std::string> gather(const std::string& mine) override { return {mine}; }
    void sum(uint64_t*, size_t) override {}
    std::unique_ptr<BlockDealer> deal(uint64_t blocks, int) override { return std::make_unique<AloneDealer>(blocks); }
};

Alone alone;
Ranks* current = &alone;

}  // namespace

Ranks& aloneRanks() { return alone; }

Ranks& programRanks() { return *current; }

void setProgramRanks(Ranks* shared) { current = shared != nullptr ? shared : &alone; }

bool rankZeroSays(Ranks& ranks, bool mine) {
    if (ranks.count() == 1) return mine;
    std::string bytes(1, mine ? '\1' : '\0');
    ranks.broadcast(bytes);
    return bytes[0] != '\0';
}

uint64_t chunkBlocks(uint64_t remaining, int ranks, int threads) {
    const auto t = static_cast<uint64_t>(std::max(1, threads));
    const uint64_t share = kAsksPerShare * static_cast<uint64_t>(std::max(1, ranks));
    const uint64_t part = (remaining + share - 1) / share;
    return std::min(remaining, std::clamp(part, t, kMostPerThread * t));
}

}  // namespace pel
