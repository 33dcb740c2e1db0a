// Comparisons against a base kept once: a stats run over layout A that keeps every launch's
// outcome and reach (where it may have been tested against a nail), so that any number of later
// comparisons of A with another layout B fly only the launches whose reach meets a place where
// B differs, from the shooter, and take every other launch over from A as it stands. States of
// flights are not kept: which frame to keep depends on B, not known when A flies.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/compare.h"
#include "analysis/stats.h"

namespace pel {

// What a comparison needs of layout A's flights, in its set's order.
struct KeptBase {
    NailTable layout;                     // A, culled
    const LaunchSet* launches = nullptr;  // the set flown; it must outlive the base
    Tally tally;                          // A's totals and stuck balls
    std::vector<LaunchRecord> outcomes;
    std::vector<ReachCells> reach;
    std::vector<Launched> launched;  // when the stats run kept its outcomes
};

// runStats, keeping base besides (request.heatmap is not kept). request.launches must be set: the
// base points to it.
StatsRun runKeptStats(const StatsRequest& request, KeptBase& base, const RunProgress& progress = {});

// The places where the change from a to b may act: the places of a's nails that b takes away
// or moves, and the places where b puts a nail that a's slot did not hold.
std::vector<Place> changedPlaces(const NailTable& a, const NailTable& b);
// The launches (ascending) whose reach meets one of places.
std::vector<uint64_t> reachedLaunches(const std::vector<ReachCells>& reach, const std::vector<Place>& places);

// runCompare of base's layout with b over base's launches, with the same figures; only the
// launches the change can reach fly (flownB). keepOutcomes needs base.launched.
CompareRun compareWithBase(const KeptBase& base, const NailTable& b, int threads, const std::atomic<bool>* cancel,
                           bool keepOutcomes, const RunProgress& progress = {});

}  // namespace pel
