// A random source whose next draws can be forced: the given values first, in order, then the
// generator under its seed. The replay forces the draws a script names; the exact experiments
// force each of a launch's possible draws into the game's own launch, so that the launch rules
// are never written down a second time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/random.h"

namespace pel {

// A forced value lay outside 0..n for the draw that took it; tag is what the value was forced
// with (a script's line number, say).
struct ForcedDrawError : std::runtime_error {
    ForcedDrawError(int forcedValue, int range, int forcedTag);
    int value, n, tag;
};

class ScriptedRandom final : public Random {
public:
    explicit ScriptedRandom(uint64_t seed = 1) : rng_(seed) {}
    explicit ScriptedRandom(const Rng& rng) : rng_(rng) {}
    void reseed(uint64_t seed) { rng_.reseed(seed); }
    // The next draw not yet forced returns value.
    void force(int value, int tag = 0);
    // Forced draws not yet taken.
    size_t pending() const { return forced_.size() - next_; }
    // The oldest forced value, or the generator's draw once none is left. Throws ForcedDrawError
    // when a forced value lies outside 0..n.
    int random(int n) override;

private:
    struct Forced {
        int value;
        int tag;
    };
    Rng rng_;
    std::vector<Forced> forced_;
    size_t next_ = 0;
};

}  // namespace pel
