// The question a designer asks of a board, as pelmora-sim tune and the window both put it: the
// target read from its text, and the search request built from a layout and a target with the
// same defaults, so that both ask the tuner the same thing and get the same answer.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/launch_set.h"
#include "analysis/tune.h"
#include "board/nails.h"

namespace pel {

// pelmora-sim tune's defaults, which the window's search keeps.
inline constexpr int kTuneRadius = 6;
inline constexpr uint64_t kTuneSearchBalls = 10000;
inline constexpr uint64_t kTuneSeed = 1;

// Six shares in percent, each 0 to 100 and all at most 100, or max:K / min:K with K 0 .. 5.
// false with why otherwise.
bool readTuneTarget(const std::string& text, TuneTarget& target, std::string& why);

// The request of pelmora-sim tune --layout L --target T with every other option at its
// default: layout culled as the game's first frame culls it, confirmed over exact (null for the
// complete set), flown on threads (which do not change the result).
TuneRequest tuneRequestFor(const NailTable& layout, const TuneTarget& target, int threads,
                           const LaunchSet* exact = nullptr);

}  // namespace pel
