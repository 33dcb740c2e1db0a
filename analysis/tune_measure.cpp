// The tune search's flights, spread over the threads in blocks; every figure is an integer sum
// over balls, so the split cannot show in it.
#include "analysis/tune_measure.h"

#include <algorithm>

#include "analysis/blocks.h"

namespace pel {

namespace {

struct PathWorker {
    Flyer flyer;
    std::unique_ptr<BounceLog> log = std::make_unique<BounceLog>();
    PathWorker() { flyer.bounces = log.get(); }
};

struct Task {
    size_t candidate;
    uint64_t first, last;  // in the candidate's ball list
};

struct Change {
    VisitChange screen{}, rest{};
    int64_t restSquares = 0;
    bool stalls = false;
};

}  // namespace

void flyPaths(const NailTable& layout, const std::vector<uint64_t>& balls, uint64_t seed, int threads,
              std::vector<PathBall>& paths) {
    runWorkers<PathWorker>(
        BlockPlan{balls.size(), kBallsPerBlock, threads, nullptr}, [] { return PathWorker{}; },
        [&](PathWorker& w, uint64_t from, uint64_t to) {
            for (uint64_t k = from; k < to; ++k) paths[balls[k]] = flyPath(w.flyer, layout, seed, balls[k]);
            return to - from;
        });
}

VisitCounts flyCounts(const NailTable& layout, uint64_t from, uint64_t to, uint64_t seed, int threads) {
    struct Worker {
        Flyer flyer;
        VisitCounts counts{};
    };
    WorkersRun<Worker> ran = runWorkers<Worker>(
        BlockPlan{to > from ? to - from : 0, kBallsPerBlock, threads, nullptr}, [] { return Worker{}; },
        [&](Worker& w, uint64_t a, uint64_t b) {
            for (uint64_t i = from + a; i < from + b; ++i) {
                BallOutcome o = flyBall(w.flyer, layout, seed, i);
                for (size_t p = 0; p < kPocketCount; ++p) w.counts[p] += static_cast<uint64_t>(o.visits[p]);
            }
            return b - a;
        });
    VisitCounts out{};
    for (const Worker& w : ran.workers) {
        for (size_t p = 0; p < kPocketCount; ++p) out[p] += w.counts[p];
    }
    return out;
}

bool measureCandidates(const NailTable& layout, std::vector<TuneCandidate>& cands, const std::vector<size_t>& which,
                       bool screening, const std::vector<PathBall>& paths, const PocketSigns& signs, uint64_t seed,
                       int64_t frameCap, int threads, const std::atomic<bool>* cancel) {
    std::vector<Task> tasks;
    for (size_t c : which) {
        uint64_t first = screening ? 0 : cands[c].screenEnd;
        uint64_t last = screening ? cands[c].screenEnd : cands[c].balls.size();
        for (uint64_t at = first; at < last; at += kBallsPerBlock)
            tasks.push_back(Task{c, at, std::min(last, at + kBallsPerBlock)});
    }
    struct Worker {
        Flyer flyer;
        size_t candidate = SIZE_MAX;
        NailTable layout{};
        std::vector<Change> sums;
    };
    auto make = [&] {
        Worker w;
        w.sums.assign(cands.size(), Change{});
        return w;
    };
    auto run = [&](Worker& w, uint64_t from, uint64_t to) {
        uint64_t flown = 0;
        for (uint64_t t = from; t < to; ++t) {
            const Task& task = tasks[t];
            const TuneCandidate& c = cands[task.candidate];
            if (w.candidate != task.candidate) {
                w.candidate = task.candidate;
                w.layout = layout;
                w.layout.slot[c.slot].x = c.x;
                w.layout.slot[c.slot].y = c.y;
            }
            Change& sum = w.sums[task.candidate];
            // Once a ball of the candidate stalls, its figures no longer count: the rest of
            // its balls need not fly.
            for (uint64_t at = task.first; at < task.last && !sum.stalls; ++at) {
                uint64_t i = c.balls[at];
                BallOutcome b = flyBall(w.flyer, w.layout, seed, i, frameCap);
                if (b.stuck) sum.stalls = true;
                int64_t weighted = 0;
                for (size_t p = 0; p < kPocketCount; ++p) {
                    int64_t d = b.visits[p] - paths[i].visits[p];
                    (screening ? sum.screen : sum.rest)[p] += d;
                    weighted += signs[p] * d;
                }
                if (!screening) sum.restSquares += weighted * weighted;
            }
            flown += task.last - task.first;
        }
        return flown;
    };
    WorkersRun<Worker> ran = runWorkers<Worker>(BlockPlan{tasks.size(), 1, threads, cancel}, make, run);
    if (ran.ran.cancelled) return false;
    for (const Worker& w : ran.workers) {
        for (size_t c : which) {
            const Change& s = w.sums[c];
            for (size_t p = 0; p < kPocketCount; ++p) {
                cands[c].screen[p] += s.screen[p];
                cands[c].rest[p] += s.rest[p];
            }
            cands[c].restSquares += s.restSquares;
            cands[c].stalls = cands[c].stalls || s.stalls;
        }
    }
    return true;
}

}  // namespace pel
