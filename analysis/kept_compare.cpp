// A's flights keep their reach, not their states: the comparisons to come are not known when A
// flies, and a state for every frame of millions of launches would not fit in memory. A launch
// found flies again from the shooter; B's figures are then summed over every launch's outcome
// in the set's order, integers, so they are those of flying everything under B.
#include "analysis/kept_compare.h"

namespace pel {

StatsRun runKeptStats(const StatsRequest& req, KeptBase& base, const RunProgress& progress) {
    LaunchSet sampled{};
    FlightsRequest f = statsFlights(req, sampled);
    f.keepOutcomes = true;  // the base's, whether or not the caller asked for them
    f.keepReach = true;
    f.cancelInFlight = true;
    Flights flown = flyLaunches(f, progress);
    if (!flown.cancelled) {
        base.layout = req.layout;
        cullNails(base.layout);
        base.launches = req.launches;
        base.tally = flown.tally;
        base.reach = std::move(flown.reach);
        base.launched = flown.launched;
        if (req.keepOutcomes) {
            base.outcomes = flown.outcomes;
        } else {
            base.outcomes = std::move(flown.outcomes);
            flown.outcomes.clear();
        }
    }
    return statsRunOf(f, flown);
}

std::vector<Place> changedPlaces(const NailTable& a, const NailTable& b) {
    const LayoutChange change = layoutChange(a, b);
    NailTable culled = a;
    cullNails(culled);
    std::vector<Place> places = change.added;
    for (int s = 0; s < kNailSlots; ++s) {
        if (hasSlot(change.removed, s)) places.push_back(Place{culled.slot[s].x, culled.slot[s].y});
    }
    return places;
}

std::vector<uint64_t> reachedLaunches(const std::vector<ReachCells>& reach, const std::vector<Place>& places) {
    std::vector<uint64_t> reached;
    for (uint64_t i = 0; i < reach.size(); ++i) {
        for (const Place& p : places) {
            if (mayReach(reach[i], p)) {
                reached.push_back(i);
                break;
            }
        }
    }
    return reached;
}

CompareRun compareWithBase(const KeptBase& base, const NailTable& b, int threads, const std::atomic<bool>* cancel,
                           bool keepOutcomes, const RunProgress& progress) {
    const LaunchSet& set = *base.launches;
    const std::vector<uint64_t> again = reachedLaunches(base.reach, changedPlaces(base.layout, b));
    FlightsRequest f{};
    f.launches = &set;
    f.layout = b;
    f.threads = threads;
    f.keepOutcomes = true;
    f.only = &again;
    f.cancel = cancel;
    f.cancelInFlight = true;
    Flights flown = flyLaunches(f, progress);

    CompareRun run = comparisonAfter(set, flown);
    if (run.cancelled) return run;
    run.flights = flown.flights;
    run.flownB = flown.flights;
    addOutcomesB(run, set, base.outcomes, base.tally.stuckBalls, again, flown);
    run.a = base.tally;
    if (keepOutcomes) {
        run.outcomesA = base.outcomes;
        run.outcomesB = base.outcomes;
        for (size_t k = 0; k < again.size(); ++k) run.outcomesB[again[k]] = flown.outcomes[k];
        run.launched = base.launched;
    }
    return run;
}

}  // namespace pel
