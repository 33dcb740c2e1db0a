// The sensitivity report: the nails ranked by their effect, as text and as the JSON object that
// --json prints.
#include "tools/report/sensitivity_report.h"

#include <cmath>

#include "tools/report/format.h"
#include "tools/report/parts.h"

namespace pel {

// Reports a finished SensitivityRun: a row per nail for the effect of taking it away, then the
// full layout's own shares, either as text or as JSON. Effects are paired differences over
// run.base.balls, turned into figures by nailEffect and differenceOf, while the base shares go
// through the helpers shared with the other reports. set.complete picks the exact or the sampled
// wording, intervals and member names throughout, so set must be the one the run was made with.
std::string sensitivityText(const std::string& layoutPath, const LaunchSet& set, const SensitivityRun& run) {
    // Denominator of the shares and differences. In an exact run this counts draws, not the
    // set.size() launches flown, as several draws can fall on one launch.
    const uint64_t n = run.base.balls;
    const bool exact = set.complete;
    auto count = [](uint64_t v) { return groupedCount(static_cast<int64_t>(v)); };
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("layout     " + layoutPath);
    if (exact) {
        line("balls      " + launchesText(set, set.size()) + " per layout   threads " + std::to_string(run.threads));
    } else {
        line("balls      " + count(n) + " per layout   seed " + std::to_string(set.seed) + "   threads " +
             std::to_string(run.threads));
    }
    line("nails      " + count(run.nails.size()) + ", each taken away in turn; the same balls as the full layout" +
         " (paired)");
    line("");
    TextTable table{
        {Align::Right, Align::Right, Align::Right, Align::Right, Align::Right, Align::Right, Align::Right, Align::Right,
         Align::Right, Align::Left},
        {{"rank", "slot", "x", "y", "touched", "changed", "pocket", "change", exact ? "" : "95 % interval", ""}}};
    for (size_t r = 0; r < run.nails.size(); ++r) {
        // Rank is just the position here, so run.nails must arrive in order of effect; nothing
        // below sorts it.
        const NailEffect& e = run.nails[r];
        std::vector<std::string> row{std::to_string(r + 1), std::to_string(e.slot), std::to_string(e.x),
                                     std::to_string(e.y),   count(e.touched),       count(e.changed)};
        // A negative pocket means there is no change to name, so the row ends at "0 pt" without
        // interval or star.
        if (e.pocket < 0) {
            row.insert(row.end(), {"-", "0 pt"});
        } else if (exact) {
            // Decimals are chosen per row from the size of the change, with fabs since taking a
            // nail away can lower a share. The star is put in without a test, which holds as long
            // as a nail with a pocket has a nonzero change.
            Difference d = nailEffect(e, n, true);
            row.insert(row.end(),
                       {std::to_string(e.pocket), exactPointsText(d.mean, exactDecimals(std::fabs(d.mean))), "", "*"});
        } else {
            Difference d = nailEffect(e, n);
            ShareText change = pointsText(d.mean, d.low, d.high);
            row.insert(row.end(), {std::to_string(e.pocket), change.share, change.interval, d.significant ? "*" : ""});
        }
        table.rows.push_back(row);
    }
    out += tableText(table);
    if (exact) {
        line("touched: draws whose launch bounced off the nail in the full layout; only they can fly");
        line("otherwise without it. changed: draws whose pocket visits differ without it. change: the");
        line("largest change of a pocket's share, without the nail - with it, in percentage points (pt),");
        line("exact over every draw; *: not zero");
    } else {
        line("touched: balls that bounced off the nail in the full layout; only they can fly otherwise");
        line("without it. changed: balls whose pocket visits differ without it. change: the largest");
        line("change of a pocket's share, without the nail - with it, in percentage points (pt), with");
        line("mean +- 1.96 sd / sqrt(balls) of the per-ball differences; *: the interval excludes zero");
    }
    line("");
    line("full layout");
    TextTable base{{Align::Left, Align::Right, Align::Right}, {{"pocket", "count", "share"}}};
    for (int p = 0; p < kPocketCount; ++p) {
        // Only count and share are shown; the interval and its method are built and left out.
        std::vector<std::string> cells = pocketCells(run.base.visits[p], run.base.visitSquares[p], n, exact);
        base.rows.push_back({std::to_string(p), cells[0], cells[1]});
    }
    out += tableText(base);
    line("");
    line("no_pocket  " + count(run.base.noPocket) + "   balls that reached no pocket in the full layout");
    line("stuck      " + count(run.base.stuck));
    line("flights    " + count(run.flights) + "   (" + count(set.size()) + " of the full layout)");
    // A rate of flights, not of balls as in timeText, and 0 when no time was measured.
    line("time       " + secondsText(run.seconds) + "   " +
         rateText(run.seconds > 0.0 ? static_cast<double>(run.flights) / run.seconds : 0.0, "flights/s"));
    return out;
}

nlohmann::ordered_json sensitivityJson(const std::string& layoutPath, const LaunchSet& set, const SensitivityRun& run) {
    using J = nlohmann::ordered_json;
    const uint64_t n = run.base.balls;
    const bool exact = set.complete;
    J basePockets = J::array();
    for (int p = 0; p < kPocketCount; ++p) {
        basePockets.push_back(pocketJson(run.base.visits[p], run.base.visitSquares[p], n, "", exact));
    }
    J nails = J::array();
    for (size_t r = 0; r < run.nails.size(); ++r) {
        const NailEffect& e = run.nails[r];
        J pockets = J::array();
        // Each pocket's difference is listed, not just that of the pocket named by e.pocket.
        for (int p = 0; p < kPocketCount; ++p)
            pockets.push_back(differenceJson(differenceOf(e.diff.pockets[p], n, exact), exact));
        J item{{"rank", r + 1}, {"slot", e.slot},       {"x", e.x},
               {"y", e.y},      {"touched", e.touched}, {"changed", e.changed}};
        item["pocket"] = e.pocket < 0 ? J(nullptr) : J(e.pocket);
        // Merges diff, its interval and significant straight into the item. This runs for a
        // negative pocket too, unlike in the text, so nailEffect has to accept such a nail.
        item.update(differenceJson(nailEffect(e, n, exact), exact));
        item["pockets"] = pockets;
        item["no_pocket"] = differenceJson(differenceOf(e.diff.noPocket, n, exact), exact);
        nails.push_back(item);
    }
    J j{{"layout", layoutPath},
        {"balls", n},
        {"seed", exact ? J(nullptr) : J(set.seed)},
        {"threads", run.threads},
        {"base", J{{"pockets", basePockets}, {"no_pocket", run.base.noPocket}, {"stuck", run.base.stuck}}},
        {"nails", nails},
        {"flights", run.flights},
        {"seconds", run.seconds}};
    // flights already stands above, before seconds, so only these two are left to add at the end.
    j["exact"] = exact;
    if (exact) j["phases"] = J::array({set.firstPhase, set.lastPhase});
    return j;
}

}  // namespace pel
