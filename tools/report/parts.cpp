// One copy of each member that several reports share, so that their names and order stay alike.
#include "tools/report/parts.h"

#include "tools/report/format.h"

namespace pel {

nlohmann::ordered_json pocketJson(uint64_t count, uint64_t squares, uint64_t balls, const std::string& suffix) {
    using J = nlohmann::ordered_json;
    Interval ci = shareInterval(count, squares, balls);
    return J{{"count" + suffix, count},
             {"share" + suffix, share(count, balls)},
             {"ci95" + suffix, J::array({ci.low, ci.high})},
             {"interval" + suffix, ci.method}};
}

nlohmann::ordered_json differenceJson(const Difference& d) {
    using J = nlohmann::ordered_json;
    return J{{"diff", d.mean}, {"diff_ci95", J::array({d.low, d.high})}, {"significant", d.significant}};
}

nlohmann::ordered_json framesJson(const StatsTotals& t) {
    return nlohmann::ordered_json{{"mean", meanFrames(t)}, {"max", t.frameMax}};
}

double ballsPerSecond(uint64_t balls, double seconds) {
    return seconds > 0.0 ? static_cast<double>(balls) / seconds : 0.0;
}

std::vector<std::string> pocketCells(uint64_t count, uint64_t squares, uint64_t balls) {
    Interval ci = shareInterval(count, squares, balls);
    ShareText t = shareText(share(count, balls), ci.low, ci.high);
    return {groupedCount(static_cast<int64_t>(count)), t.share, t.interval, ci.method};
}

std::string timeText(uint64_t balls, double seconds) {
    return secondsText(seconds) + "   " + rateText(ballsPerSecond(balls, seconds), "balls/s");
}

std::string methodLegend(bool anyNormal) {
    return anyNormal ? "wilson: Wilson score interval of a proportion; normal: some ball visited that pocket more"
                       " than once, so its share is a mean of visits per ball, with the normal interval of a mean"
                     : "wilson: Wilson score interval of a proportion (no ball visited a pocket twice)";
}

}  // namespace pel
