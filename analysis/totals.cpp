// Sums of counts only: the statistics are computed from them at the end, never accumulated in
// doubles, whose sums would depend on the order of the balls.
#include "analysis/totals.h"

#include <algorithm>

namespace pel {

// Gives the same totals as adding the ball w times at weight 1: 3 visits at weight 2 add 6 to
// visits and 18 to visitSquares. Only frameMax ignores the weight, since repeating a ball cannot
// raise a maximum.
void addBall(StatsTotals& t, const LaunchRecord& b, uint64_t w) {
    t.balls += w;
    bool visited = false;
    for (int i = 0; i < kPocketCount; ++i) {
        uint64_t v = static_cast<uint64_t>(b.visits[static_cast<size_t>(i)]);
        t.visits[i] += w * v;
        t.visitSquares[i] += w * v * v;
        visited = visited || v > 0;
    }
    if (!visited) t.noPocket += w;
    if (b.stuck) t.stuck += w;
    t.frameSum += w * uint64_t{b.frames};
    t.frameMax = std::max(t.frameMax, int64_t{b.frames});
}

void addTotals(StatsTotals& into, const StatsTotals& from) {
    into.balls += from.balls;
    for (int i = 0; i < kPocketCount; ++i) {
        into.visits[i] += from.visits[i];
        into.visitSquares[i] += from.visitSquares[i];
    }
    into.noPocket += from.noPocket;
    into.stuck += from.stuck;
    into.frameSum += from.frameSum;
    into.frameMax = std::max(into.frameMax, from.frameMax);
}

StatsTotals totalsOf(const LaunchSet& set, const std::vector<LaunchRecord>& records) {
    StatsTotals t{};
    // Records and launches are paired by position alone, so records must be in the set's order and
    // no longer than the set.
    for (uint64_t i = 0; i < records.size(); ++i) addBall(t, records[i], set.weight(i));
    return t;
}

double meanFrames(const StatsTotals& t) {
    return t.balls == 0 ? 0.0 : static_cast<double>(t.frameSum) / static_cast<double>(t.balls);
}

Tally newTally(bool heat) {
    Tally t{};
    if (heat) t.heat.assign(static_cast<size_t>(kBoardWidth) * kBoardHeight, 0);
    return t;
}

// The end position is read from the flyer's game, so this must run before the flyer starts another
// flight.
void addOutcome(Tally& tally, const LaunchRecord& b, const Flyer& flyer, uint64_t index, uint64_t weight) {
    addBall(tally.totals, b, weight);
    if (b.stuck) {
        const Launched& l = flyer.launched;
        const Ball& end = flyer.game->ball;
        tally.stuckBalls.push_back(StuckBall{index, weight, l.x, flyer.launchY, l.vx, l.vy, end.x, end.y});
    }
}

void addTally(Tally& into, const Tally& from) {
    addTotals(into.totals, from.totals);
    into.stuckBalls.insert(into.stuckBalls.end(), from.stuckBalls.begin(), from.stuckBalls.end());
    if (from.heat.empty()) return;
    // An empty heat vector means not recorded: into takes its size from the first tally that has
    // counts. When both have counts, the sizes must match, as the loop runs over from's.
    if (into.heat.empty()) into.heat.assign(from.heat.size(), 0);
    for (size_t i = 0; i < from.heat.size(); ++i) into.heat[i] += from.heat[i];
}

// addTally appends in the order of merging, so sorting by launch index makes the list independent
// of how the flights were split, provided that no index occurs twice.
void sortStuckBalls(Tally& tally) {
    std::sort(tally.stuckBalls.begin(), tally.stuckBalls.end(),
              [](const StuckBall& a, const StuckBall& b) { return a.index < b.index; });
}

bool addPairedVisits(PocketDifferences& into, const int32_t* before, const int32_t* after, uint64_t weight) {
    bool differs = false;
    for (int p = 0; p < kPocketCount; ++p) {
        // Widened to 64 bits before subtracting, so the difference of two 32-bit counts cannot
        // overflow.
        int64_t d = int64_t{after[p]} - before[p];
        addPaired(into.pockets[p], d, weight);
        differs = differs || d != 0;
    }
    // Left out of differs, because this figure is worked out from the same visits and cannot
    // change while they all stay equal.
    addPaired(into.noPocket, int64_t{visitedNone(after)} - int64_t{visitedNone(before)}, weight);
    return differs;
}

// Adds sums that already carry their weights, so partial results can be merged in any order.
void addDifferences(PocketDifferences& into, const PocketDifferences& from) {
    for (int p = 0; p < kPocketCount; ++p) addPaired(into.pockets[p], from.pockets[p]);
    addPaired(into.noPocket, from.noPocket);
}

}  // namespace pel
