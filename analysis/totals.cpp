// Sums of counts only: the statistics are computed from them at the end, never accumulated in
// doubles, whose sums would depend on the order of the balls.
#include "analysis/totals.h"

#include <algorithm>

namespace pel {

void addBall(StatsTotals& t, const BallOutcome& b) {
    ++t.balls;
    bool visited = false;
    for (int i = 0; i < kPocketCount; ++i) {
        uint64_t v = static_cast<uint64_t>(b.visits[i]);
        t.visits[i] += v;
        t.visitSquares[i] += v * v;
        visited = visited || v > 0;
    }
    if (!visited) ++t.noPocket;
    if (b.stuck) ++t.stuck;
    t.frameSum += static_cast<uint64_t>(b.frames);
    t.frameMax = std::max(t.frameMax, b.frames);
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

double meanFrames(const StatsTotals& t) {
    return t.balls == 0 ? 0.0 : static_cast<double>(t.frameSum) / static_cast<double>(t.balls);
}

Tally newTally(bool heat) {
    Tally t{};
    if (heat) t.heat.assign(static_cast<size_t>(kBoardWidth) * kBoardHeight, 0);
    return t;
}

BallOutcome flyInto(Tally& tally, Flyer& flyer, const NailTable& layout, uint64_t seed, uint64_t index,
                    int64_t frameCap) {
    flyer.heat = tally.heat.empty() ? nullptr : tally.heat.data();
    BallOutcome b = flyBall(flyer, layout, seed, index, frameCap);
    flyer.heat = nullptr;
    addBall(tally.totals, b);
    if (b.stuck)
        tally.stuckBalls.push_back(StuckBall{index, b.launchX, b.launchY, b.launchVx, b.launchVy, b.endX, b.endY});
    return b;
}

void addTally(Tally& into, const Tally& from) {
    addTotals(into.totals, from.totals);
    into.stuckBalls.insert(into.stuckBalls.end(), from.stuckBalls.begin(), from.stuckBalls.end());
    if (from.heat.empty()) return;
    if (into.heat.empty()) into.heat.assign(from.heat.size(), 0);
    for (size_t i = 0; i < from.heat.size(); ++i) into.heat[i] += from.heat[i];
}

void sortStuckBalls(Tally& tally) {
    std::sort(tally.stuckBalls.begin(), tally.stuckBalls.end(),
              [](const StuckBall& a, const StuckBall& b) { return a.index < b.index; });
}

bool addPairedVisits(PocketDifferences& into, const int32_t* before, const int32_t* after) {
    bool differs = false;
    for (int p = 0; p < kPocketCount; ++p) {
        int64_t d = int64_t{after[p]} - before[p];
        addPaired(into.pockets[p], d);
        differs = differs || d != 0;
    }
    addPaired(into.noPocket, int64_t{visitedNone(after)} - int64_t{visitedNone(before)});
    return differs;
}

void addDifferences(PocketDifferences& into, const PocketDifferences& from) {
    for (int p = 0; p < kPocketCount; ++p) addPaired(into.pockets[p], from.pockets[p]);
    addPaired(into.noPocket, from.noPocket);
}

}  // namespace pel
