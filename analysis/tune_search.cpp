// The phases of the tune search over its state. The shares of the layout the search has
// confirmed are known exactly (the confirmation launches flown once over the start and, for
// every confirmation, again only where the moves can reach, each from where it first came near
// a movable nail); a candidate's change is measured on the search balls, which are launches of
// that same set (paired, flying only the balls the moved nails can reach, from the same
// states). A move whose gain there stands clear of the noise is taken, and the moves taken are
// confirmed on the whole set together, a few at a time: on a dense board a nail in the field is
// within reach of a third of the launches or more, so the union of a few moves' launches costs
// far less than each move's alone. Every sum is an integer sum over launches, so the split over
// threads and ranks cannot show in any result.
#include "analysis/tune_search.h"

#include <algorithm>
#include <cmath>

#include "analysis/check.h"
#include "analysis/ranks.h"
#include "analysis/sensitivity.h"

namespace pel {

namespace {

// Nails tried in a round, and pairs: those that matter most first, then the next ones when
// none of these has a move worth taking.
constexpr size_t kNailsPerRound = 6;
constexpr size_t kPairsPerRound = 4;
constexpr size_t kNailsConsidered = 24;
constexpr size_t kPairsConsidered = 32;
// Moves taken on sampled evidence before they are confirmed on the whole set together.
constexpr size_t kBatch = 8;
// The search ends once what the budget left would buy, at the rate of the latest gains, is less
// than this part of what it has gained (and, for a share target, of the distance left).
constexpr double kWorthGaining = 0.05;

// The clock and Ctrl+C are each rank's own: rank 0 decides for all, so that every rank takes
// the same way through the search.
bool rankZeroSays(const TuneState& st, bool mine) {
    return st.req->ranks != nullptr ? rankZeroSays(*st.req->ranks, mine) : mine;
}

bool cancelled(const TuneState& st) { return rankZeroSays(st, st.req->cancel != nullptr && st.req->cancel->load()); }

uint64_t stuckBalls(TuneState& st, const NailTable& layout) {
    CheckRequest req{layout, kCheckBalls, st.req->seed, st.req->threads, kCheckFrames, nullptr};
    req.ranks = st.req->ranks;
    CheckReport r = runCheck(req);
    st.out.flights += r.balls;
    st.out.spent += r.balls;
    uint64_t n = 0;
    for (const Finding& f : r.findings) {
        if (f.kind == "stuck") n += f.balls.size();
    }
    return n;
}

Shares exactShares(const TuneState& st) { return sharesOf(st.ex.counts, st.exactSet->draws); }

void report(const TuneState& st) {
    if (*st.progress) (*st.progress)(statusOf(st));
}

// The nails by how far taking each away moves the shares of the start on the screening balls,
// largest first: moving those is what changes the shares most.
void rankNails(TuneState& st) {
    const TuneRequest& req = *st.req;
    std::vector<int> ranking;
    SensitivityRun effects = runSensitivity(SensitivityRequest{st.start, std::max<uint64_t>(1, req.balls / 4), req.seed,
                                                               req.threads, false, req.cancel, nullptr, req.ranks});
    st.out.flights += effects.flights;
    st.out.spent += effects.flights;
    for (const NailEffect& e : effects.nails) {
        if (e.changed > 0 && ranking.size() < kNailsConsidered) ranking.push_back(e.slot);
    }
    st.nails = movableNails(st.start, ranking, req.radius);
    st.pairs = nearbyPairs(st.start, st.nails);
    if (st.pairs.size() > kPairsConsidered) st.pairs.resize(kPairsConsidered);
}

enum class Verdict { Kept, Refused, Cancelled };

// The move from `from` over the confirmation launches: kept when its exact gain is positive and
// it leaves no more draws stuck than the start.
Verdict confirm(TuneState& st, const NailTable& from, const TuneMove& move) {
    const auto confirmStarted = std::chrono::steady_clock::now();
    const Shares before = exactShares(st);
    Confirmation c = confirmMove(st.ex, from, st.nails, move, slopes(st.req->target, before), st.exactStuckStart,
                                 st.req->threads, st.req->cancel, st.req->ranks);
    st.out.confirmSeconds += secondsSince(confirmStarted);
    if (!c.done) return Verdict::Cancelled;
    ++st.out.confirmations;
    // Every launch of the list counts, flown or cut short, so that the budget does not depend
    // on how the threads shared them.
    st.out.flights += c.again.size();
    st.out.spent += flightsOfFrames(st, c.frames);
    st.confirmSpent += flightsOfFrames(st, c.frames);
    st.out.confirmFlights += c.again.size();
    const Shares after = sharesOf(c.counts, st.exactSet->draws);
    if (c.overStuck || c.stuckDraws > st.exactStuckStart ||
        !(objectiveOf(st.req->target, after) < objectiveOf(st.req->target, before)))
        return Verdict::Refused;
    keepConfirmation(st.ex, std::move(c));
    return Verdict::Kept;
}

void countAccepted(TuneState& st, const TuneMove& m) {
    ++st.out.accepted;
    if (m.nails.size() > 1) ++st.out.acceptedGroups;
}

// The pending moves of a batch that did not gain together, confirmed one by one from the
// confirmed layout, each against the rules where it then stands.
void settleOneByOne(TuneState& st) {
    bool asTaken = true;  // `confirmed` is still where this move was taken from
    for (const Step& step : st.pending) {
        if (st.out.spent >= st.budget) break;
        const TuneMove m = stepFrom(st.confirmed, st.nails, step);
        const NailTable next = movedLayout(st.confirmed, st.nails, m);
        // Taken after a move now refused, it is checked again where it now stands.
        if (!asTaken && !movesAllowed(st.start, next, st.req->radius)) continue;
        if (!asTaken && stuckBalls(st, next) > st.stuckStart) {
            ++st.out.rejectedStuck;
            continue;
        }
        const Verdict w = confirm(st, st.confirmed, m);
        if (w == Verdict::Cancelled) break;
        if (w == Verdict::Refused) {
            st.refused.insert(moveKey(m));
            ++st.out.refusedExact;
            asTaken = false;
            continue;
        }
        countAccepted(st, m);
        st.confirmed = next;
        for (int k : m.nails) st.movedConfirmed[static_cast<size_t>(st.nails.slots[static_cast<size_t>(k)])] = true;
        report(st);
    }
}

bool mayMove(const TuneState& st, const std::vector<int>& group) {
    if (st.req->maxMoves < 0) return true;
    int fresh = 0;
    for (int k : group) fresh += st.moved[static_cast<size_t>(st.nails.slots[static_cast<size_t>(k)])] ? 0 : 1;
    return static_cast<int>(std::count(st.moved.begin(), st.moved.end(), true)) + fresh <= st.req->maxMoves;
}

}  // namespace

void flyBallsAgain(TuneState& st, const NailTable& layout, const TuneMove& move, uint64_t first, uint64_t last,
                   std::vector<LaunchRecord>& records) {
    std::vector<uint64_t> again;
    for (uint32_t j : launchesReached(records, move, first, last)) again.push_back(j);
    uint64_t frames = 0;
    flySearchBalls(layout, st.balls.set, st.nails, &again, st.req->threads, nullptr, records, &st.balls.from, &frames,
                   st.req->ranks);
    st.out.flights += again.size();
    st.out.spent += flightsOfFrames(st, frames);
}

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TuneStatus statusOf(const TuneState& st) {
    TuneStatus s{};
    const StatsTotals* given = st.req->startTotals;
    s.startKnown = st.startFlown || given != nullptr;
    if (s.startKnown) {
        VisitCounts start{};
        if (!st.startFlown) std::copy(std::begin(given->visits), std::end(given->visits), start.begin());
        const Shares exact = st.startFlown ? exactShares(st) : sharesOf(start, st.exactSet->draws);
        s.distance = distanceOf(st.req->target, exact);
        for (size_t p = 0; p < kPocketCount; ++p) s.shares[p] = exact[p];
        s.noPocket = 100.0 * share(st.startFlown ? st.ex.noPocketDraws : given->noPocket, st.exactSet->draws);
    }
    for (int k = 0; k < kNailSlots; ++k) {
        const Nail& a = st.start.slot[k];
        const Nail& b = st.confirmed.slot[k];
        if (a.x != b.x || a.y != b.y) s.confirmed.push_back(NailMove{k, a.x, a.y, b.x, b.y});
    }
    s.searchDistance = distanceOf(st.req->target, st.shares);
    s.flights = st.out.spent;
    s.budget = st.budget;
    s.seconds = secondsSince(st.started);
    s.secondsLeft = st.out.spent > 0 && st.out.spent < st.budget
                        ? s.seconds * static_cast<double>(st.budget - st.out.spent) / static_cast<double>(st.out.spent)
                        : -1.0;
    return s;
}

bool beginSearch(TuneState& st, const TuneRequest& req, const TuneProgress& progress) {
    st.req = &req;
    st.progress = &progress;
    st.started = std::chrono::steady_clock::now();
    st.start = req.layout;
    cullNails(st.start);
    st.exactSet = req.exact != nullptr ? req.exact : &completeLaunches(req.ranks);
    st.budget =
        req.budget > 0 ? req.budget : static_cast<uint64_t>(kTuneBudgetSets * static_cast<double>(st.exactSet->size()));
    st.out.budget = st.budget;
    st.layout = st.start;
    st.confirmed = st.start;
    st.moved.assign(kNailSlots, false);
    st.movedConfirmed = st.moved;
    report(st);
    rankNails(st);

    const auto exactStarted = std::chrono::steady_clock::now();
    const uint64_t before = st.out.spent;
    RunProgress flown;
    if (progress) {
        flown = [&st, before](uint64_t done, double) {
            st.out.spent = before + done;
            report(st);
        };
    }
    const bool done = flyExact(st.start, *st.exactSet, st.nails, req.threads, req.cancel, st.ex, flown, req.ranks);
    st.out.spent = before + st.exactSet->size();
    st.confirmSpent += st.exactSet->size();
    st.out.flights += st.exactSet->size();
    st.out.confirmFlights += st.exactSet->size();
    st.out.confirmSeconds += secondsSince(exactStarted);
    if (!done) return false;
    st.startFlown = true;
    st.startRecords = st.ex.balls;
    for (const LaunchRecord& r : st.startRecords) st.startFrames += r.frames;
    st.exactStuckStart = st.ex.stuckDraws;
    st.shares = exactShares(st);
    st.startShares = st.shares;
    st.out.startDistance = distanceOf(req.target, st.shares);
    st.stuckStart = stuckBalls(st, st.start);
    drawSearchBalls(st.ex, req.balls, req.seed, st.balls);
    st.flightsAtTake = st.out.spent - st.confirmSpent;
    report(st);
    return true;
}

std::vector<std::vector<int>> groupsToTry(const TuneState& st) {
    std::vector<std::vector<int>> order;
    if (!st.pairsNow) {
        for (size_t k = 0; k < st.nails.slots.size(); ++k) {
            if (mayMove(st, {static_cast<int>(k)})) order.push_back({static_cast<int>(k)});
        }
    } else {
        for (const auto& pr : st.pairs) {
            if (mayMove(st, {pr[0], pr[1]})) order.push_back({pr[0], pr[1]});
        }
    }
    return order;
}

Round roundOf(TuneState& st, const std::vector<std::vector<int>>& groups) {
    const TuneRequest& req = *st.req;
    if (st.tried == 0) st.sweepStarted = st.out.spent;
    const size_t last = std::min(groups.size(), st.tried + (st.pairsNow ? kPairsPerRound : kNailsPerRound));
    RoundRequest round{};
    round.start = &st.start;
    round.layout = &st.layout;
    round.nails = &st.nails;
    round.groups.assign(groups.begin() + static_cast<std::ptrdiff_t>(st.tried),
                        groups.begin() + static_cast<std::ptrdiff_t>(last));
    round.refused = &st.refused;
    round.set = &st.balls.set;
    round.balls = &st.balls.records;
    round.n = st.balls.at.size();
    round.target = req.target;
    round.shares = st.shares;
    round.radius = req.radius;
    round.significance = req.significance;
    round.threads = req.threads;
    round.cancel = req.cancel;
    round.from = &st.balls.from;
    round.ranks = req.ranks;
    Round found = runRound(round);
    st.out.flights += found.flights;
    st.out.spent += flightsOfFrames(st, found.frames);
    st.tried = last;
    report(st);
    return found;
}

bool takeMove(TuneState& st, const Round& round) {
    const TuneRequest& req = *st.req;
    const uint64_t n = st.balls.at.size();
    for (const RoundMove& cand : round.clear) {
        if (cancelled(st)) break;
        NailTable next = movedLayout(st.layout, st.nails, cand.move);
        if (stuckBalls(st, next) > st.stuckStart) {
            ++st.out.rejectedStuck;
            continue;
        }
        std::vector<LaunchRecord> records = st.balls.records;
        flyBallsAgain(st, next, cand.move, 0, n, records);
        // A move that keeps balls on the board much longer can make the confirmation of what is
        // taken cost more than the budget has left: it is not taken.
        if (st.out.spent + confirmationCost(st, next, records) > st.budget) {
            ++st.out.rejectedCost;
            st.refused.insert(moveKey(cand.move));
            continue;
        }
        // Taken on the search balls' evidence: its confirmation waits for the next ones, or for
        // the end of the search.
        const double before = objectiveOf(req.target, st.shares);
        st.shares = withChange(st.shares, cand.total, n);
        st.lastGain = before - objectiveOf(req.target, st.shares);
        st.flightsAtTakeBefore = st.flightsAtTake;
        st.flightsAtTake = st.out.spent - st.confirmSpent;
        st.pending.push_back(stepOf(st.layout, st.nails, cand.move));
        st.layout = next;
        st.balls.records = std::move(records);
        for (int k : cand.move.nails) st.moved[static_cast<size_t>(st.nails.slots[static_cast<size_t>(k)])] = true;
        st.tried = 0;
        st.pairsNow = false;
        if (st.pending.size() >= kBatch) settle(st);
        return true;
    }
    return false;
}

bool settle(TuneState& st) {
    if (st.pending.empty()) return true;
    const TuneMove whole = differenceOf(st.confirmed, st.layout, st.nails);
    const Verdict v = confirm(st, st.confirmed, whole);
    if (v == Verdict::Kept) {
        for (const Step& m : st.pending) countAccepted(st, m.move);
        st.confirmed = st.layout;
        st.movedConfirmed = st.moved;
    } else if (v == Verdict::Refused && st.pending.size() == 1) {
        st.refused.insert(moveKey(st.pending[0].move));
        ++st.out.refusedExact;
    } else if (v == Verdict::Refused) {
        ++st.out.refusedBatches;
        settleOneByOne(st);
    }
    st.pending.clear();
    st.shares = exactShares(st);
    // The search balls are launches of the confirmation set: their records are the confirmed
    // layout's, flown already.
    st.layout = st.confirmed;
    st.moved = st.movedConfirmed;
    takeRecords(st.ex, st.balls);
    report(st);
    if (v == Verdict::Kept) return true;
    st.tried = 0;
    st.pairsNow = false;
    return false;
}

bool mustStop(TuneState& st, TuneStop& why) {
    const TuneRequest& req = *st.req;
    if (cancelled(st)) {
        why = TuneStop::Cancelled;
        return true;
    }
    if (st.out.spent >= st.budget) {
        why = TuneStop::Budget;
        return true;
    }
    if (rankZeroSays(st, req.seconds > 0.0 && secondsSince(st.started) >= req.seconds)) {
        why = TuneStop::Time;
        return true;
    }
    // What the budget left buys at the rate of the latest gain: the gain of the last move taken
    // over the search's flights from the move before it to now (the rounds since it included;
    // not the confirmations, which every gain needs once whatever the search's way to it). What
    // is left is what the confirmation of the moves waiting leaves: that part is spent whatever
    // the search does next.
    if (st.lastGain > 0.0) {
        const double gained = objectiveOf(req.target, st.startShares) - objectiveOf(req.target, st.shares);
        const uint64_t spent = std::max<uint64_t>(1, st.out.spent - st.confirmSpent - st.flightsAtTakeBefore);
        const uint64_t owed = st.pending.empty() ? 0 : confirmationCost(st, st.layout, st.balls.records);
        const uint64_t left = st.budget - std::min(st.budget, st.out.spent + owed);
        double buys = st.lastGain * static_cast<double>(left) / static_cast<double>(spent);
        if (req.target.shares) buys = std::min(buys, distanceOf(req.target, st.shares));
        if (gained > 0.0 && buys < kWorthGaining * gained) {
            why = TuneStop::LittleGain;
            return true;
        }
    }
    return false;
}

TuneSearch finishSearch(TuneState& st) {
    TuneSearch& out = st.out;
    out.cancelled = out.stop == TuneStop::Cancelled || cancelled(st);
    if (out.cancelled) out.stop = TuneStop::Cancelled;
    // Moves still waiting (the search was cancelled) are not kept.
    out.layout = st.confirmed;
    out.balls = st.balls.at.size();
    out.proved = st.startFlown;
    if (out.proved) {
        out.endDistance = distanceOf(st.req->target, exactShares(st));
        out.exactStuckStart = st.exactStuckStart;
        out.exactStuckEnd = st.ex.stuckDraws;
        out.proof = proofOfRecords(st.req->target, *st.exactSet, st.startRecords, st.ex.balls);
    }
    for (int s = 0; s < kNailSlots; ++s) {
        const Nail& a = st.start.slot[s];
        const Nail& b = st.confirmed.slot[s];
        if (st.movedConfirmed[static_cast<size_t>(s)] && (a.x != b.x || a.y != b.y))
            out.moves.push_back(NailMove{s, a.x, a.y, b.x, b.y});
    }
    out.seconds = secondsSince(st.started);
    return out;
}

}  // namespace pel
