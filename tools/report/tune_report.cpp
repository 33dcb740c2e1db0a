// The tune report: per pocket the start's and the result's shares (exact, or on the check
// balls), the target and the paired difference; the distance of each to the target; the moves;
// why the search stopped; the cost.
#include "tools/report/tune_report.h"

#include <cmath>
#include <cstdlib>

#include "tools/report/format.h"
#include "tools/report/numfmt.h"
#include "tools/report/parts.h"

namespace pel {

namespace {

// Writes up a finished TuneResult, as text or as JSON. tuneText picks sampledProof or exactProof
// by proof.exact, then adds the moves, the stop reason and the costs; tuneJson puts the result in
// one object and goes by the same flag. In both, A is the start layout and B the result, and each
// difference is B - A over the same proof.balls. Figures come in two scales: pocket shares are
// fractions of 1, while distances and target shares are already in points or percent, so each
// needs its own formatting helpers.
std::string pointsOf(double v, int decimals) {
    char buf[64];
    // v is printed as it stands, with no factor of 100, so callers pass points; snprintf stops at
    // the 63 characters that fit.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Decimals for a figure in points whose interval is [low, high] points.
int pointDecimals(double low, double high) { return percentDecimals(low / 100.0, high / 100.0); }

std::string distanceText(const DistanceFigure& d) {
    // One number of decimals serves the value and both ends, so they can be compared digit by
    // digit. pointDecimals scales to fractions first: [1.5, 2.5] points is looked up as [0.015,
    // 0.025].
    int dec = pointDecimals(d.low, d.high);
    return pointsOf(d.value, dec) + " [" + pointsOf(d.low, dec) + ", " + pointsOf(d.high, dec) + "]";
}

std::string moveCell(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

std::string targetCell(const TuneTarget& t, int p) {
    // With target shares each pocket shows its own figure. Otherwise just the target pocket's row
    // says max or min and the rest stay blank: pocket 2 with maximise puts "max" in row 2 alone.
    return t.shares ? fmtDouble(t.share[p]) + " %" : (p == t.pocket ? (t.maximise ? "max" : "min") : "");
}

std::string sampledProof(const TuneResult& r) {
    const TuneProof& pf = r.proof;
    const uint64_t n = pf.balls;
    std::string out = "proof on " + groupedCount(static_cast<int64_t>(n)) + " check balls (seed " +
                      std::to_string(pf.seed) + ", never flown by the search), paired\n\n";
    TextTable t{{Align::Left, Align::Right, Align::Right, Align::Right, Align::Right, Align::Right, Align::Right},
                {{"pocket", "A", "B", "B 95 %", "target", "B - A", "95 % interval"}}};
    for (int p = 0; p < kPocketCount; ++p) {
        Interval ia = shareInterval(pf.a.visits[p], pf.a.visitSquares[p], n);
        Interval ib = shareInterval(pf.b.visits[p], pf.b.visitSquares[p], n);
        ShareText sa = shareText(share(pf.a.visits[p], n), ia.low, ia.high);
        ShareText sb = shareText(share(pf.b.visits[p], n), ib.low, ib.high);
        // Taken from the paired sums, not by subtracting the two shares: both layouts fly the same
        // balls, and the two totals alone can't tell how much the per-ball differences spread.
        Difference d = pairedDifference(pf.diff.pockets[p], n);
        ShareText sd = pointsText(d.mean, d.low, d.high);
        t.rows.push_back({std::to_string(p), sa.share, sb.share, sb.interval, targetCell(r.target, p),
                          sd.share + (d.significant ? " *" : ""), sd.interval});
    }
    {
        // A ball reaches no pocket or it does: its squares are its count.
        Interval ia = shareInterval(pf.a.noPocket, pf.a.noPocket, n);
        Interval ib = shareInterval(pf.b.noPocket, pf.b.noPocket, n);
        ShareText sa = shareText(share(pf.a.noPocket, n), ia.low, ia.high);
        ShareText sb = shareText(share(pf.b.noPocket, n), ib.low, ib.high);
        Difference d = pairedDifference(pf.diff.noPocket, n);
        ShareText sd = pointsText(d.mean, d.low, d.high);
        // The blank fifth cell keeps B - A under its title, as no target applies to this row.
        t.rows.push_back(
            {"none", sa.share, sb.share, sb.interval, "", sd.share + (d.significant ? " *" : ""), sd.interval});
    }
    out += tableText(t);
    out += "*: the interval excludes zero\n\n";
    // What a distance measures depends on the target: a sum over the pockets for target shares,
    // the target pocket's own share for max or min. So with target shares a fall from A to B is
    // the gain, while under max a rise is.
    const char* what = r.target.shares ? "distance to the target (sum of |share - target|, points)"
                                       : "share of the target pocket (percent)";
    out += std::string(what) + ", 95 % interval:\n";
    out += "  A      " + distanceText(pf.distanceA) + "\n";
    out += "  B      " + distanceText(pf.distanceB) + "\n";
    const Difference& dd = pf.distanceDiff;
    // The difference is rounded by its own interval, not by those of A and B, so its decimals can
    // differ from the two lines above.
    int dec = pointDecimals(dd.low, dd.high);
    // snprintf writes a minus but no plus, so the plus is put in by hand; zero gets one too.
    out += "  B - A  " + std::string(dd.mean >= 0 ? "+" : "") + pointsOf(dd.mean, dec) + " [" + pointsOf(dd.low, dec) +
           ", " + pointsOf(dd.high, dec) + "]" + (dd.significant ? " *" : "") + "\n";
    if (r.target.shares) {
        out +=
            "  (normal interval of the per-ball contributions: the distance's linearisation at the measured shares)\n";
    }
    return out;
}

std::string exactProof(const TuneResult& r) {
    const TuneProof& pf = r.proof;
    const uint64_t n = pf.balls;
    std::string out = "proof: exact, over every one of the " + groupedCount(static_cast<int64_t>(n)) +
                      " equally likely draws of a player's launch, each counted once under A and B\n\n";
    // Finds the smallest nonzero change of a pocket, with 0.0 meaning none found yet. Changes of
    // 0, -0.004 and 0.0005 leave it at 0, then 0.004, then 0.0005. Zero changes are passed over,
    // since they would otherwise decide the decimals of the whole table.
    double smallest = 0.0;
    for (const PairedSum& s : pf.diff.pockets) {
        double d = std::fabs(exactDifference(s, n).mean);
        if (d > 0.0 && (smallest == 0.0 || d < smallest)) smallest = d;
    }
    // One precision for the table and the distances below. With no pocket changed, exactDecimals
    // gets 0.0. The none row is not searched but is printed with the same decimals.
    const int dec = exactDecimals(smallest);
    TextTable t{{Align::Left, Align::Right, Align::Right, Align::Right, Align::Right},
                {{"pocket", "A", "B", "target", "B - A"}}};
    for (int p = 0; p < kPocketCount; ++p) {
        Difference d = exactDifference(pf.diff.pockets[p], n);
        t.rows.push_back({std::to_string(p), percentText(share(pf.a.visits[p], n), dec) + " %",
                          percentText(share(pf.b.visits[p], n), dec) + " %", targetCell(r.target, p),
                          exactPointsText(d.mean, dec)});
    }
    t.rows.push_back({"none", percentText(share(pf.a.noPocket, n), dec) + " %",
                      percentText(share(pf.b.noPocket, n), dec) + " %", "",
                      exactPointsText(exactDifference(pf.diff.noPocket, n).mean, dec)});
    out += tableText(t);
    out += "none: the draws that reach no pocket; pt: percentage points\n\n";
    out += std::string(r.target.shares ? "distance to the target (sum of |share - target|, points)"
                                       : "share of the target pocket (percent)") +
           ", exact:\n";
    out += "  A      " + pointsOf(pf.distanceA.value, dec) + "\n";
    out += "  B      " + pointsOf(pf.distanceB.value, dec) + "\n";
    out += "  B - A  " + std::string(pf.distanceDiff.mean >= 0 ? "+" : "") + pointsOf(pf.distanceDiff.mean, dec) + "\n";
    out += "  stuck  A " + groupedCount(static_cast<int64_t>(pf.a.stuck)) + ", B " +
           groupedCount(static_cast<int64_t>(pf.b.stuck)) + " draws\n";
    return out;
}

std::string stopText(const TuneResult& r) {
    // There is no default, so compilers that warn about unhandled enumerators can point here when
    // TuneStop grows; a value outside the list falls through to the empty string.
    switch (r.search.stop) {
        case TuneStop::TargetMet: return "the target is met";
        case TuneStop::NoMove: return "no move within the rules helps";
        case TuneStop::Budget:
            return "its budget of " + groupedCount(static_cast<int64_t>(r.budget)) + " flights is spent";
        case TuneStop::Time:
            return "its time of " + fmtDouble(r.timeLimit) + " s is spent (the result depends on this machine's speed)";
        case TuneStop::Cancelled: return "stopped early: the best layout so far";
        case TuneStop::LittleGain:
            return "the rest of its budget would buy little more, at the rate of its latest gains";
    }
    return "";
}

}  // namespace

std::string targetText(const TuneTarget& t) {
    if (!t.shares) return std::string(t.maximise ? "max:" : "min:") + std::to_string(t.pocket);
    std::string s;
    // Shares follow in pocket order with a comma before each but the first: 20 and 15.5 start the
    // text as "20,15.5".
    for (int p = 0; p < kPocketCount; ++p) s += (p > 0 ? "," : "") + fmtDouble(t.share[p]);
    return s;
}

std::string tuneText(const TuneResult& r) {
    const TuneProof& pf = r.proof;
    std::string out = "tune " + r.layoutPath + " -> " + r.outPath + ", target " + targetText(r.target) + "\n";
    out += pf.exact ? exactProof(r) : sampledProof(r);
    out += "\n";
    if (r.search.moves.empty()) {
        out += "moves: none\n";
    } else {
        TextTable m{{Align::Right, Align::Right, Align::Right}, {{"slot", "from", "to"}}};
        for (const NailMove& mv : r.search.moves) {
            m.rows.push_back({std::to_string(mv.slot), moveCell(mv.fromX, mv.fromY), moveCell(mv.toX, mv.toY)});
        }
        out += "moves (" + std::to_string(r.search.moves.size()) + " nails):\n" + tableText(m);
    }
    const TuneSearch& s = r.search;
    out += "\nsearch stopped: " + stopText(r) + "\n";
    // The grown part appears only when the search ended with another number of balls than it began
    // with: 1000 and 4000 read "1,000 balls drawn from the exact set grown to 4,000".
    out += "search: " + groupedCount(static_cast<int64_t>(r.searchBalls)) + " balls drawn from the exact set" +
           (s.balls != r.searchBalls ? " grown to " + groupedCount(static_cast<int64_t>(s.balls)) : std::string()) +
           " (seed " + std::to_string(r.searchSeed) + "), exact distance " + pointsOf(s.startDistance, 2) + " -> " +
           pointsOf(s.endDistance, 2) + ", " + std::to_string(s.accepted) + " moves accepted (" +
           std::to_string(s.acceptedGroups) + " of pairs), " + std::to_string(s.refusedExact) +
           " refused by their exact gain" +
           (s.refusedBatches > 0 ? " (" + std::to_string(s.refusedBatches) + " batches confirmed again move by move)"
                                 : std::string()) +
           ", " + groupedCount(static_cast<int64_t>(s.flights)) + " flights (" +
           groupedCount(static_cast<int64_t>(s.spent)) + " of the budget of " +
           groupedCount(static_cast<int64_t>(r.budget)) + "), " + secondsText(s.seconds) + "\n";
    // These flights and seconds are part of the search's figures above, so they must not be added
    // to them; the totals in tuneJson too sum just the search and the proof.
    out += "  of them on the complete set (its first flight and " + std::to_string(s.confirmations) +
           " confirmations): " + groupedCount(static_cast<int64_t>(s.confirmFlights)) + " flights, " +
           secondsText(s.confirmSeconds) + "\n";
    out += "proof: " + groupedCount(static_cast<int64_t>(pf.flights)) + " flights, " + secondsText(pf.seconds) + "\n";
    return out;
}

nlohmann::ordered_json tuneJson(const TuneResult& r) {
    using J = nlohmann::ordered_json;
    const TuneProof& pf = r.proof;
    const uint64_t n = pf.balls;
    const bool exact = pf.exact;
    // The shares array starts empty and is filled below; for max or min the object names the
    // pocket in its place.
    J target = r.target.shares ? J{{"kind", "shares"}, {"shares", J::array()}}
                               : J{{"kind", r.target.maximise ? "max" : "min"}, {"pocket", r.target.pocket}};
    if (r.target.shares) {
        for (double s : r.target.share) target["shares"].push_back(s);
    }
    J pockets = J::array();
    for (int p = 0; p < kPocketCount; ++p) {
        J e{{"pocket", p}};
        e.update(pocketJson(pf.a.visits[p], pf.a.visitSquares[p], n, "", exact));
        // Without the suffix this update would replace A's members, as update overwrites equal
        // names.
        e.update(pocketJson(pf.b.visits[p], pf.b.visitSquares[p], n, "_b", exact));
        // In percent, as targetCell prints it, while share is a fraction: a target of 25 is met by
        // a share of 0.25.
        if (r.target.shares) e["target"] = r.target.share[p];
        // Merged last, so diff, its interval and significant follow the target.
        e.update(differenceJson(differenceOf(pf.diff.pockets[p], n, exact), exact));
        pockets.push_back(e);
    }
    // Names the interval as pocketJson does, so a reader can tell an exact figure from a sampled
    // one by the member's name.
    auto figure = [exact](const DistanceFigure& d) {
        return J{{"value", d.value}, {exact ? "exact" : "ci95", J::array({d.low, d.high})}};
    };
    J moves = J::array();
    for (const NailMove& m : r.search.moves) {
        moves.push_back(J{{"slot", m.slot}, {"from", J::array({m.fromX, m.fromY})}, {"to", J::array({m.toX, m.toY})}});
    }
    const TuneSearch& s = r.search;
    J check{{"exact", exact},
            {"balls", n},
            {"seed", exact ? J(nullptr) : J(pf.seed)},
            {"flights", pf.flights},
            {"seconds", pf.seconds}};
    // Absent rather than null in a sampled proof, unlike seed, which is always there and null when
    // exact.
    if (exact) check["phases"] = J::array({pf.firstPhase, pf.lastPhase});
    // Limits that are not set are written as null: a negative maxMoves, or a timeLimit of 0 or
    // less. Some names differ from their fields: balls_end is s.balls, accepted_pairs is
    // s.acceptedGroups, and budget_spent is s.spent, which is kept apart from s.flights.
    return J{{"layout", r.layoutPath},
             {"out", r.outPath},
             {"target", target},
             {"distance", r.target.shares ? "sum_abs_points" : "share_percent"},
             {"distance_interval", exact ? "exact" : (r.target.shares ? "delta_normal" : "share")},
             {"radius", r.radius},
             {"moves_limit", r.maxMoves < 0 ? J(nullptr) : J(r.maxMoves)},
             {"search",
              {{"balls", r.searchBalls},
               {"balls_end", s.balls},
               {"seed", r.searchSeed},
               {"budget", r.budget},
               {"time_limit", r.timeLimit > 0.0 ? J(r.timeLimit) : J(nullptr)},
               {"stop", tuneStopName(s.stop)},
               {"start_distance", s.startDistance},
               {"end_distance", s.endDistance},
               {"accepted", s.accepted},
               {"accepted_pairs", s.acceptedGroups},
               {"rejected_stuck", s.rejectedStuck},
               {"rejected_cost", s.rejectedCost},
               {"refused_exact", s.refusedExact},
               {"refused_batches", s.refusedBatches},
               {"confirmations", s.confirmations},
               {"stuck_draws_start", s.exactStuckStart},
               {"stuck_draws_end", s.exactStuckEnd},
               {"flights", s.flights},
               {"budget_spent", s.spent},
               {"confirm_flights", s.confirmFlights},
               {"seconds", s.seconds},
               {"confirm_seconds", s.confirmSeconds},
               {"cancelled", s.cancelled}}},
             {"check", check},
             {"pockets", pockets},
             {"no_pocket", pf.a.noPocket},
             {"no_pocket_b", pf.b.noPocket},
             {"no_pocket_share", share(pf.a.noPocket, n)},
             {"no_pocket_share_b", share(pf.b.noPocket, n)},
             {"no_pocket_diff", differenceJson(differenceOf(pf.diff.noPocket, n, exact), exact)},
             {"stuck", pf.a.stuck},
             {"stuck_b", pf.b.stuck},
             {"distance_a", figure(pf.distanceA)},
             {"distance_b", figure(pf.distanceB)},
             {"distance_diff", differenceJson(pf.distanceDiff, exact)},
             {"moves", moves},
             {"flights", s.flights + pf.flights},
             {"seconds", s.seconds + pf.seconds}};
}

}  // namespace pel
