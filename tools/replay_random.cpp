// Forced draws, then the generator: the queue is emptied once it has all been taken.
#include "tools/replay_random.h"

#include <string>

#include "tools/script.h"

namespace pel {

void ReplayRandom::force(int value, int line) { forced_.push_back(Forced{value, line}); }

int ReplayRandom::random(int n) {
    if (next_ == forced_.size()) return rng_.random(n);
    const Forced f = forced_[next_++];
    if (next_ == forced_.size()) {
        forced_.clear();
        next_ = 0;
    }
    if (f.value < 0 || f.value > n) {
        throw ScriptError(f.line, "rand value " + std::to_string(f.value) + " is outside 0.." + std::to_string(n) +
                                      " for the draw that took it");
    }
    return f.value;
}

}  // namespace pel
