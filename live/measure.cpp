// The live measurement is the stats experiment's flights, ball by ball, with the visits written
// to each ball's own entry: every entry has one writer, so the threads share nothing but the
// block counter, and the sums are integers, the same in any order.
#include "live/measure.h"

#include <algorithm>
#include <cmath>

#include "analysis/flights.h"
#include "core/system.h"

namespace pel {

namespace {

// A measurement in the background yields the cores to the game's frame whenever that wants one.
constexpr int kBackgroundNice = 10;

// The density of the paths, faintly: a log scale from no ball to the busiest pixel, in a cool
// blue that the white nails and the red guide lines stand out against.
void heatImage(const std::vector<uint64_t>& counts, std::vector<uint32_t>& pixels) {
    pixels.resize(static_cast<size_t>(kBoardWidth) * kBoardHeight);
    uint64_t top = 0;
    for (uint64_t c : counts) top = std::max(top, c);
    const double scale = top > 0 ? 1.0 / std::log1p(static_cast<double>(top)) : 0.0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const double v = std::log1p(static_cast<double>(counts[i])) * scale;
        const auto alpha = static_cast<uint32_t>(std::lround(v * 110.0));
        pixels[i] = alpha << 24 | 0x3070ffu;
    }
}

// Each of the run's threads gives way to the frame's once, before its first flight.
void lowerPriority() { lowerThreadPriority(kBackgroundNice); }

}  // namespace

bool sameTable(const NailTable& a, const NailTable& b) {
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& p = a.slot[i];
        const Nail& q = b.slot[i];
        if (p.active != q.active || p.x != q.x || p.y != q.y) return false;
    }
    return true;
}

bool measureTable(const LiveRequest& req, std::vector<LaunchRecord>& balls, LiveFigures& out) {
    const LaunchSet set = sampledLaunches(req.balls, kLiveSeed);
    FlightsRequest f{};
    f.launches = &set;
    f.layout = req.table;
    f.threads = req.threads;
    f.heat = req.heat;
    f.keepOutcomes = true;
    f.cancel = req.cancel;
    // Small blocks, and the flights themselves look at the flag: a cancel is seen at once.
    f.cancelInFlight = true;
    f.block = 8;
    f.done = req.done;
    if (req.background) f.threadStart = lowerPriority;
    Flights flown = flyLaunches(f);
    if (flown.cancelled) return false;

    balls = std::move(flown.outcomes);
    const StatsTotals& t = flown.tally.totals;
    out.valid = true;
    out.table = req.table;
    out.balls = req.balls;
    for (int p = 0; p < kPocketCount; ++p) {
        out.count[p] = t.visits[p];
        out.share[p] = share(t.visits[p], req.balls);
    }
    out.noPocket = t.noPocket;
    out.noPocketShare = share(t.noPocket, req.balls);
    out.paired = false;
    out.hasHeat = req.heat;
    if (req.heat) heatImage(flown.tally.heat, out.heat);
    return true;
}

void pairFigures(const std::vector<LaunchRecord>& before, const std::vector<LaunchRecord>& after, LiveFigures& out) {
    if (before.size() != after.size() || after.empty()) {
        out.paired = false;
        return;
    }
    PocketDifferences d{};
    for (size_t i = 0; i < after.size(); ++i) addPairedVisits(d, before[i].visits.data(), after[i].visits.data());
    for (int p = 0; p < kPocketCount; ++p) out.diff[p] = pairedDifference(d.pockets[p], after.size());
    out.noPocketDiff = pairedDifference(d.noPocket, after.size());
    out.paired = true;
}

}  // namespace pel
