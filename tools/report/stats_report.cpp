// Members in the documented order, so the output reads as the contract shows it; the text
// says in its last line of the table which interval each pocket got and why.
#include "tools/report/stats_report.h"

#include "tools/report/numfmt.h"
#include "tools/report/parts.h"

namespace pel {

std::string statsText(const std::string& layoutPath, uint64_t seed, const StatsRun& run) {
    const StatsTotals& t = run.tally.totals;
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("layout     " + layoutPath);
    line("balls      " + std::to_string(t.balls) + "   seed " + std::to_string(seed) + "   threads " +
         std::to_string(run.threads));
    line("");
    line("pocket  count     share                  95% interval");
    bool normal = false;
    for (int i = 0; i < kPocketCount; ++i) {
        Interval ci = shareInterval(t.visits[i], t.visitSquares[i], t.balls);
        normal = normal || std::string(ci.method) == "normal";
        line(padTo(std::to_string(i), 8) + padTo(std::to_string(t.visits[i]), 10) +
             padTo(fmtDouble(share(t.visits[i], t.balls)), 23) + fmtInterval(ci.low, ci.high) + "  " + ci.method);
    }
    line(normal ? "wilson: Wilson score interval of a proportion; normal: some ball visited that pocket more than"
                  " once, so its share is a mean of visits per ball, with the normal interval of a mean"
                : "wilson: Wilson score interval of a proportion (no ball visited a pocket twice)");
    line("");
    line("no_pocket  " + std::to_string(t.noPocket));
    line("stuck      " + std::to_string(t.stuck));
    line("frames     mean " + fmtDouble(meanFrames(t)) + "   max " + std::to_string(t.frameMax));
    line("seconds    " + fmtDouble(run.seconds));
    line("balls/s    " + fmtDouble(ballsPerSecond(t.balls, run.seconds)));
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
