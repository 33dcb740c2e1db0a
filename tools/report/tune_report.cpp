// The tune report: per pocket the start's and the result's shares on the check balls, the
// target and the paired difference; the distance of each to the target; the moves; the cost.
#include "tools/report/tune_report.h"

#include <cmath>

#include "tools/report/format.h"
#include "tools/report/numfmt.h"
#include "tools/report/parts.h"

namespace pel {

namespace {

std::string pointsOf(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Decimals for a figure in points whose interval is [low, high] points.
int pointDecimals(double low, double high) { return percentDecimals(low / 100.0, high / 100.0); }

std::string distanceText(const DistanceFigure& d) {
    int dec = pointDecimals(d.low, d.high);
    return pointsOf(d.value, dec) + " [" + pointsOf(d.low, dec) + ", " + pointsOf(d.high, dec) + "]";
}

std::string moveCell(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

}  // namespace

std::string targetText(const TuneTarget& t) {
    if (!t.shares) return std::string(t.maximise ? "max:" : "min:") + std::to_string(t.pocket);
    std::string s;
    for (int p = 0; p < kPocketCount; ++p) s += (p > 0 ? "," : "") + fmtDouble(t.share[p]);
    return s;
}

std::string tuneText(const TuneResult& r) {
    const TuneProof& pf = r.proof;
    const uint64_t n = pf.balls;
    std::string out = "tune " + r.layoutPath + " -> " + r.outPath + ", target " + targetText(r.target) + "\n";
    out += "proof on " + groupedCount(static_cast<int64_t>(n)) + " check balls (seed " + std::to_string(pf.seed) +
           ", never flown by the search), paired\n\n";
    TextTable t{{Align::Left, Align::Right, Align::Right, Align::Right, Align::Right, Align::Right, Align::Right},
                {{"pocket", "A", "B", "B 95 %", "target", "B - A", "95 % interval"}}};
    for (int p = 0; p < kPocketCount; ++p) {
        Interval ia = shareInterval(pf.a.visits[p], pf.a.visitSquares[p], n);
        Interval ib = shareInterval(pf.b.visits[p], pf.b.visitSquares[p], n);
        ShareText sa = shareText(share(pf.a.visits[p], n), ia.low, ia.high);
        ShareText sb = shareText(share(pf.b.visits[p], n), ib.low, ib.high);
        Difference d = pairedDifference(pf.diff.pockets[p], n);
        ShareText sd = pointsText(d.mean, d.low, d.high);
        std::string target = r.target.shares ? fmtDouble(r.target.share[p]) + " %"
                                             : (p == r.target.pocket ? (r.target.maximise ? "max" : "min") : "");
        t.rows.push_back({std::to_string(p), sa.share, sb.share, sb.interval, target,
                          sd.share + (d.significant ? " *" : ""), sd.interval});
    }
    out += tableText(t);
    out += "*: the interval excludes zero\n\n";
    const char* what = r.target.shares ? "distance to the target (sum of |share - target|, points)"
                                       : "share of the target pocket (percent)";
    out += std::string(what) + ", 95 % interval:\n";
    out += "  A      " + distanceText(pf.distanceA) + "\n";
    out += "  B      " + distanceText(pf.distanceB) + "\n";
    const Difference& dd = pf.distanceDiff;
    int dec = pointDecimals(dd.low, dd.high);
    out += "  B - A  " + std::string(dd.mean >= 0 ? "+" : "") + pointsOf(dd.mean, dec) + " [" + pointsOf(dd.low, dec) +
           ", " + pointsOf(dd.high, dec) + "]" + (dd.significant ? " *" : "") + "\n";
    if (r.target.shares) {
        out +=
            "  (normal interval of the per-ball contributions: the distance's linearisation at the measured shares)\n";
    }
    out += "\n";
    if (r.search.moves.empty()) {
        out += "moves: none (no tried move improved on the start by more than the noise)\n";
    } else {
        TextTable m{{Align::Right, Align::Right, Align::Right}, {{"slot", "from", "to"}}};
        for (const NailMove& mv : r.search.moves) {
            m.rows.push_back({std::to_string(mv.slot), moveCell(mv.fromX, mv.fromY), moveCell(mv.toX, mv.toY)});
        }
        out += "moves (" + std::to_string(r.search.moves.size()) + " nails):\n" + tableText(m);
    }
    out += "\nsearch: " + groupedCount(static_cast<int64_t>(r.searchBalls)) + " balls (seed " +
           std::to_string(r.searchSeed) + "), distance " + pointsOf(r.search.startDistance, 2) + " -> " +
           pointsOf(r.search.endDistance, 2) + ", " + std::to_string(r.search.accepted) + " moves accepted, " +
           groupedCount(static_cast<int64_t>(r.search.flights)) + " flights, " + secondsText(r.search.seconds) +
           (r.search.cancelled ? " (stopped early: the best layout so far)" : "") + "\n";
    out += "proof: " + groupedCount(static_cast<int64_t>(pf.flights)) + " flights, " + secondsText(pf.seconds) + "\n";
    return out;
}

nlohmann::ordered_json tuneJson(const TuneResult& r) {
    using J = nlohmann::ordered_json;
    const TuneProof& pf = r.proof;
    const uint64_t n = pf.balls;
    J target = r.target.shares ? J{{"kind", "shares"}, {"shares", J::array()}}
                               : J{{"kind", r.target.maximise ? "max" : "min"}, {"pocket", r.target.pocket}};
    if (r.target.shares) {
        for (double s : r.target.share) target["shares"].push_back(s);
    }
    J pockets = J::array();
    for (int p = 0; p < kPocketCount; ++p) {
        J e{{"pocket", p}};
        e.update(pocketJson(pf.a.visits[p], pf.a.visitSquares[p], n));
        e.update(pocketJson(pf.b.visits[p], pf.b.visitSquares[p], n, "_b"));
        if (r.target.shares) e["target"] = r.target.share[p];
        e.update(differenceJson(pairedDifference(pf.diff.pockets[p], n)));
        pockets.push_back(e);
    }
    auto figure = [](const DistanceFigure& d) { return J{{"value", d.value}, {"ci95", J::array({d.low, d.high})}}; };
    J moves = J::array();
    for (const NailMove& m : r.search.moves) {
        moves.push_back(J{{"slot", m.slot}, {"from", J::array({m.fromX, m.fromY})}, {"to", J::array({m.toX, m.toY})}});
    }
    return J{{"layout", r.layoutPath},
             {"out", r.outPath},
             {"target", target},
             {"distance", r.target.shares ? "sum_abs_points" : "share_percent"},
             {"distance_interval", r.target.shares ? "delta_normal" : "share"},
             {"radius", r.radius},
             {"moves_limit", r.maxMoves < 0 ? J(nullptr) : J(r.maxMoves)},
             {"search",
              {{"balls", r.searchBalls},
               {"seed", r.searchSeed},
               {"start_distance", r.search.startDistance},
               {"end_distance", r.search.endDistance},
               {"accepted", r.search.accepted},
               {"rejected_stuck", r.search.rejectedStuck},
               {"flights", r.search.flights},
               {"seconds", r.search.seconds},
               {"cancelled", r.search.cancelled}}},
             {"check", {{"balls", n}, {"seed", pf.seed}, {"flights", pf.flights}, {"seconds", pf.seconds}}},
             {"pockets", pockets},
             {"no_pocket", pf.a.noPocket},
             {"no_pocket_b", pf.b.noPocket},
             {"no_pocket_diff", differenceJson(pairedDifference(pf.diff.noPocket, n))},
             {"stuck", pf.a.stuck},
             {"stuck_b", pf.b.stuck},
             {"distance_a", figure(pf.distanceA)},
             {"distance_b", figure(pf.distanceB)},
             {"distance_diff", differenceJson(pf.distanceDiff)},
             {"moves", moves},
             {"flights", r.search.flights + pf.flights},
             {"seconds", r.search.seconds + pf.seconds}};
}

}  // namespace pel
