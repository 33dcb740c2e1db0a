// The tune search: greedy descent over nail moves. Each layout's shares are known exactly (the
// complete launch set flown once over the start and, for every accepted move, again only where
// the move can reach); a candidate's change is measured on the search balls (paired, flying
// only the balls the moved nails can reach), screened on a quarter of them and measured on the
// rest, so that the search does not fit the chance of its own balls. A move whose gain there
// stands clear of the noise is confirmed on the complete set and kept only if its exact gain is
// positive. When no single nail's move helps, pairs of nails near each other are tried; when
// those fail too, the search balls grow (the same balls and more), until the budget is spent.
// Every sum is an integer sum over launches, so the split over threads cannot show in any
// result.
#include "analysis/tune.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "analysis/check.h"
#include "analysis/ranks.h"
#include "analysis/sensitivity.h"
#include "analysis/tune_moves.h"

namespace pel {

namespace {

// Nails tried in a round, and pairs: those that matter most first, then the next ones when
// none of these has a move worth taking.
constexpr size_t kNailsPerRound = 6;
constexpr size_t kPairsPerRound = 4;
constexpr size_t kNailsConsidered = 24;
constexpr size_t kPairsConsidered = 32;
// Candidates measured on the rest of the balls after screening.
constexpr size_t kFinalists = 6;
// The search balls grow by this factor when no move stands clear of their noise, up to a most.
constexpr uint64_t kGrowth = 2;

using Shares = std::array<double, kPocketCount>;  // percent

double distanceOf(const TuneTarget& t, const Shares& s) {
    if (!t.shares) return s[static_cast<size_t>(t.pocket)];
    double d = 0.0;
    for (size_t p = 0; p < kPocketCount; ++p) d += std::fabs(s[p] - t.share[p]);
    return d;
}

// Lower is better: the distance, or minus the share when the share is to grow.
double objectiveOf(const TuneTarget& t, const Shares& s) {
    double d = distanceOf(t, s);
    return !t.shares && t.maximise ? -d : d;
}

Shares sharesOf(const VisitCounts& counts, uint64_t draws) {
    Shares s{};
    for (size_t p = 0; p < kPocketCount; ++p) s[p] = 100.0 * share(counts[p], draws);
    return s;
}

// The shares once a change of the visits over n search balls is added.
Shares plus(const Shares& s, const VisitChange& change, uint64_t n) {
    Shares out = s;
    for (size_t p = 0; p < kPocketCount; ++p) out[p] += 100.0 * static_cast<double>(change[p]) / static_cast<double>(n);
    return out;
}

// The signs of the objective's slope in each pocket's share at s.
PocketSigns slopes(const TuneTarget& t, const Shares& s) {
    PocketSigns g{};
    if (!t.shares) {
        g[static_cast<size_t>(t.pocket)] = t.maximise ? -1 : 1;
        return g;
    }
    for (size_t p = 0; p < kPocketCount; ++p) g[p] = s[p] > t.share[p] ? 1 : (s[p] < t.share[p] ? -1 : 0);
    return g;
}

uint64_t stuckBalls(const NailTable& layout, uint64_t seed, int threads, uint64_t& flights) {
    CheckRequest req{layout, kCheckBalls, seed, threads, kCheckFrames, nullptr};
    CheckReport r = runCheck(req);
    flights += r.balls;
    uint64_t n = 0;
    for (const Finding& f : r.findings) {
        if (f.kind == "stuck") n += f.balls.size();
    }
    return n;
}

std::vector<int32_t> keyOf(const TuneMove& m) {
    std::vector<int32_t> k;
    for (size_t j = 0; j < m.nails.size(); ++j) {
        k.push_back(m.nails[j]);
        k.push_back(m.to[j][0]);
        k.push_back(m.to[j][1]);
    }
    return k;
}

// The complete set's records over the layout so far, and what they add up to.
struct ExactState {
    std::vector<SearchBall> balls;
    VisitCounts counts{};
    uint64_t stuckDraws = 0;
};

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

const char* tuneStopName(TuneStop s) {
    switch (s) {
        case TuneStop::TargetMet: return "target_met";
        case TuneStop::NoMove: return "no_move";
        case TuneStop::Budget: return "budget";
        case TuneStop::Time: return "time";
        case TuneStop::Cancelled: return "cancelled";
    }
    return "";
}

double tuneDistance(const TuneTarget& t, const uint64_t* visits, uint64_t balls) {
    Shares s{};
    for (size_t p = 0; p < kPocketCount; ++p) s[p] = 100.0 * share(visits[p], balls);
    return distanceOf(t, s);
}

uint64_t checkSeed(uint64_t searchSeed) { return searchSeed ^ 0x9E3779B97F4A7C15u; }

bool movesAllowed(const NailTable& start, const NailTable& moved, int radius) {
    for (int s = 0; s < kNailSlots; ++s) {
        const Nail& a = start.slot[s];
        const Nail& b = moved.slot[s];
        if (a.active != b.active) return false;
        if (a.active != 1 && (a.x != b.x || a.y != b.y)) return false;
    }
    for (int s = 0; s < kNailSlots; ++s) {
        if (moved.slot[s].active != 1) continue;
        if (!placeAllowed(start, moved, s, moved.slot[s].x, moved.slot[s].y, radius)) return false;
    }
    return true;
}

TuneSearch searchTune(const TuneRequest& req, const TuneProgress& progress) {
    const auto started = std::chrono::steady_clock::now();
    TuneSearch out{};
    NailTable start = req.layout;
    cullNails(start);
    NailTable layout = start;
    const LaunchSet& exactSet = req.exact != nullptr ? *req.exact : completeLaunches();
    const uint64_t most = std::max(req.balls, req.mostBalls);
    uint64_t n = req.balls;
    // The clock and Ctrl+C are each rank's own: rank 0 decides for all, so that every rank takes
    // the same way through the search.
    auto cancelled = [&] { return rankZeroSays(req.cancel != nullptr && req.cancel->load()); };
    // Whether the search must end before its next round, and why.
    auto spent = [&](TuneStop& why) {
        if (cancelled())
            why = TuneStop::Cancelled;
        else if (out.flights >= req.budget)
            why = TuneStop::Budget;
        else if (rankZeroSays(req.seconds > 0.0 && secondsSince(started) >= req.seconds))
            why = TuneStop::Time;
        else
            return false;
        return true;
    };

    // The nails by how far taking each away moves the shares of the start on the screening
    // balls, largest first: moving those is what changes the shares most.
    std::vector<int> ranking;
    SensitivityRun effects = runSensitivity(
        SensitivityRequest{start, std::max<uint64_t>(1, n / 4), req.seed, req.threads, false, req.cancel});
    out.flights += effects.flights;
    for (const NailEffect& e : effects.nails) {
        if (e.changed > 0 && ranking.size() < kNailsConsidered) ranking.push_back(e.slot);
    }
    const MovableNails nails = movableNails(start, ranking, req.radius);
    std::vector<std::array<int, 2>> pairs = nearbyPairs(start, nails);
    if (pairs.size() > kPairsConsidered) pairs.resize(kPairsConsidered);

    LaunchSet set = sampledLaunches(n, req.seed);
    std::vector<SearchBall> balls(n);
    flySearchBalls(layout, set, nails, nullptr, req.threads, nullptr, balls);
    out.flights += n;

    const auto exactStarted = std::chrono::steady_clock::now();
    ExactState ex;
    ex.balls.resize(exactSet.size());
    flySearchBalls(layout, exactSet, nails, nullptr, req.threads, nullptr, ex.balls);
    for (uint64_t i = 0; i < exactSet.size(); ++i) {
        const uint64_t w = exactSet.weight(i);
        for (size_t p = 0; p < kPocketCount; ++p) ex.counts[p] += w * static_cast<uint64_t>(ex.balls[i].visits[p]);
        if (ex.balls[i].stuck) ex.stuckDraws += w;
    }
    out.flights += exactSet.size();
    out.confirmFlights += exactSet.size();
    out.confirmSeconds += secondsSince(exactStarted);
    const uint64_t exactStuckStart = ex.stuckDraws;
    Shares shares = sharesOf(ex.counts, exactSet.draws);
    double current = objectiveOf(req.target, shares);
    out.startDistance = distanceOf(req.target, shares);
    const uint64_t stuckStart = stuckBalls(layout, req.seed, req.threads, out.flights);

    std::vector<bool> moved(kNailSlots, false);
    int movedCount = 0;
    bool pairsNow = false;                   // trying pairs: no single nail's move was worth taking
    size_t tried = 0;                        // nails (or pairs), in their order, tried since the last accepted move
    std::set<std::vector<int32_t>> refused;  // refused by their exact gain at these balls

    struct Candidate {
        TuneMove move;
        MoveChange screen, rest;
    };
    auto mayMove = [&](const std::vector<int>& group) {
        if (req.maxMoves < 0) return true;
        int fresh = 0;
        for (int k : group) fresh += moved[static_cast<size_t>(nails.slots[static_cast<size_t>(k)])] ? 0 : 1;
        return movedCount + fresh <= req.maxMoves;
    };
    for (;;) {
        if (spent(out.stop)) break;
        if (req.target.shares && distanceOf(req.target, shares) <= kTargetMet) {
            out.stop = TuneStop::TargetMet;
            break;
        }
        // The groups that may still move, in their order: single nails, or pairs.
        std::vector<std::vector<int>> order;
        if (!pairsNow) {
            for (size_t k = 0; k < nails.slots.size(); ++k) {
                if (mayMove({static_cast<int>(k)})) order.push_back({static_cast<int>(k)});
            }
        } else {
            for (const auto& pr : pairs) {
                if (mayMove({pr[0], pr[1]})) order.push_back({pr[0], pr[1]});
            }
        }
        if (tried >= order.size()) {
            tried = 0;
            if (!pairsNow && !pairs.empty()) {
                pairsNow = true;
                continue;
            }
            pairsNow = false;
            // Nothing stood clear of the noise of these balls: more of them, the same ones first.
            const uint64_t grown = std::min(most, n * kGrowth);
            if (grown <= n || order.empty()) {
                out.stop = TuneStop::NoMove;
                break;
            }
            set = sampledLaunches(grown, req.seed);
            balls.resize(grown);
            std::vector<uint64_t> fresh;
            for (uint64_t i = n; i < grown; ++i) fresh.push_back(i);
            flySearchBalls(layout, set, nails, &fresh, req.threads, nullptr, balls);
            out.flights += grown - n;
            n = grown;
            refused.clear();
            continue;
        }
        const uint64_t screenBalls = std::max<uint64_t>(1, n / 4);
        const uint64_t restBalls = n - std::min(n, screenBalls);
        const size_t last = std::min(order.size(), tried + (pairsNow ? kPairsPerRound : kNailsPerRound));
        const PocketSigns signs = slopes(req.target, shares);

        // Each group's moves fly its screening balls that the group can reach.
        std::vector<Candidate> cands;
        bool stopped = false;
        for (size_t g = tried; g < last && !stopped; ++g) {
            const std::vector<int>& group = order[g];
            std::vector<TuneMove> moves = group.size() == 1
                                              ? singleMoves(start, layout, nails, group[0], req.radius)
                                              : pairMoves(start, layout, nails, {group[0], group[1]}, req.radius);
            std::erase_if(moves, [&](const TuneMove& m) { return refused.count(keyOf(m)) != 0; });
            if (moves.empty()) continue;
            std::vector<uint32_t> reached = launchesReached(balls, moves[0], 0, screenBalls);
            std::vector<std::vector<uint32_t>> lists(moves.size(), reached);
            std::vector<MoveChange> changes;
            stopped = !measureMoves(layout, nails, moves, std::move(lists), set, balls, signs, kCheckFrames,
                                    req.threads, req.cancel, changes);
            for (size_t m = 0; m < moves.size(); ++m) {
                out.flights += changes[m].flights;
                cands.push_back(Candidate{moves[m], changes[m], {}});
            }
        }
        if (stopped) continue;

        // The finalists: the best gains on the screening balls.
        std::vector<std::pair<double, size_t>> ranked;
        for (size_t c = 0; c < cands.size(); ++c) {
            double gain = current - objectiveOf(req.target, plus(shares, cands[c].screen.visits, screenBalls));
            if (gain > 0.0 && !cands[c].screen.stalls) ranked.emplace_back(gain, c);
        }
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (ranked.size() > kFinalists) ranked.resize(kFinalists);
        std::vector<TuneMove> finalMoves;
        std::vector<std::vector<uint32_t>> finalLists;
        for (const auto& [gain, c] : ranked) {
            finalMoves.push_back(cands[c].move);
            finalLists.push_back(launchesReached(balls, cands[c].move, screenBalls, n));
        }
        std::vector<MoveChange> finalChanges;
        if (!measureMoves(layout, nails, finalMoves, std::move(finalLists), set, balls, signs, kCheckFrames,
                          req.threads, req.cancel, finalChanges))
            continue;
        for (size_t f = 0; f < ranked.size(); ++f) {
            cands[ranked[f].second].rest = finalChanges[f];
            out.flights += finalChanges[f].flights;
        }

        // Those whose gain on the balls they were not chosen on stands clear of the paired noise,
        // best gain over all the search balls first.
        std::vector<std::pair<double, size_t>> significant;
        for (const auto& [screenGain, c] : ranked) {
            const Candidate& cand = cands[c];
            if (restBalls < 2 || cand.rest.stalls) continue;
            double restGain = current - objectiveOf(req.target, plus(shares, cand.rest.visits, restBalls));
            double error = 100.0 * standardError(cand.rest.signed_, restBalls);
            if (error <= 0.0 || restGain < req.significance * error) continue;
            VisitChange total{};
            for (size_t p = 0; p < kPocketCount; ++p) total[p] = cand.screen.visits[p] + cand.rest.visits[p];
            double gain = current - objectiveOf(req.target, plus(shares, total, n));
            if (gain > 0.0) significant.emplace_back(gain, c);
        }
        std::stable_sort(significant.begin(), significant.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });

        bool accepted = false;
        for (const auto& [gain, c] : significant) {
            if (cancelled()) break;
            const Candidate& cand = cands[c];
            NailTable next = movedLayout(layout, nails, cand.move);
            if (stuckBalls(next, req.seed, req.threads, out.flights) > stuckStart) {
                ++out.rejectedStuck;
                continue;
            }
            // Confirmed on the complete set: only the launches the moved nails can reach fly
            // again, the rest keep their records (they cannot change).
            const auto confirmStarted = std::chrono::steady_clock::now();
            std::vector<uint32_t> again = launchesReached(ex.balls, cand.move, 0, exactSet.size());
            // The stuck draws the move may leave among these launches and still be kept: a
            // stuck flight runs to the cap, a hundred times a usual one, so the confirmation
            // stops as soon as the move is sure to be refused for them.
            uint64_t stuckElsewhere = ex.stuckDraws;
            for (uint32_t i : again) stuckElsewhere -= ex.balls[i].stuck ? exactSet.weight(i) : 0;
            const uint64_t stuckAllowed = exactStuckStart - stuckElsewhere;
            std::vector<MoveChange> exact;
            std::vector<std::vector<SearchBall>> kept;
            const bool done = measureMoves(layout, nails, {cand.move}, {again}, exactSet, ex.balls, signs, kStuckFrames,
                                           req.threads, req.cancel, exact, &kept, stuckAllowed);
            out.confirmSeconds += secondsSince(confirmStarted);
            if (!done) break;
            // Every launch of the list counts, flown or cut short, so that the budget does not
            // depend on how the threads shared them.
            out.flights += again.size();
            out.confirmFlights += again.size();
            VisitCounts counts = ex.counts;
            for (size_t p = 0; p < kPocketCount; ++p)
                counts[p] = static_cast<uint64_t>(static_cast<int64_t>(counts[p]) + exact[0].visits[p]);
            const uint64_t stuck = stuckElsewhere + exact[0].stuckDraws;
            Shares after = sharesOf(counts, exactSet.draws);
            if (exact[0].overStuck || !(objectiveOf(req.target, after) < current) || stuck > exactStuckStart) {
                refused.insert(keyOf(cand.move));
                ++out.refusedExact;
                continue;
            }
            for (size_t k = 0; k < again.size(); ++k) ex.balls[again[k]] = kept[0][k];
            ex.counts = counts;
            ex.stuckDraws = stuck;
            shares = after;
            current = objectiveOf(req.target, shares);
            // The search balls the nails can reach fly again over the new layout; no other can
            // change.
            std::vector<uint64_t> reflown;
            for (uint32_t i : launchesReached(balls, cand.move, 0, n)) reflown.push_back(i);
            layout = next;
            flySearchBalls(layout, set, nails, &reflown, req.threads, nullptr, balls);
            out.flights += reflown.size();
            for (int k : cand.move.nails) {
                const auto slot = static_cast<size_t>(nails.slots[static_cast<size_t>(k)]);
                if (!moved[slot]) ++movedCount;
                moved[slot] = true;
            }
            ++out.accepted;
            if (cand.move.nails.size() > 1) ++out.acceptedGroups;
            accepted = true;
            break;
        }
        if (accepted) {
            tried = 0;
            pairsNow = false;
        } else {
            tried = last;
        }
        if (progress) progress(distanceOf(req.target, shares), movedCount, out.flights);
    }
    out.cancelled = out.stop == TuneStop::Cancelled || cancelled();
    if (out.cancelled) out.stop = TuneStop::Cancelled;

    out.layout = layout;
    out.endDistance = distanceOf(req.target, shares);
    out.balls = n;
    out.exactStuckStart = exactStuckStart;
    out.exactStuckEnd = ex.stuckDraws;
    for (int s = 0; s < kNailSlots; ++s) {
        if (moved[static_cast<size_t>(s)] &&
            (layout.slot[s].x != start.slot[s].x || layout.slot[s].y != start.slot[s].y))
            out.moves.push_back(NailMove{s, start.slot[s].x, start.slot[s].y, layout.slot[s].x, layout.slot[s].y});
    }
    out.seconds = secondsSince(started);
    return out;
}

}  // namespace pel
