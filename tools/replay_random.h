// The replay's random source: the generator under the script's seed, with the draws that `rand`
// lines force taken first. A forced value outside the range of the draw that takes it is the
// script's error, reported at that draw with the line that forced it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/random.h"

namespace pel {

class ReplayRandom final : public Random {
public:
    explicit ReplayRandom(uint64_t seed = 1) : rng_(seed) {}
    void reseed(uint64_t seed) { rng_.reseed(seed); }
    // The next draw not yet forced returns value; line is the script line that forced it.
    void force(int value, int line);
    // The oldest forced value, or the generator's draw once none is left. Throws ScriptError
    // naming the forcing line when a forced value lies outside 0..n.
    int random(int n) override;

private:
    struct Forced {
        int value;
        int line;
    };
    Rng rng_;
    std::vector<Forced> forced_;
    size_t next_ = 0;
};

}  // namespace pel
