// Members in the documented order, so the output reads as the contract shows it; the text
// says under its table which interval each pocket got and why. An exact run's members are the
// same, with every count a whole number of the player's draws and no interval to speak of.
#include "tools/report/stats_report.h"

#include "tools/report/format.h"
#include "tools/report/parts.h"

namespace pel {

std::string statsText(const std::string& layoutPath, const LaunchSet& set, const StatsRun& run) {
    const StatsTotals& t = run.tally.totals;
    const bool exact = set.complete;
    const std::string of = exact ? " draws" : "";
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("layout     " + layoutPath);
    line("balls      " + launchesText(set, run.flights) + "   threads " + std::to_string(run.threads));
    line("");
    TextTable table{{Align::Left, Align::Right, Align::Right, Align::Right, Align::Left},
                    {{"pocket", "count", "share", exact ? "" : "95 % interval", ""}}};
    bool normal = false;
    for (int i = 0; i < kPocketCount; ++i) {
        std::vector<std::string> cells = pocketCells(t.visits[i], t.visitSquares[i], t.balls, exact);
        normal = normal || cells.back() == "normal";
        if (exact) cells.resize(2);
        cells.insert(cells.begin(), std::to_string(i));
        table.rows.push_back(cells);
    }
    out += tableText(table);
    if (exact) {
        line("exact: each count is of the " + groupedCount(static_cast<int64_t>(t.balls)) +
             " equally likely draws of a player's launch, each counted once; a share is count / draws, no sample");
    } else {
        line(methodLegend(normal));
    }
    line("");
    line("no_pocket  " + groupedCount(static_cast<int64_t>(t.noPocket)) + of + "   balls that reached no pocket");
    line("stuck      " + groupedCount(static_cast<int64_t>(t.stuck)) + of);
    line("frames     mean " + roundedText(meanFrames(t)) + "   max " + groupedCount(t.frameMax));
    line("time       " + timeText(run.flights, run.seconds));
    return out;
}

nlohmann::ordered_json statsJson(const std::string& layoutPath, const LaunchSet& set, const StatsRun& run) {
    using J = nlohmann::ordered_json;
    const StatsTotals& t = run.tally.totals;
    J pockets = J::array();
    for (int i = 0; i < kPocketCount; ++i)
        pockets.push_back(pocketJson(t.visits[i], t.visitSquares[i], t.balls, "", set.complete));
    J j{
        {"layout", layoutPath},
        {"balls", t.balls},
        {"seed", set.complete ? J(nullptr) : J(set.seed)},
        {"threads", run.threads},
        {"pockets", pockets},
        {"no_pocket", t.noPocket},
        {"stuck", t.stuck},
        {"frames", framesJson(t)},
        {"seconds", run.seconds},
        {"balls_per_second", ballsPerSecond(run.flights, run.seconds)},
    };
    addLaunchMembers(j, set, run.flights);
    return j;
}

}  // namespace pel
