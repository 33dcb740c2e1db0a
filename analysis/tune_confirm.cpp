// Exact confirmations are integer sums over launches with their weights, like every figure of
// the search, so that the split over threads cannot show in them.
#include "analysis/tune_confirm.h"

#include <algorithm>

#include "analysis/totals.h"

namespace pel {

bool flyExact(const NailTable& layout, const LaunchSet& set, const MovableNails& nails, int threads,
              const std::atomic<bool>* cancel, ExactState& into, const RunProgress& progress, Ranks* ranks) {
    // Only the set's address is kept, and confirmMove reads weights through it later, so the set
    // must outlive this state.
    into.set = &set;
    into.counts = {};
    into.stuckDraws = 0;
    if (!flyKeepingStates(layout, set, nails, threads, cancel, into.balls, into.store, into.from, progress, ranks))
        return false;
    // The sums are taken only once every launch has flown, so after a false return the state must
    // not be used.
    const StatsTotals all = totalsOf(set, into.balls);
    std::copy(std::begin(all.visits), std::end(all.visits), into.counts.begin());
    into.stuckDraws = all.stuck;
    into.noPocketDraws = all.noPocket;
    return true;
}

std::vector<uint32_t> confirmationLaunches(const ExactState& ex, const TuneMove& move) {
    return launchesReached(ex.balls, move, 0, ex.balls.size());
}

Confirmation confirmMove(const ExactState& ex, const NailTable& layout, const MovableNails& nails, const TuneMove& move,
                         const PocketSigns& signs, uint64_t stuckAllowed, int threads, const std::atomic<bool>* cancel,
                         Ranks* ranks) {
    Confirmation c;
    c.again = confirmationLaunches(ex, move);
    // Draws stuck among launches the move cannot reach stay stuck. With 10 stuck in all and 4 of
    // them among the reached launches, 6 remain; an allowance of 8 then leaves the move 2.
    uint64_t stuckElsewhere = ex.stuckDraws;
    for (uint32_t i : c.again) stuckElsewhere -= ex.balls[i].stuck ? ex.set->weight(i) : 0;
    // What the move may leave stuck among its own launches.
    const uint64_t allowed = stuckAllowed >= stuckElsewhere ? stuckAllowed - stuckElsewhere : 0;
    std::vector<MoveChange> change;
    std::vector<std::vector<LaunchRecord>> kept;
    // Asking for the kept records is what makes measureMoves fly in parts and check the allowance
    // after each one.
    c.done = measureMoves(layout, nails, {move}, {c.again}, *ex.set, ex.balls, signs, kStuckFrames, threads, cancel,
                          change, &kept, allowed, &ex.from, ranks);
    if (!c.done) return c;
    c.kept = std::move(kept[0]);
    // The change may be negative, so the sum is done signed: 500 with a change of -20 gives 480.
    for (size_t p = 0; p < kPocketCount; ++p)
        c.counts[p] = static_cast<uint64_t>(static_cast<int64_t>(ex.counts[p]) + change[0].visits[p]);
    c.stuckDraws = stuckElsewhere + change[0].stuckDraws;
    c.frames = change[0].frames;
    c.noPocketDraws = ex.noPocketDraws;
    // After an early stop, launches not flown still have default records here, so overStuck must
    // be checked before these figures are used.
    for (size_t k = 0; k < c.again.size(); ++k) {
        const uint64_t w = ex.set->weight(c.again[k]);
        c.noPocketDraws += visitedNone(c.kept[k].visits) ? w : 0;
        c.noPocketDraws -= visitedNone(ex.balls[c.again[k]].visits) ? w : 0;
    }
    c.overStuck = change[0].overStuck;
    return c;
}

// Call this only for a finished confirmation that is not overStuck. The resume states stay as they
// are, since each precedes its flight's first approach to a movable nail; later calls must pass
// the moved layout.
void keepConfirmation(ExactState& ex, Confirmation&& c) {
    for (size_t k = 0; k < c.again.size(); ++k) ex.balls[c.again[k]] = c.kept[k];
    ex.counts = c.counts;
    ex.stuckDraws = c.stuckDraws;
    ex.noPocketDraws = c.noPocketDraws;
}

}  // namespace pel
