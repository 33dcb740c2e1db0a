// The tune search: greedy descent over nail moves. The shares of the layout it has confirmed
// are known exactly (the complete launch set flown once over the start and, for every
// confirmation, again only where the moves can reach); a candidate's change is measured on the
// search balls (paired, flying only the balls the moved nails can reach). A move whose gain
// there stands clear of the noise is taken, and the moves taken are confirmed on the complete
// set together, a few at a time: on a dense board a nail in the field is within reach of a
// third of the launches or more, so the union of a few moves' launches costs far less than
// each move's alone. Moves that do not gain together are confirmed again one by one. When no
// single nail's move helps, pairs of nails near each other are tried; when those fail too, the
// search balls grow (the same balls and more), until the budget is spent. Every sum is an
// integer sum over launches, so the split over threads cannot show in any result.
#include "analysis/tune.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "analysis/check.h"
#include "analysis/ranks.h"
#include "analysis/sensitivity.h"
#include "analysis/tune_confirm.h"
#include "analysis/tune_moves.h"
#include "analysis/tune_objective.h"
#include "analysis/tune_round.h"

namespace pel {

namespace {

// Nails tried in a round, and pairs: those that matter most first, then the next ones when
// none of these has a move worth taking.
constexpr size_t kNailsPerRound = 6;
constexpr size_t kPairsPerRound = 4;
constexpr size_t kNailsConsidered = 24;
constexpr size_t kPairsConsidered = 32;
// Moves taken on sampled evidence before they are confirmed on the complete set together.
constexpr size_t kBatch = 4;
// The search balls grow by this factor when no move stands clear of their noise, up to a most.
constexpr uint64_t kGrowth = 2;

uint64_t stuckBalls(const NailTable& layout, uint64_t seed, int threads, uint64_t& flights) {
    CheckRequest req{layout, kCheckBalls, seed, threads, kCheckFrames, nullptr};
    req.ranks = &programRanks();
    CheckReport r = runCheck(req);
    flights += r.balls;
    uint64_t n = 0;
    for (const Finding& f : r.findings) {
        if (f.kind == "stuck") n += f.balls.size();
    }
    return n;
}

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

// NOLINTNEXTLINE(readability-function-size): split when the search is rewritten for speed.
TuneSearch searchTune(const TuneRequest& req, const TuneProgress& progress) {
    const auto started = std::chrono::steady_clock::now();
    TuneSearch out{};
    NailTable start = req.layout;
    cullNails(start);
    const LaunchSet& exactSet = req.exact != nullptr ? *req.exact : completeLaunches(&programRanks());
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
    SensitivityRun effects = runSensitivity(SensitivityRequest{
        start, std::max<uint64_t>(1, n / 4), req.seed, req.threads, false, req.cancel, nullptr, &programRanks()});
    out.flights += effects.flights;
    for (const NailEffect& e : effects.nails) {
        if (e.changed > 0 && ranking.size() < kNailsConsidered) ranking.push_back(e.slot);
    }
    const MovableNails nails = movableNails(start, ranking, req.radius);
    std::vector<std::array<int, 2>> pairs = nearbyPairs(start, nails);
    if (pairs.size() > kPairsConsidered) pairs.resize(kPairsConsidered);

    // The layout on the search balls' evidence, and the one the complete set has confirmed:
    // they differ by the moves waiting for their confirmation.
    NailTable layout = start;
    NailTable confirmed = start;
    std::vector<Step> pending;
    LaunchSet set = sampledLaunches(n, req.seed);
    std::vector<LaunchRecord> balls(n);
    flySearchBalls(layout, set, nails, nullptr, req.threads, nullptr, balls);
    out.flights += n;

    const auto exactStarted = std::chrono::steady_clock::now();
    ExactState ex;
    flyExact(layout, exactSet, nails, req.threads, nullptr, ex);
    out.flights += exactSet.size();
    out.confirmFlights += exactSet.size();
    out.confirmSeconds += secondsSince(exactStarted);
    const uint64_t exactStuckStart = ex.stuckDraws;
    auto exactShares = [&] { return sharesOf(ex.counts, exactSet.draws); };
    // The shares: exact over the confirmed layout, plus the pending moves' sampled changes.
    Shares shares = exactShares();
    double current = objectiveOf(req.target, shares);
    out.startDistance = distanceOf(req.target, shares);
    const uint64_t stuckStart = stuckBalls(layout, req.seed, req.threads, out.flights);

    std::vector<bool> moved(kNailSlots, false);
    std::vector<bool> movedConfirmed = moved;
    auto countMoved = [](const std::vector<bool>& m) { return static_cast<int>(std::count(m.begin(), m.end(), true)); };
    auto statusOf = [&](const NailTable& from, const NailTable& to, const Shares& exact, double searchDistance) {
        TuneStatus st{};
        st.distance = distanceOf(req.target, exact);
        double reached = 0.0;
        for (int p = 0; p < kPocketCount; ++p) {
            st.shares[p] = exact[static_cast<size_t>(p)];
            reached += exact[static_cast<size_t>(p)];
        }
        st.noPocket = 100.0 - reached;
        for (int s = 0; s < kNailSlots; ++s) {
            if (from.slot[s].x != to.slot[s].x || from.slot[s].y != to.slot[s].y)
                st.confirmed.push_back(NailMove{s, from.slot[s].x, from.slot[s].y, to.slot[s].x, to.slot[s].y});
        }
        st.searchDistance = searchDistance;
        st.flights = out.flights;
        st.budget = req.budget;
        st.seconds = secondsSince(started);
        st.secondsLeft =
            out.flights > 0 && out.flights < req.budget
                ? st.seconds * static_cast<double>(req.budget - out.flights) / static_cast<double>(out.flights)
                : -1.0;
        return st;
    };
    bool pairsNow = false;                   // trying pairs: no single nail's move was worth taking
    size_t tried = 0;                        // nails (or pairs), in their order, tried since the last accepted move
    std::set<std::vector<int32_t>> refused;  // refused by their exact gain at these balls

    // The move from `from` over the complete set: kept when its exact gain is positive and it
    // leaves no more draws stuck than the start.
    enum class Verdict { Kept, Refused, Cancelled };
    auto confirm = [&](const NailTable& from, const TuneMove& move) {
        const auto confirmStarted = std::chrono::steady_clock::now();
        const Shares before = exactShares();
        Confirmation c =
            confirmMove(ex, from, nails, move, slopes(req.target, before), exactStuckStart, req.threads, req.cancel);
        out.confirmSeconds += secondsSince(confirmStarted);
        if (!c.done) return Verdict::Cancelled;
        ++out.confirmations;
        // Every launch of the list counts, flown or cut short, so that the budget does not
        // depend on how the threads shared them.
        out.flights += c.again.size();
        out.confirmFlights += c.again.size();
        const Shares after = sharesOf(c.counts, exactSet.draws);
        if (c.overStuck || c.stuckDraws > exactStuckStart ||
            !(objectiveOf(req.target, after) < objectiveOf(req.target, before)))
            return Verdict::Refused;
        keepConfirmation(ex, std::move(c));
        return Verdict::Kept;
    };
    auto countAccepted = [&](const TuneMove& m) {
        ++out.accepted;
        if (m.nails.size() > 1) ++out.acceptedGroups;
    };
    // Confirms the pending moves: together, and when together they do not gain, one by one from
    // the confirmed layout, each against the rules where it then stands. Returns whether the
    // layout stayed as the search balls had it.
    auto settle = [&] {
        if (pending.empty()) return true;
        const TuneMove whole = differenceOf(confirmed, layout, nails);
        const Verdict v = confirm(confirmed, whole);
        if (v == Verdict::Kept) {
            for (const Step& m : pending) countAccepted(m.move);
            confirmed = layout;
            movedConfirmed = moved;
        } else if (v == Verdict::Refused && pending.size() == 1) {
            refused.insert(moveKey(pending[0].move));
            ++out.refusedExact;
        } else if (v == Verdict::Refused) {
            ++out.refusedBatches;
            bool asTaken = true;  // `confirmed` is still where this move was taken from
            for (const Step& step : pending) {
                if (out.flights >= req.budget) break;
                const TuneMove m = stepFrom(confirmed, nails, step);
                const NailTable next = movedLayout(confirmed, nails, m);
                // Taken after a move now refused, it is checked again where it now stands.
                if (!asTaken && !movesAllowed(start, next, req.radius)) continue;
                if (!asTaken && stuckBalls(next, req.seed, req.threads, out.flights) > stuckStart) {
                    ++out.rejectedStuck;
                    continue;
                }
                const Verdict w = confirm(confirmed, m);
                if (w == Verdict::Cancelled) break;
                if (w == Verdict::Refused) {
                    refused.insert(moveKey(m));
                    ++out.refusedExact;
                    asTaken = false;
                    continue;
                }
                countAccepted(m);
                confirmed = next;
                for (int k : m.nails) movedConfirmed[static_cast<size_t>(nails.slots[static_cast<size_t>(k)])] = true;
            }
        }
        pending.clear();
        shares = exactShares();
        current = objectiveOf(req.target, shares);
        if (v == Verdict::Kept) return true;
        // The search balls the pending nails could reach fly again over the confirmed layout.
        std::vector<uint64_t> reflown;
        for (uint32_t i : launchesReached(balls, whole, 0, n)) reflown.push_back(i);
        layout = confirmed;
        moved = movedConfirmed;
        if (v != Verdict::Cancelled && !cancelled()) {
            flySearchBalls(layout, set, nails, &reflown, req.threads, nullptr, balls);
            out.flights += reflown.size();
        }
        return false;
    };

    auto mayMove = [&](const std::vector<int>& group) {
        if (req.maxMoves < 0) return true;
        int fresh = 0;
        for (int k : group) fresh += moved[static_cast<size_t>(nails.slots[static_cast<size_t>(k)])] ? 0 : 1;
        return countMoved(moved) + fresh <= req.maxMoves;
    };
    // Whether the pending moves' confirmation would no longer fit in the budget.
    auto lastChance = [&] {
        if (pending.empty()) return false;
        return out.flights + confirmationLaunches(ex, differenceOf(confirmed, layout, nails)).size() >= req.budget;
    };
    for (;;) {
        // Confirmed before a further round could leave no room for it.
        if (lastChance() && !settle()) {
            tried = 0;
            pairsNow = false;
        }
        if (spent(out.stop)) {
            if (out.stop != TuneStop::Cancelled) settle();
            break;
        }
        if (req.target.shares && distanceOf(req.target, shares) <= kTargetMet) {
            if (!pending.empty()) {
                if (!settle()) {
                    tried = 0;
                    pairsNow = false;
                }
                continue;
            }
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
            // What these balls found is confirmed before more are flown: a move refused there
            // changes what the search tries next at these balls.
            if (!settle()) continue;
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
        const size_t last = std::min(order.size(), tried + (pairsNow ? kPairsPerRound : kNailsPerRound));
        RoundRequest round{&start, &layout,    &nails, {},         &refused,         &set,        &balls,
                           n,      req.target, shares, req.radius, req.significance, req.threads, req.cancel};
        round.groups.assign(order.begin() + static_cast<std::ptrdiff_t>(tried),
                            order.begin() + static_cast<std::ptrdiff_t>(last));
        const Round found = runRound(round);
        out.flights += found.flights;
        if (!found.done) continue;

        bool accepted = false;
        for (const RoundMove& cand : found.clear) {
            if (cancelled()) break;
            NailTable next = movedLayout(layout, nails, cand.move);
            if (stuckBalls(next, req.seed, req.threads, out.flights) > stuckStart) {
                ++out.rejectedStuck;
                continue;
            }
            // Taken on the search balls' evidence: its confirmation waits for the next ones, or
            // for the end of the search.
            shares = withChange(shares, cand.total, n);
            current = objectiveOf(req.target, shares);
            // The search balls the nails can reach fly again over the new layout; no other can
            // change.
            std::vector<uint64_t> reflown;
            for (uint32_t i : launchesReached(balls, cand.move, 0, n)) reflown.push_back(i);
            pending.push_back(stepOf(layout, nails, cand.move));
            layout = next;
            flySearchBalls(layout, set, nails, &reflown, req.threads, nullptr, balls);
            out.flights += reflown.size();
            for (int k : cand.move.nails) moved[static_cast<size_t>(nails.slots[static_cast<size_t>(k)])] = true;
            accepted = true;
            break;
        }
        if (accepted && pending.size() >= kBatch) settle();
        if (accepted) {
            tried = 0;
            pairsNow = false;
        } else {
            tried = last;
        }
        if (progress) progress(statusOf(start, confirmed, exactShares(), distanceOf(req.target, shares)));
    }
    out.cancelled = out.stop == TuneStop::Cancelled || cancelled();
    if (out.cancelled) out.stop = TuneStop::Cancelled;

    // Moves still waiting (the search was cancelled) are not kept.
    layout = confirmed;
    moved = movedConfirmed;
    out.layout = layout;
    out.endDistance = distanceOf(req.target, exactShares());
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
