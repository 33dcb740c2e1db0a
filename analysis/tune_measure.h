// What the tune search flies: the search balls' noted paths over the current layout, plain
// counts of many balls, and each candidate move's change of the visits, paired, over the balls
// it may change, flown again over the layout with its one nail moved.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/tune_flight.h"

namespace pel {

using VisitChange = std::array<int64_t, kPocketCount>;
using VisitCounts = std::array<uint64_t, kPocketCount>;
using PocketSigns = std::array<int, kPocketCount>;

struct TuneCandidate {
    int slot;
    int32_t x, y;
    std::vector<uint64_t> balls;   // ascending: the search balls the move may change
    size_t screenEnd = 0;          // balls[0, screenEnd) are screening balls
    VisitChange screen{}, rest{};  // visits with the move - without, over screening balls and the rest
    // Over the rest: the sum of the squares of each ball's change weighted by the signs of the
    // objective's slopes, for the paired interval.
    int64_t restSquares = 0;
    // Some ball was still in flight after frameCap frames: the move would hold balls on the
    // board, and is not taken.
    bool stalls = false;
};

// The balls given flown over layout, each path noted into paths[ball].
void flyPaths(const NailTable& layout, const std::vector<uint64_t>& balls, uint64_t seed, int threads,
              std::vector<PathBall>& paths);

// The visits of balls [from, to) of the seed over layout.
VisitCounts flyCounts(const NailTable& layout, uint64_t from, uint64_t to, uint64_t seed, int threads);

// cands[i] for every i in which measured over its screening balls (screening) or over the
// rest, against paths, each flight cut at frameCap frames. false when cancelled; the figures
// are then meaningless, as are those of a candidate that stalls.
bool measureCandidates(const NailTable& layout, std::vector<TuneCandidate>& cands, const std::vector<size_t>& which,
                       bool screening, const std::vector<PathBall>& paths, const PocketSigns& signs, uint64_t seed,
                       int64_t frameCap, int threads, const std::atomic<bool>* cancel);

}  // namespace pel
