// The tune search: greedy descent over nail moves with the flights of the search's own balls
// kept and noted, so that a tried move flies again only the balls it can change. Every sum is
// an integer sum over balls, so the split over threads cannot show in any result.
#include "analysis/tune.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "analysis/blocks.h"
#include "analysis/check.h"
#include "analysis/tune_flight.h"

namespace pel {

namespace {

// Nails tried in a round: those that most balls bounce off.
constexpr size_t kNailsPerRound = 10;

using Counts = std::array<int64_t, kPocketCount>;

struct Candidate {
    int slot;
    int32_t x, y;
    std::vector<uint64_t> balls;  // the balls the move may change
    Counts delta{};               // visits after - before, over those balls
    double objective = 0.0;
};

// Steps tried from where a nail stands: eight directions, at 1 px, half the radius and the
// radius.
std::vector<std::array<int, 2>> stepsFor(int radius) {
    std::vector<int> lengths{1, (radius + 1) / 2, radius};
    std::sort(lengths.begin(), lengths.end());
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
    double dx = static_cast<double>(ax) - bx;
    double dy = static_cast<double>(ay) - by;
    return std::sqrt(dx * dx + dy * dy) < kPassGap;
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

struct PathWorker {
    Flyer flyer;
    std::unique_ptr<BounceLog> log = std::make_unique<BounceLog>();
    PathWorker() { flyer.bounces = log.get(); }
};

// The balls given flown over layout with their paths noted into paths.
void flyPaths(const NailTable& layout, const std::vector<uint64_t>& balls, uint64_t seed, int threads,
              std::vector<PathBall>& paths) {
    runWorkers<PathWorker>(
        BlockPlan{balls.size(), kBallsPerBlock, threads, nullptr}, [] { return PathWorker{}; },
        [&](PathWorker& w, uint64_t from, uint64_t to) {
            for (uint64_t k = from; k < to; ++k) paths[balls[k]] = flyPath(w.flyer, layout, seed, balls[k]);
            return to - from;
        });
}

struct Task {
    size_t candidate;
    uint64_t first, last;
};

// Every candidate's change of the visits, flying only its balls. false when cancelled.
bool measure(const NailTable& layout, std::vector<Candidate>& cands, const std::vector<PathBall>& paths,
             const TuneRequest& req, uint64_t& flights) {
    std::vector<Task> tasks;
    for (size_t c = 0; c < cands.size(); ++c) {
        uint64_t n = cands[c].balls.size();
        for (uint64_t at = 0; at < n; at += kBallsPerBlock)
            tasks.push_back(Task{c, at, std::min(n, at + kBallsPerBlock)});
        flights += n;
    }
    struct Worker {
        Flyer flyer;
        size_t candidate = SIZE_MAX;
        NailTable layout{};
        std::vector<Counts> sums;
    };
    auto make = [&] {
        Worker w;
        w.sums.assign(cands.size(), Counts{});
        return w;
    };
    auto run = [&](Worker& w, uint64_t from, uint64_t to) {
        uint64_t flown = 0;
        for (uint64_t t = from; t < to; ++t) {
            const Task& task = tasks[t];
            const Candidate& c = cands[task.candidate];
            if (w.candidate != task.candidate) {
                w.candidate = task.candidate;
                w.layout = layout;
                w.layout.slot[c.slot].x = c.x;
                w.layout.slot[c.slot].y = c.y;
            }
            Counts& sum = w.sums[task.candidate];
            for (uint64_t at = task.first; at < task.last; ++at) {
                uint64_t i = c.balls[at];
                BallOutcome b = flyBall(w.flyer, w.layout, req.seed, i);
                for (int p = 0; p < kPocketCount; ++p)
                    sum[static_cast<size_t>(p)] += b.visits[p] - paths[i].visits[static_cast<size_t>(p)];
            }
            flown += task.last - task.first;
        }
        return flown;
    };
    WorkersRun<Worker> ran = runWorkers<Worker>(BlockPlan{tasks.size(), 1, req.threads, req.cancel}, make, run);
    if (ran.ran.cancelled) return false;
    for (const Worker& w : ran.workers) {
        for (size_t c = 0; c < cands.size(); ++c) {
            for (size_t p = 0; p < kPocketCount; ++p) cands[c].delta[p] += w.sums[c][p];
        }
    }
    return true;
}

std::array<uint64_t, kPocketCount> applied(const std::array<uint64_t, kPocketCount>& counts, const Counts& delta) {
    std::array<uint64_t, kPocketCount> out{};
    for (size_t p = 0; p < kPocketCount; ++p)
        out[p] = static_cast<uint64_t>(static_cast<int64_t>(counts[p]) + delta[p]);
    return out;
}

}  // namespace

double tuneDistance(const TuneTarget& t, const uint64_t* visits, uint64_t balls) {
    if (!t.shares) return 100.0 * share(visits[t.pocket], balls);
    double d = 0.0;
    for (int p = 0; p < kPocketCount; ++p) d += std::fabs(100.0 * share(visits[p], balls) - t.share[p]);
    return d;
}

double tuneObjective(const TuneTarget& t, const uint64_t* visits, uint64_t balls) {
    double d = tuneDistance(t, visits, balls);
    return !t.shares && t.maximise ? -d : d;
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

    std::vector<uint64_t> all(req.balls);
    for (uint64_t i = 0; i < req.balls; ++i) all[i] = i;
    std::vector<PathBall> paths(req.balls);
    flyPaths(layout, all, req.seed, req.threads, paths);
    out.flights = req.balls;
    std::array<uint64_t, kPocketCount> counts{};
    for (const PathBall& b : paths) {
        for (size_t p = 0; p < kPocketCount; ++p) counts[p] += static_cast<uint64_t>(b.visits[p]);
    }
    double current = tuneObjective(req.target, counts.data(), req.balls);
    out.startDistance = tuneDistance(req.target, counts.data(), req.balls);
    uint64_t stuckStart = stuckBalls(layout, req.seed, req.threads, out.flights);
    const auto steps = stepsFor(req.radius);
    std::vector<bool> moved(kNailSlots, false);
    int movedCount = 0;

    while (req.cancel == nullptr || !req.cancel->load()) {
        // The nails to try, most bounced off first.
        std::vector<std::pair<uint64_t, int>> order;
        for (int s = 0; s < kNailSlots; ++s) {
            if (layout.slot[s].active != 1) continue;
            if (req.maxMoves >= 0 && movedCount >= req.maxMoves && !moved[static_cast<size_t>(s)]) continue;
            uint64_t touched = 0;
            for (const PathBall& b : paths) touched += hasSlot(b.bounced, s) ? 1 : 0;
            if (touched > 0) order.emplace_back(touched, s);
        }
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (order.size() > kNailsPerRound) order.resize(kNailsPerRound);

        std::vector<Candidate> cands;
        for (const auto& [touched, s] : order) {
            for (const auto& st : steps) {
                int32_t x = layout.slot[s].x + st[0];
                int32_t y = layout.slot[s].y + st[1];
                if (!placeAllowed(start, layout, s, x, y, req.radius)) continue;
                Candidate c{s, x, y, {}, {}, 0.0};
                CellMask contact = contactCells(x, y);
                for (uint64_t i = 0; i < req.balls; ++i) {
                    if (mayChange(paths[i], s, contact)) c.balls.push_back(i);
                }
                cands.push_back(std::move(c));
            }
        }
        if (cands.empty()) break;
        if (!measure(layout, cands, paths, req, out.flights)) {
            out.cancelled = true;
            break;
        }
        std::vector<size_t> better;
        for (size_t c = 0; c < cands.size(); ++c) {
            auto after = applied(counts, cands[c].delta);
            cands[c].objective = tuneObjective(req.target, after.data(), req.balls);
            if (cands[c].objective < current) better.push_back(c);
        }
        std::stable_sort(better.begin(), better.end(),
                         [&](size_t a, size_t b) { return cands[a].objective < cands[b].objective; });
        bool accepted = false;
        for (size_t c : better) {
            if (req.cancel != nullptr && req.cancel->load()) break;
            NailTable next = layout;
            next.slot[cands[c].slot].x = cands[c].x;
            next.slot[cands[c].slot].y = cands[c].y;
            if (stuckBalls(next, req.seed, req.threads, out.flights) > stuckStart) {
                ++out.rejectedStuck;
                continue;
            }
            layout = next;
            flyPaths(layout, cands[c].balls, req.seed, req.threads, paths);
            out.flights += cands[c].balls.size();
            counts = applied(counts, cands[c].delta);
            current = cands[c].objective;
            if (!moved[static_cast<size_t>(cands[c].slot)]) {
                moved[static_cast<size_t>(cands[c].slot)] = true;
                ++movedCount;
            }
            ++out.accepted;
            accepted = true;
            break;
        }
        if (progress) progress(tuneDistance(req.target, counts.data(), req.balls), movedCount, out.flights);
        if (!accepted) break;
    }
    if (req.cancel != nullptr && req.cancel->load()) out.cancelled = true;

    out.layout = layout;
    out.endDistance = tuneDistance(req.target, counts.data(), req.balls);
    for (int s = 0; s < kNailSlots; ++s) {
        if (moved[static_cast<size_t>(s)] &&
            (layout.slot[s].x != start.slot[s].x || layout.slot[s].y != start.slot[s].y))
            out.moves.push_back(NailMove{s, start.slot[s].x, start.slot[s].y, layout.slot[s].x, layout.slot[s].y});
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return out;
}

}  // namespace pel
