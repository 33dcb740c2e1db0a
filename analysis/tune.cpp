// The tune search: greedy descent over nail moves, every candidate measured on the same search
// balls as the layout it would change (paired), with the flights of those balls kept and noted
// so that a candidate flies again only the balls it can change. A candidate is first screened
// on a quarter of the balls; the few best are then measured on the other three quarters, and a
// move is accepted only when its gain there stands well clear of the paired noise, so that the
// search does not fit the chance of its own balls. Every sum is an integer sum over balls, so
// the split over threads cannot show in any result.
#include "analysis/tune.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "analysis/check.h"
#include "analysis/sensitivity.h"
#include "analysis/tune_measure.h"
#include "sim/nail_gap.h"

namespace pel {

namespace {

// Nails tried in a round: those that matter most, then the next ones when none of these has a
// move worth taking, down to the nails that matter least of those considered at all. Moving a
// nail whose removal hardly shows in the shares rarely moves them as far as the noise.
constexpr size_t kNailsPerRound = 6;
constexpr size_t kNailsConsidered = 18;
// The start's shares, from which every layout's are reckoned, are measured on this many times
// the search's balls, up to a most past which they are no longer the larger part of the noise:
// no candidate flies them, and they take most of the noise out of the distance that the
// paired changes are added to.
constexpr uint64_t kStartFactor = 10;
constexpr uint64_t kStartBallsMost = 300000;
// Candidates measured on the rest of the balls after screening, and how far clear of the
// paired noise their gain there must be.
constexpr size_t kFinalists = 6;
constexpr double kSignificant = 2.5;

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

// Steps tried from where a nail stands: eight directions, at half the radius and the radius.
std::vector<std::array<int, 2>> stepsFor(int radius) {
    std::vector<int> lengths{(radius + 1) / 2, radius};
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    std::vector<std::array<int, 2>> out;
    for (int d : lengths) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx != 0 || dy != 0) out.push_back({dx * d, dy * d});
            }
        }
    }
    return out;
}

bool tooClose(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    return !ballPassesBetween(Nail{1, ax, ay}, Nail{1, bx, by});
}

// slot may stand at (x, y) in layout: on the board, within radius of the start, and too close
// to no nail that it was not too close to in the start.
bool placeAllowed(const NailTable& start, const NailTable& layout, int slot, int32_t x, int32_t y, int radius) {
    const Nail& s = start.slot[slot];
    if (x < 0 || x > kBoardWidth || y < 0 || y > kBoardHeight) return false;
    if (std::abs(static_cast<int64_t>(x) - s.x) > radius || std::abs(static_cast<int64_t>(y) - s.y) > radius)
        return false;
    for (int o = 0; o < kNailSlots; ++o) {
        if (o == slot || layout.slot[o].active != 1) continue;
        if (tooClose(x, y, layout.slot[o].x, layout.slot[o].y) && !tooClose(s.x, s.y, start.slot[o].x, start.slot[o].y))
            return false;
    }
    return true;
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

}  // namespace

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
    auto started = std::chrono::steady_clock::now();
    TuneSearch out{};
    NailTable start = req.layout;
    cullNails(start);
    NailTable layout = start;
    const uint64_t n = req.balls;
    // Balls [0, screenBalls) screen the candidates; the rest test the finalists.
    const uint64_t screenBalls = std::max<uint64_t>(1, n / 4);
    const uint64_t restBalls = n > screenBalls ? n - screenBalls : 0;
    auto cancelled = [&] { return req.cancel != nullptr && req.cancel->load(); };

    std::vector<uint64_t> all(n);
    for (uint64_t i = 0; i < n; ++i) all[i] = i;
    std::vector<PathBall> paths(n);
    flyPaths(layout, all, req.seed, req.threads, paths);
    const uint64_t many = std::max(n, std::min(kStartFactor * n, kStartBallsMost));
    VisitCounts startCounts = flyCounts(layout, n, many, req.seed, req.threads);
    for (const PathBall& b : paths) {
        for (size_t p = 0; p < kPocketCount; ++p) startCounts[p] += static_cast<uint64_t>(b.visits[p]);
    }
    out.flights = many;
    Shares startShares{};
    for (size_t p = 0; p < kPocketCount; ++p) startShares[p] = 100.0 * share(startCounts[p], many);
    VisitChange drift{};  // the search balls' visits over the layout so far minus over the start
    Shares shares = startShares;
    double current = objectiveOf(req.target, shares);
    out.startDistance = distanceOf(req.target, shares);
    uint64_t stuckStart = stuckBalls(layout, req.seed, req.threads, out.flights);
    const auto steps = stepsFor(req.radius);
    std::vector<bool> moved(kNailSlots, false);
    int movedCount = 0;
    // The nails by how far taking each away moves the shares of the start on the screening
    // balls, largest first: moving those is what changes the shares most.
    std::vector<int> ranking;
    SensitivityRun effects =
        runSensitivity(SensitivityRequest{start, screenBalls, req.seed, req.threads, false, req.cancel});
    out.flights += effects.flights;
    for (const NailEffect& e : effects.nails) {
        if (e.changed > 0 && ranking.size() < kNailsConsidered) ranking.push_back(e.slot);
    }
    size_t tried = 0;  // nails, in the ranking, tried since the last accepted move

    while (!cancelled()) {
        // The nails that may still move, in the order of their effect.
        std::vector<int> order;
        for (int slot : ranking) {
            if (req.maxMoves < 0 || movedCount < req.maxMoves || moved[static_cast<size_t>(slot)])
                order.push_back(slot);
        }
        if (tried >= order.size()) break;
        size_t last = std::min(order.size(), tried + kNailsPerRound);

        std::vector<TuneCandidate> cands;
        for (size_t k = tried; k < last; ++k) {
            int s = order[k];
            for (const auto& st : steps) {
                int32_t x = layout.slot[s].x + st[0];
                int32_t y = layout.slot[s].y + st[1];
                if (!placeAllowed(start, layout, s, x, y, req.radius)) continue;
                TuneCandidate c{s, x, y, {}, 0, {}, {}, 0};
                CellMask contact = contactCells(x, y);
                for (uint64_t i = 0; i < n; ++i) {
                    if (mayChange(paths[i], s, contact)) c.balls.push_back(i);
                }
                c.screenEnd = static_cast<size_t>(std::lower_bound(c.balls.begin(), c.balls.end(), screenBalls) -
                                                  c.balls.begin());
                out.flights += c.screenEnd;
                cands.push_back(std::move(c));
            }
        }
        PocketSigns signs = slopes(req.target, shares);
        std::vector<size_t> every(cands.size());
        for (size_t c = 0; c < cands.size(); ++c) every[c] = c;
        if (!measureCandidates(layout, cands, every, true, paths, signs, req.seed, kCheckFrames, req.threads,
                               req.cancel))
            break;

        // The finalists: the best gains on the screening balls.
        std::vector<std::pair<double, size_t>> ranked;
        for (size_t c = 0; c < cands.size(); ++c) {
            double gain = current - objectiveOf(req.target, plus(shares, cands[c].screen, screenBalls));
            if (gain > 0.0 && !cands[c].stalls) ranked.emplace_back(gain, c);
        }
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (ranked.size() > kFinalists) ranked.resize(kFinalists);
        std::vector<size_t> finalists;
        for (const auto& [gain, c] : ranked) {
            finalists.push_back(c);
            out.flights += cands[c].balls.size() - cands[c].screenEnd;
        }
        if (!measureCandidates(layout, cands, finalists, false, paths, signs, req.seed, kCheckFrames, req.threads,
                               req.cancel))
            break;

        // Those whose gain on the balls they were not chosen on stands clear of the paired noise,
        // best gain over all the search balls first.
        std::vector<std::pair<double, size_t>> significant;
        for (size_t c : finalists) {
            const TuneCandidate& cand = cands[c];
            if (restBalls < 2 || cand.stalls) continue;
            double restGain = current - objectiveOf(req.target, plus(shares, cand.rest, restBalls));
            int64_t weighted = 0;
            for (size_t p = 0; p < kPocketCount; ++p) weighted += signs[p] * cand.rest[p];
            double nr = static_cast<double>(restBalls);
            double w = static_cast<double>(weighted);
            double variance = (static_cast<double>(cand.restSquares) - w * w / nr) / (nr - 1.0);
            double error = 100.0 * std::sqrt(std::max(variance, 0.0) / nr);
            if (error <= 0.0 || restGain < kSignificant * error) continue;
            VisitChange total{};
            for (size_t p = 0; p < kPocketCount; ++p) total[p] = cand.screen[p] + cand.rest[p];
            double gain = current - objectiveOf(req.target, plus(shares, total, n));
            if (gain > 0.0) significant.emplace_back(gain, c);
        }
        std::stable_sort(significant.begin(), significant.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });

        bool accepted = false;
        for (const auto& [gain, c] : significant) {
            if (cancelled()) break;
            const TuneCandidate& cand = cands[c];
            NailTable next = layout;
            next.slot[cand.slot].x = cand.x;
            next.slot[cand.slot].y = cand.y;
            if (stuckBalls(next, req.seed, req.threads, out.flights) > stuckStart) {
                ++out.rejectedStuck;
                continue;
            }
            layout = next;
            flyPaths(layout, cand.balls, req.seed, req.threads, paths);
            out.flights += cand.balls.size();
            for (size_t p = 0; p < kPocketCount; ++p) drift[p] += cand.screen[p] + cand.rest[p];
            shares = plus(startShares, drift, n);
            current = objectiveOf(req.target, shares);
            if (!moved[static_cast<size_t>(cand.slot)]) {
                moved[static_cast<size_t>(cand.slot)] = true;
                ++movedCount;
            }
            ++out.accepted;
            accepted = true;
            break;
        }
        tried = accepted ? 0 : last;
        if (progress) progress(distanceOf(req.target, shares), movedCount, out.flights);
    }
    if (cancelled()) out.cancelled = true;

    out.layout = layout;
    out.endDistance = distanceOf(req.target, shares);
    for (int s = 0; s < kNailSlots; ++s) {
        if (moved[static_cast<size_t>(s)] &&
            (layout.slot[s].x != start.slot[s].x || layout.slot[s].y != start.slot[s].y))
            out.moves.push_back(NailMove{s, start.slot[s].x, start.slot[s].y, layout.slot[s].x, layout.slot[s].y});
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return out;
}

}  // namespace pel
