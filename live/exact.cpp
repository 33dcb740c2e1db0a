// The launches that may fly otherwise are found from the reach kept for each launch, not from
// states kept during the flights before: when those flew, the next edit was not known, and the
// states of every frame of millions of launches would not fit in memory. A launch found flies
// again from the shooter; the totals are then summed afresh over every launch's kept outcome,
// integers in the set's order, so they are those of flying everything.
#include "live/exact.h"

#include "analysis/kept_compare.h"
#include "analysis/statistics.h"
#include "analysis/totals.h"

namespace pel {

ExactRun measureExact(const ExactRequest& req, ExactBase& base, LiveFigures& out) {
    const LaunchSet& set = *req.launches;
    const bool incremental = base.valid && base.outcomes.size() == set.size();
    std::vector<uint64_t> again;
    if (incremental) again = reachedLaunches(base.reach, changedPlaces(base.layout, req.table));
    if (req.total != nullptr) req.total->store(incremental ? again.size() : set.size());

    FlightsRequest f{};
    f.launches = &set;
    f.layout = req.table;
    f.threads = req.threads;
    f.keepOutcomes = true;
    f.keepReach = true;
    if (incremental) f.only = &again;
    f.cancel = req.cancel;
    f.cancelInFlight = true;
    f.block = 64;
    f.done = req.done;
    f.threadStart = req.threadStart;
    Flights flown = flyLaunches(f);
    ExactRun run{!flown.cancelled, incremental, flown.flights, flown.seconds};
    if (flown.cancelled) return run;

    PocketDifferences d{};
    if (incremental) {
        for (size_t k = 0; k < again.size(); ++k) {
            const uint64_t i = again[k];
            addPairedVisits(d, base.outcomes[i].visits.data(), flown.outcomes[k].visits.data(), set.weight(i));
            base.outcomes[i] = flown.outcomes[k];
            base.reach[i] = flown.reach[k];
        }
    } else {
        base.outcomes = std::move(flown.outcomes);
        base.reach = std::move(flown.reach);
    }
    base.layout = req.table;
    base.valid = true;

    const StatsTotals all = totalsOf(set, base.outcomes);
    out.valid = true;
    out.table = req.table;
    out.exact = true;
    out.balls = set.draws;
    for (int p = 0; p < kPocketCount; ++p) {
        out.count[p] = all.visits[p];
        out.share[p] = share(all.visits[p], set.draws);
        out.diff[p] = exactDifference(d.pockets[p], set.draws);
    }
    out.noPocket = all.noPocket;
    out.noPocketShare = share(all.noPocket, set.draws);
    out.noPocketDiff = exactDifference(d.noPocket, set.draws);
    out.paired = incremental;
    return run;
}

}  // namespace pel
