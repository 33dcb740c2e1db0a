// Screening first and measuring the finalists on the other balls keeps the search from fitting
// the chance of its own balls: the winner of a screen is the likeliest to have gained by luck.
#include "analysis/tune_round.h"

#include <algorithm>

#include "analysis/check.h"
#include "analysis/statistics.h"
#include "analysis/tune_moves.h"

namespace pel {

namespace {

// Candidates measured on the rest of the balls after screening.
constexpr size_t kFinalists = 6;

struct Candidate {
    TuneMove move;
    MoveChange screen, rest;
};

// Where the launches (of the round's balls) first come near one of the group's nails, for the
// group's moves to take their flights up from: one flight each, against one for each move of
// the group from the shooter or from where the flight first came near any movable nail.
struct GroupStates {
    std::vector<FlightState> store;
    ResumeStates from;
};

bool groupStates(const RoundRequest& r, const std::vector<int>& group, const std::vector<uint32_t>& launches,
                 GroupStates& into, Round& round) {
    std::vector<Place> places;
    places.reserve(group.size());
    for (int k : group) places.push_back(r.nails->watch[static_cast<size_t>(k)]);
    round.flights += launches.size();
    return statesNear(*r.layout, *r.set, launches, places, kCheckFrames, r.threads, r.cancel, r.from, into.store,
                      into.from, &round.frames, r.ranks);
}

}  // namespace

std::vector<int32_t> moveKey(const TuneMove& m) {
    std::vector<int32_t> k;
    for (size_t j = 0; j < m.nails.size(); ++j) {
        k.push_back(m.nails[j]);
        k.push_back(m.to[j][0]);
        k.push_back(m.to[j][1]);
    }
    return k;
}

namespace {

// Each group's moves flown over its screening balls that the group can reach; false when
// cancelled.
bool screen(const RoundRequest& r, uint64_t screenBalls, const PocketSigns& signs, std::vector<Candidate>& cands,
            Round& out) {
    const std::vector<LaunchRecord>& balls = *r.balls;
    for (const std::vector<int>& group : r.groups) {
        std::vector<TuneMove> moves = group.size() == 1
                                          ? singleMoves(*r.start, *r.layout, *r.nails, group[0], r.radius)
                                          : pairMoves(*r.start, *r.layout, *r.nails, {group[0], group[1]}, r.radius);
        std::erase_if(moves, [&](const TuneMove& m) { return r.refused->count(moveKey(m)) != 0; });
        if (moves.empty()) continue;
        std::vector<uint32_t> reached = launchesReached(balls, moves[0], 0, screenBalls);
        GroupStates near;
        if (!groupStates(r, group, reached, near, out)) return false;
        std::vector<std::vector<uint32_t>> lists(moves.size(), reached);
        std::vector<MoveChange> changes;
        if (!measureMoves(*r.layout, *r.nails, moves, std::move(lists), *r.set, balls, signs, kCheckFrames, r.threads,
                          r.cancel, changes, nullptr, UINT64_MAX, &near.from, r.ranks))
            return false;
        for (size_t m = 0; m < moves.size(); ++m) {
            out.flights += changes[m].flights;
            out.frames += changes[m].frames;
            cands.push_back(Candidate{moves[m], changes[m], {}});
        }
    }
    return true;
}

// The finalists (ranked: gain on the screening balls and candidate) flown over the rest of the
// balls; those of one group share the states where their balls first come near it. false when
// cancelled.
bool measureFinalists(const RoundRequest& r, uint64_t screenBalls, const PocketSigns& signs,
                      const std::vector<std::pair<double, size_t>>& ranked, std::vector<Candidate>& cands, Round& out) {
    const std::vector<LaunchRecord>& balls = *r.balls;
    std::vector<std::vector<size_t>> byGroup;
    for (size_t f = 0; f < ranked.size(); ++f) {
        const std::vector<int>& nails = cands[ranked[f].second].move.nails;
        auto same = std::find_if(byGroup.begin(), byGroup.end(), [&](const std::vector<size_t>& g) {
            return cands[ranked[g[0]].second].move.nails == nails;
        });
        if (same == byGroup.end())
            byGroup.push_back({f});
        else
            same->push_back(f);
    }
    for (const std::vector<size_t>& finalists : byGroup) {
        const TuneMove& first = cands[ranked[finalists[0]].second].move;
        const std::vector<uint32_t> reached = launchesReached(balls, first, screenBalls, r.n);
        GroupStates near;
        if (finalists.size() > 1 && !groupStates(r, first.nails, reached, near, out)) return false;
        std::vector<TuneMove> finalMoves;
        finalMoves.reserve(finalists.size());
        for (size_t f : finalists) finalMoves.push_back(cands[ranked[f].second].move);
        std::vector<MoveChange> finalChanges;
        if (!measureMoves(*r.layout, *r.nails, finalMoves,
                          std::vector<std::vector<uint32_t>>(finalists.size(), reached), *r.set, balls, signs,
                          kCheckFrames, r.threads, r.cancel, finalChanges, nullptr, UINT64_MAX,
                          finalists.size() > 1 ? &near.from : r.from, r.ranks))
            return false;
        for (size_t j = 0; j < finalists.size(); ++j) {
            cands[ranked[finalists[j]].second].rest = finalChanges[j];
            out.flights += finalChanges[j].flights;
            out.frames += finalChanges[j].frames;
        }
    }
    return true;
}

}  // namespace

Round runRound(const RoundRequest& r) {
    Round out;
    const uint64_t n = r.n;
    // The screen only picks the finalists, and it flies every move of every nail of the round:
    // an eighth of the balls leaves most of them to the finalists' test, and a round cheap
    // enough that the budget reaches the moves found late (a quarter found fewer).
    const uint64_t screenBalls = std::max<uint64_t>(1, n / 8);
    const uint64_t restBalls = n - std::min(n, screenBalls);
    const PocketSigns signs = slopes(r.target, r.shares);
    const double current = objectiveOf(r.target, r.shares);

    std::vector<Candidate> cands;
    if (!screen(r, screenBalls, signs, cands, out)) return out;

    // The finalists: the best gains on the screening balls.
    std::vector<std::pair<double, size_t>> ranked;
    for (size_t c = 0; c < cands.size(); ++c) {
        double gain = current - objectiveOf(r.target, withChange(r.shares, cands[c].screen.visits, screenBalls));
        if (gain > 0.0 && !cands[c].screen.stalls) ranked.emplace_back(gain, c);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (ranked.size() > kFinalists) ranked.resize(kFinalists);
    if (!measureFinalists(r, screenBalls, signs, ranked, cands, out)) return out;

    // Those whose gain on the balls they were not chosen on stands clear of the paired noise.
    std::vector<std::pair<double, RoundMove>> clear;
    for (const auto& [screenGain, c] : ranked) {
        const Candidate& cand = cands[c];
        if (restBalls < 2 || cand.rest.stalls) continue;
        double restGain = current - objectiveOf(r.target, withChange(r.shares, cand.rest.visits, restBalls));
        double error = 100.0 * standardError(cand.rest.signed_, restBalls);
        if (error <= 0.0 || restGain < r.significance * error) continue;
        VisitChange total{};
        for (size_t p = 0; p < kPocketCount; ++p) total[p] = cand.screen.visits[p] + cand.rest.visits[p];
        double gain = current - objectiveOf(r.target, withChange(r.shares, total, n));
        if (gain > 0.0) clear.emplace_back(gain, RoundMove{cand.move, total});
    }
    std::stable_sort(clear.begin(), clear.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [gain, m] : clear) out.clear.push_back(std::move(m));
    out.done = true;
    return out;
}

}  // namespace pel
