// The JSON object is the stats object of layout A with layout B's members beside each of A's
// (suffix _b) and the differences after them, so that a reader of stats reads it as well.
#include "tools/report/compare_report.h"

#include <cmath>

#include "tools/report/format.h"
#include "tools/report/parts.h"

namespace pel {

namespace {

// A share to the decimals its own interval supports.
std::string shareCell(uint64_t count, uint64_t squares, uint64_t balls) {
    // The width of the interval sets the decimals, and the interval itself is dropped. From 0.355
    // to 0.369 is 1.4 points, which gives one decimal, so a share of 0.3619 reads 36.2 %.
    Interval ci = shareInterval(count, squares, balls);
    return shareText(share(count, balls), ci.low, ci.high).share;
}

// The table of a sampled comparison: shares, the paired difference and its interval.
std::string sampledTable(const CompareRun& run) {
    const StatsTotals& a = run.a.totals;
    const StatsTotals& b = run.b.totals;
    TextTable table{{Align::Left, Align::Right, Align::Right, Align::Right, Align::Right, Align::Left},
                    {{"pocket", "share A", "share B", "B - A", "95 % interval", ""}}};
    // Both shares arrive as finished text, each with decimals from its own interval, so A and B
    // may show different precision in one row. The difference is sized by the paired interval.
    auto row = [&](const std::string& name, std::string shareA, std::string shareB, const Difference& d) {
        ShareText diff = pointsText(d.mean, d.low, d.high);
        table.rows.push_back(
            {name, std::move(shareA), std::move(shareB), diff.share, diff.interval, d.significant ? "*" : ""});
    };
    // A ball may count more than once in a pocket, so the spread needs the sum of squares beside
    // the sum of visits. The difference is divided by A's balls, which holds because both layouts
    // fly the same ones.
    for (int i = 0; i < kPocketCount; ++i) {
        row(std::to_string(i), shareCell(a.visits[i], a.visitSquares[i], a.balls),
            shareCell(b.visits[i], b.visitSquares[i], b.balls), pairedDifference(run.diff.pockets[i], a.balls));
    }
    // A ball either reaches no pocket or does not, so its count is 0 or 1 and equals its own
    // square; the same total therefore serves for both sums.
    row("none", shareCell(a.noPocket, a.noPocket, a.balls), shareCell(b.noPocket, b.noPocket, b.balls),
        pairedDifference(run.diff.noPocket, a.balls));
    std::string out = tableText(table);
    out += "shares are visits per ball; none: balls that reached no pocket; pt: percentage points\n";
    out += "B - A: the mean over the balls of (under B - under A), with mean +- 1.96 sd / sqrt(balls)\n";
    out += "*: the interval excludes zero; the difference is not the noise of this sample\n";
    return out;
}

// The table of an exact comparison: shares and differences to the decimals that show every
// difference that is not zero.
std::string exactTable(const CompareRun& run) {
    const StatsTotals& a = run.a.totals;
    const StatsTotals& b = run.b.totals;
    // Zero stands for no difference found yet. If it is still zero at the end, the layouts agree
    // everywhere and exactDecimals returns its minimum of four.
    double smallest = 0.0;
    auto consider = [&](const PairedSum& s) {
        double d = std::fabs(exactDifference(s, a.balls).mean);
        // Zero differences are passed over, as they print as 0 pt at any precision. With 0, 0.002
        // and -0.00000003 the smallest is 0.00000003, or 0.000003 points, which takes six decimals
        // to show.
        if (d > 0.0 && (smallest == 0.0 || d < smallest)) smallest = d;
    };
    for (const PairedSum& s : run.diff.pockets) consider(s);
    consider(run.diff.noPocket);
    // One number of decimals serves all shares and differences, so it must be known before the
    // first row is built. exactDecimals stops at eight.
    const int d = exactDecimals(smallest);
    TextTable table{{Align::Left, Align::Right, Align::Right, Align::Right, Align::Left},
                    {{"pocket", "share A", "share B", "B - A", ""}}};
    auto row = [&](const std::string& name, uint64_t countA, uint64_t countB, const PairedSum& s) {
        Difference diff = exactDifference(s, a.balls);
        table.rows.push_back({name, percentText(share(countA, a.balls), d) + " %",
                              percentText(share(countB, b.balls), d) + " %", exactPointsText(diff.mean, d),
                              diff.significant ? "*" : ""});
    };
    // The rows use the same counts and paired sums that were searched for the smallest difference;
    // a row added here must be considered above too, or its difference could round to zero.
    for (int i = 0; i < kPocketCount; ++i) row(std::to_string(i), a.visits[i], b.visits[i], run.diff.pockets[i]);
    row("none", a.noPocket, b.noPocket, run.diff.noPocket);
    std::string out = tableText(table);
    out += "exact: over every one of the " + groupedCount(static_cast<int64_t>(a.balls)) +
           " equally likely draws of a player's launch, each counted once under both layouts\n";
    out += "none: draws that reached no pocket; pt: percentage points; *: the layouts differ there\n";
    return out;
}

}  // namespace

std::string compareText(const std::string& pathA, const std::string& pathB, const LaunchSet& set,
                        const CompareRun& run) {
    const StatsTotals& a = run.a.totals;
    const StatsTotals& b = run.b.totals;
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("layout A   " + pathA);
    line("layout B   " + pathB);
    line("balls      " + launchesText(set, set.size()) + "   threads " + std::to_string(run.threads) +
         "   the same balls under both layouts (paired)");
    line("");
    // A complete set has no sampling error, so its table leaves out the interval column, and the
    // star marks a difference that is real rather than one beyond the noise.
    out += set.complete ? exactTable(run) : sampledTable(run);
    line("");
    line("stuck      A " + groupedCount(static_cast<int64_t>(a.stuck)) + "   B " +
         groupedCount(static_cast<int64_t>(b.stuck)));
    line("frames     mean A " + roundedText(meanFrames(a)) + "   B " + roundedText(meanFrames(b)) + "   max A " +
         groupedCount(a.frameMax) + "   B " + groupedCount(b.frameMax));
    // The time is set against the size of the launch set, not against the flights made, which can
    // be fewer for B.
    line("time       " + timeText(set.size(), run.seconds) + "   (B flew again only the " +
         groupedCount(static_cast<int64_t>(run.flownB)) + " launches its changes can reach)");
    return out;
}

nlohmann::ordered_json compareJson(const std::string& pathA, const std::string& pathB, const LaunchSet& set,
                                   const CompareRun& run) {
    using J = nlohmann::ordered_json;
    const bool exact = set.complete;
    const StatsTotals& a = run.a.totals;
    const StatsTotals& b = run.b.totals;
    J pockets = J::array();
    for (int i = 0; i < kPocketCount; ++i) {
        // A's members go in first without a suffix, under the names a reader of plain stats
        // expects. The updates then append B's and the difference; update overwrites a name
        // already present, so the suffix is what keeps A's values.
        J p = pocketJson(a.visits[i], a.visitSquares[i], a.balls, "", exact);
        p.update(pocketJson(b.visits[i], b.visitSquares[i], b.balls, "_b", exact));
        p.update(differenceJson(differenceOf(run.diff.pockets[i], a.balls, exact), exact));
        pockets.push_back(p);
    }
    // The ball count and seed appear once because both layouts share the launches. A complete set
    // has no seed to report and gives null.
    J j{
        {"layout", pathA},
        {"layout_b", pathB},
        {"balls", a.balls},
        {"seed", exact ? J(nullptr) : J(set.seed)},
        {"threads", run.threads},
        {"pockets", pockets},
        {"no_pocket", a.noPocket},
        {"no_pocket_b", b.noPocket},
        {"no_pocket_diff", differenceJson(differenceOf(run.diff.noPocket, a.balls, exact), exact)},
        {"stuck", a.stuck},
        {"stuck_b", b.stuck},
        {"frames", framesJson(a)},
        {"frames_b", framesJson(b)},
        {"seconds", run.seconds},
        {"balls_per_second", ballsPerSecond(set.size(), run.seconds)},
    };
    // The launch members get A's flights; B's number follows under its own suffixed name, since B
    // flies only the launches its changes can reach.
    addLaunchMembers(j, set, run.flights);
    j["flights_b"] = run.flownB;
    return j;
}

}  // namespace pel
