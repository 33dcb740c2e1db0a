// A stats run is one pass of the flights layer over the request's launches.
#include "analysis/stats.h"

namespace pel {

// The result may point at sampled instead of owning its launches, so sampled must outlive every
// use of it.
FlightsRequest statsFlights(const StatsRequest& req, LaunchSet& sampled) {
    FlightsRequest f{};
    f.launches = &givenOrSampled(req.launches, req.balls, req.seed, sampled);
    f.layout = req.layout;
    f.threads = req.threads;
    f.frameCap = req.frameCap;
    f.heat = req.heatmap;
    f.phaseBins = req.phaseBins;
    f.keepOutcomes = req.keepOutcomes;
    f.keepLaunched = req.keepOutcomes;
    f.cancel = req.cancel;
    f.ranks = req.ranks;
    return f;
}

// Moves the tally and the vectors out of flown, so the caller must not read them there afterwards.
// The launch set behind f must still exist, as exact is read from it.
StatsRun statsRunOf(const FlightsRequest& f, Flights& flown) {
    StatsRun run{};
    run.tally = std::move(flown.tally);
    run.phases = std::move(flown.phases);
    run.outcomes = std::move(flown.outcomes);
    run.launched = std::move(flown.launched);
    run.exact = f.launches->complete;
    run.flights = flown.flights;
    run.threads = flown.threads;
    run.seconds = flown.seconds;
    run.cancelled = flown.cancelled;
    return run;
}

StatsRun runStats(const StatsRequest& req, const RunProgress& progress) {
    // Declared here so that it lives through both the flights and the making of the record.
    LaunchSet sampled{};
    const FlightsRequest f = statsFlights(req, sampled);
    Flights flown = flyLaunches(f, progress);
    return statsRunOf(f, flown);
}

}  // namespace pel
