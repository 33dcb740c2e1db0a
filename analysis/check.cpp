// The layout check. Every finding is a plain fact of the table or of a flight, said in the
// game's own terms: what the game will do with it. Nails set too close to pass between in a
// chain along a line or a smooth curve are a rail (analysis/rails.h), set so on purpose: told
// for information, not as a finding. Any other close pair is a finding.
#include "analysis/check.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace pel {

namespace {

bool offBoard(const Nail& n) { return n.x < 0 || n.x > kBoardWidth || n.y < 0 || n.y > kBoardHeight; }

std::array<int32_t, 2> at(const Nail& n) { return {n.x, n.y}; }

Finding finding(const char* kind, std::vector<int> slots, std::vector<std::array<int32_t, 2>> positions) {
    Finding f;
    f.kind = kind;
    f.slots = std::move(slots);
    f.positions = std::move(positions);
    return f;
}

// The nails near where a stuck ball was held, in slot order.
Finding stuckNear(const NailTable& culled, const StuckBall& ball) {
    Finding f;
    f.kind = "stuck";
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& n = culled.slot[i];
        if (n.active != 1) continue;
        double dx = n.x - ball.endX;
        double dy = n.y - ball.endY;
        if (dx * dx + dy * dy <= kStuckNear * kStuckNear) {
            f.slots.push_back(i);
            f.positions.push_back(at(n));
        }
    }
    return f;
}

// The close pairs that are rail links (rails true) or those that are not, each group of them
// linked by shared nails one finding, in the order of its lowest slot.
std::vector<Finding> closeGroups(const NailTable& culled, bool rails) {
    const std::vector<NailPair> all = closePairs(culled);
    const std::vector<bool> links = railLinks(culled, all);
    std::vector<Finding::Pair> pairs;
    int group[kNailSlots];
    for (int i = 0; i < kNailSlots; ++i) group[i] = i;
    auto root = [&](int i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    for (size_t k = 0; k < all.size(); ++k) {
        if (links[k] != rails) continue;
        pairs.push_back(all[k]);
        group[root(all[k].b)] = root(all[k].a);
    }
    std::map<int, size_t> byRoot;
    std::vector<Finding> out;
    for (const Finding::Pair& p : pairs) {
        auto [it, fresh] = byRoot.emplace(root(p.a), out.size());
        if (fresh) out.push_back(finding(rails ? "rail" : "too_close", {}, {}));
        out[it->second].pairs.push_back(p);
    }
    for (Finding& f : out) {
        for (const Finding::Pair& p : f.pairs) {
            f.slots.push_back(p.a);
            f.slots.push_back(p.b);
        }
        std::sort(f.slots.begin(), f.slots.end());
        f.slots.erase(std::unique(f.slots.begin(), f.slots.end()), f.slots.end());
        for (int slot : f.slots) f.positions.push_back(at(culled.slot[slot]));
    }
    return out;
}

}  // namespace

std::vector<Finding> tableFindings(const NailTable& raw) {
    std::vector<Finding> out;
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& n = raw.slot[i];
        if (n.active != 0 && n.active != 1) {
            Finding f = finding("odd_active", {i}, {at(n)});
            f.active = n.active;
            out.push_back(f);
        }
    }
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& n = raw.slot[i];
        if (n.active == 1 && offBoard(n)) out.push_back(finding("off_board", {i}, {at(n)}));
    }
    // The rest is about the nails the ball meets: those that stay after the culling.
    NailTable culled = raw;
    cullNails(culled);
    std::vector<bool> grouped(kNailSlots, false);
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& n = culled.slot[i];
        if (n.active != 1 || grouped[static_cast<size_t>(i)]) continue;
        Finding f = finding("duplicate", {i}, {at(n)});
        for (int j = i + 1; j < kNailSlots; ++j) {
            const Nail& m = culled.slot[j];
            if (m.active == 1 && m.x == n.x && m.y == n.y) {
                f.slots.push_back(j);
                f.positions.push_back(at(m));
                grouped[static_cast<size_t>(j)] = true;
            }
        }
        if (f.slots.size() > 1) out.push_back(f);
    }
    for (Finding& f : closeGroups(culled, false)) out.push_back(std::move(f));
    return out;
}

std::vector<Finding> tableRails(const NailTable& raw) {
    NailTable culled = raw;
    cullNails(culled);
    return closeGroups(culled, true);
}

CheckReport runCheck(const CheckRequest& req, const RunProgress& progress) {
    CheckReport report{};
    if (!req.read.complete) {
        Finding f = finding("incomplete_read", {}, {});
        if (req.read.partial >= 0) {
            f.slots.push_back(req.read.partial);
            f.positions.push_back(at(req.raw.slot[req.read.partial]));
        }
        f.read = req.read;
        report.findings.push_back(f);
    }
    for (Finding& f : tableFindings(req.raw)) report.findings.push_back(std::move(f));
    report.rails = tableRails(req.raw);
    report.balls = req.launches != nullptr ? req.launches->draws : req.balls;
    report.exact = req.launches != nullptr && req.launches->complete;
    if (report.exact) {
        report.firstPhase = req.launches->firstPhase;
        report.lastPhase = req.launches->lastPhase;
    }
    report.seed = req.seed;
    report.frameCap = req.frameCap;
    if (report.balls == 0) return report;

    StatsRequest stats{};
    stats.layout = req.raw;
    cullNails(stats.layout);
    stats.balls = req.balls;
    stats.seed = req.seed;
    stats.threads = req.threads;
    stats.frameCap = req.frameCap;
    stats.cancel = req.cancel;
    stats.launches = req.launches;
    stats.ranks = req.ranks;
    StatsRun run = runStats(stats, progress);
    report.flights = run.flights;
    report.seconds = run.seconds;
    report.cancelled = run.cancelled;
    // One finding per set of nails that hold balls, in the order of their first ball.
    std::map<std::vector<int>, size_t> bySlots;
    for (const StuckBall& b : run.tally.stuckBalls) {
        Finding near = stuckNear(stats.layout, b);
        auto [it, fresh] = bySlots.emplace(near.slots, report.findings.size());
        if (fresh) report.findings.push_back(near);
        report.findings[it->second].balls.push_back(b);
    }
    return report;
}

}  // namespace pel
