// Every kept record of a launch goes to that launch's own entry, so a worker shares nothing with
// the others but the block counter; its sums are integers, the same in any order.
#include "analysis/flights_worker.h"

#include <algorithm>

#include "analysis/phases.h"

namespace pel {

// Each entry of the bounce log is compared with the removed centres once per flight, since checked
// carries over between calls. Once dirty, the answer stays true until start().
bool StateKeeper::look() {
    if (dirty) return true;
    // A full log counts as a possible difference, because a later bounce off a removed nail might
    // not show in it.
    if (watch->near != 0 || log->full) return dirty = true;
    for (; checked < log->count; ++checked) {
        for (const Place& p : removed) {
            if (log->x[checked] == p.x && log->y[checked] == p.y) return dirty = true;
        }
    }
    return false;
}

namespace {

void keepHook(void* context, const Game& game) {
    auto& k = *static_cast<StateKeeper*>(context);
    // The look must come before the save: it judges the frames already finished, so when one of
    // them turns the flight dirty, last still holds the state from the start of that frame.
    if (!k.look()) k.last = flightStateOf(game, k.frame);
    ++k.frame;
}

void notesHook(void* context, const Game& game) {
    auto& n = *static_cast<FrameNotes*>(context);
    if (n.keeper != nullptr) keepHook(n.keeper, game);
    // The box holds the frame just finished; before the first frame it is empty and adds nothing.
    if (n.reaching) n.endFrame();
}

}  // namespace

FlightsLegs flightsLegs(const FlightsRequest& req) {
    FlightsLegs legs{req, req.layout, {}, {}};
    cullNails(legs.culled);
    // A block of 0 would keep the loop below from ever advancing.
    const uint64_t block = std::max<uint64_t>(1, req.block);
    // Lays one variant's n launches after those already planned and cuts them into blocks that
    // never cross into the next variant. With variants of 5 and 3 launches and blocks of 4, first
    // is {0, 5} and the blocks are 0..4, 4..5 and 5..8, ends excluded.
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
    const FlightsRequest& req = legs.req;
    const size_t bins = static_cast<size_t>(std::max(0, req.phaseBins));
    FlightsWorker w{
        Flyer{}, newTally(req.heat), std::vector<StatsTotals>(bins, StatsTotals{}), {}, nullptr, nullptr, {}, {}, {},
        {}};
    const bool states = req.keepStatesFor != nullptr;
    const std::vector<Place>& watched = states ? req.keepStatesFor->added : req.watch;
    bool bounces = req.keepBounces || states;
    for (Keeper* k : req.keepers) bounces = bounces || k->needsBounces();
    // With states the watch is set even when no place was added, since look() reads it
    // unconditionally.
    w.sinks = sinksOn(w.flyer, bounces, !watched.empty() || states ? &watched : nullptr);
    if (states) {
        w.keeper = std::make_unique<StateKeeper>(StateKeeper{w.sinks.watch.get(), w.sinks.log.get(), {}});
        for (int s = 0; s < kNailSlots; ++s) {
            // The centres come from the request's own layout, where the removed nails still stand.
            if (hasSlot(req.keepStatesFor->removed, s))
                w.keeper->removed.push_back(Place{legs.culled.slot[s].x, legs.culled.slot[s].y});
        }
        w.flyer.frameHook = keepHook;
        w.flyer.frameContext = w.keeper.get();
    }
    // The notes run the state keeper's hook too, so that the flyer's one hook serves both.
    if (req.keepReach) {
        w.notes = std::make_unique<FrameNotes>(FrameNotes{w.keeper.get(), true, {}, kEmptyBox});
        w.flyer.step->observer.centres = &w.notes->centres;
        w.flyer.frameHook = notesHook;
        w.flyer.frameContext = w.notes.get();
    }
    if (req.cancelInFlight) w.flyer.cancel = req.cancel;
    for (Keeper* k : req.keepers) w.parts.push_back(k->part());
    return w;
}

uint64_t flyFlightsBlock(FlightsWorker& w, const FlightsLegs& legs, Flights& run, uint64_t first, uint64_t last) {
    const FlightsRequest& req = legs.req;
    const LaunchSet& set = *req.launches;
    if (!w.started && req.threadStart != nullptr) req.threadStart();
    w.started = true;
    const size_t v = legs.plan.variantAt(first);
    const Variant* variant = req.variants != nullptr ? &(*req.variants)[v] : nullptr;
    const NailTable& layout = variant != nullptr ? variant->layout : req.layout;
    const uint64_t start = legs.plan.first[v];
    for (uint64_t k = first; k < last; ++k) {
        // The launch index is the position itself unless a list maps it: for a variant starting at
        // position 5, position 6 takes its launches[1].
        uint64_t i = k;
        if (variant != nullptr) i = variant->launches[k - start];
        if (req.only != nullptr) i = (*req.only)[k];
        if (w.keeper) w.keeper->start();
        if (w.notes) w.notes->start();
        const FlightState* from = req.from != nullptr ? (*req.from)[k] : nullptr;
        const LaunchRecord b = flyInto(w.tally, w.flyer, layout, set, i, req.frameCap, from);
        // No hook runs after the last frame, so this look catches a difference that arose in it.
        if (w.keeper && w.keeper->look()) {
            w.statesAt.push_back(k);
            w.states.push_back(w.keeper->last);
        }
        const Launched& launched = w.flyer.launched;
        if (!w.phases.empty())
            addBall(w.phases[static_cast<size_t>(phaseBin(launched.x, req.phaseBins))], b, set.weight(i));
        if (req.keepOutcomes) run.outcomes[k] = b;
        if (req.keepBounces) run.bounced[k] = bouncedSlots(*w.sinks.log, legs.culled);
        if (req.keepLaunched) run.launched[k] = launched;
        if (req.keepReach) {
            // Adds the last frame's box, which no later hook would.
            w.notes->endFrame();
            run.reach[k] = w.notes->reach;
        }
        const Flight flight{k, v, k - start, i, set.weight(i), layout, b, w.flyer};
        bool more = true;
        // keep stands left of && so that every part sees this flight, even after another has asked
        // to stop.
        for (auto& part : w.parts) more = part->keep(flight) && more;
        if (!more) break;
    }
    if (req.done != nullptr) req.done->fetch_add(last - first);
    // The whole span is listed even when a keeper stopped it early.
    w.flown.push_back(BlockSpan{first, last});
    return last - first;
}

}  // namespace pel
