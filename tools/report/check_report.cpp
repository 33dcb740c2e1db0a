// The check report. Every finding is said in the game's own terms: what the game will do with
// it, with what a designer needs to find it again (slots, positions, the trace of a stuck ball).
#include "tools/report/check_report.h"

#include <algorithm>

#include "tools/report/format.h"
#include "tools/report/numfmt.h"

namespace pel {

namespace {

// Turns a finished check into lines of text for people or into one JSON object, both from the same
// CheckReport. The text opens with a summary, goes on to the findings in the order they arrive,
// and ends with the rails, which are left out of the count of findings. Whether the check was
// exact or sampled decides how stuck balls are told: an exact launch carries a weight, the number
// of draws that lead to it, while a sampled ball counts as one. The text rounds figures and may
// cut long lists short; the JSON does neither.
constexpr size_t kListedPairs = 16;    // more are left to --json: a text line stays readable
constexpr size_t kListedLaunches = 8;  // of an exact check's stuck launches; --json lists them all

// A word for a POSIX shell: as it stands when it holds nothing the shell reads specially, in
// single quotes otherwise.
std::string shellWord(const std::string& s) {
    // An empty word must be quoted too, or it would vanish from the command line and shift the
    // arguments after it. Any byte outside this list, such as a blank or a non-ASCII letter, sends
    // the whole word to the quoted form.
    if (!s.empty() && s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./-+=:,") ==
                          std::string::npos)
        return s;
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so each quote in the word closes the string,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The command that flies a stuck launch again and shows it, every bit of its launch kept.
std::string traceCommand(const std::string& layoutPath, const StuckBall& b, int64_t frames) {
    // The four launch figures follow one another as x, y, vx, vy without blanks, so they stay one
    // argument. Passing the check's frame cap lets the trace run as long as the check did.
    return "pelmora-sim trace --layout " + shellWord(layoutPath) + " --ball " + fmtDouble(b.launchX) + "," +
           fmtDouble(b.launchY) + "," + fmtDouble(b.launchVx) + "," + fmtDouble(b.launchVy) + " --frames " +
           std::to_string(frames);
}

// The duplicate line in addFinding cuts its text at the first closing parenthesis, so this form
// must hold just one, at its end.
std::string position(const std::array<int32_t, 2>& p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ")";
}

std::string slotList(const std::vector<int>& slots) {
    std::string s;
    for (size_t i = 0; i < slots.size(); ++i) s += (i == 0 ? "" : ", ") + std::to_string(slots[i]);
    return s;
}

void addLine(std::string& out, const std::string& s) { out += s + "\n"; }

// The findings counted by kind, and what the search for stuck balls flew.
void addSummary(std::string& out, const std::string& layoutPath, const CheckReport& r) {
    // Each kind is printed in this order even when its count is zero. A kind missing here would
    // still be in the total but not in the parentheses, so a new kind needs an entry.
    const char* kinds[] = {"incomplete_read", "odd_active", "off_board", "duplicate", "too_close", "stuck"};
    std::string counts;
    for (const char* k : kinds) {
        size_t n = 0;
        for (const Finding& f : r.findings) n += f.kind == k ? 1 : 0;
        counts += std::string(counts.empty() ? "" : ", ") + k + " " + std::to_string(n);
    }
    addLine(out, "layout     " + layoutPath);
    addLine(out, "findings   " + std::to_string(r.findings.size()) + "   (" + counts + ")");
    if (!r.rails.empty()) {
        addLine(out, "rails      " + std::to_string(r.rails.size()) +
                         "   (nails too close to pass between in chains along a line or a smooth curve: set so on "
                         "purpose, for information)");
    }
    if (r.balls > 0 && r.exact) {
        // Two stuck findings, one with launches of weight 3 and 5 and one with a launch of weight
        // 2, give 10 draws, 3 launches and 2 places.
        uint64_t stuck = 0;
        size_t launches = 0;
        size_t places = 0;
        for (const Finding& f : r.findings) {
            for (const StuckBall& b : f.balls) stuck += b.weight;
            launches += f.balls.size();
            places += f.kind == "stuck" ? 1 : 0;
        }
        addLine(out,
                "balls      " + groupedCount(static_cast<int64_t>(r.balls)) +
                    " draws, every launch a player can make (exact; " + groupedCount(static_cast<int64_t>(r.flights)) +
                    " flights); " + groupedCount(static_cast<int64_t>(stuck)) + " draws (" +
                    groupedCount(static_cast<int64_t>(launches)) + " launches) still in flight after " +
                    groupedCount(static_cast<int64_t>(r.frameCap)) + " frames (stuck)" +
                    (stuck > 0 ? ", held at " + std::to_string(places) + (places == 1 ? " place" : " places") : ""));
    } else if (r.balls > 0) {
        // In a sample each stuck ball is one launch, so the balls are counted and their weights
        // are not read.
        size_t stuck = 0;
        size_t places = 0;
        for (const Finding& f : r.findings) {
            stuck += f.balls.size();
            places += f.kind == "stuck" ? 1 : 0;
        }
        addLine(out,
                "balls      " + groupedCount(static_cast<int64_t>(r.balls)) + " launched, seed " +
                    std::to_string(r.seed) + "; " + groupedCount(static_cast<int64_t>(stuck)) +
                    " still in flight after " + groupedCount(static_cast<int64_t>(r.frameCap)) + " frames (stuck)" +
                    (stuck > 0 ? ", held at " + std::to_string(places) + (places == 1 ? " place" : " places") : ""));
    } else {
        addLine(out, "balls      none launched (--balls 0): no search for stuck balls");
    }
    addLine(out, "");
}

// A group of close pairs (too_close, rail): where its nails stand, how close, what that means,
// and its pairs while they fit a line.
void addCloseGroup(std::string& out, const Finding& f, const std::string& head, const std::string& meaning) {
    // The group must have at least one pair and one position, since both the closest distance and
    // the box start from the first entry.
    double closest = f.pairs.front().distance;
    int32_t x0 = f.positions[0][0], x1 = x0, y0 = f.positions[0][1], y1 = y0;
    for (const Finding::Pair& p : f.pairs) closest = std::min(closest, p.distance);
    // The box that holds the group: nails at (10, 40), (14, 42) and (9, 45) read as x 9 to 14, y
    // 40 to 45.
    for (const auto& p : f.positions) {
        x0 = std::min(x0, p[0]);
        x1 = std::max(x1, p[0]);
        y0 = std::min(y0, p[1]);
        y1 = std::max(y1, p[1]);
    }
    addLine(out, head + std::to_string(f.slots.size()) + " nails in x " + std::to_string(x0) + " to " +
                     std::to_string(x1) + ", y " + std::to_string(y0) + " to " + std::to_string(y1) + ", linked by " +
                     std::to_string(f.pairs.size()) + (f.pairs.size() == 1 ? " pair" : " pairs") + " under " +
                     roundedText(kPassGap) + " px apart (closest " + roundedText(closest) + " px): " + meaning);
    // Sixteen pairs are still written out; from seventeen on this pointer to the JSON takes the
    // place of the whole list, not just of its tail.
    if (f.pairs.size() > kListedPairs) {
        addLine(out, "              the slots and pairs are listed by --json");
        return;
    }
    std::string list;
    // Pairs stand two blanks apart, as in 3-7  7-12, so that the dash clearly binds the two slots
    // of one pair.
    for (const Finding::Pair& p : f.pairs) {
        list += (list.empty() ? "" : "  ") + std::to_string(p.a) + "-" + std::to_string(p.b);
    }
    addLine(out, "              pairs of slots: " + list);
}

// Stuck launches of the exact set, by weight, the first few with the command that traces them.
void addStuckExact(std::string& out, const std::string& layoutPath, const CheckReport& r, const Finding& f,
                   const std::string& where) {
    // The headline counts all the draws of the group, including those of launches that the loop
    // below does not list.
    uint64_t draws = 0;
    for (const StuckBall& b : f.balls) draws += b.weight;
    addLine(out, "stuck       " + groupedCount(static_cast<int64_t>(draws)) + " draws (" +
                     std::to_string(f.balls.size()) + (f.balls.size() == 1 ? " launch" : " launches") + ") held " +
                     (f.slots.empty() ? "away from every nail" : "by slots " + slotList(f.slots) + " at " + where));
    // The launches are taken in the order the finding holds them; nothing is sorted here, so the
    // heaviest come first only if they were stored that way.
    for (size_t i = 0; i < f.balls.size() && i < kListedLaunches; ++i) {
        const StuckBall& b = f.balls[i];
        // The launch is rounded for reading, while the command after it carries the full figures.
        // Flying the rounded ones could give another path.
        addLine(out, "              " + groupedCount(static_cast<int64_t>(b.weight)) + " draws: launched at x " +
                         fixedText(b.launchX, 1) + " with (" + fixedText(b.launchVx, 2) + ", " +
                         fixedText(b.launchVy, 2) + "); " + traceCommand(layoutPath, b, r.frameCap));
    }
    if (f.balls.size() > kListedLaunches) addLine(out, "              the other launches are listed by --json");
}

// Stuck sampled balls, each with the trace command that flies it again.
void addStuckSampled(std::string& out, const Finding& f, const std::string& where) {
    // The indexes are gathered first because the headline names all the balls before the detail
    // lines take them one by one.
    std::string balls;
    for (size_t i = 0; i < f.balls.size(); ++i) balls += (i == 0 ? "" : ", ") + std::to_string(f.balls[i].index);
    addLine(out, "stuck       " + std::to_string(f.balls.size()) + (f.balls.size() == 1 ? " ball (" : " balls (") +
                     balls + ") held " +
                     (f.slots.empty() ? "away from every nail" : "by slots " + slotList(f.slots) + " at " + where));
    for (const StuckBall& b : f.balls) {
        // The trace command keeps every bit, so that it flies the very same ball again.
        addLine(out, "              ball " + std::to_string(b.index) + ": launched at x " + fixedText(b.launchX, 1) +
                         " with (" + fixedText(b.launchVx, 2) + ", " + fixedText(b.launchVy, 2) + "), at (" +
                         fixedText(b.endX, 1) + ", " + fixedText(b.endY, 1) + ") after the cap; trace --ball " +
                         fmtDouble(b.launchX) + "," + fmtDouble(b.launchY) + "," + fmtDouble(b.launchVx) + "," +
                         fmtDouble(b.launchVy));
    }
}

void addFinding(std::string& out, const std::string& layoutPath, const CheckReport& r, const Finding& f) {
    // All positions joined in order, for the kinds that name places. An incomplete read reports a
    // place in the input instead and leaves this unused.
    std::string where;
    for (size_t i = 0; i < f.positions.size(); ++i) where += (i == 0 ? "" : ", ") + position(f.positions[i]);
    // A negative partial means that no slot was read in part, and the phrase is dropped; slot 0 is
    // a real slot, hence the test for at least zero.
    if (f.kind == "incomplete_read") {
        addLine(out, "incomplete_read  reading stopped at " + readStopText(f.read) + ": the game reads the " +
                         std::to_string(f.read.slots) + " records before it" +
                         (f.read.partial >= 0 ? " and a part of slot " + std::to_string(f.read.partial) : "") +
                         ", nothing from there on; a save writes what was read");
    } else if (f.kind == "odd_active") {
        addLine(out, "odd_active  slot " + slotList(f.slots) + " at " + where + ": active is " +
                         std::to_string(f.active) +
                         ", not 0 or 1; the slot holds no nail (never drawn or hit) and is never reused");
    } else if (f.kind == "off_board") {
        addLine(out, "off_board   slot " + slotList(f.slots) + " at " + where + ": off the board (x 0 to " +
                         std::to_string(kBoardWidth) + ", y 0 to " + std::to_string(kBoardHeight) +
                         "); the game frees it in its first frame");
    } else if (f.kind == "duplicate") {
        // Duplicates share one place, so the joined text is cut after its first closing
        // parenthesis: (12, 40), (12, 40) becomes (12, 40). The slots must be in ascending order
        // and not empty, because the last one is named as the highest.
        addLine(out, "duplicate   slots " + slotList(f.slots) + " at " + where.substr(0, where.find(')') + 1) +
                         ": one place; the ball only ever meets slot " + std::to_string(f.slots.back()) +
                         ", the highest");
    } else if (f.kind == "too_close") {
        addCloseGroup(out, f, "too_close   ", "the ball cannot pass between the two nails of any of these pairs");
    } else if (r.exact) {
        // Whatever kind was not matched above is written as stuck, so a new kind needs its own
        // branch before this one. The mode of the whole check, not the finding, picks the form.
        addStuckExact(out, layoutPath, r, f, where);
    } else {
        addStuckSampled(out, f, where);
    }
}

nlohmann::ordered_json pairsJson(const Finding& f) {
    using J = nlohmann::ordered_json;
    J pairs = J::array();
    // The JSON library reads a braced list of pairs that each begin with a string as an object,
    // which is how each entry gets its named members. The distance goes in unrounded.
    for (const Finding::Pair& p : f.pairs)
        pairs.push_back(J{{"slots", J::array({p.a, p.b})}, {"distance", p.distance}});
    return pairs;
}

}  // namespace

// Rails do not keep the closing line away: a layout with rails but no findings lists them and
// still ends with "nothing found".
std::string checkText(const std::string& layoutPath, const CheckReport& r) {
    std::string out;
    addSummary(out, layoutPath, r);
    for (const Finding& f : r.findings) addFinding(out, layoutPath, r, f);
    for (const Finding& f : r.rails) {
        addCloseGroup(out, f, "rail        ", "a rail the ball cannot pass through (for information, not a finding)");
    }
    if (r.findings.empty()) addLine(out, "nothing found");
    return out;
}

nlohmann::ordered_json checkJson(const std::string& layoutPath, const CheckReport& r) {
    using J = nlohmann::ordered_json;
    // Created as an array because a default JSON value is null; a check without findings then
    // yields [] and readers can loop over it without a special case.
    J findings = J::array();
    for (const Finding& f : r.findings) {
        J positions = J::array();
        for (const auto& p : f.positions) positions.push_back(J::array({p[0], p[1]}));
        J item{{"kind", f.kind}, {"slots", f.slots}, {"positions", positions}};
        // Members that belong to one kind are added for that kind alone, so a reader should look
        // at kind before asking for active, line, pairs or balls.
        if (f.kind == "odd_active") item["active"] = f.active;
        if (f.kind == "incomplete_read") {
            item["line"] = f.read.line;
            item["column"] = f.read.column;
        }
        if (f.kind == "too_close") item["pairs"] = pairsJson(f);
        if (f.kind == "stuck") {
            J balls = J::array();
            for (const StuckBall& b : f.balls) {
                J ball{{"index", b.index},
                       {"launch", J::array({b.launchX, b.launchY, b.launchVx, b.launchVy})},
                       {"at", J::array({b.endX, b.endY})}};
                // Weight and command are given for an exact check only. A sampled ball is told by
                // its index, and its launch figures are in the launch member in either case.
                if (r.exact) {
                    ball["draws"] = b.weight;
                    ball["trace"] = traceCommand(layoutPath, b, r.frameCap);
                }
                balls.push_back(ball);
            }
            item["balls"] = balls;
        }
        findings.push_back(item);
    }
    // Rails have the slots, positions and pairs of a close group but no kind, as they have their
    // own list.
    J rails = J::array();
    for (const Finding& f : r.rails) {
        J positions = J::array();
        for (const auto& p : f.positions) positions.push_back(J::array({p[0], p[1]}));
        rails.push_back(J{{"slots", f.slots}, {"positions", positions}, {"pairs", pairsJson(f)}});
    }
    // An exact check covers the launches instead of drawing them, so its seed is null. Both
    // branches are wrapped in J because the conditional operator needs one common type.
    J j{{"layout", layoutPath}, {"balls", r.balls},     {"seed", r.exact ? J(nullptr) : J(r.seed)},
        {"frames", r.frameCap}, {"findings", findings}, {"rails", rails},
        {"seconds", r.seconds}};
    // The object keeps the order of insertion, so these members follow the ones above. Flights and
    // phases exist only when exact is true.
    j["exact"] = r.exact;
    if (r.exact) {
        j["flights"] = r.flights;
        j["phases"] = J::array({r.firstPhase, r.lastPhase});
    }
    return j;
}

}  // namespace pel
