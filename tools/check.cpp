// The layout check. Every finding is a plain fact of the table or of a flight, said in the
// game's own terms: what the game will do with it, not a judgement of the design (a staggered
// field has nails too close to pass between by design; check says so, and leaves it there).
#include "tools/check.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/numfmt.h"

namespace pel {

namespace {

// Turns a nail table and the flights over it into a list of findings, then renders that list as
// text or JSON. tableFindings works on the table alone, first as read and then on a culled copy.
// runCheck starts from those findings, launches balls over a culled layout and appends one finding
// for each set of nails that held balls. checkText and checkJson both read the finished
// CheckReport and choose what to print by the kind string, so a new kind needs a branch in each of
// them and an entry in the list of counts.
constexpr size_t kListedPairs = 16;  // more are left to --json: a text line stays readable

// The edges belong to the board: a nail at x 0 or exactly at kBoardWidth is on it, one at -1 or
// kBoardWidth + 1 is off.
bool offBoard(const Nail& n) { return n.x < 0 || n.x > kBoardWidth || n.y < 0 || n.y > kBoardHeight; }

std::array<int32_t, 2> at(const Nail& n) { return {n.x, n.y}; }

// Fills only what the table kinds have in common; the caller adds active, pairs or further slots
// afterwards. Slots and positions must stay parallel, entry for entry.
Finding finding(const char* kind, std::vector<int> slots, std::vector<std::array<int32_t, 2>> positions) {
    Finding f;
    f.kind = kind;
    f.slots = std::move(slots);
    f.positions = std::move(positions);
    return f;
}

std::string position(const std::array<int32_t, 2>& p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ")";
}

std::string slotList(const std::vector<int>& slots) {
    std::string s;
    for (size_t i = 0; i < slots.size(); ++i) s += (i == 0 ? "" : ", ") + std::to_string(slots[i]);
    return s;
}

// The nails near where a stuck ball was held, in slot order.
Finding stuckNear(const NailTable& culled, const StuckBall& ball) {
    // Distances run from the point where the ball was when the flight ended, and a nail exactly
    // kStuckNear away still counts. With no nail in reach the slots stay empty, which checkText
    // words as "away from every nail". The ascending slot order matters: runCheck uses the list as
    // a map key, so the same nails must always give the same vector.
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

}  // namespace

// Findings come out grouped by kind: odd_active, off_board, duplicate, too_close. The first two
// need the table as read, since culling would take away what they look for. A slot with active 2
// that also lies off the board is reported once, as odd_active, because off_board asks for active
// 1.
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
    // Marks the later members of a group already reported. With nails in slots 3, 8 and 20 at one
    // place, slot 3 collects all three, and 8 does not open a second finding with 20.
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
        // Every nail starts as a group of one; only those that found a partner are kept.
        if (f.slots.size() > 1) out.push_back(f);
    }
    // On-board coordinates are at most 640 apart, so the squared distance is an exact integer;
    // 45.3^2 = 2052.09 lies between two integers, so < and <= agree.
    const double gap2 = kPassGap * kPassGap;
    std::vector<Finding::Pair> pairs;
    // A union-find forest over the slots: group[i] is the parent of i, and a slot that is its own
    // parent is the root of its group.
    int group[kNailSlots];
    for (int i = 0; i < kNailSlots; ++i) group[i] = i;
    // Climbs to the root and on the way points each visited slot at its grandparent, which keeps
    // later climbs short.
    auto root = [&](int i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& n = culled.slot[i];
        if (n.active != 1) continue;
        for (int j = i + 1; j < kNailSlots; ++j) {
            const Nail& m = culled.slot[j];
            // Nails at one place are already a duplicate finding, so they form no pair here. They
            // can still land in the same group through a third nail close to both.
            if (m.active != 1 || (m.x == n.x && m.y == n.y)) continue;
            int64_t dx = int64_t{m.x} - n.x;
            int64_t dy = int64_t{m.y} - n.y;
            int64_t d2 = dx * dx + dy * dy;
            // Nails at (100, 100) and (130, 130) give 900 + 900 = 1800, below 2052.09, so they
            // pair at about 42.4 px. Move the second to (132, 133) and 1024 + 1089 = 2113 leaves
            // them unpaired.
            if (static_cast<double>(d2) < gap2) {
                pairs.push_back(Finding::Pair{i, j, std::sqrt(static_cast<double>(d2))});
                group[root(j)] = root(i);
            }
        }
    }
    // One finding per linked group, in the order of its lowest slot.
    std::map<int, size_t> byRoot;
    std::vector<Finding> walls;
    // This waits until every pair is joined, because a root can change as groups merge. Pairs 3-9
    // and 5-9 first make 3 the root, then hang 3 under 5. The order by lowest slot comes from the
    // pairs, not the roots: they are sorted by their first slot, and a group's lowest slot is
    // always the first of its earliest pair.
    for (const Finding::Pair& p : pairs) {
        auto [it, fresh] = byRoot.emplace(root(p.a), walls.size());
        if (fresh) walls.push_back(finding("too_close", {}, {}));
        walls[it->second].pairs.push_back(p);
    }
    for (Finding& f : walls) {
        for (const Finding::Pair& p : f.pairs) {
            f.slots.push_back(p.a);
            f.slots.push_back(p.b);
        }
        // A slot appears once for each pair it is in: 3-9 and 5-9 give 3, 9, 5, 9, reduced to 3,
        // 5, 9. Positions are filled in only after this, so that they match the final slots.
        std::sort(f.slots.begin(), f.slots.end());
        f.slots.erase(std::unique(f.slots.begin(), f.slots.end()), f.slots.end());
        for (int slot : f.slots) f.positions.push_back(at(culled.slot[slot]));
        out.push_back(f);
    }
    return out;
}

CheckReport runCheck(const CheckRequest& req, const StatsProgress& progress) {
    CheckReport report{};
    report.findings = tableFindings(req.raw);
    report.balls = req.balls;
    report.seed = req.seed;
    report.frameCap = req.frameCap;
    // With no balls the report carries the table findings alone, and seconds stays zero from the
    // value initialisation.
    if (req.balls == 0) return report;

    StatsRequest stats{};
    stats.layout = req.raw;
    // The flights and stuckNear share this culled table, so a stuck ball is never blamed on a nail
    // that culling removed.
    cullNails(stats.layout);
    stats.balls = req.balls;
    stats.seed = req.seed;
    stats.threads = req.threads;
    stats.frameCap = req.frameCap;
    StatsRun run = runStats(stats, progress);
    report.seconds = run.seconds;
    // One finding per set of nails that hold balls, in the order of their first ball.
    std::map<std::vector<int>, size_t> bySlots;
    for (const StuckBall& b : run.stuckBalls) {
        Finding near = stuckNear(stats.layout, b);
        // The index is taken before the push, so it is the place the new finding is about to get.
        // Indexes are kept rather than pointers because push_back may move the findings. Two balls
        // held by slots 12 and 13 share one finding; balls with no nail near all share the one
        // with the empty key, wherever they ended.
        auto [it, fresh] = bySlots.emplace(near.slots, report.findings.size());
        if (fresh) report.findings.push_back(near);
        report.findings[it->second].balls.push_back(b);
    }
    return report;
}

std::string checkText(const std::string& layoutPath, const CheckReport& r) {
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    // Fixes the order of the counts; a kind with no findings is still listed, with 0.
    const char* kinds[] = {"odd_active", "off_board", "duplicate", "too_close", "stuck"};
    std::string counts;
    for (const char* k : kinds) {
        size_t n = 0;
        for (const Finding& f : r.findings) n += f.kind == k ? 1 : 0;
        counts += std::string(counts.empty() ? "" : ", ") + k + " " + std::to_string(n);
    }
    line("layout     " + layoutPath);
    line("findings   " + std::to_string(r.findings.size()) + "   (" + counts + ")");
    if (r.balls > 0) {
        size_t stuck = 0;
        size_t places = 0;
        for (const Finding& f : r.findings) {
            // Only stuck findings carry balls, so the sum over all kinds is the number of stuck
            // balls.
            stuck += f.balls.size();
            places += f.kind == "stuck" ? 1 : 0;
        }
        line("balls      " + std::to_string(r.balls) + " launched, seed " + std::to_string(r.seed) + "; " +
             std::to_string(stuck) + " still in flight after " + std::to_string(r.frameCap) + " frames (stuck)" +
             (stuck > 0 ? ", held at " + std::to_string(places) + (places == 1 ? " place" : " places") : ""));
    } else {
        line("balls      none launched (--balls 0): no search for stuck balls");
    }
    line("");
    for (const Finding& f : r.findings) {
        std::string where;
        for (size_t i = 0; i < f.positions.size(); ++i) where += (i == 0 ? "" : ", ") + position(f.positions[i]);
        if (f.kind == "odd_active") {
            line("odd_active  slot " + slotList(f.slots) + " at " + where + ": active is " + std::to_string(f.active) +
                 ", not 0 or 1; the slot holds no nail (never drawn or hit) and is never reused");
        } else if (f.kind == "off_board") {
            line("off_board   slot " + slotList(f.slots) + " at " + where +
                 ": off the board (x 0 to 640, y 0 to 480); the game frees it in its first frame");
        } else if (f.kind == "duplicate") {
            // The positions of a duplicate are all equal, so the text is cut after the first
            // bracket: "(320, 200), (320, 200)" becomes "(320, 200)". The slots were gathered in
            // ascending order, so the last is the highest.
            line("duplicate   slots " + slotList(f.slots) + " at " + where.substr(0, where.find(')') + 1) +
                 ": one place; the ball only ever meets slot " + std::to_string(f.slots.back()) + ", the highest");
        } else if (f.kind == "too_close") {
            // A too_close finding is created together with its first pair, so front() and
            // positions[0] exist.
            double closest = f.pairs.front().distance;
            int32_t x0 = f.positions[0][0], x1 = x0, y0 = f.positions[0][1], y1 = y0;
            for (const Finding::Pair& p : f.pairs) closest = std::min(closest, p.distance);
            for (const auto& p : f.positions) {
                x0 = std::min(x0, p[0]);
                x1 = std::max(x1, p[0]);
                y0 = std::min(y0, p[1]);
                y1 = std::max(y1, p[1]);
            }
            // The 45.3 is written out in the text and does not follow kPassGap; change the two
            // together.
            line("too_close   " + std::to_string(f.slots.size()) + " nails in x " + std::to_string(x0) + " to " +
                 std::to_string(x1) + ", y " + std::to_string(y0) + " to " + std::to_string(y1) + ", linked by " +
                 std::to_string(f.pairs.size()) + (f.pairs.size() == 1 ? " pair" : " pairs") +
                 " under 45.3 px apart (closest " + fmtDouble(closest) +
                 " px): the ball cannot pass between the two nails of any of these pairs");
            // Exactly kListedPairs pairs are still listed; one more replaces the whole list with
            // the pointer to --json.
            if (f.pairs.size() > kListedPairs) {
                line("              the slots and pairs are listed by --json");
                continue;
            }
            std::string list;
            for (const Finding::Pair& p : f.pairs) {
                list += (list.empty() ? "" : "  ") + std::to_string(p.a) + "-" + std::to_string(p.b);
            }
            line("              pairs of slots: " + list);
        } else {
            std::string balls;
            for (size_t i = 0; i < f.balls.size(); ++i)
                balls += (i == 0 ? "" : ", ") + std::to_string(f.balls[i].index);
            line("stuck       " + std::to_string(f.balls.size()) + (f.balls.size() == 1 ? " ball (" : " balls (") +
                 balls + ") held " +
                 (f.slots.empty() ? "away from every nail" : "by slots " + slotList(f.slots) + " at " + where));
            for (const StuckBall& b : f.balls) {
                // Each ball ends with the trace arguments for its own launch, in the order x, y,
                // vx, vy. The y is the literal 40, as in checkJson.
                line("              ball " + std::to_string(b.index) + ": launched at x " + fmtDouble(b.launchX) +
                     " with (" + fmtDouble(b.launchVx) + ", " + fmtDouble(b.launchVy) + "), at (" + fmtDouble(b.endX) +
                     ", " + fmtDouble(b.endY) + ") after the cap; trace --ball " + fmtDouble(b.launchX) + ",40," +
                     fmtDouble(b.launchVx) + "," + fmtDouble(b.launchVy));
            }
        }
    }
    if (r.findings.empty()) line("nothing found");
    return out;
}

nlohmann::ordered_json checkJson(const std::string& layoutPath, const CheckReport& r) {
    using J = nlohmann::ordered_json;
    J findings = J::array();
    for (const Finding& f : r.findings) {
        J positions = J::array();
        for (const auto& p : f.positions) positions.push_back(J::array({p[0], p[1]}));
        // Fields every kind has; active, pairs and balls are added below only for the kind they
        // belong to, so a reader must look at kind first. The ordered type keeps the keys in the
        // order they are inserted.
        J item{{"kind", f.kind}, {"slots", f.slots}, {"positions", positions}};
        if (f.kind == "odd_active") item["active"] = f.active;
        if (f.kind == "too_close") {
            J pairs = J::array();
            for (const Finding::Pair& p : f.pairs) {
                pairs.push_back(J{{"slots", J::array({p.a, p.b})}, {"distance", p.distance}});
            }
            item["pairs"] = pairs;
        }
        if (f.kind == "stuck") {
            J balls = J::array();
            for (const StuckBall& b : f.balls) {
                balls.push_back(J{{"index", b.index},
                                  {"launch", J::array({b.launchX, 40.0, b.launchVx, b.launchVy})},
                                  {"at", J::array({b.endX, b.endY})}});
            }
            item["balls"] = balls;
        }
        findings.push_back(item);
    }
    return J{{"layout", layoutPath}, {"balls", r.balls},     {"seed", r.seed},
             {"frames", r.frameCap}, {"findings", findings}, {"seconds", r.seconds}};
}

}  // namespace pel
