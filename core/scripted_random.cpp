// Forced draws, then the generator: the queue is emptied once it has all been taken, so that a
// long replay's forcing never grows it without bound.
#include "core/scripted_random.h"

#include <string>

namespace pel {

ForcedDrawError::ForcedDrawError(int forcedValue, int range, int forcedTag)
    : std::runtime_error("rand value " + std::to_string(forcedValue) + " is outside 0.." + std::to_string(range) +
                         " for the draw that took it"),
      value(forcedValue),
      n(range),
      tag(forcedTag) {}

void ScriptedRandom::force(int value, int tag) { forced_.push_back(Forced{value, tag}); }

int ScriptedRandom::random(int n) {
    if (next_ == forced_.size()) return rng_.random(n);
    const Forced f = forced_[next_++];
    if (next_ == forced_.size()) {
        forced_.clear();
        next_ = 0;
    }
    if (f.value < 0 || f.value > n) throw ForcedDrawError(f.value, n, f.tag);
    return f.value;
}

}  // namespace pel
