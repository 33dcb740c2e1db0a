// The paired comparison. A is flown in full, noting what the change to B could touch (the
// removed slots' bounces, the added places' nearness); B flies again only the launches that may
// fly otherwise, each taken up from its state at the start of the frame in which it first could
// (up to there it flies the same under both), and every other launch is taken over from A as it
// stands. B's heat is A's with the re-flown parts' heat under A taken out and theirs under B put
// in, so that it is B's heat to the last count.
#include "analysis/compare.h"

#include <algorithm>

namespace pel {

namespace {

RunProgress stage(const StageProgress& progress, int at, uint64_t total) {
    if (!progress) return {};
    return [&progress, at, total](uint64_t done, double s) { progress(at, done, total, s); };
}

}  // namespace

CompareRun comparisonAfter(const LaunchSet& set, const Flights& first) {
    CompareRun run{};
    run.exact = set.complete;
    run.threads = first.threads;
    run.seconds = first.seconds;
    run.cancelled = first.cancelled;
    return run;
}

void addOutcomesB(CompareRun& run, const LaunchSet& set, const std::vector<LaunchRecord>& a,
                  const std::vector<StuckBall>& aStuck, const std::vector<uint64_t>& again, const Flights& b) {
    // B's outcome of launch i: A's, unless it was flown again (a launch the same under both adds
    // nothing to the differences).
    run.b = newTally(false);
    for (uint64_t i = 0, k = 0; i < set.size(); ++i) {
        const uint64_t w = set.weight(i);
        const bool flown = k < again.size() && again[k] == i;
        const LaunchRecord& underB = flown ? b.outcomes[k++] : a[i];
        addBall(run.b.totals, underB, w);
        if (flown) addPairedVisits(run.diff, a[i].visits.data(), underB.visits.data(), w);
    }
    // B's stuck balls: A's among the launches not flown again, and those B's flights found.
    for (const StuckBall& s : aStuck) {
        if (!std::binary_search(again.begin(), again.end(), s.index)) run.b.stuckBalls.push_back(s);
    }
    run.b.stuckBalls.insert(run.b.stuckBalls.end(), b.tally.stuckBalls.begin(), b.tally.stuckBalls.end());
    sortStuckBalls(run.b);
}

namespace {

// A's flights: every launch with its outcome kept (and its launch, for the outcomes asked for),
// and, where B flies only what the change can reach, the states from which B takes them up.
FlightsRequest flightsOfA(const CompareRequest& req, const LaunchSet& set, const LayoutChange* change) {
    FlightsRequest fa{};
    fa.launches = &set;
    fa.layout = req.a;
    fa.threads = req.threads;
    fa.heat = req.heatmap;
    fa.keepOutcomes = true;
    fa.keepLaunched = req.keepOutcomes;
    fa.keepStatesFor = change;
    fa.cancel = req.cancel;
    fa.ranks = req.ranks;
    return fa;
}

// The launches that B flies again: those A found may fly otherwise, or every launch.
std::vector<uint64_t> launchesAgain(Flights& a, uint64_t launches, bool incremental) {
    if (incremental) return std::move(a.statesAt);
    std::vector<uint64_t> again(launches);
    for (uint64_t i = 0; i < launches; ++i) again[i] = i;
    return again;
}

// B's heat: A's, with the heat of the launches flown again taken out as they flew under A and
// put in as they flew under B (fb: B's request). False when cancelled.
bool addHeatB(CompareRun& run, const NailTable& layoutA, const Flights& a, const FlightsRequest& fb, const Flights& b,
              bool incremental) {
    run.b.heat = a.tally.heat;
    if (incremental && !fb.only->empty()) {
        FlightsRequest before = fb;
        before.layout = layoutA;
        before.keepOutcomes = false;
        Flights under = flyLaunches(before);
        if (under.cancelled) return false;
        run.seconds += under.seconds;
        run.flights += under.flights;
        for (size_t p = 0; p < run.b.heat.size(); ++p) run.b.heat[p] -= under.tally.heat[p];
    }
    if (!incremental) run.b.heat.assign(run.b.heat.size(), 0);
    for (size_t p = 0; p < run.b.heat.size(); ++p) run.b.heat[p] += b.tally.heat[p];
    return true;
}

// A comparison cut short: no figures.
CompareRun stoppedRun(const LaunchSet& set, int threads) {
    CompareRun stopped{};
    stopped.exact = set.complete;
    stopped.threads = threads;
    stopped.cancelled = true;
    return stopped;
}

}  // namespace

CompareRun runCompare(const CompareRequest& req, const StageProgress& progress) {
    LaunchSet sampled{};
    const LaunchSet& set = givenOrSampled(req.launches, req.balls, req.seed, sampled);
    const LayoutChange change = layoutChange(req.a, req.b);
    const bool incremental = !req.everyLaunch && change.added.size() <= static_cast<size_t>(kMaxWatch);

    const FlightsRequest fa = flightsOfA(req, set, incremental ? &change : nullptr);
    Flights a = flyLaunches(fa, stage(progress, 0, set.size()));
    CompareRun run = comparisonAfter(set, a);
    if (run.cancelled) return run;
    const std::vector<uint64_t> again = launchesAgain(a, set.size(), incremental);
    const std::vector<const FlightState*> from = std::move(a.states);

    FlightsRequest fb = fa;
    fb.layout = req.b;
    fb.keepLaunched = false;
    fb.keepStatesFor = nullptr;
    fb.only = &again;
    if (incremental) fb.from = &from;
    Flights b = flyLaunches(fb, stage(progress, 1, again.size()));
    run.threads = std::max(run.threads, b.threads);
    run.seconds += b.seconds;
    if (b.cancelled) {
        run.cancelled = true;
        return run;
    }
    run.flights = a.flights + b.flights;
    run.flownB = b.flights;

    addOutcomesB(run, set, a.outcomes, a.tally.stuckBalls, again, b);
    if (req.heatmap && !addHeatB(run, req.a, a, fb, b, incremental)) return stoppedRun(set, run.threads);
    run.a = std::move(a.tally);
    if (req.keepOutcomes) {
        run.outcomesB = a.outcomes;
        for (size_t k = 0; k < again.size(); ++k) run.outcomesB[again[k]] = b.outcomes[k];
        run.outcomesA = std::move(a.outcomes);
        run.launched = std::move(a.launched);
    }
    return run;
}

}  // namespace pel
