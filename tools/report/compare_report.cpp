// The JSON object is the stats object of layout A with layout B's members beside each of A's
// (suffix _b) and the differences after them, so that a reader of stats reads it as well.
#include "tools/report/compare_report.h"

#include "tools/report/format.h"
#include "tools/report/parts.h"

namespace pel {

namespace {

// A share to the decimals its own interval supports.
std::string shareCell(uint64_t count, uint64_t squares, uint64_t balls) {
    Interval ci = shareInterval(count, squares, balls);
    return shareText(share(count, balls), ci.low, ci.high).share;
}

}  // namespace

std::string compareText(const std::string& pathA, const std::string& pathB, uint64_t seed, const CompareRun& run) {
    const StatsTotals& a = run.a.totals;
    const StatsTotals& b = run.b.totals;
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("layout A   " + pathA);
    line("layout B   " + pathB);
    line("balls      " + groupedCount(static_cast<int64_t>(a.balls)) + "   seed " + std::to_string(seed) +
         "   threads " + std::to_string(run.threads) + "   the same balls under both layouts (paired)");
    line("");
    TextTable table{{Align::Left, Align::Right, Align::Right, Align::Right, Align::Right, Align::Left},
                    {{"pocket", "share A", "share B", "B - A", "95 % interval", ""}}};
    auto row = [&](const std::string& name, std::string shareA, std::string shareB, const Difference& d) {
        ShareText diff = pointsText(d.mean, d.low, d.high);
        table.rows.push_back(
            {name, std::move(shareA), std::move(shareB), diff.share, diff.interval, d.significant ? "*" : ""});
    };
    for (int i = 0; i < kPocketCount; ++i) {
        row(std::to_string(i), shareCell(a.visits[i], a.visitSquares[i], a.balls),
            shareCell(b.visits[i], b.visitSquares[i], b.balls), pairedDifference(run.diff.pockets[i], a.balls));
    }
    row("none", shareCell(a.noPocket, a.noPocket, a.balls), shareCell(b.noPocket, b.noPocket, b.balls),
        pairedDifference(run.diff.noPocket, a.balls));
    out += tableText(table);
    line("shares are visits per ball; none: balls that reached no pocket; pt: percentage points");
    line("B - A: the mean over the balls of (under B - under A), with mean +- 1.96 sd / sqrt(balls)");
    line("*: the interval excludes zero; the difference is not the noise of this sample");
    line("");
    line("stuck      A " + groupedCount(static_cast<int64_t>(a.stuck)) + "   B " +
         groupedCount(static_cast<int64_t>(b.stuck)));
    line("frames     mean A " + roundedText(meanFrames(a)) + "   B " + roundedText(meanFrames(b)) + "   max A " +
         groupedCount(a.frameMax) + "   B " + groupedCount(b.frameMax));
    line("time       " + timeText(a.balls, run.seconds) + "   (each ball flown under both layouts)");
    return out;
}

nlohmann::ordered_json compareJson(const std::string& pathA, const std::string& pathB, uint64_t seed,
                                   const CompareRun& run) {
    using J = nlohmann::ordered_json;
    const StatsTotals& a = run.a.totals;
    const StatsTotals& b = run.b.totals;
    J pockets = J::array();
    for (int i = 0; i < kPocketCount; ++i) {
        J p = pocketJson(a.visits[i], a.visitSquares[i], a.balls);
        p.update(pocketJson(b.visits[i], b.visitSquares[i], b.balls, "_b"));
        p.update(differenceJson(pairedDifference(run.diff.pockets[i], a.balls)));
        pockets.push_back(p);
    }
    return J{
        {"layout", pathA},
        {"layout_b", pathB},
        {"balls", a.balls},
        {"seed", seed},
        {"threads", run.threads},
        {"pockets", pockets},
        {"no_pocket", a.noPocket},
        {"no_pocket_b", b.noPocket},
        {"no_pocket_diff", differenceJson(pairedDifference(run.diff.noPocket, a.balls))},
        {"stuck", a.stuck},
        {"stuck_b", b.stuck},
        {"frames", framesJson(a)},
        {"frames_b", framesJson(b)},
        {"seconds", run.seconds},
        {"balls_per_second", ballsPerSecond(a.balls, run.seconds)},
    };
}

}  // namespace pel
