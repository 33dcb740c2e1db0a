// Members in the documented order, so the output reads as the contract shows it; the text
// says under its table which interval each pocket got and why.
#include "tools/report/stats_report.h"

#include "tools/report/format.h"
#include "tools/report/parts.h"

namespace pel {

std::string statsText(const std::string& layoutPath, uint64_t seed, const StatsRun& run) {
    const StatsTotals& t = run.tally.totals;
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("layout     " + layoutPath);
    line("balls      " + groupedCount(static_cast<int64_t>(t.balls)) + "   seed " + std::to_string(seed) +
         "   threads " + std::to_string(run.threads));
    line("");
    TextTable table{{Align::Left, Align::Right, Align::Right, Align::Right, Align::Left},
                    {{"pocket", "count", "share", "95 % interval", ""}}};
    bool normal = false;
    for (int i = 0; i < kPocketCount; ++i) {
        std::vector<std::string> cells = pocketCells(t.visits[i], t.visitSquares[i], t.balls);
        normal = normal || cells.back() == "normal";
        cells.insert(cells.begin(), std::to_string(i));
        table.rows.push_back(cells);
    }
    out += tableText(table);
    line(methodLegend(normal));
    line("");
    line("no_pocket  " + groupedCount(static_cast<int64_t>(t.noPocket)) + "   balls that reached no pocket");
    line("stuck      " + groupedCount(static_cast<int64_t>(t.stuck)));
    line("frames     mean " + roundedText(meanFrames(t)) + "   max " + groupedCount(t.frameMax));
    line("time       " + timeText(t.balls, run.seconds));
    return out;
}

nlohmann::ordered_json statsJson(const std::string& layoutPath, uint64_t seed, const StatsRun& run) {
    using J = nlohmann::ordered_json;
    const StatsTotals& t = run.tally.totals;
    J pockets = J::array();
    for (int i = 0; i < kPocketCount; ++i) pockets.push_back(pocketJson(t.visits[i], t.visitSquares[i], t.balls));
    return J{
        {"layout", layoutPath},   {"balls", t.balls},
        {"seed", seed},           {"threads", run.threads},
        {"pockets", pockets},     {"no_pocket", t.noPocket},
        {"stuck", t.stuck},       {"frames", framesJson(t)},
        {"seconds", run.seconds}, {"balls_per_second", ballsPerSecond(t.balls, run.seconds)},
    };
}

}  // namespace pel
