// Nail sensitivity. The full layout is flown once with each launch's bounces kept; each nail's
// variant then flies only the launches that bounced off that nail, and the per-launch
// differences are summed as integers, so the split cannot show.
#include "analysis/sensitivity.h"

#include <algorithm>
#include <array>

namespace pel {

namespace {

// Takes the largest sum by size, whatever its sign. The strict comparison keeps the lowest pocket
// on ties and leaves -1 when all sums are zero: sums of -5, 3 and 5 in pockets 0 to 2 give pocket
// 0.
int topPocket(const NailEffect& e) {
    int top = -1;
    uint64_t most = 0;
    for (int p = 0; p < kPocketCount; ++p) {
        int64_t s = e.diff.pockets[p].sum;
        uint64_t size = static_cast<uint64_t>(s < 0 ? -s : s);
        if (size > most) {
            most = size;
            top = p;
        }
    }
    return top;
}

// The sort key of the results. It reads e.pocket, so topPocket must have run first; a nail that
// moves no pocket counts as 0 and sorts last.
uint64_t effectSize(const NailEffect& e) {
    if (e.pocket < 0) return 0;
    int64_t s = e.diff.pockets[e.pocket].sum;
    return static_cast<uint64_t>(s < 0 ? -s : s);
}

// Each nail's variant: the layout without it, over the launches that bounced off it (every launch
// with everyBall). nails gets each nail's effect, its place and its touches filled in.
std::vector<Variant> nailVariants(const NailTable& layout, const LaunchSet& set, const std::vector<SlotBits>& bounced,
                                  bool everyBall, std::vector<NailEffect>& nails) {
    std::vector<Variant> variants;
    for (int s = 0; s < kNailSlots; ++s) {
        if (layout.slot[s].active != 1) continue;
        NailEffect e{};
        e.slot = s;
        e.x = layout.slot[s].x;
        e.y = layout.slot[s].y;
        Variant v{layout, {}};
        // The slot is switched off in place, so the other nails keep their slot numbers.
        setNail(v.layout, s, Nail{0, e.x, e.y});
        for (uint64_t i = 0; i < set.size(); ++i) {
            if (!hasSlot(bounced[i], s)) continue;
            // Touches count by weight, flights by launch: a launch of weight 3 adds 3 to touched
            // but one entry to the variant's list.
            e.touched += set.weight(i);
            if (!everyBall) v.launches.push_back(static_cast<uint32_t>(i));
        }
        if (everyBall) {
            v.launches.resize(set.size());
            for (uint64_t i = 0; i < set.size(); ++i) v.launches[i] = static_cast<uint32_t>(i);
        }
        // Both lists grow together, so variant k is the layout without nails[k]; the summing in
        // runSensitivity relies on that.
        nails.push_back(e);
        variants.push_back(std::move(v));
    }
    return variants;
}

}  // namespace

SensitivityRun runSensitivity(const SensitivityRequest& req, const SensitivityProgress& progress) {
    SensitivityRun run{};
    NailTable layout = req.layout;
    // Culled before anything flies, so that the base flights and the variants start from the same
    // nails.
    cullNails(layout);
    LaunchSet sampled{};
    // set may refer to sampled, which therefore has to live as long as the flights do.
    const LaunchSet& set = givenOrSampled(req.launches, req.balls, req.seed, sampled);
    run.exact = set.complete;

    // The full layout, with each launch's visits and the nails it bounced off.
    FlightsRequest full{};
    full.launches = &set;
    full.layout = layout;
    full.threads = req.threads;
    full.keepOutcomes = true;
    full.keepBounces = true;
    full.cancel = req.cancel;
    RunProgress firstProgress;
    if (progress) firstProgress = [&](uint64_t done, double s) { progress(0, done, set.size(), s); };
    Flights base = flyLaunches(full, firstProgress);
    run.base = base.tally.totals;
    run.threads = base.threads;
    run.seconds = base.seconds;
    run.flights = base.flights;
    // Variants are built from the bounces, and a partial record of those would leave out launches
    // that a nail does affect.
    if (base.cancelled) {
        run.cancelled = true;
        return run;
    }

    std::vector<Variant> variants = nailVariants(layout, set, base.bounced, req.everyBall, run.nails);
    // The bounces have served their purpose and are released; base.outcomes must stay, as the
    // second run is compared with it.
    base.bounced = {};
    uint64_t flights = 0;
    for (const Variant& v : variants) flights += v.launches.size();

    using Sums = std::vector<NailEffect>;
    SumsKeeper<Sums> effects;
    effects.make = [&] { return Sums(run.nails.size(), NailEffect{}); };
    // f.variant picks the nail and f.launch the same launch's visits in the full layout, so
    // run.nails must keep its order until the sums are merged.
    effects.add = [&](Sums& sums, const Flight& f) {
        NailEffect& sum = sums[f.variant];
        if (addPairedVisits(sum.diff, base.outcomes[f.launch].visits.data(), f.record.visits.data(), f.weight))
            sum.changed += f.weight;
        return true;
    };
    FlightsRequest each{};
    each.launches = &set;
    each.threads = req.threads;
    each.cancel = req.cancel;
    each.variants = &variants;
    each.keepers = {&effects};
    RunProgress secondProgress;
    if (progress) secondProgress = [&](uint64_t done, double s) { progress(1, done, flights, s); };
    const Flights second = flyLaunches(each, secondProgress);

    // The partial sums are integers, so the order in which they are added makes no difference.
    for (const Sums& sums : effects.sums) {
        for (size_t k = 0; k < sums.size(); ++k) {
            NailEffect& e = run.nails[k];
            addDifferences(e.diff, sums[k].diff);
            e.changed += sums[k].changed;
        }
    }
    // The pocket can be chosen only from the merged sums, and the sort below needs it.
    for (NailEffect& e : run.nails) e.pocket = topPocket(e);
    // Stable, so nails of equal effect stay in slot order and the listing is reproducible.
    std::stable_sort(run.nails.begin(), run.nails.end(),
                     [](const NailEffect& a, const NailEffect& b) { return effectSize(a) > effectSize(b); });
    run.flights = base.flights + flights;
    run.threads = std::max(run.threads, second.threads);
    run.seconds += second.seconds;
    run.cancelled = second.cancelled;
    return run;
}

Difference nailEffect(const NailEffect& nail, uint64_t balls, bool exact) {
    // With no pocket moved there is no sum to index, so the answer is a zero difference.
    if (nail.pocket < 0) return Difference{0.0, 0.0, 0.0, false};
    const PairedSum& s = nail.diff.pockets[nail.pocket];
    return exact ? exactDifference(s, balls) : pairedDifference(s, balls);
}

}  // namespace pel
