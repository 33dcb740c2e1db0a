// The launches that may fly otherwise are found from the reach kept for each launch, not from
// states kept during the flights before: when those flew, the next edit was not known, and the
// states of every frame of millions of launches would not fit in memory. A launch found flies
// again from the shooter; the totals are then summed afresh over every launch's kept outcome,
// integers in the set's order, so they are those of flying everything.
#include "live/exact.h"

#include "analysis/statistics.h"
#include "analysis/totals.h"

namespace pel {

namespace {

// Where the change from a to b may act: the places of a's nails that b takes away or moves,
// and the places where b puts a nail that a's slot did not hold.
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

std::vector<uint64_t> reachedLaunches(const ExactBase& base, const std::vector<Place>& places) {
    std::vector<uint64_t> reached;
    for (uint64_t i = 0; i < base.reach.size(); ++i) {
        for (const Place& p : places) {
            if (mayReach(base.reach[i], p)) {
                reached.push_back(i);
                break;
            }
        }
    }
    return reached;
}

}  // namespace

ExactRun measureExact(const ExactRequest& req, ExactBase& base, LiveFigures& out) {
    const LaunchSet& set = *req.launches;
    const bool incremental = base.valid && base.outcomes.size() == set.size();
    std::vector<uint64_t> again;
    if (incremental) again = reachedLaunches(base, changedPlaces(base.layout, req.table));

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
