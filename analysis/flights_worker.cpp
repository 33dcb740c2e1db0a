// A worker writes nothing that another thread reads until the run is over: its totals, and its
// keepers' parts, are its own.
#include "analysis/flights_worker.h"

#include <algorithm>

namespace pel {

namespace {

void framesHook(void* context, const Game& game) {
    for (KeeperPart* p : *static_cast<std::vector<KeeperPart*>*>(context)) p->frame(game);
}

}  // namespace

FlightsLegs flightsLegs(const FlightsRequest& req) {
    FlightsLegs legs{req, req.layout, {}, {}, {}};
    cullNails(legs.culled);
    const uint64_t block = std::max<uint64_t>(1, req.block);
    auto addVariant = [&](uint64_t n) {
        legs.plan.first.push_back(legs.plan.count);
        for (uint64_t at = 0; at < n; at += block)
            legs.blocks.push_back(BlockSpan{legs.plan.count + at, legs.plan.count + std::min(n, at + block)});
        legs.plan.count += n;
    };
    if (req.variants != nullptr) {
        for (const Variant& v : *req.variants) addVariant(v.launches.size());
    } else {
        addVariant(req.only != nullptr ? req.only->size() : req.launches->size());
    }
    return legs;
}

FlightsWorker makeFlightsWorker(const FlightsLegs& legs) {
    FlightsWorker w;
    bool bounces = false;
    const std::vector<Place>* watch = nullptr;
    std::vector<bool> frames;
    for (const Keeper* k : legs.keepers) {
        const KeeperNeeds needs = k->needs();
        bounces = bounces || needs.bounces;
        if (needs.watch != nullptr) watch = needs.watch;
        frames.push_back(needs.frames);
    }
    w.sinks = sinksOn(w.flyer, bounces, watch);
    for (size_t k = 0; k < legs.keepers.size(); ++k) {
        w.parts.push_back(legs.keepers[k]->part(w.flyer));
        if (frames[k]) w.framed->push_back(w.parts.back().get());
    }
    if (!w.framed->empty()) {
        w.flyer.frameHook = framesHook;
        w.flyer.frameContext = w.framed.get();
    }
    if (legs.req.cancelInFlight) w.flyer.cancel = legs.req.cancel;
    return w;
}

uint64_t flyFlightsBlock(FlightsWorker& w, const FlightsLegs& legs, uint64_t first, uint64_t last) {
    const FlightsRequest& req = legs.req;
    const LaunchSet& set = *req.launches;
    if (!w.started && req.threadStart != nullptr) req.threadStart();
    w.started = true;
    const size_t v = legs.plan.variantAt(first);
    const Variant* variant = req.variants != nullptr ? &(*req.variants)[v] : nullptr;
    const NailTable& layout = variant != nullptr ? variant->layout : req.layout;
    const uint64_t start = legs.plan.first[v];
    for (uint64_t k = first; k < last; ++k) {
        uint64_t i = k;
        if (variant != nullptr) i = variant->launches[k - start];
        if (req.only != nullptr) i = (*req.only)[k];
        for (auto& part : w.parts) part->start();
        const FlightState* from = req.from != nullptr ? (*req.from)[k] : nullptr;
        const uint64_t weight = set.weight(i);
        const LaunchRecord b = flyLaunch(w.flyer, layout, set, i, req.frameCap, weight, from);
        addOutcome(w.tally, b, w.flyer, i, weight);
        const Flight flight{k, v, k - start, i, weight, layout, b, w.flyer};
        bool more = true;
        for (auto& part : w.parts) more = part->keep(flight) && more;
        if (!more) break;
    }
    if (req.done != nullptr) req.done->fetch_add(last - first);
    w.flown.push_back(BlockSpan{first, last});
    return last - first;
}

}  // namespace pel
