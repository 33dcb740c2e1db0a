// What the search's next steps would spend of its budget, and the growth of its balls that
// depends on it. The budget counts flights at their cost: a flight taken up from a kept state
// spends the part of a flight of the start's mean length that it steps, so that what a step
// spends is what it takes of the machine's time, whatever the board.
#include <algorithm>

#include "analysis/tune_search.h"

namespace pel {

namespace {

// The search balls grow by this factor when no move stands clear of their noise, up to a most.
constexpr uint64_t kGrowth = 2;

}  // namespace

uint64_t flightsOfFrames(const TuneState& st, uint64_t frames) {
    return frames * st.exactSet->size() / std::max<uint64_t>(1, st.startFrames);
}

bool growWaiting(TuneState& st) {
    const TuneRequest& req = *st.req;
    const uint64_t n = st.balls.at.size();
    const uint64_t grown = std::min(std::max(req.balls, req.mostBalls), n * kGrowth);
    if (grown <= n || st.pending.empty()) return false;
    // A sweep at more balls costs the last one's in proportion, and what it takes must still be
    // confirmed within the budget.
    const uint64_t sweep = (st.out.spent - st.sweepStarted) * (grown / n);
    if (st.out.spent + sweep + confirmationCost(st, st.layout, st.balls.records) > st.budget) return false;
    // The first balls of the larger draw are the same launches, their records over the layout
    // the search stands on already; the new ones are the confirmed layout's, and fly again where
    // the waiting moves reach them.
    std::vector<LaunchRecord> kept;
    kept.swap(st.balls.records);
    drawSearchBalls(st.ex, grown, req.seed, st.balls);
    std::copy(kept.begin(), kept.end(), st.balls.records.begin());
    flyBallsAgain(st, st.layout, differenceOf(st.confirmed, st.layout, st.nails), n, grown, st.balls.records);
    st.refused.clear();
    return true;
}

bool grow(TuneState& st, TuneStop& why) {
    const uint64_t n = st.balls.at.size();
    const uint64_t grown = std::min(std::max(st.req->balls, st.req->mostBalls), n * kGrowth);
    why = TuneStop::NoMove;
    if (grown <= n || groupsToTry(st).empty()) return false;
    drawSearchBalls(st.ex, grown, st.req->seed, st.balls);
    st.refused.clear();
    return true;
}

uint64_t confirmationCost(const TuneState& st, const NailTable& layout, const std::vector<LaunchRecord>& records) {
    const TuneMove whole = differenceOf(st.confirmed, layout, st.nails);
    const uint32_t mask = maskOf(whole);
    // How much longer (or shorter) the search balls the moves reach fly now than they did over
    // the confirmed layout: the launches of the confirmation are drawn alike.
    double now = 0.0, before = 0.0;
    for (size_t j = 0; j < st.balls.at.size(); ++j) {
        const LaunchRecord& was = st.ex.balls[st.balls.at[j]];
        if ((was.near & mask) == 0) continue;
        before += was.frames;
        now += records[j].frames;
    }
    const double longer = before > 0.0 ? now / before : 1.0;
    double frames = 0.0;
    for (uint32_t i : confirmationLaunches(st.ex, whole)) {
        const FlightState* state = st.ex.from[i];
        frames += std::max(
            0.0, longer * st.ex.balls[i].frames - (state != nullptr ? static_cast<double>(state->frames) : 0.0));
    }
    return flightsOfFrames(st, static_cast<uint64_t>(frames));
}

bool confirmationDue(const TuneState& st) {
    return !st.pending.empty() && st.out.spent + confirmationCost(st, st.layout, st.balls.records) >= st.budget;
}

}  // namespace pel
