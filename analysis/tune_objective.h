// What the tune search drives down: a target's distance over pocket shares in percent, and the
// shares a measured change of the visits leads to.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/tune.h"
#include "analysis/tune_measure.h"

namespace pel {

using Shares = std::array<double, kPocketCount>;  // percent

double distanceOf(const TuneTarget& t, const Shares& s);

// Lower is better: the distance, or minus the share when the share is to grow.
double objectiveOf(const TuneTarget& t, const Shares& s);

Shares sharesOf(const VisitCounts& counts, uint64_t draws);

// The shares once a change of the visits over n search balls is added.
Shares withChange(const Shares& s, const VisitChange& change, uint64_t n);

// The signs of the objective's slope in each pocket's share at s.
PocketSigns slopes(const TuneTarget& t, const Shares& s);

}  // namespace pel
