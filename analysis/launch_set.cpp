// The complete set is enumerated, never written down: every sequence of draws the launch's own
// code asks for (their ranges learnt from the draws themselves, an odometer over them) is forced
// into it, over every phase the sweep reaches. So a change of the sweep, the side test or the
// launch changes the set with it.
#include "analysis/launch_set.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "analysis/blocks.h"
#include "analysis/ranks.h"
#include "app/input.h"

namespace pel {

namespace {

// A random source that returns the forced prefix, then 0, and notes the range of every draw.
class Probe final : public Random {
public:
    uint8_t value[kMaxLaunchDraws]{};
    int range[kMaxLaunchDraws]{};
    int forced = 0;  // value[0, forced) are returned as they stand
    int taken = 0;

    int random(int n) override {
        if (taken == kMaxLaunchDraws) throw std::logic_error("a launch takes more draws than a launch set keeps");
        if (n < 0 || n > 255) throw std::logic_error("a launch draw's range does not fit a launch set");
        if (taken >= forced) value[taken] = 0;
        range[taken] = n;
        return value[taken++];
    }
};

struct Key {
    uint64_t bits[4];
    bool operator==(const Key&) const = default;
};

Key keyOf(const Ball& b) {
    return Key{{std::bit_cast<uint64_t>(b.x), std::bit_cast<uint64_t>(b.y), std::bit_cast<uint64_t>(b.vx),
                std::bit_cast<uint64_t>(b.vy)}};
}

uint64_t mixBits(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Launches differ in a few mantissa bits here and there: every bit of every word is mixed into
// the low bits that pick the slot.
uint64_t hashOf(const Key& k) {
    uint64_t h = 0;
    for (uint64_t v : k.bits) h = mixBits(h ^ v);
    return h;
}

// Distinct keys in order of first arrival, each with a number: an open-addressed table over
// the keys' indices.
class KeyTable {
public:
    explicit KeyTable(size_t expected) : slots_(std::bit_ceil(expected * 2 + 16), kEmpty) {}

    // The key's number, and whether it is new.
    std::pair<uint32_t, bool> find(const Key& k) {
        size_t mask = slots_.size() - 1;
        for (size_t at = hashOf(k) & mask;; at = (at + 1) & mask) {
            uint32_t i = slots_[at];
            if (i == kEmpty) {
                if (keys_.size() * 2 >= slots_.size()) grow();
                return {insert(k), true};
            }
            if (keys_[i] == k) return {i, false};
        }
    }
    // The key's number, or kNone when it is not in the table.
    static constexpr uint32_t kNone = UINT32_MAX;
    uint32_t numberOf(const Key& k) const {
        size_t mask = slots_.size() - 1;
        for (size_t at = hashOf(k) & mask;; at = (at + 1) & mask) {
            uint32_t i = slots_[at];
            if (i == kEmpty || keys_[i] == k) return i;
        }
    }
    size_t size() const { return keys_.size(); }
    // Empty again, its room kept: the next phase's table costs no allocation.
    void clear() {
        std::fill(slots_.begin(), slots_.end(), kEmpty);
        keys_.clear();
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    std::vector<uint32_t> slots_;
    std::vector<Key> keys_;

    uint32_t insert(const Key& k) {
        auto i = static_cast<uint32_t>(keys_.size());
        keys_.push_back(k);
        place(i);
        return i;
    }
    void place(uint32_t i) {
        size_t mask = slots_.size() - 1;
        size_t at = hashOf(keys_[i]) & mask;
        while (slots_[at] != kEmpty) at = (at + 1) & mask;
        slots_[at] = i;
    }
    void grow() {
        slots_.assign(slots_.size() * 2, kEmpty);
        for (uint32_t i = 0; i < keys_.size(); ++i) place(i);
    }
};

// Every draw sequence of the launch from shooter s, in odometer order, to visit(ball, probe).
// Returns the number of outcomes of each sequence's draws (the product of their ranges), which
// must be the same for every sequence: only then are the sequences equally likely.
template <class Visit>
uint64_t eachDrawSequence(const Shooter& s, Visit&& visit) {
    Probe probe;
    uint64_t outcomes = 0;
    for (;;) {
        probe.taken = 0;
        Ball ball{};
        launchBall(s, ball, probe);
        uint64_t product = 1;
        for (int k = 0; k < probe.taken; ++k) product *= static_cast<uint64_t>(probe.range[k]) + 1;
        if (outcomes != 0 && product != outcomes)
            throw std::logic_error("the launch's draw sequences are not equally likely");
        outcomes = product;
        visit(ball, probe);
        // The next sequence: the last draw that can grow grows, the ones after it start again.
        int k = probe.taken - 1;
        while (k >= 0 && probe.value[k] == probe.range[k]) --k;
        if (k < 0) return outcomes;
        ++probe.value[k];
        probe.forced = k + 1;
    }
}

// The distinct launches of one phase's draws, in the order of their first draws.
struct Phase {
    std::vector<CompleteLaunch> found;
    std::vector<Key> keys;
    uint64_t outcomes = 0;
};

// The phases the other ranks went through, brought to this one.
void shareFoundLaunches(Ranks& all, std::vector<Phase>& byPhase, const std::vector<uint64_t>& mine) {
    if (all.count() == 1) return;
    std::string bytes;
    putPlain(bytes, mine);
    for (uint64_t k : mine) {
        putPlain(bytes, byPhase[k].found);
        putPlain(bytes, byPhase[k].keys);
        putPlain(bytes, byPhase[k].outcomes);
    }
    std::vector<std::string> every = all.gather(bytes);
    bytes = {};
    for (size_t r = 0; r < every.size(); ++r) {
        if (static_cast<int>(r) == all.self()) continue;
        PlainReader in{every[r]};
        std::vector<uint64_t> theirs;
        in.take(theirs);
        for (uint64_t k : theirs) {
            in.take(byPhase[k].found);
            in.take(byPhase[k].keys);
            in.take(byPhase[k].outcomes);
        }
        every[r] = {};
    }
}

}  // namespace

int32_t firstLaunchPhase() { return startShooter().phase + 1; }
int32_t lastLaunchPhase() { return startShooter().phase + startShooter().period; }

LaunchSet sampledLaunches(uint64_t balls, uint64_t seed) {
    LaunchSet set{};
    set.seed = seed;
    set.balls = balls;
    set.draws = balls;
    return set;
}

const LaunchSet& givenOrSampled(const LaunchSet* given, uint64_t balls, uint64_t seed, LaunchSet& storage) {
    if (given != nullptr) return *given;
    storage = sampledLaunches(balls, seed);
    return storage;
}

LaunchSet completeLaunches(int32_t firstPhase, int32_t lastPhase, const std::atomic<bool>* cancel, Ranks* ranks) {
    // Each phase's draws first gathered among themselves, on whichever thread (of whichever
    // rank) is free: far fewer distinct launches than sequences. Then the phases are merged in
    // their order, so the set's order never depends on the threads or the ranks.
    const auto phases = static_cast<size_t>(std::max(0, lastPhase - firstPhase + 1));
    std::vector<Phase> byPhase(phases);
    struct Worker {
        std::unique_ptr<KeyTable> local = std::make_unique<KeyTable>(size_t{1} << 14);
    };
    std::vector<uint64_t> mine;  // the phases this rank went through
    std::mutex mineLock;
    const auto built = runWorkers<Worker>(
        BlockPlan{phases, 1, ranksOr(ranks).cores(), cancel, true, ranks}, [] { return Worker{}; },
        [&](Worker& w, uint64_t first, uint64_t last) {
            {
                std::lock_guard<std::mutex> lock(mineLock);
                for (uint64_t k = first; k < last; ++k) mine.push_back(k);
            }
            for (uint64_t k = first; k < last; ++k) {
                const auto phase = static_cast<int32_t>(firstPhase + static_cast<int32_t>(k));
                Shooter s = startShooter();
                s.phase = phase - 1;
                sweepShooter(s);
                Phase& out = byPhase[k];
                w.local->clear();
                out.outcomes = eachDrawSequence(s, [&](const Ball& ball, const Probe& probe) {
                    Key key = keyOf(ball);
                    auto [i, fresh] = w.local->find(key);
                    if (fresh) {
                        CompleteLaunch l{0, static_cast<int16_t>(phase), static_cast<uint8_t>(probe.taken), {}};
                        for (int d = 0; d < probe.taken; ++d) l.draws[d] = probe.value[d];
                        out.found.push_back(l);
                        out.keys.push_back(key);
                    }
                    ++out.found[i].weight;
                });
            }
            return last - first;
        });
    shareFoundLaunches(ranksOr(ranks), byPhase, mine);

    LaunchSet set{};
    set.complete = true;
    set.firstPhase = firstPhase;
    set.lastPhase = lastPhase;
    if (built.ran.cancelled) return set;
    KeyTable all(size_t{1} << 16);
    const uint64_t outcomes = byPhase.empty() ? 0 : byPhase.front().outcomes;
    for (Phase& p : byPhase) {
        if (p.outcomes != outcomes) throw std::logic_error("the launch's draws differ between phases");
        for (size_t i = 0; i < p.found.size(); ++i) {
            auto [at, fresh] = all.find(p.keys[i]);
            if (fresh) {
                set.launches.push_back(p.found[i]);
            } else {
                set.launches[at].weight += p.found[i].weight;
            }
            set.draws += p.found[i].weight;
        }
        p = Phase{};
    }
    return set;
}

const LaunchSet& completeLaunches(Ranks* ranks) {
    static const LaunchSet set = completeLaunches(firstLaunchPhase(), lastLaunchPhase(), nullptr, ranks);
    return set;
}

namespace {

// The ball a launch of the complete set puts in flight, as its enumeration made it.
Ball ballOf(const CompleteLaunch& l) {
    Shooter s = startShooter();
    s.phase = l.phase - 1;
    sweepShooter(s);
    ScriptedRandom rng;
    for (int k = 0; k < l.drawCount; ++k) rng.force(l.draws[k]);
    Ball ball{};
    launchBall(s, ball, rng);
    return ball;
}

// The player at the shooter: nothing held, the pointer at the board's corner, and Space down in the
// frame that launches.
class LaunchPress final : public InputSource {
public:
    explicit LaunchPress(bool space) : space_(space) {}
    void read(DeviceState& now) override {
        now = DeviceState{};
        now.keys[kKeySpace] = space_ ? 1 : 0;
    }

private:
    bool space_;
};

// One frame of the launch as the game runs it: the input sampled into the frame's record, then
// the simulation.
void launchFrame(Game& game, StepContext& step, Random& rng, bool space) {
    LaunchPress press(space);
    sampleInput(press, game.input);
    simulateFrame(game, step, rng);
}

// Space let go again, as the first frame of the flight samples it.
void releaseSpace(Game& game) {
    LaunchPress released(false);
    sampleInput(released, game.input);
}

}  // namespace

std::vector<uint64_t> indicesInCompleteSet(const LaunchSet& part, Ranks* ranks) {
    std::vector<uint64_t> out(part.launches.size(), UINT64_MAX);
    if (part.firstPhase == firstLaunchPhase()) {
        for (uint64_t i = 0; i < out.size(); ++i) out[i] = i;
        return out;
    }
    // A launch's place in the whole set depends only on the phases up to its own: the set of
    // the phases up to the part's last one is the whole set's beginning, and holds every
    // launch of the part. The part's launches are numbered in a table of their own, then that
    // beginning is walked in its order: the first launch equal to one of the part's is the one.
    LaunchSet storage;
    const LaunchSet& upTo = part.lastPhase == lastLaunchPhase()
                                ? completeLaunches(ranks)
                                : (storage = completeLaunches(firstLaunchPhase(), part.lastPhase, nullptr, ranks));
    KeyTable mine(part.launches.size());
    for (const CompleteLaunch& l : part.launches) mine.find(keyOf(ballOf(l)));
    for (uint64_t i = 0; i < upTo.launches.size(); ++i) {
        const uint32_t k = mine.numberOf(keyOf(ballOf(upTo.launches[i])));
        if (k != KeyTable::kNone && out[k] == UINT64_MAX) out[k] = i;
    }
    return out;
}

ScriptedRandom launchFromSet(Game& game, StepContext& step, const NailTable& layout, const LaunchSet& set,
                             uint64_t index) {
    startWithoutKit(game, layout);
    if (!set.complete) {
        ScriptedRandom rng(Rng::forBall(set.seed, index));
        // The frame before the launch sweeps the shooter to a phase drawn over one whole period.
        game.shooter.phase = kShooterStartPhase + rng.random(game.shooter.period - 1);
        launchFrame(game, step, rng, false);
        launchFrame(game, step, rng, true);
        releaseSpace(game);
        return rng;
    }
    const CompleteLaunch& l = set.launches[index];
    ScriptedRandom rng;
    game.shooter.phase = l.phase - 1;
    launchFrame(game, step, rng, false);
    for (int k = 0; k < l.drawCount; ++k) rng.force(l.draws[k]);
    launchFrame(game, step, rng, true);
    releaseSpace(game);
    return rng;
}

}  // namespace pel
